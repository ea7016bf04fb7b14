// The plot's other pictures: the sonagram (recorded and live), the polar diagram and the
// vectorscope.
#include <algorithm>
#include <cmath>

#include "display/ColorMap.h"
#include "display/Plot.h"

namespace
{

// The stretching mode of the recorded picture.
constexpr int kStretchFlags = 4096;
// The colour scale beside the picture: a strip of this width at each edge.
constexpr int kScaleWidth = 8;
// Only the left strip is moved: 5 pixels of its 8 lie left of the plot and 3 cover the picture.
// The right strip ends at the plot's right edge.
constexpr int kScaleOffset = 5;

}  // namespace

// Sonagram -------------------------------------------------------------------------------------

void CPlot::DrawSonagram(gfx::Canvas& canvas)
{
    const int width = std::max(0, m_nPlotRight - m_nPlotLeft);
    const int height = std::max(0, m_nPlotBottom - m_nPlotTop);
    // The picture is resized only when the plot area has changed. Both branches below draw from
    // m_sonagram and the scale reads its colours and pixels, so the size has to be settled first
    // and the scale has to come last.
    if (width != m_sonagram.GetWidth() || height != m_sonagram.GetHeight())
        m_sonagram.SetSize(width, height, m_nColorMode);
    m_sonagram.m_rect = {m_nPlotLeft, m_nPlotTop, m_nPlotRight, m_nPlotBottom};
    if (m_pSonagramSamples != nullptr && m_nSonagramSamples > 0)
        DrawRecordedSonagram(canvas);
    else
        DrawLiveSonagram(canvas);
    DrawSonagramScale(canvas);
}

// Computing the picture is the costly part, so it runs only when the parameters differ from those
// kept at the last paint. The live path resets the kept set, which makes a return to the recording
// compare against defaults. Samples, count and rate are handed over before the parameters are
// taken.
void CPlot::DrawRecordedSonagram(gfx::Canvas& canvas)
{
    m_sonagram.m_pSamples = m_pSonagramSamples;
    m_sonagram.m_nSampleCount = m_nSonagramSamples;
    m_sonagram.m_dSampleRate = m_dSonagramRate;
    const CSonagram::Params current = m_sonagram.CurrentParams();
    if (!CSonagram::ParamsEqual(current, m_sonagramKept))
        m_sonagram.Compute();
    m_sonagramKept = current;
    if (!m_drawDib.IsOpen())
        m_drawDib.Open();
    m_drawDib.Draw(m_sonagram.GetDib(), canvas, m_nPlotLeft, m_nPlotTop, m_nPlotRight - m_nPlotLeft,
                   m_nPlotBottom - m_nPlotTop, kStretchFlags);
}

