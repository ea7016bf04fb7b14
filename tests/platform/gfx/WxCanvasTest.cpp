#include "platform/gfx/WxCanvas.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gfx/BoundsCanvas.h"
#include "tests/support/WxEnvironment.h"

namespace
{

class WxCanvasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display";
    }
    static gfx::Color PixelOf(const wxImage& image, int x, int y)
    {
        return static_cast<gfx::Color>(image.GetRed(x, y) | (image.GetGreen(x, y) << 8) |
                                       (image.GetBlue(x, y) << 16));
    }
};

// Filled boxes leave their right column and bottom row out, as the plot's margins expect.
TEST_F(WxCanvasTest, FillRectCoversLeftTopInclusiveRightBottomExclusive)
{
    gfx::WxBitmapCanvas canvas(40, 30);
    canvas.FillRect({10, 5, 20, 15}, 0x0000FF);
    const wxImage image = canvas.GetImage();
    EXPECT_EQ(PixelOf(image, 10, 5), 0x0000FFu);
    EXPECT_EQ(PixelOf(image, 19, 14), 0x0000FFu);
    EXPECT_EQ(PixelOf(image, 20, 14), 0xFFFFFFu);
    EXPECT_EQ(PixelOf(image, 19, 15), 0xFFFFFFu);
    EXPECT_EQ(PixelOf(image, 9, 5), 0xFFFFFFu);
}

TEST_F(WxCanvasTest, LinesAndPolylinesUseTheSelectedPenColour)
{
    gfx::WxBitmapCanvas canvas(50, 50);
    canvas.SetPen({0x00FF00, 1, gfx::PenStyle::Solid});
    canvas.MoveTo(5, 10);
    canvas.LineTo(40, 10);
    const gfx::Point line[] = {{5, 30}, {25, 30}, {25, 45}};
    canvas.SetPen({0xFF0000, 1, gfx::PenStyle::Solid});
    canvas.Polyline(line);
    const wxImage image = canvas.GetImage();
    EXPECT_EQ(PixelOf(image, 20, 10), 0x00FF00u);
    EXPECT_EQ(PixelOf(image, 15, 30), 0xFF0000u);
    EXPECT_EQ(PixelOf(image, 25, 40), 0xFF0000u);
    EXPECT_EQ(PixelOf(image, 15, 20), 0xFFFFFFu);
}

TEST_F(WxCanvasTest, ImagesCopyOntoTheTargetAtTheirPlace)
{
    gfx::WxBitmapCanvas target(60, 60);
    std::unique_ptr<gfx::Canvas> image = target.CreateImage(20, 20);
    image->FillRect({0, 0, 10, 10}, 0x000000);
    target.DrawImage(*image, 30, 30);
    const wxImage result = target.GetImage();
    EXPECT_EQ(PixelOf(result, 30, 30), 0x000000u);
    EXPECT_EQ(PixelOf(result, 39, 39), 0x000000u);
    // The rest of the image is its white start.
    EXPECT_EQ(PixelOf(result, 45, 45), 0xFFFFFFu);
    EXPECT_EQ(PixelOf(result, 29, 29), 0xFFFFFFu);
}

TEST_F(WxCanvasTest, TextIsDrawnInsideItsBoxOnTheTextBackground)
{
    gfx::WxBitmapCanvas canvas(200, 40);
    canvas.SetFont({"Arial", 16, false});
    canvas.SetTextColor(0x000000);
    canvas.SetTextBackground(0x00FFFF);
    const int width = canvas.TextWidth("Level");
    EXPECT_GT(width, 20);
    EXPECT_LT(width, 80);
    canvas.DrawText("Level", {0, 0, 200, 40}, gfx::Align::Centre);
    const wxImage image = canvas.GetImage();
    int dark = 0;
    int background = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const gfx::Color c = PixelOf(image, x, y);
            // Antialiased glyphs: count what is clearly darker than both backgrounds.
            dark += gfx::RedOf(c) + gfx::GreenOf(c) < 200 ? 1 : 0;
            background += c == 0x00FFFFu ? 1 : 0;
            // Centred: nothing far left or right.
            if (x < 100 - width || x > 100 + width)
            {
                EXPECT_EQ(c, 0xFFFFFFu) << x << "," << y;
            }
        }
    EXPECT_GT(dark, 20);
    EXPECT_GT(background, 20);
}

