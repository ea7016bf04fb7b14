// The part of a display that windows may take: the whole screen less the desktop's own panels and
// docks. Windows placed beside others keep to it.
//
// Threads: user-interface thread only.
#pragma once

#include <wx/gdicmn.h>

class wxWindow;

namespace platform::ui
{

// Of the display that shows `window`; of the first display where the window lies on none (or is
// null, or not yet shown).
wxRect UsableDisplayArea(const wxWindow* window);

// Of the display that holds `point`; where none does, as above for `window`.
wxRect UsableDisplayArea(const wxPoint& point, const wxWindow* window);

// The whole screen of the display that shows `window` (the first display as above), panels and
// docks included.
wxRect WholeDisplayArea(const wxWindow* window);

}  // namespace platform::ui
