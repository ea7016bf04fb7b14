#include "view/ui/SndViewWindow.h"
#include "engine/ui/PianoDlg.h"

#include "view/ui/MeterDlg.h"

#include "display/ui/CurveDialogs.h"
#include "display/ui/PlotImage.h"
#include "engine/SoundIn.h"
#include "platform/gfx/WxCanvas.h"
#include "platform/ui/GtkWindowState.h"
#include "platform/ui/PaintNow.h"
#include "platform/ui/UiThread.h"
#include "texts/LanguageChoice.h"
#include "texts/ui/MenuTranslation.h"
#include "view/ui/FlutrixDlgs.h"
#include "view/ui/MeasurementsDlg.h"
#include "view/ui/ResultsDlg.h"
#include "view/ui/RoomAcousticDlg.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cmath>

namespace
{
// The toolkit's normal font size in pixels on this screen (its points at the screen's dpi), and never
// below the plot's own label size.
int LabelFontPixels(const wxWindow& window)
{
    const double points = wxNORMAL_FONT->GetFractionalPointSize();
    const double dpi = window.GetDPI().y > 0 ? window.GetDPI().y : 96.0;
    return std::max(CPlot::kDefaultLabelFontPixels, static_cast<int>(std::lround(points * dpi / 72.0)));
}

// Where a window of the size goes: centred on the main window, then moved the least to lie in the
// room (at its top left when the room is too small). When it would cover the readout it goes left of
// it, as far as the room lets it, at the room's bottom: its buttons and the readout's values stay in
// sight and the plot's upper left free.
wxPoint PlaceInRoom(const wxSize& size, const wxRect& main, const wxRect& room, const wxRect& readout)
{
    // The readout may still grow to the left for its texts.
    constexpr int kGap = 20;
    const auto fit = [](int start, int length, int low, int high)
    { return std::max(low, std::min(start, high - length)); };
    const wxPoint at(fit(main.x + (main.width - size.x) / 2, size.x, room.x, room.GetRight() + 1),
                     fit(main.y + (main.height - size.y) / 2, size.y, room.y, room.GetBottom() + 1));
    if (readout.IsEmpty() || !wxRect(at, size).Intersects(readout))
        return at;
    return wxPoint(std::max(room.x, readout.x - kGap - size.x),
                   fit(room.GetBottom() + 1, size.y, room.y, room.GetBottom() + 1));
}
}  // namespace

namespace
{
OwnedWindowFactory& OwnedWindowFactoryHolder()
{
    static OwnedWindowFactory factory;
    return factory;
}
}  // namespace

CSndViewWindow::CSndViewWindow(wxWindow* parent, CViewDocument& document, CSoundIn& engine)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, parent ? parent->GetClientSize() : wxDefaultSize,
               wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
      m_pView(std::make_unique<CSndView>(document, engine))
{
    // The plot paints every pixel itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_pView->SetWindow(this);
    m_pView->GetPlot().m_nLabelFontPixels = LabelFontPixels(*this);
    m_pView->GetPlot().m_nRightMargin = m_pView->GetPlot().RightLabelRoom();
    Bind(wxEVT_PAINT, &CSndViewWindow::OnPaint, this);
    Bind(wxEVT_SIZE, &CSndViewWindow::OnSize, this);
    // Stopped, the view has no timer running: it looks for changes after the events of each wake-up.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    Bind(wxEVT_IDLE,
         [this](wxIdleEvent& event)
         {
             if (m_pView)
                 m_pView->OnIdle();
             event.Skip();
         });
    for (const auto type : {wxEVT_MOTION, wxEVT_LEAVE_WINDOW, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP,
                            wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN})
        Bind(type, &CSndViewWindow::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &CSndViewWindow::OnKey, this);
    Bind(wxEVT_KEY_UP, &CSndViewWindow::OnKey, this);
    Bind(wxEVT_CHAR, &CSndViewWindow::OnChar, this);
}

