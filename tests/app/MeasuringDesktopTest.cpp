// Tessarin as a person meets it: started on a desktop of its own under a window manager, a file
// chosen through File > Analyze wave file... by clicks and keys. The pictures the test takes are
// kept in the test output folder.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;

class MeasuringDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    // The first shown control whose name holds the text.
    std::optional<DesktopControl> FindText(const std::string& part)
    {
        std::optional<DesktopControl> found;
        DesktopSession::WaitUntil(
            [&]
            {
                for (const DesktopControl& control : m_desktop.Controls())
                    if (control.name.find(part) != std::string::npos)
                    {
                        found = control;
                        return true;
                    }
                return false;
            });
        return found;
    }
};

// First start under a window manager; then a text file named ".wav" chosen through the menu and the
// file dialog: a message names the file and the reason, and the command is there again for the
// next file.
TEST_F(MeasuringDesktopTest, AForeignFileIsRefusedWithItsNameAndTheCommandStaysAvailable)
{
    const auto frame = Launch();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-first-start.png")));

    const std::filesystem::path notes = m_home.File("notes.wav");
    ASSERT_TRUE(testsupport::WriteBytes(notes, "These are my notes, not a sound.\n"));
    OpenMenu(4, "Left");
    ASSERT_TRUE(m_desktop.ClickControl("Analyze wave file..."));
    ASSERT_TRUE(m_desktop.WaitWindow("Open").has_value());
    m_desktop.Settle(500ms);
    // The file dialog takes a typed path.
    m_desktop.Key("ctrl+l");
    m_desktop.Type(notes.string());
    m_desktop.Key("Return");
    const auto message = FindText("notes.wav\" cannot be read");
    ASSERT_TRUE(message.has_value()) << m_desktop.ProgramOutput();
    EXPECT_NE(message->name.find("it is not a RIFF WAVE file."), std::string::npos) << message->name;
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-refused-file.png")));
    ASSERT_TRUE(m_desktop.ClickControl("OK", message->window));
    m_desktop.Settle(500ms);

    // The menu offers the command again (it is not left checked and grey).
    OpenMenu(4, "Left");
    ASSERT_TRUE(m_desktop.ClickControl("Analyze wave file..."));
    ASSERT_TRUE(m_desktop.WaitWindow("Open").has_value());
    m_desktop.Key("Escape");
    m_desktop.Settle(500ms);
    EXPECT_TRUE(m_desktop.Running());
}

}  // namespace
