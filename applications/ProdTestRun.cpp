/*
 * Takes a unit through the stages on either side of the sweep. BeginProductionRun fills
 * ProdTestRunState, and FinishProductionRun later reads measurementNumber from the same state to
 * choose where verdicts go: 1 or more means trace lines, anything lower means the log and the
 * Pass/Fail window. The number is only ever raised here, so both halves of a run choose the same
 * mode. CheckMls runs as the last stage before the sweep and leaves its outcome in the state's mls
 * fields.
 */
#include "applications/ProdTestRun.h"

#include "common/TextDataFiles.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <optional>

namespace
{

// Item indices under which ReadItemCurve fetches the lower and upper limit curves for CheckMls.
constexpr int kItemMlsLower = 6;
constexpr int kItemMlsUpper = 7;

// Collects the trace lines of a run and tells the operator once when the trace cannot be written:
// the record of a unit is never lost silently.
class TraceWriter
{
public:
    // Keeps a reference to the station, which must outlive the writer because the destructor may
    // still show a message.
    TraceWriter(const CProdTestItems& items, CProdTestStation& station)
        : m_path(QcTracePath(items)), m_station(station)
    {
    }
    // The message comes at the end of the writer's life, so three failed lines give one box
    // reading "3 lines lost". Each writer counts for itself.
    ~TraceWriter()
    {
        if (m_lost > 0)
            m_station.ShowMessage(platform::FormatC("The QC trace cannot be written: %s (%i lines lost)",
                                                    m_path.c_str(), m_lost),
                                  true);
    }
    // A failed write is only counted; the following lines are still attempted.
    void Append(bool failed, const std::string& text)
    {
        if (!AppendQcTrace(m_path, failed, text))
            ++m_lost;
    }

private:
    std::filesystem::path m_path;
    CProdTestStation& m_station;
    int m_lost = 0;
};

void CheckMls(ProdTestRunState& state, const CProdTestItems& items, const ProdMlsData& mls,
              CProdTestStation& station)
{
    // An unusable reference is reported, yet the check goes on with it.
    const ProdReference reference = ReadReferencePoint(items);
    if (reference.invalid)
        station.ShowMessage(kProdInvalidReferenceMessage, true);
    const ProdMlsResult result =
        CheckMlsResponse(mls.power, mls.channels, mls.points, mls.df, ReadItemCurve(items, kItemMlsLower),
                         ReadItemCurve(items, kItemMlsUpper), reference);
    // A skipped check leaves the values BeginProductionRun has set: mlsPassed 0 and failure kind
    // -1.
    if (result.skipped)
        return;
    const bool traceMode = state.measurementNumber >= 1;
    // Built in trace mode only; being local, it reports lost lines when CheckMls returns.
    std::optional<TraceWriter> trace;
    if (traceMode)
        trace.emplace(items, station);
    bool dumped = false;
    for (std::size_t c = 0; c < result.channels.size(); ++c)
    {
        const ProdMlsChannel& channel = result.channels[c];
        const bool failed = channel.failureKind != kProdFailNone;
        if (traceMode)
        {
            trace->Append(failed, failed ? channel.message
                                         : platform::FormatC("QC MLS frequency response CH#%i: passed",
                                                             static_cast<int>(c) + 1));
            continue;
        }
        if (!failed)
            continue;
        // Several channels may fail, but the files are written once, at the first failure.
        if (!dumped)
        {
            // The measured responses of every channel, for the engineer who looks into the failure.
            dumped = true;
            for (int k = 0; k < mls.channels; ++k)
            {
                // Channels lie one after the other: with 2048 points, k = 1 covers values 2048 to
                // 4095. The cast comes before the product so that it is computed in size_t, not
                // int.
                const auto values = mls.power.subspan(static_cast<std::size_t>(k) * mls.points, mls.points);
                const std::filesystem::path dump = MlsDumpPath(items, k + 1);
                if (WriteFloatList(dump, values) != mls.points)
                    station.ShowMessage("The measured response cannot be written: " + dump.string(), true);
            }
        }
        station.ShowVerdict(false, "MLS Frequency Response", channel.message);
        // With several failing channels the last one's message and kind remain in the state.
        state.mlsMessage = channel.message;
        state.mlsFailureKind = channel.failureKind;
    }
    state.mlsPassed = result.passed ? 1 : 0;
}

}  // namespace

bool BeginProductionRun(ProdTestRunState& state, const CProdTestItems& items, const ProdMlsData& mls,
                        CProdTestStation& station)
{
    if (state.measurementNumber >= 1)
    {
        // The temporary writer dies at the end of this statement, so a lost line is reported at
        // once. The text takes the number before it is raised: 5 is written, then the state holds
        // 6.
        TraceWriter(items, station).Append(false, QcNewMeasurementText(state.measurementNumber));
        state.logPath = kProdTraceModeLog;
        ++state.measurementNumber;
        station.Wait(100);
    }
    else
    {
        const std::string path = station.AskLogPath();
        // A cancelled question returns before the state is touched.
        if (path.empty())
            return false;
        state.logPath = path;
    }
    // Cleared before the limit check, so neither an abandoned run nor a skipped MLS check shows
    // the previous unit's result.
    state.mlsFailureKind = -1;
    state.mlsPassed = 0;
    state.mlsMessage.clear();
    state.productionMode = 1;

    const ProdLimitCheckResult check = CheckLimitFiles(items);
    // A message alone does not end the run; AbandonsRun decides both the error style and the
    // return.
    if (!check.message.empty())
        station.ShowMessage(check.message, check.AbandonsRun());
    if (check.AbandonsRun())
        return false;
    CheckMls(state, items, mls, station);
    return true;
}

ProdEvaluation FinishProductionRun(const ProdTestRunState& state, const CThdResults& results,
                                   const CProdTestItems& items, const ProdSweepState& sweep,
                                   CProdTestStation& station)
{
    ProdEvaluation evaluation = EvaluateProductionTest(results, items, sweep);
    if (evaluation.invalidReference)
        station.ShowMessage(kProdInvalidReferenceMessage, true);
    if (state.measurementNumber >= 1)
    {
        TraceWriter trace(items, station);
        for (const ProdVerdict& verdict : evaluation.verdicts)
            trace.Append(verdict.failed, verdict.message);
        // Without a test there is no summary, since neither "passed" nor "failed" would be true.
        if (evaluation.testsRun > 0)
            trace.Append(evaluation.failed, evaluation.failed ? kProdTestFailed : kProdAllPassed);
        return evaluation;
    }
    for (const ProdVerdict& verdict : evaluation.verdicts)
    {
        // Logged before the modal window opens, so the line does not wait for the operator.
        station.AppendToLog(verdict.message + "\n");
        if (verdict.failed)
            station.ShowVerdict(false, verdict.test, verdict.message);
    }
    if (evaluation.testsRun == 0)
        return evaluation;
    if (evaluation.failed)
        station.AppendToLog(std::string(kProdTestFailed) + "\n");
    else
    {
        station.AppendToLog(std::string(kProdAllPassed) + "\n");
        station.ShowVerdict(true, "passed", kProdAllPassed);
    }
    return evaluation;
}
