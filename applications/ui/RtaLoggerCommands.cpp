#include "applications/ui/RtaLoggerCommands.h"

#include "applications/LevelLogger.h"
#include "applications/LevelLoggerSplData.h"
#include "applications/LoggerReportCommands.h"
#include "applications/RtaLoggerRules.h"
#include "display/settings/ViewSettings.h"
#include "dsp/BandAnalyzer.h"
#include "engine/SoundIn.h"
#include "platform/NumberFormat.h"
#include "platform/ui/MessageBoxService.h"
#include "view/EngineDisplayObjects.h"
#include "view/LongLoad.h"
#include "view/SndView.h"
#include "view/ViewDocument.h"
#include "view/ViewFrame.h"
#include "view/ViewModes.h"
#include "view/ui/MeasurementValueDlgs.h"
#include "view/ui/SplViewerSelectDlg.h"

#include <wx/dirdlg.h>
#include <wx/window.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

std::function<void(int)> CRtaLoggerCommands::s_wait;
std::function<std::string(const std::string&, const std::string&)> CRtaLoggerCommands::s_chooseFolder;

namespace
{

constexpr int kStopView = 33030;
constexpr int kYAutoScale = 33044;
constexpr int kLoggerTimeMode = viewmode::kLoggerLevels;
constexpr int kDinFolder = 1005;
constexpr const char* kLogFileWildcard = "Log file (*.ini)|*.ini";

wxWindow* ParentOf(const CSndView& view)
{
    return dynamic_cast<wxWindow*>(view.GetWindow());
}

CBandAnalyzer* FirstAnalyzer(const CSndView& view)
{
    return view.GetEngine().GetBandAnalyzer(0);
}

// The RTA's engine settings: a long FFT with its window on.
void SetRtaEngineSettings(CSoundIn& engine, bool weighting)
{
    engine.m_nFftSize = 8192;
    engine.m_bWindowEnable = 1;
    engine.m_nWindowType = 1;
    if (weighting)
        engine.m_nWeightingType = 1;
}

// The spectrum settings a window had before its RTA was switched on, which switching the RTA off
// gives back (by the window's settings record).
struct SpectrumSettings
{
    int fftSize = 0;
    int windowEnable = 0;
    int windowType = 0;
    int weighting = 0;
};

std::map<const CViewSettings*, SpectrumSettings>& SettingsBeforeRta()
{
    static std::map<const CViewSettings*, SpectrumSettings> saved;
    return saved;
}

void RememberSettingsBeforeRta(const CViewSettings& settings, const CSoundIn& engine)
{
    if (settings.m_bBarGraph == 0)
        SettingsBeforeRta()[&settings] = {engine.m_nFftSize, engine.m_bWindowEnable, engine.m_nWindowType,
                                          engine.m_nWeightingType};
}

}  // namespace

CLevelLogger* CRtaLoggerCommands::GetFirstLogger(const CSndView& view)
{
    // The logger the reports read: the commands and the reports act on the same run.
    return GetReportLogger(view);
}

bool CRtaLoggerCommands::OnCommand(CSndView& view, int id)
{
    using namespace rta_command;
    switch (id)
    {
        case kOctaveRta:
            OnOctaveRta(view);
            return true;
        case kThirdOctaveRta:
            OnThirdOctaveRta(view);
            return true;
        case kNthOctaveRta:
            OnNthOctaveRta(view);
            return true;
        case kLoggerSave:
            OnLoggerSave(view);
            return true;
        case kLoggerLoad:
            OnLoggerLoad(view);
            return true;
        case kLoggerStart:
            OnLoggerStart(view);
            return true;
        case kLoggerViewResults:
            OnLoggerViewResults(view);
            return true;
        case kDinReport:
            OnDinReport(view);
            return true;
        case kDinExport:
            OnDinExport(view);
            return true;
        default:
            if (RtaSpeedCode(id) == 0)
                return false;
            OnSpeed(view, id);
            return true;
    }
}

