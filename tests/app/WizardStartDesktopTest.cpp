// The way into a wizard as a person meets it: the quick-start panel's wizard buttons on the input
// chosen in the session, and the folder the wizard's results go to.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/app/WizardDesktopSteps.h"
#include "tests/support/JackServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;

constexpr const char* kMainTitle = "Halvek - ";

class WizardStartDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    std::filesystem::path DataFolder() const { return m_home.Root() / "home" / "Documents" / "Messungen"; }

    // The message box that tells `part`: clicks its OK; false when none shows.
    bool AcknowledgeMessage(const std::string& part)
    {
        const auto text = testsupport::WaitText(m_desktop, part);
        if (!text)
            return false;
        return m_desktop.ClickControl("OK", text->window);
    }
};

// A JACK user in the simple mode chooses ASIO > select ASIO (the settings file names no input),
// then a wizard button of the quick-start panel: the wizard's new workspace measures from JACK
// still, not from ALSA's default device.
TEST_F(WizardStartDesktopTest, AQuickStartWizardKeepsTheInputChosenInTheSession)
{
    JackServer server;
    if (!server.Start(48000, 1024))
        GTEST_SKIP() << server.Error();
    const std::filesystem::path config = DataFolder() / "Config";
    std::filesystem::create_directories(config);
    std::ofstream(config / "default.cal") << "[GUI]\nMode=1\n";
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(WaitInputPane("Input: ALSA \"default\"")) << InputPane();

    ASSERT_TRUE(m_desktop.ChooseMenu({"ASIO", "select ASIO"}, kMainTitle));
    ASSERT_TRUE(WaitInputPane("Input: ASIO")) << InputPane();

    if (!m_desktop.WaitControl("Chirp", {}, 3s))
    {
        ASSERT_TRUE(m_desktop.ClickControl("Quick-start panel", kMainTitle));
    }
    ASSERT_TRUE(m_desktop.ClickControl("Chirp"));
    // The wizard starts in a new workspace: its welcome box.
    const auto welcome = m_desktop.WaitWindow("Tessarin", 30s);
    ASSERT_TRUE(welcome) << m_desktop.ProgramOutput();
    EXPECT_TRUE(m_desktop.WaitControl("Halvek2", {}, 10s)) << "no new workspace";
    EXPECT_TRUE(WaitInputPane("Input: ASIO")) << "the wizard measures from " << InputPane();

    // The welcome's OK, then Cancel in the folder dialog: the wizard ends.
    m_desktop.Activate(welcome->id);
    m_desktop.Settle(300ms);
    ASSERT_TRUE(m_desktop.ClickControl("OK", welcome->title));
    const auto folder = m_desktop.WaitWindow("Results", 20s);
    ASSERT_TRUE(folder);
    ASSERT_TRUE(m_desktop.ClickControl("Cancel", folder->title));
    EXPECT_TRUE(m_desktop.WaitWindowGone(folder->title));
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

// The result folder's name must make a folder of its own below the wizard's data folder: a name
// that climbs out of it, and no name at all, are refused with a message, the dialog stays with
// the name, and nothing is made; a plain name then goes through.
TEST_F(WizardStartDesktopTest, TheResultFolderDialogRefusesANameThatLeavesItsFolder)
{
    const std::filesystem::path base = DataFolder() / "Nachhallzeit";
    ASSERT_TRUE(Launch());
    const auto results = testsupport::OpenReverberationWizardsFolderDialog(m_desktop);
    ASSERT_TRUE(results);
    m_desktop.Settle(500ms);

    struct Case
    {
        std::string typed;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"../../outside", "would not lie below " + base.string()},
        {"Raum/../..", "would not lie below " + base.string()},
        {"", "Please enter a name for the folder"},
        {" / ", "Please enter a name for the folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("typed \"" + c.typed + "\"");
        const auto name = m_desktop.WaitControl("Name", results->title);
        ASSERT_TRUE(name);
        m_desktop.Click(name->x + name->width + 60, name->CenterY());
        m_desktop.Key("ctrl+a");
        m_desktop.Key("BackSpace");
        if (!c.typed.empty())
            m_desktop.Type(c.typed);
        m_desktop.Settle(300ms);
        ASSERT_TRUE(m_desktop.ClickControl("OK", results->title));
        EXPECT_TRUE(AcknowledgeMessage(c.message)) << "no refusal";
        m_desktop.Settle(500ms);
        EXPECT_TRUE(m_desktop.WaitControl("Name", results->title, 5s)) << "the dialog went";
    }
    EXPECT_FALSE(std::filesystem::exists(DataFolder().parent_path() / "outside"));
    EXPECT_FALSE(std::filesystem::exists(base / "Raum"));

    // A plain name: the wizard goes on into its folder (then it is ended there).
    const auto name = m_desktop.WaitControl("Name", results->title);
    ASSERT_TRUE(name);
    m_desktop.Click(name->x + name->width + 60, name->CenterY());
    m_desktop.Key("ctrl+a");
    m_desktop.Type("Raum1");
    m_desktop.Settle(300ms);
    ASSERT_TRUE(m_desktop.ClickControl("OK", results->title));
    EXPECT_TRUE(m_desktop.WaitWindowGone(results->title));
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::filesystem::is_directory(base / "Raum1"); }));
    m_desktop.Settle(1000ms);
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

}  // namespace
