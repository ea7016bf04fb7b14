// The measurement window's plug-in analyses of the live input: tonality after DIN 45681 with its text
// and markers, loudness in sone and the specific loudness over bark.
#include "view/SndView.h"

#include "display/Annotation.h"
#include "display/settings/ViewSettings.h"
#include "dsp/FftWindow.h"
#include "dsp/TonalityAnalyzer.h"
#include "engine/SoundIn.h"
#include "platform/NumberFormat.h"
#include "platform/gfx/Canvas.h"
#include "view/ViewModes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
// Annotation keys of the tonality markers.
constexpr int kKeyTonalComponent = 10;
// Like the key above it, this one must belong to the tonality markers alone: PlaceTonalityMarkers
// hides, reuses and casts whatever carries it.
constexpr int kKeyMaskingBand = 11;
constexpr COLORREF kTonalComponentColour = 0x0000FF;  // red (0x00BBGGRR)
constexpr COLORREF kMaskingBandColour = 0xFF8000;     // blue
constexpr int kMarkerPenWidth = 3;
// The text line of the tonality readout, in pixels below the top of the plot area.
constexpr int kTonalityTextLine = 40;
constexpr int kLoudnessFftSize = 8192;
constexpr double kLoudnessRangeMin = 0.0;
constexpr double kLoudnessRangeMax = 130.0;
constexpr int kLoudnessWeighting = 0;  // none
constexpr int kEngineModeTimeCorrelation = 7;
constexpr int kTonalityWeighting = 1;  // A

// Tonality is on and the window shows what it judges: the input's spectrum over frequency. Over
// another axis (bark, time) its range and readout would mean nothing; it rests until the spectrum
// comes back.
bool TonalityShown(const CViewSettings* settings, int viewMode)
{
    // The null test lets FeedTonality and DrawForeground pass m_pSettings on without checking it
    // themselves.
    return settings != nullptr && settings->m_bTonality &&
           (viewMode == viewmode::kSpectrum || viewMode == viewmode::kBands);
}
}  // namespace

void CSndView::OnTonality()
{
    if (!m_pSettings)
        return;
    CViewSettings& settings = *m_pSettings;
    settings.m_bTonality = settings.m_bTonality ? 0 : 1;
    // The flag drops on both paths and is raised again only after OnStop, so the analysis is not
    // enabled while the engine's window and weighting change.
    m_pTonality->m_analysisEnabled.store(0);
    if (settings.m_bTonality)
    {
        OnStop();
        m_pTonality->m_analysisEnabled.store(1);
        m_engine.m_bWindowEnable = 1;
        m_engine.m_nWindowType = kFftWindowHanning;
        m_engine.m_nWeightingType = kTonalityWeighting;
        OnStart();
        RestartDisplay();
    }
    // Needed when switching off too: the next drawing then leaves out the text and hides the
    // markers.
    m_pPlot->ForceRedraw();
}

void CSndView::OnLoudness()
{
    if (!m_pSettings)
        return;
    CViewSettings& settings = *m_pSettings;
    // Closed, not paused: the input opens again with the analysis's longer buffers.
    StopBoth();
    // Read before ResetViewFlags, so that the choice below rests on the state the user saw.
    const int wasOn = m_engine.m_bLoudness;
    ResetViewFlags();
    if (wasOn)
    {
        settings.m_bBarGraph = 0;
        settings.m_nBandsPerOctave = 0;
        m_engine.m_bLoudness = 0;
    }
    else
    {
        settings.m_bBarGraph = 1;
        settings.m_nBandsPerOctave = 3;
        m_engine.m_bLoudness = 1;
        m_engine.SetFftSize(kLoudnessFftSize);
        UseLoudnessWindow();
        m_engine.m_nWeightingType = kLoudnessWeighting;
        m_engine.m_dLoudnessRangeMin = kLoudnessRangeMin;
        m_engine.m_dLoudnessRangeMax = kLoudnessRangeMax;
    }
    // The engine follows the setting chosen above: 3 with loudness on, 0 after switching it off.
    m_engine.m_nBandAnalyzerMode = settings.m_nBandsPerOctave;
    OnStart();
    RestartDisplay();
}

