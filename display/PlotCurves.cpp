// CPlot: curve queries, values at an x position, display units, pixel mapping and y scaling.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "common/Log10.h"
#include "display/Plot.h"
#include "display/PlotVisibleRange.h"
#include "platform/NumberFormat.h"
#include "texts/TextTable.h"

namespace
{

// The kind numbers GetCurveLabel accepts; GetCurveName passes the first for a channel's curve and
// the second for the math curve.
constexpr int kLabelChannel = 0;
constexpr int kLabelMath = 1;
constexpr int kLabelOverlay = 2;
constexpr int kOverlayCount = 10;
constexpr int kTextOverlay = 1000336;

// Rounding slack of an index computed from an x: a point that lies on the edge of the view, up to
// the rounding of that division, counts as inside it.
constexpr double kIndexTolerance = 1e-6;
// Float values read back from PixelToValue land within this of the pixel they came from; such a
// value maps to that pixel and not to the one before it.
constexpr double kPixelSnap = 1e-3;
// Pixels far outside any window; keeps a wild value from overflowing the integer pixel.
constexpr double kPixelLimit = 1e8;

// Truncation towards zero, as the painter's integer pixels take it.
int TruncatePixel(double pixel)
{
    // NaN would pass through std::clamp unchanged, and converting it to int is undefined.
    if (std::isnan(pixel))
        return 0;
    pixel = std::clamp(pixel, -kPixelLimit, kPixelLimit);
    // 99.9995 lies within the snap distance of 100 and gives 100, while 99.998 does not and is cut
    // to 99.
    const double nearest = std::round(pixel);
    if (std::fabs(pixel - nearest) < kPixelSnap)
        return static_cast<int>(nearest);
    return static_cast<int>(std::trunc(pixel));
}

// An index from a position that may be anything, kept inside -1..limit before conversion.
int ClampIndex(double position, int limit)
{
    if (std::isnan(position))
        return 0;
    // The clamp happens in double, before the conversion, so a huge quotient from a tiny point
    // distance cannot overflow the int. Both ends may still lie outside the valid indices, so
    // GetVisibleIndexRange clamps again to 0..points - 1.
    return static_cast<int>(std::clamp(position, -1.0, static_cast<double>(limit)));
}

}  // namespace

// Channel and overlay numbers are zero-based and shown one-based: n = 0 of kind 0 reads "Ch#1". A
// number or kind out of range gives an empty string.
std::string GetCurveLabel(int n, int kind)
{
    if (kind == kLabelChannel && n >= 0 && n < CPlot::kMaxChannels)
        return platform::FormatC("Ch#%i", n + 1);
    if (kind == kLabelMath)
    {
        // GetCurveName indexes this table with m_nMathFunction, so its order has to follow the
        // numbering of the math functions.
        static constexpr const char* kMathLabels[] = {"MAX", "MIN", "AVG"};
        if (n >= 0 && n < 3)
            return kMathLabels[n];
        return {};
    }
    if (kind == kLabelOverlay && n >= 0 && n < kOverlayCount)
        return platform::FormatC("%s %i", GetText(kTextOverlay).c_str(), n + 1);
    return {};
}

// Defines the curve numbering the other queries rely on: displayed channels in ascending order,
// then the math curve. With channels 0 and 2 displayed and the math curve beside them there are
// three curves: 0 is channel 0, 1 is channel 2 and 2 is the math curve. In the math-alone mode the
// display flags are ignored.
int CPlot::GetCurveCount() const
{
    if (m_nMathMode == kMathAlone)
        return 1;
    int count = 0;
    const int channels = ChannelCount();
    for (int c = 0; c < channels; ++c)
        count += m_abDisplayed[static_cast<std::size_t>(c)] == 1 ? 1 : 0;
    return count + (m_nMathMode == kMathWithChannels ? 1 : 0);
}

// Walks the displayed channels until it has passed as many as the curve number. The result -1
// stands both for the math curve and for a number that names no curve, so a caller that must tell
// them apart checks against GetCurveCount first.
int CPlot::GetCurveChannel(int curve) const
{
    if (m_nMathMode == kMathAlone || curve < 0)
        return -1;
    const int channels = ChannelCount();
    int n = 0;
    for (int c = 0; c < channels; ++c)
    {
        if (m_abDisplayed[static_cast<std::size_t>(c)] != 1)
            continue;
        if (n == curve)
            return c;
        ++n;
    }
    // Past the channels: the math curve, or nothing.
    return -1;
}

