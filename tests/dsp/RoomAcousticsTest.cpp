// Room-acoustic figures of impulse responses: closed forms of ideal exponential decays (the derived
// values of ISO 3382-1), noisy decays with a known reverberation time, and the edge cases.
#include "dsp/RoomAcoustics.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "dsp/ArrayStatistics.h"
#include "dsp/BandFilterTables.h"
#include "dsp/OctaveBandFilter.h"
#include "tests/dsp/AllocationCount.h"
#include "tests/support/DecayingSineEnsemble.h"

namespace
{

constexpr double kLn10 = 2.302585092994046;

// Amplitude of an energy decay e^(-13.8155 t / T) (60 dB in T), from sample `delay` on.
std::vector<float> ExponentialDecay(double reverberation, double rate, double seconds, int delay = 0)
{
    std::vector<float> x(static_cast<std::size_t>(seconds * rate));
    const double perSample = 6.0 * kLn10 / (reverberation * rate) / 2.0;
    for (std::size_t i = static_cast<std::size_t>(delay); i < x.size(); ++i)
        x[i] = static_cast<float>(
            std::exp(-perSample * static_cast<double>(i - static_cast<std::size_t>(delay))));
    return x;
}

// Gaussian noise decaying by 60 dB in T from unit mean square, over a stationary background
// `noiseDb` below that initial level, after a pre-delay of background only.
std::vector<float> NoisyDecay(double reverberation, double rate, double noiseDb, unsigned seed, int delay)
{
    const double seconds = std::max(1.0, 1.6 * reverberation * (-noiseDb / 60.0)) + 0.5;
    const int count = static_cast<int>(seconds * rate) + delay;
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const double perSample = 6.0 * kLn10 / (reverberation * rate) / 2.0;
    const double noise = std::pow(10.0, noiseDb / 20.0);
    std::vector<float> x(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        double v = noise * gauss(random);
        if (i >= delay)
            v += gauss(random) * std::exp(-perSample * (i - delay));
        x[static_cast<std::size_t>(i)] = static_cast<float>(v);
    }
    return x;
}

double Db(double ratio)
{
    return 10.0 * std::log10(ratio);
}

}  // namespace

TEST(RoomAcousticsEdgeCases, Monotonicity)
{
    const float rising[] = {1.0f, 1.0f, 2.0f};
    const float falling[] = {1.0f, 0.5f};
    EXPECT_EQ(IsMonotonic(rising, 0, 0), 1);
    EXPECT_EQ(IsMonotonic(rising, 3, 0), 1);
    EXPECT_EQ(IsMonotonic(falling, 2, 0), 0);
    EXPECT_EQ(IsMonotonic(falling, 2, 1), 1);
    EXPECT_EQ(IsMonotonic(rising, 3, 1), 0);
}

TEST(RoomAcousticsEdgeCases, LinearDecayGivesItsSlope)
{
    // 60 dB per 0.5 s: the fit between -5 and -35 dB with 100 points.
    const double rate = 48000.0;
    std::vector<float> curve(48000);
    for (std::size_t i = 0; i < curve.size(); ++i)
        curve[i] = static_cast<float>(std::pow(10.0, -12.0 * static_cast<double>(i) / rate));
    double nonLinearity = -5.0;
    double intercept = 1.0;
    const double time = FitDecayTime(curve.data(), 48000, rate, -5.0, -35.0, 100, &nonLinearity, &intercept);
    EXPECT_NEAR(time, 0.5, 1e-4);
    EXPECT_NEAR(nonLinearity, 0.0, 1e-3);
    EXPECT_NEAR(intercept, 0.0, 0.01);

    CRoomAcousticResults results;
    const std::vector<float> response = ExponentialDecay(0.5, rate, 1.5);
    EvaluateRoomAcoustics(response.data(), static_cast<int>(response.size()), rate, results, -5.0, -35.0, 100,
                          0);
    EXPECT_NEAR(results.m_decayTime, 0.5, 0.5 * 0.005);
    EXPECT_NEAR(results.m_halfDecayTime, 0.25, 0.25 * 0.005);
    EXPECT_LT(results.m_nonLinearity, 1.0);
}

