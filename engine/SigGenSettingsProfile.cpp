// The generator settings record in the generator program's INI configuration: one key per field, in
// the order the configuration files have always had (the spelling of every key included).
#include "engine/SigGenSettingsProfile.h"
#include "engine/SigGenSettings.h"

#include "common/IniFile.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// A single table, kKeys, ties each INI key to a field of the settings record, and this kind tells
// the loops which accessor and which member pointer a row uses. Writing walks the table and then
// the filter keys. Reading first makes sure that the section holds at least one table key, takes
// the values, reads the filter, clamps the whole record and only then works out which numbers the
// clamping changed. A new kind needs a case in FieldValue, WriteProfile and ReadProfile.
enum class KeyKind
{
    Int,
    Double,
    // m_sample_rate is an integer in the record but stands in the file as a double, so it needs
    // its own range check and rounding on the way back.
    RateAsDouble,
    Text,
    Attenuator
};

// One row of the table. Only the member that belongs to the row's kind may be used: an Int row has
// a null doubleField, and the rate and text rows leave both pointers null because their code names
// the field directly.
struct ProfileKey
{
    // The exact key text in the file. A changed spelling would no longer find the value in
    // existing configurations, and the field would silently keep what it had.
    const char* name;
    KeyKind kind;
    std::int32_t CSigGen_settings::*intField = nullptr;
    double CSigGen_settings::*doubleField = nullptr;
    // Index into m_attenuator, 0 to 6; it means nothing for the other kinds.
    int attenuator = 0;
};

// These helpers fill the row by position, so the order of ProfileKey's members must match the
// braces here and in the two helpers below.
constexpr ProfileKey Int(const char* name, std::int32_t CSigGen_settings::*field)
{
    return {name, KeyKind::Int, field, nullptr, 0};
}

constexpr ProfileKey Double(const char* name, double CSigGen_settings::*field)
{
    return {name, KeyKind::Double, nullptr, field, 0};
}

constexpr ProfileKey Attenuator(const char* name, int index)
{
    return {name, KeyKind::Attenuator, nullptr, nullptr, index};
}

using S = CSigGen_settings;

// The reserved words of the record carry the two burst lengths of the old panel and the program's
// output choices (see CSigGen_settings::OutputChannels and its neighbours).
const ProfileKey kKeys[] = {
    Int("Mode", &S::m_mode),
    Int("Channels", &S::m_reserved16),
    Int("Delay", &S::m_delay),
    Int("Burst length", &S::m_reserved40),
    Int("Silence length", &S::m_reserved44),
    Double("Slider min frequency", &S::m_freq_min),
    Double("Slider max frequency", &S::m_freq_max),
    Double("Slider min volume", &S::m_volume_min_db),
    Double("Slider max volume", &S::m_volume_max_db),
    Double("Slider min balance", &S::m_balance_min_db),
    Double("Slider max balance", &S::m_balance_max_db),
    Double("Sweep frequency start", &S::m_sweep_start),
    Double("Sweep frequency stop", &S::m_sweep_stop),
    Double("Sweep time", &S::m_sweep_time),
    Int("Sweep type", &S::m_sweep_log),
    Int("Chirp size", &S::m_chirp_length),
    Int("Chirp mode", &S::m_chirp_type),
    Int("Chirp enable", &S::m_chirp_on),
    Int("Device", &S::m_reserved204),
    Int("Device ASIO", &S::m_reserved284),
    Int("Device mode", &S::m_reserved208),
    {"Samplerate", KeyKind::RateAsDouble},
    {"Wavefile name", KeyKind::Text},
    Double("Wavefile fade in", &S::m_fade_in),
    Double("Wavefile fade out", &S::m_fade_out),
    Int("Bits per sample", &S::m_bits),
    Int("High resolution mode", &S::m_32bit),
    Double("Pulse widths", &S::m_pulse_width),
    Double("Burst on time", &S::m_burst_on_time),
    Double("Burst off time", &S::m_burst_off_time),
    Int("Burst enable", &S::m_burst_on),
    Int("Burst start zero phase", &S::m_burst_restart),
    Double("Burst level on", &S::m_burst_on_level),
    Double("Burst level off", &S::m_burst_off_level),
    Int("Burst units on", &S::m_burst_on_unit),
    Int("Burst units off", &S::m_burst_off_unit),
    Int("Burst AM enable", &S::m_burst_gate),
    Double("Frequency", &S::m_frequency),
    Int("MLS length", &S::m_mls_length),
    Double("Volume", &S::m_level),
    Double("Balance", &S::m_balance),
    Double("Calibration", &S::m_calibration_db),
    Double("DC offset", &S::m_dc_offset),
    Int("Mute", &S::m_output_on),
    Int("Invert Phase", &S::m_invert),
    Attenuator("Attenuator 1dB", 0),
    Attenuator("Attenuator 2dB", 1),
    Attenuator("Attenuator 3dB", 2),
    Attenuator("Attenuator 5dB", 3),
    Attenuator("Attenuator 10dB", 4),
    Attenuator("Attenuator 20dB", 5),
    Attenuator("Attenuator 50dB", 6),
    Int("Distortion enable", &S::m_distortion_on),
    Double("Distortion parameter", &S::m_distortion_drive),
    Double("Crest target", &S::m_crest_target),
    Int("FM mode", &S::m_fm_on),
    Double("FM shift", &S::m_fm_deviation),
    Int("AM mode", &S::m_am_on),
    Double("AM carrier frequency", &S::m_am_frequency),
    Double("AM modulatation index", &S::m_am_depth),
    Int("DSP CH1 only", &S::m_effects_ch1_only),
};

