// What the shell's command tests share: a note of every menu command the application processes
// (posted ones included), and running the pending events a few times over.
#pragma once

#include "app/MainFrame.h"

#include <wx/app.h>
#include <wx/eventfilter.h>

#include <algorithm>
#include <vector>

namespace testsupport
{

class CommandRecorder : public wxEventFilter
{
public:
    CommandRecorder() { wxEvtHandler::AddFilter(this); }
    ~CommandRecorder() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_MENU)
            m_ids.push_back(event.GetId());
        return Event_Skip;
    }
    bool Saw(int commandId) const
    {
        return std::find(m_ids.begin(), m_ids.end(), command_id::WxCommandId(commandId)) != m_ids.end();
    }
    std::vector<int> m_ids;
};

inline void Settle()
{
    for (int i = 0; i < 3; ++i)
    {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
    }
}

}  // namespace testsupport
