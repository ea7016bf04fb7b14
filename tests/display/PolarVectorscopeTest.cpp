// The polar diagram and the vectorscope picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "PaintFixture.h"
#include "display/PolarPlot.h"
#include "display/VectorscopeImage.h"

namespace
{

using namespace painttest;

TEST(PolarPlotTest, DefaultRangeIsAHalfCircleWithZeroUp)
{
    CPolarPlot polar;
    polar.SetArea(0, 0, 400, 300);
    EXPECT_EQ(polar.m_nCentreX, 200);
    EXPECT_EQ(polar.m_nCentreY, 295);
    EXPECT_DOUBLE_EQ(polar.m_dAngleOffset, 90.0);
    EXPECT_DOUBLE_EQ(polar.m_dScaleX, 200.0);
    EXPECT_DOUBLE_EQ(polar.m_dScaleY, 200.0);
    EXPECT_EQ(polar.PolarToPixel(0.0, 1.0), (gfx::Point{200, 95}));
    // -90 and +90 lie level with the centre, on either side.
    const gfx::Point a = polar.PolarToPixel(-90.0, 1.0);
    const gfx::Point b = polar.PolarToPixel(90.0, 1.0);
    EXPECT_EQ(a.y, 295);
    EXPECT_EQ(b.y, 295);
    EXPECT_EQ(std::abs(a.x - 200), 200);
    EXPECT_EQ(a.x + b.x, 400);
    // A full circle keeps the centre in the middle and starts at 0 degrees on the right.
    polar.m_dAngleMin = 0.0;
    polar.m_dAngleMax = 360.0;
    polar.SetArea(0, 0, 400, 300);
    EXPECT_EQ(polar.m_nCentreY, 150);
    EXPECT_DOUBLE_EQ(polar.m_dScaleX, 150.0);
    EXPECT_EQ(polar.PolarToPixel(0.0, 1.0), (gfx::Point{350, 150}));
}

TEST(PolarPlotTest, LevelsClampBetweenCentreAndOuterRing)
{
    CPolarPlot polar;
    EXPECT_DOUBLE_EQ(polar.NormalizeRadius(-100.0), 0.0);
    EXPECT_DOUBLE_EQ(polar.NormalizeRadius(-300.0), 0.0);
    EXPECT_DOUBLE_EQ(polar.NormalizeRadius(10.0), CPolarPlot::kOuterRadius);
    EXPECT_DOUBLE_EQ(polar.NormalizeRadius(50.0), CPolarPlot::kOuterRadius);
    EXPECT_DOUBLE_EQ(polar.NormalizeRadius(-45.0), 0.5 * CPolarPlot::kOuterRadius);
    polar.m_bLogarithmic = 1;
    EXPECT_DOUBLE_EQ(polar.ToDisplay(100.0), 20.0);
    EXPECT_NEAR(polar.FromDisplay(20.0), 100.0, 1e-9);
}

TEST(PolarPlotTest, PixelsOutsideTheAngleRangeReadZero)
{
    CPolarPlot polar;
    polar.SetArea(0, 0, 400, 300);
    double angle = 1.0;
    double value = 0.0;
    // Straight below the centre: 180 degrees from 0.
    polar.PixelToPolar(200, 299 + 50, &angle, &value);
    EXPECT_DOUBLE_EQ(angle, 0.0);
    // Beyond the outer ring the level stops at the maximum.
    polar.PixelToPolar(200, -500, &angle, &value);
    EXPECT_DOUBLE_EQ(angle, 0.0);
    EXPECT_DOUBLE_EQ(value, 10.0);
}

TEST(PolarPlotTest, PixelAndPolarRoundTripWithMirrors)
{
    for (int mirrorX : {0, 1})
        for (int mirrorY : {0, 1})
        {
            CPolarPlot polar;
            polar.m_dAngleMin = -180.0;
            polar.m_dAngleMax = 180.0;
            polar.m_bMirrorX = mirrorX;
            polar.m_bMirrorY = mirrorY;
            polar.SetArea(10, 20, 610, 620);
            for (double a : {-150.0, -60.0, 0.0, 30.0, 120.0})
                for (double level : {-80.0, -20.0, 5.0})
                {
                    const gfx::Point p = polar.PolarToPixel(a, polar.NormalizeRadius(level));
                    double angle = 0.0;
                    double value = 0.0;
                    polar.PixelToPolar(p.x, p.y, &angle, &value);
                    // Within the angle one pixel spans at that radius.
                    EXPECT_NEAR(angle, a, 1.0) << mirrorX << mirrorY << " " << a << " " << level;
                    EXPECT_NEAR(value, level, 0.5) << mirrorX << mirrorY << " " << a << " " << level;
                }
        }
}

TEST(PolarPlotTest, PlotDrawsGridInTheFrameAndTheCurveOverIt)
{
    CPlot plot;
    std::vector<float> data;
    SetUpLinear(plot, data, 181);
    plot.m_bPolar = 1;
    plot.m_viewRange.m_dYMin = -40.0;
    plot.m_viewRange.m_dYMax = 0.0;
    plot.m_dataRange.m_bDecibel = 1;
    plot.m_dataRange.m_dLogFactor = 20.0;
    std::vector<float> angles(181);
    for (int i = 0; i < 181; ++i)
    {
        angles[static_cast<std::size_t>(i)] = static_cast<float>(i - 90);
        // Cardioid: (1 + cos a) / 2.
        data[static_cast<std::size_t>(i)] =
            static_cast<float>(std::max(1e-3, 0.5 * (1.0 + std::cos((i - 90) * std::numbers::pi / 180.0))));
    }
    plot.m_pPolarAngles = angles.data();
    gfx::RecordingCanvas canvas(800, 600);
    plot.Draw(canvas, 0, 0, 800, 600);
    const auto& frame = *canvas.Images().front();
    EXPECT_FALSE(frame.FindTexts("0\xC2\xB0").empty());
    EXPECT_FALSE(frame.FindTexts("90\xC2\xB0").empty());
    EXPECT_FALSE(frame.FindTexts("-20dB").empty());
    const auto& image = canvas.Recorded();
    const Op* curve = nullptr;
    for (const Op& op : image.ops)
        if (op.kind == Kind::Polyline && op.pen.width == 2)
            curve = &op;
    ASSERT_NE(curve, nullptr);
    // 0 degrees (full level) reaches the outer ring straight above the centre; +-90 degrees (-6 dB).
    const CPolarPlot& polar = plot.m_polar;
    EXPECT_EQ(curve->points[90], polar.PolarToPixel(0.0, CPolarPlot::kOuterRadius));
    EXPECT_EQ(curve->points[0], polar.PolarToPixel(-90.0, polar.NormalizeRadius(20.0 * std::log10(0.5))));
}

// The degree labels of the angle grid as drawn: every text with a degree sign, and its box.
std::vector<const Op*> DegreeLabels(const gfx::RecordingCanvas& canvas)
{
    std::vector<const Op*> labels;
    for (const Op& op : canvas.Ops())
        if (op.kind == Kind::Text && op.text.find("\xC2\xB0") != std::string::npos)
            labels.push_back(&op);
    return labels;
}

// The distance from the centre to the nearest point of a box.
double NearestDistance(const gfx::Rect& box, int cx, int cy)
{
    const double dx = std::max({box.left - cx, 0, cx - box.right});
    const double dy = std::max({box.top - cy, 0, cy - box.bottom});
    return std::hypot(dx, dy);
}

// Every angle's place on the circle carries one legible label: where the ends of a full circle
// meet one label stands (not "0" over "360"), the 45-degree labels do not crowd the 10-degree ones
// beside them, and no label reaches in over the lines or the outer ring, where the curves are.
TEST(PolarPlotTest, DegreeLabelsStandApartAndOutsideTheRing)
{
    struct Case
    {
        double minimum;
        double maximum;
        gfx::Rect area;
        const char* meeting;   // the label where the range's ends meet (empty: they do not)
        const char* notShown;  // the label of the other end, which must not show
    };
    const Case cases[] = {
        {0.0, 360.0, {60, 20, 800, 392}, "0\xC2\xB0", "360\xC2\xB0"},
        {0.0, 360.0, {0, 0, 400, 300}, "0\xC2\xB0", "360\xC2\xB0"},
        {-180.0, 180.0, {10, 20, 610, 620}, "-180\xC2\xB0", "180\xC2\xB0"},
        {-90.0, 90.0, {0, 0, 400, 300}, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.minimum) + ".." + std::to_string(c.maximum) + " in " +
                     std::to_string(c.area.right - c.area.left) + "x" +
                     std::to_string(c.area.bottom - c.area.top));
        CPolarPlot polar;
        polar.m_dAngleMin = c.minimum;
        polar.m_dAngleMax = c.maximum;
        gfx::RecordingCanvas canvas(1000, 800);
        polar.Draw(canvas, c.area);
        const std::vector<const Op*> labels = DegreeLabels(canvas);
        ASSERT_GE(labels.size(), 8u);
        if (*c.meeting != '\0')
        {
            EXPECT_EQ(canvas.FindTexts(c.meeting).size(), 1u);
            EXPECT_TRUE(canvas.FindTexts(c.notShown).empty()) << c.notShown << " stands over " << c.meeting;
        }
        EXPECT_EQ(canvas.FindTexts("45\xC2\xB0").size(), 1u);
        EXPECT_EQ(canvas.FindTexts("90\xC2\xB0").size(), 1u);
        const double scale = std::min(polar.m_dScaleX, polar.m_dScaleY);
        for (std::size_t i = 0; i < labels.size(); ++i)
        {
            const gfx::Rect& a = labels[i]->rect;
            // Beyond the outer ring and the ends of the 45-degree lines (at 0.95).
            EXPECT_GT(NearestDistance(a, polar.m_nCentreX, polar.m_nCentreY), 0.95 * scale)
                << labels[i]->text;
            for (std::size_t j = i + 1; j < labels.size(); ++j)
            {
                const gfx::Rect& b = labels[j]->rect;
                const bool overlap =
                    a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
                EXPECT_FALSE(overlap) << labels[i]->text << " and " << labels[j]->text;
            }
        }
    }
}

