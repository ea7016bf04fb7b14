#include "platform/ui/GtkWindowState.h"

#include <dlfcn.h>

namespace platform::ui
{
namespace
{

using GetStateCall = int (*)(void*);

GetStateCall Find(const char* name)
{
    return reinterpret_cast<GetStateCall>(dlsym(RTLD_DEFAULT, name));
}

bool Ask(GetStateCall call, void* widget)
{
    return call && widget && call(widget) != 0;
}

}  // namespace

bool IsRealized(void* widget)
{
    static const GetStateCall getRealized = Find("gtk_widget_get_realized");
    return Ask(getRealized, widget);
}

bool IsMapped(void* widget)
{
    static const GetStateCall getMapped = Find("gtk_widget_get_mapped");
    return Ask(getMapped, widget);
}

}  // namespace platform::ui
