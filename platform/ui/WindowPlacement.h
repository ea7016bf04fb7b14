// Windows open where the program placed them. The toolkit realises a new top-level window before
// it shows it, to learn the size of the window manager's frame first, and then maps it without the
// position the program asked for: the window manager finds it at the screen's top-left corner
// (seen with openbox), over the main window's menu bar. The position asked for while a window was
// not yet on the screen (before or after Show, until the toolkit maps it) is asked again once it
// is there.
//
// Threads: user-interface thread only.
#pragma once

namespace platform::ui
{

// Installs this for every top-level window the program shows from now on.
void KeepProgramPlacement();

}  // namespace platform::ui
