/*
 * Shows six plain member values in a dialog and reads them back. The caller sets the fields before
 * showing it; wxWidgets then calls TransferDataToWindow as the dialog opens and
 * TransferDataFromWindow on OK. The two numbers pass through the parsing helpers, and a rejected
 * one keeps the dialog open with the cursor in its field. Cancel leaves the fields as they were.
 */
#include "app/MixerDlg.h"

#include "app/AnalyzerApp.h"
#include "texts/LanguageChoice.h"
#include "texts/TextTable.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <cstdlib>

namespace
{

// The whole text as a number (C locale digits, blanks around allowed).
bool ParseDouble(const wxString& text, double& value)
{
    const std::string s = text.Strip(wxString::both).utf8_string();
    // Needed because strtod consumes nothing of an empty text, which would pass the end check
    // below as 0.
    if (s.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno only on failure, so an old value must be cleared first. "1e999" is then
    // refused as out of range, and "12x" because parsing stops before the x.
    errno = 0;
    const double parsed = std::strtod(s.c_str(), &end);
    if (errno != 0 || end != s.c_str() + s.size())
        return false;
    value = parsed;
    return true;
}

bool ParseInt(const wxString& text, int& value)
{
    // A long may have 64 bits; the range check keeps the cast lossless, so 3000000000 is refused.
    long parsed = 0;
    if (!text.Strip(wxString::both).ToLong(&parsed) || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

void Refuse(wxTextCtrl* field, const char* text)
{
    if (CAnalyzerApp* app = CAnalyzerApp::Get())
        app->DoMessageBox(text, wxOK | wxICON_EXCLAMATION);
    field->SetFocus();
    // With the text selected, typing replaces the rejected entry at once.
    field->SelectAll();
}

}  // namespace

CMixerDlg::CMixerDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Mixer")
{
    // Three columns: label, field, and a hint that only the level row has. The other rows fill the
    // third cell with a spacer, or the next label would slip into it.
    auto* grid = new wxFlexGridSizer(3, wxSize(8, 6));
    // The template's German labels, in the user's language where the text table has them; the two
    // the table lacks read German only in German, English in every other language.
    const auto label = [&](const char* text)
    {
        grid->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(GetTextForGermanCaption(text))), 0,
                  wxALIGN_CENTER_VERTICAL);
    };
    label(InLanguage("Gerätenummer", "Device number").c_str());
    m_pDeviceNumber = new wxTextCtrl(this, kIdDeviceNumber);
    grid->Add(m_pDeviceNumber, 0, wxEXPAND);
    grid->AddSpacer(0);
    label(InLanguage("Gerätename", "Device name").c_str());
    m_pDeviceName = new wxTextCtrl(this, kIdDeviceName, wxEmptyString, wxDefaultPosition, wxSize(180, -1));
    grid->Add(m_pDeviceName, 0, wxEXPAND);
    grid->AddSpacer(0);
    label("Pegel");
    m_pLevel = new wxTextCtrl(this, kIdLevel);
    grid->Add(m_pLevel, 0, wxEXPAND);
    label("-1 ... 100");
    grid->AddGrowableCol(1);

    auto* checks = new wxBoxSizer(wxHORIZONTAL);
    m_pSave = new wxCheckBox(this, kIdSave, wxString::FromUTF8(GetTextForGermanCaption("Speichern")));
    m_pAgc = new wxCheckBox(this, kIdAgc, "AGC  / Boost");
    m_pMute = new wxCheckBox(this, kIdMute, "Mute");
    for (wxCheckBox* box : {m_pSave, m_pAgc, m_pMute})
        checks->Add(box, 0, wxRIGHT, 12);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 10);
    sizer->Add(checks, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    // Comes after the fit, so that the final size is centred.
    CentreOnParent();
}

bool CMixerDlg::TransferDataToWindow()
{
    // ChangeValue sends no text event, unlike SetValue.
    m_pDeviceNumber->ChangeValue(wxString::Format("%i", m_nDeviceNumber));
    m_pDeviceName->ChangeValue(wxString::FromUTF8(m_strDeviceName));
    // Writes a decimal point in every locale, the form ParseDouble reads.
    m_pLevel->ChangeValue(wxString::FromCDouble(m_dLevel));
    m_pSave->SetValue(m_bSave != 0);
    m_pAgc->SetValue(m_bAgc != 0);
    m_pMute->SetValue(m_bMute != 0);
    return true;
}

bool CMixerDlg::TransferDataFromWindow()
{
    // Both numbers are parsed into locals first, so a refusal leaves every field unchanged.
    int number = 0;
    double level = 0.0;
    if (!ParseInt(m_pDeviceNumber->GetValue(), number))
    {
        Refuse(m_pDeviceNumber, "Please enter an integer.");
        return false;
    }
    if (!ParseDouble(m_pLevel->GetValue(), level))
    {
        Refuse(m_pLevel, "Please enter a number.");
        return false;
    }
    m_nDeviceNumber = number;
    m_strDeviceName = m_pDeviceName->GetValue().utf8_string();
    m_dLevel = level;
    m_bSave = m_pSave->GetValue() ? 1 : 0;
    m_bAgc = m_pAgc->GetValue() ? 1 : 0;
    m_bMute = m_pMute->GetValue() ? 1 : 0;
    return true;
}
