// The remote senders against a live measurement window: worker threads send while the window
// refreshes on the user-interface thread; every record runs exactly once and nothing hangs.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/SoundIn.h"
#include "platform/Ipc.h"
#include "platform/ui/UiThread.h"
#include "tests/support/StaleSocket.h"
#include "tests/support/WxEnvironment.h"
#include "tests/view/ui/LiveView.h"
#include "view/RemoteCommand.h"
#include "view/ui/MeasurementsDlg.h"

namespace
{

class SndViewRemoteWindowTest : public ::testing::Test, public viewtest::LiveViewParts
{
protected:
    void SetUp() override
    {
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        ASSERT_TRUE(OpenLiveView(4096, 3));
        View().OnStart();
        ASSERT_TRUE(WaitForRefreshes(2));
    }
    void TearDown() override { CloseLiveView(); }
};

TEST_F(SndViewRemoteWindowTest, AThousandSendsFromFourThreadsRunOnceEachWhileTheWindowRefreshes)
{
    CSndView& view = View();
    // Short waits for the mailbox keep the test quick; the handshake is the same.
    view.m_remoteSleep = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    constexpr int kThreads = 4;
    constexpr int kSendsPerThread = 250;
    const std::uint64_t scalesBefore = view.GetEventCounter(CSndView::kEventAutoScale);
    const std::uint64_t refreshesBefore = view.GetEventCounter(CSndView::kEventRefresh);
    std::atomic<int> finished{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back(
            [&]
            {
                RemoteCommand record;
                record.code = 16;
                for (int i = 0; i < kSendsPerThread; ++i)
                    view.SendRemoteCommand(record);
                finished.fetch_add(1);
            });
    // The user-interface thread turns its loop (refreshes included) until the senders are done;
    // the watchdog ends a hang.
    const auto watchdog = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (finished.load() < kThreads && std::chrono::steady_clock::now() < watchdog)
    {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool hung = finished.load() < kThreads;
    if (hung)
        platform::ui::SetUiClosing(true);  // lets waiting senders give up, so that they can be joined
    for (std::thread& sender : senders)
        sender.join();
    platform::ui::SetUiClosing(false);
    ASSERT_FALSE(hung) << "deadlock";
    EXPECT_EQ(view.GetEventCounter(CSndView::kEventAutoScale) - scalesBefore,
              static_cast<std::uint64_t>(kThreads * kSendsPerThread));
    EXPECT_TRUE(view.GetMailbox().IsFree());
    EXPECT_EQ(view.WaitRemoteReady(0), 0);
    EXPECT_GT(view.GetEventCounter(CSndView::kEventRefresh), refreshesBefore)
        << "the window refreshed meanwhile";
}

TEST_F(SndViewRemoteWindowTest, AReadoutAnswersUnderItsNewTitleAfterTheFirstRefresh)
{
    CMeasurementsDlg* readout = m_window->GetReadoutWindow(0);
    ASSERT_NE(readout, nullptr);
    const std::string title = readout->GetTitle().utf8_string();
    ASSERT_EQ(title.rfind("Measurement V:1 ", 0), 0u) << title;
    EXPECT_EQ(title.find("Curve:"), std::string::npos) << "retitled by the refresh";
    EXPECT_TRUE(platform::FindWindowSocket(title));
    EXPECT_FALSE(platform::FindWindowSocket("Measurement V:1 Curve:1")) << "the old name is dropped";
}

// A readout that takes a new title (a refresh names the shown curve) keeps answering a message
// that was on its way under the old one: the sender is answered after the window ran the command.
TEST_F(SndViewRemoteWindowTest, AMessageOnItsWayWhenTheReadoutChangesItsTitleIsRun)
{
    CSndView& view = View();
    CMeasurementsDlg* readout = m_window->GetReadoutWindow(0);
    ASSERT_NE(readout, nullptr);
    const std::string title = readout->GetTitle().utf8_string();
    const int fd = testsupport::ConnectTo(platform::WindowSocketPath(title), 20);
    ASSERT_GE(fd, 0) << title;
    RemoteCommand record;
    record.code = 16;  // auto scale, counted by the window
    const auto bytes = EncodeRemoteCommand(record);
    std::vector<unsigned char> message(12, 0);
    message[8] = static_cast<unsigned char>(bytes.size());
    for (const std::byte b : bytes)
        message.push_back(static_cast<unsigned char>(b));
    ASSERT_EQ(::write(fd, message.data(), 20), 20);
    const std::uint64_t scalesBefore = view.GetEventCounter(CSndView::kEventAutoScale);

    readout->SetTitle(wxString::FromUTF8("Measurement V:1 Renamed"));

    std::atomic<int> answered{-1};
    std::thread sender(
        [&]
        {
            unsigned char answer[4] = {};
            const bool sent = ::write(fd, message.data() + 20, message.size() - 20) ==
                              static_cast<ssize_t>(message.size() - 20);
            answered.store(sent && ::recv(fd, answer, sizeof answer, MSG_WAITALL) == 4 && answer[0] == 0 ? 1
                                                                                                         : 0);
        });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (answered.load() < 0 && std::chrono::steady_clock::now() < limit)
    {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    sender.join();
    ::close(fd);
    EXPECT_EQ(answered.load(), 1) << "the sender had no answer";
    EXPECT_EQ(view.GetEventCounter(CSndView::kEventAutoScale) - scalesBefore, 1u);
}

// Settings sent through the window's socket leave the run state as it was: a running measurement
// runs on with the new setting and delivers new results, a stopped one stays stopped.
TEST_F(SndViewRemoteWindowTest, SettingsThroughTheSocketKeepTheRunState)
{
    CSndView& view = View();
    view.m_remoteSleep = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    // Sends one record from a thread of its own while this thread runs the window's loop.
    const auto send = [&](std::int32_t code, float value)
    {
        RemoteCommand record;
        record.code = code;
        record.SetFloatArg(1, value);
        std::atomic<int> sent{-1};
        std::thread sender(
            [&]
            {
                std::int32_t reply = -5;
                const platform::WindowSocket window = platform::FindWindowSocketByPrefix("Measurement V:1 ");
                sent.store(platform::SendCopyData(window, 0, EncodeRemoteCommand(record), reply) &&
                           reply == 0);
            });
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (sent.load() < 0 && std::chrono::steady_clock::now() < limit)
        {
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        sender.join();
        return sent.load() == 1;
    };
    struct Setting
    {
        std::int32_t code;
        float value;
        const char* what;
    };
    const std::vector<Setting> settings = {
        {20002, 5.0f, "window"},          {20003, 1.0f, "weighting"},    {20004, 4.0f, "average count"},
        {20000, 8192.0f, "FFT size"},     {6, 0.0f, "scope mode"},       {3, 0.0f, "analyser mode"},
        {3, 0.0f, "analyser mode again"}, {20002, 3.0f, "window again"},
    };
    for (const Setting& setting : settings)
    {
        ASSERT_TRUE(send(setting.code, setting.value)) << setting.what;
        EXPECT_TRUE(m_engine.IsRunning()) << setting.what;
        EXPECT_EQ(m_engine.m_bProcessingEnabled.load(), 1) << setting.what;
        EXPECT_TRUE(WaitForRefreshes(2)) << setting.what << ": no new results";
    }
    EXPECT_EQ(m_engine.m_nWindowType, 3);
    EXPECT_EQ(m_engine.m_nWeightingType, 1);
    EXPECT_EQ(m_engine.m_nAverageCount, 4);
    EXPECT_EQ(m_engine.m_nFftSize, 8192);

    view.OnStop();
    ASSERT_FALSE(m_engine.IsRunning());
    for (const Setting& setting : {Setting{20002, 2.0f, "window"}, Setting{20004, 1.0f, "average count"}})
    {
        ASSERT_TRUE(send(setting.code, setting.value)) << setting.what;
        EXPECT_FALSE(m_engine.IsRunning()) << setting.what;
    }
    EXPECT_EQ(m_engine.m_nWindowType, 2);
}

}  // namespace
