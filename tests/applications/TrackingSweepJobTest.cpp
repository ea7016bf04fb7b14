// The sweep and logger workers against the fake host: a device of known response (a second-order
// high-pass at 100 Hz, 1 % THD) swept in frequency and level, a 2-D sweep, the stop request, and
// the data logger's rows as they come.
#include "applications/TrackingSweepJob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "FakeMeasurementHost.h"
#include "engine/SigGenSettings.h"

namespace
{

// |H| of a second-order Butterworth high-pass at fc.
double HighPassGain(double f, double fc)
{
    const double r = f / fc;
    return r * r / std::sqrt(1.0 + r * r * r * r);
}

class TrackingSweepJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.device = [](double f, double a, SweepResultTable& point)
        {
            for (int c = 0; c < 2; ++c)
            {
                const double g = HighPassGain(f, 100.0) * (c == 0 ? 1.0 : 0.5);
                point.m_rows[SweepResultTable::kRowRms][c] = a * g / std::sqrt(2.0);
                point.m_rows[SweepResultTable::kRowThd][c] = a > 0.0 ? 0.01 : 0.0;
                point.m_rows[SweepResultTable::kRowPeakLevel][c] = 20.0 * std::log10(a * g + 1e-30);
            }
        };
    }
    CFakeMeasurementHost host;
    std::atomic<int> stop{0};
    CThdResults table;
};

TEST_F(TrackingSweepJobTest, FrequencySweepFollowsTheDeviceAndEndsSilent)
{
    TrackingSweepSettings settings;
    settings.m_nSteps = 31;
    settings.m_dStartFrequency = 20.0;
    settings.m_dStopFrequency = 20000.0;
    settings.m_dSweepLevel = -6.0;
    settings.m_dTimePerStep = 500.0;
    const SweepPlan plan = MakeFrequencySweepPlan(settings);
    PrepareSweepTable(table, plan, 2, 48000.0, 5);
    ASSERT_TRUE(RunTrackingSweep(host, stop, plan, table));

    ASSERT_EQ(table.m_pointCount, 31);
    const double a = std::pow(10.0, -6.0 / 20.0);
    for (int p = 0; p < 31; ++p)
    {
        const double f = table.m_frequencies[static_cast<std::size_t>(p)];
        EXPECT_NEAR(f, 20.0 * std::pow(1000.0, p / 30.0), 1e-9 * f);
        EXPECT_NEAR(table.GetValue(CThdResults::kTypeRms, p, 0), a * HighPassGain(f, 100.0) / std::sqrt(2.0),
                    1e-12);
        EXPECT_NEAR(table.GetValue(CThdResults::kTypeRms, p, 1),
                    0.5 * a * HighPassGain(f, 100.0) / std::sqrt(2.0), 1e-12);
        EXPECT_NEAR(table.GetValue(CThdResults::kTypeThd, p, 0), 0.01, 1e-12);
    }
    // Each point waited its step; the tracking frequency followed and ended at 0.
    EXPECT_EQ(host.elapsedMs, 31 * 500);
    ASSERT_EQ(host.trackingFrequencies.size(), 32u);
    EXPECT_DOUBLE_EQ(host.trackingFrequencies.back(), 0.0);
    EXPECT_FALSE(host.GeneratorSounding());
    EXPECT_NE(host.generatorRecords.back().m_flags & kGeneratorRefresh, 0);
    EXPECT_NEAR(host.matrixLevel, a, 1e-12);
    ASSERT_EQ(host.finishedSweeps.size(), 1u);
    EXPECT_EQ(host.finishedSweeps[0], std::make_pair(0, true));
}

