// The directivity (polar) measurement's settings and its results: at every turntable angle the
// spectrum of every curve of a measurement window, shown as a polar diagram at one frequency,
// exported as the text table "polar_data.log" and kept in a binary ".plr" file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/settings/PlotSettingsRecords.h"

// The sweep settings' values by name (the view settings record keeps them as an array in the
// order of the ".plr" file): the settling time after each turn (ms), the offset added to every
// angle's label, the first turntable position, the distance between positions and the last
// position (degrees), and the turntable device.
inline constexpr int kPolarManualDevice = 0;
inline constexpr int kPolarStepperDevice = 1;
inline double& PolarDuration(CPolar_sweep_settings& s)
{
    return s.m_dValues[0];
}
inline double& PolarOffsetAngle(CPolar_sweep_settings& s)
{
    return s.m_dValues[1];
}
inline double& PolarStartAngle(CPolar_sweep_settings& s)
{
    return s.m_dValues[2];
}
inline double& PolarStepSize(CPolar_sweep_settings& s)
{
    return s.m_dValues[3];
}
inline double& PolarStopAngle(CPolar_sweep_settings& s)
{
    return s.m_dValues[4];
}
inline int& PolarDevice(CPolar_sweep_settings& s)
{
    return s.m_nValue;
}
inline double PolarDuration(const CPolar_sweep_settings& s)
{
    return s.m_dValues[0];
}
inline double PolarOffsetAngle(const CPolar_sweep_settings& s)
{
    return s.m_dValues[1];
}
inline double PolarStartAngle(const CPolar_sweep_settings& s)
{
    return s.m_dValues[2];
}
inline double PolarStepSize(const CPolar_sweep_settings& s)
{
    return s.m_dValues[3];
}
inline double PolarStopAngle(const CPolar_sweep_settings& s)
{
    return s.m_dValues[4];
}
inline int PolarDevice(const CPolar_sweep_settings& s)
{
    return s.m_nValue;
}

// The number of positions from the start to the stop angle in steps of the step size.
int PolarAngleCount(const CPolar_sweep_settings& settings);

// The spectra of one sweep. Curve c's bin k of angle i is m_data[i][k + c * m_nPoints].
class CPolar_sweep_results
{
public:
    // The ".plr" file: a length-prefixed 1024-byte header block, two words, then the data.
    static constexpr int kHeaderBlockBytes = 1024;
    static constexpr int kDataOffset = 1036;
    // What a ".plr" file may hold; a file beyond these is refused without reading its data.
    static constexpr int kMaxChannels = 64;
    static constexpr int kMaxFftLength = 1 << 24;
    static constexpr int kMaxAngles = 36001;
    static constexpr int kMaxPoints = 1 << 23;
    static constexpr std::uint64_t kMaxFileBytes = 256u * 1024 * 1024;
    // The value of a point that a curve could not give (it had fewer points, or the window fewer
    // curves, when the spectrum was taken, or it showed silence, which has no level).
    static constexpr float kMissingValue = -300.0f;
    // A stored value that is no measurement: the missing value, anything below it (the floor of
    // the logarithm of silence that files of earlier sweeps hold) and NaN.
    static bool IsMissing(float value) { return !(value > kMissingValue); }

    CPolar_sweep_settings m_settings;
    std::int32_t m_nSpare = 0;
    double m_dFrequency = 1000.0;
    double m_dSampleRate = 48000.0;
    std::int32_t m_nChannels = 0;
    std::int32_t m_nFftLength = 0;
    std::int32_t m_nAngleCount = 0;
    std::int32_t m_nPoints = 0;
    std::vector<std::vector<float>> m_data;
    // The FFT window of the spectra (its code), or kUnknownWindow: then the values need not be
    // levels in dB of a spectrum (a display in linear units, a file that does not say).
    static constexpr std::int32_t kUnknownWindow = -1;
    std::int32_t m_nWindowType = kUnknownWindow;
    // The sweep was aborted: the data hold the angles measured before it (not stored in files).
    bool m_bAborted = false;

    // One array of channels x points values per angle, each set to the missing value.
    void AllocateData();
    // Frees all arrays; points and angle count become 0.
    void FreeData();

    // Start angle + offset + i x step (the step subtracted when the start is above the stop).
    double GetAngle(int index) const;
    // The bin of the frequency (clamped to the curve's bins, so that a frequency at or above half
    // the sample rate reads the last bin).
    int FrequencyBin() const;
    // The level of a channel at an angle at the frequency. With the spectra's window known, the
    // level of the line there: the power of the window's main lobe around the frequency, as a
    // tracking sweep reads the level at its tracking frequency, so that a tone between two bins
    // reads its own level and a tone or noise a few lobes away is no part of it. Without it (or at
    // 0 Hz) the value of the frequency's bin. The missing value outside the data, where the value
    // at the bin is missing and where the spectrum holds no power there.
    float GetLevel(int angleIndex, int channel) const;
    // Keeps the first `count` angles only (an aborted sweep keeps what it measured).
    void KeepAngles(int count);

    // The ".plr" file's bytes, and the results read from them. The window of the spectra stands in
    // the header block's free part behind the counts (its code + 1; 0, as files without it hold:
    // not known), where readers of the layout find nothing they take. FromFileBytes changes nothing and
    // says why in *error when the bytes are not a complete, plausible file.
    std::string FileBytes() const;
    bool FromFileBytes(const std::string& bytes, std::string* error);
    // Save and load a ".plr" file: 0 on success, -1 when the file could not be written or read
    // (nothing changes then; the reason is in *error).
    int SaveToFile(const std::string& path, std::string* error = nullptr) const;
    int LoadFromFile(const std::string& path, std::string* error = nullptr);

    // The "polar_data.log" table: the angles, then per bin its frequency and channel 0's values; a
    // missing value reads "--", as levels without a number do in the program's other files.
    std::string ExportTextBytes() const;
    int ExportText(const std::string& path) const;
};
