// The curves derived from a window's impulse response (frequency, phase, energy-time, energy decay,
// step response, reverberation time over frequency and group delay), the room-acoustic figures of
// every channel, and the fitted decay line of the energy-decay plot.
#include "view/SndView.h"

#include "common/DspOperation.h"
#include "display/settings/ViewSettings.h"
#include "dsp/Fft.h"
#include "dsp/FftWindow.h"
#include "dsp/FractionalOctaveSmoothing.h"
#include "dsp/RoomAcoustics.h"
#include "engine/SoundIn.h"
#include "platform/gfx/Canvas.h"
#include "view/DecayRegressionLines.h"
#include "view/ResultTexts.h"
#include "view/ViewDocument.h"
#include "view/ViewFrame.h"
#include "view/ViewModes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <tuple>

namespace
{

// The band count comes from the results array's own type, so the plotted table cannot drift from
// it when the array's size changes.
constexpr std::size_t kThirdBands = std::tuple_size_v<decltype(CRoomAcousticResults::m_thirdDecayTimes)>;

}  // namespace

// Equal keys mean that the curves in m_impulseWork can be shown again. A new setting that shapes
// the curves must be added to the key, to CurrentImpulseKey and to this comparison; otherwise old
// curves stay on show after it changes.
bool CSndView::ImpulseCacheKey::operator==(const ImpulseCacheKey& other) const
{
    return id == other.id && mode == other.mode && fftLength == other.fftLength &&
           windowType == other.windowType && start == other.start && length == other.length &&
           smoothing == other.smoothing && levelStart == other.levelStart && levelEnd == other.levelEnd &&
           points == other.points && timeWindow == other.timeWindow && bandLow == other.bandLow &&
           bandHigh == other.bandHigh && signalType == other.signalType && bandMode == other.bandMode &&
           bandCentre == other.bandCentre && rate == other.rate;
}

CSndView::ImpulseCacheKey CSndView::CurrentImpulseKey(int mode, int fftLength, int start, int length) const
{
    ImpulseCacheKey key;
    key.id = m_impulse.m_nId;
    key.mode = mode;
    key.fftLength = fftLength;
    key.windowType = m_engine.m_nWindowType;
    key.start = start;
    key.length = length;
    // The sign holds the switch: 3 means smoothing with setting 3, -3 the same setting switched
    // off. A setting of 0 gives the same key either way, which is harmless because 0 does not
    // smooth.
    key.smoothing = m_engine.m_bSmoothing ? m_engine.m_nSmoothingOctaves : -m_engine.m_nSmoothingOctaves;
    key.levelStart = m_engine.m_irDecayStartLevel;
    key.levelEnd = m_engine.m_irDecayEndLevel;
    key.points = m_engine.m_irRegressionPoints;
    key.timeWindow = m_engine.m_irMaxLengthMs;
    key.bandLow = m_engine.m_reverbWizard.minFrequency;
    key.bandHigh = m_engine.m_reverbWizard.maxFrequency;
    key.signalType = m_impulse.m_nSignalType;
    key.bandMode = m_nBandMode;
    // Without a band the centre has no effect, so it is left out of the key and changing it costs
    // no new computation.
    key.bandCentre = m_nBandMode != 0 ? m_dBandCentre : 0.0;
    key.rate = GetImpulseRate();
    return key;
}

// The stored FFT length, start and length are put back into the fresh key, so this notices changed
// settings or a changed response but not a moved linked window. ComputeImpulsePlot works out the
// range itself and notices that.
bool CSndView::IsImpulseCacheStale() const
{
    const int mode = GetViewMode();
    return !(m_impulseKey ==
             CurrentImpulseKey(mode, m_impulseKey.fftLength, m_impulseKey.start, m_impulseKey.length)) ||
           m_impulseKey.id != m_impulse.m_nId;
}

