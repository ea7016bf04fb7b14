/*
 * Judges measurements against limits read from text files and gives verdicts per channel. A
 * sweep's table goes through EvaluateProductionTest, where an Evaluation object runs its tests one
 * after another into one shared result; an MLS response goes through CheckMlsResponse, which takes
 * curves already read. CheckLimitFiles looks over the limit files themselves, so that a damaged
 * file is noticed instead of its test quietly dropping out. A test whose item is disabled or whose
 * file gives no values returns early and is not counted in testsRun. The trace functions append
 * results to a log in the limit folder.
 */
#include "applications/ProdTest.h"

#include "common/CurveFit.h"
#include "common/ShellHelpers.h"
#include "common/TextDataFiles.h"
#include "dsp/RoomAcoustics.h"
#include "dsp/ThdResults.h"
#include "platform/NumberFormat.h"
#include "view/ProdTestItems.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{

// Item codes of the table.
constexpr int kItemThd = 1;
constexpr int kItemThdN = 2;
constexpr int kItemSensitivity = 3;
constexpr int kItemResponseLower = 4;
constexpr int kItemResponseUpper = 5;
constexpr int kItemMlsLower = 6;
constexpr int kItemMlsUpper = 7;
constexpr int kItemReference = 8;
constexpr int kItemPolarity = 9;
constexpr int kItemBalance = 10;
constexpr int kItemRouting = 11;
constexpr int kItemFftSizes = 12;
constexpr int kItemSettlingTimes = 13;

// The curve files the sanity check reads, in its order.
constexpr int kCheckedItems[] = {kItemMlsLower, kItemMlsUpper, kItemResponseLower, kItemResponseUpper,
                                 kItemThd,      kItemThdN,     kItemFftSizes,      kItemSettlingTimes};

// The items with a single-value file, checked for values after the curve files.
constexpr int kValueItems[] = {kItemSensitivity, kItemReference, kItemPolarity, kItemBalance};

// Whether the item's file gives the values its test reads.
bool GivesValues(int code, const std::string& path)
{
    float a[1], b[1], c[1];
    // The reader follows the number of columns the item's test needs: three for sensitivity
    // (frequency, low, high), one for polarity, two for reference and balance. Arrays of one
    // element are enough, since just the first row is of interest.
    switch (code)
    {
        case kItemSensitivity:
            return ReadFloatTriples(path, a, b, c) > 0;
        case kItemPolarity:
            return ReadFloatList(path, a) > 0;
        default:
            return ReadFloatPairs(path, a, b) > 0;
    }
}

std::string NoValuesMessage(const std::string& path)
{
    return platform::FormatC("Limit file holds no values: %s", path.c_str());
}

std::string NotMonotonicMessage(const std::string& path)
{
    return platform::FormatC("Limit file is not monotonic: %s", path.c_str());
}

// A level in dB that stays finite for silence.
double PowerDb(double power)
{
    // The floor of 1e-30 puts silence at -300 dB. A NaN is not caught by the max and comes out as
    // NaN.
    return 10.0 * std::log10(std::max(power, 1e-30));
}

// The amplitude counterpart of PowerDb: 1e-15 squared is 1e-30, so silence gives the same -300 dB.
// The sign is dropped, so -0.1 and 0.1 both give -20 dB.
double AmplitudeDb(double amplitude)
{
    return 20.0 * std::log10(std::max(std::abs(amplitude), 1e-15));
}

// The index of the first value nearest to the target, the distance truncated to whole hertz.
template <class Frequency>
int NearestPoint(int count, double target, Frequency frequency)
{
    // With a count of 0 the result is still index 0, so callers make sure there is at least one
    // point before they use it.
    int best = 0;
    long long bestDistance = std::numeric_limits<long long>::max();
    for (int k = 0; k < count; ++k)
    {
        const long long distance = static_cast<long long>(std::abs(frequency(k) - target));
        // The strict comparison keeps the earlier point on a tie, and truncation makes ties
        // common: for a target of 1000 Hz, points at 999.2 and 1000.3 both have distance 0, and
        // 999.2 wins because it comes first.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = k;
        }
    }
    return best;
}

// One value of a per-channel array of the table, 0 outside it.
double Cell(const std::vector<double>& values, const CThdResults& results, int point, int channel)
{
    // Values lie channel after channel, with point and channel counted from 0: with 100 points,
    // point 5 of the second channel is at index 105.
    const std::size_t index =
        static_cast<std::size_t>(point) +
        static_cast<std::size_t>(channel) * static_cast<std::size_t>(results.m_pointCount);
    // A missing RMS value reads as 0, which HasSignal treats as no signal.
    return index < values.size() ? values[index] : 0.0;
}