TEST(RoomAcousticsEdgeCases, FitWithoutBothCrossings)
{
    const std::vector<float> flat(1000, 0.5f);  // -3 dB, never below -35 dB
    double nonLinearity = 7.0;
    double intercept = 3.0;
    EXPECT_EQ(FitDecayTime(flat.data(), 1000, 48000.0, -1.0, -35.0, 100, &nonLinearity, &intercept), 0.0);
    EXPECT_EQ(intercept, 0.0);
    EXPECT_EQ(nonLinearity, 7.0);
}

TEST(RoomAcousticsEdgeCases, CrossingsCloserThanThePointsUseEverySample)
{
    // 30 dB within 10 samples: 100 points cannot be spread; the fit still finds the slope.
    const double rate = 48000.0;
    std::vector<float> curve(40);
    for (std::size_t i = 0; i < curve.size(); ++i)
        curve[i] = static_cast<float>(std::pow(10.0, -0.3 * static_cast<double>(i)));  // 3 dB per sample
    double nonLinearity = 0.0;
    const double time = FitDecayTime(curve.data(), 40, rate, -5.0, -35.0, 100, &nonLinearity, nullptr);
    EXPECT_NEAR(time, 20.0 / rate, 1e-3 * 20.0 / rate);
    EXPECT_FALSE(std::isnan(nonLinearity));
    // Curves holding zeros or NaN never give NaN.
    std::vector<float> broken = {1.0f, 0.5f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f};
    const double value = FitDecayTime(broken.data(), 5, rate, -1.0, -35.0, 100, &nonLinearity, nullptr);
    EXPECT_FALSE(std::isnan(value));
    EXPECT_FALSE(std::isnan(nonLinearity));
}

TEST(RoomAcousticsEdgeCases, EnergyRatios)
{
    const double rate = 48000.0;
    {
        // Onset plus 80 ms reaches the end: the ratios stay unset.
        std::vector<float> x(3000, 0.0f);
        x[10] = 1.0f;
        CRoomAcousticResults r;
        ComputeEnergyRatios(x.data(), 3000, rate, r);
        EXPECT_EQ(r.m_c50, -1.0);
        EXPECT_EQ(r.m_c80, -1.0);
        EXPECT_EQ(r.m_d50, -1.0);
        EXPECT_EQ(r.m_d80, -1.0);
    }
    {
        // A unit impulse in the first sample: all energy is early.
        std::vector<float> x(48000, 0.0f);
        x[0] = 1.0f;
        CRoomAcousticResults r;
        ComputeEnergyRatios(x.data(), 48000, rate, r);
        EXPECT_EQ(r.m_d50, 1.0);
        EXPECT_EQ(r.m_d80, 1.0);
        EXPECT_TRUE(std::isinf(r.m_c50));
        EXPECT_TRUE(std::isinf(r.m_c80));
    }
    {
        // A decay after 200 ms of pre-delay noise, then zero-padded (a noise of exactly 0 at the end):
        // the onset stays near the decay instead of walking back to the first millisecond.
        std::vector<float> x = NoisyDecay(1.0, rate, -60.0, 3, 9600);
        x.resize(x.size() + 48000, 0.0f);
        CRoomAcousticResults r;
        ComputeEnergyRatios(x.data(), static_cast<int>(x.size()), rate, r);
        // D50 of the 1 s decay is 0.4988; an onset at the first millisecond would give about 0.
        EXPECT_NEAR(r.m_d50, 0.4988, 0.05);
        // Zero-padded on both sides: the onset stops at the silence before the response.
        std::vector<float> padded(4800, 0.0f);
        const std::vector<float> decay = ExponentialDecay(1.0, rate, 1.0);
        padded.insert(padded.end(), decay.begin(), decay.end());
        padded.resize(padded.size() + 48000, 0.0f);
        CRoomAcousticResults p;
        ComputeEnergyRatios(padded.data(), static_cast<int>(padded.size()), rate, p);
        EXPECT_NEAR(p.m_d50, 0.4988, 0.002);
    }
}

