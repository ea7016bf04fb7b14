// The generator panel's part of Pulvera's INI configuration: the placement of the panel ("Dialog")
// and of its six tool windows, and the frequency presets. Loading reopens each tool window that was
// open, where it was, and always leaves a presets window (hidden when it was closed).
//
// Threads: user-interface thread only.
#pragma once

#include <wx/eventfilter.h>

#include <filesystem>
#include <functional>
#include <string>

class CFrequencyPresetsDlg;
class CGeneratorDlg;
class CIniFile;

namespace generator_panel_config
{

// The section of the presets and of the presets window's placement.
inline constexpr const char* kPresetsSection = "Generator.Frequency presets";

// Measures the window manager's frame around the panel's tool windows while they are on the screen,
// so that a save takes a tool window that was closed before it at its whole size (a hidden window
// no longer reports its frame). Watches all events while it lives; `panel` gives the panel, or
// null while there is none.
class CToolFrameWatch : public wxEventFilter
{
public:
    explicit CToolFrameWatch(std::function<CGeneratorDlg*()> panel);
    ~CToolFrameWatch() override;
    CToolFrameWatch(const CToolFrameWatch&) = delete;
    CToolFrameWatch& operator=(const CToolFrameWatch&) = delete;

    int FilterEvent(wxEvent& event) override;

private:
    std::function<CGeneratorDlg*()> m_panel;
};

// The panel's sections, written into the file's batch (CGeneratorWnd::SaveConfig writes it whole).
// False when a value is refused.
bool SaveConfig(CGeneratorDlg& panel, const CIniFile& file);
void LoadConfig(CGeneratorDlg& panel, const std::filesystem::path& path);

// "Count" and "Button #1".. "Button #Count"; reading sets at most as many presets as the window has
// and never more than "Count".
bool WriteFrequencyPresets(const CIniFile& file, const std::string& section,
                           const CFrequencyPresetsDlg& presets);
int ReadFrequencyPresets(const CIniFile& file, const std::string& section, CFrequencyPresetsDlg& presets);

}  // namespace generator_panel_config
