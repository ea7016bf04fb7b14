// The sweep and logger workers against the fake host: a device of known response (a second-order
// high-pass at 100 Hz, 1 % THD) swept in frequency and level, a 2-D sweep, the stop request, and
// the data logger's rows as they come.
#include "applications/TrackingSweepJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "FakeMeasurementHost.h"
#include "engine/ExtGeneratorDevice.h"
#include "engine/Generator.h"
#include "engine/SigGenSettings.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestBridgeFolder.h"
#include "texts/TextTable.h"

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
    EXPECT_NE(host.generatorRecords.back().m_flags & kGenCommandRefresh, 0);
    EXPECT_NEAR(host.matrixLevel, a, 1e-12);
    ASSERT_EQ(host.finishedSweeps.size(), 1u);
    EXPECT_EQ(host.finishedSweeps[0], std::make_pair(0, true));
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

// The production test's checks before the sweep, on a device that plays the generator's pulse (or
// sine) into two inputs, the second inverted when asked, and with `balance` -1 the second quieter.
TEST_F(TrackingSweepJobTest, PolarityAndRoutingChecksComeBeforeTheSweep)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sweep_qc_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    struct Case
    {
        int expected;
        double secondSign;
        bool routing;
        int qcWord;
        bool swept;
        bool crossed = false;  // the inputs' wires swapped
    };
    for (const Case& c :
         {Case{1, 1.0, false, 0, true}, Case{1, -1.0, false, 9, false}, Case{-1, -1.0, false, 9, false},
          Case{-1, 1.0, false, 9, false}, Case{0, -1.0, true, 0, true}, Case{0, 1.0, true, 0, true, true}})
    {
        SCOPED_TRACE(::testing::Message() << c.expected << " " << c.secondSign);
        CFakeMeasurementHost qcHost;
        qcHost.inputChannels = 2;
        qcHost.inputBlock = [&](int channel, const CSigGen_settings& record)
        {
            // 4096 samples at 48 kHz of what the record plays.
            std::vector<float> block(4096);
            for (std::size_t n = 0; n < block.size(); ++n)
            {
                const double t = static_cast<double>(n) / 48000.0;
                double x = record.m_mode == kGenModeRectangular
                               ? (std::fmod(t * record.m_frequency, 1.0) < record.m_pulse_width ? 1.0 : -1.0)
                               : std::sin(2.0 * M_PI * record.m_frequency * t);
                x *= CGenerator::LevelGain(record);
                // Output 1 alone (balance -1) reaches its own input fully and the other at -20 dB.
                const bool farInput = c.crossed ? channel == 0 : channel == 1;
                if (farInput && record.m_balance < 0.0)
                    x *= 0.1;
                if (channel == 1)
                    x *= c.secondSign;
                block[n] = static_cast<float>(x);
            }
            return block;
        };
        TrackingSweepSettings settings;
        settings.m_nSteps = 3;
        SweepPlan plan = MakeFrequencySweepPlan(settings);
        plan.qc.expectedPolarity = c.expected;
        plan.qc.routing = c.routing;
        plan.qc.result = std::make_shared<ProdSweepState>();
        plan.qc.result->qcWord = 5;
        PrepareSweepTable(table, plan, 2, 48000.0, 5);
        EXPECT_TRUE(RunTrackingSweep(qcHost, stop, plan, table));
        EXPECT_EQ(plan.qc.result->qcWord, c.qcWord);
        EXPECT_EQ(qcHost.pointsRead, c.swept ? 3 : 0);
        ASSERT_EQ(qcHost.finishedSweeps.size(), 1u);
        EXPECT_TRUE(qcHost.finishedSweeps[0].second) << "a wrong polarity still gives a verdict";
        EXPECT_TRUE(plan.qc.result->completed);
        EXPECT_FALSE(qcHost.GeneratorSounding());
        if (c.expected != 0)
        {
            ASSERT_EQ(plan.qc.result->polarity.size(), 2u);
            // A 10 % pulse: 90 % of the samples below the mean, so +-0.8 of the block length.
            EXPECT_NEAR(plan.qc.result->polarity[0], 0.8 * 4096, 0.02 * 4096);
            EXPECT_NEAR(plan.qc.result->polarity[1], c.secondSign * 0.8 * 4096, 0.02 * 4096);
            const CSigGen_settings& pulse = qcHost.generatorRecords.front();
            EXPECT_EQ(pulse.m_mode, kGenModeRectangular);
            EXPECT_EQ(pulse.m_frequency, 100.0);
            EXPECT_EQ(pulse.m_pulse_width, 0.1);
            EXPECT_TRUE(std::filesystem::exists(folder / "Polarity.dmp"));
        }
        if (c.routing)
        {
            const double loud = std::pow(10.0, -10.0 / 20.0) / std::sqrt(2.0);
            EXPECT_NEAR(plan.qc.result->routingLevel1, c.crossed ? 0.1 * loud : loud, 1e-3);
            EXPECT_NEAR(plan.qc.result->routingLevel2, c.crossed ? loud : 0.1 * loud, 1e-3);
            // Wired right, input 1 hears output 1 alone the louder: the routing passes.
            EXPECT_EQ(plan.qc.result->routingFlag, c.crossed ? 1 : 0);
            EXPECT_TRUE(std::filesystem::exists(folder / "Balance.dmp"));
        }
        if (c.swept)
        {
            EXPECT_EQ(qcHost.generatorRecords[1].m_mode, kGenModeSine) << "the sweep plays sines";
        }
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

// The polarity of an input block: the sign of its short pulses; a block without a pulse has none.
TEST(PolarityValueTest, OnlyABlockWithAPulseHasAPolarity)
{
    std::vector<float> pulse(1000, -0.1f);
    std::fill_n(pulse.begin(), 100, 0.9f);
    std::vector<float> inverted;
    for (float value : pulse)
        inverted.push_back(-value);
    struct Case
    {
        const char* what;
        std::vector<float> block;
        double value;
    };
    for (const Case& c :
         {Case{"10 % pulse", pulse, 800.0}, Case{"inverted pulse", inverted, -800.0},
          Case{"silence", std::vector<float>(1000, 0.0f), 0.0},
          Case{"steady offset", std::vector<float>(1000, 0.3f), 0.0}, Case{"no samples", {}, 0.0}})
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PolarityValue(c.block), c.value);
    }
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
    EXPECT_EQ(host.generatorRecords[1].m_flags, kGenCommandWaveform);
    EXPECT_EQ(host.generatorRecords[2].m_flags, kGenCommandModeLevel);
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

