// The generator's output effects measured on what it renders: the free filter and the RIAA filter
// against their closed forms, refused designs, limited samples, and the plug-in chain on an output
// thread that allocates nothing. Channel 2 carries the signal before the effects ("effects on
// channel 1 only"), so each measurement compares the two channels of one rendering.
#include "engine/Generator.h"
#include "engine/VstChain.h"
#include "engine/VstPlugin.h"
#include "platform/Places.h"
#include "platform/SharedLibrary.h"
#include "tests/dsp/AllocationCount.h"
#include "tests/support/TransferFunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{

class RecordingNotifications : public CEngineNotifications
{
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

struct Stereo
{
    std::vector<double> filtered;    // channel 1, after the effects
    std::vector<double> unfiltered;  // channel 2, before them
};

// Renders `frames` stereo 16-bit frames in blocks of 2048, as the output does.
Stereo Render(CGenerator& generator, int frames)
{
    constexpr int kBlock = 2048;
    Stereo result;
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(kBlock) * 2);
    for (int done = 0; done < frames; done += kBlock)
    {
        generator.Render(buffer.data(), static_cast<int>(buffer.size() * sizeof(std::int16_t)));
        for (int i = 0; i < kBlock; ++i)
        {
            result.filtered.push_back(buffer[static_cast<std::size_t>(2 * i)]);
            result.unfiltered.push_back(buffer[static_cast<std::size_t>(2 * i + 1)]);
        }
    }
    return result;
}

// A generator playing white noise at `rate` with the effects on channel 1 only.
void SetUpNoise(CGenerator& generator, int rate, double level)
{
    generator.Init();
    generator.m_settings.m_sample_rate = rate;
    generator.m_settings.m_mode = kGenModeWhiteNoise;
    generator.m_settings.m_output_on = 1;
    generator.m_settings.m_effects_ch1_only = 1;
    generator.SetLevel(level);
    generator.ApplySettings();
}

CDesignedFilterSettings ButterworthHighPass(double corner, int order)
{
    CDesignedFilterSettings settings;
    settings.m_bEnabled = 1;
    settings.m_nDesignKind = 1;
    settings.m_nOrder = order;
    settings.m_dLowCorner = corner;
    settings.m_dHighCorner = 1e9;  // at or above half the rate: a high-pass at the low corner
    return settings;
}

// A high-pass measured on the rendered noise: the -3 dB point against the corner (relative), and
// the slope over the octave 250 to 500 Hz in dB.
struct HighPassFigures
{
    double cornerError;
    double octaveSlope;
    double passband;
};

HighPassFigures MeasureHighPass(const Stereo& s, double rate)
{
    const testsupport::TransferFunction h(s.unfiltered, s.filtered, rate);
    const double passband = h.MeanDb(3000.0, std::min(8000.0, 0.45 * rate));
    const double corner = h.RisingCrossing(passband - 3.0103, 500.0, 2000.0);
    return {corner / 1000.0 - 1.0, h.MagnitudeDb(500.0) - h.MagnitudeDb(250.0), passband};
}

}  // namespace

// A fourth-order Butterworth high-pass at 1 kHz designed for the generator: -3 dB within 2 % of
// 1 kHz and 24 dB per octave below it, at every rate the generator program offers and above.
TEST(GeneratorEffects, DesignedHighPassShapesTheNoise)
{
    for (const int rate : {8000, 22050, 32000, 44100, 48000, 96000})
    {
        SCOPED_TRACE(rate);
        CGenerator generator;
        SetUpNoise(generator, rate, 0.5);
        ASSERT_TRUE(generator.SetFreeFilter(ButterworthHighPass(1000.0, 4)));
        EXPECT_TRUE(generator.IsFreeFilterOn());
        const HighPassFigures figures = MeasureHighPass(Render(generator, 1 << 19), rate);
        std::printf("high-pass at %d Hz: -3 dB point %+.3f %%, 250 to 500 Hz %.2f dB\n", rate,
                    figures.cornerError * 100.0, figures.octaveSlope);
        EXPECT_NEAR(figures.passband, 0.0, 0.1);
        EXPECT_NEAR(figures.cornerError, 0.0, 0.02);
        EXPECT_NEAR(figures.octaveSlope, 24.0, 1.0);
        EXPECT_EQ(generator.GetClippedSamples(), 0);
    }
}

