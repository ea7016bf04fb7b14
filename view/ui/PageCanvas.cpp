#include "view/ui/PageCanvas.h"

#include <cmath>

// While it lives, the context's y scale is its x scale; y positions are converted between the
// page's units and these.
class PageCanvas::EvenScale
{
public:
    explicit EvenScale(wxDC& dc) : m_dc(dc)
    {
        m_dc.GetUserScale(&m_scaleX, &m_scaleY);
        m_dc.SetUserScale(m_scaleX, m_scaleX);
    }
    ~EvenScale() { m_dc.SetUserScale(m_scaleX, m_scaleY); }
    EvenScale(const EvenScale&) = delete;
    EvenScale& operator=(const EvenScale&) = delete;

    // A y position or height of the page in the even scale's units, and back.
    int ToEven(int y) const { return Convert(y, m_scaleY, m_scaleX); }
    int FromEven(int y) const { return Convert(y, m_scaleX, m_scaleY); }

private:
    static int Convert(int value, double from, double to)
    {
        return to > 0.0 ? static_cast<int>(std::lround(value * from / to)) : value;
    }

    wxDC& m_dc;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
};

PageCanvas::PageCanvas(wxDC& dc) : gfx::WxCanvas(dc) {}

void PageCanvas::DrawText(std::string_view text, const gfx::Rect& box, gfx::Align align)
{
    const EvenScale even(Dc());
    gfx::WxCanvas::DrawText(text, {box.left, even.ToEven(box.top), box.right, even.ToEven(box.bottom)},
                            align);
}

void PageCanvas::DrawRotatedText(std::string_view text, int x, int y, double degrees)
{
    const EvenScale even(Dc());
    gfx::WxCanvas::DrawRotatedText(text, x, even.ToEven(y), degrees);
}

int PageCanvas::TextWidth(std::string_view text)
{
    const EvenScale even(Dc());
    return gfx::WxCanvas::TextWidth(text);
}

int PageCanvas::TextHeight(std::string_view text)
{
    const EvenScale even(Dc());
    return even.FromEven(gfx::WxCanvas::TextHeight(text));
}
