/*
 * Edits the names, styles and visibility of the overlays directly in the settings object passed by
 * the opener, which must outlive the dialog. Opening copies names and flags into the controls, and
 * OK copies them back. The style and show/hide buttons write to the settings without waiting for
 * OK, so Cancel does not undo them.
 */
#include "view/ui/ConfigOverlaysDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "display/ui/DialogEntries.h"
#include "display/ui/LineStylesDlg.h"
#include "platform/NumberFormat.h"
#include "texts/TextTable.h"

namespace
{

constexpr int kTextLineStyle = 1000238;
constexpr int kTextActive = 1000248;
constexpr int kTextOverlay = 1000336;
constexpr int kTextName = 1000338;
constexpr int kTextHideAll = 1000340;
constexpr int kTextShowAll = 1000341;

wxString Wx(const std::string& text)
{
    return wxString::FromUTF8(text);
}

}  // namespace

CConfigOverlaysDlg::CConfigOverlaysDlg(wxWindow* parent, CViewSettings& settings)
    : wxDialog(parent, wxID_ANY, Wx(GetText(kTextOverlay))), m_settings(settings)
{
    auto* grid = new wxFlexGridSizer(4, wxSize(10, 2));
    // Fills the heading cell above the row numbers, so that the three headings stand over their
    // own columns.
    grid->AddSpacer(1);
    for (const int text : {kTextName, kTextLineStyle, kTextActive})
        grid->Add(new wxStaticText(this, wxID_ANY, Wx(GetText(text))));
    for (int row = 0; row < kRows; ++row)
    {
        const auto r = static_cast<std::size_t>(row);
        // Rows count from 0 in the code and from 1 on screen: row 0 is labelled 1.
        grid->Add(new wxStaticText(this, wxID_ANY, Wx(platform::FormatC("%2i", row + 1))), 0,
                  wxALIGN_CENTER_VERTICAL);
        m_pNames[r] =
            new wxTextCtrl(this, kIdNameBase + row, wxEmptyString, wxDefaultPosition, wxSize(150, -1));
        grid->Add(m_pNames[r], 0, wxALIGN_CENTER_VERTICAL);
        m_pStyles[r] =
            new wxButton(this, kIdStyleBase + row, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        // The row is captured by value because the loop variable is gone when the button is
        // clicked.
        m_pStyles[r]->Bind(wxEVT_BUTTON, [this, row](wxCommandEvent&) { EditStyle(row); });
        grid->Add(m_pStyles[r], 0, wxALIGN_CENTER);
        m_pActive[r] = new wxCheckBox(this, kIdActiveBase + row, wxEmptyString);
        grid->Add(m_pActive[r], 0, wxALIGN_CENTER);
    }
    auto* all = new wxBoxSizer(wxHORIZONTAL);
    auto* hide = new wxButton(this, kIdHideAll, Wx(GetText(kTextHideAll)));
    hide->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetAllShown(false); });
    auto* show = new wxButton(this, kIdShowAll, Wx(GetText(kTextShowAll)));
    show->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetAllShown(true); });
    all->Add(hide, 0, wxRIGHT, 8);
    all->Add(show);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    sizer->Add(all, 0, wxLEFT | wxRIGHT, 10);
    AddOkCancelButtons(this, sizer);
    SetSizerAndFit(sizer);
    CentreOnParent();
}

bool CConfigOverlaysDlg::TransferDataToWindow()
{
    for (std::size_t r = 0; r < kRows; ++r)
    {
        // ChangeValue sets the text without sending a text event.
        m_pNames[r]->ChangeValue(Wx(m_settings.m_Overlays[r].ShownName(static_cast<int>(r))));
        m_pActive[r]->SetValue(m_settings.m_Overlays[r].m_bShown == 1);
    }
    return true;
}

bool CConfigOverlaysDlg::TransferDataFromWindow()
{
    for (std::size_t r = 0; r < kRows; ++r)
    {
        COverlay_settings& overlay = m_settings.m_Overlays[r];
        // A slot without a name keeps none while its default label is left as shown.
        const std::string name = m_pNames[r]->GetValue().utf8_string();
        // For an unnamed slot, an untouched edit equals the default label, so the name stays empty
        // and the curve's label is left alone. Once a slot has a name, the edit is stored as it
        // stands, so clearing it empties both name and label.
        if (!overlay.m_strName.empty() || name != overlay.ShownName(static_cast<int>(r)))
        {
            overlay.m_strName = name;
            overlay.m_CurveStyle.m_strLabel = overlay.m_strName;
        }
        overlay.m_bShown = m_pActive[r]->GetValue() ? 1 : 0;
    }
    return true;
}

void CConfigOverlaysDlg::SetAllShown(bool shown)
{
    // The check boxes have to follow the flags, because OK reads the boxes back and would
    // otherwise overwrite what was set here.
    for (std::size_t r = 0; r < kRows; ++r)
    {
        m_settings.m_Overlays[r].m_bShown = shown ? 1 : 0;
        m_pActive[r]->SetValue(shown);
    }
}

void CConfigOverlaysDlg::EditStyle(int row)
{
    // The row indexes a fixed array, so anything outside 0 to kRows - 1 is ignored.
    if (row < 0 || row >= kRows)
        return;
    CCurveStyle& style = m_settings.m_Overlays[static_cast<std::size_t>(row)].m_CurveStyle;
    // The line-style dialog works on its own copy, so leaving it without OK keeps the overlay's
    // style.
    CLineStylesDlg dialog(this);
    dialog.m_style.CopyFrom(style);
    if (dialog.ShowModal() == wxID_OK)
        style.CopyFrom(dialog.m_style);
}
