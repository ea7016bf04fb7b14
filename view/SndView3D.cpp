// The measurement window's 3D waterfall: switching the window of the live spectrum on and off, its
// screenshots and pausing it.
#include <filesystem>
#include <fstream>
#include <mutex>

#include "common/TextFormatting.h"
#include "display/ThreeDWindow.h"
#include "display/WaterfallScene.h"
#include "engine/SoundIn.h"
#include "platform/Places.h"
#include "texts/TextTable.h"
#include "view/SndView.h"
#include "view/ViewFrame.h"

namespace
{
constexpr const char* kLogoFile = "HLV_logo.jpg";
constexpr const char* kLogoMessage =
    "Can't open file HLV_logo.jpg\nPlease make sure that this file is in the directory";
constexpr int kScreenshotFolder = 1004;
constexpr int kTextNoImpulse = 16;
constexpr int kWaterfallRestartMs = 200;
}  // namespace

// Returns an empty string when the values are acceptable, otherwise the message to show. The y
// limits may be negative: -60 to 0 passes, while an x range of -1 to 100 is refused.
std::string CheckWaterfallSettings(const WaterfallSettingsValues& values)
{
    if (values.xMin < 0.0f || values.xMax < 0.0f)
        return "x-axis limits must be not negative";
    // The negated comparison also refuses equal limits (20 to 20) and NaN, which slips through the
    // test for negative values because every ordered comparison with NaN is false.
    if (!(values.xMax > values.xMin))
        return "x-axis maximum must be larger than minimum";
    if (!(values.yMax > values.yMin))
        return "y-axis maximum must be larger than minimum";
    return {};
}

// Gives 1 or -1, so callers test for a negative result. It only tries to open the file; the
// contents are not read.
int CSndView::CheckLogoImage()
{
    std::ifstream logo(platform::ProgramFolder() / kLogoFile, std::ios::binary);
    return logo.is_open() ? 1 : -1;
}

int CSndView::Pause3DViewer(int pause)
{
    return g_p3DWindow != nullptr ? g_p3DWindow->Pause(pause != 0) : 0;
}

// Acts as a toggle and is also the close callback passed to Open3DWindow: with the live flag set a
// call closes, otherwise it tries to open.
void CSndView::On3DViewer()
{
    // The live waterfall window this window opened closes first (its close request comes here too).
    if (!(m_b3DWindowOpen && m_engine.m_b3DWaterfall) && ToggleImpulse3DView())
        return;
    if (m_engine.m_b3DWaterfall)
    {
        // Cleared here as well because Close3DViewer returns before its own reset when this window
        // has no 3D window open.
        m_engine.m_b3DWaterfall = 0;
        Close3DViewer();
        return;
    }
    // Another window may own the 3D window (its owner closes it).
    if (g_p3DWindow != nullptr && !m_b3DWindowOpen)
        return;
    if (CheckLogoImage() < 0)
    {
        m_engine.m_b3DWaterfall = 0;
        m_pPlot->m_waterfall.m_bLive = 0;
        m_pPlot->m_waterfall.m_bTimeSignal = 0;
        if (CViewFrame* frame = Frame())
            frame->ShowMessage(kLogoMessage);
        return;
    }
    if (m_pWindow == nullptr ||
        !m_pWindow->Open3DWindow([this] { On3DViewer(); }, [this] { On3DScreenshotRequest(); }))
        return;
    // The state changes only after the window has opened, so a failed open leaves the flags as
    // they were.
    m_b3DWindowOpen = true;
    m_engine.m_b3DWaterfall = 1;
    m_pPlot->m_waterfall.m_nStyle = m_engine.Get3dStyleWord();
    m_pPlot->m_waterfall.m_bLive = 1;
    // The next paint sets the window's ranges and sends the first row.
    m_pPlot->m_bDataDirty = 1;
}

