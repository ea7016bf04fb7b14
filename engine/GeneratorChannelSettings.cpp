/*
 * Turns the output matrix between three forms: the records in memory, a routing text such as "1A
 * 2B", and INI sections with one section per channel. Routing is kept in each record as two index
 * lists with counts; presets and the text parser both empty them and refill them through AddA and
 * AddB. Saving writes the lists as text, and loading rebuilds them from that text, so
 * FormatGeneratorConfig and ParseGeneratorConfig have to stay in step. Saving and loading cover
 * the channels within Count, while copying, presets and defaults cover all 64.
 */
#include "engine/GeneratorChannelSettings.h"

#include "common/IniFile.h"
#include "platform/NumberFormat.h"
#include "platform/Profile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace
{

// Serves both as the modulus that wraps the presets and as the highest number the routing text
// accepts, so a wrapped preset can be read back from its text.
constexpr int kRoutedGenerators = 10;  // routing names generators 1..10

// Writing and reading both build the section name here; a change on one side alone would lose the
// saved channels.
std::string ChannelSection(int i)
{
    return std::string(CGeneratorMatrix_settings::kSection) + " CH#" + std::to_string(i + 1);
}

const char* Bool(int value)
{
    return value != 0 ? "True" : "False";
}

}  // namespace

// Guards the array accesses: a stored count of -3 reads as 0 and one of 300 as 256, so loops and
// appends stay inside the list.
int CGenerator_channel_settings::CountA() const
{
    return std::clamp(static_cast<int>(m_count_a), 0, kMaxListEntries);
}

int CGenerator_channel_settings::CountB() const
{
    return std::clamp(static_cast<int>(m_count_b), 0, kMaxListEntries);
}

void CGenerator_channel_settings::Copy(const CGenerator_channel_settings& source)
{
    *this = source;
}

// Leaves m_level_factor, the routing, the name and the active switch as they are.
void CGenerator_channel_settings::ResetCalibration()
{
    m_scale = 1.0;
    m_scale_db = 0.0;
    m_pre_scale = 1.0;
    m_pre_scale_db = 0.0;
    m_calibrated = 0;
    m_calibration_reference = 0.0;
    m_calibration_factor = 1.0;
    m_calibrated_target = 1.0;
    m_calibration_type = 0;
}

// Appends at the clamped count, so a negative stored count restarts the list at entry 0. The index
// is neither range-checked nor compared with earlier entries: adding a generator twice gives two
// entries.
bool CGenerator_channel_settings::AddA(int generator)
{
    const int count = CountA();
    if (count >= kMaxListEntries)
        return false;
    m_generators_a[static_cast<std::size_t>(count)] = generator;
    m_count_a = count + 1;
    return true;
}

bool CGenerator_channel_settings::AddB(int generator)
{
    const int count = CountB();
    if (count >= kMaxListEntries)
        return false;
    m_generators_b[static_cast<std::size_t>(count)] = generator;
    m_count_b = count + 1;
    return true;
}

// Only the counts go to 0; the old indices stay in the arrays, beyond the part that the counts
// make readable.
void CGenerator_channel_settings::ClearLists()
{
    m_count_a = 0;
    m_count_b = 0;
}

std::string CGenerator_channel_settings::FormatGeneratorConfig() const
{
    std::string text;
    for (int i = 0; i < CountA(); ++i)
        text += std::to_string(m_generators_a[static_cast<std::size_t>(i)] + 1) + "A ";
    for (int i = 0; i < CountB(); ++i)
        text += std::to_string(m_generators_b[static_cast<std::size_t>(i)] + 1) + "B ";
    return text;
}

