/*
 * Draws on a window outside the toolkit's paint cycle, through GTK, GDK and cairo functions found
 * by name at run time. One shared table holds these functions, and each drawing path asks it
 * whether the calls it needs were found before using them. PaintNow falls back to the toolkit's
 * Update, while the picture functions have no fallback and answer false or null. ShowPicture runs
 * through BeginShow and EndShow and flushes afterwards; a caller that uses that pair itself gets
 * no flush.
 */
#include "platform/ui/PaintNow.h"

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include "platform/ui/ToolkitFunction.h"

namespace platform::ui
{
namespace
{

struct PaintCalls
{
    using Mapped = int (*)(void* widget);
    using ProcessUpdates = void (*)(void* window, int children);
    using DisplayOf = void* (*)(void* window);
    using Flush = void (*)(void* display);
    using CreateContext = cairo_t* (*)(void* window);
    using DestroyContext = void (*)(cairo_t* context);
    using AddRectangle = void (*)(cairo_t* context, double x, double y, double width, double height);
    using Clip = void (*)(cairo_t* context);

    Mapped mapped = ToolkitFunction<Mapped>("gtk_widget_get_mapped");
    ProcessUpdates processUpdates = ToolkitFunction<ProcessUpdates>("gdk_window_process_updates");
    DisplayOf displayOf = ToolkitFunction<DisplayOf>("gdk_window_get_display");
    Flush flush = ToolkitFunction<Flush>("gdk_display_flush");
    // A context on the window itself, clipped to what of it is in sight.
    CreateContext createContext = ToolkitFunction<CreateContext>("gdk_cairo_create");
    DestroyContext destroyContext = ToolkitFunction<DestroyContext>("cairo_destroy");
    AddRectangle addRectangle = ToolkitFunction<AddRectangle>("cairo_rectangle");
    Clip clip = ToolkitFunction<Clip>("cairo_clip");
    // Outside a paint only the X11 back end shows what is drawn (Wayland shows a window's frames only).
    using TypeOf = unsigned long (*)();
    using IsA = int (*)(const void* instance, unsigned long type);
    TypeOf x11Display = ToolkitFunction<TypeOf>("gdk_x11_display_get_type");
    IsA isA = ToolkitFunction<IsA>("g_type_check_instance_is_a");

    // The four calls PaintNow needs. CanShow asks for the rest as well, so a toolkit without the
    // cairo or X11 calls still gets the quick paint.
    bool Available() const { return mapped && processUpdates && displayOf && flush; }
    bool CanShow() const
    {
        return Available() && createContext && destroyContext && addRectangle && clip && x11Display && isA;
    }
};

const PaintCalls& Calls()
{
    // Filled at the first use and then kept: a function not found at that time is not looked up
    // again.
    static const PaintCalls calls;
    return calls;
}

}  // namespace

void PaintNow(wxWindow& window)
{
    const PaintCalls& calls = Calls();
    void* drawing = calls.Available() ? window.GTKGetDrawingWindow() : nullptr;
    if (!drawing)
    {
        window.Update();
        return;
    }
    const wxSize size = window.GetSize();
    // A window that is unmapped or has no area is left alone, without the fallback to Update.
    if (!calls.mapped(window.GetHandle()) || size.x <= 0 || size.y <= 0)
        return;
    // The 1 includes the child windows, so their invalid parts are painted in the same call.
    calls.processUpdates(drawing, 1);
    // What the paint sent goes to the server now; its answer is not awaited.
    calls.flush(calls.displayOf(drawing));
}

bool CanShowPicture(wxWindow& window)
{
    const PaintCalls& calls = Calls();
    void* drawing = calls.CanShow() ? window.GTKGetDrawingWindow() : nullptr;
    // The order matters: the drawing window is null when a call is absent, which stops the test
    // before a null function is called.
    return drawing && calls.mapped(window.GetHandle()) &&
           calls.isA(calls.displayOf(drawing), calls.x11Display()) != 0;
}

bool ShowPicture(wxWindow& window, const wxBitmap& picture, std::span<const wxRect> parts)
{
    const PaintCalls& calls = Calls();
    if (!picture.IsOk())
        return false;
    // With no parts the clip would be empty and nothing drawn, so only the answer is worked out
    // and no context is made.
    if (parts.empty())
        return CanShowPicture(window);
    cairo_t* context = BeginShow(window);
    if (!context)
        return false;
    // The rectangles gather in one path and are clipped together, so the picture is drawn once
    // however many parts there are. Clipping to each in turn would leave only their overlap.
    for (const wxRect& part : parts)
        calls.addRectangle(context, part.x, part.y, part.width, part.height);
    calls.clip(context);
    // Drawn at the origin, so a part has the same coordinates in picture and window: one at 20,30
    // shows the picture's pixels from 20,30.
    picture.Draw(context, 0, 0, false);
    EndShow(context);
    // What the picture sent goes to the server now.
    calls.flush(calls.displayOf(window.GTKGetDrawingWindow()));
    return true;
}

cairo_t* BeginShow(wxWindow& window)
{
    return CanShowPicture(window) ? Calls().createContext(window.GTKGetDrawingWindow()) : nullptr;
}

void EndShow(cairo_t* context)
{
    // Null is accepted, so the result of BeginShow can be passed on unchecked.
    if (context)
        Calls().destroyContext(context);
}

}  // namespace platform::ui
