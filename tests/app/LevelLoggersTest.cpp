// The program's level loggers on the real engine and the simulated input, under a virtual X
// server: a run that reaches its planned length stops through the logger "Stop" command on the
// main window, its journal holds every block, and the journal of a run that did not end becomes a
// data set at the next start-up.
#include "app/LevelLoggers.h"
#include "applications/LevelLogger.h"
#include "common/TextFormatting.h"
#include "engine/AudioInSim.h"
#include "platform/Ipc.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/MainFrameFixture.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace
{

class LevelLoggersTest : public testsupport::EngineFrameFixture
{
protected:
    void TearDown() override
    {
        // The windows and the engine go first; the loggers outlive the engine, as in the program.
        DestroyFrame();
        m_engine.StopInput();
        for (int c = 0; c < CLevelLoggers::kChannels; ++c)
            m_engine.SetLevelLogger(c, nullptr);
        MainFrameFixture::TearDown();
    }
    // Pumps the user-interface events until `done` holds or `seconds` passed.
    template <typename Predicate>
    bool PumpUntil(Predicate done, double seconds)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
};

TEST_F(LevelLoggersTest, SimulatedInputLogsUntilThePlannedLengthAndTheStopCommandEndsTheRun)
{
    const std::filesystem::path longterm = m_app->m_DataFolders.GetPath(CDataFolders::kSplLongterm);
    m_app->m_pLevelLoggers->Attach(&m_engine);
    m_engine.SetInputDevice(CSoundIn::kInputSimulated, std::make_unique<CAudioIn_Sim>());
    m_engine.m_nInputMode = CSoundIn::kInputSimulated;
    ASSERT_EQ(m_engine.OpenInput(), 0);
    m_engine.RestartInput();
    CBandAnalyzer* analyzer = m_engine.GetBandAnalyzer(0);
    ASSERT_NE(analyzer, nullptr);
    CLevelLogger& logger = *m_app->m_pLevelLoggers->Get(0);
    EXPECT_EQ(analyzer->m_logger, &logger);
    logger.m_plannedBlocks = 15;
    logger.m_fastInterval = 0.1;

    // While nothing logs, the Stop command shows its check mark; while the logger runs it does not.
    wxUpdateUIEvent idle(command_id::WxCommandId(CLevelLoggers::kStopCommand));
    m_frame->ProcessWindowEvent(idle);
    EXPECT_TRUE(idle.GetSetChecked() && idle.GetChecked());

    ASSERT_TRUE(analyzer->StartLogging());
    wxUpdateUIEvent running(command_id::WxCommandId(CLevelLoggers::kStopCommand));
    m_frame->ProcessWindowEvent(running);
    EXPECT_TRUE(running.GetSetChecked() && !running.GetChecked());
    // 1.5 s of simulated input: the analyser stops the logger and the main window runs "Stop".
    ASSERT_TRUE(PumpUntil([&] { return analyzer->m_loggingActive.load() == 0; }, 30.0))
        << "the run did not end; blocks " << logger.GetBlocksCounted();
    EXPECT_EQ(m_frame->GetLastCommand(), CLevelLoggers::kStopCommand);
    EXPECT_EQ(logger.GetState(), CLevelLogger::kStopped);
    EXPECT_EQ(logger.GetStoredBlocks(), 15);
    EXPECT_EQ(logger.SumBlockSamples(-1, -1), 15 * m_engine.m_nSampleRate / 10);
    // The simulated input's 1 kHz sine reads the same level in every block after the first.
    const double last = logger.GetRecord(14, 1, -1).m_rmsFast;
    EXPECT_GT(last, 0.0);
    EXPECT_NEAR(20.0 * std::log10(logger.GetRecord(10, 1, -1).m_rmsFast / last), 0.0, 0.1);

    // The journal holds the whole run: a crash now would lose nothing. Recovered, it is the run.
    const std::string journal = (longterm / CLevelLogger::JournalName(0)).string();
    ASSERT_TRUE(std::filesystem::exists(journal + ".jnl"));
    const std::filesystem::path crash = m_home.Root() / "crash";
    std::filesystem::create_directories(crash);
    std::filesystem::copy_file(journal + ".jnl", crash / (CLevelLogger::JournalName(0) + ".jnl"));
    std::filesystem::copy_file(journal + ".ini", crash / (CLevelLogger::JournalName(0) + ".ini"));
    // The live journal is this run's own: it is not taken while the logger holds it.
    EXPECT_TRUE(m_app->m_pLevelLoggers->RecoverJournals().empty());
    EXPECT_TRUE(std::filesystem::exists(journal + ".jnl"));
    const std::string name = CLevelLogger::RecoverJournal(crash.string(), 0);
    ASSERT_FALSE(name.empty());
    EXPECT_FALSE(std::filesystem::exists(crash / (CLevelLogger::JournalName(0) + ".jnl")));
    CLevelLogger reader(crash.string(), {});
    reader.m_startWriterThread = false;
    ASSERT_TRUE(reader.ReadDataFile((crash / name).string(), ""));
    ASSERT_EQ(reader.GetStoredBlocks(), 15);
    for (std::int64_t b = 0; b < 15; ++b)
    {
        EXPECT_EQ(reader.GetSampleCount(b), logger.GetSampleCount(b)) << b;
        EXPECT_EQ(reader.GetRecord(b, 1, -1).m_energyTotal, logger.GetRecord(b, 1, -1).m_energyTotal) << b;
    }
}

// Closing the program during a logging run, with each answer to the question, and a request to end
// (SIGTERM) that asks nothing: what was logged is either in a data set that reads back whole or, when
// that cannot be written, still in the journal that becomes a data set at the next start. Only a
// run the user gives up leaves nothing.
class LoggerCloseTest : public LevelLoggersTest
{
protected:
    void TearDown() override
    {
        LevelLoggersTest::TearDown();
        // A request to end leaves boxes unshown and answers waited for briefly, as the program
        // ends; the tests that follow in this process show them again.
        platform::ui::ShowBoxesAgain();
        platform::RestoreAnswerWaits();
    }
    // A fresh program whose questions take `answers`, logging channel 0 of the simulated input
    // until at least 8 blocks are in the journal. The run's start is `start`.
    CLevelLogger& StartRun(const char* answers, std::time_t start)
    {
        m_engine.StopInput();
        for (int c = 0; c < CLevelLoggers::kChannels; ++c)
            m_engine.SetLevelLogger(c, nullptr);
        DestroyFrame();
        m_app.reset();
        ::setenv("TESSARIN_TEST_ANSWERS", answers, 1);
        m_app = std::make_unique<CAnalyzerApp>();
        CreateWithEngine();
        std::filesystem::remove_all(Longterm());
        m_app->m_pLevelLoggers->Attach(&m_engine);
        m_engine.SetInputDevice(CSoundIn::kInputSimulated, std::make_unique<CAudioIn_Sim>());
        m_engine.m_nInputMode = CSoundIn::kInputSimulated;
        EXPECT_EQ(m_engine.OpenInput(), 0);
        m_engine.RestartInput();
        CLevelLogger& logger = *m_app->m_pLevelLoggers->Get(0);
        logger.m_clock = [start] { return start; };
        logger.m_plannedBlocks = 6000;
        logger.m_fastInterval = 0.1;
        EXPECT_TRUE(m_engine.GetBandAnalyzer(0)->StartLogging());
        EXPECT_TRUE(PumpUntil([&] { return JournalBlocks() >= 8; }, 30.0));
        return logger;
    }
    std::filesystem::path Longterm() const
    {
        return m_app->m_DataFolders.GetPath(CDataFolders::kSplLongterm);
    }
    std::string Journal() const { return (Longterm() / CLevelLogger::JournalName(0)).string() + ".jnl"; }
    std::int64_t JournalBlocks() const
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(Journal(), error);
        return error ? 0 : static_cast<std::int64_t>(size / (8 + 3 * CLevelRecord::kRawSize + 8));
    }
    bool Traced(const std::string& prefix) const
    {
        for (const std::string& step : m_app->GetTrace())
            if (step.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    // The frame's close handler has run and the frame is gone.
    bool FrameGone()
    {
        wxTheApp->ProcessIdle();
        return m_app->m_pMainWnd == nullptr;
    }
    // Reads the data set and compares it block by block with the run in the logger.
    static void ExpectWholeRun(const std::string& path, const CLevelLogger& logger)
    {
        CLevelLogger reader;
        reader.m_startWriterThread = false;
        std::string reason;
        ASSERT_TRUE(reader.ReadDataFile(path, "", &reason)) << reason;
        ASSERT_EQ(reader.GetStoredBlocks(), logger.GetStoredBlocks());
        for (std::int64_t b = 0; b < logger.GetStoredBlocks(); ++b)
        {
            ASSERT_EQ(reader.GetSampleCount(b), logger.GetSampleCount(b)) << b;
            for (int w = 0; w < 3; ++w)
                ASSERT_EQ(reader.GetRecord(b, w, -1).m_energyTotal, logger.GetRecord(b, w, -1).m_energyTotal)
                    << b << " " << w;
        }
    }
};

TEST_F(LoggerCloseTest, EachAnswerToTheCloseQuestionKeepsOrGivesUpTheRunAsItSays)
{
    const std::time_t start = 1714557600;  // 2024-05-01 10:00:00 UTC
    const std::string saved = "Saved_ch0_" + MakeTimeStamp(start) + ".ini";
    const std::string question = "message box: The level logger holds a run that is not saved.";
    struct Case
    {
        const char* answer;
        bool closes;
        bool savedSet;
        bool journalKept;
    };
    const Case cases[] = {
        {"yes", true, true, false},      // Save
        {"no", true, false, false},      // Discard
        {"cancel", false, false, true},  // Cancel: the program stays open and logs on
    };
    for (const Case& c : cases)
    {
        CLevelLogger& logger = StartRun(c.answer, start);
        const std::int64_t before = logger.GetBlocksCounted();
        EXPECT_EQ(m_frame->Close(), c.closes) << c.answer;
        EXPECT_TRUE(Traced(question)) << c.answer;
        if (c.closes)
        {
            EXPECT_TRUE(PumpUntil([&] { return FrameGone(); }, 10.0)) << c.answer;
            m_frame = nullptr;
            EXPECT_EQ(logger.GetState(), CLevelLogger::kStopped) << c.answer;
            EXPECT_GE(logger.GetStoredBlocks(), before) << c.answer;
        }
        else
        {
            // Still logging, its journal growing.
            EXPECT_TRUE(logger.IsRunning());
            EXPECT_TRUE(PumpUntil([&] { return JournalBlocks() >= before + 3; }, 10.0));
            EXPECT_EQ(m_app->m_pMainWnd, m_frame);
        }
        EXPECT_EQ(std::filesystem::exists(Longterm() / saved), c.savedSet) << c.answer;
        EXPECT_EQ(std::filesystem::exists(Journal()), c.journalKept) << c.answer;
        if (c.savedSet)
            ExpectWholeRun((Longterm() / saved).string(), logger);
    }
}

TEST_F(LoggerCloseTest, RequestToEndSavesTheRunUnaskedAndKeepsTheJournalWhenTheSaveFails)
{
    const std::time_t start = 1714557600;
    const std::string saved = "Saved_ch0_" + MakeTimeStamp(start) + ".ini";
    CAnalyzerApp::InstallEndRequestHandler(*wxTheApp);
    for (const bool blocked : {false, true})
    {
        CLevelLogger& logger = StartRun("", start);
        // A folder where the data set should go: the save cannot land.
        if (blocked)
            std::filesystem::create_directories(Longterm() / saved / "x");
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        ASSERT_TRUE(PumpUntil([&] { return FrameGone(); }, 10.0)) << blocked;
        m_frame = nullptr;
        EXPECT_FALSE(Traced("message box:")) << blocked;
        EXPECT_EQ(logger.GetState(), CLevelLogger::kStopped);
        if (!blocked)
        {
            EXPECT_TRUE(Traced("logging run saved as " + saved));
            EXPECT_FALSE(std::filesystem::exists(Journal()));
            ExpectWholeRun((Longterm() / saved).string(), logger);
            continue;
        }
        EXPECT_TRUE(Traced("logging run not saved; its journal is kept"));
        ASSERT_TRUE(std::filesystem::exists(Journal()));
        // The loggers go (the program ends); the next start turns the journal into the run.
        const std::int64_t stored = logger.GetStoredBlocks();
        m_engine.StopInput();
        for (int c = 0; c < CLevelLoggers::kChannels; ++c)
            m_engine.SetLevelLogger(c, nullptr);
        const std::filesystem::path folder = Longterm();
        std::vector<CLevelRecord> last(3);
        for (int w = 0; w < 3; ++w)
            last[static_cast<std::size_t>(w)] = logger.GetRecord(stored - 1, w, -1);
        m_app->m_pLevelLoggers.reset();
        ASSERT_TRUE(std::filesystem::exists(Journal()));
        const std::string name = CLevelLogger::RecoverJournal(folder.string(), 0);
        ASSERT_FALSE(name.empty());
        CLevelLogger reader;
        ASSERT_TRUE(reader.ReadDataFile((folder / name).string(), ""));
        EXPECT_EQ(reader.GetStoredBlocks(), stored);
        for (int w = 0; w < 3; ++w)
            EXPECT_EQ(reader.GetRecord(stored - 1, w, -1).m_energyTotal,
                      last[static_cast<std::size_t>(w)].m_energyTotal);
        m_app->m_pLevelLoggers = std::make_unique<CLevelLoggers>(folder.string(), std::string());
    }
    wxTheApp->SetSignalHandler(SIGTERM, SIG_DFL);
}

}  // namespace
