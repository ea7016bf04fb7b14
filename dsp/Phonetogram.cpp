/*
 * Turns audio blocks into voice points and tones and exchanges them with a file. AddBlock analyses
 * a block: in the background state it averages the band level, then fixes the reference and stores
 * two markers; after that a block that is loud enough and has a clear autocorrelation peak becomes
 * a point in the ring. RebuildTones derives the tones afresh from the points, so the points are
 * the primary data. The operations that change or save these lists hold m_guard, which is not
 * reentrant; ClearData, RebuildTones and AnalyseBlock therefore expect it held and never take it.
 * Blocks are ignored unless m_active is set, and Save and Load reset it.
 */
#include "dsp/Phonetogram.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "common/Blob.h"
#include "dsp/ArrayStatistics.h"
#include "dsp/Autocorrelation.h"
#include "dsp/FilterDesigner.h"
#include "platform/ByteOrder.h"
#include "platform/FileReplace.h"

namespace
{

using platform::LoadLittleEndian;
using platform::StoreLittleEndian;

// The values of m_guard. Both other states are entered only by an exchange from idle, so a block
// and an exclusive operation never overlap.
constexpr int kGuardIdle = 0;
constexpr int kGuardBlock = 1;
constexpr int kGuardExclusive = 2;
constexpr auto kGuardWait = std::chrono::milliseconds(5);

constexpr int kFilterOrder = 4;

// The pitches of the two markers that draw the background line across the display.
constexpr float kLowMarkerPitch = 40.0f;
constexpr float kHighMarkerPitch = 2000.0f;

// Pitch ratios to the run's first point that still count as the same tone (1/1.15 .. 1.15).
constexpr double kMinToneRatio = 0.8695652173913044;
constexpr double kMaxToneRatio = 1.15;
// A gap of one block between points must not end a tone, whatever the gap setting.
constexpr double kGapAllowance = 0.01;
// Slack for the float times of the points when the points of a tone are looked up.
constexpr double kToneTimeSlack = 0.001;

// With a 4-byte size word, two 8-byte section heads and 28 bytes per record, the file limit below
// comes to 4 + 1024 + 8 + 917504 + 8 + 229376 = 1147924 bytes.
constexpr int kHeaderBlockSize = 1024;
// The tags are written but not compared on reading: the order of the sections, points before
// tones, decides what a record is.
constexpr int kPointSectionTag = 1;
constexpr int kToneSectionTag = 2;
// The largest file a writer can produce: full header block, both sections full. Anything larger is
// not a phonetogram and is not read into memory.
constexpr std::uintmax_t kMaxFileBytes =
    4 + kHeaderBlockSize + 8 +
    static_cast<std::uintmax_t>(CPhonetogram::kMaxPoints) * CPhonetogramPoint::kRecordBytes + 8 +
    static_cast<std::uintmax_t>(CPhonetogram::kMaxTones) * CPhonetogramPoint::kRecordBytes;

// Goes through explicit little-endian bytes, so the file does not depend on the byte order of the
// host.
void AppendInt32(std::string& out, std::int32_t value)
{
    std::uint8_t bytes[4];
    StoreLittleEndian(bytes, static_cast<std::uint32_t>(value));
    out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Stores the bit pattern, not a converted number, so the value that Read restores is bit for bit
// the same.
void AppendFloat(std::string& out, float value)
{
    AppendInt32(out, static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(value)));
}

// Consumes four bytes from the front of the span. When fewer are left, both the span and the value
// stay as they were.
bool TakeUint32(std::span<const std::uint8_t>& bytes, std::uint32_t& value)
{
    if (bytes.size() < 4)
        return false;
    value = LoadLittleEndian<std::uint32_t>(bytes.data());
    bytes = bytes.subspan(4);
    return true;
}

bool TakeInt32(std::span<const std::uint8_t>& bytes, std::int32_t& value)
{
    std::uint32_t bits = 0;
    if (!TakeUint32(bytes, bits))
        return false;
    value = static_cast<std::int32_t>(bits);
    return true;
}

struct FileCloser
{
    // unique_ptr calls its deleter only for a non-null pointer, so fclose never receives null.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The buffer of open_memstream comes from malloc and must be released with free, not delete.
struct MallocFree
{
    void operator()(char* memory) const { std::free(memory); }
};

// The header block as CBlob writes it (int32 size, then the block).
bool BuildHeader(std::int32_t points, std::int32_t tones, std::int32_t bins, double sampleRate,
                 std::string& out)
{
    // The order of the pushes is the file format: ParseFile pops the same five values in the same
    // order, the leading 0 as its reserved value.
    CBlob blob;
    blob.Reserve(kHeaderBlockSize);
    if (!blob.PushInt(0) || !blob.PushInt(points) || !blob.PushInt(tones) || !blob.PushInt(bins) ||
        !blob.PushDouble(sampleRate))
        return false;
    char* memory = nullptr;
    std::size_t size = 0;
    bool written = false;
    {
        // The inner scope closes the stream before memory and size are read.
        FilePtr file(open_memstream(&memory, &size));
        if (!file)
            return false;
        written = blob.WriteToFile(file.get());
    }
    // The stream's buffer is valid only once the stream is closed.
    std::unique_ptr<char, MallocFree> owner(memory);
    if (!written || !memory)
        return false;
    out.assign(memory, size);
    return true;
}

// What Load takes from a file before anything of the phonetogram changes.
struct LoadedFile
{
    std::int32_t pointCount = 0;
    std::int32_t toneCount = 0;
    std::int32_t bins = 0;
    double sampleRate = 0.0;
    std::vector<CPhonetogramPoint> points;
    std::vector<CPhonetogramPoint> tones;
};

// Reads one section: an 8-byte head, then count records. The count must not be negative, since the
// cast to size_t would turn it into a huge number; ParseFile checks that before calling.
bool ReadRecords(std::span<const std::uint8_t>& bytes, int count, std::vector<CPhonetogramPoint>& records)
{
    // The section length and tag are not needed to find the records; a file that ends before them is
    // still refused.
    std::int32_t sectionLength = 0;
    std::int32_t sectionTag = 0;
    if (!TakeInt32(bytes, sectionLength) || !TakeInt32(bytes, sectionTag))
        return false;
    // The size check comes first, so a count that the file cannot hold allocates nothing.
    if (bytes.size() < static_cast<std::size_t>(count) * CPhonetogramPoint::kRecordBytes)
        return false;
    records.resize(static_cast<std::size_t>(count));
    for (CPhonetogramPoint& record : records)
    {
        if (!record.Read(bytes))
            return false;
    }
    return true;
}

// Reads the header through a stream, then the two sections straight from the bytes. Results go
// only into loaded, so a refusal halfway leaves the phonetogram alone. Bytes after the tone
// section are ignored.
bool ParseFile(const std::string& content, LoadedFile& loaded)
{
    if (content.empty())
        return false;
    // CBlob reads from a stream; the bytes are already in memory.
    std::string copy = content;
    // fmemopen takes a pointer to non-const memory, hence the copy; it must outlive the stream,
    // which is why it is declared first.
    FilePtr file(fmemopen(copy.data(), copy.size(), "rb"));
    if (!file)
        return false;
    CBlob header;
    header.Reserve(kHeaderBlockSize);
    if (!header.ReadFromFile(file.get()))
        return false;
    // The stream position after the header block is where the first section begins in content.
    const long headerEnd = std::ftell(file.get());
    if (headerEnd < 0 || static_cast<std::size_t>(headerEnd) > content.size())
        return false;
    int reserved = 0;
    if (!header.PopInt(reserved) || !header.PopInt(loaded.pointCount) || !header.PopInt(loaded.toneCount) ||
        !header.PopInt(loaded.bins) || !header.PopDouble(loaded.sampleRate))
        return false;
    // The limits keep the later copies inside the fixed arrays of points and tones.
    if (loaded.pointCount < 0 || loaded.pointCount > CPhonetogram::kMaxPoints || loaded.toneCount < 0 ||
        loaded.toneCount > CPhonetogram::kMaxTones || loaded.bins < 0 || !std::isfinite(loaded.sampleRate) ||
        loaded.sampleRate < 0.0)
        return false;
    std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(content.data()) + headerEnd,
                                       content.size() - static_cast<std::size_t>(headerEnd));
    return ReadRecords(rest, loaded.pointCount, loaded.points) &&
           ReadRecords(rest, loaded.toneCount, loaded.tones);
}

}  // namespace

