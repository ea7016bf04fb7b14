// The relative display against a reference curve and the calibration curves, applied by the
// engine to each published spectrum and checked against the same spectrum without them.
#include "engine/SoundIn.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;

constexpr int kFft = 512;
constexpr int kLength = kFft / 2;
constexpr double kRate = 48000.0;

bool Eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 4000; ++i)
    {
        if (done())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

class Engine : public CSoundIn
{
public:
    void Open(int channels, int fftSize = kFft, int rate = static_cast<int>(kRate))
    {
        m_nInputMode = kInputNone;
        m_nSampleRate = rate;
        m_nChannelMode = channels == 2 ? 3 : 0;
        SetFftSize(fftSize);
        ASSERT_EQ(OpenInput(), 0);
        RestartInput();
    }
    // Publishes the spectra of one block and returns the rows.
    std::vector<float> Publish(const std::vector<float>& frames, int channels)
    {
        const std::int64_t before = m_nAnalysisCounter.load();
        ProcessFloatBlock(frames, static_cast<int>(frames.size()) / channels);
        EXPECT_TRUE(Eventually([&] { return m_nAnalysisCounter.load() > before && m_bAnalysisIdle.load(); }));
        std::lock_guard lock(m_displayLock);
        return {m_spectrumDisplay.begin(), m_spectrumDisplay.begin() + channels * kLength};
    }
    // Publishes one block without reading the rows back.
    void PublishOnly(const std::vector<float>& frames)
    {
        const std::int64_t before = m_nAnalysisCounter.load();
        ProcessFloatBlock(frames, static_cast<int>(frames.size()));
        EXPECT_TRUE(Eventually([&] { return m_nAnalysisCounter.load() > before && m_bAnalysisIdle.load(); }));
    }
    ~Engine() override { StopInput(); }
};

// Interleaved noise: every bin of its spectrum is non-zero.
std::vector<float> Noise(int channels)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> x(static_cast<std::size_t>(kFft * channels));
    for (float& v : x)
        v = noise(random);
    return x;
}

TEST(DisplayCurves, ReferenceEqualToChannelZeroShowsOne)
{
    Engine engine;
    engine.Open(1);
    const std::vector<float> block = Noise(1);
    const std::vector<float> plain = engine.Publish(block, 1);
    engine.SetReferenceCurve(plain, static_cast<int>(kRate));
    engine.m_bRelativeDisplay = 1;
    const std::vector<float> relative = engine.Publish(block, 1);
    for (int i = 0; i < kLength; ++i)
        ASSERT_FLOAT_EQ(relative[static_cast<std::size_t>(i)], 1.0f) << i;
}

// A coarser reference is interpolated onto the display grid with whole-unit steps.
TEST(DisplayCurves, CoarseReferenceIsInterpolated)
{
    Engine engine;
    engine.Open(1);
    const std::vector<float> block = Noise(1);
    const std::vector<float> plain = engine.Publish(block, 1);
    std::vector<float> reference(200);
    for (std::size_t i = 0; i < reference.size(); ++i)
        reference[i] = 1.0f + static_cast<float>(i);
    engine.SetReferenceCurve(reference, static_cast<int>(kRate));  // step 240 per point
    engine.m_bRelativeDisplay = 1;
    const std::vector<float> relative = engine.Publish(block, 1);
    for (int j = 0; j < kLength; ++j)
    {
        const double x = j * 187.0 / 240.0;  // 48000 / 256 = 187 in whole units
        const double expected = 1.0 + x;
        ASSERT_NEAR(relative[static_cast<std::size_t>(j)] * expected, plain[static_cast<std::size_t>(j)],
                    1e-5 * plain[static_cast<std::size_t>(j)])
            << j;
    }
}

