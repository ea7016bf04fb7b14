#include "applications/PolarSweepResults.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "dsp/DistortionFigures.h"
#include "dsp/FftWindow.h"
#include "platform/ByteOrder.h"
#include "platform/FileReplace.h"
#include "platform/NumberFormat.h"

namespace
{

// Offsets inside the ".plr" file (the header block starts at 4, behind its length prefix).
constexpr std::size_t kDoublesAt = 8;
constexpr std::size_t kDeviceAt = 48;
constexpr std::size_t kSpareAt = 84;
constexpr std::size_t kFrequencyAt = 88;
constexpr std::size_t kCountsAt = 104;
constexpr std::size_t kWindowAt = 120;
constexpr std::size_t kDataBytesAt = 1028;
constexpr std::size_t kOneAt = 1032;

void PutInt(std::string& out, std::size_t at, std::int32_t value)
{
    platform::StoreLittleEndian(reinterpret_cast<std::uint8_t*>(out.data() + at),
                                static_cast<std::uint32_t>(value));
}

void PutDouble(std::string& out, std::size_t at, double value)
{
    platform::StoreLittleEndian(reinterpret_cast<std::uint8_t*>(out.data() + at),
                                std::bit_cast<std::uint64_t>(value));
}

std::int32_t GetInt(const std::string& in, std::size_t at)
{
    return static_cast<std::int32_t>(
        platform::LoadLittleEndian<std::uint32_t>(reinterpret_cast<const std::uint8_t*>(in.data() + at)));
}

double GetDouble(const std::string& in, std::size_t at)
{
    return std::bit_cast<double>(
        platform::LoadLittleEndian<std::uint64_t>(reinterpret_cast<const std::uint8_t*>(in.data() + at)));
}

}  // namespace

int PolarAngleCount(const CPolar_sweep_settings& s)
{
    if (!(PolarStepSize(s) > 0.0))
        return 0;
    const double count = std::floor(std::fabs(PolarStartAngle(s) - PolarStopAngle(s)) / PolarStepSize(s) + 1.0);
    return count > CPolar_sweep_results::kMaxAngles ? CPolar_sweep_results::kMaxAngles
                                                    : static_cast<int>(count);
}

void CPolar_sweep_results::AllocateData()
{
    const std::size_t values = static_cast<std::size_t>(std::max(m_nChannels, 0)) * std::max(m_nPoints, 0);
    m_data.assign(static_cast<std::size_t>(std::max(m_nAngleCount, 0)),
                  std::vector<float>(values, kMissingValue));
}

void CPolar_sweep_results::FreeData()
{
    m_data.clear();
    m_nPoints = 0;
    m_nAngleCount = 0;
}

double CPolar_sweep_results::GetAngle(int index) const
{
    const CPolar_sweep_settings& s = m_settings;
    const double step = PolarStartAngle(s) > PolarStopAngle(s) ? -PolarStepSize(s) : PolarStepSize(s);
    return PolarStartAngle(s) + PolarOffsetAngle(s) + index * step;
}

int CPolar_sweep_results::FrequencyBin() const
{
    if (m_nPoints <= 0 || !(m_dSampleRate > 0.0))
        return 0;
    const double bin = std::floor(m_dFrequency / m_dSampleRate * m_nFftLength);
    if (!(bin > 0.0))
        return 0;
    return bin >= m_nPoints - 1 ? m_nPoints - 1 : static_cast<int>(bin);
}

float CPolar_sweep_results::GetLevel(int angleIndex, int channel) const
{
    if (angleIndex < 0 || angleIndex >= static_cast<int>(m_data.size()) || channel < 0 ||
        channel >= m_nChannels || m_nPoints <= 0)
        return kMissingValue;
    const std::vector<float>& values = m_data[static_cast<std::size_t>(angleIndex)];
    const std::size_t first = static_cast<std::size_t>(channel) * m_nPoints;
    const std::size_t at = static_cast<std::size_t>(FrequencyBin()) + first;
    if (at >= values.size() || IsMissing(values[at]))
        return kMissingValue;
    if (m_nWindowType == kUnknownWindow || !(m_dFrequency > 0.0) || m_nFftLength <= 0 ||
        first + m_nPoints > values.size())
        return values[at];
    // The curve's levels around the frequency as powers on one scale (a calibration's offset in dB
    // is a factor there, which the level of the line keeps); a missing value holds no power. The
    // curve's bins are sample rate / FFT length apart, whatever its point count.
    const double binWidth = m_dSampleRate / m_nFftLength;
    const double frequency = std::min(m_dFrequency, (m_nPoints - 1) * binWidth);
    const int nearest = static_cast<int>(std::floor(frequency / binWidth + 0.5));
    const int reach = GetWindowLobeHalfWidth(m_nWindowType) + 1;
    std::vector<float> powers(static_cast<std::size_t>(m_nPoints), 0.0f);
    for (int k = std::max(nearest - reach, 0); k <= std::min(nearest + reach, m_nPoints - 1); ++k)
    {
        const float value = values[first + static_cast<std::size_t>(k)];
        powers[static_cast<std::size_t>(k)] =
            IsMissing(value) ? 0.0f : static_cast<float>(std::pow(10.0, value / 10.0));
    }
    const double power =
        ComputeLineLevel(powers.data(), m_nPoints, 2.0 * m_nPoints * binWidth, frequency, m_nWindowType);
    return power > 0.0 ? static_cast<float>(10.0 * std::log10(power)) : kMissingValue;
}

