// The room a window's caption needs: the window manager writes the caption in bold beside the
// title bar's icon and three buttons, and cuts it when the window is narrower.
// User-interface thread only.
#pragma once

#include <wx/toplevel.h>

// The width `window` needs to show its whole caption.
int CaptionRoom(const wxTopLevelWindow& window);
// Widens a window narrower than its caption needs to that width (its least width from then on);
// true when it was narrower.
bool WidenForCaption(wxTopLevelWindow& window);
// WidenForCaption, and a widened window is centred on its parent again.
void ShowWholeCaption(wxTopLevelWindow& window);
