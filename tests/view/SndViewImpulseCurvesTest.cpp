// The curves a measurement window derives from its impulse response, the room-acoustic figures of
// its channels, when they are computed again, and the fitted decay line of the energy-decay plot.
#include "ViewFixture.h"

#include "dsp/RoomAcoustics.h"
#include "dsp/SweepSynthesis.h"
#include "tests/support/DecayingSineEnsemble.h"
#include "tests/support/TempHome.h"
#include "tests/view/DecayWave.h"
#include "view/DecayRegressionLines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using viewtest::ViewFixture;

class SndViewImpulseCurvesTest : public ViewFixture
{
protected:
    testsupport::TempHome m_home;

    // Holds `samples` (one channel at `rate`) as the window's impulse response.
    void Hold(CSndView& view, const std::vector<float>& samples, double rate, int channels = 1)
    {
        CImpulseResponse& ir = view.GetImpulse();
        const int frames = static_cast<int>(samples.size()) / channels;
        ASSERT_TRUE(ir.Prepare(channels, frames));
        for (int c = 0; c < channels; ++c)
            std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(c) * frames, frames, ir.Channel(c));
        ir.m_dSampleRate = rate;
        ir.NewId();
        view.ResetImpulseCache();
    }
    // Switches a plot on and computes it as a redraw does.
    void Show(CSndView& view, int code)
    {
        view.ClearImpulsePlotFlags();
        view.OnImpulsePlot(code);
        ASSERT_EQ(view.GetViewMode(), code);
        view.SetupCurves();
    }
    // The value of a channel's curve at an index, as the plot reads it.
    static float Curve(CSndView& view, int channel, int index)
    {
        const CPlot& plot = view.GetPlot();
        if (plot.m_pData)
        {
            const int stride = plot.m_nStride > 0 ? plot.m_nStride : plot.m_dataRange.m_nPoints;
            return plot.m_pData[static_cast<std::ptrdiff_t>(channel) * stride + index];
        }
        return plot.m_arrChannelData[static_cast<std::size_t>(channel)][index];
    }
    std::string DecayWave(const std::string& name, double decayTime, int rate, double seconds)
    {
        const std::string path = m_home.File(name).string();
        EXPECT_TRUE(viewtest::WriteDecayWave(path, decayTime, rate, seconds));
        return path;
    }
};

std::vector<float> UnitImpulse(int frames, int at)
{
    std::vector<float> v(static_cast<std::size_t>(frames), 0.0f);
    v[static_cast<std::size_t>(at)] = 1.0f;
    return v;
}

// White noise falling by about 60 dB in `decayTime` seconds, from a seeded generator.
std::vector<float> NoiseDecay(double rate, int frames, std::uint32_t seed, double decayTime)
{
    std::vector<float> v(static_cast<std::size_t>(frames));
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        state = state * 1664525u + 1013904223u;
        v[i] = static_cast<float>(((state >> 8) / 16777216.0 - 0.5) *
                                  std::exp(-6.9 * static_cast<double>(i) / rate / decayTime));
    }
    return v;
}

// A unit impulse at sample 0 steps to 1.0 at once and stays there.
TEST_F(SndViewImpulseCurvesTest, StepResponseOfAUnitImpulse)
{
    CSndView& view = MakeView();
    Hold(view, UnitImpulse(3000, 0), 48000);
    Show(view, 261);
    EXPECT_EQ(view.GetPlot().m_dataRange.m_nPoints, 3000);
    for (int i = 0; i < 3000; ++i)
        ASSERT_FLOAT_EQ(Curve(view, 0, i), 1.0f) << i;
    EXPECT_NEAR(view.GetPlot().m_dBinWidth, 1000.0 / 48000, 1e-12);
}