// Remembers the window in use only on the first call. A second call before
// RestoreWindowAfterLoudness would otherwise save the Hamming window set here as the one to go
// back to.
void CSndView::UseLoudnessWindow()
{
    if (!m_windowBeforeLoudness)
        m_windowBeforeLoudness = WindowChoice{m_engine.m_bWindowEnable, m_engine.m_nWindowType};
    m_engine.m_bWindowEnable = 1;
    m_engine.m_nWindowType = kFftWindowHamming;
}

void CSndView::RestoreWindowAfterLoudness()
{
    if (!m_windowBeforeLoudness)
        return;
    // Puts the old choice back only while the loudness window is still set; a window chosen in the
    // meantime stays. The saved choice is dropped either way, so the next analysis saves afresh.
    if (m_engine.m_bWindowEnable == 1 && m_engine.m_nWindowType == kFftWindowHamming)
    {
        m_engine.m_bWindowEnable = m_windowBeforeLoudness->enabled;
        m_engine.m_nWindowType = m_windowBeforeLoudness->type;
    }
    m_windowBeforeLoudness.reset();
}

// Unlike OnLoudness this does not toggle: each call switches the analysis on. The flags are set
// after ResetViewFlags so that the reset cannot undo them, and engine and settings each hold one.
void CSndView::OnSpecificLoudness()
{
    if (!m_pSettings)
        return;
    StopBoth();
    ResetViewFlags();
    m_engine.m_bSpecificLoudness = 1;
    m_pSettings->m_bSpecificLoudness = 1;
    m_engine.SetFftSize(kLoudnessFftSize);
    UseLoudnessWindow();
    m_engine.m_nWeightingType = kLoudnessWeighting;
    m_engine.m_dLoudnessRangeMin = kLoudnessRangeMin;
    m_engine.m_dLoudnessRangeMax = kLoudnessRangeMax;
    OnStart();
    RestartDisplay();
}

// Hands spectra to the analyzer's worker without waiting for it. Each call returns at once while a
// run is going, else fetches a finished run's results, fills in the next input and starts again.
// The analyzer's plain fields are touched here only while no run is going, which is why they need
// no lock.
void CSndView::FeedTonality()
{
    if (!TonalityShown(m_pSettings, GetViewMode()))
        return;
    CTonalityAnalyzer& analyzer = *m_pTonality;
    const int state = analyzer.m_runState.load();
    if (state == CTonalityAnalyzer::kRunning)
        return;
    if (state == CTonalityAnalyzer::kFinished)
    {
        // The worker is done with the results: they are ours until the next start.
        m_tonality.hasData = true;
        m_tonality.adjustment = analyzer.m_tonalAdjustment;
        // The range is copied before the input part below overwrites it with the present view, so
        // it belongs to the run that gave the results.
        m_tonality.lowestFrequency = analyzer.m_lowestFrequency;
        m_tonality.highestFrequency = analyzer.m_highestFrequency;
        m_tonality.lineSpacing = analyzer.m_lineSpacing;
        m_tonality.levelDifference = analyzer.m_levelDifference;
        m_tonality.uncertainty = analyzer.m_uncertainty;
        m_tonality.tones.assign(analyzer.m_toneFrequencies.begin(),
                                analyzer.m_toneFrequencies.begin() +
                                    std::clamp(analyzer.m_toneCount, 0, CTonalityAnalyzer::kLineCapacity));
        // One clamped count serves both edge lists, which keeps them equally long;
        // PlaceTonalityMarkers walks them with a single index.
        const int groups = std::clamp(analyzer.m_groupCount, 0, CTonalityAnalyzer::kLineCapacity);
        m_tonality.bandLower.assign(analyzer.m_groupLowerEdges.begin(),
                                    analyzer.m_groupLowerEdges.begin() + groups);
        m_tonality.bandUpper.assign(analyzer.m_groupUpperEdges.begin(),
                                    analyzer.m_groupUpperEdges.begin() + groups);
    }
    // Distance between spectrum lines in Hz, for example 48000 / 8192 = 5.859. A zero size or rate
    // gives 0 and ends the call before anything is started.
    const double spacing =
        m_engine.m_nFftSize > 0 ? static_cast<double>(m_engine.m_nSampleRate) / m_engine.m_nFftSize : 0.0;
    if (spacing <= 0.0)
        return;
    analyzer.m_lineSpacing = spacing;
    analyzer.m_lowestFrequency = std::max(0.0, m_pPlot->m_viewRange.m_dXMin);
    analyzer.m_highestFrequency = m_pPlot->m_viewRange.m_dXMax;
    int kept = 0;
    {
        // Holding the shared pointer keeps this snapshot alive through the loop, even if the
        // engine publishes a newer one.
        const std::shared_ptr<const DisplaySnapshot> snapshot = m_engine.GetDisplaySnapshot();
        const int lines = std::min<int>({snapshot->rowLength, CTonalityAnalyzer::kLineCapacity,
                                         static_cast<int>(snapshot->spectrum.size())});
        for (int i = 0; i < lines && kept < analyzer.m_lineCapacity; ++i)
        {
            const double f = i * spacing;
            // Frequencies rise with i, so no later line can fall back into the view.
            if (f > analyzer.m_highestFrequency)
                break;
            const float power = snapshot->spectrum[static_cast<std::size_t>(i)];
            // The negated test also drops NaN, and zero power would give a level of minus
            // infinity. Skipped lines leave gaps, so each kept level is stored with its own
            // frequency.
            if (f < analyzer.m_lowestFrequency || !(power > 0.0f))
                continue;
            analyzer.m_lineFrequencies[static_cast<std::size_t>(kept)] = static_cast<float>(f);
            // The spectrum holds power, hence the factor 10: 0.001 becomes -30 dB.
            analyzer.m_lineLevels[static_cast<std::size_t>(kept)] =
                static_cast<float>(10.0 * std::log10(power));
            ++kept;
        }
    }
    analyzer.m_lineCount = kept;
    if (kept >= 1)
        analyzer.Start();
}

