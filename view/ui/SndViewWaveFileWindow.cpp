// The measurement window's wave-file window and piano on the toolkit's side.
#include "engine/ui/PianoDlg.h"
#include "view/ui/DialogFields.h"
#include "view/ui/SndViewWindow.h"
#include "view/ui/WaveFileInfoDlg.h"

WaveFileWindowInput CSndViewWindow::ShowWaveFileWindow(bool show, const WaveFileWindowValues& values)
{
    if (!show)
    {
        if (m_pWaveFile)
            m_pWaveFile->HideWindow();
        return {};
    }
    // Made when the window first shows an analysed file.
    if (!m_pWaveFile)
        m_pWaveFile = new CWaveFileInfoDlg();
    const WaveFileWindowInput input = m_pWaveFile->Update(values);
    m_pWaveFile->ShowFor(values);
    return input;
}

void CSndViewWindow::CreatePianoWindow()
{
    if (m_pPiano)
        return;
    // Hidden until asked for; it only shows measured notes, so it sends nothing anywhere.
    m_pPiano = new CPianoDlg(nullptr);
    dialog_fields::HideOnClose(m_pPiano);
}

void CSndViewWindow::SetPianoFrequency(double frequency)
{
    if (m_pPiano)
        m_pPiano->SetFrequency(frequency);
}

void CSndViewWindow::DestroyWaveFileAndPianoWindows()
{
    if (m_pWaveFile)
        m_pWaveFile->Destroy();
    m_pWaveFile = nullptr;
    if (m_pPiano)
        m_pPiano->Destroy();
    m_pPiano = nullptr;
}
