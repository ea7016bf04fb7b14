/*
 * Edits per-channel settings in a scrolling table, working on the dialog's own vector of channel
 * records. Two routes lead into that vector. Scale, input, display and prescaler stay in the
 * controls until TransferDataFromWindow stores them on OK, whereas line style and DSP operation
 * are written as soon as their own sub-dialog is accepted, so the vector counts only after the
 * matrix itself ends with OK. A calibration takes a middle way: it is held in the row's state and
 * reaches the record on OK only if the scale's text still matches it.
 */
#include "app/ChannelMatrixDlg.h"

#include "common/DspOperation.h"
#include "display/ui/LineStylesDlg.h"
#include "platform/gfx/WxCanvas.h"
#include "platform/ui/DialogKeys.h"
#include "platform/ui/DisplayArea.h"
#include "texts/TextTable.h"
#include "texts/ui/UiText.h"
#include "view/MeasurementSettingsRules.h"
#include "view/ui/CalibrationDlgs.h"
#include "view/ui/DialogFields.h"
#include "view/ui/SelectDspOperationDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace
{

// Entries of the text table: UiText looks them up for labels, GetText for the field names in
// messages.
constexpr int kTextCaption = 1000166;
constexpr int kTextCancel = 1000112;
constexpr int kTextChannel = 1000141;
constexpr int kTextInput = 1000032;
constexpr int kTextDisplay = 1000057;
constexpr int kTextStyle = 1000170;
constexpr int kTextLine = 1000171;
constexpr int kTextReset = 1000152;
constexpr int kTextAllOff = 1000167;
constexpr int kTextScale = 1000169;
constexpr int kNarrow = 50;
constexpr int kSmallButton = 24;
// The line-style button shows a short stretch of the channel's curve: wide enough for a dash
// pattern to show.
constexpr int kSwatchWidth = 28;
constexpr int kSwatchHeight = 12;
constexpr gfx::Color kSwatchBackground = 0xFFFFFF;
constexpr int kMargin = 10;
constexpr int kScrollStep = 10;
// The window manager's title bar and borders around the dialog.
constexpr int kFrameRoom = 48;

// Besides formatting, this text is the key that tells whether a calibrated scale was edited:
// 12.34567 gives "12.35", and the edit is compared with exactly that string. Changing the format
// here changes both sides alike, as long as calibrated scales are also shown through this
// function.
wxString Fixed2(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%3.2f", value);
    return text;
}

}  // namespace

wxBitmap CChannelMatrixDlg::MakeStyleSwatch(const CCurveStyle& style)
{
    CCurveStyle copy;
    copy.CopyFrom(style);
    const PenDescription pen = copy.MakePen();
    gfx::WxBitmapCanvas canvas(kSwatchWidth, kSwatchHeight);
    canvas.FillRect({0, 0, kSwatchWidth, kSwatchHeight}, kSwatchBackground);
    // The width is held to 1 to 6 pixels, half the swatch's height: 0 draws as 1 and 10 as 6. The
    // style is held to 0 to 5 before the cast, so a stray number in a record still gives one of
    // those pen styles.
    canvas.SetPen(gfx::Pen{pen.color, std::clamp(pen.width, 1, kSwatchHeight / 2),
                           static_cast<gfx::PenStyle>(std::clamp(pen.style, 0, 5))});
    canvas.MoveTo(1, kSwatchHeight / 2);
    canvas.LineTo(kSwatchWidth - 1, kSwatchHeight / 2);
    return wxBitmap(canvas.GetImage());
}

// Redraws the button from the record, so the record must hold the new style before this is called.
void CChannelMatrixDlg::ShowStyle(int row)
{
    m_rows[static_cast<std::size_t>(row)].lineStyle->SetBitmap(
        MakeStyleSwatch(m_channels[static_cast<std::size_t>(row)].m_CurveStyle));
}

