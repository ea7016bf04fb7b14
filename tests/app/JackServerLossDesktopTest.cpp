// Tessarin measuring from a JACK server of the test's own (ASIO > select ASIO) when that server
// dies or stops answering: the program tells the user of a dead server and stops the input, and a
// request to end (SIGTERM, as a desktop's logout or `kill` sends it) still ends it as File > Exit
// would. A server that does not answer when the input opens (ASIO > select ASIO, Start) is told
// of in a box, the input stays closed, and a Start once it answers again measures.
#include "tests/app/DirectivityDesktopSteps.h"
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/JackLoopClient.h"
#include "tests/support/JackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <stdlib.h>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopSession;

constexpr const char* kMainTitle = "Halvek - ";
constexpr const char* kReadout = "Measurement V:1 Ch#1";
constexpr double kRate = 48000.0;
constexpr double kTone = 1000.0;

// What the user does between the server's death and the request to end.
enum class Before
{
    Nothing,       // the request comes at once (a logout ends the server and the program together)
    BoxUp,         // the box that tells of the lost server is up
    BoxConfirmed,  // the user has confirmed that box
    Frozen         // the server was not killed but stopped: it holds its sockets and answers nothing
};

class JackDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    // The server and a source client of a 1 kHz tone (not opened yet), then Tessarin started.
    // False (with m_skip set when there is no server) when it does not get there.
    bool LaunchWithServer()
    {
        if (!m_server.Start(static_cast<int>(kRate), 1024, 2))
        {
            m_skip = m_server.Error();
            return false;
        }
        m_source = std::make_unique<testsupport::JackLoopClient>(
            [this](const float*, float* out, int frames)
            {
                const double tone = m_tone.load();
                for (int i = 0; i < frames; ++i, ++m_phase)
                    out[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * tone * m_phase / kRate));
            },
            testsupport::JackClientName("tone"));
        EXPECT_TRUE(Launch().has_value());
        return !HasFailure();
    }

    // Tessarin measuring a 1 kHz tone from the server: ASIO chosen from the menu, a source client
    // wired to its first input, the first readout's peak at the tone. False (with m_skip set when
    // there is no server) when it does not get there.
    bool StartMeasuringOnJack()
    {
        if (!LaunchWithServer())
            return false;
        EXPECT_TRUE(m_desktop.ChooseMenu({"ASIO", "select ASIO"}, kMainTitle));
        EXPECT_TRUE(WaitInputPane("Input: ASIO")) << InputPane();
        EXPECT_TRUE(m_source->Open());
        return MeasuresTheTone();
    }

    // The source wired to the program's first input and its tone at the first readout's peak.
    bool MeasuresTheTone()
    {
        const double tone = m_tone.load();
        // The program's ports take connections once its client is active: wired until both hold.
        const std::string host = m_source->WireToHost(60.0);
        EXPECT_FALSE(host.empty()) << "Tessarin's JACK ports cannot be wired\n" << m_desktop.ProgramOutput();
        EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(PeakFrequency() - tone) < 50.0; }))
            << "the tone is not measured: " << ReadoutValue(kReadout, "Peak", "Frequency");
        return !HasFailure();
    }

    // The box that tells the ASIO device did not open and why: confirmed with Return, after which
    // the status bar says the input is not open.
    void ConfirmOpenFailure(const std::string& reason)
    {
        const auto box = testsupport::WaitText(m_desktop, reason);
        ASSERT_TRUE(box.has_value()) << "no word that " << reason << "\n" << m_desktop.ProgramOutput();
        EXPECT_NE(box->name.find("Failed to open the ASIO device."), std::string::npos) << box->name;
        m_desktop.Key("Return");
        ASSERT_TRUE(DesktopSession::WaitUntil([&] { return !Shows(reason); }));
        EXPECT_TRUE(WaitInputPane("Input: ASIO (not open)")) << InputPane();
    }

    // The first readout's peak frequency in Hz; NaN while it reads no number.
    double PeakFrequency()
    {
        double value = std::nan("");
        std::sscanf(ReadoutValue(kReadout, "Peak", "Frequency").c_str(), "%lf", &value);
        return value;
    }

    std::unique_ptr<testsupport::JackLoopClient> m_source;
    // Ends before the source, which closes at once against a dead server (a stopped one would hold
    // it for ever).
    JackServer m_server;
    long m_phase = 0;  // the source's process thread only
    std::atomic<double> m_tone{kTone};
    std::string m_skip;
};

