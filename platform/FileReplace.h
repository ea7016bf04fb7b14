// Whole-file reads and crash-safe replacement, with a lock that serialises the writers of one file
// inside this process and across processes.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform
{

// Why a whole-file read failed.
enum class ReadFileStatus
{
    Read,
    Missing,     // no such file
    NotRegular,  // a folder, pipe, device or socket: never opened for reading, so nothing blocks
    TooLarge,    // larger than the caller's limit for its format
    Failed,      // no permission, or a read error
};

// The largest file a reader takes when it names no limit of its own.
inline constexpr std::uintmax_t kDefaultMaxFileBytes = 256u * 1024 * 1024;

// Reads the whole of a regular file of at most maxBytes into bytes (bytes is empty on failure).
ReadFileStatus ReadRegularFile(const std::filesystem::path& path, std::string& bytes,
                               std::uintmax_t maxBytes = kDefaultMaxFileBytes);
// The same, as a success flag.
bool ReadFileBytes(const std::filesystem::path& path, std::string& bytes,
                   std::uintmax_t maxBytes = kDefaultMaxFileBytes);
// A sentence for a user that says why the file could not be read ("" for Read).
std::string DescribeReadFailure(ReadFileStatus status, const std::filesystem::path& path,
                                std::uintmax_t maxBytes);

// True when a regular file (or a link to one) stands at the path: a file that a replacement would
// replace, and that a message about a failed write says is kept. False on any error.
bool IsRegularFile(const std::filesystem::path& path);

// True when the file exists and its owner has taken away its write permission: the user made it
// read-only, and ReplaceFileAtomically leaves it alone.
bool IsReadOnlyFile(const std::filesystem::path& path);

// Writes the bytes to a temporary file in the same folder, flushes it to disk and renames it over
// the file (through a symbolic link to its target). An existing file keeps its permissions; one that
// its owner made read-only is not replaced (a rename would not ask), nor is anything that is not a
// regular file (a device, pipe or folder). On any failure the old file is untouched, the temporary
// file is removed and false is returned, with errno saying why.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The same for a writer that makes the new contents itself, for files written piece by piece:
// write gets the path of the temporary file (created empty beside the file) and returns whether
// everything reached it; only then is the file replaced. On any failure the old file is untouched.
bool ReplaceFileAtomically(const std::filesystem::path& path,
                           const std::function<bool(const std::filesystem::path& temporary)>& write);
// The same with the temporary file open as a text stream; a write error on the stream or its
// close fails the replacement too.
bool ReplaceFileThroughStream(const std::filesystem::path& path,
                              const std::function<bool(std::FILE* file)>& write);

// What an interrupted ReplaceFileAtomically leaves beside a file: "<name>.XXXXXX", the six
// characters mkstemp chose. RemoveStaleTemporaries removes those of the named file that are
// regular files of this user and older than kStaleTemporaryAge, so that a replacement another
// program is making at this moment is left alone. Returns how many were removed.
inline constexpr std::chrono::seconds kStaleTemporaryAge{60};
int RemoveStaleTemporaries(const std::filesystem::path& path);

// Holds the write lock of one file for its lifetime: a mutex per path inside the process and an
// advisory lock on a lock file in the per-user runtime folder across processes (nothing is added
// next to the file itself). Blocks until the lock is held.
class FileLock
{
public:
    explicit FileLock(const std::filesystem::path& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace platform