// Power response of a third-octave band as the loudness procedure's filter bank measures it: the
// Butterworth band-pass of three second-order sections between c 10^(-1/20) and c 10^(1/20), from its
// analog prototype |H|^2 = 1 / (1 + W^6).
double ClassOneThirdResponse(double f, double centre)
{
    const double fl = centre * std::pow(10.0, -0.05), fu = centre * std::pow(10.0, 0.05);
    const double w = (f * f - fl * fu) / (f * (fu - fl));
    return 1.0 / (1.0 + std::pow(w, 6.0));
}

double ExactThirdOctaveCentre(int band)
{
    return 1000.0 * std::pow(10.0, (band - 16) / 10.0);
}

constexpr int kLoudnessFft = 8192;
constexpr double kCalibrationOffset = 100.0;  // dB SPL of a full-scale RMS of 1

// An engine set up as the loudness command sets it (FFT 8192, Hamming window, no weighting),
// calibrated so that an RMS of 1 is 100 dB SPL.
void OpenForLoudness(Engine& engine, int rate, int window = kFftWindowHamming)
{
    engine.m_bLoudness = 1;
    engine.m_bCalibration = 1;
    engine.m_fCalibrationOffset = static_cast<float>(kCalibrationOffset);
    engine.m_bWindowEnable = 1;
    engine.m_nWindowType = window;
    engine.Open(1, kLoudnessFft, rate);
}

// Publishes `blocks` consecutive FFT blocks of sample(i) and returns the loudness of the last.
float LoudnessOf(Engine& engine, int blocks, const std::function<double(int)>& sample)
{
    std::vector<float> block(kLoudnessFft);
    for (int k = 0; k < blocks; ++k)
    {
        for (int i = 0; i < kLoudnessFft; ++i)
            block[static_cast<std::size_t>(i)] = static_cast<float>(sample(k * kLoudnessFft + i));
        engine.PublishOnly(block);
    }
    std::lock_guard lock(engine.m_displayLock);
    return engine.m_fLoudness;
}

double AmplitudeOf(double level)
{
    return std::sqrt(2.0) * std::pow(10.0, (level - kCalibrationOffset) / 20.0);
}

// Loudness on every published block from the first channel's third-octave levels in dB SPL, measured
// with the procedure's band filters over the last block: a calibrated 80 dB tone near 1 kHz gives
// the levels of those filters, the loudness and A-weighted level of those levels, and their pattern.
// The tone reaches the neighbouring bands about 17 dB down, which lifts the procedure's single-band
// 13.96 sone.
TEST(DisplayCurves, LoudnessOfEveryPublishedBlock)
{
    Engine engine;
    OpenForLoudness(engine, static_cast<int>(kRate), kFftWindowRectangular);
    const double f = 171.0 * kRate / kLoudnessFft;  // 1001.95 Hz, whole periods in a block
    const double amplitude = AmplitudeOf(80.0);
    LoudnessOf(engine, 3, [&](int i) { return amplitude * std::sin(2.0 * M_PI * f * i / kRate); });
    std::lock_guard lock(engine.m_displayLock);
    std::array<float, kLoudnessBandCount> expected{};
    for (int i = 0; i < kLoudnessBandCount; ++i)
    {
        const std::size_t b = static_cast<std::size_t>(i);
        expected[b] =
            static_cast<float>(80.0 + 10.0 * std::log10(ClassOneThirdResponse(f, ExactThirdOctaveCentre(i))));
        // Within 70 dB of the tone; deep in the skirts the digital filters part from their analog
        // prototype by a little more.
        if (expected[b] > 10.0f)
        {
            EXPECT_NEAR(engine.m_loudnessBandLevels[b], expected[b], 0.05 + 0.01 * (80.0 - expected[b])) << i;
        }
    }
    EXPECT_NEAR(engine.m_loudnessBandLevels[16], 80.0, 0.01);
    EXPECT_GT(engine.m_fLoudness, 13.96f);
    EXPECT_NEAR(engine.m_fLoudness, ComputeLoudness(expected.data()), 0.005 * engine.m_fLoudness);
    EXPECT_NEAR(engine.m_fLoudnessALevel, ComputeThirdOctaveALevel(expected.data()), 0.02);
    std::array<float, kLoudnessPatternLength> pattern{};
    EXPECT_EQ(engine.m_fLoudness, ComputeLoudnessPattern(engine.m_loudnessBandLevels.data(), pattern.data()));
    EXPECT_EQ(engine.m_specificLoudness, pattern);
}