// Each level ring's label stands apart from every ring (the outer one too) and from the line
// straight up from the centre, where a reader follows the level: a ring near the outer one has its label
// inside it.
TEST(PolarPlotTest, RingLabelsStandClearOfTheRingsAndTheUprightLine)
{
    struct Case
    {
        double minimum;
        double maximum;
        double levelMin;
        double levelMax;
        gfx::Rect area;
    };
    const Case cases[] = {
        {0.0, 360.0, -100.0, 10.0, {90, 30, 860, 420}},  // a directivity window's full circle
        {0.0, 360.0, -100.0, 10.0, {0, 0, 1200, 900}},
        {-90.0, 90.0, -40.0, 0.0, {0, 0, 800, 500}},
        {-90.0, 90.0, -120.0, 3.0, {0, 0, 600, 300}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.levelMin) + ".." + std::to_string(c.levelMax) + " dB over " +
                     std::to_string(c.minimum) + ".." + std::to_string(c.maximum) + " in " +
                     std::to_string(c.area.right - c.area.left) + "x" +
                     std::to_string(c.area.bottom - c.area.top));
        CPolarPlot polar;
        polar.m_dAngleMin = c.minimum;
        polar.m_dAngleMax = c.maximum;
        polar.m_dLevelMin = c.levelMin;
        polar.m_dLevelMax = c.levelMax;
        gfx::RecordingCanvas canvas(1300, 1000);
        polar.Draw(canvas, c.area);
        // The rings: the width-1 polylines, each as far from the centre as its first point.
        std::vector<double> rings;
        for (const Op* op : OpsOf(canvas, Kind::Polyline))
            if (op->pen.width == 1 && !op->points.empty())
                rings.push_back(std::hypot(op->points.front().x - polar.m_nCentreX,
                                           op->points.front().y - polar.m_nCentreY));
        ASSERT_GE(rings.size(), 4u);
        int labels = 0;
        for (const Op& op : canvas.Ops())
        {
            if (op.kind != Kind::Text || !op.text.ends_with("dB"))
                continue;
            ++labels;
            const gfx::Rect& box = op.rect;
            const double nearest = NearestDistance(box, polar.m_nCentreX, polar.m_nCentreY);
            double farthest = 0.0;
            for (int x : {box.left, box.right})
                for (int y : {box.top, box.bottom})
                    farthest = std::max(farthest, std::hypot(x - polar.m_nCentreX, y - polar.m_nCentreY));
            for (double ring : rings)
                EXPECT_FALSE(ring >= nearest - 1.0 && ring <= farthest + 1.0)
                    << op.text << " (" << box.left << "," << box.top << ".." << box.right << "," << box.bottom
                    << ") crosses the ring of radius " << ring;
            // The line straight up from the centre is two pixels wide.
            EXPECT_GT(box.left, polar.m_nCentreX + 1) << op.text << " touches the line straight up";
        }
        EXPECT_GE(labels, 3);
    }
}

