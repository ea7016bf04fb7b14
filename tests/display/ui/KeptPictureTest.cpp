// A window's picture kept from one refresh to the next: the plot puts its frame back only where its
// last curves were and draws the new ones. Whatever the curves drew (lines, markers, a legend's texts),
// the kept picture must end up pixel for pixel as the same plot drawn whole on a new picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include <wx/image.h>

#include "display/CurveMarkers.h"
#include "display/Plot.h"
#include "display/ui/PlotImage.h"
#include "platform/gfx/WxCanvas.h"
#include "tests/support/WxEnvironment.h"

namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 400;
constexpr int kPoints = 2048;
constexpr double kBinWidth = 48000.0 / 4096.0;

// A live spectrum: a noise floor that changes at every step and a line that moves.
void FillSpectrum(std::vector<float>& data, int step)
{
    unsigned seed = 12345u + static_cast<unsigned>(step) * 7919u;
    const int line = 40 + 60 * step;
    for (int i = 0; i < kPoints; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
        double level = -85.0 + 12.0 * noise - 10.0 * std::log10(1.0 + i / 200.0);
        if (std::abs(i - line) <= 1)
            level = -20.0 - 5.0 * step;
        data[static_cast<std::size_t>(i)] = static_cast<float>(std::pow(10.0, level / 20.0));
    }
}

void SetUpSpectrum(CPlot& plot, std::vector<float>& data)
{
    plot.m_pData = data.data();
    plot.m_nChannels = 1;
    plot.m_dataRange.m_nPoints = kPoints;
    plot.m_dataRange.m_bDecibel = 1;
    plot.m_dataRange.m_dLogFactor = 20.0;
    plot.m_dBinWidth = kBinWidth;
    plot.m_viewRange.m_bXLog = 1;
    plot.m_viewRange.m_dXMin = 20.0;
    plot.m_viewRange.m_dXMax = 20000.0;
    plot.m_viewRange.m_dYMin = -100.0;
    plot.m_viewRange.m_dYMax = 10.0;
    plot.m_strXTitle = "Frequency [Hz]";
    plot.m_arrStyles[0].m_nColorIndex = PALETTE_BLUE;
    plot.RecreatePens();
    plot.ApplySettings();
}

struct Case
{
    std::string name;
    // Sets the plot up once (before the first paint).
    std::function<void(CPlot&)> setUp;
    // Changes the plot before a paint after the first (step 1 on).
    std::function<void(CPlot&, int step)> change;
    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
    // Whether the refreshes after the plot's own settling (a new plot draws its frame anew at its first
    // two paints) must leave part of the picture alone; otherwise the step that brings a new frame
    // must change it whole.
    bool partial = true;
};

class KeptPictureTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display";
        wxInitAllImageHandlers();
    }
};

std::size_t DifferentPixels(const wxImage& a, const wxImage& b)
{
    std::size_t different = 0;
    const unsigned char* pa = a.GetData();
    const unsigned char* pb = b.GetData();
    for (std::size_t i = 0; i < static_cast<std::size_t>(kWidth) * kHeight; ++i)
        if (pa[3 * i] != pb[3 * i] || pa[3 * i + 1] != pb[3 * i + 1] || pa[3 * i + 2] != pb[3 * i + 2])
            ++different;
    return different;
}

TEST_P(KeptPictureTest, RefreshedPictureEqualsAWholeNewOne)
{
    const Case& c = GetParam();
    std::vector<float> data(kPoints);
    FillSpectrum(data, 0);
    CPlot kept;
    SetUpSpectrum(kept, data);
    c.setUp(kept);
    gfx::WxBitmapCanvas picture(kWidth, kHeight);
    gfx::KeptPicture state;
    picture.Keep(state);
    kept.Draw(picture, 0, 0, kWidth, kHeight);
    EXPECT_NE(state.stamp, 0u);
    const gfx::Rect whole{0, 0, kWidth, kHeight};
    EXPECT_EQ(state.changed, std::vector<gfx::Rect>{whole}) << "the first paint draws everything";
    for (int step = 1; step <= 6; ++step)
    {
        FillSpectrum(data, step);
        kept.m_bDataDirty = 1;
        picture.Renew();
        c.change(kept, step);
        kept.Draw(picture, 0, 0, kWidth, kHeight);
        // The same plot, set up and changed alike, drawn whole on a new picture.
        CPlot fresh;
        SetUpSpectrum(fresh, data);
        c.setUp(fresh);
        c.change(fresh, step);
        const wxImage expected = RenderPlotImage(fresh, kWidth, kHeight);
        const wxImage actual = picture.GetImage();
        ASSERT_TRUE(expected.IsOk() && actual.IsOk());
        const std::size_t different = DifferentPixels(expected, actual);
        if (different != 0)
        {
            const std::string stem =
                (std::filesystem::temp_directory_path() / ("tessarin-kept-" + c.name)).string();
            actual.SaveFile(wxString::FromUTF8(stem + "-kept.png"), wxBITMAP_TYPE_PNG);
            expected.SaveFile(wxString::FromUTF8(stem + "-whole.png"), wxBITMAP_TYPE_PNG);
        }
        EXPECT_EQ(different, 0u) << "step " << step;
        long changedArea = 0;
        for (const gfx::Rect& part : state.changed)
            changedArea += static_cast<long>(part.right - part.left) * (part.bottom - part.top);
        if (c.partial && step >= 3)
        {
            EXPECT_LT(changedArea, static_cast<long>(kWidth) * kHeight / 2)
                << "step " << step << ": the refresh changed half the picture or more";
        }
        if (!c.partial && step == 2)
        {
            EXPECT_EQ(state.changed, std::vector<gfx::Rect>{whole})
                << "a new frame changes the whole picture";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Curves, KeptPictureTest,
    ::testing::Values(
        Case{"spectrum", [](CPlot&) {}, [](CPlot&, int) {}},
        Case{"markers",
             [](CPlot& plot)
             {
                 plot.m_arrStyles[0].m_nMarker = MARKER_TRIANGLE_UP;
                 plot.m_arrStyles[0].m_nWidth = 3;
                 plot.RecreatePens();
             },
             [](CPlot&, int) {}},
        Case{"legend",
             [](CPlot& plot)
             {
                 plot.m_bLegend = 1;
                 plot.m_legend.m_nCount = 1;
                 plot.m_legend.m_entries[0].m_strLabel = "Ch#1";
             },
             [](CPlot& plot, int step)
             { plot.m_legend.m_entries[0].m_strLabel = "Ch#" + std::to_string(step); }},
        // A new frame (another level range) in the middle of the refreshes: the picture is drawn whole.
        Case{"new-frame", [](CPlot&) {},
             [](CPlot& plot, int step)
             {
                 plot.m_viewRange.m_dYMin = step >= 2 ? -120.0 : -100.0;
                 plot.ApplySettings();
                 if (step == 2)
                     plot.ForceRedraw();
             },
             false}),
    [](const ::testing::TestParamInfo<Case>& info)
    {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

}  // namespace
