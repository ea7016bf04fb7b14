#include "display/PolarPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "common/CurveFit.h"
#include "display/PlotAxis.h"

namespace
{

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr int kHalfCircleLift = 5;
constexpr int kRingTicks = 5;
// Pixels kept free between a degree label and the grid's lines, and between two labels.
constexpr int kLabelGap = 2;
// The 45-degree lines reach beyond the outer ring: the degree labels stand outside both.
constexpr double kLongLineRadius = 0.95;

// The direction of an angle on the circle, from 0 up to (not including) 360 degrees.
double Direction(double angle)
{
    const double turned = std::fmod(angle, 360.0);
    return turned < 0.0 ? turned + 360.0 : turned;
}

// The box of a w x h label beyond the point (x, y) in the direction (ux, uy), a unit vector: the
// gap away from the point, its centre moved out by as much of the box as faces back to the point.
gfx::Rect BoxBeyond(double x, double y, double ux, double uy, int w, int h)
{
    const double reach = kLabelGap + std::fabs(ux) * 0.5 * w + std::fabs(uy) * 0.5 * h;
    const int left = static_cast<int>(std::lround(x + ux * reach - 0.5 * w));
    const int top = static_cast<int>(std::lround(y + uy * reach - 0.5 * h));
    return {left, top, left + w, top + h};
}

bool Crowds(const gfx::Rect& a, const gfx::Rect& b)
{
    return a.left < b.right + kLabelGap && b.left < a.right + kLabelGap && a.top < b.bottom + kLabelGap &&
           b.top < a.bottom + kLabelGap;
}

}  // namespace

gfx::Color CPolarPlot::Role(int role) const
{
    return m_pColorScheme ? m_pColorScheme->GetColor(role) : 0;
}

void CPolarPlot::SetArea(int left, int top, int right, int bottom)
{
    m_nLeft = left;
    m_nTop = top;
    m_nRight = right;
    m_nBottom = bottom;
    m_nCentreX = (left + right) / 2;
    m_nCentreY = (top + bottom) / 2;
    m_dScaleX = (right - left) * 0.5;
    m_dScaleY = (bottom - top) * 0.5;
    m_dAngleOffset = m_dAngleMin >= 0.0 ? 0.0 : 90.0;
    // A sector of up to 180 degrees stands on the bottom edge as a half circle, when it lies
    // above its centre; one that reaches below keeps the whole circle's place, inside the area.
    if (m_dAngleMax - m_dAngleMin <= 180.0 && LiesAboveCentre())
    {
        m_nCentreY = bottom - kHalfCircleLift;
        m_dScaleY = m_nCentreY - top - kHalfCircleLift;
    }
    const double scale = std::min(m_dScaleX, m_dScaleY);
    m_dScaleX = scale;
    m_dScaleY = scale;
}

bool CPolarPlot::LiesAboveCentre() const
{
    // A whole degree reaching this far below the centre (rounding of 0 and 180) still counts above.
    constexpr double kBelow = -1e-9;
    const double span = m_dAngleMax - m_dAngleMin;
    if (!(span >= 0.0 && span <= 360.0))
        return false;
    const int steps = static_cast<int>(std::ceil(span));
    for (int step = 0; step <= steps; ++step)
    {
        double x = 0.0;
        double y = 0.0;
        PolarToXY(std::min(m_dAngleMin + step, m_dAngleMax), 1.0, &x, &y);
        if ((m_bMirrorY ? -y : y) < kBelow)
            return false;
    }
    return true;
}

void CPolarPlot::PolarToXY(double angle, double radius, double* x, double* y) const
{
    const double a = (angle + m_dAngleOffset) * m_nDirection * kDegree;
    *x = radius * std::cos(a);
    *y = radius * std::sin(a);
}

gfx::Point CPolarPlot::XYToPixel(double x, double y) const
{
    const double sx = m_bMirrorX ? -x : x;
    const double sy = m_bMirrorY ? -y : y;
    return gfx::Point{static_cast<int>(m_dScaleX * sx + m_nCentreX + 0.5),
                      static_cast<int>(m_nCentreY - sy * m_dScaleY + 0.5)};
}

gfx::Point CPolarPlot::PolarToPixel(double angle, double radius) const
{
    double x = 0.0;
    double y = 0.0;
    PolarToXY(angle, radius, &x, &y);
    return XYToPixel(x, y);
}

double CPolarPlot::NormalizeRadius(double level) const
{
    const double span = m_dLevelMax - m_dLevelMin;
    if (!(span > 0.0) || std::isnan(level))
        return 0.0;
    return std::clamp((level - m_dLevelMin) / span * m_dOuterRadius, 0.0, m_dOuterRadius);
}

