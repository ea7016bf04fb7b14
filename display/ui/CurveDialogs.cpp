/*
 * Shows four modal dialogs that edit plain member values. The caller fills the members and calls
 * ShowModal; wxWidgets then runs TransferDataToWindow to fill the controls and, on OK,
 * TransferDataFromWindow to read them back. Number fields go through ReadNumber, and a refused
 * number makes the transfer return false, which keeps the dialog open. Some members can change
 * before OK is pressed, so callers should use them only after ShowModal returns wxID_OK.
 */
#include "display/ui/CurveDialogs.h"

#include "display/ui/LineStylesDlg.h"

#include "platform/NumberFormat.h"
#include "platform/ui/MessageBoxService.h"
#include "texts/TextTable.h"
#include "texts/ui/UiText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstddef>
#include <string>
#include <utility>

namespace
{
// Keys into the text table, looked up through UiText or GetTextCapitalized when a dialog is built.
constexpr int kTextProperties = 1000247;
constexpr int kTextCancel = 1000112;
constexpr int kTextActive = 1000248;
constexpr int kTextLabel = 1000249;
constexpr int kTextLineStyle = 1000238;
constexpr int kTextDelete = 1000609;
constexpr int kTextSize = 1000148;
constexpr int kTextZoom = 1000261;
constexpr int kTextTime = 1000031;
constexpr int kTextFullSpan = 1000277;
constexpr int kTextInvert = 1000278;

// Reads a number within lo..hi from the edit; otherwise the standard message, the edit takes the
// focus and false. The number is read in the C locale, as in every other dialog: the decimal
// separator is the point whatever the user's LC_NUMERIC says.
bool ReadNumber(wxTextCtrl* edit, double lo, double hi, bool integer, double& value)
{
    // The whole entry has to be a number, so the count of parsed characters is compared with its
    // length: "12abc" stops after 2 of 5 and is refused, and so is "3.5" in an integer field.
    const std::string entered = edit->GetValue().utf8_string();
    std::size_t used = 0;
    const double number = integer ? static_cast<double>(platform::ParseInt64(entered, &used))
                                  : platform::ParseDouble(entered, &used);
    // The range tests are negated on purpose of NaN: every comparison with NaN is false, so
    // !(number >= lo) refuses it where number < lo would let it through.
    if (entered.empty() || used != entered.size() || !(number >= lo) || !(number <= hi))
    {
        platform::ui::ShowMessageBox(
            integer ? platform::IntegerRangeMessage(lo, hi) : platform::RangeMessage(lo, hi), "Tessarin",
            wxOK | wxICON_EXCLAMATION, edit->GetParent());
        // Set after the message box has closed, so the user lands in the field to correct.
        edit->SetFocus();
        return false;
    }
    // Written only on success; after a refusal the caller's variable keeps its value.
    value = number;
    return true;
}

// A float edit without a range.
bool ReadFloat(wxTextCtrl* edit, float& value)
{
    double number = 0.0;
    // The limits lie just inside the range of float, so the cast below cannot overflow: 1e39 gets
    // the message instead of becoming infinity.
    if (!ReadNumber(edit, -3.4e38, 3.4e38, false, number))
        return false;
    value = static_cast<float>(number);
    return true;
}

wxString Number(double value)
{
    // %g keeps six significant digits: 0.5 shows as 0.5, 1234567 as 1.23457e+06. On OK the shown
    // text is what gets read back.
    return wxString::FromUTF8(platform::FormatC("%g", value));
}

// The standard ids bring the standard behaviour: wxID_OK validates and transfers before closing,
// wxID_CANCEL closes without a transfer. The caller must add the returned sizer to the dialog's
// own, which then owns it.
wxStdDialogButtonSizer* OkCancel(wxDialog* dialog)
{
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(dialog, wxID_OK, "OK"));
    buttons->AddButton(new wxButton(dialog, wxID_CANCEL, UiText(kTextCancel)));
    // Must follow the last AddButton, which only registers a button; Realize places them in the
    // platform's usual order.
    buttons->Realize();
    return buttons;
}
}  // namespace

