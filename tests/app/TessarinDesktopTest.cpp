// Tessarin as a person uses it: started on a desktop of its own under a window manager, a known
// signal on ALSA's file device as its input, its menus, plot and windows driven by clicks and keys
// through the X server; results read from the screen, the files and the remote socket.
#include "common/RegistryValues.h"
#include "platform/Registry.h"
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

namespace
{

using testsupport::DesktopControl;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;

class TessarinDesktopTest : public testsupport::TempHomeTest
{
protected:
    void SetUp() override
    {
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "no ALSA configuration on this machine";
        // A 1 kHz sine at -6 dB, 48 kHz, as the capture device's samples.
        ASSERT_TRUE(testsupport::CaptureSine(m_alsa, m_home, {.file = "input.raw", .rate = 48000}));
        m_alsa.Apply();
        ASSERT_TRUE(m_desktop.Start()) << m_desktop.Error();
    }
    // Starts Tessarin and waits for its main window and its plot.
    std::optional<DesktopWindow> Launch(const std::vector<std::string>& variables = {})
    {
        EXPECT_TRUE(m_desktop.Launch(TESSARIN_BINARY, variables));
        return WaitStarted();
    }
    // Starts Tessarin while the window manager is held, as on a busy machine: the program shows and
    // places its windows before the manager answers, and the manager's reports of them come late.
    std::optional<DesktopWindow> LaunchUnderBusyManager()
    {
        EXPECT_TRUE(m_desktop.PauseManager());
        EXPECT_TRUE(m_desktop.Launch(TESSARIN_BINARY));
        m_desktop.WaitSettled(std::chrono::seconds(30));
        EXPECT_TRUE(m_desktop.ResumeManager());
        return WaitStarted();
    }
    std::optional<DesktopWindow> WaitStarted()
    {
        auto frame = m_desktop.WaitWindow(kMainTitle);
        EXPECT_TRUE(frame.has_value()) << m_desktop.ProgramOutput();
        // Start-up is over when the readout is there and the window manager has placed everything.
        EXPECT_TRUE(m_desktop.WaitWindow("Measurement V:1 ").has_value());
        m_desktop.Settle(std::chrono::milliseconds(1500));
        EXPECT_TRUE(Plot().has_value());
        return m_desktop.WaitWindow(kMainTitle);
    }
    std::optional<DesktopControl> Plot() { return testsupport::WaitPlot(m_desktop); }
    // The main window's menu bar on the screen: the row of its menu titles across the window.
    std::optional<DesktopWindow> MenuBar(const DesktopWindow& frame)
    {
        const auto file = m_desktop.WaitControl("File", kMainTitle);
        if (!file)
            return std::nullopt;
        return DesktopWindow{0, "menu bar", frame.x, file->y, frame.width, file->height};
    }
    // A picture of the part of the screen, as a hash of its bytes to compare.
    std::size_t Picture(const DesktopWindow& area, const std::string& name)
    {
        const std::filesystem::path file = m_home.File(name + ".png");
        EXPECT_TRUE(m_desktop.Screenshot(file, area));
        return std::hash<std::string>()(testsupport::ReadBytes(file));
    }
    std::filesystem::path Saved() const { return m_home.ConfigHome() / "Tessarin" / "saved.wst"; }
    // A first run leaves its workspace; its main window's rectangle becomes a known one, (100, 90)
    // to (1280, 890), and the next start opens that workspace ("last state").
    void PrepareLastStateStart()
    {
        ASSERT_TRUE(Launch());
        ASSERT_EQ(m_desktop.Terminate(), 0);
        ASSERT_TRUE(std::filesystem::exists(Saved()));
        std::string bytes = testsupport::ReadBytes(Saved());
        ASSERT_GT(bytes.size(), 20u);
        const std::int32_t stored[4] = {100, 90, 1280, 890};
        std::memcpy(bytes.data() + 4, stored, sizeof stored);
        ASSERT_TRUE(testsupport::WriteBytes(Saved(), bytes));
        const auto config = platform::RegistryKey::Open("SOFTWARE\\Halvek\\Tessarin\\config", true);
        ASSERT_TRUE(config);
        ASSERT_EQ(WriteRegDword(config, "load last saved", 1), 0);
    }
    // A point of the plot that no other window covers (the readouts and statistics lie over it).
    std::pair<int, int> FreePoint(const DesktopControl& plot, const DesktopWindow& frame)
    {
        const std::vector<DesktopWindow> windows = m_desktop.Windows();
        for (int row = 1; row < 8; ++row)
            for (int column = 1; column < 8; ++column)
            {
                const int x = plot.x + plot.width * column / 8;
                const int y = plot.y + plot.height * row / 8;
                bool covered = false;
                for (const DesktopWindow& window : windows)
                    covered = covered || (window.id != frame.id && m_desktop.Frame(window).Contains(x, y));
                if (!covered)
                    return {x, y};
            }
        ADD_FAILURE() << "the plot is covered all over";
        return {plot.CenterX(), plot.CenterY()};
    }

