#include "platform/ui/DialogKeys.h"

#include <wx/button.h>
#include <wx/dialog.h>

namespace platform::ui
{

void EscapeClicks(wxDialog& dialog, wxButton& cancel)
{
    // The button is the dialog's child and goes with it.
    dialog.Bind(wxEVT_CHAR_HOOK,
                [&cancel](wxKeyEvent& event)
                {
                    if (event.GetKeyCode() != WXK_ESCAPE || event.GetModifiers() != wxMOD_NONE ||
                        !cancel.IsEnabled() || !cancel.IsShown())
                    {
                        event.Skip();
                        return;
                    }
                    wxCommandEvent click(wxEVT_BUTTON, cancel.GetId());
                    click.SetEventObject(&cancel);
                    cancel.GetEventHandler()->ProcessEvent(click);
                });
}

}  // namespace platform::ui
