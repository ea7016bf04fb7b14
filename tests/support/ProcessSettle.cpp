#include "tests/support/ProcessSettle.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace testsupport
{

double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1.0;
    // The name in parentheses may hold spaces: the fields are counted after its closing one.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1.0;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // The state (field 3) and the ten fields after it come before the user time (field 14).
    for (int i = 0; i < 11 && fields >> field; ++i)
    {
    }
    unsigned long long userTicks = 0;
    unsigned long long systemTicks = 0;
    if (!(fields >> userTicks >> systemTicks))
        return -1.0;
    return static_cast<double>(userTicks + systemTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool WaitProcessSettled(pid_t pid, std::chrono::milliseconds wait)
{
    constexpr auto kWindow = std::chrono::milliseconds(500);
    constexpr double kBusyShare = 0.2;
    const auto end = std::chrono::steady_clock::now() + wait;
    double before = ProcessCpuSeconds(pid);
    while (before >= 0.0 && ::kill(pid, 0) == 0)
    {
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kWindow);
        const double after = ProcessCpuSeconds(pid);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (after >= 0.0 && after - before < kBusyShare * elapsed)
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        before = after;
    }
    return false;
}

}  // namespace testsupport
