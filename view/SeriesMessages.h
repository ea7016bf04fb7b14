// What a user is told when a measurement series cannot be averaged or evaluated.
//
// Threads: any.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The message of a refused series (no measurement, a file without channels, sample rates that
// differ), in the current language; empty for the other results.
std::string SeriesErrorText(std::int32_t result);

// The note on silent responses (no sample above zero) that were left out, naming their
// sub-folders; empty when none was.
std::string SeriesLeftOutText(const std::vector<std::string>& skipped);
