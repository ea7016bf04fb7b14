#include "tests/support/JackServer.h"

#include "tests/support/JackRegistry.h"

#include <jack/jack.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

constexpr char kShmFolder[] = "/dev/shm";
constexpr char kNamePrefix[] = "tessarin_test_";

// Where `program` is on the PATH; empty when it is nowhere. Looked up before forking, so that the
// child only calls what is safe between fork and exec.
std::string FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();)
    {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Runs `path` with its output thrown away, as a child that the kernel kills (SIGKILL) when the
// thread that forked it ends: a server then ends with its test process however that ends (exit()
// or _exit() without Stop, a crash, SIGKILL, CTest's time limit), where a server that outlives its
// test keeps a place of the JACK registry's eight for good.
pid_t ForkBound(const std::string& path, const std::vector<char*>& argv)
{
    const pid_t parent = getpid();
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = fork();
    if (pid == 0)
    {
        // A parent that died before the request was made has its child adopted already.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
            _exit(127);
        if (quiet >= 0)
        {
            dup2(quiet, 1);
            dup2(quiet, 2);
        }
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    if (quiet >= 0)
        close(quiet);
    return pid;
}

// The main thread ends only with the process: a server forked on it lasts as long as its test.
bool OnMainThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

// Runs `work` on a thread that lasts as long as the process: a server forked by a thread that
// ends before its test does would die with that thread.
pid_t OnLastingThread(const std::function<pid_t()>& work)
{
    struct Lasting
    {
        std::mutex lock;
        std::condition_variable wake;
        std::function<void()> task;
    };
    // Never freed: its thread waits on it until the process ends.
    static Lasting* const lasting = []
    {
        auto* state = new Lasting;
        std::thread(
            [state]
            {
                std::unique_lock lock(state->lock);
                for (;;)
                {
                    state->wake.wait(lock, [state] { return static_cast<bool>(state->task); });
                    state->task();
                    state->task = nullptr;
                    state->wake.notify_all();
                }
            })
            .detach();
        return state;
    }();
    std::packaged_task<pid_t()> task(work);
    std::future<pid_t> result = task.get_future();
    {
        std::unique_lock lock(lasting->lock);
        lasting->wake.wait(lock, [] { return !lasting->task; });
        lasting->task = [&task] { task(); };
        lasting->wake.notify_all();
    }
    return result.get();
}

// Whether a server still listens on its socket (jack_<server>_<uid>_0).
bool Listens(const std::string& server)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path =
        std::string(kShmFolder) + "/jack_" + server + "_" + std::to_string(getuid()) + "_0";
    if (path.size() >= sizeof address.sun_path)
        return true;
    path.copy(address.sun_path, path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    const bool refused = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
                         (errno == ECONNREFUSED || errno == ENOENT);
    close(fd);
    return !refused;
}

// What a server that died without ending leaves in /dev/shm: its semaphores
// ("jack_sem.<uid>_<server>_<client>") and its sockets ("jack_<server>_<uid>_<n>").
void RemoveServerFiles(const std::string& server)
{
    const std::string uid = std::to_string(getuid());
    const std::string semaphores = "jack_sem." + uid + "_" + server + "_";
    const std::string sockets = "jack_" + server + "_" + uid + "_";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kShmFolder, error))
    {
        const std::string file = entry.path().filename().string();
        if (file.rfind(semaphores, 0) == 0 || file.rfind(sockets, 0) == 0)
            std::filesystem::remove(entry.path(), error);
    }
}

