// Feeds arbitrary bytes to the copy-data listener's framing layer over a real connection: the input
// is what a client sends before it closes its side. A whole message (header and the bytes its length
// names, within the limit) is handed to the handler once with exactly those bytes and answered;
// anything else is closed without an answer. Nothing waits for a deadline: the client's close ends
// every incomplete message at once.
#include "PrivateHome.h"
#include "platform/Ipc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kLimit = 4096;

std::uint64_t Little(const std::uint8_t* bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// What the handler answers: the low half of the data word plus the byte count plus a sum of the bytes.
std::int32_t Answer(std::uint64_t dataWord, const std::uint8_t* bytes, std::size_t size)
{
    std::uint32_t sum = static_cast<std::uint32_t>(dataWord) + static_cast<std::uint32_t>(size);
    for (std::size_t i = 0; i < size; ++i)
        sum = sum * 31u + bytes[i];
    return static_cast<std::int32_t>(sum);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool home = (UsePrivateHome("tessarin-ipc-fuzz"), true);
    (void)home;
    static const auto listener = platform::CopyDataListener::Listen(
        "fuzz framing",
        [](std::uint64_t word, std::span<const std::byte> bytes)
        { return Answer(word, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()); },
        kLimit);
    if (!listener)
        std::abort();

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, listener->SocketPath().c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        std::abort();
    for (std::size_t sent = 0; sent < size;)
    {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;  // the listener refused the message and closed
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    unsigned char reply[8];
    std::size_t got = 0;
    for (;;)
    {
        pollfd ready{fd, POLLIN, 0};
        // Far beyond any deadline of the listener: a message it keeps waiting for is a finding.
        if (::poll(&ready, 1, 5000) != 1)
            std::abort();
        const ssize_t n = ::recv(fd, reply + got, sizeof reply - got, 0);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
        if (got == sizeof reply)
            break;
    }
    ::close(fd);

    const bool whole =
        size >= kHeaderBytes && Little(data + 8, 4) <= kLimit && size >= kHeaderBytes + Little(data + 8, 4);
    if (!whole)
    {
        if (got != 0)
            std::abort();
        return 0;
    }
    const std::size_t length = static_cast<std::size_t>(Little(data + 8, 4));
    if (got != 4 ||
        static_cast<std::int32_t>(Little(reply, 4)) != Answer(Little(data, 8), data + kHeaderBytes, length))
        std::abort();
    return 0;
}