// The stationary signals of ISO 532-1 B.3, synthesised at every sample rate the engine is opened
// with, calibrated in dB SPL and analysed as the loudness command sets the engine up: the tones give
// their published loudness within the standard's acceptance of 5 % or 0.1 sone. A pink noise cut off
// at 20 Hz and 20 kHz, 60 dB over that range (45.2 dB per band), comes out about 17 % above the
// published 10.498 sone at every rate; the same band levels through ideal or steeper filters give as
// much. It is held to its closed form here, the band powers of its spectrum through the procedure's
// band filters; the pink noise the published figure belongs to follows below.
TEST(DisplayCurves, LoudnessOfTheStandardsStationarySignals)
{
    for (const int rate : {16000, 22050, 32000, 44100, 48000, 88200, 96000, 192000})
    {
        SCOPED_TRACE(rate);
        Engine engine;
        OpenForLoudness(engine, rate);
        const struct
        {
            double f, level, reference;
        } tones[] = {{250.0, 80.0, 14.655}, {1000.0, 60.0, 4.019}, {4000.0, 40.0, 1.549}};
        for (const auto& tone : tones)
        {
            const double a = AmplitudeOf(tone.level);
            const float n =
                LoudnessOf(engine, 3, [&](int i) { return a * std::sin(2.0 * M_PI * tone.f * i / rate); });
            EXPECT_NEAR(n, tone.reference, std::max(0.05 * tone.reference, 0.1))
                << tone.f << " Hz at " << tone.level << " dB";
        }
        if (rate < 44100)
            continue;
        // Pink noise: one cosine per bin from 20 Hz to 20 kHz, amplitudes falling as 1/sqrt(f), random
        // phases; periodic in the block.
        std::vector<double> x(kLoudnessFft, 0.0);
        std::mt19937 random(532);
        std::uniform_real_distribution<double> phase(0.0, 2.0 * M_PI);
        const double binWidth = static_cast<double>(rate) / kLoudnessFft;
        std::array<double, kLoudnessBandCount> bandPower{};
        double total = 0.0;
        for (int k = 1; k < kLoudnessFft / 2; ++k)
        {
            const double f = k * binWidth;
            if (f < 20.0 || f > 20000.0)
                continue;
            const double p = phase(random);
            const double a = 1.0 / std::sqrt(f);
            for (int i = 0; i < kLoudnessFft; ++i)
                x[static_cast<std::size_t>(i)] += a * std::cos(2.0 * M_PI * k * i / kLoudnessFft + p);
            total += a * a / 2.0;
            for (int b = 0; b < kLoudnessBandCount; ++b)
                bandPower[static_cast<std::size_t>(b)] +=
                    a * a / 2.0 * ClassOneThirdResponse(f, ExactThirdOctaveCentre(b));
        }
        const double scale = AmplitudeOf(60.0) / std::sqrt(2.0 * total);
        std::array<float, kLoudnessBandCount> levels{};
        for (int b = 0; b < kLoudnessBandCount; ++b)
            levels[static_cast<std::size_t>(b)] =
                static_cast<float>(60.0 + 10.0 * std::log10(bandPower[static_cast<std::size_t>(b)] / total));
        const double closedForm = ComputeLoudness(levels.data());
        EXPECT_NEAR(closedForm, 12.4, 0.2);
        EXPECT_GT(closedForm, 1.15 * 10.498);
        const float n = LoudnessOf(
            engine, 3, [&](int i) { return x[static_cast<std::size_t>(i % kLoudnessFft)] * scale; });
        EXPECT_NEAR(n, closedForm, 0.01 * closedForm) << "pink noise at 60 dB";
    }
}

