// Opening, stopping, pausing and restarting the input, and sizing everything an open input uses.
#include "engine/SoundIn.h"

#include "common/TextDataFiles.h"
#include "engine/AudioInWave.h"
#include "engine/FileInputSource.h"
#include "engine/PluginBlockQueue.h"
#include "engine/SampleRateConverter.h"
#include "engine/SoundInInternal.h"
#include "platform/Debug.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace
{

constexpr int kMaxMlsLength = 1 << 20;
constexpr int kLargeDeviceBuffer = 16384;
constexpr int kResamplerBufferLimit = 2048;

constexpr const char* kDumpFiles[] = {"samplein", "SRCout", "in", "mlsout", "fftin", "fftout", "DisplayOut"};
constexpr const char* kReplayFile = "datain";

bool IsPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

}  // namespace

using soundin::SleepMs;
using soundin::Zero;

// ---------------------------------------------------------------------------------------------
// Lifecycle

int CSoundIn::OpenInput()
{
    CControlLock control(*this);
    int result = OpenInputLocked();
    if (result != 0 && m_bFallbackPending)
    {
        // No capture device at all: the simulated input runs instead, and the user hears why once.
        m_bFallbackPending = false;
        m_nInputMode = kInputSimulated;
        m_bInputFallback = true;
        if (!m_bFallbackReported)
        {
            m_bFallbackReported = true;
            m_pNotifications->ShowMessage(std::string(kNoCaptureDeviceMessage) +
                                          (m_strFallbackReason.empty() ? "" : "\n" + m_strFallbackReason));
        }
        result = OpenInputLocked();
    }
    return result;
}

std::string CSoundIn::GetInputName() const
{
    switch (m_nInputMode)
    {
        case kInputWave:
        {
            // While stopped, the device the next start opens (a loaded workspace names its own).
            const CInputDevice* device = m_devices[kInputWave].get();
            std::string name =
                device && m_nState.load() != kStateStopped ? device->GetDeviceName() : std::string();
            if (name.empty())
            {
                const auto devices = ListCaptureDevices();
                if (m_nCaptureDevice >= 0 && m_nCaptureDevice < static_cast<int>(devices.size()))
                    name = devices[static_cast<std::size_t>(m_nCaptureDevice)].name;
                else
                    return "ALSA device " + std::to_string(m_nCaptureDevice) + " (not present)";
            }
            return "ALSA \"" + name + "\"";
        }
        case kInputFile:
            return "Wave file";
        case kInputNone:
            return "No input";
        case kInputTestSignal:
            return "Test signal";
        case kInputLibrary:
            return "Plug-in input";
        case kInputAsio:
            // A device that did not open (or stopped) is not measured from until a Start opens it.
            return m_nState.load() == kStateStopped && !m_strPluginFailure.empty() ? "ASIO (not open)"
                                                                                   : "ASIO";
        case kInputDirectSound:
            return "DirectSound";
        case kInputSimulated:
            return "Simulated input (1 kHz sine)";
        default:
            return {};
    }
}

void CSoundIn::TellUnusableFilters()
{
    const std::uint32_t unusable = m_conditioning.GetUnusableFilters();
    const bool told = unusable == m_nUnusableFiltersTold && m_nSampleRate == m_nUnusableFiltersRate;
    m_nUnusableFiltersTold = unusable;
    m_nUnusableFiltersRate = m_nSampleRate;
    if (unusable != 0 && !told)
        m_pNotifications->ShowMessage(m_conditioning.UnusableFiltersMessage());
}

