/*
 * Checks the decisions behind a production test one function at a time: limit file validation, the
 * reference point, the MLS and sweep verdicts, the trace, the stored item settings and the
 * passcode. Most tests write small limit files into a temporary folder, build a measurement in
 * memory and compare complete message texts, so a changed word or number format fails here. A
 * limit file's code ties it to an item, and CProdTestItems supplies both its path and its enabled
 * flag. Large tests run a table of cases through one loop, where the folder is emptied before a
 * new case because a leftover file would switch on another test.
 */
#include "applications/ProdTest.h"

#include "dsp/ThdResults.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"
#include "view/ProdTestItems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{

// Reads as empty when the file cannot be opened, so a missing trace fails the text comparison.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A limit folder of its own in a temporary home.
class ProdTestFixture : public testsupport::TempHomeTest
{
protected:
    ProdTestFixture()
    {
        m_items.m_strLimitFolder = (m_home.Root() / "limits").string();
        // Must exist before the first Write, since opening an output file does not create its
        // folder.
        std::filesystem::create_directories(m_items.m_strLimitFolder);
    }

    void Write(int code, const std::string& text) const
    {
        // The stream is a temporary and closes with the statement, so a reader called next sees
        // the whole text.
        std::ofstream(m_items.GetLimitFilePath(code)) << text;
    }

    // Empties the limit folder and writes the files given.
    void WriteOnly(const std::vector<std::pair<int, std::string>>& files) const
    {
        // Files of an earlier case would otherwise add verdicts to this one. The folder is made
        // again because Write needs it.
        std::filesystem::remove_all(m_items.m_strLimitFolder);
        std::filesystem::create_directories(m_items.m_strLimitFolder);
        for (const auto& [code, text] : files)
            Write(code, text);
    }

    // A sweep table: points at the frequencies, every channel with the RMS, THD and THD+N given.
    static CThdResults Table(const std::vector<double>& frequencies, int channels, double rms, double thd,
                             double thdN)
    {
        CThdResults table;
        table.m_pointCount = static_cast<int>(frequencies.size());
        table.m_channelCount = channels;
        table.m_frequencies = frequencies;
        // The cells lie channel after channel: point p of channel c, both from 0, is at c * points
        // + p. With 3 points, index 4 is the second point of channel 2.
        const std::size_t cells = frequencies.size() * static_cast<std::size_t>(channels);
        table.m_rms.assign(cells, rms);
        table.m_thd.assign(cells, thd);
        table.m_thdN.assign(cells, thdN);
        return table;
    }

    // Keeps the order of the verdicts, so comparing the result also pins the sequence in which the
    // tests are evaluated.
    static std::vector<std::string> Messages(const ProdEvaluation& evaluation)
    {
        std::vector<std::string> messages;
        for (const ProdVerdict& verdict : evaluation.verdicts)
            messages.push_back(verdict.message);
        return messages;
    }

    // Used with its default flags, which have the items enabled. A SetEnabled call lasts for the
    // rest of the test, across its cases.
    CProdTestItems m_items;
};

using ProdLimitFileCheckTest = ProdTestFixture;

