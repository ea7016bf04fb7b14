#include "platform/ui/ToolWindow.h"

#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <vector>

#include <dlfcn.h>

namespace platform::ui
{
namespace
{

// Asks the window manager to keep the window above the others (or no longer). The GTK call is
// taken from the running program, whose toolkit has loaded it.
void SetKeepAbove(void* window, bool above)
{
    using SetKeepAboveCall = void (*)(void*, int);
    static const auto setKeepAbove =
        reinterpret_cast<SetKeepAboveCall>(dlsym(RTLD_DEFAULT, "gtk_window_set_keep_above"));
    if (setKeepAbove && window)
        setKeepAbove(window, above ? 1 : 0);
}

void KeepAbove(void* window)
{
    SetKeepAbove(window, true);
}

// Puts a window that is kept above on top of the others kept above: the manager stacks a window
// that enters that layer at its top. A request to raise or present it leaves it under a window of
// the same program that entered the layer later (seen with openbox).
void RaiseAbove(void* window)
{
    SetKeepAbove(window, false);
    SetKeepAbove(window, true);
}

// Keeps every modal dialog and box above the other windows. A tool window that stays on top and
// shows while a box is up (a readout a preset's second window opens on a slow machine) would lie
// above the box: the box is raised again after it.
class CModalOnTop : public wxModalDialogHook, public wxEventFilter
{
protected:
    int Enter(wxDialog* dialog) override
    {
        m_open.push_back(dialog);
        KeepAbove(dialog->GetHandle());
        // A message box makes its window only inside its own loop, which runs this call.
        dialog->CallAfter([dialog] { KeepAbove(dialog->GetHandle()); });
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        const auto found = std::find(m_open.rbegin(), m_open.rend(), dialog);
        if (found != m_open.rend())
            m_open.erase(std::next(found).base());
    }
    int FilterEvent(wxEvent& event) override
    {
        if (m_open.empty() || event.GetEventType() != wxEVT_SHOW ||
            !static_cast<wxShowEvent&>(event).IsShown())
            return Event_Skip;
        // Frames and dialogs only: a list's drop-down in the box is a window of its own too.
        auto* window = wxDynamicCast(event.GetEventObject(), wxTopLevelWindow);
        wxDialog* box = m_open.back();
        if (!window || std::find(m_open.begin(), m_open.end(), window) != m_open.end() ||
            (window->GetParent() && wxGetTopLevelParent(window->GetParent()) == box))
            return Event_Skip;
        // After the new window's own map request, which the window manager stacks first. A call
        // queued on the box is dropped with it when the box ends first.
        box->CallAfter([box] { RaiseAbove(box->GetHandle()); });
        return Event_Skip;
    }

private:
    // The modal dialogs now shown, the innermost last.
    std::vector<wxDialog*> m_open;
};

}  // namespace

void KeepWindowOnTop(wxWindow& window)
{
    KeepAbove(window.GetHandle());
}

void KeepModalDialogsOnTop()
{
    // Lives as long as the program.
    static CModalOnTop hook;
    static bool registered = false;
    if (!registered)
    {
        hook.Register();
        wxEvtHandler::AddFilter(&hook);
    }
    registered = true;
}

}  // namespace platform::ui
