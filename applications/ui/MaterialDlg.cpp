#include "applications/ui/MaterialDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>

#include "platform/NumberFormat.h"
#include "platform/ui/MessageBoxService.h"

namespace
{

wxString Wx(const std::string& text)
{
    return wxString::FromUTF8(text);
}

}  // namespace

bool ParseEntryNumber(const wxString& text, double& value)
{
    std::string s = text.utf8_string();
    for (char& c : s)
        if (c == ',')
            c = '.';
    const std::string trimmed = wxString::FromUTF8(s).Trim().Trim(false).utf8_string();
    std::size_t used = 0;
    value = platform::ParseDouble(trimmed, &used);
    return !trimmed.empty() && used == trimmed.size() && std::isfinite(value);
}

CMaterialDlg::CMaterialDlg(wxWindow* parent, const std::vector<double>& frequencies,
                           const std::vector<double>& deltaL)
    : wxDialog(parent, wxID_ANY, "Material"), m_dDeltaL(deltaL)
{
    m_dDeltaL.resize(frequencies.size(), 0.0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* fields = new wxFlexGridSizer(2, wxSize(8, 4));
    fields->Add(new wxStaticText(this, wxID_ANY, "Name"), 0, wxALIGN_CENTER_VERTICAL);
    m_pName = new wxTextCtrl(this, kIdName, "", wxDefaultPosition, wxSize(180, -1));
    fields->Add(m_pName, 1, wxEXPAND);
    fields->Add(new wxStaticText(this, wxID_ANY, "Delta_Lw"), 0, wxALIGN_CENTER_VERTICAL);
    m_pDeltaLw = new wxTextCtrl(this, kIdDeltaLw, "", wxDefaultPosition, wxSize(60, -1));
    fields->Add(m_pDeltaLw, 0);
    top->Add(fields, 0, wxALL, 8);

    // The band rows under their two captions, made here for as many bands as the sample has.
    auto* bands = new wxFlexGridSizer(2, wxSize(12, 4));
    bands->Add(new wxStaticText(this, kIdFrequencyCaption, "Frequenz [Hz]"));
    bands->Add(new wxStaticText(this, kIdDeltaLCaption, "Delta L [dB]"));
    for (std::size_t i = 0; i < frequencies.size(); ++i)
    {
        bands->Add(new wxStaticText(this, wxID_ANY, Wx(platform::FormatC("%.0f", frequencies[i]))), 0,
                   wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
        auto* edit =
            new wxTextCtrl(this, kIdFirstBand + static_cast<int>(i), "", wxDefaultPosition, wxSize(70, -1));
        m_pBandEdits.push_back(edit);
        bands->Add(edit);
    }
    top->Add(bands, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(top);
}

bool CMaterialDlg::TransferDataToWindow()
{
    m_pName->ChangeValue(Wx(m_strName));
    m_pDeltaLw->ChangeValue(Wx(std::to_string(m_nDeltaLw)));
    for (std::size_t i = 0; i < m_pBandEdits.size(); ++i)
        m_pBandEdits[i]->ChangeValue(Wx(platform::FormatC("%.1f", m_dDeltaL[i])));
    return true;
}

bool CMaterialDlg::TransferDataFromWindow()
{
    double deltaLw = 0.0;
    if (!ParseEntryNumber(m_pDeltaLw->GetValue(), deltaLw) || deltaLw != std::floor(deltaLw) ||
        deltaLw < 0.0 || deltaLw > kMaxDeltaLw)
        return Refuse(m_pDeltaLw,
                      platform::FormatC("Please enter an integer between 0 and %d.", kMaxDeltaLw));
    std::vector<double> values(m_pBandEdits.size(), 0.0);
    for (std::size_t i = 0; i < m_pBandEdits.size(); ++i)
        if (!ParseEntryNumber(m_pBandEdits[i]->GetValue(), values[i]))
            return Refuse(m_pBandEdits[i], "Please enter a number.");
    m_strName = m_pName->GetValue().utf8_string();
    m_nDeltaLw = static_cast<int>(deltaLw);
    m_dDeltaL = std::move(values);
    return true;
}

bool CMaterialDlg::Refuse(wxTextCtrl* edit, const std::string& text)
{
    platform::ui::ShowMessageBox(text, "Material", wxOK | wxICON_EXCLAMATION, this);
    edit->SetFocus();
    edit->SelectAll();
    return false;
}
