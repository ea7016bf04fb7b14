// View modes: the code that sums up what a window shows, derived from its settings slot, its
// impulse-plot flags and the engine's analyser mode, and the toolbar commands that switch them.
#include "view/SndView.h"

#include "display/settings/ViewSettings.h"
#include "dsp/LevelLoggerControl.h"
#include "engine/SoundIn.h"
#include "view/DefaultAxisRecords.h"
#include "view/ViewDocument.h"
#include "view/ViewFrame.h"
#include "view/ViewModes.h"

namespace
{

// Impulse-plot flags in the order GetViewMode tests them.
constexpr std::array<int, 8> kImpulseOrder = {
    viewmode::kImpulseFrequencyResponse, viewmode::kImpulsePhase,       viewmode::kImpulseResponse,
    viewmode::kImpulseEnergyTime,        viewmode::kImpulseEnergyDecay, viewmode::kImpulseStepResponse,
    viewmode::kImpulseReverberationTime, viewmode::kImpulseGroupDelay};

}  // namespace

// The quantity sits in bits 1 to 4, so the result runs from 0 to 15 and bit 0 is dropped: options
// of 5 (binary 101) give 2.
int SweepXQuantity(int sweepPlotOptions)
{
    return (sweepPlotOptions >> 1) & 0xF;
}

// Several flags can be set at once, so the order of the tests is the precedence and the first
// match wins. Moving a test changes what a window with two flags reports, and with it the axis
// questions below that build on this code.
int CSndView::GetViewMode() const
{
    const CViewSettings* current = CurrentSettings();
    if (!current)
        return viewmode::kSpectrum;
    const CViewSettings& settings = *current;
    // Bit 1 wins over everything else, so kind 3 is a window scope. Kind 1 passes this test and is
    // reported as the level monitor only further down, once impulse plots, polar plot, engine mode
    // and sweep results have been ruled out.
    if (settings.m_nDisplayKind & 2)
        return viewmode::kWindowScope;
    if (settings.m_bAttenuationPlot)
        return viewmode::kCustomPlot;
    for (int code : kImpulseOrder)
        if (m_abImpulsePlot[static_cast<std::size_t>(code - viewmode::kImpulseResponse)])
            return code;
    if (settings.m_bPolar)
        return viewmode::kPolar;
    // A nonzero engine mode is itself the view code and hides whatever is tested after it, such as
    // a spectrogram or bands.
    if (const int engineMode = m_engine.GetAnalyzerMode(); engineMode != 0)
        return engineMode;
    // A sweep flag counts only together with a result type above 0. SetViewMode sets just the
    // flag, so with type 0 the search goes on to the later tests.
    if (settings.m_nSweepResultType > 0)
    {
        if (settings.m_bLevelSweepPlot)
            return viewmode::kLevelSweepResults;
        if (settings.m_bFreqSweepPlot)
            return viewmode::kFrequencySweepResults;
    }
    if (settings.m_nDisplayKind != 0)
        return viewmode::kLevelMonitor;
    if (settings.m_bSpectrogram)
        return viewmode::kSpectrogram;
    if (settings.m_nBandsPerOctave > 0 && !m_engine.m_bMlsMode)
        return viewmode::kBands;
    if (settings.m_bSpecificLoudness)
        return viewmode::kSpecificLoudness;
    if (settings.m_bPhonetogram)
        return viewmode::kPhonetogram;
    if (settings.m_bLoggerResults)
        return viewmode::kLoggerLevels;
    return viewmode::kSpectrum;
}

void CSndView::ClearImpulsePlotFlags()
{
    m_abImpulsePlot.fill(0);
}

