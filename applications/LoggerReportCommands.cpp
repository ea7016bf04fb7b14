#include "applications/LoggerReportCommands.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "applications/LevelLogger.h"
#include "applications/LevelLoggerDirectory.h"
#include "applications/RtaLoggerRules.h"
#include "common/BackgroundJob.h"
#include "common/HtmlReport.h"
#include "common/ShellHelpers.h"
#include "display/Plot.h"
#include "display/settings/ViewSettings.h"
#include "dsp/BandAnalyzer.h"
#include "engine/SoundIn.h"
#include "platform/Places.h"
#include "texts/TextTable.h"
#include "view/RemoteCommand.h"
#include "view/SndView.h"
#include "view/ViewDocument.h"
#include "view/ViewFrame.h"
#include "view/ViewModes.h"

int g_nReportWaitMs = 5000;

namespace
{

constexpr int kTextAlreadyRunning = 3;
constexpr int kLevelCourseMode = viewmode::kLoggerLevels;
constexpr auto kPollStep = std::chrono::milliseconds(20);

// Tells the user on the window's thread that a file of a report is not there.
void TellCannotWrite(CSndView& view, const std::string& path)
{
    if (CViewFrame* frame = view.GetDocument().m_pFrame)
        frame->ShowMessage(ReportNotWrittenText(path));
}

// The window's side of a report: remote records posted to the window (never sent: a window that
// is closing waits for this thread and could not answer a send) and bounded waits that end early
// on a stop request.
class CSndViewReportPlots : public CReportPlots
{
public:
    CSndViewReportPlots(CSndView& view, const std::atomic<int>& stop) : m_view(view), m_stop(stop) {}

