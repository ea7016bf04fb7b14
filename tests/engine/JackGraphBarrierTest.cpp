// A client reads the graph the JACK server last switched to, which can lag the connections clients
// have just made for as long as a cycle is late. The barrier waits until a change shows; a client
// that holds the graph stands for a server whose cycles fall behind.
#include "tests/support/JackGraphBarrier.h"
#include "tests/support/JackGraphHold.h"
#include "tests/support/JackServer.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

// Longer than the test holds the graph: the server does not run the next graph without the holder.
constexpr int kClientTimeoutMs = 5000;

TEST(JackGraphBarrierTest, AChangeAnotherClientMadeShowsOnceTheBarrierReturns)
{
    JackServer server;
    server.SetClientTimeout(kClientTimeoutMs);
    if (!server.Start())
        GTEST_SKIP() << server.Error();
    testsupport::JackGraphHold hold;
    ASSERT_TRUE(hold.Open());
    jack_status_t status{};
    jack_client_t* probe =
        jack_client_open(testsupport::JackClientName("probe").c_str(), JackNoStartServer, &status);
    ASSERT_NE(probe, nullptr);
    jack_port_t* in = jack_port_register(probe, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    testsupport::JackGraphBarrier barrier(probe);
    ASSERT_EQ(jack_activate(probe), 0);
    jack_client_t* patchbay =
        jack_client_open(testsupport::JackClientName("patchbay").c_str(), JackNoStartServer, &status);
    ASSERT_NE(patchbay, nullptr);
    const auto connected = [&] { return jack_port_connected_to(in, "system:capture_1") != 0; };

    // A connection made and one removed again, as a patchbay makes them.
    for (const bool connect : {true, false})
    {
        SCOPED_TRACE(connect ? "connect" : "disconnect");
        ASSERT_TRUE(hold.Hold());
        ASSERT_EQ(connect ? jack_connect(patchbay, "system:capture_1", jack_port_name(in))
                          : jack_disconnect(patchbay, "system:capture_1", jack_port_name(in)),
                  0);
        EXPECT_NE(connected(), connect) << "while the graph is held, the server runs the old wiring";
        // The graph is let go only once the barrier waits: a barrier that returned at once would
        // read the old wiring.
        std::atomic<bool> waiting{false};
        std::thread release(
            [&]
            {
                while (!waiting.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                hold.Release();
            });
        waiting.store(true);
        const bool settled = barrier.Wait();
        EXPECT_TRUE(settled);
        EXPECT_EQ(connected(), connect);
        hold.Release();
        release.join();
    }
    jack_client_close(patchbay);
    jack_client_close(probe);
}

}  // namespace
