/*
 * Carries the mechanics that measurement scripts share: paced waits, checked host calls, a log
 * with HTML pages, and a closing sequence. Wait, Send, Check and Image turn a stop or a failed
 * call into one recorded failure and return false, so a script can leave at the first false.
 * Results pass through Line into the log and the details page. A script opens its files first,
 * calls WriteFailure if it failed, and Finish last, because Finish closes what the others write
 * to.
 */
#include "applications/WizardRun.h"

#include <algorithm>
#include <filesystem>

#include "platform/NumberFormat.h"
#include "texts/TextTable.h"

using platform::FormatC;

namespace
{

constexpr int kWaitPieceMs = 20;
constexpr int kTextDetailedResults = 1000075;
constexpr int kTextNotCorrect = 1000076;

}  // namespace

CWizardRun::~CWizardRun()
{
    if (m_pLog)
        std::fclose(m_pLog);
    m_details.Close();
    m_summary.Close();
}

bool CWizardRun::Wait(int milliseconds)
{
    // A negative time counts as zero. Wait(50) sleeps 20, 20 and 10 ms, with the stop looked at
    // before each piece.
    for (int left = std::max(milliseconds, 0); left > 0; left -= kWaitPieceMs)
    {
        if (Stopped())
            break;
        m_host.Sleep(std::min(left, kWaitPieceMs));
    }
    // Tested again after the loop, so that a stop during the last piece, or with a wait of 0,
    // still counts.
    if (Stopped())
        return Fail(kStoppedLine);
    return true;
}

void CWizardRun::Step(const std::string& caption)
{
    m_strStep = caption;
    m_host.SetProgressCaption(caption);
}

bool CWizardRun::Send(HostCommand command, double a, double b, double c)
{
    // After a stop the command is not sent at all; Check then records the stop, not a timeout.
    return Check(!Stopped() && m_host.Command(command, a, b, c));
}

bool CWizardRun::Check(bool done)
{
    // The stop goes first, even when the call succeeded: a call cut short by the stop would
    // otherwise be logged as a timed-out step.
    if (Stopped())
        return Fail(kStoppedLine);
    if (!done)
        return Fail(FormatC(kStepTimedOutFormat, m_strStep.c_str()));
    return true;
}

std::string CWizardRun::PathOf(const std::string& file) const
{
    return (std::filesystem::path(m_strFolder) / file).string();
}

bool CWizardRun::OpenReport(const std::string& folder, const std::string& name,
                            const std::string& summaryTitle, const std::string& detailsTitle)
{
    m_summary.m_strTitle = summaryTitle;
    m_summary.m_strPath = (std::filesystem::path(folder) / (name + ".htm")).string();
    return OpenFiles(folder, name, detailsTitle, name + "details.htm");
}

bool CWizardRun::OpenSinglePage(const std::string& folder, const std::string& name, const std::string& title)
{
    return OpenFiles(folder, name, title, name + ".htm");
}

bool CWizardRun::CloseFiles()
{
    if (m_pLog)
    {
        std::fclose(m_pLog);
        m_pLog = nullptr;
    }
    return m_details.Close() == 0;
}

bool CWizardRun::OpenFiles(const std::string& folder, const std::string& name, const std::string& pageTitle,
                           const std::string& pageFile)
{
    m_strFolder = folder;
    m_strName = name;
    std::error_code error;
    // With the error code this does not throw; a folder that could not be made shows up when the
    // log fails to open.
    std::filesystem::create_directories(folder, error);
    m_details.m_strTitle = pageTitle;
    m_details.m_strPath = PathOf(pageFile);
    const std::string logPath = PathOf(name + ".log");
    m_pLog = std::fopen(logPath.c_str(), "w");
    // The page is opened only once the log is. m_bReportOpen, which Finish needs before it links,
    // packs or opens a report, is set only when both are open.
    if (m_pLog && m_details.Open())
    {
        m_bReportOpen = true;
        return true;
    }
    // Nothing half-written stays behind as a report.
    if (m_pLog)
    {
        std::fclose(m_pLog);
        m_pLog = nullptr;
        std::filesystem::remove(logPath, error);
    }
    m_details.Close();
    std::filesystem::remove(m_details.m_strPath, error);
    m_host.Tell(kFolderNotWritableText + folder, PromptIcon::Error);
    return false;
}

void CWizardRun::Log(const std::string& text)
{
    if (m_pLog)
        std::fputs(text.c_str(), m_pLog);
}

void CWizardRun::Line(const std::string& text)
{
    Log(text);
    m_details.WriteText(text);
    m_details.LineBreak();
}

// Prints m_startTime, which the script must have set; left at 0 it gives the start of the Unix
// epoch.
void CWizardRun::DateLine(CHtmlReport& page)
{
    char buffer[256] = {};
    std::tm local{};
    localtime_r(&m_startTime, &local);
    std::strftime(buffer, sizeof buffer, "%A, %B %d, %Y %c", &local);
    page.WriteText(std::string(buffer) + "\n");
    page.LineBreak();
}

