#include "platform/gfx/PolylineRasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace
{

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kGuard = 0x12345678u;
constexpr std::uint32_t kBlack = 0x000000u;

// A white picture inside a guard frame of other pixels: the rasterizer sees only the picture, a
// write outside it lands in the frame.
class GuardedPicture
{
public:
    GuardedPicture(int width, int height)
        : m_width(width),
          m_height(height),
          m_stride(width + 2 * kFrame),
          m_store(static_cast<std::size_t>(m_stride) * (height + 2 * kFrame), kGuard)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                At(x, y) = kWhite;
    }

    gfx::PixelBuffer Buffer()
    {
        return gfx::PixelBuffer{&m_store[static_cast<std::size_t>(kFrame) * m_stride + kFrame], m_width,
                                m_height, m_stride};
    }
    std::uint32_t& At(int x, int y)
    {
        return m_store[static_cast<std::size_t>(y + kFrame) * m_stride +
                       static_cast<std::size_t>(x + kFrame)];
    }
    // How much of the pixel the black stroke covers, 0 to 1, read from its blue channel.
    double Covered(int x, int y) { return 1.0 - static_cast<double>(At(x, y) & 0xFF) / 255.0; }
    double TotalCovered()
    {
        double total = 0.0;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                total += Covered(x, y);
        return total;
    }
    bool FrameUntouched() const
    {
        for (int y = 0; y < m_height + 2 * kFrame; ++y)
            for (int x = 0; x < m_stride; ++x)
            {
                const bool inside =
                    x >= kFrame && x < kFrame + m_width && y >= kFrame && y < kFrame + m_height;
                if (!inside && m_store[static_cast<std::size_t>(y) * m_stride + x] != kGuard)
                    return false;
            }
        return true;
    }
    gfx::Rect Whole() const { return gfx::Rect{0, 0, m_width, m_height}; }

private:
    static constexpr int kFrame = 8;
    int m_width;
    int m_height;
    int m_stride;
    std::vector<std::uint32_t> m_store;
};

// The closed-form share of a pixel next to a straight edge: a pixel centred on the edge of a wide
// band is half covered at any angle; at 45 degrees a centre 1.5 pixels off the middle of a 2-pixel
// band leaves a corner triangle of (sqrt(2)/2 - 1/2)^2 inside it.
TEST(PolylineRasterizer, PixelSharesFollowTheirClosedForms)
{
    const double s = std::numbers::sqrt2 / 2.0;
    struct Case
    {
        double ax, ay, bx, by, width, cx, cy, share;
    };
    const Case cases[] = {
        {0, 10, 100, 10, 2, 50.5, 10.5, 1.0},          // inside a horizontal band
        {0, 10, 100, 10, 2, 50.5, 11.5, 0.0},          // the row below it
        {0, 10, 100, 10, 3, 50.5, 11.5, 0.5},          // half a row
        {0, 0, 100, 100, 2, 50.0 + s, 50.0 - s, 0.5},  // centre on the edge of a diagonal band
        {0, 0, 100, 100, 2, 50.0 + 1.5 * s, 50.0 - 1.5 * s, (s - 0.5) * (s - 0.5)},
        {0, 0, 100, 100, 2, 50.0, 50.0, 1.0},  // on the middle of the diagonal
        {10, 10, 10, 10, 2, 10.0, 10.0, 1.0},  // a dot of no length is a round end
        {10, 10, 50, 10, 2, 8.5, 10.0, 0.0},   // beyond the round end
        {10, 10, 50, 10, 2, 9.0, 10.0, 0.5},   // on the round end's rim, straight ahead
    };
    for (const Case& c : cases)
        EXPECT_NEAR(gfx::PolylineRasterizer::SegmentCoverage(c.ax, c.ay, c.bx, c.by, c.width, c.cx, c.cy),
                    c.share, 1e-9)
            << "segment (" << c.ax << "," << c.ay << ")-(" << c.bx << "," << c.by << ") width " << c.width
            << " at (" << c.cx << "," << c.cy << ")";
}

// A 2-pixel horizontal line through the pixel corners at y = 20 fills the rows 19 and 20 exactly in
// the pen's colour and touches no other row between its round ends; a 1-pixel line fills its own row.
TEST(PolylineRasterizer, HorizontalLinesFillWholeRows)
{
    for (const int width : {1, 2})
    {
        GuardedPicture picture(60, 40);
        gfx::PolylineRasterizer rasterizer;
        const gfx::Point line[] = {{10, 20}, {50, 20}};
        rasterizer.Stroke(picture.Buffer(), picture.Whole(), line, width, 0x3366CC);
        const int firstRow = width == 2 ? 19 : 20;
        for (int x = 12; x < 48; ++x)
            for (int y = 15; y < 25; ++y)
            {
                const bool inside = y >= firstRow && y <= 20;
                EXPECT_EQ(picture.At(x, y), inside ? 0xFF3366CCu : kWhite)
                    << "width " << width << " pixel " << x << "," << y;
            }
        EXPECT_TRUE(picture.FrameUntouched());
    }
}

