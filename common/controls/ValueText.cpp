#include "common/controls/ValueText.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/font.h>
#include <wx/graphics.h>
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
    m_extents.clear();
    m_bDigitsMeasured = false;
    InvalidateBestSize();
    return wxWindow::SetFont(font);
}

wxSize CValueText::ExtentOf(wxDC& dc, const wxString& text)
{
    if (!m_bDigitsMeasured)
    {
        m_bDigitsMeasured = true;
        const int zeros = dc.GetTextExtent(wxString(10, '0')).x;
        m_bEqualDigits = true;
        for (char digit = '1'; digit <= '9' && m_bEqualDigits; ++digit)
            m_bEqualDigits = dc.GetTextExtent(wxString(10, digit)).x == zeros;
    }
    // Where every digit is as wide as a zero, a text is as wide as the same text with zeros.
    wxString key = text;
    if (m_bEqualDigits)
        for (auto character = key.begin(); character != key.end(); ++character)
            if (*character >= '1' && *character <= '9')
                *character = '0';
    for (const auto& [known, extent] : m_extents)
        if (known == key)
            return extent;
    if (m_extents.size() >= kKeptExtents)
        m_extents.erase(m_extents.begin());
    m_extents.emplace_back(key, dc.GetTextExtent(text));
    return m_extents.back().second;
}

void CValueText::OnPaint(wxPaintEvent&)
{
    // The context has the control's font and colours.
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    if (m_text.empty())
        return;
    const wxSize extent = ExtentOf(dc, m_text);
    const int left = (m_nAlign & wxALIGN_RIGHT) != 0 ? size.x - extent.x : 0;
    const int top = m_height == Height::kTop ? 0 : (size.y - extent.y) / 2;
    // The context's own drawing measures every text once more for its bounding box, which nobody
    // reads here: its graphics context, which has the control's font and colour, draws it alone.
    if (wxGraphicsContext* graphics = dc.GetGraphicsContext())
        graphics->DrawText(m_text, left, top);
    else
        dc.DrawText(m_text, left, top);
    // A text that does not fit asks for a layout after this paint, as a toolkit label would.
    if (extent.x > size.x && !m_bLayoutAsked && GetParent())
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
