// The engine object: construction, defaults and the analyser modes.
#include "engine/SoundIn.h"

#include "engine/FileInputSource.h"
#include "engine/PluginBlockQueue.h"
#include "engine/RecordingQueue.h"
#include "engine/SampleRateConverter.h"
#include "engine/SoundInInternal.h"
#include "engine/TestSignalSource.h"
#include "engine/Turntable.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace
{

std::atomic<CSoundIn*> g_engine{nullptr};

constexpr std::size_t kWorkBufferFloats = 65536;

}  // namespace

using soundin::Zero;

CSoundIn::CSoundIn() : m_pluginBlocks(std::make_unique<CPluginBlockQueue>())
{
    g_engine.store(this);
    m_devices[kInputTestSignal] = std::make_unique<CTestSignalSource>();
    m_stipa.SetNoiseReader(&m_stipaNoise);
    CreateGenerators();
    InitDefaults();
}

CSoundIn::~CSoundIn()
{
    StopInput();
    StopRecording(m_recorder.m_dOverallFactor);
    for (auto& device : m_devices)
        if (device)
            device->Close();
    {
        std::lock_guard lock(m_displayLock);
        if (!m_spectrumDisplay.empty())
            std::memcpy(m_spectrumDisplay.data(), &kFreedDisplayMark, sizeof kFreedDisplayMark);
    }
    // The input is stopped, so no output callback renders any more.
    m_generatorMatrix.m_generators.fill(nullptr);
    m_generatorLink.m_generators.fill(nullptr);
    for (auto& generator : m_generators)
        generator.reset();
    CSoundIn* self = this;
    g_engine.compare_exchange_strong(self, nullptr);
}

CSoundIn* CSoundIn::GetEngine()
{
    return g_engine.load();
}

void CSoundIn::SetNotifications(CEngineNotifications* notifications)
{
    m_heldNotifications.SetTarget(notifications);
    for (auto& generator : m_generators)
        if (generator)
            generator->SetNotifications(m_pNotifications);
}

void CSoundIn::SetInputDevice(int inputMode, std::unique_ptr<CInputDevice> device)
{
    if (inputMode < 0 || inputMode >= kInputModeCount)
        return;
    CControlLock control(*this);
    if (m_bOpened.load())
        return;
    if (m_devices[static_cast<std::size_t>(inputMode)])
        m_devices[static_cast<std::size_t>(inputMode)]->Close();
    m_devices[static_cast<std::size_t>(inputMode)] = std::move(device);
}

CInputDevice* CSoundIn::GetInputDevice(int inputMode) const
{
    if (inputMode < 0 || inputMode >= kInputModeCount)
        return nullptr;
    return m_devices[static_cast<std::size_t>(inputMode)].get();
}

void CSoundIn::Fail(const std::string& text)
{
    m_pNotifications->FatalError(text);
}

// ---------------------------------------------------------------------------------------------
// Defaults and analyser modes

