// CBackgroundNoiseDlg: the background noise that the live speech-intelligibility analysis mixes
// into its input: "Aktiv", the level in dB (-200 to 200) and the wave or MP3 file, chosen with
// "Auswahl". The caller fills the three members and reads them back after OK.
//
// Threads: user-interface thread only.
#pragma once

#include <wx/dialog.h>

#include <string>

class CBackgroundNoiseDlg : public wxDialog
{
public:
    static constexpr int kIdActive = 490;
    static constexpr int kIdLevel = 1500;
    static constexpr int kIdFile = 1501;
    static constexpr int kIdChoose = 273;
    static constexpr double kLevelLimit = 200.0;

    explicit CBackgroundNoiseDlg(wxWindow* parent);

    bool TransferDataToWindow() override;
    // Refuses a level that is no number or lies outside -200..200 dB, and, with "Aktiv" on, a
    // recording that is missing, cannot be read or has more than one channel (the dialog stays open).
    bool TransferDataFromWindow() override;

    bool m_active = false;
    double m_level = 0.0;
    std::string m_file;

private:
    void OnChoose(wxCommandEvent& event);
    bool AcceptRecording();

    // The file the dialog shows (stored on OK).
    std::string m_shownFile;
};