    static constexpr const char* kMainTitle = "Halvek - ";
    testsupport::AlsaTestConfig m_alsa{m_home.Root()};
    DesktopSession m_desktop;
};

bool Overlap(const DesktopWindow& a, const DesktopWindow& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Under the window manager the main window and the readout shown at start are first laid out at the
// sizes they show at: neither a fresh start nor a start in the last state makes the toolkit complain
// of a menu bar, toolbar or readout squeezed below its least size.
TEST_F(TessarinDesktopTest, StartsWithoutTheToolkitsComplaintsOfASqueezedLayout)
{
    std::size_t from = 0;
    const auto expectNoComplaint = [&](const char* start)
    {
        const std::string output = m_desktop.ProgramOutput().substr(from);
        for (const char* complaint : {"Gtk-CRITICAL", "Negative content", "Invalid rectangle"})
            EXPECT_EQ(output.find(complaint), std::string::npos) << start << ": " << complaint << "\n"
                                                                 << output;
        from += output.size();
    };
    // The fresh start's output is read once it has ended.
    ASSERT_NO_FATAL_FAILURE(PrepareLastStateStart());
    expectNoComplaint("a fresh start");
    ASSERT_TRUE(Launch());
    m_desktop.Settle(std::chrono::milliseconds(1000));
    expectNoComplaint("a start in the last state");
}

// A fresh start under the window manager: the readout and statistics windows open beside the main
// window's menu bar, never over it; so does the second curve's readout, asked for later from the
// menu, and the menu bar's titles can still be clicked.
TEST_F(TessarinDesktopTest, NoWindowOpensOverTheMainMenuBar)
{
    const auto frame = Launch();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(m_desktop.WaitWindow("Measurement V:1 "));
    m_desktop.Settle(std::chrono::milliseconds(1000));
    const auto bar = MenuBar(*frame);
    ASSERT_TRUE(bar);
    const auto expectBarFree = [&](const char* when)
    {
        for (const DesktopWindow& window : m_desktop.Windows())
            if (window.id != frame->id)
            {
                EXPECT_FALSE(Overlap(m_desktop.Frame(window), *bar))
                    << when << ": \"" << window.title << "\" lies over the menu bar";
            }
    };
    expectBarFree("at start");

    std::set<unsigned long> before;
    for (const DesktopWindow& window : m_desktop.Windows())
        before.insert(window.id);
    ASSERT_TRUE(m_desktop.ChooseMenu({"View", "Measurements curve 2"}, kMainTitle));
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return m_desktop.Windows().size() > before.size(); }))
        << "no window for the second curve's measurements";
    m_desktop.Settle(std::chrono::milliseconds(1000));
    expectBarFree("with the second curve's readout");
    // The window asked for last lies above the readout and the statistics shown at start.
    const std::vector<DesktopWindow> stacking = m_desktop.Stacking();
    ASSERT_FALSE(stacking.empty());
    EXPECT_EQ(before.count(stacking.back().id), 0u)
        << "the second curve's readout opens under \"" << stacking.back().title << "\"";
    EXPECT_TRUE(m_desktop.ChooseMenu({"View", "Measurements curve 1"}, kMainTitle))
        << "the View menu cannot be reached after the second curve's readout opened";
}

