// The hand-over of an input plug-in's blocks from its real-time thread (the JACK process thread
// behind the ASIO plug-in, or a library's own thread) to a delivery thread of the engine, which
// takes them into the intake. The real-time side only copies a block into the ring and signals.
//
// Threads:
// - Start and Stop on the engine's control thread; they allocate, start and join.
// - Push on the plug-in's real-time thread only: it never allocates, takes no lock, never waits and
//   touches no file. What finds no room is left out (the caller counts it as lost).
// - The sink runs on the delivery thread, in the order pushed; a block that wraps the end of the
//   ring arrives in two pieces.
#pragma once

#include "engine/WakeSignal.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class CPluginBlockQueue
{
public:
    // Floats the ring holds at least (4 MiB): seconds of a stereo input.
    static constexpr std::size_t kRingFloats = std::size_t{1} << 20;
    // The longest plug-in period; the ring holds two of them whatever the channel count.
    static constexpr std::size_t kMaxPeriodFrames = 32768;
    // Blocks that may wait at once, however short.
    static constexpr int kMaxBlocks = 4096;

    // Two numbers that travel with a block from the real-time thread to the sink (the engine: where
    // its excitation stood in the period that played while the block was captured).
    struct Tag
    {
        int first = -1;
        int second = 0;
    };
    // tag is the block's own on its first piece, null on the second piece of a wrapped block.
    using Sink = std::function<void(std::span<const float> samples, int frames, const Tag* tag)>;

    CPluginBlockQueue() = default;
    ~CPluginBlockQueue();
    CPluginBlockQueue(const CPluginBlockQueue&) = delete;
    CPluginBlockQueue& operator=(const CPluginBlockQueue&) = delete;

    // Sizes the ring for `floatsPerFrame` interleaved floats a frame and starts the delivery
    // thread, which hands every block to sink. False when the memory cannot be had.
    bool Start(int floatsPerFrame, Sink sink);
    // Ends and joins the delivery thread; blocks still queued are dropped. Harmless when stopped.
    void Stop();
    bool IsRunning() const { return m_bRunning.load(std::memory_order_acquire); }

    // Real-time thread: copies `frames` frames in and returns how many it took (0 or all, or the
    // ring's size for a block longer than the ring).
    int Push(const float* samples, int frames, Tag tag);

private:
    void Run();
    void Deliver(std::uint64_t firstFrame, int frames, const Tag& tag);

    int m_nFloatsPerFrame = 0;
    std::uint64_t m_nCapacityFrames = 0;
    std::unique_ptr<float[]> m_storage;
    std::size_t m_nStorageFloats = 0;
    std::array<int, kMaxBlocks> m_blockFrames{};
    std::array<Tag, kMaxBlocks> m_blockTags{};
    Sink m_sink;
    CWakeableThread m_worker;  // the delivery thread, woken once per block
    std::atomic<bool> m_bRunning{false};

    // Writer side (the real-time thread): blocks and frames written.
    alignas(64) std::atomic<std::uint64_t> m_nBlocksWritten{0};
    std::atomic<std::uint64_t> m_nFramesWritten{0};
    // Reader side (the delivery thread): blocks and frames read.
    alignas(64) std::atomic<std::uint64_t> m_nBlocksRead{0};
    std::atomic<std::uint64_t> m_nFramesRead{0};
};
