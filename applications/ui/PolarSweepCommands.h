// The directivity commands of a measurement window ("Plug-Ins > Polar / Directivity"): the sweep
// settings (which start the sweep on a worker thread), the plot settings (which show the polar
// diagram at a frequency), and the saving and loading of ".plr" files. The window keeps its
// settings and results in its polar state; the sweep runs as the window's report job.
//
// Threads: user-interface thread, except the sweep, which runs on its job's thread and reaches the
// window only through the measurement host and a posted completion.
#pragma once

#include "applications/PolarSweep.h"
#include "applications/WizardJob.h"

class CSndView;

// The commands' ids.
inline constexpr int kPolarSweepSettingsCommand = 32934;
inline constexpr int kPolarPlotSettingsCommand = 32935;
inline constexpr int kPolarSaveCommand = 32980;
inline constexpr int kPolarLoadCommand = 32979;

// What a window keeps of its directivity measurement besides the sweep settings, which its view
// settings hold.
class CPolarWindowState : public CSndView::CPolarState
{
public:
    CPolar_sweep_results m_results;
    // The results from before the running sweep: they come back when it measures no angle, so that
    // a sweep whose turntable fails at once loses nothing (held only while a sweep runs).
    CPolar_sweep_results m_before;
};

// The window's polar state, made on first use.
CPolarWindowState& PolarStateOf(CSndView& view);
// True while the window's directivity sweep runs.
bool IsPolarSweepRunning(const CSndView& view);

void OnPolarSweepSettings(CSndView& view, const MeasurementHostFactory& factory);
void OnPolarPlotSettings(CSndView& view);
void OnPolarSave(CSndView& view);
void OnPolarLoad(CSndView& view);
// The end of a sweep on the window's thread: the polar diagram of channel 0 and the message.
void OnPolarSweepFinished(CSndView& view, const PolarSweepOutcome& outcome);
// Fills the window's polar data from its results (all channels, or channel 0 only).
void FillPolarCurves(CSndView& view, bool allChannels);