// Any straight stroke covers its length times its width plus the two half discs of its ends.
TEST(PolylineRasterizer, TotalCoverageIsTheStrokesArea)
{
    for (const double degrees : {0.0, 7.0, 30.0, 45.0, 60.0, 83.0, 90.0, 135.0})
        for (const int width : {1, 2, 3})
        {
            GuardedPicture picture(200, 200);
            gfx::PolylineRasterizer rasterizer;
            const double angle = degrees * std::numbers::pi / 180.0;
            const gfx::Point line[] = {{100 - static_cast<int>(std::lround(60 * std::cos(angle))),
                                        100 - static_cast<int>(std::lround(60 * std::sin(angle)))},
                                       {100 + static_cast<int>(std::lround(60 * std::cos(angle))),
                                        100 + static_cast<int>(std::lround(60 * std::sin(angle)))}};
            rasterizer.Stroke(picture.Buffer(), picture.Whole(), line, width, kBlack);
            const double length = std::hypot(line[1].x - line[0].x, line[1].y - line[0].y);
            const double area = length * width + std::numbers::pi * width * width / 4.0;
            EXPECT_NEAR(picture.TotalCovered(), area, 0.02 * area) << degrees << " degrees, width " << width;
        }
}

// Where segments overlap (a joint, a curve that turns back on itself) a pixel is covered once: the
// stroke there and back looks as the stroke there.
TEST(PolylineRasterizer, OverlappingSegmentsCoverAPixelOnce)
{
    GuardedPicture there(80, 80);
    GuardedPicture thereAndBack(80, 80);
    gfx::PolylineRasterizer rasterizer;
    const gfx::Point once[] = {{10, 10}, {60, 45}};
    const gfx::Point twice[] = {{10, 10}, {60, 45}, {10, 10}};
    rasterizer.Stroke(there.Buffer(), there.Whole(), once, 2, 0x804020);
    rasterizer.Stroke(thereAndBack.Buffer(), thereAndBack.Whole(), twice, 2, 0x804020);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(there.At(x, y), thereAndBack.At(x, y)) << x << "," << y;
}

// A curve running out of the picture and out of the clip rectangle writes only inside both; the
// part inside is drawn as without the clip, and a second stroke starts from a clean coverage.
TEST(PolylineRasterizer, WritesOnlyInsideTheClipAndThePicture)
{
    const gfx::Point curve[] = {{-30, 5}, {20, 60}, {45, -20}, {70, 35}, {130, 30}, {40, 90}};
    GuardedPicture whole(100, 70);
    gfx::PolylineRasterizer rasterizer;
    rasterizer.Stroke(whole.Buffer(), gfx::Rect{-50, -50, 500, 500}, curve, 2, kBlack);
    EXPECT_TRUE(whole.FrameUntouched());

    GuardedPicture clipped(100, 70);
    const gfx::Rect clip{15, 10, 80, 50};
    rasterizer.Stroke(clipped.Buffer(), clip, curve, 2, kBlack);
    EXPECT_TRUE(clipped.FrameUntouched());
    int drawnInside = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 100; ++x)
        {
            const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            if (inside)
            {
                ASSERT_EQ(clipped.At(x, y), whole.At(x, y)) << x << "," << y;
                drawnInside += clipped.At(x, y) != kWhite ? 1 : 0;
            }
            else
                ASSERT_EQ(clipped.At(x, y), kWhite) << x << "," << y;
        }
    EXPECT_GT(drawnInside, 100);

    GuardedPicture again(100, 70);
    rasterizer.Stroke(again.Buffer(), gfx::Rect{-50, -50, 500, 500}, curve, 2, kBlack);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(again.At(x, y), whole.At(x, y)) << x << "," << y;
}

// A partly covered pixel (here at a round end) mixes the pen's colour into what lay there by its
// share, and an opaque picture stays opaque.
TEST(PolylineRasterizer, PartlyCoveredPixelsMixByTheirShare)
{
    GuardedPicture picture(40, 30);
    constexpr std::uint32_t kGround = 0xFF204080u;
    constexpr std::uint32_t kPen = 0xE0C0A0u;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            picture.At(x, y) = kGround;
    gfx::PolylineRasterizer rasterizer;
    const gfx::Point line[] = {{5, 20}, {35, 20}};
    rasterizer.Stroke(picture.Buffer(), gfx::Rect{0, 0, 40, 30}, line, 2, kPen);
    const double share = gfx::PolylineRasterizer::SegmentCoverage(5, 20, 35, 20, 2, 4.5, 19.5);
    ASSERT_GT(share, 0.2);
    ASSERT_LT(share, 0.9);
    const std::uint32_t mixed = picture.At(4, 19);
    EXPECT_EQ(mixed >> 24, 0xFFu);
    for (const int shift : {0, 8, 16})
    {
        const double ground = (kGround >> shift) & 0xFF;
        const double pen = (kPen >> shift) & 0xFF;
        EXPECT_NEAR(static_cast<double>((mixed >> shift) & 0xFF), pen * share + ground * (1.0 - share), 1.0)
            << "channel at bit " << shift;
    }
    EXPECT_EQ(picture.At(2, 19), kGround);
    EXPECT_EQ(picture.At(20, 19), 0xFF000000u | kPen);
}