// A fresh generator record has its -3 dB switch in; the sweeps' records take every switch out, so
// that the generator plays the level the user entered (-10 dB: a peak of 0.316).
TEST_F(TrackingSweepJobTest, EveryKindOfSweepPlaysTheLevelItWasGiven)
{
    ASSERT_NE(CSigGen_settings().m_attenuator[2], 0) << "the default record this test is about";
    const double entered = std::pow(10.0, -10.0 / 20.0);
    TrackingSweepSettings frequencySettings;
    frequencySettings.m_nSteps = 3;
    frequencySettings.m_dSweepLevel = -10.0;
    TrackingSweepSettings levelSettings;
    levelSettings.m_nSteps = 3;
    levelSettings.m_dStartLevel = -30.0;
    levelSettings.m_dStopLevel = -10.0;
    levelSettings.SetLevelUnit(tracking_sweep::kUnitDb);
    Sweep2DSettings twoD;
    twoD.m_dFrequencySteps = 2;
    twoD.m_dLevelSteps = 3;
    twoD.m_dStartLevel = -30.0;
    twoD.m_dStopLevel = -10.0;
    for (const SweepPlan& plan : {MakeFrequencySweepPlan(frequencySettings),
                                  MakeLevelSweepPlan(levelSettings, 8.0), Make2DSweepPlan(twoD)})
    {
        SCOPED_TRACE(static_cast<int>(plan.kind));
        CFakeMeasurementHost run;
        PrepareSweepTable(table, plan, 1, 48000.0, 0);
        ASSERT_TRUE(RunTrackingSweep(run, stop, plan, table));
        for (const CSigGen_settings& record : run.generatorRecords)
        {
            EXPECT_EQ(record.m_attenuator, (std::array<std::int32_t, kSigGenAttenuatorCount>{}))
                << "flags " << record.m_flags;
            EXPECT_DOUBLE_EQ(CGenerator::LevelGain(record), record.m_level);
        }
        // The loudest point plays -10 dB peak (the default device reads the played amplitude).
        double loudest = 0.0;
        for (int p = 0; p < table.m_pointCount; ++p)
            loudest = std::max(loudest, table.GetValue(CThdResults::kTypeRms, p, 0));
        EXPECT_NEAR(20.0 * std::log10(loudest), -10.0, 1e-9);
        EXPECT_NEAR(table.m_secondValues.back(), entered, 1e-12);
    }
}

