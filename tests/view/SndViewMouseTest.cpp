// The plot's mouse and keys through the view's own handlers: the zoom box, undo and redo, zoom and
// pan by keys, markers, labels and lines, the 0 dB calibration, the legend's curve dialog, the
// reference curve, the measure rectangle and the right-click menus.
#include "ViewFixture.h"
#include "tests/support/PublishedDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "display/Annotation.h"
#include "texts/TextTable.h"
#include "view/CurveClipboard.h"

namespace
{

using viewtest::ViewFixture;
namespace cmd = view_command;
constexpr unsigned kLeft = view_mouse::kLeftButton;
constexpr unsigned kShift = view_mouse::kShift;
constexpr int kPoints = 512;

// The helpers work on the record that the view itself reads and writes: SetZoom fills it, the
// handlers change it, and Record takes a copy to compare. Tests call the handlers directly, so
// each step has finished before the next line looks at the result.
class SndViewMouse : public ViewFixture
{
protected:
    // A spectrum window with one live curve of kPoints bins at `level` (linear power), a plot area
    // of 640 x 400 and a zoom of x 1000..10000 Hz, y -100..0 dB on a linear x axis.
    CSndView& MakeSpectrumView(float level = 0.01f, int channels = 1)
    {
        m_engine.m_nAnalysisChannels = channels;
        CSndView& view = MakeView();
        m_engine.m_nDisplayLength = kPoints;
        // Two channels give 2 x 512 = 1024 values. They are all equal, so the peak and any single
        // bin read the same level and a test may look at whichever bin it likes.
        m_engine.m_spectrumDisplay.assign(static_cast<std::size_t>(channels) * kPoints, level);
        // Publishing comes after the fill. A test that refills the buffer later has to publish
        // again and set up the curves again, as the reference test does.
        testsupport::PublishDisplay(m_engine);
        view.RestartDisplay();
        view.SetupCurves();
        // With the zoom set next, one pixel is about 14 Hz wide (9000 / 640) and 0.25 dB high (100
        // / 400). The pixel positions in the tests can be read with these two numbers.
        view.GetPlot().SetPlotArea(0, 0, 640, 400);
        SetZoom(view, 1000.0, 10000.0, -100.0, 0.0, false);
        // One paint: the plot's columns hold the values the 0 dB operations read.
        const int processing = m_engine.m_bProcessingEnabled.exchange(1);
        // The newest window has the index size - 1. It is 0 in a test's first view and again after
        // m_views.clear().
        Window(static_cast<int>(m_views.size()) - 1).m_bPaint = true;
        Window(static_cast<int>(m_views.size()) - 1).DrawNow();
        // Processing was switched on just for the paint; the test gets the flag back as it was.
        m_engine.m_bProcessingEnabled.store(processing);
        return view;
    }
    static void SetZoom(CSndView& view, double xMin, double xMax, double yMin, double yMax, bool logX)
    {
        CAxisProp& record = view.GetSettings()->m_Axes;
        // The whole record is written before the restart, so the display starts again with the new
        // ranges and not with a mix of old and new ones.
        record.m_bLogX = logX ? 1 : 0;
        record.m_dXMin = xMin;
        record.m_dXMax = xMax;
        record.m_dYMin = yMin;
        record.m_dYMax = yMax;
        view.RestartDisplay();
        // A restart leaves the plot without a layout until the next paint. Without this call the
        // conversions between pixels and values would have no area to work on.
        view.GetPlot().SetPlotArea(0, 0, 640, 400);
    }
    static PlotPoint Pixel(const CSndView& view, double x, double y)
    {
        PlotPoint p;
        view.GetPlot().ValueToPixel(&p, x, y);
        return p;
    }
    // Plays a full drag in the order a real mouse gives: hover, press, move with the button held,
    // release. The release passes 0 because the button is no longer down by then. There is one
    // move between the ends, so the whole distance is covered in a single step.
    static void Drag(CSndView& view, PlotPoint from, PlotPoint to)
    {
        view.OnMouseMove(0, from.x, from.y);
        view.OnLButtonDown(kLeft, from.x, from.y);
        view.OnMouseMove(kLeft, to.x, to.y);
        view.OnLButtonUp(0, to.x, to.y);
    }
    // Order of the result: x min, x max, y min, y max. It is a copy, so a snapshot taken before a
    // command stays as it was when the command changes the settings.
    static std::array<double, 4> Record(const CSndView& view)
    {
        const CAxisProp& r = view.GetSettings()->m_Axes;
        return {r.m_dXMin, r.m_dXMax, r.m_dYMin, r.m_dYMax};
    }
};

// ---------------------------------------------------------------------------------------------
// Zoom box

TEST_F(SndViewMouse, ZoomBoxClampsToThePlotsRanges)
{
    // The first four cases change nothing but the box. A box without width or height is no zoom,
    // and without a menu in the frame the drag is ignored even though the box is a good one.
    struct Case
    {
        const char* name;
        int left, top, right, bottom;  // pixels; -1000 and 2000 lie outside the plot area
        bool menu;
        bool changes;
        bool oldXMax;  // x max stays the old maximum
        bool fullY;    // the full y range
    } const cases[] = {
        {"inside", 200, 100, 400, 300, true, true, false, false},
        {"beyond the right edge", 200, 100, 2000, 300, true, true, true, false},
        {"above the top: full y range", 200, -50, 400, 300, true, true, false, true},
        {"zero width", 200, 100, 200, 300, true, false, false, false},
        {"zero height", 200, 100, 400, 100, true, false, false, false},
        {"no menu", 200, 100, 400, 300, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new view for each case, so that neither the zoom nor the undo record of the case
        // before is carried over. References to the earlier view are invalid from here on.
        m_views.clear();
        m_frame.m_bHasMenu = c.menu;
        CSndView& view = MakeSpectrumView();
        const auto before = Record(view);
        const CPlotRange full = view.GetPlot().m_dataRange;
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // The corners are converted before the drag, because afterwards the same pixels stand for
        // other values. For "inside", x 200 and 400 are about 3812 and 6625 Hz, and y 100 and 300
        // are about -25 and -75 dB.
        view.GetPlot().PixelToValue(PlotPoint{c.left, c.top}, &x1, &y1);
        view.GetPlot().PixelToValue(PlotPoint{c.right, c.bottom}, &x2, &y2);
        Drag(view, PlotPoint{c.left, c.top}, PlotPoint{c.right, c.bottom});
        const auto after = Record(view);
        if (!c.changes)
        {
            EXPECT_EQ(after, before);
            continue;
        }
        // PixelToValue gives floats while the record holds doubles, so the comparison allows for
        // float rounding.
        EXPECT_FLOAT_EQ(after[0], x1);
        EXPECT_FLOAT_EQ(after[1], c.oldXMax ? before[1] : x2);
        // Pixel rows grow downwards, so the lower corner y2 gives y min and the upper corner y1
        // gives y max. Starting above the top replaces both ends by the full range, not just the
        // upper one.
        EXPECT_FLOAT_EQ(after[2], c.fullY ? full.m_dYMin : y2);
        EXPECT_FLOAT_EQ(after[3], c.fullY ? full.m_dYMax : y1);
        // The old zoom is the undo record.
        const CAxisProp& undo = view.GetSettings()->m_UndoAxes;
        // Compared exactly: the undo record must hold the old range itself, not values worked out
        // again from pixels.
        EXPECT_EQ(undo.m_dXMin, before[0]);
        EXPECT_EQ(undo.m_dYMax, before[3]);
        PlotRect band;
        // The band belongs to the drag and must be gone once the button is released.
        EXPECT_FALSE(view.GetRubberBand(band));
    }
}

TEST_F(SndViewMouse, BoxDrawnFromBottomRightToTopLeftIsNormalised)
{
    CSndView& view = MakeSpectrumView();
    // The same corners as the "inside" case in the opposite direction. Taken as they come, they
    // would give x from about 6625 down to 3812 Hz, a range with its ends swapped.
    Drag(view, PlotPoint{400, 300}, PlotPoint{200, 100});
    const auto after = Record(view);
    EXPECT_LT(after[0], after[1]);
    EXPECT_LT(after[2], after[3]);
}

TEST_F(SndViewMouse, RubberBandFollowsTheMouseWhileTheButtonIsHeld)
{
    CSndView& view = MakeSpectrumView();
    view.OnLButtonDown(kLeft, 300, 200);
    view.OnMouseMove(kLeft, 250, 260);
    PlotRect band;
    ASSERT_TRUE(view.GetRubberBand(band));
    // The press was at (300, 200) and the mouse went left and down to (250, 260). The band is
    // sorted into left, top, right, bottom while it is still being drawn, so the start point
    // supplies the right and top edges.
    EXPECT_EQ(band, (PlotRect{250, 200, 300, 260}));
    // A move with the button up ends it.
    view.OnMouseMove(0, 250, 260);
    EXPECT_FALSE(view.GetRubberBand(band));
}

TEST_F(SndViewMouse, UndoTwiceTogglesAndTheDisplayLockBlocksIt)
{
    CSndView& view = MakeSpectrumView();
    const auto original = Record(view);
    Drag(view, PlotPoint{200, 100}, PlotPoint{400, 300});
    const auto zoomed = Record(view);
    // Without a real change of zoom the undo checks below would pass even if undo did nothing.
    ASSERT_NE(zoomed, original);
    view.OnCommand(cmd::kUndoZoom);
    EXPECT_EQ(Record(view), original);
    // A second undo brings the zoom box back, so undo exchanges the current range with the stored
    // one instead of walking further back through a history.
    view.OnCommand(cmd::kUndoZoom);
    EXPECT_EQ(Record(view), zoomed);
    // This undo returns to the original range first. If it were left out, the record would already
    // be the zoomed one and a redo without effect would still pass.
    view.OnCommand(cmd::kUndoZoom);
    view.OnCommand(cmd::kRedoZoom);
    EXPECT_EQ(Record(view), zoomed);

    // The lock is tested on the zoomed range, from which undo and a resize to the full ranges
    // would both visibly move.
    m_engine.m_bDisplayLocked = 1;
    for (int id : {cmd::kUndoZoom, cmd::kRedoZoom, cmd::kResizeAxis})
    {
        view.OnCommand(id);
        EXPECT_EQ(Record(view), zoomed) << id;
    }
    m_engine.m_bDisplayLocked = 0;
    view.OnCommand(cmd::kResizeAxis);
    // With the lock gone the same command works again, which shows that the lock was what held it
    // back.
    EXPECT_EQ(view.GetSettings()->m_Axes.m_dYMax, view.GetPlot().m_dataRange.m_dYMax);
}

// ---------------------------------------------------------------------------------------------
// Keys

TEST_F(SndViewMouse, ZoomAndPanKindsOnLinearAndLogarithmicAxes)
{
    struct Case
    {
        // For x, kind 1 zooms in, 2 zooms out, 3 moves down and 4 moves up the axis. A linear x
        // axis moves by 30 % of its span, the y axis by 20 %.
        int kind;
        double linear[2];  // on 1000..2000 (x, step 300) or -100..0 (y, step 20)
        // A logarithmic axis is moved by a factor of 1.3 instead of a fixed step. Zooming in on
        // 1000..2000 gives 1300 and 2000 / 1.3, about 1538; a step of 300 would not look equal at
        // both ends there.
        double logarithmic[2];
    } const xCases[] = {
        {1, {1300, 1700}, {1300, 2000 / 1.3}},
        {2, {700, 2300}, {1000 / 1.3, 2600}},
        {3, {700, 1700}, {1000 / 1.3, 2000 / 1.3}},
        {4, {1300, 2300}, {1300, 2600}},
    };
    CSndView& view = MakeSpectrumView();
    for (bool log : {false, true})
        for (const Case& c : xCases)
        {
            SCOPED_TRACE(std::to_string(c.kind) + (log ? " log" : " linear"));
            // Set anew for each case, since the steps depend on the current span and would
            // otherwise build on the result before.
            SetZoom(view, 1000.0, 2000.0, -100.0, 0.0, log);
            view.ZoomX(c.kind);
            const double* want = log ? c.logarithmic : c.linear;
            EXPECT_NEAR(Record(view)[0], want[0], 1e-9);
            EXPECT_NEAR(Record(view)[1], want[1], 1e-9);
        }
    // Panning y has the kinds 5 (up) and 6 (down), while x uses 3 and 4. The logarithmic column is
    // left empty because this loop does not read it.
    const Case yCases[] = {
        {1, {-80, -20}, {}},
        {2, {-120, 20}, {}},
        {5, {-80, 20}, {}},
        {6, {-120, -20}, {}},
    };
    for (const Case& c : yCases)
    {
        SCOPED_TRACE("y " + std::to_string(c.kind));
        SetZoom(view, 1000.0, 2000.0, -100.0, 0.0, false);
        view.ZoomY(c.kind);
        EXPECT_NEAR(Record(view)[2], c.linear[0], 1e-9);
        EXPECT_NEAR(Record(view)[3], c.linear[1], 1e-9);
    }
}

TEST_F(SndViewMouse, ArrowKeysPanAndWithShiftZoom)
{
    CSndView& view = MakeSpectrumView();
    SetZoom(view, 1000.0, 2000.0, -100.0, 0.0, false);
    // The action happens when the arrow key is released. Left pans down the axis by 30 % of 1000
    // Hz, from 1000 to 700.
    EXPECT_TRUE(view.OnKeyUp(ViewKey::Left));
    EXPECT_NEAR(Record(view)[0], 700.0, 1e-9);
    SetZoom(view, 1000.0, 2000.0, -100.0, 0.0, false);
    view.OnKeyDown(ViewKey::Shift);
    // A held key repeats its key-down message, so the count can rise above one for a single press.
    view.OnKeyDown(ViewKey::Shift);
    EXPECT_EQ(view.GetShiftCount(), 2);
    view.OnKeyUp(ViewKey::Left);
    // With shift held the same key zooms in: both ends move inwards by 300 Hz.
    EXPECT_NEAR(Record(view)[0], 1300.0, 1e-9);
    EXPECT_NEAR(Record(view)[1], 1700.0, 1e-9);
    // Page keys pan only without shift.
    EXPECT_FALSE(view.OnKeyUp(ViewKey::PageUp));
    view.OnKeyUp(ViewKey::Shift);
    // One release takes the count from 2 to 0. Counting down by one would leave shift stuck after
    // a key repeat.
    EXPECT_EQ(view.GetShiftCount(), 0);
    SetZoom(view, 1000.0, 2000.0, -100.0, 0.0, false);
    // Page down pans y by 20 % of 100 dB, so y min goes from -100 to -120.
    EXPECT_TRUE(view.OnKeyUp(ViewKey::PageDown));
    EXPECT_NEAR(Record(view)[2], -120.0, 1e-9);
    // "A" toggles the markers at every point.
    const int before = view.GetPlot().m_bMarkersAtPoints;
    EXPECT_TRUE(view.OnChar('A'));
    EXPECT_NE(view.GetPlot().m_bMarkersAtPoints, before);
    // A character the view has no use for is reported as not handled.
    EXPECT_FALSE(view.OnChar('b'));
}

// ---------------------------------------------------------------------------------------------
// Markers

TEST_F(SndViewMouse, At255MarkersSetMarkerAddsNothing)
{
    CSndView& view = MakeSpectrumView();
    for (int i = 0; i < 300; ++i)
    {
        // The right click supplies the place for the command that follows. With i below 300 the
        // pixels run from 10 to 309 without repeating, so the limit is what stops the count, not a
        // marker set twice in one place.
        view.OnRButtonDown(0, 10 + i % 600, 200);
        view.OnCommand(cmd::kSetMarker);
    }
    EXPECT_EQ(m_engine.m_bMarkers, 1);
    EXPECT_EQ(m_engine.m_nMarkerCount, 255);
    // The plot's own count has to agree with the engine's.
    EXPECT_EQ(view.GetPlot().m_nFrequencyMarkers, 255);
}

TEST_F(SndViewMouse, ClearMarkerRemovesTheNearestTheFirstOnATie)
{
    CSndView& view = MakeSpectrumView();
    m_engine.m_bMarkers = 1;
    m_engine.m_nMarkerCount = 3;
    float x = 0, y = 0;
    view.GetPlot().PixelToValue(PlotPoint{320, 200}, &x, &y);
    // Pixel 320 is about 5500 Hz, so the markers lie near 6000, 5000 and 7500. The first two are
    // equally far away, and the lower index decides, not the lower frequency.
    m_engine.m_adMarkers[0] = x + 500.0;
    m_engine.m_adMarkers[1] = x - 500.0;
    m_engine.m_adMarkers[2] = x + 2000.0;
    view.OnRButtonDown(0, 320, 200);
    view.OnCommand(cmd::kClearMarker);
    ASSERT_EQ(m_engine.m_nMarkerCount, 2);
    // The remaining markers move up to close the gap and keep their order.
    EXPECT_DOUBLE_EQ(m_engine.m_adMarkers[0], x - 500.0);
    EXPECT_DOUBLE_EQ(m_engine.m_adMarkers[1], x + 2000.0);
    // Markers off: nothing.
    m_engine.m_bMarkers = 0;
    view.OnCommand(cmd::kClearMarker);
    EXPECT_EQ(m_engine.m_nMarkerCount, 2);
}

// ---------------------------------------------------------------------------------------------
// 0 dB

TEST_F(SndViewMouse, SetPeakTo0dBCalibratesByThePeak)
{
    CSndView& view = MakeSpectrumView(0.01f);  // -20 dB
    ASSERT_TRUE(view.GetPlot().m_dataRange.m_bDecibel);
    m_engine.m_bCalibration = 0;
    // An offset left over while calibration is off must not count: the result below is 20, not 27.
    m_engine.m_fCalibrationOffset = 7.0f;
    view.OnCommand(cmd::kSetPeakTo0dB);
    EXPECT_EQ(m_engine.m_bCalibration, 1);
    // The level is a power, so 0.01 reads as 10 * log10(0.01) = -20 dB and needs an offset of +20.
    EXPECT_NEAR(m_engine.m_fCalibrationOffset, 20.0, 1e-4);
    // The gain is the same offset as an amplitude factor: 10^(20 / 20) = 10.
    EXPECT_NEAR(m_engine.m_dCalibrationGain, 10.0, 1e-4);
    // The held spectrum now reads 0 dB at its peak.
    EXPECT_NEAR(view.GetPlot().GetCurveDisplayValue(0, 10), 0.0, 1e-3);
    // Again: the peak is at 0 dB already; the offset stays.
    view.OnCommand(cmd::kSetPeakTo0dB);
    // Calibration is on now, so the command adds the peak's distance from 0 dB, which is about 0,
    // to the 20 already there.
    EXPECT_NEAR(m_engine.m_fCalibrationOffset, 20.0, 1e-3);
}

TEST_F(SndViewMouse, ZeroDbOperationsLeaveTheCalibrationAloneWithoutAUsableValue)
{
    // The first three levels have no finite logarithm to calibrate by, and a linear display has no
    // 0 dB to move to.
    struct Case
    {
        const char* name;
        float level;
        bool linear;
    } const cases[] = {
        {"peak of 0", 0.0f, false},
        {"negative peak", -1.0f, false},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), false},
        {"linear display", 0.01f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_views.clear();
        CSndView& view = MakeSpectrumView(c.level);
        if (c.linear)
            view.GetPlot().m_dataRange.m_bDecibel = 0;
        m_engine.m_bCalibration = 0;
        // An odd starting offset shows whether the command wrote to the field at all; a starting
        // value of 0 could hide a reset.
        m_engine.m_fCalibrationOffset = 3.0f;
        view.OnCommand(cmd::kSetPeakTo0dB);
        // "set to 0dB" reads the painted curve, where a level of 0 or not a number reads as the
        // display's floor, a finite value it may calibrate to.
        view.OnRButtonDown(0, 320, 200);
        if (c.linear)
            view.OnCommand(cmd::kSetTo0dB);
        EXPECT_EQ(m_engine.m_bCalibration, 0);
        EXPECT_EQ(m_engine.m_fCalibrationOffset, 3.0f);
    }
}

TEST_F(SndViewMouse, SetTo0dBBeforeTheCurveWasDrawnDoesNothing)
{
    m_engine.m_nAnalysisChannels = 1;
    // MakeView alone: no spectrum is published and no paint is forced, so there is no column from
    // which a value could be read.
    CSndView& view = MakeView();
    m_engine.m_bCalibration = 0;
    view.SetTo0dBAt(1000.0);
    EXPECT_EQ(m_engine.m_bCalibration, 0);
    EXPECT_EQ(m_engine.m_fCalibrationOffset, 0.0f);
}

TEST_F(SndViewMouse, SetTo0dBAtAPointAddsToACalibrationThatIsOn)
{
    CSndView& view = MakeSpectrumView(0.1f);  // -10 dB
    // Set after the helper's paint, so the painted columns still read -10 dB without this offset.
    m_engine.m_bCalibration = 1;
    m_engine.m_fCalibrationOffset = 5.0f;
    view.SetTo0dBAt(3000.0);
    // With calibration on, the new amount goes on top of the old one, giving 15. With calibration
    // off the old offset is dropped, as the peak test shows.
    EXPECT_NEAR(m_engine.m_fCalibrationOffset, 5.0 + 10.0, 1e-3);
}

TEST_F(SndViewMouse, RemoteShiftTo0dBCalibratesAtTheFrequencyOnTheWindowsThread)
{
    CSndView& view = MakeSpectrumView(0.01f);  // -20 dB
    m_engine.m_bCalibration = 0;
    m_engine.m_fCalibrationOffset = 0.0f;
    // The call returns 0 here, and the calibration is already in place when it comes back.
    EXPECT_EQ(view.RemoteShiftCurveTo0dB(2000.0), 0);
    EXPECT_EQ(m_engine.m_bCalibration, 1);
    EXPECT_NEAR(m_engine.m_fCalibrationOffset, 20.0, 1e-3);
}

// ---------------------------------------------------------------------------------------------
// The curve dialog from the legend

TEST_F(SndViewMouse, HidingTheOnlyCurveIsRefused)
{
    CSndView& view = MakeSpectrumView();
    view.OnCommand(cmd::kLegend);
    ASSERT_TRUE(view.IsCommandChecked(cmd::kLegend));
    gfx::RecordingCanvas canvas(640, 400);
    // The legend works out its box while it is drawn, so m_rcBox can be used for clicks only after
    // this call.
    view.GetPlot().DrawMeasureRectAndLegend(canvas);
    const gfx::Rect box = view.GetPlot().m_legend.m_rcBox;
    ASSERT_EQ(view.GetCurveName(0), "Ch#1");
    // The answer the dialog will give: a new name together with a request to hide the curve. The
    // two are judged separately below.
    Window(0).m_curveAnswer.name = "Left mic";
    Window(0).m_curveAnswer.visible = false;
    view.OnLButtonDblClk(0, box.left + 2, box.top + 3);
    // The dialog is offered the name the curve has now, before the answer is applied.
    EXPECT_EQ(Window(0).m_curveOffered.name, "Ch#1");
    EXPECT_EQ(m_frame.CountMessages(GetText(1000392)), 1);
    // Refusing to hide the curve does not throw away the rest of the answer; the new name is kept.
    EXPECT_EQ(view.GetCurveName(0), "Left mic");
    // The channel stays active, since a view must keep at least one curve.
    EXPECT_EQ(Settings(0).m_Channels.GetChannel(0).m_bActive, 1);
    // The new name is marked as the user's; the legend's "Reset" gives the default name back.
    EXPECT_EQ(view.GetPlot().m_legend.m_abNameSetByUser[0], 1);
    view.OnCommand(cmd::kResetCurveNames);
    EXPECT_EQ(view.GetCurveName(0), "Ch#1");
    EXPECT_EQ(view.GetPlot().m_legend.m_abNameSetByUser[0], 0);
}

TEST_F(SndViewMouse, HidingOneOfTwoCurvesClearsItsChannel)
{
    CSndView& view = MakeSpectrumView(0.01f, 2);
    ASSERT_EQ(view.GetCurveCount(), 2);
    view.OnCommand(cmd::kLegend);
    gfx::RecordingCanvas canvas(640, 400);
    view.GetPlot().DrawMeasureRectAndLegend(canvas);
    const gfx::Rect box = view.GetPlot().m_legend.m_rcBox;
    // A name kept leaves no user mark; hiding clears one set before.
    Window(0).m_curveAnswer.name = view.GetCurveName(1);
    Window(0).m_curveAnswer.visible = true;
    // Two pixels above the lower edge is the legend's last row, here curve 1. The first row would
    // be reached from the top edge.
    view.OnLButtonDblClk(0, box.left + 2, box.bottom - 2);
    EXPECT_EQ(view.GetPlot().m_legend.m_abNameSetByUser[1], 0);
    Window(0).m_curveAnswer.name = "Right mic";
    view.OnLButtonDblClk(0, box.left + 2, box.bottom - 2);
    // Only a name that differs from the current one is marked as the user's.
    EXPECT_EQ(view.GetPlot().m_legend.m_abNameSetByUser[1], 1);
    view.GetPlot().DrawMeasureRectAndLegend(canvas);
    Window(0).m_curveAnswer.name = "Right mic";
    Window(0).m_curveAnswer.visible = false;
    view.OnLButtonDblClk(0, box.left + 2, box.bottom - 2);
    // Curve 0 is still visible, so hiding curve 1 brings no refusal.
    EXPECT_TRUE(m_frame.m_messages.empty());
    EXPECT_EQ(Settings(0).m_Channels.GetChannel(1).m_bActive, 0);
    EXPECT_EQ(view.GetPlot().m_legend.m_abNameSetByUser[1], 0);
}

// ---------------------------------------------------------------------------------------------
// Reference

TEST_F(SndViewMouse, SetAsReferenceStoresHidesAndAsksBeforeOverwriting)
{
    CSndView& view = MakeSpectrumView(0.25f);
    view.OnCommand(cmd::kSetAsReference);
    ASSERT_TRUE(m_engine.m_pReferenceRecord);
    EXPECT_TRUE(view.IsCommandChecked(cmd::kSetAsReference));
    EXPECT_EQ(m_engine.m_pReferenceRecord->m_nPoints, kPoints);
    // The reference is stored as the reciprocal of the curve: 1 / 0.25 = 4. The later level of 0.5
    // must therefore show up as 2.
    EXPECT_NEAR(m_engine.m_pReferenceRecord->m_pValue[5], 4.0f, 1e-4);
    // Shown: hidden.
    view.OnCommand(cmd::kSetAsReference);
    EXPECT_FALSE(view.IsCommandChecked(cmd::kSetAsReference));
    // Hidden: asked; No shows the old one again.
    m_engine.m_spectrumDisplay.assign(kPoints, 0.5f);
    testsupport::PublishDisplay(m_engine);
    // The changed level makes the two outcomes distinct: 4 means the old reference was kept, 2
    // means it was overwritten.
    view.SetupCurves();
    m_frame.m_bYes = false;
    view.OnCommand(cmd::kSetAsReference);
    // The first store and the hiding asked nothing; the question comes just when an existing,
    // hidden reference is about to be replaced.
    ASSERT_EQ(m_frame.m_questions.size(), 1u);
    EXPECT_EQ(m_frame.m_questions[0],
              "Do you want to overwrite the old reference with the current measurement?");
    EXPECT_TRUE(view.IsCommandChecked(cmd::kSetAsReference));
    EXPECT_NEAR(m_engine.m_pReferenceRecord->m_pValue[5], 4.0f, 1e-4);
    // Yes takes the current curve.
    view.OnCommand(cmd::kSetAsReference);
    m_frame.m_bYes = true;
    view.OnCommand(cmd::kSetAsReference);
    EXPECT_NEAR(m_engine.m_pReferenceRecord->m_pValue[5], 2.0f, 1e-4);
    // The background hook draws it.
    gfx::RecordingCanvas canvas(640, 400);
    view.DrawReference(canvas);
    EXPECT_FALSE(canvas.Ops().empty());
}

// ---------------------------------------------------------------------------------------------
// Measure rectangle

TEST_F(SndViewMouse, DoubleClickPlacesAMeasureRectangleWithLabels)
{
    CSndView& view = MakeSpectrumView();
    view.OnLButtonDblClk(0, 200, 100);
    // A reference to the plot's own rectangle, so the checks further down see its current state
    // and not the state after the double click.
    const CMeasureRect& rect = view.GetPlot().m_measureRect;
    ASSERT_EQ(rect.m_bVisible, 1);
    // The rectangle starts at the click and is 80 pixels wide and high: 200 + 80 and 100 + 80.
    EXPECT_EQ(rect.m_nRight, 280);
    EXPECT_EQ(rect.m_nBottom, 180);
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    view.GetPlot().PixelToValue(PlotPoint{200, 100}, &x1, &y1);
    view.GetPlot().PixelToValue(PlotPoint{280, 180}, &x2, &y2);
    char below[64];
    char left[64];
    // The text below is the width in x units, about 80 * 14.06 = 1125 Hz. The text on the left is
    // the height, 80 * 0.25 = 20 dB, taken as upper minus lower value so that it is positive.
    std::snprintf(below, sizeof below, "%0.2f", static_cast<double>(x2) - x1);
    std::snprintf(left, sizeof left, "%0.2f", static_cast<double>(y1) - y2);
    EXPECT_EQ(rect.m_strBelow, below);
    EXPECT_EQ(rect.m_strLeft, left);

    // A drag of the second corner with shift moves it and does not open a zoom box.
    const auto zoom = Record(view);
    // The mouse is brought to the lower right corner before the press, as in Drag, but step by
    // step so that the band can be checked in between.
    view.OnMouseMove(0, 280, 180);
    view.OnLButtonDown(kLeft, 280, 180);
    PlotRect band;
    EXPECT_FALSE(view.GetRubberBand(band));
    view.OnMouseMove(kLeft | kShift, 300, 200);
    view.OnLButtonUp(kShift, 300, 200);
    // With shift the first corner follows by the same 20 pixels, so the rectangle is moved as a
    // whole instead of being stretched.
    EXPECT_EQ(rect.m_nLeft, 220);
    EXPECT_EQ(rect.m_nTop, 120);
    EXPECT_EQ(Record(view), zoom);
    // The close handle hides it.
    view.OnLButtonDown(kLeft, rect.m_nRight, rect.m_nTop);
    EXPECT_EQ(rect.m_bVisible, 0);

    // Outside the plot area a double click opens the display properties; locked: no rectangle.
    m_engine.m_bDisplayLocked = 1;
    view.OnLButtonDblClk(0, 200, 100);
    EXPECT_EQ(rect.m_bVisible, 0);
}

TEST_F(SndViewMouse, DoubleClickWithTheTriggerLineShownOpensTheTriggerSettings)
{
    CSndView& view = MakeSpectrumView();
    CPlot& plot = view.GetPlot();
    // With the trigger line shown, a double click has another meaning: no measure rectangle is
    // placed, whatever the position.
    plot.m_bTriggerMarker = 1;
    const struct
    {
        int x;
        int y;
        const char* where;
    } points[] = {
        {200, 100, "inside the plot"},
        {plot.m_nPlotLeft - 5, plot.m_nPlotBottom + 5, "outside the plot"},
    };
    for (const auto& point : points)
    {
        // Emptied for each point, so the comparison below also catches a command posted twice.
        m_frame.m_posted.clear();
        view.OnLButtonDblClk(0, point.x, point.y);
        EXPECT_EQ(m_frame.m_posted, std::vector<int>{cmd::kTriggerSettings}) << point.where;
        EXPECT_EQ(plot.m_measureRect.m_bVisible, 0) << point.where;
        PlotRect band;
        EXPECT_FALSE(view.GetRubberBand(band)) << point.where;
    }
    // A label under the point takes the double click first.
    plot.m_rcWindow = PlotRect{0, 0, 640, 400};
    Window(0).m_nPopupAnswer = cmd::kAddLabel;
    view.OnRButtonDown(0, 160, 100);
    gfx::RecordingCanvas canvas(640, 400);
    // Drawing gives the label its bounds. Until then there is no area that a double click could
    // hit.
    Settings(0).m_Annotations.DrawOnPlot(canvas, plot);
    const auto* label = static_cast<CTextAnnotation*>(Settings(0).m_Annotations.GetMembers().front().get());
    bool edited = false;
    // Returning false stands for a cancelled dialog. The test needs to know only that the editor
    // was called.
    view.m_fnLabelEditor = [&edited](CAnnotationList::LabelEdit&)
    {
        edited = true;
        return false;
    };
    m_frame.m_posted.clear();
    view.OnLButtonDblClk(0, label->m_Bounds.left + 2, (label->m_Bounds.top + label->m_Bounds.bottom) / 2);
    EXPECT_TRUE(edited);
    EXPECT_TRUE(m_frame.m_posted.empty());
}

// ---------------------------------------------------------------------------------------------
// Labels and lines

// A command that restarts the display leaves the plot without a layout until it is painted again;
// a label or line added then still lands where the user clicked.
TEST_F(SndViewMouse, LabelsAddedBeforeThePlotIsLaidOutAgainLandAtTheClick)
{
    CSndView& view = MakeSpectrumView();
    CPlot& plot = view.GetPlot();
    plot.ForceRedraw();
    // Confirms the starting point: a window rectangle without width, by which a pixel position
    // could not be divided.
    ASSERT_EQ(plot.m_rcWindow.right, 0);
    Window(0).m_nPopupAnswer = cmd::kAddLabel;
    view.OnRButtonDown(0, 160, 100);
    Window(0).m_nPopupAnswer = cmd::kAddLine;
    view.OnRButtonDown(0, 320, 300);
    CAnnotationList& list = Settings(0).m_Annotations;
    ASSERT_EQ(list.GetCount(), 2u);
    // The window (640 × 400) is what the plot will be laid out in.
    auto* label = static_cast<CTextAnnotation*>(list.GetMembers().front().get());
    auto* line = static_cast<CArrowAnnotation*>(list.GetMembers().back().get());
    // Positions are kept as fractions of the window: 160 / 640 = 0.25 and 100 / 400 = 0.25 for the
    // label, 320 / 640 = 0.5 and 300 / 400 = 0.75 for the line.
    EXPECT_DOUBLE_EQ(label->m_dRelX, 0.25);
    EXPECT_DOUBLE_EQ(label->m_dRelY, 0.25);
    EXPECT_DOUBLE_EQ(line->m_dRelX, 0.5);
    EXPECT_DOUBLE_EQ(line->m_dRelY, 0.75);
    gfx::RecordingCanvas canvas(640, 400);
    plot.SetPlotArea(0, 0, 640, 400);
    list.DrawOnPlot(canvas, plot);
    // Drawing turns the fractions back into pixels, which must give the point of the click again.
    EXPECT_EQ(label->m_nX, 160);
    EXPECT_EQ(label->m_nY, 100);
    // The text stands on the clicked point: the lower edge of its bounds is at the click, not the
    // upper one.
    EXPECT_EQ(label->m_Bounds.bottom, 100);
    // A new line runs to the right edge of the window.
    EXPECT_EQ(line->m_End.m_nX, 640);
}

TEST_F(SndViewMouse, LabelsAndLinesFromTheMenuAreEditedAndDeleted)
{
    CSndView& view = MakeSpectrumView();
    view.GetPlot().m_rcWindow = PlotRect{0, 0, 640, 400};
    Window(0).m_nPopupAnswer = cmd::kAddLabel;
    view.OnRButtonDown(0, 160, 100);
    // The frequency-axis menu.
    ASSERT_EQ(Window(0).m_popupItems.size(), 11u);
    EXPECT_EQ(Window(0).m_popupItems.back().text, "set peak to 0dB");
    Window(0).m_nPopupAnswer = cmd::kAddLine;
    view.OnRButtonDown(0, 100, 300);
    CAnnotationList& list = Settings(0).m_Annotations;
    ASSERT_EQ(list.GetCount(), 2u);
    auto it = list.GetMembers().begin();
    auto* label = static_cast<CTextAnnotation*>(it->get());
    // A new label starts with a text put together from the table, which the user is expected to
    // replace.
    EXPECT_EQ(label->m_strText, GetText(1000249) + "<" + GetText(1000608) + ">");
    EXPECT_DOUBLE_EQ(label->m_dRelX, 0.25);
    EXPECT_DOUBLE_EQ(label->m_dRelY, 0.25);
    auto* line = static_cast<CArrowAnnotation*>((++it)->get());
    EXPECT_DOUBLE_EQ(line->m_dRelY, 0.75);
    EXPECT_DOUBLE_EQ(line->m_End.m_dRelX, 1.0);

    // Paint once so that the members know their places.
    gfx::RecordingCanvas canvas(640, 400);
    // The double click and the hovering below find their target by the places stored here.
    list.DrawOnPlot(canvas, view.GetPlot());
    // A double click on the label edits it through the editor.
    view.m_fnLabelEditor = [](CAnnotationList::LabelEdit& edit)
    {
        edit.text = "peak";
        edit.size = 20;
        return true;
    };
    view.OnLButtonDblClk(0, label->m_Bounds.left + 2, (label->m_Bounds.top + label->m_Bounds.bottom) / 2);
    EXPECT_EQ(label->m_strText, "peak");
    // A locked line is left alone by the mouse and by Delete.
    line->m_nFlags = kAnnotationLocked;
    // Delete acts on the member under the mouse, so the mouse has to be over the line before the
    // key is released.
    view.OnMouseMove(0, 300, 300);
    view.OnKeyUp(ViewKey::Delete);
    EXPECT_EQ(list.GetCount(), 2u);
    // Unlocked, the mouse on its middle marks it and Delete removes it.
    line->m_nFlags = 0;
    list.m_removePause = std::chrono::milliseconds(0);
    view.OnMouseMove(0, 300, 300);
    view.OnKeyUp(ViewKey::Delete);
    // The label is the one left; Delete took the marked member and not simply the last one edited.
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST_F(SndViewMouse, TheMenuFollowsWhereTheClickIs)
{
    CSndView& view = MakeSpectrumView();
    std::vector<PopupMenuItem> items;
    // The result is the number of the chosen menu and the entries come back in items. A point on
    // the spectrum away from the legend gives the plot's own menu.
    EXPECT_EQ(view.ChoosePopupMenu(300, 200, items), 35);
    view.OnCommand(cmd::kLegend);
    gfx::RecordingCanvas canvas(640, 400);
    view.GetPlot().DrawMeasureRectAndLegend(canvas);
    const gfx::Rect box = view.GetPlot().m_legend.m_rcBox;
    // The legend lies over the plot, and a point inside its box gets the legend's menu.
    EXPECT_EQ(view.ChoosePopupMenu(box.left + 1, box.top + 1, items), 83);
    // The same vector is passed each time; a count of 5 shows that the entries of the call before
    // were replaced, not added to.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].id, cmd::kHideLegend);
    view.OnCommand(cmd::kOscilloscope);
    // In the oscilloscope display the plot has a shorter menu of its own.
    EXPECT_EQ(view.ChoosePopupMenu(300, 300, items), 80);
    EXPECT_EQ(items.size(), 3u);
}

TEST_F(SndViewMouse, LegendDragMovesTheBoxAndHidesOnCommand)
{
    CSndView& view = MakeSpectrumView();
    view.OnCommand(cmd::kLegend);
    gfx::RecordingCanvas canvas(640, 400);
    view.GetPlot().DrawMeasureRectAndLegend(canvas);
    const gfx::Rect box = view.GetPlot().m_legend.m_rcBox;
    const auto zoom = Record(view);
    // Grabbed 2 pixels inside the box and moved by -100 and +50. The legend stores this shift as
    // an offset from its home position, not as a new position.
    Drag(view, PlotPoint{box.left + 2, box.top + 2}, PlotPoint{box.left - 98, box.top + 52});
    EXPECT_EQ(view.GetPlot().m_legend.m_nOffsetX, -100);
    EXPECT_EQ(view.GetPlot().m_legend.m_nOffsetY, 50);
    // A drag that starts on the legend must not open a zoom box as well.
    EXPECT_EQ(Record(view), zoom);
    view.OnCommand(cmd::kHideLegend);
    EXPECT_FALSE(view.IsCommandChecked(cmd::kLegend));
    // Shown again: back home.
    view.OnCommand(cmd::kLegend);
    EXPECT_EQ(view.GetPlot().m_legend.m_nOffsetX, 0);
}

// The right-click menus grey what would do nothing: undo and redo zoom while they would leave the
// ranges as they are, all three zoom items while the display is locked, clear marker without a
// marker, the legend's Paste without a copied curve or a free slot. They were offered and did
// nothing.
TEST_F(SndViewMouse, TheMenusGreyWhatWouldDoNothing)
{
    CSndView& view = MakeSpectrumView();
    // As a window that was just opened: the whole x range shown, and the zoom history holds it as
    // a new window's unset x range ("x max -1").
    view.OnCommand(cmd::kResizeAxis);
    for (CAxisProp* record : {&view.GetSettings()->m_UndoAxes, &view.GetSettings()->m_RedoAxes})
    {
        // Copying the whole record first leaves the x range as the one difference, so a grey undo
        // item can depend on nothing else.
        record->CopyFrom(view.GetSettings()->m_Axes);
        record->m_dXMin = 0.0;
        record->m_dXMax = -1.0;
    }
    // Asks for the menu at a point and returns id to enabled. Entries with id 0 are left out. The
    // checks use at(), which throws for an id that is not in the map, so a missing item fails the
    // test instead of passing as a grey one.
    const auto offered = [&](int x, int y)
    {
        std::vector<PopupMenuItem> items;
        view.ChoosePopupMenu(x, y, items);
        std::map<int, bool> enabled;
        for (const PopupMenuItem& item : items)
            if (item.id != 0)
                enabled[item.id] = item.enabled;
        return enabled;
    };
    auto enabled = offered(300, 200);
    // An unset x range means the full range, which is already shown. Undo would change nothing
    // although the two records differ in their numbers.
    EXPECT_FALSE(enabled.at(cmd::kUndoZoom));
    EXPECT_FALSE(enabled.at(cmd::kRedoZoom));
    EXPECT_TRUE(enabled.at(cmd::kResizeAxis));
    EXPECT_TRUE(enabled.at(cmd::kSetMarker));
    EXPECT_FALSE(enabled.at(cmd::kClearMarker));
    EXPECT_TRUE(enabled.at(cmd::kAddLabel));

    Drag(view, PlotPoint{200, 100}, PlotPoint{400, 300});
    EXPECT_TRUE(offered(300, 200).at(cmd::kUndoZoom)) << "a zoom box cannot be undone";
    view.OnCommand(cmd::kUndoZoom);
    enabled = offered(300, 200);
    // Undo stays on offer after an undo, because a second one would bring the zoom box back.
    EXPECT_TRUE(enabled.at(cmd::kUndoZoom));
    EXPECT_TRUE(enabled.at(cmd::kRedoZoom)) << "an undone zoom cannot be redone";
    m_engine.m_bDisplayLocked = 1;
    enabled = offered(300, 200);
    for (const int id : {cmd::kUndoZoom, cmd::kRedoZoom, cmd::kResizeAxis})
        EXPECT_FALSE(enabled.at(id)) << id << " is offered on a locked display";
    m_engine.m_bDisplayLocked = 0;

    // A marker set through the menu can be cleared.
    Window(0).m_nPopupAnswer = cmd::kSetMarker;
    view.OnRButtonDown(0, 300, 200);
    ASSERT_EQ(m_engine.m_nMarkerCount, 1);
    // The marker just set is what makes the difference from the first check, where the item was
    // grey.
    EXPECT_TRUE(offered(300, 200).at(cmd::kClearMarker));

    // The legend's Paste: greyed until a curve is copied, and again once every slot is filled.
    GetCurveClipboard() = CCurveClipboard();
    view.OnCommand(cmd::kLegend);
    gfx::RecordingCanvas canvas(640, 400);
    view.GetPlot().DrawMeasureRectAndLegend(canvas);
    const gfx::Rect box = view.GetPlot().m_legend.m_rcBox;
    enabled = offered(box.left + 1, box.top + 1);
    EXPECT_TRUE(enabled.at(cmd::kCopyCurve));
    // The clipboard was emptied above because it is reached through a global function and could
    // still hold a curve copied by an earlier test.
    EXPECT_FALSE(enabled.at(cmd::kPasteCurve));
    view.OnCommand(cmd::kCopyCurve);
    EXPECT_TRUE(offered(box.left + 1, box.top + 1).at(cmd::kPasteCurve));
    const float y[1] = {1.0f};
    // Fills all ten overlay slots with one-point curves. The clipboard still holds its curve, so
    // from now on the lack of a free slot is the only reason to grey Paste.
    for (int slot = 0; slot < 10; ++slot)
        view.SetOverlayData(slot, 1, nullptr, y, true);
    // The legend is drawn again and its box read again, since the added curves can change its size
    // and place.
    view.GetPlot().DrawMeasureRectAndLegend(canvas);
    const gfx::Rect filled = view.GetPlot().m_legend.m_rcBox;
    EXPECT_FALSE(offered(filled.left + 1, filled.top + 1).at(cmd::kPasteCurve));
}

}  // namespace
