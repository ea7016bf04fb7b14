/*
 * Renders a scrolling surface of rows in a box, driven by a 16 ms timer that calls the base
 * class's RenderFrame. CreateWindow makes the device and starts the timer; from then on
 * AdvanceFrame turns key and mouse state into m_world, and DrawScene draws the scene with that
 * matrix. The scene is shared with the thread that adds rows, so its mutex is held for every row
 * write and for the whole of a drawn frame. Geometry reaches the vertex buffers only when the
 * scene's version number has changed. Teardown stops the timer first, then releases the device,
 * then destroys the window.
 */
#include "display/ui/AppForm.h"

#include <array>
#include <chrono>
#include <thread>

#include <wx/dcmemory.h>
#include <wx/mstream.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "common/AppTimer.h"
#include "common/RegistryValues.h"
#include "platform/Places.h"
#include "platform/image/Image.h"

namespace
{

#include "display/ui/WaterfallBackWall.inc"

using platform::gl::Device;
using platform::gl::Primitive;
using platform::gl::VertexLayout;
constexpr int kPoints = CWaterfallScene::kPoints;
constexpr float kX = CWaterfallScene::kExtentX;
constexpr float kY = CWaterfallScene::kExtentY;
constexpr float kZ = CWaterfallScene::kExtentZ;
// Six faces of four edges with two ends each: 6 * 4 * 2 = 48. It sizes m_box and sets the draw
// count, so it must match what BoxLines returns. Neighbouring faces share edges, so each of the
// box's 12 edges is in the list twice.
constexpr int kBoxVertices = 48;
// DrawHelpText places its lines at fixed steps of 20 pixels, so a larger font needs those offsets
// changed as well.
constexpr int kHelpFontPixels = 20;

// The RGBA bytes of a picture (opaque).
std::vector<std::uint8_t> RgbaOf(const wxImage& image)
{
    // wxImage keeps three packed bytes per pixel and any alpha in a separate array, so pixel i
    // moves from byte 3 * i to byte 4 * i and gets 255 as its fourth byte.
    const int n = image.GetWidth() * image.GetHeight();
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(n) * 4);
    const unsigned char* rgb = image.GetData();
    for (int i = 0; i < n; ++i)
    {
        rgba[4 * static_cast<std::size_t>(i)] = rgb[3 * i];
        rgba[4 * static_cast<std::size_t>(i) + 1] = rgb[3 * i + 1];
        rgba[4 * static_cast<std::size_t>(i) + 2] = rgb[3 * i + 2];
        rgba[4 * static_cast<std::size_t>(i) + 3] = 255;
    }
    return rgba;
}

// Returns false for an image that did not load, leaving the texture untouched;
// CreateDeviceResources turns that into E_FAIL.
bool LoadTexture(platform::gl::TextureRgba& texture, const wxImage& image)
{
    if (!image.IsOk())
        return false;
    const std::vector<std::uint8_t> rgba = RgbaOf(image);
    return texture.Create(image.GetWidth(), image.GetHeight(), rgba.data());
}

// The 24 edges of the box's six faces as a line list.
std::vector<CLitVertex> BoxLines()
{
    std::vector<CLitVertex> v;
    auto add = [&](C3DVector a, C3DVector b)
    {
        v.push_back({a.x, a.y, a.z, 0, 1, 0, 0xFFFFFFFF, 0, 0});
        v.push_back({b.x, b.y, b.z, 0, 1, 0, 0xFFFFFFFF, 0, 0});
    };
    // Walks the outline o, o + e1, o + e1 + e2, o + e2 and back to o, which adds four edges or
    // eight vertices.
    auto face = [&](C3DVector o, C3DVector e1, C3DVector e2)
    {
        add(o, o + e1);
        add(o + e1, o + e1 + e2);
        add(o + e1 + e2, o + e2);
        add(o + e2, o);
    };
    const C3DVector x{kX, 0, 0}, y{0, kY, 0}, z{0, 0, kZ}, o{0, 0, 0};
    // Three pairs of opposite faces, each pair being one face and its copy moved along the
    // remaining axis.
    face(o, x, y);
    face(o + z, x, y);
    face(o, x, z);
    face(o + y, x, z);
    face(o, y, z);
    face(o + x, y, z);
    return v;
}

}  // namespace