TEST(RoomAcousticsEdgeCases, BandListsAt48kHz)
{
    const std::vector<float> x = ExponentialDecay(0.5, 48000.0, 0.5);
    std::array<float, 64> centres{}, times{}, linearity{}, intercepts{};
    EXPECT_EQ(EvaluateRoomAcousticsPerBand(x.data(), static_cast<int>(x.size()), 48000.0, -5.0, -35.0, 100, 1,
                                           centres.data(), times.data(), linearity.data(), intercepts.data(),
                                           0.0, 0.0, nullptr, nullptr, 0),
              7);
    EXPECT_EQ(centres[0], 63.0f);
    EXPECT_EQ(centres[7], 8000.0f);
    std::array<float, 256> c3{}, t3{}, l3{}, i3{}, c50{}, d80{};
    EXPECT_EQ(EvaluateRoomAcousticsPerBand(x.data(), static_cast<int>(x.size()), 48000.0, -5.0, -35.0, 100, 3,
                                           c3.data(), t3.data(), l3.data(), i3.data(), 0.0, 0.0, c50.data(),
                                           d80.data(), 0),
              23);
    EXPECT_EQ(c3[0], 63.0f);
    EXPECT_EQ(c3[23], 12500.0f);
    // Limits narrow the list: 500 Hz to 2 kHz octaves, the first above the upper limit included.
    EXPECT_EQ(EvaluateRoomAcousticsPerBand(x.data(), static_cast<int>(x.size()), 48000.0, -5.0, -35.0, 100, 1,
                                           centres.data(), times.data(), linearity.data(), intercepts.data(),
                                           300.0, 1500.0, nullptr, nullptr, 0),
              2);
    EXPECT_EQ(centres[0], 500.0f);
    EXPECT_EQ(centres[2], 2000.0f);
}

// A band whose filter the tables do not hold at the response's rate (no octave filters at 22050
// and 11025 Hz, no third-octave filters at 11025 Hz, none beyond half the rate) has no figures of
// its own: its decay time, C50 and D80 are unset, not the broadband response's figures under the
// band's name. Bands the tables hold keep theirs.
TEST(RoomAcousticsEdgeCases, BandsWithoutAFilterAtTheRateHaveNoFigures)
{
    struct Case
    {
        double rate;
        int bandType;
        float firstWithout;  // the lowest centre without a filter at the rate; 0: every band has one
    };
    const Case cases[] = {{48000.0, 1, 0.0f},     {48000.0, 3, 0.0f},  {22050.0, 1, 63.0f},
                          {22050.0, 3, 10000.0f}, {11025.0, 1, 63.0f}, {11025.0, 3, 63.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, band type " << c.bandType);
        const std::vector<float> x = NoisyDecay(0.5, c.rate, -90.0, 5, 0);
        std::array<float, 256> centres{}, times{}, linearity{}, intercepts{}, c50{}, d80{};
        const int last = EvaluateRoomAcousticsPerBand(
            x.data(), static_cast<int>(x.size()), c.rate, -5.0, -25.0, 100, c.bandType, centres.data(),
            times.data(), linearity.data(), intercepts.data(), 0.0, 0.0, c50.data(), d80.data(), 0);
        ASSERT_GE(last, 0);
        for (int m = 0; m <= last; ++m)
        {
            SCOPED_TRACE(testing::Message() << centres[m] << " Hz");
            if (c.firstWithout > 0.0f && centres[m] >= c.firstWithout)
            {
                EXPECT_LT(times[m], 0.0f);
                if (c.bandType == 3)
                {
                    EXPECT_LT(c50[m], 0.0f);
                    EXPECT_LT(d80[m], 0.0f);
                }
            }
            else
                EXPECT_GT(times[m], 0.0f);
        }
    }
}

// The narrow-band analysis asks whether a band can be filtered at a rate before it takes it: the
// band must exist and the tables must hold its filter at the rate. Where they do not, the band
// filter says so and leaves the signal as it was.
TEST(RoomAcousticsEdgeCases, ABandFilterSaysWhetherItFiltered)
{
    struct Case
    {
        double rate;
        double frequency;
        int bandType;
        bool filtered;
    };
    const Case cases[] = {
        {48000.0, 1000.0, 1, true},   {22050.0, 1000.0, 1, false},  // no octave filters at 22050 Hz
        {22050.0, 1000.0, 3, true},   {22050.0, 8000.0, 3, true},  {22050.0, 10000.0, 3, false},
        {11025.0, 1000.0, 3, false},  {8000.0, 3150.0, 3, true},   {8000.0, 4000.0, 3, false},
        {48000.0, 90000.0, 3, false},  // above the last band
        {48000.0, 1000.0, 0, false},   // no band analysis
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.frequency << " Hz, band type " << c.bandType << " at " << c.rate);
        EXPECT_EQ(HasBandFilter(c.rate, c.frequency, c.bandType), c.filtered);
        const std::vector<float> x = NoisyDecay(0.3, c.rate, -60.0, 3, 0);
        std::vector<float> y = x;
        EXPECT_EQ(ApplyBandFilter(y.data(), static_cast<int>(y.size()), c.rate, c.frequency, c.bandType),
                  c.filtered);
        EXPECT_EQ(y != x, c.filtered);
    }
}

