// The impulse analyses of a measurement window: its background job, the impulse analysis and
// energy-decay reports it writes, the octave decay overlays, the STI of the held impulse and the
// measurement-series commands, with the window's thread and sleeps played by the test.
#include "applications/DIN15905Info.h"
#include "applications/ImpulseAnalysisCommands.h"
#include "applications/ImpulseReports.h"
#include "applications/LevelLogger.h"
#include "applications/LevelLoggerDirectory.h"
#include "applications/LoggerReportCommands.h"
#include "common/HtmlReport.h"
#include "common/ShellHelpers.h"
#include "display/settings/ViewSettings.h"
#include "dsp/RoomAcoustics.h"
#include "dsp/StiEvaluator.h"
#include "engine/FileAnalysis.h"
#include "engine/MeasurementSeries.h"
#include "engine/StatisticsJob.h"
#include "engine/WaveRecorder.h"
#include "tests/display/ScopedLanguage.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempHome.h"
#include "tests/view/DecayWave.h"
#include "tests/view/ViewFixture.h"
#include "texts/TextTable.h"
#include "view/ViewModes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using viewtest::ViewFixture;

// The number after `key` in the text (NaN when it is not there).
double NumberAfter(const std::string& text, const std::string& key)
{
    const std::size_t at = text.find(key);
    if (at == std::string::npos)
        return std::nan("");
    return std::strtod(text.c_str() + at + key.size(), nullptr);
}

// Group `group` of every match of `pattern` in the text, in order.
std::vector<std::string> Matches(const std::string& text, const std::regex& pattern, int group)
{
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator();
         ++it)
        found.push_back((*it)[group]);
    return found;
}

class ImpulseReports : public ViewFixture
{
protected:
    ImpulseReports()
    {
        g_strOpenProgram = "true";
        m_engine.m_reverbWizard.minFrequency = 100.0;
        m_engine.m_reverbWizard.maxFrequency = 5000.0;
    }
    ~ImpulseReports() override { g_strOpenProgram.clear(); }

