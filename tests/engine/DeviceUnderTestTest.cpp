// The device under test of the end-to-end measurements against closed forms: a known impulse
// response gives back its convolution whatever the block sizes, the high pass has the Butterworth
// magnitude, the distortion adds exactly its second harmonic, a gain changed while running takes
// effect at the next block, and the synthetic room decays with its reverberation time. The
// loopback input plays the engine's own generator through it, sample for sample.
#include "engine/Generator.h"
#include "engine/SoundIn.h"
#include "tests/support/DeviceUnderTest.h"
#include "tests/support/LoopbackInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <mutex>
#include <random>
#include <thread>

using testsupport::CDeviceUnderTest;
using testsupport::FromInput;
using testsupport::FromOutput;

namespace
{

constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

std::vector<float> Noise(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    std::vector<float> x(count);
    for (float& v : x)
        v = value(random);
    return x;
}

std::vector<float> Sine(double frequency, double amplitude, std::size_t count)
{
    std::vector<float> x(count);
    for (std::size_t n = 0; n < count; ++n)
        x[n] =
            static_cast<float>(amplitude * std::sin(2.0 * kPi * frequency * static_cast<double>(n) / kRate));
    return x;
}

// Passes x through one input of the device in blocks of the sizes given in turn.
std::vector<float> Pass(CDeviceUnderTest& dut, const std::vector<float>& x, const std::vector<int>& blocks,
                        int input = 0)
{
    std::vector<float> y;
    std::vector<std::vector<float>> outputs(1), inputs;
    std::size_t at = 0;
    for (std::size_t b = 0; at < x.size(); ++b)
    {
        const int frames = static_cast<int>(std::min<std::size_t>(blocks[b % blocks.size()], x.size() - at));
        outputs[0].assign(x.begin() + static_cast<std::ptrdiff_t>(at),
                          x.begin() + static_cast<std::ptrdiff_t>(at) + frames);
        dut.Process(outputs, inputs, input + 1, frames);
        y.insert(y.end(), inputs[static_cast<std::size_t>(input)].begin(),
                 inputs[static_cast<std::size_t>(input)].end());
        at += static_cast<std::size_t>(frames);
    }
    return y;
}

// The amplitude of the sinusoid of frequency f in the stretch (a whole number of periods).
double Amplitude(const std::vector<float>& x, std::size_t from, std::size_t count, double f)
{
    std::complex<double> sum;
    for (std::size_t n = from; n < from + count; ++n)
        sum += static_cast<double>(x[n]) * std::polar(1.0, -2.0 * kPi * f * static_cast<double>(n) / kRate);
    return 2.0 * std::abs(sum) / static_cast<double>(count);
}

TEST(DeviceUnderTest, AKnownResponseGivesBackItsConvolutionWhateverTheBlockSizes)
{
    // Lengths below one partition, across a few partitions and across many.
    for (const std::size_t taps : {std::size_t{300}, std::size_t{1700}, std::size_t{9000}})
    {
        SCOPED_TRACE(taps);
        std::vector<double> h(taps);
        std::mt19937 random(static_cast<unsigned>(taps));
        std::normal_distribution<double> value(0.0, 1.0);
        for (std::size_t k = 0; k < taps; ++k)
            h[k] = value(random) * std::exp(-3.0 * static_cast<double>(k) / static_cast<double>(taps));
        const std::vector<float> x = Noise(12000, 5);
        CDeviceUnderTest dut;
        dut.SetInput(0, FromOutput(0), testsupport::FirStage(h));
        const std::vector<float> y = Pass(dut, x, {1, 511, 1024, 37, 4096, 2});
        ASSERT_EQ(y.size(), x.size());
        double worst = 0.0;
        for (std::size_t n = 0; n < x.size(); ++n)
        {
            double expected = 0.0;
            for (std::size_t k = 0; k < taps && k <= n; ++k)
                expected += h[k] * x[n - k];
            worst = std::max(worst, std::fabs(expected - y[n]));
        }
        EXPECT_LT(worst, 1e-4);
    }
}

TEST(DeviceUnderTest, TheHighPassHasTheButterworthMagnitude)
{
    CDeviceUnderTest dut;
    dut.SetInput(0, FromOutput(0), testsupport::HighPassStage(100.0, kRate));
    // Whole periods of each frequency after the filter has settled.
    for (const double f : {25.0, 50.0, 100.0, 200.0, 1000.0})
    {
        SCOPED_TRACE(f);
        const std::vector<float> y = Pass(dut, Sine(f, 0.5, 96000), {960});
        const auto periods = static_cast<std::size_t>(std::floor(48000.0 * f / kRate));
        const auto count = static_cast<std::size_t>(std::round(static_cast<double>(periods) * kRate / f));
        const double gainDb = 20.0 * std::log10(Amplitude(y, 48000, count, f) / 0.5);
        EXPECT_NEAR(gainDb, -10.0 * std::log10(1.0 + std::pow(100.0 / f, 4.0)), 0.05);
    }
}

TEST(DeviceUnderTest, TheDistortionAddsOnePercentSecondHarmonicAndNoOffset)
{
    CDeviceUnderTest dut;
    dut.SetInput(0, FromOutput(0), testsupport::SecondHarmonicStage(0.01, 0.5));
    const std::vector<float> y = Pass(dut, Sine(1000.0, 0.5, 48000), {1024});
    EXPECT_NEAR(Amplitude(y, 0, 48000, 1000.0), 0.5, 1e-4);
    EXPECT_NEAR(Amplitude(y, 0, 48000, 2000.0) / 0.5, 0.01, 1e-4);
    EXPECT_LT(Amplitude(y, 0, 48000, 3000.0), 1e-5);
    double mean = 0.0;
    for (float v : y)
        mean += v / 48000.0;
    EXPECT_NEAR(mean, 0.0, 1e-5);
}

TEST(DeviceUnderTest, RoutesGainsDelaysAndNoiseAsConfigured)
{
    CDeviceUnderTest dut;
    auto angle = std::make_shared<testsupport::ChangeableGain>();
    dut.SetInput(0, FromOutput(0), testsupport::GainStage(angle));
    dut.SetInput(1, FromInput(0),
                 testsupport::Chain({testsupport::DelayStage(37), testsupport::GainStage(0.5)}));
    dut.SetInput(2, FromOutput(1), testsupport::NoiseStage(1e-3, 9));
    const std::vector<float> a = Noise(4096, 1);
    const std::vector<float> b = Sine(500.0, 0.25, 4096);
    std::vector<std::vector<float>> outputs{a, b}, inputs;

    angle->SetDb(-6.0);
    dut.Process(outputs, inputs, 4, 4096);
    ASSERT_EQ(inputs.size(), 4u);
    const double g = std::pow(10.0, -6.0 / 20.0);
    double noise = 0.0;
    for (std::size_t n = 0; n < 4096; ++n)
    {
        ASSERT_NEAR(inputs[0][n], g * a[n], 1e-6);
        ASSERT_NEAR(inputs[1][n], n < 37 ? 0.0 : 0.5 * g * a[n - 37], 1e-6);
        noise += std::pow(inputs[2][n] - b[n], 2.0) / 4096.0;
        // An input given nothing carries its own output; there is no output 4.
        ASSERT_EQ(inputs[3][n], 0.0f);
    }
    EXPECT_NEAR(std::sqrt(noise), 1e-3, 1e-4);

    // The turntable turns while the device runs: the next block has the new gain.
    angle->SetDb(-20.0);
    dut.Process(outputs, inputs, 2, 4096);
    EXPECT_NEAR(inputs[0][100], 0.1 * a[100], 1e-6);
}

TEST(DeviceUnderTest, TheSyntheticRoomDecaysWithItsReverberationTime)
{
    for (const double t60 : {0.5, 1.5})
    {
        SCOPED_TRACE(t60);
        const std::vector<double> h = testsupport::RoomResponse(t60, kRate, 1.2 * t60);
        double energy = 0.0;
        for (double v : h)
            energy += v * v;
        EXPECT_NEAR(energy, 1.0, 1e-9);
        // The slope of the backward-integrated decay from -5 to -25 dB (the response is cut at
        // -72 dB, which bends the curve only near its end).
        std::vector<double> schroeder(h.size());
        double sum = 0.0;
        for (std::size_t n = h.size(); n-- > 0;)
            schroeder[n] = (sum += h[n] * h[n]);
        std::size_t at5 = 0, at25 = 0;
        while (10.0 * std::log10(schroeder[at5]) > -5.0)
            ++at5;
        while (10.0 * std::log10(schroeder[at25]) > -25.0)
            ++at25;
        EXPECT_NEAR(3.0 * static_cast<double>(at25 - at5) / kRate, t60, 0.02 * t60);
    }
}

// What the engine would take: every float block, interleaved.
class BlockSink : public CInputBlockSink
{
public:
    void OnPcm16Block(std::span<const std::int16_t>) override { ++pcmBlocks; }
    void OnFloatBlock(std::span<const float> samples, int frames) override
    {
        std::lock_guard guard(lock);
        for (int n = 0; n < frames; ++n)
            for (int c = 0; c < 2; ++c)
                ch[c].push_back(samples[static_cast<std::size_t>(n * channels + c)]);
    }
    std::mutex lock;
    int channels = 3;
    int pcmBlocks = 0;
    std::vector<float> ch[2];
};

TEST(LoopbackInput, PlaysTheEnginesGeneratorThroughTheDeviceSampleForSample)
{
    CSoundIn engine;
    ASSERT_TRUE(engine.InitDefaults());
    engine.m_nSampleRate = static_cast<int>(kRate);
    CGenerator& generator = *engine.GetGenerator(0);
    generator.m_settings.m_mode = kGenModeSine;
    generator.m_settings.m_frequency = 1000.0;
    generator.m_settings.m_level = 0.5;
    generator.m_settings.m_output_on = 1;
    generator.m_settings.m_sample_rate = static_cast<int>(kRate);
    generator.ApplySettings();

    auto dut = std::make_shared<CDeviceUnderTest>(kRate);
    dut->SetInput(1, FromInput(0), testsupport::DelayStage(37));
    testsupport::CLoopbackInput input(engine, dut);
    BlockSink sink;
    InputDeviceConfig config;
    config.channels = sink.channels;
    config.sampleRate = static_cast<int>(kRate);
    config.bufferFrames = 1024;
    ASSERT_EQ(input.Open(config, sink), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (input.DeliveredFrames() < 12000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    input.Pause();
    const std::int64_t paused = input.DeliveredFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(input.DeliveredFrames(), paused) << "a paused input delivers nothing";
    input.Close();

    std::lock_guard guard(sink.lock);
    ASSERT_GE(sink.ch[0].size(), 12000u);
    EXPECT_EQ(sink.ch[0].size() % 1024, 0u);
    // Output 1 as the fresh generator matrix plays it: the sine at its level with the -3 dB switch,
    // unbroken from block to block; input 2 is input 1 exactly 37 samples later.
    const double amplitude = Amplitude(sink.ch[0], 0, 12000, 1000.0);
    EXPECT_NEAR(20.0 * std::log10(amplitude), 20.0 * std::log10(0.5) - 3.0, 0.1);
    double residue = 0.0;
    const std::complex<double> phase = [&]
    {
        std::complex<double> sum;
        for (std::size_t n = 0; n < 12000; ++n)
            sum += static_cast<double>(sink.ch[0][n]) * std::polar(1.0, -2.0 * kPi * 1000.0 * n / kRate);
        return sum;
    }();
    for (std::size_t n = 0; n < 12000; ++n)
    {
        const double ideal =
            amplitude * std::sin(2.0 * kPi * 1000.0 * n / kRate + std::arg(phase) + kPi / 2.0);
        residue = std::max(residue, std::fabs(sink.ch[0][n] - ideal));
    }
    EXPECT_LT(residue, 1e-3 * amplitude) << "the sine runs on across the blocks";
    for (std::size_t n = 37; n < sink.ch[1].size(); ++n)
        ASSERT_EQ(sink.ch[1][n], sink.ch[0][n - 37]) << n;
    EXPECT_EQ(sink.pcmBlocks, 0);
}

}  // namespace
