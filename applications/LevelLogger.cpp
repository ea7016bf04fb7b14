/*
 * Takes blocks of level records from the analysis side, keeps them in a memory ring and writes
 * them to disk while logging goes on. HandOverBlock puts a finished interval into a queue,
 * DrainHandOver moves queued blocks into the ring, and a writer pass then reads the ring for the
 * journal and the auto-save files. AllocateBlocks has to succeed before StartRun, which refuses to
 * start without a ring. In a DIN run CheckDinPeriod stops at the due time, writes the period and
 * starts again. Locks nest in the order m_writerLock, m_drainLock, m_fieldLock.
 */
#include "applications/LevelLogger.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <new>

#include "common/IniFile.h"
#include "common/ShellHelpers.h"
#include "common/TextDataFiles.h"
#include "common/TextFormatting.h"
#include "dsp/FrequencyWeighting.h"
#include "platform/FileReplace.h"
#include "platform/NumberFormat.h"
#include "texts/TextTable.h"

CLevelLogger::CLevelLogger(std::string longtermFolder, std::string dinFolder)
    : m_dinFolder(std::move(dinFolder))
{
    m_autoSaveFolder = std::move(longtermFolder);
}

CLevelLogger::~CLevelLogger()
{
    if (m_writer.joinable())
    {
        {
            // The flag is set under the lock the writer waits with, so the change cannot fall
            // between its test of the flag and its going to sleep, where the notification would be
            // lost.
            std::lock_guard<std::mutex> wake(m_wakeLock);
            m_writerFlag.store(1);
        }
        m_wake.notify_all();
        m_writer.join();
    }
    // A run that was not confirmed saved keeps its journal: it becomes a data set at the next start.
    CloseJournal(false);
}

// --- interval clock and block storage (analysis thread) ---------------------------------------------

void CLevelLogger::ConsumeSamples(int n)
{
    // May go below zero when n reaches past the end of the interval; BeginInterval adds to the
    // remainder, so the next interval becomes shorter by the excess.
    m_samplesLeft -= n;
    m_blockSamples += n;
    m_runSamples += n;
}

void CLevelLogger::BeginInterval()
{
    // The fraction of a sample is carried over so that intervals do not drift against the sample
    // rate. With 0.125 s at 44100 Hz, s is 5512.5: the first interval gets 5512 samples and leaves
    // 0.5, the second brings the carry to 1.0 and gets 5513.
    const double s = m_fastInterval * m_sampleRate;
    std::int64_t n = static_cast<std::int64_t>(std::floor(s));
    m_carry += s - static_cast<double>(n);
    if (m_carry >= 1.0)
    {
        const double whole = std::floor(m_carry);
        n += static_cast<std::int64_t>(whole);
        m_carry -= whole;
    }
    m_samplesLeft += n;
    m_blockSamples = 0;
}

void CLevelLogger::Stop()
{
    // The state changes before the queue is drained. Blocks still waiting are stored all the same,
    // and PublishStore then raises m_storedBlocks for them because it sees the run stopped.
    StopRun();
    DrainHandOver();
    // A writer pass that began before the stop ends here, before the caller changes the settings
    // for the next run: the passes after it see the run stopped and read none of them.
    std::lock_guard<std::mutex> pass(m_writerLock);
    // That pass may have cut an auto-save file and begun the next block after the stop time.
    std::lock_guard<std::mutex> fields(m_fieldLock);
    m_blockStopTime = std::max(m_stopTime, m_blockStartTime);
}

void CLevelLogger::StopRun()
{
    // A second stop leaves the first stop time and block count as they are, so Stop may follow a
    // run that ended by itself.
    if (m_state.load(std::memory_order_acquire) == kStopped)
        return;
    {
        // The writer may be copying the settings for a file right now.
        std::lock_guard<std::mutex> fields(m_fieldLock);
        m_stopTime = Now();
        // The block the run was in ends with the run (its start is the run's or an auto-save
        // file's end).
        m_blockStopTime = std::max(m_stopTime, m_blockStartTime);
        m_storedBlocks = m_blocksCounted.load(std::memory_order_acquire);
    }
    // Released after the times and the count are set: a thread that acquires kStopped also sees
    // their final values.
    m_state.store(kStopped, std::memory_order_release);
}

