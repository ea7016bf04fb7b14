// A test's JACK server ends with its test process however that process ends: killed (as CTest
// ends a test past its time limit), crashed, or gone through exit() or _exit() without stopping
// the server. A server that outlives its test keeps one of the JACK registry's eight places for
// good; a few of them leave the next test runs on the machine without a server ("jackd exited at
// once"). What such a server leaves in /dev/shm is cleared by the next test that starts one.
#include "tests/support/JackServer.h"

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

// Whether the server of that name takes a client.
bool Answers(const std::string& server)
{
    jack_status_t status{};
    jack_client_t* client = jack_client_open(testsupport::JackClientName("lifetime").c_str(),
                                             static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                             &status, server.c_str());
    if (!client)
        return false;
    jack_client_close(client);
    return true;
}

bool AnswersWithin(const std::string& server, bool answer, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Answers(server) != answer && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return Answers(server) == answer;
}

// The /dev/shm entries named after the server.
std::vector<std::string> ServerFiles(const std::string& server)
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error))
    {
        const std::string file = entry.path().filename().string();
        if (file.find("_" + server + "_") != std::string::npos)
            files.push_back(file);
    }
    return files;
}

// The test process with a server of its own (JACK_SERVER_HOLDER), talked to through its standard
// input and output.
class Holder
{
public:
    ~Holder()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            Wait();
        }
        for (FILE* stream : {m_to, m_from})
            if (stream)
                fclose(stream);
    }

    bool Start(const char* mode)
    {
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        for (int fd : {input[0], input[1], output[0], output[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        char program[] = JACK_SERVER_HOLDER;
        std::string modeArgument = mode;
        char* argv[] = {program, modeArgument.data(), nullptr};
        const bool started = posix_spawn(&m_pid, program, &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        m_to = fdopen(input[1], "w");
        m_from = fdopen(output[0], "r");
        if (!started)
            m_pid = -1;
        return started && m_to && m_from;
    }

    std::string ReadLine()
    {
        std::string line;
        for (int c = fgetc(m_from); c != EOF && c != '\n'; c = fgetc(m_from))
            line.push_back(static_cast<char>(c));
        return line;
    }

    // Ends the holder: by SIGKILL for an empty word, else by what the word asks of it.
    void End(const std::string& word)
    {
        if (word.empty())
            kill(m_pid, SIGKILL);
        else
        {
            fprintf(m_to, "%s\n", word.c_str());
            fflush(m_to);
        }
        Wait();
    }

private:
    void Wait()
    {
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        m_pid = -1;
    }

    pid_t m_pid = -1;
    FILE* m_to = nullptr;
    FILE* m_from = nullptr;
};

// Kills a server that outlived its test (the fault under test), so that a failing run leaves none.
void KillIfStillRunning(pid_t pid, const std::string& server)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
    const std::string commandLine{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (pid > 0 && commandLine.find(server) != std::string::npos)
        kill(pid, SIGKILL);
}

struct Ending
{
    const char* mode;  // "main", or "thread" for a server started from a thread that has ended since
    const char* word;  // how the holder ends (empty: SIGKILL)
    const char* what;
};

TEST(JackServerLifetime, AServerEndsWithItsTestProcessHoweverItEndsAndItsFilesGoWithTheNextStart)
{
    const Ending endings[] = {
        {"main", "", "killed, as CTest ends a test past its time limit"},
        {"main", "abort", "crashed"},
        {"main", "exit", "gone through exit() without stopping the server"},
        {"main", "_exit", "gone through _exit()"},
        {"thread", "", "started from a thread that has ended, then killed"},
    };
    std::vector<std::string> deadServers;
    for (const Ending& ending : endings)
    {
        SCOPED_TRACE(ending.what);
        Holder holder;
        ASSERT_TRUE(holder.Start(ending.mode));
        std::istringstream line(holder.ReadLine());
        std::string server;
        pid_t pid = -1;
        line >> server >> pid;
        if (server == "skip")
            GTEST_SKIP() << line.str();
        ASSERT_GT(pid, 0) << line.str();
        // The server lives as long as its test process does, wherever in it it was started.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(Answers(server)) << server << " has gone before its test process";
        holder.End(ending.word);
        EXPECT_TRUE(AnswersWithin(server, false, std::chrono::seconds(5)))
            << server << " still runs 5 s after its test process has gone";
        KillIfStillRunning(pid, server);
        deadServers.push_back(server);
    }

    JackServer next;
    if (!next.Start())
        GTEST_SKIP() << next.Error();
    for (const std::string& server : deadServers)
        EXPECT_EQ(ServerFiles(server), std::vector<std::string>{}) << server << " left these in /dev/shm";
}

}  // namespace
