// Dialogs and message boxes above the program's tool windows (readouts, statistics, result
// windows): a modal dialog or box is shown above every other window of the desktop, so that the
// windows that stay open beside the main window never hide a question the program waits for.
//
// Threads: user-interface thread only.
#pragma once

class wxWindow;

namespace platform::ui
{

// Installs this for every modal dialog and message box the program shows from now on.
void KeepModalDialogsOnTop();
// Keeps a shown window that is not modal (a progress window that stands for a question) above the
// others in the same way.
void KeepWindowOnTop(wxWindow& window);

}  // namespace platform::ui
