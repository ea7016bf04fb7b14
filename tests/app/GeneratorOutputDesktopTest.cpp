// The first generator and its output as a person sets them: Tessarin on a JACK server of the test's
// own, ASIO selected and "ASIO Generator #1" opened from the menus, its dialogs and the output matrix
// filled in and confirmed by clicks. What the program then plays on its first output is taken from
// the server and measured against what the windows say.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/app/VstChainDesktopSteps.h"
#include "tests/support/JackLoopClient.h"
#include "tests/support/JackServer.h"
#include "tests/support/PianoKeys.h"
#include "tests/support/SineLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;

constexpr int kRate = 48000;
constexpr const char* kPanel = "ASIO Generator #1";
constexpr const char* kSweepDialog = "sweep properties";
constexpr const char* kLevelWindow = "Level";

// Takes what the program plays on its first output, from the moment it is armed.
class OutputTap
{
public:
    OutputTap()
        : m_client([this](const float* in, float* out, int frames) { Take(in, out, frames); }, "tap")
    {
    }

    bool Open(std::string& error)
    {
        if (!m_client.Open())
        {
            error = "the tap does not open";
            return false;
        }
        if (m_client.WireToHost(60.0).empty())
        {
            error = "the program's output cannot be wired to the tap";
            return false;
        }
        return true;
    }

    // The next `seconds` of the output.
    std::vector<float> Take(double seconds)
    {
        m_samples.assign(static_cast<std::size_t>(seconds * kRate), 0.0f);
        m_count.store(0);
        m_armed.store(true);
        DesktopSession::WaitUntil([&] { return m_count.load() >= m_samples.size(); }, 30s);
        m_armed.store(false);
        std::vector<float> taken(m_samples.begin(),
                                 m_samples.begin() + static_cast<std::ptrdiff_t>(m_count.load()));
        return taken;
    }

private:
    void Take(const float* in, float* out, int frames)
    {
        std::fill_n(out, frames, 0.0f);
        if (!m_armed.load())
            return;
        std::size_t at = m_count.load();
        for (int i = 0; i < frames && at < m_samples.size(); ++i)
            m_samples[at++] = in[i];
        m_count.store(at);
    }

    testsupport::JackLoopClient m_client;
    std::vector<float> m_samples;
    std::atomic<std::size_t> m_count{0};
    std::atomic<bool> m_armed{false};
};

// Rising zero crossings per second in consecutive windows of `window` seconds.
std::vector<double> CrossingRates(const std::vector<float>& x, double window)
{
    const auto length = static_cast<std::size_t>(window * kRate);
    std::vector<double> rates;
    for (std::size_t start = 0; start + length <= x.size(); start += length)
    {
        int crossings = 0;
        for (std::size_t i = start + 1; i < start + length; ++i)
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
                ++crossings;
        rates.push_back(crossings / window);
    }
    return rates;
}

double Peak(const std::vector<float>& x)
{
    double peak = 0.0;
    for (const float v : x)
        peak = std::max(peak, std::fabs(static_cast<double>(v)));
    return peak;
}

class GeneratorOutputDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    // Tessarin on the server with ASIO selected, a generator's panel (the first unless named) shown
    // and the first output tapped; false (with a skip) when no server comes up.
    bool StartOnJack(const char* panel = kPanel)
    {
        // Long periods: the program renders on a busy machine without dropping any.
        if (!m_server.Start(kRate, 2048, 2))
        {
            m_skip = m_server.Error();
            return false;
        }
        EXPECT_TRUE(Launch().has_value());
        EXPECT_TRUE(m_desktop.ChooseMenu({"ASIO", "select ASIO"}, "Halvek"));
        m_desktop.WaitSettled(20s);
        EXPECT_TRUE(m_desktop.ChooseMenu({"ASIO", panel}, "Halvek"));
        EXPECT_TRUE(m_desktop.WaitWindow(panel, 20s));
        EXPECT_TRUE(m_desktop.WaitControl(" Mute", panel));
        m_desktop.Settle(500ms);
        m_tap = std::make_unique<OutputTap>();
        std::string error;
        EXPECT_TRUE(m_tap->Open(error)) << error << "\n" << m_desktop.ProgramOutput();
        return !HasFailure();
    }

    // StartOnJack with the first panel unmuted: the peak the first output then plays, 0 when the
    // start failed (with m_skip set when there is no server).
    double StartPlayingOnJack()
    {
        if (!StartOnJack())
            return 0.0;
        EXPECT_TRUE(m_desktop.ClickControl(" Mute", kPanel));
        m_desktop.Settle(1000ms);
        return Peak(m_tap->Take(0.5));
    }

    // ASIO > Generator > Level opened as a person opens it: the window's edits from the top down
    // (empty when it did not open).
    std::vector<DesktopControl> OpenLevelWindow()
    {
        EXPECT_TRUE(m_desktop.ChooseMenu({"ASIO", "Generator", "Level"}, "Halvek"));
        EXPECT_TRUE(m_desktop.WaitWindow(kLevelWindow, 20s));
        m_desktop.Settle(500ms);
        return Edits(kLevelWindow);
    }

    // Whether the window manager's frame of the window lies over the main window's menu bar or
    // toolbars (the main window from the top of its client area down to its measurement windows'
    // area); the overlap as text, empty when it lies clear of them.
    std::string OverBars(const DesktopWindow& window)
    {
        std::optional<DesktopControl> main;
        std::optional<DesktopControl> container;
        for (const DesktopControl& control : m_desktop.Controls())
        {
            if (control.type == "GtkWindow" && control.window.rfind("Halvek - ", 0) == 0)
                main = control;
            if (control.type == "wx:MdiContainer" && control.window.rfind("Halvek - ", 0) == 0)
                container = control;
        }
        if (!main || !container)
            return "the main window or its measurement windows' area does not show";
        const DesktopWindow frame = m_desktop.Frame(window);
        const int left = std::max(frame.x, main->x);
        const int right = std::min(frame.x + frame.width, main->x + main->width);
        const int top = std::max(frame.y, main->y);
        const int bottom = std::min(frame.y + frame.height, container->y);
        if (left >= right || top >= bottom)
            return {};
        return "\"" + window.title + "\" covers " + std::to_string(left) + "," + std::to_string(top) +
               " to " + std::to_string(right) + "," + std::to_string(bottom) + " of the bars down to y " +
               std::to_string(container->y);
    }

    // The edits of a window from the top down, each row from left to right.
    std::vector<DesktopControl> Edits(const std::string& window)
    {
        std::vector<DesktopControl> edits;
        for (const DesktopControl& control : m_desktop.Controls())
            if (control.type == "wx:wxTextCtrl" && control.window == window)
                edits.push_back(control);
        std::sort(edits.begin(), edits.end(),
                  [](const auto& a, const auto& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        return edits;
    }

    void Enter(const DesktopControl& edit, const std::string& text)
    {
        m_desktop.Click(edit.CenterX(), edit.CenterY());
        m_desktop.Key("ctrl+a");
        m_desktop.Type(text);
    }

    // Sweep Settings: 100 Hz to 10 kHz in 2 s, logarithmic, chirps as they are (off), then OK.
    void SetLogSweep()
    {
        ASSERT_TRUE(m_desktop.ClickControl("Sweep Settings", kPanel));
        ASSERT_TRUE(m_desktop.WaitWindow(kSweepDialog, 20s));
        m_desktop.Settle(500ms);
        const std::vector<DesktopControl> edits = Edits(kSweepDialog);
        ASSERT_EQ(edits.size(), 3u) << "start, stop and time";
        Enter(edits[0], "100");
        Enter(edits[1], "10000");
        Enter(edits[2], "2");
        ASSERT_TRUE(m_desktop.ClickControl("logarithmic", kSweepDialog));
        ASSERT_TRUE(m_desktop.ClickControl("OK", kSweepDialog));
        ASSERT_TRUE(m_desktop.WaitWindowGone(kSweepDialog, 20s));
        m_desktop.Settle(500ms);
    }

    JackServer m_server;
    std::unique_ptr<OutputTap> m_tap;
    std::string m_skip;
};

// Confirming the sweep dialog while the panel shows "Sine" keeps the sine; choosing "Sine Sweep" then
// plays the logarithmic sweep the dialog set (2 s from 100 Hz to 10 kHz), not a short chirp.
TEST_F(GeneratorOutputDesktopTest, TheSweepDialogKeepsTheWaveformAndPlaysTheSweepItSet)
{
    if (!StartOnJack())
    {
        if (!m_skip.empty())
            GTEST_SKIP() << m_skip;
        return;
    }
    OutputTap& tap = *m_tap;

    ASSERT_NO_FATAL_FAILURE(SetLogSweep());
    ASSERT_TRUE(m_desktop.ClickControl(" Mute", kPanel));
    m_desktop.Settle(1000ms);
    {
        // The panel still shows "Sine" at 1000 Hz: every 50 ms window crosses zero 1000 times a
        // second.
        const std::vector<double> rates = CrossingRates(tap.Take(1.0), 0.05);
        ASSERT_GE(rates.size(), 19u);
        for (std::size_t i = 0; i < rates.size(); ++i)
            EXPECT_NEAR(rates[i], 1000.0, 40.0) << "window " << i;
    }

    ASSERT_TRUE(m_desktop.ClickControl("Sine Sweep", kPanel));
    m_desktop.Settle(500ms);
    {
        // A 2 s logarithmic sweep from 100 Hz to 10 kHz: over 4.5 s its 50 ms windows reach from
        // near 100 Hz to near 10 kHz, and the lowest ones lie 2 s apart. A short chirp repeats many
        // times in every window, which then all show the same rate.
        const std::vector<double> rates = CrossingRates(tap.Take(4.5), 0.05);
        ASSERT_GE(rates.size(), 89u);
        const auto [low, high] = std::minmax_element(rates.begin(), rates.end());
        EXPECT_LT(*low, 200.0);
        EXPECT_GT(*high, 8000.0);
        // Each restart: a window far lower than the one before it.
        std::vector<std::size_t> restarts;
        for (std::size_t i = 1; i < rates.size(); ++i)
            if (rates[i] < 0.2 * rates[i - 1])
                restarts.push_back(i);
        ASSERT_GE(restarts.size(), 2u) << "the sweep does not restart";
        for (std::size_t i = 1; i < restarts.size(); ++i)
            EXPECT_NEAR((restarts[i] - restarts[i - 1]) * 0.05, 2.0, 0.1) << "sweep length";
    }
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

// In the output matrix a scale typed into a row stays when "all off" is then clicked twice (all
// rows off, then on again): after OK the first output plays 6.00 dB lower.
TEST_F(GeneratorOutputDesktopTest, TheOutputMatrixKeepsWhatWasTypedThroughAllOffAndOn)
{
    const double before = StartPlayingOnJack();
    if (!m_skip.empty())
        GTEST_SKIP() << m_skip;
    ASSERT_GT(before, 0.5) << "the first output does not carry the generator";

    constexpr const char* kMatrix = "generator";
    ASSERT_TRUE(m_desktop.ChooseMenu({"ASIO", "Generator", "Output Matrix"}, "Halvek"));
    ASSERT_TRUE(m_desktop.WaitWindow(kMatrix, 20s));
    m_desktop.Settle(500ms);
    const std::vector<DesktopControl> edits = Edits(kMatrix);
    // The first row: channel, scale, name, routing, pre-scale.
    ASSERT_GE(edits.size(), 5u);
    Enter(edits[1], "-6");
    ASSERT_TRUE(m_desktop.ClickControl("all off", kMatrix));
    m_desktop.Settle(300ms);
    ASSERT_TRUE(m_desktop.ClickControl("all off", kMatrix));
    m_desktop.Settle(300ms);
    ASSERT_TRUE(m_desktop.ClickControl("OK", kMatrix));
    ASSERT_TRUE(m_desktop.WaitWindowGone(kMatrix, 20s));
    m_desktop.Settle(500ms);

    const double after = Peak(m_tap->Take(0.5));
    ASSERT_GT(after, 0.0) << "the first output is silent";
    EXPECT_NEAR(20.0 * std::log10(after / before), -6.0, 0.01);
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

// The level window's routing buttons route what plays. The program starts with the generators in
// pairs ("Stereo"), the second generator on the third and fourth outputs: "5 Generators" brings it
// onto the first output as well, "Stereo" takes it off again. The first and second panels open
// side by side and leave the main window's menus and toolbars free to be clicked.
TEST_F(GeneratorOutputDesktopTest, TheLevelWindowsRoutingButtonsRouteWhatPlays)
{
    constexpr const char* kSecondPanel = "ASIO Generator #2";
    if (!StartOnJack(kSecondPanel))
    {
        if (!m_skip.empty())
            GTEST_SKIP() << m_skip;
        return;
    }
    // The first panel opened beside it: neither lies over the main window's menu bar or toolbars
    // (before, the two covered the menu bar, "ASIO" could not be clicked to reach the Level below).
    ASSERT_TRUE(m_desktop.ChooseMenu({"ASIO", kPanel}, "Halvek"));
    ASSERT_TRUE(m_desktop.WaitControl(" Mute", kPanel));
    m_desktop.Settle(500ms);
    for (const char* title : {kPanel, kSecondPanel})
    {
        const auto panel = m_desktop.WaitWindow(title);
        ASSERT_TRUE(panel) << title;
        EXPECT_EQ(OverBars(*panel), "");
    }
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-two-generator-panels.png")));

    ASSERT_TRUE(m_desktop.ClickControl(" Mute", kSecondPanel));
    m_desktop.Settle(1000ms);
    ASSERT_LT(Peak(m_tap->Take(0.5)), 1e-4) << "the first output carries the second generator at the start";

    constexpr const char* kLevel = "Level";
    ASSERT_TRUE(m_desktop.ChooseMenu({"ASIO", "Generator", "Level"}, "Halvek"));
    ASSERT_TRUE(m_desktop.WaitWindow(kLevel, 20s));
    m_desktop.Settle(500ms);
    ASSERT_TRUE(m_desktop.ClickControl("5 Generators", kLevel));
    m_desktop.Settle(1000ms);
    // The panel's sine at -3 dB.
    EXPECT_NEAR(Peak(m_tap->Take(0.5)), std::pow(10.0, -3.0 / 20.0), 0.01)
        << "\"5 Generators\" did not route the second generator to the first output";

    ASSERT_TRUE(m_desktop.ClickControl("Stereo", kLevel));
    m_desktop.Settle(1000ms);
    EXPECT_LT(Peak(m_tap->Take(0.5)), 1e-4) << "\"Stereo\" left the second generator on the first output";
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

// A typing slip in the Level window's value is refused with a message: before, "SET" read it as 0,
// which switched the channel off and silenced the output without a word.
TEST_F(GeneratorOutputDesktopTest, ALevelThatIsNoNumberIsRefusedAndTheChannelPlaysOn)
{
    const double playing = StartPlayingOnJack();
    if (!m_skip.empty())
        GTEST_SKIP() << m_skip;
    ASSERT_NEAR(playing, std::pow(10.0, -3.0 / 20.0), 0.01) << "the panel's sine at -3 dB";

    constexpr const char* kLevel = kLevelWindow;
    const std::vector<DesktopControl> edits = OpenLevelWindow();
    ASSERT_FALSE(edits.empty());
    Enter(edits[0], "abc");
    ASSERT_TRUE(m_desktop.ClickControl("S1", kLevel));
    const auto box = m_desktop.WaitWindowWhere(
        [](const testsupport::DesktopWindow& w) { return w.title == "Tessarin"; }, 5s);
    EXPECT_TRUE(box.has_value()) << "no message for a level that is no number";
    if (box)
    {
        EXPECT_TRUE(m_desktop.ClickControl("OK", "Tessarin"));
        m_desktop.Settle(500ms);
    }
    EXPECT_NEAR(Peak(m_tap->Take(0.5)), playing, 0.01) << "the channel was switched off";
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

// A scale typed into the output matrix that is not a number is refused by name when OK is clicked,
// and the row keeps the scale it had: before, "abc" read as 0 dB and the first output jumped from
// -6 dB back to full level without a word.
TEST_F(GeneratorOutputDesktopTest, AMatrixScaleThatIsNoNumberIsRefusedAndTheRowKeepsItsScale)
{
    const double playing = StartPlayingOnJack();
    if (!m_skip.empty())
        GTEST_SKIP() << m_skip;
    ASSERT_GT(playing, 0.5) << "the first output does not carry the generator";

    constexpr const char* kMatrix = "generator";
    const auto enterScale = [&](const std::string& text)
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"ASIO", "Generator", "Output Matrix"}, "Halvek"));
        ASSERT_TRUE(m_desktop.WaitWindow(kMatrix, 20s));
        m_desktop.Settle(500ms);
        const std::vector<DesktopControl> edits = Edits(kMatrix);
        ASSERT_GE(edits.size(), 5u);  // the first row: channel, scale, name, routing, pre-scale
        Enter(edits[1], text);
        ASSERT_TRUE(m_desktop.ClickControl("OK", kMatrix));
    };
    ASSERT_NO_FATAL_FAILURE(enterScale("-6"));
    ASSERT_TRUE(m_desktop.WaitWindowGone(kMatrix, 20s));
    m_desktop.Settle(500ms);
    const double lowered = Peak(m_tap->Take(0.5));
    ASSERT_NEAR(20.0 * std::log10(lowered / playing), -6.0, 0.01);

    ASSERT_NO_FATAL_FAILURE(enterScale("abc"));
    const auto box = m_desktop.WaitWindowWhere(
        [](const testsupport::DesktopWindow& w) { return w.title == "Tessarin"; }, 5s);
    EXPECT_TRUE(box.has_value()) << "no message for a scale that is no number";
    if (box)
    {
        EXPECT_TRUE(Shows("Row 1, scale: please enter a number. The row is unchanged."));
        EXPECT_TRUE(m_desktop.ClickControl("OK", "Tessarin"));
        m_desktop.Settle(500ms);
        EXPECT_TRUE(m_desktop.WaitWindow(kMatrix, 5s)) << "OK closed the matrix";
        EXPECT_TRUE(m_desktop.ClickControl("Cancel", kMatrix));
        EXPECT_TRUE(m_desktop.WaitWindowGone(kMatrix, 20s));
        m_desktop.Settle(500ms);
    }
    EXPECT_NEAR(Peak(m_tap->Take(0.5)), lowered, 0.005) << "the row's scale changed";
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

// The Level window's value column shows each channel's scale in dB, and its unit list reads "dB"
// with it: a level typed into that column in the unit it shows is the level "SET" plays. Before,
// the list began at "mV" beside the same dB values, and "-12" became 12 mV RMS (-38 dB). A level
// the channel cannot play without cutting its peaks off is refused.
TEST_F(GeneratorOutputDesktopTest, TheLevelWindowsValuesAreInTheUnitItsListShows)
{
    const double playing = StartPlayingOnJack();
    if (!m_skip.empty())
        GTEST_SKIP() << m_skip;
    ASSERT_NEAR(playing, std::pow(10.0, -3.0 / 20.0), 0.01) << "the panel's sine at -3 dB";

    constexpr const char* kLevel = kLevelWindow;
    const std::vector<DesktopControl> edits = OpenLevelWindow();
    ASSERT_FALSE(edits.empty());
    std::string unit;
    for (const DesktopControl& control : m_desktop.Controls())
        if (control.window == kLevel && control.type.find("ComboBox") != std::string::npos)
            unit = control.name;
    EXPECT_EQ(unit, "dB") << "the unit list beside the values in dB";
    Enter(edits[0], "-12");
    ASSERT_TRUE(m_desktop.ClickControl("S1", kLevel));
    m_desktop.Settle(1000ms);
    // -12 dB re full scale RMS: the sine's peak is sqrt(2) times that.
    const double lowered = Peak(m_tap->Take(0.5));
    EXPECT_NEAR(lowered, std::sqrt(2.0) * std::pow(10.0, -12.0 / 20.0), 0.01);

    // 0 dB RMS would take the sine's peaks 3 dB beyond full scale, where they are cut off: refused
    // by a message, and the channel plays on at -12 dB. Before, the output was clipped to a square
    // without a word.
    m_desktop.Settle(1000ms);  // the window's measurement at -12 dB
    Enter(edits[0], "0");
    ASSERT_TRUE(m_desktop.ClickControl("S1", kLevel));
    const auto box = m_desktop.WaitWindowWhere(
        [](const testsupport::DesktopWindow& w) { return w.title == "Tessarin"; }, 5s);
    EXPECT_TRUE(box.has_value()) << "no message for a level beyond full scale";
    if (box)
    {
        EXPECT_TRUE(
            Shows("This level would drive the channel's output beyond full scale, where its peaks "
                  "are cut off. The channel is unchanged."));
        EXPECT_TRUE(m_desktop.ClickControl("OK", "Tessarin"));
        m_desktop.Settle(500ms);
    }
    EXPECT_NEAR(Peak(m_tap->Take(0.5)), lowered, 0.005) << "the channel's level changed";
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

// The lengths of the runs of silence in the samples (each at least `shortest` long): the off phases
// of a burst, where a sine's own zero crossings are single samples.
std::vector<std::size_t> SilentRuns(const std::vector<float>& x, std::size_t shortest)
{
    std::vector<std::size_t> runs;
    std::size_t run = 0;
    for (const float v : x)
    {
        if (std::fabs(v) < 1e-6f)
        {
            ++run;
            continue;
        }
        if (run >= shortest)
            runs.push_back(run);
        run = 0;
    }
    return runs;
}

// The burst dialog as a person fills it in: on and off time 48 in seconds, enabled, OK; then the
// dialog again with both units changed to "ms" and OK. The first output then alternates 48 ms of
// the sine with 48 ms of silence. Before, a unit changed alone kept the lengths of the old unit:
// the dialog showed 48 ms and the generator stayed silent for 48 s.
TEST_F(GeneratorOutputDesktopTest, TheBurstPlaysTheTimesInTheUnitsItsDialogShows)
{
    const double playing = StartPlayingOnJack();
    if (!m_skip.empty())
        GTEST_SKIP() << m_skip;
    ASSERT_NEAR(playing, std::pow(10.0, -3.0 / 20.0), 0.01) << "the panel's sine at -3 dB";

    constexpr const char* kBurst = "Burst generator";
    const auto openBurst = [&]
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"Settings", kBurst}, kPanel));
        ASSERT_TRUE(m_desktop.WaitWindow(kBurst, 20s));
        m_desktop.Settle(500ms);
    };
    ASSERT_NO_FATAL_FAILURE(openBurst());
    // On time and on level in the first row, off time and off level in the second.
    const std::vector<DesktopControl> edits = Edits(kBurst);
    ASSERT_EQ(edits.size(), 4u);
    Enter(edits[0], "48");
    Enter(edits[2], "48");
    ASSERT_TRUE(m_desktop.ClickControl("enable", kBurst));
    ASSERT_TRUE(m_desktop.ClickControl("OK", kBurst));
    ASSERT_TRUE(m_desktop.WaitWindowGone(kBurst, 20s));
    m_desktop.Settle(500ms);

    ASSERT_NO_FATAL_FAILURE(openBurst());
    std::vector<DesktopControl> units;
    for (const DesktopControl& control : m_desktop.Controls())
        if (control.window == kBurst && control.type == "wx:wxChoice")
            units.push_back(control);
    ASSERT_EQ(units.size(), 2u) << "the on and the off time's units";
    for (const DesktopControl& unit : units)
    {
        m_desktop.Click(unit.CenterX(), unit.CenterY());
        m_desktop.Settle(500ms);
        ASSERT_TRUE(m_desktop.ClickControl("ms"));
        m_desktop.Settle(300ms);
    }
    EXPECT_TRUE(m_desktop.Screenshot(Picture("burst-in-ms.png")));
    ASSERT_TRUE(m_desktop.ClickControl("OK", kBurst));
    ASSERT_TRUE(m_desktop.WaitWindowGone(kBurst, 20s));
    m_desktop.Settle(500ms);

    // 0.6 s hold at least five whole off phases of 48 ms (2304 samples at 48 kHz).
    const std::vector<float> burst = m_tap->Take(0.6);
    std::vector<std::size_t> runs = SilentRuns(burst, 100);
    ASSERT_GE(runs.size(), 5u) << "no burst of 48 ms";
    // The first and the last may be cut by the take.
    for (std::size_t i = 1; i + 1 < runs.size(); ++i)
        EXPECT_NEAR(static_cast<double>(runs[i]), 2304.0, 8.0) << "off phase " << i;
    EXPECT_NEAR(Peak(burst), playing, 0.01) << "the on phases play the sine";
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

