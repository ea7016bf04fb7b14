#include "platform/gfx/SegmentLanes.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/gfx/SegmentRows.h"

namespace gfx
{
namespace
{

// What works on lanes runs on AVX2 registers only (see SegmentLanesAvailable): each such function
// carries the target, so that none of them exists in a form for the baseline machine.
using Lanes = float __attribute__((vector_size(32)));
using LaneMask = std::int32_t __attribute__((vector_size(32)));

constexpr int kLanes = 8;

[[gnu::target("avx2"), gnu::always_inline]] inline Lanes Splat(float x)
{
    return Lanes{x, x, x, x, x, x, x, x};
}

[[gnu::target("avx2"), gnu::always_inline]] inline Lanes Select(LaneMask mask, Lanes yes, Lanes no)
{
    return mask ? yes : no;
}

[[gnu::target("avx2"), gnu::always_inline]] inline Lanes Min(Lanes a, Lanes b)
{
    return a < b ? a : b;
}

[[gnu::target("avx2"), gnu::always_inline]] inline Lanes Max(Lanes a, Lanes b)
{
    return a > b ? a : b;
}

[[gnu::target("avx2"), gnu::always_inline]] inline Lanes Abs(Lanes a)
{
    return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(a) & 0x7FFFFFFF);
}

[[gnu::target("avx2"), gnu::always_inline]] inline Lanes Sqrt(Lanes a)
{
    return reinterpret_cast<Lanes>(_mm256_sqrt_ps(reinterpret_cast<__m256>(a)));
}

// The lanes whose mask is set, as bits.
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned Bits(LaneMask mask)
{
    return static_cast<unsigned>(_mm256_movemask_ps(reinterpret_cast<__m256>(mask)));
}

// The share of a unit pixel between two parallel straight edges, per lane: the rasterizer's
// EdgeProfile without its branches and with one division. The pixel projected on the edges' normal
// (nx, ny), of any length, is a trapezoid with p = max(|nx|, |ny|) and q = min(|nx|, |ny|); its
// integral up to an edge is the straight rise of its flat middle, less the corner that the rising end
// leaves out and the one that the falling end takes off, each zero where the edge does not reach it.
// Between two edges the constant parts cancel. An edge all but straight counts as tilted by a
// ten-thousandth, which keeps the division finite and moves no share by a level.
struct EdgeLanes
{
    [[gnu::target("avx2"), gnu::always_inline]] EdgeLanes(Lanes nx, Lanes ny)
        : p(Max(Abs(nx), Abs(ny))),
          q(Max(Min(Abs(nx), Abs(ny)), p * 1e-4f)),
          h(0.5f * (p + q)),
          m(0.5f * (p - q)),
          inverse(1.0f / (p * q))
    {
    }

    // The share between the edges that lie `near` and `far` (near >= far) beyond the pixel's centre
    // along the normal, in lengths of the normal.
    [[gnu::target("avx2"), gnu::always_inline]] Lanes Between(Lanes near, Lanes far) const
    {
        const Lanes a = Min(Max(near, -h), h);
        const Lanes b = Min(Max(far, -h), h);
        return ((a - b) * q + 0.5f * (Corners(a) - Corners(b))) * inverse;
    }

    Lanes p;
    Lanes q;
    Lanes h;
    Lanes m;
    Lanes inverse;

private:
    [[gnu::target("avx2"), gnu::always_inline]] Lanes Corners(Lanes a) const
    {
        const Lanes rising = Min(a + m, Lanes{});
        const Lanes falling = Max(a - m, Lanes{});
        return rising * rising - falling * falling;
    }
};

// One segment, relative to its start, with its direction worked out once for all its rows.
class SegmentLanes
{
public:
    [[gnu::target("avx2"), gnu::always_inline]] SegmentLanes(double ax, double ay, double bx, double by,
                                                             double width)
        : m_bx(Splat(static_cast<float>(bx - ax))),
          m_by(Splat(static_cast<float>(by - ay))),
          m_half(Splat(static_cast<float>(0.5 * width))),
          m_band(Splat(0.0f), Splat(1.0f))
    {
        const double dx = bx - ax;
        const double dy = by - ay;
        const double length = std::sqrt(dx * dx + dy * dy);
        m_hasLength = length > 1e-12;
        if (m_hasLength)
        {
            m_ux = Splat(static_cast<float>(dx / length));
            m_uy = Splat(static_cast<float>(dy / length));
            m_length = Splat(static_cast<float>(length));
            m_band = EdgeLanes(-m_uy, m_ux);
        }
    }

