// One signal generator: holds a CSigGen_settings record and turns it into blocks of 32-bit integer
// samples (sine, rectangular, triangular, white, pink and Gaussian noise, MLS, sine sweeps and chirps),
// shaped by the burst generator, a DC offset, amplitude or frequency modulation, fades and level ramps.
//
// Threads:
// - User-interface thread: the constructor, Init, ApplySettings, SetSettings, PublishSettings,
//   SetLevel, StartFade, RampLevel, the filters' setters, SetNotifications, every write to
//   m_settings and to the output format (m_channels, m_32bitOutput, m_significantBits,
//   m_byteOrder). It never touches what the rendering thread renders from: each change ends in a
//   new CGeneratorSnapshot (settings, format, prepared values, tables, commands), handed over
//   through one atomic pointer; a caller that writes a field itself hands it over with
//   ApplySettings or PublishSettings. Snapshots the rendering thread has left are freed here.
// - Rendering thread (the audio driver's or the refill thread): Synthesize, Render, Render16, Fill.
//   At the start of a block it takes the newest snapshot, carries out the commands given since the
//   last one, and renders from it. It allocates nothing, takes no lock and never waits; it owns the
//   phases, counters, filter states and statistics below, which the user-interface thread writes
//   only in Init (before any block renders). Until the first snapshot a block leaves its target
//   untouched.
#pragma once

#include "dsp/DesignedFilter.h"
#include "dsp/MlsTransform.h"
#include "dsp/RiaaFilter.h"
#include "dsp/SweepSynthesis.h"
#include "engine/AudioFileReader.h"
#include "engine/EngineNotifications.h"
#include "engine/GeneratorSnapshot.h"
#include "engine/SigGenSettings.h"
#include "engine/VstChain.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Samples of `value` in `unit`: 0 samples, 1 ms, 2 seconds, 3 minutes, 4 hours, 5 days; any other
// unit counts as seconds. The caller truncates.
double TimeToSamples(double value, int unit, double sampleRate);

// The pink noise's uniform source: the 15-bit linear congruential generator of the C runtime the
// stored settings come from (0..32767, seed 1), process-wide like that runtime's rand.
void SeedPinkNoiseRandom(std::uint32_t seed);
int NextPinkNoiseRandom();

class CGenerator
{
public:
    static constexpr int kWorkBufferWords = 16384;
    // Full scale of the synthesis: (2^31 - 1) x 0.9999.
    static constexpr double kSynthesisFullScale = 2147268898.6353;
    static constexpr int kMaxLogSweepSegments = 4096;
    static constexpr double kRectangularFactor = 0.99999;
    static constexpr double kPinkNoiseFactor = 0.171;
    // Standard deviation of the Gaussian noise relative to the amplitude; it is clipped at 5 sigma.
    static constexpr double kGaussDeviation = 0.2;
    // A fade changes the level by this much over its length.
    static constexpr double kFadeRangeDb = 50.0;

    CGenerator();
    virtual ~CGenerator();
    CGenerator(const CGenerator&) = delete;
    CGenerator& operator=(const CGenerator&) = delete;

    // Defaults of the settings and of the run-time state (see the member comments).
    void Init();
    // Prepares the run-time state from m_settings after any change of it and hands it to the
    // rendering thread. The settings are first held to their valid ranges
    // (CSigGen_settings::ClampToValidRanges).
    void ApplySettings();
    // Hands the record as it stands, with the values ApplySettings last prepared, to the rendering
    // thread: for a change that needs no preparation (a switch, the mute, the polarity).
    void PublishSettings();
    // Copies the exchanged fields of a record in (CSigGen_settings::Copy) and holds them to their
    // ranges; the caller applies them.
    void SetSettings(const CSigGen_settings& settings);
    void GetSettings(CSigGen_settings& settings) const;
    // Opens the file and plays it in the wave-file mode (fades from the record); false, with
    // nothing changed, when it does not open.
    bool PlayWaveFile(const std::string& path);

    // Fills count samples with the waveform and its modulations (values in units of the integer full
    // scale). Rendering thread. Before the first snapshot the target stays untouched.
    void Synthesize(std::int32_t* target, int count);
    void Synthesize(std::span<std::int32_t> target)
    {
        Synthesize(target.data(), static_cast<int>(target.size()));
    }