void CLevelLogger::RequestStopCommand()
{
    if (m_onStopRequest)
        m_onStopRequest();
}

std::int64_t CLevelLogger::BeginStore() const
{
    // The slot about to be filled was read by an earlier writer pass (journal, auto-save): this
    // acquire orders those reads before the new records.
    (void)m_writerPasses.load(std::memory_order_acquire);
    // Without a ring m_ringSize is 0, so index 0 is refused too and the caller drops the block.
    if (m_writeIndex < 0 || m_writeIndex >= m_ringSize)
        return -1;
    return m_writeIndex;
}

void CLevelLogger::PublishStore(std::int64_t index, std::int64_t samples)
{
    // Written before the count is raised with release order, so a reader that acquires the new
    // count also finds the records and the sample count of that block.
    m_blockSamplesRing[static_cast<std::size_t>(index)] = samples;
    m_blocksSinceSave.fetch_add(1, std::memory_order_relaxed);
    const std::int64_t counted = m_blocksCounted.fetch_add(1, std::memory_order_release) + 1;
    // The block at which the run stopped by itself is still stored, and belongs to the run.
    if (m_state.load(std::memory_order_relaxed) == kStopped)
    {
        std::lock_guard<std::mutex> fields(m_fieldLock);
        m_storedBlocks = counted;
    }
    // Only the index wraps. m_blocksCounted goes on rising past the ring size, so readers limit it
    // to m_ringSize or compare it with m_savedBlocks.
    if (++m_writeIndex >= m_ringSize)
        m_writeIndex = 0;
}

void CLevelLogger::HandOverBlock(std::span<CLevelMeter* const> widebandMeters,
                                 std::span<CLevelMeter* const> bandMeters)
{
    // The run stops by itself with its planned last block (never in DIN 15905 mode).
    const bool last =
        !m_dinActive.load(std::memory_order_acquire) && m_blocksHandedOver >= m_plannedBlocks - 1;
    std::span<CLevelRecord> records = m_handOver.BeginPush();
    const bool dropped = records.empty();
    if (dropped)
    {
        // A full queue does not hold up the analysis thread: the meters are read into scratch
        // records that are not stored, and the interval clock goes on.
        m_handOver.CountDrop();
        records = m_dropScratch;
    }
    const std::size_t wideband = static_cast<std::size_t>(m_ringWideband);
    for (std::size_t k = 0; k < records.size(); ++k)
    {
        // Records lie with the wideband ones first and the bands after them: with 3 wideband
        // records, k = 4 is band 1. A place without a meter gets a default record, so no values of
        // an earlier block stay in the slot.
        CLevelMeter* meter = k < wideband
                                 ? (k < widebandMeters.size() ? widebandMeters[k] : nullptr)
                                 : (k - wideband < bandMeters.size() ? bandMeters[k - wideband] : nullptr);
        if (meter)
            records[k].TakeFromMeter(*meter);
        else
            records[k] = CLevelRecord();
    }
    // A dropped last block has no queue entry to carry its mark, so a separate flag tells
    // DrainHandOver to end the run.
    if (!dropped)
        m_handOver.CommitPush(m_blockSamples, last);
    else if (last)
        m_lastBlockDropped.store(true, std::memory_order_release);
    // Dropped blocks count as well, so the planned length is a length in time and not a number of
    // stored blocks.
    ++m_blocksHandedOver;
    if (last)
        m_handOverEnded.store(true, std::memory_order_relaxed);
    // Has to follow CommitPush, because it sets m_blockSamples back to 0.
    BeginInterval();
    if (!m_threadedHandOver.load(std::memory_order_relaxed))
        DrainHandOver();
}

