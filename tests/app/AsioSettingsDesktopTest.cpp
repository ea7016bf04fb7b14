// The ASIO plug-in's settings dialog as a person meets it in Tessarin: ASIO > Configure on a JACK
// server of the test's own, channels chosen from the dialog's lists by clicks.
#include "tests/app/TessarinDesktopFixture.h"
#include "platform/Registry.h"
#include "tests/support/JackServer.h"

#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace
