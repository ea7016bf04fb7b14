/*
 * Carries out the sweep and data logger commands of a measurement window, from the settings dialog
 * to the running worker. The menu commands create a job first, since its host also asks the
 * questions, then go through dialog, checks and result file before they hand the job over. All
 * sweeps, including those started without a dialog, end in one common starter that prepares the
 * result table and stores the job in the view. The data logger has a job of its own there.
 * Settings live in one shared record, except those of the 2-D sweep, which belong to the view.
 */
#include "applications/ui/TrackingSweepCommands.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include <algorithm>

#include <cmath>
#include <filesystem>

#include "applications/TrackingSweepJob.h"
#include "applications/ui/SndViewMeasurementHost.h"
#include "common/controls/FilePrompts.h"
#include "display/settings/ViewSettings.h"
#include "engine/SoundIn.h"
#include "platform/NumberFormat.h"
#include "platform/Places.h"
#include "platform/ui/MessageBoxService.h"
#include "texts/TextTable.h"
#include "view/ProdTestItems.h"
#include "view/SndView.h"
#include "view/ui/MeasurementValueDlgs.h"
#include "view/ui/SweepSettingsDlgs.h"

namespace
{
constexpr int kTextAlreadyRunning = 1000379;
constexpr int kTextSweepMeasurement = 1000381;
constexpr int kTextDatalogger = 1000220;
constexpr int kTextFrequencySweep = 1000157;
constexpr int kTextLevelSweep = 1000158;
constexpr int kTextNoGenerator = 1000077;
constexpr const char* k2DTitle = "2D Frequency Level sweep";
constexpr const char* kLoggerTitle = "Data logger";

// A finished job stays in its pointer until the next start replaces it, so a non-null pointer
// alone does not mean that something is running.
bool Running(const std::unique_ptr<CSndView::CReportJob>& job)
{
    return job && job->IsRunning();
}

// The generator program and the already-running question; true when the command may go on.
bool MayStartSweep(CSndView& view, CMeasurementHost& host)
{
    if (host.EnsureGeneratorProgram(1) == 0)
    {
        host.Tell(GetText(kTextNoGenerator), PromptIcon::Error);
        return false;
    }
    if (Running(view.m_pSweepJob))
    {
        if (host.AskYesNo(platform::FormatC(GetText(kTextAlreadyRunning).c_str(),
                                            GetText(kTextSweepMeasurement).c_str())))
            view.m_pSweepJob->RequestStop();
        return false;
    }
    return true;
}

// An advice text with OK and Cancel; true for OK (or no advice).
bool AcceptAdvice(const std::string& advice)
{
    // An empty text means there is nothing to warn about, so no box is shown and the answer counts
    // as OK.
    return advice.empty() ||
           platform::ui::ShowMessageBox(advice, "Tessarin", wxOK | wxCANCEL | wxICON_EXCLAMATION) == wxID_OK;
}

// The result file; before an existing log or its archive is replaced the user is asked. Empty for
// Cancel.
std::string AskLogPath()
{
    const std::string path = AskSweepLogFileName();
    if (path.empty())
        return path;
    // With an error code, exists reports a failed lookup as false instead of throwing.
    std::error_code error;
    // A finished sweep writes its archive beside the log, under the log's whole name with ".mta".
    const std::string archive = path + ".mta";
    const bool logExists = std::filesystem::exists(path, error);
    if (logExists || std::filesystem::exists(archive, error))
    {
        // Only one question is asked even if both files exist; it then names the log.
        const std::string question = (logExists ? path : archive) + " already exists.\nDo you want to replace it?";
        if (platform::ui::ShowMessageBox(question, "Tessarin", wxYES_NO | wxICON_QUESTION) != wxID_YES)
            return {};
    }
    return path;
}

wxWindow* Parent()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// Takes over the job in every case: if a sweep already runs, the new job is discarded without
// having started. The view must outlive the job, because the worker writes into the view's result
// table.
bool StartSweepJob(CSndView& view, std::unique_ptr<CWizardJob> job, SweepPlan plan, const std::string& title)
{
    // The menu commands checked this before their dialogs opened, but a remote start may have come
    // in since. The starters without a dialog have no other check.
    if (Running(view.m_pSweepJob))
        return false;
    CMeasurementHost& host = job->Host();
    host.SetProgressCaption(title);
    host.ShowProgress(true);
    host.SetProgress(0);
    CSoundIn& engine = view.GetEngine();
    // Without view settings the table is prepared for no harmonics.
    const int harmonics = view.GetSettings() ? view.GetSettings()->m_nMaxHarmonics : 0;
    view.ForceThdForSweep();
    view.m_dSweepIntervalMs = plan.stepMs;
    // The table has to be laid out before the worker starts, as from then on the worker fills it.
    // The channel count is raised to at least one, so an engine reporting none still gets a usable
    // table.
    PrepareSweepTable(view.m_thdResults, plan, std::max(1, engine.m_nAnalysisChannels), engine.m_nSampleRate,
                      harmonics);
    // A finished sweep or report of this window goes before the next one starts.
    view.m_pSweepJob.reset();
    CThdResults* table = &view.m_thdResults;
    // The plan is moved into the worker's function because this call returns while the sweep is
    // still running; only the table is reached through a pointer.
    job->Start([plan = std::move(plan), table](CMeasurementHost& runHost, const std::atomic<int>& stop)
               { RunTrackingSweep(runHost, stop, plan, *table); });
    // Moving the pointer leaves the job object where it is, so the worker is not disturbed.
    view.m_pSweepJob = std::move(job);
    return true;
}

// The advice of the resolution and settling checks at the sweep's lowest frequency; false when the
// user cancelled.
bool AcceptSweepAdvice(CSndView& view, double lowest, double stepMs, bool levelSweep)
{
    const CSoundIn& engine = view.GetEngine();
    return AcceptAdvice(tracking_sweep::ResolutionAdvice(engine.m_nSampleRate, engine.m_nFftSize, lowest,
                                                         levelSweep)) &&
           AcceptAdvice(tracking_sweep::SettlingAdvice(engine.m_nSampleRate, engine.m_nFftSize,
                                                       engine.m_nAverageCount, stepMs));
}
}  // namespace