    // The shares of the pixels centred at (px, py) from the start, of which the lanes `used` count.
    [[gnu::target("avx2"), gnu::always_inline]] Lanes Shares(Lanes px, Lanes py, unsigned used) const
    {
        const Lanes along = px * m_ux + py * m_uy;
        const LaneMask band = m_hasLength ? (along >= 0.0f) & (along <= m_length) : LaneMask{};
        const unsigned bandBits = Bits(band) & used;
        if (bandBits == used)
            return BandShares(px, py);
        // Beyond an end: the round end around that end point.
        const LaneMask far = m_hasLength ? along > m_length : LaneMask{};
        const Lanes ends = EndShares(Select(far, px - m_bx, px), Select(far, py - m_by, py));
        if (bandBits == 0)
            return ends;
        return Select(band, BandShares(px, py), ends);
    }

private:
    // Between the band's edges, `half` to either side of the segment.
    [[gnu::target("avx2"), gnu::always_inline]] Lanes BandShares(Lanes px, Lanes py) const
    {
        const Lanes distance = Abs(px * m_uy - py * m_ux);
        return m_band.Between(m_half - distance, -m_half - distance);
    }

    // In the round end around an end point (ex, ey) away: between the edges `half` to either side of
    // it, across the line from it to the pixel's centre.
    [[gnu::target("avx2"), gnu::always_inline]] Lanes EndShares(Lanes ex, Lanes ey) const
    {
        const Lanes squared = ex * ex + ey * ey;
        const LaneMask apart = squared > 1e-12f;
        const Lanes distance = Select(apart, Sqrt(squared), Lanes{});
        const Lanes length = Select(apart, distance, Splat(1.0f));
        const EdgeLanes edge(Select(apart, ex, Splat(1.0f)), ey);
        return edge.Between((m_half - distance) * length, (-m_half - distance) * length);
    }

    Lanes m_bx;
    Lanes m_by;
    Lanes m_half;
    Lanes m_ux = Splat(1.0f);
    Lanes m_uy = Splat(0.0f);
    Lanes m_length = Splat(0.0f);
    bool m_hasLength = false;
    EdgeLanes m_band;
};

// Shuffles that move 8 bytes up by 0 to 15 places within 16, read from kSlide + 16 - places, and
// those that bring what moved past them into the next 16, read from kSlide + 32 - places.
alignas(16) constexpr std::int8_t kSlide[48] = {
    -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128};

[[gnu::target("avx2"), gnu::always_inline]] inline void RaiseUnit(__m128i* unit, __m128i bytes,
                                                                  const std::int8_t* slide)
{
    const __m128i moved = _mm_shuffle_epi8(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(slide)));
    _mm_store_si128(unit, _mm_max_epu8(_mm_load_si128(unit), moved));
}

// Raises the 8 cells from `cells` to the shares of the lanes `used`. A share up to half a level is
// none. The cells are read and written in aligned blocks of 16: the next segment reads the same blocks
// at once, and a read that overlapped a different block still on its way to the cache would wait for
// it.
[[gnu::target("avx2"), gnu::always_inline]] inline void Raise(std::uint8_t* cells, Lanes share, LaneMask used)
{
    const LaneMask keep = used & (share > 0.5f / 255.0f);
    const Lanes value = Select(keep, Min(share, Splat(1.0f)) * 255.0f + 0.5f, Lanes{});
    const __m256i levels = _mm256_cvttps_epi32(reinterpret_cast<__m256>(value));
    const __m128i words =
        _mm_packus_epi32(_mm256_castsi256_si128(levels), _mm256_extracti128_si256(levels, 1));
    const __m128i bytes = _mm_packus_epi16(words, _mm_setzero_si128());
    const auto places = static_cast<int>(reinterpret_cast<std::uintptr_t>(cells) & 15u);
    auto* unit = reinterpret_cast<__m128i*>(cells - places);
    // Both blocks even where the cells lie in the first: a branch on that would miss half the time.
    RaiseUnit(unit, bytes, kSlide + 16 - places);
    RaiseUnit(unit + 1, bytes, kSlide + 32 - places);
}

