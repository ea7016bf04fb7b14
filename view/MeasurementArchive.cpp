#include "view/MeasurementArchive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/ThdResults.h"
#include "platform/Archive.h"

namespace
{

// Header offsets.
constexpr std::size_t kOffVersion = 0;
constexpr std::size_t kOffSize = 4;
constexpr std::size_t kOffPoints = 8;
constexpr std::size_t kOffChannels = 12;
constexpr std::size_t kOffKind = 16;
constexpr std::size_t kOffSampleRate = 1056;
constexpr std::int32_t kHeaderVersion = 2;

void PutInt32(std::uint8_t* p, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int32_t GetInt32(const std::uint8_t* p)
{
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

}  // namespace

std::vector<std::uint8_t> EncodeMeasurementArchive(CThdResults& table)
{
    std::vector<std::uint8_t> header(static_cast<std::size_t>(kArchiveHeaderSize), 0);
    PutInt32(&header[kOffVersion], kHeaderVersion);
    PutInt32(&header[kOffSize], kArchiveHeaderSize);
    PutInt32(&header[kOffPoints], table.m_pointCount);
    PutInt32(&header[kOffChannels], table.m_channelCount);
    PutInt32(&header[kOffKind], table.m_sweepKind);
    // The sample rate as the archive stores every double: its IEEE bytes, little-endian.
    CArchive rate;
    rate << table.m_sampleRate;
    std::memcpy(&header[kOffSampleRate], rate.Buffer().data(), 8);

    CArchive ar;
    ar << kArchiveMagic;
    ar.Write(header);
    table.Serialize(ar);
    return ar.Buffer();
}

bool DecodeMeasurementArchive(std::span<const std::uint8_t> bytes, CThdResults& table)
{
    const std::size_t headerEnd = 4 + static_cast<std::size_t>(kArchiveHeaderSize);
    if (bytes.size() < headerEnd || GetInt32(bytes.data()) != kArchiveMagic)
        return false;
    CThdResults loaded;
    try
    {
        CArchive ar(bytes.subspan(headerEnd));
        loaded.Serialize(ar);
    }
    catch (const platform::ArchiveError&)
    {
        return false;
    }
    // The table must fill the file exactly: a longer file is not one this program wrote.
    if (static_cast<std::int64_t>(bytes.size() - headerEnd) != loaded.GetStoredSize())
        return false;
    const std::int32_t kind = GetInt32(&bytes[kArchiveKindOffset]);
    if (kind < 0 || kind > 2)
        return false;
    // The sample rate and the x values (the frequencies and generator levels the sweep set) are
    // numbers in every archive a sweep wrote: a NaN or an infinity there is a damaged file.
    const auto finite = [](double value) { return std::isfinite(value); };
    if (!finite(loaded.m_sampleRate) ||
        !std::all_of(loaded.m_frequencies.begin(), loaded.m_frequencies.end(), finite) ||
        !std::all_of(loaded.m_secondValues.begin(), loaded.m_secondValues.end(), finite))
        return false;
    // The display settings of the window's table stay; the results are replaced.
    CThdResults& target = table;
    const int unitMode = target.GetUnitMode();
    const double resistance = target.m_loadResistance;
    target.CopyFrom(loaded);
    target.m_sweepKind = kind;
    target.SetUnitMode(unitMode);
    target.m_loadResistance = resistance;
    return true;
}
