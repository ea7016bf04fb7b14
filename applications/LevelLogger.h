// The sound level logger of one input channel: counts the samples of equal intervals ("blocks"),
// keeps one level record per wideband signal and band per block in a ring allocated before the run,
// and saves runs as data sets (an INI file and a raw companion file with the records). In auto-save
// mode a writer thread saves a file per period (half hours by default, on the clock); in DIN 15905
// mode every period (120 s by default, on the clock) becomes a run and a file of its own with a
// summary record.
//
// Crash safety: while a run is active the writer appends each completed block (sample count, raw
// records, checksum) to a journal in the auto-save folder and flushes it to disk on every pass, so a
// crash loses at most the last pass; RecoverJournal turns a leftover journal into an ordinary data
// set. The journal outlives the logger: it is removed only when a new run starts, when the user
// gives the run up (DiscardRun), or once a saved data set has been read back whole (ConfirmSaved). Data sets,
// period files and the period list are written to a temporary file and renamed into place, the companion
// first. A failed write is reported once per run; the run goes on in memory.
//
// Threads: the sink's delivery-thread operations (the interval clock, HandOverBlock, RecordSamples)
// run on the engine's input thread and allocate nothing; HandOverBlock copies a block's records into
// the hand-over ring, and the logger's own thread (the writer) stores them in the run's ring at the
// start of each writer pass (a logger without a writer thread stores each block at once, on the
// thread that hands it over). A stored block is published by a release store of the block count
// after its records. The writer pass runs on the writer thread (or, for tests, wherever RunWriterPass
// is called) under the writer lock, which the control operations (user-interface thread) also take.
// Evaluations and file operations run with the logger stopped.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "applications/LevelLoggerSettings.h"
#include "dsp/FloatMatrix.h"
#include "dsp/LevelBlockRing.h"
#include "dsp/LevelLoggerControl.h"
#include "dsp/LevelRecord.h"
#include "engine/WaveRecorder.h"

class CLevelLogger : public CLevelLogger_settings, public CLevelLoggerPort
{
public:
    enum State
    {
        kIdle = 0,
        kRunning = 2,
        kStopped = 3,
        kFreed = 4
    };
    // Logger quantities of the time series.
    enum Quantity
    {
        kSplFast = 0,
        kSplSlow = 1,
        kPeak = 2,
        kTaktMax = 3,
        kCPeak = 4,
        kLeqA = 5,
        kLeqC = 6,
        kLeqZ = 7
    };
    // The largest run a data set may hold in memory.
    static constexpr std::int64_t kMaxRunBytes = 1000LL * 1024 * 1024;
    // Writer pass period in milliseconds.
    static constexpr int kWriterPassMs = 100;

    // The auto-save and journal folder (data folder "SPL_longterm") and the folder below which DIN
    // 15905 runs make their result folders (data folder "DIN15905_autolog").
    CLevelLogger(std::string longtermFolder = {}, std::string dinFolder = {});
    ~CLevelLogger() override;
    CLevelLogger(const CLevelLogger&) = delete;
    CLevelLogger& operator=(const CLevelLogger&) = delete;

    // --- hooks (set before the first Start) -----------------------------------------------------
    // The current time; the wall clock unless a test drives it.
    std::function<std::time_t()> m_clock;
    // Shows a message to the user (failed writes, refused data sets, recovered journals).
    std::function<void(const std::string&)> m_onMessage;
    // Asks the user-interface thread for the logger "Stop" command.
    std::function<void()> m_onStopRequest;
    // False: no writer thread is started; the caller drives RunWriterPass.
    bool m_startWriterThread = true;
    // False: no journal is kept (runs whose loss would not matter, such as benchmarks of the ring).
    bool m_journalOn = true;

