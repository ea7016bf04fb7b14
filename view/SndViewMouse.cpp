// Mouse, keyboard zoom and markers: the rubber-band zoom with its undo and redo, panning and
// zooming by keys, the legend and trigger-level drags, the measure rectangle, the right-click menus
// with markers, labels and lines, the 0 dB calibration, editing a curve from the legend and the
// reference curve.
#include "view/SndView.h"

#include "display/Annotation.h"
#include "display/settings/OverlaySettings.h"
#include "display/settings/ViewSettings.h"
#include "engine/SoundIn.h"
#include "platform/NumberFormat.h"
#include "texts/LanguageChoice.h"
#include "texts/TextTable.h"
#include "view/CurveClipboard.h"
#include "view/ViewDocument.h"
#include "view/ViewFrame.h"
#include "view/ViewModes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
namespace cmd = view_command;

// Fraction of the visible x width by which a linear step moves an end. Zooming in moves both ends
// inwards, so a width of 10 shrinks to 4, and zooming out widens it to 16.
constexpr double kXStep = 0.3;
// The same for the y axis: a height of 10 becomes 6 when zooming in and 14 when zooming out.
constexpr double kYStep = 0.2;
// On a logarithmic axis the ends are multiplied or divided by this factor, so the step looks
// equally wide wherever the range lies.
constexpr double kLogFactor = 1.3;
// The size of a new measure rectangle in pixels.
constexpr int kMeasureRectSize = 80;
// Limit of the marker count. A count of 255 is also used as an index by OnSetMarker, so the marker
// array needs at least 256 entries.
constexpr int kMaxCountedMarkers = 255;
constexpr int kTextLabel = 1000249;
constexpr int kTextDoubleClickToEdit = 1000608;
constexpr int kTextOneCurveVisible = 1000392;
constexpr const char* kOverwriteReference =
    "Do you want to overwrite the old reference with the current measurement?";

// The new range of one axis for a zoom or pan kind (1 in, 2 out, 3 and 6 towards the minimum,
// 4 and 5 towards the maximum).
std::pair<double, double> ZoomedRange(double a, double b, int kind, bool logarithmic, double step)
{
    // The width is taken as a magnitude, so a range whose ends are reversed still gives a step
    // that is not negative.
    const double s = step * std::fabs(b - a);
    const double f = kLogFactor;
    switch (kind)
    {
        case 1:
            // With a step of 0.3 a linear 0..100 becomes 30..70, and a logarithmic 100..10000
            // becomes 130..7692.
            return logarithmic ? std::pair{f * a, b / f} : std::pair{a + s, b - s};
        case 2:
            // Undoes kind 1 on a logarithmic axis but not on a linear one, where 30..70 widens to
            // 18..82 instead of 0..100. The result is not limited to the data range.
            return logarithmic ? std::pair{a / f, f * b} : std::pair{a - s, b + s};
        case 3:
        case 6:
            // Both ends move the same way: the width stays the same on a linear axis, the ratio of
            // the ends on a logarithmic one.
            return logarithmic ? std::pair{a / f, b / f} : std::pair{a - s, b - s};
        case 4:
        case 5:
            return logarithmic ? std::pair{f * a, f * b} : std::pair{a + s, b + s};
        // An unknown kind leaves the range as it is.
        default:
            return {a, b};
    }
}

