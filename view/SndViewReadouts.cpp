// The "Measurements" readouts: after every refresh the view stores the per-channel results of the
// plot in its result ring and writes the texts of its two readout windows.
#include "view/SndView.h"

#include "common/TextFormatting.h"
#include "display/settings/ViewSettings.h"
#include "dsp/BandAnalyzer.h"
#include "dsp/FftWindow.h"
#include "engine/LevelMonitor.h"
#include "engine/SoundIn.h"
#include "platform/NumberFormat.h"
#include "texts/TextTable.h"
#include "view/LevelFloor.h"
#include "view/ViewFrame.h"
#include "view/ViewModes.h"
#include "view/ViewTexts.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{

// The wideband meters of a band analyser by weighting.
constexpr int kMeterZ = 0;
constexpr int kMeterC = 1;
constexpr int kMeterA = 2;

// Below this a distortion ratio (-160 dB) is no measurement.
constexpr double kNoRatio = 1e-8;

// The x of a curve's largest value. A spectrum's peak lies between its lines where the window's
// main lobe puts it; any other curve (a time lag, a time) has its largest value at its own point: the
// lobe's fit would move a symmetric peak, such as a correlation's at lag 0, by half a point.
double PeakX(const CPlot& plot, const CCurveStatistics& stats, bool frequencyAxis)
{
    return frequencyAxis ? stats.m_dXOfMaximum : plot.GetXValue(stats.m_nMaximumIndex);
}

// A distortion ratio as the parameter windows get it: "not available" where nothing was measured.
double PublishedRatio(double ratio)
{
    return ratio < kNoRatio ? CParamResults::kNotAvailable : ratio;
}

// "%4.*f" with the readouts' precision ladder, then the unit.
std::string FormatValue(double value, const std::string& unit)
{
    return platform::FormatC("%4.*f%s", DecimalsForValue(value), value, unit.c_str());
}

// A ratio as per cent and decibels ("%4.*f%%=%4.2fdB"); `decibels` is the ratio's dB value.
std::string FormatRatio(double percent, double decibels)
{
    return platform::FormatC("%4.*f%%=%4.2fdB", DecimalsForValue(percent), percent, decibels);
}

// A line too close to 0 Hz for one spectrum to give its level or frequency: how many bins from
// 0 Hz it would need (the FFT size or the sample rate can give it that).
std::string Unresolved(int bins)
{
    return platform::FormatC("< %i bins", bins);
}

static_assert(CReadoutRecord::kHarmonics == CCurveStatistics::kMaxHarmonics);

// The RMS of each harmonic that the curve's distortion analysis found; 0 for those it did not reach.
void FillHarmonics(const CCurveStatistics& stats, CReadoutRecord& record)
{
    for (std::size_t h = 0; h < record.m_afHarmonics.size(); ++h)
    {
        const CSpectralLine& line = stats.m_arrHarmonics[h];
        record.m_afHarmonics[h] =
            line.m_dFrequency > 0.0 ? static_cast<float>(std::sqrt(std::max(0.0, line.m_dRawLevel))) : 0.0f;
    }
}

}  // namespace

double CSndView::WindowPowerGain() const
{
    // The bins of a windowed power spectrum add up to the signal's power times the window's mean
    // square (Parseval), whatever the window's scale: dividing by it gives the power in the band.
    // The window is generated here rather than read from the engine, whose table is freed when its
    // input closes: the spectrum still shown would then count the window's power in (a 1 kHz tone
    // read 1.1 dB above its power with Hamming, 1.9 dB with Blackman).
    const int size = m_engine.m_nFftSize;
    const int type = m_engine.m_nWindowType;
    if (!m_engine.m_bWindowEnable || size <= 0 || type < 0 || type > kFftWindowLastType)
        return 1.0;
    if (m_powerGain.type != type || m_powerGain.size != size)
    {
        std::vector<float> table(static_cast<std::size_t>(size));
        CFftWindow window;
        window.Generate(table.data(), size, type);
        double sumOfSquares = 0.0;
        for (const float value : table)
            sumOfSquares += static_cast<double>(value) * value;
        m_powerGain = {type, size, sumOfSquares > 0.0 ? sumOfSquares / size : 1.0};
    }
    return m_powerGain.gain;
}