// Turns the current spectrum into one line of colour indices, one per pixel along the frequency
// axis, and appends it to the picture. A line is added at each call, so the picture advances with
// the paints.
void CPlot::DrawLiveSonagram(gfx::Canvas& canvas)
{
    // A recorded picture that was shown before is not the live one.
    m_sonagramKept = CSonagram::Params{};
    const int extent = m_sonagram.GetLineLength();
    std::vector<std::uint8_t>& line = m_abySonagramLine;
    // Zeros first: without data, or with an unusable range, the line that goes into the picture is
    // all index 0. The buffer is a member, so its memory is reused from paint to paint.
    line.assign(static_cast<std::size_t>(std::max(0, extent)), 0);
    const int channel = m_nFirstDisplayed >= 0 ? m_nFirstDisplayed : 0;
    const float* data = GetChannelData(channel);
    const int points = GetPointCount();
    const double binWidth = m_dBinWidth * m_dataRange.m_dXScale;
    const double fMin = m_viewRange.m_dXMin;
    const double fMax = m_viewRange.m_dXMax;
    const double yMin = m_viewRange.m_dYMin;
    const double yMax = m_viewRange.m_dYMax;
    // The logarithmic position divides by fMin, so a range starting at or below zero is laid out
    // linearly even when the axis is logarithmic.
    const bool logarithmic = m_viewRange.m_bXLog && fMin > 0.0 && fMax > fMin;
    if (data != nullptr && points > 0 && extent > 0 && binWidth > 0.0 && fMax > fMin && yMax != yMin)
    {
        // The bins reach past both ends of the range so that its edge pixels get a colour. With
        // bins 10 wide and a range of 25 to 98, they run from 2 to 11, or to the last point if
        // that comes first; the clamp below puts the outer ones on the edges.
        const int first = std::max(0, static_cast<int>(std::floor(fMin / binWidth)));
        const int last = std::min(static_cast<int>(std::ceil(fMax / binWidth + 1.0)), points - 1);
        int previousEnd = 0;
        int previousIndex = -1;
        for (int bin = first; bin <= last; ++bin)
        {
            const double f = std::clamp(bin * binWidth, fMin, fMax);
            // For 20 to 20000 on 600 pixels, 200 lies at about pixel 200 logarithmically (one
            // decade of three) but at 5.4 linearly.
            const double position = logarithmic ? std::log10(f / fMin) / std::log10(fMax / fMin) * extent
                                                : (f - fMin) * extent / (fMax - fMin);
            // A bin at fMax gives a position equal to extent, one past the line, so it is pulled
            // back to the last pixel.
            const int end = std::clamp(static_cast<int>(position), 0, extent - 1);
            const double level = ToDisplayValue(data[bin]);
            const double scaled = (level - yMin) * 255.0 / (yMax - yMin);
            // The limits are tested before the cast, so a huge value never reaches the conversion
            // to int, and a NaN fails the first test and becomes 0. On a range of -100 to 0, a
            // level of -40 gives 60 * 255 / 100 = 153.
            const int index = scaled > 0.0 ? (scaled < 255.0 ? static_cast<int>(scaled) : 255) : 0;
            // A negative previousIndex marks the first bin. Later bins either ramp or share a
            // pixel: from index 100 at pixel 10 to 160 at pixel 13, the pixels 11, 12 and 13 get
            // 120, 140 and 160.
            if (previousIndex < 0)
            {
                // Up to the first bin's pixel the line takes its colour.
                for (int p = 0; p <= end; ++p)
                    line[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(index);
            }
            else if (end > previousEnd)
            {
                // The colour ramps from the previous bin's pixel to this bin's pixel.
                for (int p = previousEnd + 1; p <= end; ++p)
                    line[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(
                        previousIndex + (index - previousIndex) * (p - previousEnd) / (end - previousEnd));
            }
            else
            {
                // Several bins on one pixel: the pixel shows the strongest.
                line[static_cast<std::size_t>(end)] =
                    std::max(line[static_cast<std::size_t>(end)], static_cast<std::uint8_t>(index));
            }
            previousEnd = std::max(previousEnd, end);
            // Read back from the line rather than taken from index: where several bins share the
            // pixel, the next ramp must start at the strongest one shown there.
            previousIndex = line[static_cast<std::size_t>(end)];
        }
        // When the spectrum ends before the range does, its last colour runs on to the end of the
        // line. If no bin was visited, previousIndex is still -1 and the maximum turns it into 0.
        for (int p = previousEnd + 1; p < extent; ++p)
            line[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(std::max(previousIndex, 0));
    }
    m_sonagram.AddLiveLine(line, m_bHold != 0);
    if (!m_drawDib.IsOpen())
        m_drawDib.Open();
    m_drawDib.Draw(m_sonagram.GetDib(), canvas, m_nPlotLeft, m_nPlotTop, m_nPlotRight - m_nPlotLeft,
                   m_nPlotBottom - m_nPlotTop, kStretchFlags);
}

void CPlot::DrawSonagramScale(gfx::Canvas& canvas)
{
    // The colour scale: index 0 at the bottom to 255 at the top, a strip at each edge.
    const int span = m_nPlotBottom - m_nPlotTop;
    // An empty plot area has no strip, and the division by span below needs it above zero.
    if (span > 0)
    {
        const auto& table = m_sonagram.GetColorTable();
        std::vector<std::uint32_t>& strip = m_anSonagramScale;
        // Both end rows count, hence span + 1 entries. With a span of 100, row 0 takes colour 0,
        // row 50 colour 127 and row 100 colour 255.
        strip.resize(static_cast<std::size_t>(span + 1));
        for (int j = 0; j <= span; ++j)
            strip[static_cast<std::size_t>(j)] =
                table[static_cast<std::size_t>(std::clamp(j * 255 / span, 0, 255))];
        canvas.DrawPixels(strip, 1, span + 1,
                          {m_nPlotLeft - kScaleOffset, m_nPlotTop, m_nPlotLeft - kScaleOffset + kScaleWidth,
                           m_nPlotBottom + 1});
        // This strip lies inside the plot and covers the picture's last columns on the canvas. The
        // mouse readout is unaffected, since it asks m_sonagram and not the canvas.
        canvas.DrawPixels(strip, 1, span + 1,
                          {m_nPlotRight - kScaleWidth, m_nPlotTop, m_nPlotRight, m_nPlotBottom + 1});
    }
    DrawLevelBars(canvas);
    // The readouts read the spectrum behind the picture: that of every shown channel (the second
    // readout follows curve 1, whichever channel the picture draws) and of the selected curve.
    for (int c = 0; c < ChannelCount(); ++c)
        if (m_abDisplayed[static_cast<std::size_t>(c)] == 1 && GetChannelData(c) != nullptr)
            ComputeCurveStats(GetCurveOfChannel(c));
    if (GetCurveCount() > 0)
    {
        const int active = std::clamp(m_nActiveCurve, 0, GetCurveCount() - 1);
        const int channel = GetCurveChannel(active);
        // A displayed channel was already handled by the loop above, so the selected curve is
        // computed here only when its channel is not shown. The negative channel is tested first
        // because it must not index the array.
        if (channel < 0 || m_abDisplayed[static_cast<std::size_t>(channel)] != 1)
            ComputeCurveStats(active);
    }

    // The level under the mouse, read from the colour index of the picture's pixel there.
    const int x = std::clamp(m_ptMouse.x, m_nPlotLeft, m_nPlotRight);
    const int y = std::clamp(m_ptMouse.y, m_nPlotTop, m_nPlotBottom);
    const int index = m_sonagram.IndexAt(x - m_nPlotLeft, y - m_nPlotTop);
    // The level comes back in steps of 1/256 of the range, so it is approximate: index 153 on -100
    // to 0 reads as about -40.2, and the top of the range is not quite reached.
    m_dCursorY = m_viewRange.m_dYMin + (m_viewRange.m_dYMax - m_viewRange.m_dYMin) * index / 256.0;
    float fx = 0.0f;
    float fy = 0.0f;
    PixelToValue(PlotPoint{x, y}, &fx, &fy);
    // Only x is used from the conversion; the level came from the colour. The value passes through
    // float, so it is held within the range again.
    m_dCursorX = std::clamp(static_cast<double>(fx), m_viewRange.m_dXMin, m_viewRange.m_dXMax);
}

// Polar ----------------------------------------------------------------------------------------

void CPlot::PreparePolar()
{
    m_polar.m_pAngles = m_pPolarAngles;
    // An owner's angle table sets the angle range: a full circle from its first angle when it
    // spans more than half a turn, else just its span.
    if (m_pPolarAngles != nullptr && GetPointCount() > 0)
    {
        // The owner's table must hold at least as many angles as the plot has points.
        const auto [lowest, highest] = std::minmax_element(m_pPolarAngles, m_pPolarAngles + GetPointCount());
        m_polar.m_dAngleMin = *lowest;
        // Angles from 0 to 350 span more than 180, so the range becomes 0 to 360; angles from -45
        // to 45 keep their own span.
        m_polar.m_dAngleMax = *highest - *lowest > 180.0 ? *lowest + 360.0 : *highest;
    }
    const int curve = m_nFirstDisplayed >= 0 ? m_nFirstDisplayed : 0;
    m_polar.m_pValues = GetChannelData(curve);
    m_polar.m_nCount = GetPointCount();
    // The count starts at the first displayed channel and may not run past the last one: with 4
    // channels, first channel 2 and 3 displayed, it is 2. It stays at least 1 even when nothing is
    // displayed.
    m_polar.m_nCurveCount = std::max(1, std::min(m_nDisplayedCount, ChannelCount() - curve));
    m_polar.m_dLevelMin = m_viewRange.m_dYMin;
    m_polar.m_dLevelMax = m_viewRange.m_dYMax;
    m_polar.m_bLogarithmic = m_dataRange.m_bDecibel ? 1 : 0;
    m_polar.m_dLogFactor = m_dataRange.m_dLogFactor;
    m_polar.m_dLogOffset = m_dataRange.m_dLogOffset;
    m_polar.m_nFontHeight = m_nLabelFontPixels;
    m_polar.m_pColorScheme = &m_colorScheme;
}

// Vectorscope ----------------------------------------------------------------------------------

void CPlot::DrawVectorscope(gfx::Canvas& canvas)
{
    CVectorscopeImage& image = m_vectorscopeImage;
    image.m_dDecay = m_vectorscope.decay;
    image.m_nDepth = std::clamp(m_vectorscope.depth, 0, CVectorscopeImage::kMaxDepth);
    image.m_nLineMode = m_vectorscope.style == 1 ? 1 : 0;
    // Settings 1 and 2 are fixed turns, 3 takes the user's angle, and other values leave the
    // figure unrotated.
    switch (m_vectorscope.rotation)
    {
        case 1:
            image.m_dRotation = 45.0;
            break;
        case 2:
            image.m_dRotation = -45.0;
            break;
        case 3:
            image.m_dRotation = m_vectorscope.freeAngle;
            break;
        default:
            image.m_dRotation = 0.0;
            break;
    }
    image.m_background = m_colorScheme.GetColor(CColorScheme::RolePlotBackground);
    const gfx::Pen grid = PenOf(m_gridStyle);
    image.m_gridPen = grid;
    const int first = m_nFirstDisplayed >= 0 ? m_nFirstDisplayed : 0;
    const int second = m_nSecondDisplayed >= 0 ? m_nSecondDisplayed : -1;
    if (m_pVectorscopeData != nullptr && m_nVectorscopePoints > 0)
    {
        // The samples of the displayed channels, whatever the curves show.
        const auto row = [this](int channel) -> const float*
        {
            // A channel outside the sample block yields null, which includes the -1 that stands
            // for no second channel.
            if (channel < 0 || channel >= m_nVectorscopeChannels)
                return nullptr;
            // The channels lie one after another, each m_nVectorscopePoints long. The cast comes
            // before the multiplication so that the offset is not computed in int.
            return m_pVectorscopeData + static_cast<std::ptrdiff_t>(channel) * m_nVectorscopePoints;
        };
        // Without a first channel the point count is passed as 0, so the image is still drawn but
        // is given no samples.
        image.Draw(canvas, m_nPlotLeft, m_nPlotTop, m_nPlotRight, m_nPlotBottom, row(first), row(second),
                   row(first) != nullptr ? m_nVectorscopePoints : 0);
        return;
    }
    // Without a sample block the curves' own data are drawn, with the plot's point count instead
    // of the block's.
    image.Draw(canvas, m_nPlotLeft, m_nPlotTop, m_nPlotRight, m_nPlotBottom, GetChannelData(first),
               second >= 0 ? GetChannelData(second) : nullptr, GetPointCount());
}

void CPlot::DrawPhonetogram(gfx::Canvas& canvas)
{
    // The x table holds pitches and channel 0 the levels. Points 0 and 1 are the ends of the
    // background line; the measured points start at index 2.
    const float* x = GetXTable();
    const float* y = GetChannelData(0);
    const int count = GetPointCount();
    if (x == nullptr || y == nullptr || count <= 0)
        return;
    const gfx::Pen pen = PenOf(m_arrStyles[0]);
    const auto pixel = [this, x, y](int i, gfx::Point& point)
    {
        // Written as a negation so that a NaN pitch is rejected together with zero and negative
        // ones.
        if (!(x[i] > 0.0f))
            return false;
        PlotPoint p;
        ValueToPixel(&p, x[i], ToDisplayValue(y[i]));
        point = {p.x, p.y};
        return point.x >= m_nPlotLeft && point.x <= m_nPlotRight && point.y >= m_nPlotTop &&
               point.y <= m_nPlotBottom;
    };
    canvas.SetPen(pen);
    // The background level, from the marker at the lowest to the one at the highest pitch.
    if (count >= 2 && x[0] > 0.0f && x[1] > 0.0f)
    {
        PlotPoint a;
        PlotPoint b;
        ValueToPixel(&a, x[0], ToDisplayValue(y[0]));
        ValueToPixel(&b, x[1], ToDisplayValue(y[1]));
        // Each end is clamped to the plot area, so the line is still drawn when a marker lies
        // outside it. Measured points outside are dropped instead.
        canvas.MoveTo(std::clamp(a.x, m_nPlotLeft, m_nPlotRight), std::clamp(a.y, m_nPlotTop, m_nPlotBottom));
        canvas.LineTo(std::clamp(b.x, m_nPlotLeft, m_nPlotRight), std::clamp(b.y, m_nPlotTop, m_nPlotBottom));
    }
    canvas.SetBrush(gfx::Brush{pen.color});
    for (int i = 2; i < count; ++i)
    {
        gfx::Point point;
        // Each accepted point becomes a square 3 pixels wide, centred on it.
        if (pixel(i, point))
            canvas.FillRect(gfx::Rect{point.x - 1, point.y - 1, point.x + 2, point.y + 2}, pen.color);
    }
}