// The check stops at the first unusable file, and its order is not that of the codes: with both 1
// and 6 damaged, file 6 is the one reported.
TEST_F(ProdLimitFileCheckTest, FindsTheFirstBadCurveFileInItsOrder)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, std::string>> files;
        ProdLimitCheck result;
        // Code of the file the message must name, 0 when it names none.
        int badCode;
    };
    // In a curve file the first column is the frequency and the second the limit. Only frequencies
    // must be positive and must not fall, so limits of -3 are fine and 1000 may appear twice to
    // form a step. A single pair is not checked at all: "0 1" passes. A good sensitivity file
    // alone still counts as no file found, because that result is about curves, yet a damaged one
    // is reported.
    const Case cases[] = {
        {"no file at all", {}, ProdLimitCheck::NoneFound, 0},
        {"good curves", {{2, "20 1\n20000 1\n"}, {4, "20 -3\n1000 -3\n20000 -3\n"}}, ProdLimitCheck::Ok, 0},
        {"equal neighbours are allowed", {{1, "20 1\n1000 1\n1000 2\n20000 2\n"}}, ProdLimitCheck::Ok, 0},
        {"falling frequency", {{2, "20 1\n1000 1\n500 1\n"}}, ProdLimitCheck::NotMonotonic, 2},
        {"zero frequency", {{5, "0 3\n1000 3\n20000 3\n"}}, ProdLimitCheck::NonPositive, 5},
        {"negative frequency", {{13, "-10 3\n1000 3\n"}}, ProdLimitCheck::NonPositive, 13},
        {"one pair is not checked", {{1, "0 1\n"}}, ProdLimitCheck::Ok, 0},
        {"MLS files come before THD",
         {{1, "50 1\n20 1\n"}, {6, "0 -3\n100 -3\n"}},
         ProdLimitCheck::NonPositive,
         6},
        {"only files of the checked items count", {{3, "1000 -10 10\n"}}, ProdLimitCheck::NoneFound, 0},
        {"comment lines are skipped", {{12, "# sizes\n100 8192\n1000 4096\n"}}, ProdLimitCheck::Ok, 0},
        // A file of an enabled item that gives no value would leave its test out of every unit.
        {"empty curve file", {{4, ""}, {5, "20 3\n20000 3\n"}}, ProdLimitCheck::NoValues, 4},
        {"decimal commas", {{5, "100,0 1,5\n10000,0 1,5\n"}}, ProdLimitCheck::NoValues, 5},
        {"sensitivity without its limits",
         {{2, "20 1\n20000 1\n"}, {3, "1000\n"}},
         ProdLimitCheck::NoValues,
         3},
        {"damaged sensitivity file alone", {{3, "x\n"}}, ProdLimitCheck::NoValues, 3},
        {"polarity file without a number", {{9, "positive\n"}}, ProdLimitCheck::NoValues, 9},
        {"empty balance file", {{10, "\n"}}, ProdLimitCheck::NoValues, 10},
        {"empty reference file", {{8, ""}}, ProdLimitCheck::NoValues, 8},
        {"routing counts by its presence", {{11, ""}}, ProdLimitCheck::NoneFound, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteOnly(c.files);
        const ProdLimitCheckResult check = CheckLimitFiles(m_items);
        EXPECT_EQ(check.result, c.result);
        // Code 0 belongs to the cases without a bad file, whose messages hold no path.
        const std::string path = c.badCode ? m_items.GetLimitFilePath(c.badCode) : std::string();
        switch (c.result)
        {
            case ProdLimitCheck::Ok:
                EXPECT_EQ(check.message, "");
                break;
            case ProdLimitCheck::NoneFound:
                EXPECT_EQ(check.message, "No limit file were found");
                break;
            case ProdLimitCheck::NotMonotonic:
                EXPECT_EQ(check.message, "Limit file is not monotonic: " + path);
                break;
            case ProdLimitCheck::NonPositive:
                EXPECT_EQ(check.message, "Limit file contains zero or negative values: " + path);
                break;
            case ProdLimitCheck::NoValues:
                EXPECT_EQ(check.message, "Limit file holds no values: " + path);
                break;
        }
        // Only a file that is there but unusable stops a run. Having no files at all does not.
        EXPECT_EQ(check.AbandonsRun(),
                  c.result != ProdLimitCheck::Ok && c.result != ProdLimitCheck::NoneFound);
    }
    // The file of a disabled item is not read by any test: it may be empty.
    WriteOnly({{4, ""}, {5, "20 3\n20000 3\n"}});
    // The same two files gave NoValues for code 4 in the table above; the flag alone makes the
    // difference.
    m_items.SetEnabled(4, 0);
    EXPECT_EQ(CheckLimitFiles(m_items).result, ProdLimitCheck::Ok);
}

TEST_F(ProdLimitFileCheckTest, ReferenceFileWithTwoPointsIsInvalidAndADisabledOneGivesNone)
{
    // One pair: the frequency at which the level is taken and the level to be met there.
    Write(8, "1000 90\n");
    ProdReference reference = ReadReferencePoint(m_items);
    EXPECT_FALSE(reference.invalid);
    EXPECT_DOUBLE_EQ(reference.frequency, 1000.0);
    EXPECT_DOUBLE_EQ(reference.level, 90.0);

    // The file stays in place, so the missing frequency comes from the flag.
    m_items.SetEnabled(8, 0);
    reference = ReadReferencePoint(m_items);
    EXPECT_FALSE(reference.HasFrequency());

    m_items.SetEnabled(8, 1);
    // With two points there is no single reference. The invalid flag tells this apart from a good
    // file, and no frequency is handed on that could shift a response.
    Write(8, "1000 90\n2000 91\n");
    reference = ReadReferencePoint(m_items);
    EXPECT_TRUE(reference.invalid);
    EXPECT_FALSE(reference.HasFrequency());
}