TEST(RoomAcousticsEdgeCases, SilenceAndDecayCurves)
{
    std::vector<float> silent(4800, 0.0f);
    CRoomAcousticResults r;
    EvaluateRoomAcoustics(silent.data(), 4800, 48000.0, r, -5.0, -35.0, 100, 0);
    EXPECT_EQ(r.m_decayTime, 0.0);
    std::vector<float> curve(4800);
    SchroederIntegrate(silent.data(), curve.data(), 4800);
    EXPECT_FLOAT_EQ(curve[100], 1e-12f);
    // Backward integration in place: remaining energy relative to the total, the last value floored.
    std::vector<float> x = {1.0f, 1.0f, 1.0f, 1.0f};
    SchroederIntegrate(x.data(), x.data(), 4);
    EXPECT_FLOAT_EQ(x[0], 0.75f);
    EXPECT_FLOAT_EQ(x[2], 0.25f);
    EXPECT_FLOAT_EQ(x[3], 1e-12f);
    // Moving mean square, shorter windows at the end, in place.
    std::vector<float> y = {1.0f, 3.0f, 1.0f, 3.0f};
    MovingMeanSquare(y.data(), y.data(), 4, 2);
    EXPECT_FLOAT_EQ(y[0], 5.0f);
    EXPECT_FLOAT_EQ(y[2], 5.0f);
    EXPECT_FLOAT_EQ(y[3], 9.0f);
    // Mode 1 scales the first 0.2 s to a mean of 1; an unknown mode leaves the output alone.
    std::vector<float> steady(20000, 0.5f);
    std::vector<float> out(20000, 7.0f);
    ComputeDecayCurve(steady.data(), out.data(), 20000, 1, 48000.0);
    EXPECT_NEAR(out[100], 1.0f, 1e-5);
    std::vector<float> untouched(20000, 7.0f);
    ComputeDecayCurve(steady.data(), untouched.data(), 20000, 2, 48000.0);
    EXPECT_EQ(untouched[100], 7.0f);
}

// ISO 3382-1: an ideal single-slope decay gives EDT = T20 = T30 = T, and its derived D50, C50 and
// C80, at every sample rate the band filters offer.
TEST(RoomAcousticsIso3382, ExponentialDecaysGiveTheDerivedTable)
{
    struct Row
    {
        double t, d50, c50, c80;
    };
    const Row rows[] = {
        {0.5, 0.7488, 4.744, 9.096}, {1.0, 0.4988, -0.021, 3.053}, {2.0, 0.2921, -3.845, -1.321}};
    for (double rate : kOctaveRates)
        for (const Row& row : rows)
        {
            const std::vector<float> x = ExponentialDecay(row.t, rate, 2.5 * row.t + 0.5);
            CRoomAcousticResults r;
            EvaluateRoomAcoustics(x.data(), static_cast<int>(x.size()), rate, r, -5.0, -25.0, 100, 0);
            SCOPED_TRACE(testing::Message() << rate << " Hz, T " << row.t);
            EXPECT_NEAR(r.m_decayTimes[0], row.t, 0.005 * row.t);  // T20
            EXPECT_NEAR(r.m_decayTimes[1], row.t, 0.005 * row.t);  // T30
            EXPECT_NEAR(r.m_decayTimes[2], row.t, 0.005 * row.t);  // EDT
            EXPECT_EQ(r.m_decayTime, r.m_decayTimes[0]);
            EXPECT_NEAR(r.m_d50, row.d50, 0.002);
            EXPECT_NEAR(Db(r.m_c50), row.c50, 0.05);
            EXPECT_NEAR(Db(r.m_c80), row.c80, 0.05);
        }
}