CAppForm::CAppForm(wxWindow* parent, Owner owner)
    : wxFrame(parent, wxID_ANY, "3D", wxDefaultPosition, wxSize(800, 600),
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      m_owner(std::move(owner)),
      m_timer(this)
{
    g_p3DWindow = this;
    m_strWindowTitle = "Halvek";
    // Has to be set before CreateWindow calls the framework's Create.
    m_bUseDepthBuffer = true;
    // Gives m_world a valid value before the first AdvanceFrame.
    m_world = m_camera.World();
    // Must come before SetClientSize, because it may replace the creation size that the next line
    // uses.
    ReadWindowSize();
    SetClientSize(m_dwCreationWidth, m_dwCreationHeight);
    m_pRenderPanel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pRenderPanel, 1, wxEXPAND);
    SetSizer(sizer);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RenderFrame(); });
    // The window never closes itself: its owner does.
    Bind(wxEVT_CLOSE_WINDOW,
         [this](wxCloseEvent& event)
         {
             // Skipping hands the event to the default handler, which destroys the frame. That is
             // right once Close3D has begun or when the close cannot be refused; in other cases
             // the event is vetoed and the owner is asked.
             if (m_bClosing || !event.CanVeto())
             {
                 event.Skip();
                 return;
             }
             event.Veto();
             RequestClose();
         });
}

// Also covers a window destroyed without Close3D, for example by a close that could not be vetoed.
// The device is released here because virtual calls still reach this class's hooks now, and no
// longer do in the base destructor.
CAppForm::~CAppForm()
{
    m_timer.Stop();
    ReleaseDevice();
    // The test keeps a newer window's entry intact if one has taken over the pointer.
    if (g_p3DWindow == this)
        g_p3DWindow = nullptr;
}

void CAppForm::ReadWindowSize()
{
    const platform::RegistryKey key = platform::RegistryKey::Open(kSizeKey, false);
    if (!key.IsOpen())
        return;
    int width = m_dwCreationWidth, height = m_dwCreationHeight;
    ReadRegDword(key, "Width", &width, width);
    ReadRegDword(key, "Height", &height, height);
    // A stored size the screen could not hold is not taken.
    if (width >= 100 && width <= 8192 && height >= 100 && height <= 8192)
    {
        // Width and height are taken as a pair: a stored 1200 by 50 fails on the height, so the
        // width is dropped too.
        m_dwCreationWidth = width;
        m_dwCreationHeight = height;
    }
}

void CAppForm::WriteWindowSize()
{
    const platform::RegistryKey key = platform::RegistryKey::Open(kSizeKey, true);
    if (!key.IsOpen() || m_pRenderPanel == nullptr)
        return;
    // Stores the panel's client size, not the frame's outer size, because the constructor passes
    // the stored value to SetClientSize. With outer sizes the window would grow by its borders at
    // each start.
    const wxSize size = m_pRenderPanel->GetClientSize();
    WriteRegDword(key, "Width", size.x);
    WriteRegDword(key, "Height", size.y);
}

// Showing, laying out and yielding come first so that the panel has its real window and size when
// the device is made on it. On failure it returns before any input is bound or the timer started,
// and the frame stays visible for the caller to deal with.
int CAppForm::CreateWindow()
{
    Show();
    Layout();
    wxYield();
    // The qualified name is needed because wxFrame has a Create of its own.
    const int hr = C3DViewBase::Create(m_pRenderPanel);
    if (hr < 0)
        return hr;
    BindCanvas(ActiveCanvas());
    // Started last so that no tick asks for a frame before the device exists; 16 ms allows about
    // 62 ticks a second.
    m_timer.Start(kTimerMs);
    return 0;
}

