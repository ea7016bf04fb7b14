#include "applications/ui/PolarSweepCommands.h"

#include <wx/msgdlg.h>

#include <filesystem>
#include <limits>

#include "common/controls/FilePrompts.h"
#include "display/settings/ViewSettings.h"
#include "engine/SoundIn.h"
#include "engine/Turntable.h"
#include "platform/NumberFormat.h"
#include "platform/ui/MessageBoxService.h"
#include "texts/TextTable.h"
#include "view/SndView.h"
#include "view/ViewFrame.h"
#include "view/ViewModes.h"
#include "view/ui/PolarDlgs.h"

namespace
{

constexpr int kTextAlreadyRunning = 1000379;  // "%s is already running. Do you want to abort it?"
constexpr int kTextDirectivityMeasurement = 1000380;
constexpr int kPolarViewMode = 9;
const char* const kCaption = "Tessarin";
const char* const kFileDescription = "Directivity measurements";
const char* const kFileExtension = "plr";
const char* const kLogName = "polar_data.log";

// The job of a window's directivity sweep (told apart from the window's other reports).
class CPolarSweepJob : public CWizardJob
{
public:
    using CWizardJob::CWizardJob;
};

void Tell(const std::string& text, long icon)
{
    platform::ui::ShowMessageBox(text, kCaption, wxOK | icon);
}

PolarSweepSettingsValues ToValues(const CPolar_sweep_settings& s)
{
    return {PolarStartAngle(s),  PolarStopAngle(s), PolarStepSize(s),
            PolarOffsetAngle(s), PolarDuration(s),  PolarDevice(s)};
}

void FromValues(const PolarSweepSettingsValues& v, CPolar_sweep_settings& s)
{
    PolarStartAngle(s) = v.startAngle;
    PolarStopAngle(s) = v.stopAngle;
    PolarStepSize(s) = v.stepSize;
    PolarOffsetAngle(s) = v.offsetAngle;
    PolarDuration(s) = v.duration;
    PolarDevice(s) = v.device;
}

// The dialogs stand above every window of the program (the message-box service's rule for
// parentless boxes).
wxWindow* ParentOf(CSndView& /*view*/)
{
    return nullptr;
}

}  // namespace

CPolarWindowState& PolarStateOf(CSndView& view)
{
    if (!view.m_pPolarState)
        view.m_pPolarState = std::make_unique<CPolarWindowState>();
    return static_cast<CPolarWindowState&>(*view.m_pPolarState);
}

bool IsPolarSweepRunning(const CSndView& view)
{
    const auto* job = dynamic_cast<const CPolarSweepJob*>(view.m_pReportJob.get());
    return job && job->IsRunning();
}

