/*
 * Runs the generator's small settings dialogs on one shared mechanism. A constructor fills the
 * two-column body with controls, ties number edits to members through AddNumber and ends with
 * Finish, which adds the buttons and settles the size. When a dialog opens, the base class copies
 * the members into the controls. On OK it parses and range-checks the numbers, stores them
 * together and then calls the dialog's own FromWindow for boxes, radio buttons and cross-checks; a
 * refusal on the way keeps the dialog open. Callers set the members before showing a dialog and
 * read them after OK.
 */
#include "engine/ui/GeneratorDialogs.h"

#include "common/controls/CaptionRoom.h"
#include "engine/AudioFileReader.h"
#include "platform/NumberFormat.h"
#include "platform/ui/MessageBoxService.h"
#include "texts/TextTable.h"
#include "texts/ui/UiText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{

constexpr int kTextCancel = 1000112;
constexpr int kTextEnable = 1000204;
constexpr int kTextChannel1Only = 1000227;
constexpr int kTextLogarithmic = 1000161;
constexpr int kTextLinear = 1000203;
constexpr int kTextConstantEnvelope = 1000205;
constexpr int kTextFrequencyStep = 1000221;
constexpr int kTextAutomaticStep = 1000222;
constexpr int kTextVolume = 1000562;

// The sweep dialog's sequence lengths: 2^k for k = 7..20.
std::vector<wxString> SequenceLengths()
{
    std::vector<wxString> lengths;
    // Both bounds are included: the list starts at 128 and ends at 1048576.
    for (int k = 7; k <= 20; ++k)
        lengths.push_back(wxString::Format("%i", 1 << k));
    return lengths;
}

// Accepts the text only when all of it is one number, apart from blanks around it: "12.5 " gives
// 12.5, while "12x" and an empty edit are refused. On failure value is left untouched.
bool ParseNumber(const wxString& text, double& value)
{
    const std::string s = text.ToStdString();
    const char* begin = s.c_str();
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(begin, &end);
    // strtod also reads "inf" and "nan". A NaN has to be stopped here, because it compares false
    // with both limits and would pass the range check in CNumberFields::FromWindow.
    if (end == begin || errno == ERANGE || !std::isfinite(parsed))
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    value = parsed;
    return true;
}

// Tells the user why the edit's value is refused and puts the focus on it, its text selected for
// typing over. Returns false, the answer of a refused exchange.
bool Refuse(wxTextCtrl* edit, const std::string& text, wxWindow* parent)
{
    platform::ui::ShowMessageBox(text, platform::ui::ProgramCaption(), wxOK | wxICON_EXCLAMATION, parent);
    edit->SetFocus();
    edit->SelectAll();
    return false;
}

}  // namespace

void CNumberFields::Add(wxTextCtrl* edit, double* value, double min, double max, const char* format)
{
    // Only the address of the value is kept, so the variable must live as long as the fields do.
    // The order of the calls is also the order in which the edits are checked.
    m_fields.push_back({edit, value, min, max, format});
}

void CNumberFields::ToWindow() const
{
    // ChangeValue sets the text without sending a text event. The format also limits what OK
    // stores later, since the text is read back: with "%.2f", 3.14159 is shown as 3.14 and comes
    // back as 3.14.
    for (const Field& field : m_fields)
        field.edit->ChangeValue(wxString::FromUTF8(platform::FormatC(field.format, *field.value)));
}

// Works in two passes: every edit is parsed and checked before any variable is written, so a
// refused entry leaves all of them at their old values. The first edit that fails ends the pass
// with its message. The limits themselves are allowed: with a maximum of 500, 500 passes and
// 500.01 does not.
bool CNumberFields::FromWindow(wxWindow* parent) const
{
    std::vector<double> values;
    for (const Field& field : m_fields)
    {
        double value = 0.0;
        if (!ParseNumber(field.edit->GetValue(), value) || value < field.min || value > field.max)
            return Refuse(field.edit, platform::RangeMessage(field.min, field.max), parent);
        values.push_back(value);
    }
    // Each field added exactly one value above, so values[i] belongs to m_fields[i].
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        *m_fields[i].value = values[i];
    return true;
}

CGeneratorDialogBase::CGeneratorDialogBase(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    m_pBody = new wxPanel(this);
    // The grid fills from left to right, two cells to a row. A label and its edit make one row,
    // while a lone box or radio button takes a single cell and the next control lands beside it.
    m_pBody->SetSizer(new wxFlexGridSizer(2, wxSize(8, 6)));
}

