/*
 * Lays out and draws one line of text in a window through Pango and cairo, and can replace the
 * shown text without waiting for a paint. LayOut, reached from Prepare or ShowNow, leaves its
 * result in m_bGlyphs and at the front of m_layouts, and Draw uses that result, so Prepare for the
 * same text comes first. KeepBackground copies what a paint has drawn so far, so it belongs after
 * the background and before the text. ShowNow puts that copy back with the new text over it, as
 * long as the window's client size has not changed.
 */
#include "platform/ui/WindowText.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <wx/colour.h>
#include <wx/fontutil.h>
#include <wx/region.h>
#include <wx/window.h>

#include "platform/ui/PaintNow.h"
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
    using NewSimilar = void* (*)(void* surface, int content, int width, int height);
    using NewCairo = void* (*)(void* surface);
    using OnSurface = void (*)(void* surface);
    using SurfaceStatus = int (*)(void* surface);
    using SetOperator = void (*)(void* cairo, int op);
    using SetSource = void (*)(void* cairo, void* surface, double x, double y);
    using Rectangle = void (*)(void* cairo, double x, double y, double width, double height);
    using ToDevice = void (*)(void* cairo, double* x, double* y);
    using DeviceScale = void (*)(void* surface, double* x, double* y);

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
    // What keeps and shows a window's background.
    NewSimilar newSimilar = ToolkitFunction<NewSimilar>("cairo_surface_create_similar");
    OnSurface dropSurface = ToolkitFunction<OnSurface>("cairo_surface_destroy");
    SurfaceStatus surfaceStatus = ToolkitFunction<SurfaceStatus>("cairo_surface_status");
    NewCairo newCairo = ToolkitFunction<NewCairo>("cairo_create");
    OnContext dropCairo = ToolkitFunction<OnContext>("cairo_destroy");
    OnContext paint = ToolkitFunction<OnContext>("cairo_paint");
    OnContext clip = ToolkitFunction<OnContext>("cairo_clip");
    SetOperator setOperator = ToolkitFunction<SetOperator>("cairo_set_operator");
    SetSource setSource = ToolkitFunction<SetSource>("cairo_set_source_surface");
    Rectangle rectangle = ToolkitFunction<Rectangle>("cairo_rectangle");
    ToDevice toDevice = ToolkitFunction<ToDevice>("cairo_user_to_device");
    GetTarget groupTarget = ToolkitFunction<GetTarget>("cairo_get_group_target");
    DeviceScale deviceScale = ToolkitFunction<DeviceScale>("cairo_surface_get_device_scale");

    // cairo's values (stable in its interface).
    static constexpr int kContentColourAlpha = 0x3000;
    // This operator replaces what lies beneath, alpha included, so a copy takes nothing from older
    // pixels; the next one blends by alpha.
    static constexpr int kOperatorSource = 1;
    static constexpr int kOperatorOver = 2;

    // A set with one call lacking counts as none: the drawing code tests this once and then calls
    // through the pointers without further checks.
    bool Available() const
    {
        return createContext && updateContext && newLayout && setFont && setText && pixelSize && showLayout &&
               save && restore && newPath && moveTo && sourceRgba && getMatrix && newOptions && dropOptions &&
               equalOptions && contextOptions && surfaceOptions && target && unref;
    }
    // Includes Available, so where a background can be kept, the text over it can be drawn too.
    bool CanKeepBackground() const
    {
        return Available() && newSimilar && dropSurface && surfaceStatus && newCairo && dropCairo && paint &&
               clip && setOperator && setSource && rectangle && toDevice && groupTarget && deviceScale;
    }
};

// The lookup runs at the first call and its result stays: a function not found then counts as
// lacking until the program ends.
const TextCalls& Calls()
{
    static const TextCalls calls;
    return calls;
}

}  // namespace

// The objects released here were made after Available or CanKeepBackground had found the calls
// that free them, so without the toolkit's functions there is nothing to free and no null pointer
// is called.
WindowText::~WindowText()
{
    DropLayouts();
    DropBackground();
    const TextCalls& calls = Calls();
    if (m_pContext)
        calls.unref(m_pContext);
    for (void* options : {m_state.options, m_state.surfaceOptions})
        if (options)
            calls.dropOptions(options);
}

// Gives up the reference that newLayout handed over for each entry. Afterwards DrawOn has no
// layout to show until LayOut makes one.
void WindowText::DropLayouts()
{
    for (const Layout& kept : m_layouts)
        Calls().unref(kept.layout);
    m_layouts.clear();
}

// Clears the size along with the picture, as both together tell ShowNow and KeepBackground whether
// the copy fits the window.
void WindowText::DropBackground()
{
    if (m_pBackground)
        Calls().dropSurface(m_pBackground);
    m_pBackground = nullptr;
    m_backgroundSize = wxSize();
}

