// The conditioning filters of the engine's per-channel chain, fed through ConditionChannels and
// checked against closed-form responses and exact sample shifts.
#include "engine/SoundIn.h"

#include "dsp/BandAnalyzer.h"
#include "dsp/FixedEqualizer.h"
#include "dsp/OctaveBandFilter.h"
#include "dsp/WeightingFilters.h"
#include "engine/ChannelConditioning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;

class Engine : public CSoundIn
{
public:
    using CSoundIn::ConditionChannels;

    void Open(int channels = 1, int rate = static_cast<int>(kRate))
    {
        m_nInputMode = kInputNone;
        m_nSampleRate = rate;
        m_nChannelMode = channels == 2 ? 3 : 0;
        SetFftSize(512);
        ASSERT_EQ(OpenInput(), 0);
    }
    ~Engine() override { StopInput(); }
};

std::vector<float> Sine(int frames, double frequency, double amplitude, double rate = kRate)
{
    std::vector<float> x(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        x[static_cast<std::size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * i / rate));
    return x;
}

// RMS of the second half (the filters have settled; whole periods for the test frequencies).
double TailRms(const std::vector<float>& x)
{
    double sum = 0.0;
    const std::size_t from = x.size() / 2;
    for (std::size_t i = from; i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(x.size() - from));
}

CDesignedFilterSettings Designed(double low, double high, int order, int kind = 1)
{
    CDesignedFilterSettings s;
    s.m_bEnabled = 1;
    s.m_dLowCorner = low;
    s.m_dHighCorner = high;
    s.m_nOrder = order;
    s.m_nDesignKind = kind;
    return s;
}

// A channel's designed filters (one or a cascade of two) pass a sine with the gain of their own
// frequency response; a filter that is not enabled does nothing.
TEST(ConditioningFilters, DesignedFiltersFollowTheirResponse)
{
    struct Case
    {
        const char* name;
        CDesignedFilterSettings first, second;
        int secondEnabled;
    };
    const Case cases[] = {
        {"low-pass 1 kHz order 4", Designed(0.0, 1000.0, 4), {}, 0},
        {"high-pass 500 Hz order 2", Designed(500.0, 20000.0, 2), {}, 0},
        {"band-pass 300-3000 Hz", Designed(300.0, 3000.0, 2), {}, 0},
        {"low-pass then high-pass", Designed(0.0, 4000.0, 3), Designed(200.0, 20000.0, 2), 1},
        {"Chebyshev low-pass", Designed(0.0, 2000.0, 4, 2), {}, 0},
    };
    const double frequencies[] = {100.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0};
    for (const Case& c : cases)
        for (const double f : frequencies)
        {
            Engine engine;
            engine.m_conditioning.m_settings[0].designed[3] = c.first;
            CDesignedFilterSettings second = c.second;
            second.m_bEnabled = c.secondEnabled;
            engine.m_conditioning.m_settings[0].designed[7] = second;
            engine.Open();
            double expected = engine.m_conditioning.GetDesignedFilter(0, 3)->GetResponse(f);
            if (c.secondEnabled)
                expected *= engine.m_conditioning.GetDesignedFilter(0, 7)->GetResponse(f);
            std::vector<float> row = Sine(48000, f, 0.5);
            const double in = TailRms(row);
            // In pieces, as the intake delivers it: the states carry across.
            for (int at = 0; at < 48000; at += 4800)
                engine.ConditionChannels(row.data() + at, 48000, 4800);
            const double gain = TailRms(row) / in;
            EXPECT_NEAR(20.0 * std::log10(gain), 20.0 * std::log10(std::max(expected, 1e-6)), 0.05)
                << c.name << " at " << f;
        }
}

