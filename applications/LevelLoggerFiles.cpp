// The level logger's files: data sets (INI file and raw companion), the run journal and its
// recovery.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

#include "applications/LevelLogger.h"
#include "common/IniFile.h"
#include "common/ShellHelpers.h"
#include "common/TextFormatting.h"
#include "platform/FileReplace.h"
#include "platform/NumberFormat.h"

namespace
{

// The largest summary count a data set may announce.
constexpr int kMaxSummaries = 1000000;
// A watched read says how far it has come, and looks for a cancel, once per this many blocks.
constexpr std::int64_t kReadWatchBlocks = 1024;

bool RefuseWhileRunning(const std::string& path, std::string* reason)
{
    if (reason)
        *reason = "The data set '" + path + "' cannot be read: the logger is running.";
    return false;
}

std::string DbText(double linear, double factor)
{
    return platform::FormatC("%f", factor * std::log10(linear));
}

// A level in dB back to linear; "-inf" (and the other platform's "-1.#INF00") and anything that
// does not give a finite value read as 0.
double ReadLinear(const CIniFile& ini, const std::string& section, const char* key, double current,
                  double factor)
{
    const std::string missing = "\x01";
    const std::string text = ini.ReadString(section, key, missing);
    if (text == missing)
        return current;
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower.find("inf") != std::string::npos || lower.find("nan") != std::string::npos)
        return 0.0;
    const double value = std::pow(10.0, platform::ParseDouble(text) * factor);
    return std::isfinite(value) ? value : 0.0;
}

void WriteRecordIni(const CIniFile& ini, const std::string& section, const CLevelRecord& record)
{
    ini.WriteString(section, "Energy total", DbText(record.m_energyTotal, 10.0));
    ini.WriteString(section, "Energy block", DbText(record.m_energyBlock, 10.0));
    ini.WriteString(section, "RMS fast", DbText(record.m_rmsFast, 20.0));
    ini.WriteString(section, "RMS slow", DbText(record.m_rmsSlow, 20.0));
    ini.WriteDouble(section, "SPL min", record.m_splMin);
    ini.WriteDouble(section, "SPL max", record.m_splMax);
}

// Whether the section holds the key: a missing key gives back either default, a present one its text.
bool HasKey(const CIniFile& ini, const std::string& section, const char* key)
{
    return ini.ReadString(section, key, "a") != "a" || ini.ReadString(section, key, "b") != "b";
}

void ReadRecordIni(const CIniFile& ini, const std::string& section, CLevelRecord& record)
{
    record.m_energyTotal = ReadLinear(ini, section, "Energy total", record.m_energyTotal, 0.1);
    record.m_energyBlock = ReadLinear(ini, section, "Energy block", record.m_energyBlock, 0.1);
    record.m_rmsFast = ReadLinear(ini, section, "RMS fast", record.m_rmsFast, 0.05);
    record.m_rmsSlow = ReadLinear(ini, section, "RMS slow", record.m_rmsSlow, 0.05);
    record.m_splMin = ini.ReadDouble(section, "SPL min", record.m_splMin);
    record.m_splMax = ini.ReadDouble(section, "SPL max", record.m_splMax);
}

std::string DinBase(const std::string& section)
{
    return section.empty() ? std::string() : section + ".";
}

void PutInt64(unsigned char* bytes, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i, value >>= 8)
        bytes[i] = static_cast<unsigned char>(value & 0xFF);
}

// The most samples one block can hold; a count beyond it comes from a damaged file.
constexpr std::int64_t kMaxBlockSamples = std::int64_t{1} << 40;

// The sample rates and intervals a data set or a journal can have been written with.
bool UsableRate(double sampleRate)
{
    return sampleRate > 0.0 && sampleRate <= 10e6;
}
bool UsableInterval(double interval)
{
    return interval > 0.0 && interval <= 86400.0;
}

// The stop time of a run that began at `start` and holds `samples` (not negative); a start time
// from a damaged file saturates instead of overflowing.
std::time_t StopTimeOf(std::time_t start, std::int64_t samples, double sampleRate)
{
    const auto span = static_cast<std::time_t>(std::min(static_cast<double>(samples) / sampleRate, 1e12));
    return start > std::numeric_limits<std::time_t>::max() - span ? start : start + span;
}

