/*
 * Drives a production measurement from start to finish against a scripted operator station and
 * compares what was shown, logged and traced with exact texts. A limit folder inside a temporary
 * home holds the small text files that switch tests on, and the fixture supplies a flat MLS
 * response and a good sweep that individual tests then spoil. BeginProductionRun settles the log,
 * checks the limit files and judges the MLS response; FinishProductionRun judges the sweep and
 * writes the summary. Both work on the same ProdTestRunState, which carries the log path, the MLS
 * result and the measurement number from one unit to the next. Limit files must therefore be
 * written before the call that reads them.
 */
#include "applications/ProdTestRun.h"

#include "dsp/ThdResults.h"
#include "tests/support/TempHome.h"
#include "view/ProdTestItems.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing trace shows up as a text
// mismatch and not as an error of its own.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Records what the run shows and answers the log question from a list.
class FakeStation : public CProdTestStation
{
public:
    void ShowMessage(const std::string& text, bool error) override
    {
        // The severity becomes part of the text, so one comparison of the event list checks
        // wording, severity and order together.
        events.push_back((error ? "error: " : "info: ") + text);
    }
    std::string AskLogPath() override
    {
        events.push_back("ask log");
        // An empty answer plays the operator's cancel.
        return logAnswer;
    }
    void ShowVerdict(bool passed, const std::string& title, const std::string& details) override
    {
        events.push_back((passed ? "PASS " : "FAIL ") + title + ": " + details);
    }
    // Kept apart from the events: a verdict may go to the log without a window, and the tests need
    // to tell the two apart.
    void AppendToLog(const std::string& text) override { log += text; }
    // Returns at once, so pauses in a run cost the tests no time.
    void Wait(int) override {}

    std::string logAnswer = "unit.log";
    std::vector<std::string> events;
    std::string log;
};

class ProdTestRunTest : public testsupport::TempHomeTest
{
protected:
    ProdTestRunTest()
    {
        m_items.m_strLimitFolder = (m_home.Root() / "limits").string();
        // An ofstream creates no folders, so without this Write would silently produce nothing.
        fs::create_directories(m_items.m_strLimitFolder);
        // A flat 2-channel MLS response at 0 dB, 10 Hz apart up to 20 kHz.
        m_power.assign(2 * kPoints, 1.0f);
    }
    void Write(int code, const std::string& text) const
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the next call reads it. An existing file is replaced.
        std::ofstream(m_items.GetLimitFilePath(code)) << text;
    }
    // Built anew for each run, so a change made to m_power beforehand reaches the next
    // BeginProductionRun.
    ProdMlsData Mls() const { return {m_power, 2, kPoints, 10.0}; }
    // A good 2-channel sweep at -20 dB with 0.1 % THD and 0.2 % THD+N.
    static CThdResults Sweep()
    {
        CThdResults table;
        table.m_pointCount = 3;
        table.m_channelCount = 2;
        table.m_frequencies = {100.0, 1000.0, 10000.0};
        // Six cells are 2 channels times 3 points, one channel after the other: index 4 is channel
        // 2 at 1000 Hz.
        table.m_rms.assign(6, 0.1);
        table.m_thd.assign(6, 0.001);
        table.m_thdN.assign(6, 0.002);
        return table;
    }
    fs::path Trace() const { return fs::path(m_items.m_strLimitFolder) / "QC_trace.log"; }

    // Bins 0 to 2000 at 10 Hz spacing end at 20000 Hz.
    static constexpr int kPoints = 2001;
    CProdTestItems m_items;
    // Linear power, channel 2 starting at index kPoints. A level in dB is 10 * log10(power), so
    // 1.0 is 0 dB.
    std::vector<float> m_power;
    FakeStation m_station;
    ProdTestRunState m_state;
};

