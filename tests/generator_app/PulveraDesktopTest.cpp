// Pulvera as a person uses it: started on a desktop of its own under a window manager, its menus
// and panel driven by clicks and keys through the X server, its output on ALSA's file device.
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;

class PulveraDesktopTest : public testsupport::TempHomeTest
{
protected:
    void SetUp() override
    {
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "no ALSA configuration on this machine";
        m_alsa.SetDefaultPlaybackFile(m_home.File("played.raw"));
        m_alsa.Apply();
        ASSERT_TRUE(m_desktop.Start()) << m_desktop.Error();
    }
    // Starts Pulvera and waits for its window.
    std::optional<DesktopWindow> Launch()
    {
        EXPECT_TRUE(m_desktop.Launch(std::filesystem::path(PULVERA_FOLDER) / "Pulvera"));
        auto frame = m_desktop.WaitWindow("Pulvera");
        EXPECT_TRUE(frame.has_value()) << m_desktop.ProgramOutput();
        // The panel is there once its first paint has loaded the settings.
        EXPECT_TRUE(m_desktop.WaitControl("Sweep Settings", "Pulvera").has_value());
        return frame;
    }
    std::filesystem::path Saved() const { return m_home.ConfigHome() / "Tessarin" / "saved.sgs"; }

    testsupport::AlsaTestConfig m_alsa{m_home.Root()};
    DesktopSession m_desktop;
};

// Started as a user starts it: its window lies on the screen below the top edge, every control of
// its panel takes input, and SIGTERM closes it as the window's close does (the settings are saved).
TEST_F(PulveraDesktopTest, StartsUnderTheWindowManagerTakesInputAndEndsOnSigterm)
{
    const auto frame = Launch();
    ASSERT_TRUE(frame);
    const DesktopWindow outer = m_desktop.Frame(*frame);
    EXPECT_GE(outer.y, 0);
    EXPECT_GT(frame->y, outer.y) << "the window manager gives the window a title bar";
    for (const char* name : {"File", "Help", "Sine", "Coarse", "Sweep Settings", "Volume"})
    {
        const auto control = m_desktop.WaitControl(name, "Pulvera");
        ASSERT_TRUE(control) << name;
        EXPECT_TRUE(control->sensitive) << name << " does not take input";
    }
    // A click on "Rectangular" chooses it: the panel's picture changes.
    const DesktopWindow panel{0, "", frame->x, frame->y + 80, 450, 330};
    const std::filesystem::path before = m_home.File("before.png");
    const std::filesystem::path after = m_home.File("after.png");
    ASSERT_TRUE(m_desktop.Screenshot(before, panel));
    ASSERT_TRUE(m_desktop.ClickControl("Rectangular", "Pulvera"));
    m_desktop.Settle(500ms);
    ASSERT_TRUE(m_desktop.Screenshot(after, panel));
    EXPECT_NE(testsupport::ReadBytes(before), testsupport::ReadBytes(after));

    EXPECT_EQ(m_desktop.Terminate(), 0);
    EXPECT_TRUE(std::filesystem::exists(Saved()));
}

}  // namespace
