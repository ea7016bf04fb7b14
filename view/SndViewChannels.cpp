// The window's channel configuration: the Channel Matrix on the window's 64 channel records, and
// what follows an OK; the level calibration and the tracking level of the generators' output.
#include "common/IniFile.h"
#include "display/settings/ViewSettings.h"
#include "dsp/BandAnalyzer.h"
#include "dsp/LevelMeter.h"
#include "engine/LevelMonitor.h"
#include "engine/SoundIn.h"
#include "view/EngineDisplayObjects.h"
#include "view/LevelCalibration.h"
#include "view/SndView.h"
#include "view/ViewDocument.h"
#include "view/ViewFrame.h"
#include "view/ViewModes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// The first band analyser's wideband level in the display weighting, Slow, in dB.
double BandAnalyzerLevelDb(const CSoundIn& engine)
{
    const CBandAnalyzer* first = engine.GetBandAnalyzer(0);
    // A missing analyser, or one without a current meter, reads as 0 and so ends as "no level",
    // just as silence does.
    const double slow = first && first->m_currentMeter ? first->m_currentMeter->GetLevel(kLevelSlow) : 0.0;
    // The meter holds an amplitude, hence the factor 20: 0.1 gives -20 dB. Zero becomes -HUGE_VAL
    // without going through the logarithm.
    return slow > 0.0 ? 20.0 * std::log10(slow) : -HUGE_VAL;
}

// The level monitor's latest interval on the first channel in dB; false while it holds none.
bool LevelMonitorLatestDb(const CSoundIn& engine, double& level)
{
    double value = 0.0;
    // On false the caller's level stays untouched, so a value it read elsewhere before the call
    // remains valid.
    if (!engine.m_levelMonitor.LatestValue(0, value))
        return false;
    // The monitor holds mean squares, hence the factor 10: 0.01 gives -20 dB, the same as an
    // amplitude of 0.1 in BandAnalyzerLevelDb.
    level = value > 0.0 ? 10.0 * std::log10(value) : -HUGE_VAL;
    return true;
}

}  // namespace

// The returned function captures this view, so it must not outlive it. Every call fetches the
// statistics published at that moment, which lets a dialog ask again and again for a current
// reading.
CCalibrationReading::Source CSndView::ChannelReadings()
{
    return [this](int channel, double& rms, double& peak, double& peakToPeak)
    {
        if (channel < 0 || channel >= CSoundIn::kMaxChannels)
            return false;
        const CSoundIn::BlockStatisticsRecord s = m_engine.GetPublishedBlockStatistics(channel);
        // The lower bound of 0 keeps a negative mean square from turning the root into NaN.
        rms = std::sqrt(std::max(0.0, s.meanSquare));
        peak = s.blockPeak;
        // Taken from the signed extremes, not as twice the peak: a block between -0.5 and 0.7
        // gives 1.2, whatever constant offset it carries.
        peakToPeak = s.blockMax - s.blockMin;
        return true;
    };
}

void CSndView::OnChannelConfiguration()
{
    CViewSettings* settings = CurrentSettings();
    CViewFrame* frame = Frame();
    if (!settings || !frame)
        return;
    // The dialog edits copies, so leaving it without OK changes neither the settings nor the
    // engine.
    std::vector<Cchannel_settings> channels(CInputChannelMatrix::kChannelCount);
    for (int c = 0; c < CInputChannelMatrix::kChannelCount; ++c)
        channels[static_cast<std::size_t>(c)].CopyFrom(settings->m_Channels.GetChannel(c));
    std::vector<std::string> curveNames;
    for (int n = 0; n < GetCurveCount(); ++n)
        curveNames.push_back(GetCurveName(n));
    if (!frame->EditChannelMatrix(channels, curveNames, ChannelReadings()))
        return;

    CEngineDisplayObjects& engineObjects = GetEngineDisplayObjects();
    // The gains must be read before the loop overwrites the engine's records: AfterCalibration
    // compares them with the new ones.
    const std::vector<double> scales = EngineChannelScales();
    for (int c = 0; c < CInputChannelMatrix::kChannelCount; ++c)
    {
        const Cchannel_settings& edited = channels[static_cast<std::size_t>(c)];
        settings->m_Channels.GetChannel(c).CopyFrom(edited);
        // The engine's record takes everything but its own curve style; the engine reads the
        // operation through it.
        Cchannel_settings& engineChannel = engineObjects.m_channels.GetChannel(c);
        engineChannel.m_dScaleDb = edited.m_dScaleDb;
        engineChannel.m_nInputChannel = edited.m_nInputChannel;
        engineChannel.m_bActive = edited.m_bActive;
        engineChannel.m_dPreScale = edited.m_dPreScale;
        engineChannel.m_bCalibrated = edited.m_bCalibrated;
        engineChannel.m_nCalibrationKind = edited.m_nCalibrationKind;
        engineChannel.m_Operation = edited.m_Operation;
    }
    // Runs after the loop, when all the engine's channel records hold their new values.
    engineObjects.ApplyChannelRouting(m_engine);
    // The loop leaves the curve styles out of the engine's records; those of the first two
    // channels go to the engine's separate style list instead.
    engineObjects.m_curveStyles[0].CopyFrom(settings->m_Channels.GetChannel(0).m_CurveStyle);
    engineObjects.m_curveStyles[1].CopyFrom(settings->m_Channels.GetChannel(1).m_CurveStyle);
    AfterCalibration(scales);
    RestartDisplay();
    // RestartDisplay has served this window; the flag makes the next refresh update the document's
    // other views too, after which that refresh clears it.
    m_engine.m_bDisplayRestartRequest.store(1);
}