// Each call adds another set of handlers, so a canvas must be bound only once; bound twice, events
// that are skipped on, such as mouse moves, would be handled twice. A null canvas is ignored.
void CAppForm::BindCanvas(wxWindow* canvas)
{
    if (canvas == nullptr)
        return;
    canvas->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) { OnKey(e, true); });
    canvas->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) { OnKey(e, false); });
    canvas->Bind(wxEVT_MOTION, &CAppForm::OnMouse, this);
    canvas->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent&) { RequestClose(); });
    // Without a Skip the middle button ends here and gets no further handling.
    canvas->Bind(wxEVT_MIDDLE_DOWN, [](wxMouseEvent&) {});
    canvas->Bind(wxEVT_LEFT_DCLICK,
                 [this](wxMouseEvent& e)
                 {
                     // Deferred, so the double click is fully handled before the owner's function
                     // runs. The test matters because calling an empty std::function throws.
                     if (m_owner.screenshotRequest)
                         CallAfter(m_owner.screenshotRequest);
                     e.Skip();
                 });
    canvas->Bind(wxEVT_LEFT_DOWN,
                 [canvas](wxMouseEvent& e)
                 {
                     // Key events go to the focused window, so a click must bring the focus to the
                     // canvas before the keys can work.
                     canvas->SetFocus();
                     e.Skip();
                 });
}

// The order matters. The closing flag makes a close event that arrives during teardown pass
// instead of being vetoed, and the stopped timer keeps ticks from drawing on a released device.
// Destroy only queues a top-level window for deletion, so the destructor runs later and goes
// through its own cleanup again.
void CAppForm::Close3D()
{
    m_bClosing = true;
    m_timer.Stop();
    if (g_p3DWindow == this)
        g_p3DWindow = nullptr;
    ReleaseDevice();
    Destroy();
}

void CAppForm::RequestClose()
{
    // CallAfter lets the current event handler return first, so the owner is free to destroy this
    // window from the request.
    if (m_owner.closeRequest)
        CallAfter(m_owner.closeRequest);
}

// Records which keys are held instead of acting on each event, so auto-repeat changes nothing; the
// camera's flags take effect in AdvanceFrame. Letter codes arrive in upper case with or without
// Shift. Keys handled here are consumed, others are skipped on.
void CAppForm::OnKey(wxKeyEvent& event, bool down)
{
    WaterfallKeys& k = m_camera.m_keys;
    switch (event.GetKeyCode())
    {
        case WXK_UP:
            k.up = down;
            break;
        case WXK_DOWN:
            k.down = down;
            break;
        case WXK_LEFT:
            k.left = down;
            break;
        case WXK_RIGHT:
            k.right = down;
            break;
        case 'R':
            k.r = down;
            break;
        case 'L':
            k.l = down;
            break;
        case 'U':
            k.u = down;
            break;
        case 'D':
            k.d = down;
            break;
        case 'I':
            k.i = down;
            break;
        case 'O':
            k.o = down;
            break;
        case 'S':
            k.s = down;
            break;
        case 'H':
            k.h = down;
            break;
        case WXK_SPACE:
            // Only noted here; AdvanceFrame makes the switch at the start of a frame.
            m_bSpaceDown = down;
            break;
        case WXK_ESCAPE:
            // Acts on the release of the key, and only in full screen.
            if (!down && !m_bWindowed)
                SwitchFullscreen();
            break;
        default:
            event.Skip();
            return;
    }
}

void CAppForm::OnMouse(wxMouseEvent& event)
{
    m_camera.MouseMove(event.GetX(), event.GetY(), event.LeftIsDown());
    event.Skip();
}

int CAppForm::Pause(bool pause)
{
    // The qualification and the int argument select the framework's Pause. A plain Pause(1) would
    // find this method again and recurse without end.
    return C3DViewBase::Pause(pause ? 1 : 0);
}

WaterfallCameraPreset CAppForm::GetCamera() const
{
    // The values must follow the field order of WaterfallCameraPreset: both rotations, then the
    // three moves.
    return {m_camera.m_fRotX, m_camera.m_fRotY, m_camera.m_fMoveX, m_camera.m_fMoveY, m_camera.m_fMoveZ};
}

void CAppForm::SetCamera(const WaterfallCameraPreset& camera)
{
    // Only the camera's numbers change; m_world is recomputed by the next AdvanceFrame.
    m_camera.m_fRotX = camera.rotX;
    m_camera.m_fRotY = camera.rotY;
    m_camera.m_fMoveX = camera.moveX;
    m_camera.m_fMoveY = camera.moveY;
    m_camera.m_fMoveZ = camera.moveZ;
}

void CAppForm::AddRow(std::span<const float> row, int index)
{
    // DrawScene holds this mutex for a whole frame, so the calling thread may wait that long.
    std::lock_guard lock(m_scene.m_mutex);
    m_scene.AddRow(row, index);
}

