/*
 * Draws and runs one movable child window: its caption, buttons and border, and the mouse handling
 * that turns clicks and drags into state changes. HitTest and OnPaint share ButtonRect, so a
 * button reacts where it is drawn. The state is two flags and the normal rectangle; UpdateLayout
 * turns them into a size, except for a minimised frame, which the container places. Stacking order
 * and the choice of the active frame belong to the container, which this code calls on activation,
 * minimising and closing. A drag lives in three members from mouse down until mouse up or the loss
 * of the capture.
 */
#include "platform/ui/MdiChildFrame.h"

#include "platform/ui/MdiContainer.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <algorithm>

namespace
{

// 22 - 6 = 16 pixels square, which leaves 3 pixels of caption above and below a button.
constexpr int kButtonSize = MdiChildFrame::kCaptionHeight - 6;
// The smallest frame a drag can make: room for the caption's buttons and a little client area.
constexpr int kMinWidth = 120;
// 22 + 2 * 4 + 20 = 50 pixels, of which 20 are client area.
constexpr int kMinHeight = MdiChildFrame::kCaptionHeight + 2 * MdiChildFrame::kBorder + 20;

}  // namespace

MdiChildFrame::MdiChildFrame(MdiContainer* container, const wxString& title, const wxRect& rect)
    : wxWindow(container, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxFULL_REPAINT_ON_RESIZE | wxCLIP_CHILDREN),
      m_container(container),
      m_title(title)
{
    // The buffered paint context in OnPaint needs this style, and OnPaint then has to fill the
    // background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Created before the size handler is bound and before AddChild, since LayoutClient and
    // UpdateLayout use it unchecked.
    m_client = new wxWindow(this, wxID_ANY);
    m_client->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    m_client->SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    // Asked before AddChild, so the frame does not count itself: the first frame gets offset 0,
    // the second one step of 22 + 4 = 26 pixels, until the steps wrap round.
    m_normal = rect.IsEmpty() ? container->NextChildRect() : rect;

    Bind(wxEVT_PAINT, &MdiChildFrame::OnPaint, this);
    Bind(wxEVT_SIZE, &MdiChildFrame::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &MdiChildFrame::OnMouseDown, this);
    Bind(wxEVT_LEFT_UP, &MdiChildFrame::OnMouseUp, this);
    Bind(wxEVT_MOTION, &MdiChildFrame::OnMouseMove, this);
    Bind(wxEVT_LEFT_DCLICK, &MdiChildFrame::OnDoubleClick, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &MdiChildFrame::OnCaptureLost, this);
    Bind(wxEVT_CLOSE_WINDOW, &MdiChildFrame::OnClose, this);
    Bind(wxEVT_CHILD_FOCUS, &MdiChildFrame::OnChildFocus, this);
    // A click into the client area activates the frame as a click on the caption does.
    m_client->Bind(wxEVT_LEFT_DOWN,
                   [this](wxMouseEvent& event)
                   {
                       Activate();
                       event.Skip();
                   });

    // Puts the frame on top and activates it, so the container's callback already runs inside this
    // constructor, before the constructor of a derived frame has begun.
    container->AddChild(this);
    UpdateLayout();
}

MdiChildFrame::~MdiChildFrame()
{
    // The toolkit does not allow a window to be destroyed while it holds the mouse, as it would in
    // the middle of a drag.
    if (HasCapture())
        ReleaseMouse();
    // Null once the container's destructor has cleared it for the frames on its list. After
    // OnClose the frame is off that list already, and a second removal finds nothing and returns.
    if (m_container)
        m_container->RemoveChildFrame(this);
}

void MdiChildFrame::SetTitle(const wxString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    Refresh();
    if (m_container)
        m_container->ChildTitleChanged(this);
}

bool MdiChildFrame::IsActive() const
{
    return m_container && m_container->GetActiveChild() == this;
}

void MdiChildFrame::Activate()
{
    // The container raises the frame at each call but runs its callback only when the active frame
    // changes. It ignores a frame that is not on its list.
    m_container->ActivateChild(this);
}

void MdiChildFrame::Minimise()
{
    if (!AllowMinMax())
        return;
    // The flag must be set before ArrangeIcons, which places just the frames that carry it.
    // m_normal keeps its value for Restore; a maximised frame forgets that it was maximised and
    // comes back at its normal size.
    m_minimised = true;
    m_maximised = false;
    m_container->ArrangeIcons();
    Refresh();
}