// The energy-time curve is (|v| + 1e-6)² of every sample.
TEST_F(SndViewImpulseCurvesTest, EnergyTimeCurve)
{
    CSndView& view = MakeView();
    std::vector<float> v = {0.5f, -0.25f, 0.0f, 1.0f, -1.0f};
    Hold(view, v, 8000);
    Show(view, 259);
    ASSERT_EQ(view.GetPlot().m_dataRange.m_nPoints, 5);
    for (int i = 0; i < 5; ++i)
    {
        const double e = std::fabs(v[static_cast<std::size_t>(i)]) + 1e-6;
        EXPECT_NEAR(Curve(view, 0, i), e * e, 1e-7) << i;
    }
}

// Group delay: an impulse delayed by d samples has d / rate in every bin from 1 on; bin 0 keeps the
// value the phase spectrum left there, not a delay.
TEST_F(SndViewImpulseCurvesTest, GroupDelayOfADelayedImpulse)
{
    CSndView& view = MakeView();
    const int d = 12;
    const double rate = 48000;
    Hold(view, UnitImpulse(1000, d), rate);
    Show(view, 263);
    const int m = view.GetImpulse().m_nAnalysisLength;
    ASSERT_EQ(view.GetPlot().m_dataRange.m_nPoints, m / 2);
    EXPECT_NEAR(view.GetPlot().m_dBinWidth, rate / m, 1e-9);
    EXPECT_NEAR(Curve(view, 0, 0), 4.0 / (static_cast<double>(m) * m), 1e-15);
    for (int k : {1, 2, 100, 5000, m / 4, m / 2 - 1})
        EXPECT_NEAR(Curve(view, 0, k), d / rate * 1000.0, 1e-3) << k;
}

// Phase and frequency response of a delayed impulse: a linear phase, a flat magnitude.
TEST_F(SndViewImpulseCurvesTest, PhaseAndFrequencyResponse)
{
    CSndView& view = MakeView();
    const int d = 3;
    Hold(view, UnitImpulse(500, d), 44100);
    Show(view, 258);
    const int m = view.GetImpulse().m_nAnalysisLength;
    for (int k : {1, 10, 1000})
        EXPECT_NEAR(Curve(view, 0, k), -360.0 * k * d / m, 1e-2) << k;
    Show(view, 257);
    ASSERT_EQ(view.GetPlot().m_dataRange.m_nPoints, m / 2);
    // |X|² = 1 for a unit impulse.
    for (int k : {1, 10, 1000, m / 2 - 1})
        EXPECT_NEAR(Curve(view, 0, k), 1.0, 1e-4) << k;
}

// The frequency response is the transfer function's |X|² in every bin, DC included: a wire (a unit
// impulse) reads 0 dB and a gain of 0.5 -6.02 dB, at every rate and analysis length, wherever the
// impulse lies (before, every bin but DC read |X|² / 2, a wire -3.01 dB).
TEST_F(SndViewImpulseCurvesTest, AWireReadsZeroDecibelsInTheFrequencyResponse)
{
    struct Case
    {
        double rate;
        int frames;
        int at;
        float gain;
    };
    const Case cases[] = {{44100, 500, 0, 1.0f}, {48000, 3000, 17, 1.0f},  {96000, 70000, 0, 0.5f},
                          {8000, 1024, 5, 0.5f}, {192000, 20000, 0, 1.0f}, {22050, 4096, 300, 0.5f}};
    for (const Case& c : cases)
    {
        CSndView& view = MakeView();
        std::vector<float> samples = UnitImpulse(c.frames, c.at);
        samples[static_cast<std::size_t>(c.at)] = c.gain;
        Hold(view, samples, c.rate);
        Show(view, 257);
        const int m = view.GetImpulse().m_nAnalysisLength;
        ASSERT_EQ(view.GetPlot().m_dataRange.m_nPoints, m / 2);
        const double expected = 20.0 * std::log10(static_cast<double>(c.gain));
        for (int k : {0, 1, 2, m / 8, m / 4 + 1, m / 2 - 1})
            EXPECT_NEAR(10.0 * std::log10(static_cast<double>(Curve(view, 0, k))), expected, 1e-3)
                << c.rate << " Hz, " << m << " points, impulse at " << c.at << ", bin " << k;
    }
}