// ISO 3382-2: decay times from decays in background noise, integration stopped at the noise and the
// tail compensated; a range whose lower end lies within 10 dB of the noise is not available. One
// noise decay scatters by several per cent (more in narrow bands: the standard's measurement
// uncertainty), so each case is judged by the mean over 16 realisations, in the bands where the
// bandwidth-time product B * T is at least 100 (below, the filter's own decay and the scatter of a
// few independent samples dominate).
TEST(RoomAcousticsIso3382, NoisyDecaysGiveTheirReverberationTime)
{
    const double rate = 48000.0;
    const double times[] = {0.3, 0.7, 1.5, 3.0, 5.0};
    const double noiseLevels[] = {-60.0, -45.0};
    const double bands[] = {0.0, 63, 125, 250, 500, 1000, 2000, 4000, 8000};
    constexpr unsigned kRealisations = 16;
    for (double t : times)
        for (double noise : noiseLevels)
        {
            std::vector<std::vector<float>> decays;
            for (unsigned seed = 1; seed <= kRealisations; ++seed)
                decays.push_back(NoisyDecay(t, rate, noise, seed * 17 + static_cast<unsigned>(t * 10), 2400));
            for (double band : bands)
            {
                const double bandwidth = band > 0.0 ? band / std::sqrt(2.0) : rate / 2.0;
                if (bandwidth * t < 100.0)
                    continue;
                SCOPED_TRACE(testing::Message()
                             << "T " << t << " s, noise " << noise << " dB, band " << band);
                double sum[2] = {0.0, 0.0};
                int available[2] = {0, 0};
                for (const std::vector<float>& decay : decays)
                {
                    std::vector<float> x = decay;
                    if (band > 0.0)
                        ApplyBandFilter(x.data(), static_cast<int>(x.size()), rate, band, 1);
                    CRoomAcousticResults r;
                    EvaluateRoomAcoustics(x.data(), static_cast<int>(x.size()), rate, r, -5.0, -25.0, 100, 0);
                    for (int k = 0; k < 2; ++k)
                    {
                        const double value = r.m_decayTimes[static_cast<std::size_t>(k)];
                        // A figure or "not available", never anything else.
                        ASSERT_TRUE(value == -1.0 || value > 0.0) << value;
                        if (value > 0.0)
                        {
                            sum[k] += value;
                            ++available[k];
                        }
                    }
                }
                // 60 dB of range always carries T20 and T30; 45 dB always T20.
                EXPECT_EQ(available[0], static_cast<int>(kRealisations));
                if (noise == -60.0)
                {
                    EXPECT_EQ(available[1], static_cast<int>(kRealisations));
                }
                // A mean of a few borderline values says little: judged from half the realisations on.
                for (int k = 0; k < 2; ++k)
                {
                    if (available[k] >= static_cast<int>(kRealisations / 2))
                    {
                        EXPECT_NEAR(sum[k] / available[k], t, 0.05 * t) << (k == 0 ? "T20" : "T30");
                    }
                }
            }
        }
}

TEST(RoomAcousticsIso3382, ShortDynamicRangeIsNotAvailable)
{
    // 30 dB of decay above the noise: T20 needs 35 dB, T30 45 dB; EDT (10 dB) stays.
    const double rate = 48000.0;
    const std::vector<float> x = NoisyDecay(1.0, rate, -30.0, 5, 2400);
    CRoomAcousticResults r;
    EvaluateRoomAcoustics(x.data(), static_cast<int>(x.size()), rate, r, -5.0, -25.0, 100, 0);
    EXPECT_EQ(r.m_decayTimes[0], -1.0);
    EXPECT_EQ(r.m_decayTimes[1], -1.0);
    EXPECT_EQ(r.m_halfDecayTime, -1.0);
    EXPECT_GT(r.m_decayTimes[2], 0.0);
}