void CAppForm::ClearHistory()
{
    std::lock_guard lock(m_scene.m_mutex);
    m_scene.ClearHistory();
}

// Blocks the user-interface thread for at least 200 + 200 + 100 = 500 ms, so no timer tick draws
// in between. The flag must be set before RenderFrame, since DrawScene tests it to leave out the
// help. The result is that of SaveWindowImage alone.
int CAppForm::SaveScreenshot(const std::string& path)
{
    m_bScreenshotTaken = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A frame without the help line.
    RenderFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int hr = SaveWindowImage(this, path);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return hr;
}

// Gives the full-screen canvas its input handlers once. The weak reference turns null when that
// canvas is destroyed, so a new canvas is bound even if it gets the same address.
int CAppForm::PrepareWindowChange()
{
    wxWindow* canvas = ActiveCanvas();
    if (!m_bWindowed && canvas != nullptr && canvas != m_fullscreenBound.get())
    {
        BindCanvas(canvas);
        m_fullscreenBound = canvas;
    }
    return 0;
}

int CAppForm::InitScene()
{
    // Negative codes mean failure here, as in the other hooks; the first one stops the loop and is
    // returned.
    for (C3DAxisRenderer* r : {&m_xDraw, &m_yDraw, &m_zDraw})
        if (const int hr = r->InitScene(); hr < 0)
            return hr;
    return 0;
}

// Makes what does not depend on the window size. A failure returns at once, and whatever was
// already made stays until DestroyDeviceResources.
int CAppForm::CreateDeviceResources()
{
    const wxImage logo = platform::LoadImage(platform::ProgramFolder() / kLogoFile);
    wxMemoryInputStream stream(kWaterfallBackWallJpeg, sizeof(kWaterfallBackWallJpeg));
    wxImage back;
    // The back wall picture is decoded from bytes built into the program, which works only if
    // wxWidgets' JPEG handler has been registered. If either picture fails to load, the whole hook
    // fails.
    back.LoadFile(stream, wxBITMAP_TYPE_JPEG);
    if (!LoadTexture(m_sideTexture, logo) || !LoadTexture(m_backTexture, back))
        return E_FAIL;
    // The first three buffers are refilled by Upload, the last three are written once below.
    // Upload writes only the rows in use, and its byte counts must stay within these sizes.
    if (!m_surface.Create(CWaterfallScene::kSurfaceVertices * sizeof(CLitVertex), true) ||
        !m_colourSurface.Create(CWaterfallScene::kSurfaceVertices * sizeof(CColourVertex), true) ||
        !m_grid.Create(CWaterfallScene::kGridVertices * sizeof(CLitVertex), true) ||
        !m_box.Create(kBoxVertices * sizeof(CLitVertex), false) ||
        !m_sideWall.Create(6 * sizeof(CLitVertex), false) ||
        !m_backWall.Create(6 * sizeof(CLitVertex), false))
        return static_cast<int>(D3DERR_OUTOFVIDEOMEMORY);
    const std::vector<CLitVertex> box = BoxLines();
    m_box.Write(box.data(), box.size() * sizeof(CLitVertex));
    std::array<CLitVertex, 6> wall{};
    // One array serves both walls, so the side wall has to be written to its buffer before the
    // array is refilled.
    BuildQuad(wall, {0, 0, 0}, {0, 1, 0}, -kY, {0, 0, 1}, kZ);
    m_sideWall.Write(wall.data(), sizeof(wall));
    BuildQuad(wall, {0, 0, kZ}, {0, 1, 0}, -kY, {1, 0, 0}, kX);
    m_backWall.Write(wall.data(), sizeof(wall));
    // New buffers hold no geometry yet. This value makes the next Upload see a difference and
    // write, even though the scene itself has not changed.
    m_nUploadedVersion = ~0ull;
    for (C3DAxisRenderer* r : {&m_xDraw, &m_yDraw, &m_zDraw})
        if (const int hr = r->CreateDeviceResources(&m_device); hr < 0)
            return hr;
    {
        std::lock_guard lock(m_scene.m_mutex);
        m_scene.m_zAxis.m_dMinimum = 0.0;
        // The time axis covers all rows: 50 rows at a period of 0.1 give a maximum of 5.0.
        m_scene.m_zAxis.m_dMaximum = m_scene.RowCount() * m_scene.m_dRowPeriod;
        m_scene.m_markers.m_dBoxLength = kX;
        m_scene.m_markers.m_dBoxDepth = kZ;
        m_scene.m_markers.m_dBoxHeight = kY;
        m_scene.RebuildAxes();
        m_scene.m_bAxesValid = 0;
    }
    return m_planesDraw.CreateDeviceResources();
}

