// CMaterialDlg: "Material", the editor of a floor-covering sample: its name, the known weighted
// reduction "Delta_Lw" of the reference sample (a whole number of dB, 0 to 40) and one row per band
// (frequency, ΔL), made when the dialog is built.
//
// Threads: user-interface thread only.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxTextCtrl;

class CMaterialDlg : public wxDialog
{
public:
    static constexpr int kIdName = 335;
    static constexpr int kIdDeltaLw = 1537;
    static constexpr int kIdFrequencyCaption = 683;
    static constexpr int kIdDeltaLCaption = 1538;
    // The band rows' edits: kIdFirstBand + band.
    static constexpr int kIdFirstBand = 2000;
    static constexpr int kMaxDeltaLw = 40;

    // One row per frequency; the ΔL values fill the rows (missing ones show 0).
    CMaterialDlg(wxWindow* parent, const std::vector<double>& frequencies, const std::vector<double>& deltaL);

    bool TransferDataToWindow() override;
    // Reads every field; an entry that is no number (or a Delta_Lw outside 0..40) is refused with
    // a message naming the field (a band by its frequency) and the dialog stays open.
    bool TransferDataFromWindow() override;

    std::string m_strName;
    int m_nDeltaLw = 0;
    std::vector<double> m_dDeltaL;

private:
    wxTextCtrl* m_pName = nullptr;
    wxTextCtrl* m_pDeltaLw = nullptr;
    std::vector<wxTextCtrl*> m_pBandEdits;
    // "Delta L at 500 Hz": the band's name in a message about its edit.
    std::vector<std::string> m_bandNames;
};
