// The sample-rate converter against the ideal resampled sine: a sine fed block by block at
// several ratios comes out as the sine at the new rate, blocks join without a gap, and the
// kernel's step through the input is exact.
#include "engine/SampleRateConverter.h"

#include "tests/support/ResampledAliases.h"
#include "tests/support/SineLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

namespace
{

// Feeds `blocks` blocks of `n` samples of sin(2π f i) (f in cycles per input sample) and returns
// the whole output.
std::vector<float> Convert(CSampleRateConverter& converter, double f, int n, int blocks, double phase = 0.0)
{
    std::vector<float> in(n), out(converter.MaxOutput(n)), all;
    long long index = 0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < n; ++i, ++index)
            in[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * f * index + phase));
        const int count = converter.Process(in.data(), n, out.data());
        EXPECT_GE(count, 0);
        EXPECT_LE(count, static_cast<int>(out.size()));
        all.insert(all.end(), out.begin(), out.begin() + count);
    }
    return all;
}

// Residual of the output against the sine sampled at the output instants m / ratio, in dB
// relative to the sine; the first outputs (the filter filling with the first input) are skipped.
double ResidualDb(const std::vector<float>& out, double f, double ratio, int skip)
{
    double error = 0.0, power = 0.0;
    for (std::size_t m = skip; m + 16 < out.size(); ++m)
    {
        const double ideal = std::sin(2.0 * std::numbers::pi * f * (static_cast<double>(m) / ratio));
        error += (out[m] - ideal) * (out[m] - ideal);
        power += ideal * ideal;
    }
    return 10.0 * std::log10(error / power);
}

// Level in dB of what a full-scale sine leaves in the output, after the start-up.
double LevelDb(const std::vector<float>& out, int skip)
{
    double power = 0.0;
    std::size_t count = 0;
    for (std::size_t m = skip; m < out.size(); ++m, ++count)
        power += static_cast<double>(out[m]) * out[m];
    return 10.0 * std::log10(std::max(power / static_cast<double>(count) / 0.5, 1e-30));
}

// The passband against the input: a sine comes out as the sine at the new rate. Where the kernel
// keeps its full width (a ratio of 1.06 and up, or exactly one) that holds to 0.4 of the lower rate.
// Closer to one and converting down it is stretched so that nothing lands below 0.45 of the lower
// rate (next tests); its 31 taps then leave the band flat within 0.001 dB to 0.36 of the lower rate
// and 0.32 dB down at 0.4.
TEST(SampleRateConverter, SinesMatchTheIdealResampledSineInThePassband)
{
    struct Case
    {
        double ratio;
        double flat;  // the highest tone, as a fraction of the lower rate, that matches within -70 dB
    };
    for (const Case c :
         {Case{0.5, 0.36}, Case{32000.0 / 48000.0, 0.36}, Case{44100.0 / 48000.0, 0.36}, Case{0.9999, 0.36},
          Case{1.0001, 0.36}, Case{48000.0 / 44100.0, 0.4}, Case{2.0, 0.4}})
    {
        const double lower = std::min(1.0, c.ratio);  // the lower rate in input samples
        for (const double fraction : {0.02, 0.1, 0.25, c.flat})
        {
            CSampleRateConverter converter;
            converter.m_dRatio = c.ratio;
            const double f = fraction * lower;
            const std::vector<float> out = Convert(converter, f, 1024, 40);
            ASSERT_GT(out.size(), 1000u);
            EXPECT_LT(ResidualDb(out, f, c.ratio, 100), -70.0) << "ratio " << c.ratio << " at " << fraction;
        }
        if (c.flat < 0.4)
        {
            CSampleRateConverter converter;
            converter.m_dRatio = c.ratio;
            const double level = LevelDb(Convert(converter, 0.4 * lower, 1024, 40), 100);
            EXPECT_GT(level, -0.4) << c.ratio;
            EXPECT_LT(level, -0.2) << c.ratio;
        }
    }
}