class JackServerLossDesktopTest : public JackDesktopTest, public ::testing::WithParamInterface<Before>
{
};

// The server is killed while the program measures from it: a box tells that the ASIO input has
// stopped because the JACK server has gone away. SIGTERM then ends the program with exit code 0,
// having saved its workspace as File > Exit does, whether the box is still up, confirmed, or not
// shown yet; and also when the server does not die but stops answering (it would wait for its
// answer for ever).
TEST_P(JackServerLossDesktopTest, AProgramWhoseServerDiedTellsSoAndEndsOnRequest)
{
    if (!StartMeasuringOnJack())
    {
        if (!m_skip.empty())
            GTEST_SKIP() << m_skip;
        return;
    }
    const std::filesystem::path workspace = m_home.ConfigHome() / "Tessarin" / "saved.wst";
    std::filesystem::remove(workspace);
    if (GetParam() == Before::Frozen)
        ASSERT_EQ(kill(m_server.Pid(), SIGSTOP), 0);
    else
        m_server.Kill();
    if (GetParam() == Before::BoxUp || GetParam() == Before::BoxConfirmed)
    {
        const auto box = testsupport::WaitText(m_desktop, "The ASIO input has stopped");
        ASSERT_TRUE(box.has_value()) << "no word of the lost server\n" << m_desktop.ProgramOutput();
        EXPECT_NE(box->name.find("the JACK server has gone away"), std::string::npos) << box->name;
    }
    if (GetParam() == Before::BoxConfirmed)
    {
        m_desktop.Key("Return");
        EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !Shows("The ASIO input has stopped"); }));
    }
    EXPECT_EQ(m_desktop.Terminate(30s), 0) << m_desktop.ProgramOutput();
    EXPECT_GT(std::filesystem::exists(workspace) ? std::filesystem::file_size(workspace) : 0u, 0u)
        << "the workspace is not saved on the way out";
    m_server.Kill();
}

std::string NameOf(const ::testing::TestParamInfo<Before>& info)
{
    switch (info.param)
    {
        case Before::Nothing:
            return "AtOnce";
        case Before::BoxUp:
            return "BoxUp";
        case Before::BoxConfirmed:
            return "BoxConfirmed";
        case Before::Frozen:
            return "ServerStopped";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(AfterTheLoss, JackServerLossDesktopTest,
                         ::testing::Values(Before::Nothing, Before::BoxUp, Before::BoxConfirmed,
                                           Before::Frozen),
                         NameOf);

// No JACK server runs: ASIO > select ASIO and each Start after it tell in a box that the ASIO
// device did not open and why; the status bar says the input is not open, and File > Exit ends the
// program.
TEST_F(JackDesktopTest, WithoutAServerEachOpenIsToldAndTheInputShowsNotOpen)
{
    setenv("JACK_DEFAULT_SERVER", testsupport::JackClientName("tessarin_no_such_server").c_str(), 1);
    ASSERT_TRUE(Launch().has_value());
    ASSERT_TRUE(m_desktop.ChooseMenu({"ASIO", "select ASIO"}, kMainTitle));
    for (const char* attempt : {"select ASIO", "Start"})
    {
        SCOPED_TRACE(attempt);
        if (std::string(attempt) == "Start")
        {
            ASSERT_TRUE(m_desktop.ClickControl("Start", kMainTitle));
        }
        ASSERT_NO_FATAL_FAILURE(ConfirmOpenFailure("no JACK server is running"));
    }
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "Exit"}, kMainTitle));
    EXPECT_EQ(m_desktop.WaitExit(30s), std::optional<int>(0)) << m_desktop.ProgramOutput();
    unsetenv("JACK_DEFAULT_SERVER");
}

// The server's period changes while the program measures from it (as jack_bufsize or a patchbay
// changes it): a box tells that the ASIO input has stopped because the period changed, and Start
// measures again at the new period, a tone changed since included.
TEST_F(JackDesktopTest, APeriodChangeIsToldAndStartMeasuresAtTheNewPeriod)
{
    if (!StartMeasuringOnJack())
    {
        if (!m_skip.empty())
            GTEST_SKIP() << m_skip;
        return;
    }
    ASSERT_TRUE(m_server.SetPeriod(512));

    const auto box = testsupport::WaitText(m_desktop, "The ASIO input has stopped");
    ASSERT_TRUE(box.has_value()) << "no word of the changed period\n" << m_desktop.ProgramOutput();
    EXPECT_NE(box->name.find("the JACK server changed its period from 1024 to 512 frames"), std::string::npos)
        << box->name;
    m_desktop.Key("Return");
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return !Shows("The ASIO input has stopped"); }));
    m_tone.store(2000.0);
    ASSERT_TRUE(m_desktop.ClickControl("Start", kMainTitle));
    EXPECT_TRUE(WaitInputPane("Input: ASIO")) << InputPane();
    EXPECT_TRUE(MeasuresTheTone());
    EXPECT_EQ(m_desktop.Terminate(30s), 0) << m_desktop.ProgramOutput();
}