// The plot receives plain pointers into this window's vectors and results, so this must run again
// whenever those buffers have been resized or freed.
void CSndView::PointPlotAtImpulseCurves(int mode)
{
    CPlot& plot = *m_pPlot;
    // Cleared first, so that channels not filled below keep no pointer from an earlier plot.
    plot.m_arrChannelData.fill(nullptr);
    plot.m_pMathAverageData = nullptr;
    if (mode == viewmode::kImpulseReverberationTime)
    {
        // One curve per channel results record over channel 0's third-octave centres.
        plot.m_pData = nullptr;
        plot.m_nStride = -1;
        // The size test keeps each pointer inside the table, whose rows are kThirdBands long:
        // channel 2 needs at least three rows.
        for (int c = 0; c < m_nImpulseSlots && c < CPlot::kMaxChannels; ++c)
            if (m_plottedThirdDecayTimes.size() >= (static_cast<std::size_t>(c) + 1) * kThirdBands)
                plot.m_arrChannelData[static_cast<std::size_t>(c)] =
                    m_plottedThirdDecayTimes.data() + static_cast<std::size_t>(c) * kThirdBands;
        plot.m_pXTable = m_roomAcoustics[0].m_thirdCentres.data();
        plot.m_dataRange.m_nPoints = std::max(0, m_roomAcoustics[0].m_thirdLastBand);
    }
    else
    {
        // The curves lie m_nImpulseStride values apart in one buffer. An empty buffer, as after
        // running out of memory, gives a null pointer together with a count of 0.
        plot.m_pData = m_impulseWork.empty() ? nullptr : m_impulseWork.data();
        plot.m_nStride = m_nImpulseStride;
        plot.m_pXTable = nullptr;
        plot.m_dataRange.m_nPoints = m_impulseWork.empty() ? 0 : m_nImpulsePoints;
    }
    plot.m_nChannels = std::min(m_nImpulseSlots, CPlot::kMaxChannels);
    plot.m_dBinWidth = m_dImpulseStep;
}

