#include "app/GeneratorPanels.h"

#include "display/ui/FilterDesignerDlg.h"
#include "display/ui/RiaaFilterDlg.h"
#include "engine/SoundIn.h"
#include "engine/ui/GeneratorDlg.h"
#include "platform/ui/DisplayArea.h"

#include <algorithm>

namespace
{

WindowRect ToWindowRect(const wxRect& r)
{
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

// A panel's placement as the workspace records it; the record holds the panel weakly through
// this adapter, which lives as long as the panel.
class PlacedPanel : public CPlacedWindow
{
public:
    explicit PlacedPanel(CGeneratorDlg* panel) : m_panel(panel) {}
    ChildFrameState GetFrameState() const override
    {
        ChildFrameState state;
        state.visible = m_panel->IsShown();
        state.minimised = m_panel->IsIconized();
        state.normal = ToWindowRect(m_panel->GetRect());
        state.current = state.normal;
        return state;
    }
    void SetFrameState(const ChildFrameState& state) override
    {
        const WindowRect r = ClampWindowRect(state.normal);
        if (IsUsableWindowRect(r.left, r.top, r.right, r.bottom))
        {
            m_panel->Move(r.left, r.top);
            m_moved = true;
        }
        m_panel->Show(state.visible);
        if (state.visible)
            m_panel->Iconize(state.minimised);
    }

    // Whether a restored record put the panel somewhere.
    bool Moved() const { return m_moved; }

private:
    CGeneratorDlg* m_panel;
    bool m_moved = false;
};

// Rows of panels below the first one start this much lower each.
constexpr int kRowStep = 32;

}  // namespace

CGeneratorPanels::CGeneratorPanels(wxWindow* parent, CSoundIn& engine, std::function<wxRect()> barsArea)
    : m_pParent(parent), m_barsArea(std::move(barsArea)), m_engine(engine)
{
    m_engine.m_generatorLink.m_refreshPanel = [this](int index)
    {
        if (CGeneratorDlg* panel = Get(index))
            panel->UpdateControls();
    };
    m_engine.m_generatorMatrix.m_refreshFrequency = m_engine.m_generatorLink.m_refreshPanel;
}

void CGeneratorPanels::Detach()
{
    m_engine.m_generatorLink.m_refreshPanel = nullptr;
    m_engine.m_generatorMatrix.m_refreshFrequency = nullptr;
}

void CGeneratorPanels::CreatePanels()
{
    for (int i = 0; i < kPanels; ++i)
    {
        if (m_panels[static_cast<std::size_t>(i)] != nullptr)
            continue;
        CGenerator* generator = m_engine.GetGenerator(i);
        if (generator == nullptr)
            continue;
        GeneratorDlgOptions options;
        options.upperFrequencyLimit = kUpperFrequencyLimit;
        options.editFreeFilter = &CFilterDesignerDlg::Edit;
        options.editRiaaFilter = &CRiaaFilterDlg::Edit;
        // The generator program follows the first panel (in input mode 5 only one that runs already).
        if (i == 0)
            options.follow = [this](CSigGen_settings& record) { m_engine.SendGeneratorSettings(record, 0); };
        auto* panel = new CGeneratorDlg(m_pParent, *generator, options);
        panel->SetTitle(wxString::FromUTF8(CSoundIn::GeneratorPanelTitle(i)));
        panel->Hide();
        m_panels[static_cast<std::size_t>(i)] = panel;
        m_placed[static_cast<std::size_t>(i)] = std::make_shared<PlacedPanel>(panel);
    }
}

CGeneratorDlg* CGeneratorPanels::Get(int index) const
{
    if (index < 0 || index >= kPanels)
        return nullptr;
    return m_panels[static_cast<std::size_t>(index)];
}

void CGeneratorPanels::Show(int index, const std::string& title)
{
    CGeneratorDlg* panel = Get(index);
    if (panel == nullptr)
        return;
    panel->SetTitle(wxString::FromUTF8(title));
    panel->UpdateControls();
    KeepClearOfBars(index);
    m_hasPlace[static_cast<std::size_t>(index)] = true;
    panel->Show();
    panel->Raise();
}

wxPoint CGeneratorPanels::PlaceClearOfBars(const wxRect& panel, bool hasPlace, int slot, const wxRect& bars,
                                           const wxRect& area)
{
    if (bars.IsEmpty() || (hasPlace && !panel.Intersects(bars)))
        return panel.GetPosition();
    wxPoint at(panel.GetLeft(), bars.GetBottom() + 1);
    if (!hasPlace)
    {
        const int perRow = std::max(1, bars.GetWidth() / std::max(1, panel.GetWidth()));
        at.x = bars.GetRight() + 1 - (slot % perRow + 1) * panel.GetWidth();
        at.y += (slot / perRow) * kRowStep;
    }
    at.x = std::clamp(at.x, area.GetLeft(), std::max(area.GetLeft(), area.GetRight() + 1 - panel.GetWidth()));
    at.y = std::clamp(at.y, area.GetTop(), std::max(area.GetTop(), area.GetBottom() + 1 - panel.GetHeight()));
    // A main window low on the display leaves no room below its bars: above it then, where there is.
    if (wxRect(at, panel.GetSize()).Intersects(bars) && bars.GetTop() - panel.GetHeight() >= area.GetTop())
        at.y = bars.GetTop() - panel.GetHeight();
    return at;
}

void CGeneratorPanels::KeepClearOfBars(int index)
{
    CGeneratorDlg* panel = Get(index);
    if (panel == nullptr || !m_barsArea)
        return;
    int slot = 0;
    for (int i = 0; i < kPanels; ++i)
        if (i != index && m_panels[static_cast<std::size_t>(i)] != nullptr &&
            m_panels[static_cast<std::size_t>(i)]->IsShown())
            ++slot;
    const wxRect area = platform::ui::UsableDisplayArea(m_pParent);
    const wxRect now = panel->GetScreenRect();
    const wxPoint at =
        PlaceClearOfBars(now, m_hasPlace[static_cast<std::size_t>(index)], slot, m_barsArea(), area);
    if (at != now.GetPosition())
        panel->Move(at);
}

void CGeneratorPanels::CapturePlacements(std::array<CWindow_settings, kStoredPanels>& records)
{
    CreatePanels();
    for (int i = 0; i < kStoredPanels; ++i)
        records[static_cast<std::size_t>(i)].Capture(m_placed[static_cast<std::size_t>(i)]);
}

void CGeneratorPanels::RestorePlacements(std::array<CWindow_settings, kStoredPanels>& records)
{
    CreatePanels();
    for (int i = 0; i < kStoredPanels; ++i)
    {
        records[static_cast<std::size_t>(i)].Restore(m_placed[static_cast<std::size_t>(i)]);
        CGeneratorDlg* panel = m_panels[static_cast<std::size_t>(i)];
        if (static_cast<const PlacedPanel&>(*m_placed[static_cast<std::size_t>(i)]).Moved())
            m_hasPlace[static_cast<std::size_t>(i)] = true;
        if (panel->IsShown())
            KeepClearOfBars(i);
        panel->UpdateControls();
        panel->SetTitle(wxString::Format("ASIO Generator #%i", i + 1));
    }
}