// Pink noise as a recorded file holds it: a power density falling as 1/f from the file's lowest
// frequency (1/T) up to 20 kHz, its 60 dB the RMS of the whole file. Half of a 1/f noise's thirds lie
// below 20 Hz, so the bands from 25 Hz hold about 42.8 dB each for T = 10 s. That noise gives the
// published 10.498 sone within the standard's 5 %, and so does any file length from 5 s to a minute:
// the closed form (ideal band powers through the procedure's band filters) for those lengths, and the
// engine on a 10 s file at every rate that reaches 20 kHz, its loudness averaged over the file's
// blocks.
std::vector<double> PinkNoiseFile(int rate, double seconds)
{
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    std::vector<double> x(n);
    fftw_complex* spectrum = fftw_alloc_complex(n / 2 + 1);
    std::mt19937 random(532);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * M_PI);
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        const double f = static_cast<double>(k) * rate / static_cast<double>(n);
        const double magnitude = (k > 0 && f <= 20000.0) ? 1.0 / std::sqrt(f) : 0.0;
        const double p = phase(random);
        spectrum[k][0] = magnitude * std::cos(p);
        spectrum[k][1] = magnitude * std::sin(p);
    }
    fftw_plan plan = fftw_plan_dft_c2r_1d(static_cast<int>(n), spectrum, x.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    fftw_free(spectrum);
    double power = 0.0;
    for (const double v : x)
        power += v * v;
    const double scale = AmplitudeOf(60.0) / std::sqrt(2.0 * power / static_cast<double>(n));
    for (double& v : x)
        v *= scale;
    return x;
}

TEST(DisplayCurves, LoudnessOfTheStandardsPinkNoise)
{
    constexpr double kPublished = 10.498;
    for (const double seconds : {5.0, 10.0, 60.0})
    {
        // The 1/f power between fl and fu is ln(fu/fl) per unit of density.
        const double fl = 1.0 / seconds, fu = 20000.0;
        std::array<float, kLoudnessBandCount> levels{};
        for (int b = 0; b < kLoudnessBandCount; ++b)
        {
            const double centre = ExactThirdOctaveCentre(b);
            double band = 0.0;
            // The band filter's power response integrated over ln f, in steps of 1/1000 octave.
            for (double lf = std::log(fl); lf < std::log(fu); lf += std::log(2.0) / 1000.0)
                band += ClassOneThirdResponse(std::exp(lf), centre) * std::log(2.0) / 1000.0;
            levels[static_cast<std::size_t>(b)] =
                static_cast<float>(60.0 + 10.0 * std::log10(band / std::log(fu / fl)));
        }
        EXPECT_NEAR(ComputeLoudness(levels.data()), kPublished, 0.05 * kPublished) << seconds << " s file";
    }
    for (const int rate : {44100, 48000, 88200, 96000, 192000})
    {
        SCOPED_TRACE(rate);
        Engine engine;
        OpenForLoudness(engine, rate);
        const std::vector<double> x = PinkNoiseFile(rate, 10.0);
        const int blocks = static_cast<int>(x.size() / kLoudnessFft);
        double sum = 0.0;
        int counted = 0;
        std::vector<float> block(kLoudnessFft);
        for (int k = 0; k < blocks; ++k)
        {
            for (int i = 0; i < kLoudnessFft; ++i)
                block[static_cast<std::size_t>(i)] =
                    static_cast<float>(x[static_cast<std::size_t>(k * kLoudnessFft + i)]);
            engine.PublishOnly(block);
            if (k < 2)
                continue;  // the band filters settle
            std::lock_guard lock(engine.m_displayLock);
            sum += engine.m_fLoudness;
            ++counted;
        }
        EXPECT_NEAR(sum / counted, kPublished, 0.05 * kPublished) << "pink noise of a 10 s file at 60 dB";
    }
}

struct CalibrationCase
{
    const char* name;
    int pairs, decibel, replace, channel, allChannels;
};

