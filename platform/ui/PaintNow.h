// PaintNow: paints what is invalid of a window at once, as the toolkit's Update does, but without
// first waiting until the X server has carried out every request sent before: a live plot that
// paints itself at each refresh spares a round trip to the server each time. The toolkit paints
// into a picture of its own and shows it whole, so nothing drawn before can overwrite the paint.
//
// Where the toolkit's calls are not there, the toolkit's Update paints.
//
// Threads: user-interface thread only.
#pragma once

class wxWindow;

namespace platform::ui
{

void PaintNow(wxWindow& window);

}  // namespace platform::ui
