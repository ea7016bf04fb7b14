#include "tests/support/JackGraphBarrier.h"

#include <jack/jack.h>

#include <chrono>
#include <thread>

namespace testsupport
{

JackGraphBarrier::JackGraphBarrier(jack_client_t* client) : m_client(client)
{
    if (!m_client)
        return;
    m_out = jack_port_register(m_client, "sync_out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    m_in = jack_port_register(m_client, "sync_in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
}

bool JackGraphBarrier::Wait(double seconds)
{
    if (!m_client || !m_out || !m_in)
        return false;
    const char* out = jack_port_name(m_out);
    const char* in = jack_port_name(m_in);
    const bool wanted = !jack_port_connected_to(m_out, in);
    if ((wanted ? jack_connect(m_client, out, in) : jack_disconnect(m_client, out, in)) != 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while ((jack_port_connected_to(m_out, in) != 0) != wanted)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testsupport
