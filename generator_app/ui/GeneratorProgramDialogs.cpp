/*
 * Builds the generator program's small modal dialogs and moves their values between public members
 * and controls. The dialogs derived straight from wxDialog do this in TransferDataToWindow and
 * TransferDataFromWindow, while the sound-card dialog uses the ToWindow and FromWindow hooks of
 * its base. A caller sets the members, runs ShowModal and reads the members back after OK. The
 * sound-card dialog opens the ASIO dialog on top of itself and also works on the caller's
 * CSoundOut, whose engine mode it changes before its own OK, so a caller that honours Cancel has
 * to put that mode back.
 */
#include "generator_app/ui/GeneratorProgramDialogs.h"

#include "common/controls/CaptionRoom.h"
#include "generator_app/SoundOut.h"
#include "platform/asio/AsioDriverList.h"
#include "platform/asio/AsioHost.h"
#include "platform/ui/MessageBoxService.h"
#include "resources/pulvera-about.xpm"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <cstdlib>

namespace
{
// The JACK driver has no control panel of its own.
bool HasControlPanel(const std::string& driver)
{
    return driver != "JACK";
}
}  // namespace

// --- ASIO settings

CAsioSettingsDlg::CAsioSettingsDlg(wxWindow* parent, std::vector<std::string> drivers)
    : wxDialog(parent, wxID_ANY, "ASIO Settings"), m_drivers(std::move(drivers))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Device"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_pDevice = new wxChoice(this, kIdDevice);
    m_pDevice->Append(kNoAsio);
    // Reads the member, because the parameter of nearly the same name was already moved from in
    // the initialiser list. Entry 0 is taken by kNoAsio, so driver i lands at entry i + 1.
    for (const std::string& name : m_drivers)
        m_pDevice->Append(wxString::FromUTF8(name));
    row->Add(m_pDevice, 1, wxEXPAND);
    sizer->Add(row, 0, wxEXPAND | wxALL, 10);
    m_pControlPanel = new wxButton(this, kIdControlPanel, "ASIO device\n contol panel");
    sizer->Add(m_pControlPanel, 0, wxLEFT | wxRIGHT, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    // Bound after both controls exist, since the handler reads the list and enables the button.
    m_pDevice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateControlPanelButton(); });
    m_pControlPanel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnControlPanel(); });
    CentreOnParent();
}

// wxWidgets calls this when the dialog is initialised for showing, so m_nSelection has to be set
// before ShowModal.
bool CAsioSettingsDlg::TransferDataToWindow()
{
    // With three drivers the list has four entries: selection 2 gives entry 3, and -1 gives entry
    // 0. A stored index of 5 would give entry 6, which is past the end, so it falls back to "do
    // not use ASIO".
    const int entry = m_nSelection + 1;
    m_pDevice->SetSelection(entry >= 0 && entry < static_cast<int>(m_pDevice->GetCount()) ? entry : 0);
    // Setting the selection from code sends no wxEVT_CHOICE, so the button has to be brought in
    // line by hand.
    UpdateControlPanelButton();
    return true;
}

bool CAsioSettingsDlg::TransferDataFromWindow()
{
    // The reverse of the mapping above: entry 3 gives driver 2 and entry 0 gives -1. A list
    // without a selection reports wxNOT_FOUND (-1), which is lifted to 0 and so also ends as -1.
    m_nSelection = std::max(0, m_pDevice->GetSelection()) - 1;
    return true;
}

void CAsioSettingsDlg::UpdateControlPanelButton()
{
    // Entry 0 gives -1 and no selection gives -2; both fail the range test below, which has to
    // come before m_drivers is indexed.
    const int driver = m_pDevice->GetSelection() - 1;
    m_pControlPanel->Enable(driver >= 0 && driver < static_cast<int>(m_drivers.size()) &&
                            HasControlPanel(m_drivers[static_cast<std::size_t>(driver)]));
}

// Opens the control panel of the driver picked in the list, before OK is pressed, so it works from
// the control and not from m_nSelection.
void CAsioSettingsDlg::OnControlPanel()
{
    const int driver = m_pDevice->GetSelection() - 1;
    if (driver < 0 || driver >= static_cast<int>(m_drivers.size()))
        return;
    AsioDriverInfo info;
    // Starts as kNotPresent and is replaced only if the driver both loads and initialises. The box
    // below therefore covers three cases: a failed load, a failed initialisation, and a panel call
    // that itself answers kNotPresent. Other results of the panel call are not reported.
    int result = asio::kNotPresent;
    if (LoadAsioDriver(m_drivers[static_cast<std::size_t>(driver)]) && AsioInit(info) != asio::kNotPresent)
        result = AsioControlPanel();
    AsioDisposeBuffers();
    if (result == asio::kNotPresent)
        platform::ui::ShowMessageBox("ASIO driver not loaded \n", "Pulvera", wxOK | wxICON_EXCLAMATION, this);
}