TEST(SampleRateConverter, ConvertingDownLetsNothingFoldBelowFortyFiveHundredthsOfTheNewRate)
{
    // A full-scale tone above half the output rate has no place at the new rate: what is left of it
    // folds back into the band. Tones from 0.55 of the output rate up to the input's Nyquist
    // frequency (whose aliases land at or below 0.45 of the output rate) come out at least 100 dB
    // down. Down to about a third of the rate the kernel follows the ratio fully; below that it
    // reaches no further than the kept history allows, and only tones from 0.9 of the output rate
    // are held back that far. Between 0.5 and 0.55 of the output rate lies the 31-tap kernel's
    // transition. (At 44.1/48 no tone of the input lies above 0.544 of the output rate: what lands
    // below 0.45 there are images, next test.)
    struct Case
    {
        double ratio;
        double from, to;  // tones, as fractions of the output rate
        double most;      // dB
    };
    for (const Case c : {Case{0.5, 0.55, 1.0, -100.0}, Case{32000.0 / 48000.0, 0.55, 0.75, -100.0},
                         Case{0.25, 0.9, 2.0, -100.0}})
    {
        for (double fraction = c.from; fraction <= c.to && fraction * c.ratio < 0.4995; fraction += 0.0125)
        {
            const double f = fraction * c.ratio;  // cycles per input sample
            CSampleRateConverter converter;
            converter.m_dRatio = c.ratio;
            const std::vector<float> out = Convert(converter, f, 1024, 40);
            ASSERT_GT(out.size(), 1000u);
            EXPECT_LT(LevelDb(out, 200), c.most) << "ratio " << c.ratio << ", tone at " << fraction;
        }
    }
}

TEST(SampleRateConverter, NothingLandsAtOrBelowFortyFiveHundredthsOfTheLowerRate)
{
    // For places at and below 0.45 of the lower rate, the tones that have a component landing
    // there which the ideal converter would not show (closed form): a tone above the output's
    // Nyquist frequency, or an image of a tone at the input's rate minus or plus the tone. A
    // full-scale tone leaves at most -100 dB there, read by a windowed DFT at that frequency.
    // Close to one the image lands a few hertz from the tone: the stretch read there is longer.
    // From a ratio of 1.06 up the table is read as it stands, between its phases: its images come
    // out 99 to 104 dB down (the worst, 99.2 dB, at 0.688 of the input rate).
    struct Case
    {
        double ratio;
        int length;   // outputs read after the start-up
        double most;  // dB
    };
    for (const Case c : {Case{0.5, 32768, -100.0}, Case{32000.0 / 48000.0, 32768, -100.0},
                         Case{44100.0 / 48000.0, 32768, -100.0}, Case{0.9999, 262144, -100.0},
                         Case{1.0001, 262144, -100.0}, Case{48000.0 / 44100.0, 32768, -99.0}})
    {
        const double lower = std::min(1.0, c.ratio);
        int checked = 0;
        for (const double place : {0.45, 0.4, 0.3, 0.1})
        {
            for (const testsupport::AliasingTone& t :
                 testsupport::TonesLandingAt(c.ratio, place * lower / c.ratio, 20.0 / c.length))
            {
                CSampleRateConverter converter;
                converter.m_dRatio = c.ratio;
                const int n = 1024;
                const int blocks = static_cast<int>((c.length + 400) / (n * c.ratio)) + 2;
                const std::vector<float> out = Convert(converter, t.tone, n, blocks);
                ASSERT_GE(out.size(), static_cast<std::size_t>(c.length + 200));
                const testsupport::SineLevels levels(
                    std::span<const float>(out.data() + 200, static_cast<std::size_t>(c.length)));
                EXPECT_LT(levels.Db(t.alias), c.most)
                    << "ratio " << c.ratio << ", tone at " << t.tone << " of the input rate, alias at "
                    << place << " of the lower rate";
                // The reading itself: the tone, where it is shown well inside the band, comes out
                // at its own level.
                if (t.shown && t.own < 0.3 * lower / c.ratio)
                {
                    EXPECT_NEAR(levels.Db(t.own), 0.0, 0.01) << "ratio " << c.ratio << ", tone at " << t.tone;
                }
                ++checked;
            }
        }
        EXPECT_GE(checked, 4) << c.ratio;
    }
}

TEST(SampleRateConverter, OutputCountFollowsTheRatioAndBlocksJoinWithoutGaps)
{
    struct Case
    {
        double ratio;
        int n;
    };
    for (const Case c : {Case{1.0, 1024}, Case{0.5, 1024}, Case{2.0, 1024}, Case{48000.0 / 44100.0, 333},
                         Case{1.0001, 4096}})
    {
        CSampleRateConverter converter;
        converter.m_dRatio = c.ratio;
        std::vector<float> in(c.n, 0.0f), out(converter.MaxOutput(c.n));
        long long total = 0;
        const int blocks = 50;
        for (int b = 0; b < blocks; ++b)
        {
            const int count = converter.Process(in.data(), c.n, out.data());
            // Every call gives about n × ratio outputs.
            EXPECT_NEAR(count, c.n * c.ratio, 2.0 + (b == 0 ? 90 * c.ratio : 0.0)) << c.ratio;
            total += count;
        }
        // Over many calls nothing is lost or repeated: the outputs trail the input by the filter's
        // half length only.
        EXPECT_NEAR(static_cast<double>(total), blocks * c.n * c.ratio,
                    (converter.KernelReach() + 2) * c.ratio + 2)
            << c.ratio;
    }
}