// The second curve's readout, asked for from the menu after the start, opens at its own place: a
// little left of and above the first readout, inside the main window and as large as the first. It
// came up as a 1-pixel sliver off the screen's left edge, grown from the toolkit's stand-in size.
TEST_F(TessarinDesktopTest, TheSecondCurvesReadoutOpensBesideTheFirst)
{
    const auto frame = Launch();
    ASSERT_TRUE(frame);
    const auto first = m_desktop.WaitWindow("Measurement V:1 Ch#1");
    ASSERT_TRUE(first);
    m_desktop.Settle(std::chrono::milliseconds(1000));
    ASSERT_TRUE(m_desktop.ChooseMenu({"View", "Measurements curve 2"}, kMainTitle));
    const auto second = m_desktop.WaitWindowWhere([&](const DesktopWindow& window)
                                                  { return window.title == "Measurement V:1 "; });
    ASSERT_TRUE(second) << "no window for the second curve's measurements";
    m_desktop.Settle(std::chrono::milliseconds(1000));
    const auto shown =
        m_desktop.WaitWindowWhere([&](const DesktopWindow& window) { return window.id == second->id; });
    ASSERT_TRUE(shown);
    const auto now =
        m_desktop.WaitWindowWhere([&](const DesktopWindow& window) { return window.id == first->id; });
    ASSERT_TRUE(now);
    const std::string where = "second at " + std::to_string(shown->x) + "," + std::to_string(shown->y) + " " +
                              std::to_string(shown->width) + "x" + std::to_string(shown->height) +
                              ", first at " + std::to_string(now->x) + "," + std::to_string(now->y) + " " +
                              std::to_string(now->width) + "x" + std::to_string(now->height);
    EXPECT_GE(shown->x, frame->x) << where;
    EXPECT_LE(shown->x + shown->width, frame->x + frame->width) << where;
    EXPECT_GE(shown->y, frame->y) << where;
    EXPECT_GE(shown->width, now->width * 3 / 4) << where;
    EXPECT_GE(shown->height, now->height / 2) << where;
    EXPECT_LT(shown->x, now->x) << where;
    EXPECT_LT(shown->y, now->y) << where;
    EXPECT_GT(shown->x + shown->width, now->x) << "the two readouts lie apart: " << where;
}

// A fresh start: the first measurement window shows its x-axis title "Frequency [Hz]" under the
// tick labels, as a window made later by File > New does; the statistics window, shown at start
// too, does not lie over it. Read from the screen: the strip where the title stands holds the
// plot's frame colour and the title's dark strokes, nothing lighter.
TEST_F(TessarinDesktopTest, TheFirstWindowShowsItsXAxisTitleAtStart)
{
    const auto frame = Launch();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(m_desktop.WaitWindow("Signal Statistics")) << "the statistics window does not show at start";
    m_desktop.Settle(std::chrono::milliseconds(1000));
    const auto plot = Plot();
    ASSERT_TRUE(plot);
    // The title's line: 31 to 11 pixels above the plot window's bottom, between the plot area's
    // left edge (90 pixels in) and its right edge.
    const DesktopWindow strip{0, "x-axis title", plot->x + 90, plot->y + plot->height - 31, plot->width - 130,
                              20};
    for (const DesktopWindow& window : m_desktop.Windows())
        if (window.id != frame->id)
        {
            EXPECT_FALSE(Overlap(m_desktop.Frame(window), strip))
                << "\"" << window.title << "\" lies over the x-axis title";
        }

    // The frame's colour at the plot window's bottom left corner, which nothing covers.
    const unsigned background = m_desktop.Pixel(plot->x + 3, plot->y + plot->height - 3);
    const auto channel = [](unsigned colour, int shift)
    { return static_cast<int>((colour >> shift) & 0xFF); };
    const std::vector<unsigned> pixels = m_desktop.Pixels(strip);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(strip.width * strip.height));
    std::size_t lighter = 0;
    std::size_t dark = 0;
    for (const unsigned pixel : pixels)
    {
        bool light = false;
        bool black = true;
        for (const int shift : {0, 8, 16})
        {
            light = light || channel(pixel, shift) > channel(background, shift) + 8;
            black = black && channel(pixel, shift) < 0x60;
        }
        lighter += light ? 1 : 0;
        dark += black ? 1 : 0;
    }
    EXPECT_EQ(lighter, 0u) << "something lighter than the plot's frame (0x" << std::hex << background
                           << ") lies where the x-axis title stands";
    // "Frequency [Hz]" in bold type leaves a few hundred dark pixels.
    EXPECT_GT(dark, 150u) << "no x-axis title under the plot";
}