wxTextCtrl* CGeneratorDialogBase::AddNumber(const wxString& label, double* value, double min, double max,
                                            const char* format)
{
    auto* edit = new wxTextCtrl(m_pBody, wxID_ANY);
    m_pBody->GetSizer()->Add(new wxStaticText(m_pBody, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    m_pBody->GetSizer()->Add(edit, 1, wxEXPAND);
    m_numbers.Add(edit, value, min, max, format);
    // The edit is returned for dialogs that must point at it later, as CVolumeDlg does when it
    // refuses a slider's limits.
    return edit;
}

// Must be the last call in a derived constructor: the dialog is fitted to the controls that are in
// the body at this point. Centring comes last because it depends on the final size.
void CGeneratorDialogBase::Finish()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pBody, 1, wxEXPAND | wxALL, 10);
    wxStdDialogButtonSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
    // Cancel in the program's language: the toolkit's own caption follows the system's.
    buttons->GetCancelButton()->SetLabel(UiText(kTextCancel));
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    // A dialog with a single short field would be narrower than its caption in the title bar.
    ShowWholeCaption(*this);
    CentreOnParent();
}

// The toolkit calls this when the dialog is about to be shown, so the members' values at that
// moment are what the user sees.
bool CGeneratorDialogBase::TransferDataToWindow()
{
    m_numbers.ToWindow();
    ToWindow();
    if (!wxDialog::TransferDataToWindow())
        return false;
    // The keyboard starts in the first field, an edit's text selected for typing over: a number
    // typed at once goes where the dialog asks for it, not to the buttons.
    for (wxWindow* child : m_pBody->GetChildren())
        if (child->IsShown() && child->IsEnabled() && child->AcceptsFocus())
        {
            child->SetFocus();
            if (auto* edit = dynamic_cast<wxTextCtrl*>(child))
                edit->SelectAll();
            break;
        }
    return true;
}

bool CGeneratorDialogBase::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    // The dialog's own FromWindow runs only after the numbers have been accepted and stored, so it
    // can compare the new values with one another.
    return m_numbers.FromWindow(this) && FromWindow();
}

// --- Play Wav file

CPlayWaveFileDlg::CPlayWaveFileDlg(wxWindow* parent) : CGeneratorDialogBase(parent, "Play Wav file")
{
    wxSizer* grid = m_pBody->GetSizer();
    const auto addFact = [&](const wxString& label)
    {
        grid->Add(new wxStaticText(m_pBody, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        // The text is still empty when Finish measures the dialog, so the fixed width reserves the
        // room that the facts will need.
        auto* text = new wxStaticText(m_pBody, wxID_ANY, "", wxDefaultPosition, wxSize(220, -1));
        grid->Add(text, 1, wxEXPAND);
        return text;
    };
    m_pPath = addFact("File");
    AddNumber("Fade in [ms]", &m_dFadeInMs, 0.0, kMaxFadeMs, "%g");
    AddNumber("Fade out [ms]", &m_dFadeOutMs, 0.0, kMaxFadeMs, "%g");
    m_pLength = addFact("Length");
    m_pChannels = addFact("Channels");
    m_pRate = addFact("Sample rate");
    m_pBits = addFact("Bits");
    auto* browse = new wxButton(m_pBody, 273, "Browse");
    auto* info = new wxButton(m_pBody, 1476, "Info");
    grid->Add(browse);
    grid->Add(info);
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    // Info reads the same path again, which picks up a file that has changed since it was chosen.
    info->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ReadFacts(); });
    Finish();
}

void CPlayWaveFileDlg::ToWindow()
{
    ReadFacts();
}

// The facts are cleared first, so that with no path, or a file that yields no usable format, the
// window shows zeros and not the previous file's data.
void CPlayWaveFileDlg::ReadFacts()
{
    m_dLengthSeconds = 0.0;
    m_nChannels = 0;
    m_nSampleRate = 0;
    m_nBits = 0;
    if (!m_strPath.empty())
    {
        CAudioFileReader reader;
        reader.Open(m_strPath);
        // Success is judged by the format the reader found, not by what Open returns. The test
        // also keeps the division by the sample rate away from zero. A length of 441000 at 44100
        // Hz is shown as 10.00s.
        if (reader.m_nChannels > 0 && reader.m_nSampleRate > 0)
        {
            m_nChannels = reader.m_nChannels;
            m_nBits = reader.m_nBits;
            m_nSampleRate = reader.m_nSampleRate;
            m_dLengthSeconds = reader.m_dLength / reader.m_nSampleRate;
        }
        reader.Close();
    }
    m_pPath->SetLabel(m_strPath.empty() ? wxString("no file selected") : wxString::FromUTF8(m_strPath));
    m_pLength->SetLabel(wxString::FromUTF8(platform::FormatC("%.2fs", m_dLengthSeconds)));
    m_pChannels->SetLabel(wxString::Format("%i", m_nChannels));
    m_pRate->SetLabel(wxString::Format("%iHz", m_nSampleRate));
    m_pBits->SetLabel(wxString::Format("%i", m_nBits));
}