// Whether two axis records show the same ranges. A record whose x ends lie the wrong way round (a
// new window's "x max -1") shows the plot's full x range.
bool SameRanges(const CAxisProp& a, const CAxisProp& b, const CPlotRange& full)
{
    // With a full range of 0..24000, a record of 0..-1 compares equal to one of 0..24000. Without
    // this the undo item would be offered although undoing changes nothing visible.
    const auto xRange = [&full](const CAxisProp& r) {
        return r.m_dXMin > r.m_dXMax ? std::pair{full.m_dXMin, full.m_dXMax}
                                     : std::pair{r.m_dXMin, r.m_dXMax};
    };
    // Exact comparison fits here, because undo and redo copy whole records rather than computing
    // the values again. The y ends are compared as stored.
    return a.m_bLogX == b.m_bLogX && a.m_bLogY == b.m_bLogY && xRange(a) == xRange(b) &&
           a.m_dYMin == b.m_dYMin && a.m_dYMax == b.m_dYMax;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Mouse

bool CSndView::MainWindowHasMenu() const
{
    // A view without a frame counts as having no menu, and OnLButtonUp then leaves the axis record
    // alone.
    const CViewFrame* frame = Frame();
    return frame && frame->HasMenu();
}

// Converts the pixel corners of the measure rectangle into axis values and writes the two texts
// beside it. Must run after any change to the corners, or the texts describe the old rectangle.
void CSndView::UpdateMeasureValues(bool bothCorners)
{
    CMeasureRect& rect = m_pPlot->m_measureRect;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    m_pPlot->PixelToValue(PlotPoint{rect.m_nLeft, rect.m_nTop}, &x1, &y1);
    m_pPlot->PixelToValue(PlotPoint{rect.m_nRight, rect.m_nBottom}, &x2, &y2);
    (void)bothCorners;
    rect.m_dX1 = x1;
    rect.m_dY1 = y1;
    rect.m_dX2 = x2;
    rect.m_dY2 = y2;
    // Width is right minus left, height is top minus bottom, because pixel rows count downwards
    // while values grow upwards. Corners at 100 and 350 across, and at 10 above -20, give "250.00"
    // and "30.00".
    rect.m_strBelow = platform::FormatC("%0.2f", rect.m_dX2 - rect.m_dX1);
    rect.m_strLeft = platform::FormatC("%0.2f", rect.m_dY1 - rect.m_dY2);
}

// Ends just the hover state. A rubber band or trigger drag in progress stays on until a move
// arrives without the left button.
void CSndView::OnMouseLeave()
{
    m_pPlot->m_bMouseOver = false;
    m_bRedrawRequest = 1;
}

// Offers the move to its takers in a fixed order: annotations, trigger level, legend, measure
// rectangle, rubber band. An annotation, a trigger drag, a newly hovered legend entry and a legend
// drag each end the call, so what follows does not react to the same move.
void CSndView::OnMouseMove(unsigned flags, int x, int y)
{
    CPlot& plot = *m_pPlot;
    const bool left = (flags & view_mouse::kLeftButton) != 0;
    // 1.
    plot.m_ptMouse = PlotPoint{x, y};
    plot.m_bMouseOver = true;
    // Drops a band that the release left standing. OnLButtonUp returns before clearing the flag
    // after a click without movement, so this is where such a click ends.
    if (!left)
        m_bRubberBand = 0;
    // 2.
    if (m_pSettings && m_pSettings->m_Annotations.OnMouseMoveList(flags, x, y))
    {
        m_bRedrawRequest = 1;
        if (m_pWindow)
            m_pWindow->Invalidate();
        return;
    }
    // 3. and 4.
    if (!left)
        m_bTriggerDrag = 0;
    else if (plot.m_bTriggerMarker)
        m_bTriggerDrag = 1;
    // Once begun, the drag lasts as long as the button is held, even if the pointer leaves the
    // marker and m_bTriggerMarker is cleared.
    if (m_bTriggerDrag)
    {
        float xv = 0.0f;
        float yv = 0.0f;
        plot.PixelToValue(PlotPoint{x, y}, &xv, &yv);
        // The level is stored as a linear amplitude. On a dB plot the pointer's value is converted
        // back, so -20 dB gives 0.1 and 0 dB gives 1.
        const double level = plot.m_dataRange.m_bDecibel ? std::pow(10.0, yv / 20.0) : yv;
        // Engine and plot each hold their own copy of the level, and both must be set to agree.
        m_engine.m_dTriggerLevel = level;
        plot.m_dTriggerLevel = level;
        m_bRedrawRequest = 1;
        return;
    }
    // 5.
    CLegendDlg& legend = plot.m_legend;
    if (plot.m_bLegend && legend.Contains(x, y))
    {
        m_bLegendHover = 1;
        const int entry = legend.HitTest(x, y);
        // Restarts the display on a change of entry, not on each move over the same one. During a
        // drag the selection is frozen, so that this branch cannot return before the drag below is
        // handled.
        if (entry != legend.m_nSelected && !m_bLegendDrag)
        {
            legend.m_nSelected = entry;
            RestartDisplay();
            return;
        }
    }
    else
    {
        m_bLegendHover = 0;
    }
    // Tested outside the hit test above, so a fast drag goes on even when the pointer has left the
    // legend for a moment.
    if (m_bLegendDrag)
    {
        // Computed from the state at the press, not added up from move to move. A start offset of
        // 10, a press at 200 and a pointer at 230 give 40.
        legend.m_nOffsetX = m_ptLegendOffsetStart.x + x - m_ptLegendDragStart.x;
        legend.m_nOffsetY = m_ptLegendOffsetStart.y + y - m_ptLegendDragStart.y;
        m_bRedrawRequest = 1;
        if (m_pWindow)
            m_pWindow->Invalidate();
        return;
    }
    // 6.
    CMeasureRect& rect = plot.m_measureRect;
    if (rect.OnMouseMove(flags, x, y))
    {
        // A move can change the rectangle's look without changing its corners, so the values are
        // worked out again during a drag only.
        if (rect.IsDragging())
            UpdateMeasureValues((flags & view_mouse::kShift) != 0);
        m_bRedrawRequest = 1;
        if (m_pWindow)
            m_pWindow->Invalidate();
    }
    // 7.
    if (m_bRubberBand)
    {
        // The corner of the press stays in left and top, so right may be smaller than left here.
        // GetRubberBand and OnLButtonUp put the ends in order.
        m_rcRubberBand.right = x;
        m_rcRubberBand.bottom = y;
        if (m_pWindow)
            m_pWindow->RedrawRubberBand();
    }
}

// Decides what the press starts: a legend drag, an action of the measure rectangle or, if neither
// takes it, a rubber band.
void CSndView::OnLButtonDown(unsigned flags, int x, int y)
{
    CPlot& plot = *m_pPlot;
    if (plot.m_bLegend && plot.m_legend.Contains(x, y))
    {
        m_bLegendDrag = 1;
        // OnMouseMove needs both the offset and the pointer position of the press to place the
        // legend.
        m_ptLegendOffsetStart = PlotPoint{plot.m_legend.m_nOffsetX, plot.m_legend.m_nOffsetY};
        m_ptLegendDragStart = PlotPoint{x, y};
        return;
    }
    CMeasureRect& rect = plot.m_measureRect;
    // The band is assumed first and withdrawn below if the measure rectangle was closed or begins
    // a drag.
    m_bRubberBand = 1;
    const bool closed = rect.OnLButtonDown(flags, x, y) != 0;
    if (closed || rect.IsDragging())
        m_bRubberBand = 0;
    if (closed)
    {
        m_bRedrawRequest = 1;
        if (m_pWindow)
            m_pWindow->Invalidate();
    }
    if (m_bRubberBand)
        m_rcRubberBand = PlotRect{x, y, x, y};
}

// Ends whatever OnLButtonDown started. A legend drag returns at once, and the zoom at the end
// needs a band that covers an area.
void CSndView::OnLButtonUp(unsigned flags, int x, int y)
{
    CPlot& plot = *m_pPlot;
    // 1.
    if (m_bLegendDrag)
    {
        m_bLegendDrag = 0;
        return;
    }
    // 2.
    CMeasureRect& rect = plot.m_measureRect;
    if (rect.IsDragging())
    {
        UpdateMeasureValues((flags & view_mouse::kShift) != 0);
        rect.OnLButtonUp(flags, x, y);
    }
    // 3.
    if (!m_bRubberBand || !m_pSettings)
        return;
    // Works on a copy with the release point as its second corner, since the last move may have
    // reported another position.
    PlotRect band = m_rcRubberBand;
    band.right = x;
    band.bottom = y;
    // A band without width or height is a click, not a zoom; it would give an axis range of zero
    // length.
    if (band.right == band.left || band.bottom == band.top)
        return;
    // After the swaps, a drag in any direction selects the same range.
    if (band.left > band.right)
        std::swap(band.left, band.right);
    if (band.top > band.bottom)
        std::swap(band.top, band.bottom);
    float fx1 = 0.0f;
    float fy1 = 0.0f;
    float fx2 = 0.0f;
    float fy2 = 0.0f;
    // The top left corner gives the lower x and the upper y value, so y1 is the new maximum and y2
    // the new minimum.
    plot.PixelToValue(PlotPoint{band.left, band.top}, &fx1, &fy1);
    plot.PixelToValue(PlotPoint{band.right, band.bottom}, &fx2, &fy2);
    double x1 = fx1;
    double y1 = fy1;
    double x2 = fx2;
    double y2 = fy2;
    // Without a main window menu the band is just removed and the ranges stay as they are.
    if (MainWindowHasMenu())
    {
        const CPlotRange& now = plot.m_viewRange;
        const CPlotRange& full = plot.m_dataRange;
        // A band that runs out on the right ends at the visible maximum.
        if (x2 > now.m_dXMax || x2 <= now.m_dXMin)
            x2 = now.m_dXMax;
        // A band that begins outside the visible x range shows the full one. In a view of
        // 100..1000 on data of 0..24000, a band from left of the plot to 500 gives 0..24000. This
        // test comes second because it replaces x2 as well.
        if (x1 >= now.m_dXMax || x1 < now.m_dXMin)
        {
            x1 = full.m_dXMin;
            x2 = full.m_dXMax;
        }
        // The same for y: a start above the plot gives the full height, while an end below it
        // stops at the visible minimum.
        if (y1 > now.m_dYMax || y1 <= now.m_dYMin)
        {
            y1 = full.m_dYMax;
            y2 = full.m_dYMin;
        }
        else if (y2 < now.m_dYMin || y2 >= now.m_dYMax)
            y2 = now.m_dYMin;
        CAxisProp& record = m_pSettings->m_Axes;
        // The old ranges must be saved before the record is overwritten below, or undo would have
        // nothing to return to.
        m_pSettings->m_UndoAxes.CopyFrom(record);
        record.m_dXMin = x1;
        record.m_dXMax = x2;
        record.m_dYMin = y2;
        record.m_dYMax = y1;
    }
    m_bRubberBand = 0;
    RestartDisplay();
    if (m_pWindow)
        m_pWindow->DrawNow();
}

// Returns false and leaves rect untouched when no band is being drawn. Otherwise the corners come
// out in order whichever way the user drags.
bool CSndView::GetRubberBand(PlotRect& rect) const
{
    if (!m_bRubberBand)
        return false;
    rect = PlotRect{std::min(m_rcRubberBand.left, m_rcRubberBand.right),
                    std::min(m_rcRubberBand.top, m_rcRubberBand.bottom),
                    std::max(m_rcRubberBand.left, m_rcRubberBand.right),
                    std::max(m_rcRubberBand.top, m_rcRubberBand.bottom)};
    return true;
}

// The first taker wins: an interactive annotation, the trigger marker, an entry of the legend,
// then the area around or inside the plot. The paths that handle the click also clear the rubber
// band, because the first press of the double click set it and the second release would otherwise
// zoom.
void CSndView::OnLButtonDblClk(unsigned, int x, int y)
{
    CPlot& plot = *m_pPlot;
    // 1.
    if (m_pSettings)
    {
        CAnnotationList& list = m_pSettings->m_Annotations;
        for (const auto& member : list.GetMembers())
            if (member->IsInteractive() && member->HitTest(x, y) != kAnnotationPartNone)
            {
                CAnnotationList::LabelEditor editor = m_fnLabelEditor;
                // An editor set in m_fnLabelEditor takes precedence over the window's own label
                // dialog.
                if (!editor && m_pWindow)
                    editor = [this](CAnnotationList::LabelEdit& edit) { return m_pWindow->EditLabel(edit); };
                list.OnDoubleClick(x, y, editor);
                m_bRubberBand = 0;
                m_bRedrawRequest = 1;
                if (m_pWindow)
                    m_pWindow->Invalidate();
                return;
            }
    }
    // 2.
    if (plot.m_bTriggerMarker)
    {
        // Posted rather than run here, and without a test of the position: m_bTriggerMarker alone
        // decides.
        if (Frame())
            Frame()->PostCommand(cmd::kTriggerSettings);
        m_bRubberBand = 0;
        return;
    }
    // 3.
    if (plot.m_bLegend && plot.m_legend.Contains(x, y) && m_pWindow && m_pSettings)
    {
        const int curve = plot.m_legend.HitTest(x, y);
        // A click in the legend that hits no curve edits nothing, but still counts as handled and
        // does not fall through to the plot.
        if (curve >= 0 && curve < GetCurveCount())
        {
            CurveEditValues values;
            values.name = GetCurveName(curve);
            GetCurvePen(curve, values.style);
            // A slot of 0 or more marks the curve as an overlay; otherwise the channel tells which
            // input it shows. Hiding the curve below depends on which of the two it is.
            const int slot = GetOverlaySlotOfCurve(curve);
            const int channel = GetCurveChannel(curve);
            values.visible = true;
            const std::string oldName = values.name;
            if (m_pWindow->EditCurve(values))
            {
                values.style.m_strLabel = values.name;
                SetCurveStyle(curve, values.style);
                // Only a name that really changed is marked as the user's. Confirming the dialog
                // with the old name leaves the flag alone.
                if (values.name != oldName)
                {
                    plot.m_legend.m_abNameSetByUser[static_cast<std::size_t>(curve)] = 1;
                    SetCurveName(curve, values.name);
                }
                // The last curve cannot be hidden. The message appears, but the name and style
                // changes made above are kept.
                if (!values.visible && GetCurveCount() <= 1)
                {
                    if (Frame())
                        Frame()->ShowMessage(GetText(kTextOneCurveVisible));
                }
                else if (!values.visible)
                {
                    // Cancels the mark that a rename in the same dialog may just have set, so that
                    // this legend position is not left with a user name once its curve is hidden.
                    plot.m_legend.m_abNameSetByUser[static_cast<std::size_t>(curve)] = 0;
                    if (slot >= 0)
                        m_pSettings->m_Overlays[static_cast<std::size_t>(slot)].m_bShown = 0;
                    else if (channel >= 0 && channel < m_pSettings->m_Channels.m_nCount)
                        m_pSettings->m_Channels.GetChannel(channel).m_bActive = 0;
                    PauseProcessing();
                    // Hiding shortens the list, so the old active index might no longer exist;
                    // curve 0 is used instead.
                    plot.m_nActiveCurve = 0;
                }
                RestartDisplay();
                RebuildCurveList();
                ResumeProcessing();
            }
        }
        m_bRubberBand = 0;
        return;
    }
    // 4.
    const bool inside =
        x >= plot.m_nPlotLeft && x < plot.m_nPlotRight && y >= plot.m_nPlotTop && y < plot.m_nPlotBottom;
    // The right and bottom edges count as outside: with a right edge of 500, x = 499 is inside and
    // x = 500 opens the display properties.
    if (!inside)
    {
        OnCommand(cmd::kDisplayProperties);
    }
    else if (!m_engine.m_bDisplayLocked)
    {
        // 5.
        CMeasureRect& rect = plot.m_measureRect;
        // The click is the top left corner: at (100, 50) the rectangle reaches to (180, 130). It
        // is not cut at the plot's edge.
        rect.m_nLeft = x;
        rect.m_nTop = y;
        rect.m_nRight = x + kMeasureRectSize;
        rect.m_nBottom = y + kMeasureRectSize;
        rect.m_bVisible = 1;
        rect.m_nDrag = CMeasureRect::kDragNone;
        UpdateMeasureValues(true);
        m_bRedrawRequest = 1;
        if (m_pWindow)
            m_pWindow->Invalidate();
    }
    // 6.
    m_bRubberBand = 0;
}

// Fills items according to the place of the click, the axis and the view mode, and returns a menu
// number. That number differs by language for the legend and frequency menus, while the item texts
// do not. OnRButtonDown uses the items alone.
int CSndView::ChoosePopupMenu(int x, int y, std::vector<PopupMenuItem>& items) const
{
    const CPlot& plot = *m_pPlot;
    const bool german = GetLanguage() == 1;
    if (plot.m_bLegend && plot.m_legend.Contains(x, y))
    {
        // Paste fills the first slot without points: nothing to paste, or no slot free, greys it.
        bool freeSlot = false;
        // Without settings freeSlot stays false and Paste is greyed.
        if (m_pSettings)
            for (const COverlay_settings& overlay : m_pSettings->m_Overlays)
                freeSlot = freeSlot || overlay.m_Curve.m_pY.empty();
        items = {{cmd::kHideLegend, "Hide"},
                 {cmd::kResetCurveNames, "Reset"},
                 {cmd::kSetAsReference, "Set as reference",
                  m_engine.m_pReferenceRecord && m_engine.m_bReferenceShown},
                 {cmd::kCopyCurve, "Copy"},
                 {cmd::kPasteCurve, "Paste", false, freeSlot && GetCurveClipboard().m_curve.m_nCount > 0}};
        return german ? 89 : 83;
    }
    // Shared by the frequency and logger menus. "clear marker" is greyed when there is no counted
    // marker, a state in which OnClearMarker does nothing.
    const std::vector<PopupMenuItem> markers = {
        {cmd::kSetMarker, "set marker"},
        {cmd::kClearMarker, "clear marker", false, m_engine.m_bMarkers != 0 && m_engine.m_nMarkerCount > 0},
        {cmd::kAddLabel, "add label"},
        {cmd::kAddLine, "add line"}};
    // Undo and redo are greyed while they would leave the ranges as they are, all three while the
    // display is locked.
    const bool unlocked = !m_engine.m_bDisplayLocked;
    // The settings are tested before they are read, so a view without them shows both items
    // greyed.
    const bool undo = unlocked && m_pSettings &&
                      !SameRanges(m_pSettings->m_UndoAxes, m_pSettings->m_Axes, plot.m_dataRange);
    const bool redo = unlocked && m_pSettings &&
                      !SameRanges(m_pSettings->m_RedoAxes, m_pSettings->m_Axes, plot.m_dataRange);
    items = {{cmd::kUndoZoom, "undo zoom", false, undo},
             {cmd::kRedoZoom, "redo zoom", false, redo},
             {cmd::kResizeAxis, "resize axis", false, unlocked}};
    if (IsFrequencyAxis())
    {
        items.push_back({});
        items.insert(items.end(), markers.begin(), markers.end());
        items.push_back({});
        items.push_back({cmd::kSetTo0dB, "set to 0dB"});
        items.push_back({cmd::kSetPeakTo0dB, "set peak to 0dB"});
        return german ? 87 : 35;
    }
    if (GetViewMode() == viewmode::kLoggerLevels)
    {
        items.push_back({});
        items.insert(items.end(), markers.begin(), markers.end());
        items.push_back({cmd::kExcludeArea, "exlude area from rect."});
        return 115;
    }
    // Other views offer the three axis items and nothing more.
    return 80;
}

void CSndView::OnRButtonDown(unsigned, int x, int y)
{
    // Stored before the menu opens, because the marker, label, line and 0 dB handlers run later
    // and read the position from here.
    m_ptRightClick = PlotPoint{x, y};
    if (!m_pWindow)
        return;
    // The legend's menu works on the curve whose line was clicked.
    CPlot& plot = *m_pPlot;
    if (plot.m_bLegend && plot.m_legend.Contains(x, y))
    {
        // A click beside the entries leaves the active curve unchanged.
        const int entry = plot.m_legend.HitTest(x, y);
        if (entry >= 0 && entry < GetCurveCount())
            plot.m_nActiveCurve = entry;
    }
    std::vector<PopupMenuItem> items;
    ChoosePopupMenu(x, y, items);
    // A result of 0 means that the menu was closed without a choice.
    const int chosen = m_pWindow->TrackPopupMenu(items, x, y);
    if (chosen != 0)
        OnCommand(chosen);
}

// ---------------------------------------------------------------------------------------------
// Keyboard

bool CSndView::OnChar(int character)
{
    if (character != 'A' && character != 'a')
        return false;
    // The alternate curve drawing: a marker symbol at every point of the curves.
    m_pPlot->m_bMarkersAtPoints = m_pPlot->m_bMarkersAtPoints ? 0 : 1;
    m_pPlot->ForceRedraw();
    m_bRedrawRequest = 1;
    return true;
}

bool CSndView::OnKeyDown(ViewKey key)
{
    if (key != ViewKey::Shift)
        return false;
    // A held key can report key-down repeatedly, so the count is just tested for being above 0,
    // and the release sets it to 0 instead of counting down.
    ++m_nShiftCount;
    return true;
}

// Keys act on release, after the 3D view has had the first chance to take them. Without Shift the
// arrows pan; with Shift, Left and Up zoom in while Right and Down zoom out.
bool CSndView::OnKeyUp(ViewKey key)
{
    if (TurnImpulse3DView(key))
        return true;
    const bool shift = m_nShiftCount > 0;
    switch (key)
    {
        case ViewKey::Shift:
            m_nShiftCount = 0;
            return true;
        case ViewKey::Left:
            ZoomX(shift ? 1 : 3);
            return true;
        case ViewKey::Right:
            ZoomX(shift ? 2 : 4);
            return true;
        case ViewKey::Up:
            ZoomY(shift ? 1 : 5);
            return true;
        case ViewKey::Down:
            ZoomY(shift ? 2 : 6);
            return true;
        case ViewKey::PageUp:
        case ViewKey::PageDown:
            // The page keys pan vertically like the plain arrows and have no Shift form.
            if (shift)
                return false;
            ZoomY(key == ViewKey::PageUp ? 5 : 6);
            return true;
        case ViewKey::Delete:
            if (shift || !m_pSettings)
                return false;
            // Removes the annotations marked in the list, independent of where the mouse is.
            m_pSettings->m_Annotations.RemoveMarked();
            m_bRedrawRequest = 1;
            if (m_pWindow)
                m_pWindow->Invalidate();
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Zoom

void CSndView::ZoomX(int kind)
{
    if (!m_pSettings)
        return;
    CAxisProp& record = m_pSettings->m_Axes;
    // Steps start from the range the plot shows, not from the record, whose x ends may still be a
    // reversed placeholder. The undo record is not written here, so undo does not step back
    // through single key zooms.
    const CPlotRange& now = m_pPlot->m_viewRange;
    const auto [a, b] = ZoomedRange(now.m_dXMin, now.m_dXMax, kind, record.m_bLogX != 0, kXStep);
    record.m_dXMin = a;
    record.m_dXMax = b;
    RestartDisplay();
}

void CSndView::ZoomY(int kind)
{
    if (!m_pSettings)
        return;
    CAxisProp& record = m_pSettings->m_Axes;
    const CPlotRange& now = m_pPlot->m_viewRange;
    // A dB axis is linear in its display values; only a logarithmic axis of linear values scales.
    const bool logarithmic = now.m_bYLog != 0 && !now.m_bDecibel;
    // On a dB axis of -100..0 the step is 20: panning up gives -80..20 and zooming in gives
    // -80..-20.
    const auto [a, b] = ZoomedRange(now.m_dYMin, now.m_dYMax, kind, logarithmic, kYStep);
    record.m_dYMin = a;
    record.m_dYMax = b;
    RestartDisplay();
}

void CSndView::OnUndoZoom()
{
    if (!m_pSettings || m_engine.m_bDisplayLocked)
        return;
    // The zoom undone becomes the one to redo and the one to undo next, so that undo again returns
    // to it.
    m_pSettings->m_RedoAxes.CopyFrom(m_pSettings->m_Axes);
    // With B shown and A to undo, redo already holds B, so A can now overwrite the shown record.
    // Swapping this line with the one before would lose B.
    m_pSettings->m_Axes.CopyFrom(m_pSettings->m_UndoAxes);
    // B is taken from the redo record, since the shown record now holds A. A second undo therefore
    // shows B and keeps A for the next one.
    m_pSettings->m_UndoAxes.CopyFrom(m_pSettings->m_RedoAxes);
    RestartDisplay();
}

void CSndView::OnRedoZoom()
{
    if (!m_pSettings || m_engine.m_bDisplayLocked)
        return;
    // The shown ranges are saved first so that undo can return to them. The redo record is kept,
    // so after a redo both records agree and the menu greys the item.
    m_pSettings->m_UndoAxes.CopyFrom(m_pSettings->m_Axes);
    m_pSettings->m_Axes.CopyFrom(m_pSettings->m_RedoAxes);
    RestartDisplay();
}

void CSndView::OnResizeAxis()
{
    // A locked display ignores the request; otherwise the work is left to the reset command.
    if (!m_engine.m_bDisplayLocked)
        OnCommand(cmd::kResetZoom);
}

// ---------------------------------------------------------------------------------------------
// Markers, labels and lines

void CSndView::OnSetMarker()
{
    float x = 0.0f;
    float y = 0.0f;
    // The marker is kept as an x value, not a pixel, so it stays at its place on the axis after a
    // zoom. The height of the click is not used.
    m_pPlot->PixelToValue(m_ptRightClick, &x, &y);
    m_engine.m_bMarkers = 1;
    // The count serves as an index, so it is forced into 0..255 first. Once it has reached 255,
    // each further marker overwrites the last entry and the count stays.
    const int count = std::clamp(m_engine.m_nMarkerCount, 0, kMaxCountedMarkers);
    m_engine.m_adMarkers[static_cast<std::size_t>(count)] = x;
    if (count < kMaxCountedMarkers)
        m_engine.m_nMarkerCount = count + 1;
    RestartDisplay();
}

void CSndView::OnClearMarker()
{
    const int count = std::clamp(m_engine.m_nMarkerCount, 0, kMaxCountedMarkers);
    if (!m_engine.m_bMarkers || count < 1)
        return;
    float x = 0.0f;
    float y = 0.0f;
    m_pPlot->PixelToValue(m_ptRightClick, &x, &y);
    // Nearest is measured in x values, and on a tie the marker set earlier goes. With markers at
    // 100, 1000 and 5000, a click at 900 removes 1000.
    int nearest = 0;
    for (int i = 1; i < count; ++i)
        if (std::fabs(x - m_engine.m_adMarkers[static_cast<std::size_t>(i)]) <
            std::fabs(x - m_engine.m_adMarkers[static_cast<std::size_t>(nearest)]))
            nearest = i;
    // Closes the gap and keeps the order of the rest. For the last marker the source is empty, and
    // lowering the count is enough.
    std::copy(m_engine.m_adMarkers.begin() + nearest + 1, m_engine.m_adMarkers.begin() + count,
              m_engine.m_adMarkers.begin() + nearest);
    m_engine.m_nMarkerCount = count - 1;
    RestartDisplay();
}

PlotRect CSndView::AnnotationPlacementRect() const
{
    // Before the first layout the plot's window rectangle is empty; the client area then stands
    // in, so that fractions are not computed from an area without size.
    const PlotRect& laid = m_pPlot->m_rcWindow;
    if ((laid.right <= laid.left || laid.bottom <= laid.top) && m_pWindow)
        return m_pWindow->GetClientRect();
    return laid;
}

void CSndView::OnAddLabel()
{
    if (!m_pSettings)
        return;
    const PlotRect area = AnnotationPlacementRect();
    auto label = std::make_unique<CTextAnnotation>();
    label->m_bVisible = 1;
    label->m_nX = m_ptRightClick.x;
    label->m_nY = m_ptRightClick.y;
    label->m_nPositionMode = kPositionPlotFraction;
    // At least 1, so that an empty area cannot cause a division by zero.
    const int width = std::max(1, area.right - area.left);
    const int height = std::max(1, area.bottom - area.top);
    // The position is also stored as a fraction of the area: a click 200 pixels into a width of
    // 800 gives 0.25.
    label->m_dRelX = static_cast<double>(m_ptRightClick.x - area.left) / width;
    label->m_dRelY = static_cast<double>(m_ptRightClick.y - area.top) / height;
    label->m_strText = GetText(kTextLabel) + "<" + GetText(kTextDoubleClickToEdit) + ">";
    // The list takes ownership; label is empty after this and must not be used.
    m_pSettings->m_Annotations.Append(std::move(label));
    m_bRedrawRequest = 1;
    if (m_pWindow)
        m_pWindow->Invalidate();
}

void CSndView::OnAddLine()
{
    if (!m_pSettings)
        return;
    const PlotRect area = AnnotationPlacementRect();
    auto line = std::make_unique<CArrowAnnotation>();
    line->m_bVisible = 1;
    line->m_nPositionMode = kPositionPlotFraction;
    const int width = std::max(1, area.right - area.left);
    const int height = std::max(1, area.bottom - area.top);
    // The same fractions as for a label; relY is used for both ends, which makes the line
    // horizontal.
    const double relX = static_cast<double>(m_ptRightClick.x - area.left) / width;
    const double relY = static_cast<double>(m_ptRightClick.y - area.top) / height;
    line->m_nX = m_ptRightClick.x;
    line->m_nY = m_ptRightClick.y;
    line->m_dRelX = relX;
    line->m_dRelY = relY;
    // The line runs from the point to the plot's right edge at the same height.
    line->m_End.m_nPositionMode = kPositionPlotFraction;
    // As a fraction 1.0 is the right edge, matching area.right in the pixel position set below.
    line->m_End.m_dRelX = 1.0;
    line->m_End.m_dRelY = relY;
    line->m_End.m_nX = area.right;
    line->m_End.m_nY = m_ptRightClick.y;
    m_pSettings->m_Annotations.Append(std::move(line));
    m_bRedrawRequest = 1;
    if (m_pWindow)
        m_pWindow->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// 0 dB

void CSndView::CalibrateTo0dB(double v)
{
    // v is the reading, in dB, that is to become 0. The new offset is the old one minus v: an
    // offset of 3 and a reading of -17 give 20, so the point rises by 17.
    CPlot& plot = *m_pPlot;
    if (!plot.m_dataRange.m_bDecibel || !std::isfinite(v))
        return;
    const double offset = (m_engine.m_bCalibration ? m_engine.m_fCalibrationOffset : 0.0) - v;
    const double previous = m_engine.m_bCalibration ? m_engine.m_fCalibrationOffset : 0.0;
    // While the engine runs, the new offset is enough. The held values are rescaled below just for
    // a stopped display.
    if (m_engine.IsRunning())
    {
        ApplyCalibrationOffset(true, offset);
        return;
    }
    // The held values change by what the new offset adds, in the plot's own units: a power display
    // (10 log) takes the square of the amplitude factor, so that the point reads 0 dB.
    const double logFactor = plot.m_dataRange.m_dLogFactor > 0.0 ? plot.m_dataRange.m_dLogFactor : 20.0;
    // A rise of 20 dB gives a factor of 10 with a log factor of 20, and 100 with a log factor of
    // 10.
    const float factor = static_cast<float>(std::pow(10.0, (offset - previous) / logFactor));
    // The plot shows the engine's spectrum: the engine scales its rows and publishes them again.
    const std::shared_ptr<const DisplaySnapshot> shown = m_engine.GetDisplaySnapshot();
    // Scaling is right only if the plot draws the very buffer of the engine's current snapshot. If
    // it shows other data, that buffer must not be changed on its behalf.
    if (plot.m_pData != nullptr && plot.m_dataOwner == shown && plot.m_pData == shown->spectrum.data())
        m_engine.ScalePublishedSpectrum(factor);
    ApplyCalibrationOffset(true, offset);
    // The engine may have published a new snapshot, so the curves have to be connected again
    // before the redraw.
    SetupCurves();
    plot.ForceRedraw();
    RestartDisplay();
}

void CSndView::SetTo0dBAt(double x)
{
    // The value is the one the plot shows: nothing before the curve was drawn.
    const int channel = m_pPlot->GetCurveChannel(0);
    if (channel < 0 || m_pPlot->m_nColumnCount <= 0)
        return;
    // Uses the channel of the first curve, whichever curve is selected, unlike the peak command.
    CalibrateTo0dB(m_pPlot->GetChannelValueAt(x, channel));
}

void CSndView::OnSetTo0dB()
{
    float x = 0.0f;
    float y = 0.0f;
    // Only x counts: the level comes from the curve at that place, not from the height of the
    // click.
    m_pPlot->PixelToValue(m_ptRightClick, &x, &y);
    SetTo0dBAt(x);
}

void CSndView::OnSetPeakTo0dB()
{
    const int curve = GetSelectedCurve();
    const float* data = GetCurveData(curve);
    const int count = GetCurvePointCount(curve);
    if (!data || count <= 0)
        return;
    // Searches the whole curve, including points outside the visible range.
    const double peak = *std::max_element(data, data + count);
    // A curve without a positive peak has no level to calibrate to.
    if (!(peak > 0.0) || !std::isfinite(peak))
        return;
    // The peak was found in linear values, while CalibrateTo0dB expects the reading as displayed.
    CalibrateTo0dB(m_pPlot->ToDisplayValue(static_cast<float>(peak)));
}

// ---------------------------------------------------------------------------------------------
// Legend and reference

void CSndView::OnLegend()
{
    CPlot& plot = *m_pPlot;
    plot.m_bLegend = plot.m_bLegend ? 0 : 1;
    if (plot.m_bLegend)
    {
        // Showing the legend refreshes its entries and puts it back to its home position, so one
        // dragged out of sight can be recovered by switching it off and on.
        RebuildCurveList();
        plot.m_legend.m_nOffsetX = 0;
        plot.m_legend.m_nOffsetY = 0;
    }
    m_bRedrawRequest = 1;
    if (m_pWindow)
        m_pWindow->Invalidate();
}

void CSndView::OnHideLegend()
{
    m_pPlot->m_bLegend = 0;
    m_bRedrawRequest = 1;
    if (m_pWindow)
        m_pWindow->Invalidate();
}

void CSndView::OnResetCurveNames()
{
    const CPlot& plot = *m_pPlot;
    const int curves = plot.GetCurveCount();
    for (int curve = 0; curve < curves; ++curve)
    {
        const int channel = plot.GetCurveChannel(curve);
        // Clears the user mark before the default name is set. A curve without a channel while the
        // math mode is off keeps both its mark and its name. The limit protects the array, which
        // has an entry per legend line.
        if ((channel >= 0 || plot.m_nMathMode != CPlot::kMathOff) && curve < CLegendDlg::kMaxEntries)
            m_pPlot->m_legend.m_abNameSetByUser[static_cast<std::size_t>(curve)] = 0;
        // Channel curves get the channel's label; a curve without a channel gets that of the math
        // function.
        if (channel >= 0)
            SetCurveName(curve, GetCurveLabel(channel, 0));
        else if (plot.m_nMathMode != CPlot::kMathOff)
            SetCurveName(curve, GetCurveLabel(plot.m_nMathFunction, 1));
    }
    RebuildCurveList();
}

void CSndView::OnSetAsReference()
{
    // 1.
    if (m_engine.m_pReferenceRecord)
    {
        // The command works as a switch: a visible reference is just hidden, and its record is
        // kept.
        if (m_engine.m_bReferenceShown)
        {
            m_engine.m_bReferenceShown = 0;
            m_pPlot->ForceRedraw();
            return;
        }
        // A hidden reference is replaced only after a yes. A no, or a view without a frame, shows
        // the old one again.
        if (!Frame() || !Frame()->AskYesNo(kOverwriteReference))
        {
            m_engine.m_bReferenceShown = 1;
            m_pPlot->ForceRedraw();
            return;
        }
    }
    // 2.
    const int curve = GetSelectedCurve();
    const float* y = GetCurveData(curve);
    const int count = GetCurvePointCount(curve);
    // Checked before the record is touched, so a missing curve leaves the old reference points
    // intact.
    if (!y || count <= 0 || curve >= GetCurveCount())
        return;
    std::vector<float> xs(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        xs[static_cast<std::size_t>(i)] = static_cast<float>(GetCurveXValue(curve, i));
    if (!m_engine.m_pReferenceRecord)
        m_engine.m_pReferenceRecord = std::make_unique<CCalibrationCurve>();
    // The points are the plot's: a published snapshot it holds, or the window's own curves.
    m_engine.m_pReferenceRecord->SetPoints(count, m_engine.m_nSampleRate, xs.data(), y);
    m_engine.m_bReferenceShown = 1;
    m_pPlot->ForceRedraw();
}

// Draws up to two dashed lines, the curve set by the user and the loaded file, on a frequency axis
// only.
void CSndView::DrawReference(gfx::Canvas& canvas)
{
    if (!IsFrequencyAxis())
        return;
    const CPlot& plot = *m_pPlot;
    // Both references are spectrum values drawn as the plot shows its curves, as one dashed line
    // through the points that lie on the plot's scale.
    const auto draw = [&](std::size_t count, const auto& pointAt)
    {
        std::vector<gfx::Point> points;
        points.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
        {
            const auto [frequency, value] = pointAt(i);
            // Values of 0 or below, and NaN, have no place on a dB scale, nor has a frequency of 0
            // on a logarithmic axis. Such points are left out and the line joins their neighbours.
            if (!(value > 0.0) || (plot.m_viewRange.m_bXLog && !(frequency > 0.0)))
                continue;
            PlotPoint p;
            plot.ValueToPixel(&p, frequency, plot.ToDisplayValue(static_cast<float>(value)));
            points.push_back(gfx::Point{p.x, p.y});
        }
        // A line needs two points.
        if (points.size() < 2)
            return;
        canvas.SetPen(
            gfx::Pen{plot.m_colorScheme.GetColor(CColorScheme::RoleCursorMarkerPen), 1, gfx::PenStyle::Dash});
        canvas.Polyline(points);
    };

    // The curve a user set as the reference: the record holds 1 / (v + 1e-20) of each value v.
    if (const CCalibrationCurve* record = m_engine.m_pReferenceRecord.get();
        record && m_engine.m_bReferenceShown)
        draw(std::min(record->m_pFrequency.size(), record->m_pValue.size()),
             [record](std::size_t i)
             {
                 // Turns the stored reciprocal back into the value: 2 gives 0.5. The test for
                 // above 0 avoids a division by zero, and the 0.0 it yields instead is skipped by
                 // draw.
                 const double stored = record->m_pValue[i];
                 return std::pair<double, double>{record->m_pFrequency[i],
                                                  stored > 0.0 ? 1.0 / stored - 1e-20 : 0.0};
             });

    // The loaded reference file ("display reference"): bin i of its N values lies at
    // i * rate / N / 2, the bins of the spectrum it was saved from.
    if (m_engine.m_bDisplayReference)
    {
        const CSoundIn::ReferenceCurve reference = m_engine.GetReferenceCurve();
        const std::vector<float>& values = reference.values;
        const int rate = reference.span;
        if (values.empty() || rate <= 0)
            return;
        // With 1024 values at a rate of 48000 the step is 23.4375, so the last value lies just
        // below 24000.
        const double step = static_cast<double>(rate) / static_cast<double>(values.size()) / 2.0;
        draw(values.size(),
             [&values, step](std::size_t i) {
                 return std::pair<double, double>{static_cast<double>(i) * step, values[i]};
             });
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

bool CSndView::OnMouseCommand(int id)
{
    // Returns true for an id handled here, even if the handler found nothing to do, and false for
    // others so that the caller can try elsewhere.
    switch (id)
    {
        case cmd::kUndoZoom:
            OnUndoZoom();
            return true;
        case cmd::kRedoZoom:
            OnRedoZoom();
            return true;
        case cmd::kResizeAxis:
            OnResizeAxis();
            return true;
        case cmd::kSetMarker:
            OnSetMarker();
            return true;
        case cmd::kClearMarker:
            OnClearMarker();
            return true;
        case cmd::kAddLabel:
            OnAddLabel();
            return true;
        case cmd::kAddLine:
            OnAddLine();
            return true;
        case cmd::kSetTo0dB:
            OnSetTo0dB();
            return true;
        case cmd::kSetPeakTo0dB:
            OnSetPeakTo0dB();
            return true;
        case cmd::kLegend:
            OnLegend();
            return true;
        case cmd::kHideLegend:
            OnHideLegend();
            return true;
        case cmd::kResetCurveNames:
            OnResetCurveNames();
            return true;
        case cmd::kSetAsReference:
            OnSetAsReference();
            return true;
        default:
            return false;
    }
}

// Sets checked only for the two commands that carry a check mark; for other ids it returns false
// and leaves checked untouched.
bool CSndView::IsMouseCommandChecked(int id, bool& checked) const
{
    if (id == cmd::kLegend)
        checked = m_pPlot->m_bLegend != 0;
    else if (id == cmd::kSetAsReference)
        checked = m_engine.m_pReferenceRecord && m_engine.m_bReferenceShown;
    else
        return false;
    return true;
}
