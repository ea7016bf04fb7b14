// A test process that starts a JACK server of its own and then ends without stopping it, the way a
// test that crashes, is killed by CTest's time limit or leaves through exit() ends. With `thread`,
// the server is started from a thread that has ended by the time the server is announced.
//
// Prints "<server name> <server pid>" (or "skip <reason>") on a line of its own, then reads one
// word: "exit" leaves through exit(), "_exit" through _exit(), "abort" crashes; with anything else
// or nothing it waits to be killed.
#include "tests/support/JackServer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // the crash is on purpose
    auto* server = new JackServer;    // never destroyed: nothing here stops it
    bool started = false;
    if (argc > 1 && std::strcmp(argv[1], "thread") == 0)
        std::thread([&] { started = server->Start(); }).join();
    else
        started = server->Start();
    if (!started)
    {
        std::cout << "skip " << server->Error() << std::endl;
        return 0;
    }
    std::cout << server->Name() << ' ' << server->Pid() << std::endl;
    std::string word;
    std::getline(std::cin, word);
    if (word == "exit")
        std::exit(0);
    if (word == "_exit")
        _exit(0);
    if (word == "abort")
        std::abort();
    for (;;)
        pause();
}
