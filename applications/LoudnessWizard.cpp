/*
 * Runs the loudness measurement wizard as one script against the measurement host. Run asks for
 * the distance, opens the report, sets up the engine, calibrates if needed, then measures ambient
 * noise, source level and loudness in that order. The steps return false on a failure or a stop,
 * and the chains of && and || then skip what follows. The distance correction is part of the
 * calibration offset while the measurements run, and Run puts the plain offset back before it
 * finishes. The free functions at the end hold the calibrator limits, the recording time and the
 * meter zones.
 */
#include "applications/LoudnessWizard.h"

#include <algorithm>
#include <cmath>

#include "applications/WizardRun.h"
#include "common/NumberTexts.h"
#include "platform/NumberFormat.h"

using platform::FormatC;

namespace
{

// Colours with red in the lowest byte and green in the next one: 65280 is 255 * 256.
constexpr std::uint32_t kRed = 255;
constexpr std::uint32_t kGreen = 65280;
// LoudnessRecordMs is matched to this size: its time holds 12 blocks of it.
constexpr int kLoudnessFftSize = 8192;

class CLoudnessScript
{
public:
    // The distance is held by reference, so an accepted entry stays with the caller and is
    // proposed in the next run.
    CLoudnessScript(CWizardRun& run, double& distance) : m_run(run), m_host(run.Host()), m_dDistance(distance)
    {
    }
    int Run(const std::string& folder);

private:
    bool Send(HostCommand command, double a = 0.0, double b = 0.0) { return m_run.Send(command, a, b); }
    bool Wait(double ms) { return m_run.Wait(static_cast<int>(ms)); }
    bool Tell(const std::string& text, PromptIcon icon) { return m_run.Check(m_host.Tell(text, icon)); }
    double Level() { return m_host.LevelReadout(0); }
    void SetUpEngine();
    bool Calibrate();
    bool Record(const std::string& name);
    bool MeasureNoiseAndSource();
    bool MeasureLoudness();