// Two inputs wired to the generator's two outputs, as the record plays them: a rectangular wave
// with its duty cycle, or a sine with the balance; `invert2` turns input 2 round, `swapped` crosses
// the wires.
bool TwoInputs(const CSigGen_settings& record, bool invert2, bool swapped, std::vector<float>& samples,
               int& channels, int& length)
{
    channels = 2;
    length = 4800;
    samples.assign(static_cast<std::size_t>(channels * length), 0.0f);
    const double b = record.m_balance;
    const double gain[2] = {b > 0.0 ? 1.0 - b : 1.0, b > 0.0 ? 1.0 : 1.0 + b};
    for (int i = 0; i < length; ++i)
    {
        const double phase = std::fmod(i * record.m_frequency / 48000.0, 1.0);
        const double v = record.m_mode == kGenModeRectangular ? (phase < record.m_pulse_width ? 1.0 : -1.0)
                                                              : std::sin(2.0 * M_PI * phase);
        for (int input = 0; input < 2; ++input)
        {
            const int output = swapped ? 1 - input : input;
            const double sign = input == 1 && invert2 ? -1.0 : 1.0;
            samples[static_cast<std::size_t>(input * length + i)] =
                static_cast<float>(sign * record.m_level * gain[output] * v);
        }
    }
    return true;
}

TEST(SweepChecks, PolarityOfAShortPulseAndItsLimit)
{
    std::vector<float> block(1000, -0.1f);
    std::fill(block.begin(), block.begin() + 100, 0.9f);  // a positive pulse of a tenth
    const std::vector<double> positive = BlockPolarity(block, 1, 1000);
    ASSERT_EQ(positive.size(), 1u);
    EXPECT_DOUBLE_EQ(positive[0], 800.0);
    for (float& v : block)
        v = -v;
    const std::vector<double> negative = BlockPolarity(block, 1, 1000);
    EXPECT_DOUBLE_EQ(negative[0], -800.0);
    // "0" asks for negative values, "1" or more for positive ones.
    EXPECT_TRUE(PolarityPasses(negative, 0));
    EXPECT_FALSE(PolarityPasses(positive, 0));
    EXPECT_TRUE(PolarityPasses(positive, 1));
    EXPECT_TRUE(PolarityPasses(positive, 5));
    EXPECT_FALSE(PolarityPasses({800.0, -800.0}, 1));
    EXPECT_TRUE(BlockPolarity(block, 2, 1000).empty()) << "a block too short for its channels";
}

struct CheckCase
{
    bool invert2;
    bool swapped;
    int limit;
    int qcWord;
    int pointsRead;
    int routingFlag;
};

// The checks before a frequency sweep: a failed polarity test skips the sweep; the routing test
// fails a device whose inputs are crossed and passes one wired right.
TEST_F(TrackingSweepJobTest, PolarityAndRoutingChecksComeBeforeTheFrequencySweep)
{
    const CheckCase cases[] = {
        {false, false, 1, 0, 3, 0},
        {true, false, 1, kSweepQcPolarityFailed, 0, 0},
        {true, false, 0, kSweepQcPolarityFailed, 0, 0},
        {false, true, 1, 0, 3, 1},
    };
    for (const CheckCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "inverted " << c.invert2 << " swapped " << c.swapped << " limit " << c.limit);
        CFakeMeasurementHost checked;
        checked.device = host.device;
        checked.inputBlock =
            [&c](const CSigGen_settings& record, std::vector<float>& samples, int& channels, int& length)
        { return TwoInputs(record, c.invert2, c.swapped, samples, channels, length); };
        TrackingSweepSettings settings;
        settings.m_nSteps = 3;
        SweepPlan plan = MakeFrequencySweepPlan(settings);
        plan.polarityLimit = c.limit;
        plan.routingTest = true;
        CThdResults results;
        PrepareSweepTable(results, plan, 2, 48000.0, 0);
        SweepChecks checks;
        EXPECT_TRUE(RunTrackingSweep(checked, stop, plan, results, &checks));
        EXPECT_EQ(checks.qcWord, c.qcWord);
        EXPECT_EQ(checked.pointsRead, c.pointsRead);
        ASSERT_EQ(checks.polarity.size(), 2u);
        EXPECT_GT(checks.polarity[0], 0.0);
        EXPECT_EQ(checks.polarity[1] > 0.0, !c.invert2);
        // The first record is the polarity test's rectangular pulse at 100 Hz.
        EXPECT_EQ(checked.generatorRecords[0].m_mode, kGenModeRectangular);
        EXPECT_DOUBLE_EQ(checked.generatorRecords[0].m_frequency, 100.0);
        if (c.qcWord == 0)
        {
            EXPECT_TRUE(checks.routingTested);
            EXPECT_EQ(checks.routingFlag, c.routingFlag);
            EXPECT_NE(checks.routingLevel1, checks.routingLevel2);
        }
        EXPECT_FALSE(checked.GeneratorSounding());
        EXPECT_EQ(checked.finishedSweeps.back(), std::make_pair(0, true));
        EXPECT_EQ(checked.elapsedMs, 1000 + (c.qcWord == 0 ? 400 + 3 * 1000 : 0));
    }
}