void CLevelLogger::DrainHandOver()
{
    // The analysis thread, a writer pass and Stop can all get here; the lock lets one at a time
    // empty the queue. The stop and message callbacks run with it held, and from a writer pass
    // with m_writerLock too, so they must not call Stop or another method that takes these locks
    // on the same thread.
    std::lock_guard<std::mutex> drain(m_drainLock);
    CLevelBlockRing::Block block;
    while (m_handOver.Front(block))
    {
        // The planned last block is stored before the run stops: whoever sees the run stopped sees
        // all of its blocks.
        StoreBlockRecords(block.records, block.samples);
        m_handOver.PopFront();
        if (block.last)
        {
            StopRun();
            RequestStopCommand();
        }
    }
    // Looked at after the loop, so the blocks queued ahead of the lost last one are stored before
    // the run stops. The exchange makes the stop happen once.
    if (m_lastBlockDropped.exchange(false, std::memory_order_acquire))
    {
        StopRun();
        RequestStopCommand();
    }
    if (const std::int64_t dropped = m_handOver.GetDropped();
        dropped > 0 && !m_dropReported.exchange(true) && m_onMessage)
        m_onMessage(platform::FormatC("The level logger lost %lld blocks: it could not store them in time.",
                                      static_cast<long long>(dropped)));
}

void CLevelLogger::StoreBlockRecords(std::span<const CLevelRecord> records, std::int64_t samples)
{
    const std::int64_t index = BeginStore();
    if (index < 0)
        return;
    // The limit keeps a longer block from running into the records of the next slot.
    std::copy_n(records.begin(), std::min(records.size(), RecordsPerBlock()), BlockRecords(index));
    PublishStore(index, samples);
}

void CLevelLogger::StoreRecords(std::span<const CLevelRecord> records)
{
    // Bypasses the queue and takes the sample count of the current interval, so it has to come
    // before BeginInterval clears that count.
    StoreBlockRecords(records, m_blockSamples);
}

void CLevelLogger::SetWidebandWeightings(std::span<const int> weightings)
{
    m_widebandCount = static_cast<int>(std::min<std::size_t>(weightings.size(), kMaxWideband));
    for (int i = 0; i < m_widebandCount; ++i)
        m_wideband[i].m_weighting = weightings[static_cast<std::size_t>(i)];
}

void CLevelLogger::SetBandConfiguration(double sampleRate, double minFrequency, double maxFrequency,
                                        int bandsPerOctave, std::span<const double> bandCenters)
{
    m_sampleRate = sampleRate;
    m_bands.m_minFrequency = minFrequency;
    m_bands.m_maxFrequency = maxFrequency;
    m_bands.m_bandsPerOctave = bandsPerOctave;
    const std::size_t count = std::min<std::size_t>(bandCenters.size(), CRtaBandConfig::kMaxBands);
    m_bands.m_centers.assign(bandCenters.begin(), bandCenters.begin() + static_cast<std::ptrdiff_t>(count));
}

// --- control (user-interface thread) ----------------------------------------------------------------

std::int64_t CLevelLogger::GetPlannedBlockCount()
{
    // With auto-save the ring needs to hold one file and a margin in which new blocks arrive while
    // that file is written. For 3600 s at 0.125 s that is 28800 + 1440 = 30240 blocks; for 600 s
    // it is 4800 + 240 = 5040. m_blocksPerFile is set here as a side effect.
    if (m_autoSaveMode == 1 && m_fastInterval > 0.0)
    {
        m_blocksPerFile = static_cast<std::int64_t>(m_autoSavePeriod / m_fastInterval);
        const std::int64_t margin =
            std::max<std::int64_t>(static_cast<std::int64_t>(m_blocksPerFile * 0.05), 240);
        return m_blocksPerFile + margin;
    }
    std::int64_t count = m_plannedBlocks;
    // A DIN period must fit the ring whole, or it would overwrite its own first blocks.
    if (m_dinMode && m_fastInterval > 0.0)
        count = std::max<std::int64_t>(
            count, static_cast<std::int64_t>(std::ceil(m_din.m_periodLength / m_fastInterval)) + 240);
    return count;
}

std::int64_t CLevelLogger::GetRequiredMemory()
{
    // Counts kRawSize for a record, while BuildRing holds sizeof(CLevelRecord) against its limit,
    // so the two sizes need not agree.
    return GetPlannedBlockCount() * CLevelRecord::kRawSize *
           static_cast<std::int64_t>(m_widebandCount + GetLoggedBandCount());
}

