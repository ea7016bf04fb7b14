// The plot's overlays as a person keeps them: Tessarin measuring a 1 kHz sine from ALSA's file
// device on a desktop of its own, the live curve stored by the toolbar's "Overlay #1" button, the
// workspace saved and opened again through the File menu, and the stored curve looked for on the
// screen and switched by the View menu.
#include "tests/app/TessarinDesktopFixture.h"

#include <gtest/gtest.h>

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

class PlotToolsDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    void SetUp() override
    {
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "no ALSA configuration on this machine";
        ASSERT_TRUE(testsupport::CaptureSine(m_alsa, m_home, {.seconds = 90, .frequency = 1000.0}));
        TessarinDesktopFixture::SetUp();
    }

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

}  // namespace