// A sector (a sweep stopped after a few angles, or one over a narrow range) has no line straight
// up, and its rings end at the ends of its range. Each ring's label stands beside its ring's end
// at the end nearest to straight up, outside the sector, so that it names the ring it stands at:
// every ring above the lowest level has one.
TEST(PolarPlotTest, RingLabelsOfASectorStandBesideTheEndsOfTheirRings)
{
    struct Case
    {
        double minimum;
        double maximum;
        double edge;  // the end of the range where the labels stand
    };
    const Case cases[] = {
        {0.0, 60.0, 60.0},  // a sweep from 0 degrees in steps of 30, stopped after three angles
        {0.0, 30.0, 30.0},
        {120.0, 180.0, 120.0},
        {-90.0, -40.0, -40.0},  // 0 degrees up: the sector lies right of it
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.minimum) + ".." + std::to_string(c.maximum));
        CPolarPlot polar;
        polar.m_dAngleMin = c.minimum;
        polar.m_dAngleMax = c.maximum;
        polar.m_dLevelMin = -100.0;
        polar.m_dLevelMax = 10.0;
        gfx::RecordingCanvas canvas(1000, 800);
        polar.Draw(canvas, {0, 0, 800, 500});
        std::vector<double> levels;
        for (const Op& op : canvas.Ops())
        {
            if (op.kind != Kind::Text || !op.text.ends_with("dB"))
                continue;
            const double level = std::stod(op.text);
            levels.push_back(level);
            const gfx::Point end = polar.PolarToPixel(c.edge, polar.NormalizeRadius(level));
            // A few pixels apart (a label beside a slanted end touches it with a corner at most).
            EXPECT_LE(NearestDistance(op.rect, end.x, end.y), 10.0)
                << op.text << " stands away from the end of its ring at (" << end.x << "," << end.y << ")";
            double angle = 0.0;
            double value = 0.0;
            polar.ReadCursor((op.rect.left + op.rect.right) / 2, (op.rect.top + op.rect.bottom) / 2, &angle,
                             &value);
            EXPECT_TRUE(std::isnan(angle)) << op.text << " stands inside the sector, at " << angle;
        }
        EXPECT_EQ(levels, (std::vector<double>{-75.0, -50.0, -25.0, 0.0}));
    }
}

