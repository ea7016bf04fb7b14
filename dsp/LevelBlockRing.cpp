#include "dsp/LevelBlockRing.h"

#include <new>

bool CLevelBlockRing::Allocate(int capacity, int recordsPerBlock)
{
    m_capacity = 0;
    m_recordsPerBlock = 0;
    m_written.store(0);
    m_read.store(0);
    if (capacity <= 0 || recordsPerBlock < 0)
        return false;
    try
    {
        m_records.assign(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(recordsPerBlock),
                         CLevelRecord());
        m_samples.assign(static_cast<std::size_t>(capacity), 0);
        m_last.assign(static_cast<std::size_t>(capacity), 0);
    }
    catch (const std::bad_alloc&)
    {
        m_records.clear();
        m_samples.clear();
        m_last.clear();
        return false;
    }
    m_capacity = capacity;
    m_recordsPerBlock = recordsPerBlock;
    return true;
}

std::span<CLevelRecord> CLevelBlockRing::BeginPush()
{
    const std::uint64_t written = m_written.load(std::memory_order_relaxed);
    if (m_capacity <= 0 ||
        written - m_read.load(std::memory_order_acquire) >= static_cast<std::uint64_t>(m_capacity))
        return {};
    return std::span<CLevelRecord>(
        m_records.data() + Slot(written) * static_cast<std::size_t>(m_recordsPerBlock),
        static_cast<std::size_t>(m_recordsPerBlock));
}

void CLevelBlockRing::CommitPush(std::int64_t samples, bool last)
{
    const std::uint64_t written = m_written.load(std::memory_order_relaxed);
    m_samples[Slot(written)] = samples;
    m_last[Slot(written)] = last ? 1 : 0;
    m_written.store(written + 1, std::memory_order_release);
}

bool CLevelBlockRing::Front(Block& block) const
{
    const std::uint64_t read = m_read.load(std::memory_order_relaxed);
    if (read == m_written.load(std::memory_order_acquire))
        return false;
    const std::size_t slot = Slot(read);
    block.records =
        std::span<const CLevelRecord>(m_records.data() + slot * static_cast<std::size_t>(m_recordsPerBlock),
                                      static_cast<std::size_t>(m_recordsPerBlock));
    block.samples = m_samples[slot];
    block.last = m_last[slot] != 0;
    return true;
}

void CLevelBlockRing::PopFront()
{
    const std::uint64_t read = m_read.load(std::memory_order_relaxed);
    if (read != m_written.load(std::memory_order_acquire))
        m_read.store(read + 1, std::memory_order_release);
}

void CLevelBlockRing::Discard()
{
    m_read.store(m_written.load(std::memory_order_acquire), std::memory_order_release);
}