// A fresh start: the statistics window and the first readout, both shown at start, lie side by
// side; neither hides the other's title bar or values.
TEST_F(TessarinDesktopTest, TheStatisticsWindowAndTheReadoutOpenApart)
{
    ASSERT_TRUE(Launch());
    const auto statistics = m_desktop.WaitWindow("Signal Statistics");
    ASSERT_TRUE(statistics) << "the statistics window does not show at start";
    m_desktop.Settle(std::chrono::milliseconds(1500));
    const auto readout = m_desktop.WaitWindow("Measurement V:1 ");
    ASSERT_TRUE(readout);
    const auto now = m_desktop.WaitWindow("Signal Statistics");
    ASSERT_TRUE(now);
    const DesktopWindow statisticsFrame = m_desktop.Frame(*now);
    const DesktopWindow readoutFrame = m_desktop.Frame(*readout);
    EXPECT_FALSE(Overlap(statisticsFrame, readoutFrame))
        << "the statistics window (" << statisticsFrame.x << ", " << statisticsFrame.y << ", "
        << statisticsFrame.width << " x " << statisticsFrame.height << ") and the readout (" << readoutFrame.x
        << ", " << readoutFrame.y << ", " << readoutFrame.width << " x " << readoutFrame.height
        << ") lie over each other";
}

// The statistics window dragged by its title bar stays where it was dropped: moving the main window
// by its title bar and resizing it by its corner leave it there.
TEST_F(TessarinDesktopTest, TheStatisticsWindowTheUserMovedStaysWhereDropped)
{
    const auto frame = Launch();
    ASSERT_TRUE(frame);
    const auto statistics = m_desktop.WaitWindow("Signal Statistics");
    ASSERT_TRUE(statistics);
    const auto outerOf = [&](unsigned long id)
    {
        m_desktop.Settle(std::chrono::milliseconds(1500));
        const auto now = m_desktop.WaitWindowWhere([&](const DesktopWindow& w) { return w.id == id; });
        EXPECT_TRUE(now);
        return now ? m_desktop.Frame(*now) : DesktopWindow{};
    };
    const DesktopWindow placed = outerOf(statistics->id);
    const auto client =
        m_desktop.WaitWindowWhere([&](const DesktopWindow& w) { return w.id == statistics->id; });
    ASSERT_TRUE(client);

    // Its title bar dragged 250 pixels right and 200 down (the window manager may snap it a few
    // pixels to a nearby edge).
    const int grabX = placed.x + placed.width / 3;
    const int grabY = placed.y + (client->y - placed.y) / 2;
    m_desktop.Drag(grabX, grabY, grabX + 250, grabY + 200);
    const DesktopWindow dropped = outerOf(statistics->id);
    constexpr int kSnap = 16;
    EXPECT_NEAR(dropped.x, placed.x + 250, kSnap)
        << "the drag did not move the statistics window from (" << placed.x << ", " << placed.y << ")";
    EXPECT_NEAR(dropped.y, placed.y + 200, kSnap)
        << "the drag did not move the statistics window from (" << placed.x << ", " << placed.y << ")";

    // The main window's title bar dragged 60 pixels left and 40 down.
    const DesktopWindow main = m_desktop.Frame(*frame);
    const int mainX = main.x + main.width / 4;
    const int mainY = main.y + (frame->y - main.y) / 2;
    m_desktop.Drag(mainX, mainY, mainX - 60, mainY + 40);
    const DesktopWindow mainDropped = outerOf(frame->id);
    EXPECT_NE(mainDropped.x, main.x) << "the main window did not move";
    const DesktopWindow afterMove = outerOf(statistics->id);
    EXPECT_EQ(afterMove.x, dropped.x) << "the statistics window followed the main window";
    EXPECT_EQ(afterMove.y, dropped.y) << "the statistics window followed the main window";

    // The main window made smaller by its bottom right corner.
    m_desktop.Drag(mainDropped.x + mainDropped.width - 2, mainDropped.y + mainDropped.height - 2,
                   mainDropped.x + mainDropped.width - 202, mainDropped.y + mainDropped.height - 152);
    const DesktopWindow mainResized = outerOf(frame->id);
    EXPECT_LT(mainResized.width, mainDropped.width) << "the main window was not resized";
    const DesktopWindow afterResize = outerOf(statistics->id);
    EXPECT_EQ(afterResize.x, dropped.x) << "the statistics window moved with the main window's size";
    EXPECT_EQ(afterResize.y, dropped.y) << "the statistics window moved with the main window's size";
}