bool CRtaLoggerCommands::OnUpdateCommand(const CSndView& view, int id, bool& enabled, bool& checked)
{
    using namespace rta_command;
    const CViewSettings* settings = view.GetSettings();
    const CLevelLogger* logger = GetFirstLogger(view);
    const bool stored = logger && logger->GetStoredBlocks() > 0;
    enabled = true;
    checked = false;
    switch (id)
    {
        case kOctaveRta:
        case kThirdOctaveRta:
        case kNthOctaveRta:
            checked = settings && IsRtaItemChecked(*settings, id);
            return true;
        case kLoggerStart:
        {
            const CBandAnalyzer* analyzer = FirstAnalyzer(view);
            enabled = logger != nullptr;
            checked = analyzer && analyzer->m_loggingActive.load() != 0;
            return true;
        }
        case kLoggerSave:
            enabled = stored && logger->m_dinMode == 0;
            return true;
        case kLoggerViewResults:
            enabled = stored;
            return true;
        case kLoggerLoad:
        case kDinReport:
        case kDinExport:
            enabled = logger != nullptr;
            return true;
        default:
            if (RtaSpeedCode(id) == 0)
                return false;
            checked = settings && IsRtaItemChecked(*settings, id);
            return true;
    }
}

void CRtaLoggerCommands::ToggleRta(CSndView& view, int bandsPerOctave)
{
    CViewSettings* settings = view.GetSettings();
    if (!settings)
        return;
    view.OnCommand(kStopView);
    const bool switchOff = settings->m_bBarGraph != 0 && settings->m_nBandsPerOctave == bandsPerOctave;
    CSoundIn& engine = view.GetEngine();
    RememberSettingsBeforeRta(*settings, engine);
    view.ResetViewFlags();
    if (!switchOff)
    {
        settings->m_bBarGraph = 1;
        settings->m_nBandsPerOctave = bandsPerOctave;
        SetRtaEngineSettings(engine, true);
    }
    else
    {
        // The spectrum comes back as it was before the RTA, not with the RTA's window and weighting.
        auto& saved = SettingsBeforeRta();
        const auto found = saved.find(settings);
        if (found != saved.end())
        {
            engine.m_nFftSize = found->second.fftSize;
            engine.m_bWindowEnable = found->second.windowEnable;
            engine.m_nWindowType = found->second.windowType;
            engine.m_nWeightingType = found->second.weighting;
            saved.erase(found);
        }
    }
    engine.m_nBandAnalyzerMode = settings->m_nBandsPerOctave;
    view.OnStart();
    view.RestartDisplay();
}

void CRtaLoggerCommands::OnOctaveRta(CSndView& view)
{
    ToggleRta(view, 1);
}

void CRtaLoggerCommands::OnThirdOctaveRta(CSndView& view)
{
    ToggleRta(view, 3);
}

void CRtaLoggerCommands::OnNthOctaveRta(CSndView& view)
{
    CViewSettings* settings = view.GetSettings();
    if (!settings)
        return;
    CSelectBandsDlg dialog(ParentOf(view));
    dialog.m_nBands = settings->m_nBandsPerOctave <= 0 ? 6 : settings->m_nBandsPerOctave;
    if (dialog.ShowModal() != wxID_OK)
        return;
    view.OnCommand(kStopView);
    CSoundIn& engine = view.GetEngine();
    RememberSettingsBeforeRta(*settings, engine);
    view.ResetViewFlags();
    settings->m_bBarGraph = 1;
    settings->m_nBandsPerOctave = dialog.m_nBands;
    SetRtaEngineSettings(engine, false);
    engine.m_nBandAnalyzerMode = settings->m_nBandsPerOctave;
    view.OnStart();
    view.RestartDisplay();
}

void CRtaLoggerCommands::OnSpeed(CSndView& view, int id)
{
    if (CViewSettings* settings = view.GetSettings())
        settings->m_nTimeWeighting = RtaSpeedCode(id);
}

void CRtaLoggerCommands::OnLoggerSave(CSndView& view)
{
    CLevelLogger* logger = GetFirstLogger(view);
    if (!logger)
        return;
    platform::ui::FileDialogRequest request;
    request.save = true;
    request.defaultExtension = "ini";
    request.wildcard = kLogFileWildcard;
    const std::string path = platform::ui::ShowFileDialog(request, ParentOf(view));
    if (path.empty())
        return;
    if (!SaveLoggerDataSet(*logger, path))
        ReportFailure(view, platform::FormatC("The log file %s could not be written.", path.c_str()));
}

