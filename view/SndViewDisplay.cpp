// Display update: the window's timers, the refresh that polls the engine's analysis counter and
// draws, the display restart, and the curve set-up that points the plot at the engine's buffers.
#include "view/SndView.h"

#include "display/settings/ViewSettings.h"
#include "dsp/FloatMatrix.h"
#include "dsp/FrequencyWeighting.h"
#include "engine/BandLevels.h"
#include "engine/SoundIn.h"
#include "view/ViewDocument.h"
#include "view/LevelFloor.h"
#include "view/ViewFrame.h"
#include "view/ViewModes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace
{

// What a timer does while the measurement does not run.
enum class IdlePace
{
    kSame,  // runs as it does while the measurement runs
    kStop,  // stands still: nothing it watches changes without an event of the window's thread
};

struct TimerSpec
{
    int id;
    int milliseconds;
    bool everyView;  // false: the first window only
    IdlePace idle;
};

constexpr int kMp3Ms = 500;
constexpr int kProgressMs = 200;

std::array<TimerSpec, 3> WindowTimers(int refreshMs)
{
    // The refresh and the progress (the recorder, the generators' coupled frequencies, the DIN
    // 15905 period; armed by ArmProgress) follow a running measurement: while it does not run, the
    // window's idle turn (OnIdle) draws what changed. The MP3 conversion's timer is no periodic one:
    // the idle turn sets it going for a recording to convert and it stops itself when the files are
    // done.
    return {{
        {CSndView::kTimerRefresh, std::max(1, refreshMs), true, IdlePace::kStop},
        {CSndView::kTimerStartup, 3000, false, IdlePace::kSame},
        {CSndView::kTimerRestart, 300, true, IdlePace::kSame},
    }};
}

// Refresh ticks to a progress tick when the refresh's period divides the progress's: the progress
// then runs in the refresh's wake-ups, at its own period, and the window's thread wakes less
// often. 0: the progress has a timer of its own.
int ProgressTicksOfRefresh(int refreshMs)
{
    return refreshMs > 0 && refreshMs <= kProgressMs && kProgressMs % refreshMs == 0 ? kProgressMs / refreshMs
                                                                                     : 0;
}

// A level meter's time-weighted level as the band display shows and exports it: not below the start
// of the level history (-130 dB), to which digital silence (an input that has ended) would otherwise
// take it without end. A meter that has measured nothing keeps its no-level 0.
double ShownLevel(const CLevelMeter& meter, int weighting)
{
    const double level = meter.GetLevel(weighting);
    if (meter.m_sampleCount <= 0)
        return level;
    return level_floor::Rms(level);
}

}  // namespace

bool CSndView::SetTimers()
{
    if (!m_pWindow || !m_pSettings)
        return false;
    m_nTimerPace = -1;
    return ArmTimers(false);
}

void CSndView::PaceTimers()
{
    if (m_pWindow && m_pSettings)
        ArmTimers(true);
}

bool CSndView::ArmTimers(bool periodicOnly)
{
    const int pace = m_engine.GetState() == CSoundIn::kStateRunning ? 1 : 0;
    if (periodicOnly && pace == m_nTimerPace)
        return true;
    for (const TimerSpec& timer : WindowTimers(m_pSettings->m_nRefreshMs))
    {
        if ((!timer.everyView && m_nViewIndex != 0) || (periodicOnly && timer.idle == IdlePace::kSame))
            continue;
        if (timer.idle == IdlePace::kStop && pace == 0)
        {
            m_pWindow->KillTimer(timer.id);
            continue;
        }
        if (!m_pWindow->SetTimer(timer.id, timer.milliseconds))
        {
            ShowTimerWarning();
            return false;
        }
    }
    m_nProgressTicks = -1;
    if (pace == 0)
        m_pWindow->KillTimer(kTimerProgress);
    else if (!ArmProgress(m_pSettings->m_nRefreshMs))
    {
        ShowTimerWarning();
        return false;
    }
    m_nTimerPace = pace;
    return true;
}

