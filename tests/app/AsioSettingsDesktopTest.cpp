// The ASIO plug-in's settings dialog as a person meets it in Tessarin: ASIO > Configure on a JACK
// server of the test's own, channels chosen from the dialog's lists by clicks, and a tone measured
// through the channel chosen.
#include "platform/Registry.h"
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/JackLoopClient.h"
#include "tests/support/JackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;

constexpr const char* kPluginKey = "Software\\Halvek\\Ninvaro";
constexpr const char* kDialog = "ASIO Settings";
constexpr const char* kMainTitle = "Halvek - ";
constexpr const char* kReadout = "Measurement V:1 Ch#1";
constexpr double kRate = 48000.0;

void WritePluginDword(const std::string& name, std::int32_t value)
{
    const platform::RegistryKey key = platform::RegistryKey::Open(kPluginKey, true);
    ASSERT_TRUE(key);
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    key.WriteValue(name, platform::RegistryType::Dword, std::string_view(bytes, 4));
}

std::optional<std::int32_t> PluginDword(const std::string& name)
{
    const platform::RegistryKey key = platform::RegistryKey::Open(kPluginKey, false);
    if (!key)
        return std::nullopt;
    const auto value = key.ReadValue(name);
    if (!value || value->data.size() != 4)
        return std::nullopt;
    std::int32_t v = 0;
    std::memcpy(&v, value->data.data(), 4);
    return v;
}

class AsioSettingsDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    // The dialog's list that shows `entry` now (the channel lists show their chosen number).
    std::optional<DesktopControl> ListShowing(const std::string& entry)
    {
        return m_desktop.WaitControl(entry, kDialog);
    }

    // The dialog's channel list lowest on screen that shows `entry` (channel B's when both show it).
    std::optional<DesktopControl> LowestListShowing(const std::string& entry)
    {
        std::optional<DesktopControl> lowest;
        DesktopSession::WaitUntil(
            [&]
            {
                for (const DesktopControl& control : m_desktop.Controls())
                    if (control.window == kDialog && control.name == entry &&
                        control.type == "GtkComboBoxText" && (!lowest || control.y > lowest->y))
                        lowest = control;
                return lowest.has_value();
            });
        return lowest;
    }

    // Opens the list and takes `entry` from it; false when the list does not then show it.
    bool Choose(const DesktopControl& list, const std::string& entry)
    {
        m_desktop.Click(list.CenterX(), list.CenterY());
        if (!m_desktop.ClickControl(entry))
            return false;
        return DesktopSession::WaitUntil(
            [&]
            {
                for (const DesktopControl& control : m_desktop.Controls())
                    if (control.window == kDialog && control.name == entry && control.y == list.y)
                        return true;
                return false;
            });
    }

    // The first readout's peak (frequency in Hz, value in dB); NaN while it reads no number.
    double Peak(const char* label)
    {
        double value = std::nan("");
        std::sscanf(ReadoutValue(kReadout, "Peak", label).c_str(), "%lf", &value);
        return value;
    }
};

// A server with two capture ports, neither force stereo nor multichannel: channel A chosen as ASIO
// channel 5 would stay silent. OK tells the user so and keeps the dialog open; Cancel then leaves
// the stored channels as they were.
TEST_F(AsioSettingsDesktopTest, AChannelTheDriverLacksIsRefusedWithAMessage)
{
    JackServer server;
    if (!server.Start(48000, 256, 2))
        GTEST_SKIP() << server.Error();
    ASSERT_NO_FATAL_FAILURE(WritePluginDword("force stereo", 0));
    ASSERT_NO_FATAL_FAILURE(WritePluginDword("multichannel", 0));
    ASSERT_NO_FATAL_FAILURE(WritePluginDword("ch1", 0));
    ASSERT_NO_FATAL_FAILURE(WritePluginDword("ch2", 1));
    ASSERT_TRUE(Launch().has_value());

    ASSERT_TRUE(m_desktop.ChooseMenu({"ASIO", "Configure"}, "Halvek - "));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow(kDialog).has_value()) << m_desktop.ProgramOutput();
    m_desktop.Settle(500ms);
    // The driver's two inputs show in the status line.
    ASSERT_TRUE(testsupport::WaitText(m_desktop, "2 inputs / 2 outputs").has_value());

    // Channel A's list shows "1" (channel B's shows "2"): open it and take "5".
    const auto channelA = ListShowing("1");
    ASSERT_TRUE(channelA.has_value());
    m_desktop.Click(channelA->CenterX(), channelA->CenterY());
    ASSERT_TRUE(m_desktop.ClickControl("5"));
    m_desktop.Settle(300ms);
    ASSERT_TRUE(ListShowing("5").has_value()) << "channel A shows the chosen channel";
    ASSERT_TRUE(m_desktop.ClickControl("OK", kDialog));

    const auto message = testsupport::WaitText(m_desktop, "cannot come from ASIO channel 5");
    ASSERT_TRUE(message.has_value()) << "OK took a channel the driver does not have, without a word";
    EXPECT_NE(message->name.find("has 2 inputs: channel A"), std::string::npos) << message->name;
    m_desktop.Key("Return");
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return !Shows("cannot come from"); }));

    // The dialog is still there for the user to choose again; Cancel changes nothing stored.
    ASSERT_TRUE(m_desktop.ClickControl("Cancel", kDialog));
    EXPECT_TRUE(m_desktop.WaitWindowGone(kDialog));
    EXPECT_EQ(PluginDword("ch1"), std::optional<std::int32_t>(0));
    EXPECT_EQ(PluginDword("force stereo"), std::optional<std::int32_t>(0));
}

