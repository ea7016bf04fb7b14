#include "engine/PluginBlockQueue.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace
{

// The delivery thread looks at the quit request at least this often.
constexpr long kWakeIntervalNs = 100'000'000;

}  // namespace

CPluginBlockQueue::~CPluginBlockQueue()
{
    Stop();
}

bool CPluginBlockQueue::Start(int floatsPerFrame, Sink sink)
{
    Stop();
    if (floatsPerFrame < 1 || !sink)
        return false;
    const auto stride = static_cast<std::size_t>(floatsPerFrame);
    const std::size_t capacity = std::max(kRingFloats / stride, 2 * kMaxPeriodFrames);
    if (!m_storage || capacity * stride > m_nStorageFloats)
    {
        m_storage.reset(new (std::nothrow) float[capacity * stride]);
        m_nStorageFloats = m_storage ? capacity * stride : 0;
        if (!m_storage)
            return false;
    }
    m_nFloatsPerFrame = floatsPerFrame;
    m_nCapacityFrames = capacity;
    m_sink = std::move(sink);
    m_nBlocksWritten.store(0, std::memory_order_relaxed);
    m_nFramesWritten.store(0, std::memory_order_relaxed);
    m_nBlocksRead.store(0, std::memory_order_relaxed);
    m_nFramesRead.store(0, std::memory_order_relaxed);
    m_worker.Start([this] { Run(); });
    m_bRunning.store(true, std::memory_order_release);
    return true;
}

void CPluginBlockQueue::Stop()
{
    m_bRunning.store(false, std::memory_order_release);
    m_worker.Stop();
    m_sink = nullptr;
}

int CPluginBlockQueue::Push(const float* samples, int frames, Tag tag)
{
    if (!samples || frames <= 0 || !m_bRunning.load(std::memory_order_acquire))
        return 0;
    const std::uint64_t blocks = m_nBlocksWritten.load(std::memory_order_relaxed);
    const std::uint64_t written = m_nFramesWritten.load(std::memory_order_relaxed);
    const std::uint64_t free = m_nCapacityFrames - (written - m_nFramesRead.load(std::memory_order_acquire));
    const auto count = static_cast<std::uint64_t>(std::min<std::uint64_t>(frames, m_nCapacityFrames));
    if (blocks - m_nBlocksRead.load(std::memory_order_acquire) >= kMaxBlocks || count > free)
        return 0;
    // Into the ring at the write position, in two copies where it wraps.
    const std::uint64_t at = written % m_nCapacityFrames;
    const std::uint64_t first = std::min(count, m_nCapacityFrames - at);
    const auto stride = static_cast<std::size_t>(m_nFloatsPerFrame);
    std::copy_n(samples, first * stride, m_storage.get() + at * stride);
    std::copy_n(samples + first * stride, (count - first) * stride, m_storage.get());
    m_blockFrames[blocks % kMaxBlocks] = static_cast<int>(count);
    m_blockTags[blocks % kMaxBlocks] = tag;
    m_nFramesWritten.store(written + count, std::memory_order_release);
    m_nBlocksWritten.store(blocks + 1, std::memory_order_release);
    m_worker.Post();
    return static_cast<int>(count);
}

void CPluginBlockQueue::Deliver(std::uint64_t firstFrame, int frames, const Tag& tag)
{
    const std::uint64_t at = firstFrame % m_nCapacityFrames;
    const auto count = static_cast<std::uint64_t>(frames);
    const std::uint64_t first = std::min(count, m_nCapacityFrames - at);
    const auto stride = static_cast<std::size_t>(m_nFloatsPerFrame);
    m_sink(std::span<const float>(m_storage.get() + at * stride, first * stride), static_cast<int>(first),
           &tag);
    if (count > first)
        m_sink(std::span<const float>(m_storage.get(), (count - first) * stride),
               static_cast<int>(count - first), nullptr);
}

void CPluginBlockQueue::Run()
{
    for (;;)
    {
        m_worker.WaitAtMost(kWakeIntervalNs);
        // Every block written so far, whatever number of posts it took to wake.
        const std::uint64_t blocks = m_nBlocksWritten.load(std::memory_order_acquire);
        for (std::uint64_t read = m_nBlocksRead.load(std::memory_order_relaxed); read < blocks; ++read)
        {
            if (m_worker.QuitRequested())
                return;
            const int frames = m_blockFrames[read % kMaxBlocks];
            const std::uint64_t from = m_nFramesRead.load(std::memory_order_relaxed);
            Deliver(from, frames, m_blockTags[read % kMaxBlocks]);
            m_nFramesRead.store(from + static_cast<std::uint64_t>(frames), std::memory_order_release);
            m_nBlocksRead.store(read + 1, std::memory_order_release);
        }
        if (m_worker.QuitRequested())
            return;
    }
}