    // Linear output gain: level x attenuators in circuit x calibration x output on.
    double GetOutputGain() const;
    // The same of any record, without the output switch.
    static double LevelGain(const CSigGen_settings& settings);
    // CSigGen_settings::SetLevel, then the pending ramp is cleared and the balance gains recomputed.
    void SetLevel(double level);
    // Positive seconds fade in (switching the output on), negative fade out; the level changes by
    // 50 dB over the fade. The record's switch changes at once; the output sounds until a fade out
    // has ended. A fade shorter than one sample acts at once.
    void StartFade(double seconds);
    // Changes the level smoothly to `target` over `seconds` while the output is on; the record takes
    // the target at once, the attenuator switches and the balance stay in circuit until the ramp
    // has sounded to its end.
    void RampLevel(double target, double seconds);
    // Once the rendering thread has played the last ramp to its end (and no level was set since),
    // sets the level as SetLevel does: the attenuators out and the balance centred, the output
    // switch as it is. True when it did; the caller shows the record again. User-interface thread.
    bool CompleteLevelRamp();
    // Holds a balance close to the middle at the middle and hands the record over: the channel
    // gains (BalanceGain) reach the rendering thread with it.
    void ComputeBalanceGains();
    // The gain of output channel 0 or 1 from the record's balance and polarity switch.
    static double BalanceGain(const CSigGen_settings& settings, int channel);
    double BalanceGain(int channel) const { return BalanceGain(m_settings, channel); }
    // What ApplySettings prepared last (user-interface thread); the snapshots share it.
    const CGeneratorPrepared& Prepared() const { return *m_prepared; }
    // The per-channel integer factors (always 1).
    void InitChannelFactors();

    // Where ApplySettings reports a wave file it cannot open (a message box on the user-interface
    // thread); none by default.
    void SetNotifications(CEngineNotifications* notifications);

    // Whether a record has been handed to the rendering thread (user-interface thread).
    bool IsReady() const { return m_serial > 0; }

    // Output stage (GeneratorOutput.cpp). Rendering thread: Fill, Render, Render16, ApplyEffects and
    // the statistics. User-interface thread: AdjustCrestFactor and ApplySettingsCommand.
    static constexpr int kDelayMask = kWorkBufferWords - 1;
    static constexpr int kStatisticsWindow = 8192;
    static constexpr int kRender16MaxSamples = 65536;

    // Forwards to Render; the third argument is not used.
    virtual int Fill(void* buffer, int bytes, int unused);
    // Interleaved output of bytes / channels / sample size frames (at most kWorkBufferWords; a
    // larger request renders that many and leaves the rest of the buffer alone). Returns bytes.
    // While the generator is not ready the buffer stays untouched.
    int Render(void* buffer, int bytes);
    // The high 16 bits of count synthesised samples; more than kRender16MaxSamples renders nothing.
    void Render16(std::int16_t* target, int count);
    bool HasEffects() const;
    void ApplyEffects(float* block, int count);
    void ResetStatistics();
    void UpdateStatistics(const float* block, int count);
    // The distortion drive that brings the crest factor to target; -1.0 for a target <= 1.0, minus
    // the undistorted crest factor when the target is not below it.
    double AdjustCrestFactor(double target);
    // Takes the fields that the record's command selects and applies them.
    void ApplySettingsCommand(const CSigGen_settings& record);

    // Output effects, set on the user-interface thread.
    // Takes a free filter: an enabled design is made at the generator's rate first, and one that the
    // designer refuses or that is unstable there (a pole on or outside the unit circle) is not
    // taken: the previous filter plays on, the record keeps its settings and the result is false (the
    // caller tells the user). A taken filter goes into the record and reaches the rendering thread at
    // its next block. SetSettings and a change of rate check the same way and tell the notifications.
    bool SetFreeFilter(const CDesignedFilterSettings& settings);
    bool IsFreeFilterOn() const { return m_playingFilter.m_bEnabled != 0; }
    // The RIAA filter's switches; it reloads with the next block.
    void SetRiaaFilter(bool enable, bool inverse);
    // Samples that the output stage had to limit to full scale (or that were not numbers) since Init.
    long GetClippedSamples() const { return m_nClippedSamples.load(std::memory_order_relaxed); }
    // Tells the user once, through the notifications, that samples were limited; later calls say
    // nothing. User-interface thread (the panel's timer).
    void ReportClipping();
    // What the user is told about a refused filter and about limited samples.
    static std::string UnstableFilterMessage(double sampleRate);
    static std::string ClippingMessage(long samples);