// How the input meets the server that does not answer, and what the user does after the box.
struct SilentAtOpen
{
    const char* name;
    bool bySelect;  // ASIO > select ASIO; else Stop, then Start while measuring from the server
    bool resumes;   // the server answers again and the user presses Start; else File > Exit
};

void PrintTo(const SilentAtOpen& c, std::ostream* out)
{
    *out << c.name;
}

class JackServerSilentAtOpenDesktopTest : public JackDesktopTest,
                                          public ::testing::WithParamInterface<SilentAtOpen>
{
};

// The server is stopped (it holds its socket and answers nothing) when the input opens: within
// seconds a box tells that the ASIO device did not open because the JACK server does not answer,
// the status bar says the input is not open, and the program stays in the user's hands: File >
// Exit ends it with its workspace saved, or, once the server answers again, Start measures.
TEST_P(JackServerSilentAtOpenDesktopTest, ASilentServerIsToldAndTheProgramStaysUsable)
{
    const SilentAtOpen& c = GetParam();
    if (c.bySelect ? !LaunchWithServer() : !StartMeasuringOnJack())
    {
        if (!m_skip.empty())
            GTEST_SKIP() << m_skip;
        return;
    }
    if (c.bySelect)
    {
        ASSERT_TRUE(m_source->Open());
        ASSERT_EQ(kill(m_server.Pid(), SIGSTOP), 0);
        ASSERT_TRUE(m_desktop.ChooseMenu({"ASIO", "select ASIO"}, kMainTitle));
    }
    else
    {
        ASSERT_TRUE(m_desktop.ClickControl("Stop", kMainTitle));
        m_desktop.Settle(500ms);
        ASSERT_EQ(kill(m_server.Pid(), SIGSTOP), 0);
        ASSERT_TRUE(m_desktop.ClickControl("Start", kMainTitle));
    }
    ASSERT_NO_FATAL_FAILURE(ConfirmOpenFailure("the JACK server does not answer"));

    if (c.resumes)
    {
        ASSERT_EQ(kill(m_server.Pid(), SIGCONT), 0);
        ASSERT_TRUE(m_desktop.ClickControl("Start", kMainTitle));
        EXPECT_TRUE(WaitInputPane("Input: ASIO")) << InputPane();
        EXPECT_TRUE(MeasuresTheTone());
        EXPECT_EQ(m_desktop.Terminate(30s), 0) << m_desktop.ProgramOutput();
        return;
    }
    const std::filesystem::path workspace = m_home.ConfigHome() / "Tessarin" / "saved.wst";
    std::filesystem::remove(workspace);
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "Exit"}, kMainTitle));
    EXPECT_EQ(m_desktop.WaitExit(30s), std::optional<int>(0)) << m_desktop.ProgramOutput();
    EXPECT_GT(std::filesystem::exists(workspace) ? std::filesystem::file_size(workspace) : 0u, 0u)
        << "the workspace is not saved on the way out";
    m_server.Kill();
}

INSTANTIATE_TEST_SUITE_P(AtOpen, JackServerSilentAtOpenDesktopTest,
                         ::testing::Values(SilentAtOpen{"SelectAsioThenExit", true, false},
                                           SilentAtOpen{"StartThenExit", false, false},
                                           SilentAtOpen{"SelectAsioThenResume", true, true},
                                           SilentAtOpen{"StartThenResume", false, true}),
                         [](const ::testing::TestParamInfo<SilentAtOpen>& info)
                         { return std::string(info.param.name); });

