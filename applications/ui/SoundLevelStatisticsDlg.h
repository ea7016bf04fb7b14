// CSoundLevelStatisticsDlg: the small "Signal Statistik" window that shows the running sound-level
// figures of the first input channel in large type. It can be enlarged two- or four-fold, copies
// its figures to the clipboard and, at a set interval, writes them and the band spectrum to two
// text files. A modeless pop-up without a parent; closing it only hides it, the measurement window
// that owns it destroys it.
//
// Threads: user-interface thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <array>
#include <memory>
#include <vector>

#include "applications/SoundLevelStatistics.h"
#include "common/controls/DialogScaler.h"
#include "platform/ui/AskedPlaces.h"
#include "platform/ui/LoopTimer.h"

class CBandAnalyzer;
class CSoundIn;
class COwnedWindow;
class CSndView;
class wxStaticText;

class CSoundLevelStatisticsDlg : public wxDialog
{
public:
    static constexpr int kIdLaeq = 1507;
    static constexpr int kIdLceq = 1508;
    static constexpr int kIdLceqMinusLaeq = 1506;
    static constexpr int kIdLafteq = 1515;
    static constexpr int kIdLafteqMinusLaeq = 1505;
    static constexpr int kIdLcpeak = 1512;
    static constexpr int kIdLafmax = 1510;
    static constexpr int kIdLa95 = 628;
    static constexpr int kIdTime = 1523;
    static constexpr int kIdCopy = 1516;
    static constexpr int kIdX1 = 1519;
    static constexpr int kIdX2 = 1520;
    static constexpr int kIdX4 = 1521;
    static constexpr int kTimerFigures = 1;
    static constexpr int kTimerHistogram = 2;
    static constexpr int kTimerExport = 3;

    // The engine whose first channel's analyser it reads, and the export settings.
    CSoundLevelStatisticsDlg(CSoundIn& engine, double exportInterval, const std::string& exportFile);
    ~CSoundLevelStatisticsDlg() override;

    void ResetHistogram() { m_statistics.ResetHistogram(); }
    // After a calibration: the figures in the units before go (CSoundLevelStatistics::ForgetLevels).
    void ForgetLevels()
    {
        m_statistics.ForgetLevels();
        ShowFigures();
    }
    // One tick of a timer (the timers call it; tests drive it).
    void OnTimer(int id);
    // The zoom buttons: the size at creation times the factor, fitted to the screen and centred.
    void Zoom(int factor);
    void CopyToClipboard();
    CSoundLevelStatistics& GetStatistics() { return m_statistics; }
    wxString GetControlText(int id) const;
    // Whether it has a place of its own: the stored one, the screen's middle after a zoom, or one
    // the user moved it to.
    bool HasPlace() const { return m_bPlaced; }
    // Moves it to a place the program chose for it; the window manager's reports of that place
    // are not taken for the user's.
    void PlaceAt(const wxPoint& position);

    // The factory the application installs for measurement windows: the statistics window for
    // kind 3, reading the view's engine and the export settings of the program's settings file,
    // placed at the stored position when its left is 0 or more.
    static std::unique_ptr<COwnedWindow> CreateOwned(int kind, CSndView& view, double exportInterval,
                                                     const std::string& exportFile,
                                                     const wxPoint& position = wxPoint(-1, -1));

private:
    // The figures and histogram timers run while the measurement runs and stand still while it does
    // not (checked at every figures tick and idle turn).
    void PaceTimers();
    void ShowFigures();
    // The analyser the figures come from: the first channel's; before the input was opened, the
    // window's own holding the run the first channel's logger holds (null without either).
    const CBandAnalyzer* FiguresAnalyzer();
    void OnSize(wxSizeEvent& event);
    // Tells a move by the user from the window manager's reports of the places the program asked.
    void OnMove(wxMoveEvent& event);
    void ApplyScale(double pixelsPerInch);
    // The client size the last scaling laid the dialog out for.
    wxSize ScaledLayoutSize() const;
    // The client size the screen leaves the dialog, its frame counted.
    wxSize ScreenRoom() const;
    // Applies the scale, then takes it a pixel of font height lower at a time until the whole
    // layout fits the room: the largest that does.
    void ApplyScaleWithin(double pixelsPerInch, const wxSize& room);

    // A run logged with the larger set of wideband weightings holds at least this many.
    static constexpr int kWidebandsOfTheLargerSet = 6;
    using RunKey = std::array<double, 4>;

    CSoundIn& m_engine;
    std::unique_ptr<CBandAnalyzer> m_runAnalyzer;
    RunKey m_runKey{};
    CSoundLevelStatistics m_statistics;
    DialogTemplate m_template;
    CDialogScaler m_scaler;
    // The histogram's tick, which also drives the figures: it runs while the measurement does and
    // costs the program no idle turn of all its windows.
    platform::ui::LoopTimer m_histogramTimer{[this] { OnTimer(kTimerHistogram); }};
    wxTimer m_exportTimer;
    int m_nHistogramTicks = 0;  // since the figures were last taken
    wxSize m_baseClient;
    bool m_bApplying = false;
    int m_nTimerPace = -1;  // 1 running, 0 not, -1 before the first pacing
    bool m_bPlaced = false;
    // The places the program asked for it, which the window manager may report late.
    platform::ui::AskedPlaces m_asked;
};
