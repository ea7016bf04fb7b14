#include "engine/BlockLevelHistory.h"

#include <algorithm>

void CBlockLevelHistory::Record(std::int64_t block, std::span<const double> meanSquares)
{
    std::unique_lock lock(m_lock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    Row& row = m_rows[m_nNext];
    row.block = block;
    row.meanSquares.fill(0.0);
    std::copy_n(meanSquares.begin(), std::min<std::size_t>(meanSquares.size(), kChannels),
                row.meanSquares.begin());
    m_nNext = (m_nNext + 1) % kCapacity;
    m_nCount = std::min(m_nCount + 1, kCapacity);
}

std::vector<CBlockLevelHistory::Entry> CBlockLevelHistory::Since(int channel, std::int64_t after) const
{
    std::vector<Entry> entries;
    if (channel < 0 || channel >= kChannels)
        return entries;
    // Allocated before the lock: the analysis thread leaves a block out while a reader holds it.
    entries.reserve(kCapacity);
    std::lock_guard lock(m_lock);
    const std::size_t oldest = (m_nNext + kCapacity - m_nCount) % kCapacity;
    for (std::size_t i = 0; i < m_nCount; ++i)
    {
        const Row& row = m_rows[(oldest + i) % kCapacity];
        if (row.block > after)
            entries.push_back({row.meanSquares[static_cast<std::size_t>(channel)], row.block});
    }
    return entries;
}