CChannelMatrixDlg::CChannelMatrixDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, UiText(kTextCaption))
{
    // The rows scroll where the screen is too low for all of them, so that the buttons below stay
    // on the screen.
    auto* table = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
    // Seven columns: the headers and each row below must add exactly seven items in the same
    // order, or all later cells shift.
    auto* grid = new wxFlexGridSizer(7, 2, 6);
    const wxString headers[] = {UiText(kTextDisplay) + "\n" + UiText(kTextChannel),
                                UiText(kTextInput) + "\n" + UiText(kTextChannel),
                                UiText(kTextScale) + "\n[dB]",
                                "Prescaler",
                                UiText(kTextLine) + "\n" + UiText(kTextStyle),
                                "DSP",
                                "CAL"};
    for (const wxString& header : headers)
        grid->Add(new wxStaticText(table, wxID_ANY, header), 0, wxALIGN_BOTTOM);
    m_rows.resize(kRows);
    for (int i = 0; i < kRows; ++i)
    {
        Row& row = m_rows[static_cast<std::size_t>(i)];
        row.display = new wxCheckBox(table, kIdDisplay + i, wxString::Format("%i", i + 1));
        row.input =
            new wxTextCtrl(table, kIdInput + i, wxEmptyString, wxDefaultPosition, wxSize(kNarrow, -1));
        row.scale =
            new wxTextCtrl(table, kIdScale + i, wxEmptyString, wxDefaultPosition, wxSize(kNarrow + 20, -1));
        row.prescaler = new wxChoice(table, kIdPrescaler + i, wxDefaultPosition, wxSize(80, -1));
        // Appended in the order of kPrescalers, so a selection index is also the index into that
        // array; TransferDataFromWindow relies on this.
        for (double value : settings_rules::kPrescalers)
            row.prescaler->Append(wxString::Format("%.0f", value));
        row.lineStyle = new wxButton(table, kIdLineStyle + i, wxEmptyString, wxDefaultPosition,
                                     wxSize(kSwatchWidth + 12, -1), wxBU_EXACTFIT);
        // The records still hold their defaults here, since the opener fills them after
        // construction; TransferDataToWindow draws the real styles.
        row.lineStyle->SetBitmap(MakeStyleSwatch(m_channels[static_cast<std::size_t>(i)].m_CurveStyle));
        row.dsp =
            new wxButton(table, kIdDsp + i, "D", wxDefaultPosition, wxSize(kSmallButton, -1), wxBU_EXACTFIT);
        row.calibrate = new wxButton(table, kIdCalibrate + i, "C", wxDefaultPosition,
                                     wxSize(kSmallButton, -1), wxBU_EXACTFIT);
        row.calibrate->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { OnCalibrate(i); });
        row.lineStyle->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { OnLineStyle(i); });
        row.dsp->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { OnDsp(i); });
        grid->Add(row.display, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(row.input);
        grid->Add(row.scale);
        grid->Add(row.prescaler);
        grid->Add(row.lineStyle);
        grid->Add(row.dsp);
        grid->Add(row.calibrate);
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* reset = new wxButton(this, kIdReset, UiText(kTextReset));
    auto* allOff = new wxButton(this, kIdAllOff, UiText(kTextAllOff));
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); });
    allOff->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAllOff(); });
    buttons->Add(reset, 0, wxRIGHT, 6);
    buttons->Add(allOff, 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK), 0, wxRIGHT, 6);
    auto* cancel = new wxButton(this, wxID_CANCEL, UiText(kTextCancel));
    buttons->Add(cancel);
    // The rows' check boxes carry the toolkit's ids of OK and Cancel.
    platform::ui::EscapeClicks(*this, *cancel);
    table->SetSizer(grid);
    // A horizontal step of 0 leaves only vertical scrolling.
    table->SetScrollRate(0, kScrollStep);
    const wxSize rows = grid->CalcMin();
    const wxRect area = platform::ui::UsableDisplayArea(parent);
    // The three margins are those above the rows, between rows and buttons, and below the buttons.
    // With a usable height of 768 and buttons 34 high, 768 - 34 - 30 - 48 leaves 656 for the rows.
    const int room = area.GetHeight() - buttons->CalcMin().GetHeight() - 3 * kMargin - kFrameRoom;
    // Rows needing 500 of those 656 pixels get 500, rows needing 800 get 656 and scroll. The
    // height never falls below 100, however low the screen.
    const int shown = std::max(std::min(rows.GetHeight(), room), kScrollStep * 10);
    // Room for the scroll bar beside the rows when they scroll.
    const int scrollBar = shown < rows.GetHeight() ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) : 0;
    // Set before SetSizerAndFit, which derives the dialog's size from this minimum.
    table->SetMinSize(wxSize(rows.GetWidth() + scrollBar, shown));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(table, 1, wxEXPAND | wxALL, kMargin);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kMargin);
    SetSizerAndFit(sizer);
    table->FitInside();
    CentreOnParent();
}