std::string CSndView::GetTonalityText() const
{
    if (!m_tonality.hasData)
        return "Tonality: no data available";
    // These values come from the last fetched run, so after a zoom the range shown can lag behind
    // the view until another run is fetched.
    return platform::FormatC("Tonzuschlag %idB (%.2fHz to %0.2fHz) dF %0.2fHz Delta_L %.2fdB sigma %.2fdB",
                             m_tonality.adjustment, m_tonality.lowestFrequency, m_tonality.highestFrequency,
                             m_tonality.lineSpacing, m_tonality.levelDifference, m_tonality.uncertainty);
}

void CSndView::DrawForeground(gfx::Canvas& canvas)
{
    CPlot& plot = *m_pPlot;
    if (TonalityShown(m_pSettings, GetViewMode()))
    {
        const std::string text = GetTonalityText();
        canvas.SetFont(gfx::Font{"Arial", 14, false});
        canvas.SetTextColor(plot.m_colorScheme.GetColor(CColorScheme::RoleMarkerText));
        // Vertical middle of a 16 pixel high text box: with the plot top at 20 the box runs from
        // 52 to 68.
        const int y = plot.m_nPlotTop + kTonalityTextLine;
        canvas.DrawText(text, gfx::Rect{plot.m_nPlotLeft + 10, y - 8, plot.m_nPlotRight, y + 8},
                        gfx::Align::Left);
    }
    // Called even with tonality off, because it also hides the markers, and before the annotations
    // are drawn so that they appear at their new places.
    PlaceTonalityMarkers();
    DrawDecayRegressionLines(canvas);
    // Labels are written on the plot without a box behind them: in black, or in white on a dark
    // plot background (the black scheme), where black ones could not be seen.
    if (m_pSettings && m_pSettings->m_Annotations.GetCount() > 0)
    {
        const COLORREF background = plot.m_colorScheme.GetColor(CColorScheme::RolePlotBackground);
        // Red sits in the lowest byte. The weights add up to 1, so the result runs from 0 to 255:
        // pure blue gives about 29 and gets white text, pure green about 150 and gets black.
        const double luma = 0.299 * (background & 0xFF) + 0.587 * ((background >> 8) & 0xFF) +
                            0.114 * ((background >> 16) & 0xFF);
        canvas.SetTextColor(luma < 128.0 ? 0xFFFFFF : 0x000000);
        canvas.SetTextBackground(gfx::kTransparentText);
        m_pSettings->m_Annotations.DrawOnPlot(canvas, plot);
    }
}

