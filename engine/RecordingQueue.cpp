#include "engine/RecordingQueue.h"

#include <algorithm>
#include <limits>
#include <new>

namespace
{

// The writer thread looks at the quit request at least this often.
constexpr long kWakeIntervalNs = 100'000'000;

}  // namespace

CRecordingQueue::~CRecordingQueue()
{
    Stop();
}

bool CRecordingQueue::Start(int channels, int capacityFrames, Sink sink)
{
    Stop();
    if (channels < 1 || capacityFrames < 1 || !sink)
        return false;
    const std::size_t floats = static_cast<std::size_t>(channels) * static_cast<std::size_t>(capacityFrames);
    if (!m_storage || floats > m_nStorageFloats)
    {
        m_storage.reset(new (std::nothrow) float[floats]);
        m_nStorageFloats = m_storage ? floats : 0;
        if (!m_storage)
            return false;
    }
    m_nChannels = channels;
    m_nCapacityFrames = static_cast<std::uint64_t>(capacityFrames);
    m_sink = std::move(sink);
    m_nFramesWritten.store(0, std::memory_order_relaxed);
    m_nFramesRead.store(0, std::memory_order_relaxed);
    m_nLostFrames.store(0, std::memory_order_relaxed);
    m_worker.Start([this] { Run(); });
    m_bRunning.store(true, std::memory_order_release);
    return true;
}

void CRecordingQueue::Stop()
{
    m_bRunning.store(false, std::memory_order_release);
    m_worker.Stop();
    m_sink = nullptr;
}

int CRecordingQueue::Push(const float* frames, int count)
{
    if (!frames || count <= 0 || !m_bRunning.load(std::memory_order_acquire))
        return 0;
    const std::uint64_t written = m_nFramesWritten.load(std::memory_order_relaxed);
    const std::uint64_t free = m_nCapacityFrames - (written - m_nFramesRead.load(std::memory_order_acquire));
    const auto n = static_cast<std::uint64_t>(count);
    if (n > free)
    {
        const std::int64_t lost = m_nLostFrames.load(std::memory_order_relaxed);
        if (lost <= std::numeric_limits<std::int64_t>::max() - count)
            m_nLostFrames.store(lost + count, std::memory_order_relaxed);
        return 0;
    }
    // Into the ring at the write position, in two copies where it wraps.
    const std::uint64_t at = written % m_nCapacityFrames;
    const std::uint64_t first = std::min(n, m_nCapacityFrames - at);
    const auto stride = static_cast<std::size_t>(m_nChannels);
    std::copy_n(frames, first * stride, m_storage.get() + at * stride);
    std::copy_n(frames + first * stride, (n - first) * stride, m_storage.get());
    m_nFramesWritten.store(written + n, std::memory_order_release);
    m_worker.Post();
    return count;
}

void CRecordingQueue::Drain()
{
    const std::uint64_t written = m_nFramesWritten.load(std::memory_order_acquire);
    std::uint64_t read = m_nFramesRead.load(std::memory_order_relaxed);
    const auto stride = static_cast<std::size_t>(m_nChannels);
    while (read < written)
    {
        const std::uint64_t at = read % m_nCapacityFrames;
        const std::uint64_t piece = std::min(written - read, m_nCapacityFrames - at);
        m_sink(m_storage.get() + at * stride, static_cast<int>(piece));
        read += piece;
        m_nFramesRead.store(read, std::memory_order_release);
    }
}

void CRecordingQueue::Run()
{
    for (;;)
    {
        m_worker.WaitAtMost(kWakeIntervalNs);
        // The quit request comes after the last push: what waits is written before the thread ends.
        const bool quit = m_worker.QuitRequested();
        Drain();
        if (quit)
            return;
    }
}
