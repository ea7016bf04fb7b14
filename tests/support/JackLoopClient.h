// A device under test inside a JACK server: a client of its own ("dut" unless named, and the
// process id: see JackClientName) with one input
// "in" and one output "out" that passes every period through a processing of the test's choosing
// (the same signature as the in-process device's stages), in JACK's process thread. Wire() patches
// it into a measuring program's loop as a patchbay would: the program's out_1 to "in", "out" to the
// program's in_1.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

namespace testsupport
{

// The ports the port named `port` ("client:port") is connected to in the graph the server runs, as
// `client` reads them; empty when there is no such port.
std::vector<std::string> PortConnections(_jack_client* client, const std::string& port);

class JackLoopClient
{
public:
    using Processing = std::function<void(const float* in, float* out, int frames)>;

    explicit JackLoopClient(Processing processing, std::string name = "dut");
    ~JackLoopClient();
    JackLoopClient(const JackLoopClient&) = delete;
    JackLoopClient& operator=(const JackLoopClient&) = delete;

    // Registers the ports and activates the client on the server JACK_DEFAULT_SERVER names.
    bool Open();
    // The name of the client that owns a port ending in ":out_1" other than this one (the measuring
    // program), once one exists; empty after `seconds`.
    std::string WaitForHost(double seconds = 5.0) const;
    // host:out_1 -> in, out -> host:in_1 (and whatever else the host's ports had stays).
    bool Wire(const std::string& host) const;
    // WaitForHost and Wire, tried again until both connections hold in the graph the server runs:
    // a program's ports are listed from their registration on but take connections only once its
    // client is active, and a program that restarts its stream drops them for a while. The host,
    // or empty when they do not hold within `seconds`.
    std::string WireToHost(double seconds) const;
    // The ports the host's port (for example "in_1") is connected to now.
    std::vector<std::string> ConnectionsOf(const std::string& hostPort) const;
    bool IsConnected(const std::string& a, const std::string& b) const;
    const std::string& Name() const { return m_name; }

private:
    static int Process(unsigned frames, void* self);

    Processing m_processing;
    std::string m_name;
    _jack_client* m_client = nullptr;
    _jack_port* m_in = nullptr;
    _jack_port* m_out = nullptr;
};

}  // namespace testsupport
