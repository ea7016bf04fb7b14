#include "applications/ReverbAssistant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "applications/WizardRun.h"
#include "common/HtmlReport.h"
#include "common/NumberTexts.h"
#include "platform/NumberFormat.h"
#include "texts/TextTable.h"

using platform::FormatC;

namespace
{

constexpr int kResultPollMs = 20;
constexpr int kBlockPollMs = 2;

double Decibels(double meanSquare)
{
    return 10.0 * std::log10(std::max(meanSquare, 1e-30));
}

class CAssistantScript
{
public:
    explicit CAssistantScript(CWizardRun& run) : m_run(run), m_host(run.Host()) {}
    ~CAssistantScript()
    {
        if (m_pLog)
            std::fclose(m_pLog);
        m_page.Close();
    }

    int Run(const std::string& folder);

private:
    bool Open(const std::string& folder);
    void Log(const std::string& text)
    {
        if (m_pLog)
        {
            std::fputs(text.c_str(), m_pLog);
            std::fflush(m_pLog);
        }
    }
    void Both(const std::string& text)
    {
        Log(text);
        m_page.WriteText(text);
        m_page.LineBreak();
    }
    bool Send(HostCommand command, double a = 0.0) { return m_run.Send(command, a); }
    bool Image(const std::string& name);
    // Waits until `count()` differs from its value now, polling every `stepMs`, at most `limitMs`.
    template <typename Count>
    bool WaitForChange(Count count, int stepMs, int limitMs);
    double Level() { return Decibels(m_host.MeanSquare(0)); }
    bool FullScale();
    bool Bands();
    bool Band(int i);
    bool SendTone(double frequency);

    CWizardRun& m_run;
    CMeasurementHost& m_host;
    CHtmlReport m_page;
    std::FILE* m_pLog = nullptr;
    std::string m_strFolder;
    double m_sr = 0.0;
    double m_dFull = 0.0;
    // The full-scale sine's headroom above the silence after it: the measuring chain's check.
    double m_dChainHeadroom = 0.0;
};

}  // namespace

FreeFilterSetup AssistantFullBandFilter()
{
    return FullBandFreeFilter();
}

FreeFilterSetup AssistantBandFilter(double f, double sampleRate)
{
    FreeFilterSetup filter = FullBandFreeFilter();
    filter.highCut = std::min(f + 50.0, 0.5 * sampleRate);
    filter.lowCut = std::max(f - 50.0, 10.0);
    return filter;
}

double AssistantTimeStep(double sampleRate)
{
    return sampleRate > 0.0 ? kAssistantDecayFftSize / sampleRate : 0.0;
}

