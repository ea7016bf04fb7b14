// Dialogs and message boxes above the program's tool windows (readouts, statistics, result
// windows): a modal dialog or box is shown above every other window of the desktop, so that the
// windows that stay open beside the main window never hide a question the program waits for.
//
// Threads: user-interface thread only.
#pragma once

namespace platform::ui
{

// Installs this for every modal dialog and message box the program shows from now on.
void KeepModalDialogsOnTop();

}  // namespace platform::ui
