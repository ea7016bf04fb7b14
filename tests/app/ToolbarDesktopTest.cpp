// The main window's toolbars on a desktop with a window manager: the smoothing list sits in its
// toolbar no taller than the buttons beside it.
#include "tests/app/TessarinDesktopFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace
{

using testsupport::DesktopControl;

class ToolbarDesktopTest : public testsupport::TessarinDesktopFixture
{
};

std::string Describe(const DesktopControl& control)
{
    return control.type + " '" + control.name + "' " + std::to_string(control.x) + "," +
           std::to_string(control.y) + " " + std::to_string(control.width) + "x" +
           std::to_string(control.height) + "\n";
}

TEST_F(ToolbarDesktopTest, TheSmoothingListFitsItsToolbar)
{
    const auto frame = Launch();
    ASSERT_TRUE(frame.has_value());

    // The smoothing list shows "Off" at the start; the buttons of the toolbar row are the buttons
    // above the first measurement window.
    std::optional<DesktopControl> combo;
    int buttonHeight = 0;
    std::string seen;
    for (const DesktopControl& control : m_desktop.Controls())
    {
        seen += Describe(control);
        if (control.window != frame->title && control.window.rfind("Halvek", 0) != 0)
            continue;
        if (control.type.find("ComboBox") != std::string::npos && control.y < frame->y + 120 && !combo)
            combo = control;
        if ((control.type == "GtkButton" || control.type == "GtkToggleButton") &&
            control.y < frame->y + 120 && control.height > 0)
            buttonHeight = std::max(buttonHeight, control.height);
    }
    ASSERT_TRUE(combo.has_value()) << seen;
    ASSERT_GT(buttonHeight, 0) << seen;
    m_desktop.Screenshot(Picture("toolbar-smoothing-list.png"), *frame);
    EXPECT_LE(combo->height, buttonHeight + 4) << Describe(*combo) << seen;
}

}  // namespace