bool CLevelLogger::BuildRing(std::int64_t count)
{
    // The old ring is released first so that two rings never need memory together. A failure after
    // this point therefore loses the old blocks and leaves m_ringSize at 0, which keeps StartRun
    // from starting.
    m_records.clear();
    m_records.shrink_to_fit();
    m_blockSamplesRing.clear();
    m_blockSamplesRing.shrink_to_fit();
    m_ringSize = 0;
    const int bands = GetLoggedBandCount();
    const std::int64_t perBlock = m_widebandCount + bands;
    if (count <= 0 || count * perBlock * static_cast<std::int64_t>(sizeof(CLevelRecord)) > kMaxRunBytes)
        return false;
    try
    {
        m_records.assign(static_cast<std::size_t>(count * perBlock), CLevelRecord());
        m_blockSamplesRing.assign(static_cast<std::size_t>(count), 0);
    }
    catch (const std::bad_alloc&)
    {
        // The second allocation may be the one that failed, so the records are given up as well.
        m_records.clear();
        m_blockSamplesRing.clear();
        return false;
    }
    m_ringSize = count;
    m_ringWideband = m_widebandCount;
    m_ringBands = bands;
    // The first three wideband places get weightings 0, 1 and 2 whatever was set before.
    // WriteDinPeriod relies on their order: it takes its A level from place 1 and its C peak from
    // place 2.
    for (int k = 0; k < 3 && k < kMaxWideband; ++k)
        m_wideband[k].m_weighting = k;
    return true;
}

bool CLevelLogger::AllocateBlocks()
{
    std::lock_guard<std::mutex> lock(m_writerLock);
    const std::int64_t count = GetPlannedBlockCount();
    bool ok = m_ringSize > 0;
    // A ring that is larger than needed is kept as long as its record layout matches, so
    // m_ringSize can exceed the planned count.
    if (m_ringSize < count || m_ringWideband != m_widebandCount || m_ringBands != GetLoggedBandCount())
    {
        ok = BuildRing(count);
        if (!ok && m_onMessage)
            m_onMessage(platform::FormatC("The level logger cannot hold %lld blocks of %d records in memory.",
                                          static_cast<long long>(count),
                                          m_widebandCount + GetLoggedBandCount()));
    }
    if (ok && !AllocateHandOver())
    {
        ok = false;
        if (m_onMessage)
            m_onMessage("The level logger cannot hold its hand-over blocks in memory.");
    }
    ResetAutoSave();
    return ok;
}

