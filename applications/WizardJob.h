// Starting a measurement wizard and the thread it runs on. The starter asks what a wizard needs
// before it runs (the generator program, a running wizard, the welcome, the report folder), then
// hands the script to a thread of its own, which the window keeps as its one report. A Yes to
// "Assistant is already running" asks the running wizard to abort (it ends on its failure path);
// the window that closes destroys the job, which stops the script at its next wait and waits for
// its thread.
//
// Threads: the starter runs on the window's thread; the script on the job's thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "applications/MeasurementHost.h"
#include "applications/ReportFolder.h"
#include "applications/ReverbWizards.h"
#include "view/SndView.h"

// Makes the window's host for a wizard; the host gives up its waits once `stop` is set.
using MeasurementHostFactory = std::function<std::unique_ptr<CMeasurementHost>(const std::atomic<int>& stop)>;

// The name of a wizard's thread (as the system lists it).
inline constexpr const char* kWizardThreadName = "wizard";

// The window's slot of its one wizard or report.
using WizardSlot = std::unique_ptr<CSndView::CReportJob>;

class CWizardJob : public CSndView::CReportJob
{
public:
    using Script = std::function<void(CMeasurementHost& host, const std::atomic<int>& stop)>;

    explicit CWizardJob(const MeasurementHostFactory& factory);
    // The window closes: the script stops at its next wait; the thread is waited for.
    ~CWizardJob() override;
    bool IsRunning() const override { return m_bRunning.load(std::memory_order_acquire); }
    // Text 3 answered Yes: the script ends on its failure path.
    void RequestStop() override;
    CMeasurementHost& Host() { return *m_pHost; }
    void Start(Script script);

private:
    std::atomic<int> m_nStop{0};
    std::atomic<bool> m_bRunning{false};
    std::unique_ptr<CMeasurementHost> m_pHost;
    std::thread m_thread;
};

// The report folder of a reverberation wizard, named below the reverberation data folder. A folder
// that holds files already is taken only when the user says Yes to FolderInUseQuestion (the report
// replaces the files of the same name); No asks for the folder again. Empty when the user cancels.
std::string AskWizardReportFolder(CMeasurementHost& host);
// The same for the loudness and attenuation wizards, whose folder may lie anywhere: it is chosen in
// the folder browser.
std::string BrowseWizardReportFolder(CMeasurementHost& host);

// The starter of a reverberation wizard. True when its thread started.
bool StartReverbWizard(WizardSlot& slot, const MeasurementHostFactory& factory, ReverbWizardKind kind);

// The help contexts of the wizards' welcome boxes: the chirp, loudness and attenuation wizards',
// and the two trigger wizards'.
inline constexpr int kWizardHelpContext = 100;
inline constexpr int kTriggerWizardHelpContext = 103;

// Commands of the three reverberation wizards.
inline constexpr int kReverbChirpWizardCommand = 32945;
inline constexpr int kImpulseSourceWizardCommand = 32990;
inline constexpr int kNoiseDecayWizardCommand = 32991;