// A free filter made at 96 kHz that the rate of 44.1 kHz cannot carry (a high-pass at 30 kHz): at
// the change the user is told once which filter and why, the filter is left out rather than run as
// a design that does not exist, and its settings stay as the user set them, so that back at 96 kHz
// it filters again. A filter that the new rate can carry goes on filtering and is not named.
TEST(ConditioningFilters, AFreeFilterTheNewRateCannotCarryIsNamedOnceAndKept)
{
    class Messages : public CEngineNotifications
    {
    public:
        void ShowMessage(const std::string& text) override { shown.push_back(text); }
        std::vector<std::string> shown;
    } messages;
    const CDesignedFilterSettings highPass = Designed(30000.0, 1e9, 4);
    const CDesignedFilterSettings lowPass = Designed(0.0, 4000.0, 4);
    Engine engine;
    engine.SetNotifications(&messages);
    for (auto& channel : engine.m_conditioning.m_settings)
    {
        channel.designed[0] = highPass;
        channel.designed[2] = lowPass;
    }
    // The RMS gain in dB of a 1 kHz and an 8 kHz sine through both channels' chains.
    const auto gainsAt = [&](int rate)
    {
        std::vector<double> gains;
        for (const double f : {1000.0, 8000.0})
        {
            std::vector<float> rows = Sine(rate, f, 0.5, rate);
            rows.insert(rows.end(), rows.begin(), rows.end());
            const double in = TailRms(std::vector<float>(rows.begin(), rows.begin() + rate));
            engine.ConditionChannels(rows.data(), rate, rate);
            for (int c = 0; c < 2; ++c)
                gains.push_back(20.0 * std::log10(TailRms(std::vector<float>(rows.begin() + c * rate,
                                                                             rows.begin() + (c + 1) * rate)) /
                                                  in));
        }
        return gains;
    };

    engine.Open(2, 96000);
    EXPECT_TRUE(messages.shown.empty());
    for (const double gain : gainsAt(96000))
        EXPECT_LT(gain, -60.0) << "the high-pass at 30 kHz takes away what lies far below it";
    engine.StopInput();

    engine.Open(2, 44100);
    ASSERT_EQ(messages.shown.size(), 1u) << "one box for the change, not one per channel or none";
    const std::string& told = messages.shown[0];
    EXPECT_NE(told.find("Filter #1 "), std::string::npos) << told;
    EXPECT_NE(told.find("30000 Hz"), std::string::npos) << told;
    EXPECT_NE(told.find("44100 Hz"), std::string::npos) << told;
    EXPECT_NE(told.find("half the sample rate (22050 Hz)"), std::string::npos) << told;
    EXPECT_EQ(told.find("Filter #3"), std::string::npos) << "the low-pass can be designed: " << told;
    // Only the low-pass at 4 kHz filters: 1 kHz passes as its response says, 8 kHz an octave above
    // its corner is held back.
    const std::vector<double> at44 = gainsAt(44100);
    EXPECT_NEAR(at44[0],
                20.0 * std::log10(engine.m_conditioning.GetDesignedFilter(0, 2)->GetResponse(1000.0)), 0.05);
    EXPECT_NEAR(at44[1], at44[0], 1e-9);
    EXPECT_LT(at44[2], -20.0);
    EXPECT_FALSE(engine.m_conditioning.GetDesignedFilter(0, 0)->m_full.m_bEnabled);
    engine.StopInput();

    // The next start at the same rate tells nothing new.
    engine.Open(2, 44100);
    EXPECT_EQ(messages.shown.size(), 1u);
    engine.StopInput();
    for (const auto& channel : engine.m_conditioning.m_settings)
        ASSERT_EQ(channel.designed[0].ToBytes(), highPass.ToBytes()) << "the user's settings were changed";

    engine.Open(2, 96000);
    EXPECT_EQ(messages.shown.size(), 1u);
    for (const double gain : gainsAt(96000))
        EXPECT_LT(gain, -60.0) << "the high-pass does not filter again at the rate it was made for";
    engine.StopInput();

    // Every change to a rate that cannot carry it tells again.
    engine.Open(2, 48000);
    EXPECT_EQ(messages.shown.size(), 2u);
}

