/*
 * Gives a measurement script, which usually runs on its own thread, access to one measurement
 * window: each call becomes a remote command, a lambda run on the window's thread, or a direct
 * read of data the engine publishes. OnWindow is the bridge to that thread and returns only after
 * the lambda has run, so lambdas may write to the caller's locals; prompts may outlast their
 * caller and share heap objects instead. Boxes go through ShowInTurn. A non-zero stop value ends
 * the polling waits, while the value for a closing window also cuts off the window, and a few
 * closing steps then go straight to the engine or wait for the destructor.
 */
#include "applications/ui/SndViewMeasurementHost.h"

#include "applications/MeasurementWizardStarters.h"
#include "applications/WizardRun.h"
#include "applications/ui/ReportPrompts.h"
#include "applications/ui/TrackingSweepCommands.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <thread>
#include <tuple>

#include "common/BackgroundJob.h"
#include "common/NumberTexts.h"
#include "common/ShellHelpers.h"
#include "common/controls/FilePrompts.h"
#include "display/Plot.h"
#include "display/settings/OverlaySettings.h"
#include "display/settings/ViewSettings.h"
#include "dsp/StiEvaluator.h"
#include "dsp/SweepResultTable.h"
#include "dsp/ThdResults.h"
#include "engine/SigGenSettings.h"
#include "engine/SoundIn.h"
#include "platform/Places.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/UiThread.h"
#include "view/LevelCalibration.h"
#include "view/ParamViewManager.h"
#include "view/RemoteCommand.h"
#include "view/SndView.h"
#include "view/ViewFrame.h"
#include "view/ui/CalibrationValueDlgs.h"
#include "view/ui/MeasurementValueDlgs.h"

// Longest time in milliseconds that RoomAcoustics waits for the window to evaluate the held
// impulse. When it runs out, the call still reads whatever results the window has by then.
int g_nHostWindowWaitMs = 10000;

namespace
{

// How often OnWindow looks whether a posted prompt has ended. It is also the longest delay, apart
// from scheduling, before a stop request is noticed there.
constexpr auto kPollStep = std::chrono::milliseconds(5);
// A mode for OnWindow rather than a time: it selects the posted call with a stoppable wait instead
// of the window's own send.
constexpr int kUnlimited = -1;
// How often a message that waits its turn asks again.
constexpr auto kGateRetryStep = std::chrono::milliseconds(50);

// A message with OK, titled "Error" for an error and with the program's name otherwise.
void ShowTold(const std::string& text, PromptIcon icon)
{
    // An icon other than these two adds no icon flag, so the box then asks for the OK button
    // alone.
    const long style = wxOK | (icon == PromptIcon::Information ? wxICON_INFORMATION
                               : icon == PromptIcon::Error     ? wxICON_ERROR
                                                               : 0);
    platform::ui::ShowMessageBox(text, icon == PromptIcon::Error ? "Error" : "Tessarin", style);
}

// An angle in degrees brought into -180 .. 180.
double WrappedDegrees(double degrees)
{
    // The remainder is taken against the nearest multiple of 360: 190 gives -170 and -270 gives
    // 90. A tie goes to the even multiple, so 180 stays 180 while 540 becomes -180; both ends of
    // the range can occur.
    return std::remainder(degrees, 360.0);
}

// A channel's first designed filter set up as a script asks for it; a switched-off filter keeps
// its other settings.
void SetDesignedFilter(CDesignedFilterSettings& slot, const FreeFilterSetup& filter)
{
    // The switch is written before the early return, so switching off takes effect although the
    // kind, order and corners below stay as they were.
    slot.m_bEnabled = filter.enabled;
    if (!filter.enabled)
        return;
    slot.m_nDesignKind = filter.type;
    slot.m_nOrder = filter.order;
    slot.m_dLowCorner = filter.lowCut;
    slot.m_dHighCorner = filter.highCut;
    slot.m_bBandStop = filter.stopBand;
    slot.m_bTwice = filter.cascade;
}

// The host of one script run. It holds references to the window, the engine and the stop value,
// and owns only its texts, the progress value and the progress window. Calls that may run after
// the host has gone must therefore capture the view, the engine or a released window pointer, and
// not the host itself.
class CSndViewMeasurementHost : public CMeasurementHost
{
public:
    // The engine is taken from the view once, here, so that the destructor and the fallbacks for a
    // closing window can reach it without asking the view again.
    CSndViewMeasurementHost(CSndView& view, const std::atomic<int>& stop, std::string folder)
        : m_view(view), m_engine(view.GetEngine()), m_stop(stop), m_strFolder(std::move(folder))
    {
    }
    // Does what must not be lost when the script ends: the postponed mute and the removal of the
    // progress window. On a worker thread both are only posted, and the host is gone when they
    // run, so neither lambda touches a member.
    ~CSndViewMeasurementHost() override
    {
        // A script whose window closed asked for the mute: it goes to the generators now, after
        // the script's thread, without the window.
        if (m_bSilenceAtEnd)
        {
            // The local reference lets the lambda capture the engine itself in place of this; the
            // engine has to live until the posted call has run.
            CSoundIn& engine = m_engine;
            if (platform::ui::IsUiThread())
                CSndView::SwitchGeneratorOutput(engine, 1);
            else
                platform::ui::PostToUi([&engine] { CSndView::SwitchGeneratorOutput(engine, 1); });
        }
        // Restart, SweepFinished and CloseProgress leave the pointer empty, so a window they have
        // dealt with is not destroyed a second time here.
        if (m_pProgress)
        {
            // The window goes on the user-interface thread, after the script is done with it.
            auto* window = m_pProgress.release();
            // The pointer was released above, so exactly one of these two branches is responsible
            // for destroying the window.
            if (platform::ui::IsUiThread())
                window->DestroyWindow();
            else
                platform::ui::PostToUi([window] { window->DestroyWindow(); });
        }
    }

