// The CPU time the program uses on a desktop: started in a home of its own with its one measurement
// window, let settle for 10 s (a loaded machine takes that long to start it), then its CPU time and its
// threads' context switches read from /proc over 30 s. BM_IdleProgramCpu leaves the measurement stopped;
// BM_LiveSpectrumCpu has the window measure a 4096-point spectrum at 48 kHz from ALSA's default device, a
// `file` device over the `null` device that captures a tone from a raw file (the program paces such a device
// in real time), started by the window's remote commands as another program would. Reported as the counters
// "core_percent" (per cent of one core), "window_wakeups_per_s" (the window thread's voluntary switches: each
// is one sleep ended by a timer, an event or a wake-up call) and "all_wakeups_per_s" (every thread's). Run it
// under a display (xvfb-run). The program runs on a desktop with a window manager, as a person's does: where
// `openbox` is there (the desktop tests need it) the benchmark starts it on the display first
// ("window_manager" 1). Without one the toolkit asks the X server at every frame it paints whether a window
// manager has come, a round trip that no desktop pays (about 3 % of the program's time with a live spectrum).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Ipc.h"

extern char** environ;

namespace
{

long long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    const std::vector<std::string> values((std::istream_iterator<std::string>(fields)),
                                          std::istream_iterator<std::string>());
    if (values.size() < 13)
        return -1;
    return std::stoll(values[11]) + std::stoll(values[12]);
}

// Voluntary context switches of one thread of the process (the window thread: tid == pid), or of
// all its threads; -1 when unreadable.
long long SwitchesOf(const std::string& statusFile)
{
    std::ifstream in(statusFile);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stoll(line.substr(line.find(':') + 1));
    return -1;
}

long long WindowThreadSwitches(pid_t pid)
{
    const std::string id = std::to_string(pid);
    return SwitchesOf("/proc/" + id + "/task/" + id + "/status");
}

long long AllThreadSwitches(pid_t pid)
{
    long long total = 0;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
        total += std::max(0LL, SwitchesOf((task.path() / "status").string()));
    return total;
}

// A window manager on the display for as long as the object lives; none where openbox is not there.
class WindowManager
{
public:
    WindowManager()
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string name = "openbox";
        std::string option = "--sm-disable";
        std::vector<char*> argv{name.data(), option.data(), nullptr};
        if (posix_spawnp(&m_pid, "openbox", &actions, nullptr, argv.data(), environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        // It takes the display before the program maps its first window.
        if (m_pid > 0)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    ~WindowManager()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool Running() const
    {
        int status = 0;
        return m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == 0;
    }

private:
    pid_t m_pid = 0;
};

// The program in a home of its own (a fresh account: one measurement window), with the variables
// given; killed and its home removed when the object goes.
class ProgramRun
{
public:
    explicit ProgramRun(const std::vector<std::string>& extraVariables = {})
    {
        char folder[] = "/tmp/idle-bench-XXXXXX";
        if (!mkdtemp(folder))
            return;
        m_home = folder;
        m_extra = extraVariables;
    }
    ~ProgramRun()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        std::error_code error;
        if (!m_home.empty())
            std::filesystem::remove_all(m_home, error);
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    const std::filesystem::path& Home() const { return m_home; }
    void AddVariable(const std::string& variable) { m_extra.push_back(variable); }

    bool Start()
    {
        if (m_home.empty())
            return false;
        // TESSARIN_BENCH_PROGRAM names another build of the program, to measure two builds by turns.
        const char* other = std::getenv("TESSARIN_BENCH_PROGRAM");
        std::string program = other && *other ? other : TESSARIN_BINARY;
        std::vector<char*> argv{program.data(), nullptr};
        std::vector<std::string> variables;
        for (char** entry = environ; *entry; ++entry)
        {
            const std::string variable = *entry;
            if (variable.rfind("HOME=", 0) != 0 && variable.rfind("XDG_", 0) != 0 &&
                variable.rfind("ALSA_CONFIG_PATH=", 0) != 0)
                variables.push_back(variable);
        }
        variables.push_back("HOME=" + m_home.string());
        variables.push_back("XDG_RUNTIME_DIR=" + m_home.string());
        variables.insert(variables.end(), m_extra.begin(), m_extra.end());
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        return posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0;
    }
    pid_t Pid() const { return m_pid; }

private:
    std::filesystem::path m_home;
    std::vector<std::string> m_extra;
    pid_t m_pid = 0;
};

// Measures the running program over 30 s into the counters.
void MeasureThirtySeconds(benchmark::State& state, pid_t pid, const WindowManager& manager)
{
    double share = 0.0;
    double windowWakeups = 0.0;
    double allWakeups = 0.0;
    for (auto _ : state)
    {
        const long long before = CpuTicks(pid);
        const long long windowBefore = WindowThreadSwitches(pid);
        const long long allBefore = AllThreadSwitches(pid);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(30));
        const long long after = CpuTicks(pid);
        const long long windowAfter = WindowThreadSwitches(pid);
        const long long allAfter = AllThreadSwitches(pid);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        share = static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
        windowWakeups = static_cast<double>(windowAfter - windowBefore) / seconds;
        allWakeups = static_cast<double>(allAfter - allBefore) / seconds;
    }
    state.counters["core_percent"] = 100.0 * share;
    state.counters["window_wakeups_per_s"] = windowWakeups;
    state.counters["all_wakeups_per_s"] = allWakeups;
    state.counters["window_manager"] = manager.Running() ? 1.0 : 0.0;
}

void BM_IdleProgramCpu(benchmark::State& state)
{
    if (!std::getenv("DISPLAY"))
    {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    const WindowManager manager;
    ProgramRun run;
    if (!run.Start())
    {
        state.SkipWithError("the program did not start");
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(10));
    MeasureThirtySeconds(state, run.Pid(), manager);
}

// 40 s of a 997 Hz tone at -20 dB full scale with a little noise, 48 kHz, two channels of 16-bit
// little-endian samples (the program's capture format).
bool WriteToneFile(const std::filesystem::path& path)
{
    constexpr int kRate = 48000;
    constexpr int kSeconds = 40;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(kRate) * kSeconds * 2);
    std::uint32_t noise = 12345;
    for (std::size_t frame = 0; frame < samples.size() / 2; ++frame)
    {
        noise = noise * 1664525u + 1013904223u;
        const double tone =
            0.1 * std::sin(2.0 * std::numbers::pi * 997.0 * static_cast<double>(frame) / kRate);
        const double value = 32767.0 * tone + static_cast<double>(noise >> 24) - 128.0;
        samples[2 * frame] = samples[2 * frame + 1] = static_cast<std::int16_t>(std::lround(value));
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size() * sizeof(std::int16_t)));
    return static_cast<bool>(out);
}

