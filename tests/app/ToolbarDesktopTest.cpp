// The main window's toolbars on a desktop with a window manager: the smoothing list sits in its
// toolbar no taller than the buttons beside it, as the toolkit reports it and as it is drawn.
#include "tests/app/TessarinDesktopFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using testsupport::DesktopControl;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;

class ToolbarDesktopTest : public testsupport::TessarinDesktopFixture
{
};

std::string Describe(const DesktopControl& control)
{
    return control.type + " '" + control.name + "' " + std::to_string(control.x) + "," +
           std::to_string(control.y) + " " + std::to_string(control.width) + "x" +
           std::to_string(control.height) + "\n";
}

// The height most of the toolbar buttons have: a button's own height. A button in a toolbar that
// a taller control stretches takes that control's height; being one of few, it does not count.
int CommonHeight(const std::vector<int>& heights)
{
    std::map<int, int> counts;
    for (const int height : heights)
        ++counts[height];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? 0 : most->first;
}

// The screen area the list's drawn box is looked for in: the left half of the list (its text
// field, left of the drop-down button), from a list's height above it to a list's height below.
DesktopWindow BoxSearchArea(const DesktopControl& combo)
{
    const int top = std::max(0, combo.y - combo.height);
    return DesktopWindow{0, combo.name, combo.x, top, combo.width / 2, combo.y + 2 * combo.height - top};
}

// The first and last screen rows of the box drawn around the list's text field: the nearest rows
// above and below the list's middle where a dark line runs across most of the text field (the
// box's frame; the text inside covers only a few columns of a row). nullopt when either edge is
// not found in the area.
std::optional<std::pair<int, int>> DrawnBoxRows(const std::vector<unsigned>& pixels,
                                                const DesktopWindow& area, const DesktopControl& combo)
{
    if (area.width <= 0 || pixels.size() != static_cast<std::size_t>(area.width) * area.height)
        return std::nullopt;
    const auto isEdge = [&](int row)
    {
        int dark = 0;
        for (int x = 0; x < area.width; ++x)
        {
            const unsigned pixel = pixels[static_cast<std::size_t>(row) * area.width + x];
            const unsigned grey = (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3;
            if (grey < 0xC0)
                ++dark;
        }
        return 4 * dark >= 3 * area.width;
    };
    const int middle = combo.y + combo.height / 2 - area.y;
    std::optional<int> top;
    std::optional<int> bottom;
    for (int row = middle; row >= 0 && !top; --row)
        if (isEdge(row))
            top = row;
    for (int row = middle; row < area.height && !bottom; ++row)
        if (isEdge(row))
            bottom = row;
    if (!top || !bottom)
        return std::nullopt;
    return std::make_pair(area.y + *top, area.y + *bottom);
}

TEST_F(ToolbarDesktopTest, TheSmoothingListFitsItsToolbar)
{
    const auto frame = Launch();
    ASSERT_TRUE(frame.has_value());

    // The smoothing list shows "Off" at the start; the buttons of the toolbar row are the buttons
    // above the first measurement window.
    std::optional<DesktopControl> combo;
    std::vector<int> buttonHeights;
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
            buttonHeights.push_back(control.height);
    }
    ASSERT_TRUE(combo.has_value()) << seen;
    const int buttonHeight = CommonHeight(buttonHeights);
    ASSERT_GT(buttonHeight, 0) << seen;
    EXPECT_LE(combo->height, buttonHeight + 4) << Describe(*combo) << seen;

    // As drawn: the box around the list's text, found in the screen's pixels, is no taller than
    // the buttons (a scroll bar style on the list once drew a 47-pixel box beside 35-pixel buttons).
    const DesktopWindow area = BoxSearchArea(*combo);
    const std::vector<unsigned> pixels = m_desktop.Pixels(area);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("toolbar-smoothing-list.png"), *frame));
    EXPECT_TRUE(m_desktop.Screenshot(Picture("toolbar-smoothing-list-box.png"), area));
    const auto rows = DrawnBoxRows(pixels, area, *combo);
    ASSERT_TRUE(rows.has_value()) << "no box drawn around " << Describe(*combo);
    const int drawnHeight = rows->second - rows->first + 1;
    EXPECT_LE(drawnHeight, buttonHeight) << "box drawn from row " << rows->first << " to " << rows->second
                                         << " for " << Describe(*combo) << seen;
    // The box is the list's own: it lies within the rows the list takes.
    EXPECT_GE(rows->first, combo->y - 2) << Describe(*combo);
    EXPECT_LE(rows->second, combo->y + combo->height + 1) << Describe(*combo);
}

}  // namespace