// The channel's biquad at its corner or centre: the closed-form gains of the bilinear designs
// (-3.01 dB at a Butterworth corner, the set gain at a peak's centre, 0 dB far from a peak).
TEST(ConditioningFilters, BiquadGainsAtTheirCorners)
{
    struct Case
    {
        int type;
        double frequency, gainDb, probe, expectedDb;
    };
    const double corner = 10.0 * std::log10(0.5);
    const Case cases[] = {
        {kBiquadLowPass, 2000.0, 0.0, 2000.0, corner}, {kBiquadHighPass, 500.0, 0.0, 500.0, corner},
        {kBiquadPeaking, 1000.0, 6.0, 1000.0, 6.0},    {kBiquadPeaking, 4000.0, -9.0, 4000.0, -9.0},
        {kBiquadPeaking, 8000.0, 6.0, 100.0, 0.0},
    };
    for (const Case& c : cases)
    {
        Engine engine;
        auto& biquad = engine.m_conditioning.m_settings[0].biquad;
        biquad.enabled = 1;
        biquad.type = c.type;
        biquad.frequency = c.frequency;
        biquad.gainDb = c.gainDb;
        engine.Open();
        std::vector<float> row = Sine(48000, c.probe, 0.25);
        const double in = TailRms(row);
        engine.ConditionChannels(row.data(), 48000, 48000);
        EXPECT_NEAR(20.0 * std::log10(TailRms(row) / in), c.expectedDb, 0.02) << c.type << " " << c.frequency;
    }
}

// The fixed equaliser runs on every channel when "equaliser filters" is on, and on none when off.
TEST(ConditioningFilters, FixedEqualizerFollowsItsSwitch)
{
    for (const int on : {0, 1})
    {
        Engine engine;
        engine.m_bEqualizerFilters = on;
        engine.Open(2);
        std::mt19937 random(9);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        std::vector<float> rows(2 * 2048);
        for (float& x : rows)
            x = noise(random);
        std::vector<float> expected = rows;
        if (on)
            for (int c = 0; c < 2; ++c)
            {
                CFixedEqualizer equalizer;
                equalizer.m_bEnabled = 1;
                equalizer.m_nSampleRate = static_cast<int>(kRate);
                equalizer.Process(expected.data() + c * 2048, 2048);
            }
        const std::vector<float> in = rows;
        engine.ConditionChannels(rows.data(), 2048, 2048);
        EXPECT_EQ(rows, expected) << on;
        EXPECT_EQ(rows != in, on == 1);
    }
}

// The delay line shifts the row by exactly its samples, also across pieces and beyond its chunk.
TEST(ConditioningFilters, DelayShiftsByItsSamples)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (const int delay : {1, 37, 1024, 1500, 5000})
    {
        Engine engine;
        engine.m_conditioning.m_settings[0].delaySamples = delay;
        engine.Open();
        std::vector<float> in(12000);
        for (float& x : in)
            x = noise(random);
        std::vector<float> out = in;
        const int pieces[] = {1, 700, 3000, 2299, 6000};
        int at = 0;
        for (const int piece : pieces)
        {
            engine.ConditionChannels(out.data() + at, piece, piece);
            at += piece;
        }
        ASSERT_EQ(at, 12000);
        for (int i = 0; i < 12000; ++i)
            ASSERT_EQ(out[static_cast<std::size_t>(i)],
                      i < delay ? 0.0f : in[static_cast<std::size_t>(i - delay)])
                << delay << " at " << i;
    }
}

// The C-weighted peak follows the closed-form C curve and leaves the row as it is.
TEST(ConditioningFilters, CWeightedPeakFollowsTheCCurve)
{
    const auto cDb = [](double f)
    {
        const double f2 = f * f;
        const double r = 12194.0 * 12194.0 * f2 / ((f2 + 20.6 * 20.6) * (f2 + 12194.0 * 12194.0));
        return 20.0 * std::log10(r) + 0.06;
    };
    // Frequencies with many samples per period, so the sampled peak is near the true one.
    for (const double f : {50.0, 100.0, 1000.0, 2000.0})
    {
        Engine engine;
        engine.Open();
        std::vector<float> row = Sine(48000, f, 0.5);
        const std::vector<float> in = row;
        engine.ConditionChannels(row.data(), 48000, 24000);
        engine.ResetStatistics();  // drop the settling of the filter
        engine.ConditionChannels(row.data() + 24000, 48000, 24000);
        EXPECT_EQ(row, in) << f;
        EXPECT_NEAR(20.0 * std::log10(engine.m_conditioning.m_dCPeak[0] / 0.5), cDb(f), 0.3) << f;
    }
}