// The level logger on the JACK input as a person uses it: the tone of half full scale measured
// from the server at 48 kHz, Plug-Ins > RTA > Logger > Start, Stop after two blocks and a part,
// Save, Load and View results. The saved run holds the server's rate and blocks of the level
// monitor's 5 s at it; Signal Statistics gives the tone's LAeq (its RMS, 3.01 dB below its peak),
// live and of the loaded run, and the loaded run's time; the loaded run's course shows the tone's
// level in every block.
TEST_F(JackDesktopTest, ALoggedRunOnJackHoldsTheTonesLevelsAtTheServersRate)
{
    if (!StartMeasuringOnJack())
    {
        if (!m_skip.empty())
            GTEST_SKIP() << m_skip;
        return;
    }
    constexpr double kToneLevel = -9.03;
    constexpr double kBlockSeconds = 5.0;
    const auto logger = [&](const char* item) {
        return m_desktop.ChooseMenu({"Plug-Ins", "RTA", "Logger", item}, kMainTitle);
    };
    const auto counted = [&]() -> double
    {
        const std::string text = StatisticsFigure("Time");
        double value = NAN;
        if (std::sscanf(text.c_str(), "%lf", &value) != 1 || text.find(':') != std::string::npos)
            return NAN;
        return text.find("ms") != std::string::npos ? value / 1000.0 : value;
    };
    ASSERT_TRUE(logger("Start"));
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return counted() >= 2.4 * kBlockSeconds; }, 60s))
        << StatisticsFigure("Time");
    ASSERT_TRUE(logger("Stop"));
    m_desktop.Settle(1s);
    EXPECT_TRUE(WaitStatisticsLevel("LAeq", kToneLevel, 0.1)) << StatisticsFigure("LAeq");

    const std::filesystem::path run = m_home.File("logs/jack.ini");
    std::filesystem::create_directories(run.parent_path());
    ASSERT_TRUE(logger("Save"));
    ASSERT_NO_FATAL_FAILURE(testsupport::TypeIntoFileDialog(m_desktop, m_home.Typed(run)));
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return std::filesystem::exists(run); }));
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&] { return std::filesystem::exists(std::filesystem::path(run).replace_extension("bin")); }));
    m_desktop.Settle(1s);
    std::istringstream saved(testsupport::ReadBytes(run));
    double rate = 0.0;
    std::vector<long> blocks;
    for (std::string line; std::getline(saved, line);)
    {
        double value = 0.0;
        long samples = 0;
        if (std::sscanf(line.c_str(), "Samplerate=%lf", &value) == 1)
            rate = value;
        else if (std::sscanf(line.c_str(), "Samples=%ld", &samples) == 1)
            blocks.push_back(samples);
    }
    EXPECT_EQ(rate, kRate) << testsupport::ReadBytes(run);
    ASSERT_GE(blocks.size(), 2u) << testsupport::ReadBytes(run);
    for (std::size_t b = 0; b < blocks.size(); ++b)
        EXPECT_EQ(blocks[b], static_cast<long>(kBlockSeconds * kRate)) << "block " << b;

    // Loaded and shown: the tone's level in every block, a block's time apart.
    ASSERT_TRUE(logger("Load"));
    ASSERT_NO_FATAL_FAILURE(testsupport::TypeIntoFileDialog(m_desktop, m_home.Typed(run)));
    ASSERT_TRUE(m_desktop.WaitWindowGone("Select a file"));
    m_desktop.Settle(1s);
    EXPECT_TRUE(WaitStatisticsLevel("LAeq", kToneLevel, 0.1)) << StatisticsFigure("LAeq");
    EXPECT_NEAR(counted(), kBlockSeconds * static_cast<double>(blocks.size()), 0.01)
        << StatisticsFigure("Time");
    ASSERT_TRUE(logger("View results"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", "settings"));
    ASSERT_TRUE(m_desktop.WaitWindowGone("settings"));
    m_desktop.Settle(1s);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("logger-course-on-jack.png")));
    const std::filesystem::path course = m_home.File("course.txt");
    ASSERT_TRUE(ExportData(course));
    std::istringstream text(testsupport::ReadBytes(course));
    std::size_t rows = 0;
    for (std::string line; std::getline(text, line);)
    {
        double time = 0.0;
        double level = 0.0;
        if (std::sscanf(line.c_str(), "%lf %lf", &time, &level) != 2)
            continue;
        EXPECT_NEAR(time, kBlockSeconds * static_cast<double>(rows), 1e-3) << "block " << rows;
        EXPECT_NEAR(level, kToneLevel, 0.1) << "block " << rows;
        ++rows;
    }
    EXPECT_EQ(rows, blocks.size()) << testsupport::ReadBytes(course);
    EXPECT_EQ(m_desktop.Terminate(30s), 0) << m_desktop.ProgramOutput();
}

}  // namespace
