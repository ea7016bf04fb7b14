// CSndView: the measurement window. Every window shows the live analysis of the one engine through
// its own plot and keeps its display state in one settings slot of the workspace document. This
// class holds the window's logic; the window toolkit's view window (view/ui) hands it timers,
// commands and paint requests and draws what it asks for.
//
// SndView.cpp: construction, slot, initial update, Start/Stop/Reset, the processing flag and the
// operations on all windows. SndViewModes.cpp: view modes and the analyser-mode commands.
// SndViewDisplay.cpp: timers, refresh and curve set-up. SndViewAxes.cpp: axes, titles, units and
// the status bar.
//
// Threads: user-interface thread only. The engine's analysis thread writes the display buffers
// that the plot reads under the engine's display lock; the two event counters are atomics that
// worker threads poll.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "display/AnnotationList.h"
#include "display/Impulse3DView.h"
#include "display/Plot.h"
#include "display/ThreeDWindow.h"
#include "display/settings/AxisProp.h"
#include "dsp/FloatMatrix.h"
#include "dsp/RoomAcoustics.h"
#include "dsp/StiEvaluator.h"
#include "dsp/ThdResults.h"
#include "view/CustomPlot.h"
#include "view/DisplayProperties.h"
#include "view/ImpulseResponse.h"
#include "view/Mp3Conversion.h"
#include "view/ParamViewManager.h"
#include "view/ProdTestViewState.h"
#include "view/Readouts.h"
#include "view/RemoteCommand.h"
#include "view/ResultTexts.h"
#include "view/ViewFrame.h"

class CSigGen_settings;
class CSoundIn;
class CTonalityAnalyzer;
class CInputMixerBase;
class CViewDocument;
class CViewFrame;
class CViewSettings;
class CViewWindow;
struct OverlayDataBlock;
class CFileAnalysisJob;
class CFileAnalysis;
class CLevelLoggerPort;
class CFloatMatrix;
class CJobMessageTarget;
class CStatisticsJob;

namespace gfx
{
class Canvas;
}

// Command identifiers of the measurement window.
namespace view_command
{
inline constexpr int kMeasurementsCurve1 = 32811;
inline constexpr int kMeasurementsCurve2 = 32830;
inline constexpr int kResetZoom = 33032;
inline constexpr int kStart = 33029;
inline constexpr int kStop = 33030;
inline constexpr int kReset = 33031;
inline constexpr int kFftAnalyzer = 33033;
inline constexpr int kMls = 33034;
inline constexpr int kOscilloscope = 33035;
inline constexpr int kBarGraph = 33036;
inline constexpr int kImpedance = 33037;
inline constexpr int kSpectrogram = 33038;
inline constexpr int kDistortion = 33039;
inline constexpr int kPeak = 33040;
inline constexpr int kAverage = 33041;
inline constexpr int kIntermodulation = 33042;
inline constexpr int kDualChannel = 33043;
inline constexpr int kYAutoScale = 33044;
inline constexpr int kResetMeasurements = 33045;
inline constexpr int kLinLogX = 33046;
inline constexpr int kRoomAcoustics = 33049;
inline constexpr int kWowAndFlutter = 32844;
// The result windows: the "Results" table of the curves or of the markers.
inline constexpr int kShowResults = 32835;
inline constexpr int kShowMarker = 32942;
inline constexpr int kResetAllViews = 33090;
inline constexpr int kDisplayProperties = 32783;
// The "Plug-Ins" analyses of the live input.
inline constexpr int kTonality = 32931;
inline constexpr int kLoudness = 32833;
inline constexpr int kSpecificLoudness = 32889;
inline constexpr int kVectorscope = 32873;
inline constexpr int kTimeCorrelation = 32836;
inline constexpr int k3dViewer = 32812;
// The waterfall of the held impulse response, and the waterfall settings.
inline constexpr int kWaterfallStartStop = 32816;
inline constexpr int kWaterfallSettings = 32832;
// File > "Audio recorder": starts and stops the recording of the input.
inline constexpr int kAudioRecorder = 33210;
inline constexpr int kLevelMonitor = 32870;
// The toolbar's start of a monitored measurement.
inline constexpr int kMonitoredMeasurement = 33087;
// The level logger's "Start", which the main window runs.
inline constexpr int kLoggerStart = 33075;
// The "Phonetogram" menu.
inline constexpr int kPhonetogram = 32973;
inline constexpr int kPhonetogramLoad = 32975;
inline constexpr int kPhonetogramSave = 32976;
inline constexpr int kPhonetogramSingleTones = 32981;
inline constexpr int kPhonetogramFast = 32982;
inline constexpr int kPhonetogramSettings = 32983;
inline constexpr int kPhonetogramDeleteLastTone = 32985;
inline constexpr int kChannel1 = 32962;
inline constexpr int kChannel2 = 32963;
inline constexpr int kSmoothing = 32970;
// Whether a command's button and menu item are a toggle that shows its state (IsCommandChecked).
bool IsToggleCommand(int id);

inline constexpr int kAddParamView = 32875;
inline constexpr int kAlignParamViews = 32957;
// The level monitor with four parameter windows (LEQ, SPL, C peak, time); posted by the presets.
inline constexpr int kLeqPreset = 32958;
inline constexpr int kLeqPreset100 = 32959;
inline constexpr int kLinkFrequencyFactor = 32923;
inline constexpr int kLinkFrequencyDiff = 32924;
inline constexpr int kLinkVolume = 32967;
inline constexpr int kOutputMatrix = 32994;
inline constexpr int kGeneratorLevel = 32995;
inline constexpr int kCustomReport = 32947;
inline constexpr int kCalibrateLevels = 32998;
inline constexpr int kTrackingLevel = 32996;
// Quick calibration against an acoustic calibrator (posted by the presets while uncalibrated).
inline constexpr int kQuickCalibration = 32925;
// Plug-Ins: the input's VST chain and the pulse histograms.
inline constexpr int kVst = 32933;
inline constexpr int kHistogramMode = 32921;
inline constexpr int kHistogramConfig = 32922;
inline constexpr int kHistogramOn = 33238;
// Overlays.
inline constexpr int kSetAsOverlay = 32869;
inline constexpr int kConfigOverlays = 32868;
inline constexpr int kLoadOverlayText = 33002;
inline constexpr int kSaveOverlayText = 33005;
inline constexpr int kDynamicOverlay = 33003;
inline constexpr int kAutoLoadLimits = 33004;
inline constexpr int kFirstOverlayToggle = 32858;    // to 32867
inline constexpr int kFirstOverlaySnapshot = 33007;  // to 33011
inline constexpr int kCopyCurve = 32950;
inline constexpr int kPasteCurve = 32951;
// Settings files.
inline constexpr int kLoadConfig = 32916;
inline constexpr int kSaveConfig = 32917;
inline constexpr int kSaveState = 32882;
// The plot's right-click menus and the legend.
inline constexpr int kUndoZoom = 32901;
inline constexpr int kRedoZoom = 32902;
inline constexpr int kResizeAxis = 32895;
inline constexpr int kSetMarker = 32897;
inline constexpr int kClearMarker = 32898;
inline constexpr int kAddLabel = 32954;
inline constexpr int kAddLine = 32956;
inline constexpr int kSetTo0dB = 32896;
inline constexpr int kSetPeakTo0dB = 32927;
inline constexpr int kLegend = 32918;
inline constexpr int kHideLegend = 32919;
inline constexpr int kResetCurveNames = 32920;
inline constexpr int kSetAsReference = 32949;
inline constexpr int kExcludeArea = 33083;
inline constexpr int kTriggerSettings = 32834;
inline constexpr int kChannelConfiguration = 32837;
// "Plug-Ins > Impulse response": the window's own impulse response and its eight plots.
inline constexpr int kUseCurrentMeasurement = 32825;
inline constexpr int kLoadImpulse = 32826;
inline constexpr int kSaveImpulseText = 32827;
inline constexpr int kSaveImpulseWav = 32943;
inline constexpr int kImpulseAutoUpdate = 32944;
inline constexpr int kUnloadImpulse = 32831;
inline constexpr int kPlotImpulse = 32846;
inline constexpr int kPlotFreqResponse = 32880;
inline constexpr int kPlotPhaseResponse = 32879;
inline constexpr int kPlotEnergyTime = 32936;
inline constexpr int kPlotEnergyDecay = 32937;
inline constexpr int kPlotStepResponse = 32938;
inline constexpr int kPlotReverbVsFrequency = 32941;
inline constexpr int kPlotGroupDelay = 32940;
// The impulse's signal type and the narrow-band analysis of its curves; the copy to another window.
inline constexpr int kCopyImpulse = 32939;
inline constexpr int kSignalType = 32992;
inline constexpr int kNarrowBandAnalysis = 32984;
// The view mode (256..263) a plot command switches, or 0 for another command.
int ImpulsePlotCode(int id);
// The "DSP" menu: filters the engine applies to every input channel.
inline constexpr int kNotch1kHz = 32797;
inline constexpr int kDcBlock = 32874;
inline constexpr int kIdFilter = 33091;         // "ID", in the German menu only
inline constexpr int kFirstFreeFilter = 32906;  // "Filter #1" to "Filter #10"
inline constexpr int kFreeFilters = 10;
inline constexpr int kHumFilter = 32965;
inline constexpr int kRiaaFilter = 32883;
inline constexpr int kChannelDelay = 32999;
inline constexpr int kThirdOctaveFilterbank = 32814;
inline constexpr int kOctaveFilterbank = 32818;
inline constexpr int kDemodulator = 32968;
inline constexpr int kMusicalNotes = 32806;
// Sweep results: plots, copy, the measurement archive, and the data export.
inline constexpr int kPlotResults = 32871;
inline constexpr int kPlotHarmonics = 32960;
inline constexpr int kCopyResults = 32932;
inline constexpr int kSaveResults = 32900;
inline constexpr int kLoadResults = 32899;
inline constexpr int kExportData = 32817;
// The page settings of the printout.
inline constexpr int kPageSettings = 57605;
// Intermodulation and reverberation settings.
inline constexpr int kIntermodulationSettings = 33099;
inline constexpr int kReverbConfigure = 32893;
// The MLS impulse response's energy decay with its bands' decay times (the engine's analyser mode
// 36): two menu items, one switch.
inline constexpr int kReverbTimeMls = 32799;
inline constexpr int kEnergyDecay = 32891;
}  // namespace view_command

