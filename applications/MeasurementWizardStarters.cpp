#include "applications/MeasurementWizardStarters.h"

#include "applications/ReverbAssistant.h"
#include "applications/WizardRun.h"
#include "texts/TextTable.h"

namespace
{

constexpr int kTextAlreadyRunning = 3;
constexpr int kTextNoGenerator = 1000077;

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
               RunReverbAssistant(run, kAssistantFolder);
           });
    return true;
}