// Computes the curves for the present mode in one row, or slot, per channel. The rows are filled
// from the response, band-filtered and combined by the channel operations; the acoustic figures
// are then taken from them, and last the rows are turned into the plotted curve in place. That
// order matters, since the figures need time samples. If the key is unchanged, the finished curves
// are merely handed to the plot again.
void CSndView::ComputeImpulsePlot()
{
    const int mode = GetViewMode();
    if (!viewmode::IsImpulsePlot(mode) || !m_impulse.IsHeld() || m_impulse.m_nAnalysisLength < 1 ||
        m_impulse.m_samples.empty())
        return;
    const int frames = m_impulse.m_nFrames;
    const double rate = GetImpulseRate();
    const bool timeAxis = mode == viewmode::kImpulseResponse || mode == viewmode::kImpulseEnergyTime ||
                          mode == viewmode::kImpulseEnergyDecay || mode == viewmode::kImpulseStepResponse;
    // Time plots cover the whole response, the others its analysis length. A linked window
    // replaces both below.
    int length = timeAxis ? frames : m_impulse.m_nAnalysisLength;
    int fftLength = m_nImpulseFftLength > 0 ? m_nImpulseFftLength : m_impulse.m_nAnalysisLength;
    int start = 0;
    // A linked time window: another window's measuring rectangle selects the part analysed.
    if (const LinkedRange linked = FindLinkedTimeRange(); linked.active)
    {
        // Milliseconds become frames: at 48000 Hz a window from 5 to 25 ms gives start 240 and end
        // 1200, so 960 frames. The end is limited to the response while still a double, before the
        // conversion to int.
        const int end = static_cast<int>(std::min<double>(frames, linked.rate * linked.x1 / 1000.0));
        if (linked.x0 > 0.0)
            start = static_cast<int>(linked.rate * linked.x0 / 1000.0);
        length = end - start;
        // A window of one frame or less cannot be analysed, so everything from its start onwards
        // is taken.
        if (length <= 1)
            length = frames - start;
        if (length <= 0 || start >= frames)
        {
            // Nothing of the impulse lies in the linked window.
            m_nImpulsePoints = 0;
            m_pPlot->m_pData = nullptr;
            m_pPlot->m_arrChannelData.fill(nullptr);
            m_pPlot->m_dataRange.m_nPoints = 0;
            return;
        }
        fftLength = 1;
        // The FFT length becomes the next power of two that holds the window, 1024 for 960 frames;
        // the rest of the row stays zero.
        while (fftLength < length)
            fftLength *= 2;
        // The impulse plot is not transformed, so its rows need no padding.
        if (mode == viewmode::kImpulseResponse)
            fftLength = length;
    }
    if (length <= 0)
        return;

    ImpulseCacheKey key = CurrentImpulseKey(mode, fftLength, start, length);
    if (key == m_impulseKey && !m_impulseWork.empty())
    {
        PointPlotAtImpulseCurves(mode);
        return;
    }
    // A new response comes with that check (DropBandWithoutFilter); one that reached the window
    // some other way must not show its curves unfiltered under the band's name either. The key
    // holds band and rate, so the check runs once for each band and response, not at each redraw.
    if (DropBandWithoutFilter())
        key = CurrentImpulseKey(mode, fftLength, start, length);

    // Slots: the held channels and the destinations of the window's channel operations.
    const CInputChannelMatrix& matrix = m_pSettings->m_Channels;
    // An operation can write beyond the held channels: a mono response with an operation into
    // channel 3 needs four slots. Operations with a channel out of range are left out of the
    // count.
    int slots = m_impulse.m_nChannels;
    const auto validChannel = [](int c) { return c >= 0 && c < kRoomAcousticRecords; };
    for (int j = 0; j < CInputChannelMatrix::kChannelCount; ++j)
    {
        const DspOperation& op = matrix.GetChannel(j).m_Operation;
        if (op.m_nOperation != kDspNone && validChannel(op.m_nSource1) && validChannel(op.m_nSource2) &&
            validChannel(op.m_nTarget))
            slots = std::max(slots, op.m_nTarget + 1);
    }
    slots = std::min(slots, kRoomAcousticRecords);
    const int frequencyPlot = mode == viewmode::kImpulseFrequencyResponse ||
                              mode == viewmode::kImpulsePhase || mode == viewmode::kImpulseGroupDelay;
    // A row must hold both the time samples and the transform, whichever is longer.
    const int stride = std::max(fftLength, length);
    try
    {
        const std::size_t needed = static_cast<std::size_t>(stride) * static_cast<std::size_t>(slots);
        // The buffers only grow here, so changing between plots does not allocate each time. The
        // row distance is therefore taken from stride and never from the buffer's size.
        if (m_impulseWork.size() < needed)
            m_impulseWork.resize(needed);
        if (frequencyPlot && static_cast<int>(m_impulseWindowTable.size()) < fftLength)
            m_impulseWindowTable.resize(static_cast<std::size_t>(fftLength));
        const std::size_t bands = static_cast<std::size_t>(slots) * kThirdBands;
        if (m_plottedThirdDecayTimes.size() < bands)
            m_plottedThirdDecayTimes.resize(bands);
    }
    catch (const std::bad_alloc&)
    {
        // The memory is given back and the key emptied, so that no later call takes the lost
        // buffer for finished curves. Clearing the plot flags takes the plot that needed it off.
        m_impulseWork.clear();
        m_impulseWork.shrink_to_fit();
        m_impulseKey = ImpulseCacheKey{};
        if (CViewFrame* frame = Frame())
            frame->ShowMessage(kImpulseMemoryMessage);
        ClearImpulsePlotFlags();
        return;
    }
    // The window is generated again only for a new length or type; rate and response do not affect
    // it.
    if (frequencyPlot && (fftLength != m_nWindowTableLength || key.windowType != m_nWindowTableType))
    {
        CFftWindow generator;
        generator.Generate(m_impulseWindowTable.data(), fftLength, key.windowType);
        m_nWindowTableLength = fftLength;
        m_nWindowTableType = key.windowType;
    }

    // The response may end before the range does; the remainder of the row keeps its zeros.
    const int used = std::min(length, frames - start);
    const auto slotData = [&](int j)
    { return m_impulseWork.data() + static_cast<std::ptrdiff_t>(j) * stride; };
    for (int j = 0; j < slots; ++j)
    {
        float* slot = slotData(j);
        // The whole row is cleared, which gives the transform its zero padding and the slots
        // beyond the held channels a defined content before an operation writes to them.
        std::fill(slot, slot + stride, 0.0f);
        if (j < m_impulse.m_nChannels)
            std::copy_n(m_impulse.Channel(j) + start, std::max(0, used), slot);
        // The filter works on the row, so the held response stays broadband and another band can
        // be chosen later.
        if (m_nBandMode == 1 || m_nBandMode == 3)
            ApplyBandFilter(slot, std::min(length, frames), rate, m_dBandCentre, m_nBandMode);
    }
    // The operations run in channel order, after the rows have been filled, so one can use the
    // result of an earlier one as its source. One whose source lies beyond the slots is skipped.
    for (int j = 0; j < slots; ++j)
    {
        const DspOperation& op = matrix.GetChannel(j).m_Operation;
        if (op.m_nOperation != kDspNone && op.m_nSource1 < slots && op.m_nSource2 < slots &&
            op.m_nTarget < slots && validChannel(op.m_nSource1) && validChannel(op.m_nSource2) &&
            validChannel(op.m_nTarget))
            ApplyDspOperation(op.m_nOperation, std::min(length, frames), slotData(op.m_nSource1),
                              slotData(op.m_nSource2), slotData(op.m_nTarget), op.m_nFlags, &op.m_dConstant);
    }
    // All records are emptied first, so a channel absent from this response keeps no figures from
    // the previous one.
    for (int j = 0; j < kRoomAcousticRecords; ++j)
        m_roomAcoustics[static_cast<std::size_t>(j)].Reset();
    // Rows that exist only as operation targets are not evaluated, because the evaluation also
    // reads the held samples of the same channel.
    for (int j = 0; j < slots && j < m_impulse.m_nChannels; ++j)
        EvaluateImpulseChannel(j, slotData(j), start, length, rate);
    FillPlottedThirdDecayTimes(slots);

    const int half = fftLength / 2;
    for (int j = 0; j < slots; ++j)
    {
        float* slot = slotData(j);
        // Only the second half of the window is applied: with 1024 points, samples 512 to 1023 are
        // weighted and 0 to 511 keep their full value. The early part of the response is thus not
        // damped.
        if (frequencyPlot)
            for (int k = half; k < fftLength; ++k)
                slot[k] *= m_impulseWindowTable[static_cast<std::size_t>(k)];
        switch (mode)
        {
            case viewmode::kImpulseFrequencyResponse:
            {
                // The power spectrum reads a sine's rms power, 2·|X|²/M² from bin 1 on but 4·X(0)²/M² at 0;
                // a transfer function reads |X|² in every bin, so that a wire is 0 dB and a gain of 0.5
                // -6.02 dB at any rate and length.
                ComputePowerSpectrum(slot, fftLength);
                const double squared = static_cast<double>(fftLength) * fftLength;
                slot[0] *= static_cast<float>(squared / 4.0);
                for (int k = 1; k < half; ++k)
                    slot[k] *= static_cast<float>(squared / 2.0);
                // Smoothing comes after the rescaling, so bin 0 and the others are on the same
                // scale when they are averaged.
                if (m_engine.m_bSmoothing && m_engine.m_nSmoothingOctaves > 0)
                    SmoothFractionalOctaveBinsInPlace(slot, half, m_engine.m_nSmoothingOctaves);
                break;
            }
            case viewmode::kImpulsePhase:
            case viewmode::kImpulseGroupDelay:
                ComputePhaseSpectrum(slot, fftLength);
                // The jumps of a wrapped phase must be removed before differences are taken; a
                // step from 180 to -180 degrees would read as a large false delay.
                UnwrapPhase(slot, half);
                if (mode == viewmode::kImpulseGroupDelay)
                {
                    // Bin 0 keeps its phase; every other bin the delay from the previous bin's phase.
                    const double factor = -1.0 / (rate / fftLength) * 1000.0 / 360.0;
                    // The row is overwritten in place, so the phase of the previous bin is kept
                    // aside. At 48000 Hz and 1024 points a bin is 46.875 Hz wide, and a fall of
                    // 16.875 degrees from bin to bin gives 16.875 * 1000 / (46.875 * 360) = 1 ms.
                    float previous = slot[0];
                    for (int k = 1; k < half; ++k)
                    {
                        const float phase = slot[k];
                        slot[k] = static_cast<float>((phase - previous) * factor);
                        previous = phase;
                    }
                }
                break;
            case viewmode::kImpulseEnergyTime:
                // The small offset keeps the energy above zero, so that a level taken from it
                // stays finite: a silent sample gives about 1e-12, which is -120 dB.
                for (int k = 0; k < length; ++k)
                {
                    const float v = std::fabs(slot[k]) + 1e-6f;
                    slot[k] = v * v;
                }
                break;
            case viewmode::kImpulseStepResponse:
                // A running sum in place: each sample adds the finished sum before it, so 1, -0.5,
                // 0.25 becomes 1, 0.5, 0.75. Sample 0 stays as it is.
                for (int k = 1; k < length; ++k)
                    slot[k] += slot[k - 1];
                break;
            case viewmode::kImpulseEnergyDecay:
                ComputeDecayCurve(slot, slot, length, m_impulse.m_nSignalType, rate);
                break;
            default:
                break;
        }
    }

    // The key is stored only now that the rows are complete; a return further up never marks
    // unfinished curves as valid.
    m_impulseKey = key;
    m_nImpulseSlots = slots;
    m_nImpulseStride = stride;
    // The distance between points is in Hz for frequency plots and in ms for time plots: 46.875 Hz
    // for 1024 points at 48000 Hz, or about 0.0208 ms per sample.
    m_dImpulseStep = frequencyPlot ? rate / fftLength : 1000.0 / rate;
    const int points = mode == viewmode::kImpulseReverberationTime
                           ? std::max(0, m_roomAcoustics[0].m_thirdLastBand)
                       : frequencyPlot ? half
                                       : length;
    m_nImpulsePoints = points;
    PointPlotAtImpulseCurves(mode);
    CPlot& plot = *m_pPlot;
    if (timeAxis)
    {
        // The x axis ends with the range shown: 24000 frames at 48000 Hz give 500 ms.
        plot.m_dataRange.m_dXMin = 0.0;
        plot.m_dataRange.m_dXMax = length / rate * 1000.0;
    }
    // The count is kept per plot: a plot switched on after a new impulse still holds the axis record
    // of the impulse it showed before.
    int& plotted = m_anImpulsePlottedPoints[static_cast<std::size_t>(mode - viewmode::kImpulseResponse)];
    // ResetImpulseCache leaves -1 here, so the first drawing of a plot after it always counts as a
    // new length.
    if (points != plotted)
    {
        plotted = points;
        plot.m_bFrameDirty = 1;
        if ((timeAxis || mode == viewmode::kImpulseReverberationTime) && m_pSettings)
        {
            // A new length shows the whole curve: the axes are set up for it and take its x range.
            m_bResetRangeRequest = 1;
            RestartDisplay();
            CopyZoomFromPlot();
            RestartDisplay();
        }
    }
    plot.m_bDataDirty = 1;
}