// Mouse flags the view's mouse handlers take.
namespace view_mouse
{
inline constexpr unsigned kLeftButton = 1;
inline constexpr unsigned kRightButton = 2;
inline constexpr unsigned kShift = 4;
inline constexpr unsigned kControl = 8;
}  // namespace view_mouse

// The keys the view's keyboard handling knows.
enum class ViewKey
{
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    Delete,
    Shift,
    Other,
};

// The last finished tonality evaluation of a window, as its text and markers show it.
struct CTonalityResult
{
    bool hasData = false;
    int adjustment = 0;
    double lowestFrequency = 0.0;
    double highestFrequency = 0.0;
    double lineSpacing = 0.0;
    double levelDifference = 0.0;
    double uncertainty = 0.0;
    std::vector<float> tones;
    std::vector<float> bandLower;
    std::vector<float> bandUpper;
};

// The message the toolbar's smoothing list sends with its selection.
inline constexpr unsigned kMsgSmoothingSelected = 0x40C;
// The values of the smoothing list's entries: off, the n of 1/n-octave smoothing, and "other"
// (smoothing on, width kept).
inline constexpr std::array<int, 9> kSmoothingValues = {-1, 1, 3, 6, 10, 12, 24, 32, 1024};

// Sums a power spectrum of `power.size()` bins (0 … rate / 2) over the third-octave bands whose
// edges lie within lowest … highest; the bands' nominal centres and sums go to `centres` and `sums`
// (at most as many as both hold). Bins above the spectrum are not read. Returns the band count.
int SumThirdOctaveBands(std::span<float> centres, std::span<float> sums, std::span<const float> power,
                        double rate, double lowest, double highest);

// Number of decimals for a readout value: 4 up to 1, 3 up to 10, 2 up to 100, 1 up to 1000, else 0.
int DecimalsForValue(double value);
// Bits 1 to 4 of a window's sweep plot options: the x quantity of a level-sweep plot (0 dB, 1 V, 2 W).
int SweepXQuantity(int sweepPlotOptions);

// The level log of a ".wave" file's analysis, which the application makes: a level logger for the
// analysis's first channel, then the logged data set and a picture of the level over time.
class CWaveLevelLog
{
public:
    virtual ~CWaveLevelLog() = default;
    // The logger the analysis is prepared with.
    virtual CLevelLoggerPort* GetLogger() = 0;
    // Starts logging for the prepared analysis; false when the logger cannot log it.
    virtual bool Start(CFileAnalysis& analysis) = 0;
    // Ends the log: the data set to dataPath and, with blocks logged, the picture to picturePath.
    virtual void Finish(const std::string& dataPath, const std::string& picturePath) = 0;
};
using WaveLevelLogFactory = std::function<std::unique_ptr<CWaveLevelLog>()>;

class CSndView
{
public:
    static constexpr std::uint32_t kViewTag = 7967715;
    static constexpr int kAuxiliaryPlots = 4;
    static constexpr int kOverlayPlots = 10;
    static constexpr int kImpulsePlotFlags = 8;
    static constexpr int kDefaultRefreshMs = 100;
    // A level below this (dB) is silence's, no level a curve shows: the readouts and the tables
    // read "no value" there.
    static constexpr double kNoValueDb = -300.0;
    // Timers.
    static constexpr int kTimerRefresh = 1;
    static constexpr int kTimerStartup = 2;
    static constexpr int kTimerProgress = 3;
    static constexpr int kTimerRestart = 10;
    static constexpr int kTimerWaterfallRestart = 12;
    static constexpr int kTimerQuickStart = 253;
    static constexpr int kTimerMp3 = 256;
    static constexpr const char* kTimerWarning = "Not enough timers available for this window.";
    static constexpr const char* kMonoFileMessage = "This is a mono file";
    // The maker's address printed above printed plots and exported pictures.
    static constexpr const char* kMakerAddress = "www.halvek.example";
    // Size of exported pictures.
    static constexpr int kExportWidth = 750;
    static constexpr int kExportHeight = 450;
    // A window that shows bands shows the level monitor's frequency range (the band limits of the
    // engine's band analysers) with a margin: from 0.9 x its lower end to 1.1 x its upper end.
    static constexpr double kBandRangeBelow = 0.9;
    static constexpr double kBandRangeAbove = 1.1;
    // Event counters that worker threads wait on.
    static constexpr int kEventAutoScale = 16;
    static constexpr int kEventRefresh = 200000;

    CSndView(CViewDocument& document, CSoundIn& engine);
    ~CSndView();
    CSndView(const CSndView&) = delete;
    CSndView& operator=(const CSndView&) = delete;

    // The window the view draws in (null while it has none).
    void SetWindow(CViewWindow* window) { m_pWindow = window; }
    CViewWindow* GetWindow() const { return m_pWindow; }

    // --- core ---------------------------------------------------------------------------------
    // The first call takes a settings slot; every call sets the timers.
    void OnInitialUpdate();
    void OnUpdate(CSndView* sender, long hint);
    void OnActivateView(bool activate);
    void OnSize();
    // Paints the plot; false (nothing painted) while the engine's processing flag is clear.
    bool OnDraw(gfx::Canvas& canvas, const PlotRect& rect);
    // Sets up the curves before a paint.
    void PrepareDrawing();
    // The final paint of the plot into the rectangle.
    void PaintPlot(gfx::Canvas& canvas, const PlotRect& rect);
    // The plot's background colours by the engine's "Color mode background".
    void ApplyColorMode();
    // Printing: the plot's frame is built anew for the page; the rendering flag ends with the job.
    void OnBeginPrinting();
    void OnEndPrinting();

    void OnStart();
    // A running measurement goes on after its display changed, with its figures (its time, its
    // levels); a bar graph that needs the analyser's bands in another resolution starts afresh.
    void ResumeMeasurement();
    void OnStop();
    void OnReset();
    void OnResetMeasurements();
    void OnResetAllViews();
    long OnRestartAfterWizard();

    void PauseProcessing();
    void ResumeProcessing();
    bool IsProcessingPaused() const;
    void InvalidateAllViews();

    // Runs a command of the window; false for a command it does not know.
    bool OnCommand(int id);
    // The check mark of a command's button.
    bool IsCommandChecked(int id) const;
    // False for a command whose button only shows a state the window cannot change by it.
    bool IsCommandEnabled(int id) const;

    // --- option commands -----------------------------------------------------------------------
    // Options > Channel configuration (SndViewChannels.cpp): the Channel Matrix on the window's
    // channel records; after OK the records, the engine's channel records and the first two
    // curve styles follow, and the display restarts.
    void OnChannelConfiguration();
    // A new parameter window; the windows lined up right of the plot's left margin.
    void OnAddParamView();
    void OnAlignParamViews();
    // The LEQ set-up: the level monitor on (started with `monitorMode`, 1 or 100, when it was off),
    // then four green parameter windows for LEQ, SPL, C peak and the measurement time, aligned.
    void OnLeqPreset(int monitorMode);
    // Writes the parameter windows into the window's settings slot (before a workspace is stored).
    void SaveParamViews();
    CParamViewManager& GetParamViews() { return m_paramViews; }
    // Couples the generators' frequencies by a fixed offset (diff) or ratio (factor); the same
    // command again ends the coupling.
    void OnLinkFrequencyDiff();
    void OnLinkFrequencyFactor();
    // The linked generators' volume slider (modal, -85..+35 dB); each change arrives as message
    // WM_USER+11 (value x lParam in wParam) and is stored; nothing is taken back when it closes.
    void OnLinkVolume();
    int OnLinkVolumeValue(std::int64_t wParam, std::int64_t lParam);
    double GetLinkVolume() const { return m_dLinkVolume; }
    // The engine's generator "Level" window (made once, shown) and the output matrix dialog on a
    // copy of the engine's matrix (taken back on OK).
    void OnGeneratorLevel();
    void OnOutputMatrix();
    void OnCustomReport();
    void OnCalibrateLevels();
    void OnTrackingLevel();
    // Makes the first channel's present level read the calibrator's reference level (one offset
    // for all channels), optionally kept in the user's "default.cal".
    void OnQuickCalibration();
    // Plug-Ins > Histogram: On switches the first histogram (which drives both) and shows its
    // curves in place of the spectrum; Mode chooses the curve of both; Config sets the capture time
    // of both and the first one's auto scale factor.
    void OnHistogramOn();
    void OnHistogramMode();
    void OnHistogramConfig();
    // Plug-Ins > VST: the input's plug-in chain dialog.
    void OnVst();
    // The readings of the channels' last published blocks: RMS, peak and maximum minus minimum.
    CCalibrationReading::Source ChannelReadings();
    // The engine's channel scales in dB, and what follows a calibration that changed any of them
    // (given the scales before): the running statistics start afresh and the y axis moves with the
    // first channel's new units.
    std::vector<double> EngineChannelScales();
    void AfterCalibration(const std::vector<double>& before);
    // Levels gathered before a calibration are in other units: the running figures of the engine
    // and of every window's own windows start afresh, and every window's level unit names the new
    // units.
    void RestartFiguresInNewUnits();
    // Every change of the engine's calibration offset goes through here: the engine takes it, and
    // when the levels come in other units from now on, the figures restart in them.
    void ApplyCalibrationOffset(bool on, double offsetDb);
    // A level display (dB) shows the range around a calibrated level of `reference` dB that a
    // calibration to it shows: 0.3 to 1.3 times the reference (-5..5 dB at 0).
    void FitLevelAxisToCalibration(double reference);
    // Empties the custom plot before a wizard fills it: its range reset, no points and curves, no
    // titles, x step and axis markers cleared.
    void ResetCustomPlot();
    CCustomPlot& GetCustomPlot() { return m_customPlot; }
    // The smoothing list's selection: its text among the list's entry names (unknown: entry 0).
    long OnSmoothingSelected(const std::string& text, const std::vector<std::string>& names);
    // The entry the smoothing list should show when it shows `current`: the engine's smoothing,
    // or `current` itself when that entry's value already matches.
    int SmoothingListEntry(int current) const;
    // Makes the main frame's smoothing list follow the engine.
    void UpdateSmoothingList();