// The panel's piano played as a person plays it: a key held down (the lowest, a black one, the
// highest) plays its equal-tempered frequency at the level the panel shows; let go, the output
// falls silent.
TEST_F(GeneratorOutputDesktopTest, AHeldPianoKeyPlaysItsNoteAtThePanelsLevel)
{
    if (!StartOnJack())
    {
        if (!m_skip.empty())
            GTEST_SKIP() << m_skip;
        return;
    }
    const double level = testsupport::PanelLevelDb(m_desktop, kPanel);
    ASSERT_FALSE(std::isnan(level)) << "the panel shows no level";
    ASSERT_TRUE(m_desktop.ChooseMenu({"View", "Piano"}, kPanel));
    auto piano = m_desktop.WaitWindow("Piano", 20s);
    ASSERT_TRUE(piano) << "View > Piano opens no piano";
    m_desktop.Activate(piano->id);
    m_desktop.Settle(500ms);
    piano = m_desktop.WaitWindow("Piano");
    ASSERT_TRUE(piano);

    for (const int key : {0, 58, 59})
    {
        SCOPED_TRACE("key " + std::to_string(key));
        const double frequency = testsupport::PianoKeyFrequency(key);
        const testsupport::PianoPoint at = testsupport::PianoKeyPoint(*piano, key);
        m_desktop.PressButton(at.x, at.y);
        // Past the fade-in of half a second.
        m_desktop.Settle(1000ms);
        if (key == 58)
        {
            EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-piano-black-key-held.png")));
        }
        const std::vector<float> held = m_tap->Take(0.5);
        EXPECT_NEAR(testsupport::SineFrequency(held, kRate), frequency, 0.01);
        EXPECT_NEAR(20.0 * std::log10(Peak(held)), level, 0.1) << "the panel shows " << level << " dB";
        m_desktop.ReleaseButton();
        m_desktop.Settle(1000ms);
        EXPECT_EQ(Peak(m_tap->Take(0.2)), 0.0) << "the output plays on after the key is let go";
    }
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

// Where the window titled exactly `title` lies in the manager's stacking (bottom first); -1 when it
// does not show.
int StackingPlace(DesktopSession& desktop, const std::string& title)
{
    const std::vector<testsupport::DesktopWindow> stacking = desktop.Stacking();
    for (std::size_t i = 0; i < stacking.size(); ++i)
        if (stacking[i].title == title)
            return static_cast<int>(i);
    return -1;
}

// A point of `window` that `cover` leaves free, near its top; none when it covers it all.
std::optional<std::pair<int, int>> FreePoint(const testsupport::DesktopWindow& window,
                                             const testsupport::DesktopWindow& cover)
{
    for (int y = window.y + 10; y < window.y + window.height; y += 10)
        for (int x = window.x + 10; x < window.x + window.width; x += 10)
            if (!cover.Contains(x, y))
                return std::make_pair(x, y);
    return std::nullopt;
}

// The generator's plug-in chain (DSP > VST of its panel) with our gain plug-in: a gain of 5 typed
// into the parameter dialog beside the chain dialog drives the output beyond full scale, and the
// box that says so is the one to answer. A click on the parameter dialog, which the box leaves dead,
// raised it above the box and hid the question; the box stays on top. Once it is answered the
// parameter dialog is above the chain dialog again, and the gain typed there plays.
TEST_F(GeneratorOutputDesktopTest, TheClippingBoxStaysAboveThePlugInsParameterDialog)
{
    const double playing = StartPlayingOnJack();
    if (!m_skip.empty())
        GTEST_SKIP() << m_skip;
    ASSERT_NEAR(playing, std::pow(10.0, -3.0 / 20.0), 0.01) << "the panel's sine at -3 dB";

    constexpr const char* kChain = testsupport::kVstChainTitle;
    constexpr const char* kParameters = testsupport::kTestGainPlugIn;
    constexpr const char* kBox = "Halvek";
    ASSERT_TRUE(m_desktop.ChooseMenu({"DSP", "VST"}, kPanel));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow(kChain).has_value());
    m_desktop.Settle(500ms);
    ASSERT_NO_FATAL_FAILURE(testsupport::LoadTestGainIntoFirstRow(m_desktop));
    // The loaded row's "Edit" is the one that is on.
    std::optional<DesktopControl> edit;
    for (const DesktopControl& control : m_desktop.Controls())
        if (control.window == kChain && control.name == "Edit" && control.sensitive)
            edit = control;
    ASSERT_TRUE(edit.has_value());
    m_desktop.Click(edit->CenterX(), edit->CenterY());
    ASSERT_TRUE(m_desktop.WaitWindow(kParameters, 20s).has_value());
    m_desktop.Settle(800ms);
    const auto applyGain = [&](const std::string& gain)
    {
        ASSERT_NO_FATAL_FAILURE(testsupport::ApplyTestGain(m_desktop, gain));
        m_desktop.Settle(1000ms);
    };
    ASSERT_NO_FATAL_FAILURE(applyGain("5"));

    // The row switched on: the output goes beyond full scale, and the box says so.
    ASSERT_TRUE(m_desktop.ClickControl("1", kChain));
    const auto box =
        m_desktop.WaitWindowWhere([&](const testsupport::DesktopWindow& w) { return w.title == kBox; }, 20s);
    ASSERT_TRUE(box.has_value()) << "no box about the limited samples";
    m_desktop.Settle(800ms);
    const auto parameters = m_desktop.WaitWindow(kParameters);
    ASSERT_TRUE(parameters.has_value());
    const auto free = FreePoint(*parameters, *box);
    ASSERT_TRUE(free.has_value()) << "the box covers the parameter dialog";
    m_desktop.Click(free->first, free->second);
    m_desktop.Settle(800ms);
    EXPECT_GT(StackingPlace(m_desktop, kBox), StackingPlace(m_desktop, kParameters))
        << "the parameter dialog lies above the box";
    EXPECT_TRUE(m_desktop.Screenshot(Picture("clipping-box-above-the-parameters.png")));

    std::optional<DesktopControl> ok;
    for (const DesktopControl& control : m_desktop.Controls())
        if (control.window == kBox && control.name == "OK")
            ok = control;
    ASSERT_TRUE(ok.has_value());
    m_desktop.Click(ok->CenterX(), ok->CenterY());
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return StackingPlace(m_desktop, kBox) < 0; }, 20s));
    m_desktop.Settle(800ms);
    EXPECT_TRUE(m_desktop.LiesAbove(kParameters, kChain));
    // Half the gain, typed while the chain dialog is up: the sine plays 6.02 dB under its -3 dB.
    ASSERT_NO_FATAL_FAILURE(applyGain("0.5"));
    EXPECT_NEAR(Peak(m_tap->Take(0.5)), 0.5 * std::pow(10.0, -3.0 / 20.0), 0.01);
    ASSERT_TRUE(m_desktop.ClickControl("OK", kChain));
    ASSERT_TRUE(m_desktop.WaitWindowGone(kChain));
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

}  // namespace