bool CSndView::ArmProgress(int refreshMs)
{
    const int ticks = ProgressTicksOfRefresh(std::max(1, refreshMs));
    if (ticks == m_nProgressTicks)
        return true;
    m_nProgressTicks = ticks;
    m_nRefreshTicks = 0;
    if (ticks == 0)
        return m_pWindow->SetTimer(kTimerProgress, kProgressMs);
    m_pWindow->KillTimer(kTimerProgress);
    return true;
}

CSndView::RefreshInputs CSndView::GetRefreshInputs() const
{
    RefreshInputs inputs;
    inputs.restart = m_engine.m_bDisplayRestartRequest.load();
    inputs.repaint = m_engine.m_bRepaintRequest.load();
    inputs.processing = m_engine.m_bProcessingEnabled.load();
    inputs.displayReady = g_bDisplayRestart;
    inputs.hideMenu = m_engine.m_bHideMenu;
    inputs.redraw = m_bRedrawRequest;
    inputs.frozen = m_bDisplayFrozen;
    inputs.dirty = (m_pPlot->m_bFrameDirty ? 1 : 0) | (m_pPlot->m_bLayoutDirty ? 2 : 0) |
                   (m_pPlot->m_bDataDirty ? 4 : 0);
    inputs.count = m_engine.m_nAnalysisCounter.load();
    inputs.title = m_pSettings ? m_pSettings->m_strWindowTitle : std::string();
    inputs.mouse = m_pPlot->m_ptMouse;
    return inputs;
}

bool CSndView::RefreshPending() const
{
    if (!m_bIdleRefreshed)
        return true;
    // The plot's dirty bits count when they turn on: the paint that a refresh leaves to the toolkit
    // clears them, which is no change to draw.
    RefreshInputs now = GetRefreshInputs();
    const int risen = now.dirty & ~m_idleRefreshInputs.dirty;
    now.dirty = m_idleRefreshInputs.dirty;
    return risen != 0 || !(now == m_idleRefreshInputs);
}

void CSndView::OnIdle()
{
    if (!m_pWindow || !m_pSettings)
        return;
    // A recording whose files wait for the encoder sets the conversion's timer going.
    if (m_nViewIndex == 0 && !m_bMp3TimerOn &&
        m_mp3.HasWork(m_engine.m_bRecorderMp3 != 0, m_engine.m_recorder.GetFinishedFiles().size(),
                      m_engine.m_nRecordingNumber.load()))
        m_bMp3TimerOn = m_pWindow->SetTimer(kTimerMp3, kMp3Ms);
    // A start elsewhere (another window, a remote command) sets the timers going.
    PaceTimers();
    if (m_nTimerPace != 0)
    {
        m_bIdleRefreshed = false;
        return;
    }
    // A refresh runs when something it reads changed since the last one here; what it leaves as it
    // was (a request it cannot serve yet) does not make it run again at every idle turn.
    if (RefreshPending())
    {
        OnTimer(kTimerRefresh);
        m_idleRefreshInputs = GetRefreshInputs();
        m_bIdleRefreshed = true;
    }
    else
        m_idleRefreshInputs.dirty = GetRefreshInputs().dirty;
}

void CSndView::ShowTimerWarning()
{
    // Once per window: every display restart tries its timer again.
    if (m_bTimerWarningShown)
        return;
    m_bTimerWarningShown = true;
    if (Frame())
        Frame()->ShowMessage(kTimerWarning);
}

