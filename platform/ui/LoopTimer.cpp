#include "platform/ui/LoopTimer.h"

#include <wx/app.h>
#include <wx/timer.h>

#include <exception>
#include <utility>

#include "platform/ui/ToolkitFunction.h"

namespace platform::ui
{
namespace
{

struct LoopCalls
{
    using TimeoutAdd = unsigned (*)(unsigned interval, int (*function)(void*), void* data);
    using SourceRemove = int (*)(unsigned source);

    TimeoutAdd timeoutAdd = ToolkitFunction<TimeoutAdd>("g_timeout_add");
    SourceRemove sourceRemove = ToolkitFunction<SourceRemove>("g_source_remove");

    bool Available() const { return timeoutAdd && sourceRemove; }
};

const LoopCalls& Calls()
{
    static const LoopCalls calls;
    return calls;
}

}  // namespace

class LoopTimer::Fallback : public wxTimer
{
public:
    explicit Fallback(LoopTimer& owner) : m_owner(owner) {}
    void Notify() override { m_owner.m_tick(); }

private:
    LoopTimer& m_owner;
};

LoopTimer::LoopTimer(std::function<void()> tick, int idleTurnMs)
    : m_tick(std::move(tick)), m_nIdleTurnMs(idleTurnMs)
{
}

LoopTimer::~LoopTimer()
{
    Stop();
}

void LoopTimer::Start(int milliseconds)
{
    Stop();
    const LoopCalls& calls = Calls();
    if (!calls.Available())
    {
        if (!m_pFallback)
            m_pFallback = std::make_unique<Fallback>(*this);
        m_pFallback->Start(milliseconds);
        return;
    }
    m_nSource = calls.timeoutAdd(static_cast<unsigned>(milliseconds > 0 ? milliseconds : 1),
                                 &LoopTimer::OnTick, this);
}

void LoopTimer::Stop()
{
    if (m_nSource != 0)
    {
        Calls().sourceRemove(m_nSource);
        m_nSource = 0;
    }
    if (m_pFallback)
        m_pFallback->Stop();
}

bool LoopTimer::IsRunning() const
{
    return m_nSource != 0 || (m_pFallback && m_pFallback->IsRunning());
}

int LoopTimer::OnTick(void* data)
{
    auto* timer = static_cast<LoopTimer*>(data);
    const unsigned source = timer->m_nSource;
    try
    {
        timer->m_tick();
    }
    catch (...)
    {
        // Nothing may leave through the main loop's C code: the failure is raised again in an event
        // of the toolkit, which reports it as it reports a failing event handler.
        if (wxTheApp)
            wxTheApp->CallAfter([failure = std::current_exception()] { std::rethrow_exception(failure); });
    }
    // A tick that stopped or restarted the timer has removed this source already (and may have
    // destroyed nothing else: the timer is still there).
    const bool again = timer->m_nSource == source;
    if (timer->m_nIdleTurnMs > 0)
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - timer->m_lastIdleTurn >= std::chrono::milliseconds(timer->m_nIdleTurnMs))
        {
            timer->m_lastIdleTurn = now;
            wxWakeUpIdle();
        }
    }
    return again ? 1 : 0;
}

}  // namespace platform::ui