void CPhonetogramPoint::Reset()
{
    *this = CPhonetogramPoint{};
}

// The order of the fields must match the indices in Read. A record takes 28 bytes: the count 6,
// then six 4-byte fields.
void CPhonetogramPoint::Write(std::string& out) const
{
    AppendInt32(out, kFieldCount);
    AppendFloat(out, m_pitch);
    AppendFloat(out, m_level);
    AppendInt32(out, m_reserved1);
    AppendInt32(out, m_reserved2);
    AppendFloat(out, m_time);
    AppendFloat(out, m_duration);
}

bool CPhonetogramPoint::Read(std::span<const std::uint8_t>& bytes)
{
    // Works on a copy of the span and collects all fields before the first assignment, so a record
    // cut short changes neither the point nor the caller's position.
    std::span<const std::uint8_t> cursor = bytes;
    std::int32_t fieldCount = 0;
    if (!TakeInt32(cursor, fieldCount) || fieldCount != kFieldCount)
        return false;
    std::uint32_t fields[kFieldCount];
    for (std::uint32_t& field : fields)
    {
        if (!TakeUint32(cursor, field))
            return false;
    }
    m_pitch = std::bit_cast<float>(fields[0]);
    m_level = std::bit_cast<float>(fields[1]);
    m_reserved1 = static_cast<std::int32_t>(fields[2]);
    m_reserved2 = static_cast<std::int32_t>(fields[3]);
    m_time = std::bit_cast<float>(fields[4]);
    m_duration = std::bit_cast<float>(fields[5]);
    bytes = cursor;
    return true;
}

