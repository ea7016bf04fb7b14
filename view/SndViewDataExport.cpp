// "Export data": the current spectrum, or the band centres and levels of a band display, as text,
// and the measurement header the result files share.
#include "view/SndView.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>

#include "display/settings/ViewSettings.h"
#include "dsp/BandAnalyzer.h"
#include "dsp/FrequencyWeighting.h"
#include "engine/SoundIn.h"
#include "platform/FileReplace.h"
#include "platform/NumberFormat.h"
#include "view/ViewFrame.h"
#include "view/ViewModes.h"

namespace
{

// A level as the exported files write it; one that is not there (no power: log10(0)) is "--".
std::string LevelText(double level)
{
    return std::isfinite(level) ? platform::FormatC("%f", level) : std::string("--");
}

}  // namespace

void WriteMeasurementHeader(const CSndView& view, std::FILE* file)
{
    const CSoundIn& engine = view.GetEngine();
    char when[256] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(when, sizeof(when), "%A, %B %d, %Y %c", &local);
    std::fprintf(file, "%s\nSamplerate=%i;  FFT length=%i\n", when, engine.m_nSampleRate, engine.m_nFftSize);
    std::fprintf(file, "Average=%i\n", engine.m_nAverageCount);
    std::fprintf(file, "Window type=%s; Weighting=%s\n", engine.m_strWindowName.c_str(),
                 GetWeightingName(engine.m_nWeightingType).c_str());
    std::fputs(engine.m_bDcBlock ? "DC filter on\n" : "DC filter off\n", file);
}

void CSndView::WriteBandCenterRow(std::FILE* file, std::span<const double> centres)
{
    std::fputs("inband_level[dB]\t", file);
    for (const double centre : centres)
        std::fprintf(file, "%.1fHz\t", centre);
    std::fputs("\n", file);
}

void CSndView::WriteBandLevelRow(std::FILE* file, double inbandLevel, int channels, int bands,
                                 std::span<const double> powers)
{
    std::fprintf(file, "%s\t", LevelText(inbandLevel).c_str());
    if (channels > 1)
        std::fputs("\n", file);
    for (int i = 0; i < channels; ++i)
    {
        if (channels > 1)
            std::fprintf(file, "ch %i:", i);
        for (int j = 0; j < bands; ++j)
        {
            const std::size_t k =
                static_cast<std::size_t>(i) * static_cast<std::size_t>(bands) + static_cast<std::size_t>(j);
            std::fprintf(file, "%s\t",
                         LevelText(k < powers.size() ? 10.0 * std::log10(powers[k]) : 0.0).c_str());
        }
        if (channels > 1)
            std::fputs("\n", file);
    }
}

void CSndView::WriteSpectrumText(std::FILE* file)
{
    const CPlot& plot = *m_pPlot;
    const int points = plot.m_dataRange.m_nPoints;
    const int channels = plot.m_nChannels;
    const int stride = plot.m_nStride > 0 ? plot.m_nStride : points;
    const auto channel = [&](int c) -> const float*
    {
        if (c >= channels)
            return nullptr;
        if (plot.m_pData)
            return plot.m_pData + static_cast<std::ptrdiff_t>(c) * stride;
        return plot.m_arrChannelData[static_cast<std::size_t>(c)];
    };
    const float* first = channel(0);
    if (!first)
        return;
    const float* second = channel(1);
    const std::string unit = GetExportXUnit();
    // Every point at its x on the plot's axis (the bin's frequency, the sample's time, the block's
    // time of a level course) and in dB as the plot draws it: powers of a spectrum with 10·log10,
    // the amplitudes of a level course with 20·log10.
    const CPlotRange& range = plot.m_dataRange;
    const bool db = range.m_bDecibel != 0;
    const auto value = [&](float v)
    { return db ? range.m_dLogFactor * std::log10(static_cast<double>(v)) + range.m_dLogOffset : v; };
    // A point without a value (NaN: a band without a figure) is left out, as the plot leaves it
    // out; beside a value of the other curve it reads "--", as a level of no power does.
    const auto text = [&](float v) { return std::isnan(v) ? std::string("--") : LevelText(value(v)); };
    for (int i = 0; i < points; ++i)
    {
        const double x = plot.GetXValue(i);
        if (std::isnan(first[i]) && (!second || std::isnan(second[i])))
            continue;
        if (second)
            std::fprintf(file, "%f %s %s %s \n", x, unit.c_str(), text(first[i]).c_str(),
                         text(second[i]).c_str());
        else
            std::fprintf(file, "%f %s\n", x, text(first[i]).c_str());
    }
}

std::string CSndView::GetExportXUnit() const
{
    const int mode = GetViewMode();
    if (!IsTimeAxis())
        return GetXUnit(mode);
    // A time axis names its unit in its title ("Time [ms]", "Time [min]").
    const std::string title = GetXTitle(mode);
    const std::size_t open = title.rfind('[');
    const std::size_t close = title.find(']', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos || close <= open + 1)
        return "ms";
    return title.substr(open + 1, close - open - 1);
}

void CSndView::OnExportData()
{
    if (!m_pWindow)
        return;
    ExportValues values;
    values.m_bIncludeHeader = m_bExportHeader;
    if (!m_pWindow->EditExport(values))
        return;
    m_bExportHeader = values.m_bIncludeHeader;
    // The export is written beside an old file and replaces it only when complete.
    WriteResultFile(values.m_strFileName,
                    [this](std::FILE* file)
                    {
                        WriteExportText(file);
                        return true;
                    });
}

void CSndView::WriteExportText(std::FILE* file)
{
    if (m_bExportHeader)
    {
        WriteMeasurementHeader(*this, file);
        std::fputs("\n", file);
    }
    const int bands = m_pSettings ? m_pSettings->m_nBandsPerOctave : 0;
    if (bands <= 0 || GetViewMode() != viewmode::kBands)
        WriteSpectrumText(file);
    else
    {
        // The band display's bands: the meters hold RMS values, the rows powers.
        const CBandAnalyzer* first = m_engine.GetBandAnalyzer(0);
        const int count = first ? std::clamp(static_cast<int>(first->m_bandCount), 0,
                                             static_cast<int>(m_adBandCentres.size()))
                                : 0;
        const int channels = std::clamp(m_pPlot->m_nChannels, 1, CPlot::kMaxChannels);
        std::vector<double> powers(static_cast<std::size_t>(channels) * static_cast<std::size_t>(count));
        for (int c = 0; c < channels; ++c)
            for (int b = 0; b < count; ++b)
            {
                const std::size_t from =
                    static_cast<std::size_t>(c) * CPlot::kMaxBands + static_cast<std::size_t>(b);
                const double rms = from < m_adBandLevels.size() ? m_adBandLevels[from] : 0.0;
                powers[static_cast<std::size_t>(c * count + b)] = rms * rms;
            }
        WriteBandCenterRow(file,
                           std::span<const double>(m_adBandCentres.data(), static_cast<std::size_t>(count)));
        WriteBandLevelRow(file, m_publishedRecord.m_adInbandLevel[0], channels, count, powers);
    }
}
