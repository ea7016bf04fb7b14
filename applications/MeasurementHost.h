// The one interface through which an automated measurement script (a measurement wizard, and
// later the sweeps, the production test and the directivity measurement) reaches everything
// outside itself: the measurement window's remote-command senders, its readouts and held impulse,
// the engine's levels and the settings fields that no remote command covers, the generator, the
// prompts and the progress window, the file and shell openers, and the clock.
//
// A script never touches a window, a toolkit object or the engine directly; the measurement
// window implements this interface for real measurements, and the script tests implement it
// with scripted readings, so every check and branch of a script runs without a sound card.
//
// Threads: every member is called on the script's own worker thread. An implementation that
// needs the window's thread (prompts, commands) hands the call over and waits for it, bounded,
// and gives up at once when the script's stop request is set. Members that report success
// return false (or a negative count) when the call did not complete: the window is gone, a stop
// was requested, or the bounded wait ran out.
#pragma once

#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "dsp/RoomAcoustics.h"
#include "engine/SoundIn.h"

class CExtGenerator;
class CSigGen_settings;
struct SweepResultTable;

// The remote commands of a measurement window that scripts send, each run on the window's thread
// and finished when the sender returns. Arguments travel in the order the window's senders take
// them (for example SetXRange: minimum, maximum; GeneratorChirp: length, start, stop).
enum class HostCommand
{
    Stop,
    Start,
    ResetMeasurements,
    SelectSpectrum,
    SelectOscilloscope,
    SelectImpulseResponse,
    GeneratorPinkNoise,
    ResetView,
    SetXLog,
    GeneratorOnOff,  // 1 silences the generator output, 0 lets it sound
    SetHarmonics,
    SetFftSize,
    SetWindowType,
    SetWeighting,
    SetAverage,
    SetChannelMode,
    GeneratorSine,
    SetGeneratorLevel,  // also lets the generator sound
    SetViewMode,
    SetXRange,
    SetYRange,
    GeneratorChirp,
    ClearOverlays,
    YAutoScale,  // returns once the window has scaled (bounded)
    SelectFrequencyResponse,
    SetMlsSize,
    GeneratorMls,          // the sequence length
    SetCalibrationOffset,  // dB; 0 also switches the calibration off
    ShiftCurveTo0dB,       // the frequency at which curve 1 becomes 0 dB
    PlotSweepResults,      // the result type (0 leaves the sweep-result displays)
    PlotHarmonics,
    StartFrequencySweep,  // the remote starters: the remote-sweep flag stands until the sweep ends
    StartLevelSweep,
};

// What a script reads of the window's newest result record for one channel.
struct HostReadout
{
    double peakFrequency = 0.0;  // Hz, the spectral peak
    double thdn = 0.0;           // THD+N as a ratio
};

// One coloured range of a meter's bar (colours as 0x00BBGGRR: 255 red, 65280 green).
struct HostMeterRange
{
    double low = 0.0;
    double high = 0.0;
    std::uint32_t colour = 0;
};

// The set-up of one of the window's two script meters (parameter windows).
struct HostMeterSetup
{
    int parameter = 0;  // 8 "RMS", 2 "THD+N"
    double scaleMin = 0.0;
    double scaleMax = 0.0;
    std::vector<HostMeterRange> ranges;
    int channel = 0;  // the input channel it reads, 0 first
};

// The engine's trigger fields a script writes directly.
struct TriggerFields
{
    double level = 0.0;  // linear threshold
    int runMode = 0;
    int slope = 0;
    int scopeOnly = 0;
    int channel = 0;
    int mode = 3;   // averaged power
    int below = 0;  // trigger when the level falls below the threshold
    int delayFrames = 0;
};

// The MLS and chirp excitation fields.
struct ChirpExcitation
{
    int mlsSize = 0;
    double start = 0.0;
    double stop = 0.0;
    double pregap = 0.0;
    int mlsMode = 0;
    int chirp = 0;
};

// Free filter 1 of input channel 1.
struct FreeFilterSetup
{
    int enabled = 0;
    int type = 1;  // Butterworth
    int order = 4;
    double lowCut = 0.0;
    double highCut = 0.0;
    int stopBand = 0;
    int cascade = 1;
};

