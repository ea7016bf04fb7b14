// The CPU time the idle program uses while its measurement is stopped: starts the built program
// (its one measurement window stopped), lets it settle for 4 s and reads its CPU time and its
// threads' context switches from /proc over 30 s. Reported as the counters "core_percent" (per cent
// of one core), "window_wakeups_per_s" (the window thread's voluntary switches: each is one sleep
// ended by a timer, an event or a wake-up call) and "all_wakeups_per_s" (every thread's). Run it
// under a display (xvfb-run).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

void BM_IdleProgramCpu(benchmark::State& state)
{
    if (!std::getenv("DISPLAY"))
    {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    std::string program = TESSARIN_BINARY;
    std::vector<char*> argv{program.data(), nullptr};
    // A home of its own: the program starts as on a fresh account, with one measurement window.
    char folder[] = "/tmp/idle-bench-XXXXXX";
    if (!mkdtemp(folder))
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry)
    {
        const std::string variable = *entry;
        if (variable.rfind("HOME=", 0) != 0 && variable.rfind("XDG_", 0) != 0)
            variables.push_back(variable);
    }
    variables.push_back(std::string("HOME=") + folder);
    variables.push_back(std::string("XDG_RUNTIME_DIR=") + folder);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
    {
        state.SkipWithError("the program did not start");
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(4));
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
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    state.counters["core_percent"] = 100.0 * share;
    state.counters["window_wakeups_per_s"] = windowWakeups;
    state.counters["all_wakeups_per_s"] = allWakeups;
}

}  // namespace

BENCHMARK(BM_IdleProgramCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