void CRtaLoggerCommands::OnLoggerLoad(CSndView& view)
{
    CLevelLogger* logger = GetFirstLogger(view);
    if (!logger)
        return;
    StopLogging(view);
    Wait(500);
    platform::ui::FileDialogRequest request;
    request.wildcard = kLogFileWildcard;
    const std::string path = platform::ui::ShowFileDialog(request, ParentOf(view));
    if (path.empty())
        return;
    if (!logger->IsRunning())
    {
        // A long set is read apart on a worker, with its progress and a Cancel: the logger and its
        // windows keep what they had until the whole set has been read, and a cancel keeps it all.
        const std::unique_ptr<CLevelLogger> reader = logger->MakeDataSetReader();
        std::string reason;
        bool read = false;
        const bool whole = RunLongLoad(ReadingFileText(path),
                                       [&](LongLoadControl& control)
                                       {
                                           read = reader->ReadDataSet(path, std::string(), &reason,
                                                                      [&control](double done)
                                                                      {
                                                                          control.progress.store(done);
                                                                          return control.cancel.load() <= 0;
                                                                      });
                                       });
        if (!whole)
            return;
        if (!read || !logger->TakeDataSet(*reader, &reason))
        {
            ReportFailure(view, platform::FormatC("The log file %s could not be read.%s%s", path.c_str(),
                                                  reason.empty() ? "" : "\n", reason.c_str()));
            return;
        }
        // The loaded run's levels are the meters' figures from now on: a measurement still running
        // would go on adding the live input to them (its Leq, its takt maximum against the run's),
        // so it stops first.
        if (view.GetEngine().IsRunning())
            view.OnCommand(kStopView);
        // The band analyser exists once the input has been opened; before that the set is shown
        // from the logger alone, and there are no meters to give its levels to.
        if (CBandAnalyzer* analyzer = FirstAnalyzer(view))
            analyzer->EvaluateLoadedData();
    }
    view.OnResetAllViews();
    // The first window of the workspace that does not show a frequency axis shows the level course.
    CSndView* target = nullptr;
    for (CSndView* candidate : view.GetDocument().GetViews())
    {
        if (candidate->m_nViewTag != CSndView::kViewTag || !candidate->GetSettings() ||
            candidate->IsFrequencyAxis())
            continue;
        target = candidate;
        CViewSettings& settings = *target->GetSettings();
        settings.m_dLoggerCentreFrequency = -1.0;
        settings.m_nLoggerResultType = CLevelLogger::kSplFast;
        settings.m_nLoggerWeighting = 1;
        target->FillLoggerCourse();
        target->SetupCurves();
        target->RemoteSetViewMode(kLoggerTimeMode);
        Wait(500);
        ShowWholeRun(*target);
        target->OnCommand(kYAutoScale);
        break;
    }
    // Every other window that shows a level course shows the loaded run too, by its own selection
    // and whole: left alone, it would go on showing the run before over that run's time range.
    for (CSndView* other : view.GetDocument().GetViews())
    {
        if (other == target || other->m_nViewTag != CSndView::kViewTag || !other->GetSettings() ||
            other->GetViewMode() != kLoggerTimeMode)
            continue;
        other->SetViewMode(kLoggerTimeMode);
        other->RestartDisplay();
        ShowWholeRun(*other);
        other->OnCommand(kYAutoScale);
    }
}

bool CRtaLoggerCommands::OnLoggerStart(CSndView& view)
{
    CLevelLogger* logger = GetFirstLogger(view);
    if (!logger)
        return false;
    CSoundIn& engine = view.GetEngine();
    // The band analyser that feeds the logger comes with the opened input: in a program whose
    // measurement has not been started yet, Start starts it first (an input that cannot be opened
    // has said why).
    const bool startedHere = !FirstAnalyzer(view) && !engine.IsRunning();
    if (startedHere)
        view.OnStart();
    CBandAnalyzer* analyzer = FirstAnalyzer(view);
    if (!analyzer)
        return false;
    // A refused run leaves the measurement as it found it.
    const auto refuse = [&](const std::string& message)
    {
        ReportFailure(view, message);
        if (startedHere)
            view.OnCommand(kStopView);
        return false;
    };
    StopLogging(view);
    Wait(500);
    CopyLoggerStartSettings(*logger, engine,
                            GetEngineDisplayObjects().m_channels.GetChannel(0).EngineGainDb());
    analyzer->m_enabled = 1;
    logger->m_din.m_periodNumber = -1;
    engine.ResetChannelStatistics();
    view.OnResetAllViews();
    analyzer->Configure();
    // The run's configuration decides its size before anything is allocated.
    analyzer->CopySettingsToLogger();
    // A block shorter than one sample would hold no samples: the run would log values of nothing.
    if (IsLoggerIntervalTooShort(logger->m_fastInterval, logger->m_sampleRate))
        return refuse(LoggerIntervalMessage(logger->m_fastInterval, logger->m_sampleRate));
    if (ExceedsLoggerMemory(logger->GetRequiredMemory()))
        return refuse(LoggerMemoryMessage(logger->m_fastInterval));
    if (!engine.IsRunning())
        view.OnStart();
    Wait(300);
    analyzer->ResetLevels();
    // A ring that cannot be allocated is reported by the logger; nothing starts then.
    return analyzer->StartLogging();
}