std::string AskSweepLogFileName()
{
    // The sweep and the production test add their lines to the log.
    return AskAppendFileName("Log files", "log", platform::DocumentsFolder().string());
}

TrackingSweepSettings& GetTrackingSweepSettings()
{
    // The caller gets a reference to the engine's record, so whatever it changes is seen by the
    // next sweep, whether started from a dialog or remotely.
    if (CSoundIn* engine = CSoundIn::GetEngine())
        return engine->m_stored.sweep;
    // Without an engine nothing is stored; the sweeps need one to run anyway.
    static TrackingSweepSettings unattached;
    return unattached;
}

bool StartFrequencySweep(CSndView& view, const MeasurementHostFactory& factory)
{
    TrackingSweepSettings& settings = GetTrackingSweepSettings();
    // The sign is removed in the shared record itself, not just for this run: a stored -20 becomes
    // 20 for later sweeps too.
    settings.m_dStartFrequency = std::fabs(settings.m_dStartFrequency);
    return StartSweepJob(view, std::make_unique<CWizardJob>(factory), MakeFrequencySweepPlan(settings),
                         GetText(kTextFrequencySweep));
}

bool StartLevelSweep(CSndView& view, const MeasurementHostFactory& factory)
{
    const TrackingSweepSettings& settings = GetTrackingSweepSettings();
    // The load resistance is needed because the plan may have to convert between watts and
    // decibels.
    return StartSweepJob(view, std::make_unique<CWizardJob>(factory),
                         MakeLevelSweepPlan(settings, kSweepLoadResistance), GetText(kTextLevelSweep));
}

bool StartProductionSweep(CSndView& view, const MeasurementHostFactory& factory, SweepPlan::QcChecks checks,
                          const std::string& title)
{
    TrackingSweepSettings& settings = GetTrackingSweepSettings();
    settings.m_dStartFrequency = std::fabs(settings.m_dStartFrequency);
    SweepPlan plan = MakeFrequencySweepPlan(settings);
    const CProdTestItems& items = GetProdTestItems();
    constexpr int kItemFftSizes = 12;
    constexpr int kItemSettlingTimes = 13;
    // An item that is not enabled leaves its table as the plan maker set it. The tables are read
    // here, before the job starts, so the worker does not need the test items for them.
    if (items.IsEnabled(kItemFftSizes) == 1)
        plan.fftSizes = tracking_sweep::ReadFrequencyTable(items.GetLimitFilePath(kItemFftSizes));
    if (items.IsEnabled(kItemSettlingTimes) == 1)
        plan.settlingTimes = tracking_sweep::ReadFrequencyTable(items.GetLimitFilePath(kItemSettlingTimes));
    plan.qc = std::move(checks);
    return StartSweepJob(view, std::make_unique<CWizardJob>(factory), std::move(plan), title);
}