    // Effects, as the user-interface thread sets them: the free filter's switch follows the taken
    // design, the RIAA filter's m_filter holds its switches. The rendering thread runs filters of
    // its own, handed their settings through the snapshots.
    CDesignedFilter m_freeFilter;
    CRiaaFilter m_riaaFilter;
    // The output's plug-in chain. The user-interface thread loads, enables and prepares its slots
    // (for the generator's rate and blocks of up to kWorkBufferWords frames); the rendering thread
    // only runs it.
    CVstChain m_vstChain;
    // Statistics of the effects output: per block in sample units, per window as fractions of full
    // scale. Written by the rendering thread; the results are atomic, so that a panel reads them
    // while blocks render. m_statisticsOn and m_statisticsWindow are set while no block renders.
    bool m_statisticsOn = false;
    int m_statisticsWindow = kStatisticsWindow;
    int m_statisticsCounter = kStatisticsWindow;
    std::atomic<double> m_blockPeak{0.0};
    std::atomic<double> m_blockRms{0.0};
    std::atomic<double> m_blockCrest{0.0};
    std::atomic<double> m_windowPeak{0.0};
    std::atomic<double> m_windowMin{0.0};
    std::atomic<double> m_windowMax{0.0};
    std::atomic<double> m_windowRms{0.0};
    std::atomic<double> m_windowCrest{0.0};
    double m_sumSquares = 0.0;
    double m_runningMin = 1e100;
    double m_runningMax = -1e100;
    double m_runningPeak = 0.0;
    // Delay ring write position (frames).
    std::uint32_t m_ringPosition = 0;

    // The user-interface thread's record.
    CSigGen_settings m_settings;

    // Output format (handed over in the snapshots).
    int m_channels = 2;
    int m_32bitOutput = 0;
    int m_significantBits = 16;
    int m_byteOrder = 0;
    double m_fullScale = kSynthesisFullScale;  // the rendering thread's
    double m_rectangularFactor = kRectangularFactor;
    double m_pinkFactor = kPinkNoiseFactor;
    std::array<int, 2> m_channelFactors = {1, 1};

    // The rendering thread's state.
    // Oscillator: rotator state.
    double m_rotCos = 0.0;
    double m_rotSin = 1.0;

    // Triangle.
    double m_triValue = 0.0;
    double m_triSlope = 1.0;

    // Table positions.
    int m_mlsIndex = 0;
    int m_chirpIndex = 0;

    // Burst.
    std::int64_t m_burstRemaining = 0;
    int m_burstPhase = 1;  // 1 on, 0 off

    // Sweep.
    double m_sweepStepCos = 1.0;
    double m_sweepStepSin = 0.0;
    std::int64_t m_sweepCounter = 0;
    int m_segmentIndex = 0;
    std::int64_t m_segmentCounter = 0;

    // Pink noise filter states.
    std::array<float, 7> m_pink{};

    // Modulation phases (radians).
    double m_fmPhase = 0.0;
    double m_amPhase = 0.0;

    // Fade.
    std::int64_t m_fadeCounter = 0;
    double m_fadeFactor = 1.0;
    double m_fadeGain = 1.0;

    // Level ramp.
    std::int64_t m_rampCounter = 0;
    double m_rampFactor = 1.0;
    double m_rampGain = 1.0;
    // The command of the ramp that plays, and of the last one played to its end (read by the
    // user-interface thread in CompleteLevelRamp).
    std::uint64_t m_playingRamp = 0;
    std::atomic<std::uint64_t> m_rampEnded{0};

