// The measuring windows of Tessarin's menus as a person reaches them: the program started on a
// desktop of its own, each menu path chosen by clicks through the X server, the window that opens
// found by its title and closed by its own button, with no toolkit assertion on the way.
#include "tests/app/TessarinDesktopFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopWindow;

struct MenuWindowRow
{
    std::vector<std::string> menu;  // the menu path that opens it
    std::string title;              // the start of its title
    std::string close;              // the button that closes it
};

// The sweeps, the data logger, the directivity settings, the production test and the export, in
// the order of the menus (English; "∕" in two submenu captions is U+2215).
const std::vector<MenuWindowRow> kMenuWindows = {
    {{"File", "Export data..."}, "Export measurement data", "Cancel"},
    {{"Plug-Ins", "Tracking\u2215sweep measurements", "Frequency sweep"}, "Frequency sweep", "Cancel"},
    {{"Plug-Ins", "Tracking\u2215sweep measurements", "Level sweep"}, "Level sweep", "Cancel"},
    {{"Plug-Ins", "Tracking\u2215sweep measurements", "2D frequency level sweep"},
     "Frequency/Level 2D sweep settings",
     "Cancel"},
    {{"Plug-Ins", "Data logger", "Data logger"}, "Datalogger", "Cancel"},
    {{"Plug-Ins", "Production test"}, "Production test", "Cancel"},
    {{"Plug-Ins", "Polar \u2215 Directivity", "Sweep settings"}, "Polar sweep settings", "Cancel"},
    {{"Plug-Ins", "Polar \u2215 Directivity", "Plot settings"}, "Directivity plot settings", "Cancel"},
};

class MenuWindowsDesktopTest : public testsupport::TessarinDesktopFixture
{
};

TEST_F(MenuWindowsDesktopTest, EveryMeasuringWindowOpensThroughItsMenuAndClosesByItsButton)
{
    ASSERT_TRUE(Launch());
    for (const MenuWindowRow& row : kMenuWindows)
    {
        SCOPED_TRACE(row.title);
        ASSERT_TRUE(m_desktop.ChooseMenu(row.menu, "Halvek")) << row.menu.back();
        const auto window = m_desktop.WaitWindowWhere([&](const DesktopWindow& w)
                                                      { return w.title.rfind(row.title, 0) == 0; });
        ASSERT_TRUE(window) << row.menu.back() << " opens no window \"" << row.title << "\"";
        // The window manager may still move the window when it first shows: the button is looked
        // up again for a second click when the first landed before the move. A sweep's command
        // brings the generator program up beside it, which takes seconds on a loaded machine.
        m_desktop.Settle(500ms);
        ASSERT_TRUE(m_desktop.ClickControl(row.close, window->title)) << window->title;
        if (!m_desktop.WaitWindowGone(window->title, 5s))
            m_desktop.ClickControl(row.close, window->title, 1s);
        EXPECT_TRUE(m_desktop.WaitWindowGone(window->title, 20s)) << window->title;
        ASSERT_TRUE(m_desktop.WaitControl("Plug-Ins", "Halvek", 20s));
        m_desktop.Settle(300ms);
    }
    // Without a result there is nothing to save.
    EXPECT_FALSE(m_desktop.ChooseMenu({"Plug-Ins", "Polar \u2215 Directivity", "Speichern"}, "Halvek"));
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

}  // namespace