int CPlot::GetCurveOfChannel(int channel) const
{
    // A channel number above kLastChannelNumber stands for the math curve, which is the last curve
    // whenever it is drawn.
    if (channel > kLastChannelNumber)
    {
        if (m_nMathMode == kMathAlone || m_nMathMode == kMathWithChannels)
            return GetCurveCount() - 1;
        return -1;
    }
    if (channel < 0 || channel >= ChannelCount())
        return -1;
    // For a displayed channel the curve number is the count of displayed channels up to and
    // including it, less one: with 0 and 2 displayed, channel 2 gives 2 - 1 = 1.
    int count = 0;
    for (int c = 0; c <= channel; ++c)
        count += m_abDisplayed[static_cast<std::size_t>(c)] == 1 ? 1 : 0;
    return count - 1;
}

CPlot::CurveSource CPlot::GetChannelSource(int channel) const
{
    // The owner's arrays hold m_nChannels channels; a channel past them has no data.
    if (channel < 0 || channel >= ChannelCount())
        return {};
    const int points = GetPointCount();
    // The owner supplies either one block, with StrideOf() floats from one channel's row to the
    // next, or a pointer per channel; the block takes precedence. Widening the channel before the
    // multiplication keeps a large offset from overflowing int.
    if (m_pData != nullptr)
        return {m_pData + static_cast<std::ptrdiff_t>(channel) * StrideOf(), points};
    const float* data = m_arrChannelData[static_cast<std::size_t>(channel)];
    if (data == nullptr)
        return {};
    return {data, points};
}

const float* CPlot::GetChannelData(int channel) const
{
    return GetChannelSource(channel).data;
}

// Chooses the array a curve is drawn from: the plot's own copy, the owner's channel data, the
// computed extreme curve or the average block. A source with null data means there is nothing to
// draw, and callers test for that. Each length is capped to the array behind it, so it can be
// shorter than GetPointCount().
CPlot::CurveSource CPlot::GetCurveSource(int curve) const
{
    if (curve < 0 || curve >= GetCurveCount())
        return {};
    const int channel = GetCurveChannel(curve);
    if (channel >= 0)
    {
        if (InternalXTableInUse())
        {
            // Each channel owns a fixed slot of kInternalChannelSize floats, the same layout
            // GetChannelCopy hands out for writing.
            const std::size_t start = static_cast<std::size_t>(channel) * kInternalChannelSize;
            return {m_afChannelCopies.data() + start, std::min(GetPointCount(), kInternalChannelSize)};
        }
        return GetChannelSource(channel);
    }
    // The math curve.
    if (m_nMathFunction == kMathMaximum || m_nMathFunction == kMathMinimum)
        return {m_afMathCurve.data(), std::min(GetPointCount(), static_cast<int>(m_afMathCurve.size()))};
    if (m_nMathFunction == kMathAverage && m_pMathAverageData != nullptr)
    {
        // The average block follows the channel layout; its row is the first displayed channel's.
        int first = -1;
        const int channels = ChannelCount();
        for (int c = 0; c < channels && first < 0; ++c)
            first = m_abDisplayed[static_cast<std::size_t>(c)] == 1 ? c : -1;
        // The math curve can be drawn alone with no channel displayed; row 0 is read then.
        if (first < 0)
            first = 0;
        return {m_pMathAverageData + static_cast<std::ptrdiff_t>(first) * StrideOf(), GetPointCount()};
    }
    return {};
}

const float* CPlot::GetCurveData(int curve) const
{
    return GetCurveSource(curve).data;
}

int CPlot::GetCurveMathFunction(int curve) const
{
    if (curve < 0 || curve >= GetCurveCount() || GetCurveChannel(curve) >= 0)
        return -1;
    return m_nMathFunction;
}