void CSndView::OnTimer(int id)
{
    if (m_pSettings)
        m_pSettings = CurrentSettings();
    if (!m_pSettings)
        return;
    switch (id)
    {
        case kTimerRefresh:
            PaceTimers();
            if (m_nTimerPace == 1 && m_nProgressTicks > 0 && ++m_nRefreshTicks >= m_nProgressTicks)
            {
                m_nRefreshTicks = 0;
                AdvanceProgress();
            }
            // Limited generator output is told once, also for generators whose panel is hidden
            // (a hidden panel keeps its own timer still).
            if (m_nViewIndex == 0)
                for (int i = 0; i < CSoundIn::kGeneratorCount; ++i)
                    if (CGenerator* generator = m_engine.GetGenerator(i))
                        generator->ReportClipping();
            break;
        case kTimerStartup:
            if (m_pWindow)
                m_pWindow->KillTimer(kTimerStartup);
            m_engine.m_bDisplayRestartRequest.store(1);
            // The first window loads the program's default settings once the program is up.
            if (m_nViewIndex == 0)
                OnLoadDefaultSettings();
            return;
        case kTimerRestart:
            if (m_pWindow)
                m_pWindow->KillTimer(kTimerRestart);
            m_engine.m_bDisplayRestartRequest.store(1);
            return;
        case kTimerWaterfallRestart:
            if (m_pWindow)
                m_pWindow->KillTimer(kTimerWaterfallRestart);
            RestartWaterfall();
            return;
        case kTimerProgress:
            AdvanceProgress();
            return;
        case kTimerMp3:
            if (m_nViewIndex == 0)
                ConvertRecordings();
            // The conversion's timer runs only until the recording's files are done.
            if (m_pWindow &&
                !m_mp3.HasWork(m_engine.m_bRecorderMp3 != 0, m_engine.m_recorder.GetFinishedFiles().size(),
                               m_engine.m_nRecordingNumber.load()))
            {
                m_pWindow->KillTimer(kTimerMp3);
                m_bMp3TimerOn = false;
            }
            return;
        default:
            return;
    }

    // The refresh.
    if (m_bDisplayFrozen == 1)
        return;
    // The title goes to the frame when it changed (each one is a request to the display server).
    if (m_pSettings->m_strWindowTitle != m_strShownTitle && m_pWindow)
    {
        if (!m_pSettings->m_strWindowTitle.empty())
            m_pWindow->SetFrameTitle(m_pSettings->m_strWindowTitle);
        m_strShownTitle = m_pSettings->m_strWindowTitle;
    }
    // The pulse histogram's state over its curves; once the histogram is off, its last state goes,
    // and a text that a running job put there stays.
    {
        const CHistogram& histogram = m_engine.m_histograms[0];
        const std::string status =
            histogram.m_settings.m_bEnabled ? CHistogram::GetStatusText(histogram.m_nStatus) : "";
        if (status != m_strHistogramStatus &&
            (!status.empty() || m_pPlot->m_strStatusText == m_strHistogramStatus))
            m_pPlot->m_strStatusText = status;
        m_strHistogramStatus = status;
    }
    if (m_engine.m_bHideMenu == 1 && Frame())
        Frame()->RemoveMenu();
    if (g_bDisplayRestart == 0)
        return;
    if (m_engine.m_bDisplayRestartRequest.load() == 1)
    {
        m_document.UpdateAllViews(nullptr, 0);
        RestartDisplay();
        m_engine.m_bDisplayRestartRequest.store(0);
    }
    SetupCurves();
    const std::int64_t count = m_engine.m_nAnalysisCounter.load();
    // The engine started counting afresh: wait for its first result unless a redraw is asked for.
    if (count < m_nLastAnalysisCount && !m_pPlot->m_bFrameDirty && !m_pPlot->m_bLayoutDirty)
        return;
    if (m_engine.m_bProcessingEnabled.load() != 1)
        return;
    // A window with nothing new to show (a stopped measurement, a block still being collected) does
    // no work on its timer: paint requests of the toolkit still draw it. A pointer moved over the
    // plot is something new: the cursor readout reads the curve where it stands.
    const bool moved = m_pPlot->m_ptMouse != m_ptDrawnMouse;
    const bool fresh = count > m_nLastAnalysisCount || m_bRedrawRequest || m_pPlot->m_bFrameDirty ||
                       m_pPlot->m_bLayoutDirty || m_pPlot->m_bDataDirty || moved;
    if (!fresh)
        return;
    m_bRedrawRequest = 0;
    m_ptDrawnMouse = m_pPlot->m_ptMouse;
    m_pPlot->m_nTriggerState = m_engine.GetTriggerState();
    if (count > m_nLastAnalysisCount)
    {
        m_nProgressCounter = 0;
        m_pPlot->m_bDataDirty = 1;
        // "Auto update": every new impulse or time signal becomes the window's impulse response.
        const int analyser = m_engine.GetAnalyzerMode();
        if (m_pSettings && m_pSettings->m_bImpulseAutoUpdate && (analyser == 1 || analyser == 4))
            OnUseCurrentMeasurement();
    }
    m_nLastAnalysisCount = count;
    PassLevelData();
    FeedTonality();
    if (m_engine.m_bProcessingEnabled.load() == 1 && m_pWindow)
    {
        m_pWindow->DrawNow();
        m_nRefreshEvents.fetch_add(1);
    }
    UpdateReadouts();
    if (m_pSettings->m_bPhonetogram && m_pWindow)
    {
        UpdatePhonetogramWindows();
        m_pWindow->RepaintPhonetogramWindows();
    }
}