    CWizardRun& m_run;
    CMeasurementHost& m_host;
    double& m_dDistance;
    double m_sr = 0.0;
    double m_dc = 0.0;
    // The engine's own offset: restored at the end, the distance correction rides on it meanwhile.
    double m_dBaseOffset = 0.0;
    double m_dSilence = 0.0;
    double m_dSignal = 0.0;
};

int CLoudnessScript::Run(const std::string& folder)
{
    m_run.m_startTime = m_host.Now();
    m_sr = m_host.SampleRate();
    HostValuePrompt prompt{"Distance", "Distance", "meter", kLoudnessMinDistance, kLoudnessMaxDistance};
    // A distance of 0 or less counts as not yet entered. The lower limit below is tested as a
    // negated comparison, so that NaN is refused as well.
    double distance = m_dDistance > 0.0 ? m_dDistance : kLoudnessStartDistance;
    // Without a distance there is nothing to correct to: the wizard ends before it writes anything.
    if (!m_host.AskValue(prompt, distance) || !(distance >= kLoudnessMinDistance) ||
        distance > kLoudnessMaxDistance)
    {
        m_host.RestartAfterScript();
        return 0;
    }
    m_dDistance = distance;
    // Read before a step can fail: the offset is written back on the failed path too, where
    // Calibrate may have left it at 0.
    m_dBaseOffset = m_host.StoredCalibrationOffset();
    m_host.SetProgress(0);
    m_run.Step("Sone");
    // A failed step only clears `ok`. The report is opened all the same, so that the failure can
    // be written into it.
    bool ok = Send(HostCommand::Stop) && Send(HostCommand::SetWeighting, 1);
    m_host.SetDcBlock(0);
    ok = ok && Send(HostCommand::SetFftSize, kLoudnessFftSize);
    m_host.ShowProgress(true);
    if (!m_run.OpenReport(folder, kLoudnessReportName, "Measurement of Loudness summary report",
                          "Measurement of Loudness detailed report"))
    {
        m_run.Finish(false, false);
        return 0;
    }
    m_run.Log("Loudness measurement detailed report\n");
    m_run.m_details.Heading1("Loudness measurement detailed report\n");
    m_run.m_details.Heading2("Settings");
    m_run.DateLine(m_run.m_details);
    m_run.Line(FormatC("Sample rate %0.2fHz\n", m_sr));
    m_run.Line(FormatC("FFT size %i points\n", kLoudnessFftSize));
    m_run.m_details.WriteText(FormatC("Measurement distance %.3f meter", m_dDistance));
    m_run.m_details.LineBreak();
    m_dc = DistanceCorrection(m_dDistance);
    SetUpEngine();
    ok = ok && Send(HostCommand::SetChannelMode, 1) && Send(HostCommand::SelectSpectrum) &&
         Send(HostCommand::SetXLog, 1) && Send(HostCommand::SetAverage, 1) &&
         Send(HostCommand::SelectSpectrum) && Send(HostCommand::SetWindowType, 1) && Send(HostCommand::Start);
    // Calibrate runs only on a host that is not calibrated yet. It can change the stored offset,
    // so the base offset is read again before the correction is added.
    ok = ok && (m_host.Calibrated() || Calibrate());
    if (ok)
    {
        // The distance correction joins the offset for this run's readings only.
        m_dBaseOffset = m_host.StoredCalibrationOffset();
        m_host.SetCalibrationOffset(m_dBaseOffset + m_dc);
        ok = MeasureNoiseAndSource() && MeasureLoudness();
    }
    if (!ok)
        m_run.WriteFailure(kLoudnessSummaryHeading);
    m_host.SetCalibrationOffset(m_dBaseOffset);
    m_host.SetLoudnessAnalysis(false);
    // The closing window is tested first, so that the generator is not asked for when the window
    // is going away.
    const bool generator =
        m_run.StopRequest() != kWizardWindowClosing && m_host.EnsureGeneratorProgram(0) == 1;
    m_run.Finish(false, generator);
    return 0;
}

void CLoudnessScript::SetUpEngine()
{
    // The state has to be saved before SetDisplayState replaces it; the flag marks the saved copy
    // as filled.
    m_run.m_savedDisplay = m_host.GetDisplayState();
    m_run.m_bDisplaySaved = true;
    m_host.SetDisplayState({1, 0});
    m_host.SetReverbProperties(-3.0, -15.0, m_host.ReverbSettings().timeWindow);
    m_host.SetDcBlock(0);
    // Configured for the loudness bands, but left off.
    FreeFilterSetup filter;
    filter.enabled = 0;
    filter.type = 1;
    filter.order = 4;
    filter.lowCut = 80.0;
    filter.highCut = 11000.0;
    filter.stopBand = 0;
    filter.cascade = 1;
    m_host.SetFreeFilter(filter);
}

bool CLoudnessScript::Calibrate()
{
    // The limits in CheckCalibrator apply to the uncalibrated level, so the offset is taken out
    // before the readings.
    m_host.SetCalibrationOffset(0.0);
    m_host.SetupMeter(0, LoudnessLevelMeter());
    m_host.SetupMeter(1, LoudnessDistortionMeter());
    m_host.ShowMeter(1, true);
    m_host.ShowMeter(0, true);
    if (!Tell(kCalibratorPrompt, PromptIcon::Information))
        return false;
    // Read before the axis change and the wait, so that the figures belong to the moment the
    // prompt was answered.
    const HostReadout readout = m_host.Readout(0);
    const double level = Level();
    if (!Send(HostCommand::SetYRange, -100.0, 5.0) || !Wait(500))
        return false;
    m_run.m_details.Heading2("Calibrator signal uncalibrated.");
    if (!m_run.Image("SineFFTShort.png", false))
        return false;
    m_host.ShowMeter(0, false);
    m_host.ShowMeter(1, false);
    // Judged after the picture is taken, so the details page shows the signal even when it is
    // refused.
    const std::string failure = CheckCalibrator(readout.peakFrequency, readout.thdn, level);
    if (!failure.empty())
        return m_run.Fail(failure, failure);
    if (!Wait(20))
        return false;
    m_run.Step("Calibration");
    return m_run.Check(m_host.QuickCalibration());
}

bool CLoudnessScript::Record(const std::string& name)
{
    // An empty name waits for the same time without a file. A started recorder is stopped even
    // when the wait was cut short; a failed start returns at once.
    if (!name.empty() && !m_run.Check(m_host.StartRecorder(m_run.PathOf(name))))
        return false;
    const bool waited = Wait(LoudnessRecordMs(m_sr));
    if (!name.empty())
        m_host.StopRecorder();
    return waited;
}

bool CLoudnessScript::MeasureNoiseAndSource()
{
    m_run.m_details.WriteText(
        FormatC("Calibration offset: %.2fdB Distance correction %.2fdB", m_dBaseOffset, m_dc));
    m_run.m_details.LineBreak();
    // Already holds the distance correction. With an offset of 120 dB the axis runs from 30 to
    // 120.
    const double cal = m_host.CalibrationOffset();
    if (!Send(HostCommand::SetFftSize, kLoudnessFftSize) || !Send(HostCommand::SetAverage, 4) ||
        !Send(HostCommand::SetWindowType, 1) || !Send(HostCommand::Start) ||
        !Send(HostCommand::SetYRange, cal - 90.0, cal) || !Wait(500) || !Send(HostCommand::ResetMeasurements))
        return false;
    // A generator left sounding before the wizard started would be recorded and read as the
    // ambient noise: it falls silent before the wait, so that the recording and the level hold no
    // tone.
    if (!Tell(kAmbientNoisePrompt, PromptIcon::Information) || !Send(HostCommand::GeneratorOnOff, 1) ||
        !Wait(500) || !Send(HostCommand::ResetMeasurements) || !Record("silence.wav"))
        return false;
    m_run.Step("mute");
    if (!Send(HostCommand::GeneratorOnOff, 1))
        return false;
    m_host.SetProgress(1);
    m_run.m_details.Heading2("Measurement ambient noise (calibrated)");
    // The offset holds the distance correction: the noise is corrected as the source will be.
    m_dSilence = Level();
    m_run.Line("Silence level " + FormatLevelField(m_dSilence, 2) + "dB\n");
    if (!Send(HostCommand::YAutoScale) || !Wait(500) || !m_run.Image("silence.png", false))
        return false;
    if (!Send(HostCommand::SetAverage, 4) || !Send(HostCommand::SetWindowType, 1) ||
        !Send(HostCommand::Start) || !Send(HostCommand::SetYRange, cal - 90.0, cal) || !Wait(500) ||
        !Tell(kSourcePrompt, PromptIcon::None))
        return false;
    // The reset drops what was measured before the prompt was answered, so the level read
    // afterwards belongs to the source.
    if (!Send(HostCommand::ResetMeasurements) || !Record({}))
        return false;
    m_dSignal = Level();
    if (!Send(HostCommand::YAutoScale) || !Wait(500))
        return false;
    m_run.m_details.Heading2("Sound source (calibrated)");
    m_run.m_details.LineBreak();
    m_run.m_details.WriteText(FormatC("Signal level %0.2fdB\n", m_dSignal));
    m_run.m_details.LineBreak();
    if (!m_run.Image("source.png", false))
        return false;
    // Equal levels pass here and get the headroom warning in MeasureLoudness.
    if (m_dSignal < m_dSilence)
    {
        m_run.m_details.Heading2("Error: signal level is below silence level\n");
        return m_run.Fail(std::string(kBelowSilenceText) + "\n", kBelowSilenceText);
    }
    return true;
}

bool CLoudnessScript::MeasureLoudness()
{
    if (!m_run.OpenSummary())
        return false;
    CHtmlReport& summary = m_run.m_summary;
    summary.Heading1(std::string(kLoudnessSummaryHeading) + "\n");
    m_run.DateLine(summary);
    summary.WriteText(FormatC("Measurement distance %.3f meter", m_dDistance));
    summary.LineBreak();
    m_run.Step("Loudness");
    // The engine stands still while the loudness analysis is switched on and starts again after
    // it. Run switches the analysis off, also when a step here returns early.
    if (!Send(HostCommand::Stop) || !Send(HostCommand::SetAverage, 4))
        return false;
    m_host.SetLoudnessAnalysis(true);
    if (!Send(HostCommand::SetFftSize, kLoudnessFftSize) || !Send(HostCommand::Start) || !Wait(500) ||
        !Send(HostCommand::ResetMeasurements) || !Send(HostCommand::SetYRange, 0.0, 100.0) ||
        !Record("signal.wav") || !Send(HostCommand::YAutoScale) || !Wait(500))
        return false;
    const HostLoudness loudness = m_host.Loudness();
    // A display that shows no loudness (NaN) gives no figure.
    const std::string sone = std::isfinite(loudness.sone) ? FormatC("%.2f", loudness.sone) : std::string("--");
    const std::string result = FormatC("Sone=%s sound level=%.2fdB(A)", sone.c_str(), loudness.dBA);
    m_run.m_details.Heading2("Loudness");
    if (!m_run.Image("source_sone.png", false))
        return false;
    m_run.m_details.Heading2(result);
    m_run.m_details.LineBreak();
    m_run.m_details.LineBreak();
    m_run.Log(result + "\n");
    summary.LineBreak();
    summary.LineBreak();
    summary.Image("source_sone.png");
    summary.LineBreak();
    summary.Heading2(result);
    summary.LineBreak();
    summary.LineBreak();
    // Too little headroom warns but does not fail the run. With 40.0 dB of noise, a signal of 42.5
    // dB is warned about with a difference of 2.5 dB, while 43.0 dB is not.
    if (m_dSilence + 3.0 > m_dSignal)
    {
        const std::string warning = FormatC(kHeadroomWarningFormat, m_dSignal - m_dSilence);
        m_run.m_details.Heading2(warning);
        summary.Heading2(warning);
        m_run.Log(warning + "\n");
    }
    else
    {
        summary.HorizontalRule();
        summary.LineBreak();
        summary.LineBreak();
    }
    return true;
}

}  // namespace

