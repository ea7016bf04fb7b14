// The hand-over of completed logger blocks from the thread that analyses the input to the logger's own
// thread: a single-producer/single-consumer ring of blocks, each a fixed number of level records and the
// block's sample count. Its slots are allocated before a run; a block that finds the ring full is counted
// as dropped, and the producer never waits.
//
// Threads: Allocate and ResetDropped while neither side runs (user-interface thread, before a run);
// the writer side (BeginPush, CommitPush, CountDrop) on the producer, the input's delivery thread; the
// reader side (Front, PopFront, Discard) on one consumer at a time (the logger serialises its readers).
// Nothing here allocates, locks or waits after Allocate.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "dsp/LevelRecord.h"

class CLevelBlockRing
{
public:
    struct Block
    {
        std::span<const CLevelRecord> records;
        std::int64_t samples = 0;
        // The block with which the run reaches its planned length.
        bool last = false;
    };

    // Slots for `capacity` blocks of `recordsPerBlock` records; false (and no slot) without memory.
    bool Allocate(int capacity, int recordsPerBlock);
    int GetCapacity() const { return m_capacity; }
    int GetRecordsPerBlock() const { return m_recordsPerBlock; }

    // --- writer side -------------------------------------------------------------------------------
    // The records of the next free slot to fill, or an empty span when the ring is full.
    std::span<CLevelRecord> BeginPush();
    // Publishes the slot BeginPush gave.
    void CommitPush(std::int64_t samples, bool last);
    // Counts a block that found the ring full.
    void CountDrop() { m_dropped.fetch_add(1, std::memory_order_relaxed); }

    // --- reader side -------------------------------------------------------------------------------
    // The oldest published block; false when there is none.
    bool Front(Block& block) const;
    void PopFront();
    // Drops every published block.
    void Discard();

    // Blocks that found the ring full since the last reset (any thread).
    std::int64_t GetDropped() const { return m_dropped.load(std::memory_order_relaxed); }
    void ResetDropped() { m_dropped.store(0, std::memory_order_relaxed); }

private:
    std::size_t Slot(std::uint64_t position) const
    {
        return static_cast<std::size_t>(position % static_cast<std::uint64_t>(m_capacity));
    }

    std::vector<CLevelRecord> m_records;
    std::vector<std::int64_t> m_samples;
    std::vector<unsigned char> m_last;
    int m_capacity = 0;
    int m_recordsPerBlock = 0;
    // Positions counted from the start: written by the writer (m_written) and the reader (m_read).
    alignas(64) std::atomic<std::uint64_t> m_written{0};
    alignas(64) std::atomic<std::uint64_t> m_read{0};
    std::atomic<std::int64_t> m_dropped{0};
};
