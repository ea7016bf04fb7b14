#include "display/Impulse3DView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

#include "dsp/Fft.h"
#include "platform/NumberFormat.h"

namespace
{

constexpr int kFftSize = 8192;
constexpr double kHighestFrequency = 20000.0;
// Depth and height of the surface against its width (the frequency axis spans -1 to 1).
constexpr double kDepth = 0.8;
constexpr double kHeight = 0.7;
constexpr int kMargin = 30;

struct Projection
{
    double cosAz, sinAz, cosEl, sinEl;
    double scale = 1.0, centreX = 0.0, centreY = 0.0;

    // Screen offsets before fitting: x to the right, y up; depth grows away from the viewer.
    void Rotate(double x, double y, double z, double& screenX, double& screenY, double& depth) const
    {
        const double rx = x * cosAz - z * sinAz;
        const double rz = x * sinAz + z * cosAz;
        screenX = rx;
        screenY = y * cosEl + rz * sinEl;
        depth = rz * cosEl - y * sinEl;
    }
    gfx::Point ToScreen(double x, double y, double z) const
    {
        double sx = 0.0, sy = 0.0, depth = 0.0;
        Rotate(x, y, z, sx, sy, depth);
        return {static_cast<int>(std::lround(centreX + sx * scale)),
                static_cast<int>(std::lround(centreY - sy * scale))};
    }
};

}  // namespace

void CImpulse3DView::SetResponse(const float* samples, int count, double sampleRate)
{
    if (samples != m_pSamples || count != m_nCount || sampleRate != m_dRate)
        m_bSetupPending = 1;
    m_pSamples = samples;
    m_nCount = count;
    m_dRate = sampleRate;
}

void CImpulse3DView::Turn(double azimuth, double elevation)
{
    m_dAzimuth = std::remainder(m_dAzimuth + azimuth, 360.0);
    m_dElevation = std::clamp(m_dElevation + elevation, 5.0, 85.0);
}

void CImpulse3DView::ComputeRows()
{
    m_bSetupPending = 0;
    m_rows.clear();
    m_rowTimes.clear();
    m_frequencies.clear();
    if (!m_pSamples || m_nCount <= 0 || !(m_dRate > 0.0))
        return;
    const double highest = std::min(kHighestFrequency, 0.5 * m_dRate * 0.95);
    for (int i = 0; i < kPoints; ++i)
        m_frequencies.push_back(static_cast<float>(
            kLowestFrequency * std::pow(highest / kLowestFrequency, static_cast<double>(i) / (kPoints - 1))));

    // The rows start at the response's strongest sample and end a transform length later.
    int onset = 0;
    for (int i = 1; i < m_nCount; ++i)
        if (std::fabs(m_pSamples[i]) > std::fabs(m_pSamples[onset]))
            onset = i;
    const int end = std::min(m_nCount, onset + kFftSize);
    const int step = std::max(1, (end - onset) / (2 * kRows));
    std::vector<float> buffer(kFftSize);
    std::vector<std::vector<double>> powers;
    double reference = 0.0;
    for (int row = 0; row < kRows; ++row)
    {
        const int start = onset + row * step;
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        if (start < end)
            std::copy(m_pSamples + start, m_pSamples + end, buffer.begin());
        ComputePowerSpectrum(buffer.data(), kFftSize);
        std::vector<double> levels(kPoints);
        for (int i = 0; i < kPoints; ++i)
        {
            // The strongest bin between this point and the next.
            const double binWidth = m_dRate / kFftSize;
            const int first =
                std::clamp(static_cast<int>(std::lround(m_frequencies[i] / binWidth)), 1, kFftSize / 2 - 1);
            const double next = i + 1 < kPoints ? m_frequencies[i + 1] : m_frequencies[i];
            const int last =
                std::clamp(static_cast<int>(std::lround(next / binWidth)) - 1, first, kFftSize / 2 - 1);
            double power = 0.0;
            for (int k = first; k <= last; ++k)
                power = std::max(power, static_cast<double>(buffer[k]));
            levels[i] = power;
        }
        if (row == 0)
            reference = *std::max_element(levels.begin(), levels.end());
        powers.push_back(std::move(levels));
        m_rowTimes.push_back((start - onset) / m_dRate);
    }
    for (const std::vector<double>& levels : powers)
    {
        std::vector<float> row(kPoints);
        for (int i = 0; i < kPoints; ++i)
        {
            const double db =
                levels[i] > 0.0 && reference > 0.0 ? 10.0 * std::log10(levels[i] / reference) : -1000.0;
            row[i] = static_cast<float>(
                std::clamp(db, static_cast<double>(m_fLevelMin), static_cast<double>(m_fLevelMax)));
        }
        m_rows.push_back(std::move(row));
    }
}