void CRtaLoggerCommands::OnLoggerViewResults(CSndView& view)
{
    CLevelLogger* logger = GetFirstLogger(view);
    CViewSettings* settings = view.GetSettings();
    if (!logger || !settings)
        return;
    const CLevelLoggerSplData data(*logger);
    CSplViewerSelectDlg dialog(ParentOf(view), &data, settings->m_nLoggerResultType,
                               settings->m_nLoggerWeighting, settings->m_dLoggerCentreFrequency);
    if (dialog.ShowModal() != wxID_OK || logger->GetStoredBlocks() <= 0)
        return;
    view.SetViewMode(viewmode::kSpectrum);
    settings->m_nLoggerResultType = dialog.m_nType;
    settings->m_nLoggerWeighting = dialog.m_nWeighting;
    settings->m_dLoggerCentreFrequency = dialog.m_dCentre;
    logger->FillOwnTimeSeries(
        dialog.m_nType, dialog.m_nWeighting,
        dialog.m_dCentre > 0.0 ? logger->m_bands.FindNearestBand(dialog.m_dCentre) : -1);
    view.SetViewMode(kLoggerTimeMode);
    view.RestartDisplay();
    ShowWholeRun(view);
    view.OnCommand(kYAutoScale);
}

void CRtaLoggerCommands::OnDinReport(CSndView& view)
{
    CLevelLogger* logger = nullptr;
    const std::string folder = ChooseDinFolderAndStop(view, logger);
    if (folder.empty())
        return;
    logger->SetLastFolder(folder);
    if (logger->WriteDinReport() != 0)
        ReportFailure(view, DinReportFailureMessage(folder));
}

void CRtaLoggerCommands::OnDinExport(CSndView& view)
{
    CLevelLogger* logger = nullptr;
    const std::string folder = ChooseDinFolderAndStop(view, logger);
    if (folder.empty())
        return;
    std::vector<std::string> unread;
    const int result = logger->ExportCsv(folder, &unread);
    if (const std::string message = DinExportMessage(result, folder, unread); !message.empty())
        ReportFailure(view, message);
}

std::string CRtaLoggerCommands::ChooseDinFolderAndStop(CSndView& view, CLevelLogger*& logger)
{
    logger = GetFirstLogger(view);
    if (!logger)
        return {};
    std::string folder = ChooseDinFolder(view);
    if (!folder.empty())
        StopLogging(view);
    return folder;
}

void CRtaLoggerCommands::ReportFailure(const CSndView& view, const std::string& text)
{
    platform::ui::ShowMessageBox(text, "Tessarin", wxOK | wxICON_EXCLAMATION, ParentOf(view));
}

void CRtaLoggerCommands::ShowWholeRun(CSndView& view)
{
    const CFloatMatrix* series = view.GetLoggerCourse();
    if (series && series->GetColumns() > 1 && !series->m_x.empty())
    {
        const double last = series->m_x[static_cast<std::size_t>(series->GetColumns() - 1)];
        if (last > 0.0)
            view.RemoteSetXRange(0.0, last);
    }
    view.InvalidateAllViews();
}

void CRtaLoggerCommands::StopLogging(CSndView& view)
{
    StopLoggingRuns(view.GetEngine());
}

void CRtaLoggerCommands::Wait(int milliseconds)
{
    if (s_wait)
        s_wait(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string CRtaLoggerCommands::ChooseDinFolder(CSndView& view)
{
    const std::string title = "DIN15905 Messergebnisse";
    const CViewFrame* frame = view.GetDocument().m_pFrame;
    const std::string start = frame ? frame->GetDataFolder(kDinFolder) : std::string();
    if (s_chooseFolder)
        return s_chooseFolder(title, start);
    wxDirDialog dialog(ParentOf(view), wxString::FromUTF8(title), wxString::FromUTF8(start),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return {};
    return dialog.GetPath().utf8_string();
}
