/*
 * Lets the user calibrate one output and one input channel through a CLevelCalibration that the
 * dialog holds by reference. ShowModal fills the controls from the public members, starts the
 * timer and blocks until the dialog closes. The timer reads the channel edits directly and
 * refreshes the two readings, while "Set" and Enter first go through ReadEdits, which stores the
 * typed values in the members. Channel numbers are 1-based in the edits and members and 0-based in
 * the calls to the calibration. The members outlive a closing, so showing the same object again
 * starts from the values last stored.
 */
#include "view/ui/LevelCalibrationDlg.h"

#include "common/TextFormatting.h"
#include "platform/ui/MessageBoxService.h"
#include "view/LevelCalibration.h"
#include "view/ui/DialogFields.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace dialog_fields;

namespace
{

constexpr int kTimerId = 1;
// The position of "mV" in the list that UnitChoice builds; "V" is at 1.
constexpr int kUnitMillivolts = 0;

wxString Formatted(const char* format, double value)
{
    return wxString::Format(format, value);
}

// The channel number of an edit, 0-based; what is no number reads as channel 1.
int ChannelOf(const wxTextCtrl* edit)
{
    const std::string text = edit->GetValue().ToStdString();
    const long number = std::strtol(text.c_str(), nullptr, 10);
    // "3" gives 2, while "0" and "abc" (which strtol reads as 0) give -1 and are raised to 0. The
    // upper bound keeps the cast to int in range.
    return static_cast<int>(std::clamp(number - 1, 0L, 1000000L));
}

// Parses the leading number of an edit; value is written only on success, so a caller's old value
// survives bad input.
bool NumberOf(const wxTextCtrl* edit, double& value)
{
    const std::string text = edit->GetValue().ToStdString();
    char* end = nullptr;
    errno = 0;
    const double number = std::strtod(text.c_str(), &end);
    // Three failures: no digits at all, a number outside the range of a double, and the words
    // "inf" or "nan", which strtod accepts as numbers.
    if (end == text.c_str() || errno == ERANGE || !std::isfinite(number))
        return false;
    value = number;
    return true;
}

// The order of the entries is fixed by kUnitMillivolts: ShowModal and ReadEdits work with the
// position, not with the text.
wxChoice* UnitChoice(wxWindow* parent, int id)
{
    auto* choice = new wxChoice(parent, id);
    choice->Append("mV");
    choice->Append("V");
    return choice;
}

// Fills exactly one row of a three-column grid. Without the spacer in place of a missing extra,
// the next row's label would slide into the third column.
void AddRow(wxWindow* parent, wxFlexGridSizer* grid, const char* label, wxWindow* control,
            wxWindow* extra = nullptr)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, WxText(label)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 0, wxEXPAND);
    if (extra)
        grid->Add(extra, 0, wxALIGN_CENTER_VERTICAL);
    else
        grid->AddSpacer(0);
}

}  // namespace

