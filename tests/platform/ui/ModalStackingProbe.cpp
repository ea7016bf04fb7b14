// A program of its own for the stacking test: a main window, a tool window that stays on top and a
// dialog without a parent, as a measurement window's readouts (one more shown before the main
// window), and a message box asked by a click in the main window. With "later" the tool window and
// a second dialog show while the box is up, as the readouts of a preset's second window do on a
// slow machine; otherwise they are there before the box. After the answer the main window is
// raised and its title says so.
#include "platform/ui/ToolWindow.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/timer.h>

namespace
{

constexpr int kToolDelayMs = 1500;

wxFrame* MakeTool(wxFrame* frame)
{
    return new wxFrame(frame, wxID_ANY, "Probe readout", wxPoint(100, 100), wxSize(300, 200),
                       platform::ui::kToolWindowStyle);
}

wxDialog* MakeDialog(const char* title)
{
    return new wxDialog(nullptr, wxID_ANY, title, wxPoint(420, 100), wxSize(250, 200),
                        wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER);
}

class CModalStackingProbe : public wxApp
{
public:
    bool OnInit() override
    {
        platform::ui::KeepModalDialogsOnTop();
        const bool later = argc > 1 && argv[1] == "later";
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Stacking probe", wxPoint(50, 50), wxSize(500, 400));
        // A readout that shows before the main window, as the program's first measurement's do.
        MakeDialog("Probe early")->Show();
        frame->Show();
        if (later)
            m_timer.Bind(wxEVT_TIMER,
                         [frame](wxTimerEvent&)
                         {
                             MakeTool(frame)->Show();
                             MakeDialog("Probe measurements 2")->Show();
                         });
        else
            MakeTool(frame)->Show();
        MakeDialog("Probe measurements")->Show();
        // A person's click in the main window asks the question, as a menu's command does.
        auto* panel = new wxPanel(frame);
        panel->Bind(wxEVT_LEFT_UP,
                    [this, frame, later](wxMouseEvent&)
                    {
                        if (m_asked)
                            return;
                        m_asked = true;
                        if (later)
                            m_timer.StartOnce(kToolDelayMs);
                        wxMessageBox("Go on?", "Probe box", wxYES_NO, frame);
                        frame->SetTitle("Stacking probe answered");
                        frame->Raise();
                    });
        return true;
    }

private:
    wxTimer m_timer;
    bool m_asked = false;
};

}  // namespace

wxIMPLEMENT_APP(CModalStackingProbe);