TEST(PolarPlotTest, EverySectorLiesInsideTheArea)
{
    struct Case
    {
        double minimum;
        double maximum;
        bool halfCircle;  // standing on the bottom edge
    };
    const Case cases[] = {
        {-90.0, 90.0, true},   {0.0, 180.0, true},     {0.0, 60.0, true},
        {120.0, 180.0, true},  {-90.0, -40.0, true},   {180.0, 330.0, false},
        {270.0, 330.0, false}, {-170.0, -10.0, false}, {10.0, 190.0, false},
    };
    for (const Case& c : cases)
        for (int mirrorY : {0, 1})
        {
            SCOPED_TRACE(std::to_string(c.minimum) + ".." + std::to_string(c.maximum) + " mirror " +
                         std::to_string(mirrorY));
            CPolarPlot polar;
            polar.m_dAngleMin = c.minimum;
            polar.m_dAngleMax = c.maximum;
            polar.m_bMirrorY = mirrorY;
            const gfx::Rect area{10, 20, 610, 420};
            polar.SetArea(area.left, area.top, area.right, area.bottom);
            if (!mirrorY)
            {
                EXPECT_EQ(polar.m_nCentreY == area.bottom - 5, c.halfCircle);
            }
            for (double a = c.minimum; a <= c.maximum; a += 1.0)
            {
                const gfx::Point p = polar.PolarToPixel(a, CPolarPlot::kOuterRadius);
                EXPECT_TRUE(p.x >= area.left && p.x <= area.right && p.y >= area.top && p.y <= area.bottom)
                    << a << " degrees at (" << p.x << "," << p.y << ")";
            }
        }
}