bool CLevelLogger::AllocateHandOver()
{
    // Ten seconds of blocks, at least 64, within 4 MB: the writer stores them every pass (at most
    // 100 ms apart), so the ring fills only when a pass is held up for seconds.
    constexpr double kSeconds = 10.0;
    constexpr int kMinBlocks = 64;
    constexpr std::size_t kMaxBytes = 4u << 20;
    const int records = static_cast<int>(RecordsPerBlock());
    // An interval of 0.125 s gives 80 blocks, 1 s gives 10 and is raised to 64, and 0.001 s would
    // give 10000 and is held at 4096. The byte limit below may go under 64 again, but not under
    // 16.
    int capacity = m_fastInterval > 0.0
                       ? static_cast<int>(std::min(std::ceil(kSeconds / m_fastInterval), 4096.0))
                       : kMinBlocks;
    capacity = std::max(capacity, kMinBlocks);
    if (records > 0)
        capacity = std::min<int>(
            capacity, std::max<int>(16, static_cast<int>(kMaxBytes / (sizeof(CLevelRecord) * records))));
    std::lock_guard<std::mutex> drain(m_drainLock);
    // A queue of the same shape is only emptied; m_dropScratch then has the right size already.
    if (m_handOver.GetCapacity() == capacity && m_handOver.GetRecordsPerBlock() == records)
    {
        m_handOver.Discard();
        return true;
    }
    try
    {
        m_dropScratch.assign(static_cast<std::size_t>(records), CLevelRecord());
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return m_handOver.Allocate(capacity, records);
}

void CLevelLogger::FreeBlocks()
{
    std::lock_guard<std::mutex> lock(m_writerLock);
    m_records.clear();
    m_records.shrink_to_fit();
    m_blockSamplesRing.clear();
    m_blockSamplesRing.shrink_to_fit();
    m_ringSize = m_writeIndex = 0;
    m_blocksCounted.store(0);
    {
        std::lock_guard<std::mutex> fields(m_fieldLock);
        m_storedBlocks = 0;
    }
    m_ringBands = 0;
    m_matrix.Free();
    // Being no longer kRunning, the state makes writer passes end before the journal and auto-save
    // code reads the ring.
    m_state.store(kFreed, std::memory_order_release);
}

void CLevelLogger::ResetAutoSave()
{
    // Callers hold m_writerLock, since AutoSave changes these fields in a writer pass. Start 0
    // fits a run whose m_writeIndex also begins at 0.
    m_saveStart = 0;
    m_savedBlocks = 0;
    m_blocksSinceSave.store(0);
    m_autoSaveFileCount = 0;
    m_autoSavedFiles.clear();
}

void CLevelLogger::BeginDinRun(std::time_t now)
{
    m_din.m_periodFiles.clear();
    m_summaries.clear();
    m_din.m_runStart = now;
    std::time_t due = now + static_cast<std::time_t>(m_din.m_periodLength);
    // Moves the end of the first period back to a round clock time, which makes that period
    // shorter. A start at 10:17:25 with 1800 s gives 10:47:25, then 10:47:00 without the seconds,
    // then 10:30:00 as 47 % 30 = 17. For periods of an hour or more only the seconds are cut.
    if (m_din.m_periodLength >= 60.0)
    {
        std::tm parts{};
        localtime_r(&due, &parts);
        due -= parts.tm_sec;
        const int m = static_cast<int>(m_din.m_periodLength / 60.0);
        if (m >= 1 && m <= 59)
            due -= static_cast<std::time_t>(parts.tm_min % m) * 60;
    }
    m_din.m_nextDue = due;
    // Zero or more means that a DIN run is open; StartRun begins a new one only when it finds a
    // negative number.
    m_din.m_periodNumber = 0;
    m_din.m_previousWrite = now;
    m_din.m_resultFolder = m_dinFolder + "/" + MakeTimeStamp(now);
    std::error_code error;
    std::filesystem::create_directories(m_din.m_resultFolder, error);
    m_dinActive.store(true, std::memory_order_release);
}

bool CLevelLogger::Start()
{
    return StartRun(true);
}

void CLevelLogger::OpenRecording(std::time_t now)
{
    // The old recording is closed and its failure told before the reported flag is cleared further
    // down for the new one.
    m_recorder.Close();
    TellRecordingFailure();
    if (!m_waveRecorderOn)
        return;
    m_recorder.m_nSampleRate = static_cast<int>(m_sampleRate);
    m_recorder.m_nFileChannels = 1;
    m_recorder.m_nSourceChannels = 1;
    m_recorder.m_nBits = 16;
    m_recorder.m_bFloat = 0;
    m_recorder.m_bChannelEnabled[0] = 1;
    const std::string folder =
        m_dinActive.load() && !m_din.m_resultFolder.empty() ? m_din.m_resultFolder : m_autoSaveFolder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::tm parts{};
    localtime_r(&now, &parts);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y_%m_%d_%H_%M_%S", &parts);
    const std::string name =
        platform::FormatC("%s/Recorder_%.0fdBE_%s.wav", folder.c_str(), m_calibrationOffset * 10.0, stamp);
    // The files split on the clock: at :00 and :30 of every hour.
    const double s = parts.tm_min * 60.0 + parts.tm_sec;
    const double L = kRecorderSplitSeconds;
    // Seconds left to the next split. With a split of 1800 s, a start at 10:17:25 has s = 1045 and
    // gets 755 s, up to 10:30:00; a start exactly at 10:30:00 gets the full 1800 s.
    const double first = L - (s - std::floor(s / L) * L);
    m_recorder.m_dMaxFileSeconds = L;
    m_recorder.m_dFirstFileSeconds = first > 0.0 ? first : -1.0;
    m_waveRecorderFile = name;
    m_recordingFailureReported.store(false);
    // Cleared so that the message below does not name an error left by an earlier call.
    errno = 0;
    if (m_recorder.OpenFile(name) != 1 && m_onMessage)
        m_onMessage(CannotWriteFileText(name, errno));
}

// The failure is tested before the exchange, so the flag is used up only when there is something
// to tell, and a failure is told once per recording.
void CLevelLogger::TellRecordingFailure()
{
    // The samples are written on the input thread, which must not wait for the user: the writer
    // pass and the end of the recording look at what the recorder met.
    if (m_recorder.GetFailure() == CWaveRecorder::kFailNone || m_recordingFailureReported.exchange(true) ||
        !m_onMessage)
        return;
    const std::vector<std::string> files = m_recorder.GetFinishedFiles();
    m_onMessage(
        RecordingStoppedMessage(m_recorder.GetFailure(), files.empty() ? m_waveRecorderFile : files.back()));
}

void CLevelLogger::RecordSamples(const float* samples, int count, double scale)
{
    if (!m_recorder.IsRecording())
        return;
    // Works in pieces of at most kRecordChunk samples through a member buffer, so a long input
    // block needs no allocation on the input thread.
    for (int at = 0; at < count; at += kRecordChunk)
    {
        const int n = std::min(kRecordChunk, count - at);
        for (int i = 0; i < n; ++i)
            m_recordScratch[static_cast<std::size_t>(i)] = static_cast<float>(samples[at + i] * scale);
        m_recorder.WriteFloatBlock(m_recordScratch.data(), n, 0);
    }
}

// Prepares all run fields under m_writerLock and sets kRunning last. A DIN period change passes
// newRecording as false, so the open recording goes on across the periods.
bool CLevelLogger::StartRun(bool newRecording, const std::function<void()>& resetLevels)
{
    // Written as a negated comparison so that a NaN rate or interval is refused too.
    if (m_ringSize <= 0 || !(m_sampleRate > 0.0) || !(m_fastInterval > 0.0))
    {
        if (m_onMessage)
            m_onMessage(
                "The level logger has no memory for its blocks or no sample rate; logging does not start.");
        return false;
    }
    m_writerPassMs.store(static_cast<int>(std::min<double>(kWriterPassMs, m_fastInterval * 1000.0)),
                         std::memory_order_relaxed);
    const std::time_t now = Now();
    {
        std::lock_guard<std::mutex> lock(m_writerLock);
        CloseJournal(true);
        // Later periods of the same DIN run find a number of 0 or more here and keep their folder,
        // due time and file list.
        if (m_dinMode && m_din.m_periodNumber < 0)
            BeginDinRun(now);
        m_runSamples = m_samplesLeft = m_writeIndex = 0;
        m_blockSamples = 0;
        {
            // What an earlier run handed over and nobody stored belongs to no run.
            std::lock_guard<std::mutex> drain(m_drainLock);
            m_handOver.Discard();
            m_handOver.ResetDropped();
            m_blocksHandedOver = 0;
            m_handOverEnded.store(false);
            m_lastBlockDropped.store(false);
            m_dropReported.store(false);
            m_threadedHandOver.store(m_startWriterThread);
        }
        m_carry = 0.0;
        m_blocksCounted.store(0);
        ResetAutoSave();
        m_writeFailureReported.store(false);
        m_startTime = m_blockStartTime = m_stopTime = m_blockStopTime = now;
        std::tm parts{};
        localtime_r(&now, &parts);
        const double t = parts.tm_hour * 3600.0 + parts.tm_min * 60.0 + parts.tm_sec;
        const double period = m_autoSavePeriod;
        // The first file ends on a multiple of the period counted from midnight. With 3600 s and a
        // start at 10:17:25, t is 37045 and 1045 s of the hour are gone, so the first file gets
        // 2555 s; at 0.125 s that makes 20440 blocks.
        m_firstAutoSavePeriod = period > 0.0 ? period - (t - period * std::floor(t / period)) : period;
        if (!(m_firstAutoSavePeriod > 0.0))
            m_firstAutoSavePeriod = period;
        m_firstFileBlocks = static_cast<std::int64_t>(m_firstAutoSavePeriod / m_fastInterval);
        m_blocksPerFile = static_cast<std::int64_t>(m_autoSavePeriod / m_fastInterval);
        m_journalBlocks = 0;
        m_unsaved.store(true);
        BeginInterval();
        if (newRecording)
            OpenRecording(now);
        m_recorder.SetStartTime(m_blockStartTime);
        // The input goes on while the run starts: the meters start afresh only where its first
        // interval begins, and until the run takes blocks nothing is counted into it.
        if (resetLevels)
            resetLevels();
        // Released last, so a thread that acquires kRunning sees the fields prepared above.
        m_state.store(kRunning, std::memory_order_release);
    }
    // The thread is kept from run to run. Assigning over a joinable std::thread would end the
    // program, hence the test.
    if (m_startWriterThread && !m_writer.joinable())
        m_writer = std::thread([this] { WriterLoop(); });
    return true;
}

void CLevelLogger::StopAndFinishDin()
{
    Stop();
    // A writer pass that began before the stop finishes before the period's summary changes.
    std::lock_guard<std::mutex> lock(m_writerLock);
    if (m_dinActive.load() && m_din.m_periodNumber >= 0)
    {
        WriteDinPeriod();
        // A negative number marks the DIN run as finished, so the next StartRun in DIN mode opens
        // a new one with its own folder.
        m_din.m_periodNumber = -2;
    }
    m_dinActive.store(false, std::memory_order_release);
    // Closed before the failure is asked for, so that an error met while closing is told as well.
    m_recorder.Close();
    TellRecordingFailure();
    // The run's blocks are saved with the last period, or stay in memory for the user to save.
    WriteJournal();
}

bool CLevelLogger::CheckDinPeriod(const std::function<void()>& resetLevels)
{
    if (!m_dinActive.load() || !IsRunning() || m_din.m_periodNumber < 0 || Now() < m_din.m_nextDue)
        return false;
    const auto begin = std::chrono::steady_clock::now();
    // Stop and StartRun take m_writerLock themselves and std::mutex cannot be locked twice by one
    // thread, so the lock is held only for the writing between them.
    Stop();
    {
        // A writer pass that began before the stop finishes before the period's summary changes.
        std::lock_guard<std::mutex> lock(m_writerLock);
        WriteDinPeriod();
    }
    StartRun(false, resetLevels);
    m_din.m_changeMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin)
            .count());
    return true;
}

