#include "platform/ui/DisplayArea.h"

#include <wx/display.h>
#include <wx/window.h>

namespace platform::ui
{
namespace
{

wxRect AreaOf(int display)
{
    return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}

}  // namespace

wxRect UsableDisplayArea(const wxWindow* window)
{
    return AreaOf(window != nullptr ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND);
}

wxRect UsableDisplayArea(const wxPoint& point, const wxWindow* window)
{
    const int display = wxDisplay::GetFromPoint(point);
    return display != wxNOT_FOUND ? AreaOf(display) : UsableDisplayArea(window);
}

}  // namespace platform::ui