    // A window whose waits let it draw: every sleep of its senders and jobs runs one display set-up
    // on the calling thread (the test's thread is idle meanwhile).
    CSndView& MakeDrawingView()
    {
        CSndView& view = MakeView();
        view.m_remoteSleep = [&view](int) { view.SetupCurves(); };
        view.m_nScreenshotRetryMs = 0;
        return view;
    }
    std::string DecayWave(const std::string& name, double decayTime, int rate = 48000)
    {
        const std::string path = m_home.File(name).string();
        EXPECT_TRUE(viewtest::WriteDecayWave(path, decayTime, rate, 3.0 * decayTime + 0.5));
        return path;
    }
    // A decay of 0.5 s into noise 20 dB down: some bands' decays cannot be fitted above the noise.
    std::string NoisyDecayWave()
    {
        const std::string path = m_home.File("noisy.wav").string();
        EXPECT_TRUE(viewtest::WriteDecayWave(path, 0.5, 48000, 2.0, 0.6));
        return path;
    }
    std::string Folder(const std::string& name)
    {
        const fs::path folder = m_home.Root() / name;
        fs::create_directories(folder);
        return folder.string();
    }
    // Runs a command with the folder prompt answering `folder`.
    void Run(CSndView& view, int id, const std::string& folder)
    {
        ImpulseAnalysisPrompts prompts;
        prompts.browseForFolder = [this, folder](const std::string& title)
        {
            m_titles.push_back(title);
            return folder;
        };
        prompts.runCommand = [this](int command) { m_commands.push_back(command); };
        ASSERT_TRUE(OnImpulseAnalysisCommand(view, id, prompts));
    }
    // Runs the series statistics on the folder with the window's thread played by a window that
    // queues its posted calls, and runs them once the completion message came; false when it did
    // not come.
    bool RunStatisticsUntilTold(CSndView& view, const std::string& folder);
    static void WaitForJob(CSndView& view)
    {
        for (int i = 0; i < 6000 && view.IsJobRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(view.IsJobRunning());
    }

    testsupport::TempHome m_home;
    std::vector<std::string> m_titles;
    std::vector<int> m_commands;
};

TEST_F(ImpulseReports, ASecondJobStartIsIgnoredUntilTheFirstEnds)
{
    CSndView& view = MakeView();
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    EXPECT_EQ(view.StartJob(CSndView::kJobImpulseReport,
                            [&](CSndView&)
                            {
                                ++runs;
                                while (!release.load())
                                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                            }),
              0);
    EXPECT_TRUE(view.IsJobRunning());
    EXPECT_EQ(view.StartJob(CSndView::kJobEnergyDecayReport, [&](CSndView&) { runs += 100; }), 1);
    EXPECT_EQ(view.GetJobKind(), CSndView::kJobImpulseReport);
    release.store(true);
    WaitForJob(view);
    EXPECT_EQ(runs.load(), 1);
    // Once idle, the next start runs.
    EXPECT_EQ(view.StartJob(CSndView::kJobOctaveDecay, [&](CSndView&) { runs += 10; }), 0);
    WaitForJob(view);
    EXPECT_EQ(runs.load(), 11);
}

// A window that goes away while its job sleeps or waits stops the job and waits for its end.
TEST_F(ImpulseReports, ClosingTheWindowStopsItsJob)
{
    CSndView& view = MakeView();
    std::atomic<bool> started{false};
    std::atomic<bool> stopped{false};
    view.StartJob(CSndView::kJobImpulseReport,
                  [&](CSndView& v)
                  {
                      started.store(true);
                      while (v.JobSleep(50))
                      {
                      }
                      // Waits and senders give up at once now.
                      v.WaitForImpulseCurves(60000);
                      v.RemoteYAutoScale();
                      stopped.store(true);
                  });
    while (!started.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto before = std::chrono::steady_clock::now();
    m_views.clear();
    EXPECT_TRUE(stopped.load());
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
}

// Exponential decays (energy ∝ e^(−13.8155·t/T)) against the closed forms of ISO 3382: the report's
// reverberation time, definition and clarity.
TEST_F(ImpulseReports, ReverberationTimeDefinitionAndClarityOfExponentialDecays)
{
    struct Decay
    {
        double T, d50, c50, c80;
    };
    const Decay decays[] = {
        {0.5, 0.7488, 4.744, 9.096}, {1.0, 0.4988, -0.021, 3.053}, {2.0, 0.2921, -3.845, -1.321}};
    const std::pair<double, double> ranges[] = {{-5.0, -25.0}, {-5.0, -35.0}, {0.0, -10.0}};
    CSndView& view = MakeDrawingView();
    for (const Decay& decay : decays)
    {
        ASSERT_GT(view.LoadImpulseFromAudioFile(DecayWave("decay.wav", decay.T), true), 0);
        for (const auto& [start, end] : ranges)
        {
            SCOPED_TRACE(testing::Message() << "T " << decay.T << " range " << start << "/" << end);
            m_engine.m_irDecayStartLevel = start;
            m_engine.m_irDecayEndLevel = end;
            const std::string folder = Folder("report");
            view.m_strReportFolder = folder;
            view.m_strReportName = "Impulse analysis report";
            ASSERT_EQ(WriteImpulseReport(view), 0);
            const std::string html = testsupport::ReadBytes(fs::path(folder) / "Impulse analysis report.htm");
            EXPECT_EQ(html.find(kReportTimeoutText), std::string::npos);
            EXPECT_NEAR(NumberAfter(html, "RT60=") / 1000.0, decay.T, 0.02 * decay.T);
            EXPECT_NEAR(NumberAfter(html, "D50=") / 100.0, decay.d50, 0.005);
            EXPECT_NEAR(NumberAfter(html, "C50="), decay.c50, 0.1);
            EXPECT_NEAR(NumberAfter(html, "C80="), decay.c80, 0.1);
        }
    }
}

// Figures the evaluation could not give read "--" in the report: the energy ratios of a response
// too short for the 80 ms window, the clarity of a response without late energy (an infinite
// ratio), a decay time not fitted above the noise; a valid set keeps its formats.
TEST_F(ImpulseReports, ImpulseReportShowsFiguresThatAreNotAvailableAsDashes)
{
    const int rate = 48000;
    std::vector<float> unit(static_cast<std::size_t>(rate));
    unit[0] = 1.0f;
    struct Case
    {
        const char* name;
        std::function<bool(const std::string&)> write;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"40 ms of decay",
         [&](const std::string& path) { return viewtest::WriteDecayWave(path, 0.01, rate, 0.04); },
         {"D50=--\n", "D80=--\n", "C50=--\n", "C80=--\n"}},
        {"a unit impulse followed by silence",
         [&](const std::string& path) { return viewtest::WriteFloatWave(path, unit, rate); },
         {"D50=100.00%\n", "D80=100.00%\n", "C50=--\n", "C80=--\n"}},
        {"a decay into noise 20 dB down",
         [&](const std::string& path) { return viewtest::WriteDecayWave(path, 0.5, rate, 2.0, 0.6); },
         {") RT60=--  Error index="}},
        {"a decay of 0.5 s",
         [&](const std::string& path) { return viewtest::WriteDecayWave(path, 0.5, rate, 2.0); },
         {"Reverberation time (100.0Hz to 5000.0Hz) RT60=500ms  Error index=", "D50=74.88%\n",
          "D80=", "C50=4.7dB\n", "C80=9.1dB\n"}},
    };
    CSndView& view = MakeDrawingView();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string wave = m_home.File("figures.wav").string();
        ASSERT_TRUE(c.write(wave));
        ASSERT_GT(view.LoadImpulseFromAudioFile(wave, true), 0);
        const std::string folder = Folder("figures");
        view.m_strReportFolder = folder;
        view.m_strReportName = "Impulse analysis report";
        ASSERT_EQ(WriteImpulseReport(view), 0);
        const std::string html = testsupport::ReadBytes(fs::path(folder) / "Impulse analysis report.htm");
        for (const std::string& line : c.lines)
            EXPECT_NE(html.find(line), std::string::npos) << line;
        for (const char* figure : {"=-100.00%", "=-999", "infdB", "nandB"})
            EXPECT_EQ(html.find(figure), std::string::npos) << figure;
        EXPECT_FALSE(std::regex_search(html, std::regex(R"(RT60=-\d)")));
    }
}

