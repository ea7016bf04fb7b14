// The time correlation as a person meets it: Tessarin on a desktop of its own measuring stereo noise
// from ALSA's file device, Plug-Ins > Time correlation chosen by clicks, and the lag of the
// correlation's peak read from the measurement readout.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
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

// The lag a readout's time shows ("0", "997.7µs", "1.00ms") in ms; NaN when it reads no time.
double LagMs(const std::string& shown)
{
    if (shown == "0")
        return 0.0;
    double value = 0.0;
    char unit[16] = {};
    if (std::sscanf(shown.c_str(), "%lf%15s", &value, unit) != 2)
        return std::nan("");
    const std::string u = unit;
    if (u == "ms")
        return value;
    if (u == "\u00b5s" || u == "us")
        return value / 1000.0;
    if (u == "s")
        return value * 1000.0;
    return std::nan("");
}

// Two channels correlated (toolbar "Dual channel"), the right channel 44 samples behind the left:
// the window shows the one curve the correlation fills, its peak at the lag of 0.998 ms, and no time
// difference between channels. Before, the second channel's row, which holds that channel's own
// transform, was drawn across the whole plot (values of several units on the -0.1 .. 1.1 axis) and
// exported beside the correlation, and "Time diff ch A/B" read a time taken from it.
TEST_F(TimeCorrelationDesktopTest, TwoChannelsShowTheirCorrelationAlone)
{
    constexpr int kDelay = 44;
    SetUpWithDelayedNoise(kDelay);
    if (IsSkipped())
        return;
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Time correlation"}, kMainTitle));
    m_desktop.Settle(1000ms);
    ASSERT_TRUE(m_desktop.ClickControl("Dual channel", kMainTitle));
    const double expected = 1000.0 * kDelay / kRate;
    std::string shown;
    EXPECT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            shown = ReadoutValue(kReadout, "Peak", "Time");
            return std::fabs(std::fabs(LagMs(shown)) - expected) < 0.03;
        },
        20s))
        << "the peak reads " << shown << ", not the lag of " << expected << " ms";
    m_desktop.Settle(1000ms);
    EXPECT_FALSE(Shows("Time diff ch A/B"));
    EXPECT_TRUE(m_desktop.Screenshot(Picture("time-correlation-two-channels.png")));

    const std::filesystem::path file = m_home.File("correlation.txt");
    ASSERT_TRUE(ExportData(file));
    // One value per lag, all of them within the axis the correlation is drawn on.
    std::istringstream text(testsupport::ReadBytes(file));
    int lines = 0;
    double largest = 0.0;
    for (std::string line; std::getline(text, line);)
    {
        std::istringstream words(line);
        std::vector<std::string> columns;
        for (std::string word; words >> word;)
            columns.push_back(word);
        ASSERT_EQ(columns.size(), 2u) << "line " << lines << ": " << line;
        largest = std::max(largest, std::fabs(std::stod(columns[1])));
        ++lines;
    }
    EXPECT_GT(lines, 100);
    EXPECT_LT(largest, 1.1);
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

}  // namespace
