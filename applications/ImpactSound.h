// Impact-sound reduction of floor coverings: the sample record kept per floor-covering sample
// (CMaterialSample, one INI file each), the weighted reduction ΔLw after ISO 717-2 against the
// standard reference floor and reference curve, the sample's German report, and the reading of the
// sixteen third-octave levels (100 Hz to 3150 Hz) from a channel's band analyser.
//
// Threads: values and functions for one thread at a time; ReadImpactBandLevels reads the analyser's
// meters without a lock while the analysis thread updates them (a level may be one block old).
#pragma once

#include <array>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CBandAnalyzer;
class CLevelLogger;

inline constexpr int kImpactBands = 16;
inline constexpr int kMaxImpactBands = 64;
// The nominal third-octave centres from 100 Hz to 3150 Hz.
inline constexpr std::array<double, kImpactBands> kImpactBandCentres = {
    100, 125, 160, 200, 250, 315, 400, 500, 630, 800, 1000, 1250, 1600, 2000, 2500, 3150};
// The levels of the standard reference floor (ISO 717-2), dB.
inline constexpr std::array<float, kImpactBands> kImpactReferenceFloor = {
    67.0f, 67.5f, 68.0f, 68.5f, 69.0f, 69.5f, 70.0f, 70.5f,
    71.0f, 71.5f, 72.0f, 72.0f, 72.0f, 72.0f, 72.0f, 72.0f};
// The reference curve of the weighting, dB; its value at 500 Hz is 60 dB.
inline constexpr std::array<double, kImpactBands> kImpactReferenceCurve = {62, 62, 62, 62, 62, 62, 61, 60,
                                                                           59, 58, 57, 54, 51, 48, 45, 42};
// The weighted normalised level of the reference floor, dB.
inline constexpr double kReferenceFloorWeightedLevel = 78.0;
// The largest sum of unfavourable deviations a shift may leave, dB, and the tolerance of the
// comparison.
inline constexpr double kMaxUnfavourableSum = 32.0;
inline constexpr double kUnfavourableSumTolerance = 1e-6;
// The shifts of the reference curve that are tried, dB.
inline constexpr int kLowestShift = -100;
inline constexpr int kHighestShift = 99;

struct CImpactBand
{
    double m_dFrequency = 0.0;
    double m_dDeltaLRef = 0.0;       // known reduction of the reference sample, dB
    double m_dLevel = 0.0;           // band level of the latest measurement, dB
    double m_dReferenceLevel = 0.0;  // band level of the reference sample at calibration, dB
};

class CMaterialSample
{
public:
    // A sample whose maker is not known yet.
    static constexpr const char* kDefaultManufacturer = "unbekannt";

    // The defaults: 16 bands from 100 Hz to 3150 Hz, both times now.
    CMaterialSample();

    // Writes the record into `section` and its bands into "<section>.Band_<i>". False when the file
    // cannot be written.
    bool SaveToIni(const std::string& path, const std::string& section) const;
    // Reads the record; missing keys keep the current values. False when the file does not exist.
    bool LoadFromIni(const std::string& path, const std::string& section);
    // The reduction per band: ΔL ref + reference level − level.
    std::vector<double> DeltaL() const;
    // Writes the German report; false when the file cannot be created or written whole. Values with decimals
    // follow the decimal-comma setting.
    bool WriteReport(const std::string& path, std::span<const float> referenceFloor) const;

    int m_nBands = kImpactBands;
    std::string m_strManufacturer = kDefaultManufacturer;
    std::string m_strName;
    std::string m_strType;
    double m_dFreqMin = 100.0;
    double m_dFreqMax = 3150.0;
    std::time_t m_timeReference = 0;
    std::time_t m_timeMeasurement = 0;
    double m_dTemperature = 20.0;
    double m_dHumidity = 30.0;
    double m_dTemperatureRef = 20.0;
    double m_dHumidityRef = 30.0;
    std::vector<CImpactBand> m_bands;
    double m_dReferenceDeltaLw = 0.0;
    double m_dDeltaLw = 0.0;
};

// The weighted impact-sound reduction ΔLw (dB) of the sample against the reference floor: each
// band's level on the reference floor is floor − ΔL; the reference curve is shifted in whole dB from
// kLowestShift up to the first shift whose unfavourable deviations sum to at most 32.0 dB, and
// ΔLw = 78 − (60 + shift). Empty when no shift qualifies, when already the lowest one does (the
// true shift lies below the range tried), or with fewer than 16 bands.
std::optional<double> ComputeImpactReductionIndex(const CMaterialSample& sample,
                                                  std::span<const float> referenceFloor);
// The same from the reduction ΔL of the 16 bands.
std::optional<double> ComputeImpactReductionIndexFromDeltaL(std::span<const double> deltaL,
                                                            std::span<const float> referenceFloor);
// "%.0fdB", or "--" for no result.
std::string FormatImpactReduction(const std::optional<double>& deltaLw);

// The 16 band levels (dB, 20·log10 of each band meter's equivalent level) of the analyser's bands
// whose centres match the nominal centres within a relative 1e-6, in order. The band centres are
// those the logger recorded when the logger is stopped and holds recorded bands, else the
// analyser's own. Returns the count of levels found (16 when every band is there); the levels not
// found are left as they were.
int ReadImpactBandLevels(const CBandAnalyzer& analyzer, const CLevelLogger* logger,
                         std::array<double, kImpactBands>& levels);