// The report's parts in order, the wave file beside it, and the STI at the impulse's own rate.
TEST_F(ImpulseReports, ImpulseReportHoldsItsSectionsAndTheStiAtTheImpulseRate)
{
    m_engine.m_nSampleRate = 48000;
    CSndView& view = MakeDrawingView();
    ASSERT_GT(view.LoadImpulseFromAudioFile(DecayWave("decay44.wav", 0.8, 44100), true), 0);
    const std::string folder = Folder("report44");
    view.m_strReportFolder = folder;
    view.m_strReportName = "Impulse analysis report";
    ASSERT_EQ(WriteImpulseReport(view), 0);
    const std::string html = testsupport::ReadBytes(fs::path(folder) / "Impulse analysis report.htm");
    std::size_t at = 0;
    for (const char* part :
         {"Impulse analysis report", "Sample Rate 44100.00Hz", "Impulse.png", "impulse.wav",
          "FreqResponse.png", "Schroeder.png", "reverb.png", "Reverberation time (100.0Hz to", "D50=", "D80=",
          "C50=", "C80=", "in 1/3 octave bands", "in 1/1 octave bands", "Speech intelligibility STI/RASTI"})
    {
        const std::size_t next = html.find(part, at);
        EXPECT_NE(next, std::string::npos) << part;
        if (next != std::string::npos)
            at = next;
    }
    EXPECT_TRUE(fs::exists(fs::path(folder) / "impulse.wav"));
    // The date line names the day once, then the time.
    const std::string year = FormatTimeC(std::time(nullptr), "%Y");
    const std::size_t dateAt = html.find(FormatTimeC(std::time(nullptr), "%A, %B %d, %Y "));
    ASSERT_NE(dateAt, std::string::npos) << html.substr(0, 600);
    const std::string dateLine = html.substr(dateAt, html.find('\n', dateAt) - dateAt);
    EXPECT_EQ(dateLine.find(year), dateLine.rfind(year)) << dateLine;

    // The STI tables are those of an evaluation at 44100 Hz, not at the analyser's 48000 Hz.
    const auto tables = [&](int rate)
    {
        CStiEvaluator evaluator;
        evaluator.m_snr.Assign(m_engine.m_stiSnrValues);
        const CImpulseResponse& ir = view.GetImpulse();
        evaluator.Evaluate(ir.Channel(0), ir.m_nFrames, rate);
        const fs::path path = m_home.File("sti.htm");
        std::FILE* file = std::fopen(path.string().c_str(), "w");
        evaluator.WriteHtmlReport(file);
        std::fclose(file);
        return testsupport::ReadBytes(path);
    };
    const std::string own = tables(44100);
    ASSERT_FALSE(own.empty());
    EXPECT_NE(html.find(own), std::string::npos);
    EXPECT_EQ(html.find(tables(48000)), std::string::npos);
    // The window ends on the impulse plot.
    EXPECT_EQ(view.GetViewMode(), 256);
}

// One section per third-octave band from 100 Hz to 5 kHz, its picture named with the band's place
// among the 40 bands from 10 Hz; each band's time is read only after the window computed it for
// that band (a second evaluation of the filtered band gives the same figure).
TEST_F(ImpulseReports, EnergyDecayReportHasOneSectionPerBand)
{
    CSndView& view = MakeDrawingView();
    ASSERT_GT(view.LoadImpulseFromAudioFile(DecayWave("decay.wav", 0.6), true), 0);
    const std::string folder = Folder("decay");
    Run(view, impulse_command::kEnergyDecayReport, folder);
    WaitForJob(view);
    const std::string html = testsupport::ReadBytes(fs::path(folder) / "report.htm");
    EXPECT_NE(html.find(kEnergyDecayTitle), std::string::npos);
    const CImpulseResponse& ir = view.GetImpulse();
    const std::regex section(R"(Band (\d+)Hz Reverberation time RT60=(\d+)ms)");
    std::vector<int> bands;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), section); it != std::sregex_iterator();
         ++it)
    {
        const int f = std::stoi((*it)[1]);
        bands.push_back(f);
        std::vector<float> band(ir.Channel(0), ir.Channel(0) + ir.m_nFrames);
        ApplyBandFilter(band.data(), ir.m_nFrames, ir.m_dSampleRate, f, 3);
        CRoomAcousticResults expected;
        EvaluateRoomAcoustics(band.data(), ir.m_nFrames, ir.m_dSampleRate, expected,
                              m_engine.m_irDecayStartLevel, m_engine.m_irDecayEndLevel,
                              m_engine.m_irRegressionPoints, 0);
        EXPECT_NEAR(std::stoi((*it)[2]), expected.m_decayTime * 1000.0, 0.51) << f;
        // A filtered exponential decay keeps roughly its time.
        EXPECT_NEAR(std::stoi((*it)[2]) / 1000.0, 0.6, 0.25) << f;
    }
    ASSERT_EQ(bands.size(), 18u);
    EXPECT_EQ(bands.front(), 100);
    EXPECT_EQ(bands.back(), 5000);
    EXPECT_NE(html.find("100Hz_11.png"), std::string::npos);
    EXPECT_NE(html.find("5000Hz_28.png"), std::string::npos);
    EXPECT_EQ(html.find(kReportTimeoutText), std::string::npos);
    EXPECT_EQ(html.find("no filter"), std::string::npos) << "every band has its filter at 48000 Hz";
    EXPECT_EQ(m_titles, std::vector<std::string>{GetText(1000018)});
    // The band analysis is off again and the plot stays the energy decay.
    EXPECT_EQ(view.m_nBandMode, 0);
    EXPECT_EQ(view.GetViewMode(), 260);
    EXPECT_EQ(m_engine.m_nColorModeBackground, 1);
}

// At a rate the filter tables hold no third-octave filter for, the energy-decay report has no band
// sections, and it says why in one line naming the bands it leaves out, in the user's language.
TEST_F(ImpulseReports, EnergyDecayReportNamesTheBandsWithoutAFilterAtTheRate)
{
    CSndView& view = MakeDrawingView();
    ASSERT_GT(view.LoadImpulseFromAudioFile(DecayWave("low.wav", 0.6, 11025), true), 0);
    ASSERT_EQ(view.GetImpulse().m_dSampleRate, 11025.0);
    const std::string bands =
        "100, 125, 160, 200, 250, 315, 400, 500, 630, 800, 1000, 1250, 1600, 2000, 2500, "
        "3150, 4000, 5000 Hz";
    struct Case
    {
        int language;
        std::string line;
    };
    for (const Case& c :
         {Case{LANGUAGE_ENGLISH,
               "The 1/3 octave bands at " + bands +
                   " have no filter at a sample rate of 11025 Hz: the report leaves them out."},
          Case{LANGUAGE_GERMAN,
               "Die Terzb\u00e4nder bei " + bands +
                   " haben bei einer Abtastrate von 11025 Hz kein Filter: Der Bericht l\u00e4sst "
                   "sie aus."}})
    {
        SCOPED_TRACE(c.language);
        const displaytest::ScopedLanguage language(c.language);
        const std::string folder = Folder("low" + std::to_string(c.language));
        Run(view, impulse_command::kEnergyDecayReport, folder);
        WaitForJob(view);
        const std::string html = testsupport::ReadBytes(fs::path(folder) / "report.htm");
        EXPECT_EQ(html.find("Band "), std::string::npos) << html;
        EXPECT_NE(html.find(c.line), std::string::npos) << html;
        EXPECT_NE(html.find("</HTML>"), std::string::npos);
    }
}

