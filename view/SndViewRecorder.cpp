// The audio recorder of the measurement window: the active channels of the input to WAVE files,
// the recorder window with the recorded time, and the conversion of finished recordings to MP3.
#include "common/TextFormatting.h"
#include "display/settings/ViewSettings.h"
#include "engine/SoundIn.h"
#include "texts/TextTable.h"
#include "view/SndView.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace
{
constexpr int kTextAudioRecorder = 1000448;
constexpr int kWavesFolder = 1008;

// Minutes are not carried into hours: 3725.9 s is cut to 3725 whole seconds and reads "62:05". A
// negative time counts as 0.
std::string RecorderTime(double seconds)
{
    const long total = static_cast<long>(std::floor(std::max(seconds, 0.0)));
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", total / 60, total % 60);
    return text;
}
}  // namespace

// Returns 0 once the engine records and -1 otherwise. Both engine failures tell the user why, but
// missing settings return without a message.
int CSndView::StartRecorder(const std::string& path)
{
    const CViewSettings* settings = CurrentSettings();
    if (!settings)
        return -1;
    std::array<int, CInputChannelMatrix::kChannelCount> active{};
    for (int c = 0; c < CInputChannelMatrix::kChannelCount; ++c)
        active[static_cast<std::size_t>(c)] = settings->m_Channels.GetChannel(c).m_bActive != 0 ? 1 : 0;
    const int started = m_engine.StartRecording(path, active);
    if (started == CSoundIn::kRecorderNoChannel)
    {
        if (Frame())
            Frame()->ShowMessage("No channel is active.");
        return -1;
    }
    if (started != CSoundIn::kRecorderStarted)
    {
        if (Frame())
            Frame()->ShowMessage("The recording cannot be written to this file:\n" + path);
        return -1;
    }
    // Set only after a successful start, because WatchRecorder updates the recorder window and
    // reports failures only in the view that holds this flag.
    m_bRecorderOwner = true;
    if (m_pWindow)
        m_pWindow->ShowRecorder(true, GetText(kTextAudioRecorder), "00:00");
    return 0;
}

// Leaves the recorder window as it is; StopRecorder is the call that also takes it down. Without a
// running recording only the ownership flag is cleared.
void CSndView::EndRecording()
{
    // The calibration gain is handed over at the stop, so the value in force then counts, not the
    // one at the start; 1.0 stands for no calibration.
    if (m_engine.IsRecording())
        m_engine.StopRecording(m_engine.m_bCalibration ? m_engine.m_dCalibrationGain : 1.0);
    m_bRecorderOwner = false;
}

int CSndView::StopRecorder()
{
    EndRecording();
    if (m_pWindow)
        m_pWindow->ShowRecorder(false, GetText(kTextAudioRecorder), {});
    return 0;
}

// Works as a toggle. It asks the engine and not m_bRecorderOwner, so it also stops a recording
// that another view started.
void CSndView::OnAudioRecorder()
{
    if (m_engine.IsRecording())
    {
        StopRecorder();
        return;
    }
    if (!m_pWindow)
        return;
    std::string path;
    const std::string folder = Frame() ? Frame()->GetDataFolder(kWavesFolder) : std::string();
    if (!m_pWindow->AskRecorderFile(folder, path) || path.empty())
        return;
    StartRecorder(path);
}

void CSndView::WatchRecorder()
{
    if (!m_bRecorderOwner)
        return;
    if (!m_engine.IsRecording())
    {
        // Ended elsewhere (another window's command, a script): the window goes too.
        StopRecorder();
        return;
    }
    const int failure = m_engine.m_recorder.GetFailure();
    if (failure != CWaveRecorder::kFailNone)
    {
        // Read before StopRecorder, so that the message describes the recording as it stood at the
        // failure. A failed continuation names the last finished file, if there is one; any other
        // failure names the engine's recorder file.
        const std::vector<std::string> files = m_engine.m_recorder.GetFinishedFiles();
        StopRecorder();
        if (Frame())
            Frame()->ShowMessage(
                RecordingStoppedMessage(failure, failure == CWaveRecorder::kFailContinuation && !files.empty()
                                                     ? files.back()
                                                     : m_engine.m_strRecorderFile));
        return;
    }
    if (m_pWindow)
        m_pWindow->ShowRecorder(true, GetText(kTextAudioRecorder), RecorderTime(m_engine.RecordedSeconds()));
}

// Does not depend on m_bRecorderOwner, so a view that started no recording also passes the
// finished files on.
void CSndView::ConvertRecordings()
{
    const std::string message =
        m_mp3.Tick(m_engine.m_bRecorderMp3 != 0, m_engine.m_recorder.GetFinishedFiles(),
                   m_engine.m_nRecordingNumber.load());
    if (!message.empty() && Frame())
        Frame()->ShowMessage(message);
}