    // --- view modes ----------------------------------------------------------------------------
    int GetViewMode() const;
    void SetViewMode(int code);
    int ResetViewFlags();
    bool IsFrequencyAxis() const;
    bool IsTimeAxis() const;
    bool IsSweepResultMode() const;
    // Whether the lines of the first channels (one per pulse histogram) carry the pulse histogram
    // (its counts as fractions, or its differentiated block) in place of the windowed spectrum.
    bool ShowsPulseHistogram() const;
    void ClearImpulsePlotFlags();
    // The level course the logger time display shows: this window's own time series of the first
    // input channel's logger, by the window's logger selection, as it was last filled. Each window
    // keeps its own, so that two windows show two selections of one run side by side, and a
    // command or report that works on the logger's series leaves the windows' courses alone.
    const CFloatMatrix* GetLoggerCourse() const;
    // Fills the course anew from the logger's run by the window's selection (empty without a
    // logger or a run). The logger is reached through the engine, not through the band analyser
    // that feeds it: a run loaded before the input was ever opened has no analyser to be reached
    // through. The logger's own series is filled with the same selection.
    void FillLoggerCourse();
    // --- the impulse response (SndViewImpulse.cpp) ----------------------------------------------
    static constexpr const char* kTakeImpulseMessage =
        "Please set the analyzer to impulse response measurement.";
    static constexpr const char* kWriteErrorMessage = "Error occured while writing";
    static constexpr const char* kOnlyOneWindowMessage = "There is only one window.";
    static constexpr const char* kTextNoNumberMessage =
        "The file \"%s\" holds no number: an impulse response in text form is one number per line.";
    static constexpr const char* kTextNotFiniteMessage =
        "The file \"%s\" cannot be read as an impulse response: it holds a value that is not a finite "
        "number (\"nan\", \"inf\" or beyond the range of a sample).";
    // LoadImpulseFromText's result for a text that holds a value that is not a finite number.
    static constexpr int kTextNotFinite = -2;
    // Takes the engine's current time signal or impulse response (view modes 1 and 4 only; else
    // the message) as channel 0 with the signal type.
    void TakeImpulseFromMeasurement(int signalType);
    // Reads a WAVE or MP3 file (at most CImpulseResponse::kMaxFrames frames; the rest is not read)
    // as the window's impulse response, which the engine's decay analysis then takes. Returns the
    // frames read, or -1 with the held response unchanged when the file cannot be read or holds no
    // samples (told to the user unless quiet), or 0 with the held response unchanged when the user
    // cancelled the read (a long read shows its progress with a Cancel button, see LongLoad.h).
    int LoadImpulseFromAudioFile(const std::string& path, bool quiet);
    // Reads the text form (one channel at the analyser's rate). Returns the values read, or the
    // non-positive count of the file (-1: no file; kTextNotFinite: a value is not a finite number)
    // with the held response unchanged, silently.
    int LoadImpulseFromText(const std::string& path);
    // Loads a file by its extension (letter case ignored: "wav" and "mp3" as audio, "txt" as
    // text), then, when an impulse is held, tells what was loaded, switches the window's channels
    // to the impulse's and shows the impulse plot. False when nothing was loaded (a file that could
    // not be read is told).
    bool LoadImpulseFile(const std::string& path);
    // A ".wave" file: its whole-file analysis, with the level log the application makes, writes the
    // log's data set beside the file (extension "stat") and its level picture kWaveLevelPicture in
    // the configuration folder. False when the file could not be read or the user cancelled the
    // analysis (then nothing is written).
    bool AnalyseWaveLevels(const std::string& path);
    static constexpr const char* kWaveLevelPicture = "wave_levels.png";
    static void SetWaveLevelLogFactory(WaveLevelLogFactory factory);
    // A mono WAVE file of channel 0 scaled to a peak of 0.9999 (the held impulse stays as it is),
    // at the impulse's rate and the program's recording bits. 0, or -1 (and the message).
    int SaveImpulseAsWave(const std::string& path);
    // The analysis length of channel 0 (the zeros after the frames included) as text. 0, or -1
    // (and the message) when the file cannot be written or a value could not be written.
    int SaveImpulseAsText(const std::string& path);
    void CopyImpulseFrom(const CImpulseResponse& other);
    void ShowNoImpulseMessage();
    void OnUseCurrentMeasurement();
    void OnLoadImpulseFile();
    void OnSaveImpulseText();
    void OnSaveImpulseWav();
    void OnAutoUpdate();
    void OnUnloadImpulse();
    // "Signal Typ": OK stores the type and gives the impulse a new id.
    void OnSignalType();
    // "Copy": another window of the workspace, chosen by its number, takes a copy of the impulse.
    void OnCopyImpulse();
    // Lets the user choose another window of the workspace under the prompt (null: none, or
    // cancelled; with no other window "There is only one window.").
    CSndView* SelectOtherView(const std::string& prompt);
    // "Narrow band analysis": OK stores the band kind and centre, and the curves are computed anew.
    void OnNarrowBandAnalysis();
    // One of the eight plot toggles, by its view mode (256..263).
    void OnImpulsePlot(int code);
    // Makes the derived curves and figures stale (every new impulse).
    void ResetImpulseCache();
    const CImpulseResponse& GetImpulse() const { return m_impulse; }
    CImpulseResponse& GetImpulse() { return m_impulse; }
    // --- the window's background job (SndViewJobs.cpp) ------------------------------------------
    // At most one job runs at a time, on a thread of its own below normal priority. It reaches the
    // window only through the remote-command senders and CallOnWindowThread, and it is stopped and
    // waited for before the window goes. Kinds: 2 waits for the first redraw and scales y, 3 the
    // impulse analysis report, 4 the energy-decay report, 5 the octave energy-decay overlays.
    static constexpr int kJobAutoScale = 2;
    static constexpr int kJobImpulseReport = 3;
    static constexpr int kJobEnergyDecayReport = 4;
    static constexpr int kJobOctaveDecay = 5;
    // The longest wait of kind 2 for the first redraw: 2000 steps of 10 ms.
    static constexpr int kJobRedrawSteps = 2000;
    static constexpr int kJobRedrawStepMs = 10;
    using JobWork = std::function<void(CSndView& view)>;
    // Runs `work` as job `kind`. When a job runs nothing starts and the busy flag's value (1) comes
    // back; else 0.
    int StartJob(int kind, JobWork work);
    // Kind 2: the first redraw waited for, then the y axis scaled automatically.
    int StartAutoScaleJob();
    // Asks a running job to stop and waits for its thread (user-interface thread).
    void StopJob();
    // StopJob, and the statistics and file-analysis jobs stopped and waited for as well (before the
    // window goes: their completion messages would come to it).
    void StopAllJobs();
    bool IsJobRunning() const { return m_bJobBusy.load() != 0; }
    int GetJobKind() const { return m_nJobKind.load(); }
    bool IsJobStopRequested() const { return m_bJobStop.load(); }
    // From a job: runs the call on the window's thread and returns after it; false when it did not
    // run (a stop was requested, or the window's thread is gone).
    bool CallOnWindowThread(const std::function<void()>& call);
    // From a job: sleeps (cut short by a stop request); false once a stop is requested.
    bool JobSleep(int milliseconds);
    // From a job: makes the derived curves stale (MarkImpulseCurvesStale) and waits in 20 ms steps
    // until the window has computed them for the held impulse again (WaitForImpulseCurves). 0, or
    // -1 when the time ran out or a stop came.
    static constexpr int kRecomputeStepMs = 20;
    void MarkImpulseCurvesStale();
    int WaitForImpulseCurves(int timeoutMs);
    // The measurement-series statistics and the wave-file analysis run as background jobs of the
    // window (made when first needed); their completion messages come back to it.
    CStatisticsJob& GetStatisticsJob();
    CFileAnalysisJob& GetFileAnalysisJob();
    bool IsFileAnalysisRunning() const;
    // The job's completion message on the window's thread (0x40E statistics, 0x412 file analysis).
    long OnJobMessage(unsigned int message, void* job);
    long OnStatisticsDone(CStatisticsJob& job);
    long OnFileAnalysisDone(CFileAnalysisJob& job);
    static constexpr const char* kStatisticsDoneMessage =
        "Auswertung beendet. Die Ergebnisse wurden in die Datei %s geschrieben.";
    static constexpr const char* kFileAnalysisDoneMessage = "Auswertung beendet. Dauer %ss";
    // The done message for an analysis that took elapsedSeconds; the time's unit appears once
    // ("Dauer 2.22µs", "Dauer 1.50s").
    static std::string FileAnalysisDoneText(double elapsedSeconds);
    // The folder and name of the report a job writes.
    std::string m_strReportFolder;
    std::string m_strReportName;
    // The STI and RASTI evaluation of the held impulse; m_dImpulseSti is its STI.
    CStiEvaluator m_stiEvaluator;
    // --- curves derived from the impulse response (SndViewImpulseCurves.cpp) ---------------------
    static constexpr const char* kImpulseMemoryMessage = "Not enough memory to show the impulse response.";
    // Before every redraw in an impulse plot mode: the selected curve of every channel and, when
    // anything changed, the room-acoustic figures of every channel.
    void ComputeImpulsePlot();
    bool IsImpulseCacheStale() const;
    // The fitted decay line and its two level markers over the energy-decay plot.
    void DrawDecayRegressionLines(gfx::Canvas& canvas);
    // What the derived curves were last computed for. The report jobs change `id` to force a
    // recomputation and wait until it equals the impulse's id again.
    struct ImpulseCacheKey
    {
        int id = 0;
        int mode = 0;
        int fftLength = 0;
        int windowType = -1;
        int start = 0;
        int length = 0;
        int smoothing = 0;
        double levelStart = 0.0;
        double levelEnd = 0.0;
        int points = 0;
        double timeWindow = 0.0;
        double bandLow = 0.0;
        double bandHigh = 0.0;
        int signalType = 0;
        int bandMode = 0;
        double bandCentre = 0.0;
        double rate = 0.0;
        bool operator==(const ImpulseCacheKey& other) const;
    };
    ImpulseCacheKey m_impulseKey;
    // The narrow-band analysis of the impulse plots (0 off, 1 octave, 3 third octave) at a band
    // centre, and whether the octave and third-octave figures are evaluated.
    int m_nBandMode = 0;
    double m_dBandCentre = 1000.0;
    int m_bPerBandEvaluation = 1;
    // The rate of the held impulse response, else the analyser's: the rate its curves are
    // computed at.
    double GetImpulseRate() const;
    // What a person reads where the band (kind 1 or 3 at centre) has no filter at `rate`; `kept`:
    // the window keeps the band it had, else it shows the whole response.
    static std::string NoBandFilterMessage(int kind, double centre, double rate, bool kept);
    // A narrow band without a filter at the held response's rate (a response of another rate than
    // the band was chosen at): the band analysis is switched off, the curves are computed anew
    // for the whole response and the user is told. True when it was.
    bool DropBandWithoutFilter();
    void OnFftAnalyzer();
    void OnMlsMeasurement();
    void OnEnergyDecay();
    void OnOscilloscope();
    void OnBarGraph();
    void OnImpedance();
    void OnSpectrogram();
    void OnDistortion();
    void OnIntermodulation();
    void OnPeak();
    void OnAverage();
    void OnDualChannel();
    void OnLinLogX();
    // Shows or hides the curve of channel 0 or 1.
    void OnToggleChannel(int channel);

