/*
 * Runs the life of an OpenGL view, from surface and context through timed frames to teardown, and
 * calls the scene's hooks at each stage. One context serves both the window's canvas and the
 * full-screen canvas; m_bWindowed decides which of them is active, and current-context, size and
 * drawing code all go by it. Scene resources are split in two layers: a resize cycles only the
 * release and reset hooks, while InitDevice and DestroyDevice handle the whole set. Failures on
 * the way to full screen lead back to the window, and those in creating the device are fatal.
 */
#include "display/ui/3DViewBase.h"

#include <cstring>
#include <filesystem>

#include <wx/glcanvas.h>
#include <wx/sizer.h>

#include "common/AppTimer.h"
#include "common/RegistryValues.h"
#include "platform/image/Image.h"
#include "platform/ui/DisplayArea.h"
#include "platform/ui/MessageBoxService.h"

C3DViewBase* C3DViewBase::s_pApp = nullptr;

namespace
{
constexpr int kJpegQuality = 99;
}  // namespace

C3DViewBase::C3DViewBase()
{
    s_pApp = this;
}

C3DViewBase::~C3DViewBase()
{
    // Virtual calls made here reach only the base versions of the hooks. After the derived
    // destructor has called ReleaseDevice, the flags make this part do nothing more, and just the
    // frame and the context are left to remove.
    Cleanup3DEnvironment();
    if (m_ownFrame)
        m_ownFrame->Destroy();
    // A view made later has taken over the pointer, and destroying an older one must not clear it.
    if (s_pApp == this)
        s_pApp = nullptr;
}

int C3DViewBase::PrepareWindowChange()
{
    return 0;
}

int C3DViewBase::CheckDeviceCaps(const platform::gl::RendererInfo&)
{
    return 0;
}

platform::gl::GlCanvas* C3DViewBase::ActiveCanvas() const
{
    return m_bWindowed ? m_canvas.get() : m_fullscreenCanvas.get();
}

bool C3DViewBase::MakeCurrent()
{
    platform::gl::GlCanvas* canvas = ActiveCanvas();
    return canvas != nullptr && m_context && canvas->MakeCurrent(*m_context);
}

int C3DViewBase::Create(wxWindow* renderWindow)
{
    m_hWnd = renderWindow;
    if (m_hWnd == nullptr)
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(m_strWindowTitle));
        frame->SetClientSize(m_dwCreationWidth, m_dwCreationHeight);
        frame->Show();
        m_ownFrame = frame;
        m_hWnd = frame;
    }
    // The parent window owns the canvas. The members are weak references that turn null when the
    // window is destroyed, so ActiveCanvas can return null.
    auto* canvas = new platform::gl::GlCanvas(m_hWnd, m_dwMinDepthBits, m_dwMinStencilBits);
    // The surface fills the render window (or takes its place in the window's own layout).
    wxSizer* sizer = m_hWnd->GetSizer();
    if (sizer == nullptr)
    {
        sizer = new wxBoxSizer(wxVERTICAL);
        m_hWnd->SetSizer(sizer);
    }
    sizer->Add(canvas, 1, wxEXPAND);
    m_hWnd->Layout();
    m_canvas = canvas;
    m_context = canvas->CreateContext();
    if (!m_context)
        return ShowError(D3DAPPERR_NODIRECT3D, ErrorKind::Fatal);

    AppTimer(TIMER_START);
    int hr = InitScene();
    // Set even when InitScene failed, so that the cleanup below runs ShutdownScene on a partly
    // made scene.
    m_bSceneInitialised = true;
    if (hr >= 0)
        hr = InitDevice();
    if (hr < 0)
    {
        Cleanup3DEnvironment();
        return ShowError(static_cast<std::uint32_t>(hr), ErrorKind::Fatal);
    }
    // A view paused before its creation stays not ready until the last resume.
    m_bReady = m_nPauseCount == 0;
    return 0;
}

wxSize C3DViewBase::WantedBackBufferSize() const
{
    const platform::gl::GlCanvas* canvas = ActiveCanvas();
    const wxSize surface = canvas != nullptr ? canvas->GetClientSize() : wxSize();
    // In full screen the picture is at least the screen's size at once: the frame reaches that
    // size only when the window manager has placed it, after the switch.
    if (!m_bWindowed && m_fullscreenFrame)
    {
        const wxSize screen = platform::ui::WholeDisplayArea(m_fullscreenFrame.get()).GetSize();
        // Each side takes the larger value: a surface still at 800 by 600 on a 1920 by 1080 screen
        // gives 1920 by 1080.
        return {std::max(surface.x, screen.x), std::max(surface.y, screen.y)};
    }
    return surface;
}

