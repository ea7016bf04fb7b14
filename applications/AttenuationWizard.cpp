#include "applications/AttenuationWizard.h"

#include <algorithm>
#include <cmath>

#include "applications/ReverbWizards.h"
#include "applications/WizardRun.h"
#include "common/HtmlReport.h"
#include "common/NumberTexts.h"
#include "dsp/Fft.h"
#include "platform/NumberFormat.h"
#include "texts/TextTable.h"
#include "view/SndView.h"
#include "view/ViewModes.h"

using platform::FormatC;

namespace
{

constexpr std::uint32_t kRed = 255;
constexpr std::uint32_t kGreen = 65280;
constexpr int kCustomPlotMode = viewmode::kCustomPlot;
constexpr int kTextAmbientNoise = 5;
constexpr int kTextVolume = 31;
constexpr int kTextAmbientHeading = 1000126;
constexpr const char* kAttenuationLine = "Attanuation from %.2fHz to %.2fHz %0.2fdB\n";
constexpr const char* kBandsHeading = "Attanuation in in 1/3 octave bands";
constexpr const char* kRangeRefused =
    "The frequency range needs an upper frequency (\"bis\") above the lower one (\"von\"), both from 0 to "
    "100000 Hz.";

double Decibels(double power)
{
    return 10.0 * std::log10(std::max(power, 1e-30));
}

class CAttenuationScript
{
public:
    explicit CAttenuationScript(CWizardRun& run) : m_run(run), m_host(run.Host()) {}
    int Run(const std::string& folder);

private:
    bool Send(HostCommand command, double a = 0.0, double b = 0.0, double c = 0.0)
    {
        return m_run.Send(command, a, b, c);
    }
    bool Wait(double ms) { return m_run.Wait(static_cast<int>(ms)); }
    bool Tell(const std::string& text) { return m_run.Check(m_host.Tell(text, PromptIcon::Information)); }
    double Level(int channel) { return Decibels(m_host.MeanSquare(channel)); }
    // A line for the log and the details page's text, with or without its line break.
    void Both(const std::string& text, bool lineBreak = true)
    {
        m_run.Log(text);
        m_run.m_details.WriteText(text);
        if (lineBreak)
            m_run.m_details.LineBreak();
    }
    bool SetUpEngine();
    bool MeasureAmbientNoise();
    bool MeasureWhiteNoise();
    bool PlotBands(const std::string& picture, int settleMs);
    bool MeasureChirpSpectrum();
    bool MeasureImpulses();
    void WriteSummary();