    // --- plug-in analyses (SndViewTonality.cpp) ---------------------------------------------------
    void OnTonality();
    void OnLoudness();
    void OnSpecificLoudness();
    // The loudness views analyse through a Hamming window: entering one keeps the window the user
    // had, leaving it (any change of view mode) gives that window back unless the user chose
    // another meanwhile.
    void UseLoudnessWindow();
    void RestoreWindowAfterLoudness();
    // "Vectorscope": edits the window's vectorscope settings; the plot draws it while active.
    void OnVectorscope();
    // "Time correlation": the engine shows the cross-correlation of the first two channels (the
    // autocorrelation with one) over the time lag, from rectangular, unweighted blocks.
    void OnTimeCorrelation();
    // The 3D waterfall of the live spectrum: "3D viewer" switches it on and off (also the window's
    // close request); the window's double click saves its picture in the "Screenshots" folder.
    void On3DViewer();
    void Close3DViewer();
    int On3DScreenshotRequest();
    // 1 pauses the 3D window around a modal dialog or an input restart, 0 resumes; returns the
    // window's pause count, or 0 without a window.
    static int Pause3DViewer(int pause);
    // The logo picture of the 3D window's side wall stands in the program folder: 1, else -1.
    static int CheckLogoImage();
    bool Is3DViewerOpen() const { return m_b3DWindowOpen; }
    // "3D waterfall Start/Stop": the 3D window on the held impulse response (cumulative decay or
    // sliding window), opened and closed; ignored while the live 3D viewer runs.
    void ToggleWaterfall();
    // "Settings": the waterfall ranges and the 3D time range, asked until they can be used; an open
    // waterfall starts again 200 ms later with the camera where it was.
    void OnWaterfallSettings();
    // The impulse plot's time range (seconds): a changed range becomes the plot's 3D time range,
    // the time-signal feed runs again, and the 3D window reads its ranges anew.
    void SetImpulseTimeRange(double startTime, double endTime);
    // --- the audio recorder (SndViewRecorder.cpp) ------------------------------------------------
    // Records the channels whose "Active" flag is set to path: 0, or -1 (told to the user) when no
    // channel is active or the file cannot be created.
    int StartRecorder(const std::string& path);
    // Ends the recording and hides the recorder window; 0.
    int StopRecorder();
    // Ends the recording with its file finished (the window's part is left to the caller).
    void EndRecording();
    // The menu command: asks for a file in the "Waves" folder and starts, or stops a recording.
    void OnAudioRecorder();
    // The recorder window's time, and a recording that failed on its way ended and told (timer 3).
    void WatchRecorder();
    // Timer 256 of the first window: the next finished recording to MP3.
    void ConvertRecordings();
    // "Level monitor" (keep 0) and the monitored measurement's set-up (keep 1): mode 1 shows the
    // dialog; modes 0 and 100 switch the monitor on without it (SndViewLevelMonitor.cpp).
    void LevelMonitorSetup(int mode, int keep);
    // The toolbar's monitored measurement: the set-up of the window whose monitor is on (this one
    // first, else the first other window of the document, else this one), and in a monitoring
    // window the question whether the logger starts now.
    void OnMonitoredMeasurement();
    bool IsLevelMonitorOn() const;
    // Stored with each measurement of the monitor (the dialog's "Spektrum speichern").
    int m_bStoreSpectrum = 1;
    // --- the phonetogram (SndViewPhonetogram.cpp) -----------------------------------------------
    // Switches the phonetogram off, or on with the microphone's capture volume full, the analysis
    // it needs and one parameter window with the level.
    void OnPhonetogram();
    // Loads (the window then shows the phonetogram) or saves a ".ptg" file; a file that cannot be
    // read or written is told.
    void OnPhonetogramFile(bool save);
    void OnPhonetogramSettings();
    void SetPhonetogramCaptureVolume();
    // Hands the plot the phonetogram's points (or, in the single-tone mode, its two background
    // markers and its tones) as x and y arrays.
    void SetupPhonetogramCurve();
    std::vector<float> m_afPhonetogramX;
    std::vector<float> m_afPhonetogramY;
    // The pitch window (cents from the nearest semitone, -100 .. 100) and the display window (the
    // newest pitch over the phonetogram's frequency axis) show the newest voice point.
    void UpdatePhonetogramWindows();
    MeterState m_phonetogramPitch;
    MeterState m_phonetogramDisplay;
    // The display: 0 all points as they come ("Schnelle Anzeige"), 1 single tones ("Einzeltöne").
    int m_nPhonetogramDisplayMode = 0;
    // The mixer whose capture volume the phonetogram sets; null: the input mixer of the device.
    CInputMixerBase* m_pPhonetogramMixer = nullptr;
    // While tonality is on and no run is in progress: takes the finished run's result, hands the
    // analyser the lines of the first curve inside its range and starts the next run.
    void FeedTonality();
    const CTonalityResult& GetTonalityResult() const { return m_tonality; }
    // The tonality line the plot shows while tonality is on.
    std::string GetTonalityText() const;
    CTonalityAnalyzer& GetTonalityAnalyzer() { return *m_pTonality; }
    // The plot's foreground: the tonality text and markers, then the annotation list.
    void DrawForeground(gfx::Canvas& canvas);

