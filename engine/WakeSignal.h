// Wakes a worker thread from a real-time thread: Post is a semaphore post, which never blocks and
// is safe on a real-time thread; the worker waits at most a given time so that it can look at its
// quit request. CWakeableThread is such a worker: its thread, its wake signal and its quit request.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <thread>

class CWakeSignal
{
public:
    CWakeSignal() { sem_init(&m_semaphore, 0, 0); }
    ~CWakeSignal() { sem_destroy(&m_semaphore); }
    CWakeSignal(const CWakeSignal&) = delete;
    CWakeSignal& operator=(const CWakeSignal&) = delete;

    // Any thread, real-time ones included.
    void Post() { sem_post(&m_semaphore); }
    // The worker: returns after a post or after waitNs nanoseconds (below one second).
    void WaitAtMost(long waitNs)
    {
        timespec until{};
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_nsec += waitNs;
        if (until.tv_nsec >= 1'000'000'000)
        {
            until.tv_nsec -= 1'000'000'000;
            ++until.tv_sec;
        }
        (void)sem_timedwait(&m_semaphore, &until);
    }
    // Forgets the posts that wait (while no worker runs).
    void Clear()
    {
        while (sem_trywait(&m_semaphore) == 0)
        {
        }
    }

private:
    sem_t m_semaphore;
};

class CWakeableThread
{
public:
    CWakeableThread() = default;
    ~CWakeableThread() { Stop(); }
    CWakeableThread(const CWakeableThread&) = delete;
    CWakeableThread& operator=(const CWakeableThread&) = delete;

    // Control thread: forgets old posts and runs body on a new thread.
    void Start(std::function<void()> body)
    {
        Stop();
        m_signal.Clear();
        m_bQuit.store(false, std::memory_order_relaxed);
        m_thread = std::thread(std::move(body));
    }
    // Control thread: asks the body to end, wakes it and joins it. Harmless when not started.
    void Stop()
    {
        if (!m_thread.joinable())
            return;
        m_bQuit.store(true, std::memory_order_release);
        m_signal.Post();
        m_thread.join();
    }
    // Any thread, real-time ones included.
    void Post() { m_signal.Post(); }
    // The body: waits for a post, at most waitNs; whether it is asked to end.
    void WaitAtMost(long waitNs) { m_signal.WaitAtMost(waitNs); }
    bool QuitRequested() const { return m_bQuit.load(std::memory_order_acquire); }

private:
    CWakeSignal m_signal;
    std::thread m_thread;
    std::atomic<bool> m_bQuit{false};
};