void MdiChildFrame::Maximise()
{
    if (!AllowMinMax())
        return;
    m_minimised = false;
    m_maximised = true;
    UpdateLayout();
    Activate();
}

void MdiChildFrame::Restore()
{
    // Remembered before the flags are cleared: the remaining icons close the gap, and ArrangeIcons
    // must no longer count this frame among them. AllowMinMax is not asked here.
    const bool wasMinimised = m_minimised;
    m_minimised = false;
    m_maximised = false;
    UpdateLayout();
    if (wasMinimised)
        m_container->ArrangeIcons();
    Activate();
}

MdiFrameState MdiChildFrame::GetFrameState() const
{
    MdiFrameState state;
    state.visible = IsShown();
    state.minimised = m_minimised;
    state.maximised = m_maximised;
    state.normal = m_normal;
    state.current = GetRect();
    return state;
}

// Applies a stored state without asking AllowMinMax. Minimised wins where both flags are set, and
// state.current is not used: the position follows from the flags and the normal rectangle.
void MdiChildFrame::SetFrameState(const MdiFrameState& state)
{
    m_normal = state.normal;
    m_minimised = state.minimised;
    m_maximised = state.maximised && !state.minimised;
    Show(state.visible);
    UpdateLayout();
    m_container->ArrangeIcons();
}

void MdiChildFrame::SetNormalRect(const wxRect& rect)
{
    m_normal = rect;
    m_minimised = false;
    m_maximised = false;
    UpdateLayout();
}

void MdiChildFrame::UpdateLayout()
{
    if (m_maximised)
        SetSize(wxRect(wxPoint(0, 0), m_container->GetClientSize()));
    else if (!m_minimised)
        SetSize(m_normal);
    // A minimised frame is placed by the container's ArrangeIcons.
    m_client->Show(!m_minimised);
    // Laid out here as well as in OnSize, because setting a size the frame already has need not
    // bring a size event.
    LayoutClient();
    Refresh();
}

void MdiChildFrame::LayoutClient()
{
    // A minimised frame of 180 by 30 gives a client area of 172 by 0. The lower limit of 0 keeps
    // negative numbers out, as the toolkit reads -1 as "default", not as a size.
    const wxSize size = GetClientSize();
    m_client->SetSize(kBorder, kBorder + kCaptionHeight, std::max(0, size.x - 2 * kBorder),
                      std::max(0, size.y - 2 * kBorder - kCaptionHeight));
}

wxRect MdiChildFrame::ButtonRect(int indexFromRight) const
{
    // Index 0 is close, 1 maximise, 2 minimise. In a frame 300 wide, right is 293 and the buttons
    // start at 275, 257 and 239, each 16 wide with a gap of 2.
    const int right = GetClientSize().x - kBorder - 3;
    const int top = kBorder + (kCaptionHeight - kButtonSize) / 2;
    return wxRect(right - (indexFromRight + 1) * (kButtonSize + 2), top, kButtonSize, kButtonSize);
}

MdiChildFrame::Hit MdiChildFrame::HitTest(const wxPoint& point) const
{
    const wxSize size = GetClientSize();
    if (ButtonRect(0).Contains(point))
        return Hit::Close;
    if (ButtonRect(1).Contains(point))
        return Hit::Maximise;
    if (ButtonRect(2).Contains(point))
        return Hit::Minimise;
    // Order matters: buttons come first, then corners before the edges they belong to, then the
    // caption. A minimised or maximised frame has no edges to drag, so its top border counts as
    // caption.
    if (!m_minimised && !m_maximised)
    {
        const bool left = point.x < kBorder;
        const bool right = point.x >= size.x - kBorder;
        const bool top = point.y < kBorder;
        const bool bottom = point.y >= size.y - kBorder;
        if (top && left)
            return Hit::TopLeft;
        if (top && right)
            return Hit::TopRight;
        if (bottom && left)
            return Hit::BottomLeft;
        if (bottom && right)
            return Hit::BottomRight;
        if (left)
            return Hit::Left;
        if (right)
            return Hit::Right;
        if (top)
            return Hit::Top;
        if (bottom)
            return Hit::Bottom;
    }
    if (point.y < kBorder + kCaptionHeight)
        return Hit::Caption;
    return Hit::None;
}

