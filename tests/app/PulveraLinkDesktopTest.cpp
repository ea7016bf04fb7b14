// Tessarin driving Pulvera as a person does: the first generator panel opened from the ASIO menu,
// its clicks reach the generator program, which Tessarin starts when it is missing. A Pulvera that
// is killed meanwhile is started again by the next change on the panel and plays what the panel
// shows, measured on its ALSA stream: the level the panel reads (within 0.05 dB) and the frequency
// typed into it. Tessarin's exit and its next start leave the running Pulvera playing what it played,
// and Pulvera's close saves it for its next start. A setting changed in each program (Tessarin's
// panel, Pulvera's own window) survives a restart of either. The panel's switches are its
// own: the main window's commands whose ids meet theirs neither tick nor disable them (pictures of
// the panel and of the restarted program are kept in the test's output folder).
#include "tests/app/TessarinDesktopFixture.h"

#include "engine/SigGenSettings.h"
#include "platform/Archive.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopWindow;

constexpr const char* kPanel = "ASIO Generator #1";
// Pulvera's stream after its defaults: 16-bit stereo at 44100 Hz.
constexpr int kRate = 44100;

// What Pulvera's stream carried last: the level of the left channel's sine (dBFS, a full-scale sine
// 0 dB), its frequency from the rising zero crossings, and the correlation of the right channel with
// the left (+1 in phase, -1 inverted).
struct Played
{
    double levelDb = -300.0;
    double frequency = 0.0;
    double channels = 0.0;
};

Played LastPlayed(const std::filesystem::path& raw, double seconds)
{
    const std::string bytes = testsupport::ReadBytes(raw);
    const std::size_t frames = static_cast<std::size_t>(seconds * kRate);
    Played played;
    if (bytes.size() / 4 < frames)
        return played;
    std::vector<double> left, right;
    for (std::size_t at = (bytes.size() / 4 - frames) * 4; at + 4 <= bytes.size(); at += 4)
    {
        std::int16_t l = 0, r = 0;
        std::memcpy(&l, bytes.data() + at, 2);
        std::memcpy(&r, bytes.data() + at + 2, 2);
        left.push_back(l / 32768.0);
        right.push_back(r / 32768.0);
    }
    double ll = 0.0, rr = 0.0, lr = 0.0;
    int rises = 0;
    std::size_t first = 0, last = 0;
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        ll += left[i] * left[i], rr += right[i] * right[i], lr += left[i] * right[i];
        if (i > 0 && left[i - 1] < 0.0 && left[i] >= 0.0)
        {
            if (rises++ == 0)
                first = i;
            last = i;
        }
    }
    played.levelDb = 20.0 * std::log10(std::sqrt(2.0 * ll / static_cast<double>(left.size())) + 1e-15);
    if (rises > 1)
        played.frequency = (rises - 1) * static_cast<double>(kRate) / static_cast<double>(last - first);
    if (ll > 0.0 && rr > 0.0)
        played.channels = lr / std::sqrt(ll * rr);
    return played;
}

class PulveraLinkDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    void SetUp() override
    {
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "no ALSA configuration on this machine";
        std::filesystem::create_directories(m_raw.parent_path());
        m_alsa.SetDefaultPlaybackFile(m_raw);
        TessarinDesktopFixture::SetUp();
    }
    void TearDown() override
    {
        if (m_pulvera > 0)
            kill(m_pulvera, SIGTERM);
    }
    // The level a generator panel reads ("-3.00dB"), from its label: Tessarin's first panel, or the
    // panel in the window whose title begins with `window`.
    std::optional<double> PanelLevel(const std::string& window = kPanel)
    {
        for (const DesktopControl& control : m_desktop.Controls())
            if (control.window.rfind(window, 0) == 0 && control.name.size() > 2 &&
                control.name.find('.') != std::string::npos &&
                control.name.compare(control.name.size() - 2, 2, "dB") == 0)
                return std::stod(control.name);
        return std::nullopt;
    }
    // Waits until the panel reads the level; false when it does not.
    bool WaitPanelLevel(double level, const std::string& window = kPanel)
    {
        return testsupport::DesktopSession::WaitUntil([&] { return PanelLevel(window) == level; });
    }
    // Starts Pulvera as a user does, the session's program from now on, and waits for its panel.
    bool LaunchPulvera()
    {
        if (!m_desktop.Launch(std::filesystem::path(TESSARIN_BINARY).parent_path() / "Pulvera"))
            return false;
        if (!m_desktop.WaitWindow("Pulvera", testsupport::DesktopSession::kStartWait) ||
            !m_desktop.WaitControl("Sweep Settings", "Pulvera"))
            return false;
        m_pulvera = m_desktop.Pid();
        m_desktop.Settle(2000ms);
        return true;
    }
    // Waits for a Pulvera window of another program than the last one.
    bool WaitForNewPulvera()
    {
        const pid_t before = m_pulvera;
        const auto window = m_desktop.WaitWindowWhere(
            [&](const DesktopWindow& w)
            { return w.title.find("Pulvera") != std::string::npos && w.pid > 0 && w.pid != before; },
            20000ms);
        if (!window)
            return false;
        m_pulvera = window->pid;
        m_desktop.Settle(2000ms);
        return true;
    }
    // Ends the running Pulvera (SIGKILL: nothing saved; SIGTERM: closed as its close button does)
    // and waits until its window is gone. The stream's file goes with it, so that the next program
    // writes a file of its own.
    void EndPulvera(int signal)
    {
        ASSERT_GT(m_pulvera, 0);
        ASSERT_EQ(kill(m_pulvera, signal), 0);
        ASSERT_TRUE(m_desktop.WaitWindowGone("Pulvera"));
        m_pulvera = 0;
        std::this_thread::sleep_for(500ms);
        std::filesystem::remove(m_raw);
    }
    // Types the frequency into the panel's frequency box (right of its caption) and presses Return.
    void TypeFrequency(const std::string& hertz)
    {
        const auto caption = m_desktop.WaitControl("Frequency [Hz]", kPanel);
        ASSERT_TRUE(caption);
        // The box begins 2 dialog units after the caption's 56 and is 60 wide: its middle lies 88/56
        // of the caption's width from the caption's left edge.
        m_desktop.Click(caption->x + caption->width * 88 / 56, caption->CenterY());
        m_desktop.Settle();
        m_desktop.Key("ctrl+a");
        m_desktop.Type(hertz);
        m_desktop.Key("Return");
    }
    // Pulvera plays on: a sine at `level` and `frequency`, its second channel as `channels`.
    void ExpectPulveraPlays(double level, double frequency, double channels, const char* when)
    {
        SCOPED_TRACE(when);
        const std::uintmax_t before = std::filesystem::exists(m_raw) ? std::filesystem::file_size(m_raw) : 0;
        std::this_thread::sleep_for(1000ms);
        ASSERT_TRUE(std::filesystem::exists(m_raw)) << "Pulvera plays";
        EXPECT_GT(std::filesystem::file_size(m_raw), before) << "Pulvera plays on";
        // A program just started takes the link's settings a moment after its first sound (longer
        // on a slow machine): what it plays is listened to until it matches, as a person would.
        const double levelTolerance = 0.05;
        const double frequencyTolerance = 0.01 * frequency;
        const double channelsTolerance = 0.01;
        Played played;
        testsupport::DesktopSession::WaitUntil(
            [&]
            {
                played = LastPlayed(m_raw, 0.3);
                return std::abs(played.levelDb - level) <= levelTolerance &&
                       std::abs(played.frequency - frequency) <= frequencyTolerance &&
                       std::abs(played.channels - channels) <= channelsTolerance;
            });
        std::printf("%s: %.2f dB wanted, played %.3f dBFS at %.1f Hz, channels %.3f\n", when, level,
                    played.levelDb, played.frequency, played.channels);
        EXPECT_NEAR(played.levelDb, level, levelTolerance);
        EXPECT_NEAR(played.frequency, frequency, frequencyTolerance);
        EXPECT_NEAR(played.channels, channels, channelsTolerance);
    }
    // The same at the level the panel reads.
    void ExpectPlays(double frequency, double channels, const char* when)
    {
        const std::optional<double> level = PanelLevel();
        ASSERT_TRUE(level) << when;
        ExpectPulveraPlays(*level, frequency, channels, when);
    }

    std::filesystem::path m_raw = m_home.File("played.raw");
    pid_t m_pulvera = 0;
};

