#include "platform/asio/JackDriver.h"

#include "platform/Debug.h"

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <errno.h>

namespace
{

std::mutex g_nameLock;
std::string g_clientName;

std::string ClientName()
{
    std::lock_guard lock(g_nameLock);
    if (!g_clientName.empty())
        return g_clientName;
    return program_invocation_short_name ? program_invocation_short_name : "Tessarin";
}

std::vector<std::string> PhysicalPorts(jack_client_t* client, unsigned long flags)
{
    std::vector<std::string> names;
    if (const char** ports =
            jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | flags))
    {
        for (const char** p = ports; *p; ++p)
            names.emplace_back(*p);
        jack_free(ports);
    }
    return names;
}

// JACK's own messages (a missing server is an expected case) go to the debug output, not stderr.
void ReportJackText(const char* text)
{
    platform::DebugOutput("JACK: %s\n", text);
}

// The wiring of the program's ports as it stood when streaming last stopped, by port name ("in_1",
// "out_2"): deactivating a client or dropping its ports loses its connections, and a patchbay's
// wiring must come back at the next start. A port named here was wired before and is never
// connected to the physical ports again. Control thread only; kept for the whole process, so that
// a new driver object (another input mode and back) finds it too.
std::map<std::string, std::vector<std::string>>& RememberedWiring()
{
    static std::map<std::string, std::vector<std::string>> wiring;
    return wiring;
}

// The graph a client reads: the one the server last switched to, at the start of a cycle.
std::vector<std::string> GraphPeers(jack_port_t* port)
{
    std::vector<std::string> peers;
    if (const char** connections = jack_port_get_connections(port))
    {
        for (const char** c = connections; *c; ++c)
            peers.emplace_back(*c);
        jack_free(connections);
    }
    return peers;
}

// A request sent to the server on a thread of its own, whose waiter may give up on it (after
// kServerAnswerLimit). A client that such a request leaves behind once its late answer comes is
// closed by that thread: the driver has left it, and it would keep its name and ports in the
// server's graph.
struct LateAnswer
{
    std::mutex lock;
    std::condition_variable answer;
    bool answered = false;
    bool abandoned = false;

    // The request's thread: true when the waiter gave up on it (the thread then closes the client).
    bool Answer()
    {
        std::lock_guard hold(lock);
        answered = true;
        answer.notify_all();
        return abandoned;
    }
    // The waiter: false when the answer came after all.
    bool Abandon()
    {
        std::lock_guard hold(lock);
        abandoned = !answered;
        return abandoned;
    }
    bool Answered()
    {
        std::lock_guard hold(lock);
        return answered;
    }
};

// The last client open the server left unanswered (any driver object of the process).
std::mutex g_unansweredLock;
std::shared_ptr<LateAnswer> g_unansweredOpen;

// Whether an open the server has not answered yet is still waiting: the server has not come back.
bool OpenStillUnanswered()
{
    std::lock_guard lock(g_unansweredLock);
    if (g_unansweredOpen && g_unansweredOpen->Answered())
        g_unansweredOpen.reset();
    return g_unansweredOpen != nullptr;
}

// The driver objects that exist: a client left to a server that did not answer may still call back
// after its driver has gone (JACK's notification thread only; the process thread never takes it).
std::mutex g_liveLock;
std::set<const void*> g_liveDrivers;

int PortCount(std::size_t physical)
{
    return std::clamp(static_cast<int>(physical), CAsioJackDriver::kMinPorts, 64);
}

}  // namespace

CAsioJackDriver::CAsioJackDriver()
{
    std::lock_guard lock(g_liveLock);
    g_liveDrivers.insert(this);
}

CAsioJackDriver::~CAsioJackDriver()
{
    Close();
    std::lock_guard lock(g_liveLock);
    g_liveDrivers.erase(this);
}

void CAsioJackDriver::SetClientName(const std::string& name)
{
    std::lock_guard lock(g_nameLock);
    g_clientName = name;
}

std::string CAsioJackDriver::GetClientName() const
{
    return m_client ? jack_get_client_name(m_client) : std::string();
}