    // --- display update ------------------------------------------------------------------------
    bool SetTimers();
    // Sets the periodic timers going at their own periods while the measurement runs and stops
    // them while it does not, when that changed since the last call.
    void PaceTimers();
    bool ArmTimers(bool periodicOnly);
    // Sets the progress going for a running measurement: in the refresh's wake-ups when the
    // refresh's period divides the progress's, else on a timer of its own.
    bool ArmProgress(int refreshMs);
    // The progress tick: the progress figure, the generators' coupled frequencies, the DIN 15905
    // period and the recorder.
    void AdvanceProgress();
    void OnTimer(int id);
    // The toolkit's idle turn of the window's thread (after the events of a wake-up): sets the MP3
    // timer going for a recording to convert, paces the timers (a measurement started elsewhere),
    // and while the measurement does not run refreshes when something the refresh shows changed.
    // A stopped program then has no timer running and sleeps until an event comes.
    void OnIdle();
    // True when something the refresh reads changed since OnIdle last ran it: a display restart or
    // repaint request, the processing flag, a plot whose frame, layout or data turned dirty, a new
    // result, a new title, the menu option.
    bool RefreshPending() const;
    int RestartDisplay();
    // The plot shows the engine's markers (all windows share them; a workspace stores them).
    void ShowEngineMarkers();
    void SetupCurves();
    void PassLevelData();
    void RebuildCurveList();
    void CopyPlotSettings(CPlot& target) const;
    // --- curves and overlays (SndViewOverlays.cpp) ------------------------------------------------
    // Curves 0..p-1 are the plot's, then the active overlay slots in slot order. In curve math,
    // 1024 and 1025 stand for the A- and C-weighting power responses.
    static constexpr int kCurveAWeighting = 1024;
    static constexpr int kCurveCWeighting = 1025;
    static constexpr int kMaxOverlayTextPoints = 1000000;
    static constexpr int kLimitResamplePoints = 512;
    int GetCurveCount() const;
    std::string GetCurveName(int curve) const;
    void SetCurveName(int curve, const std::string& name);
    int GetSelectedCurve() const;
    int FindCurveByData(int slot) const;
    int GetOverlaySlotOfCurve(int curve) const;
    int GetActiveOverlayCount() const;
    const float* GetCurveData(int curve) const;
    const float* GetCurveXData(int curve) const;
    int GetCurvePointCount(int curve) const;
    double GetCurveXValue(int curve, int index) const;
    double GetCurveDisplayValue(int curve, int index) const;
    double GetCurveValueAt(int curve, double x) const;
    const CPlot& GetCurvePlot(int curve) const;
    bool GetCurvePen(int curve, CCurveStyle& style) const;
    void SetCurveStyle(int curve, const CCurveStyle& style);
    int GetCurveChannel(int curve) const;
    const CCurveStatistics* GetCurveStatistics(int curve) const;

    // Combines curve a with curve b (or the constant, in display units) by the operation into the
    // slot. False when refused (slot outside 0..9, an unknown curve) or cancelled.
    bool SetAsOverlay(int slot, int curveA, int curveB, int operation, bool useConstant, double constant);
    // Replaces the slot's curve; x may be null (then x = i * 0 step, as given). Refuses a slot
    // outside 0..9 or a negative count. Returns whether processing was paused before.
    bool SetOverlayData(int slot, int count, const float* x, const float* y, bool redraw,
                        const double* displayValues = nullptr);
    long OnAddOverlayData(const OverlayDataBlock& block);
    // Points loaded, or -1 (slot unchanged) on failure.
    int LoadOverlayText(const std::string& path, int slot, int format, int resample);
    // False (message shown) when the slot holds no points or the file cannot be written.
    bool SaveOverlayText(const std::string& path, int slot, int format);
    int LoadLimitCurve(int item, int slot);
    void LoadLimitCurvesForResult(int type);
    void ClearAllOverlays();
    void RebuildOverlays();
    void DrawOverlaysBack(gfx::Canvas& canvas, const PlotRect& rect);
    void DrawOverlaysFront(gfx::Canvas& canvas, const PlotRect& rect);
    // The overlay plot of a slot (null until made).
    const CPlot* GetOverlayPlot(int slot) const;

    void OnSetAsOverlay();
    void OnConfigOverlays();
    void OnLoadOverlayText();
    void OnSaveOverlayText();
    void OnDynamicOverlay();
    void OnAutoLoadLimits();
    void OnToggleOverlay(int slot);
    void OnOverlaySnapshot(int slot);
    void OnCopyCurve();
    void OnPasteCurve();

    // --- mouse, keyboard zoom and markers (SndViewMouse.cpp) ------------------------------------
    // Client coordinates and view_mouse flags.
    void OnMouseMove(unsigned flags, int x, int y);
    // The pointer has left the window (or another window came over it): no cursor reads where it
    // was.
    void OnMouseLeave();
    void OnLButtonDown(unsigned flags, int x, int y);
    void OnLButtonUp(unsigned flags, int x, int y);
    void OnLButtonDblClk(unsigned flags, int x, int y);
    // Remembers the point, shows the fitting right-click menu and runs the chosen command.
    void OnRButtonDown(unsigned flags, int x, int y);
    // The right-click menu for a point: its number and items (English texts).
    int ChoosePopupMenu(int x, int y, std::vector<PopupMenuItem>& items) const;
    // The keyboard before the normal dispatch; true when the key was used.
    bool OnKeyDown(ViewKey key);
    bool OnKeyUp(ViewKey key);
    bool OnChar(int character);
    // Pan (kinds 3 to 6) or zoom (1 in, 2 out) the x or the y axis.
    void ZoomX(int kind);
    void ZoomY(int kind);
    void OnUndoZoom();
    void OnRedoZoom();
    void OnResizeAxis();
    void OnSetMarker();
    void OnClearMarker();
    void OnAddLabel();
    void OnAddLine();
    // The rectangle new labels and lines are placed in: the plot's last layout, or, while the plot
    // waits to be laid out again, the window's client area it will be laid out in.
    PlotRect AnnotationPlacementRect() const;
    void OnSetTo0dB();
    void OnSetPeakTo0dB();
    // Calibrates so that curve 0 reads 0 dB at x; nothing unless the plot shows dB.
    void SetTo0dBAt(double x);
    void OnLegend();
    void OnHideLegend();
    void OnResetCurveNames();
    void OnSetAsReference();
    // The reference curve behind the plot's curves while it is shown.
    void DrawReference(gfx::Canvas& canvas);
    // The rubber band of a zoom drag (client coordinates) while one is open.
    bool GetRubberBand(PlotRect& rect) const;
    PlotPoint GetRightClickPoint() const { return m_ptRightClick; }
    int GetShiftCount() const { return m_nShiftCount; }
    // Edits a text label (the label "Properties" dialog); tests answer it themselves.
    CAnnotationList::LabelEditor m_fnLabelEditor;

    // --- settings files (SndViewSettingsFile.cpp) ---------------------------------------------
    // False (and a message) when the path is refused or a value could not be written.
    bool WriteSettingsFile(const std::string& path);
    // Changes settings only; a value outside its setting's range is not taken. False (and a
    // message, nothing read) when the path is refused.
    bool ReadSettingsFile(const std::string& path);
    // Stop, read, Start.
    bool LoadSettingsFile(const std::string& path);
    // "Tessarin.log" and "Tessarin.ini" in the configuration folder; false (and a message) when
    // either cannot be written.
    bool OnSaveState();
    std::string StateLogText() const;
    // "default.ini" of the program folder, when there is one; the engine stays stopped.
    long OnLoadDefaultSettings();

    // --- axes ----------------------------------------------------------------------------------
    int SetupAxes();
    std::string GetYTitle(int mode) const;
    // A y-axis title that a report sets for its pictures; it stands before the mode's own while it
    // is not empty.
    std::string m_strCaptureYTitle;
    std::string GetXTitle(int mode) const;
    std::string GetXUnit(int mode) const;
    // Whether the mode's levels in dB are sound pressure levels (the input is calibrated against a
    // sound level) rather than levels of the input's volts.
    bool ShowsSoundPressureLevels(int mode) const;
    // A level unit that follows the calibration at once, not only at the next set-up of the axes.
    void FollowCalibrationInLevelUnit();
    // False (outputs unchanged) when a curve has no data.
    bool ComputeYAutoRange(double* yMin, double* yMax) const;
    void OnYAutoScale();
    void OnResetZoom();
    void CopyZoomFromPlot();
    void UpdateStatusBar();

    // --- display properties --------------------------------------------------------------------
    DisplayPropertiesValues GatherDisplayProperties() const;
    void ApplyDisplayProperties(const DisplayPropertiesValues& values);
    // The sheet until its ranges are valid or it is cancelled, then the values written back.
    void OnDisplayProperties();

    // --- readouts ------------------------------------------------------------------------------
    static constexpr int kResultRingSize = 8;
    // Fills the result record of this refresh and the texts of both readout windows.
    void UpdateReadouts();
    const CReadoutTexts& GetReadoutTexts(int window) const { return m_readoutTexts[window == 0 ? 0 : 1]; }
    // The newest result record (what the sweeps, the data logger and the parameter windows read).
    const CReadoutRecord& GetPublishedRecord() const { return m_publishedRecord; }