// An energy-decay report whose page cannot be created (a folder of its name stands there) or does
// not fit on the disk (its name leads to /dev/full) is told, once, and not opened.
TEST_F(ImpulseReports, EnergyDecayReportThatCannotBeWrittenIsTold)
{
    CSndView& view = MakeDrawingView();
    ASSERT_GT(view.LoadImpulseFromAudioFile(DecayWave("low.wav", 0.6, 11025), true), 0);
    const fs::path blocked = Folder("blocked");
    fs::create_directories(blocked / "report.htm");
    std::vector<fs::path> folders = {blocked};
    if (fs::exists("/dev/full"))
    {
        const fs::path full = Folder("full");
        fs::create_symlink("/dev/full", full / "report.htm");
        folders.push_back(full);
    }
    for (const fs::path& folder : folders)
    {
        SCOPED_TRACE(folder);
        // The folder holds a file of the report's name already: Yes to the question.
        ImpulseAnalysisPrompts prompts;
        prompts.browseForFolder = [&folder](const std::string&) { return folder.string(); };
        prompts.askYesNo = [](const std::string&) { return true; };
        ASSERT_TRUE(OnImpulseAnalysisCommand(view, impulse_command::kEnergyDecayReport, prompts));
        WaitForJob(view);
        EXPECT_EQ(m_frame.CountMessages(ReportNotWrittenText(folder / "report.htm")), 1);
    }
}

// The energy-decay report of a shorter response loaded after a longer one whose energy decay the
// window showed, shown as the impulse first: every band's picture spans the shorter response (0.8 s),
// not the longer one (2.3 s).
TEST_F(ImpulseReports, EnergyDecayReportOfAShorterResponseSpansItsLength)
{
    CSndView& view = MakeDrawingView();
    ASSERT_GT(view.LoadImpulseFromAudioFile(DecayWave("long.wav", 0.6), true), 0);
    view.RemoteSetViewMode(viewmode::kImpulseEnergyDecay);
    view.SetupCurves();
    ASSERT_EQ(view.GetViewMode(), 260);
    EXPECT_NEAR(view.GetPlot().m_viewRange.m_dXMax, 2300.0, 0.1);

    ASSERT_GT(view.LoadImpulseFromAudioFile(DecayWave("short.wav", 0.1), true), 0);
    ASSERT_EQ(view.GetImpulse().m_nFrames, 38400);
    view.RemoteSetViewMode(viewmode::kImpulseResponse);
    view.SetupCurves();
    ASSERT_EQ(view.GetViewMode(), 256);
    EXPECT_NEAR(view.GetPlot().m_viewRange.m_dXMax, 800.0, 0.1);

    // The x range of every band's picture, as the window shows it when the picture is taken.
    std::vector<double> ends;
    view.m_remoteSleep = [&view, &ends](int)
    {
        view.SetupCurves();
        if (view.GetViewMode() == 260 && view.m_nBandMode != 0)
            ends.push_back(view.GetPlot().m_viewRange.m_dXMax);
    };
    const std::string folder = Folder("short");
    Run(view, impulse_command::kEnergyDecayReport, folder);
    WaitForJob(view);
    ASSERT_EQ(ends.empty(), false);
    for (const double end : ends)
        EXPECT_NEAR(end, 800.0, 0.1);
    EXPECT_NEAR(view.GetPlot().m_viewRange.m_dXMax, 800.0, 0.1);
}

// A band whose decay could not be fitted above the noise reads "RT60=--", in the energy-decay
// report's sections and in the octave overlays' names alike.
TEST_F(ImpulseReports, BandDecayTimesNotFittedReadAsDashes)
{
    CSndView& view = MakeDrawingView();
    ASSERT_GT(view.LoadImpulseFromAudioFile(NoisyDecayWave(), true), 0);
    const std::string folder = Folder("noisy");
    Run(view, impulse_command::kEnergyDecayReport, folder);
    WaitForJob(view);
    const std::string html = testsupport::ReadBytes(fs::path(folder) / "report.htm");
    const std::regex section(R"(Band (\d+)Hz Reverberation time RT60=(\S+)  Error index=)");
    const std::regex valid(R"(\d+ms)");
    const std::vector<std::string> times = Matches(html, section, 2);
    int dashes = 0;
    for (const std::string& time : times)
    {
        EXPECT_TRUE(time == "--" || std::regex_match(time, valid)) << time;
        dashes += time == "--" ? 1 : 0;
    }
    EXPECT_EQ(times.size(), 18u);
    EXPECT_GT(dashes, 0);

    Run(view, impulse_command::kOctaveEnergyDecay, {});
    WaitForJob(view);
    const CViewSettings& settings = *view.GetSettings();
    int named = 0;
    for (int slot = 0; slot < CViewSettings::kOverlayCount; ++slot)
    {
        const std::string& name = settings.m_Overlays[static_cast<std::size_t>(slot)].m_strName;
        if (name.find("Hz RT60=") == std::string::npos)
            continue;
        ++named;
        EXPECT_EQ(name.find("RT60=-1"), std::string::npos) << name;
        EXPECT_TRUE(name.find("RT60=-- ") != std::string::npos ||
                    std::regex_search(name, std::regex(R"(RT60=\d+ms )")))
            << name;
    }
    EXPECT_EQ(named, 6);
}

