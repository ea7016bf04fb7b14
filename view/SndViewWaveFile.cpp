// The wave-file window of a measurement window (the analysed file's length and position, a slider
// that moves the analysis in the file, the "monitor" switch that plays it) and its piano, which
// shows the key of the newest measured pitch.
#include "engine/FileInputSource.h"
#include "engine/SoundIn.h"
#include "view/PhonetogramCommands.h"
#include "view/SndView.h"

#include <cstdint>
#include <filesystem>

namespace
{

// The file input while the engine analyses a file (null otherwise).
CFileInputSource* AnalysedFile(const CSoundIn& engine)
{
    if (engine.m_nInputMode != CSoundIn::kInputFile)
        return nullptr;
    return dynamic_cast<CFileInputSource*>(engine.GetInputDevice(CSoundIn::kInputFile));
}

}  // namespace

void CSndView::UpdateWaveFileWindow()
{
    if (!m_pWindow)
        return;
    CFileInputSource* source = AnalysedFile(m_engine);
    WaveFileInfo info;
    std::int64_t position = 0;
    if (!source || !source->GetFileState(info, position) || info.sampleRate <= 0 || info.length <= 0.0)
    {
        m_pWindow->ShowWaveFileWindow(false, {});
        return;
    }
    WaveFileWindowValues values;
    values.fileName = std::filesystem::path(info.path).filename().string();
    values.channels = info.channels;
    values.bits = info.bits;
    values.sampleRate = info.sampleRate;
    values.lengthSeconds = info.length / info.sampleRate;
    values.timeSeconds = static_cast<double>(position) / info.sampleRate;
    values.monitor = m_engine.m_bPlayFileWhileAnalysing != 0;
    const WaveFileWindowInput input = m_pWindow->ShowWaveFileWindow(true, values);
    if (input.seekPercent >= 0)
        source->SeekFrame(static_cast<std::int64_t>(input.seekPercent * info.length * 0.01));
    if (input.monitorChanged && input.monitor != values.monitor)
    {
        // The input opens again with the playback switched; the analysis goes on where it was.
        std::int64_t resume = position;
        WaveFileInfo unused;
        source->GetFileState(unused, resume);
        m_engine.StopInput();
        m_engine.m_bPlayFileWhileAnalysing = input.monitor ? 1 : 0;
        if (m_engine.OpenInput() == 0)
        {
            source->SeekFrame(resume);
            m_engine.RestartInput();
        }
        m_engine.m_bDisplayRestartRequest.store(1);
    }
}

void CSndView::UpdatePiano()
{
    if (!m_pWindow || m_engine.m_phonetogram.m_active.load() == 0)
        return;
    // At least three voice points after the two background markers.
    if (m_engine.m_phonetogram.m_pointCount < CPhonetogram::kFirstVoicePoint + 3)
        return;
    if (const CPhonetogramPoint* newest = phonetogram_commands::NewestVoicePoint(m_engine.m_phonetogram))
        m_pWindow->SetPianoFrequency(newest->m_pitch);
}