void CSndView::FillResultRecord(CReadoutRecord& record) const
{
    const CPlot& plot = *m_pPlot;
    const int mode = GetViewMode();
    const bool frequencyAxis = IsFrequencyAxis();
    // The spectrogram draws the same spectrum as colours: its readouts read the spectrum's lines.
    const bool spectrumMode =
        (mode == viewmode::kSpectrum || mode == viewmode::kSpectrogram) && frequencyAxis;
    // The pulse histograms take the lines of the first channels: their fractions are no windowed
    // lines, and their peak is their largest bin as drawn.
    const int histogramChannels = ShowsPulseHistogram() ? static_cast<int>(m_engine.m_histograms.size()) : 0;
    record.m_nChannels = plot.m_nDisplayedCount;
    // The engine's result that the plot holds and draws (the window hands it only snapshots).
    const auto shown = std::static_pointer_cast<const DisplaySnapshot>(plot.m_dataOwner);
    for (int c = 0; c < CReadoutRecord::kChannels; ++c)
    {
        const int curve = plot.GetCurveOfChannel(c);
        const CCurveStatistics* stats = curve >= 0 ? plot.GetCurveStats(curve) : nullptr;
        const auto index = static_cast<std::size_t>(c);
        // A channel without a shown curve (the second readout's curve 1 of a one-channel input)
        // has no figures.
        if (!stats || !plot.m_abDisplayed[index])
        {
            record.m_abNoPeak[index] = true;
            continue;
        }
        const bool plainSpectrum = spectrumMode && c >= histogramChannels;
        // Behind the bars of a band display lies the windowed spectrum too: its in-band sum holds
        // the window's power as well as the plain spectrum's does.
        const bool windowedSpectrum = plainSpectrum || (mode == viewmode::kBands && frequencyAxis);
        const double powerGain = windowedSpectrum ? WindowPowerGain() : 1.0;
        record.m_adPeak[index] =
            m_engine.m_bPeakInterpolate && plainSpectrum ? stats->m_dPeak : stats->m_dMaximum;
        record.m_adPeakPosition[index] = PeakX(plot, *stats, frequencyAxis);
        record.m_abNoPeak[index] = stats->m_bEmpty;
        // The bar graph's peak is its loudest band, not a line of the spectrum behind the bars.
        if (stats->m_bBandPeak)
        {
            record.m_abNoPeak[index] = false;
            record.m_adPeak[index] = stats->m_dBandPeakLevel;
            record.m_adPeakPosition[index] = stats->m_dBandPeakCentre;
        }
        // A spectrum's lines at the band's edges count whole, their power spread over the lobe.
        const double inband = plainSpectrum ? stats->m_dLobeSum : stats->m_dSum;
        // The band display's in-band level rests on the floor its band levels rest on.
        const double inbandPower =
            mode == viewmode::kBands ? level_floor::Power(inband / powerGain) : inband / powerGain;
        record.m_adInbandLevel[index] = plot.ToDisplayValue(static_cast<float>(inbandPower));
        record.m_anUnresolvedBins[index] = plainSpectrum && !stats->m_bPeakResolved ? stats->m_nLobeBins : 0;
        record.m_adThdN[index] = stats->m_dThdN;
        record.m_adThd[index] = stats->m_dDistortion;
        record.m_adMaximum[index] = stats->m_dMaximum;
        record.m_adMinimum[index] = stats->m_dMinimum;
        const CSoundIn::BlockStatisticsRecord block = m_engine.GetPublishedBlockStatistics(c);
        // The mean square of the block that the plot shows (the engine may have analysed the next
        // one since): the in-band level is a part of the same block's power.
        const double meanSquare = shown && c < shown->channels && index < shown->blockFigures.size()
                                      ? shown->blockFigures[index].meanSquare
                                      : block.meanSquare;
        record.m_adRms[index] = std::sqrt(std::max(0.0, meanSquare));
        record.m_adMeter2[index] = block.blockPeak;
        record.m_adMarkerLinear[index] = std::pow(10.0, plot.GetMarkerValue(0, c) / 20.0);
        // The distortion analysis's levels are mean squares of the lines, as the RMS is the block's.
        record.m_adRmsTrack[index] = std::sqrt(std::max(0.0, stats->m_dTrackingLevel));
        if (c == 0)
            FillHarmonics(*stats, record);
    }
    record.m_dXStep = plot.m_dBinWidth;
    record.m_dAnalysisTime =
        m_engine.m_nSampleRate > 0
            ? static_cast<double>(m_engine.m_nAnalyzedFrames.load()) / m_engine.m_nSampleRate
            : 0.0;
    record.m_adMarkers = {plot.GetMarkerValue(0, 0), plot.GetMarkerValue(1, 0), plot.GetMarkerValue(0, 1),
                          plot.GetMarkerValue(1, 1)};
}