// A null result means evenly spaced points, whose x follows from the index and m_dBinWidth; the
// callers branch on it.
const float* CPlot::GetXTable() const
{
    if (InternalXTableInUse())
        return m_afXTable.data();
    return m_pXTable;
}

// Without a table the x is extrapolated for an index beyond the data; with a table such an index
// is clamped to the nearest entry, because reading past it would leave the array.
double CPlot::GetXValue(int index) const
{
    const float* table = GetXTable();
    if (table == nullptr)
        return m_dataRange.m_dXOffset + m_dataRange.m_dXScale * m_dBinWidth * index;
    // An index past the table reads its nearest entry.
    const int size = InternalXTableInUse() ? std::min(m_nXTableCount, kInternalXTableSize) : GetPointCount();
    if (size <= 0)
        return m_dataRange.m_dXOffset;
    index = std::clamp(index, 0, size - 1);
    return m_dataRange.m_dXOffset + m_dataRange.m_dXScale * table[index];
}

float CPlot::GetCurvePoint(int curve, int index) const
{
    const CurveSource source = GetCurveSource(curve);
    if (source.data == nullptr || index < 0 || index >= source.length)
        return 0.0f;
    return source.data[index];
}

// The 0.0 for a missing point is already a display value, not a converted raw zero, so in decibels
// it reads as 0 dB and cannot be told from a real one.
double CPlot::GetCurveDisplayValue(int curve, int index) const
{
    const CurveSource source = GetCurveSource(curve);
    if (source.data == nullptr || index < 0 || index >= source.length)
        return 0.0;
    return ToDisplayValue(source.data[index]);
}

std::string CPlot::GetCurveName(int curve) const
{
    // This check has to come first: GetCurveChannel also returns -1 for a number past the last
    // curve, which would then be named as the math curve.
    if (curve < 0 || curve >= GetCurveCount())
        return {};
    const int channel = GetCurveChannel(curve);
    if (channel >= 0)
        return GetCurveLabel(channel, kLabelChannel);
    return GetCurveLabel(m_nMathFunction, kLabelMath);
}

bool CPlot::GetCurveStyle(int curve, CCurveStyle& style) const
{
    if (curve < 0 || curve >= GetCurveCount())
        return false;
    const int channel = GetCurveChannel(curve);
    style.CopyFrom(channel >= 0 ? m_arrStyles[static_cast<std::size_t>(channel)] : m_mathStyle);
    return true;
}

// The style is stored with the channel, not with the curve number, so it stays with its channel
// when hiding another one shifts the numbering.
bool CPlot::SetCurveStyle(int curve, const CCurveStyle& style)
{
    if (curve < 0 || curve >= GetCurveCount())
        return false;
    const int channel = GetCurveChannel(curve);
    (channel >= 0 ? m_arrStyles[static_cast<std::size_t>(channel)] : m_mathStyle).CopyFrom(style);
    return true;
}

std::span<float> CPlot::GetChannelCopy(int channel)
{
    if (channel < 0 || channel >= kMaxChannels)
        return {};
    return std::span<float>(m_afChannelCopies)
        .subspan(static_cast<std::size_t>(channel) * kInternalChannelSize, kInternalChannelSize);
}

// Reads a curve at x from the reduced values, one raw value per pixel column, so the result has
// the resolution of the columns and not of the data. It interpolates between the two columns
// around x in display units: columns at pixels 10 and 14 showing -60 and -40 give -55 at pixel 11.
double CPlot::InterpolateAt(double x, std::span<const float> reducedValues) const
{
    // The smallest of the three sizes bounds the indices below, since the column count and the two
    // arrays are kept separately.
    const int columns = std::min(
        {m_nColumnCount, static_cast<int>(m_arrColumns.size()), static_cast<int>(reducedValues.size())});
    if (columns <= 0)
        return 0.0;
    // Written as a negated test so that a NaN x is turned away as well.
    if (!(x >= m_viewRange.m_dXMin && x <= m_viewRange.m_dXMax))
        return 0.0;
    PlotPoint point;
    // Only the pixel's x is used; the y argument is a placeholder.
    ValueToPixel(&point, x, m_viewRange.m_dYMin);
    const int px = point.x;

    // Takes the first column at or right of the pixel, which relies on columns in ascending x. A
    // pixel right of all of them keeps the last column, and the clamped fraction then yields that
    // column's value.
    int column = columns - 1;
    for (int i = 0; i < columns; ++i)
    {
        if (m_arrColumns[static_cast<std::size_t>(i)].x >= px)
        {
            column = i;
            break;
        }
    }
    double value = ToDisplayValue(reducedValues[static_cast<std::size_t>(column)]);
    if (column > 0)
    {
        const double x0 = m_arrColumns[static_cast<std::size_t>(column - 1)].x;
        const double x1 = m_arrColumns[static_cast<std::size_t>(column)].x;
        const double v0 = ToDisplayValue(reducedValues[static_cast<std::size_t>(column - 1)]);
        if (x1 != x0)
        {
            const double fraction = std::clamp((px - x0) / (x1 - x0), 0.0, 1.0);
            value = v0 + (value - v0) * fraction;
        }
    }
    // A value under the lower edge of the view is reported as that edge.
    return std::max(value, m_viewRange.m_dYMin);
}