void OnFrequencySweep(CSndView& view, const MeasurementHostFactory& factory)
{
    // The job exists before any question because its host asks them. On every early return the
    // pointer simply frees it, unstarted.
    auto job = std::make_unique<CWizardJob>(factory);
    if (!MayStartSweep(view, job->Host()))
        return;
    view.LeaveSweepResultPlots();
    TrackingSweepSettings& settings = GetTrackingSweepSettings();
    const double R = kSweepLoadResistance;
    CFrequencySweepSettingsDlg dialog(Parent());
    dialog.m_bLogarithmic = settings.IsLogarithmic();
    dialog.m_dStart = std::fabs(settings.m_dStartFrequency);
    dialog.m_dStop = settings.m_dStopFrequency;
    dialog.m_nSteps = settings.m_nSteps;
    // The cast drops fractions: a stored 250.7 ms is offered as 250.
    dialog.m_nDurationMs = static_cast<int>(settings.m_dTimePerStep);
    dialog.m_dLevelDb = settings.m_dSweepLevel;
    // The dialog gets the same stored level in all three units, so changing the unit there starts
    // from matching values.
    dialog.m_dLevelVolt = tracking_sweep::DbToUnit(tracking_sweep::kUnitVolt, settings.m_dSweepLevel, R);
    dialog.m_dLevelWatt = tracking_sweep::DbToUnit(tracking_sweep::kUnitWatt, settings.m_dSweepLevel, R);
    // The dialog opens in dB each time, since the unit chosen for this sweep is not kept.
    dialog.m_nUnit = tracking_sweep::kUnitDb;
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The sweep may run downwards, so the lower end is searched for: from 20000 to 20 Hz the
    // advice is worked out for 20 Hz, where a period is longest.
    const double lowest = std::min(std::fabs(dialog.m_dStart), std::fabs(dialog.m_dStop));
    if (!AcceptSweepAdvice(view, lowest, dialog.m_nDurationMs, false))
        return;
    const std::string path = AskLogPath();
    if (path.empty())
        return;
    // Nothing is stored until the dialog, the advice and the file have all been accepted, so a
    // Cancel at any of them leaves the old settings and log path alone.
    view.m_strSweepLogPath = path;
    settings.m_dStartFrequency = std::fabs(dialog.m_dStart);
    settings.m_dStopFrequency = dialog.m_dStop;
    settings.m_nSteps = dialog.m_nSteps;
    settings.m_dTimePerStep = dialog.m_nDurationMs;
    // Only the lowest bit holds the logarithmic choice and the others are kept: flags of 6 become
    // 7 with it set and stay 6 without.
    settings.m_nFlags = (settings.m_nFlags & ~1) | (dialog.m_bLogarithmic ? 1 : 0);
    // Only the value in the chosen unit counts. The array order must match the unit numbers, and
    // the clamp keeps the index within it: a unit of 5 would be read as 2.
    const double levels[] = {dialog.m_dLevelDb, dialog.m_dLevelVolt, dialog.m_dLevelWatt};
    const int unit = std::clamp(dialog.m_nUnit, 0, 2);
    settings.m_dSweepLevel = tracking_sweep::UnitToDb(unit, levels[unit], R);
    StartSweepJob(view, std::move(job), MakeFrequencySweepPlan(settings), GetText(kTextFrequencySweep));
}

