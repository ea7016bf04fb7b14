// The production-test state of a measurement window: whether it has entered the production test,
// the unit numbering of the unattended trace mode, the run's log and the MLS check's result.
//
// Threads: user-interface thread only.
#pragma once

#include <string>

struct ProdTestRunState
{
    int productionMode = 0;     // set by the first run, kept while the window lives
    int measurementNumber = 0;  // 0: interactive; from 1 on: trace mode, the next unit's number
    int mlsPassed = 0;
    int mlsFailureKind = -1;  // -1 none, 1 lower, 2 upper
    std::string mlsMessage;
    std::string logPath;
};
