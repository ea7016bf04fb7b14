// The real-time analyser of one input channel: fractional-octave bands (octave, third-octave or
// narrower on the third-octave grid) from IIR band-passes behind a cascade of halvings of the rate,
// a level meter per band, up to seven frequency-weighted wideband meters, the weighted short-term
// energy trace, and, while a logging run is active, one block of level records per logger interval
// handed to the channel's sound level logger.
//
// Threads: Configure, ResetLevels, CopySettingsToLogger and the logging-run operations run on the
// user-interface thread; ProcessBlock runs on the thread that takes the input in (a back-end's
// delivery thread, never an audio callback). They are kept apart by one flag
// word instead of a lock: Configure and ResetLevels wait (yielding) for a block in progress to end and
// hold the flag while they rebuild; a block that arrives meanwhile is not analysed and is counted in
// m_skippedBlocks (ProcessBlock never waits). Level readers on the user-interface thread read the
// meters' doubles and the band centres without a lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dsp/Decimator.h"
#include "dsp/DesignedFilter.h"
#include "dsp/LevelLoggerControl.h"
#include "dsp/LevelMeter.h"
#include "dsp/WeightedEnergyTrace.h"
#include "dsp/WeightingFilters.h"

// 10^(0.3 / (2 · bandsPerOctave)): from a band's exact mid-band frequency to its upper edge (the
// base-ten band edges of the fractional-octave filter standard).
double HalfBandFactor(int bandsPerOctave);
// The nominal centre of the highest band whose upper edge does not exceed f (octave centres for one
// band per octave, the third-octave series otherwise); -1 when no band fits. The band's upper edge
// (its exact base-ten mid-band frequency times HalfBandFactor) goes to *upperEdge and the mid-band
// frequency to *midband when they are not null.
double NominalBandCenter(double f, int bandsPerOctave, double* upperEdge, double* midband = nullptr);

class CBandAnalyzer
{
public:
    static constexpr int kMaxBands = 256;
    static constexpr int kWidebandMeters = 7;
    static constexpr int kMaxChunk = 256;
    static constexpr int kMinWorkCapacity = 512;
    // Band filters run side by side (see CBiquadLanes) in groups of at most this many.
    static constexpr int kLaneBands = 8;
    // Channels analysed side by side in one pass of ProcessChannels.
    static constexpr int kChannelGroup = 8;
    // Samples that the band filters of a group take at once while no member logs.
    static constexpr int kBandBatch = 4 * kMaxChunk;
    // The band limits of an analyser that nobody gave others (Hz).
    static constexpr double kDefaultMinFrequency = 20.0;
    static constexpr double kDefaultMaxFrequency = 20000.0;

    CBandAnalyzer();
    virtual ~CBandAnalyzer();
    CBandAnalyzer(const CBandAnalyzer&) = delete;
    CBandAnalyzer& operator=(const CBandAnalyzer&) = delete;

