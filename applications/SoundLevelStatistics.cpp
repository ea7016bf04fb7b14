/*
 * Turns the meters of one band analyser into decibel figures and hands them out as text.
 * AddFastLevel fills a histogram that Update draws LA95 from while the logger runs; the other
 * figures come straight from the A and C meters. The statistics and clipboard texts use the
 * figures stored by the last Update, whereas the band text reads the analyser itself. kNoLevel
 * stands for "nothing measured" all the way through.
 */
#include "applications/SoundLevelStatistics.h"

#include <algorithm>
#include <cmath>

#include "common/NumberTexts.h"
#include "dsp/BandAnalyzer.h"
#include "platform/FileReplace.h"
#include "platform/NumberFormat.h"

namespace
{

// The analyser's A- and C-weighted meters (their places do not change with the wideband set).
constexpr int kMeterA = 2;
constexpr int kMeterC = 1;
constexpr int kPercentile95 = 6;

double Db(double value)
{
    // The logarithm has no finite value at 0, so zero, negative and NaN input becomes the sentinel
    // instead.
    return value > 0.0 ? 20.0 * std::log10(value) : CSoundLevelStatistics::kNoLevel;
}

// The difference of two levels; none while either has none (a meter that has measured nothing).
double Difference(double level, double reference)
{
    return IsShownLevel(level) && IsShownLevel(reference) ? level - reference
                                                          : CSoundLevelStatistics::kNoLevel;
}

}  // namespace

CSoundLevelStatistics::CSoundLevelStatistics()
{
    ResetHistogram();
}

void CSoundLevelStatistics::AddFastLevel(double level)
{
    const double db = 20.0 * std::log10(level);
    // A level of 0 gives minus infinity and a negative one NaN; both must go before the cast to an
    // index.
    if (!std::isfinite(db))
        return;
    // A bin is 400 / 2048, about 0.195 dB wide. A linear level of 1.0 is 0 dB and lands in bin 200
    // / 400 * 2048 = 1024. Levels below -200 dB or from 200 dB up are not counted at all.
    const double position = std::floor((db - kLowest) / kSpan * kBins);
    if (position >= 0.0 && position < kBins)
    {
        ++m_histogram[static_cast<std::size_t>(position)];
        ++m_total;
    }
}

double CSoundLevelStatistics::ComputeHistogramLa95() const
{
    if (m_total == 0)
        return kNoLevel;
    // The walk starts at the loudest bin and stops where the counts passed exceed 95 % of the
    // total. With 10 counts, remaining starts at 9, so the tenth count from the top turns it
    // negative. The result is the lower edge of the bin beneath: a stop in bin 1024 gives about
    // -0.2 dB. Bin 0 has none beneath it, hence kNoLevel.
    auto remaining = static_cast<std::int64_t>(std::floor(0.95 * m_total));
    for (int k = kBins - 1; k >= 0; --k)
    {
        remaining -= m_histogram[static_cast<std::size_t>(k)];
        if (remaining < 0)
            return k == 0 ? kNoLevel : kLowest + kSpan * (k - 1) / kBins;
    }
    return kNoLevel;
}

// The export counter restarts with the histogram, while m_la95 keeps its last value.
void CSoundLevelStatistics::ResetHistogram()
{
    m_histogram.fill(0);
    m_total = 0;
    m_dataId = 0;
}

void CSoundLevelStatistics::ForgetLevels()
{
    ResetHistogram();
    // Update leaves m_la95 alone when it has no new value, so the old one must be cleared here.
    m_la95 = kNoLevel;
}