// The toolkit calls this when the dialog is shown, after the opener has filled the records. Input
// channels are stored from 0 and shown from 1. The prescaler list shows the entry nearest to the
// stored value.
bool CChannelMatrixDlg::TransferDataToWindow()
{
    for (int i = 0; i < kRows; ++i)
    {
        const Row& row = m_rows[static_cast<std::size_t>(i)];
        const Cchannel_settings& channel = m_channels[static_cast<std::size_t>(i)];
        row.display->SetValue(channel.m_bActive != 0);
        row.input->ChangeValue(wxString::Format("%i", channel.m_nInputChannel + 1));
        row.scale->ChangeValue(Fixed2(channel.m_dScaleDb));
        row.prescaler->SetSelection(settings_rules::NearestPrescalerIndex(channel.m_dPreScale));
        ShowStyle(i);
    }
    return true;
}

// Runs on OK; returning false keeps the dialog open.
bool CChannelMatrixDlg::TransferDataFromWindow()
{
    // Every row is read before anything is stored: a refusal changes no record.
    std::vector<double> scales(kRows);
    std::vector<double> inputs(kRows);
    for (int i = 0; i < kRows; ++i)
    {
        const Row& row = m_rows[static_cast<std::size_t>(i)];
        const std::string channel = " (" + GetText(kTextChannel) + " " + std::to_string(i + 1) + ")";
        // The first refused entry ends the reading, so the user gets one message at a time, with
        // the channel's number in it.
        if (!dialog_fields::ReadAnyNumber(row.scale, GetText(kTextScale) + " [dB]" + channel,
                                          scales[static_cast<std::size_t>(i)]) ||
            !dialog_fields::ReadAnyNumber(row.input, GetText(kTextInput) + channel,
                                          inputs[static_cast<std::size_t>(i)]))
            return false;
    }
    for (int i = 0; i < kRows; ++i)
    {
        const Row& row = m_rows[static_cast<std::size_t>(i)];
        Cchannel_settings& channel = m_channels[static_cast<std::size_t>(i)];
        // Compares texts, not numbers. After a calibration to 12.34567 the edit shows "12.35":
        // left alone, the exact 12.34567 is stored; changed to "12.40", 12.4 is stored and the
        // calibration marks are cleared.
        const bool keepsCalibration =
            row.calibrated && row.scale->GetValue() == Fixed2(row.calibratedScaleDb);
        channel.m_dScaleDb = keepsCalibration ? row.calibratedScaleDb : scales[static_cast<std::size_t>(i)];
        // Rows that were not calibrated in this dialog leave the record's marks as the opener gave
        // them.
        if (row.calibrated)
        {
            channel.m_bCalibrated = keepsCalibration ? 1 : 0;
            channel.m_nCalibrationKind = keepsCalibration ? row.calibrationKind : 0;
        }
        channel.m_nInputChannel = settings_rules::InputChannelFromEntry(inputs[static_cast<std::size_t>(i)]);
        channel.m_bActive = row.display->GetValue() ? 1 : 0;
        // Without a selection the index is -1, and the record keeps its prescaler.
        const int selected = row.prescaler->GetSelection();
        if (selected >= 0 && selected < static_cast<int>(std::size(settings_rules::kPrescalers)))
            channel.m_dPreScale = settings_rules::kPrescalers[selected];
    }
    return true;
}