    // Builds the band set and the wideband slots for the current members and clears every filter's
    // history and every level, so that the next block is analysed as by a new analyser (a measurement
    // that starts anew). User-interface thread.
    void Configure();
    // Analyses one block; the samples are read, never written. Analysis thread.
    void ProcessBlock(const float* samples, int count);
    // Analyses one block per channel: analyzers[i] reads samples[i] (count samples each) as its
    // ProcessBlock would, with the results of ProcessBlock bit for bit; the band filters, halving
    // filters and meters of channels with the same band layout run side by side. Null analysers
    // are skipped. Analysis thread; allocates nothing.
    static void ProcessChannels(std::span<CBandAnalyzer* const> analyzers,
                                std::span<const float* const> samples, int count);
    // Resets every band meter, the current wideband meters and the energy trace.
    void ResetLevels();
    // The samples that follow come in other units, the ones before times the factor (a calibration
    // of the channel): the histories of every filter are scaled to match at the next block the
    // analyser takes, so that the change of units makes no transient (a held peak would keep it).
    // Analysis thread, between the blocks it feeds.
    void ScaleHistories(double factor) { m_pendingHistoryScale *= factor; }
    void SelectWidebandSlots();
    int FindWidebandSlot(int code) const;
    CFilterStage* GetWeightingFilter(int code);
    int GetLoggedBandCount() const;
    void CopySettingsToLogger();
    // Statistics of the logged blocks first..last (-1: from the first / to the last) into the
    // meters, where displays and reports read them like live levels: per wideband slot the
    // equivalent level, largest Fast level and peak; per band the equivalent, largest Fast and
    // largest interval level; for the A-weighted slot the takt-maximum level and the percentile
    // levels L0.1 .. L99. Nothing while the logger runs, when the range was evaluated last time, or
    // when no block is stored. User-interface or report thread.
    void EvaluateRange(int first, int last);
    // A logging run of the logger: StartLogging copies the analyser's configuration into the
    // logger, has it build its block ring, resets the levels and starts the run (false, nothing
    // started, when there is no logger, no memory or the logger refuses); StopLogging ends the run
    // (in DIN 15905 mode closing the last period). LoadLoggerData reads a data set into the logger
    // and evaluates all of it; while the logger runs it does nothing (false); EvaluateLoadedData is
    // its second half, for a data set that was read into the logger apart. CheckDinPeriod is the
    // DIN 15905 period change of the first window's timer: when a period is due it is closed and the
    // next one starts with fresh levels. User-interface thread.
    bool StartLogging();
    void StopLogging();
    bool LoadLoggerData(const std::string& path, const std::string& section, std::string* reason = nullptr);
    void EvaluateLoadedData();
    bool CheckDinPeriod();
    void FeedMeter(CLevelMeter* meter, float* samples, int count);
    // The logger this analyser feeds (not owned; null: no logging). Set while the analyser is not fed.
    // ProcessBlock and ProcessChannels use only its sink; the other operations its control side.
    void SetLogger(CLevelLoggerPort* logger) { m_logger = logger; }
    // The reader of the logger's data (null: no logger). User-interface thread.
    CLevelLoggerReader* GetLoggerReader() const { return m_logger; }
    // The rate of the samples the meters counted: the input's, or that of the logged run whose
    // statistics EvaluateRange gave them (a run logged at another rate than the input's now).
    double GetCountedSampleRate() const { return m_runSampleRate > 0.0 ? m_runSampleRate : m_sampleRate; }
    int GetWidebandCount() const { return m_widebandCount; }

    std::int32_t m_enabled = 1;
    std::atomic<std::int32_t> m_loggingActive{0};
    std::int32_t m_bandsEnabled = 1;
    double m_sampleRate = -1.0;
    double m_minFrequency = kDefaultMinFrequency;
    double m_maxFrequency = kDefaultMaxFrequency;
    std::int32_t m_bandsPerOctave = 3;
    std::int32_t m_displayWeighting = 0;
    std::int32_t m_widebandSet = 0;
    CWeightedEnergyTrace m_energyTrace;
    CLevelLoggerPort* m_logger = nullptr;
    std::array<CLevelMeter*, kMaxBands> m_widebandMeters{};
    std::array<CFilterStage*, kMaxBands> m_widebandFilters{};
    std::array<int, kMaxBands> m_widebandWeightings{};
    int m_widebandCount = 0;
    std::int32_t m_evaluatedFirst = -10;
    std::int32_t m_evaluatedLast = -10;
    // The logged run's rate while the meters hold its statistics; 0 while they count the input.
    double m_runSampleRate = 0.0;
    std::array<CLevelMeter, kWidebandMeters> m_meters;
    CLevelMeter* m_currentMeter = &m_meters[0];
    std::array<std::unique_ptr<CLevelMeter>, kMaxBands> m_bandMeters;
    std::array<std::unique_ptr<CDesignedFilter>, kMaxBands> m_bandDecimationFilters;
    std::array<std::unique_ptr<CDesignedFilter>, kMaxBands> m_bandFilters;
    CWeightingFilterSet m_weightingFilters;
    std::int32_t m_bandCount = 0;
    std::array<double, kMaxBands> m_bandCenters{};
    // The exact base-ten mid-band frequency of band i (Hz), around which its filter is designed.
    std::array<double, kMaxBands> m_bandMidFrequencies{};
    std::array<std::int32_t, kMaxBands> m_bandDecimation{};
    std::array<CDecimator, kMaxBands> m_bandDecimators;
    std::int32_t m_workCapacity = 0;
    std::vector<float> m_workBuffer;
    std::vector<float> m_inputCopy;
    // The output of the halving filter that runs beside the band filters of the rate above it.
    std::vector<float> m_halvingOutput;
    // The outputs of one group of filters: kLaneBands rows of kBandBatch samples for the bands (rows of
    // kMaxChunk samples for the wideband weightings of ProcessChunk), then kLaneBands rows of kBandBatch
    // samples for the wideband weightings of a batch.
    std::vector<float> m_laneBuffer;
    // Blocks that arrived while Configure or ResetLevels held the analyser.
    std::atomic<std::int64_t> m_skippedBlocks{0};

private:
    enum : int
    {
        kIdle = 0,
        kProcessing = 1,
        kConfiguring = 2
    };
    // Holds the analyser against ProcessBlock for the lifetime of the object (user-interface side).
    class ExclusiveUse
    {
    public:
        explicit ExclusiveUse(CBandAnalyzer& owner);
        ~ExclusiveUse();
        ExclusiveUse(const ExclusiveUse&) = delete;
        ExclusiveUse& operator=(const ExclusiveUse&) = delete;

