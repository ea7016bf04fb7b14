#include "engine/LevelMonitor.h"

#include "dsp/BandAnalyzer.h"
#include "dsp/FrequencyWeighting.h"
#include "dsp/LevelMeter.h"
#include "engine/SoundIn.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <span>
#include <thread>
#include <vector>

namespace
{

const std::array<int, 2> kBothEnabled = {1, 1};

// Before the time constant has passed, the short average is the plain mean of the values so far; the
// running mean, minimum and maximum follow every value.
TEST(LevelMonitorTest, WarmUpGivesThePlainMean)
{
    CLevelMonitor monitor;
    ASSERT_TRUE(monitor.EnsureHistoryBuffers(2, 100));
    const float values[] = {4, 1, 7, 2, 6};
    double sum = 0.0;
    for (int i = 0; i < 5; ++i)
    {
        const std::array<float, 2> v = {values[i], 2 * values[i]};
        monitor.AddValues(v, kBothEnabled, 1.0);
        sum += values[i];
        EXPECT_NEAR(monitor.m_channels[0].shortOutput, sum / (i + 1), 1e-12) << i;
        EXPECT_NEAR(monitor.m_channels[0].longOutput, sum / (i + 1), 1e-12) << i;
        EXPECT_NEAR(monitor.m_channels[1].mean, 2 * sum / (i + 1), 1e-12) << i;
    }
    EXPECT_EQ(monitor.m_channels[0].minimum, 1.0);
    EXPECT_EQ(monitor.m_channels[0].maximum, 7.0);
    EXPECT_EQ(monitor.m_nValuesCounted, 5);
    EXPECT_DOUBLE_EQ(monitor.m_dTotalTime, 5.0);
}

// After the warm-up the short average is exponential: a step from 0 to 1 closes the gap by the
// factor 1 - a per value, a = 1 / (1 + T / r).
TEST(LevelMonitorTest, ShortAverageIsExponentialAfterWarmUp)
{
    CLevelMonitor monitor;
    ASSERT_TRUE(monitor.EnsureHistoryBuffers(1, 10));
    const std::array<int, 1> on = {1};
    for (int i = 0; i < 20; ++i)
        monitor.AddValues(std::array<float, 1>{0.0f}, on, 0.5);
    const double a = 1.0 / (1.0 + 5.0 / 0.5);
    for (int i = 1; i <= 30; ++i)
    {
        monitor.AddValues(std::array<float, 1>{1.0f}, on, 0.5);
        ASSERT_NEAR(monitor.m_channels[0].shortOutput, 1.0 - std::pow(1.0 - a, i), 1e-9) << i;
    }
}

// The history takes one value per step at the write index and scrolls once it is full; a reset fills
// it with -130 dB.
TEST(LevelMonitorTest, HistoryScrollsWhenFull)
{
    CLevelMonitor monitor;
    ASSERT_TRUE(monitor.EnsureHistoryBuffers(1, 3));
    const std::array<int, 1> on = {1};
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
        monitor.AddValues(std::array<float, 1>{v}, on, 1.0);
    EXPECT_EQ(monitor.m_channels[0].history, (std::vector<float>{3.0f, 4.0f, 5.0f}));
    EXPECT_EQ(monitor.m_nWriteIndex, 3);
    monitor.Reset();
    EXPECT_EQ(monitor.m_channels[0].history, (std::vector<float>(3, CLevelMonitor::kEmptyHistoryValue)));
    EXPECT_FALSE(monitor.EnsureHistoryBuffers(1, 0));
    EXPECT_FALSE(monitor.EnsureHistoryBuffers(65, 10));
}

// One history point per averaging time: with four values to an averaging time the history holds
// the mean of each four, while the running mean, minimum and maximum follow every value.
TEST(LevelMonitorTest, HistoryTakesOnePointPerAveragingTime)
{
    CLevelMonitor monitor;
    ASSERT_TRUE(monitor.EnsureHistoryBuffers(1, 2));
    monitor.m_nValuesPerStep = 4;
    const std::array<int, 1> on = {1};
    double latest = 0.0;
    for (int v = 1; v <= 3; ++v)
        monitor.AddValues(std::array<float, 1>{static_cast<float>(v)}, on, 0.25);
    EXPECT_EQ(monitor.m_nWriteIndex, 0);
    EXPECT_FALSE(monitor.LatestValue(0, latest));
    for (int v = 4; v <= 14; ++v)
        monitor.AddValues(std::array<float, 1>{static_cast<float>(v)}, on, 0.25);
    // Points 2.5, 6.5 and 10.5; the history of two has scrolled by one; 13 and 14 wait.
    EXPECT_EQ(monitor.m_channels[0].history, (std::vector<float>{6.5f, 10.5f}));
    EXPECT_EQ(monitor.m_nWriteIndex, 2);
    ASSERT_TRUE(monitor.LatestValue(0, latest));
    EXPECT_EQ(latest, 10.5);
    EXPECT_EQ(monitor.m_nValuesCounted, 14);
    EXPECT_NEAR(monitor.m_channels[0].mean, 7.5, 1e-12);
    EXPECT_EQ(monitor.m_channels[0].minimum, 1.0);
    EXPECT_EQ(monitor.m_channels[0].maximum, 14.0);
    EXPECT_DOUBLE_EQ(monitor.m_dTotalTime, 3.5);
    monitor.Reset();
    monitor.AddValues(std::array<float, 1>{1.0f}, on, 0.25);
    EXPECT_EQ(monitor.m_nWriteIndex, 0) << "a reset starts the averaging time afresh";
}

// The band analysers' values cut an averaging time into whole steps of at most the longest interval.
TEST(LevelMonitorTest, ValuesPerAveragingTime)
{
    EXPECT_EQ(CLevelMonitor::ValuesPerAveragingTime(1.0, 0.125), 8);
    EXPECT_EQ(CLevelMonitor::ValuesPerAveragingTime(5.0, 0.125), 40);
    EXPECT_EQ(CLevelMonitor::ValuesPerAveragingTime(0.125, 0.125), 1);
    EXPECT_EQ(CLevelMonitor::ValuesPerAveragingTime(0.1, 0.125), 1);
    EXPECT_EQ(CLevelMonitor::ValuesPerAveragingTime(0.3, 0.125), 3);
    EXPECT_EQ(CLevelMonitor::ValuesPerAveragingTime(3600.0, 0.125), 28800);
    EXPECT_EQ(CLevelMonitor::ValuesPerAveragingTime(0.0, 0.125), 1);
    EXPECT_EQ(CLevelMonitor::ValuesPerAveragingTime(-1.0, 0.125), 1);
    EXPECT_EQ(CLevelMonitor::ValuesPerAveragingTime(std::nan(""), 0.125), 1);
}

// The engine's history steps by the averaging time: the band analysers' values come a whole
// fraction of it apart, and a 1 kHz sine of amplitude 0.5 (mean square 0.125) at 48 kHz gives a
// point of that mean square per averaging time.
TEST(LevelMonitorTest, EngineHistoryStepsByTheAveragingTime)
{
    struct Case
    {
        double averagingTime, interval;
        std::int64_t valuesPerStep;
    };
    for (const Case& c : {Case{0.5, 0.125, 4}, Case{0.1, 0.1, 1}, Case{0.3, 0.1, 3}})
    {
        SCOPED_TRACE(testing::Message() << "averaging time " << c.averagingTime);
        CSoundIn engine;
        engine.m_nInputMode = CSoundIn::kInputNone;
        engine.m_nSampleRate = 48000;
        engine.m_nChannelMode = 0;
        engine.m_nLevelMonitorMode = 1;
        engine.m_dLevelShortTime = c.averagingTime;
        engine.SetFftSize(4096);
        ASSERT_EQ(engine.OpenInput(), 0);
        engine.RestartInput();
        // Within a sample: the interval is counted in whole samples.
        EXPECT_NEAR(engine.m_dLevelInterval, c.interval, 1.0 / 48000);
        EXPECT_EQ(engine.m_levelMonitor.m_nValuesPerStep, c.valuesPerStep);
        constexpr int kFrames = 72000;  // 1.5 s
        std::vector<float> frames(kFrames);
        for (int i = 0; i < kFrames; ++i)
            frames[static_cast<std::size_t>(i)] =
                static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
        for (int at = 0; at < kFrames; at += 960)
            engine.ProcessFloatBlock(std::span<const float>(frames.data() + at, 960), 960);
        for (int wait = 0; wait < 5000 && engine.m_nAnalyzedFrames.load() < kFrames / 4096 * 4096; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine.StopInput();
        const CLevelMonitor& monitor = engine.m_levelMonitor;
        // The values the analysis has taken so far (the last ones may still wait).
        EXPECT_GE(monitor.m_nValuesCounted, static_cast<std::int64_t>(1.5 / c.interval) - 2);
        EXPECT_EQ(monitor.m_nWriteIndex, monitor.m_nValuesCounted / c.valuesPerStep);
        ASSERT_GE(monitor.m_nWriteIndex, 2);
        for (std::int64_t k = 0; k < monitor.m_nWriteIndex; ++k)
            EXPECT_NEAR(monitor.m_channels[0].history[static_cast<std::size_t>(k)], 0.125, 0.125 * 1e-3) << k;
    }
}

// The engine takes the values waiting in channel 0's level output, one step each.
TEST(LevelMonitorTest, EngineStepsOncePerWaitingValue)
{
    CSoundIn engine;
    engine.m_nInputMode = CSoundIn::kInputNone;
    engine.m_nChannelMode = 0;
    engine.m_nLevelMonitorMode = 1;
    engine.m_nLevelHistoryLength = 8;
    // An averaging time of one value interval: every value is a history point.
    engine.m_dLevelShortTime = 0.125;
    ASSERT_EQ(engine.OpenInput(), 0);
    std::vector<float> storage(16);
    CFloatRingBuffer output;
    output.SetBuffer(storage.data(), 16);
    const float values[] = {0.5f, 1.5f, 4.0f};
    output.Write(values, 3);
    engine.m_levelOutputs[0] = &output;
    engine.UpdateLevelHistory();
    EXPECT_EQ(engine.m_levelMonitor.m_nValuesCounted, 3);
    EXPECT_NEAR(engine.m_levelMonitor.m_channels[0].mean, 2.0, 1e-12);
    EXPECT_EQ(engine.m_levelMonitor.m_channels[0].history[2], 4.0f);
    EXPECT_EQ(output.GetCount(), 0);
    engine.m_levelOutputs[0] = nullptr;
    engine.StopInput();
}

// A 1 kHz sine of amplitude 0.5 at 48 kHz: every 0.125 s value of the band analysers' level output
// holds 125 whole periods, so the monitor's values are the sine's mean square, 0.125, on both
// channels. With neither a band display nor the monitor on, the analysers are not fed at all.
TEST(LevelMonitorTest, BandAnalyzersFeedTheMonitorOnlyWhileInUse)
{
    struct Case
    {
        int monitorMode, bandMode;
        bool fed;
    };
    for (const Case& c : {Case{1, 0, true}, Case{0, 3, true}, Case{0, 0, false}})
    {
        SCOPED_TRACE(testing::Message() << "monitor " << c.monitorMode << ", bands " << c.bandMode);
        CSoundIn engine;
        engine.m_nInputMode = CSoundIn::kInputNone;
        engine.m_nSampleRate = 48000;
        engine.m_nChannelMode = 3;  // two channels
        engine.m_nLevelMonitorMode = c.monitorMode;
        engine.m_nBandAnalyzerMode = c.bandMode;
        engine.SetFftSize(4096);
        ASSERT_EQ(engine.OpenInput(), 0);
        engine.RestartInput();
        ASSERT_NEAR(engine.m_dLevelInterval, 0.125, 1e-12);
        constexpr int kFrames = 48000;
        std::vector<float> frames(2 * kFrames);
        for (int i = 0; i < kFrames; ++i)
            frames[2 * static_cast<std::size_t>(i)] = frames[2 * static_cast<std::size_t>(i) + 1] =
                static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
        for (int at = 0; at < kFrames; at += 960)
            engine.ProcessFloatBlock(
                std::span<const float>(frames.data() + 2 * static_cast<std::size_t>(at), 1920), 960);
        // Every whole FFT block analysed (the analysis steps the monitor after each).
        for (int wait = 0; wait < 5000 && engine.m_nAnalyzedFrames.load() < kFrames / 4096 * 4096; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine.StopInput();
        const CBandAnalyzer* analyzer = engine.m_bandAnalyzers[0].get();
        ASSERT_NE(analyzer, nullptr);
        if (!c.fed)
        {
            EXPECT_EQ(analyzer->m_energyTrace.m_totalSamples, 0);
            EXPECT_EQ(engine.m_levelMonitor.m_nValuesCounted, 0);
            continue;
        }
        EXPECT_EQ(analyzer->m_energyTrace.m_totalSamples, kFrames);
        if (c.monitorMode == 0)
            continue;
        // Eight values were made; the analysis takes them after each FFT block (the last ones may
        // still wait).
        EXPECT_GE(engine.m_levelMonitor.m_nValuesCounted, 7);
        EXPECT_LE(engine.m_levelMonitor.m_nValuesCounted, 8);
        for (int ch = 0; ch < 2; ++ch)
        {
            const CLevelMonitor::Channel& channel =
                engine.m_levelMonitor.m_channels[static_cast<std::size_t>(ch)];
            EXPECT_NEAR(channel.minimum, 0.125, 0.125 * 1e-3);
            EXPECT_NEAR(channel.maximum, 0.125, 0.125 * 1e-3);
        }
    }
}

// The levels of channel 0's band analyser after a run of `frames`, fed in blocks of 960 frames.
struct AnalyzerFigures
{
    std::array<double, 3> equivalent{}, peak{}, fast{}, maxFast{};  // Z, C, A
    std::vector<double> bandEquivalent, bandFast;
    std::vector<float> trace;  // the weighted energy series of the level monitor
};

AnalyzerFigures Figures(CBandAnalyzer& analyzer)
{
    AnalyzerFigures figures;
    for (std::size_t m = 0; m < 3; ++m)
    {
        const CLevelMeter& meter = analyzer.m_meters[m];
        figures.equivalent[m] = meter.m_rmsSinceReset;
        figures.peak[m] = meter.GetPeak();
        figures.fast[m] = meter.GetLevel(kLevelFast);
        figures.maxFast[m] = meter.m_maxFastLevel;
    }
    for (int b = 0; b < analyzer.m_bandCount; ++b)
    {
        const CLevelMeter& meter = *analyzer.m_bandMeters[static_cast<std::size_t>(b)];
        figures.bandEquivalent.push_back(meter.m_rmsSinceReset);
        figures.bandFast.push_back(meter.GetLevel(kLevelFast));
    }
    figures.trace.resize(static_cast<std::size_t>(analyzer.m_energyTrace.m_ring.GetCount()));
    analyzer.m_energyTrace.m_ring.Read(figures.trace.data(), static_cast<int>(figures.trace.size()));
    return figures;
}

void MeasureOnce(CSoundIn& engine, const std::vector<float>& frames)
{
    ASSERT_EQ(engine.OpenInput(), 0);
    engine.RestartInput();
    for (std::size_t at = 0; at + 960 <= frames.size(); at += 960)
        engine.ProcessFloatBlock(std::span<const float>(frames.data() + at, 960), 960);
    engine.StopInput();
}

void ExpectSame(double value, double reference, const char* what, std::size_t index)
{
    EXPECT_NEAR(value, reference, 1e-6 * std::abs(reference) + 1e-12) << what << " " << index;
}

// A measurement started again after a stop measures from nothing, as a fresh engine does: the
// weighting, band and time-weighting filters of the band analysers keep nothing of the run before.
// The first run is a loud 50 Hz and 1 kHz mixture stopped in the middle of a period; the second is
// silence or a quiet 1 kHz tone. LCpeak, the equivalent and Fast levels of Z, C and A and of every
// band, and the A-weighted energy series of the level monitor, then equal those of a fresh engine fed
// the second signal alone.
TEST(LevelMonitorTest, AMeasurementStartedAgainAfterAStopMeasuresAsAFreshOne)
{
    constexpr int kRate = 48000;
    std::vector<float> loud(static_cast<std::size_t>(kRate / 2));
    for (std::size_t i = 0; i < loud.size(); ++i)
        loud[i] =
            static_cast<float>(0.4 * std::sin(2.0 * M_PI * 50.0 * static_cast<double>(i) / kRate + 1.0) +
                               0.4 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / kRate + 0.5));
    std::vector<float> quiet(static_cast<std::size_t>(kRate / 2));
    for (std::size_t i = 0; i < quiet.size(); ++i)
        quiet[i] = static_cast<float>(0.01 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / kRate));
    const std::vector<float> silence(quiet.size(), 0.0f);

    const auto configure = [](CSoundIn& engine)
    {
        engine.m_nInputMode = CSoundIn::kInputNone;
        engine.m_nSampleRate = kRate;
        engine.m_nChannelMode = 0;
        engine.m_nBandAnalyzerMode = 3;
        engine.m_nLevelWeighting = kWeightingA;
        engine.SetFftSize(4096);
    };
    for (const std::vector<float>* second : std::array<const std::vector<float>*, 2>{&quiet, &silence})
    {
        SCOPED_TRACE(second == &quiet ? "quiet tone" : "silence");
        CSoundIn fresh;
        configure(fresh);
        MeasureOnce(fresh, *second);
        CSoundIn restarted;
        configure(restarted);
        MeasureOnce(restarted, loud);
        MeasureOnce(restarted, *second);
        ASSERT_NE(fresh.GetBandAnalyzer(0), nullptr);
        ASSERT_NE(restarted.GetBandAnalyzer(0), nullptr);
        const AnalyzerFigures reference = Figures(*fresh.GetBandAnalyzer(0));
        const AnalyzerFigures figures = Figures(*restarted.GetBandAnalyzer(0));
        for (std::size_t m = 0; m < 3; ++m)
        {
            ExpectSame(figures.equivalent[m], reference.equivalent[m], "equivalent level of meter", m);
            ExpectSame(figures.peak[m], reference.peak[m], "peak of meter", m);
            ExpectSame(figures.fast[m], reference.fast[m], "Fast level of meter", m);
            ExpectSame(figures.maxFast[m], reference.maxFast[m], "largest Fast level of meter", m);
        }
        ASSERT_EQ(figures.bandEquivalent.size(), reference.bandEquivalent.size());
        ASSERT_FALSE(reference.bandEquivalent.empty());
        for (std::size_t b = 0; b < reference.bandEquivalent.size(); ++b)
        {
            ExpectSame(figures.bandEquivalent[b], reference.bandEquivalent[b], "equivalent level of band", b);
            ExpectSame(figures.bandFast[b], reference.bandFast[b], "Fast level of band", b);
        }
        ASSERT_EQ(figures.trace.size(), reference.trace.size());
        ASSERT_FALSE(reference.trace.empty());
        for (std::size_t k = 0; k < reference.trace.size(); ++k)
            ExpectSame(figures.trace[k], reference.trace[k], "A-weighted energy of interval", k);
    }
}

}  // namespace