// A calibration while a steady 1 kHz tone comes in changes the units of the samples between two
// blocks; right after it (the figures restarted, as the calibration commands do) the C-weighted peaks
// of the conditioning and of the first channel's band analyser hold the calibrated tone's peak, not
// the C filter's answer to a step of its input (0.3 dB high for a step up, far more for one down).
TEST(ConditioningFilters, CWeightedPeaksRightAfterACalibrationAreTheCalibratedTonesPeak)
{
    struct Case
    {
        const char* name;
        float offsetBefore;  // quick calibration's offset in dB; 0: calibration off
        float offsetAfter;
        double scaleAfter;  // the channel's own calibration in dB
    };
    const Case cases[] = {
        {"quick calibration from none", 0.0f, 120.0f, 0.0},
        {"quick calibration to a lower offset", 120.0f, 94.0f, 0.0},
        {"channel calibration beside none", 0.0f, 0.0f, 60.0},
    };
    constexpr double kAmplitude = 0.25;
    constexpr int kBlock = 480;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Engine engine;
        engine.AddFirstAnalyzerReader();
        engine.m_bCalibration = c.offsetBefore != 0.0f ? 1 : 0;
        engine.m_fCalibrationOffset = c.offsetBefore;
        engine.Open();
        ASSERT_NE(engine.GetBandAnalyzer(0), nullptr);
        const std::vector<float> tone = Sine(48000, 1000.0, kAmplitude);
        const auto feed = [&](int from)
        {
            for (int at = from; at < from + 24000; at += kBlock)
            {
                std::vector<float> row(tone.begin() + at, tone.begin() + at + kBlock);
                engine.ConditionChannels(row.data(), kBlock, kBlock);
            }
        };
        feed(0);
        engine.m_bCalibration = 1;
        engine.m_fCalibrationOffset = c.offsetAfter;
        engine.m_dChannelGainDb[0] = c.scaleAfter;
        engine.ResetStatistics();
        engine.ResetChannelStatistics();
        feed(24000);
        const double expected = 20.0 * std::log10(kAmplitude) + c.offsetAfter + c.scaleAfter;
        EXPECT_NEAR(20.0 * std::log10(engine.m_conditioning.m_dCPeak[0]), expected, 0.05);
        EXPECT_NEAR(20.0 * std::log10(engine.GetBandAnalyzer(0)->m_meters[1].GetPeak()), expected, 0.05);
        engine.RemoveFirstAnalyzerReader();
    }
}

// The C-weighted peaks of many channels measured side by side are bit for bit those of a C weighting
// run over each channel alone in the meter's pieces, over blocks of several lengths (the histories
// carry over), with channels left out (null rows) and unprepared channels skipped.
TEST(ConditioningFilters, CPeaksOfManyChannelsEqualEachChannelAlone)
{
    constexpr int kChannels = 13;
    constexpr int kPrepared = 11;
    CChannelConditioning conditioning;
    conditioning.Prepare(kPrepared, 48000);
    std::vector<std::unique_ptr<CCWeightingFilter>> alone;
    std::vector<double> expected(kChannels, 0.0);
    for (int c = 0; c < kChannels; ++c)
    {
        alone.push_back(std::make_unique<CCWeightingFilter>());
        alone.back()->m_nSampleRate = 48000;
    }
    std::mt19937 generator(5);
    std::normal_distribution<float> normal(0.0f, 0.2f);
    for (const int frames : {1024, 7, 513, 2000})
    {
        std::vector<std::vector<float>> rows(kChannels);
        std::vector<const float*> pointers(kChannels, nullptr);
        for (int c = 0; c < kChannels; ++c)
        {
            std::vector<float>& row = rows[static_cast<std::size_t>(c)];
            for (int i = 0; i < frames; ++i)
                row.push_back(normal(generator) * static_cast<float>(c + 1) +
                              static_cast<float>(0.3 * std::sin(0.002 * (c + 1) * i)));
            if (c % 4 == 3)
                continue;  // channel left out of this block
            pointers[static_cast<std::size_t>(c)] = row.data();
            if (c >= kPrepared)
                continue;
            for (int done = 0; done < frames; done += CChannelConditioning::kMeterChunk)
            {
                const int piece = std::min(frames - done, CChannelConditioning::kMeterChunk);
                std::vector<float> copy(row.begin() + done, row.begin() + done + piece);
                alone[static_cast<std::size_t>(c)]->Process(copy.data(), piece);
                for (const float v : copy)
                    expected[static_cast<std::size_t>(c)] =
                        std::max(expected[static_cast<std::size_t>(c)], std::abs(static_cast<double>(v)));
            }
        }
        const std::vector<std::vector<float>> before = rows;
        conditioning.MeasureCPeaks(pointers, frames);
        EXPECT_EQ(rows, before);
        for (int c = 0; c < kChannels; ++c)
            ASSERT_EQ(conditioning.m_dCPeak[static_cast<std::size_t>(c)],
                      expected[static_cast<std::size_t>(c)])
                << "channel " << c << " frames " << frames;
    }
    EXPECT_GT(conditioning.m_dCPeak[10], 1.0);
    EXPECT_EQ(conditioning.m_dCPeak[12], 0.0);
}

