#include "view/ui/MeasurementsDlg.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "common/controls/ValueText.h"
#include "platform/Debug.h"
#include "platform/Ipc.h"
#include "platform/ui/UiThread.h"

#include <wx/display.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

// What a listener's thread and the window share: the listener waits for its message's dispatch
// until the window closes the gate (before it drops the listener, so that it never waits for a
// thread that waits for it).
struct RemoteLinkGate
{
    std::mutex lock;
    std::condition_variable changed;
    bool closed = false;
    std::uint64_t dispatched = 0;
};

namespace
{

// Window sizes at up to 100 pixels per inch and above.
const wxSize kSizeLowDpi(210, 250);
const wxSize kSizeHighDpi(264, 302);
constexpr int kSecondHeightLowDpi = 190;
constexpr int kSecondHeightHighDpi = 212;
constexpr int kRightInset = 10;
constexpr int kTopOffset = 84;
constexpr int kSecondLeftShift = 40;
constexpr int kSecondUpShift = 10;
// Least distance below the top of the owner's client area (below its menu bar and toolbars).
constexpr int kBelowToolbars = 10;

// One row of a group: a label and its value, each a text control with its id. The label takes the
// width of its text (in some languages more than half the row), the value the rest, its text at
// the right. The value changes at every refresh of a live measurement: it draws itself without a
// new layout of the window.
void AddRow(wxWindow* parent, wxSizer* sizer, int labelId, int valueId)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, labelId, ""), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    row->Add(new CValueText(parent, valueId, wxALIGN_RIGHT), 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
}

}  // namespace