// --- sound card

CSoundCardDlg::CSoundCardDlg(wxWindow* parent, CSoundOut& soundOut)
    : CGeneratorDialogBase(parent, "SoundCard settings"), m_soundOut(soundOut)
{
    auto* grid = m_pBody->GetSizer();
    grid->Add(new wxStaticText(m_pBody, wxID_ANY, "Output Device:"), 0, wxALIGN_CENTER_VERTICAL);
    m_pDevice = new wxChoice(m_pBody, kIdDevice);
    // The engine's own list, in its order: an entry is always one the engine can open.
    CAudioOut_DX devices;
    for (int i = 0; i < devices.m_nDevices; ++i)
    {
        // A device without a description is listed under its name, so its entry is not blank and
        // the positions keep matching the engine's indices.
        const auto& device = devices.m_devices[static_cast<std::size_t>(i)];
        m_pDevice->Append(wxString::FromUTF8(device.description.empty() ? device.name : device.description));
    }
    grid->Add(m_pDevice, 1, wxEXPAND);
    // Passes the address of the member along with its limits, so the rate has no lines of its own
    // in ToWindow or FromWindow.
    AddNumber("Sample Rate:", &m_dSampleRate, 8000.0, 48000.0, "%.0f");
    grid->Add(new wxStaticText(m_pBody, wxID_ANY, "Bits"), 0, wxALIGN_CENTER_VERTICAL);
    wxArrayString bits;
    for (int b = 8; b <= 24; ++b)
        bits.Add(wxString::Format("%d", b));
    // An editable box: the list offers 8 to 24, but other numbers can be typed, and FromWindow
    // decides what is accepted.
    m_pBits = new wxComboBox(m_pBody, kIdBits, wxEmptyString, wxDefaultPosition, wxDefaultSize, bits);
    grid->Add(m_pBits, 1, wxEXPAND);
    m_pHighResolution = new wxCheckBox(m_pBody, kIdHighResolution, "Enable High\nResolution");
    grid->Add(m_pHighResolution);
    m_pAsio = new wxButton(m_pBody, kIdAsio, "ASIO");
    grid->Add(m_pAsio);
    m_pAsio->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAsio(); });
    Finish();
}

void CSoundCardDlg::ToWindow()
{
    const int count = static_cast<int>(m_pDevice->GetCount());
    // A stored index of 7 with three devices selects entry 2. The empty list is handled apart
    // because std::clamp needs its lower bound not above the upper one, and count - 1 would be -1.
    m_pDevice->SetSelection(count > 0 ? std::clamp(m_nDevice, 0, count - 1) : wxNOT_FOUND);
    m_pBits->SetValue(wxString::FromUTF8(m_strBits));
    m_pHighResolution->SetValue(m_bHighResolution);
    EnableCardControls();
}

void CSoundCardDlg::EnableCardControls()
{
    // The ASIO output plays the driver's device in 32 bits whatever the choice (the engine sets
    // the generator's 32-bit flag for it): the sound card's device and its high resolution apply
    // to the sound card alone. The choice is kept for the card.
    const bool card = m_soundOut.m_nMode != CSoundOut::kModeAsio;
    m_pDevice->Enable(card);
    m_pHighResolution->Enable(card);
}

bool CSoundCardDlg::FromWindow()
{
    // The bits are checked before any member below is written, so a refused entry leaves them as
    // they were. ToLong fails on empty text and on text with trailing letters, such as "16a".
    long bits = 0;
    if (!m_pBits->GetValue().ToLong(&bits) || bits < 8 || bits > 32)
    {
        platform::ui::ShowMessageBox("Please enter a number of bits between 8 and 32.", "Pulvera",
                                     wxOK | wxICON_EXCLAMATION, this);
        m_pBits->SetFocus();
        return false;
    }
    // With no device listed the selection is -1, which is stored as index 0.
    m_nDevice = std::max(0, m_pDevice->GetSelection());
    // Kept as text; the caller turns it into a number, which the check above has made possible.
    m_strBits = m_pBits->GetValue().utf8_string();
    m_bHighResolution = m_pHighResolution->GetValue();
    return true;
}