// RIAA recording curve: 0 dB at 1 kHz and the closed form of the 3180/318/75 us time constants.
TEST(ConditioningFilters, RiaaFollowsTheRecordingCurve)
{
    const auto playback = [](double f)
    {
        const std::complex<double> s(0.0, 2.0 * M_PI * f);
        return std::abs((1.0 + s * 318e-6) / ((1.0 + s * 3180e-6) * (1.0 + s * 75e-6)));
    };
    const auto recordingDb = [&](double f) { return 20.0 * std::log10(playback(1000.0) / playback(f)); };
    for (const double f : {100.0, 1000.0, 4000.0})
    {
        Engine engine;
        engine.m_conditioning.m_settings[0].riaaEnabled = 1;
        engine.Open();
        std::vector<float> row = Sine(48000, f, 0.1);
        const double in = TailRms(row);
        engine.ConditionChannels(row.data(), 48000, 48000);
        EXPECT_NEAR(20.0 * std::log10(TailRms(row) / in), recordingDb(f), 0.5) << f;
    }
}

// The octave filter gives channels 0 and 1 each their own filter: both rows come out as one
// separate filter run over each would make them.
TEST(ConditioningFilters, OctaveFilterHasItsOwnStatePerChannel)
{
    Engine engine;
    engine.m_conditioning.m_bOctave = 1;
    engine.Open(2);
    engine.m_bChannelEnabled[1] = 1;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> rows(2 * 4096);
    for (float& x : rows)
        x = noise(random);
    std::vector<float> expected = rows;
    for (int c = 0; c < 2; ++c)
    {
        COctaveBandFilter filter;
        filter.m_nBand = 5;
        filter.m_nSampleRate = static_cast<int>(kRate);
        filter.Process(expected.data() + c * 4096, 4096);
    }
    const std::vector<float> in = rows;
    engine.ConditionChannels(rows.data(), 4096, 4096);
    EXPECT_EQ(rows, expected);
    EXPECT_NE(rows, in);  // the filter did act
}