    bool ShowLoggerCourse(int quantity, int wideband, bool force) override
    {
        return SelectLoggerResult(quantity, wideband) &&
               PostFloat(force ? 100004 : 20016, kLevelCourseMode) && WaitForTwoRefreshes();
    }
    bool ShowLeqOverlays() override
    {
        return ShowLoggerCourse(CLevelLogger::kLeqC, 2, true) && PostOverlay(0) &&
               ShowLoggerCourse(CLevelLogger::kLeqA, 1, true) && PostOverlay(1) &&
               RunOnWindow(ShowOnlyLeqOverlays) && WaitForTwoRefreshes();
    }
    void EndLeqOverlays() override
    {
        PostCode(100002);
        RunOnWindow(
            [](CSndView& view)
            {
                ShowFirstChannel(view, true);
                view.m_strCaptureYTitle.clear();
            });
    }
    void BeginCaptures() override
    {
        RunOnWindow(
            [saved = m_savedColorMode](CSndView& view)
            {
                *saved = view.GetEngine().m_nColorModeBackground;
                view.GetEngine().m_nColorModeBackground = 1;
                view.ApplyColorMode();
            });
    }
    void EndCaptures() override
    {
        RunOnWindow(
            [saved = m_savedColorMode](CSndView& view)
            {
                view.GetEngine().m_nColorModeBackground = *saved;
                view.ApplyColorMode();
            });
    }
    bool ShowMeanSpectrum(int mode) override
    {
        if (!PostFloat(20016, mode) || !WaitForTwoRefreshes())
            return false;
        if (!RunOnWindow([](CSndView& view) { view.GetPlot().ResetMathHistory(); }))
            return false;
        return WaitForTwoRefreshes() && PostFloat(100004, mode) && WaitForTwoRefreshes() &&
               WaitForTwoRefreshes() && WaitForTwoRefreshes() && Sleep(300);
    }
    bool Capture(const std::string& path) override
    {
        const std::uint64_t scaled = m_view.GetEventCounter(CSndView::kEventAutoScale);
        if (!PostCode(16) ||
            !WaitUntil([&] { return m_view.GetEventCounter(CSndView::kEventAutoScale) > scaled; },
                       g_nReportWaitMs))
            return false;
        const std::filesystem::path picture = platform::ConfigFolder() / CSndView::kRemoteScreenshotName;
        std::error_code error;
        std::filesystem::remove(picture, error);
        if (!PostCode(15) || !WaitReady())
            return false;
        const bool copied =
            WaitUntil([&] { return std::filesystem::exists(picture, error); }, g_nReportWaitMs) &&
            std::filesystem::copy_file(picture, std::filesystem::path(path),
                                       std::filesystem::copy_options::overwrite_existing, error);
        RunOnWindow([](CSndView& view) { view.InvalidateAllViews(); });
        return copied;
    }

private:
    bool Stopped() const { return m_stop.load(std::memory_order_acquire) != 0; }
    bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!condition())
        {
            if (Stopped() || std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(kPollStep);
        }
        return true;
    }
    bool Sleep(int milliseconds)
    {
        WaitUntil([] { return false; }, milliseconds);
        return !Stopped();
    }
    bool WaitReady()
    {
        return WaitUntil([this] { return m_view.GetMailbox().IsFree(); }, g_nReportWaitMs);
    }
    // Two refreshes, each asked for: a window without a new result (a stopped measurement showing a
    // logger run) draws only when told to.
    bool WaitForTwoRefreshes()
    {
        if (!WaitReady())
            return false;
        for (int i = 0; i < 2; ++i)
        {
            const std::uint64_t count = m_view.GetEventCounter(CSndView::kEventRefresh);
            if (!RunOnWindow([](CSndView& view) { view.m_bRedrawRequest = 1; }) ||
                !WaitUntil([&] { return m_view.GetEventCounter(CSndView::kEventRefresh) > count; },
                           g_nReportWaitMs))
                return false;
        }
        return true;
    }
    bool Post(const RemoteCommand& record)
    {
        if (Stopped())
            return false;
        m_view.PostRemoteCommand(record);
        return true;
    }
    bool PostCode(int code)
    {
        RemoteCommand record;
        record.code = code;
        return Post(record);
    }
    bool PostFloat(int code, double value)
    {
        RemoteCommand record;
        record.code = code;
        record.SetFloatArg(1, static_cast<float>(value));
        return Post(record);
    }
    // Copies the window's curve 0 into the overlay slot.
    bool PostOverlay(int slot)
    {
        RemoteCommand record;
        record.code = 100003;
        record.SetFloatArg(1, static_cast<float>(slot));
        record.SetFloatArg(2, 0.0f);
        return Post(record) && WaitReady();
    }
    // Runs the call on the window's thread and waits (bounded) until it has run.
    bool RunOnWindow(std::function<void(CSndView&)> call)
    {
        CViewWindow* window = m_view.GetWindow();
        if (!window)
            return false;
        auto done = std::make_shared<std::atomic<bool>>(false);
        CSndView* view = &m_view;
        if (!window->PostToWindow(
                [view, call = std::move(call), done]
                {
                    call(*view);
                    done->store(true, std::memory_order_release);
                }))
            return false;
        return WaitUntil([&] { return done->load(std::memory_order_acquire); }, g_nReportWaitMs);
    }
    bool SelectLoggerResult(int quantity, int wideband)
    {
        return RunOnWindow(
            [quantity, wideband](CSndView& view)
            {
                if (CViewSettings* settings = view.GetSettings())
                {
                    settings->m_nLoggerResultType = quantity;
                    settings->m_nLoggerWeighting = wideband;
                    settings->m_dLoggerCentreFrequency = -1.0;
                }
            });
    }

    // The first channel's curve shown or hidden, in its record and in the plot at once.
    static void ShowFirstChannel(CSndView& view, bool shown)
    {
        if (CViewSettings* settings = view.GetSettings())
            settings->m_Channels.GetChannel(0).m_bActive = shown ? 1 : 0;
        view.GetPlot().m_abDisplayed[0] = shown ? 1 : 0;
    }
    // The C and A courses in overlay slots 0 and 1 named, alone in the window, under "LEQ [dB]".
    static void ShowOnlyLeqOverlays(CSndView& view)
    {
        static constexpr const char* kNames[] = {"LEQ(C)", "LEQ(A)"};
        for (int slot = 0; slot < 2; ++slot)
            if (const int curve = view.FindCurveByData(slot); curve >= 0)
                view.SetCurveName(curve, kNames[slot]);
        ShowFirstChannel(view, false);
        view.m_strCaptureYTitle = "LEQ [dB]";
        view.GetPlot().m_strYTitle = view.m_strCaptureYTitle;
    }

