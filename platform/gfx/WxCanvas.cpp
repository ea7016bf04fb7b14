/*
 * Draws the canvas's calls through a wxDC, with a shorter way for wide solid polylines, batches of
 * boxes and image parts, which go straight into the pixel memory that DcPixels opens under the
 * context. Each of these shortcuts returns false when it cannot have that memory, and its caller
 * then makes the toolkit's calls instead. Brush, font and text colours live in the context, while
 * the canvas also remembers the pen, the position and the transparent text mode, because later
 * calls depend on them. A bitmap canvas runs the same code on a memory context of its own and
 * records that context's first state for Renew.
 */
#include "platform/gfx/WxCanvas.h"

#include "platform/gfx/DcPixels.h"

#include <wx/dcgraph.h>
#include <wx/image.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace gfx
{
namespace
{

// The narrowest pen that the canvas strokes itself.
constexpr int kOwnStrokeWidth = 2;

wxColour ToWx(Color c)
{
    return wxColour(static_cast<unsigned char>(RedOf(c)), static_cast<unsigned char>(GreenOf(c)),
                    static_cast<unsigned char>(BlueOf(c)));
}

// Both dash-dot styles share one toolkit style, so they look alike on this canvas. A value outside
// the enumeration draws solid.
wxPenStyle ToWx(PenStyle style)
{
    switch (style)
    {
        case PenStyle::Dash:
            return wxPENSTYLE_SHORT_DASH;
        case PenStyle::Dot:
            return wxPENSTYLE_DOT;
        case PenStyle::DashDot:
        case PenStyle::DashDotDot:
            return wxPENSTYLE_DOT_DASH;
        case PenStyle::Null:
            return wxPENSTYLE_TRANSPARENT;
        case PenStyle::Solid:
            break;
    }
    return wxPENSTYLE_SOLID;
}

// The length goes along because a string_view need not end in a zero. Bytes that are not valid
// UTF-8 give an empty string.
wxString ToWx(std::string_view text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

// Point has the layout of two ints, as wxPoint has; a copy keeps us off that assumption.
std::vector<wxPoint> ToWx(std::span<const Point> points)
{
    std::vector<wxPoint> copy;
    copy.reserve(points.size());
    for (const Point& p : points)
        copy.emplace_back(p.x, p.y);
    return copy;
}

// The toolkit's font of a description. Making one asks the font system to match the face, which
// costs more than drawing a short text: each thread keeps the fonts it made (a paint uses a handful).
const wxFont& ToWx(const Font& font)
{
    // The reference returned points into `made` and holds only until the thread's next call, which
    // may clear the list or move its elements as it grows. Callers hand the font to the context at
    // once.
    constexpr std::size_t kKeptFonts = 32;
    thread_local std::vector<std::pair<Font, wxFont>> made;
    for (const auto& [description, madeFont] : made)
        if (description == font)
            return madeFont;
    // The whole list goes at once: the 33rd different description empties it and becomes its first
    // entry.
    if (made.size() >= kKeptFonts)
        made.clear();
    wxFontInfo info(wxSize(0, font.pixelHeight));
    info.FaceName(ToWx(font.face));
    if (font.bold)
        info.Bold();
    made.emplace_back(font, wxFont(info));
    return made.back().second;
}

}  // namespace

WxCanvas::WxCanvas(wxDC& dc)
{
    Attach(dc);
}

// Puts the context into opaque text on white. It leaves m_bTransparentText alone, so a canvas that
// has been drawn on needs ResetState as well.
void WxCanvas::Attach(wxDC& dc)
{
    m_pDc = &dc;
    m_pDc->SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    m_pDc->SetTextBackground(*wxWHITE);
}

// Changes the canvas's own copies and not the context, so it belongs together with resetting the
// context's pen and text mode, as Renew does.
void WxCanvas::ResetState()
{
    m_pen = Pen{};
    m_position = wxPoint();
    m_bTransparentText = false;
}

int WxCanvas::Width() const
{
    return m_pDc->GetSize().GetWidth();
}

int WxCanvas::Height() const
{
    return m_pDc->GetSize().GetHeight();
}

void WxCanvas::SetPen(const Pen& pen)
{
    // The pen is kept as given, because Polyline chooses its path by style and width. Only the
    // toolkit's pen is raised to a width of 1.
    m_pen = pen;
    wxPen made(ToWx(pen.color), std::max(1, pen.width), ToWx(pen.style));
    m_pDc->SetPen(made);
}

void WxCanvas::SetBrush(const Brush& brush)
{
    if (brush.hollow)
        m_pDc->SetBrush(*wxTRANSPARENT_BRUSH);
    else
        m_pDc->SetBrush(wxBrush(ToWx(brush.color)));
}

void WxCanvas::SetFont(const Font& font)
{
    m_pDc->SetFont(ToWx(font));
}

void WxCanvas::SetTextColor(Color color)
{
    m_pDc->SetTextForeground(ToWx(color));
}

void WxCanvas::SetTextBackground(Color color)
{
    // kTransparentText selects a mode rather than a colour: the context's background colour stays
    // as it was, and the flag tells the next real colour to switch the mode back to solid.
    if (color == kTransparentText)
    {
        m_pDc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        m_bTransparentText = true;
        return;
    }
    if (m_bTransparentText)
        m_pDc->SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    m_bTransparentText = false;
    m_pDc->SetTextBackground(ToWx(color));
}

void WxCanvas::MoveTo(int x, int y)
{
    m_position = wxPoint(x, y);
}

// Draws from the remembered position and moves it on, so calls chain: MoveTo(0, 0), LineTo(5, 0),
// LineTo(5, 5) gives two joined lines.
void WxCanvas::LineTo(int x, int y)
{
    m_pDc->DrawLine(m_position, wxPoint(x, y));
    m_position = wxPoint(x, y);
}

void WxCanvas::Polyline(std::span<const Point> points)
{
    if (points.size() < 2)
        return;
    // Curves have pens of two pixels and more; thin lines (grids, outlines) stay the toolkit's.
    if (m_pen.style == PenStyle::Solid && m_pen.width >= kOwnStrokeWidth && StrokeOnPixels(points))
        return;
    const std::vector<wxPoint> copy = ToWx(points);
    m_pDc->DrawLines(static_cast<int>(copy.size()), copy.data());
}

// Needs at least one point, as points[0] is read below; Polyline passes two or more.
bool WxCanvas::StrokeOnPixels(std::span<const Point> points)
{
    DcPixels pixels;
    if (!pixels.Open(*m_pDc))
        return false;
    // The curves of a paint are drawn one after the other on the one thread that paints.
    thread_local PolylineRasterizer rasterizer;
    // Kept between calls to reuse its memory. The loop below overwrites every element, so nothing
    // of the previous curve stays.
    thread_local std::vector<Point> moved;
    moved.resize(points.size());
    Rect changed{points[0].x, points[0].y, points[0].x, points[0].y};
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        moved[i] = Point{points[i].x + pixels.OffsetX(), points[i].y + pixels.OffsetY()};
        changed.left = std::min(changed.left, moved[i].x);
        changed.top = std::min(changed.top, moved[i].y);
        changed.right = std::max(changed.right, moved[i].x);
        changed.bottom = std::max(changed.bottom, moved[i].y);
    }
    const int width = std::max(1, m_pen.width);
    // Packs the colour as 0x00RRGGBB: red 255, green 128, blue 0 become 0x00FF8000.
    const std::uint32_t rgb = static_cast<std::uint32_t>(RedOf(m_pen.color) << 16 |
                                                         GreenOf(m_pen.color) << 8 | BlueOf(m_pen.color));
    rasterizer.Stroke(pixels.Buffer(), pixels.Clip(), moved, width, rgb);
    // The box reported as changed must hold the stroke's edge pixels too. SegmentRows reaches half
    // the width plus 0.71 from the line, which is 3.21 for a width of 5, and 5 / 2 + 2 = 4 covers
    // it.
    const int reach = width / 2 + 2;
    pixels.Close(
        Rect{changed.left - reach, changed.top - reach, changed.right + reach, changed.bottom + reach});
    return true;
}

void WxCanvas::Polygon(std::span<const Point> points)
{
    if (points.size() < 3)
        return;
    const std::vector<wxPoint> copy = ToWx(points);
    m_pDc->DrawPolygon(static_cast<int>(copy.size()), copy.data());
}

void WxCanvas::Rectangle(int left, int top, int right, int bottom)
{
    // The toolkit wants a size, not a far edge: left 10 and right 30 give a width of 20.
    m_pDc->DrawRectangle(left, top, right - left, bottom - top);
}

void WxCanvas::FillRect(const Rect& rect, Color color)
{
    // A single box goes to the toolkit directly; only FillRects tries the pixel memory.
    FillWithToolkit(std::span(&rect, 1), color);
}

void WxCanvas::FillRects(std::span<const Rect> rects, Color color)
{
    if (!rects.empty() && !FillOnPixels(rects, color))
        FillWithToolkit(rects, color);
}

// One pen and brush for all the boxes; the context's own are put back after.
void WxCanvas::FillWithToolkit(std::span<const Rect> rects, Color color)
{
    // These are copies, since the calls below replace the context's own. m_pen is not touched, so
    // it still matches the context once the pen is put back.
    const wxPen pen = m_pDc->GetPen();
    const wxBrush brush = m_pDc->GetBrush();
    // With the context's pen left in place, each box would get an outline in that pen's colour.
    m_pDc->SetPen(*wxTRANSPARENT_PEN);
    m_pDc->SetBrush(wxBrush(ToWx(color)));
    for (const Rect& rect : rects)
        m_pDc->DrawRectangle(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    m_pDc->SetPen(pen);
    m_pDc->SetBrush(brush);
}

// Whole pixels filled opaque are what the toolkit's fill of a rectangle on whole pixels makes.
bool WxCanvas::FillOnPixels(std::span<const Rect> rects, Color color)
{
    DcPixels pixels;
    if (!pixels.Open(*m_pDc))
        return false;
    // Full alpha in the top byte, then red, green and blue.
    const std::uint32_t value =
        0xFF000000u | static_cast<std::uint32_t>(RedOf(color) << 16 | GreenOf(color) << 8 | BlueOf(color));
    const PixelBuffer& buffer = pixels.Buffer();
    const Rect& clip = pixels.Clip();
    // Starts inside out, so that the first visible box sets all four edges: with a clip from 0 to
    // 100, a box from 20 to 30 gives min(100, 20) = 20 and max(0, 30) = 30.
    Rect changed{clip.right, clip.bottom, clip.left, clip.top};
    for (const Rect& rect : rects)
    {
        const int left = std::max(rect.left + pixels.OffsetX(), clip.left);
        const int top = std::max(rect.top + pixels.OffsetY(), clip.top);
        const int right = std::min(rect.right + pixels.OffsetX(), clip.right);
        const int bottom = std::min(rect.bottom + pixels.OffsetY(), clip.bottom);
        // A box outside the clip or without area must not reach the fill, where its width could be
        // negative, nor widen `changed`.
        if (left >= right || top >= bottom)
            continue;
        for (int y = top; y < bottom; ++y)
            std::fill_n(buffer.pixels + static_cast<std::ptrdiff_t>(y) * buffer.stride + left, right - left,
                        value);
        changed = Rect{std::min(changed.left, left), std::min(changed.top, top),
                       std::max(changed.right, right), std::max(changed.bottom, bottom)};
    }
    pixels.Close(changed);
    return true;
}

void WxCanvas::Arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2)
{
    // Equal end points mean the whole ellipse. The brush is made transparent for it, so that the
    // outline alone is drawn, and put back after.
    if (x1 == x2 && y1 == y2)
    {
        const wxBrush brush = m_pDc->GetBrush();
        m_pDc->SetBrush(*wxTRANSPARENT_BRUSH);
        m_pDc->DrawEllipse(left, top, right - left, bottom - top);
        m_pDc->SetBrush(brush);
        return;
    }
    // The box gives the arc its centre, in whole pixels: edges 0 and 101 give 50.
    const int cx = (left + right) / 2;
    const int cy = (top + bottom) / 2;
    m_pDc->DrawArc(x1, y1, x2, y2, cx, cy);
}

void WxCanvas::DrawText(std::string_view text, const Rect& box, Align align)
{
    // The extent is measured in the context's current font, so SetFont must come first. Text is
    // centred vertically for every alignment and not cut to the box: text 140 wide, centred
    // between 10 and 110, starts at (120 - 140) / 2 = -10.
    const wxString s = ToWx(text);
    const wxSize extent = m_pDc->GetTextExtent(s);
    int x = box.left;
    if (align == Align::Centre)
        x = (box.left + box.right - extent.GetWidth()) / 2;
    else if (align == Align::Right)
        x = box.right - extent.GetWidth();
    const int y = (box.top + box.bottom - extent.GetHeight()) / 2;
    m_pDc->DrawText(s, x, y);
}

void WxCanvas::DrawRotatedText(std::string_view text, int x, int y, double degrees)
{
    m_pDc->DrawRotatedText(ToWx(text), x, y, degrees);
}

int WxCanvas::TextWidth(std::string_view text)
{
    return m_pDc->GetTextExtent(ToWx(text)).GetWidth();
}

int WxCanvas::TextHeight(std::string_view text)
{
    // An empty text is measured as an X, so that it still has the height of a line.
    return m_pDc->GetTextExtent(text.empty() ? wxString("X") : ToWx(text)).GetHeight();
}

std::unique_ptr<Canvas> WxCanvas::CreateImage(int width, int height)
{
    return std::make_unique<WxBitmapCanvas>(width, height);
}

void WxCanvas::DrawImage(const Canvas& image, int x, int y)
{
    // Images other than bitmap canvases have no memory context to copy from and are skipped.
    auto* bitmap = dynamic_cast<const WxBitmapCanvas*>(&image);
    if (bitmap == nullptr)
        return;
    // The toolkit takes the source context as non-const, though copying only reads from it.
    auto& source = const_cast<WxBitmapCanvas*>(bitmap)->MemoryDc();
    m_pDc->Blit(x, y, bitmap->Width(), bitmap->Height(), &source, 0, 0);
}

void WxCanvas::DrawImagePart(const Canvas& image, const Rect& part)
{
    auto* bitmap = dynamic_cast<const WxBitmapCanvas*>(&image);
    if (bitmap == nullptr || part.right <= part.left || part.bottom <= part.top)
        return;
    auto& source = const_cast<WxBitmapCanvas*>(bitmap)->MemoryDc();
    // The part lands at the same coordinates it has in the image, on both paths.
    if (CopyOnPixels(source, part))
        return;
    m_pDc->Blit(part.left, part.top, part.right - part.left, part.bottom - part.top, &source, part.left,
                part.top);
}

bool WxCanvas::CopyOnPixels(wxDC& source, const Rect& part)
{
    DcPixels from;
    if (!from.Open(source))
        return false;
    DcPixels to;
    // Rows are copied byte for byte, so both pictures must agree on whether the top byte is alpha.
    if (!to.Open(*m_pDc) || to.HasAlpha() != from.HasAlpha())
    {
        // Both are closed before the toolkit draws, with an empty box because no pixel has
        // changed.
        from.Close(Rect{});
        to.Close(Rect{});
        return false;
    }
    // The part within what both contexts may read and paint, in the canvas's coordinates.
    const Rect& in = from.Clip();
    const Rect& out = to.Clip();
    // Each clip is in its own buffer's coordinates, and subtracting the offset brings it to the
    // canvas's. With part.left 0, in.left 4 at offset 4 and out.left 30 at offset 10, the copy
    // starts at max(0, 0, 20) = 20.
    const Rect r{std::max({part.left, in.left - from.OffsetX(), out.left - to.OffsetX()}),
                 std::max({part.top, in.top - from.OffsetY(), out.top - to.OffsetY()}),
                 std::min({part.right, in.right - from.OffsetX(), out.right - to.OffsetX()}),
                 std::min({part.bottom, in.bottom - from.OffsetY(), out.bottom - to.OffsetY()})};
    if (!IsEmpty(r))
    {
        const PixelBuffer& a = from.Buffer();
        const PixelBuffer& b = to.Buffer();
        const std::size_t bytes = static_cast<std::size_t>(r.right - r.left) * sizeof(std::uint32_t);
        for (int y = r.top; y < r.bottom; ++y)
            std::memcpy(
                b.pixels + static_cast<std::ptrdiff_t>(y + to.OffsetY()) * b.stride + r.left + to.OffsetX(),
                a.pixels + static_cast<std::ptrdiff_t>(y + from.OffsetY()) * a.stride + r.left +
                    from.OffsetX(),
                bytes);
    }
    // The source was only read, so it reports no change; the target reports the copied box, back
    // in its buffer's coordinates.
    from.Close(Rect{});
    to.Close(IsEmpty(r) ? Rect{}
                        : Rect{r.left + to.OffsetX(), r.top + to.OffsetY(), r.right + to.OffsetX(),
                               r.bottom + to.OffsetY()});
    return true;
}

void WxCanvas::DrawPixels(std::span<const std::uint32_t> pixels, int width, int height, const Rect& dest)
{
    const int destWidth = dest.right - dest.left;
    const int destHeight = dest.bottom - dest.top;
    // The cast comes before the multiplication, so a large width times height does not overflow an
    // int.
    if (width <= 0 || height <= 0 || destWidth <= 0 || destHeight <= 0 ||
        pixels.size() < static_cast<std::size_t>(width) * height)
        return;
    // The image is not cleared first, since the loops below write every byte.
    wxImage image(width, height, false);
    unsigned char* rgb = image.GetData();
    // y counts the picture's rows from the top: with a height of 3, y = 0 reads buffer row 2. The
    // top byte of a pixel is ignored.
    for (int y = 0; y < height; ++y)
    {
        // Row 0 of the buffer is the bottom row of the picture.
        const std::uint32_t* row = pixels.data() + static_cast<std::size_t>(height - 1 - y) * width;
        unsigned char* out = rgb + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x)
        {
            out[3 * x] = static_cast<unsigned char>((row[x] >> 16) & 0xFF);
            out[3 * x + 1] = static_cast<unsigned char>((row[x] >> 8) & 0xFF);
            out[3 * x + 2] = static_cast<unsigned char>(row[x] & 0xFF);
        }
    }
    // Normal quality picks existing pixels instead of blending neighbours, so scaling adds no new
    // colours.
    if (destWidth != width || destHeight != height)
        image.Rescale(destWidth, destHeight, wxIMAGE_QUALITY_NORMAL);
    m_pDc->DrawBitmap(wxBitmap(image), dest.left, dest.top, false);
}

