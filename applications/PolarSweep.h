// The directivity sweep: the checks and step rounding of its settings, the preparation of its
// results and the run that turns the table angle by angle and takes the window's spectra. The
// run happens on the sweep's worker thread and reaches the window only through the measurement
// host; the turntable's enable flag (cleared by the window's abort) ends it before the next angle.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "applications/MeasurementHost.h"
#include "applications/PolarSweepResults.h"
#include "engine/Turntable.h"

// The messages of the settings that fail their checks, in the order they are shown (empty: all
// pass).
std::vector<std::string> CheckPolarSweepSettings(const CPolar_sweep_settings& settings,
                                                 const CTurntable_settings& turntable);

// Rounds the step size to the nearest multiple of the turntable's step. Returns the message
// "Stepsize has been set to ..." when it changed by more than 0.001 degrees, else "".
std::string RoundPolarStepSize(CPolar_sweep_settings& settings, double turntableStep);

// The message for a diagram frequency that the results cannot show: a spectrum holds frequencies
// below half its sample rate only. Empty when the frequency can be shown, or when the results hold
// no spectra yet.
std::string CheckPolarPlotFrequency(const CPolar_sweep_results& results, double frequency);

// Frees the results and sizes them for a sweep with these settings: the angle count from the
// settings, the points of the window's curve 0, the engine's FFT length, sample rate and input
// channel count, and the FFT window of the spectra when the window shows them in dB (else
// CPolar_sweep_results::kUnknownWindow).
void PreparePolarResults(CPolar_sweep_results& results, const CPolar_sweep_settings& settings, int points,
                         int fftLength, double sampleRate, int channels,
                         int windowType = CPolar_sweep_results::kUnknownWindow);

// How a run ended.
struct PolarSweepOutcome
{
    int measured = 0;  // angles whose spectra were taken
    int planned = 0;
    bool aborted = false;  // stopped by the user or by a turntable failure
    std::string failure;   // the turntable's reason when it failed
    bool logWritten = false;
};

// Runs the sweep over the prepared results: per angle the status text and progress, the turn,
// the settling time and a snapshot of every channel's curve. An aborted run keeps the angles it
// measured (and is marked as aborted). Then writes the text table to logPath, unless no angle was
// measured. A set stop request (the window closes) ends it like an abort, before the next angle or
// during the settling time.
PolarSweepOutcome RunPolarSweep(CPolar_sweep_results& results, CTurntable& turntable, CMeasurementHost& host,
                                const std::string& logPath, const std::atomic<int>* stop = nullptr);

// What the user is told when a run has ended.
std::string PolarSweepFinishedText(const PolarSweepOutcome& outcome);
// The plot's status text at an angle.
std::string PolarSweepStatusText(double angle, int index, int count);