    CWizardRun& m_run;
    CMeasurementHost& m_host;
    double m_sr = 0.0;
    double m_f1 = kAttenuationDefaultLow;
    double m_f2 = kAttenuationDefaultHigh;
    double m_dRef = 0.0;
    double m_aNoise[2] = {};
    std::vector<float> m_centres;
    std::vector<float> m_attenuation;
};

int CAttenuationScript::Run(const std::string& folder)
{
    m_run.m_startTime = m_host.Now();
    m_sr = m_host.SampleRate();
    AskAttenuationRange(m_host, m_f1, m_f2);
    m_host.SetProgress(0);
    m_run.Step("Reverb");
    bool ok = Send(HostCommand::Stop) && Send(HostCommand::SetWeighting, 0);
    m_host.SetDcBlock(0);
    ok = ok && Send(HostCommand::SetFftSize, 8192);
    m_host.ShowProgress(true);
    if (!m_run.OpenReport(folder, kRoomReportName, "Measurement of attanuation summary report",
                          "Measurement of attanuation time detailed report"))
    {
        m_run.Finish(false, false);
        return 0;
    }
    m_run.Log("Automatic attanuation measurement report\n");
    m_run.m_details.Heading1("Automatic attanuation measurement report\n");
    m_run.m_details.Heading2("Settings");
    m_run.DateLine(m_run.m_details);
    m_run.Line(FormatC("Sample rate %0.2fHz\n", m_sr));
    m_run.Line(FormatC("FFT size %i points\n", kAttenuationBufferPoints));
    m_run.Line(FormatC("Frequency Range from %3.1fHz to %3.1fHz\n", m_f1, m_f2));
    m_run.m_details.WriteText(FormatC("Calibration offset: %.2fdB\n", m_host.CalibrationOffset()));
    m_run.m_details.LineBreak();
    ok = ok && SetUpEngine() && MeasureAmbientNoise() && MeasureWhiteNoise() && MeasureChirpSpectrum() &&
         MeasureImpulses();
    if (ok)
        WriteSummary();
    else
        m_run.WriteFailure();
    m_host.ShowMeter(0, false);
    m_host.ShowMeter(1, false);
    m_host.SetSecondFreeFilter(FreeFilterSetup{});
    m_run.Finish(false, true);
    return 0;
}

bool CAttenuationScript::SetUpEngine()
{
    m_run.m_savedDisplay = m_host.GetDisplayState();
    m_run.m_bDisplaySaved = true;
    m_host.SetDisplayState({m_run.m_savedDisplay.colourMode, 0});
    m_host.SetReverbProperties(-3.0, -15.0, m_host.ReverbSettings().timeWindow);
    m_host.SetDcBlock(0);
    FreeFilterSetup filter;
    filter.enabled = 1;
    filter.type = 1;
    filter.order = 4;
    filter.lowCut = 80.0;
    filter.highCut = 1.1 * m_f2;
    filter.stopBand = 0;
    filter.cascade = 1;
    m_host.SetFreeFilter(filter);
    m_host.SetSecondFreeFilter(filter);
    if (!Send(HostCommand::SetChannelMode, 3) || !Send(HostCommand::ResetView) ||
        !Send(HostCommand::SetXLog, 1) || !Send(HostCommand::Start) || !Wait(200))
        return false;
    m_host.SetDisplayState({1, 0});
    m_dRef = m_host.CalibrationOffset();
    return Send(HostCommand::SetFftSize, kAttenuationBufferPoints) && Send(HostCommand::SetAverage, 4) &&
           Send(HostCommand::SetWindowType, 0) && Send(HostCommand::Start) &&
           Send(HostCommand::SetYRange, m_dRef - 90.0, m_dRef) && Wait(500) &&
           Send(HostCommand::ResetMeasurements);
}

bool CAttenuationScript::MeasureAmbientNoise()
{
    // A generator left sounding before the wizard started would be read as both rooms' noise: it
    // falls silent before the wait, so that the levels read after it hold no tone.
    if (!Tell(GetText(kTextAmbientNoise)) || !Send(HostCommand::GeneratorOnOff, 1) ||
        !Send(HostCommand::ResetMeasurements) || !Wait(200) || !Wait(AttenuationNoiseWaitMs(m_sr)))
        return false;
    m_run.Step("mute");
    if (!Send(HostCommand::GeneratorOnOff, 1))
        return false;
    m_host.SetProgress(1);
    m_run.m_details.Heading2(GetText(kTextAmbientHeading));
    m_aNoise[0] = Level(0);
    m_aNoise[1] = Level(1);
    m_run.Line("Silence level #1 " + FormatLevelField(m_aNoise[0], 2) + "dB  #2 " +
               FormatLevelField(m_aNoise[1], 2) + "dB\n");
    if (!Send(HostCommand::YAutoScale) || !Wait(500) || !m_run.Image("silence.png"))
        return false;
    for (int i = 0; i < 2; ++i)
    {
        // Each meter reads its own channel: the first the sending room, the second the receiving one.
        const double green = m_aNoise[i] + 30.0;
        m_host.SetupMeter(i, {8,
                              m_dRef - 90.0,
                              m_dRef,
                              {{m_dRef - 200.0, green, kRed},
                               {green, m_dRef - 2.9, kGreen},
                               {m_dRef - 2.9, m_dRef + 1000.0, kRed}},
                              i});
    }
    m_host.ShowMeter(0, true);
    m_host.ShowMeter(1, true);
    return Tell(GetText(kTextVolume));
}

bool CAttenuationScript::MeasureWhiteNoise()
{
    m_run.m_details.Heading3("Measurement with white noise\n");
    if (!Send(HostCommand::SetYRange, m_dRef - 90.0, m_dRef))
        return false;
    m_run.Step("White noise");
    if (!m_run.Check(m_host.GeneratorWhiteNoise()) || !Send(HostCommand::SetFftSize, 8192) ||
        !Send(HostCommand::SetAverage, 4) || !Send(HostCommand::SetWindowType, 5) ||
        !Send(HostCommand::Start) || !Send(HostCommand::GeneratorOnOff, 0) || !Wait(500) ||
        !Send(HostCommand::YAutoScale) || !Wait(500) || !m_run.Image("SineFFTShort.png"))
        return false;
    const double w1 = Level(0);
    const double w2 = Level(1);
    Both(FormatC("Signal level with stimulus white noise #1 %0.2fdB  #2 %0.2fdB\n", w1, w2), false);
    // The bands sum the bin powers of both channels' spectra of one analysis.
    std::vector<float> first, second;
    m_host.CurvePowerPair(kAttenuationBufferPoints, first, second);
    BandAttenuation(first, second, static_cast<int>(first.size()), m_sr, m_f1, m_f2, m_centres,
                    m_attenuation);
    m_host.ShowMeter(0, false);
    m_host.ShowMeter(1, false);
    m_run.m_details.LineBreak();
    const std::string total = FormatC(kAttenuationLine, m_f1, m_f2, w1 - w2);
    m_run.Log(total);
    m_run.m_details.Heading3(total);
    m_run.m_details.Heading3(kBandsHeading);
    return PlotBands("Attanuation_wnoise.png", 500) && Send(HostCommand::SetViewMode, viewmode::kSpectrum) &&
           (m_run.m_details.HorizontalRule(), Wait(200));
}

bool CAttenuationScript::PlotBands(const std::string& picture, int settleMs)
{
    if (!m_run.Check(m_host.CustomPlot(m_centres, m_attenuation, "Frequency [Hz]", "Attanuation [dB]",
                                       0.9 * m_f1, 1.1 * m_f2)) ||
        !Send(HostCommand::SetViewMode, kCustomPlotMode) || !Wait(500) || !Send(HostCommand::YAutoScale) ||
        !Wait(settleMs))
        return false;
    m_run.m_details.LineBreak();
    m_run.m_details.LineBreak();
    if (!m_run.Check(m_host.Screenshot(m_run.PathOf(picture))))
        return false;
    m_run.m_details.Image(picture);
    if (!Wait(200))
        return false;
    m_run.m_details.LineBreak();
    m_run.m_details.WriteText(m_host.ApplyDecimalComma(MakeHtmlValueTable(
        m_centres, m_attenuation, static_cast<int>(m_centres.size()), "Frequency [Hz]", "Attanuation [dB]")));
    return Wait(200);
}

bool CAttenuationScript::MeasureChirpSpectrum()
{
    m_run.m_details.Heading2("Power spectrum with chirp signal for headroom analysis \n");
    const double stop = 0.5 * m_sr;
    if (!Send(HostCommand::SetYRange, -90.0, 0.0) || !Send(HostCommand::GeneratorOnOff, 1) ||
        !Send(HostCommand::Stop) || !Send(HostCommand::SetFftSize, kAttenuationBufferPoints))
        return false;
    m_run.Step("Chirp PSD");
    if (!Send(HostCommand::GeneratorChirp, kAttenuationBufferPoints, m_f1, stop) ||
        !Send(HostCommand::SetAverage, 4) || !Send(HostCommand::GeneratorOnOff, 1) || !Wait(200) ||
        !Send(HostCommand::Start) || !Wait(200) || !Send(HostCommand::SetGeneratorLevel, -12.0) ||
        !Wait(1000) || !Send(HostCommand::ResetMeasurements) || !Wait(AttenuationChirpWaitMs(m_sr)))
        return false;
    const double c1 = Level(0);
    const double c2 = Level(1);
    m_run.Line(FormatC("Signal level via Chirp #1 %0.2fdB  #2 %0.2fdB\n", c1, c2));
    const std::string total = FormatC(kAttenuationLine, m_f1, m_f2, c1 - c2);
    m_run.Log(total);
    m_run.m_details.Heading3(total);
    m_run.m_details.LineBreak();
    return Send(HostCommand::YAutoScale) && Wait(500) && m_run.Image("ChirpFFT.png");
}

bool CAttenuationScript::MeasureImpulses()
{
    m_run.m_details.Heading2("Impulse response \n");
    if (!Send(HostCommand::Stop))
        return false;
    m_run.Step("Chirp impulse");
    if (!Send(HostCommand::SetAverage, 1) || !Send(HostCommand::SetGeneratorLevel, -12.0) ||
        !Send(HostCommand::SelectImpulseResponse) || !Send(HostCommand::SetXLog, 0))
        return false;
    ChirpExcitation excitation;
    excitation.start = m_f1;
    excitation.stop = 0.5 * m_sr;
    excitation.mlsSize = kAttenuationBufferPoints - 1;
    excitation.pregap = -0.03;
    excitation.mlsMode = 1;
    excitation.chirp = 1;
    m_host.SetChirpExcitation(excitation);
    if (!Send(HostCommand::GeneratorOnOff, 0) || !Send(HostCommand::Start) || !Wait(3000) ||
        !Send(HostCommand::YAutoScale) || !Wait(500))
        return false;
    // Both channels' impulse responses, before the held impulse replaces the measurement's curves.
    const std::vector<float> first = m_host.CurveData(0, kAttenuationBufferPoints);
    const std::vector<float> second = m_host.CurveData(1, static_cast<int>(first.size()));
    if (!m_run.Check(m_host.TakeImpulse(0)) || !m_run.Image("ChirpImpulse.png", false) ||
        !Send(HostCommand::GeneratorOnOff, 1) || !Wait(200))
        return false;
    if (m_host.SaveImpulseAsWave(m_run.PathOf("impulse.wav")))
    {
        m_run.m_details.LineBreak();
        m_run.m_details.Link("Measured impulse response (.wav file)", "impulse.wav");
        m_run.m_details.LineBreak();
    }
    m_run.m_details.HorizontalRule();
    const std::vector<float> power1 = ImpulsePowerSpectrum(first);
    const std::vector<float> power2 = ImpulsePowerSpectrum(second);
    BandAttenuation(power1, power2, static_cast<int>(power1.size()), m_sr, m_f1, m_f2, m_centres,
                    m_attenuation);
    m_run.m_details.LineBreak();
    m_run.m_details.Heading3(kBandsHeading);
    return PlotBands("Attanuation_chirp.png", 800) && Send(HostCommand::SetViewMode, viewmode::kSpectrum);
}

void CAttenuationScript::WriteSummary()
{
    if (!m_run.OpenSummary())
        return;
    CHtmlReport& summary = m_run.m_summary;
    summary.Heading1("Automatic dual channel attanuation  measurement report\n");
    m_run.DateLine(summary);
    summary.HorizontalRule();
    summary.LineBreak();
    summary.LineBreak();
    summary.Image("Attanuation_chirp.png");
    summary.HorizontalRule();
    summary.LineBreak();
}

}  // namespace