int C3DViewBase::MakeBackBuffer()
{
    const wxSize size = WantedBackBufferSize();
    // The window's client area can be empty, and a framebuffer needs at least one pixel each way.
    if (!m_backBuffer.Create(std::max(size.x, 1), std::max(size.y, 1), m_dwMinDepthBits, m_dwMinStencilBits))
        return static_cast<int>(D3DERR_OUTOFVIDEOMEMORY);
    m_nBackBufferWidth = m_backBuffer.Width();
    m_nBackBufferHeight = m_backBuffer.Height();
    return 0;
}

int C3DViewBase::InitDevice()
{
    PrepareWindowChange();
    if (!MakeCurrent())
        return static_cast<int>(D3DAPPERR_NODIRECT3D);
    m_rendererInfo = ActiveCanvas()->QueryInfo();
    if (CheckDeviceCaps(m_rendererInfo) < 0)
        return static_cast<int>(D3DAPPERR_NOCOMPATIBLEDEVICES);
    // The one device is the renderer the context got: the hardware's, or Mesa's software one.
    if (m_rendererInfo.software)
    {
        m_strDeviceStats = "REF (sw vp)";
        // InitDevice runs again from LeaveFullscreen; the flag keeps the warning to once per view.
        if (!m_bSoftwareWarned)
        {
            m_bSoftwareWarned = true;
            ShowError(D3DAPPERR_NOHARDWAREDEVICE, ErrorKind::SwitchingToRef);
        }
    }
    else
    {
        m_strDeviceStats = "HAL (hw vp): " + m_rendererInfo.renderer;
    }
    // The prefix "HAL (hw vp): " takes 13 characters, which leaves 76 for the renderer's name.
    if (m_strDeviceStats.size() > 89)
        m_strDeviceStats.resize(89);

    if (const int hr = MakeBackBuffer(); hr < 0)
        return hr;
    int hr = CreateDeviceResources();
    if (hr >= 0)
        hr = ResetDeviceResources();
    if (hr < 0)
    {
        // Both hooks run even when creation stopped halfway, so a derived class must accept them
        // for resources it never made.
        ReleaseDeviceResources();
        DestroyDeviceResources();
        m_backBuffer.Release();
        return hr;
    }
    m_bDeviceCreated = true;
    m_bActive = true;
    return 0;
}

int C3DViewBase::RenderFrame()
{
    // Having no device or no drawable surface is not an error: the frame is skipped and a later
    // call tries again.
    if (!m_bDeviceCreated || !MakeCurrent())
        return 0;
    platform::gl::GlCanvas* canvas = ActiveCanvas();
    wxSize size = canvas->GetClientSize();
    // The size is checked before the frame timing, so a resize takes effect even when no frame is
    // due. An empty client area is ignored and the old buffer kept. The first drawable full-screen
    // frame also gets its buffer here if SwitchFullscreen had to return early.
    if (const wxSize wanted = WantedBackBufferSize();
        wanted.x > 0 && wanted.y > 0 && (wanted.x != m_nBackBufferWidth || wanted.y != m_nBackBufferHeight))
    {
        if (const int hr = ResizeDevice(); hr < 0)
            return m_bWindowed ? hr : RefuseFullscreen(hr, wanted);
    }
    if (!m_frameStatistics.BeginFrame())
        return 0;
    if (const int hr = AdvanceFrame(); hr < 0)
        return hr;
    // The frame's step may have moved the view to or from full screen: the context is then current
    // on the other surface, and the frame is drawn there (showing the buffers of a surface the
    // context has left is an X error that ends the program).
    if (ActiveCanvas() != canvas)
    {
        if (!m_bDeviceCreated || !MakeCurrent())
            return 0;
        canvas = ActiveCanvas();
        size = canvas->GetClientSize();
    }
    m_backBuffer.Bind();
    const int hr = DrawScene();
    if (m_frameStatistics.EndFrame())
    {
        // Surfaces of 24 or more colour bits are reported as 32 and others as 16; the depth counts
        // as 0 unless m_bUseDepthBuffer is set.
        m_strFrameStats = FrameStatsText(m_frameStatistics.m_dFramesPerSecond, m_nBackBufferWidth,
                                         m_nBackBufferHeight, m_rendererInfo.colourBits >= 24 ? 32 : 16,
                                         m_bUseDepthBuffer ? m_backBuffer.DepthBits() : 0,
                                         m_backBuffer.StencilBits(), m_rendererInfo.samples);
    }
    // The picture is shown even when DrawScene failed, and the failure code follows afterwards.
    // The target size is the canvas's client area, which in full screen can be smaller than the
    // back buffer.
    m_backBuffer.BlitToWindow(size.x, size.y);
    canvas->Present();
    return hr < 0 ? hr : 0;
}