// The second-order Butterworth band pass from 10 Hz to 50 kHz that keeps DC and subsonic noise out
// of a script's measurements.
inline FreeFilterSetup FullBandFreeFilter()
{
    FreeFilterSetup filter;
    filter.enabled = 1;
    filter.type = 1;
    filter.order = 2;
    filter.lowCut = 10.0;
    filter.highCut = 50000.0;
    filter.stopBand = 0;
    filter.cascade = 0;
    return filter;
}

// The display state a script changes for its pictures and restores at its end.
struct HostDisplayState
{
    int colourMode = 0;
    int plotOption = 0;
};

// How a message box looks.
enum class PromptIcon
{
    None,
    Information,
    Error,
};

// Whether a message that has to wait its turn is shown now, later or not at all (see TellWhen).
enum class PromptGate
{
    Show,
    Wait,
    Drop,
};

// The outcome of packing a folder.
enum class ArchiveResult
{
    Done,
    ProgramMissing,  // the archiver could not be started
    Failed,          // it ran and reported an error
    TimedOut,        // it did not end within the time given
};

// --- reverberation assistant, loudness and attenuation wizards ---------------------------------
// A generator record reset to its defaults, then these fields (the flag word of the record; -1
// leaves the default).
struct HostGeneratorRecord
{
    int flags = kGenCommandWaveform;
    int mode = -1;            // 0 sine, 4 MLS
    double frequency = -1.0;  // Hz
    int mlsLength = -1;
    int output = -1;  // the field that the on/off sender sets: 1 sounds, 0 silent
};

// The level of one analysed block and the block's number (see BlockLevel).
struct HostBlockLevel
{
    double meanSquare = 0.0;
    long long block = 0;
};

// Levels of the window's newest result record for one channel.
struct HostLevels
{
    double fftPeak = 0.0;   // dB, the spectral peak
    double rms = 0.0;       // dB, the RMS value
    double timePeak = 0.0;  // the engine's time-domain peak (linear)
};

// What the loudness display shows.
struct HostLoudness
{
    double sone = 0.0;
    double dBA = 0.0;
};

// A number asked for in the reference-level dialog (title, label, unit, range).
struct HostValuePrompt
{
    std::string title;
    std::string label;
    std::string unit;
    double minimum = 0.0;
    double maximum = 0.0;
};

// One result type of the window's sweep table: its caption with the unit of the window's plot,
// channel 1's values per point and its name without a unit (a table adds its own units).
struct HostSweepColumn
{
    int type = 0;  // 1 RMS, 5 RMS at the tracking frequency, 2 THD+N, 3 THD
    std::string caption;
    std::vector<double> values;
    std::string name;
};

// The window's sweep table as the quick report tabulates it: the x value of every point (frequency
// or level) and the columns asked for.
struct HostSweepResults
{
    std::vector<double> x;
    std::vector<HostSweepColumn> columns;
};

// The harmonics of the window's newest spectrum for one channel: their RMS values, the channel's
// RMS and the number of harmonics the window's settings ask for.
struct HostHarmonics
{
    std::vector<double> levels;  // harmonic i at (i + 2) times the fundamental
    double rms = 0.0;
    int count = 0;
};

// The tracking sweeps' settings that a script reads.
struct HostSweepSettings
{
    int steps = 0;
    double timePerStepMs = 0.0;
    double levelSweepFrequency = 0.0;  // Hz
};

class CMeasurementHost
{
public:
    virtual ~CMeasurementHost() = default;

    // --- the window's remote commands ----------------------------------------------------------
    virtual bool Command(HostCommand command, double a = 0.0, double b = 0.0, double c = 0.0) = 0;
    // The window's picture saved as a PNG file at path.
    virtual bool Screenshot(const std::string& path) = 0;
    // A curve for overlay slot `slot`: values at x = i x step, its name and the block's second
    // scale value.
    virtual bool AddOverlay(int slot, double step, const std::vector<float>& values, const std::string& name,
                            double scale2) = 0;
    virtual double SampleRate() = 0;

    // --- readouts ------------------------------------------------------------------------------
    // The engine's broadband mean-square level of an input channel (0-based).
    virtual double MeanSquare(int channel) = 0;
    virtual HostReadout Readout(int channel) = 0;
    // The first `count` values of one of the window's curves (fewer when it has fewer).
    virtual std::vector<float> CurveData(int curve, int count) = 0;
    // The first `frames` samples of the engine's current input block of a channel.
    virtual std::vector<float> InputBlock(int channel, int frames) = 0;
    // The room-acoustic results the evaluation of the held impulse filled (record 0 holds the
    // held impulse's channel).
    virtual CRoomAcousticResults RoomAcoustics(int record) = 0;

