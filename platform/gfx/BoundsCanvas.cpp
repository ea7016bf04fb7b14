/*
 * Passes drawing on to a target canvas and notes which pixels it may have touched. Each drawing
 * call turns its shape into one or more boxes, widens the row range of the 32-pixel strips they
 * overlap, and then forwards the call unchanged. The pen and the current position are kept here as
 * well, because later calls need them to work out their boxes. Ranges only grow during the
 * object's life, and they are cut to the canvas height when they are read out.
 */
#include "platform/gfx/BoundsCanvas.h"

#include <algorithm>

namespace gfx
{

namespace
{
// Pixels that smoothing may touch beyond a shape's exact outline.
constexpr int kEdge = 2;
// Room around a text's measured box (overhangs of italic and accented glyphs).
constexpr int kTextRoom = 4;
// The width of a strip in pixels.
constexpr int kStrip = 32;
}  // namespace

// The strip count rounds up, so a narrower last strip still counts: a width of 100 gives (100 +
// 31) / 32 = 4 strips, the last for columns 96 to 99. A negative width gives no strips.
BoundsCanvas::BoundsCanvas(Canvas& target)
    : m_target(target),
      m_strips(static_cast<std::size_t>((std::max(target.Width(), 0) + kStrip - 1) / kStrip))
{
}

std::vector<Rect> BoundsCanvas::Touched() const
{
    std::vector<Rect> touched;
    const int width = m_target.Width();
    const int height = m_target.Height();
    for (std::size_t i = 0; i < m_strips.size(); ++i)
    {
        const int left = static_cast<int>(i) * kStrip;
        // Stored rows may reach above or below the canvas, so they are cut here. A strip never
        // drawn in still holds 0 to 0 and drops out as empty.
        const Rect rect{left, std::max(m_strips[i].top, 0), std::min(left + kStrip, width),
                        std::min(m_strips[i].bottom, height)};
        if (!IsEmpty(rect))
            touched.push_back(rect);
    }
    return touched;
}

void BoundsCanvas::Add(const Rect& rect, int margin)
{
    // Corners may come in either order. Clamping left to 0 keeps the strip index from going
    // negative, and a box wholly left of the canvas then fails the test below. Columns 30 to 40
    // with margin 2 become 28 to 42 and reach strips 0 and 1.
    const int left = std::max(std::min(rect.left, rect.right) - margin, 0);
    const int right = std::max(rect.left, rect.right) + margin;
    const int top = std::min(rect.top, rect.bottom) - margin;
    const int bottom = std::max(rect.top, rect.bottom) + margin;
    if (right <= left || bottom <= top)
        return;
    const std::size_t last = std::min(static_cast<std::size_t>((right - 1) / kStrip) + 1, m_strips.size());
    for (std::size_t i = static_cast<std::size_t>(left / kStrip); i < last; ++i)
    {
        Rows& rows = m_strips[i];
        // An unused strip is overwritten, not merged: its initial top of 0 would otherwise stretch
        // the range up to the first row.
        if (rows.top >= rows.bottom)
            rows = Rows{top, bottom};
        else
            rows = Rows{std::min(rows.top, top), std::max(rows.bottom, bottom)};
    }
}

int BoundsCanvas::PenReach() const
{
    // Width 5 gives 5 / 2 + 2 = 4 pixels; width 0 counts as 1 and gives 2.
    return std::max(m_pen.width, 1) / 2 + kEdge;
}

void BoundsCanvas::AddPoints(std::span<const Point> points)
{
    // Each segment on its own: a line across the picture adds to each strip only the rows it crosses
    // there.
    const int reach = PenReach();
    // The loop below needs two points, so a lone point gets its own box here; an empty span adds
    // nothing.
    if (points.size() == 1)
        Add(Rect{points[0].x, points[0].y, points[0].x + 1, points[0].y + 1}, reach);
    for (std::size_t i = 1; i < points.size(); ++i)
    {
        const Point& a = points[i - 1];
        const Point& b = points[i];
        // Every strip under a segment's box takes the box's full row range, so short segments give
        // tighter bounds than one long diagonal. The + 1 includes the end pixel, as right and
        // bottom are exclusive.
        Add(Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1},
            reach);
    }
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
    // The start must be read before m_position moves on to the new end.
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
    // Separate boxes keep scattered rectangles from marking the strips between them, while the
    // target still gets them in one call.
    for (const Rect& rect : rects)
        Add(rect, 1);
    m_target.FillRects(rects, color);
}

void BoundsCanvas::Polygon(std::span<const Point> points)
{
    // The inside is filled: the box of all corners.
    if (!points.empty())
    {
        // The + 1 gives each corner an area; Union would ignore an empty box.
        Rect box{points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
        for (const Point& p : points)
            box = Union(box, Rect{p.x, p.y, p.x + 1, p.y + 1});
        Add(box, PenReach());
    }
    m_target.Polygon(points);
}

void BoundsCanvas::Arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2)
{
    // The whole ellipse's box counts, whichever part the two rays select.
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
        // A text 140 wide in a box from 0 to 100 may start at -40 or end at 140, so both are
        // covered, and a centred one lies between. The extra row on each side makes up for halving
        // an odd height.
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
    // Stretched pixels get one pixel of room, unlike the one-to-one image copies above.
    Add(dest, 1);
    m_target.DrawPixels(pixels, width, height, dest);
}

}  // namespace gfx
