// One production-test run around the frequency sweep: before it the unit's number or the log
// question, the limit-file sanity check and the MLS check; after it the verdicts of the evaluation,
// each on the Pass/Fail window or as a line of the QC trace. The measurement window supplies the
// station (questions, windows, log) and starts the sweep in between.
//
// Threads: user-interface thread only.
#pragma once

#include <span>
#include <string>

#include "applications/ProdTest.h"
#include "view/ProdTestViewState.h"

// What a run needs from the measurement window and the operator.
class CProdTestStation
{
public:
    virtual ~CProdTestStation() = default;
    // A message box: information, or an error.
    virtual void ShowMessage(const std::string& text, bool error) = 0;
    // The save-file question for the run's log (".log"); empty when the operator cancels.
    virtual std::string AskLogPath() = 0;
    // The Pass/Fail window, modal: the run goes on once the operator closes it.
    virtual void ShowVerdict(bool passed, const std::string& title, const std::string& details) = 0;
    // Appends text to the sweep log.
    virtual void AppendToLog(const std::string& text) = 0;
    virtual void Wait(int milliseconds) = 0;
};

// The log file of a run in trace mode (in the working folder).
inline constexpr const char* kProdTraceModeLog = "test.log";

// The measured MLS response of the window's main plot: per channel `points` power values at k * df.
struct ProdMlsData
{
    std::span<const float> power;
    int channels = 0;
    int points = 0;
    double df = 0.0;
};

// The steps of a run before the sweep. False when the run is abandoned (the operator cancelled the
// log question or a limit file is unusable): nothing is measured then.
bool BeginProductionRun(ProdTestRunState& state, const CProdTestItems& items, const ProdMlsData& mls,
                        CProdTestStation& station);

// The evaluation after the sweep, reported: in trace mode every verdict as a trace line, else
// passed lines to the log and a Pass/Fail window per failure, then the summary.
ProdEvaluation FinishProductionRun(const ProdTestRunState& state, const CThdResults& results,
                                   const CProdTestItems& items, const ProdSweepState& sweep,
                                   CProdTestStation& station);