void CPolar_sweep_results::KeepAngles(int count)
{
    count = std::clamp(count, 0, m_nAngleCount);
    m_nAngleCount = count;
    m_data.resize(static_cast<std::size_t>(count));
}

std::string CPolar_sweep_results::FileBytes() const
{
    const std::size_t perAngle = static_cast<std::size_t>(std::max(m_nChannels, 0)) * std::max(m_nPoints, 0);
    const std::size_t angles = std::min(m_data.size(), static_cast<std::size_t>(std::max(m_nAngleCount, 0)));
    std::string out(kDataOffset + angles * perAngle * 4, '\0');
    PutInt(out, 0, kHeaderBlockBytes);
    PutInt(out, 4, 0);
    const CPolar_sweep_settings& s = m_settings;
    const double doubles[] = {PolarDuration(s), PolarOffsetAngle(s), PolarStartAngle(s), PolarStepSize(s),
                              PolarStopAngle(s)};
    for (std::size_t i = 0; i < 5; ++i)
        PutDouble(out, kDoublesAt + 8 * i, doubles[i]);
    PutInt(out, kDeviceAt, PolarDevice(s));
    PutInt(out, kSpareAt, m_nSpare);
    PutDouble(out, kFrequencyAt, m_dFrequency);
    PutDouble(out, kFrequencyAt + 8, m_dSampleRate);
    PutInt(out, kCountsAt, m_nChannels);
    PutInt(out, kCountsAt + 4, m_nFftLength);
    PutInt(out, kCountsAt + 8, static_cast<std::int32_t>(angles));
    PutInt(out, kCountsAt + 12, m_nPoints);
    PutInt(out, kWindowAt, m_nWindowType == kUnknownWindow ? 0 : m_nWindowType + 1);
    PutInt(out, kDataBytesAt, static_cast<std::int32_t>(angles * perAngle * 4));
    PutInt(out, kOneAt, 1);
    std::size_t at = kDataOffset;
    for (std::size_t i = 0; i < angles; ++i)
        for (std::size_t k = 0; k < perAngle; ++k, at += 4)
        {
            const float value = k < m_data[i].size() ? m_data[i][k] : kMissingValue;
            PutInt(out, at, std::bit_cast<std::int32_t>(value));
        }
    return out;
}

