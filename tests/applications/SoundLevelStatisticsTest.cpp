#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "applications/SoundLevelStatistics.h"
#include "common/NumberTexts.h"
#include "dsp/BandAnalyzer.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;

namespace
{

double Linear(double db)
{
    return std::pow(10.0, db / 20.0);
}

// The level at the middle of a histogram bin.
double BinLevel(int bin)
{
    return Linear(CSoundLevelStatistics::kLowest + CSoundLevelStatistics::kSpan * (bin + 0.5) / 2048.0);
}

}  // namespace

TEST(SoundLevelStatistics, La95FromTheHistogramWhileTheLoggerRuns)
{
    struct Case
    {
        std::vector<std::pair<int, int>> counts;  // bin, count
        double expected;
    };
    const Case cases[] = {
        // All 100 counts in the bin of 60 dB: the bin below it bounds the level.
        {{{1331, 100}}, -200.0 + 400.0 * 1330 / 2048},
        // 5 loud counts are the 5 % above; the 95 % level lies in the quiet bin.
        {{{1331, 95}, {1500, 5}}, -200.0 + 400.0 * 1330 / 2048},
        // Fewer than 5 % quiet counts: the 95 % level lies in the loud bin.
        {{{1331, 4}, {1500, 96}}, -200.0 + 400.0 * 1499 / 2048},
        // Everything in the lowest bin has no level below it.
        {{{0, 10}}, CSoundLevelStatistics::kNoLevel},
        {{}, CSoundLevelStatistics::kNoLevel},
    };
    for (const Case& c : cases)
    {
        CSoundLevelStatistics statistics;
        for (const auto& [bin, count] : c.counts)
            for (int i = 0; i < count; ++i)
                statistics.AddFastLevel(BinLevel(bin));
        EXPECT_NEAR(statistics.ComputeHistogramLa95(), c.expected, 1e-9);
    }
    CSoundLevelStatistics statistics;
    for (int i = 0; i < 100; ++i)
        statistics.AddFastLevel(Linear(60.0));
    EXPECT_NEAR(statistics.ComputeHistogramLa95(), 59.8, 0.05);
    // Levels outside the histogram, and silence, are not counted.
    statistics.AddFastLevel(Linear(250.0));
    statistics.AddFastLevel(0.0);
    EXPECT_EQ(statistics.m_total, 100u);
    statistics.ResetHistogram();
    EXPECT_EQ(statistics.m_total, 0u);
    EXPECT_EQ(FormatDb(statistics.ComputeHistogramLa95()), "-- dB");
}

TEST(SoundLevelStatistics, FiguresComeFromTheAnalyserAndLa95FromItsOwnLevelWhileTheLoggerIsStopped)
{
    CBandAnalyzer analyzer;
    analyzer.m_sampleRate = 48000.0;
    CLevelMeter& a = analyzer.m_meters[2];
    CLevelMeter& c = analyzer.m_meters[1];
    a.m_rmsSinceReset = Linear(72.0);
    c.m_rmsSinceReset = Linear(84.0);
    a.m_taktLevel = Linear(85.3);
    c.m_maxSample = Linear(82.3);
    a.m_maxFastLevel = Linear(85.0);
    a.m_percentiles[6] = Linear(70.2);
    a.m_sampleCount = 13 * 48000;

    CSoundLevelStatistics statistics;
    for (int i = 0; i < 100; ++i)
        statistics.AddFastLevel(Linear(60.0));
    statistics.Update(&analyzer, true);
    EXPECT_NEAR(statistics.m_la95, 59.8, 0.05);
    statistics.Update(&analyzer, false);
    EXPECT_NEAR(statistics.m_la95, 70.2, 1e-9);
    EXPECT_NEAR(statistics.m_laeq, 72.0, 1e-9);
    EXPECT_NEAR(statistics.m_lceqMinusLaeq, 12.0, 1e-9);
    EXPECT_NEAR(statistics.m_lafteqMinusLaeq, 13.3, 1e-9);  // no ratio: the difference
    EXPECT_NEAR(statistics.m_lcpeak, 82.3, 1e-9);
    EXPECT_NEAR(statistics.m_seconds, 13.0, 1e-9);
    a.m_taktRatio = Linear(3.0);
    statistics.Update(&analyzer, false);
    EXPECT_NEAR(statistics.m_lafteqMinusLaeq, 3.0, 1e-9);
    // An own level at or below -200 dB leaves the last one.
    a.m_percentiles[6] = 0.0;
    statistics.Update(&analyzer, false);
    EXPECT_NEAR(statistics.m_la95, 70.2, 1e-9);
    // Without an analyser nothing changes.
    statistics.Update(nullptr, false);
    EXPECT_NEAR(statistics.m_laeq, 72.0, 1e-9);

    const std::string text = statistics.StatisticsText();
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.find("LAeq \t72.0dB\n"), std::string::npos) << text;
    EXPECT_NE(text.find("LA95 \t70.2dB\nData ID \t0\n"), std::string::npos);
    EXPECT_NE(statistics.ClipboardText().find("LCeq-LAeq \t12.0dB\r\n"), std::string::npos);
    EXPECT_EQ(statistics.ClipboardText().find("Data ID"), std::string::npos);
}