// Brings the Pango context in line with the matrix and font options of this paint, updating it
// only when one of them differs from the last state. Needs a cairo context and Available. The two
// option objects made here either become part of m_state or are freed before the return.
void WindowText::Follow(void* cairo)
{
    const TextCalls& calls = Calls();
    PaintState now;
    calls.getMatrix(cairo, now.matrix.data());
    now.options = calls.newOptions();
    calls.contextOptions(cairo, now.options);
    now.surfaceOptions = calls.newOptions();
    calls.surfaceOptions(calls.target(cairo), now.surfaceOptions);
    // A context made from this cairo context already has its settings and needs no update. It also
    // keeps the null options of the first m_state out of the comparisons below.
    if (!m_pContext)
        m_pContext = calls.createContext(cairo);
    else if (now.matrix != m_state.matrix || !calls.equalOptions(now.options, m_state.options) ||
             !calls.equalOptions(now.surfaceOptions, m_state.surfaceOptions))
    {
        // The layouts' lines are laid out anew at their next use; the glyphs are measured anew.
        calls.updateContext(cairo, m_pContext);
        m_glyphLine.Reset();
    }
    else
    {
        // Nothing has changed: the new options equal the kept ones and would leak at each paint if
        // they were not freed.
        calls.dropOptions(now.options);
        calls.dropOptions(now.surfaceOptions);
        return;
    }
    // What is dropped now is the former state.
    std::swap(m_state, now);
    // Null after the first call, when there was no former state.
    for (void* options : {now.options, now.surfaceOptions})
        if (options)
            calls.dropOptions(options);
}

bool WindowText::Prepare(wxWindow& window, const wxString& text, wxSize& size)
{
    void* cairo = window.GTKPaintContext();
    return cairo && LayOut(cairo, window, text, size);
}

// On true, size holds the text's size and DrawOn can draw it; on false, the caller must not go on
// to DrawOn, which could still find an earlier text.
bool WindowText::LayOut(void* cairo, wxWindow& window, const wxString& text, wxSize& size)
{
    const TextCalls& calls = Calls();
    const wxNativeFontInfo* font = window.GetFont().GetNativeFontInfo();
    if (!calls.Available() || !font || !font->description)
        return false;
    // Comes before the glyph line and the layouts, since both work with m_pContext, which the
    // first call creates.
    Follow(cairo);
    // A new font lays every text out anew.
    if (!m_font.IsOk() || !m_font.IsSameAs(window.GetFont()))
    {
        DropLayouts();
        m_glyphLine.Reset();
        m_font = window.GetFont();
    }
    // A text of plain characters is placed glyph by glyph, without a layout.
    m_bGlyphs = m_glyphLine.Place(m_pContext, font->description, text, size);
    // The layouts are left as they were, so the front one may hold another text; m_bGlyphs keeps
    // DrawOn away from it.
    if (m_bGlyphs)
        return true;
    auto found = std::find_if(m_layouts.begin(), m_layouts.end(),
                              [&](const Layout& kept) { return kept.text == text; });
    if (found == m_layouts.end())
    {
        // A new text takes a new layout, or that of the text used longest ago.
        if (m_layouts.size() < kKept)
        {
            m_layouts.push_back({calls.newLayout(m_pContext), wxString()});
            // The font is set only here. A layout taken over by another text keeps it, because a
            // change of font has dropped them all.
            calls.setFont(m_layouts.back().layout, font->description);
        }
        // Taken anew, since push_back may have moved the entries. kKept has to be at least 1, or
        // there would be no last entry.
        found = std::prev(m_layouts.end());
        found->text = text;
        const wxScopedCharBuffer utf8 = text.utf8_str();
        // Pango counts the length in bytes, not characters: "é" is 2.
        calls.setText(found->layout, utf8.data(), static_cast<int>(utf8.length()));
    }
    // Moves the entry to the front and keeps the others in order: A, B, C becomes C, A, B after a
    // use of C. So the front is the one to draw and the back the one used longest ago, which the
    // next new text takes over once the list is full.
    std::rotate(m_layouts.begin(), found, std::next(found));
    calls.pixelSize(m_layouts.front().layout, &size.x, &size.y);
    return true;
}

void WindowText::Draw(wxWindow& window, int x, int y)
{
    if (void* cairo = window.GTKPaintContext())
        DrawOn(cairo, window, x, y);
}