// Sets the device state and the matrices, including the projection, which follows the back
// buffer's size.
int CAppForm::ResetDeviceResources()
{
    using platform::gl::TransformKind;
    m_device.SetMaterial({0.7f, 0.7f, 0.7f, 1.0f}, {0.7f, 0.7f, 0.7f, 1.0f});
    m_device.SetDithering(true);
    m_device.SetAmbient(0xFFFFFFFF);
    platform::gl::RenderState state;
    state.cull = platform::gl::CullMode::None;
    Device::ApplyState(state);
    m_device.SetTransform(TransformKind::World, GlMatrix(C3DMatrix::Identity(), MatrixKind::Transform));
    // The eye is at z = -13 and looks towards z = 20, so larger z lies farther from the viewer.
    m_device.SetTransform(
        TransformKind::View,
        GlMatrix(C3DMatrix::LookAtLH({23, 9.6f, -13}, {0, -5, 20}, {0, 1, 0}), MatrixKind::Transform));
    // An 800 by 600 back buffer gives 1.33. A height of zero falls back to 1.0 instead of dividing
    // by zero.
    const float aspect =
        m_nBackBufferHeight > 0 ? float(m_nBackBufferWidth) / float(m_nBackBufferHeight) : 1.0f;
    m_device.SetTransform(
        TransformKind::Projection,
        GlMatrix(C3DMatrix::PerspectiveFovLH(3.14159265f / 4, aspect, 0.1f, 300.0f), MatrixKind::Projection));
    m_device.SetDirectionalLight(0, {8, -80, -80}, {1, 1, 1, 1}, true);
    m_device.SetDirectionalLight(1, {-80, -80, -80}, {1, 0, 0, 1}, false);
    Device::SetLighting(false);
    // Forces DrawHelpText to build its texture again. The texture is as large as the back buffer,
    // and unchanged text alone would keep the old size.
    m_strHelpShown.clear();
    for (C3DAxisRenderer* r : {&m_xDraw, &m_yDraw, &m_zDraw})
        if (const int hr = r->ResetDeviceResources(); hr < 0)
            return hr;
    return 0;
}

int CAppForm::AdvanceFrame()
{
    // Space leads only from the window to full screen; Escape leads back. While Space stays down
    // in full screen, the m_bWindowed test prevents another switch.
    if (m_bSpaceDown && m_bWindowed)
        SwitchFullscreen();
    m_world = m_camera.Advance();
    m_device.SetTransform(platform::gl::TransformKind::World, GlMatrix(m_world, MatrixKind::Transform));
    return 0;
}

// The caller must hold the scene's mutex. Only the buffers of the current style are written, so a
// change of style has to come with a new geometry version, or the newly chosen buffer keeps its
// old contents.
void CAppForm::Upload()
{
    if (m_scene.m_nGeometryVersion == m_nUploadedVersion)
        return;
    m_nUploadedVersion = m_scene.m_nGeometryVersion;
    // A strip joins two neighbouring rows with two vertices per point, so 50 rows make 49 strips.
    // There must be at least one row, since -1 would become a huge unsigned count.
    const int strips = m_scene.RowCount() - 1;
    const std::size_t vertices = static_cast<std::size_t>(strips) * 2 * kPoints;
    const std::uint32_t style = m_scene.m_nStyle;
    if (style & (waterfall_style::kTexture | waterfall_style::kSurface))
        m_surface.Write(m_scene.m_surface.data(), vertices * sizeof(CLitVertex));
    if (style & (waterfall_style::kJet | waterfall_style::kGrey))
        m_colourSurface.Write(m_scene.m_colourSurface.data(), vertices * sizeof(CColourVertex));
    if (style & waterfall_style::kGrid)
    {
        const std::size_t lines = static_cast<std::size_t>(
            CWaterfallScene::GridLineCount(waterfall_style::kGrid, m_scene.RowCount()));
        m_grid.Write(m_scene.m_grid.data(), 2 * lines * sizeof(CLitVertex));
    }
}

