// The measurement presets (a ready-made workspace of two windows, started half a second later), the
// user presets of the "Presets" menu and the quick-start panel's command.
#include "app/AnalyzerApp.h"
#include "app/ChildFrame.h"
#include "app/CommandTable.h"
#include "app/ConfigPresetsDlg.h"
#include "app/LevelLoggers.h"
#include "app/MainFrame.h"
#include "app/QuickStartDlg.h"
#include "app/SndDoc.h"
#include "applications/LevelLogger.h"
#include "applications/LowFrequencyNoiseTable.h"
#include "applications/PresetWizards.h"
#include "applications/ui/DIN15905Dlgs.h"
#include "applications/ui/ImpactSoundDlg.h"
#include "display/settings/OverlaySettings.h"
#include "display/settings/ViewSettings.h"
#include "engine/SoundIn.h"
#include "platform/ui/MdiContainer.h"
#include "texts/LanguageChoice.h"
#include "texts/TextTable.h"
#include "texts/ui/MenuTranslation.h"
#include "view/SndView.h"
#include "view/ui/SndViewWindow.h"

#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>

namespace
{

constexpr double kPresetLevelLower = -110.0;
constexpr double kPresetLevelUpper = 5.0;
// The first window shows the upper part of the range: its lower end 30 dB higher and, calibrated,
// its upper end 20 dB lower (GetFirstWindowLevelRange).
constexpr double kFirstWindowLowerRaise = 30.0;
constexpr double kFirstWindowCalibratedDrop = 20.0;
constexpr int kPresetWindowCount = 2;
constexpr int kSecondPhaseDelayMs = 500;
constexpr int kResetDelayMs = 1000;
constexpr int kStopWaitMs = 100;
constexpr int kFirstUserPreset = 32848;
constexpr int kUserPresetCount = 10;
constexpr int kPresetsSetup = 33050;
constexpr int kTextSetup = 1000288;
constexpr int kFftLayoutCommand = 33072;
constexpr int kQuickCalibration = 32925;
constexpr const char* kNoTimer = "Not enough timers available for this window.";
constexpr const char* kDinStartHint =
    "Zum Start des Protokolls, drücken Sie bitte den Startknopf in der "
    "Werkzeugleiste\nAnsonsten sehen Sie nur die aktuellen Meßwerte ohne Protokoll.";

// The frequency range (Hz) and sample rate of the band window of a preset; a range of 0 to 0 leaves
// the window's range as it is.
struct PresetBandWindow
{
    double lowest = 0.0;
    double highest = 0.0;
    int sampleRate = 44100;
};

PresetBandWindow BandWindowOf(int type, int kind)
{
    PresetBandWindow window;
    if (type == 3)
        window = {7.0, 130.0, 44100};
    else if (type == 4)
        window = {20.0, 22000.0, 44100};
    else if (type == 2 && kind == 0)
        window = {81.0, 110000.0, 192000};
    else if (type == 2 && kind == 1)
        window = {81.0, 55000.0, 96000};
    else if (type == 0 && kind == 2)
        window = {50.0, 10000.0, 44100};
    return window;
}

// The level logger of a preset: the interval of its blocks (the level monitor's "Average time",
// which the logger's Start takes over) and the blocks of a run ("Number of samples"). A level
// course logs a value a second, for an hour, or a day for the long-term recording, six hours for a
// DIN 15905 event; the impact-sound and ultrasound measurements are short and log ten values a
// second for ten minutes.
struct PresetLogger
{
    double interval = 1.0;
    std::int64_t blocks = 3600;
};

PresetLogger LoggerOf(int type, int kind)
{
    if (type == 0 && kind == 3)
        return {1.0, 24 * 3600};
    if (type == 4)
        return {1.0, 6 * 3600};
    if ((type == 0 && kind == 2) || type == 2)
        return {0.1, 6000};
    return {};
}

void SetPresetLogger(CSoundIn& engine, const PresetLogger& logger)
{
    engine.m_dLevelShortTime = logger.interval;
    engine.m_nLevelHistoryLength = logger.blocks;
}

std::string UpperExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension;
}

// Switches the band display of the window on with the band setting (3 third-octave, 1 octave),
// through the window's own band command, which steps off -> 3 -> 1 -> off.
void SetBandDisplay(CSndView& view, int bandsPerOctave)
{
    for (int step = 0; step < 3; ++step)
    {
        const CViewSettings* settings = view.GetSettings();
        if (!settings || (settings->m_bBarGraph && settings->m_nBandsPerOctave == bandsPerOctave))
            return;
        view.OnCommand(view_command::kBarGraph);
    }
}