void CImpulse3DView::Draw(gfx::Canvas& canvas, int left, int top, int right, int bottom,
                          gfx::Color background, gfx::Color lines, gfx::Color text)
{
    if (m_bSetupPending)
        ComputeRows();
    canvas.FillRect({left, top, right, bottom}, background);
    canvas.SetFont(gfx::Font{"Arial", 12, false});
    canvas.SetTextColor(text);
    canvas.SetTextBackground(gfx::kTransparentText);
    if (m_rows.empty())
    {
        canvas.DrawText("No impulse response", {left, top, right, bottom}, gfx::Align::Centre);
        return;
    }
    Projection view{
        std::cos(m_dAzimuth * std::numbers::pi / 180.0), std::sin(m_dAzimuth * std::numbers::pi / 180.0),
        std::cos(m_dElevation * std::numbers::pi / 180.0), std::sin(m_dElevation * std::numbers::pi / 180.0)};
    // Fit the box of the surface into the rectangle.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (double x : {-1.0, 1.0})
        for (double y : {0.0, kHeight})
            for (double z : {-kDepth, kDepth})
            {
                double sx = 0.0, sy = 0.0, depth = 0.0;
                view.Rotate(x, y, z, sx, sy, depth);
                minX = std::min(minX, sx);
                maxX = std::max(maxX, sx);
                minY = std::min(minY, sy);
                maxY = std::max(maxY, sy);
            }
    const double width = std::max(1, right - left - 2 * kMargin);
    const double height = std::max(1, bottom - top - 2 * kMargin);
    view.scale = std::min(width / (maxX - minX), height / (maxY - minY));
    view.centreX = left + kMargin + (width - (maxX + minX) * view.scale) / 2.0;
    view.centreY = top + kMargin + (height + (maxY + minY) * view.scale) / 2.0;

    const int rows = static_cast<int>(m_rows.size());
    const auto xOf = [](int point) { return -1.0 + 2.0 * point / (kPoints - 1); };
    const auto zOf = [rows](int row) { return rows > 1 ? -kDepth + 2.0 * kDepth * row / (rows - 1) : 0.0; };
    const double range = m_fLevelMax - m_fLevelMin;
    const auto yOf = [&](float level) { return kHeight * (level - m_fLevelMin) / range; };

    // The floor and its labels.
    canvas.SetPen(gfx::Pen{text, 1, gfx::PenStyle::Solid});
    const std::array<gfx::Point, 5> floor{view.ToScreen(-1, 0, -kDepth), view.ToScreen(1, 0, -kDepth),
                                          view.ToScreen(1, 0, kDepth), view.ToScreen(-1, 0, kDepth),
                                          view.ToScreen(-1, 0, -kDepth)};
    canvas.Polyline(floor);
    const auto label = [&](const std::string& words, gfx::Point at) {
        canvas.DrawText(words, {at.x - 60, at.y + 2, at.x + 60, at.y + 16}, gfx::Align::Centre);
    };
    // Rows from the farthest to the nearest, each covering what lies behind it.
    std::vector<int> order(static_cast<std::size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> depths(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row)
    {
        double sx = 0.0, sy = 0.0;
        view.Rotate(0.0, 0.0, zOf(row), sx, sy, depths[static_cast<std::size_t>(row)]);
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) { return depths[a] > depths[b]; });
    canvas.SetPen(gfx::Pen{lines, 1, gfx::PenStyle::Solid});
    canvas.SetBrush(gfx::Brush{background, false});
    std::vector<gfx::Point> outline;
    for (int row : order)
    {
        const std::vector<float>& levels = m_rows[static_cast<std::size_t>(row)];
        const double z = zOf(row);
        outline.clear();
        for (int i = 0; i < kPoints; ++i)
            outline.push_back(view.ToScreen(xOf(i), yOf(levels[i]), z));
        outline.push_back(view.ToScreen(1.0, 0.0, z));
        outline.push_back(view.ToScreen(-1.0, 0.0, z));
        canvas.Polygon(outline);
    }

    // The labels last, over the surface.
    label(platform::FormatC("%.0f Hz", m_frequencies.front()), floor[0]);
    label(platform::FormatC("%.0f kHz", m_frequencies.back() / 1000.0), floor[1]);
    label(platform::FormatC("%.1f ms", 1000.0 * m_rowTimes.back()), floor[2]);
    const gfx::Point topFront = view.ToScreen(-1, kHeight, -kDepth);
    canvas.MoveTo(floor[0].x, floor[0].y);
    canvas.LineTo(topFront.x, topFront.y);
    label(platform::FormatC("%.0f dB", m_fLevelMax), {topFront.x, topFront.y - 16});
}
