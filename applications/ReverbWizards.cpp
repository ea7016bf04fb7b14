#include "applications/ReverbWizards.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "applications/ImpulseReports.h"
#include "applications/WizardRun.h"
#include "common/NumberTexts.h"
#include "dsp/ArrayStatistics.h"
#include "engine/WaveRecorder.h"
#include "platform/NumberFormat.h"
#include "texts/TextTable.h"
#include "view/ResultTexts.h"
#include "view/ViewModes.h"

using platform::FormatC;

namespace
{

constexpr std::uint32_t kRed = 255;
constexpr std::uint32_t kGreen = 65280;
// The signal types of the held impulse: a measured impulse response, the decay of interrupted noise.
constexpr int kImpulseSignal = 0;
constexpr int kNoiseDecaySignal = 1;

std::string T(int id)
{
    return GetText(id);
}
const char* C(const std::string& text)
{
    return text.c_str();
}

double Decibels(double meanSquare)
{
    return 10.0 * std::log10(std::max(meanSquare, 1e-30));
}

// The script of one run: the working values, the pieces shared by the three wizards and the
// steps of each.
class CReverbScript
{
public:
    CReverbScript(CWizardRun& run, ReverbWizardKind kind) : m_run(run), m_host(run.Host()), m_kind(kind) {}

    int Run(const std::string& folder);

private:
    bool IsChirp() const { return m_kind == ReverbWizardKind::Chirp; }
    bool IsNoise() const { return m_kind == ReverbWizardKind::InterruptedNoise; }
    // The settle wait of the plots: in proportion to N for the chirp, 500 ms for the others.
    int SettleMs() const { return IsChirp() ? static_cast<int>(m_v.N * 500.0 / 65536.0) : 500; }
    double ChannelLevel() { return Decibels(m_host.MeanSquare(0)); }
    bool Send(HostCommand command, double a = 0.0, double b = 0.0, double c = 0.0)
    {
        return m_run.Send(command, a, b, c);
    }
    bool Mute() { return Send(HostCommand::GeneratorOnOff, 1); }
    bool Sound() { return Send(HostCommand::GeneratorOnOff, 0); }
    bool Wait(double milliseconds) { return m_run.Wait(static_cast<int>(milliseconds)); }
    bool Tell(const std::string& text, PromptIcon icon) { return m_run.Check(m_host.Tell(text, icon)); }

    void WriteSettings();
    bool SetUpEngine();
    bool MeasureAmbientNoise();
    bool AdjustSine();
    bool AnalyseHighResolution();
    bool MeasureChirpSpectrum();
    bool MeasureChirpImpulse();
    bool MeasureBang();
    bool MeasureNoiseDecay();
    // Polls `ready` every 100 ms for at most `limitMs`; false when it did not come in time (nothing
    // recorded) or on a stop (recorded as the failure).
    template <typename Ready>
    bool PollUntil(Ready ready, int limitMs);
    // Polls the engine's analysis count until it reaches `count`; past `limitMs` the failure path.
    bool WaitForBlocks(long long count, int limitMs);
    // Waits until `ready` holds, `polls` at a time `stepMs` apart; after each round the question.
    // False on No (failure without an error box) or a stop.
    template <typename Ready>
    bool WaitWithRetry(Ready ready, int stepMs, const char* question);
    bool ReleaseCaptured();
    // The capture's section of the details page.
    void ScopeHeading();
    // The held impulse saved as F/name and linked from the details page.
    void SaveImpulse(const std::string& name);
    bool EvaluationPlots();
    void BandTables();
    bool WriteSummary();

