#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "dsp/LevelBlockRing.h"

namespace
{
// Block b carries its number in every record and b * 10 samples.
void FillBlock(std::span<CLevelRecord> records, std::int64_t b)
{
    for (std::size_t r = 0; r < records.size(); ++r)
    {
        records[r].m_energyTotal = static_cast<double>(b);
        records[r].m_rmsFast = static_cast<double>(r);
    }
}

bool HoldsBlock(const CLevelBlockRing::Block& block, std::int64_t b)
{
    if (block.samples != b * 10)
        return false;
    for (std::size_t r = 0; r < block.records.size(); ++r)
        if (block.records[r].m_energyTotal != static_cast<double>(b) ||
            block.records[r].m_rmsFast != static_cast<double>(r))
            return false;
    return true;
}
}  // namespace

TEST(LevelBlockRing, AFullRingRefusesAtOnceAndKeepsTheBlocksItHolds)
{
    CLevelBlockRing ring;
    ASSERT_TRUE(ring.Allocate(4, 3));
    for (std::int64_t round = 0; round < 3; ++round)
    {
        // Four blocks fit; the fifth finds the ring full and is counted by its producer.
        for (std::int64_t b = 0; b < 4; ++b)
        {
            std::span<CLevelRecord> slot = ring.BeginPush();
            ASSERT_EQ(slot.size(), 3u);
            FillBlock(slot, round * 4 + b);
            ring.CommitPush((round * 4 + b) * 10, b == 3);
        }
        EXPECT_TRUE(ring.BeginPush().empty());
        ring.CountDrop();
        // The reader gets them in order, unchanged by the refused push.
        for (std::int64_t b = 0; b < 4; ++b)
        {
            CLevelBlockRing::Block block;
            ASSERT_TRUE(ring.Front(block));
            EXPECT_TRUE(HoldsBlock(block, round * 4 + b)) << round << " " << b;
            EXPECT_EQ(block.last, b == 3);
            ring.PopFront();
        }
        CLevelBlockRing::Block none;
        EXPECT_FALSE(ring.Front(none));
    }
    EXPECT_EQ(ring.GetDropped(), 3);
    // Discard leaves nothing for the reader and room for the writer.
    for (int b = 0; b < 2; ++b)
    {
        FillBlock(ring.BeginPush(), b);
        ring.CommitPush(0, false);
    }
    ring.Discard();
    CLevelBlockRing::Block none;
    EXPECT_FALSE(ring.Front(none));
    EXPECT_FALSE(ring.BeginPush().empty());
}

TEST(LevelBlockRing, BlocksCrossBetweenThreadsWholeAndInOrder)
{
    // A producer that never waits and a consumer on its own thread: every block arrives whole and in
    // order, or is counted as dropped; none is lost otherwise.
    constexpr std::int64_t kBlocks = 200000;
    CLevelBlockRing ring;
    ASSERT_TRUE(ring.Allocate(16, 40));
    std::atomic<bool> done{false};
    std::int64_t received = 0;
    std::int64_t previous = -1;
    bool ordered = true;
    bool whole = true;
    std::thread consumer(
        [&]
        {
            for (;;)
            {
                const bool finished = done.load(std::memory_order_acquire);
                CLevelBlockRing::Block block;
                while (ring.Front(block))
                {
                    const auto b = static_cast<std::int64_t>(block.records[0].m_energyTotal);
                    whole = whole && HoldsBlock(block, b);
                    ordered = ordered && b > previous;
                    previous = b;
                    ++received;
                    ring.PopFront();
                }
                if (finished)
                    return;
                std::this_thread::yield();
            }
        });
    for (std::int64_t b = 0; b < kBlocks; ++b)
    {
        std::span<CLevelRecord> slot = ring.BeginPush();
        if (slot.empty())
        {
            ring.CountDrop();
            continue;
        }
        FillBlock(slot, b);
        ring.CommitPush(b * 10, false);
    }
    done.store(true, std::memory_order_release);
    consumer.join();
    EXPECT_TRUE(whole);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(received + ring.GetDropped(), kBlocks);
    EXPECT_GT(received, 0);
}