void OnPolarSweepSettings(CSndView& view, const MeasurementHostFactory& factory)
{
    CSoundIn& engine = view.GetEngine();
    CTurntable& turntable = engine.Turntable();
    // 1. A running sweep can only be aborted here.
    if (IsPolarSweepRunning(view))
    {
        const std::string question = platform::FormatC(GetText(kTextAlreadyRunning).c_str(),
                                                       GetText(kTextDirectivityMeasurement).c_str());
        // The sweep's next prompt to turn the table waits until the question is answered: shown
        // over it, it would take the click meant for Yes.
        turntable.HoldPrompts(true);
        const bool abort =
            platform::ui::ShowMessageBox(question, kCaption, wxYES_NO | wxICON_QUESTION) == wxID_YES;
        if (abort)
        {
            turntable.SetEnabled(false);
            turntable.Stop();
        }
        turntable.HoldPrompts(false);
        return;
    }
    if (view.m_pReportJob && view.m_pReportJob->IsRunning())
    {
        Tell(
            "Another measurement of this window is running; start the directivity measurement once it has "
            "ended.",
            wxICON_INFORMATION);
        return;
    }

    // 2.-4. The dialog until its values pass or the user cancels.
    CPolarWindowState& state = PolarStateOf(view);
    CPolar_sweep_settings& stored = view.GetSettings()->m_PolarSweep;
    CPolar_sweep_settings settings = stored;
    for (;;)
    {
        CPolarSweepSettingsDlg dialog(ParentOf(view), ToValues(settings));
        if (dialog.ShowModal() != wxID_OK)
            return;
        FromValues(dialog.GetValues(), settings);
        const std::vector<std::string> failures = CheckPolarSweepSettings(settings, turntable.m_settings);
        for (const std::string& failure : failures)
            Tell(failure, wxICON_EXCLAMATION);
        if (failures.empty())
            break;
    }
    if (const std::string rounded = RoundPolarStepSize(settings, turntable.m_settings.m_dStep);
        !rounded.empty())
        Tell(rounded, wxICON_INFORMATION);
    stored = settings;

    // The sweep records the running spectrum at every angle: a stopped measurement is started, as
    // the level logger starts it, so that no angle gets the picture left from before.
    if (!engine.IsRunning())
        view.OnStart();
    if (!engine.IsRunning())
    {
        Tell(
            "The measurement could not be started; the directivity measurement needs its running "
            "spectrum.",
            wxICON_EXCLAMATION);
        return;
    }

    // 5. The results, sized for the window's curves and the engine's spectrum as they are now. A
    // window that shows the polar diagram goes back to its spectrum, which the sweep records.
    int points = view.GetCurvePointCount(0);
    if (view.GetViewMode() == kPolarViewMode)
    {
        view.SetViewMode(viewmode::kSpectrum);
        view.RestartDisplay();
        points = engine.m_nDisplayLength;
    }
    // A window that has not drawn its first spectrum yet records the engine's display length.
    if (points <= 0)
        points = engine.m_nDisplayLength;
    // The former results step aside (the new ones keep their diagram frequency); their data are
    // moved, not copied.
    state.m_before = std::move(state.m_results);
    // The level at an angle is read from the spectra as levels in dB taken through the window
    // the plot names (none: the rectangular one).
    const CPlot& plot = view.GetPlot();
    const int window =
        plot.m_dataRange.m_bDecibel != 0 ? plot.m_nWindowType : CPolar_sweep_results::kUnknownWindow;
    PreparePolarResults(state.m_results, settings, points, engine.m_nFftSize, engine.m_nSampleRate,
                        engine.m_nAnalysisChannels, window);

    // 6. The turntable and the thread.
    turntable.SetEnabled(true);
    turntable.m_nDevice = PolarDevice(settings);
    auto job = std::make_unique<CPolarSweepJob>(factory);
    CPolarSweepJob& started = *job;
    view.m_pReportJob = std::move(job);
    CSndView* target = &view;
    CPolar_sweep_results* results = &state.m_results;
    const std::string logPath = (std::filesystem::current_path() / kLogName).string();
    started.Host().SetProgressCaption("Directivity measurement");
    started.Host().SetProgress(0);
    started.Host().ShowProgress(true);
    started.Start(
        [target, results, &turntable, logPath](CMeasurementHost& host, const std::atomic<int>& stop)
        {
            const PolarSweepOutcome outcome = RunPolarSweep(*results, turntable, host, logPath, &stop);
            host.CloseProgress();
            if (stop.load() != 0)
                return;  // the window closes
            if (CViewWindow* owner = target->GetWindow())
                owner->PostToWindow([target, outcome] { OnPolarSweepFinished(*target, outcome); });
        });
}

