#include "platform/ui/ToolWindow.h"

#include "platform/ui/GtkWindowState.h"
#include "platform/ui/ToolkitFunction.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <algorithm>
#include <vector>

namespace platform::ui
{
namespace
{

// Asks the window manager to keep the window above the others (or no longer). The GTK call is
// taken from the running program, whose toolkit has loaded it.
void SetKeepAbove(void* window, bool above)
{
    using SetKeepAboveCall = void (*)(void*, int);
    static const auto setKeepAbove = ToolkitFunction<SetKeepAboveCall>("gtk_window_set_keep_above");
    if (setKeepAbove && window)
        setKeepAbove(window, above ? 1 : 0);
}

void KeepAbove(void* window)
{
    SetKeepAbove(window, true);
}

// The window the manager keeps the window above (its owner), or none.
void* TransientFor(void* window)
{
    using TransientForCall = void* (*)(void*);
    static const auto transientFor = ToolkitFunction<TransientForCall>("gtk_window_get_transient_for");
    return transientFor && window ? transientFor(window) : nullptr;
}

void SetTransientFor(void* window, void* owner)
{
    using SetTransientForCall = void (*)(void*, void*);
    static const auto setTransientFor = ToolkitFunction<SetTransientForCall>("gtk_window_set_transient_for");
    if (setTransientFor && window)
        setTransientFor(window, owner);
}

// Makes a dialog or tool window without a parent the main window's own. A window manager takes
// such a window for one of the whole program's, above every other window of it, a box the program
// asks included (seen with openbox); owned, it lies under the main window's boxes, as the dialogs
// with a parent do. Only once the main window is mapped: a window owned by one the manager does
// not know yet would stay under it when it comes.
void GiveOwner(wxTopLevelWindow& window)
{
    if (window.GetParent() || (!wxDynamicCast(&window, wxDialog) && !window.HasFlag(wxFRAME_TOOL_WINDOW)))
        return;
    wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!main || main == &window || wxDynamicCast(main, wxDialog) || !IsMapped(main->GetHandle()))
        return;
    SetTransientFor(window.GetHandle(), main->GetHandle());
}

// Keeps every modal dialog and box above the other windows. The program's windows that stay on
// top (readouts, statistics, a progress window) leave that layer while a box is up and come back
// when the last box ends. In it, a click on a readout would raise it above the box, and one that
// shows while the box is up would enter it above the box (both seen with openbox).
class CModalOnTop : public wxModalDialogHook, public wxEventFilter
{
protected:
    int Enter(wxDialog* dialog) override
    {
        m_open.push_back(dialog);
        KeepAbove(dialog->GetHandle());
        // A message box makes its window only inside its own loop, which runs this call.
        dialog->CallAfter([dialog] { KeepAbove(dialog->GetHandle()); });
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* topLevel = wxDynamicCast(window, wxTopLevelWindow); topLevel && !IsInBox(topLevel))
            {
                GiveOwner(*topLevel);
                LetDown(topLevel);
            }
            else if (topLevel)
                PutBehindBox(topLevel, dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        const auto found = std::find(m_open.rbegin(), m_open.rend(), dialog);
        if (found != m_open.rend())
            m_open.erase(std::next(found).base());
        BringBackBeside(dialog);
        if (!m_open.empty())
            return;
        for (const wxWeakRef<wxTopLevelWindow>& window : m_letDown)
            if (window)
                KeepAbove(window->GetHandle());
        m_letDown.clear();
    }
    int FilterEvent(wxEvent& event) override
    {
        auto* window = wxDynamicCast(event.GetEventObject(), wxTopLevelWindow);
        if (!window)
            return Event_Skip;
        // Before the window maps: the manager places and focuses it as the main window's own.
        if (event.GetEventType() == wxEVT_CREATE)
            GiveOwner(*window);
        // The windows shown before the main window (the first readouts) become its own when it is
        // first activated, which only a window the manager knows is: a window shown later then
        // opens above them, as the newest. Owned earlier, they could end under the main window.
        if (event.GetEventType() == wxEVT_ACTIVATE && !m_bEarlyOwned && wxTheApp &&
            window == wxTheApp->GetTopWindow() && static_cast<wxActivateEvent&>(event).GetActive())
        {
            m_bEarlyOwned = true;
            for (wxWindow* other : wxTopLevelWindows)
                if (auto* topLevel = wxDynamicCast(other, wxTopLevelWindow); topLevel && topLevel->IsShown())
                    GiveOwner(*topLevel);
        }
        if (event.GetEventType() != wxEVT_SHOW || !static_cast<wxShowEvent&>(event).IsShown())
            return Event_Skip;
        // After the window's own map request, which asks for the layer it was made with. A call
        // queued on the window is dropped with it when it goes first.
        if (!m_open.empty())
            window->CallAfter(
                [this, window]
                {
                    if (IsInBox(window))
                        return;
                    GiveOwner(*window);
                    LetDown(window);
                    // The keyboard stays with the question: the manager hands it to a window that
                    // maps.
                    if (!m_open.empty())
                        m_open.back()->Raise();
                });
        return Event_Skip;
    }

private:
    // Takes a window that stays on top out of that layer while a box is up: not a box, not a
    // window of a box (a list's drop-down), not one already taken.
    void LetDown(wxTopLevelWindow* window)
    {
        if (m_open.empty() || !window || !window->HasFlag(wxSTAY_ON_TOP) || IsInBox(window))
            return;
        if (std::find(m_letDown.begin(), m_letDown.end(), window) != m_letDown.end())
            return;
        SetKeepAbove(window->GetHandle(), false);
        m_letDown.emplace_back(window);
    }

