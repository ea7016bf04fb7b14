// The floor of the band display's levels: the start of the level history (-130 dB). Digital silence
// (an input that has ended) would otherwise take a decaying level, or the power of an empty band,
// below it without end.
#pragma once

#include "engine/LevelMonitor.h"

#include <algorithm>
#include <cmath>

namespace level_floor
{

inline constexpr double kPower = CLevelMonitor::kEmptyHistoryValue;

// A power (mean square) not below the floor.
inline double Power(double power)
{
    return std::max(power, kPower);
}

// An RMS level not below the floor.
inline double Rms(double rms)
{
    return std::max(rms, std::sqrt(kPower));
}

}  // namespace level_floor