// Rebuilds the markers from the last results at every drawing. All are hidden first and only the
// needed ones shown again, so surplus markers stay hidden in the list for reuse instead of being
// deleted.
void CSndView::PlaceTonalityMarkers()
{
    if (!m_pSettings)
        return;
    CAnnotationList& list = m_pSettings->m_Annotations;
    list.SetVisibleByKey(kKeyTonalComponent, 0);
    list.SetVisibleByKey(kKeyMaskingBand, 0);
    if (!TonalityShown(m_pSettings, GetViewMode()) || !m_tonality.hasData)
        return;
    CPlot& plot = *m_pPlot;
    const CPlotRange& view = plot.m_viewRange;
    // Reuses the markers of a key in list order and appends more when the list runs out.
    const auto place = [&](int key, COLORREF colour, std::optional<CAnnotationList::Position>& next,
                           double x0, double x1, double y)
    {
        CArrowAnnotation* line = nullptr;
        if (next)
        {
            line = static_cast<CArrowAnnotation*>((*next)->get());
            // The search goes on behind the marker just taken, so none is used twice in one pass.
            next = list.FindNextByKeyFrom(key, std::next(*next));
        }
        else
        {
            auto created = std::make_unique<CArrowAnnotation>();
            created->m_nKey = key;
            created->m_nFlags = kAnnotationLocked;
            // The list owns the new marker. From here on next stays empty, so further markers of
            // this key are appended as well.
            line = static_cast<CArrowAnnotation*>(&list.Append(std::move(created)));
        }
        line->m_Pen = PenDescription{colour, kMarkerPenWidth, PEN_STYLE_SOLID, false};
        // True for any overlap with the view, touching edges included; the ends are then cut to
        // the view below.
        const bool inside = x1 >= view.m_dXMin && x0 <= view.m_dXMax;
        line->m_bVisible = inside ? 1 : 0;
        PlotPoint a;
        PlotPoint b;
        plot.ValueToPixel(&a, std::max(x0, view.m_dXMin), y);
        plot.ValueToPixel(&b, std::min(x1, view.m_dXMax), y);
        // A marker is never narrower than its pen.
        if (b.x - a.x < 2 * kMarkerPenWidth)
        {
            // Ends at 100 and 102, for example, move to 97 and 105.
            a.x -= kMarkerPenWidth;
            b.x += kMarkerPenWidth;
        }
        // In this mode the coordinates are pixels, which hold only for the present zoom and plot
        // size; hence the new placement at every drawing.
        line->m_nPositionMode = kPositionPixels;
        line->m_dRelX = a.x;
        line->m_dRelY = a.y;
        line->m_End.m_dRelX = b.x;
        line->m_End.m_dRelY = b.y;
        line->UpdatePosition();
    };
    // Tones lie at three quarters of the level range and bands at one quarter: from -100 to 0 dB
    // that is -25 and -75.
    const double height = view.m_dYMax - view.m_dYMin;
    std::optional<CAnnotationList::Position> next = list.FindNextByKey(kKeyTonalComponent);
    for (float f : m_tonality.tones)
        place(kKeyTonalComponent, kTonalComponentColour, next, f - m_tonality.lineSpacing / 2.0,
              f + m_tonality.lineSpacing / 2.0, view.m_dYMin + 0.75 * height);
    // The search starts over for the other key, since next still refers to the tone markers.
    next = list.FindNextByKey(kKeyMaskingBand);
    for (std::size_t i = 0; i < m_tonality.bandLower.size(); ++i)
        place(kKeyMaskingBand, kMaskingBandColour, next, m_tonality.bandLower[i], m_tonality.bandUpper[i],
              view.m_dYMin + 0.25 * height);
}

void CSndView::OnVectorscope()
{
    if (!m_pSettings || !m_pWindow)
        return;
    // The dialog works on a copy, so cancelling leaves the settings untouched and the display
    // running.
    CVectorscope_settings copy = m_pSettings->m_Vectorscope;
    if (!m_pWindow->EditVectorscope(copy))
        return;
    m_pSettings->m_Vectorscope = copy;
    RestartDisplay();
}

void CSndView::OnTimeCorrelation()
{
    if (!m_pSettings)
        return;
    OnStop();
    // Comes before the mode is set, so that the reset cannot disturb the new mode.
    ResetViewFlags();
    m_engine.SetAnalyzerMode(kEngineModeTimeCorrelation);
    m_engine.m_bWindowEnable = 0;
    m_engine.m_nWindowType = 0;
    m_engine.m_nWeightingType = 0;
    OnStart();
    RestartDisplay();
}
