/*
 * Keeps five level curves over twelve bands in constant tables and turns them into linear overlay
 * curves. The constructor copies centres and levels into the object, and the overlay builder then
 * reads names and levels back through the range-checked getters. The tables are linked by position
 * alone, so reordering one means reordering its partner.
 */
#include "applications/LowFrequencyNoiseTable.h"

#include <cmath>

namespace
{

constexpr std::array<double, CLowFrequencyNoiseTable::kBandCount> kCentres = {
    8.0, 10.0, 12.5, 16.0, 20.0, 25.0, 31.5, 40.0, 50.0, 63.0, 80.0, 100.0};

// Entry i names row i of kLevels.
constexpr std::array<const char*, CLowFrequencyNoiseTable::kCurveCount> kNames = {
    "Hörschwelle", "Mittelw. Tag", "Mittelw. Nacht", "Spitzenw. Tag", "Spitzenw. Nacht"};

// The levels as the standard's table gives them, including 91.4 dB at 12.5 Hz by day and 58.5 dB at
// 100 Hz for the peak value by day.
constexpr std::array<std::array<double, CLowFrequencyNoiseTable::kBandCount>,
                     CLowFrequencyNoiseTable::kCurveCount>
    kLevels = {{
        {103, 95, 86.5, 79, 71, 63, 55.5, 48, 40, 33.5, 28, 23.5},
        {108, 100, 91.4, 84, 76, 68, 60.5, 53, 45, 38.5, 38, 38.5},
        {103, 95, 86.5, 79, 71, 63, 55.5, 48, 40, 33.5, 33, 33.5},
        {118, 110, 101.5, 94, 86, 78, 70.5, 63, 55, 48.5, 48, 58.5},
        {113, 105, 96.5, 89, 81, 73, 65.5, 58, 50, 43.5, 43, 43.5},
    }};

}  // namespace

CLowFrequencyNoiseTable::CLowFrequencyNoiseTable() : m_dBandCentres(kCentres), m_curves(kLevels) {}

std::string CLowFrequencyNoiseTable::GetCurveName(int curve) const
{
    // Checked while still signed: a negative index cast to size_t would become a huge one.
    if (curve < 0 || curve >= kCurveCount)
        return {};
    return kNames[static_cast<std::size_t>(curve)];
}

double CLowFrequencyNoiseTable::GetValue(int curve, int band) const
{
    if (curve < 0 || curve >= kCurveCount || band < 0 || band >= kBandCount)
        return 0.0;
    return m_curves[static_cast<std::size_t>(curve)][static_cast<std::size_t>(band)];
}

std::vector<LowFrequencyOverlayCurve> MakeLowFrequencyOverlayCurves()
{
    const CLowFrequencyNoiseTable table;
    // Sized up front, so the loop fills existing elements by index, in table order.
    std::vector<LowFrequencyOverlayCurve> curves(static_cast<std::size_t>(table.m_nCurves));
    for (int c = 0; c < table.m_nCurves; ++c)
    {
        LowFrequencyOverlayCurve& curve = curves[static_cast<std::size_t>(c)];
        curve.name = table.GetCurveName(c);
        for (int b = 0; b < table.m_nBands; ++b)
        {
            curve.x.push_back(static_cast<float>(table.m_dBandCentres[static_cast<std::size_t>(b)]));
            // Undoes the decibel scale as an amplitude ratio: the first curve's 40 dB at 50 Hz
            // becomes 10^(40/20) = 100.
            curve.y.push_back(static_cast<float>(std::pow(10.0, table.GetValue(c, b) / 20.0)));
        }
    }
    return curves;
}