    CWizardRun& m_run;
    CMeasurementHost& m_host;
    ReverbWizardKind m_kind;
    ReverbValues m_v;
    double m_dSilence = 0.0;
    std::vector<float> m_noiseSpectrum;
    CRoomAcousticResults m_results;
    std::string m_strThirdTables;
    std::string m_strOctaveTable;
};

// Whether the evaluation found a decay anywhere: over the whole range or in one of its bands.
bool HasAnyDecayTime(const CRoomAcousticResults& r)
{
    if (IsFittedDecay(r.m_decayTime))
        return true;
    const auto anyFitted = [](const auto& times, int last)
    {
        const int count = std::max(0, std::min<int>(last, static_cast<int>(times.size())));
        return std::any_of(times.begin(), times.begin() + count,
                           [](float milliseconds) { return IsFittedDecay(milliseconds); });
    };
    return anyFitted(r.m_thirdDecayTimes, r.m_thirdLastBand) ||
           anyFitted(r.m_octaveDecayTimes, r.m_octaveLastBand);
}

int CReverbScript::Run(const std::string& folder)
{
    // Opening.
    const double sr = m_host.SampleRate();
    m_v = MakeReverbValues(m_host.ReverbSettings(), sr, m_host.CalibrationOffset(), m_kind);
    m_host.SetReverbProperties(m_v.startLevel, m_v.stopLevel, m_v.timeWindow);
    m_host.SetProgress(0);
    m_run.m_startTime = m_host.Now();
    m_run.Step("Reverb");
    bool ok = Send(HostCommand::Stop) && Send(HostCommand::SetWeighting, 0);
    m_host.SetDcBlock(0);
    ok = ok && Send(HostCommand::SetFftSize, 4096);
    if (IsNoise())
        ok = ok && Mute();
    m_host.ShowProgress(true);
    if (!m_run.OpenReport(folder, kRoomReportName, T(1000046), T(1000047)))
    {
        m_run.Finish(false, false);
        return 0;
    }
    m_run.Log(T(1000047) + "\n");
    m_run.m_details.Heading1(T(1000047));
    m_run.m_details.Heading2(T(1000120));
    m_run.DateLine(m_run.m_details);
    WriteSettings();

    ok = ok && SetUpEngine() && MeasureAmbientNoise();
    if (IsChirp())
        ok = ok && AdjustSine() && AnalyseHighResolution() && MeasureChirpSpectrum() && MeasureChirpImpulse();
    else if (IsNoise())
        ok = ok && MeasureNoiseDecay();
    else
        ok = ok && MeasureBang();
    ok = ok && EvaluationPlots();
    if (ok)
    {
        BandTables();
        ok = WriteSummary();
    }
    if (!ok)
        m_run.WriteFailure();
    else
        m_run.m_summary.LineBreak();
    if (IsNoise())
        m_host.ShowMeter(0, false);
    m_run.Finish(true, IsChirp());
    return 0;
}

void CReverbScript::WriteSettings()
{
    const char* signal = IsNoise() ? "Signal" : "Chirp";
    m_run.Line(FormatC("%s %0.2fHz\n", C(T(1000048)), m_v.sr));
    m_run.Line(FormatC("%s %s %s %i %s\n", IsNoise() ? "Block" : "Chirp", C(T(1000049)), C(T(1000051)), m_v.N,
                       C(T(1000050))));
    m_run.Line(FormatC("%s (THD+N) %s %.1fdB\n", C(T(1000052)), C(T(1000053)), m_v.Tthd));
    m_run.Line(
        FormatC("%s %s %.1fdB\n", C(T(1000054)), C(T(1000053)), IsNoise() ? kNoiseDistanceDb : m_v.Thead));
    m_run.Line(FormatC("%s %s %.1fdB\n", signal, C(T(1000026)), m_v.Lchirp));
    m_run.Line(FormatC("%s RT60 %s %.1fdB %s %.1fdB\n", C(T(1000127)), C(T(1000055)), m_v.startLevel,
                       C(T(1000056)), m_v.stopLevel));
    m_run.Line(FormatC("%s %s %s %s %3.1fHz %s %3.1fHz\n", C(T(1000057)), C(T(1000030)), C(T(1000058)),
                       C(T(1000055)), m_v.fmin, C(T(1000056)), m_v.fmax));
    m_run.Line(FormatC("%s %s %s %s %3.1fHz %s %3.1fHz\n", signal, C(T(1000030)), C(T(1000058)),
                       C(T(1000055)), m_v.cfmin, C(T(1000056)), m_v.cfmax));
}

bool CReverbScript::SetUpEngine()
{
    m_run.m_savedDisplay = m_host.GetDisplayState();
    m_run.m_bDisplaySaved = true;
    m_host.SetDisplayState({m_run.m_savedDisplay.colourMode, 0});
    m_host.SetDcBlock(0);
    FreeFilterSetup filter;
    filter.enabled = 1;
    filter.lowCut = m_v.fmin * 0.9090909090909091;
    filter.highCut = 1.1 * m_v.fmax;
    m_host.SetFreeFilter(filter);
    if (!Send(HostCommand::SetChannelMode, 1) || !Send(HostCommand::ResetView) ||
        !Send(HostCommand::SetXLog, 1) || !Send(HostCommand::Start) || !Wait(200))
        return false;
    m_host.SetDisplayState({1, 0});
    return Send(HostCommand::SetFftSize, m_v.N) && Send(HostCommand::SetAverage, m_v.A) &&
           Send(HostCommand::SetWindowType, 0) && Send(HostCommand::Start) &&
           Send(HostCommand::SetYRange, m_v.cal - 90.0, m_v.cal) && Wait(500) &&
           Send(HostCommand::ResetMeasurements);
}

bool CReverbScript::MeasureAmbientNoise()
{
    // A generator left sounding before the wizard started would be read as the room's noise (and
    // would fire the bang's trigger): it falls silent before the wait, so that the averages and
    // the level read after it hold no tone.
    if (!Tell(GetText(5), PromptIcon::Information) || !Mute() || !Send(HostCommand::ResetMeasurements) ||
        !Wait(200) || !Wait(m_v.N * m_v.A * 1.5 / m_v.sr * 500.0))
        return false;
    m_run.Step("mute");
    if (IsChirp() && !Mute())
        return false;
    m_host.SetProgress(1);
    m_run.m_details.Heading2(T(1000126));
    m_dSilence = ChannelLevel();
    m_run.Line(FormatC("%s %s %sdB\n", C(T(1000065)), C(T(1000026)), C(FormatLevelField(m_dSilence, 2))));
    if (!Send(HostCommand::YAutoScale) || !Wait(SettleMs()))
        return false;
    std::vector<float> noise = m_host.InputBlock(0, m_v.N);
    NormalizeArray(noise.data(), static_cast<int>(noise.size()));
    // A recording that could not be written is told; an old file of that name stays as it was.
    const std::string noisePath = m_run.PathOf("noise.wav");
    errno = 0;
    if (WriteMonoWaveFile(noisePath, noise.data(), static_cast<int>(noise.size()),
                          static_cast<int>(std::lround(m_v.sr)), m_host.RecordBits()) != 0 &&
        !Tell(CannotWriteFileText(noisePath, errno), PromptIcon::Error))
        return false;
    m_noiseSpectrum = m_host.CurveData(0, m_v.N / 2);
    return m_run.Image("silence.png");
}

bool CReverbScript::AdjustSine()
{
    m_host.SetupMeter(0, LevelMeterSetup(m_v.cal, m_dSilence, m_v.Thead));
    m_host.SetupMeter(1, DistortionMeterSetup(m_v.Tthd));
    m_host.ShowMeter(1, true);
    m_host.ShowMeter(0, true);
    m_run.m_details.Heading2(FormatC(C(T(1000121)), 1000.0) + "\n");
    m_run.m_details.Heading3(FormatC("%s %s \n", C(T(1000052)), C(T(1000066))));
    m_run.Step("Sine");
    if (!Send(HostCommand::SetYRange, m_v.cal - 90.0, m_v.cal) || !Send(HostCommand::GeneratorSine, 1000.0) ||
        !Send(HostCommand::SetFftSize, 4096) || !Send(HostCommand::SetAverage, 3) ||
        !Send(HostCommand::SetWindowType, 5) || !Send(HostCommand::Start) || !Wait(500))
        return false;
    if (!Tell(GetText(6), PromptIcon::None) || !Sound() || !Wait(500) || !Tell(GetText(7), PromptIcon::None))
        return false;
    if (!Wait(700) || !Send(HostCommand::YAutoScale) || !Wait(m_v.N * 700.0 / 65536.0))
        return false;
    const HostReadout readout = m_host.Readout(0);
    const double thdDb = 20.0 * std::log10(std::max(readout.thdn, 1e-30));
    const double level = ChannelLevel();
    if (!m_run.Image("SineFFTShort.png"))
        return false;
    if (std::fabs(readout.peakFrequency - 1000.0) > 40.0)
        return m_run.Fail(FormatC(C(T(1000067)), 1000.0, readout.peakFrequency), GetText(8));
    if (thdDb > m_v.Tthd)
        return m_run.Fail(FormatC(C(T(1000122)), thdDb, 100.0 * readout.thdn) + "\n",
                          FormatC(C(GetText(9)), thdDb, 100.0 * readout.thdn));
    if (level > m_v.cal - 2.9)
        return m_run.Fail(GetText(10) + "\n", GetText(10));
    return true;
}

bool CReverbScript::AnalyseHighResolution()
{
    m_run.m_details.Heading3(T(1000068));
    m_host.ShowMeter(0, false);
    m_host.ShowMeter(1, false);
    if (!Send(HostCommand::SetWindowType, 0) || !Send(HostCommand::SetFftSize, 65536) ||
        !Send(HostCommand::SetAverage, m_v.A) || !Send(HostCommand::Start) || !Sound() || !Wait(500) ||
        !Send(HostCommand::ResetMeasurements) || !Wait(m_v.A * 131072.0 / m_v.sr * 500.0) ||
        !Send(HostCommand::YAutoScale) || !Wait(m_v.N * 500.0 / 65536.0))
        return false;
    const HostReadout readout = m_host.Readout(0);
    const double level = ChannelLevel();
    m_run.Line(FormatC("%s %s %s 1kHz %.2fdB\n", C(T(1000060)), C(T(1000026)), C(T(1000069)), level));
    const double headroom = level - m_dSilence;
    if (!m_run.Image("SineFFT.png", false) || !Mute())
        return false;
    if (std::fabs(readout.peakFrequency - 1000.0) > 20.0)
        return m_run.Fail(FormatC(C(T(1000067)), 1000.0, readout.peakFrequency), GetText(8));
    if (headroom < m_v.Thead)
        return m_run.Fail(FormatC(kHeadroomErrorFormat, m_v.Thead),
                          FormatC(C(GetText(kTextHeadroomTooLow)), m_v.Thead, headroom));
    return true;
}

bool CReverbScript::MeasureChirpSpectrum()
{
    m_run.m_details.HorizontalRule();
    if (!Wait(200))
        return false;
    m_run.m_details.Heading2(T(1000123) + "\n");
    const double r = 1.5 * m_v.N / m_v.sr;
    if (!Send(HostCommand::SetYRange, -90.0, 0.0) || !Mute() || !Wait(r * 1000.0) ||
        !Send(HostCommand::Stop) || !Send(HostCommand::SetFftSize, m_v.N))
        return false;
    m_run.Step("Chirp PSD");
    if (!Send(HostCommand::GeneratorChirp, m_v.N, m_v.cfmin, m_v.cfmax) ||
        !Send(HostCommand::SetAverage, m_v.A) || !Mute() || !Wait(200) || !Send(HostCommand::Start) ||
        !Wait(200) || !Send(HostCommand::SetGeneratorLevel, m_v.Lchirp) || !Wait(1000) ||
        !Send(HostCommand::ResetMeasurements) || !Wait(ChirpAveragesWaitMs(m_v.A, m_v.N, m_v.sr)))
        return false;
    m_run.Line(FormatC("Chirp Signal %.2fdB\n", ChannelLevel()));
    if (!m_run.Check(m_host.AddOverlay(0, m_v.sr / m_v.N, m_noiseSpectrum, T(1000128), 10.0)) ||
        !Send(HostCommand::YAutoScale) || !Wait(m_v.N * 500.0 / 65536.0) || !m_run.Image("ChirpFFT.png"))
        return false;
    return Wait(1) && Send(HostCommand::ClearOverlays) && Wait(1);
}

bool CReverbScript::MeasureChirpImpulse()
{
    m_run.m_details.Heading2(T(1000070) + "\n");
    if (!Send(HostCommand::Stop))
        return false;
    m_run.Step("Chirp impulse");
    if (!Send(HostCommand::SetAverage, 1) || !Send(HostCommand::SetGeneratorLevel, m_v.Lchirp) ||
        !Send(HostCommand::SelectImpulseResponse) || !Send(HostCommand::SetXLog, 0))
        return false;
    ChirpExcitation excitation;
    excitation.mlsSize = m_v.N - 1;
    excitation.start = m_v.cfmin;
    excitation.stop = m_v.cfmax;
    excitation.pregap = -0.03;
    excitation.mlsMode = 1;
    excitation.chirp = 1;
    m_host.SetChirpExcitation(excitation);
    if (!Sound() || !Send(HostCommand::Start))
        return false;
    // The first block after the start opens with the chirp's onset and lacks the reverberation of
    // the period before it: in a room that rings longer than a period its response decays too
    // early. The response is taken once a second block has been analysed; a window that falls
    // behind may take longer than the computed wait for it.
    const long long started = m_host.AnalysisCount();
    if (!Wait(ChirpResponseWaitMs(m_v.N, m_v.sr)) ||
        !WaitForBlocks(started + kChirpResponseBlocks, ChirpResponseLimitMs(m_v.N, m_v.sr)) ||
        !Send(HostCommand::YAutoScale) || !Wait(500))
        return false;
    m_run.Step("Evaluation");
    if (!m_run.Check(m_host.TakeImpulse(kImpulseSignal)))
        return false;
    if (!m_run.Image("ChirpImpulse.png", false) || !Mute() || !Wait(200))
        return false;
    SaveImpulse("impulse.wav");
    return true;
}

template <typename Ready>
bool CReverbScript::PollUntil(Ready ready, int limitMs)
{
    constexpr int kStepMs = 100;
    for (int waited = 0; !ready(); waited += kStepMs)
        if (waited >= limitMs || !Wait(kStepMs))
            return false;
    return true;
}

bool CReverbScript::WaitForBlocks(long long count, int limitMs)
{
    return PollUntil([&] { return m_host.AnalysisCount() >= count; }, limitMs) || m_run.Check(false);
}

template <typename Ready>
bool CReverbScript::WaitWithRetry(Ready ready, int stepMs, const char* question)
{
    for (;;)
    {
        for (int poll = 0; poll < kTriggerPolls; ++poll)
        {
            if (ready())
                return true;
            if (!Wait(stepMs))
                return false;
        }
        if (ready())
            return true;
        if (!m_run.Check(true))
            return false;
        if (!m_host.AskYesNo(question))
            return m_run.Stopped() ? m_run.Check(false) : m_run.Fail(FormatC("%s\n", question));
        if (ready())
            return true;
    }
}

void CReverbScript::ScopeHeading()
{
    m_run.Step("Scope");
    m_run.m_details.Heading3("Osciloscope");
    m_run.m_details.LineBreak();
    m_run.m_details.LineBreak();
}

void CReverbScript::SaveImpulse(const std::string& name)
{
    m_host.SaveImpulseAsWave(m_run.PathOf(name));
    m_run.m_details.LineBreak();
    m_run.m_details.Link(FormatC("%s (.wav file)", C(T(1000070))), name);
    m_run.m_details.LineBreak();
    m_run.m_details.HorizontalRule();
}

bool CReverbScript::ReleaseCaptured()
{
    // The trigger holds the block once it is collected; the window shows it only after the analysis,
    // which may come later than the settle wait. Until then the window shows what came before it
    // (the steady noise, an older block). It is waited for while the trigger still holds: once the
    // trigger is released, the blocks collected after it would pass for it.
    if (!Wait(500))
        return false;
    if (!PollUntil([this] { return m_host.CapturedBlockShown(); }, kCapturedBlockLimitMs))
        return m_run.Fail(kCaptureNotShownLine, kCaptureNotShownBox);
    if (!Send(HostCommand::YAutoScale) || !Send(HostCommand::SetXRange, 0.0, 1500.0))
        return false;
    m_host.ReleaseTrigger();
    return true;
}

bool CReverbScript::MeasureBang()
{
    if (!Tell(FormatC(kBangPromptFormat, m_dSilence), PromptIcon::Information))
        return false;
    TriggerFields trigger;
    trigger.level = BangTriggerLevel(m_v.cal);
    // The block opens 40 ms before the bang (a negative trigger delay reaches back before the
    // trigger): the direct sound and the whole decay are in it.
    trigger.delayFrames = -static_cast<int>(0.04 * m_v.sr);
    m_host.SetTrigger(trigger);
    m_host.ResetTrigger();
    if (!Send(HostCommand::SetAverage, 1) || !Send(HostCommand::SetHarmonics, 0))
        return false;
    ScopeHeading();
    if (!Send(HostCommand::SelectOscilloscope) || !Send(HostCommand::Start) ||
        !WaitWithRetry([this] { return m_host.TriggerState() == CSoundIn::kTriggerHeld; }, 100,
                       kNoSignalQuestion) ||
        !ReleaseCaptured())
        return false;
    m_run.Step("Evaluation");
    if (!m_run.Check(m_host.TakeImpulse(kImpulseSignal)) || !m_run.Image("ChirpImpulse.png", false) ||
        !Wait(200))
        return false;
    SaveImpulse("impulse.wav");
    return true;
}

bool CReverbScript::MeasureNoiseDecay()
{
    if (!Tell(FormatC(kNoisePromptFormat, m_dSilence, kNoiseDistanceDb), PromptIcon::Information))
        return false;
    if (!Send(HostCommand::Stop) || !Send(HostCommand::SetAverage, 5) ||
        !Send(HostCommand::SetFftSize, 4096) || !Send(HostCommand::SelectSpectrum) ||
        !Send(HostCommand::SetWindowType, 0) || !Wait(80) || !Send(HostCommand::GeneratorPinkNoise) ||
        !Sound() || !Send(HostCommand::Start))
        return false;
    m_host.SetupMeter(0, LevelMeterSetup(m_v.cal, m_dSilence, kNoiseDistanceDb));
    m_host.ShowMeter(0, true);
    const double threshold = m_dSilence + kNoiseDistanceDb;
    double level = -1000.0;
    if (!WaitWithRetry(
            [&]
            {
                level = ChannelLevel();
                return level >= threshold;
            },
            300, kNoSignalQuestion) ||
        !Wait(500))
        return false;
    const double noise = ChannelLevel();
    if (!Tell(FormatC(kNoiseDetectedFormat, noise), PromptIcon::Information))
        return false;
    if (!Send(HostCommand::Stop) || !Send(HostCommand::SetAverage, 1) ||
        !Send(HostCommand::SetFftSize, m_v.N))
        return false;
    TriggerFields trigger;
    trigger.level = NoiseEdgeTriggerLevel(noise);
    trigger.below = 1;
    // The trigger fires once the decay has fallen 20 dB; the block opens 500 ms before that, on the
    // steady noise, so that it holds the whole falling edge (the decay curve of a noise decay is
    // scaled to the block's first 0.2 s).
    trigger.delayFrames = -static_cast<int>(0.5 * m_v.sr);
    m_host.SetTrigger(trigger);
    m_host.ResetTrigger();
    if (!Send(HostCommand::SetHarmonics, 0))
        return false;
    ScopeHeading();
    if (!Send(HostCommand::SelectOscilloscope) || !Send(HostCommand::Start) || !Wait(500))
        return false;
    // Armed again on the steady noise: an input that has just started may open with a moment of
    // silence (a JACK client before the server has made its connections), which lies below the
    // threshold as well and would be taken for the falling edge.
    m_host.ResetTrigger();
    if (!Mute() ||
        !WaitWithRetry([this] { return m_host.TriggerState() == CSoundIn::kTriggerHeld; }, 100,
                       kNoEdgeQuestion) ||
        !ReleaseCaptured())
        return false;
    m_run.Step("Evaluation");
    if (!m_run.Check(m_host.TakeImpulse(kNoiseDecaySignal)))
        return false;
    m_run.m_details.LineBreak();
    m_run.m_details.LineBreak();
    if (!Wait(500) || !m_run.Check(m_host.Screenshot(m_run.PathOf("NoiseDecay.png"))))
        return false;
    m_run.m_details.Image("NoiseDecay.png");
    if (!Wait(200) || !Wait(200))
        return false;
    SaveImpulse("NoiseDecay.wav");
    return true;
}

bool CReverbScript::EvaluationPlots()
{
    m_host.SetMlsMode(0);
    if (!Send(HostCommand::SetFftSize, 1024))
        return false;
    m_run.m_details.Heading2(T(1000072) + "\n");
    if (!Send(HostCommand::SetViewMode, viewmode::kImpulseEnergyDecay) || !Wait(200) ||
        !Send(HostCommand::SetYRange, -62.0, 5.0) || !Wait(SettleMs()) || !m_run.Image("Schroeder.png"))
        return false;
    m_run.m_details.Heading2(T(1000036) + "\n");
    // The y range is scaled to the curve in the band the picture shows: over the whole axis it
    // took in the bins below the band filter's low cut, some 200 dB down.
    const double low = 0.9 * m_v.fmin, high = 1.1 * m_v.fmax;
    if (!Send(HostCommand::SetViewMode, viewmode::kImpulseFrequencyResponse) || !Wait(200) ||
        !Send(HostCommand::SetXRange, low, high) || !Send(HostCommand::YAutoScale) ||
        !Send(HostCommand::SetXRange, low, high) || !Wait(SettleMs()) || !m_run.Image("FreqResponse.png"))
        return false;
    m_run.m_details.Heading2(T(1000035) + " vs. " + T(1000030) + "\n");
    if (!Send(HostCommand::SetViewMode, viewmode::kImpulseReverberationTime) || !Wait(200) ||
        !Send(HostCommand::SetXRange, 0.9 * m_v.fmin, 1.1 * m_v.fmax))
        return false;
    // The evaluation of the held impulse fills record 0.
    m_results = m_host.RoomAcoustics(0);
    if (!HasAnyDecayTime(m_results))
        return m_run.Fail(kNoDecayLine, kNoDecayBox);
    double largest = 0.0;
    for (int i = 0;
         i < std::min<int>(m_results.m_thirdLastBand, static_cast<int>(m_results.m_thirdCentres.size())); ++i)
        if (m_results.m_thirdCentres[i] >= m_v.fmin && m_results.m_thirdCentres[i] <= m_v.fmax)
            largest = std::max(largest, static_cast<double>(m_results.m_thirdDecayTimes[i]));
    if (!Send(HostCommand::SetYRange, 0.0, 1.05 * largest) || !Wait(200) || !m_run.Image("reverb.png"))
        return false;
    m_run.m_details.LineBreak();
    return true;
}

void CReverbScript::BandTables()
{
    CHtmlReport& details = m_run.m_details;
    const CRoomAcousticResults& r = m_results;
    const int thirds =
        std::max(0, std::min<int>(r.m_thirdLastBand, static_cast<int>(r.m_thirdCentres.size())));
    const int octaves =
        std::max(0, std::min<int>(r.m_octaveLastBand, static_cast<int>(r.m_octaveCentres.size())));
    details.Heading3(FormatC("%s in 1/3 %s", C(T(1000035)), C(T(1000073))));
    details.LineBreak();
    details.WriteText(m_host.ApplyDecimalComma(
        MakeDecayValueTable(r.m_thirdCentres.data(), r.m_thirdDecayTimes.data(), thirds)));
    const std::string lower = m_host.ApplyDecimalComma(
        MakeDecayBandTable(m_v.fmin, 1000.0, r.m_thirdCentres.data(), r.m_thirdDecayTimes.data(),
                           r.m_thirdNonLinearity.data(), thirds));
    const std::string upper = m_host.ApplyDecimalComma(
        MakeDecayBandTable(1000.0, m_v.fmax, r.m_thirdCentres.data(), r.m_thirdDecayTimes.data(),
                           r.m_thirdNonLinearity.data(), thirds));
    for (const std::string* table : {&lower, &upper})
    {
        details.LineBreak();
        details.WriteText(*table);
        details.LineBreak();
    }
    m_strThirdTables = lower + "<BR>\n<BR>\n" + upper;
    details.Heading3(FormatC("%s in 1/1 %s", C(T(1000035)), C(T(1000073))));
    m_strOctaveTable = m_host.ApplyDecimalComma(
        MakeDecayBandTable(m_v.fmin, m_v.fmax, r.m_octaveCentres.data(), r.m_octaveDecayTimes.data(),
                           r.m_octaveNonLinearity.data(), octaves));
    details.LineBreak();
    details.WriteText(m_strOctaveTable);
    details.LineBreak();
}

bool CReverbScript::WriteSummary()
{
    if (!m_run.OpenSummary())
        return true;
    CHtmlReport& summary = m_run.m_summary;
    const CRoomAcousticResults& r = m_results;
    summary.Heading1(T(1000046) + "\n");
    m_run.DateLine(summary);
    summary.LineBreak();
    summary.HorizontalRule();
    summary.LineBreak();
    summary.LineBreak();
    summary.Image("reverb.png");
    if (!Wait(200))
        return false;
    summary.HorizontalRule();
    // Figures the evaluation could not give read "--" as in the room-acoustic table.
    summary.Heading3(FormatC(
        IsChirp() ? "%s (%3.1fHz %s %3.1fHz) RT60=%s  %s=%.1f\n" : "%s (%3.1fHz %s %3.1fHz) RT60=%s  %s=%f\n",
        C(T(1000035)), m_v.fmin, C(T(1000056)), m_v.fmax, FormatDecayMilliseconds(r.m_decayTime).c_str(),
        C(T(1000074)), r.m_nonLinearity));
    summary.LineBreak();
    if (!IsNoise())
    {
        const auto texts = MakeRoomAcousticTexts(&r);
        summary.Heading3(T(1000114) + "\n");
        summary.LineBreak();
        summary.WriteText("D50=" + texts[kTextD50] + "\n");
        summary.LineBreak();
        summary.WriteText("D80=" + texts[kTextD80] + "\n");
        summary.Heading3(T(1000113) + "\n");
        summary.LineBreak();
        summary.WriteText("C50=" + texts[kTextC50]);
        summary.LineBreak();
        summary.WriteText("C80=" + texts[kTextC80]);
        summary.LineBreak();
        summary.LineBreak();
    }
    summary.Heading3(FormatC("%s in 1/3 %s", C(T(1000035)), C(T(1000073))));
    summary.LineBreak();
    summary.WriteText(m_strThirdTables);
    summary.LineBreak();
    summary.Heading3(FormatC("%s in 1/1 %s", C(T(1000035)), C(T(1000073))));
    summary.LineBreak();
    summary.WriteText(m_strOctaveTable);
    summary.LineBreak();
    if (!IsNoise())
    {
        summary.Heading2(T(1000236) + " STI/RASTI \n");
        summary.LineBreak();
        summary.WriteText(m_host.SpeechIntelligibilityHtml());
    }
    return true;
}

}  // namespace

