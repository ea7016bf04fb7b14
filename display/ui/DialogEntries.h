// Reading a number typed into a dialog's edit box: a refused entry is reported in a message box
// captioned like the dialog, and the box gets the focus with its text selected.
// User-interface thread only.
#pragma once

#include <string>

class wxSpinCtrl;
class wxTextCtrl;
class wxWindow;

// Reports the message for the control and returns false.
bool RefuseEntry(wxWindow* control, const std::string& message);

// A finite number ("Please enter a number." otherwise); surrounding blanks are ignored.
bool ReadDoubleEntry(wxTextCtrl* edit, double& value);

// A spin field for the whole numbers from min to max, shown with `initial`. A typed text that is
// not one of them stays as typed (the toolkit would put the nearest bound in its place without a
// word) for ReadSpinEntry to refuse.
wxSpinCtrl* NewSpinEntry(wxWindow* parent, int id, int min, int max, int initial);

// The whole number typed or stepped into a spin field made by NewSpinEntry, within the field's
// range ("Please enter an integer between <min> and <max>." otherwise).
bool ReadSpinEntry(wxSpinCtrl* spin, int& value);

// The text without surrounding blanks, tabs and line ends.
std::string TrimmedEntry(wxTextCtrl* edit);

class wxDialog;
class wxSizer;

// Adds the row of OK and Cancel buttons (Cancel in the current language) under the dialog's
// controls.
void AddOkCancelButtons(wxDialog* dialog, wxSizer* sizer);