// Channels A and B both chosen as ASIO channel 2 would leave channel A silent (one driver channel
// feeds one analyser channel): OK says so and keeps the dialog. With A from ASIO channel 2 and B
// from ASIO channel 1, Start measures the tone that reaches the program's second JACK input on
// channel A, at its frequency and level.
TEST_F(AsioSettingsDesktopTest, OneAsioChannelForBothIsRefusedAndTheChosenChannelIsMeasured)
{
    JackServer server;
    if (!server.Start(static_cast<int>(kRate), 1024, 2))
        GTEST_SKIP() << server.Error();
    ASSERT_NO_FATAL_FAILURE(WritePluginDword("force stereo", 0));
    ASSERT_NO_FATAL_FAILURE(WritePluginDword("multichannel", 0));
    ASSERT_NO_FATAL_FAILURE(WritePluginDword("ch1", 0));
    ASSERT_NO_FATAL_FAILURE(WritePluginDword("ch2", 1));
    // A 1 kHz tone of amplitude 0.5: -9.03 dB RMS of full scale.
    long phase = 0;
    testsupport::JackLoopClient source(
        [&phase](const float*, float* out, int frames)
        {
            for (int i = 0; i < frames; ++i, ++phase)
                out[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * phase / kRate));
        },
        testsupport::JackClientName("tone"));
    ASSERT_TRUE(Launch().has_value());
    ASSERT_TRUE(m_desktop.ChooseMenu({"ASIO", "select ASIO"}, kMainTitle));
    ASSERT_TRUE(source.Open());
    const std::string host = source.WireToHost(60.0);
    ASSERT_FALSE(host.empty()) << m_desktop.ProgramOutput();

    ASSERT_TRUE(m_desktop.ChooseMenu({"ASIO", "Configure"}, kMainTitle));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow(kDialog).has_value()) << m_desktop.ProgramOutput();
    m_desktop.Settle(500ms);
    const auto channelA = ListShowing("1");
    ASSERT_TRUE(channelA.has_value());
    ASSERT_TRUE(Choose(*channelA, "2"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", kDialog));
    const auto message = testsupport::WaitText(m_desktop, "both come from ASIO channel 2");
    ASSERT_TRUE(message.has_value()) << "OK took one ASIO channel for both, leaving channel A silent";
    m_desktop.Key("Return");
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return !Shows("both come from"); }));

    // Channel B (the lower list) from ASIO channel 1 instead: OK stores both.
    const auto channelB = LowestListShowing("2");
    ASSERT_TRUE(channelB.has_value());
    ASSERT_GT(channelB->y, channelA->y);
    ASSERT_TRUE(Choose(*channelB, "1"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", kDialog));
    ASSERT_TRUE(m_desktop.WaitWindowGone(kDialog));
    EXPECT_EQ(PluginDword("ch1"), std::optional<std::int32_t>(1));
    EXPECT_EQ(PluginDword("ch2"), std::optional<std::int32_t>(0));

    // Start, and the tone moved to the program's second input only, as a patchbay moves it, once
    // the program's inputs have their wiring back.
    ASSERT_TRUE(m_desktop.ClickControl("Start", kMainTitle));
    const std::string tone = source.Name() + ":out";
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return source.IsConnected(tone, host + ":in_1"); }));
    ASSERT_EQ(std::system(("jack_disconnect " + tone + " " + host + ":in_1").c_str()), 0);
    ASSERT_EQ(std::system(("jack_connect " + tone + " " + host + ":in_2").c_str()), 0);
    EXPECT_TRUE(DesktopSession::WaitUntil(
        [&]
        { return std::fabs(Peak("Frequency") - 1000.0) < 50.0 && std::fabs(Peak("Value") + 9.03) < 0.2; }))
        << "channel A reads " << ReadoutValue(kReadout, "Peak", "Frequency") << " "
        << ReadoutValue(kReadout, "Peak", "Value") << "\n"
        << m_desktop.ProgramOutput();
}

}  // namespace
