// The user's settings folder that cannot be written, as a person meets it: Tessarin started on a
// desktop of its own where a file has taken the place of the folder "Config", and View > Expert
// Mode chosen. The new mode cannot reach the settings file that the restarted program would read,
// so the program says so and stays as it is instead of restarting in the mode it had.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

using namespace std::chrono_literals;

class SettingsFolderDesktopTest : public testsupport::TessarinDesktopFixture
{
};

TEST_F(SettingsFolderDesktopTest, AModeThatCannotBeSavedIsToldAndTheProgramStays)
{
    const std::filesystem::path data = m_home.Root() / "home" / "Documents" / "Messungen";
    std::filesystem::create_directories(data);
    ASSERT_TRUE(testsupport::WriteBytes(data / "Config", "not a folder"));
    ASSERT_TRUE(Launch());
    const pid_t program = m_desktop.Pid();

    ASSERT_TRUE(m_desktop.ChooseMenu({"View", "Expert Mode"}, "Halvek - "));
    ASSERT_TRUE(testsupport::WaitText(m_desktop, "The mode could not be saved to").has_value())
        << m_desktop.ProgramOutput();
    ASSERT_TRUE(m_desktop.ClickControl("OK", "Halvek"));
    m_desktop.Settle(2s);
    EXPECT_TRUE(m_desktop.Running());
    EXPECT_EQ(m_desktop.Pid(), program);
    // Still the mode it had: the small main toolbar, without the quick-start panel's button.
    EXPECT_TRUE(m_desktop.WaitControl("Start").has_value());
    EXPECT_FALSE(m_desktop.WaitControl("Quick-start panel", {}, 1s).has_value());
    EXPECT_EQ(testsupport::ReadBytes(data / "Config"), "not a folder");
}

}  // namespace
