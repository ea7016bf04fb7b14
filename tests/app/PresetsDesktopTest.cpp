// The measurement presets of "Easy Measurements" as a person uses them: Tessarin on a desktop of its
// own measuring a sine from ALSA's file device, the preset chosen from the menu, the quick
// calibration it asks for cancelled, and the band levels of its band window written through File >
// Export data.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopSession;

constexpr const char* kMainTitle = "Halvek - ";
constexpr const char* kBandReadout = "Measurement V:2 Ch#1";

class PresetsDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    static constexpr double kSineHz = 31500.0;
    // Half of full scale: -9.03 dB.
    static constexpr double kPeak = 16384.0;
    // Two minutes of a 31.5 kHz sine at 192 kHz, the ultrasound preset's rate.
    void SetUp() override
    {
        SetUpWithSine(
            {.rate = 192000, .seconds = 120, .frequency = kSineHz, .peak = kPeak, .keepPlayed = false});
    }
};

// Easy Measurements > Ultraschall measures at 192 kHz and shows its band window from 81 Hz to
// 110 kHz: a 31.5 kHz sine at half of full scale reads -9.03 dB in its third-octave band, in the
// exported band levels and as the readout's peak. The bands once ended at 16 kHz whatever the rate:
// every band above 20 kHz read "--dB" and the readout's peak was 16 kHz at -90.9 dB.
TEST_F(PresetsDesktopTest, TheUltrasoundPresetMeasuresTheBandsAbove20kHz)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.ChooseMenu({"Easy Measurements", "Ultraschall"}, kMainTitle));
    const auto calibration = m_desktop.WaitWindow("Calibration", 30s);
    ASSERT_TRUE(calibration) << "the preset did not start its second phase";
    ASSERT_TRUE(m_desktop.ClickControl("Cancel", calibration->title));
    ASSERT_TRUE(m_desktop.WaitWindowGone(calibration->title));

    // The band window's readout finds the sine's band as its peak once the Slow level has risen.
    const double level = 20.0 * std::log10(kPeak / 32768.0 / std::sqrt(2.0));
    const auto peakAt = [&] { return ReadoutValue(kBandReadout, "Peak", "Frequency"); };
    const auto peakValue = [&]
    {
        double value = 0.0;
        return std::sscanf(ReadoutValue(kBandReadout, "Peak", "Value").c_str(), "%lf", &value) == 1 ? value
                                                                                                    : -1000.0;
    };
    EXPECT_TRUE(DesktopSession::WaitUntil(
        [&] { return peakAt() == "31500.0Hz" && std::abs(peakValue() - level) < 0.2; }, 30s))
        << "the readout's peak: " << peakAt() << " at " << peakValue() << " dB";
    EXPECT_TRUE(m_desktop.Screenshot(Picture("ultrasound-preset.png")));

    // The band window is the active one: its export holds a row of third-octave bands up to 80 kHz,
    // the highest below the rate's limit, with the sine in its band and nothing in the others.
    const ExportedBands exported = ExportBands(m_home.File("ultrasound-bands.txt"));
    const std::string text = testsupport::ReadBytes(m_home.File("ultrasound-bands.txt"));
    ASSERT_FALSE(exported.centres.empty()) << text;
    ASSERT_EQ(exported.levels.size(), exported.centres.size()) << text;
    EXPECT_DOUBLE_EQ(exported.centres.back(), 80000.0) << text;
    bool found = false;
    for (std::size_t band = 0; band < exported.centres.size(); ++band)
    {
        const double centre = exported.centres[band];
        if (centre == kSineHz)
        {
            found = true;
            EXPECT_NEAR(exported.levels[band], level, 0.2) << text;
        }
        else if (centre >= 2.0 * kSineHz || centre <= 0.5 * kSineHz)
        {
            EXPECT_LT(exported.levels[band], level - 30.0) << centre << " Hz\n" << text;
        }
    }
    EXPECT_TRUE(found) << "no 31.5 kHz band\n" << text;
    EXPECT_TRUE(m_desktop.Running());
}

}  // namespace