CSndViewWindow::~CSndViewWindow()
{
    // Queued calls no longer reach the view; a running job of the view is stopped and waited for
    // while everything it uses is still there.
    m_pAlive.reset();
    m_bClosing.store(true);
    m_pView->StopAllJobs();
    m_ownedWindows.clear();
    DestroyWaveFileAndPianoWindows();
    if (m_pMoveSource)
    {
        m_pMoveSource->Unbind(wxEVT_MOVE, &CSndViewWindow::OnOwnerMove, this);
        m_pMoveSource->Unbind(wxEVT_SIZE, &CSndViewWindow::OnOwnerSize, this);
    }
    for (auto& [id, timer] : m_timers)
        timer->Stop();
    for (CMeasurementsDlg*& readout : m_readouts)
    {
        if (readout)
        {
            readout->Unbind(wxEVT_MOVE, &CSndViewWindow::OnReadoutMove, this);
            readout->SetRemoteForward(nullptr);
            readout->Destroy();
        }
        readout = nullptr;
    }
    if (m_pRecorder)
        m_pRecorder->Destroy();
    m_pRecorder = nullptr;
    for (CMeterDlg** meter : {&m_pPhonetogramPitch, &m_pPhonetogramDisplay})
    {
        if (*meter)
        {
            (*meter)->Hide();
            (*meter)->Destroy();
        }
        *meter = nullptr;
    }
    if (m_pRoomAcoustics)
        m_pRoomAcoustics->Destroy();
    m_pRoomAcoustics = nullptr;
    if (m_pWowAndFlutter)
        m_pWowAndFlutter->Destroy();
    m_pWowAndFlutter = nullptr;
    m_pView->SetWindow(nullptr);
    m_pView.reset();
}

bool CSndViewWindow::SetTimer(int id, int milliseconds)
{
    auto& timer = m_timers[id];
    if (!timer)
        timer = std::make_unique<platform::ui::LoopTimer>([this, id] { m_pView->OnTimer(id); }, kIdleTurnMs);
    timer->Start(milliseconds);
    return true;
}

void CSndViewWindow::KillTimer(int id)
{
    if (const auto found = m_timers.find(id); found != m_timers.end())
        found->second->Stop();
}

PlotRect CSndViewWindow::GetClientRect() const
{
    const wxSize size = GetClientSize();
    return PlotRect{0, 0, size.x, size.y};
}

void CSndViewWindow::SetFrameTitle(const std::string& title)
{
    // The frame is the window around the frame's client area.
    if (wxWindow* client = GetParent())
        if (wxWindow* frame = client->GetParent())
            frame->SetLabel(wxString::FromUTF8(title));
}

void CSndViewWindow::DrawNow()
{
    // A refresh draws the new picture and shows what changed of it on the window itself; a rubber
    // band being drawn, a picture of another size or a window out of sight goes through the toolkit's
    // paint.
    PlotRect band;
    const wxSize size = GetClientSize();
    if (!m_bBandOnly && !m_pView->GetRubberBand(band) && size.x > 0 && size.y > 0 && IsShownOnScreen() &&
        m_pPicture && m_pPicture->Width() == size.x && m_pPicture->Height() == size.y)
    {
        DrawPicture();
        std::vector<wxRect> changed;
        changed.reserve(m_kept.changed.size());
        for (const gfx::Rect& part : m_kept.changed)
            changed.emplace_back(part.left, part.top, part.right - part.left, part.bottom - part.top);
        if (platform::ui::ShowPicture(*this, m_pPicture->Bitmap(), changed))
            return;
        // Where only the toolkit's paint shows (Wayland), it shows the changed parts of the picture
        // as drawn.
        m_bBandOnly = true;
        for (const wxRect& part : changed)
            RefreshRect(part, false);
        platform::ui::PaintNow(*this);
        return;
    }
    Refresh(false);
    platform::ui::PaintNow(*this);
}

void CSndViewWindow::Invalidate()
{
    Refresh(true);
}

wxImage CSndViewWindow::RenderImage()
{
    const PlotRect rect = GetClientRect();
    return RenderPlotImage(m_pView->GetPlot(), std::max(1, rect.right), std::max(1, rect.bottom));
}

void CSndViewWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    // A rubber-band move paints the band over the last picture; everything else paints the plot.
    const bool fits = m_pPicture && m_pPicture->Width() == size.x && m_pPicture->Height() == size.y;
    if (!m_bBandOnly || !fits)
        DrawPicture();
    m_bBandOnly = false;
    dc.DrawBitmap(m_pPicture->Bitmap(), 0, 0);
    PlotRect band;
    if (m_pView->GetRubberBand(band))
    {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_SOLID));
        dc.DrawRectangle(band.left, band.top, band.right - band.left + 1, band.bottom - band.top + 1);
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SHORT_DASH));
        dc.DrawRectangle(band.left, band.top, band.right - band.left + 1, band.bottom - band.top + 1);
    }
}