ReverbValues MakeReverbValues(const CSoundIn::ReverbWizardSettings& s, double sampleRate, double cal,
                              ReverbWizardKind kind)
{
    ReverbValues v;
    v.sr = sampleRate;
    v.fmin = s.minFrequency < 0.0 ? 100.0 : s.minFrequency;
    v.fmax = s.maxFrequency < 0.0 ? 10000.0 : s.maxFrequency;
    v.cfmin = s.minChirpFrequency < 0.0 ? 80.0 : s.minChirpFrequency;
    v.cfmax = s.maxChirpFrequency;
    if (v.cfmax < v.cfmin || v.cfmax < 0.0)
        v.cfmax = (kind == ReverbWizardKind::Chirp ? 0.49995 : 0.5) * sampleRate;
    v.N = s.chirpSize;
    v.A = ChirpAveragingCount(s.chirpSize);
    v.Lchirp = s.chirpLevel;
    v.Tthd = s.thdnThresholdMin;
    v.Thead = s.headroomThreshold;
    v.cal = cal;
    v.startLevel = s.extrapolateStart;
    v.stopLevel = s.extrapolateStop;
    v.timeWindow = s.timeWindow;
    return v;
}

int ChirpAveragingCount(int chirpSize)
{
    return chirpSize > 66000 ? 2 : 4;
}