double PointFrequency(const CThdResults& results, int point)
{
    return static_cast<std::size_t>(point) < results.m_frequencies.size()
               ? results.m_frequencies[static_cast<std::size_t>(point)]
               : 0.0;
}

// Made for a single Run, which moves m_out away at its end. The inputs are held by reference and
// must outlive the object.
class Evaluation
{
public:
    Evaluation(const CThdResults& results, const CProdTestItems& items, const ProdSweepState& state)
        : m_results(results),
          m_items(items),
          m_state(state),
          m_points(std::max(results.m_pointCount, 0)),
          m_channels(std::max(results.m_channelCount, 0))
    {
        m_out.channelFailed.assign(static_cast<std::size_t>(m_channels), false);
    }

    // PolarityTest has to stay last: it can raise m_channels above the table's channel count, and
    // the other tests would then find no signal on the added channels.
    ProdEvaluation Run()
    {
        if (m_state.qcWord != kQcWordPolarityFailed)
        {
            RatioTest(kItemThdN, "THD+N", m_results.m_thdN);
            if (m_state.enableThd)
                RatioTest(kItemThd, "THD", m_results.m_thd);
            ResponseTest();
            SensitivityTest();
            BalanceTest();
            RoutingTest();
        }
        PolarityTest();
        // When no test ran, the log stays empty and failed stays false, so testsRun is what
        // separates "nothing tested" from "passed".
        if (m_out.testsRun > 0)
            m_out.log += std::string(m_out.failed ? kProdTestFailed : kProdAllPassed) + "\n";
        return std::move(m_out);
    }

private:
    // The one place that records a verdict, which keeps the list, the log and the failure flags in
    // step. A failure is never taken back by a later pass. Channel 0 stands for the whole device,
    // so a failed balance or routing test marks every channel as failed.
    void Report(const std::string& test, int channel, bool failed, const std::string& message)
    {
        m_out.verdicts.push_back({test, channel, failed, message});
        m_out.log += message + "\n";
        if (!failed)
            return;
        m_out.failed = true;
        if (channel >= 1 && channel <= m_channels)
            m_out.channelFailed[static_cast<std::size_t>(channel - 1)] = true;
        else
            std::fill(m_out.channelFailed.begin(), m_out.channelFailed.end(), true);
    }

    double Level(int point, int channel) const
    {
        return AmplitudeDb(Cell(m_results.m_rms, m_results, point, channel));
    }

    // Whether the channel gave a signal at the point: without one its distortion ratios were not
    // measured (they read 0), and its level is no reference for the others.
    bool HasSignal(int point, int channel) const
    {
        const double rms = Cell(m_results.m_rms, m_results, point, channel);
        // A NaN fails the first comparison, an infinite value the second.
        return rms > 0.0 && std::isfinite(rms);
    }

    // The table holds ratios as fractions, the limit file percent. With a limit of 0.5% a ratio of
    // 0.006 exceeds 0.005 and is reported as 0.6%. Each channel stops at its first bad point and
    // so gets exactly one verdict.
    void RatioTest(int code, const char* name, const std::vector<double>& ratios)
    {
        const ProdLimitCurve limit = ReadItemCurve(m_items, code);
        if (limit.Empty())
            return;
        ++m_out.testsRun;
        for (int c = 0; c < m_channels; ++c)
        {
            bool failed = false;
            for (int i = 0; i < m_points && !failed; ++i)
            {
                const double f = PointFrequency(m_results, i);
                const double ratio = Cell(ratios, m_results, i, c);
                const double percentLimit = limit.At(f);
                // This has to come before the comparison with the limit: a ratio of 0 from a
                // silent channel, or a NaN, would not exceed the limit and would pass.
                if (!HasSignal(i, c) || !std::isfinite(ratio))
                {
                    failed = true;
                    Report(name, c + 1, true,
                           platform::FormatC("QC %s failed at CH#%i %5.2fHz no signal measured limit %3.5f%%",
                                             name, c + 1, f, percentLimit));
                }
                else if (ratio > 0.01 * percentLimit)
                {
                    failed = true;
                    Report(name, c + 1, true,
                           platform::FormatC("QC %s failed at CH#%i %5.2fHz result %3.5f%% limit %3.5f%%",
                                             name, c + 1, f, ratio * 100.0, percentLimit));
                }
            }
            if (!failed)
                Report(name, c + 1, false, platform::FormatC("%s CH%i: passed", name, c + 1));
        }
    }

