// One paint of a plot of 1000 x 600 pixels with one curve of 20,000 or 2,000,000 points (noise, a
// ripple and narrow tones, as a measured spectrum looks): the column reduction of fresh data and the
// curve drawn on the recording canvas (no pixels), the same with the layout rebuilt, a zoom back and
// forth, the reduction and drawing alone, and a noisy curve's stroke into pixels alone; in pixels
// (under a display), the same paints and a live spectrum's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "display/Plot.h"
#include "platform/gfx/PolylineRasterizer.h"
#include "platform/gfx/RecordingCanvas.h"

#ifdef TESSARIN_BENCH_WX
#include <wx/app.h>
#include <wx/init.h>

#include "platform/gfx/WxCanvas.h"
#endif

namespace
{

void SetUp(CPlot& plot, std::vector<float>& data, int points)
{
    // A spectrum-like curve: a noise floor with a slow ripple and narrow tones every few thousand
    // points, so that every pixel column spans real minima and maxima at any zoom.
    data.resize(static_cast<std::size_t>(points));
    std::minstd_rand random(11);
    std::uniform_real_distribution<float> noise(0.0f, 0.2f);
    for (int i = 0; i < points; ++i)
    {
        const double ripple = 0.1 * std::sin(i * 0.0007);
        const double tone = i % 4099 < 3 ? 0.5 : 0.0;
        data[static_cast<std::size_t>(i)] = static_cast<float>(0.2 + ripple + tone + noise(random));
    }
    plot.m_pData = data.data();
    plot.m_nChannels = 1;
    plot.m_dataRange.m_nPoints = points;
    plot.m_dBinWidth = 1.0;
    plot.m_viewRange.m_dXMin = 0.0;
    plot.m_viewRange.m_dXMax = points - 1;
    plot.m_viewRange.m_dYMin = 0.0;
    plot.m_viewRange.m_dYMax = 1.0;
    plot.ApplySettings();
}

// A plot over a curve of the given number of points, set up as SetUp does.
struct CurvePlot
{
    explicit CurvePlot(int points) { SetUp(plot, data, points); }
    CPlot plot;
    std::vector<float> data;
};

// New data at every paint: the data are reduced again, the layout stays.
void BM_PaintNewData(benchmark::State& state)
{
    CPlot plot;
    std::vector<float> data;
    SetUp(plot, data, static_cast<int>(state.range(0)));
    plot.m_nReductionMode = static_cast<int>(state.range(1));
    gfx::RecordingCanvas canvas(1000, 600);
    for (auto _ : state)
    {
        plot.m_bDataDirty = 1;
        canvas.Clear();
        plot.DrawCurves(canvas, 0, 0, 1000, 600);
        benchmark::DoNotOptimize(canvas.Ops().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PaintNewData)
    ->Args({20000, 5})
    ->Args({2000000, 5})
    ->Args({20000, 3})
    ->Args({2000000, 3})
    ->Unit(benchmark::kMillisecond);

// After a zoom: layout and reduction both again.
void BM_PaintNewLayout(benchmark::State& state)
{
    CPlot plot;
    std::vector<float> data;
    SetUp(plot, data, static_cast<int>(state.range(0)));
    gfx::RecordingCanvas canvas(1000, 600);
    for (auto _ : state)
    {
        plot.m_bDataDirty = 1;
        plot.m_bLayoutDirty = 1;
        canvas.Clear();
        plot.DrawCurves(canvas, 0, 0, 1000, 600);
        benchmark::DoNotOptimize(canvas.Ops().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PaintNewLayout)->Arg(20000)->Arg(2000000)->Unit(benchmark::kMillisecond);

// A zoom back and forth between the whole curve and its middle three quarters: the column layout,
// the reduction (the default largest-magnitude mode) and the statistics again at every paint.
void BM_PaintAfterZoom(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    CurvePlot curve(points);
    CPlot& plot = curve.plot;
    gfx::RecordingCanvas canvas(1000, 600);
    bool zoomed = false;
    for (auto _ : state)
    {
        zoomed = !zoomed;
        plot.m_viewRange.m_dXMin = zoomed ? points / 8.0 : 0.0;
        plot.m_viewRange.m_dXMax = zoomed ? points * 7.0 / 8.0 : points - 1.0;
        plot.m_bDataDirty = 1;
        plot.m_bLayoutDirty = 1;
        canvas.Clear();
        plot.DrawCurves(canvas, 0, 0, 1000, 600);
        benchmark::DoNotOptimize(canvas.Ops().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PaintAfterZoom)->Arg(20000)->Arg(2000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The largest-magnitude reduction of 2,000,000 points into the plot's columns. Argument 0: the
// former scan (a value taken where its magnitude is strictly larger, one point after the other),
// kept here only for the ratio; 1: the plot's ReduceColumns.
void BM_LargestMagnitudeReduction(benchmark::State& state)
{
    constexpr int kPoints = 2000000;
    CurvePlot curve(kPoints);
    CPlot& plot = curve.plot;
    const std::vector<float>& data = curve.data;
    gfx::RecordingCanvas canvas(1000, 600);
    plot.DrawCurves(canvas, 0, 0, 1000, 600);
    std::vector<gfx::Point> line(plot.m_arrPointBuffers[0]);
    std::vector<float> former(static_cast<std::size_t>(plot.m_nColumnCount));
    for (auto _ : state)
    {
        if (state.range(0))
        {
            plot.ReduceColumns(line, data, plot.m_arrReducedValues[0], plot.m_nColumnCount, 0, kPoints - 1,
                               0);
            benchmark::DoNotOptimize(line.data());
            continue;
        }
        int index = 0;
        for (int c = 1; c + 1 < plot.m_nColumnCount; ++c)
        {
            const int count = std::min(plot.m_anColumnCounts[static_cast<std::size_t>(c)], kPoints - index);
            const float* run = data.data() + index;
            float best = count > 0 ? run[0] : 0.0f;
            for (int i = 1; i < count; ++i)
                if (std::fabs(run[i]) > std::fabs(best))
                    best = run[i];
            former[static_cast<std::size_t>(c)] = best;
            index += count;
        }
        benchmark::DoNotOptimize(former.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_LargestMagnitudeReduction)->ArgName("plot")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The paint's own share without the curve statistics that every paint also computes: reducing
// the data into the columns and drawing the polyline.
void BM_ReduceAndDraw(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    CurvePlot curve(points);
    CPlot& plot = curve.plot;
    std::vector<float>& data = curve.data;
    gfx::RecordingCanvas canvas(1000, 600);
    plot.DrawCurves(canvas, 0, 0, 1000, 600);
    std::vector<gfx::Point> line(plot.m_arrPointBuffers[0]);
    for (auto _ : state)
    {
        plot.ReduceColumns(line, data, plot.m_arrReducedValues[0], plot.m_nColumnCount, 0, points - 1, 5);
        canvas.Clear();
        canvas.Polyline(
            std::span<const gfx::Point>(line).first(static_cast<std::size_t>(plot.m_nColumnCount)));
        benchmark::DoNotOptimize(canvas.Ops().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReduceAndDraw)->Arg(20000)->Arg(2000000)->Unit(benchmark::kMillisecond);

// The curve's stroke alone, as a live spectrum's paint strokes it: a polyline of 1700 points
// across a picture of 870 x 430 pixels (a noise floor jumping 5 to 40 rows from point to point, with
// a tone's peak up to near the top), stroked with the 2-pixel pen into a pixel buffer by the
// rasterizer, which covers the pixels near each segment and then blends them into the picture.
void BM_StrokeNoisyCurve(benchmark::State& state)
{
    constexpr int kWidth = 870;
    constexpr int kHeight = 430;
    constexpr int kPoints = 1700;
    std::minstd_rand random(5);
    std::uniform_real_distribution<double> noise(0.0, 40.0);
    std::vector<gfx::Point> curve(kPoints);
    for (int i = 0; i < kPoints; ++i)
    {
        const double offset = (i - 400) / 6.0;
        const double peak = 330.0 * std::exp(-offset * offset / 2.0);
        curve[static_cast<std::size_t>(i)] = gfx::Point{
            i * (kWidth - 1) / (kPoints - 1), static_cast<int>(std::lround(400.0 - noise(random) - peak))};
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight, 0xFFFFFFFFu);
    const gfx::PixelBuffer target{pixels.data(), kWidth, kHeight, kWidth};
    gfx::PolylineRasterizer rasterizer;
    for (auto _ : state)
    {
        rasterizer.Stroke(target, gfx::Rect{0, 0, kWidth, kHeight}, curve, 2, 0x1F77B4);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * (kPoints - 1));
}
BENCHMARK(BM_StrokeNoisyCurve)->Unit(benchmark::kMicrosecond);

#ifdef TESSARIN_BENCH_WX
// A whole paint in pixels: frame copy, curve and the copy to the target bitmap (under a display,
// e.g. xvfb-run).
void BM_PaintPixels(benchmark::State& state)
{
    CPlot plot;
    std::vector<float> data;
    SetUp(plot, data, static_cast<int>(state.range(0)));
    plot.m_nReductionMode = 5;
    gfx::WxBitmapCanvas target(1000, 600);
    plot.Draw(target, 0, 0, 1000, 600);
    for (auto _ : state)
    {
        plot.m_bDataDirty = 1;
        plot.Draw(target, 0, 0, 1000, 600);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same paint in pixels with the curve zoomed to a tenth of its width. Argument 1: new data at
// every paint in a fixed zoomed view (a live spectrum zoomed in: reduction and statistics again);
// 0: the data stay and the view moves between two spans of a tenth each (panning a zoomed curve:
// column layout and reduction again, the figures of the whole curve kept).
void BM_PaintPixelsZoomed(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    const bool newData = state.range(1) != 0;
    CurvePlot curve(points);
    CPlot& plot = curve.plot;
    plot.m_nReductionMode = 5;
    plot.m_viewRange.m_dXMin = points * 0.45;
    plot.m_viewRange.m_dXMax = points * 0.55;
    plot.ApplySettings();
    gfx::WxBitmapCanvas target(1000, 600);
    plot.Draw(target, 0, 0, 1000, 600);
    bool shifted = false;
    for (auto _ : state)
    {
        if (newData)
        {
            plot.m_bDataDirty = 1;
        }
        else
        {
            shifted = !shifted;
            plot.m_viewRange.m_dXMin = points * (shifted ? 0.2 : 0.45);
            plot.m_viewRange.m_dXMax = points * (shifted ? 0.3 : 0.55);
            plot.m_bLayoutDirty = 1;
        }
        plot.Draw(target, 0, 0, 1000, 600);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) / 10);
}

// The paint of a live spectrum as the measurement window shows it by default: 2048 bins of a
// 4096-point spectrum at 48 kHz (a -20 dB tone at 997 Hz over a noise floor near -95 dB, new at
// every paint) in decibels on a logarithmic frequency axis from 20 Hz to 21.4 kHz, drawn with the
// curves' 2-pixel pen on a window of 870 x 430 pixels.
void BM_PaintLiveSpectrum(benchmark::State& state)
{
    constexpr int kBins = 2048;
    constexpr double kBinWidth = 48000.0 / 4096.0;
    constexpr int kWidth = 870;
    constexpr int kHeight = 430;
    std::minstd_rand random(7);
    std::exponential_distribution<float> noise(1.0f);
    std::vector<std::vector<float>> spectra(8, std::vector<float>(kBins));
    for (std::vector<float>& spectrum : spectra)
        for (int i = 0; i < kBins; ++i)
        {
            const double offset = i * kBinWidth - 997.0;
            const double tone = 0.01 * std::exp(-offset * offset / (2.0 * kBinWidth * kBinWidth));
            spectrum[static_cast<std::size_t>(i)] = static_cast<float>(tone + 3e-10 * noise(random));
        }
    CPlot plot;
    plot.m_pData = spectra[0].data();
    plot.m_nChannels = 1;
    plot.m_dataRange.m_nPoints = kBins;
    plot.m_dataRange.m_bDecibel = 1;
    plot.m_dBinWidth = kBinWidth;
    plot.m_viewRange.m_dXMin = 20.0;
    plot.m_viewRange.m_dXMax = 21400.0;
    plot.m_viewRange.m_bXLog = 1;
    plot.m_viewRange.m_dYMin = -100.0;
    plot.m_viewRange.m_dYMax = 10.0;
    plot.ApplySettings();
    gfx::WxBitmapCanvas target(kWidth, kHeight);
    plot.Draw(target, 0, 0, kWidth, kHeight);
    std::size_t next = 0;
    for (auto _ : state)
    {
        next = (next + 1) % spectra.size();
        plot.m_pData = spectra[next].data();
        plot.m_bDataDirty = 1;
        plot.Draw(target, 0, 0, kWidth, kHeight);
    }
    state.SetItemsProcessed(state.iterations() * kBins);
}
#endif

}  // namespace

int main(int argc, char** argv)
{
#ifdef TESSARIN_BENCH_WX
    wxApp::SetInstance(new wxApp());
    int wxArgc = 1;
    char name[] = "plot_paint_bench";
    char* wxArgv[] = {name, nullptr};
    const bool wx = wxEntryStart(wxArgc, wxArgv);
    if (wx)
        benchmark::RegisterBenchmark("BM_PaintPixels", BM_PaintPixels)
            ->Arg(20000)
            ->Arg(2000000)
            ->Unit(benchmark::kMillisecond);
    if (wx)
        benchmark::RegisterBenchmark("BM_PaintPixelsZoomed", BM_PaintPixelsZoomed)
            ->ArgNames({"points", "newData"})
            ->Args({2000000, 1})
            ->Args({2000000, 0})
            ->Unit(benchmark::kMillisecond);
    if (wx)
        benchmark::RegisterBenchmark("BM_PaintLiveSpectrum", BM_PaintLiveSpectrum)
            ->Unit(benchmark::kMicrosecond);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#ifdef TESSARIN_BENCH_WX
    if (wx)
        wxEntryCleanup();
#endif
    return 0;
}
