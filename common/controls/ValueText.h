// CValueText: one line of text that a window changes often, such as a readout's value. The control
// draws its text itself, in the font and colours of the theme's labels, inside the size the window's
// layout gave it: a new text repaints this control alone, where a label of the toolkit makes the
// whole window measure and lay out its controls again. On the screen of an X server a new text shows
// at once, drawn on the control over what the toolkit last painted under it, without a paint of the
// window. A text wider than the control asks its window for a new layout.
//
// User-interface thread only.
#pragma once

#include <wx/window.h>

#include "platform/ui/WindowText.h"

class CValueText : public wxWindow
{
public:
    // Where the text stands in a control taller than it: in the middle, or at the top, where a
    // toolkit label placed in a fixed box of a dialog shows its text.
    enum class Height
    {
        kMiddle,
        kTop,
    };

    // align: wxALIGN_LEFT or wxALIGN_RIGHT, where the text stands inside the control.
    CValueText(wxWindow* parent, wxWindowID id, long align = wxALIGN_LEFT, Height height = Height::kMiddle);

    // Keeps the text and repaints the control when it changed.
    void SetLabel(const wxString& text) override;
    wxString GetLabel() const override { return m_text; }
    bool SetFont(const wxFont& font) override;

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    // Where a text of the size given starts in the control.
    wxPoint TextOrigin(const wxSize& extent) const;
    // A text wider than the control asks its window for a new layout (once until that comes).
    void AskLayoutIfWider(const wxSize& extent);

    // The text as the last paint laid it out.
    platform::ui::WindowText m_painted;
    wxString m_text;
    long m_nAlign;
    Height m_height;
    // Set while a new layout of the parent is on its way (once per text that does not fit).
    bool m_bLayoutAsked = false;
};