// The band window's frequency range (Hz) and the bands the engine analyses for it: those of the
// level monitor's frequency range that the window shows with its margins. A range of 0 to 0 leaves
// the window's range as a new window has it and the analysers' default band limits.
void SetBandRange(CSoundIn& engine, CSndView& band, double lowest, double highest)
{
    if (highest <= lowest)
    {
        engine.m_dLevelMinFrequency = CBandAnalyzer::kDefaultMinFrequency;
        engine.m_dLevelMaxFrequency = CBandAnalyzer::kDefaultMaxFrequency;
        return;
    }
    engine.m_dLevelMinFrequency = lowest / CSndView::kBandRangeBelow;
    engine.m_dLevelMaxFrequency = highest / CSndView::kBandRangeAbove;
    band.RemoteSetXRange(lowest, highest);
}

}  // namespace

void CAnalyzerApp::GetPresetLevelRange(double& lower, double& upper) const
{
    lower = kPresetLevelLower;
    upper = kPresetLevelUpper;
    if (m_pEngine && m_pEngine->m_bCalibration)
    {
        lower += m_pEngine->m_fCalibrationOffset;
        upper += m_pEngine->m_fCalibrationOffset;
    }
}

void CAnalyzerApp::GetFirstWindowLevelRange(double& lower, double& upper) const
{
    GetPresetLevelRange(lower, upper);
    lower += kFirstWindowLowerRaise;
    if (!m_pEngine || !m_pEngine->m_bCalibration)
        return;
    // The lower top would cut off a calibrator's tone that reads the reference level there (a hot
    // calibrator, less than 20 dB below full scale): right after a quick calibration the user would
    // see no curve. The top then stays where the band window's is.
    const double reference = m_pEngine->m_dQuickCalibrationReference;
    const double lowered = upper - kFirstWindowCalibratedDrop;
    if (!(reference > lowered && reference < upper))
        upper = lowered;
}

CSndView* CAnalyzerApp::GetPresetView(std::size_t index) const
{
    if (!m_pMainWnd)
        return nullptr;
    const auto& frames = m_pMainWnd->GetContainer()->GetChildFrames();
    if (index >= frames.size())
        return nullptr;
    auto* child = dynamic_cast<CChildFrame*>(frames[index]);
    return child && child->GetViewWindow() ? &child->GetViewWindow()->GetView() : nullptr;
}

bool CAnalyzerApp::BeginPreset(int type)
{
    if (!m_pMainWnd || !m_pEngine || !m_pDocument)
        return false;
    CSoundIn& engine = *m_pEngine;
    engine.m_bProcessingEnabled.store(0);
    m_nPresetType = type;
    const double gain = engine.m_dCalibrationGain;
    const float offset = engine.m_fCalibrationOffset;
    const int calibration = engine.m_bCalibration;
    // The old workspace is saved and closed; the new one starts from the engine's defaults.
    if (!OnFileNew() || m_pMainWnd->GetContainer()->GetChildFrames().empty())
        return false;
    ConnectDocument();
    m_pDocument->EnsureViewCount(kPresetWindowCount, true);
    m_pMainWnd->PostCommand(command_id::kWindowTileHorz);
    engine.m_dCalibrationGain = gain;
    engine.m_fCalibrationOffset = offset;
    engine.m_bCalibration = calibration;
    engine.m_bDcBlock = m_nDcBlockAtStartup;
    // Each preset sets up its own logging: the DIN 15905 preset switches the logger into its DIN
    // mode, and any other starts without it; left on, its Report would write a DIN 15905 page and its
    // Save stay disabled. A logger that still runs finishes its run in the mode it began.
    if (m_pLevelLoggers)
        if (CLevelLogger* logger = m_pLevelLoggers->Get(0); logger && !logger->IsRunning())
            logger->m_dinMode = 0;
    return GetPresetView(0) && GetPresetView(1);
}

void CAnalyzerApp::FinishPreset(CSndView& first)
{
    double lower = 0.0;
    double upper = 0.0;
    GetFirstWindowLevelRange(lower, upper);
    first.RemoteSetYRange(lower, upper);
    // The level monitor with its LEQ parameter windows, once the window has its place. The level
    // monitor's display keeps axes of its own: the level range goes to them once it shows.
    if (CViewWindow* window = first.GetWindow())
    {
        window->PostToWindow([&first] { first.OnCommand(view_command::kLeqPreset100); });
        window->PostToWindow(
            [&first, lower, upper]
            {
                first.SetupCurves();
                first.SetupAxes();
                first.RemoteSetYRange(lower, upper);
            });
    }
    else
    {
        first.SetupCurves();
        first.SetupAxes();
    }

    m_bPresetStarted = 1;
    m_pEngine->m_bProcessingEnabled.store(0);
    if (!m_pMainWnd->StartPresetTimer(CMainFrame::kTimerPresetsSecondPhase, kSecondPhaseDelayMs))
        DoMessageBox(kNoTimer, wxOK | wxICON_EXCLAMATION);
}

