// The engine's generator panels in Tessarin: ten "ASIO Generator #n" panels and the "Test signal"
// panel, created hidden when the input first opens (on the user-interface thread) and shown by the
// ASIO menu. The first panel's changes go to the generator program through the engine. The panels'
// placements travel with the workspace. A panel never shows over the main window's menu bar and
// toolbars: it may float over the plots, but the menus stay within reach.
//
// Threads: user-interface thread only.
#pragma once

#include "common/settings/WindowSettings.h"

#include <array>
#include <functional>
#include <memory>

#include <wx/gdicmn.h>

class CGeneratorDlg;
class CSoundIn;
class wxWindow;

class CGeneratorPanels
{
public:
    static constexpr int kPanels = 11;
    static constexpr int kStoredPanels = 10;
    // The main program's highest generator frequency.
    static constexpr double kUpperFrequencyLimit = 100000.0;

    // `barsArea` gives the screen area of the main window's title bar, menu bar and toolbars (an
    // empty rectangle when it has none).
    CGeneratorPanels(wxWindow* parent, CSoundIn& engine, std::function<wxRect()> barsArea = {});
    // The engine no longer reaches the panels (they are about to go with their parent).
    void Detach();
    CGeneratorPanels(const CGeneratorPanels&) = delete;
    CGeneratorPanels& operator=(const CGeneratorPanels&) = delete;

    // Creates every panel that has no window yet, hidden.
    void CreatePanels();
    CGeneratorDlg* Get(int index) const;
    void Show(int index, const std::string& title);
    // The ten generator panels' placements into the records (creating missing panels hidden), so
    // that a save stores them.
    void CapturePlacements(std::array<CWindow_settings, kStoredPanels>& records);
    // Puts the loaded records onto the ten panels (creating missing ones hidden), refreshes their
    // controls and gives them their titles.
    void RestorePlacements(std::array<CWindow_settings, kStoredPanels>& records);

    // Where a panel shows, on a display whose usable area is `area`: its own place (`hasPlace`)
    // unless it lies over the bars, then just below them; a panel without a place of its own starts
    // below the bars at the main window's right edge, the `slot`-th one shown to the left of the
    // ones before, in further rows lower down once a row is full.
    static wxPoint PlaceClearOfBars(const wxRect& panel, bool hasPlace, int slot, const wxRect& bars,
                                    const wxRect& area);

private:
    // Moves the panel where PlaceClearOfBars puts it.
    void KeepClearOfBars(int index);

    wxWindow* m_pParent;
    std::function<wxRect()> m_barsArea;
    CSoundIn& m_engine;
    std::array<CGeneratorDlg*, kPanels> m_panels{};
    std::array<std::shared_ptr<CPlacedWindow>, kPanels> m_placed;
    // Whether the panel has a place of its own: it showed before, or a loaded workspace put it.
    std::array<bool, kPanels> m_hasPlace{};
};
