// The 3D waterfall in full screen as a person uses it: Tessarin on a desktop of its own, Plug-Ins >
// 3D viewer, Space held in the 3D window, then Esc, with the screen looked at in between.
#include "tests/app/TessarinDesktopFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;

constexpr const char* kMainTitle = "Halvek - ";
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

class ThreeDFullScreenDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    void SetUp() override { SetUpWithSine({.seconds = 4}); }

    // The program's window that covers the whole screen, if one does.
    std::optional<DesktopWindow> FullScreenWindow()
    {
        for (const DesktopWindow& window : m_desktop.Windows())
            if (window.x == 0 && window.y == 0 && window.width == kScreenWidth &&
                window.height == kScreenHeight)
                return window;
        return std::nullopt;
    }
    // Tessarin, Plug-Ins > 3D viewer, a click into the drawing and Space held as a person holds it.
    void OpenTheViewerAndHoldSpace()
    {
        ASSERT_TRUE(Launch());
        ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "3D viewer"}, kMainTitle));
        const auto window = m_desktop.WaitWindow("3D");
        ASSERT_TRUE(window.has_value());
        // Mesa's software renderer under the virtual server: its warning, answered.
        if (m_desktop.WaitControl("OK", "Halvek", 5s))
            m_desktop.ClickControl("OK", "Halvek");
        m_desktop.Settle(1000ms);
        m_desktop.Click(window->x + window->width * 3 / 4, window->y + window->height / 4);
        // The key goes to the window that holds the keyboard: the 3D window, once the click gave it.
        ASSERT_TRUE(m_desktop.WaitFocus(*window)) << "the 3D window does not take the keyboard";
        m_desktop.Key("space", 120ms);
    }
};

// Space once ended the whole program with an X error (the frame that switched showed the buffers
// of the surface it had left); the full-screen window was also the default size, and it took no
// keys, so Esc could not leave it.
TEST_F(ThreeDFullScreenDesktopTest, SpaceShowsTheWaterfallOnTheWholeScreenAndEscapeBringsTheWindowBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheViewerAndHoldSpace());
    m_desktop.Settle(1500ms);
    ASSERT_TRUE(m_desktop.Running()) << m_desktop.ProgramOutput();
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return FullScreenWindow().has_value(); }))
        << "no window covers the screen";
    m_desktop.Settle(1000ms);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("3d-full-screen.png")));
    // The scene on the whole screen, above the program's other windows: mostly its white
    // background (the main window's grey workspace shows nowhere), with its dark floor grid.
    const auto fullScreen = FullScreenWindow();
    ASSERT_TRUE(fullScreen.has_value());
    EXPECT_EQ(m_desktop.Stacking().back().id, fullScreen->id);
    int white = 0, dark = 0, workspace = 0;
    for (const unsigned pixel : m_desktop.Pixels(*fullScreen))
    {
        const unsigned r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        white += pixel == 0xFFFFFFu ? 1 : 0;
        dark += r < 60 && g < 60 ? 1 : 0;
        workspace += r == g && g == b && r >= 0x78 && r <= 0x88 ? 1 : 0;
    }
    EXPECT_GT(white, kScreenWidth * kScreenHeight / 5);
    EXPECT_GT(dark, 10000);
    EXPECT_LT(workspace, kScreenWidth * kScreenHeight / 20);

    // Esc leaves full screen; the 3D window goes on drawing, the program runs.
    ASSERT_TRUE(m_desktop.WaitFocus(*fullScreen)) << "the full screen does not take the keyboard";
    m_desktop.Key("Escape", 120ms);
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !FullScreenWindow().has_value(); }))
        << "the full screen stays";
    m_desktop.Settle(1000ms);
    EXPECT_TRUE(m_desktop.WaitWindow("3D").has_value());
    EXPECT_TRUE(m_desktop.Running()) << m_desktop.ProgramOutput();
    EXPECT_TRUE(m_desktop.Screenshot(Picture("3d-after-full-screen.png")));
}

// A screen wider than the renderer can draw (Mesa's software renderer draws at most 16384 pixels
// a side): Space cannot take the waterfall to full screen, and a message says why; the view stays
// in its window and goes on drawing. Before, a black frame covered the screen without a word.
class ThreeDFullScreenTooWideDesktopTest : public ThreeDFullScreenDesktopTest
{
protected:
    static constexpr int kWideScreen = 17000;
    static constexpr int kLowScreen = 900;
    void SetUp() override
    {
        m_nScreenWidth = kWideScreen;
        m_nScreenHeight = kLowScreen;
        ThreeDFullScreenDesktopTest::SetUp();
    }
};

TEST_F(ThreeDFullScreenTooWideDesktopTest, SpaceTellsWhyTheWaterfallCannotFillTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheViewerAndHoldSpace());
    const auto message = testsupport::WaitText(m_desktop, "cannot be shown on the whole screen");
    ASSERT_TRUE(message.has_value()) << "no message tells why the full screen failed";
    EXPECT_NE(message->name.find("17000 x 900 pixels"), std::string::npos) << message->name;
    EXPECT_NE(message->name.find("at most"), std::string::npos) << message->name;
    EXPECT_NE(message->name.find("It stays in its window."), std::string::npos) << message->name;
    ASSERT_TRUE(m_desktop.ClickControl("OK"));
    m_desktop.Settle(1000ms);
    // No window covers the screen; the 3D window goes on drawing its white scene.
    for (const DesktopWindow& w : m_desktop.Windows())
        EXPECT_FALSE(w.width >= kWideScreen) << w.title << " covers the screen";
    const auto after = m_desktop.WaitWindow("3D");
    ASSERT_TRUE(after.has_value());
    ASSERT_TRUE(m_desktop.Running()) << m_desktop.ProgramOutput();
    int white = 0;
    EXPECT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            white = 0;
            for (const unsigned pixel : m_desktop.Pixels(*after))
                white += pixel == 0xFFFFFFu ? 1 : 0;
            return white > after->width * after->height / 5;
        }))
        << white << " white pixels of " << after->width * after->height;
    // Only one message: the key's release is not taken for another switch.
    m_desktop.Settle(1000ms);
    for (const testsupport::DesktopControl& control : m_desktop.Controls())
        EXPECT_EQ(control.name.find("cannot be shown on the whole screen"), std::string::npos)
            << "a second message";
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

}  // namespace