void CSndView::AdvanceProgress()
{
    if (m_nViewIndex == 0)
    {
        m_engine.m_generatorMatrix.CoupleFrequencies();
        // The DIN 15905 period change of the first channel's level logger.
        if (CBandAnalyzer* analyzer = m_engine.GetBandAnalyzer(0))
            analyzer->CheckDinPeriod();
    }
    double fraction = 0.0;
    if (m_engine.m_bMlsMode)
        fraction = m_pSettings->m_dSampleRate / std::max(1, m_engine.m_nMlsLength) * m_nProgressCounter * 0.2;
    else
    {
        double d = m_pPlot->m_dBinWidth * 0.001;
        const int engineMode = m_engine.GetAnalyzerMode();
        if ((engineMode == 1 || engineMode == 4) && d != 0.0)
            d = 1.0 / d;
        fraction = d * m_nProgressCounter * 200.0;
    }
    if (fraction * 100.0 > 100.0)
        m_nProgressCounter = 0;
    m_dProgress = fraction * 100.0;
    if (m_engine.GetState() == CSoundIn::kStateRunning)
        ++m_nProgressCounter;
    WatchRecorder();
}

int CSndView::RestartDisplay()
{
    if (m_pSettings)
        m_pSettings = CurrentSettings();
    if (g_bDisplayRestart == 0 || !m_pSettings)
        return 0;
    const int processing = m_engine.m_bProcessingEnabled.exchange(0);
    SetupAxes();
    ShowEngineMarkers();
    m_bRedrawRequest = 1;
    if (m_pWindow)
    {
        m_pWindow->KillTimer(kTimerRefresh);
        // Stopped, the refresh stands still (the window's idle turn draws what changes).
        const int period = std::max(1, m_pSettings->m_nRefreshMs);
        if (m_nTimerPace != 0 && (!m_pWindow->SetTimer(kTimerRefresh, period) || !ArmProgress(period)))
            ShowTimerWarning();
    }
    UpdateStatusBar();
    UpdateSmoothingList();
    m_engine.m_bProcessingEnabled.store(processing);
    if (m_engine.m_bRepaintRequest.exchange(0) == 1 && m_pWindow)
    {
        m_pWindow->Invalidate();
        return 1;
    }
    return 0;
}

