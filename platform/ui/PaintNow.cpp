#include "platform/ui/PaintNow.h"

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

    Mapped mapped = ToolkitFunction<Mapped>("gtk_widget_get_mapped");
    ProcessUpdates processUpdates = ToolkitFunction<ProcessUpdates>("gdk_window_process_updates");
    DisplayOf displayOf = ToolkitFunction<DisplayOf>("gdk_window_get_display");
    Flush flush = ToolkitFunction<Flush>("gdk_display_flush");

    bool Available() const { return mapped && processUpdates && displayOf && flush; }
};

const PaintCalls& Calls()
{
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
    if (!calls.mapped(window.GetHandle()) || size.x <= 0 || size.y <= 0)
        return;
    calls.processUpdates(drawing, 1);
    // What the paint sent goes to the server now; its answer is not awaited.
    calls.flush(calls.displayOf(drawing));
}

}  // namespace platform::ui