    private:
        CBandAnalyzer& m_owner;
    };

    void ConfigureLocked();
    void ResetLevelsLocked();
    void ProcessChunk(const float* samples, int n);
    // The energy trace and the weighted wideband meters of one chunk.
    void ProcessWideband(const float* samples, int n);
    // ProcessWideband for each analyser of a group over n samples in pieces of the given length (at
    // most kMaxChunk), the same weighting of several analysers side by side. Without feedMeters the
    // weighted signals wait in the wideband rows for ProcessBands to feed their meters.
    static void ProcessWideband(std::span<CBandAnalyzer* const> group, std::span<const float* const> samples,
                                int n, int piece, bool feedMeters);
    // The bands of n samples of each analyser of a group that shares one band layout, the meters fed
    // in pieces of the given length; with widebandMeters also the wideband meters from their rows.
    static void ProcessBands(std::span<CBandAnalyzer* const> group, std::span<const float* const> samples,
                             int n, int piece, bool widebandMeters = false);
    // The wideband meters of a group from their rows, n samples in pieces of the given length.
    static void FeedWidebandMeters(std::span<CBandAnalyzer* const> group, int n, int piece);
    // The wideband meters of a group with their rows from sample `at` on, for one piece (those of
    // analysers that weigh on their own left out); returns how many it wrote.
    static int CollectWidebandFeeds(std::span<CBandAnalyzer* const> group, int at, int length, int piece,
                                    std::span<CLevelMeter*> meters, std::span<const float*> rows,
                                    std::span<int> lengths);
    // True when the analyser weighs and meters its wideband slots itself in pieces of this length
    // (more slots than lane rows, or a work buffer that was never sized).
    bool WeighsOnItsOwn(int piece) const { return m_widebandCount > kLaneBands || m_workCapacity < piece; }
    // The row of m_laneBuffer that holds the weighted signal of a wideband slot (the upper half; the
    // band filters write the lower one).
    float* WidebandRow(int slot)
    {
        return m_laneBuffer.data() + static_cast<std::size_t>(kLaneBands + slot) * kBandBatch;
    }
    bool SharesBandLayout(const CBandAnalyzer& other) const;
    // True while a logging run is active and the logger takes blocks (input thread).
    bool IsLogging() const
    {
        return m_loggingActive.load(std::memory_order_relaxed) && m_logger && m_logger->TakesBlocks();
    }
    void CompleteLoggerInterval();
    // Applies the factors ScaleHistories gathered; under the analyser's processing hold.
    void ApplyHistoryScale();

    std::atomic<int> m_useState{kIdle};
    // Product of the factors given to ScaleHistories since the last block analysed (analysis thread).
    double m_pendingHistoryScale = 1.0;
};