void CSndView::SetupCurves()
{
    if (!m_pSettings)
        return;
    CPlot& plot = *m_pPlot;
    const int mode = GetViewMode();
    const int remembered = plot.m_dataRange.m_nPoints;
    const int rememberedChannels = plot.m_nChannels;
    plot.m_pXTable = nullptr;
    plot.m_nStride = -1;
    plot.m_pMathAverageData = nullptr;
    // The engine's latest published result: the plot keeps the one it draws, and reads it without
    // any engine lock.
    const std::shared_ptr<const DisplaySnapshot> snapshot = m_engine.GetDisplaySnapshot();
    plot.m_dataOwner = snapshot;

    const int channels = std::clamp(m_engine.m_nAnalysisChannels, 1, CPlot::kMaxChannels);
    if (mode == viewmode::kWindowScope)
    {
        // Every input channel's time signal.
        const int fftSize = snapshot->fftSize;
        const int fitting = std::min(snapshot->timeChannels, CPlot::kMaxChannels);
        plot.m_pData = nullptr;
        plot.m_arrChannelData.fill(nullptr);
        for (int c = 0; c < fitting; ++c)
            plot.m_arrChannelData[static_cast<std::size_t>(c)] =
                snapshot->time.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(fftSize);
        plot.m_dataRange.m_nPoints = fitting > 0 ? fftSize : 0;
        plot.m_nChannels = fitting;
    }
    else if (mode == viewmode::kLevelMonitor)
    {
        plot.m_pData = nullptr;
        plot.m_arrChannelData.fill(nullptr);
        const CLevelMonitor& monitor = m_engine.m_levelMonitor;
        for (int c = 0; c < channels; ++c)
        {
            const auto& history = monitor.m_channels[static_cast<std::size_t>(c)].history;
            if (!history.empty())
                plot.m_arrChannelData[static_cast<std::size_t>(c)] = history.data();
        }
        plot.m_dataRange.m_nPoints = static_cast<int>(
            std::min<std::int64_t>(monitor.m_nHistoryLength, monitor.m_channels[0].history.size()));
        plot.m_nChannels = channels;
    }
    else if (mode == viewmode::kLoggerLevels)
    {
        // The level course of the first channel's logger, as its logger commands filled it.
        plot.m_pData = nullptr;
        plot.m_arrChannelData.fill(nullptr);
        const CFloatMatrix* series = GetLoggerCourse();
        const int points = series && series->GetRows() > 0 ? series->GetColumns() : 0;
        plot.m_pData = points > 0 ? series->GetRow(0) : nullptr;
        plot.m_pXTable = points > 0 ? series->m_x.data() : nullptr;
        plot.m_dataRange.m_nPoints = points;
        plot.m_nChannels = points > 0 ? 1 : 0;
    }
    else if (mode == viewmode::kPhonetogram)
    {
        SetupPhonetogramCurve();
    }
    else if (mode == viewmode::kCustomPlot)
    {
        // The custom plot a wizard filled (its x values and one curve).
        plot.m_arrChannelData.fill(nullptr);
        const int points = std::min({m_customPlot.m_nPoints, static_cast<int>(m_customPlot.m_x.size()),
                                     static_cast<int>(m_customPlot.m_y.size())});
        plot.m_pData = points > 0 ? m_customPlot.m_y.data() : nullptr;
        plot.m_pXTable = points > 0 ? m_customPlot.m_x.data() : nullptr;
        plot.m_dataRange.m_nPoints = std::max(points, 0);
        plot.m_nChannels = points > 0 ? 1 : 0;
    }
    else if (mode == viewmode::kSpecificLoudness)
    {
        // The specific loudness over critical-band rate, 0.1 bark apart.
        const int points = static_cast<int>(snapshot->specificLoudness.size());
        plot.m_pData = points > 0 ? snapshot->specificLoudness.data() : nullptr;
        plot.m_arrChannelData.fill(nullptr);
        plot.m_dataRange.m_nPoints = points;
        plot.m_nChannels = points > 0 ? 1 : 0;
        plot.m_dBinWidth = kLoudnessPatternStep;
    }
    else if (IsSweepResultMode())
    {
        // The sweep-result curves over their x values.
        plot.m_pData = nullptr;
        plot.m_arrChannelData.fill(nullptr);
        const int points = m_nSweepPlotPoints;
        const int curves = std::min(m_nSweepPlotChannels, CPlot::kMaxChannels);
        const bool filled =
            points > 0 && m_afSweepX.size() >= static_cast<std::size_t>(points) &&
            m_afSweepY.size() >= static_cast<std::size_t>(points) * static_cast<std::size_t>(curves);
        for (int c = 0; filled && c < curves; ++c)
            plot.m_arrChannelData[static_cast<std::size_t>(c)] =
                m_afSweepY.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(points);
        plot.m_pXTable = filled ? m_afSweepX.data() : nullptr;
        plot.m_dataRange.m_nPoints = filled ? points : 0;
        plot.m_nChannels = filled ? curves : 0;
    }
    else if (mode < viewmode::kImpulseResponse && mode != viewmode::kPolar)
    {
        // The published spectrum rows, as many as the window shows channels. Rows of another FFT
        // size or length (published before a workspace brought its own size, while the input was
        // down) would be drawn on a frequency scale that is not theirs: none until the input runs.
        const int points = snapshot->rowLength;
        const bool current =
            snapshot->fftSize == m_engine.m_nFftSize && snapshot->rowLength == m_engine.m_nDisplayLength;
        // The correlation of two channels fills the first row alone: the second keeps the transform
        // it was correlated from, which is no curve of this view.
        const int shown = mode == viewmode::kTimeCorrelation ? 1 : channels;
        const int fitting = current ? std::min({snapshot->channels, channels, shown}) : 0;
        plot.m_pData = fitting > 0 ? snapshot->spectrum.data() : nullptr;
        plot.m_dataRange.m_nPoints = fitting > 0 ? points : 0;
        plot.m_nChannels = fitting;
        // The average curve reads the display average, laid out like the rows, once a block went
        // into it: before that it holds no measurement (its zeros would draw a line at the
        // smallest level, along the plot's bottom).
        plot.m_pMathAverageData =
            fitting > 0 && !snapshot->average.empty() ? snapshot->average.data() : nullptr;
    }
    else
    {
        // Modes whose data other windows and applications fill; the impulse plots show what the
        // window derives from its impulse response.
        plot.m_pData = nullptr;
        plot.m_arrChannelData.fill(nullptr);
        plot.m_dataRange.m_nPoints = 0;
        if (viewmode::IsImpulsePlot(mode))
            ComputeImpulsePlot();
        if (mode == viewmode::kPolar)
            SetupPolarCurves();
    }

    // The sonagram shows the held impulse response whole; the live picture stands still while the
    // input does not run.
    const bool recorded = m_impulse.IsHeld() && m_impulse.m_nFrames > 0;
    plot.m_pSonagramSamples = recorded ? m_impulse.Channel(0) : nullptr;
    plot.m_nSonagramSamples = recorded ? m_impulse.m_nFrames : 0;
    plot.m_dSonagramRate = recorded ? m_impulse.m_dSampleRate : -1.0;
    plot.m_sonagram.m_nFftLength = std::max(2, m_engine.m_nFftSize);
    plot.m_bHold = m_engine.GetState() == CSoundIn::kStateRunning ? 0 : 1;
    plot.m_bPhonetogram = mode == viewmode::kPhonetogram ? 1 : 0;
    // One live line per refresh.
    plot.m_dSecondsPerPixel = std::max(1, m_pSettings->m_nRefreshMs) * 0.001;
    // The vectorscope follows the window's settings. It draws the input's samples in every mode
    // that shows the input: the engine's newest block, channel c at c x FFT size, also where the
    // curves are spectra. The plots of the window's own results (the impulse plots, whose pictures
    // go into the impulse reports, the sweep results, the level monitor) show those instead, so
    // there it stands aside and its settings stay.
    const CVectorscope_settings& scope = m_pSettings->m_Vectorscope;
    const int scopeShown = scope.m_bActive != 0 && !viewmode::ShowsOwnResults(mode) ? 1 : 0;
    plot.m_vectorscope =
        CPlot::VectorscopeParams{scopeShown,        scope.m_dDecay,     scope.m_nHistoryDepth,
                                 scope.m_nRotation, scope.m_dFreeAngle, scope.m_nStyle};
    {
        const int fftSize = snapshot->fftSize;
        const int fitting = scopeShown ? std::min(snapshot->timeChannels, CPlot::kMaxChannels) : 0;
        plot.m_pVectorscopeData = fitting > 0 ? snapshot->time.data() : nullptr;
        plot.m_nVectorscopePoints = fitting > 0 ? fftSize : 0;
        plot.m_nVectorscopeChannels = fitting;
    }
    PassBandLevels();

    // A new size or channel count (the input was opened anew) takes the plot's derived settings
    // with it: the displayed channels and the layout.
    if (plot.m_dataRange.m_nPoints != remembered || plot.m_nChannels != rememberedChannels)
        plot.ApplySettings();
    // A new FFT size or rate moves the bins under the axis: the axis follows, also while stopped.
    if (m_bInitialised &&
        (m_engine.m_nDisplayLength != m_nAxesDisplayLength || m_engine.m_nSampleRate != m_nAxesRate))
        SetupAxes();
}

