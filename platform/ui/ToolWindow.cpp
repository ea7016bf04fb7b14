#include "platform/ui/ToolWindow.h"

#include <wx/dialog.h>
#include <wx/modalhook.h>

#include <dlfcn.h>

namespace platform::ui
{
namespace
{

// Asks the window manager to keep the window above the others. The GTK call is taken from the
// running program, whose toolkit has loaded it.
void KeepAbove(void* window)
{
    using SetKeepAbove = void (*)(void*, int);
    static const auto setKeepAbove =
        reinterpret_cast<SetKeepAbove>(dlsym(RTLD_DEFAULT, "gtk_window_set_keep_above"));
    if (setKeepAbove && window)
        setKeepAbove(window, 1);
}

class CModalOnTop : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dialog) override
    {
        KeepAbove(dialog->GetHandle());
        // A message box makes its window only inside its own loop, which runs this call.
        dialog->CallAfter([dialog] { KeepAbove(dialog->GetHandle()); });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

}  // namespace

void KeepWindowOnTop(wxWindow& window)
{
    KeepAbove(window.GetHandle());
}

void KeepModalDialogsOnTop()
{
    // Lives as long as the program.
    static CModalOnTop hook;
    static bool registered = false;
    if (!registered)
        hook.Register();
    registered = true;
}

}  // namespace platform::ui
