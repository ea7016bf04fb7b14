// A program of its own for the stacking test: a main window, then a message box, and while the box
// is up a tool window that stays on top shows, as a measurement window's readout shows while a
// preset's question is up on a slow machine. The box's answer ends the program.
#include "platform/ui/ToolWindow.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

namespace
{

constexpr int kToolDelayMs = 1500;

class CModalStackingProbe : public wxApp
{
public:
    bool OnInit() override
    {
        platform::ui::KeepModalDialogsOnTop();
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Stacking probe", wxPoint(50, 50), wxSize(500, 400));
        frame->Show();
        m_timer.Bind(wxEVT_TIMER,
                     [frame](wxTimerEvent&)
                     {
                         auto* tool = new wxFrame(
                             frame, wxID_ANY, "Probe readout", wxPoint(100, 100), wxSize(300, 200),
                             wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW | wxBORDER_NONE | wxFRAME_NO_TASKBAR);
                         tool->Show();
                     });
        CallAfter(
            [this, frame]
            {
                m_timer.StartOnce(kToolDelayMs);
                wxMessageBox("Go on?", "Probe box", wxYES_NO, frame);
                frame->Destroy();
            });
        return true;
    }

private:
    wxTimer m_timer;
};

}  // namespace

wxIMPLEMENT_APP(CModalStackingProbe);
