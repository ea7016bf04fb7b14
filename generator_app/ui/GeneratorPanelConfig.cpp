#include "generator_app/ui/GeneratorPanelConfig.h"

#include "common/IniFile.h"
#include "common/settings/WindowSettings.h"
#include "engine/ui/GeneratorDlg.h"

#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/panel.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

namespace
{

constexpr const char* kBase = "Generator";

// The window manager's frame around a tool window last measured while one was shown.
wxSize& KnownFrame()
{
    static wxSize s_known;
    return s_known;
}

void MeasureFrame(const wxWindow& shown)
{
    const wxSize frame = shown.GetSize() - shown.GetClientSize();
    if (frame.x > 0 || frame.y > 0)
        KnownFrame() = frame;
}

// The window manager's frame around a tool window's client area (its whole size less its client
// size). The toolkit knows it only while the window is shown: a hidden window reports its client
// size as its whole size. A hidden window takes the frame of a shown tool window instead, or the
// last one measured (the tool windows are dialogs that the manager frames alike); none while no
// tool window has been seen shown.
wxSize FrameAround(const wxWindow& window)
{
    if (window.IsShown())
        MeasureFrame(window);
    else
        for (const wxWindow* top : wxTopLevelWindows)
            if (top->IsShown() && dynamic_cast<const wxDialog*>(top) != nullptr)
            {
                MeasureFrame(*top);
                break;
            }
    return KnownFrame();
}

// A window's placement as the configuration stores it: a top-level tool window with its state, or
// the panel inside the program's window with its position.
class PlacedWindow : public CPlacedWindow
{
public:
    explicit PlacedWindow(wxWindow* window) : m_window(window) {}

    ChildFrameState GetFrameState() const override
    {
        ChildFrameState state;
        state.visible = m_window->IsShown();
        auto* top = dynamic_cast<wxTopLevelWindow*>(m_window);
        state.minimised = top != nullptr && top->IsIconized();
        // A tool window's rectangle holds the manager's frame around its client area.
        const wxPoint at = m_window->GetPosition();
        const wxSize size =
            m_window->IsTopLevel() ? m_window->GetClientSize() + FrameAround(*m_window) : m_window->GetSize();
        state.normal = {at.x, at.y, at.x + size.x, at.y + size.y};
        state.current = state.normal;
        return state;
    }

    void SetFrameState(const ChildFrameState& state) override
    {
        const WindowRect r = ClampWindowRect(state.normal);
        if (IsUsableWindowRect(r.left, r.top, r.right, r.bottom))
        {
            m_window->Move(r.left, r.top);
            // The client area is what the frame leaves of the stored rectangle, whether the window
            // is shown now or not (set as a whole size, a hidden window took it for its client area
            // and grew by the frame).
            if (m_window->IsTopLevel())
            {
                const wxSize frame = FrameAround(*m_window);
                m_window->SetClientSize(std::max(1, r.right - r.left - frame.x),
                                        std::max(1, r.bottom - r.top - frame.y));
            }
        }
        m_window->Show(state.visible);
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(m_window); top != nullptr && state.visible)
            top->Iconize(state.minimised);
    }

private:
    wxWindow* m_window;
};

struct ToolWindow
{
    const char* name;
    int command;
    wxWindow* (*get)(const CGeneratorDlg&);
};

// The panel's tool windows in the order of the file.
const ToolWindow kToolWindows[] = {
    {"Volume slider", CGeneratorDlg::kCmdVolumeSlider,
     [](const CGeneratorDlg& p) -> wxWindow* { return p.GetVolumeSlider(); }},
    {"Balance slider", CGeneratorDlg::kCmdBalanceSlider,
     [](const CGeneratorDlg& p) -> wxWindow* { return p.GetBalanceSlider(); }},
    {"Frequency slider", CGeneratorDlg::kCmdFrequencySlider,
     [](const CGeneratorDlg& p) -> wxWindow* { return p.GetFrequencySlider(); }},
    {"Frequency presets", CGeneratorDlg::kCmdFreqPresets,
     [](const CGeneratorDlg& p) -> wxWindow* { return p.GetPresets(); }},
    {"Statistics", CGeneratorDlg::kCmdStatistics,
     [](const CGeneratorDlg& p) -> wxWindow* { return p.GetStatistics(); }},
    {"Piano", CGeneratorDlg::kCmdPiano, [](const CGeneratorDlg& p) -> wxWindow* { return p.GetPiano(); }},
};