// The third-octave and octave filterbanks over the rates the tables hold and a few they do not:
// a band-pass whose band the rate cannot carry (its upper edge at or above half the rate) lets
// nothing of a tone far below it through, instead of passing the tone unchanged; the highest band
// each rate carries still passes its own centre at about 0 dB and blocks the far tone; a band-stop
// beyond the rate leaves the far tone as it is.
TEST(ConditioningFilters, FilterbankBandBeyondTheRatePassesNothingOfAFarTone)
{
    enum Expect
    {
        kBlocks,        // the 997 Hz tone comes out at least 60 dB down
        kPassesCentre,  // the band's centre at 0 dB within 0.5 dB, the 997 Hz tone 30 dB down
        kPassesTone,    // the 997 Hz tone unchanged within 0.1 dB
    };
    struct Case
    {
        int rate;
        bool third;  // the third-octave bank, else the octave bank
        int band;
        int stopBand;
        Expect expect;
    };
    // Third-octave band indices: 25 = 3150 Hz, 28 = 6300, 29 = 8000, 30 = 10 k, 31 = 12.5 k,
    // 32 = 16 k, 33 = 20 k, 34 = 25 k, 35 = 31.5 k, 36 = 40 k, 37 = 50 k, 39 = 80 kHz.
    const Case cases[] = {
        {44100, true, 35, 0, kBlocks},
        {44100, true, 33, 0, kBlocks},
        {44100, true, 34, 0, kBlocks},
        {44100, true, 39, 0, kBlocks},
        {44100, true, 32, 0, kPassesCentre},
        {44100, true, 35, 1, kPassesTone},
        {48000, true, 34, 0, kBlocks},
        {48000, true, 35, 0, kBlocks},
        {48000, true, 36, 0, kBlocks},
        {48000, true, 39, 0, kBlocks},
        {48000, true, 33, 0, kPassesCentre},
        {48000, true, 36, 1, kPassesTone},
        {8000, true, 26, 0, kBlocks},
        {8000, true, 25, 0, kPassesCentre},
        {16000, true, 29, 0, kBlocks},
        {16000, true, 28, 0, kPassesCentre},
        {22050, true, 30, 0, kBlocks},
        {22050, true, 29, 0, kPassesCentre},
        {32000, true, 32, 0, kBlocks},
        {32000, true, 31, 0, kPassesCentre},
        {56000, true, 34, 0, kBlocks},
        {56000, true, 33, 0, kPassesCentre},
        {88200, true, 36, 0, kBlocks},
        {88200, true, 35, 0, kPassesCentre},
        {96000, true, 37, 0, kBlocks},
        {96000, true, 36, 0, kPassesCentre},
        {192000, true, 39, 0, kPassesCentre},
        // Rates without a table: a band beyond them passes nothing either.
        {11025, true, 34, 0, kBlocks},
        {24000, true, 35, 0, kBlocks},
        {22050, false, 7, 0, kBlocks},
        // The octave bank's 8 kHz band fits every rate of its table.
        {32000, false, 7, 0, kPassesCentre},
        {44100, false, 7, 0, kPassesCentre},
        {48000, false, 7, 0, kPassesCentre},
    };
    const double thirdCentres[] = {3150,  4000,  5000,  6300,  8000,  10000, 12500, 16000,
                                   20000, 25000, 31500, 40000, 50000, 63000, 80000};
    const auto centre = [&](const Case& c)
    { return c.third ? thirdCentres[c.band - 25] : 1000.0 * std::pow(2.0, c.band - 4); };
    const auto gainDb = [](const Case& c, double f)
    {
        Engine engine;
        CChannelConditioning& conditioning = engine.m_conditioning;
        (c.third ? conditioning.m_bThirdOctave : conditioning.m_bOctave) = 1;
        (c.third ? conditioning.m_nThirdOctaveBand : conditioning.m_nOctaveBand) = c.band;
        (c.third ? conditioning.m_nThirdOctaveSet : conditioning.m_nOctaveSet) = c.stopBand;
        engine.Open(1, c.rate);
        std::vector<float> row = Sine(c.rate, f, 0.5, c.rate);
        const double in = TailRms(row);
        for (int at = 0; at < c.rate; at += 512)
            engine.ConditionChannels(row.data() + at, c.rate, std::min(512, c.rate - at));
        return 20.0 * std::log10(std::max(TailRms(row), 1e-12) / in);
    };
    for (const Case& c : cases)
    {
        const std::string name = std::to_string(c.rate) + " Hz, " + (c.third ? "third-octave" : "octave") +
                                 " band " + std::to_string(c.band) + (c.stopBand ? " band-stop" : "");
        switch (c.expect)
        {
            case kBlocks:
                EXPECT_LT(gainDb(c, 997.0), -60.0) << name;
                break;
            case kPassesCentre:
                EXPECT_NEAR(gainDb(c, centre(c)), 0.0, 0.5) << name;
                EXPECT_LT(gainDb(c, 997.0), -30.0) << name;
                break;
            case kPassesTone:
                EXPECT_NEAR(gainDb(c, 997.0), 0.0, 0.1) << name;
                break;
        }
    }
}

