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
// Threads: user-interface thread only.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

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
    struct Layout
    {
        void* layout = nullptr;
        wxString text;
    };

    // How many texts keep their layouts.
    static constexpr std::size_t kKept = 8;

    // What of a paint's context the layouts follow: its transformation and its font options and
    // those of its surface.
    struct PaintState
    {
        std::array<double, 6> matrix{};
        void* options = nullptr;
        void* surfaceOptions = nullptr;
    };

    void DropLayouts();
    // Makes the text context follow the paint's context `cairo`, where that differs from the last.
    void Follow(void* cairo);

    // The text context all layouts share; null until the first paint.
    void* m_pContext = nullptr;
    PaintState m_state;
    // The kept layouts, the last one used first.
    std::vector<Layout> m_layouts;
    wxFont m_font;
};

}  // namespace platform::ui
