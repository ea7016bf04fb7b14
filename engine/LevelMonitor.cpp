/*
 * Turns a stream of per-channel values into running figures and a history of step means.
 * EnsureHistoryBuffers has to succeed first, since AddValues ignores its input while the history
 * length is 0. The channels share one set of counters and elapsed times, which AddValues advances
 * only after the channel loops, so inside them these still describe the values before the current
 * one.
 */
#include "engine/LevelMonitor.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr std::int64_t kMaxHistoryLength = std::int64_t{1} << 24;
constexpr double kMaxValuesPerStep = 1e15;

// One exponential average with time constant t over values r seconds apart; before t has passed its
// output is the plain mean of the values so far.
void Average(double& state, double& output, double v, double t, double elapsed, double r)
{
    // The weight of one new value: t = 5 s and r = 0.125 s give 1 / 41.
    const double a = 1.0 / (1.0 + t / r);
    if (elapsed > t)
    {
        state = (1.0 - a) * state + a * v;
        output = state;
    }
    else
    {
        state += a * v;
        // state / a is the plain sum and elapsed / r + 1 the number of values, the current one
        // included. At elapsed = t that number is 1 / a, so output equals state and the change to
        // the exponential branch makes no jump.
        output = (state / a) / (elapsed / r + 1.0);
    }
}

}  // namespace

bool CLevelMonitor::EnsureHistoryBuffers(int channels, std::int64_t length)
{
    if (channels < 1 || channels > kMaxChannels || length < 1 || length > kMaxHistoryLength)
        return false;
    bool missing = length > m_nHistoryLength;
    for (int c = 0; c < channels; ++c)
        missing = missing ||
                  m_channels[static_cast<std::size_t>(c)].history.size() < static_cast<std::size_t>(length);
    if (missing)
    {
        // Swapping with an empty vector releases the memory, which clear() would not, so the old
        // and the new histories are not held at once.
        for (auto& ch : m_channels)
            std::vector<float>().swap(ch.history);
        for (int c = 0; c < channels; ++c)
            m_channels[static_cast<std::size_t>(c)].history.assign(static_cast<std::size_t>(length),
                                                                   kEmptyHistoryValue);
    }
    // A shorter length keeps the larger buffers; from here on this field, not the vector size,
    // bounds the history.
    m_nHistoryLength = length;
    Reset();
    return true;
}

void CLevelMonitor::Reset()
{
    for (auto& ch : m_channels)
    {
        // The buffer is refilled and then parked in a local while the channel gets its defaults,
        // so Reset keeps the allocation.
        std::fill(ch.history.begin(), ch.history.end(), kEmptyHistoryValue);
        std::vector<float> history;
        history.swap(ch.history);
        ch = Channel{};
        ch.history.swap(history);
    }
    m_nWriteIndex = 0;
    m_nStepValues = 0;
    m_nValuesCounted = 0;
    m_dShortElapsed = 0.0;
    m_dLongElapsed = 0.0;
    m_dTotalTime = 0.0;
}

void CLevelMonitor::AddValues(std::span<const float> values, std::span<const int> enabled, double interval)
{
    if (interval <= 0.0 || m_nHistoryLength <= 0)
        return;
    const std::size_t channels = std::min({values.size(), enabled.size(), m_channels.size()});
    for (std::size_t c = 0; c < channels; ++c)
    {
        if (!enabled[c])
            continue;
        Channel& ch = m_channels[c];
        const double v = values[c];
        ch.stepSum += v;
        ch.energyTotal += v;
        // The current value is not counted yet, hence the + 1.
        ch.mean = ch.energyTotal / static_cast<double>(m_nValuesCounted + 1);
        Average(ch.shortState, ch.shortOutput, v, m_dShortTime, m_dShortElapsed, interval);
        Average(ch.longState, ch.longOutput, v, m_dLongTime, m_dLongElapsed, interval);
        ch.minimum = std::min(ch.minimum, v);
        ch.maximum = std::max(ch.maximum, v);
    }
    if (++m_nStepValues >= std::max<std::int64_t>(m_nValuesPerStep, 1))
    {
        // One averaging time is complete: its mean becomes the next history point.
        const auto length = static_cast<std::size_t>(m_nHistoryLength);
        for (std::size_t c = 0; c < channels; ++c)
        {
            Channel& ch = m_channels[c];
            if (enabled[c] && ch.history.size() >= length)
            {
                // The index stops at the length, so the newest point is at index - 1 whether or
                // not the history is full. With length 3 the points go to 0, 1, 2 and then, after
                // each scroll, to 2 again.
                auto at = static_cast<std::size_t>(m_nWriteIndex);
                if (at >= length)
                {
                    // Full: the history scrolls by one point.
                    std::copy(ch.history.begin() + 1,
                              ch.history.begin() + static_cast<std::ptrdiff_t>(length), ch.history.begin());
                    at = length - 1;
                }
                ch.history[at] = static_cast<float>(ch.stepSum / static_cast<double>(m_nStepValues));
            }
            ch.stepSum = 0.0;
        }
        m_nStepValues = 0;
        m_nWriteIndex = std::min(m_nWriteIndex + 1, m_nHistoryLength);
    }
    m_dShortElapsed += interval;
    m_dLongElapsed += interval;
    m_dTotalTime += interval;
    ++m_nValuesCounted;
}

std::int64_t CLevelMonitor::ValuesPerAveragingTime(double averagingTime, double longestInterval)
{
    // The negated comparison also turns away a NaN interval.
    if (!std::isfinite(averagingTime) || averagingTime <= 0.0 || !(longestInterval > 0.0))
        return 1;
    // A little below the whole number, so that 1 s over 0.125 s stays 8 values.
    const double values = std::ceil(averagingTime / longestInterval - 1e-9);
    // 1 s over at most 0.3 s gives 3.33, hence 4 values 0.25 s apart. The upper bound keeps the
    // cast within 64 bits.
    return static_cast<std::int64_t>(std::clamp(values, 1.0, kMaxValuesPerStep));
}

bool CLevelMonitor::LatestValue(int channel, double& value) const
{
    if (channel < 0 || channel >= kMaxChannels || m_nValuesCounted <= 0)
        return false;
    const std::vector<float>& history = m_channels[static_cast<std::size_t>(channel)].history;
    // Is -1 until the first averaging time is complete, which the check below reports as no value.
    const std::int64_t at = m_nWriteIndex - 1;
    if (at < 0 || at >= static_cast<std::int64_t>(history.size()))
        return false;
    value = history[static_cast<std::size_t>(at)];
    return true;
}