int CAnalyzerApp::StartPreset(int type, int kind)
{
    if (!BeginPreset(type))
        return 0;
    CSndView& first = *GetPresetView(0);
    CSndView& band = *GetPresetView(1);
    SetBandDisplay(band, type == 0 && kind == 1 ? 1 : 3);
    SetPresetLogger(*m_pEngine, LoggerOf(type, kind));
    const PresetBandWindow window = BandWindowOf(type, kind);
    // The rate first: a new rate moves the window's frequency ends with it.
    band.RemoteSetSampleRate(window.sampleRate);
    double lower = 0.0;
    double upper = 0.0;
    GetPresetLevelRange(lower, upper);
    band.RemoteSetYRange(lower, upper);
    SetBandRange(*m_pEngine, band, window.lowest, window.highest);
    // DIN 45680: the assessment curves as overlays 0 to 4 of the band window.
    if (type == 3)
    {
        const std::vector<LowFrequencyOverlayCurve> curves = MakeLowFrequencyOverlayCurves();
        for (std::size_t slot = 0; slot < curves.size(); ++slot)
        {
            OverlayDataBlock block;
            block.m_nCount = static_cast<int>(curves[slot].y.size());
            block.m_pX = curves[slot].x.data();
            block.m_pY = curves[slot].y.data();
            block.m_strName = curves[slot].name;
            block.m_nSlot = static_cast<int>(slot);
            band.OnAddOverlayData(block);
        }
    }
    // DIN 15905: the logger in DIN 15905 mode, the event and measurement dialogs, then how to start.
    if (type == 4 && m_pLevelLoggers)
        if (CLevelLogger* logger = m_pLevelLoggers->Get(0))
        {
            EditDin15905Info(m_pMainWnd, *logger);
            DoMessageBox(kDinStartHint, wxOK | wxICON_INFORMATION);
        }
    FinishPreset(first);
    Trace("preset " + std::to_string(type) + "/" + std::to_string(kind));
    return 1;
}

int CAnalyzerApp::OnPresetFft()
{
    if (!BeginPreset(0))
        return 0;
    CSndView& spectrum = *GetPresetView(0);
    CSndView& band = *GetPresetView(1);
    SetBandDisplay(band, 3);
    SetPresetLogger(*m_pEngine, PresetLogger{});
    double lower = 0.0;
    double upper = 0.0;
    GetPresetLevelRange(lower, upper);
    band.RemoteSetYRange(lower, upper);
    // Above 48 kHz the bands reach into the ultrasound.
    constexpr int kUltrasoundRate = 48000;
    if (m_pEngine->m_nSampleRate > kUltrasoundRate)
        SetBandRange(*m_pEngine, band, 81.0, 110000.0);
    else
        SetBandRange(*m_pEngine, band, 80.0, 2200.0);
    FinishPreset(spectrum);
    Trace("preset fft");
    return 1;
}

void CAnalyzerApp::OnPresetSecondPhase()
{
    if (!m_pMainWnd || !m_pEngine || m_pMainWnd->GetContainer()->GetChildFrames().empty())
        return;
    m_pEngine->m_bProcessingEnabled.store(1);
    m_pMainWnd->Refresh();
    m_pMainWnd->Update();
    m_pMainWnd->PostCommand(view_command::kStart);
    m_pMainWnd->PostCommand(m_pEngine->m_bCalibration ? kFftLayoutCommand : kQuickCalibration);
}

void CAnalyzerApp::OnPresetFftLayout()
{
    if (!m_pMainWnd)
        return;
    CMainFrame& frame = *m_pMainWnd;
    for (const char* name : {"STIPA", "Options1", "Impulse"})
        frame.ShowToolbar(frame.FindToolbar(name), false);
    // The logger toolbar shows once it carries a command.
    if (wxToolBar* logger = frame.GetLoggerToolbar(); logger && CMainFrame::HasCommandButtons(logger))
        frame.ShowToolbar(logger, true);
    if (!frame.StartPresetTimer(CMainFrame::kTimerResetMeasurements, kResetDelayMs))
        DoMessageBox(kNoTimer, wxOK | wxICON_EXCLAMATION);
    double lower = 0.0;
    double upper = 0.0;
    GetPresetLevelRange(lower, upper);
    if (CSndView* band = GetPresetView(1))
    {
        band->RemoteSetYRange(lower, upper);
        band->OnCommand(view_command::kAlignParamViews);
    }
    if (CSndView* first = GetPresetView(0))
    {
        GetFirstWindowLevelRange(lower, upper);
        first->RemoteSetYRange(lower, upper);
        first->OnCommand(view_command::kAlignParamViews);
    }
}