// The RIAA playback curve (the inverse switch) against the curve of its time constants (0 dB at
// 1 kHz), within 0.1 dB from 20 Hz to 20 kHz at every rate the filter has a set for.
TEST(GeneratorEffects, RiaaPlaybackFollowsTheStandardCurve)
{
    for (const int rate : {44100, 48000, 96000, 192000})
    {
        SCOPED_TRACE(rate);
        CGenerator generator;
        SetUpNoise(generator, rate, 0.05);
        generator.SetRiaaFilter(true, true);
        const Stereo s = Render(generator, 1 << 20);
        // Bins of about 1.5 Hz or finer, so that 20 Hz lies well above the lowest ones.
        std::size_t segment = 32768;
        while (static_cast<double>(segment) < 0.6 * rate)
            segment *= 2;
        const testsupport::TransferFunction h(s.unfiltered, s.filtered, rate, segment);
        double worst = 0.0;
        double worstAt = 0.0;
        for (double f = 20.0; f <= 20000.0 * 1.0001; f *= std::pow(2.0, 1.0 / 12.0))
        {
            const double error = h.MagnitudeDb(f) - testsupport::RiaaPlaybackDb(f);
            if (std::fabs(error) > std::fabs(worst))
            {
                worst = error;
                worstAt = f;
            }
        }
        std::printf("RIAA playback at %d Hz: worst %+.3f dB at %.0f Hz\n", rate, worst, worstAt);
        EXPECT_LT(std::fabs(worst), 0.1) << "worst at " << worstAt << " Hz";
        EXPECT_EQ(generator.GetClippedSamples(), 0);
    }
}

// A design that is unstable at the generator's rate is refused: the result says so, the record keeps
// the previous filter and the output goes on with it. A record that carries such a design is told.
TEST(GeneratorEffects, UnstableDesignIsRefusedAndThePreviousFilterPlaysOn)
{
    constexpr int kRate = 48000;
    CGenerator generator;
    RecordingNotifications notifications;
    generator.SetNotifications(&notifications);
    SetUpNoise(generator, kRate, 0.5);
    const CDesignedFilterSettings highPass = ButterworthHighPass(1000.0, 4);
    ASSERT_TRUE(generator.SetFreeFilter(highPass));
    Render(generator, 8192);

    // A low-pass above half the rate: the transform puts its poles outside the unit circle.
    CDesignedFilterSettings unstable;
    unstable.m_bEnabled = 1;
    unstable.m_nOrder = 4;
    unstable.m_dLowCorner = 0.0;
    unstable.m_dHighCorner = 30000.0;
    {
        CDesignedFilter probe;
        probe.SetSettings(unstable);
        probe.m_dSampleRate = kRate;
        probe.Prepare();
        EXPECT_FALSE(probe.IsStable());
    }
    EXPECT_FALSE(generator.SetFreeFilter(unstable));
    EXPECT_EQ(generator.m_settings.m_filter.ToBytes(), highPass.ToBytes());
    EXPECT_TRUE(generator.IsFreeFilterOn());
    const HighPassFigures figures = MeasureHighPass(Render(generator, 1 << 18), kRate);
    EXPECT_NEAR(figures.cornerError, 0.0, 0.02);
    EXPECT_NEAR(figures.octaveSlope, 24.0, 1.0);
    EXPECT_EQ(generator.GetClippedSamples(), 0);

    // The same design in a settings record (a file, the link) is told and not taken either.
    CSigGen_settings record;
    generator.GetSettings(record);
    record.m_filter = unstable;
    generator.SetSettings(record);
    ASSERT_EQ(notifications.messages.size(), 1u);
    EXPECT_EQ(notifications.messages[0], CGenerator::UnstableFilterMessage(kRate));
    EXPECT_EQ(generator.m_settings.m_filter.ToBytes(), highPass.ToBytes());

    // A filter that was stable at one rate and is not at a new one stops, and the user is told.
    CDesignedFilterSettings lowPass = unstable;
    lowPass.m_dHighCorner = 20000.0;
    ASSERT_TRUE(generator.SetFreeFilter(lowPass));
    generator.m_settings.m_sample_rate = 32000;
    generator.ApplySettings();
    EXPECT_FALSE(generator.IsFreeFilterOn());
    ASSERT_EQ(notifications.messages.size(), 2u);
    EXPECT_EQ(notifications.messages[1], CGenerator::UnstableFilterMessage(32000));
}