// A size below 1 is raised to 1, because a bitmap without area cannot be selected into the
// context.
WxBitmapCanvas::WxBitmapCanvas(int width, int height) : m_bitmap(std::max(1, width), std::max(1, height), 24)
{
    m_dc.SelectObject(m_bitmap);
    m_dc.SetBackground(*wxWHITE_BRUSH);
    m_dc.Clear();
    // Taken before Attach and before any drawing, as Renew hands these back as the state of a new
    // canvas.
    m_newPen = m_dc.GetPen();
    m_newBrush = m_dc.GetBrush();
    m_newFont = m_dc.GetFont();
    m_newTextColour = m_dc.GetTextForeground();
    // Attaching happens here rather than through the base's constructor, because the base is built
    // before m_dc exists.
    Attach(m_dc);
}

void WxBitmapCanvas::Renew()
{
    m_dc.SetPen(m_newPen);
    m_dc.SetBrush(m_newBrush);
    m_dc.SetFont(m_newFont);
    m_dc.SetTextForeground(m_newTextColour);
    // Attach sets the opaque text mode in the context and ResetState clears the flag for it; one
    // without the other would leave the two disagreeing. The picture itself stays.
    Attach(m_dc);
    ResetState();
}

WxBitmapCanvas::~WxBitmapCanvas()
{
    // Releases the bitmap while both members still exist.
    m_dc.SelectObject(wxNullBitmap);
}

wxImage WxBitmapCanvas::GetImage()
{
    m_dc.SelectObject(wxNullBitmap);
    wxImage image = m_bitmap.ConvertToImage();
    // Selected again so that drawing can go on after the image is taken.
    m_dc.SelectObject(m_bitmap);
    return image;
}

bool WxBitmapCanvas::SavePng(const std::string& path)
{
    wxImage image = GetImage();
    // Needs the toolkit's PNG handler to be registered; without it the save returns false.
    return image.SaveFile(ToWx(path), wxBITMAP_TYPE_PNG);
}

}  // namespace gfx