// Two rows of `frames` frames: a loud mixture (50 Hz, 1 kHz and a carrier near 3150 Hz) that stops in
// the middle of a period, or a quiet one (997 Hz and a carrier just below 3150 Hz).
std::vector<float> StartAgainRows(bool loud, int frames)
{
    std::vector<float> rows(2 * static_cast<std::size_t>(frames));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / kRate + 0.001 * c;
            const double x = loud ? 0.3 * std::sin(2.0 * M_PI * 50.0 * t + 1.0) +
                                        0.3 * std::sin(2.0 * M_PI * 1000.0 * t + 0.5) +
                                        0.3 * std::sin(2.0 * M_PI * 3150.0 * 1.002 * t)
                                  : 0.002 * std::sin(2.0 * M_PI * 997.0 * t) +
                                        0.002 * std::sin(2.0 * M_PI * 3150.0 * 0.999 * t);
            rows[static_cast<std::size_t>(c * frames + i)] = static_cast<float>(x);
        }
    return rows;
}

// A measurement started again after a stop conditions its first blocks as a fresh engine does: no
// filter of the chain keeps the tail of the run before it. Each filter that has a history, on its
// own, over two channels (the second runs the band filters that further channels would share): the
// first run is the loud mixture, the second the quiet one; the rows that come out, the C-weighted
// peaks and the demodulators' mean and RMS deviation equal those of a fresh engine fed the quiet
// mixture alone.
TEST(ConditioningFilters, AMeasurementStartedAgainConditionsAsAFreshOne)
{
    struct Case
    {
        const char* name;
        void (*turnOn)(Engine&);
    };
    const Case cases[] = {
        {"band-pass 200 Hz to 4 kHz", [](Engine& e) { e.m_conditioning.m_bBandPass = 1; }},
        {"1 kHz notch", [](Engine& e) { e.m_bNotch1kHz = 1; }},
        {"third-octave band-pass", [](Engine& e) { e.m_conditioning.m_bThirdOctave = 1; }},
        {"third-octave band-stop",
         [](Engine& e)
         {
             e.m_conditioning.m_bThirdOctave = 1;
             e.m_conditioning.m_nThirdOctaveSet = 1;
         }},
        {"octave band-pass",
         [](Engine& e)
         {
             e.m_conditioning.m_bOctave = 1;
             e.m_conditioning.m_nOctaveBand = 4;
         }},
        {"octave band-stop",
         [](Engine& e)
         {
             e.m_conditioning.m_bOctave = 1;
             e.m_conditioning.m_nOctaveBand = 4;
             e.m_conditioning.m_nOctaveSet = 1;
         }},
        {"wow and flutter", [](Engine& e) { e.m_conditioning.m_bDemodulator[0] = 1; }},
        {"weighted wow and flutter",
         [](Engine& e)
         {
             e.m_conditioning.m_bDemodulator[0] = 1;
             e.m_conditioning.GetDemodulator(0).m_bWeighting = 1;
         }},
        {"demodulator", [](Engine& e) { e.m_conditioning.m_bDemodulator[1] = 1; }},
        {"biquad",
         [](Engine& e)
         {
             for (int c = 0; c < 2; ++c)
             {
                 auto& biquad = e.m_conditioning.m_settings[static_cast<std::size_t>(c)].biquad;
                 biquad.enabled = 1;
                 biquad.gainDb = 12.0;
                 biquad.frequency = 100.0;
             }
         }},
        {"fixed equaliser", [](Engine& e) { e.m_bEqualizerFilters = 1; }},
        {"designed filters",
         [](Engine& e)
         {
             for (int c = 0; c < 2; ++c)
                 e.m_conditioning.m_settings[static_cast<std::size_t>(c)].designed[0] =
                     Designed(40.0, 2000.0, 4);
         }},
        {"RIAA",
         [](Engine& e)
         {
             for (int c = 0; c < 2; ++c)
                 e.m_conditioning.m_settings[static_cast<std::size_t>(c)].riaaEnabled = 1;
         }},
        {"delay line",
         [](Engine& e)
         {
             for (int c = 0; c < 2; ++c)
                 e.m_conditioning.m_settings[static_cast<std::size_t>(c)].delaySamples = 300;
         }},
        {"DC block", [](Engine& e) { e.m_bDcBlock = 1; }},
        {"C-weighted peak only", [](Engine&) {}},
    };
    constexpr int kFrames = 4000;
    const std::vector<float> loud = StartAgainRows(true, kFrames);
    const std::vector<float> quiet = StartAgainRows(false, kFrames);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto measure = [&](Engine& engine, const std::vector<float>& signal)
        {
            engine.m_bChannelEnabled[1] = 1;
            std::vector<float> rows = signal;
            for (int at = 0; at < kFrames; at += 1000)
                engine.ConditionChannels(rows.data() + at, kFrames, 1000);
            return rows;
        };
        Engine fresh;
        c.turnOn(fresh);
        fresh.Open(2);
        const std::vector<float> expected = measure(fresh, quiet);

        Engine restarted;
        c.turnOn(restarted);
        restarted.Open(2);
        measure(restarted, loud);
        restarted.StopInput();
        ASSERT_EQ(restarted.OpenInput(), 0);
        const std::vector<float> rows = measure(restarted, quiet);

        const auto differs = std::mismatch(rows.begin(), rows.end(), expected.begin());
        EXPECT_EQ(differs.first, rows.end())
            << "first difference in channel " << (differs.first - rows.begin()) / kFrames << " at frame "
            << (differs.first - rows.begin()) % kFrames;
        for (std::size_t ch = 0; ch < 2; ++ch)
            EXPECT_EQ(restarted.m_conditioning.m_dCPeak[ch], fresh.m_conditioning.m_dCPeak[ch]) << ch;
        for (int d = 0; d < 2; ++d)
        {
            EXPECT_EQ(restarted.m_conditioning.GetDemodulator(d).m_dMean,
                      fresh.m_conditioning.GetDemodulator(d).m_dMean)
                << d;
            EXPECT_EQ(restarted.m_conditioning.GetDemodulator(d).m_dRms,
                      fresh.m_conditioning.GetDemodulator(d).m_dRms)
                << d;
        }
    }
}

