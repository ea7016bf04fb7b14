// The handlers of the main frame's own commands: file, edit, view and window.
#include "app/AnalyzerApp.h"
#include "app/ChildFrame.h"
#include "app/CommandHandlers.h"
#include "app/MainFrame.h"
#include "app/SndDoc.h"
#include "applications/ui/RtaLoggerCommands.h"
#include "common/IniFile.h"
#include "engine/SoundIn.h"
#include "platform/ui/MdiContainer.h"
#include "texts/TextTable.h"
#include "view/SndView.h"
#include "view/ui/SndViewPrintout.h"
#include "view/ui/SndViewWindow.h"

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/statusbr.h>

namespace
{

// Text table entry that a recent-file menu item shows when no file belongs to it.
constexpr int kTextRecentFile = 1000412;

// The engine's settings a new workspace keeps on request: the calibration, the DC block and the
// input the session uses.
struct KeptEngineSettings
{
    // Copies the values instead of keeping a reference, so they outlast whatever OnFileNew writes
    // into the same engine. It therefore has to be built before OnFileNew runs.
    explicit KeptEngineSettings(const CSoundIn& engine)
        : calibrationGain(engine.m_dCalibrationGain),
          calibrationOffset(engine.m_fCalibrationOffset),
          calibration(engine.m_bCalibration),
          dcBlock(engine.m_bDcBlock),
          inputMode(engine.m_nInputMode),
          captureDevice(engine.m_nCaptureDevice),
          captureDeviceName(engine.m_strCaptureDeviceName)
    {
    }
    // Puts them back after the settings files were read; an input those files name is theirs.
    void Restore(CSoundIn& engine, const std::vector<std::string>& settingsFiles, CSndView* view) const
    {
        // Calibration and DC block go back unconditionally and ahead of the early returns below. A
        // settings file that sets them is overruled; only the input gives way to the files.
        engine.m_dCalibrationGain = calibrationGain;
        engine.m_fCalibrationOffset = calibrationOffset;
        engine.m_bCalibration = calibration;
        engine.m_bDcBlock = dcBlock;
        // Both flags add up over the list: one file naming the driver or the device is enough,
        // whatever its position.
        bool namesDriver = false;
        bool namesDevice = false;
        for (const std::string& path : settingsFiles)
        {
            // A file that cannot be set on the reader is skipped and so counts as naming nothing.
            CIniFile ini;
            if (!ini.SetFileName(path))
                continue;
            // The keys the engine reads its input from (CSoundIn::LoadSettings).
            constexpr const char* kSettings = "Settings";
            namesDriver = namesDriver || ini.HasKey(kSettings, "Capture Mode");
            namesDevice = namesDevice || ini.HasKey(kSettings, "Capture Device");
            // For the three name keys an empty value counts as absent, whereas for the two keys
            // above it is enough that the key exists.
            for (const char* key : {"Capture Device Name", "Capture Device Name1", "Capture Device Name2"})
                namesDevice = namesDevice || !ini.ReadString(kSettings, key, "").empty();
        }
        // Only differences that no file accounts for matter. If the session used mode 1 and the
        // engine now has 0, that is a change when no file has "Capture Mode", and is ignored when
        // one does. Without a change the function returns before it would interrupt a running
        // measurement.
        const bool inputChanges = (!namesDriver && engine.m_nInputMode != inputMode) ||
                                  (!namesDevice && (engine.m_nCaptureDevice != captureDevice ||
                                                    engine.m_strCaptureDeviceName != captureDeviceName));
        if (!inputChanges)
            return;
        // The new window may measure already, from the input the defaults gave: it goes on from the
        // session's.
        const bool running = engine.IsRunning();
        // The running state was read before this stop because the restart below depends on it. A
        // view is stopped through its own handler first, then the engine's input.
        if (running && view)
            view->OnStop();
        // The input stops before mode and device are overwritten, so they do not change under a
        // running input.
        engine.StopInput();
        if (!namesDriver)
            engine.m_nInputMode = inputMode;
        // Mode and device are decided separately, so a file naming just the mode still gets the
        // session's device. Number and name stay a pair: if a file names either, neither is put
        // back.
        if (!namesDevice)
        {
            engine.m_nCaptureDevice = captureDevice;
            engine.m_strCaptureDeviceName = captureDeviceName;
        }
        // An engine that was idle stays idle with the restored fields.
        if (!running)
            return;
        // The restart mirrors the stop: through the view if there is one, otherwise directly on
        // the engine. There RestartInput runs only after OpenInput returned 0; on any other result
        // the input stays stopped.
        if (view)
            view->OnStart();
        else if (engine.OpenInput() == 0)
            engine.RestartInput();
    }