CLevelCalibrationDlg::CLevelCalibrationDlg(wxWindow* parent, CLevelCalibration& calibration)
    : wxDialog(parent, wxID_ANY, WxText("Level Calibration")),
      m_calibration(calibration),
      m_timer(this, kTimerId)
{
    const auto edit = [this](wxWindow* parent, int id, long style = 0)
    {
        // wxTE_PROCESS_ENTER makes the control send wxEVT_TEXT_ENTER; without it Enter would go to
        // the dialog's default handling and never reach OnEnter.
        auto* control = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(110, -1),
                                       style | wxTE_PROCESS_ENTER);
        if ((style & wxTE_READONLY) == 0)
            control->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnEnter(); });
        return control;
    };
    // Ties a button to a member function without arguments, so that a click and a direct call of
    // the public action run the same code.
    const auto button =
        [this](wxWindow* parent, int id, const char* label, void (CLevelCalibrationDlg::*action)())
    {
        auto* control = new wxButton(parent, id, WxText(label));
        control->Bind(wxEVT_BUTTON, [this, action](wxCommandEvent&) { (this->*action)(); });
        return control;
    };

    auto* output = new wxStaticBoxSizer(wxVERTICAL, this, WxText("Output"));
    wxWindow* outputBox = output->GetStaticBox();
    auto* outputGrid = new wxFlexGridSizer(3, 6, 8);
    m_pOutputChannel = edit(outputBox, kIdOutputChannel);
    m_pFrequency = edit(outputBox, kIdFrequency);
    m_pOutputExternal = edit(outputBox, kIdOutputExternal);
    m_pOutputUnit = UnitChoice(outputBox, kIdOutputUnit);
    m_pOutputReading = edit(outputBox, kIdOutputReading, wxTE_READONLY);
    AddRow(outputBox, outputGrid, "Channel", m_pOutputChannel);
    AddRow(outputBox, outputGrid, "Frequency [Hz]", m_pFrequency);
    AddRow(outputBox, outputGrid, "External RMS", m_pOutputExternal, m_pOutputUnit);
    AddRow(outputBox, outputGrid, "Reading", m_pOutputReading);
    auto* outputButtons = new wxBoxSizer(wxHORIZONTAL);
    outputButtons->Add(button(outputBox, kIdOutputSet, "Set", &CLevelCalibrationDlg::OnOutputSet), 0, wxRIGHT,
                       6);
    outputButtons->Add(button(outputBox, kIdOutputReset, "Reset", &CLevelCalibrationDlg::OnOutputReset));
    output->Add(outputGrid, 0, wxALL, 6);
    output->Add(outputButtons, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);

    auto* input = new wxStaticBoxSizer(wxVERTICAL, this, WxText("Input"));
    wxWindow* inputBox = input->GetStaticBox();
    auto* inputGrid = new wxFlexGridSizer(3, 6, 8);
    m_pInputChannel = edit(inputBox, kIdInputChannel);
    m_pInputExternal = edit(inputBox, kIdInputExternal);
    m_pInputUnit = UnitChoice(inputBox, kIdInputUnit);
    m_pInputReading = edit(inputBox, kIdInputReading, wxTE_READONLY);
    AddRow(inputBox, inputGrid, "Channel", m_pInputChannel);
    AddRow(inputBox, inputGrid, "External RMS", m_pInputExternal, m_pInputUnit);
    AddRow(inputBox, inputGrid, "Reading", m_pInputReading);
    auto* inputButtons = new wxBoxSizer(wxHORIZONTAL);
    inputButtons->Add(button(inputBox, kIdInputSet, "Set", &CLevelCalibrationDlg::OnInputSet), 0, wxRIGHT, 6);
    inputButtons->Add(button(inputBox, kIdInputReset, "Reset", &CLevelCalibrationDlg::OnInputReset));
    input->Add(inputGrid, 0, wxALL, 6);
    input->Add(inputButtons, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);

    auto* sides = new wxBoxSizer(wxHORIZONTAL);
    sides->Add(output, 0, wxEXPAND | wxRIGHT, 8);
    sides->Add(input, 0, wxEXPAND);

    m_pMute = new wxCheckBox(this, kIdMute, WxText("mute"));
    m_pMute->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnMute(); });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_pMute, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);
    buttons->Add(button(this, kIdSave, "Save", &CLevelCalibrationDlg::OnSave), 0, wxRIGHT, 6);
    buttons->Add(button(this, kIdLoad, "Load", &CLevelCalibrationDlg::OnLoad), 0, wxRIGHT, 16);
    auto* close = new wxButton(this, kIdClose, WxText("OK"));
    // The button has its own id instead of wxID_OK, so wxDialog's validation and transfer do not
    // run. Values typed but not yet taken by "Set" or Enter are therefore not stored in the
    // members.
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    buttons->Add(close, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, WxText("Cancel")));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(sides, 0, wxALL, 10);
    sizer->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    CentreOnParent();
    // The id must be the one m_timer was constructed with, or the ticks would not arrive here.
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { RefreshReadings(); }, kTimerId);
}

// Prepares the controls, keeps the timer running just as long as the dialog is open, and returns
// the button's result.
int CLevelCalibrationDlg::ShowModal()
{
    // Starts from the remembered frequency and replaces it only when the calibration reports a
    // generator state.
    double frequency = m_dFrequency;
    bool muted = false;
    if (m_calibration.GeneratorState(frequency, muted))
        m_dFrequency = frequency;
    m_pMute->SetValue(muted);
    m_pOutputUnit->SetSelection(m_bOutputMillivolts ? kUnitMillivolts : 1);
    m_pInputUnit->SetSelection(m_bInputMillivolts ? kUnitMillivolts : 1);
    m_pOutputChannel->ChangeValue(wxString::Format("%i", m_nOutputChannel));
    m_pInputChannel->ChangeValue(wxString::Format("%i", m_nInputChannel));
    m_pOutputExternal->ChangeValue(Formatted("%.2f", m_dOutputExternal));
    m_pInputExternal->ChangeValue(Formatted("%.2f", m_dInputExternal));
    m_pFrequency->ChangeValue(Formatted("%.3f", m_dFrequency));
    // Shows readings at once instead of after the first 300 ms. The channel edits must be filled
    // before this, since the readings are taken for the channels they name.
    RefreshReadings();
    if (!m_timer.Start(kRefreshMs))
    {
        platform::ui::ShowMessageBox("Not enough timers available for this window.",
                                     Text("Level Calibration"), wxOK | wxICON_EXCLAMATION, this);
        // Without a timer the readings would stand still, so the dialog is not opened at all and
        // the caller sees a cancel.
        return wxID_CANCEL;
    }
    const int result = wxDialog::ShowModal();
    // The object can outlive the modal loop; stopping here ends the refreshes of a closed window.
    m_timer.Stop();
    return result;
}

// Takes the channels from the edits rather than from the members, so a number being typed shows
// its reading at the next tick, without "Set" or Enter. An edit that is empty for a moment shows
// channel 1.
void CLevelCalibrationDlg::RefreshReadings()
{
    const int output = ChannelOf(m_pOutputChannel);
    const int input = ChannelOf(m_pInputChannel);
    m_pOutputReading->ChangeValue(
        wxString::FromUTF8(FormatEngineering(m_calibration.OutputReading(output), 4, "V")));
    const double rms = m_calibration.InputReading(input);
    m_pInputReading->ChangeValue(wxString::FromUTF8(FormatEngineering(rms, 4, "V")));
}