void CSndView::Close3DViewer()
{
    // The worker writes into the window: it ends before the window goes.
    m_pPlot->m_waterfall.Stop();
    m_pPlot->m_waterfall.m_bLive = 0;
    if (!m_b3DWindowOpen)
        return;
    // Close3DViewer can be called repeatedly: once this flag is down, a further call stops the
    // feed and returns above without closing the window again.
    m_b3DWindowOpen = false;
    m_engine.m_b3DWaterfall = 0;
    if (m_pWindow)
        m_pWindow->Close3DWindow();
}

int CSndView::On3DScreenshotRequest()
{
    if (!m_b3DWindowOpen || m_pWindow == nullptr)
        return 0;
    CViewFrame* frame = Frame();
    const std::string folder = frame ? frame->GetDataFolder(kScreenshotFolder) : std::string();
    if (folder.empty())
        return 0;
    std::error_code error;
    // The error_code overload reports failure without throwing, and a folder that already exists
    // is no error. The save is attempted either way.
    std::filesystem::create_directories(folder, error);
    m_pWindow->Save3DScreenshot(folder + "/3D_" + MakeCurrentTimeStamp() + ".bmp");
    return 0;
}

void CSndView::SetImpulseTimeRange(double startTime, double endTime)
{
    CWaterfallFeed& feed = m_pPlot->m_waterfall;
    // An unchanged range returns early, so the feed's state and the scene's axes are not reset
    // needlessly.
    if (feed.m_dStartTime == startTime && feed.m_dEndTime == endTime)
        return;
    feed.m_dStartTime = startTime;
    feed.m_dEndTime = endTime;
    feed.m_bFedOnce = 0;
    if (g_p3DWindow != nullptr)
    {
        // The scene's mutex is held while the axes flag is changed.
        std::lock_guard lock(g_p3DWindow->Scene().m_mutex);
        g_p3DWindow->Scene().m_bAxesValid = 0;
    }
}

// Describes the held impulse by pointing at channel 0 instead of copying samples. Without an
// impulse, or with a sample rate that is not positive, the record becomes zeros and a null
// pointer. With 48000 frames held, both counts are 48000.
void CSndView::RefreshWaterfallRecord()
{
    WaterfallTimeSignal& record = m_waterfallRecord;
    const bool held = m_impulse.IsHeld() && m_impulse.m_dSampleRate > 0.0;
    record.sequence = held ? static_cast<std::uint32_t>(m_impulse.m_nId) : 0;
    record.sampleRate = held ? m_impulse.m_dSampleRate : 0.0;
    record.sampleCount = held ? m_impulse.m_nFrames : 0;
    record.samples = held ? m_impulse.Channel(0) : nullptr;
    record.validCount = held ? m_impulse.m_nFrames : 0;
}

void CSndView::ToggleWaterfall()
{
    // While the live flag is set, the 3D window belongs to On3DViewer, so this toggle leaves it
    // alone.
    if (m_engine.m_b3DWaterfall)
        return;
    CWaterfallFeed& feed = m_pPlot->m_waterfall;
    if (m_b3DWindowOpen)
    {
        Close3DViewer();
        return;
    }
    // Another window owns the 3D window.
    if (g_p3DWindow != nullptr)
        return;
    CViewFrame* frame = Frame();
    if (!m_impulse.IsHeld())
    {
        if (frame)
            frame->ShowMessage(GetText(kTextNoImpulse));
        return;
    }
    if (CheckLogoImage() < 0)
    {
        feed.m_bLive = 0;
        feed.m_bTimeSignal = 0;
        if (frame)
            frame->ShowMessage(kLogoMessage);
        return;
    }
    CPlotRange& range = m_pPlot->m_spareRange;
    range.m_dXMin = m_engine.m_dWaterfallXMin;
    range.m_dXMax = m_engine.m_dWaterfallXMax;
    range.m_bXLog = m_engine.m_bWaterfallLogX;
    range.m_dYMin = m_engine.m_dWaterfallYMin;
    range.m_dYMax = m_engine.m_dWaterfallYMax;
    RefreshWaterfallRecord();
    // The feed keeps the address of a member, so a later RefreshWaterfallRecord changes what it
    // sees without setting this pointer again.
    feed.m_pRecord = &m_waterfallRecord;
    feed.m_nStyle = m_engine.Get3dStyleWord();
    feed.m_nFedSequence = 0xFFFFFFFF;
    feed.m_bFedOnce = 0;
    if (m_pWindow == nullptr ||
        !m_pWindow->Open3DWindow([this] { ToggleWaterfall(); }, [this] { On3DScreenshotRequest(); }))
        return;
    // m_b3DWindowOpen is shared with the live mode, but m_b3DWaterfall stays 0 here; that
    // difference lets the next call reach the closing branch.
    m_b3DWindowOpen = true;
    feed.m_bTimeSignal = 1;
    m_pPlot->m_bDataDirty = 1;
    m_pWindow->Invalidate();
}