int C3DViewBase::Pause(int pause)
{
    // Pauses nest: pause, pause, resume, resume gives the counts 1, 2, 1, 0, with the timer
    // stopped at the first step and started at the last.
    if (pause)
    {
        if (++m_nPauseCount == 1)
            AppTimer(TIMER_STOP);
    }
    else if (m_nPauseCount > 0)
    {
        // A resume without a pause before it changes nothing.
        if (--m_nPauseCount == 0)
            AppTimer(TIMER_START);
    }
    m_bReady = m_nPauseCount == 0 && m_bDeviceCreated;
    return m_nPauseCount;
}

int C3DViewBase::ResizeDevice()
{
    if (!m_bDeviceCreated || !MakeCurrent())
        return static_cast<int>(D3DAPPERR_RESIZEFAILED);
    // The scene lets go of its size-dependent objects before the buffer changes. If the new buffer
    // cannot be made, they stay released and the caller has to recover.
    ReleaseDeviceResources();
    if (const int hr = MakeBackBuffer(); hr < 0)
        return hr;
    return ResetDeviceResources();
}

int C3DViewBase::SwitchFullscreen()
{
    if (!m_bDeviceCreated)
        return E_FAIL;
    const bool toFullscreen = m_bWindowed;
    // The flag changes first because ActiveCanvas, MakeCurrent and WantedBackBufferSize below must
    // already refer to the target surface.
    m_bWindowed = !m_bWindowed;
    if (toFullscreen)
    {
        // The frame is made at the first switch and only hidden afterwards; it is made again if it
        // has been destroyed meanwhile.
        if (!m_fullscreenFrame)
        {
            auto* frame = new wxFrame(wxGetTopLevelParent(m_hWnd), wxID_ANY,
                                      wxString::FromUTF8(m_strWindowTitle), wxDefaultPosition, wxDefaultSize,
                                      wxBORDER_NONE | wxRESIZE_BORDER | wxFRAME_NO_TASKBAR);
            auto* canvas = new platform::gl::GlCanvas(frame, m_dwMinDepthBits, m_dwMinStencilBits);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(canvas, 1, wxEXPAND);
            frame->SetSizer(sizer);
            m_fullscreenFrame = frame;
            m_fullscreenCanvas = canvas;
        }
        // The full-screen surface exists now: the view takes its keys and mouse from it.
        PrepareWindowChange();
        m_fullscreenFrame->Show();
        m_fullscreenFrame->ShowFullScreen(true);
        m_fullscreenFrame->Layout();
        // It takes the keyboard at once, so that Esc reaches it.
        m_fullscreenFrame->Raise();
        if (m_fullscreenCanvas)
            m_fullscreenCanvas->SetFocus();
        // A surface that the toolkit has not put on the screen yet cannot be drawn on: the first
        // frame that can draw on it makes the picture, or refuses the full screen.
        if (!MakeCurrent())
            return 0;
    }
    else
    {
        PrepareWindowChange();
        HideFullscreenFrame();
    }
    // Taken before the resize, because RefuseFullscreen reports this size after the view is back
    // in its window, where the same call would give the window's size.
    const wxSize wanted = WantedBackBufferSize();
    const int hr = ResizeDevice();
    if (hr >= 0)
        return 0;
    // A failed way in can fall back on the window. A failed way out has nothing to fall back on,
    // so the device is built anew.
    if (toFullscreen)
        return RefuseFullscreen(hr, wanted);
    return LeaveFullscreen();
}

void C3DViewBase::ReturnToWindow()
{
    m_bWindowed = true;
    HideFullscreenFrame();
    PrepareWindowChange();
    ResizeDevice();
}