// Changes controls only, so Cancel still discards it. Prescaler, line style and DSP operation stay
// as they are. A calibrated row whose scale no longer shows its calibrated text loses that
// calibration on OK.
void CChannelMatrixDlg::OnReset()
{
    for (int i = 0; i < kRows; ++i)
    {
        const Row& row = m_rows[static_cast<std::size_t>(i)];
        row.display->SetValue(true);
        row.input->ChangeValue(wxString::Format("%i", i + 1));
        row.scale->ChangeValue(Fixed2(0.0));
    }
}

void CChannelMatrixDlg::OnAllOff()
{
    for (const Row& row : m_rows)
        row.display->SetValue(false);
}

// The sub-dialog edits a copy, so cancelling it leaves the record and the swatch alone.
void CChannelMatrixDlg::OnLineStyle(int row)
{
    if (row < 0 || row >= kRows)
        return;
    Cchannel_settings& channel = m_channels[static_cast<std::size_t>(row)];
    CLineStylesDlg dialog(this);
    dialog.m_style.CopyFrom(channel.m_CurveStyle);
    if (dialog.ShowModal() != wxID_OK)
        return;
    channel.m_CurveStyle.CopyFrom(dialog.m_style);
    ShowStyle(row);
}

void CChannelMatrixDlg::OnDsp(int row)
{
    if (row < 0 || row >= kRows)
        return;
    Cchannel_settings& channel = m_channels[static_cast<std::size_t>(row)];
    CSelectDspOperationDlg dialog(this);
    dialog.m_curveNames = m_curveNames;
    // Names are added in code order, so a name's position in the list equals its operation code.
    for (int code = 0; code < kDspOperationCount; ++code)
        dialog.m_operationNames.emplace_back(GetDspOperationName(code));
    dialog.m_Operation = channel.m_Operation;
    if (dialog.ShowModal() == wxID_OK)
        channel.m_Operation = dialog.m_Operation;
}

// Leaves the record untouched: the result goes into the row and its edit, and
// TransferDataFromWindow stores it on OK.
void CChannelMatrixDlg::OnCalibrate(int row)
{
    if (row < 0 || row >= kRows)
        return;
    Row& controls = m_rows[static_cast<std::size_t>(row)];
    double scaleDb = m_channels[static_cast<std::size_t>(row)].m_dScaleDb;
    // Calibrating again starts from the exact earlier result, not from its rounded text; otherwise
    // the typed scale counts, and an entry that is no number ends the attempt.
    if (controls.calibrated && controls.scale->GetValue() == Fixed2(controls.calibratedScaleDb))
        scaleDb = controls.calibratedScaleDb;
    else if (!dialog_fields::ReadAnyNumber(controls.scale, GetText(kTextScale) + " [dB]", scaleDb))
        return;
    CLevelCalibrationChannelDlg dialog(this);
    dialog.m_source = m_readings;
    dialog.m_nChannel = row;
    // The calibration dialog works with a linear factor, the matrix with dB, hence the conversion
    // here and back below.
    dialog.m_dFactor = calibration::ScaleDbToFactor(scaleDb);
    // OK alone is not enough: unless a calibration was made, the row stays as it was.
    if (dialog.ShowModal() != wxID_OK || !dialog.m_bCalibrated)
        return;
    double calibrated = 0.0;
    // A factor that cannot be expressed in dB is dropped before any of the row's state changes.
    if (!calibration::FactorToScaleDb(dialog.m_dFactor, calibrated))
        return;
    controls.calibratedScaleDb = calibrated;
    controls.calibrated = true;
    controls.calibrationKind = dialog.m_nKind;
    // The edit must show Fixed2 of the very value kept above, or the comparison on OK would take
    // the calibration for edited.
    controls.scale->ChangeValue(Fixed2(calibrated));
}