    // Tests each channel's level against one or both curves, after shifting it so that the
    // reference point lands on the reference level. A channel stops at its first point outside a
    // curve.
    void ResponseTest()
    {
        const ProdLimitCurve lower = ReadItemCurve(m_items, kItemResponseLower);
        const ProdLimitCurve upper = ReadItemCurve(m_items, kItemResponseUpper);
        if (lower.Empty() && upper.Empty())
            return;
        ++m_out.testsRun;
        // An invalid reference does not stop the test: its frequency stays 0, so no offset is
        // applied, and the flag is handed to the caller in the result.
        const ProdReference reference = ReadReferencePoint(m_items);
        m_out.invalidReference = reference.invalid;
        const char* test = "Frequency Response";
        for (int c = 0; c < m_channels; ++c)
        {
            // The offset is subtracted from each level. If the channel reads -12 dB at the
            // reference frequency and the reference level is 0 dB, the offset is -12 dB and a
            // point at -15 dB is tested as -3 dB. Without a usable reference the absolute level is
            // tested.
            double offset = 0.0;
            if (reference.HasFrequency() && m_points > 0)
            {
                const int ref = NearestPoint(m_points, reference.frequency,
                                             [&](int k) { return PointFrequency(m_results, k); });
                // A silent reference point would make silence everywhere look flat.
                if (HasSignal(ref, c))
                    offset = Level(ref, c) - reference.level;
            }
            bool failed = false;
            for (int i = 0; i < m_points && !failed; ++i)
            {
                const double f = PointFrequency(m_results, i);
                const double level = Level(i, c) - offset;
                const char* side = nullptr;
                double limit = 0.0;
                // The limit is assigned inside the conditions so that the message shows the one
                // that was crossed. The lower curve goes first, and the upper is looked at only
                // when the lower is met or absent.
                if (!lower.Empty() && level < (limit = lower.At(f)))
                    side = "lower";
                else if (!upper.Empty() && level > (limit = upper.At(f)))
                    side = "upper";
                if (side != nullptr)
                {
                    failed = true;
                    Report(test, c + 1, true,
                           platform::FormatC(
                               "QC %s frequency response test failed at CH#%i %5.2fHz result %5.2fdB "
                               "limit %5.2fdB",
                               side, c + 1, f, level, limit));
                }
            }
            // A failed channel gets no passed line, not even for the curve it did not cross.
            if (failed)
                continue;
            if (!upper.Empty())
                Report(test, c + 1, false, platform::FormatC("%s upper CH#%i: passed", test, c + 1));
            if (!lower.Empty())
                Report(test, c + 1, false, platform::FormatC("%s lower CH#%i: passed", test, c + 1));
        }
    }

    int NearestFrequencyPoint(double frequency) const
    {
        return NearestPoint(m_points, frequency, [&](int k) { return PointFrequency(m_results, k); });
    }

    // Tests the absolute level, without the reference offset, at the measured point nearest to the
    // file's frequency. Only the file's first row counts, and a level equal to either bound
    // passes.
    void SensitivityTest()
    {
        if (m_items.IsEnabled(kItemSensitivity) != 1 || m_points < 1)
            return;
        float f[1], low[1], high[1];
        if (ReadFloatTriples(m_items.GetLimitFilePath(kItemSensitivity), f, low, high) < 1)
            return;
        ++m_out.testsRun;
        const int point = NearestFrequencyPoint(f[0]);
        for (int c = 0; c < m_channels; ++c)
        {
            const double level = Level(point, c);
            if (level < low[0] || level > high[0])
                Report("Sensitivity", c + 1, true,
                       platform::FormatC("QC sensitivity test failed CH#%i val:%fdB Limit from %fdB to %fdB",
                                         c + 1, level, static_cast<double>(low[0]),
                                         static_cast<double>(high[0])));
            else
                Report("Sensitivity", c + 1, false, platform::FormatC("Sensitivity CH%i: passed", c + 1));
        }
    }