void CSndView::PassLevelData()
{
    CPlot& plot = *m_pPlot;
    const int channels = std::clamp(m_engine.m_nAnalysisChannels, 1, 2);
    plot.m_nLevelBarCount = channels;
    const std::shared_ptr<const DisplaySnapshot> published = m_engine.GetDisplaySnapshot();
    for (int c = 0; c < 2; ++c)
    {
        const double meanSquare =
            c < channels ? published->blockFigures[static_cast<std::size_t>(c)].meanSquare : 0.0;
        plot.m_arrLevelBars[static_cast<std::size_t>(c)].level = std::sqrt(std::max(0.0, meanSquare));
    }
    // The sound-level readout of the band display: each channel's wideband levels, unweighted and in
    // the display weighting, in the slot's RTA time weighting.
    const int weighting = m_pSettings ? m_pSettings->m_nTimeWeighting : 3;
    plot.m_adLinearLevels.fill(0.0);
    plot.m_adWeightedLevels.fill(0.0);
    plot.m_nFrequencyWeighting = 0;
    for (int c = 0; c < std::min<int>(m_engine.m_nAnalysisChannels, CPlot::kMaxChannels); ++c)
    {
        const CBandAnalyzer* analyzer = m_engine.m_bandAnalyzers[static_cast<std::size_t>(c)].get();
        if (!analyzer)
            continue;
        const int z = analyzer->FindWidebandSlot(kWeightingZ);
        if (z >= 0 && analyzer->m_widebandMeters[static_cast<std::size_t>(z)])
            plot.m_adLinearLevels[static_cast<std::size_t>(c)] =
                ShownLevel(*analyzer->m_widebandMeters[static_cast<std::size_t>(z)], weighting);
        const int w = analyzer->m_displayWeighting;
        const int slot = w != kWeightingZ ? analyzer->FindWidebandSlot(w) : -1;
        if (slot >= 0 && analyzer->m_widebandMeters[static_cast<std::size_t>(slot)])
        {
            plot.m_adWeightedLevels[static_cast<std::size_t>(c)] =
                ShownLevel(*analyzer->m_widebandMeters[static_cast<std::size_t>(slot)], weighting);
            if (c == 0)
                plot.m_nFrequencyWeighting = w;
        }
    }
}

