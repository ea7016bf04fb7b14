// A JACK client that holds the server's graph on request: its process callback waits while held, and
// the server switches to a changed wiring only after a cycle in which every client has finished (or
// after the server's client timeout). Until Release every client reads the wiring as it was, as on a
// machine so loaded that the server's cycles fall behind.
//
// Threads: Open, Hold and Release on the test's thread; the callback on JACK's process thread, which
// it blocks on purpose.
#pragma once

#include <condition_variable>
#include <mutex>

struct _jack_client;

namespace testsupport
{

class JackGraphHold
{
public:
    JackGraphHold() = default;
    ~JackGraphHold();
    JackGraphHold(const JackGraphHold&) = delete;
    JackGraphHold& operator=(const JackGraphHold&) = delete;

    // A client "hold-<pid>" on the server JACK_DEFAULT_SERVER names, activated.
    bool Open();
    // Returns once a process cycle waits in the callback; false when none does within five seconds.
    bool Hold();
    void Release();

private:
    static int Process(unsigned frames, void* self);

    _jack_client* m_client = nullptr;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    int m_holds = 0;  // cycles that have begun to wait
};

}  // namespace testsupport