void CSndViewWindow::DrawPicture()
{
    // The picture and its context stay while the size does; each paint starts from a new context's
    // state. While the windows are held (settings being rebuilt) nothing is drawn into it, and the
    // plot keeps the picture it showed.
    const wxSize size = GetClientSize();
    const int width = std::max(1, size.x);
    const int height = std::max(1, size.y);
    if (!m_pPicture || m_pPicture->Width() != width || m_pPicture->Height() != height)
    {
        m_pPicture.reset();
        m_pPicture = std::make_unique<gfx::WxBitmapCanvas>(width, height);
        m_kept = gfx::KeptPicture{};
        m_pPicture->Keep(m_kept);
    }
    else
        m_pPicture->Renew();
    // The plot says what of the picture it drew again; anything else counts as a new picture.
    m_kept.claimed = false;
    m_pView->OnDraw(*m_pPicture, GetClientRect());
    if (!m_kept.claimed)
    {
        m_kept.stamp = 0;
        m_kept.changed = {gfx::Rect{0, 0, width, height}};
    }
}

void CSndViewWindow::RedrawRubberBand()
{
    m_bBandOnly = true;
    Refresh(false);
}

void CSndViewWindow::OnMouse(wxMouseEvent& event)
{
    unsigned flags = 0;
    if (event.LeftIsDown())
        flags |= view_mouse::kLeftButton;
    if (event.RightIsDown())
        flags |= view_mouse::kRightButton;
    if (event.ShiftDown())
        flags |= view_mouse::kShift;
    if (event.ControlDown())
        flags |= view_mouse::kControl;
    const int x = event.GetX();
    const int y = event.GetY();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOTION)
        m_pView->OnMouseMove(flags, x, y);
    // A box over the plot, or the pointer gone elsewhere: no cursor reads where it was.
    else if (type == wxEVT_LEAVE_WINDOW)
        m_pView->OnMouseLeave();
    else if (type == wxEVT_LEFT_DOWN)
    {
        // The window takes the keys (arrows, page keys, delete) of the plot it shows.
        SetFocus();
        if (!HasCapture())
            CaptureMouse();
        m_pView->OnLButtonDown(flags, x, y);
    }
    else if (type == wxEVT_LEFT_UP)
    {
        if (HasCapture())
            ReleaseMouse();
        m_pView->OnLButtonUp(flags, x, y);
    }
    else if (type == wxEVT_LEFT_DCLICK)
        m_pView->OnLButtonDblClk(flags, x, y);
    else if (type == wxEVT_RIGHT_DOWN)
    {
        SetFocus();
        m_pView->OnRButtonDown(flags, x, y);
    }
    event.Skip();
}

namespace
{
ViewKey ToViewKey(int code)
{
    switch (code)
    {
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT:
            return ViewKey::Left;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
            return ViewKey::Right;
        case WXK_UP:
        case WXK_NUMPAD_UP:
            return ViewKey::Up;
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN:
            return ViewKey::Down;
        case WXK_PAGEUP:
        case WXK_NUMPAD_PAGEUP:
            return ViewKey::PageUp;
        case WXK_PAGEDOWN:
        case WXK_NUMPAD_PAGEDOWN:
            return ViewKey::PageDown;
        case WXK_DELETE:
        case WXK_NUMPAD_DELETE:
            return ViewKey::Delete;
        case WXK_SHIFT:
            return ViewKey::Shift;
        default:
            return ViewKey::Other;
    }
}
}  // namespace

void CSndViewWindow::OnKey(wxKeyEvent& event)
{
    const ViewKey key = ToViewKey(event.GetKeyCode());
    const bool down = event.GetEventType() == wxEVT_KEY_DOWN;
    const bool used = down ? m_pView->OnKeyDown(key) : m_pView->OnKeyUp(key);
    // The plot's own keys stay here: passed on, an arrow or page key would move the keyboard focus
    // to the next control, and the plot would get no more keys. Other keys go on, so that their
    // characters follow.
    if (down ? key == ViewKey::Other : !used)
        event.Skip();
}