// Example: "3A 12B 2b 7" gives A = [2, 6] and B = [1]; 12 is out of range, and a piece without a
// letter goes to A. Only the space character separates pieces.
void CGenerator_channel_settings::ParseGeneratorConfig(std::string_view text)
{
    ClearLists();
    std::size_t at = 0;
    while (at < text.size())
    {
        while (at < text.size() && text[at] == ' ')
            ++at;
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ')
            ++end;
        // Reached when only blanks were left, as after the trailing space that
        // FormatGeneratorConfig writes.
        if (end == at)
            break;
        const std::string piece(text.substr(at, end - at));
        // Moves on before the checks below, since their continue would otherwise read the same
        // piece for ever.
        at = end;
        // The leading decimal number; a piece without one reads as 0 and is skipped.
        const char* begin = piece.c_str();
        char* stop = nullptr;
        const long number = std::strtol(begin, &stop, 10);
        if (stop == begin || number < 1 || number > kRoutedGenerators)
            continue;
        // The piece holds at least one character here, so back() is valid; the cast keeps toupper
        // defined for characters with a negative value.
        const bool listB = std::toupper(static_cast<unsigned char>(piece.back())) == 'B';
        if (listB)
            AddB(static_cast<int>(number) - 1);
        else
            AddA(static_cast<int>(number) - 1);
    }
}

// Sets only number and name; the lists stay empty, so a new matrix routes nothing until a preset,
// defaults or a loaded file fills them.
CGeneratorMatrix_settings::CGeneratorMatrix_settings()
{
    for (int i = 0; i < kGeneratorOutputChannels; ++i)
    {
        m_channel[i].m_channel = i;
        m_channel[i].m_name = std::to_string(i + 1);
    }
}

void CGeneratorMatrix_settings::SetDefaults()
{
    m_channels = kGeneratorOutputChannels;
    for (int i = 0; i < kGeneratorOutputChannels; ++i)
    {
        CGenerator_channel_settings& channel = m_channel[static_cast<std::size_t>(i)];
        channel.ResetCalibration();
        channel.ClearLists();
        channel.m_channel = i;
        channel.m_test_generator = 0;
        channel.m_active = 1;
        channel.m_name = std::to_string(i + 1);
    }
    // Comes after the loop because the loop empties the lists; the preset changes nothing but the
    // lists.
    ApplyPreset(Preset::Generators5);
}

void CGeneratorMatrix_settings::Copy(const CGeneratorMatrix_settings& source)
{
    m_channels = source.m_channels;
    for (int i = 0; i < kGeneratorOutputChannels; ++i)
        m_channel[static_cast<std::size_t>(i)].Copy(source.m_channel[static_cast<std::size_t>(i)]);
}

void CGeneratorMatrix_settings::ResetCalibration()
{
    for (CGenerator_channel_settings& channel : m_channel)
        channel.ResetCalibration();
}

void CGeneratorMatrix_settings::ApplyPreset(Preset preset, int generators)
{
    for (int k = 0; k < kGeneratorOutputChannels; ++k)
    {
        CGenerator_channel_settings& channel = m_channel[static_cast<std::size_t>(k)];
        channel.ClearLists();
        // Examples: with OneToOne, channel 23 takes generator 3 in A. With Stereo, channel 5 is
        // the second of pair 2 and takes generator 2 in B, and channel 20 begins pair 10, which
        // wraps to generator 0.
        switch (preset)
        {
            case Preset::OneToOne:
                channel.AddA(k % kRoutedGenerators);
                break;
            case Preset::Stereo:
                if (k % 2 == 0)
                    channel.AddA((k / 2) % kRoutedGenerators);
                else
                    channel.AddB((k / 2) % kRoutedGenerators);
                break;
            case Preset::Generators5:
                // Indices are not wrapped here: a count above 10 would route generators whose text
                // ParseGeneratorConfig skips on loading.
                for (int g = 0; g < generators; ++g)
                    channel.AddA(g);
                break;
        }
    }
}

int CGeneratorMatrix_settings::Count() const
{
    return std::clamp(static_cast<int>(m_channels), 0, kGeneratorOutputChannels);
}

bool CGeneratorMatrix_settings::WriteIni(const std::string& path) const
{
    CIniFile file;
    if (!file.SetFileName(path) || !file.LoadBatch())
        return false;
    const bool ok = WriteIni(file);
    // The commit stands first so that it runs even when a key failed; the failure still makes the
    // result false.
    return file.CommitBatch() && ok;
}