// Draws from back to front in meaning: box and walls, two axes, mesh, grid, marker planes, the
// third axis and last the help text. If the scene cannot be drawn it returns 0 before clearing,
// and the frame is not counted.
int CAppForm::DrawScene()
{
    using platform::gl::CullMode;
    using platform::gl::FillMode;
    using platform::gl::ShadeMode;
    using platform::gl::TransformKind;
    std::lock_guard lock(m_scene.m_mutex);
    if (!m_scene.CanDraw())
        return 0;
    Upload();
    const std::uint32_t style = m_scene.m_nStyle;
    const int rows = m_scene.RowCount();

    Device::Clear(kBackground, 1.0f);
    // The box.
    Device::SetLighting(true);
    Device::SetFill(FillMode::Wireframe);
    Device::SetCull(CullMode::None);
    Device::SetShade(ShadeMode::Gouraud);
    m_device.SetAmbient(0xFF000000);
    Device::Draw(m_box, VertexLayout::Lit, Primitive::Lines, 0, kBoxVertices);
    // The walls.
    Device::SetFill(FillMode::Solid);
    m_device.SetAmbient(0xFFFFFFFF);
    Device::SetTexture(m_sideTexture.Name(), true);
    Device::Draw(m_sideWall, VertexLayout::Lit, Primitive::Triangles, 0, 6);
    Device::SetTexture(m_backTexture.Name(), true);
    Device::Draw(m_backWall, VertexLayout::Lit, Primitive::Triangles, 0, 6);
    // Takes the wall's picture off so that it is not applied to what is drawn next.
    Device::SetTexture(0, false);
    // The frequency and time axes.
    Device::SetLighting(true);
    m_xDraw.DrawLabels(m_world);
    m_zDraw.DrawLabels(m_world);
    Device::SetLighting(false);
    Device::SetCull(CullMode::None);

    // The mesh, slid back while it waits for the next row.
    C3DMatrix meshWorld = m_world;
    // Only the mesh gets the shift; the box, walls and labels keep m_world and stand still while
    // the rows glide.
    if (m_scene.m_bSmoothScroll)
        meshWorld = C3DMatrix::Translation(0, 0, m_scene.AdvanceScroll(AppTimer(TIMER_GETAPPTIME))) * m_world;
    m_device.SetTransform(TransformKind::World, GlMatrix(meshWorld, MatrixKind::Transform));
    m_device.SetAmbient(0xFFFFFFFF);
    Device::SetFill(FillMode::Solid);
    Device::SetShade(ShadeMode::Gouraud);
    constexpr std::uint32_t surfaceBits = waterfall_style::kTexture | waterfall_style::kSurface |
                                          waterfall_style::kJet | waterfall_style::kGrey;
    if (style & surfaceBits)
    {
        Device::SetLighting(false);
        // A colour style wins when both kinds of bits are set: with kTexture and kJet together,
        // Upload fills both buffers but only the coloured one is drawn.
        const bool coloured = (style & (waterfall_style::kJet | waterfall_style::kGrey)) != 0;
        // Strip k starts at vertex 2 * kPoints * k, so four rows give starts at 0, 2 * kPoints and
        // 4 * kPoints. Each strip needs its own draw call, as one long strip would add triangles
        // from the end of one row to the start of the next.
        for (int k = 0; k + 1 < rows; ++k)
        {
            if (coloured)
                Device::Draw(m_colourSurface, VertexLayout::Coloured, Primitive::TriangleStrip,
                             2 * kPoints * k, 2 * kPoints);
            else
                Device::Draw(m_surface, VertexLayout::Lit, Primitive::TriangleStrip, 2 * kPoints * k,
                             2 * kPoints);
        }
        Device::SetLighting(true);
    }
    if (style & waterfall_style::kGrid)
    {
        Device::SetLighting(true);
        Device::SetShade(ShadeMode::Flat);
        Device::SetFill(FillMode::Wireframe);
        m_device.SetAmbient(0xFFAFAFAF);
        Device::Draw(m_grid, VertexLayout::Lit, Primitive::Lines, 0,
                     2 * CWaterfallScene::GridLineCount(style, rows));
    }
    Device::SetFill(FillMode::Solid);
    Device::SetLighting(true);
    Device::SetShade(ShadeMode::Gouraud);
    m_device.SetAmbient(0xFFFFFFFF);
    // Undoes the mesh's shift before the marker planes are drawn.
    m_device.SetTransform(TransformKind::World, GlMatrix(m_world, MatrixKind::Transform));
    m_planesDraw.Draw(m_device);
    m_yDraw.DrawLabels(m_world);
    Device::SetLighting(false);
    if (m_scene.m_bHelpEnabled && m_camera.m_bHelpToggled && !m_bScreenshotTaken)
        DrawHelpText();
    ++m_nScenesDrawn;
    return 0;
}

