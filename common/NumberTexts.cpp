#include "common/NumberTexts.h"

#include <algorithm>

#include "platform/NumberFormat.h"

int g_bDecimalComma = 0;

// Levels at or beyond the shown range's bounds (and NaN) are shown as dashes.
bool IsShownLevel(double level)
{
    return level > kLowestShownLevel && level < kHighestShownLevel;
}

void ApplyDecimalComma(std::string& text)
{
    if (g_bDecimalComma != 0)
        std::replace(text.begin(), text.end(), '.', ',');
}

std::string FormatDb(double level)
{
    std::string text = IsShownLevel(level) ? platform::FormatC("%.1fdB", level) : "-- dB";
    ApplyDecimalComma(text);
    return text;
}

std::string FormatDbNumber(double level)
{
    std::string text = IsShownLevel(level) ? platform::FormatC("%.1f", level) : "--";
    ApplyDecimalComma(text);
    return text;
}

std::string FormatLevelField(double level, int decimals)
{
    return IsShownLevel(level) ? platform::FormatC("%.*f", decimals, level) : "--";
}