bool CGeneratorMatrix_settings::WriteIni(const CIniFile& file) const
{
    bool ok = true;
    // WriteString stands left of the && so that later keys are still written after one has failed.
    const auto set = [&](const std::string& section, std::string_view key, const std::string& value)
    { ok = file.WriteString(section, key, value) && ok; };
    // Six decimals are kept: a scale of 0.1234567 is stored as 0.123457.
    const auto number = [](double value) { return platform::FormatC("%f", value); };
    set(std::string(kSection), "Channels", std::to_string(m_channels));
    for (int i = 0; i < Count(); ++i)
    {
        const CGenerator_channel_settings& c = m_channel[static_cast<std::size_t>(i)];
        const std::string section = ChannelSection(i);
        set(section, "Active", Bool(c.m_active));
        set(section, "Output Channel", std::to_string(c.m_channel));
        set(section, "Calibrated", Bool(c.m_calibrated));
        set(section, "Scale dB", number(c.m_scale_db));
        set(section, "Scale", number(c.m_scale));
        set(section, "Pre Scale", number(c.m_pre_scale));
        set(section, "Pre Scale dB", number(c.m_pre_scale_db));
        set(section, "Calibration Factor", number(c.m_calibration_factor));
        set(section, "Calibration Reference", number(c.m_calibration_reference));
        set(section, "Calibrated Target Value", number(c.m_calibrated_target));
        set(section, "Calibration Type", std::to_string(c.m_calibration_type));
        set(section, "Name", c.m_name);
        set(section, "Test Generator", Bool(c.m_test_generator));
        set(section, "Generators A", std::to_string(c.CountA()));
        set(section, "Generators B", std::to_string(c.CountB()));
        set(section, "Generator Config", c.FormatGeneratorConfig());
    }
    return ok;
}

void CGeneratorMatrix_settings::ReadIni(const std::string& path)
{
    CIniFile file;
    // One reading of the file for all channels.
    if (!file.SetFileName(path) || !file.LoadBatch())
        return;
    for (int i = 0; i < Count(); ++i)
    {
        CGenerator_channel_settings& c = m_channel[static_cast<std::size_t>(i)];
        const std::string section = ChannelSection(i);
        // Any non-zero switch was written as "True" and comes back as 1.
        c.m_active = file.ReadBool(section, "Active", c.m_active != 0) ? 1 : 0;
        // Zero-based in the file, unlike the section number; a value of 70 is held to 63.
        c.m_channel =
            std::clamp(file.ReadInt(section, "Output Channel", c.m_channel), 0, kGeneratorOutputChannels - 1);
        c.m_calibrated = file.ReadBool(section, "Calibrated", c.m_calibrated != 0) ? 1 : 0;
        c.m_scale_db = file.ReadDouble(section, "Scale dB", c.m_scale_db);
        c.m_scale = file.ReadDouble(section, "Scale", c.m_scale);
        c.m_pre_scale = file.ReadDouble(section, "Pre Scale", c.m_pre_scale);
        c.m_pre_scale_db = file.ReadDouble(section, "Pre Scale dB", c.m_pre_scale_db);
        c.m_calibration_factor = file.ReadDouble(section, "Calibration Factor", c.m_calibration_factor);
        c.m_calibration_reference =
            file.ReadDouble(section, "Calibration Reference", c.m_calibration_reference);
        c.m_calibrated_target = file.ReadDouble(section, "Calibrated Target Value", c.m_calibrated_target);
        c.m_calibration_type = file.ReadInt(section, "Calibration Type", c.m_calibration_type);
        c.m_name = file.ReadString(section, "Name", c.m_name);
        c.m_test_generator = file.ReadBool(section, "Test Generator", c.m_test_generator != 0) ? 1 : 0;
        // The lists come from the routing text; its two counts are informative.
        const std::string config =
            file.ReadString(section, "Generator Config", c.FormatGeneratorConfig(), 4096);
        c.ParseGeneratorConfig(config);
    }
}