double DistanceCorrection(double distance)
{
    return 6.0 * std::log10(std::max(distance, kLoudnessMinDistance));
}

// Returns the text of the first test that fails; an empty text accepts the signal. The frequency
// test and the lower level limit are negated comparisons, so NaN fails them.
std::string CheckCalibrator(double peakFrequency, double thdnRatio, double levelDb)
{
    // The floor keeps log10 away from 0. A ratio of 0.1 is -20 dB and passes; 0.2 is about -14 dB
    // and is refused as 20 %.
    const double thdDb = 20.0 * std::log10(std::max(thdnRatio, 1e-30));
    if (!(peakFrequency >= 220.0 && peakFrequency <= 2050.0))
        return kCalibratorFrequencyText;
    if (thdDb > -15.0)
        return FormatC(kCalibratorDistortionFormat, thdDb, thdnRatio * 100.0);
    if (levelDb > -3.0)
        return kCalibratorTooHighText;
    if (!(levelDb >= -10.0))
        return kCalibratorTooLowText;
    return {};
}

int LoudnessRecordMs(double sampleRate)
{
    // The time of 98304 samples in milliseconds: 48000 Hz gives 2048 ms, 44100 Hz gives 2229 ms. A
    // rate of 0 or less gives 0 instead of a division by zero.
    return sampleRate > 0.0 ? static_cast<int>(9.8304e7 / sampleRate) : 0;
}

HostMeterSetup LoudnessLevelMeter()
{
    // The green zone is the level range that CheckCalibrator accepts, -10 to -3 dB; the two have
    // to change together.
    return {8, -90.0, 0.0, {{-200.0, -10.0, kRed}, {-10.0, -3.0, kGreen}, {-3.0, 1000.0, kRed}}};
}

HostMeterSetup LoudnessDistortionMeter()
{
    // Turns red at -15 dB, the distortion limit of CheckCalibrator.
    return {2, -120.0, 0.0, {{-200.0, -15.0, kGreen}, {-15.0, 10.0, kRed}}};
}

int RunLoudnessWizard(CWizardRun& run, const std::string& folder, double& distance)
{
    CLoudnessScript script(run, distance);
    return script.Run(folder);
}
