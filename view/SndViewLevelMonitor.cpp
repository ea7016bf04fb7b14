// The level monitor's set-up from the measurement window: its dialog filled from the engine and
// the window, and the accepted values handed back.
#include "display/settings/ViewSettings.h"
#include "engine/SoundIn.h"
#include "view/SndView.h"
#include "view/ViewDocument.h"
#include "view/ViewFrame.h"

#include <cmath>

// Mode 1 edits the values in the window's dialog; modes 0 and 100 switch the monitor on without
// asking, and other values change nothing. Mode 0 pauses and restarts the measurement around the
// change, while mode 100 stops it and does not start it again. A nonzero keep spares the band
// settings and, in mode 1, also the display kind and the engine's monitor mode.
void CSndView::LevelMonitorSetup(int mode, int keep)
{
    if (!m_pSettings)
        return;
    CViewSettings& settings = *m_pSettings;
    // The monitor draws its levels as a curve: a bar graph left on would draw bands instead. From
    // the dialog only once it is confirmed: a cancelled set-up leaves the window as it was.
    const auto leaveBands = [&settings, keep]
    {
        if (keep != 0)
            return;
        settings.m_bBarGraph = 0;
        settings.m_nBandsPerOctave = 0;
    };
    if (mode == 1)
    {
        if (!m_pWindow)
            return;
        PauseProcessing();
        LevelMonitorValues values;
        values.active = m_engine.m_nLevelMonitorMode != 0 ? 1 : 0;
        values.averageTime = m_engine.m_dLevelShortTime;
        values.weighting = m_engine.m_nLevelWeighting;
        values.fullSpan = m_engine.m_bLevelFullSpan;
        // The dialog gets magnitudes only: a stored -20 appears as 20, and an accepted dialog
        // writes its own value back.
        values.minFrequency = std::fabs(m_engine.m_dLevelMinFrequency);
        values.maxFrequency = std::fabs(m_engine.m_dLevelMaxFrequency);
        values.number = static_cast<int>(m_engine.m_nLevelHistoryLength);
        values.recorder = m_engine.m_bRecorder;
        values.mp3 = m_engine.m_bRecorderMp3;
        values.storeSpectrum = m_bStoreSpectrum;
        values.fileLengthMinutes = m_engine.m_dRecorderInterval / 60.0;
        values.fixed = keep;
        // Nothing has been written up to here, so a cancel only has to undo the pause.
        if (!m_pWindow->EditLevelMonitor(values))
        {
            ResumeProcessing();
            return;
        }
        leaveBands();
        OnStop();
        if (keep == 0)
        {
            // Bit 0 alone stands for the monitor and the other bits survive: kind 2 becomes 3 when
            // it is switched on, and 3 goes back to 2 when it is switched off.
            settings.m_nDisplayKind =
                values.active ? (settings.m_nDisplayKind | 1) : (settings.m_nDisplayKind & ~1);
            m_engine.m_nLevelMonitorMode = values.active;
        }
        // The dialog refuses an average time of 0; a stored one that is not usable stays out.
        if (values.averageTime > 0.0)
            m_engine.m_dLevelShortTime = values.averageTime;
        m_engine.m_nLevelHistoryLength = std::max(values.number, 1);
        m_engine.m_levelMonitor.m_nValuesCounted = 0;
        m_engine.m_nLevelWeighting = values.weighting;
        m_engine.m_bLevelFullSpan = values.fullSpan;
        m_engine.m_dLevelMinFrequency = values.minFrequency;
        m_engine.m_dLevelMaxFrequency = values.maxFrequency;
        m_engine.m_bRecorder = values.recorder;
        m_engine.m_bRecorderMp3 = values.mp3;
        m_bStoreSpectrum = values.storeSpectrum;
        m_engine.m_dRecorderInterval = values.fileLengthMinutes * 60.0;
        // The new limits, scaled by the two band factors, go to each window of the document that
        // shows bands, not just to this one.
        for (CSndView* view : m_document.GetViews())
            if (view && view->m_pSettings && view->m_pSettings->m_nBandsPerOctave > 0)
                view->RemoteSetXRange(values.minFrequency * kBandRangeBelow,
                                      values.maxFrequency * kBandRangeAbove);
        OnStart();
        RestartDisplay();
        ResumeProcessing();
        m_pPlot->ForceRedraw();
        return;
    }
    if (mode != 100 && mode != 0)
        return;
    leaveBands();
    if (mode == 0)
        PauseProcessing();
    OnStop();
    settings.m_nDisplayKind |= 1;
    m_engine.m_nLevelMonitorMode = 1;
    if (mode == 0)
        OnStart();
    RestartDisplay();
    if (mode == 0)
        ResumeProcessing();
    CopyZoomFromPlot();
    m_pPlot->ForceRedraw();
    RestartDisplay();
}

// Reads this window's own display kind, not the engine's mode, so two windows of one document can
// answer differently.
bool CSndView::IsLevelMonitorOn() const
{
    return m_pSettings && (m_pSettings->m_nDisplayKind & 1) != 0;
}

void CSndView::OnMonitoredMeasurement()
{
    if (!IsLevelMonitorOn())
    {
        // The first other window with its monitor on takes over. Its own check then succeeds, so
        // the call goes one level deep and cannot come back here.
        for (CSndView* view : m_document.GetViews())
            if (view && view != this && view->IsLevelMonitorOn())
            {
                view->OnMonitoredMeasurement();
                return;
            }
        // With keep set, the dialog edits the values but does not turn the monitor on, and no
        // start is offered.
        LevelMonitorSetup(1, 1);
        return;
    }
    LevelMonitorSetup(1, 1);
    if (Frame() &&
        Frame()->AskOkCancel("Zum Starten einer Messung drücken Sie OK\nSie können auch abbrechen und die "
                             "Messung später mit dem Knopf in der Werkzeugleiste starten"))
        Frame()->PostCommand(view_command::kLoggerStart);
}