double CPlot::GetChannelValueAt(double x, int channel) const
{
    if (channel < 0 || channel >= kMaxChannels)
        return 0.0;
    return InterpolateAt(x, m_arrReducedValues[static_cast<std::size_t>(channel)]);
}

double CPlot::GetCurveValueAt(int curve, double x) const
{
    if (curve < 0 || curve >= GetCurveCount())
        return 0.0;
    const int channel = GetCurveChannel(curve);
    if (channel >= 0)
        return GetChannelValueAt(x, channel);
    return InterpolateAt(x, m_arrReducedValues[kMathSlot]);
}

double CPlot::GetMarkerValue(int marker, int channel) const
{
    if (!m_bFrequencyMarkers || m_pFrequencyMarkers == nullptr || marker < 0 || marker >= m_nFrequencyMarkers)
        return 0.0;
    return GetChannelValueAt(static_cast<float>(m_pFrequencyMarkers[marker]), channel);
}

// Converts a raw level to the unit of the y axis. In decibels, with a factor of 10 and an offset
// of 0, a raw 0.001 reads about -30.
double CPlot::ToDisplayValue(float raw) const
{
    if (m_dataRange.m_bDecibel)
    {
        // No level has a logarithm at or below zero: such a value reads as the smallest one that has.
        const float positive = raw > FLT_MIN ? raw : FLT_MIN;
        // The comparison above is false for NaN too, so in decibels NaN reads as the smallest
        // level, while the linear branch passes it on as NaN.
        return FastLog10(positive) * m_dataRange.m_dLogFactor + m_dataRange.m_dLogOffset;
    }
    return raw * m_dataRange.m_dLinearScale + m_dataRange.m_dLinearOffset;
}

// Tells a real level from one that ToDisplayValue replaced by its floor; FLT_MIN itself counts as
// replaced.
bool CPlot::HasDisplayValue(float raw) const
{
    return m_dataRange.m_bDecibel ? raw > FLT_MIN : !std::isnan(raw);
}

// The inverse of ToDisplayValue, except for raw levels that were raised to FLT_MIN, which cannot
// be recovered. A zero factor or scale maps every level to one display value, so 0 is returned
// instead of dividing by it.
double CPlot::FromDisplayValue(double display) const
{
    if (m_dataRange.m_bDecibel)
    {
        if (m_dataRange.m_dLogFactor == 0.0)
            return 0.0;
        return std::pow(10.0, (display - m_dataRange.m_dLogOffset) / m_dataRange.m_dLogFactor);
    }
    if (m_dataRange.m_dLinearScale == 0.0)
        return 0.0;
    return (display - m_dataRange.m_dLinearOffset) / m_dataRange.m_dLinearScale;
}