void MdiChildFrame::OnPaint(wxPaintEvent&)
{
    // The toolkit draws a frame again under every redraw of its client window, which covers all it
    // reaches there: only a redraw that reaches the caption or the border is painted.
    if (m_client->IsShown() && m_client->GetRect().Contains(GetUpdateRegion().GetBox()))
        return;
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    // The colours depend on this, which is why the container refreshes both the old and the new
    // active frame on a change.
    const bool active = IsActive();
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(wxBrush(face));
    dc.DrawRectangle(0, 0, size.x, size.y);

    const wxRect caption(kBorder, kBorder, size.x - 2 * kBorder, kCaptionHeight);
    const wxColour from = active ? wxColour(10, 36, 106) : wxColour(128, 128, 128);
    const wxColour to = active ? wxColour(166, 202, 240) : wxColour(192, 192, 192);
    dc.GradientFillLinear(caption, from, to, wxEAST);

    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold());
    dc.SetTextForeground(active ? *wxWHITE : wxColour(224, 224, 224));
    // Ends 4 pixels short of the minimise button: at a width of 300 it runs from 8 to 235, the
    // button starting at 239. The clipping below cuts a longer title there.
    const wxRect textRect(caption.x + 4, caption.y, std::max(0, ButtonRect(2).x - caption.x - 8),
                          caption.height);
    dc.SetClippingRegion(textRect);
    dc.DrawLabel(m_title, textRect, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    dc.DestroyClippingRegion();

    // Buttons: minimise, maximise (or restore) and close, drawn as small raised boxes.
    for (int index = 0; index < 3; ++index)
    {
        const wxRect box = ButtonRect(index);
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
        dc.SetBrush(wxBrush(face));
        dc.DrawRectangle(box);
        dc.SetPen(wxPen(*wxBLACK, 2));
        const wxRect inner = wxRect(box).Deflate(4);
        if (index == 0)
        {
            dc.DrawLine(inner.GetTopLeft(), inner.GetBottomRight());
            dc.DrawLine(inner.GetTopRight(), inner.GetBottomLeft());
        }
        else if (index == 1)
        {
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            // A smaller box stands for restore, in the same two states in which OnMouseDown calls
            // Restore for this button.
            if (m_maximised || m_minimised)
                dc.DrawRectangle(inner.x + 2, inner.y + 2, inner.width - 2, inner.height - 2);
            else
                dc.DrawRectangle(inner);
        }
        else
        {
            dc.DrawLine(inner.x, inner.GetBottom(), inner.GetRight(), inner.GetBottom());
        }
    }
}

void MdiChildFrame::OnSize(wxSizeEvent& event)
{
    LayoutClient();
    Refresh();
    event.Skip();
}

void MdiChildFrame::OnMouseDown(wxMouseEvent& event)
{
    Activate();
    const Hit hit = HitTest(event.GetPosition());
    switch (hit)
    {
        case Hit::Close:
            Close();
            return;
        case Hit::Minimise:
            if (m_minimised)
                Restore();
            else
                Minimise();
            return;
        case Hit::Maximise:
            if (m_maximised || m_minimised)
                Restore();
            else
                Maximise();
            return;
        case Hit::None:
            return;
        case Hit::Caption:
            if (m_maximised)
                return;  // a maximised frame stays where it is
            break;
        // Edges and corners, which HitTest reports only for a frame in its normal state.
        default:
            break;
    }
    m_drag = hit;
    // Kept in screen coordinates, because the frame's own coordinates move along with it during
    // the drag.
    m_dragStart = ClientToScreen(event.GetPosition());
    m_dragRect = GetRect();
    CaptureMouse();
}

void MdiChildFrame::OnMouseUp(wxMouseEvent&)
{
    // A release also arrives after a click on a button, which returned from OnMouseDown without
    // starting a drag or capturing the mouse.
    if (m_drag == Hit::None)
        return;
    m_drag = Hit::None;
    if (HasCapture())
        ReleaseMouse();
}

