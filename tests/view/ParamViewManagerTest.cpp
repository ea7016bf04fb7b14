/*
 * Drives the manager of the parameter windows with fake windows, so that creating, updating,
 * arranging, saving and restoring them can be checked without a screen. The manager asks a factory
 * for each window and owns the result; the tests keep plain pointers to look at position,
 * visibility and repaints. Measured results go in through UpdateAll, which fills the title and
 * meter of a window's state and repaints the window. Placement and meter options travel through
 * the view settings, in one test by way of a serialised archive. The factory has to be set before
 * the first window is added or restored.
 */
#include "view/ParamViewManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "common/settings/WindowSettings.h"
#include "display/settings/ViewSettings.h"
#include "platform/Archive.h"

namespace
{

// A window that remembers where it is and how often it was painted.
class FakeParamViewWindow : public CParamViewWindow
{
public:
    void ShowWindow() override { m_bShown = true; }
    bool IsWindowShown() const override { return m_bShown; }
    void Repaint() override { ++m_nRepaints; }
    void GetPlacement(int& x, int& y, int& width, int& height) const override
    {
        x = m_x;
        y = m_y;
        width = m_width;
        height = m_height;
    }
    void SetPlacement(int x, int y, int width, int height) override
    {
        m_x = x;
        m_y = y;
        m_width = width;
        m_height = height;
    }
    bool m_bShown = false;
    int m_nRepaints = 0;
    // The size of 160 × 60 at 0, 0 counts as "where the window was made": the arranging and
    // clamping tests rely on these numbers.
    int m_x = 0, m_y = 0, m_width = 160, m_height = 60;
};

class ParamViewManagerTest : public ::testing::Test
{
protected:
    ParamViewManagerTest()
    {
        m_manager.SetWindowFactory(
            [this](CParamViewState&)
            {
                auto window = std::make_unique<FakeParamViewWindow>();
                // The pointer is noted before ownership leaves with the return value. It is valid
                // only as long as the manager keeps the window.
                m_windows.push_back(window.get());
                return window;
            });
    }
    // The cast is correct because the factory above makes no other kind of window.
    FakeParamViewWindow& Window(int i) { return *static_cast<FakeParamViewWindow*>(m_manager.GetWindow(i)); }

