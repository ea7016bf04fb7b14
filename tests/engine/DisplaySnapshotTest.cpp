// The published display results: a reader always gets one whole analysis, whatever size the writer
// publishes meanwhile, and the publications reuse the buffers no reader holds any more; the history
// of block levels gives a late reader every block it missed.
#include "SnapshotReader.h"
#include "engine/BlockLevelHistory.h"
#include "engine/DisplaySnapshot.h"
#include "tests/dsp/AllocationCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace displaysnapshottest;

TEST(DisplaySnapshotTest, AReaderSeesWholeSnapshotsWhileTheSizeChanges)
{
    CDisplaySnapshotPublisher publisher;
    std::atomic<bool> done{false};
    Reader reader;
    std::thread thread([&] { reader.Run(done, [&] { return publisher.Latest(); }); });
    int analysis = 0;
    for (int round = 0; round < 20 && !reader.failed.load(); ++round)
        for (int fftSize : kFftSizes)
            for (int block = 0; block < 10; ++block)
            {
                DisplaySnapshot& s = publisher.Begin();
                const float tag = Tag(fftSize, ++analysis);
                s.fftSize = fftSize;
                s.rowLength = fftSize / 2;
                s.channels = s.timeChannels = kChannels;
                s.spectrum.assign(static_cast<std::size_t>(kChannels * fftSize / 2), tag);
                s.time.assign(static_cast<std::size_t>(kChannels * fftSize), tag);
                publisher.Publish();
            }
    done.store(true);
    thread.join();
    EXPECT_EQ(reader.fault, "");
    EXPECT_GT(reader.reads, 0);
    EXPECT_EQ(CheckWhole(*publisher.Latest()), "");
}

// Once the recycled snapshots have held the largest size, a publication allocates only the
// pointer's control block, and a handful of snapshots serve any number of publications.
TEST(DisplaySnapshotTest, PublicationsReuseTheSnapshotsNoReaderHolds)
{
    CDisplaySnapshotPublisher publisher;
    std::set<const DisplaySnapshot*> seen;
    const auto publish = [&](int fftSize)
    {
        DisplaySnapshot& s = publisher.Begin();
        s.spectrum.assign(static_cast<std::size_t>(fftSize), 1.0f);
        publisher.Publish();
    };
    for (int i = 0; i < 8; ++i)
        publish(65536);
    int most = 0;
    for (int i = 0; i < 200; ++i)
    {
        // A window holds the snapshot it draws until its next refresh.
        const std::shared_ptr<const DisplaySnapshot> held = publisher.Latest();
        seen.insert(held.get());
        most = std::max(most, allocationcount::Count([&] { publish(kFftSizes[i % 3]); }));
    }
    EXPECT_LE(most, 1);
    EXPECT_LE(seen.size(), 6u);
}

TEST(DisplaySnapshotTest, TheBlockLevelHistoryGivesEveryBlockSinceAReadersLastOne)
{
    // Channel c of block b holds b * 100 + c; more blocks than the history keeps.
    CBlockLevelHistory history;
    const std::int64_t last = 5000;
    for (std::int64_t block = 1; block <= last; ++block)
    {
        std::vector<double> levels;
        for (int c = 0; c < 10; ++c)
            levels.push_back(static_cast<double>(block * 100 + c));
        history.Record(block, levels);
    }
    const auto since = history.Since(2, last - 10);
    ASSERT_EQ(since.size(), 10u);
    for (std::size_t i = 0; i < since.size(); ++i)
    {
        EXPECT_EQ(since[i].block, last - 9 + static_cast<std::int64_t>(i));
        EXPECT_EQ(since[i].meanSquare, static_cast<double>(since[i].block * 100 + 2));
    }
    // A reader far behind gets what is still kept, oldest first; nothing past the newest.
    const auto all = history.Since(7, 0);
    ASSERT_EQ(all.size(), CBlockLevelHistory::kCapacity);
    EXPECT_EQ(all.front().block, last - static_cast<std::int64_t>(CBlockLevelHistory::kCapacity) + 1);
    EXPECT_EQ(all.back().block, last);
    EXPECT_TRUE(history.Since(0, last).empty());
    // Channels not kept, and a block that brings fewer channels than kept.
    EXPECT_TRUE(history.Since(CBlockLevelHistory::kChannels, 0).empty());
    EXPECT_TRUE(history.Since(-1, 0).empty());
    history.Record(last + 1, std::vector<double>{0.5});
    const auto newest = history.Since(1, last);
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0].meanSquare, 0.0);
}

}  // namespace
