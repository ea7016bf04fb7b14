// DcPixels: the pixels of the picture in memory that a toolkit device context paints on, for the
// drawing that the canvas does itself (the curves' polylines). The toolkit paints with cairo; where a
// context paints elsewhere (a window, a printer), is scaled, rotated or antialiases nothing, there is
// no access and the toolkit draws.
//
// Threads: the thread that paints on the context, between two of the toolkit's drawing calls.
#pragma once

#include <wx/dc.h>

#include "platform/gfx/PolylineRasterizer.h"

namespace gfx
{

class DcPixels
{
public:
    // Opens the context's picture; false (nothing to release) where there is no direct access.
    bool Open(wxDC& dc);
    // Hands the changed rectangle (in the buffer's pixels) back to the toolkit.
    void Close(const Rect& changed);

    const PixelBuffer& Buffer() const { return m_buffer; }
    // The pixels the context may paint on, in the buffer's pixels.
    const Rect& Clip() const { return m_clip; }
    // Added to the canvas's coordinates gives the buffer's.
    int OffsetX() const { return m_offsetX; }
    int OffsetY() const { return m_offsetY; }
    // Whether the picture keeps an alpha byte in each pixel (otherwise that byte means nothing).
    bool HasAlpha() const { return m_bAlpha; }

private:
    void* m_pSurface = nullptr;
    PixelBuffer m_buffer;
    Rect m_clip;
    int m_offsetX = 0;
    int m_offsetY = 0;
    bool m_bAlpha = false;
};

}  // namespace gfx
