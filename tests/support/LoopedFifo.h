// A named pipe that gives its bytes over and over for as long as anything reads it: the input of an
// ALSA `file` device that never runs out, however slowly a loaded machine goes through a test (a
// plain file of some seconds ends, and the device then reads silence). Each reader that opens the
// pipe goes on where the last one stopped, so the bytes should hold whole periods of the signal
// (and whole frames).
//
// Threads: a writer thread of its own, which never blocks for long: it waits for a reader and for
// room in the pipe in steps of 10 ms and 100 ms, and ends within one step when the object goes.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace testsupport
{

class LoopedFifo
{
public:
    // Makes the pipe at `path` (replacing a file there) and starts giving `bytes`.
    LoopedFifo(std::filesystem::path path, std::string bytes);
    ~LoopedFifo();
    LoopedFifo(const LoopedFifo&) = delete;
    LoopedFifo& operator=(const LoopedFifo&) = delete;

    // False when the pipe could not be made.
    bool Ok() const { return m_bOk; }

private:
    void Run();

    std::filesystem::path m_path;
    std::string m_bytes;
    bool m_bOk = false;
    std::atomic<bool> m_bStop{false};
    std::thread m_writer;
};

}  // namespace testsupport
