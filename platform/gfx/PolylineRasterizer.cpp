#include "platform/gfx/PolylineRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/SegmentLanes.h"
#include "platform/gfx/SegmentRows.h"

namespace gfx
{
namespace
{

// The fast path reads and writes blocks of 16 cells around those it raises, up to 31 before the
// first cell and after the last.
constexpr std::size_t kSpareCells = 32;

// How much of a unit pixel lies on the near side of a straight edge with the unit normal (nx, ny),
// as a function of how far the edge lies beyond the pixel's centre along that normal. The pixel
// projected on the normal is a trapezoid of width |nx| + |ny|: the share grows quadratically at both
// ends and linearly in between.
class EdgeProfile
{
public:
    EdgeProfile(double nx, double ny)
    {
        const double p = std::max(std::fabs(nx), std::fabs(ny));
        const double q = std::min(std::fabs(nx), std::fabs(ny));
        m_straight = q < 1e-9;
        m_h = 0.5 * (p + q);
        m_m = 0.5 * (p - q);
        m_curve = m_straight ? 0.0 : 1.0 / (2.0 * p * q);
        m_slope = 1.0 / p;
        m_base = q / (2.0 * p);
    }

    double Share(double t) const
    {
        if (m_straight)
            return std::clamp(t + 0.5, 0.0, 1.0);
        if (t <= -m_h)
            return 0.0;
        if (t >= m_h)
            return 1.0;
        if (t < -m_m)
            return (t + m_h) * (t + m_h) * m_curve;
        if (t > m_m)
            return 1.0 - (m_h - t) * (m_h - t) * m_curve;
        return m_base + (t + m_m) * m_slope;
    }