    // --- remote commands (SndViewRemote.cpp) ------------------------------------------------------
    // Senders run on any thread: they wait for the mailbox (at most 31 steps of 100 ms), then run
    // the record on the window's thread and return after it (SendRemoteCommand), or queue it
    // (PostRemoteCommand). On the window's thread a send is a direct call. All return 0.
    static constexpr std::uint64_t kRemoteInternal = 1;
    static constexpr int kRemoteDataFolder = 1010;
    static constexpr int kRemoteMaxChirp = 1 << 24;
    static constexpr const char* kRemoteScreenshotName = "screenshot_RC.png";
    static constexpr int kScreenshotCopyAttempts = 31;
    int SendRemoteCommand(const RemoteCommand& record);
    int PostRemoteCommand(const RemoteCommand& record);
    int RemoteStop();
    int RemoteStart();
    int RemoteResetMeasurements();
    int RemoteSelectSpectrum();
    int RemoteSelectOscilloscope();
    int RemoteSelectFrequencyResponse();
    int RemoteSelectImpulseResponse();
    int RemoteGeneratorWhiteNoise();
    int RemoteGeneratorPinkNoise();
    int RemoteResetView();
    int RemoteSetXLog(int on);
    int RemoteGeneratorOnOff(int silence);
    int RemoteSetHarmonics(int on);
    int RemoteSetFftSize(int size);
    int RemoteSetMlsSize(int size);
    int RemoteSetWindowType(int type);
    int RemoteSetWeighting(int type);
    int RemoteSetAverage(int averages);
    int RemoteSetSampleRate(int rate);
    int RemoteSetCalibrationOffset(double db);
    int RemoteSetChannelMode(int mode);
    int RemoteGeneratorSine(double frequency);
    int RemoteGeneratorMls(int length);
    int RemoteSetGeneratorLevel(double db);
    int RemoteSetViewMode(int mode);
    int RemoteSetXRange(double minimum, double maximum);
    int RemoteSetYRange(double minimum, double maximum);
    int RemoteGeneratorChirp(int length, double start, double stop);
    int RemoteClearOverlays();
    int RemoteSetOverlay(int curve, int slot);
    int RemoteForceViewMode(int mode);
    // Sends the y scaling and waits up to 5 s for it to end.
    int RemoteYAutoScale();
    // Has the window save "screenshot_RC.png" in the configuration folder, then copies it to the
    // path (kScreenshotCopyAttempts tries, m_nScreenshotRetryMs apart). False when no copy was made.
    bool RemoteScreenshot(const std::string& path);
    int m_nScreenshotRetryMs = 300;
    double RemoteGetSampleRate() const;
    int RemoteSendGeneratorSettings(CSigGen_settings& record);
    long OnSendGeneratorSettings(CSigGen_settings& record);
    // Calibrates curve 0 to 0 dB at the frequency, on the window's thread. Returns 0.
    int RemoteShiftCurveTo0dB(double frequency);
    // Hands the overlay block to the window's thread, then sleeps 300 ms. Returns 0.
    int RemoteAddOverlay(const OverlayDataBlock& block);
    // The sweep starters set the sweep-busy flag and send the remote start; without an installed
    // sweep measurement each answers kRemoteNotAvailable at once (logged), sends nothing and leaves
    // the flag alone. The plots of the window's sweep results
    // run on the window's thread and return 0.
    static constexpr int kRemoteNotAvailable = -1;
    int RemoteStartFrequencySweep(int value);
    int RemoteStartLevelSweep(int value);
    int RemotePlotSweepResults(int type);
    int RemotePlotHarmonics();
    // 1 when the generator program answers (with start 1 it is started when missing), else 0.
    int EnsureGeneratorProgram(int start);
    void ApplyGeneratorSettings(CSigGen_settings& record);
    // The generator record that remote commands fill; it lives for the whole run.
    static CSigGen_settings& RemoteGeneratorRecord();
    // The generator switch of remote command 10004 (1 silences, 0 lets it sound), sent to the
    // engine's generators and the generator program without a window: a script whose window
    // closes silences the output with it. Window's thread.
    static void SwitchGeneratorOutput(CSoundIn& engine, int silence);

    // The dispatcher (window's thread): a record, or a block of samples from another program.
    // Every message is checked first; a refused one changes nothing and is logged. Internal
    // records (wParam kRemoteInternal) release their place in the mailbox. Returns 0.
    long OnRemoteCommand(std::uint64_t wParam, std::span<const std::byte> block);
    long OnCountEvent(int key);
    std::uint64_t GetEventCounter(int key) const;
    // 0 as soon as the condition holds (a time-out of 0 included), -1 when the time ran out.
    int WaitForEventCounter(int key, std::uint64_t value, int timeoutMs);
    int WaitRemoteReady(int timeoutMs);
    int WaitForTwoRefreshes(int timeoutMs);
    void RestartAnalysis();
    void SetAnalyzerMode(int mode);
    bool IsImpulsePlotMode() const;
    const CRemoteMailbox& GetMailbox() const { return m_mailbox; }
    // The frames that remote sample blocks fed into the engine.
    std::int64_t m_nRemoteFramesFed = 0;
    // The sweep starters set it before they send; the sweep completion clears it.
    std::atomic<int> m_bSweepBusy{0};
    // The sleeps of the senders and the waits (tests count them instead of waiting).
    std::function<void(int milliseconds)> m_remoteSleep;
    double m_dGeneratorFrequency = 0.0;

    // --- reports another part of the program writes for this window ------------------------------
    // The window owns its report while it runs and ends it first when it goes: the report's
    // destructor asks it to stop at its next step and waits for it.
    class CReportJob
    {
    public:
        virtual ~CReportJob() = default;
        virtual bool IsRunning() const = 0;
        virtual void RequestStop() = 0;
    };
    std::unique_ptr<CReportJob> m_pReportJob;
    // The quick measurement report (menu 32928 with 1, remote code 100001 with 0): the report
    // options word (bit 0 opens the page at the end) and the starter the application installs.
    using QuickReportStarter = std::function<void(CSndView& view, int options)>;
    static void SetQuickReportStarter(QuickReportStarter starter);
    void StartQuickReport(int options);
    void OnQuickMeasurementReport() { StartQuickReport(1); }
    int m_nReportOptions = 0;

    // --- result windows (SndViewResults.cpp) ------------------------------------------------------
    // "Show results": the curves' values at every point of curve 0; "Show Marker": their values
    // at the markers (with none, the message and no table).
    void OnShowResults();
    void OnShowMarker();
    // Wow and flutter: the settings dialog; on OK the engine's analysis takes them over and its
    // results window shows while the analysis is on.
    void OnWowAndFlutter();
    ResultsTable MakeCurveResults() const;
    ResultsTable MakeMarkerResults() const;
    // One room-acoustic record per input channel, filled by the impulse evaluation.
    static constexpr int kRoomAcousticRecords = 64;
    CRoomAcousticResults& GetRoomAcousticResults(int channel);

    // --- production test ------------------------------------------------------------------------
    // Set at creation (trace mode when the limit folder holds "auto_trace.lim") and by each run.
    ProdTestRunState m_prodTest;

    // --- state ---------------------------------------------------------------------------------
    CPlot& GetPlot() { return *m_pPlot; }
    const CPlot& GetPlot() const { return *m_pPlot; }
    CViewSettings* GetSettings() const { return m_pSettings; }
    int GetViewIndex() const { return m_nViewIndex; }
    CSoundIn& GetEngine() const { return m_engine; }
    CViewDocument& GetDocument() const { return m_document; }
    // The texts the status bar panes 1 to 5 were last given.
    const std::array<std::string, 6>& GetStatusTexts() const { return m_statusTexts; }