TEST_F(ProdTestRunTest, InteractiveRunAsksForTheLogAndCancelAbandonsIt)
{
    // One usable curve keeps the limit check quiet, leaving the log question as the only event.
    Write(2, "20 1\n20000 1\n");
    m_station.logAnswer = "";
    EXPECT_FALSE(BeginProductionRun(m_state, m_items, Mls(), m_station));
    EXPECT_EQ(m_station.events, (std::vector<std::string>{"ask log"})) << "asked once, nothing else";
    EXPECT_EQ(m_state.productionMode, 0);

    m_station.events.clear();
    m_station.logAnswer = "unit.log";
    EXPECT_TRUE(BeginProductionRun(m_state, m_items, Mls(), m_station));
    EXPECT_EQ(m_state.logPath, "unit.log");
    EXPECT_EQ(m_state.productionMode, 1);
    EXPECT_EQ(m_station.events, (std::vector<std::string>{"ask log"}));
    EXPECT_FALSE(fs::exists(Trace())) << "the interactive mode keeps no trace";
}

TEST_F(ProdTestRunTest, UnusableLimitFileAbandonsTheRunAndMissingOnesOnlyInform)
{
    // The folder is still empty here: that is worth a notice, but the run goes on.
    EXPECT_TRUE(BeginProductionRun(m_state, m_items, Mls(), m_station));
    EXPECT_EQ(m_station.events, (std::vector<std::string>{"ask log", "info: No limit file were found"}));

    m_station.events.clear();
    // The frequency falls from 1000 to 100, which makes the curve unusable and stops the run after
    // the log question.
    Write(4, "1000 -3\n100 -3\n");
    EXPECT_FALSE(BeginProductionRun(m_state, m_items, Mls(), m_station));
    EXPECT_EQ(m_station.events, (std::vector<std::string>{"ask log", "error: Limit file is not monotonic: " +
                                                                         m_items.GetLimitFilePath(4)}));
}

TEST_F(ProdTestRunTest, MlsFailureShowsTheWindowKeepsTheResultAndDumpsTheResponses)
{
    Write(6, "100 -3\n10000 -3\n");
    Write(7, "100 3\n10000 3\n");
    // Two reference points are one too many. The run reports this and continues without a
    // reference, hence the offset of 0.00 dB in the message below.
    Write(8, "1000 0\n2000 0\n");
    m_power[kPoints + 200] = 0.1f;  // channel 2, -10 dB at 2 kHz
    // A failed MLS check still returns true: the unit is bad, but the run is not abandoned.
    EXPECT_TRUE(BeginProductionRun(m_state, m_items, Mls(), m_station));
    const std::string message =
        "QC lower MLS frequency response test failed at CH#2 2000.00Hz result -10.00dB offset  0.00dB limit "
        "-3.00dB";
    EXPECT_EQ(m_station.events, (std::vector<std::string>{"ask log", "error: OC invalid reference point file",
                                                          "FAIL MLS Frequency Response: " + message}));
    EXPECT_EQ(m_state.mlsPassed, 0);
    EXPECT_EQ(m_state.mlsFailureKind, kProdFailLower);
    EXPECT_EQ(m_state.mlsMessage, message);
    // Both channels are dumped, one line per point, although only channel 2 failed.
    for (int channel = 1; channel <= 2; ++channel)
    {
        const std::string dump = ReadAll(MlsDumpPath(m_items, channel));
        EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), kPoints) << channel;
    }

    // A good unit clears the result of the last one.
    m_power[kPoints + 200] = 1.0f;
    m_station.events.clear();
    EXPECT_TRUE(BeginProductionRun(m_state, m_items, Mls(), m_station));
    EXPECT_EQ(m_state.mlsPassed, 1);
    EXPECT_EQ(m_state.mlsFailureKind, -1);
    EXPECT_EQ(m_state.mlsMessage, "");
}

