// The recorder's writer thread: a disk that stalls never holds up the intake, what the queue took
// reaches the file unchanged and in order, and what found no room is counted frame by frame.
#include "engine/AudioFileReader.h"
#include "engine/RecordingQueue.h"
#include "engine/WaveRecorder.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

namespace
{

constexpr int kChannels = 3;
constexpr int kBlock = 1000;

class RecordingQueueTest : public testsupport::TempHomeTest
{
protected:
    void SetUp() override { std::filesystem::create_directories(m_home.File("x").parent_path()); }
    std::string Path(const std::string& name) { return m_home.File(name).string(); }
};

// Frame f of block b, channel c: every sample of the run differs from every other.
float Sample(int block, int frame, int channel)
{
    return static_cast<float>(std::sin(0.001 * (block * kBlock + frame) * (channel + 1) + channel));
}

TEST_F(RecordingQueueTest, AStalledDiskNeverHoldsUpThePushesAndTheFileHoldsWhatWasTaken)
{
    struct Case
    {
        int capacityFrames;
        int blocks;
        int taken;  // blocks that fit while the disk stalls
    };
    for (const Case& c : {Case{48000, 20, 20}, Case{4096, 10, 4}, Case{kBlock, 3, 1}})
    {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacityFrames);
        const std::string path = Path("queued.wav");
        CWaveRecorder recorder;
        recorder.m_nFileChannels = kChannels;
        recorder.m_nSampleRate = 48000;
        recorder.m_nBits = 32;
        recorder.m_bFloat = 1;
        ASSERT_EQ(recorder.Open(path), 1);

        // The stand-in for a slow disk: the writer thread's first write waits until the intake is done.
        std::atomic<bool> diskFree{false};
        std::atomic<int> writes{0};
        CRecordingQueue queue;
        ASSERT_TRUE(queue.Start(kChannels, c.capacityFrames,
                                [&](const float* frames, int count)
                                {
                                    while (!diskFree.load())
                                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                    writes.fetch_add(1);
                                    recorder.WriteFloatBlock(frames, count, 0);
                                }));
        std::vector<float> block(static_cast<std::size_t>(kBlock * kChannels));
        int takenBlocks = 0;
        for (int b = 0; b < c.blocks; ++b)
        {
            for (int f = 0; f < kBlock; ++f)
                for (int ch = 0; ch < kChannels; ++ch)
                    block[static_cast<std::size_t>(f * kChannels + ch)] = Sample(b, f, ch);
            const int taken = queue.Push(block.data(), kBlock);
            // All of a block or none of it; the blocks that fit are the first ones.
            ASSERT_TRUE(taken == kBlock || taken == 0) << taken;
            EXPECT_EQ(taken == kBlock, b < c.taken) << "block " << b;
            takenBlocks += taken == kBlock ? 1 : 0;
        }
        EXPECT_EQ(writes.load(), 0);
        EXPECT_EQ(queue.LostFrames(), static_cast<std::int64_t>(c.blocks - c.taken) * kBlock);
        diskFree.store(true);
        queue.Stop();
        recorder.Close();

        CAudioFileReader reader;
        reader.Open(path);
        ASSERT_TRUE(reader.IsOpen()) << reader.GetLastError();
        ASSERT_EQ(reader.m_nChannels, kChannels);
        const int frames = takenBlocks * kBlock;
        ASSERT_EQ(reader.m_dLength, frames);
        std::vector<float> back(static_cast<std::size_t>(frames * kChannels));
        ASSERT_EQ(reader.Read(back.data(), frames, 0), frames);
        for (int b = 0; b < takenBlocks; ++b)
            for (int f = 0; f < kBlock; ++f)
                for (int ch = 0; ch < kChannels; ++ch)
                    ASSERT_FLOAT_EQ(back[static_cast<std::size_t>((b * kBlock + f) * kChannels + ch)],
                                    Sample(b, f, ch))
                        << "block " << b << " frame " << f << " channel " << ch;
    }
}

// A writer that keeps pace takes a long run through a small ring: frames wrap the ring's end many
// times and still arrive whole and in order.
TEST_F(RecordingQueueTest, ALongRunWrapsTheRingAndArrivesInOrder)
{
    std::vector<float> received;
    received.reserve(static_cast<std::size_t>(200 * kBlock * kChannels));
    CRecordingQueue queue;
    ASSERT_TRUE(queue.Start(kChannels, 2500,
                            [&](const float* frames, int count)
                            { received.insert(received.end(), frames, frames + count * kChannels); }));
    std::vector<float> block(static_cast<std::size_t>(kBlock * kChannels));
    std::vector<float> sent;
    for (int b = 0; b < 200; ++b)
    {
        for (int f = 0; f < kBlock; ++f)
            for (int ch = 0; ch < kChannels; ++ch)
                block[static_cast<std::size_t>(f * kChannels + ch)] = Sample(b, f, ch);
        // The producer waits for room here only because this test wants every block through.
        while (queue.Push(block.data(), kBlock) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        sent.insert(sent.end(), block.begin(), block.end());
    }
    queue.Stop();
    EXPECT_EQ(received, sent);
}

}  // namespace
