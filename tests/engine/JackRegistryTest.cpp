// The JACK registry has eight server places, and a killed server keeps its place. The tests' own
// servers are killed on purpose (a server lost under a measurement) and after not ending in time
// on a loaded machine: more than eight such deaths in a run must not leave later tests without a
// server.
#include "tests/support/JackServer.h"

#include <gtest/gtest.h>

namespace
{

TEST(JackRegistryTest, MoreKilledServersThanTheRegistryHasPlacesStillLeaveRoomForTheNext)
{
    for (int death = 0; death < 10; ++death)
    {
        JackServer server;
        const bool started = server.Start();
        if (!started && death == 0)
            GTEST_SKIP() << server.Error();
        ASSERT_TRUE(started) << "server " << death + 1 << ": " << server.Error();
        server.Kill();
    }
}

}  // namespace