// A place stored for the statistics window in the settings file (section "TA Laerm") is where it
// opens, and it stays there when the main window moves.
TEST_F(TessarinDesktopTest, TheStatisticsWindowOpensAtItsStoredPlaceAndStaysThere)
{
    const std::filesystem::path config = m_home.Root() / "home" / "Documents" / "Messungen" / "Config";
    std::filesystem::create_directories(config);
    std::ofstream(config / "default.cal") << "[TA Laerm]\nleft=700\ntop=600\n";
    const auto frame = Launch();
    ASSERT_TRUE(frame);
    const auto statistics = m_desktop.WaitWindow("Signal Statistics");
    ASSERT_TRUE(statistics);
    m_desktop.Settle(std::chrono::milliseconds(1500));
    const auto opened =
        m_desktop.WaitWindowWhere([&](const DesktopWindow& w) { return w.id == statistics->id; });
    ASSERT_TRUE(opened);
    const DesktopWindow placed = m_desktop.Frame(*opened);
    EXPECT_EQ(placed.x, 700);
    EXPECT_EQ(placed.y, 600);

    const DesktopWindow main = m_desktop.Frame(*frame);
    const int mainX = main.x + main.width / 4;
    const int mainY = main.y + (frame->y - main.y) / 2;
    m_desktop.Drag(mainX, mainY, mainX - 60, mainY + 40);
    m_desktop.Settle(std::chrono::milliseconds(1500));
    const auto moved = m_desktop.WaitWindowWhere([&](const DesktopWindow& w) { return w.id == frame->id; });
    ASSERT_TRUE(moved);
    EXPECT_NE(m_desktop.Frame(*moved).x, main.x) << "the main window did not move";
    const auto after =
        m_desktop.WaitWindowWhere([&](const DesktopWindow& w) { return w.id == statistics->id; });
    ASSERT_TRUE(after);
    EXPECT_EQ(m_desktop.Frame(*after).x, 700);
    EXPECT_EQ(m_desktop.Frame(*after).y, 600);
}

// After a click into the plot it has the keyboard: its keys move and zoom the axes. A dragged box zooms; the
// right click opens the plot's menu without a toolkit assertion, and its items can be chosen.
TEST_F(TessarinDesktopTest, ThePlotTakesItsKeysMouseZoomAndRightClickMenu)
{
    const auto frame = Launch();
    ASSERT_TRUE(frame);
    const auto plot = Plot();
    ASSERT_TRUE(plot);
    const DesktopWindow area{0, "plot", plot->x, plot->y, plot->width, plot->height};
    const auto [x, y] = FreePoint(*plot, *frame);
    m_desktop.Click(x, y);
    m_desktop.Settle(std::chrono::milliseconds(500));
    // The arrow and page keys move and zoom the axes (with shift the arrows zoom), and each leaves
    // the keyboard with the plot for the next.
    for (const char* key : {"Left", "Page_Up", "shift+Left", "Down"})
    {
        const std::size_t before = Picture(area, "before");
        m_desktop.Key(key);
        EXPECT_TRUE(DesktopSession::WaitUntil([&] { return Picture(area, "after") != before; },
                                              std::chrono::milliseconds(4000)))
            << "the plot does not take the key " << key;
        // The plot's refresh has drawn the whole change.
        m_desktop.Settle(std::chrono::milliseconds(1000));
    }
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());

    // The right click's menu, chosen by a click.
    m_desktop.Click(x, y, 3);
    const auto item = m_desktop.WaitControl("set marker");
    EXPECT_TRUE(m_desktop.TakeAssertions().empty()) << "the right click raises toolkit assertions";
    ASSERT_TRUE(item) << "no menu on the right click";
    m_desktop.Click(item->CenterX(), item->CenterY());
    EXPECT_TRUE(m_desktop.WaitUntil(
        [&]
        {
            for (const DesktopControl& control : m_desktop.Controls())
                if (control.name == "set marker")
                    return false;
            return true;
        }))
        << "the menu stays open";

    // A box dragged across the middle zooms in.
    const std::size_t before = Picture(area, "before");
    m_desktop.Drag(x, y, x + plot->width / 8, y + plot->height / 8);
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return Picture(area, "after") != before; },
                                          std::chrono::milliseconds(4000)))
        << "the dragged box does not zoom";
}

