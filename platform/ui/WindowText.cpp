#include "platform/ui/WindowText.h"

#include <algorithm>
#include <iterator>
#include <utility>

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
    using CreateContext = void* (*)(void* cairo);
    using UpdateContext = void (*)(void* cairo, void* context);
    using NewLayout = void* (*)(void* context);
    using SetFont = void (*)(void* layout, const void* description);
    using SetText = void (*)(void* layout, const char* text, int length);
    using PixelSize = void (*)(void* layout, int* width, int* height);
    using ShowLayout = void (*)(void* cairo, void* layout);
    using OnContext = void (*)(void* cairo);
    using MoveTo = void (*)(void* cairo, double x, double y);
    using SourceRgba = void (*)(void* cairo, double red, double green, double blue, double alpha);
    using GetMatrix = void (*)(void* cairo, double* matrix);
    using NewOptions = void* (*)();
    using DropOptions = void (*)(void* options);
    using EqualOptions = int (*)(const void* one, const void* other);
    using GetOptions = void (*)(void* cairoOrSurface, void* options);
    using GetTarget = void* (*)(void* cairo);
    using Unref = void (*)(void* object);

    CreateContext createContext = ToolkitFunction<CreateContext>("pango_cairo_create_context");
    UpdateContext updateContext = ToolkitFunction<UpdateContext>("pango_cairo_update_context");
    NewLayout newLayout = ToolkitFunction<NewLayout>("pango_layout_new");
    SetFont setFont = ToolkitFunction<SetFont>("pango_layout_set_font_description");
    SetText setText = ToolkitFunction<SetText>("pango_layout_set_text");
    PixelSize pixelSize = ToolkitFunction<PixelSize>("pango_layout_get_pixel_size");
    ShowLayout showLayout = ToolkitFunction<ShowLayout>("pango_cairo_show_layout");
    OnContext save = ToolkitFunction<OnContext>("cairo_save");
    OnContext restore = ToolkitFunction<OnContext>("cairo_restore");
    OnContext newPath = ToolkitFunction<OnContext>("cairo_new_path");
    MoveTo moveTo = ToolkitFunction<MoveTo>("cairo_move_to");
    SourceRgba sourceRgba = ToolkitFunction<SourceRgba>("cairo_set_source_rgba");
    GetMatrix getMatrix = ToolkitFunction<GetMatrix>("cairo_get_matrix");
    NewOptions newOptions = ToolkitFunction<NewOptions>("cairo_font_options_create");
    DropOptions dropOptions = ToolkitFunction<DropOptions>("cairo_font_options_destroy");
    EqualOptions equalOptions = ToolkitFunction<EqualOptions>("cairo_font_options_equal");
    GetOptions contextOptions = ToolkitFunction<GetOptions>("cairo_get_font_options");
    GetOptions surfaceOptions = ToolkitFunction<GetOptions>("cairo_surface_get_font_options");
    GetTarget target = ToolkitFunction<GetTarget>("cairo_get_target");
    Unref unref = ToolkitFunction<Unref>("g_object_unref");

    bool Available() const
    {
        return createContext && updateContext && newLayout && setFont && setText && pixelSize && showLayout &&
               save && restore && newPath && moveTo && sourceRgba && getMatrix && newOptions && dropOptions &&
               equalOptions && contextOptions && surfaceOptions && target && unref;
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
    DropLayouts();
    const TextCalls& calls = Calls();
    if (m_pContext)
        calls.unref(m_pContext);
    for (void* options : {m_state.options, m_state.surfaceOptions})
        if (options)
            calls.dropOptions(options);
}

void WindowText::DropLayouts()
{
    for (const Layout& kept : m_layouts)
        Calls().unref(kept.layout);
    m_layouts.clear();
}

void WindowText::Follow(void* cairo)
{
    const TextCalls& calls = Calls();
    PaintState now;
    calls.getMatrix(cairo, now.matrix.data());
    now.options = calls.newOptions();
    calls.contextOptions(cairo, now.options);
    now.surfaceOptions = calls.newOptions();
    calls.surfaceOptions(calls.target(cairo), now.surfaceOptions);
    if (!m_pContext)
        m_pContext = calls.createContext(cairo);
    else if (now.matrix != m_state.matrix || !calls.equalOptions(now.options, m_state.options) ||
             !calls.equalOptions(now.surfaceOptions, m_state.surfaceOptions))
        // The layouts' lines are laid out anew at their next use.
        calls.updateContext(cairo, m_pContext);
    else
    {
        calls.dropOptions(now.options);
        calls.dropOptions(now.surfaceOptions);
        return;
    }
    // What is dropped now is the former state.
    std::swap(m_state, now);
    for (void* options : {now.options, now.surfaceOptions})
        if (options)
            calls.dropOptions(options);
}

bool WindowText::Prepare(wxWindow& window, const wxString& text, wxSize& size)
{
    const TextCalls& calls = Calls();
    void* cairo = window.GTKPaintContext();
    const wxNativeFontInfo* font = window.GetFont().GetNativeFontInfo();
    if (!calls.Available() || !cairo || !font || !font->description)
        return false;
    Follow(cairo);
    // A new font lays every text out anew.
    if (!m_font.IsOk() || !m_font.IsSameAs(window.GetFont()))
    {
        DropLayouts();
        m_font = window.GetFont();
    }
    auto found = std::find_if(m_layouts.begin(), m_layouts.end(),
                              [&](const Layout& kept) { return kept.text == text; });
    if (found == m_layouts.end())
    {
        // A new text takes a new layout, or that of the text used longest ago.
        if (m_layouts.size() < kKept)
        {
            m_layouts.push_back({calls.newLayout(m_pContext), wxString()});
            calls.setFont(m_layouts.back().layout, font->description);
        }
        found = std::prev(m_layouts.end());
        found->text = text;
        const wxScopedCharBuffer utf8 = text.utf8_str();
        calls.setText(found->layout, utf8.data(), static_cast<int>(utf8.length()));
    }
    std::rotate(m_layouts.begin(), found, std::next(found));
    calls.pixelSize(m_layouts.front().layout, &size.x, &size.y);
    return true;
}

void WindowText::Draw(wxWindow& window, int x, int y)
{
    const TextCalls& calls = Calls();
    void* cairo = window.GTKPaintContext();
    if (!calls.Available() || !cairo || m_layouts.empty())
        return;
    const wxColour colour = window.GetForegroundColour();
    calls.save(cairo);
    calls.sourceRgba(cairo, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                     colour.Alpha() / 255.0);
    calls.moveTo(cairo, x, y);
    calls.showLayout(cairo, m_layouts.front().layout);
    calls.newPath(cairo);
    calls.restore(cairo);
}

}  // namespace platform::ui
