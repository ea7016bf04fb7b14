/*
 * Holds the program's commands as constant tables and answers lookups on them. Each row of the
 * first table joins a command id to its menu path, caption text, toolbars, icon, handler and
 * updater, and a second table gives some ids their menu place per language. GetCommandTable,
 * GetMenuPlacements and GetMenuOrder hand out views of the tables for code that builds menus and
 * toolbars. GetMenuPath joins both tables into the one path an item has in a given language, and
 * FindCommand goes from an id back to its row. The functions change nothing and keep nothing
 * between calls, so they need no order among themselves.
 */
#include "app/CommandTable.h"

#include "applications/WizardJob.h"

#include "app/CommandHandlers.h"
#include "app/MainFrame.h"
#include "applications/ImpulseAnalysisCommands.h"
#include "applications/MeasurementWizardStarters.h"
#include "applications/PresetWizards.h"
#include "applications/ReverbAssistant.h"
#include "applications/WizardJob.h"
#include "applications/ui/ImpactSoundDlg.h"
#include "applications/ui/TrackingSweepCommands.h"
#include "texts/TextTable.h"
#include "view/SndView.h"

#include <array>

namespace
{

using namespace command_id;
using namespace commands;
namespace tb = toolbar_bit;
// Short name for the last column of the command table. Every row of this kind below also names an
// updater, because a check state has to come from somewhere: kViewToolbar has UpdateViewToolbar
// and the overlays have UpdateActiveViewCommand. Keep that pairing when a row is changed from
// kNormal to kCheck.
constexpr auto kCheck = CommandKind::kCheck;
// The kind for commands that carry no check state. Such a row may still have an updater, as
// kFileSave has UpdateWorkspaceCommand, or none, as kFileNew has nullptr. The kind and the updater
// are therefore two separate choices, and a missing updater is allowed here.
constexpr auto kNormal = CommandKind::kNormal;
// The toolbar set shared by the analyser buttons from kStart to kResetZoom. It is the same bit as
// tb::kMain, so these buttons share one toolbar with the file, print and about buttons; since
// those rows stand earlier in the table, the analyser buttons come after them. Changing this one
// constant moves the whole group, while rows that name tb::kMain themselves stay where they are. A
// row can join further toolbars by OR, as kYAutoScale does with tb::kMainLarge.
constexpr std::uint32_t kAnalyserBar = tb::kMain;
// A flag that travels in the same 32-bit set as the toolbar bits, so it is combined with a toolbar
// by OR and names no toolbar by itself. It goes on the first button of a group. On the main
// toolbar the rows give these groups: new, open, save; print, about; start, stop; fft to
// spectrogram; distortion to reset-zoom. When the first button of a group is moved or removed, the
// flag has to pass to the button that then leads the group.
constexpr std::uint32_t kGap = tb::kGapBefore;

// The order has to be written down because it can't be read off the command table: the "DSP",
// "ASIO" and "Presets" rows stand there before the "&Options" rows, yet "&Options" is fourth here.
// Each text is spelled exactly like the first part of the menu paths, ampersand included, so
// "Options" without it would be a different text. The size is fixed: a 14th text needs the 13
// raised or the code doesn't compile, and a size raised without a text leaves a null pointer at
// the end.
constexpr std::array<const char*, 13> kMenuOrder = {
    "&File",   "&Edit",     "&View",   "&Options", "DSP",     "ASIO", "Easy Measurements",
    "Presets", "&Plug-Ins", "Wizards", "Module",   "&Window", "&Help"};

// THE COMMAND TABLE. To add a command, add one row here:
//   {id, "Menu/Item\tAccel" or nullptr, caption text id or 0, toolbar_bit:: set, "icon" or nullptr,
//    handler or nullptr, updater or nullptr, kNormal or kCheck},
// - Rows keep the order of their menu and of each toolbar; a new top-level menu also goes into
//   kMenuOrder above.
// - A button needs resources/icons/<icon>.svg (run scripts/render-icons.sh and commit the PNGs).
// - Every command has an English prompt ("status text\ntool tip") in CommandPrompts.cpp.
// - Declare the handler in CommandHandlers.h (or a header of its own) and name it here. A row
//   whose handler is nullptr stays out of the menus and toolbars until the handler exists; the
//   README lists those. tests/app/CommandTableTest.cpp fires every item and button that shows (in
//   both GUI modes and all languages; modal dialogs are answered with Cancel).
// clang-format off
const CommandEntry kCommands[] = {
    // id                                 menu path                                   text id  toolbars                icon              handler            updater                  kind
    {kFileNew,                            "&File/&New\tCtrl+N",                       0,       tb::kMain,              "file-new",       FileNew,           nullptr,                 kNormal},
    {kFileOpen,                           "&File/&Open...\tCtrl+O",                   0,       tb::kMain,              "file-open",      FileOpen,          nullptr,                 kNormal},
    {kFileClose,                          "&File/&Close",                             0,       tb::kNone,              nullptr,          FileClose,         nullptr,                 kNormal},
    {kFileSave,                           "&File/&Save\tCtrl+S",                      0,       tb::kMain,              "file-save",      FileSave,          UpdateWorkspaceCommand,  kNormal},
    {kFileSaveAs,                         "&File/Save &As...",                        0,       tb::kNone,              nullptr,          FileSaveAs,        UpdateWorkspaceCommand,  kNormal},
    {kAnalyzeWaveFile,                    "&File/|Analyze wave file...",              0,       tb::kNone,              nullptr,          AnalyzeWaveFile,   UpdateAnalyzeWaveFile,      kCheck},
    {kStopWaveFileAnalyzer,               "&File/Stop wave file analyzer",            0,       tb::kNone,              nullptr,          StopWaveFileAnalyzer, UpdateStopWaveFileAnalyzer, kNormal},
    {view_command::kAudioRecorder,        "&File/Audio recorder...",                  0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kExportData,           "&File/Export data...",                     1000397, tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kLoadConfig,           "&File/|Load config...",                    0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kSaveConfig,           "&File/Save config...",                     0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kSaveState,            "&File/Save state",                         0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kPageSettings,         "&File/Page Settings",                      1000411, tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {kFilePrint,                          "&File/|&Print...\tCtrl+P",                 0,       tb::kMain | kGap,       "print",          FilePrint,         UpdateViewWindowCommand, kNormal},
    {kFilePrintPreview,                   "&File/Print Pre&view",                     0,       tb::kNone,              nullptr,          FilePrintPreview,  UpdateViewWindowCommand, kNormal},
    {kFilePrintSetup,                     "&File/P&rint Setup...",                    0,       tb::kNone,              nullptr,          FilePrintSetup,    nullptr,                 kNormal},
    {kFileMru1,                           "&File/|Recent File 1",                     0,       tb::kNone,              nullptr,          OpenRecentFile,    UpdateRecentFile,        kNormal},
    {kFileMru1 + 1,                       "&File/Recent File 2",                      0,       tb::kNone,              nullptr,          OpenRecentFile,    UpdateRecentFile,        kNormal},
    {kFileMru1 + 2,                       "&File/Recent File 3",                      0,       tb::kNone,              nullptr,          OpenRecentFile,    UpdateRecentFile,        kNormal},
    {kFileMru1 + 3,                       "&File/Recent File 4",                      0,       tb::kNone,              nullptr,          OpenRecentFile,    UpdateRecentFile,        kNormal},
    {kAppExit,                            "&File/|E&xit",                             0,       tb::kNone,              nullptr,          AppExit,           nullptr,                 kNormal},
    {kEditCopy,                           "&Edit/&Copy\tCtrl+C",                      0,       tb::kNone,              nullptr,          EditCopy,          UpdateViewWindowCommand, kNormal},
    {kCopyAsBitmap,                       "&Edit/Copy as Bitmap",                     1000417, tb::kNone,              nullptr,          EditCopy,          UpdateViewWindowCommand, kNormal},
    {kViewToolbar,                        "&View/&Toolbar",                           1000523, tb::kNone,              nullptr,          ViewToolbar,       UpdateViewToolbar,       kCheck},
    {kViewStatusBar,                      "&View/&Status Bar",                        1000524, tb::kNone,              nullptr,          ViewStatusBar,     UpdateViewStatusBar,     kCheck},
    {kExpertMode,                         "&View/|Expert Mode",                       0,       tb::kNone,              nullptr,          ExpertMode,        UpdateExpertMode,        kCheck},
    {view_command::kMeasurementsCurve1,   "&View/|Measurements curve 1",              0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kMeasurementsCurve2,   "&View/Measurements curve 2",               0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kShowResults,          "&View/Show results",                       1000531, tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kShowMarker,           "&View/Show Marker",                        1000568, tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kRoomAcoustics,        "&View/Room acoustics",                     1000115, tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kDisplayProperties,    "&View/Display properties",                 0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kLegend,               "&View/Legend",                             0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    // The "Overlay" submenu; the active measurement window rebuilds it with its overlays' names.
    {view_command::kSetAsOverlay,         "&View/Overlay/Set as Overlay",             1000349, tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kConfigOverlays,       "&View/Overlay/setup",                      1000288, tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kLoadOverlayText,      "&View/Overlay/Load a text file",           1000350, tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kSaveOverlayText,      "&View/Overlay/Save to a text file",        1000351, tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kDynamicOverlay,       "&View/Overlay/Dynamic overlay",            1000352, tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kAutoLoadLimits,       "&View/Overlay/Auto load frequency response limits", 1000353, tb::kNone,     nullptr,          ToActiveView,      nullptr,                 kNormal},
    {32858,                               "&View/Overlay/|Overlay 1",                      0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {32859,                               "&View/Overlay/Overlay 2",                       0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {32860,                               "&View/Overlay/Overlay 3",                       0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {32861,                               "&View/Overlay/Overlay 4",                       0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {32862,                               "&View/Overlay/Overlay 5",                       0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {32863,                               "&View/Overlay/Overlay 6",                       0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {32864,                               "&View/Overlay/Overlay 7",                       0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {32865,                               "&View/Overlay/Overlay 8",                       0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {32866,                               "&View/Overlay/Overlay 9",                       0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {32867,                               "&View/Overlay/Overlay 10",                      0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kAddParamView,         "&View/|Add ParamView",                     0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kAlignParamViews,      "&View/Align ParamViews",                   0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    // The active measurement window's "DSP" menu: filters on every input channel.
    {view_command::kNotch1kHz,            "DSP/1kHz notch",                           0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kDcBlock,              "DSP/DC block",                             0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kFirstFreeFilter + 0,  "DSP/|Filter #1",                           0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kFirstFreeFilter + 1,  "DSP/Filter #2",                            0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kFirstFreeFilter + 2,  "DSP/Filter #3",                            0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kFirstFreeFilter + 3,  "DSP/Filter #4",                            0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kFirstFreeFilter + 4,  "DSP/Filter #5",                            0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kFirstFreeFilter + 5,  "DSP/Filter #6",                            0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kFirstFreeFilter + 6,  "DSP/Filter #7",                            0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kFirstFreeFilter + 7,  "DSP/Filter #8",                            0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kFirstFreeFilter + 8,  "DSP/Filter #9",                            0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kFirstFreeFilter + 9,  "DSP/Filter #10",                           0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kHumFilter,            "DSP/Hum",                                  0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kRiaaFilter,           "DSP/RIAA",                                 0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kChannelDelay,         "DSP/Delay",                                0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kThirdOctaveFilterbank, "DSP/|1\u22153 octave filterbank",         0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kOctaveFilterbank,     "DSP/Octave filterbank",                    0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kDemodulator,          "DSP/Demodulator",                          0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kIdFilter,             nullptr,                                    0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kMusicalNotes,         "DSP/|Musical notes",                       0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {kSelectAsio,                          "ASIO/select ASIO",                              0,       tb::kNone,              nullptr,          SelectAsio,        UpdateInputMode,         kCheck},
    {kConfigureAsio,                       "ASIO/Configure",                                0,       tb::kNone,              nullptr,          ConfigureAsio,     nullptr,                 kNormal},
    {kAsioGenerator1,                      "ASIO/ASIO Generator #1",                        0,       tb::kNone,              nullptr,          ShowAsioGenerator, nullptr,                 kNormal},
    {kAsioGenerator1 + 1,                  "ASIO/ASIO Generator #2",                        0,       tb::kNone,              nullptr,          ShowAsioGenerator, nullptr,                 kNormal},
    {kAsioGenerator1 + 2,                  "ASIO/ASIO Generator #3",                        0,       tb::kNone,              nullptr,          ShowAsioGenerator, nullptr,                 kNormal},
    {kAsioGenerator1 + 3,                  "ASIO/ASIO Generator #4",                        0,       tb::kNone,              nullptr,          ShowAsioGenerator, nullptr,                 kNormal},
    {kAsioGenerator1 + 4,                  "ASIO/ASIO Generator #5",                        0,       tb::kNone,              nullptr,          ShowAsioGenerator, nullptr,                 kNormal},
    {kAsioGenerator1 + 5,                  "ASIO/ASIO Generator #6",                        0,       tb::kNone,              nullptr,          ShowAsioGenerator, nullptr,                 kNormal},
    {kAsioGenerator1 + 6,                  "ASIO/ASIO Generator #7",                        0,       tb::kNone,              nullptr,          ShowAsioGenerator, nullptr,                 kNormal},
    {kAsioGenerator1 + 7,                  "ASIO/ASIO Generator #8",                        0,       tb::kNone,              nullptr,          ShowAsioGenerator, nullptr,                 kNormal},
    {kAsioGenerator1 + 8,                  "ASIO/ASIO Generator #9",                        0,       tb::kNone,              nullptr,          ShowAsioGenerator, nullptr,                 kNormal},
    {kAsioGenerator1 + 9,                  "ASIO/ASIO Generator #10",                       0,       tb::kNone,              nullptr,          ShowAsioGenerator, nullptr,                 kNormal},
    {kAsioTestSignal,                     "ASIO/Test signal",                         0,       tb::kNone,              nullptr,          ShowAsioGenerator, nullptr,                 kNormal},
    {view_command::kLinkFrequencyDiff,    "ASIO/Generator/Link generators/Frequency (Diff)",   0, tb::kNone,      nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kLinkFrequencyFactor,  "ASIO/Generator/Link generators/Frequency (Factor)", 0, tb::kNone,      nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kLinkVolume,           "ASIO/Generator/Link generators/Volume",    0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kGeneratorLevel,       "ASIO/Generator/Level",                     0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kOutputMatrix,         "ASIO/Generator/Output Matrix",             0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kTrackingLevel,        "ASIO/Generator/Tracking Level",            0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kCustomReport,         "Easy Measurements/Your custom report",     0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {kReverbChirpWizardCommand,           "Easy Measurements/Reverberation",          1000573, tb::kNone,              nullptr,          ReverbWizard,      nullptr,                 kNormal},
    {kImpulseSourceWizardCommand,         nullptr,                                    0,       tb::kNone,              nullptr,          ReverbWizard,      nullptr,                 kNormal},
    {kNoiseDecayWizardCommand,            nullptr,                                    0,       tb::kNone,              nullptr,          ReverbWizard,      nullptr,                 kNormal},
    {kReverbAssistantCommand,             "Easy Measurements/Reverberation assistant", 0,      tb::kNone,              nullptr,          MeasurementWizard, nullptr,                 kNormal},
    {kLoudnessWizardCommand,              "Easy Measurements/Sone \u2215 Loudness",   0,       tb::kNone,              nullptr,          MeasurementWizard, nullptr,                 kNormal},
    {kQuickReportCommand,                 "Easy Measurements/Quick measurement report", 0,     tb::kNone,              nullptr,          MeasurementWizard, nullptr,                 kNormal},
    // The attenuation wizard; its menu items are in kMenuPlacements below.
    {kAttenuationWizardCommand,           nullptr,                                    0,       tb::kNone,              nullptr,          MeasurementWizard, nullptr,                 kNormal},
    // The measurement presets: a ready-made workspace, started at once.
    {33001,                               "Easy Measurements/|LIVE Monitor",          1000497, tb::kNone,              nullptr,          MeasurementPreset, nullptr,                 kNormal},
    {33093,                               "Easy Measurements/Oktav",                  0,       tb::kNone,              nullptr,          MeasurementPreset, nullptr,                 kNormal},
    {33071,                               "Easy Measurements/FFT",                    0,       tb::kNone,              nullptr,          PresetFft,         nullptr,                 kNormal},
    {33100,                               "Easy Measurements/Impact sound",           0,       tb::kNone,              nullptr,          MeasurementPreset, nullptr,                 kNormal},
    {33106,                               "Easy Measurements/Long-term sound recording", 0,    tb::kNone,              nullptr,          MeasurementPreset, nullptr,                 kNormal},
    {33081,                               "Easy Measurements/Ultraschall",            0,       tb::kNone,              nullptr,          MeasurementPreset, nullptr,                 kNormal},
    {33088,                               "Easy Measurements/48kHz",                  0,       tb::kNone,              nullptr,          MeasurementPreset, nullptr,                 kNormal},
    {33082,                               "Easy Measurements/DIN45680",               0,       tb::kNone,              nullptr,          MeasurementPreset, nullptr,                 kNormal},
    {33084,                               "Easy Measurements/DIN15905-5",             0,       tb::kNone,              nullptr,          MeasurementPreset, nullptr,                 kNormal},
    {kPresetsSecondPhase,                 nullptr,                                    0,       tb::kNone,              nullptr,          PresetSecondPhase, nullptr,                 kNormal},
    {33072,                               nullptr,                                    0,       tb::kNone,              nullptr,          PresetFftLayout,   nullptr,                 kNormal},
    // The user presets; the menu shows their stored names (UpdatePresetsMenu).
    {32848,                               "Presets/Preset 1",                         1000500, tb::kNone,              nullptr,          UserPreset,        UpdateUserPreset,        kNormal},
    {32849,                               "Presets/Preset 2",                         1000501, tb::kNone,              nullptr,          UserPreset,        UpdateUserPreset,        kNormal},
    {32850,                               "Presets/Preset 3",                         1000502, tb::kNone,              nullptr,          UserPreset,        UpdateUserPreset,        kNormal},
    {32851,                               "Presets/Preset 4",                         1000503, tb::kNone,              nullptr,          UserPreset,        UpdateUserPreset,        kNormal},
    {32852,                               "Presets/Preset 5",                         1000504, tb::kNone,              nullptr,          UserPreset,        UpdateUserPreset,        kNormal},
    {32853,                               "Presets/Preset 6",                         1000505, tb::kNone,              nullptr,          UserPreset,        UpdateUserPreset,        kNormal},
    {32854,                               "Presets/Preset 7",                         1000506, tb::kNone,              nullptr,          UserPreset,        UpdateUserPreset,        kNormal},
    {32855,                               "Presets/Preset 8",                         1000507, tb::kNone,              nullptr,          UserPreset,        UpdateUserPreset,        kNormal},
    {32856,                               "Presets/Preset 9",                         1000508, tb::kNone,              nullptr,          UserPreset,        UpdateUserPreset,        kNormal},
    {32857,                               "Presets/Preset 10",                        1000509, tb::kNone,              nullptr,          UserPreset,        UpdateUserPreset,        kNormal},
    // The preset wizards: a ready-made configuration for a common measurement, started at once.
    {kPresetReverberationCommand,         "Presets/Reverberation time",               0,       tb::kNone,              nullptr,          PresetWizard,      nullptr,                 kNormal},
    {kPresetRoomImpulseCommand,           "Presets/Room impulse with MLS",            0,       tb::kNone,              nullptr,          PresetWizard,      nullptr,                 kNormal},
    {kPresetDelayCommand,                 "Presets/Delay",                            0,       tb::kNone,              nullptr,          PresetWizard,      nullptr,                 kNormal},
    {kPresetDistortionCommand,            "Presets/Distortion",                       0,       tb::kNone,              nullptr,          PresetWizard,      nullptr,                 kNormal},
    {kPresetFrequencyResponseCommand,     "Presets/Freq. response with MLS",          0,       tb::kNone,              nullptr,          PresetWizard,      nullptr,                 kNormal},
    {33050,                               "Presets/|setup",                           1000288, tb::kNone,              nullptr,          PresetsSetup,      nullptr,                 kNormal},
    {kSettings,                           "&Options/&Settings...",                    0,       tb::kNone,              nullptr,          Settings,          nullptr,                 kNormal},
    {kAdvancedSettings,                   "&Options/Adv. Settings...",                0,       tb::kNone,              nullptr,          AdvancedSettings,  nullptr,                 kNormal},
    {kTriggerSettings,                    "&Options/Trigger Settings...",             0,       tb::kNone,              nullptr,          TriggerSettings,   nullptr,                 kNormal},
    {kImpedanceSettings,                  "&Options/Impedance Settings...",           0,       tb::kNone,              nullptr,          ImpedanceSettings, nullptr,                 kNormal},
    {kDsp,                                "&Options/DSP...",                          0,       tb::kNone,              nullptr,          Dsp,               nullptr,                 kNormal},
    {kAudioMonitor,                       "&Options/Audio Monitor",                   0,       tb::kNone,              nullptr,          AudioMonitor,      nullptr,                 kNormal},
    {view_command::kChannelConfiguration, "&Options/Channel configuration",           0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kCalibrateLevels,      "&Options/Calibrate levels",                0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kIntermodulationSettings, "&Options/Intermodulation Settings",      0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {kMicCalibration,                     "&Options/Mic. calibration",                0,       tb::kNone,              nullptr,          MicCalibration,    nullptr,                 kNormal},
    // "Load/Save Reference": the "/" of the caption is U+2215, since "/" would open a submenu.
    {kLoadSaveReference,                  "&Options/Load\u2215Save Reference",        0,       tb::kNone,              nullptr,          LoadSaveReference, nullptr,                 kNormal},
    {kSynchronize,                        "&Options/Synchronize",                     1000424, tb::kNone,              nullptr,          Synchronize,       nullptr,                 kNormal},
    {kAudioMixer,                         "&Options/Audio &Mixer...",                 0,       tb::kNone,              nullptr,          AudioMixer,          nullptr,                 kNormal},
    {kLanguage,                           "&Options/&Language...",                    1000540, tb::kNone,              nullptr,          Language,          nullptr,                 kNormal},
    {kPreferences,                        "&Options/&Preferences...",                 1000425, tb::kNone,              nullptr,          Preferences,          nullptr,                 kNormal},
    // The plug-in analyses of the active measurement window.
    {kSelectInputLibrary,                 "&Plug-Ins/External input driver",          0,       tb::kNone,              nullptr,          SelectInputLibrary, UpdateInputMode,        kCheck},
    {kConfigureInputLibrary,              "&Plug-Ins/configure external input driver", 0,      tb::kNone,              nullptr,          ConfigureInputLibrary, nullptr,            kNormal},
    {view_command::kTonality,             "&Plug-Ins/Tonality (DIN45681)",            0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kLoudness,             "&Plug-Ins/Loudness (sone)",                1000455, tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kSpecificLoudness,     "&Plug-Ins/Specific loudness",              0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kVectorscope,          "&Plug-Ins/Vectorscope...",                 0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kTimeCorrelation,      "&Plug-Ins/Time correlation",               1000438, tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kLevelMonitor,         "&Plug-Ins/Level monitor...",               0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    // "Flutrix/wow and flutter": the "/" of the caption is U+2215, since "/" would open a submenu.
    {view_command::kWowAndFlutter,        "&Plug-Ins/Flutrix\u2215wow and flutter",   1000440, tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    // Tracking sweeps and the data logger ("/" in the submenu's caption is U+2215).
    {kFrequencySweepCommand,              "&Plug-Ins/|Tracking\u2215sweep measurements/Frequency sweep", 1000157, tb::kNone, nullptr,     TrackingSweep,     UpdateTrackingSweep,     kNormal},
    {kLevelSweepCommand,                  "&Plug-Ins/Tracking\u2215sweep measurements/Level sweep", 1000158, tb::kNone,  nullptr,          TrackingSweep,     UpdateTrackingSweep,     kNormal},
    {kFrequencyLevelSweepCommand,         "&Plug-Ins/Tracking\u2215sweep measurements/2D frequency level sweep", 0, tb::kNone, nullptr,    TrackingSweep,     UpdateTrackingSweep,     kNormal},
    {kDataLoggerCommand,                  "&Plug-Ins/Data logger/Data logger",        0,       tb::kNone,              nullptr,          TrackingSweep,     UpdateTrackingSweep,     kNormal},
    // Speech intelligibility.
    {32824,                               "&Plug-Ins/|Display STI+RASTI",             1000459, tb::kNone,              nullptr,          DisplayStiRasti,   nullptr,                 kNormal},
    {33000,                               "&Plug-Ins/SNR",                            1000544, tb::kNone,              nullptr,          StiSignalToNoise,  nullptr,                 kNormal},
    {32829,                               "&Plug-Ins/Save STI results",               1000460, tb::kNone,              nullptr,          SaveStiResultsCommand, UpdateStiViewCommand, kNormal},
    {32964,                               "&Plug-Ins/STI-PA",                         1000461, tb::kStipa,             "stipa",          StipaWindow,       UpdateStiViewCommand,    kNormal},
    // Asked for by the STI-PA window's ".wav" button; no menu item of its own.
    {33078,                               nullptr,                                    0,       tb::kNone,              nullptr,          StipaBackgroundNoise, nullptr,              kNormal},
    // The production test's items and limit folder.
    {32989,                               "&Plug-Ins/Production test",                0,       tb::kNone,              nullptr,          ProductionTestSettings, nullptr,            kNormal},
    {33047,                               nullptr,                                    0,       tb::kNone,              nullptr,          ProductionTestPanel, nullptr,               kNormal},
    {33048,                               nullptr,                                    0,       tb::kNone,              nullptr,          ProductionTestRun, nullptr,                 kNormal},
    {view_command::kPhonetogram,          "&Plug-Ins/Phontetogram/Phonetogram",                0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kPhonetogramLoad,      "&Plug-Ins/Phontetogram/Load...",                    0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kPhonetogramSave,      "&Plug-Ins/Phontetogram/Save...",                    0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kPhonetogramFast,      "&Plug-Ins/Phontetogram/|Schnelle Anzeige",          0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kPhonetogramSingleTones, "&Plug-Ins/Phontetogram/Einzeltöne",               0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kPhonetogramDeleteLastTone, "&Plug-Ins/Phontetogram/Letzten Ton löschen",   0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kPhonetogramSettings,  "&Plug-Ins/Phontetogram/|Einstellungen...",          0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    // The directivity measurement on a turntable (its menu items are placed below, per language).
    {32934,                               nullptr,                                                0,       tb::kNone,              nullptr,          PolarCommand,      UpdatePolarCommand,      kNormal},
    {32935,                               nullptr,                                                0,       tb::kNone,              nullptr,          PolarCommand,      UpdatePolarCommand,      kNormal},
    {32980,                               nullptr,                                                0,       tb::kNone,              nullptr,          PolarCommand,      UpdatePolarCommand,      kNormal},
    {32979,                               nullptr,                                                0,       tb::kNone,              nullptr,          PolarCommand,      UpdatePolarCommand,      kNormal},
    // The window's own impulse response; the Impulse toolbar shows three of its plots.
    {view_command::kUseCurrentMeasurement, "&Plug-Ins/Impulse response/Use current measurement", 0, tb::kNone,  nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kLoadImpulse,          "&Plug-Ins/Impulse response/load  file",    0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kSaveImpulseText,      "&Plug-Ins/Impulse response/Save to .txt file", 0,   tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kSaveImpulseWav,       "&Plug-Ins/Impulse response/Save .wav file", 0,      tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kImpulseAutoUpdate,    "&Plug-Ins/Impulse response/Auto update",   0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kUnloadImpulse,        "&Plug-Ins/Impulse response/Unload",        0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kCopyImpulse,          "&Plug-Ins/Impulse response/Copy",          0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kSignalType,           "&Plug-Ins/Impulse response/Signal Typ",    0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kPlotImpulse,          "&Plug-Ins/Impulse response/|Plot impulse", 0,       tb::kImpulse,           "impulse",        ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kPlotFreqResponse,     "&Plug-Ins/Impulse response/Plot freq. response", 0, tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kPlotPhaseResponse,    "&Plug-Ins/Impulse response/Plot phase response", 0, tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kPlotEnergyTime,       "&Plug-Ins/Impulse response/Plot energy time curve", 0, tb::kImpulse,        "etc",            ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kPlotEnergyDecay,      "&Plug-Ins/Impulse response/Plot energy decay", 0,   tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kPlotStepResponse,     "&Plug-Ins/Impulse response/Plot step response", 0,  tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kPlotReverbVsFrequency, "&Plug-Ins/Impulse response/Plot reverberation vs. frequency", 0, tb::kImpulse, "rt",           ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kPlotGroupDelay,       "&Plug-Ins/Impulse response/Plot group delay", 0,    tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kNarrowBandAnalysis,   "&Plug-Ins/Impulse response/Narrow band analysis", 0, tb::kNone,             nullptr,          ToActiveView,      nullptr,                 kNormal},
    // The impulse analyses and reports and the measurement series: the applications take them first.
    {impulse_command::kImpulseReport,     "&Plug-Ins/Impulse response/|Report",       0,       tb::kNone,              nullptr,          ToImpulseAnalyses, UpdateImpulseAnalysisCommand, kNormal},
    {impulse_command::kEnergyDecayReport, "&Plug-Ins/Impulse response/Energieabklingkurven als Bericht", 0, tb::kNone, nullptr,          ToImpulseAnalyses, UpdateImpulseAnalysisCommand, kNormal},
    {impulse_command::kOctaveEnergyDecay, "&Plug-Ins/Impulse response/Energieabklingkurven in Oktaven", 0, tb::kNone,  nullptr,          ToImpulseAnalyses, UpdateImpulseAnalysisCommand, kNormal},
    {impulse_command::kStiRasti,          "&Plug-Ins/Impulse response/ STI+RASTI",    0,       tb::kNone,              nullptr,          ToImpulseAnalyses, UpdateImpulseAnalysisCommand, kNormal},
    {impulse_command::kWaveFileAnalysis,  "&Plug-Ins/Impulse response/Wave Datei Analyse", 0,  tb::kNone,              nullptr,          ToImpulseAnalyses, UpdateImpulseAnalysisCommand, kNormal},
    {impulse_command::kSeriesAverage,     "&Plug-Ins/Measurement series/Average",     0,       tb::kNone,              nullptr,          ToImpulseAnalyses, UpdateImpulseAnalysisCommand, kNormal},
    {impulse_command::kSeriesStatistics,  "&Plug-Ins/Measurement series/Statistics",  0,       tb::kNone,              nullptr,          ToImpulseAnalyses, UpdateImpulseAnalysisCommand, kNormal},
    {view_command::kPlotResults,          "&Plug-Ins/Tracking\u2215sweep measurements/|Plot results",   1000429, tb::kNone, nullptr,   ToActiveView,      nullptr,                 kNormal},
    {view_command::kPlotHarmonics,        "&Plug-Ins/Tracking\u2215sweep measurements/Plot Harmonics",  1000541, tb::kNone, nullptr,   ToActiveView,      nullptr,                 kNormal},
    {view_command::kCopyResults,          "&Plug-Ins/Tracking\u2215sweep measurements/Copy results",    1000432, tb::kNone, nullptr,   ToActiveView,      nullptr,                 kNormal},
    {view_command::kSaveResults,          "&Plug-Ins/Tracking\u2215sweep measurements/Save results",    1000431, tb::kNone, nullptr,   ToActiveView,      nullptr,                 kNormal},
    {view_command::kLoadResults,          "&Plug-Ins/Tracking\u2215sweep measurements/Load results",    1000430, tb::kNone, nullptr,   ToActiveView,      nullptr,                 kNormal},
    {kWindowNew,                          "&Window/&New Window",                      0,       tb::kNone,              nullptr,          WindowNew,         nullptr,                 kNormal},
    {kWindowCascade,                      "&Window/&Cascade",                         0,       tb::kNone,              nullptr,          WindowCascade,     nullptr,                 kNormal},
    {kWindowTileHorz,                     "&Window/&Tile",                            0,       tb::kNone,              nullptr,          WindowTile,        nullptr,                 kNormal},
    {kWindowArrange,                      "&Window/&Arrange Icons",                   0,       tb::kNone,              nullptr,          WindowArrange,     nullptr,                 kNormal},
    {kAppAbout,                           "&Help/&About Tessarin...",                 0,       tb::kMain,              "about",          AppAbout,          nullptr,                 kNormal},
    {kFileNewKeepSettings,                nullptr,                                    0,       tb::kNone,              nullptr,          FileNewKeepSettings, nullptr,               kNormal},
    // The measurement window's analyser buttons.
    {view_command::kStart,                nullptr,                                    0,       kAnalyserBar | kGap,    "start",          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kStop,                 nullptr,                                    0,       kAnalyserBar,           "stop",           ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kFftAnalyzer,          nullptr,                                    0,       kAnalyserBar | kGap,    "fft",            ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kMls,                  nullptr,                                    0,       kAnalyserBar,           "mls",            ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kOscilloscope,         nullptr,                                    0,       kAnalyserBar,           "oscilloscope",   ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kBarGraph,             nullptr,                                    0,       kAnalyserBar,           "bar-graph",      ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kImpedance,            nullptr,                                    0,       kAnalyserBar,           "impedance",      ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kSpectrogram,          nullptr,                                    0,       kAnalyserBar,           "spectrogram",    ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kDistortion,           nullptr,                                    0,       kAnalyserBar | kGap,    "distortion",     ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kIntermodulation,      nullptr,                                    0,       kAnalyserBar,           "intermodulation",ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kPeak,                 nullptr,                                    0,       kAnalyserBar,           "peak",           ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kAverage,              nullptr,                                    0,       kAnalyserBar,           "average",        ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kDualChannel,          nullptr,                                    0,       kAnalyserBar,           "dual-channel",   ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kLinLogX,              nullptr,                                    0,       kAnalyserBar,           "lin-log-x",      ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kYAutoScale,           nullptr,                                    0,       kAnalyserBar | tb::kMainLarge, "y-auto-scale", ToActiveView, nullptr,               kNormal},
    {view_command::kResetZoom,            nullptr,                                    0,       kAnalyserBar,           "reset-zoom",     ToActiveView,      nullptr,                 kNormal},
    {view_command::kReset,                nullptr,                                    0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kResetMeasurements,    nullptr,                                    0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kResetAllViews,        nullptr,                                    0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    // The large main toolbar of GUI mode 1: y auto scale (above), the 3D viewer, the quick-start panel.
    {k3dViewer,                           "&Plug-Ins/3D viewer",                      0,       tb::kMainLarge,         "viewer-3d",      ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kWaterfallStartStop,   "&Plug-Ins/3D waterfall Start∕Stop",        0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kWaterfallSettings,    "&Plug-Ins/Settings...",                    0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {kShowPanel,                          nullptr,                                    0,       tb::kMainLarge,         "quick-start",    ShowPanel,         nullptr,                 kNormal},
    // "Impulse", "Overlay", "Channel", "STIPA" and "Options1".
    {33007,                               nullptr,                                    0,       tb::kOverlay,           "overlay-1",      ToActiveView,      UpdateActiveViewCommand, kCheck},
    {33008,                               nullptr,                                    0,       tb::kOverlay,           "overlay-2",      ToActiveView,      UpdateActiveViewCommand, kCheck},
    {33009,                               nullptr,                                    0,       tb::kOverlay,           "overlay-3",      ToActiveView,      UpdateActiveViewCommand, kCheck},
    {33010,                               nullptr,                                    0,       tb::kOverlay,           "overlay-4",      ToActiveView,      UpdateActiveViewCommand, kCheck},
    {33011,                               nullptr,                                    0,       tb::kOverlay,           "overlay-5",      ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kChannel1,             nullptr,                                    0,       tb::kChannel,           "channel-1",      ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kChannel2,             nullptr,                                    0,       tb::kChannel,           "channel-2",      ToActiveView,      UpdateActiveViewCommand, kCheck},
    // Shows whether smoothing is on; the octave-fraction list beside it chooses the smoothing.
    {view_command::kSmoothing,            nullptr,                                    0,       tb::kOptions,           "smoothing",      ToActiveView,      UpdateActiveViewCommand, kCheck},
    // The logger toolbar; its commands' menu items are in kMenuPlacements below.
    {33074,                               nullptr,                                    0,       tb::kLogger,            "logger",         ToApplicationOrView, UpdateApplicationOrViewCommand, kNormal},
    {33073,                               nullptr,                                    0,       tb::kLogger,            "logger-save",    ToApplicationOrView, UpdateApplicationOrViewCommand, kNormal},
    {33075,                               nullptr,                                    0,       tb::kLogger,            "logger-start",   ToApplicationOrView, UpdateApplicationOrViewCommand, kCheck},
    {33076,                               nullptr,                                    0,       tb::kLogger,            "logger-stop",    LoggerStop,        UpdateLoggerStop,        kCheck},
    {view_command::kMonitoredMeasurement, nullptr,                                    0,       tb::kLogger,            "monitored-measurement", ToActiveView, UpdateActiveViewCommand, kNormal},
    {33077,                               nullptr,                                    0,       tb::kLogger,            "logger-view",    ToApplicationOrView, UpdateApplicationOrViewCommand, kNormal},
    // The logger report: the logger toolbar, and the German menu (see kMenuPlacements).
    {33080,                               nullptr,                                    0,       tb::kLogger,            "logger-export",  LoggerReport,      UpdateReportCommand,     kNormal},
    // The sound power report, on the German main toolbar only.
    {33098,                               nullptr,                                    0,       tb::kMainGerman,        "sound-power",    SoundPowerReport,  UpdateReportCommand,     kNormal},
    // The real-time analyser of the active measurement window and the DIN 15905 result folders; their
    // menu items are in kMenuPlacements below.
    {32798,                               nullptr,                                    0,       tb::kNone,              nullptr,          ToApplicationOrView, UpdateApplicationOrViewCommand, kCheck},
    {32801,                               nullptr,                                    0,       tb::kNone,              nullptr,          ToApplicationOrView, UpdateApplicationOrViewCommand, kCheck},
    {32926,                               nullptr,                                    0,       tb::kNone,              nullptr,          ToApplicationOrView, UpdateApplicationOrViewCommand, kCheck},
    {33065,                               nullptr,                                    0,       tb::kNone,              nullptr,          ToApplicationOrView, UpdateApplicationOrViewCommand, kCheck},
    {33067,                               nullptr,                                    0,       tb::kNone,              nullptr,          ToApplicationOrView, UpdateApplicationOrViewCommand, kCheck},
    {33066,                               nullptr,                                    0,       tb::kNone,              nullptr,          ToApplicationOrView, UpdateApplicationOrViewCommand, kCheck},
    {33092,                               nullptr,                                    0,       tb::kNone,              nullptr,          ToApplicationOrView, UpdateApplicationOrViewCommand, kCheck},
    {33068,                               nullptr,                                    0,       tb::kNone,              nullptr,          ToApplicationOrView, UpdateApplicationOrViewCommand, kCheck},
    {33069,                               nullptr,                                    0,       tb::kNone,              nullptr,          ToApplicationOrView, UpdateApplicationOrViewCommand, kCheck},
    {33102,                               nullptr,                                    0,       tb::kNone,              nullptr,          ToApplicationOrView, UpdateApplicationOrViewCommand, kNormal},
    {33103,                               nullptr,                                    0,       tb::kNone,              nullptr,          ToApplicationOrView, UpdateApplicationOrViewCommand, kNormal},
    // The impact-sound panel; its menu items are in kMenuPlacements below.
    {CImpactSoundDlg::kShowPanelCommand,  nullptr,                                    0,       tb::kNone,              nullptr,          ShowImpactSoundPanel, nullptr,              kNormal},
    // Calibration and plug-in commands of the active measurement window (the presets also post the
    // quick calibration).
    {view_command::kQuickCalibration,     "Wizards/Quick calibration",                0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kLeqPreset,            "&Plug-Ins/LEQ",                            0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kVst,                  "&Plug-Ins/VST",                            0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kHistogramOn,          "&Plug-Ins/Histogram/On",                   0,       tb::kNone,              nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kHistogramMode,        "&Plug-Ins/Histogram/Mode",                 0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kHistogramConfig,      "&Plug-Ins/Histogram/Config",               0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kReverbConfigure,      "&Plug-Ins/Reverberation time/Configure",   0,       tb::kNone,              nullptr,          ToActiveView,      nullptr,                 kNormal},
    {view_command::kReverbTimeMls,        "&Plug-Ins/Reverberation time/Measure the reverberation time with MLS", 0, tb::kNone, nullptr, ToActiveView,      UpdateActiveViewCommand, kCheck},
    {view_command::kEnergyDecay,          "&Plug-Ins/Reverberation time/Energy decay", 1000464, tb::kNone,          nullptr,          ToActiveView,      UpdateActiveViewCommand, kCheck},
};

// Menu items that sit apart from their row (the row gives handler and toolbar; its menu path stays
// nullptr): a menu of its own in one language, or an order that differs from the toolbar's. An item
// with a row for the current language shows there; else the row for every language (kAnyLanguage)
// places it, when there is one. The items follow this table's order after the command table's.
constexpr int kAnyLanguage = -1;
// Gives the language number as a plain int, the type GetMenuPath compares it with, so callers must
// pass their language in the same numbering as LANGUAGE_GERMAN. The marker for every language is
// -1 and has to stay different from every real language number; otherwise rows meant as a fallback
// would count as rows of that language and could win over its own rows.
constexpr int kGerman = LANGUAGE_GERMAN;
// Every id listed here has nullptr as menu path in its command row; a path there would be hidden,
// since GetMenuPath lets a placement replace it. Each id has at most one row per language value.
// Six ids have a German row alone and so no menu item in other languages: 33080, 33102, 33103,
// kIdFilter, kImpulseSourceWizardCommand and kNoiseDecayWizardCommand. The logger shows why the
// order needs a table of its own: the toolbar rows run 33074, 33073, 33075, while the menu runs
// 33073, 33074, 33075.
const MenuPlacement kMenuPlacements[] = {
    // The real-time analyser and the level logger: English "Plug-Ins" > "RTA".
    {32798,  kAnyLanguage, "&Plug-Ins/RTA/Octave RTA"},
    {32801,  kAnyLanguage, "&Plug-Ins/RTA/1\u22153 octave RTA"},
    {32926,  kAnyLanguage, "&Plug-Ins/RTA/1\u2215N octave RTA"},
    {33065,  kAnyLanguage, "&Plug-Ins/RTA/Speed/Impulse (35ms)"},
    {33067,  kAnyLanguage, "&Plug-Ins/RTA/Speed/Fast (125ms)"},
    {33066,  kAnyLanguage, "&Plug-Ins/RTA/Speed/Slow (1.0s)"},
    {33092,  kAnyLanguage, "&Plug-Ins/RTA/Speed/CCIR"},
    {33068,  kAnyLanguage, "&Plug-Ins/RTA/Speed/10s"},
    {33069,  kAnyLanguage, "&Plug-Ins/RTA/Speed/60s"},
    {33073,  kAnyLanguage, "&Plug-Ins/RTA/Logger/Save"},
    {33074,  kAnyLanguage, "&Plug-Ins/RTA/Logger/Load"},
    {33075,  kAnyLanguage, "&Plug-Ins/RTA/Logger/Start"},
    {33076,  kAnyLanguage, "&Plug-Ins/RTA/Logger/Stop"},
    {33077,  kAnyLanguage, "&Plug-Ins/RTA/Logger/View results"},
    // German: "Module" > "RTA" and "Module" > "DIN15905" (the DIN 15905 commands and the logger's
    // report are German only; every language has the report on the logger toolbar).
    {32798,  kGerman,      "Module/RTA/Oktav-Analysator"},
    {32801,  kGerman,      "Module/RTA/Terz-Analysator"},
    {32926,  kGerman,      "Module/RTA/1\u2215N Oktav Analysator"},
    {33065,  kGerman,      "Module/RTA/Geschwindigkeit/Impulse (35ms)"},
    {33067,  kGerman,      "Module/RTA/Geschwindigkeit/Fast (125ms)"},
    {33066,  kGerman,      "Module/RTA/Geschwindigkeit/Slow (1.0s)"},
    {33092,  kGerman,      "Module/RTA/Geschwindigkeit/CCIR"},
    {33068,  kGerman,      "Module/RTA/Geschwindigkeit/10s"},
    {33069,  kGerman,      "Module/RTA/Geschwindigkeit/60s"},
    {33073,  kGerman,      "Module/RTA/Logger/Speichern"},
    {33074,  kGerman,      "Module/RTA/Logger/Laden"},
    {33075,  kGerman,      "Module/RTA/Logger/Start"},
    {33076,  kGerman,      "Module/RTA/Logger/Stopp"},
    {33077,  kGerman,      "Module/RTA/Logger/Anzeigen"},
    {33080,  kGerman,      "Module/RTA/Logger/Bericht"},
    {33102,  kGerman,      "Module/DIN15905/Bericht"},
    {33103,  kGerman,      "Module/DIN15905/Export"},
    // The directivity measurement: English "Plug-Ins" > "Polar / Directivity" ("/" of the caption is
    // U+2215), German "Module" > "Richtdiagramm".
    {32934,  kAnyLanguage, "&Plug-Ins/Polar \u2215 Directivity/Sweep settings"},
    {32935,  kAnyLanguage, "&Plug-Ins/Polar \u2215 Directivity/Plot settings"},
    {32980,  kAnyLanguage, "&Plug-Ins/Polar \u2215 Directivity/Save"},
    {32979,  kAnyLanguage, "&Plug-Ins/Polar \u2215 Directivity/Load"},
    {32934,  kGerman,      "Module/Richtdiagramm/Sweep settings"},
    {32935,  kGerman,      "Module/Richtdiagramm/Plot settings"},
    {32980,  kGerman,      "Module/Richtdiagramm/Speichern"},
    {32979,  kGerman,      "Module/Richtdiagramm/Laden"},
    // The impact-sound panel, last in the "Presets" menu.
    {CImpactSoundDlg::kShowPanelCommand, kAnyLanguage, "Presets/Impact sound"},
    {CImpactSoundDlg::kShowPanelCommand, kGerman,      "Presets/Trittschall"},
    // The DSP menu's "ID" switch, in German only.
    {view_command::kIdFilter, kGerman,    "DSP/ID"},
    // The attenuation wizard: beside the reverberation wizards, and in German under the wizards' menu.
    {kAttenuationWizardCommand, kAnyLanguage, "Easy Measurements/Attenuation"},
    {kAttenuationWizardCommand, kGerman,      "Wizards/D\u00e4mpfung"},
    // The reverberation wizards with a bang and with interrupted noise: in the German wizards' menu
    // (and, in every language, on the quick-start panel).
    {kImpulseSourceWizardCommand, kGerman,    "Wizards/Impuls"},
    {kNoiseDecayWizardCommand,    kGerman,    "Wizards/abgeschaltetes Rauschen"},
};
// clang-format on

}  // namespace

// Gives the top-level menus from left to right. The list is the same for every language, but the
// items are not: "Module" occurs in German placements alone, so for another language GetMenuPath
// yields no path that begins with it. A caller therefore has to be ready for a listed menu that
// has no items. "Wizards" differs from that, since the quick calibration row puts an item there in
// every language.
std::span<const char* const> GetMenuOrder()
{
    // The span refers to the constant array itself and takes its length, 13, from the array's
    // type. The array lives as long as the program, so a caller may keep the span and needn't copy
    // the texts; it must not try to free them.
    return kMenuOrder;
}

// Gives all rows in table order, which is the order of the items in their menus and of the buttons
// on their toolbars, not the order of the ids: 33001 is followed by 33093 and 33071. A position in
// the span is therefore no substitute for an id. The span also holds rows without a path of their
// own, such as kShowPanel, so a caller that builds menus should ask GetMenuPath for each row
// instead of reading menuPath directly. Where rows share a handler, as the ASIO generators do with
// ShowAsioGenerator, the id tells them apart.
std::span<const CommandEntry> GetCommandTable()
{
    // The length comes from the number of rows in the initialiser, so a new row needs no count to
    // be raised, unlike a new text in kMenuOrder. No row is copied: pointers to elements of this
    // span and the pointers FindCommand returns refer to the same objects, and they stay valid for
    // the whole run.
    return kCommands;
}

// Gives the placements as they stand, for callers that need their order as well as their paths.
// The rows aren't filtered by language, and an id can appear twice: 32798 has a row for every
// language and one for German. Turning each row into a menu item would thus show the German and
// the general item together. Which of the rows counts for a language is decided by GetMenuPath.
std::span<const MenuPlacement> GetMenuPlacements()
{
    // The rows hold an id, not a pointer to a command row, so the handler, updater and kind of a
    // placed item have to be fetched with FindCommand. As with the other tables, the span refers
    // to constant data that outlives every caller.
    return kMenuPlacements;
}

// Returns the path of the command's menu item in the given language, or nullptr when it has none,
// which callers must check. A placement for exactly this language comes first, then one for every
// language, and the row's own path is used when the id isn't placed at all. The text is returned
// raw, with its ampersands, "|" marks and the accelerator after the tab, and it belongs to the
// table or to the entry. Of the entry, its id and menuPath are all that is read.
const char* GetMenuPath(const CommandEntry& entry, int language)
{
    // The fallback path, kept aside while the search goes on. It can't be returned as soon as it
    // is found: for the ids that have both kinds of row, the general row stands before the German
    // one, so an early return would make the German places of those ids unreachable.
    const char* any = nullptr;
    // Needed beside the fallback pointer because a null fallback has two meanings: the id has no
    // placement, or it has placements for other languages only. In the second case the item must
    // stay out of the menu and the row's own path must not step in. The placed ids have no path of
    // their own at present, so both cases end in nullptr for them; the flag keeps the rule if a
    // row with a path ever gets a placement for one language.
    bool placed = false;
    // Goes through the whole table because the rows of one id needn't be neighbours and the table
    // isn't sorted by id. The general row of 32798 is the first row and its German row comes 14
    // rows later, after the whole general block of the analyser and logger. Rows can therefore be
    // grouped by menu, which their order has to follow, without regard to this search.
    for (const MenuPlacement& placement : kMenuPlacements)
    {
        // Compares ids, not addresses, so the function also works for an entry that is a copy and
        // not an element of the command table.
        if (placement.id != entry.id)
            continue;
        // Set before the language is looked at, so a row for another language counts too. For
        // 33102 in a language other than German, the one row for this id gets here, fails both
        // tests below and leaves the flag true with no fallback, so the result is nullptr.
        placed = true;
        // An exact match ends the search at once, whether or not a fallback has been seen, which
        // gives the language's own place priority wherever it stands in the table. With two rows
        // for the same id and language the earlier one would win and the later one would never be
        // used. A caller that passes -1 matches the general rows here and gets the general place.
        if (placement.language == language)
            return placement.path;
        // Just remembers the path and lets the loop run on, since a row for the wanted language
        // may still follow. With two general rows for one id the later one would overwrite the
        // earlier, the reverse of what happens with an exact match, so an id should keep to one
        // general row.
        if (placement.language == kAnyLanguage)
            any = placement.path;
    }
    // Reached when no row fits the language exactly. In a language other than German, 32798 gives
    // the remembered "&Plug-Ins/RTA/Octave RTA"; in German the loop has already returned
    // "Module/RTA/Oktav-Analysator". 33080 outside German is placed but has no fallback and gives
    // nullptr. kFileNew isn't placed, so its own path "&File/&New\tCtrl+N" comes back, and
    // kShowPanel, neither placed nor given a path, gives nullptr and is reached by its toolbar
    // button.
    return placed ? any : entry.menuPath;
}

// Finds the row of a command by its id and returns a pointer into the constant table, or nullptr
// for an id without a row. The caller doesn't own the row and may keep the pointer for the whole
// run. This relies on one row per id: a command with both a menu item and a button, such as
// kFileOpen, has them in the same row, and extra menu places go into kMenuPlacements instead of a
// second row.
const CommandEntry* FindCommand(int id)
{
    // The loop variable has to be a reference, because its address is returned: with a copy, the
    // pointer would refer to an object that is gone after the loop. The search is linear, as the
    // rows are ordered for menus and toolbars and not by id, so a search by halves would miss
    // rows.
    for (const CommandEntry& entry : kCommands)
    {
        // The first match wins, so a second row with the same id would never be found here,
        // although it would still appear in GetCommandTable. Watch for this with ids computed from
        // a base: the ASIO generators take kAsioGenerator1 to kAsioGenerator1 + 9, so "ASIO
        // Generator #10" is the base plus 9, and the filters count from kFirstFreeFilter + 0 for
        // "Filter #1" in the same way. A new id must stay outside these runs as well as differ
        // from the plain numbers.
        if (entry.id == id)
            return &entry;
    }
    // An unknown id is an ordinary result and not an error, so nothing is reported here. Callers
    // have to test the pointer before they read a handler or hand the row to GetMenuPath, which
    // takes a reference and can't accept a missing row.
    return nullptr;
}
