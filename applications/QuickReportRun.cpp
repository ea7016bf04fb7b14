/*
 * Plays a fixed script of measurements on the measurement window and writes texts and pictures
 * into one HTML page. RunQuickReport builds a CQuickReport, whose Run notes the engine settings,
 * opens the page and calls the steps in order until one returns false; Finish then cleans up in
 * every case. Steps talk to the window through CWizardRun and CMeasurementHost and rely on the
 * settings left by earlier steps, so their order matters. QuickReportState carries results
 * forward: the full-scale level to Silence, the level of smallest THD to DistortionMinimum.
 */
#include "applications/QuickReportRun.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>

#include "applications/QuickReport.h"
#include "applications/WizardRun.h"
#include "common/NumberTexts.h"
#include "dsp/SweepResultTable.h"
#include "dsp/ThdResults.h"
#include "engine/SigGenSettings.h"
#include "platform/NumberFormat.h"

using platform::FormatC;

namespace
{

// Also the amount added to the waited time per turn in both bounded loops, which therefore count
// requested pauses and not clock time.
constexpr int kReadingPollMs = 20;
constexpr int kReadings = 5;
constexpr double kTestFrequency = 1000.0;
constexpr double kScopeTriggerLevel = 1e-12;
// 2^14 - 1: a maximum length sequence has one sample less than a power of two.
constexpr int kMlsSize = 16383;
// The arguments must follow this order: two numbers, four finished texts, one number. The levels
// are texts because each may read "--".
constexpr const char* kFullScaleFormat =
    "Frequency: %0.2fHz measured: %0.2fHz \n<BR>THD+N: %sdB \n<BR>THD: %sdB \n<BR>RMS: %sdB "
    "\n<BR>peak "
    "(FFT): %sdB peak (time):%0.3f\n<BR>";
// The sweep table's types in the results table, in this order.
const std::vector<int> kTableTypes = {CThdResults::kTypeRms, CThdResults::kTypeRmsTrack,
                                      CThdResults::kTypeThdN, CThdResults::kTypeThd};

// For mean squares, which are powers, hence 10 and not 20: 0.5 gives -3.01 dB.
double Db10(double value)
{
    return 10.0 * std::log10(value);
}

// What the steps of the script hand on to later steps and to the finish.
struct QuickReportState
{
    int options = 0;
    // The engine's settings the report changes, as they were before it.
    bool calibrated = false;
    double calibrationOffset = 0.0;
    double triggerLevel = 0.0;
    // The level of the full-scale sine (dB of the mean square).
    double fullScale = 0.0;
    // The level sweep's smallest THD and THD+N and the levels where they occur.
    double minThd = std::numeric_limits<double>::infinity();
    // Stays 0 when the level sweep yields no THD value; DistortionMinimum then sets the generator
    // to 0 dB.
    double minThdLevel = 0.0;
    double minThdN = std::numeric_limits<double>::infinity();
    double minThdNLevel = 0.0;
    // Seeded from the clock so that picture names differ from one run to the next.
    std::minstd_rand random{
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
};

class CQuickReport
{
public:
    // The braces set only the options; the other fields of the state keep their default values.
    // The run is held by reference and must outlive this object.
    CQuickReport(CWizardRun& run, int options)
        : m_run(run), m_host(run.Host()), m_page(run.m_details), m_state{options}
    {
    }

    bool Run(const std::string& userDataFolder);

private:
    // False means that the step must end; callers chain these calls with && or || so that nothing
    // further is sent after a failure.
    bool Send(HostCommand command, double a = 0.0, double b = 0.0) { return m_run.Send(command, a, b); }
    bool Wait(int milliseconds) { return m_run.Wait(milliseconds); }
    void Break(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            m_page.LineBreak();
    }
    // The window's picture as F/name, referenced by the page.
    bool Shot(const std::string& name)
    {
        // The page gets its reference only after the picture was taken, so a failed screenshot
        // leaves no broken image behind.
        if (!m_run.Check(m_host.Screenshot(m_run.PathOf(name))))
            return false;
        m_page.Image(name);
        return true;
    }
    // A picture name with two pseudo-random numbers, as "Sweep%i%i.png".
    std::string RandomName(const char* format)
    {
        // The format needs exactly two %i. Draws of 12 and 345 turn "Sweep%i%i.png" into
        // "Sweep12345.png", which keeps the pictures of both sweeps apart in the one folder.
        std::uniform_int_distribution<int> value(0, 32767);
        const int first = value(m_state.random);
        return FormatC(format, first, value(m_state.random));
    }

