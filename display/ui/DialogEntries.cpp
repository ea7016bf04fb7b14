/*
 * Reads typed numbers for dialog fields and refuses bad ones in one common way. A reader parses
 * the text and on failure returns the false of RefuseEntry, which a dialog can pass on to stay
 * open. The caller's variable is written only after the checks pass.
 */
#include "display/ui/DialogEntries.h"

#include <cmath>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "platform/NumberFormat.h"
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/SpinText.h"
#include "texts/TextTable.h"

bool RefuseEntry(wxWindow* control, const std::string& message)
{
    wxWindow* top = wxGetTopLevelParent(control);
    const std::string caption = top != nullptr ? top->GetLabel().utf8_string() : std::string();
    platform::ui::ShowMessageBox(message, caption, wxOK | wxICON_EXCLAMATION, top);
    // The focus moves after the message box, which takes it while open. The cast reaches the text
    // interface, which a wxWindow pointer does not offer; a control without it only gets the
    // focus.
    control->SetFocus();
    if (auto* edit = dynamic_cast<wxTextEntry*>(control))
        edit->SelectAll();
    return false;
}

std::string TrimmedEntry(wxTextCtrl* edit)
{
    std::string s = edit->GetValue().utf8_string();
    const std::size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const std::size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

bool ReadDoubleEntry(wxTextCtrl* edit, double& value)
{
    const std::string text = TrimmedEntry(edit);
    std::size_t used = 0;
    const double read = platform::ParseDouble(text, &used);
    // An empty text needs its own test, since 0 characters used equals its length of 0. isfinite
    // refuses infinities and NaN.
    if (text.empty() || used != text.size() || !std::isfinite(read))
        return RefuseEntry(edit, "Please enter a number.");
    value = read;
    return true;
}

wxSpinCtrl* NewSpinEntry(wxWindow* parent, int id, int min, int max, int initial)
{
    auto* spin = new wxSpinCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                min, max, initial);
    platform::ui::KeepTypedSpinText(*spin);
    return spin;
}

bool ReadSpinEntry(wxSpinCtrl* spin, int& value)
{
    long long read = 0;
    // The range is tested on the wide value: 4294967297 narrowed to a 32-bit int first would pass
    // as 1.
    if (!platform::ui::ParseSpinText(spin->GetTextValue().utf8_str(), read) || read < spin->GetMin() ||
        read > spin->GetMax())
        return RefuseEntry(spin, platform::IntegerRangeMessage(spin->GetMin(), spin->GetMax()));
    value = static_cast<int>(read);
    return true;
}

void AddOkCancelButtons(wxDialog* dialog, wxSizer* sizer)
{
    constexpr int kTextCancel = 1000112;
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    // wxDialog itself handles both button ids: OK closes only when Validate and
    // TransferDataFromWindow return true.
    auto* ok = new wxButton(dialog, wxID_OK, "OK");
    // Return in any field presses OK, as in the dialogs with the toolkit's standard buttons.
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(dialog, wxID_CANCEL, wxString::FromUTF8(GetText(kTextCancel))));
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
}
