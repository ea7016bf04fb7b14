#include "app/LevelLoggers.h"

#include "app/AnalyzerApp.h"
#include "app/CommandHandlers.h"
#include "app/MainFrame.h"
#include "applications/LevelLogger.h"
#include "applications/RtaLoggerRules.h"
#include "common/TextFormatting.h"
#include "engine/SoundIn.h"
#include "platform/NumberFormat.h"
#include "platform/ui/UiThread.h"

#include <wx/event.h>
#include <wx/menu.h>

#include <algorithm>
#include <filesystem>

CLevelLoggers::CLevelLoggers(const std::string& longtermFolder, const std::string& dinFolder)
    : m_longtermFolder(longtermFolder)
{
    for (int c = 0; c < kChannels; ++c)
    {
        auto logger = std::make_unique<CLevelLogger>(longtermFolder, dinFolder);
        logger->m_channel = c;
        // Posted, so that neither the analysis thread nor a writer waits for the user.
        logger->m_onMessage = [](const std::string& text)
        {
            platform::ui::PostToUi(
                [text]
                {
                    if (CAnalyzerApp* app = CAnalyzerApp::Get())
                        app->DoMessageBox(text, wxOK | wxICON_EXCLAMATION);
                });
        };
        logger->m_onStopRequest = []
        {
            platform::ui::PostToUi(
                []
                {
                    CAnalyzerApp* app = CAnalyzerApp::Get();
                    if (!app || !app->m_pMainWnd)
                        return;
                    wxCommandEvent event(wxEVT_MENU, command_id::WxCommandId(kStopCommand));
                    event.SetEventObject(app->m_pMainWnd);
                    app->m_pMainWnd->GetEventHandler()->ProcessEvent(event);
                });
        };
        m_loggers[static_cast<std::size_t>(c)] = std::move(logger);
    }
    Install(this);
}

CLevelLoggers::~CLevelLoggers()
{
    if (Installed() == this)
        Install(nullptr);
}

CLevelLogger* CLevelLoggers::FindOwned(const CLevelLoggerPort* port) const
{
    for (const std::unique_ptr<CLevelLogger>& logger : m_loggers)
        if (static_cast<const CLevelLoggerPort*>(logger.get()) == port)
            return logger.get();
    return nullptr;
}

void CLevelLoggers::Attach(CSoundIn* engine)
{
    if (!engine)
        return;
    for (int c = 0; c < kChannels; ++c)
        engine->SetLevelLogger(c, m_loggers[static_cast<std::size_t>(c)].get());
}

CLevelLogger* CLevelLoggers::Get(int channel) const
{
    return channel >= 0 && channel < kChannels ? m_loggers[static_cast<std::size_t>(channel)].get() : nullptr;
}

std::vector<std::string> CLevelLoggers::RecoverJournals(std::vector<std::string>* failures) const
{
    std::vector<std::string> names;
    for (int c = 0; c < kChannels; ++c)
    {
        std::string failure;
        if (std::string name = CLevelLogger::RecoverJournal(m_longtermFolder, c, &failure); !name.empty())
            names.push_back(std::move(name));
        if (!failure.empty() && failures)
            failures->push_back(std::move(failure));
    }
    return names;
}

bool CLevelLoggers::HasUnsavedRuns() const
{
    return std::any_of(m_loggers.begin(), m_loggers.end(),
                       [](const std::unique_ptr<CLevelLogger>& logger) { return logger->HasUnsavedRun(); });
}

std::vector<std::string> CLevelLoggers::SaveUnsavedRuns(int& failed) const
{
    std::vector<std::string> names;
    failed = 0;
    for (int c = 0; c < kChannels; ++c)
    {
        CLevelLogger& logger = *m_loggers[static_cast<std::size_t>(c)];
        if (!logger.HasUnsavedRun())
            continue;
        std::error_code error;
        std::filesystem::create_directories(m_longtermFolder, error);
        const std::string name =
            platform::FormatC("Saved_ch%i_%s.ini", c, MakeTimeStamp(logger.m_startTime).c_str());
        const std::string path = m_longtermFolder + "/" + name;
        if (!logger.IsRunning() && SaveLoggerDataSet(logger, path) && !logger.HasUnsavedRun())
            names.push_back(name);
        else
            ++failed;
    }
    return names;
}

void CLevelLoggers::DiscardUnsavedRuns() const
{
    for (const std::unique_ptr<CLevelLogger>& logger : m_loggers)
        if (logger->HasUnsavedRun() && !logger->IsRunning())
            logger->DiscardRun();
}

int CLevelLoggers::StopRuns(CSoundIn& engine)
{
    return StopLoggingRuns(engine);
}

namespace commands
{

void LoggerStop(CMainFrame& frame, int /*id*/)
{
    if (CSoundIn* engine = frame.GetApp().m_pEngine)
        CLevelLoggers::StopRuns(*engine);
}

void UpdateLoggerStop(CMainFrame& frame, int /*id*/, wxUpdateUIEvent& event)
{
    bool running = false;
    if (CSoundIn* engine = frame.GetApp().m_pEngine)
        for (int c = 0; c < CLevelLoggers::kChannels && !running; ++c)
            if (CBandAnalyzer* analyzer = engine->GetBandAnalyzer(c))
                running = analyzer->m_loggingActive.load() != 0;
    event.Check(!running);
}

}  // namespace commands
