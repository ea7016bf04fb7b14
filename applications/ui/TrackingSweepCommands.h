// The commands of the tracking sweeps and of the data logger as a measurement window runs them:
// each asks for its settings, gives its advice, asks for the result file (and before replacing
// one), then starts its worker as a job of the window. The starters without dialog serve the
// remote commands.
//
// Threads: user-interface thread only.
#pragma once

#include <string>

#include "applications/TrackingSweep.h"
#include "applications/TrackingSweepJob.h"
#include "applications/WizardJob.h"

class CSndView;

// Menu commands of the measurement window.
inline constexpr int kFrequencySweepCommand = 32793;
inline constexpr int kLevelSweepCommand = 32794;
inline constexpr int kFrequencyLevelSweepCommand = 32888;
inline constexpr int kDataLoggerCommand = 32795;

// The program's one record of sweep settings, held by the program's engine (the 2-D sweep's are
// the window's own).
TrackingSweepSettings& GetTrackingSweepSettings();

// The save dialog of a sweep's or the data logger's result file ("Log files", ".log"), opened in
// the user's documents folder; the production test asks with it too. Empty for Cancel.
std::string AskSweepLogFileName();

// The load resistance that converts watts to and from dB.
inline constexpr double kSweepLoadResistance = 8.0;

void OnFrequencySweep(CSndView& view, const MeasurementHostFactory& factory);
void OnLevelSweep(CSndView& view, const MeasurementHostFactory& factory);
void On2dFrequencyLevelSweep(CSndView& view, const MeasurementHostFactory& factory);
void OnDataLogger(CSndView& view, const MeasurementHostFactory& factory);

// Start with the current settings and the window's log path, without dialog; nothing happens while
// a sweep of the window runs. True when the sweep started.
bool StartFrequencySweep(CSndView& view, const MeasurementHostFactory& factory);
bool StartLevelSweep(CSndView& view, const MeasurementHostFactory& factory);

// The frequency sweep of a production-test run: the current settings with the FFT sizes and
// settling times of the limit folder, the polarity and routing tests before it (results in
// checks.result) and `title` on the progress window. True when the sweep started.
bool StartProductionSweep(CSndView& view, const MeasurementHostFactory& factory, SweepPlan::QcChecks checks,
                          const std::string& title);

// Installs the remote starters of every window.
void InstallTrackingSweeps();

// True while a tracking sweep of the window runs.
bool IsSweepRunning(const CSndView& view);
