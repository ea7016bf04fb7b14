#include "engine/FileInputSource.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{

class SystemPacingClock : public CPacingClock
{
public:
    void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

CFileInputSource::Pacing::Pacing(double periodMs)
    : period(periodMs), base(static_cast<int>(std::floor(std::max(periodMs, 0.0))))
{
}

int CFileInputSource::Pacing::Next()
{
    const int sleep = base + correction;
    error += (period - base) - correction;
    correction = static_cast<int>(error);
    return sleep;
}

CFileInputSource::CFileInputSource() : m_clock(std::make_unique<SystemPacingClock>()) {}

CFileInputSource::~CFileInputSource()
{
    Close();
}

void CFileInputSource::SetPath(const std::string& path)
{
    m_strPath = path;
}

void CFileInputSource::SetClock(std::unique_ptr<CPacingClock> clock)
{
    m_clock = clock ? std::move(clock) : std::make_unique<SystemPacingClock>();
}

bool CFileInputSource::QueryFormat(int& channels, int& sampleRate)
{
    std::lock_guard readerLock(m_readerMutex);
    m_reader.Close();
    m_reader.Open(m_strPath);
    if (m_reader.m_nChannels <= 0 || !m_reader.IsOpen())
    {
        m_strError = m_reader.GetLastError().empty() ? "The file cannot be opened." : m_reader.GetLastError();
        // Reported as a format of no channels: the engine refuses the open with its message.
        channels = 0;
        sampleRate = 0;
        return true;
    }
    channels = m_reader.m_nChannels;
    sampleRate = m_reader.m_nSampleRate;
    return true;
}

int CFileInputSource::Open(const InputDeviceConfig& config, CInputBlockSink& sink)
{
    Close();
    std::unique_lock readerLock(m_readerMutex);
    if (!m_reader.IsOpen())
        m_reader.Open(m_strPath);
    if (m_reader.m_nChannels <= 0 || m_reader.m_nChannels > kMaxChannels || !m_reader.IsOpen())
    {
        m_strError = "The file cannot be opened.";
        return -1;
    }
    m_nChannels = m_reader.m_nChannels;
    m_nSampleRate = std::max(m_reader.m_nSampleRate, 1);
    m_nFrames = std::clamp(config.bufferFrames, 1, kMaxFrames);
    m_block.assign(static_cast<std::size_t>(m_nFrames) * static_cast<std::size_t>(m_nChannels), 0.0f);
    m_pSink = &sink;
    m_pacing = Pacing(static_cast<double>(m_nFrames) / m_nSampleRate * 1000.0);
    readerLock.unlock();
    OpenPlayback();
    {
        std::lock_guard lock(m_mutex);
        m_nBlocks = 0;
    }
    StartDelivery();
    return 0;
}

void CFileInputSource::DeliverBlock()
{
    // The reader fills silence past the end of an MP3 stream.
    {
        std::lock_guard readerLock(m_readerMutex);
        m_reader.Read(m_block.data(), m_nFrames, 0);
    }
    m_pSink->OnFloatBlock(m_block, -1);
    if (m_pOut && m_pOut->IsRunning())
    {
        // The first two channels (a mono file: one), whatever the file holds.
        for (int f = 0; f < m_nFrames; ++f)
            for (int c = 0; c < m_nPlayChannels; ++c)
            {
                const float v = m_block[static_cast<std::size_t>(f) * static_cast<std::size_t>(m_nChannels) +
                                        static_cast<std::size_t>(c)];
                m_pcm[static_cast<std::size_t>(f * m_nPlayChannels + c)] =
                    static_cast<std::int16_t>(std::clamp(std::lround(v * 32768.0f), -32768L, 32767L));
            }
        if (m_pOut->Write(reinterpret_cast<const std::uint8_t*>(m_pcm.data()),
                          static_cast<int>(m_pcm.size() * sizeof(std::int16_t))) < 0)
        {
            m_strPlaybackError = m_pOut->GetLastError();
            m_pOut->Pause();
        }
    }
}

void CFileInputSource::SetPlayback(bool on, const std::string& device)
{
    m_bPlayback = on;
    m_strPlaybackDevice = device.empty() ? std::string("default") : device;
}

void CFileInputSource::OpenPlayback()
{
    m_strPlaybackError.clear();
    if (!m_bPlayback)
        return;
    m_nPlayChannels = std::min(m_nChannels, 2);
    m_pcm.assign(static_cast<std::size_t>(m_nFrames) * static_cast<std::size_t>(m_nPlayChannels), 0);
    m_pOut = std::make_unique<CAudioOut_Wave>();
    m_pOut->m_bFileMode = 0;
    m_pOut->m_nSampleRate = m_nSampleRate;
    m_pOut->m_nChannels = m_nPlayChannels;
    m_pOut->m_strDevice = m_strPlaybackDevice;
    m_pOut->m_nFramesPerBuffer = m_nFrames;
    if (m_pOut->Open() != 0 || m_pOut->Start() != 0)
    {
        m_strPlaybackError = m_pOut->GetLastError();
        m_pOut.reset();
    }
}

void CFileInputSource::OnBlockDelivered()
{
    ++m_nBlocks;
}

void CFileInputSource::WaitForNextBlock(std::unique_lock<std::mutex>& lock)
{
    lock.unlock();
    m_clock->SleepMs(m_pacing.Next());
    lock.lock();
}

long long CFileInputSource::GetDeliveredBlocks() const
{
    std::lock_guard lock(m_mutex);
    return m_nBlocks;
}

void CFileInputSource::Pause()
{
    PauseDelivery();
    // The device plays out what it holds.
    if (m_pOut)
        m_pOut->Pause();
}

void CFileInputSource::Resume()
{
    if (m_pOut)
        m_pOut->Start();
    ResumeDelivery();
}

void CFileInputSource::Close()
{
    StopDelivery();
    if (m_pOut)
        m_pOut->Close();
    m_pOut.reset();
    m_pSink = nullptr;
    std::lock_guard readerLock(m_readerMutex);
    m_reader.Close();
}

bool CFileInputSource::GetFileState(WaveFileInfo& info, std::int64_t& position) const
{
    std::lock_guard readerLock(m_readerMutex);
    if (!m_reader.IsOpen() || m_reader.m_nChannels <= 0)
        return false;
    info = m_reader.GetInfo();
    position = m_reader.m_nPosition;
    return true;
}

void CFileInputSource::SeekFrame(std::int64_t frame)
{
    std::lock_guard readerLock(m_readerMutex);
    // An MP3 stream is decoded from its start only: it cannot jump.
    if (m_reader.m_bMp3 == 0)
        m_reader.SeekFrame(frame);
}