// ISO 3382-1: a band's C50, C80, D50 and D80 count from the direct sound's arrival, found once on
// the broadband response. A noise decay, at 44.1 and 48 kHz, with T = 0.5, 1 and 2 s, with and
// without 5 ms of silence before the sound, has its arrival found within a few samples; the early
// energy of a band-filtered response (whose figures the test below judges) counts from there.
TEST(RoomAcousticsIso3382, TheArrivalIsFoundOnTheBroadbandResponse)
{
    for (double rate : {44100.0, 48000.0})
        for (double t : {0.5, 1.0, 2.0})
            for (int delayMs : {0, 5})
                for (unsigned seed = 1; seed <= 4; ++seed)
                {
                    const int delay = static_cast<int>(delayMs * rate / 1000.0);
                    std::vector<float> x = ExponentialDecay(t, rate, t + 0.2, delay);
                    std::mt19937 random(seed);
                    std::normal_distribution<double> gauss(0.0, 1.0);
                    for (float& v : x)
                        v = static_cast<float>(v * gauss(random));
                    EXPECT_NEAR(FindEnergyOnset(x.data(), static_cast<int>(x.size()), rate), delay, 10)
                        << rate << " Hz, T " << t << " s, pre-delay " << delayMs << " ms, seed " << seed;
                }
}

// The band figures against the derived table: octave and third-octave C50 and C80 within 0.3 dB,
// D50 and D80 within 0.01, in every band of the evaluation (63 Hz to 12.5 kHz). A single noise
// decay scatters by several dB in a narrow band (its early 50 ms hold only B * 50 ms independent
// values), so the responses are the decaying-sine ensemble whose summed band energies are those
// a decaying white noise has on average. The early windows are extended for the band filter and
// the decay time (as the evaluation does with the band's fitted time); before, they were longer by
// the centre of the filter's energy alone, and the 63 Hz third octave read C50 0.9 dB and C80
// 1.3 dB low at T = 0.5 s, the 63 Hz octave 0.4 dB. The onset is the arrival (found as above);
// silence before it shifts the filtered response and changes nothing else.
struct BandRatioCase
{
    double rate;
    double t;
};

class BandEnergyRatios : public testing::TestWithParam<BandRatioCase>
{
};

TEST_P(BandEnergyRatios, MatchTheClosedFormInEveryBand)
{
    const BandRatioCase c = GetParam();
    struct Band
    {
        int type;
        double centre;
        EarlyWindowExtension extension;
        double early50 = 0.0, early80 = 0.0, total = 0.0;
    };
    const int frames = static_cast<int>((c.t + 0.15) * c.rate);
    std::vector<Band> bands;
    for (double centre : kOctaveCentres)
        bands.push_back({1, centre, BandWindowExtension(c.rate, centre, 1, frames, c.t)});
    for (double centre : kThirdOctaveCentres)
        if (centre >= 63.0 && centre <= 12500.0)
            bands.push_back({3, centre, BandWindowExtension(c.rate, centre, 3, frames, c.t)});
    const testsupport::CDecayingSineEnsemble ensemble(c.rate, c.t, 0, frames);
    std::vector<float> x;
    for (int i = 0; i < ensemble.Count(); ++i)
    {
        const std::vector<float> response = ensemble.Response(i);
        for (Band& band : bands)
        {
            x = response;
            ApplyBandFilter(x.data(), frames, c.rate, band.centre, band.type);
            CRoomAcousticResults r;
            ComputeEnergyRatios(x.data(), frames, c.rate, r, 0, band.extension);
            const double energy = GetSumOfSquares(x.data(), frames);
            band.early50 += r.m_d50 * energy;
            band.early80 += r.m_d80 * energy;
            band.total += energy;
        }
    }
    const double d50 = testsupport::EarlyShare(c.t, 0.05);
    const double d80 = testsupport::EarlyShare(c.t, 0.08);
    for (const Band& band : bands)
    {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, T " << c.t << " s, " << (band.type == 1 ? "octave " : "third octave ")
                     << band.centre << " Hz");
        const double measured50 = band.early50 / band.total;
        const double measured80 = band.early80 / band.total;
        EXPECT_NEAR(measured50, d50, 0.01);
        EXPECT_NEAR(measured80, d80, 0.01);
        EXPECT_NEAR(Db(measured50 / (1.0 - measured50)), Db(d50 / (1.0 - d50)), 0.3);
        EXPECT_NEAR(Db(measured80 / (1.0 - measured80)), Db(d80 / (1.0 - d80)), 0.3);
    }
}

