// The tracking sweeps' step lists, unit conversions, advice and the data logger's timing.
#include "applications/TrackingSweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace tracking_sweep;

TEST(TrackingSweepFrequencies, ListsFollowTheirSpacing)
{
    struct Case
    {
        double start, stop;
        int steps;
        bool log;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {20.0, 20000.0, 4, true, {20.0, 200.0, 2000.0, 20000.0}},
        {100.0, 1000.0, 4, false, {100.0, 400.0, 700.0, 1000.0}},
        // One step is the start frequency alone, no division by N - 1 = 0.
        {20.0, 20000.0, 1, true, {20.0}},
        {20.0, 20000.0, 1, false, {20.0}},
        {20.0, 20000.0, 0, true, {}},
        // Falling sweeps run downwards.
        {1000.0, 10.0, 3, true, {1000.0, 100.0, 10.0}},
    };
    for (const Case& c : cases)
    {
        const auto f = SweepFrequencies(c.start, c.stop, c.steps, c.log);
        ASSERT_EQ(f.size(), c.expected.size()) << c.steps;
        for (std::size_t i = 0; i < f.size(); ++i)
        {
            EXPECT_TRUE(std::isfinite(f[i]));
            EXPECT_NEAR(f[i], c.expected[i], 1e-9 * c.expected[i]) << i;
        }
    }
    // 31 log steps: equal ratios, ending exactly at the stop frequency.
    const auto f = SweepFrequencies(20.0, 20000.0, 31, true);
    ASSERT_EQ(f.size(), 31u);
    EXPECT_DOUBLE_EQ(f.back(), 20000.0);
    for (std::size_t i = 1; i < f.size(); ++i)
        EXPECT_NEAR(f[i] / f[i - 1], std::pow(1000.0, 1.0 / 30.0), 1e-12);
}

TEST(TrackingSweepLevels, StepsAndAmplitudesPerUnit)
{
    // 0 -> 10 dB in W with R = 8 ohm and 2 steps sends 1.0 and sqrt(10).
    const double wattStep = LevelStep(kUnitWatt, 0.0, 10.0, 2, 8.0);
    EXPECT_NEAR(wattStep, 9.0 / 8.0, 1e-12);
    EXPECT_NEAR(LevelSweepAmplitude(kUnitWatt, 0.0, wattStep, 0, 8.0), 1.0, 1e-12);
    EXPECT_NEAR(LevelSweepAmplitude(kUnitWatt, 0.0, wattStep, 1, 8.0), 3.162, 5e-4);

    struct Case
    {
        int unit;
        double start, stop;
        int steps;
        std::vector<double> amplitudes;
    };
    const Case cases[] = {
        // -40 ... 0 dB in 5 steps of 10 dB.
        {kUnitDb, -40.0, 0.0, 5, {0.01, 0.0316227766, 0.1, 0.316227766, 1.0}},
        // Equal steps in volts.
        {kUnitVolt, -20.0, 0.0, 4, {0.1, 0.4, 0.7, 1.0}},
        // One step: the start level, step 0.
        {kUnitDb, -6.0, 0.0, 1, {0.501187234}},
        {kUnitVolt, -6.0, 0.0, 1, {0.501187234}},
        {kUnitWatt, -6.0, 0.0, 1, {0.501187234}},
    };
    for (const Case& c : cases)
    {
        const double step = LevelStep(c.unit, c.start, c.stop, c.steps, 8.0);
        EXPECT_TRUE(std::isfinite(step));
        for (std::size_t i = 0; i < c.amplitudes.size(); ++i)
            EXPECT_NEAR(LevelSweepAmplitude(c.unit, c.start, step, static_cast<int>(i), 8.0), c.amplitudes[i],
                        1e-8)
                << "unit " << c.unit << " point " << i;
    }
}

TEST(TrackingSweepLevels, UnitConversionsRoundTrip)
{
    EXPECT_NEAR(DbToUnit(kUnitVolt, -20.0, 8.0), 0.1, 1e-12);
    EXPECT_NEAR(DbToUnit(kUnitWatt, 10.0, 8.0), 10.0 / 8.0, 1e-12);
    EXPECT_DOUBLE_EQ(DbToUnit(kUnitDb, -3.0, 8.0), -3.0);
    for (int unit : {kUnitDb, kUnitVolt, kUnitWatt})
        for (double db : {-60.0, -6.0, 0.0, 3.0})
            EXPECT_NEAR(UnitToDb(unit, DbToUnit(unit, db, 4.0), 4.0), db, 1e-9);
    // No logarithm: a floor instead of -inf or NaN.
    EXPECT_EQ(UnitToDb(kUnitVolt, 0.0, 8.0), -300.0);
    EXPECT_EQ(UnitToDb(kUnitWatt, -1.0, 8.0), -300.0);
}