TEST_F(TrackingSweepJobTest, AStopSilencesTheGeneratorAndReportsTheRunAsStopped)
{
    TrackingSweepSettings settings;
    settings.m_nSteps = 10;
    SweepPlan plan = MakeFrequencySweepPlan(settings);
    // As a production run's sweep: its stop must not pass for a finished unit.
    plan.qc.result = std::make_shared<ProdSweepState>();
    plan.qc.result->completed = true;
    PrepareSweepTable(table, plan, 1, 48000.0, 0);
    host.stopToSet = &stop;
    host.stopAfterPoints = 3;
    EXPECT_FALSE(RunTrackingSweep(host, stop, plan, table));
    EXPECT_FALSE(plan.qc.result->completed);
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

// The external generator instrument (behind the test bridge) follows the frequency sweep: its
// amplitude twice, 100 ms apart, then the start frequency, each point's frequency, and local
// operation at the end, also when the sweep is stopped. A level sweep leaves it alone.
class TrackingSweepInstrumentTest : public TrackingSweepJobTest
{
protected:
    // The texts the bridge was given after the instrument's own five at its start.
    std::vector<std::string> SentDuringSweep(const testsupport::TestBridgeFolder& bridge) const
    {
        std::vector<std::string> texts;
        for (const std::string& event : bridge.Events())
            if (event.rfind("write 0 ", 0) == 0)
                texts.push_back(event.substr(event.find(' ', 8) + 1));
        return texts.size() > 5 ? std::vector<std::string>(texts.begin() + 5, texts.end())
                                : std::vector<std::string>{};
    }
    testsupport::TempHome home;
};

TEST_F(TrackingSweepInstrumentTest, TheInstrumentFollowsAFrequencySweepAndIsLeftLocal)
{
    testsupport::TestBridgeFolder bridge(home, "test_ch375_bridge");
    CExtGeneratorDevice instrument(bridge.Folder(), bridge.Clock());
    host.instrument = &instrument;
    TrackingSweepSettings settings;
    settings.m_nSteps = 2;
    settings.m_dStartFrequency = 200.0;
    settings.m_dStopFrequency = 3000.0;
    settings.m_dSweepLevel = -6.0;
    settings.m_dTimePerStep = 500.0;
    const SweepPlan plan = MakeFrequencySweepPlan(settings);
    PrepareSweepTable(table, plan, 1, 48000.0, 0);
    ASSERT_TRUE(RunTrackingSweep(host, stop, plan, table));
    const std::vector<std::string> expected = {"CHA AMPLRMS 0.501187V \n", "CHA AMPLRMS 0.501187V \n",
                                               "CHA FREQ 200.000000Hz\n",  "CHA FREQ 200.000000Hz\n",
                                               "CHA FREQ 3.000000kHz\n",   "LOCAL\n"};
    EXPECT_EQ(SentDuringSweep(bridge), expected);
    // The two amplitudes 100 ms apart and 100 ms before the frequency, beside the steps.
    EXPECT_EQ(host.elapsedMs, 2 * 100 + 2 * 500);

    // Stopped after its first point: the instrument is handed back all the same.
    testsupport::TestBridgeFolder stopped(home, "test_ch375_bridge", "second program");
    CExtGeneratorDevice second(stopped.Folder(), stopped.Clock());
    host.instrument = &second;
    host.stopToSet = &stop;
    host.stopAfterPoints = host.pointsRead + 1;
    EXPECT_FALSE(RunTrackingSweep(host, stop, plan, table));
    const std::vector<std::string> sent = SentDuringSweep(stopped);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "LOCAL\n");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "CHA FREQ 3.000000kHz\n"), 0);
}

