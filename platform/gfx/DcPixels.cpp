/*
 * Gives direct access to the 32-bit pixels behind a wxDC when cairo paints them into an image in
 * memory. Opening looks up cairo's functions, turns down any surface or transform that plain pixel
 * arithmetic can't address, flushes pending drawing and records the buffer, offset and clip. The
 * caller may then write pixels, and closing reports the changed rectangle to cairo. The recorded
 * values count only between a successful Open and its Close, since a failed Open can leave older
 * ones in place.
 */
#include "platform/gfx/DcPixels.h"

#include <dlfcn.h>

#include <wx/graphics.h>

#include <algorithm>
#include <cmath>

namespace gfx
{
namespace
{

// The few calls of cairo's stable interface that reach a picture's pixels. cairo is the toolkit's own
// library, already loaded with it; its headers are not among the build's, so the calls are looked up
// by name once (without them the toolkit draws everything).
struct CairoMatrix
{
    // cairo writes straight into this struct, so the order and type of the six fields must stay
    // those of cairo_matrix_t. x0 and y0 hold the shift.
    double xx;
    double yx;
    double xy;
    double yy;
    double x0;
    double y0;
};

struct CairoCalls
{
    // dlsym checks no types, so each signature must agree with cairo's own; the void pointers
    // stand for its contexts and surfaces, the ints for its enums.
    void* (*groupTarget)(void*) = nullptr;
    int (*surfaceType)(void*) = nullptr;
    int (*imageFormat)(void*) = nullptr;
    unsigned char* (*imageData)(void*) = nullptr;
    int (*imageWidth)(void*) = nullptr;
    int (*imageHeight)(void*) = nullptr;
    int (*imageStride)(void*) = nullptr;
    void (*flush)(void*) = nullptr;
    void (*markDirty)(void*, int, int, int, int) = nullptr;
    void (*matrix)(void*, CairoMatrix*) = nullptr;
    void (*clipExtents)(void*, double*, double*, double*, double*) = nullptr;
    void (*deviceOffset)(void*, double*, double*) = nullptr;
    void (*deviceScale)(void*, double*, double*) = nullptr;
    bool complete = false;
};

template <typename Function>
void Find(Function& function, const char* name, bool& complete)
{
    function = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
    // One missing name leaves the flag false for good, whatever the later lookups find.
    complete = complete && function != nullptr;
}

const CairoCalls& Cairo()
{
    // The static is filled on the first call and kept, so a failed lookup is not tried again
    // either.
    static const CairoCalls calls = []
    {
        CairoCalls c;
        bool complete = true;
        Find(c.groupTarget, "cairo_get_group_target", complete);
        Find(c.surfaceType, "cairo_surface_get_type", complete);
        Find(c.imageFormat, "cairo_image_surface_get_format", complete);
        Find(c.imageData, "cairo_image_surface_get_data", complete);
        Find(c.imageWidth, "cairo_image_surface_get_width", complete);
        Find(c.imageHeight, "cairo_image_surface_get_height", complete);
        Find(c.imageStride, "cairo_image_surface_get_stride", complete);
        Find(c.flush, "cairo_surface_flush", complete);
        Find(c.markDirty, "cairo_surface_mark_dirty_rectangle", complete);
        Find(c.matrix, "cairo_get_matrix", complete);
        Find(c.clipExtents, "cairo_clip_extents", complete);
        Find(c.deviceOffset, "cairo_surface_get_device_offset", complete);
        Find(c.deviceScale, "cairo_surface_get_device_scale", complete);
        c.complete = complete;
        return c;
    }();
    return calls;
}

// These are cairo's own enum values. Both accepted formats use four bytes per pixel, which the
// cast to 32-bit pixels in Open relies on.
constexpr int kImageSurface = 0;
constexpr int kFormatArgb32 = 0;
constexpr int kFormatRgb24 = 1;

bool IsWhole(double value)
{
    // The tolerance absorbs rounding in the summed shifts: 2.9999999999 still counts as 3.
    return std::fabs(value - std::round(value)) < 1e-9;
}

}  // namespace

bool DcPixels::Open(wxDC& dc)
{
    // Cleared first, so that Close does nothing after a failed Open.
    m_pSurface = nullptr;
    const CairoCalls& cairo = Cairo();
    wxGraphicsContext* graphics = dc.GetGraphicsContext();
    if (!cairo.complete || graphics == nullptr || graphics->GetAntialiasMode() == wxANTIALIAS_NONE)
        return false;
    void* context = graphics->GetNativeContext();
    if (context == nullptr)
        return false;
    // While a group is pushed, drawing goes to the group's surface, not the context's original
    // one. The type is tested before the image calls below, which apply only to image surfaces.
    void* surface = cairo.groupTarget(context);
    if (surface == nullptr || cairo.surfaceType(surface) != kImageSurface)
        return false;
    const int format = cairo.imageFormat(surface);
    if (format != kFormatArgb32 && format != kFormatRgb24)
        return false;
    CairoMatrix matrix{};
    cairo.matrix(context, &matrix);
    double offsetX = 0.0;
    double offsetY = 0.0;
    // The matrix leads to surface coordinates, and the device offset from there to pixels: x0 = 10
    // with an offset of -3 puts canvas column 0 at buffer column 7.
    cairo.deviceOffset(surface, &offsetX, &offsetY);
    double scaleX = 0.0;
    double scaleY = 0.0;
    cairo.deviceScale(surface, &scaleX, &scaleY);
    // Only a picture painted one pixel per unit, moved by whole pixels at most.
    if (matrix.xx != 1.0 || matrix.yy != 1.0 || matrix.xy != 0.0 || matrix.yx != 0.0 || scaleX != 1.0 ||
        scaleY != 1.0 || !IsWhole(matrix.x0 + offsetX) || !IsWhole(matrix.y0 + offsetY))
        return false;
    // Flushing must come before the pixels are touched, so that cairo's pending drawing is already
    // in memory and direct writes land on top of it.
    cairo.flush(surface);
    unsigned char* data = cairo.imageData(surface);
    const int stride = cairo.imageStride(surface);
    if (data == nullptr || stride <= 0 || stride % 4 != 0)
        return false;
    // cairo gives the stride in bytes, while the buffer counts it in pixels.
    m_buffer = PixelBuffer{reinterpret_cast<std::uint32_t*>(data), cairo.imageWidth(surface),
                           cairo.imageHeight(surface), stride / 4};
    m_bAlpha = format == kFormatArgb32;
    m_offsetX = static_cast<int>(std::lround(matrix.x0 + offsetX));
    m_offsetY = static_cast<int>(std::lround(matrix.y0 + offsetY));
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    cairo.clipExtents(context, &left, &top, &right, &bottom);
    // The clip comes in canvas units and is rounded inwards, so partly clipped pixels stay out.
    // With an offset of 5, a clip from 2.4 to 9.7 becomes 3 + 5 = 8 to 9 + 5 = 14. The result may
    // be empty.
    m_clip = Rect{std::max(0, static_cast<int>(std::ceil(left)) + m_offsetX),
                  std::max(0, static_cast<int>(std::ceil(top)) + m_offsetY),
                  std::min(m_buffer.width, static_cast<int>(std::floor(right)) + m_offsetX),
                  std::min(m_buffer.height, static_cast<int>(std::floor(bottom)) + m_offsetY)};
    // Set last, as a non-null surface marks the picture as open. The pointer is borrowed from the
    // context and takes no reference.
    m_pSurface = surface;
    return true;
}

void DcPixels::Close(const Rect& changed)
{
    if (m_pSurface == nullptr)
        return;
    const Rect r{std::max(changed.left, 0), std::max(changed.top, 0), std::min(changed.right, m_buffer.width),
                 std::min(changed.bottom, m_buffer.height)};
    // cairo must be told of pixels changed behind its back, or it may go on using cached contents.
    // An empty rectangle reports nothing, but the surface is still let go.
    if (r.right > r.left && r.bottom > r.top)
        Cairo().markDirty(m_pSurface, r.left, r.top, r.right - r.left, r.bottom - r.top);
    m_pSurface = nullptr;
}

}  // namespace gfx
