// The peak hold of the toolbar's "Peak" as a person meets it: Tessarin measuring a 1 kHz tone from
// ALSA's file device that falls by 20 dB after a while, "Peak" pressed through the X server, and the
// held maximum read from the readout window that shows it ("Measurement V:1 MAX"). A hold belongs
// to the frequencies it was taken at and to the time it was shown: after another FFT size it must
// not show the old maxima at other frequencies, and switched off and on again it starts afresh.
#include "tests/app/TessarinDesktopFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopSession;

constexpr const char* kLive = "Measurement V:1 Ch#1";
constexpr const char* kHeld = "Measurement V:1 MAX";
constexpr int kRate = 44100;
constexpr double kLoudSeconds = 20.0;

class PeakHoldDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    // 1 kHz at half full scale (-9.03 dB) for the first 20 s, then 20 dB lower; the file starts
    // again whenever the input opens again.
    void SetUp() override
    {
        SetUpWithSine({.file = "falling.raw",
                       .rate = kRate,
                       .seconds = 120,
                       .keepPlayed = false,
                       .peakAt = [](int frame) { return frame < kLoudSeconds * kRate ? 16384.0 : 1638.4; }});
    }

    // A readout's peak ("Frequency" or "Value") as a number; NaN while it reads none.
    double Peak(const char* readout, const char* label)
    {
        double value = std::nan("");
        std::sscanf(ReadoutValue(readout, "Peak", label).c_str(), "%lf", &value);
        return value;
    }
    bool WaitPeak(const char* readout, const char* label, const std::function<bool(double)>& holds)
    {
        return DesktopSession::WaitUntil([&] { return holds(Peak(readout, label)); });
    }
    bool PressPeak()
    {
        const bool pressed = m_desktop.ClickControl("Peak", "Halvek - ");
        m_desktop.Settle(800ms);
        return pressed;
    }
};

TEST_F(PeakHoldDesktopTest, TheHoldKeepsToItsFrequenciesAndStartsAfreshWhenSwitchedOnAgain)
{
    const auto nearTone = [](double hz) { return std::fabs(hz - 1000.0) < 30.0; };
    ASSERT_TRUE(Launch().has_value());
    ASSERT_TRUE(ChooseFftSize("512", "4096"));
    // "Peak" twice: the held maximum alone, in the readout that names it.
    ASSERT_TRUE(PressPeak());
    ASSERT_TRUE(PressPeak());
    ASSERT_TRUE(WaitPeak(kHeld, "Frequency", nearTone)) << ReadoutValue(kHeld, "Peak", "Frequency");
    ASSERT_TRUE(WaitPeak(kHeld, "Value", [](double db) { return db > -12.0; }));

    // Another FFT size: the tone's maximum is still held at 1 kHz, not where its old point now lies
    // (the 4096-point bin of 1 kHz is the 512-point bin of 8 kHz).
    ASSERT_TRUE(ChooseFftSize("4096", "512"));
    ASSERT_TRUE(WaitPeak(kHeld, "Value", [](double db) { return db > -12.0; }));
    for (int reading = 0; reading < 6; ++reading)
    {
        m_desktop.Settle(500ms);
        EXPECT_TRUE(nearTone(Peak(kHeld, "Frequency")))
            << "held peak at " << ReadoutValue(kHeld, "Peak", "Frequency") << " after the FFT size changed";
    }

    // The tone falls by 20 dB; "Peak" off shows it live, and on again the hold starts from there.
    ASSERT_TRUE(PressPeak());
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return Peak(kLive, "Value") < -25.0; },
                                          std::chrono::milliseconds(static_cast<int>(kLoudSeconds * 1000) + 15000)))
        << ReadoutValue(kLive, "Peak", "Value");
    ASSERT_TRUE(PressPeak());
    ASSERT_TRUE(PressPeak());
    ASSERT_TRUE(WaitPeak(kHeld, "Frequency", nearTone)) << ReadoutValue(kHeld, "Peak", "Frequency");
    m_desktop.Settle(1000ms);
    EXPECT_LT(Peak(kHeld, "Value"), -25.0) << "the hold switched on again still holds "
                                           << ReadoutValue(kHeld, "Peak", "Value");
}

}  // namespace