bool CLevelLogger::WriteDinPeriod()
{
    // The count goes on past the ring size, so it is limited to the slots that exist.
    const std::int64_t counted = std::min(m_blocksCounted.load(), m_ringSize);
    CDin15905Block summary;
    summary.m_start = m_startTime;
    summary.m_duration = static_cast<double>(m_stopTime - m_startTime);
    // LEQ A over the samples the period's blocks counted; without a block it has no value (0).
    const std::int64_t samples = SumBlockSamples(-1, -1);
    // The energy total of the last block is divided by the samples of the whole period, and the
    // root makes it an effective value, not decibels: a total of 400 over 100 samples gives 2.
    if (counted > 0 && samples > 0 && m_ringWideband > 1)
        summary.m_leqA =
            std::sqrt(GetRecord(counted - 1, 1, -1).m_energyTotal / static_cast<double>(samples));
    double peak = -1e99;
    for (std::int64_t j = 0; j < counted; ++j)
        peak = std::max(peak, GetRecord(j, 2, -1).GetPeak());
    summary.m_peakC = counted > 0 ? peak : 0.0;
    m_summaries.push_back(summary);
    m_currentSummary = summary;

    const std::string name = m_din.m_resultFolder + "/" + platform::FormatC("%i_", m_din.m_periodNumber + 1) +
                             MakeTimeStamp(m_din.m_previousWrite) + "___" + MakeTimeStamp(m_stopTime) +
                             ".15905";
    m_din.m_periodFiles.push_back(StripPath(name));
    const bool written = WriteDataFile(name, "");
    m_din.m_previousWrite = m_stopTime;
    // Counted on from the old due time and not from now, so a late check does not shift the
    // periods: a change due at 10:30:00 but made at 10:30:02 is followed by one at 11:00:00.
    m_din.m_nextDue += static_cast<std::time_t>(m_din.m_periodLength);
    m_din.m_periodNumber += 1;
    // The list is written anew with each period, the number of files first and then their names
    // without folders, and is replaced in one step so that a reader does not meet half a list.
    std::string list = platform::FormatC("%zu\n", m_din.m_periodFiles.size());
    for (const std::string& file : m_din.m_periodFiles)
        list += file + "\n";
    const std::string listPath = m_din.m_resultFolder + "/blocks.list";
    if (!platform::ReplaceFileAtomically(listPath, list))
    {
        ReportWriteFailure(listPath);
        return false;
    }
    return written;
}

