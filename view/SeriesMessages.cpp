/*
 * Maps refusal codes of a series to entries of the text table, and joins the names of left-out
 * responses into one note. Both functions return an empty string when there is nothing to tell.
 */
#include "view/SeriesMessages.h"

#include "engine/MeasurementSeries.h"
#include "texts/TextTable.h"

namespace
{

constexpr int kTextNoFolder = 20;
constexpr int kTextChannels = 21;
constexpr int kTextRates = 22;

}  // namespace

std::string SeriesErrorText(std::int32_t result)
{
    switch (result)
    {
        case kSeriesNoMeasurement:
            return GetText(kTextNoFolder);
        case kSeriesUnreadable:
            return GetText(kTextChannels);
        case kSeriesRateMismatch:
            return GetText(kTextRates);
        default:
            return std::string();
    }
}

std::string SeriesLeftOutText(const std::vector<std::string>& skipped)
{
    if (skipped.empty())
        return std::string();
    std::string names;
    // The separator precedes every name but the first: "A, B".
    for (const std::string& name : skipped)
        names += (names.empty() ? "" : ", ") + name;
    return "Silent responses were left out: " + names;
}
