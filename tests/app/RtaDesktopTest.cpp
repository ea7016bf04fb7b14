// The real-time analyser as a person meets it after the input has gone quiet: Tessarin on a desktop
// of its own measuring a short 1 kHz sine from ALSA's file device (the capture reads digital silence
// once the file has ended), Plug-Ins > RTA > 1/3 octave RTA and Start by clicks, and the band levels
// written through File > Export data; the level monitor's set-up opened over the bars and cancelled.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;

constexpr const char* kMainTitle = "Halvek - ";

class RtaDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    // Four seconds of the sine at half of full scale, then the capture's silence.
    void SetUp() override { SetUpWithSine({.seconds = 4}); }
};

// Once the capture has ended, the Slow band levels and the in-band level fall to the floor of the level
// displays, -130 dB, and stay there: they once fell without end (the headline read "SPL[S] -2204.4dB(Z)" and the export
// wrote bands down to -1291 dB).
TEST_F(RtaDesktopTest, AfterTheInputHasEndedTheBandLevelsRestOnTheFloor)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "RTA", "1\u22153 octave RTA"}, kMainTitle));
    m_desktop.Settle(1500ms);
    ASSERT_TRUE(m_desktop.ClickControl("Start"));
    // The sine ends after 4 s; the Slow level falls 4.3 dB a second, from -9 dB below -130 dB
    // within 28 s of silence.
    m_desktop.Settle(45s);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("rta-after-the-input-ended.png")));
    const ExportedBands exported = ExportBands(m_home.File("bands.txt"));
    const std::vector<double>& levels = exported.levels;
    ASSERT_GE(levels.size(), 28u) << testsupport::ReadBytes(m_home.File("bands.txt"));
    for (std::size_t band = 0; band < levels.size(); ++band)
        EXPECT_NEAR(levels[band], -130.0, 1e-6) << "band " << band;
    // The in-band level of the same row rests there too (it read -379 dB, the smallest float's).
    EXPECT_NEAR(exported.inband, -130.0, 0.01);

    // Plug-Ins > Level monitor... over the bars, left by Escape, and the measurement stopped and
    // started again: the window still shows its bands (the set-up switched the bands off before
    // its dialog showed, so that a cancelled set-up left a spectrum from the next start on).
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Level monitor..."}, kMainTitle));
    const auto dialog =
        m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "settings"; });
    ASSERT_TRUE(dialog) << "no level monitor dialog";
    ASSERT_TRUE(m_desktop.CloseByEscape(*dialog));
    ASSERT_TRUE(m_desktop.ClickControl("Stop", kMainTitle));
    m_desktop.Settle(1000ms);
    ASSERT_TRUE(m_desktop.ClickControl("Start", kMainTitle));
    m_desktop.Settle(2000ms);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("rta-after-a-cancelled-level-monitor.png")));
    const ExportedBands after = ExportBands(m_home.File("bands-after-cancel.txt"));
    EXPECT_EQ(after.centres, exported.centres) << "the window no longer shows the bands";
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
    EXPECT_TRUE(m_desktop.Running());
}

}  // namespace