void CSndView::FillParamResults(const CReadoutRecord& record)
{
    CParamResults& results = m_engine.m_ParamResults;
    results.Clear();
    const bool decibels = m_pPlot->m_dataRange.m_bDecibel != 0;
    // The block figures (level, peaks) exist once the engine has analysed a block since its input
    // opened; before that, or when the input could not open, they are no measurement.
    const bool blockAnalysed = m_engine.m_nAnalyzedFrames.load() > 0;
    for (int c = 0; c < std::min(record.m_nChannels, CParamResults::kChannels); ++c)
    {
        const auto i = static_cast<std::size_t>(c);
        results.m_adThd[i] = PublishedRatio(record.m_adThd[i]);
        results.m_adThdN[i] = PublishedRatio(record.m_adThdN[i]);
        results.m_adPeakPosition[i] = record.m_adPeakPosition[i];
        if (decibels)
        {
            results.m_adInbandDb[i] = record.m_adInbandLevel[i];
            results.m_adFftPeakDb[i] = record.m_adPeak[i];
        }
        if (blockAnalysed)
        {
            results.m_adRms[i] = record.m_adRms[i];
            const CSoundIn::BlockStatisticsRecord block = m_engine.GetPublishedBlockStatistics(c);
            results.m_adPeakLevel[i] = block.blockPeak;
            results.m_adBlockMin[i] = block.blockMin;
            results.m_adBlockMax[i] = block.blockMax;
            if (block.longMax >= block.longMin)
            {
                results.m_adLongMax[i] = block.longMax;
                results.m_adLongMin[i] = block.longMin;
            }
        }
        // The level monitor's equivalent levels (mean squares) once it has counted a value.
        const CLevelMonitor& monitor = m_engine.m_levelMonitor;
        if (monitor.m_nValuesCounted > 0)
        {
            const CLevelMonitor::Channel& levels = monitor.m_channels[i];
            results.m_adLeq[i] = levels.mean;
            results.m_adLeqMin[i] = levels.minimum;
            results.m_adLeqMax[i] = levels.maximum;
            results.m_adLeqShort[i] = levels.shortOutput;
            results.m_adLeqLong[i] = levels.longOutput;
        }
        // The sound levels of the channel's band analyser: A-weighted Fast, Z-weighted Fast, the
        // C-weighted peak and the A-weighted takt-maximum level, all linear.
        if (const CBandAnalyzer* analyzer = m_engine.GetBandAnalyzer(c))
        {
            const CLevelMeter& z = analyzer->m_meters[kMeterZ];
            const CLevelMeter& weightedC = analyzer->m_meters[kMeterC];
            const CLevelMeter& weightedA = analyzer->m_meters[kMeterA];
            if (weightedA.m_sampleCount > 0)
            {
                results.m_adSpl[i] = weightedA.m_levelFast;
                results.m_adSplZ[i] = z.m_levelFast;
                results.m_adTaktMax5s[i] = weightedA.m_taktLevel;
                results.m_adCPeak[i] = weightedC.GetPeak();
            }
        }
    }
    // The distortion components K1..K10 (2f, 3f ... 11f) of the selected curve as amplitude ratios
    // to its fundamental, from the plot's harmonic list; none outside the spectrum.
    const CCurveStatistics* stats = m_pPlot->GetCurveStats(m_pPlot->m_nActiveCurve);
    if (stats && m_pPlot->m_bDistortionFigures && stats->m_dFundamentalLevel > 0.0)
        for (std::size_t k = 0; k < results.m_afDistortion.size(); ++k)
        {
            const double level = stats->m_arrHarmonics[k].m_dRawLevel;
            results.m_afDistortion[k] =
                level > 0.0 ? static_cast<float>(std::sqrt(level / stats->m_dFundamentalLevel)) : 0.0f;
        }
    results.m_dMeasurementTime = record.m_dAnalysisTime;
    // The loop's latency where the engine knows it (its own generator plays the excitation): the
    // impulse plot keeps its lead before the peak, the delay readouts count from the excitation.
    // Elsewhere the delay between the two inputs of a two-channel analysis (a reference and a
    // measured input), which needs no knowledge of the excitation's clock.
    results.m_dDelay = m_engine.GetLoopLatency();
    if (results.m_dDelay == CParamResults::kNotAvailable)
        results.m_dDelay = m_engine.GetChannelDelay();
}

