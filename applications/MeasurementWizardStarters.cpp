#include "applications/MeasurementWizardStarters.h"

#include <atomic>
#include <filesystem>

#include "applications/AttenuationWizard.h"
#include "applications/LoudnessWizard.h"
#include "applications/QuickReportRun.h"
#include "applications/ReverbAssistant.h"
#include "applications/WizardRun.h"
#include "common/ShellHelpers.h"
#include "texts/TextTable.h"

namespace
{

constexpr int kTextAlreadyRunning = 3;
constexpr int kTextNoGenerator = 1000077;
constexpr int kTextAttenuationWelcome = 30;

// The last distance entered in this program run (the loudness wizard's prompt starts with it).
std::atomic<double> g_dLoudnessDistance{kLoudnessStartDistance};

// The welcome and the report folder, which the user may choose anywhere in the folder browser:
// empty when the user cancelled.
std::string WelcomeAndFolder(CMeasurementHost& host, const std::string& welcome)
{
    host.TellWithHelp(welcome, kWizardHelpContext);
    return BrowseWizardReportFolder(host);
}

// The generator program is there (started when missing) and no wizard runs: else the user is told
// (a Yes to the running wizard's question asks it to abort) and nothing starts.
bool ReadyToStart(WizardSlot& slot, CMeasurementHost& host)
{
    if (host.EnsureGeneratorProgram(1) == 0)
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
    return true;
}

void Launch(WizardSlot& slot, std::unique_ptr<CWizardJob> job, CWizardJob::Script script)
{
    // A finished wizard or report of this window goes before the next one starts.
    slot.reset();
    job->Start(std::move(script));
    slot = std::move(job);
}

}  // namespace

bool StartReverbAssistant(WizardSlot& slot, const MeasurementHostFactory& factory)
{
    auto job = std::make_unique<CWizardJob>(factory);
    if (!ReadyToStart(slot, job->Host()))
        return false;
    Launch(slot, std::move(job),
           [](CMeasurementHost& host, const std::atomic<int>& stop)
           {
               CWizardRun run(host, stop);
               RunReverbAssistant(run,
                                  (std::filesystem::path(GetUserDataFolder()) / kAssistantFolder).string());
           });
    return true;
}

bool StartLoudnessWizard(WizardSlot& slot, const MeasurementHostFactory& factory)
{
    auto job = std::make_unique<CWizardJob>(factory);
    CMeasurementHost& host = job->Host();
    const std::string folder = WelcomeAndFolder(host, kLoudnessWelcomeText);
    if (folder.empty() || (slot && slot->IsRunning()))
        return false;
    host.CreateMeters();
    Launch(slot, std::move(job),
           [folder](CMeasurementHost& runHost, const std::atomic<int>& stop)
           {
               CWizardRun run(runHost, stop);
               double distance = g_dLoudnessDistance.load();
               RunLoudnessWizard(run, folder, distance);
               g_dLoudnessDistance.store(distance);
           });
    return true;
}

bool StartAttenuationWizard(WizardSlot& slot, const MeasurementHostFactory& factory)
{
    auto job = std::make_unique<CWizardJob>(factory);
    CMeasurementHost& host = job->Host();
    if (!ReadyToStart(slot, host))
        return false;
    const std::string folder = WelcomeAndFolder(host, GetText(kTextAttenuationWelcome));
    if (folder.empty())
        return false;
    host.CreateMeters();
    Launch(slot, std::move(job),
           [folder](CMeasurementHost& runHost, const std::atomic<int>& stop)
           {
               CWizardRun run(runHost, stop);
               RunAttenuationWizard(run, folder);
           });
    return true;
}

bool StartQuickReport(WizardSlot& slot, const MeasurementHostFactory& factory, int options)
{
    auto job = std::make_unique<CWizardJob>(factory);
    if (!ReadyToStart(slot, job->Host()))
        return false;
    Launch(slot, std::move(job),
           [options](CMeasurementHost& host, const std::atomic<int>& stop)
           {
               CWizardRun run(host, stop);
               RunQuickReport(run, GetUserDataFolder(), options);
           });
    return true;
}