// Overlays shown and hidden while the measurement stands still: the whole plot follows, not only
// the part a dialog or message box lay over (the rest kept the old overlay). A flat text overlay
// at -50 dB is loaded through the file dialog; the limit files that "Auto load frequency response
// limits" asks for are missing, which leaves overlay 1 empty; loaded again, "hide all" of the
// overlay setup hides it. Each time the plot must show again what it showed before the overlay.
TEST_F(TessarinDesktopTest, OverlaysChangedWhileStoppedRedrawTheWholePlot)
{
    const auto frame = Launch();
    ASSERT_TRUE(frame);
    for (const char* title : {"Measurement V:1 ", "Signal Statistics"})
        if (const auto window = m_desktop.WaitWindow(title))
        {
            m_desktop.CloseByManager(window->id);
            ASSERT_TRUE(m_desktop.WaitWindowGone(title)) << title;
        }
    const auto plot = Plot();
    ASSERT_TRUE(plot);
    const DesktopWindow area{0, "plot", plot->x, plot->y, plot->width, plot->height};
    ASSERT_TRUE(m_desktop.ClickControl("Start", kMainTitle));
    m_desktop.Settle(std::chrono::milliseconds(2000));
    ASSERT_TRUE(m_desktop.ClickControl("Stop", kMainTitle));
    m_desktop.Settle(std::chrono::milliseconds(1500));
    const std::vector<unsigned> bare = m_desktop.Pixels(area);
    ASSERT_FALSE(bare.empty());
    // Pixels that differ from the plot without overlay, and in how many of five columns of the plot.
    const auto changed = [&](int& columns)
    {
        const std::vector<unsigned> now = m_desktop.Pixels(area);
        int count = 0;
        std::set<int> parts;
        for (std::size_t i = 0; i < now.size() && i < bare.size(); ++i)
            if (now[i] != bare[i])
            {
                ++count;
                parts.insert(static_cast<int>(i % static_cast<std::size_t>(area.width)) * 5 / area.width);
            }
        columns = static_cast<int>(parts.size());
        return count;
    };
    const std::filesystem::path flat = m_home.File("flat.txt");
    ASSERT_TRUE(testsupport::WriteBytes(flat, "20 -50\n20000 -50\n"));
    const auto loadFlat = [&]
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"View", "Overlay", "Load a text file"}, kMainTitle));
        ASSERT_TRUE(m_desktop.WaitFocusedWindow("Open").has_value());
        m_desktop.Key("ctrl+l");
        m_desktop.Type(m_home.Typed(flat));
        m_desktop.Key("Return");
        ASSERT_TRUE(m_desktop.WaitFocusedWindow("load").has_value());
        ASSERT_TRUE(m_desktop.ClickControl("OK", "load"));
        int columns = 0;
        EXPECT_TRUE(DesktopSession::WaitUntil([&] { return changed(columns) > 0 && columns == 5; }))
            << "the loaded overlay does not show across the plot (" << columns << " of 5 parts)";
    };
    const auto expectBare = [&](const char* after)
    {
        int columns = 0;
        int count = 0;
        EXPECT_TRUE(DesktopSession::WaitUntil([&] { return (count = changed(columns)) == 0; },
                                              std::chrono::milliseconds(5000)))
            << after << ": " << count << " pixels in " << columns << " of 5 parts still show the overlay";
        EXPECT_TRUE(m_desktop.Screenshot(m_home.File("overlay-gone.png")));
    };

    loadFlat();
    ASSERT_TRUE(m_desktop.ChooseMenu({"View", "Overlay", "Auto load frequency response limits"}, kMainTitle));
    for (const char* limit : {"frequency_response_lower.lim", "frequency_response_upper.lim"})
    {
        const auto box = testsupport::WaitText(m_desktop, limit);
        ASSERT_TRUE(box) << "no message names " << limit;
        EXPECT_EQ(box->name.rfind("Failed to load ", 0), 0u) << box->name;
        ASSERT_TRUE(m_desktop.ClickControl("OK", box->window));
        m_desktop.Settle(std::chrono::milliseconds(500));
    }
    expectBare("limit files missing");

    loadFlat();
    ASSERT_TRUE(m_desktop.ChooseMenu({"View", "Overlay", "setup"}, kMainTitle));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("overlay").has_value());
    ASSERT_TRUE(m_desktop.ClickControl("hide all", "overlay"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", "overlay"));
    expectBare("hide all");
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// A message box raised while tool windows are open lies above them and takes the keyboard; the
// tool windows lie above the main window before and after it; the program ends on SIGTERM while
// such a box is up, and saves its workspace as on a close.
TEST_F(TessarinDesktopTest, AMessageBoxLiesAboveToolWindowsAndSigtermEndsTheProgram)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.WaitWindow("Signal Statistics"));
    ASSERT_TRUE(m_desktop.ChooseMenu({"View", "Room acoustics"}, kMainTitle));
    m_desktop.Settle(std::chrono::milliseconds(500));
    const auto expectToolWindowsAboveMain = [&](const char* when)
    {
        for (const char* tool : {"Signal Statistics", "Measurement V:1"})
            EXPECT_TRUE(m_desktop.LiesAbove(tool, kMainTitle))
                << when << ": \"" << tool << "\" lies under the main window or does not show";
    };
    expectToolWindowsAboveMain("at first");

    const auto raise = [&]
    {
        EXPECT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Display STI+RASTI"}, kMainTitle));
        return m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "Tessarin"; });
    };
    auto box = raise();
    ASSERT_TRUE(box);
    m_desktop.Settle(std::chrono::milliseconds(500));
    const std::vector<DesktopWindow> stacking = m_desktop.Stacking();
    EXPECT_EQ(stacking.back().title, "Tessarin")
        << "the message box lies under \"" << stacking.back().title << "\"";
    EXPECT_EQ(m_desktop.FocusWindow(), box->id) << "the message box does not have the keyboard";
    m_desktop.Key("Return");
    EXPECT_TRUE(m_desktop.WaitWindowGone("Tessarin")) << "Return does not reach the message box";
    m_desktop.Settle(std::chrono::milliseconds(500));
    expectToolWindowsAboveMain("after the box");

    box = raise();
    ASSERT_TRUE(box);
    std::filesystem::remove(Saved());
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(15000)), 0) << "SIGTERM does not end the program";
    EXPECT_TRUE(std::filesystem::exists(Saved()));
}