void CSndView::PassBandLevels()
{
    CPlot& plot = *m_pPlot;
    // The loudness line reads the engine's loudness filter bank, once it has measured.
    std::array<float, kLoudnessBandCount> loudnessLevels{};
    plot.m_bLoudnessLevelsGiven =
        m_engine.m_bLoudness && m_engine.m_loudnessBank.Levels(loudnessLevels.data());
    if (plot.m_bLoudnessLevelsGiven)
        std::copy(loudnessLevels.begin(), loudnessLevels.end(), plot.m_afLoudnessLevels.begin());
    const int mode = m_pSettings ? m_pSettings->m_nBandsPerOctave : 0;
    plot.m_arrBandResults = {};
    if (mode != 1 && mode != 3)
    {
        plot.m_nBandCount = 0;
        return;
    }
    // The level logger is not part of this program: it never runs and holds no data, so the slot's
    // own time weighting applies and nothing overloads it.
    plot.m_bOverload = 0;
    const int weighting = m_pSettings->m_nTimeWeighting;
    plot.m_nTimeWeighting = weighting;
    plot.m_strTimeWeightingLabel = GetTimeWeightingLabel(weighting);
    constexpr int kBands = CPlot::kMaxBands;
    m_adBandCentres.resize(kBands);
    m_adBandLevels.resize(static_cast<std::size_t>(CPlot::kMaxChannels) * kBands);
    const CBandAnalyzer* first = m_engine.m_bandAnalyzers[0].get();
    const int count = first ? std::clamp(static_cast<int>(first->m_bandCount), 0, kBands) : 0;
    for (int b = 0; b < count; ++b)
        m_adBandCentres[static_cast<std::size_t>(b)] = first->m_bandCenters[static_cast<std::size_t>(b)];
    int curve = 0;
    for (int c = 0; c < plot.m_nChannels && curve < static_cast<int>(plot.m_arrBandResults.size()); ++c)
    {
        if (plot.m_abDisplayed[static_cast<std::size_t>(c)] != 1)
            continue;
        const CBandAnalyzer* analyzer = c < static_cast<int>(m_engine.m_bandAnalyzers.size())
                                            ? m_engine.m_bandAnalyzers[static_cast<std::size_t>(c)].get()
                                            : nullptr;
        double* levels = m_adBandLevels.data() + static_cast<std::size_t>(c) * kBands;
        for (int b = 0; b < count; ++b)
        {
            const CLevelMeter* meter = analyzer && b < analyzer->m_bandCount
                                           ? analyzer->m_bandMeters[static_cast<std::size_t>(b)].get()
                                           : nullptr;
            levels[b] = meter ? ShownLevel(*meter, weighting) : 0.0;
        }
        CPlot::BandResults& results = plot.m_arrBandResults[static_cast<std::size_t>(curve++)];
        results.count = count;
        results.valid = count > 0 ? 1 : 0;
        results.frequencies = m_adBandCentres.data();
        results.levels = levels;
        // Without a running level logger there are no interval maxima: the peaks follow the bars.
        results.peaks = nullptr;
    }
}

