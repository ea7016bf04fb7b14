// A JACK server of its own for a test: `jackd --no-realtime -n <unique> -d dummy -r <rate>` (or `-R`
// after UseRealtime, as a user runs it; where the system refuses real-time scheduling, jackd goes on
// without), with JACK_DEFAULT_SERVER pointing every client of this process at it. Start returns false (with
// the reason) when jackd is missing or does not come up; tests then skip. Start also gives the
// program's short name, after which the JACK driver names its client, the process id (see
// JackClientName).
#pragma once

#include <string>

#include <sys/types.h>

class JackServer
{
public:
    JackServer() = default;
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    bool Start(int sampleRate = 48000, int period = 256) { return Start(sampleRate, period, 0); }
    // With `ports` capture and playback ports (0: the dummy back-end's default of two each).
    bool Start(int sampleRate, int period, int ports);
    // Starts the server again after Stop or Kill, under its name with the last Start's rate, period
    // and ports, as a user starts it again: a program started before finds it.
    bool Restart();
    // Changes the running server's period, as jack_bufsize or a patchbay does; false when it does not.
    bool SetPeriod(int frames);
    void Stop();
    // The next Start runs the server, and so its clients' process threads, with real-time scheduling.
    void UseRealtime() { m_realtime = true; }
    // The next Start lets a client take up to `ms` in its process callback before the server runs
    // the next graph without it (jackd's own default is 500 ms).
    void SetClientTimeout(int ms) { m_clientTimeoutMs = ms; }
    // The server dies as a crash ends it (SIGKILL to the process this object started), without
    // a word to its clients; JACK_DEFAULT_SERVER stays set, so a client opened later finds no server.
    void Kill();
    const std::string& Name() const { return m_name; }
    // The server's process id, -1 while none runs.
    pid_t Pid() const { return m_pid; }
    const std::string& Error() const { return m_error; }

private:
    // Runs jackd under m_name with the kept rate, period and ports.
    bool Run();

    pid_t m_pid = -1;
    int m_sampleRate = 48000;
    int m_period = 256;
    int m_ports = 0;
    bool m_realtime = false;
    int m_clientTimeoutMs = 0;
    std::string m_name;
    std::string m_error;
};

namespace testsupport
{

// A name for a JACK client of this process: `base` and the process id. The JACK library puts a
// client's notification socket at /dev/shm/jack_<client>_<uid>_0, named after the client alone and
// not its server, so two test processes whose clients share a name, each on a server of its own,
// take each other's socket: the later bind removes the earlier one's, and a server then refuses
// the client ("Cannot open <name> client") or loses its notifications.
std::string JackClientName(const std::string& base);

}  // namespace testsupport
