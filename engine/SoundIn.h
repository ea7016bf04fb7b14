// The measurement engine: the one object that opens the input, takes in its sample blocks, collects
// them into analysis blocks on its multi-channel ring and hands them to its analysis thread, and
// holds the acquisition settings and the display buffers its published snapshots are copied from.
//
// Threads:
// - Control (user-interface thread or an application's worker): the constructor, InitDefaults,
//   the lifecycle (OpenInput, StopInput, PauseInput, RestartInput; serialised among themselves and
//   blocking until the threads they stop have stopped), SetFftSize, SetAnalyzerMode and the
//   settings, which change only while the engine is stopped.
// - Input (each back-end's thread): ProcessPcm16Block and ProcessFloatBlock. One block is inside
//   the intake at a time; the collection runs under the input lock. Nothing on this path allocates
//   or waits on the display.
// - Plug-in real-time thread (the JACK process thread behind the ASIO plug-in, or an input
//   library's thread): OnPluginInputBlock and AsioOutputCallback. While a plug-in input is open,
//   OnPluginInputBlock only copies the block into m_pluginBlocks, whose delivery thread takes it
//   into the intake: nothing on that thread sleeps, waits for a lock, allocates or touches a file.
// - Analysis (the engine's analysis thread): AnalysisThread, AnalyzeFftBlock, AnalyzeMlsBlock.
// - Readers of results: the latest published snapshot (GetDisplaySnapshot), without any lock;
//   counters and flags are atomics.
// No code holds the input lock and the display lock together.
#pragma once

#include "common/CalibrationCurve.h"  // Display curves
#include "common/ChannelRingBuffer.h"
#include "common/DspOperation.h"
#include "common/FloatRingBuffer.h"
#include "dsp/AlignedAllocator.h"
#include "dsp/BandAnalyzer.h"
#include "dsp/DesignedFilter.h"
#include "dsp/FftWindow.h"
#include "dsp/FrequencyWeighting.h"
#include "dsp/Loudness.h"
#include "dsp/LoudnessFilterBank.h"
#include "dsp/MlsTransform.h"
#include "dsp/OctaveBandFilter.h"
#include "dsp/Phonetogram.h"
#include "dsp/StiBandValues.h"
#include "dsp/SweepSynthesis.h"
#include "dsp/ThirdOctaveBandFilter.h"
#include "engine/BlockLevelHistory.h"
#include "engine/ChannelConditioning.h"  // Conditioning chain
#include "engine/DisplaySnapshot.h"
#include "engine/EngineNotifications.h"
#include "engine/ExtGeneratorDevice.h"
#include "engine/Generator.h"
#include "engine/GeneratorLink.h"
#include "engine/GeneratorMatrix.h"
#include "engine/HeldNotifications.h"
#include "engine/Histogram.h"
#include "engine/HistogramSettings.h"
#include "engine/InputDevice.h"
#include "engine/InputDllConfig.h"
#include "engine/InputPluginLibrary.h"
#include "engine/LevelMonitor.h"
#include "engine/ParamResults.h"
#include "engine/SampleShift.h"
#include "engine/SigGenSettings.h"
#include "engine/SoundInSettingsRecords.h"
#include "engine/StipaNoiseFile.h"
#include "engine/TrackingSweepSettings.h"
#include "engine/VstChain.h"
#include "engine/WaveRecorder.h"
#include "engine/WowAndFlutter.h"
#include "platform/Sync.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

// The index of the first string that contains the text, compared in upper case; -1 when none.
int FindStringNoCase(const std::vector<std::string>& strings, const std::string& text);

class CSampleRateConverter;

class CPluginBlockQueue;
class CRecordingQueue;
class CTurntable;