double CPolarPlot::ToDisplay(double value) const
{
    if (m_bLogarithmic == 1)
        return std::log10(value) * m_dLogFactor + m_dLogOffset;
    return value * m_dLinearFactor + m_dLinearOffset;
}

double CPolarPlot::FromDisplay(double level) const
{
    if (m_bLogarithmic == 1)
        return std::pow(10.0, (level - m_dLogOffset) / m_dLogFactor);
    return m_dLinearFactor != 0.0 ? (level - m_dLinearOffset) / m_dLinearFactor : 0.0;
}

bool CPolarPlot::AngleAtPixel(int px, int py, double* angle, double* radius) const
{
    double x = m_dScaleX != 0.0 ? (px - m_nCentreX) / m_dScaleX : 0.0;
    double y = m_dScaleY != 0.0 ? (m_nCentreY - py) / m_dScaleY : 0.0;
    if (m_bMirrorX)
        x = -x;
    if (m_bMirrorY)
        y = -y;
    *radius = std::sqrt(x * x + y * y);
    double a = std::atan2(y, x) / kDegree * m_nDirection - m_dAngleOffset;
    if (a < m_dAngleMin || a > m_dAngleMax)
        a += 360.0;
    *angle = a;
    return a >= m_dAngleMin && a <= m_dAngleMax;
}