// Maps a value to a pixel of the plot area. The x is held between the plot's edges, but y may land
// far outside them, up to kPixelLimit. Pixels grow downwards: with top 0, bottom 200 and a view of
// -100..0, y = -25 gives 200 - 200 * 75 / 100 = 50.
void CPlot::ValueToPixel(PlotPoint* point, double x, double y) const
{
    if (point == nullptr)
        return;
    const CPlotRange& view = m_viewRange;
    const double width = m_nPlotRight - m_nPlotLeft;
    const double height = m_nPlotBottom - m_nPlotTop;

    // The left edge stands when x has no logarithm or the view has no width.
    double px = m_nPlotLeft;
    if (view.m_bXLog)
    {
        if (x > 0.0 && view.m_dXMin > 0.0)
            px = m_nPlotLeft + m_dXPixelsPerDecade * std::log10(x / view.m_dXMin);
    }
    else if (view.m_dXMax != view.m_dXMin)
    {
        px = m_nPlotLeft + (x - view.m_dXMin) * width / (view.m_dXMax - view.m_dXMin);
    }
    // std::clamp requires its lower bound not to exceed the upper one, so the edges are ordered
    // first.
    point->x = std::clamp(TruncatePixel(px), std::min(m_nPlotLeft, m_nPlotRight),
                          std::max(m_nPlotLeft, m_nPlotRight));

    double py = m_nPlotBottom;
    if (view.m_bYLog)
    {
        if (y > 0.0 && view.m_dYMin > 0.0)
            py = m_nPlotBottom - m_dYPixelsPerDecade * std::log10(y / view.m_dYMin);
        else
            py = m_nPlotBottom + kPixelLimit;  // no logarithm: far below the plot
    }
    else if (view.m_dYMax != view.m_dYMin)
    {
        py = m_nPlotBottom - height * (y - view.m_dYMin) / (view.m_dYMax - view.m_dYMin);
    }
    point->y = TruncatePixel(py);
}

// Inverts ValueToPixel without clamping, so a point outside the plot gives a value outside the
// view. Either output may be null. An axis without extent or scale yields its minimum.
void CPlot::PixelToValue(const PlotPoint& point, float* x, float* y) const
{
    const CPlotRange& view = m_viewRange;
    const double width = m_nPlotRight - m_nPlotLeft;
    const double height = m_nPlotBottom - m_nPlotTop;
    double vx = view.m_dXMin;
    if (view.m_bXLog)
    {
        if (m_dXPixelsPerDecade != 0.0)
            vx = view.m_dXMin * std::pow(10.0, (point.x - m_nPlotLeft) / m_dXPixelsPerDecade);
    }
    else if (width != 0.0)
    {
        vx = view.m_dXMin + (point.x - m_nPlotLeft) / width * (view.m_dXMax - view.m_dXMin);
    }
    double vy = view.m_dYMin;
    if (view.m_bYLog)
    {
        if (m_dYPixelsPerDecade != 0.0)
            vy = view.m_dYMin * std::pow(10.0, (m_nPlotBottom - point.y) / m_dYPixelsPerDecade);
    }
    else if (height != 0.0)
    {
        vy = view.m_dYMin + (m_nPlotBottom - point.y) / height * (view.m_dYMax - view.m_dYMin);
    }
    if (x != nullptr)
        *x = static_cast<float>(vx);
    if (y != nullptr)
        *y = static_cast<float>(vy);
}