    // --- the held impulse ----------------------------------------------------------------------
    // The current measurement becomes the held impulse (with the signal type) and is evaluated.
    virtual bool TakeImpulse(int signalType) = 0;
    // The held impulse as a mono WAVE file (a scaled copy; the held impulse keeps its values).
    virtual bool SaveImpulseAsWave(const std::string& path) = 0;
    // The speech-intelligibility section of a report over the held impulse (HTML).
    virtual std::string SpeechIntelligibilityHtml() = 0;

    // --- engine levels and fields ----------------------------------------------------------------
    virtual CSoundIn::ReverbWizardSettings ReverbSettings() = 0;
    // The calibration offset in dB while calibration is on, else 0.
    virtual double CalibrationOffset() = 0;
    // The recorder's bits per sample.
    virtual int RecordBits() = 0;
    // The text with the program's decimal-comma option applied.
    virtual std::string ApplyDecimalComma(const std::string& text) = 0;
    virtual void SetDcBlock(int on) = 0;
    virtual void SetReverbProperties(double startLevel, double stopLevel, double timeWindowMs) = 0;
    virtual void SetFreeFilter(const FreeFilterSetup& filter) = 0;
    virtual HostDisplayState GetDisplayState() = 0;
    virtual void SetDisplayState(const HostDisplayState& state) = 0;
    virtual void SetChirpExcitation(const ChirpExcitation& excitation) = 0;
    virtual void SetMlsMode(int mode) = 0;
    virtual void SetTrigger(const TriggerFields& fields) = 0;
    // The engine's trigger defaults, then "Scope only" 1 and "Run mode" -1.
    virtual void ReleaseTrigger() = 0;
    virtual void ResetTrigger() = 0;
    // 4 once a block was captured.
    virtual int TriggerState() = 0;
    // True once the captured block is analysed and shown: what TakeImpulse takes is that block.
    virtual bool CapturedBlockShown() = 0;

    // --- the generator ---------------------------------------------------------------------------
    // 1 when the generator program answers (with start 1 it is started when missing).
    virtual int EnsureGeneratorProgram(int start) = 0;
    // The generator back to its default signal.
    virtual void ResetGenerator() = 0;
    // The generator output silenced, however the script ends: also after a stop request, and while
    // the window closes, when the mute goes to the generators without the window once the script's
    // thread is done.
    virtual void SilenceGenerator() { Command(HostCommand::GeneratorOnOff, 1); }

    // --- meters, progress and prompts -------------------------------------------------------------
    // Two fresh meters side by side along the top of the window, hidden until a step shows them.
    virtual void CreateMeters() = 0;
    virtual void SetupMeter(int index, const HostMeterSetup& setup) = 0;
    virtual void ShowMeter(int index, bool shown) = 0;
    virtual void SetProgress(int percent) = 0;
    virtual void SetProgressCaption(const std::string& caption) = 0;
    virtual void ShowProgress(bool shown) = 0;
    // A message with OK; returns once the user closed it (false when it could not be shown).
    virtual bool Tell(const std::string& text, PromptIcon icon) = 0;
    // A message with OK like Tell, shown once `gate` answers Show; while it answers Wait the caller
    // waits and asks again, and Drop gives the message up (false). The gate is asked where the box
    // is shown, right before it would be, so that nothing it checks changes in between; it must
    // stay valid after the call returned (a message given up on may still ask it once).
    virtual bool TellWhen(const std::string& text, PromptIcon icon, std::function<PromptGate()> gate)
    {
        constexpr int kGateWaitMs = 50;
        for (;;)
        {
            switch (gate())
            {
                case PromptGate::Show:
                    return Tell(text, icon);
                case PromptGate::Drop:
                    return false;
                case PromptGate::Wait:
                    break;
            }
            Sleep(kGateWaitMs);
        }
    }
    // A welcome with OK and, where the program has help, a Help button that opens the help at
    // `helpContext` and shows the message again; returns once the user pressed OK.
    virtual bool TellWithHelp(const std::string& text, int helpContext)
    {
        (void)helpContext;
        return Tell(text, PromptIcon::Information);
    }
    // A question with Yes and No; true for Yes (false when it could not be shown).
    virtual bool AskYesNo(const std::string& question) = 0;
    // A new result folder below `base`, created; empty when cancelled.
    virtual std::string AskResultFolder(const std::string& prompt, const std::string& base) = 0;
    // A folder anywhere, chosen in the folder browser with that title (opened without a start
    // folder); empty when cancelled.
    virtual std::string BrowseForFolder(const std::string& title) = 0;
    // The data folder of reverberation measurements.
    virtual std::string ReverberationFolder() = 0;