// A straight loop measured as the reverberation wizard measures it: a period of its chirp (65536
// samples, 50 Hz to 10 kHz at 48 kHz) played at +0.5 dB comes back unchanged, the engine deconvolves
// it, the window takes the response and shows its frequency response. The response is the chirp's
// gain, 10^(0.5 / 20), and the plot shows its |X|²: 0.5 dB, flat across the band.
TEST_F(SndViewImpulseCurvesTest, AStraightLoopOfTheChirpShowsItsLevelInTheFrequencyResponse)
{
    constexpr int kPeriod = 65536;
    constexpr double kRate = 48000.0;
    constexpr double kStart = 50.0, kStop = 10000.0;
    constexpr double kLevelDb = 0.5;
    m_engine.m_nInputMode = CSoundIn::kInputNone;
    m_engine.m_nSampleRate = static_cast<int>(kRate);
    m_engine.m_nChannelMode = 0;
    m_engine.SetAnalyzerMode(4);  // impulse response
    m_engine.m_nMlsLength = kPeriod - 1;
    m_engine.m_bChirpExcitation = 1;
    m_engine.m_dChirpStart = kStart;
    m_engine.m_dChirpStop = kStop;
    ASSERT_TRUE(m_engine.SetFftSize(kPeriod));
    ASSERT_EQ(m_engine.OpenInput(), 0);
    m_engine.RestartInput();
    ASSERT_EQ(m_engine.m_nBlockLength.load(), kPeriod);

    CLogSweep sweep(0, 0.0, 0.0);
    sweep.Set(kPeriod, kStart / kRate, kStop / kRate);
    const float gain = static_cast<float>(std::pow(10.0, kLevelDb / 20.0));
    std::vector<float> played(kPeriod);
    for (int i = 0; i < kPeriod; ++i)
        played[static_cast<std::size_t>(i)] = gain * sweep.m_samples[static_cast<std::size_t>(i)];
    const std::int64_t before = m_engine.m_nAnalysisCounter.load();
    m_engine.ProcessFloatBlock(played, kPeriod);
    for (int i = 0; i < 10000 && m_engine.m_nAnalysisCounter.load() == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(m_engine.m_nAnalysisCounter.load(), before + 1);

    CSndView& view = MakeView();
    view.TakeImpulseFromMeasurement(0);
    ASSERT_TRUE(view.GetImpulse().IsHeld());
    Show(view, 257);
    const double step = view.GetPlot().m_dBinWidth;
    ASSERT_NEAR(step, kRate / kPeriod, 1e-9);
    const double expected = kLevelDb;
    double worst = 0.0, worstAt = 0.0;
    for (int k = static_cast<int>(100.0 / step); k <= static_cast<int>(8000.0 / step); ++k)
    {
        const double db = 10.0 * std::log10(static_cast<double>(Curve(view, 0, k)));
        if (std::fabs(db - expected) > worst)
            worst = std::fabs(db - expected), worstAt = k * step;
    }
    std::printf("straight loop, chirp at %+.1f dB: %.3f dB expected, largest deviation %.4f dB at %.1f Hz\n",
                kLevelDb, expected, worst, worstAt);
    EXPECT_LT(worst, 0.01) << "at " << worstAt << " Hz";
    m_engine.StopInput();
}

// Any change of a key field makes the curves stale; a redraw computes them and they are valid
// again. The reports force a recomputation through the stored id.
TEST_F(SndViewImpulseCurvesTest, EveryKeyFieldMakesTheCurvesStale)
{
    CSndView& view = MakeView();
    std::vector<float> v(20000);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<float>(std::exp(-0.001 * static_cast<double>(i)) * ((i % 2) ? 1 : -1));
    Hold(view, v, 48000);
    Show(view, 260);
    ASSERT_FALSE(view.IsImpulseCacheStale());
    struct Change
    {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        {"impulse id", [&] { view.GetImpulse().NewId(); }},
        {"stored id", [&] { ++view.m_impulseKey.id; }},
        {"signal type", [&] { view.GetImpulse().m_nSignalType = 1; }},
        {"start level", [&] { m_engine.m_irDecayStartLevel = -6.0; }},
        {"stop level", [&] { m_engine.m_irDecayEndLevel = -30.0; }},
        {"average points", [&] { m_engine.m_irRegressionPoints = 50; }},
        {"time window", [&] { m_engine.m_irMaxLengthMs = 300.0; }},
        {"window type", [&] { m_engine.m_nWindowType = 7; }},
        {"smoothing on", [&] { m_engine.m_bSmoothing = 1; }},
        {"smoothing fraction", [&] { m_engine.m_nSmoothingOctaves = 6; }},
        {"band low", [&] { m_engine.m_reverbWizard.minFrequency = 200.0; }},
        {"band high", [&] { m_engine.m_reverbWizard.maxFrequency = 4000.0; }},
        // The narrow-band analysis's band, as its dialog and the reports set it.
        {"narrow band on", [&] { view.m_nBandMode = 3; }},
        {"narrow band centre", [&] { view.m_dBandCentre = 500.0; }},
        {"narrow band width", [&] { view.m_nBandMode = 1; }},
        {"narrow band off", [&] { view.m_nBandMode = 0; }},
        {"response rate", [&] { view.GetImpulse().m_dSampleRate = 44100.0; }},
        {"view mode",
         [&]
         {
             view.ClearImpulsePlotFlags();
             view.OnImpulsePlot(259);
         }},
    };
    for (const Change& change : changes)
    {
        change.apply();
        EXPECT_TRUE(view.IsImpulseCacheStale()) << change.name;
        view.SetupCurves();
        EXPECT_FALSE(view.IsImpulseCacheStale()) << change.name;
        EXPECT_EQ(view.m_impulseKey.id, view.GetImpulse().m_nId) << change.name;
    }
}

// With the narrow-band analysis at 1/3 octave and 1 kHz the curves and the broadband figures come
// from the band-filtered impulse; the octave and third-octave figures from the impulse as it is.
TEST_F(SndViewImpulseCurvesTest, NarrowBandFiltersCurvesAndBroadbandFiguresOnly)
{
    const double rate = 48000;
    const std::vector<float> v = NoiseDecay(rate, 48000, 99, 0.4);
    CSndView& plain = MakeView();
    Hold(plain, v, rate);
    Show(plain, 256);
    const CRoomAcousticResults broadband = plain.GetRoomAcousticResults(0);

    CSndView& band = MakeView();
    band.m_nBandMode = 3;
    band.m_dBandCentre = 1000.0;
    Hold(band, v, rate);
    Show(band, 256);
    std::vector<float> filtered = v;
    ApplyBandFilter(filtered.data(), static_cast<int>(filtered.size()), rate, 1000.0, 3);
    for (int i : {0, 10, 100, 1000, 20000, 47999})
        EXPECT_NEAR(Curve(band, 0, i), filtered[static_cast<std::size_t>(i)], 1e-6) << i;
    // The early energy counts from the arrival on the broadband response, over windows extended for
    // the band filter.
    const int count = static_cast<int>(filtered.size());
    CRoomAcousticResults expected;
    EvaluateRoomAcoustics(filtered.data(), count, rate, expected, m_engine.m_irDecayStartLevel,
                          m_engine.m_irDecayEndLevel, m_engine.m_irRegressionPoints, 0,
                          FindEnergyOnset(v.data(), count, rate), 3, 1000.0);
    const CRoomAcousticResults& r = band.GetRoomAcousticResults(0);
    EXPECT_DOUBLE_EQ(r.m_decayTime, expected.m_decayTime);
    EXPECT_DOUBLE_EQ(r.m_c50, expected.m_c50);
    EXPECT_NE(r.m_c50, broadband.m_c50);
    ASSERT_GT(r.m_thirdLastBand, 0);
    EXPECT_EQ(r.m_thirdLastBand, broadband.m_thirdLastBand);
    for (int b = 0; b < r.m_thirdLastBand; ++b)
        EXPECT_EQ(r.m_thirdDecayTimes[static_cast<std::size_t>(b)],
                  broadband.m_thirdDecayTimes[static_cast<std::size_t>(b)]);
    EXPECT_EQ(r.m_octaveLastBand, broadband.m_octaveLastBand);
}

// The reverberation-time plot of a decay at 8000 Hz, where the tables hold third-octave filters up
// to 3150 Hz: the bands with a decay are drawn at their decay times and the 4000 Hz band, which has
// no figure (its record reads unset), has no point (NaN, which the plot leaves out) where it stood
// at -1 ms. The octave smoothing of the band times averages the bands that have a figure alone:
// 3150 Hz takes itself twice and 2500 Hz, not the -1 ms of 4000 Hz beside them.
TEST_F(SndViewImpulseCurvesTest, ReverberationPlotLeavesBandsWithoutAFigureOut)
{
    const double rate = 8000;
    const std::vector<float> v = NoiseDecay(rate, 8000, 5, 0.4);
    const auto bandOf = [](const CRoomAcousticResults& r, float centre)
    {
        for (int b = 0; b < r.m_thirdLastBand; ++b)
            if (r.m_thirdCentres[static_cast<std::size_t>(b)] == centre)
                return b;
        return -1;
    };
    CSndView& view = MakeView();
    Hold(view, v, rate);
    Show(view, 262);
    const CRoomAcousticResults& r = view.GetRoomAcousticResults(0);
    const int b2500 = bandOf(r, 2500.0f);
    const int b3150 = bandOf(r, 3150.0f);
    const int b4000 = bandOf(r, 4000.0f);
    ASSERT_GE(b2500, 0);
    ASSERT_EQ(b3150, b2500 + 1);
    ASSERT_EQ(b4000, b3150 + 1);
    ASSERT_EQ(view.GetPlot().m_dataRange.m_nPoints, b4000 + 1);
    for (int b = 0; b <= b4000; ++b)
    {
        const float time = r.m_thirdDecayTimes[static_cast<std::size_t>(b)];
        if (b == b4000)
        {
            EXPECT_LT(time, 0.0f);
            EXPECT_TRUE(std::isnan(Curve(view, 0, b)));
        }
        else
        {
            // A single band of one second of noise scatters about its decay time.
            EXPECT_NEAR(time, 400.0f, 200.0f) << r.m_thirdCentres[static_cast<std::size_t>(b)] << " Hz";
            EXPECT_EQ(Curve(view, 0, b), time);
        }
    }
    const float t2500 = r.m_thirdDecayTimes[static_cast<std::size_t>(b2500)];
    const float t3150 = r.m_thirdDecayTimes[static_cast<std::size_t>(b3150)];

    m_engine.m_bSmoothing = 1;
    m_engine.m_nSmoothingOctaves = 1;
    CSndView& smoothed = MakeView();
    Hold(smoothed, v, rate);
    Show(smoothed, 262);
    const CRoomAcousticResults& s = smoothed.GetRoomAcousticResults(0);
    EXPECT_NEAR(s.m_thirdDecayTimes[static_cast<std::size_t>(b3150)], (2.0f * t3150 + t2500) / 3.0f, 1e-3f);
    EXPECT_LT(s.m_thirdDecayTimes[static_cast<std::size_t>(b4000)], 0.0f);
    EXPECT_TRUE(std::isnan(Curve(smoothed, 0, b4000)));
}

// The fitted line of a 0.5 s decay falls 0.12 dB per ms; the markers sit where it crosses the two
// levels and are clipped to the x range or hidden outside the plot.
TEST(DecayRegressionLinesTest, SlopeAndMarkers)
{
    const DecayRegressionLines lines =
        ComputeDecayRegressionLines(0.5, 0.0, -5.0, -25.0, 0.0, 1000.0, -62.0, 5.0);
    ASSERT_TRUE(lines.fit.visible);
    EXPECT_NEAR((lines.fit.y1 - lines.fit.y0) / (lines.fit.x1 - lines.fit.x0), -0.12, 1e-12);
    EXPECT_DOUBLE_EQ(lines.fit.x0, 0.0);
    // Down to the y minimum at 62 / 0.12 ms.
    EXPECT_NEAR(lines.fit.x1, 62.0 / 0.12, 1e-9);
    EXPECT_DOUBLE_EQ(lines.fit.y1, -62.0);
    ASSERT_TRUE(lines.start.visible);
    EXPECT_NEAR((lines.start.x0 + lines.start.x1) / 2, 5.0 / 0.12, 1e-9);
    EXPECT_NEAR(lines.start.x1 - lines.start.x0, 50.0, 1e-9);
    EXPECT_DOUBLE_EQ(lines.start.y0, -5.0);
    EXPECT_NEAR((lines.stop.x0 + lines.stop.x1) / 2, 25.0 / 0.12, 1e-9);

    struct Case
    {
        const char* name;
        double intercept, levelStart, xMin, xMax, yMin, yMax;
        bool startVisible;
        double x0, x1;  // of the start marker when visible
    };
    const Case cases[] = {
        // An intercept above the plot: the line starts at the y maximum.
        {"clipped at the left edge", 0.0, 0.0, 0.0, 1000.0, -62.0, 5.0, true, 0.0, 25.0},
        {"level above the plot", 0.0, 10.0, 0.0, 1000.0, -62.0, 5.0, false, 0, 0},
        {"centre left of the x minimum", 0.0, -5.0, 100.0, 1000.0, -62.0, 5.0, false, 0, 0},
        {"clipped at the right edge", 0.0, -5.0, 0.0, 42.0, -62.0, 5.0, true, 5.0 / 0.12 - 1.05, 42.0},
    };
    for (const Case& c : cases)
    {
        const DecayRegressionLines l = ComputeDecayRegressionLines(0.5, c.intercept, c.levelStart, -25.0,
                                                                   c.xMin, c.xMax, c.yMin, c.yMax);
        EXPECT_EQ(l.start.visible, c.startVisible) << c.name;
        if (c.startVisible)
        {
            EXPECT_NEAR(l.start.x0, c.x0, 1e-9) << c.name;
            EXPECT_NEAR(l.start.x1, c.x1, 1e-9) << c.name;
        }
    }
    const DecayRegressionLines high =
        ComputeDecayRegressionLines(0.5, 20.0, -5.0, -25.0, 0.0, 1000.0, -62.0, 5.0);
    EXPECT_DOUBLE_EQ(high.fit.y0, 5.0);
    EXPECT_NEAR(high.fit.x0, 15.0 / 0.12, 1e-9);
    // No decay: nothing is drawn.
    for (double t : {0.0, -1.0})
    {
        const DecayRegressionLines none =
            ComputeDecayRegressionLines(t, 0.0, -5.0, -25.0, 0.0, 1000.0, -62.0, 5.0);
        EXPECT_FALSE(none.fit.visible || none.start.visible || none.stop.visible) << t;
    }
}

// Another window's measuring rectangle over a time plot selects the part of the impulse analysed;
// a rectangle past the impulse's end shows nothing.
TEST_F(SndViewImpulseCurvesTest, LinkedTimeWindow)
{
    CSndView& view = MakeView();
    CSndView& other = MakeView();
    const double rate = 10000;
    std::vector<float> v(5000);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<float>(i) / 5000.0f;
    Hold(view, v, rate);
    Hold(other, v, rate);
    Show(other, 256);
    CMeasureRect& rect = other.GetPlot().m_measureRect;
    rect.m_bVisible = 1;
    rect.m_dX1 = 100.0;  // ms
    rect.m_dX2 = 50.0;
    rect.m_dY1 = 0.5;
    rect.m_dY2 = -0.5;
    Show(view, 256);
    ASSERT_EQ(view.GetPlot().m_dataRange.m_nPoints, 500);
    EXPECT_FLOAT_EQ(Curve(view, 0, 0), v[500]);
    EXPECT_FLOAT_EQ(Curve(view, 0, 499), v[999]);

    rect.m_dX1 = 900.0;
    rect.m_dX2 = 800.0;
    ++view.m_impulseKey.id;
    view.SetupCurves();
    EXPECT_EQ(view.GetPlot().m_dataRange.m_nPoints, 0);
    EXPECT_EQ(view.GetPlot().m_pData, nullptr);
}

// ISO 3382 by closed form: exponential decays written as WAVE and loaded through the menu give
// their decay time with every decay range, and D50, C50 and C80 of the reference table.
TEST_F(SndViewImpulseCurvesTest, ExponentialDecaysMatchTheClosedForm)
{
    struct Reference
    {
        double t, d50, c50, c80;
    };
    const Reference references[] = {
        {0.5, 0.7488, 4.744, 9.096}, {1.0, 0.4988, -0.021, 3.053}, {2.0, 0.2921, -3.845, -1.321}};
    struct Range
    {
        double start, stop;
    };
    const Range ranges[] = {{-5.0, -25.0}, {-5.0, -35.0}, {0.0, -10.0}};
    CSndView& view = MakeView();
    for (const Reference& ref : references)
    {
        Window(0).m_strFilePath =
            DecayWave("decay" + std::to_string(ref.t) + ".wav", ref.t, 48000, 1.6 * ref.t + 0.2);
        ASSERT_TRUE(view.OnCommand(view_command::kLoadImpulse));
        ASSERT_TRUE(view.GetImpulse().IsHeld());
        for (const Range& range : ranges)
        {
            m_engine.m_irDecayStartLevel = range.start;
            m_engine.m_irDecayEndLevel = range.stop;
            view.OnCommand(view_command::kPlotEnergyDecay);
            view.SetupCurves();
            const CRoomAcousticResults& r = view.GetRoomAcousticResults(0);
            EXPECT_NEAR(r.m_decayTime, ref.t, 0.02 * ref.t)
                << ref.t << " " << range.start << "/" << range.stop;
            EXPECT_NEAR(r.m_d50, ref.d50, 0.005) << ref.t;
            EXPECT_NEAR(10.0 * std::log10(r.m_c50), ref.c50, 0.1) << ref.t;
            EXPECT_NEAR(10.0 * std::log10(r.m_c80), ref.c80, 0.1) << ref.t;
            view.OnCommand(view_command::kPlotEnergyDecay);
        }
    }
}

// The narrow-band figures of responses loaded through the menu against the derived table: C50 and
// C80 within 0.3 dB, D50 and D80 within 0.01, at 44.1 and 48 kHz, T = 0.5, 1 and 2 s, with and
// without 5 ms of silence before the sound (the window finds the arrival itself). A noise decay
// would scatter by several dB in a narrow band, so the responses are the decaying-sine ensemble
// whose band energies summed over its responses are those of a decaying white noise on average;
// each response is written as a WAVE file and loaded, the band's figures read in octave and in
// third-octave analysis, and its early energy (D times the band's energy) summed. Each case takes
// another octave and third octave, so that the cases together cover every octave band.
struct LoadedBandCase
{
    int rate;
    double t;
    int delayMs;
    double octave, third;
};

class LoadedResponseBandRatios : public SndViewImpulseCurvesTest,
                                 public testing::WithParamInterface<LoadedBandCase>
{
};

TEST_P(LoadedResponseBandRatios, MatchTheClosedForm)
{
    const LoadedBandCase c = GetParam();
    CSndView& view = MakeView();
    const std::string path = m_home.File("ensemble.wav").string();
    const int delay = c.rate * c.delayMs / 1000;
    const int frames = static_cast<int>((c.t + 0.15) * c.rate) + delay;
    const testsupport::CDecayingSineEnsemble ensemble(c.rate, c.t, delay, frames);
    struct Band
    {
        int mode;
        double centre;
        double early50 = 0.0, early80 = 0.0, total = 0.0;
    };
    Band bands[] = {{1, c.octave}, {3, c.third}};
    for (int i = 0; i < ensemble.Count(); ++i)
    {
        const std::vector<float> response = ensemble.Response(i);
        ASSERT_TRUE(viewtest::WriteFloatWave(path, response, c.rate));
        Window(0).m_strFilePath = path;
        ASSERT_TRUE(view.OnCommand(view_command::kLoadImpulse));
        for (Band& band : bands)
        {
            // The narrow-band analysis's band, as its dialog sets it.
            view.m_nBandMode = band.mode;
            view.m_dBandCentre = band.centre;
            view.GetImpulse().NewId();
            Show(view, 256);
            const CRoomAcousticResults& r = view.GetRoomAcousticResults(0);
            std::vector<float> filtered = response;
            ApplyBandFilter(filtered.data(), frames, c.rate, band.centre, band.mode);
            double energy = 0.0;
            for (float v : filtered)
                energy += static_cast<double>(v) * v;
            band.early50 += r.m_d50 * energy;
            band.early80 += r.m_d80 * energy;
            // C50 and C80 are the same energies as D50 and D80, early against late.
            EXPECT_NEAR(r.m_c50, r.m_d50 / (1.0 - r.m_d50), 1e-4 * r.m_c50) << i;
            EXPECT_NEAR(r.m_c80, r.m_d80 / (1.0 - r.m_d80), 1e-4 * r.m_c80) << i;
            band.total += energy;
        }
    }
    const double d50 = testsupport::EarlyShare(c.t, 0.05);
    const double d80 = testsupport::EarlyShare(c.t, 0.08);
    const auto clarity = [](double d) { return 10.0 * std::log10(d / (1.0 - d)); };
    for (const Band& band : bands)
    {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, T " << c.t << " s, pre-delay " << c.delayMs << " ms, "
                     << (band.mode == 1 ? "octave " : "third octave ") << band.centre << " Hz");
        EXPECT_NEAR(band.early50 / band.total, d50, 0.01);
        EXPECT_NEAR(band.early80 / band.total, d80, 0.01);
        EXPECT_NEAR(clarity(band.early50 / band.total), clarity(d50), 0.3);
        EXPECT_NEAR(clarity(band.early80 / band.total), clarity(d80), 0.3);
        std::printf(
            "%d Hz, T %.1f s, pre-delay %d ms, %s %.0f Hz: C50 %+.3f dB, C80 %+.3f dB, D50 %+.4f, D80 "
            "%+.4f\n",
            c.rate, c.t, c.delayMs, band.mode == 1 ? "octave" : "third octave", band.centre,
            clarity(band.early50 / band.total) - clarity(d50),
            clarity(band.early80 / band.total) - clarity(d80), band.early50 / band.total - d50,
            band.early80 / band.total - d80);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Iso3382, LoadedResponseBandRatios,
    testing::Values(
        LoadedBandCase{44100, 0.5, 0, 63.0, 800.0}, LoadedBandCase{44100, 0.5, 5, 125.0, 63.0},
        LoadedBandCase{44100, 1.0, 0, 250.0, 160.0}, LoadedBandCase{44100, 1.0, 5, 500.0, 10000.0},
        LoadedBandCase{44100, 2.0, 0, 1000.0, 100.0}, LoadedBandCase{44100, 2.0, 5, 2000.0, 3150.0},
        LoadedBandCase{48000, 0.5, 0, 4000.0, 800.0}, LoadedBandCase{48000, 0.5, 5, 8000.0, 63.0},
        LoadedBandCase{48000, 1.0, 0, 63.0, 400.0}, LoadedBandCase{48000, 1.0, 5, 125.0, 1250.0},
        LoadedBandCase{48000, 2.0, 0, 500.0, 12500.0}, LoadedBandCase{48000, 2.0, 5, 2000.0, 80.0}),
    [](const testing::TestParamInfo<LoadedBandCase>& info)
    {
        return "At" + std::to_string(info.param.rate) + "HzT" +
               std::to_string(static_cast<int>(info.param.t * 10.0)) + "TenthsPreDelay" +
               std::to_string(info.param.delayMs) + "ms";
    });

}  // namespace
