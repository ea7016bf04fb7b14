// The plot's tools as a person uses them: Tessarin measuring a 1 kHz sine from ALSA's file device
// on a desktop of its own; the live curve stored by the toolbar's "Overlay #1" button, the
// workspace saved and opened again through the File menu and the stored curve looked for on the
// screen; a label put on the plot by the right-click menu and read on the black plot background
// chosen in the "Display properties"; overlay numbers typed into the overlay dialogs; the symbols of
// the marker list drawn whole; the legend's menu on the line it was opened on; the right-click
// menu's items greyed while they would do nothing.
#include "tests/app/TessarinDesktopFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;

// The first overlay's colour in a fresh home.
constexpr unsigned kOverlayOneColour = 0x00FFFF;

class PlotToolsDesktopTest : public testsupport::SineDesktopFixture
{
protected:
    // The pixels of the first overlay's colour in the plot of the first measurement window.
    int OverlayPixels()
    {
        const auto plot = testsupport::WaitPlot(m_desktop);
        if (!plot)
            return -1;
        const DesktopWindow area{0, "plot", plot->x, plot->y, plot->width, plot->height};
        int count = 0;
        for (const unsigned rgb : m_desktop.Pixels(area))
            count += rgb == kOverlayOneColour ? 1 : 0;
        return count;
    }

    // Starts the program, closes the windows that lie over the plot (the readout and the statistics)
    // and opens the "Display properties" on the page named, by a double click beside the plot area.
    void OpenDisplayProperties(const std::string& page)
    {
        ASSERT_TRUE(Launch());
        ASSERT_NO_FATAL_FAILURE(CloseWindowsOverThePlot());
        const auto plot = testsupport::WaitPlot(m_desktop);
        ASSERT_TRUE(plot);
        m_desktop.DoubleClick(plot->x + 20, plot->CenterY());
        ASSERT_TRUE(m_desktop.WaitFocusedWindow("Display properties"));
        ASSERT_TRUE(m_desktop.ClickControl(page, "Display properties"));
    }

    // Starts the program with the plot in the open (the readout and the statistics closed) and
    // measures the sine.
    void StartMeasuring()
    {
        ASSERT_TRUE(Launch());
        ASSERT_NO_FATAL_FAILURE(CloseWindowsOverThePlot());
        ASSERT_TRUE(m_desktop.ClickControl("Start", "Halvek"));
        m_desktop.Settle(2000ms);
    }

    // File > Open... with the name typed into the file dialog; true once the workspace shows.
    bool OpenWorkspace(const std::filesystem::path& path)
    {
        if (!m_desktop.ChooseMenu({"File", "Open..."}, "Halvek - "))
            return false;
        const auto dialog = m_desktop.WaitFocusedWindow("Open");
        if (!dialog)
            return false;
        m_desktop.Key("ctrl+a");
        m_desktop.Type(m_home.Typed(path));
        m_desktop.Key("Return");
        return m_desktop.WaitWindowGone(dialog->title) &&
               m_desktop.WaitWindow("Halvek - " + path.filename().string()).has_value();
    }
};

