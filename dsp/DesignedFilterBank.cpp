/*
 * Carries per-channel settings from the public arrays into filters that then rework one shared
 * buffer in turn. Edited settings or a new sample rate reach the filters only through Configure,
 * whereas the count and the enable switch act at the next Process.
 */
#include "dsp/DesignedFilterBank.h"

#include <algorithm>

CDesignedFilterBank::CDesignedFilterBank()
{
    // Borrows the single filter's own defaults, order 2 and 0.5 dB ripple among them, so the two
    // cannot drift apart.
    const CDesignedFilter defaults;
    m_nDesignKind.fill(defaults.m_nDesignKind);
    m_nOrder.fill(defaults.m_nOrder);
    m_dRippleDb.fill(defaults.m_dRippleDb);
}

CDesignedFilterBank::~CDesignedFilterBank() = default;

int CDesignedFilterBank::ChannelsInUse() const
{
    // The count is a public field, so it is bounded before it indexes the arrays: 70 gives 64, -1
    // gives 0.
    return std::clamp(m_nCount, 0, kMaxChannels);
}

void CDesignedFilterBank::Configure()
{
    for (int channel = 0; channel < ChannelsInUse(); ++channel)
    {
        if (!m_pFilters[channel])
            m_pFilters[channel] = std::make_unique<CDesignedFilter>();
        CDesignedFilter& filter = *m_pFilters[channel];
        // Must be compared before the copies below, which would make every pair equal.
        const bool changed =
            filter.m_nOrder != m_nOrder[channel] || filter.m_dLowCorner != m_dLowCorner[channel] ||
            filter.m_dHighCorner != m_dHighCorner[channel] || filter.m_dRippleDb != m_dRippleDb[channel] ||
            filter.m_nDesignKind != m_nDesignKind[channel];
        filter.m_dSampleRate = m_dSampleRate;
        filter.m_nOrder = m_nOrder[channel];
        filter.m_dLowCorner = m_dLowCorner[channel];
        filter.m_dHighCorner = m_dHighCorner[channel];
        filter.m_dRippleDb = m_dRippleDb[channel];
        filter.m_nDesignKind = m_nDesignKind[channel];
        // The filter follows only its rate by itself; new corners must not wait for a change of rate.
        if (changed)
            filter.m_dDesignedRate = -1.0;
    }
}

void CDesignedFilterBank::Reset()
{
    // Covers filters beyond the current count too, so a channel brought back later starts without
    // old history.
    for (std::unique_ptr<CDesignedFilter>& filter : m_pFilters)
        if (filter)
            filter->Reset();
}

void CDesignedFilterBank::ScaleHistory(double factor)
{
    for (std::unique_ptr<CDesignedFilter>& filter : m_pFilters)
        if (filter)
            filter->ScaleHistory(factor);
}

void CDesignedFilterBank::Process(float* samples, int count)
{
    if (!m_bEnabled)
        return;
    for (int channel = 0; channel < ChannelsInUse(); ++channel)
    {
        // A channel added since the last Configure may have no filter yet; the block passes it
        // unchanged.
        if (m_pFilters[channel])
            m_pFilters[channel]->Process(samples, count);
    }
}