CMeasurementsDlg::CMeasurementsDlg(int curve, const wxRect& ownerRect)
    : wxDialog(nullptr, wxID_ANY, curve == 0 ? "Measurements" : kSecondTitle, wxDefaultPosition,
               wxDefaultSize, wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_nCurve(curve)
{
    using R = CReadoutTexts;
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* cursor = new wxStaticBoxSizer(new wxStaticBox(this, R::kCursorGroup, ""), wxVERTICAL);
    AddRow(this, cursor, R::kCursorXLabel, R::kCursorPosition);
    AddRow(this, cursor, R::kCursorValueLabel, R::kCursorValue);
    column->Add(cursor, 0, wxEXPAND | wxALL, 3);
    auto* peak = new wxStaticBoxSizer(new wxStaticBox(this, R::kPeakGroup, ""), wxVERTICAL);
    AddRow(this, peak, R::kPeakXLabel, R::kPeakPosition);
    AddRow(this, peak, R::kPeakValueLabel, R::kPeakValue);
    column->Add(peak, 0, wxEXPAND | wxALL, 3);
    AddRow(this, column, R::kLevelLabel, R::kLevelValue);
    AddRow(this, column, R::kFirstLineLabel, R::kFirstLineValue);
    AddRow(this, column, R::kSecondLineLabel, R::kSecondLineValue);
    AddRow(this, column, R::kExtraLabel, R::kExtraValue);
    auto* progress = new wxBoxSizer(wxHORIZONTAL);
    progress->Add(new wxStaticText(this, R::kProgressLabel, ""), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_pProgress = new wxGauge(this, R::kProgressBar, 100);
    progress->Add(m_pProgress, 1, wxALIGN_CENTER_VERTICAL);
    column->Add(progress, 0, wxEXPAND | wxALL, 4);
    if (curve != 0)
        progress->Show(false);
    SetSizer(column);
    for (int id :
         {R::kCursorGroup, R::kCursorXLabel, R::kCursorPosition, R::kCursorValueLabel, R::kCursorValue,
          R::kPeakGroup, R::kPeakXLabel, R::kPeakPosition, R::kPeakValueLabel, R::kPeakValue, R::kLevelLabel,
          R::kLevelValue, R::kFirstLineLabel, R::kFirstLineValue, R::kSecondLineLabel, R::kSecondLineValue,
          R::kExtraLabel, R::kExtraValue, R::kProgressLabel})
        if (wxWindow* control = FindWindow(id))
            m_texts.emplace_back(id, control);
    // The theme's background, as an erased one would be, without a drawing context made for each
    // repaint of a value.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);

    PlaceInside(ownerRect, ownerRect);
    Bind(wxEVT_CLOSE_WINDOW, &CMeasurementsDlg::OnClose, this);
    // Other programs find the window only once this thread can serve them: the window is made in
    // the middle of work (the program's start, a new workspace) that holds the thread for a while,
    // and a sender waits for its answer only so long.
    CallAfter(
        [this]
        {
            m_bServing = true;
            Listen(GetTitle());
        });
}

CMeasurementsDlg::~CMeasurementsDlg()
{
    DropListener();
}

void CMeasurementsDlg::SetRemoteForward(RemoteForward forward)
{
    m_forward = std::move(forward);
}

void CMeasurementsDlg::SetTitle(const wxString& title)
{
    wxDialog::SetTitle(title);
    if (m_bServing && title != m_listenTitle)
        Listen(title);
}

void CMeasurementsDlg::DropListener()
{
    if (m_pGate)
    {
        std::lock_guard lock(m_pGate->lock);
        m_pGate->closed = true;
        m_pGate->changed.notify_all();
    }
    m_pListener.reset();
    m_pGate.reset();
}

void CMeasurementsDlg::Listen(const wxString& title)
{
    // A new title moves the listener: a sender that connected a moment before, whose message is
    // still on its way, is answered as well.
    if (m_pListener && m_pListener->Rename(title.utf8_string()))
    {
        m_listenTitle = title;
        return;
    }
    auto gate = std::make_shared<RemoteLinkGate>();
    const std::string name = title.utf8_string();
    auto handler = [this, gate](std::uint64_t, std::span<const std::byte> bytes) -> std::int32_t
    {
        // The bytes live only during this call: the window's thread gets a copy.
        auto copy = std::make_shared<std::vector<std::byte>>(bytes.begin(), bytes.end());
        std::uint64_t ticket = 0;
        {
            std::lock_guard lock(gate->lock);
            ticket = gate->dispatched;
        }
        // A message that arrives while the title changes still runs; only its sender has its
        // answer before it.
        const bool queued = platform::ui::PostToWindow(this,
                                                       [this, gate, copy]
                                                       {
                                                           if (m_forward)
                                                               m_forward(0, *copy);
                                                           std::lock_guard lock(gate->lock);
                                                           ++gate->dispatched;
                                                           gate->changed.notify_all();
                                                       });
        if (queued)
        {
            std::unique_lock lock(gate->lock);
            while (!gate->closed && gate->dispatched <= ticket && !platform::ui::IsUiClosing())
                gate->changed.wait_for(lock, std::chrono::milliseconds(100));
        }
        return 0;
    };
    // The new name is bound before the old one is dropped: a sender never finds neither.
    auto listener = platform::CopyDataListener::Listen(name, handler, kMaxRemoteMessageBytes);
    if (!listener)
        platform::DebugOutput("no remote link for the window \"%s\"", name.c_str());
    DropListener();
    m_pListener = std::move(listener);
    m_pGate = m_pListener ? gate : nullptr;
    m_listenTitle = title;
}

void CMeasurementsDlg::PlaceInside(const wxRect& ownerRect, const wxRect& ownerClient)
{
    // Inside the owner's right edge, below its top and never above its client area, so that the
    // menu bar and the toolbars stay free; the second window a little to the left and higher, and
    // lower.
    const wxDisplay display(
        static_cast<unsigned>(std::max(0, wxDisplay::GetFromPoint(ownerRect.GetTopLeft()))));
    const bool lowDpi = display.GetPPI().x <= 100;
    wxSize size = lowDpi ? kSizeLowDpi : kSizeHighDpi;
    // As wide as its texts need (see Layout).
    size.x = std::max(size.x, GetMinSize().x);
    const int right = std::min(ownerRect.GetRight(), ownerClient.GetRight());
    wxPoint position(right - kRightInset - size.x, ownerRect.GetTop() + kTopOffset);
    if (m_nCurve != 0)
    {
        size.y = lowDpi ? kSecondHeightLowDpi : kSecondHeightHighDpi;
        position.x -= kSecondLeftShift;
        position.y -= kSecondUpShift;
    }
    position.y = std::max(position.y, ownerClient.GetTop() + kBelowToolbars);
    SetSize(wxRect(position, size));
    m_place = wxRect(position, size);
}

void CMeasurementsDlg::ShowTexts(const CReadoutTexts& texts)
{
    if (!texts.m_strTitle.empty())
        SetTitle(wxString::FromUTF8(texts.m_strTitle));
    bool changed = false;
    for (const auto& [id, control] : m_texts)
    {
        const wxString text = wxString::FromUTF8(texts.Text(id));
        if (control->GetLabel() != text)
        {
            control->SetLabel(text);
            // A value (drawn by itself) needs no new layout of the window.
            changed = changed || dynamic_cast<CValueText*>(control) == nullptr;
        }
    }
    // A changed label lays the window out again; a value repaints only itself.
    const int progress = std::clamp(texts.m_nProgress, 0, 100);
    if (m_nCurve == 0 && m_pProgress && m_pProgress->GetValue() != progress)
        m_pProgress->SetValue(progress);
    if (changed)
        Layout();
}

bool CMeasurementsDlg::Layout()
{
    // A window too narrow for its labels and values side by side grows to the left, its right edge
    // staying where it was placed, and is not made narrower than that again by hand. A new layout
    // comes only with a changed label or a value that no longer fits.
    wxSizer* sizer = GetSizer();
    if (sizer && !m_bGrowing)
    {
        const int needed = sizer->GetMinSize().x;
        const wxSize client = GetClientSize();
        // A window just shown first gets the toolkit's stand-in size (2 by 1 pixels), not the one it
        // was given: growing from that would leave it a sliver beside its place. The first readout
        // is placed again once the main window is on the screen, which undoes that; the second,
        // shown later on its own, is not.
        const bool standIn = client.y <= 1 && m_nCurve != 0;
        // The client size the toolkit reports lags a size just set until the window manager has
        // answered: a window as wide as it was grown for these texts already is wide enough.
        const bool grownForThese = needed <= m_grownFor.x && GetSize().x >= m_grownFor.y;
        if (needed > client.x && !standIn && !grownForThese)
        {
            m_bGrowing = true;
            // From the place it was put, not from where the toolkit last heard the window stands:
            // the window manager reports the places asked before it late, after the program has
            // asked for the next (the main window's moves at a start), and the window grown from
            // such a report stays there.
            const wxRect outer = m_place ? wxRect(m_place->GetPosition(), GetSize()) : GetRect();
            const int grow = needed - client.x;
            const wxRect grown(outer.x - grow, outer.y, outer.width + grow, outer.height);
            SetSize(grown);
            m_grownFor = wxSize(needed, grown.width);
            if (m_place)
                m_place = grown;
            m_bGrowing = false;
        }
        SetMinClientSize(wxSize(std::max(needed, 0), -1));
    }
    return wxDialog::Layout();
}

wxString CMeasurementsDlg::GetControlText(int id) const
{
    const wxWindow* control = FindWindow(id);
    return control ? control->GetLabel() : wxString();
}

void CMeasurementsDlg::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto())
    {
        Hide();
        event.Veto();
        return;
    }
    Destroy();
}