// Allocates everything the analysis needs up front. The work arrays hold kMaxSamples values, which
// is why AnalyseBlock must refuse longer blocks.
CPhonetogram::CPhonetogram()
    : m_points(std::make_unique<CPhonetogramPoint[]>(kMaxPoints)),
      m_tones(std::make_unique<CPhonetogramPoint[]>(kMaxTones)),
      m_filtered(kMaxSamples),
      m_autocorrelation(kMaxSamples)
{
    Clear();
    // Three cleared points until the first measurement starts.
    m_pointCount = 3;
}

CPhonetogram::~CPhonetogram() = default;

void CPhonetogram::AcquireExclusive()
{
    for (;;)
    {
        // A failed exchange overwrites expected with the state it found, so it has to be set to
        // idle again on each pass.
        int expected = kGuardIdle;
        // An exchange, not a test followed by a store: a block must not start between the two.
        if (m_guard.compare_exchange_strong(expected, kGuardExclusive, std::memory_order_acquire))
            return;
        std::this_thread::sleep_for(kGuardWait);
    }
}

void CPhonetogram::ReleaseGuard()
{
    // The release pairs with the acquire of the next holder, who then sees everything written
    // under the guard.
    m_guard.store(kGuardIdle, std::memory_order_release);
}

void CPhonetogram::AddBlock(std::span<const float> spectrum, int bins, double sampleRate,
                            std::span<const float> samples, int count)
{
    // Tries only once: while an exclusive operation holds the guard the block is lost, and m_time
    // does not advance for it.
    int expected = kGuardIdle;
    if (!m_guard.compare_exchange_strong(expected, kGuardBlock, std::memory_order_acquire))
        return;
    AnalyseBlock(spectrum, bins, sampleRate, samples, count);
    ReleaseGuard();
}

