// The C functions of the toolkit under the widget library (GTK, GDK, GLib, cairo), found by name in
// the running program, which has loaded them with the widget library; no toolkit header is needed.
// A null function means the program runs without them (another port of the widget library): each
// caller then leaves its toolkit work undone.
//
// Threads: any; the functions found are the toolkit's, called on the user-interface thread.
#pragma once

#include <dlfcn.h>

namespace platform::ui
{

template <typename Function>
Function ToolkitFunction(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// A signal handler of any signature, as the toolkit's connect call takes it.
using SignalHandler = void (*)();

// Connects `handler` to `signal` of the toolkit object `instance`, called with `data` last; the
// toolkit calls `forget` (may be null) with `data` when the connection ends. False where the
// toolkit is not there: nothing is connected and `forget` is not called.
inline bool ConnectSignal(void* instance, const char* signal, SignalHandler handler, void* data,
                          void (*forget)(void* data, void* closure) = nullptr)
{
    using Connect = unsigned long (*)(void*, const char*, SignalHandler, void*, void (*)(void*, void*), int);
    static const auto connect = ToolkitFunction<Connect>("g_signal_connect_data");
    if (!connect || !instance)
        return false;
    connect(instance, signal, handler, data, forget, 0);
    return true;
}

}  // namespace platform::ui
