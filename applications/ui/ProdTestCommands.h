// The production test in a measurement window: the operator's panel (command 33047) and a run
// (command 33048), with the window as the run's station: its message boxes, the log question, the
// Pass/Fail windows and the sweep log.
//
// Threads: user-interface thread only.
#pragma once

#include <functional>

class CSndView;
class wxWindow;

inline constexpr int kProductionTestPanelCommand = 33047;
inline constexpr int kProductionTestRunCommand = 33048;

// Shows the panel over the main window; "Run tests" hands the run command to `postCommand`.
void OnProductionTestPanel(CSndView& view, wxWindow* mainWindow, const std::function<void(int)>& postCommand);
// A run: the generator check, the unit's number or log, the limit-file and MLS checks, then the
// frequency sweep, whose end evaluates the unit and hands the next command of the production loop
// to `postCommand` (the next run in trace mode, else the panel).
void OnProductionTestRun(CSndView& view, wxWindow* mainWindow, const std::function<void(int)>& postCommand);