void AskAttenuationRange(CMeasurementHost& host, double& low, double& high)
{
    for (;;)
    {
        double from = kAttenuationDefaultLow;
        double to = kAttenuationDefaultHigh;
        if (!host.AskFrequencyRange(from, to))
        {
            low = kAttenuationDefaultLow;
            high = kAttenuationDefaultHigh;
            return;
        }
        if (to > from && from >= 0.0 && to <= 100000.0)
        {
            low = from;
            high = to;
            return;
        }
        // The range is asked again; the user is told why.
        host.Tell(kRangeRefused, PromptIcon::Error);
    }
}

int AttenuationNoiseWaitMs(double sampleRate)
{
    return sampleRate > 0.0 ? static_cast<int>(393216.0 / sampleRate * 500.0) : 0;
}

int AttenuationChirpWaitMs(double sampleRate)
{
    return sampleRate > 0.0 ? static_cast<int>(524288.0 / sampleRate * 500.0) : 0;
}

int BandAttenuation(std::span<const float> first, std::span<const float> second, int points,
                    double sampleRate, double low, double high, std::vector<float>& centres,
                    std::vector<float>& attenuation)
{
    // The copies never run past the working buffers, whatever the curves hold.
    const std::size_t n = std::min<std::size_t>(std::max(points, 0), kAttenuationBufferPoints);
    std::vector<float> a(n, 0.0f), b(n, 0.0f);
    std::copy_n(first.begin(), std::min(n, first.size()), a.begin());
    std::copy_n(second.begin(), std::min(n, second.size()), b.begin());
    std::vector<float> centresA(kAttenuationMaxBands), sumsA(kAttenuationMaxBands);
    std::vector<float> centresB(kAttenuationMaxBands), sumsB(kAttenuationMaxBands);
    const int count = SumThirdOctaveBands(centresA, sumsA, a, sampleRate, low, high);
    SumThirdOctaveBands(centresB, sumsB, b, sampleRate, low, high);
    centres.assign(centresA.begin(), centresA.begin() + count);
    attenuation.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        attenuation[i] = static_cast<float>(Decibels(sumsA[i]) - Decibels(sumsB[i]));
    return count;
}

std::vector<float> ImpulsePowerSpectrum(std::span<const float> impulse)
{
    std::vector<float> x(kAttenuationBufferPoints, 0.0f);
    // The window of ones leaves the samples as they are.
    std::copy_n(impulse.begin(), std::min<std::size_t>(impulse.size(), x.size()), x.begin());
    ComputePowerSpectrum(x.data(), kAttenuationBufferPoints);
    x.resize(kAttenuationBufferPoints / 2);
    for (float& value : x)
        value *= 1073741824.0f;
    return x;
}

int RunAttenuationWizard(CWizardRun& run, const std::string& folder)
{
    CAttenuationScript script(run);
    return script.Run(folder);
}