// The columns [left, right) of the 8 rows from `top`, as SegmentRows gives them row by row, worked out
// at once in single precision.
[[gnu::target("avx2"), gnu::always_inline]] inline void ColumnsOfRows(const SegmentRows& rows, int top,
                                                                      Lanes index, int* lefts, int* rights)
{
    const Lanes reach = Splat(static_cast<float>(rows.Reach()));
    const Lanes centre = Splat(static_cast<float>(top + 0.5 - rows.StartY())) + index;
    Lanes from = Lanes{};
    Lanes to = Splat(1.0f);
    if (!rows.Level())
    {
        const Lanes perRow = Splat(static_cast<float>(rows.PerRow()));
        from = Min(Max((centre - reach) * perRow, Lanes{}), Splat(1.0f));
        to = Min(Max((centre + reach) * perRow, Lanes{}), Splat(1.0f));
    }
    const Lanes across = Splat(static_cast<float>(rows.Across()));
    const Lanes startX = Splat(static_cast<float>(rows.StartX()));
    const Lanes x0 = across * from;
    const Lanes x1 = across * to;
    const __m256i left =
        _mm256_cvttps_epi32(_mm256_floor_ps(reinterpret_cast<__m256>(startX + Min(x0, x1) - reach)));
    const __m256i right =
        _mm256_cvttps_epi32(_mm256_ceil_ps(reinterpret_cast<__m256>(startX + Max(x0, x1) + reach)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(lefts),
                       _mm256_max_epi32(left, _mm256_set1_epi32(rows.Clip().left)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(rights),
                       _mm256_min_epi32(right, _mm256_set1_epi32(rows.Clip().right)));
}

[[gnu::target("avx2")]] void CoverSegmentAvx2(const CoverageGrid& grid, double ax, double ay, double bx,
                                              double by, double width)
{
    const SegmentRows rows(ax, ay, bx, by, width, grid.clip);
    const SegmentLanes segment(ax, ay, bx, by, width);
    const Lanes index = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
    alignas(32) int lefts[kLanes];
    alignas(32) int rights[kLanes];
    for (int top = rows.Top(); top < rows.Bottom(); top += kLanes)
    {
        ColumnsOfRows(rows, top, index, lefts, rights);
        const int count = std::min(kLanes, rows.Bottom() - top);
        for (int k = 0; k < count; ++k)
        {
            const int left = lefts[k];
            const int right = rights[k];
            if (left >= right)
                continue;
            const int y = top + k;
            const auto row = static_cast<std::size_t>(y - grid.clip.top);
            std::uint8_t* cover = grid.cells + row * static_cast<std::size_t>(grid.columns) - grid.clip.left;
            const Lanes py = Splat(static_cast<float>(y + 0.5 - ay));
            for (int x = left; x < right; x += kLanes)
            {
                const LaneMask used = index < static_cast<float>(right - x);
                const Lanes px = Splat(static_cast<float>(x + 0.5 - ax)) + index;
                Raise(cover + x, segment.Shares(px, py, Bits(used)), used);
            }
            // The row's span takes in all the columns looked at: finding the covered ones would cost
            // more here than skipping the others costs the compositing.
            grid.rowFirst[row] = std::min(grid.rowFirst[row], left - grid.clip.left);
            grid.rowLast[row] = std::max(grid.rowLast[row], right - grid.clip.left);
        }
    }
}

// The 8 coverage bytes of a 64-bit word, each spread over the 4 channels of its pixel.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i SpreadCoverage(std::uint64_t cells)
{
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5,
                                            5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    return _mm256_shuffle_epi8(_mm256_set1_epi64x(static_cast<long long>(cells)), spread);
}

// d (255 - c) + s c, rounded / 255, in 16-bit channels.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Mix(__m256i d, __m256i s, __m256i c)
{
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), c)),
                                         _mm256_mullo_epi16(s, c));
    const __m256i rounded = _mm256_add_epi16(sum, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(rounded, _mm256_srli_epi16(rounded, 8)), 8);
}