int ChirpAveragesWaitMs(int averages, int chirpSize, double sampleRate)
{
    return sampleRate > 0.0 ? static_cast<int>(1000.0 * averages * chirpSize / sampleRate) : 0;
}

int ChirpResponseWaitMs(int chirpSize, double sampleRate)
{
    return sampleRate > 0.0 ? static_cast<int>(1000.0 * 1.5 * chirpSize / sampleRate) : 0;
}

int ChirpResponseLimitMs(int chirpSize, double sampleRate)
{
    return 3 * ChirpAveragesWaitMs(1, chirpSize, sampleRate) + 5000;
}

double BangTriggerLevel(double cal)
{
    return 0.5 * std::pow(10.0, cal / 20.0);
}

double NoiseEdgeTriggerLevel(double noiseLevelDb)
{
    return std::pow(10.0, (noiseLevelDb - 20.0) / 20.0);
}

HostMeterSetup LevelMeterSetup(double cal, double silenceDb, double distance)
{
    HostMeterSetup setup;
    setup.parameter = 8;
    setup.scaleMin = cal - 90.0;
    setup.scaleMax = cal;
    setup.ranges = {{cal - 200.0, silenceDb + distance, kRed},
                    {silenceDb + distance, cal - 2.9, kGreen},
                    {cal - 2.9, cal + 1000.0, kRed}};
    return setup;
}

HostMeterSetup DistortionMeterSetup(double thdnThreshold)
{
    HostMeterSetup setup;
    setup.parameter = 2;
    setup.scaleMin = -120.0;
    setup.scaleMax = 0.0;
    setup.ranges = {{-200.0, thdnThreshold, kGreen}, {thdnThreshold, 10.0, kRed}};
    return setup;
}

int RunReverbWizard(CWizardRun& run, ReverbWizardKind kind, const std::string& folder)
{
    return CReverbScript(run, kind).Run(folder);
}
