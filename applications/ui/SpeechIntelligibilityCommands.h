// The speech-intelligibility commands of a measurement window that open the applications'
// dialogs: the results of the window's STI evaluation, and the table of octave-band
// signal-to-noise ratios that correct every STI the program computes.
//
// Threads: user-interface thread only.
#pragma once

class COwnedWindow;
class CSndView;
class CSoundIn;
class wxWindow;

namespace sti_command
{
// "Display STI+RASTI", "STI-PA" and "SNR".
inline constexpr int kDisplayStiRasti = 32824;
inline constexpr int kStipa = 32964;
inline constexpr int kSignalToNoise = 33000;
// "Save STI results" and the live analysis' background noise (asked for by the STI-PA window).
inline constexpr int kSaveStiResults = 32829;
inline constexpr int kBackgroundNoise = 33078;
}  // namespace sti_command

// With a valid STI result of the window: the engine's signal-to-noise set goes into the window's
// evaluator and the results dialog shows it. Otherwise "STI  not available".
void DisplayStiResults(CSndView& view, wxWindow* parent);
// The signal-to-noise table on the engine's set; OK stores the seven bands ("--": no noise).
void EditStiSignalToNoise(CSoundIn& engine, wxWindow* parent);
// With a valid STI result of the window: asks for a text file and writes the evaluator's report
// into it. Otherwise "STI  not available".
void SaveStiResults(CSndView& view, wxWindow* parent);
// Shows or hides the window's STI-PA window (null: the window has none) and starts or stops the
// engine's live analysis with it; starting begins a new measurement.
void ToggleStipaWindow(CSndView& view, COwnedWindow* stipaWindow);
// The background noise the live analysis mixes into its input: on or off, level, wave or MP3
// file. OK stores them and restarts the analysis.
void EditStipaBackgroundNoise(CSoundIn& engine, wxWindow* parent);