// Started with "last state", the saved workspace opens while the window manager has not yet put
// the main window on the screen: the readout still lies inside the main window, below its menu bar.
TEST_F(TessarinDesktopTest, AStartInTheLastStateKeepsTheReadoutOffTheMenuBar)
{
    ASSERT_NO_FATAL_FAILURE(PrepareLastStateStart());

    const auto frame = Launch();
    ASSERT_TRUE(frame);
    ASSERT_NE(frame->title.find("saved.wst"), std::string::npos) << frame->title;
    const auto bar = MenuBar(*frame);
    ASSERT_TRUE(bar);
    const auto readout = m_desktop.WaitWindow("Measurement V:1 ");
    ASSERT_TRUE(readout);
    EXPECT_FALSE(Overlap(m_desktop.Frame(*readout), *bar)) << "the readout lies over the menu bar";
    EXPECT_TRUE(frame->Contains(readout->x, readout->y)) << "the readout lies outside the main window";
}

// Started with "last state", the main window stands where the saved workspace put it once the
// window manager has placed it: the frame's outer rectangle on the screen is the stored one. A move
// by the user afterwards stays.
TEST_F(TessarinDesktopTest, AStartInTheLastStatePutsTheMainWindowAtItsStoredRectangle)
{
    ASSERT_NO_FATAL_FAILURE(PrepareLastStateStart());

    const auto frame = Launch();
    ASSERT_TRUE(frame);
    ASSERT_NE(frame->title.find("saved.wst"), std::string::npos) << frame->title;
    const DesktopWindow outer = m_desktop.Frame(*frame);
    EXPECT_EQ(outer.x, 100);
    EXPECT_EQ(outer.y, 90);
    EXPECT_EQ(outer.width, 1180);
    EXPECT_EQ(outer.height, 800);

    // The title bar dragged 60 pixels right and 40 down: the window stays where it was dropped.
    const int grabX = outer.x + outer.width / 2;
    const int grabY = outer.y + (frame->y - outer.y) / 2;
    m_desktop.Drag(grabX, grabY, grabX + 60, grabY + 40);
    m_desktop.Settle(std::chrono::milliseconds(1500));
    const auto moved = m_desktop.WaitWindowWhere([&](const DesktopWindow& w) { return w.id == frame->id; });
    ASSERT_TRUE(moved);
    const DesktopWindow dropped = m_desktop.Frame(*moved);
    EXPECT_EQ(dropped.x, 160);
    EXPECT_EQ(dropped.y, 130);
    EXPECT_EQ(dropped.width, 1180);
    EXPECT_EQ(dropped.height, 800);
}

