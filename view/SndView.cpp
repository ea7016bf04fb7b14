/*
 * Runs one measurement window: it binds the window to a settings slot of the document, controls
 * the engine's input, paints the plot and routes menu commands. OnInitialUpdate must take a slot
 * before the settings can be used; the destructor gives it back. Commands enter through OnCommand,
 * while IsCommandChecked and IsCommandEnabled report the matching button states from the engine,
 * the settings and the view. The engine's m_bProcessingEnabled flag gates painting: OnDraw
 * declines while it is not 1, and the start, reset, pause and resume methods switch it.
 */
#include "view/SndView.h"

#include "common/BackgroundJob.h"
#include "display/settings/ViewSettings.h"
#include "dsp/TonalityAnalyzer.h"
#include "engine/FileAnalysis.h"
#include "engine/GeneratorMatrix.h"
#include "engine/SoundIn.h"
#include "engine/StatisticsJob.h"
#include "platform/NumberFormat.h"
#include "view/DefaultAxisRecords.h"
#include "view/ProdTestItems.h"
#include "view/ViewDocument.h"
#include "view/ViewFrame.h"

#include "texts/TextTable.h"
#include "view/ViewModes.h"
#include "view/ViewTexts.h"

#include <chrono>
#include <thread>

namespace
{

// The show command that shows an owned window.
constexpr int kShowWindow = 5;

// Blocks the calling thread, so a caller on the user-interface thread handles no messages during
// the wait.
void Sleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

// Settings are not bound here; that waits for OnInitialUpdate. The view joins the document's list
// last, once its plots and hooks exist, so that a loop over the views does not meet a half-built
// one.
CSndView::CSndView(CViewDocument& document, CSoundIn& engine)
    : m_document(document),
      m_engine(engine),
      m_pPlot(std::make_unique<CPlot>()),
      m_pTonality(std::make_unique<CTonalityAnalyzer>())
{
    m_pPlot->m_pOwner = this;
    // The plots draw the engine's published results, which need no lock.
    for (auto& plot : m_auxiliaryPlots)
        plot = std::make_unique<CPlot>();
    ClearImpulsePlotFlags();
    InstallPlotHooks();
    m_document.AddView(this);
}

CSndView::~CSndView()
{
    // A running job uses the view to its end: it is stopped and waited for first, and so are the
    // report and the statistics and file-analysis jobs, whose completion messages would come to
    // the view.
    StopAllJobs();
    // A recording this window started ends with it, its file finished: no other window shows the
    // recording or stops it.
    if (m_bRecorderOwner)
        EndRecording();
    // The analyser's worker reads nothing of the view, but its run must end before the analyser goes.
    m_pTonality->StopAndWait();
    Close3DViewer();
    m_paramViews.RemoveAll();
    // The timers are killed while the window is still at hand, so that no later tick is aimed at a
    // view that is going away. A view without a window has none to kill.
    if (m_pWindow)
        for (int id : {kTimerRefresh, kTimerStartup, kTimerProgress, kTimerRestart, kTimerQuickStart,
                       kTimerMp3, kTimerWaterfallRestart})
            m_pWindow->KillTimer(id);
    // Closing a window discards its settings.
    if (m_nViewIndex >= 0 && m_nViewIndex < CViewDocument::kMaxViews)
    {
        // The slot is emptied only if it still holds the object this window was bound to; an
        // object put there since then stays. The count goes down either way, to match the
        // increment in TakeSettingsSlot. After the reset m_pSettings points to a destroyed object,
        // so code added further down must not read through it.
        auto& slot = m_document.m_viewSettings[static_cast<std::size_t>(m_nViewIndex)];
        if (slot.get() == m_pSettings)
            slot.reset();
        --m_document.m_nInitialisedViews;
    }
    m_document.RemoveView(this);
    ReleaseImpulseFromEngine();
}

// May be null; OnInitialUpdate tests it before showing a message.
CViewFrame* CSndView::Frame() const
{
    return m_document.m_pFrame;
}

// ---------------------------------------------------------------------------------------------
// Initial update

void CSndView::TakeSettingsSlot()
{
    // Takes the first slot that is empty or has no owner. An existing slot without an owner keeps
    // its settings, so the window continues with what is stored there. With slot 0 owned and slot
    // 1 filled but free, the window gets index 1 and the title number 2.
    for (int index = 0; index < CViewDocument::kMaxViews; ++index)
    {
        auto& slot = m_document.m_viewSettings[static_cast<std::size_t>(index)];
        if (!slot)
            slot = std::make_unique<CViewSettings>();
        else if (slot->m_pOwnerView != nullptr)
            continue;
        // Setting the owner is what makes later searches pass over this slot.
        slot->m_pOwnerView = this;
        m_pSettings = slot.get();
        m_nViewIndex = index;
        // Only a window with a slot counts; its destructor counts it out again.
        ++m_document.m_nInitialisedViews;
        return;
    }
    // Every slot is owned: the window works on settings of its own that no workspace stores.
    m_nViewIndex = -1;
}

void CSndView::OnInitialUpdate()
{
    // The set-up runs once; a repeated call only sets the timers again. Without a slot the method
    // returns before m_bInitialised is set and before any timer starts, so another call would try
    // the whole set-up again.
    if (!m_bInitialised)
    {
        TakeSettingsSlot();
        if (!m_pSettings)
        {
            if (Frame())
                Frame()->ShowMessage("No more measurement windows can be opened.");
            return;
        }
        // The two readout windows, the first shown; the owned windows' placements come from the slot.
        if (m_pWindow)
        {
            const std::string measurement = GetText(view_text::kMeasurement);
            const auto title = [&](int curve)
            { return platform::FormatC("%s V:%i Curve:%i", measurement.c_str(), m_nViewIndex + 1, curve); };
            m_pWindow->CreateOwnedWindows(title(1), title(2));
        }
        // Fills the working axes from the slot, which must happen before RestartDisplay below.
        CopyChannelSettings();
        // The factory is installed before the restore so that it is in place when the stored
        // parameter views come back. Without a window it returns an empty pointer. It captures
        // this, which is why the destructor removes the parameter views while the view still
        // exists.
        m_paramViews.SetWindowFactory(
            [this](CParamViewState& state) {
                return m_pWindow ? m_pWindow->CreateParamViewWindow(state)
                                 : std::unique_ptr<CParamViewWindow>();
            });
        m_paramViews.RestoreFromSettings(*m_pSettings);
        m_pPlot->m_bLevelBars = 0;
        // With an automatic trace among the test items the window starts in trace mode at unit 1;
        // otherwise it stays interactive.
        m_prodTest.measurementNumber = GetProdTestItems().HasAutoTrace() ? 1 : 0;
        RestartDisplay();
        m_bInitialised = 1;
        // When the document opens several windows at once, the last one repaints them all. With
        // three to create, that is the window with index 2.
        if (m_document.m_nViewsToCreate > 0 && m_document.m_nViewsToCreate == m_nViewIndex + 1)
            InvalidateAllViews();
    }
    SetTimers();
}

void CSndView::CopyChannelSettings()
{
    // The settings must be bound already; there is no null test here. A Y range of 0 to 0 in the
    // spectrum record is the sign of a slot that was never set up.
    CViewSettings& settings = *m_pSettings;
    // A slot never set up takes the program's default axis records.
    if (settings.m_ModeAxes[viewmode::kSpectrum].m_dYMin == 0.0 &&
        settings.m_ModeAxes[viewmode::kSpectrum].m_dYMax == 0.0)
        GetDefaultAxisRecords().FillModeRecords(settings);
    const int mode = GetViewMode();
    // m_Axes is the working copy of the current mode's stored record. Undo and redo start from the
    // same values, so neither holds axes left over from an earlier use of the slot.
    settings.m_Axes.CopyFrom(settings.m_ModeAxes[static_cast<std::size_t>(mode)]);
    settings.m_UndoAxes.CopyFrom(settings.m_Axes);
    settings.m_RedoAxes.CopyFrom(settings.m_Axes);
    // Records which mode the working axes were copied for.
    m_nRememberedMode = mode;
}

// The sender and the hint are ignored: whatever the reason for the update, the display is
// restarted.
void CSndView::OnUpdate(CSndView*, long)
{
    RestartDisplay();
}

void CSndView::OnActivateView(bool activate)
{
    if (activate)
        UpdateStatusBar();
}

void CSndView::OnSize()
{
    m_pPlot->ForceRedraw();
}

// False means that nothing was painted, because processing is off or no settings are bound. Curves
// are set up and level data is passed before painting, so the plot draws the current state.
bool CSndView::OnDraw(gfx::Canvas& canvas, const PlotRect& rect)
{
    if (m_engine.m_bProcessingEnabled.load() != 1 || !m_pSettings)
        return false;
    PrepareDrawing();
    PassLevelData();
    PaintPlot(canvas, rect);
    return true;
}

void CSndView::PrepareDrawing()
{
    SetupCurves();
}

// Works on the plot's own scheme and only reads the window's settings, so a temporary mode leaves
// no trace in them.
void CSndView::ApplyColorMode()
{
    if (!m_pSettings)
        return;
    // Mode 1 paints on white (for printing), mode 2 on a black plot area; otherwise the window's
    // own scheme holds.
    constexpr COLORREF kWhite = 0xFFFFFF;
    constexpr COLORREF kBlack = 0x000000;
    CColorScheme& scheme = m_pPlot->m_colorScheme;
    // Both colours start from the window's scheme on each call, which is how the plot returns to
    // its own colours after mode 1 or 2. Mode 2 replaces the plot background alone and keeps the
    // frame colour.
    COLORREF plot = m_pSettings->m_ColorScheme.GetColor(CColorScheme::RolePlotBackground);
    COLORREF frame = m_pSettings->m_ColorScheme.GetColor(CColorScheme::RoleFrameBackground);
    if (m_engine.m_nColorModeBackground == 1)
        plot = frame = kWhite;
    else if (m_engine.m_nColorModeBackground == 2)
        plot = kBlack;
    // Runs with every paint, so the redraw is forced only when a colour differs. Without this test
    // each paint would ask for a full redraw.
    if (scheme.GetColor(CColorScheme::RolePlotBackground) != plot ||
        scheme.GetColor(CColorScheme::RoleFrameBackground) != frame)
    {
        scheme.SetColor(CColorScheme::RolePlotBackground, plot);
        scheme.SetColor(CColorScheme::RoleFrameBackground, frame);
        m_pPlot->ForceRedraw();
    }
}

void CSndView::PaintPlot(gfx::Canvas& canvas, const PlotRect& rect)
{
    // The colours come first because a change forces the plot to redraw, and that has to be known
    // before Draw runs.
    ApplyColorMode();
    RefreshWaterfallRecord();
    // True means that the 3D view has filled the canvas; the plot must then not paint over it.
    if (DrawImpulse3DView(canvas, rect))
        return;
    m_pPlot->Draw(canvas, rect.left, rect.top, rect.right, rect.bottom);
}

void CSndView::OnBeginPrinting()
{
    m_pPlot->ForceRedraw();
}

void CSndView::OnEndPrinting()
{
    m_bRendering = 0;
}

// ---------------------------------------------------------------------------------------------
// Start, Stop, Reset

void CSndView::OnStop()
{
    // Pauses the input without closing it, which lets ResumeMeasurement continue with RestartInput
    // alone. This method does not touch the processing flag, so OnDraw can go on showing the last
    // results. The wait comes before the timers are paced anew.
    m_engine.PauseInput();
    Sleep(m_nStopWaitMs);
    PaceTimers();
}

// Closes and reopens the input, then starts all counts from the beginning. The input is restarted
// only if opening returned 0; the display restart, the counters and the update of the views follow
// in either case.
void CSndView::OnReset()
{
    m_engine.StopInput();
    if (m_engine.OpenInput() == 0)
        m_engine.RestartInput();
    // Stored before the processing flag, so a thread that finds processing newly enabled can also
    // find the restart request.
    m_engine.m_bDisplayRestartRequest.store(1);
    m_engine.m_bProcessingEnabled.store(1);
    m_nProgressCounter = 0;
    m_nLastAnalysisCount = 0;
    m_document.UpdateAllViews(nullptr, 0);
}

void CSndView::OnStart()
{
    // The engine gets the bar graph's bands per octave before OnReset restarts the input, so the
    // new run begins with the right band analysis. In other displays the engine's band mode stays
    // as it is.
    if (m_pSettings && m_pSettings->m_bBarGraph == 1)
        m_engine.m_nBandAnalyzerMode = m_pSettings->m_nBandsPerOctave;
    OnReset();
    m_engine.m_bProcessingEnabled.store(1);
    PaceTimers();
}

// Continues a stopped measurement without reopening the input or clearing the progress counters.
// The exception is a bar graph whose bands per octave differ from the engine's: with 3 in the
// settings and 12 in the engine, results of the two cannot be continued, so a full OnStart runs
// instead.
void CSndView::ResumeMeasurement()
{
    if (m_pSettings && m_pSettings->m_bBarGraph == 1 &&
        m_pSettings->m_nBandsPerOctave != m_engine.m_nBandAnalyzerMode)
    {
        OnStart();
        return;
    }
    m_engine.RestartInput();
    m_engine.m_bDisplayRestartRequest.store(1);
    m_engine.m_bProcessingEnabled.store(1);
    PaceTimers();
}

// Clears accumulated results: the plot's math history, the engine's trigger and statistics, the
// parameter views and the owned windows. It does not stop or reopen the input.
void CSndView::OnResetMeasurements()
{
    m_pPlot->ResetMathHistory();
    m_engine.ResetTriggerAndStatistics();
    m_paramViews.ResetAll();
    if (m_pWindow)
        m_pWindow->ResetOwnedWindows();
}

void CSndView::OnResetAllViews()
{
    // The tag comparison limits the loop to views that carry this class's tag; InvalidateAllViews
    // applies the same test.
    for (CSndView* view : m_document.GetViews())
        if (view->m_nViewTag == kViewTag)
            view->OnResetMeasurements();
}

// Brings the window back to a plain running state. The flags are cleared and the input is stopped
// a second time after RestartDisplay, so that whatever the restart set up does not carry over and
// the transform size changes while the input is stopped. OnStart then reopens the input with the
// new size.
long CSndView::OnRestartAfterWizard()
{
    OnStop();
    m_engine.StopInput();
    ResetViewFlags();
    RestartDisplay();
    ResetViewFlags();
    OnStop();
    m_engine.StopInput();
    m_engine.SetFftSize(1024);
    m_engine.m_bAutomation = 0;
    OnStart();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The processing flag

void CSndView::PauseProcessing()
{
    // The exchange returns the old value, so only the call that actually switches processing off
    // waits; the wait gives a pass under way time to finish. Pauses do not nest: after two calls a
    // single ResumeProcessing turns processing on again.
    if (m_engine.m_bProcessingEnabled.exchange(0) != 0)
        Sleep(m_nPauseWaitMs);
}

void CSndView::ResumeProcessing()
{
    m_engine.m_bProcessingEnabled.store(1);
}

bool CSndView::IsProcessingPaused() const
{
    return m_engine.m_bProcessingEnabled.load() == 0;
}

void CSndView::InvalidateAllViews()
{
    for (CSndView* view : m_document.GetViews())
        if (view->m_nViewTag == kViewTag && view->m_pWindow)
            view->m_pWindow->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Commands

bool CSndView::OnCommand(int id)
{
    using namespace view_command;
    // Returns true once a command is handled, so that the caller need not look further. Ids
    // without a case of their own go through the default branch at the end.
    switch (id)
    {
        case kStart:
            OnStart();
            return true;
        case kStop:
            OnStop();
            return true;
        case kReset:
            OnReset();
            return true;
        case kResetMeasurements:
            OnResetMeasurements();
            return true;
        case kResetAllViews:
            OnResetAllViews();
            return true;
        case kFftAnalyzer:
            OnFftAnalyzer();
            return true;
        case kMls:
            OnMlsMeasurement();
            return true;
        // Both ids lead to the same handler, and IsCommandChecked reads one flag for both.
        case kReverbTimeMls:
        case kEnergyDecay:
            OnEnergyDecay();
            return true;
        case kOscilloscope:
            OnOscilloscope();
            return true;
        case kBarGraph:
            OnBarGraph();
            return true;
        case kImpedance:
            OnImpedance();
            return true;
        case kSpectrogram:
            OnSpectrogram();
            return true;
        case kDistortion:
            OnDistortion();
            return true;
        case kIntermodulation:
            OnIntermodulation();
            return true;
        case kPeak:
            OnPeak();
            return true;
        case kAverage:
            OnAverage();
            return true;
        case kDualChannel:
            OnDualChannel();
            return true;
        case kTonality:
            OnTonality();
            return true;
        case kLoudness:
            OnLoudness();
            return true;
        case kSpecificLoudness:
            OnSpecificLoudness();
            return true;
        case kVectorscope:
            OnVectorscope();
            return true;
        case kTimeCorrelation:
            OnTimeCorrelation();
            return true;
        case k3dViewer:
            On3DViewer();
            return true;
        case kPageSettings:
            OnPageSettings();
            return true;
        case kWaterfallStartStop:
            ToggleWaterfall();
            return true;
        case kWaterfallSettings:
            OnWaterfallSettings();
            return true;
        case kAudioRecorder:
            OnAudioRecorder();
            return true;
        case kLevelMonitor:
            LevelMonitorSetup(1, 0);
            return true;
        case kMonitoredMeasurement:
            OnMonitoredMeasurement();
            return true;
        case kPhonetogram:
            OnPhonetogram();
            return true;
        case kPhonetogramLoad:
        case kPhonetogramSave:
            OnPhonetogramFile(id == kPhonetogramSave);
            return true;
        case kPhonetogramFast:
        case kPhonetogramSingleTones:
            // 0 is the fast display and 1 the single tones; IsCommandChecked relies on the same
            // two values.
            m_nPhonetogramDisplayMode = id == kPhonetogramSingleTones ? 1 : 0;
            return true;
        case kPhonetogramDeleteLastTone:
            m_engine.m_phonetogram.DeleteLastTone();
            return true;
        case kPhonetogramSettings:
            OnPhonetogramSettings();
            return true;
        case kLinLogX:
            OnLinLogX();
            return true;
        case kChannel1:
        case kChannel2:
            OnToggleChannel(id == kChannel1 ? 0 : 1);
            return true;
        case kYAutoScale:
            OnYAutoScale();
            return true;
        case kResetZoom:
            OnResetZoom();
            return true;
        case kDisplayProperties:
            OnDisplayProperties();
            return true;
        case kLinkFrequencyDiff:
            OnLinkFrequencyDiff();
            return true;
        case kLinkFrequencyFactor:
            OnLinkFrequencyFactor();
            return true;
        case kLinkVolume:
            OnLinkVolume();
            return true;
        case kGeneratorLevel:
            OnGeneratorLevel();
            return true;
        case kOutputMatrix:
            OnOutputMatrix();
            return true;
        case kCustomReport:
            OnCustomReport();
            return true;
        case kCalibrateLevels:
            OnCalibrateLevels();
            return true;
        case kTrackingLevel:
            OnTrackingLevel();
            return true;
        case kQuickCalibration:
            OnQuickCalibration();
            return true;
        case kVst:
            OnVst();
            return true;
        case kHistogramOn:
            OnHistogramOn();
            return true;
        case kHistogramMode:
            OnHistogramMode();
            return true;
        case kHistogramConfig:
            OnHistogramConfig();
            return true;
        case kIntermodulationSettings:
            OnIntermodulationSettings();
            return true;
        case kReverbConfigure:
            OnReverbConfigure();
            return true;
        case kAddParamView:
            OnAddParamView();
            return true;
        case kChannelConfiguration:
            OnChannelConfiguration();
            return true;
        case kAlignParamViews:
            OnAlignParamViews();
            return true;
        case kLeqPreset:
            OnLeqPreset(1);
            return true;
        case kLeqPreset100:
            OnLeqPreset(100);
            return true;
        case kShowResults:
            OnShowResults();
            return true;
        case kShowMarker:
            OnShowMarker();
            return true;
        case kWowAndFlutter:
            OnWowAndFlutter();
            return true;
        case kMeasurementsCurve1:
        case kMeasurementsCurve2:
        case kRoomAcoustics:
            // Auxiliary windows 0 and 1 are the readouts of curves 1 and 2, window 2 is the
            // room-acoustic table. The command counts as handled even when there is no window to
            // show them.
            if (m_pWindow)
                m_pWindow->ShowAuxWindow(id == kMeasurementsCurve1   ? 0
                                         : id == kMeasurementsCurve2 ? 1
                                                                     : 2,
                                         kShowWindow);
            return true;
        case kUseCurrentMeasurement:
            OnUseCurrentMeasurement();
            return true;
        case kLoadImpulse:
            OnLoadImpulseFile();
            return true;
        case kSaveImpulseText:
            OnSaveImpulseText();
            return true;
        case kSaveImpulseWav:
            OnSaveImpulseWav();
            return true;
        case kImpulseAutoUpdate:
            OnAutoUpdate();
            return true;
        case kUnloadImpulse:
            OnUnloadImpulse();
            return true;
        case kSignalType:
            OnSignalType();
            return true;
        case kCopyImpulse:
            OnCopyImpulse();
            return true;
        case kNarrowBandAnalysis:
            OnNarrowBandAnalysis();
            return true;
        default:
            // ImpulsePlotCode gives 0 for an id that is no impulse plot, so 0 cannot serve as a
            // plot code.
            if (const int code = ImpulsePlotCode(id); code != 0)
            {
                OnImpulsePlot(code);
                return true;
            }
            // The groups are asked in turn and the first that accepts the id ends the search. An
            // id claimed by two groups would reach only the earlier one.
            return OnMouseCommand(id) || OnOverlayCommand(id) || OnDspCommand(id) || OnSweepResultCommand(id);
    }
}

// Falls back on m_pSettings when the window has no slot or its slot is empty. The result can be
// null, so callers have to test it.
CViewSettings* CSndView::CurrentSettings() const
{
    // Loading a workspace replaces the slot objects: the document's table holds the one in force.
    if (m_nViewIndex >= 0 && m_nViewIndex < static_cast<int>(m_document.m_viewSettings.size()))
        if (CViewSettings* slot = m_document.m_viewSettings[static_cast<std::size_t>(m_nViewIndex)].get())
            return slot;
    return m_pSettings;
}

// Only reads state, from the engine, the settings in force and the view's own members. Without
// settings every command reads as unchecked, including those whose state lies in the engine.
bool CSndView::IsCommandChecked(int id) const
{
    using namespace view_command;
    const CViewSettings* current = CurrentSettings();
    if (!current)
        return false;
    const CViewSettings& settings = *current;
    const int mode = GetViewMode();
    switch (id)
    {
        // The two links are values of one coupling field, so at most one of them is checked; any
        // other value leaves both off.
        case kLinkFrequencyDiff:
            return m_engine.m_generatorMatrix.m_coupling == CGeneratorMatrix::kCouplingOffset;
        case kLinkFrequencyFactor:
            return m_engine.m_generatorMatrix.m_coupling == CGeneratorMatrix::kCouplingRatio;
        case kStart:
            return m_engine.GetState() == CSoundIn::kStateRunning;
        // The exact opposite of kStart: every engine state other than running shows as stopped, so
        // one of the two buttons is always down.
        case kStop:
            return m_engine.GetState() != CSoundIn::kStateRunning;
        case kMls:
            return m_engine.m_bMlsMode != 0;
        case kReverbTimeMls:
        case kEnergyDecay:
            return m_engine.m_bImpulseVariant != 0;
        case kOscilloscope:
            return mode == viewmode::kScope || mode == viewmode::kWindowScope;
        case kFftAnalyzer:
            return IsFrequencyAxis();
        case kBarGraph:
            return settings.m_bBarGraph != 0;
        case kImpedance:
            return mode == viewmode::kImpedance;
        case kSpectrogram:
            return settings.m_bSpectrogram != 0;
        case kLinLogX:
            return settings.m_Axes.m_bLogX != 0;
        case kDistortion:
            return settings.m_bHarmonicMarkers != 0;
        case kIntermodulation:
            return settings.m_bIntermodulation != 0;
        // Peak and average share the math mode and differ in its function, 0 or 2. Any other
        // function leaves both unchecked although the math mode is on.
        case kPeak:
            return settings.m_nMathMode != 0 && settings.m_nMathFunction == 0;
        case kAverage:
            return settings.m_nMathMode != 0 && settings.m_nMathFunction == 2;
        case kTonality:
            return settings.m_bTonality != 0;
        case kVectorscope:
            return settings.m_Vectorscope.m_bActive != 0;
        case kLoudness:
            return m_engine.m_bLoudness != 0;
        // Checked for either kind of 3D display, the engine's waterfall or this view's impulse
        // response.
        case k3dViewer:
            return m_engine.m_b3DWaterfall != 0 || m_impulse3D.m_bOn != 0;
        case kWowAndFlutter:
            return m_engine.IsWowAndFlutterActive();
        case kSpecificLoudness:
            return settings.m_bSpecificLoudness != 0;
        // Needs all three conditions: switching off one of the first two channels clears the check
        // even if the engine stays in channel mode 3.
        case kDualChannel:
            return m_engine.m_nChannelMode == 3 && settings.m_Channels.GetChannel(0).m_bActive != 0 &&
                   settings.m_Channels.GetChannel(1).m_bActive != 0;
        case kChannel1:
        case kChannel2:
            return settings.m_Channels.GetChannel(id == kChannel1 ? 0 : 1).m_bActive != 0;
        case kSmoothing:
            return m_engine.m_bSmoothing != 0;
        case kAudioRecorder:
            return m_engine.IsRecording();
        case kLevelMonitor:
            return mode == viewmode::kLevelMonitor;
        case kPhonetogram:
            return settings.m_bPhonetogram != 0;
        case kPhonetogramFast:
        case kPhonetogramSingleTones:
            return m_nPhonetogramDisplayMode == (id == kPhonetogramSingleTones ? 1 : 0);
        case kImpulseAutoUpdate:
            return settings.m_bImpulseAutoUpdate != 0;
        // The first histogram's switch stands for the command.
        case kHistogramOn:
            return m_engine.m_histograms[0].m_settings.m_bEnabled != 0;
        default:
        {
            // The flags are stored from kImpulseResponse on, so that code has index 0. A plot code
            // below it would index outside the array.
            if (const int code = ImpulsePlotCode(id); code != 0)
                return m_abImpulsePlot[static_cast<std::size_t>(code - viewmode::kImpulseResponse)] != 0;
            // Each helper returns whether it knows the id and puts the state into checked. The
            // final test therefore separates a known but unchecked command from the answer, and an
            // unknown id ends as false.
            bool checked = false;
            return (IsMouseCommandChecked(id, checked) || IsCommandCheckedOverlay(id, checked) ||
                    IsDspCommandChecked(id, checked)) &&
                   checked;
        }
    }
}

bool CSndView::IsCommandEnabled(int id) const
{
    // The smoothing is chosen in its list beside the button, which only shows whether it is on.
    if (id == view_command::kSmoothing)
        return false;
    // The "ID" switch sets an engine flag that no filter and no display reads: it is shown, greyed,
    // until it has an effect.
    if (id == view_command::kIdFilter)
        return false;
    // An overlay can be shown or hidden once it holds a curve.
    if (id >= view_command::kFirstOverlayToggle && id < view_command::kFirstOverlayToggle + kOverlayPlots)
        return GetOverlayPlot(id - view_command::kFirstOverlayToggle) != nullptr;
    // Other commands stay enabled whatever the engine is doing.
    return true;
}

// Tells which commands are shown as switches. This list is separate from IsCommandChecked, which
// also answers for commands missing here, such as kTonality and kLoudness; a new switch has to be
// considered in both places.
bool view_command::IsToggleCommand(int id)
{
    switch (id)
    {
        case kStart:
        case kStop:
        case kFftAnalyzer:
        case kMls:
        case kOscilloscope:
        case kBarGraph:
        case kImpedance:
        case kSpectrogram:
        case kDistortion:
        case kPeak:
        case kAverage:
        case kIntermodulation:
        case kDualChannel:
        case kLinLogX:
        case kChannel1:
        case kChannel2:
        case kSmoothing:
        case kLegend:
        case kSetAsReference:
        case kImpulseAutoUpdate:
            return true;
        default:
            // The ranges exclude their upper end: the snapshots run from kFirstOverlaySnapshot to
            // kFirstOverlaySnapshot + 4. Ids must stay consecutive within each range.
            return ImpulsePlotCode(id) != 0 ||
                   (id >= kFirstOverlayToggle && id < kFirstOverlayToggle + CViewSettings::kOverlayCount) ||
                   (id >= kFirstOverlaySnapshot && id < kFirstOverlaySnapshot + 5);
    }
}