// One remote command to the first measurement window: the code and one float argument. The window
// may still be starting: its readout window is looked for during 10 s.
bool SendRemote(std::int32_t code, float value)
{
    std::array<std::byte, 24> bytes{};
    std::uint32_t argument = 0;
    std::memcpy(&argument, &value, sizeof(argument));
    std::memcpy(bytes.data(), &code, sizeof(code));
    std::memcpy(bytes.data() + 4, &argument, sizeof(argument));
    platform::WindowSocket window;
    for (int attempt = 0; attempt < 100 && !window; ++attempt)
    {
        window = platform::FindWindowSocketByPrefix("Measurement V:1 ");
        if (!window)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::int32_t reply = -1;
    return platform::SendCopyData(window, 0, bytes, reply) && reply == 0;
}

constexpr std::int32_t kRemoteStart = 1;
constexpr std::int32_t kRemoteFftSize = 20000;
constexpr std::int32_t kRemoteSampleRate = 20005;
constexpr const char* kSystemAlsaConfig = "/usr/share/alsa/alsa.conf";

void BM_LiveSpectrumCpu(benchmark::State& state)
{
    if (!std::getenv("DISPLAY"))
    {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    if (!std::filesystem::exists(kSystemAlsaConfig))
    {
        state.SkipWithError("no ALSA configuration (alsa.conf)");
        return;
    }
    ProgramRun run;
    const std::filesystem::path tone = run.Home() / "tone.raw";
    const std::filesystem::path config = run.Home() / "asound.conf";
    if (!WriteToneFile(tone))
    {
        state.SkipWithError("the tone file could not be written");
        return;
    }
    {
        std::ofstream out(config);
        out << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  format \"raw\"\n  file \"/dev/null\"\n"
            << "  infile \"" << tone.string() << "\"\n}\n";
    }
    run.AddVariable(std::string("ALSA_CONFIG_PATH=") + kSystemAlsaConfig + ":" + config.string());
    const WindowManager manager;
    if (!run.Start())
    {
        state.SkipWithError("the program did not start");
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(10));
    // The window's socket lies in the program's runtime folder.
    ::setenv("XDG_RUNTIME_DIR", run.Home().c_str(), 1);
    // The start opens the device, which on a loaded machine may outlast the link's wait for the
    // answer: its answer is not awaited (a measurement that did not start shows as an idle figure).
    for (const auto& [code, value] :
         {std::pair{kRemoteSampleRate, 48000.0f}, std::pair{kRemoteFftSize, 4096.0f}})
        if (!SendRemote(code, value))
        {
            state.SkipWithError(("the measurement window did not take remote command " +
                                 std::to_string(code) + " (its socket in " + run.Home().string() + ")")
                                    .c_str());
            return;
        }
    SendRemote(kRemoteStart, 0.0f);
    std::this_thread::sleep_for(std::chrono::seconds(4));
    MeasureThirtySeconds(state, run.Pid(), manager);
}

}  // namespace

BENCHMARK(BM_IdleProgramCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_LiveSpectrumCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
