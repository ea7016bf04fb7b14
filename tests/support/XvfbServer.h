// A virtual X server of a test's own, on a display number the server picks itself, so that tests
// that run at the same time never see each other's windows, focus, selections or screen pixels.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testsupport
{

struct XvfbServer
{
    pid_t pid = -1;    // the server's process (its own process group); -1 when it did not start
    int display = -1;  // ":<display>" is the DISPLAY to use
};

// Starts Xvfb with one screen of width x height at 24 bits, its messages going to `log`, and
// waits (at most 20 s) until it reports its display. On failure the result's pid is -1 and
// `error` says why.
XvfbServer StartXvfb(int width, int height, const std::filesystem::path& log, std::string& error);

// Ends a server StartXvfb started and waits for it.
void StopXvfb(XvfbServer& server);

}  // namespace testsupport