// --- MLS check ---

struct MlsCase
{
    const char* what;
    double levelDb;  // of the whole response
    double dipHz;    // a 1-point deviation (0: none)
    double dipDb;
    bool withReference;  // reference 1000 Hz at 0 dB
    // Expected for channel 1 only; the expectation for channel 2 is worked out in the loop.
    int failureKind;
    const char* message;  // expected message of channel 1 (null: not compared)
};

TEST(ProdMlsCheckTest, ChecksEachChannelAgainstTheCurvesWithAndWithoutReference)
{
    // 1 Hz spacing up to 4 kHz; limits +-3 dB from 100 Hz to 3 kHz.
    const int points = 4001;
    // With 1 Hz between bins, the bin index equals the frequency in Hz.
    const double df = 1.0;
    // Frequencies first, then the limits in dB.
    ProdLimitCurve lower{{100.0f, 3000.0f}, {-3.0f, -3.0f}};
    ProdLimitCurve upper{{100.0f, 3000.0f}, {3.0f, 3.0f}};
    // The reference subtracts the response's own level at 1000 Hz. A device at 10 dB fails the +3
    // dB limit at 100 Hz, the first tested bin, but is flat at 0 dB once shifted. With a further
    // dip of -5 dB at 1500 Hz it reads 5 dB before and -5 dB after the shift of 10 dB, which is
    // below -3 dB. The deviation at 3500 Hz lies past the last curve point at 3000 Hz and is not
    // judged.
    const MlsCase cases[] = {
        {"flat inside", 0.0, 0.0, 0.0, false, kProdFailNone, nullptr},
        {"dip below the lower limit", 0.0, 2000.0, -6.0, false, kProdFailLower,
         "QC lower MLS frequency response test failed at CH#1 2000.00Hz result -6.00dB offset  0.00dB limit "
         "-3.00dB"},
        {"peak above the upper limit", 0.0, 500.0, 4.0, false, kProdFailUpper,
         "QC upper MLS frequency response test failed at CH#1 500.00Hz result  4.00dB offset  0.00dB limit  "
         "3.00dB"},
        {"louder device without reference", 10.0, 0.0, 0.0, false, kProdFailUpper,
         "QC upper MLS frequency response test failed at CH#1 100.00Hz result 10.00dB offset  0.00dB limit  "
         "3.00dB"},
        {"louder device with reference", 10.0, 0.0, 0.0, true, kProdFailNone, nullptr},
        {"reference keeps the dip", 10.0, 1500.0, -5.0, true, kProdFailLower,
         "QC lower MLS frequency response test failed at CH#1 1500.00Hz result -5.00dB offset 10.00dB limit "
         "-3.00dB"},
        {"deviation outside the curves' range is not tested", 0.0, 3500.0, -40.0, false, kProdFailNone,
         nullptr},
    };
    for (const MlsCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Channel 2 stays flat at the level: its verdict is its own.
        std::vector<float> power(2 * points, static_cast<float>(std::pow(10.0, c.levelDb / 10.0)));
        // Zero power has no finite level in dB. Bin 0 lies below the curves' start at 100 Hz, so
        // it must not influence a verdict.
        power[0] = 0.0f;  // DC of an AC-coupled device
        // Levels add in dB before the conversion to power: a dip of -6 dB at level 0 gives
        // 10^(-0.6), about 0.25.
        if (c.dipHz > 0.0)
            power[static_cast<std::size_t>(c.dipHz / df)] =
                static_cast<float>(std::pow(10.0, (c.levelDb + c.dipDb) / 10.0));
        // Without a frequency it means no reference, and the offset stays 0 dB.
        ProdReference reference;
        if (c.withReference)
            reference.frequency = 1000.0;
        const ProdMlsResult result = CheckMlsResponse(power, 2, points, df, lower, upper, reference);
        // The channels are indexed below, so a skipped check has to end the test here.
        ASSERT_FALSE(result.skipped);
        ASSERT_EQ(result.channels.size(), 2u);
        EXPECT_EQ(result.channels[0].failureKind, c.failureKind);
        if (c.message)
        {
            EXPECT_EQ(result.channels[0].message, c.message);
        }
        // Channel 2 has the level but not the dip, so it fails only when the 10 dB are not taken
        // out by the reference.
        const bool secondFails = c.levelDb > 3.0 && !c.withReference;
        EXPECT_EQ(result.channels[1].failureKind, secondFails ? kProdFailUpper : kProdFailNone);
        // One failing channel is enough to fail the unit.
        EXPECT_EQ(result.passed, c.failureKind == kProdFailNone && !secondFails);
    }
}

