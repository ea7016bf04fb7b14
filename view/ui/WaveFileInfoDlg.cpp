/*
 * Shows the figures of a wave file being analysed and collects what the user does with the slider
 * and the check box. Event handlers only record a slider position or a flag; Update hands these to
 * the caller, resets them and then refreshes the controls. Closing the window hides it and
 * remembers the file name from the latest Update, which ShowFor compares before showing the window
 * again.
 */
#include "view/ui/WaveFileInfoDlg.h"

#include "platform/NumberFormat.h"
#include "view/ui/DialogFields.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>

using dialog_fields::WxText;

CWaveFileInfoDlg::CWaveFileInfoDlg()
    : wxDialog(nullptr, wxID_ANY, WxText("Wave file info"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX)
{
    auto* grid = new wxFlexGridSizer(2, 4, 16);
    const auto row = [&](const wxString& label, int id)
    {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* value =
            new wxStaticText(this, id, wxEmptyString, wxDefaultPosition, wxSize(90, -1), wxALIGN_RIGHT);
        grid->Add(value, 1, wxEXPAND);
        return value;
    };
    m_pChannels = row(WxText("channels"), kIdChannels);
    m_pBits = row(WxText("bits"), kIdBits);
    m_pRate = row(wxEmptyString, kIdRate);
    m_pLength = row(WxText("Length"), kIdLength);
    m_pTime = row(WxText("Time"), kIdTime);
    m_pSlider = new wxSlider(this, kIdPosition, 0, 0, 100, wxDefaultPosition, wxSize(240, -1));
    m_pMonitor = new wxCheckBox(this, kIdMonitor, WxText("monitor"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 8);
    sizer->Add(m_pSlider, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(m_pMonitor, 0, wxALL, 8);
    sizer->Add(new wxButton(this, wxID_CANCEL, WxText("Cancel")), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(sizer);
    m_pSlider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { OnSlider(); });
    m_pMonitor->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnMonitor(); });
    // Cancel and the close box hide the window for the file it shows.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&)
        {
            m_strDismissedFor = m_strFile;
            Hide();
        },
        wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW,
         [this](wxCloseEvent& event)
         {
             // A close that can't be vetoed goes on to the default handling; otherwise the veto
             // keeps the dialog alive, so it can be shown again.
             if (!event.CanVeto())
             {
                 event.Skip();
                 return;
             }
             event.Veto();
             m_strDismissedFor = m_strFile;
             Hide();
         });
}

void CWaveFileInfoDlg::OnSlider()
{
    // Several moves between two Update calls leave just the last position, from 0 to 100.
    m_nMovedTo = m_pSlider->GetValue();
}

void CWaveFileInfoDlg::OnMonitor()
{
    m_bMonitorChanged = true;
}

WaveFileWindowInput CWaveFileInfoDlg::Update(const WaveFileWindowValues& values)
{
    WaveFileWindowInput input;
    // Stays -1 when the slider wasn't moved. The pending state is read before the controls are
    // refreshed below, so the user's choice is reported and not overwritten.
    input.seekPercent = m_nMovedTo;
    input.monitorChanged = m_bMonitorChanged;
    input.monitor = m_pMonitor->GetValue();
    m_nMovedTo = -1;
    m_bMonitorChanged = false;
    m_strFile = values.fileName;

    m_pTime->SetLabel(wxString::FromUTF8(platform::FormatC("%.2fs", values.timeSeconds)));
    m_pLength->SetLabel(wxString::FromUTF8(platform::FormatC("%.2fs", values.lengthSeconds)));
    m_pBits->SetLabel(wxString::Format("%i", values.bits));
    m_pChannels->SetLabel(wxString::Format("%i", values.channels));
    m_pRate->SetLabel(wxString::Format("%iHz", values.sampleRate));
    const std::string& name = values.fileName;
    // The last characters of the name, not cutting one of its UTF-8 sequences.
    std::size_t start = name.size() > kTitleCharacters ? name.size() - kTitleCharacters : 0;
    // The limit counts bytes: a 25-byte name starts at 5, and if byte 5 continues a sequence,
    // start moves to 6 and 19 bytes remain.
    while (start > 0 && start < name.size() && (static_cast<unsigned char>(name[start]) & 0xC0) == 0x80)
        ++start;
    const std::string tail = name.substr(start);
    SetTitle(wxString::FromUTF8(tail));
    if (!input.monitorChanged)
        m_pMonitor->SetValue(values.monitor);
    // A length of zero would divide by zero, so the slider then keeps its place. For example, 3 s
    // of 12 s gives 25; a time past the end is held at 100.
    if (input.seekPercent < 0 && values.lengthSeconds > 0.0)
        m_pSlider->SetValue(std::clamp(
            static_cast<int>(std::lround(values.timeSeconds / values.lengthSeconds * 100.0)), 0, 100));
    return input;
}

void CWaveFileInfoDlg::ShowFor(const WaveFileWindowValues& values)
{
    if (values.fileName != m_strDismissedFor && !IsShown())
        Show();
}

void CWaveFileInfoDlg::HideWindow()
{
    // Forgetting the dismissal lets the same file bring the window up again at a later ShowFor.
    m_strDismissedFor.clear();
    if (IsShown())
        Hide();
}
