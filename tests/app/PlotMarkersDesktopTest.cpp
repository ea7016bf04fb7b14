// The plot's markers as a person sets them: Tessarin measuring a 1 kHz sine from ALSA's file
// device on a desktop of its own, the "A" key and the right-click menu's "set marker" sent through
// the X server, their effect read from the plot's picture and from the marker table (View > Show
// Marker, copied through the clipboard as a person would paste it).
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;

// One row of the marker table: the marker's frequency and the curve's level there.
struct MarkerRow
{
    double frequency = 0.0;
    double level = 0.0;
};

class PlotMarkersDesktopTest : public testsupport::SineDesktopFixture
{
protected:
    // The plot of the first measurement window.
    std::optional<DesktopControl> Plot() { return testsupport::WaitPlot(m_desktop); }

    using TessarinDesktopFixture::Picture;

    // A right click at the place and "set marker" in its menu.
    void SetMarker(int x, int y)
    {
        m_desktop.Click(x, y, 3);
        const auto item = m_desktop.WaitControl("set marker");
        ASSERT_TRUE(item) << "no menu on the right click";
        m_desktop.Click(item->CenterX(), item->CenterY());
        m_desktop.Settle(700ms);
    }

    // View > Show Marker, the table copied by its "Copy" button and read from the clipboard.
    std::vector<MarkerRow> MarkerTable()
    {
        std::vector<MarkerRow> rows;
        std::set<unsigned long> before;
        for (const DesktopWindow& window : m_desktop.Windows())
            before.insert(window.id);
        EXPECT_TRUE(m_desktop.ChooseMenu({"View", "Show Marker"}, "Halvek"));
        const auto table = m_desktop.WaitWindowWhere([&](const DesktopWindow& w)
                                                     { return !before.count(w.id) && w.title == "results"; });
        if (!table)
        {
            ADD_FAILURE() << "View > Show Marker shows no table";
            return rows;
        }
        m_desktop.Settle(500ms);
        EXPECT_TRUE(m_desktop.ClickControl("copy to clipboard", table->title));
        const std::string text = m_desktop.ClipboardText();
        EXPECT_TRUE(m_desktop.ClickControl("Cancel", table->title));
        EXPECT_TRUE(m_desktop.WaitWindowGone(table->title));
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line))
        {
            MarkerRow row;
            if (std::sscanf(line.c_str(), "%lf %lf", &row.frequency, &row.level) == 2)
                rows.push_back(row);
        }
        return rows;
    }
};

bool Gone(DesktopSession& desktop, unsigned long id)
{
    return DesktopSession::WaitUntil(
        [&]
        {
            for (const DesktopWindow& window : desktop.Windows())
                if (window.id == id)
                    return false;
            return true;
        });
}

TEST_F(PlotMarkersDesktopTest, TheAKeyMarksThePointsAndSetMarkerReadsTheCurveWhereItWasClicked)
{
    ASSERT_TRUE(Launch());
    // The readout and the statistics lie over the plot.
    ASSERT_NO_FATAL_FAILURE(CloseWindowsOverThePlot());
    const auto plot = Plot();
    ASSERT_TRUE(plot);
    const int y = plot->y + plot->height / 2;
    const int x1 = plot->x + plot->width * 3 / 10;
    const int x2 = plot->x + plot->width * 8 / 10;

    // Before any marker is set, the menu says so in a box.
    {
        std::set<unsigned long> before;
        for (const DesktopWindow& window : m_desktop.Windows())
            before.insert(window.id);
        ASSERT_TRUE(m_desktop.ChooseMenu({"View", "Show Marker"}, "Halvek"));
        const auto box =
            m_desktop.WaitWindowWhere([&](const DesktopWindow& w) { return !before.count(w.id); });
        ASSERT_TRUE(box) << "View > Show Marker tells nothing without a marker";
        m_desktop.Settle(500ms);
        ASSERT_TRUE(m_desktop.ClickControl("OK", box->title));
        EXPECT_TRUE(Gone(m_desktop, box->id));
    }

    // The measurement of the sine runs.
    ASSERT_TRUE(m_desktop.ClickControl("Start", "Halvek"));
    m_desktop.Click(x1, y);
    m_desktop.Settle(2000ms);

    // "A" puts a filled symbol on every point of the curve, a second "A" takes them away: blue
    // pixels with blue on all four sides lie inside the symbols, never on the curve's thin line.
    const DesktopWindow area{0, "plot", plot->x, plot->y, plot->width, plot->height};
    const auto filledBlue = [&]
    {
        const std::vector<unsigned> pixels = m_desktop.Pixels(area);
        const auto blue = [&](int x, int y)
        {
            const unsigned rgb = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(area.width) +
                                        static_cast<std::size_t>(x)];
            return (rgb & 0xFF) > 200 && (rgb >> 16) < 80 && ((rgb >> 8) & 0xFF) < 80;
        };
        int inside = 0;
        for (int y = 1; y + 1 < area.height && !pixels.empty(); ++y)
            for (int x = 1; x + 1 < area.width; ++x)
                inside += blue(x, y) && blue(x - 1, y) && blue(x + 1, y) && blue(x, y - 1) && blue(x, y + 1)
                              ? 1
                              : 0;
        return inside;
    };
    const int line = filledBlue();
    EXPECT_LT(line, 100) << "the curve is not a thin line";
    m_desktop.Key("A");
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return filledBlue() > 4 * line + 300; }, 5s))
        << "the plot does not take the key A";
    EXPECT_TRUE(m_desktop.Screenshot(Picture("plot-marked-points.png")));
    m_desktop.Key("A");
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return filledBlue() < 100; }, 5s))
        << "a second A does not take the symbols away";

    // Two markers set by the right-click menu give the frequency axis; a third set where it puts
    // the sine's 1 kHz reads the sine's peak, far above the two others.
    SetMarker(x1, y);
    SetMarker(x2, y);
    const std::vector<MarkerRow> two = MarkerTable();
    ASSERT_EQ(two.size(), 2u);
    ASSERT_GT(two[0].frequency, 0.0);
    ASSERT_GT(two[1].frequency, two[0].frequency) << "the marker right of the other is at a lower frequency";
    const double perPixel = std::log(two[1].frequency / two[0].frequency) / (x2 - x1);
    const int x3 = x1 + static_cast<int>(std::lround(std::log(kSineHz / two[0].frequency) / perPixel));
    ASSERT_GT(x3, plot->x);
    ASSERT_LT(x3, plot->x + plot->width);
    SetMarker(x3, y);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("plot-markers-set.png")));
    const std::vector<MarkerRow> three = MarkerTable();
    ASSERT_EQ(three.size(), 3u);
    EXPECT_NEAR(std::log(three[2].frequency / kSineHz), 0.0, 1.5 * perPixel) << three[2].frequency << " Hz";
    EXPECT_GT(three[2].level, std::max(three[0].level, three[1].level) + 30.0);
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

}  // namespace