    // --- CLevelLoggerPort: the delivery thread's sink, then the user-interface thread's side ------
    bool TakesBlocks() const override
    {
        return IsRunning() && !m_handOverEnded.load(std::memory_order_relaxed);
    }
    std::int64_t GetSamplesToIntervalEnd() const override { return m_samplesLeft; }
    void ConsumeSamples(int n) override;
    void HandOverBlock(std::span<CLevelMeter* const> widebandMeters,
                       std::span<CLevelMeter* const> bandMeters) override;
    bool IsRunning() const override { return m_state.load(std::memory_order_acquire) == kRunning; }
    bool IsDinModeActive() const override { return m_dinActive.load(std::memory_order_acquire); }
    // Samples counted in the current block, and the next interval end (the remainder of the
    // finished interval carries over). Input thread while a run goes on.
    std::int64_t GetBlockSampleCount() const { return m_blockSamples; }
    void BeginInterval();
    std::int64_t GetBlocksCounted() const { return m_blocksCounted.load(std::memory_order_acquire); }
    std::int64_t GetPlannedBlocks() const { return m_plannedBlocks; }
    // Ends the run (state stopped; the stored block count becomes the blocks counted), stores the
    // blocks handed over until then and waits for a writer pass under way. Not on the writer thread.
    void Stop();
    // Asks the user-interface thread to carry out the logger "Stop" command.
    void RequestStopCommand();
    // Blocks of the run that found the hand-over ring full and were lost (any thread).
    std::int64_t GetDroppedBlocks() const { return m_handOver.GetDropped(); }
    // Blocks the hand-over ring holds (its capacity, set when the block ring is built).
    int GetHandOverCapacity() const { return m_handOver.GetCapacity(); }
    bool IsWaveRecorderOn() const override { return m_waveRecorderOn != 0; }
    double GetCalibrationOffset() const override { return m_calibrationOffset; }
    // The run's wave recording: the samples scaled by `scale` (the calibration taken off).
    void RecordSamples(const float* samples, int count, double scale) override;
    void SetWidebandWeightings(std::span<const int> weightings) override;
    void SetBandConfiguration(double sampleRate, double minFrequency, double maxFrequency, int bandsPerOctave,
                              std::span<const double> bandCenters) override;
    int GetLoggedBandCount() const override { return static_cast<int>(m_bands.m_centers.size()); }

    // Stores one block of given records (wideband first, then bands) as a handed-over block is
    // stored, with the current block's sample count: for synthetic runs. Allocates nothing.
    void StoreRecords(std::span<const CLevelRecord> records);

    // --- control ---------------------------------------------------------------------------------
    std::int64_t GetPlannedBlockCount();
    std::int64_t GetRequiredMemory();
    // (Re)builds the ring for the planned count; false (and a message) when it cannot be allocated.
    bool AllocateBlocks() override;
    void FreeBlocks();
    // Starts a run. Refused (false, nothing started) without a ring or a sample rate. In DIN 15905
    // mode a new DIN run begins when none is running. Never deletes an earlier recording.
    bool Start() override;
    // The recording of the run (open while a run with "Wave recorder on" goes on).
    const CWaveRecorder& GetRecorder() const { return m_recorder; }
    // Length of a recording's files (s); recordings split on multiples of it on the clock.
    static constexpr double kRecorderSplitSeconds = 1800.0;
    void StopAndFinishDin() override;
    // The DIN period change that the first window's timer runs every 500 ms: when monitoring runs
    // and the period is due, closes it (Stop, WriteDinPeriod), calls `resetLevels` and starts the
    // next period. True when a period was closed.
    bool CheckDinPeriod(const std::function<void()>& resetLevels = {}) override;
    bool WriteDinPeriod();
    // One pass of the writer: the blocks handed over, the journal, then a due auto-save file.
    void RunWriterPass();
    int GetState() const { return m_state.load(std::memory_order_acquire); }

    // --- data sets -------------------------------------------------------------------------------
    // Writes the whole run, or `count` blocks from ring index `first`. False (reported once per run)
    // when the files cannot be written; files already in place stay whole.
    bool WriteDataFile(const std::string& path, const std::string& section);
    bool WriteDataFile(const std::string& path, const std::string& section, std::int64_t first,
                       std::int64_t count);
    // Reads a data set. A refused set leaves the logger as it was; `reason` says why.
    bool ReadDataFile(const std::string& path, const std::string& section,
                      std::string* reason = nullptr) override;
    // The same, from the bytes of the INI file (the companion still from the folder of `path`).
    bool ReadDataBytes(const std::string& path, std::string_view iniBytes, const std::string& section,
                       std::string* reason = nullptr);
    // A long read apart from the run: MakeDataSetReader (user-interface thread) gives a logger with
    // this one's settings and no writer or journal; ReadDataSet reads the set into that reader on
    // any thread while this logger and its windows go on, telling `watch` how far it has come (0..1)
    // and ending as refused once `watch` returns false; TakeDataSet (user-interface thread) then moves
    // what the reader holds into this logger. False from TakeDataSet (nothing taken) while a run runs.
    using ReadWatch = std::function<bool(double done)>;
    std::unique_ptr<CLevelLogger> MakeDataSetReader() const;
    bool ReadDataSet(const std::string& path, const std::string& section, std::string* reason,
                     const ReadWatch& watch = {});
    bool TakeDataSet(CLevelLogger& reader, std::string* reason = nullptr);
    // Turns a journal left in `folder` by a run that did not end into an ordinary data set in the
    // same folder and removes the journal. Returns the data set's file name, empty when there was
    // none (or it held nothing readable, in which case it is removed as well). A data set that
    // cannot be written (a full disk) leaves the journal for the next attempt and says so in
    // `failure`.
    static std::string RecoverJournal(const std::string& folder, int channel, std::string* failure = nullptr);
    // The checksum that closes each journal block (FNV-1a over the block's sample count and records).
    static std::uint64_t JournalChecksum(const unsigned char* bytes, std::size_t length);
    // The journal's file name for a channel (in the auto-save folder).
    static std::string JournalName(int channel);
    // Whether the logger holds a run that no saved data set is known to hold: a running run, or a
    // stopped one that was neither saved nor given up.
    bool HasUnsavedRun() const;
    // After the stopped run was written to `path`: reads the data set back and, when it holds every
    // block of the run as the run stored it, removes the journal. False (the journal kept) when the
    // run still runs or the file does not read back whole.
    bool ConfirmSaved(const std::string& path);
    // The user gives the run up: its journal is removed.
    void DiscardRun();
    const std::string& GetLastFolder() const { return m_lastFolder; }
    // The result folder the results page is written into (a DIN 15905 result folder the user chose).
    void SetLastFolder(const std::string& folder) { m_lastFolder = folder; }