// Returns to the background state. Old tones may stay in their array because only the first
// m_toneCount entries count. The caller holds the guard.
void CPhonetogram::ClearData()
{
    m_time = 0.0;
    m_state = kStateBackground;
    m_pointCount = 0;
    m_writeIndex = 0;
    m_toneCount = 0;
    m_backgroundSum = 0.0;
    m_backgroundCount = 0;
    std::fill_n(m_points.get(), kMaxPoints, CPhonetogramPoint{});
}

void CPhonetogram::Clear()
{
    AcquireExclusive();
    ClearData();
    ReleaseGuard();
}

void CPhonetogram::ResetMeasurements()
{
    AcquireExclusive();
    // With two points or fewer nothing is touched, so a background measurement begun by Clear
    // keeps its elapsed time. The state and the background level stay in either case, so the next
    // loud block can give a point at once.
    if (m_pointCount > kFirstVoicePoint)
    {
        m_time = 0.0;
        m_pointCount = kFirstVoicePoint;
        m_writeIndex = kFirstVoicePoint;
        m_toneCount = 0;
        std::fill(m_points.get() + kFirstVoicePoint, m_points.get() + kMaxPoints, CPhonetogramPoint{});
    }
    ReleaseGuard();
}

void CPhonetogram::DeleteLastTone()
{
    AcquireExclusive();
    // The tone list may be older than the points, so it is rebuilt before its last entry is
    // trusted to be the last tone.
    RebuildTones();
    if (m_toneCount > 0)
    {
        const CPhonetogramPoint& last = m_tones[m_toneCount - 1];
        double from = static_cast<double>(last.m_time) - kToneTimeSlack;
        const double to = static_cast<double>(last.m_time) + last.m_duration + kToneTimeSlack;
        // A tone that continues a sustained note starts on the point that ended the tone before it:
        // that point stays, or the tone before would lose its last point and, shorter than a tone,
        // vanish with the next rebuild.
        if (m_toneCount >= 2)
        {
            const CPhonetogramPoint& before = m_tones[m_toneCount - 2];
            const double end = static_cast<double>(before.m_time) + before.m_duration;
            // Example: tones from 1.0 to 2.1 s and from 2.1 to 3.2 s share the point at 2.1 s. The
            // range to delete then starts at 2.101 s instead of 2.099 s, and the shared point
            // survives.
            if (std::fabs(end - last.m_time) <= kToneTimeSlack)
                from = static_cast<double>(last.m_time) + kToneTimeSlack;
        }
        for (int i = kFirstVoicePoint; i < m_pointCount; ++i)
        {
            CPhonetogramPoint& point = m_points[i];
            // A deleted point keeps its slot and only gets a negative pitch, at which RebuildTones
            // ends a run. Taking the absolute value first keeps a point that is already deleted
            // negative.
            if (point.m_time >= from && point.m_time <= to)
                point.m_pitch = -std::fabs(point.m_pitch);
        }
        --m_toneCount;
    }
    ReleaseGuard();
}

void CPhonetogram::BuildToneList()
{
    AcquireExclusive();
    RebuildTones();
    ReleaseGuard();
}