// The vectorscope: two channels against each other.
class VectorscopeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_x.resize(64);
        m_y.resize(64);
        for (int i = 0; i < 64; ++i)
        {
            m_x[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / 64));
            m_y[static_cast<std::size_t>(i)] = m_x[static_cast<std::size_t>(i)];
        }
        m_image.m_nLineMode = 1;
    }
    const Op& LastTrace(const gfx::RecordingCanvas& canvas) const
    {
        return *OpsOf(canvas, Kind::Polyline).back();
    }
    std::vector<float> m_x;
    std::vector<float> m_y;
    CVectorscopeImage m_image;
};

TEST_F(VectorscopeTest, MonoSignalTurnsUprightOrLevelAtPlusMinus45)
{
    gfx::RecordingCanvas canvas(300, 300);
    m_image.m_nDepth = 0;
    m_image.m_dRotation = 45.0;
    m_image.Draw(canvas, 0, 0, 210, 210, m_x.data(), m_y.data(), 64);
    for (const gfx::Point& p : LastTrace(canvas).points)
        EXPECT_NEAR(p.x, 105, 1);
    canvas.Clear();
    m_image.m_dRotation = -45.0;
    m_image.Draw(canvas, 0, 0, 210, 210, m_x.data(), m_y.data(), 64);
    for (const gfx::Point& p : LastTrace(canvas).points)
        EXPECT_NEAR(p.y, 105, 1);
    // Unturned: the diagonal; the peak (x = y = 1) at the upper right corner of the picture.
    canvas.Clear();
    m_image.m_dRotation = 0.0;
    m_image.Draw(canvas, 0, 0, 210, 210, m_x.data(), m_y.data(), 64);
    EXPECT_EQ(LastTrace(canvas).points[16], (gfx::Point{205, 5}));
}

TEST_F(VectorscopeTest, MissingYLiesOnTheHorizontalAxis)
{
    gfx::RecordingCanvas canvas(300, 300);
    m_image.Draw(canvas, 0, 0, 210, 210, m_x.data(), nullptr, 64);
    for (const gfx::Point& p : LastTrace(canvas).points)
        EXPECT_EQ(p.y, 105);
}