TEST(ProdMlsCheckTest, WithoutCurvesTheCheckIsSkippedAndOneCurveSuffices)
{
    std::vector<float> power(100, 1.0f);
    // A skipped check also reports passed as false, so a caller has to look at skipped before
    // reading that as a failure.
    const ProdMlsResult none = CheckMlsResponse(power, 1, 100, 10.0, {}, {}, {});
    EXPECT_TRUE(none.skipped);
    EXPECT_FALSE(none.passed);
    EXPECT_TRUE(none.channels.empty());

    // The response covers 0 to 990 Hz at 0 dB, so it fails from the point where this limit climbs
    // past 0 dB. A missing upper curve is simply not tested.
    const ProdLimitCurve lowerOnly{{20.0f, 900.0f}, {-1.0f, 1.0f}};  // rises above 0 dB on the way
    const ProdMlsResult result = CheckMlsResponse(power, 1, 100, 10.0, lowerOnly, {}, {});
    ASSERT_EQ(result.channels.size(), 1u);
    EXPECT_EQ(result.channels[0].failureKind, kProdFailLower);
    // Interpolated on a logarithmic axis: 0 dB is reached at sqrt(20 * 900) = 134 Hz.
    EXPECT_EQ(result.channels[0].message.substr(0, 53),
              "QC lower MLS frequency response test failed at CH#1 1");
    // 140 Hz is the first 10 Hz bin past the crossing; the limit there is about 0.02 dB, while at
    // 130 Hz it is still below 0. Interpolation on a linear axis would cross only at 460 Hz.
    EXPECT_NE(result.channels[0].message.find("140.00Hz"), std::string::npos) << result.channels[0].message;
}

// --- evaluation after the sweep ---

using ProdEvaluationTest = ProdTestFixture;

TEST_F(ProdEvaluationTest, ThdNRatioJustAboveOnePercentFailsWithTheMessage)
{
    Write(2, "20 1\n20000 1\n");
    CThdResults table = Table({100.0, 1000.0, 10000.0}, 1, 1.0, 0.001, 0.005);
    // The table holds ratios and the limit file percent: 0.0105 is 1.05 % against a limit of 1 %.
    table.m_thdN[1] = 0.0105;
    const ProdEvaluation evaluation = EvaluateProductionTest(table, m_items, {});
    EXPECT_EQ(evaluation.testsRun, 1);
    EXPECT_TRUE(evaluation.failed);
    ASSERT_EQ(evaluation.verdicts.size(), 1u);
    EXPECT_EQ(evaluation.verdicts[0].test, "THD+N");
    EXPECT_EQ(evaluation.verdicts[0].message,
              "QC THD+N failed at CH#1 1000.00Hz result 1.05000% limit 1.00000%");
    // The log is the verdict messages, one per line, followed by the summary line.
    EXPECT_EQ(evaluation.log,
              "QC THD+N failed at CH#1 1000.00Hz result 1.05000% limit 1.00000%\nQC Test failed\n");
}

TEST_F(ProdEvaluationTest, EachChannelGetsItsOwnVerdict)
{
    Write(1, "20 0.5\n20000 0.5\n");
    CThdResults table = Table({100.0, 1000.0}, 2, 1.0, 0.001, 0.002);
    // A ratio of 0.02 is 2 %, against 0.5 % in the file. The other cells hold 0.1 %.
    table.m_thd[1] = 0.02;  // channel 1, second point
    const ProdEvaluation evaluation = EvaluateProductionTest(table, m_items, {});
    EXPECT_EQ(Messages(evaluation),
              (std::vector<std::string>{"QC THD failed at CH#1 1000.00Hz result 2.00000% limit 0.50000%",
                                        "THD CH2: passed"}));
    EXPECT_EQ(evaluation.channelFailed, (std::vector<bool>{true, false}));
    EXPECT_TRUE(evaluation.failed);
}