void CPlayWaveFileDlg::OnBrowse()
{
    wxFileDialog dialog(this, "Play Wav file", "", "", "Wave files (*.wav)|*.wav",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The path changes as soon as a file is picked, unlike the fade times, which wait for OK.
    m_strPath = dialog.GetPath().utf8_string();
    ReadFacts();
}

// --- Pulse Widths

CPulseWidthsDlg::CPulseWidthsDlg(wxWindow* parent) : CGeneratorDialogBase(parent, "Pulse Widths")
{
    // The registered number is the dialog's whole content, so the base class does all of the
    // copying and checking.
    AddNumber("Pulse width [%]", &m_dPulseWidthPercent, 0.0, 100.0, "%g");
    Finish();
}

// --- Adjust Crest Factor

CCrestFactorDlg::CCrestFactorDlg(wxWindow* parent) : CGeneratorDialogBase(parent, "Adjust Crest Factor")
{
    AddNumber("Crest factor", &m_dTarget, -1.0e9, 1.0e9, "%g");
    m_pEnable = new wxCheckBox(m_pBody, 434, UiText(kTextEnable));
    // OK searches for the distortion that reaches the target whatever the box says: it is shown
    // greyed, as a box that changes nothing.
    m_pEnable->Disable();
    m_pBody->GetSizer()->Add(m_pEnable);
    Finish();
}

void CCrestFactorDlg::ToWindow()
{
    m_pEnable->SetValue(m_bEnable);
}

bool CCrestFactorDlg::FromWindow()
{
    // The box is disabled, so this returns the value that ToWindow put there.
    m_bEnable = m_pEnable->GetValue();
    return true;
}

// --- Special settings

CSpecialSettingsDlg::CSpecialSettingsDlg(wxWindow* parent) : CGeneratorDialogBase(parent, "Special settings")
{
    m_pChannel1Only = new wxCheckBox(m_pBody, 578, UiText(kTextChannel1Only));
    m_pBody->GetSizer()->Add(m_pChannel1Only);
    Finish();
}

void CSpecialSettingsDlg::ToWindow()
{
    m_pChannel1Only->SetValue(m_bChannel1Only);
}

bool CSpecialSettingsDlg::FromWindow()
{
    m_bChannel1Only = m_pChannel1Only->GetValue();
    return true;
}

// --- Stepsize for frequency control

CFrequencyStepDlg::CFrequencyStepDlg(wxWindow* parent)
    : CGeneratorDialogBase(parent, UiText(kTextFrequencyStep))
{
    // wxRB_GROUP starts a new group and the next button joins it, so exactly one of the two modes
    // can be chosen.
    m_pAutomatic = new wxRadioButton(m_pBody, 691, UiText(kTextAutomaticStep), wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP);
    m_pFixed = new wxRadioButton(m_pBody, 1014, "fixed step");
    m_pBody->GetSizer()->Add(m_pAutomatic);
    m_pBody->GetSizer()->Add(m_pFixed);
    // The step is checked and stored in automatic mode too, so it must hold a valid number
    // whichever button is set.
    AddNumber("Step [Hz]", &m_dStep, 0.0, 1.0e6, "%g");
    Finish();
}

void CFrequencyStepDlg::ToWindow()
{
    (m_nMode == 0 ? m_pAutomatic : m_pFixed)->SetValue(true);
}

bool CFrequencyStepDlg::FromWindow()
{
    // Mode 0 is the automatic step. Any other value selects the fixed button in ToWindow and comes
    // back from here as 1.
    m_nMode = m_pAutomatic->GetValue() ? 0 : 1;
    return true;
}

// --- sweep properties

CSweepPropertiesDlg::CSweepPropertiesDlg(wxWindow* parent) : CGeneratorDialogBase(parent, "sweep properties")
{
    // Each frequency is checked against its own range only, so a sweep from 1000 down to 100 is
    // accepted here.
    AddNumber("start frequency ", &m_dStart, 0.1, 100000.0, "%g");
    AddNumber("stop frequency ", &m_dStop, 0.1, 100000.0, "%g");
    AddNumber("sweep time [s]", &m_dTime, 1.0, 10000.0, "%g");
    wxSizer* grid = m_pBody->GetSizer();
    m_pLinear =
        new wxRadioButton(m_pBody, 193, UiText(kTextLinear), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pLog = new wxRadioButton(m_pBody, 196, UiText(kTextLogarithmic));
    grid->Add(m_pLinear);
    grid->Add(m_pLog);
    grid->Add(new wxStaticText(m_pBody, wxID_ANY, "Sequence length"), 0, wxALIGN_CENTER_VERTICAL);
    const std::vector<wxString> lengths = SequenceLengths();
    // The list only offers suggestions: without wxCB_READONLY the user may type another length. It
    // stays text throughout, and FromWindow hands it over as entered.
    m_pLength = new wxComboBox(m_pBody, 136, "", wxDefaultPosition, wxDefaultSize,
                               static_cast<int>(lengths.size()), lengths.data(), wxCB_DROPDOWN);
    grid->Add(m_pLength, 1, wxEXPAND);
    // A second wxRB_GROUP separates the envelope choice from linear and logarithmic; without it
    // the four buttons would exclude one another.
    m_pConstant = new wxRadioButton(m_pBody, 256, UiText(kTextConstantEnvelope), wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
    m_pOptimized = new wxRadioButton(m_pBody, 258, "optimized spectral density");
    grid->Add(m_pConstant);
    grid->Add(m_pOptimized);
    m_pChirps = new wxCheckBox(m_pBody, 172, "Enable Chirps");
    grid->Add(m_pChirps);
    Finish();
}

void CSweepPropertiesDlg::ToWindow()
{
    (m_nLog != 0 ? m_pLog : m_pLinear)->SetValue(true);
    m_pLength->SetValue(wxString::FromUTF8(m_strLength));
    (m_nChirpType != 0 ? m_pOptimized : m_pConstant)->SetValue(true);
    m_pChirps->SetValue(m_bChirpOn);
}

bool CSweepPropertiesDlg::FromWindow()
{
    // The flags come back as plain 0 or 1, even if the owner had set some other non-zero value.
    m_nLog = m_pLog->GetValue() ? 1 : 0;
    m_strLength = m_pLength->GetValue().utf8_string();
    m_nChirpType = m_pOptimized->GetValue() ? 1 : 0;
    m_bChirpOn = m_pChirps->GetValue();
    return true;
}

// --- Volume

CVolumeDlg::CVolumeDlg(wxWindow* parent) : CGeneratorDialogBase(parent, UiText(kTextVolume))
{
    AddNumber("Volume [dB]", &m_dVolumeDb, -500.0, 500.0, "%.2f");
    AddNumber("Calibration [dB]", &m_dCalibrationDb, -500.0, 500.0, "%.2f");
    AddNumber("Balance [dB]", &m_dBalanceDb, -200.0, 200.0, "%.2f");
    // The edits of the two maxima are kept because FromWindow puts the focus there when a pair of
    // limits does not fit.
    m_pBalanceMax = AddNumber("Balance slider max. [dB]", &m_dBalanceMax, -200.0, 200.0, "%.2f");
    AddNumber("Balance slider min. [dB]", &m_dBalanceMin, -200.0, 200.0, "%.2f");
    m_pVolumeMax = AddNumber("Volume slider max. [dB]", &m_dVolumeMax, -500.0, 500.0, "%.2f");
    AddNumber("Volume slider min. [dB]", &m_dVolumeMin, -500.0, 500.0, "%.2f");
    Finish();
}

// The members already hold the new entries here, each within its own range; what is left to check
// is how they relate. Equal limits are refused as well: a maximum of 0 over a minimum of 0 fails,
// while -10 over -60 passes. The balance pair is checked first, so the user sees one message at a
// time.
bool CVolumeDlg::FromWindow()
{
    // A slider whose maximum is not above its minimum would show no scale, or run backwards.
    if (!(m_dBalanceMax > m_dBalanceMin))
        return Refuse(m_pBalanceMax, "The balance slider's maximum must lie above its minimum.", this);
    if (!(m_dVolumeMax > m_dVolumeMin))
        return Refuse(m_pVolumeMax, "The volume slider's maximum must lie above its minimum.", this);
    return true;
}