    // The share of a pixel whose centre lies `distance` from the middle of a band `2 * half` wide.
    double BandShare(double distance, double half) const
    {
        return Share(half - distance) - Share(-half - distance);
    }

private:
    bool m_straight = true;
    double m_h = 0.5;
    double m_m = 0.5;
    double m_curve = 0.0;
    double m_slope = 1.0;
    double m_base = 0.0;
};

// Rounds x / 255 in each of the two 16-bit halves of x, each up to 255 * 255.
std::uint32_t Div255Pair(std::uint32_t x)
{
    x += 0x00800080u;
    return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// The pixel d with the opaque colour `source` laid over it by the coverage c (0..255).
std::uint32_t Blend(std::uint32_t d, std::uint32_t source, std::uint32_t c)
{
    if (c == 255)
        return source;
    // Two channels at a time, each in its own 16 bits.
    const std::uint32_t redBlue = Div255Pair((source & 0xFF00FF) * c + (d & 0xFF00FF) * (255 - c));
    const std::uint32_t alphaGreen =
        Div255Pair(((source >> 8) & 0xFF00FF) * c + ((d >> 8) & 0xFF00FF) * (255 - c));
    return redBlue | (alphaGreen << 8);
}

// One segment with its direction worked out once for all the pixels near it.
class Segment
{
public:
    Segment(double ax, double ay, double bx, double by, double width)
        : m_ax(ax), m_ay(ay), m_bx(bx), m_by(by), m_half(0.5 * width)
    {
        const double dx = bx - ax;
        const double dy = by - ay;
        m_length = std::sqrt(dx * dx + dy * dy);
        if (m_length > 1e-12)
        {
            m_ux = dx / m_length;
            m_uy = dy / m_length;
        }
        m_band = EdgeProfile(-m_uy, m_ux);
    }

    double Share(double cx, double cy) const
    {
        const double px = cx - m_ax;
        const double py = cy - m_ay;
        const double along = px * m_ux + py * m_uy;
        if (m_length > 1e-12 && along >= 0.0 && along <= m_length)
            return m_band.BandShare(std::fabs(px * m_uy - py * m_ux), m_half);
        // Beyond an end: the round end around that end point.
        const bool far = m_length > 1e-12 && along > m_length;
        return EndShare(far ? cx - m_bx : px, far ? cy - m_by : py);
    }

    // Hands `sink(i, share)` the shares of `count` pixels of one row, the first centred on (cx, cy):
    // along the row the distances along and across the segment change by constant steps.
    template <typename Sink>
    void ShareRow(double cx, double cy, int count, Sink&& sink) const
    {
        const double px = cx - m_ax;
        const double py = cy - m_ay;
        double along = px * m_ux + py * m_uy;
        double across = px * m_uy - py * m_ux;
        const bool band = m_length > 1e-12;
        for (int i = 0; i < count; ++i, along += m_ux, across += m_uy)
        {
            if (band && along >= 0.0 && along <= m_length)
                sink(i, m_band.BandShare(std::fabs(across), m_half));
            else
                sink(i, Share(cx + i, cy));
        }
    }

private:
    double EndShare(double ex, double ey) const
    {
        const double distance = std::sqrt(ex * ex + ey * ey);
        return distance > 1e-12 ? EdgeProfile(ex / distance, ey / distance).BandShare(distance, m_half)
                                : EdgeProfile(1.0, 0.0).BandShare(0.0, m_half);
    }

    double m_ax;
    double m_ay;
    double m_bx;
    double m_by;
    double m_half;
    double m_length = 0.0;
    double m_ux = 1.0;
    double m_uy = 0.0;
    EdgeProfile m_band{0.0, 1.0};
};

}  // namespace

double PolylineRasterizer::SegmentCoverage(double ax, double ay, double bx, double by, double width,
                                           double cx, double cy)
{
    return Segment(ax, ay, bx, by, width).Share(cx, cy);
}

void PolylineRasterizer::Stroke(const PixelBuffer& target, const Rect& clip, std::span<const Point> points,
                                int width, std::uint32_t rgb)
{
    if (target.pixels == nullptr || points.size() < 2)
        return;
    m_clip = Rect{std::max(0, clip.left), std::max(0, clip.top), std::min(target.width, clip.right),
                  std::min(target.height, clip.bottom)};
    const int columns = m_clip.right - m_clip.left;
    const int rows = m_clip.bottom - m_clip.top;
    if (columns <= 0 || rows <= 0)
        return;
    const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    if (m_coverage.size() < cells + 2 * kSpareCells)
        m_coverage.assign(cells + 2 * kSpareCells, 0);
    m_rowFirst.assign(static_cast<std::size_t>(rows), columns);
    m_rowLast.assign(static_cast<std::size_t>(rows), 0);

    const int pen = std::max(1, width);
    // An odd pen is centred on the pixel's middle, an even one on its corner, as the toolkit does.
    const double shift = pen % 2 == 1 ? 0.5 : 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        CoverSegment(points[i - 1].x + shift, points[i - 1].y + shift, points[i].x + shift,
                     points[i].y + shift, pen);
    Composite(target, rgb);
}

void PolylineRasterizer::CoverSegment(double ax, double ay, double bx, double by, double width)
{
    const int columns = m_clip.right - m_clip.left;
    if (SegmentLanesAvailable())
    {
        CoverSegmentLanes(CoverageGrid{Cells(), columns, m_clip, m_rowFirst.data(), m_rowLast.data()}, ax, ay,
                          bx, by, width);
        return;
    }
    SegmentRows rows(ax, ay, bx, by, width, m_clip);
    const Segment segment(ax, ay, bx, by, width);
    int y = 0;
    int left = 0;
    int right = 0;
    while (rows.Next(y, left, right))
    {
        const double cy = y + 0.5;
        const std::size_t row = static_cast<std::size_t>(y - m_clip.top);
        std::uint8_t* cover = Cells() + row * static_cast<std::size_t>(columns) - m_clip.left;
        int first = right;
        int last = left;
        segment.ShareRow(left + 0.5, cy, right - left,
                         [&](int i, double share)
                         {
                             if (!(share > 0.5 / 255.0))
                                 return;
                             const int x = left + i;
                             const auto value = static_cast<std::uint8_t>(std::min(share, 1.0) * 255.0 + 0.5);
                             cover[x] = std::max(cover[x], value);
                             first = std::min(first, x);
                             last = x + 1;
                         });
        if (first < last)
        {
            m_rowFirst[row] = std::min(m_rowFirst[row], first - m_clip.left);
            m_rowLast[row] = std::max(m_rowLast[row], last - m_clip.left);
        }
    }
}

std::uint8_t* PolylineRasterizer::Cells()
{
    return m_coverage.data() + kSpareCells;
}

void PolylineRasterizer::Composite(const PixelBuffer& target, std::uint32_t rgb)
{
    const int columns = m_clip.right - m_clip.left;
    const std::uint32_t source = 0xFF000000u | (rgb & 0xFFFFFFu);
    for (std::size_t row = 0; row < m_rowFirst.size(); ++row)
    {
        const int first = m_rowFirst[row];
        const int last = m_rowLast[row];
        if (first >= last)
            continue;
        std::uint8_t* cover = Cells() + row * static_cast<std::size_t>(columns);
        std::uint32_t* pixel = target.pixels +
                               static_cast<std::size_t>(m_clip.top + static_cast<int>(row)) *
                                   static_cast<std::size_t>(target.stride) +
                               m_clip.left;
        int x = SegmentLanesAvailable() ? BlendLanes(pixel, cover, first, last, source) : first;
        while (x < last)
        {
            // Between a row's ends most cells lie away from the curve: skip them 8 at a time.
            std::uint64_t eight = 0;
            if (x + 8 <= last)
            {
                std::memcpy(&eight, cover + x, sizeof eight);
                if (eight == 0)
                {
                    x += 8;
                    continue;
                }
            }
            for (const int end = std::min(x + 8, last); x < end; ++x)
            {
                const std::uint32_t c = cover[x];
                if (c == 0)
                    continue;
                cover[x] = 0;
                pixel[x] = Blend(pixel[x], source, c);
            }
        }
    }
}

}  // namespace gfx
