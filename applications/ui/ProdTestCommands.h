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

// The station's settings: the engine stopped and given the production test's base settings, then
// "ProductionTest.ini" of the limit folder (a warning names it when it is missing), the generator
// told to play the MLS, and the measurement started again. Returns 0.
long OnLoadProductionTestSettings(CSndView& view, wxWindow* mainWindow);
// Posts the loading of the station's settings to the window, then shows the panel over the main
// window while they load; "Run tests" hands the run command to `postCommand`.
void OnProductionTestPanel(CSndView& view, wxWindow* mainWindow, const std::function<void(int)>& postCommand);
// A run: the generator check, the unit's number or log, the limit-file and MLS checks, then the
// frequency sweep, whose end evaluates the unit and hands the next command of the production loop
// to `postCommand` (the next run in trace mode, else the panel).
void OnProductionTestRun(CSndView& view, wxWindow* mainWindow, const std::function<void(int)>& postCommand);