void MdiChildFrame::OnMouseMove(wxMouseEvent& event)
{
    if (m_drag == Hit::None)
    {
        switch (HitTest(event.GetPosition()))
        {
            case Hit::Left:
            case Hit::Right:
                SetCursor(wxCursor(wxCURSOR_SIZEWE));
                break;
            case Hit::Top:
            case Hit::Bottom:
                SetCursor(wxCursor(wxCURSOR_SIZENS));
                break;
            case Hit::TopLeft:
            case Hit::BottomRight:
                SetCursor(wxCursor(wxCURSOR_SIZENWSE));
                break;
            case Hit::TopRight:
            case Hit::BottomLeft:
                SetCursor(wxCursor(wxCURSOR_SIZENESW));
                break;
            default:
                SetCursor(wxNullCursor);
                break;
        }
        return;
    }
    const wxPoint delta = ClientToScreen(event.GetPosition()) - m_dragStart;
    // Each step is computed from the rectangle at the start, not from the last one, so limits
    // applied on the way do not add up and the frame meets the pointer again when it comes back.
    wxRect rect = m_dragRect;
    const auto moveLeft = [&]
    {
        // The right edge stays put: from x 100 and width 200 it is 299, and a move of 30 gives x
        // 130 and width 299 - 130 + 1 = 170.
        rect.x = std::min(m_dragRect.x + delta.x, m_dragRect.GetRight() - kMinWidth);
        rect.width = m_dragRect.GetRight() - rect.x + 1;
    };
    const auto moveTop = [&]
    {
        rect.y = std::min(m_dragRect.y + delta.y, m_dragRect.GetBottom() - kMinHeight);
        rect.height = m_dragRect.GetBottom() - rect.y + 1;
    };
    const auto moveRight = [&] { rect.width = std::max(kMinWidth, m_dragRect.width + delta.x); };
    const auto moveBottom = [&] { rect.height = std::max(kMinHeight, m_dragRect.height + delta.y); };
    switch (m_drag)
    {
        case Hit::Caption:
            if (m_minimised)
            {
                // Moves the icon alone. m_normal must not take the icon's small rectangle, or
                // Restore would bring the frame back at that size; the next ArrangeIcons lines the
                // icon up again.
                SetPosition(m_dragRect.GetPosition() + delta);
                return;
            }
            rect.Offset(delta);
            break;
        case Hit::Left:
            moveLeft();
            break;
        case Hit::Right:
            moveRight();
            break;
        case Hit::Top:
            moveTop();
            break;
        case Hit::Bottom:
            moveBottom();
            break;
        case Hit::TopLeft:
            moveTop();
            moveLeft();
            break;
        case Hit::TopRight:
            moveTop();
            moveRight();
            break;
        case Hit::BottomLeft:
            moveBottom();
            moveLeft();
            break;
        case Hit::BottomRight:
            moveBottom();
            moveRight();
            break;
        default:
            return;
    }
    // The caption stays reachable: a frame never leaves the container by its top.
    rect.y = std::max(rect.y, 0);
    // Stored at each step, so the drag's result is what Restore returns to and GetFrameState
    // reports.
    m_normal = rect;
    SetSize(rect);
}

void MdiChildFrame::OnDoubleClick(wxMouseEvent& event)
{
    // Double clicks on buttons and edges do nothing here. The first click's drag has ended with
    // its release, and this event starts no new one.
    if (HitTest(event.GetPosition()) != Hit::Caption)
        return;
    if (m_maximised || m_minimised)
        Restore();
    else
        Maximise();
}

void MdiChildFrame::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is gone already, so there is nothing to release; the frame stays where the drag
    // had brought it.
    m_drag = Hit::None;
}

void MdiChildFrame::OnClose(wxCloseEvent& event)
{
    // A close that cannot be vetoed goes through even when AllowClose refuses.
    if (!AllowClose() && event.CanVeto())
    {
        event.Veto();
        return;
    }
    // The frame goes away: it leaves the
    // container at once and is deleted when idle: the close may come from one of its own handlers.
    Hide();
    // The next frame down becomes active here if this one was. A late Activate on this frame then
    // has no effect, since it is off the list.
    m_container->RemoveChildFrame(this);
    if (wxTheApp)
        wxTheApp->ScheduleForDestruction(this);
    else
        Destroy();
}

void MdiChildFrame::OnChildFocus(wxChildFocusEvent& event)
{
    // Focus moving between windows inside the active frame needs no activation, which would raise
    // the frame again each time.
    if (!IsActive())
        Activate();
    event.Skip();
}
