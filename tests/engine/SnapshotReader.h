// Checks published display snapshots from another thread: each must be whole and from one
// analysis, whatever size the writer publishes meanwhile.
#pragma once

#include "engine/DisplaySnapshot.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace displaysnapshottest
{

constexpr int kChannels = 2;
inline const int kFftSizes[] = {512, 65536, 1024};

// What one analysis wrote: every value names its FFT size and the analysis (exact in a float).
inline float Tag(int fftSize, int analysis)
{
    return static_cast<float>(fftSize * 16 + analysis % 16);
}

// The failures of one snapshot (empty: whole and from one analysis).
inline std::string CheckWhole(const DisplaySnapshot& s)
{
    if (s.spectrum.empty())
        return s.sequence == 0 ? "" : "a published snapshot without rows";
    if (s.rowLength != s.fftSize / 2 || s.channels < 1 || s.timeChannels != s.channels)
        return "sizes of different analyses: rows " + std::to_string(s.rowLength) + ", FFT " +
               std::to_string(s.fftSize);
    if (s.spectrum.size() != static_cast<std::size_t>(s.channels) * static_cast<std::size_t>(s.rowLength) ||
        s.time.size() != static_cast<std::size_t>(s.timeChannels) * static_cast<std::size_t>(s.fftSize))
        return "buffers that do not match their sizes";
    // Each buffer holds one analysis of this size, or is cleared (all zeros belong to any size).
    const float rows = s.spectrum.front();
    const float time = s.time.empty() ? 0.0f : s.time.front();
    for (float tag : {rows, time})
        if (tag != 0.0f && static_cast<int>(tag) / 16 != s.fftSize)
            return "contents of another FFT size";
    if (rows != 0.0f && time != 0.0f && rows != time)
        return "rows and time signal of two analyses";
    const auto differs = [](const std::vector<float>& values, float tag)
    { return std::any_of(values.begin(), values.end(), [tag](float v) { return v != tag; }); };
    if (differs(s.spectrum, rows) || differs(s.time, time))
        return "contents of two analyses";
    return "";
}

// Reads the latest snapshot over and over until `done`, and keeps the first fault it finds.
struct Reader
{
    template <typename Latest>
    void Run(const std::atomic<bool>& done, Latest latest)
    {
        std::int64_t last = -1;
        while (!done.load() && fault.empty())
        {
            const std::shared_ptr<const DisplaySnapshot> s = latest();
            fault = CheckWhole(*s);
            if (s->sequence < last)
                fault = "an older snapshot after a newer one";
            failed.store(!fault.empty());
            last = s->sequence;
            if (s->sequence > 0)
                sizes.insert(s->fftSize);
            ++reads;
        }
    }
    // Read by the reader's thread only until it ends; `failed` tells the writer meanwhile.
    std::string fault;
    std::atomic<bool> failed{false};
    std::set<int> sizes;
    std::int64_t reads = 0;
};

}  // namespace displaysnapshottest
