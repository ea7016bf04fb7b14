// The file input (input mode 1): a wave or MP3 file read by the source's CAudioFileReader and
// delivered in real time, one device buffer per period. The period is kept exact on average: the
// sleeps are whole milliseconds and the fraction is carried from block to block. "Pause" is
// cooperative: the thread finishes its delivery and waits.
//
// Threads: SetPath, QueryFormat, Open, Pause, Resume and Close on the engine's control thread;
// blocks reach the sink on the source's own thread. Pause and Close wait until the delivery in
// progress has returned. The pacing clock is called on the source's thread.
//
// With playback on, every delivered block is also played, as 16-bit PCM of its first two channels,
// on an ALSA playback device (the wave-output back-end); a device that will not open leaves the
// analysis running and says why in GetPlaybackError.
#pragma once

#include "engine/AudioFileReader.h"
#include "engine/AudioOutWave.h"
#include "engine/InputDevice.h"
#include "engine/PacedDelivery.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Where the file input's thread waits between blocks; tests install one they drive.
class CPacingClock
{
public:
    virtual ~CPacingClock() = default;
    virtual void SleepMs(int ms) = 0;
};

class CFileInputSource : public CInputDevice, private CPacedDelivery
{
public:
    static constexpr int kMaxFrames = 16384;
    static constexpr int kMaxChannels = 64;

    CFileInputSource();
    ~CFileInputSource() override;

    // The file the next open reads.
    void SetPath(const std::string& path);
    const std::string& GetPath() const { return m_strPath; }
    // Replaces the pacing clock (null: the system's sleep). Only while closed.
    void SetClock(std::unique_ptr<CPacingClock> clock);
    // Plays the file while it is analysed, on the ALSA playback device named. Only while closed.
    void SetPlayback(bool on, const std::string& device = "default");
    const std::string& GetPlaybackDevice() const { return m_strPlaybackDevice; }
    const std::string& GetPlaybackError() const { return m_strPlaybackError; }

    bool QueryFormat(int& channels, int& sampleRate) override;
    int Open(const InputDeviceConfig& config, CInputBlockSink& sink) override;
    void Pause() override;
    void Resume() override;
    void Close() override;
    std::string GetLastError() const override { return m_strError; }
    std::string GetDeviceName() const override { return m_strPath; }

    // The pacing rule: the sleep of each block for a period in milliseconds, with the carried
    // correction and error (both start at 0).
    struct Pacing
    {
        double period = 0.0;
        int base = 0;
        int correction = 0;
        double error = 0.0;
        explicit Pacing(double periodMs);
        int Next();
    };

    // Blocks delivered since the last open.
    long long GetDeliveredBlocks() const;

    // --- the wave-file window ---
    // The open file's information and the reading position (frames since the start of its data);
    // false while no file is open. Any thread.
    bool GetFileState(WaveFileInfo& info, std::int64_t& position) const;
    // Moves the reading of a WAVE file to a frame (clamped to the file): the next delivered block
    // starts there. An MP3 stream does not move. Any thread.
    void SeekFrame(std::int64_t frame);

private:
    void DeliverBlock() override;
    void OnBlockDelivered() override;
    void WaitForNextBlock(std::unique_lock<std::mutex>& lock) override;
    void OpenPlayback();

    CAudioFileReader m_reader;
    // Guards the reader between the delivering thread and the callers of the file's state.
    mutable std::mutex m_readerMutex;
    std::unique_ptr<CPacingClock> m_clock;
    std::string m_strPath;
    std::string m_strError;
    Pacing m_pacing{0.0};
    long long m_nBlocks = 0;
    CInputBlockSink* m_pSink = nullptr;
    int m_nFrames = 0;
    int m_nChannels = 0;
    int m_nSampleRate = 44100;
    std::vector<float> m_block;
    bool m_bPlayback = false;
    std::string m_strPlaybackDevice = "default";
    std::string m_strPlaybackError;
    std::unique_ptr<CAudioOut_Wave> m_pOut;
    int m_nPlayChannels = 0;
    // At most kMaxFrames x 2 samples: the played channels of one block.
    std::vector<std::int16_t> m_pcm;
};