void CSndView::OnWaterfallSettings()
{
    CWaterfallFeed& feed = m_pPlot->m_waterfall;
    WaterfallSettingsValues values;
    values.xLog = m_engine.m_bWaterfallLogX;
    values.xMin = static_cast<float>(m_engine.m_dWaterfallXMin);
    values.xMax = static_cast<float>(m_engine.m_dWaterfallXMax);
    values.yMin = static_cast<float>(m_engine.m_dWaterfallYMin);
    values.yMax = static_cast<float>(m_engine.m_dWaterfallYMax);
    values.start = feed.m_dStartTime;
    values.stop = feed.m_dEndTime;
    values.yLog = feed.m_bDecibel;
    values.invert = feed.m_bReverse;
    if (m_pWindow == nullptr)
        return;
    // The same values object goes back to the dialog after a refused entry, so the user's input is
    // kept. Cancelling returns before anything is stored.
    for (;;)
    {
        if (!m_pWindow->EditWaterfallSettings(values))
            return;
        const std::string problem = CheckWaterfallSettings(values);
        if (problem.empty())
            break;
        if (CViewFrame* frame = Frame())
            frame->ShowMessage(problem);
    }
    m_engine.m_bWaterfallLogX = values.xLog;
    // The limits passed through float, so a stored 0.1 comes back as about 0.1000000015 even if
    // the user left it alone.
    m_engine.m_dWaterfallXMin = values.xMin;
    m_engine.m_dWaterfallXMax = values.xMax;
    m_engine.m_dWaterfallYMin = values.yMin;
    m_engine.m_dWaterfallYMax = values.yMax;
    // Worked out before closing, because Close3DViewer clears m_b3DWindowOpen and the restart
    // decision below still needs the answer.
    const bool timeSignalOpen = m_b3DWindowOpen && feed.m_bTimeSignal && g_p3DWindow != nullptr;
    // The worker reads the time range and scale when it starts: it ends before they change.
    if (timeSignalOpen)
    {
        // The camera is read while the window still exists; RestartWaterfall puts it back into the
        // new one.
        m_waterfallCamera = g_p3DWindow->GetCamera();
        Close3DViewer();
    }
    feed.m_dStartTime = values.start;
    feed.m_dEndTime = values.stop;
    feed.m_bDecibel = values.yLog;
    feed.m_bReverse = values.invert;
    // Reopening is left to the timer; if it cannot be set, the restart happens at once.
    if (timeSignalOpen && m_pWindow != nullptr &&
        !m_pWindow->SetTimer(kTimerWaterfallRestart, kWaterfallRestartMs))
        RestartWaterfall();
}

void CSndView::RestartWaterfall()
{
    // ToggleWaterfall would close a window that was opened again during the delay, so an open one
    // ends the restart.
    if (m_b3DWindowOpen)
        return;
    ToggleWaterfall();
    // The toggle can return without opening, for instance when no impulse is held, so the camera
    // is restored only if a window is there.
    if (m_b3DWindowOpen && g_p3DWindow != nullptr)
        g_p3DWindow->SetCamera(m_waterfallCamera);
}