bool CAsioJackDriver::Init(void* /*systemHandle*/)
{
    if (m_client)
        return true;
    jack_set_error_function(&ReportJackText);
    jack_set_info_function(&ReportJackText);
    if (!OpenClient())
        return false;
    m_capturePorts = PhysicalPorts(m_client, JackPortIsOutput);
    m_playbackPorts = PhysicalPorts(m_client, JackPortIsInput);
    jack_set_process_callback(m_client, &CAsioJackDriver::Process, this);
    jack_set_port_connect_callback(m_client, &CAsioJackDriver::OnPortConnect, this);
    jack_set_buffer_size_callback(m_client, &CAsioJackDriver::OnBufferSize, this);
    jack_on_info_shutdown(
        m_client, [](jack_status_t, const char* reason, void* self) { OnShutdown(reason, self); }, this);
    m_serverGone.store(false);
    m_serverSilent = false;
    return true;
}

bool CAsioJackDriver::OpenClient()
{
    if (OpenStillUnanswered())
    {
        m_error = kServerSilentMessage;
        return false;
    }
    struct Open
    {
        LateAnswer late;
        jack_client_t* client = nullptr;
        jack_status_t status{};
    };
    auto open = std::make_shared<Open>();
    std::thread(
        [open, name = ClientName()]
        {
            jack_status_t status{};
            jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
            {
                std::lock_guard lock(open->late.lock);
                open->client = client;
                open->status = status;
            }
            if (open->late.Answer() && client)
                jack_client_close(client);
        })
        .detach();
    {
        std::unique_lock lock(open->late.lock);
        open->late.answer.wait_for(lock, kServerAnswerLimit, [&] { return open->late.answered; });
    }
    if (open->late.Abandon())
    {
        platform::DebugOutput("JACK: the server does not answer the client's open\n");
        std::lock_guard unanswered(g_unansweredLock);
        g_unansweredOpen = std::shared_ptr<LateAnswer>(open, &open->late);
        m_error = kServerSilentMessage;
        return false;
    }
    m_client = open->client;
    if (!m_client)
    {
        m_error = (open->status & JackServerFailed) || (open->status & JackServerError)
                      ? kNoServerMessage
                      : "the JACK server refused the client";
        return false;
    }
    return true;
}

void CAsioJackDriver::OnShutdown(const char* reason, void* self)
{
    platform::DebugOutput("JACK: the server shut the client down: %s\n", reason ? reason : "");
    std::lock_guard lock(g_liveLock);
    if (g_liveDrivers.contains(self))
        static_cast<CAsioJackDriver*>(self)->TellServerGone(kServerGoneMessage);
}

void CAsioJackDriver::TellServerGone(const char* reason)
{
    if (m_serverGone.exchange(true))
        return;
    if (m_callbacks.asioMessage)
        m_callbacks.asioMessage(asio::message::kResetRequest, 0, const_cast<char*>(reason), nullptr);
}

template <typename Result>
std::optional<Result> CAsioJackDriver::AnswerInTime(std::function<Result(jack_client_t*)> request,
                                                    bool closesClient)
{
    // The thread owns what it needs: a request the server never answers outlives this object.
    auto late = std::make_shared<LateAnswer>();
    std::packaged_task<Result()> task(
        [client = m_client, request = std::move(request), late, closesClient]
        {
            Result result = request(client);
            if (late->Answer() && !closesClient)
                jack_client_close(client);
            return result;
        });
    std::future<Result> answer = task.get_future();
    std::thread(std::move(task)).detach();
    if (answer.wait_for(kServerAnswerLimit) == std::future_status::ready || !late->Abandon())
        return answer.get();
    platform::DebugOutput("JACK: the server does not answer\n");
    m_serverSilent = true;
    m_error = kServerSilentMessage;
    TellServerGone(kServerSilentMessage);
    return std::nullopt;
}

void CAsioJackDriver::OnPortConnect(std::uint32_t a, std::uint32_t b, int connected, void* self)
{
    std::lock_guard lock(g_liveLock);
    if (!g_liveDrivers.contains(self))
        return;
    auto& driver = *static_cast<CAsioJackDriver*>(self);
    jack_port_t* first = jack_port_by_id(driver.m_client, a);
    jack_port_t* second = jack_port_by_id(driver.m_client, b);
    if (!first || !second)
        return;
    if (jack_port_is_mine(driver.m_client, first))
        driver.NotePeer(jack_port_short_name(first), jack_port_name(second), connected != 0);
    if (jack_port_is_mine(driver.m_client, second))
        driver.NotePeer(jack_port_short_name(second), jack_port_name(first), connected != 0);
}

