#include "tests/support/JackRegistry.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{

namespace
{

// The registry's header as jackd 1.9 lays it out: six 32-bit words, then eight server places of a
// process id and a name.
constexpr char kRegistryPath[] = "/dev/shm/jack-shm-registry";
constexpr std::uint32_t kMagic = 0x4a41434b;  // "JACK"
constexpr int kServers = 8;
constexpr std::size_t kHeaderWords = 6;
constexpr std::size_t kServerPlace = 264;
constexpr std::size_t kHeaderLength = kHeaderWords * 4 + kServers * kServerPlace;
constexpr key_t kRegistryLockKey = 0x282929;

bool IsDead(std::int32_t pid)
{
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

// The registry's lock (a System V semaphore that jackd creates), held while it lives.
class RegistryLock
{
public:
    RegistryLock() : m_id(semget(kRegistryLockKey, 1, 0))
    {
        sembuf take{0, -1, SEM_UNDO};
        m_held = m_id >= 0 && semop(m_id, &take, 1) == 0;
    }
    ~RegistryLock()
    {
        if (!m_held)
            return;
        sembuf give{0, 1, SEM_UNDO};
        (void)semop(m_id, &give, 1);
    }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
    bool Held() const { return m_held; }

private:
    int m_id;
    bool m_held = false;
};

}  // namespace

int ClearDeadJackServers()
{
    const int fd = open(kRegistryPath, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0 || static_cast<std::size_t>(info.st_size) < kHeaderLength)
    {
        close(fd);
        return 0;
    }
    void* mapped = mmap(nullptr, kHeaderLength, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED)
        return 0;
    auto* bytes = static_cast<unsigned char*>(mapped);
    std::uint32_t header[kHeaderWords];
    std::memcpy(header, bytes, sizeof header);
    int cleared = 0;
    // magic, protocol, type, size, header length, entry length
    if (header[0] == kMagic && header[4] == kHeaderLength)
    {
        RegistryLock lock;
        for (int place = 0; lock.Held() && place < kServers; ++place)
        {
            unsigned char* server = bytes + kHeaderWords * 4 + place * kServerPlace;
            std::int32_t pid = 0;
            std::memcpy(&pid, server, sizeof pid);
            if (!IsDead(pid))
                continue;
            std::memset(server, 0, kServerPlace);
            ++cleared;
        }
    }
    munmap(mapped, kHeaderLength);
    return cleared;
}

}  // namespace testsupport