    // Compares the first two channels at one point and gives one verdict for the device; further
    // channels are not looked at.
    void BalanceTest()
    {
        if (m_items.IsEnabled(kItemBalance) != 1 || m_channels < 2 || m_points < 1)
            return;
        float f[1], limit[1];
        if (ReadFloatPairs(m_items.GetLimitFilePath(kItemBalance), f, limit) < 1)
            return;
        ++m_out.testsRun;
        const int point = NearestFrequencyPoint(f[0]);
        const double difference = std::abs(Level(point, 0) - Level(point, 1));
        // The sign in the file does not matter: -2 and 2 both allow 2 dB. Levels of -10 dB and
        // -12.5 dB differ by 2.5 dB and would fail.
        const double allowed = std::abs(static_cast<double>(limit[0]));
        // Two silent channels are not balanced, they are both missing.
        if (!HasSignal(point, 0) || !HasSignal(point, 1))
            Report("Balance", 0, true,
                   platform::FormatC("QC balance test failed at %5.2fHz: no signal measured",
                                     PointFrequency(m_results, point)));
        else if (difference > allowed)
            Report("Balance", 0, true,
                   platform::FormatC("QC balance test failed %3.2fdB Limit %3.2fdB", difference, allowed));
        else
            Report("Balance", 0, false, "Balance: passed");
    }

    // Does not use the result table: the sweep has already decided and left its flag. The two
    // levels serve only the failure message.
    void RoutingTest()
    {
        if (m_channels < 2 || !WantsRoutingTest(m_items))
            return;
        ++m_out.testsRun;
        if (m_state.routingFlag != 0)
            Report("Routing", 0, true,
                   platform::FormatC("QC LR routing test failed CH#1: %3.2fdB CH#2: %3.2fdB",
                                     AmplitudeDb(m_state.routingLevel1), AmplitudeDb(m_state.routingLevel2)));
        else
            Report("Routing", 0, false, "Routing: passed");
    }

    void PolarityTest()
    {
        const int sign = ExpectedPolarity(m_items);
        if (sign == 0)
            return;
        ++m_out.testsRun;
        // The sweep may have left more polarity values than the table has channels, so the larger
        // count is judged and channelFailed grows to match.
        const int channels = std::max(m_channels, static_cast<int>(m_state.polarity.size()));
        if (static_cast<int>(m_out.channelFailed.size()) < channels)
            m_out.channelFailed.resize(static_cast<std::size_t>(channels), false);
        // Report checks channel numbers against m_channels. Left at a smaller count, a failure on
        // an added channel would be taken for a device failure and mark every channel.
        m_channels = channels;
        for (int c = 0; c < channels; ++c)
        {
            // A channel without a recorded value counts as 0 and therefore fails. With an expected
            // sign of -1, a value of -0.3 gives 0.3 and passes, while 0.3 gives -0.3 and fails.
            // The negated comparison below also fails a NaN.
            const double v =
                static_cast<std::size_t>(c) < m_state.polarity.size() ? m_state.polarity[c] : 0.0;
            // A channel without a pulse (value 0) has no polarity to pass with.
            if (!(sign * v > 0.0))
                Report("Polarity", c + 1, true,
                       platform::FormatC("QC polarity test failed CH#%i mean: %e pol: %i", c + 1, v, sign));
            else
                Report("Polarity", c + 1, false, platform::FormatC("Polarity CH%i: passed", c + 1));
        }
    }

    const CThdResults& m_results;
    const CProdTestItems& m_items;
    const ProdSweepState& m_state;
    int m_points;
    int m_channels;
    ProdEvaluation m_out;
};

}  // namespace

// The callers here rule out an empty curve first, through Empty or Covers; keep to that when
// adding one.
double ProdLimitCurve::At(double frequency) const
{
    return InterpolateCurve(static_cast<int>(x.size()), x.data(), y.data(), static_cast<float>(frequency),
                            true);
}

// Both ends belong to the range. The first and last entries are its bounds only when the
// frequencies ascend, which is what CheckLimitFiles tests.
bool ProdLimitCurve::Covers(double frequency) const
{
    return !x.empty() && frequency >= x.front() && frequency <= x.back();
}

ProdLimitCurve ReadLimitCurve(const std::filesystem::path& path)
{
    ProdLimitCurve curve;
    curve.x.resize(kProdLimitFileLines);
    curve.y.resize(kProdLimitFileLines);
    // The vectors are sized to the maximum for reading and then cut to the pairs found. The max
    // turns a negative count into 0, which would otherwise become a huge size in the casts below.
    const int count = std::max(ReadFloatPairs(path, curve.x, curve.y), 0);
    curve.x.resize(static_cast<std::size_t>(count));
    curve.y.resize(static_cast<std::size_t>(count));
    return curve;
}

