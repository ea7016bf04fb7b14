// PaintNow: paints what is invalid of a window at once, as the toolkit's Update does, but without
// first waiting until the X server has carried out every request sent before: a live plot that
// paints itself at each refresh spares a round trip to the server each time. The toolkit paints
// into a picture of its own and shows it whole, so nothing drawn before can overwrite the paint.
//
// Where the toolkit's calls are not there, the toolkit's Update paints.
//
// ShowPicture puts parts of a finished picture of the whole client area on the window at once,
// without the toolkit's paint: no paint event, no picture of the toolkit's own to draw into and copy
// again. Only what of the parts is in sight changes; windows over it stay as they are. BeginShow and
// EndShow give a context for such a drawing of one's own.
//
// Threads: user-interface thread only.
#pragma once

#include <span>

typedef struct _cairo cairo_t;
class wxBitmap;
class wxRect;
class wxWindow;

namespace platform::ui
{

void PaintNow(wxWindow& window);

// Whether ShowPicture can show a picture on the window: the toolkit's calls are there, the window is
// on the screen, and the display is an X server's (under Wayland only the toolkit's paint shows).
bool CanShowPicture(wxWindow& window);
// False (nothing shown) where CanShowPicture says no.
bool ShowPicture(wxWindow& window, const wxBitmap& picture, std::span<const wxRect> parts);
// A context that draws on the window at once, clipped to what of it is in sight, its origin the
// window's top left corner; null where CanShowPicture says no. EndShow ends it; what it drew goes
// to the server when the toolkit's loop next looks for events (at once after the present event),
// together with what else was drawn in the meantime.
cairo_t* BeginShow(wxWindow& window);
void EndShow(cairo_t* context);

}  // namespace platform::ui