namespace
{

// Octave smoothing of the third-octave decay times over the bands that have one: a band without a
// figure stays without one and lends no value to its neighbours.
void SmoothFittedThirdOctaves(CRoomAcousticResults& results)
{
    // The band count is held to the array size, as it is used to index the arrays below.
    const int count = std::min(results.m_thirdLastBand, static_cast<int>(kThirdBands));
    std::vector<float> centres;
    std::vector<float> times;
    std::vector<int> bands;
    for (int b = 0; b < count; ++b)
        if (IsFittedDecay(results.m_thirdDecayTimes[static_cast<std::size_t>(b)]))
        {
            centres.push_back(results.m_thirdCentres[static_cast<std::size_t>(b)]);
            times.push_back(results.m_thirdDecayTimes[static_cast<std::size_t>(b)]);
            // The position is kept so that the smoothed times find their way back: if band 2 of 0
            // to 4 has no figure, bands holds 0, 1, 3, 4 and the third smoothed time returns to
            // band 3.
            bands.push_back(b);
        }
    if (times.empty())
        return;
    SmoothFractionalOctave(std::span<const float>(centres), std::span<float>(times), 1.0);
    for (std::size_t i = 0; i < bands.size(); ++i)
        results.m_thirdDecayTimes[static_cast<std::size_t>(bands[i])] = times[i];
}

}  // namespace