// A disabled item and a file without values look the same to the tests: both give an empty curve,
// and the test is left out.
ProdLimitCurve ReadItemCurve(const CProdTestItems& items, int code)
{
    if (items.IsEnabled(code) != 1)
        return {};
    return ReadLimitCurve(items.GetLimitFilePath(code));
}

std::string LimitCurvePlotProblem(const std::string& path, const ProdLimitCurve& curve)
{
    // Asked first, because a missing file also gives an empty curve and would otherwise be
    // reported as having too few points.
    if (!FileExists(path))
        return platform::FormatC("The limit file %s does not exist.", path.c_str());
    const int count = static_cast<int>(curve.x.size());
    if (count < 2)
        return platform::FormatC("The limit file %s holds fewer than two points.", path.c_str());
    if (IsMonotonic(curve.x.data(), count, 0) == 0)
        return NotMonotonicMessage(path);
    return {};
}

ProdLimitCheckResult CheckLimitFiles(const CProdTestItems& items)
{
    // Set by the curve files alone, including those of disabled items. The value files read
    // further down do not count towards it.
    bool found = false;
    for (const int code : kCheckedItems)
    {
        const std::string path = items.GetLimitFilePath(code);
        if (!FileExists(path))
            continue;
        found = true;
        const ProdLimitCurve curve = ReadLimitCurve(path);
        const int count = static_cast<int>(curve.x.size());
        // An empty file matters only when its item is enabled. The order and sign checks below
        // apply to files of disabled items too.
        if (count == 0 && items.IsEnabled(code) == 1)
            return {ProdLimitCheck::NoValues, NoValuesMessage(path)};
        if (count < 2)
            continue;
        if (IsMonotonic(curve.x.data(), count, 0) == 0)
            return {ProdLimitCheck::NotMonotonic, NotMonotonicMessage(path)};
        // Interpolation runs on a logarithmic frequency axis, where zero and negative values have
        // no place. The negated comparison catches a NaN as well.
        if (std::any_of(curve.x.begin(), curve.x.end(), [](float f) { return !(f > 0.0f); }))
            return {ProdLimitCheck::NonPositive,
                    platform::FormatC("Limit file contains zero or negative values: %s", path.c_str())};
    }
    for (const int code : kValueItems)
    {
        const std::string path = items.GetLimitFilePath(code);
        if (items.IsEnabled(code) == 1 && FileExists(path) && !GivesValues(code, path))
            return {ProdLimitCheck::NoValues, NoValuesMessage(path)};
    }
    if (!found)
        return {ProdLimitCheck::NoneFound, "No limit file were found"};
    return {};
}

ProdReference ReadReferencePoint(const CProdTestItems& items)
{
    ProdReference reference;
    const ProdLimitCurve points = ReadLimitCurve(items.GetLimitFilePath(kItemReference));
    // With more than one point the frequency stays 0, so HasFrequency is false and the checks
    // apply no offset.
    if (points.x.size() > 1)
        reference.invalid = true;
    else if (points.x.size() == 1 && items.IsEnabled(kItemReference) == 1)
    {
        reference.frequency = points.x[0];
        reference.level = points.y[0];
    }
    return reference;
}