void OnLevelSweep(CSndView& view, const MeasurementHostFactory& factory)
{
    auto job = std::make_unique<CWizardJob>(factory);
    if (!MayStartSweep(view, job->Host()))
        return;
    view.LeaveSweepResultPlots();
    TrackingSweepSettings& settings = GetTrackingSweepSettings();
    const double R = kSweepLoadResistance;
    using namespace tracking_sweep;
    CLevelSweepSettingsDlg dialog(Parent());
    dialog.m_dFrequency = settings.m_dFrequency;
    dialog.m_dStartDb = settings.m_dStartLevel;
    dialog.m_dStopDb = settings.m_dStopLevel;
    dialog.m_dStartVolt = DbToUnit(kUnitVolt, settings.m_dStartLevel, R);
    dialog.m_dStopVolt = DbToUnit(kUnitVolt, settings.m_dStopLevel, R);
    dialog.m_dStartWatt = DbToUnit(kUnitWatt, settings.m_dStartLevel, R);
    dialog.m_dStopWatt = DbToUnit(kUnitWatt, settings.m_dStopLevel, R);
    // The step count and step time are the ones the frequency sweep uses, so a change accepted
    // here shows up in its dialog as well.
    dialog.m_nSteps = settings.m_nSteps;
    dialog.m_nDurationMs = static_cast<int>(settings.m_dTimePerStep);
    dialog.m_nUnit = settings.GetLevelUnit();
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The frequency stays fixed during a level sweep, so it is itself the lowest one to check.
    if (!AcceptSweepAdvice(view, dialog.m_dFrequency, dialog.m_nDurationMs, true))
        return;
    const std::string path = AskLogPath();
    if (path.empty())
        return;
    view.m_strSweepLogPath = path;
    const int unit = std::clamp(dialog.m_nUnit, 0, 2);
    // Start and stop are both read in the one chosen unit, then stored in dB. The unit is kept
    // separately, so the dialog can open with it next time.
    const double starts[] = {dialog.m_dStartDb, dialog.m_dStartVolt, dialog.m_dStartWatt};
    const double stops[] = {dialog.m_dStopDb, dialog.m_dStopVolt, dialog.m_dStopWatt};
    settings.m_dStartLevel = UnitToDb(unit, starts[unit], R);
    settings.m_dStopLevel = UnitToDb(unit, stops[unit], R);
    settings.SetLevelUnit(unit);
    settings.m_dFrequency = dialog.m_dFrequency;
    settings.m_nSteps = dialog.m_nSteps;
    settings.m_dTimePerStep = dialog.m_nDurationMs;
    StartSweepJob(view, std::move(job), MakeLevelSweepPlan(settings, R), GetText(kTextLevelSweep));
}

void On2dFrequencyLevelSweep(CSndView& view, const MeasurementHostFactory& factory)
{
    auto job = std::make_unique<CWizardJob>(factory);
    if (!MayStartSweep(view, job->Host()))
        return;
    view.LeaveSweepResultPlots();
    // The 2-D settings are part of the view's settings; without them there is nothing to fill the
    // dialog from.
    if (!view.GetSettings())
        return;
    Sweep2DSettings& settings = view.GetSettings()->m_Sweep2D;
    CSweep2DSettingsDlg dialog(Parent());
    dialog.m_dStartFrequency = settings.m_dStartFrequency;
    dialog.m_dStopFrequency = settings.m_dStopFrequency;
    dialog.m_dFrequencySteps = settings.m_dFrequencySteps;
    dialog.m_bLogarithmic = settings.m_bLogSteps != 0;
    dialog.m_dStartLevel = settings.m_dStartLevel;
    dialog.m_dStopLevel = settings.m_dStopLevel;
    dialog.m_dLevelSteps = settings.m_dLevelSteps;
    dialog.m_dDurationMs = settings.m_dStepDurationMs;
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Unlike in the other sweeps, the entries are stored as soon as the dialog is accepted. The
    // point count is checked on the stored record, and a refused or cancelled run finds its values
    // again in the next dialog.
    settings.m_dStartFrequency = dialog.m_dStartFrequency;
    settings.m_dStopFrequency = dialog.m_dStopFrequency;
    settings.m_dFrequencySteps = dialog.m_dFrequencySteps;
    settings.m_bLogSteps = dialog.m_bLogarithmic ? 1 : 0;
    settings.m_dStartLevel = dialog.m_dStartLevel;
    settings.m_dStopLevel = dialog.m_dStopLevel;
    settings.m_dLevelSteps = dialog.m_dLevelSteps;
    settings.m_dStepDurationMs = dialog.m_dDurationMs;
    // The check answers with the text of its refusal; an empty text means the sweep may go on.
    const std::string refusal = tracking_sweep::Check2DPointCount(settings);
    if (!refusal.empty())
    {
        job->Host().Tell(refusal, PromptIcon::None);
        return;
    }
    const std::string path = AskLogPath();
    if (path.empty())
        return;
    view.m_strSweepLogPath = path;
    // The view gets the levels, step time and step count before the job starts, so they already
    // describe the new sweep when its first results arrive.
    view.m_ad2DSweepLevels = tracking_sweep::Sweep2DLevels(settings.m_dStartLevel, settings.m_dStopLevel,
                                                           static_cast<int>(settings.m_dLevelSteps));
    view.m_d2DSweepStepMs = settings.m_dStepDurationMs;
    view.m_n2DPlotSteps = GetTrackingSweepSettings().m_nSteps;
    StartSweepJob(view, std::move(job), Make2DSweepPlan(settings), k2DTitle);
}