TEST_F(TrackingSweepJobTest, FftSizesAndSettlingTimesFollowTheirTables)
{
    TrackingSweepSettings settings;
    settings.m_nSteps = 3;
    settings.m_dStartFrequency = 100.0;
    settings.m_dStopFrequency = 1000.0;
    SweepPlan plan = MakeFrequencySweepPlan(settings);
    plan.fftSizes = {{100.0f, 1000.0f}, {3000.0f, 1000.0f}};
    plan.settlingTimes = {{100.0f, 1000.0f}, {300.0f, 100.0f}};
    PrepareSweepTable(table, plan, 1, 48000.0, 0);
    ASSERT_TRUE(RunTrackingSweep(host, stop, plan, table));
    // 100, 316, 1000 Hz: FFT 4096, 2048, 1024; waits 300, 200, 100 ms.
    std::vector<std::string> sizes;
    for (const std::string& c : host.commands)
        if (c.rfind("SetFftSize", 0) == 0)
            sizes.push_back(c);
    EXPECT_EQ(sizes, (std::vector<std::string>{"SetFftSize 4096", "SetFftSize 2048", "SetFftSize 1024"}));
    EXPECT_EQ(host.elapsedMs, 300 + 200 + 100);
}

TEST_F(TrackingSweepJobTest, LevelSweepGivesAStraightLine)
{
    TrackingSweepSettings settings;
    settings.m_nSteps = 5;
    settings.m_dStartLevel = -40.0;
    settings.m_dStopLevel = 0.0;
    settings.m_dFrequency = 1000.0;
    settings.SetLevelUnit(tracking_sweep::kUnitDb);
    const SweepPlan plan = MakeLevelSweepPlan(settings, 8.0);
    PrepareSweepTable(table, plan, 1, 48000.0, 0);
    ASSERT_TRUE(RunTrackingSweep(host, stop, plan, table));
    const double g = HighPassGain(1000.0, 100.0);
    for (int p = 0; p < 5; ++p)
    {
        const double level =
            20.0 * std::log10(table.GetValue(CThdResults::kTypeRms, p, 0) * std::sqrt(2.0) / g);
        EXPECT_NEAR(level, -40.0 + 10.0 * p, 1e-9);
        EXPECT_NEAR(table.m_secondValues[static_cast<std::size_t>(p)],
                    std::pow(10.0, (-40.0 + 10.0 * p) / 20.0), 1e-12);
        EXPECT_DOUBLE_EQ(table.m_frequencies[static_cast<std::size_t>(p)], 1000.0);
    }
    // One frequency record, then level records; the statistics restart at every step.
    EXPECT_EQ(host.generatorRecords[1].m_flags, kGeneratorFrequency);
    EXPECT_EQ(host.generatorRecords[2].m_flags, kGeneratorLevel);
    EXPECT_EQ(std::count(host.commands.begin(), host.commands.end(), "ResetMeasurements"), 5);
    EXPECT_EQ(host.finishedSweeps.back(), std::make_pair(1, true));
}