    // --- files and shell ---------------------------------------------------------------------------
    virtual ArchiveResult ZipFolder(const std::string& folder, const std::string& archive, int timeoutMs) = 0;
    virtual void OpenDocument(const std::string& path) = 0;

    // --- the clock ----------------------------------------------------------------------------------
    // Sleeps (a script sleeps in short pieces and checks its stop request between them).
    virtual void Sleep(int milliseconds) = 0;
    virtual std::time_t Now() = 0;

    // --- the end ------------------------------------------------------------------------------------
    // The window restarts its analysis in its default state (posted, never waited for).
    virtual void RestartAfterScript() = 0;

    // --- reverberation assistant, loudness and attenuation wizards -------------------------------
    // The record applied to the generator (false when it could not be sent).
    virtual bool SendGeneratorRecord(const HostGeneratorRecord& /*record*/) { return false; }
    // The generator switched to white noise (and sounding).
    virtual bool GeneratorWhiteNoise() { return false; }
    // A count that grows with every new result record of the window, and the engine's analysis
    // count (one per analysed block).
    virtual long long ResultCount() { return 0; }
    virtual long long AnalysisCount() { return 0; }
    // The mean square of a channel's newest analysed block with that block's number, read together:
    // a level and the time it belongs to, however late the reader comes. The numbers grow by one
    // per published block; only their differences count.
    virtual HostBlockLevel BlockLevel(int channel) { return {MeanSquare(channel), AnalysisCount()}; }
    // Every block level of a channel numbered above `after`, oldest first, as far back as the host
    // keeps them (a few seconds): a reader that was held up loses no block. Without a history, the
    // newest block when it is new.
    virtual std::vector<HostBlockLevel> BlockLevels(int channel, long long after)
    {
        const HostBlockLevel newest = BlockLevel(channel);
        if (newest.block > after)
            return {newest};
        return {};
    }
    virtual HostLevels Levels(int /*channel*/) { return {}; }
    // The window's level readout of a channel in dB (calibrated while calibration is on).
    virtual double LevelReadout(int /*channel*/) { return 0.0; }
    // The engine's calibration: its flag, and its offset whatever the flag.
    virtual bool Calibrated() { return false; }
    virtual double StoredCalibrationOffset() { return 0.0; }
    virtual void SetCalibrationOffset(double /*offset*/) {}
    // The window's quick calibration (the user enters the reference level); true once it has run
    // and the engine is calibrated.
    virtual bool QuickCalibration() { return false; }
    // Asks for one number, starting at `value`; true on OK with the number in `value`.
    virtual bool AskValue(const HostValuePrompt& /*prompt*/, double& /*value*/) { return false; }
    // Asks for a frequency range ("von", "bis"); true on OK with the entered values.
    virtual bool AskFrequencyRange(double& /*low*/, double& /*high*/) { return false; }
    virtual bool StartRecorder(const std::string& /*path*/) { return false; }
    virtual bool StopRecorder() { return false; }
    // The loudness analysis in sone (third-octave bands, A weighting) switched on or off.
    virtual void SetLoudnessAnalysis(bool /*on*/) {}
    virtual HostLoudness Loudness() { return {}; }
    // The window's custom plot with these points and axes (shown with view mode 281).
    virtual bool CustomPlot(const std::vector<float>& /*x*/, const std::vector<float>& /*y*/,
                            const std::string& /*xTitle*/, const std::string& /*yTitle*/, double /*xMin*/,
                            double /*xMax*/)
    {
        return false;
    }
    // Free filter 1 of input channel 2 (the attenuation wizard's second microphone).
    virtual void SetSecondFreeFilter(const FreeFilterSetup& /*filter*/) {}
    // --- directivity measurement --------------------------------------------------------------------
    // The number of the window's curves and the point count of one of them, as they are now.
    virtual int CurveCount() { return 0; }
    virtual int CurvePointCount(int curve)
    {
        (void)curve;
        return 0;
    }
    // The status text of the window's plot ("" clears it); the window's thread draws it.
    virtual void SetPlotStatus(const std::string& text) { (void)text; }
    // The progress window closes (nothing when none is shown).
    virtual void CloseProgress() {}
    // The first `count` values of one of the window's curves in the unit its display shows them
    // (decibels in a decibel display), as a person reads them off the plot; NaN where the plot has
    // no level to read (silence in a decibel display, whose logarithm is only the floor's).
    virtual std::vector<float> CurveDisplayValues(int curve, int count) { return CurveData(curve, count); }
    // --- tracking sweeps ---
    // Hands a generator record to the window, which passes it to its generators and the generator
    // program. It is sent even after a stop request, so that an aborted sweep can silence the output.
    virtual bool SendGeneratorSettings(const CSigGen_settings& /*record*/) { return false; }
    // The frequency the main plot tracks (0: none).
    virtual void SetTrackingFrequency(double /*frequency*/) {}
    // The level of every output channel of the generator matrix (linear, 1.0 full scale).
    virtual void SetGeneratorMatrixLevels(double /*level*/) {}
    // The external generator instrument the frequency sweep drives beside the generators (none
    // unless the host has one). Its commands block the sweep's thread for their waits.
    virtual CExtGenerator* ExternalGenerator() { return nullptr; }
    // The window's newest result record as one sweep point; false when it could not be read.
    virtual bool ReadSweepPoint(SweepResultTable& /*point*/) { return false; }
    // The text the main plot draws with its curves.
    virtual void SetStatusText(const std::string& /*text*/) {}
    // The sweep of `kind` (0 frequency, 1 level, 2 frequency/level, 3 data logger) has ended; the
    // window finishes it on its own thread. `completed` is false for a stopped or failed run.
    virtual void SweepFinished(int /*kind*/, bool /*completed*/) {}
    // --- quick measurement report ---
    // The engine's calibration as a whole: its flag and offset (dB) together.
    virtual void SetCalibration(bool /*on*/, double /*offset*/) {}
    // The trigger's level (linear threshold), read and written alone.
    virtual double TriggerLevel() { return 0.0; }
    virtual void SetTriggerLevel(double /*level*/) {}
    // RestartAfterScript, after which the trigger level is `level` (the restart puts the trigger's
    // defaults back, which would replace a level the script gave back before it).
    virtual void RestartWithTriggerLevel(double level)
    {
        RestartAfterScript();
        SetTriggerLevel(level);
    }
    // The engine's FFT length and the name of its FFT window.
    virtual int FftSize() { return 0; }
    virtual std::string FftWindowName() { return {}; }
    // The remote-sweep flag: set by the remote starters, cleared when the window has finished the
    // sweep (completed or not).
    virtual bool SweepRunning() { return false; }
    // Asks the window's running sweep to stop.
    virtual void StopSweep() {}
    virtual HostSweepSettings SweepSettings() { return {}; }
    // The window's sweep table for the types asked for (captions as the window gives them).
    virtual HostSweepResults SweepResults(const std::vector<int>& /*types*/) { return {}; }
    virtual HostHarmonics Harmonics(int /*channel*/) { return {}; }
    // The view settings' "Plot percent" switch.
    virtual void SetPlotPercent(bool /*on*/) {}
    // --- production test ---
    // The engine's current input block of an input channel (0-based; empty when there is none).
    virtual std::vector<float> InputChannelBlock(int /*channel*/) { return {}; }
    // The number of input channels the engine analyses.
    virtual int InputChannelCount() { return 1; }
    // --- attenuation wizard ---
    // The bin powers (linear) of a spectrum curve, at most `count`. By default CurveData read as
    // levels in dB.
    virtual std::vector<float> CurvePowers(int curve, int count)
    {
        std::vector<float> values = CurveData(curve, count);
        for (float& value : values)
            value = static_cast<float>(std::pow(10.0, value / 10.0));
        return values;
    }
    // The bin powers of the first two curves taken together, from one and the same analysis.
    virtual void CurvePowerPair(int count, std::vector<float>& first, std::vector<float>& second)
    {
        first = CurvePowers(0, count);
        second = CurvePowers(1, count);
    }
};
