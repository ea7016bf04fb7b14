// Waits until a JACK server runs the graph as it stands now. jack_connect and jack_disconnect return
// once the server has taken a change, but every client reads the graph the server last switched to,
// and the server switches only at the start of a process cycle whose predecessor has finished: until
// then a client reads the wiring as it was, for a period or, on a loaded machine or behind a slow
// client, for many. The barrier changes a connection between two ports of its own and waits until
// that change shows. The server takes requests one after another and switches to everything it has
// taken at once, so each change any client made before Wait shows after it.
#pragma once

struct _jack_client;
struct _jack_port;

namespace testsupport
{

class JackGraphBarrier
{
public:
    // Registers the ports "sync_out" and "sync_in" on `client`, which must be active when Wait runs.
    explicit JackGraphBarrier(_jack_client* client);
    JackGraphBarrier(const JackGraphBarrier&) = delete;
    JackGraphBarrier& operator=(const JackGraphBarrier&) = delete;

    // False when the ports are missing, the server refuses the change, or it does not show within
    // `seconds`.
    bool Wait(double seconds = 5.0);

private:
    _jack_client* m_client = nullptr;
    _jack_port* m_out = nullptr;
    _jack_port* m_in = nullptr;
};

}  // namespace testsupport