bool CLevelCalibrationDlg::ReadEdits()
{
    // ChannelOf is 0-based, the member 1-based: "3" becomes 2 and is stored as 3, and "0" is
    // stored as 1.
    m_nOutputChannel = ChannelOf(m_pOutputChannel) + 1;
    m_nInputChannel = ChannelOf(m_pInputChannel) + 1;
    m_bOutputMillivolts = m_pOutputUnit->GetSelection() == kUnitMillivolts;
    m_bInputMillivolts = m_pInputUnit->GetSelection() == kUnitMillivolts;
    struct Field
    {
        wxTextCtrl* edit;
        double* value;
        const char* name;
    };
    // The fields are read in this order and each is stored as soon as it parses. The first bad one
    // gets the focus and ends the loop, leaving its own member and those of later fields as they
    // were. Only the form of a number is checked here, not its sign or size.
    for (const Field& field : {Field{m_pOutputExternal, &m_dOutputExternal, "External RMS"},
                               Field{m_pInputExternal, &m_dInputExternal, "External RMS"},
                               Field{m_pFrequency, &m_dFrequency, "Frequency"}})
    {
        if (!NumberOf(field.edit, *field.value))
        {
            platform::ui::ShowMessageBox(Text(field.name) + ": " + Text("please enter a number."),
                                         Text("Level Calibration"), wxOK | wxICON_EXCLAMATION, this);
            field.edit->SetFocus();
            return false;
        }
    }
    return true;
}

void CLevelCalibrationDlg::Tell(const std::string& text)
{
    platform::ui::ShowMessageBox(text, Text("Level Calibration"), wxOK | wxICON_EXCLAMATION, this);
}

// Sends the external voltage of the output side to the calibration. ReadEdits covers both sides,
// so a bad input value or frequency stops this action too.
void CLevelCalibrationDlg::OnOutputSet()
{
    if (!ReadEdits())
        return;
    // The unit goes along as a flag and the value as typed: 500 with "mV" selected is passed as
    // 500 and true.
    if (m_calibration.SetOutput(m_nOutputChannel - 1, m_dOutputExternal, m_bOutputMillivolts) ==
        CLevelCalibration::kNoSignal)
        Tell(
            Text("The output channel plays no signal or the external value is not above 0: the calibration "
                 "is left "
                 "as it was."));
    RefreshReadings();
}

void CLevelCalibrationDlg::OnOutputReset()
{
    // Reads just the channel, so text that is no number in the other edits cannot block a reset.
    m_nOutputChannel = ChannelOf(m_pOutputChannel) + 1;
    m_calibration.ResetOutput(m_nOutputChannel - 1);
    RefreshReadings();
}

// The input side's counterpart of OnOutputSet, with the same check of all edits beforehand.
void CLevelCalibrationDlg::OnInputSet()
{
    if (!ReadEdits())
        return;
    if (m_calibration.SetInput(m_nInputChannel - 1, m_dInputExternal, m_bInputMillivolts) ==
        CLevelCalibration::kNoSignal)
        Tell(
            Text("The input channel has no signal or the external value is not above 0: the calibration is "
                 "left as "
                 "it was."));
    RefreshReadings();
}

void CLevelCalibrationDlg::OnInputReset()
{
    m_nInputChannel = ChannelOf(m_pInputChannel) + 1;
    m_calibration.ResetInput(m_nInputChannel - 1);
    RefreshReadings();
}

void CLevelCalibrationDlg::OnMute()
{
    m_calibration.SetMute(m_pMute->GetValue());
}

void CLevelCalibrationDlg::OnEnter()
{
    // Runs for Enter in any of the writable edits, not just the frequency's; all of them must be
    // readable before the frequency is passed on.
    if (ReadEdits())
        m_calibration.SetFrequency(m_dFrequency);
}

void CLevelCalibrationDlg::OnSave()
{
    // Writes the state of the calibration object; an external value that was typed without "Set"
    // has not reached it.
    if (!m_calibration.Save(CLevelCalibration::FilePath()))
        Tell(Text("The calibration file could not be written completely:") + "\n" +
             CLevelCalibration::FilePath().string());
}

void CLevelCalibrationDlg::OnLoad()
{
    std::string problem;
    if (!m_calibration.Load(CLevelCalibration::FilePath(), &problem))
    {
        // An empty problem text tells a file that is not there from one that was found but
        // rejected; in the second case the reason is added to the message.
        if (problem.empty())
            Tell(Text("There is no calibration file to load, nothing was changed:") + "\n" +
                 CLevelCalibration::FilePath().string());
        else
            Tell(Text("The calibration file is damaged and was not loaded, nothing was changed:") + "\n" +
                 CLevelCalibration::FilePath().string() + "\n" + problem);
    }
    RefreshReadings();
}