// The help and statistics lines, drawn with the toolkit into a texture and laid over the picture.
void CAppForm::DrawHelpText()
{
    const int width = m_nBackBufferWidth;
    const int height = m_nBackBufferHeight;
    // Four lines of 20 pixels fill 80, so in a lower picture the top and bottom pairs would
    // overlap.
    if (width <= 40 || height <= 80)
        return;
    const WaterfallKeys& k = m_camera.m_keys;
    const std::string keys = "Arrow keys: Up=" + std::to_string(int(k.up)) +
                             " Down=" + std::to_string(int(k.down)) + " Left=" + std::to_string(int(k.left)) +
                             " Right=" + std::to_string(int(k.right));
    const std::string all = m_strDeviceStats + "\n" + m_strFrameStats + "\n" + kHelpLine + "\n" + keys;
    // Rendering the text and uploading a full-size texture is costly, so it is done only when a
    // line has changed or there is no texture; other frames reuse the last one.
    if (all != m_strHelpShown || m_helpTexture.Name() == 0)
    {
        m_strHelpShown = all;
        wxBitmap bitmap(width, height, 24);
        {
            // The inner block ends the DC's life, and so frees the bitmap, before the bitmap is
            // converted.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            dc.SetTextForeground(*wxWHITE);
            dc.SetFont(wxFont(wxFontInfo(wxSize(0, kHelpFontPixels)).Bold().FaceName("Arial")));
            dc.DrawText(wxString::FromUTF8(m_strDeviceStats), 2, 0);
            dc.DrawText(wxString::FromUTF8(m_strFrameStats), 2, 20);
            dc.DrawText(kHelpLine, 2, height - 40);
            dc.DrawText(keys, 2, height - 20);
        }
        const wxImage image = bitmap.ConvertToImage();
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
        const unsigned char* rgb = image.GetData();
        for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i)
        {
            // The white-on-black rendering serves as a mask: its red byte becomes the alpha, so
            // black turns transparent and smoothed edges stay soft. The colour is one byte of
            // kTextColour, 0x78, used for all three channels, so only a grey comes out as given.
            rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = (kTextColour >> 16) & 0xFF;
            rgba[4 * i + 3] = rgb[3 * i];
        }
        m_helpTexture.Create(width, height, rgba.data());
    }
    Device::DrawScreenImage(m_helpTexture.Name(), 0, 0, width, height, width, height);
}

int CAppForm::ReleaseDeviceResources()
{
    // The help texture depends on the back buffer's size, so it goes here and not with the fixed
    // textures; DrawHelpText makes it again when needed.
    m_helpTexture.Release();
    for (C3DAxisRenderer* r : {&m_xDraw, &m_yDraw, &m_zDraw})
        r->ReleaseDeviceResources();
    return 0;
}

// The counterpart of CreateDeviceResources: a buffer or texture added there must be released here
// too.
int CAppForm::DestroyDeviceResources()
{
    for (platform::gl::VertexBuffer* b :
         {&m_surface, &m_colourSurface, &m_grid, &m_box, &m_sideWall, &m_backWall})
        b->Release();
    m_sideTexture.Release();
    m_backTexture.Release();
    for (C3DAxisRenderer* r : {&m_xDraw, &m_yDraw, &m_zDraw})
        r->DestroyDeviceResources();
    return m_planesDraw.DestroyDeviceResources();
}

int CAppForm::ShutdownScene()
{
    // Reads the panel's size, so the panel must still exist when this hook runs.
    WriteWindowSize();
    for (C3DAxisRenderer* r : {&m_xDraw, &m_yDraw, &m_zDraw})
        r->ShutdownScene();
    return 0;
}