bool CAnalyzerApp::HasUserPreset(int id) const
{
    const int preset = id - (kFirstUserPreset - 1);
    return preset >= 1 && preset <= kUserPresetCount &&
           !CConfigPresetsDlg::ReadPresetValue(preset, "Filename", "").empty();
}

void CAnalyzerApp::OnUserPreset(int id)
{
    const int preset = id - (kFirstUserPreset - 1);
    if (preset < 1 || preset > kUserPresetCount)
        return;
    const std::string path = CConfigPresetsDlg::ReadPresetValue(preset, "Filename", "");
    if (path.empty())
        return;
    // Checked before anything changes: a preset whose file is gone leaves the workspace as it is.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
    {
        DoMessageBox("The file of this preset does not exist:\n" + path, wxOK | wxICON_EXCLAMATION);
        return;
    }
    const bool workspaceOpen = m_pMainWnd && !m_pMainWnd->GetContainer()->GetChildFrames().empty();
    if (UpperExtension(path) == ".INI" && workspaceOpen)
    {
        // Only when a new workspace can be made is the old one closed.
        if (!m_pEngine || !m_pDocument)
            return;
        if (!OnFileNew())
            return;
        if (CSndView* first = GetPresetView(0))
            first->LoadSettingsFile(path);
        Trace("user preset " + path);
        return;
    }
    if (m_pEngine)
    {
        m_pEngine->m_bProcessingEnabled.store(0);
        wxMilliSleep(kStopWaitMs);
        m_pEngine->StopInput();
    }
    CSndView::Pause3DViewer(1);
    OpenDocumentFile(path);
    CSndView::Pause3DViewer(0);
    if (m_pEngine)
        m_pEngine->m_bProcessingEnabled.store(1);
    Trace("user preset " + path);
}

void CAnalyzerApp::OnShowPanel()
{
    if (!m_pMainWnd || !m_pMainWnd->GetPanel())
        return;
    m_bQuickStartShown = 1;
    CQuickStartDlg* panel = m_pMainWnd->GetPanel();
    panel->Show();
    panel->Raise();
}

void CAnalyzerApp::UpdatePresetsMenu(bool showDialog, wxMenuBar* bar)
{
    if (showDialog && m_pMainWnd)
    {
        CConfigPresetsDlg dialog(m_pMainWnd);
        dialog.ShowModal();
    }
    if (!bar && m_pMainWnd)
        bar = m_pMainWnd->GetMenuBar();
    if (!bar)
        return;
    const int firstId = command_id::WxCommandId(kFirstUserPreset);
    for (std::size_t i = bar->GetMenuCount(); i-- > 0;)
    {
        wxMenu* menu = bar->GetMenu(i);
        if (!menu || menu->GetMenuItemCount() == 0 || menu->FindItemByPosition(0)->GetId() != firstId)
            continue;
        while (menu->GetMenuItemCount() > 0)
            menu->Destroy(menu->FindItemByPosition(0));
        for (int preset = 1; preset <= kUserPresetCount; ++preset)
        {
            const std::string name =
                CConfigPresetsDlg::ReadPresetValue(preset, "name", "Preset " + std::to_string(preset));
            menu->Append(command_id::WxCommandId(kFirstUserPreset - 1 + preset), wxString::FromUTF8(name));
        }
        // A command's item with the caption of its menu path, in the menu's language (the bar was
        // translated before these items were made).
        const auto appendCommand = [menu](int id)
        {
            const CommandEntry* entry = FindCommand(id);
            const char* path = entry ? GetMenuPath(*entry, GetLanguage()) : nullptr;
            if (!path)
                return;
            const std::string caption(path);
            menu->Append(command_id::WxCommandId(id),
                         wxString::FromUTF8(
                             TranslateMenuCaption(caption.substr(caption.rfind('/') + 1), GetLanguage())));
        };
        // The preset wizards, with their captions from the command table.
        menu->AppendSeparator();
        for (const int id : {kPresetReverberationCommand, kPresetRoomImpulseCommand, kPresetDelayCommand,
                             kPresetDistortionCommand, kPresetFrequencyResponseCommand})
            appendCommand(id);
        menu->AppendSeparator();
        menu->Append(command_id::WxCommandId(kPresetsSetup), wxString::FromUTF8(GetText(kTextSetup)));
        // The impact-sound panel's item stays last.
        appendCommand(CImpactSoundDlg::kShowPanelCommand);
        return;
    }
}
