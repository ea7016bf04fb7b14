#include "platform/ui/DisplayArea.h"

#include <wx/display.h>
#include <wx/window.h>

namespace platform::ui
{
namespace
{

wxDisplay DisplayOf(int display)
{
    return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display));
}

int DisplayShowing(const wxWindow* window)
{
    return window != nullptr ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
}

}  // namespace

wxRect UsableDisplayArea(const wxWindow* window)
{
    return DisplayOf(DisplayShowing(window)).GetClientArea();
}

wxRect UsableDisplayArea(const wxPoint& point, const wxWindow* window)
{
    const int display = wxDisplay::GetFromPoint(point);
    return display != wxNOT_FOUND ? DisplayOf(display).GetClientArea() : UsableDisplayArea(window);
}

wxRect WholeDisplayArea(const wxWindow* window)
{
    return DisplayOf(DisplayShowing(window)).GetGeometry();
}

}  // namespace platform::ui
