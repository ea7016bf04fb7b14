#include "tests/support/XvfbServer.h"

#include "tests/support/FileBytes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

extern char** environ;

namespace testsupport
{

XvfbServer StartXvfb(int width, int height, const std::filesystem::path& log, std::string& error)
{
    XvfbServer server;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
    {
        error = "no pipe";
        return server;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = log.string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    // Its own process group: a signal meant for the test's group leaves the display alone.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[1]);
    if (rc != 0)
    {
        ::close(fds[0]);
        error = "Xvfb cannot be started (is the xvfb package installed?)";
        return server;
    }
    std::string number;
    pollfd waitFd{fds[0], POLLIN, 0};
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < limit)
    {
        if (::poll(&waitFd, 1, 200) > 0)
        {
            char buffer[32];
            const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            number.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fds[0]);
    server.pid = pid;
    if (number.find('\n') == std::string::npos)
    {
        error = "Xvfb did not report its display: " + ReadBytes(log);
        StopXvfb(server);
        return server;
    }
    server.display = std::stoi(number);
    return server;
}

void StopXvfb(XvfbServer& server)
{
    if (server.pid <= 0)
        return;
    ::kill(server.pid, SIGTERM);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(server.pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > limit)
        {
            ::kill(server.pid, SIGKILL);
            ::waitpid(server.pid, &status, 0);
            break;
        }
        ::usleep(10000);
    }
    server.pid = -1;
    server.display = -1;
}

}  // namespace testsupport
