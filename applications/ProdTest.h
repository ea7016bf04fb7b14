// The production test's checks: limit files and their sanity check, the check of a measured MLS
// frequency response against limit curves, the evaluation of a frequency sweep's result table
// against the limit files, and the QC trace that records every unit. Plain logic: the measurement
// window runs the checks and shows their verdicts.
//
// Threads: user-interface thread (the functions keep no state and may run on any one thread).
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

class CProdTestItems;
class CThdResults;

// Most pairs a limit file gives.
inline constexpr int kProdLimitFileLines = 65536;
// The QC word of a sweep whose polarity test failed: only the polarity verdict is given.
inline constexpr int kQcWordPolarityFailed = 9;

// A limit curve over frequency; outside its range the first or last value holds.
struct ProdLimitCurve
{
    std::vector<float> x;
    std::vector<float> y;

    bool Empty() const { return x.empty(); }
    // The limit at the frequency, interpolated on a logarithmic frequency axis.
    double At(double frequency) const;
    // True when the frequency lies within the file's first and last frequency.
    bool Covers(double frequency) const;
};

// The pairs of a limit file (an empty curve when it is missing).
ProdLimitCurve ReadLimitCurve(const std::filesystem::path& path);
// The item's curve, or an empty curve when the item is disabled.
ProdLimitCurve ReadItemCurve(const CProdTestItems& items, int code);
// Why the curve read from the limit file cannot be drawn: the file is missing, holds fewer than two
// points, or its frequencies are not non-decreasing. Empty when it can.
std::string LimitCurvePlotProblem(const std::string& path, const ProdLimitCurve& curve);

enum class ProdLimitCheck
{
    Ok,
    NoneFound,     // informs only; the run goes on
    NotMonotonic,  // abandons the run
    NonPositive,   // abandons the run
    NoValues,      // an enabled item's file is there but gives no value: abandons the run
};

struct ProdLimitCheckResult
{
    ProdLimitCheck result = ProdLimitCheck::Ok;
    std::string message;  // empty for Ok
    bool AbandonsRun() const
    {
        return result == ProdLimitCheck::NotMonotonic || result == ProdLimitCheck::NonPositive ||
               result == ProdLimitCheck::NoValues;
    }
};

// Checks the curve files of the MLS limits, the frequency-response limits, THD, THD+N, the FFT
// sizes and the settling times, in this order, then the files of sensitivity, reference, polarity
// and balance; the first bad file gives the result. A file of an enabled item that is there but
// gives no value (a damaged or empty file) is bad: its test would silently not run.
ProdLimitCheckResult CheckLimitFiles(const CProdTestItems& items);

// The reference point of the frequency-response checks.
struct ProdReference
{
    bool invalid = false;  // the file holds more than one point: "OC invalid reference point file"
    double frequency = 0.0;
    double level = 0.0;
    bool HasFrequency() const { return frequency > 0.0; }
};

inline constexpr const char* kProdInvalidReferenceMessage = "OC invalid reference point file";

// The reference file's one point when the reference item is enabled; none otherwise.
ProdReference ReadReferencePoint(const CProdTestItems& items);

// Failure kinds of the MLS result.
inline constexpr int kProdFailNone = 0;
inline constexpr int kProdFailLower = 1;
inline constexpr int kProdFailUpper = 2;

struct ProdMlsChannel
{
    int failureKind = kProdFailNone;
    std::string message;
};

struct ProdMlsResult
{
    bool skipped = true;  // no limit curve: not passed, no failure
    bool passed = false;
    std::vector<ProdMlsChannel> channels;
};

// Checks a measured response (per channel `points` power values at k * df Hz, channel after
// channel) against the lower and upper curves. Only the points inside a curve's frequency range are
// tested against it: a curve says nothing about frequencies it does not name, and holding its end
// values down to 0 Hz would fail every device at DC.
ProdMlsResult CheckMlsResponse(std::span<const float> power, int channels, int points, double df,
                               const ProdLimitCurve& lower, const ProdLimitCurve& upper,
                               const ProdReference& reference);

// What the sweep left for the evaluation besides its result table.
struct ProdSweepState
{
    int qcWord = 0;
    std::vector<double> polarity;  // per input channel
    double routingLevel1 = 0.0;    // RMS of input channels 1 and 2 in the routing test
    double routingLevel2 = 0.0;
    int routingFlag = 0;  // 1 when the routing test failed: input 1 was not the louder one
    bool enableThd = true;
    // Set by the sweep when it ran to its end (also when a wrong polarity ended it early).
    bool completed = false;
};

// One test's verdict for one channel (channel 0: the device as a whole).
struct ProdVerdict
{
    std::string test;  // the Pass/Fail window's title: "THD+N", "THD", "Frequency Response", ...
    int channel = 0;
    bool failed = false;
    std::string message;  // the failure message, or the passed line without its line end
};

struct ProdEvaluation
{
    int testsRun = 0;
    bool failed = false;
    std::vector<ProdVerdict> verdicts;
    std::vector<bool> channelFailed;  // per input channel, index 0 = channel 1
    std::string log;                  // the text for the sweep log, summary included
    bool invalidReference = false;
};

inline constexpr const char* kProdAllPassed = "QC all tests passed";
inline constexpr const char* kProdTestFailed = "QC Test failed";

// Evaluates the sweep's table (calibrated and smoothed) against the enabled limit files.
ProdEvaluation EvaluateProductionTest(const CThdResults& results, const CProdTestItems& items,
                                      const ProdSweepState& state);

// The folder of the QC trace and the MLS dumps: the limit folder the settings name, or the user
// data folder when they name none.
std::filesystem::path QcTraceFolder(const CProdTestItems& items);
std::filesystem::path QcTracePath(const CProdTestItems& items);
// The text of a trace line: "Passed::" or "failed::", the text, a line end.
std::string QcTraceLine(bool failed, const std::string& text);
// Appends a trace line; false when the trace cannot be written.
bool AppendQcTrace(const std::filesystem::path& path, bool failed, const std::string& text);
// "new Measurement #%i *******"
std::string QcNewMeasurementText(int number);
// The MLS dump of a channel (1-based): "FR_MLS_CH%i" in the trace folder.
std::filesystem::path MlsDumpPath(const CProdTestItems& items, int channel);

// The sign the polarity test expects (+1 or -1), or 0 when the polarity item is disabled or its
// file gives no number.
int ExpectedPolarity(const CProdTestItems& items);
// True when the routing item is enabled and its file is there.
bool WantsRoutingTest(const CProdTestItems& items);

// The passcode that leaves the production-test panel; compared exactly and case-sensitively.
bool IsProductionPasscode(const std::string& text);
