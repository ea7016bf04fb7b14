#include "tests/support/JackLoopClient.h"

#include "tests/support/JackServer.h"

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace testsupport
{

JackLoopClient::JackLoopClient(Processing processing, std::string name)
    : m_processing(std::move(processing)), m_name(std::move(name))
{
}

JackLoopClient::~JackLoopClient()
{
    if (!m_client)
        return;
    jack_deactivate(m_client);
    jack_client_close(m_client);
}

bool JackLoopClient::Open()
{
    jack_status_t status{};
    m_client = jack_client_open(JackClientName(m_name).c_str(), JackNoStartServer, &status);
    if (!m_client)
        return false;
    m_name = jack_get_client_name(m_client);
    m_in = jack_port_register(m_client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    m_out = jack_port_register(m_client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (!m_in || !m_out)
        return false;
    jack_set_process_callback(m_client, &JackLoopClient::Process, this);
    return jack_activate(m_client) == 0;
}

int JackLoopClient::Process(unsigned frames, void* self)
{
    auto& client = *static_cast<JackLoopClient*>(self);
    const auto* in = static_cast<const float*>(jack_port_get_buffer(client.m_in, frames));
    auto* out = static_cast<float*>(jack_port_get_buffer(client.m_out, frames));
    client.m_processing(in, out, static_cast<int>(frames));
    return 0;
}

std::string JackLoopClient::WaitForHost(double seconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (m_client)
    {
        if (const char** ports =
                jack_get_ports(m_client, ":out_1$", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput))
        {
            std::string host;
            for (const char** p = ports; *p && host.empty(); ++p)
            {
                const std::string name = *p;
                const std::string owner = name.substr(0, name.find(':'));
                if (owner != m_name && owner != "system")
                    host = owner;
            }
            jack_free(ports);
            if (!host.empty())
                return host;
        }
        if (std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

bool JackLoopClient::Wire(const std::string& host) const
{
    return m_client && jack_connect(m_client, (host + ":out_1").c_str(), (m_name + ":in").c_str()) == 0 &&
           jack_connect(m_client, (m_name + ":out").c_str(), (host + ":in_1").c_str()) == 0;
}

std::string JackLoopClient::WireToHost(double seconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;)
    {
        const double left =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        const std::string host = WaitForHost(std::max(left, 0.0));
        if (host.empty())
            return {};
        const std::pair<std::string, std::string> wires[] = {{host + ":out_1", m_name + ":in"},
                                                             {m_name + ":out", host + ":in_1"}};
        bool held = true;
        for (const auto& [from, to] : wires)
            if (!IsConnected(from, to))
            {
                // One the server made already but runs from its next cycle on answers EEXIST.
                jack_connect(m_client, from.c_str(), to.c_str());
                held = false;
            }
        if (held)
            return host;
        if (std::chrono::steady_clock::now() > deadline)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<std::string> PortConnections(jack_client_t* client, const std::string& port)
{
    std::vector<std::string> peers;
    if (!client)
        return peers;
    if (jack_port_t* own = jack_port_by_name(client, port.c_str()))
        if (const char** all = jack_port_get_all_connections(client, own))
        {
            for (const char** p = all; *p; ++p)
                peers.emplace_back(*p);
            jack_free(all);
        }
    return peers;
}

std::vector<std::string> JackLoopClient::ConnectionsOf(const std::string& hostPort) const
{
    return PortConnections(m_client, hostPort);
}

bool JackLoopClient::IsConnected(const std::string& a, const std::string& b) const
{
    if (!m_client)
        return false;
    jack_port_t* port = jack_port_by_name(m_client, a.c_str());
    return port && jack_port_connected_to(port, b.c_str());
}

}  // namespace testsupport
