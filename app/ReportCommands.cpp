// The report commands of the active measurement window, and the statistics window that the first
// measurement window owns.
#include <wx/event.h>

#include "app/AnalyzerApp.h"
#include "app/CommandHandlers.h"
#include "app/MainFrame.h"
#include "applications/LoggerReportCommands.h"
#include "applications/WizardJob.h"
#include "applications/ui/ReportPrompts.h"
#include "applications/ui/SndViewMeasurementHost.h"
#include "applications/ui/SoundLevelStatisticsDlg.h"
#include "applications/ui/StipaResultsDlg.h"
#include "applications/ui/WaveLevelLog.h"
#include "view/SndView.h"
#include "view/ui/SndViewWindow.h"

namespace
{

ReportPrompts PromptsFor(CMainFrame& frame)
{
    return MakeReportPrompts(&frame, frame.GetApp().m_DataFolders.GetPath(CDataFolders::kLevel));
}

}  // namespace

namespace commands
{

void LoggerReport(CMainFrame& frame, int /*id*/)
{
    if (CSndView* view = frame.GetActiveView())
        OnLoggerReport(*view, PromptsFor(frame));
}

void SoundPowerReport(CMainFrame& frame, int /*id*/)
{
    if (CSndView* view = frame.GetActiveView())
        OnSoundPowerReport(*view, PromptsFor(frame));
}

void ReverbWizard(CMainFrame& frame, int id)
{
    CSndView* view = frame.GetActiveView();
    if (!view)
        return;
    const ReverbWizardKind kind = id == kImpulseSourceWizardCommand ? ReverbWizardKind::ImpulsiveSource
                                  : id == kNoiseDecayWizardCommand  ? ReverbWizardKind::InterruptedNoise
                                                                    : ReverbWizardKind::Chirp;
    StartReverbWizard(
        view->m_pReportJob,
        MakeSndViewHostFactory(*view, frame.GetApp().m_DataFolders.GetPath(CDataFolders::kReverberation)),
        kind);
}

void UpdateReportCommand(CMainFrame& frame, int /*id*/, wxUpdateUIEvent& event)
{
    CSndView* view = frame.GetActiveView();
    event.Enable(view && GetReportLogger(*view));
}

}  // namespace commands

void InstallSoundLevelStatistics(CAnalyzerApp& app)
{
    CSndView::SetWaveLevelLogFactory([] { return MakeWaveLevelLog(); });
    CSndViewWindow::SetOwnedWindowFactory(
        [&app](int kind, CSndView& view) -> std::unique_ptr<COwnedWindow>
        {
            if (kind == CSndViewWindow::kAuxStipa)
                return CStipaResultsDlg::CreateOwned(kind, view);
            // The export settings as the program read them with the window's place: from its own
            // settings file and then the user's, whose keys take precedence.
            return CSoundLevelStatisticsDlg::CreateOwned(
                kind, view, app.m_dLoggerInterval, app.m_strLoggerFileName,
                wxPoint(app.m_NoiseReportPos[0], app.m_NoiseReportPos[1]));
        });
}
