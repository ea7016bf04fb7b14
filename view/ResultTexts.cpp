/*
 * Formats decay times, energy ratios and result tables as text. The decay formatters share
 * IsFittedDecay as their test for a usable figure, and MakeRoomAcousticTexts builds its table from
 * them and from the two ratio helpers. BuildResultsText stands apart: it walks a table through its
 * value callback and writes clipboard lines.
 */
#include "view/ResultTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dsp/RoomAcoustics.h"
#include "platform/NumberFormat.h"

namespace
{

constexpr double kMillisecondsFrom = 2.0;

constexpr const char* kNotAvailable = "--";

// An energy ratio in dB; a ratio of no energy or of no late energy (infinite) has no figure.
std::string Decibels(double ratio)
{
    // Written as a negated comparison so that NaN is refused too. A ratio of 2 gives "3.0dB".
    if (!(ratio > 0.0) || !std::isfinite(ratio))
        return kNotAvailable;
    return platform::FormatC("%.1fdB", 10.0 * std::log10(ratio));
}

std::string Percent(double fraction)
{
    // Unlike a ratio in dB, a fraction of 0 has a figure: "0.00%". 0.5 gives "50.00%".
    if (!(fraction >= 0.0) || !std::isfinite(fraction))
        return kNotAvailable;
    return platform::FormatC("%.2f%%", fraction * 100.0);
}

}  // namespace

bool IsFittedDecay(double time)
{
    return time > 0.0 && std::isfinite(time);
}

std::string FormatDecayTime(double seconds)
{
    // A decay time of 0 says that no decay was found (a silent response, a curve that never fell
    // through both levels): there is no figure to show.
    if (!IsFittedDecay(seconds))
        return kNotAvailable;
    // The limit is tested before rounding: 1.999 s reads "2.00s", while 2.0 s reads "2000ms".
    if (seconds < kMillisecondsFrom)
        return platform::FormatC("%.2fs", seconds);
    return FormatDecayMilliseconds(seconds);
}

std::string FormatDecayMilliseconds(double seconds)
{
    if (!IsFittedDecay(seconds))
        return kNotAvailable;
    return platform::FormatC("%.0fms", seconds * 1000.0);
}

std::string FormatDecayTableCell(double milliseconds, int decimals)
{
    if (!IsFittedDecay(milliseconds))
        return kNotAvailable;
    return platform::FormatC("%.*f", decimals, milliseconds);
}

std::array<std::string, kRoomAcousticTexts> MakeRoomAcousticTexts(const CRoomAcousticResults* results)
{
    std::array<std::string, kRoomAcousticTexts> texts;
    texts.fill(kNotAvailable);
    if (!results)
        return texts;
    texts[kTextRt60] = FormatDecayTime(results->m_decayTimes[0]);
    texts[kTextRt30] = FormatDecayTime(results->m_decayTimes[1]);
    texts[kTextEdt] = FormatDecayTime(results->m_decayTimes[2]);
    // m_d50 decides for all four energy figures; when it is not above 0 they keep the "--" from
    // the fill.
    if (results->m_d50 > 0.0)
    {
        texts[kTextD50] = Percent(results->m_d50);
        texts[kTextD80] = Percent(results->m_d80);
        texts[kTextC50] = Decibels(results->m_c50);
        texts[kTextC80] = Decibels(results->m_c80);
    }
    return texts;
}

std::string BuildResultsText(const ResultsTable& table, bool transpose, bool decimalComma)
{
    // With 2 curves and 4 points the plain layout has 4 lines of 3 cells, the transposed one 3
    // lines of 4.
    const int curves = std::clamp(table.curveCount, 0, kMaxResultCurves);
    const int points = std::max(0, table.pointCount);
    std::string text;
    // Sized for every cell whatever its width.
    text.reserve(static_cast<std::size_t>(points) * static_cast<std::size_t>(curves + 1) * 16);
    char cell[64];
    const auto append = [&](int curve, int point)
    {
        // The detour through float gives the copy single precision. A table without a callback
        // yields zeros.
        const double v =
            table.value ? static_cast<double>(static_cast<float>(table.value(curve, point))) : 0.0;
        if (std::isnan(v))
        {
            text += table.noValue;
            text += '\t';
            return;
        }
        // The longest float under "%f" has 39 digits before the point, so with sign, decimals and
        // tab it fits the 64 bytes. The clamp keeps the length valid if snprintf reports an error.
        const int n = std::snprintf(cell, sizeof cell, "%f\t", v);
        const std::size_t length =
            static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof cell) - 1));
        if (decimalComma)
            std::replace(cell, cell + length, '.', ',');
        text.append(cell, length);
    };
    if (!transpose)
        for (int point = 0; point < points; ++point)
        {
            for (int curve = -1; curve < curves; ++curve)
                append(curve, point);
            text += '\n';
        }
    else
        for (int curve = -1; curve < curves; ++curve)
        {
            for (int point = 0; point < points; ++point)
                append(curve, point);
            text += '\n';
        }
    return text;
}