// Scans each channel on its own from 0 Hz upwards to its first failure, and adds one entry per
// channel to the result in channel order.
ProdMlsResult CheckMlsResponse(std::span<const float> power, int channels, int points, double df,
                               const ProdLimitCurve& lower, const ProdLimitCurve& upper,
                               const ProdReference& reference)
{
    ProdMlsResult result;
    // The size check keeps the slices below within the data. Returning here leaves the result as
    // skipped, which is neither a pass nor a failure.
    if ((lower.Empty() && upper.Empty()) || channels < 1 || points < 1 ||
        power.size() < static_cast<std::size_t>(channels) * static_cast<std::size_t>(points))
        return result;
    result.skipped = false;
    result.passed = true;
    for (int c = 0; c < channels; ++c)
    {
        const std::span<const float> response = power.subspan(static_cast<std::size_t>(c) * points, points);
        double offset = 0.0;
        if (reference.HasFrequency() && !reference.invalid)
        {
            // Finds the bin nearest to the reference: with df of 10 Hz and a reference at 1000 Hz
            // that is bin 100. A reading of -20 dB there against a reference level of 0 dB gives
            // an offset of -20 dB, which raises each level by 20 dB.
            const int ref = NearestPoint(points, reference.frequency, [df](int k) { return k * df; });
            offset = PowerDb(response[ref]) - reference.level;
        }
        ProdMlsChannel channel;
        const char* side = "lower";
        // Declared outside the loop because the message needs the values of the last point tested.
        double frequency = 0.0, level = 0.0, limit = 0.0;
        for (int k = 0; k < points && channel.failureKind == kProdFailNone; ++k)
        {
            const double f = k * df;
            const bool testLower = lower.Covers(f);
            const bool testUpper = upper.Covers(f);
            // Skipped before frequency and level are set, so the message never shows a point that
            // was not tested.
            if (!testLower && !testUpper)
                continue;
            frequency = f;
            level = PowerDb(response[k]) - offset;
            if (testLower)
            {
                limit = lower.At(f);
                // Written as a negation so that a NaN level fails here; a plain "less than" would
                // let it through.
                if (!(level >= limit))
                {
                    // Leaving at once keeps the lower limit in the message, as the upper test
                    // would overwrite it. An upper failure ends the loop through its condition
                    // instead.
                    channel.failureKind = kProdFailLower;
                    break;
                }
            }
            if (testUpper)
            {
                limit = upper.At(f);
                if (level > limit)
                {
                    channel.failureKind = kProdFailUpper;
                    side = "upper";
                }
            }
        }
        // The text is filled in for passing channels too, so failureKind and not the message tells
        // whether a channel failed.
        channel.message = platform::FormatC(
            "QC %s MLS frequency response test failed at CH#%i %5.2fHz result %5.2fdB offset %5.2fdB limit "
            "%5.2fdB",
            side, c + 1, frequency, level, offset, limit);
        if (channel.failureKind != kProdFailNone)
            result.passed = false;
        result.channels.push_back(std::move(channel));
    }
    return result;
}

ProdEvaluation EvaluateProductionTest(const CThdResults& results, const CProdTestItems& items,
                                      const ProdSweepState& state)
{
    return Evaluation(results, items, state).Run();
}

std::filesystem::path QcTraceFolder(const CProdTestItems& items)
{
    return items.m_strLimitFolder.empty() ? std::filesystem::path(GetUserDataFolder())
                                          : std::filesystem::path(items.m_strLimitFolder);
}

std::filesystem::path QcTracePath(const CProdTestItems& items)
{
    return QcTraceFolder(items) / "QC_trace.log";
}

std::string QcTraceLine(bool failed, const std::string& text)
{
    return (failed ? "failed::" : "Passed::") + text + "\n";
}

bool AppendQcTrace(const std::filesystem::path& path, bool failed, const std::string& text)
{
    std::error_code error;
    // The error code overload keeps a failure from throwing. The code itself is not read, because
    // a folder that could not be made shows up when the file fails to open.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    // Append mode creates the file when it is missing and keeps earlier lines.
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr)
        return false;
    const std::string line = QcTraceLine(failed, text);
    const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    // The close comes first so that the file is released even after a short write. Its result
    // counts as well, since buffered text may reach the disk only at this point.
    return std::fclose(file) == 0 && written;
}

std::string QcNewMeasurementText(int number)
{
    return platform::FormatC("new Measurement #%i *******", number);
}

std::filesystem::path MlsDumpPath(const CProdTestItems& items, int channel)
{
    return QcTraceFolder(items) / platform::FormatC("FR_MLS_CH%i", channel);
}

bool IsProductionPasscode(const std::string& text)
{
    return text == "talvoru";
}

int ExpectedPolarity(const CProdTestItems& items)
{
    if (items.IsEnabled(kItemPolarity) != 1)
        return 0;
    float value[1];
    if (ReadFloatList(items.GetLimitFilePath(kItemPolarity), value) < 1)
        return 0;
    // The cast truncates towards zero before the comparison: 1.7 becomes 1 and expects +1, while
    // 0.9 becomes 0 and expects -1, as do zero and negative numbers.
    return static_cast<int>(value[0]) >= 1 ? 1 : -1;
}

// The file works as a switch: only its presence is asked for, and its content is not read here.
bool WantsRoutingTest(const CProdTestItems& items)
{
    return items.IsEnabled(kItemRouting) == 1 && FileExists(items.GetLimitFilePath(kItemRouting));
}