// A readout the user drags elsewhere stays where it was dropped, and when the main window is dragged
// afterwards it goes along at the same distance.
TEST_F(TessarinDesktopTest, AReadoutTheUserMovedStaysWhereDroppedAndFollowsTheMainWindow)
{
    // Also after a start under a busy window manager: its reports of the places asked come late,
    // and the toolkit hands on none of them as a move to the last place asked (the readout stands
    // there already).
    for (const bool busyManager : {false, true})
    {
        SCOPED_TRACE(busyManager ? "window manager busy at the start" : "window manager at hand");
        const auto frame = busyManager ? LaunchUnderBusyManager() : Launch();
        ASSERT_TRUE(frame);
        const auto readout = m_desktop.WaitWindow("Measurement V:1 ");
        ASSERT_TRUE(readout);
        const DesktopWindow placed = m_desktop.Frame(*readout);
        const auto outerOf = [&](unsigned long id)
        {
            m_desktop.Settle(std::chrono::milliseconds(1500));
            const auto now = m_desktop.WaitWindowWhere([&](const DesktopWindow& w) { return w.id == id; });
            EXPECT_TRUE(now);
            return now ? m_desktop.Frame(*now) : DesktopWindow{};
        };

        // Its title bar dragged 200 pixels left and 150 down.
        const int grabX = placed.x + placed.width / 2;
        const int grabY = placed.y + (readout->y - placed.y) / 2;
        m_desktop.Drag(grabX, grabY, grabX - 200, grabY + 150);
        const DesktopWindow dropped = outerOf(readout->id);
        EXPECT_EQ(dropped.x, placed.x - 200);
        EXPECT_EQ(dropped.y, placed.y + 150);

        // The main window's title bar dragged 60 pixels right and 40 down.
        const DesktopWindow main = m_desktop.Frame(*frame);
        const int mainX = main.x + main.width / 4;
        const int mainY = main.y + (frame->y - main.y) / 2;
        m_desktop.Drag(mainX, mainY, mainX + 60, mainY + 40);
        const DesktopWindow mainDropped = outerOf(frame->id);
        const DesktopWindow followed = outerOf(readout->id);
        EXPECT_EQ(followed.x - dropped.x, mainDropped.x - main.x);
        EXPECT_EQ(followed.y - dropped.y, mainDropped.y - main.y);
        EXPECT_NE(mainDropped.x, main.x) << "the main window did not move";
        ASSERT_EQ(m_desktop.Terminate(), 0);
    }
}

// After a workspace is opened through the menu, the keyboard is with the program's main window:
// its accelerators work at once, without a click into the window first.
TEST_F(TessarinDesktopTest, AfterAWorkspaceOpensTheAcceleratorsWork)
{
    ASSERT_TRUE(Launch());
    ASSERT_EQ(m_desktop.Terminate(), 0);
    const std::filesystem::path workspace = m_home.File("bench.wst");
    std::filesystem::create_directories(workspace.parent_path());
    std::filesystem::copy_file(Saved(), workspace);

    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "Open..."}, kMainTitle));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("Open").has_value());
    m_desktop.Settle(std::chrono::milliseconds(500));
    m_desktop.Key("ctrl+l");
    m_desktop.Type(m_home.Typed(workspace));
    m_desktop.Key("Return");
    ASSERT_TRUE(m_desktop.WaitWindow("Halvek - bench.wst")) << m_desktop.ProgramOutput();
    ASSERT_TRUE(m_desktop.WaitWindowGone("Open"));
    m_desktop.WaitSettled(std::chrono::seconds(30));
    m_desktop.Settle(std::chrono::milliseconds(1500));

    m_desktop.Key("ctrl+o");
    EXPECT_TRUE(m_desktop.WaitFocusedWindow("Open", std::chrono::milliseconds(8000)).has_value())
        << "Ctrl+O opens no file dialog after the open; the keyboard is with window "
        << m_desktop.FocusWindow();
    m_desktop.Key("Escape");
}

}  // namespace