TEST(SampleRateConverter, RatioOneDelaysNothingAfterStartUp)
{
    CSampleRateConverter converter;
    const int n = 512;
    std::vector<float> in(n), out(converter.MaxOutput(n)), stream, fed;
    for (int b = 0; b < 6; ++b)
    {
        for (int i = 0; i < n; ++i)
            in[i] = static_cast<float>(std::sin(0.013 * (b * n + i)) + 0.3 * std::cos(0.21 * (b * n + i)));
        fed.insert(fed.end(), in.begin(), in.end());
        const int count = converter.Process(in.data(), n, out.data());
        stream.insert(stream.end(), out.begin(), out.begin() + count);
    }
    // Output m is input m (phase 0 is the centre row's unit impulse).
    ASSERT_GT(stream.size(), 2500u);
    for (std::size_t m = 0; m < stream.size(); ++m)
        ASSERT_NEAR(stream[m], fed[m], 1e-6) << m;
}

TEST(SampleRateConverter, StartPhaseShiftsTheOutputInstants)
{
    CSampleRateConverter converter;
    converter.m_dTime = 0.5;
    const double f = 0.05;
    const std::vector<float> out = Convert(converter, f, 1024, 4);
    double worst = 0.0;
    for (std::size_t m = 32; m + 16 < out.size(); ++m)
        worst = std::max(worst, std::fabs(out[m] - std::sin(2.0 * std::numbers::pi * f * (m + 0.5))));
    EXPECT_LT(worst, 1e-3);
}

TEST(SampleRateConverter, BlocksThatDoNotFitTheStoresAreRefused)
{
    CSampleRateConverter converter;
    converter.m_dRatio = 2.0;
    const int limit = converter.MaxInput();
    EXPECT_GT(limit, 8000);
    EXPECT_LT(limit, 16384);
    std::vector<float> in(limit + 1, 0.25f), out(converter.MaxOutput(limit + 1));
    EXPECT_EQ(converter.Process(in.data(), limit + 1, out.data()), 0);
    EXPECT_EQ(converter.Process(in.data(), -1, out.data()), 0);
    EXPECT_GT(converter.Process(in.data(), limit, out.data()), 2 * limit - 200);
    converter.m_dRatio = 0.0;
    EXPECT_EQ(converter.Process(in.data(), 16, out.data()), 0);
}

TEST(SampleRateConverter, KernelStepsThroughTheInputAtTheFactor)
{
    // A kernel of one tap (weight 1 at every phase) picks x[k] for every output in [k, k + 1).
    std::vector<double> h(11, 1.0), x{0, 1, 2, 3, 4, 5, 6, 7}, y(32, -1.0);
    const int count =
        PolyphaseInterpolate(h.data(), 1, x.data(), y.data(), static_cast<int>(x.size()), 10, 2.0, 0.25);
    // t = 0.25, 0.75, 1.25, …, below nx − taps = 7.
    ASSERT_EQ(count, 14);
    for (int m = 0; m < count; ++m)
        EXPECT_EQ(y[m], std::floor(0.25 + m * 0.5)) << m;
}

TEST(SampleRateConverter, KernelLineHoldsTheTableInOrderOfDistance)
{
    // A table whose every entry is its own distance from the centre (row p, tap j: j - centre -
    // p / phases) comes out as a line rising by 1 / phases from -(centre + 1) to 0.
    const int taps = 5, phases = 4, centre = taps / 2;
    std::vector<double> h((phases + 1) * taps);
    for (int p = 0; p <= phases; ++p)
        for (int j = 0; j < taps; ++j)
            h[p * taps + j] = j - centre - static_cast<double>(p) / phases;
    const std::vector<double> line = KernelLine(h.data(), taps, phases);
    ASSERT_GE(line.size(), static_cast<std::size_t>((centre + 1) * phases + 1));
    for (int i = 0; i <= (centre + 1) * phases; ++i)
        EXPECT_DOUBLE_EQ(line[i], static_cast<double>(i) / phases - (centre + 1)) << i;
}

}  // namespace