// Draws what the last successful LayOut left, in the window's foreground colour, and gives the
// context back with its former colour.
void WindowText::DrawOn(void* cairo, wxWindow& window, int x, int y)
{
    const TextCalls& calls = Calls();
    if (!calls.Available() || (!m_bGlyphs && m_layouts.empty()))
        return;
    const wxColour colour = window.GetForegroundColour();
    calls.save(cairo);
    // cairo takes channels from 0 to 1: 51 becomes 0.2.
    calls.sourceRgba(cairo, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                     colour.Alpha() / 255.0);
    if (m_bGlyphs)
        m_glyphLine.Draw(cairo, x, y);
    else
    {
        calls.moveTo(cairo, x, y);
        calls.showLayout(cairo, m_layouts.front().layout);
    }
    // The path is not part of what restore brings back, so the point set by moveTo would stay for
    // the next drawing.
    calls.newPath(cairo);
    calls.restore(cairo);
}

void WindowText::KeepBackground(wxWindow& window)
{
    const TextCalls& calls = Calls();
    void* cairo = window.GTKPaintContext();
    const wxSize size = window.GetClientSize();
    if (!calls.CanKeepBackground() || !cairo || size.x <= 0 || size.y <= 0)
    {
        DropBackground();
        return;
    }
    // A paint of a part shows the kept background's other parts as they were; a window of another
    // size waits for a paint of all of it.
    if (window.GetUpdateRegion().Contains(wxRect(size)) != wxInRegion)
    {
        // A copy of 200 by 40 stays while the window is still that size, and goes when the window
        // is now 240 by 40.
        if (size != m_backgroundSize)
            DropBackground();
        return;
    }
    // The picture the toolkit paints the window into, one pixel for one in the window: that is
    // what the window shows (a scaled one is not kept).
    void* target = calls.groupTarget(cairo);
    // In cairo's order: the first four values hold scale and shear, the last two the shift. The
    // shift is not tested, as the copy below allows for it.
    std::array<double, 6> matrix{};
    calls.getMatrix(cairo, matrix.data());
    double scaleX = 0.0;
    double scaleY = 0.0;
    calls.deviceScale(target, &scaleX, &scaleY);
    if (matrix[0] != 1.0 || matrix[1] != 0.0 || matrix[2] != 0.0 || matrix[3] != 1.0 || scaleX != 1.0 ||
        scaleY != 1.0)
    {
        DropBackground();
        return;
    }
    if (!m_pBackground || size != m_backgroundSize)
    {
        DropBackground();
        // A picture where the toolkit's is (on an X server, the server's): showing it copies there.
        void* picture = calls.newSimilar(target, TextCalls::kContentColourAlpha, size.x, size.y);
        // cairo reports a failure through the status, not by a null surface, and the failed
        // surface still has to be released.
        if (calls.surfaceStatus(picture) != 0)
        {
            calls.dropSurface(picture);
            return;
        }
        m_pBackground = picture;
        m_backgroundSize = size;
    }
    double x = 0.0;
    double y = 0.0;
    // Finds where the window's corner lies in the target. With the corner at (12, 30) the source
    // is set at (-12, -30), so that pixel lands at (0, 0) of the copy.
    calls.toDevice(cairo, &x, &y);
    void* copy = calls.newCairo(m_pBackground);
    calls.setOperator(copy, TextCalls::kOperatorSource);
    calls.setSource(copy, target, -x, -y);
    calls.paint(copy);
    // Ends the drawing context and its hold on the target; the picture lives on through the
    // reference in m_pBackground.
    calls.dropCairo(copy);
}

// False means nothing was drawn here and the text is left to a paint. An empty text shows the
// background alone, with a size of zero and without asking origin. After BeginShow has given a
// context, each way out passes through EndShow.
bool WindowText::ShowNow(wxWindow& window, const wxString& text,
                         const std::function<wxPoint(const wxSize&)>& origin, wxSize& size)
{
    const TextCalls& calls = Calls();
    const wxSize client = window.GetClientSize();
    if (!calls.CanKeepBackground() || !m_pBackground || client != m_backgroundSize)
        return false;
    cairo_t* cairo = BeginShow(window);
    if (!cairo)
        return false;
    // A text the toolkit's text engine cannot lay out is left to the paint (which draws it with a
    // device context), not shown as the background alone.
    size = wxSize();
    if (!text.empty() && !LayOut(cairo, window, text, size))
    {
        EndShow(cairo);
        return false;
    }
    // The clip keeps the paint below inside the client area: with the replacing operator it would
    // otherwise clear what lies beyond the picture.
    calls.rectangle(cairo, 0, 0, client.x, client.y);
    calls.clip(cairo);
    calls.setOperator(cairo, TextCalls::kOperatorSource);
    calls.setSource(cairo, m_pBackground, 0, 0);
    calls.paint(cairo);
    // With the replacing operator still set, a translucent text colour would take the background's
    // place instead of blending with it.
    calls.setOperator(cairo, TextCalls::kOperatorOver);
    if (!text.empty())
    {
        // The place is asked for only now because it may depend on the size LayOut measured.
        const wxPoint at = origin(size);
        DrawOn(cairo, window, at.x, at.y);
    }
    EndShow(cairo);
    return true;
}

}  // namespace platform::ui