TEST_F(TrackingSweepJobTest, TwoDimensionalSweepMeasuresEveryLevelAtEveryFrequency)
{
    Sweep2DSettings settings;
    settings.m_dFrequencySteps = 5;
    settings.m_dLevelSteps = 5;
    settings.m_dStartFrequency = 100.0;
    settings.m_dStopFrequency = 10000.0;
    settings.m_dStartLevel = -40.0;
    settings.m_dStopLevel = 0.0;
    settings.m_bLogSteps = 1;
    settings.m_dStepDurationMs = 100.0;
    const SweepPlan plan = Make2DSweepPlan(settings);
    PrepareSweepTable(table, plan, 1, 48000.0, 0);
    ASSERT_TRUE(RunTrackingSweep(host, stop, plan, table));
    ASSERT_EQ(table.m_pointCount, 25);
    EXPECT_EQ(table.m_sweepKind, 2);
    for (int p = 0; p < 25; ++p)
    {
        const double f = 100.0 * std::pow(100.0, (p / 5) / 4.0);
        const double a = std::pow(10.0, (-40.0 + 10.0 * (p % 5)) / 20.0);
        EXPECT_NEAR(table.m_frequencies[static_cast<std::size_t>(p)], f, 1e-9 * f);
        EXPECT_NEAR(table.GetValue(CThdResults::kTypeRms, p, 0), a * HighPassGain(f, 100.0) / std::sqrt(2.0),
                    1e-12);
    }
    EXPECT_EQ(host.elapsedMs, 25 * 100);
    EXPECT_EQ(host.finishedSweeps.back(), std::make_pair(2, true));
}

TEST_F(TrackingSweepJobTest, AStopSilencesTheGeneratorAndReportsTheRunAsStopped)
{
    TrackingSweepSettings settings;
    settings.m_nSteps = 10;
    const SweepPlan plan = MakeFrequencySweepPlan(settings);
    PrepareSweepTable(table, plan, 1, 48000.0, 0);
    host.stopToSet = &stop;
    host.stopAfterPoints = 3;
    EXPECT_FALSE(RunTrackingSweep(host, stop, plan, table));
    EXPECT_EQ(host.pointsRead, 3);
    EXPECT_FALSE(host.GeneratorSounding());
    EXPECT_DOUBLE_EQ(host.trackingFrequencies.back(), 0.0);
    ASSERT_EQ(host.finishedSweeps.size(), 1u);
    EXPECT_EQ(host.finishedSweeps[0], std::make_pair(0, false));
    // The settings' start frequency is not used as the stop request.
    EXPECT_GT(settings.m_dStartFrequency, 0.0);
}

TEST_F(TrackingSweepJobTest, AStopDuringAStepWaitEndsTheWaitSoon)
{
    TrackingSweepSettings settings;
    settings.m_nSteps = 2;
    settings.m_dTimePerStep = 20000.0;
    const SweepPlan plan = MakeFrequencySweepPlan(settings);
    PrepareSweepTable(table, plan, 1, 48000.0, 0);
    stop.store(1);
    EXPECT_FALSE(RunTrackingSweep(host, stop, plan, table));
    EXPECT_EQ(host.pointsRead, 0);
    EXPECT_LT(host.elapsedMs, 100);
    EXPECT_FALSE(host.GeneratorSounding());
}