// A number a key took from the file.
struct TakenNumber
{
    // Points into the constant table kKeys, so it stays valid for as long as the list is used.
    const ProfileKey* key;
    // A double holds every 32-bit integer exactly, so comparing it with the field later shows a
    // real change and no rounding.
    double value;
};

// The value of a key's field in the record (not for the text and the rate).
double FieldValue(const CSigGen_settings& record, const ProfileKey& key)
{
    switch (key.kind)
    {
        case KeyKind::Int:
            return record.*key.intField;
        case KeyKind::Double:
            return record.*key.doubleField;
        case KeyKind::Attenuator:
            return record.m_attenuator[static_cast<std::size_t>(key.attenuator)];
        // Used for the message about a rate that is not a number, which shows the rate that was
        // kept.
        case KeyKind::RateAsDouble:
            return record.m_sample_rate;
        // Not reached from ReadProfile: text rows skip the number check and are not put in the
        // list of taken numbers.
        case KeyKind::Text:
            break;
    }
    return 0.0;
}

// The field's value as a message shows it: "1000", "0.01".
std::string FieldText(const CSigGen_settings& record, const ProfileKey& key)
{
    return platform::FormatLimit(FieldValue(record, key));
}

// Section "Generator" gives "Generator.Filter Designer". Reading and writing both go through here,
// so they cannot drift apart.
std::string FilterSection(std::string_view section)
{
    std::string name(section);
    name += ".Filter Designer";
    return name;
}

}  // namespace

bool CSigGen_settings::WriteProfile(const std::string& file, std::string_view section) const
{
    CIniFile ini;
    return ini.SetFileName(file) && WriteProfile(ini, section);
}

bool CSigGen_settings::WriteProfile(const CIniFile& ini, std::string_view section) const
{
    bool ok = true;
    // Table order decides the order in which the keys are written.
    for (const ProfileKey& key : kKeys)
    {
        switch (key.kind)
        {
            case KeyKind::Int:
                // The write stands before "&& ok" so that it still runs after an earlier failure.
                // With the operands swapped, the first failed key would keep all later ones from
                // being written.
                ok = ini.WriteInt(section, key.name, this->*key.intField) && ok;
                break;
            case KeyKind::Double:
                ok = ini.WriteDouble(section, key.name, this->*key.doubleField) && ok;
                break;
            case KeyKind::RateAsDouble:
                ok = ini.WriteDouble(section, key.name, m_sample_rate) && ok;
                break;
            case KeyKind::Text:
                ok = ini.WriteString(section, key.name, GetWavefileName()) && ok;
                break;
            case KeyKind::Attenuator:
                ok =
                    ini.WriteInt(section, key.name, m_attenuator[static_cast<std::size_t>(key.attenuator)]) &&
                    ok;
                break;
        }
    }
    // The filter section is written even when a generator key failed, and the result is true only
    // if every write succeeded.
    return WriteFilterDesignProfile(ini, FilterSection(section), m_filter) && ok;
}

