// What the toolkit's GTK layer knows of a window: whether it exists on the X server yet and whether
// it has been asked onto the screen. The GTK calls are taken from the running program, which has
// loaded them; without them (another toolkit port) every answer is false.
//
// Threads: user-interface thread only.
#pragma once

#include <functional>

namespace platform::ui
{

// Whether the window (a toolkit handle, GetHandle()) exists on the X server.
bool IsRealized(void* widget);
// Whether the toolkit has mapped the window (asked the window manager to show it).
bool IsMapped(void* widget);
// Whether the toolkit is handing on the X server's report of where this window now is (a configure
// event of its own) at this moment, rather than a request of the program's.
bool InConfigureReport(void* widget);
// Calls `report` with the window's place on the screen (as the toolkit gives it) each time the
// toolkit handles the X server's report of where the window is. The toolkit hands a report of the
// place the program gave the window last on as no move at all; this one tells it too. `report` is
// kept as long as the window.
void WatchPlaceReports(void* widget, std::function<void(int x, int y)> report);
// Gives a top-level window that is not on the X server yet the size it will show at, as the size
// its contents are laid out in when it first shows. Under a window manager the toolkit puts the
// window on the server before it shows it (it waits for the manager's frame sizes) at a placeholder
// size of a pixel or two; a report of the server's in that time leaves it to lay the window out at
// that size when it shows, which squeezes the menu bar and toolbars below their least size.
void SetFirstLayoutSize(void* widget, int width, int height);

}  // namespace platform::ui