void CSndViewWindow::OnChar(wxKeyEvent& event)
{
    if (!m_pView->OnChar(event.GetUnicodeKey() != WXK_NONE ? static_cast<int>(event.GetUnicodeKey())
                                                           : event.GetKeyCode()))
        event.Skip();
}

std::function<int(const std::vector<PopupMenuItem>& items)> CSndViewWindow::s_fnPopupAnswer;
std::function<bool(CurveEditValues& values)> CSndViewWindow::s_fnCurveAnswer;
std::function<bool(CAnnotationList::LabelEdit& values)> CSndViewWindow::s_fnLabelAnswer;

int CSndViewWindow::TrackPopupMenu(const std::vector<PopupMenuItem>& items, int x, int y)
{
    if (s_fnPopupAnswer)
        return s_fnPopupAnswer(items);
    // The view's command ids lie beyond the toolkit's range of menu ids: the menu numbers its items
    // 1, 2, ... and the choice is turned back into the command.
    wxMenu menu;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const PopupMenuItem& item = items[i];
        const int menuId = static_cast<int>(i) + 1;
        if (item.id == 0)
            menu.AppendSeparator();
        else if (item.checked)
            menu.AppendCheckItem(menuId, wxString::FromUTF8(item.text))->Check(true);
        else
            menu.Append(menuId, wxString::FromUTF8(item.text));
        if (item.id != 0 && !item.enabled)
            menu.Enable(menuId, false);
    }
    TranslateMenu(&menu, GetLanguage());
    const int chosen = GetPopupMenuSelectionFromUser(menu, wxPoint(x, y));
    if (chosen < 1 || chosen > static_cast<int>(items.size()))
        return 0;
    return items[static_cast<std::size_t>(chosen - 1)].id;
}

bool CSndViewWindow::EditCurve(CurveEditValues& values)
{
    if (s_fnCurveAnswer)
        return s_fnCurveAnswer(values);
    CCurvePropertiesDlg dialog(this);
    dialog.m_style = values.style;
    dialog.m_style.m_strLabel = values.name;
    dialog.m_bActive = values.visible ? 1 : 0;
    if (dialog.ShowModal() != wxID_OK)
        return false;
    values.style = dialog.m_style;
    values.name = dialog.m_strLabel;
    values.visible = dialog.m_bActive != 0;
    return true;
}

bool CSndViewWindow::EditLabel(CAnnotationList::LabelEdit& values)
{
    if (s_fnLabelAnswer)
        return s_fnLabelAnswer(values);
    CTextLabelDlg dialog(this);
    dialog.m_strText = values.text;
    dialog.m_nSize = static_cast<unsigned>(std::max(0, values.size));
    dialog.m_bDelete = values.deleteIt ? 1 : 0;
    if (dialog.ShowModal() != wxID_OK)
        return false;
    values.text = dialog.m_strText;
    values.size = static_cast<int>(dialog.m_nSize);
    values.deleteIt = dialog.m_bDelete != 0;
    return true;
}

void CSndViewWindow::OnSize(wxSizeEvent& event)
{
    m_pView->OnSize();
    event.Skip();
    // Tiling and resizing the windows of a workspace give each its area: the readouts follow.
    if (m_readouts[0])
        CallAfter(&CSndViewWindow::PlaceReadouts);
}

void CSndViewWindow::PlaceReadouts()
{
    wxWindow* top = wxGetTopLevelParent(this);
    wxWindow* owner = top ? top : this;
    const wxRect topRect = owner->GetScreenRect();
    // A main window not on the screen yet has no client area there (shown during start-up, it waits
    // for the window manager): its move places the readouts.
    const bool onScreen = owner->IsShown() && platform::ui::IsMapped(owner->GetHandle());
    const wxRect client =
        onScreen ? wxRect(owner->ClientToScreen(wxPoint(0, 0)), owner->GetClientSize()) : topRect;
    // This window's own area once it has one on the screen, else the main window's.
    const wxRect own = IsShownOnScreen() && GetSize().x > 0 && GetSize().y > 0 ? GetScreenRect() : topRect;
    for (std::size_t k = 0; k < m_readouts.size(); ++k)
    {
        CMeasurementsDlg* readout = m_readouts[k];
        if (!readout || m_readoutMoved[k])
            continue;
        m_bPlacingReadouts = true;
        readout->PlaceInside(own, client);
        m_bPlacingReadouts = false;
        m_readoutPlaces[k] = readout->GetRect();
        m_readoutAsked[k].Ask(m_readoutPlaces[k].GetPosition());
    }
    // The main window's place and size come in steps during start-up: the owned windows without a
    // place of their own follow them.
    if (m_bReadoutsPlaced && onScreen)
        PlaceOwnedWindows(*owner);
}