// The stroke draws what its segments' exact shares say, to within rounding and a level of 255, for
// many random polylines of every kind the plots meet: steep and flat segments, tiny ones and dots, long
// ones running out of the picture and cut by a clip rectangle or reaching a hundred million pixels
// away, at pens 1 to 6 pixels wide. Each pixel takes the largest share of its segments.
TEST(PolylineRasterizer, StrokeMatchesTheExactSharesOfItsSegments)
{
    constexpr int kWidth = 96;
    constexpr int kHeight = 72;
    std::mt19937 random(2024);
    const auto within = [&random](int from, int to)
    { return std::uniform_int_distribution<int>(from, to)(random); };
    struct Kind
    {
        const char* name;
        // The next point of the polyline after `from`.
        std::function<gfx::Point(gfx::Point from)> next;
        bool clipped;
    };
    const Kind kinds[] = {
        {"steep",
         [&](gfx::Point from) {
             return gfx::Point{from.x + within(-2, 2), within(0, kHeight)};
         },
         false},
        {"flat",
         [&](gfx::Point from) {
             return gfx::Point{within(0, kWidth), from.y + within(-2, 2)};
         },
         false},
        {"tiny",
         [&](gfx::Point from) {
             return gfx::Point{from.x + within(-1, 1), from.y + within(-1, 1)};
         },
         false},
        {"anywhere",
         [&](gfx::Point) {
             return gfx::Point{within(0, kWidth), within(0, kHeight)};
         },
         false},
        {"clipped",
         [&](gfx::Point) {
             return gfx::Point{within(-40, kWidth + 40), within(-40, kHeight + 40)};
         },
         true},
        // Out to the plot's furthest pixels (a curve zoomed far in) and back into the picture.
        {"far",
         [&](gfx::Point from)
         {
             if (std::abs(from.x) > 4 * kWidth || std::abs(from.y) > 4 * kHeight)
                 return gfx::Point{within(0, kWidth), within(0, kHeight)};
             return gfx::Point{from.x + within(-100, 100) * 1000000, from.y + within(-100, 100) * 1000000};
         },
         false},
    };
    for (const Kind& kind : kinds)
        for (int trial = 0; trial < 40; ++trial)
        {
            const int width = within(1, 6);
            std::vector<gfx::Point> points{{within(4, kWidth - 4), within(4, kHeight - 4)}};
            const int count = within(2, 5);
            while (static_cast<int>(points.size()) < count)
                points.push_back(kind.next(points.back()));
            const gfx::Rect clip = kind.clipped ? gfx::Rect{within(-5, 30), within(-5, 20),
                                                            within(50, kWidth + 5), within(40, kHeight + 5)}
                                                : gfx::Rect{0, 0, kWidth, kHeight};
            GuardedPicture picture(kWidth, kHeight);
            gfx::PolylineRasterizer rasterizer;
            rasterizer.Stroke(picture.Buffer(), clip, points, width, kBlack);
            EXPECT_TRUE(picture.FrameUntouched()) << kind.name << " trial " << trial;
            const double shift = width % 2 == 1 ? 0.5 : 0.0;
            // The largest share of the segments at a point.
            const auto exact = [&](double cx, double cy)
            {
                double share = 0.0;
                for (std::size_t i = 1; i < points.size(); ++i)
                    share = std::max(share, gfx::PolylineRasterizer::SegmentCoverage(
                                                points[i - 1].x + shift, points[i - 1].y + shift,
                                                points[i].x + shift, points[i].y + shift, width, cx, cy));
                return std::min(share, 1.0);
            };
            int worst = 0;
            int covered = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                {
                    const int drawn = 255 - static_cast<int>(picture.At(x, y) & 0xFF);
                    covered += drawn > 0 ? 1 : 0;
                    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom)
                    {
                        worst = std::max(worst, drawn);
                        continue;
                    }
                    // An odd pen puts the points on pixel centres, where a segment's share jumps from
                    // its band's to its round end's: there the share on either side is right.
                    double low = exact(x + 0.5, y + 0.5);
                    double high = low;
                    const bool onPoint =
                        std::any_of(points.begin(), points.end(),
                                    [&](gfx::Point point)
                                    { return point.x + shift == x + 0.5 && point.y + shift == y + 0.5; });
                    for (const double step : {-1e-6, 1e-6})
                        for (const bool across : {false, true})
                            if (onPoint)
                            {
                                const double share =
                                    exact(x + 0.5 + (across ? 0.0 : step), y + 0.5 + (across ? step : 0.0));
                                low = std::min(low, share);
                                high = std::max(high, share);
                            }
                    const int below = static_cast<int>(std::lround(low * 255.0)) - drawn;
                    const int above = drawn - static_cast<int>(std::lround(high * 255.0));
                    worst = std::max({worst, below, above});
                }
            EXPECT_LE(worst, 2) << kind.name << " trial " << trial << ", pen " << width;
            if (!kind.clipped)
            {
                EXPECT_GT(covered, 0) << kind.name << " trial " << trial;
            }
        }
}

}  // namespace