    // --- evaluation ------------------------------------------------------------------------------
    CLevelRecord GetRecord(std::int64_t block, int wideband, int band) const override;
    std::int64_t GetStoredBlocks() const override
    {
        std::lock_guard<std::mutex> fields(m_fieldLock);
        return std::min(m_storedBlocks, m_ringSize);
    }
    int GetRecordWidebandCount() const override { return m_ringWideband; }
    double GetBlockInterval() const override { return m_fastInterval; }
    double GetSampleRate() const override { return m_sampleRate; }
    double GetValue(int type, std::int64_t block, int wideband, int band) const;
    void FillTimeSeries(CFloatMatrix& matrix, int quantity, int wideband, int band, std::int64_t first,
                        std::int64_t last) const override;
    void FillOwnTimeSeries(int quantity, int wideband, int band) override;
    int FindNearestBand(double frequency) const override { return m_bands.FindNearestBand(frequency); }
    const CFloatMatrix* GetOwnTimeSeries() const override { return &m_matrix; }
    std::int64_t SumBlockSamples(std::int64_t first, std::int64_t last) const;
    std::int64_t GetSampleCount(std::int64_t block) const override;
    std::int64_t GetRunSamples() const { return m_runSamples; }
    // The DIN period files of a result folder as one semicolon-separated file "export.csv":
    // 0, -1 without a period list, -2 when the file cannot be written. Reads through a logger of its
    // own; this one keeps its run. A listed file that cannot be read is left out of the export and,
    // with `unread`, named there as "name: reason".
    int ExportCsv(const std::string& folder, std::vector<std::string>* unread = nullptr) const;
    // The results page "DIN15905.htm" in the folder of the last data set: 0, or -1 when the page
    // could not be created or written whole.
    int WriteDinReport();

    CFloatMatrix m_matrix;
    CDin15905Block m_currentSummary;
    std::vector<CDin15905Block> m_summaries;

private:
    void ResetAutoSave();
    // Clamps a block range to the counted blocks (first < 0: all of them; last < 0: to the last;
    // first past last: the single block last). Returns the count, 0 when nothing is counted.
    std::int64_t ClampRange(std::int64_t& first, std::int64_t& last) const;
    std::int64_t RingBlocks() const { return m_ringSize; }
    std::size_t RecordsPerBlock() const { return static_cast<std::size_t>(m_ringWideband + m_ringBands); }
    CLevelRecord* BlockRecords(std::int64_t index)
    {
        return m_records.data() + static_cast<std::size_t>(index) * RecordsPerBlock();
    }
    const CLevelRecord* BlockRecords(std::int64_t index) const
    {
        return m_records.data() + static_cast<std::size_t>(index) * RecordsPerBlock();
    }
    // Ring index of the slot the next block goes into, or -1 when it is not stored.
    std::int64_t BeginStore() const;
    void PublishStore(std::int64_t index, std::int64_t samples);
    void StoreBlockRecords(std::span<const CLevelRecord> records, std::int64_t samples);
    // Stores the blocks waiting in the hand-over ring (the logger's thread, or a control operation).
    void DrainHandOver();
    // Tells the user, once per recording, that the recording's disk stopped taking its samples.
    void TellRecordingFailure();
    // The state change of Stop, without storing what waits in the hand-over ring.
    void StopRun();
    // (Re)allocates the hand-over ring for the records per block and the interval (user-interface
    // thread, no run going on); false without memory.
    bool AllocateHandOver();
    bool BuildRing(std::int64_t count);
    void BeginDinRun(std::time_t now);
    // Starts a run; a new recording (when the switch is on) only when `newRecording`; `resetLevels`
    // restarts the meters where the run's first interval begins.
    bool StartRun(bool newRecording, const std::function<void()>& resetLevels = {});
    // Opens the run's wave recording; a file that cannot be created is told and the run goes on.
    void OpenRecording(std::time_t now);
    void WriterLoop();
    void WriteJournal();
    // The settings as one consistent copy (the stop time and stored count taken under their lock).
    CLevelLogger_settings SettingsSnapshot() const;
    // Writes `count` blocks from ring index `first` with the settings of the run; changes nothing
    // of the logger. `binaryName` (when given) receives the companion's name, empty when it failed.
    bool WriteDataRange(const std::string& path, const std::string& section, std::int64_t first,
                        std::int64_t count, std::string* binaryName);
    void CloseJournal(bool remove);
    void AutoSave();
    void ReportWriteFailure(const std::string& path);
    bool ReadInto(const CIniFile& ini, const std::string& path, const std::string& section,
                  std::string* reason, const ReadWatch& watch);
    bool ReadSetBytes(const std::string& path, std::string_view iniBytes, const std::string& section,
                      std::string* reason, const ReadWatch& watch);
    void TakeRunFrom(CLevelLogger& other);
    std::time_t Now() const { return m_clock ? m_clock() : std::time(nullptr); }

