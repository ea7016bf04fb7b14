// The measurement engine's settings, grouped by concern into plain records. CSoundIn derives from
// each of them, so its callers reach every field under its own name (engine.m_nFftSize), and a
// record can be copied out of the engine as a value and compared:
//     CSoundInFftSettings fft = engine;
// The member initialisers are the defaults: a new engine has them, and CSoundIn::InitDefaults puts
// every record back to them. Control side only: the settings change while the engine is stopped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace soundin
{

// The number of analysis channels every per-channel setting has room for (CSoundIn::kMaxChannels).
inline constexpr std::size_t kSettingsChannels = 64;

template <class T>
constexpr std::array<T, kSettingsChannels> FilledChannels(T value)
{
    std::array<T, kSettingsChannels> values{};
    values.fill(value);
    return values;
}

constexpr std::array<int, kSettingsChannels> IdentityChannels()
{
    std::array<int, kSettingsChannels> values{};
    for (std::size_t c = 0; c < values.size(); ++c)
        values[c] = static_cast<int>(c);
    return values;
}

}  // namespace soundin

// The input: device, format, channels and their routing, buffering, the resampler hook, the
// recorder, file replay and the time-domain arithmetic of the first two channels.
struct CSoundInInputSettings
{
    int m_nSampleRate = 44100;
    int m_nBitsPerSample = 16;
    int m_nCaptureDevice = 0;
    std::string m_strCaptureDeviceName;
    int m_nInputMode = 0;    // CSoundIn::kInputWave
    int m_nChannelMode = 1;  // 0 mono; 1 stereo left; 2 stereo right; 3 stereo both
    int m_bSwapChannels = 0;
    int m_nAnalysisChannels = 1;
    int m_nDeviceChannels = 1;
    int m_nMinDeviceBuffer = 1024;
    int m_nDeviceBufferCount = 20;
    int m_bResampler = 0;
    double m_dResampleRatio = 1.0;
    double m_dResampleStartPhase = 0.0;
    int m_nResampleApplyPhase = 1;
    // The input's synchronisation: while "sync" is on the analysed stream is moved by the sample
    // shift (-10..10 samples; later when positive), with or without the conversion.
    int m_bResampleSync = 0;
    int m_nResampleSampleShift = 0;
    int m_bRecorder = 0;
    // The recorder's file length (seconds) and the conversion of finished files to MP3.
    double m_dRecorderInterval = 1800.0;
    int m_bRecorderMp3 = 0;
    std::string m_strRecorderFile = "recorder.wav";
    int m_bPlayFileWhileAnalysing = 1;
    int m_bDebugDumps = 0;
    int m_bReplayFromFile = 0;
    int m_nAnalysisPriority = 1;
    std::string m_strInputLibrary = "dll_input.dll";
    int m_bHumSuppression = 0;
    double m_dHumFundamental = 50.0;
    double m_dHumUpperLimit = 800.0;
    // The +-0.005 dither of 16-bit input. Off unless the user turns it on: it lies near -51 dBFS,
    // far above the noise floor of a 16-bit input.
    int m_bInputDither = 0;
    int m_bDcBlock = 0;
    // Per analysis channel: enabled, and its source channel (the channel matrix's routing).
    std::array<int, soundin::kSettingsChannels> m_bChannelEnabled = soundin::FilledChannels(1);
    std::array<int, soundin::kSettingsChannels> m_nSourceChannel = soundin::IdentityChannels();
    // Two-channel time-domain arithmetic: 0 none, 1 sum, 2 difference, 3 product, 4 ratio, of
    // channel 0 ("R" in the operations' names) with channel 1 ("L"). The gain stage scales each
    // channel by the factor of its letter.
    int m_nTimeOperation = 0;
    int m_bTimeGainStage = 0;
    double m_dTimeGainL = 1.0;
    double m_dTimeGainR = 1.0;

    bool operator==(const CSoundInInputSettings&) const = default;
};

// The FFT, its window, averaging and smoothing, and the post-processing of the spectrum display.
struct CSoundInFftSettings
{
    int m_nFftSize = 512;
    int m_nAverageCount = 1;
    int m_nWindowType = 2;
    int m_nFftSubmode = 0;
    int m_bFft64Bit = 0;
    int m_bSmoothing = 0;
    int m_nSmoothingOctaves = 3;
    int m_bSmoothSweepResults = 0;
    int m_bPeakInterpolate = 1;
    int m_nTimeAverageCount = 0;
    int m_nSpectrumOperation = 0;  // 1 sum .. 7 geometric mean of channels 0 and 1
    int m_nIntegrationMode = 0;    // 0 off, 1 running sum, 2 first difference
    double m_dMode5Factor = 22.0;
    int m_bThirdOctaveDisplay = 0;