// Copies the decay times into the table the plot reads. Bands without a fitted decay become NaN
// there, while the records keep their own value. It must run after the evaluation, or the table
// would show emptied records.
void CSndView::FillPlottedThirdDecayTimes(int slots)
{
    // Limited by the records as well as by the rows the table really has, so neither is indexed
    // past its end.
    const std::size_t channels =
        std::min(static_cast<std::size_t>(std::clamp(slots, 0, kRoomAcousticRecords)),
                 m_plottedThirdDecayTimes.size() / kThirdBands);
    for (std::size_t c = 0; c < channels; ++c)
    {
        const std::array<float, kThirdBands>& times = m_roomAcoustics[c].m_thirdDecayTimes;
        float* plotted = m_plottedThirdDecayTimes.data() + c * kThirdBands;
        for (std::size_t b = 0; b < kThirdBands; ++b)
            plotted[b] = IsFittedDecay(times[b]) ? times[b] : std::numeric_limits<float>::quiet_NaN();
    }
}

// Works on two sources: slot is the prepared row, band-filtered and changed by operations, and
// gives the overall figures; the held samples give the per-band figures and the energy.
void CSndView::EvaluateImpulseChannel(int channel, const float* slot, int start, int length, double rate)
{
    CRoomAcousticResults& results = m_roomAcoustics[static_cast<std::size_t>(channel)];
    const int frames = m_impulse.m_nFrames;
    int evaluated = length;
    // A limit of 0 or less means no limit. A limit of 500 ms at 48000 Hz evaluates at most 24000
    // frames.
    if (m_engine.m_irMaxLengthMs > 0.0)
        evaluated = std::min(evaluated, static_cast<int>(m_engine.m_irMaxLengthMs * rate / 1000.0));
    evaluated = std::min(evaluated, frames - start);
    const double levelStart = m_engine.m_irDecayStartLevel;
    const double levelEnd = m_engine.m_irDecayEndLevel;
    const int points = m_engine.m_irRegressionPoints;
    // The evaluation per band takes the unfiltered samples, since a row already narrowed to one
    // band would have little left for the others. These samples run to the end of the response,
    // not just to the end of the evaluated part.
    const float* raw = m_impulse.Channel(channel) + start;
    const int rawCount = frames - start;
    if (evaluated > 0)
    {
        // A band-filtered response counts its early energy from the direct sound's arrival on the
        // broadband response, over windows extended for the band filter.
        const bool band = m_nBandMode == 1 || m_nBandMode == 3;
        // Without band analysis -1 stands for "no onset given"; with it, the onset is sought in
        // the unfiltered samples over the same number of frames.
        const int onset = band ? FindEnergyOnset(raw, evaluated, rate) : -1;
        EvaluateRoomAcoustics(slot, evaluated, rate, results, levelStart, levelEnd, points,
                              m_impulse.m_nSignalType, onset, band ? m_nBandMode : 0, m_dBandCentre);
    }
    if (m_bPerBandEvaluation && rawCount > 0)
    {
        const double low = m_engine.m_reverbWizard.minFrequency;
        const double high = m_engine.m_reverbWizard.maxFrequency;
        results.m_octaveLastBand = EvaluateRoomAcousticsPerBand(
            raw, rawCount, rate, levelStart, levelEnd, points, 1, results.m_octaveCentres.data(),
            results.m_octaveDecayTimes.data(), results.m_octaveNonLinearity.data(),
            results.m_octaveIntercepts.data(), low, high, nullptr, nullptr, m_impulse.m_nSignalType);
        results.m_thirdLastBand = EvaluateRoomAcousticsPerBand(
            raw, rawCount, rate, levelStart, levelEnd, points, 3, results.m_thirdCentres.data(),
            results.m_thirdDecayTimes.data(), results.m_thirdNonLinearity.data(),
            results.m_thirdIntercepts.data(), low, high, results.m_thirdC50.data(), results.m_thirdD80.data(),
            m_impulse.m_nSignalType);
        // Decay times are smoothed only at the one-octave setting; other settings leave them as
        // evaluated.
        if (m_engine.m_bSmoothing && m_engine.m_nSmoothingOctaves == 1 && results.m_thirdLastBand > 0)
            SmoothFittedThirdOctaves(results);
    }
    else
        results.m_thirdLastBand = 0;
    // Summed in double, because adding many small squares to a large float total would lose them.
    // The sum covers everything from start to the end of the response, whatever the evaluation
    // limit.
    double energy = 0.0;
    for (int i = 0; i < rawCount; ++i)
        energy += static_cast<double>(raw[i]) * raw[i];
    results.m_energy = energy;
}

