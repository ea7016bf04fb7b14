/*
 * Tells the user's window moves from the program's own by a bounded queue of requested places and
 * a lasting seen flag.
 */
#include "platform/ui/AskedPlaces.h"

#include <algorithm>

namespace platform::ui
{

void AskedPlaces::Ask(const wxPoint& place)
{
    // A place asked again is the newest.
    std::erase(m_asked, place);
    m_asked.push_back(place);
    if (m_asked.size() > kKept)
        m_asked.pop_front();
}

bool AskedPlaces::WasAsked(const wxPoint& place) const
{
    return std::find(m_asked.begin(), m_asked.end(), place) != m_asked.end();
}

void AskedPlaces::Stands(const wxPoint& at)
{
    if (!m_asked.empty() && at == m_asked.back())
        m_bSeen = true;
}

bool AskedPlaces::IsUsersMove(const wxPoint& at, bool reported)
{
    // Runs for unreported moves too, so reaching the newest place sets the flag either way.
    Stands(at);
    return reported && m_bSeen && !WasAsked(at);
}

}  // namespace platform::ui
