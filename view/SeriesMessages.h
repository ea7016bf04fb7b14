// What a user is told when a measurement series cannot be averaged or evaluated.
//
// Threads: any.
#pragma once

#include <cstdint>
#include <string>

// The message of a refused series (no measurement, a file without channels, sample rates that
// differ), in the current language; empty for the other results.
std::string SeriesErrorText(std::int32_t result);
