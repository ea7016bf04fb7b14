/*
 * Builds an edit form from the frequency list and moves values between its public members and the
 * text fields. The caller sets the members before showing the dialog; wxWidgets then calls the
 * transfer to the window, and on OK the transfer back, closing only if that returns true. Row i of
 * the edits, the band names and the ΔL values belong to the same band throughout.
 */
#include "applications/ui/MaterialDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>

#include "platform/NumberFormat.h"
#include "texts/TextTable.h"
#include "view/ui/DialogFields.h"

namespace
{

wxString Wx(const std::string& text)
{
    return wxString::FromUTF8(text);
}

}  // namespace

CMaterialDlg::CMaterialDlg(wxWindow* parent, const std::vector<double>& frequencies,
                           const std::vector<double>& deltaL)
    : wxDialog(parent, wxID_ANY, "Material"), m_dDeltaL(deltaL)
{
    // One value per row is kept: with 16 frequencies and 14 values, two zeros are appended; with
    // 18 values, the last two are dropped.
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
    bands->Add(
        new wxStaticText(this, kIdFrequencyCaption, Wx(GetTextForGermanCaption("Frequenz") + " [Hz]")));
    bands->Add(new wxStaticText(this, kIdDeltaLCaption, "Delta L [dB]"));
    for (std::size_t i = 0; i < frequencies.size(); ++i)
    {
        const std::string frequency = platform::FormatC("%.0f", frequencies[i]);
        bands->Add(new wxStaticText(this, wxID_ANY, Wx(frequency)), 0,
                   wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
        m_bandNames.push_back("Delta L at " + frequency + " Hz");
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
    // The loop runs over the edits, so a caller that replaces m_dDeltaL must give it at least one
    // value per row. Only one decimal is shown: 12.34 appears as 12.3, and OK then stores 12.3.
    for (std::size_t i = 0; i < m_pBandEdits.size(); ++i)
        m_pBandEdits[i]->ChangeValue(Wx(platform::FormatC("%.1f", m_dDeltaL[i])));
    return true;
}

bool CMaterialDlg::TransferDataFromWindow()
{
    int deltaLw = 0;
    if (!dialog_fields::ReadInteger(m_pDeltaLw, "Delta_Lw", 0, kMaxDeltaLw, deltaLw))
        return false;
    // Entries are collected in locals and stored only after every field has passed, so a refused
    // entry leaves all members as they were.
    std::vector<double> values(m_pBandEdits.size(), 0.0);
    for (std::size_t i = 0; i < m_pBandEdits.size(); ++i)
        if (!dialog_fields::ReadAnyNumber(m_pBandEdits[i], m_bandNames[i], values[i]))
            return false;
    m_strName = m_pName->GetValue().utf8_string();
    m_nDeltaLw = deltaLw;
    m_dDeltaL = std::move(values);
    return true;
}