// The column table of decay times writes "--" for a band whose decay could not be fitted, whose
// decay curve never reached its lower level (0) or whose time is no number; fitted times keep one
// decimal.
TEST_F(ImpulseReports, ValueTableShowsDecayTimesNotFittedAsDashes)
{
    const float centres[] = {125.0f, 250.0f, 500.0f, 1000.0f};
    const float times[] = {-1.0f, 512.34f, std::nanf(""), 0.0f};
    const std::string table = MakeDecayValueTable(centres, times, 4);
    EXPECT_NE(table.find("<TR>\n <TD> Frequency [Hz] </TD> <TD> RT60 [ms] </TD> \n </TR>\n"
                         "<TR>\n<TD> 125.0 </TD>\n<TD> -- </TD>\n</TR>\n"
                         "<TR>\n<TD> 250.0 </TD>\n<TD> 512.3 </TD>\n</TR>\n"
                         "<TR>\n<TD> 500.0 </TD>\n<TD> -- </TD>\n</TR>\n"
                         "<TR>\n<TD> 1000.0 </TD>\n<TD> -- </TD>\n</TR>\n</TABLE>"),
              std::string::npos)
        << table;
    EXPECT_EQ(table.find("-1.0"), std::string::npos) << table;
    EXPECT_EQ(table.find("nan"), std::string::npos) << table;
}

// A band table writes "--" in its RT60 row for a band whose decay could not be fitted, whose decay
// curve never reached its lower level (0) or whose time is no number, as the room-acoustic table
// does, and "--" for that band's error index; fitted times stay whole milliseconds.
TEST_F(ImpulseReports, BandTablesShowDecayTimesNotFittedAsDashes)
{
    const float centres[] = {125.0f, 250.0f, 500.0f, 1000.0f, 2000.0f};
    const float times[] = {-1.0f, 512.3f, std::nanf(""), 0.0f, 1499.6f};
    const float errors[] = {0.0f, 3.2f, 0.0f, 31.0f, 33.0f};
    const std::string table = MakeDecayBandTable(100.0, 5000.0, centres, times, errors, 5);
    EXPECT_NE(table.find("<TR>\n <TD> RT60 [ms] </TD> \n<TD> -- </TD>\n<TD> 512 </TD>\n<TD> -- </TD>\n"
                         "<TD> -- </TD>\n<TD> 1500 </TD>\n\n</TR>\n"),
              std::string::npos)
        << table;
    // The error index of a band without a decay is no figure either; that of a fitted band is, red
    // above 30.
    EXPECT_NE(table.find("<TD> Error index </TD> \n<TD  > -- </TD>\n<TD  > 3 </TD>\n<TD  > -- </TD>\n"
                         "<TD  > -- </TD>\n<TD bgcolor=\"#FF0000\" > 33 </TD>\n\n</TR>\n"),
              std::string::npos)
        << table;
    // The frequency row keeps its numbers.
    EXPECT_NE(table.find("<TD> Frequency [Hz] </TD> \n<TD> 125 </TD>\n<TD> 250 </TD>\n"), std::string::npos)
        << table;

    // The impulse report of a decay into noise: every RT60 cell of its band tables is a time or
    // "--", never the -1 that stands for "not fitted".
    CSndView& view = MakeDrawingView();
    ASSERT_GT(view.LoadImpulseFromAudioFile(NoisyDecayWave(), true), 0);
    const std::string folder = Folder("noisy tables");
    view.m_strReportFolder = folder;
    view.m_strReportName = "Impulse analysis report";
    ASSERT_EQ(WriteImpulseReport(view), 0);
    const std::string html = testsupport::ReadBytes(fs::path(folder) / "Impulse analysis report.htm");
    const std::vector<std::string> rows =
        Matches(html, std::regex(R"(<TD> RT60 \[ms\] </TD> \n((?:<TD> [^<]* </TD>\n)*))"), 1);
    EXPECT_EQ(rows.size(), 3u);  // two third-octave tables and the octave table
    int dashes = 0;
    for (const std::string& cells : rows)
        for (const std::string& value : Matches(cells, std::regex(R"(<TD> ([^<]*) </TD>\n)"), 1))
        {
            EXPECT_TRUE(value == "--" || std::regex_match(value, std::regex(R"(\d+)"))) << value;
            dashes += value == "--" ? 1 : 0;
        }
    EXPECT_GT(dashes, 0);
}

// The octave bands within 100 Hz … 5 kHz become overlays named with their decay times.
TEST_F(ImpulseReports, OctaveDecayOverlays)
{
    CSndView& view = MakeDrawingView();
    ASSERT_GT(view.LoadImpulseFromAudioFile(DecayWave("decay.wav", 0.6), true), 0);
    Run(view, impulse_command::kOctaveEnergyDecay, {});
    WaitForJob(view);
    const CViewSettings& settings = *view.GetSettings();
    std::vector<std::string> names;
    for (int slot = 0; slot < CViewSettings::kOverlayCount; ++slot)
        if (!settings.m_Overlays[static_cast<std::size_t>(slot)].m_strName.empty() &&
            settings.m_Overlays[static_cast<std::size_t>(slot)].m_Curve.m_nCount > 0)
            names.push_back(settings.m_Overlays[static_cast<std::size_t>(slot)].m_strName);
    ASSERT_EQ(names.size(), 6u);  // 125, 250, 500, 1000, 2000, 4000 Hz
    EXPECT_EQ(names.front().rfind("125Hz RT60=", 0), 0u) << names.front();
    EXPECT_EQ(names.back().rfind("4000Hz RT60=", 0), 0u) << names.back();
    EXPECT_NEAR(NumberAfter(names[3], "RT60=") / 1000.0, 0.6, 0.06);
    EXPECT_EQ(view.m_nBandMode, 0);
    EXPECT_EQ(view.m_bPerBandEvaluation, 1);
}