void CAsioJackDriver::NotePeer(const std::string& port, const std::string& peer, bool connected)
{
    std::lock_guard lock(m_wiringLock);
    std::vector<std::string>& peers = m_wiring[port];
    const auto at = std::find(peers.begin(), peers.end(), peer);
    if (connected && at == peers.end())
        peers.push_back(peer);
    else if (!connected && at != peers.end())
        peers.erase(at);
}

std::vector<std::string> CAsioJackDriver::PeersOf(const std::string& port)
{
    std::lock_guard lock(m_wiringLock);
    const auto found = m_wiring.find(port);
    return found != m_wiring.end() ? found->second : std::vector<std::string>();
}

void CAsioJackDriver::Wire(const Buffer& buffer, const std::string& peer)
{
    // Noted before the server hears of it: its notification may come only after a Stop that
    // follows at once, and a patchbay's removal of the new connection is noted after this.
    const std::string port = jack_port_short_name(buffer.port);
    NotePeer(port, peer, true);
    const std::string own = jack_port_name(buffer.port);
    const std::string source = buffer.input ? peer : own;
    const std::string destination = buffer.input ? own : peer;
    const std::optional<int> result =
        AnswerInTime<int>([source, destination](jack_client_t* client)
                          { return jack_connect(client, source.c_str(), destination.c_str()); });
    if (!result || (*result != 0 && *result != EEXIST))
        NotePeer(port, peer, false);
}

void CAsioJackDriver::Close()
{
    if (!m_client)
        return;
    Stop();
    DisposeBuffers();
    // A client whose server does not answer is left to it: closing it would wait for ever. Its
    // notifications, should the server answer again, no longer reach this object.
    if (m_serverSilent)
    {
        std::lock_guard lock(g_liveLock);
        g_liveDrivers.erase(this);
    }
    else
        (void)AnswerInTime<int>(&jack_client_close, true);
    m_client = nullptr;
}

int CAsioJackDriver::Start()
{
    if (!m_client || m_buffers.empty())
        return asio::kInvalidMode;
    if (m_serverGone.load())
        return asio::kHardwareFailure;
    if (m_active)
        return asio::kOk;
    m_half = 0;
    m_periodTold.store(false);
    const std::optional<int> activated = AnswerInTime<int>(&jack_activate);
    if (!activated)
        return asio::kHardwareFailure;
    if (*activated != 0)
    {
        m_error = "the JACK server refused to start the client";
        return asio::kHardwareFailure;
    }
    m_active = true;
    Connect();
    // A server that stopped answering while the ports were wired has been told of already.
    return m_serverGone.load() ? asio::kHardwareFailure : asio::kOk;
}

void CAsioJackDriver::Connect()
{
    auto& wiring = RememberedWiring();
    for (const Buffer& buffer : m_buffers)
    {
        if (m_serverGone.load())
            return;
        const std::string port = jack_port_short_name(buffer.port);
        const auto remembered = wiring.find(port);
        if (remembered != wiring.end())
        {
            // The wiring it had; a peer that has gone since is left out.
            for (const std::string& peer : remembered->second)
                Wire(buffer, peer);
            continue;
        }
        // The first start: the physical port of the same number, unless something is wired already.
        if (!PeersOf(port).empty() || !GraphPeers(buffer.port).empty())
            continue;
        const auto index = static_cast<std::size_t>(buffer.channel);
        const std::vector<std::string>& physical = buffer.input ? m_capturePorts : m_playbackPorts;
        if (index < physical.size())
            Wire(buffer, physical[index]);
    }
}

bool CAsioJackDriver::WiringAgrees()
{
    for (const Buffer& buffer : m_buffers)
    {
        std::vector<std::string> noted = PeersOf(jack_port_short_name(buffer.port));
        std::vector<std::string> running = GraphPeers(buffer.port);
        std::sort(noted.begin(), noted.end());
        std::sort(running.begin(), running.end());
        if (noted != running)
            return false;
    }
    return true;
}

