// WindowText: one line of text that a window draws in its own paint with the toolkit's text engine,
// its layout kept from one paint to the next. A new text is laid out once, for its size and for its
// drawing both, and no device context is made for it: a readout that changes a value ten times a
// second spares the context, its font and a layout object each time.
//
// Where the toolkit's calls are not there, or the window is not in a paint of its own, Prepare
// returns false and the caller draws with a device context.
//
// Threads: user-interface thread only.
#pragma once

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxWindow;

namespace platform::ui
{

class WindowText
{
public:
    WindowText() = default;
    ~WindowText();
    WindowText(const WindowText&) = delete;
    WindowText& operator=(const WindowText&) = delete;

    // In a paint of `window`: lays `text` out in the window's font (anew only where the text or the
    // font changed) and gives its size in pixels.
    bool Prepare(wxWindow& window, const wxString& text, wxSize& size);
    // Draws the text that Prepare laid out in this paint, its top left corner at (x, y), in the
    // window's foreground colour.
    void Draw(wxWindow& window, int x, int y);

private:
    void* m_pLayout = nullptr;
    wxString m_text;
    wxFont m_font;
};

}  // namespace platform::ui
