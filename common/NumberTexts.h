// Level texts in dB and the program-wide decimal-comma setting that display texts follow.
#pragma once

#include <string>

// Non-zero when the user's locale writes numbers with a decimal comma. 0 until set, once, at
// start-up before any other thread runs; read-only afterwards.
extern int g_bDecimalComma;

// Replaces every "." of the text by "," when g_bDecimalComma is set.
void ApplyDecimalComma(std::string& text);

// The range of levels that have a number: strictly between -200 and 200 dB (NaN: none).
inline constexpr double kLowestShownLevel = -200.0;
inline constexpr double kHighestShownLevel = 200.0;
bool IsShownLevel(double level);

// "-12.3dB" for levels strictly between -200 and 200 dB, else "-- dB" (also for NaN). A level or
// difference that rounds to zero has no sign ("0.0dB"); so has the number below.
std::string FormatDb(double level);

// "-12.3" for levels strictly between -200 and 200 dB, else "--" (also for NaN).
std::string FormatDbNumber(double level);

// A level in a file or report: "%.*f" with `decimals` for levels strictly between -200 and 200 dB,
// else "--" (also for NaN and digital silence); always with a decimal point.
std::string FormatLevelField(double level, int decimals);
