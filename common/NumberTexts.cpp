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

namespace
{

// "-12.3"; a level or difference that rounds to zero is "0.0", without the sign of a small negative
// one ("LCeq-LAeq: -0.0dB" for a tone at 1 kHz).
std::string OneDecimal(double level)
{
    std::string text = platform::FormatC("%.1f", level);
    if (text == "-0.0")
        text.erase(0, 1);
    return text;
}

}  // namespace

std::string FormatDb(double level)
{
    std::string text = IsShownLevel(level) ? OneDecimal(level) + "dB" : "-- dB";
    ApplyDecimalComma(text);
    return text;
}

std::string FormatDbNumber(double level)
{
    std::string text = IsShownLevel(level) ? OneDecimal(level) : "--";
    ApplyDecimalComma(text);
    return text;
}

std::string FormatLevelField(double level, int decimals)
{
    return IsShownLevel(level) ? platform::FormatC("%.*f", decimals, level) : "--";
}
