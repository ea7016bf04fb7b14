/*
 * Moves the phonetogram's settings to and from the dialog's units, picks the preferred input
 * device, and turns pitches into semitone names and cents. The functions keep no state: they work
 * on the phonetogram or the values passed in.
 */
#include "view/PhonetogramCommands.h"

#include "dsp/Phonetogram.h"

#include <array>
#include <cmath>

namespace phonetogram_commands
{

PhonetogramSettingsValues FromPhonetogram(const CPhonetogram& phonetogram)
{
    // The lowest pitch and the sample rate are not filled in here and stay 0, meaning unknown.
    PhonetogramSettingsValues values;
    values.toneDuration = phonetogram.m_toneSegmentLength;
    values.sensitivity = phonetogram.m_correlationThreshold;
    values.lowerFrequency = phonetogram.m_minPitch;
    values.upperSearchFrequency = phonetogram.m_maxPitch;
    values.upperFilterFrequency = phonetogram.m_upperCorner;
    values.maxInterruptionMs = phonetogram.m_maxPointGap * 1000.0;
    return values;
}

void ToPhonetogram(const PhonetogramSettingsValues& values, CPhonetogram& phonetogram)
{
    phonetogram.m_toneSegmentLength = values.toneDuration;
    phonetogram.m_correlationThreshold = values.sensitivity;
    phonetogram.m_minPitch = values.lowerFrequency;
    phonetogram.m_maxPitch = values.upperSearchFrequency;
    phonetogram.m_upperCorner = values.upperFilterFrequency;
    phonetogram.m_maxPointGap = values.maxInterruptionMs * 0.001;
}

int ChooseMicrophone(const std::vector<std::string>& names)
{
    int chosen = 0;
    for (std::size_t i = 0; i < names.size(); ++i)
        for (const char* preferred : kPreferredMicrophones)
            if (names[i] == preferred)
                chosen = static_cast<int>(i);
    return chosen;
}

namespace
{

// Semitones above A4 of the nearest tempered semitone, and the cents left over.
double SemitonesFromA4(double pitch)
{
    // The fraction is kept for the cents: 880 Hz gives 12, 450 Hz about 0.389.
    return 12.0 * std::log2(pitch / 440.0);
}

}  // namespace

double CentsFromSemitone(double pitch)
{
    // Written as a negation so that NaN is caught as well.
    if (!(pitch > 0.0))
        return 0.0;
    const double semitones = SemitonesFromA4(pitch);
    return (semitones - std::round(semitones)) * 100.0;
}

std::string SemitoneName(double pitch)
{
    if (!(pitch > 0.0))
        return {};
    static constexpr std::array<const char*, 12> kNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                           "F#", "G",  "G#", "A",  "A#", "B"};
    // Semitones above C0 (A4 is 57 above it).
    const long fromC0 = std::lround(SemitonesFromA4(pitch)) + 57;
    // Integer division rounds towards zero, so negative values are shifted to round down. -1 gives
    // octave -1 and step 11, "B-1"; 57 gives octave 4 and step 9, "A4".
    const long octave = fromC0 >= 0 ? fromC0 / 12 : (fromC0 - 11) / 12;
    const long step = fromC0 - octave * 12;
    return std::string(kNames[static_cast<std::size_t>(step)]) + std::to_string(octave);
}

const CPhonetogramPoint* NewestVoicePoint(const CPhonetogram& phonetogram)
{
    const int count = phonetogram.m_pointCount;
    if (count <= CPhonetogram::kFirstVoicePoint || !phonetogram.m_points)
        return nullptr;
    // The write index names the next slot to fill; at 0 the newest point is in the ring's last
    // slot.
    int slot = phonetogram.m_writeIndex - 1;
    if (slot < 0)
        slot = CPhonetogram::kMaxPoints - 1;
    if (slot >= count || (count < CPhonetogram::kMaxPoints && slot < CPhonetogram::kFirstVoicePoint))
        return nullptr;
    const CPhonetogramPoint& point = phonetogram.m_points[slot];
    // The pointer refers to the phonetogram's own array, so it is good only while that array and
    // slot last.
    return point.m_pitch > 0.0f ? &point : nullptr;
}

}  // namespace phonetogram_commands
