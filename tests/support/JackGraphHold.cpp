#include "tests/support/JackGraphHold.h"

#include "tests/support/JackServer.h"

#include <jack/jack.h>

#include <chrono>

namespace testsupport
{

namespace
{

// Longer than any test holds the graph: a test that fails while holding does not hang the server.
constexpr auto kLongestHold = std::chrono::seconds(10);

}  // namespace

JackGraphHold::~JackGraphHold()
{
    Release();
    if (!m_client)
        return;
    jack_deactivate(m_client);
    jack_client_close(m_client);
}

bool JackGraphHold::Open()
{
    jack_status_t status{};
    m_client = jack_client_open(JackClientName("hold").c_str(), JackNoStartServer, &status);
    if (!m_client)
        return false;
    jack_set_process_callback(m_client, &JackGraphHold::Process, this);
    return jack_activate(m_client) == 0;
}

bool JackGraphHold::Hold()
{
    std::unique_lock lock(m_lock);
    m_held = true;
    // A cycle that starts waiting from now on: one held before may be just about to return.
    const int holds = m_holds;
    return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_holds > holds; });
}

void JackGraphHold::Release()
{
    {
        std::lock_guard lock(m_lock);
        m_held = false;
    }
    m_changed.notify_all();
}

int JackGraphHold::Process(unsigned /*frames*/, void* self)
{
    auto& hold = *static_cast<JackGraphHold*>(self);
    std::unique_lock lock(hold.m_lock);
    if (!hold.m_held)
        return 0;
    ++hold.m_holds;
    hold.m_changed.notify_all();
    hold.m_changed.wait_for(lock, kLongestHold, [&] { return !hold.m_held; });
    return 0;
}

}  // namespace testsupport
