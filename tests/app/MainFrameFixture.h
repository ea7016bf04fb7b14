// A main frame on a fresh application object in a temporary home, for the window-side tests of
// the shell. Every message box takes its unattended answer.
#pragma once

#include "app/AnalyzerApp.h"
#include "app/MainFrame.h"
#include "app/SndDoc.h"
#include "engine/AudioInSim.h"
#include "engine/FileInputSource.h"
#include "engine/SoundIn.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/TempHome.h"
#include "tests/support/WxEnvironment.h"
#include "view/SndView.h"
#include "view/ViewDocument.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/menu.h>
#include <optional>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include <cstdlib>
#include <memory>

namespace testsupport
{

class MainFrameFixture : public TempHomeTest
{
protected:
    void SetUp() override
    {
        if (!WxStarted())
            GTEST_SKIP() << "no display";
        ::setenv("TESSARIN_TEST_ANSWERS", "", 1);
        m_app = std::make_unique<CAnalyzerApp>();
    }
    void TearDown() override
    {
        DestroyFrame();
        m_app.reset();
        ::unsetenv("TESSARIN_TEST_ANSWERS");
    }
    // A frame made over an earlier one replaces it: a frame left behind would go on updating its
    // toolbars from an application object that the test ends.
    CMainFrame* Create(int guiMode = 0)
    {
        DestroyFrame();
        m_app->m_nGuiMode = guiMode;
        m_frame = new CMainFrame(*m_app);
        EXPECT_TRUE(m_frame->OnCreate());
        m_app->m_pMainWnd = m_frame;
        m_frame->Show();
        return m_frame;
    }
    // Destroys the frame (unless it is already on its way) and what went with it.
    void DestroyFrame()
    {
        if (m_frame && wxTheApp && !wxTheApp->IsScheduledForDestruction(m_frame))
            m_frame->Destroy();
        m_frame = nullptr;
        if (wxTheApp)
        {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
        }
    }

    // A main frame with the engine and a document on it. When the session ends, the windows go
    // first, then the document and the engine they show (`beforeEngine` runs between).
    class EngineSession
    {
    public:
        EngineSession(MainFrameFixture& fixture, CSoundIn& engine, std::function<void()> beforeEngine = {})
            : m_fixture(fixture), m_beforeEngine(std::move(beforeEngine))
        {
            CMainFrame* frame = fixture.Create();
            fixture.m_app->m_pEngine = &engine;
            fixture.m_app->m_pDocument = std::make_unique<CSndDoc>(engine);
            fixture.m_app->m_pDocument->m_pFrame = frame;
        }
        ~EngineSession()
        {
            if (m_fixture.m_frame)
                m_fixture.m_frame->Destroy();
            m_fixture.m_frame = nullptr;
            wxTheApp->Yield(true);
            m_fixture.m_app->m_pDocument.reset();
            if (m_beforeEngine)
                m_beforeEngine();
            m_fixture.m_app->m_pEngine = nullptr;
        }
        EngineSession(const EngineSession&) = delete;
        EngineSession& operator=(const EngineSession&) = delete;

    private:
        MainFrameFixture& m_fixture;
        std::function<void()> m_beforeEngine;
    };

    // Whether the menu item of the command shows its check mark (after the menus' update handlers).
    bool MenuChecked(int id)
    {
        wxMenuBar* bar = m_frame->GetMenuBar();
        wxMenuItem* item = bar ? bar->FindItem(command_id::WxCommandId(id)) : nullptr;
        if (bar)
            for (size_t i = 0; i < bar->GetMenuCount(); ++i)
                bar->GetMenu(i)->UpdateUI();
        return item != nullptr && item->IsChecked();
    }
    // Runs the toolkit's events for the time given, or until `done` holds (returns whether it did).
    static void Pump(int milliseconds)
    {
        PumpUntil([] { return false; }, milliseconds);
    }
    template <class Condition>
    static bool PumpUntil(Condition done, int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            if (done())
                return true;
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    std::unique_ptr<CAnalyzerApp> m_app;
    CMainFrame* m_frame = nullptr;
};

// The main frame with an engine (stopped, at its defaults) and the workspace document on it.
class EngineFrameFixture : public MainFrameFixture
{
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_engine.InitDefaults());
        CreateWithEngine();
    }
    void TearDown() override
    {
        // The windows go before the engine and the document they show.
        DestroyFrame();
        m_engine.StopInput();
        MainFrameFixture::TearDown();
    }
    void CreateWithEngine()
    {
        Create();
        m_app->m_pEngine = &m_engine;
        m_app->m_pDocument = std::make_unique<CSndDoc>(m_engine);
        m_app->m_pDocument->m_pFrame = m_frame;
    }
    // A new window of the workspace (null when none came), with the simulated 1 kHz input as the
    // engine's stopped input at 48 kHz.
    CSndView* NewWindowOnSimulatedInput()
    {
        m_app->OnFileNew();
        wxTheApp->Yield(true);
        m_engine.StopInput();
        m_engine.SetInputDevice(CSoundIn::kInputSimulated, std::make_unique<CAudioIn_Sim>());
        m_engine.m_nInputMode = CSoundIn::kInputSimulated;
        m_engine.m_nSampleRate = 48000;
        return m_frame->GetActiveView();
    }
    void RunCommand(int id)
    {
        wxCommandEvent event(wxEVT_MENU, command_id::WxCommandId(id));
        ASSERT_TRUE(m_frame->ProcessWindowEvent(event)) << id;
    }
    CSoundIn m_engine;

    // --- live measuring ---
    // Opens the engine's input as it stands, starts the window measuring and waits (up to five
    // seconds) until its analysis runs; false when it did not.
    bool StartMeasuringIn(CSndView& view)
    {
        if (m_engine.OpenInput() != 0)
            return false;
        m_engine.RestartInput();
        g_bDisplayRestart = 1;
        m_engine.m_bProcessingEnabled.store(1);
        view.OnCommand(view_command::kStart);
        return PumpUntil([&] { return m_engine.m_nAnalysisCounter.load() > 2; }, 5000);
    }
};

// An engine frame with a new workspace, its first measurement window shown, and the test home's
// folder made for the files a test saves.
class NewWorkspaceFrameFixture : public EngineFrameFixture
{
protected:
    void SetUp() override
    {
        EngineFrameFixture::SetUp();
        if (IsSkipped())
            return;
        NewWorkspace();
        std::filesystem::create_directories(m_home.File(""));
    }
    // File > New, and the new workspace's first window shown.
    void NewWorkspace()
    {
        ASSERT_TRUE(m_app->OnFileNew());
        wxTheApp->Yield(true);
    }
};

// The engine's input is the file input: File > Analyze wave file... reads into it.
class FileInputFrameFixture : public EngineFrameFixture
{
protected:
    void SetUp() override
    {
        EngineFrameFixture::SetUp();
        if (!IsSkipped())
            m_engine.SetInputDevice(CSoundIn::kInputFile, std::make_unique<CFileInputSource>());
    }
    // ALSA's "default" device plays into a file of the test's home (m_alsa stays empty where the
    // machine has no ALSA configuration data); the file's path.
    std::filesystem::path PlayDefaultIntoFile()
    {
        const std::filesystem::path played = m_home.File("played.raw");
        if (AlsaTestConfig::Available())
        {
            m_alsa.emplace(m_home.File("alsa"));
            m_alsa->SetDefaultPlaybackFile(played);
            m_alsa->Apply();
        }
        return played;
    }

    std::optional<AlsaTestConfig> m_alsa;
};

}  // namespace testsupport