    bool Settings();
    bool FullScale();
    bool Scope();
    bool HighResolutionSpectrum();
    bool Silence();
    bool WhiteNoise();
    bool Mls();
    bool FrequencySweep();
    bool LevelSweep();
    bool DistortionMinimum();
    // Starts a sweep with its remote starter and waits, bounded, until the window has finished it.
    bool RunSweep(HostCommand starter);
    // The six plots of the sweep's results, each with its caption and picture.
    bool SweepPlots(bool levelSweep);
    void Finish(bool completed);

    CWizardRun& m_run;
    CMeasurementHost& m_host;
    CHtmlReport& m_page;
    QuickReportState m_state;
    // Filled in DistortionMinimum before the plot changes and written to the page after it.
    HostHarmonics m_harmonics;
};

bool CQuickReport::Run(const std::string& userDataFolder)
{
    // 1. The report folder.
    m_host.SetProgress(0);
    const std::filesystem::path folder = std::filesystem::path(userDataFolder) / kQuickReportFolder;
    // Saved before the page is opened, because Finish writes these values back even when opening
    // fails.
    m_state.calibrated = m_host.Calibrated();
    m_state.calibrationOffset = m_host.StoredCalibrationOffset();
    m_state.triggerLevel = m_host.TriggerLevel();
    m_run.m_startTime = m_host.Now();
    if (!m_run.OpenSinglePage(folder.string(), kQuickReportName, kQuickReportTitle))
    {
        // The user was told; the engine's settings are untouched still.
        Finish(false);
        return false;
    }
    // The && chain is the script: the first step that returns false keeps the later ones from
    // starting, and its result reaches Finish as completed.
    const bool completed = Settings() && FullScale() && Scope() && HighResolutionSpectrum() && Silence() &&
                           WhiteNoise() && Mls() && FrequencySweep() && LevelSweep() && DistortionMinimum();
    Finish(completed);
    return completed;
}

bool CQuickReport::Settings()
{
    // 2.
    if (!Send(HostCommand::Stop) || !Send(HostCommand::ResetView))
        return false;
    m_host.SetDcBlock(0);
    if (!Send(HostCommand::SetFftSize, 4096) || !Send(HostCommand::Start))
        return false;
    m_run.Step("Auto check");
    m_host.ShowProgress(true);
    // 3.
    const double rate = m_host.SampleRate();
    m_run.Log(std::string(kQuickReportTitle) + "\n");
    m_page.Heading1(kQuickReportTitle);
    m_page.Heading2("Settings");
    m_run.DateLine(m_page);
    m_run.Line(FormatC("Sample rate %0.2fHz\n", rate));
    m_run.Line(FormatC("FFT size %i points\n", m_host.FftSize()));
    m_run.Line(FormatC("FFT window function \"%s\"\n", m_host.FftWindowName().c_str()));
    // 4. A high pass against DC, the tracking of the test tone, the tone itself.
    m_host.SetDcBlock(0);
    m_host.SetFreeFilter(FullBandFreeFilter());
    m_host.SetTrackingFrequency(kTestFrequency);
    // GeneratorOnOff takes 0 to let the tone sound; Silence sends 1 to mute it. The pauses let
    // generator and analysis settle before FullScale reads its first result.
    return Send(HostCommand::SetHarmonics, 1) && Send(HostCommand::GeneratorSine, kTestFrequency) &&
           Wait(100) && Send(HostCommand::GeneratorOnOff, 0) && Wait(500);
}

bool CQuickReport::FullScale()
{
    // 5. Five new results of the window, averaged.
    double rms = 0.0, thdN = 0.0, thd = 0.0, peak = 0.0, peakPosition = 0.0;
    auto point = std::make_unique<SweepResultTable>();
    for (int n = 0; n < kReadings; ++n)
    {
        // Each reading waits for the count to pass the value seen here, so the same result is not
        // averaged twice.
        const long long before = m_host.ResultCount();
        int waited = 0;
        while (m_host.ResultCount() <= before)
        {
            // The limit holds for each reading, not for all five together. Reaching it fails the
            // run with the name of the current step.
            if (waited >= kQuickReportReadingMs)
                return m_run.Fail(FormatC(kStepTimedOutFormat, m_run.CurrentStep().c_str()));
            if (!Wait(kReadingPollMs))
                return false;
            waited += kReadingPollMs;
        }
        if (!m_run.Check(m_host.ReadSweepPoint(*point)))
            return false;
        // Index 0 is the first channel; the report's figures are taken from that channel alone.
        rms += point->m_rows[SweepResultTable::kRowRms][0];
        thdN += point->m_rows[SweepResultTable::kRowThdN][0];
        thd += point->m_rows[SweepResultTable::kRowThd][0];
        peak += point->m_rows[SweepResultTable::kRowPeakLevel][0];
        peakPosition += point->m_rows[SweepResultTable::kRowPeakPosition][0];
    }
    // Linear values are averaged first and turned into dB afterwards: five RMS readings of 0.5 add
    // up to 2.5, the mean is 0.5 and the text reads -6.02. The peak level is already in dB and is
    // averaged as it is.
    constexpr double kMean = 1.0 / kReadings;
    // Taken once after the last reading, not averaged. Silence subtracts its own level from this
    // one, so both must use the same Db10 of channel 0.
    m_state.fullScale = Db10(m_host.MeanSquare(0));
    m_page.Heading2("Measurements Full Scale");
    // A silent input has no level and no distortion: those figures read "--".
    const std::string text =
        FormatC(kFullScaleFormat, kTestFrequency, peakPosition * kMean, QuickReportDb(thdN * kMean).c_str(),
                QuickReportDb(thd * kMean).c_str(), QuickReportDb(rms * kMean).c_str(),
                FormatLevelField(peak * kMean, 2).c_str(), m_host.Levels(0).timePeak);
    m_run.Log(text);
    // 6. The spectrum, logarithmic and linear.
    if (!Send(HostCommand::SetXLog, 1) || !Send(HostCommand::SetXRange, 50, 21000) ||
        !Send(HostCommand::YAutoScale) || !Wait(300))
        return false;
    // The log already has this text; the page receives it only once the display commands have
    // succeeded.
    m_page.WriteText(text);
    m_page.Heading3("logarithmic display");
    Break(2);
    if (!Shot("sine_fullscale.png") || !Send(HostCommand::SetXLog, 0) || !Wait(200))
        return false;
    m_page.Heading3("linear display");
    Break(2);
    // Returns to the logarithmic axis after the linear picture.
    return Shot("sine_fullscale_lin.png") && Send(HostCommand::SetXLog, 1);
}

bool CQuickReport::Scope()
{
    // 7. The trigger fires on any signal.
    m_host.SetTriggerLevel(kScopeTriggerLevel);
    if (!Send(HostCommand::SetHarmonics, 0))
        return false;
    m_run.Step("Scope");
    m_page.Heading3("Osciloscope");
    Break(2);
    // The oscilloscope needs a fresh start after it is selected, and the scaling waits a second so
    // that it has a signal to fit.
    return Send(HostCommand::SelectOscilloscope) && Send(HostCommand::Start) && Wait(1000) &&
           Send(HostCommand::YAutoScale) && Send(HostCommand::SetXRange, 0, 22) && Wait(500) &&
           Shot("sine_scope.png") && Wait(300);
}

bool CQuickReport::HighResolutionSpectrum()
{
    // 8.
    if (!Send(HostCommand::SelectSpectrum) || !Send(HostCommand::Start) || !Wait(500))
        return false;
    m_run.Step("Hi res FFT");
    if (!Send(HostCommand::Stop))
        return false;
    m_page.Heading3("High resolution FFT");
    Break(2);
    // The long pause belongs to the long transform: at 48000 Hz one block of 65536 samples lasts
    // about 1.37 s, so 5000 ms leave room for three. The size returns to 4096 at the end, since
    // Silence measures without setting one.
    return Send(HostCommand::SetFftSize, 65536) && Send(HostCommand::SetWindowType, 2) &&
           Send(HostCommand::SetHarmonics, 1) && Send(HostCommand::Start) && Wait(5000) &&
           Send(HostCommand::SetXLog, 1) && Send(HostCommand::SetXRange, 10, 22000) &&
           Send(HostCommand::YAutoScale) && Wait(500) && Shot("sine_FFT_hi_res.png") && Wait(300) &&
           Send(HostCommand::SetFftSize, 4096) && Wait(500);
}

bool CQuickReport::Silence()
{
    // 9. The noise floor with the generator silenced.
    m_run.Step("mute");
    // Here 1 mutes the generator. It stays muted until WhiteNoise sends 0 again.
    if (!Send(HostCommand::GeneratorOnOff, 1) || !Send(HostCommand::SetHarmonics, 0))
        return false;
    m_host.SetProgress(1);
    // Two seconds for the tone to leave the measured values before the mean square is read.
    if (!Wait(2000))
        return false;
    m_page.Heading2("Measurement Silence with generator muted");
    const double silence = Db10(m_host.MeanSquare(0));
    // Digital silence has no level: it and the dynamic read "--".
    m_run.Line("Silence level " + FormatLevelField(silence, 2) + "dB\n");
    // Full scale minus silence: -3 dB and -93 dB give a dynamic of 90.00. A silence of minus
    // infinity makes the difference infinite or NaN, and the field reads "--".
    const std::string dynamic = "Dynamic " + FormatLevelField(m_state.fullScale - silence, 2) + "dB";
    m_run.Log(dynamic);
    m_page.WriteText(dynamic);
    m_run.Log("\n");
    m_page.WriteText("\n");
    Break(2);
    if (!Shot("silence.png") || !Wait(200))
        return false;
    m_page.HorizontalRule();
    return true;
}

bool CQuickReport::WhiteNoise()
{
    // 10.
    m_host.SetProgress(10);
    m_run.Step("White noise");
    Break();
    m_page.Heading1("White noise with averaging (10) -20dB");
    // The waveform first: it comes with a whole default record (full level, an attenuator switch
    // in) and would undo a level set before it.
    return m_run.Check(m_host.GeneratorWhiteNoise()) && Send(HostCommand::SetGeneratorLevel, -20) &&
           Send(HostCommand::GeneratorOnOff, 0) && Send(HostCommand::SetAverage, 10) &&
           Send(HostCommand::Start) && Wait(7000) && Shot("white_noise.png") && Wait(300) &&
           Send(HostCommand::SetAverage, 1);
}

bool CQuickReport::Mls()
{
    // 11.
    m_host.SetProgress(20);
    m_run.Step("MLS");
    m_page.Heading1("MLS Frequency response");
    // Analysis and generator get the same kMlsSize, because the response is computed against the
    // sequence being played. Both are set while the window is stopped; output and measurement
    // start last.
    if (!Send(HostCommand::SetHarmonics, 0) || !Send(HostCommand::Stop) ||
        !Send(HostCommand::SetMlsSize, kMlsSize) || !Send(HostCommand::SetFftSize, 4096) ||
        !Send(HostCommand::SelectFrequencyResponse) || !Send(HostCommand::GeneratorMls, kMlsSize) ||
        !Send(HostCommand::SetGeneratorLevel, -10) || !Send(HostCommand::GeneratorOnOff, 0) ||
        !Send(HostCommand::Start) || !Wait(1000) || !Shot("MLS1.png"))
        return false;
    m_page.Heading2("Set to 0dB at 1000Hz and autoscale");
    // The curve is shifted first and scaled afterwards, so that the axis fits the shifted curve.
    if (!Send(HostCommand::ShiftCurveTo0dB, kTestFrequency) || !Wait(1000) ||
        !Send(HostCommand::YAutoScale) || !Wait(1000) || !Shot("MLS2.png") || !Wait(500))
        return false;
    m_page.Heading2("Averaging 3");
    // Averaging goes back to 1 and the measurements are reset, so that the last picture does not
    // contain the averaged data.
    if (!Send(HostCommand::SetAverage, 3) || !Send(HostCommand::Start) || !Wait(3000) || !Shot("MLS2a.png") ||
        !Wait(500) || !Send(HostCommand::SetAverage, 1) || !Send(HostCommand::Start) ||
        !Send(HostCommand::ResetMeasurements))
        return false;
    m_page.Heading2("Scaling and calibration off");
    // Overrides the user's calibration offset, the reason why Run saves it and Finish restores it.
    return Send(HostCommand::SetCalibrationOffset, 0) && Send(HostCommand::SetYRange, -120, 30) &&
           Wait(1000) && Shot("MLS3.png") && Wait(500);
}

bool CQuickReport::RunSweep(HostCommand starter)
{
    // The time limit comes from the window's own sweep settings: 30 steps of 200 ms allow 6000 ms,
    // plus 30 step allowances and one allowance for the whole sweep.
    const HostSweepSettings settings = m_host.SweepSettings();
    const double limit = settings.steps * (settings.timePerStepMs + kQuickReportStepAllowanceMs) +
                         kQuickReportSweepAllowanceMs;
    // The starter may have worked although a later call failed, so the sweep is stopped on this
    // path too.
    if (!Send(starter) || !Send(HostCommand::GeneratorOnOff, 0) || !Wait(100))
    {
        m_host.StopSweep();
        return false;
    }
    // Polls until the window reports the end. Each early exit stops the sweep first, which keeps
    // it from running on while Finish restores the settings.
    for (double waited = 0.0; m_host.SweepRunning(); waited += kReadingPollMs)
    {
        if (waited >= limit)
        {
            // The sweep is stopped so that it no longer changes the window under the next steps.
            m_host.StopSweep();
            return m_run.Fail(FormatC(kStepTimedOutFormat, m_run.CurrentStep().c_str()));
        }
        if (!Wait(kReadingPollMs))
        {
            m_host.StopSweep();
            return false;
        }
    }
    return true;
}

bool CQuickReport::SweepPlots(bool levelSweep)
{
    for (const QuickReportResultType& result : kQuickReportResultTypes)
    {
        // Must come before the results are requested, because the caption follows the scale now
        // set.
        m_host.SetPlotPercent(result.percent);
        // The caption names the result in the scale of its plot (dB or per cent).
        const HostSweepResults shown = m_host.SweepResults({result.type});
        // Without a column the heading is empty, but the plot and its picture are still made.
        const std::string caption = shown.columns.empty() ? std::string() : shown.columns.front().caption;
        if (!Send(HostCommand::PlotSweepResults, result.type) || !Wait(400) ||
            !Send(HostCommand::YAutoScale) || !Wait(levelSweep ? 300 : 200))
            return false;
        Break();
        m_page.Heading3(caption);
        Break();
        if (!Shot(RandomName("Sweep%i%i.png")) || (levelSweep && !Wait(100)))
            return false;
    }
    // The list ends with a percent plot, so the scale is put back to dB for the plots that follow.
    m_host.SetPlotPercent(false);
    return true;
}

bool CQuickReport::FrequencySweep()
{
    // 12.
    m_run.Step("Frequency Sweep");
    // Stopped before the change to 2048 points, which the sweep then uses. LevelSweep sets 4096
    // again.
    if (!Send(HostCommand::Stop) || !Send(HostCommand::SetFftSize, 2048) ||
        !Send(HostCommand::SelectSpectrum) || !Send(HostCommand::Start) ||
        !Send(HostCommand::SetYRange, -120, 10))
        return false;
    m_page.Heading1("Frequency Sweep");
    if (!Send(HostCommand::SetHarmonics, 1) || !RunSweep(HostCommand::StartFrequencySweep) ||
        !SweepPlots(false))
        return false;
    Break();
    m_page.Heading3("Harmonics vs. frequency");
    // The overlays are cleared once the picture is taken, so the harmonics do not remain over
    // later plots.
    if (!Send(HostCommand::PlotHarmonics) || !Send(HostCommand::YAutoScale) || !Wait(500) ||
        !Shot(RandomName("THD%i%i.png")) || !Wait(1) || !Send(HostCommand::ClearOverlays) || !Wait(1))
        return false;
    Break();
    m_page.Heading3("Results");
    Break();
    // The table prints the columns as they come, so the order of kTableTypes is the order on the
    // page.
    const HostSweepResults results = m_host.SweepResults(kTableTypes);
    m_page.WriteText(QuickReportResultsTable("Frequency", results.x, results.columns));
    if (!Send(HostCommand::PlotSweepResults, 0) || !Wait(100))
        return false;
    m_page.HorizontalRule();
    return true;
}

bool CQuickReport::LevelSweep()
{
    // 13.
    m_run.Step("Level Sweep");
    m_page.Heading1("Level Sweep");
    // Puts back the FFT size that FrequencySweep lowered, and switches the tone on before the
    // sweep starts.
    if (!Send(HostCommand::SetFftSize, 4096) || !Send(HostCommand::Start) ||
        !Send(HostCommand::SetHarmonics, 1) || !Send(HostCommand::GeneratorOnOff, 0) || !Wait(500) ||
        !RunSweep(HostCommand::StartLevelSweep) || !SweepPlots(true) ||
        !Send(HostCommand::PlotSweepResults, 0) || !Wait(100))
        return false;
    Break();
    m_page.Heading3("Results");
    Break();
    const HostSweepResults results = m_host.SweepResults(kTableTypes);
    m_page.WriteText(QuickReportResultsTable("Level [dB]", results.x, results.columns));
    for (const HostSweepColumn& column : results.columns)
    {
        // Columns are recognised by type, not by position; RMS columns are passed over.
        const bool isThd = column.type == CThdResults::kTypeThd;
        if (!isThd && column.type != CThdResults::kTypeThdN)
            continue;
        // The references choose which pair of minimum and level the loop below updates, so one
        // loop serves both distortion types.
        double& minimum = isThd ? m_state.minThd : m_state.minThdN;
        double& level = isThd ? m_state.minThdLevel : m_state.minThdNLevel;
        // Stops at the shorter of the two lists, because each value needs its level. The strict
        // comparison keeps the first of equal minima and passes over NaN: 0.01, 0.002, 0.002 at
        // -40, -20 and 0 dB give -20.
        for (std::size_t j = 0; j < column.values.size() && j < results.x.size(); ++j)
            if (column.values[j] < minimum)
            {
                minimum = column.values[j];
                level = results.x[j];
            }
    }
    m_page.HorizontalRule();
    return true;
}

bool CQuickReport::DistortionMinimum()
{
    // 14. The spectrum at the level of the smallest THD.
    m_run.Step("Spectral analysis");
    // Relies on LevelSweep having run: its minThdLevel becomes the generator level here. Averaging
    // is raised to 5 for this spectrum and goes back to 1 only in Finish.
    if (!Send(HostCommand::SetGeneratorLevel, m_state.minThdLevel) ||
        !Send(HostCommand::PlotSweepResults, 0) || !Send(HostCommand::SetXLog, 0) ||
        !Send(HostCommand::SetAverage, 5) || !Send(HostCommand::GeneratorOnOff, 0) ||
        !Send(HostCommand::Start) || !Wait(200))
        return false;
    m_host.SetTrackingFrequency(kTestFrequency);
    // Reset after level and averaging have changed, so that the two seconds collect only data of
    // the new setting.
    if (!Send(HostCommand::ResetMeasurements) || !Wait(2000) || !Send(HostCommand::YAutoScale) || !Wait(500))
        return false;
    // The THD is stored as a linear ratio and converted here, while the level is in dB already:
    // 0.0001 at -6 reads "-80.00dB : level -6.00dB".
    m_page.Heading3(FormatC("Spectral analysis at minimum %s %sdB : level %0.2fdB\n", "THD",
                            QuickReportDb(m_state.minThd).c_str(), m_state.minThdLevel));
    Break();
    if (!Shot(RandomName("THD%i%i.png")))
        return false;
    // The harmonics of this spectrum, read while the window still shows it (the harmonics plot
    // replaces it).
    m_harmonics = m_host.Harmonics(0);
    // 15.
    Break();
    m_page.Heading3("Harmonics vs. Level");
    if (!Send(HostCommand::PlotHarmonics) || !Send(HostCommand::YAutoScale) || !Wait(500) ||
        !Shot(RandomName("THD%i%i.png")) || !Send(HostCommand::ClearOverlays))
        return false;
    Break();
    m_page.Heading3("Harmonics");
    Break();
    // The row frequencies are multiples of the level sweep's own frequency setting; levels, rms
    // and count come from the copy read before the plot changed.
    m_page.WriteText(QuickReportHarmonicsTable(m_host.SweepSettings().levelSweepFrequency, m_harmonics.levels,
                                               m_harmonics.rms, m_harmonics.count));
    return true;
}

void CQuickReport::Finish(bool completed)
{
    // 16. What the report changed goes back, whatever ended it.
    const bool closing = m_run.StopRequest() == kWizardWindowClosing;
    // A run that ended without a recorded failure, such as one stopped by the user, gets no
    // failure line. It must be written before CloseFiles.
    if (!completed && m_run.HasFailed())
        m_run.Line(m_run.FailureLine());
    m_host.SetCalibration(m_state.calibrated, m_state.calibrationOffset);
    if (!closing)
    {
        // Sent straight to the host, past Send, and the results are ignored: the cleanup must go
        // on whatever ended the run.
        m_host.Command(HostCommand::SetXLog, 1);
        m_host.Command(HostCommand::SetAverage, 1);
    }
    // A page that did not reach the disk whole (a full disk) is told, and not opened.
    const bool whole = m_run.CloseFiles();
    if (!whole && !closing)
        m_host.Tell(ReportNotWrittenText(m_run.m_details.m_strPath), PromptIcon::Error);
    m_host.SetProgress(100);
    // The reset comes before the record that switches the output off; the other way round it could
    // undo the silence.
    if (!closing)
        m_host.ResetGenerator();
    m_host.SetFreeFilter(FreeFilterSetup{});
    m_host.SetTrackingFrequency(-1.0);
    // The output silenced, also after a stop (this record is sent whatever the stop request).
    CSigGen_settings off;
    // Defaults first, because they would overwrite the two fields set after them.
    off.SetDefaults();
    off.m_flags = kGenCommandRefresh;
    off.m_output_on = 0;
    m_host.SendGeneratorSettings(off);
    if (closing)
        m_host.SilenceGenerator();  // the record above goes through the window, which is going
    // Completion is not a condition: a report cut short by a failure still opens when its page was
    // written whole. The path is empty or the file absent when the page could not be created.
    if ((m_state.options & kQuickReportOpenPage) != 0 && whole && !closing &&
        !m_run.m_details.m_strPath.empty() && std::filesystem::exists(m_run.m_details.m_strPath))
        m_host.OpenDocument(m_run.m_details.m_strPath.string());
    // The window's restart puts the trigger's defaults back: the user's level follows it.
    m_host.RestartWithTriggerLevel(m_state.triggerLevel);
}

}  // namespace

// The result is true only when all steps of the script succeeded. Finish has run by the time this
// returns, so the caller has nothing to restore.
bool RunQuickReport(CWizardRun& run, const std::string& userDataFolder, int options)
{
    CQuickReport report(run, options);
    return report.Run(userDataFolder);
}
