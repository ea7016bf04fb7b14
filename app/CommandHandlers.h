// The handlers that the command table names: each runs one command (or one family of commands) in
// the main frame. Window-side; user-interface thread only.
#pragma once

#include <string>

class CMainFrame;
class wxUpdateUIEvent;

namespace commands
{
// File
void FileNew(CMainFrame& frame, int id);
void FileOpen(CMainFrame& frame, int id);
// File New that keeps the engine's calibration and DC block (no menu item; sent by other windows).
void FileNewKeepSettings(CMainFrame& frame, int id);
// The workspace's own file and the recent files (57616 + entry).
void FileSave(CMainFrame& frame, int id);
void FileSaveAs(CMainFrame& frame, int id);
// Save and Save As have nothing to write while no workspace is open.
void UpdateWorkspaceCommand(CMainFrame& frame, int id, wxUpdateUIEvent& event);
void FileClose(CMainFrame& frame, int id);
void OpenRecentFile(CMainFrame& frame, int id);
void UpdateRecentFile(CMainFrame& frame, int id, wxUpdateUIEvent& event);
void FilePrint(CMainFrame& frame, int id);
void FilePrintPreview(CMainFrame& frame, int id);
// Print, Print Preview and the copies show the active measurement window: off while there is none.
void UpdateViewWindowCommand(CMainFrame& frame, int id, wxUpdateUIEvent& event);
void FilePrintSetup(CMainFrame& frame, int id);
void AppExit(CMainFrame& frame, int id);
// File input: a wave or MP3 file as the engine's live input, and back to the sound card.
void AnalyzeWaveFile(CMainFrame& frame, int id);
void StopWaveFileAnalyzer(CMainFrame& frame, int id);
void UpdateAnalyzeWaveFile(CMainFrame& frame, int id, wxUpdateUIEvent& event);
void UpdateStopWaveFileAnalyzer(CMainFrame& frame, int id, wxUpdateUIEvent& event);
// Stores the path (when not empty) as the file input's file and runs the engine on it. False
// without a file input, or when the file will not open: the input that ran before runs again and a
// message says why.
bool StartWaveFileAnalysis(CMainFrame& frame, const std::string& path);
// Whether an audio file can be analysed; a refused file gets a message naming it and the reason,
// one cut short a warning (and is taken).
bool CheckAudioFile(CMainFrame& frame, const std::string& path);
// Edit: the active measurement window's picture to the clipboard.
void EditCopy(CMainFrame& frame, int id);
// View
void ViewToolbar(CMainFrame& frame, int id);
void UpdateViewToolbar(CMainFrame& frame, int id, wxUpdateUIEvent& event);
void ViewStatusBar(CMainFrame& frame, int id);
void UpdateViewStatusBar(CMainFrame& frame, int id, wxUpdateUIEvent& event);
void ExpertMode(CMainFrame& frame, int id);
void UpdateExpertMode(CMainFrame& frame, int id, wxUpdateUIEvent& event);
// Window
void WindowNew(CMainFrame& frame, int id);
void WindowCascade(CMainFrame& frame, int id);
void WindowTile(CMainFrame& frame, int id);
void WindowArrange(CMainFrame& frame, int id);
// Help and options
void AppAbout(CMainFrame& frame, int id);
void AudioMixer(CMainFrame& frame, int id);
void Language(CMainFrame& frame, int id);
void Preferences(CMainFrame& frame, int id);
// ASIO: shows a generator panel (ids kAsioGenerator1 .. kAsioTestSignal).
void ShowAsioGenerator(CMainFrame& frame, int id);
// Input drivers: the ASIO plug-in (select ASIO, Configure) and the external input library.
void SelectAsio(CMainFrame& frame, int id);
void ConfigureAsio(CMainFrame& frame, int id);
void SelectInputLibrary(CMainFrame& frame, int id);
void ConfigureInputLibrary(CMainFrame& frame, int id);
void UpdateInputMode(CMainFrame& frame, int id, wxUpdateUIEvent& event);
// The measurement settings dialogs.
void Settings(CMainFrame& frame, int id);
void AdvancedSettings(CMainFrame& frame, int id);
void TriggerSettings(CMainFrame& frame, int id);
void ImpedanceSettings(CMainFrame& frame, int id);
void Dsp(CMainFrame& frame, int id);
void AudioMonitor(CMainFrame& frame, int id);
// Microphone calibration files and the reference spectrum.
void MicCalibration(CMainFrame& frame, int id);
void LoadSaveReference(CMainFrame& frame, int id);
void Synchronize(CMainFrame& frame, int id);
// The level logger's "Stop": ends every logging run (also run when a run reached its planned length).
void LoggerStop(CMainFrame& frame, int id);
void UpdateLoggerStop(CMainFrame& frame, int id, wxUpdateUIEvent& event);
// The logger report and the sound power report of the active window (ReportCommands.cpp).
void LoggerReport(CMainFrame& frame, int id);
void SoundPowerReport(CMainFrame& frame, int id);
void UpdateReportCommand(CMainFrame& frame, int id, wxUpdateUIEvent& event);
// The reverberation wizards of the active window: with chirp (32945), impulsive source (32990)
// and interrupted noise (32991) (ReportCommands.cpp).
void ReverbWizard(CMainFrame& frame, int id);
// The directivity measurement of the active window: sweep settings (32934), plot settings (32935),
// save (32980) and load (32979) (PolarCommands.cpp).
void PolarCommand(CMainFrame& frame, int id);
void UpdatePolarCommand(CMainFrame& frame, int id, wxUpdateUIEvent& event);
// The tracking sweeps (32793, 32794, 32888) and the data logger (32795) of the active window
// (SweepCommands.cpp).
void TrackingSweep(CMainFrame& frame, int id);
void UpdateTrackingSweep(CMainFrame& frame, int id, wxUpdateUIEvent& event);
// Measurement presets (33001, 33093, 33100, 33106, 33081, 33088, 33082, 33084), the FFT preset,
// the presets' second phase and FFT layout, the user presets (32848 + n - 1), their "setup", and
// the quick-start panel.
void MeasurementPreset(CMainFrame& frame, int id);
void PresetFft(CMainFrame& frame, int id);
void PresetSecondPhase(CMainFrame& frame, int id);
void PresetFftLayout(CMainFrame& frame, int id);
void UserPreset(CMainFrame& frame, int id);
// A user preset without a file does nothing: its item is disabled until "setup" gives it one.
void UpdateUserPreset(CMainFrame& frame, int id, wxUpdateUIEvent& event);
void PresetsSetup(CMainFrame& frame, int id);
void ShowPanel(CMainFrame& frame, int id);
// Shows the impact-sound panel and brings it to the front.
void ShowImpactSoundPanel(CMainFrame& frame, int id);
// Speech intelligibility: the results of the window's STI evaluation, the signal-to-noise table.
void DisplayStiRasti(CMainFrame& frame, int id);
void StiSignalToNoise(CMainFrame& frame, int id);
// Saving the STI results as text, the STI-PA window and its background noise.
void SaveStiResultsCommand(CMainFrame& frame, int id);
void StipaWindow(CMainFrame& frame, int id);
void StipaBackgroundNoise(CMainFrame& frame, int id);
// --- production test ---
// The production test's settings: which items are tested and the folder of the limit files.
void ProductionTestSettings(CMainFrame& frame, int id);
// The operator's panel and a run of the active measurement window (no menu items: the panel posts
// the run, and the run's end shows the panel again).
void ProductionTestPanel(CMainFrame& frame, int id);
void ProductionTestRun(CMainFrame& frame, int id);
void UpdateStiViewCommand(CMainFrame& frame, int id, wxUpdateUIEvent& event);
// The impulse analyses, reports and measurement-series commands of the active measurement window
// (nothing happens without one), offered to the applications before the window.
void ToImpulseAnalyses(CMainFrame& frame, int id);
void UpdateImpulseAnalysisCommand(CMainFrame& frame, int id, wxUpdateUIEvent& event);
// The real-time analyser and level logger commands: offered to the measurement applications
// before the active measurement window (disabled without one).
void ToApplicationOrView(CMainFrame& frame, int id);
void UpdateApplicationOrViewCommand(CMainFrame& frame, int id, wxUpdateUIEvent& event);
// The active measurement window's own commands (nothing happens without one).
void ToActiveView(CMainFrame& frame, int id);
void UpdateActiveViewCommand(CMainFrame& frame, int id, wxUpdateUIEvent& event);
// --- the reverberation-time assistant, the loudness, attenuation and preset wizards ---
// The wizards of the active window: the reverberation-time assistant (32894), the loudness wizard
// (32946) and the attenuation wizard (32977) (WizardCommands.cpp).
void MeasurementWizard(CMainFrame& frame, int id);
// The preset wizards of the active window (32838, 32840, 32961, 32841, 32843).
void PresetWizard(CMainFrame& frame, int id);
}  // namespace commands