    std::string m_dinFolder;
    std::string m_lastFolder;

    // The wave recording: written on the input thread while the run goes on, opened and closed
    // on the user-interface thread while no block is recorded.
    CWaveRecorder m_recorder;
    static constexpr int kRecordChunk = 4096;
    std::vector<float> m_recordScratch = std::vector<float>(kRecordChunk);

    // The ring.
    std::vector<std::int64_t> m_blockSamplesRing;
    std::vector<CLevelRecord> m_records;
    std::int64_t m_ringSize = 0;
    int m_ringWideband = 0;
    int m_ringBands = 0;
    std::int64_t m_writeIndex = 0;

    // The interval clock (input thread while running).
    std::int64_t m_runSamples = 0;
    std::int64_t m_blockSamples = 0;
    std::int64_t m_samplesLeft = 0;
    double m_carry = 0.0;

    // The hand-over from the input thread to the logger's thread, and what the input thread keeps of
    // it: the blocks handed over in the run, whether the planned last one was handed over (the run
    // takes no more), a record block for a block that finds the ring full (its meters' intervals still
    // end), and whether the planned last block was lost so.
    CLevelBlockRing m_handOver;
    std::int64_t m_blocksHandedOver = 0;
    std::atomic<bool> m_handOverEnded{false};
    std::atomic<bool> m_lastBlockDropped{false};
    std::vector<CLevelRecord> m_dropScratch;
    // True while the writer thread stores the handed-over blocks; false: each is stored at once.
    std::atomic<bool> m_threadedHandOver{false};
    std::atomic<bool> m_dropReported{false};
    // Serialises the readers of the hand-over ring.
    std::mutex m_drainLock;

    std::atomic<std::int64_t> m_blocksCounted{0};
    std::atomic<std::int64_t> m_blocksSinceSave{0};
    std::atomic<int> m_state{kIdle};
    std::atomic<bool> m_dinActive{false};
    std::atomic<bool> m_writeFailureReported{false};
    // Set once the user has been told that the current recording's disk takes no more data.
    std::atomic<bool> m_recordingFailureReported{false};
    // Set when a run starts; cleared when it is confirmed saved, given up or replaced by a data set.
    std::atomic<bool> m_unsaved{false};

    // Auto-save counters (writer).
    std::int64_t m_saveStart = 0;
    std::int64_t m_savedBlocks = 0;  // blocks of the run handed to auto-save files
    std::int64_t m_blocksPerFile = 0;
    std::int64_t m_firstFileBlocks = -1;

    // The journal (writer).
    int m_journalFd = -1;
    std::int64_t m_journalBlocks = 0;
    std::int64_t m_journalBytes = 0;  // the whole blocks in the journal; a failed write is cut back to them
    std::string m_journalPath;

    std::mutex m_writerLock;
    // The stop time and the stored block count: a run that reaches its planned length stops on the
    // input thread while the writer copies the settings into a file. Held only for those copies.
    mutable std::mutex m_fieldLock;
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    std::thread m_writer;
    std::atomic<int> m_writerFlag{0};  // 0 run, 1 asked to end, -1 ended
    // The writer's pass in ms, set at each start from the run's fast interval: the writer thread
    // outlives a run and must not read the settings the window changes for the next one.
    std::atomic<int> m_writerPassMs{kWriterPassMs};
    // Counted at the end of every writer pass (release); the block store reads it (acquire).
    std::atomic<std::int64_t> m_writerPasses{0};
};

// The quantity's axis name ("" for an unknown code) and the name with the weighting appended for
// the per-channel quantities 0, 1, 2 and codes above 7.
std::string GetLoggerQuantityName(int quantity);
std::string GetLoggerQuantityLabel(int quantity, int weighting);