void CSndViewWindow::OnReadoutMove(wxMoveEvent& event)
{
    event.Skip();
    const auto found = std::find(m_readouts.begin(), m_readouts.end(), event.GetEventObject());
    if (found == m_readouts.end())
        return;
    const auto k = static_cast<std::size_t>(found - m_readouts.begin());
    CMeasurementsDlg* readout = *found;
    if (m_readoutMoved[k])
        return;
    // A readout that grew to the left to hold its texts keeps its top and right edge: that is
    // still the place it was put.
    const wxRect place = m_readoutPlaces[k];
    const wxPoint at = event.GetPosition();
    if (at != place.GetPosition() && at.y == place.y && at.x + readout->GetSize().x == place.x + place.width)
    {
        m_readoutPlaces[k] = wxRect(at, readout->GetSize());
        m_readoutAsked[k].Ask(at);
        return;
    }
    void* const handle = readout->GetHandle();
    // Moved by the program elsewhere (a restored placement): that place stays.
    if (!platform::ui::InConfigureReport(handle))
    {
        if (!m_bPlacingReadouts)
        {
            m_readoutMoved[k] = true;
            readout->ForgetPlace();
        }
        return;
    }
    // Where the window manager puts a window before it shows it (the screen's corner) is not the
    // user's choice, nor is a place this window asked for.
    if (!platform::ui::IsMapped(handle))
        return;
    if (m_readoutAsked[k].IsUsersMove(at, true))
    {
        m_readoutMoved[k] = true;
        readout->ForgetPlace();
    }
}

void CSndViewWindow::CreateOwnedWindows(const std::string& firstTitle, const std::string& secondTitle)
{
    if (m_readouts[0])
        return;
    wxWindow* top = wxGetTopLevelParent(this);
    wxWindow* owner = top ? top : this;
    const wxRect ownerRect = owner->GetScreenRect();
    m_readouts[0] = new CMeasurementsDlg(0, ownerRect);
    m_readouts[0]->SetTitle(wxString::FromUTF8(firstTitle));
    m_readouts[1] = new CMeasurementsDlg(1, ownerRect);
    m_readouts[1]->SetTitle(wxString::FromUTF8(secondTitle));
    // The room-acoustics window shows the first channel's record; hidden until asked for.
    m_pRoomAcoustics = new CRoomAcousticDlg(&m_pView->GetRoomAcousticResults(0));
    m_pWowAndFlutter = new CFlutrixResultsDlg();
    PlaceReadouts();
    const wxWeakRef<CSndViewWindow> self(this);
    for (std::size_t k = 0; k < m_readouts.size(); ++k)
    {
        m_readouts[k]->Bind(wxEVT_MOVE, &CSndViewWindow::OnReadoutMove, this);
        // Under load the toolkit handles the manager's report of a place asked only once the
        // program has moved the readout there itself (a late report gives where the window is
        // now), and hands it on as no move: without it a drag would count as the manager's.
        platform::ui::WatchPlaceReports(m_readouts[k]->GetHandle(),
                                        [self, k](int x, int y)
                                        {
                                            if (self && self->m_readouts[k] && !self->m_readoutMoved[k] &&
                                                platform::ui::IsMapped(self->m_readouts[k]->GetHandle()))
                                                self->m_readoutAsked[k].Stands(wxPoint(x, y));
                                        });
    }
    // The first readout grows to the left for its texts: the owned windows placed beside it make
    // room. The readout goes only after this window (its destruction is delayed): a size it reports
    // in between reaches nothing.
    m_readouts[0]->Bind(wxEVT_SIZE,
                        [self](wxSizeEvent& event)
                        {
                            event.Skip();
                            if (self && self->m_bReadoutsPlaced)
                                self->PlaceOwnedWindowsLater();
                        });
    // The readouts move with the main window.
    if (top && !m_pMoveSource)
    {
        m_pMoveSource = top;
        m_lastOwnerPosition = top->GetScreenPosition();
        top->Bind(wxEVT_MOVE, &CSndViewWindow::OnOwnerMove, this);
        top->Bind(wxEVT_SIZE, &CSndViewWindow::OnOwnerSize, this);
    }
    for (CMeasurementsDlg* readout : m_readouts)
        readout->SetRemoteForward([this](std::uint64_t wParam, std::span<const std::byte> bytes)
                                  { m_pView->OnRemoteCommand(wParam, bytes); });
    // Laid out first at the size it shows at, not the toolkit's stand-in size.
    const wxSize readoutSize = m_readouts[0]->GetSize();
    platform::ui::SetFirstLayoutSize(m_readouts[0]->GetHandle(), readoutSize.x, readoutSize.y);
    m_readouts[0]->Show();
    // A window manager places a new window where it likes (over the menu bar, say); once the main
    // window and the readout are on the screen the readouts are placed again where they belong.
    CallAfter([this, owner] { PlaceReadoutsOnce(*owner); });
    // The first measurement window of the workspace owns the sound-level statistics, shown at once.
    if (m_pView->GetViewIndex() == 0 && OwnedWindowFactoryHolder())
        if (auto statistics = OwnedWindowFactoryHolder()(kAuxStatistics, *m_pView))
        {
            statistics->ShowWindow(true);
            m_ownedWindows[kAuxStatistics] = std::move(statistics);
        }
    if (OwnedWindowFactoryHolder())
        if (auto stipa = OwnedWindowFactoryHolder()(kAuxStipa, *m_pView))
            m_ownedWindows[kAuxStipa] = std::move(stipa);
    CreatePianoWindow();
}