bool CWizardRun::Image(const std::string& name, bool rule)
{
    m_details.LineBreak();
    m_details.LineBreak();
    // The picture is taken before the page refers to it, so a failed screenshot leaves no broken
    // reference. The file needs the full path, the page only the bare name, since both lie in one
    // folder.
    if (!Check(m_host.Screenshot(PathOf(name))))
        return false;
    m_details.Image(name);
    if (!Wait(200))
        return false;
    if (rule)
        m_details.HorizontalRule();
    return true;
}

bool CWizardRun::OpenSummary()
{
    if (!m_bSummaryOpened)
    {
        // Set before the attempt, so that a failure is told once and later calls return the stored
        // result.
        m_bSummaryOpened = true;
        m_bSummaryWritable = m_summary.Open() != nullptr;
        if (!m_bSummaryWritable)
            m_host.Tell(kFolderNotWritableText + m_strFolder, PromptIcon::Error);
    }
    return m_bSummaryWritable;
}

bool CWizardRun::Fail(const std::string& line, const std::string& box)
{
    // After a stop every further Send fails too; such later failures must not replace the first
    // cause.
    if (!m_bFailed)
    {
        m_bFailed = true;
        m_strFailLine = line;
        m_strFailBox = box;
    }
    return false;
}

// Expects Fail to have stored the line. When the window closes no box is shown, since the window's
// thread is then waiting for this one, but the log and the pages are still written.
void CWizardRun::WriteFailure(const std::string& summaryHeading)
{
    const bool closing = StopRequest() == kWizardWindowClosing;
    m_host.SilenceGenerator();
    Line(m_strFailLine);
    if (!m_strFailBox.empty() && !closing)
        m_host.Tell(m_strFailBox, PromptIcon::Error);
    if (!OpenSummary())
        return;
    m_summary.Heading1((summaryHeading.empty() ? m_summary.m_strTitle : summaryHeading) + "\n");
    DateLine(m_summary);
    m_summary.LineBreak();
    m_summary.HorizontalRule();
    m_summary.LineBreak();
    m_summary.LineBreak();
    m_summary.Heading2(GetText(kTextNotCorrect));
    m_summary.LineBreak();
    m_summary.LineBreak();
}

void CWizardRun::TellFailure()
{
    if (StopRequest() != kWizardWindowClosing)
        m_host.Tell(m_strFailBox.empty() ? GetText(kTextNotCorrect) : m_strFailBox, PromptIcon::Error);
}

void CWizardRun::Finish(bool zip, bool resetGenerator)
{
    const bool closing = StopRequest() == kWizardWindowClosing;
    // All three must hold: a single page without a summary is therefore neither linked, packed nor
    // opened here.
    bool report = m_bReportOpen && m_bSummaryOpened && m_bSummaryWritable;
    if (report)
        m_summary.Link(GetText(kTextDetailedResults), m_strName + "details.htm");
    const bool summaryWhole = m_summary.Close() == 0;
    if (m_pLog)
    {
        std::fclose(m_pLog);
        m_pLog = nullptr;
    }
    const bool detailsWhole = m_details.Close() == 0;
    // A page that did not reach the disk whole (a full disk) is told, and no report is claimed.
    if (report && (!summaryWhole || !detailsWhole))
    {
        report = false;
        if (!closing)
            m_host.Tell(ReportNotWrittenText(summaryWhole ? m_details.m_strPath : m_summary.m_strPath),
                        PromptIcon::Error);
    }
    // The level and distortion meters serve the run's steps: none stays over the plot after it,
    // whichever step the run ended at.
    m_host.ShowMeter(0, false);
    m_host.ShowMeter(1, false);
    if (!closing)
    {
        if (m_bDisplaySaved)
            m_host.SetDisplayState(m_savedDisplay);
        m_host.SetProgress(100);
        m_host.Command(HostCommand::SetAverage, 1);
        m_host.Command(HostCommand::ResetView);
    }
    m_host.SetFreeFilter(FreeFilterSetup{});
    if (resetGenerator && !closing)
        m_host.ResetGenerator();
    if (report && zip)
    {
        // A window that closes waits for this thread: the archiver gets a short time then.
        const ArchiveResult packed =
            m_host.ZipFolder(m_strFolder, "report.zip", closing ? 1000 : kWizardZipTimeoutMs);
        const char* line = packed == ArchiveResult::ProgramMissing ? kZipMissingLine
                           : packed == ArchiveResult::Failed       ? kZipFailedLine
                           : packed == ArchiveResult::TimedOut     ? kZipTimedOutLine
                                                                   : nullptr;
        // The log was closed before packing so that its buffered text is in the archive. It is
        // reopened for appending, as "w" would wipe the run's lines.
        if (line)
            if (std::FILE* log = std::fopen(PathOf(m_strName + ".log").c_str(), "a"))
            {
                std::fputs(line, log);
                std::fclose(log);
            }
    }
    if (report && !closing)
        m_host.OpenDocument(m_summary.m_strPath.string());
    if (!closing)
    {
        m_host.Command(HostCommand::SetXLog, 1);
        m_host.Sleep(100);
    }
    m_host.RestartAfterScript();
}