std::vector<double> CSndView::EngineChannelScales()
{
    std::vector<double> scales(CInputChannelMatrix::kChannelCount);
    for (int c = 0; c < CInputChannelMatrix::kChannelCount; ++c)
        scales[static_cast<std::size_t>(c)] =
            GetEngineDisplayObjects().m_channels.GetChannel(c).EngineGainDb();
    return scales;
}

// Expects the gains that EngineChannelScales gave before the change, one for each channel. The
// comparison is exact, so an edit that leaves the gains alone keeps the running statistics and the
// axis.
void CSndView::AfterCalibration(const std::vector<double>& before)
{
    const std::vector<double> after = EngineChannelScales();
    if (after == before)
        return;
    RestartFiguresInNewUnits();
    // The y axis follows the first channel's new units, so that its curve stays where it was seen.
    const double shift = after.front() - before.front();
    // Adding the shift is right on a decibel axis alone, as a linear one would need a factor. With
    // a gain going from 0 to 6 dB, an axis of -100 to 0 becomes -94 to 6. An infinite or NaN shift
    // would destroy both limits for good, so it is left out.
    if (m_pSettings && m_pPlot->m_dataRange.m_bDecibel != 0 && std::isfinite(shift) && shift != 0.0)
    {
        m_pSettings->m_Axes.m_dYMin += shift;
        m_pSettings->m_Axes.m_dYMax += shift;
    }
    SetupAxes();
}

void CSndView::RestartFiguresInNewUnits()
{
    // Figures gathered under the old gain cannot be combined with blocks in the new units, so both
    // sets of statistics start again.
    m_engine.ResetStatistics();
    m_engine.ResetChannelStatistics();
    // The views share one engine, so a calibration made in one window changes the units in all of
    // them.
    for (CSndView* view : m_document.GetViews())
    {
        view->FollowCalibrationInLevelUnit();
        // The statistics window belongs to the first window, whichever window calibrated.
        if (view->m_nViewTag == kViewTag && view->m_pWindow)
            view->m_pWindow->ForgetOwnedLevels();
    }
}

// The statistics are dropped only when SetOffset returns true.
void CSndView::ApplyCalibrationOffset(bool on, double offsetDb)
{
    if (calibration::SetOffset(m_engine, on, offsetDb))
        RestartFiguresInNewUnits();
}

// Puts the reference inside the axis with more room below than above: 94 gives 28.2 to 122.2. It
// only stores the limits; they show once the caller restarts the display, which sets up the axes.
void CSndView::FitLevelAxisToCalibration(double reference)
{
    if (!m_pPlot || m_pPlot->m_dataRange.m_bDecibel == 0 || !m_pSettings)
        return;
    double low = 0.3 * reference;
    double high = 1.3 * reference;
    // Both products would be 0 here and leave an axis without extent.
    if (reference == 0.0)
    {
        low = -5.0;
        high = 5.0;
    }
    else if (reference < 0.0)
        std::swap(low, high);
    m_pSettings->m_Axes.m_dYMin = low;
    m_pSettings->m_Axes.m_dYMax = high;
}

void CSndView::OnCalibrateLevels()
{
    CViewSettings* settings = CurrentSettings();
    if (!settings || !m_pWindow)
        return;
    CLevelCalibration calibration(m_engine, settings->m_Channels, GetEngineDisplayObjects(),
                                  ChannelReadings());
    // Read before the dialog, because the calibration works on the engine's display objects
    // directly. Comparing afterwards shows whether anything changed, so no result of the dialog is
    // needed.
    const std::vector<double> scales = EngineChannelScales();
    m_pWindow->RunLevelCalibration(calibration);
    AfterCalibration(scales);
}

