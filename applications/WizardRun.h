// What every measurement wizard shares while it runs on its worker thread: its stop request and
// the bounded waits that honour it, the steps it names in the progress window, its report files
// (the text log, the details page and the summary page) and their writing conventions, the
// failure path and the finish. A wizard's script calls these; the script reaches everything
// outside through the measurement host.
//
// Threads: one wizard thread owns a run; only the stop request is touched from other threads.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

#include "applications/MeasurementHost.h"
#include "common/HtmlReport.h"

// The stop request of a running wizard: 0 none, 1 the user asked it to abort (it ends on its
// failure path and still opens its report), 2 its window closes (it ends at once and opens nothing).
enum WizardStop : int
{
    kWizardRun = 0,
    kWizardAbort = 1,
    kWizardWindowClosing = 2,
};

// The longest time the finish waits for the archiver.
inline constexpr int kWizardZipTimeoutMs = 20000;
// The literal of the finish when "report.zip" could not be made, written to the log.
inline constexpr const char* kZipMissingLine = "report.zip was not written: the zip program is missing\n";
inline constexpr const char* kZipFailedLine = "report.zip was not written: the zip program failed\n";
inline constexpr const char* kZipTimedOutLine =
    "report.zip was not written: the zip program did not finish in time\n";
// The message when the report folder cannot take the report's files (the folder appended).
inline constexpr const char* kFolderNotWritableText = "The report cannot be written into the folder ";
// The failure line when a wait for the window ran out (the step's name in quotes).
inline constexpr const char* kStepTimedOutFormat = "Error: the step \"%s\" timed out\n";
// The failure line when the user stopped the wizard.
inline constexpr const char* kStoppedLine = "Error: the measurement was stopped\n";
// The failure line and the error box's text (id; both formatted with the headroom needed, the box
// also with the headroom found) when the sine lies too close to the noise floor.
inline constexpr const char* kHeadroomErrorFormat =
    "Error: The sine signal level is too low. We need at least %.1fdB headroom against the noise floor\n";
inline constexpr int kTextHeadroomTooLow = 11;

class CWizardRun
{
public:
    CWizardRun(CMeasurementHost& host, const std::atomic<int>& stop) : m_host(host), m_stop(stop) {}
    ~CWizardRun();
    CWizardRun(const CWizardRun&) = delete;
    CWizardRun& operator=(const CWizardRun&) = delete;

    CMeasurementHost& Host() { return m_host; }
    int StopRequest() const { return m_stop.load(std::memory_order_acquire); }
    bool Stopped() const { return StopRequest() != kWizardRun; }

    // --- pacing ------------------------------------------------------------------------------------
    // Sleeps in short pieces; false (with the stop as the failure) once a stop is requested.
    bool Wait(int milliseconds);
    // Names the current step (the progress caption; a timed-out wait names it in the log).
    void Step(const std::string& caption);
    const std::string& CurrentStep() const { return m_strStep; }
    // A remote command; false, with the timed-out step as the failure, when it did not complete.
    bool Send(HostCommand command, double a = 0.0, double b = 0.0, double c = 0.0);
    // Takes any host call's success flag the same way.
    bool Check(bool done);

    // --- report files ---------------------------------------------------------------------------------
    // Creates the folder when missing, opens the log ("w") and the details page with its title.
    // False when either cannot be created: the user is told, what was opened is closed and
    // removed, and no report is claimed.
    bool OpenReport(const std::string& folder, const std::string& name, const std::string& summaryTitle,
                    const std::string& detailsTitle);
    // A report of one page: the log and the page "<name>.htm" (written as the details page), opened
    // as OpenReport opens its files.
    bool OpenSinglePage(const std::string& folder, const std::string& name, const std::string& title);
    // Closes the log and the details page (the destructor does the same); false when the page did
    // not reach the disk whole (a full disk).
    bool CloseFiles();
    const std::string& Folder() const { return m_strFolder; }
    const std::string& Name() const { return m_strName; }
    std::string PathOf(const std::string& file) const;
    // Writes to the log only.
    void Log(const std::string& text);
    // A result line: the log, then the details page's text and a line break.
    void Line(const std::string& text);
    // The date line ("%A, %B %d, %Y %c" of the run's start) on a page, with its line break.
    void DateLine(CHtmlReport& page);
    // Two line breaks, the window's picture as F/name, its reference by bare name, 200 ms, and a
    // horizontal rule unless `rule` is false. False when the picture was not taken.
    bool Image(const std::string& name, bool rule = true);
    // Opens the summary page (once); false when it cannot be created.
    bool OpenSummary();
    CHtmlReport m_details;
    CHtmlReport m_summary;

    // --- failure and finish ------------------------------------------------------------------------
    // Records the failure (the first one counts): the line for the log and the details page and
    // the error box's text (empty: no box). Returns false so that a script can return it.
    bool Fail(const std::string& line, const std::string& box = {});
    bool HasFailed() const { return m_bFailed; }
    const std::string& FailureLine() const { return m_strFailLine; }
    // The failure path: the generator silenced, the line written, the box shown, the summary with
    // text 1000076 under the heading `summaryHeading` (empty: the summary's title).
    void WriteFailure(const std::string& summaryHeading = {});
    // The failure path of a report of one page, which has no summary to say so: the error box with
    // the failure's text, or text 1000076 when it has none. Nothing when the window closes.
    void TellFailure();
    // The finish: link, files closed, display restored, progress 100, view reset, free filter off,
    // generator reset (when `resetGenerator`), "report.zip" (when `zip`, waited for, bounded), the
    // summary opened, and the window asked to restart.
    void Finish(bool zip, bool resetGenerator);

    // The display state saved by the script (restored at the finish when `displaySaved`).
    HostDisplayState m_savedDisplay;
    bool m_bDisplaySaved = false;
    std::time_t m_startTime = 0;

private:
    bool OpenFiles(const std::string& folder, const std::string& name, const std::string& pageTitle,
                   const std::string& pageFile);
    CMeasurementHost& m_host;
    const std::atomic<int>& m_stop;
    std::string m_strStep;
    std::string m_strFolder;
    std::string m_strName;
    std::FILE* m_pLog = nullptr;
    bool m_bReportOpen = false;
    bool m_bSummaryOpened = false;
    bool m_bSummaryWritable = false;
    bool m_bFailed = false;
    std::string m_strFailLine;
    std::string m_strFailBox;
};