    CSndView& m_view;
    const std::atomic<int>& m_stop;
    // Kept by the calls run on the window's thread, one after the other. A call whose wait ran out
    // or was stopped still runs later, possibly after this report has gone: it owns what it touches.
    std::shared_ptr<int> m_savedColorMode = std::make_shared<int>(0);
};

// One report of a window on the background job runner: its thread, progress window and stop request.
class CLoggerReportJob : public CSndView::CReportJob
{
public:
    enum Kind
    {
        kSpl,
        kSoundPower
    };
    CLoggerReportJob(CSndView& view, CLevelLogger& logger, Kind kind, std::string folder, std::string file)
        : m_view(view), m_logger(logger), m_kind(kind), m_plots(view, m_job.m_bStop)
    {
        m_target.folder = std::move(folder);
        m_target.fileName = std::move(file);
        m_target.stop = &m_job.m_bStop;
        m_target.progress = &m_job.m_dProgress;
        m_settings = GetSoundPowerSettings();
        m_job.m_strTitle = "Report";
        m_job.m_pfnThread = &CLoggerReportJob::Work;
        m_job.m_pThreadParam = this;
    }
    ~CLoggerReportJob() override { m_job.StopAndJoin(); }
    bool IsRunning() const override { return m_job.IsRunning(); }
    void RequestStop() override { m_job.RequestStop(); }
    void Start() { m_job.Run(); }

private:
    static unsigned int Work(void* param)
    {
        auto* self = static_cast<CLoggerReportJob*>(param);
        const LoggerReportResult result =
            self->m_kind == kSpl
                ? WriteSplLoggerReport(self->m_logger, self->m_target, &self->m_plots)
                : WriteSoundPowerReport(self->m_logger, self->m_target, self->m_settings, &self->m_plots);
        const std::string report =
            !result.unwritten.empty()
                ? result.unwritten
                : (std::filesystem::path(self->m_target.folder) / self->m_target.fileName).string();
        if (result.written && !result.stopped)
        {
            if (CViewWindow* window = self->m_view.GetWindow())
            {
                CSndView* view = &self->m_view;
                window->PostToWindow([view] { view->InvalidateAllViews(); });
            }
            OpenWithShell(report);
        }
        else if (!result.written)
        {
            // The user learns on the window's thread that the report is not there.
            if (CViewWindow* window = self->m_view.GetWindow())
            {
                CSndView* view = &self->m_view;
                window->PostToWindow([view, report] { TellCannotWrite(*view, report); });
            }
        }
        self->m_job.Finish();
        return 0;
    }

    CBackgroundJob m_job;
    CSndView& m_view;
    CLevelLogger& m_logger;
    Kind m_kind;
    CSndViewReportPlots m_plots;
    LoggerReportTarget m_target;
    SoundPowerSettings m_settings;
};

// Logging stops before a report reads the run.
void StopLogging(CSndView& view)
{
    if (CBandAnalyzer* analyzer = GetReportAnalyzer(view); analyzer && analyzer->m_loggingActive.load())
        analyzer->StopLogging();
}

// Text 3 while a report runs: a Yes asks it to stop at its next step. True when one runs.
bool AskAbortRunning(CSndView& view, const ReportPrompts& prompts)
{
    if (!IsReportRunning(view))
        return false;
    if (prompts.askYesNo && prompts.askYesNo(GetText(kTextAlreadyRunning)))
        view.m_pReportJob->RequestStop();
    return true;
}