int C3DViewBase::RefuseFullscreen(int hr, const wxSize& wanted)
{
    // Back to the window, which still holds a working surface; the user is told why.
    ReturnToWindow();
    // The derived class hears of it before the message box opens, with the view already windowed.
    FullscreenRefused();
    platform::ui::ShowMessageBox(FullscreenFailureText(static_cast<std::uint32_t>(hr), wanted.x, wanted.y,
                                                       m_rendererInfo.maxTextureSize),
                                 m_strWindowTitle, wxOK | wxICON_WARNING, m_hWnd);
    return E_FAIL;
}

int C3DViewBase::LeaveFullscreen()
{
    // Unlike ReturnToWindow this rebuilds the device completely, so CreateDeviceResources runs
    // again. The scene stays initialised, and InitScene is not repeated.
    DestroyDevice();
    m_bWindowed = true;
    HideFullscreenFrame();
    if (const int hr = InitDevice(); hr < 0)
    {
        ShowError(static_cast<std::uint32_t>(hr), ErrorKind::Fatal);
        return hr;
    }
    return 0;
}

void C3DViewBase::DestroyDevice()
{
    // The guard lets several teardown paths call this in turn while the hooks run once per created
    // device.
    if (!m_bDeviceCreated)
        return;
    // The hooks delete objects that belong to the context, so it has to be current.
    MakeCurrent();
    ReleaseDeviceResources();
    DestroyDeviceResources();
    m_backBuffer.Release();
    m_bDeviceCreated = false;
}

void C3DViewBase::HideFullscreenFrame()
{
    if (!m_fullscreenFrame)
        return;
    m_fullscreenFrame->ShowFullScreen(false);
    m_fullscreenFrame->Hide();
}

void C3DViewBase::ReleaseDevice()
{
    m_bActive = false;
    m_bReady = false;
    DestroyDevice();
    if (m_bSceneInitialised)
    {
        // Cleared before the hook, so a second call does not shut the scene down twice.
        m_bSceneInitialised = false;
        ShutdownScene();
    }
}

void C3DViewBase::Cleanup3DEnvironment()
{
    // The device goes first because its hooks still need the canvas and the context removed below.
    ReleaseDevice();
    if (m_fullscreenFrame)
        m_fullscreenFrame->Destroy();
    m_context.reset();
}

std::uint32_t C3DViewBase::ShowError(std::uint32_t code, ErrorKind kind)
{
    const long icon = kind == ErrorKind::Fatal ? wxICON_ERROR : wxICON_WARNING;
    platform::ui::ShowMessageBox(Text3DError(code, kind), m_strWindowTitle, wxOK | icon, m_hWnd);
    // Close only asks the window, which may refuse, and it comes after the user has dismissed the
    // box.
    if (kind == ErrorKind::Fatal && m_hWnd != nullptr)
        m_hWnd->Close();
    return code;
}

wxImage C3DViewBase::ReadImage()
{
    if (!m_bDeviceCreated || !MakeCurrent())
        return {};
    // The pixels come from the off-screen buffer, so windows covering the view do not show up in
    // the picture.
    const std::vector<unsigned char> rgb = m_backBuffer.ReadRgb();
    if (rgb.empty())
        return {};
    // The image is left uncleared because the copy fills it completely; 800 by 600 pixels take
    // 1,440,000 bytes.
    wxImage image(m_backBuffer.Width(), m_backBuffer.Height(), false);
    std::memcpy(image.GetData(), rgb.data(), rgb.size());
    return image;
}

int C3DViewBase::SaveWindowImage(wxWindow* window, const std::string& path)
{
    const wxImage image = ReadImage();
    if (!image.IsOk())
        return E_FAIL;
    std::filesystem::path jpeg(path);
    // Whatever follows the last dot of the file name is replaced: "plot.png" and "plot" both
    // become "plot.jpg", but "run 1.5" becomes "run 1.jpg".
    jpeg.replace_extension("jpg");
    if (!platform::SaveImage(image, jpeg, platform::ImageFormat::Jpeg, kJpegQuality))
    {
        platform::ui::ShowMessageBox("Unable to save the picture\n" + jpeg.string(), m_strWindowTitle,
                                     wxOK | wxICON_ERROR, window);
        return E_FAIL;
    }
    // The file is already written at this point, so a clipboard failure brings a warning and the
    // result is still 0.
    if (!platform::CopyBitmapToClipboard(wxBitmap(image)))
        platform::ui::ShowMessageBox("Unable to set Clipboard data", m_strWindowTitle, wxOK | wxICON_WARNING,
                                     window);
    return 0;
}
