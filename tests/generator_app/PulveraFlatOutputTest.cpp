// What a fresh generator program plays, measured on its output: a Write Wave file and the stream on a
// real ALSA `file` device, analysed here with FFTW. A fresh program has no filter in the path, so a
// sine arrives at the level the panel shows, white noise is flat and an MLS is white.
#include "generator_app/GeneratorWnd.h"

#include "tests/support/AlsaTestConfig.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempHome.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

namespace
{

constexpr int kRate = 44100;
constexpr std::size_t kWaveHeaderBytes = 46;

class RecordingNotifications : public CEngineNotifications
{
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// The left channel of interleaved 16-bit stereo, as fractions of full scale.
std::vector<double> LeftChannel(const std::string& bytes, std::size_t from)
{
    std::vector<double> left;
    for (std::size_t at = from; at + 4 <= bytes.size(); at += 4)
    {
        std::int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + at, 2);
        left.push_back(sample / 32768.0);
    }
    return left;
}

// The level of a sine in dBFS (a full-scale sine reads 0 dB).
double SineLevelDbfs(const std::vector<double>& x)
{
    double sum = 0.0;
    for (double v : x)
        sum += v * v;
    return 20.0 * std::log10(std::sqrt(2.0 * sum / static_cast<double>(x.size())));
}

double AdjacentCorrelation(const std::vector<double>& x)
{
    double mean = 0.0;
    for (double v : x)
        mean += v;
    mean /= static_cast<double>(x.size());
    double lag0 = 0.0;
    double lag1 = 0.0;
    for (std::size_t i = 0; i + 1 < x.size(); ++i)
    {
        lag0 += (x[i] - mean) * (x[i] - mean);
        lag1 += (x[i] - mean) * (x[i + 1] - mean);
    }
    return lag1 / lag0;
}

// Welch's power spectrum: Hann windows of n samples overlapping by half, averaged.
std::vector<double> WelchSpectrum(const std::vector<double>& x, int n)
{
    std::vector<double> window(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        window[static_cast<std::size_t>(i)] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n);
    double* in = fftw_alloc_real(static_cast<std::size_t>(n));
    fftw_complex* out = fftw_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    std::vector<double> power(static_cast<std::size_t>(n / 2 + 1), 0.0);
    int segments = 0;
    for (std::size_t start = 0; start + static_cast<std::size_t>(n) <= x.size();
         start += static_cast<std::size_t>(n / 2))
    {
        for (int i = 0; i < n; ++i)
            in[i] = x[start + static_cast<std::size_t>(i)] * window[static_cast<std::size_t>(i)];
        fftw_execute(plan);
        for (int k = 0; k <= n / 2; ++k)
            power[static_cast<std::size_t>(k)] += out[k][0] * out[k][0] + out[k][1] * out[k][1];
        ++segments;
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
    for (double& p : power)
        p /= segments;
    return power;
}

class PulveraFlatOutputTest : public testsupport::TempHomeTest
{
protected:
    // A generator program as a new user starts it: no saved settings, its own defaults.
    void StartFresh(CGeneratorWnd& wnd)
    {
        wnd.SetNotifications(&m_notes);
        wnd.Create();
        ASSERT_TRUE(wnd.OnFirstPaint());
    }

    std::vector<double> WriteAndRead(CGeneratorWnd& wnd, const std::string& name, double seconds)
    {
        const std::filesystem::path file = m_home.File(name);
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(wnd.WriteWaveFile(file, seconds));
        return LeftChannel(testsupport::ReadBytes(file), kWaveHeaderBytes);
    }

    RecordingNotifications m_notes;
};

TEST_F(PulveraFlatOutputTest, AFreshProgramWritesTheSineAtItsLevelFlatNoiseAndAWhiteMls)
{
    CGeneratorWnd wnd;
    StartFresh(wnd);
    ASSERT_EQ(wnd.m_generator.m_settings.m_sample_rate, kRate);
    EXPECT_EQ(wnd.m_generator.m_freeFilter.m_full.m_bEnabled, 0);
    EXPECT_EQ(wnd.m_generator.m_settings.m_filter.m_bEnabled, 0);
    CSigGen_settings& s = wnd.m_generator.m_settings;

    // 5 kHz at -20 dB (level text -20.00 dB: every attenuator out).
    s.m_mode = kGenModeSine;
    s.m_frequency = 5000.0;
    s.SetLevel(0.1);
    wnd.m_generator.ApplySettings();
    const std::vector<double> sine = WriteAndRead(wnd, "sine.wav", 2.0);
    EXPECT_NEAR(SineLevelDbfs(sine), -20.0, 0.05);

    // White noise: every third octave from 31.5 Hz to 16 kHz at the same density within 0.5 dB.
    s.m_mode = kGenModeWhiteNoise;
    s.SetLevel(0.5);
    wnd.m_generator.ApplySettings();
    const std::vector<double> noise = WriteAndRead(wnd, "noise.wav", 120.0);
    constexpr int kFft = 16384;
    const std::vector<double> power = WelchSpectrum(noise, kFft);
    const double binHz = static_cast<double>(kRate) / kFft;
    std::vector<double> densities;
    for (int band = -15; band <= 12; ++band)  // 31.5 Hz .. 16 kHz
    {
        const double centre = 1000.0 * std::pow(2.0, band / 3.0);
        const int lo = static_cast<int>(std::ceil(centre * std::pow(2.0, -1.0 / 6.0) / binHz));
        const int hi = static_cast<int>(std::floor(centre * std::pow(2.0, 1.0 / 6.0) / binHz));
        double sum = 0.0;
        for (int k = lo; k <= hi; ++k)
            sum += power[static_cast<std::size_t>(k)];
        densities.push_back(sum / (hi - lo + 1));
    }
    double mean = 0.0;
    for (double d : densities)
        mean += d;
    mean /= static_cast<double>(densities.size());
    for (std::size_t i = 0; i < densities.size(); ++i)
        EXPECT_NEAR(10.0 * std::log10(densities[i] / mean), 0.0, 0.5)
            << "third octave at " << 1000.0 * std::pow(2.0, (static_cast<int>(i) - 15) / 3.0) << " Hz";

    // MLS: neighbouring samples do not correlate.
    s.m_mode = kGenModeMls;
    wnd.m_generator.ApplySettings();
    const std::vector<double> mls = WriteAndRead(wnd, "mls.wav", 2.0);
    EXPECT_LT(std::fabs(AdjacentCorrelation(mls)), 0.01);
    EXPECT_TRUE(m_notes.messages.empty());
}

TEST_F(PulveraFlatOutputTest, TheAlsaStreamOfAFreshProgramIsFlatToo)
{
    if (!testsupport::AlsaTestConfig::Available())
        GTEST_SKIP() << "no ALSA configuration on this machine";
    testsupport::AlsaTestConfig alsa(m_home.Root());
    const std::filesystem::path raw = m_home.File("played.raw");
    std::filesystem::create_directories(raw.parent_path());
    alsa.SetDefaultPlaybackFile(raw);
    alsa.Apply();

    struct Case
    {
        int mode;
        const char* name;
    };
    for (const Case c : {Case{kGenModeSine, "sine"}, Case{kGenModeMls, "MLS"}})
    {
        SCOPED_TRACE(c.name);
        CGeneratorWnd wnd;
        StartFresh(wnd);
        CSigGen_settings& s = wnd.m_generator.m_settings;
        s.m_mode = c.mode;
        s.m_frequency = 5000.0;
        s.SetLevel(0.1);
        wnd.m_generator.ApplySettings();
        wnd.OnStart();
        ASSERT_TRUE(wnd.IsRunning()) << (m_notes.messages.empty() ? "" : m_notes.messages[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        wnd.OnStop();
        std::vector<double> played = LeftChannel(testsupport::ReadBytes(raw), 0);
        // The stream may begin with silence; the signal starts at the first non-zero sample.
        std::size_t first = 0;
        while (first < played.size() && played[first] == 0.0)
            ++first;
        played.erase(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(first));
        ASSERT_GT(played.size(), static_cast<std::size_t>(kRate / 4));
        played.resize(static_cast<std::size_t>(kRate / 4));
        if (c.mode == kGenModeSine)
            EXPECT_NEAR(SineLevelDbfs(played), -20.0, 0.05);
        else
            EXPECT_LT(std::fabs(AdjacentCorrelation(played)), 0.01);
    }
    EXPECT_TRUE(m_notes.messages.empty());
}

}  // namespace
