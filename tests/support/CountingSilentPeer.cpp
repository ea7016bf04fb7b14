#include "tests/support/CountingSilentPeer.h"

#include "tests/support/StaleSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace testsupport
{

namespace
{
constexpr std::size_t kHeaderBytes = 12;
}

CountingSilentPeer::CountingSilentPeer(std::filesystem::path path)
    : m_path(std::move(path)), m_fd(ListenAt(m_path))
{
    if (m_fd >= 0)
        m_thread = std::thread([this] { Run(); });
}

CountingSilentPeer::~CountingSilentPeer()
{
    if (m_fd < 0)
        return;
    m_stop.store(true);
    m_thread.join();
    ::close(m_fd);
    std::error_code error;
    std::filesystem::remove(m_path, error);
}

std::vector<std::chrono::steady_clock::time_point> CountingSilentPeer::Arrivals() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_arrivals;
}

void CountingSilentPeer::Run()
{
    // Connections stay open, unanswered, until the peer ends; only those whose header has not come
    // yet are watched.
    std::vector<int> held;
    std::vector<int> watched;
    while (!m_stop.load())
    {
        std::vector<pollfd> fds{{m_fd, POLLIN, 0}};
        for (int fd : watched)
            fds.push_back({fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), 10) <= 0)
            continue;
        std::vector<int> still;
        for (std::size_t i = 0; i < watched.size(); ++i)
        {
            const short events = fds[i + 1].revents;
            char header[kHeaderBytes];
            if (events == 0)
                still.push_back(watched[i]);
            else if (::recv(watched[i], header, sizeof header, MSG_DONTWAIT | MSG_PEEK) ==
                     static_cast<ssize_t>(sizeof header))
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_arrivals.push_back(std::chrono::steady_clock::now());
            }
            else if (!(events & (POLLHUP | POLLERR)))
                still.push_back(watched[i]);  // part of a header so far
        }
        watched.swap(still);
        if (fds[0].revents & POLLIN)
            if (const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC); c >= 0)
            {
                held.push_back(c);
                watched.push_back(c);
            }
    }
    for (int fd : held)
        ::close(fd);
}

}  // namespace testsupport