// The first other window with a usable measuring rectangle wins, in the document's order. If there
// is none, the range returns inactive and ComputeImpulsePlot uses the whole length.
CSndView::LinkedRange CSndView::FindLinkedTimeRange() const
{
    LinkedRange range;
    for (const CSndView* other : m_document.GetViews())
    {
        if (other == nullptr || other == this || other->m_nViewTag != kViewTag || !other->m_pPlot)
            continue;
        const CMeasureRect& rect = other->m_pPlot->m_measureRect;
        // On a frequency axis the rectangle's x values are not times, so such a window cannot
        // select one. The energy-decay plot is left out as well.
        if (!rect.m_bVisible || !rect.HasValues() || other->IsFrequencyAxis() ||
            other->GetViewMode() == viewmode::kImpulseEnergyDecay)
            continue;
        range.active = true;
        // The corners come in no fixed order, so the smaller value becomes the start.
        range.x0 = std::min(rect.m_dX1, rect.m_dX2);
        range.x1 = std::max(rect.m_dX1, rect.m_dX2);
        // The range is later turned into frames with this rate: that of the other window's
        // response if it shows an impulse plot, otherwise the engine's.
        range.rate =
            other->IsImpulsePlotMode() && other->m_impulse.IsHeld() && other->m_impulse.m_dSampleRate > 0.0
                ? other->m_impulse.m_dSampleRate
                : static_cast<double>(m_engine.m_nSampleRate);
        return range;
    }
    return range;
}