void CPolarPlot::ReadCursor(int px, int py, double* angle, double* level) const
{
    *level = std::numeric_limits<double>::quiet_NaN();
    double a = 0.0;
    double r = 0.0;
    if (!AngleAtPixel(px, py, &a, &r))
    {
        *angle = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    *angle = a;
    const float* angles = m_pAngles != nullptr                                         ? m_pAngles
                          : m_afOwnAngles.size() == static_cast<std::size_t>(m_nCount) ? m_afOwnAngles.data()
                                                                                       : nullptr;
    if (m_pValues == nullptr || angles == nullptr || m_nCount < 1 || a < angles[0] ||
        a > angles[m_nCount - 1])
        return;
    const double value = InterpolateLinear(m_nCount, angles, m_pValues, static_cast<float>(a));
    const double shown = std::isfinite(value) ? ToDisplay(value) : value;
    if (std::isfinite(shown))
        *level = shown;
}

void CPolarPlot::PixelToPolar(int px, int py, double* angle, double* value) const
{
    double a = 0.0;
    double r = 0.0;
    if (!AngleAtPixel(px, py, &a, &r))
        a = 0.0;
    const double level =
        std::min(m_dLevelMax, m_dLevelMin + (m_dLevelMax - m_dLevelMin) * r / m_dOuterRadius);
    *angle = a;
    *value = FromDisplay(level);
}

void CPolarPlot::DrawRing(gfx::Canvas& canvas, double radius)
{
    m_points.clear();
    for (double d = m_dAngleMin; d <= m_dAngleMax + 1e-9; d += 1.0)
        m_points.push_back(PolarToPixel(d, radius));
    canvas.SetPen(gfx::Pen{Role(CColorScheme::RoleGridXMajor), 1, gfx::PenStyle::Solid});
    canvas.Polyline(m_points);
}

void CPolarPlot::DrawRingLabels(gfx::Canvas& canvas)
{
    double step = 0.0;
    double first = 0.0;
    double last = 0.0;
    AxisNiceStep(m_dLevelMin, m_dLevelMax, kRingTicks, &step, &first, &last);
    if (!(step > 0.0))
        return;
    std::vector<double> ticks;
    for (double tick = first; tick <= last + step * 1e-6; tick += step)
        if (tick > m_dLevelMin + step * 1e-6)
            ticks.push_back(std::fabs(tick) < step * 1e-6 ? 0.0 : tick);
    // A label keeps clear of every ring (the outer one too): no ring passes between the nearest and
    // the farthest point of its box from the centre.
    const double scale = std::min(m_dScaleX, m_dScaleY);
    std::vector<double> ringPixels{m_dOuterRadius * scale};
    for (double tick : ticks)
        ringPixels.push_back(NormalizeRadius(tick) * scale);
    const auto clear = [&](const gfx::Rect& box)
    {
        const double dx = std::max({box.left - m_nCentreX, 0, m_nCentreX - box.right});
        const double dy = std::max({box.top - m_nCentreY, 0, m_nCentreY - box.bottom});
        const double nearest = std::hypot(dx, dy);
        double farthest = 0.0;
        for (int x : {box.left, box.right})
            for (int y : {box.top, box.bottom})
                farthest = std::max(farthest, std::hypot(x - m_nCentreX, y - m_nCentreY));
        return std::none_of(ringPixels.begin(), ringPixels.end(),
                            [&](double ring)
                            { return ring >= nearest - kLabelGap && ring <= farthest + kLabelGap; });
    };

    canvas.SetFont(gfx::Font{m_strFontFace, m_nFontHeight, false});
    const int room = canvas.TextWidth("-100" + m_strUnit);
    const double labelAngle = 90.0 - m_dAngleOffset;
    // A range without the line straight up (a sector, as a sweep stopped early leaves) has its
    // rings end at the range's ends: the labels follow the end nearest to that line.
    const auto inRange = [&](double angle) { return angle >= m_dAngleMin && angle <= m_dAngleMax; };
    if (!inRange(labelAngle) && !inRange(labelAngle + 360.0) && !inRange(labelAngle - 360.0))
    {
        DrawSectorRingLabels(canvas, ticks);
        return;
    }
    for (double tick : ticks)
    {
        const double r = NormalizeRadius(tick);
        char number[32];
        std::snprintf(number, sizeof number, "%g", tick);
        const std::string label = std::string(number) + m_strUnit;
        const int h = canvas.TextHeight(label);
        // Right of the line straight up (as wide as the 45-degree pen), just outside its ring; where
        // the next ring leaves no room there, just inside it, below where the ring bends down over
        // the label's far end; where neither has room, no label.
        const gfx::Point at = PolarToPixel(labelAngle, r + 0.02);
        const int ring = PolarToPixel(labelAngle, r).y;
        const int right = at.x + room + kLabelGap + 1;
        const int left = right - canvas.TextWidth(label);
        const int above = std::min(at.y, ring - kLabelGap - 1) - h;
        gfx::Rect box{left, above, right, above + h};
        if (!clear(box) && ring < m_nCentreY)
        {
            const double inner = r * scale - kLabelGap - 1;
            const double reach = right - m_nCentreX;
            if (inner > reach)
            {
                const int top =
                    m_nCentreY - static_cast<int>(std::floor(std::sqrt(inner * inner - reach * reach)));
                box = {left, top, right, top + h};
            }
        }
        if (clear(box))
            canvas.DrawText(label, box, gfx::Align::Right);
        DrawRing(canvas, r);
    }
}

void CPolarPlot::DrawSectorRingLabels(gfx::Canvas& canvas, const std::vector<double>& ticks)
{
    // The end of the range nearest to the line straight up, in turns on the circle.
    const auto apartFromUp = [&](double angle)
    {
        const double apart = std::fabs(Direction((angle + m_dAngleOffset) * m_nDirection) - 90.0);
        return std::min(apart, 360.0 - apart);
    };
    const bool atMaximum = apartFromUp(m_dAngleMax) <= apartFromUp(m_dAngleMin);
    const double edge = atMaximum ? m_dAngleMax : m_dAngleMin;
    // Beside the end of each ring, away from the sector: square to the range's end, on its far side.
    const gfx::Point outward = PolarToPixel(edge + (atMaximum ? 90.0 : -90.0), 1.0);
    const double dx = outward.x - m_nCentreX;
    const double dy = outward.y - m_nCentreY;
    const double length = std::hypot(dx, dy);
    if (!(length > 0.0))
        return;
    const double ux = dx / length;
    const double uy = dy / length;
    std::vector<gfx::Rect> drawn;
    for (double tick : ticks)
    {
        const double r = NormalizeRadius(tick);
        char number[32];
        std::snprintf(number, sizeof number, "%g", tick);
        const std::string label = std::string(number) + m_strUnit;
        const int w = canvas.TextWidth(label);
        const int h = canvas.TextHeight(label);
        const gfx::Point end = PolarToPixel(edge, r);
        const gfx::Rect box = BoxBeyond(end.x, end.y, ux, uy, w, h);
        // Rings closer than a label's height keep the label of the first one.
        if (std::none_of(drawn.begin(), drawn.end(),
                         [&](const gfx::Rect& other) { return Crowds(other, box); }))
        {
            canvas.DrawText(label, box, gfx::Align::Left);
            drawn.push_back(box);
        }
        DrawRing(canvas, r);
    }
}

void CPolarPlot::Draw(gfx::Canvas& canvas, const gfx::Rect& area)
{
    SetArea(area.left, area.top, area.right, area.bottom);
    const gfx::Color background = Role(CColorScheme::RolePlotBackground);
    canvas.FillRect(area, background);
    canvas.SetTextColor(Role(CColorScheme::RoleGridXMajor));
    canvas.SetTextBackground(background);
    canvas.SetFont(gfx::Font{m_strFontFace, m_nFontHeight, false});

    // The 45-degree lines first, then the 10-degree lines out to the outer ring.
    struct Pass
    {
        double step;
        int width;
        double radius;
    };
    const Pass passes[] = {{45.0, 2, kLongLineRadius}, {10.0, 1, m_dOuterRadius}};
    std::vector<AngleLabel> labels;
    for (const Pass& pass : passes)
    {
        canvas.SetPen(gfx::Pen{Role(CColorScheme::RoleGridXMajor), pass.width, gfx::PenStyle::Solid});
        for (double angle = -360.0; angle <= 360.0; angle += pass.step)
        {
            if (angle < m_dAngleMin || angle > m_dAngleMax)
                continue;
            const gfx::Point end = PolarToPixel(angle, pass.radius);
            canvas.MoveTo(m_nCentreX, m_nCentreY);
            canvas.LineTo(end.x, end.y);
            DrawAngleLabel(canvas, angle, labels);
        }
    }
    DrawRing(canvas, m_dOuterRadius);
    DrawRingLabels(canvas);
}

void CPolarPlot::DrawAngleLabel(gfx::Canvas& canvas, double angle, std::vector<AngleLabel>& labels)
{
    // Where the ends of the range meet (0 and 360 degrees of a full circle) one label stands.
    const double direction = Direction(angle);
    for (const AngleLabel& label : labels)
    {
        const double apart = std::fabs(label.direction - direction);
        if (std::min(apart, 360.0 - apart) < 1e-6)
            return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.0f\xC2\xB0", angle);
    const int w = canvas.TextWidth(text);
    const int h = canvas.TextHeight(text);
    // The label's box lies wholly outside the lines and the outer ring, on the line's extension:
    // its centre moves out by as much of the box as faces the centre in that direction.
    const gfx::Point rim = PolarToPixel(angle, 1.0);
    const double dx = rim.x - m_nCentreX;
    const double dy = rim.y - m_nCentreY;
    const double length = std::hypot(dx, dy);
    if (!(length > 0.0))
        return;
    const double ux = dx / length;
    const double uy = dy / length;
    const double outer = std::max(kLongLineRadius, m_dOuterRadius) * std::min(m_dScaleX, m_dScaleY);
    const gfx::Rect box = BoxBeyond(m_nCentreX + ux * outer, m_nCentreY + uy * outer, ux, uy, w, h);
    // A label that would crowd one already there (the 45-degree labels come first) is left out.
    for (const AngleLabel& label : labels)
        if (Crowds(label.box, box))
            return;
    canvas.DrawText(text, box, gfx::Align::Left);
    labels.push_back({direction, box});
}

void CPolarPlot::DrawCurvesAt(gfx::Canvas& canvas, const gfx::Rect& area)
{
    SetArea(area.left, area.top, area.right, area.bottom);
    DrawCurves(canvas);
}

void CPolarPlot::DrawCurves(gfx::Canvas& canvas)
{
    if (m_pValues == nullptr || m_nCount < 2)
        return;
    const float* angles = m_pAngles;
    if (angles == nullptr)
    {
        m_afOwnAngles.resize(static_cast<std::size_t>(m_nCount));
        const double step = (m_dAngleMax - m_dAngleMin) / m_nCount;
        for (int i = 0; i < m_nCount; ++i)
            m_afOwnAngles[static_cast<std::size_t>(i)] = static_cast<float>(m_dAngleMin + i * step);
        angles = m_afOwnAngles.data();
    }
    const double lastAngle = angles[m_nCount - 1];
    for (int c = 0; c < m_nCurveCount; ++c)
    {
        const int role = m_nOverlayIndex >= 0 ? CColorScheme::RoleFirstOverlay + m_nOverlayIndex
                                              : CColorScheme::RoleFirstCurve + c;
        canvas.SetPen(gfx::Pen{Role(role), 2, gfx::PenStyle::Solid});
        const float* values = m_pValues + static_cast<std::size_t>(c) * static_cast<std::size_t>(m_nCount);
        m_points.clear();
        for (double d = angles[0]; lastAngle > d; d += 1.0)
        {
            if (d < m_dAngleMin || d > m_dAngleMax)
                continue;
            const double value = InterpolateLinear(m_nCount, angles, values, static_cast<float>(d));
            m_points.push_back(PolarToPixel(d, NormalizeRadius(ToDisplay(value))));
        }
        if (m_points.size() > 1)
            canvas.Polyline(m_points);
    }
}
