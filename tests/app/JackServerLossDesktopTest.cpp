// Tessarin measuring from a JACK server of the test's own (ASIO > select ASIO) when that server
// dies or stops answering: the program tells the user of a dead server and stops the input, and a
// request to end (SIGTERM, as a desktop's logout or `kill` sends it) still ends it as File > Exit
// would.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/JackLoopClient.h"
#include "tests/support/JackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <signal.h>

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

class JackServerLossDesktopTest : public testsupport::TessarinDesktopFixture,
                                  public ::testing::WithParamInterface<Before>
{
protected:
    // Tessarin measuring a 1 kHz tone from the server: ASIO chosen from the menu, a source client
    // wired to its first input, the first readout's peak at the tone. False (with m_skip set when
    // there is no server) when it does not get there.
    bool StartMeasuringOnJack()
    {
        if (!m_server.Start(static_cast<int>(kRate), 1024, 2))
        {
            m_skip = m_server.Error();
            return false;
        }
        m_source = std::make_unique<testsupport::JackLoopClient>(
            [this](const float*, float* out, int frames)
            {
                for (int i = 0; i < frames; ++i, ++m_phase)
                    out[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * kTone * m_phase / kRate));
            },
            testsupport::JackClientName("tone"));
        EXPECT_TRUE(Launch().has_value());
        EXPECT_TRUE(m_desktop.ChooseMenu({"ASIO", "select ASIO"}, kMainTitle));
        EXPECT_TRUE(WaitInputPane("Input: ASIO")) << InputPane();
        EXPECT_TRUE(m_source->Open());
        // The program's ports take connections once its client is active: wired until both hold.
        const std::string host = m_source->WireToHost(60.0);
        EXPECT_FALSE(host.empty()) << "Tessarin's JACK ports cannot be wired\n" << m_desktop.ProgramOutput();
        EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(PeakFrequency() - kTone) < 50.0; }))
            << "the tone is not measured: " << ReadoutValue(kReadout, "Peak", "Frequency");
        return !HasFailure();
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
    std::string m_skip;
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

}  // namespace