TEST_F(VectorscopeTest, DepthZeroDrawsOnlyTheCurrentTraceAndHistoryFades)
{
    gfx::RecordingCanvas canvas(300, 300);
    m_image.m_nDepth = 0;
    for (int k = 0; k < 3; ++k)
        m_image.Draw(canvas, 0, 0, 210, 210, m_x.data(), m_y.data(), 64);
    EXPECT_EQ(canvas.Count(Kind::Polyline), 3);
    EXPECT_EQ(m_image.GetStoredTraceCount(), 0);

    canvas.Clear();
    m_image.m_nDepth = 3;
    m_image.m_dDecay = 0.5;
    for (int k = 0; k < 5; ++k)
        m_image.Draw(canvas, 0, 0, 210, 210, m_x.data(), m_y.data(), 64);
    EXPECT_EQ(m_image.GetStoredTraceCount(), 3);
    canvas.Clear();
    m_image.Draw(canvas, 0, 0, 210, 210, m_x.data(), m_y.data(), 64);
    const auto traces = OpsOf(canvas, Kind::Polyline);
    ASSERT_EQ(traces.size(), 4u);
    // Faintest first: green 255 x 0.5^3, 0.5^2, 0.5, then the current trace.
    EXPECT_EQ(traces[0]->pen.color, RgbColor(0, 31, 0));
    EXPECT_EQ(traces[1]->pen.color, RgbColor(0, 63, 0));
    EXPECT_EQ(traces[2]->pen.color, RgbColor(0, 127, 0));
    EXPECT_EQ(traces[3]->pen.color, RgbColor(0, 255, 0));

    // A depth above the slots is held to them.
    m_image.m_nDepth = 1000;
    for (int k = 0; k < 300; ++k)
        m_image.Draw(canvas, 0, 0, 210, 210, m_x.data(), m_y.data(), 64);
    EXPECT_EQ(m_image.GetStoredTraceCount(), CVectorscopeImage::kMaxDepth);
}

TEST_F(VectorscopeTest, HistoryIsClearedWhenCountOrDepthChanges)
{
    gfx::RecordingCanvas canvas(300, 300);
    m_image.m_nDepth = 4;
    for (int k = 0; k < 3; ++k)
        m_image.Draw(canvas, 0, 0, 210, 210, m_x.data(), m_y.data(), 64);
    EXPECT_EQ(m_image.GetStoredTraceCount(), 3);
    m_image.Draw(canvas, 0, 0, 210, 210, m_x.data(), m_y.data(), 32);
    EXPECT_EQ(m_image.GetStoredTraceCount(), 1);
    m_image.Draw(canvas, 0, 0, 210, 210, m_x.data(), m_y.data(), 32);
    m_image.m_nDepth = 5;
    m_image.Draw(canvas, 0, 0, 210, 210, m_x.data(), m_y.data(), 32);
    EXPECT_EQ(m_image.GetStoredTraceCount(), 1);
}

TEST_F(VectorscopeTest, PlotDrawsItInsteadOfCurvesWhileActive)
{
    CPlot plot;
    std::vector<float> data;
    SetUpLinear(plot, data, 64, 2);
    std::copy(m_x.begin(), m_x.end(), data.begin());
    std::copy(m_y.begin(), m_y.end(), data.begin() + 64);
    plot.m_vectorscope.active = 1;
    plot.m_vectorscope.rotation = 1;
    plot.m_vectorscope.style = 1;
    gfx::RecordingCanvas canvas(800, 600);
    plot.Draw(canvas, 0, 0, 800, 600);
    const auto& image = canvas.Recorded();
    const Op* trace = nullptr;
    for (const Op& op : image.ops)
        if (op.kind == Kind::Polyline)
            trace = &op;
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->pen.color, 0x00FF00u);
    const int centre = (plot.m_nPlotLeft + 5 + plot.m_nPlotRight - 5) / 2;
    for (const gfx::Point& p : trace->points)
        EXPECT_NEAR(p.x, centre, 1);
}

}  // namespace