// Clears this window's view flags and also the engine's analyser mode, which other windows share.
// A command that toggles must read the old state before calling this, because afterwards it is
// gone.
int CSndView::ResetViewFlags()
{
    if (!m_pSettings)
        return 0;
    // Processing is held off while flags, engine mode and axes are changed one after another. The
    // exchange hands back the earlier state, which is stored again at the end, so processing that
    // was already off stays off.
    const int processing = m_engine.m_bProcessingEnabled.exchange(0);
    m_engine.SetAnalyzerMode(0);
    CViewSettings& settings = *m_pSettings;
    settings.m_nBandsPerOctave = 0;
    settings.m_bBarGraph = 0;
    settings.m_bSpectrogram = 0;
    settings.m_bFreqSweepPlot = 0;
    settings.m_bLevelSweepPlot = 0;
    settings.m_nDisplayKind = 0;
    settings.m_bSpecificLoudness = 0;
    settings.m_bPolar = 0;
    settings.m_bAttenuationPlot = 0;
    settings.m_bLoggerResults = 0;
    ClearImpulsePlotFlags();
    RestoreWindowAfterLoudness();
    // The engine computes the loudness and the specific loudness only for the views that show them
    // (the loudness command reads its flag to switch: left on, its menu item stayed ticked and the
    // next press switched it off).
    m_engine.m_bLoudness = 0;
    m_engine.m_bSpecificLoudness = 0;
    m_engine.m_bImpulseVariant = 0;
    m_engine.m_bDcBlock = 0;
    m_engine.SetTriggerDefaults();

    m_nRememberedMode = -1;
    const CAxisProp& spectrum = GetDefaultAxisRecords().Get(CDefaultAxisRecords::kSpectrum);
    settings.m_ModeAxes[viewmode::kSpectrum].m_bLogX = spectrum.m_bLogX;
    settings.m_ModeAxes[viewmode::kSpectrum].m_bLogY = spectrum.m_bLogY;
    // Must come after the clearing above, since GetViewMode chooses the axis record from the flags
    // as they now stand. The spectrum's record has just received its default linear or logarithmic
    // choice.
    settings.m_Axes.CopyFrom(settings.m_ModeAxes[static_cast<std::size_t>(GetViewMode())]);

    const int result = SetupAxes();
    m_engine.m_bProcessingEnabled.store(processing);
    return result;
}

// Impulse codes only choose among the plot flags and leave engine and settings alone. Other codes
// start from a full reset, which is why the spectrum needs no case of its own. The measurement is
// not stopped or started here; commands such as OnBarGraph do that around the call.
void CSndView::SetViewMode(int code)
{
    if (!m_pSettings)
        return;
    if (code >= viewmode::kImpulseResponse && code <= viewmode::kLastImpulseCode)
    {
        ClearImpulsePlotFlags();
        // A code inside the range that is not an impulse plot leaves the flags all clear. The
        // flag's index is its distance from kImpulseResponse, as in GetViewMode.
        if (viewmode::IsImpulsePlot(code))
            m_abImpulsePlot[static_cast<std::size_t>(code - viewmode::kImpulseResponse)] = 1;
        return;
    }
    ResetViewFlags();
    CViewSettings& settings = *m_pSettings;
    switch (code)
    {
        case viewmode::kPolar:
            settings.m_bPolar = 1;
            break;
        case viewmode::kFrequencySweepResults:
            settings.m_bFreqSweepPlot = 1;
            break;
        case viewmode::kLevelSweepResults:
            settings.m_bLevelSweepPlot = 1;
            break;
        case viewmode::kLoggerLevels:
        {
            // The course of the slot's logger selection, filled anew from the run.
            settings.m_bLoggerResults = 1;
            FillLoggerCourse();
            // A course filled anew is shown whole.
            m_bResetRangeRequest = 1;
            SetupCurves();
            break;
        }
        case viewmode::kCustomPlot:
            settings.m_bAttenuationPlot = 1;
            break;
        case viewmode::kOctaveBarGraph:
        case viewmode::kThirdOctaveBarGraph:
            settings.m_bBarGraph = 1;
            settings.m_nBandsPerOctave = code == viewmode::kOctaveBarGraph ? 1 : 3;
            SetupCurves();
            break;
        default:
            break;
    }
}

// The matrix stays owned by the view and the pointer is never null; a missing logger shows as an
// empty matrix. FillLoggerCourse replaces the contents, so values read earlier may be out of date
// after it.
const CFloatMatrix* CSndView::GetLoggerCourse() const
{
    return &m_loggerCourse;
}

void CSndView::FillLoggerCourse()
{
    // Freed first, so that a missing logger or missing settings leave an empty course and not the
    // previous one.
    m_loggerCourse.Free();
    CLevelLoggerReader* logger = m_engine.GetLevelLogger(0);
    if (!logger || !m_pSettings)
        return;
    const CViewSettings& settings = *m_pSettings;
    // The settings hold a centre frequency, not an index, so the selection can be matched to
    // whatever bands the logger has.
    const int band = logger->FindNearestBand(settings.m_dLoggerCentreFrequency);
    logger->FillOwnTimeSeries(settings.m_nLoggerResultType, settings.m_nLoggerWeighting, band);
    logger->FillTimeSeries(m_loggerCourse, settings.m_nLoggerResultType, settings.m_nLoggerWeighting, band,
                           -1, -1);
}

