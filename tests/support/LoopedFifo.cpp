#include "tests/support/LoopedFifo.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{

LoopedFifo::LoopedFifo(std::filesystem::path path, std::string bytes)
    : m_path(std::move(path)), m_bytes(std::move(bytes))
{
    std::error_code error;
    std::filesystem::remove(m_path, error);
    m_bOk = !m_bytes.empty() && ::mkfifo(m_path.c_str(), 0600) == 0;
    if (m_bOk)
        m_writer = std::thread([this] { Run(); });
}

LoopedFifo::~LoopedFifo()
{
    m_bStop.store(true);
    if (m_writer.joinable())
        m_writer.join();
    std::error_code error;
    std::filesystem::remove(m_path, error);
}

void LoopedFifo::Run()
{
    // A reader that goes makes the next write fail with EPIPE, not end the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    std::size_t at = 0;
    while (!m_bStop.load())
    {
        // Without a reader the open fails (ENXIO): try again shortly.
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // A reader takes what the pipe holds, the rest of its block as silence: a larger pipe
        // (seconds of sound) keeps it full even while this thread waits for the processor.
        ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
        while (!m_bStop.load())
        {
            pollfd room{fd, POLLOUT, 0};
            if (::poll(&room, 1, 100) <= 0)
                continue;
            if ((room.revents & (POLLERR | POLLHUP)) != 0)
                break;
            const ssize_t written = ::write(fd, m_bytes.data() + at, m_bytes.size() - at);
            if (written < 0)
            {
                if (errno == EAGAIN || errno == EINTR)
                    continue;
                break;  // the reader has gone
            }
            at = (at + static_cast<std::size_t>(written)) % m_bytes.size();
        }
        ::close(fd);
    }
}

}  // namespace testsupport