namespace
{

int CAssistantScript::Run(const std::string& folder)
{
    m_run.m_startTime = m_host.Now();
    m_host.SetProgress(0);
    m_run.Step("Reverb Assistant");
    m_host.ShowProgress(true);
    bool ok = Send(HostCommand::Stop);
    m_host.SetDcBlock(0);
    ok = ok && Send(HostCommand::SetFftSize, 4096) && Send(HostCommand::Start);
    const bool opened = Open(folder);
    if (opened)
    {
        ok = ok && FullScale() && Bands();
        // A chain without headroom fails the run once the eight decays are in its tables: they are
        // measured whatever the check found.
        if (ok && !(m_dChainHeadroom > kAssistantHeadroom))
            m_run.Fail(FormatC(kHeadroomErrorFormat, kAssistantHeadroom),
                       FormatC(GetText(kTextHeadroomTooLow).c_str(), kAssistantHeadroom, m_dChainHeadroom));
        if (m_run.HasFailed())
            Both(m_run.FailureLine());
    }
    if (m_pLog)
    {
        std::fclose(m_pLog);
        m_pLog = nullptr;
    }
    const bool whole = m_page.Close() == 0;
    const bool closing = m_run.StopRequest() == kWizardWindowClosing;
    // A page that did not reach the disk whole (a full disk) is told.
    if (opened && !whole && !closing)
        m_host.Tell(ReportNotWrittenText(m_page.m_strPath), PromptIcon::Error);
    if (!closing)
    {
        m_host.SetProgress(100);
        HostGeneratorRecord silent;
        silent.flags = kGenCommandWaveform | kGenCommandRefresh;
        silent.output = 0;
        m_host.SendGeneratorRecord(silent);
    }
    else
        m_host.SilenceGenerator();  // the window's generator record goes with the window
    // A failed run says so, and where its page is, as the other wizards open their report after a
    // failure; the generator is silent by then.
    if (opened && whole && m_run.HasFailed() && !closing)
    {
        m_run.TellFailure();
        m_host.OpenDocument(m_page.m_strPath.string());
    }
    m_host.SetFreeFilter(FreeFilterSetup{});
    m_host.RestartAfterScript();
    return 0;
}

bool CAssistantScript::Open(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path base = std::filesystem::path(folder) / kAssistantReportName;
    m_pLog = std::fopen((base.string() + ".log").c_str(), "w");
    m_page.m_strTitle = kAssistantTitle;
    m_page.m_strPath = base.string() + ".htm";
    if (m_pLog && m_page.Open())
    {
        m_strFolder = folder;
        return true;
    }
    if (m_pLog)
    {
        std::fclose(m_pLog);
        m_pLog = nullptr;
    }
    m_page.Close();
    m_host.Tell(kFolderNotWritableText + folder, PromptIcon::Error);
    return false;
}

bool CAssistantScript::Image(const std::string& name)
{
    m_page.LineBreak();
    m_page.LineBreak();
    if (!m_run.Check(m_host.Screenshot((std::filesystem::path(m_strFolder) / name).string())))
        return false;
    m_page.Image(name);
    return true;
}

template <typename Count>
bool CAssistantScript::WaitForChange(Count count, int stepMs, int limitMs)
{
    const long long before = count();
    for (int waited = 0; count() == before; waited += stepMs)
    {
        if (waited >= limitMs)
            return m_run.Check(false);
        if (!m_run.Wait(stepMs))
            return false;
    }
    return true;
}

bool CAssistantScript::SendTone(double frequency)
{
    HostGeneratorRecord record;
    record.flags = kGenCommandWaveform;
    record.mode = 0;
    record.frequency = frequency;
    // The tone sounds: the defaults keep the output silenced.
    record.output = 1;
    return m_run.Check(m_host.SendGeneratorRecord(record));
}

bool CAssistantScript::FullScale()
{
    m_sr = m_host.SampleRate();
    Log("Full bandwith test\n");
    m_page.Heading1("Full bandwith test");
    m_page.Heading2("Settings");
    Both(FormatC("Sample rate %fHz\n", m_sr));
    Both(FormatC("FFT size %i\n", 4096));
    m_host.SetFreeFilter(FullBandFreeFilter());
    m_host.SetDcBlock(0);
    m_run.Step("Full scale");
    if (!SendTone(1000.0) || !m_run.Wait(100) || !Send(HostCommand::GeneratorOnOff, 0) || !m_run.Wait(1000))
        return false;
    double frequency = 0.0, thdn = 0.0, fftPeak = 0.0, rms = 0.0;
    for (int i = 0; i < 5; ++i)
    {
        if (!WaitForChange([&] { return m_host.ResultCount(); }, kResultPollMs, kAssistantRecordWaitMs))
            return false;
        const HostReadout readout = m_host.Readout(0);
        const HostLevels levels = m_host.Levels(0);
        frequency += readout.peakFrequency;
        thdn += readout.thdn;
        fftPeak += levels.fftPeak;
        rms += levels.rms;
    }
    frequency *= 0.2;
    thdn *= 0.2;
    fftPeak *= 0.2;
    rms *= 0.2;
    const double rmsDb = 20.0 * std::log10(std::max(rms, 1e-30));
    const double thdnDb = 20.0 * std::log10(std::max(thdn, 1e-30));
    m_dFull = Level();
    const double timePeak = m_host.Levels(0).timePeak;
    m_page.Heading2("Measurements Full Scale");
    Log(
        FormatC("Frequency: %fHz measured: %fHz \nTHDN: %fdB \nlevel: %fdB RMS: %f dB peak (FFT): %fdB peak "
                "(time):%f\n",
                1000.0, frequency, thdnDb, m_dFull, rmsDb, fftPeak, timePeak));
    m_page.WriteText(
        FormatC("Frequency: %fHz measured: %fHz \n<BR>THDN: %fdB \n<BR>level: %fdB RMS: %f dB "
                "\n<BR>peak (FFT): %fdB peak (time):%f\n",
                1000.0, frequency, thdnDb, m_dFull, rmsDb, fftPeak, timePeak));
    m_page.LineBreak();
    if (!Image("sine_fullscale.png") || !Send(HostCommand::GeneratorOnOff, 1))
        return false;
    m_host.SetProgress(1);
    if (!m_run.Wait(4000))
        return false;
    m_page.Heading2("Measurements Silence");
    const double silence = Level();
    Both("Silence level " + FormatLevelField(silence, 6) + "dB\n");
    const double headroom = m_dFull - silence;
    m_dChainHeadroom = headroom;
    Log("Headroom " + FormatLevelField(headroom, 6) + "dB");
    m_page.WriteText("Headroom " + FormatLevelField(headroom, 6) + "dB");
    Log(headroom > kAssistantHeadroom ? "   OK\n" : "   not OK\n");
    m_page.WriteText(headroom > kAssistantHeadroom ? "   OK\n" : "   not OK\n");
    m_page.LineBreak();
    m_page.LineBreak();
    return Image("silence.png") && m_run.Wait(500);
}

bool CAssistantScript::Bands()
{
    m_run.Step("Bands");
    if (!Send(HostCommand::Stop) || !Send(HostCommand::SetFftSize, kAssistantDecayFftSize) ||
        !Send(HostCommand::Start) || !m_run.Check(m_host.GeneratorWhiteNoise()) ||
        !Send(HostCommand::GeneratorOnOff, 0) || !m_run.Wait(500))
        return false;
    const double dt = AssistantTimeStep(m_sr);
    m_page.HorizontalRule();
    Log("\n \nBandlimited  test\n");
    m_page.Heading1("\n \nBandlimited  test\n");
    m_page.Heading2("Settings");
    Both(FormatC("FFT size %i\n", kAssistantDecayFftSize));
    Both(FormatC("Time resolution %fms\n", dt * 1000.0));
    if (!WaitForChange([&] { return m_host.AnalysisCount(); }, kBlockPollMs, kAssistantBlockWaitMs))
        return false;
    for (int i = 0; i < 8; ++i)
        if (!Band(i))
            return false;
    return true;
}

bool CAssistantScript::Band(int i)
{
    const double f = kAssistantBands[i];
    const double dt = AssistantTimeStep(m_sr);
    m_host.SetProgress(static_cast<int>(i * 12.5));
    m_host.SetDcBlock(0);
    m_host.SetFreeFilter(i == 0 ? FullBandFreeFilter() : AssistantBandFilter(f, m_sr));
    // Band 0 keeps the white noise; the others play their tone, each with its output on.
    if (i >= 1 && !SendTone(f))
        return false;
    m_page.Heading2(FormatC("Frequency %fHz", f));
    if (i == 0)
        m_page.WriteText("White noise full bandwidths\n");
    if (!m_run.Wait(500))
        return false;
    const double start = Level();
    // The time of a row is counted in analysed blocks from the last block before the switch-off,
    // from the number of the block its level comes from: the engine may analyse several blocks
    // between two reads, each covering the decay FFT size of new samples, and the switch-off or a
    // read may come late on a busy machine. Every block since the last read is taken, so the decay's
    // first decibels are in the table however late its reader was.
    const long long first = m_host.BlockLevel(0).block;
    if (!Send(HostCommand::GeneratorOnOff, 1))
        return false;
    std::vector<DecayRow> rows;
    const double threshold = start - kAssistantDecayRange;
    double mark = 0.0;
    long long read = first - 1;
    // The silence reaches the input only through the output's and the input's buffers, a tenth of
    // a second or more on a busy machine. The half second is counted from the last row before the
    // level first lies 3 dB below the start, so that a late decay is still sampled for the whole
    // of it; with no such delay that row is the switch-off's own.
    double decayFrom = 0.0;
    bool falling = false;
    for (bool done = false; !done;)
    {
        for (const HostBlockLevel& now : m_host.BlockLevels(0, read))
        {
            read = now.block;
            const double t = static_cast<double>(now.block - first) * dt;
            if (t >= decayFrom + kAssistantDecaySeconds)
            {
                done = true;
                break;
            }
            const double level = Decibels(now.meanSquare);
            if (!falling && level < start - kAssistantDecayOnset)
            {
                falling = true;
                decayFrom = rows.empty() ? t : rows.back().t;
            }
            rows.push_back({t, level});
            if (level <= threshold)
            {
                done = true;
                break;
            }
            if (t > mark)
            {
                // A late decay's table runs on past half a second: the bar stays within its band.
                m_host.SetProgress(static_cast<int>((std::min(2.0 * t, 1.0) + i) * 12.5));
                mark = t + 0.1;
            }
        }
        if (!done &&
            !WaitForChange([&] { return m_host.AnalysisCount(); }, kBlockPollMs, kAssistantBlockWaitMs))
            return false;
    }
    Log(FormatC("Signal Frequency %fHz\n", f));
    m_page.LineBreak();
    Log(FormatC("Decay with %fHz\n", f));
    Log(FormatC("Start level %fdB\n", start));
    m_page.WriteText(
        "<TABLE border=\"1\" cellpadding=\"4\" bordercolordark=\"#666666\" "
        "bordercolorlight=\"#999999\">\n");
    m_page.WriteText("<TR>\n");
    m_page.WriteText(FormatC("<TD> %s </TD>\n <TD> %s </TD>\n", "time [s]", "level [dB]"));
    m_page.WriteText("</TR>\n");
    for (const DecayRow& row : rows)
    {
        m_page.WriteText("<TR>\n");
        m_page.WriteText(FormatC("<TD> %f </TD>\n <TD> %f </TD>\n", row.t, row.level));
        m_page.WriteText("</TR>\n");
        Log(FormatC("time %fs level %fdB\n", row.t, row.level));
    }
    m_page.WriteText("</TABLE>\n");
    const double silence = Level();
    Log("Silence level " + FormatLevelField(silence, 6) + "dB\n");
    Log("Headroom " + FormatLevelField(start - silence, 6) + "dB");
    Log(start - silence > kAssistantHeadroom ? "   OK\n" : "   not OK\n");
    m_page.HorizontalRule();
    return true;
}

}  // namespace

int RunReverbAssistant(CWizardRun& run, const std::string& folder)
{
    CAssistantScript script(run);
    return script.Run(folder);
}