// STI needs 65536 analysis points: one fewer is refused with the message.
TEST_F(ImpulseReports, StiNeedsAtLeast65536Points)
{
    CSndView& view = MakeView();
    const auto hold = [&](int analysisLength, double rate)
    {
        CImpulseResponse& ir = view.GetImpulse();
        ASSERT_TRUE(ir.Prepare(1, 1000, analysisLength));
        ir.Channel(0)[10] = 1.0f;
        ir.m_dSampleRate = rate;
        ir.NewId();
    };
    hold(65535, 48000);
    m_commands.clear();
    Run(view, impulse_command::kStiRasti, {});
    EXPECT_EQ(m_frame.CountMessages(kStiTooShortMessage), 1);
    EXPECT_TRUE(m_commands.empty());

    hold(65536, 44100);
    view.m_dImpulseSti = -10.0;
    Run(view, impulse_command::kStiRasti, {});
    EXPECT_EQ(m_frame.CountMessages(kStiTooShortMessage), 1);
    EXPECT_EQ(m_commands, std::vector<int>{impulse_command::kDisplayStiRasti});
    EXPECT_GT(view.m_dImpulseSti, 0.9);  // a unit impulse transmits every modulation
    CStiEvaluator reference;
    reference.m_snr.Assign(m_engine.m_stiSnrValues);
    reference.Evaluate(view.GetImpulse().Channel(0), 1000, 44100);
    EXPECT_DOUBLE_EQ(view.m_stiEvaluator.m_sti, reference.m_sti);

    // Without an impulse: the "no impulse" text, for every command that needs one.
    view.GetImpulse().Clear();
    const std::size_t before = m_frame.m_messages.size();
    for (int id : {impulse_command::kStiRasti, impulse_command::kImpulseReport,
                   impulse_command::kEnergyDecayReport, impulse_command::kOctaveEnergyDecay})
        Run(view, id, Folder("unused"));
    EXPECT_EQ(m_frame.m_messages.size(), before + 4);
    EXPECT_EQ(m_frame.CountMessages(GetText(16)), 4);
    EXPECT_FALSE(view.IsJobRunning());
}

