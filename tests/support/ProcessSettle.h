// Waits for a program a test started to finish what it began at its start, by the CPU time the
// kernel counts for it.
#pragma once

#include <sys/types.h>

#include <chrono>

namespace testsupport
{

// The CPU time (user and system) the process has taken, in seconds, from /proc; negative when it
// cannot be read (the process is gone).
double ProcessCpuSeconds(pid_t pid);

// True once the process takes less than a fifth of a core over half a second; false when it is
// still busy at the end of the wait, or gone. A program still opening its windows can lose a click
// or answer a command late, and a slow build (a sanitiser's) goes on for seconds after its first
// window shows.
bool WaitProcessSettled(pid_t pid, std::chrono::milliseconds wait);

}  // namespace testsupport
