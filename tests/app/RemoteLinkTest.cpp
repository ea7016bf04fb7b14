// Another program drives a running Tessarin over the copy-data link: this test process is that
// program. It finds the measurement window's readout by its title prefix, sends records and
// hostile messages, and reads what the window wrote; the answer of each send comes only after the
// window has run it.
#include "engine/SoundIn.h"
#include "platform/Ipc.h"
#include "platform/Places.h"
#include "platform/Spawn.h"
#include "tests/support/ProcessSettle.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/TempHome.h"
#include "view/RemoteCommand.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace
{

namespace fs = std::filesystem;

constexpr int kSimulatedInput = CSoundIn::kInputSimulated;

// The lines of a spectrum dump ("%f %f": frequency and level) whose level is a finite number.
std::size_t CountMeasuredLevels(const fs::path& file)
{
    std::ifstream in(file);
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream fields(line);
        double x = 0.0, y = 0.0;
        if (fields >> x >> y && std::isfinite(x) && std::isfinite(y))
            ++count;
    }
    return count;
}

class RemoteLinkTest : public testsupport::TempHomeTest
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display (run under xvfb-run)";
        // Every send waits its answer 1 s, as another program's does; a sanitised program, several
        // times slower, answers a start or a dump later than that.
        if (testsupport::kSanitizedBuild)
            GTEST_SKIP() << "a sanitised program answers later than a sender waits";
        platform::SpawnRequest request;
        request.argv = {TESSARIN_BINARY};
        request.environment = {"TESSARIN_TEST_ANSWERS="};
        for (char** entry = environ; *entry; ++entry)
            request.environment.emplace_back(*entry);
        request.replaceEnvironment = true;
        request.mode = platform::SpawnMode::Keep;
        const platform::SpawnResult started = platform::SpawnProgram(request);
        ASSERT_TRUE(started.Started());
        m_pid = started.pid;
    }
    void TearDown() override
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (::waitpid(m_pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > limit)
            {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                ADD_FAILURE() << "Tessarin did not end";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // Polls for the window, recording every title seen on the way.
    platform::WindowSocket FindWindow(std::set<std::string>& titles, bool untilRetitled)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(45);
        platform::WindowSocket found;
        while (std::chrono::steady_clock::now() < limit)
        {
            std::string title;
            found = platform::FindWindowSocketByPrefix("Measurement V:1 ", &title);
            if (found)
            {
                titles.insert(title);
                if (!untilRetitled || title.find("Curve:") == std::string::npos)
                    return found;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return found;
    }

    // The window is looked up for every send, as its title may have changed since.
    static bool Send(const platform::WindowSocket&, std::span<const std::byte> bytes)
    {
        std::int32_t reply = -5;
        const platform::WindowSocket window = platform::FindWindowSocketByPrefix("Measurement V:1 ");
        return platform::SendCopyData(window, 0, bytes, reply) && reply == 0;
    }
    static bool SendRecord(const platform::WindowSocket& window, std::int32_t code, float a = 0.0f,
                           float b = 0.0f)
    {
        RemoteCommand record;
        record.code = code;
        record.SetFloatArg(1, a);
        record.SetFloatArg(2, b);
        return Send(window, EncodeRemoteCommand(record));
    }

    pid_t m_pid = 0;
};

TEST_F(RemoteLinkTest, AnotherProgramDrivesTheMeasurementWindow)
{
    std::set<std::string> titles;
    platform::WindowSocket window = FindWindow(titles, false);
    ASSERT_TRUE(window) << "no window titled \"Measurement V:1 ...\"";
    // Each send waits 1 s for its answer: the program first finishes opening its windows.
    testsupport::WaitProcessSettled(m_pid, std::chrono::seconds(30));
    // The simulated input (no sound card here), then started: the window refreshes and retitles its readout;
    // the prefix finds it still.
    ASSERT_TRUE(SendRecord(window, 20017, static_cast<float>(kSimulatedInput)));
    ASSERT_TRUE(SendRecord(window, 1));
    window = FindWindow(titles, true);
    ASSERT_TRUE(window);
    for (const std::string& title : titles)
        EXPECT_EQ(title.rfind("Measurement V:1 ", 0), 0u) << title;

    // The reply comes after the dispatch: the files are there when the send returns. The spectrum
    // holds levels once the first block is analysed: until then the restarted measurement's
    // spectrum has no power in any bin (-inf dB), so the dump is asked for again until it has.
    const fs::path config = platform::ConfigFolder();
    for (const char* name : {"dump.txt", "dumpRTM.txt", "screenshot_RC.png"})
        fs::remove(config / name);
    std::size_t measured = 0;
    const auto dumpLimit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (measured == 0 && std::chrono::steady_clock::now() < dumpLimit)
    {
        fs::remove(config / "dump.txt");
        ASSERT_TRUE(SendRecord(window, 4));
        ASSERT_TRUE(fs::exists(config / "dump.txt"));
        measured = CountMeasuredLevels(config / "dump.txt");
        if (measured == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_GT(measured, 1u) << "the spectrum as number pairs with levels";
    ASSERT_TRUE(SendRecord(window, 5));
    EXPECT_TRUE(fs::exists(config / "dumpRTM.txt"));

    // A channel's level goes to "RMS.txt" as a level meter gives it, linear RMS of full scale 1 (a
    // program that asks converts it): the simulated input is a full-scale sine, 1/sqrt(2). The RTM
    // dump gives the same level in dB. A channel the input does not have has no level.
    const fs::path rmsFile = platform::DocumentsFolder() / "Messungen" / "Remote_CMD" / "RMS.txt";
    const auto readLevels = [&]
    {
        std::vector<double> levels;
        std::ifstream in(rmsFile);
        for (double value = 0.0; in >> value;)
            levels.push_back(value);
        return levels;
    };
    ASSERT_TRUE(SendRecord(window, 20020, 0.0f));
    ASSERT_TRUE(SendRecord(window, 5));
    std::vector<double> levels = readLevels();
    ASSERT_EQ(levels.size(), 1u) << rmsFile;
    EXPECT_NEAR(levels[0], 1.0 / std::sqrt(2.0), 2e-3) << "the level of the first channel, linear";
    std::ifstream rtm(config / "dumpRTM.txt");
    int ringIndex = 0;
    double rtmDb = 0.0;
    ASSERT_TRUE(rtm >> ringIndex >> rtmDb);
    EXPECT_NEAR(20.0 * std::log10(std::max(levels[0], 1e-20)), rtmDb, 0.05);
    ASSERT_TRUE(SendRecord(window, 20020, 63.0f));
    levels = readLevels();
    EXPECT_EQ(levels, std::vector<double>{0.0}) << "one line, written anew, for a channel with no level";
    ASSERT_TRUE(SendRecord(window, 15));
    ASSERT_TRUE(fs::exists(config / "screenshot_RC.png"));
    fs::copy_file(config / "screenshot_RC.png",
                  fs::path(TESSARIN_TEST_OUTPUT_DIR) / "tessarin-remote-screenshot.png",
                  fs::copy_options::overwrite_existing);

    // Hostile messages: each is answered with 0 and the window goes on answering.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::byte> shortRecord(10, std::byte{0x20});
    EXPECT_TRUE(Send(window, shortRecord));
    EXPECT_TRUE(SendRecord(window, 20005, nan));
    EXPECT_TRUE(SendRecord(window, 20000, 1e30f));
    EXPECT_TRUE(SendRecord(window, 100003, 10.0f, 0.0f));
    EXPECT_TRUE(SendRecord(window, 30000, std::numeric_limits<float>::infinity(), nan));
    std::vector<std::byte> block(56 + 256 * 2 * 4);
    const std::uint32_t header[8] = {kRemoteSampleTag, 0xFFFFFF00u, 0, 0, 0, 0, 0, 0x7FFFFFFF};
    std::memcpy(block.data(), header, sizeof header);
    EXPECT_TRUE(Send(window, block));
    // A sine block that fits feeds the intake and runs no command.
    const std::uint32_t good[8] = {kRemoteSampleTag, 56, 0, 0, 0, 0, 0, 256};
    std::memcpy(block.data(), good, sizeof good);
    for (int i = 0; i < 512; ++i)
    {
        const float s = static_cast<float>(0.5 * std::sin(2 * M_PI * (i / 2) / 48.0));
        std::memcpy(block.data() + 56 + i * 4, &s, 4);
    }
    EXPECT_TRUE(Send(window, block));
    fs::remove(config / "dump.txt");
    EXPECT_TRUE(SendRecord(window, 4));
    EXPECT_TRUE(fs::exists(config / "dump.txt")) << "the window still answers and works";

    // Another user cannot reach the window.
    if (::geteuid() == 0)
    {
        const pid_t child = ::fork();
        if (child == 0)
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            std::int32_t reply = -5;
            const auto bytes = EncodeRemoteCommand(RemoteCommand{});
            ::_exit(platform::SendCopyData(window, 0, bytes, reply) ? 1 : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "uid 65534 was let in";
    }
}

}  // namespace
