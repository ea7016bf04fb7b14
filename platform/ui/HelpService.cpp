#include "platform/ui/HelpService.h"

#include "platform/ui/MessageBoxService.h"

#include <wx/defs.h>

#include <mutex>
#include <utility>

namespace platform::ui
{
namespace
{

std::mutex g_helpMutex;
HelpHandler g_help;

}  // namespace

HelpHandler SetHelpHandler(HelpHandler handler)
{
    std::lock_guard lock(g_helpMutex);
    std::swap(g_help, handler);
    return handler;
}

bool HasHelp()
{
    std::lock_guard lock(g_helpMutex);
    return static_cast<bool>(g_help);
}

bool ShowHelp(unsigned long context)
{
    HelpHandler handler;
    {
        std::lock_guard lock(g_helpMutex);
        handler = g_help;
    }
    if (!handler)
        return false;
    // Called without the lock: the help may show a box of its own.
    handler(context);
    return true;
}

void ShowInformationWithHelp(const std::string& text, const std::string& caption, unsigned long context)
{
    const long style = wxOK | wxICON_INFORMATION | (HasHelp() ? wxHELP : 0);
    // The help opens beside the box, which comes back until the user presses OK.
    while (ShowMessageBox(text, caption, style) == wxID_HELP)
        ShowHelp(context);
}

ScopedHelpHandler::ScopedHelpHandler(HelpHandler handler) : m_previous(SetHelpHandler(std::move(handler))) {}

ScopedHelpHandler::~ScopedHelpHandler()
{
    SetHelpHandler(std::move(m_previous));
}

}  // namespace platform::ui
