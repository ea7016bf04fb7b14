/*
 * Exercises the table-driven filters and the biquad designs from two sides. Coefficients are
 * evaluated as a transfer function at chosen frequencies, and test signals are run through Process
 * and their level or exact samples compared. A test sets the public fields of a filter first and
 * then calls Process, which loads the matching set; coefficients reached through GetB and GetA are
 * read after that call. Where no set applies, the expected result is a block that comes back
 * sample for sample unchanged.
 */
#include "dsp/TableFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <vector>

#include "dsp/BandFilterTables.h"
#include "dsp/BandPassTableFilter.h"
#include "dsp/BiquadFilter.h"
#include "dsp/DemodWeightingFilter.h"
#include "dsp/FixedEqualizer.h"
#include "dsp/FixedFilterTables.h"
#include "dsp/LowPassTableFilter.h"
#include "dsp/Notch1kHzFilter.h"
#include "dsp/OctaveBandFilter.h"
#include "dsp/RateTableFilter.h"
#include "dsp/RiaaFilter.h"
#include "dsp/ThirdOctaveBandFilter.h"
#include "tests/dsp/FilterMath.h"

namespace
{

using filtertest::Db;
using filtertest::kPi;
using filtertest::PolynomialResponse;

// The phase starts at zero and the default amplitude is 0.5, which is the 0.5 that the level
// checks divide by.
std::vector<float> Sine(double f, double fs, int count, double amplitude = 0.5)
{
    std::vector<float> x(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n)
        x[static_cast<std::size_t>(n)] = static_cast<float>(amplitude * std::sin(2.0 * kPi * f * n / fs));
    return x;
}

// Callers skip the settling time of the filter with `from`, which must be below the length of x,
// otherwise the mean divides by zero. For a steady sine, Rms times sqrt(2) over the input
// amplitude is the gain: amplitude 0.5 gives 0.3536, and 0.3536 * 1.4142 / 0.5 = 1, or 0 dB.
double Rms(const std::vector<float>& x, std::size_t from)
{
    double sum = 0.0;
    for (std::size_t n = from; n < x.size(); ++n)
        sum += static_cast<double>(x[n]) * x[n];
    return std::sqrt(sum / static_cast<double>(x.size() - from));
}

// A sine on a slowly rising line, about 17 samples per period, for tests that compare samples
// exactly. A filter that is really running changes it, so equality with the input means the block
// was passed through.
std::vector<float> Ramp(int count)
{
    std::vector<float> x(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n)
        x[static_cast<std::size_t>(n)] = static_cast<float>(std::sin(0.37 * n) + 0.001 * n);
    return x;
}

// The response of one band-table entry (its sections in series) at f.
std::complex<double> EntryResponse(const double* entry, double f, double fs)
{
    // Sections in series multiply their responses, so the product starts at one.
    std::complex<double> h = 1.0;
    for (int s = 0; s < kBandSections; ++s)
    {
        // Each section holds three numerator coefficients followed by three denominator
        // coefficients.
        const double* section = entry + s * kBandSectionSize;
        h *= PolynomialResponse(std::span<const double>(section, 3), std::span<const double>(section + 3, 3),
                                f, fs);
    }
    return h;
}

using filtertest::AttenuationLimit;
using filtertest::BreakpointAbove;
using filtertest::kClassOneLimits;
constexpr double kInf = filtertest::kNoLimit;

// Describes one table to the parameterized test. Column k of the table is the band centred at 1000
// * g^((firstIndex + k) / bandsPerOctave) Hz, so firstIndex is the distance of the lowest band
// from 1 kHz, counted in bands.
struct BandCase
{
    const char* name;
    double bandsPerOctave;
    const BandTable* table;
    int firstIndex;
};

class BandFilterClassOne : public ::testing::TestWithParam<BandCase>
{
};

// Every band whose upper edge lies below 0.45 of the rate, at every rate the program offers; the
// worst margin per rate is printed.
TEST_P(BandFilterClassOne, MeetsTheRelativeAttenuationLimitsAtEveryRate)
{
    const BandCase& c = GetParam();
    // The octave ratio in base ten, about 1.99526 rather than 2; centres, band edges and
    // breakpoints must all use the same ratio.
    const double g = std::pow(10.0, 0.3);
    int checked = 0;
    std::printf("%s table: rate, worst margin (dB), at band (Hz), Omega\n", c.name);
    for (double fs : {32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
    {
        // The index selects a row of the table below, so a negative result has to stop the test
        // before it turns into an offset ahead of the data.
        const int r = FindLastRateIndex(c.table->rates, fs);
        ASSERT_GE(r, 0) << fs;
        const int bands = static_cast<int>(c.table->centres.size());
        double worst = kInf;
        double worstBand = 0.0;
        double worstOmega = 0.0;
        for (int k = 0; k < bands; ++k)
        {
            const double fm = 1000.0 * std::pow(g, (c.firstIndex + k) / c.bandsPerOctave);
            // The upper edge lies half a band above the centre. For third octaves at 32000 Hz the
            // limit is 14400 Hz: the 12.5 kHz band ends at 14125 Hz and is checked, the 16 kHz
            // band ends at 17783 Hz and is skipped.
            if (fm * std::pow(g, 0.5 / c.bandsPerOctave) >= 0.45 * fs)
                continue;
            // Set 0 is the band-pass. Entries are ordered by rate first and by band within a rate,
            // hence r * bands + k.
            const double* entry = c.table->sets[0] + kBandEntrySize * (r * bands + k);
            // This is the leading denominator coefficient of the first section; a set that can be
            // evaluated needs it to be nonzero.
            ASSERT_NE(entry[3], 0.0) << fs << " " << fm;
            for (const AttenuationLimit& limit : kClassOneLimits)
            {
                const double omega = BreakpointAbove(limit.exponent, c.bandsPerOctave);
                // The limits are symmetric on a logarithmic axis, so each breakpoint is tested at
                // the centre times omega and at the centre divided by omega.
                for (double f : {fm * omega, fm / omega})
                {
                    // A sampled filter has no separate response from half the rate upwards, so
                    // upper breakpoints there are left out while the lower one is still tested.
                    if (f >= 0.5 * fs)
                        continue;
                    const double attenuation = -Db(std::abs(EntryResponse(entry, f, fs)));
                    EXPECT_GE(attenuation, limit.minimum)
                        << attenuation << " " << c.name << " fs " << fs << " fm " << fm << " f " << f;
                    EXPECT_LE(attenuation, limit.maximum)
                        << c.name << " fs " << fs << " fm " << fm << " f " << f;
                    // The distance to the nearer of the two limits; it turns negative when a limit
                    // is broken, so the printed worst case also shows by how much.
                    const double margin = std::min(attenuation - limit.minimum, limit.maximum - attenuation);
                    if (margin < worst)
                    {
                        worst = margin;
                        worstBand = fm;
                        worstOmega = f / fm;
                    }
                }
            }
            ++checked;
        }
        std::printf("  %6.0f Hz  %+7.3f  %9.2f  %.5f\n", fs, worst, worstBand, worstOmega);
    }
    // Guards against a pass without content, should the edge condition ever skip all bands.
    EXPECT_GT(checked, 0);
}

// The last argument builds the test names. googletest accepts only letters, digits and underscores
// there, so the printed name "third-octave" cannot serve.
INSTANTIATE_TEST_SUITE_P(Tables, BandFilterClassOne,
                         ::testing::Values(BandCase{"octave", 1.0, &g_octaveTable, kOctaveFirstIndex},
                                           BandCase{"third-octave", 3.0, &g_thirdOctaveTable,
                                                    kThirdOctaveFirstIndex}),
                         [](const auto& info)
                         { return info.param.bandsPerOctave == 1.0 ? "Octave" : "ThirdOctave"; });

// The running filter does what its table entry says: a tone at the band centre passes, one two
// bands away is stopped, and the band-stop set does the opposite.
TEST(BandTableFilter, RunsTheLoadedEntryAsBandPassAndBandStop)
{
    // Set 0 is the band-pass and set 1 the band-stop. For stopped tones the wide tolerance acts as
    // a bound: -70 with 30 accepts anything from -100 to -40 dB, and -120 with 80 anything from
    // -200 to -40 dB.
    struct Case
    {
        int set;
        double f;
        double expectedDb;
        double tolerance;
    };
    // Two octaves off the centre the band-pass is down by more than 40 dB; the band-stop's centre
    // is a zero of its transfer function.
    const Case cases[] = {
        {0, 1000.0, 0.0, 0.1}, {0, 4000.0, -70.0, 30.0}, {1, 1000.0, -120.0, 80.0}, {1, 4000.0, 0.0, 0.1}};
    for (const Case& c : cases)
    {
        COctaveBandFilter filter;
        filter.m_nSampleRate = 48000;
        filter.m_nBand = 4;  // 1 kHz
        filter.m_nTableSet = c.set;
        std::vector<float> x = Sine(c.f, 48000, 48000);
        filter.Process(x.data(), static_cast<int>(x.size()));
        // The first half second is left out as settling time, and the rest holds whole periods of
        // both tones.
        EXPECT_NEAR(Db(Rms(x, 24000) * std::sqrt(2.0) / 0.5), c.expectedDb, c.tolerance)
            << c.set << " " << c.f;
    }
}

// The lowest band at a high rate: its poles lie within 1e-4 of z = 1, which only a cascade of
// sections keeps in place.
TEST(BandTableFilter, LowestThirdOctaveAt96kHzPassesItsCentre)
{
    CThirdOctaveBandFilter filter;
    filter.m_nSampleRate = 96000;
    filter.m_nBand = 0;  // 10 Hz
    // The band is only about 2.3 Hz wide and so settles slowly. Six seconds are run and the last
    // three, 30 whole periods, are measured.
    std::vector<float> x = Sine(10.0, 96000, 6 * 96000);
    filter.Process(x.data(), static_cast<int>(x.size()));
    EXPECT_NEAR(Db(Rms(x, 3 * 96000) * std::sqrt(2.0) / 0.5), 0.0, 0.1);
}

TEST(BandTableFilter, TablePresenceFollowsTheUpperEdgeAndUnknownRatesPass)
{
    struct Case
    {
        int rate;
        int band;
        bool filtered;
    };
    // Third-octave band 31 (12.5 kHz) exists at 32000 Hz, band 32 (16 kHz) does not; 44100 holds up to
    // 16 kHz; 11025 Hz has no table at all.
    const Case cases[] = {{32000, 31, true},  {32000, 32, false}, {44100, 32, true},
                          {44100, 33, false}, {192000, 39, true}, {11025, 10, false}};
    for (const Case& c : cases)
    {
        CThirdOctaveBandFilter filter;
        filter.m_nSampleRate = c.rate;
        filter.m_nBand = c.band;
        const std::vector<float> input = Ramp(512);
        std::vector<float> x = input;
        filter.Process(x.data(), static_cast<int>(x.size()));
        EXPECT_EQ(x != input, c.filtered) << c.rate << " " << c.band;
        // A band that is a valid index but has no set at this rate passes quietly; the counter is
        // kept for indices outside the table.
        EXPECT_EQ(filter.m_nIndexRejects, 0);
    }
}

// The bands a rate cannot carry are exactly those the tables leave out, over every table rate of
// both banks; a rate without a table still knows which bands lie beyond it.
TEST(BandTableFilter, BandBeyondTheRateIsWhatTheTableLeavesOut)
{
    // One filter object walks through all rates and bands, so this also relies on Process noticing
    // a changed rate or band and not going on with the set loaded before.
    const auto check = [](CBandTableFilter& filter, std::span<const double> rates)
    {
        for (const double rate : rates)
            for (int band = 0; band < filter.m_nBandCount; ++band)
            {
                filter.m_nSampleRate = static_cast<int>(rate);
                filter.m_nBand = band;
                const std::vector<float> input = Ramp(64);
                std::vector<float> x = input;
                filter.Process(x.data(), static_cast<int>(x.size()));
                // The comparison works in both directions: a band reported as beyond the rate must
                // leave the block untouched, and a band not reported must change it.
                EXPECT_EQ(filter.IsBandBeyondRate(), x == input) << rate << " Hz, band " << band;
            }
    };
    CThirdOctaveBandFilter third;
    check(third, kThirdOctaveRates);
    COctaveBandFilter octave;
    check(octave, kOctaveRates);
    struct Case
    {
        int rate;
        int band;
        bool beyond;
    };
    // At rates without a table: 5 kHz (band 27, upper edge 5.6 kHz) at 11025 Hz; 12.5 kHz (band
    // 31) and 31.5 kHz (band 35) at 24000 Hz, where 10 kHz (upper edge 11.2 kHz) still fits.
    const Case cases[] = {{11025, 27, true},  {11025, 26, false}, {24000, 35, true}, {24000, 31, true},
                          {24000, 30, false}, {88000, 35, false}, {0, 35, false},    {44100, 40, false}};
    for (const Case& c : cases)
    {
        third.m_nSampleRate = c.rate;
        third.m_nBand = c.band;
        EXPECT_EQ(third.IsBandBeyondRate(), c.beyond) << c.rate << " Hz, band " << c.band;
    }
}

// A band or set index outside the table passes the block and is counted, instead of reading
// beyond the table.
TEST(BandTableFilter, IndexOutsideTheTablePassesAndIsReported)
{
    struct Case
    {
        int band;
        int set;
    };
    // The octave table has bands 0 to 7 and sets 0 and 1, so 8 is the first band past the end and
    // 2 the first set past the end; the negative values test the other side.
    const Case cases[] = {{-1, 0}, {8, 0}, {40, 0}, {3, 2}, {3, -1}};
    for (const Case& c : cases)
    {
        COctaveBandFilter filter;
        filter.m_nSampleRate = 44100;
        filter.m_nBand = c.band;
        filter.m_nTableSet = c.set;
        const std::vector<float> input = Ramp(256);
        std::vector<float> x = input;
        filter.Process(x.data(), static_cast<int>(x.size()));
        // The second block uses the same settings and must not raise the count again: a bad index
        // is counted once for each setting, not once for each block.
        filter.Process(x.data(), static_cast<int>(x.size()));
        EXPECT_EQ(x, input) << c.band << " " << c.set;
        EXPECT_EQ(filter.m_nIndexRejects, 1) << c.band << " " << c.set;
    }
}

// The level checks run the filters themselves, while the edge checks evaluate the loaded
// coefficients of a single pass and double the result in dB.
TEST(SeriesTableFilter, NotchAndBandPassRunTheirSetTwiceAndPassOtherRates)
{
    {
        CNotch1kHzFilter notch;
        notch.m_nSampleRate = 48000;
        std::vector<float> x = Sine(1000.0, 48000, 48000);
        notch.Process(x.data(), static_cast<int>(x.size()));
        EXPECT_LT(Db(Rms(x, 24000) * std::sqrt(2.0) / 0.5), -60.0);
        // The same notch carries on with the state left by the 1 kHz tone; measuring from the
        // second half on keeps that remainder out of the result.
        std::vector<float> y = Sine(5000.0, 48000, 48000);
        notch.Process(y.data(), static_cast<int>(y.size()));
        EXPECT_NEAR(Db(Rms(y, 24000) * std::sqrt(2.0) / 0.5), 0.0, 0.5);
    }
    {
        // Tenth-order Butterworth run twice: -6 dB at the edges, 0 dB in the middle.
        CBandPassTableFilter bandPass;
        bandPass.m_nSampleRate = 44100;
        const std::span<const double> b(bandPass.m_first.GetB(), 0);
        std::vector<float> x = Sine(1000.0, 44100, 44100);
        bandPass.Process(x.data(), static_cast<int>(x.size()));
        EXPECT_NEAR(Db(Rms(x, 22050) * std::sqrt(2.0) / 0.5), 0.0, 0.1);
        // Eleven coefficients on each side for order ten. They may be read here because the
        // Process call above has loaded the set.
        const std::span<const double> nb(bandPass.m_first.GetB(), 11), na(bandPass.m_first.GetA(), 11);
        // One pass is down 3 dB at the edge, and running the set twice doubles that to 6 dB.
        EXPECT_NEAR(2.0 * Db(std::abs(PolynomialResponse(nb, na, 200.0, 44100))), -6.0, 0.3);
        EXPECT_NEAR(2.0 * Db(std::abs(PolynomialResponse(nb, na, 4000.0, 44100))), -6.0, 0.3);
    }
    for (int rate : {22050, 8000})
    {
        CNotch1kHzFilter notch;
        CBandPassTableFilter bandPass;
        notch.m_nSampleRate = bandPass.m_nSampleRate = rate;
        const std::vector<float> input = Ramp(300);
        std::vector<float> x = input;
        // Both filters work on the same buffer in turn, so one comparison with the input covers
        // both.
        notch.Process(x.data(), 300);
        bandPass.Process(x.data(), 300);
        EXPECT_EQ(x, input) << rate;
        // A built rate of -1 means that no set is loaded.
        EXPECT_EQ(notch.m_nBuiltRate, -1);
    }
}

// The RIAA playback curve, (1 + s T2) / ((1 + s T1)(1 + s T3)), relative to 1 kHz.
double RiaaPlaybackDb(double f)
{
    // The curve is not normalized: at 1 kHz it gives about -19.9 dB, so callers subtract the value
    // at 1000 Hz.
    const std::complex<double> s(0.0, 2.0 * kPi * f);
    return Db(std::abs((1.0 + s * 318e-6) / ((1.0 + s * 3180e-6) * (1.0 + s * 75e-6))));
}

TEST(RiaaFilter, FollowsThePlaybackCurveWithinATenthOfADb)
{
    for (int rate : {44100, 48000, 96000, 192000})
        for (int inverse : {1, 0})
        {
            CRiaaFilter riaa;
            riaa.m_dSampleRate = rate;
            // The option is read when the set is loaded, so it must be set before the first
            // Process call.
            riaa.m_filter.m_nOption = inverse;
            float dummy = 0.0f;
            // One dummy sample is enough to make Process load the set for this rate; its output is
            // of no interest.
            riaa.Process(&dummy, 1);
            const std::span<const double> b(riaa.m_filter.GetB(),
                                            static_cast<std::size_t>(riaa.m_filter.GetNumB()));
            const std::span<const double> a(riaa.m_filter.GetA(),
                                            static_cast<std::size_t>(riaa.m_filter.GetNumA()));
            ASSERT_EQ(a[0], 1.0);
            const double sign = inverse ? 1.0 : -1.0;  // the stored direction is the recording curve
            // Steps of two percent spread about 350 points evenly over the logarithmic frequency
            // axis from 20 Hz to 20 kHz.
            for (double f = 20.0; f <= 20000.0; f *= 1.02)
                EXPECT_NEAR(Db(std::abs(PolynomialResponse(b, a, f, rate))),
                            sign * (RiaaPlaybackDb(f) - RiaaPlaybackDb(1000.0)), 0.1)
                    << rate << " " << f << " inverse " << inverse;
        }
}

TEST(RiaaFilter, PlaybackOfATwentyHertzToneAndRatesWithoutASet)
{
    CRiaaFilter riaa;
    riaa.m_dSampleRate = 48000;
    riaa.m_filter.m_nOption = 1;
    // Playback lifts 100 Hz by about 13.1 dB over 1 kHz, so the small amplitude of 0.01 comes out
    // near 0.045.
    std::vector<float> x = Sine(100.0, 48000, 96000, 0.01);
    riaa.Process(x.data(), static_cast<int>(x.size()));
    EXPECT_NEAR(Db(Rms(x, 48000) * std::sqrt(2.0) / 0.01), RiaaPlaybackDb(100.0) - RiaaPlaybackDb(1000.0),
                0.1);
    // Loading the set clears the reload request.
    EXPECT_EQ(riaa.m_bReload, 0);

    CRiaaFilter other;
    // There is no set for 32000 Hz, so the block passes unchanged and the built rate stays at -1.
    other.m_dSampleRate = 32000;
    const std::vector<float> input = Ramp(200);
    std::vector<float> y = input;
    other.Process(y.data(), 200);
    EXPECT_EQ(y, input);
    EXPECT_EQ(other.m_dBuiltRate, -1.0);
}

TEST(RiaaFilter, InverseSwitchTakesEffectOnReload)
{
    CRiaaFilter riaa;
    riaa.m_dSampleRate = 44100;
    float dummy = 0.0f;
    riaa.Process(&dummy, 1);
    // With the option left at its default the recording curve is loaded; its gain at 10 kHz is
    // kept to compare with both later states.
    const double rising =
        std::abs(PolynomialResponse(std::span<const double>(riaa.m_filter.GetB(), 4),
                                    std::span<const double>(riaa.m_filter.GetA(), 4), 10000.0, 44100));
    // The rate is unchanged, so Process keeps the set it has, and the new option waits until
    // m_bReload is set.
    riaa.m_filter.m_nOption = 1;
    riaa.Process(&dummy, 1);
    EXPECT_EQ(riaa.m_filter.GetB()[0], riaa.m_filter.GetB()[0]);
    const auto gainAt10k = [&]
    {
        return std::abs(PolynomialResponse(std::span<const double>(riaa.m_filter.GetB(), 4),
                                           std::span<const double>(riaa.m_filter.GetA(), 4), 10000.0, 44100));
    };
    EXPECT_DOUBLE_EQ(gainAt10k(), rising);  // not yet
    riaa.m_bReload = 1;
    riaa.Process(&dummy, 1);
    // Recording and playback curves are reciprocal, so their gains at one frequency multiply to
    // one.
    EXPECT_NEAR(gainAt10k() * rising, 1.0, 1e-9);
}

// Closed forms of the shelves and the peak: the bilinear transform puts f exactly where the
// prewarped K says, so the gain at f (peak), at 0 Hz (low shelf) and at half the rate (high shelf)
// is 10^(gain/20).
TEST(BiquadFilter, DesignsMeetTheirGainsAtTheirDefiningFrequencies)
{
    struct Case
    {
        int type;
        double gainDb;
        double at;  // where the gain applies, as a fraction of the rate
    };
    // A negative `at` stands for the design frequency of 2000 Hz, where a peak has its full gain.
    // The shelves are tested at 0 Hz and at 0.5 * 48000 = 24000 Hz.
    const Case cases[] = {{kBiquadPeaking, 6.0, -1},    {kBiquadPeaking, -9.0, -1},
                          {kBiquadLowShelf, 8.0, 0.0},  {kBiquadLowShelf, -8.0, 0.0},
                          {kBiquadHighShelf, 5.0, 0.5}, {kBiquadHighShelf, -5.0, 0.5}};
    for (const Case& c : cases)
    {
        CBiquadFilter biquad;
        biquad.m_nType = c.type;
        biquad.m_dSampleRate = 48000;
        biquad.m_dFrequency = 2000;
        biquad.m_dGainDb = c.gainDb;
        biquad.m_dQ = 1.5;
        // Design fills m_b and m_a from the fields, so the response can be checked without running
        // a signal.
        biquad.Design();
        const double f = c.at < 0 ? 2000.0 : c.at * 48000;
        EXPECT_NEAR(Db(std::abs(PolynomialResponse(biquad.m_b, biquad.m_a, f, 48000))), c.gainDb, 1e-6)
            << c.type << " " << c.gainDb;
    }
    // Type and Q keep their defaults. The gain of a second-order low-pass at its design frequency
    // equals Q, so -3.0103 dB also pins the default Q to 1/sqrt(2).
    CBiquadFilter lowPass;
    lowPass.m_dSampleRate = 48000;
    lowPass.m_dFrequency = 1000;
    lowPass.Design();
    EXPECT_NEAR(Db(std::abs(PolynomialResponse(lowPass.m_b, lowPass.m_a, 1000.0, 48000))), -3.0103, 1e-3);
    lowPass.m_nType = kBiquadHighPass;
    lowPass.Design();
    EXPECT_NEAR(Db(std::abs(PolynomialResponse(lowPass.m_b, lowPass.m_a, 1000.0, 48000))), -3.0103, 1e-3);
    EXPECT_NEAR(std::abs(PolynomialResponse(lowPass.m_b, lowPass.m_a, 24000.0, 48000)), 1.0, 1e-9);
}

TEST(BiquadFilter, ZeroGainPeakIsAPassThroughAndDisabledOrRatelessDoesNothing)
{
    CBiquadFilter peak;
    peak.m_nType = kBiquadPeaking;
    peak.m_dSampleRate = 44100;
    peak.m_dFrequency = 1000;
    peak.Design();
    // With the default gain of 0 dB, numerator and denominator are equal and the transfer function
    // is exactly one.
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(peak.m_b[i], peak.m_a[i]);

    CBiquadFilter lowPass;
    lowPass.m_dSampleRate = 44100;
    // A cutoff of 100 Hz would alter the ramp plainly, so an unchanged block shows that the filter
    // did not run, not that it had little effect.
    lowPass.m_dFrequency = 100;
    lowPass.Design();
    const std::vector<float> input = Ramp(300);
    std::vector<float> x = input;
    lowPass.Process(x.data(), 300);  // not enabled
    EXPECT_EQ(x, input);
    lowPass.m_bEnabled = 1;
    lowPass.m_dSampleRate = 0.0;
    lowPass.Process(x.data(), 300);
    EXPECT_EQ(x, input);
}

TEST(BiquadFilter, TwiceRunsTheSecondSectionToo)
{
    std::vector<float> once = Sine(1000.0, 48000, 4800);
    std::vector<float> twice = once;
    // Design is not called here, so Process has to work out the coefficients itself. The second
    // section repeats the first, which turns -3.01 dB at the cutoff into -6.02 dB.
    for (int applyTwice : {0, 1})
    {
        CBiquadFilter biquad;
        biquad.m_bEnabled = 1;
        biquad.m_dSampleRate = 48000;
        biquad.m_dFrequency = 1000;
        biquad.m_bTwice = applyTwice;
        std::vector<float>& x = applyTwice ? twice : once;
        biquad.Process(x.data(), static_cast<int>(x.size()));
    }
    EXPECT_NEAR(Db(Rms(once, 2400) * std::sqrt(2.0) / 0.5), -3.01, 0.05);
    EXPECT_NEAR(Db(Rms(twice, 2400) * std::sqrt(2.0) / 0.5), -6.02, 0.05);
}

// Each rate-table filter at every table rate: its telling points.
TEST(RateTableFilter, EveryRateHasTheDescribedResponse)
{
    struct Point
    {
        double f;
        double db;
        double tolerance;
    };
    // perSide is the number of coefficients in the numerator and again in the denominator, one
    // more than the order. A negative reference means that the levels are absolute.
    struct Case
    {
        const double* table;
        int perSide;
        std::vector<Point> points;
        double reference;  // dB re this frequency
    };
    const Case cases[] = {
        {g_rateTable2, 3, {{5.0, 2.0, 0.1}, {10.0, 0.6, 0.1}, {200.0, 0.0, 0.01}, {10000.0, 0.0, 0.01}}, -1},
        {g_rateTable4, 5, {{85.0, -3.0, 0.3}, {2900.0, -3.0, 0.5}, {20.0, -15.5, 1.0}}, 500.0},
        {g_rateTable8, 9, {{59.0, -3.0, 0.5}, {3600.0, -3.0, 1.0}, {20.0, -12.6, 1.0}}, 490.0},
    };
    for (const Case& c : cases)
        for (int r = 0; r < kRateTableRateCount; ++r)
        {
            const double rate = kRateTableRates[r];
            // The table starts with three values and the list of rates, followed by one set per
            // rate. Order 4 has 2 * 5 = 10 values per set, so the set for r = 2 begins 20 values
            // into the data.
            const double* set = c.table + 3 + kRateTableRateCount + r * 2 * c.perSide;
            const std::span<const double> b(set, static_cast<std::size_t>(c.perSide));
            const std::span<const double> a(set + c.perSide, static_cast<std::size_t>(c.perSide));
            const double reference =
                c.reference < 0 ? 0.0 : Db(std::abs(PolynomialResponse(b, a, c.reference, rate)));
            for (const Point& p : c.points)
                EXPECT_NEAR(Db(std::abs(PolynomialResponse(b, a, p.f, rate))) - reference, p.db, p.tolerance)
                    << "order " << c.perSide - 1 << " rate " << rate << " f " << p.f;
        }
}

TEST(RateTableFilter, LooksUpTheLastRateWithinTolerance)
{
    // 88200 Hz is the third set in the table (it is listed before 48000).
    CRateTableFilter4 four;
    four.m_nSampleRate = 88200;
    float dummy = 0.0f;
    four.Process(&dummy, 1);
    // This compares addresses, not values: the filter must point into the table itself, at the
    // third set of ten values.
    EXPECT_EQ(four.m_filter.GetB(), g_rateTable4 + 3 + kRateTableRateCount + 2 * 10);
    EXPECT_EQ(four.m_nBuiltRate, 88200);

    CRateTableFilter8 eight;
    eight.m_nSampleRate = 44100;
    eight.Process(&dummy, 1);
    // The order 8 filter keeps its lookup in a nested table filter. Index 1 is the second set, and
    // each set has 2 * 9 = 18 values.
    EXPECT_EQ(eight.m_table.m_filter.GetB(), g_rateTable8 + 3 + kRateTableRateCount + 1 * 18);

    CRateTableFilter2 two;
    two.m_nSampleRate = 22050;
    const std::vector<float> input = Ramp(100);
    std::vector<float> x = input;
    two.Process(x.data(), 100);
    EXPECT_EQ(x, input);
    EXPECT_EQ(two.m_nBuiltRate, -1);
}

TEST(FixedEqualizer, RunsItsFourPeaksOnlyWhenEnabled)
{
    CFixedEqualizer equalizer;
    equalizer.m_nSampleRate = 48000;
    const std::vector<float> input = Sine(4025.0, 48000, 48000);
    std::vector<float> x = input;
    // The equalizer is disabled by default, so this call leaves x equal to the input and x can be
    // used again for the enabled run.
    equalizer.Process(x.data(), static_cast<int>(x.size()));
    EXPECT_EQ(x, input);
    equalizer.m_bEnabled = 1;
    equalizer.Process(x.data(), static_cast<int>(x.size()));
    // At 4025 Hz the -16.4 dB peak dominates; the others add little there.
    double expected = 0.0;
    // The peaks run in series, so their levels in dB add up. Their coefficients are read after the
    // enabled Process call.
    for (const CBiquadFilter& peak : equalizer.m_peaks)
        expected += Db(std::abs(PolynomialResponse(peak.m_b, peak.m_a, 4025.0, 48000)));
    EXPECT_NEAR(expected, -16.4, 2.0);
    // The running filter is held closely to the sum computed from its own coefficients, while the
    // looser check above ties that sum to the intended dip.
    EXPECT_NEAR(Db(Rms(x, 24000) * std::sqrt(2.0) / 0.5), expected, 0.05);
}

TEST(LowPassTableFilter, RunsTheLibrarySetAndPassesWhatHasNone)
{
    CLowPassTableFilter filter;
    // Fifty cutoffs make 0 to 49 the valid indices; the cases below use 50 and -1 as the nearest
    // values outside.
    EXPECT_EQ(filter.m_nCutoffCount, 50);
    filter.m_nSampleRate = 44100;
    filter.m_nCutoff = 30;  // 1000 Hz
    filter.m_nOrder = 4;
    std::vector<float> x = Sine(1000.0, 44100, 44100);
    filter.Process(x.data(), static_cast<int>(x.size()));
    EXPECT_NEAR(Db(Rms(x, 22050) * std::sqrt(2.0) / 0.5), -3.01, 0.05);

    struct Case
    {
        int rate;
        int cutoff;
        int order;
        int rejects;
    };
    // A rate, order or cutoff without a set passes the block and counts nothing; a cutoff index
    // outside the list passes it too and is counted once, even though two blocks are run.
    const Case cases[] = {{44100, 30, 10, 0}, {44100, 30, 0, 0}, {22050, 30, 3, 0}, {44100, 43, 3, 0},
                          {44100, 50, 3, 1},  {44100, -1, 3, 1}, {8000, 49, 2, 0}};
    for (const Case& c : cases)
    {
        CLowPassTableFilter other;
        other.m_nSampleRate = c.rate;
        other.m_nCutoff = c.cutoff;
        other.m_nOrder = c.order;
        const std::vector<float> input = Ramp(256);
        std::vector<float> y = input;
        other.Process(y.data(), 256);
        other.Process(y.data(), 256);
        EXPECT_EQ(y, input) << c.rate << " " << c.cutoff << " " << c.order;
        EXPECT_EQ(other.m_nIndexRejects, c.rejects) << c.rate << " " << c.cutoff << " " << c.order;
    }
}

TEST(DemodWeightingFilter, TableRowsAndWeightingCurve)
{
    const double* table = GetDemodWeightingTable();
    // A row has ten values: a first-order section as two numerator and two denominator
    // coefficients, then a second-order section as three and three.
    const double row44[] = {0.0008541251986, 0.0008541251986, 1, -0.9982917496, 0.9998891859,
                            -1.999778372,    0.9998891859,    1, -1.99977836,   0.9997783841};
    const double row48[] = {0.0007847819585, 0.0007847819585, 1, -0.9984304361, 0.9998981891,
                            -1.999796378,    0.9998981891,    1, -1.999796368,  0.9997963886};
    for (int i = 0; i < kDemodWeightingSetSize; ++i)
    {
        EXPECT_NEAR(table[4 * kDemodWeightingSetSize + i], row44[i], 1e-9) << i;
        EXPECT_NEAR(table[5 * kDemodWeightingSetSize + i], row48[i], 1e-9) << i;
    }
    // The order must match the rows of the table, since r selects both the rate and the set. Rows
    // 4 and 5, compared above, are therefore 44100 and 48000 Hz.
    const double rates[] = {8000, 10000, 16000, 32000, 44100, 48000, 56000, 96000, 192000};
    for (int r = 0; r < 9; ++r)
    {
        const double* set = table + r * kDemodWeightingSetSize;
        // The two sections run in series, so their responses are multiplied before the level is
        // taken.
        auto weighting = [&](double f)
        {
            return Db(std::abs(PolynomialResponse(std::span<const double>(set, 2),
                                                  std::span<const double>(set + 2, 2), f, rates[r]) *
                               PolynomialResponse(std::span<const double>(set + 4, 3),
                                                  std::span<const double>(set + 7, 3), f, rates[r])));
        };
        EXPECT_NEAR(weighting(2.0), -0.5, 0.1) << rates[r];
        EXPECT_NEAR(weighting(4.0), -0.5, 0.1) << rates[r];
        EXPECT_NEAR(weighting(1.0), -3.95, 0.1) << rates[r];
        EXPECT_NEAR(weighting(16.0), -4.44, 0.1) << rates[r];
    }
    CDemodWeightingFilter filter;
    filter.m_nSampleRate = 22050;
    const std::vector<float> input = Ramp(100);
    std::vector<float> x = input;
    filter.Process(x.data(), 100);
    EXPECT_EQ(x, input);
}

// Filters `quiet` with a new filter made by `make`, or with one that has first run `loud`, with or
// without Reset between the two.
template <typename Filter, typename Make>
std::vector<float> QuietAfterLoud(Make make, const std::vector<float>& loud, const std::vector<float>& quiet,
                                  bool first, bool reset)
{
    Filter filter;
    // The settings are applied before the first block, so all variants run the same set and differ
    // only in the state they carry.
    make(filter);
    std::vector<float> x = loud;
    if (first)
        filter.Process(x.data(), static_cast<int>(x.size()));
    if (reset)
        filter.Reset();
    // Process works in place, so x now holds the filtered loud signal and is replaced by the quiet
    // one; only the quiet output is returned.
    x = quiet;
    filter.Process(x.data(), static_cast<int>(x.size()));
    return x;
}

// The inequality comes first for a reason: it proves that the loud signal leaves a trace without
// Reset. Otherwise the exact equality after Reset would also hold for a filter whose state never
// mattered.
template <typename Filter, typename Make>
void ExpectResetStartsFromRest(const char* name, Make make)
{
    SCOPED_TRACE(name);
    // A loud 50 Hz and 1 kHz mixture stopped in the middle of a period, then a quiet 997 Hz tone.
    std::vector<float> loud = Sine(50.0, 48000, 9000, 0.4);
    const std::vector<float> high = Sine(1000.0, 48000, 9000, 0.4);
    for (std::size_t n = 0; n < loud.size(); ++n)
        loud[n] += high[n];
    // The quiet tone is 400 times smaller than either part of the loud one, so left-over state
    // stands out clearly.
    const std::vector<float> quiet = Sine(997.0, 48000, 4800, 0.001);
    const std::vector<float> fresh = QuietAfterLoud<Filter>(make, loud, quiet, false, false);
    EXPECT_NE(QuietAfterLoud<Filter>(make, loud, quiet, true, false), fresh);
    EXPECT_EQ(QuietAfterLoud<Filter>(make, loud, quiet, true, true), fresh);
}

// After Reset a table filter that has carried a loud signal filters the next block as a new filter
// does; its set stays loaded (a measurement that starts anew at the same rate).
TEST(TableFilterReset, FiltersTheNextBlockAsANewFilter)
{
    const auto at48k = [](auto& filter) { filter.m_nSampleRate = 48000; };
    ExpectResetStartsFromRest<CBandPassTableFilter>("band-pass", at48k);
    ExpectResetStartsFromRest<CNotch1kHzFilter>("notch", at48k);
    for (const int set : {0, 1})
    {
        SCOPED_TRACE(set);
        const auto band = [set](auto& filter)
        {
            filter.m_nSampleRate = 48000;
            // Both choices are the 1 kHz band: index 4 of the eight octave bands and index 20 of
            // the third-octave bands, which start at 10 Hz. The loud and quiet tones thus fall on
            // the filter's centre.
            filter.m_nBand = filter.m_nBandCount == 8 ? 4 : 20;
            filter.m_nTableSet = set;
        };
        ExpectResetStartsFromRest<CThirdOctaveBandFilter>("third-octave", band);
        ExpectResetStartsFromRest<COctaveBandFilter>("octave", band);
    }
    ExpectResetStartsFromRest<CLowPassTableFilter>("library low-pass",
                                                   [](CLowPassTableFilter& filter)
                                                   {
                                                       filter.m_nSampleRate = 48000;
                                                       filter.m_nCutoff = 26;
                                                       filter.m_nOrder = 5;
                                                   });
    ExpectResetStartsFromRest<CDemodWeightingFilter>("wow-and-flutter weighting", at48k);
}

}  // namespace
