// The recorder's hand-over from the intake to a writer thread of its own, which does the disk
// writes and opens the continuation files, so that a slow disk never holds up the intake.
//
// Threads:
// - Start and Stop on the engine's control thread; they allocate, start, drain and join.
// - Push on the intake's delivering thread only: it copies into the ring and returns. It never
//   allocates, takes no lock, never waits and touches no file. A block that finds no room is not
//   taken; its frames are counted as lost (LostFrames), never dropped without a count.
// - The sink runs on the writer thread, in the order pushed; frames that wrap the end of the ring
//   arrive in two pieces.
#pragma once

#include "engine/WakeSignal.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CRecordingQueue
{
public:
    // Interleaved frames of the channel count given to Start.
    using Sink = std::function<void(const float* frames, int count)>;

    CRecordingQueue() = default;
    ~CRecordingQueue();
    CRecordingQueue(const CRecordingQueue&) = delete;
    CRecordingQueue& operator=(const CRecordingQueue&) = delete;

    // Sizes the ring for capacityFrames frames of `channels` floats and starts the writer thread.
    // False when the memory cannot be had or the arguments make no ring.
    bool Start(int channels, int capacityFrames, Sink sink);
    // Hands everything still waiting to the sink, then ends and joins the writer thread. Harmless
    // when stopped. Push must no longer be called (the owner has stopped its producer).
    void Stop();
    bool IsRunning() const { return m_bRunning.load(std::memory_order_acquire); }

    // Delivering thread: copies `frames` interleaved frames in. Returns frames (taken) or 0 (no
    // room: the frames count as lost).
    int Push(const float* frames, int count);
    // Frames that found no room since Start (any thread).
    std::int64_t LostFrames() const { return m_nLostFrames.load(std::memory_order_relaxed); }

private:
    void Run();
    // Hands every frame written so far to the sink.
    void Drain();

    int m_nChannels = 0;
    std::uint64_t m_nCapacityFrames = 0;
    std::unique_ptr<float[]> m_storage;
    std::size_t m_nStorageFloats = 0;
    Sink m_sink;
    CWakeableThread m_worker;  // the delivery thread, woken once per block
    std::atomic<bool> m_bRunning{false};

    // Writer side (the delivering thread): frames written and frames lost.
    alignas(64) std::atomic<std::uint64_t> m_nFramesWritten{0};
    std::atomic<std::int64_t> m_nLostFrames{0};
    // Reader side (the writer thread): frames handed to the sink.
    alignas(64) std::atomic<std::uint64_t> m_nFramesRead{0};
};