[[gnu::target("avx2")]] int BlendAvx2(std::uint32_t* pixels, std::uint8_t* cells, int first, int last,
                                      std::uint32_t source)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colour = _mm256_set1_epi32(static_cast<int>(source));
    const __m256i colourLow = _mm256_unpacklo_epi8(colour, zero);
    const __m256i colourHigh = _mm256_unpackhi_epi8(colour, zero);
    int x = first;
    for (; x + 8 <= last; x += 8)
    {
        std::uint64_t eight = 0;
        std::memcpy(&eight, cells + x, sizeof eight);
        if (eight == 0)
            continue;
        const std::uint64_t none = 0;
        std::memcpy(cells + x, &none, sizeof none);
        const __m256i coverage = SpreadCoverage(eight);
        auto* at = reinterpret_cast<__m256i*>(pixels + x);
        const __m256i ground = _mm256_loadu_si256(at);
        const __m256i low =
            Mix(_mm256_unpacklo_epi8(ground, zero), colourLow, _mm256_unpacklo_epi8(coverage, zero));
        const __m256i high =
            Mix(_mm256_unpackhi_epi8(ground, zero), colourHigh, _mm256_unpackhi_epi8(coverage, zero));
        _mm256_storeu_si256(at, _mm256_packus_epi16(low, high));
    }
    return x;
}

// Cuts the segment from a to b to its part within `margin` of the clip (false: none), so that the
// lanes' single precision works with distances of the clip's size, not of the plot's furthest pixels.
// A cut end lies further than the margin from every pixel of the clip: its round end touches none.
bool CutToClip(double& ax, double& ay, double& bx, double& by, const Rect& clip, double margin)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    // Along the segment, per side of the widened clip: how fast and how far to it.
    const double towards[4] = {-dx, dx, -dy, dy};
    const double room[4] = {ax - (clip.left - margin), clip.right + margin - ax, ay - (clip.top - margin),
                            clip.bottom + margin - ay};
    if (room[0] >= 0.0 && room[1] >= 0.0 && room[2] >= 0.0 && room[3] >= 0.0 && room[0] - dx >= 0.0 &&
        room[1] + dx >= 0.0 && room[2] - dy >= 0.0 && room[3] + dy >= 0.0)
        return true;
    double from = 0.0;
    double to = 1.0;
    for (int side = 0; side < 4; ++side)
    {
        if (towards[side] == 0.0)
        {
            if (room[side] < 0.0)
                return false;
            continue;
        }
        const double at = room[side] / towards[side];
        if (towards[side] < 0.0)
            from = std::max(from, at);
        else
            to = std::min(to, at);
    }
    if (from > to)
        return false;
    if (to < 1.0)
    {
        bx = ax + dx * to;
        by = ay + dy * to;
    }
    if (from > 0.0)
    {
        ax += dx * from;
        ay += dy * from;
    }
    return true;
}

}  // namespace

bool SegmentLanesAvailable()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

void CoverSegmentLanes(const CoverageGrid& grid, double ax, double ay, double bx, double by, double width)
{
    if (CutToClip(ax, ay, bx, by, grid.clip, 0.5 * width + 2.0))
        CoverSegmentAvx2(grid, ax, ay, bx, by, width);
}

int BlendLanes(std::uint32_t* pixels, std::uint8_t* cells, int first, int last, std::uint32_t source)
{
    return BlendAvx2(pixels, cells, first, last, source);
}

}  // namespace gfx
