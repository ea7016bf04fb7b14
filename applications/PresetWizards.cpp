/*
 * Looks up a command's fixed settings and carries them out on a target. PresetFor is a plain
 * lookup with no side effects; RunPreset takes its record and does the work through CPresetTarget.
 * The order matters: the analysis is stopped first, then the settings are written, the generator
 * program is made available and given its record, and the start comes last.
 */
#include "applications/PresetWizards.h"

#include "texts/TextTable.h"

namespace
{

constexpr int kTextNoGenerator = 1000077;
constexpr int kModeSine = 0;
constexpr int kModeMls = 4;

// Fills what the MLS presets share; PresetFor then overrides single fields. The generator gets the
// analyser's mlsSize as its own length, so both work on the same sequence length.
PresetSettings MlsPreset(int mlsSize, int fftSize, int output)
{
    PresetSettings s;
    s.mlsSize = mlsSize;
    s.fftSize = fftSize;
    s.windowType = 1;
    s.mlsMode = 1;
    s.mlsSubmode = 2;
    s.weightType = 0;
    s.generator.flags = kGenCommandRefresh;
    s.generator.mode = kModeMls;
    s.generator.mlsLength = mlsSize;
    s.generator.output = output;
    return s;
}

}  // namespace

std::optional<PresetSettings> PresetFor(int command)
{
    switch (command)
    {
        case kPresetReverberationCommand:
        {
            PresetSettings s = MlsPreset(65535, 16384, -1);
            // Zero is a value to be written, unlike an empty field.
            s.energyDecay = 0;
            s.restart = false;
            return s;
        }
        case kPresetRoomImpulseCommand:
        {
            PresetSettings s = MlsPreset(65535, 65536, 1);
            s.chirpExcitation = 0;
            return s;
        }
        case kPresetDelayCommand:
        {
            PresetSettings s = MlsPreset(65535, 65536, 1);
            s.chirpExcitation = 0;
            s.channelMode = 3;
            s.firstTwoChannelsActive = true;
            s.delay = true;
            return s;
        }
        case kPresetDistortionCommand:
        {
            // Starts from a blank record, so the MLS fields stay empty and are left alone.
            PresetSettings s;
            s.fftSize = 2048;
            s.windowType = 2;
            s.generator.flags = kGenCommandRefresh;
            s.generator.mode = kModeSine;
            s.generator.output = 1;
            return s;
        }
        case kPresetFrequencyResponseCommand:
        {
            PresetSettings s = MlsPreset(4095, 1024, 1);
            s.windowType = 2;
            s.mlsSubmode = 0;
            return s;
        }
        default:
            return std::nullopt;
    }
}

bool RunPreset(CPresetTarget& target, int command)
{
    const std::optional<PresetSettings> settings = PresetFor(command);
    if (!settings)
        return false;
    // Comes before Stop, so nothing has changed yet when the help appears.
    if (settings->delay)
        target.ShowHelpBox(kDelayPresetText, kDelayPresetHelpContext);
    target.Stop();
    target.WriteSettings(*settings);
    if (target.EnsureGeneratorProgram() == 0)
    {
        target.TellError(GetText(kTextNoGenerator).c_str());
        return false;
    }
    target.ApplyGenerator(settings->generator);
    if (!settings->restart)
    {
        target.ClearEnergyDecay();
        return true;
    }
    target.Start();
    if (settings->delay)
        target.ReplaceMeters(kDelayParameter, kDelayMeterParameter);
    return true;
}
