// BlockLevelHistory: the mean square of each analysed block of the first few channels, numbered as
// the display snapshot that published it, kept for the last few seconds. A reader that comes late
// (a decay measured while the window thread is slow) still finds every block since its last read,
// not only the newest.
//
// Threads: the analysis thread calls Record; any thread calls Since. A reader holds the history's
// own lock for the copy of a few thousand numbers; the writer never waits for it: a block that
// comes while a reader copies is left out (the reader sees a gap, its times stay right).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

class CBlockLevelHistory
{
public:
    static constexpr int kChannels = 8;
    static constexpr std::size_t kCapacity = 4096;

    struct Entry
    {
        double meanSquare = 0.0;
        std::int64_t block = 0;
    };

    // --- writer (the analysis thread) ---
    // Keeps block `block`'s mean squares (the first kChannels of `meanSquares`); the oldest entry
    // goes when the history is full. Allocates nothing and never waits.
    void Record(std::int64_t block, std::span<const double> meanSquares);

    // --- readers (any thread) ---
    // Channel `channel`'s blocks numbered above `after`, oldest first; empty for a channel not
    // kept. Blocks older than the history's capacity are gone.
    std::vector<Entry> Since(int channel, std::int64_t after) const;

private:
    mutable std::mutex m_lock;
    struct Row
    {
        std::int64_t block = 0;
        std::array<double, kChannels> meanSquares{};
    };
    std::array<Row, kCapacity> m_rows{};
    std::size_t m_nNext = 0;   // where the next row goes
    std::size_t m_nCount = 0;  // rows held
};