bool CSigGen_settings::ReadProfile(const std::string& file, std::string_view section,
                                   std::vector<std::string>* refused, std::vector<std::string>* adjusted)
{
    CIniFile ini;
    if (!ini.SetFileName(file))
        return false;
    // This test must come before the first assignment, since it is what leaves the record
    // unchanged for a file that is no configuration. Filter keys do not count: a file with only
    // the filter section gives false.
    const bool anyKey = std::any_of(std::begin(kKeys), std::end(kKeys),
                                    [&](const ProfileKey& key) { return ini.HasKey(section, key.name); });
    if (!anyKey)
        return false;
    // Collected locally and handed over at the end, so the messages about values kept come first,
    // in table order, followed by those about values held to a range.
    std::vector<std::string> notes;
    // The numbers taken from the file, to tell those that the valid ranges then change.
    std::vector<TakenNumber> taken;
    for (const ProfileKey& key : kKeys)
    {
        if (key.kind != KeyKind::Text)
        {
            // A number that the file does not give stays as it is.
            if (!ini.HasKey(section, key.name))
                continue;
            // A hand-edited value that holds no number would read as 0 ("Frequency=abc" as the
            // lowest frequency, "Mute=x" as muted): the field keeps what it had.
            const std::string text = ini.ReadString(section, key.name, "", kSigGenTextBytes);
            std::size_t used = 0;
            platform::ParseDouble(text, &used);
            // Only a value from which nothing could be parsed is turned away here.
            if (used == 0)
            {
                notes.push_back(std::string(key.name) + ": " + (text.empty() ? "an empty value" : text) +
                                " is not a number; kept " + FieldText(*this, key));
                continue;
            }
        }
        switch (key.kind)
        {
            case KeyKind::Int:
            {
                const std::int32_t value = ini.ReadInt(section, key.name, this->*key.intField);
                // A mode that no generator plays would silence the output under a panel that shows
                // a waveform.
                if (key.intField == &S::m_mode && !IsKnownWaveform(value))
                {
                    if (refused != nullptr)
                        refused->push_back(std::string(key.name) + "=" + std::to_string(value));
                    // Leaves the switch, not the loop: the remaining keys are still read, and the
                    // refused mode is not listed as a taken number.
                    break;
                }
                this->*key.intField = value;
                taken.push_back({&key, static_cast<double>(value)});
                break;
            }
            case KeyKind::Double:
                this->*key.doubleField = ini.ReadDouble(section, key.name, this->*key.doubleField);
                taken.push_back({&key, this->*key.doubleField});
                break;
            case KeyKind::RateAsDouble:
            {
                const double rate = ini.ReadDouble(section, key.name, m_sample_rate);
                // The range is tested before the conversion, so the cast cannot overflow. Adding
                // 0.5 rounds to the nearest whole rate: 48000.4 gives 48000 and 44100.6 gives
                // 44101. A value of 999.7 is turned away although it would round to 1000.
                if (rate >= kGenMinSampleRate && rate <= kGenMaxSampleRate)
                    m_sample_rate = static_cast<std::int32_t>(rate + 0.5);
                else
                    notes.push_back(std::string(key.name) + ": " + platform::FormatLimit(rate) +
                                    " is out of range; kept " + std::to_string(m_sample_rate));
                break;
            }
            case KeyKind::Text:
                // Read whole: a path longer than the accessor's usual 254 characters keeps its tail.
                SetWavefileName(ini.ReadString(section, key.name, GetWavefileName(), kSigGenTextBytes - 1));
                break;
            case KeyKind::Attenuator:
            {
                std::int32_t& value = m_attenuator[static_cast<std::size_t>(key.attenuator)];
                value = ini.ReadInt(section, key.name, value);
                taken.push_back({&key, static_cast<double>(value)});
                break;
            }
        }
    }
    // Must run before the clamping, so that the filter values from the file are held to their
    // ranges too.
    ReadFilterDesignProfile(file, FilterSection(section), m_filter);
    // Runs after all fields are in place and before the comparison below, which relies on the
    // clamped values.
    ClampToValidRanges();
    // Compares what the file gave with what the field holds now. Delay=20000 was noted as 20000;
    // once the field is 16383 the two differ and a message is added.
    for (const TakenNumber& number : taken)
        if (FieldValue(*this, *number.key) != number.value)
            notes.push_back(std::string(number.key->name) + ": " + platform::FormatLimit(number.value) +
                            " is out of range; held to " + FieldText(*this, *number.key));
    // Messages are appended, so entries the caller already has in the list stay.
    if (adjusted != nullptr)
        adjusted->insert(adjusted->end(), notes.begin(), notes.end());
    return true;
}