void FillPolarCurves(CSndView& view, bool allChannels)
{
    const CPolar_sweep_results& results = PolarStateOf(view).m_results;
    const int angles = results.m_nAngleCount;
    const int channels = allChannels ? results.m_nChannels : std::min(results.m_nChannels, 1);
    view.m_afPolarX.resize(static_cast<std::size_t>(std::max(angles, 0)));
    view.m_afPolarY.resize(static_cast<std::size_t>(std::max(angles, 0)) * std::max(channels, 0));
    // The diagram takes its angles in rising order: a sweep from a larger to a smaller angle is
    // turned round.
    const bool descending = angles > 1 && results.GetAngle(1) < results.GetAngle(0);
    for (int j = 0; j < angles; ++j)
    {
        const int from = descending ? angles - 1 - j : j;
        view.m_afPolarX[static_cast<std::size_t>(j)] = static_cast<float>(results.GetAngle(from));
        // A level that is missing (silence, a curve that had no such point) is no number in the
        // diagram: neither drawn as a level nor read as one.
        for (int c = 0; c < channels; ++c)
        {
            const float level = results.GetLevel(from, c);
            view.m_afPolarY[static_cast<std::size_t>(j + c * angles)] =
                CPolar_sweep_results::IsMissing(level) ? std::numeric_limits<float>::quiet_NaN() : level;
        }
    }
    view.m_nPolarAngles = angles;
    view.m_nPolarCurves = channels;
}

namespace
{

void ShowPolarDiagram(CSndView& view)
{
    view.SetViewMode(kPolarViewMode);
    view.RestartDisplay();
    view.m_bRedrawRequest = 1;
    view.OnCommand(view_command::kResetZoom);
}

}  // namespace

void OnPolarSweepFinished(CSndView& view, const PolarSweepOutcome& outcome)
{
    // With no angle measured there is no diagram: the window keeps its spectrum, and the results
    // from before the sweep (loaded or measured, perhaps not saved) are there again.
    CPolarWindowState& state = PolarStateOf(view);
    if (outcome.measured == 0)
        state.m_results = std::move(state.m_before);
    state.m_before = CPolar_sweep_results();
    if (outcome.measured == 0)
    {
        Tell(PolarSweepFinishedText(outcome), wxICON_EXCLAMATION);
        return;
    }
    FillPolarCurves(view, false);
    ShowPolarDiagram(view);
    Tell(PolarSweepFinishedText(outcome), outcome.aborted ? wxICON_EXCLAMATION : wxICON_INFORMATION);
}

void OnPolarPlotSettings(CSndView& view)
{
    CPolarWindowState& state = PolarStateOf(view);
    double frequency = state.m_results.m_dFrequency;
    bool enable = view.GetViewMode() == kPolarViewMode;
    // The dialog until its frequency lies within the measured spectra or the user cancels.
    for (;;)
    {
        CDirectivityPlotSettingsDlg dialog(ParentOf(view), frequency, enable);
        if (dialog.ShowModal() != wxID_OK)
            return;
        frequency = dialog.GetFrequency();
        enable = dialog.IsPolarPlotEnabled();
        const std::string refused = CheckPolarPlotFrequency(state.m_results, frequency);
        if (refused.empty())
            break;
        Tell(refused, wxICON_EXCLAMATION);
    }
    state.m_results.m_dFrequency = frequency;
    if (enable)
    {
        FillPolarCurves(view, true);
        ShowPolarDiagram(view);
    }
    else
    {
        view.SetViewMode(viewmode::kSpectrum);
        view.RestartDisplay();
    }
}

void OnPolarSave(CSndView& view)
{
    const std::string path = AskSaveFileName(kFileDescription, kFileExtension);
    if (path.empty())
        return;
    std::string error;
    if (PolarStateOf(view).m_results.SaveToFile(path, &error) != 0)
        Tell(error, wxICON_ERROR);
}

void OnPolarLoad(CSndView& view)
{
    if (IsPolarSweepRunning(view))
    {
        Tell("The directivity measurement is running; load the file once it has ended.", wxICON_INFORMATION);
        return;
    }
    const std::string path = AskOpenFileName(kFileDescription, kFileExtension);
    if (path.empty())
        return;
    CPolarWindowState& state = PolarStateOf(view);
    std::string error;
    if (state.m_results.LoadFromFile(path, &error) != 0)
    {
        Tell(error, wxICON_ERROR);
        return;
    }
    view.GetSettings()->m_PolarSweep = state.m_results.m_settings;
}
