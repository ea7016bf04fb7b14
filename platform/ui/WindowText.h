// WindowText: one line of text that a window draws in its own paint with the toolkit's text engine,
// its layout kept from one paint to the next. A new text is laid out once, for its size and for its
// drawing both, and no device context is made for it: a readout that changes a value ten times a
// second spares the context, its font and a layout object each time. The layouts of the last few
// texts stay, laid out anew only when the paint's transformation or font options change: a value
// that wavers between a few texts (a level's last digit) is shaped once for each.
//
// Where the toolkit's calls are not there, or the window is not in a paint of its own, Prepare
// returns false and the caller draws with a device context.
//
// A new text can also show at once, outside a paint (ShowNow): over what the toolkit drew under the
// window at its last paint of the whole window (kept by KeepBackground), on the window itself. A
// readout that changes its values ten times a second spares the toolkit's paint of its window, its
// picture of the window and its copy of it each time. Where that cannot be (not on an X server,
// the window not on the screen, no paint of its present size seen), the caller refreshes it.
//
// Threads: user-interface thread only.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "platform/ui/GlyphLine.h"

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

    // In a paint of `window`: keeps what the toolkit drew under the window, where the paint covers
    // all of it.
    void KeepBackground(wxWindow& window);
    // Outside a paint: shows `text` (may be empty) on the window over the kept background, its top
    // left corner where `origin` places a text of its size, and gives that size. False (nothing
    // shown) where it cannot be done.
    bool ShowNow(wxWindow& window, const wxString& text, const std::function<wxPoint(const wxSize&)>& origin,
                 wxSize& size);

private:
    struct Layout
    {
        void* layout = nullptr;
        wxString text;
    };

    // How many texts keep their layouts.
    static constexpr std::size_t kKept = 16;

    // What of a paint's context the layouts follow: its transformation and its font options and
    // those of its surface.
    struct PaintState
    {
        std::array<double, 6> matrix{};
        void* options = nullptr;
        void* surfaceOptions = nullptr;
    };

    void DropLayouts();
    void DropBackground();
    // Makes the text context follow the paint's context `cairo`, where that differs from the last.
    void Follow(void* cairo);
    // Lays `text` out for drawing on `cairo` in the window's font.
    bool LayOut(void* cairo, wxWindow& window, const wxString& text, wxSize& size);
    // Draws the text laid out last on `cairo` at (x, y) in the window's foreground colour.
    void DrawOn(void* cairo, wxWindow& window, int x, int y);

    // The text context all layouts share; null until the first paint.
    void* m_pContext = nullptr;
    PaintState m_state;
    // The kept layouts, the last one used first.
    std::vector<Layout> m_layouts;
    // Texts of plain characters, placed without a layout; m_bGlyphs: the last text was.
    GlyphLine m_glyphLine;
    bool m_bGlyphs = false;
    wxFont m_font;
    // What the toolkit drew under the window at its last paint of all of it (a picture of that
    // size); null while there is none.
    void* m_pBackground = nullptr;
    wxSize m_backgroundSize;
};

}  // namespace platform::ui