TEST_F(PulveraLinkDesktopTest, AKilledPulveraComesBackAtThePanelsLevelAndBothProgramsKeepTheirSettings)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.ChooseMenu({"ASIO", kPanel}, "Halvek"));
    const auto panel = m_desktop.WaitWindow(kPanel);
    ASSERT_TRUE(panel) << m_desktop.ProgramOutput();
    m_desktop.Settle(500ms);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("generator-1-panel.png"), *panel));
    const std::optional<double> level = PanelLevel();
    ASSERT_TRUE(level) << "the panel reads its level";
    EXPECT_EQ(*level, -3.0) << "a fresh generator has its -3 dB switch in";
    // The panel's own switches: "-2dB" off (the level reads -3.00dB with "-3dB" alone) and " Mute"
    // taking input, whatever the main window's Stop and directivity commands do with their ids.
    for (const char* name : {" Mute", "-2dB"})
    {
        const auto control = m_desktop.WaitControl(name, kPanel);
        ASSERT_TRUE(control) << name;
        EXPECT_TRUE(control->sensitive) << name;
    }

    // A click on the panel reaches the generator program, which the link starts; a fresh panel is
    // muted, and a click on " Mute" lets it sound. Tessarin's own output (open since the panel's
    // input started) plays on the same device: its file goes, and Pulvera's stream gets one of its own.
    std::filesystem::remove(m_raw);
    ASSERT_TRUE(m_desktop.ClickControl("-10dB", kPanel));
    ASSERT_TRUE(WaitForNewPulvera()) << m_desktop.ProgramOutput();
    EXPECT_TRUE(WaitPanelLevel(-13.0)) << "the panel reads the level clicked";
    ASSERT_TRUE(m_desktop.ClickControl(" Mute", kPanel));
    ExpectPlays(1000.0, 1.0, "started by the panel");

    // Killed without a word; the next change on the panel starts it again, at the panel's level.
    const pid_t first = m_pulvera;
    EndPulvera(SIGKILL);
    TypeFrequency("2500");
    ASSERT_TRUE(WaitForNewPulvera()) << "the link starts the program again";
    EXPECT_NE(m_pulvera, first);
    if (const auto pulvera = m_desktop.WaitWindow("Pulvera"))
    {
        EXPECT_TRUE(m_desktop.Screenshot(Picture("pulvera-restarted.png"), *pulvera));
    }
    EXPECT_EQ(PanelLevel(), -13.0) << "the panel keeps its settings";
    ExpectPlays(2500.0, 1.0, "restarted after a kill");

    // Closed as its close button does and started again by the next change on the panel.
    EndPulvera(SIGTERM);
    ASSERT_TRUE(m_desktop.ClickControl("-1dB", kPanel));
    ASSERT_TRUE(WaitForNewPulvera());
    EXPECT_TRUE(WaitPanelLevel(-14.0)) << "the panel reads the level clicked";
    ExpectPlays(2500.0, 1.0, "closed and started again");

    // Tessarin's exit leaves Pulvera playing what it plays, and so does Tessarin's next start.
    EXPECT_EQ(m_desktop.Terminate(), 0);
    ExpectPulveraPlays(-14.0, 2500.0, 1.0, "after Tessarin's exit");
    ASSERT_TRUE(Launch());
    ExpectPulveraPlays(-14.0, 2500.0, 1.0, "after Tessarin's start");

    // Pulvera's close saves what it played, for its next start: the panel's frequency and switches.
    EndPulvera(SIGTERM);
    CSigGen_settings saved;
    const std::string bytes = testsupport::ReadBytes(m_home.ConfigHome() / "Tessarin" / "saved.sgs");
    ASSERT_FALSE(bytes.empty());
    CArchive archive(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_NO_THROW(saved.Serialize(archive));
    EXPECT_EQ(saved.m_frequency, 2500.0);
    EXPECT_EQ(saved.m_attenuator, (std::array<std::int32_t, kSigGenAttenuatorCount>{1, 0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(saved.m_output_on, 1);
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// A setting changed in each program survives a restart of either, with Pulvera started as a user
// starts it and Tessarin driving it. Tessarin's panel level lives in the workspace that its next
// start reopens (the Preferences' "last state", itself kept), which also has Pulvera save and load
// what it plays; Pulvera reads back at its own start what it played. A change made in Pulvera's
// window outlives both restarts. Each level is read in its program's window, and measured on
// Pulvera's stream while it plays.
TEST_F(PulveraLinkDesktopTest, ASettingChangedInEitherProgramSurvivesARestartOfEither)
{
    ASSERT_TRUE(LaunchPulvera()) << m_desktop.ProgramOutput();
    EXPECT_EQ(PanelLevel("Pulvera"), -3.0) << "a fresh Pulvera has its -3 dB switch in";
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.ChooseMenu({"Options", "Preferences..."}, "Halvek"));
    ASSERT_TRUE(m_desktop.WaitWindow("Preferences"));
    m_desktop.Settle(500ms);
    ASSERT_TRUE(m_desktop.ClickControl("last state", "Preferences"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", "Preferences"));
    ASSERT_TRUE(m_desktop.WaitWindowGone("Preferences"));

    // Tessarin's panel drives the running Pulvera: -13 dB, unmuted. Tessarin's own output plays on
    // the same device: its file goes, and Pulvera's stream gets one of its own.
    ASSERT_TRUE(m_desktop.ChooseMenu({"ASIO", kPanel}, "Halvek"));
    ASSERT_TRUE(m_desktop.WaitWindow(kPanel)) << m_desktop.ProgramOutput();
    m_desktop.Settle(500ms);
    std::filesystem::remove(m_raw);
    ASSERT_TRUE(m_desktop.ClickControl("-10dB", kPanel));
    EXPECT_TRUE(WaitPanelLevel(-13.0, "Pulvera")) << "Pulvera shows the level Tessarin sent";
    ASSERT_TRUE(m_desktop.ClickControl(" Mute", kPanel));
    ExpectPulveraPlays(-13.0, 1000.0, 1.0, "driven by Tessarin's panel");
    // A switch of Pulvera's own window, brought to the front first: Pulvera stands where it puts
    // its window, which Tessarin's main window, started later, may cover.
    const auto pulvera = m_desktop.WaitWindow("Pulvera");
    ASSERT_TRUE(pulvera);
    m_desktop.Activate(pulvera->id);
    ASSERT_TRUE(m_desktop.WaitFocus(*pulvera));
    ASSERT_TRUE(m_desktop.ClickControl("-20dB", "Pulvera"));
    EXPECT_TRUE(WaitPanelLevel(-33.0, "Pulvera"));
    EXPECT_EQ(PanelLevel(), -13.0) << "Tessarin's panel keeps its own level";
    ExpectPulveraPlays(-33.0, 1000.0, 1.0, "Pulvera's own switch");

    // Tessarin started again: its workspace comes back with the panel as it was, and Pulvera plays on.
    EXPECT_EQ(m_desktop.Terminate(), 0);
    ASSERT_TRUE(Launch());
    if (!m_desktop.WaitWindow(kPanel, 3000ms))
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"ASIO", kPanel}, "Halvek"));
    }
    EXPECT_TRUE(WaitPanelLevel(-13.0)) << "Tessarin's panel keeps its level";
    EXPECT_TRUE(WaitPanelLevel(-33.0, "Pulvera")) << "Pulvera keeps its own change";
    ExpectPulveraPlays(-33.0, 1000.0, 1.0, "after Tessarin's restart");

    // Pulvera closed and started again as a user starts it (its output waits for Start): its
    // window reads its own change, and Tessarin's panel is as it was.
    EndPulvera(SIGTERM);
    ASSERT_TRUE(LaunchPulvera()) << m_desktop.ProgramOutput();
    EXPECT_EQ(PanelLevel("Pulvera"), -33.0) << "Pulvera's window reads its own change";
    EXPECT_EQ(PanelLevel(), -13.0) << "Tessarin's panel keeps its level";
    EXPECT_EQ(m_desktop.Terminate(), 0);
    m_pulvera = 0;
}


// The generator that File > Save config keeps is the one that plays: a sine typed to 440 Hz on the
// first panel is saved, and a fresh Tessarin that loads the file has a fresh Pulvera, started as a
// user starts it, play 440 Hz at the panel's level, measured on Pulvera's stream.
TEST_F(PulveraLinkDesktopTest, AConfigurationFileBringsBackTheGeneratorThatPlayed)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.ChooseMenu({"ASIO", kPanel}, "Halvek"));
    ASSERT_TRUE(m_desktop.WaitWindow(kPanel)) << m_desktop.ProgramOutput();
    m_desktop.Settle(500ms);
    std::filesystem::remove(m_raw);
    TypeFrequency("440");
    ASSERT_TRUE(WaitForNewPulvera()) << m_desktop.ProgramOutput();
    ASSERT_TRUE(m_desktop.ClickControl(" Mute", kPanel));
    ExpectPlays(440.0, 1.0, "typed on the panel");
    const std::filesystem::path config = m_home.File("generator.ini");
    ASSERT_TRUE(ChooseConfigFile("Save config", config));
    // The file is written key by key: its generator section is waited for.
    EXPECT_TRUE(testsupport::DesktopSession::WaitUntil(
        [&]
        {
            return testsupport::ReadBytes(config).find("[Generator Settings]\nMode=0\nFrequency=440.000000\n") !=
                   std::string::npos;
        }))
        << testsupport::ReadBytes(config);

    // Both programs end without saving anything; each starts afresh.
    EndPulvera(SIGKILL);
    EXPECT_EQ(m_desktop.Terminate(), 0);
    ASSERT_TRUE(LaunchPulvera()) << m_desktop.ProgramOutput();
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(ChooseConfigFile("Load config", config));
    ExpectPulveraPlays(-3.0, 440.0, 1.0, "after Load config in a fresh Tessarin");
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(), 0);
    EndPulvera(SIGTERM);
}

}  // namespace