std::uint64_t GetInt64(const unsigned char* bytes)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

bool WriteAll(int fd, const unsigned char* bytes, std::size_t length)
{
    while (length > 0)
    {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

// --- data sets ----------------------------------------------------------------------------------------

bool CLevelLogger::WriteDataFile(const std::string& path, const std::string& section)
{
    const std::int64_t count =
        std::clamp<std::int64_t>(m_blocksCounted.load(std::memory_order_acquire), 0, m_ringSize);
    std::string binary;
    const bool written = WriteDataRange(path, section, 0, count, &binary);
    {
        std::lock_guard<std::mutex> fields(m_fieldLock);
        m_storedBlocks = count;
    }
    m_binaryFile = binary;
    if (written)
        m_lastFolder = RemoveFileSpec(path);
    return written;
}

bool CLevelLogger::WriteDataFile(const std::string& path, const std::string& section, std::int64_t first,
                                 std::int64_t count)
{
    return WriteDataRange(path, section, first, count, nullptr);
}

CLevelLogger_settings CLevelLogger::SettingsSnapshot() const
{
    std::lock_guard<std::mutex> fields(m_fieldLock);
    return *this;
}

bool CLevelLogger::WriteDataRange(const std::string& path, const std::string& section, std::int64_t first,
                                  std::int64_t count, std::string* binaryName)
{
    count = std::clamp<std::int64_t>(count, 0, m_ringSize);
    if (first < 0 || first >= m_ringSize)
        first = 0;
    const std::size_t perBlock = RecordsPerBlock();

    // The companion first: the INI file that names it lands only once it is in place.
    const std::string companion = ReplaceExtension(path, "bin");
    std::string raw;
    raw.resize(static_cast<std::size_t>(count) * perBlock * CLevelRecord::kRawSize);
    std::int64_t j = first;
    auto* out = reinterpret_cast<unsigned char*>(raw.data());
    for (std::int64_t k = 0; k < count; ++k)
    {
        const CLevelRecord* records = BlockRecords(j);
        for (std::size_t r = 0; r < perBlock; ++r, out += CLevelRecord::kRawSize)
            records[r].ToRaw(out);
        if (++j >= m_ringSize)
            j = 0;
    }
    const bool rawWritten = platform::ReplaceFileAtomically(companion, raw);
    // The file describes its own blocks; the logger's run stays as it is (the writer thread saves
    // parts of a run that goes on).
    CLevelLogger_settings settings = SettingsSnapshot();
    settings.m_binaryFile = rawWritten ? StripPath(companion) : std::string();
    settings.m_storedBlocks = count;
    if (binaryName)
        *binaryName = settings.m_binaryFile;

    CIniFile ini;
    if (!ini.SetFileName(path))
    {
        ReportWriteFailure(path);
        return false;
    }
    if (!ini.LoadBatch())
        ini.BeginBatch();
    settings.WriteProfile(ini, section + " info");
    j = first;
    for (std::int64_t k = 0; k < count; ++k)
    {
        const std::string s = section + platform::FormatC(" Data %lld", static_cast<long long>(k));
        ini.WriteInt64(s, "Samples", m_blockSamplesRing[static_cast<std::size_t>(j)]);
        const CLevelRecord* records = BlockRecords(j);
        ini.WriteDouble(s, "Energy Z", perBlock > 0 ? records[0].m_energyTotal : 0.0);
        if (!rawWritten)
        {
            for (int w = 0; w < m_ringWideband; ++w)
                WriteRecordIni(ini, s + platform::FormatC(".Wideband %i", w), records[w]);
            for (int b = 0; b < m_ringBands; ++b)
                WriteRecordIni(ini, s + platform::FormatC(".Band %i", b),
                               records[static_cast<std::size_t>(m_ringWideband + b)]);
        }
        if (++j >= m_ringSize)
            j = 0;
    }
    if (m_dinMode)
    {
        const std::string t = DinBase(section);
        ini.WriteInt(t + "DIN15905", "Data cnt", static_cast<int>(m_summaries.size()));
        m_currentSummary.Write(ini, section);
        for (std::size_t k = 1; k <= m_summaries.size(); ++k)
            m_summaries[k - 1].Write(ini, t + platform::FormatC("%zu", k));
    }
    if (!ini.CommitBatch())
    {
        ReportWriteFailure(path);
        return false;
    }
    return true;
}

bool CLevelLogger::ReadDataFile(const std::string& path, const std::string& section, std::string* reason)
{
    if (IsRunning())
        return RefuseWhileRunning(path, reason);
    const std::unique_ptr<CLevelLogger> reader = MakeDataSetReader();
    return reader->ReadDataSet(path, section, reason) && TakeDataSet(*reader, reason);
}

bool CLevelLogger::ReadDataBytes(const std::string& path, std::string_view iniBytes,
                                 const std::string& section, std::string* reason)
{
    if (IsRunning())
        return RefuseWhileRunning(path, reason);
    const std::unique_ptr<CLevelLogger> reader = MakeDataSetReader();
    return reader->ReadSetBytes(path, iniBytes, section, reason, {}) && TakeDataSet(*reader, reason);
}

std::unique_ptr<CLevelLogger> CLevelLogger::MakeDataSetReader() const
{
    // A logger of its own: a refused or abandoned set leaves this run as it is.
    auto reader = std::make_unique<CLevelLogger>(m_autoSaveFolder, m_dinFolder);
    static_cast<CLevelLogger_settings&>(*reader) = SettingsSnapshot();
    // Missing keys keep the current values, but never the companion of another set.
    reader->m_binaryFile.clear();
    reader->m_startWriterThread = false;
    reader->m_journalOn = false;
    return reader;
}

bool CLevelLogger::ReadDataSet(const std::string& path, const std::string& section, std::string* reason,
                               const ReadWatch& watch)
{
    std::string bytes;
    const platform::ReadFileStatus status = platform::ReadRegularFile(path, bytes);
    if (status != platform::ReadFileStatus::Read)
    {
        if (reason)
            *reason = platform::DescribeReadFailure(status, path, platform::kDefaultMaxFileBytes);
        return false;
    }
    return ReadSetBytes(path, bytes, section, reason, watch);
}

bool CLevelLogger::ReadSetBytes(const std::string& path, std::string_view iniBytes,
                                const std::string& section, std::string* reason, const ReadWatch& watch)
{
    CIniFile ini;
    ini.SetFileName(path);
    ini.AttachBatch(iniBytes);
    std::string why;
    if (ReadInto(ini, path, section, &why, watch))
        return true;
    if (reason)
        *reason = "The data set '" + path + "' cannot be read: " + why + ".";
    return false;
}

bool CLevelLogger::TakeDataSet(CLevelLogger& reader, std::string* reason)
{
    if (IsRunning())
    {
        if (reason)
            *reason = "The data set was not taken: the logger is running.";
        return false;
    }
    if (&reader != this)
        TakeRunFrom(reader);
    return true;
}

bool CLevelLogger::ReadInto(const CIniFile& ini, const std::string& path, const std::string& section,
                            std::string* reason, const ReadWatch& watch)
{
    auto refuse = [&](std::string text)
    {
        *reason = std::move(text);
        return false;
    };
    if (!ReadProfile(ini, section + " info", reason))
        return false;
    if (!UsableRate(m_sampleRate))
        return refuse(platform::FormatC("its sample rate %g Hz is not usable", m_sampleRate));
    if (!UsableInterval(m_fastInterval))
        return refuse(platform::FormatC("its interval %g s is not usable", m_fastInterval));
    if (m_rawRecordSize < 0 || m_rawRecordSize > (1 << 20))
        return refuse(platform::FormatC("its record size %d is not usable", m_rawRecordSize));
    // Missing keys keep the values of the set read before; a file without any of them (an empty or
    // a foreign one) would be read with that set's counts, and holds no set at all.
    static constexpr const char* kInfoKeys[] = {
        "Samplerate",      "Calibration offset", "Intervall",       "Intervall fast", "Data blocks",
        "Data blocks cnt", "Wideband blocks",    "Start time.Year", "Stop time.Year", "Auto save mode",
        "Size Data block", "Binary Data File",   "DIN15905 on"};
    if (std::none_of(std::begin(kInfoKeys), std::end(kInfoKeys),
                     [&](const char* key) { return HasKey(ini, section + " info", key); }))
        return refuse("it holds no logger data set");
    const std::int64_t stored = m_storedBlocks;
    const std::int64_t perBlock = m_widebandCount + GetLoggedBandCount();
    if (stored < 0 || (perBlock > 0 &&
                       stored > kMaxRunBytes / (perBlock * static_cast<std::int64_t>(sizeof(CLevelRecord)))))
        return refuse(platform::FormatC("it names %lld stored blocks", static_cast<long long>(stored)));

    // The companion is looked for beside the INI file, whatever folder the set was written in.
    std::string raw;
    bool rawOpen = false;
    const std::string companionName = StripPath(m_binaryFile);
    const std::string companion = RemoveFileSpec(path) + "/" + companionName;
    if (!companionName.empty())
    {
        const std::uintmax_t need = static_cast<std::uintmax_t>(stored) *
                                    static_cast<std::uintmax_t>(perBlock) *
                                    static_cast<std::uintmax_t>(m_rawRecordSize);
        const platform::ReadFileStatus status = platform::ReadRegularFile(companion, raw, need + 1024 * 1024);
        if (status == platform::ReadFileStatus::Read)
        {
            if (raw.size() < need)
                return refuse(platform::FormatC(
                    "its companion file '%s' holds %zu bytes, fewer than the %ju of %lld blocks",
                    companionName.c_str(), raw.size(), need, static_cast<long long>(stored)));
            rawOpen = true;
        }
        else if (status != platform::ReadFileStatus::Missing)
            return refuse(platform::DescribeReadFailure(status, companion, need + 1024 * 1024));
        // Without its companion the records are read from the INI file's record sections; a set
        // whose records went to the companion has none, and would read as a run of silence.
        else if (stored > 0 && perBlock > 0)
        {
            const std::string first =
                section + (m_widebandCount > 0 ? " Data 0.Wideband 0" : " Data 0.Band 0");
            if (!HasKey(ini, first, "Energy total") && !HasKey(ini, first, "RMS fast"))
                return refuse(
                    platform::FormatC("its companion file '%s' cannot be found", companionName.c_str()));
        }
    }
    // Every count is checked before anything is sized for it.
    int summaryCount = 0;
    if (m_dinMode)
    {
        summaryCount =
            ini.ReadInt(DinBase(section) + "DIN15905", "Data cnt", static_cast<int>(m_summaries.size()));
        if (summaryCount < 0 || summaryCount > kMaxSummaries)
            return refuse(platform::FormatC("it names %d period summaries", summaryCount));
    }
    // The block count is bounded by the file that holds the blocks: the companion's size was checked
    // above; without a companion that holds bytes for each block, every block must have its own
    // section with its sample count, and a set that names more blocks than it holds is refused
    // before anything is sized for them.
    const auto blockSection = [&section](std::int64_t block)
    { return section + platform::FormatC(" Data %lld", static_cast<long long>(block)); };
    const bool sectionsNeeded = !(rawOpen && perBlock > 0 && m_rawRecordSize > 0);
    if (sectionsNeeded && stored > 0 && ini.ReadInt64(blockSection(stored - 1), "Samples", -1) < 0)
        return refuse(platform::FormatC("it names %lld stored blocks, but holds no block %lld",
                                        static_cast<long long>(stored), static_cast<long long>(stored - 1)));
    if (!BuildRing(std::max<std::int64_t>(stored, 1)))
        return refuse("there is not enough memory for it");

    const std::size_t take =
        std::min<std::size_t>(static_cast<std::size_t>(m_rawRecordSize), CLevelRecord::kRawSize);
    const auto* in = reinterpret_cast<const unsigned char*>(raw.data());
    std::int64_t samples = 0;
    for (std::int64_t i = 0; i < stored; ++i)
    {
        if (watch && i % kReadWatchBlocks == 0 &&
            !watch(static_cast<double>(i) / static_cast<double>(stored)))
            return refuse("the read was cancelled");
        const std::string s = blockSection(i);
        std::int64_t blockSamples = ini.ReadInt64(s, "Samples", -1);
        if (blockSamples == -1 && ini.ReadInt64(s, "Samples", 0) == 0)  // no count at all
        {
            if (sectionsNeeded)
                return refuse(platform::FormatC("it names %lld stored blocks, but holds no block %lld",
                                                static_cast<long long>(stored), static_cast<long long>(i)));
            blockSamples = 0;
        }
        if (blockSamples < 0 || blockSamples > kMaxBlockSamples)
            return refuse(platform::FormatC("block %lld has %lld samples", static_cast<long long>(i),
                                            static_cast<long long>(blockSamples)));
        m_blockSamplesRing[static_cast<std::size_t>(i)] = blockSamples;
        samples += blockSamples;
        CLevelRecord* records = BlockRecords(i);
        for (std::int64_t r = 0; r < perBlock; ++r)
        {
            if (rawOpen)
            {
                records[r].FromRaw(in, take);
                in += m_rawRecordSize;
            }
            else if (r < m_ringWideband)
                ReadRecordIni(ini, s + platform::FormatC(".Wideband %lld", static_cast<long long>(r)),
                              records[r]);
            else
                ReadRecordIni(ini,
                              s + platform::FormatC(".Band %lld", static_cast<long long>(r - m_ringWideband)),
                              records[r]);
        }
    }
    m_blocksCounted.store(stored);
    m_writeIndex = stored % m_ringSize;
    m_runSamples = samples;
    if (m_dinMode)
    {
        const std::string t = DinBase(section);
        m_currentSummary.Read(ini, section);
        m_summaries.resize(static_cast<std::size_t>(summaryCount));
        for (int k = 1; k <= summaryCount; ++k)
            m_summaries[static_cast<std::size_t>(k - 1)].Read(ini, t + platform::FormatC("%i", k));
    }
    m_lastFolder = RemoveFileSpec(path);
    return true;
}

void CLevelLogger::TakeRunFrom(CLevelLogger& other)
{
    std::lock_guard<std::mutex> lock(m_writerLock);
    static_cast<CLevelLogger_settings&>(*this) = other;
    m_records.swap(other.m_records);
    m_blockSamplesRing.swap(other.m_blockSamplesRing);
    m_ringSize = other.m_ringSize;
    m_ringWideband = other.m_ringWideband;
    m_ringBands = other.m_ringBands;
    m_writeIndex = other.m_writeIndex;
    m_blocksCounted.store(other.m_blocksCounted.load());
    m_runSamples = other.m_runSamples;
    m_summaries.swap(other.m_summaries);
    m_currentSummary = other.m_currentSummary;
    m_lastFolder = other.m_lastFolder;
    m_state.store(kFreed, std::memory_order_release);
    // The run in memory is now the data set's; the journal of an earlier run stays for recovery.
    m_unsaved.store(false);
}

bool CLevelLogger::HasUnsavedRun() const
{
    return IsRunning() || m_unsaved.load();
}

bool CLevelLogger::ConfirmSaved(const std::string& path)
{
    // A run longer than its ring is whole only in its journal (and its auto-save files).
    if (IsRunning() || m_blocksCounted.load() > m_ringSize)
        return false;
    CLevelLogger reader;
    reader.m_startWriterThread = false;
    reader.m_journalOn = false;
    if (!reader.ReadDataFile(path, ""))
        return false;
    const std::int64_t blocks = GetStoredBlocks();
    if (reader.GetStoredBlocks() != blocks || reader.m_ringWideband != m_ringWideband ||
        reader.m_ringBands != m_ringBands)
        return false;
    unsigned char mine[CLevelRecord::kRawSize];
    unsigned char read[CLevelRecord::kRawSize];
    for (std::int64_t b = 0; b < blocks; ++b)
    {
        if (reader.GetSampleCount(b) != GetSampleCount(b))
            return false;
        for (int r = 0; r < m_ringWideband + m_ringBands; ++r)
        {
            const bool wideband = r < m_ringWideband;
            const int w = wideband ? r : -1;
            const int band = wideband ? -1 : r - m_ringWideband;
            GetRecord(b, w, band).ToRaw(mine);
            reader.GetRecord(b, w, band).ToRaw(read);
            if (std::memcmp(mine, read, sizeof mine) != 0)
                return false;
        }
    }
    std::lock_guard<std::mutex> lock(m_writerLock);
    CloseJournal(true);
    m_unsaved.store(false);
    return true;
}

void CLevelLogger::DiscardRun()
{
    std::lock_guard<std::mutex> lock(m_writerLock);
    CloseJournal(true);
    m_unsaved.store(false);
}

// --- the journal --------------------------------------------------------------------------------------

std::uint64_t CLevelLogger::JournalChecksum(const unsigned char* bytes, std::size_t length)
{
    std::uint64_t hash = 1469598103934665603ULL;
    for (std::size_t i = 0; i < length; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ULL;
    return hash;
}

std::string CLevelLogger::JournalName(int channel)
{
    return platform::FormatC("Journal_ch%i", channel);
}

void CLevelLogger::WriteJournal()
{
    if (!m_journalOn || m_autoSaveFolder.empty() || m_ringSize <= 0)
        return;
    const std::int64_t counted = m_blocksCounted.load(std::memory_order_acquire);
    if (m_journalFd < 0)
    {
        // Tried again at each pass after a failure (a full disk): the journal starts once there is room.
        std::error_code error;
        std::filesystem::create_directories(m_autoSaveFolder, error);
        const std::string base = m_autoSaveFolder + "/" + JournalName(m_channel);
        // The journal is locked while this run writes it: a second instance of the program neither
        // recovers it at its start-up nor starts its own journal over it.
        int fd = ::open((base + ".jnl").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        {
            ::close(fd);
            fd = -1;
        }
        CIniFile header;
        header.SetFileName(base + ".ini");
        header.BeginBatch();
        CLevelLogger_settings settings = SettingsSnapshot();
        settings.m_binaryFile = StripPath(base + ".jnl");
        settings.m_widebandCount = m_ringWideband;
        settings.WriteProfile(header, " info");
        if (fd >= 0 && (::ftruncate(fd, 0) != 0 || !header.CommitBatch()))
        {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0)
        {
            ReportWriteFailure(base + ".jnl");
            return;
        }
        m_journalFd = fd;
        m_journalPath = base;
        m_journalBlocks = 0;
        m_journalBytes = 0;
    }
    // Blocks older than the ring were overwritten before the journal saw them (a writer stalled
    // for a whole ring); the journal then ends where it is.
    if (counted - m_journalBlocks > m_ringSize)
        return;
    const std::size_t perBlock = RecordsPerBlock();
    const std::size_t blockBytes = 8 + perBlock * CLevelRecord::kRawSize + 8;
    std::vector<unsigned char> buffer;
    buffer.reserve(static_cast<std::size_t>(counted - m_journalBlocks) * blockBytes);
    for (std::int64_t b = m_journalBlocks; b < counted; ++b)
    {
        const std::int64_t index = b % m_ringSize;
        const std::size_t at = buffer.size();
        buffer.resize(at + blockBytes);
        unsigned char* out = buffer.data() + at;
        PutInt64(out, static_cast<std::uint64_t>(m_blockSamplesRing[static_cast<std::size_t>(index)]));
        const CLevelRecord* records = BlockRecords(index);
        for (std::size_t r = 0; r < perBlock; ++r)
            records[r].ToRaw(out + 8 + r * CLevelRecord::kRawSize);
        PutInt64(out + blockBytes - 8, JournalChecksum(out, blockBytes - 8));
    }
    if (buffer.empty())
        return;
    if (!WriteAll(m_journalFd, buffer.data(), buffer.size()) || ::fdatasync(m_journalFd) != 0)
    {
        // The journal keeps its whole blocks and goes on from them at the next pass, once there is
        // room again: a part of a block written now would stand in the way of the later ones.
        ReportWriteFailure(m_journalPath + ".jnl");
        const auto whole = static_cast<off_t>(m_journalBytes);
        if (::ftruncate(m_journalFd, whole) != 0 || ::lseek(m_journalFd, whole, SEEK_SET) < 0)
        {
            ::close(m_journalFd);
            m_journalFd = -1;
        }
        return;
    }
    m_journalBlocks = counted;
    m_journalBytes += static_cast<std::int64_t>(buffer.size());
}

void CLevelLogger::CloseJournal(bool remove)
{
    if (m_journalFd >= 0)
        ::close(m_journalFd);
    m_journalFd = -1;
    if (remove && !m_journalPath.empty())
    {
        std::error_code error;
        std::filesystem::remove(m_journalPath + ".jnl", error);
        std::filesystem::remove(m_journalPath + ".ini", error);
    }
    m_journalPath.clear();
}

std::string CLevelLogger::RecoverJournal(const std::string& folder, int channel, std::string* failure)
{
    const std::string base = folder + "/" + JournalName(channel);
    std::string headerBytes;
    std::string raw;
    std::error_code error;
    // A journal that a running program holds locked is that program's live run.
    const int lockFd = ::open((base + ".jnl").c_str(), O_RDONLY | O_CLOEXEC);
    if (lockFd >= 0)
    {
        const bool held = ::flock(lockFd, LOCK_SH | LOCK_NB) != 0;
        ::close(lockFd);
        if (held)
            return {};
    }
    if (platform::ReadRegularFile(base + ".ini", headerBytes) != platform::ReadFileStatus::Read)
    {
        std::filesystem::remove(base + ".jnl", error);
        return {};
    }
    platform::ReadRegularFile(base + ".jnl", raw, static_cast<std::uintmax_t>(kMaxRunBytes) * 2);
    CLevelLogger logger(folder, {});
    logger.m_startWriterThread = false;
    logger.m_journalOn = false;
    CIniFile header;
    header.AttachBatch(headerBytes);
    std::string name;
    if (logger.ReadProfile(header, " info") && UsableRate(logger.m_sampleRate) &&
        UsableInterval(logger.m_fastInterval))
    {
        const std::size_t perBlock =
            static_cast<std::size_t>(logger.m_widebandCount + logger.GetLoggedBandCount());
        const std::size_t blockBytes = 8 + perBlock * CLevelRecord::kRawSize + 8;
        const auto* in = reinterpret_cast<const unsigned char*>(raw.data());
        // The whole blocks up to the first that is torn, fails its checksum or names a sample count
        // no block can hold.
        std::int64_t blocks = 0;
        while (static_cast<std::size_t>(blocks + 1) * blockBytes <= raw.size() &&
               JournalChecksum(in + blocks * blockBytes, blockBytes - 8) ==
                   GetInt64(in + (blocks + 1) * blockBytes - 8) &&
               GetInt64(in + blocks * blockBytes) <= static_cast<std::uint64_t>(kMaxBlockSamples))
            ++blocks;
        if (blocks > 0 && logger.BuildRing(blocks))
        {
            std::int64_t samples = 0;
            for (std::int64_t b = 0; b < blocks; ++b)
            {
                const unsigned char* block = in + b * blockBytes;
                logger.m_blockSamplesRing[static_cast<std::size_t>(b)] =
                    static_cast<std::int64_t>(GetInt64(block));
                samples += logger.m_blockSamplesRing[static_cast<std::size_t>(b)];
                CLevelRecord* records = logger.BlockRecords(b);
                for (std::size_t r = 0; r < perBlock; ++r)
                    records[r].FromRaw(block + 8 + r * CLevelRecord::kRawSize, CLevelRecord::kRawSize);
            }
            logger.m_blocksCounted.store(blocks);
            logger.m_runSamples = samples;
            logger.m_stopTime = StopTimeOf(logger.m_startTime, samples, logger.m_sampleRate);
            name = platform::FormatC("Recovered_ch%i_%s.ini", channel,
                                     MakeTimeStamp(logger.m_startTime).c_str());
            if (!logger.WriteDataFile(folder + "/" + name, ""))
            {
                // The journal stays for the next attempt.
                if (failure)
                    *failure = platform::FormatC(
                        "A level logging run that did not end (%lld blocks) could not be "
                        "saved as the data set \"%s\" in %s (the disk may be full). "
                        "Its journal is kept and saved at the next start.",
                        static_cast<long long>(blocks), name.c_str(), folder.c_str());
                return {};
            }
        }
    }
    std::filesystem::remove(base + ".jnl", error);
    std::filesystem::remove(base + ".ini", error);
    return name;
}
