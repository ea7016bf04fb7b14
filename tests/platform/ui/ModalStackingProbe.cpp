// A program of its own for the stacking test: a main window and a tool window that stays on top,
// as a measurement window's readout, and a message box. With "later" the tool window shows while
// the box is up, as a readout a preset's second window opens on a slow machine; otherwise it is
// there before the box. After the answer the main window is raised and its title says so.
#include "platform/ui/ToolWindow.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

namespace
{

constexpr int kToolDelayMs = 1500;

wxFrame* MakeTool(wxFrame* frame)
{
    return new wxFrame(frame, wxID_ANY, "Probe readout", wxPoint(100, 100), wxSize(300, 200),
                       platform::ui::kToolWindowStyle);
}

class CModalStackingProbe : public wxApp
{
public:
    bool OnInit() override
    {
        platform::ui::KeepModalDialogsOnTop();
        const bool later = argc > 1 && argv[1] == "later";
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Stacking probe", wxPoint(50, 50), wxSize(500, 400));
        frame->Show();
        if (later)
            m_timer.Bind(wxEVT_TIMER, [frame](wxTimerEvent&) { MakeTool(frame)->Show(); });
        else
            MakeTool(frame)->Show();
        CallAfter(
            [this, frame, later]
            {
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
};

}  // namespace

wxIMPLEMENT_APP(CModalStackingProbe);