TEST_F(ProdEvaluationTest, AChannelThatGaveNoSignalPassesNoTest)
{
    // The second channel of the unit stays silent: the sweep read an RMS of 0 and distortion
    // ratios of 0 (nothing measured) at every step. Its levels, taken relative to its own silent
    // reference point, would all be 0 dB.
    WriteOnly({{1, "20 1\n20000 1\n"},
               {2, "20 1\n20000 1\n"},
               {4, "20 -1\n20000 -1\n"},
               {5, "20 1\n20000 1\n"},
               {8, "1000 0\n"},
               {9, "1\n"},
               {10, "1000 1\n"}});
    CThdResults table = Table({100.0, 1000.0, 10000.0}, 2, 0.1, 0.001, 0.002);
    // Cells 3 to 5 are the three points of channel 2.
    for (int i = 3; i < 6; ++i)
    {
        table.m_rms[i] = 0.0;
        table.m_thd[i] = 0.0;
        table.m_thdN[i] = 0.0;
    }
    // The polarity test's pulse came back on the first channel only.
    ProdSweepState sweep;
    // A mean of exactly 0 is not positive, so it does not meet the expected polarity 1.
    sweep.polarity = {512.0, 0.0};
    const ProdEvaluation evaluation = EvaluateProductionTest(table, m_items, sweep);
    EXPECT_EQ(Messages(evaluation),
              (std::vector<std::string>{
                  "THD+N CH1: passed",
                  "QC THD+N failed at CH#2 100.00Hz no signal measured limit 1.00000%",
                  "THD CH1: passed",
                  "QC THD failed at CH#2 100.00Hz no signal measured limit 1.00000%",
                  "Frequency Response upper CH#1: passed",
                  "Frequency Response lower CH#1: passed",
                  "QC lower frequency response test failed at CH#2 100.00Hz result -300.00dB limit -1.00dB",
                  "QC balance test failed at 1000.00Hz: no signal measured",
                  "Polarity CH1: passed",
                  "QC polarity test failed CH#2 mean: 0.000000e+00 pol: 1",
              }));
    // The balance is the device's verdict: it fails both channels.
    EXPECT_EQ(evaluation.channelFailed, (std::vector<bool>{true, true}));
    EXPECT_TRUE(evaluation.failed);
}

