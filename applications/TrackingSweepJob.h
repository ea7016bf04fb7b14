// The workers of the tracking sweeps and of the data logger. A sweep steps the generator through
// its frequencies and levels, waits while the analyser settles and copies the window's newest
// result record into the result table after each step; the logger copies the results at a fixed
// rate and writes each row to its file as it comes. Both reach the window only through the
// measurement host and end with CMeasurementHost::SweepFinished.
//
// A stop request (the job's own flag, so that only this window's run stops) ends a sweep before its
// next step: the generator is silenced and the tracking frequency cleared, and the run reports
// itself as not completed, so that the window closes its progress and restores what it changed.
//
// Threads: the Run functions run on the job's thread; the table they fill belongs to the run until
// SweepFinished.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "applications/MeasurementHost.h"
#include "applications/ProdTest.h"
#include "applications/TrackingSweep.h"
#include "dsp/ThdResults.h"

// The kinds of run, as SweepFinished reports them; also the x kind of the result table.
enum class SweepKind
{
    Frequency = 0,
    Level = 1,
    FrequencyLevel = 2,
    DataLogger = 3,
};

// What one sweep runs through: every level at every frequency. A frequency sweep has one amplitude,
// a level sweep one frequency.
struct SweepPlan
{
    SweepKind kind = SweepKind::Frequency;
    std::vector<double> frequencies;
    std::vector<double> amplitudes;  // linear, 1.0 full scale
    double stepMs = 1000.0;
    // Only the frequency sweep reads them; an empty table is not used.
    tracking_sweep::FrequencyTable fftSizes;
    tracking_sweep::FrequencyTable settlingTimes;

    // The production test's checks before a frequency sweep; their results go to `qc`.
    struct QcChecks
    {
        int expectedPolarity = 0;  // +1 or -1; 0: no polarity test
        bool routing = false;      // the left/right routing test (with two inputs or more)
        std::shared_ptr<ProdSweepState> result;
    } qc;

    int PointCount() const { return static_cast<int>(frequencies.size() * amplitudes.size()); }
};

// The polarity value of one channel's input block: the block length less twice the number of
// samples above the block's mean. A short positive pulse gives a positive value, an inverted one a
// negative value. A block without any swing gives 0: it has no polarity.
double PolarityValue(const std::vector<float>& block);

// The plan of each sweep from the settings.
SweepPlan MakeFrequencySweepPlan(const TrackingSweepSettings& settings);
SweepPlan MakeLevelSweepPlan(const TrackingSweepSettings& settings, double loadResistance);
SweepPlan Make2DSweepPlan(const Sweep2DSettings& settings);

// Sizes the table for the plan (points, channels, x kind, sample rate, harmonics) and allocates it.
void PrepareSweepTable(CThdResults& table, const SweepPlan& plan, int channels, double sampleRate,
                       int harmonics);

// Runs the plan into the table; true when every point was measured, false when the stop request
// ended it (the generator is then silent). Ends with host.SweepFinished either way.
bool RunTrackingSweep(CMeasurementHost& host, const std::atomic<int>& stop, const SweepPlan& plan,
                      CThdResults& table);

// The data logger's file and columns.
struct DataLoggerRun
{
    tracking_sweep::DataLoggerPlan plan;
    std::string path;
    // The measurement header that stands after the first line.
    std::string header;
    // The 20 harmonics follow the THD when set.
    bool thdEnabled = true;
    int channel = 0;
};
// The file's text before the first row.
std::string DataLoggerHead(const DataLoggerRun& run);
// One row: the time, then peak level, peak frequency, in-band level, THD+N and THD ("%f\t" each),
// and with THD the 20 harmonics in dB.
std::string DataLoggerRow(const DataLoggerRun& run, std::int64_t record, const SweepResultTable& point);
// Logs the plan's records, each row written and flushed as it comes. Returns the rows written, -1
// when the file could not be created (told to the user; nothing logged). Ends with
// host.SweepFinished(3, all records logged).
std::int64_t RunDataLogger(CMeasurementHost& host, const std::atomic<int>& stop, const DataLoggerRun& run);
