// A modal box stays above the program's tool windows also when one of them shows while the box is
// up: the box keeps the top of the stack and the keyboard. Run on a desktop of its own with a
// window manager (the stacking is the manager's).
#include "tests/support/DesktopSession.h"

#include <gtest/gtest.h>

namespace
{

using testsupport::DesktopSession;

TEST(ModalStackingTest, AToolWindowShownWhileABoxIsUpStaysUnderTheBox)
{
    DesktopSession desktop;
    ASSERT_TRUE(desktop.Start()) << desktop.Error();
    ASSERT_TRUE(desktop.Launch(TESSARIN_MODAL_STACKING_PROBE));
    const auto box = desktop.WaitFocusedWindow("Probe box");
    ASSERT_TRUE(box) << desktop.ProgramOutput();
    ASSERT_TRUE(desktop.WaitWindow("Probe readout")) << "the tool window does not show";
    desktop.Settle(std::chrono::milliseconds(1000));

    const std::vector<testsupport::DesktopWindow> stacking = desktop.Stacking();
    ASSERT_FALSE(stacking.empty());
    EXPECT_EQ(stacking.back().id, box->id) << "the box lies under \"" << stacking.back().title << "\"";
    EXPECT_EQ(desktop.FocusWindow(), box->id) << "the box does not have the keyboard";
    desktop.Key("Return");
    EXPECT_EQ(desktop.WaitExit(DesktopSession::kWait), 0) << "the box's answer does not reach it";
}

}  // namespace
