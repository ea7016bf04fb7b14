/*
 * Computes the points of a sweep from its start, stop and step count, and judges the settings
 * before a run. A level sweep needs its functions paired: LevelStep gives an increment in the
 * chosen unit, and LevelSweepAmplitude must get that increment with the same unit, start and load
 * resistance. The check and advice functions return a text to show, and an empty one means there
 * is nothing to object to. Tables are read once with ReadFrequencyTable and then queried for each
 * frequency through At or FftLengthAt. Nothing is kept between calls.
 */
#include "applications/TrackingSweep.h"

#include <algorithm>
#include <cmath>

#include "common/BitFields.h"
#include "common/CurveFit.h"
#include "common/TextDataFiles.h"
#include "platform/NumberFormat.h"
#include "texts/TextTable.h"

namespace tracking_sweep
{
namespace
{
constexpr int kTextResolutionAdvice = 1000390;
constexpr int kTextSettlingAdvice = 1000391;
constexpr const char* kLevelSweepResolutionAdvice =
    "The frequency is %.1fHz. But the frequency resolution with a FFT size of %i is %.1fHz.\nWe recommend "
    "setting the FFT size to at least %i or use a higher sweep frequency";
constexpr int kMaxTablePairs = 65536;
constexpr int kMaxFftLength = 1 << 20;
constexpr double kNoLevelDb = -300.0;
}  // namespace

std::vector<double> SweepFrequencies(double start, double stop, int steps, bool logarithmic)
{
    std::vector<double> frequencies;
    if (steps < 1)
        return frequencies;
    frequencies.reserve(static_cast<std::size_t>(steps));
    frequencies.push_back(start);
    if (steps == 1)
        return frequencies;
    // Each point from its index, so that the last one is the stop frequency without a drift.
    const double n = steps - 1;
    // Equal ratios need both ends above zero; otherwise the points fall back to equal differences.
    // From 100 to 10000 in 3 steps the middle point is 100 * 100^(1/2) = 1000 by ratio and 5050 by
    // difference.
    const bool ratio = logarithmic && start > 0.0 && stop > 0.0;
    for (int i = 1; i < steps; ++i)
        frequencies.push_back(ratio ? start * std::pow(stop / start, i / n) : start + (stop - start) * i / n);
    return frequencies;
}

double DbToUnit(int unit, double db, double loadResistance)
{
    switch (unit)
    {
        case kUnitVolt:
            return std::pow(10.0, db / 20.0);
        case kUnitWatt:
            return std::pow(10.0, db / 10.0) / loadResistance;
        default:
            return db;
    }
}

double UnitToDb(int unit, double value, double loadResistance)
{
    switch (unit)
    {
        case kUnitVolt:
            // The comparison is false for NaN too, so it also ends at the floor value instead of
            // spreading through the logarithm.
            return value > 0.0 ? 20.0 * std::log10(value) : kNoLevelDb;
        case kUnitWatt:
            return value > 0.0 && loadResistance > 0.0 ? 10.0 * std::log10(loadResistance * value)
                                                       : kNoLevelDb;
        default:
            return value;
    }
}

double LevelStep(int unit, double startDb, double stopDb, int steps, double loadResistance)
{
    if (steps <= 1)
        return 0.0;
    const double n = steps - 1;
    switch (unit)
    {
        case kUnitVolt:
            // The difference is taken between amplitudes, not decibels: 0 to 20 dB in 10 steps
            // gives (10 - 1) / 9 = 1 V per step.
            return (std::pow(10.0, stopDb / 20.0) - std::pow(10.0, startDb / 20.0)) / n;
        case kUnitWatt:
            return (std::pow(10.0, stopDb / 10.0) - std::pow(10.0, startDb / 10.0)) / n / loadResistance;
        default:
            return (stopDb - startDb) / n;
    }
}

double LevelSweepAmplitude(int unit, double startDb, double step, int point, double loadResistance)
{
    switch (unit)
    {
        case kUnitVolt:
            return std::pow(10.0, startDb / 20.0) + point * step;
        case kUnitWatt:
        {
            const double power = std::pow(10.0, startDb / 10.0) / loadResistance + point * step;
            // Multiplying by the resistance undoes the division in the power, and the root turns
            // power into amplitude. With 8 ohms, a 0 dB start and a step of 0.125 W, point 1 is
            // 0.25 W, so sqrt(8 * 0.25) = 1.414. The clamp keeps a sum that falls just below zero
            // from giving NaN.
            return std::sqrt(std::max(0.0, loadResistance * power));
        }
        default:
            return std::pow(10.0, (startDb + point * step) / 20.0);
    }
}

std::vector<double> Sweep2DLevels(double startDb, double stopDb, int steps)
{
    std::vector<double> levels;
    const double step = steps > 1 ? (stopDb - startDb) / (steps - 1) : 0.0;
    for (int n = 0; n < steps; ++n)
        levels.push_back(startDb + n * step);
    return levels;
}

int Sweep2DPointCount(const Sweep2DSettings& settings)
{
    const double total = settings.m_dFrequencySteps * settings.m_dLevelSteps;
    // Written as a negation so that a NaN product counts as no points.
    if (!(total >= 0.0))
        return 0;
    // Capping before the cast keeps a huge product within int, and one above the limit still lets
    // Check2DPointCount see the excess.
    return total > kMax2DPoints + 1.0 ? kMax2DPoints + 1 : static_cast<int>(total);
}

std::string Check2DPointCount(const Sweep2DSettings& settings)
{
    // Each factor is tested alone because the product would hide a fraction: 0.5 x 100 gives 50
    // points, yet there is no whole frequency step.
    if (!(settings.m_dFrequencySteps >= 1.0) || !(settings.m_dLevelSteps >= 1.0))
        return kNo2DPoints;
    if (Sweep2DPointCount(settings) > kMax2DPoints)
        return kTooMany2DPoints;
    return {};
}

std::string ResolutionAdvice(double sampleRate, int fftLength, double lowestFrequency, bool levelSweep)
{
    if (fftLength <= 0 || sampleRate <= 0.0)
        return {};
    const double resolution = sampleRate / fftLength;
    if (!(resolution > lowestFrequency / 3.0))
        return {};
    // The factor 3.1 lies a little above the 3 of the test, which leaves room for the truncation
    // to int. At 48000 Hz and length 1024 the resolution is 46.9 Hz, too coarse for 100 Hz; 480 *
    // 3.1 = 1488 then leads to 2048. A lowest frequency of zero asks for the longest FFT.
    const double wanted = lowestFrequency > 0.0 ? sampleRate / lowestFrequency * 3.1 : double(kMaxFftLength);
    const int recommended = NextPowerOfTwo(static_cast<int>(std::min(wanted, double(kMaxFftLength))));
    const std::string format =
        levelSweep ? std::string(kLevelSweepResolutionAdvice) : GetText(kTextResolutionAdvice);
    // Both texts receive the same arguments, so a changed text must keep their order and types:
    // double, int, double, int.
    return platform::FormatC(format.c_str(), lowestFrequency, fftLength, resolution, recommended);
}

std::string SettlingAdvice(double sampleRate, int fftLength, int averages, double stepMs)
{
    if (sampleRate <= 0.0)
        return {};
    const double acquisition = fftLength / sampleRate * std::max(1, averages) * 1000.0;
    // For example, 16384 samples at 48000 Hz with one average take 341.3 ms, so a step shorter
    // than 1024 ms brings the advice.
    if (!(3.0 * acquisition > stepMs))
        return {};
    return platform::FormatC(GetText(kTextSettlingAdvice).c_str(), acquisition, fftLength, sampleRate,
                             std::max(1, averages), 3.0 * acquisition);
}

float FrequencyTable::At(double frequency) const
{
    // The smaller size bounds the lookup, since both vectors are public and could differ in
    // length.
    return InterpolateCurve(static_cast<int>(std::min(frequencies.size(), values.size())), frequencies.data(),
                            values.data(), static_cast<float>(frequency), true);
}

FrequencyTable ReadFrequencyTable(const std::string& path)
{
    FrequencyTable table;
    if (path.empty())
        return table;
    std::vector<float> x(kMaxTablePairs);
    std::vector<float> y(kMaxTablePairs);
    const int count = ReadFloatPairs(path, x, y);
    if (count <= 0)
        return table;
    // Without the trim, the unused zero entries of the buffers would count as table points in At.
    x.resize(static_cast<std::size_t>(count));
    y.resize(static_cast<std::size_t>(count));
    table.frequencies = std::move(x);
    table.values = std::move(y);
    return table;
}

int FftLengthAt(const FrequencyTable& table, double frequency)
{
    const float value = table.At(frequency);
    // The negation sends NaN to the minimum length as well as values below 2.
    if (!(value >= 2.0f))
        return 2;
    return NextPowerOfTwo(static_cast<int>(std::min<float>(value, float(kMaxFftLength))));
}

std::int64_t DataLoggerPlan::TimeMs(std::int64_t record) const
{
    // The fraction is dropped before multiplying, as the job's wait also sleeps whole
    // milliseconds. At 7 records per minute the interval is 8571.4 ms, so record 10 is stamped
    // 85710.
    return record * static_cast<std::int64_t>(intervalMs);
}

DataLoggerPlan PlanDataLogger(double ratePerMinute, double durationMinutes)
{
    DataLoggerPlan plan;
    if (!(ratePerMinute > 0.0) || !(durationMinutes > 0.0))
        return plan;
    // The count is capped one above kLoggerMaxRecords, which keeps the cast in range and still
    // lets CheckDataLoggerPlan recognise a run that is too long.
    const double records = durationMinutes * ratePerMinute;
    // The product of two decimal entries (6 x 1.0, 0.1 x 30) may land a hair below a whole number.
    plan.records = static_cast<std::int64_t>(std::min(records + 1e-9, double(kLoggerMaxRecords) + 1.0));
    plan.intervalMs = 60.0 / ratePerMinute * 1000.0;
    return plan;
}

std::string CheckDataLoggerPlan(double ratePerMinute, double durationMinutes)
{
    if (!(ratePerMinute >= kLoggerMinRate && ratePerMinute <= kLoggerMaxRate))
        return "Measures per minute must lie between 0.001 and 500";
    if (!(durationMinutes >= kLoggerMinDuration && durationMinutes <= kLoggerMaxDuration))
        return "Duration (minutes) must lie between 0.01 and 100000000";
    const DataLoggerPlan plan = PlanDataLogger(ratePerMinute, durationMinutes);
    // Both entries can be within their ranges and still give no record: 1 per minute for 0.5
    // minutes makes 0.
    if (plan.records < 1)
        return "The duration is shorter than one interval: nothing would be logged";
    // The message multiplies the entries again because plan.records is capped and would not show
    // the real number.
    if (plan.records > kLoggerMaxRecords)
        return platform::FormatC("The run would log %.0f measurements; at most %lld fit in one log",
                                 durationMinutes * ratePerMinute, static_cast<long long>(kLoggerMaxRecords));
    return {};
}
}  // namespace tracking_sweep
