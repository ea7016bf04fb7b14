#include "engine/HeldNotifications.h"

#include <utility>

void CHeldNotifications::Hold()
{
    m_holder.store(std::this_thread::get_id());
}

void CHeldNotifications::EndHold()
{
    m_holder.store(std::thread::id());
}

void CHeldNotifications::ShowHeld()
{
    std::vector<Held> held;
    {
        std::lock_guard lock(m_lock);
        held.swap(m_held);
    }
    for (const Held& message : held)
    {
        if (message.fatal)
            m_target->FatalError(message.text);
        else
            m_target->ShowMessage(message.text);
    }
}

bool CHeldNotifications::Keep(bool fatal, const std::string& text)
{
    if (m_holder.load() != std::this_thread::get_id())
        return false;
    std::lock_guard lock(m_lock);
    m_held.push_back({fatal, text});
    return true;
}

void CHeldNotifications::ShowMessage(const std::string& text)
{
    if (!Keep(false, text))
        m_target->ShowMessage(text);
}

void CHeldNotifications::FatalError(const std::string& text)
{
    if (!Keep(true, text))
        m_target->FatalError(text);
}
