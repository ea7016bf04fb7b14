/*
 * Edits the active flag, level and recording of the background noise through a working copy: the
 * controls and m_shownFile hold what the user is changing, and the lasting members are written
 * only when the whole entry is accepted. TransferDataToWindow fills the copy, OnChoose replaces
 * the file in it, and TransferDataFromWindow checks and stores it. wxWidgets calls the first when
 * the dialog is initialised and the last on OK, so cancelling leaves the stored values as they
 * were.
 */
#include "applications/ui/BackgroundNoiseDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/controls/FilePrompts.h"
#include "display/ui/DialogEntries.h"
#include "engine/StipaNoiseFile.h"
#include "platform/NumberFormat.h"

CBackgroundNoiseDlg::CBackgroundNoiseDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "STI-PA", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxCheckBox(this, kIdActive, "Aktiv"), 0, wxALL, 8);
    auto* levelRow = new wxBoxSizer(wxHORIZONTAL);
    levelRow->Add(new wxStaticText(this, wxID_ANY, "Pegel [dB]"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    levelRow->Add(new wxTextCtrl(this, kIdLevel, wxEmptyString, wxDefaultPosition, wxSize(90, -1)));
    sizer->Add(levelRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    fileRow->Add(new wxButton(this, kIdChoose, "Auswahl"), 0, wxRIGHT, 8);
    // A long path is shortened in the middle, so that its start and the file name stay visible.
    fileRow->Add(new wxStaticText(this, kIdFile, wxEmptyString, wxDefaultPosition, wxSize(320, -1),
                                  wxST_ELLIPSIZE_MIDDLE),
                 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(fileRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    AddOkCancelButtons(this, sizer);
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, &CBackgroundNoiseDlg::OnChoose, this, kIdChoose);
}

bool CBackgroundNoiseDlg::TransferDataToWindow()
{
    static_cast<wxCheckBox*>(FindWindow(kIdActive))->SetValue(m_active);
    // ChangeValue sets the text without sending a text event. "%g" keeps six significant digits,
    // so 65.1234567 appears as 65.1235, and OK then stores the shown value.
    static_cast<wxTextCtrl*>(FindWindow(kIdLevel))->ChangeValue(platform::FormatC("%g", m_level));
    m_shownFile = m_file;
    FindWindow(kIdFile)->SetLabel(wxString::FromUTF8(m_file));
    return true;
}

bool CBackgroundNoiseDlg::TransferDataFromWindow()
{
    auto* edit = static_cast<wxTextCtrl*>(FindWindow(kIdLevel));
    double level = 0.0;
    if (!ReadDoubleEntry(edit, level))
        return false;
    if (level < -kLevelLimit || level > kLevelLimit)
        return RefuseEntry(edit, "Please enter a level between -200 and 200 dB.");
    const bool active = static_cast<wxCheckBox*>(FindWindow(kIdActive))->GetValue();
    // The recording is checked only when the noise is active: an inactive entry may keep an empty
    // or unreadable file. Nothing is stored before this point, so a refusal changes no setting.
    if (active && !AcceptRecording())
        return false;
    m_level = level;
    m_active = active;
    m_file = m_shownFile;
    return true;
}

bool CBackgroundNoiseDlg::AcceptRecording()
{
    // The analysis adds the recording sample by sample to its one-channel input: any other
    // recording would be left out without a word.
    wxWindow* choose = FindWindow(kIdChoose);
    if (m_shownFile.empty())
        return RefuseEntry(choose, "Please choose the background noise recording with \"Auswahl\".");
    CStipaNoiseFile recording;
    if (!recording.Open(m_shownFile))
        return RefuseEntry(choose, "The background noise recording \"" + m_shownFile + "\" cannot be read.");
    const int channels = recording.GetChannelCount();
    recording.Close();
    if (channels != 1)
        return RefuseEntry(choose, platform::FormatC("The background noise recording \"%s\" has %d channels. "
                                                     "Please choose a recording with one channel.",
                                                     m_shownFile.c_str(), channels));
    return true;
}

void CBackgroundNoiseDlg::OnChoose(wxCommandEvent&)
{
    const std::string path = AskOpenAudioFileName();
    // An empty path leaves the earlier choice in place.
    if (path.empty())
        return;
    m_shownFile = path;
    FindWindow(kIdFile)->SetLabel(wxString::FromUTF8(path));
}
