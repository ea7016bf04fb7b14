// LoopTimer: a periodic timer of the program's main loop that calls its function on the
// user-interface thread, as a toolkit timer does, but without handing every window the toolkit's
// idle turn after each tick: that turn walks every window of the program (some 200) and has the
// toolbars ask for their commands' state. A timer that ticks ten times a second hands it on at
// most every `idleTurnMs` (never where 0): what waits for the turn (a toolbar's state) follows a
// little later, as fast as a person sees it. What a tick changes on the screen is painted as any
// change is; events it queues, and every event of the user, wake the idle turn themselves.
//
// Where the main loop's calls are not there (another port of the widget library), a toolkit timer
// ticks instead.
//
// The function must not destroy the timer.
//
// Threads: user-interface thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform::ui
{

class LoopTimer
{
public:
    explicit LoopTimer(std::function<void()> tick, int idleTurnMs = 0);
    ~LoopTimer();
    LoopTimer(const LoopTimer&) = delete;
    LoopTimer& operator=(const LoopTimer&) = delete;

    // Ticks every `milliseconds` from now on (a running timer starts its period again).
    void Start(int milliseconds);
    void Stop();
    bool IsRunning() const;

private:
    class Fallback;
    static int OnTick(void* data);

    std::function<void()> m_tick;
    int m_nIdleTurnMs;
    std::chrono::steady_clock::time_point m_lastIdleTurn;
    unsigned m_nSource = 0;
    std::unique_ptr<Fallback> m_pFallback;
};

}  // namespace platform::ui