    bool operator==(const CSoundInFftSettings&) const = default;
};

// The frequency weighting, the equaliser filters, the band analysers and the level monitor.
struct CSoundInBandSettings
{
    int m_nWeightingType = 0;
    int m_bEqualizerFilters = 0;
    // Band mode of the band analysers (0 off, 1 octave, 3 third octave, N 1/N octave).
    int m_nBandAnalyzerMode = 0;
    int m_nLevelMonitorMode = 0;
    std::int64_t m_nLevelHistoryLength = 1000;
    double m_dLevelShortTime = 5.0;
    double m_dLevelLongTime = 1800.0;

    bool operator==(const CSoundInBandSettings&) const = default;
};

// The trigger (CSoundIn::SetTriggerDefaults puts it back to these, all but the offset). Read by
// the intake under the input lock.
struct CSoundInTriggerSettings
{
    double m_dTriggerLevel = 0.01;
    int m_nTriggerRepeat = 1;  // negative: off; 0: one collection then hold; positive: re-arm
    int m_nTriggerMode = 1;    // CSoundIn::kTriggerLevel
    int m_nTriggerSlope = 1;
    int m_bTriggerNegative = 0;
    int m_nTriggerChannel = 0;
    int m_bTriggerScopeOnly = 1;
    int m_nTriggerOffset = 0;  // frames, clamped to +-block length at use
    double m_dTriggerPowerFactor = 0.125;
    int m_nTriggerConfirm = 0;

    bool operator==(const CSoundInTriggerSettings&) const = default;
};

// The excitation the generator plays for the MLS and chirp measurements.
struct CSoundInGeneratorSettings
{
    int m_nMlsLength = 1023;
    int m_bChirpExcitation = 0;
    double m_dChirpStart = 0.0;
    double m_dChirpStop = 20000.0;

    bool operator==(const CSoundInGeneratorSettings&) const = default;
};

// The impulse alignment of the MLS analysis and the reverberation properties of the decay analysis.
struct CSoundInImpulseSettings
{
    // The decay range of the regression (dB), its points, the longest part of a response evaluated
    // (ms, 0 or less = all), the band range of the per-band evaluation (Hz, 0 or less = default) and
    // the level the decay time is extrapolated to.
    double m_irDecayStartLevel = -3.0;
    double m_irDecayEndLevel = -18.0;
    std::int32_t m_irRegressionPoints = 100;
    double m_irMaxLengthMs = 0.0;
    double m_irBandLowerLimit = 0.0;
    double m_irBandUpperLimit = 0.0;
    double m_dDecayTarget = -60.0;
    int m_bAutoAlign = 1;
    int m_nImpulseOffset = 0;
    double m_dImpulseLead = -0.005;  // seconds before the peak
    double m_dImpulseLength = 0.0;   // seconds, 0 = no limit

    bool operator==(const CSoundInImpulseSettings&) const = default;
};

// The level calibration: the overall offset and, per channel, gain (dB) and sensitivity (linear).
struct CSoundInCalibrationSettings
{
    int m_bCalibration = 0;
    float m_fCalibrationOffset = 0.0f;  // dB
    std::array<double, soundin::kSettingsChannels> m_dChannelGainDb{};
    std::array<double, soundin::kSettingsChannels> m_dChannelSensitivity = soundin::FilledChannels(1.0);

    bool operator==(const CSoundInCalibrationSettings&) const = default;
};

// What the measurement windows read and set (user-interface thread): the default display ranges of
// a new window's axes, the averaging command, the frequency markers, the colour mode and the
// channels some window shows.
struct CSoundInDisplaySettings
{
    // Set by the wizards while they run.
    int m_bAutomation = 0;
    // While 1 the refresh tick removes the main window's menu.
    int m_bHideMenu = 0;
    double m_dMinLevelDb = -100.0;
    double m_dMaxLevelDb = 10.0;
    double m_dMinFrequency = 20.0;
    double m_dMaxFrequency = 20000.0;
    // The two averaging settings of the windows' average command and the averaging-type flag that
    // the axis set-up derives from the second.
    std::array<int, 2> m_anAveragingSettings{};
    int m_bAveragingType = 0;
    // Frequency markers of the plots: switch, count and list (Hz).
    static constexpr int kMaxMarkers = 256;
    int m_bMarkers = 0;
    int m_nMarkerCount = 0;
    std::array<double, kMaxMarkers> m_adMarkers{};
    // "Color mode background": 1 white, 2 black plot background, 3 from the palette, else the scheme.
    int m_nColorModeBackground = 0;
    // Per channel: 1 when some measurement window shows the channel (the first one by default).
    std::array<int, soundin::kSettingsChannels> m_abChannelActive{1};

    bool operator==(const CSoundInDisplaySettings&) const = default;
};
