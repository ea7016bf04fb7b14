#include "platform/ui/GtkWindowState.h"

#include "platform/ui/ToolkitFunction.h"

#include <utility>

namespace platform::ui
{
namespace
{

using GetStateCall = int (*)(void*);

bool Ask(GetStateCall call, void* widget)
{
    return call && widget && call(widget) != 0;
}

// GDK's event type of a window's configure notification.
constexpr int kConfigureEvent = 13;

using PlaceReport = std::function<void(int, int)>;

int OnConfigureEvent(void* widget, void* /*event*/, void* data)
{
    using PositionCall = void (*)(void*, int*, int*);
    static const auto position = ToolkitFunction<PositionCall>("gtk_window_get_position");
    int x = 0;
    int y = 0;
    if (position)
    {
        position(widget, &x, &y);
        (*static_cast<PlaceReport*>(data))(x, y);
    }
    return 0;  // the toolkit's own handling goes on
}

void ForgetPlaceReport(void* data, void* /*closure*/)
{
    delete static_cast<PlaceReport*>(data);
}

}  // namespace

bool IsRealized(void* widget)
{
    static const GetStateCall getRealized = ToolkitFunction<GetStateCall>("gtk_widget_get_realized");
    return Ask(getRealized, widget);
}

bool IsMapped(void* widget)
{
    static const GetStateCall getMapped = ToolkitFunction<GetStateCall>("gtk_widget_get_mapped");
    return Ask(getMapped, widget);
}

bool InConfigureReport(void* widget)
{
    using CurrentEventCall = void* (*)();
    using EventTypeCall = int (*)(const void*);
    using EventWindowCall = void* (*)(const void*);
    using WidgetWindowCall = void* (*)(void*);
    using FreeEventCall = void (*)(void*);
    static const auto current = ToolkitFunction<CurrentEventCall>("gtk_get_current_event");
    static const auto typeOf = ToolkitFunction<EventTypeCall>("gdk_event_get_event_type");
    static const auto windowOf = ToolkitFunction<EventWindowCall>("gdk_event_get_window");
    static const auto widgetWindow = ToolkitFunction<WidgetWindowCall>("gtk_widget_get_window");
    static const auto release = ToolkitFunction<FreeEventCall>("gdk_event_free");
    if (!current || !typeOf || !windowOf || !widgetWindow || !release || !widget)
        return false;
    // A copy of the event being handled, none outside an event's handling. A move the program asks
    // for while it handles another window's report (a window that follows another) is a request.
    void* event = current();
    if (!event)
        return false;
    void* const own = widgetWindow(widget);
    const bool configure = typeOf(event) == kConfigureEvent && own && windowOf(event) == own;
    release(event);
    return configure;
}

void WatchPlaceReports(void* widget, std::function<void(int x, int y)> report)
{
    if (!widget || !report)
        return;
    auto* kept = new PlaceReport(std::move(report));
    if (!ConnectSignal(widget, "configure-event", reinterpret_cast<SignalHandler>(&OnConfigureEvent), kept,
                       &ForgetPlaceReport))
        delete kept;
}

void SetFirstLayoutSize(void* widget, int width, int height)
{
    struct Allocation
    {
        int x;
        int y;
        int width;
        int height;
    };
    using AllocationCall = void (*)(void*, Allocation*);
    using SetAllocationCall = void (*)(void*, const Allocation*);
    static const auto get = ToolkitFunction<AllocationCall>("gtk_widget_get_allocation");
    static const auto set = ToolkitFunction<SetAllocationCall>("gtk_widget_set_allocation");
    if (!get || !set || !widget || width <= 0 || height <= 0 || IsRealized(widget))
        return;
    Allocation current{};
    get(widget, &current);
    // Only the placeholder of a window never laid out; a window that has its size keeps it.
    if (current.width > 2 || current.height > 2)
        return;
    const Allocation first{0, 0, width, height};
    set(widget, &first);
}

}  // namespace platform::ui
