#include "platform/Ipc.h"

#include "platform/Debug.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileReplace.h"
#include "platform/NumberFormat.h"
#include "platform/Places.h"

namespace platform
{
namespace
{

constexpr std::size_t kHeaderBytes = 12;
// A sender that connects and then stalls must not hold the listener for long: its header must come
// within kHeaderTimeout of the connect, its bytes within kMessageTimeout of the header. Other
// connections are served meanwhile, up to kMaxPendingConnections at once.
constexpr auto kHeaderTimeout = std::chrono::milliseconds(500);
constexpr auto kMessageTimeout = std::chrono::seconds(5);
constexpr std::size_t kMaxPendingConnections = 256;
// How long a sender waits for a window that took the connection, to take the bytes and then to
// answer; a command of the generator link waits this at most once, so that a program that never
// answers costs a close under two seconds with the rest of the close. A program of the suite
// answers within milliseconds.
constexpr timeval kSendTimeout{1, 0};
constexpr auto kAnswerTimeout = std::chrono::seconds(1);
// Once the program has been asked to end, an answer is waited for this long at most, also by a
// send that was already waiting: a window that never answers must not hold the end.
constexpr auto kEndingAnswerTimeout = std::chrono::milliseconds(200);
// The answer is waited for in steps of this length, so that a request to end is seen soon.
constexpr int kAnswerPollMs = 20;

// Set (from a signal handler too) when the program has been asked to end.
std::atomic<bool> g_ending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

std::uint64_t HashTitle(std::string_view title)
{
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (const char c : title)
    {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

bool IsSafeByte(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

bool FitsSocketAddress(const std::filesystem::path& path)
{
    return !path.empty() && path.native().size() < sizeof(sockaddr_un{}.sun_path);
}

sockaddr_un AddressOf(const std::filesystem::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    return address;
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

bool PeerIsSameUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof credentials && credentials.uid == ::geteuid();
}

// A connected stream socket to the path, or -1.
int Connect(const std::filesystem::path& path)
{
    if (!FitsSocketAddress(path))
        return -1;
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0)
        return -1;
    // A peer that accepts and never reads or answers must not hold the sender: every connect, send
    // and receive of the sender gives up after the time-out.
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &kSendTimeout, sizeof kSendTimeout);
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_RCVTIMEO, &kSendTimeout, sizeof kSendTimeout);
    const sockaddr_un address = AddressOf(path);
    int result;
    do
        result = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    if (result != 0 || !PeerIsSameUser(fd.Get()))
        return -1;
    return fd.Release();
}

bool SendAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads exactly size bytes of an answer within the answer time-out (shortened once the program
// is ending); false on end of stream, error or time-out.
bool ReceiveAnswer(int fd, void* data, std::size_t size)
{
    const auto started = std::chrono::steady_clock::now();
    auto* bytes = static_cast<char*>(data);
    while (size > 0)
    {
        const auto limit = g_ending.load(std::memory_order_relaxed) ? kEndingAnswerTimeout : kAnswerTimeout;
        if (std::chrono::steady_clock::now() - started >= limit)
            return false;
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, kAnswerPollMs);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        const ssize_t got = ::recv(fd, bytes, size, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

std::uint64_t LoadLittleEndian(const unsigned char* bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

void StoreLittleEndian(unsigned char* bytes, std::uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

bool SameFile(const std::filesystem::path& path, std::uint64_t device, std::uint64_t inode)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

// Removes the socket at the path when a program that died left it there (no listener takes a
// connection); false while a live listener holds it, or when the file is not a socket of this user
// (not ours to remove). Call with the path's lock held.
bool RemoveDeadSocket(const std::filesystem::path& path)
{
    if (Descriptor live(Connect(path)); live.Get() >= 0)
        return false;
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return ::unlink(path.c_str()) == 0;
}

}  // namespace

std::filesystem::path WindowSocketPath(std::string_view title)
{
    std::string name = "window-";
    for (const char c : title)
    {
        if (IsSafeByte(c))
            name += c;
        else
            name += FormatC("%%%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    }
    const std::filesystem::path folder = RuntimeFolder();
    std::filesystem::path path = folder / name;
    if (!FitsSocketAddress(path))
        path = folder / FormatC("window~%016llx", static_cast<unsigned long long>(HashTitle(title)));
    return path;
}

WindowSocket FindWindowSocket(std::string_view title)
{
    const std::filesystem::path path = WindowSocketPath(title);
    Descriptor fd(Connect(path));
    if (fd.Get() < 0)
        return {};
    return WindowSocket(path);
}

WindowSocket FindWindowSocketByPrefix(std::string_view prefix, std::string* title)
{
    // Every socket name is the escaped title: decode the names, keep those that begin with the
    // prefix, and take the first one whose listener answers.
    std::vector<std::pair<std::string, std::filesystem::path>> candidates;
    std::error_code error;
    for (std::filesystem::directory_iterator it(RuntimeFolder(), error), end; !error && it != end;
         it.increment(error))
    {
        const std::string name = it->path().filename().string();
        if (name.rfind("window-", 0) != 0)
            continue;
        std::string decoded;
        bool valid = true;
        for (std::size_t i = 7; i < name.size() && valid; ++i)
        {
            if (name[i] != '%')
            {
                decoded += name[i];
                continue;
            }
            unsigned value = 0;
            valid = i + 2 < name.size() && std::sscanf(name.c_str() + i + 1, "%2X", &value) == 1;
            decoded += static_cast<char>(value);
            i += 2;
        }
        if (valid && decoded.size() >= prefix.size() && decoded.compare(0, prefix.size(), prefix) == 0)
            candidates.emplace_back(std::move(decoded), it->path());
    }
    std::sort(candidates.begin(), candidates.end());
    for (const auto& [found, path] : candidates)
    {
        Descriptor fd(Connect(path));
        if (fd.Get() < 0)
            continue;
        if (title)
            *title = found;
        return WindowSocket(path);
    }
    return {};
}

void ShortenAnswerWaits() noexcept
{
    g_ending.store(true, std::memory_order_relaxed);
}

void RestoreAnswerWaits() noexcept
{
    g_ending.store(false, std::memory_order_relaxed);
}

bool SendCopyData(const WindowSocket& window, std::uint64_t dataWord, std::span<const std::byte> bytes,
                  std::int32_t& reply)
{
    if (window.IsEmpty() || bytes.size() > 0xFFFFFFFFu)
        return false;
    Descriptor fd(Connect(window.Path()));
    if (fd.Get() < 0)
        return false;
    unsigned char header[kHeaderBytes];
    StoreLittleEndian(header, dataWord, 8);
    StoreLittleEndian(header + 8, bytes.size(), 4);
    unsigned char answer[4];
    if (!SendAll(fd.Get(), header, sizeof header) || !SendAll(fd.Get(), bytes.data(), bytes.size()) ||
        !ReceiveAnswer(fd.Get(), answer, sizeof answer))
    {
        DebugOutput("copy-data to %s failed or timed out\n", window.Path().c_str());
        return false;
    }
    reply = static_cast<std::int32_t>(static_cast<std::uint32_t>(LoadLittleEndian(answer, 4)));
    return true;
}

std::unique_ptr<CopyDataListener> CopyDataListener::Listen(std::string_view title, Handler handler,
                                                           std::size_t maxMessageBytes)
{
    const std::filesystem::path path = WindowSocketPath(title);
    if (!FitsSocketAddress(path))
        return nullptr;
    // Two programs starting with one title must not both decide that the socket is stale.
    FileLock lock(path);
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0)
        return nullptr;
    const sockaddr_un address = AddressOf(path);
    const auto* raw = reinterpret_cast<const sockaddr*>(&address);
    if (::bind(fd.Get(), raw, sizeof address) != 0)
    {
        if (errno != EADDRINUSE || !RemoveDeadSocket(path) || ::bind(fd.Get(), raw, sizeof address) != 0)
            return nullptr;
    }
    ::chmod(path.c_str(), 0600);
    struct stat info
    {
    };
    if (::listen(fd.Get(), 16) != 0 || ::lstat(path.c_str(), &info) != 0)
    {
        ::unlink(path.c_str());
        return nullptr;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0)
    {
        ::unlink(path.c_str());
        return nullptr;
    }

    std::unique_ptr<CopyDataListener> listener(new CopyDataListener());
    listener->m_path = path;
    listener->m_handler = std::move(handler);
    listener->m_maxMessageBytes = maxMessageBytes;
    listener->m_socket = fd.Release();
    listener->m_wake = wake;
    listener->m_device = info.st_dev;
    listener->m_inode = info.st_ino;
    listener->m_thread = std::thread([raw = listener.get()] { raw->Run(); });
    return listener;
}

CopyDataListener::~CopyDataListener()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    if (m_thread.joinable())
        m_thread.join();
    {
        FileLock lock(m_path);
        // A later listener may have replaced a socket it thought stale; leave its socket alone.
        if (SameFile(m_path, m_device, m_inode))
            ::unlink(m_path.c_str());
    }
    ::close(m_socket);
    ::close(m_wake);
}

bool CopyDataListener::Rename(std::string_view title)
{
    const std::filesystem::path path = WindowSocketPath(title);
    if (path == m_path)
        return true;
    if (!FitsSocketAddress(path) || !SameFile(m_path, m_device, m_inode))
        return false;
    FileLock lock(path);
    const auto move = [&]
    { return ::renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0; };
    if (!move() && (errno != EEXIST || !RemoveDeadSocket(path) || !move()))
        return false;
    m_path = path;
    return true;
}

namespace
{

// One connection being read: its header, then its bytes, each by a deadline.
struct PendingMessage
{
    PendingMessage(int connection, std::chrono::steady_clock::time_point headerDeadline)
        : fd(connection), deadline(headerDeadline)
    {
    }
    Descriptor fd;
    std::chrono::steady_clock::time_point deadline;
    unsigned char header[kHeaderBytes]{};
    std::size_t headerDone = 0;
    std::vector<std::byte> bytes;
    std::size_t bytesDone = 0;
    bool haveHeader = false;
};

enum class Progress
{
    Waiting,   // more to come
    Complete,  // header and bytes read
    Dropped,   // closed, broken, too long
};

// Takes what has arrived on the connection without waiting.
Progress ReadArrived(PendingMessage& message, std::size_t maxMessageBytes)
{
    for (;;)
    {
        if (message.haveHeader && message.bytesDone == message.bytes.size())
            return Progress::Complete;
        char* target = message.haveHeader ? reinterpret_cast<char*>(message.bytes.data()) + message.bytesDone
                                          : reinterpret_cast<char*>(message.header) + message.headerDone;
        const std::size_t want =
            message.haveHeader ? message.bytes.size() - message.bytesDone : kHeaderBytes - message.headerDone;
        const ssize_t got = ::recv(message.fd.Get(), target, want, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Progress::Waiting;
        if (got <= 0)
            return Progress::Dropped;
        if (message.haveHeader)
        {
            message.bytesDone += static_cast<std::size_t>(got);
            continue;
        }
        message.headerDone += static_cast<std::size_t>(got);
        if (message.headerDone < kHeaderBytes)
            continue;
        // Refused before anything is allocated: the sender sees the link close without a reply.
        const std::uint64_t length = LoadLittleEndian(message.header + 8, 4);
        if (length > maxMessageBytes)
            return Progress::Dropped;
        message.bytes.resize(static_cast<std::size_t>(length));
        message.haveHeader = true;
        message.deadline = std::chrono::steady_clock::now() + kMessageTimeout;
    }
}

}  // namespace

void CopyDataListener::Run()
{
    // Every connection is read as its bytes arrive, each with its own deadline, so that one stalled
    // or idle client holds no other; the handler runs here, one complete message at a time.
    std::vector<std::unique_ptr<PendingMessage>> pending;
    for (;;)
    {
        int timeout = -1;
        const auto before = std::chrono::steady_clock::now();
        for (const auto& message : pending)
        {
            const auto left = std::max<std::int64_t>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(message->deadline - before).count() +
                       1);
            timeout = timeout < 0 ? static_cast<int>(left) : std::min(timeout, static_cast<int>(left));
        }
        std::vector<pollfd> fds = {{m_socket, POLLIN, 0}, {m_wake, POLLIN, 0}};
        for (const auto& message : pending)
            fds.push_back({message->fd.Get(), POLLIN, 0});
        const int ready = ::poll(fds.data(), fds.size(), timeout);
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents & POLLIN)
            return;
        // Read what arrived and answer the messages that are whole. A connection past its deadline
        // is closed without an answer, after what had arrived by then (while a handler ran) is read.
        std::vector<PendingMessage*> done;
        for (std::size_t i = 0; i < pending.size(); ++i)
        {
            PendingMessage& message = *pending[i];
            const bool late = message.deadline <= std::chrono::steady_clock::now();
            if (fds[i + 2].revents == 0 && !late)
                continue;
            const Progress progress = ReadArrived(message, m_maxMessageBytes);
            if (progress == Progress::Complete)
            {
                const std::int32_t result =
                    m_handler ? m_handler(LoadLittleEndian(message.header, 8), message.bytes) : 0;
                unsigned char answer[4];
                StoreLittleEndian(answer, static_cast<std::uint32_t>(result), 4);
                [[maybe_unused]] const ssize_t sent =
                    ::send(message.fd.Get(), answer, sizeof answer, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            if (progress != Progress::Waiting || message.deadline <= std::chrono::steady_clock::now())
                done.push_back(&message);
        }
        std::erase_if(pending, [&done](const auto& message)
                      { return std::find(done.begin(), done.end(), message.get()) != done.end(); });
        if (fds[0].revents & POLLIN)
        {
            const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            Descriptor guard(connection);
            if (!PeerIsSameUser(connection) || pending.size() >= kMaxPendingConnections)
                continue;
            pending.push_back(std::make_unique<PendingMessage>(
                guard.Release(), std::chrono::steady_clock::now() + kHeaderTimeout));
        }
    }
}

}  // namespace platform