INSTANTIATE_TEST_SUITE_P(RoomAcousticsIso3382, BandEnergyRatios,
                         testing::Values(BandRatioCase{44100.0, 0.5}, BandRatioCase{44100.0, 1.0},
                                         BandRatioCase{44100.0, 2.0}, BandRatioCase{48000.0, 0.5},
                                         BandRatioCase{48000.0, 1.0}, BandRatioCase{48000.0, 2.0}),
                         [](const testing::TestParamInfo<BandRatioCase>& info)
                         {
                             return "At" + std::to_string(static_cast<int>(info.param.rate)) + "HzT" +
                                    std::to_string(static_cast<int>(info.param.t * 10.0)) + "Tenths";
                         });

// ISO 3382-2: T20 needs the background 35 dB below the start of the decay. In every octave band a
// background 35, 40 or 45 dB down leaves T20 available (and right), also in the lowest octave,
// whose few independent samples make the estimated range scatter by several dB; at 44.1 and 48 kHz.
TEST(RoomAcousticsIso3382, T20IsAvailableDownToThirtyFiveDecibelsInEveryOctave)
{
    const double bands[] = {63, 125, 250, 500, 1000, 2000, 4000, 8000};
    for (double rate : {44100.0, 48000.0})
        for (double noise : {-35.0, -40.0, -45.0})
            for (double t : {0.5, 1.0})
                for (unsigned seed = 1; seed <= 3; ++seed)
                {
                    const std::vector<float> decay = NoisyDecay(t, rate, noise, seed * 7 + 1, 2400);
                    for (double band : bands)
                    {
                        SCOPED_TRACE(testing::Message() << rate << " Hz, noise " << noise << " dB, T " << t
                                                        << " s, seed " << seed << ", " << band << " Hz");
                        std::vector<float> x = decay;
                        ApplyBandFilter(x.data(), static_cast<int>(x.size()), rate, band, 1);
                        CRoomAcousticResults r;
                        EvaluateRoomAcoustics(x.data(), static_cast<int>(x.size()), rate, r, -5.0, -25.0, 100,
                                              0);
                        ASSERT_GT(r.m_decayTimes[0], 0.0);
                        // The room's figure, not the noise's; one realisation in a narrow band scatters
                        // by tens of per cent (B * T down to 22), the mean is judged above.
                        EXPECT_NEAR(r.m_decayTimes[0], t, 0.5 * t);
                    }
                }
}

// The engine's analysis thread runs the band filter and the decay evaluation on its own buffers:
// once the filter is built for its band and rate, neither allocates.
TEST(RoomAcousticsEdgeCases, DecayEvaluationInPlaceAllocatesNothing)
{
    const double rate = 48000.0;
    const std::vector<float> response = NoisyDecay(0.8, rate, -50.0, 9, 480);
    std::vector<float> work = response;
    COctaveBandFilter filter;
    ASSERT_TRUE(ApplyBandFilter(filter, work.data(), static_cast<int>(work.size()), rate, 1000.0));
    CRoomAcousticResults results;
    work = response;
    const int allocations = allocationcount::Count(
        [&]
        {
            ApplyBandFilter(filter, work.data(), static_cast<int>(work.size()), rate, 1000.0);
            EvaluateDecayInPlace(work.data(), static_cast<int>(work.size()), rate, -5.0, -25.0, 100, 0,
                                 results);
        });
    EXPECT_EQ(allocations, 0);
    EXPECT_NEAR(results.m_decayTime, 0.8, 0.1);
    // The filter starts from rest every time: the same input gives the same output.
    std::vector<float> again = response;
    ApplyBandFilter(filter, again.data(), static_cast<int>(again.size()), rate, 1000.0);
    std::vector<float> fresh = response;
    ApplyBandFilter(fresh.data(), static_cast<int>(fresh.size()), rate, 1000.0, 1);
    EXPECT_EQ(again, fresh);
}

namespace
{

// Interrupted noise in a room whose energy decays 60 dB in T in every band: Gaussian noise at unit
// mean square for `steady` seconds, then falling with e^(-13.8155 t / T), over a background 60 dB
// down, `seconds` long in all.
std::vector<float> InterruptedNoise(double reverberation, double rate, double steady, double seconds,
                                    unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const double perSample = 6.0 * kLn10 / (reverberation * rate) / 2.0;
    const int off = static_cast<int>(steady * rate);
    std::vector<float> x(static_cast<std::size_t>(seconds * rate));
    for (int i = 0; i < static_cast<int>(x.size()); ++i)
        x[static_cast<std::size_t>(i)] = static_cast<float>(
            gauss(random) * std::exp(-perSample * std::max(0, i - off)) + 1e-3 * gauss(random));
    return x;
}

}  // namespace