    double calibrationGain;
    float calibrationOffset;
    int calibration;
    int dcBlock;
    int inputMode;
    int captureDevice;
    std::string captureDeviceName;
};

}  // namespace

namespace commands
{

void FileNew(CMainFrame& frame, int)
{
    frame.GetApp().OnFileNew();
}

// Takes a snapshot, creates the new workspace, then restores. The engine pointer is fetched once
// and used on both sides of OnFileNew, so this relies on OnFileNew keeping the same engine object.
void FileNewKeepSettings(CMainFrame& frame, int)
{
    CSoundIn* engine = frame.GetApp().m_pEngine;
    if (!engine)
    {
        frame.GetApp().OnFileNew();
        return;
    }
    const KeptEngineSettings kept(*engine);
    frame.GetApp().OnFileNew();
    // The file list and the active view are asked for only now, so that they are those of the new
    // workspace and not of the one just replaced.
    kept.Restore(*engine, frame.GetApp().GetSettingsFiles(), frame.GetActiveView());
}

void FileOpen(CMainFrame& frame, int)
{
    wxFileDialog dialog(&frame, wxString::FromUTF8("Open"), wxEmptyString, wxEmptyString,
                        "Tessarin Settings (*.wst)|*.wst", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        frame.GetApp().OpenDocumentFile(dialog.GetPath().utf8_string());
}

void FileSave(CMainFrame& frame, int)
{
    frame.GetApp().OnFileSave();
}

void FileSaveAs(CMainFrame& frame, int)
{
    frame.GetApp().OnFileSaveAs();
}

void UpdateWorkspaceCommand(CMainFrame& frame, int, wxUpdateUIEvent& event)
{
    event.Enable(frame.GetApp().HasWorkspace());
}

void FileClose(CMainFrame& frame, int)
{
    frame.GetApp().OnFileClose();
}

// The menu ids are consecutive, so the distance from kFileMru1 is the zero-based list index:
// kFileMru1 + 2 opens entry 2, the third file.
void OpenRecentFile(CMainFrame& frame, int id)
{
    frame.GetApp().OpenRecentFile(id - command_id::kFileMru1);
}

void UpdateRecentFile(CMainFrame& frame, int id, wxUpdateUIEvent& event)
{
    const int index = id - command_id::kFileMru1;
    const std::vector<std::string> files = frame.GetApp().GetRecentFiles();
    // Guards the subscript below. With two files, kFileMru1 + 1 gives index 1 and the text "&2 "
    // plus the path, the ampersand making the digit the menu's access key. kFileMru1 + 2 gives
    // index 2, which is not listed, so the item is disabled and shows the placeholder text.
    const bool listed = index >= 0 && index < static_cast<int>(files.size());
    event.Enable(listed);
    event.SetText(listed ? wxString::Format("&%i %s", index + 1,
                                            wxString::FromUTF8(files[static_cast<std::size_t>(index)]))
                         : wxString::FromUTF8(GetText(kTextRecentFile)));
}

void FilePrint(CMainFrame& frame, int id)
{
    CSndViewWindow* window = frame.GetActiveViewWindow();
    if (!window)
        return;
    // The print dialog's "Preview" button leads to the program's own preview of the page.
    bool previewAsked = false;
    // Print reports a request for the preview through the flag; the preview opens only after Print
    // has returned.
    window->Print(frame.GetPrintData(), true, &previewAsked);
    if (previewAsked)
        FilePrintPreview(frame, id);
}

void FilePrintPreview(CMainFrame& frame, int)
{
    CSndViewWindow* window = frame.GetActiveViewWindow();
    if (!window)
        return;
    wxPrintDialogData data(frame.GetPrintData());
    // The preview takes ownership of both printouts, one for the screen and one for printing from
    // the preview. They must be two separate objects, since each is deleted.
    auto* preview = new CSndViewPrintPreview(new CSndViewPrintout(window->GetView()),
                                             new CSndViewPrintout(window->GetView()), &data);
    if (!preview->IsOk())
    {
        // Deleting the preview also frees its two printouts, so they must not be deleted here.
        delete preview;
        frame.GetApp().DoMessageBox("There is no printer to preview the page for.",
                                    wxOK | wxICON_EXCLAMATION);
        return;
    }
    // From here on the preview frame owns the preview and deletes it when it closes.
    auto* previewFrame =
        new wxPreviewFrame(preview, &frame, "Print Preview", wxDefaultPosition, wxSize(800, 700));
    // wxPreviewFrame creates its canvas and control bar in Initialize, which therefore has to come
    // before Show.
    previewFrame->Initialize();
    previewFrame->Show();
}

void UpdateViewWindowCommand(CMainFrame& frame, int, wxUpdateUIEvent& event)
{
    event.Enable(frame.GetActiveViewWindow() != nullptr);
}

void FilePrintSetup(CMainFrame& frame, int)
{
    // The toolkit's printer and paper set-up.
    wxPageSetupDialogData data(frame.GetPrintData());
    // The dialog edits a copy of the frame's print data. Cancel leaves the original alone, and OK
    // writes back the print data part of the result.
    wxPageSetupDialog dialog(&frame, &data);
    if (dialog.ShowModal() == wxID_OK)
        frame.GetPrintData() = dialog.GetPageSetupDialogData().GetPrintData();
}

void AppExit(CMainFrame& frame, int)
{
    // Close sends a close event, so leaving the program passes through the frame's close handling,
    // which can still refuse.
    frame.Close();
}

void EditCopy(CMainFrame& frame, int)
{
    if (CSndViewWindow* window = frame.GetActiveViewWindow())
        window->OnEditCopy();
}

void ViewToolbar(CMainFrame& frame, int)
{
    // Entry 0 of the toolbar table is the main toolbar. UpdateViewToolbar reads the same entry, so
    // the check mark follows what this toggles.
    frame.ShowMainToolbar(!frame.IsToolbarShown(frame.GetToolbarTable()[0]));
}

void UpdateViewToolbar(CMainFrame& frame, int, wxUpdateUIEvent& event)
{
    event.Check(frame.IsToolbarShown(frame.GetToolbarTable()[0]));
}

void ViewStatusBar(CMainFrame& frame, int)
{
    if (wxStatusBar* bar = frame.GetStatusBar())
    {
        bar->Show(!bar->IsShown());
        // Showing or hiding the bar does not lay out the frame again; the size event makes it give
        // the freed space to its contents or take it back.
        frame.SendSizeEvent();
    }
}

void UpdateViewStatusBar(CMainFrame& frame, int, wxUpdateUIEvent& event)
{
    event.Check(frame.GetStatusBar() && frame.GetStatusBar()->IsShown());
}

void ExpertMode(CMainFrame& frame, int)
{
    frame.GetApp().OnExpertMode();
}

void UpdateExpertMode(CMainFrame& frame, int, wxUpdateUIEvent& event)
{
    // Mode 0 is the expert mode; any other value clears the check mark.
    event.Check(frame.GetApp().m_nGuiMode == 0);
}

// Needs an active child window, whose title the new one takes with a suffix: "A" gives "A:2".
void WindowNew(CMainFrame& frame, int)
{
    MdiChildFrame* active = frame.GetContainer()->GetActiveChild();
    if (!active)
    {
        frame.GetApp().DoMessageBox("Failed to create empty document.", wxOK);
        return;
    }
    (new CChildFrame(&frame, active->GetTitle() + ":2"))->Show();
}

void WindowCascade(CMainFrame& frame, int)
{
    frame.GetContainer()->Cascade();
}

void WindowTile(CMainFrame& frame, int)
{
    frame.GetContainer()->Tile();
}

void WindowArrange(CMainFrame& frame, int)
{
    frame.GetContainer()->ArrangeIcons();
}

// The logger commands are offered the id first, and the view gets it only if they return false.
// UpdateApplicationOrViewCommand asks in the same order, so an item's state comes from whoever
// would carry it out.
void ToApplicationOrView(CMainFrame& frame, int id)
{
    CSndView* view = frame.GetActiveView();
    if (view && !CRtaLoggerCommands::OnCommand(*view, id))
        view->OnCommand(id);
}

void UpdateApplicationOrViewCommand(CMainFrame& frame, int id, wxUpdateUIEvent& event)
{
    CSndView* view = frame.GetActiveView();
    // These defaults stand when there is no view: the item is disabled and unchecked. Otherwise
    // OnUpdateCommand fills both when it handles the id, or else the view is asked.
    bool enabled = false;
    bool checked = false;
    if (view && !CRtaLoggerCommands::OnUpdateCommand(*view, id, enabled, checked))
    {
        enabled = view->IsCommandEnabled(id);
        checked = view->IsCommandChecked(id);
    }
    event.Enable(enabled);
    // A plain menu item cannot carry a check mark, so one is set only where the item allows it.
    if (event.IsCheckable())
        event.Check(checked);
}

void ToActiveView(CMainFrame& frame, int id)
{
    if (CSndView* view = frame.GetActiveView())
        view->OnCommand(id);
}

void UpdateActiveViewCommand(CMainFrame& frame, int id, wxUpdateUIEvent& event)
{
    // Without a measurement window the command has nothing to act on, and no state to show.
    CSndView* view = frame.GetActiveView();
    event.Enable(view && view->IsCommandEnabled(id));
    if (event.IsCheckable())
        event.Check(view && view->IsCommandChecked(id));
}

}  // namespace commands
