// The canvas of a printed page. The page maps the plot's logical rectangle onto paper of another
// shape, so its x and y scales differ; letters drawn at such a scale come out squeezed and spaced
// apart. This canvas draws and measures texts at the x scale in both directions instead, at the
// place the page's mapping gives them.
//
// Threads: user-interface thread only.
#pragma once

#include <string_view>

#include "platform/gfx/WxCanvas.h"

class PageCanvas : public gfx::WxCanvas
{
public:
    // The context's user scale is the page's mapping, set before texts are drawn.
    explicit PageCanvas(wxDC& dc);

    void DrawText(std::string_view text, const gfx::Rect& box, gfx::Align align) override;
    void DrawRotatedText(std::string_view text, int x, int y, double degrees) override;
    int TextWidth(std::string_view text) override;
    int TextHeight(std::string_view text) override;

private:
    class EvenScale;
};