// Every font description gives its own font, however often the fonts change, on one canvas and
// the next: the sizes of a text follow the height and the weight asked for.
TEST_F(WxCanvasTest, EachFontDescriptionKeepsItsOwnSize)
{
    const gfx::Font fonts[] = {{"Arial", 12, false},
                               {"Arial", 12, true},
                               {"Arial", 24, false},
                               {"Arial", 24, true},
                               {"Courier", 12, false}};
    std::vector<std::pair<int, int>> first;
    for (int pass = 0; pass < 3; ++pass)
    {
        gfx::WxBitmapCanvas canvas(10, 10);
        for (std::size_t i = 0; i < std::size(fonts); ++i)
        {
            canvas.SetFont(fonts[i]);
            const std::pair<int, int> size{canvas.TextWidth("Level 12.5 dB"), canvas.TextHeight("Level")};
            if (pass == 0)
                first.push_back(size);
            else
                EXPECT_EQ(size, first[i]) << "font " << i << ", pass " << pass;
        }
    }
    ASSERT_EQ(first.size(), std::size(fonts));
    EXPECT_GT(first[1].first, first[0].first) << "bold is wider";
    EXPECT_GT(first[2].second, first[0].second * 3 / 2) << "24 pixels are higher than 12";
    EXPECT_GT(first[3].first, first[2].first);
}

// Many boxes filled at once (a scope's dots) paint the pixels that filling them one by one paints,
// also where they overlap or reach past the picture's edges.
TEST_F(WxCanvasTest, FillRectsPaintsWhatFillRectPaintsForEachBox)
{
    const std::vector<gfx::Rect> dots = {{3, 4, 5, 6},   {4, 5, 6, 7},    {-1, 10, 1, 12},  {38, 28, 40, 30},
                                         {39, 2, 41, 4}, {20, -1, 22, 1}, {10, 10, 10, 12}, {15, 20, 25, 22}};
    gfx::WxBitmapCanvas batch(40, 30);
    batch.FillRects(dots, 0x3366CC);
    gfx::WxBitmapCanvas single(40, 30);
    for (const gfx::Rect& dot : dots)
        single.FillRect(dot, 0x3366CC);
    const wxImage a = batch.GetImage();
    const wxImage b = single.GetImage();
    int painted = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            ASSERT_EQ(PixelOf(a, x, y), PixelOf(b, x, y)) << x << "," << y;
            painted += PixelOf(a, x, y) == 0x3366CCu ? 1 : 0;
        }
    // The overlapping dots share a pixel, three dots cut by an edge keep 2 pixels each, the dot in
    // the corner its 4, the empty box none, and the bar 20.
    EXPECT_EQ(painted, 7 + 3 * 2 + 4 + 20);
}

// The canvas strokes solid polylines of wide pens on a picture in memory itself: it puts the curve
// where the toolkit's own stroke puts it, as wide and in the same colour, and differs only in how
// the edges' pixels are shaded (most in the narrow notch of a spike, where the toolkit adds the
// shares of both flanks and the canvas takes the larger).
TEST_F(WxCanvasTest, OwnPolylineStrokeMatchesTheToolkitsStroke)
{
    constexpr int kWidth = 160;
    constexpr int kHeight = 120;
    const std::vector<gfx::Point> curve = {{5, 100},  {20, 95},  {22, 30},  {24, 96}, {60, 70},
                                           {61, 110}, {100, 12}, {140, 60}, {155, 58}};
    for (const int width : {2, 3, 4})
    {
        gfx::WxBitmapCanvas own(kWidth, kHeight);
        own.SetPen({0x0000FF, width, gfx::PenStyle::Solid});
        own.Polyline(curve);
        const wxImage ours = own.GetImage();

        wxBitmap bitmap(kWidth, kHeight, 24);
        wxImage theirs;
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            dc.SetPen(wxPen(wxColour(255, 0, 0), width));
            std::vector<wxPoint> points;
            for (const gfx::Point& p : curve)
                points.emplace_back(p.x, p.y);
            dc.DrawLines(static_cast<int>(points.size()), points.data());
            dc.SelectObject(wxNullBitmap);
            theirs = bitmap.ConvertToImage();
        }
        double ourArea = 0.0;
        double theirArea = 0.0;
        int largeDifferences = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                // Red on white: the green channel tells the share covered.
                ASSERT_EQ(ours.GetRed(x, y), 255) << x << "," << y;
                ASSERT_EQ(ours.GetGreen(x, y), ours.GetBlue(x, y)) << x << "," << y;
                const int a = 255 - ours.GetGreen(x, y);
                const int b = 255 - theirs.GetGreen(x, y);
                ourArea += a / 255.0;
                theirArea += b / 255.0;
                EXPECT_LE(std::abs(a - b), 128) << "width " << width << " pixel " << x << "," << y;
                largeDifferences += std::abs(a - b) > 40 ? 1 : 0;
            }
        EXPECT_NEAR(ourArea, theirArea, 0.03 * theirArea) << "width " << width;
        EXPECT_LT(largeDifferences, 30) << "width " << width;
    }
}

}  // namespace

