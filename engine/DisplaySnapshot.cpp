#include "engine/DisplaySnapshot.h"

#include <atomic>

// Snapshots that no reader holds any more, handed back by the last reader to drop one and taken
// by the writer. Lock-free: a slot is either empty or owns one snapshot.
struct CDisplaySnapshotPublisher::RecycleBin
{
    static constexpr std::size_t kSlots = 4;
    std::array<std::atomic<DisplaySnapshot*>, kSlots> slots{};

    ~RecycleBin()
    {
        for (auto& slot : slots)
            delete slot.exchange(nullptr);
    }
    // Keeps `snapshot` for reuse, or frees it when every slot is taken.
    void Give(DisplaySnapshot* snapshot)
    {
        for (auto& slot : slots)
        {
            DisplaySnapshot* empty = nullptr;
            if (slot.compare_exchange_strong(empty, snapshot, std::memory_order_release,
                                             std::memory_order_relaxed))
                return;
        }
        delete snapshot;
    }
    std::unique_ptr<DisplaySnapshot> Take()
    {
        for (auto& slot : slots)
            if (DisplaySnapshot* kept = slot.exchange(nullptr, std::memory_order_acquire))
                return std::unique_ptr<DisplaySnapshot>(kept);
        return nullptr;
    }
};

CDisplaySnapshotPublisher::CDisplaySnapshotPublisher()
    : m_bin(std::make_shared<RecycleBin>()), m_latest(std::make_shared<const DisplaySnapshot>())
{
}

CDisplaySnapshotPublisher::~CDisplaySnapshotPublisher() = default;

DisplaySnapshot& CDisplaySnapshotPublisher::Begin()
{
    if (!m_pending)
        m_pending = m_bin->Take();
    if (!m_pending)
        m_pending = std::make_unique<DisplaySnapshot>();
    return *m_pending;
}

std::int64_t CDisplaySnapshotPublisher::Publish()
{
    Begin();
    m_pending->sequence = ++m_nSequence;
    // The bin outlives the publisher while any reader still holds a snapshot.
    std::shared_ptr<const DisplaySnapshot> published(m_pending.release(),
                                                     [bin = m_bin](const DisplaySnapshot* done)
                                                     { bin->Give(const_cast<DisplaySnapshot*>(done)); });
    {
        std::lock_guard lock(m_latestLock);
        m_latest.swap(published);
    }
    // The one replaced is released outside the lock: its last reader may be gone, and then it
    // goes back to the bin here.
    published.reset();
    return m_nSequence;
}

std::shared_ptr<const DisplaySnapshot> CDisplaySnapshotPublisher::Latest() const
{
    std::lock_guard lock(m_latestLock);
    return m_latest;
}