// Before the meters have measured anything their levels have no number, and neither has a difference
// of them (not 0 dB); one level alone gives none either.
TEST(SoundLevelStatistics, DifferencesOfLevelsThatHaveNoNumberHaveNone)
{
    CBandAnalyzer analyzer;
    analyzer.m_sampleRate = 48000.0;
    CSoundLevelStatistics statistics;
    statistics.Update(&analyzer, false);
    EXPECT_EQ(FormatDb(statistics.m_laeq), "-- dB");
    EXPECT_EQ(FormatDb(statistics.m_lceqMinusLaeq), "-- dB");
    EXPECT_EQ(FormatDb(statistics.m_lafteqMinusLaeq), "-- dB");
    const std::string text = statistics.ClipboardText();
    EXPECT_NE(text.find("LCeq-LAeq \t-- dB\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("LAFteq-LAeq \t-- dB\r\n"), std::string::npos) << text;

    analyzer.m_meters[1].m_rmsSinceReset = Linear(84.0);
    statistics.Update(&analyzer, false);
    EXPECT_EQ(FormatDb(statistics.m_lceq), "84.0dB");
    EXPECT_EQ(FormatDb(statistics.m_lceqMinusLaeq), "-- dB");
}

// A 997 Hz tone of peak 0.1 switched on at its zero crossing, through the analyser's own C-weighting.
// A bilinear C-weighting filter from the analog poles gives, at 48 kHz, a peak of -19.69 dB: the first
// negative half-wave after the switch-on overshoots; the positive half-waves stay at -19.99 dB and the
// steady tone has -20.00 dB. LCpeak is the peak of either sign, so the tone and its inverse read alike.
TEST(SoundLevelStatistics, LcpeakIsThePeakOfEitherSignOfTheWeightedSignal)
{
    constexpr double kRate = 48000.0;
    constexpr double kPi = 3.14159265358979323846;
    const auto measure = [&](double sign, int skipped)
    {
        CBandAnalyzer analyzer;
        analyzer.m_sampleRate = kRate;
        analyzer.m_minFrequency = 20.0;
        analyzer.m_maxFrequency = 20000.0;
        analyzer.m_bandsPerOctave = 3;
        analyzer.Configure();
        std::vector<float> tone(static_cast<std::size_t>(kRate));
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] =
                static_cast<float>(sign * 0.1 * std::sin(2.0 * kPi * 997.0 * static_cast<double>(i) / kRate));
        for (std::size_t at = 0; at < tone.size(); at += 480)
        {
            // The meters start again once the switch-on has passed through the filter.
            if (skipped > 0 && at == static_cast<std::size_t>(skipped))
                analyzer.ResetLevels();
            analyzer.ProcessBlock(tone.data() + at, 480);
        }
        CSoundLevelStatistics statistics;
        statistics.Update(&analyzer, false);
        return statistics.m_lcpeak;
    };
    EXPECT_NEAR(measure(1.0, 0), -19.69, 0.05);
    EXPECT_NEAR(measure(-1.0, 0), -19.69, 0.05);
    EXPECT_NEAR(measure(1.0, 9600), -20.0, 0.05);
    EXPECT_NEAR(measure(-1.0, 9600), -20.0, 0.05);
}

// The same tone at the rates a measurement runs at, against the C weighting of IEC 61672-1 (two poles
// at 20.598997 Hz and two at 12194.217 Hz, 0 dB at 1 kHz) made digital by the bilinear transform and
// by the matched z-transform: counted from the switch-on at the zero crossing, LCpeak is
// -19.693 ... -19.709 dB from 32 kHz on (the first negative half-wave's overshoot); counted from a
// reset once the switch-on has passed, it is the tone's -20.000 dB at every rate.
TEST(SoundLevelStatistics, LcpeakOfASteadyToneIsItsPeakAtEveryRateOnceTheSwitchOnHasPassed)
{
    constexpr double kPi = 3.14159265358979323846;
    const auto measure = [&](int rate, bool reset)
    {
        CBandAnalyzer analyzer;
        analyzer.m_sampleRate = rate;
        analyzer.m_minFrequency = 20.0;
        analyzer.m_maxFrequency = 20000.0;
        analyzer.m_bandsPerOctave = 0;
        analyzer.Configure();
        std::vector<float> tone(static_cast<std::size_t>(rate));
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<float>(0.1 * std::sin(2.0 * kPi * 997.0 * static_cast<double>(i) / rate));
        const std::size_t settled = tone.size() / 5;
        analyzer.ProcessBlock(tone.data(), static_cast<int>(settled));
        if (reset)
            analyzer.ResetLevels();
        analyzer.ProcessBlock(tone.data() + settled, static_cast<int>(tone.size() - settled));
        CSoundLevelStatistics statistics;
        statistics.Update(&analyzer, false);
        return statistics.m_lcpeak;
    };
    for (const int rate : {32000, 44100, 48000, 88200, 96000, 192000})
        EXPECT_NEAR(measure(rate, false), -19.70, 0.03) << rate;
    for (const int rate : {44100, 48000, 88200, 96000, 192000})
        EXPECT_NEAR(measure(rate, true), -20.0, 0.02) << rate;
    // Up to 32 kHz the weighting's upper poles lie near or above half the rate: at 1 kHz it then
    // passes 0.03 dB more than the standard's curve (far inside the 0.7 dB its class 1 allows).
    for (const int rate : {8000, 11025, 22050, 32000})
        EXPECT_NEAR(measure(rate, true), -20.0, 0.05) << rate;
}

class SoundLevelStatisticsExport : public testsupport::TempHomeTest
{
};

TEST_F(SoundLevelStatisticsExport, AnIntervalOfZeroWritesNothingAndEachExportCountsUp)
{
    const fs::path file = m_home.File("stats.txt");
    fs::create_directories(file.parent_path());
    CSoundLevelStatistics statistics;
    statistics.m_exportInterval = 0.0;
    EXPECT_FALSE(statistics.Export(nullptr, file.string()));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file.string() + "_RTA"));

    statistics.m_exportInterval = 2.0;
    EXPECT_TRUE(statistics.Export(nullptr, file.string()));
    EXPECT_TRUE(statistics.Export(nullptr, file.string()));
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Data ID \t1\n"), std::string::npos);
    // Without bands there is no band file.
    EXPECT_FALSE(fs::exists(file.string() + "_RTA"));
    // A folder that does not exist: skipped, the counter stays.
    EXPECT_FALSE(statistics.Export(nullptr, m_home.File("missing/stats.txt").string()));
    EXPECT_EQ(statistics.m_dataId, 2);
    statistics.ResetHistogram();
    EXPECT_EQ(statistics.m_dataId, 0);
}

TEST(SoundLevelStatistics, ZoomedSizeFitsTheScreenWithItsAspect)
{
    struct Case
    {
        int factor, screenWidth, screenHeight, width, height;
    };
    const Case cases[] = {
        {1, 1280, 1024, 300, 200}, {2, 1280, 1024, 600, 400}, {4, 1280, 1024, 1200, 800},
        {4, 800, 600, 800, 533},   {4, 1000, 400, 600, 400},
    };
    for (const Case& c : cases)
    {
        int width = 0;
        int height = 0;
        CSoundLevelStatistics::FitSize(300, 200, c.factor, c.screenWidth, c.screenHeight, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_LE(width, c.screenWidth);
        EXPECT_LE(height, c.screenHeight);
    }
}
