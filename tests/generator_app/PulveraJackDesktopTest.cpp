// Pulvera playing through a JACK server of the test's own, as a person sets it up: File >
// SoundCard Settings > ASIO > "JACK", the panel's Mute off and the toolbar's Start; a recording
// client wired to the program's out_1 measures what it plays.
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/JackLoopClient.h"
#include "tests/support/JackServer.h"
#include "tests/support/TempHome.h"

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopSession;

constexpr const char* kMain = "Pulvera";
// The panel's default level: a sine at -3 dB of full scale.
constexpr double kPanelLevelDb = -3.0;

class PulveraJackDesktopTest : public testsupport::TempHomeTest
{
protected:
    void SetUp() override
    {
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "no ALSA configuration on this machine";
        m_alsa.SetDefaultPlaybackFile(m_home.File("played.raw"));
        m_alsa.Apply();
        ASSERT_TRUE(m_desktop.Start()) << m_desktop.Error();
    }

    // Starts Pulvera and waits for its panel.
    void Launch()
    {
        ASSERT_TRUE(m_desktop.Launch(std::filesystem::path(PULVERA_FOLDER) / "Pulvera"));
        ASSERT_TRUE(m_desktop.WaitWindow(kMain).has_value()) << m_desktop.ProgramOutput();
        ASSERT_TRUE(m_desktop.WaitControl("Sweep Settings", kMain).has_value());
    }

    // File > SoundCard Settings, its "ASIO" button, the driver "JACK", and OK in both dialogs.
    void ChooseJack()
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"File", "SoundCard Settings"}, kMain));
        ASSERT_TRUE(m_desktop.WaitFocusedWindow("SoundCard settings").has_value());
        ASSERT_TRUE(m_desktop.ClickControl("ASIO", "SoundCard settings"));
        ASSERT_TRUE(m_desktop.WaitFocusedWindow("ASIO Settings").has_value());
        const auto list = m_desktop.WaitControl("do not use ASIO", "ASIO Settings");
        ASSERT_TRUE(list.has_value());
        m_desktop.Click(list->CenterX(), list->CenterY());
        ASSERT_TRUE(m_desktop.ClickControl("JACK"));
        ASSERT_TRUE(m_desktop.WaitControl("JACK", "ASIO Settings").has_value()) << "the list shows JACK";
        ASSERT_TRUE(m_desktop.ClickControl("OK", "ASIO Settings"));
        ASSERT_TRUE(m_desktop.WaitWindowGone("ASIO Settings"));
        ASSERT_TRUE(m_desktop.ClickControl("OK", "SoundCard settings"));
        ASSERT_TRUE(m_desktop.WaitWindowGone("SoundCard settings"));
    }

    // The toolbar's Start, found as a person finds it: left of Stop (the red cross), where the
    // status bar reads the tool's prompt instead of Stop's. False when it is not found.
    bool ClickStartTool()
    {
        std::optional<testsupport::DesktopControl> toolbar;
        for (const testsupport::DesktopControl& control : m_desktop.Controls())
            if (control.type == "wx:wxToolBar" && control.window.rfind(kMain, 0) == 0)
                toolbar = control;
        if (!toolbar)
            return false;
        const testsupport::DesktopWindow area{0, "", toolbar->x, toolbar->y, toolbar->width, toolbar->height};
        const std::vector<unsigned> pixels = m_desktop.Pixels(area);
        int sumX = 0;
        int sumY = 0;
        int count = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
        {
            const unsigned p = pixels[i];
            if (((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90)
            {
                sumX += static_cast<int>(i) % area.width;
                sumY += static_cast<int>(i) / area.width;
                ++count;
            }
        }
        if (count == 0)
            return false;
        const int y = area.y + sumY / count;
        // The status bar keeps the last prompt it showed: first the one of Stop.
        m_desktop.MoveTo(area.x + sumX / count, y);
        if (!DesktopSession::WaitUntil([&] { return Shown("Stops the generator").has_value(); }))
            return false;
        for (int x = area.x + sumX / count; x > area.x; x -= 4)
        {
            m_desktop.MoveTo(x, y);
            if (DesktopSession::WaitUntil([&] { return Shown("Start the signal generator").has_value(); },
                                          300ms))
            {
                m_desktop.Click(x, y);
                return true;
            }
        }
        return false;
    }

    // A recording client on the server that runs now, wired to the program's out_1; it keeps the
    // peak of the latest period.
    void Listen()
    {
        m_peak.store(0.0f);
        m_listener = std::make_unique<testsupport::JackLoopClient>(
            [this](const float* in, float* out, int frames)
            {
                float peak = 0.0f;
                for (int i = 0; i < frames; ++i)
                {
                    peak = std::max(peak, std::fabs(in[i]));
                    out[i] = 0.0f;
                }
                m_peak.store(peak);
            },
            testsupport::JackClientName("listener"));
        ASSERT_TRUE(m_listener->Open());
        ASSERT_FALSE(m_listener->WireToHost(60.0).empty()) << "Pulvera's JACK ports cannot be wired\n"
                                                           << m_desktop.ProgramOutput();
    }

    // The shown control whose name holds the text (a message box's text); nothing when none does.
    std::optional<testsupport::DesktopControl> Shown(const std::string& part)
    {
        for (const testsupport::DesktopControl& control : m_desktop.Controls())
            if (control.name.find(part) != std::string::npos)
                return control;
        return std::nullopt;
    }

    // The peak of what out_1 plays, in dB of full scale (very low for silence).
    double PeakDb() const { return 20.0 * std::log10(std::max(m_peak.load(), 1e-9f)); }
    // Whether out_1 plays the panel's level (a 1 kHz sine at 48 samples a cycle peaks within
    // 0.02 dB of its amplitude on the sample grid).
    bool PlaysThePanelsLevel() const { return std::fabs(PeakDb() - kPanelLevelDb) < 0.05; }

    testsupport::AlsaTestConfig m_alsa{m_home.Root()};
    JackServer m_server;
    DesktopSession m_desktop;
    std::unique_ptr<testsupport::JackLoopClient> m_listener;
    std::atomic<float> m_peak{0.0f};
};

// What becomes of the server while Pulvera plays into it, and why the output stops.
struct Loss
{
    const char* name;
    bool killed;         // the server dies and is started again; else its period changes
    const char* reason;  // as the box tells it
};

void PrintTo(const Loss& loss, std::ostream* out)
{
    *out << loss.name;
}

class PulveraJackLossDesktopTest : public PulveraJackDesktopTest, public ::testing::WithParamInterface<Loss>
{
};

// The server goes away, or changes its period (as jack_bufsize does), while Pulvera plays into it:
// a box tells that the ASIO output has stopped and why, and the output stops. Once the server runs
// again, the toolbar's Start plays into it at the panel's level.
TEST_P(PulveraJackLossDesktopTest, TheStoppedOutputIsToldAndStartPlaysAgain)
{
    const Loss& loss = GetParam();
    if (!m_server.Start(48000, 256))
        GTEST_SKIP() << m_server.Error();
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(ChooseJack());
    ASSERT_TRUE(m_desktop.ClickControl("Mute", kMain));
    ASSERT_TRUE(ClickStartTool());
    ASSERT_NO_FATAL_FAILURE(Listen());
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return PlaysThePanelsLevel(); }))
        << "out_1 peaks at " << PeakDb() << " dB";

    if (loss.killed)
    {
        m_server.Kill();
    }
    else
    {
        jack_status_t status{};
        jack_client_t* setter =
            jack_client_open(testsupport::JackClientName("period").c_str(), JackNoStartServer, &status);
        ASSERT_NE(setter, nullptr);
        EXPECT_EQ(jack_set_buffer_size(setter, 512), 0);
        jack_client_close(setter);
    }
    std::optional<testsupport::DesktopControl> box;
    ASSERT_TRUE(
        DesktopSession::WaitUntil([&] { return (box = Shown("The ASIO output has stopped")).has_value(); }))
        << "no word of the stopped output\n"
        << m_desktop.ProgramOutput();
    EXPECT_NE(box->name.find(loss.reason), std::string::npos) << box->name;
    m_desktop.Key("Return");
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return !Shown("The ASIO output has stopped"); }));
    m_listener.reset();

    if (loss.killed)
        ASSERT_TRUE(m_server.Restart()) << m_server.Error();
    ASSERT_TRUE(ClickStartTool());
    ASSERT_NO_FATAL_FAILURE(Listen());
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return PlaysThePanelsLevel(); }))
        << "after Start, out_1 peaks at " << PeakDb() << " dB";
    EXPECT_EQ(m_desktop.Terminate(), 0) << m_desktop.ProgramOutput();
}