bool IsToolWindow(const CGeneratorDlg& panel, const wxObject* object)
{
    return std::any_of(std::begin(kToolWindows), std::end(kToolWindows),
                       [&](const ToolWindow& tool)
                       { return object != nullptr && tool.get(panel) == object; });
}

std::string Section(const char* name)
{
    return std::string(kBase) + "." + name;
}

}  // namespace

namespace generator_panel_config
{

bool WriteFrequencyPresets(const CIniFile& file, const std::string& section,
                           const CFrequencyPresetsDlg& presets)
{
    bool ok = file.WriteInt(section, "Count", generator_tools::kPresetCapacity);
    for (int i = 0; i < generator_tools::kPresetCapacity; ++i)
        ok = file.WriteDouble(section, "Button #" + std::to_string(i + 1), presets.GetPreset(i)) && ok;
    return ok;
}

int ReadFrequencyPresets(const CIniFile& file, const std::string& section, CFrequencyPresetsDlg& presets)
{
    const int count = std::clamp(file.ReadInt(section, "Count", 0), 0, generator_tools::kPresetCapacity);
    for (int i = 0; i < count; ++i)
        presets.SetPreset(i,
                          file.ReadDouble(section, "Button #" + std::to_string(i + 1), presets.GetPreset(i)));
    return count;
}

CToolFrameWatch::CToolFrameWatch(std::function<CGeneratorDlg*()> panel) : m_panel(std::move(panel))
{
    wxEvtHandler::AddFilter(this);
}

CToolFrameWatch::~CToolFrameWatch()
{
    wxEvtHandler::RemoveFilter(this);
}

int CToolFrameWatch::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_SIZE && type != wxEVT_MOVE && type != wxEVT_CLOSE_WINDOW)
        return Event_Skip;
    const auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (window == nullptr || !window->IsTopLevel() || !window->IsShown())
        return Event_Skip;
    if (const CGeneratorDlg* panel = m_panel(); panel != nullptr && IsToolWindow(*panel, window))
        MeasureFrame(*window);
    return Event_Skip;
}

bool SaveConfig(CGeneratorDlg& panel, const CIniFile& file)
{
    auto save = [&](const char* name, wxWindow* window)
    {
        std::shared_ptr<CPlacedWindow> placed;
        CWindow_settings state;
        if (window != nullptr)
        {
            placed = std::make_shared<PlacedWindow>(window);
            state.m_window = placed;
        }
        return state.WriteProfile(file, Section(name));
    };
    bool ok = save("Dialog", panel.GetPanel());
    for (const ToolWindow& tool : kToolWindows)
        ok = save(tool.name, tool.get(panel)) && ok;
    if (const CFrequencyPresetsDlg* presets = panel.GetPresets())
        ok = WriteFrequencyPresets(file, kPresetsSection, *presets) && ok;
    return ok;
}

void LoadConfig(CGeneratorDlg& panel, const std::filesystem::path& path)
{
    CIniFile file;
    if (!file.SetFileName(path.string()))
        return;
    {
        CWindow_settings state;
        state.ReadProfile(file, Section("Dialog"));
        state.Restore(std::make_shared<PlacedWindow>(panel.GetPanel()));
    }
    for (const ToolWindow& tool : kToolWindows)
    {
        CWindow_settings state;
        state.ReadProfile(file, Section(tool.name));
        if (tool.get(panel) == nullptr && state.m_bLoaded != 0 && state.m_bValid != 0)
            panel.RunCommand(tool.command);
        if (wxWindow* window = tool.get(panel))
            state.Restore(std::make_shared<PlacedWindow>(window));
    }
    if (panel.GetPresets() == nullptr)
    {
        panel.RunCommand(CGeneratorDlg::kCmdFreqPresets);
        if (panel.GetPresets() != nullptr)
            panel.GetPresets()->Hide();
    }
    if (CFrequencyPresetsDlg* presets = panel.GetPresets())
        ReadFrequencyPresets(file, kPresetsSection, *presets);
    // The loaded delay goes into the delay controls first, so that applying them takes it to the
    // generator (the controls still show the previous delay until they are refreshed).
    panel.UpdateControls();
    panel.ApplyDelayStep();
    panel.UpdateControls();
    panel.GetPanel()->Refresh();
}

}  // namespace generator_panel_config