bool CPolar_sweep_results::FromFileBytes(const std::string& bytes, std::string* error)
{
    auto refuse = [error](const std::string& why)
    {
        if (error)
            *error = why;
        return false;
    };
    if (bytes.size() < kDataOffset)
        return refuse("The file is too short for a directivity measurement.");
    if (GetInt(bytes, 0) != kHeaderBlockBytes)
        return refuse("The file is no directivity measurement (its header block is not 1024 bytes long).");

    CPolar_sweep_results loaded;
    CPolar_sweep_settings& s = loaded.m_settings;
    PolarDuration(s) = GetDouble(bytes, kDoublesAt);
    PolarOffsetAngle(s) = GetDouble(bytes, kDoublesAt + 8);
    PolarStartAngle(s) = GetDouble(bytes, kDoublesAt + 16);
    PolarStepSize(s) = GetDouble(bytes, kDoublesAt + 24);
    PolarStopAngle(s) = GetDouble(bytes, kDoublesAt + 32);
    PolarDevice(s) = GetInt(bytes, kDeviceAt);
    loaded.m_nSpare = GetInt(bytes, kSpareAt);
    loaded.m_dFrequency = GetDouble(bytes, kFrequencyAt);
    loaded.m_dSampleRate = GetDouble(bytes, kFrequencyAt + 8);
    loaded.m_nChannels = GetInt(bytes, kCountsAt);
    loaded.m_nFftLength = GetInt(bytes, kCountsAt + 4);
    loaded.m_nAngleCount = GetInt(bytes, kCountsAt + 8);
    loaded.m_nPoints = GetInt(bytes, kCountsAt + 12);
    // A window code this program does not know is taken as none given.
    const std::int32_t window = GetInt(bytes, kWindowAt) - 1;
    loaded.m_nWindowType = window >= 0 && window <= kFftWindowLastType ? window : kUnknownWindow;

    for (double value : {PolarDuration(s), PolarOffsetAngle(s), PolarStartAngle(s), PolarStepSize(s),
                         PolarStopAngle(s), loaded.m_dFrequency, loaded.m_dSampleRate})
        if (!std::isfinite(value))
            return refuse("The file holds an angle, time or frequency that is not a number.");
    if (!(loaded.m_dSampleRate > 0.0))
        return refuse("The file's sample rate is not above 0.");
    if (loaded.m_nChannels < 0 || loaded.m_nChannels > kMaxChannels)
        return refuse("The file's channel count is out of range.");
    if (loaded.m_nFftLength < 0 || loaded.m_nFftLength > kMaxFftLength)
        return refuse("The file's FFT length is out of range.");
    if (loaded.m_nAngleCount < 0 || loaded.m_nAngleCount > kMaxAngles)
        return refuse("The file's angle count is out of range.");
    if (loaded.m_nPoints < 0 || loaded.m_nPoints > kMaxPoints)
        return refuse("The file's point count is out of range.");
    const std::uint64_t perAngle = static_cast<std::uint64_t>(loaded.m_nChannels) * loaded.m_nPoints;
    const std::uint64_t dataBytes = perAngle * loaded.m_nAngleCount * 4;
    if (bytes.size() - kDataOffset != dataBytes)
        return refuse(bytes.size() - kDataOffset < dataBytes ? "The file is shorter than its counts say."
                                                             : "The file is longer than its counts say.");

    loaded.AllocateData();
    std::size_t at = kDataOffset;
    for (std::vector<float>& angle : loaded.m_data)
        for (float& value : angle)
        {
            value = std::bit_cast<float>(GetInt(bytes, at));
            at += 4;
        }
    *this = std::move(loaded);
    return true;
}

int CPolar_sweep_results::SaveToFile(const std::string& path, std::string* error) const
{
    if (platform::ReplaceFileAtomically(path, FileBytes()))
        return 0;
    if (error)
        *error = "The directivity measurement could not be saved to " + path + ".";
    return -1;
}

int CPolar_sweep_results::LoadFromFile(const std::string& path, std::string* error)
{
    std::string bytes;
    const platform::ReadFileStatus status = platform::ReadRegularFile(path, bytes, kMaxFileBytes);
    if (status != platform::ReadFileStatus::Read)
    {
        if (error)
            *error = platform::DescribeReadFailure(status, path, kMaxFileBytes);
        return -1;
    }
    std::string why;
    if (!FromFileBytes(bytes, &why))
    {
        if (error)
            *error = path + ": " + why;
        return -1;
    }
    return 0;
}

std::string CPolar_sweep_results::ExportTextBytes() const
{
    const int angles = std::min(static_cast<int>(m_data.size()), std::max(m_nAngleCount, 0));
    std::string out = "Angle";
    for (int i = 0; i < angles; ++i)
        out += platform::FormatC("\t%.1f\xB0", GetAngle(i));
    out += "\n";
    for (int k = 0; k < m_nPoints; ++k)
    {
        const double frequency = m_nFftLength > 0 ? k * m_dSampleRate / m_nFftLength : 0.0;
        out += platform::FormatC("%eHz", frequency);
        if (m_nChannels > 0)
            for (int i = 0; i < angles; ++i)
            {
                const std::vector<float>& values = m_data[static_cast<std::size_t>(i)];
                const std::size_t at = static_cast<std::size_t>(k);
                const float value = at < values.size() ? values[at] : kMissingValue;
                out += IsMissing(value) ? std::string("\t--") : platform::FormatC("\t%e", value);
            }
        out += "\n";
    }
    return out;
}

int CPolar_sweep_results::ExportText(const std::string& path) const
{
    return platform::ReplaceFileAtomically(path, ExportTextBytes()) ? 0 : -1;
}