// Fills the driver dialog from the sound output's own ASIO list, so the returned selection is an
// index into that same list. The engine mode changes in m_soundOut at once, while the driver index
// stays in this dialog's m_nAsioDevice until the caller fetches it.
void CSoundCardDlg::OnAsio()
{
    std::vector<std::string> drivers;
    const int count = m_soundOut.GetDeviceCount(CSoundOut::kModeAsio);
    for (int i = 0; i < count; ++i)
        drivers.push_back(m_soundOut.GetDeviceName(CSoundOut::kModeAsio, i).substr(0, 1024));
    CAsioSettingsDlg dialog(this, drivers);
    // The stored driver index counts only while ASIO is the engine; in any other mode the dialog
    // opens on "do not use ASIO".
    dialog.m_nSelection = m_soundOut.m_nMode == CSoundOut::kModeAsio ? m_nAsioDevice : -1;
    if (dialog.ShowModal() == wxID_OK)
    {
        if (dialog.m_nSelection < 0)
        {
            m_soundOut.m_nMode = CSoundOut::kModeDirectSound;
            m_nAsioDevice = 0;
        }
        else
        {
            m_soundOut.m_nMode = CSoundOut::kModeAsio;
            m_nAsioDevice = dialog.m_nSelection;
        }
    }
    // Follows the mode just set; after Cancel the mode is unchanged and the call changes nothing.
    EnableCardControls();
}

// --- speakers

CSpeakerDlg::CSpeakerDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Speaker select")
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Speaker");
    auto* front = new wxBoxSizer(wxHORIZONTAL);
    auto* rear = new wxBoxSizer(wxHORIZONTAL);
    // The switches are children of the static box and not of the dialog itself. FindWindow
    // searches children recursively, so the transfer methods still reach them by id.
    auto add = [&](wxBoxSizer* row, int id, const char* label)
    { row->Add(new wxToggleButton(box->GetStaticBox(), id, label), 0, wxALL, 3); };
    add(front, kIdLeft, "left");
    add(front, kIdCentre, "center");
    add(front, kIdRight, "right");
    add(rear, kIdSurroundLeft, "SR-left");
    add(rear, kIdSurroundRight, "SR-right");
    box->Add(front, 0, wxALIGN_CENTER_HORIZONTAL);
    box->Add(rear, 0, wxALIGN_CENTER_HORIZONTAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(box, 0, wxEXPAND | wxALL, 10);
    sizer->Add(new wxCheckBox(this, kIdMultichannel, "Enable multichannel"), 0, wxLEFT | wxRIGHT, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    CentreOnParent();
}

namespace
{
// The switches' ids in the order of m_bSpeaker.
constexpr int kSpeakerIds[5] = {CSpeakerDlg::kIdCentre, CSpeakerDlg::kIdLeft, CSpeakerDlg::kIdSurroundLeft,
                                CSpeakerDlg::kIdRight, CSpeakerDlg::kIdSurroundRight};
}  // namespace

bool CSpeakerDlg::TransferDataToWindow()
{
    // Index 0 is the centre switch and index 1 the left one, unlike the order on screen. The
    // pointers are used unchecked, so every id in kSpeakerIds has to belong to a toggle button
    // made in the constructor.
    for (int i = 0; i < 5; ++i)
        static_cast<wxToggleButton*>(FindWindow(kSpeakerIds[i]))->SetValue(m_bSpeaker[i]);
    static_cast<wxCheckBox*>(FindWindow(kIdMultichannel))->SetValue(m_bMultichannel);
    return true;
}

bool CSpeakerDlg::TransferDataFromWindow()
{
    for (int i = 0; i < 5; ++i)
        m_bSpeaker[i] = static_cast<wxToggleButton*>(FindWindow(kSpeakerIds[i]))->GetValue();
    m_bMultichannel = static_cast<wxCheckBox*>(FindWindow(kIdMultichannel))->GetValue();
    return true;
}

// --- file length

CFileLengthDlg::CFileLengthDlg(wxWindow* parent) : CGeneratorDialogBase(parent, "Select file length")
{
    AddNumber("length ", &m_dLength, 0.0, 10000000.0, "%g");
    // An item without size that takes up one place in the sizer, so "seconds" comes one place
    // further on.
    m_pBody->GetSizer()->AddSpacer(0);
    m_pBody->GetSizer()->Add(new wxStaticText(m_pBody, wxID_ANY, "seconds"));
    Finish();
}

// --- about

CGeneratorAboutDlg::CGeneratorAboutDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "About Signal Generator")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Real-time Signal Generator"), 0, wxALL, 10);
    sizer->Add(new wxStaticBitmap(this, wxID_ANY, wxBitmap(kPulveraAboutPicture)), 0,
               wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 10);
    sizer->Add(new wxStaticText(this, kIdVersion, kVersion), 0, wxALL, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    ShowWholeCaption(*this);
    // Comes last because centring works from the size the dialog has at that moment.
    CentreOnParent();
}
