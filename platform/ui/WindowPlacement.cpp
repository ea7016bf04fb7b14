#include "platform/ui/WindowPlacement.h"

#include "platform/ui/GtkWindowState.h"
#include "platform/ui/ToolkitFunction.h"

#include <wx/eventfilter.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform::ui
{
namespace
{

// Asks the window manager for the position even where the toolkit believes the window is there
// already: it takes the position it meant to ask for as the one it has. The GTK call is taken from
// the running program, whose toolkit has loaded it.
void MoveOnScreen(void* widget, const wxPoint& position)
{
    using MoveCall = void (*)(void*, int, int);
    static const auto move = ToolkitFunction<MoveCall>("gtk_window_move");
    if (move && widget)
        move(widget, position.x, position.y);
}

class CPlacementKeeper : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type != wxEVT_MOVE && type != wxEVT_SHOW)
            return Event_Skip;
        auto* window = wxDynamicCast(event.GetEventObject(), wxTopLevelWindow);
        if (!window)
            return Event_Skip;
        if (type == wxEVT_MOVE)
        {
            // Until the window is on the screen, a move the program asks for is its placement: the
            // toolkit shows a window some time after it exists on the X server, and the window
            // manager then places it where it likes. The server's reports of where the window is
            // (at the corner, while it is not yet shown) are not. Once the window is on the screen
            // a move stands as it is, and the user's moves are never undone.
            void* const handle = window->GetHandle();
            if (IsMapped(handle))
                Forget(window);
            else if (!IsRealized(handle) || !InConfigureReport(handle))
                Remember(window, static_cast<wxMoveEvent&>(event).GetPosition());
            return Event_Skip;
        }
        if (!static_cast<wxShowEvent&>(event).IsShown())
            return Event_Skip;
        const auto found = Find(window);
        if (found == m_asked.end())
            return Event_Skip;
        const wxPoint asked = found->second;
        m_asked.erase(found);
        // Right after the toolkit's own map request, before the program can move it again;
        // otherwise once the request has gone (a call queued on the window goes with it).
        if (IsMapped(window->GetHandle()))
            MoveOnScreen(window->GetHandle(), asked);
        else
            window->CallAfter([window, asked] { MoveOnScreen(window->GetHandle(), asked); });
        return Event_Skip;
    }

private:
    using Asked = std::pair<wxWeakRef<wxTopLevelWindow>, wxPoint>;

    std::vector<Asked>::iterator Find(wxTopLevelWindow* window)
    {
        return std::find_if(m_asked.begin(), m_asked.end(),
                            [window](const Asked& asked) { return asked.first.get() == window; });
    }

    void Forget(wxTopLevelWindow* window)
    {
        std::erase_if(m_asked,
                      [window](const Asked& asked) { return !asked.first || asked.first.get() == window; });
    }

    void Remember(wxTopLevelWindow* window, const wxPoint& position)
    {
        std::erase_if(m_asked, [](const Asked& asked) { return !asked.first; });
        const auto found = Find(window);
        if (found != m_asked.end())
            found->second = position;
        else
            m_asked.emplace_back(window, position);
    }

    // The last position asked for each window that has not shown since.
    std::vector<Asked> m_asked;
};

}  // namespace

void KeepProgramPlacement()
{
    // Lives as long as the program, and is never destroyed: the toolkit's list of filters would
    // still hold it at the program's end.
    static CPlacementKeeper* const keeper = []
    {
        auto* made = new CPlacementKeeper;
        wxEvtHandler::AddFilter(made);
        return made;
    }();
    (void)keeper;
}

}  // namespace platform::ui