    // Carries out one script command. The meaning of a, b and c depends on the command, and unused
    // ones are ignored. True means that the command was issued and that no stop had been requested
    // by the time it returned; for the sweeps and the auto scale it also means that they reported
    // success.
    bool Command(HostCommand command, double a, double b, double c) override
    {
        if (Stopped())
            return false;
        // The whole-number form of the first argument, cut towards zero. Commands that take a real
        // value, such as the sine's frequency or the generator level, use a itself.
        const int n = static_cast<int>(a);
        CSndView& v = m_view;
        switch (command)
        {
            case HostCommand::Stop:
                v.RemoteStop();
                break;
            case HostCommand::Start:
                v.RemoteStart();
                break;
            case HostCommand::ResetMeasurements:
                v.RemoteResetMeasurements();
                break;
            case HostCommand::SelectSpectrum:
                v.RemoteSelectSpectrum();
                break;
            case HostCommand::SelectOscilloscope:
                v.RemoteSelectOscilloscope();
                break;
            case HostCommand::SelectImpulseResponse:
                v.RemoteSelectImpulseResponse();
                break;
            case HostCommand::GeneratorPinkNoise:
                v.RemoteGeneratorPinkNoise();
                break;
            case HostCommand::ResetView:
                v.RemoteResetView();
                break;
            case HostCommand::SetXLog:
                v.RemoteSetXLog(n);
                break;
            case HostCommand::GeneratorOnOff:
                v.RemoteGeneratorOnOff(n);
                break;
            case HostCommand::SetHarmonics:
                v.RemoteSetHarmonics(n);
                break;
            case HostCommand::SetFftSize:
                v.RemoteSetFftSize(n);
                break;
            case HostCommand::SetWindowType:
                v.RemoteSetWindowType(n);
                break;
            case HostCommand::SetWeighting:
                v.RemoteSetWeighting(n);
                break;
            case HostCommand::SetAverage:
                v.RemoteSetAverage(n);
                break;
            case HostCommand::SetChannelMode:
                v.RemoteSetChannelMode(n);
                break;
            case HostCommand::GeneratorSine:
                v.RemoteGeneratorSine(a);
                break;
            case HostCommand::SetGeneratorLevel:
                v.RemoteSetGeneratorLevel(a);
                break;
            case HostCommand::SetViewMode:
                v.RemoteSetViewMode(n);
                break;
            case HostCommand::SetXRange:
                v.RemoteSetXRange(a, b);
                break;
            case HostCommand::SetYRange:
                v.RemoteSetYRange(a, b);
                break;
            case HostCommand::GeneratorChirp:
                v.RemoteGeneratorChirp(n, b, c);
                break;
            case HostCommand::ClearOverlays:
                v.RemoteClearOverlays();
                break;
            case HostCommand::SelectFrequencyResponse:
                v.RemoteSelectFrequencyResponse();
                break;
            case HostCommand::SetMlsSize:
                v.RemoteSetMlsSize(n);
                break;
            case HostCommand::GeneratorMls:
                v.RemoteGeneratorMls(n);
                break;
            case HostCommand::SetCalibrationOffset:
                v.RemoteSetCalibrationOffset(a);
                break;
            case HostCommand::ShiftCurveTo0dB:
                v.RemoteShiftCurveTo0dB(a);
                break;
            case HostCommand::PlotSweepResults:
                v.RemotePlotSweepResults(n);
                break;
            case HostCommand::PlotHarmonics:
                v.RemotePlotHarmonics();
                break;
            case HostCommand::StartFrequencySweep:
                // The two sweep starts return a status, with 0 for a started sweep. The stop test
                // comes after the call, so a stop that arrives during the start also counts as a
                // failure.
                return v.RemoteStartFrequencySweep(n) == 0 && !Stopped();
            case HostCommand::StartLevelSweep:
                return v.RemoteStartLevelSweep(n) == 0 && !Stopped();
            case HostCommand::YAutoScale:
            {
                // As the window's own sender, with a wait that ends on the stop request.
                const std::uint64_t before = v.GetEventCounter(CSndView::kEventAutoScale);
                // The counter was read before the command is sent. Read afterwards, it could
                // already include this auto scale, and the wait below would then miss it and run
                // into its time limit.
                RemoteCommand record;
                record.code = 16;
                v.SendRemoteCommand(record);
                // Any increase ends the wait: with a count of 7 before, 8 or more means that the
                // scaling was done. After 5000 ms without one the command fails.
                return WaitFor([&] { return v.GetEventCounter(CSndView::kEventAutoScale) > before; }, 5000);
            }
        }
        // The other commands report no result of their own, so only a stop that came in the
        // meantime makes them fail.
        return !Stopped();
    }
    // The window writes its picture to a fixed file in the configuration folder, and this call
    // copies it to the path the script asked for.
    bool Screenshot(const std::string& path) override
    {
        // As the window's own screenshot operation, with waits that end on the stop request.
        const std::filesystem::path picture = platform::ConfigFolder() / CSndView::kRemoteScreenshotName;
        // Passing an error code selects the overloads that do not throw: a picture that was not
        // there to remove is no failure, and a failed copy only leads to another attempt.
        std::error_code error;
        // The old picture has to go before the command is sent, because the wait below takes the
        // file's existence as the sign that the new one has been written.
        std::filesystem::remove(picture, error);
        RemoteCommand record;
        record.code = 15;
        m_view.SendRemoteCommand(record);
        // The condition does the copying itself. If the file exists but cannot be copied yet, the
        // copy is tried again at the next poll, until the number of attempts times the retry time
        // has passed.
        return WaitFor(
            [&]
            {
                return std::filesystem::exists(picture, error) &&
                       std::filesystem::copy_file(picture, std::filesystem::path(path),
                                                  std::filesystem::copy_options::overwrite_existing, error);
            },
            CSndView::kScreenshotCopyAttempts * m_view.m_nScreenshotRetryMs);
    }
    // Hands a curve to the window as an overlay in the given slot. The step is the distance
    // between neighbouring points, and the result is false only when the window could not be
    // reached.
    bool AddOverlay(int slot, double step, const std::vector<float>& values, const std::string& name,
                    double scale2) override
    {
        OverlayDataBlock block;
        block.m_dDeltaX = step;
        block.m_nCount = static_cast<int>(values.size());
        // The block borrows the caller's data and does not copy it. That holds because OnWindow
        // returns after the window has processed the block, while the vector still exists.
        block.m_pY = values.data();
        block.m_strName = name;
        block.m_nSlot = slot;
        block.m_dPlotValue2 = scale2;
        return OnWindow([&] { m_view.OnAddOverlayData(block); });
    }
    double SampleRate() override { return m_view.RemoteGetSampleRate(); }

