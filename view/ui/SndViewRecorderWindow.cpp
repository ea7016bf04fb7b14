// The audio recorder's windows: the file dialog in the "Waves" folder and the modeless window that
// shows the recorded time; the level monitor's dialog; the phonetogram's file and settings dialogs.
#include "platform/ui/DisplayArea.h"
#include "platform/ui/MessageBoxService.h"
#include "view/ui/LevelMonitorDlg.h"
#include "view/ui/MeterDlg.h"
#include "view/ui/PhonetogramSettingsDlg.h"
#include "view/ui/SndViewWindow.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <filesystem>

// Opens the windows for recording audio, for the level monitor and for the phonetogram, and keeps
// track of those that stay open. The modal dialogs hand their result back through a reference
// argument and return false when nothing was chosen or confirmed. The modeless windows are made on
// the first show, hidden when show is false, and tracked by raw pointers that destroy handlers
// clear. Those handlers check m_pAlive first, because the windows can outlive this object.
std::string CSndViewWindow::s_strRecorderFileAnswer;

// A preset s_strRecorderFileAnswer is returned at once, without a dialog and without creating the
// folder. path is written only when the result is true, so a cancelled dialog keeps the caller's
// value.
bool CSndViewWindow::AskRecorderFile(const std::string& folder, std::string& path)
{
    if (!s_strRecorderFileAnswer.empty())
    {
        path = s_strRecorderFileAnswer;
        return true;
    }
    std::error_code error;
    // This overload reports a file system failure in error instead of throwing; error is not
    // looked at, so the dialog opens even when the folder could not be made.
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    platform::ui::FileDialogRequest request;
    request.save = true;
    request.title = "Audio recorder";
    request.defaultExtension = "wav";
    request.wildcard = "Wave files (*.wav)|*.wav;*.WAV";
    request.folder = folder;
    request.file = "recorder.wav";
    const std::string chosen = platform::ui::ShowFileDialog(request, this);
    if (chosen.empty())
        return false;
    path = chosen;
    return true;
}

void CSndViewWindow::ShowRecorder(bool show, const std::string& title, const std::string& time)
{
    if (!show)
    {
        if (m_pRecorder)
            m_pRecorder->Hide();
        return;
    }
    if (!m_pRecorder)
    {
        m_pRecorder = new wxFrame(wxGetTopLevelParent(this), wxID_ANY, wxString::FromUTF8(title),
                                  wxDefaultPosition, wxDefaultSize,
                                  wxCAPTION | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT | wxSYSTEM_MENU);
        auto* panel = new wxPanel(m_pRecorder);
        m_pRecorderTime = new wxStaticText(panel, wxID_ANY, "00:00", wxDefaultPosition, wxDefaultSize,
                                           wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
        wxFont font = m_pRecorderTime->GetFont();
        font.SetPointSize(font.GetPointSize() * 3);
        font.MakeBold();
        m_pRecorderTime->SetFont(font);
        m_pRecorderTime->SetForegroundColour(wxColour(200, 0, 0));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_pRecorderTime, 1, wxEXPAND | wxALL, 16);
        panel->SetSizer(sizer);
        m_pRecorder->SetClientSize(wxSize(240, 100));
        // The main window may take the recorder window with it before this window goes.
        std::weak_ptr<int> alive = m_pAlive;
        m_pRecorder->Bind(wxEVT_DESTROY,
                          [this, alive](wxWindowDestroyEvent& event)
                          {
                              // Destroy events travel up from child windows, so those of the panel
                              // and the label arrive here too; only the frame's own may clear the
                              // pointers. alive is tested first, since reading m_pRecorder needs a
                              // living this.
                              if (alive.lock() && event.GetEventObject() == m_pRecorder)
                              {
                                  m_pRecorder = nullptr;
                                  m_pRecorderTime = nullptr;
                              }
                              event.Skip();
                          });
    }
    m_pRecorder->SetTitle(wxString::FromUTF8(title));
    if (m_pRecorderTime->GetLabel() != wxString::FromUTF8(time))
        m_pRecorderTime->SetLabel(wxString::FromUTF8(time));
    if (!m_pRecorder->IsShown())
        m_pRecorder->Show();
}