// A curve stored as an overlay is still drawn after its workspace was saved and opened again, and
// the View menu's item of its slot hides it. Opened, the stored curve was not drawn and its menu
// item could not be chosen, though the slot kept its points and its toolbar button showed it on.
TEST_F(PlotToolsDesktopTest, AStoredCurveShowsAgainWhenItsWorkspaceIsOpened)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.ClickControl("Start", "Halvek"));
    m_desktop.Settle(2000ms);
    ASSERT_EQ(OverlayPixels(), 0) << "the overlay's colour shows before any curve was stored";

    ASSERT_TRUE(m_desktop.ClickControl("Overlay #1", "Halvek"));
    ASSERT_TRUE(m_desktop.ClickControl("Stop", "Halvek"));
    // The stored curve lies under the live one it was taken from: the live one is hidden.
    ASSERT_TRUE(m_desktop.ClickControl("Channel 1", "Halvek"));
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return OverlayPixels() > 300; }, 5s))
        << "the stored curve does not show: " << OverlayPixels() << " pixels";

    const std::filesystem::path saved = m_home.File("overlay.wst");
    ASSERT_TRUE(SaveWorkspaceAs(saved));
    m_desktop.Settle(500ms);
    ASSERT_TRUE(OpenWorkspace(saved)) << m_desktop.ProgramOutput();
    m_desktop.Settle(1500ms);
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return OverlayPixels() > 300; }, 5s))
        << "the stored curve does not show in the opened workspace: " << OverlayPixels() << " pixels";
    EXPECT_TRUE(m_desktop.Screenshot(Picture("plot-overlay-opened.png")));

    ASSERT_TRUE(m_desktop.ChooseMenu({"View", "Overlay", "Overlay 1"}, "Halvek - "))
        << "the opened overlay's menu item cannot be chosen";
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return OverlayPixels() == 0; }, 5s))
        << "View > Overlay > Overlay 1 does not hide the stored curve: " << OverlayPixels() << " pixels";
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// A label added by the right-click menu can be read on every plot background: on the black one
// chosen on the "color" page of the "Display properties" it was written black, and vanished.
TEST_F(PlotToolsDesktopTest, ALabelCanBeReadOnTheBlackPlotBackground)
{
    // The "color" page takes "black".
    ASSERT_NO_FATAL_FAILURE(OpenDisplayProperties("color"));
    ASSERT_TRUE(m_desktop.ClickControl("black", "Display properties"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", "Display properties"));
    ASSERT_TRUE(m_desktop.WaitWindowGone("Display properties"));
    m_desktop.Settle(1000ms);
    const auto plot = testsupport::WaitPlot(m_desktop);
    ASSERT_TRUE(plot);

    // The label's text stands right of and above the point clicked: its light pixels there.
    const int x = plot->x + plot->width / 4;
    const int y = plot->y + plot->height / 3;
    const DesktopWindow text{0, "label", x, y - 18, 160, 20};
    const auto light = [&]
    {
        int count = 0;
        for (const unsigned rgb : m_desktop.Pixels(text))
            count += ((rgb >> 16) & 0xFF) > 160 && ((rgb >> 8) & 0xFF) > 160 && (rgb & 0xFF) > 160 ? 1 : 0;
        return count;
    };
    ASSERT_LT(m_desktop.Pixel(x, y + 10) & 0xFFFFFF, 0x202020u) << "the plot background is not black";
    const int bare = light();
    m_desktop.Click(x, y, 3);
    const auto item = m_desktop.WaitControl("add label");
    ASSERT_TRUE(item) << "no menu on the right click";
    m_desktop.Click(item->CenterX(), item->CenterY());
    m_desktop.MoveTo(plot->x + 5, plot->y + plot->height - 5);
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return light() > bare + 60; }, 5s))
        << "the label cannot be seen on the black plot: " << light() << " light pixels, " << bare
        << " before it was added";
    EXPECT_TRUE(m_desktop.Screenshot(Picture("plot-label-on-black.png")));
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// The "Marker" list of the "line style" page of the "Display properties" draws each symbol whole in
// its row: the box with its four sides, the triangles with their flat side. The symbols were drawn
// as large as the picture is wide, past the row above and below: a box showed as two bars.
TEST_F(PlotToolsDesktopTest, TheMarkerListDrawsEachSymbolWholeInItsRow)
{
    ASSERT_NO_FATAL_FAILURE(OpenDisplayProperties("line style"));
    // The first curve's marker list: the topmost of the page's four.
    std::optional<DesktopControl> combo;
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            for (const DesktopControl& control : m_desktop.Controls())
                if (control.type == "wx:CMarkerComboBox" && control.window == "Display properties" &&
                    (!combo || control.y < combo->y))
                    combo = control;
            return combo.has_value();
        },
        5s));

    // The list drops below the field, as wide as it and framed by a line of one colour.
    const int left = combo->x;
    const int top = combo->y + combo->height;
    const unsigned before = m_desktop.Pixel(left, top + 2);
    m_desktop.Click(combo->x + combo->width - 8, combo->CenterY());
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return m_desktop.Pixel(left, top + 2) != before; }, 5s))
        << "the list does not open";
    m_desktop.Settle(500ms);
    const unsigned frame = m_desktop.Pixel(left, top);
    int bottom = top;
    while (bottom < top + 600 && m_desktop.Pixel(left, bottom + 1) == frame)
        ++bottom;
    const DesktopWindow list{0, "marker list", left, top, combo->width, bottom - top + 1};
    EXPECT_TRUE(m_desktop.Screenshot(Picture("marker-list.png"), list));
    const int rowHeight = (list.height - 2) / 11;
    ASSERT_GT(rowHeight, 8) << "no list of eleven rows below the field: " << list.height << " pixels high";

    // The picture column of the rows (the text begins a quarter of the width in): the lines of
    // screen that hold a symbol's dark pixels, in runs. Each run is one symbol: "none" has none.
    const DesktopWindow column{0, "pictures", left + 3, top + 1, combo->width / 4 - 3, list.height - 2};
    const std::vector<unsigned> pixels = m_desktop.Pixels(column);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(column.width * column.height));
    // The lines are smoothed: a pixel a line half covers is mid grey. The highlight of the chosen row
    // is no symbol (its blue is light).
    const auto dark = [&](int x, int y)
    {
        const unsigned rgb = pixels[static_cast<std::size_t>(y * column.width + x)];
        return ((rgb >> 16) & 0xFF) < 0xC0 && ((rgb >> 8) & 0xFF) < 0xC0 && (rgb & 0xFF) < 0xC0;
    };
    // The longest run of dark pixels along a line of the column.
    const auto longestRun = [&](int y)
    {
        int longest = 0;
        for (int x = 0, run = 0; x < column.width; ++x)
            longest = std::max(longest, run = dark(x, y) ? run + 1 : 0);
        return longest;
    };
    struct Band
    {
        int first = 0;
        int last = 0;
        int Height() const { return last - first + 1; }
    };
    std::vector<Band> bands;
    std::string layout;
    for (int y = 0; y < column.height; ++y)
    {
        if (longestRun(y) == 0)
            continue;
        if (!bands.empty() && bands.back().last == y - 1)
            bands.back().last = y;
        else
            bands.push_back({y, y});
    }
    for (const Band& band : bands)
        layout += " " + std::to_string(band.first) + "-" + std::to_string(band.last);
    ASSERT_EQ(bands.size(), 10u) << "the ten symbols are not each in a row of their own (rows of "
                                 << rowHeight << " pixels); lines holding symbols:" << layout;
    for (const Band& band : bands)
        EXPECT_LE(band.Height(), rowHeight - 2) << "a symbol fills its row:" << layout;

    // A flat side is drawn across the symbol's whole width, as wide as the symbol is high.
    struct Flat
    {
        std::size_t band;  // the symbol's place in the list, "none" left out
        const char* name;
        bool top;
        bool bottom;
    };
    const Flat flats[] = {
        {0, "triang down", true, false},
        {1, "triang up", false, true},
        {2, "box", true, true},
        {9, "box filled", true, true},
    };
    for (const Flat& flat : flats)
    {
        const Band& band = bands[flat.band];
        if (flat.top)
        {
            EXPECT_GE(longestRun(band.first), band.Height() - 1) << flat.name << " has no top side:" << layout;
        }
        if (flat.bottom)
        {
            EXPECT_GE(longestRun(band.last), band.Height() - 1) << flat.name << " has no bottom side:" << layout;
        }
    }
    m_desktop.Key("Escape");
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// A number that is no overlay (1 to 10) typed into the overlay field of View > Overlay > "Save to a
// text file" is refused with a word, the dialog stays and nothing is written; a right one is then
// taken. The field took 10 for 11 (1 for 0 or a word) without a word, and the next message spoke
// of that overlay.
TEST_F(PlotToolsDesktopTest, AnOverlayNumberThatIsNoOverlayIsRefused)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.ClickControl("Start", "Halvek"));
    m_desktop.Settle(2000ms);
    ASSERT_TRUE(m_desktop.ClickControl("Overlay #1", "Halvek"));
    ASSERT_TRUE(m_desktop.ClickControl("Stop", "Halvek"));

    const std::filesystem::path file = m_home.File("overlay.txt");
    ASSERT_TRUE(m_desktop.ChooseMenu({"View", "Overlay", "Save to a text file"}, "Halvek - "));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("Save"));
    m_desktop.Key("ctrl+a");
    m_desktop.Type(m_home.Typed(file));
    m_desktop.Key("Return");
    const auto dialog = m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "save"; });
    ASSERT_TRUE(dialog) << "no overlay dialog after the file dialog";
    ASSERT_TRUE(m_desktop.WaitFocus(*dialog));
    const auto field = [&]() -> std::optional<DesktopControl>
    {
        for (const DesktopControl& control : m_desktop.Controls())
            if (control.window == "save" && control.type.find("SpinCtrl") != std::string::npos)
                return control;
        return std::nullopt;
    };
    // OK pressed by its button, or by Return in the field.
    const auto typeAndOk = [&](const std::string& typed, bool byReturn = false)
    {
        // The dialog's controls are listed a moment after its window shows.
        std::optional<DesktopControl> spin;
        ASSERT_TRUE(DesktopSession::WaitUntil([&] { return (spin = field()).has_value(); }, 5s))
            << "no overlay field";
        m_desktop.Click(spin->x + 10, spin->CenterY());
        m_desktop.Key("ctrl+a");
        m_desktop.Type(typed);
        m_desktop.Settle();
        if (byReturn)
            m_desktop.Key("Return");
        else
            ASSERT_TRUE(m_desktop.ClickControl("OK", "save"));
    };
    const std::string refusal = "Please enter an integer between 1 and 10.";
    for (const std::string typed : {"11", "0", "abc", "12"})
    {
        SCOPED_TRACE("typed " + typed);
        ASSERT_NO_FATAL_FAILURE(typeAndOk(typed, typed == "12"));
        ASSERT_TRUE(testsupport::WaitText(m_desktop, refusal))
            << "no refusal; the dialog " << (m_desktop.WaitWindowGone("save", 1s) ? "closed" : "stays");
        m_desktop.Key("Return");
        ASSERT_TRUE(DesktopSession::WaitUntil([&] { return !Shows(refusal); }, 5s));
        EXPECT_TRUE(m_desktop.WaitWindow("save", 1s)) << "the dialog closed on the refusal";
        EXPECT_FALSE(std::filesystem::exists(file)) << "a file was written";
    }

    ASSERT_NO_FATAL_FAILURE(typeAndOk("1"));
    EXPECT_TRUE(m_desktop.WaitWindowGone("save"));
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::filesystem::exists(file); }, 5s))
        << "overlay 1 was not saved";
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// The legend's right-click menu works on the line it was opened on: "Copy" on the stored curve's
// line and "Paste" give a second copy of the stored curve, drawn in its colour. The menu copied the
// live curve whichever line was clicked: the pasted curve came out blue, the live curve's shape.
TEST_F(PlotToolsDesktopTest, TheLegendCopiesTheCurveWhoseLineWasRightClicked)
{
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_TRUE(m_desktop.ClickControl("Overlay #1", "Halvek"));
    ASSERT_TRUE(m_desktop.ClickControl("Stop", "Halvek"));
    ASSERT_TRUE(m_desktop.ChooseMenu({"View", "Legend"}, "Halvek - "));
    m_desktop.Settle(1000ms);

    const auto plot = testsupport::WaitPlot(m_desktop);
    ASSERT_TRUE(plot);
    const DesktopWindow area{0, "plot", plot->x, plot->y, plot->width, plot->height};
    // The stored curve's line in the legend: a run of its colour in the plot's upper right quarter,
    // where the curves lie far below.
    std::optional<std::pair<int, int>> line;
    {
        const std::vector<unsigned> pixels = m_desktop.Pixels(area);
        for (int y = 0; y < area.height / 4 && !line && !pixels.empty(); ++y)
            for (int x = area.width / 2, run = 0; x < area.width && !line; ++x)
            {
                run = pixels[static_cast<std::size_t>(y * area.width + x)] == kOverlayOneColour ? run + 1 : 0;
                if (run >= 12)
                    line = std::pair{area.x + x, area.y + y};
            }
    }
    ASSERT_TRUE(line) << "no line of the stored curve in the legend";
    EXPECT_TRUE(m_desktop.Screenshot(Picture("plot-legend.png")));
    const auto choose = [&](const std::string& item)
    {
        m_desktop.Click(line->first + 20, line->second, 3);
        const auto entry = m_desktop.WaitControl(item);
        ASSERT_TRUE(entry) << "no " << item << " in the legend's menu";
        m_desktop.Click(entry->CenterX(), entry->CenterY());
        m_desktop.Settle(700ms);
    };
    ASSERT_NO_FATAL_FAILURE(choose("Copy"));
    ASSERT_NO_FATAL_FAILURE(choose("Paste"));
    // The live curve hidden, blue shows only where a copy of it was pasted.
    ASSERT_TRUE(m_desktop.ClickControl("Channel 1", "Halvek"));
    m_desktop.Settle(1500ms);
    const auto bluePixels = [&]
    {
        int count = 0;
        for (const unsigned rgb : m_desktop.Pixels(area))
            count += (rgb & 0xFF) > 200 && (rgb >> 16) < 80 && ((rgb >> 8) & 0xFF) < 80 ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(m_desktop.Screenshot(Picture("plot-legend-pasted.png")));
    EXPECT_LT(bluePixels(), 100) << "the pasted curve is the live one";
    EXPECT_GT(OverlayPixels(), 300) << "the stored curve does not show";
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// The plot's right-click menu greys what would do nothing: in a new window "undo zoom", "redo zoom"
// and "clear marker"; a zoom box makes "undo zoom" live, a marker "clear marker". They were offered
// and did nothing.
TEST_F(PlotToolsDesktopTest, ThePlotMenuGreysWhatWouldDoNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    const auto plot = testsupport::WaitPlot(m_desktop);
    ASSERT_TRUE(plot);
    const int x = plot->x + plot->width / 2;
    const int y = plot->y + plot->height / 2;
    // The menu opened at the plot's middle: whether each item can be chosen; the menu is closed.
    const auto offered = [&]
    {
        std::map<std::string, bool> sensitive;
        m_desktop.Click(x, y, 3);
        EXPECT_TRUE(m_desktop.WaitControl("set marker")) << "no menu on the right click";
        m_desktop.Settle(300ms);
        for (const DesktopControl& control : m_desktop.Controls())
            if (control.window.empty())
                sensitive[control.name] = control.sensitive;
        m_desktop.Key("Escape");
        m_desktop.Settle(500ms);
        return sensitive;
    };
    auto sensitive = offered();
    EXPECT_FALSE(sensitive["undo zoom"]);
    EXPECT_FALSE(sensitive["redo zoom"]);
    EXPECT_FALSE(sensitive["clear marker"]);
    EXPECT_TRUE(sensitive["resize axis"]);
    EXPECT_TRUE(sensitive["set marker"]);

    m_desktop.Drag(plot->x + plot->width / 4, plot->y + plot->height / 4, plot->x + plot->width * 3 / 4,
                   plot->y + plot->height * 3 / 4);
    m_desktop.Settle(1000ms);
    EXPECT_TRUE(offered()["undo zoom"]) << "a zoom box cannot be undone";

    m_desktop.Click(x, y, 3);
    const auto item = m_desktop.WaitControl("set marker");
    ASSERT_TRUE(item);
    m_desktop.Click(item->CenterX(), item->CenterY());
    m_desktop.Settle(700ms);
    EXPECT_TRUE(offered()["clear marker"]) << "a marker set cannot be cleared";
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

}  // namespace