// The settings live in the records CSoundIn derives from (SoundInSettingsRecords.h), one per concern.
class CSoundIn : public CInputBlockSink,
                 public CSoundInInputSettings,
                 public CSoundInFftSettings,
                 public CSoundInBandSettings,
                 public CSoundInTriggerSettings,
                 public CSoundInGeneratorSettings,
                 public CSoundInImpulseSettings,
                 public CSoundInCalibrationSettings,
                 public CSoundInDisplaySettings
{
public:
    // Engine states (m_nState).
    static constexpr int kStatePausing = 0;
    static constexpr int kStateOpen = 1;
    static constexpr int kStateRunning = 2;
    static constexpr int kStatePaused = 3;
    static constexpr int kStateStopped = 4;
    // Transitions in progress (m_nTransition).
    static constexpr int kTransitionNone = 0;
    static constexpr int kTransitionOpening = 1;
    static constexpr int kTransitionRestarting = 2;
    static constexpr int kTransitionPausing = 3;
    static constexpr int kTransitionStopping = 4;
    // Input modes ("Capture Mode").
    static constexpr int kInputWave = 0;
    static constexpr int kInputFile = 1;
    static constexpr int kInputNone = 2;
    static constexpr int kInputTestSignal = 3;
    static constexpr int kInputLibrary = 4;
    static constexpr int kInputAsio = 5;
    static constexpr int kInputDirectSound = 6;
    static constexpr int kInputSimulated = 7;
    static constexpr int kInputModeCount = 8;
    // The modes whose blocks arrive on a plug-in's real-time thread.
    static constexpr bool IsPluginInputMode(int mode) { return mode == kInputLibrary || mode == kInputAsio; }
    // Trigger modes and states.
    static constexpr int kTriggerOff = 0;
    static constexpr int kTriggerLevel = 1;
    static constexpr int kTriggerSlope = 2;
    static constexpr int kTriggerRms = 3;
    static constexpr int kTriggerSearching = 0;
    static constexpr int kTriggerArmed = 1;
    static constexpr int kTriggerFired = 2;
    static constexpr int kTriggerCollecting = 3;
    static constexpr int kTriggerHeld = 4;

    static constexpr int kMaxChannels = 64;
    static constexpr int kMaxFftSize = 1 << 20;
    // How long PauseInput waits for the block in analysis to end (ms).
    static constexpr int kPauseWaitLimitMs = 2000;
    static constexpr int kMinSampleRate = 1;
    static constexpr int kMaxSampleRate = 1000000;
    // Frames of one staging row: the most frames collected from one delivered piece.
    static constexpr int kStagingFrames = 262144;

    CSoundIn();
    ~CSoundIn() override;
    CSoundIn(const CSoundIn&) = delete;
    CSoundIn& operator=(const CSoundIn&) = delete;

    // The program-wide engine the plug-in callbacks reach (the last one constructed and alive).
    static CSoundIn* GetEngine();

    // --- control ---
    void SetNotifications(CEngineNotifications* notifications);
    // Installs the back-end of an input mode (the engine owns it); only while stopped.
    void SetInputDevice(int inputMode, std::unique_ptr<CInputDevice> device);
    CInputDevice* GetInputDevice(int inputMode) const;

    // Every setting back to its default, the demodulators (wow and flutter, the demodulator
    // analysis) switched off, display buffers allocated and zeroed. False (nothing changed) while
    // the input is open, and when the display buffers cannot be allocated (after FatalError).
    bool InitDefaults();
    int GetAnalyzerMode() const;
    void SetAnalyzerMode(int code);
    // True when SetAnalyzerMode(code) would change a flag the analysis thread reads.
    bool AnalyzerModeChanges(int code) const;
    bool IsFrequencyAxisMode() const;

    // 0 on success (state open), -1 on failure (state stopped, the user told why).
    // With the wave input on a system without any capture device, the simulated input runs
    // instead (the user is told once; the settings keep the wave input).
    int OpenInput();
    // What the input in use is called, for the status bar.
    std::string GetInputName() const;
    // True while the simulated input stands in for a missing capture device.
    bool IsInputFallback() const { return m_bInputFallback && m_nInputMode == kInputSimulated; }
    static constexpr const char* kNoCaptureDeviceMessage =
        "No audio capture device was found. The simulated input (a 1 kHz sine) is used instead.";
    // The generator's and the measurement's MLS lengths differ (%i the generator's, %i the
    // measurement's).
    static constexpr const char* kMlsLengthMismatchMessage =
        "The generator plays an MLS of length %i, but the measurement expects length %i.\n"
        "No response is drawn until both are equal: press MLS again or set the length in the "
        "Settings or on the generator panel.";
    void StopInput();
    void PauseInput();
    void RestartInput();
    bool IsRunning() const { return m_nState.load() == kStateRunning; }
    int GetState() const { return m_nState.load(); }
    // False (nothing changed) for a size that is not a power of two from 2 to 2^20, or while open
    // above the size the input was opened for.
    bool SetFftSize(int size);
    // True when a display row holds the whole block (scope mode, the impulse of an MLS measurement,
    // the correlation mode) rather than half of it.
    bool DisplaysWholeBlock() const
    {
        return (m_bMlsMode && m_nMlsDisplayKind == 2) || m_bScopeMode || m_bMode7;
    }

    bool IsTriggerArmed() const;
    std::string GetTriggerModeName() const;
    void SetTriggerDefaults();
    // The trigger settings of the trigger dialog, taken over by the running engine at its next
    // block (under the input lock); the trigger searches anew.
    struct TriggerSettings
    {
        int mode = kTriggerLevel;
        double level = 0.01;
        int channel = 0;
        int slope = 1;
        int negative = 0;
        int repeat = 1;
        int scopeOnly = 1;
        int offsetFrames = 0;
    };
    TriggerSettings GetTriggerSettings();
    void SetTriggerSettings(const TriggerSettings& settings);
    // The wow-and-flutter analysis (the first demodulator of the conditioning chain): its settings,
    // taken over at once under the input lock with the demodulator set up again; the input
    // bandwidths it offers (Hz); its newest results.
    WowAndFlutterSettings GetWowAndFlutterSettings();
    void SetWowAndFlutterSettings(const WowAndFlutterSettings& settings);
    std::vector<double> GetWowAndFlutterBandwidths();
    bool IsWowAndFlutterActive();
    WowAndFlutterResults GetWowAndFlutterResults();
    void ResetTrigger();
    void ResetTriggerAndStatistics();
    void ResetStatistics();

    // --- input ---
    // The channel matrix's routing of one analysis channel: its source channel, gain in dB and
    // enabled flag.
    struct ChannelRoute
    {
        int source = 0;
        double gainDb = 0.0;
        bool enabled = true;
    };
    // Takes the routing of the first routes.size() analysis channels (at most 64). It waits until
    // no block is in the intake, so that every block is routed wholly one way or the other; a
    // running input keeps running.
    void SetChannelRouting(std::span<const ChannelRoute> routes);
    // The data callback of the input plug-ins: hands the block to the program-wide engine, through
    // its plug-in queue while a plug-in input is open (the caller is then a real-time thread).
    static void OnPluginInputBlock(const float* samples, int frames);
    // The plug-in's device stopped for good (a JACK server that went away), on a thread of the
    // device's: the first call after an open tells the notifications (InputLost); later ones do
    // nothing. The application then runs StopLostInput on its control thread.
    static void OnPluginInputLost(const char* reason);
    // Control thread: stops the input whose device was lost and tells the user why, once per loss
    // ("" as the reason: the one the device gave). Nothing when the input already stopped.
    void StopLostInput();
    void ProcessPcm16Block(std::span<const std::int16_t> samples);
    void ProcessFloatBlock(std::span<const float> samples, int frames);
    // The floats per frame that ProcessFloatBlock takes with the current settings.
    int FloatBlockStride() const { return FrameStride(false); }
    void OnPcm16Block(std::span<const std::int16_t> samples) override { ProcessPcm16Block(samples); }
    void OnFloatBlock(std::span<const float> samples, int frames) override
    {
        ProcessFloatBlock(samples, frames);
    }

    // --- analysis thread ---
    // Take one analysis block from the ring; return the frames taken (0: none complete). A class
    // that overrides them calls StopInput in its own destructor, before its part is gone.
    virtual int AnalyzeFftBlock();
    virtual int AnalyzeMlsBlock();
    // Statistics and time-domain arithmetic of one analysis block (rows of `stride` floats).
    void BlockStatistics(float* block, int stride, int frames);
    // Turns the published rows of the spectrum display buffer into what the plots show. Only inside
    // a publication, with the display lock held.
    void PostProcessDisplay();
    void SpectrumChannelMath(float* rows, int stride, int length);
    // Level monitor: one step per value waiting in channel 0's level output (analysis thread).
    void UpdateLevelHistory();
    // Control side, while stopped: histories of the monitor's length for the analysis channels.
    bool EnsureHistoryBuffers();
    void ResetChannelStatistics();
    // Control side: the impulse response the window holds from now on (it keeps the samples alive
    // until it sets another or null); the decay analysis takes it in place of the display. False
    // (nothing held) when its work buffers cannot grow.
    bool SetHeldImpulse(const float* samples, int length, int sampleRate);
    // Control side, while the input opens: the band analyser of every analysis channel (made on first
    // use) set up for the rate, the band mode and the band time constant, with the channel's level
    // logger attached. They analyse while a band display or the level monitor is on, and each one
    // while its logging run is active; their wideband meters then run as well. The first channel's
    // analyser also runs while a window reads its running figures (AddFirstAnalyzerReader).
    bool SetupBandAnalyzers();
    // A window that shows the first channel's running levels comes (Add) or goes (Remove): while one
    // or more are there, that analyser is fed from the first block on, with or without a band display.
    // Control side; the intake reads the count.
    void AddFirstAnalyzerReader() { m_nFirstAnalyzerReaders.fetch_add(1, std::memory_order_relaxed); }
    void RemoveFirstAnalyzerReader() { m_nFirstAnalyzerReaders.fetch_sub(1, std::memory_order_relaxed); }
    // The sound level logger of an analysis channel (not owned: it must outlive the engine; null:
    // none), attached to the channel's band analyser at the next open and at once to an analyser
    // that exists. Control side, while the channel's analyser is not logging.
    void SetLevelLogger(int channel, CLevelLoggerPort* logger);
    CLevelLoggerPort* GetLevelLogger(int channel) const;
    // The band analyser of an analysis channel; null before the first open or outside the channels.
    CBandAnalyzer* GetBandAnalyzer(int channel) const;

    // ===== acquisition settings outside the records: InitDefaults leaves them as they are =====
    int m_bRecursiveAverage = 1;
    double m_dCalibrationGain = 1.0;  // 10^(offset/20), derived at open
    // The reference level of the last quick calibration (dB), offered by the next one.
    double m_dQuickCalibrationReference = 94.0;
    // The audio recorder: the analysis channels whose flag is set go to a WAVE file at the device's
    // rate, as the intake takes them in (before calibration and conditioning).
    enum RecorderStart
    {
        kRecorderStarted = 0,
        kRecorderNoChannel = -1,  // no channel is flagged for recording
        kRecorderNoFile = -2,     // the file cannot be created
        kRecorderBusy = -3,       // already recording
    };
    // Opens the recording at path (the engine's wave-file resolution, the recorder's file length).
    int StartRecording(const std::string& path, std::span<const int> channelActive);
    // Ends the recording once no block can be written any more, writes what waits for the disk,
    // with scale as its overall factor, and finishes the file. A recording that lost frames because
    // the disk did not keep up says so through the notifications. Nothing happens while not recording.
    void StopRecording(double scale);
    bool IsRecording() const { return m_bRecordingInput.load() != 0; }
    // Seconds recorded so far (taken for the file; the writer thread may still be writing them).
    double RecordedSeconds() const;
    // Frames of the recording that found no room on their way to the disk (the disk was too slow).
    std::int64_t RecorderLostFrames() const;
    CWaveRecorder m_recorder;
    // Counts the recordings started since construction.
    std::atomic<long> m_nRecordingNumber{0};
    // Signal-to-noise ratios per octave band for the speech-intelligibility evaluation of responses.
    CStiBandValues m_stiSnrValues;
    // Bits per sample of recordings the engine writes from evaluations (series average).
    std::int32_t m_recordBits = 16;
    // Set by the windows while one shows the average curve; read by the analysis thread.
    std::atomic<int> m_bDisplayAveraging{0};
    std::int64_t m_nDisplayAverageCount = 0;
    // Impulse alignment of the MLS analysis.
    int m_nImpulsePosition = -1;

    // ===== what the measurement windows read and set (UI thread) =====
    // The windows draw only while the processing flag is 1; they clear it around every rebuild of
    // their axes or curves. The display-restart request makes the next refresh tick of a window
    // restart its display; the repaint request makes a display restart repaint the window.
    std::atomic<int> m_bProcessingEnabled{0};
    // Preferences the measurement windows read: no cursor readout, no level meter.
    std::atomic<int> m_bDisableCursor{0};
    std::atomic<int> m_bDisableMeter{0};
    std::atomic<int> m_bDisplayRestartRequest{0};
    std::atomic<int> m_bRepaintRequest{0};
    // Settings that the settings files carry and no other block of the engine holds.
    double m_dMinLevel = 0.0;  // default y range of a linear display
    double m_dMaxLevel = 1.0;
    double m_dMlsPregap = 0.0;
    double m_dMlsExcitationLength = 0.0;
    int m_bNotch1kHz = 0;
    int m_bIdFilter = 0;  // the DSP menu's "ID" switch
    int m_bRiaa = 0;
    int m_bRiaaInverse = 0;
    // The level monitor's frequency range (Hz, taken as absolute values): the lower and upper band
    // limits of the band analysers, which Configure brings below half the rate.
    double m_dLevelMinFrequency = CBandAnalyzer::kDefaultMinFrequency;
    double m_dLevelMaxFrequency = CBandAnalyzer::kDefaultMaxFrequency;
    int m_bLevelFullSpan = 1;
    int m_nLevelWeighting = 0;
    int m_bDecimalComma = 0;
    // With the decimal-comma option on, every "." of text becomes ",".
    std::string ApplyDecimalComma(std::string text) const;
    // The generator's attenuator switches 1, 2, 3, 5, 10, 20 and 50 dB.
    std::array<int, 7> m_abAttenuators{};
    // The reverberation wizard's frequency range, chirp and thresholds.
    struct ReverbWizardSettings
    {
        double minFrequency = 100.0;
        double maxFrequency = 5000.0;
        double minChirpFrequency = 50.0;
        double maxChirpFrequency = 10000.0;
        int chirpSize = 65536;
        double chirpLevel = 0.5;
        double thdnThresholdMin = 0.1;
        double headroomThreshold = 10.0;
        double extrapolateStart = -5.0;
        double extrapolateStop = -25.0;
        double timeWindow = 0.0;  // ms of the impulse evaluated; 0 evaluates the whole impulse
    };
    ReverbWizardSettings m_reverbWizard;

    // ===== analyser-mode flags =====
    int m_bScopeMode = 0;
    int m_bMlsMode = 0;
    int m_nMlsDisplayKind = 0;  // 0 frequency response, 1 phase, 2 impulse response
    int m_bImpulseVariant = 0;
    int m_bMode5 = 0;
    int m_bMode6 = 0;
    int m_bMode7 = 0;  // block as long as the FFT size, device buffer up to 16384 frames
    int m_bMode256 = 0;
    int m_bMode257 = 0;
    std::array<int, 10> AnalyzerModeFlags() const;

    // ===== trigger state (under the input lock; the settings are CSoundInTriggerSettings) =====
    double m_dTriggerPower = 0.0;
    double m_dTriggerLastLevel = 0.0;
    int m_nTriggerState = kTriggerSearching;
    int m_nTriggeredBlocks = 0;
    // The ring's frame total at the end of the block the trigger captured; -1 until one is held.
    std::int64_t m_nHeldBlockEnd = -1;

    // ===== derived geometry (set at open) =====
    int m_nMlsOrder = 10;
    int m_bContinuousCollection = 1;
    std::atomic<int> m_nBlockLength{512};
    int m_nDisplayLength = 256;
    std::atomic<int> m_nDeviceBufferFrames{1024};
    int m_nRingLength = 0;
    int m_nOpenedFftSize = 0;  // FFT size the buffers were sized for; 0 while stopped
    int m_bWindowEnable = 1;

    // ===== run-time control words =====
    std::atomic<int> m_nState{kStateStopped};
    std::atomic<int> m_nTransition{kTransitionNone};
    std::atomic<int> m_bOpened{0};
    std::atomic<bool> m_bStopRequest{true};  // the intake drops blocks while set (closed until open)
    std::atomic<bool> m_bQuitRequest{false};
    std::atomic<bool> m_bAnalysisIdle{true};
    std::atomic<bool> m_bAnalysisAlive{false};
    std::atomic<int> m_nIntakeBusy{0};
    std::atomic<bool> m_bIntakeActive{false};
    std::atomic<int> m_bPaused{1};
    // Set by PauseInput until the next restart: the analysis thread starts no block meanwhile.
    std::atomic<bool> m_bAnalysisHeld{false};

    // ===== counters (atomics; counts saturate instead of wrapping) =====
    std::atomic<std::int64_t> m_nAnalysisCounter{0};
    std::atomic<std::int64_t> m_nPublicationCounter{0};
    // The ring's frame total at the end of the block the latest publication was made from; -1
    // before the first (written by the analysis thread after the snapshot is out).
    std::atomic<std::int64_t> m_nPublishedBlockEnd{-1};
    std::atomic<std::int64_t> m_nAverageProgress{0};
    std::atomic<std::int64_t> m_nCollectedBlocks{0};
    std::atomic<std::int64_t> m_nCollectedFrames{0};
    std::atomic<std::int64_t> m_nAnalyzedFrames{0};
    std::atomic<std::int64_t> m_nLostFrames{0};  // frames the ring could not take
    std::atomic<std::int64_t> m_nFileBlocks{0};
    int m_nCurrentCollected = 0;          // frames of the current block (under the input lock)
    std::int64_t m_nLastTriggerPos = -1;  // under the input lock

    // Per-channel statistics record: long-term maximum, minimum and sum.
    struct ChannelStatistics
    {
        double maximum = -1e99;
        double minimum = 1e99;
        double sum = 0.0;
    };
    std::array<ChannelStatistics, kMaxChannels> m_statistics{};

    // Block statistics of the analysis thread (read by the windows without a lock).
    using BlockStatisticsRecord = BlockFigures;
    std::array<BlockStatisticsRecord, kMaxChannels> m_blockStatistics{};
    // The block figures of the last publication (display lock), and their readers for the windows,
    // who take them from the latest snapshot without any lock.
    std::array<BlockStatisticsRecord, kMaxChannels> m_publishedBlockStatistics{};
    BlockStatisticsRecord GetPublishedBlockStatistics(int channel) const;
    // The trigger state, read under the input lock.
    int GetTriggerState();
    // Whether the trigger holds a captured block and the latest snapshot shows it: the state is
    // held and the analysis has published that very block (any thread; takes the input lock). The
    // state turns to held when the block is collected, before the analysis thread has taken it; an
    // analysis that comes too late for the ring's slack never shows it.
    bool IsHeldBlockPublished();
    // DC blocker state per channel (intake side, cleared at open).
    std::array<double, kMaxChannels> m_dDcX1{};
    std::array<double, kMaxChannels> m_dDcY1{};
    // The gain (dB) the conditioning gave each channel's last block; NaN before the first block
    // after open (intake side).
    std::array<double, kMaxChannels> m_dAppliedGainDb{};
    std::atomic<std::int64_t> m_nConditionedFrames{0};
    // Conditioning chain: the per-channel filters, built at open for the analysis channels.
    CChannelConditioning m_conditioning;
    // Synchronous time averaging: blocks still to add to the present group; -1 starts a new group
    // with the next block (analysis thread; cleared at open, restart and statistics reset).
    int m_nTimeAverageCountdown = -1;
    std::atomic<bool> m_bRestartTimeAverage{false};  // ResetStatistics asks the analysis thread
    // Display curves: the reference of the relative display, its copy on the display grid with the
    // length and rate it was built for, and the 64 calibration-curve slots (changed while stopped).
    // SetReferenceCurve takes the display lock; `span` is the rate the points are spread over.
    // The control side reads and changes the reference and the calibration curves only through
    // these calls, which take the display lock that the analysis thread applies them under.
    void SetReferenceCurve(std::span<const float> values, int span);
    struct ReferenceCurve
    {
        std::vector<float> values;
        int span = 0;
    };
    ReferenceCurve GetReferenceCurve();
    // A copy of calibration slot `slot` (0..63; an empty curve outside), and its replacement.
    CCalibrationCurve GetCalibrationCurve(int slot);
    void SetCalibrationCurve(int slot, CCalibrationCurve curve);
    int m_bRelativeDisplay = 0;
    // "display reference": the windows draw the loaded reference behind their curves.
    int m_bDisplayReference = 0;
    std::vector<float> m_referenceCurve;
    int m_nReferenceSpan = 0;
    std::vector<float> m_referenceOnGrid;
    int m_nReferenceGridLength = -1;
    int m_nReferenceGridRate = -1;
    std::array<CCalibrationCurve, kMaxChannels> m_calibrationCurves;
    // The curve a user stored as the reference of the plots ("Set as reference"; null until the
    // first one) and whether the plots draw it; a record the user may hide and show again.
    std::unique_ptr<CCalibrationCurve> m_pReferenceRecord;
    int m_bReferenceShown = 0;
    // While set the plots keep their zoom: undo, redo and reset of the zoom do nothing.
    int m_bDisplayLocked = 0;
    // Divides a row by the reference and applies a channel's calibration curves (display lock held).
    void ApplyReferenceCurve(float* row, int length);
    void ApplyCalibrationCurves(int channel, float* row, int length);

    // Per-channel peak of the last power spectrum: bin, value and the phase of that bin.
    struct PeakRecord
    {
        int index = 0;
        double value = 0.0;
        double phase = 0.0;
    };
    std::array<PeakRecord, kMaxChannels> m_peaks{};
    double m_dFrequencyEstimate = 0.0;
    // Phase of input channel 1 less that of channel 2 (degrees) at the given frequency (Hz), from
    // the newest analysed block; a tracking measurement sets the frequency to its generator's.
    std::atomic<double> m_dPhaseDifferenceFrequency{1000.0};
    std::atomic<double> m_dPhaseDifference{0.0};
    // Third-octave levels (dB) of each channel's display row and the overall level.
    std::array<std::array<float, 30>, kMaxChannels> m_bandLevels{};
    std::array<double, kMaxChannels> m_dBandOverall{};
    // Loudness of the first channel's third-octave levels (dB SPL once calibrated), computed on every
    // published block while either flag is on: the total in sone, the specific loudness over bark
    // and the A-weighted level. Written by the analysis thread under the display lock; the windows
    // read them. The flags and the display range (dB) are the windows'.
    // The 3D waterfall: on while the live spectrum feeds the 3D window; the ranges of its time-signal
    // feed (level in dB, frequency in Hz). The style word is the first report word of the stored block.
    int m_b3DWaterfall = 0;
    double m_dWaterfallYMin = -90.0;
    double m_dWaterfallYMax = 0.0;
    double m_dWaterfallXMin = 20.0;
    double m_dWaterfallXMax = 20000.0;
    int m_bWaterfallLogX = 1;
    static constexpr int k3dStyleWord = 0;
    std::uint32_t Get3dStyleWord() const
    {
        return static_cast<std::uint32_t>(m_stored.reportWords[k3dStyleWord]);
    }
    void Set3dStyleWord(std::uint32_t word)
    {
        m_stored.reportWords[k3dStyleWord] = static_cast<std::int32_t>(word);
    }
    int m_bLoudness = 0;
    int m_bSpecificLoudness = 0;
    double m_dLoudnessRangeMin = 0.0;
    double m_dLoudnessRangeMax = 130.0;
    // The third-octave levels behind them: the bank's last complete interval of one FFT length,
    // measured with the loudness procedure's band filters (fed on the input path, configured at open).
    CLoudnessFilterBank m_loudnessBank;
    std::array<float, kLoudnessBandCount> m_loudnessBandLevels{};
    std::array<float, kLoudnessPatternLength> m_specificLoudness{};
    float m_fLoudness = 0.0f;
    float m_fLoudnessALevel = 0.0f;
    CWeightingTable m_weighting;
    CMlsTransform m_mls;
    // Chirp excitation: the logarithmic sweep of one period (MLS length + 1 samples, made at the first
    // open that needs it) and its deconvolving spectrum, prepared at every open.
    std::unique_ptr<CLogSweep> m_chirpSweep;
    std::vector<float> m_chirpSpectrum;
    // The band analyser of each analysis channel (fed by the conditioning on the delivering thread;
    // the windows read its meters without a lock) and the longest interval its level output steps by
    // (the level monitor's averaging time is cut into whole steps of at most this).
    // They cost more than the rest of the intake, so they run only while something shows their
    // results: a band display or the level monitor.
    std::array<std::unique_ptr<CBandAnalyzer>, kMaxChannels> m_bandAnalyzers;
    // The live speech-intelligibility analysis of the first channel (fed with every analysis block
    // while it runs) and the noise recording it can mix in (declared first: the analyser closes it).
    CStipaNoiseFile m_stipaNoise;
    CStipaAnalyzer m_stipa;
    // The voice range profile, fed with every published spectrum and its time signal while the view
    // has it active.
    CPhonetogram m_phonetogram;
    // The plug-in chain every delivered block passes first, prepared at each open for the rate and
    // the staging block.
    CVstChain m_vstChain;
    double m_dBandTimeConstant = 0.125;
    bool BandAnalyzersShown() const { return m_nBandAnalyzerMode != 0 || m_nLevelMonitorMode != 0; }
    bool BandAnalyzersInUse() const;
    // Whether channel c's analyser is fed by the intake: while the bands are shown, while its logging
    // run is active, and for the first channel while a window reads it.
    bool BandAnalyzerFed(int c) const;
    std::atomic<int> m_nFirstAnalyzerReaders{0};
    std::array<CLevelLoggerPort*, kMaxChannels> m_levelLoggers{};
    // The level monitor and, per analysis channel, the level output of that channel's band analyser
    // (null: no levels) with the interval of its values. The outputs are written on the delivering
    // thread and read under the input lock into m_levelValues (sized at open).
    CLevelMonitor m_levelMonitor;
    std::array<CFloatRingBuffer*, kMaxChannels> m_levelOutputs{};
    double m_dLevelInterval = 0.125;
    static constexpr int kLevelValuesPerStep = 256;
    std::vector<float> m_levelValues;
    // Z, A and C weighting tables of the level monitor, for half the FFT size.
    std::array<CWeightingTable, 3> m_monitorWeightings;
    void UpdateMonitorWeightings();

    // ===== buffers =====
    // Display buffers, channels x FFT size each, written under the display lock and copied into
    // the published snapshots, which are all the windows read.
    std::vector<float> m_spectrumDisplay;
    std::vector<float> m_secondDisplay;
    std::vector<float> m_timeDisplay;
    std::vector<float> m_fourthDisplay;
    std::size_t m_nDisplayCapacity = 0;
    // Sized at open, freed at stop.
    std::vector<float> m_ringStorage;
    AlignedVector<float> m_analysisBlock;
    std::vector<float> m_averageBuffer;
    std::vector<float> m_mlsBuffer;
    AlignedVector<double> m_mlsDoubles;
    std::vector<float> m_windowTable;
    std::vector<float> m_smoothingBuffer;
    // Decay analysis of an impulse response (analyser mode 36): the band filters, the work buffer
    // (sized when the input opens) and the results: per band its centre and decay time (ms), and the
    // broadband decay time (s); -1 where the response's dynamic range does not reach the lower level.
    static constexpr int kMaxDecayBands = 32;  // third-octave bands from the fourth
    static constexpr int kOctaveDecayBands = 8;
    COctaveBandFilter m_decayOctaveFilter;
    CThirdOctaveBandFilter m_decayThirdOctaveFilter;
    std::vector<float> m_decayEnergy;
    std::array<float, kMaxDecayBands> m_afDecayBandFrequencies{};
    std::array<float, kMaxDecayBands> m_afDecayBandTimes{};
    int m_nDecayBandCount = 0;
    double m_dDecayTime = 0.0;
    // The decay time (s) of one response at `rate` by the reverberation properties, extrapolated to
    // the target level; the work buffer holds at least its length (the caller checked) and keeps
    // its decay curve. Band filter: null for the broadband response.
    double AnalyzeDecay(const float* response, int length, int rate, CBandTableFilter* filter);
    void DecayAnalysis(float* rows, int rowCount, int length);
    // The impulse response a measurement window holds (not owned; null: none) and its rate: the decay
    // analysis reads it instead of the display. Changed under the display lock.
    const float* m_pHeldImpulse = nullptr;
    int m_nHeldImpulseLength = 0;
    int m_nHeldImpulseRate = 0;
    // Grows the decay buffers for the decay analysis' longest source (display lock held).
    bool GrowDecayBuffers(std::size_t length);
    std::vector<float> m_workBuffer1;
    std::vector<float> m_workBuffer2;
    CFftWindow m_window;
    std::string m_strWindowName;
    // The window table's mean square (1 for no window): a windowed power spectrum's bins add up to
    // the signal's power times it.
    double m_dWindowPowerGain = 1.0;
    // Generates the window table at the FFT size and type, with its name and mean square.
    void MakeWindowTable();
    CChannelRingBuffer m_ring;

    std::mutex m_inputLock;
    std::mutex m_displayLock;

    // ===== Published results (SoundInDisplay.cpp) =====
    // The windows draw from the latest snapshot without any engine lock; the engine publishes one
    // after each analysis and after anything else that changes the display buffers.
    std::shared_ptr<const DisplaySnapshot> GetDisplaySnapshot() const { return m_displaySnapshots.Latest(); }
    // Copies the display buffers into a new snapshot and publishes it; the display lock is held.
    // Returns the snapshot's number.
    std::int64_t PublishDisplaySnapshot();
    // Records that the display rows and the time signal are now laid out for the current FFT size
    // and display length (after an analysis wrote them, or after they were cleared); the display
    // lock is held.
    void MarkDisplayRowsLaidOut();
    // Multiplies the published spectrum rows by `factor` and publishes them again (a calibration
    // taken while the input stands still). Control side; takes the display lock.
    void ScalePublishedSpectrum(float factor);
    // After a workspace was opened while the input is closed, the rows still hold what was measured
    // before it, at its size or another: they give way to a cleared display of the workspace's
    // layout (the buffers grown to its size), which is published, so that the windows draw that
    // size's axes, markers and readouts on it rather than another run's spectrum or nothing.
    // False when the buffers could not grow (the user was told). Control side, input closed.
    bool LayOutDisplayForSettings();
    CDisplaySnapshotPublisher m_displaySnapshots;
    // The FFT size and row length the display buffers' contents were laid out for, which a
    // workspace or a settings change leaves behind until the next analysis or clearing; the
    // snapshots carry these, not the current settings. Under the display lock.
    int m_nRowsFftSize = 0;
    int m_nRowsLength = 0;
    // The mean square of every analysed block, numbered as its snapshot (a late reader's decay).
    CBlockLevelHistory m_blockLevels;

    // ===== Settings persistence (SoundInSettings.cpp) =====
    // The engine block of a workspace. Words that only other windows interpret are carried here
    // unchanged, so a workspace keeps them across a save.
    static constexpr std::int32_t kEngineBlockVersion = 121929;
    static constexpr int kStoredFilterCount = 10;
    static constexpr int kValueListSize = 256;
    static constexpr int kStoredGenerators = 10;
    struct StoredEngineWords
    {
        std::int32_t viewUpdate1 = 0;
        std::int32_t viewUpdate2 = 0;
        std::int32_t displayOption = 0;
        float inputScale = 1.0f;
        std::int32_t acquisition = 1;
        std::int32_t referenceCurveOption = 0;
        std::string referenceCurveFile;
        std::int32_t analyzerOption = 0;
        std::array<std::int32_t, 2> analyzerModeFlags{};
        std::int32_t pluginDevice = 0;
        std::array<std::int32_t, 2> dualPlot{};
        std::int32_t reservedEngine = 0;
        double impedanceReference = 0.0;
        std::int32_t displayWord = 1;
        std::int32_t conditioning = 0;
        std::array<std::int32_t, 2> equalizer{};
        std::vector<CDesignedFilterSettings> filters =
            std::vector<CDesignedFilterSettings>(kStoredFilterCount * kMaxChannels);
        // The program's one record of the tracking sweeps.
        TrackingSweepSettings sweep;
        std::int32_t analyzerModeWord = 0;
        std::int32_t valueListInUse = 0;
        std::int32_t valueListCount = 0;
        std::array<double, kValueListSize> valueList{};
        std::array<double, 2> dataLogger{10.0, 0.5};
        std::array<std::int32_t, 6> conditioningOptions{0, 20, 0, 0, 5, 0};
        // [0] the 3D style word (0x640000C2: 100 rows, JET surface, solid surface, grid).
        std::array<std::int32_t, 4> reportWords{1677721794, 0, 0, 0};
        std::int32_t analyzerModeFlag = 0;
        std::int32_t waveResolution = 16;
        std::array<CSigGen_settings, kStoredGenerators> generators;
        std::int32_t generatorProgramRunning = 0;
    };
    StoredEngineWords m_stored;
    CGeneratorMatrix m_generatorMatrix;
    // The external generator instrument (present only with its bridge library in the program folder;
    // the automated measurements set frequency and amplitude through it).
    CExtGeneratorDevice m_extGenerator;
    // The result block the parameter windows read (user-interface thread; the measurement window
    // fills it after each display refresh).
    CParamResults m_ParamResults;
    // The link to the generator program; saving a workspace asks it to save its settings next to
    // the workspace file, loading asks it to load them (the document names the file first).
    CGeneratorLink m_generatorLink;
    std::filesystem::path m_workspacePath;
    // The records that the block holds but that live above the engine (axis presets, colour scheme,
    // curve styles, channel records). The document sets them; unset, their place stays empty.
    // Loading reads them aside; the commit takes them over once the whole block was read.
    std::function<void(CArchive&)> m_serializeOwnedObjects;
    std::function<void()> m_commitOwnedObjects;
    // Each analysis channel's sample operation, in the channel records that live above the engine
    // (the document points them here; null: none). Applied to every analysis block.
    std::array<const DspOperation*, kMaxChannels> m_channelOperations{};
    // The two pulse histograms (first and second input channel) with their stored settings; fed while
    // the first one is enabled, reset at every open.
    std::array<CHistogram, 2> m_histograms;
    // Stores or loads the engine block. Loading reads the whole block first and changes nothing
    // when it fails (ArchiveError; BadIndex for a block that is not ours).
    void Serialize(CArchive& ar);
    // Reads the engine's settings from an INI file ("default.cal", a new workspace's settings);
    // missing keys keep the current values, values out of range are ignored. Returns 0.
    int LoadSettings(const std::string& path);
    // Sends generator 0's record with the command (save or load the ".sgs" file named after the
    // workspace) to the generator program; true when its window was found (or, with start, after
    // starting it). Nothing happens without a workspace path.
    bool RequestGeneratorProgram(std::int32_t command, bool start);
    // The capture devices' names that LoadSettings matched "Capture Device Name" against.
    std::vector<std::string> m_waveInDeviceNames;

    // ===== Generators (SoundInGenerators.cpp) =====
    // Generators 0..9 belong to the ten generator panels, 10 is the "Test signal" panel's and 11
    // the test signal's own. All are created with the engine and live as long as it does; the
    // matrix routes 0..10, the link reaches all twelve.
    static constexpr int kGeneratorCount = CGeneratorLink::kGeneratorSlots;
    static constexpr int kPanelGenerators = CGeneratorLink::kPanelGenerators;
    static constexpr int kTestSignalPanel = 10;
    static constexpr int kGeneratorRate = 44100;
    static constexpr int kGeneratorSignificantBits = 24;
    CGenerator* GetGenerator(int index) const;
    // The engine's own generator record: what a reset gives both programs' generators.
    CSigGen_settings m_generatorSettings;
    // Resets the generators of the engine and, with `includeProgram`, of a running generator
    // program (a new or closed workspace); the panels are refreshed. At exit the program keeps
    // its settings: it saves them itself.
    void ResetGenerators(std::uint64_t mainWindow = 0, bool includeProgram = true);
    // Hands a generator change to the generator program, starting it when it is missing, and
    // applies it to the engine's generators. In input mode 5, where the engine's own generators
    // play, no program is started; one that runs is still told.
    void SendGeneratorSettings(CSigGen_settings& record, std::uint64_t wParam);
    // Finds the generator program's window and, with `start`, starts the program when it is
    // missing; the link is brought up to the engine's input mode, rate and program folder first.
    // In input mode 5 the engine's own generators play: true without starting anything (the window
    // of a running program is still looked up).
    bool FindOrStartGeneratorProgram(bool start);
    // With MLS mode on, tells a running generator program (it is not started) to play the
    // excitation that the analysis expects: with chirp excitation the chirp of MLS length + 1
    // samples between the chirp frequencies (command 8 with the refresh bit), else the sequence of
    // MLS length (command 3 with the refresh bit); the engine's generators take it too. The record
    // keeps the level of the engine's own generator record. False when MLS mode is off.
    bool SendExcitationToGeneratorProgram();
    // Takes note of the MLS length the first generator plays (for the analysis, which refuses a
    // response measured with another sequence) and tells the user once when it differs from the
    // measurement's while MLS measurement is on. Control thread; called after every change that
    // goes through the first generator's panel or the link.
    void NoteExcitation();
    // The MLS length the first generator plays, 0 while it plays no MLS.
    std::atomic<int> m_nExcitationMlsLength{0};
    // Gives generators 0..9 the records that the last loaded workspace held (the document calls it
    // once the whole file has loaded).
    void ApplyStoredGenerators();
    // The ASIO menu: shows generator panel `index` (0..9 "ASIO Generator #n", 10 "Test signal"),
    // opening the input first when the panels have no windows yet. Other indices do nothing.
    void OnShowAsioGenerator(int index);
    static std::string GeneratorPanelTitle(int index);

    // ===== Input plug-ins (SoundInPlugins.cpp) =====
    // Input mode 5 binds the ASIO plug-in "Ninvaro.so" and plays the engine's generators through
    // its outputs; input mode 4 binds the generic input library (m_strInputLibrary, a ".dll" name
    // read from old settings loads the ".so" of that name). Both are loaded from m_pluginFolder
    // (the program folder unless set) and share m_inputDllConfig. User-interface thread, except
    // AsioOutputCallback, which the plug-in calls on the driver's thread.
    static constexpr const char* kAsioPluginFile = "Ninvaro.so";
    static constexpr int kPluginMinMajor = 1;
    static constexpr int kPluginMinMinor = 28;
    // The most frames one output callback renders; a longer period plays silence.
    static constexpr int kPluginRenderFrames = CGenerator::kWorkBufferWords;
    static constexpr int kPluginRenderChannels = 2;
    std::filesystem::path m_pluginFolder;
    InputDllConfig m_inputDllConfig;
    CInputPluginLibrary m_asioPlugin;
    CInputPluginLibrary m_inputLibrary;
    int m_nPluginOutputChannels = 0;
    // 1 bound and opened, 0 refused (outdated, or the device did not open), -1 not loadable.
    int BindAsioPlugin();
    // The block's matrices: each analysis channel's source channel and one output per channel. The
    // ASIO plug-in keeps what it is handed as its own settings.
    void FillPluginMatrices(InputDllConfig& block) const;
    // Sets the generators up for the plug-in's output callback at the engine's rate (32-bit
    // output) and sizes their render area. False, told to the user, when memory cannot be had.
    bool PrepareGeneratorRenders();
    int StartAsioPlugin();
    int StopAsioPlugin();
    int CloseAsioPlugin();
    // ASIO > Configure: stops the input, binds the plug-in, runs its settings dialog, closes it.
    int OnConfigureAsio(std::uint64_t argument);
    int BindInputDll();
    // The file the generic input library is loaded from: the stored name as this system's library
    // file in the plug-in folder.
    std::string InputLibraryPath() const;
    int StartInputDll();
    void CloseInputDll();
    void ResumeInputDll();
    void PauseInputDll();
    int ConfigureInputDll(std::uint64_t argument);
    // Renders the generators and mixes them through the generator matrix into frames x output
    // channels int32 samples (channel k at k x frames); context is the engine.
    static int AsioOutputCallback(std::int32_t* out, int frames, void* context);
    // Where the first generator stands in the excitation at the start of a period, and the
    // excitation's period; period 0 when it plays none (or is off).
    struct ExcitationPlace
    {
        int place = -1;
        int period = 0;
    };
    static ExcitationPlace GetExcitationPlace(const CGenerator& generator);
    // Why the last plug-in open failed ("" when it did not).
    const std::string& GetPluginFailure() const { return m_strPluginFailure; }

    // ===== The loop's latency (SoundInLatency.cpp) =====
    // In input mode 5 the engine's own first generator plays the excitation on the input's sample
    // clock: the output callback notes where in its sequence (or sweep) the generator stands at the
    // start of each period, and the input of the same period ties that place to the ring's frame
    // total. An MLS or chirp analysis then knows at which place of the excitation its block began,
    // and the first channel's peak gives the latency of the loop: from a sample leaving the outputs
    // to its arrival at the inputs, whatever the display's lead before the peak. Elsewhere (a
    // generator program on another clock) the latency is unknown.
    // Seconds; CParamResults::kNotAvailable while unknown. Any thread.
    double GetLoopLatency() const;
    // The same in frames; -1 while unknown.
    std::int64_t GetLoopLatencyFrames() const { return m_nLoopLatencyFrames.load(); }
    // The delay of the second analysis channel's impulse behind the first's in an MLS or chirp
    // analysis of two channels (a reference input and a measured one): known on every input,
    // whatever clock the excitation plays on. Negative when the second leads; within half an
    // excitation period. Seconds; CParamResults::kNotAvailable while unknown. Any thread.
    double GetChannelDelay() const;

protected:
    // Conditions the analysis channels of a block in place (the per-channel filters); the base
    // leaves the block as it is.
    virtual void ConditionChannels(float* rows, int rowStride, int frames);
    // Copies the published result into the spectrum display buffer (display lock held): `length`
    // values of `channels` rows from `source` (row c at c x sourceStride), each times `factor`.
    // Counts that do not fit the buffer or the source are cut to what fits.
    void PublishRows(const float* source, std::size_t sourceSize, int sourceStride, int length,
                     double factor);
    void AddToAverage(const float* source, int sourceStride, int length, double factor, double weight);
    void Correlate(float* block, int stride, int channels);
    // Fades the tail of an aligned response row of n points (the peak at `peak`) with the second
    // half of the window table, from the row's middle on or, with the peak past the first quarter,
    // from halfway between the peak and the row's end.
    void FadeResponseTail(float* row, int n, int peak);
    // Turns the circular correlation of one MLS period into the impulse response itself (length L):
    // the floor common to all lags is taken out. The scratch holds at least L values.
    static void RemoveMlsFloor(float* response, int length, std::span<double> scratch);
    void Publish(const float* source, std::size_t sourceSize, int sourceStride, double factor);

private:
    // The generator's MLS length last told as differing from the measurement's (0: none told).
    int m_nMismatchTold = 0;
    // The free filters last told as unusable at a rate, and that rate (control side): an open at a
    // rate that cannot carry a switched-on filter tells the user once, not at every restart.
    std::uint32_t m_nUnusableFiltersTold = 0;
    int m_nUnusableFiltersRate = 0;
    void TellUnusableFilters();

    int AnalyzeFftBlockGuarded();
    void AppendDump(const char* name, const float* values, std::size_t count);
    void ProcessStagedBlock(int frames);
    // Splits interleaved frames (stride samples each) into the staging rows piece by piece and
    // hands each piece on: toFloat converts a sample, sourceOf(channel, sourceInTurn, channels,
    // stride) picks the frame's sample for an analysis channel (outside the frame: silence).
    template <typename Sample, typename ToFloat, typename SourceOf>
    void DeinterleaveBlock(const Sample* block, std::size_t count, int stride, ToFloat toFloat,
                           SourceOf sourceOf);
    void CollectBlock(float* rows, int frames);
    void ResetTriggerLocked();
    void ResetStatisticsLocked();
    // The averages, block statistics and display average (analysis thread, or with no analysis
    // thread running).
    void ClearAnalysisResults();
    int FrameStride(bool pcm16) const;
    bool ClaimIntake(bool honourStop = true);
    void ReleaseIntake();
    void AnalysisThread();
    void StopAnalysisThread();
    void CloseSource();
    void FreeOpenBuffers();
    // The sweep and its deconvolving spectrum for a period of `length` samples (open, control side).
    bool PrepareChirp(int length);
    // The chirp's lowest frequency for a period of `period` samples: the setting, or the period's
    // lowest bin when the setting is 0 (the analysis and the generator play the same sweep).
    double ChirpStartFrequency(int period) const;
    // The impulse response of one recorded sweep period (analysis thread; no allocation).
    void DeconvolveChirp(const float* recorded, float* response, int length);
    bool GrowDisplayBuffers(const char* where);
    // Zeroes the four display buffers, marks them laid out for the current size and publishes
    // them; the display lock is held.
    void ClearDisplayLocked();
    void CreateGenerators();
    void ReinitGenerators();
    void PrepareGeneratorLink();
    std::array<std::unique_ptr<CGenerator>, kGeneratorCount> m_generators;
    std::string PluginPath(const std::string& file) const;
    std::vector<std::int32_t> m_pluginRenders;  // kGeneratorCount x channels x frames, made at bind
    // The plug-in's blocks on their way from its real-time thread to the intake; runs while an
    // input of the plug-in modes is open.
    std::unique_ptr<CPluginBlockQueue> m_pluginBlocks;
    std::string m_strPluginFailure;
    // Driver thread only: the output callback's note for the input of the same period.
    ExcitationPlace m_periodExcitation;
    // Period << 32 | the ring frame total (modulo the period) at which the excitation stood at its
    // place 0; 0 while unknown. Input thread writes, analysis thread reads.
    std::atomic<std::uint64_t> m_nExcitationOrigin{0};
    std::atomic<std::int64_t> m_nLoopLatencyFrames{-1};
    // Frames of GetChannelDelay; kUnknownChannelDelay while unknown. Analysis thread writes.
    static constexpr std::int64_t kUnknownChannelDelay = INT64_MIN;
    std::atomic<std::int64_t> m_nChannelDelayFrames{kUnknownChannelDelay};
    // The device's loss: 1 told (device thread), 2 handled (control thread); 0 after each open.
    std::atomic<int> m_nInputLost{0};
    char m_szLostReason[256] = {};  // written before m_nInputLost becomes 1
    // Input thread: ties the excitation's place in a period to the ring's frame total before that
    // period's input is collected.
    void NoteExcitationOrigin(ExcitationPlace excitation);
    // Analysis thread: the loop's latency from the first channel's peak in a block that began at
    // ring frame total `blockStart`, for an excitation of `period` samples.
    void UpdateLoopLatency(std::int64_t blockStart, int period, int peak);
    int NextDitherValue();
    void Fail(const std::string& text);

    // Every notification passes the gate, which keeps back messages raised under m_controlLock.
    CHeldNotifications m_heldNotifications;
    CEngineNotifications* m_pNotifications = &m_heldNotifications;
    std::array<std::unique_ptr<CInputDevice>, kInputModeCount> m_devices;
    int OpenInputLocked();
    bool m_bFallbackPending = false;
    bool m_bInputFallback = false;
    bool m_bFallbackReported = false;
    std::string m_strFallbackReason;
    CInputDevice* m_pActiveDevice = nullptr;

    std::mutex m_controlLock;  // one lifecycle operation at a time
    // m_controlLock taken for a scope; the messages raised meanwhile are shown once it is released.
    class CControlLock
    {
    public:
        explicit CControlLock(CSoundIn& engine) : m_engine(engine)
        {
            m_engine.m_controlLock.lock();
            m_engine.m_heldNotifications.Hold();
        }
        ~CControlLock()
        {
            m_engine.m_heldNotifications.EndHold();
            m_engine.m_controlLock.unlock();
            m_engine.m_heldNotifications.ShowHeld();
        }
        CControlLock(const CControlLock&) = delete;
        CControlLock& operator=(const CControlLock&) = delete;

    private:
        CSoundIn& m_engine;
    };
    platform::Event m_analysisEvent;
    std::thread m_analysisThread;
    std::atomic<bool> m_bClearAverages{false};
    std::atomic<int> m_nPendingBlocks{0};  // completed blocks not yet analysed (intake adds)  // the analysis
                                           // thread clears its averages first

    struct FileCloser
    {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> m_replayFile;  // "datain" while replay is on

    // The recorder's flag and its interleaving buffer (sized at StartRecording). The intake hands
    // the interleaved frames to m_recordQueue, whose writer thread writes them to m_recorder.
    std::atomic<int> m_bRecordingInput{0};
    std::unique_ptr<CRecordingQueue> m_recordQueue;
    std::atomic<std::int64_t> m_nRecordedFrames{0};
    std::vector<float> m_recordFrames;
    void RecordStaged(const float* rows, int frames);
    std::unique_ptr<float[]> m_staging;  // analysis channels x kStagingFrames, channel c at row c
    std::size_t m_nStagingCapacity = 0;
    // The resampler hook: one converter per analysis channel (kept across opens, so the stream
    // joins; all of them see the same calls and stay in step) and their output rows, shaped as the
    // staging area. Sized by OpenInput when the resampler is on.
    std::vector<std::unique_ptr<CSampleRateConverter>> m_converters;
    std::unique_ptr<float[]> m_resampled;
    std::size_t m_nResampledCapacity = 0;
    // Converts the staged block of every analysis channel and collects the outputs.
    void ResampleAndCollect(int frames);
    // Collects rows (of kStagingFrames) moved by the sample shift while "sync" is on.
    void ShiftAndCollect(float* rows, int frames);
    CSampleShift m_sampleShift;  // intake thread; reset when the input opens
    std::uint32_t m_nDitherSeed = 1;
    int m_nAnalysisGuard = 0;  // analysis thread only
    // The ring's frame total at the end of the block in analysis (analysis thread only).
    std::int64_t m_nAnalysedBlockEnd = -1;

    // --- directivity measurement ---
public:
    // The program's turntable, made on first use (the manual device, or a stepper on the first
    // parallel port); stopped and destroyed with the engine.
    CTurntable& Turntable();
    // Puts another turntable in place before the first use (a simulated one in tests); false
    // once the turntable was made.
    bool InstallTurntable(std::unique_ptr<CTurntable> turntable);

private:
    std::once_flag m_turntableOnce;
    std::unique_ptr<CTurntable> m_pTurntable;

    // --- generator switches of unattended measurements ---
public:
    // Hands a generator change (the output switch above all) to the generator program only when it
    // runs and answers - it is not started for it - and always applies it to the engine's own
    // generators, so that a mute silences the engine's output whatever the program does.
    void SendGeneratorSettingsToRunningProgram(CSigGen_settings& record, std::uint64_t wParam);

private:
    // Both of the above: with `startProgram` a missing program is started first.
    void SendGeneratorSettingsTo(CSigGen_settings& record, std::uint64_t wParam, bool startProgram);
};
