// The reverberation-time assistant: an unattended measurement that asks nothing. It checks the
// measuring chain with a full-scale 1 kHz sine and the silence after it, then measures eight
// decays (white noise over the full band and sines at 1000, 200, 400, 800, 1600, 3200 and 5000 Hz,
// each through a narrow band pass) by switching the source off and sampling the level of every
// analysis block until it has fallen 60 dB or half a second of decay has passed. It writes one
// page and a log with the decay tables into "report" in the user's data folder, beside the quick
// report's. A run that failed (a chain without headroom, a window that stopped answering, a stop)
// tells the user in an error box and opens its page; a run that succeeded opens nothing.
//
// Threads: the script runs on the wizard's worker thread and reaches the window only through the
// measurement host.
#pragma once

#include <string>
#include <vector>

#include "applications/MeasurementHost.h"

class CWizardRun;

inline constexpr int kReverbAssistantCommand = 32894;
inline constexpr const char* kAssistantFolder = "report";
inline constexpr const char* kAssistantReportName = "reportReverberation";
inline constexpr const char* kAssistantTitle = "Automatic measurement report";
// The band frequencies: the first is the white noise over the full band.
inline constexpr double kAssistantBands[8] = {1000, 1000, 200, 400, 800, 1600, 3200, 5000};
// The FFT size of the decay measurement (its time step is this over the sample rate).
inline constexpr int kAssistantDecayFftSize = 256;
// The longest decay that is sampled (s) and the fall that ends it earlier (dB).
inline constexpr double kAssistantDecaySeconds = 0.5;
inline constexpr double kAssistantDecayRange = 60.0;
// The fall below the start level that shows the decay has begun (dB): well beyond a noise block's
// fluctuation. The decay's half second counts from the row before it.
inline constexpr double kAssistantDecayOnset = 3.0;
// The headroom above the silence that the marks call OK (dB); below it, the full-scale sine's
// check of the measuring chain fails the run.
inline constexpr double kAssistantHeadroom = 20.0;
// The longest waits for a new result record and for a new analysis block (ms).
inline constexpr int kAssistantRecordWaitMs = 5000;
inline constexpr int kAssistantBlockWaitMs = 2000;

// Free filter 1 of input channel 1 over the full band (10 Hz to 50 kHz), and around a tone: 50 Hz
// either side, at most half the sample rate and at least 10 Hz.
FreeFilterSetup AssistantFullBandFilter();
FreeFilterSetup AssistantBandFilter(double frequency, double sampleRate);
// The time step of the decay tables (s).
double AssistantTimeStep(double sampleRate);

// One sampled decay: (time from the switch-off in s, level in dB).
struct DecayRow
{
    double t = 0.0;
    double level = 0.0;
};

// Runs the whole script: the report goes into `folder`. Returns 0.
int RunReverbAssistant(CWizardRun& run, const std::string& folder);
