// Starts the real Tessarin program with a temporary home and lets its self-test hook take a picture
// of the main window and close it.
#include "app/SndDoc.h"
#include "applications/LevelLogger.h"
#include "common/RegistryValues.h"
#include "engine/SoundIn.h"
#include "platform/Ipc.h"
#include "platform/Registry.h"
#include "tests/applications/LoggerTestSupport.h"
#include "tests/support/CountingSilentPeer.h"
#include "tests/support/ProcessSettle.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/TempHome.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{

struct RunResult
{
    int exitCode = -1000;
    std::vector<std::string> trace;
};

class TessarinRunTest : public testsupport::TempHomeTest
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display (run under xvfb-run)";
    }

    std::filesystem::path Data() const { return m_home.Root() / "home" / "Documents" / "Messungen"; }

    // Whether a run ends what it started when it ends itself (off for a run that hands over to a
    // new instance of itself; the test then ends m_group).
    bool m_endStartedPrograms = true;
    pid_t m_group = 0;

    // Runs the program with the extra variables; a program that does not end within a minute is
    // killed and counts as a failure.
    RunResult Run(const std::vector<std::string>& variables, const std::vector<std::string>& args = {},
                  const std::function<void(pid_t)>& whileRunning = {})
    {
        const std::string trace = (m_home.Root() / "trace.txt").string();
        std::vector<std::string> env;
        for (char** entry = environ; *entry; ++entry)
            env.push_back(*entry);
        env.push_back("TESSARIN_STARTUP_TRACE=" + trace);
        env.insert(env.end(), variables.begin(), variables.end());
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = TESSARIN_BINARY;
        std::vector<std::string> argStrings{program};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : argStrings)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        RunResult result;
        pid_t pid = 0;
        // In a process group of its own, so that a generator program it starts (which stays in
        // the group) ends with the run instead of holding the suite's output open.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const int spawned =
            posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), envp.data());
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0)
            return result;
        m_group = pid;
        const auto endGroup = [this, pid]
        {
            if (m_endStartedPrograms)
                ::kill(-pid, SIGKILL);
        };
        if (whileRunning)
            whileRunning(pid);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > limit)
            {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                endGroup();
                ADD_FAILURE() << "Tessarin did not end";
                return result;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        endGroup();
        if (WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);)
            result.trace.push_back(line);
        return result;
    }

    static long Position(const std::vector<std::string>& trace, const std::string& step)
    {
        const auto found = std::find(trace.begin(), trace.end(), step);
        return found == trace.end() ? -1 : static_cast<long>(found - trace.begin());
    }
    static int CountStartingWith(const std::vector<std::string>& trace, const std::string& prefix)
    {
        return static_cast<int>(std::count_if(trace.begin(), trace.end(),
                                              [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }
};

TEST_F(TessarinRunTest, StartsShowsItsFrameAndClosesWithExitCodeZero)
{
    const std::string shot = std::string(TESSARIN_TEST_OUTPUT_DIR) + "/tessarin-main-frame.png";
    std::filesystem::remove(shot);
    const RunResult run = Run({"TESSARIN_TEST_SCREENSHOT=" + shot, "TESSARIN_TEST_ANSWERS="});
    EXPECT_EQ(run.exitCode, 0);
    // Start-up and shut-down in their fixed order.
    const std::vector<std::string> expected = {
        "data folders",       "engine",
        "framework started",  "log table",
        "text tables",        "profile settings",
        "document template",  "main frame",
        "gui mode 0",         "file new",
        "command line",       "main window shown",
        "random table",       "presets menu",
        "processing enabled", "registry settings",
        "engine defaults",    "decimal comma",
        "start-up workspace", "production test settings",
        "screenshot saved",   "main window closed",
        "engine stopped",     "text tables freed",
        "framework ended",
    };
    EXPECT_EQ(run.trace, expected);
    // The folders exist, the picture was taken, "load last saved" has been written back.
    for (const char* folder : {"Config", "Nachhallzeit", "Pegel", "Screenshots", "DIN15905_autolog", "Temp",
                               "SPL_longterm", "Waves", "Trittschall", "Remote_CMD"})
        EXPECT_TRUE(std::filesystem::is_directory(Data() / folder)) << folder;
    EXPECT_GT(std::filesystem::exists(shot) ? std::filesystem::file_size(shot) : 0u, 1000u);
    const auto key = platform::RegistryKey::Open("SOFTWARE\\Halvek\\Tessarin\\config", false);
    ASSERT_TRUE(key);
    EXPECT_TRUE(key.ReadValue("load last saved").has_value());
    EXPECT_TRUE(key.ReadValue("default sample rate").has_value());
}

TEST_F(TessarinRunTest, DamagedSettingsFileAndMissingFolderDoNotStopIt)
{
    std::filesystem::create_directories(Data() / "Config");
    std::string damaged = "\xef\xbb\xbf[Mixer\nMic Volume=\n[GUI]\nMode=77777777777777777\n";
    damaged += std::string(100000, '\x01');
    std::ofstream(Data() / "Config" / "default.cal", std::ios::binary) << damaged;
    // A data folder that a user deleted, and a file where a folder should be.
    std::filesystem::remove_all(Data() / "Temp");
    std::ofstream(Data() / "Waves") << "not a folder";
    const RunResult run =
        Run({"TESSARIN_TEST_SCREENSHOT=" + (m_home.Root() / "shot.png").string(), "TESSARIN_TEST_ANSWERS="});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(Position(run.trace, "main window shown"), -1);
    EXPECT_NE(Position(run.trace, "framework ended"), -1);
    EXPECT_TRUE(std::filesystem::is_directory(Data() / "Temp"));
    EXPECT_TRUE(std::filesystem::is_regular_file(Data() / "Waves"));
}

// The question names the wave recordings, and only they go: the level logger's data sets in the
// same folder (auto-saved and recovered runs) stay whatever the answers.
TEST_F(TessarinRunTest, ExitOffersToDeleteRecordings)
{
    struct Case
    {
        const char* answers;
        bool wave;
        bool tempKept;
        bool wavesKept;
        int questions;
    };
    const Case cases[] = {
        // Delete temporary data: yes; keep the waves: no; sure: yes.
        {"yes,no,yes", true, false, false, 3},
        // Keep the waves: yes ends the questions.
        {"no,yes", true, true, true, 2},
        // Not sure after all: the waves stay.
        {"yes,no,no", true, false, true, 3},
        // Without a recording there is nothing to ask about the waves.
        {"no", false, true, false, 1},
    };
    const std::vector<std::string> dataSets = {"Autosave_ch0_0_2024_5_1_10_20_0.ini",
                                               "Autosave_ch0_0_2024_5_1_10_20_0.bin",
                                               "Recovered_ch2_2024_5_1_10_0_0.ini"};
    for (const Case& c : cases)
    {
        std::filesystem::create_directories(Data() / "Temp");
        std::filesystem::create_directories(Data() / "SPL_longterm");
        std::ofstream(Data() / "Temp" / "block.dat") << "x";
        std::filesystem::remove(Data() / "SPL_longterm" / "long.WAV");
        if (c.wave)
            std::ofstream(Data() / "SPL_longterm" / "long.WAV") << "x";
        for (const std::string& name : dataSets)
            std::ofstream(Data() / "SPL_longterm" / name) << "x";
        const RunResult run = Run({"TESSARIN_TEST_SCREENSHOT=" + (m_home.Root() / "shot.png").string(),
                                   std::string("TESSARIN_TEST_ANSWERS=") + c.answers});
        EXPECT_EQ(run.exitCode, 0) << c.answers;
        EXPECT_EQ(std::filesystem::exists(Data() / "Temp" / "block.dat"), c.tempKept) << c.answers;
        EXPECT_EQ(std::filesystem::exists(Data() / "SPL_longterm" / "long.WAV"), c.wavesKept) << c.answers;
        for (const std::string& name : dataSets)
            EXPECT_TRUE(std::filesystem::exists(Data() / "SPL_longterm" / name)) << c.answers << " " << name;
        EXPECT_EQ(CountStartingWith(run.trace, "message box: "), c.questions) << c.answers;
        EXPECT_NE(Position(run.trace, "message box: Temporäre Meßdaten löschen?"), -1) << c.answers;
    }
}

TEST_F(TessarinRunTest, JournalOfARunThatDidNotEndBecomesADataSetAtStartUp)
{
    // A run of 30 blocks on channel 2 whose program was killed: its journal is left behind.
    const std::filesystem::path folder = Data() / "SPL_longterm";
    const std::string journal = (folder / CLevelLogger::JournalName(2)).string();
    {
        CLevelLogger logger(folder.string(), {});
        loggertest::TestClock clock;
        clock.now = loggertest::LocalTime(2024, 5, 1, 10, 0, 0);
        loggertest::SetUpSynthetic(logger, clock);
        logger.m_channel = 2;
        ASSERT_TRUE(logger.AllocateBlocks());
        ASSERT_TRUE(logger.Start());
        std::vector<CLevelRecord> scratch;
        for (int b = 0; b < 30; ++b)
            loggertest::FeedSyntheticBlock(logger, b, scratch);
        logger.RunWriterPass();
        std::filesystem::copy_file(journal + ".jnl", journal + ".kept");
        std::filesystem::copy_file(journal + ".ini", journal + ".kept.ini");
    }
    std::filesystem::rename(journal + ".kept", journal + ".jnl");
    std::filesystem::rename(journal + ".kept.ini", journal + ".ini");

    const RunResult run =
        Run({"TESSARIN_TEST_SCREENSHOT=" + (m_home.Root() / "shot.png").string(), "TESSARIN_TEST_ANSWERS="});
    EXPECT_EQ(run.exitCode, 0);
    const std::string name = "Recovered_ch2_2024_5_1_10_0_0.ini";
    EXPECT_EQ(CountStartingWith(run.trace,
                                "message box: A level logging run that did not end has been saved "
                                "as the data set \"" +
                                    name + "\""),
              1);
    EXPECT_FALSE(std::filesystem::exists(journal + ".jnl"));
    CLevelLogger reader(folder.string(), {});
    reader.m_startWriterThread = false;
    ASSERT_TRUE(reader.ReadDataFile((folder / name).string(), ""));
    EXPECT_EQ(reader.GetStoredBlocks(), 30);
    EXPECT_EQ(reader.GetRecord(29, 1, -1).m_rmsFast, loggertest::SyntheticRecord(29, 1).m_rmsFast);
    // Nothing is left to recover at the next start.
    const RunResult again =
        Run({"TESSARIN_TEST_SCREENSHOT=" + (m_home.Root() / "shot.png").string(), "TESSARIN_TEST_ANSWERS="});
    EXPECT_EQ(CountStartingWith(again.trace, "message box: A level logging run"), 0);
}

TEST_F(TessarinRunTest, FailingRecentFileKeepsTheListAndAsksNothingAboutRecordings)
{
    {
        const auto config = platform::RegistryKey::Open("SOFTWARE\\Halvek\\Tessarin\\config", true);
        ASSERT_EQ(WriteRegDword(config, "load last saved", 2), 0);
        const auto recent = platform::RegistryKey::Open("SOFTWARE\\Halvek\\Tessarin\\Recent File List", true);
        ASSERT_EQ(WriteRegString(recent, "File1", (m_home.Root() / "gone.wst").string()), 0);
        ASSERT_EQ(WriteRegString(recent, "File2", "/elsewhere/other.wst"), 0);
    }
    std::filesystem::create_directories(Data() / "Temp");
    std::ofstream(Data() / "Temp" / "block.dat") << "x";
    const RunResult run =
        Run({"TESSARIN_TEST_SCREENSHOT=" + (m_home.Root() / "shot.png").string(), "TESSARIN_TEST_ANSWERS="});
    EXPECT_EQ(run.exitCode, 0);
    const long failed = Position(run.trace, "recent file failed");
    ASSERT_NE(failed, -1);
    EXPECT_EQ(run.trace[failed + 1], "file new");
    // The question about the temporary data comes once, at the real exit, after the window closed.
    EXPECT_EQ(CountStartingWith(run.trace, "message box: Temporäre"), 1);
    EXPECT_GT(Position(run.trace, "message box: Temporäre Meßdaten löschen?"),
              Position(run.trace, "main window closed"));
    EXPECT_TRUE(std::filesystem::exists(Data() / "Temp" / "block.dat"));  // unattended answer: No
    const auto recent = platform::RegistryKey::Open("SOFTWARE\\Halvek\\Tessarin\\Recent File List", false);
    ASSERT_TRUE(recent);
    EXPECT_EQ(recent.ValueNames().size(), 2u);
}

TEST_F(TessarinRunTest, ExpertModeRestartsOnlyAfterThisInstanceHasEnded)
{
    const std::string restartedTrace = (m_home.Root() / "trace.txt.restarted").string();
    m_endStartedPrograms = false;
    const RunResult run = Run({"TESSARIN_TEST_EXPERT_MODE=1", "TESSARIN_TEST_ANSWERS=",
                               "TESSARIN_TEST_SCREENSHOT=" + (m_home.Root() / "restarted.png").string()});
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_FALSE(run.trace.empty());
    EXPECT_NE(Position(run.trace, "expert mode switched to 1"), -1);
    EXPECT_EQ(run.trace.back(), "framework ended");
    // The mode was written before the new instance started, so it starts in simple mode.
    std::ifstream settings(Data() / "Config" / "default.cal");
    std::string text((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Mode=1"), std::string::npos) << text;
    // The new instance closes itself through the picture hook; wait for its trace to end.
    std::vector<std::string> restarted;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit)
    {
        restarted.clear();
        std::ifstream in(restartedTrace);
        for (std::string line; std::getline(in, line);)
            restarted.push_back(line);
        if (!restarted.empty() && restarted.back() == "framework ended")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(-m_group, SIGKILL);
    ASSERT_FALSE(restarted.empty());
    EXPECT_EQ(restarted.back(), "framework ended");
    EXPECT_NE(Position(restarted, "gui mode 1"), -1);
    EXPECT_EQ(Position(restarted, "expert mode switched to 0"), -1);  // it does not switch again
}

TEST_F(TessarinRunTest, WorkspaceOnTheCommandLineIsOpenedAndSavedOnClose)
{
    // A workspace of two windows, the second with a title of its own.
    const auto file = m_home.File("bench.wst");
    {
        CSoundIn engine;
        CSndDoc document(engine);
        document.m_viewSettings[0] = std::make_unique<CViewSettings>();
        document.m_viewSettings[1] = std::make_unique<CViewSettings>();
        document.m_viewSettings[1]->m_strWindowTitle = "second window";
        ASSERT_TRUE(document.SaveWorkspace(file)) << document.m_strLastError;
    }
    const auto notWorkspace = m_home.File("text.wst");
    std::ofstream(notWorkspace) << "workspace";
    const std::vector<std::string> hooks = {"TESSARIN_TEST_SCREENSHOT=" + (m_home.Root() / "s.png").string(),
                                            "TESSARIN_TEST_ANSWERS="};

    // A file that cannot be opened, or that is no workspace, ends start-up at once, without the
    // main window shown.
    for (const std::filesystem::path& refused : {m_home.Root() / "missing.wst", notWorkspace})
    {
        const RunResult run = Run(hooks, {refused.string()});
        EXPECT_EQ(Position(run.trace, "main window shown"), -1) << refused;
        EXPECT_NE(run.exitCode, 0) << refused;
    }

    const RunResult opened = Run(hooks, {file.string()});
    EXPECT_EQ(opened.exitCode, 0);
    EXPECT_NE(Position(opened.trace, "opened " + file.string()), -1);
    EXPECT_NE(Position(opened.trace, "windows 2"), -1);

    // Closing saved the workspace as "saved.wst": both windows with their settings.
    const std::filesystem::path saved = m_home.Root() / "config" / "Tessarin" / "saved.wst";
    ASSERT_TRUE(std::filesystem::exists(saved)) << saved;
    CSoundIn engine;
    CSndDoc reloaded(engine);
    ASSERT_TRUE(reloaded.LoadWorkspace(saved)) << reloaded.m_strLastError;
    EXPECT_EQ(reloaded.m_nLoadedWindowCount, 2);
    ASSERT_TRUE(reloaded.m_viewSettings[1]);
    EXPECT_EQ(reloaded.m_viewSettings[1]->m_strWindowTitle, "second window");
}

// Parameter windows of a workspace come back as windows of the running program: the workspace
// saved on close holds them again, each with its parameter, channel, scale and place.
TEST_F(TessarinRunTest, ParamViewsOfAWorkspaceAreRestoredAndSavedAgain)
{
    const auto file = m_home.File("paramviews.wst");
    {
        CSoundIn engine;
        CSndDoc document(engine);
        document.m_viewSettings[0] = std::make_unique<CViewSettings>();
        CViewSettings& settings = *document.m_viewSettings[0];
        const int parameters[] = {3, 7};
        for (int i = 0; i < 2; ++i)
        {
            CParamView_settings& slot = settings.m_ParamViews[static_cast<std::size_t>(i)];
            slot.m_bInUse = 1;
            slot.m_nParameter = parameters[i];
            slot.m_nChannel = i;
            slot.m_bMeter = 1;
            slot.m_dMin = -60.0 + i;
            slot.m_dMax = 10.0 + i;
            slot.m_Placement.m_rect = WindowRect{200 + 220 * i, 150, 400 + 220 * i, 230};
        }
        ASSERT_TRUE(document.SaveWorkspace(file)) << document.m_strLastError;
    }
    const std::string shot = std::string(TESSARIN_TEST_OUTPUT_DIR) + "/tessarin-paramviews-restored.png";
    const RunResult run =
        Run({"TESSARIN_TEST_SCREENSHOT=" + shot, "TESSARIN_TEST_ANSWERS="}, {file.string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(Position(run.trace, "windows 1"), -1);

    const std::filesystem::path saved = m_home.Root() / "config" / "Tessarin" / "saved.wst";
    ASSERT_TRUE(std::filesystem::exists(saved)) << saved;
    CSoundIn engine;
    CSndDoc reloaded(engine);
    ASSERT_TRUE(reloaded.LoadWorkspace(saved)) << reloaded.m_strLastError;
    ASSERT_TRUE(reloaded.m_viewSettings[0]);
    const auto& slots = reloaded.m_viewSettings[0]->m_ParamViews;
    int used = 0;
    for (const CParamView_settings& slot : slots)
        used += slot.m_bInUse;
    ASSERT_EQ(used, 2) << "the windows were not made again, or not saved";
    for (int i = 0; i < 2; ++i)
    {
        const CParamView_settings& slot = slots[static_cast<std::size_t>(i)];
        EXPECT_EQ(slot.m_nParameter, i == 0 ? 3 : 7);
        EXPECT_EQ(slot.m_nChannel, i);
        EXPECT_EQ(slot.m_bMeter, 1);
        EXPECT_EQ(slot.m_dMin, -60.0 + i);
        EXPECT_EQ(slot.m_dMax, 10.0 + i);
        EXPECT_EQ(slot.m_Placement.m_rect.right - slot.m_Placement.m_rect.left, 200) << i;
        EXPECT_EQ(slot.m_Placement.m_rect.bottom - slot.m_Placement.m_rect.top, 80) << i;
        EXPECT_EQ(slot.m_Placement.m_bHidden, 0) << "a window that was shown";
    }
}

// Faults met by starting the program against damaged and hostile state: each run must end
// normally, lose nothing and never hang (Run kills a program that does not end within a minute).
class TessarinHostileStateTest : public TessarinRunTest
{
protected:
    std::filesystem::path Saved() const { return m_home.Root() / "config" / "Tessarin" / "saved.wst"; }
    std::vector<std::string> Hooks() const
    {
        return {"TESSARIN_TEST_SCREENSHOT=" + (m_home.Root() / "s.png").string(), "TESSARIN_TEST_ANSWERS="};
    }
    // A saved workspace of two windows, the second with a title of its own.
    void WriteTwoWindowWorkspace(const std::filesystem::path& path)
    {
        std::filesystem::create_directories(path.parent_path());
        CSoundIn engine;
        CSndDoc document(engine);
        document.m_viewSettings[0] = std::make_unique<CViewSettings>();
        document.m_viewSettings[1] = std::make_unique<CViewSettings>();
        document.m_viewSettings[1]->m_strWindowTitle = "second window";
        ASSERT_TRUE(document.SaveWorkspace(path)) << document.m_strLastError;
    }
    int SavedWindowCount()
    {
        CSoundIn engine;
        // Reading the file here must not start the generator program that the workspace says
        // was running: there is none in this folder.
        engine.m_generatorLink.m_programFolder = m_home.Root() / "no-programs";
        CSndDoc reloaded(engine);
        if (!reloaded.LoadWorkspace(Saved()))
            return -1;
        return reloaded.m_nLoadedWindowCount;
    }
    static void SetStartup(int loadLastSaved, const std::string& loadFile)
    {
        const auto config = platform::RegistryKey::Open("SOFTWARE\\Halvek\\Tessarin\\config", true);
        ASSERT_EQ(WriteRegDword(config, "load last saved", loadLastSaved), 0);
        ASSERT_EQ(WriteRegString(config, "load file", loadFile), 0);
    }
};

// Opening "saved.wst" at start-up, named or as the last saved workspace, reads it: it is not saved
// over first, and it is taken from the configuration folder, not from wherever the program runs.
TEST_F(TessarinHostileStateTest, TheSavedWorkspaceIsOpenedNotOverwritten)
{
    struct Case
    {
        int loadLastSaved;
        bool named;
    };
    for (const Case c : {Case{3, true}, Case{1, false}})
    {
        WriteTwoWindowWorkspace(Saved());
        SetStartup(c.loadLastSaved, c.named ? Saved().string() : "");
        const RunResult run = Run(Hooks());
        EXPECT_EQ(run.exitCode, 0) << c.loadLastSaved;
        EXPECT_NE(Position(run.trace, "opened " + Saved().string()), -1) << c.loadLastSaved;
        EXPECT_NE(Position(run.trace, "windows 2"), -1) << c.loadLastSaved;
        EXPECT_EQ(CountStartingWith(run.trace, "message box: "), 0) << c.loadLastSaved;
        EXPECT_EQ(SavedWindowCount(), 2) << c.loadLastSaved;
    }
}

// A program on the generator program's socket that takes the connection and never answers: the
// start leaves it alone, and the close waits for it once (the workspace's request that it save its
// settings), bounded by the link's answer limit of 1 s; the close ends and the workspace is saved.
// The times from the start to the wait and from the wait to the end are printed.
TEST_F(TessarinHostileStateTest, AGeneratorProgramThatNeverAnswersIsWaitedForOnceAtClose)
{
    testsupport::CountingSilentPeer peer(platform::WindowSocketPath("Pulvera"));
    ASSERT_TRUE(peer.IsListening());
    const auto start = std::chrono::steady_clock::now();
    const RunResult run = Run(Hooks());
    const auto ended = std::chrono::steady_clock::now();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(Position(run.trace, "framework ended"), -1);
    // Taken before the saved workspace is read here, which asks the peer too.
    const auto arrivals = peer.Arrivals();
    EXPECT_EQ(SavedWindowCount(), 1);
    const auto seconds = [](auto span) { return std::chrono::duration<double>(span).count(); };
    for (const auto& arrival : arrivals)
        std::printf("a wait began %.2f s after the start\n", seconds(arrival - start));
    ASSERT_EQ(arrivals.size(), 1u) << "no wait while starting, one while closing";
    std::printf("start to the wait %.2f s, wait to the end %.2f s, whole run %.2f s\n",
                seconds(arrivals[0] - start), seconds(ended - arrivals[0]), seconds(ended - start));
}

// A generator program that runs when Tessarin starts keeps what it plays: the start sends it nothing
// (here a program that takes every connection and never answers, which would hold a sender up). A
// request to end once the start is complete is carried out as a user's close: the workspace is saved,
// and the close's one save request to the silent program costs one short wait (0.2 s once an end has
// been asked for). The times from the program's start to the request and from the request to its end
// are printed.
TEST_F(TessarinHostileStateTest, TheStartSendsARunningGeneratorProgramNothingAndAnEndIsCarriedOut)
{
    const std::filesystem::path path = platform::WindowSocketPath("Pulvera");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 64), 0);
    std::vector<int> held;
    std::chrono::steady_clock::time_point asked;
    const auto started = std::chrono::steady_clock::now();
    bool sentAtStart = false;
    bool startDone = false;
    const std::filesystem::path trace = m_home.Root() / "trace.txt";
    const RunResult run =
        Run({"TESSARIN_TEST_ANSWERS="}, {},
            [&](pid_t pid)
            {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (!startDone && std::chrono::steady_clock::now() < deadline)
                {
                    pollfd fd{listener, POLLIN, 0};
                    if (::poll(&fd, 1, 100) == 1)
                    {
                        held.push_back(::accept(listener, nullptr, nullptr));
                        char header[12];
                        if (::recv(held.back(), header, sizeof header, MSG_PEEK) == sizeof header)
                            sentAtStart = true;
                    }
                    std::ifstream in(trace);
                    const std::string text((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
                    startDone = text.find("production test settings") != std::string::npos;
                }
                asked = std::chrono::steady_clock::now();
                ::kill(pid, SIGTERM);
            });
    const auto ended = std::chrono::steady_clock::now();
    for (int fd : held)
        ::close(fd);
    ::close(listener);
    std::filesystem::remove(path);
    ASSERT_TRUE(startDone);
    EXPECT_FALSE(sentAtStart) << "the start leaves the generator program alone";
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(Position(run.trace, "main window closed"), -1);
    EXPECT_EQ(SavedWindowCount(), 1);
    std::printf("start to request %.2f s, request to end %.2f s\n",
                std::chrono::duration<double>(asked - started).count(),
                std::chrono::duration<double>(ended - asked).count());
}

// A request to end that comes while the start waits for a generator program that never answers (the
// start-up workspace asks it to load its settings) is carried out once the start is complete, as a
// user's close: the workspace is saved whole. The start's wait ends with the request (not 1 s after
// it began) and the close's wait for the same program lasts 0.2 s (not 1 s); the peer sees each wait
// end when its sender hangs up. The time from the request to the end is printed.
TEST_F(TessarinHostileStateTest, AnEndRequestedWhileTheStartWaitsForASilentGeneratorProgramCutsItsWaits)
{
    WriteTwoWindowWorkspace(Saved());
    SetStartup(1, "");
    testsupport::CountingSilentPeer peer(platform::WindowSocketPath("Pulvera"));
    ASSERT_TRUE(peer.IsListening());
    std::chrono::steady_clock::time_point asked;
    bool waitSeen = false;
    // No self-test hook closes the window: only the request ends the program.
    const RunResult run = Run({"TESSARIN_TEST_ANSWERS="}, {},
                              [&](pid_t pid)
                              {
                                  const auto limit =
                                      std::chrono::steady_clock::now() + std::chrono::seconds(60);
                                  while (!waitSeen && std::chrono::steady_clock::now() < limit)
                                  {
                                      waitSeen = !peer.Arrivals().empty();
                                      if (!waitSeen)
                                          std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                  }
                                  asked = std::chrono::steady_clock::now();
                                  ::kill(pid, SIGTERM);
                              });
    const auto ended = std::chrono::steady_clock::now();
    const auto arrivals = peer.Arrivals();
    const auto hangups = peer.Hangups();
    ASSERT_TRUE(waitSeen) << "the start did not ask the generator program";
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(Position(run.trace, "opened " + Saved().string()), -1);
    EXPECT_NE(Position(run.trace, "main window closed"), -1);
    EXPECT_EQ(SavedWindowCount(), 2);
    const auto seconds = [](auto span) { return std::chrono::duration<double>(span).count(); };
    std::printf("request to end %.2f s\n", seconds(ended - asked));
    ASSERT_EQ(arrivals.size(), 2u) << "one wait while starting, one while closing";
    ASSERT_EQ(hangups.size(), 2u);
    std::printf("the start's wait ended %.2f s after the request, the close's wait lasted %.2f s\n",
                seconds(hangups[0] - asked), seconds(hangups[1] - arrivals[1]));
    // Without the cut each would be about 1 s; the margin is for a loaded machine.
    EXPECT_LT(seconds(hangups[0] - asked), 0.6);
    EXPECT_LT(seconds(hangups[1] - arrivals[1]), 0.6);
}

// Special files where the program expects its own: a device named as the workspace to load, and a
// pipe in the settings store's place. Start-up goes on; nothing is read without end.
TEST_F(TessarinHostileStateTest, DevicesAndPipesInPlaceOfFilesDoNotStopIt)
{
    SetStartup(3, "/dev/zero");
    const RunResult device = Run(Hooks());
    EXPECT_EQ(device.exitCode, 0);
    EXPECT_NE(Position(device.trace, "message box: Cannot open the document \"/dev/zero\"."), -1);
    EXPECT_NE(Position(device.trace, "framework ended"), -1);

    std::filesystem::remove(platform::RegistryFile());
    ASSERT_EQ(::mkfifo(platform::RegistryFile().c_str(), 0600), 0);
    const RunResult pipe = Run(Hooks());
    EXPECT_EQ(pipe.exitCode, 0);
    EXPECT_NE(Position(pipe.trace, "main window shown"), -1);
    EXPECT_NE(Position(pipe.trace, "framework ended"), -1);
}

// A settings store that does not parse is kept aside and the user hears of it once; a read-only
// saved workspace is not replaced, and the user is told.
TEST_F(TessarinHostileStateTest, DamagedStoreIsKeptAsideAndAReadOnlyWorkspaceIsLeftAlone)
{
    WriteTwoWindowWorkspace(Saved());
    std::ofstream(platform::RegistryFile(), std::ios::binary) << "\x01\x02 not a store";
    ::chmod(Saved().c_str(), 0444);
    const RunResult run = Run(Hooks());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(CountStartingWith(run.trace, "message box: The settings file"), 1);
    int copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(platform::RegistryFile().parent_path()))
        copies += entry.path().filename().string().starts_with("registry.damaged-");
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(
        CountStartingWith(run.trace, "message box: The workspace " + Saved().string() + " is read-only"), 1);
    EXPECT_EQ(SavedWindowCount(), 2);
    ::chmod(Saved().c_str(), 0644);
}

// A request to end (SIGTERM) closes the program as a user would: the workspace is saved.
TEST_F(TessarinHostileStateTest, TerminationSavesTheWorkspace)
{
    const std::filesystem::path trace = m_home.Root() / "trace.txt";
    const RunResult run = Run({"TESSARIN_TEST_ANSWERS="}, {},
                              [&](pid_t pid)
                              {
                                  const auto limit =
                                      std::chrono::steady_clock::now() + std::chrono::seconds(30);
                                  while (std::chrono::steady_clock::now() < limit)
                                  {
                                      std::ifstream in(trace);
                                      const std::string text((std::istreambuf_iterator<char>(in)),
                                                             std::istreambuf_iterator<char>());
                                      if (text.find("production test settings") != std::string::npos)
                                          break;
                                      std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                  }
                                  std::this_thread::sleep_for(std::chrono::milliseconds(500));
                                  ::kill(pid, SIGTERM);
                              });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(Position(run.trace, "main window closed"), -1);
    EXPECT_EQ(SavedWindowCount(), 1);
}

}  // namespace

// The program's measurement window on the simulated input, driven through its own commands:
// the live spectrum of the 1 kHz sine, then the oscilloscope and the MLS impulse response.
TEST_F(TessarinRunTest, MeasurementWindowShowsTheLiveSpectrumAndSwitchesModes)
{
    const std::filesystem::path folder = std::filesystem::path(TESSARIN_TEST_OUTPUT_DIR);
    for (const char* name : {"spectrum", "oscilloscope", "impulse", "paramviews", "sonagram", "rta-third",
                             "rta-octave", "vectorscope"})
        std::filesystem::remove(folder / (std::string("tessarin-view-") + name + ".png"));
    const RunResult run = Run({"TESSARIN_TEST_VIEW=" + folder.string(), "TESSARIN_TEST_ANSWERS="});
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_NE(Position(run.trace, "view self-test done"), -1);
    const auto value = [&](const std::string& prefix)
    {
        for (const std::string& line : run.trace)
            if (line.rfind(prefix, 0) == 0)
                return line.substr(prefix.size());
        return std::string("<missing>");
    };

    // 48 kHz, FFT 4096: one bin is 11.72 Hz.
    const double binWidth = 48000.0 / 4096.0;
    EXPECT_EQ(Position(run.trace, "view spectrum live") != -1, true);
    EXPECT_EQ(value("view spectrum mode "), "0");
    EXPECT_EQ(value("view spectrum x title "), "Frequency [Hz]");
    EXPECT_EQ(value("view spectrum y title "), "[dB]");
    EXPECT_NEAR(std::stod(value("view spectrum peak x ")), 1000.0, binWidth);
    EXPECT_EQ(value("view spectrum pane 1 "), "[48000]");
    EXPECT_EQ(value("view spectrum pane 2 "), "[     4096]");
    EXPECT_EQ(value("view spectrum pane 3 "), "[85ms]");
    EXPECT_EQ(value("view spectrum pane 4 "), "[Z]");
    EXPECT_EQ(value("view spectrum pane 5 "), "[Blackman]");

    // The oscilloscope: one block of 4096 samples over 85.3 ms, the window switched off.
    EXPECT_NE(Position(run.trace, "view oscilloscope live"), -1);
    EXPECT_EQ(value("view oscilloscope mode "), "1");
    EXPECT_EQ(value("view oscilloscope x title "), "Time [ms]");
    EXPECT_EQ(value("view oscilloscope y title "), "amplitude");
    EXPECT_EQ(value("view oscilloscope points "), "4096 x 0.000..85.333");
    EXPECT_EQ(value("view oscilloscope pane 5 "), "[Wind. OFF]");

    EXPECT_NE(Position(run.trace, "view impulse live"), -1);
    EXPECT_EQ(value("view impulse mode "), "4");
    EXPECT_EQ(value("view impulse x title "), "Time [ms]");

    // Two parameter windows on the spectrum: THD+N and RMS of channel 1, side by side.
    EXPECT_EQ(value("view paramviews paramviews "), "2");
    const std::string first = value("view paramviews paramview 0 ");
    const std::string second = value("view paramviews paramview 1 ");
    EXPECT_EQ(first.rfind("1:THD+N [", 0), 0u) << first;
    EXPECT_EQ(second.rfind("1:RMS [", 0), 0u) << second;
    EXPECT_NE(second.find("dB]"), std::string::npos) << second;
    const auto placement = [](const std::string& line, int& x, int& y, int& w)
    {
        int h = 0;
        const std::size_t at = line.find(" at ");
        return at != std::string::npos &&
               std::sscanf(line.c_str() + at, " at %d,%d size %dx%d", &x, &y, &w, &h) == 4;
    };
    int x0 = 0, y0 = 0, w0 = 0, x1 = 0, y1 = 0, w1 = 0;
    ASSERT_TRUE(placement(first, x0, y0, w0));
    ASSERT_TRUE(placement(second, x1, y1, w1));
    EXPECT_EQ(y0, y1);
    EXPECT_EQ(x1, x0 + w0);

    // The live sonagram's newest line is brightest at 1 kHz (a pixel spans about 10 Hz there); the
    // band display's loudest band is the 1 kHz third-octave band, then the 1 kHz octave band.
    EXPECT_NEAR(std::stod(value("view sonagram sonagram newest line peak x ")), 1000.0, 30.0);
    const auto loudest = [&](const std::string& name)
    {
        const std::string line = value("view " + name + " bands ");
        const std::size_t at = line.find(" loudest from ");
        return at == std::string::npos ? -1.0 : std::stod(line.substr(at + 14));
    };
    EXPECT_NEAR(loudest("rta-third"), 1000.0 / std::pow(2.0, 1.0 / 6), 1.0);
    EXPECT_NEAR(loudest("rta-octave"), 1000.0 / std::sqrt(2.0), 1.0);
    // The vectorscope keeps one trace per paint up to its history depth of 8; how many paints came
    // before the trace line depends on the machine's load.
    const int traces = std::stoi(value("view vectorscope vectorscope traces "));
    EXPECT_GE(traces, 1);
    EXPECT_LE(traces, 8);

    // Different pictures of the main window.
    std::vector<std::uintmax_t> sizes;
    for (const char* name : {"spectrum", "oscilloscope", "impulse", "paramviews", "sonagram", "rta-third",
                             "rta-octave", "vectorscope"})
    {
        const std::filesystem::path picture = folder / (std::string("tessarin-view-") + name + ".png");
        EXPECT_NE(Position(run.trace, std::string("view ") + name + " picture saved"), -1) << name;
        ASSERT_TRUE(std::filesystem::exists(picture)) << name;
        sizes.push_back(std::filesystem::file_size(picture));
    }
    EXPECT_NE(sizes[0], sizes[1]);
    EXPECT_NE(sizes[1], sizes[2]);
}

namespace
{

using testsupport::kSanitizedBuild;

// The idle program, its measurement stopped, uses well below a hundredth of a core over 10 s (the
// bound is loose for a loaded machine), and starts without a GTK critical warning.
TEST_F(TessarinRunTest, IdleProgramUsesAlmostNoCpuAndStartsWithoutGtkWarnings)
{
    const std::string errors = (m_home.Root() / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = TESSARIN_BINARY;
    std::vector<char*> argv{program.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Let it start and settle.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const double before = testsupport::ProcessCpuSeconds(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double after = testsupport::ProcessCpuSeconds(pid);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_GE(before, 0.0) << "the program ended early";
    ASSERT_GE(after, before);
    const double share = (after - before) / seconds;
    RecordProperty("idle_cpu_percent", std::to_string(100.0 * share));
    std::printf("idle CPU: %.3f %% of a core over %.1f s\n", 100.0 * share, seconds);
    // A hundredth of a core is the aim; twice that leaves room for a machine loaded by other work.
    // A sanitiser build spends several times the CPU on the same idle work: there the figure is
    // only recorded.
    if (!kSanitizedBuild)
    {
        EXPECT_LT(share, 0.02);
    }

    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("CRITICAL"), std::string::npos) << text;
}

}  // namespace