    std::uint32_t m_nViewTag = kViewTag;
    int m_bInitialised = 0;
    int m_nRememberedMode = 0;
    std::array<int, kImpulsePlotFlags> m_abImpulsePlot{};
    // The impulse response the window holds, the FFT length and window type its plots were
    // switched on with, and the STI of the held impulse (-10: not evaluated).
    CImpulseResponse m_impulse;
    int m_nImpulseFftLength = 0;
    int m_nImpulseWindowType = 0;
    double m_dImpulseSti = -10.0;
    // The derived-curve cache: the points last plotted in each of the eight impulse plots (-1 after
    // a reset; each plot keeps an axis record of its own) and whether the first automatic y scaling
    // of the frequency response, impulse and step response plots was done.
    std::array<int, 8> m_anImpulsePlottedPoints{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int, 3> m_abImpulseScaled{};
    int m_bDisplayFrozen = 0;
    std::int64_t m_nLastAnalysisCount = -1;
    int m_nProgressCounter = 0;
    int m_bRubberBand = 0;
    // Set by a display restart: the next refresh tick draws even without a new result.
    int m_bRedrawRequest = 1;
    // The pointer's place the last drawing computed the cursor's figures for: a pointer moved since
    // then draws again, also over a held result.
    PlotPoint m_ptDrawnMouse{-1, -1};
    int m_bResetRangeRequest = 0;
    // The level monitor's history span (s) at the last set-up of its axis (0 before the first).
    double m_dLevelMonitorSpan = 0.0;
    // The full x range of the spectrum at the last set-up, which a change of FFT size or rate
    // moves the window's ends from (0 before the first spectrum set-up).
    // The display length and rate the axes were last set up for.
    int m_nAxesDisplayLength = -1;
    int m_nAxesRate = -1;
    double m_dFullSpectrumXMin = 0.0;
    double m_dFullSpectrumXMax = 0.0;
    std::atomic<std::uint64_t> m_nAutoScaleEvents{0};
    std::atomic<std::uint64_t> m_nRefreshEvents{0};
    // The remembered window type of the single-window oscilloscope (type + 256 x enabled).
    int m_nSavedWindowType = -1;
    // The progress bar position (per cent) the first readout window shows.
    double m_dProgress = 0.0;
    // The waits after pausing the input (Stop) and after clearing the processing flag; tests
    // shorten them.
    int m_nStopWaitMs = 100;
    // Set while the view renders into a printer or an off-screen picture.
    int m_bRendering = 0;
    int m_nPauseWaitMs = 300;

    // --- directivity measurement (SndViewPolar.cpp) ---------------------------------------------
    // The polar diagram's data (view mode 9): the angles in degrees and, curve after curve, the
    // level at every angle (NaN where none was measured); the directivity commands fill them on
    // the window's thread.
    std::vector<float> m_afPolarX;
    std::vector<float> m_afPolarY;
    int m_nPolarAngles = 0;
    int m_nPolarCurves = 0;
    std::vector<float> m_afPolarPlotValues;  // the levels as the plot takes them
    // Hands the polar data to the plot (view mode 9); the levels are in the display's unit.
    void SetupPolarCurves();
    // The directivity sweep's settings and results, which the applications layer keeps for this
    // window (its sweep runs as the window's report job).
    class CPolarState
    {
    public:
        virtual ~CPolarState() = default;
    };
    std::unique_ptr<CPolarState> m_pPolarState;
    // --- tracking sweeps and the data logger (SndViewSweeps.cpp) ---------------------------------
    // A sweep runs as the window's sweep job, beside a report that may have started it; the logger
    // as a job of its own. The workers fill the result table on their thread and end with
    // OnSweepRunFinished on this one.
    std::unique_ptr<CReportJob> m_pSweepJob;
    std::unique_ptr<CReportJob> m_pLoggerJob;
    // Whether a sweep measures in this window: its thread writes each point into the result table.
    bool IsSweepRunning() const { return m_pSweepJob && m_pSweepJob->IsRunning(); }
    // "Enable THD" as it was before a sweep forced it on (-1: nothing to restore).
    int m_nSavedEnableThd = -1;
    // What the application installs to start a sweep without a dialog (kind 0 frequency, 1 level)
    // with the current settings and m_strSweepLogPath; returns 1 when the sweep started.
    using SweepStarter = std::function<int(CSndView& view, int kind)>;
    static void SetSweepStarter(SweepStarter starter);
    static bool HasSweepStarter();
    // The remote start: "default.log", Start, then the sweep (0 when it did not start).
    int StartRemoteSweep(int kind);
    // Forces "Enable THD" on for a sweep and remembers what to restore.
    void ForceThdForSweep();
    // The end of a run on the window's thread: the saved "Enable THD" back, the remote-sweep flag
    // cleared and, when it completed, its result files. `kind` as CMeasurementHost::SweepFinished.
    // A file that cannot be written is reported; the results stay in the table.
    void OnSweepRunFinished(int kind, bool completed);
    // Set by the production test to evaluate a completed frequency sweep; called after its log.
    std::function<void(CSndView& view)> m_fnAfterFrequencySweep;
    // The three tables of a finished 2-D sweep ("_peak_level", "_inband_level", "_THDN" after the
    // log path). False when one could not be written whole: the user is told which and why, and an
    // earlier file of its name stays as it was.
    bool Write2DSweepFiles(double stepMs, const std::vector<double>& levels);
    // The 2-D sweep's level steps and step time, kept by its starter for the files.
    std::vector<double> m_ad2DSweepLevels;
    double m_d2DSweepStepMs = 0.0;
    // After a 2-D sweep: the plot buffers get the x values and channel 1's RMS of the table's first
    // `steps` points (the frequency and level sweeps' step count), the plotted type becomes
    // kSweepType2D and the sweep-result displays are left.
    void Plot2DSweepResults(int steps);
    // Takes the window from a sweep's result plot back to the live analysis (a run that records the
    // readouts starts so: on a result plot they are read from the plot).
    void LeaveSweepResultPlots();
    static constexpr int kSweepType2D = 65;
    // The step count of the frequency and level sweeps when the 2-D sweep started.
    int m_n2DPlotSteps = 0;
    // The measurement header of the result files (WriteMeasurementHeader) as text.
    std::string MeasurementHeaderText() const;
    // The frequency sweep's calibration set, read from the limit folder ("offset.cal" and
    // "Freq_resp_CH<n>.cal"), applied to the table and logged with the corrected table.
    void CalibrateFrequencySweep();

private:
    int SendRemoteCode(int code);
    int SendRemoteInt(int code, int value);
    int SendRemoteFloats(int code, double a, double b = 0.0, double c = 0.0);
    void RemoteSleep(int milliseconds);
    int WaitUntil(const std::function<bool()>& condition, int timeoutMs);
    void RunRemoteCommand(const RemoteCommand& record);
    void FeedRemoteSamples(std::span<const std::byte> block, const RemoteMessage& message);
    void StopBoth();
    void RestartView();
    void GeneratorSend();
    void WriteSpectrumDump();
    void WriteRtmDump();
    CRemoteMailbox m_mailbox;
    std::vector<float> m_remoteSamples;

    CPlot& NewOverlayPlot(int slot);
    void MakeShownOverlayPlots();
    void PrepareOverlayPlot(int slot);
    void InstallPlotHooks();
    void ShowFilledText(int format, int argument);
    bool IsCommandCheckedOverlay(int id, bool& checked) const;
    bool OnOverlayCommand(int id);
    // The DSP menu (SndViewDsp.cpp).
    bool OnDspCommand(int id);
    bool IsDspCommandChecked(int id, bool& checked) const;
    void OnFreeFilter(int slot);
    void OnHumFilter();
    void OnRiaaFilter();
    void OnChannelDelay();
    void OnFilterbank(bool thirdOctave);
    void OnDemodulator();
    // Stops a running engine around a change of its conditioning filters and starts it again, so
    // that the filters are built anew.
    void RestartAround(const std::function<void()>& change);
    bool OnSettingsFileCommand(int id);
    void TakeSettingsSlot();
    // The window's slot as the document holds it now (loading a workspace replaces the slots).
    CViewSettings* CurrentSettings() const;
    void CopyChannelSettings();
    void ApplyAxisRecordToPlot(int mode);
    void SetupChannelCurves(int mode);
    void ShowTimerWarning();
    struct LinkedRange
    {
        bool active = false;
        double x0 = 0.0;  // ms
        double x1 = 0.0;
        double rate = 0.0;
    };
    // The measuring rectangle of another time-axis window that selects the analysed part.
    LinkedRange FindLinkedTimeRange() const;
    ImpulseCacheKey CurrentImpulseKey(int mode, int fftLength, int start, int length) const;
    void PointPlotAtImpulseCurves(int mode);
    void EvaluateImpulseChannel(int channel, const float* slot, int start, int length, double rate);
    // The slots of the derived curves (one per held channel or operation destination, `stride`
    // floats apart), the FFT window table, the points and x step of the curves.
    std::vector<float> m_impulseWork;
    // The FFT window the user had before a loudness view set its own (nullopt outside those views).
    struct WindowChoice
    {
        int enabled = 0;
        int type = 0;
    };
    std::optional<WindowChoice> m_windowBeforeLoudness;
    std::vector<float> m_impulseWindowTable;
    int m_nWindowTableLength = 0;
    int m_nWindowTableType = -1;
    int m_nImpulseSlots = 0;
    int m_nImpulseStride = 0;
    int m_nImpulsePoints = 0;
    double m_dImpulseStep = 1.0;
    // Hands channel 0 of the held impulse to the engine's decay analysis, or takes it back.
    void HandImpulseToEngine();
    void ReleaseImpulseFromEngine();
    CViewFrame* Frame() const;
    bool OnMouseCommand(int id);
    bool IsMouseCommandChecked(int id, bool& checked) const;
    // The measure rectangle's value corners and label texts from its pixel corners.
    void UpdateMeasureValues(bool bothCorners);
    // The 0 dB calibration for a display value v at the point to become 0 dB.
    void CalibrateTo0dB(double v);
    bool MainWindowHasMenu() const;

    // Mouse state.
    PlotRect m_rcRubberBand;
    PlotPoint m_ptRightClick;
    int m_nShiftCount = 0;
    int m_bTriggerDrag = 0;
    int m_bLegendDrag = 0;
    int m_bLegendHover = 0;
    PlotPoint m_ptLegendDragStart;
    PlotPoint m_ptLegendOffsetStart;

    CViewDocument& m_document;
    CSoundIn& m_engine;
    CViewWindow* m_pWindow = nullptr;
    bool m_b3DWindowOpen = false;
    // The held impulse response as the plot's time-signal feed reads it (refreshed before each paint).
    WaterfallTimeSignal m_waterfallRecord;
    WaterfallCameraPreset m_waterfallCamera;
    void RefreshWaterfallRecord();
    void RestartWaterfall();
    std::array<CRoomAcousticResults, kRoomAcousticRecords> m_roomAcoustics;
    // The reverberation-time plot's curves: each channel's third-octave decay times, NaN where a
    // band has no figure (no decay found, or no filter at the rate), which the plot leaves out.
    std::vector<float> m_plottedThirdDecayTimes;
    void FillPlottedThirdDecayTimes(int slots);
    double m_dLinkVolume = 0.0;  // dB
    CViewSettings* m_pSettings = nullptr;
    int m_nViewIndex = -1;
    bool m_bTimerWarningShown = false;
    // This window started the running recording and shows its recorder window.
    bool m_bRecorderOwner = false;
    CMp3Conversion m_mp3;
    // The job thread's procedure: the work, then the busy flag cleared.
    static void ViewJobThread(CSndView* view, JobWork work);
    // The background job: its thread (kept until the next start), kind, busy flag and stop request.
    std::thread m_jobThread;
    std::atomic<int> m_nJobKind{0};
    std::atomic<int> m_bJobBusy{0};
    std::atomic<bool> m_bJobStop{false};
    std::unique_ptr<CJobMessageTarget> m_pJobMessages;
    std::unique_ptr<CStatisticsJob> m_pStatisticsJob;
    std::unique_ptr<CFileAnalysisJob> m_pFileAnalysisJob;
    // The pace the periodic timers were armed at: -1 none yet, 0 idle, 1 running.
    int m_nTimerPace = -1;
    // Refresh ticks to a progress tick (0: the progress has a timer of its own, -1: not armed), and
    // the refresh ticks since the last progress tick.
    int m_nProgressTicks = -1;
    int m_nRefreshTicks = 0;
    // What the refresh reads, as OnIdle compares it with the state after its last refresh.
    struct RefreshInputs
    {
        int restart = 0, repaint = 0, processing = 0, displayReady = 0, hideMenu = 0, redraw = 0, frozen = 0,
            dirty = 0;
        std::int64_t count = 0;
        // The pointer's place over the plot: the cursor's figures and lines follow it.
        PlotPoint mouse;
        std::string title;
        bool operator==(const RefreshInputs&) const = default;
    };
    RefreshInputs GetRefreshInputs() const;
    RefreshInputs m_idleRefreshInputs;
    bool m_bIdleRefreshed = false;
    // The MP3 timer runs (the first window, while a recording waits for its conversion).
    bool m_bMp3TimerOn = false;
    // The title last given to the frame.
    std::string m_strShownTitle;
    // The pulse histogram's status last put over the plot: the plot's status text is shared with
    // the data logger and the directivity sweep, whose texts it must not wipe.
    std::string m_strHistogramStatus;

    std::unique_ptr<CPlot> m_pPlot;
    // The band display's results handed to the plot: band centres, and per channel (1024 bands
    // each) the band levels in the RTA time weighting.
    std::vector<double> m_adBandCentres;
    std::vector<double> m_adBandLevels;
    // Step 11 of the curve set-up: the band analysers' levels for the band display.
    void PassBandLevels();
    std::array<std::unique_ptr<CPlot>, kAuxiliaryPlots> m_auxiliaryPlots;
    std::array<std::unique_ptr<CPlot>, kOverlayPlots> m_overlayPlots;

    std::array<std::string, 6> m_statusTexts;
    CParamViewManager m_paramViews;
    CCustomPlot m_customPlot;
    // The logger time display's course (GetLoggerCourse).
    CFloatMatrix m_loggerCourse;

    std::unique_ptr<CTonalityAnalyzer> m_pTonality;
    CTonalityResult m_tonality;
    void PlaceTonalityMarkers();

    std::array<CReadoutRecord, kResultRingSize> m_resultRing{};
    int m_nRingNext = 0;
    int m_nRingNewest = -1;
    CReadoutRecord m_workingRecord{};
    CReadoutRecord m_publishedRecord{};
    std::array<CReadoutTexts, 2> m_readoutTexts;
    // The FFT window's mean square, for the in-band level of a windowed spectrum: of the engine's
    // window type and FFT size, computed again only when either changed.
    double WindowPowerGain() const;
    struct PowerGainCache
    {
        int type = -1;
        int size = 0;
        double gain = 1.0;
    };
    mutable PowerGainCache m_powerGain;
    void FillResultRecord(CReadoutRecord& record) const;
    // Copies what this refresh measured into the engine's result block for the parameter windows.
    void FillParamResults(const CReadoutRecord& record);

    // --- sweep results, measurement archive and data export ---
public:
    // The correction of one input channel for the frequency-sweep evaluation.
    struct SweepCalibration
    {
        std::vector<float> m_afFrequencies;
        std::vector<float> m_afCorrections;  // dB
        float m_fOffset = 0.0f;              // dB
    };
    static constexpr int kSweepCalibrationChannels = 64;

    // The log file of a finished sweep (kind 0 frequency, 1 level) and its ".mta" beside it.
    // False when the log cannot be written whole: an earlier file of its name then stays as it was,
    // the user is told which file and why, and the table stays in the window.
    bool WriteSweepLog(int kind);
    // The result table in text form.
    void WriteSweepTable(std::FILE* file);
    // Appends text to the window's log path (opened and closed for every call). False, and the file
    // untouched, when the last sweep log could not be written.
    bool AppendToSweepLog(const std::string& text);
    // Tells the user that a result file could not be written: the text (the system's own "Can't open
    // file for writing" when empty), which file, why (error, an errno value) and, when one was there
    // (existed), that the earlier file is kept.
    void TellFileNotWritten(const std::string& path, int error, bool existed, const std::string& text = {});
    // A result file written whole (by write, or the bytes) in place of an earlier file of its name;
    // when it cannot be, the earlier file stays as it was, the user is told, and false is returned.
    bool WriteResultFile(const std::string& path, const std::function<bool(std::FILE* file)>& write);
    bool WriteResultFile(const std::string& path, std::string_view bytes);
    // Frequency-sweep tables only: calibration offsets, correction curves and smoothing.
    void ApplySweepCalibration();
    void EnsureSweepPlotBuffers(int points, int channels);
    void ReplotSweepResults();
    void PlotSweepResults(int type);
    void CopySweepResults(const CThdResults& table);
    double GetSweepAxisValue(int kind, int point) const;
    double GetSweepValue(int type, int point, int channel) const;
    int SetSweepValue(double value, int type, int point, int channel);
    std::string GetSweepResultCaption(int type);
    // The unit of the plotted sweep result as the y axis shows it (the table's unit choice applies
    // to the types it can change), and the axis title: the result's name with that unit.
    std::string SweepResultUnit() const;
    std::string SweepResultTitle() const;
    // 0 written (or nothing to write), -1 the file cannot be written.
    int SaveMeasurementArchive(const std::string& path);
    // 0 loaded, -1 refused: the table is unchanged.
    int LoadMeasurementArchive(const std::string& path);
    void OnPlotResults();
    void OnPlotHarmonics();
    void OnCopyResults();
    void OnSaveResults();
    void OnLoadResults();
    void OnExportData();
    // The rows of band levels and spectra shared by the result files.
    static void WriteBandCenterRow(std::FILE* file, std::span<const double> centres);
    // powers: channel after channel, bands values each.
    static void WriteBandLevelRow(std::FILE* file, double inbandLevel, int channels, int bands,
                                  std::span<const double> powers);
    void WriteSpectrumText(std::FILE* file);
    // The unit the spectrum text writes after each x of two channels: that of the x axis shown
    // ("ms" on a time axis, "Hz" on a frequency axis).
    std::string GetExportXUnit() const;
    // What "Export data" writes: the header when it is chosen, then the spectrum or the band rows.
    void WriteExportText(std::FILE* file);

    // --- page settings (SndViewPageSettings.cpp) ---
    // "Page Settings": the printout's annotation switch and text and the window title.
    void OnPageSettings();

    // --- reverberation bars (SndViewReverbBars.cpp) ---
    // The engine's band decay times in whole milliseconds (none while it holds none); the band
    // names go to m_reverbBarNames.
    std::vector<int> ReverbBarTimes();
    std::vector<std::string> m_reverbBarNames;

    // --- the plot's 3D view of the impulse plots (SndViewImpulse3D.cpp) ---
    // In an impulse plot mode: switches the 3D view of the held response on or off (true); false
    // in every other mode.
    bool ToggleImpulse3DView();
    // While the 3D view shows: the arrow keys turn it (true when the key was used).
    bool TurnImpulse3DView(ViewKey key);
    // Draws the 3D view instead of the plot while it shows (true when it drew).
    bool DrawImpulse3DView(gfx::Canvas& canvas, const PlotRect& rect);
    bool IsImpulse3DViewShown() const;
    CImpulse3DView m_impulse3D;

    CThdResults m_thdResults;
    // The x kind of the table last written or plotted (0 frequency, 1 level).
    int m_nSweepKind = 0;
    // The log file of the sweeps; its archive is this path with ".mta" appended.
    std::string m_strSweepLogPath;
    // Whether the last sweep log was written; the run's appends go to it only then.
    bool m_bSweepLogWritten = true;
    // The step duration of the sweep that filled the table (ms), for the log.
    double m_dSweepIntervalMs = 0.0;
    // "Export data": whether the file starts with the measurement header.
    int m_bExportHeader = 0;
    // The load resistance of the power results (ohm).
    double m_dLoadResistance = 8.0;
    // Filled by the frequency-sweep completion for its evaluation, freed after it.
    std::array<SweepCalibration, kSweepCalibrationChannels> m_sweepCalibration;
    // The sweep-result curves handed to the display: x per point, y per point and channel.
    std::vector<float> m_afSweepX;
    std::vector<float> m_afSweepY;
    int m_nSweepPlotPoints = 0;
    int m_nSweepPlotChannels = 0;

    // --- the wave-file window and the piano (SndViewWaveFile.cpp) ---
    // After each refresh: while the engine analyses a file, its window shows the file's name, rate,
    // length and position, its slider moves the analysis in the file and its "monitor" switch
    // plays the file or not; otherwise the window is hidden. The piano shows the phonetogram's
    // newest pitch.
    void UpdateWaveFileWindow();
    void UpdatePiano();

private:
    bool OnSweepResultCommand(int id);
    // The x range of the sweep-result curves and the y scale of their type: decibels for levels and
    // ratios, or the table's unit choice.
    void SetupSweepResultRange(CPlotRange& range, CAxisProp& record) const;
    void SetupSweepResultYRange(CPlotRange& range, bool decibel, bool logarithmic) const;

public:
    // --- intermodulation and reverberation settings ---
    // "Options > Intermodulation Settings": the window's two test frequencies ("Auto detect" is
    // the sign of the first) and the product orders; a running intermodulation display follows.
    void OnIntermodulationSettings();
    // Runs the intermodulation settings dialog on the window's tones and orders; true after OK.
    bool EditIntermodulationSettings();
    // "Plug-Ins > Reverberation time > Configure": the engine's decay evaluation and the band range
    // it shares with the reverberation wizard.
    void OnReverbConfigure();
    // Hands the window's intermodulation tones and product orders to the plot.
    void ApplyIntermodulationTones();
};
void WriteMeasurementHeader(const CSndView& view, std::FILE* file);
