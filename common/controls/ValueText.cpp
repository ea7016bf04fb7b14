#include "common/controls/ValueText.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/font.h>
#include <wx/stattext.h>

CValueText::CValueText(wxWindow* parent, wxWindowID id, long align, Height height)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE), m_nAlign(align), m_height(height)
{
    // The theme's label look. The control paints no background: the toolkit draws the window under
    // it first (a group box's frame that it overlaps stays whole).
    const wxVisualAttributes label = wxStaticText::GetClassDefaultAttributes();
    SetFont(label.font);
    SetForegroundColour(label.colFg);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CValueText::OnPaint, this);
}

void CValueText::SetLabel(const wxString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Only a layout reads the size again; the control keeps the one it has.
    InvalidateBestSize();
    // On the screen the new text shows at once, over what the toolkit drew under the control;
    // otherwise the toolkit paints it.
    wxSize extent;
    if (m_painted.ShowNow(
            *this, m_text, [this](const wxSize& size) { return TextOrigin(size); }, extent))
        AskLayoutIfWider(extent);
    else
        Refresh(false);
}

wxSize CValueText::DoGetBestSize() const
{
    int width = 0;
    int height = 0;
    GetTextExtent(m_text.empty() ? wxString(" ") : m_text, &width, &height);
    return wxSize(m_text.empty() ? 0 : width, std::max(height, GetCharHeight()));
}

bool CValueText::SetFont(const wxFont& font)
{
    InvalidateBestSize();
    return wxWindow::SetFont(font);
}

wxPoint CValueText::TextOrigin(const wxSize& extent) const
{
    const wxSize size = GetClientSize();
    return wxPoint((m_nAlign & wxALIGN_RIGHT) != 0 ? size.x - extent.x : 0,
                   m_height == Height::kTop ? 0 : (size.y - extent.y) / 2);
}

void CValueText::OnPaint(wxPaintEvent&)
{
    m_painted.KeepBackground(*this);
    if (m_text.empty())
        return;
    wxSize extent;
    if (m_painted.Prepare(*this, m_text, extent))
    {
        const wxPoint origin = TextOrigin(extent);
        m_painted.Draw(*this, origin.x, origin.y);
    }
    else
    {
        // The context has the control's font and colours.
        wxPaintDC dc(this);
        extent = dc.GetTextExtent(m_text);
        dc.DrawText(m_text, TextOrigin(extent));
    }
    AskLayoutIfWider(extent);
}

void CValueText::AskLayoutIfWider(const wxSize& extent)
{
    // A text that does not fit asks for a layout after it is shown, as a toolkit label would.
    if (extent.x > GetClientSize().x && !m_bLayoutAsked && GetParent())
    {
        m_bLayoutAsked = true;
        CallAfter(
            [this]
            {
                m_bLayoutAsked = false;
                GetParent()->Layout();
            });
    }
}