void CSndViewWindow::SetOwnedWindowFactory(OwnedWindowFactory factory)
{
    OwnedWindowFactoryHolder() = std::move(factory);
}

COwnedWindow* CSndViewWindow::GetOwnedWindow(int kind) const
{
    const auto found = m_ownedWindows.find(kind);
    return found == m_ownedWindows.end() ? nullptr : found->second.get();
}

void CSndViewWindow::ResetOwnedWindows()
{
    for (auto& [kind, window] : m_ownedWindows)
        window->ResetValues();
}

void CSndViewWindow::ForgetOwnedLevels()
{
    for (auto& [kind, window] : m_ownedWindows)
        window->ForgetLevels();
}

void CSndViewWindow::PlaceReadoutsAfresh()
{
    // Where the window manager put the readouts does not count as the user's choice: place them
    // again, inside this window's area below the owner's menu bar.
    m_readoutMoved = {};
    PlaceReadouts();
}

void CSndViewWindow::PlaceReadoutsOnce(wxWindow& owner)
{
    // The main window's size on the screen is known only once the window manager has placed it.
    constexpr int kPlacedWidth = 200;
    if (m_bReadoutsPlaced || !owner.IsShown() || !platform::ui::IsMapped(owner.GetHandle()) ||
        owner.GetSize().x < kPlacedWidth)
        return;
    m_bReadoutsPlaced = true;
    PlaceReadoutsAfresh();
    m_lastOwnerPosition = owner.GetScreenPosition();
}

void CSndViewWindow::PlaceOwnedWindows(const wxWindow& owner)
{
    const wxRect client(owner.ClientToScreen(wxPoint(0, 0)), owner.GetClientSize());
    // The curves' area: the axis labels and titles lie left of it and below it.
    wxRect curves = GetScreenRect();
    curves.x += CPlot::kMarginLeft;
    curves.width -= CPlot::kMarginLeft;
    curves.height -= CPlot::kMarginBottom;
    // A main window not laid out yet has no room for them: its next size places them.
    const wxRect room = curves.Intersect(client);
    if (room.IsEmpty())
        return;
    const wxRect readout = m_readouts[0] && m_readouts[0]->IsShown() ? m_readouts[0]->GetRect() : wxRect();
    const wxRect main = owner.GetScreenRect();
    for (auto& [kind, window] : m_ownedWindows)
        window->PlaceUnlessPlaced([&](const wxSize& size) { return PlaceInRoom(size, main, room, readout); });
}

