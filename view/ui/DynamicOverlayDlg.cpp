/*
 * Lays out the entry fields for a dynamic overlay and moves their contents to and from m_values.
 * When the dialog opens, TransferDataToWindow fills the fields; on OK, wxWidgets calls Validate
 * first and TransferDataFromWindow after it. Both go through ReadNumbers, so they apply the same
 * checks, and m_values changes only when all four numbers have been accepted.
 */
#include "view/ui/DynamicOverlayDlg.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "display/settings/ViewSettings.h"
#include "display/ui/DialogEntries.h"
#include "platform/NumberFormat.h"
#include "texts/TextTable.h"

namespace
{

constexpr int kTextFrequency = 1000030;
constexpr int kTextChannel = 1000141;
constexpr int kTextActive = 1000248;
constexpr int kTextOverlay = 1000336;
constexpr int kTextDynamicOverlay = 1000352;

void AddLabel(wxWindow* parent, wxSizer* grid, const std::string& text)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(text)), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 4);
}

}  // namespace

CDynamicOverlayDlg::CDynamicOverlayDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(GetText(kTextDynamicOverlay)))
{
    auto* grid = new wxFlexGridSizer(2);
    AddLabel(this, grid, GetText(kTextChannel));
    m_pChannel = NewSpinEntry(this, kIdChannel, 1, kMaxChannel, 1);
    grid->Add(m_pChannel, 0, wxALL, 4);
    AddLabel(this, grid, GetTextCapitalized(kTextOverlay));
    m_pOverlay = NewSpinEntry(this, kIdOverlay, 1, CViewSettings::kOverlayCount, 1);
    grid->Add(m_pOverlay, 0, wxALL, 4);
    AddLabel(this, grid, GetText(kTextFrequency) + " (Hz)");
    m_pFrequency = new wxTextCtrl(this, kIdFrequency, wxEmptyString, wxDefaultPosition, wxSize(90, -1));
    grid->Add(m_pFrequency, 0, wxALL, 4);
    AddLabel(this, grid, "Offset (dB)");
    m_pOffset = new wxTextCtrl(this, kIdOffset, wxEmptyString, wxDefaultPosition, wxSize(90, -1));
    grid->Add(m_pOffset, 0, wxALL, 4);
    // The spacer fills the label cell of this row, so the check box lands in the second column
    // under the other fields.
    grid->AddSpacer(1);
    m_pActive = new wxCheckBox(this, kIdActive, wxString::FromUTF8(GetText(kTextActive)));
    grid->Add(m_pActive, 0, wxALL, 4);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 8);
    AddOkCancelButtons(this, sizer);
    // Fitting comes before centring because CentreOnParent works from the dialog's final size.
    SetSizerAndFit(sizer);
    CentreOnParent();
}

bool CDynamicOverlayDlg::TransferDataToWindow()
{
    m_pChannel->SetValue(m_values.m_nChannel);
    m_pOverlay->SetValue(m_values.m_nOverlay);
    m_pActive->SetValue(m_values.m_bEnable != 0);
    // ChangeValue sets the text without sending a text event, unlike SetValue. The %g format drops
    // trailing zeros, so 1000.0 appears as 1000.
    m_pFrequency->ChangeValue(wxString::FromUTF8(platform::FormatC("%g", m_values.m_dFrequency)));
    m_pOffset->ChangeValue(wxString::FromUTF8(platform::FormatC("%g", m_values.m_dOffset)));
    return true;
}

bool CDynamicOverlayDlg::ReadNumbers(int& channel, int& overlay, double& frequency, double& offset)
{
    // The fields are checked one after another and the first refusal ends the run. Some output
    // parameters may have been written by then, so a caller must ignore them all when the result
    // is false.
    if (!ReadSpinEntry(m_pChannel, channel) || !ReadSpinEntry(m_pOverlay, overlay) ||
        !ReadDoubleEntry(m_pFrequency, frequency))
        return false;
    if (frequency <= 0)
        return RefuseEntry(m_pFrequency, "Please enter a frequency above 0 Hz.");
    return ReadDoubleEntry(m_pOffset, offset);
}

bool CDynamicOverlayDlg::Validate()
{
    // These values are thrown away; only the verdict counts here, and TransferDataFromWindow reads
    // the fields again to store them.
    int channel = 0;
    int overlay = 0;
    double frequency = 0;
    double offset = 0;
    return ReadNumbers(channel, overlay, frequency, offset);
}

bool CDynamicOverlayDlg::TransferDataFromWindow()
{
    int channel = 0;
    int overlay = 0;
    double frequency = 0;
    double offset = 0;
    // The check is repeated because this method can be called without Validate, and m_values must
    // not be left half updated.
    if (!ReadNumbers(channel, overlay, frequency, offset))
        return false;
    m_values.m_nChannel = channel;
    m_values.m_nOverlay = overlay;
    m_values.m_bEnable = m_pActive->GetValue() ? 1 : 0;
    m_values.m_dFrequency = frequency;
    m_values.m_dOffset = offset;
    return true;
}