// Walks the points once, holding one open run. A run starts at a voiced point and ends at a long
// gap, an unvoiced or deleted point, or too much time off pitch. Whenever the time since start
// exceeds m_toneSegmentLength, a tone is emitted; a remainder shorter than that yields none. The
// caller holds the guard.
void CPhonetogram::RebuildTones()
{
    m_toneCount = 0;
    if (m_pointCount <= 3)
        return;
    const double blockDuration = m_blockDuration;
    const double allowedGap = std::max(m_maxPointGap, blockDuration + kGapAllowance);

    bool inRun = false;
    // The pitch of the run's first point. It stays fixed for the whole run, so a slow glide is
    // measured against where it began, not against its neighbour.
    double reference = 0.0;
    double start = 0.0;
    double previousTime = 0.0;
    double pitchSum = 0.0;
    double levelSum = 0.0;
    int count = 0;
    double offPitch = 0.0;

    for (int i = kFirstVoicePoint; i < m_pointCount; ++i)
    {
        const CPhonetogramPoint& point = m_points[i];
        const double pitch = point.m_pitch;
        const double time = point.m_time;
        if (inRun)
        {
            // Written as a negated comparison so that NaN ends the run as well as zero and
            // negative pitches.
            if (time - previousTime > allowedGap || !(pitch > 0.0))
            {
                inRun = false;
            }
            else
            {
                const double ratio = pitch / reference;
                if (!(ratio >= kMinToneRatio && ratio <= kMaxToneRatio))
                {
                    // Short slips are tolerated and still enter the means. With blocks of 0.093 s
                    // and a limit of 0.2 s, two off-pitch points (0.186 s) pass and the third
                    // (0.279 s) ends the run. Points back on pitch do not reset the sum; only a
                    // finished tone or a new run does.
                    offPitch += blockDuration;
                    if (!(offPitch < m_maxPointGap))
                        inRun = false;
                }
            }
            if (inRun)
            {
                pitchSum += pitch;
                levelSum += point.m_level;
                ++count;
                previousTime = time;
                // With blocks of 0.0929 s and a segment length of 1 s, ten steps give 0.929 s and
                // the eleventh gives 1.022 s, which completes the tone.
                if (time - start > m_toneSegmentLength)
                {
                    // The sums stay: each tone of a sustained note carries the means of the whole run.
                    if (m_toneCount < kMaxTones)
                    {
                        CPhonetogramPoint& tone = m_tones[m_toneCount++];
                        tone.Reset();
                        tone.m_pitch = static_cast<float>(pitchSum / count);
                        tone.m_level = static_cast<float>(levelSum / count);
                        tone.m_time = static_cast<float>(start);
                        tone.m_duration = static_cast<float>(time - start);
                    }
                    // The next tone starts on the point that ended this one, so neighbouring tones
                    // of a run share it; DeleteLastTone relies on that.
                    start = time;
                    offPitch = 0.0;
                }
                continue;
            }
        }
        // The point that ended a run opens the next one when it is voiced.
        if (!(pitch > 0.0))
            continue;
        // The ending point was not added to the old sums, so it counts in one run only.
        inRun = true;
        reference = pitch;
        start = time;
        previousTime = time;
        pitchSum = pitch;
        levelSum = point.m_level;
        count = 1;
        offPitch = 0.0;
    }
}

// After slot 32767 the write index returns to 0, while the count stays at kMaxPoints.
void CPhonetogram::AppendPoint(const CPhonetogramPoint& point)
{
    m_points[m_writeIndex] = point;
    m_writeIndex = (m_writeIndex + 1) % kMaxPoints;
    m_pointCount = std::min(m_pointCount + 1, kMaxPoints);
}

void CPhonetogram::ConfigureFilter(double sampleRate)
{
    // Both stored corners start at -1, so the first block with a valid pitch range configures the
    // filter.
    if (m_filterLowCorner != m_minPitch || m_filterHighCorner != m_upperCorner)
    {
        // Only on a change: new settings force a redesign, which would otherwise run every block.
        CDesignedFilterSettings settings;
        settings.m_bEnabled = 1;
        settings.m_dLowCorner = m_minPitch;
        settings.m_dHighCorner = m_upperCorner;
        settings.m_nOrder = kFilterOrder;
        settings.m_bBandStop = 0;
        settings.m_nDesignKind = kDesignButterworth;
        m_filter.SetSettings(settings);
        m_filterLowCorner = m_minPitch;
        m_filterHighCorner = m_upperCorner;
    }
    // Set on every block, because the comparison above covers the corners only.
    m_filter.m_dSampleRate = sampleRate;
}

