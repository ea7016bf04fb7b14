#include "platform/ui/TestProbe.h"

#include "platform/Debug.h"

#include <wx/app.h>
#include <wx/combo.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <cxxabi.h>
#include <cstdio>
#include <type_traits>
#include <typeinfo>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace platform::ui
{
namespace
{

constexpr int kProbeIntervalMs = 150;

std::string g_assertFile;

void OnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
              const wxString& message)
{
    const std::string text = std::string(file.utf8_str()) + ":" + std::to_string(line) + " " +
                             std::string(function.utf8_str()) + ": " + std::string(condition.utf8_str()) +
                             " " + std::string(message.utf8_str());
    if (g_assertFile.empty())
    {
        DebugOutput("assertion failed: %s", text.c_str());
        return;
    }
    if (std::FILE* out = std::fopen(g_assertFile.c_str(), "a"))
    {
        std::fprintf(out, "%s\n", text.c_str());
        std::fclose(out);
    }
    std::fprintf(stderr, "assertion failed: %s\n", text.c_str());
}

// Tabs and line ends would break the probe's lines.
std::string Clean(const char* text)
{
    std::string clean = text ? text : "";
    for (char& c : clean)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return clean;
}

// The few GTK, GDK, ATK and GLib calls of the walk, looked up in the running program (the toolkit
// has loaded them), so that building needs no GTK headers.
struct GtkCalls
{
    struct GList
    {
        void* data;
        GList* next;
        GList* prev;
    };
    struct Allocation
    {
        int x, y, width, height;
    };
    using Callback = void (*)(void* widget, void* data);
    GList* (*listToplevels)() = nullptr;
    void (*freeList)(GList*) = nullptr;
    int (*isMapped)(void*) = nullptr;
    void* (*gdkWindowOf)(void*) = nullptr;
    int (*origin)(void*, int*, int*) = nullptr;
    const char* (*title)(void*) = nullptr;
    void* (*accessible)(void*) = nullptr;
    const char* (*accessibleName)(void*) = nullptr;
    int (*translate)(void*, void*, int, int, int*, int*) = nullptr;
    void (*allocation)(void*, Allocation*) = nullptr;
    int (*isSensitive)(void*) = nullptr;
    void (*forall)(void*, Callback, void*) = nullptr;
    const char* (*typeName)(void*) = nullptr;
    unsigned long (*containerType)() = nullptr;
    unsigned long (*windowType)() = nullptr;
    int (*isA)(void*, unsigned long) = nullptr;
    void* (*displayOf)(void*) = nullptr;
    Display* (*xDisplay)(void*) = nullptr;
    unsigned long (*xWindow)(void*) = nullptr;

    bool Load()
    {
        void* self = dlopen(nullptr, RTLD_NOW);
        bool all = self != nullptr;
        auto find = [&](auto& function, const char* name)
        {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(self ? dlsym(self, name)
                                                                                          : nullptr);
            all = all && function != nullptr;
        };
        find(listToplevels, "gtk_window_list_toplevels");
        find(freeList, "g_list_free");
        find(isMapped, "gtk_widget_get_mapped");
        find(gdkWindowOf, "gtk_widget_get_window");
        find(origin, "gdk_window_get_origin");
        find(title, "gtk_window_get_title");
        find(accessible, "gtk_widget_get_accessible");
        find(accessibleName, "atk_object_get_name");
        find(translate, "gtk_widget_translate_coordinates");
        find(allocation, "gtk_widget_get_allocation");
        find(isSensitive, "gtk_widget_is_sensitive");
        find(forall, "gtk_container_forall");
        find(typeName, "g_type_name_from_instance");
        find(containerType, "gtk_container_get_type");
        find(windowType, "gtk_window_get_type");
        find(isA, "g_type_check_instance_is_a");
        find(displayOf, "gdk_window_get_display");
        find(xDisplay, "gdk_x11_display_get_xdisplay");
        find(xWindow, "gdk_x11_window_get_xid");
        return all;
    }
};

GtkCalls g_gtk;
bool g_loaded = false;

// True once the X server shows the top-level window. GTK counts a window as mapped as soon as it
// asks for it; the window manager places and shows it only later, and until then the window lies
// where it was made (at 0,0), so that a control listed from it would be clicked where it is not.
bool OnScreen(void* gdkWindow)
{
    if (!gdkWindow)
        return false;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(g_gtk.xDisplay(g_gtk.displayOf(gdkWindow)), g_gtk.xWindow(gdkWindow),
                                &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

struct WalkState
{
    void* toplevel;
    int originX;
    int originY;
    const std::string* title;
    std::string* out;
};

void Describe(void* widget, WalkState& state);

void DescribeChild(void* child, void* data)
{
    Describe(child, *static_cast<WalkState*>(data));
}

// One line per mapped widget that has a name: type, name, sensitive, x, y, width, height, window.
void Describe(void* widget, WalkState& state)
{
    if (!g_gtk.isMapped(widget))
        return;
    std::string name;
    if (void* accessible = g_gtk.accessible(widget))
        name = Clean(g_gtk.accessibleName(accessible));
    int x = 0;
    int y = 0;
    if (!name.empty() && g_gtk.translate(widget, state.toplevel, 0, 0, &x, &y))
    {
        GtkCalls::Allocation allocation{};
        g_gtk.allocation(widget, &allocation);
        *state.out += std::string(g_gtk.typeName(widget)) + '\t' + name + '\t' +
                      (g_gtk.isSensitive(widget) ? "1" : "0") + '\t' + std::to_string(state.originX + x) +
                      '\t' + std::to_string(state.originY + y) + '\t' + std::to_string(allocation.width) +
                      '\t' + std::to_string(allocation.height) + '\t' + *state.title + '\n';
    }
    if (g_gtk.isA(widget, g_gtk.containerType()))
        g_gtk.forall(widget, &DescribeChild, &state);
}

// The window's own class name ("CSndViewWindow"), for windows the program draws itself.
std::string TypeName(const wxWindow& window)
{
    const char* mangled = typeid(window).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    return name;
}

// The toolkit's own windows (drawn by the program, not by GTK) by their label or name.
void DescribeWx(wxWindow* window, const std::string& title, std::string& out)
{
    if (!window->IsShown())
        return;
    std::string name(window->GetLabel().utf8_str());
    // A list the program draws is read by the entry it shows, as a person reads it.
    if (auto* combo = dynamic_cast<wxComboCtrl*>(window); combo && name.empty())
        name = std::string(combo->GetValue().utf8_str());
    if (name.empty())
        name = std::string(window->GetName().utf8_str());
    // The toolkit's own idea of a child's place can lag behind the window manager's: the place
    // is taken from GTK where it can be (one question to the X server fewer for each control).
    wxRect rect;
    void* widget = window->GetHandle();
    wxWindow* top = wxGetTopLevelParent(window);
    void* topWidget = top ? top->GetHandle() : nullptr;
    void* topGdk = g_loaded && topWidget ? g_gtk.gdkWindowOf(topWidget) : nullptr;
    int x = 0;
    int y = 0;
    if (topGdk && widget && g_gtk.translate(widget, topWidget, 0, 0, &x, &y))
    {
        int originX = 0;
        int originY = 0;
        g_gtk.origin(topGdk, &originX, &originY);
        GtkCalls::Allocation allocation{};
        g_gtk.allocation(widget, &allocation);
        rect = wxRect(originX + x, originY + y, allocation.width, allocation.height);
    }
    else
    {
        rect = window->GetScreenRect();
    }
    out += "wx:" + TypeName(*window) + '\t' + Clean(name.c_str()) + '\t' + (window->IsEnabled() ? "1" : "0") +
           '\t' + std::to_string(rect.x) + '\t' + std::to_string(rect.y) + '\t' + std::to_string(rect.width) +
           '\t' + std::to_string(rect.height) + '\t' + title + '\n';
    // A status bar draws its panes itself: each pane is listed by its text.
    if (auto* bar = dynamic_cast<wxStatusBar*>(window))
        for (int pane = 0; pane < bar->GetFieldsCount(); ++pane)
        {
            const std::string text(bar->GetStatusText(pane).utf8_str());
            wxRect field;
            if (text.empty() || !bar->GetFieldRect(pane, field))
                continue;
            out += "wx:StatusPane\t" + Clean(text.c_str()) + "\t1\t" + std::to_string(rect.x + field.x) +
                   '\t' + std::to_string(rect.y + field.y) + '\t' + std::to_string(field.width) + '\t' +
                   std::to_string(field.height) + '\t' + title + '\n';
        }
    for (wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel())
            DescribeWx(child, title, out);
}

class ProbeTimer : public wxTimer
{
public:
    explicit ProbeTimer(std::filesystem::path file) : m_file(std::move(file)) {}
    // The next list is made a whole interval after this one is done. A timer that is due again
    // as soon as a long list is written (many controls, a slowed program) would keep the event
    // loop from ever drawing a window: GTK draws only when nothing of higher rank is due.
    void Notify() override
    {
        Write();
        StartOnce();
    }
    void StartOnce() { Start(kProbeIntervalMs, wxTIMER_ONE_SHOT); }

private:
    void Write()
    {
        std::string text;
        GtkCalls::GList* toplevels = g_gtk.listToplevels();
        for (GtkCalls::GList* item = toplevels; item; item = item->next)
        {
            void* toplevel = item->data;
            void* gdkWindow = g_gtk.gdkWindowOf(toplevel);
            if (!g_gtk.isMapped(toplevel) || !OnScreen(gdkWindow))
                continue;
            int x = 0;
            int y = 0;
            g_gtk.origin(gdkWindow, &x, &y);
            const std::string title = Clean(g_gtk.title(toplevel));
            WalkState state{toplevel, x, y, &title, &text};
            Describe(toplevel, state);
        }
        g_gtk.freeList(toplevels);
        for (wxWindow* window : wxTopLevelWindows)
            if (window->GetHandle() && OnScreen(g_gtk.gdkWindowOf(window->GetHandle())))
                DescribeWx(window, Clean(window->GetLabel().utf8_str()), text);
        if (text == m_last)
            return;
        // Replaced whole, so that a reader never sees half a list. A list that could not be
        // written (a full disk) is not taken as written: the next turn tries again.
        const std::filesystem::path temporary = m_file.string() + ".tmp";
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        std::error_code error;
        if (!out)
            std::filesystem::remove(temporary, error);
        else if (std::filesystem::rename(temporary, m_file, error); !error)
            m_last = std::move(text);
    }

    std::filesystem::path m_file;
    std::string m_last;
};

}  // namespace

void InstallTestProbe()
{
    if (const char* file = std::getenv("TESSARIN_TEST_ASSERTS"); file && *file)
        g_assertFile = file;
    wxSetAssertHandler(&OnAssert);
    if (const char* file = std::getenv("TESSARIN_TEST_PROBE"); file && *file)
    {
        g_loaded = g_gtk.Load();
        if (!g_loaded)
        {
            std::fprintf(stderr, "test probe: the toolkit's GTK calls are not there\n");
            return;
        }
        // Lives as long as the program.
        static ProbeTimer* timer = new ProbeTimer(file);
        timer->StartOnce();
        // The list is this program's: a program it starts (the generator program) would write its
        // own controls over it.
        ::unsetenv("TESSARIN_TEST_PROBE");
    }
}

}  // namespace platform::ui
