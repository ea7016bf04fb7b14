#include "applications/WizardJob.h"

#include "applications/ReportFolder.h"
#include "applications/WizardRun.h"

#include <pthread.h>

#include "texts/TextTable.h"

namespace
{

constexpr int kTextAlreadyRunning = 3;
constexpr int kTextReportFolder = 1000018;
constexpr int kTextNoGenerator = 1000077;

int WelcomeText(ReverbWizardKind kind)
{
    switch (kind)
    {
        case ReverbWizardKind::ImpulsiveSource:
            return 26;
        case ReverbWizardKind::InterruptedNoise:
            return 27;
        default:
            return 1;
    }
}

// The help context of the welcome: the trigger wizards have a topic of their own.
int WelcomeHelpContext(ReverbWizardKind kind)
{
    return kind == ReverbWizardKind::Chirp ? kWizardHelpContext : kTriggerWizardHelpContext;
}

// Asks with `askFolder` until the user cancels or takes a folder (see AskReportFolder).
std::string AskUntilTaken(CMeasurementHost& host, const std::function<std::string()>& askFolder)
{
    return AskReportFolder(askFolder,
                           [&host](const std::string& question) { return host.AskYesNo(question); });
}

}  // namespace

std::string AskWizardReportFolder(CMeasurementHost& host)
{
    return AskUntilTaken(
        host,
        [&host] { return host.AskResultFolder(GetText(kTextReportFolder), host.ReverberationFolder()); });
}

std::string BrowseWizardReportFolder(CMeasurementHost& host)
{
    return AskUntilTaken(host, [&host] { return host.BrowseForFolder(GetText(kTextReportFolder)); });
}

CWizardJob::CWizardJob(const MeasurementHostFactory& factory) : m_pHost(factory(m_nStop)) {}

CWizardJob::~CWizardJob()
{
    m_nStop.store(kWizardWindowClosing, std::memory_order_release);
    if (m_thread.joinable())
        m_thread.join();
}

void CWizardJob::RequestStop()
{
    int expected = kWizardRun;
    m_nStop.compare_exchange_strong(expected, kWizardAbort, std::memory_order_acq_rel);
}

void CWizardJob::Start(Script script)
{
    m_bRunning.store(true, std::memory_order_release);
    m_thread = std::thread(
        [this, script = std::move(script)]
        {
            // Named, so that a look at the process's threads finds a wizard that is still running.
            pthread_setname_np(pthread_self(), kWizardThreadName);
            script(*m_pHost, m_nStop);
            m_bRunning.store(false, std::memory_order_release);
        });
}

bool StartReverbWizard(WizardSlot& slot, const MeasurementHostFactory& factory, ReverbWizardKind kind)
{
    auto job = std::make_unique<CWizardJob>(factory);
    CMeasurementHost& host = job->Host();
    // The impulsive source needs no generator: the program is only looked for.
    if (kind == ReverbWizardKind::ImpulsiveSource)
        host.EnsureGeneratorProgram(0);
    else if (host.EnsureGeneratorProgram(1) == 0)
    {
        host.Tell(GetText(kTextNoGenerator), PromptIcon::Error);
        return false;
    }
    if (slot && slot->IsRunning())
    {
        if (host.AskYesNo(GetText(kTextAlreadyRunning)))
            slot->RequestStop();
        return false;
    }
    host.TellWithHelp(GetText(WelcomeText(kind)), WelcomeHelpContext(kind));
    const std::string folder = AskWizardReportFolder(host);
    if (folder.empty())
        return false;
    host.CreateMeters();
    // A finished wizard or report of this window goes before the next one starts.
    slot.reset();
    job->Start(
        [kind, folder](CMeasurementHost& runHost, const std::atomic<int>& stop)
        {
            CWizardRun run(runHost, stop);
            RunReverbWizard(run, kind, folder);
        });
    slot = std::move(job);
    return true;
}
