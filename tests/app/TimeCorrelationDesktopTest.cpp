// The time correlation as a person meets it: Tessarin on a desktop of its own measuring stereo noise
// from ALSA's file device, Plug-Ins > Time correlation chosen by clicks, and the lag of the
// correlation's peak read from the measurement readout.
#include "tests/app/TessarinDesktopFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopSession;

constexpr const char* kMainTitle = "Halvek - ";
constexpr const char* kReadout = "Measurement V:1 Ch#1";
constexpr int kRate = 44100;  // the program's first rate

class TimeCorrelationDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    // Each test sets up its own capture device first.
    void SetUp() override {}

    // Noise on the left channel and the same noise `delay` samples later on the right, as the
    // capture device's stereo 16-bit samples.
    void SetUpWithDelayedNoise(int delay)
    {
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "no ALSA configuration on this machine";
        const int frames = 60 * kRate;
        std::mt19937 random(7);
        std::normal_distribution<double> gauss(0.0, 4000.0);
        std::vector<std::int16_t> noise(static_cast<std::size_t>(frames + delay));
        for (std::int16_t& sample : noise)
            sample = static_cast<std::int16_t>(std::clamp(gauss(random), -32767.0, 32767.0));
        const std::filesystem::path input = m_home.File("noise.raw");
        std::ofstream out(input, std::ios::binary);
        for (int frame = 0; frame < frames; ++frame)
        {
            const std::int16_t left = noise[static_cast<std::size_t>(frame + delay)];
            const std::int16_t right = noise[static_cast<std::size_t>(frame)];
            out.write(reinterpret_cast<const char*>(&left), 2);
            out.write(reinterpret_cast<const char*>(&right), 2);
        }
        out.close();
        ASSERT_TRUE(out);
        m_alsa.AddFileDevice("!default", input, std::filesystem::path());
        TessarinDesktopFixture::SetUp();
    }

    // Tessarin started, Plug-Ins > Time correlation chosen: the readout's lag of the correlation's
    // peak once it reads `expected` (the correlation of noise needs a few blocks to stand out), what
    // it read last otherwise.
    std::string PeakLagShown(const std::string& expected)
    {
        if (!Launch() || !m_desktop.ChooseMenu({"Plug-Ins", "Time correlation"}, kMainTitle))
            return "(no time correlation)";
        m_desktop.Settle(1500ms);
        std::string shown;
        DesktopSession::WaitUntil(
            [&]
            {
                shown = ReadoutValue(kReadout, "Peak", "Time");
                return shown == expected;
            },
            20s);
        return shown;
    }
};

// Left and right alike: the peak at lag 0 reads 0 (it read 11.29µs, half a sample, the fit of a
// spectrum line's window lobe applied to the correlation's symmetric peak).
TEST_F(TimeCorrelationDesktopTest, APeakAtLagZeroReadsZero)
{
    SetUpWithDelayedNoise(0);
    if (IsSkipped())
        return;
    EXPECT_EQ(PeakLagShown("0"), "0");
    EXPECT_TRUE(m_desktop.Screenshot(Picture("time-correlation-lag-zero.png")));
}

}  // namespace