void CSndView::RebuildCurveList()
{
    CPlot& plot = *m_pPlot;
    for (int c = 0; c < CPlot::kMaxChannels; ++c)
    {
        CCurveStyle& style = plot.m_arrStyles[static_cast<std::size_t>(c)];
        if (style.m_strLabel.empty())
            style.m_strLabel = GetCurveLabel(c, 0);
    }
    plot.RecreatePens();
    // The legend's entries: one per curve with its name and drawing style.
    CLegendDlg& legend = plot.m_legend;
    legend.m_nCount = std::clamp(GetCurveCount(), 0, CLegendDlg::kMaxEntries);
    for (int curve = 0; curve < CLegendDlg::kMaxEntries; ++curve)
    {
        CCurveStyle& entry = legend.m_entries[static_cast<std::size_t>(curve)];
        if (curve >= legend.m_nCount)
        {
            entry = CCurveStyle();
            continue;
        }
        GetCurvePen(curve, entry);
        entry.CreatePen();
        entry.m_strLabel = GetCurveName(curve);
    }
    // The overlays are drawn with the plot's frame: a changed list paints it anew. Stopped, the
    // window draws on its idle turn only what it is asked to, and the toolkit's paint of the part a
    // dialog or box lay over clears the frame's dirty mark: the rest kept the old overlays.
    plot.ForceRedraw();
    m_bRedrawRequest = 1;
}

void CSndView::CopyPlotSettings(CPlot& target) const
{
    const CPlot& source = *m_pPlot;
    const int points = target.m_dataRange.m_nPoints;
    const double logFactor = target.m_dataRange.m_dLogFactor;
    target.m_dataRange = source.m_dataRange;
    target.m_viewRange = source.m_viewRange;
    target.m_spareRange = source.m_spareRange;
    target.m_arrAxisTexts = source.m_arrAxisTexts;
    target.m_dataRange.m_nPoints = points;
    target.m_dataRange.m_dLogFactor = logFactor;
    target.m_arrStyles = source.m_arrStyles;
    target.m_strXTitle = source.m_strXTitle;
    target.m_strYTitle = source.m_strYTitle;
    target.m_bFrameDirty |= source.m_bFrameDirty;
    target.m_bLayoutDirty |= source.m_bLayoutDirty;
    target.m_bDataDirty |= source.m_bDataDirty;
    target.m_ptMouse = source.m_ptMouse;
    target.m_bMouseOver = source.m_bMouseOver;
    target.m_bHarmonics = source.m_bHarmonics;
    target.m_nHarmonicCount = source.m_nHarmonicCount;
    target.m_nHarmonicMask = source.m_nHarmonicMask;
    // The same plot area inside the same window: curves drawn over the main plot's use its margins.
    target.m_nRightMargin = source.m_nRightMargin;
    target.m_bSideAxis = source.m_bSideAxis;
}
