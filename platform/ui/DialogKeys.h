// Keys of dialogs whose own controls carry ids from the toolkit's range of standard ids.
//
// Threads: user-interface thread only.
#pragma once

class wxButton;
class wxDialog;

namespace platform::ui
{

// Escape clicks the dialog's Cancel button, as in every dialog, also when a control made before
// the button carries the toolkit's id of Cancel or OK (rows numbered from 5100): the toolkit looks
// the button up by that id and would find the control instead.
void EscapeClicks(wxDialog& dialog, wxButton& cancel);

}  // namespace platform::ui
