#include "platform/gfx/PolylineRasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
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

}  // namespace