class DataLoggerJobTest : public TrackingSweepJobTest
{
protected:
    void SetUp() override
    {
        TrackingSweepJobTest::SetUp();
        dir = std::filesystem::temp_directory_path() / ("datalogger_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        host.device = [this](double, double, SweepResultTable& point)
        {
            point.m_rows[SweepResultTable::kRowPeakLevel][0] = -10.0 - reads;
            point.m_rows[SweepResultTable::kRowPeakPosition][0] = 1000.0;
            point.m_rows[SweepResultTable::kRowInbandLevel][0] = -9.5;
            point.m_rows[SweepResultTable::kRowThdN][0] = -40.0;
            point.m_rows[SweepResultTable::kRowThd][0] = -41.0;
            point.m_harmonics[0] = 0.01f;
            ++reads;
        };
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    static std::vector<std::string> Lines(const std::filesystem::path& path)
    {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::filesystem::path dir;
    int reads = 0;
};

TEST_F(DataLoggerJobTest, SixPerMinuteForOneMinuteLogsSixRowsTenSecondsApart)
{
    DataLoggerRun run;
    run.plan = tracking_sweep::PlanDataLogger(6.0, 1.0);
    run.path = (dir / "run.log").string();
    run.header = "HEADER\n";
    run.thdEnabled = false;
    EXPECT_EQ(RunDataLogger(host, stop, run), 6);
    const auto lines = Lines(run.path);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "Datalogger ");
    EXPECT_EQ(lines[1], "HEADER");
    EXPECT_EQ(lines[2], "Measurement intervall=10000.0ms");
    EXPECT_EQ(lines[4], "time [ms]\tpeak_level[dB]\tpeak_frequency[Hz]\tinband_level[dB]\tTHDN[dB]\tTHD[dB]");
    EXPECT_EQ(lines[5], "0\t-10.000000\t1000.000000\t-9.500000\t-40.000000\t-41.000000\t");
    EXPECT_EQ(lines[10].substr(0, 7), "50000\t-");
    EXPECT_EQ(host.elapsedMs, 60000);
    EXPECT_EQ(host.statusTexts.front(), "logging ... 1/6");
    EXPECT_EQ(host.statusTexts.back(), "");
    EXPECT_EQ(host.finishedSweeps.back(), std::make_pair(3, true));
}

TEST_F(DataLoggerJobTest, RowsStandInTheFileAsTheyComeAndAStopKeepsThem)
{
    DataLoggerRun run;
    run.plan = tracking_sweep::PlanDataLogger(60.0, 10.0);
    run.path = (dir / "stopped.log").string();
    std::size_t linesWhenThirdRead = 0;
    host.device = [&](double, double, SweepResultTable& point)
    {
        point.m_harmonics[0] = 0.01f;
        if (++reads == 3)
            linesWhenThirdRead = Lines(run.path).size();
    };
    host.stopToSet = &stop;
    host.stopAfterPoints = 3;
    EXPECT_EQ(RunDataLogger(host, stop, run), 3);
    // Without a header the head is four lines; two rows were in the file before the third was read.
    EXPECT_EQ(linesWhenThirdRead, 4u + 2u);
    const auto lines = Lines(run.path);
    ASSERT_EQ(lines.size(), 4u + 3u);
    EXPECT_NE(lines[3].find("\tharmonics[dB]"), std::string::npos);
    // The second harmonic at 1 % is -40 dB; a harmonic of 0 is floored, never -inf.
    EXPECT_NE(lines[4].find("\t-40.000000\t-300.000000\t"), std::string::npos) << lines[4];
    EXPECT_EQ(host.finishedSweeps.back(), std::make_pair(3, false));
}

TEST_F(DataLoggerJobTest, AFileThatCannotBeWrittenIsReported)
{
    DataLoggerRun run;
    run.plan = tracking_sweep::PlanDataLogger(6.0, 1.0);
    run.path = (dir / "no-such-folder" / "x.log").string();
    EXPECT_EQ(RunDataLogger(host, stop, run), -1);
    ASSERT_EQ(host.told.size(), 1u);
    EXPECT_NE(host.told[0].find("cannot be written"), std::string::npos);
    EXPECT_EQ(host.pointsRead, 0);
    EXPECT_EQ(host.finishedSweeps.back(), std::make_pair(3, false));
}

}  // namespace
