// Small helpers that the engine's implementation files share; not part of the engine's interface.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

namespace soundin
{

// Counters are added to by one thread each; they stop at the largest value instead of wrapping.
inline void SaturatingAdd(std::atomic<std::int64_t>& counter, std::int64_t amount)
{
    const std::int64_t value = counter.load(std::memory_order_relaxed);
    const std::int64_t room = std::numeric_limits<std::int64_t>::max() - value;
    counter.store(amount > room ? std::numeric_limits<std::int64_t>::max() : value + amount,
                  std::memory_order_relaxed);
}

inline void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Zeroes a vector without reallocating it.
template <typename T, typename Allocator>
void Zero(std::vector<T, Allocator>& v)
{
    std::fill(v.begin(), v.end(), T{});
}

// Debug dumps of the intake, written while the debug-dump setting is on.
inline constexpr const char* kSampleDumpFile = "samplein";
inline constexpr const char* kResamplerDumpFile = "SRCout";

}  // namespace soundin