// The wow-and-flutter peak is the largest deviation of a hold period, published when the period ends.
// A measurement started again shows the peak of its own periods only: until its first period has
// ended it shows what a fresh engine shows, not the peak held at the end of the run before.
TEST(ConditioningFilters, AMeasurementStartedAgainHoldsNoWowAndFlutterPeakOfTheRunBefore)
{
    const auto measure = [](Engine& engine, bool loud, int frames)
    {
        engine.m_bChannelEnabled[1] = 1;
        std::vector<float> rows = StartAgainRows(loud, frames);
        for (int at = 0; at < frames; at += 1000)
            engine.ConditionChannels(rows.data() + at, frames, std::min(1000, frames - at));
        return engine.GetWowAndFlutterResults().peak;
    };
    const WowAndFlutterSettings settings = Engine().GetWowAndFlutterSettings();
    const int period = static_cast<int>(settings.peakTime * kRate);
    const auto turnOn = [](Engine& engine) { engine.m_conditioning.m_bDemodulator[0] = 1; };

    Engine fresh;
    turnOn(fresh);
    fresh.Open(2);
    const double expected = measure(fresh, false, period / 2);

    Engine restarted;
    turnOn(restarted);
    restarted.Open(2);
    ASSERT_GT(measure(restarted, true, period + 4000), 1e-4);
    restarted.StopInput();
    ASSERT_EQ(restarted.OpenInput(), 0);
    EXPECT_EQ(restarted.GetWowAndFlutterResults().peak, 0.0);
    EXPECT_EQ(measure(restarted, false, period / 2), expected);
}

}  // namespace
