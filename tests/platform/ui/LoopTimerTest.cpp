#include "platform/ui/LoopTimer.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <memory>

#include "tests/support/WxEnvironment.h"

namespace
{

class LoopTimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display";
        // A window that counts the idle turns the toolkit hands out.
        m_pWindow = new wxFrame(nullptr, wxID_ANY, "idle turns");
        m_pWindow->Bind(wxEVT_IDLE,
                        [this](wxIdleEvent& event)
                        {
                            ++m_nIdleTurns;
                            event.Skip();
                        });
        // What is pending from before is handled before anything is counted.
        wxTheApp->Yield(true);
        m_nIdleTurns = 0;
    }

    void TearDown() override
    {
        if (m_pWindow)
            m_pWindow->Destroy();
        wxTheApp->Yield(true);
    }

    wxFrame* m_pWindow = nullptr;
    int m_nIdleTurns = 0;
};

constexpr int kTicks = 15;
constexpr int kPeriodMs = 20;

// The ticks arrive in the running main loop; the toolkit's idle turn comes with each tick of a
// toolkit timer, and not with the loop timer's.
TEST_F(LoopTimerTest, TicksWithoutTheToolkitsIdleTurn)
{
    int ticks = 0;
    wxEventLoop loop;
    platform::ui::LoopTimer timer(
        [&]
        {
            if (++ticks == kTicks)
                loop.Exit();
        });
    timer.Start(kPeriodMs);
    EXPECT_TRUE(timer.IsRunning());
    loop.Run();
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(ticks, kTicks);
    EXPECT_LE(m_nIdleTurns, 3) << "idle turns for " << kTicks << " ticks";

    // The same with a toolkit timer: the turns this timer spares.
    int toolkitTicks = 0;
    m_nIdleTurns = 0;
    wxEventLoop toolkitLoop;
    wxTimer toolkitTimer;
    toolkitTimer.Bind(wxEVT_TIMER,
                      [&](wxTimerEvent&)
                      {
                          if (++toolkitTicks == kTicks)
                              toolkitLoop.Exit();
                      });
    toolkitTimer.Start(kPeriodMs);
    toolkitLoop.Run();
    toolkitTimer.Stop();
    EXPECT_GE(m_nIdleTurns, kTicks - 1);
}

// A tick that stops the timer is its last; a timer started again ticks again; a timer destroyed
// while running ticks no more.
TEST_F(LoopTimerTest, StopsInATickStartsAgainAndEndsWithItsOwner)
{
    int ticks = 0;
    wxEventLoop loop;
    platform::ui::LoopTimer timer(
        [&]
        {
            ++ticks;
            timer.Stop();
            if (loop.IsRunning())
                loop.Exit();
        });
    timer.Start(kPeriodMs);
    loop.Run();
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timer.IsRunning());

    // Started again, it ticks again; a later turn of the loop sees no more ticks.
    timer.Start(kPeriodMs);
    wxEventLoop again;
    wxTimer endAgain;
    endAgain.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { again.Exit(); });
    endAgain.StartOnce(10 * kPeriodMs);
    again.Run();
    EXPECT_EQ(ticks, 2);

    int orphanTicks = 0;
    auto running = std::make_unique<platform::ui::LoopTimer>([&] { ++orphanTicks; });
    running->Start(1);
    running.reset();
    wxEventLoop after;
    wxTimer endAfter;
    endAfter.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { after.Exit(); });
    endAfter.StartOnce(5 * kPeriodMs);
    after.Run();
    EXPECT_EQ(orphanTicks, 0);
}

}  // namespace
