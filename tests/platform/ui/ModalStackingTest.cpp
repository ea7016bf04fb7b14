// A modal box stays above the program's tool windows and its dialogs without a parent: those there
// before it, one clicked while the box is up, one that shows while it is up. The box keeps the top
// of the stack and the keyboard; after the answer the tool window stays on top again. Run on a
// desktop of its own with a window manager (the stacking is the manager's).
#include "tests/support/DesktopSession.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

using testsupport::DesktopSession;
using testsupport::DesktopWindow;

class ModalStackingTest : public ::testing::Test
{
protected:
    // The box is on top and has the keyboard.
    void ExpectBoxOnTop(const DesktopWindow& box, const char* when)
    {
        const std::vector<DesktopWindow> stacking = m_desktop.Stacking();
        ASSERT_FALSE(stacking.empty());
        EXPECT_EQ(stacking.back().id, box.id)
            << when << ": the box lies under \"" << stacking.back().title << "\"";
        EXPECT_EQ(m_desktop.FocusWindow(), box.id) << when << ": the box does not have the keyboard";
    }

    // Answers the box and checks that the tool window lies above the raised main window again.
    void AnswerAndExpectToolOnTop(const DesktopWindow& tool)
    {
        m_desktop.Key("Return");
        ASSERT_TRUE(m_desktop.WaitWindow("Stacking probe answered")) << "the box's answer does not reach it";
        m_desktop.Settle(std::chrono::milliseconds(1000));
        EXPECT_TRUE(m_desktop.LiesAbove(tool.title, "Stacking probe answered"))
            << "the tool window no longer stays on top";
        EXPECT_TRUE(m_desktop.LiesAbove("Probe early", "Stacking probe answered"))
            << "the dialog shown before the main window went under it";
    }

    // Starts the probe and asks its question with a click in its main window.
    std::optional<DesktopWindow> LaunchAndAsk(const std::vector<std::string>& args)
    {
        if (!m_desktop.Start() || !m_desktop.Launch(TESSARIN_MODAL_STACKING_PROBE, {}, args))
            return std::nullopt;
        if (!m_desktop.WaitWindow("Stacking probe") || !m_desktop.WaitWindow("Probe measurements"))
            return std::nullopt;
        m_desktop.Settle(std::chrono::milliseconds(500));
        EXPECT_TRUE(m_desktop.LiesAbove("Probe early", "Stacking probe"))
            << "the dialog shown before the main window is under it";
        // A click the program was not ready for yet is made again, as a person would; where the
        // manager has put the window by then.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            m_desktop.Settle(std::chrono::milliseconds(500));
            const auto frame = m_desktop.WaitWindow("Stacking probe");
            if (!frame)
                return std::nullopt;
            m_desktop.Click(frame->x + 20, frame->y + frame->height - 20);
            if (const auto box = m_desktop.WaitFocusedWindow("Probe box", std::chrono::seconds(5)))
                return box;
        }
        return std::nullopt;
    }

    DesktopSession m_desktop;
};

TEST_F(ModalStackingTest, ToolWindowsThereBeforeTheBoxOrClickedWhileItIsUpStayUnderIt)
{
    const auto box = LaunchAndAsk({});
    ASSERT_TRUE(box) << m_desktop.Error() << m_desktop.ProgramOutput();
    const auto tool = m_desktop.WaitWindow("Probe readout");
    ASSERT_TRUE(tool);
    m_desktop.Settle(std::chrono::milliseconds(1000));
    ExpectBoxOnTop(*box, "at first");

    // A person clicks the readout beside the box, then the box again.
    const DesktopWindow current = *m_desktop.WaitWindow("Probe readout");
    m_desktop.Click(current.x + current.width / 2, current.y + current.height / 2);
    m_desktop.Settle(std::chrono::milliseconds(1000));
    m_desktop.Activate(box->id);
    m_desktop.Settle(std::chrono::milliseconds(500));
    ExpectBoxOnTop(*box, "after a click on the tool window");
    AnswerAndExpectToolOnTop(*tool);
    m_desktop.Terminate();
}

TEST_F(ModalStackingTest, WindowsShownWhileABoxIsUpStayUnderItAndLeaveItTheKeyboard)
{
    const auto box = LaunchAndAsk({"later"});
    ASSERT_TRUE(box) << m_desktop.Error() << m_desktop.ProgramOutput();
    const auto tool = m_desktop.WaitWindow("Probe readout");
    ASSERT_TRUE(tool) << "the tool window does not show";
    m_desktop.Settle(std::chrono::milliseconds(1000));
    ExpectBoxOnTop(*box, "after the windows showed");
    AnswerAndExpectToolOnTop(*tool);
    m_desktop.Terminate();
}

}  // namespace