void CSndView::UpdateReadouts()
{
    if (!m_pSettings)
        return;
    const CPlot& plot = *m_pPlot;
    const CViewSettings& settings = *m_pSettings;
    const int mode = GetViewMode();

    // 1. The first window follows the selected curve, the second shows curve 1.
    const int curveA = plot.m_nActiveCurve;
    const int curveB = 1;
    int channelA = plot.GetCurveChannel(curveA);
    int channelB = plot.GetCurveChannel(curveB);
    if (channelA < 0)
        channelA = 0;
    if (channelB < 0)
        channelB = 1;

    // 2. Titles and captions.
    std::array<CReadoutTexts, 2> texts;
    const std::string measurement = GetText(view_text::kMeasurement);
    texts[0].m_strTitle =
        platform::FormatC("%s V:%i %s", measurement.c_str(), m_nViewIndex + 1, GetCurveName(curveA).c_str());
    texts[1].m_strTitle =
        platform::FormatC("%s V:%i %s", measurement.c_str(), m_nViewIndex + 1, GetCurveName(curveB).c_str());
    for (CReadoutTexts& window : texts)
    {
        window.m_texts[CReadoutTexts::kPeakGroup] = GetText(view_text::kPeak);
        window.m_texts[CReadoutTexts::kCursorGroup] = GetText(view_text::kCursor);
        window.m_texts[CReadoutTexts::kCursorValueLabel] = GetText(view_text::kValue);
        window.m_texts[CReadoutTexts::kPeakValueLabel] = GetText(view_text::kValue);
    }
    texts[0].m_texts[CReadoutTexts::kProgressLabel] = GetText(view_text::kProgress);
    texts[0].m_nProgress = std::clamp(static_cast<int>(m_dProgress), 0, 100);

    // 3. The result ring.
    CReadoutRecord& record = m_resultRing[static_cast<std::size_t>(m_nRingNext)];
    record = CReadoutRecord();
    FillResultRecord(record);
    m_workingRecord = record;
    m_publishedRecord = m_workingRecord;
    FillParamResults(record);
    m_paramViews.UpdateAll(m_engine.m_ParamResults);
    m_nRingNewest = m_nRingNext;
    m_nRingNext = (m_nRingNext + 1) % kResultRingSize;

    // 6. Cursor and peak values.
    const bool frequencyAxis = IsFrequencyAxis();
    const bool decibels = plot.m_dataRange.m_bDecibel != 0;
    const std::string& unit = settings.m_Axes.m_strYUnit;
    // A level sweep's results lie over the generator's (or the measured) level.
    const std::string xQuantity = mode == viewmode::kPolar               ? std::string(view_text::kAngle)
                                  : mode == viewmode::kLevelSweepResults ? GetText(view_text::kLevel)
                                  : GetText(frequencyAxis ? view_text::kFrequency : view_text::kTime);
    const std::array<int, 2> channels = {channelA, channelB};
    // No peak in view, or one below any level a curve shows (silence in dB): neither its value nor
    // its place means anything.
    const auto noPeak = [&](std::size_t channel)
    { return record.m_abNoPeak[channel] || (decibels && record.m_adPeak[channel] < kNoValueDb); };
    for (std::size_t w = 0; w < texts.size(); ++w)
    {
        CReadoutTexts& window = texts[w];
        const auto channel = static_cast<std::size_t>(channels[w]);
        window.m_texts[CReadoutTexts::kPeakXLabel] = xQuantity;
        window.m_texts[CReadoutTexts::kCursorXLabel] = xQuantity;
        // A curve without a number under the cursor (a ratio of two silent channels) has no value;
        // a diagram without a cursor (the pointer is not over it) reads nothing.
        window.m_texts[CReadoutTexts::kCursorValue] = !std::isfinite(plot.m_dCursorX) ? std::string()
                                                      : std::isfinite(plot.m_dCursorY)
                                                          ? FormatValue(plot.m_dCursorY, unit)
                                                          : GetText(view_text::kNoValue);
        const double peak = record.m_adPeak[channel];
        window.m_texts[CReadoutTexts::kPeakValue] =
            noPeak(channel) ? GetText(view_text::kNoValue) : FormatValue(peak, unit);
        if (record.m_anUnresolvedBins[channel] > 0)
            window.m_texts[CReadoutTexts::kPeakValue] = Unresolved(record.m_anUnresolvedBins[channel]);
    }

    // 7. Level and distortion lines of a spectrum.
    const bool sweepOrPolar = IsSweepResultMode() || mode == viewmode::kPolar;
    const bool impulsePlot = viewmode::IsImpulsePlot(mode);
    // The band levels of the RTA (32) and the sonagram's history (6) are no line spectrum: the
    // distortion figures and the in-band sum of a spectrum cannot be read from them.
    const bool spectrumLines = frequencyAxis && mode != viewmode::kScope && !m_engine.m_bMlsMode &&
                               mode != viewmode::kImpedance && mode != viewmode::kSpecificLoudness &&
                               mode != viewmode::kBands && mode != viewmode::kSpectrogram && !sweepOrPolar &&
                               !impulsePlot;
    if (spectrumLines)
    {
        for (std::size_t w = 0; w < texts.size(); ++w)
        {
            const double level = record.m_adInbandLevel[static_cast<std::size_t>(channels[w])];
            std::string text;
            if (record.m_abNoPeak[static_cast<std::size_t>(channels[w])] || (decibels && level < kNoValueDb))
                text = GetText(view_text::kNoValue);
            else
            {
                text = platform::FormatC("%4.1f%s", level, unit.c_str());
                if (w == 0 && unit == "dB")
                    text += "/" + FormatEngineering(std::pow(10.0, level / 20.0), 4, "V");
            }
            const int unresolved = record.m_anUnresolvedBins[static_cast<std::size_t>(channels[w])];
            texts[w].m_texts[CReadoutTexts::kLevelValue] = unresolved > 0 ? Unresolved(unresolved) : text;
            texts[w].m_texts[CReadoutTexts::kLevelLabel] = GetText(view_text::kInbandLevel);
        }
        CReadoutTexts& first = texts[0];
        const auto a = static_cast<std::size_t>(channelA);
        if (settings.m_bIntermodulation)
        {
            const CCurveStatistics* stats = plot.GetCurveStats(curveA);
            const double p = stats ? stats->m_dProductRatio : 0.0;
            first.m_texts[CReadoutTexts::kSecondLineLabel] = "IMD";
            first.m_texts[CReadoutTexts::kSecondLineValue] =
                p > 0.0 ? FormatRatio(100.0 * std::sqrt(p), 10.0 * std::log10(p)) : "--";
        }
        else
        {
            const double thdN = record.m_adThdN[a];
            first.m_texts[CReadoutTexts::kFirstLineLabel] = "THD+N";
            first.m_texts[CReadoutTexts::kFirstLineValue] =
                thdN < kNoRatio || thdN > 1.0 ? "--" : FormatRatio(100.0 * thdN, 20.0 * std::log10(thdN));
            if (settings.m_bHarmonicMarkers)
            {
                const double thd = record.m_adThd[a];
                first.m_texts[CReadoutTexts::kSecondLineLabel] = "THD";
                if (thd < 0.0 || thd > 4.0)
                    first.m_texts[CReadoutTexts::kSecondLineValue] = "invalid";
                else if (thd < kNoRatio)
                    // No harmonic below the Nyquist frequency (or none measurable): no figure.
                    first.m_texts[CReadoutTexts::kSecondLineValue] = "--";
                else
                    first.m_texts[CReadoutTexts::kSecondLineValue] =
                        FormatRatio(100.0 * thd, 20.0 * std::log10(thd));
            }
        }
    }

    // 8. Positions: frequencies with their unit, times as time spans. The levels over time (the
    // level monitor's and the logger's) count seconds in the axis's time unit, every other time
    // axis milliseconds.
    const std::string xUnit = GetXUnit(mode);
    const bool levelsOverTime = mode == viewmode::kLevelMonitor || mode == viewmode::kLoggerLevels;
    const double perSecond = levelsOverTime ? plot.m_dataRange.m_dXScale : 1000.0;
    const auto seconds = [&](double x) { return perSecond != 0.0 ? x / perSecond : x; };
    const auto position = [&](double x)
    {
        if (frequencyAxis || sweepOrPolar)
            return platform::FormatC("%4.1f%s", x, xUnit.c_str());
        return FormatTimeSpan(seconds(x));
    };
    for (std::size_t w = 0; w < texts.size(); ++w)
    {
        texts[w].m_texts[CReadoutTexts::kCursorPosition] =
            std::isfinite(plot.m_dCursorX) ? position(plot.m_dCursorX) : std::string();
        const auto channel = static_cast<std::size_t>(channels[w]);
        std::string& peakPosition = texts[w].m_texts[CReadoutTexts::kPeakPosition];
        if (record.m_anUnresolvedBins[channel] > 0)
            peakPosition = Unresolved(record.m_anUnresolvedBins[channel]);
        else
            peakPosition =
                noPeak(channel) ? GetText(view_text::kNoValue) : position(record.m_adPeakPosition[channel]);
    }
    if (!frequencyAxis && !sweepOrPolar && mode != viewmode::kLevelMonitor && record.m_nChannels >= 2)
    {
        // The time between the strongest excursions of the two channels.
        const auto strongest = [&](int channel)
        {
            const auto c = static_cast<std::size_t>(channel);
            const CCurveStatistics* stats = plot.GetCurveStats(plot.GetCurveOfChannel(channel));
            if (!stats)
                return record.m_adPeakPosition[c];
            return std::fabs(stats->m_dMinimum) > std::fabs(stats->m_dMaximum) ? stats->m_dXOfMinimum
                                                                               : PeakX(plot, *stats, false);
        };
        record.m_dTimeDifference = std::fabs(seconds(strongest(channelA)) - seconds(strongest(channelB)));
        m_publishedRecord.m_dTimeDifference = record.m_dTimeDifference;
        texts[0].m_texts[CReadoutTexts::kLevelLabel] = "Time diff ch A/B";
        texts[0].m_texts[CReadoutTexts::kLevelValue] = FormatTimeSpan(record.m_dTimeDifference);
    }

    // 9. The extra line: the engine's reverberation time of an impulse response.
    if (mode == viewmode::kMlsImpulseDecay)
    {
        // Published by the analysis thread with the display.
        const double time = m_engine.GetDisplaySnapshot()->decayTime;
        texts[0].m_texts[CReadoutTexts::kExtraValue] =
            time > 0.0 && time < 20.0 ? platform::FormatC("%2.2fs", time) : "--";
        texts[0].m_texts[CReadoutTexts::kExtraLabel] = platform::FormatC(
            "%s RT%2.0f", GetText(view_text::kReverbTime).c_str(), std::fabs(m_engine.m_dDecayTarget));
    }

    m_readoutTexts = std::move(texts);
    if (m_pWindow)
        m_pWindow->ShowReverbBars(mode == viewmode::kMlsImpulseDecay ? ReverbBarTimes() : std::vector<int>{},
                                  m_reverbBarNames);
    if (m_pWindow && m_engine.IsWowAndFlutterActive())
        m_pWindow->ShowWowAndFlutterResults(m_engine.GetWowAndFlutterResults());
    UpdateWaveFileWindow();
    UpdatePiano();
    if (m_pWindow)
        m_pWindow->RefreshReadouts();
}
