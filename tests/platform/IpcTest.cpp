/*
 * Exercises the messaging between windows over Unix sockets, where a window's title decides the
 * path of its socket file. A CopyDataListener binds that path, FindWindowSocket turns a title back
 * into a live socket, and SendCopyData delivers a 64-bit data word with bytes and brings back the
 * handler's 32-bit reply. The tests follow a socket file through its life: created, found, refused
 * to a second owner, taken over when stale, renamed and removed. Others put stalled, idle or
 * silent peers on one end and check that the other end still finishes. Handlers and tests share
 * counters and vectors, so these are atomic or guarded by a mutex.
 */
#include "platform/Ipc.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Places.h"
#include "tests/support/StaleSocket.h"
#include "tests/support/TempHome.h"

namespace
{

using platform::CopyDataListener;
using platform::FindWindowSocket;
using platform::WindowSocket;

class IpcTest : public testsupport::TempHomeTest
{
protected:
    // The span points into the caller's string and copies nothing. A temporary argument is fine
    // inside a SendCopyData call, since it lives until the full expression ends, but the span must
    // not be stored beyond that.
    static std::span<const std::byte> Bytes(const std::string& text)
    {
        return std::as_bytes(std::span(text));
    }
};

TEST_F(IpcTest, SocketNamesEncodeTheTitleExactly)
{
    const std::filesystem::path folder = platform::RuntimeFolder();
    struct Case
    {
        std::string title;
        std::string name;
    };
    // Letters, digits, dot, underscore and hyphen stay as they are; the other bytes here become %
    // and two hex digits, so "é" gives two escapes for its two UTF-8 bytes. The percent sign is
    // escaped too, or a title containing "%20" could share a name with one containing a space.
    // Case and a trailing space count, and an empty title still has a name.
    const Case cases[] = {
        {"Pulvera", "window-Pulvera"},
        {"pulvera", "window-pulvera"},
        {"Pulvera ", "window-Pulvera%20"},
        {"a.b_c-9", "window-a.b_c-9"},
        {"x/y%z", "window-x%2Fy%25z"},
        {"é", "window-%C3%A9"},
        {"", "window-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::WindowSocketPath(c.title), folder / c.name) << c.title;

    // Too long for a socket address: a hash, different for titles that differ in their last byte.
    const std::string longTitle(300, 'T');
    const std::filesystem::path hashed = platform::WindowSocketPath(longTitle);
    EXPECT_EQ(hashed.parent_path(), folder);
    // The tilde keeps hashed names apart from encoded ones, which start with "window-". The prefix
    // has 7 characters and the hash 16, so the file name is 23 long whatever the title's length.
    EXPECT_EQ(hashed.filename().string().rfind("window~", 0), 0u);
    EXPECT_EQ(hashed.filename().string().size(), 7u + 16u);
    EXPECT_NE(hashed, platform::WindowSocketPath(longTitle.substr(0, 299) + "U"));
    // Strictly less, because sun_path also needs room for the terminating null.
    EXPECT_LT(hashed.native().size(), sizeof(sockaddr_un{}.sun_path));
}

TEST_F(IpcTest, AListenerIsFoundUntilItIsDestroyed)
{
    EXPECT_TRUE(FindWindowSocket("Pulvera").IsEmpty());
    auto listener = CopyDataListener::Listen("Pulvera");
    ASSERT_TRUE(listener);
    const std::filesystem::path path = listener->SocketPath();

    struct stat info
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask 077 covers the group and other bits, all of which must be clear.
    EXPECT_EQ(info.st_mode & 077, 0u) << "only the user may connect";

    const WindowSocket found = FindWindowSocket("Pulvera");
    EXPECT_FALSE(found.IsEmpty());
    EXPECT_EQ(found.Path(), path);
    // Finding twice more: a finder's probe must not disturb the listener.
    EXPECT_TRUE(FindWindowSocket("Pulvera"));
    EXPECT_TRUE(FindWindowSocket("Pulvera"));

    listener.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(FindWindowSocket("Pulvera").IsEmpty());
}

// The trailing space in the prefix matters: "Measurement V:1 " does not match "Measurement V:12
// Curve:1", while "Measurement V:1" would match both.
TEST_F(IpcTest, APrefixFindsTheLiveTitleWithAChangingTail)
{
    EXPECT_TRUE(platform::FindWindowSocketByPrefix("Measurement V:1 ").IsEmpty());
    // A stale socket that matches is passed over; another view's and a shorter title are not taken.
    ASSERT_TRUE(testsupport::LeaveStaleSocket(platform::WindowSocketPath("Measurement V:1 Old curve")));
    auto other = CopyDataListener::Listen("Measurement V:12 Curve:1");
    // The semicolon, percent sign, backslash and quotes are escaped in the file name, so the title
    // handed back below must have been decoded to match.
    auto listener = CopyDataListener::Listen("Measurement V:1 Left ch; 100% \\ \"x\"");
    ASSERT_TRUE(other && listener);
    std::string title;
    const WindowSocket found = platform::FindWindowSocketByPrefix("Measurement V:1 ", &title);
    EXPECT_EQ(found.Path(), listener->SocketPath());
    EXPECT_EQ(title, "Measurement V:1 Left ch; 100% \\ \"x\"");
    EXPECT_EQ(platform::FindWindowSocketByPrefix("Measurement V:12 ").Path(), other->SocketPath());
    // A prefix longer than the live title must not match, even though the whole title is its
    // beginning.
    EXPECT_TRUE(
        platform::FindWindowSocketByPrefix("Measurement V:1 Left ch; 100% \\ \"x\" and more").IsEmpty());
    listener.reset();
    // The stale socket and the V:12 listener are still there, so an empty result shows that
    // neither is mistaken for the closed window.
    EXPECT_TRUE(platform::FindWindowSocketByPrefix("Measurement V:1 ").IsEmpty());
}

TEST_F(IpcTest, AStaleSocketIsNotFoundAndIsReplaced)
{
    const std::filesystem::path path = platform::WindowSocketPath("Pulvera");
    ASSERT_TRUE(testsupport::LeaveStaleSocket(path));
    // The socket file exists here, so a finder that only looked for the file would wrongly report
    // a window.
    EXPECT_TRUE(FindWindowSocket("Pulvera").IsEmpty());

    auto listener = CopyDataListener::Listen("Pulvera");
    ASSERT_TRUE(listener);
    EXPECT_TRUE(FindWindowSocket("Pulvera"));
}

TEST_F(IpcTest, ALiveTitleCannotBeTakenTwice)
{
    auto first = CopyDataListener::Listen("Pulvera");
    ASSERT_TRUE(first);
    // Listen has to tell a live owner from a stale file before it removes anything: the same path
    // is taken over in the stale case and refused here.
    EXPECT_FALSE(CopyDataListener::Listen("Pulvera"));
    EXPECT_TRUE(FindWindowSocket("Pulvera")) << "the refused listener must not remove the live socket";
}

TEST_F(IpcTest, ANonSocketFileIsNeverRemoved)
{
    const std::filesystem::path path = platform::WindowSocketPath("Pulvera");
    std::filesystem::create_directories(path.parent_path());
    {
        std::ofstream(path) << "not a socket";
    }
    // Taking over a stale name involves removing a file, and that must be limited to sockets; an
    // ordinary file at the path makes Listen fail and stays in place.
    EXPECT_FALSE(CopyDataListener::Listen("Pulvera"));
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST_F(IpcTest, DestroyingAListenerLeavesAnotherListenersSocketAlone)
{
    auto old = CopyDataListener::Listen("Pulvera");
    ASSERT_TRUE(old);
    // Someone removed the socket file and a new listener took the title.
    std::filesystem::remove(old->SocketPath());
    auto replacement = CopyDataListener::Listen("Pulvera");
    ASSERT_TRUE(replacement);
    // Both listeners have the same path, so the old one cannot simply delete whatever lies there;
    // doing so would make the replacement impossible to find.
    old.reset();
    EXPECT_TRUE(FindWindowSocket("Pulvera"));
}

TEST_F(IpcTest, MessagesArriveWholeAndTheReplyComesBack)
{
    struct Received
    {
        std::uint64_t dataWord;
        std::string bytes;
    };
    std::mutex mutex;
    std::vector<Received> received;
    auto listener = CopyDataListener::Listen(
        "Pulvera",
        [&](std::uint64_t dataWord, std::span<const std::byte> bytes)
        {
            // The mutex guards the vector, which the test reads further down under the same lock.
            std::lock_guard lock(mutex);
            received.push_back(
                {dataWord, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())});
            // Subtracting 100 makes the reply depend on the size and turns it negative for short
            // messages, so the sign has to survive the trip: 2 bytes give -98.
            return static_cast<std::int32_t>(bytes.size()) - 100;
        });
    ASSERT_TRUE(listener);
    const WindowSocket window = FindWindowSocket("Pulvera");
    ASSERT_TRUE(window);

    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats. Zero bytes
    // occur inside the record, so treating it as a C string would cut it short.
    std::string record(20920, '\0');
    for (std::size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    const struct
    {
        std::uint64_t dataWord;
        std::string bytes;
        std::int32_t reply;
    } cases[] = {
        {0, record, 20920 - 100},
        {0xFEDCBA9876543210ull, "", -100},
        {1, std::string("\0\xff", 2), -98},
    };
    for (const auto& c : cases)
    {
        // Starts at a value that no case expects, so a reply that was never written shows up.
        std::int32_t reply = 12345;
        ASSERT_TRUE(platform::SendCopyData(window, c.dataWord, Bytes(c.bytes), reply));
        EXPECT_EQ(reply, c.reply);
    }
    std::lock_guard lock(mutex);
    ASSERT_EQ(received.size(), std::size(cases));
    for (std::size_t i = 0; i < received.size(); ++i)
    {
        EXPECT_EQ(received[i].dataWord, cases[i].dataWord);
        EXPECT_EQ(received[i].bytes, cases[i].bytes);
    }
}

TEST_F(IpcTest, WithoutAHandlerMessagesAreAnsweredWithZero)
{
    auto listener = CopyDataListener::Listen("Pulvera");
    ASSERT_TRUE(listener);
    std::int32_t reply = 77;
    EXPECT_TRUE(platform::SendCopyData(FindWindowSocket("Pulvera"), 5, Bytes("abc"), reply));
    EXPECT_EQ(reply, 0);
}

TEST_F(IpcTest, AMessageOverTheLimitIsRefusedUnread)
{
    std::atomic<int> calls = 0;
    // The last argument is the size limit in bytes, and it is inclusive: 17 bytes are refused and
    // 16 accepted. The handler returns its call count, so the reply of 1 at the end also proves
    // that the refused message never reached it.
    auto listener = CopyDataListener::Listen(
        "Pulvera", [&](std::uint64_t, std::span<const std::byte>) { return ++calls; }, 16);
    ASSERT_TRUE(listener);
    const WindowSocket window = FindWindowSocket("Pulvera");

    std::int32_t reply = -1;
    EXPECT_FALSE(platform::SendCopyData(window, 0, Bytes(std::string(17, 'x')), reply));
    EXPECT_EQ(reply, -1) << "a failed send leaves the reply alone";
    EXPECT_EQ(calls.load(), 0);
    // The listener goes on serving after a refusal.
    EXPECT_TRUE(platform::SendCopyData(window, 0, Bytes(std::string(16, 'x')), reply));
    EXPECT_EQ(reply, 1);
}

TEST_F(IpcTest, SendingToNoWindowFails)
{
    // The value 3 must survive both failures: an empty WindowSocket, and a path whose socket file
    // has no listener behind it.
    std::int32_t reply = 3;
    EXPECT_FALSE(platform::SendCopyData(WindowSocket(), 0, Bytes("x"), reply));
    const std::filesystem::path path = platform::WindowSocketPath("Gone");
    ASSERT_TRUE(testsupport::LeaveStaleSocket(path));
    EXPECT_FALSE(platform::SendCopyData(WindowSocket(path), 0, Bytes("x"), reply));
    EXPECT_EQ(reply, 3);
}

TEST_F(IpcTest, AStalledSenderDoesNotKeepTheListenerFromClosing)
{
    auto listener = CopyDataListener::Listen("Pulvera");
    ASSERT_TRUE(listener);
    // Half a header, then nothing: the listener waits inside the message when it is destroyed.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and the copy leaves out the last byte, so the path stays
    // null-terminated.
    std::strncpy(address.sun_path, listener->SocketPath().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::write(fd, "abcd", 4), 4);
    // The destructor must break off the wait for the rest of the header; the client closes its end
    // only afterwards, so it cannot be what releases the listener.
    listener.reset();
    ::close(fd);
    EXPECT_TRUE(FindWindowSocket("Pulvera").IsEmpty());
}

// A window that changes its title moves its listener: a message already on its way under the old
// name (half sent when the name changed) is answered, the new name finds the window and the old one
// does not. A name a live window holds is refused (the old name stays); one a dead program left is
// taken over; the socket goes with the listener under its last name.
TEST_F(IpcTest, ARenamedListenerAnswersWhatWasOnItsWayAndGoesByItsNewName)
{
    std::atomic<int> handled{0};
    auto listener = CopyDataListener::Listen("Measurement V:1 Curve:1",
                                             [&](std::uint64_t, std::span<const std::byte> bytes)
                                             {
                                                 handled.fetch_add(1);
                                                 return static_cast<std::int32_t>(bytes.size());
                                             });
    ASSERT_TRUE(listener);
    const int fd = testsupport::ConnectTo(listener->SocketPath(), 5);
    ASSERT_GE(fd, 0);
    // Data word 0, three bytes: half of it now, the rest under the new name.
    const unsigned char message[] = {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'};
    ASSERT_EQ(::write(fd, message, 6), 6);

    ASSERT_TRUE(listener->Rename("Measurement V:1 Left"));
    EXPECT_EQ(listener->SocketPath(), platform::WindowSocketPath("Measurement V:1 Left"));
    EXPECT_TRUE(FindWindowSocket("Measurement V:1 Curve:1").IsEmpty());
    EXPECT_FALSE(FindWindowSocket("Measurement V:1 Left").IsEmpty());

    ASSERT_EQ(::write(fd, message + 6, sizeof message - 6), static_cast<ssize_t>(sizeof message - 6));
    unsigned char answer[4] = {};
    EXPECT_EQ(::recv(fd, answer, sizeof answer, MSG_WAITALL), 4) << "the message on its way was dropped";
    ::close(fd);
    // The handler returns the length, 3, and the reply also comes low byte first.
    EXPECT_EQ(answer[0], 3);
    std::int32_t reply = -1;
    EXPECT_TRUE(platform::SendCopyData(FindWindowSocket("Measurement V:1 Left"), 0, Bytes("xy"), reply));
    EXPECT_EQ(reply, 2);
    // One call for the message that straddled the rename and one for "xy"; the finder's probes do
    // not reach the handler.
    EXPECT_EQ(handled.load(), 2);

    auto other = CopyDataListener::Listen("Pulvera");
    ASSERT_TRUE(other);
    // A refused rename must change nothing: the listener stays reachable under its current name
    // and the other window keeps its own.
    EXPECT_FALSE(listener->Rename("Pulvera")) << "a live window's name";
    EXPECT_FALSE(FindWindowSocket("Measurement V:1 Left").IsEmpty());
    EXPECT_FALSE(FindWindowSocket("Pulvera").IsEmpty());
    EXPECT_EQ(other->SocketPath(), platform::WindowSocketPath("Pulvera"));

    const std::filesystem::path dead = platform::WindowSocketPath("Measurement V:1 Right");
    ASSERT_TRUE(testsupport::LeaveStaleSocket(dead));
    EXPECT_TRUE(listener->Rename("Measurement V:1 Right"));
    EXPECT_FALSE(FindWindowSocket("Measurement V:1 Right").IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(platform::WindowSocketPath("Measurement V:1 Left")));
    listener.reset();
    EXPECT_FALSE(std::filesystem::exists(dead)) << "the socket goes with the listener";
}

// Clients that connect and stall, or connect and send nothing, hold no one else: a message sent
// meanwhile is answered while they are all still connected (before, one stalled client held the
// listener for seconds, and a handful of idle ones filled its backlog so that the send failed).
TEST_F(IpcTest, StalledAndIdleClientsDoNotHoldOtherSenders)
{
    std::atomic<int> handled{0};
    auto listener = CopyDataListener::Listen("Pulvera",
                                             [&handled](std::uint64_t, std::span<const std::byte> bytes)
                                             {
                                                 ++handled;
                                                 return static_cast<std::int32_t>(bytes.size());
                                             });
    ASSERT_TRUE(listener);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, listener->SocketPath().c_str(), sizeof address.sun_path - 1);
    std::vector<int> clients;
    for (int i = 0; i < 40; ++i)
    {
        // Non-blocking, so that a connect against a full backlog returns at once instead of
        // hanging the test.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        if (i == 0)
        {
            ASSERT_EQ(::write(fd, "abcd", 4), 4);  // half a header, then nothing
        }
        clients.push_back(fd);
    }
    const WindowSocket window = FindWindowSocket("Pulvera");
    ASSERT_FALSE(window.IsEmpty());
    for (int round = 0; round < 3; ++round)
    {
        std::int32_t reply = -1;
        EXPECT_TRUE(platform::SendCopyData(window, 1, Bytes("twelve bytes"), reply)) << round;
        EXPECT_EQ(reply, 12) << round;
    }
    // Three sends, three calls: neither the unfinished header nor the silent connections count as
    // messages.
    EXPECT_EQ(handled.load(), 3);
    for (int fd : clients)
        ::close(fd);
}

// A live program that takes the connection and never answers must not hold the sender: the send
// gives up after its time-out and reports failure.
TEST_F(IpcTest, APeerThatNeverAnswersDoesNotHoldTheSender)
{
    testsupport::SilentPeer peer(platform::WindowSocketPath("Pulvera"));
    ASSERT_TRUE(peer.IsListening());
    const WindowSocket window = FindWindowSocket("Pulvera");
    ASSERT_FALSE(window.IsEmpty());
    // The two sizes stop the sender at different points. 16 bytes fit the socket buffer, so it
    // waits for the reply; 8 MiB do not, so it gets stuck while still writing.
    for (const std::size_t size : {std::size_t{16}, std::size_t{8} << 20})  // answered never; not even read
    {
        // The send runs on its own thread so that the test can limit the wait. The lambda yields
        // true if the send claimed success or touched the reply, so false is the good result.
        auto send = std::async(std::launch::async,
                               [&]
                               {
                                   std::int32_t reply = 7;
                                   const bool sent = platform::SendCopyData(
                                       window, 0, Bytes(std::string(size, 'x')), reply);
                                   return sent || reply != 7;
                               });
        ASSERT_EQ(send.wait_for(std::chrono::seconds(20)), std::future_status::ready) << size;
        EXPECT_FALSE(send.get()) << size;
    }
}

// Sockets and lock files live only in a folder of this user that no one else may enter.
TEST_F(IpcTest, ARuntimeFolderOthersMayEnterIsNotUsed)
{
    const std::filesystem::path open = m_home.Root() / "open-run";
    std::filesystem::create_directories(open);
    ::chmod(open.c_str(), 0755);
    ::setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
    const std::filesystem::path folder = platform::RuntimeFolder();
    // Mode 0755 lets others enter, so the folder named by XDG_RUNTIME_DIR is passed over for
    // another one, which must itself meet the conditions checked below.
    EXPECT_NE(folder, open);
    struct stat info
    {
    };
    // lstat does not follow links, so a symbolic link to a directory would fail the check below.
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_mode & 077, 0u);
    ::chmod(open.c_str(), 0700);
    // With mode 0700 the same folder is accepted, which also shows that the earlier choice is not
    // kept for the life of the process.
    EXPECT_EQ(platform::RuntimeFolder(), open);
}

}  // namespace