    // Work buffers of the output stage (work block, float block, effects copy, delay ring).
    std::vector<std::int32_t> m_workBlock;
    std::vector<float> m_floatBlock;
    std::vector<std::int32_t> m_effectsCopy;
    std::vector<std::int32_t> m_delayRing;
    std::vector<std::int32_t> m_render16Block;

private:
    // ApplySettings, with a file already opened for the wave-file mode (or none).
    void PrepareAndPublish(std::shared_ptr<CAudioFileReader> opened);
    void PrepareSweep(CGeneratorPrepared& next, double sampleRate);
    void PrepareBurst(CGeneratorPrepared& next, double sampleRate);
    void SynthesizeBlock(std::int32_t* target, int count);
    void RebuildMlsIfNeeded(CGeneratorPrepared& next);
    void RebuildChirps(CGeneratorPrepared& next);
    // A balance within 0.05 of the middle is the middle.
    void HoldBalanceToMiddle();
    // The rendering thread's phases, envelopes, delay line and statistics back to their start.
    void ResetRenderState();
    // The playing snapshot's gain, 0 while its output is off and no fade out sounds.
    double PlayingGain() const;
    // Rendering thread: takes the newest snapshot, if one came, and carries out its new commands;
    // the one left goes on the chain that the user-interface thread frees. False before the first.
    bool TakeSnapshot();
    void CarryOutCommands(const CGeneratorSnapshot* before, const CGeneratorSnapshot& now);
    void BeginFade(std::int64_t samples);
    void BeginRamp(double fromLevel, std::int64_t samples, std::uint64_t command);
    // User-interface thread: frees the snapshots that the rendering thread has left.
    void FreeRetiredSnapshots();
    // Waveform of one chunk at amplitude A.
    void RenderWaveform(std::int32_t* out, int count, double amplitude, int mode);
    void RenderSweep(std::int32_t* out, int count, double amplitude);
    void ApplyModulationAndEnvelopes(std::int32_t* out, int count);

    void PrepareFilePlayback(CGeneratorPrepared& next, std::shared_ptr<CAudioFileReader> opened);
    // The output stage's part of the constructor and of Init (GeneratorOutput.cpp).
    void ClearEffects();
    void InitOutputStage();
    // Fills the work block with n source samples at the output format's scale.
    void RenderSource(int n, bool bits32, double amplitude);
    // Hands free-filter settings to the rendering thread (user-interface thread).
    void StageFreeFilter(const CDesignedFilterSettings& settings);
    // The effects' part of a block (rendering thread).
    bool HasPlayingEffects(const CGeneratorSnapshot& playing) const;
    void ApplyPlayingEffects(const CGeneratorSnapshot& playing, float* block, int count);
    // Gives the plug-in chain the generator's rate when it changed (user-interface thread).
    void PrepareVstChain();
    // Checks the free filter against a changed rate: one that is unstable there is switched off.
    void CheckFreeFilterRate();

    // What the user-interface side last handed over (the filter that plays).
    CDesignedFilterSettings m_playingFilter;
    double m_dFilterCheckedRate = 0.0;
    std::atomic<long> m_nClippedSamples{0};
    bool m_bClippingReported = false;

    CEngineNotifications m_noNotifications;
    CEngineNotifications* m_pNotifications = &m_noNotifications;

    // What ApplySettings prepared last; replaced whole by each preparation, never changed in place.
    std::shared_ptr<const CGeneratorPrepared> m_prepared;

    // The hand-over. User-interface thread: the serial of the last snapshot and of each command
    // (see CGeneratorSnapshot), the ramp length last asked and the fades not yet taken.
    std::uint64_t m_serial = 0;
    std::uint64_t m_initRestart = 0;
    std::uint64_t m_sweepRestart = 0;
    std::uint64_t m_triangleRestart = 0;
    std::uint64_t m_burstRestart = 0;
    std::uint64_t m_mlsRestart = 0;
    std::uint64_t m_levelSet = 0;
    std::uint64_t m_rampStart = 0;
    std::int64_t m_rampSamples = 0;
    double m_rampFrom = 0.0;
    // The fades asked that the rendering thread may not have taken yet, oldest first.
    std::vector<CGeneratorFade> m_fades;
    std::uint64_t m_freeFilterSet = 0;
    std::uint64_t m_riaaSet = 0;
    // The newest snapshot not yet taken (user-interface thread stores, rendering thread takes), the
    // one that renders (rendering thread only), and the chain of those left behind (rendering
    // thread pushes, user-interface thread takes the whole chain).
    std::atomic<CGeneratorSnapshot*> m_pending{nullptr};
    CGeneratorSnapshot* m_pPlaying = nullptr;
    std::atomic<CGeneratorSnapshot*> m_retired{nullptr};
    // The serial of the snapshot that renders (rendering thread stores, user-interface thread reads).
    std::atomic<std::uint64_t> m_takenSerial{0};
    // The rendering thread's own filters and the output switch a fade out keeps on until its end.
    std::unique_ptr<CDesignedFilter> m_pPlayingFreeFilter;
    std::unique_ptr<CRiaaFilter> m_pPlayingRiaa;
};
