// The production test's settings as a person at the line uses them: Tessarin started on a desktop of
// its own with the station's limit folder in its registry, Plug-Ins > Production test opened from
// the menu and its rows' buttons clicked through the X server. The desktop here has no program for
// text files ("xdg-open" ends with code 3, as on a line computer without an editor).
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;

constexpr const char* kMainTitle = "Halvek - ";
constexpr const char* kSettings = "Production test";

class ProdTestDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    void SetUp() override
    {
        TessarinDesktopFixture::SetUp();
        m_limits = m_home.File("line 4");
        std::filesystem::create_directories(m_limits);
        // The station's limit folder, as the settings dialog stored it on an earlier day.
        const std::filesystem::path registry = m_home.ConfigHome() / "Tessarin" / "registry";
        std::filesystem::create_directories(registry.parent_path());
        ASSERT_TRUE(testsupport::WriteBytes(registry,
                                            "[SOFTWARE\\Halvek\\Tessarin\\Production Test]\n"
                                            "string config path=" +
                                                m_limits.string() + "\n"));
        m_bin = m_home.File("bin");
        std::filesystem::create_directories(m_bin);
    }
    // Starts the program with the desktop's opener `script` (a shell script's body) first in PATH.
    void LaunchWithOpener(const std::string& script)
    {
        ASSERT_TRUE(testsupport::WriteBytes(m_bin / "xdg-open", "#!/bin/sh\n" + script));
        std::filesystem::permissions(m_bin / "xdg-open", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        ASSERT_TRUE(m_desktop.Launch(TESSARIN_BINARY, {"PATH=" + m_bin.string() + ":" + (path ? path : "")}));
        ASSERT_TRUE(m_desktop.WaitWindow(kMainTitle));
        ASSERT_TRUE(m_desktop.WaitControl("File", "Halvek")) << m_desktop.ProgramOutput();
        m_desktop.WaitSettled(30s);
        m_desktop.Settle(1500ms);
    }
    // Plug-Ins > Production test, waiting for its 13 rows.
    void OpenSettings()
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Production test"}, kMainTitle));
        ASSERT_TRUE(m_desktop.WaitWindow(kSettings)) << m_desktop.ProgramOutput();
        ASSERT_TRUE(DesktopSession::WaitUntil(
            [&] { return Column("GtkButton", "E").size() == 13 && Column("GtkButton", "P").size() == 13; }));
    }
    // The settings dialog's controls of one kind (the buttons "E" or "P", or the labels of the rows'
    // numbers), from the first row down.
    std::vector<DesktopControl> Column(const std::string& type, const std::string& name)
    {
        std::vector<DesktopControl> column;
        for (const DesktopControl& control : m_desktop.Controls())
            if (control.window == kSettings && control.type == type && control.name == name)
                column.push_back(control);
        std::sort(column.begin(), column.end(),
                  [](const DesktopControl& a, const DesktopControl& b) { return a.y < b.y; });
        return column;
    }
    // The label of the row's check box (its number): how many of its pixels are red and how many
    // green (its colour says whether the limit file is there).
    std::pair<int, int> RedAndGreenPixels(const std::string& row)
    {
        const std::vector<DesktopControl> labels = Column("GtkLabel", row);
        if (labels.empty())
            return {0, 0};
        const DesktopControl* check = &labels.front();
        int red = 0, green = 0;
        testsupport::DesktopWindow area;
        area.x = check->x;
        area.y = check->y;
        area.width = check->width;
        area.height = check->height;
        for (const unsigned pixel : m_desktop.Pixels(area))
        {
            const unsigned r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
            red += r > 200 && g < 80 && b < 80 ? 1 : 0;
            green += g > 200 && r < 80 && b < 80 ? 1 : 0;
        }
        return {red, green};
    }

    std::filesystem::path m_limits;
    std::filesystem::path m_bin;
};

// "E" of an item whose file is missing makes the file empty for the editor. When no editor opens it,
// the operator is told, and the empty file goes again: left behind, it would stop every run of the
// line ("Limit file holds no values") and show the item's file as there.
TEST_F(ProdTestDesktopTest, EditThatOpensNoEditorLeavesNoEmptyLimitFile)
{
    ASSERT_TRUE(testsupport::WriteBytes(m_limits / "THDN.lim", "100 1\n10000 1\n"));
    ASSERT_NO_FATAL_FAILURE(LaunchWithOpener("exit 3\n"));
    ASSERT_NO_FATAL_FAILURE(OpenSettings());
    EXPECT_GT(RedAndGreenPixels("1").first, 0) << "THD.lim is missing: its row reads red";
    EXPECT_GT(RedAndGreenPixels("2").second, 0) << "THDN.lim is there: its row reads green";

    // "E" of the first row (THD).
    const DesktopControl edit = Column("GtkButton", "E").front();
    m_desktop.Click(edit.CenterX(), edit.CenterY());
    const auto told = testsupport::WaitText(m_desktop, "could not be opened");
    ASSERT_TRUE(told) << m_desktop.ProgramOutput();
    EXPECT_NE(told->name.find((m_limits / "THD.lim").string()), std::string::npos) << told->name;
    EXPECT_NE(told->name.find("exit code 3"), std::string::npos) << told->name;
    m_desktop.Key("Return");
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            const std::vector<DesktopControl> controls = m_desktop.Controls();
            return std::none_of(controls.begin(), controls.end(),
                                [](const DesktopControl& control)
                                { return control.name.find("could not be opened") != std::string::npos; });
        }));

    EXPECT_FALSE(std::filesystem::exists(m_limits / "THD.lim")) << "an empty THD.lim was left behind";
    m_desktop.Settle(500ms);
    const auto [red, green] = RedAndGreenPixels("1");
    EXPECT_GT(red, 0) << "the row of the missing file reads red again";
    EXPECT_EQ(green, 0);
    // The file that was there before is as it was.
    EXPECT_EQ(testsupport::ReadBytes(m_limits / "THDN.lim"), "100 1\n10000 1\n");

    ASSERT_TRUE(m_desktop.ClickControl("Cancel", kSettings));
    EXPECT_TRUE(m_desktop.WaitWindowGone(kSettings));
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_TRUE(m_desktop.Running());
}

// "P" shows the limit curve in a window of its own that holds the settings until it goes; Escape
// closes it, as its close box does, and leaves the settings open.
TEST_F(ProdTestDesktopTest, EscapeClosesTheLimitCurveWindow)
{
    ASSERT_TRUE(testsupport::WriteBytes(m_limits / "THD.lim", "100 1\n1000 0.5\n10000 2\n"));
    ASSERT_NO_FATAL_FAILURE(LaunchWithOpener("exit 3\n"));
    ASSERT_NO_FATAL_FAILURE(OpenSettings());

    const DesktopControl plot = Column("GtkButton", "P").front();
    m_desktop.Click(plot.CenterX(), plot.CenterY());
    const auto curve = m_desktop.WaitFocusedWindow("THD");
    ASSERT_TRUE(curve) << m_desktop.ProgramOutput();
    EXPECT_EQ(curve->title, "THD");
    m_desktop.Settle(500ms);
    m_desktop.Key("Escape");
    EXPECT_TRUE(m_desktop.WaitWindowGone(curve->title, 5s)) << "Escape left the limit curve's window open";
    // The settings are still there, and take the keys again: Escape cancels them.
    ASSERT_TRUE(m_desktop.WaitFocusedWindow(kSettings));
    m_desktop.Key("Escape");
    EXPECT_TRUE(m_desktop.WaitWindowGone(kSettings));
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_TRUE(m_desktop.Running());
}

}  // namespace