void WriteSeriesWave(const fs::path& path, int rate)
{
    fs::create_directories(path.parent_path());
    CWaveRecorder recorder;
    recorder.m_nFileChannels = 1;
    recorder.m_nSampleRate = rate;
    recorder.m_nBits = 24;
    ASSERT_EQ(recorder.Open(path.string()), 1);
    std::vector<float> samples(20000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            static_cast<float>(0.8 * std::exp(-0.001 * static_cast<double>(i)) * ((i % 7) < 3 ? 1 : -1));
    recorder.WriteFloatBlock(samples.data(), static_cast<int>(samples.size()), 0);
    recorder.Close();
}

// The series commands' refusals show long texts 20, 21 and 22; a good series is averaged and its
// report written in the sub-folder "average".
TEST_F(ImpulseReports, SeriesAverageMessagesAndReport)
{
    CSndView& view = MakeDrawingView();
    const fs::path empty = Folder("empty");
    Run(view, impulse_command::kSeriesAverage, empty.string());
    EXPECT_EQ(m_frame.CountMessages(GetText(20)), 1);

    const fs::path unreadable = Folder("unreadable");
    fs::create_directories(unreadable / "1");
    std::ofstream(unreadable / "1" / kSeriesResponseName) << "no wave file";
    Run(view, impulse_command::kSeriesAverage, unreadable.string());
    EXPECT_EQ(m_frame.CountMessages(GetText(21)), 1);

    const fs::path rates = Folder("rates");
    WriteSeriesWave(rates / "1" / kSeriesResponseName, 48000);
    WriteSeriesWave(rates / "2" / kSeriesResponseName, 44100);
    Run(view, impulse_command::kSeriesAverage, rates.string());
    EXPECT_EQ(m_frame.CountMessages(GetText(22)), 1);
    EXPECT_EQ(m_titles.back(), GetText(1000017));

    // The statistics job refuses the same folders with the same texts.
    Run(view, impulse_command::kSeriesStatistics, empty.string());
    for (int i = 0; i < 500 && view.GetStatisticsJob().IsRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(m_frame.CountMessages(GetText(20)), 2);

    const fs::path good = Folder("good");
    WriteSeriesWave(good / "1" / kSeriesResponseName, 48000);
    WriteSeriesWave(good / "2" / kSeriesResponseName, 48000);
    Run(view, impulse_command::kSeriesAverage, good.string());
    WaitForJob(view);
    EXPECT_EQ(view.m_strReportFolder, (good / kSeriesAverageName).string());
    EXPECT_TRUE(fs::exists(good / kSeriesAverageName / "Impulse analysis report.htm"));
    EXPECT_TRUE(view.GetImpulse().IsHeld());
}

// Report commands that come while a report is being written leave it alone: its folder, its name and
// its impulse stay those it started with, and the refused reports write nothing. The running report
// is held in its first wait until the other commands have come.
TEST_F(ImpulseReports, ReportsAskedForWhileOneRunsLeaveItAlone)
{
    CSndView& view = MakeDrawingView();
    ASSERT_GT(view.LoadImpulseFromAudioFile(DecayWave("decay.wav", 0.6), true), 0);
    const int impulse = view.GetImpulse().m_nId;
    std::atomic<bool> waiting{false};
    std::atomic<bool> release{false};
    view.m_remoteSleep = [&](int)
    {
        waiting.store(true);
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        view.SetupCurves();
    };
    const fs::path first = Folder("first");
    Run(view, impulse_command::kImpulseReport, first.string());
    for (int i = 0; i < 5000 && !waiting.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!waiting.load())
        release.store(true);
    ASSERT_TRUE(waiting.load());

    const fs::path second = Folder("second");
    Run(view, impulse_command::kEnergyDecayReport, second.string());
    const fs::path series = Folder("series");
    WriteSeriesWave(series / "1" / kSeriesResponseName, 48000);
    WriteSeriesWave(series / "2" / kSeriesResponseName, 48000);
    Run(view, impulse_command::kSeriesAverage, series.string());
    // The level report of the same window, whose logger holds no run yet.
    struct OneLogger : CLevelLoggerDirectory
    {
        CLevelLogger* logger = nullptr;
        CLevelLogger* FindOwned(const CLevelLoggerPort* port) const override
        {
            return port == logger ? logger : nullptr;
        }
    };
    CLevelLogger logger(m_home.File("longterm").string(), m_home.File("din").string());
    OneLogger directory;
    directory.logger = &logger;
    CLevelLoggerDirectory::Install(&directory);
    ASSERT_TRUE(m_engine.SetupBandAnalyzers());
    m_engine.SetLevelLogger(0, &logger);
    ASSERT_EQ(GetReportLogger(view), &logger);
    const fs::path level = Folder("level");
    ReportPrompts levelPrompts;
    levelPrompts.askFolder = [&level] { return level.string(); };
    OnLoggerReport(view, levelPrompts);
    m_engine.SetLevelLogger(0, nullptr);
    CLevelLoggerDirectory::Install(nullptr);
    EXPECT_EQ(view.m_strReportFolder, first.string());
    EXPECT_EQ(view.m_strReportName, "Impulse analysis report");
    EXPECT_EQ(view.GetImpulse().m_nId, impulse);

    release.store(true);
    WaitForJob(view);
    EXPECT_TRUE(fs::exists(first / "Impulse analysis report.htm"));
    EXPECT_TRUE(fs::exists(first / "impulse.wav"));
    EXPECT_TRUE(fs::is_empty(second));
    EXPECT_TRUE(fs::is_empty(level));
    EXPECT_FALSE(fs::exists(series / kSeriesAverageName / "Impulse analysis report.htm"));
}

// The window of a running toolkit: posted calls wait until its thread (the test's) runs them.
class PostingWindow : public viewtest::FakeViewWindow
{
public:
    bool PostToWindow(std::function<void()> call) override
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(call));
        return true;
    }
    // Runs the queued calls; false when there were none.
    bool RunPosted()
    {
        std::vector<std::function<void()>> calls;
        {
            const std::lock_guard lock(m_mutex);
            calls.swap(m_queue);
        }
        for (auto& call : calls)
            call();
        return !calls.empty();
    }
    // Runs the posted calls as the window's thread does once the first came (at most 30 s).
    bool WaitAndRunPosted()
    {
        for (int i = 0; i < 3000; ++i)
        {
            if (RunPosted())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_queue;
};

bool ImpulseReports::RunStatisticsUntilTold(CSndView& view, const std::string& folder)
{
    CViewWindow* const own = view.GetWindow();
    PostingWindow window;
    view.SetWindow(&window);
    Run(view, impulse_command::kSeriesStatistics, folder);
    const bool delivered = window.WaitAndRunPosted();
    view.SetWindow(own);
    return delivered;
}

// A folder whose statistics are written tells where, once the completion message reached the
// window's thread.
TEST_F(ImpulseReports, SeriesStatisticsTellsItsFile)
{
    CSndView& view = MakeView();
    const fs::path good = Folder("good");
    WriteSeriesWave(good / "1" / kSeriesResponseName, 48000);
    ASSERT_TRUE(RunStatisticsUntilTold(view, good.string()));
    char expected[512];
    std::snprintf(expected, sizeof expected, CSndView::kStatisticsDoneMessage,
                  (good.string() + "/" + kSeriesStatisticsName).c_str());
    EXPECT_EQ(m_frame.CountMessages(expected), 1);
    EXPECT_TRUE(fs::exists(good / kSeriesStatisticsName));
}

// A series whose later measurement holds no sample ends without tables, and says so once the
// completion message reached the window's thread, as a folder refused at the start does; the table
// of an earlier run stays as it was.
TEST_F(ImpulseReports, SeriesStatisticsWithAnEmptyMeasurementSaysSo)
{
    CSndView& view = MakeView();
    const fs::path series = Folder("empty measurement");
    WriteSeriesWave(series / "1" / kSeriesResponseName, 48000);
    fs::create_directories(series / "2");
    CWaveRecorder silent;
    silent.m_nFileChannels = 1;
    silent.m_nSampleRate = 48000;
    ASSERT_EQ(silent.Open((series / "2" / kSeriesResponseName).string()), 1);
    silent.Close();
    const fs::path table = series / kSeriesStatisticsName;
    ASSERT_TRUE(testsupport::WriteBytes(table, "an earlier table\n"));
    ASSERT_TRUE(RunStatisticsUntilTold(view, series.string()));
    EXPECT_EQ(m_frame.CountMessages(GetText(21)), 1);
    EXPECT_EQ(testsupport::ReadBytes(table), "an earlier table\n");
}

// Series results that do not fit on the disk: the average and the statistics each say which file
// could not be written, the average starts no report, and the earlier files stay as they were.
TEST_F(ImpulseReports, SeriesResultsThatCannotBeWrittenAreTold)
{
    CSndView& view = MakeView();
    const fs::path full = Folder("full");
    WriteSeriesWave(full / "1" / kSeriesResponseName, 48000);
    WriteSeriesWave(full / "2" / kSeriesResponseName, 48000);
    const fs::path average = full / kSeriesAverageName / kSeriesResponseName;
    const fs::path table = full / kSeriesStatisticsName;
    ASSERT_TRUE(testsupport::WriteBytes(table, "an earlier table\n"));
    {
        testsupport::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        Run(view, impulse_command::kSeriesAverage, full.string());
    }
    EXPECT_EQ(m_frame.CountMessages("The file " + average.string() + " cannot be written."), 1);
    EXPECT_FALSE(fs::exists(average));
    EXPECT_FALSE(view.IsJobRunning());
    EXPECT_FALSE(fs::exists(full / kSeriesAverageName / "Impulse analysis report.htm"));

    bool delivered = false;
    {
        testsupport::FileSizeLimit limit(40);
        ASSERT_TRUE(limit.Active());
        delivered = RunStatisticsUntilTold(view, full.string());
    }
    ASSERT_TRUE(delivered);
    // None of the three tables fits: the one message names each.
    std::string unwritten;
    for (const fs::path& file : {table, full / "statistic_C50.csv", full / "statistic_D80.csv"})
        unwritten += (unwritten.empty() ? "" : "\n") + ("The file " + file.string() + " cannot be written.");
    EXPECT_EQ(m_frame.CountMessages(unwritten), 1);
    EXPECT_EQ(testsupport::ReadBytes(table), "an earlier table\n");
}

// The analysis of a whole wave file runs as the window's job and tells its duration when done; a
// cancelled file choice starts nothing.
TEST_F(ImpulseReports, WaveFileAnalysisTellsItsDuration)
{
    CSndView& view = MakeView();
    CViewWindow* const own = view.GetWindow();
    PostingWindow window;
    view.SetWindow(&window);
    const fs::path wave = m_home.File("series.wav");
    WriteSeriesWave(wave, 48000);
    std::string answer;
    ImpulseAnalysisPrompts prompts;
    prompts.askAudioFile = [&answer] { return answer; };
    ASSERT_TRUE(OnImpulseAnalysisCommand(view, impulse_command::kWaveFileAnalysis, prompts));
    EXPECT_FALSE(view.IsFileAnalysisRunning());
    answer = wave.string();
    ASSERT_TRUE(OnImpulseAnalysisCommand(view, impulse_command::kWaveFileAnalysis, prompts));
    const bool delivered = window.WaitAndRunPosted();
    view.SetWindow(own);
    ASSERT_TRUE(delivered);
    ASSERT_EQ(m_frame.m_messages.size(), 1u);
    // The duration with its unit once.
    EXPECT_TRUE(std::regex_match(m_frame.m_messages[0],
                                 std::regex("Auswertung beendet\\. Dauer [0-9.]+(ns|\xC2\xB5s|ms|s)")))
        << m_frame.m_messages[0];
    EXPECT_EQ(view.GetFileAnalysisJob().m_Job.m_strTitle, kFileAnalysisJobTitle);
}

// The done message names the analysis' duration with its unit once, durations from nanoseconds to
// days alike.
TEST_F(ImpulseReports, WaveFileAnalysisDurationCarriesItsUnitOnce)
{
    CSndView& view = MakeView();
    struct Case
    {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "Auswertung beendet. Dauer 0s"},
        {2.5e-8, "Auswertung beendet. Dauer 25.00ns"},
        {2.22e-6, "Auswertung beendet. Dauer 2.22\xC2\xB5s"},
        {0.05, "Auswertung beendet. Dauer 50.00ms"},
        {1.5, "Auswertung beendet. Dauer 1.50s"},
        {125.0, "Auswertung beendet. Dauer 2m: 5s"},
        {90061.0, "Auswertung beendet. Dauer 1d:1h:1m: 1s"},
    };
    CFileAnalysisJob& job = view.GetFileAnalysisJob();
    for (const Case& c : cases)
    {
        m_frame.m_messages.clear();
        job.m_dElapsed = c.seconds;
        view.OnJobMessage(CBackgroundJob::kFileAnalysisDoneMessage, &job);
        ASSERT_EQ(m_frame.m_messages.size(), 1u) << c.seconds;
        EXPECT_EQ(m_frame.m_messages[0], c.text) << c.seconds;
    }
}

// A file the reader refuses is told with its reason, not as an analysis that ended.
TEST_F(ImpulseReports, WaveFileAnalysisOfAnUnreadableFileSaysWhy)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"noise.wav", std::string(5000, '\x5a')},
        {"empty.wav", std::string()},
        {"text.mp3", std::string("no audio here\n")},
    };
    CSndView& view = MakeView();
    CViewWindow* const own = view.GetWindow();
    PostingWindow window;
    view.SetWindow(&window);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_frame.m_messages.clear();
        const fs::path file = m_home.File(c.name);
        std::ofstream(file, std::ios::binary) << c.bytes;
        ImpulseAnalysisPrompts prompts;
        prompts.askAudioFile = [&file] { return file.string(); };
        // The job before this one may still be on its way out.
        for (int i = 0; i < 1000 && view.IsFileAnalysisRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(OnImpulseAnalysisCommand(view, impulse_command::kWaveFileAnalysis, prompts));
        if (!window.WaitAndRunPosted() || m_frame.m_messages.size() != 1u)
        {
            ADD_FAILURE() << "no single message came";
            break;
        }
        EXPECT_EQ(m_frame.m_messages[0].rfind(std::string("The file \"") + c.name + "\" cannot be read: ", 0), 0u)
            << m_frame.m_messages[0];
    }
    view.SetWindow(own);
}

}  // namespace
