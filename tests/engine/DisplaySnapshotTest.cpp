// The published display results: a reader always gets one whole analysis, whatever size the writer
// publishes meanwhile, and the publications reuse the buffers no reader holds any more.
#include "SnapshotReader.h"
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

}  // namespace