// The report folder and the file in it; false when the user cancels or keeps an existing report.
bool AskReportPlace(CSndView& view, const ReportPrompts& prompts, const std::string& file,
                    std::string& folder)
{
    folder = prompts.askFolder ? prompts.askFolder() : std::string();
    if (folder.empty())
        return false;
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::path(folder) / file, error) &&
        !(prompts.askYesNo && prompts.askYesNo(kOverwriteReportQuestion)))
        return false;
    // An impulse report being written reads the window's report folder and name on its own thread:
    // they stay its own, and this report keeps its place to itself.
    if (!view.IsJobRunning())
    {
        view.m_strReportFolder = folder;
        view.m_strReportName = file;
    }
    return true;
}

void StartReport(CSndView& view, CLevelLogger& logger, CLoggerReportJob::Kind kind, const std::string& folder,
                 const std::string& file)
{
    // A finished report of this window goes before the next one starts.
    view.m_pReportJob.reset();
    auto job = std::make_unique<CLoggerReportJob>(view, logger, kind, folder, file);
    CLoggerReportJob& started = *job;
    view.m_pReportJob = std::move(job);
    started.Start();
}

}  // namespace

SoundPowerSettings& GetSoundPowerSettings()
{
    static SoundPowerSettings settings;
    return settings;
}

CBandAnalyzer* GetReportAnalyzer(CSndView& view)
{
    return view.GetEngine().GetBandAnalyzer(0);
}

CLevelLogger* GetReportLogger(const CSndView& view)
{
    // The engine holds the logger from the program's start: a run loaded before the input was ever
    // opened (no band analyser yet) is reported like one just logged.
    return CLevelLoggerDirectory::Find(view.GetEngine().GetLevelLogger(0));
}

bool IsReportRunning(const CSndView& view)
{
    return view.m_pReportJob && view.m_pReportJob->IsRunning();
}

void OnLoggerReport(CSndView& view, const ReportPrompts& prompts)
{
    CLevelLogger* logger = GetReportLogger(view);
    if (!logger)
        return;
    StopLogging(view);
    if (logger->m_dinMode != 0)
    {
        const std::string page = logger->GetLastFolder() + "/DIN15905.htm";
        if (logger->WriteDinReport() == 0)
            OpenWithShell(page);
        else if (prompts.tell)
            prompts.tell(DinReportFailureMessage(logger->GetLastFolder()));
        return;
    }
    if (AskAbortRunning(view, prompts))
        return;
    // Without a logged run there is nothing to report: the user learns it before a folder is
    // asked for (and made).
    if (logger->GetStoredBlocks() <= 0)
    {
        if (prompts.tell)
            prompts.tell(kNoMeasurementText);
        return;
    }
    std::string folder;
    if (!AskReportPlace(view, prompts, kSplReportFile, folder))
        return;
    StartReport(view, *logger, CLoggerReportJob::kSpl, folder, kSplReportFile);
}

void OnSoundPowerReport(CSndView& view, const ReportPrompts& prompts)
{
    CLevelLogger* logger = GetReportLogger(view);
    if (!logger)
        return;
    SoundPowerSettings settings = GetSoundPowerSettings();
    if (!prompts.editSoundPower || !prompts.editSoundPower(settings))
        return;
    GetSoundPowerSettings() = settings;
    if (AskAbortRunning(view, prompts))
        return;
    StopLogging(view);
    // As with the logger report, the user learns that there is no run before a folder is asked for
    // (and made).
    if (logger->GetStoredBlocks() <= 0)
    {
        if (prompts.tell)
            prompts.tell(kNoMeasurementText);
        return;
    }
    std::string folder;
    if (!AskReportPlace(view, prompts, kSoundPowerReportFile, folder))
        return;
    if (const std::string dataSet = (std::filesystem::path(folder) / kReportDataSet).string();
        !logger->WriteDataFile(dataSet, ""))
    {
        if (prompts.tell)
            prompts.tell(ReportNotWrittenText(dataSet));
        return;
    }
    StartReport(view, *logger, CLoggerReportJob::kSoundPower, folder, kSoundPowerReportFile);
}