int CSoundIn::OpenInputLocked()
{
    if (m_bOpened.load())
        return 0;
    m_bAnalysisHeld.store(false);
    m_nInputLost.store(0);
    m_nTransition.store(kTransitionOpening);
    m_pNotifications->SetWaitCursor(true);
    struct WaitCursor
    {
        CEngineNotifications* notifications;
        ~WaitCursor() { notifications->SetWaitCursor(false); }
    } waitCursor{m_pNotifications};
    // The generator panels get their windows (hidden) with the first open.
    m_pNotifications->CreateGeneratorPanels();

    // Settings may come from files: refuse what no buffer could be sized for.
    if (!IsPowerOfTwo(m_nFftSize) || m_nFftSize < 2 || m_nFftSize > kMaxFftSize || m_nSampleRate < 1 ||
        m_nSampleRate > kMaxSampleRate || m_nMlsLength < 1 || m_nMlsLength > kMaxMlsLength)
    {
        m_pNotifications->ShowMessage("Invalid measurement settings.");
        return -1;
    }

    m_nAnalysisChannels = m_nChannelMode == 3 ? 2 : 1;
    m_nDeviceChannels = m_nAnalysisChannels;

    const bool hasSource = m_nInputMode >= 0 && m_nInputMode < kInputModeCount && m_nInputMode != kInputNone;
    CInputDevice* device = hasSource ? m_devices[static_cast<std::size_t>(m_nInputMode)].get() : nullptr;
    if (hasSource && !device)
    {
        m_pNotifications->ShowMessage("Failed to open the input device.\nNo device for this input.");
        return -1;
    }
    // Sources with a format of their own (files, plug-ins) set the channel count and rate.
    if (device)
    {
        int channels = 0;
        int rate = 0;
        if (device->QueryFormat(channels, rate))
        {
            // A plug-in that could not open has told the user why already.
            if (channels == 0 && !device->GetLastError().empty())
                return -1;
            if (channels < 1 || channels > kMaxChannels)
            {
                m_pNotifications->ShowMessage(
                    "Failed to open the input device.\nDevice reports an invalid number of channels");
                return -1;
            }
            if (rate >= 1 && rate <= kMaxSampleRate)
                m_nSampleRate = rate;
            m_nAnalysisChannels = channels;
            m_nDeviceChannels = channels;
            if (channels == 1)
                m_nChannelMode = 0;
            else if (m_nChannelMode == 0)
                m_nChannelMode = 1;
        }
    }

    m_bWindowEnable = (m_bMlsMode || m_bScopeMode) ? 0 : 1;

    // Debug dumps start from empty files in the working folder; replay reads raw floats.
    if (m_bDebugDumps)
        for (const char* name : kDumpFiles)
            if (std::FILE* file = std::fopen(name, "wb"))
                std::fclose(file);
    if (m_bReplayFromFile)
        m_replayFile.reset(std::fopen(kReplayFile, "rb"));

    // Analysis geometry.
    m_nMlsOrder = 0;
    while ((1 << m_nMlsOrder) < m_nMlsLength)
        ++m_nMlsOrder;
    m_bContinuousCollection = 1;
    const int blockLength = m_bMlsMode ? m_nMlsLength + (m_bChirpExcitation ? 1 : 0) : m_nFftSize;
    int deviceBuffer = m_nDeviceBufferFrames.load();
    if (m_dResampleRatio > 0.0)
        deviceBuffer = std::min(blockLength + m_bMlsMode, kResamplerBufferLimit) / 2;
    m_nDisplayLength = m_nFftSize / 2;
    if (DisplaysWholeBlock())
    {
        m_nDisplayLength = m_nFftSize;
        deviceBuffer = std::min(m_nFftSize, kLargeDeviceBuffer);
    }
    deviceBuffer =
        std::clamp(deviceBuffer, std::clamp(m_nMinDeviceBuffer, 1, kStagingFrames), kStagingFrames);
    m_nBlockLength.store(blockLength);
    m_nDeviceBufferFrames.store(deviceBuffer);
    // The stream starts anew: a sample shift in effect applies again from its first block.
    m_sampleShift.Reset();

    // Per-measurement buffers: sized once here so that the intake and the analysis never allocate.
    const int channels = m_nAnalysisChannels;
    m_nRingLength = std::max(m_nFftSize + 1, blockLength + 1) + 2 * m_nSampleRate;
    const std::size_t ringFloats =
        static_cast<std::size_t>(m_nRingLength) * static_cast<std::size_t>(channels);
    const std::size_t stagingFloats = static_cast<std::size_t>(channels) * kStagingFrames;
    try
    {
        m_ringStorage.assign(ringFloats, 0.0f);
        m_analysisBlock.assign(ringFloats, 0.0f);
        m_averageBuffer.assign(ringFloats, 0.0f);
        if (m_nStagingCapacity < stagingFloats)
        {
            m_staging.reset();
            m_staging = std::make_unique_for_overwrite<float[]>(stagingFloats);
            m_nStagingCapacity = stagingFloats;
        }
        if (m_bResampler)
        {
            // Converters that would start out of step with the others are all made anew.
            if (m_converters.size() != static_cast<std::size_t>(channels))
            {
                m_converters.clear();
                for (int c = 0; c < channels; ++c)
                    m_converters.push_back(std::make_unique<CSampleRateConverter>());
            }
            if (m_nResampledCapacity < stagingFloats)
            {
                m_resampled.reset();
                m_resampled = std::make_unique_for_overwrite<float[]>(stagingFloats);
                m_nResampledCapacity = stagingFloats;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        FreeOpenBuffers();
        Fail("Failed to allocate memory for FFT buffers.");
        return -1;
    }
    if (!GrowDisplayBuffers("open"))
    {
        FreeOpenBuffers();
        return -1;
    }
    {
        // A display average of an earlier size or rate has nothing to do with the new blocks.
        std::lock_guard lock(m_displayLock);
        Zero(m_secondDisplay);
        Zero(m_fourthDisplay);
        m_nDisplayAverageCount = 0;
        // Nor have the rows and the time signal of another size: cut at the new row length, they
        // would show as a spectrum that was never measured.
        const std::shared_ptr<const DisplaySnapshot> shown = m_displaySnapshots.Latest();
        if (shown->fftSize != m_nFftSize || shown->rowLength != m_nDisplayLength)
        {
            Zero(m_spectrumDisplay);
            Zero(m_timeDisplay);
        }
        MarkDisplayRowsLaidOut();
        PublishDisplaySnapshot();
    }
    try
    {
        if (m_bMlsMode)
        {
            const std::size_t mlsCount =
                static_cast<std::size_t>(m_nMlsLength + 1) * static_cast<std::size_t>(channels);
            m_mlsBuffer.assign(mlsCount, 0.0f);
            m_mlsDoubles.assign(mlsCount, 0.0);
        }
    }
    catch (const std::bad_alloc&)
    {
        FreeOpenBuffers();
        Fail("Failed to allocate memory for MLS buffers.");
        return -1;
    }
    try
    {
        m_windowTable.assign(static_cast<std::size_t>(m_nFftSize), 0.0f);
        // The display rows are never longer than the FFT size: smoothing needs no more.
        m_smoothingBuffer.assign(static_cast<std::size_t>(m_nFftSize), 0.0f);
        std::lock_guard lock(m_displayLock);
        if (!GrowDecayBuffers(static_cast<std::size_t>(std::max(m_nFftSize, m_nHeldImpulseLength))))
            throw std::bad_alloc();
    }
    catch (const std::bad_alloc&)
    {
        FreeOpenBuffers();
        Fail("Failed to allocate memory for auxillary buffers.");
        return -1;
    }

    try
    {
        // Every conditioning filter is built here, so the intake never allocates.
        m_conditioning.m_bEqualizer = m_bEqualizerFilters;
        m_conditioning.m_bNotch = m_bNotch1kHz;
        m_conditioning.Prepare(channels, m_nSampleRate);
        TellUnusableFilters();
        m_levelValues.assign(static_cast<std::size_t>(channels) * kLevelValuesPerStep, 0.0f);
        for (CHistogram& histogram : m_histograms)
        {
            histogram.m_dSampleRate = m_nSampleRate;
            histogram.Reset();
        }
    }
    catch (const std::bad_alloc&)
    {
        FreeOpenBuffers();
        Fail("Failed to allocate memory for auxillary buffers.");
        return -1;
    }
    if (m_bMlsMode && !m_mls.Init(m_nMlsOrder))
    {
        FreeOpenBuffers();
        Fail("Failed to allocate memory for MLS buffers.");
        return -1;
    }
    NoteExcitation();
    m_vstChain.SetFormat(m_nSampleRate, kStagingFrames);
    m_vstChain.PrepareAll();
    if (!SetupBandAnalyzers())
    {
        FreeOpenBuffers();
        Fail("Failed to allocate memory for auxillary buffers.");
        return -1;
    }
    if (m_bMlsMode && m_bChirpExcitation && !PrepareChirp(blockLength))
    {
        FreeOpenBuffers();
        Fail("Failed to allocate memory for MLS buffers.");
        return -1;
    }
    m_nImpulsePosition = -1;
    m_nLoopLatencyFrames.store(-1);
    m_nChannelDelayFrames.store(kUnknownChannelDelay);
    m_nExcitationOrigin.store(0);
    m_weighting.m_nType = m_nWeightingType;
    m_weighting.m_nCount = m_nFftSize / 2;
    m_weighting.m_dSampleRate = m_nSampleRate;
    m_weighting.Update();
    UpdateMonitorWeightings();
    if (m_nLevelMonitorMode != 0 && !EnsureHistoryBuffers())
    {
        FreeOpenBuffers();
        Fail("Failed to allocate memory for auxillary buffers.");
        return -1;
    }
    m_dDcX1.fill(0.0);
    m_dDcY1.fill(0.0);
    m_dAppliedGainDb.fill(std::numeric_limits<double>::quiet_NaN());
    m_nConditionedFrames.store(0);

    m_nPublicationCounter.store(0);
    m_nAnalysedBlockEnd = -1;
    m_nPublishedBlockEnd.store(-1);
    m_nAverageProgress.store(0);
    m_nAnalysisCounter.store(0);
    m_nAnalyzedFrames.store(0);
    m_nLostFrames.store(0);
    {
        std::lock_guard lock(m_inputLock);
        m_nCurrentCollected = 0;
        m_nLastTriggerPos = -1;
    }
    ResetTriggerAndStatistics();
    // A new measurement measures the phonetogram's background again and starts without points.
    m_phonetogram.Clear();

    m_ring.Init(m_ringStorage.data(), m_nRingLength, static_cast<int>(sizeof(float)), channels,
                kStagingFrames, blockLength);
    m_nPendingBlocks.store(0);

    m_dCalibrationGain = std::pow(10.0, static_cast<double>(m_fCalibrationOffset) * 0.05);
    MakeWindowTable();
    m_nOpenedFftSize = m_nFftSize;
    m_loudnessBank.Configure(m_nSampleRate, m_nFftSize);
    ResetTrigger();

    // The analysis thread, then the source.
    m_nTimeAverageCountdown = -1;
    m_bQuitRequest.store(false);
    m_analysisEvent.Reset();
    m_bAnalysisIdle.store(true);
    m_bAnalysisAlive.store(true);
    m_analysisThread = std::thread([this] { AnalysisThread(); });
    m_bStopRequest.store(false);

    if (device)
    {
        InputDeviceConfig config;
        config.channels = m_nAnalysisChannels >= 2 ? m_nDeviceChannels : (m_nChannelMode == 0 ? 1 : 2);
        config.deviceIndex = m_nCaptureDevice;
        config.sampleRate = m_nSampleRate;
        config.bufferFrames = deviceBuffer;
        config.bufferCount = m_nDeviceBufferCount;
        config.bits = m_nInputMode == kInputWave ? 16 : m_nBitsPerSample;
        m_nDeviceChannels = config.channels;
        // A file plays while it is analysed when the setting says so.
        if (auto* file = m_nInputMode == kInputFile ? dynamic_cast<CFileInputSource*>(device) : nullptr)
            file->SetPlayback(m_bPlayFileWhileAnalysing != 0, file->GetPlaybackDevice());
        // A plug-in delivers on its real-time thread: its blocks reach the intake through the queue.
        if (IsPluginInputMode(m_nInputMode) &&
            !m_pluginBlocks->Start(
                std::clamp(m_nDeviceChannels, 1, kMaxChannels),
                [this](std::span<const float> samples, int frames, const CPluginBlockQueue::Tag* tag)
                {
                    if (tag)
                        NoteExcitationOrigin({tag->first, tag->second});
                    ProcessFloatBlock(samples, frames);
                }))
        {
            m_bStopRequest.store(true);
            StopAnalysisThread();
            FreeOpenBuffers();
            m_nState.store(kStateStopped);
            m_pNotifications->ShowMessage("Failed to allocate memory for the input blocks.");
            return -1;
        }
        const int opened = device->Open(config, *this);
        if (auto* file = m_nInputMode == kInputFile ? dynamic_cast<CFileInputSource*>(device) : nullptr)
            if (opened == 0 && !file->GetPlaybackError().empty())
                platform::DebugOutput("The wave file is analysed without playback: %s\n",
                                      file->GetPlaybackError().c_str());
        if (opened != 0)
        {
            const std::string reason = device->GetLastError();
            const bool fallBack =
                device->HasNoDevice() && m_nInputMode == kInputWave && m_devices[kInputSimulated] != nullptr;
            device->Close();
            m_pluginBlocks->Stop();
            m_bStopRequest.store(true);
            while (m_nIntakeBusy.load() != 0)
                SleepMs(1);
            StopAnalysisThread();
            FreeOpenBuffers();
            m_nState.store(kStateStopped);
            if (fallBack)
            {
                m_bFallbackPending = true;
                m_strFallbackReason = reason;
                return -1;
            }
            m_pNotifications->ShowMessage("Failed to open the input device." +
                                          (reason.empty() ? std::string() : "\n" + reason));
            return -1;
        }
        m_pActiveDevice = device;
    }

    m_nState.store(kStateOpen);
    m_nTransition.store(kTransitionNone);
    m_bOpened.store(1);
    return 0;
}

void CSoundIn::MakeWindowTable()
{
    m_window.Generate(m_windowTable.data(), m_nFftSize, m_nWindowType);
    m_strWindowName = m_window.m_name;
    double sumOfSquares = 0.0;
    for (int i = 0; i < m_nFftSize; ++i)
        sumOfSquares += static_cast<double>(m_windowTable[static_cast<std::size_t>(i)]) *
                        m_windowTable[static_cast<std::size_t>(i)];
    m_dWindowPowerGain = m_nFftSize > 0 && sumOfSquares > 0.0 ? sumOfSquares / m_nFftSize : 1.0;
}

void CSoundIn::StopAnalysisThread()
{
    m_bQuitRequest.store(true);
    m_analysisEvent.Set();
    if (m_analysisThread.joinable())
        m_analysisThread.join();
}

void CSoundIn::CloseSource()
{
    if (m_pActiveDevice)
        m_pActiveDevice->Close();
    m_pActiveDevice = nullptr;
    // The plug-in is closed: nothing pushes any more.
    m_pluginBlocks->Stop();
}

double CSoundIn::ChirpStartFrequency(int period) const
{
    // A sweep has no logarithm to start from at 0 Hz: the lowest bin of the period stands in.
    return m_dChirpStart > 0.0 || period <= 0 ? m_dChirpStart : static_cast<double>(m_nSampleRate) / period;
}

bool CSoundIn::PrepareChirp(int length)
{
    try
    {
        if (!m_chirpSweep)
            m_chirpSweep = std::make_unique<CLogSweep>(0, 0.0, 0.0);
        const double rate = m_nSampleRate;
        m_chirpSweep->Set(length, ChirpStartFrequency(length) / rate, m_dChirpStop / rate);
        if (m_bDebugDumps)
            (void)WriteFloatList("ChirpSeq", std::span<const float>(m_chirpSweep->m_samples.data(),
                                                                    static_cast<std::size_t>(length)));
        m_chirpSpectrum.assign(static_cast<std::size_t>(length), 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // A length that is no power of two, or a silent sweep, leaves the spectrum zero: the responses
    // are then silent rather than undefined.
    (void)PrepareSweepSpectrum(m_chirpSweep->m_samples.data(), m_chirpSpectrum.data(), length,
                               m_chirpSweep->m_startFreq, m_chirpSweep->m_stopFreq);
    if (m_bDebugDumps)
        (void)WriteFloatList("ChirpInv", m_chirpSpectrum);
    return true;
}

void CSoundIn::FreeOpenBuffers()
{
    m_ring.Init(nullptr, 0, 0, 0, 0, 0);
    std::vector<float>().swap(m_ringStorage);
    AlignedVector<float>().swap(m_analysisBlock);
    std::vector<float>().swap(m_averageBuffer);
    std::vector<float>().swap(m_mlsBuffer);
    AlignedVector<double>().swap(m_mlsDoubles);
    std::vector<float>().swap(m_windowTable);
    std::vector<float>().swap(m_smoothingBuffer);
    std::vector<float>().swap(m_decayEnergy);
    std::vector<float>().swap(m_levelValues);
    m_conditioning.Free();
    m_replayFile.reset();
    m_nRingLength = 0;
    m_nOpenedFftSize = 0;
}

void CSoundIn::StopInput()
{
    CControlLock control(*this);
    if (m_nState.load() == kStateStopped && !m_bOpened.load())
        return;
    m_nTransition.store(kTransitionStopping);
    if (!m_bOpened.load())
        return;
    // The 3D window waits while the input is down; the restart resumes it.
    m_pNotifications->Pause3DViewer(true);

    // Close the intake first: blocks that arrive from now on are dropped.
    m_bStopRequest.store(true);
    while (m_nIntakeBusy.load() != 0)
        SleepMs(1);
    StopAnalysisThread();
    CloseSource();
    // A delivery that did not come through a back-end (a remote command) may still be finishing.
    while (m_nIntakeBusy.load() != 0)
        SleepMs(1);
    FreeOpenBuffers();
    // No output callback renders the generators any more: their panels' meters fall back.
    for (auto& generator : m_generators)
        if (generator)
            generator->ResetStatistics();

    m_bPaused.store(1);
    m_bOpened.store(0);
    m_nState.store(kStateStopped);
    m_nTransition.store(kTransitionNone);
}

void CSoundIn::PauseInput()
{
    CControlLock control(*this);
    if (m_nState.load() != kStateRunning)
        return;
    m_nState.store(kStatePausing);
    m_nTransition.store(kTransitionPausing);
    m_bPaused.store(1);
    m_bAnalysisHeld.store(true);
    if (m_pActiveDevice)
        m_pActiveDevice->Pause();
    // The block in analysis ends; no further one starts while paused (the thread tests the flag).
    for (int waited = 0; waited < kPauseWaitLimitMs && m_bAnalysisAlive.load() && !m_bAnalysisIdle.load();
         ++waited)
        SleepMs(1);
    m_nState.store(kStatePaused);
    m_nTransition.store(kTransitionNone);
}

void CSoundIn::RestartInput()
{
    CControlLock control(*this);
    if (!m_bOpened.load())
        return;
    m_nTransition.store(kTransitionRestarting);
    // Bring the intake and the analysis thread to a stop before the ring and the blocks are
    // cleared under them; both start again below.
    if (m_pActiveDevice && m_nState.load() != kStatePaused)
        m_pActiveDevice->Pause();
    m_bStopRequest.store(true);
    while (m_nIntakeBusy.load() != 0)
        SleepMs(1);
    StopAnalysisThread();

    {
        std::lock_guard lock(m_displayLock);
        Zero(m_spectrumDisplay);
        PublishDisplaySnapshot();
    }
    Zero(m_averageBuffer);
    Zero(m_ringStorage);
    Zero(m_analysisBlock);
    m_ring.Reset();
    // The ring's frame totals start again from 0: a block end from before is no longer comparable.
    m_nAnalysedBlockEnd = -1;
    m_nPublishedBlockEnd.store(-1);
    {
        std::lock_guard lock(m_inputLock);
        ResetTriggerLocked();
        m_nCurrentCollected = 0;
    }
    m_nFileBlocks.store(0);
    m_nPendingBlocks.store(0);
    m_bClearAverages.store(false);
    m_nTimeAverageCountdown = -1;

    m_bQuitRequest.store(false);
    m_analysisEvent.Reset();
    m_bAnalysisIdle.store(true);
    m_bAnalysisAlive.store(true);
    m_bAnalysisHeld.store(false);
    m_analysisThread = std::thread([this] { AnalysisThread(); });
    m_bPaused.store(0);
    m_nState.store(kStateRunning);
    m_bStopRequest.store(false);
    if (m_pActiveDevice)
        m_pActiveDevice->Resume();
    m_nTransition.store(kTransitionNone);
    m_pNotifications->Pause3DViewer(false);
}

bool CSoundIn::SetFftSize(int size)
{
    if (!IsPowerOfTwo(size) || size < 2 || size > kMaxFftSize)
        return false;
    CControlLock control(*this);
    if (m_bOpened.load() && size > m_nOpenedFftSize)
        return false;
    const auto apply = [&]
    {
        m_nFftSize = size;
        const int blockLength = m_bMlsMode ? m_nMlsLength + (m_bChirpExcitation ? 1 : 0) : m_nFftSize;
        m_nBlockLength.store(blockLength);
        m_nDisplayLength = DisplaysWholeBlock() ? m_nFftSize : m_nFftSize / 2;
        if (!m_windowTable.empty())
            MakeWindowTable();
        std::lock_guard lock(m_inputLock);
        m_nCurrentCollected = 0;
    };
    if (!m_bOpened.load())
    {
        apply();
        return true;
    }
    // While open the analysis thread stops for the change and the ring starts over.
    m_bStopRequest.store(true);
    while (m_nIntakeBusy.load() != 0)
        SleepMs(1);
    StopAnalysisThread();
    apply();
    m_ring.Init(m_ringStorage.data(), m_nRingLength, static_cast<int>(sizeof(float)), m_nAnalysisChannels,
                kStagingFrames, m_nBlockLength.load());
    m_nAnalysedBlockEnd = -1;
    m_nPublishedBlockEnd.store(-1);
    {
        std::lock_guard lock(m_inputLock);
        m_nHeldBlockEnd = -1;
    }
    m_nPendingBlocks.store(0);
    m_bQuitRequest.store(false);
    m_analysisEvent.Reset();
    m_bAnalysisAlive.store(true);
    m_analysisThread = std::thread([this] { AnalysisThread(); });
    m_bStopRequest.store(false);
    return true;
}
