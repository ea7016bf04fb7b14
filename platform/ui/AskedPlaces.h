// The places the program asked the window manager to put one window at, kept to tell the manager's
// reports of them from a move by the user. The manager reports the places asked in turn, some of
// them late and a later one perhaps before an earlier one: every place asked recently stays the
// program's, not only the last one, also after the window has stood at the last.
//
// Threads: user-interface thread only.
#pragma once

#include <wx/gdicmn.h>

#include <cstddef>
#include <deque>

namespace platform::ui
{

class AskedPlaces
{
public:
    // More places than a window is asked to take while the main window's place and size come in
    // steps at a start, and few enough that a drag seldom ends at one of them.
    static constexpr std::size_t kKept = 64;

    // The program asks for the place (before it moves the window there).
    void Ask(const wxPoint& place);
    bool Empty() const { return m_asked.empty(); }
    bool WasAsked(const wxPoint& place) const;
    // The window stands at `at`: the window manager reports it there (also a report the toolkit
    // hands on as no move, of the place the program gave the window last), or the program moved it.
    void Stands(const wxPoint& at);
    // A move of the window to `at`, `reported` when the window manager tells where it put the window
    // (rather than the program's own move): whether the user moved it there. A place asked recently
    // never is the user's; another one is once the window has stood at the place asked last (until
    // then the window manager is still placing it).
    bool IsUsersMove(const wxPoint& at, bool reported);

private:
    // Oldest first, each place once.
    std::deque<wxPoint> m_asked;
    bool m_bSeen = false;
};

}  // namespace platform::ui