// Takes the strongest autocorrelation lag within the pitch range as the period. At 44100 Hz and 60
// to 600 Hz the lags searched are 73 to 734; a peak at lag 147 gives 300 Hz.
double CPhonetogram::DetectPitch(int count, double sampleRate)
{
    ComputeAutocorrelation(m_filtered.data(), count, m_autocorrelation.data());
    // Lag zero lies in the middle of the result, so the lags from here on fill its second half;
    // the cap of count / 2 on maxLag keeps the search inside it.
    const float* lags = m_autocorrelation.data() + count / 2;
    const double zeroLag = lags[0];
    // A silent block, or a length the autocorrelation does not take (it then yields zeros).
    if (!(zeroLag > 0.0))
        return -1.0;
    const int minLag = std::max(1, static_cast<int>(std::floor(sampleRate / m_maxPitch)));
    const int maxLag = std::min(count / 2, static_cast<int>(std::floor(sampleRate / m_minPitch)));
    if (maxLag <= minLag)
        return -1.0;
    int index = 0;
    const double peak = FindMax(lags + minLag, maxLag - minLag, &index);
    const double pitch = sampleRate / (minLag + index);
    // Dividing by the zero lag makes the threshold independent of loudness. The range check is
    // needed because minLag is rounded down: lag 73 at 44100 Hz is 604.1 Hz, above a maximum of
    // 600.
    if (!(peak / zeroLag >= m_correlationThreshold) || pitch < m_minPitch || pitch > m_maxPitch)
        return -1.0;
    return pitch;
}

void CPhonetogram::AnalyseBlock(std::span<const float> spectrum, int bins, double sampleRate,
                                std::span<const float> samples, int count)
{
    if (m_active.load(std::memory_order_relaxed) == 0)
        return;
    m_sampleRate = sampleRate;
    m_bins = bins;
    if (count > kMaxSamples)
        return;
    if (bins <= 0 || !(sampleRate > 0.0) || count <= 0 || static_cast<std::size_t>(bins) > spectrum.size() ||
        static_cast<std::size_t>(count) > samples.size())
        return;
    // The pitches serve as divisors later. The negated comparisons also refuse NaN.
    if (!(m_minPitch > 0.0) || !(m_maxPitch >= m_minPitch))
        return;
    // At 44100 Hz a block of 4096 samples reaches down to 21.5 Hz, so a minimum of 60 Hz passes;
    // 1024 samples reach only 86.1 Hz, and the block is skipped.
    if (m_minPitch < LowestPitch(count, sampleRate))
        return;

    // Example: 2048 bins at 44100 Hz are 10.77 Hz wide and the block counts as 0.0929 s. For 60 to
    // 600 Hz lo is 5 and hi is 56, so bins 5 to 55 are summed. The duration follows from bins, not
    // from count.
    const double binWidth = sampleRate / (2.0 * bins);
    m_blockDuration = 1.0 / binWidth;
    const int lo = std::max(0, static_cast<int>(std::floor(m_minPitch / binWidth)));
    const int hi = std::min(bins, static_cast<int>(std::ceil(m_maxPitch / binWidth)));

    ConfigureFilter(sampleRate);
    // The filter works in place, and the caller's samples are read-only.
    std::copy_n(samples.data(), count, m_filtered.data());
    m_filter.Process(m_filtered.data(), count);

    const double gain = m_spectrumPowerGain > 0.0 ? m_spectrumPowerGain : 1.0;
    const double level = hi > lo ? GetSum(spectrum.data() + lo, hi - lo) / gain : 0.0;
    // Measurement time is the sum of the analysed blocks, not clock time: blocks dropped or
    // refused above leave no gap in it.
    m_time += m_blockDuration;

    if (m_state == kStateBackground)
    {
        m_backgroundSum += level;
        ++m_backgroundCount;
        if (m_time > m_backgroundTime)
        {
            m_state = kStateAnalysing;
            // The average is taken over linear power and only then turned into dB. From here on
            // m_backgroundSum is a level in dB, which the voice test below depends on.
            m_backgroundSum = 10.0 * std::log10(m_backgroundSum / m_backgroundCount);
            CPhonetogramPoint marker;
            // Back to linear power, the unit of every stored level.
            marker.m_level = static_cast<float>(std::pow(10.0, m_backgroundSum / 10.0));
            marker.m_pitch = kLowMarkerPitch;
            AppendPoint(marker);
            marker.m_pitch = kHighMarkerPitch;
            AppendPoint(marker);
        }
        return;
    }

    // A level of zero gives minus infinity and fails the comparison, so an empty band never
    // becomes a point.
    if (!(10.0 * std::log10(level) > m_backgroundSum + m_levelMargin))
        return;
    const double pitch = DetectPitch(count, sampleRate);
    if (pitch < 0.0)
        return;
    CPhonetogramPoint point;
    point.m_pitch = static_cast<float>(pitch);
    point.m_level = static_cast<float>(level);
    point.m_time = static_cast<float>(m_time);
    AppendPoint(point);
}