TEST_F(ProdTestRunTest, InteractiveEvaluationShowsEachFailureAndTheSummary)
{
    Write(2, "20 1\n20000 1\n");
    Write(9, "1\n");
    ProdSweepState sweep;
    sweep.polarity = {500.0, 490.0};
    // The state is untouched since its construction, and in that state the verdicts go to windows.
    ProdEvaluation evaluation = FinishProductionRun(m_state, Sweep(), m_items, sweep, m_station);
    EXPECT_FALSE(evaluation.failed);
    EXPECT_EQ(m_station.events, (std::vector<std::string>{"PASS passed: QC all tests passed"}));
    EXPECT_EQ(m_station.log,
              "THD+N CH1: passed\nTHD+N CH2: passed\nPolarity CH1: passed\nPolarity CH2: "
              "passed\nQC all tests passed\n");

    // One channel inverted: its polarity fails, the window shows it, no "passed" window.
    m_station = FakeStation();
    sweep.polarity = {500.0, -490.0};
    // With this word only the polarity is judged, so the THD+N lines are absent from the log
    // although the limit file is still there.
    sweep.qcWord = kQcWordPolarityFailed;
    evaluation = FinishProductionRun(m_state, Sweep(), m_items, sweep, m_station);
    EXPECT_EQ(evaluation.channelFailed, (std::vector<bool>{false, true}));
    EXPECT_EQ(
        m_station.events,
        (std::vector<std::string>{"FAIL Polarity: QC polarity test failed CH#2 mean: -4.900000e+02 pol: 1"}));
    EXPECT_EQ(
        m_station.log,
        "Polarity CH1: passed\nQC polarity test failed CH#2 mean: -4.900000e+02 pol: 1\nQC Test failed\n");

    // Nothing to test: neither summary nor window.
    m_station = FakeStation();
    // The sweep still holds the inverted channel, so the silence comes from the disabled items
    // alone.
    m_items.EnableAll(0);
    FinishProductionRun(m_state, Sweep(), m_items, sweep, m_station);
    EXPECT_TRUE(m_station.events.empty());
    EXPECT_EQ(m_station.log, "");
}

TEST_F(ProdTestRunTest, TraceModeNumbersTheUnitsAndHoldsEveryVerdict)
{
    Write(2, "20 1\n20000 1\n");
    Write(6, "100 -3\n10000 -3\n");
    // A measurement number set beforehand selects the trace mode; it is also the number of the
    // first unit.
    m_state.measurementNumber = 1;
    ProdSweepState sweep;
    std::string expected;
    for (int unit = 1; unit <= 3; ++unit)
    {
        CThdResults table = Sweep();
        if (unit == 2)
            table.m_thdN[4] = 0.03;  // 3 % at 1 kHz on channel 2
        // One state serves all three units, so the number must advance by itself: 1, 2, 3, and 4
        // waiting at the end.
        ASSERT_TRUE(BeginProductionRun(m_state, m_items, Mls(), m_station));
        FinishProductionRun(m_state, table, m_items, sweep, m_station);
        expected += "Passed::new Measurement #" + std::to_string(unit) + " *******\n" +
                    "Passed::QC MLS frequency response CH#1: passed\n"
                    "Passed::QC MLS frequency response CH#2: passed\n"
                    "Passed::THD+N CH1: passed\n";
        // Unit 2 exceeds the 1 % limit with 3 %; unit 3 passes again, so nothing of the failure is
        // carried over.
        expected += unit == 2 ? "failed::QC THD+N failed at CH#2 1000.00Hz result 3.00000% limit 1.00000%\n"
                                "failed::QC Test failed\n"
                              : "Passed::THD+N CH2: passed\nPassed::QC all tests passed\n";
    }
    EXPECT_EQ(m_state.measurementNumber, 4);
    EXPECT_EQ(m_state.logPath, kProdTraceModeLog);
    EXPECT_EQ(ReadAll(Trace()), expected);
    EXPECT_TRUE(m_station.events.empty()) << "an unattended station shows nothing";
}

TEST_F(ProdTestRunTest, TraceThatCannotBeWrittenIsReportedOncePerStep)
{
    Write(2, "20 1\n20000 1\n");
    // Opening a folder for appending fails, whatever rights the user has.
    fs::create_directories(Trace());  // a folder where the trace should be
    m_state.measurementNumber = 5;
    ASSERT_TRUE(BeginProductionRun(m_state, m_items, Mls(), m_station));
    FinishProductionRun(m_state, Sweep(), m_items, {}, m_station);
    // BeginProductionRun loses the line with the number; FinishProductionRun loses two THD+N
    // verdicts and the summary, reported together as 3 lines.
    ASSERT_EQ(m_station.events.size(), 2u);
    EXPECT_EQ(m_station.events[0],
              "error: The QC trace cannot be written: " + Trace().string() + " (1 lines lost)");
    EXPECT_EQ(m_station.events[1],
              "error: The QC trace cannot be written: " + Trace().string() + " (3 lines lost)");
}

}  // namespace
