// The trigger's settings and state, and the resets of the statistics that a trigger restarts.
#include "engine/SoundIn.h"

#include "engine/FileInputSource.h"
#include "engine/SoundInInternal.h"
#include "texts/TextTable.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace
{
constexpr int kTextLevel = 1000026;
constexpr int kTextOff = 1000028;
constexpr int kTextSlope = 1000029;
}  // namespace

using soundin::Zero;

// ---------------------------------------------------------------------------------------------
// Trigger and statistics

int CSoundIn::GetTriggerState()
{
    std::lock_guard lock(m_inputLock);
    return m_nTriggerState;
}

bool CSoundIn::IsHeldBlockPublished()
{
    std::lock_guard lock(m_inputLock);
    // Equal, not at least: while the trigger holds, the intake goes on writing the ring, and an
    // analysis that comes later than the ring's slack finds the captured frames overwritten and
    // reads newer ones, which are not the capture.
    return m_nTriggerState == kTriggerHeld && m_nHeldBlockEnd >= 0 &&
           m_nPublishedBlockEnd.load() == m_nHeldBlockEnd;
}

CSoundIn::BlockStatisticsRecord CSoundIn::GetPublishedBlockStatistics(int channel) const
{
    if (channel < 0 || channel >= kMaxChannels)
        return {};
    return GetDisplaySnapshot()->blockFigures[static_cast<std::size_t>(channel)];
}

bool CSoundIn::IsTriggerArmed() const
{
    return (m_bScopeMode || m_bTriggerScopeOnly == 0) && m_nTriggerRepeat >= 0 &&
           m_nTriggerMode != kTriggerOff;
}

std::string CSoundIn::GetTriggerModeName() const
{
    switch (m_nTriggerMode)
    {
        case kTriggerOff:
            return GetText(kTextOff);
        case kTriggerLevel:
            return GetText(kTextLevel);
        case kTriggerSlope:
            return GetText(kTextSlope);
        case kTriggerRms:
            return "RMS";
        default:
            return "";
    }
}

void CSoundIn::SetTriggerDefaults()
{
    {
        std::lock_guard lock(m_inputLock);
        // The offset stays: the trigger dialog sets it with the placement of the display.
        const int offset = m_nTriggerOffset;
        static_cast<CSoundInTriggerSettings&>(*this) = {};
        m_nTriggerOffset = offset;
    }
    ResetTrigger();
}

CSoundIn::TriggerSettings CSoundIn::GetTriggerSettings()
{
    std::lock_guard lock(m_inputLock);
    return {m_nTriggerMode,     m_dTriggerLevel,  m_nTriggerChannel,   m_nTriggerSlope,
            m_bTriggerNegative, m_nTriggerRepeat, m_bTriggerScopeOnly, m_nTriggerOffset};
}

void CSoundIn::SetTriggerSettings(const TriggerSettings& settings)
{
    std::lock_guard lock(m_inputLock);
    m_nTriggerMode = settings.mode;
    m_dTriggerLevel = settings.level;
    m_nTriggerChannel = settings.channel;
    m_nTriggerSlope = settings.slope;
    m_bTriggerNegative = settings.negative;
    m_nTriggerRepeat = settings.repeat;
    m_bTriggerScopeOnly = settings.scopeOnly;
    m_nTriggerOffset = settings.offsetFrames;
    ResetTriggerLocked();
}

void CSoundIn::ResetTrigger()
{
    std::lock_guard lock(m_inputLock);
    ResetTriggerLocked();
}

void CSoundIn::ResetTriggerLocked()
{
    m_nTriggerState = kTriggerSearching;
    m_nTriggeredBlocks = 0;
    m_nHeldBlockEnd = -1;
    m_nTriggerConfirm = 0;
    if (m_nTriggerMode == kTriggerRms)
        m_dTriggerPower = m_dTriggerLevel * m_dTriggerLevel * (m_bTriggerNegative ? 100.0 : 0.01);
}

void CSoundIn::ResetTriggerAndStatistics()
{
    ResetTrigger();
    ResetStatistics();
}

void CSoundIn::ResetStatistics()
{
    {
        std::lock_guard lock(m_inputLock);
        ResetStatisticsLocked();
    }
    // Without an analysis thread nobody else touches the averages: clear them here.
    // Not from the triggered collections: every triggered block belongs to the time-average group.
    m_bRestartTimeAverage.store(true);
    if (!m_bAnalysisAlive.load() && m_bClearAverages.exchange(false))
        ClearAnalysisResults();
}

void CSoundIn::ClearAnalysisResults()
{
    Zero(m_averageBuffer);
    for (auto& s : m_blockStatistics)
        s = BlockStatisticsRecord{};
    std::lock_guard lock(m_displayLock);
    Zero(m_fourthDisplay);
    m_nDisplayAverageCount = 0;
    m_publishedBlockStatistics.fill(BlockStatisticsRecord{});
    PublishDisplaySnapshot();
}

void CSoundIn::ResetStatisticsLocked()
{
    for (auto& s : m_statistics)
        s = ChannelStatistics{};
    m_conditioning.ResetPeaks();
    m_nCollectedBlocks.store(0);
    m_nCollectedFrames.store(0);
    m_nAverageProgress.store(0);
    // The average buffer and the block statistics belong to the analysis thread, the fourth
    // display buffer and the display-average count to the display lock, which the intake never
    // takes: the analysis thread clears them before its next block.
    m_bClearAverages.store(true);
}