void CLevelLogger::ReportWriteFailure(const std::string& path)
{
    // Told once until StartRun clears the flag. AutoSave uses the same flag for overwritten
    // blocks, so the first of the two messages silences the other.
    if (!m_writeFailureReported.exchange(true) && m_onMessage)
        m_onMessage("The level logger cannot write '" + path +
                    "' (the disk may be full). Logging goes on in memory; files already written are kept.");
}

// --- the writer -------------------------------------------------------------------------------------

void CLevelLogger::WriterLoop()
{
    while (m_writerFlag.load() != 1)
    {
        const int pass = m_writerPassMs.load(std::memory_order_relaxed);
        {
            std::unique_lock<std::mutex> wake(m_wakeLock);
            // The predicate lets the destructor cut the wait short; otherwise the pass begins
            // after its interval, at least 1 ms.
            m_wake.wait_for(wake, std::chrono::milliseconds(std::max(1, pass)),
                            [this] { return m_writerFlag.load() == 1; });
        }
        if (m_writerFlag.load() == 1)
            break;
        RunWriterPass();
    }
    m_writerFlag.store(-1);
}

void CLevelLogger::RunWriterPass()
{
    std::lock_guard<std::mutex> lock(m_writerLock);
    // Blocks handed over before a stop still belong to the run.
    DrainHandOver();
    TellRecordingFailure();
    // Draining may just have stored the planned last block and stopped the run, so the state is
    // read after it.
    if (m_state.load(std::memory_order_acquire) != kRunning)
        return;
    WriteJournal();
    if (m_autoSaveMode != 0)
        AutoSave();
    // Pairs with the acquire in BeginStore: the ring reads of this pass are finished before a slot
    // is filled again.
    m_writerPasses.fetch_add(1, std::memory_order_release);
}

