// The tracking sweeps (frequency sweep, level sweep, 2-D frequency/level sweep) and the data logger:
// their settings record, the step lists they run through, the unit conversions of the level sweep,
// the advice given before a sweep starts, and the timing of the logger. Plain rules; the workers
// (TrackingSweepJob) and the window's commands use them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "display/settings/PlotSettingsRecords.h"
#include "engine/TrackingSweepSettings.h"

namespace tracking_sweep
{
// Units of the level sweep's range (flags bits 1 to 3) and of the frequency sweep's level entry.
inline constexpr int kUnitDb = 0;
inline constexpr int kUnitVolt = 1;
inline constexpr int kUnitWatt = 2;

// Most points of a 2-D sweep.
inline constexpr int kMax2DPoints = 10000;
inline constexpr const char* kTooMany2DPoints = "Total number of steps must be less than 10000";
inline constexpr const char* kNo2DPoints = "The frequency and the level need at least one step each";

// The frequencies of a sweep: `steps` points from start to stop, equal ratios with `logarithmic`,
// else equal differences. One step is the start frequency alone; fewer than one gives none.
std::vector<double> SweepFrequencies(double start, double stop, int steps, bool logarithmic);

// The level of a dB value in the unit (volts 10^(dB/20), watts 10^(dB/10)/R), and back.
double DbToUnit(int unit, double db, double loadResistance);
// A value in the unit as dB: dB as given, 20 log10(V), 10 log10(R W). A value that has no
// logarithm (0 or below in V or W) gives -300 dB.
double UnitToDb(int unit, double value, double loadResistance);

// The level sweep's step in its unit: dB (stop - start) / (N - 1); volt the difference of the
// amplitudes / (N - 1); watt the difference of the powers / (N - 1) / R. 0 for one step.
double LevelStep(int unit, double startDb, double stopDb, int steps, double loadResistance);
// The generator amplitude (1.0 full scale) of level-sweep point i.
double LevelSweepAmplitude(int unit, double startDb, double step, int point, double loadResistance);

// The x values of a 2-D sweep's levels: start + n dL with dL = (stop - start) / (NL - 1).
std::vector<double> Sweep2DLevels(double startDb, double stopDb, int steps);
// The point count of a 2-D sweep (integer part of NF x NL); an empty text when it is accepted,
// else why not.
int Sweep2DPointCount(const Sweep2DSettings& settings);
std::string Check2DPointCount(const Sweep2DSettings& settings);

// The advice before a sweep when the FFT cannot resolve its lowest frequency (resolution = rate /
// FFT length above a third of it): the text, or empty when the resolution suffices. The level sweep
// words the lowest frequency as "The frequency".
std::string ResolutionAdvice(double sampleRate, int fftLength, double lowestFrequency, bool levelSweep);
// The advice when a step is shorter than three acquisitions (FFT length / rate x averages);
// empty when the step is long enough.
std::string SettlingAdvice(double sampleRate, int fftLength, int averages, double stepMs);

// A table of frequency/value pairs from a limit-folder file ("FFTsizes.lim", "Settlingtimes.lim"),
// read at a frequency on a logarithmic x axis.
struct FrequencyTable
{
    std::vector<float> frequencies;
    std::vector<float> values;
    bool empty() const { return frequencies.empty(); }
    float At(double frequency) const;
};
// Reads at most 65536 pairs; a missing or unreadable file is an empty table ("not used").
FrequencyTable ReadFrequencyTable(const std::string& path);
// The FFT length the table asks for at a frequency: the next power of two of its value (at least
// 2 and at most 2^20).
int FftLengthAt(const FrequencyTable& table, double frequency);

// The data logger's plan: records = integer part of duration x rate, the interval 60 / rate s.
struct DataLoggerPlan
{
    std::int64_t records = 0;
    double intervalMs = 0.0;
    // The time of record i in ms: i x the integer part of the interval.
    std::int64_t TimeMs(std::int64_t record) const;
};
inline constexpr double kLoggerMinRate = 0.001;
inline constexpr double kLoggerMaxRate = 500.0;
inline constexpr double kLoggerMinDuration = 0.01;
inline constexpr double kLoggerMaxDuration = 100000000.0;
// The most records one run logs. Rows go to the file as they come, so this bounds only the count
// the progress and the status text handle.
inline constexpr std::int64_t kLoggerMaxRecords = 2000000000;
DataLoggerPlan PlanDataLogger(double ratePerMinute, double durationMinutes);
// Empty when the plan can run; else the message that says why not (rate or duration outside
// their ranges, no record, more than kLoggerMaxRecords).
std::string CheckDataLoggerPlan(double ratePerMinute, double durationMinutes);
}  // namespace tracking_sweep
