#include "platform/gfx/BoundsCanvas.h"

#include <algorithm>
#include <limits>

namespace gfx
{

namespace
{
// Pixels that smoothing may touch beyond a shape's exact outline.
constexpr int kEdge = 2;
// Room around a text's measured box (overhangs of italic and accented glyphs).
constexpr int kTextRoom = 4;
}  // namespace

Rect BoundsCanvas::Touched() const
{
    if (!m_bAny)
        return Rect{};
    const Rect clipped{std::max(m_touched.left, 0), std::max(m_touched.top, 0),
                       std::min(m_touched.right, m_target.Width()),
                       std::min(m_touched.bottom, m_target.Height())};
    return IsEmpty(clipped) ? Rect{} : clipped;
}

void BoundsCanvas::Add(const Rect& rect, int margin)
{
    const Rect grown{std::min(rect.left, rect.right) - margin, std::min(rect.top, rect.bottom) - margin,
                     std::max(rect.left, rect.right) + margin, std::max(rect.top, rect.bottom) + margin};
    if (!m_bAny)
    {
        m_touched = grown;
        m_bAny = true;
        return;
    }
    m_touched.left = std::min(m_touched.left, grown.left);
    m_touched.top = std::min(m_touched.top, grown.top);
    m_touched.right = std::max(m_touched.right, grown.right);
    m_touched.bottom = std::max(m_touched.bottom, grown.bottom);
}

int BoundsCanvas::PenReach() const
{
    return std::max(m_pen.width, 1) / 2 + kEdge;
}

void BoundsCanvas::AddPoints(std::span<const Point> points)
{
    if (points.empty())
        return;
    Rect box{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
             std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
    for (const Point& p : points)
    {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x + 1);
        box.bottom = std::max(box.bottom, p.y + 1);
    }
    Add(box, PenReach());
}

void BoundsCanvas::SetPen(const Pen& pen)
{
    m_pen = pen;
    m_target.SetPen(pen);
}

void BoundsCanvas::MoveTo(int x, int y)
{
    m_position = Point{x, y};
    m_target.MoveTo(x, y);
}

void BoundsCanvas::LineTo(int x, int y)
{
    const Point ends[] = {m_position, Point{x, y}};
    AddPoints(ends);
    m_position = Point{x, y};
    m_target.LineTo(x, y);
}

void BoundsCanvas::Polyline(std::span<const Point> points)
{
    AddPoints(points);
    m_target.Polyline(points);
}

void BoundsCanvas::Rectangle(int left, int top, int right, int bottom)
{
    Add(Rect{left, top, right, bottom}, PenReach());
    m_target.Rectangle(left, top, right, bottom);
}

void BoundsCanvas::FillRect(const Rect& rect, Color color)
{
    Add(rect, 1);
    m_target.FillRect(rect, color);
}

void BoundsCanvas::FillRects(std::span<const Rect> rects, Color color)
{
    for (const Rect& rect : rects)
        Add(rect, 1);
    m_target.FillRects(rects, color);
}

void BoundsCanvas::Polygon(std::span<const Point> points)
{
    AddPoints(points);
    m_target.Polygon(points);
}

void BoundsCanvas::Arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2)
{
    Add(Rect{left, top, right, bottom}, PenReach());
    m_target.Arc(left, top, right, bottom, x1, y1, x2, y2);
}

void BoundsCanvas::DrawText(std::string_view text, const Rect& box, Align align)
{
    if (!text.empty())
    {
        // Wherever the back end places the text for its alignment: from the box's left edge or up to
        // its right one, centred in its height.
        const int width = m_target.TextWidth(text);
        const int height = m_target.TextHeight(text);
        const int middle = (box.top + box.bottom) / 2;
        Add(Rect{std::min(box.left, box.right - width), std::min(box.top, middle - height / 2 - 1),
                 std::max(box.right, box.left + width), std::max(box.bottom, middle + height / 2 + 1)},
            kTextRoom);
    }
    m_target.DrawText(text, box, align);
}

void BoundsCanvas::DrawRotatedText(std::string_view text, int x, int y, double degrees)
{
    Add(Rect{0, 0, m_target.Width(), m_target.Height()}, 0);
    m_target.DrawRotatedText(text, x, y, degrees);
}

void BoundsCanvas::DrawImage(const Canvas& image, int x, int y)
{
    Add(Rect{x, y, x + image.Width(), y + image.Height()}, 0);
    m_target.DrawImage(image, x, y);
}

void BoundsCanvas::DrawImagePart(const Canvas& image, const Rect& part)
{
    Add(part, 0);
    m_target.DrawImagePart(image, part);
}

void BoundsCanvas::DrawPixels(std::span<const std::uint32_t> pixels, int width, int height, const Rect& dest)
{
    Add(dest, 1);
    m_target.DrawPixels(pixels, width, height, dest);
}

}  // namespace gfx