void CLevelLogger::AutoSave()
{
    const std::int64_t n = m_autoSaveFileCount == 0 ? m_firstFileBlocks : m_blocksPerFile;
    const double p = m_autoSaveFileCount == 0 ? m_firstAutoSavePeriod : m_autoSavePeriod;
    if (n <= 0 || m_blocksSinceSave.load(std::memory_order_acquire) < n)
        return;
    // Takes off only n, so blocks stored beyond this file count towards the next one.
    m_blocksSinceSave.fetch_sub(n);
    {
        std::lock_guard<std::mutex> fields(m_fieldLock);
        m_blockStopTime = m_blockStartTime + static_cast<std::time_t>(static_cast<int>(p));
    }
    const std::string name = platform::FormatC("%s_ch%i_%i_%s.ini", m_autoSaveBaseName.c_str(), m_channel,
                                               m_autoSaveFileCount, MakeTimeStamp(m_blockStartTime).c_str());
    // A writer that fell a whole ring behind would save blocks already overwritten by newer ones:
    // that file is left out and the user told, rather than a file with wrong data written.
    if (m_blocksCounted.load(std::memory_order_acquire) - m_savedBlocks > m_ringSize)
    {
        if (!m_writeFailureReported.exchange(true) && m_onMessage)
            m_onMessage("The level logger could not save '" + name +
                        "' in time; its blocks were overwritten. Logging goes on.");
    }
    else
    {
        WriteDataFile(m_autoSaveFolder + "/" + name, "", m_saveStart, n);
        if (!m_secondAutoSaveFolder.empty())
            WriteDataFile(m_secondAutoSaveFolder + "/" + name, "", m_saveStart, n);
    }
    // Moves on even when the file was left out, so the next file begins at its own first block.
    m_savedBlocks += n;
    const int oldCount = m_autoSaveFileCount;
    m_autoSaveFileCount += 1;
    {
        std::lock_guard<std::mutex> fields(m_fieldLock);
        // Worked out from the start of the run so that rounding does not add up. With a first
        // period of 2555 s and then 3600 s, a run from 10:17:25 has its second file begin at
        // 11:00:00 and its third at 12:00:00.
        m_blockStartTime =
            m_startTime + static_cast<std::time_t>(oldCount * m_autoSavePeriod + m_firstAutoSavePeriod);
    }
    m_autoSavedFiles.push_back(name);
    // The next file may begin near the end of the ring and wrap round: with 5040 slots and 4800
    // blocks per file the starts are 0, 4800 and 4560.
    m_saveStart = m_ringSize > 0 ? (m_saveStart + n) % m_ringSize : 0;
}