// Only builds the controls; their values come later from TransferDataToWindow. The dialog owns its
// child controls and, through SetSizerAndFit, the sizers.
CCurvePropertiesDlg::CCurvePropertiesDlg(wxWindow* parent)
    : wxDialog(parent, 92, wxString::FromUTF8(GetTextCapitalized(kTextProperties)))
{
    m_pActive = new wxCheckBox(this, kIdActive, UiText(kTextActive));
    m_pLabel = new wxTextCtrl(this, kIdLabel, wxEmptyString, wxDefaultPosition, wxSize(260, -1));
    m_pLineStyles = new wxButton(this, kIdLineStyles, UiText(kTextLineStyle));
    m_pLineStyles->Bind(wxEVT_BUTTON, &CCurvePropertiesDlg::OnLineStyles, this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, kIdLabelText, UiText(kTextLabel)), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(m_pLabel, 0, wxEXPAND | wxALL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The proportion of 1 lets the check box take the spare width, which pushes the button to the
    // right edge.
    row->Add(m_pActive, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    row->Add(m_pLineStyles, 0);
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(OkCancel(this), 0, wxEXPAND | wxALL, 10);
    // Comes after everything has been added, since it sizes the dialog to its contents; centring
    // then needs that final size.
    SetSizerAndFit(sizer);
    CentreOnParent();
}

bool CCurvePropertiesDlg::TransferDataToWindow()
{
    // The label comes from the style, so a caller has to set m_style.m_strLabel; a value put into
    // m_strLabel is overwritten here.
    m_strLabel = m_style.m_strLabel;
    m_pActive->SetValue(m_bActive != 0);
    // ChangeValue sends no text event, unlike SetValue.
    m_pLabel->ChangeValue(wxString::FromUTF8(m_strLabel));
    return true;
}

bool CCurvePropertiesDlg::TransferDataFromWindow()
{
    m_bActive = m_pActive->GetValue() ? 1 : 0;
    m_strLabel = m_pLabel->GetValue().utf8_string();
    // The label is kept in both places. Writing it into the style here also means that the text in
    // the edit wins over the label in a style taken from the line styles dialog.
    m_style.m_strLabel = m_strLabel;
    return true;
}

void CCurvePropertiesDlg::OnLineStyles(wxCommandEvent&)
{
    // The line styles edit a copy; only its OK changes the dialog's style.
    CLineStylesDlg dialog(this);
    dialog.m_style = m_style;
    // This changes m_style at once, before this dialog's own OK, so cancelling afterwards does not
    // bring the old style back.
    if (dialog.ShowModal() == wxID_OK)
        m_style = dialog.m_style;
}

// Edits a text, its size and a delete mark; the mark is only reported to the caller in m_bDelete.
CTextLabelDlg::CTextLabelDlg(wxWindow* parent) : wxDialog(parent, 634, UiText(kTextProperties))
{
    m_pText = new wxTextCtrl(this, kIdText, wxEmptyString, wxDefaultPosition, wxSize(260, -1));
    m_pSize = new wxTextCtrl(this, kIdSize, wxEmptyString, wxDefaultPosition, wxSize(80, -1));
    m_pDelete = new wxCheckBox(this, kIdDelete, UiText(kTextDelete));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, kIdTextLabel, UiText(kTextLabel)), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(m_pText, 0, wxEXPAND | wxALL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, kIdSizeLabel, UiText(kTextSize)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             10);
    row->Add(m_pSize, 0, wxRIGHT, 20);
    row->Add(m_pDelete, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(OkCancel(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    CentreOnParent();
}

bool CTextLabelDlg::TransferDataToWindow()
{
    m_pText->ChangeValue(wxString::FromUTF8(m_strText));
    m_pSize->ChangeValue(wxString::Format("%u", m_nSize));
    m_pDelete->SetValue(m_bDelete != 0);
    return true;
}

bool CTextLabelDlg::TransferDataFromWindow()
{
    double size = 0.0;
    // Checked before any member is stored, so a refused size leaves them all as they were. The
    // check also applies when the delete box is ticked.
    if (!ReadNumber(m_pSize, kMinSize, kMaxSize, true, size))
        return false;
    m_nSize = static_cast<unsigned>(size);
    m_strText = m_pText->GetValue().utf8_string();
    m_bDelete = m_pDelete->GetValue() ? 1 : 0;
    return true;
}

CVectorscopeSettingsDlg::CVectorscopeSettingsDlg(wxWindow* parent)
    : wxDialog(parent, 13, "Vectorscope settings")
{
    // The order of the names is the meaning of the stored numbers: m_nRotation 0 is off, 1 is
    // +45deg, 2 is -45deg and 3 is free; m_nStyle 0 is dots and 1 is lines.
    const wxString rotations[] = {"off", "+45deg", "-45deg", "free"};
    const wxString styles[] = {"dots", "lines"};
    // The 4 must match the length of the array, and the final 1 puts the choices in a single
    // column.
    m_pRotation =
        new wxRadioBox(this, kIdRotation, "rotation", wxDefaultPosition, wxDefaultSize, 4, rotations, 1);
    m_pStyle = new wxRadioBox(this, kIdStyle, "style", wxDefaultPosition, wxDefaultSize, 2, styles, 1);
    m_pFreeAngle = new wxTextCtrl(this, kIdFreeAngle);
    m_pDecay = new wxTextCtrl(this, kIdDecay);
    m_pDepth = new wxTextCtrl(this, kIdDepth);
    m_pActive = new wxCheckBox(this, kIdActive, "activate Vectorscope");
    // Two columns filled row by row, so each label has to be added right before its field.
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, "free rotation angle"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pFreeAngle);
    grid->Add(new wxStaticText(this, wxID_ANY, "decay"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pDecay);
    grid->Add(new wxStaticText(this, wxID_ANY, "history depth"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pDepth);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_pRotation, 0, wxRIGHT, 10);
    row->Add(m_pStyle, 0, wxRIGHT, 10);
    row->Add(grid);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pActive, 0, wxALL, 10);
    sizer->Add(row, 0, wxLEFT | wxRIGHT, 10);
    sizer->Add(OkCancel(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    CentreOnParent();
}

bool CVectorscopeSettingsDlg::TransferDataToWindow()
{
    m_pFreeAngle->ChangeValue(Number(m_dFreeAngle));
    m_pDecay->ChangeValue(Number(m_dDecay));
    m_pDepth->ChangeValue(wxString::Format("%d", m_nDepth));
    // SetSelection needs an existing index, so a value outside 0 to 3 is shown as off: a stored 7
    // becomes 0, and OK then saves 0.
    m_pRotation->SetSelection(m_nRotation >= 0 && m_nRotation < 4 ? m_nRotation : 0);
    // Any style other than 0 shows as lines and is saved as 1.
    m_pStyle->SetSelection(m_nStyle == 0 ? 0 : 1);
    m_pActive->SetValue(m_bActive != 0);
    return true;
}

bool CVectorscopeSettingsDlg::TransferDataFromWindow()
{
    double angle = 0.0;
    double decay = 0.0;
    double depth = 0.0;
    // All three numbers are read into locals before a member changes. The || stops at the first
    // bad field, so the user sees one message at a time. The angle must be valid even when the
    // rotation is not free.
    if (!ReadNumber(m_pFreeAngle, -1e9, 1e9, false, angle) ||
        !ReadNumber(m_pDecay, -1e9, 1e9, false, decay) || !ReadNumber(m_pDepth, 0, kMaxDepth, true, depth))
        return false;
    m_dFreeAngle = angle;
    m_dDecay = decay;
    m_nDepth = static_cast<int>(depth);
    m_nRotation = m_pRotation->GetSelection();
    m_nStyle = m_pStyle->GetSelection();
    m_bActive = m_pActive->GetValue() ? 1 : 0;
    return true;
}

CWaterfallSettingsDlg::CWaterfallSettingsDlg(wxWindow* parent)
    : wxDialog(parent, 450, wxString::FromUTF8(GetTextCapitalized(kTextProperties)))
{
    // Each group's controls are children of its box, so that the box's sizer places every label
    // beside its own field.
    auto* zoom = new wxStaticBoxSizer(wxVERTICAL, this, UiText(kTextZoom));
    wxStaticBox* zoomBox = zoom->GetStaticBox();
    m_pXLog = new wxCheckBox(zoomBox, kIdXLog, "X-log");
    m_pYLog = new wxCheckBox(zoomBox, kIdYLog, "Y-log");
    m_pYMax = new wxTextCtrl(zoomBox, kIdYMax);
    m_pYMin = new wxTextCtrl(zoomBox, kIdYMin);
    m_pXMax = new wxTextCtrl(zoomBox, kIdXMax);
    m_pXMin = new wxTextCtrl(zoomBox, kIdXMin);
    auto* zoomGrid = new wxFlexGridSizer(2, 6, 8);
    // The labels decay to const char*, so all four pairs have the same type, as a braced list in a
    // range-based for requires. The order here is the order on screen.
    for (const auto& [label, edit] : {std::pair{"y-max", m_pYMax}, std::pair{"y-min", m_pYMin},
                                      std::pair{"x-max", m_pXMax}, std::pair{"x-min", m_pXMin}})
    {
        zoomGrid->Add(new wxStaticText(zoomBox, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        zoomGrid->Add(edit);
    }
    zoom->Add(m_pXLog, 0, wxALL, 4);
    zoom->Add(m_pYLog, 0, wxALL, 4);
    zoom->Add(zoomGrid, 0, wxALL, 4);
    auto* time = new wxStaticBoxSizer(wxVERTICAL, this, UiText(kTextTime));
    wxStaticBox* timeBox = time->GetStaticBox();
    m_pStart = new wxTextCtrl(timeBox, kIdStart);
    m_pStop = new wxTextCtrl(timeBox, kIdStop);
    m_pFullSpan = new wxCheckBox(timeBox, kIdFullSpan, UiText(kTextFullSpan));
    m_pInvert = new wxCheckBox(timeBox, kIdInvert, UiText(kTextInvert));
    auto* timeGrid = new wxFlexGridSizer(2, 6, 8);
    timeGrid->Add(new wxStaticText(timeBox, wxID_ANY, "start [s]"), 0, wxALIGN_CENTER_VERTICAL);
    timeGrid->Add(m_pStart);
    timeGrid->Add(new wxStaticText(timeBox, wxID_ANY, "stop [s]"), 0, wxALIGN_CENTER_VERTICAL);
    timeGrid->Add(m_pStop);
    time->Add(timeGrid, 0, wxALL, 4);
    time->Add(m_pFullSpan, 0, wxALL, 4);
    time->Add(m_pInvert, 0, wxALL, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(zoom, 0, wxRIGHT, 10);
    row->Add(time);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row, 0, wxALL, 10);
    sizer->Add(OkCancel(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    CentreOnParent();
}

bool CWaterfallSettingsDlg::TransferDataToWindow()
{
    // A negative stop time stands for the full span, so it ticks the box. A stop of zero or more
    // does not clear a flag the caller has set.
    if (m_dStop < 0.0)
        m_bFullSpan = 1;
    m_pXLog->SetValue(m_bXLog != 0);
    m_pYLog->SetValue(m_bYLog != 0);
    m_pYMax->ChangeValue(Number(m_fYMax));
    m_pYMin->ChangeValue(Number(m_fYMin));
    m_pXMax->ChangeValue(Number(m_fXMax));
    m_pXMin->ChangeValue(Number(m_fXMin));
    m_pStart->ChangeValue(Number(m_dStart));
    // For a full span the field shows the negative number, such as -1.
    m_pStop->ChangeValue(Number(m_dStop));
    m_pFullSpan->SetValue(m_bFullSpan != 0);
    m_pInvert->SetValue(m_bInvert != 0);
    return true;
}

bool CWaterfallSettingsDlg::TransferDataFromWindow()
{
    float yMax = 0.0f;
    float yMin = 0.0f;
    float xMax = 0.0f;
    float xMin = 0.0f;
    double start = 0.0;
    double stop = 0.0;
    // Everything is read into locals first, so one refused field leaves all members unchanged. The
    // stop field accepts values down to -1, so the full-span mark shown by TransferDataToWindow
    // passes the check; the start must be 0 to 100.
    if (!ReadFloat(m_pYMax, yMax) || !ReadFloat(m_pYMin, yMin) || !ReadFloat(m_pXMax, xMax) ||
        !ReadFloat(m_pXMin, xMin) || !ReadNumber(m_pStart, 0.0, 100.0, false, start) ||
        !ReadNumber(m_pStop, -1.0, 100.0, false, stop))
        return false;
    m_bXLog = m_pXLog->GetValue() ? 1 : 0;
    m_bYLog = m_pYLog->GetValue() ? 1 : 0;
    m_fYMax = yMax;
    m_fYMin = yMin;
    m_fXMax = xMax;
    m_fXMin = xMin;
    m_dStart = start;
    // Must be set before m_dStop, which depends on it.
    m_bFullSpan = m_pFullSpan->GetValue() ? 1 : 0;
    m_bInvert = m_pInvert->GetValue() ? 1 : 0;
    // A ticked box overrides the typed time: 20 with the box ticked is stored as -1. If the box is
    // cleared but -1 is left in the field, -1 is stored, and the next opening ticks the box again.
    m_dStop = m_bFullSpan ? -1.0 : stop;
    return true;
}