TEST(TrackingSweep2D, PointLimitAndLevels)
{
    Sweep2DSettings s;
    s.m_dFrequencySteps = 100;
    s.m_dLevelSteps = 100;
    EXPECT_EQ(Sweep2DPointCount(s), 10000);
    EXPECT_EQ(Check2DPointCount(s), "");
    s.m_dLevelSteps = 101;
    EXPECT_EQ(Check2DPointCount(s), "Total number of steps must be less than 10000");
    s.m_dLevelSteps = 0;
    EXPECT_NE(Check2DPointCount(s), "");
    s.m_dLevelSteps = 1e300;
    EXPECT_EQ(Check2DPointCount(s), "Total number of steps must be less than 10000");

    const auto levels = Sweep2DLevels(-40.0, 0.0, 5);
    ASSERT_EQ(levels.size(), 5u);
    EXPECT_DOUBLE_EQ(levels[1], -30.0);
    EXPECT_DOUBLE_EQ(levels[4], 0.0);
    // One level step: the start level, no division by zero.
    EXPECT_EQ(Sweep2DLevels(-12.0, 0.0, 1), std::vector<double>{-12.0});
}

TEST(TrackingSweepAdvice, ResolutionAndSettlingThresholds)
{
    // 48 kHz / 4096 = 11.7 Hz resolution: 20 Hz is below 3 x 11.7 and gets advice, 40 Hz not.
    const std::string advice = ResolutionAdvice(48000.0, 4096, 20.0, false);
    EXPECT_EQ(
        advice,
        "The minimum sweep frequency is 20.0Hz. But the frequency resolution with a FFT size of 4096 "
        "is 11.7Hz.\nWe recommend setting the FFT size to at least 8192 or use a higher sweep frequency");
    EXPECT_EQ(ResolutionAdvice(48000.0, 4096, 40.0, false), "");
    // Exactly a third: no advice.
    EXPECT_EQ(ResolutionAdvice(48000.0, 4800, 30.0, false), "");
    EXPECT_EQ(ResolutionAdvice(48000.0, 4096, 20.0, true).rfind("The frequency is 20.0Hz.", 0), 0u);

    // 4096 / 48000 x 4 averages = 341.3 ms; a step of 1000 ms is below 3 x 341.3.
    EXPECT_EQ(
        SettlingAdvice(48000.0, 4096, 4, 1000.0),
        "The aquisition time for one step is 341.3ms. It is determined by the FFT size (4096), sample rate "
        "(48000) and number of averages (4).\nWe recommend setting the settling time to at least 1024.0ms or "
        "decrease the FFT size.");
    EXPECT_EQ(SettlingAdvice(48000.0, 4096, 4, 1024.0), "");
    EXPECT_EQ(SettlingAdvice(48000.0, 4096, 1, 1000.0), "");
}

TEST(TrackingSweepTables, FftSizesInterpolateOnALogAxis)
{
    const auto dir = std::filesystem::temp_directory_path() / ("tracking_sweep_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto path = (dir / "FFTsizes.lim").string();
    {
        std::ofstream out(path);
        out << "frequency fft\n100 3000\n1000 1000\n";
    }
    const FrequencyTable table = ReadFrequencyTable(path);
    ASSERT_EQ(table.frequencies.size(), 2u);
    EXPECT_NEAR(table.At(316.2277), 2000.0, 0.5);
    EXPECT_EQ(FftLengthAt(table, 316.2277), 2048);
    EXPECT_EQ(FftLengthAt(table, 50.0), 4096);
    EXPECT_EQ(FftLengthAt(table, 5000.0), 1024);
    // A missing file is "not used".
    EXPECT_TRUE(ReadFrequencyTable((dir / "missing.lim").string()).empty());
    EXPECT_TRUE(ReadFrequencyTable("").empty());
    std::filesystem::remove_all(dir);
}

TEST(TrackingSweepLogger, TimesAndBounds)
{
    const DataLoggerPlan plan = PlanDataLogger(6.0, 1.0);
    EXPECT_EQ(plan.records, 6);
    EXPECT_DOUBLE_EQ(plan.intervalMs, 10000.0);
    EXPECT_EQ(plan.TimeMs(0), 0);
    EXPECT_EQ(plan.TimeMs(5), 50000);
    // 0.1 per minute for 30 minutes: 3 records, not 2 from a product a hair below 3.
    EXPECT_EQ(PlanDataLogger(0.1, 30.0).records, 3);

    EXPECT_EQ(CheckDataLoggerPlan(6.0, 1.0), "");
    EXPECT_NE(CheckDataLoggerPlan(501.0, 1.0), "");
    EXPECT_NE(CheckDataLoggerPlan(0.0, 1.0), "");
    EXPECT_NE(CheckDataLoggerPlan(6.0, 0.001), "");
    EXPECT_NE(CheckDataLoggerPlan(std::nan(""), 1.0), "");
    // Less than one interval: nothing to log.
    EXPECT_NE(CheckDataLoggerPlan(0.001, 0.01), "");
    // The largest run the dialog allows (5 x 10^10 records) is refused before it starts.
    EXPECT_NE(CheckDataLoggerPlan(500.0, 100000000.0), "");
}
