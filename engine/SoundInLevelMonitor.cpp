// The level monitor and the band analysers that feed it and the level loggers.
#include "engine/SoundIn.h"

#include "engine/FileInputSource.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace
{

// A band limit of the level monitor's frequency range as the band analysers take it: its absolute
// value; one that is no frequency (zero, not finite) leaves the analysers' default.
double BandLimit(double frequency, double fallback)
{
    const double limit = std::fabs(frequency);
    return std::isfinite(limit) && limit > 0.0 ? limit : fallback;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Level monitor

void CSoundIn::UpdateMonitorWeightings()
{
    for (int mode = 0; mode < static_cast<int>(m_monitorWeightings.size()); ++mode)
    {
        CWeightingTable& table = m_monitorWeightings[static_cast<std::size_t>(mode)];
        table.m_dSampleRate = m_nSampleRate;
        table.m_nCount = m_nFftSize / 2;
        table.m_nType = mode;
        table.Update();  // rebuilds only when something changed: at open, never on the analysis thread
    }
}

void CSoundIn::UpdateLevelHistory()
{
    if (m_nLevelMonitorMode == 0 || m_nLevelHistoryLength <= 0 || !m_levelOutputs[0])
        return;
    UpdateMonitorWeightings();
    m_levelMonitor.m_dShortTime = m_dLevelShortTime;
    m_levelMonitor.m_dLongTime = m_dLevelLongTime;
    const int channels = std::clamp(m_ring.GetChannels(), 0, kMaxChannels);
    if (channels <= 0)
        return;
    // The outputs fill on the delivering thread: what waits is copied out under its lock, at most
    // a step's worth (the rest waits for the next block).
    int steps = 0;
    {
        std::lock_guard lock(m_inputLock);
        steps = std::min({m_levelOutputs[0]->GetCount(), kLevelValuesPerStep,
                          static_cast<int>(m_levelValues.size() / static_cast<std::size_t>(channels))});
        for (int c = 0; c < channels && steps > 0; ++c)
        {
            float* values =
                m_levelValues.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(steps);
            CFloatRingBuffer* output = m_levelOutputs[static_cast<std::size_t>(c)];
            const int available = output ? std::min(output->GetCount(), steps) : 0;
            if (available > 0)
                output->Read(values, available);
            std::fill(values + available, values + steps, 0.0f);
        }
    }
    std::array<float, kMaxChannels> values{};
    for (int step = 0; step < steps && m_nLevelMonitorMode == 1; ++step)
    {
        for (int c = 0; c < channels; ++c)
            values[static_cast<std::size_t>(c)] =
                m_levelValues[static_cast<std::size_t>(c) * static_cast<std::size_t>(steps) +
                              static_cast<std::size_t>(step)];
        m_levelMonitor.AddValues(
            std::span<const float>(values.data(), static_cast<std::size_t>(channels)),
            std::span<const int>(m_bChannelEnabled.data(), static_cast<std::size_t>(channels)),
            m_dLevelInterval);
    }
}

bool CSoundIn::SetupBandAnalyzers()
{
    const int channels = std::clamp(m_nAnalysisChannels, 0, kMaxChannels);
    m_levelOutputs.fill(nullptr);
    // The values come a whole fraction of the monitor's averaging time apart (at most the band time
    // constant), so each of its history points averages exactly that time.
    const double longest = std::max(m_dBandTimeConstant, 0.001);
    const std::int64_t valuesPerStep = CLevelMonitor::ValuesPerAveragingTime(m_dLevelShortTime, longest);
    const bool averaging = std::isfinite(m_dLevelShortTime) && m_dLevelShortTime > 0.0;
    const double timeConstant =
        averaging ? std::max(m_dLevelShortTime / static_cast<double>(valuesPerStep), 0.001) : longest;
    m_levelMonitor.m_nValuesPerStep = valuesPerStep;
    for (int c = 0; c < channels; ++c)
    {
        std::unique_ptr<CBandAnalyzer>& analyzer = m_bandAnalyzers[static_cast<std::size_t>(c)];
        try
        {
            if (!analyzer)
                analyzer = std::make_unique<CBandAnalyzer>();
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        analyzer->m_sampleRate = m_nSampleRate;
        // Given anew at every set-up: Configure lowers limits that do not fit below half the rate in
        // place, and a lower rate must not keep the limits of a higher one.
        analyzer->m_minFrequency = BandLimit(m_dLevelMinFrequency, CBandAnalyzer::kDefaultMinFrequency);
        analyzer->m_maxFrequency = BandLimit(m_dLevelMaxFrequency, CBandAnalyzer::kDefaultMaxFrequency);
        analyzer->m_bandsPerOctave = std::max(m_nBandAnalyzerMode, 0);
        analyzer->m_displayWeighting = m_nWeightingType;
        analyzer->m_energyTrace.m_interval = timeConstant;
        // The level monitor reads the trace: it weighs with the monitor's own weighting, not the
        // display's.
        analyzer->m_energyTrace.m_weighting = m_nLevelWeighting;
        analyzer->SetLogger(m_levelLoggers[static_cast<std::size_t>(c)]);
        analyzer->Configure();
        m_levelOutputs[static_cast<std::size_t>(c)] = &analyzer->m_energyTrace.m_ring;
    }
    if (channels > 0 && m_bandAnalyzers[0])
        m_dLevelInterval = m_bandAnalyzers[0]->m_energyTrace.m_actualInterval;
    return true;
}

void CSoundIn::SetLevelLogger(int channel, CLevelLoggerPort* logger)
{
    if (channel < 0 || channel >= kMaxChannels)
        return;
    const std::size_t c = static_cast<std::size_t>(channel);
    m_levelLoggers[c] = logger;
    if (m_bandAnalyzers[c])
        m_bandAnalyzers[c]->SetLogger(logger);
}

CLevelLoggerPort* CSoundIn::GetLevelLogger(int channel) const
{
    return channel >= 0 && channel < kMaxChannels ? m_levelLoggers[static_cast<std::size_t>(channel)]
                                                  : nullptr;
}

CBandAnalyzer* CSoundIn::GetBandAnalyzer(int channel) const
{
    return channel >= 0 && channel < kMaxChannels ? m_bandAnalyzers[static_cast<std::size_t>(channel)].get()
                                                  : nullptr;
}

bool CSoundIn::BandAnalyzerFed(int c) const
{
    const CBandAnalyzer* analyzer = m_bandAnalyzers[static_cast<std::size_t>(c)].get();
    if (!analyzer)
        return false;
    return BandAnalyzersShown() || analyzer->m_loggingActive.load(std::memory_order_relaxed) ||
           (c == 0 && m_nFirstAnalyzerReaders.load(std::memory_order_relaxed) > 0);
}

bool CSoundIn::BandAnalyzersInUse() const
{
    for (int c = 0; c < kMaxChannels; ++c)
        if (BandAnalyzerFed(c))
            return true;
    return false;
}

bool CSoundIn::EnsureHistoryBuffers()
{
    return m_levelMonitor.EnsureHistoryBuffers(std::clamp(m_nAnalysisChannels, 1, kMaxChannels),
                                               m_nLevelHistoryLength);
}

void CSoundIn::ResetChannelStatistics()
{
    m_levelMonitor.Reset();
    for (int c = 0; c < std::clamp(m_nAnalysisChannels, 0, kMaxChannels); ++c)
        if (CBandAnalyzer* analyzer = m_bandAnalyzers[static_cast<std::size_t>(c)].get())
            analyzer->ResetLevels();
}
