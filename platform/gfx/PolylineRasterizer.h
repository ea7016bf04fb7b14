// PolylineRasterizer: strokes a solid polyline of a given width with round joins and ends into a
// caller's 32-bit pixel buffer, antialiased by the share of each pixel the stroke covers. It draws
// what the toolkit's vector stroke draws for the plot's curves at a fraction of the cost: one pass
// over the pixels near each segment, the segments joined by the larger coverage, one blend per pixel.
//
// Threads: one rasterizer belongs to the thread that paints with it; it keeps its coverage buffer
// between strokes so that a paint allocates nothing once the buffer has the target's size.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/gfx/Canvas.h"

namespace gfx
{

// Rows of 32-bit pixels 0xAARRGGBB in the machine's byte order, `stride` pixels from one row to the
// next, row 0 at the top. The alpha byte is blended like the colour (an opaque picture stays opaque).
struct PixelBuffer
{
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

class PolylineRasterizer
{
public:
    // Strokes the polyline through the pixel corners `points` (shifted by half a pixel for odd widths,
    // so that a 1-pixel line fills its row) with a pen `width` pixels wide in the colour 0x00RRGGBB.
    // Only pixels inside `clip` (right and bottom exclusive, cut to the buffer) are written.
    void Stroke(const PixelBuffer& target, const Rect& clip, std::span<const Point> points, int width,
                std::uint32_t rgb);

    // The share (0 to 1) of the pixel whose centre is `(cx, cy)` that a segment from a to b, `width`
    // wide with round ends, covers; the stroke takes the largest share of its segments at each pixel.
    static double SegmentCoverage(double ax, double ay, double bx, double by, double width, double cx,
                                  double cy);

private:
    void CoverSegment(double ax, double ay, double bx, double by, double width);
    void Composite(const PixelBuffer& target, std::uint32_t rgb);
    // The first cell of the coverage, past the spare cells before it.
    std::uint8_t* Cells();

    // Coverage 0..255 of the pixels of the clip rectangle, zero outside the rows' spans, between spare
    // cells that stay zero; every stroke clears what it wrote.
    std::vector<std::uint8_t> m_coverage;
    // Per row of the clip, the first and one past the last column written (first >= last: none).
    std::vector<int> m_rowFirst;
    std::vector<int> m_rowLast;
    Rect m_clip;
};

}  // namespace gfx