bool CSndView::IsSweepResultMode() const
{
    const int mode = GetViewMode();
    return mode == viewmode::kFrequencySweepResults || mode == viewmode::kLevelSweepResults;
}

// The first histogram alone decides, and one set to the oscilloscope display does not count.
bool CSndView::ShowsPulseHistogram() const
{
    const CHistogramSettings& first = m_engine.m_histograms[0].m_settings;
    return first.m_bEnabled != 0 && first.m_nCurve != CHistogram::kDisplayOscilloscope;
}

// The view mode is asked first, then the single flags, and what neither decides is left to the
// engine. Without settings the engine answers alone.
bool CSndView::IsFrequencyAxis() const
{
    if (!m_pSettings)
        return m_engine.IsFrequencyAxisMode();
    const CViewSettings& settings = *m_pSettings;
    const int mode = GetViewMode();
    if (mode == viewmode::kScope || mode == viewmode::kWindowScope || mode == viewmode::kLevelSweepResults)
        return false;
    if (mode == viewmode::kFrequencySweepResults)
        return true;
    if (settings.m_bLevelSweepPlot || settings.m_nDisplayKind != 0)
        return false;
    // The flags are read directly because the mode can hide them: SetViewMode leaves the
    // custom-plot flag set when it chooses an impulse plot, and GetViewMode then reports the
    // custom plot.
    for (int code : {viewmode::kImpulseFrequencyResponse, viewmode::kImpulsePhase,
                     viewmode::kImpulseReverberationTime, viewmode::kImpulseGroupDelay})
        if (m_abImpulsePlot[static_cast<std::size_t>(code - viewmode::kImpulseResponse)])
            return true;
    for (int code : {viewmode::kImpulseResponse, viewmode::kImpulseEnergyTime, viewmode::kImpulseStepResponse,
                     viewmode::kImpulseEnergyDecay})
        if (m_abImpulsePlot[static_cast<std::size_t>(code - viewmode::kImpulseResponse)])
            return false;
    if (settings.m_bPolar)
        return false;
    if (settings.m_bPhonetogram)
        return true;
    if (settings.m_bLoggerResults)
        return false;
    return m_engine.IsFrequencyAxisMode();
}