// The band analysers measure the bands of the level monitor's frequency range that the rate allows:
// the limits are given anew at every opening, so that a lower rate does not keep the ones that
// Configure lowered for a higher rate (or the other way round), and a measurement at 192 kHz has its
// third-octave bands up to 80 kHz. At 48 kHz the default range keeps its 30 bands of 20 Hz to 16
// kHz; the ultrasound preset's range (90 Hz to 100 kHz) gives 100 Hz to 80 kHz at 192 kHz, where a
// 31.5 kHz sine at half of full scale reads -9.03 dB in its band and nothing beside it; the
// low-frequency preset's (7.8 Hz to 118 Hz) gives the 12 bands of 8 Hz to 100 Hz.
TEST(LevelMonitorTest, TheBandAnalysersMeasureTheLevelMonitorsFrequencyRange)
{
    struct Case
    {
        const char* name;
        int rate;
        double lowest, highest;  // the level monitor's frequency range
        double firstCentre, lastCentre;
        int bands;
        double sine;  // Hz, at half of full scale; 0: silence
    };
    const Case cases[] = {
        {"ultrasound", 192000, 90.0, 100000.0, 100.0, 80000.0, 30, 31500.0},
        {"default at 8 kHz", 8000, 20.0, 20000.0, 20.0, 3150.0, 23, 1000.0},
        {"default at 48 kHz", 48000, 20.0, 20000.0, 20.0, 16000.0, 30, 1000.0},
        {"low frequency", 44100, 7.0 / 0.9, 130.0 / 1.1, 8.0, 100.0, 12, 31.5},
        {"ultrasound again", 192000, 90.0, 100000.0, 100.0, 80000.0, 30, 31500.0},
    };
    // One engine measures all of them in turn, as a user who moves from one to the next.
    CSoundIn engine;
    engine.m_nInputMode = CSoundIn::kInputNone;
    engine.m_nChannelMode = 0;
    engine.m_nBandAnalyzerMode = 3;
    engine.SetFftSize(4096);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine.m_nSampleRate = c.rate;
        engine.m_dLevelMinFrequency = c.lowest;
        engine.m_dLevelMaxFrequency = c.highest;
        std::vector<float> sine(static_cast<std::size_t>(2 * c.rate));
        for (std::size_t i = 0; i < sine.size(); ++i)
            sine[i] =
                static_cast<float>(0.5 * std::sin(2.0 * M_PI * c.sine * static_cast<double>(i) / c.rate));
        ASSERT_NO_FATAL_FAILURE(MeasureOnce(engine, sine));
        const CBandAnalyzer* analyzer = engine.GetBandAnalyzer(0);
        ASSERT_NE(analyzer, nullptr);
        ASSERT_EQ(analyzer->m_bandCount, c.bands);
        EXPECT_DOUBLE_EQ(analyzer->m_bandCenters[0], c.firstCentre);
        EXPECT_DOUBLE_EQ(analyzer->m_bandCenters[static_cast<std::size_t>(c.bands - 1)], c.lastCentre);
        // After two seconds the sine's band reads its level in Fast, -9.03 dB (within the ripple of
        // Fast at 31.5 Hz); the bands an octave away from it far less.
        for (int b = 0; b < analyzer->m_bandCount; ++b)
        {
            const double centre = analyzer->m_bandCenters[static_cast<std::size_t>(b)];
            const double level =
                20.0 * std::log10(analyzer->m_bandMeters[static_cast<std::size_t>(b)]->GetLevel(kLevelFast));
            if (std::abs(centre / c.sine - 1.0) < 0.05)
            {
                EXPECT_NEAR(level, 20.0 * std::log10(0.5 / std::sqrt(2.0)), 0.15) << centre << " Hz";
            }
            else if (centre > 2.0 * c.sine || centre < 0.5 * c.sine)
            {
                EXPECT_LT(level, -40.0) << centre << " Hz";
            }
        }
    }
}