void OnDataLogger(CSndView& view, const MeasurementHostFactory& factory)
{
    auto job = std::make_unique<CWizardJob>(factory);
    CMeasurementHost& host = job->Host();
    // The logger has its own job pointer and does not look at the sweep's, so a running sweep does
    // not hold it back. It does not ask for the generator program either.
    if (Running(view.m_pLoggerJob))
    {
        if (host.AskYesNo(
                platform::FormatC(GetText(kTextAlreadyRunning).c_str(), GetText(kTextDatalogger).c_str())))
            view.m_pLoggerJob->RequestStop();
        return;
    }
    view.LeaveSweepResultPlots();
    TrackingSweepSettings& settings = GetTrackingSweepSettings();
    CDataloggerDlg dialog(Parent());
    dialog.m_dPerMinute = settings.m_dLoggerRate;
    dialog.m_dMinutes = settings.m_dLoggerDuration;
    if (dialog.ShowModal() != wxID_OK)
        return;
    const double rate = dialog.m_dPerMinute;
    const double duration = dialog.m_dMinutes;
    // The plan is checked before the file prompt and before anything is stored, so refused values
    // leave no trace in the settings.
    const std::string refusal = tracking_sweep::CheckDataLoggerPlan(rate, duration);
    if (!refusal.empty())
    {
        host.Tell(refusal, PromptIcon::Error);
        return;
    }
    const std::string path = AskLogPath();
    if (path.empty())
        return;
    view.m_strSweepLogPath = path;
    settings.m_dLoggerRate = rate;
    settings.m_dLoggerDuration = duration;
    DataLoggerRun run;
    run.plan = tracking_sweep::PlanDataLogger(rate, duration);
    // This is the same step time that the frequency and level sweeps use, so their dialogs offer
    // the logger's interval afterwards.
    settings.m_dTimePerStep = run.plan.intervalMs;
    run.path = path;
    // The header text is fetched here, on the user-interface thread. The worker gets its own copy
    // of the whole record and so does not have to reach into the view for it.
    run.header = view.MeasurementHeaderText();
    run.thdEnabled = view.GetSettings() && view.GetSettings()->m_bHarmonicMarkers != 0;
    host.SetProgressCaption(kLoggerTitle);
    host.ShowProgress(true);
    host.SetProgress(0);
    // The previous, finished job is released before the new one starts.
    view.m_pLoggerJob.reset();
    job->Start([run](CMeasurementHost& runHost, const std::atomic<int>& stop)
               { RunDataLogger(runHost, stop, run); });
    view.m_pLoggerJob = std::move(job);
}

// Needed once, as the starter is set on the class and receives the view with each call. Kind 0
// starts the frequency sweep and any other kind the level sweep; the answer is 1 if it started and
// 0 if not.
void InstallTrackingSweeps()
{
    CSndView::SetSweepStarter(
        [](CSndView& view, int kind) -> int
        {
            const MeasurementHostFactory factory = MakeSndViewHostFactory(view, "");
            return (kind == 0 ? StartFrequencySweep(view, factory) : StartLevelSweep(view, factory)) ? 1 : 0;
        });
}

bool IsSweepRunning(const CSndView& view)
{
    return Running(view.m_pSweepJob);
}