// Finds the points in view. Without a table, last is one past the final visible point unless the
// data ends there; with a table it is the final visible point itself. VisibleIndexEnd resolves the
// difference. With a distance of 1, a view of 2..5 and 100 points the result is 2 and 6. No points
// give 0 and 0.
void CPlot::GetVisibleIndexRange(int* first, int* last, const float* xTable) const
{
    int points = GetPointCount();
    // The plot's own table is recognised by its address, as it can hold fewer entries than the
    // curve has points.
    if (xTable != nullptr && xTable == m_afXTable.data())
        points = std::min(points, std::clamp(m_nXTableCount, 0, kInternalXTableSize));
    int a = 0;
    int b = 0;
    if (points > 0)
    {
        const CPlotRange& data = m_dataRange;
        if (xTable == nullptr)
        {
            const double perIndex = m_dBinWidth * data.m_dXScale;
            if (perIndex != 0.0 && std::isfinite(perIndex))
            {
                // The first point at or right of x min; last is one past the last point at or left
                // of x max (the statistics run up to last - 1).
                a = ClampIndex(
                    std::ceil((m_viewRange.m_dXMin - data.m_dXOffset) / perIndex - kIndexTolerance), points);
                b = ClampIndex(
                    std::ceil((m_viewRange.m_dXMax - data.m_dXOffset) / perIndex + kIndexTolerance), points);
            }
            else
            {
                // Without a distance between points every point lies in view.
                a = 0;
                b = points - 1;
            }
        }
        else
        {
            const auto xOf = [&](int i) { return data.m_dXOffset + data.m_dXScale * xTable[i]; };
            // Both scans expect ascending x. A view that falls between two points gives first
            // above last: the table 1, 2, 5, 6 with a view of 3..4 yields 2 and 1, which
            // ComputeCurveStatsWith turns into an empty run.
            a = points - 1;
            for (int i = 0; i < points; ++i)
            {
                if (xOf(i) >= m_viewRange.m_dXMin)
                {
                    a = i;
                    break;
                }
            }
            b = 0;
            for (int i = points - 1; i >= 0; --i)
            {
                if (xOf(i) <= m_viewRange.m_dXMax)
                {
                    b = i;
                    break;
                }
            }
        }
        b = std::clamp(b, 0, points - 1);
        a = std::clamp(a, 0, points - 1);
    }
    if (first != nullptr)
        *first = a;
    if (last != nullptr)
        *last = b;
}

// Turns the last index of GetVisibleIndexRange into an exclusive end by testing whether that point
// is itself in view. For a view of 2..5 at distance 1, last = 6 is outside and stays 6; if the
// data ends at index 3, last = 3 is inside and becomes 4. With a table, last must be a valid
// index, since it is read.
int VisibleIndexEnd(const CPlot& plot, int last, const float* xTable)
{
    if (plot.GetPointCount() <= 0)
        return 0;
    const CPlotRange& data = plot.m_dataRange;
    const CPlotRange& view = plot.m_viewRange;
    if (xTable != nullptr)
    {
        const double x = data.m_dXOffset + data.m_dXScale * xTable[last];
        return x >= view.m_dXMin && x <= view.m_dXMax ? last + 1 : last;
    }
    const double perIndex = plot.m_dBinWidth * data.m_dXScale;
    if (perIndex == 0.0 || !std::isfinite(perIndex))
        return last + 1;
    // In index units, with the rounding slack GetVisibleIndexRange gives the view's edges.
    const double from = (view.m_dXMin - data.m_dXOffset) / perIndex - kIndexTolerance;
    const double to = (view.m_dXMax - data.m_dXOffset) / perIndex + kIndexTolerance;
    return last >= from && last <= to ? last + 1 : last;
}

// Proposes y limits from every point whose x lies in view, reading the curve sources and not the
// reduced columns. The outputs keep their values when a curve has no data or no usable point is in
// view.
void CPlot::AutoScaleY(double* yMin, double* yMax)
{
    // Runs before the null check, so the settings are applied even when the caller passes no
    // outputs.
    ApplySettings();
    if (yMin == nullptr || yMax == nullptr)
        return;
    const int curves = GetCurveCount();
    for (int curve = 0; curve < curves; ++curve)
    {
        if (GetCurveSource(curve).data == nullptr)
            return;
    }
    double a = 1e38;
    double b = -1e38;
    bool found = false;
    for (int curve = 0; curve < curves; ++curve)
    {
        const CurveSource source = GetCurveSource(curve);
        for (int i = 0; i < source.length; ++i)
        {
            const double x = GetXValue(i);
            if (x < m_viewRange.m_dXMin || x > m_viewRange.m_dXMax)
                continue;
            const double value = ToDisplayValue(source.data[i]);
            if (std::isnan(value))
                continue;
            a = std::min(a, value);
            b = std::max(b, value);
            found = true;
        }
    }
    if (!found)
        return;
    // A logarithmic axis gets its margin as a factor, which keeps a positive minimum positive;
    // subtracting a share of the span could take it below zero. The linear margin is a tenth of
    // the span on each side: values 2..12 give 1..13.
    if (m_viewRange.m_bYLog)
    {
        *yMax = b * 1.2;
        *yMin = a * 0.8333333333333334;
    }
    else
    {
        *yMax = b + 0.1 * (b - a);
        *yMin = a - 0.1 * (b - a);
    }
}