// The decay of interrupted noise, evaluated as such (the moving mean square of its block): every
// octave from 125 Hz to 4 kHz gives T. Its curve fluctuates about the decay, in a narrow band by
// several decibels, so that the first samples below the start and stop levels lie on the steady
// noise and early in the decay; the range is that of the decay's trend (a fit from the first dip
// read 1.3 to 3.3 s in the octaves below 1 kHz at T = 0.5 s). One decay scatters by ISO 3382-2's
// 0.88 T sqrt(1.9 / (B T)) (B the bandwidth; 18 % at 125 Hz and 0.5 s, 3 % at 4 kHz): each decay
// is held to three times that, the mean of the decays to three times that of their mean. Over 100
// decays at T = 0.5 s and 60 at 1.5 s (the block opening at the cut) the mean of every octave and
// of the broadband lay within 2 % of T, within its standard error, and the spreads were the
// standard's: 20, 11, 8.7, 5.9, 4.6 and 2.8 % at 0.5 s (18, 13, 9.1, 6.5, 4.6, 3.2 % expected).
TEST(RoomAcousticsIso3382, InterruptedNoiseGivesTheReverberationTimeInEveryOctave)
{
    struct Case
    {
        double rate;
        double t;
        double steady;   // the steady noise before the cut
        double seconds;  // the block: the steady noise and the decay
    };
    constexpr int kDecays = 8;
    // A block that opens at the cut (a late trigger) takes its 0 dB from the decay's first 0.2 s: the
    // fit is still the decay's.
    for (const Case& c : {Case{48000.0, 0.5, 0.5, 65536 / 48000.0}, Case{44100.0, 1.0, 0.5, 3.0},
                          Case{48000.0, 1.5, 0.0, 65536 / 48000.0}})
    {
        std::vector<std::vector<float>> decays;
        for (unsigned seed = 1; seed <= kDecays; ++seed)
            decays.push_back(InterruptedNoise(c.t, c.rate, c.steady, c.seconds,
                                              seed * 31 + static_cast<unsigned>(c.rate)));
        std::vector<double> sums(8, 0.0);
        std::vector<float> centres(8);
        for (const std::vector<float>& decay : decays)
        {
            CRoomAcousticResults r;
            EvaluateRoomAcoustics(decay.data(), static_cast<int>(decay.size()), c.rate, r, -5.0, -25.0, 100,
                                  1);
            EXPECT_NEAR(r.m_decayTime, c.t, 0.1 * c.t) << "broadband, rate " << c.rate;
            std::vector<float> times(8), nonLinearity(8), intercepts(8);
            const int last = EvaluateRoomAcousticsPerBand(
                decay.data(), static_cast<int>(decay.size()), c.rate, -5.0, -25.0, 100, 1, centres.data(),
                times.data(), nonLinearity.data(), intercepts.data(), 100.0, 4000.0, nullptr, nullptr, 1);
            // 125 Hz to 4 kHz (and the first band above).
            ASSERT_GE(last, 5);
            ASSERT_EQ(centres[0], 125.0f);
            for (int b = 0; b <= 5; ++b)
            {
                const double uncertainty = 0.88 * std::sqrt(1.9 / (centres[b] / std::sqrt(2.0) * c.t));
                EXPECT_NEAR(times[b] / 1000.0, c.t, 3.0 * uncertainty * c.t)
                    << centres[b] << " Hz, rate " << c.rate;
                sums[static_cast<std::size_t>(b)] += times[b] / 1000.0;
            }
        }
        for (int b = 0; b <= 5; ++b)
        {
            const double uncertainty = 0.88 * std::sqrt(1.9 / (centres[b] / std::sqrt(2.0) * c.t));
            EXPECT_NEAR(sums[static_cast<std::size_t>(b)] / kDecays, c.t,
                        3.0 * uncertainty / std::sqrt(kDecays) * c.t)
                << "mean at " << centres[b] << " Hz, rate " << c.rate;
        }
    }
}
