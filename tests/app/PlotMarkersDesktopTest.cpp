// The plot's markers as a person sets them: Tessarin measuring a 1 kHz sine from ALSA's file
// device on a desktop of its own, the "A" key and the right-click menu's "set marker" sent through
// the X server, their effect read from the plot's picture and from the marker table (View > Show
// Marker, copied through the clipboard as a person would paste it); the curve's own table (View >
// Show results) read the same way.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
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

    // The table window widened and heightened by a drag at its frame's lower right corner, as a
    // person makes room for more columns: the grid grows with the window, the buttons stay at its
    // lower edge and "Cancel" at its right edge.
    void Widen(const DesktopWindow& table)
    {
        const auto grid = [&]
        {
            for (const DesktopControl& control : m_desktop.Controls())
                if (control.window == table.title && control.type == "wx:CResultsGrid")
                    return std::optional<DesktopControl>(control);
            return std::optional<DesktopControl>();
        };
        const auto before = grid();
        ASSERT_TRUE(before) << "the table shows no grid";
        const DesktopWindow frame = m_desktop.Frame(table);
        constexpr int kWider = 300;
        constexpr int kTaller = 120;
        m_desktop.Drag(frame.x + frame.width - 2, frame.y + frame.height - 2,
                       frame.x + frame.width - 2 + kWider, frame.y + frame.height - 2 + kTaller);
        std::optional<DesktopWindow> widened;
        ASSERT_TRUE(DesktopSession::WaitUntil(
            [&]
            {
                widened = m_desktop.WaitWindowWhere([&](const DesktopWindow& w) { return w.id == table.id; });
                return widened && widened->width >= table.width + kWider - 10;
            }))
            << "the drag does not widen the window: " << (widened ? widened->width : 0) << " from "
            << table.width;
        m_desktop.Settle(500ms);
        const auto after = grid();
        ASSERT_TRUE(after);
        const int grown = widened->width - table.width;
        EXPECT_EQ(after->width - before->width, grown) << "the grid does not widen with the window";
        EXPECT_EQ(after->height - before->height, widened->height - table.height)
            << "the grid does not grow taller with the window";
        const auto cancel = m_desktop.WaitControl("Cancel", table.title);
        ASSERT_TRUE(cancel);
        EXPECT_EQ(widened->x + widened->width - (cancel->x + cancel->width), 5) << "\"Cancel\" stays behind";
        EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-widened-results.png"), *widened));
    }

    // The table that the View menu's item shows, copied by its "Copy" button and read from the
    // clipboard: its text as pasted; `widen`: the window is widened first (see Widen).
    std::string CopiedTable(const std::string& item, bool widen = false)
    {
        std::set<unsigned long> before;
        for (const DesktopWindow& window : m_desktop.Windows())
            before.insert(window.id);
        EXPECT_TRUE(m_desktop.ChooseMenu({"View", item}, "Halvek"));
        const auto table = m_desktop.WaitWindowWhere([&](const DesktopWindow& w)
                                                     { return !before.count(w.id) && w.title == "results"; });
        if (!table)
        {
            ADD_FAILURE() << "View > " << item << " shows no table";
            return {};
        }
        m_desktop.Settle(500ms);
        if (widen)
            Widen(*table);
        EXPECT_TRUE(m_desktop.ClickControl("copy to clipboard", table->title));
        const std::string text = m_desktop.ClipboardText();
        EXPECT_TRUE(m_desktop.ClickControl("Cancel", table->title));
        EXPECT_TRUE(m_desktop.WaitWindowGone(table->title));
        return text;
    }

    // View > Show Marker, the table copied by its "Copy" button and read from the clipboard.
    std::vector<MarkerRow> MarkerTable()
    {
        std::vector<MarkerRow> rows;
        std::istringstream lines(CopiedTable("Show Marker"));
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

// The curve's table of a window that never measured reads "no value" for every point, as the
// readouts do, in place of -379.297791 (the display's smallest level, which is no measured level),
// and so does the marker table at a marker set there; once the sine was measured, the points and
// the marker read their levels in the table's number format. The table's window, widened, widens
// its grid.
TEST_F(PlotMarkersDesktopTest, ShowResultsReadsNoValueBeforeAnyMeasurementAndTheLevelsAfter)
{
    ASSERT_TRUE(Launch());
    // One row per point: its frequency and the first curve's cell.
    struct Row
    {
        std::string frequency;
        std::string level;
    };
    const auto rows = [](const std::string& text)
    {
        std::vector<Row> table;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
        {
            std::istringstream cells(line);
            Row row;
            std::getline(cells, row.frequency, '\t');
            std::getline(cells, row.level, '\t');
            table.push_back(row);
        }
        return table;
    };
    const auto isFigure = [](const std::string& cell)
    {
        // "%f": an optional sign, digits, a point and six decimals.
        const std::size_t point = cell.find('.');
        return point != std::string::npos && point > 0 && cell.size() == point + 7 &&
               cell.find_first_not_of("-0123456789.") == std::string::npos;
    };

    const std::vector<Row> before = rows(CopiedTable("Show results"));
    ASSERT_GT(before.size(), 100u);
    for (const Row& row : before)
    {
        EXPECT_TRUE(isFigure(row.frequency)) << row.frequency;
        EXPECT_EQ(row.level, "no value") << "at " << row.frequency << " Hz";
    }
    // A marker set on that curve has no level either (clicked in the plot's upper left, where the
    // readout and the statistics leave it free).
    const auto plot = Plot();
    ASSERT_TRUE(plot);
    SetMarker(plot->x + plot->width / 10, plot->y + plot->height / 5);
    const std::vector<Row> marked = rows(CopiedTable("Show Marker"));
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_TRUE(isFigure(marked[0].frequency)) << marked[0].frequency;
    EXPECT_EQ(marked[0].level, "no value") << "at the marker, " << marked[0].frequency << " Hz";

    ASSERT_TRUE(m_desktop.ClickControl("Start", "Halvek"));
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            double level = 0.0;
            return std::sscanf(ReadoutValue("Measurement V:1 Ch#1", "Peak", "Value").c_str(), "%lf",
                               &level) == 1 &&
                   std::fabs(level + 9.03) < 0.1;
        }));
    ASSERT_TRUE(m_desktop.ClickControl("Stop", "Halvek"));
    m_desktop.Settle(1000ms);

    const std::vector<Row> after = rows(CopiedTable("Show results", true));
    ASSERT_EQ(after.size(), before.size());
    // Every point has its level now; the loudest is the sine's, beside 1 kHz.
    double loudest = -1000.0;
    double at = 0.0;
    for (const Row& row : after)
    {
        ASSERT_TRUE(isFigure(row.level)) << "at " << row.frequency << " Hz: " << row.level;
        const double level = std::strtod(row.level.c_str(), nullptr);
        if (level > loudest)
        {
            loudest = level;
            at = std::strtod(row.frequency.c_str(), nullptr);
        }
    }
    EXPECT_NEAR(at, kSineHz, 100.0);
    EXPECT_NEAR(loudest, -9.03, 3.0);
    const std::vector<Row> measured = rows(CopiedTable("Show Marker"));
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_TRUE(isFigure(measured[0].level)) << "at the marker: " << measured[0].level;
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

}  // namespace
