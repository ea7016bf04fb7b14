// CLowFrequencyNoiseTable: the assessment curves for low-frequency noise (DIN 45680) in third-octave
// bands from 8 Hz to 100 Hz: the hearing threshold and the reference levels of mean and peak values
// by day and by night, in dB. The low-frequency preset turns each curve into an overlay curve of its
// band window (MakeLowFrequencyOverlayCurves).
//
// Threads: an immutable value once built; any thread.
#pragma once

#include <array>
#include <string>
#include <vector>

class CLowFrequencyNoiseTable
{
public:
    static constexpr int kBandCount = 12;
    static constexpr int kCurveCount = 5;

    CLowFrequencyNoiseTable();

    // The curve's name; empty for an index outside the table.
    std::string GetCurveName(int curve) const;
    // The level in dB; 0 for an index outside the table.
    double GetValue(int curve, int band) const;

    const int m_nBands = kBandCount;
    const int m_nCurves = kCurveCount;
    std::array<double, kBandCount> m_dBandCentres{};

private:
    std::array<std::array<double, kBandCount>, kCurveCount> m_curves{};
};

// One curve of the table as an overlay: its name, the band centres as x and 10^(level/20) as y.
struct LowFrequencyOverlayCurve
{
    std::string name;
    std::vector<float> x;
    std::vector<float> y;
};
std::vector<LowFrequencyOverlayCurve> MakeLowFrequencyOverlayCurves();
