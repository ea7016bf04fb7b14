// The JACK driver of the ASIO-style host layer: one JACK client per program, with an input port
// "in_N" for each physical capture port and an output port "out_N" for each physical playback port
// (at least 2, at most 64), connected to them in order the first time streaming starts, where
// nothing is wired yet. Afterwards each start restores the wiring the ports had when streaming
// stopped, so that a patchbay's connections survive Stop, Start and a change of input mode. It
// never starts a server. Samples are 32-bit floats at the server's rate; the buffer size is the server's
// period.
//
// The ports' wiring is noted as the driver connects them and as the server's notifications tell of
// other programs' changes. The graph a client reads is the one the server last switched to, at the
// start of a cycle: it lags a patchbay's fresh change by up to a period (by many when cycles fall
// behind), so Stop remembers the noted wiring, once the graph agrees or has had a while to.
//
// Threads: the control operations run on the host's control thread; JACK's process callback is the
// buffer switch: it copies the ports into the input half, calls the host, and copies the output half
// to the ports. It allocates nothing, takes no lock and never waits, and the host it calls must not
// either: a late return is an xrun. Connection notifications arrive on JACK's notification thread and
// update the wiring under m_wiringLock, which the process callback never takes. A server that goes
// away is told to the host once, as a reset request through its message callback (on JACK's thread);
// the host then stops and closes. So is a change of the server's period while the client is active
// ("the JACK server changed its period from 256 to 512 frames"): the buffers no longer fit it.
//
// A server that is there but does not answer (stopped, hung) would hold a control request for
// ever, and with it the program's Start, its Stop and its end. Every request the server must answer
// (opening the client, registering a port, activating, connecting, deactivating, closing) is
// therefore waited for kServerAnswerLimit at most; a server that lets one go unanswered is
// treated as gone (told to the host as a reset request with kServerSilentMessage), and its client
// is left alone from then on: the thread that waits for the late answer closes it, should the
// answer come. An open the server has not answered yet makes a later open fail at once with that
// message. Notifications of a client left so are dropped once its driver object has gone.
#pragma once

#include "platform/asio/AsioDriver.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

class CAsioJackDriver : public CAsioDriver
{
public:
    static constexpr const char* kName = "JACK";
    static constexpr const char* kNoServerMessage = "no JACK server is running";
    static constexpr const char* kServerGoneMessage = "the JACK server has gone away";
    static constexpr const char* kServerSilentMessage = "the JACK server does not answer";
    static constexpr int kMinPorts = 2;
    // How long Stop lets the noted wiring and the server's graph come to agree.
    static constexpr std::chrono::milliseconds kWiringAgreement{1000};
    // How long a request that stops or closes the client waits for the server's answer.
    static constexpr std::chrono::milliseconds kServerAnswerLimit{3000};

    CAsioJackDriver();
    ~CAsioJackDriver() override;
    CAsioJackDriver(const CAsioJackDriver&) = delete;
    CAsioJackDriver& operator=(const CAsioJackDriver&) = delete;

    // The client's name: the program's name unless a program sets another before Init.
    static void SetClientName(const std::string& name);

    bool Init(void* systemHandle) override;
    std::string GetDriverName() const override { return kName; }
    int GetDriverVersion() const override { return 1; }
    std::string GetErrorMessage() const override { return m_error; }
    int Start() override;
    int Stop() override;
    int GetChannels(int& inputs, int& outputs) override;
    int GetLatencies(int& input, int& output) override;
    int GetBufferSize(int& minimum, int& maximum, int& preferred, int& granularity) override;
    int CanSampleRate(double rate) override;
    int GetSampleRate(double& rate) override;
    int SetSampleRate(double rate) override;
    int GetClockSources(int& count) override;
    int GetSamplePosition(std::int64_t& position, std::int64_t& systemTimeNs) override;
    int GetChannelInfo(asio::ChannelInfo& info) override;
    int CreateBuffers(asio::BufferInfo* infos, int count, int bufferSize,
                      const asio::Callbacks& callbacks) override;
    int DisposeBuffers() override;
    int ControlPanel() override;
    int OutputReady() override;

    // The client's name as the server knows it (empty before Init).
    std::string GetClientName() const;

private:
    struct Buffer
    {
        bool input = false;
        int channel = 0;
        _jack_port* port = nullptr;
        std::unique_ptr<float[]> halves;  // two halves of m_bufferSize floats
    };
    static int Process(unsigned frames, void* self);
    // The server's period is now `frames` (JACK's own thread): buffers made for another period
    // play silence, so the host hears a reset request that tells the change, once while the client
    // is active, and opens the device again to go on.
    static int OnBufferSize(unsigned frames, void* self);
    // The server went away (JACK's own thread): the client is dead; the host hears a reset request
    // with kServerGoneMessage, and later operations leave the dead client alone.
    static void OnShutdown(const char* reason, void* self);
    // A connection of any two ports made (connected != 0) or removed (JACK's notification thread).
    static void OnPortConnect(std::uint32_t a, std::uint32_t b, int connected, void* self);
    void Connect();
    // Connects one of the ports to a peer (a full port name); a refusal leaves it unwired.
    void Wire(const Buffer& buffer, const std::string& peer);
    // Keeps every port's connections for the next Connect (before the client deactivates).
    void RememberWiring();
    // Whether the noted wiring is the one the graph the server runs shows.
    bool WiringAgrees();
    // Notes a peer of one of the ports (a short port name) wired or unwired (any thread).
    void NotePeer(const std::string& port, const std::string& peer, bool connected);
    // The peers of one of the ports, as noted so far.
    std::vector<std::string> PeersOf(const std::string& port);
    // Sends a request to the server that the server must answer (the client is its argument) and
    // waits for the answer at most kServerAnswerLimit: the request's result, or nothing when it
    // did not come; the server then counts as gone and the host hears so once, and the request is
    // left to finish (or not) on a thread of its own, which closes the client (unless the request
    // closes it itself) should the answer come after all.
    template <typename Result>
    std::optional<Result> AnswerInTime(std::function<Result(_jack_client*)> request,
                                       bool closesClient = false);
    // Opens the client, waiting for the server's answer at most kServerAnswerLimit (Init).
    bool OpenClient();
    // The server went away or stopped answering: the host hears a reset request with the reason,
    // once.
    void TellServerGone(const char* reason);
    void Close();

    _jack_client* m_client = nullptr;
    std::string m_error;
    std::vector<std::string> m_capturePorts;
    std::vector<std::string> m_playbackPorts;
    std::vector<Buffer> m_buffers;
    asio::Callbacks m_callbacks;
    int m_bufferSize = 0;
    int m_half = 0;  // process thread only
    bool m_active = false;
    std::atomic<bool> m_serverGone{false};
    // A change of the server's period has been told since the client was activated, and the text
    // told (it lives while the host reads it).
    std::atomic<bool> m_periodTold{false};
    char m_periodMessage[96] = {};
    // The server let a request go unanswered: the client is left as it is, never closed.
    bool m_serverSilent = false;
    std::atomic<std::int64_t> m_position{0};
    std::atomic<std::int64_t> m_timeNs{0};
    // The ports' connections by short port name ("in_1"): those the driver makes and those the
    // server's notifications tell since the client activated. Control thread and notification
    // thread, under the lock.
    std::mutex m_wiringLock;
    std::map<std::string, std::vector<std::string>> m_wiring;
};