    // Read from the engine's published block statistics without going through the window's thread,
    // so it does not wait for the window.
    double MeanSquare(int channel) override
    {
        return m_engine.GetPublishedBlockStatistics(channel).meanSquare;
    }
    // Both figures are taken in one call on the window's thread. A channel outside the record, or
    // a window that is closing, leaves the readout as it was constructed.
    HostReadout Readout(int channel) override
    {
        HostReadout readout;
        OnWindow(
            [&]
            {
                const CReadoutRecord& record = m_view.GetPublishedRecord();
                if (channel >= 0 && channel < CReadoutRecord::kChannels)
                {
                    readout.peakFrequency = record.m_adPeakPosition[static_cast<std::size_t>(channel)];
                    readout.thdn = record.m_adThdN[static_cast<std::size_t>(channel)];
                }
            });
        return readout;
    }
    // The plot's own numbers for the first points of a curve. The result is shorter than count
    // when the curve is, and empty when there is no such data or the window is closing.
    std::vector<float> CurveData(int curve, int count) override
    {
        std::vector<float> values;
        OnWindow([&] { values = CurvePointsNow(curve, count); });
        return values;
    }
    std::vector<float> InputBlock(int /*channel*/, int frames) override
    {
        // Holding the shared pointer keeps this snapshot alive while it is copied, even if the
        // engine publishes a newer one. The copy starts at the beginning of the snapshot whatever
        // channel is given; InputChannelBlock is the call that picks a channel's block.
        const std::shared_ptr<const DisplaySnapshot> snapshot = m_engine.GetDisplaySnapshot();
        // More frames than the snapshot holds are cut to its length, and a negative number counts
        // as zero, which gives an empty block.
        const std::size_t count = std::min<std::size_t>(snapshot->time.size(), std::max(frames, 0));
        return std::vector<float>(snapshot->time.begin(),
                                  snapshot->time.begin() + static_cast<std::ptrdiff_t>(count));
    }
    // Returns the room acoustic figures of one record. The wait ends on the evaluation, on a stop,
    // on a closing window or on the time limit.
    CRoomAcousticResults RoomAcoustics(int record) override
    {
        // The window evaluates the held impulse when it draws it: wait for that evaluation.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_nHostWindowWaitMs);
        bool done = false;
        while (!done && !Stopped() && std::chrono::steady_clock::now() < end)
        {
            // The test and the redraw request are one call on the window's thread, so the window
            // cannot replace the impulse between them.
            if (!OnWindow(
                    [&]
                    {
                        // The evaluation counts only when its key carries the number of the
                        // impulse now held; otherwise the figures would still belong to an earlier
                        // impulse.
                        done = m_view.GetImpulse().IsHeld() &&
                               m_view.m_impulseKey.id == m_view.GetImpulse().m_nId;
                        if (!done)
                        {
                            // Asked again in each round of about 20 ms, because it is the drawing
                            // that brings about the evaluation.
                            m_view.m_bRedrawRequest = 1;
                            if (CViewWindow* window = m_view.GetWindow())
                                window->Invalidate();
                        }
                    }))
                break;
            if (!done)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Reached after a time-out or a stop as well, so the figures can be those of an earlier
        // evaluation. With the window closing they stay as constructed.
        CRoomAcousticResults results;
        OnWindow([&] { results = m_view.GetRoomAcousticResults(record); });
        return results;
    }

    // Makes the window take its impulse from the finished measurement and reports whether it holds
    // one afterwards.
    bool TakeImpulse(int signalType) override
    {
        bool held = false;
        // OnWindow has to stand on the left of the && below: it is the call that sets held, which
        // is read only after it has succeeded.
        return OnWindow(
                   [&]
                   {
                       m_view.TakeImpulseFromMeasurement(signalType);
                       held = m_view.GetImpulse().IsHeld();
                   }) &&
               held;
    }
    bool SaveImpulseAsWave(const std::string& path) override
    {
        // Starts at a failure value, so that only a 0 returned by the window itself can make the
        // call succeed.
        int result = -1;
        return OnWindow([&] { result = m_view.SaveImpulseAsWave(path); }) && result == 0;
    }
    // Copies the impulse and the signal-to-noise values on the window's thread, then evaluates
    // them on the calling thread, so that a script's evaluation does not hold up the window.
    // Returns the report as text, or an empty string when there is no impulse or no temporary
    // file.
    std::string SpeechIntelligibilityHtml() override
    {
        std::vector<float> samples;
        double rate = 0.0;
        CStiBandValues snr;
        OnWindow(
            [&]
            {
                // The reference is used only inside this call, while the window's thread is
                // occupied with it. Only the first channel's frames are copied out.
                const CImpulseResponse& impulse = m_view.GetImpulse();
                if (impulse.IsHeld() && impulse.m_nFrames > 0)
                    samples.assign(impulse.Channel(0), impulse.Channel(0) + impulse.m_nFrames);
                rate = impulse.m_dSampleRate;
                snr.Assign(m_engine.m_stiSnrValues);
            });
        // This covers an impulse that is not held, one without frames, and a window that closed
        // before the copy was made.
        if (samples.empty())
            return {};
        auto evaluator = std::make_unique<CStiEvaluator>();
        evaluator->m_snr.Assign(snr);
        evaluator->Evaluate(samples.data(), static_cast<int>(samples.size()),
                            static_cast<std::int32_t>(std::lround(rate)));
        // The report is written to a C stream, so a temporary file takes it up and is read back
        // below. The C library removes such a file when it is closed.
        std::FILE* file = std::tmpfile();
        if (!file)
            return {};
        evaluator->WriteHtmlReport(file);
        std::string html;
        // Besides going back to the start, this is the positioning step that the C library
        // requires between writing to a stream and reading from it.
        std::rewind(file);
        char buffer[4096];
        // Each piece is appended with the length actually read, so the last one may be short: a
        // report of 10000 bytes arrives as 4096, 4096 and 1808. A length of 0 ends the loop.
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            html.append(buffer, got);
        std::fclose(file);
        return html;
    }

    CSoundIn::ReverbWizardSettings ReverbSettings() override
    {
        CSoundIn::ReverbWizardSettings settings;
        OnWindow([&] { settings = m_engine.m_reverbWizard; });
        return settings;
    }
    double CalibrationOffset() override
    {
        double offset = 0.0;
        // The offset that is in effect: 0 while the calibration is switched off, even if a value
        // is stored. StoredCalibrationOffset returns the stored value in either case.
        OnWindow([&] { offset = m_engine.m_bCalibration ? m_engine.m_fCalibrationOffset : 0.0; });
        return offset;
    }
    int RecordBits() override
    {
        // The answer when the window closes before the question could be asked.
        int bits = 16;
        OnWindow([&] { bits = m_engine.m_recordBits; });
        return bits;
    }
    std::string ApplyDecimalComma(const std::string& text) override
    {
        return m_engine.ApplyDecimalComma(text);
    }
    void SetDcBlock(int on) override
    {
        OnWindow([&] { m_engine.m_bDcBlock = on; });
    }
    void SetReverbProperties(double startLevel, double stopLevel, double timeWindowMs) override
    {
        OnWindow(
            [&]
            {
                m_engine.m_irDecayStartLevel = startLevel;
                m_engine.m_irDecayEndLevel = stopLevel;
                m_engine.m_irMaxLengthMs = timeWindowMs;
            });
    }
    void SetFreeFilter(const FreeFilterSetup& filter) override
    {
        // The first designed filter of settings entry 0; SetSecondFreeFilter writes the same slot
        // of entry 1. The designed filters after the first are left alone.
        OnWindow([&] { SetDesignedFilter(m_engine.m_conditioning.m_settings[0].designed[0], filter); });
    }
    // The counterpart of SetDisplayState: a script can keep this state, change the display for its
    // own pictures and hand the same record back afterwards.
    HostDisplayState GetDisplayState() override
    {
        HostDisplayState state;
        OnWindow(
            [&]
            {
                state.colourMode = m_engine.m_nColorModeBackground;
                state.plotOption = m_view.GetPlot().m_bLegend;
            });
        return state;
    }
    void SetDisplayState(const HostDisplayState& state) override
    {
        OnWindow(
            [&]
            {
                m_engine.m_nColorModeBackground = state.colourMode;
                m_view.GetPlot().m_bLegend = state.plotOption;
                // The call takes no argument, so the mode has to be in the engine before it is
                // made.
                m_view.ApplyColorMode();
            });
    }
    void SetChirpExcitation(const ChirpExcitation& e) override
    {
        // All six fields go over in one call, so nothing else on the window's thread sees the new
        // length together with the old start, stop or mode.
        OnWindow(
            [&]
            {
                m_engine.m_nMlsLength = e.mlsSize;
                m_engine.m_dChirpStart = e.start;
                m_engine.m_dChirpStop = e.stop;
                m_engine.m_dMlsPregap = e.pregap;
                m_engine.m_bMlsMode = e.mlsMode;
                m_engine.m_bChirpExcitation = e.chirp;
            });
    }
    void SetMlsMode(int mode) override
    {
        OnWindow([&] { m_engine.m_bMlsMode = mode; });
    }
    void SetTrigger(const TriggerFields& fields) override
    {
        // Starts from a default record and replaces the engine's whole trigger setting, so fields
        // not named here do not keep their earlier values. To change only the level, use
        // SetTriggerLevel.
        CSoundIn::TriggerSettings settings;
        settings.mode = fields.mode;
        settings.level = fields.level;
        settings.channel = fields.channel;
        settings.slope = fields.slope;
        settings.negative = fields.below;
        settings.repeat = fields.runMode;
        settings.scopeOnly = fields.scopeOnly;
        settings.offsetFrames = fields.delayFrames;
        OnWindow([&] { m_engine.SetTriggerSettings(settings); });
    }
    void ReleaseTrigger() override
    {
        OnWindow(
            [&]
            {
                // The defaults have to be set first: the record is then read back from the engine
                // and only two of its fields are changed, so the rest are the engine's own
                // defaults.
                m_engine.SetTriggerDefaults();
                CSoundIn::TriggerSettings settings = m_engine.GetTriggerSettings();
                settings.scopeOnly = 1;
                settings.repeat = -1;
                m_engine.SetTriggerSettings(settings);
            });
    }
    void ResetTrigger() override
    {
        OnWindow([&] { m_engine.ResetTrigger(); });
    }
    // This and CapturedBlockShown ask the engine directly, so a script can poll them while it
    // waits without a trip to the window's thread for each question.
    int TriggerState() override { return m_engine.GetTriggerState(); }
    bool CapturedBlockShown() override { return m_engine.IsHeldBlockPublished(); }

    int EnsureGeneratorProgram(int start) override
    {
        // Also the answer when the window is closing and the program could not be looked for.
        int found = 0;
        OnWindow([&] { found = m_view.EnsureGeneratorProgram(start); });
        return found;
    }
    void ResetGenerator() override
    {
        // Applies a default record through the view, which replaces whatever generator settings
        // earlier script steps left behind.
        OnWindow(
            [&]
            {
                CSigGen_settings record;
                record.SetDefaults();
                m_view.ApplyGeneratorSettings(record);
            });
    }

    // Mutes the generator even after an ordinary stop, because OnWindow refuses this kind of call
    // only while the window closes. The closing test stands first since OnWindow, when already on
    // the user-interface thread, would run the call without looking at the stop value.
    void SilenceGenerator() override
    {
        // A window that closes before the call ran leaves it to the end as well.
        if (Closing() || !OnWindow([&] { CSndView::SwitchGeneratorOutput(m_engine, 1); }))
            m_bSilenceAtEnd = true;
    }

    // Puts two new meters side by side, starting at the window's top left corner, and leaves them
    // hidden. SetupMeter and ShowMeter then address them as 0 and 1.
    void CreateMeters() override
    {
        OnWindow(
            [&]
            {
                CParamViewManager& meters = m_view.GetParamViews();
                // All earlier meters go first, so that the two added here get the indexes 0 and 1
                // that the later calls use.
                meters.RemoveAll();
                meters.AddParamView();
                meters.AddParamView();
                // With fewer than two meters nothing is placed or hidden; the later calls test the
                // index themselves.
                if (meters.GetCount() < 2)
                    return;
                // These values stand if there is no view window or no first meter, and the
                // placement then starts at 0, 0.
                int x0 = 0, y0 = 0, x = 0, y = 0, width = 0, height = 0;
                if (CViewWindow* window = m_view.GetWindow())
                    window->GetScreenOrigin(x0, y0);
                // Only the size of the first meter is used further on; it is applied to both, so
                // that they line up.
                if (CParamViewWindow* first = meters.GetWindow(0))
                    first->GetPlacement(x, y, width, height);
                // The second meter starts where the first one ends: with the origin at 100, 50 and
                // a width of 300, they stand at x = 100 and x = 400, both at y = 50.
                for (int i = 0; i < 2; ++i)
                    if (CParamViewWindow* window = meters.GetWindow(i))
                        window->SetPlacement(x0 + i * width, y0, width, height);
                // Hidden (second, then first) until the step that reads them shows them.
                for (int i = 1; i >= 0; --i)
                    if (CParamViewWindow* window = meters.GetWindow(i))
                        window->HideWindow();
            });
    }
    // Sets what one meter shows, its scale and its coloured ranges. An index without a meter is
    // ignored.
    void SetupMeter(int index, const HostMeterSetup& setup) override
    {
        OnWindow(
            [&]
            {
                CParamViewManager& meters = m_view.GetParamViews();
                if (index >= meters.GetCount())
                    return;
                // A reference into the manager, so the assignments below change the meter itself,
                // and fields not mentioned keep their values.
                CParamViewState& state = meters.GetState(index);
                state.nParameter = setup.parameter;
                state.nChannel = setup.channel;
                state.meter.bBarEnable = 1;
                state.meter.dScaleMin = setup.scaleMin;
                state.meter.dScaleMax = setup.scaleMax;
                // The bar takes the colour of the range its value lies in, and the strip along its
                // top shows the ranges, the red ones below and above the green one included.
                state.meter.bRangeMode = 1;
                // Ranges of an earlier setup are cleared first; otherwise a shorter list would
                // leave the old ones standing behind the new.
                state.meter.ranges.fill(MeterRange{});
                // Ranges beyond what the meter can hold are ignored.
                const std::size_t count = std::min(setup.ranges.size(), state.meter.ranges.size());
                for (std::size_t i = 0; i < count; ++i)
                {
                    const HostMeterRange& range = setup.ranges[i];
                    state.meter.ranges[i] = MeterRange{range.low, range.high, range.colour};
                    // The upper end of the range with this colour becomes the meter's threshold.
                    // If several ranges have it, the last one counts; if none has, the threshold
                    // stays as it was.
                    if (range.colour == 65280)
                        state.meter.dThreshold = range.high;
                }
            });
    }
    // Shows or hides a meter that CreateMeters made. An index without a meter or without a window
    // does nothing.
    void ShowMeter(int index, bool shown) override
    {
        OnWindow(
            [&]
            {
                CParamViewManager& meters = m_view.GetParamViews();
                if (index < meters.GetCount())
                    if (CParamViewWindow* window = meters.GetWindow(index))
                    {
                        if (shown)
                            window->ShowWindow();
                        else
                            window->HideWindow();
                    }
            });
    }
    // Stores a fraction, so 45 becomes 0.45. The value is atomic because the script's thread
    // writes it while the progress window watches it, which spares a call to the window for each
    // step.
    void SetProgress(int percent) override { m_progress.store(percent / 100.0); }
    void SetProgressCaption(const std::string& caption) override
    {
        // Kept even when no progress window is up, since ShowProgress starts the window with this
        // text. The window's thread reads it only while this thread waits inside OnWindow.
        m_strCaption = caption;
        OnWindow(
            [&]
            {
                // A window that is already showing is started again with the new caption;
                // otherwise the caption waits for ShowProgress.
                if (m_pProgress && m_bProgressShown)
                    m_pProgress->Start(caption);
            });
    }
    void ShowProgress(bool shown) override
    {
        OnWindow(
            [&]
            {
                // The window is made on first use and kept for later calls. Without a registered
                // factory there is none, and the script runs on without a progress display.
                if (!m_pProgress)
                    if (const JobProgressWindowFactory factory = CBackgroundJob::GetProgressWindowFactory())
                        m_pProgress = factory();
                if (!m_pProgress)
                    return;
                m_bProgressShown = shown;
                if (shown)
                {
                    // The window is given the value to watch before it starts, so it begins with
                    // this script's progress. The host must outlast that watching, as the value is
                    // one of its members.
                    m_pProgress->SetWatchedValue(&m_progress);
                    m_pProgress->Start(m_strCaption);
                }
            });
    }
    // Shows a message and returns once it is answered. The lambda copies the text, because a box
    // whose script was stopped stays open after this call has returned.
    bool Tell(const std::string& text, PromptIcon icon) override
    {
        return ShowInTurn([=] { ShowTold(text, icon); });
    }
    // As Tell, but the gate is asked before each attempt; it can hold the message back for a while
    // or drop it altogether, and the result is false when it was dropped.
    bool TellWhen(const std::string& text, PromptIcon icon, std::function<PromptGate()> gate) override
    {
        return ShowInTurn([=] { ShowTold(text, icon); }, std::move(gate));
    }
    bool TellWithHelp(const std::string& text, int helpContext) override
    {
        return ShowInTurn(
            [=] {
                platform::ui::ShowInformationWithHelp(text, "Tessarin",
                                                      static_cast<unsigned long>(helpContext));
            });
    }
    bool AskYesNo(const std::string& question) override
    {
        // The answer lives on the heap and is shared with the box, which may still write to it
        // after the script has given up waiting. It starts as No, so nothing but a pressed Yes
        // gives true.
        auto answer = std::make_shared<int>(wxID_NO);
        return ShowInTurn(
                   [=] {
                       *answer =
                           platform::ui::ShowMessageBox(question, "Tessarin", wxYES_NO | wxICON_QUESTION);
                   }) &&
               *answer == wxID_YES;
    }
    std::string AskResultFolder(const std::string& prompt, const std::string& base) override
    {
        auto folder = std::make_shared<std::string>();
        // Goes straight to OnWindow and not through ShowInTurn, so this prompt does not wait for
        // other boxes to close. A stop during it ends the wait without an answer.
        OnWindow([=] { *folder = ShowResultFolderPrompt(prompt, base); }, kUnlimited);
        return *folder;
    }
    std::string BrowseForFolder(const std::string& title) override
    {
        auto folder = std::make_shared<std::string>();
        // The leading :: selects the global function; without it the name would find this member,
        // which takes a single argument.
        OnWindow([=] { *folder = ::BrowseForFolder(title, std::string(), 0); }, kUnlimited);
        return *folder;
    }
    std::string ReverberationFolder() override { return m_strFolder; }

    // Blocks the calling thread until the archive is written, the time runs out or the attempt
    // fails, and translates the outcome into the host's own result type.
    ArchiveResult ZipFolder(const std::string& folder, const std::string& archive, int timeoutMs) override
    {
        switch (ZipFolderAndWait(folder, archive, timeoutMs))
        {
            case ZipResult::Done:
                return ArchiveResult::Done;
            case ZipResult::ProgramMissing:
                return ArchiveResult::ProgramMissing;
            case ZipResult::Failed:
                return ArchiveResult::Failed;
            // Leaves the switch for the return below it, which also gives the compiler a value for
            // every path.
            case ZipResult::TimedOut:
                break;
        }
        return ArchiveResult::TimedOut;
    }
    void OpenDocument(const std::string& path) override { OpenWithShell(path); }
    void Sleep(int milliseconds) override
    {
        // The full time passes even if a stop is requested meanwhile, so a script that should
        // react quickly has to sleep in short steps.
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    std::time_t Now() override { return std::time(nullptr); }
    void RestartAfterScript() override { Restart({}); }
    void RestartWithTriggerLevel(double level) override
    {
        // The lambda gets the engine's address and not this, since it may run from the window's
        // message queue after the host has been destroyed.
        CSoundIn* engine = &m_engine;
        const auto setLevel = [engine, level]
        {
            // Reads the current settings and changes only the level, at the time the lambda runs.
            // Anything the restart has set by then is therefore kept.
            CSoundIn::TriggerSettings settings = engine->GetTriggerSettings();
            settings.level = level;
            engine->SetTriggerSettings(settings);
        };
        // A window that closes restarts nothing: the engine, which outlives it, is set here.
        if (!Restart(setLevel))
            setLevel();
    }
    // Posts the window's restart and then `after`; false when nothing was posted.
    bool Restart(std::function<void()> after)
    {
        // A closing window gets no restart. The caller learns it from the result and can do its
        // own part directly, as RestartWithTriggerLevel does.
        if (Closing())
            return false;
        CSndView* view = &m_view;
        // Moving the pointer out leaves the member empty, so the destructor does not destroy the
        // window again. The raw pointer taken from it can be carried by the posted lambda, which
        // becomes responsible for it.
        JobProgressWindowPtr progress = std::move(m_pProgress);
        CJobProgressWindow* window = progress.release();
        CViewWindow* owner = m_view.GetWindow();
        // The order inside the posted call matters: the progress window goes first, then the view
        // restarts, and the extra step comes last so that the restart cannot undo it. The call is
        // posted and not sent, so the script's thread can end without waiting for the restart.
        return owner && owner->PostToWindow(
                            [view, window, after = std::move(after)]
                            {
                                if (window)
                                    window->DestroyWindow();
                                view->OnRestartAfterWizard();
                                if (after)
                                    after();
                            });
    }

    // --- reverberation assistant, loudness and attenuation wizards -------------------------------
    bool SendGeneratorRecord(const HostGeneratorRecord& fields) override
    {
        if (Stopped())
            return false;
        // Starts from the defaults, so a field the script leaves out has a known value and not
        // that of the previous signal.
        CSigGen_settings record;
        record.SetDefaults();
        record.m_flags = fields.flags;
        // A negative number means that the script did not give the field. For example, a mode of
        // -1 keeps the default mode, while 0 is a real choice; the flags have no such mark and are
        // always taken over.
        if (fields.mode >= 0)
            record.m_mode = fields.mode;
        if (fields.frequency >= 0.0)
            record.m_frequency = fields.frequency;
        if (fields.mlsLength >= 0)
            record.m_mls_length = fields.mlsLength;
        if (fields.output >= 0)
            record.m_output_on = fields.output;
        // The record the window's remote senders change next (the on/off switch among them) is this
        // one: a later mute silences this signal, not an older one.
        if (!OnWindow([&] { CSndView::RemoteGeneratorRecord() = record; }))
            return false;
        // Sent from the calling thread, after the shared record has been replaced in the call
        // above.
        m_view.RemoteSendGeneratorSettings(record);
        return !Stopped();
    }
    bool GeneratorWhiteNoise() override
    {
        if (Stopped())
            return false;
        m_view.RemoteGeneratorWhiteNoise();
        return !Stopped();
    }
    long long ResultCount() override
    {
        // A count of the window's refreshes. A script notes it and waits for a larger value to
        // know that the results on display are new.
        return static_cast<long long>(m_view.GetEventCounter(CSndView::kEventRefresh));
    }
    long long AnalysisCount() override { return m_engine.m_nAnalysisCounter.load(); }
    // The level and the block number come from the same snapshot, so they belong together, and a
    // script can tell a new block from one it has already read.
    HostBlockLevel BlockLevel(int channel) override
    {
        const std::shared_ptr<const DisplaySnapshot> snapshot = m_engine.GetDisplaySnapshot();
        // Before the first snapshot, and for a channel outside the snapshot's range, the answer is
        // a default record.
        if (!snapshot || channel < 0 || channel >= DisplaySnapshot::kMaxChannels)
            return {};
        return {snapshot->blockFigures[static_cast<std::size_t>(channel)].meanSquare, snapshot->sequence};
    }
    std::vector<HostBlockLevel> BlockLevels(int channel, long long after) override
    {
        // The engine keeps a history only for its first channels; for those beyond it the base
        // class's way of answering is used.
        if (channel >= CBlockLevelHistory::kChannels)
            return CMeasurementHost::BlockLevels(channel, after);
        std::vector<HostBlockLevel> levels;
        // Takes what the history returns for the given block number. Each level keeps the number
        // of its block, so a slow script can still work through blocks that a newer snapshot has
        // replaced.
        for (const CBlockLevelHistory::Entry& entry : m_engine.m_blockLevels.Since(channel, after))
            levels.push_back({entry.meanSquare, entry.block});
        return levels;
    }
    HostLevels Levels(int channel) override
    {
        HostLevels levels;
        OnWindow(
            [&]
            {
                const CReadoutRecord& record = m_view.GetPublishedRecord();
                if (channel >= 0 && channel < CReadoutRecord::kChannels)
                {
                    levels.fftPeak = record.m_adPeak[static_cast<std::size_t>(channel)];
                    levels.rms = record.m_adRms[static_cast<std::size_t>(channel)];
                }
            });
        // The time peak comes from the engine's block statistics and the other two figures from
        // the window's record. They are read one after the other, so they need not describe the
        // same block.
        levels.timePeak = m_engine.GetPublishedBlockStatistics(channel).blockPeak;
        return levels;
    }

    double LevelReadout(int channel) override
    {
        // The answer for a channel outside the record or a closing window, and hence not
        // distinguishable from a real level of 0 dB.
        double level = 0.0;
        OnWindow(
            [&]
            {
                // As the quick calibration reads it: the readouts' in-band level, in dB.
                const CReadoutRecord& record = m_view.GetPublishedRecord();
                if (channel < 0 || channel >= CReadoutRecord::kChannels)
                    return;
                level = record.m_adInbandLevel[static_cast<std::size_t>(channel)];
                // With a decibel plot the record's value is returned as it is. Otherwise it is an
                // amplitude and is converted: 0.1 becomes -20 dB, and zero gives minus infinity,
                // which avoids taking the logarithm of zero.
                if (m_view.GetPlot().m_dataRange.m_bDecibel == 0)
                    level = level > 0.0 ? 20.0 * std::log10(level) : -HUGE_VAL;
            });
        return level;
    }
    bool Calibrated() override
    {
        bool on = false;
        OnWindow([&] { on = m_engine.m_bCalibration != 0; });
        return on;
    }
    double StoredCalibrationOffset() override
    {
        // The stored value whether or not the calibration is switched on, which lets a script put
        // it back exactly; CalibrationOffset returns the one in effect.
        double offset = 0.0;
        OnWindow([&] { offset = m_engine.m_fCalibrationOffset; });
        return offset;
    }
    void SetCalibrationOffset(double offset) override
    {
        // Changes the offset and leaves the on/off switch as it stands; SetCalibration sets both.
        OnWindow([&] { m_view.ApplyCalibrationOffset(m_engine.m_bCalibration != 0, offset); });
    }
    bool QuickCalibration() override
    {
        CSndView* view = &m_view;
        return ShowInTurn([view] { view->OnQuickCalibration(); }) && Calibrated();
    }
    bool AskValue(const HostValuePrompt& prompt, double& value) override
    {
        // Shared with the dialog for the case that the script gives up waiting. The number goes in
        // as the starting value and comes back as the entry; the flag says whether OK was pressed.
        auto answer = std::make_shared<std::pair<bool, double>>(false, value);
        const bool shown = ShowInTurn(
            [prompt, answer]
            {
                // Without an application object or a top window the dialog simply has no parent.
                CTrackingLevelCalibrationDlg dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
                dialog.m_strTitle = prompt.title;
                dialog.m_row = {prompt.label, prompt.unit, answer->second, prompt.minimum, prompt.maximum};
                answer->first = dialog.ShowModal() == wxID_OK;
                answer->second = dialog.m_row.value;
            });
        // The caller's value is left unchanged when the dialog was not shown or was cancelled; the
        // entry may have been written to the shared pair all the same.
        if (!shown || !answer->first)
            return false;
        value = answer->second;
        return true;
    }
    bool AskFrequencyRange(double& low, double& high) override
    {
        // As in AskValue, with two numbers: the flag for OK, the lower and the upper frequency.
        // The caller's limits change only after OK.
        auto answer = std::make_shared<std::tuple<bool, double, double>>(false, low, high);
        const bool shown = ShowInTurn(
            [answer]
            {
                CAttenuationRangeDlg dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
                dialog.m_dFrom = std::get<1>(*answer);
                dialog.m_dTo = std::get<2>(*answer);
                std::get<0>(*answer) = dialog.ShowModal() == wxID_OK;
                std::get<1>(*answer) = dialog.m_dFrom;
                std::get<2>(*answer) = dialog.m_dTo;
            });
        if (!shown || !std::get<0>(*answer))
            return false;
        low = std::get<1>(*answer);
        high = std::get<2>(*answer);
        return true;
    }
    bool StartRecorder(const std::string& path) override
    {
        // A failure value until the window answers, so that a recorder which was never reached
        // does not count as started; StopRecorder does the same.
        int result = -1;
        return OnWindow([&] { result = m_view.StartRecorder(path); }) && result == 0;
    }
    bool StopRecorder() override
    {
        int result = -1;
        return OnWindow([&] { result = m_view.StopRecorder(); }) && result == 0;
    }
    void SetLoudnessAnalysis(bool on) override
    {
        OnWindow(
            [&]
            {
                // The loudness command switches between on and off.
                if ((m_engine.m_bLoudness != 0) != on)
                    m_view.OnLoudness();
                // Comes after the command, so these values win over what it sets. They are also
                // applied when the analysis was already on, so the script finds the same range and
                // weighting either way.
                if (on)
                {
                    m_engine.m_dLoudnessRangeMin = 0.0;
                    m_engine.m_dLoudnessRangeMax = 100.0;
                    m_engine.m_nWeightingType = 1;
                }
            });
    }
    HostLoudness Loudness() override
    {
        HostLoudness loudness;
        OnWindow(
            [&]
            {
                // NaN while the line shows no figure (the plot keeps what its line showed).
                loudness.sone = m_view.GetPlot().m_dLoudness;
                loudness.dBA = m_view.GetPlot().m_dALevel;
            });
        return loudness;
    }
    // Fills the window's custom plot with one curve over a logarithmic frequency axis.
    bool CustomPlot(const std::vector<float>& x, const std::vector<float>& y, const std::string& xTitle,
                    const std::string& yTitle, double xMin, double xMax) override
    {
        return OnWindow(
            [&]
            {
                // The previous custom plot is cleared first, so that none of its curves, titles or
                // ranges shows through where this call sets nothing.
                m_view.ResetCustomPlot();
                CCustomPlot& plot = m_view.GetCustomPlot();
                plot.m_x = x;
                plot.m_y = y;
                // The shorter of the two lists decides: with 512 frequencies and 500 values, 500
                // points are drawn, and none is read beyond the end of a list.
                plot.m_nPoints = static_cast<int>(std::min(x.size(), y.size()));
                plot.m_nCurves = 1;
                plot.m_strXTitle = xTitle;
                plot.m_strYTitle = yTitle;
                plot.m_bFrequencyAxis = 1;
                plot.m_range.m_dXMin = xMin;
                plot.m_range.m_dXMax = xMax;
                // A logarithmic axis has no place for zero or negative numbers, so the caller's
                // xMin has to be above zero.
                plot.m_range.m_bXLog = 1;
            });
    }
    void SetSecondFreeFilter(const FreeFilterSetup& filter) override
    {
        OnWindow([&] { SetDesignedFilter(m_engine.m_conditioning.m_settings[1].designed[0], filter); });
    }
    // --- directivity measurement ---------------------------------------------------------------
    int CurveCount() override
    {
        int count = 0;
        OnWindow([&] { count = m_view.GetCurveCount(); });
        return count;
    }
    int CurvePointCount(int curve) override
    {
        int count = 0;
        OnWindow([&] { count = m_view.GetCurvePointCount(curve); });
        return count;
    }
    void SetPlotStatus(const std::string& text) override
    {
        OnWindow(
            [&]
            {
                m_view.GetPlot().m_strStatusText = text;
                // Asks for a redraw so that the text appears even when no new results arrive.
                // SetStatusText sets the same text and leaves the drawing to the next refresh.
                m_view.m_bRedrawRequest = 1;
            });
    }
    void CloseProgress() override
    {
        // The window is released on its own thread. The pointer is empty afterwards, so a later
        // ShowProgress makes a new one.
        OnWindow([&] { m_pProgress.reset(); });
    }
    std::vector<float> CurveDisplayValues(int curve, int count) override
    {
        std::vector<float> values;
        OnWindow(
            [&]
            {
                // Never more points than the curve has now; the count, the data test and the
                // reading happen in one call, so the curve cannot change in between.
                const int points = std::min(count, m_view.GetCurvePointCount(curve));
                if (!m_view.GetCurveData(curve) || points <= 0)
                    return;
                values.resize(static_cast<std::size_t>(points));
                // Taken from the plot that belongs to this curve, which decides whether the
                // display values are decibels.
                const bool decibels = m_view.GetCurvePlot(curve).m_dataRange.m_bDecibel != 0;
                for (int k = 0; k < points; ++k)
                {
                    // A decibel value that is not a shown level becomes NaN and is not left out,
                    // so that index k still means point k of the curve. On a linear scale the
                    // number is passed on unchanged.
                    const double value = m_view.GetCurveDisplayValue(curve, k);
                    values[static_cast<std::size_t>(k)] = decibels && !IsShownLevel(value)
                                                              ? std::numeric_limits<float>::quiet_NaN()
                                                              : static_cast<float>(value);
                }
            });
        return values;
    }
    // --- tracking sweeps ---
    bool SendGeneratorSettings(const CSigGen_settings& record) override
    {
        // Only a closing window refuses the record. After an ordinary stop it is still sent, so
        // that a stopped sweep can put the generator back.
        if (Closing())
            return false;
        CSigGen_settings copy;
        // The copy leaves the caller's record untouched. The flags are assigned on their own, so
        // that they match the caller's whatever Copy does with them.
        copy.Copy(record);
        copy.m_flags = record.m_flags;
        m_view.RemoteSendGeneratorSettings(copy);
        return true;
    }
    void SetGeneratorMatrixLevels(double level) override
    {
        OnWindow([&] { m_engine.m_generatorMatrix.SetChannelLevels(level); });
    }
    // The engine's instrument; its commands run on the sweep's thread, as nothing else drives it.
    CExtGenerator* ExternalGenerator() override { return &m_engine.m_extGenerator; }
    void SetTrackingFrequency(double frequency) override
    {
        OnWindow([&] { m_view.GetPlot().m_dTrackingFrequency = frequency; });
        // Zero or a negative frequency changes only the plot's mark; the engine keeps the last
        // real frequency for its phase difference.
        if (frequency > 0.0)
            m_engine.m_dPhaseDifferenceFrequency = frequency;
    }
    bool ReadSweepPoint(SweepResultTable& point) override
    {
        // Cleared before the window is asked, so a false result leaves an empty point behind and
        // not the previous step's figures.
        point.Clear();
        // One call for all figures, so that they come from the same published record and no
        // refresh falls between two of them.
        return OnWindow(
            [&]
            {
                const CReadoutRecord& record = m_view.GetPublishedRecord();
                // The smaller of the record's and the table's channel count keeps both index
                // ranges valid.
                const int channels = std::min(record.m_nChannels, SweepResultTable::kChannels);
                for (int c = 0; c < channels; ++c)
                {
                    const auto i = static_cast<std::size_t>(c);
                    point.m_rows[SweepResultTable::kRowThd][i] = record.m_adThd[i];
                    point.m_rows[SweepResultTable::kRowThdN][i] = record.m_adThdN[i];
                    point.m_rows[SweepResultTable::kRowPeakLevel][i] = record.m_adPeak[i];
                    point.m_rows[SweepResultTable::kRowPeakPosition][i] = record.m_adPeakPosition[i];
                    point.m_rows[SweepResultTable::kRowInbandLevel][i] = record.m_adInbandLevel[i];
                    point.m_rows[SweepResultTable::kRowRms][i] = record.m_adRms[i];
                    point.m_rows[SweepResultTable::kRowRmsTrack][i] = record.m_adRmsTrack[i];
                }
                // The harmonics are copied once and not per channel. The table's list has to be at
                // least as long as the record's.
                if (channels > 0)
                    std::copy(record.m_afHarmonics.begin(), record.m_afHarmonics.end(),
                              point.m_harmonics.begin());
                // A phase difference needs two channels; with one, the header field stays cleared.
                // The wrapped value lies between -180 and 180 degrees.
                if (channels > 1)
                    point.m_header[SweepResultTable::kHeaderPhaseDifference] =
                        WrappedDegrees(m_engine.m_dPhaseDifference.load());
                point.m_nChannelCount = channels;
            });
    }
    void SetStatusText(const std::string& text) override
    {
        OnWindow([&] { m_view.GetPlot().m_strStatusText = text; });
    }
    void SweepFinished(int kind, bool completed) override
    {
        // A closing window gets no notice. The progress window then stays with the host and is
        // removed by the destructor.
        if (Closing())
            return;
        CSndView* view = &m_view;
        // Released so that the destructor does not destroy it again; the lambda below takes over
        // that duty.
        CJobProgressWindow* window = m_pProgress.release();
        // Captures the view and the released window, not this: the host may be destroyed before
        // the window gets to the posted call.
        const auto finish = [view, window, kind, completed]
        {
            if (window)
                window->DestroyWindow();
            view->OnSweepRunFinished(kind, completed);
        };
        // Posted and not sent, so the sweep's thread can go on to its end while the window deals
        // with the finished run. Without a window the same steps run at once on this thread.
        if (CViewWindow* owner = m_view.GetWindow())
            owner->PostToWindow(finish);
        else
            finish();
    }
    // --- quick measurement report ---
    void SetCalibration(bool on, double offset) override
    {
        // A window that closes waits for this thread: the engine, which outlives it, is set here.
        if (!OnWindow([this, on, offset] { m_view.ApplyCalibrationOffset(on, offset); }))
            calibration::SetOffset(m_engine, on, offset);
    }
    double TriggerLevel() override
    {
        double level = 0.0;
        OnWindow([&] { level = m_engine.GetTriggerSettings().level; });
        return level;
    }
    void SetTriggerLevel(double level) override
    {
        const auto set = [this, level]
        {
            // Reads all trigger settings and writes them back with one change, so that the mode,
            // channel and slope stay as the user set them.
            CSoundIn::TriggerSettings settings = m_engine.GetTriggerSettings();
            settings.level = level;
            m_engine.SetTriggerSettings(settings);
        };
        // With the window closing, the same lambda runs on this thread, so that a level the script
        // changed is put back in any case.
        if (!OnWindow(set))
            set();
    }
    int FftSize() override { return m_engine.m_nFftSize; }
    std::string FftWindowName() override
    {
        std::string name;
        OnWindow([&] { name = m_engine.m_strWindowName; });
        return name;
    }
    // Read directly from the view's atomic flag, so a script can poll it without calling the
    // window's thread.
    bool SweepRunning() override { return m_view.m_bSweepBusy.load() != 0; }
    void StopSweep() override
    {
        OnWindow(
            [&]
            {
                // The job may be used only while a sweep is running, and both the test and the use
                // happen on the window's thread. This is only a request; SweepRunning tells when
                // the sweep has ended.
                if (m_view.IsSweepRunning())
                    m_view.m_pSweepJob->RequestStop();
            });
    }
    HostSweepSettings SweepSettings() override
    {
        HostSweepSettings settings;
        OnWindow(
            [&]
            {
                const TrackingSweepSettings& sweep = GetTrackingSweepSettings();
                settings.steps = sweep.m_nSteps;
                settings.timePerStepMs = sweep.m_dTimePerStep;
                settings.levelSweepFrequency = sweep.m_dFrequency;
            });
        return settings;
    }
    // Copies the finished sweep's table in one call: one axis value per point, and one column for
    // each requested type in the order asked, so that entry j of a column belongs to entry j of x.
    HostSweepResults SweepResults(const std::vector<int>& types) override
    {
        HostSweepResults results;
        OnWindow(
            [&]
            {
                const CThdResults& table = m_view.m_thdResults;
                const int kind = table.m_sweepKind;
                for (int j = 0; j < table.m_pointCount; ++j)
                    results.x.push_back(m_view.GetSweepAxisValue(kind, j));
                // The selection is the user's choice for the plot. It is noted here and written
                // back after the loop, so that whatever the caption calls do to it does not
                // remain.
                const int selected = table.m_selectedType;
                for (const int type : types)
                {
                    HostSweepColumn column;
                    column.type = type;
                    column.caption = m_view.GetSweepResultCaption(type);
                    // Follows the caption call for the same type, because GetName takes no type
                    // and speaks for the table's current state.
                    column.name = table.GetName();
                    for (int j = 0; j < table.m_pointCount; ++j)
                        column.values.push_back(table.GetValue(type, j, 0));
                    results.columns.push_back(std::move(column));
                }
                m_view.m_thdResults.m_selectedType = selected;
            });
        return results;
    }
    // Returns the channel's RMS value and its harmonics on the same scale. Powers are divided
    // before the root is taken: with an RMS of 2.0, a fundamental of 4.0 and a harmonic of 0.04,
    // the level is 2.0 times the root of 0.01, which is 0.2.
    HostHarmonics Harmonics(int channel) override
    {
        HostHarmonics harmonics;
        OnWindow(
            [&]
            {
                const CPlot& plot = m_view.GetPlot();
                const int curve = plot.GetCurveOfChannel(channel);
                // A channel without a curve gives a negative index, which must not reach
                // GetCurveStats.
                const CCurveStatistics* stats = curve >= 0 ? plot.GetCurveStats(curve) : nullptr;
                const CReadoutRecord& record = m_view.GetPublishedRecord();
                if (channel >= 0 && channel < CReadoutRecord::kChannels)
                    harmonics.rms = record.m_adRms[static_cast<std::size_t>(channel)];
                // Set before the return below, like the RMS value, so both are reported even when
                // no harmonic levels can be worked out.
                harmonics.count = m_view.GetSettings() ? m_view.GetSettings()->m_nMaxHarmonics : 0;
                // Written as a negated comparison so that a NaN is turned away along with zero and
                // negative levels; the fundamental is the divisor below.
                if (!stats || !(stats->m_dFundamentalLevel > 0.0))
                    return;
                // The harmonics' powers against the fundamental's, as THD sums them, scaled to the
                // channel's RMS value (which the fundamental carries).
                for (const CSpectralLine& line : stats->m_arrHarmonics)
                    harmonics.levels.push_back(harmonics.rms * std::sqrt(std::max(0.0, line.m_dRawLevel) /
                                                                         stats->m_dFundamentalLevel));
            });
        return harmonics;
    }
    void SetPlotPercent(bool on) override
    {
        OnWindow(
            [&]
            {
                // The percentage choice is held in two places, the view's settings and the sweep
                // table. Both are set, so that spectrum and sweep plots agree.
                if (CViewSettings* settings = m_view.GetSettings())
                    settings->m_bThdPercent = on ? 1 : 0;
                // The sweep plots show the table's unit choice: per cent, or the decibels the
                // report's other plots are in (whatever the user chose before).
                m_view.m_thdResults.SetUnitMode(on ? CThdResults::kUnitPercent : CThdResults::kUnitDb);
            });
    }
    // --- production test ---
    std::vector<float> InputChannelBlock(int channel) override
    {
        const std::shared_ptr<const DisplaySnapshot> snapshot = m_engine.GetDisplaySnapshot();
        // The newest block of channel c stands at c x FFT size.
        const std::size_t length = static_cast<std::size_t>(std::max(snapshot->fftSize, 0));
        // With an FFT size of 4096, channel 2 begins at 8192 and ends before 12288. A negative
        // channel is read as the first one.
        const std::size_t from = static_cast<std::size_t>(std::max(channel, 0)) * length;
        // Gives an empty block when the size is unknown, the channel is not analysed or the
        // snapshot is too short, for instance one taken before a channel was added.
        if (length == 0 || channel >= InputChannels() || from + length > snapshot->time.size())
            return {};
        return std::vector<float>(snapshot->time.begin() + static_cast<std::ptrdiff_t>(from),
                                  snapshot->time.begin() + static_cast<std::ptrdiff_t>(from + length));
    }
    int InputChannelCount() override { return InputChannels(); }

    // --- attenuation wizard ---
    std::vector<float> CurvePowers(int curve, int count) override
    {
        std::vector<float> values;
        OnWindow([&] { values = CurvePowersNow(curve, count); });
        return values;
    }
    void CurvePowerPair(int count, std::vector<float>& first, std::vector<float>& second) override
    {
        OnWindow(
            [&]
            {
                // One call on the window's thread: no refresh of the curves comes between the copies.
                first = CurvePowersNow(0, count);
                second = CurvePowersNow(1, count);
            });
    }
    // On the window's thread: the first `count` points of a curve as the plot holds them (a
    // published snapshot the plot keeps, or the window's own curves: no engine lock).
    std::vector<float> CurvePointsNow(int curve, int count)
    {
        std::vector<float> values;
        const float* data = m_view.GetCurveData(curve);
        // The smaller of the wanted and the available number; a negative result, like missing
        // data, gives an empty list.
        const int points = std::min(count, m_view.GetCurvePointCount(curve));
        if (data && points > 0)
            values.assign(data, data + points);
        return values;
    }
    // The same as powers: the curve holds the bins' powers, or their magnitudes where the plot
    // shows them as 20·log10 (the unit is the plot's, never its display's).
    std::vector<float> CurvePowersNow(int curve, int count)
    {
        std::vector<float> values = CurvePointsNow(curve, count);
        const CPlotRange& range = m_view.GetPlot().m_dataRange;
        // A factor of 20 marks magnitudes and one of 10 marks powers, and 15 lies between the two.
        // A magnitude of 0.1 is squared to 0.01, while values that are powers already, or a plot
        // without decibels, stay as they are.
        if (range.m_bDecibel && range.m_dLogFactor > 15.0)
            for (float& value : values)
                value *= value;
        return values;
    }

private:
    // At least 1, so that the first channel can be asked for even before the engine has a channel
    // count.
    int InputChannels() const { return std::max(1, m_engine.m_nAnalysisChannels); }
    // Polls the condition until it holds (true), the time runs out or a stop comes (false).
    template <typename Condition>
    bool WaitFor(Condition condition, int timeoutMs)
    {
        // The steady clock does not follow changes of the system time, so setting the clock
        // neither shortens nor prolongs the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The condition is tested before the time, so one that already holds needs no sleep, and
        // it is tried at least once whatever the time limit is.
        while (!condition())
        {
            if (Stopped() || std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A stop that came together with the condition still counts, so that the script does not
        // begin its next step.
        return !Stopped();
    }
    bool Stopped() const { return m_stop.load(std::memory_order_acquire) != 0; }
    // The one stop value after which the window must not be called. An ordinary stop leaves the
    // window usable, which is why closing steps such as the mute test for this and not for
    // Stopped.
    bool Closing() const { return m_stop.load(std::memory_order_acquire) == kWizardWindowClosing; }

    // Shows a box or dialog of the script on the window's thread once `gate` (when given) says
    // Show and, for a worker's box, no other box shows: a box of the running script never comes
    // over another one (the question whether to abort this very wizard, above all), and one that
    // still waits when the script is stopped is not shown. False when it was not shown. The gate
    // is asked on the window's thread, so that nothing the window opens comes between it and the
    // box.
    bool ShowInTurn(const std::function<void()>& show, const std::function<PromptGate()>& gate = {})
    {
        // Has to be found out here, on the calling thread; inside the lambda the answer would
        // always be the user-interface thread.
        const bool worker = !platform::ui::IsUiThread();
        for (;;)
        {
            // New in each round, and kept at Wait unless the lambda changes it. The lambda copies
            // this pointer along with show and gate, so a box that was given up on can still
            // finish with valid objects.
            auto answer = std::make_shared<PromptGate>(PromptGate::Wait);
            if (!OnWindow(
                    [=]
                    {
                        // Leaving early keeps the answer at Wait, which sends the loop round again
                        // until the other box is gone.
                        if (worker && platform::ui::IsBoxShown())
                            return;
                        *answer = gate ? gate() : PromptGate::Show;
                        if (*answer == PromptGate::Show)
                            show();
                    },
                    kUnlimited))
                return false;
            // The gate has decided: the box was shown and answered, or the gate declined it for
            // good.
            if (*answer != PromptGate::Wait)
                return *answer == PromptGate::Show;
            if (Stopped())
                return false;
            std::this_thread::sleep_for(kGateRetryStep);
        }
    }
    // Runs the call on the window's thread (directly when already there) and returns after it has
    // run; false when it could not run because the window closes. kUnlimited marks a prompt: it is
    // posted and waited for until it is answered, the stop request or the end of the program, and
    // must capture by value what it writes (a prompt given up on still runs to its end).
    template <typename Call>
    bool OnWindow(Call call, int mode = 0)
    {
        // The window's own thread must not wait for itself, so the call is made directly, and even
        // while the window closes.
        if (platform::ui::IsUiThread())
        {
            call();
            return true;
        }
        if (Closing())
            return false;
        if (mode == kUnlimited)
        {
            // On the heap and shared with the posted call, since this function may return on a
            // stop before the prompt ends.
            auto done = std::make_shared<std::atomic<bool>>(false);
            if (!platform::ui::PostToUi(
                    [call, done]() mutable
                    {
                        call();
                        done->store(true, std::memory_order_release);
                    }))
                return false;
            // The acquiring read pairs with the releasing store after the call, so what the prompt
            // wrote is visible here once done is seen as true.
            while (!done->load(std::memory_order_acquire))
            {
                // Gives up the wait but not the prompt, which stays on the screen until it is
                // answered; the caller has to treat false as no answer.
                if (Stopped() || platform::ui::IsUiClosing())
                    return false;
                std::this_thread::sleep_for(kPollStep);
            }
            return true;
        }
        // The window's send gives up as soon as the window closes.
        CViewWindow* window = m_view.GetWindow();
        // A view without a window has no message queue to go through, so the call is made on the
        // current thread.
        if (!window)
        {
            call();
            return true;
        }
        // Capturing by reference is enough here, because the send returns only when the call has
        // been made or will not be made.
        return window->SendToWindow([&] { call(); });
    }

    CSndView& m_view;
    CSoundIn& m_engine;
    // Belongs to whoever runs the script and is set from another thread; the host only reads it.
    const std::atomic<int>& m_stop;
    std::string m_strFolder;
    // The caption in use until the script sets its own with SetProgressCaption.
    std::string m_strCaption = "Reverb";
    // A fraction, with 1.0 for 100 per cent.
    std::atomic<double> m_progress{0.0};
    // Made, started and destroyed on the user-interface thread; the script's thread only moves or
    // releases the pointer.
    JobProgressWindowPtr m_pProgress;
    bool m_bProgressShown = false;
    // Set on the script's thread, read by the destructor after the thread has ended.
    bool m_bSilenceAtEnd = false;
};

}  // namespace

// Returns a function that makes a new host for each run, bound to that run's stop value. The view
// is held by reference and has to outlive the factory and its hosts; the folder is copied.
MeasurementHostFactory MakeSndViewHostFactory(CSndView& view, const std::string& reverberationFolder)
{
    return [&view, reverberationFolder](const std::atomic<int>& stop) -> std::unique_ptr<CMeasurementHost>
    { return std::make_unique<CSndViewMeasurementHost>(view, stop, reverberationFolder); };
}

// Registers how the window starts its quick report. Called before the report command is used, it
// lets the view start the report without depending on the wizard code; the running job is kept in
// the view itself.
void InstallQuickReport()
{
    CSndView::SetQuickReportStarter(
        [](CSndView& view, int options)
        { StartQuickReport(view.m_pReportJob, MakeSndViewHostFactory(view, ""), options); });
}
