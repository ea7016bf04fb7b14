// CWaveFileInfoDlg: the "Wavefile" window of a measurement window while its engine analyses a file:
// channels, bits, rate, length and the analysed time, a slider over the file (0 … 100 per cent)
// and the "monitor" switch that plays the file while it is analysed. Modeless, without a parent;
// Cancel and the close box hide it until the next file is analysed.
//
// Threads: user-interface thread only.
#pragma once

#include "view/ViewFrame.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxSlider;
class wxStaticText;

class CWaveFileInfoDlg : public wxDialog
{
public:
    static constexpr int kIdTime = 524;
    static constexpr int kIdLength = 526;
    static constexpr int kIdChannels = 528;
    static constexpr int kIdRate = 531;
    static constexpr int kIdBits = 533;
    static constexpr int kIdMonitor = 717;
    static constexpr int kIdPosition = 718;
    static constexpr int kTitleCharacters = 20;

    CWaveFileInfoDlg();

    // Shows the values; the slider follows the time unless the user has moved it since the last
    // call. Returns what the user did since then.
    WaveFileWindowInput Update(const WaveFileWindowValues& values);
    // Shown by the view when a file is analysed and the user has not closed it for this file.
    void ShowFor(const WaveFileWindowValues& values);
    void HideWindow();

    wxSlider* GetSlider() const { return m_pSlider; }
    wxCheckBox* GetMonitor() const { return m_pMonitor; }

private:
    void OnSlider();
    void OnMonitor();

    wxStaticText* m_pChannels = nullptr;
    wxStaticText* m_pBits = nullptr;
    wxStaticText* m_pRate = nullptr;
    wxStaticText* m_pLength = nullptr;
    wxStaticText* m_pTime = nullptr;
    wxSlider* m_pSlider = nullptr;
    wxCheckBox* m_pMonitor = nullptr;
    int m_nMovedTo = -1;
    bool m_bMonitorChanged = false;
    // The file the user closed the window for; it stays hidden while that file is analysed.
    std::string m_strDismissedFor;
    std::string m_strFile;
};
