// The quick report's tables as the page shows them: the results of a sweep in dB and percent, the
// harmonics of the level with the smallest distortion, and whether the page opens in the browser;
// its script against a scripted window: the user's calibration and trigger level come back however
// the report ends, a sweep that does not end is stopped after a bounded wait, and a stop ends the
// report and its sweep.
#include "applications/QuickReport.h"
#include "applications/QuickReportRun.h"
#include "applications/WizardRun.h"
#include "tests/applications/FakeMeasurementHost.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

std::vector<std::string> Cells(const std::string& row)
{
    std::vector<std::string> cells;
    const std::regex cell("<TD> ([^<]*?) ?</TD>");
    for (auto it = std::sregex_iterator(row.begin(), row.end(), cell); it != std::sregex_iterator(); ++it)
        cells.push_back((*it)[1]);
    return cells;
}

std::vector<std::string> Rows(const std::string& table)
{
    std::vector<std::string> rows;
    const std::regex row("<TR>\\n([\\s\\S]*?)</TR>\\n");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator(); ++it)
        rows.push_back((*it)[1]);
    return rows;
}

TEST(QuickReportTest, ResultsTableGivesEveryTypeInDbAndTheDistortionsAlsoInPercent)
{
    // Two steps; values chosen so that their logarithms are known: 20 log10(0.5) = -6.0206,
    // 20 log10(0.0105) = -39.5762, 20 log10(0.001) = -60.
    // The table heads each column by the result's name and its own unit, not by the caption of the
    // window's plot (which carries the plot's unit).
    const std::vector<QuickReportColumn> columns = {{1, "RMS [V]", {0.5, 1.0}, "RMS"},
                                                    {5, "RMS track [dB]", {0.25, 0.1}, "RMS track"},
                                                    {2, "THD+N [%]", {0.0105, 0.01}, "THD+N"},
                                                    {3, "THD [dB]", {0.001, 0.0001}, "THD"}};
    const std::string table = QuickReportResultsTable("Frequency", {1000.0, 2512.346}, columns);
    EXPECT_EQ(table.rfind("<TABLE border=\"1\" cellpadding=\"4\" bordercolordark=\"#666666\" "
                          "bordercolorlight=\"#999999\">\n",
                          0),
              0u);
    EXPECT_EQ(table.substr(table.size() - 9), "</TABLE>\n");
    const std::vector<std::string> rows = Rows(table);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Cells(rows[0]), (std::vector<std::string>{"Frequency", "RMS[dB]", "RMS track[dB]", "THD+N[dB]",
                                                        "THD+N[%]", "THD[dB]", "THD[%]"}));
    EXPECT_EQ(Cells(rows[1]), (std::vector<std::string>{"1000.00", "-6.02", "-12.04", "-39.58", "1.05000",
                                                        "-60.00", "0.10000"}));
    EXPECT_EQ(Cells(rows[2]), (std::vector<std::string>{"2512.35", "0.00", "-20.00", "-40.00", "1.00000",
                                                        "-80.00", "0.01000"}));
    // A level sweep names its first column by the level.
    EXPECT_EQ(Cells(Rows(QuickReportResultsTable("Level [dB]", {-40.0}, columns))[0])[0], "Level [dB]");
}

TEST(QuickReportTest, HarmonicsTableHasOneRowPerHarmonicAtItsMultiple)
{
    // Harmonic i (0-based) at (i + 2) f: 1 % of an RMS of 0.5 is -46.02 dB, -40 dB relative.
    const std::vector<double> harmonics = {0.005, 0.0005, 0.00005, 0.000005, 0.0000005, 0.1, 0.1};
    const std::string table = QuickReportHarmonicsTable(1000.0, harmonics, 0.5, 5);
    const std::vector<std::string> rows = Rows(table);
    ASSERT_EQ(rows.size(), 6u) << "the header and 5 harmonics";
    EXPECT_EQ(Cells(rows[0]), (std::vector<std::string>{"Harmonic", "Frequency", "Level [dB]",
                                                        "Level rel. [dB]", "Level rel. [%]"}));
    const char* expected[5][5] = {{"1", "2000.00", "-46.02", "-40.00", "1.00000"},
                                  {"2", "3000.00", "-66.02", "-60.00", "0.10000"},
                                  {"3", "4000.00", "-86.02", "-80.00", "0.01000"},
                                  {"4", "5000.00", "-106.02", "-100.00", "0.00100"},
                                  {"5", "6000.00", "-126.02", "-120.00", "0.00010"}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Cells(rows[static_cast<std::size_t>(i) + 1]),
                  (std::vector<std::string>(expected[i], expected[i] + 5)))
            << i;
    EXPECT_EQ(Rows(QuickReportHarmonicsTable(1000.0, {0.01, 0.01}, 1.0, 5)).size(), 3u)
        << "no more rows than harmonics measured";
}