void CSndViewWindow::ShowPhonetogramWindows(bool show, MeterState& pitch, MeterState& display)
{
    if (!show)
    {
        for (CMeterDlg* meter : {m_pPhonetogramPitch, m_pPhonetogramDisplay})
            if (meter)
                meter->Hide();
        return;
    }
    wxWindow* owner = wxGetTopLevelParent(this);
    const auto make = [this, owner](CMeterDlg*& meter, MeterState& state, const char* title)
    {
        // A meter stays tied to the MeterState object it was made with, so a different object,
        // compared by address, needs a new window. With the pointer cleared here, a late destroy
        // event of the old window no longer matches the slot and cannot wipe out its successor.
        if (meter && &meter->GetMeter() != &state)
        {
            meter->Destroy();
            meter = nullptr;
        }
        if (meter)
            return;
        meter = new CMeterDlg(owner, state, title);
        std::weak_ptr<int> alive = m_pAlive;
        // slot points at the member itself, not at this lambda's parameter, so it stays valid as
        // long as alive can be locked.
        CMeterDlg** slot = &meter;
        meter->Bind(wxEVT_DESTROY,
                    [slot, alive](wxWindowDestroyEvent& event)
                    {
                        if (alive.lock() && event.GetEventObject() == *slot)
                            *slot = nullptr;
                        event.Skip();
                    });
    };
    make(m_pPhonetogramPitch, pitch, "Pitch");
    make(m_pPhonetogramDisplay, display, "Phonetogram");
    // Under the main window: the pitch window at its left edge with a quarter of its width, the
    // display beside it up to the right edge, both 100 high; kept on the screen the main window is on.
    constexpr int kHeight = 100;
    wxWindow* main = owner;
    while (main && main->GetParent())
        main = wxGetTopLevelParent(main->GetParent());
    if (!main)
        main = owner;
    const wxRect frame = main->GetScreenRect();
    const wxRect screen = platform::ui::UsableDisplayArea(main);
    // GetBottom is the last row inside, hence the + 1. With a screen bottom of 1079, a frame
    // ending at 899 gives min(900, 980) = 900; one ending at 1050 gives 980, so the windows
    // overlap its lower edge.
    const int top = std::min(frame.GetBottom() + 1, screen.GetBottom() + 1 - kHeight);
    const int quarter = std::max(1, frame.GetWidth() / 4);
    m_pPhonetogramPitch->SetSize(frame.GetLeft(), top, quarter, kHeight);
    m_pPhonetogramDisplay->SetSize(frame.GetLeft() + quarter, top, std::max(1, frame.GetWidth() - quarter),
                                   kHeight);
    m_pPhonetogramPitch->Show();
    m_pPhonetogramDisplay->Show();
}

void CSndViewWindow::RepaintPhonetogramWindows()
{
    // Either pointer can be null, before the first show or after its window was destroyed.
    for (CMeterDlg* meter : {m_pPhonetogramPitch, m_pPhonetogramDisplay})
        if (meter && meter->IsShown())
            meter->Refresh(false);
}

bool CSndViewWindow::EditLevelMonitor(LevelMonitorValues& values)
{
    CLevelMonitorDlg dialog(this, values);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    values = dialog.GetValues();
    return true;
}

bool CSndViewWindow::AskPhonetogramFile(bool save, std::string& path)
{
    platform::ui::FileDialogRequest request;
    request.save = save;
    if (save)
        request.defaultExtension = "ptg";
    request.wildcard = "Phonetogram files (*.ptg)|*.ptg";
    const std::string chosen = platform::ui::ShowFileDialog(request, this);
    if (chosen.empty())
        return false;
    path = chosen;
    return true;
}

bool CSndViewWindow::EditPhonetogramSettings(PhonetogramSettingsValues& values)
{
    CPhonetogramSettingsDlg dialog(this, values);
    // values is assigned here only after OK, from what the dialog returns.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    values = dialog.GetValues();
    return true;
}