// Calibration curves: listed points or an even table, linear or in dB, multiplying or replacing,
// for their own channel or for all of them.
TEST(DisplayCurves, CalibrationCurvesOnTheBinFrequencies)
{
    const CalibrationCase cases[] = {
        {"pairs in dB, channel 0", 1, 1, 0, 0, 0},        {"pairs linear, channel 1", 1, 0, 0, 1, 0},
        {"pairs replacing, all channels", 1, 0, 1, 0, 1}, {"table in dB, channel 1", 0, 1, 0, 1, 0},
        {"table linear, all channels", 0, 0, 0, 0, 1},
    };
    // Points at 1, 5 and 15 kHz; the curve value at frequency f (linear in f between points, the
    // end values beyond).
    const std::vector<float> frequencies = {1000.0f, 5000.0f, 15000.0f};
    const std::vector<float> values = {-6.0f, 3.0f, -10.0f};
    const auto pairValue = [&](double f)
    {
        if (f <= 1000.0)
            return -6.0;
        if (f >= 15000.0)
            return -10.0;
        if (f <= 5000.0)
            return -6.0 + 9.0 * (f - 1000.0) / 4000.0;
        return 3.0 - 13.0 * (f - 5000.0) / 10000.0;
    };
    // A table of 64 values over a span of 48000: point i at step 750, the grid at 48000 / 256.
    std::vector<float> table(64);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = 0.5f + 0.25f * static_cast<float>(i % 7);
    const auto tableValue = [&](int j)
    {
        const double x = j * (kRate / kLength) / 750.0;
        const auto i = static_cast<std::size_t>(std::floor(x));
        if (i + 1 >= table.size())  // the last point itself, else nothing
            return x <= static_cast<double>(table.size() - 1) + 1e-5 ? static_cast<double>(table.back())
                                                                     : 0.0;
        return table[i] + (x - std::floor(x)) * (table[i + 1] - table[i]);
    };
    for (const CalibrationCase& c : cases)
    {
        Engine engine;
        engine.Open(2);
        const std::vector<float> block = Noise(2);
        const std::vector<float> plain = engine.Publish(block, 2);
        CCalibrationCurve& curve = engine.m_calibrationCurves[5];
        curve.m_bPairs = c.pairs;
        curve.m_bDecibel = c.decibel;
        curve.m_bReplace = c.replace;
        curve.m_nChannel = c.channel;
        curve.m_bAllChannels = c.allChannels;
        if (c.pairs)
        {
            curve.m_pFrequency = frequencies;
            curve.m_pValue = values;
        }
        else
        {
            curve.m_pValue = table;
            curve.m_dSampleRate = kRate;
        }
        curve.m_nPoints = static_cast<int>(curve.m_pValue.size());
        curve.m_bEnabled = 1;
        const std::vector<float> shown = engine.Publish(block, 2);
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < kLength; ++j)
            {
                const std::size_t at = static_cast<std::size_t>(ch * kLength + j);
                const bool applies = c.allChannels || c.channel == ch;
                double v = c.pairs ? pairValue(j * kRate / (2.0 * kLength)) : tableValue(j);
                if (c.decibel)
                    v = std::pow(10.0, 0.1 * v);
                const double expected = !applies ? plain[at] : c.replace ? v : plain[at] * v;
                ASSERT_NEAR(shown[at], expected, 1e-5 * std::abs(expected) + 1e-12)
                    << c.name << " ch " << ch << " bin " << j;
            }
    }
}

// A point count larger than the lists behind it is not read past their end.
TEST(DisplayCurves, CurveWithAnInflatedPointCountIsSkipped)
{
    Engine engine;
    engine.Open(1);
    const std::vector<float> block = Noise(1);
    const std::vector<float> plain = engine.Publish(block, 1);
    CCalibrationCurve& curve = engine.m_calibrationCurves[0];
    curve.m_bPairs = 1;
    curve.m_pFrequency = {1000.0f};
    curve.m_pValue = {2.0f};
    curve.m_nPoints = 1000000;
    curve.m_bEnabled = 1;
    EXPECT_EQ(engine.Publish(block, 1), plain);
}

}  // namespace