TEST(QuickReportTest, OnlyTheMenuCommandOpensThePage)
{
    EXPECT_EQ(QuickReportOptions(true) & kQuickReportOpenPage, kQuickReportOpenPage);
    EXPECT_EQ(QuickReportOptions(false) & kQuickReportOpenPage, 0);
}

// A window whose sweeps end after three seconds of the script's sleeps, or never, and whose
// calibration and trigger level the report changes through its commands.
class CQuickReportHost : public CFakeMeasurementHost
{
public:
    explicit CQuickReportHost(std::atomic<int>& stop) : CFakeMeasurementHost(&stop), m_stopRequest(stop) {}

    bool calibrated = true;
    double offset = 7.5;
    double trigger = 0.02;
    bool sweepsEnd = true;
    // The user asks the report to stop once a sweep has run this long (-1: never), by Stop or by
    // closing the window (which then takes no generator record).
    int stopAfterSweepMs = -1;
    int stopWith = kWizardAbort;
    int sweepsStarted = 0;
    int sweepStops = 0;
    // A loop that carries nothing: every level, sweep result and harmonic the window reads is zero.
    bool silent = false;

    bool Command(HostCommand command, double a, double b, double c) override
    {
        if (command == HostCommand::SetCalibrationOffset)
        {
            calibrated = a != 0.0;
            offset = a;
        }
        if (command == HostCommand::StartFrequencySweep || command == HostCommand::StartLevelSweep)
        {
            m_bSweeping = true;
            m_sweepStart = elapsedMs;
            ++sweepsStarted;
        }
        return CFakeMeasurementHost::Command(command, a, b, c);
    }
    void Sleep(int milliseconds) override
    {
        CFakeMeasurementHost::Sleep(milliseconds);
        if (m_bSweeping && stopAfterSweepMs >= 0 && elapsedMs - m_sweepStart >= stopAfterSweepMs)
            m_stopRequest.store(stopWith);
    }
    bool SendGeneratorSettings(const CSigGen_settings& record) override
    {
        if (m_stopRequest.load() == kWizardWindowClosing)
            return false;
        return CFakeMeasurementHost::SendGeneratorSettings(record);
    }
    long long ResultCount() override { return elapsedMs / 100; }
    bool GeneratorWhiteNoise() override { return true; }
    bool Calibrated() override { return calibrated; }
    double StoredCalibrationOffset() override { return offset; }
    void SetCalibration(bool on, double value) override
    {
        calibrated = on;
        offset = value;
    }
    double TriggerLevel() override { return trigger; }
    void SetTriggerLevel(double level) override { trigger = level; }
    bool SweepRunning() override
    {
        if (sweepsEnd && elapsedMs - m_sweepStart >= 3000)
            m_bSweeping = false;
        return m_bSweeping;
    }
    void StopSweep() override
    {
        ++sweepStops;
        m_bSweeping = false;
    }
    HostSweepSettings SweepSettings() override { return {4, 400.0, 1000.0}; }
    HostSweepResults SweepResults(const std::vector<int>& types) override
    {
        HostSweepResults results;
        results.x = {-30.0, -20.0, -10.0, 0.0};
        for (const int type : types)
            results.columns.push_back(
                {type,
                 "R" + std::to_string(type),
                 silent ? std::vector<double>(4, 0.0) : std::vector<double>{0.1, 0.01, 0.001, 0.01},
                 {}});
        return results;
    }
    HostHarmonics Harmonics(int) override
    {
        if (silent)
            return {std::vector<double>(5, 0.0), 0.0, 5};
        return {{0.005, 0.0005, 0.00005, 0.000005, 0.0000005}, 0.5, 5};
    }

private:
    std::atomic<int>& m_stopRequest;
    bool m_bSweeping = false;
    long long m_sweepStart = 0;
};

class QuickReportRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder =
            fs::temp_directory_path() / ("quick_report_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    std::string Read(const std::string& extension) const
    {
        std::ifstream in(m_folder / kQuickReportFolder / (std::string(kQuickReportName) + extension));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Run(CQuickReportHost& host, int options)
    {
        CWizardRun run(host, m_stop);
        return RunQuickReport(run, m_folder.string(), options);
    }

    fs::path m_folder;
    std::atomic<int> m_stop{0};
};

TEST_F(QuickReportRunTest, TheCalibrationAndTheTriggerLevelComeBackHoweverTheReportEnds)
{
    struct Case
    {
        const char* name;
        bool sweepsEnd;
        int stopAfterSweepMs;
        bool commandsFail;
        bool completes;
        const char* logLine;  // in the log ("" none)
    };
    for (const Case& test : {Case{"to its end", true, -1, false, true, ""},
                             Case{"a sweep that never ends", false, -1, false, false, "timed out"},
                             Case{"stopped while it sweeps", false, 1000, false, false, kStoppedLine},
                             Case{"a window that does not answer", true, -1, true, false, "timed out"}})
    {
        SCOPED_TRACE(test.name);
        m_stop.store(0);
        CQuickReportHost host(m_stop);
        host.sweepsEnd = test.sweepsEnd;
        host.stopAfterSweepMs = test.stopAfterSweepMs;
        host.commandsFail = test.commandsFail;
        EXPECT_EQ(Run(host, kQuickReportOpenPage), test.completes);
        EXPECT_TRUE(host.calibrated);
        EXPECT_EQ(host.offset, 7.5);
        EXPECT_EQ(host.trigger, 0.02);
        const std::string log = Read(".log");
        if (*test.logLine)
        {
            EXPECT_NE(log.find(test.logLine), std::string::npos) << log;
        }
        else
        {
            EXPECT_EQ(log.find("Error:"), std::string::npos) << log;
        }
        // The output is silenced at the end, and the window is asked to restart.
        ASSERT_FALSE(host.generatorRecords.empty());
        EXPECT_EQ(host.generatorRecords.back().m_output_on, 0);
        EXPECT_EQ(host.restarts, 1);
        EXPECT_EQ(host.freeFilterEnabled, 0);
        // A sweep left running is stopped: once for each that did not end of itself.
        EXPECT_EQ(host.sweepStops, test.sweepsEnd ? 0 : 1);
        fs::remove_all(m_folder);
    }
}

// A window closed while the report sweeps takes no generator record any more: the generator is
// silenced all the same.
// Digital silence (a loop without noise) has no level: the silence and the dynamic read "--".
TEST_F(QuickReportRunTest, DigitalSilenceReadsDashesForItsLevelAndTheDynamic)
{
    CQuickReportHost host(m_stop);
    host.silenceMeanSquare = 0.0;
    Run(host, 0);
    const std::string log = Read(".log");
    EXPECT_NE(log.find("Silence level --dB\nDynamic --dB\n"), std::string::npos) << log;
}

// A loop that carries nothing at all (a cable pulled, a muted card) has no level, no distortion and
// no harmonics: the report says so with "--", as the window's readouts do, and never prints an
// infinite or undefined number ("-inf", "nan") for them.
TEST_F(QuickReportRunTest, ASilentLoopReadsDashesWhereItHasNoLevel)
{
    CQuickReportHost host(m_stop);
    host.silent = true;
    host.silenceMeanSquare = host.sineMeanSquare = host.signalMeanSquare = 0.0;
    host.device = [](double, double, SweepResultTable& point)
    { point.m_rows[SweepResultTable::kRowPeakLevel][0] = -HUGE_VAL; };
    ASSERT_TRUE(Run(host, 0));
    for (const char* extension : {".log", ".htm"})
    {
        SCOPED_TRACE(extension);
        std::string text = Read(extension);
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    }
    const std::string log = Read(".log");
    EXPECT_NE(log.find("THD+N: --dB \n<BR>THD: --dB \n<BR>RMS: --dB \n<BR>peak (FFT): --dB"),
              std::string::npos)
        << log;
    const std::string page = Read(".htm");
    EXPECT_NE(page.find("Spectral analysis at minimum THD --dB : level -30.00dB"), std::string::npos) << page;
    // Every level of the sweep tables and of the harmonics reads "--"; the percentages are 0.
    const std::vector<std::string> rows = Rows(page);
    ASSERT_EQ(rows.size(), 5u + 5u + 6u);
    const std::vector<std::string> sweepRow = Cells(rows[1]);
    EXPECT_EQ(sweepRow, (std::vector<std::string>{"-30.00", "--", "--", "--", "0.00000", "--", "0.00000"}))
        << rows[1];
    const std::vector<std::string> harmonicRow = Cells(rows.back());
    ASSERT_EQ(harmonicRow.size(), 5u) << rows.back();
    EXPECT_EQ(harmonicRow[2], "--");
    EXPECT_EQ(harmonicRow[3], "--");
    EXPECT_EQ(harmonicRow[4], "--");
}

TEST_F(QuickReportRunTest, AWindowClosedWhileItSweepsLeavesTheGeneratorSilent)
{
    CQuickReportHost host(m_stop);
    host.sweepsEnd = false;
    host.stopAfterSweepMs = 1000;
    host.stopWith = kWizardWindowClosing;
    EXPECT_FALSE(Run(host, kQuickReportOpenPage));
    std::string last;
    for (const std::string& command : host.commands)
        if (command.rfind("GeneratorOnOff", 0) == 0)
            last = command;
    EXPECT_EQ(last, "GeneratorOnOff 1") << "the generator is left sounding";
    EXPECT_TRUE(host.opened.empty());
}

TEST_F(QuickReportRunTest, ASweepThatDoesNotEndIsGivenUpAfterItsStepsAndTheAllowance)
{
    CQuickReportHost host(m_stop);
    host.sweepsEnd = false;
    EXPECT_FALSE(Run(host, 0));
    EXPECT_EQ(host.sweepsStarted, 1) << "the level sweep is not started after the frequency sweep failed";
    // 4 steps of 400 ms, 2 s each on top and 30 s in all: 39.6 s after the start; the script's other
    // waits before it take less than a minute.
    EXPECT_GE(host.elapsedMs, 39600);
    EXPECT_LT(host.elapsedMs, 39600 + 60000);
    EXPECT_NE(Read(".log").find("Error: the step \"Frequency Sweep\" timed out"), std::string::npos);
    EXPECT_TRUE(host.opened.empty()) << "the remote report opens no page";
}

TEST_F(QuickReportRunTest, AFinishedReportHoldsBothSweepTablesAndTheHarmonicsAndOpensThePageFromTheMenu)
{
    CQuickReportHost host(m_stop);
    ASSERT_TRUE(Run(host, kQuickReportOpenPage)) << Read(".log");
    EXPECT_EQ(host.sweepsStarted, 2);
    const std::string page = Read(".htm");
    const std::vector<std::string> rows = Rows(page);
    // Two sweep tables of 4 steps and the harmonics table of 5, each with its header.
    EXPECT_EQ(rows.size(), 5u + 5u + 6u);
    EXPECT_NE(page.find("<TD> Level [dB] </TD>"), std::string::npos);
    EXPECT_NE(page.find("<TD> Frequency </TD>"), std::string::npos);
    // The smallest THD (0.001) lies at -10 dB: the spectrum there, and the generator set to it.
    EXPECT_NE(page.find("Spectral analysis at minimum THD -60.00dB : level -10.00dB"), std::string::npos);
    EXPECT_TRUE(host.HasCommand("SetGeneratorLevel -10"));
    EXPECT_TRUE(host.HasCommand("SetCalibrationOffset"));
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0], (m_folder / kQuickReportFolder / "Sweep Report.htm").string());
}

}  // namespace