// Removes the files of the tests' servers whose test process is gone and that no longer listen
// (killed, or killed with their test process).
void RemoveFilesOfDeadServers()
{
    const std::string uid = std::to_string(getuid());
    std::map<std::string, pid_t> servers;  // name, its test process
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kShmFolder, error))
    {
        const std::string file = entry.path().filename().string();
        std::size_t at = 0;
        for (const std::string& lead :
             {"jack_sem." + uid + "_" + kNamePrefix, "jack_" + std::string(kNamePrefix)})
            if (file.rfind(lead, 0) == 0)
                at = lead.size();
        // <test pid>_<serial>
        const std::size_t pidEnd = file.find('_', at);
        if (at == 0 || pidEnd == std::string::npos || pidEnd == at)
            continue;
        const std::size_t serialEnd = file.find('_', pidEnd + 1);
        if (serialEnd == std::string::npos || serialEnd == pidEnd + 1)
            continue;
        const std::string pid = file.substr(at, pidEnd - at);
        const std::string serial = file.substr(pidEnd + 1, serialEnd - pidEnd - 1);
        if (pid.find_first_not_of("0123456789") != std::string::npos ||
            serial.find_first_not_of("0123456789") != std::string::npos)
            continue;
        servers[kNamePrefix + pid + "_" + serial] = static_cast<pid_t>(std::stol(pid));
    }
    for (const auto& [server, test] : servers)
        if (kill(test, 0) != 0 && errno == ESRCH && !Listens(server))
            RemoveServerFiles(server);
}

}  // namespace

JackServer::~JackServer()
{
    Stop();
}

bool JackServer::Start(int sampleRate, int period, int ports)
{
    // Servers that died before (killed tests, killed servers) must not fill the registry's places.
    (void)testsupport::ClearDeadJackServers();
    RemoveFilesOfDeadServers();
    static int serial = 0;
    m_name = kNamePrefix + std::to_string(getpid()) + "_" + std::to_string(++serial);
    m_sampleRate = sampleRate;
    m_period = period;
    m_ports = ports;
    return Run();
}

bool JackServer::Restart()
{
    if (m_name.empty())
    {
        m_error = "the server was never started";
        return false;
    }
    Stop();
    (void)testsupport::ClearDeadJackServers();
    RemoveFilesOfDeadServers();
    return Run();
}

bool JackServer::Run()
{
    const std::string rate = std::to_string(m_sampleRate);
    const std::string frames = std::to_string(m_period);
    std::vector<std::string> args = {"jackd", m_realtime ? "-R" : "--no-realtime", "-n", m_name};
    if (m_clientTimeoutMs > 0)
    {
        args.emplace_back("-t");
        args.push_back(std::to_string(m_clientTimeoutMs));
    }
    args.insert(args.end(), {"-d", "dummy", "-r", rate, "-p", frames});
    if (m_ports > 0)
        for (const char* option : {"-C", "-P"})
        {
            args.emplace_back(option);
            args.push_back(std::to_string(m_ports));
        }
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string jackd = FindOnPath("jackd");
    const auto spawn = [&] { return ForkBound(jackd, argv); };
    m_pid = jackd.empty() ? -1 : OnMainThread() ? spawn() : OnLastingThread(spawn);
    if (m_pid <= 0)
    {
        m_pid = -1;
        m_error = "jackd cannot be started (is the jackd2 package installed?)";
        return false;
    }
    setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    // The JACK driver names its client after the program, in the engine's input plug-in too (a
    // module with its own copy of the driver): the process's short name carries the process id.
    static std::string program = testsupport::JackClientName(program_invocation_short_name);
    program_invocation_short_name = program.data();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        {
            m_pid = -1;
            m_error = "jackd exited at once";
            return false;
        }
        jack_status_t jackStatus{};
        if (jack_client_t* probe = jack_client_open(testsupport::JackClientName("probe").c_str(),
                                                    JackNoStartServer, &jackStatus))
        {
            jack_client_close(probe);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_error = "jackd did not come up within 10 s";
    Stop();
    return false;
}

bool JackServer::SetPeriod(int frames)
{
    jack_status_t status{};
    jack_client_t* client =
        jack_client_open(testsupport::JackClientName("period").c_str(), JackNoStartServer, &status);
    if (client == nullptr)
        return false;
    const bool changed = jack_set_buffer_size(client, static_cast<jack_nframes_t>(frames)) == 0;
    jack_client_close(client);
    if (changed)
        m_period = frames;
    return changed;
}

void JackServer::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i)
    {
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        {
            m_pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (m_pid > 0)
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    unsetenv("JACK_DEFAULT_SERVER");
}

void JackServer::Kill()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    RemoveServerFiles(m_name);
}

namespace testsupport
{

std::string JackClientName(const std::string& base)
{
    return base + "-" + std::to_string(getpid());
}

}  // namespace testsupport
