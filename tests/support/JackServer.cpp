#include "tests/support/JackServer.h"

#include "tests/support/JackRegistry.h"

#include <jack/jack.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

JackServer::~JackServer()
{
    Stop();
}

bool JackServer::Start(int sampleRate, int period, int ports)
{
    // Servers that died before (killed tests, killed servers) must not fill the registry's places.
    (void)testsupport::ClearDeadJackServers();
    static int serial = 0;
    m_name = "tessarin_test_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
    const std::string rate = std::to_string(sampleRate);
    const std::string frames = std::to_string(period);
    std::vector<std::string> args = {"jackd", m_realtime ? "-R" : "--no-realtime", "-n", m_name};
    if (m_clientTimeoutMs > 0)
    {
        args.emplace_back("-t");
        args.push_back(std::to_string(m_clientTimeoutMs));
    }
    args.insert(args.end(), {"-d", "dummy", "-r", rate, "-p", frames});
    if (ports > 0)
        for (const char* option : {"-C", "-P"})
        {
            args.emplace_back(option);
            args.push_back(std::to_string(ports));
        }
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&m_pid, "jackd", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
    {
        m_pid = -1;
        m_error = "jackd cannot be started (is the jackd2 package installed?)";
        return false;
    }
    setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    // The JACK driver names its client after the program, in the engine's input plug-in too (a
    // module with its own copy of the driver): the process's short name carries the process id.
    static std::string program = testsupport::JackClientName(program_invocation_short_name);
    program_invocation_short_name = program.data();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        {
            m_pid = -1;
            m_error = "jackd exited at once";
            return false;
        }
        jack_status_t jackStatus{};
        if (jack_client_t* probe = jack_client_open(testsupport::JackClientName("probe").c_str(),
                                                    JackNoStartServer, &jackStatus))
        {
            jack_client_close(probe);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_error = "jackd did not come up within 10 s";
    Stop();
    return false;
}

void JackServer::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i)
    {
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        {
            m_pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (m_pid > 0)
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    unsetenv("JACK_DEFAULT_SERVER");
}

void JackServer::Kill()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    // A killed server leaves its named semaphores behind ("jack_sem.<uid>_<server>_<client>").
    std::error_code error;
    const std::string mark = "_" + m_name + "_";
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error))
    {
        const std::string file = entry.path().filename().string();
        if (file.rfind("jack_sem.", 0) == 0 && file.find(mark) != std::string::npos)
            std::filesystem::remove(entry.path(), error);
    }
}

namespace testsupport
{

std::string JackClientName(const std::string& base)
{
    return base + "-" + std::to_string(getpid());
}

}  // namespace testsupport
