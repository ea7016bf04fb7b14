// The plot's tools as a person uses them: Tessarin measuring a 1 kHz sine from ALSA's file device
// on a desktop of its own; the live curve stored by the toolbar's "Overlay #1" button, the
// workspace saved and opened again through the File menu and the stored curve looked for on the
// screen; a label put on the plot by the right-click menu and read on the black plot background
// chosen in the "Display properties"; overlay numbers typed into the overlay dialogs.
#include "tests/app/TessarinDesktopFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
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
    ASSERT_TRUE(Launch());
    // The readout and the statistics lie over the plot.
    ASSERT_NO_FATAL_FAILURE(CloseWindowsOverThePlot());
    const auto plot = testsupport::WaitPlot(m_desktop);
    ASSERT_TRUE(plot);

    // A double click beside the plot area opens the sheet; its "color" page takes "black".
    m_desktop.DoubleClick(plot->x + 20, plot->CenterY());
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("Display properties"));
    ASSERT_TRUE(m_desktop.ClickControl("color", "Display properties"));
    ASSERT_TRUE(m_desktop.ClickControl("black", "Display properties"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", "Display properties"));
    ASSERT_TRUE(m_desktop.WaitWindowGone("Display properties"));
    m_desktop.Settle(1000ms);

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
    const auto typeAndOk = [&](const std::string& typed)
    {
        // The dialog's controls are listed a moment after its window shows.
        std::optional<DesktopControl> spin;
        ASSERT_TRUE(DesktopSession::WaitUntil([&] { return (spin = field()).has_value(); }, 5s))
            << "no overlay field";
        m_desktop.Click(spin->x + 10, spin->CenterY());
        m_desktop.Key("ctrl+a");
        m_desktop.Type(typed);
        m_desktop.Settle();
        ASSERT_TRUE(m_desktop.ClickControl("OK", "save"));
    };
    const std::string refusal = "Please enter an integer between 1 and 10.";
    for (const std::string typed : {"11", "0", "abc"})
    {
        SCOPED_TRACE("typed " + typed);
        ASSERT_NO_FATAL_FAILURE(typeAndOk(typed));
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

}  // namespace