    CParamViewManager m_manager;
    std::vector<FakeParamViewWindow*> m_windows;
};

TEST_F(ParamViewManagerTest, SixteenAtMost)
{
    // AddParamView returns the number of windows after the call, so a refused one shows as an
    // unchanged 16.
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(m_manager.AddParamView(), i);
    EXPECT_EQ(m_manager.AddParamView(), 16);
    EXPECT_EQ(m_windows.size(), 16u) << "the 17th window is never made";
    EXPECT_TRUE(Window(15).m_bShown);
    m_manager.RemoveAll();
    EXPECT_EQ(m_manager.GetCount(), 0);
}

TEST_F(ParamViewManagerTest, UpdateShowsTheParameterAndItsChannel)
{
    m_manager.AddParamView();
    CParamViewState& state = m_manager.GetState(0);
    EXPECT_EQ(state.nParameter, 2);
    CParamResults results;
    // Index 1 is the second channel, shown as "2:" in the title. The ratio 0.01 is an amplitude:
    // 20 × log10(0.01) = -40 dB.
    results.m_adThdN[1] = 0.01;
    state.nChannel = 1;
    m_manager.UpdateAll(results);
    EXPECT_EQ(state.strTitle, "2:THD+N");
    EXPECT_EQ(state.meter.strValueText, "-40.00dB");
    EXPECT_EQ(state.meter.bValid, 1);
    EXPECT_EQ(Window(0).m_nRepaints, 1);
    // A parameter change resets the readings and the scale.
    state.meter.dMinimum = -50.0;
    // Parameter 3 shows the same stored ratio as a percentage, 0.01 as 1.0000%, with no new
    // measurement in between.
    state.nParameter = 3;
    m_manager.UpdateAll(results);
    EXPECT_EQ(state.meter.dMinimum, MeterState::kNoReading);
    EXPECT_EQ(state.scale.nScaleMode, ParamScale::kLinearPercent);
    EXPECT_EQ(state.meter.strValueText, "1.0000%");
    // LEQ presets its readings from LEQ min and max.
    results.m_adLeq[1] = 0.01;
    results.m_adLeqMin[1] = 0.001;
    results.m_adLeqMax[1] = 0.1;
    state.nParameter = 17;
    m_manager.UpdateAll(results);
    EXPECT_EQ(state.meter.nMinUpdateMode, 2);
    // LEQ values are powers, so the factor is 10: 0.001 gives -30 dB and 0.1 gives -10 dB. Both
    // come from the results and not from the values painted so far.
    EXPECT_DOUBLE_EQ(state.meter.dMinimum, -30.0);
    EXPECT_DOUBLE_EQ(state.meter.dMaximum, -10.0);
}

TEST_F(ParamViewManagerTest, ArrangeLinesUpTheShownWindows)
{
    m_manager.AddParamView();
    m_manager.AddParamView();
    m_manager.AddParamView();
    // A window's own width decides where the next one starts, so arranging must move windows
    // without resizing them.
    Window(1).m_width = 200;
    Window(2).m_bShown = false;
    m_manager.ArrangeSideBySide(100, 40);
    EXPECT_EQ(Window(0).m_x, 100);
    // The first window starts at 100 and is 160 wide, which puts the second at 260.
    EXPECT_EQ(Window(1).m_x, 260);
    EXPECT_EQ(Window(1).m_y, 40);
    EXPECT_EQ(Window(1).m_width, 200);
    EXPECT_EQ(Window(2).m_x, 0) << "a hidden window stays";
}

TEST_F(ParamViewManagerTest, SavedWorkspaceRestoresTheWindows)
{
    m_manager.AddParamView();
    m_manager.AddParamView();
    // The second window gets the unusual values, so a restore that mixed up the slots or kept the
    // defaults would be noticed.
    CParamViewState& second = m_manager.GetState(1);
    second.nParameter = 38;
    second.nChannel = 3;
    second.meter.bBarEnable = 1;
    second.meter.dScaleMin = -180.0;
    second.meter.dScaleMax = 180.0;
    second.meter.crBackground = 0x102030;
    second.meter.nFontSize = 24;
    second.meter.strLabel = "Phase";
    Window(1).SetPlacement(300, 200, 180, 70);

    CViewSettings settings;
    // Two windows are saved, so slot 5 is beyond them. If its flag survived, the restore would
    // make three windows instead of two.
    settings.m_ParamViews[5].m_bInUse = 1;  // a stale slot is cleared by the save
    m_manager.SaveToSettings(settings);
    CArchive store;
    settings.Serialize(store);
    // The flush comes before the buffer is read, so that bytes still held by the archive are in
    // it.
    store.Flush();
    CViewSettings loaded;
    CArchive load(store.Buffer());
    loaded.Serialize(load);

    // A second manager with its own factory makes sure that what is found afterwards came from the
    // archive and not from the first one.
    CParamViewManager restored;
    std::vector<FakeParamViewWindow*> windows;
    restored.SetWindowFactory(
        [&windows](CParamViewState&)
        {
            auto window = std::make_unique<FakeParamViewWindow>();
            windows.push_back(window.get());
            return window;
        });
    restored.RestoreFromSettings(loaded);
    ASSERT_EQ(restored.GetCount(), 2);
    const CParamViewState& back = restored.GetState(1);
    EXPECT_EQ(back.nParameter, 38);
    EXPECT_EQ(back.nChannel, 3);
    EXPECT_EQ(back.meter.bBarEnable, 1);
    EXPECT_EQ(back.meter.dScaleMin, -180.0);
    EXPECT_EQ(back.meter.crBackground, 0x102030u);
    EXPECT_EQ(back.meter.nFontSize, 24);
    EXPECT_EQ(back.meter.strLabel, "Phase");
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1]->m_x, 300);
    EXPECT_EQ(windows[1]->m_width, 180);
    EXPECT_TRUE(windows[1]->m_bShown);
    // The restore changes the settings passed to it, so the same object cannot be used to restore
    // the windows a second time.
    for (const CParamView_settings& slot : loaded.m_ParamViews)
        EXPECT_EQ(slot.m_bInUse, 0) << "used flags are cleared after the restore";
}

// A workspace is a file anyone can edit: rectangles at the ends of the 32-bit range would overflow
// the width and height (the undefined-behaviour sanitiser aborts). Each is held to screen
// coordinates first: a window opens at the held rectangle, or where it was made when nothing of a
// size is left.
TEST_F(ParamViewManagerTest, StoredRectanglesAreClampedBeforeAnyArithmetic)
{
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // The limit applies to both signs, so the widest window that can result is 2 × kFar, from
    // -kFar to kFar.
    constexpr int kFar = static_cast<int>(kMaxWindowCoordinate);
    struct Case
    {
        WindowRect stored;
        int x, width, height;  // where the window is afterwards
    };
    // The third row shows why the size is checked after clamping: left becomes kFar and right
    // -kFar, a negative width, so the window keeps its 160 × 60. The fourth collapses to a single
    // point with no size. The last lies within the limits and passes unchanged: 200 + 500 = 700
    // wide and 300 + 400 = 700 high.
    const Case cases[] = {
        {{kMin, 0, kMax, 100}, -kFar, 2 * kFar, 100},  // width past 32 bits
        {{0, kMin, 100, kMax}, 0, 100, 2 * kFar},      // height past 32 bits
        {{kMax, 0, kMin, 100}, 0, 160, 60},            // inverted across the whole range
        {{kMin, kMin, kMin, kMin}, 0, 160, 60},
        {{-500, -400, 200, 300}, -500, 700, 700},  // partly off the screen, but a size
    };
    CViewSettings settings;
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        settings.m_ParamViews[i].m_bInUse = 1;
        settings.m_ParamViews[i].m_Placement.m_rect = cases[i].stored;
    }
    m_manager.RestoreFromSettings(settings);
    // Windows are made in slot order, so window i belongs to case i; the count is asserted first
    // because the loop indexes by it.
    ASSERT_EQ(m_windows.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        const FakeParamViewWindow& window = *m_windows[i];
        EXPECT_TRUE(window.m_bShown);
        EXPECT_EQ(window.m_x, cases[i].x);
        EXPECT_EQ(window.m_width, cases[i].width);
        EXPECT_EQ(window.m_height, cases[i].height);
    }
}

}  // namespace