// The frequency axis is ruled out first, so the two questions are never both answered yes. Both
// can be no: level sweep results have neither axis.
bool CSndView::IsTimeAxis() const
{
    if (IsFrequencyAxis() || IsSweepResultMode())
        return false;
    const int mode = GetViewMode();
    if (mode == viewmode::kScope || mode == viewmode::kWindowScope)
        return true;
    for (int code : {viewmode::kImpulseResponse, viewmode::kImpulseEnergyTime, viewmode::kImpulseEnergyDecay,
                     viewmode::kImpulseStepResponse})
        if (m_abImpulsePlot[static_cast<std::size_t>(code - viewmode::kImpulseResponse)])
            return true;
    if (m_pSettings && m_pSettings->m_bLoggerResults)
        return true;
    switch (mode)
    {
        case viewmode::kScope:
        case viewmode::kMlsImpulseResponse:
        case viewmode::kTimeCorrelation:
        case viewmode::kMlsImpulseDecay:
        case viewmode::kLevelMonitor:
        case viewmode::kImpulseResponse:
        case viewmode::kImpulseEnergyTime:
        case viewmode::kImpulseEnergyDecay:
        case viewmode::kImpulseStepResponse:
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Analyser-mode commands

void CSndView::OnFftAnalyzer()
{
    // The measurement is stopped before the reset changes the engine's mode and started only when
    // the new state is complete. The MLS and energy decay commands keep the same order.
    OnStop();
    ResetViewFlags();
    OnStart();
    RestartDisplay();
}

void CSndView::OnMlsMeasurement()
{
    OnStop();
    ResetViewFlags();
    // Has to follow the reset, which puts the analyser mode back to 0.
    m_engine.SetAnalyzerMode(2);
    // The generator plays the sequence the measurement expects.
    m_engine.SendExcitationToGeneratorProgram();
    OnStart();
    RestartDisplay();
}

void CSndView::OnEnergyDecay()
{
    // On: the MLS measurement of the impulse response, evaluated as its energy decay with the
    // bands' decay times; off: back to the spectrum.
    const bool on = m_engine.m_bImpulseVariant == 0;
    // The switch direction is taken above, before the reset clears m_bImpulseVariant; read
    // afterwards, it would always say on.
    OnStop();
    ResetViewFlags();
    if (on)
    {
        m_engine.SetAnalyzerMode(4);
        m_engine.m_bImpulseVariant = 1;
        m_engine.SendExcitationToGeneratorProgram();
    }
    OnStart();
    RestartDisplay();
}

void CSndView::OnOscilloscope()
{
    if (!m_pSettings)
        return;
    // This scope exists only in the window's display kind, so a second press ends it without
    // touching the engine.
    if (GetViewMode() == viewmode::kWindowScope)
    {
        m_pSettings->m_nDisplayKind = 0;
        RestartDisplay();
        return;
    }
    if (m_document.GetViews().size() > 1)
    {
        // The engine and the other windows keep their analysis.
        m_pSettings->m_nDisplayKind = 2;
        RestartDisplay();
        return;
    }
    // Type and enable flag share one number and must be saved before the next line clears the
    // flag. Type 3 with the window enabled gives 259.
    m_nSavedWindowType = m_engine.m_nWindowType + 256 * m_engine.m_bWindowEnable;
    m_engine.m_bWindowEnable = 0;
    m_engine.m_nWeightingType = 0;
    m_engine.SetAnalyzerMode(1);
    OnStart();
    m_engine.ResetTrigger();
    RestartDisplay();
}

void CSndView::OnBarGraph()
{
    if (!m_pSettings)
        return;
    CViewSettings& settings = *m_pSettings;
    // Both values are read before SetViewMode resets them to 0. From the plain spectrum,
    // successive presses give 3 bands per octave, then 1, then the spectrum again.
    const int wasOn = settings.m_bBarGraph;
    const int bands = settings.m_nBandsPerOctave;
    OnStop();
    SetViewMode(viewmode::kSpectrum);
    settings.m_nDisplayKind = 0;
    m_engine.m_nBandAnalyzerMode = 0;
    settings.m_bBarGraph = 1;
    if (wasOn == 0)
        settings.m_nBandsPerOctave = 3;
    if (bands < 1)
        settings.m_nBandsPerOctave = 3;
    else if (bands == 1)
    {
        settings.m_nBandsPerOctave = 0;
        settings.m_bBarGraph = 0;
    }
    else if (bands == 3)
        settings.m_nBandsPerOctave = 1;
    // The engine gets the final band count, 0 when the graph is off, before it starts again.
    m_engine.m_nBandAnalyzerMode = settings.m_nBandsPerOctave;
    OnStart();
    RestartDisplay();
}

void CSndView::OnImpedance()
{
    ResetViewFlags();
    m_engine.SetAnalyzerMode(5);
    RestartDisplay();
}

void CSndView::OnSpectrogram()
{
    if (!m_pSettings)
        return;
    // Switching off clears only this flag. Switching on resets first, so that no flag with higher
    // precedence hides the spectrogram.
    if (m_pSettings->m_bSpectrogram)
        m_pSettings->m_bSpectrogram = 0;
    else
    {
        ResetViewFlags();
        m_pSettings->m_bSpectrogram = 1;
    }
    RestartDisplay();
}

void CSndView::OnDistortion()
{
    if (!m_pSettings)
        return;
    // Harmonic and intermodulation markers exclude each other, so either command clears the
    // other's flag, even when it switches its own off.
    m_pSettings->m_bHarmonicMarkers = !m_pSettings->m_bHarmonicMarkers;
    m_pSettings->m_bIntermodulation = 0;
    RestartDisplay();
}

void CSndView::OnIntermodulation()
{
    if (!m_pSettings)
        return;
    CViewSettings& settings = *m_pSettings;
    settings.m_bIntermodulation = !settings.m_bIntermodulation;
    settings.m_bHarmonicMarkers = 0;
    // The flag has already been flipped, so the settings are asked for only when switching on.
    if (settings.m_bIntermodulation)
    {
        // The user confirms or changes the two tones and the product orders first; the plot takes
        // what the window then holds.
        EditIntermodulationSettings();
        ApplyIntermodulationTones();
    }
    RestartDisplay();
}

void CSndView::OnPeak()
{
    if (!m_pSettings)
        return;
    CViewSettings& settings = *m_pSettings;
    // With a bar graph the press toggles the hold. Otherwise it steps the mode through 2, 1 and 0
    // with function 0; coming from another function, such as the average's 2, the first press goes
    // to mode 2.
    if (settings.m_bBarGraph)
        settings.m_bPeakHold = !settings.m_bPeakHold;
    else
    {
        int& mode = settings.m_nMathMode;
        const int kind = settings.m_nMathFunction;
        if (mode == 2 && kind == 0)
            mode = 1;
        else if (mode == 1 && kind == 0)
            mode = 0;
        else
            mode = 2;
        settings.m_nMathFunction = 0;
    }
    RestartDisplay();
}

void CSndView::OnAverage()
{
    if (!m_pSettings)
        return;
    CViewSettings& settings = *m_pSettings;
    int& mode = settings.m_nMathMode;
    int& kind = settings.m_nMathFunction;
    if (settings.m_bBarGraph)
    {
        if (settings.m_nBandsPerOctave <= 0)
            return;
        if (mode == 2 && kind == 2)
        {
            mode = 0;
            kind = 0;
        }
        else
        {
            mode = 2;
            kind = 0;
            m_engine.m_anAveragingSettings = {2, 2};
        }
    }
    else if (mode == 2 && kind == 2)
    {
        // Without a bar graph, presses step the mode through 2, 1 and 0 while kind stays 2. The
        // next press, at mode 0, reaches the last branch and begins a new average.
        mode = 1;
        m_engine.m_anAveragingSettings[1] = 2;
    }
    else if (mode == 1 && kind == 2)
    {
        mode = 0;
    }
    else
    {
        mode = 2;
        kind = 2;
        m_engine.m_anAveragingSettings = {2, 2};
        // The average starts afresh from the blocks that follow the press.
        OnResetMeasurements();
    }
    RestartDisplay();
}

void CSndView::OnDualChannel()
{
    if (!m_pSettings)
        return;
    // The refusal comes before OnStop, so a running measurement is not interrupted.
    if (m_engine.m_nInputMode == CSoundIn::kInputFile && m_engine.m_nDeviceChannels == 1)
    {
        if (Frame())
            Frame()->ShowMessage(kMonoFileMessage);
        return;
    }
    OnStop();
    Cchannel_settings& first = m_pSettings->m_Channels.GetChannel(0);
    Cchannel_settings& second = m_pSettings->m_Channels.GetChannel(1);
    if (m_engine.m_nChannelMode == 3)
    {
        // Repeated presses go from both channels to the first alone, then the second alone, then
        // both again. Unequal flags mean that one channel is shown alone.
        if ((first.m_bActive != 0) != (second.m_bActive != 0))
        {
            // The second flag is read before it is overwritten: (1, 0) becomes (0, 1), and (0, 1)
            // becomes (1, 1).
            first.m_bActive = second.m_bActive ? 1 : 0;
            second.m_bActive = 1;
        }
        else
        {
            first.m_bActive = 1;
            second.m_bActive = 0;
        }
    }
    else
    {
        m_engine.m_nChannelMode = 3;
        first.m_bActive = 1;
        second.m_bActive = 1;
        // With ASIO input the cycle begins at the first channel alone; both are reached two
        // presses later.
        if (m_engine.m_nInputMode == CSoundIn::kInputAsio)
            second.m_bActive = 0;
    }
    OnStart();
    RestartDisplay();
}

void CSndView::OnToggleChannel(int channel)
{
    // The channel must also exist in the settings: with a count of 1, channel 1 is ignored.
    if (!m_pSettings || channel < 0 || channel > 1 || channel >= m_pSettings->m_Channels.m_nCount)
        return;
    Cchannel_settings& record = m_pSettings->m_Channels.GetChannel(channel);
    record.m_bActive = record.m_bActive ? 0 : 1;
    RestartDisplay();
}

// The switch is offered only where the x axis can be logarithmic: on a frequency axis other than
// specific loudness, or for level sweep results plotted over quantity 1 or 2.
void CSndView::OnLinLogX()
{
    if (!m_pSettings)
        return;
    const int mode = GetViewMode();
    if (mode == viewmode::kSpecificLoudness)
        return;
    bool allowed = false;
    if (mode == viewmode::kLevelSweepResults)
    {
        const int quantity = SweepXQuantity(m_pSettings->m_nSweepPlotOptions);
        allowed = quantity == 1 || quantity == 2;
    }
    else
        allowed = IsFrequencyAxis();
    if (!allowed)
        return;
    // Only the axes in use change, not the record kept for the mode; a later ResetViewFlags copies
    // such a record over them.
    m_pSettings->m_Axes.m_bLogX = !m_pSettings->m_Axes.m_bLogX;
    RestartDisplay();
}