void CSndView::OnQuickCalibration()
{
    CViewFrame* frame = Frame();
    if (!m_pWindow || !frame)
        return;
    bool save = false;
    double reference = m_engine.m_dQuickCalibrationReference;
    if (m_pWindow->EditQuickCalibration(reference, save))
    {
        // Kept as the next proposal even when the level found below turns out to be unusable.
        m_engine.m_dQuickCalibrationReference = reference;
        // The band display shows the band analyser's levels: there its wideband meter gives the
        // level. The spectrum behind the bars is no level of its own: without the spectrum display's
        // window correction its in-band sum counts the window's power in (1.9 dB with Blackman). The
        // level monitor shows the mean squares of its intervals: there the latest one is the level.
        const int bands = m_pSettings ? m_pSettings->m_nBandsPerOctave : 0;
        const bool bandDisplay = GetViewMode() == viewmode::kBands && (bands == 1 || bands == 3);
        double level = bandDisplay ? BandAnalyzerLevelDb(m_engine) : m_publishedRecord.m_adInbandLevel[0];
        // The published in-band level is taken as dB when the plot's range is in decibels and as
        // an amplitude otherwise; the band analyser's level is in dB already and must not be
        // converted twice.
        if (!bandDisplay && m_pPlot->m_dataRange.m_bDecibel == 0)
            level = level > 0.0 ? 20.0 * std::log10(level) : -HUGE_VAL;
        // A running level monitor takes precedence over both sources above. While it holds no
        // interval yet, the level chosen there stays, which is why the return value is not needed.
        if (m_engine.m_nLevelMonitorMode != 0 && m_engine.IsRunning())
            LevelMonitorLatestDb(m_engine, level);
        double offset = 0.0;
        const calibration::QuickResult result = calibration::QuickCalibrationOffset(
            level, m_engine.m_bCalibration != 0, m_engine.m_fCalibrationOffset, reference, offset);
        if (result == calibration::QuickResult::kTooHigh)
        {
            frame->ShowMessage(
                reference > 94.0 ? "Achtung: Der Signalpegel ist zu hoch. Die Kalibrierung ist fehlerhaft.\n"
                                   "Verwenden Sie bitte einen Kalibrator mit 94dB."
                                 : "Achtung: Der Signalpegel ist zu hoch. Die Kalibrierung ist fehlerhaft.");
            return;
        }
        if (result == calibration::QuickResult::kNoSignal)
        {
            frame->ShowMessage("The first channel shows no usable level: the calibration is left as it was.");
            return;
        }
        // The calibration takes effect before it is saved, so a failed save still leaves it
        // working in the running program.
        ApplyCalibrationOffset(true, offset);
        FitLevelAxisToCalibration(reference);
        if (save)
        {
            CIniFile ini;
            // The chain stops at the first failure, so the switch and the offset are committed
            // together or not at all.
            const bool written = ini.SetFileName(frame->GetDataFolder(1003)) && ini.LoadBatch() &&
                                 ini.WriteInt("Settings", "Calibration", 1) &&
                                 ini.WriteDouble("Settings", "Calibration offset", offset) &&
                                 ini.CommitBatch();
            if (!written)
                frame->ShowMessage("The calibration could not be saved.");
        }
        // Sets up the axes again and thereby shows the limits that FitLevelAxisToCalibration
        // stored.
        RestartDisplay();
    }
    // The window layout of the measurement presets follows, calibrated or not.
    frame->PostCommand(33072);
}

void CSndView::OnHistogramOn()
{
    // The first histogram's flag alone is the switch; the refresh also reads it for the status
    // text over the plot.
    CHistogramSettings& first = m_engine.m_histograms[0].m_settings;
    first.m_bEnabled = first.m_bEnabled ? 0 : 1;
    RestartDisplay();
    m_engine.m_bDisplayRestartRequest.store(1);
}

void CSndView::OnHistogramMode()
{
    int curve = m_engine.m_histograms[0].m_settings.m_nCurve;
    // A curve outside 0 to 3 is refused before any histogram is touched, so they keep a common
    // curve.
    if (!m_pWindow || !m_pWindow->EditHistogramCurve(curve) || curve < 0 || curve > 3)
        return;
    for (CHistogram& histogram : m_engine.m_histograms)
        histogram.m_settings.m_nCurve = curve;
}

void CSndView::OnHistogramConfig()
{
    CHistogram& first = m_engine.m_histograms[0];
    double factor = first.m_settings.m_dAutoScale;
    double capture = first.m_dCaptureTime;
    if (!m_pWindow || !m_pWindow->EditHistogramSettings(factor, capture, first.m_settings.m_nPeriodBins))
        return;
    // The capture time goes to all histograms, the automatic scale factor to the first one only.
    for (CHistogram& histogram : m_engine.m_histograms)
    {
        histogram.m_dCaptureTime = capture;
        // A running capture counts down afresh.
        histogram.m_dElapsedTime = 0.0;
    }
    first.m_settings.m_dAutoScale = factor;
}

void CSndView::OnVst()
{
    if (m_pWindow)
        m_pWindow->RunVstChain(m_engine.m_vstChain);
}

void CSndView::OnTrackingLevel()
{
    // The dialog opens with 500 mV each time, not with the level now set.
    double millivolts = 500.0;
    if (!m_pWindow || !m_pWindow->EditTrackingLevel(millivolts))
        return;
    // The matrix is given volts: 500 mV becomes 0.5.
    m_engine.m_generatorMatrix.SetChannelLevels(millivolts * 0.001);
    // The link's callback may be unset, and calling an empty one would throw.
    if (m_engine.m_generatorLink.m_refreshPanel)
        m_engine.m_generatorLink.m_refreshPanel(CLevelCalibration::kGenerator);
}