// Draws the fitted decay of the selected curve's channel over the energy-decay plot. The figures
// come from m_roomAcoustics, so they are those of the last ComputeImpulsePlot that did not reuse
// its curves.
void CSndView::DrawDecayRegressionLines(gfx::Canvas& canvas)
{
    if (GetViewMode() != viewmode::kImpulseEnergyDecay || !m_impulse.IsHeld())
        return;
    const int curve = GetSelectedCurve();
    const int channel = curve >= 0 ? GetCurveChannel(curve) : -1;
    // A window without a selected curve gives -1, and a channel beyond the records has no figures;
    // neither draws anything.
    if (channel < 0 || channel >= kRoomAcousticRecords)
        return;
    const CRoomAcousticResults& results = m_roomAcoustics[static_cast<std::size_t>(channel)];
    const CPlot& plot = *m_pPlot;
    const CPlotRange& view = plot.m_viewRange;
    // The lines are worked out in the plot's own units for the visible range and converted to
    // pixels only when drawn, so they follow the zoom.
    const DecayRegressionLines lines = ComputeDecayRegressionLines(
        results.m_decayTime, results.m_intercept, m_engine.m_irDecayStartLevel, m_engine.m_irDecayEndLevel,
        view.m_dXMin, view.m_dXMax, view.m_dYMin, view.m_dYMax);
    canvas.SetPen(
        gfx::Pen{plot.m_colorScheme.GetColor(CColorScheme::RoleMarkerPen), 1, gfx::PenStyle::Solid});
    for (const DecayRegressionLines::Segment* segment : {&lines.fit, &lines.start, &lines.stop})
    {
        // A segment marked as not visible is skipped without affecting the other two.
        if (!segment->visible)
            continue;
        PlotPoint a{};
        PlotPoint b{};
        plot.ValueToPixel(&a, segment->x0, segment->y0);
        plot.ValueToPixel(&b, segment->x1, segment->y1);
        canvas.MoveTo(a.x, a.y);
        canvas.LineTo(b.x, b.y);
    }
}