// Samples beyond full scale are limited and counted, never wrapped; the user is told once.
TEST(GeneratorEffects, SamplesBeyondFullScaleAreLimitedCountedAndToldOnce)
{
    CGenerator generator;
    RecordingNotifications notifications;
    generator.SetNotifications(&notifications);
    generator.Init();
    generator.m_settings.m_sample_rate = 48000;
    generator.m_settings.m_frequency = 40.0;
    generator.m_settings.m_output_on = 1;
    generator.SetLevel(1.0);
    generator.ApplySettings();
    // The playback curve lifts 40 Hz by about 16 dB: a full-scale tone goes far beyond full scale.
    generator.SetRiaaFilter(true, true);
    const Stereo s = Render(generator, 48000);
    long atFullScale = 0;
    for (const double x : s.filtered)
    {
        ASSERT_LE(std::fabs(x), 32768.0);
        atFullScale += std::fabs(x) >= 32767.0 ? 1 : 0;
    }
    EXPECT_GT(atFullScale, 1000);
    EXPECT_GE(generator.GetClippedSamples(), atFullScale / 2);
    generator.ReportClipping();
    generator.ReportClipping();
    ASSERT_EQ(notifications.messages.size(), 1u);
    EXPECT_EQ(notifications.messages[0].rfind("The generator's output went beyond full scale", 0), 0u);
}

namespace
{

// The input side's test plug-in (a gain), opened by the test too so that it stays loaded.
class GainPlugin
{
public:
    GainPlugin() : m_path((platform::ProgramFolder() / "test_vst_plugin.so").string())
    {
        if (!m_library.Open(m_path))
            ADD_FAILURE() << m_library.GetError();
        m_configure =
            reinterpret_cast<void (*)(int, int, float, const char*)>(m_library.GetSymbol("TestVstConfigure"));
    }
    bool IsUsable() const { return m_configure != nullptr; }
    void Configure(float gain) { m_configure(1, 1, gain, "Test Gain"); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    platform::SharedLibrary m_library;
    void (*m_configure)(int, int, float, const char*) = nullptr;
};

}  // namespace

// A plug-in in the output stage changes the output as its parameter says, on an output thread that
// allocates nothing while it renders with the plug-in, both filters and the statistics on.
TEST(GeneratorEffects, PlugInInTheOutputStageFollowsItsParameterWithoutAllocating)
{
    GainPlugin module;
    ASSERT_TRUE(module.IsUsable());
    module.Configure(1.0f);
    CGenerator generator;
    generator.Init();
    generator.m_settings.m_sample_rate = 48000;
    generator.m_settings.m_frequency = 997.0;
    generator.m_settings.m_output_on = 1;
    generator.m_settings.m_effects_ch1_only = 1;
    generator.SetLevel(0.5);
    generator.ApplySettings();
    ASSERT_EQ(generator.m_vstChain.LoadSlot(0, module.Path()), CVstPlugin::kLoadOk);
    generator.m_vstChain.SetEnabled(0, true);
    AEffect* effect = generator.m_vstChain.GetSlot(0).GetEffect();
    ASSERT_NE(effect, nullptr);

    for (const float gain : {0.25f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(gain);
        // What the parameter dialog does with the value the user types.
        effect->setParameter(effect, 0, gain);
        EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), gain);
        Render(generator, 4096);  // the new gain is in every block from here on
        const Stereo s = Render(generator, 8192);
        double worst = 0.0;
        for (std::size_t i = 0; i < s.filtered.size(); ++i)
            worst = std::max(worst, std::fabs(s.filtered[i] - gain * s.unfiltered[i]));
        EXPECT_LE(worst, 1.0);  // the truncation to 16 bits
    }

    // The output thread: the plug-in, the free filter and the RIAA filter (both taken over at its
    // first block) and the statistics.
    ASSERT_TRUE(generator.SetFreeFilter(ButterworthHighPass(100.0, 4)));
    generator.SetRiaaFilter(true, true);
    int allocations = -1;
    std::thread output(
        [&]
        {
            std::vector<std::int16_t> buffer(2048 * 2);
            allocations = allocationcount::Count(
                [&]
                {
                    for (int block = 0; block < 200; ++block)
                        generator.Render(buffer.data(),
                                         static_cast<int>(buffer.size() * sizeof(std::int16_t)));
                });
        });
    output.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(generator.m_vstChain.IsAnyEnabled());
    EXPECT_EQ(generator.m_vstChain.GetSlot(0).OversizedBlocks(), 0);
}
