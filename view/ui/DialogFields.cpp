/*
 * Supplies the settings dialogs with translated texts, common layout and checked number entry.
 * Each reader parses the edit's text, checks it and writes the caller's variable only on success.
 * Every failure goes through one refusal routine that returns false, which a dialog passes on from
 * its transfer method to stay open.
 */
#include "view/ui/DialogFields.h"

#include "common/controls/CaptionRoom.h"
#include "platform/NumberFormat.h"
#include "platform/ui/MessageBoxService.h"
#include "texts/LanguageChoice.h"
#include "texts/TextTable.h"
#include "view/MeasurementSettingsRules.h"

#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace dialog_fields
{

// The English text is both the lookup key and the fallback, used when no id is found or the
// current language's entry is empty.
std::string Text(const char* english)
{
    const int id = FindTextId(english, -1, -1, LANGUAGE_ENGLISH);
    if (id < 0)
        return english;
    const std::string text = GetText(id);
    return text.empty() ? std::string(english) : text;
}

wxString WxText(const char* english)
{
    return wxString::FromUTF8(Text(english));
}

wxTextCtrl* AddEdit(wxWindow* parent, wxFlexGridSizer* grid, int id, const wxString& label)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    auto* edit = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(110, -1));
    grid->Add(edit, 0, wxEXPAND);
    return edit;
}

void FinishDialog(wxDialog* dialog, wxSizer* sizer)
{
    sizer->Add(dialog->CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    // The label is replaced before the sizer is fitted, so the button is measured with its
    // translated text.
    if (wxWindow* cancel = dialog->FindWindow(wxID_CANCEL))
        cancel->SetLabel(WxText("Cancel"));
    dialog->SetSizerAndFit(sizer);
    dialog->CentreOnParent();
}

void ShowWholeTitle(wxDialog* dialog)
{
    ShowWholeCaption(*dialog);
}

// Writes at most six significant digits without trailing zeros: 94.0 appears as 94, and 1234567 as
// 1.23457e+06. No text event is sent.
void SetNumber(wxTextCtrl* edit, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    edit->ChangeValue(text);
}

void SetInteger(wxTextCtrl* edit, long long value)
{
    edit->ChangeValue(wxString::Format("%lld", value));
}

namespace
{

bool Parse(const wxString& text, double& value)
{
    const std::string s = text.Strip(wxString::both).utf8_string();
    // Empty text needs its own test: strtod would consume nothing, leave `end` on the terminator
    // and pass as 0.
    if (s.empty())
        return false;
    // A decimal comma is taken as a point.
    std::string normalised = s;
    // "1,5" becomes "1.5". A comma is not a thousands separator: "1,234.5" becomes "1.234.5" and
    // is refused at the second point.
    for (char& c : normalised)
        if (c == ',')
            c = '.';
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old error would make a good
    // number fail.
    errno = 0;
    value = std::strtod(normalised.c_str(), &end);
    // Refuses trailing characters such as "10 Hz", overflow such as 1e999, and the words inf and
    // nan, which strtod accepts.
    return end && *end == '\0' && errno == 0 && std::isfinite(value);
}

}  // namespace

bool Refuse(wxTextCtrl* edit, const std::string& message)
{
    platform::ui::ShowMessageBox(message, "Halvek", wxOK | wxICON_EXCLAMATION, wxGetTopLevelParent(edit));
    edit->SetFocus();
    edit->SelectAll();
    return false;
}

bool ReadNumber(wxTextCtrl* edit, const std::string& field, double minimum, double maximum, double& value)
{
    double read = 0.0;
    if (!Parse(edit->GetValue(), read) || !settings_rules::InRange(read, minimum, maximum))
        return Refuse(edit, platform::RangeMessage(field, minimum, maximum));
    value = read;
    return true;
}

bool ReadInteger(wxTextCtrl* edit, const std::string& field, long long minimum, long long maximum, int& value)
{
    double read = 0.0;
    // Whole numbers may be written in other forms: 3.0 and 3e2 pass, while 2.5 is refused with the
    // range message.
    if (!Parse(edit->GetValue(), read) || read != std::trunc(read) ||
        !settings_rules::InRange(read, static_cast<double>(minimum), static_cast<double>(maximum)))
        return Refuse(
            edit, platform::RangeMessage(field, static_cast<double>(minimum), static_cast<double>(maximum)));
    // The cast follows the range check, so the caller's limits must themselves fit in an int.
    value = static_cast<int>(read);
    return true;
}

bool ReadAnyNumber(wxTextCtrl* edit, const std::string& field, double& value)
{
    double read = 0.0;
    if (!Parse(edit->GetValue(), read))
        return Refuse(edit, field + ": please enter a number.");
    value = read;
    return true;
}

bool CheckBelow(wxTextCtrl* edit, const std::string& field, double value, const std::string& upper,
                double upperValue)
{
    // Equal values are refused as well: the lower field must be strictly smaller.
    if (value < upperValue)
        return true;
    return Refuse(edit, field + " must be below " + upper + ".");
}

bool CheckAtLeast(wxTextCtrl* edit, double value, double minimum, const std::string& message)
{
    return value >= minimum || Refuse(edit, message);
}

void HideOnClose(wxDialog* dialog)
{
    dialog->Bind(wxEVT_CLOSE_WINDOW,
                 [dialog](wxCloseEvent& event)
                 {
                     // Vetoing keeps the window and its controls for the next showing. A close
                     // that cannot be vetoed is passed on to the default handling.
                     if (event.CanVeto())
                     {
                         event.Veto();
                         dialog->Hide();
                     }
                     else
                         event.Skip();
                 });
}

}  // namespace dialog_fields