    // A window shown beside a dialog that a box now opens over (a plug-in's parameter dialog beside
    // the plug-in chain) shares its owner's layer, and a click on it, which the box leaves dead,
    // would raise it above the box: it goes without an owner, under the dialogs, while the box is up.
    // Not the box's own parent, which the box stays above, nor a dialog that waits for an answer.
    void PutBehindBox(wxTopLevelWindow* window, wxDialog* box)
    {
        if (!window->IsShown() || window == box->GetParentForModalDialog() ||
            std::find(m_open.begin(), m_open.end(), window) != m_open.end())
            return;
        for (wxWindow* part = window; part; part = part->GetParent())
            if (part == box)
                return;
        void* owner = TransientFor(window->GetHandle());
        const auto beside = std::find_if(m_open.begin(), m_open.end(),
                                         [owner, box](const wxDialog* open)
                                         { return open != box && owner && open->GetHandle() == owner; });
        if (beside == m_open.end())
            return;
        SetTransientFor(window->GetHandle(), nullptr);
        m_behindBox.push_back({window, *beside, box});
    }

    // When the box ends: the windows it put behind it are beside their dialogs again, above them.
    void BringBackBeside(wxDialog* box)
    {
        for (auto it = m_behindBox.begin(); it != m_behindBox.end();)
        {
            if (it->box != box)
            {
                ++it;
                continue;
            }
            if (it->window && std::find(m_open.begin(), m_open.end(), it->owner) != m_open.end())
            {
                SetTransientFor(it->window->GetHandle(), it->owner->GetHandle());
                it->window->Raise();
            }
            it = m_behindBox.erase(it);
        }
    }

    // A box, a window of a box (a list's drop-down) or a window shown beside one.
    bool IsInBox(wxWindow* window) const
    {
        for (wxWindow* part = window; part; part = part->GetParent())
            if (std::find(m_open.begin(), m_open.end(), part) != m_open.end())
                return true;
        void* owner = window ? TransientFor(window->GetHandle()) : nullptr;
        return owner && std::any_of(m_open.begin(), m_open.end(),
                                    [owner](const wxDialog* box) { return box->GetHandle() == owner; });
    }

    // A window put behind a box: the dialog it was shown beside, and the box.
    struct BehindBox
    {
        wxWeakRef<wxTopLevelWindow> window;
        wxDialog* owner = nullptr;
        wxDialog* box = nullptr;
    };

    // The modal dialogs now shown, the innermost last.
    std::vector<wxDialog*> m_open;
    // The windows shown beside a dialog that are behind the box over it.
    std::vector<BehindBox> m_behindBox;
    // The windows taken out of the top layer while they are up.
    std::vector<wxWeakRef<wxTopLevelWindow>> m_letDown;
    // The windows shown before the main window have been given to it.
    bool m_bEarlyOwned = false;
};

}  // namespace

void KeepWindowOnTop(wxWindow& window)
{
    // As if made so: a box that shows later knows it by its style.
    window.SetWindowStyleFlag(window.GetWindowStyleFlag() | wxSTAY_ON_TOP);
    KeepAbove(window.GetHandle());
}

void ShowBesideDialog(wxTopLevelWindow& window, wxWindow& dialog)
{
    // A modal dialog holds the clicks and keys of every window in its toolkit window group: a group
    // of the window's own lets them through. The group lives as long as a window is in it.
    using GroupNewCall = void* (*)();
    using GroupAddCall = void (*)(void*, void*);
    using HasGroupCall = int (*)(void*);
    using UnrefCall = void (*)(void*);
    static const auto groupNew = ToolkitFunction<GroupNewCall>("gtk_window_group_new");
    static const auto groupAdd = ToolkitFunction<GroupAddCall>("gtk_window_group_add_window");
    static const auto hasGroup = ToolkitFunction<HasGroupCall>("gtk_window_has_group");
    static const auto unref = ToolkitFunction<UnrefCall>("g_object_unref");
    void* handle = window.GetHandle();
    if (groupNew && groupAdd && hasGroup && unref && handle && !hasGroup(handle))
    {
        void* group = groupNew();
        groupAdd(group, handle);
        unref(group);
    }
    // The dialog's own, for the window manager: above it. The toolkit forgets the owner when the
    // dialog goes.
    if (dialog.GetHandle())
        SetTransientFor(handle, wxGetTopLevelParent(&dialog)->GetHandle());
    // A modal dialog opened after the window was made switched it off with the program's others.
    window.Enable();
    window.Show();
    window.Raise();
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
