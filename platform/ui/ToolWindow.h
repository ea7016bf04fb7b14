// Dialogs and message boxes above the program's tool windows (readouts, statistics, result
// windows): a modal dialog or box is shown above every other window of the desktop, so that the
// windows that stay open beside the main window never hide a question the program waits for.
//
// Threads: user-interface thread only.
#pragma once

#include <wx/frame.h>

class wxTopLevelWindow;
class wxWindow;

namespace platform::ui
{

// A small window of its own beside the main window (a readout): no frame, no taskbar entry, kept
// above the others. Owned by its parent's top-level window: a window manager puts a tool window
// without an owner above every window of the program, a box the program asks included.
constexpr long kToolWindowStyle =
    wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW | wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT;

// Installs this for every modal dialog and message box the program shows from now on. A dialog or
// tool window without a parent becomes the main window's own once the main window is mapped.
void KeepModalDialogsOnTop();
// Keeps a shown window that is not modal (a progress window that stands for a question) above the
// others in the same way.
void KeepWindowOnTop(wxWindow& window);
// Shows a window that a dialog opens but that outlives it (a plug-in's parameter dialog): above the
// dialog and taking clicks and keys while the dialog is modal, whose hold on the program's windows
// would otherwise leave it under the dialog and dead.
void ShowBesideDialog(wxTopLevelWindow& window, wxWindow& dialog);

}  // namespace platform::ui