// One table covers the tests that work on the sweep, each row with its own limit files and sweep
// state. A row's expected messages also determine the expected log and whether any test ran.
TEST_F(ProdEvaluationTest, EachTestsDecisionAndMessage)
{
    // A 2-channel device at -20 dB (0.1), THD 0.1 %, THD+N 0.2 %, at 100 Hz, 1 kHz and 10 kHz.
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, std::string>> files;
        ProdSweepState state;
        // Applied to all three points of channel 2; channel 1 stays at 0.1, which is -20 dB.
        double channel2Rms;
        // In evaluation order. An empty list means that no test ran.
        std::vector<std::string> messages;
        std::vector<bool> channelFailed;
    };
    ProdSweepState swapped;
    // The flag makes the routing test fail. The two levels supply the message: 0.1 reads -20.00 dB
    // and 0.01 reads -40.00 dB.
    swapped.routingFlag = 1;
    swapped.routingLevel1 = 0.1;
    swapped.routingLevel2 = 0.01;
    ProdSweepState noThd;
    noThd.enableThd = false;
    ProdSweepState inverted;
    inverted.polarity = {512.0, -480.0};
    // Same pulse as the inverted state, but the word limits the evaluation to the polarity.
    ProdSweepState polarityWord = inverted;
    polarityWord.qcWord = kQcWordPolarityFailed;
    ProdSweepState positive;
    positive.polarity = {512.0, 480.0};
    // RMS values turn into dB as 20 * log10: 0.05 is -26.02 dB, 0.2 is -13.98 dB. With the
    // reference of -20 dB at 1000 Hz, channel 2 at 0 dB is moved down by 20 dB and stays under the
    // -17 dB limit; without it the same channel fails. The balance compares the channels: 0.105 to
    // 0.1 is 0.42 dB and passes, 0.2 to 0.1 is 6.02 dB and fails both. In the polarity file 0
    // counts like -1, as the "pol: -1" in its message shows.
    const Case cases[] = {
        {"THD+N within",
         {{2, "20 1\n20000 1\n"}},
         {},
         0.1,
         {"THD+N CH1: passed", "THD+N CH2: passed"},
         {false, false}},
        {"THD off in the settings", {{1, "20 0.01\n20000 0.01\n"}}, noThd, 0.1, {}, {false, false}},
        {"response within, both curves",
         {{4, "20 -23\n20000 -23\n"}, {5, "20 -17\n20000 -17\n"}},
         {},
         0.1,
         {"Frequency Response upper CH#1: passed", "Frequency Response lower CH#1: passed",
          "Frequency Response upper CH#2: passed", "Frequency Response lower CH#2: passed"},
         {false, false}},
        {"response of channel 2 too low",
         {{4, "20 -23\n20000 -23\n"}},
         {},
         0.05,
         {"Frequency Response lower CH#1: passed",
          "QC lower frequency response test failed at CH#2 100.00Hz result -26.02dB limit -23.00dB"},
         {false, true}},
        {"response with reference: louder channel shifted onto it",
         {{5, "20 -17\n20000 -17\n"}, {8, "1000 -20\n"}},
         {},
         1.0,
         {"Frequency Response upper CH#1: passed", "Frequency Response upper CH#2: passed"},
         {false, false}},
        {"response without reference: louder channel too high",
         {{5, "20 -17\n20000 -17\n"}},
         {},
         1.0,
         {"Frequency Response upper CH#1: passed",
          "QC upper frequency response test failed at CH#2 100.00Hz result  0.00dB limit -17.00dB"},
         {false, true}},
        {"sensitivity",
         {{3, "1000 -21 -19\n"}},
         {},
         0.2,
         {"Sensitivity CH1: passed",
          "QC sensitivity test failed CH#2 val:-13.979400dB Limit from -21.000000dB to -19.000000dB"},
         {false, true}},
        {"balance within", {{10, "1000 -1\n"}}, {}, 0.105, {"Balance: passed"}, {false, false}},
        {"balance off",
         {{10, "1000 1\n"}},
         {},
         0.2,
         {"QC balance test failed 6.02dB Limit 1.00dB"},
         {true, true}},
        {"routing",
         {{11, ""}},
         swapped,
         0.1,
         {"QC LR routing test failed CH#1: -20.00dB CH#2: -40.00dB"},
         {true, true}},
        {"routing good", {{11, ""}}, {}, 0.1, {"Routing: passed"}, {false, false}},
        {"one channel's polarity inverted",
         {{9, "1\n"}},
         inverted,
         0.1,
         {"Polarity CH1: passed", "QC polarity test failed CH#2 mean: -4.800000e+02 pol: 1"},
         {false, true}},
        {"QC word 9 gives the polarity only",
         {{9, "1\n"}, {2, "20 0.01\n20000 0.01\n"}, {10, "1000 1\n"}},
         polarityWord,
         0.2,
         {"Polarity CH1: passed", "QC polarity test failed CH#2 mean: -4.800000e+02 pol: 1"},
         {false, true}},
        {"polarity file -1 expects negative",
         {{9, "-1\n"}},
         positive,
         0.1,
         {"QC polarity test failed CH#1 mean: 5.120000e+02 pol: -1",
          "QC polarity test failed CH#2 mean: 4.800000e+02 pol: -1"},
         {true, true}},
        {"polarity file 0 expects negative",
         {{9, "0\n"}},
         inverted,
         0.1,
         {"QC polarity test failed CH#1 mean: 5.120000e+02 pol: -1", "Polarity CH2: passed"},
         {true, false}},
        {"polarity file without a number", {{9, "positive\n"}}, inverted, 0.1, {}, {false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteOnly(c.files);
        CThdResults table = Table({100.0, 1000.0, 10000.0}, 2, 0.1, 0.001, 0.002);
        // Index 3 is where channel 2 begins, after the three points of channel 1.
        for (int i = 0; i < 3; ++i)
            table.m_rms[3 + i] = c.channel2Rms;
        const ProdEvaluation evaluation = EvaluateProductionTest(table, m_items, c.state);
        EXPECT_EQ(Messages(evaluation), c.messages);
        EXPECT_EQ(evaluation.channelFailed, c.channelFailed);
        // The unit fails as soon as one channel does, including failures that are charged to both.
        const bool failed =
            std::find(c.channelFailed.begin(), c.channelFailed.end(), true) != c.channelFailed.end();
        EXPECT_EQ(evaluation.failed, failed);
        EXPECT_EQ(evaluation.testsRun > 0, !c.messages.empty());
        std::string log;
        for (const std::string& message : c.messages)
            log += message + "\n";
        // The summary line is written only when a test has run, so an evaluation without verdicts
        // leaves the log empty.
        if (!c.messages.empty())
            log += failed ? "QC Test failed\n" : "QC all tests passed\n";
        EXPECT_EQ(evaluation.log, log);
    }
}

TEST_F(ProdEvaluationTest, DisabledItemsAndEmptyFilesAreSkipped)
{
    Write(1, "20 0.01\n20000 0.01\n");
    // Only a comment line: the file is present but gives no curve to test against.
    Write(2, "# no pairs yet\n");
    m_items.SetEnabled(1, 0);
    // Distortion of 50 % would break either limit, so the absence of verdicts proves that neither
    // item was tested.
    const ProdEvaluation evaluation = EvaluateProductionTest(Table({1000.0}, 1, 1.0, 0.5, 0.5), m_items, {});
    EXPECT_EQ(evaluation.testsRun, 0);
    // Nothing tested is not a failure. Only testsRun tells this apart from a unit that passed.
    EXPECT_FALSE(evaluation.failed);
    EXPECT_TRUE(evaluation.verdicts.empty());
    EXPECT_EQ(evaluation.log, "");
}

TEST_F(ProdEvaluationTest, InvalidReferenceIsReportedAndTheResponseIsTestedWithoutOffset)
{
    Write(5, "20 -17\n20000 -17\n");
    // The second pair makes the reference invalid. The response is then judged as measured: an RMS
    // of 1.0 is 0 dB, above the limit of -17 dB.
    Write(8, "1000 0\n2000 0\n");
    const ProdEvaluation evaluation = EvaluateProductionTest(Table({1000.0}, 1, 1.0, 0, 0), m_items, {});
    EXPECT_TRUE(evaluation.invalidReference);
    EXPECT_EQ(
        Messages(evaluation),
        (std::vector<std::string>{
            "QC upper frequency response test failed at CH#1 1000.00Hz result  0.00dB limit -17.00dB"}));
}

// --- trace, item table, passcode ---

using QcTraceTest = ProdTestFixture;

TEST_F(QcTraceTest, TraceLivesInTheLimitFolderAndHoldsOneLinePerUnit)
{
    EXPECT_EQ(QcTracePath(m_items), std::filesystem::path(m_items.m_strLimitFolder) / "QC_trace.log");
    // Each call has to append: a call that replaced the file would leave only the last number.
    for (int number = 1; number <= 3; ++number)
        ASSERT_TRUE(AppendQcTrace(QcTracePath(m_items), false, QcNewMeasurementText(number)));
    // The second argument is true for a failure and selects the "failed::" prefix.
    ASSERT_TRUE(
        AppendQcTrace(QcTracePath(m_items), true, "QC polarity test failed CH#2 mean: -1e+00 pol: 1"));
    EXPECT_EQ(ReadAll(QcTracePath(m_items)),
              "Passed::new Measurement #1 *******\n"
              "Passed::new Measurement #2 *******\n"
              "Passed::new Measurement #3 *******\n"
              "failed::QC polarity test failed CH#2 mean: -1e+00 pol: 1\n");
    // Channels count from 1 in the dump's name, as they do in the messages.
    EXPECT_EQ(MlsDumpPath(m_items, 2), std::filesystem::path(m_items.m_strLimitFolder) / "FR_MLS_CH2");

    // No folder named: the user data folder.
    CProdTestItems unnamed;
    // The expected path is built from HOME at run time, so it follows the environment the test
    // runs in.
    EXPECT_EQ(QcTracePath(unnamed),
              std::filesystem::path(std::getenv("HOME")) / ".local/share/Halvek/QC_trace.log");
    EXPECT_TRUE(AppendQcTrace(QcTracePath(unnamed), false, "x"));
}

TEST_F(QcTraceTest, TraceThatCannotBeWrittenIsReported)
{
    // A file in the place of the parent folder: no folder can be created there, and no file can be
    // opened below it.
    std::ofstream(m_home.Root() / "plain") << "a file, not a folder";
    EXPECT_FALSE(AppendQcTrace(m_home.Root() / "plain" / "QC_trace.log", false, "x"));
    // Here the parent is fine, but the log's own name is taken by a folder. Both cases must return
    // false and not throw, because a station keeps measuring when its trace is lost.
    std::filesystem::create_directories(m_home.Root() / "folder.log");
    EXPECT_FALSE(AppendQcTrace(m_home.Root() / "folder.log", false, "x"));
}

using ProdTestItemsSettingsTest = testsupport::TempHomeTest;

TEST_F(ProdTestItemsSettingsTest, RegistrySectionRoundTrip)
{
    CProdTestItems items;
    EXPECT_EQ(items.IsEnabled(7), 1);
    // Codes start at 1, and 14 is already past the last item. The answer -1 means "no such item",
    // which is neither on nor off, so a plain truth test would take it for enabled.
    EXPECT_EQ(items.IsEnabled(14), -1);
    EXPECT_EQ(items.IsEnabled(-1), -1) << "unused slots hold -1 but are no item";
    // Two items switched off against the default, so that the stored values contain both states.
    items.SetEnabled(3, 0);
    items.SetEnabled(11, 0);
    // The space checks that the folder is stored and read back whole.
    items.m_strLimitFolder = "/srv/line 4/limits";
    ASSERT_TRUE(items.WriteProductionTestSettings());

    // A fresh object has none of the changes above, so they can only arrive through the stored
    // settings.
    CProdTestItems loaded;
    loaded.ReadProductionTestSettings();
    for (int code = 1; code <= CProdTestItems::kItemCount; ++code)
        EXPECT_EQ(loaded.IsEnabled(code), (code == 3 || code == 11) ? 0 : 1) << code;
    EXPECT_EQ(loaded.m_strLimitFolder, "/srv/line 4/limits");

    // The values live in the section under the item names.
    const platform::RegistryKey key = platform::RegistryKey::Open(CProdTestItems::kRegistryKey, false);
    ASSERT_TRUE(key);
    const auto value = key.ReadValue("Sensitivity");
    ASSERT_TRUE(value);
    // The flags are stored as numbers, not as text.
    EXPECT_EQ(value->type, platform::RegistryType::Dword);

    // Both the first and the last item must follow, which catches a loop that is off by one.
    loaded.EnableAll(0);
    EXPECT_EQ(loaded.IsEnabled(1), 0);
    EXPECT_EQ(loaded.IsEnabled(13), 0);
}

TEST_F(ProdTestItemsSettingsTest, MissingValuesKeepTheCurrentSettings)
{
    CProdTestItems items;
    // Differs from the default on purpose: a read that reset missing values to their defaults
    // would switch the item on again.
    items.SetEnabled(5, 0);
    items.m_strLimitFolder = "/kept";
    // This test has stored nothing, so the read finds no values to take over.
    items.ReadProductionTestSettings();
    EXPECT_EQ(items.IsEnabled(5), 0);
    EXPECT_EQ(items.IsEnabled(4), 1);
    EXPECT_EQ(items.m_strLimitFolder, "/kept");
    // Item 4 is a curve over frequency and has an axis to label; item 9 holds a single number and
    // gets an empty caption.
    EXPECT_EQ(CProdTestItems::GetXCaption(4), "Frequency [Hz]");
    EXPECT_EQ(CProdTestItems::GetXCaption(9), "");
}

TEST(ProdPasscodeTest, ComparesExactlyAndCaseSensitively)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };
    // The rejected texts differ by the case of one or all letters, a space at either end, or one
    // character too few or too many. Input is therefore neither trimmed nor compared by its
    // beginning, and an empty entry is refused.
    const Case cases[] = {{"talvoru", true},   {"Talvoru", false}, {"TALVORU", false}, {"talvoru ", false},
                          {" talvoru", false}, {"talvor", false},  {"", false},        {"talvorux", false}};
    // The quotes in the failure text make a leading or trailing space visible.
    for (const Case& c : cases)
        EXPECT_EQ(IsProductionPasscode(c.text), c.accepted) << '"' << c.text << '"';
}

}  // namespace
