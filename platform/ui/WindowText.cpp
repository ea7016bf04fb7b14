#include "platform/ui/WindowText.h"

#include <wx/colour.h>
#include <wx/fontutil.h>
#include <wx/window.h>

#include "platform/ui/ToolkitFunction.h"

namespace platform::ui
{
namespace
{

// The calls of Pango and cairo that lay a line out and draw it, looked up once in the running
// program (the toolkit has loaded them); without any of them the caller draws with a context.
struct TextCalls
{
    using CreateLayout = void* (*)(void* cairo);
    using UpdateLayout = void (*)(void* cairo, void* layout);
    using SetFont = void (*)(void* layout, const void* description);
    using SetText = void (*)(void* layout, const char* text, int length);
    using PixelSize = void (*)(void* layout, int* width, int* height);
    using ShowLayout = void (*)(void* cairo, void* layout);
    using OnContext = void (*)(void* cairo);
    using MoveTo = void (*)(void* cairo, double x, double y);
    using SourceRgba = void (*)(void* cairo, double red, double green, double blue, double alpha);
    using Unref = void (*)(void* object);

    CreateLayout createLayout = ToolkitFunction<CreateLayout>("pango_cairo_create_layout");
    UpdateLayout updateLayout = ToolkitFunction<UpdateLayout>("pango_cairo_update_layout");
    SetFont setFont = ToolkitFunction<SetFont>("pango_layout_set_font_description");
    SetText setText = ToolkitFunction<SetText>("pango_layout_set_text");
    PixelSize pixelSize = ToolkitFunction<PixelSize>("pango_layout_get_pixel_size");
    ShowLayout showLayout = ToolkitFunction<ShowLayout>("pango_cairo_show_layout");
    OnContext save = ToolkitFunction<OnContext>("cairo_save");
    OnContext restore = ToolkitFunction<OnContext>("cairo_restore");
    OnContext newPath = ToolkitFunction<OnContext>("cairo_new_path");
    MoveTo moveTo = ToolkitFunction<MoveTo>("cairo_move_to");
    SourceRgba sourceRgba = ToolkitFunction<SourceRgba>("cairo_set_source_rgba");
    Unref unref = ToolkitFunction<Unref>("g_object_unref");

    bool Available() const
    {
        return createLayout && updateLayout && setFont && setText && pixelSize && showLayout && save &&
               restore && newPath && moveTo && sourceRgba && unref;
    }
};

const TextCalls& Calls()
{
    static const TextCalls calls;
    return calls;
}

}  // namespace

WindowText::~WindowText()
{
    if (m_pLayout)
        Calls().unref(m_pLayout);
}

bool WindowText::Prepare(wxWindow& window, const wxString& text, wxSize& size)
{
    const TextCalls& calls = Calls();
    void* cairo = window.GTKPaintContext();
    const wxNativeFontInfo* font = window.GetFont().GetNativeFontInfo();
    if (!calls.Available() || !cairo || !font || !font->description)
        return false;
    if (!m_pLayout)
    {
        m_pLayout = calls.createLayout(cairo);
        m_font = wxFont();
        m_text.clear();
        calls.setText(m_pLayout, "", 0);
    }
    else
        // The layout follows this paint's context (its font options and transformation).
        calls.updateLayout(cairo, m_pLayout);
    if (!m_font.IsOk() || !m_font.IsSameAs(window.GetFont()))
    {
        m_font = window.GetFont();
        calls.setFont(m_pLayout, font->description);
    }
    if (text != m_text)
    {
        m_text = text;
        const wxScopedCharBuffer utf8 = text.utf8_str();
        calls.setText(m_pLayout, utf8.data(), static_cast<int>(utf8.length()));
    }
    calls.pixelSize(m_pLayout, &size.x, &size.y);
    return true;
}

void WindowText::Draw(wxWindow& window, int x, int y)
{
    const TextCalls& calls = Calls();
    void* cairo = window.GTKPaintContext();
    if (!calls.Available() || !cairo || !m_pLayout)
        return;
    const wxColour colour = window.GetForegroundColour();
    calls.save(cairo);
    calls.sourceRgba(cairo, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                     colour.Alpha() / 255.0);
    calls.moveTo(cairo, x, y);
    calls.showLayout(cairo, m_pLayout);
    calls.newPath(cairo);
    calls.restore(cairo);
}

}  // namespace platform::ui
