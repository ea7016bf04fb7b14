// The preset wizards: five commands of the measurement window that put the analyser and the
// generator into a ready-made configuration for a common measurement (reverberation time, room
// impulse with MLS, delay, distortion, frequency response with MLS) and start it. They run on the
// window's thread, have no worker thread and write no report.
#pragma once

#include <optional>

#include "applications/MeasurementHost.h"

inline constexpr int kPresetReverberationCommand = 32838;
inline constexpr int kPresetRoomImpulseCommand = 32840;
inline constexpr int kPresetDelayCommand = 32961;
inline constexpr int kPresetDistortionCommand = 32841;
inline constexpr int kPresetFrequencyResponseCommand = 32843;

inline constexpr const char* kDelayPresetText =
    "This wizard configures Tessarin to measure delays.\nPlease look at the help information for the "
    "connections.\n";
// The help context of the delay preset.
inline constexpr int kDelayPresetHelpContext = 102;
// The meters of the delay preset: "Delay" and "Delay (meter)".
inline constexpr int kDelayParameter = 15;
inline constexpr int kDelayMeterParameter = 16;

// The engine settings and the generator record of one preset (an empty field stays as it is).
struct PresetSettings
{
    std::optional<int> mlsSize;
    std::optional<int> fftSize;
    std::optional<int> windowType;
    std::optional<int> mlsMode;
    std::optional<int> chirpExcitation;
    std::optional<int> mlsSubmode;
    std::optional<int> weightType;
    std::optional<int> channelMode;
    std::optional<int> energyDecay;
    bool firstTwoChannelsActive = false;
    HostGeneratorRecord generator;
    // The analysis restarts at the end (the reverberation preset only clears the energy decay).
    bool restart = true;
    // The delay preset: its help and box before, its two meters after.
    bool delay = false;
};

// The settings of a preset command; nullopt for any other command.
std::optional<PresetSettings> PresetFor(int command);

// What a preset does to its window (the window implements it; tests record it).
class CPresetTarget
{
public:
    virtual ~CPresetTarget() = default;
    // The help at a context and an information box with a Help button.
    virtual void ShowHelpBox(const char* text, int helpContext) = 0;
    // The window's stop, the engine's input stopped, the view flags reset.
    virtual void Stop() = 0;
    virtual void WriteSettings(const PresetSettings& settings) = 0;
    // 1 when the generator program answers (started when missing).
    virtual int EnsureGeneratorProgram() = 0;
    virtual void TellError(const char* text) = 0;
    virtual void ApplyGenerator(const HostGeneratorRecord& record) = 0;
    // The window's start and its display restarted.
    virtual void Start() = 0;
    virtual void ClearEnergyDecay() = 0;
    // Every meter removed, one per parameter added, lined up from the window's corner.
    virtual void ReplaceMeters(int first, int second) = 0;
};

// Runs the preset of `command` on the target; false when the command is no preset or the generator
// program is missing (the settings are written then, the analysis stays stopped).
bool RunPreset(CPresetTarget& target, int command);