TEST_F(TrackingSweepInstrumentTest, ALevelSweepSendsTheInstrumentNothing)
{
    testsupport::TestBridgeFolder bridge(home, "test_ch375_bridge");
    CExtGeneratorDevice instrument(bridge.Folder(), bridge.Clock());
    host.instrument = &instrument;
    TrackingSweepSettings settings;
    settings.m_nSteps = 3;
    const SweepPlan plan = MakeLevelSweepPlan(settings, 8.0);
    PrepareSweepTable(table, plan, 1, 48000.0, 0);
    ASSERT_TRUE(RunTrackingSweep(host, stop, plan, table));
    EXPECT_TRUE(SentDuringSweep(bridge).empty());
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
            // The readout holds THD+N and THD as ratios: 1 % and -41 dB.
            point.m_rows[SweepResultTable::kRowThdN][0] = 0.01;
            point.m_rows[SweepResultTable::kRowThd][0] = std::pow(10.0, -41.0 / 20.0);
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
    EXPECT_EQ(host.told[0], GetText(18) + ":'" + run.path + "' (" + std::strerror(ENOENT) + ")");
    EXPECT_EQ(host.pointsRead, 0);
    EXPECT_EQ(host.finishedSweeps.back(), std::make_pair(3, false));
}

// A log on a disk that fills up while it runs. Over an earlier log of that name: the earlier log
// keeps every byte and the message says so, with the file and why. Under a new name: the rows the
// disk took stay, whole, and the message says how many. Before, the earlier log was emptied at the
// start, and the message named neither the reason nor what the file holds.
TEST_F(DataLoggerJobTest, ALogThatDoesNotFitOnTheDiskKeepsTheEarlierLogOrTheRowsItTook)
{
    DataLoggerRun run;
    run.plan = tracking_sweep::PlanDataLogger(60.0, 1.0);
    run.header = "HEADER\n";
    run.thdEnabled = false;
    const std::string why = std::string(" (") + std::strerror(EFBIG) + ")";
    // The head and a few rows fit; the run's 60 rows do not.
    constexpr rlim_t kRoom = 600;

    run.path = (dir / "earlier.log").string();
    const std::string earlier = "Datalogger \nan earlier run\n0\t-20.000000\n";
    std::ofstream(run.path) << earlier;
    {
        testsupport::FileSizeLimit full(kRoom);
        ASSERT_TRUE(full.Active());
        RunDataLogger(host, stop, run);
    }
    std::ifstream in(run.path);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, earlier);
    ASSERT_EQ(host.told.size(), 1u);
    EXPECT_EQ(host.told[0], GetText(18) + ":'" + run.path + "'" + why +
                                ".\nA file of this name that was there before is kept as it was.");
    EXPECT_EQ(host.finishedSweeps.back(), std::make_pair(3, false));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
              1);

    run.path = (dir / "new.log").string();
    std::int64_t rows = 0;
    {
        testsupport::FileSizeLimit full(kRoom);
        ASSERT_TRUE(full.Active());
        rows = RunDataLogger(host, stop, run);
    }
    ASSERT_GT(rows, 0);
    ASSERT_LT(rows, 60);
    ASSERT_EQ(host.told.size(), 2u);
    EXPECT_EQ(host.told[1], GetText(18) + ":'" + run.path + "'" + why + ".\nIt holds the first " +
                                std::to_string(rows) + " records.");
    // The rows it names are whole in the file, and no part of the row that did not fit follows them.
    const auto lines = Lines(run.path);
    ASSERT_GE(lines.size(), 5u + static_cast<std::size_t>(rows));
    for (std::int64_t r = 0; r < rows; ++r)
        EXPECT_EQ(lines[5 + static_cast<std::size_t>(r)].rfind(std::to_string(1000 * r) + "\t-", 0), 0u);
    EXPECT_EQ(lines.size(), 5u + static_cast<std::size_t>(rows)) << "the last line: " << lines.back();
    std::ifstream log(run.path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the log ends in half a row";
}

}  // namespace