bool CPhonetogram::Save(const std::filesystem::path& path)
{
    // Stops further analysis; a block already in progress is still finished, because the guard is
    // awaited below.
    m_active.store(0);
    std::string content;
    AcquireExclusive();
    bool built = BuildHeader(m_pointCount, m_toneCount, m_bins, m_sampleRate, content);
    if (built)
    {
        // The 16 bytes are the two section heads, each a length and a tag.
        content.reserve(content.size() + 16 +
                        static_cast<std::size_t>(m_pointCount + m_toneCount) *
                            CPhonetogramPoint::kRecordBytes);
        // The section length counts the tag but not itself: 100 points give 2800 + 4 = 2804.
        AppendInt32(content, m_pointCount * CPhonetogramPoint::kRecordBytes + 4);
        AppendInt32(content, kPointSectionTag);
        for (int i = 0; i < m_pointCount; ++i)
            m_points[i].Write(content);
        AppendInt32(content, m_toneCount * CPhonetogramPoint::kRecordBytes + 4);
        AppendInt32(content, kToneSectionTag);
        for (int i = 0; i < m_toneCount; ++i)
            m_tones[i].Write(content);
    }
    // The content is complete in memory, so the guard is not held during the disk access.
    ReleaseGuard();
    // The old file stays whole until the new one is complete on disk.
    return built && platform::ReplaceFileAtomically(path, content);
}

bool CPhonetogram::Load(const std::filesystem::path& path)
{
    m_active.store(0);
    std::error_code error;
    // A device or pipe could deliver bytes without end.
    if (!std::filesystem::is_regular_file(path, error) ||
        std::filesystem::file_size(path, error) > kMaxFileBytes || error)
        return false;
    std::string content;
    LoadedFile loaded;
    // The size is checked again on the bytes really read, as the file may have grown since the
    // first check.
    if (!platform::ReadFileBytes(path, content) || content.size() > kMaxFileBytes ||
        !ParseFile(content, loaded))
        return false;

    // Everything that can refuse the file is done; the data are replaced in one go under the
    // guard.
    AcquireExclusive();
    m_pointCount = loaded.pointCount;
    m_toneCount = loaded.toneCount;
    m_bins = loaded.bins;
    m_sampleRate = loaded.sampleRate;
    // RebuildTones needs the block duration for its gap limit. With a rate of zero the previous
    // value stays.
    if (m_sampleRate > 0.0)
        m_blockDuration = 2.0 * m_bins / m_sampleRate;
    std::copy(loaded.points.begin(), loaded.points.end(), m_points.get());
    // Slots past the loaded points would otherwise reappear as the ring fills again.
    std::fill(m_points.get() + loaded.pointCount, m_points.get() + kMaxPoints, CPhonetogramPoint{});
    // A full file of 32768 points puts the write index back to slot 0.
    m_writeIndex = loaded.pointCount % kMaxPoints;
    std::copy(loaded.tones.begin(), loaded.tones.end(), m_tones.get());
    ReleaseGuard();
    return true;
}