bool CSoundIn::InitDefaults()
{
    // The threads of an open input read these settings without a lock.
    if (m_bOpened.load())
        return false;
    m_nSampleRate = 44100;
    m_nBitsPerSample = 16;
    m_nCaptureDevice = 0;
    m_strCaptureDeviceName.clear();
    m_nInputMode = kInputWave;
    m_nChannelMode = 1;
    m_bSwapChannels = 0;
    m_nAnalysisChannels = 1;
    m_nDeviceChannels = 1;
    m_nFftSize = 512;
    m_nAverageCount = 1;
    m_nWindowType = 2;
    m_nWeightingType = 0;
    m_bCalibration = 0;
    m_fCalibrationOffset = 0.0f;
    m_nFftSubmode = 0;
    m_bFft64Bit = 0;
    m_bEqualizerFilters = 0;
    m_bDcBlock = 0;
    m_bSmoothing = 0;
    m_nSmoothingOctaves = 3;
    m_bSmoothSweepResults = 0;
    m_bPeakInterpolate = 1;
    m_nMlsLength = 1023;
    m_bChirpExcitation = 0;
    m_dChirpStart = 0.0;
    m_dChirpStop = 20000.0;
    m_nTimeAverageCount = 0;
    m_nMinDeviceBuffer = 1024;
    m_nDeviceBufferCount = 20;
    m_bResampler = 0;
    m_dResampleRatio = 1.0;
    m_dResampleStartPhase = 0.0;
    m_nResampleApplyPhase = 1;
    m_bRecorder = 0;
    m_dRecorderInterval = 1800.0;
    m_bRecorderMp3 = 0;
    m_strRecorderFile = "recorder.wav";
    m_bPlayFileWhileAnalysing = 1;
    m_bDebugDumps = 0;
    m_bReplayFromFile = 0;
    m_nAnalysisPriority = 1;
    m_strInputLibrary = "dll_input.dll";
    m_bHumSuppression = 0;
    m_dHumFundamental = 50.0;
    m_dHumUpperLimit = 800.0;
    m_irDecayStartLevel = -3.0;
    m_irDecayEndLevel = -18.0;
    m_irRegressionPoints = 100;
    m_irMaxLengthMs = 0.0;
    m_irBandLowerLimit = 0.0;
    m_irBandUpperLimit = 0.0;
    m_dDecayTarget = -60.0;
    m_nLevelMonitorMode = 0;
    m_nLevelHistoryLength = 1000;
    m_dLevelShortTime = 5.0;
    m_dLevelLongTime = 1800.0;
    m_bInputDither = 0;
    m_dChannelGainDb.fill(0.0);
    m_dChannelSensitivity.fill(1.0);
    m_bChannelEnabled.fill(1);
    m_nTimeOperation = 0;
    m_bTimeGainStage = 0;
    m_dTimeGain0 = 1.0;
    m_dTimeGain1 = 1.0;
    m_nSpectrumOperation = 0;
    m_nIntegrationMode = 0;
    m_dMode5Factor = 22.0;
    m_bDisplayAveraging.store(0);
    m_bThirdOctaveDisplay = 0;
    m_bAutomation = 0;
    m_bHideMenu = 0;
    m_dMinLevelDb = -100.0;
    m_dMaxLevelDb = 10.0;
    m_dMinFrequency = 20.0;
    m_dMaxFrequency = 20000.0;
    m_anAveragingSettings.fill(0);
    m_bAveragingType = 0;
    m_nBandAnalyzerMode = 0;
    m_abChannelActive.fill(0);
    m_abChannelActive[0] = 1;
    m_bMarkers = 0;
    m_nMarkerCount = 0;
    m_adMarkers.fill(0.0);
    m_nColorModeBackground = 0;
    for (CHistogram& histogram : m_histograms)
        histogram.m_settings = {};
    m_bAutoAlign = 1;
    m_nImpulseOffset = 0;
    m_dImpulseLead = -0.005;
    m_dImpulseLength = 0.0;
    for (int c = 0; c < kMaxChannels; ++c)
        m_nSourceChannel[static_cast<std::size_t>(c)] = c;
    SetAnalyzerMode(0);
    SetTriggerDefaults();

    if (!GrowDisplayBuffers("init"))
        return false;
    m_nDisplayLength = m_nFftSize / 2;
    {
        std::lock_guard lock(m_displayLock);
        Zero(m_spectrumDisplay);
        Zero(m_secondDisplay);
        Zero(m_timeDisplay);
        Zero(m_fourthDisplay);
        PublishDisplaySnapshot();
    }
    try
    {
        if (m_workBuffer1.size() < kWorkBufferFloats)
            m_workBuffer1.assign(kWorkBufferFloats, 0.0f);
        if (m_workBuffer2.size() < kWorkBufferFloats)
            m_workBuffer2.assign(kWorkBufferFloats, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        Fail("Failed to allocate memory for auxillary buffers.");
        return false;
    }
    ReinitGenerators();
    return true;
}

bool CSoundIn::GrowDisplayBuffers(const char* where)
{
    const std::size_t needed = static_cast<std::size_t>(std::clamp(m_nAnalysisChannels, 1, kMaxChannels)) *
                               static_cast<std::size_t>(m_nFftSize);
    std::lock_guard lock(m_displayLock);
    if (m_nDisplayCapacity >= needed && m_spectrumDisplay.size() >= needed)
        return true;
    if (!m_spectrumDisplay.empty())
        std::memcpy(m_spectrumDisplay.data(), &kFreedDisplayMark, sizeof kFreedDisplayMark);
    try
    {
        std::vector<float> spectrum(needed), second(needed), time(needed), fourth(needed);
        m_retiredDisplays.reserve(m_retiredDisplays.size() + 4);
        m_spectrumDisplay.swap(spectrum);
        m_secondDisplay.swap(second);
        m_timeDisplay.swap(time);
        m_fourthDisplay.swap(fourth);
        for (std::vector<float>* old : {&spectrum, &second, &time, &fourth})
            if (!old->empty())
                m_retiredDisplays.push_back(std::move(*old));
        m_nDisplayCapacity = needed;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        char text[512];
        std::snprintf(
            text, sizeof text,
            "Failed to allocate memory for display. (%s CH %i Sz %i dr %llx dra %llx tdb %llx bsa %llx)",
            where, m_nAnalysisChannels, m_nFftSize,
            static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_spectrumDisplay.data())),
            static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_secondDisplay.data())),
            static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_timeDisplay.data())),
            static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_fourthDisplay.data())));
        Fail(text);
        return false;
    }
}

int CSoundIn::GetAnalyzerMode() const
{
    if (m_bScopeMode)
        return 1;
    if (m_bMode5)
        return 5;
    if (m_bMode7)
        return 7;
    if (m_bMode256)
        return 256;
    if (m_bMode257)
        return 257;
    if (m_nFftSubmode == 1)
        return 8;
    if (m_bMlsMode)
    {
        switch (m_nMlsDisplayKind)
        {
            case 0:
                return 2;
            case 1:
                return 3;
            case 2:
                return m_bImpulseVariant ? 36 : 4;
            default:
                return 0;
        }
    }
    return 0;
}

void CSoundIn::SetAnalyzerMode(int code)
{
    m_bScopeMode = 0;
    m_bMlsMode = 0;
    m_nMlsDisplayKind = 0;
    m_bImpulseVariant = 0;
    m_nFftSubmode = 0;
    m_bMode5 = 0;
    m_bMode6 = 0;
    m_bMode7 = 0;
    m_bMode256 = 0;
    m_bMode257 = 0;
    switch (code)
    {
        case 1:
            m_bScopeMode = 1;
            break;
        case 2:
        case 3:
        case 4:
            m_bMlsMode = 1;
            m_nMlsDisplayKind = code - 2;
            break;
        case 5:
            m_bMode5 = 1;
            break;
        case 6:
            m_bMode6 = 1;
            break;
        case 7:
            m_bMode7 = 1;
            break;
        case 8:
            m_nFftSubmode = 1;
            break;
        case 256:
            m_bMode256 = 1;
            break;
        case 257:
            m_bMode257 = 1;
            break;
        default:
            break;
    }
}

bool CSoundIn::IsFrequencyAxisMode() const
{
    const int mode = GetAnalyzerMode();
    return mode != 1 && mode != 4 && mode != 7 && mode != 36;
}