INSTANTIATE_TEST_SUITE_P(WhilePlaying, PulveraJackLossDesktopTest,
                         ::testing::Values(Loss{"ServerKilled", true, "the JACK server has gone away"},
                                           Loss{"PeriodChanged", false,
                                                "the JACK server changed its period from 256 to 512 frames"}),
                         [](const ::testing::TestParamInfo<Loss>& info)
                         { return std::string(info.param.name); });

// Pulvera played on a server at 96 kHz, beyond the rates of the sound card: the next start plays on
// the sound card again at the rate chosen for it (its status bar reads 44100), and File > SoundCard
// Settings takes OK with the rate it shows.
TEST_F(PulveraJackDesktopTest, AServersRateStaysWithTheServer)
{
    if (!m_server.Start(96000, 256))
        GTEST_SKIP() << m_server.Error();
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(ChooseJack());
    ASSERT_TRUE(m_desktop.ClickControl("Mute", kMain));
    ASSERT_TRUE(ClickStartTool());
    ASSERT_NO_FATAL_FAILURE(Listen());
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return PlaysThePanelsLevel(); }))
        << "out_1 peaks at " << PeakDb() << " dB";
    EXPECT_TRUE(m_desktop.WaitControl("96000", kMain).has_value())
        << "the status bar shows the server's rate";
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "Exit"}, kMain));
    ASSERT_EQ(m_desktop.WaitExit(DesktopSession::kEndWait), std::optional<int>(0))
        << m_desktop.ProgramOutput();

    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_TRUE(m_desktop.WaitControl("44100", kMain).has_value())
        << "the status bar does not read the card's rate";
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "SoundCard Settings"}, kMain));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("SoundCard settings").has_value());
    ASSERT_TRUE(m_desktop.ClickControl("OK", "SoundCard settings"));
    EXPECT_TRUE(m_desktop.WaitWindowGone("SoundCard settings", 5000ms))
        << (Shown("Please enter a number") ? Shown("Please enter a number")->name : "the dialog stays");
    EXPECT_FALSE(Shown("Please enter a number").has_value());
    if (Shown("Please enter a number"))
    {
        m_desktop.Key("Return");
        m_desktop.Settle();
    }
    EXPECT_EQ(m_desktop.Terminate(), 0) << m_desktop.ProgramOutput();
}

}  // namespace