void CSoundLevelStatistics::Update(const CBandAnalyzer* analyzer, bool loggerRunning)
{
    if (!analyzer)
        return;
    const CLevelMeter& a = analyzer->m_meters[kMeterA];
    const CLevelMeter& c = analyzer->m_meters[kMeterC];
    m_laeq = Db(a.m_rmsSinceReset);
    m_lceq = Db(c.m_rmsSinceReset);
    // Needs both levels from the lines above, so it has to follow them.
    m_lceqMinusLaeq = Difference(m_lceq, m_laeq);
    m_lafteq = Db(a.m_taktLevel);
    m_lcpeak = Db(c.GetPeak());
    m_lafmax = Db(a.m_maxFastLevel);
    m_lafteqMinusLaeq = a.m_taktRatio > 0.0 ? Db(a.m_taktRatio) : Difference(m_lafteq, m_laeq);
    // A loaded run's samples count at the rate it was logged at, whatever the input's rate is now.
    const double rate = analyzer->GetCountedSampleRate();
    m_seconds = rate > 0.0 ? static_cast<double>(a.m_sampleCount) / rate : 0.0;
    // In either branch LA95 keeps its previous value until a new one exists: a nonempty histogram
    // during a run, otherwise a percentile above -200 dB.
    if (loggerRunning)
    {
        if (m_total > 0)
            m_la95 = ComputeHistogramLa95();
    }
    else if (const double own = Db(a.m_percentiles[kPercentile95]); own > kLowest)
        m_la95 = own;
}

std::string CSoundLevelStatistics::StatisticsText() const
{
    std::string text = ClipboardText();
    // Erasing the carriage return leaves the line feed at the same place, so the search goes on
    // one further.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1))
        text.erase(at, 1);
    std::string id = platform::FormatC("Data ID \t%i\n", m_dataId);
    return text + id;
}

std::string CSoundLevelStatistics::ClipboardText() const
{
    const struct
    {
        const char* name;
        double value;
    } lines[] = {{"LAeq", m_laeq},
                 {"LCeq", m_lceq},
                 {"LCeq-LAeq", m_lceqMinusLaeq},
                 {"LAFteq", m_lafteq},
                 {"LCpeak", m_lcpeak},
                 {"LAFmax", m_lafmax},
                 {"LAFteq-LAeq", Difference(m_lafteq, m_laeq)},
                 {"LA95", m_la95}};
    std::string text;
    for (const auto& line : lines)
        text += platform::FormatC("%s \t%s\r\n", line.name, FormatDb(line.value).c_str());
    ApplyDecimalComma(text);
    return text;
}

std::string CSoundLevelStatistics::BandText(const CBandAnalyzer* analyzer)
{
    std::string text;
    if (!analyzer || analyzer->m_bandCount < 1 || analyzer->m_bandCount > 255)
        return text;
    for (int b = 0; b < analyzer->m_bandCount; ++b)
    {
        const CLevelMeter* meter = analyzer->m_bandMeters[static_cast<std::size_t>(b)].get();
        // A missing meter counts as 1e-99, which prints as -1980.0 dB; the same floor keeps the
        // logarithm finite for a level of 0.
        const double level = meter ? meter->GetLevel(kLevelFast) : 1e-99;
        std::string line =
            platform::FormatC("%.1fHz\t%.1fdB\n", analyzer->m_bandCenters[static_cast<std::size_t>(b)],
                              20.0 * std::log10(std::max(level, 1e-99)));
        ApplyDecimalComma(line);
        text += line;
    }
    return text;
}

bool CSoundLevelStatistics::Export(const CBandAnalyzer* analyzer, const std::string& fileName)
{
    if (m_exportInterval <= 0.0 || fileName.empty())
        return false;
    // The band file is optional: its failure is ignored, and only the statistics file decides the
    // result and the counter.
    if (const std::string bands = BandText(analyzer); !bands.empty())
        platform::ReplaceFileAtomically(fileName + "_RTA", bands);
    if (!platform::ReplaceFileAtomically(fileName, StatisticsText()))
        return false;
    // Raised after the write, so the first file after a reset carries ID 0 and a failed write does
    // not use up a number.
    ++m_dataId;
    return true;
}

void CSoundLevelStatistics::FitSize(int baseWidth, int baseHeight, int factor, int screenWidth,
                                    int screenHeight, int& width, int& height)
{
    width = baseWidth * factor;
    height = baseHeight * factor;
    if (width <= 0 || height <= 0)
        return;
    // The 1.0 keeps the window from growing to fill the screen. For 400 x 300 at factor 4 on a
    // 1280 x 1024 screen, 1600 x 1200 shrinks by min(1, 0.8, 0.853) to 1280 x 960.
    const double shrink =
        std::min({1.0, static_cast<double>(screenWidth) / width, static_cast<double>(screenHeight) / height});
    width = static_cast<int>(std::floor(width * shrink));
    height = static_cast<int>(std::floor(height * shrink));
}