void CSndViewWindow::OnOwnerSize(wxSizeEvent& event)
{
    event.Skip();
    if (!m_pMoveSource)
        return;
    if (!m_bReadoutsPlaced)
    {
        PlaceReadoutsOnce(*m_pMoveSource);
        return;
    }
    // Once laid out at the new size.
    PlaceOwnedWindowsLater();
}

void CSndViewWindow::PlaceOwnedWindowsLater()
{
    CallAfter(
        [this]
        {
            if (m_pMoveSource && m_pMoveSource->IsShown() &&
                platform::ui::IsMapped(m_pMoveSource->GetHandle()))
                PlaceOwnedWindows(*m_pMoveSource);
        });
}

void CSndViewWindow::OnOwnerMove(wxMoveEvent& event)
{
    event.Skip();
    if (!m_pMoveSource)
        return;
    if (!m_bReadoutsPlaced)
    {
        PlaceReadoutsOnce(*m_pMoveSource);
        return;
    }
    const wxPoint position = m_pMoveSource->GetScreenPosition();
    const wxPoint shift = position - m_lastOwnerPosition;
    m_lastOwnerPosition = position;
    if (shift == wxPoint(0, 0))
        return;
    // A readout the user moved keeps its distance from the main window; the others are placed
    // again from where the main window now is, so that the window manager's placements of both on
    // the way (the screen's corner first, say) leave no trace.
    for (std::size_t k = 0; k < m_readouts.size(); ++k)
        if (CMeasurementsDlg* readout = m_readouts[k]; readout && m_readoutMoved[k])
            readout->Move(readout->GetPosition() + shift);
    PlaceReadouts();
}

bool CSndViewWindow::SendToWindow(const std::function<void()>& call)
{
    // The queued call is a copy of its own: it may run after a sender that gave up has returned.
    const std::weak_ptr<int> alive = m_pAlive;
    return platform::ui::SendToUi(
        [alive, call]
        {
            if (!alive.expired())
                call();
        },
        &m_bClosing);
}

bool CSndViewWindow::PostToWindow(std::function<void()> call)
{
    return platform::ui::PostToWindow(this, std::move(call));
}

void CSndViewWindow::RefreshReadouts()
{
    for (int curve = 0; curve < 2; ++curve)
        if (CMeasurementsDlg* readout = m_readouts[static_cast<std::size_t>(curve)];
            readout && readout->IsShown())
            readout->ShowTexts(m_pView->GetReadoutTexts(curve));
    if (m_pRoomAcoustics && m_pRoomAcoustics->IsShown())
        m_pRoomAcoustics->RefreshValues();
    for (auto& [kind, window] : m_ownedWindows)
        window->RefreshValues();
}

void CSndViewWindow::GetScreenOrigin(int& x, int& y) const
{
    const wxPoint origin = GetScreenPosition();
    x = origin.x;
    y = origin.y;
}

std::unique_ptr<CParamViewWindow> CSndViewWindow::CreateParamViewWindow(CParamViewState& state)
{
    // Without a parent: the windows stay on top of the program and go only with their manager.
    return std::make_unique<CParamViewHandle>(nullptr, state);
}

void CSndViewWindow::ShowAuxWindow(int kind, int show)
{
    if (COwnedWindow* owned = GetOwnedWindow(kind))
    {
        owned->ShowWindow(show != 0);
        return;
    }
    if (kind == kAuxPiano)
    {
        if (m_pPiano)
            m_pPiano->Show(show != 0);
        return;
    }
    if (kind == kAuxRoomAcoustics)
    {
        if (!m_pRoomAcoustics)
            return;
        m_pRoomAcoustics->Show(show != 0);
        if (show != 0)
        {
            m_pRoomAcoustics->RefreshValues();
            m_pRoomAcoustics->Raise();
        }
        return;
    }
    if (kind < 0 || kind > 1 || !m_readouts[static_cast<std::size_t>(kind)])
        return;
    CMeasurementsDlg* readout = m_readouts[static_cast<std::size_t>(kind)];
    readout->Show(show != 0);
    if (show != 0)
        readout->ShowTexts(m_pView->GetReadoutTexts(kind));
}

void CSndViewWindow::ShowResultsTable(const ResultsTable& table)
{
    CResultsDlg dialog(wxGetTopLevelParent(this), table, m_pView->GetEngine().m_bDecimalComma != 0);
    dialog.ShowModal();
}