// A part of an image lands at its own place; the rest of the target stays as it was.
TEST_F(WxCanvasTest, ImagePartCopiesOnlyThePart)
{
    gfx::WxBitmapCanvas target(40, 30);
    std::unique_ptr<gfx::Canvas> image = target.CreateImage(40, 30);
    image->FillRect({0, 0, 40, 30}, 0x00FF00);
    target.DrawImagePart(*image, {10, 5, 20, 15});
    const wxImage pixels = target.GetImage();
    EXPECT_EQ(PixelOf(pixels, 10, 5), 0x00FF00u);
    EXPECT_EQ(PixelOf(pixels, 19, 14), 0x00FF00u);
    EXPECT_EQ(PixelOf(pixels, 20, 14), 0xFFFFFFu);
    EXPECT_EQ(PixelOf(pixels, 19, 15), 0xFFFFFFu);
    EXPECT_EQ(PixelOf(pixels, 9, 5), 0xFFFFFFu);
    EXPECT_EQ(PixelOf(pixels, 10, 4), 0xFFFFFFu);
}

// Every pixel that a drawing call changes on the toolkit's back end lies inside what the bounds
// canvas reports for it: a kept picture restored there loses no trace of the last paint.
TEST_F(WxCanvasTest, BoundsHoldEveryPixelADrawingChanges)
{
    struct Drawing
    {
        const char* name;
        std::function<void(gfx::Canvas&)> draw;
    };
    const gfx::Point zigzag[] = {{20, 70}, {35, 12}, {50, 88}, {65, 40}, {90, 41}};
    const gfx::Point triangle[] = {{30, 20}, {80, 30}, {45, 85}};
    const std::vector<Drawing> drawings = {
        {"line",
         [](gfx::Canvas& c)
         {
             c.MoveTo(10, 10);
             c.LineTo(70, 60);
         }},
        {"polyline pen 1",
         [&](gfx::Canvas& c)
         {
             c.SetPen({0xFF0000, 1, gfx::PenStyle::Solid});
             c.Polyline(zigzag);
         }},
        {"polyline pen 2",
         [&](gfx::Canvas& c)
         {
             c.SetPen({0xFF0000, 2, gfx::PenStyle::Solid});
             c.Polyline(zigzag);
         }},
        {"polyline pen 6",
         [&](gfx::Canvas& c)
         {
             c.SetPen({0xFF0000, 6, gfx::PenStyle::Solid});
             c.Polyline(zigzag);
         }},
        {"dashed polyline pen 3",
         [&](gfx::Canvas& c)
         {
             c.SetPen({0x0000FF, 3, gfx::PenStyle::Dash});
             c.Polyline(zigzag);
         }},
        {"rectangle pen 4",
         [](gfx::Canvas& c)
         {
             c.SetPen({0x000000, 4, gfx::PenStyle::Solid});
             c.SetBrush({0x00FF00, false});
             c.Rectangle(20, 25, 60, 70);
         }},
        {"fill",
         [](gfx::Canvas& c) {
             c.FillRect({5, 6, 50, 40}, 0x123456);
         }},
        {"fills",
         [](gfx::Canvas& c)
         {
             const gfx::Rect dots[] = {{10, 10, 12, 12}, {80, 90, 82, 92}};
             c.FillRects(dots, 0x654321);
         }},
        {"polygon pen 3",
         [&](gfx::Canvas& c)
         {
             c.SetPen({0x000000, 3, gfx::PenStyle::Solid});
             c.SetBrush({0xFF00FF, false});
             c.Polygon(triangle);
         }},
        {"ellipse pen 2",
         [](gfx::Canvas& c)
         {
             c.SetPen({0x000000, 2, gfx::PenStyle::Solid});
             c.Arc(20, 30, 70, 60, 0, 0, 0, 0);
         }},
        {"arc", [](gfx::Canvas& c) { c.Arc(20, 20, 80, 80, 80, 50, 50, 20); }},
        {"text left",
         [](gfx::Canvas& c)
         {
             c.SetFont({"Arial", 14, true});
             c.DrawText("Wide text", {10, 40, 20, 50}, gfx::Align::Left);
         }},
        {"text right",
         [](gfx::Canvas& c)
         {
             c.SetFont({"Arial", 14, false});
             c.DrawText("Wide text", {60, 40, 70, 50}, gfx::Align::Right);
         }},
        {"text centred",
         [](gfx::Canvas& c) {
             c.DrawText("gjpqy", {40, 60, 45, 62}, gfx::Align::Centre);
         }},
        {"turned text", [](gfx::Canvas& c) { c.DrawRotatedText("Level", 20, 90, 90.0); }},
        {"pixels",
         [](gfx::Canvas& c)
         {
             const std::vector<std::uint32_t> pixels(4, 0x0000FF);
             c.DrawPixels(pixels, 2, 2, {30, 30, 50, 45});
         }},
    };
    for (const Drawing& drawing : drawings)
    {
        SCOPED_TRACE(drawing.name);
        gfx::WxBitmapCanvas target(100, 100);
        gfx::BoundsCanvas bounds(target);
        drawing.draw(bounds);
        const std::vector<gfx::Rect> touched = bounds.Touched();
        const auto inside = [&](int x, int y)
        {
            return std::any_of(touched.begin(), touched.end(),
                               [&](const gfx::Rect& r)
                               { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
        };
        const wxImage image = target.GetImage();
        int changed = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (PixelOf(image, x, y) != 0xFFFFFFu)
                {
                    ++changed;
                    EXPECT_TRUE(inside(x, y)) << "pixel " << x << "," << y << " outside the bounds";
                }
        EXPECT_GT(changed, 0) << "the drawing drew nothing";
    }
}

// Nothing drawn, nothing touched; a drawing beyond the canvas counts only within it, and a curve
// across the canvas only with the rows it crosses in each strip.
TEST_F(WxCanvasTest, BoundsHoldOnlyWhatIsInTheCanvasAndNearTheCurve)
{
    gfx::WxBitmapCanvas target(200, 100);
    gfx::BoundsCanvas bounds(target);
    EXPECT_TRUE(bounds.Touched().empty());
    bounds.FillRect({260, 60, 290, 90}, 0);
    EXPECT_TRUE(bounds.Touched().empty());
    bounds.FillRect({190, -10, 220, 5}, 0);
    const std::vector<gfx::Rect> corner = bounds.Touched();
    ASSERT_FALSE(corner.empty());
    EXPECT_EQ(corner.back().right, 200);
    EXPECT_EQ(corner.back().top, 0);

    gfx::BoundsCanvas line(target);
    const gfx::Point flat[] = {{0, 50}, {100, 52}, {199, 50}};
    line.SetPen({0, 2, gfx::PenStyle::Solid});
    line.Polyline(flat);
    long area = 0;
    for (const gfx::Rect& r : line.Touched())
        area += static_cast<long>(r.right - r.left) * (r.bottom - r.top);
    EXPECT_GT(area, 200L * 3);
    EXPECT_LT(area, 200L * 12) << "a flat line across the canvas covers far more than its band";
}