void CAsioJackDriver::RememberWiring()
{
    // Both the notifications and the graph lag a fresh change: the first until JACK's notification
    // thread takes it, the second until the server's next cycle. Where they agree, that is the
    // wiring; a server whose cycles have fallen behind is trusted to the notifications.
    const auto deadline = std::chrono::steady_clock::now() + kWiringAgreement;
    while (!WiringAgrees() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto& wiring = RememberedWiring();
    for (const Buffer& buffer : m_buffers)
    {
        const std::string port = jack_port_short_name(buffer.port);
        wiring[port] = PeersOf(port);
    }
}

int CAsioJackDriver::Stop()
{
    if (!m_client)
        return asio::kNotPresent;
    // A dead client has no wiring to read and nothing to deactivate; the wiring remembered before
    // stays for a server that comes back.
    if (m_active && !m_serverGone.load())
    {
        RememberWiring();
        (void)AnswerInTime<int>(&jack_deactivate);
    }
    m_active = false;
    // An inactive client has no connections and hears of none.
    std::lock_guard lock(m_wiringLock);
    m_wiring.clear();
    return asio::kOk;
}

int CAsioJackDriver::GetChannels(int& inputs, int& outputs)
{
    if (!m_client)
        return asio::kNotPresent;
    inputs = PortCount(m_capturePorts.size());
    outputs = PortCount(m_playbackPorts.size());
    return asio::kOk;
}

int CAsioJackDriver::GetLatencies(int& input, int& output)
{
    if (!m_client)
        return asio::kNotPresent;
    input = output = static_cast<int>(jack_get_buffer_size(m_client));
    return asio::kOk;
}

int CAsioJackDriver::GetBufferSize(int& minimum, int& maximum, int& preferred, int& granularity)
{
    if (!m_client)
        return asio::kNotPresent;
    minimum = maximum = preferred = static_cast<int>(jack_get_buffer_size(m_client));
    granularity = 0;
    return asio::kOk;
}

int CAsioJackDriver::CanSampleRate(double rate)
{
    if (!m_client)
        return asio::kNotPresent;
    return rate == static_cast<double>(jack_get_sample_rate(m_client)) ? asio::kOk : asio::kInvalidMode;
}

int CAsioJackDriver::GetSampleRate(double& rate)
{
    if (!m_client)
        return asio::kNotPresent;
    rate = jack_get_sample_rate(m_client);
    return asio::kOk;
}

int CAsioJackDriver::SetSampleRate(double rate)
{
    // The server's rate is the only one there is.
    return CanSampleRate(rate);
}

int CAsioJackDriver::GetClockSources(int& count)
{
    count = 1;
    return m_client ? asio::kOk : asio::kNotPresent;
}

int CAsioJackDriver::GetSamplePosition(std::int64_t& position, std::int64_t& systemTimeNs)
{
    if (!m_client)
        return asio::kNotPresent;
    position = m_position.load(std::memory_order_relaxed);
    systemTimeNs = m_timeNs.load(std::memory_order_relaxed);
    return asio::kOk;
}

int CAsioJackDriver::GetChannelInfo(asio::ChannelInfo& info)
{
    if (!m_client)
        return asio::kNotPresent;
    int inputs = 0;
    int outputs = 0;
    GetChannels(inputs, outputs);
    if (info.channel < 0 || info.channel >= (info.isInput ? inputs : outputs))
        return asio::kInvalidParameter;
    info.isActive = 0;
    for (const Buffer& buffer : m_buffers)
        if (buffer.input == (info.isInput != 0) && buffer.channel == info.channel)
            info.isActive = 1;
    info.channelGroup = 0;
    info.type = asio::sample_type::kFloat32LSB;
    std::snprintf(info.name, sizeof info.name, "%s_%d", info.isInput ? "in" : "out", info.channel + 1);
    return asio::kOk;
}

int CAsioJackDriver::CreateBuffers(asio::BufferInfo* infos, int count, int bufferSize,
                                   const asio::Callbacks& callbacks)
{
    if (!m_client)
        return asio::kNotPresent;
    if (!infos || count < 1 || count > 2 * asio::kMaxChannels || m_active)
        return asio::kInvalidMode;
    if (bufferSize != static_cast<int>(jack_get_buffer_size(m_client)))
        return asio::kInvalidMode;
    DisposeBuffers();
    int inputs = 0;
    int outputs = 0;
    GetChannels(inputs, outputs);
    for (int i = 0; i < count; ++i)
    {
        asio::BufferInfo& info = infos[i];
        info.buffers[0] = info.buffers[1] = nullptr;
        if (info.channelNum < 0 || info.channelNum >= (info.isInput ? inputs : outputs))
        {
            DisposeBuffers();
            return asio::kInvalidParameter;
        }
        Buffer buffer;
        buffer.input = info.isInput != 0;
        buffer.channel = info.channelNum;
        char name[32];
        std::snprintf(name, sizeof name, "%s_%d", buffer.input ? "in" : "out", buffer.channel + 1);
        const unsigned long flags = buffer.input ? JackPortIsInput : JackPortIsOutput;
        const std::optional<jack_port_t*> port = AnswerInTime<jack_port_t*>(
            [portName = std::string(name), flags](jack_client_t* client)
            { return jack_port_register(client, portName.c_str(), JACK_DEFAULT_AUDIO_TYPE, flags, 0); });
        buffer.port = port.value_or(nullptr);
        if (!buffer.port)
        {
            if (port)
                m_error = std::string("the JACK server refused the port ") + name;
            DisposeBuffers();
            return asio::kHardwareFailure;
        }
        buffer.halves = std::make_unique<float[]>(2 * static_cast<std::size_t>(bufferSize));
        info.buffers[0] = buffer.halves.get();
        info.buffers[1] = buffer.halves.get() + bufferSize;
        m_buffers.push_back(std::move(buffer));
    }
    m_bufferSize = bufferSize;
    m_callbacks = callbacks;
    return asio::kOk;
}

int CAsioJackDriver::DisposeBuffers()
{
    if (!m_client)
        return asio::kNotPresent;
    if (m_active)
        Stop();
    for (Buffer& buffer : m_buffers)
        if (buffer.port && !m_serverGone.load())
            (void)AnswerInTime<int>([port = buffer.port](jack_client_t* client)
                                    { return jack_port_unregister(client, port); });
    m_buffers.clear();
    m_callbacks = {};
    return asio::kOk;
}

int CAsioJackDriver::ControlPanel()
{
    return asio::kNotPresent;
}

int CAsioJackDriver::OutputReady()
{
    return asio::kNotPresent;
}

int CAsioJackDriver::OnBufferSize(unsigned frames, void* self)
{
    auto& driver = *static_cast<CAsioJackDriver*>(self);
    const int made = driver.m_bufferSize;
    if (made <= 0 || static_cast<int>(frames) == made || driver.m_serverGone.load() ||
        driver.m_periodTold.exchange(true))
        return 0;
    std::snprintf(driver.m_periodMessage, sizeof driver.m_periodMessage,
                  "the JACK server changed its period from %d to %u frames", made, frames);
    if (driver.m_callbacks.asioMessage)
        driver.m_callbacks.asioMessage(asio::message::kResetRequest, 0, driver.m_periodMessage, nullptr);
    return 0;
}

int CAsioJackDriver::Process(unsigned frames, void* self)
{
    auto& driver = *static_cast<CAsioJackDriver*>(self);
    const int half = driver.m_half;
    const auto n = static_cast<std::size_t>(frames);
    // A period of another size than the buffers were made for (the server changed it, and the host
    // has been told: OnBufferSize) plays silence.
    const bool fits = static_cast<int>(frames) == driver.m_bufferSize;
    for (Buffer& buffer : driver.m_buffers)
        if (buffer.input && fits)
        {
            const auto* port = static_cast<const float*>(jack_port_get_buffer(buffer.port, frames));
            std::memcpy(buffer.halves.get() + half * driver.m_bufferSize, port, n * sizeof(float));
        }
    if (fits)
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        driver.m_timeNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(),
                              std::memory_order_relaxed);
        if (driver.m_callbacks.bufferSwitch)
            driver.m_callbacks.bufferSwitch(half, 1);
        driver.m_position.fetch_add(frames, std::memory_order_relaxed);
    }
    for (Buffer& buffer : driver.m_buffers)
        if (!buffer.input)
        {
            auto* port = static_cast<float*>(jack_port_get_buffer(buffer.port, frames));
            if (fits)
                std::memcpy(port, buffer.halves.get() + half * driver.m_bufferSize, n * sizeof(float));
            else
                std::memset(port, 0, n * sizeof(float));
        }
    driver.m_half = 1 - half;
    return 0;
}
