// The file dialogs of a measurement window's impulse response, and its "Signal Typ" and
// "Select frequency band".
#include "view/ui/SndViewWindow.h"

#include "view/ui/MeasurementValueDlgs.h"

#include <wx/filedlg.h>

// While this is not empty it answers every request in place of the file dialog, for all windows,
// as it is static. AskImpulseFile does not clear it.
std::string CSndViewWindow::s_strImpulseFileAnswer;

bool CSndViewWindow::AskImpulseFile(int kind, std::string& path)
{
    if (!s_strImpulseFileAnswer.empty())
    {
        path = s_strImpulseFileAnswer;
        return true;
    }
    // Every kind other than kImpulseOpen counts as saving.
    const bool save = kind != kImpulseOpen;
    const char* filter = kind == kImpulseSaveText ? "Impulse response measurements (*.txt)|*.txt"
                         : kind == kImpulseSaveWave
                             ? "Impulse response measurements (*.wav)|*.wav"
                             : "Wave Files (*.wav)|*.wav;*.WAV|MP3 Files (*.mp3)|*.mp3;*.MP3|"
                               "Text Files (*.txt)|*.txt;*.TXT|All Files (*.*)|*";
    wxFileDialog dialog(this, save ? "Save" : "Open", wxEmptyString, save ? wxString() : wxString("sti.txt"),
                        filter, save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The search for a dot starts after the last slash, so a dot in a folder name does not count:
    // "/data.v1/run" becomes "/data.v1/run.wav" for a wave file, while "run.old" stays as it is.
    // Without a slash, npos + 1 wraps to 0 and the whole path is searched.
    path = dialog.GetPath().utf8_string();
    // The default extension of the saved forms.
    if (save && path.find('.', path.find_last_of('/') + 1) == std::string::npos)
        path += kind == kImpulseSaveText ? ".txt" : ".wav";
    return true;
}

bool CSndViewWindow::AskSignalType(int& type)
{
    CSignalTypeDlg dialog(wxGetTopLevelParent(this));
    dialog.m_nType = type;
    // A negative type means that nothing was chosen, so OK then counts as a cancel and the
    // caller's type is kept.
    if (dialog.ShowModal() != wxID_OK || dialog.m_nType < 0)
        return false;
    type = dialog.m_nType;
    return true;
}

bool CSndViewWindow::EditFrequencyBand(int& kind, double& centre)
{
    CSelectFrequencyBandDlg dialog(wxGetTopLevelParent(this));
    dialog.m_nKind = kind;
    dialog.m_dFrequency = centre;
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // Kind and centre change together, and only after OK.
    kind = dialog.m_nKind;
    centre = dialog.m_dFrequency;
    return true;
}
