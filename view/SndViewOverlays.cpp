// Overlays: the window's uniform curve numbering (live curves, then active overlay slots), curve
// math into overlay slots, overlay text files, limit curves, the curve clipboard, the overlay
// commands and the overlay passes of the plot's drawing hooks.
#include "view/SndView.h"

#include "common/CurveFit.h"
#include "common/DspOperation.h"
#include "common/TextDataFiles.h"
#include "display/ColorPalette.h"
#include "display/settings/OverlaySettings.h"
#include "display/settings/ViewSettings.h"
#include "dsp/FrequencyWeighting.h"
#include "engine/SoundIn.h"
#include "platform/FileReplace.h"
#include "platform/NumberFormat.h"
#include "texts/TextTable.h"
#include "view/CurveClipboard.h"
#include "view/ProdTestItems.h"
#include "view/ViewFrame.h"
#include "view/ViewTexts.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace
{

constexpr int kTextContainsNoData = 1000393;
constexpr int kTextMustNotBeNegativeOrZero = 1000394;
constexpr int kTextMustBeMonotonic = 1000395;
constexpr int kTextOverlay = 1000336;
constexpr int kTextSetAsOverlay = 1000349;
constexpr int kTextSetup = 1000288;
constexpr int kTextLoadText = 1000350;
constexpr int kTextSaveText = 1000351;
constexpr int kTextDynamicOverlay = 1000352;
constexpr int kTextAutoLoadLimits = 1000353;
// Takes the place of a leading zero frequency, which would otherwise fail the test for positive
// values in `LoadOverlayText`.
constexpr double kFirstXInsteadOfZero = 1e-9;
constexpr int kOverlayCount = CViewSettings::kOverlayCount;

// Guards the per-slot arrays of the settings and of the overlay plots; slot numbers count from 0.
bool ValidSlot(int slot)
{
    return slot >= 0 && slot < kOverlayCount;
}

// The value of a curve at x: on its x values (linear interpolation) or on its even grid from x0.
double ValueOnCurve(const float* y, const float* x, int count, double x0, double step, double at)
{
    if (y == nullptr || count <= 0)
        return 0.0;
    if (count == 1)
        return y[0];
    if (x != nullptr)
        return InterpolateCurve(count, x, y, static_cast<float>(at), false);
    // Without a usable step there is no grid to search, so the first value stands for the whole
    // curve.
    if (!(step > 0.0))
        return y[0];
    // The position in points along the grid. With x0 = 0 and step 2, x = 5 gives 2.5, halfway
    // between points 2 and 3. Positions outside the grid take the nearest end value; nothing is
    // extrapolated.
    const double position = (at - x0) / step;
    if (position <= 0.0)
        return y[0];
    if (position >= count - 1)
        return y[count - 1];
    const int l = static_cast<int>(std::floor(position));
    const int r = std::min(l + 1, count - 1);
    const double t = position - l;
    return y[l] + (y[r] - y[l]) * t;
}

// A raw value of a curve shown with the decibel factor `from` in the units of a curve shown with
// `to`: a power (10 log10) is the square of the amplitude (20 log10) of the same level. Values
// without a level stay as they are.
double InUnitsOf(double value, double from, double to)
{
    if (from == to || !(value > 0.0) || !(from > 0.0) || !(to > 0.0))
        return value;
    // Solves from * log10(value) = to * log10(result). A power of 100 at factor 10 is 20 dB; at
    // factor 20 it becomes 100^(10/20) = 10, which is 20 dB again.
    return std::pow(value, from / to);
}

// Whether the file can be read and holds at least one pair of numbers, as the overlay reader
// takes them.
bool HoldsNumberPair(const std::string& path)
{
    // One pair is enough for the answer, so single variables serve as arrays of length 1.
    float x = 0.0f;
    float y = 0.0f;
    return ReadFloatPairs(path, std::span<float>(&x, 1), std::span<float>(&y, 1)) > 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Curve numbering

int CSndView::GetActiveOverlayCount() const
{
    if (!m_pSettings)
        return 0;
    int count = 0;
    for (const COverlay_settings& overlay : m_pSettings->m_Overlays)
        count += overlay.m_bShown == 1 ? 1 : 0;
    return count;
}

int CSndView::GetCurveCount() const
{
    return m_pPlot->GetCurveCount() + GetActiveOverlayCount();
}

// Overlay numbers follow the plot's own curves and skip slots that are not shown. With 2 live
// curves and slots 1 and 4 shown, curve 2 is slot 1, curve 3 is slot 4 and curve 4 gives -1.
// Showing or hiding a slot, or a change in the number of live curves, renumbers the overlays, so a
// curve number must not be kept across such a change.
int CSndView::GetOverlaySlotOfCurve(int curve) const
{
    const int p = m_pPlot->GetCurveCount();
    if (!m_pSettings || curve < p)
        return -1;
    int n = p;
    for (int slot = 0; slot < kOverlayCount; ++slot)
    {
        if (m_pSettings->m_Overlays[static_cast<std::size_t>(slot)].m_bShown != 1)
            continue;
        if (n == curve)
            return slot;
        ++n;
    }
    return -1;
}

// The inverse of `GetOverlaySlotOfCurve`: with 2 live curves and slots 1 and 4 shown, slot 4 gives
// 2 + 1 = 3. A slot that is not shown has no number and gives -1.
int CSndView::FindCurveByData(int slot) const
{
    if (!m_pSettings || !ValidSlot(slot) ||
        m_pSettings->m_Overlays[static_cast<std::size_t>(slot)].m_bShown != 1)
        return -1;
    int n = m_pPlot->GetCurveCount();
    for (int s = 0; s < slot; ++s)
        n += m_pSettings->m_Overlays[static_cast<std::size_t>(s)].m_bShown == 1 ? 1 : 0;
    return n;
}

// The plot's stored selection can outlast its curve, for example when the last overlay is hidden,
// so a number out of range falls back to curve 0.
int CSndView::GetSelectedCurve() const
{
    const int selected = m_pPlot->m_nActiveCurve;
    return selected < 0 || selected >= GetCurveCount() ? 0 : selected;
}

// For an overlay the pointer leads straight into the slot's vector. It must not be used after the
// slot's points have been replaced.
const float* CSndView::GetCurveData(int curve) const
{
    const int slot = GetOverlaySlotOfCurve(curve);
    if (slot >= 0)
    {
        const Ccurve_data& data = m_pSettings->m_Overlays[static_cast<std::size_t>(slot)].m_Curve;
        return data.m_pY.empty() ? nullptr : data.m_pY.data();
    }
    return m_pPlot->GetCurveData(curve);
}

// A null result for an existing curve means an even grid; the x values then come from
// `GetCurveXValue`.
const float* CSndView::GetCurveXData(int curve) const
{
    const int slot = GetOverlaySlotOfCurve(curve);
    if (slot >= 0)
    {
        const Ccurve_data& data = m_pSettings->m_Overlays[static_cast<std::size_t>(slot)].m_Curve;
        return data.HasX() ? data.m_pX.data() : nullptr;
    }
    if (curve < 0 || curve >= m_pPlot->GetCurveCount())
        return nullptr;
    return m_pPlot->GetXTable();
}

int CSndView::GetCurvePointCount(int curve) const
{
    const int slot = GetOverlaySlotOfCurve(curve);
    if (slot >= 0)
        return m_pSettings->m_Overlays[static_cast<std::size_t>(slot)].m_Curve.m_nCount;
    if (curve < 0 || curve >= m_pPlot->GetCurveCount() || m_pPlot->GetCurveData(curve) == nullptr)
        return 0;
    return m_pPlot->GetPointCount();
}

// For an overlay the index is clamped to the curve's points, so an index beyond the end gives the
// last x. An overlay without x values has a grid that starts at 0.
double CSndView::GetCurveXValue(int curve, int index) const
{
    const int slot = GetOverlaySlotOfCurve(curve);
    if (slot >= 0)
    {
        const Ccurve_data& data = m_pSettings->m_Overlays[static_cast<std::size_t>(slot)].m_Curve;
        if (data.m_nCount <= 0)
            return 0.0;
        index = std::clamp(index, 0, data.m_nCount - 1);
        return data.HasX() ? data.m_pX[static_cast<std::size_t>(index)] : index * data.m_dDeltaX;
    }
    return m_pPlot->GetXValue(index);
}

// The conversion runs through the slot's own plot, because an overlay can have a different decibel
// factor and offset from the live curves.
double CSndView::GetCurveDisplayValue(int curve, int index) const
{
    const int slot = GetOverlaySlotOfCurve(curve);
    if (slot < 0)
        return m_pPlot->GetCurveDisplayValue(curve, index);
    const Ccurve_data& data = m_pSettings->m_Overlays[static_cast<std::size_t>(slot)].m_Curve;
    if (index < 0 || index >= data.m_nCount || index >= static_cast<int>(data.m_pY.size()))
        return 0.0;
    return GetCurvePlot(curve).ToDisplayValue(data.m_pY[static_cast<std::size_t>(index)]);
}

// The weightings have reserved curve numbers and are answered before the range test, as they have
// no points of their own. The result is a raw value, not a displayed one, and 0 stands for a curve
// that does not exist.
double CSndView::GetCurveValueAt(int curve, double x) const
{
    if (curve == kCurveAWeighting)
        return GetAWeightingPower(x);
    if (curve == kCurveCWeighting)
        return GetCWeightingPower(x);
    if (curve > 1023 || curve < 0)
        return 0.0;
    const int slot = GetOverlaySlotOfCurve(curve);
    if (slot >= 0)
    {
        const Ccurve_data& data = m_pSettings->m_Overlays[static_cast<std::size_t>(slot)].m_Curve;
        const int count = std::min<int>(data.m_nCount, static_cast<int>(data.m_pY.size()));
        return ValueOnCurve(data.m_pY.data(), data.HasX() ? data.m_pX.data() : nullptr, count, 0.0,
                            data.m_dDeltaX, x);
    }
    if (curve >= m_pPlot->GetCurveCount())
        return 0.0;
    const float* y = m_pPlot->GetCurveData(curve);
    const int count = GetCurvePointCount(curve);
    const float* table = m_pPlot->GetXTable();
    if (table != nullptr)
        return ValueOnCurve(y, table, count, 0.0, 0.0, x);
    // Without an x table the grid is worked out from the plot's first two x values, which also
    // takes in a start other than 0.
    const double x0 = m_pPlot->GetXValue(0);
    return ValueOnCurve(y, nullptr, count, x0, m_pPlot->GetXValue(1) - x0, x);
}

// A shown slot that has no plot yet falls back to the live plot, so the reference can be used for
// any curve number.
const CPlot& CSndView::GetCurvePlot(int curve) const
{
    const int slot = GetOverlaySlotOfCurve(curve);
    if (slot >= 0 && m_overlayPlots[static_cast<std::size_t>(slot)])
        return *m_overlayPlots[static_cast<std::size_t>(slot)];
    return *m_pPlot;
}

const CPlot* CSndView::GetOverlayPlot(int slot) const
{
    return ValidSlot(slot) ? m_overlayPlots[static_cast<std::size_t>(slot)].get() : nullptr;
}

std::string CSndView::GetCurveName(int curve) const
{
    const int slot = GetOverlaySlotOfCurve(curve);
    if (slot >= 0)
        return m_pSettings->m_Overlays[static_cast<std::size_t>(slot)].ShownName(slot);
    // A plot curve: the name its channel was given, else its default name.
    CCurveStyle style;
    if (m_pPlot->GetCurveStyle(curve, style) && !style.m_strLabel.empty())
        return style.m_strLabel;
    return m_pPlot->GetCurveName(curve);
}

// An overlay's name is held in three places: the slot's name, its style's label and its plot's
// style. All three are written, since `PrepareOverlayPlot` takes the label from the slot's name
// again and would undo a change made to the plot alone.
void CSndView::SetCurveName(int curve, const std::string& name)
{
    const int slot = GetOverlaySlotOfCurve(curve);
    if (slot >= 0)
    {
        COverlay_settings& overlay = m_pSettings->m_Overlays[static_cast<std::size_t>(slot)];
        overlay.m_strName = name;
        overlay.m_CurveStyle.m_strLabel = name;
        if (CPlot* plot = m_overlayPlots[static_cast<std::size_t>(slot)].get())
            plot->m_arrStyles[0].m_strLabel = name;
        return;
    }
    CCurveStyle style;
    if (!m_pPlot->GetCurveStyle(curve, style))
        return;
    style.m_strLabel = name;
    m_pPlot->SetCurveStyle(curve, style);
    // A live curve's name goes to its channel's settings as well, provided the curve belongs to
    // one of the channels there.
    const int channel = m_pPlot->GetCurveChannel(curve);
    if (m_pSettings && channel >= 0 && channel < m_pSettings->m_Channels.m_nCount)
        m_pSettings->m_Channels.GetChannel(channel).m_CurveStyle.m_strLabel = name;
}

bool CSndView::GetCurvePen(int curve, CCurveStyle& style) const
{
    const int slot = GetOverlaySlotOfCurve(curve);
    if (slot >= 0)
    {
        style.CopyFrom(m_pSettings->m_Overlays[static_cast<std::size_t>(slot)].m_CurveStyle);
        return true;
    }
    return m_pPlot->GetCurveStyle(curve, style);
}

// The style must reach the settings and not just the plot: `PrepareOverlayPlot` copies it from
// there again before an overlay is drawn. The pens are made from the style, so they are recreated
// after it changes.
void CSndView::SetCurveStyle(int curve, const CCurveStyle& style)
{
    const int slot = GetOverlaySlotOfCurve(curve);
    if (slot >= 0)
    {
        m_pSettings->m_Overlays[static_cast<std::size_t>(slot)].m_CurveStyle.CopyFrom(style);
        if (CPlot* plot = m_overlayPlots[static_cast<std::size_t>(slot)].get())
        {
            plot->m_arrStyles[0].CopyFrom(style);
            plot->RecreatePens();
        }
        return;
    }
    if (!m_pPlot->SetCurveStyle(curve, style))
        return;
    m_pPlot->RecreatePens();
    const int channel = m_pPlot->GetCurveChannel(curve);
    if (m_pSettings && channel >= 0 && channel < m_pSettings->m_Channels.m_nCount)
        m_pSettings->m_Channels.GetChannel(channel).m_CurveStyle.CopyFrom(style);
}

// An overlay is a stored curve without a channel, hence -1 for it.
int CSndView::GetCurveChannel(int curve) const
{
    if (GetOverlaySlotOfCurve(curve) >= 0)
        return -1;
    return m_pPlot->GetCurveChannel(curve);
}

const CCurveStatistics* CSndView::GetCurveStatistics(int curve) const
{
    if (GetOverlaySlotOfCurve(curve) >= 0)
        return nullptr;
    return m_pPlot->GetCurveStats(curve);
}

// ---------------------------------------------------------------------------------------------
// Curve math and slot data

CPlot& CSndView::NewOverlayPlot(int slot)
{
    auto plot = std::make_unique<CPlot>();
    plot->m_pOwner = this;
    const COverlay_settings& overlay = m_pSettings->m_Overlays[static_cast<std::size_t>(slot)];
    plot->m_arrStyles[0].CopyFrom(overlay.m_CurveStyle);
    plot->m_arrStyles[0].m_strLabel = overlay.m_strName;
    m_overlayPlots[static_cast<std::size_t>(slot)] = std::move(plot);
    return *m_overlayPlots[static_cast<std::size_t>(slot)];
}

// Brings the slot's plot in line with its settings and with the window. The slot must already have
// a plot. The points are lent, not copied: the plot holds pointers into the slot's vectors, so
// this has to run again once those vectors are assigned or moved.
void CSndView::PrepareOverlayPlot(int slot)
{
    CPlot& plot = *m_overlayPlots[static_cast<std::size_t>(slot)];
    COverlay_settings& overlay = m_pSettings->m_Overlays[static_cast<std::size_t>(slot)];
    Ccurve_data& curve = overlay.m_Curve;
    // The stored count can be larger than the vector, so the smaller of the two is what the plot
    // may read.
    const int count = std::clamp(curve.m_nCount, 0, static_cast<int>(curve.m_pY.size()));
    plot.m_dataRange.m_nPoints = count;
    // The fields set after this call are the overlay's own and win over what it copied; moved
    // further down, it could overwrite them.
    CopyPlotSettings(plot);
    plot.m_pData = nullptr;
    plot.m_nStride = -1;
    plot.m_arrChannelData.fill(nullptr);
    plot.m_arrChannelData[0] = count > 0 ? curve.m_pY.data() : nullptr;
    plot.m_nChannels = 1;
    plot.m_abDisplayed.fill(0);
    plot.m_abDisplayed[0] = 1;
    plot.m_nMathMode = CPlot::kMathOff;
    // An x table shorter than the curve would be read past its end, so in that case the plot uses
    // the even grid of `m_dBinWidth`.
    plot.m_pXTable =
        curve.HasX() && static_cast<int>(curve.m_pX.size()) >= count ? curve.m_pX.data() : nullptr;
    plot.m_dBinWidth = curve.m_dDeltaX;
    plot.m_dataRange.m_dXOffset = 0.0;
    plot.m_dataRange.m_dXScale = m_pPlot->m_dataRange.m_dXScale;
    // The three stored plot values are the linear scale, the decibel factor and the decibel
    // offset. They belong to the slot because they tell how its raw values are to be read.
    plot.m_dataRange.m_dLinearScale = overlay.m_dPlotValue1;
    plot.m_dataRange.m_dLogFactor = overlay.m_dPlotValue2;
    plot.m_dataRange.m_dLogOffset = overlay.m_dPlotValue3;
    // These extras belong to the live measurement and would be drawn a second time for the
    // overlay.
    plot.m_bHarmonics = 0;
    plot.m_bIntermodulation = 0;
    plot.m_bLevelBars = 0;
    plot.m_bCrosshair = 0;
    plot.m_bFrequencyMarkers = 0;
    plot.m_bTriggerMarker = 0;
    plot.m_arrStyles[0].CopyFrom(overlay.m_CurveStyle);
    plot.m_arrStyles[0].m_strLabel = overlay.m_strName;
    plot.ApplySettings();
    plot.RecreatePens();
}

// Fills a slot from curve A, alone or combined with curve B, a weighting or a constant. Returns
// false, with the slot untouched, when a number is out of range or the user cancels the question
// about an occupied slot.
bool CSndView::SetAsOverlay(int slot, int curveA, int curveB, int operation, bool useConstant,
                            double constant)
{
    if (!m_pSettings || !ValidSlot(slot) || curveA < 0 || curveA >= GetCurveCount())
        return false;
    const bool weighting = curveB == kCurveAWeighting || curveB == kCurveCWeighting;
    // A plain copy (no operation, no constant) needs no second curve: curveB may be -1.
    const bool secondCurve = !useConstant && !(operation == kDspNone && curveB < 0);
    if (secondCurve && !weighting && (curveB < 0 || curveB >= GetCurveCount()))
        return false;
    COverlay_settings& overlay = m_pSettings->m_Overlays[static_cast<std::size_t>(slot)];
    Ccurve_data& data = overlay.m_Curve;

    // The user is asked only when a plain copy meets a slot that holds points; the result of an
    // operation overwrites without a question. With no window to ask, the copy is treated as
    // cancelled.
    int choice = kOverlayOverwrite;
    if (data.m_nCount > 0 && operation == kDspNone)
    {
        choice = m_pWindow ? m_pWindow->AskOverlayExists(slot) : kOverlayCancel;
        if (choice < kOverlayOverwrite || choice > kOverlayAverage)
            return false;
    }
    const bool overwrite = choice == kOverlayOverwrite || data.m_nCount <= 0;

    // The live curves are published results the plots hold: they need no lock.
    const CPlot& plotA = GetCurvePlot(curveA);
    const int n = GetCurvePointCount(curveA);
    // A scale of 0 counts as 1, as the x values are divided by it.
    const double xFactor = plotA.m_dataRange.m_dXScale != 0.0 ? plotA.m_dataRange.m_dXScale : 1.0;
    std::vector<float> xs;
    std::vector<float> ys;
    if (overwrite)
    {
        xs.resize(static_cast<std::size_t>(std::max(0, n)));
        for (int i = 0; i < n; ++i)
            xs[static_cast<std::size_t>(i)] = static_cast<float>(GetCurveXValue(curveA, i) / xFactor);
    }
    else
    {
        // Combining runs over the slot's own points at its own x.
        const int count = std::min<int>(data.m_nCount, static_cast<int>(data.m_pY.size()));
        xs.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            xs[static_cast<std::size_t>(i)] =
                data.HasX() ? data.m_pX[static_cast<std::size_t>(i)] : static_cast<float>(i * data.m_dDeltaX);
    }
    // The curves are combined as raw values, so the constant, given as a displayed one, is
    // converted before it meets them.
    const double constantRaw = m_pPlot->FromDisplayValue(constant);
    // Both curves are taken in the first one's units, and a result combined into the slot's points
    // in the slot's: a live spectrum holds powers, a curve read from a text file amplitudes. The
    // weightings are what they are to any curve.
    const double factorA = plotA.m_dataRange.m_dLogFactor;
    const double factorB =
        secondCurve && !weighting ? GetCurvePlot(curveB).m_dataRange.m_dLogFactor : factorA;
    // When overwriting, the slot takes over curve A's factor, so the last conversion in the loop
    // changes nothing. It has an effect only when the result is combined into points with another
    // factor.
    const double factorSlot = overwrite ? factorA : overlay.m_dPlotValue2;
    ys.resize(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i)
    {
        const double v = GetCurveValueAt(curveA, xs[i]);
        const double w = useConstant   ? constantRaw
                         : secondCurve ? InUnitsOf(GetCurveValueAt(curveB, xs[i]), factorB, factorA)
                                       : 0.0;
        double r = ApplyDspOperationScalar(operation, v, w);
        // A constant without an operation makes a flat line at that value over curve A's x range.
        if (operation == kDspNone && useConstant)
            r = constantRaw;
        ys[i] = static_cast<float>(InUnitsOf(r, factorA, factorSlot));
    }

    // The number of curves already in the running average. `ClearAllOverlays` leaves 0 here, so at
    // least 1 is assumed.
    const int m = std::max(1, overlay.m_nAverages);
    if (overwrite)
    {
        overlay.m_bShown = 0;
        CPlot& plot = NewOverlayPlot(slot);
        data.m_pX = std::move(xs);
        data.m_pY = std::move(ys);
        data.m_nCount = static_cast<int>(data.m_pY.size());
        data.m_dDeltaX = m_pPlot->m_dBinWidth;
        overlay.m_nAverages = 1;
        overlay.m_dPlotValue1 = plotA.m_dataRange.m_dLinearScale;
        overlay.m_dPlotValue2 = plotA.m_dataRange.m_dLogFactor;
        overlay.m_dPlotValue3 = plotA.m_dataRange.m_dLogOffset;
        plot.m_viewRange = plotA.m_viewRange;
    }
    else
    {
        // `ys` was computed at the slot's own x values, so both arrays match point by point. In an
        // average the old value weighs as much as the curves it holds: old 4 from 3 curves and new
        // 8 give (8 + 4 * 3) / 4 = 5.
        for (std::size_t i = 0; i < ys.size(); ++i)
        {
            float& old = data.m_pY[i];
            if (choice == kOverlayAdd)
                old = static_cast<float>(old + ys[i]);
            else if (choice == kOverlaySubtract)
                old = static_cast<float>(old - ys[i]);
            else
                old = static_cast<float>((ys[i] + static_cast<double>(old) * m) / (m + 1));
        }
        // Only averaging carries the count on. After an addition or a subtraction the slot counts
        // as a single curve again.
        overlay.m_nAverages = choice == kOverlayAverage ? m + 1 : 1;
        if (!m_overlayPlots[static_cast<std::size_t>(slot)])
            NewOverlayPlot(slot);
    }
    // Records the kind of axis the curve belongs to; the drawing passes leave the overlay out
    // while the window shows the other kind.
    overlay.m_nAxisKind = IsFrequencyAxis() ? 1 : 0;
    // Has to come after the points are in place, since the plot receives pointers to them.
    PrepareOverlayPlot(slot);
    overlay.m_bShown = 1;
    RebuildCurveList();
    return true;
}

// Copies the points into the slot and shows it. Without display values the points count as
// amplitudes: scale 1, factor 20, offset 0. The result tells whether processing was paused before
// the call, not whether the data was accepted; a refused call returns it as well.
bool CSndView::SetOverlayData(int slot, int count, const float* x, const float* y, bool redraw,
                              const double* displayValues)
{
    // Read before the pause, so that a caller who had paused processing already still finds it
    // paused afterwards.
    const bool wasPaused = IsProcessingPaused();
    if (!m_pSettings || !ValidSlot(slot) || count < 0 || count > Ccurve_data::kMaxPoints ||
        (count > 0 && y == nullptr))
        return wasPaused;
    PauseProcessing();
    COverlay_settings& overlay = m_pSettings->m_Overlays[static_cast<std::size_t>(slot)];
    NewOverlayPlot(slot);
    overlay.m_bShown = 1;
    Ccurve_data& data = overlay.m_Curve;
    data.m_nCount = count;
    data.m_dDeltaX = 0.0;
    data.m_pY.assign(y, y + count);
    if (x != nullptr)
        data.m_pX.assign(x, x + count);
    else
        data.m_pX.clear();
    overlay.m_nAxisKind = IsFrequencyAxis() ? 1 : 0;
    overlay.m_nAverages = 1;
    overlay.m_dPlotValue1 = displayValues ? displayValues[0] : 1.0;
    overlay.m_dPlotValue2 = displayValues ? displayValues[1] : 20.0;
    overlay.m_dPlotValue3 = displayValues ? displayValues[2] : 0.0;
    // Without `redraw` the new plot stays unprepared and the curve list is not renewed; the next
    // drawing pass prepares the plot.
    if (redraw)
    {
        PrepareOverlayPlot(slot);
        RebuildCurveList();
    }
    if (!wasPaused)
        ResumeProcessing();
    return wasPaused;
}

long CSndView::OnAddOverlayData(const OverlayDataBlock& block)
{
    if (!ValidSlot(block.m_nSlot) || block.m_nCount < 0 || block.m_nCount > Ccurve_data::kMaxPoints ||
        (block.m_nCount > 0 && block.m_pY == nullptr))
        return 0;
    std::vector<float> xs;
    const float* x = block.m_pX;
    // `SetOverlayData` stores no step, so a grid given as start and step is written out as x
    // values: start 100 and step 50 give 100, 150, 200.
    if (x == nullptr)
    {
        xs.resize(static_cast<std::size_t>(block.m_nCount));
        for (int i = 0; i < block.m_nCount; ++i)
            xs[static_cast<std::size_t>(i)] = static_cast<float>(block.m_dX0 + i * block.m_dDeltaX);
        x = xs.data();
    }
    const double values[3] = {block.m_dPlotValue1, block.m_dPlotValue2, block.m_dPlotValue3};
    SetOverlayData(block.m_nSlot, block.m_nCount, x, block.m_pY, true, values);
    // Naming goes through the curve number, which the slot has only once it is shown. If the data
    // was refused for want of settings, the number is -1 and no name is set.
    const int curve = FindCurveByData(block.m_nSlot);
    if (curve >= 0)
        SetCurveName(curve, block.m_strName);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Overlay text files

void CSndView::ShowFilledText(int format, int argument)
{
    // Both parameters are text numbers: the second text is filled into the first, which serves as
    // the format string.
    if (Frame())
        Frame()->ShowMessage(platform::FormatC(GetText(format).c_str(), GetText(argument).c_str()));
}

// Returns the number of points stored, or -1. `format` tells what the file's values are: 0 for
// decibels, 1 for percent, anything else for raw values. The slot is not touched until the whole
// file has passed the tests, so a refused file leaves the old curve in place.
int CSndView::LoadOverlayText(const std::string& path, int slot, int format, int resample)
{
    if (!m_pSettings || !ValidSlot(slot))
        return -1;
    // A pair takes at least three bytes ("1-2"): the arrays are sized for what the file can hold.
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    // A file of 300 bytes gets room for 101 pairs. If the size cannot be read, the full limit is
    // used.
    const std::size_t capacity =
        error ? kMaxOverlayTextPoints : std::min<std::uintmax_t>(kMaxOverlayTextPoints, bytes / 3 + 1);
    std::vector<float> xs(capacity);
    std::vector<float> ys(capacity);
    const int read = ReadFloatPairs(path, xs, ys);
    if (read <= 0)
        return -1;
    xs.resize(static_cast<std::size_t>(read));
    ys.resize(static_cast<std::size_t>(read));
    // A frequency beyond the float range reads as infinite: it would pass as the largest value and
    // leave the resampled points infinite or undefined.
    for (int i = 0; i < read; ++i)
        if (!std::isfinite(xs[static_cast<std::size_t>(i)]) ||
            (i > 0 && !(xs[static_cast<std::size_t>(i)] > xs[static_cast<std::size_t>(i - 1)])))
        {
            // The test is written as "not greater than the one before", so equal frequencies are
            // refused too; interpolation would have to divide by their distance.
            ShowFilledText(kTextMustBeMonotonic, view_text::kFrequency);
            return -1;
        }
    // Without resampling a leading zero is moved to a tiny positive value. With resampling it
    // stays and is refused by the next test, because the ratio of last to first needs a start
    // above zero.
    if (resample <= 0 && xs[0] == 0.0f)
        xs[0] = static_cast<float>(kFirstXInsteadOfZero);
    if (!(xs[0] > 0.0f))
    {
        ShowFilledText(kTextMustNotBeNegativeOrZero, view_text::kFrequency);
        return -1;
    }
    // A short curve is spread over a geometric grid, evenly spaced on a logarithmic axis. From 20
    // to 20000 the ratio is 1000, so point k lies at 20 * 1000^(k / kLimitResamplePoints), and the
    // last point falls one step short of 20000. A file with enough points keeps its own.
    if (resample > 0 && read < kLimitResamplePoints)
    {
        const double first = xs.front();
        const double last = xs.back();
        const double q = std::pow(last / first, 1.0 / kLimitResamplePoints);
        std::vector<float> rx(kLimitResamplePoints);
        std::vector<float> ry(kLimitResamplePoints);
        for (int k = 0; k < kLimitResamplePoints; ++k)
        {
            rx[static_cast<std::size_t>(k)] = static_cast<float>(first * std::pow(q, k));
            ry[static_cast<std::size_t>(k)] =
                InterpolateCurve(read, xs.data(), ys.data(), rx[static_cast<std::size_t>(k)], true);
        }
        xs = std::move(rx);
        ys = std::move(ry);
    }
    // The conversion follows the resampling, so a curve in decibels is interpolated in decibels.
    // At format 0, -20 becomes 0.1; at format 1, 5 becomes 0.05.
    for (float& y : ys)
    {
        if (format == 0)
            y = static_cast<float>(std::pow(10.0, y / 20.0));
        else if (format == 1)
            y = static_cast<float>(y * 0.01);
    }
    const int count = static_cast<int>(ys.size());
    // The values are amplitudes by now, which is what the defaults behind the null display values
    // expect.
    SetOverlayData(slot, count, xs.data(), ys.data(), true, nullptr);
    return count;
}

// Writes one pair per line in the units of `format`, the reverse of `LoadOverlayText`.
bool CSndView::SaveOverlayText(const std::string& path, int slot, int format)
{
    if (!m_pSettings || !ValidSlot(slot))
        return false;
    const COverlay_settings& overlay = m_pSettings->m_Overlays[static_cast<std::size_t>(slot)];
    const Ccurve_data& data = overlay.m_Curve;
    const int count = std::min<int>(data.m_nCount, static_cast<int>(data.m_pY.size()));
    if (count <= 0)
    {
        ShowFilledText(kTextContainsNoData, kTextOverlay);
        return false;
    }
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        const double x = data.HasX() ? data.m_pX[static_cast<std::size_t>(i)] : i * data.m_dDeltaX;
        // The level uses the slot's own factor, so a power of 100 at factor 10 is written as 20.
        // Read back it becomes the amplitude 10 at factor 20, the same level. The floor `FLT_MIN`
        // comes out near -759 dB at factor 20.
        double y = data.m_pY[static_cast<std::size_t>(i)];
        // A value at or below zero has no level: it is written as the smallest level, as the plot
        // shows it, never as "nan" or "-inf", which read back as no curve at all.
        if (format == 0)
            y = overlay.m_dPlotValue2 * std::log10(y > FLT_MIN ? y : FLT_MIN);
        else if (format == 1)
            y *= 100.0;
        text += platform::FormatC("%e \t%e\n", x, y);
    }
    if (!platform::ReplaceFileAtomically(path, text))
    {
        if (Frame())
            Frame()->ShowMessage("Failed to write " + path);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Limit curves

int CSndView::LoadLimitCurve(int item, int slot)
{
    if (!m_pSettings || !ValidSlot(slot))
        return -1;
    const std::string path = GetProdTestItems().GetLimitFilePath(item);
    COverlay_settings& overlay = m_pSettings->m_Overlays[static_cast<std::size_t>(slot)];
    std::error_code error;
    int count = -1;
    // The item's kind serves as the file format. The last argument only has to be above 0: it
    // turns on the resampling of short files. A missing file leaves the count at -1.
    if (std::filesystem::is_regular_file(path, error))
        count = LoadOverlayText(path, slot, CProdTestItems::GetItemKind(item), 3);
    if (count <= 0)
    {
        // A failed load leaves the slot's earlier points in place. Hiding the slot keeps them from
        // passing for this item's limit.
        overlay.m_bShown = 0;
        RebuildCurveList();
        return count <= 0 ? (count < 0 ? count : 0) : count;
    }
    overlay.m_CurveStyle.m_nWidth = 2;
    overlay.m_strName = CProdTestItems::GetLimitCurveName(item);
    overlay.m_CurveStyle.m_strLabel = overlay.m_strName;
    // Name and width were set after the points had been loaded, so the plot takes them over here.
    PrepareOverlayPlot(slot);
    // The legend took the slot's old name when the file's points came in.
    RebuildCurveList();
    return count;
}

void CSndView::OnAutoLoadLimits()
{
    const struct
    {
        int item;
        int slot;
    } loads[] = {{4, 0}, {5, 1}};
    // Each failure gets its own message and does not stop the other load. The slot of a failed
    // item is hidden by `LoadLimitCurve`.
    for (const auto& load : loads)
        if (LoadLimitCurve(load.item, load.slot) <= 0 && Frame())
            Frame()->ShowMessage(platform::FormatC("Failed to load %s",
                                                   GetProdTestItems().GetLimitFilePath(load.item).c_str()));
}

void CSndView::LoadLimitCurvesForResult(int type)
{
    // The result type picks the two items for slots 0 and 1: type 2 loads items 2 and 0, type 3
    // items 1 and 0. Other types return early and leave the overlays as they are. Failed loads are
    // not reported here; their slots are just hidden.
    int first = -1;
    int second = -1;
    if (type == 1 || type == 5 || type == 16 || type == 17)
    {
        first = 4;
        second = 5;
    }
    else if (type == 2)
    {
        first = 2;
        second = 0;
    }
    else if (type == 3)
    {
        first = 1;
        second = 0;
    }
    else
        return;
    LoadLimitCurve(first, 0);
    LoadLimitCurve(second, 1);
}

// ---------------------------------------------------------------------------------------------
// Slots as a whole

void CSndView::ClearAllOverlays()
{
    if (!m_pSettings)
        return;
    // Brings each slot back to its default name, width and colour. Replacing the plot at the end
    // of the round also drops the pointers it held into the old points.
    for (int slot = 0; slot < kOverlayCount; ++slot)
    {
        COverlay_settings& overlay = m_pSettings->m_Overlays[static_cast<std::size_t>(slot)];
        overlay.m_bShown = 0;
        overlay.m_Curve = Ccurve_data();
        overlay.m_nAverages = 0;
        overlay.m_strName = GetCurveLabel(slot, 2);
        overlay.m_CurveStyle.m_strLabel = overlay.m_strName;
        overlay.m_CurveStyle.m_nWidth = 2;
        // The style stores a palette index, not a colour, so the scheme's colour for this slot is
        // matched to the nearest palette entry.
        overlay.m_CurveStyle.m_nColorIndex = FindNearestPaletteColor(
            m_pSettings->m_ColorScheme.GetColor(CColorScheme::RoleFirstOverlay + slot));
        NewOverlayPlot(slot);
    }
    RebuildCurveList();
    RestartDisplay();
}

// Needs the settings; `RebuildOverlays` tests for them first. Plots that exist already are left
// alone.
void CSndView::MakeShownOverlayPlots()
{
    // Settings the window took from a workspace or a settings file bring their shown overlays
    // without plots: without one a slot is neither drawn nor switched by its menu item.
    for (int slot = 0; slot < kOverlayCount; ++slot)
        if (m_pSettings->m_Overlays[static_cast<std::size_t>(slot)].m_bShown == 1 &&
            !m_overlayPlots[static_cast<std::size_t>(slot)])
        {
            NewOverlayPlot(slot);
            PrepareOverlayPlot(slot);
        }
}

void CSndView::RebuildOverlays()
{
    if (!m_pSettings)
        return;
    // The missing plots must exist before the loop, as `PrepareOverlayPlot` uses the slot's plot
    // without a test.
    MakeShownOverlayPlots();
    for (int slot = 0; slot < kOverlayCount; ++slot)
        if (m_pSettings->m_Overlays[static_cast<std::size_t>(slot)].m_bShown == 1)
            PrepareOverlayPlot(slot);
    RebuildCurveList();
    if (!Frame())
        return;
    std::vector<OverlayMenuEntry> entries = {
        {view_command::kSetAsOverlay, GetText(kTextSetAsOverlay)},
        {view_command::kConfigOverlays, GetText(kTextSetup)},
        {view_command::kLoadOverlayText, GetText(kTextLoadText)},
        {view_command::kSaveOverlayText, GetText(kTextSaveText)},
        {view_command::kDynamicOverlay, GetText(kTextDynamicOverlay)},
        {view_command::kAutoLoadLimits, GetText(kTextAutoLoadLimits)},
        {0, ""},
    };
    // `OnOverlayCommand` subtracts the first number again to find the slot. The texts are copies,
    // so a renamed slot shows its new name in the menu only after the next rebuild.
    for (int slot = 0; slot < kOverlayCount; ++slot)
        entries.push_back({view_command::kFirstOverlayToggle + slot,
                           m_pSettings->m_Overlays[static_cast<std::size_t>(slot)].m_strName});
    Frame()->RebuildOverlayMenu(entries);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CSndView::InstallPlotHooks()
{
    // The plot runs the background hook after its frame and the foreground hook after its curves;
    // the rectangle is the one the plot was last laid out in.
    m_pPlot->m_fnBackgroundHook = [this](gfx::Canvas& canvas)
    {
        // The order sets what covers what: the reference lies at the bottom, the fixed overlays
        // over it, then the live curves. The hooks keep a pointer to this view and must not run
        // after it is gone.
        DrawReference(canvas);
        DrawOverlaysBack(canvas, m_pPlot->m_rcWindow);
    };
    m_pPlot->m_fnForegroundHook = [this](gfx::Canvas& canvas)
    {
        // Dynamic overlays come after the live curves and so lie over them; the view's own
        // foreground goes on top of both.
        DrawOverlaysFront(canvas, m_pPlot->m_rcWindow);
        DrawForeground(canvas);
    };
}

// Draws the fixed overlays. A slot with its dynamic setting on is left to `DrawOverlaysFront`, so
// no slot is drawn in both passes.
void CSndView::DrawOverlaysBack(gfx::Canvas& canvas, const PlotRect& rect)
{
    if (!m_pSettings)
        return;
    const int axisKind = IsFrequencyAxis() ? 1 : 0;
    for (int slot = 0; slot < kOverlayCount; ++slot)
    {
        CPlot* plot = m_overlayPlots[static_cast<std::size_t>(slot)].get();
        if (!plot)
            continue;
        // Repeated for each drawing, so that changes to the window's settings, the live x scale or
        // the slot's points show without further calls.
        PrepareOverlayPlot(slot);
        const COverlay_settings& overlay = m_pSettings->m_Overlays[static_cast<std::size_t>(slot)];
        if (overlay.m_bShown == 1 && overlay.m_nAxisKind == axisKind &&
            !m_pSettings->m_DynamicOverlays[static_cast<std::size_t>(slot)].m_bEnabled)
            plot->DrawCurves(canvas, rect.left, rect.top, rect.right, rect.bottom);
    }
}

// Draws the overlays that follow the live level of a channel at one frequency.
void CSndView::DrawOverlaysFront(gfx::Canvas& canvas, const PlotRect& rect)
{
    if (!m_pSettings)
        return;
    const int axisKind = IsFrequencyAxis() ? 1 : 0;
    for (int slot = 0; slot < kOverlayCount; ++slot)
    {
        CPlot* plot = m_overlayPlots[static_cast<std::size_t>(slot)].get();
        if (!plot)
            continue;
        const COverlay_settings& overlay = m_pSettings->m_Overlays[static_cast<std::size_t>(slot)];
        const DynamicOverlaySettings& dynamic =
            m_pSettings->m_DynamicOverlays[static_cast<std::size_t>(slot)];
        // An enabled slot with a channel out of range is drawn in neither pass, as the background
        // pass leaves out enabled slots too.
        if (!dynamic.m_bEnabled || dynamic.m_nChannel < 0 || dynamic.m_nChannel >= CPlot::kMaxChannels)
            continue;
        // Must come before the offset and scale are set, for it writes the slot's stored ones back
        // into the plot.
        PrepareOverlayPlot(slot);
        // The live level plus the offset becomes the overlay's reference: 80 dB with an offset of
        // -10 gives 70, so a raw value of 1 is shown at 70 dB. The linear scale is the matching
        // amplitude, 10^(70/20), about 3162. The slot's settings stay unchanged.
        const double v =
            m_pPlot->GetChannelValueAt(dynamic.m_dFrequency, dynamic.m_nChannel) + dynamic.m_dOffsetDb;
        plot->m_dataRange.m_dLogOffset = v;
        plot->m_dataRange.m_dLinearScale = std::pow(10.0, v / 20.0);
        if (overlay.m_bShown == 1 && overlay.m_nAxisKind == axisKind)
            plot->DrawCurves(canvas, rect.left, rect.top, rect.right, rect.bottom);
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

void CSndView::OnSetAsOverlay()
{
    if (!m_pWindow || !m_pSettings)
        return;
    SelectOverlayValues values;
    const int curves = GetCurveCount();
    for (int c = 0; c < curves; ++c)
        values.m_curves.push_back(GetCurveName(c));
    // The second list starts with the same curves, so an index means the same curve in both. The
    // weightings are added behind them and only for a frequency axis, as they depend on frequency.
    values.m_secondCurves = values.m_curves;
    const bool frequency = IsFrequencyAxis();
    if (frequency)
    {
        values.m_secondCurves.push_back("A-weight");
        values.m_secondCurves.push_back("C-weight");
    }
    for (int op = 0; op < kDspOperationCount; ++op)
        values.m_operations.push_back(GetDspOperationName(op));
    if (!m_pWindow->SelectOverlay(values))
        return;
    // With 3 curves, entry 3 is the A weighting and entry 4 the C weighting; both are turned into
    // their reserved curve numbers.
    int second = values.m_nSecondCurve;
    if (frequency && second == curves)
        second = kCurveAWeighting;
    else if (frequency && second == curves + 1)
        second = kCurveCWeighting;
    // The dialog numbers the overlays from 1, the slots count from 0.
    SetAsOverlay(values.m_nOverlay - 1, values.m_nCurve, second, values.m_nOperation,
                 values.m_bUseConstant != 0, values.m_dConstant);
}

void CSndView::OnConfigOverlays()
{
    if (!m_pWindow || !m_pSettings)
        return;
    // The window edits the settings directly, so plots, curve list and menu are all brought up to
    // date afterwards.
    m_pWindow->ConfigOverlays(*m_pSettings);
    RebuildOverlays();
}

void CSndView::OnLoadOverlayText()
{
    if (!m_pWindow)
        return;
    // The file's points are kept as they are: the resampling argument is 0 here, unlike for limit
    // curves.
    std::string path;
    OverlayFileValues values;
    if (!m_pWindow->AskOverlayFile(false, path, values))
        return;
    // A file that cannot be read or holds no pair of numbers is refused without a word of its own;
    // the user asked for it and is told.
    if (LoadOverlayText(path, values.m_nOverlay - 1, values.m_nFormat, 0) < 0 && !HoldsNumberPair(path) &&
        Frame())
        Frame()->ShowMessage(platform::FormatC("Failed to load %s", path.c_str()));
}

void CSndView::OnSaveOverlayText()
{
    if (!m_pWindow)
        return;
    std::string path;
    OverlayFileValues values;
    // `SaveOverlayText` reports an empty slot or a failed write itself, so its result needs no
    // handling here.
    if (m_pWindow->AskOverlayFile(true, path, values))
        SaveOverlayText(path, values.m_nOverlay - 1, values.m_nFormat);
}

void CSndView::OnDynamicOverlay()
{
    if (!m_pWindow || !m_pSettings)
        return;
    DynamicOverlayValues values;
    if (!m_pWindow->EditDynamicOverlay(values))
        return;
    const int slot = values.m_nOverlay - 1;
    // Overlay and channel both count from 1 in the dialog and from 0 in the settings. Both are
    // tested before anything is stored.
    if (!ValidSlot(slot) || values.m_nChannel < 1 || values.m_nChannel > CPlot::kMaxChannels)
        return;
    DynamicOverlaySettings& dynamic = m_pSettings->m_DynamicOverlays[static_cast<std::size_t>(slot)];
    dynamic.m_bEnabled = values.m_bEnable;
    dynamic.m_nChannel = values.m_nChannel - 1;
    dynamic.m_dFrequency = values.m_dFrequency;
    dynamic.m_dOffsetDb = values.m_dOffset;
    RebuildCurveList();
}

void CSndView::OnToggleOverlay(int slot)
{
    // A slot without a plot stays as it is, since there would be nothing to draw.
    if (!m_pSettings || !ValidSlot(slot) || !m_overlayPlots[static_cast<std::size_t>(slot)])
        return;
    int& shown = m_pSettings->m_Overlays[static_cast<std::size_t>(slot)].m_bShown;
    shown = shown == 1 ? 0 : 1;
    RebuildCurveList();
}

// Works as a switch for the first five slots: a shown one is hidden and keeps its points, any
// other takes a copy of curve 0. If the slot still holds points from before, `SetAsOverlay` asks
// what to do with them, and a cancelled question leaves it hidden.
void CSndView::OnOverlaySnapshot(int slot)
{
    if (!m_pSettings || slot < 0 || slot > 4)
        return;
    COverlay_settings& overlay = m_pSettings->m_Overlays[static_cast<std::size_t>(slot)];
    if (overlay.m_bShown != 1)
    {
        if (SetAsOverlay(slot, 0, 0, kDspNone, false, 0.0))
            overlay.m_bShown = 1;
    }
    else if (m_overlayPlots[static_cast<std::size_t>(slot)])
        overlay.m_bShown = 0;
    RestartDisplay();
}

void CSndView::OnCopyCurve()
{
    // Uses the stored selection as it is: with none, nothing is copied, where `GetSelectedCurve`
    // would fall back to curve 0.
    const int curve = m_pPlot->m_nActiveCurve;
    if (curve < 0 || curve >= GetCurveCount())
        return;
    const int count = GetCurvePointCount(curve);
    const float* y = GetCurveData(curve);
    CCurveClipboard& clipboard = GetCurveClipboard();
    // Emptied first, so that a curve without points leaves no older one behind. Its style is still
    // copied, but `OnPasteCurve` does nothing while the count is 0.
    clipboard = CCurveClipboard();
    GetCurvePen(curve, clipboard.m_style);
    if (y == nullptr || count <= 0)
        return;
    clipboard.m_curve.m_nCount = count;
    clipboard.m_curve.m_pY.assign(y, y + count);
    if (const float* x = GetCurveXData(curve))
        clipboard.m_curve.m_pX.assign(x, x + count);
    clipboard.m_curve.m_dDeltaX = m_pPlot->m_dBinWidth;
    clipboard.m_nAxisKind = IsFrequencyAxis() ? 1 : 0;
    const CPlot& plot = GetCurvePlot(curve);
    // The points are raw, so scale, factor and offset go with them; without these a pasted curve
    // would show other levels.
    clipboard.m_dScale = plot.m_dataRange.m_dLinearScale;
    clipboard.m_dDbFactor = plot.m_dataRange.m_dLogFactor;
    clipboard.m_dOffset = plot.m_dataRange.m_dLogOffset;
}

void CSndView::OnPasteCurve()
{
    const CCurveClipboard& clipboard = GetCurveClipboard();
    if (!m_pSettings || clipboard.m_curve.m_nCount <= 0)
        return;
    // Takes the first slot without points. A hidden overlay still holds its points and is not
    // overwritten, and when every slot is filled nothing is pasted.
    for (int slot = 0; slot < kOverlayCount; ++slot)
    {
        COverlay_settings& overlay = m_pSettings->m_Overlays[static_cast<std::size_t>(slot)];
        if (!overlay.m_Curve.m_pY.empty())
            continue;
        overlay.m_Curve.CopyFrom(clipboard.m_curve);
        overlay.m_CurveStyle.CopyFrom(clipboard.m_style);
        overlay.m_nAxisKind = IsFrequencyAxis() ? 1 : 0;
        overlay.m_dPlotValue1 = clipboard.m_dScale;
        overlay.m_dPlotValue2 = clipboard.m_dDbFactor;
        overlay.m_dPlotValue3 = clipboard.m_dOffset;
        overlay.m_nAverages = 1;
        // The plot copies style and name from the slot, so it is made after those are filled in,
        // and the slot is shown only once its plot is ready.
        NewOverlayPlot(slot);
        PrepareOverlayPlot(slot);
        overlay.m_bShown = 1;
        RebuildCurveList();
        return;
    }
}

// Returns whether the command was handled. The two ranges carry the slot in the command number;
// what matches nothing here is passed on to the settings file commands.
bool CSndView::OnOverlayCommand(int id)
{
    using namespace view_command;
    if (id >= kFirstOverlayToggle && id < kFirstOverlayToggle + kOverlayCount)
    {
        OnToggleOverlay(id - kFirstOverlayToggle);
        return true;
    }
    if (id >= kFirstOverlaySnapshot && id < kFirstOverlaySnapshot + 5)
    {
        OnOverlaySnapshot(id - kFirstOverlaySnapshot);
        return true;
    }
    switch (id)
    {
        case kSetAsOverlay:
            OnSetAsOverlay();
            return true;
        case kConfigOverlays:
            OnConfigOverlays();
            return true;
        case kLoadOverlayText:
            OnLoadOverlayText();
            return true;
        case kSaveOverlayText:
            OnSaveOverlayText();
            return true;
        case kDynamicOverlay:
            OnDynamicOverlay();
            return true;
        case kAutoLoadLimits:
            OnAutoLoadLimits();
            return true;
        case kCopyCurve:
            OnCopyCurve();
            return true;
        case kPasteCurve:
            OnPasteCurve();
            return true;
        default:
            return OnSettingsFileCommand(id);
    }
}

// Returns false, without touching `checked`, for commands that have no check mark here. Toggle and
// snapshot items of one slot show the same state.
bool CSndView::IsCommandCheckedOverlay(int id, bool& checked) const
{
    using namespace view_command;
    if (!m_pSettings)
        return false;
    if (id >= kFirstOverlayToggle && id < kFirstOverlayToggle + kOverlayCount)
    {
        checked = m_pSettings->m_Overlays[static_cast<std::size_t>(id - kFirstOverlayToggle)].m_bShown == 1;
        return true;
    }
    if (id >= kFirstOverlaySnapshot && id < kFirstOverlaySnapshot + 5)
    {
        checked = m_pSettings->m_Overlays[static_cast<std::size_t>(id - kFirstOverlaySnapshot)].m_bShown == 1;
        return true;
    }
    return false;
}