bool WriteFilterDesignProfile(const std::string& file, std::string_view section,
                              const CDesignedFilterSettings& filter)
{
    CIniFile ini;
    return ini.SetFileName(file) && WriteFilterDesignProfile(ini, section, filter);
}

bool WriteFilterDesignProfile(const CIniFile& ini, std::string_view section,
                              const CDesignedFilterSettings& filter)
{
    bool ok = ini.WriteInt(section, "Stopband", filter.m_bBandStop);
    ok = ini.WriteInt(section, "Order", filter.m_nOrder) && ok;
    // The record counts the prototypes from 1 and the file from 0, so elliptic, 3 in the record,
    // is written as 2.
    ok = ini.WriteInt(section, "Prototype", filter.m_nDesignKind - 1) && ok;
    ok = ini.WriteDouble(section, "Frequency low", filter.m_dLowCorner) && ok;
    ok = ini.WriteDouble(section, "Frequency high", filter.m_dHighCorner) && ok;
    ok = ini.WriteDouble(section, "Passband ripple", filter.m_dRippleDb) && ok;
    ok = ini.WriteInt(section, "Cascade", filter.m_bTwice) && ok;
    ok = ini.WriteInt(section, "Enable", filter.m_bEnabled) && ok;
    return ok;
}

void ReadFilterDesignProfile(const std::string& file, std::string_view section,
                             CDesignedFilterSettings& filter)
{
    CIniFile ini;
    if (!ini.SetFileName(file))
        return;
    // Any number other than 0 becomes 1, so the flag is always 0 or 1 after reading.
    filter.m_bBandStop = ini.ReadInt(section, "Stopband", filter.m_bBandStop) != 0 ? 1 : 0;
    // Order, corners and ripple are taken without a range check here. ReadProfile clamps them
    // afterwards; a direct caller gets them as read.
    filter.m_nOrder = ini.ReadInt(section, "Order", filter.m_nOrder);
    // The file counts the prototypes from 0 (Butterworth, Chebychev, elliptic).
    const int prototype = ini.ReadInt(section, "Prototype", filter.m_nDesignKind - 1);
    // A number outside 0 to 2 leaves the prototype as it was: 5 changes nothing, while 1 selects
    // kind 2.
    if (prototype >= 0 && prototype <= 2)
        filter.m_nDesignKind = prototype + 1;
    filter.m_dLowCorner = ini.ReadDouble(section, "Frequency low", filter.m_dLowCorner);
    filter.m_dHighCorner = ini.ReadDouble(section, "Frequency high", filter.m_dHighCorner);
    filter.m_dRippleDb = ini.ReadDouble(section, "Passband ripple", filter.m_dRippleDb);
    filter.m_bTwice = ini.ReadInt(section, "Cascade", filter.m_bTwice) != 0 ? 1 : 0;
    filter.m_bEnabled = ini.ReadInt(section, "Enable", filter.m_bEnabled) != 0 ? 1 : 0;
}
