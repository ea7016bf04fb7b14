// The display maths after an analysis: averaging, calibration and reference curves, channel arithmetic.
#include "engine/SoundIn.h"

#include "dsp/DistortionFigures.h"
#include "dsp/Fft.h"
#include "dsp/FractionalOctaveSmoothing.h"
#include "engine/BandLevels.h"
#include "engine/FileInputSource.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

// Turns the rows the analysis has just written into the figures and curves to be shown, then hands
// them over as a snapshot. The publishing code holds m_displayLock, calls MarkDisplayRowsLaidOut,
// fills m_spectrumDisplay, runs PostProcessDisplay and finally PublishDisplaySnapshot. The steps
// rewrite the rows in place, so each one sees the result of those before it and their order
// matters. The setters and getters of the reference and calibration curves take the same lock, so
// a curve cannot change in the middle of a publication.
void CSoundIn::PostProcessDisplay()
{
    const int length = m_nDisplayLength;
    const int channels = std::clamp(m_ring.GetChannels(), 0, kMaxChannels);
    if (length <= 0 || channels <= 0)
        return;
    // Only the rows that lie inside the buffer.
    const int rows = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(channels), m_spectrumDisplay.size() / static_cast<std::size_t>(length)));
    const auto row = [&](int c)
    { return m_spectrumDisplay.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(length); };
    // The switch of the first histogram rules both. Their curves overwrite the first two rows
    // before anything else runs, so the later steps work on the histogram and not on the analysed
    // block.
    if (m_histograms[0].m_settings.m_bEnabled)
        for (int c = 0; c < std::min(rows, 2); ++c)
        {
            const CHistogram& histogram = m_histograms[static_cast<std::size_t>(c)];
            histogram.FillDisplay(histogram.m_settings.m_nCurve, row(c), length);
        }
    const bool frequencyAxis = IsFrequencyAxisMode();
    if (frequencyAxis)
    {
        // Channel arithmetic comes first because it leaves its result in row 0; the reference and
        // the calibration then act on the combined row. The reference divides row 0 alone, while
        // calibration curves can reach each row.
        SpectrumChannelMath(m_spectrumDisplay.data(), length, length);
        ApplyReferenceCurve(row(0), length);
        for (int c = 0; c < rows; ++c)
            ApplyCalibrationCurves(c, row(c), length);
    }
    for (int c = 0; c < rows; ++c)
    {
        float* x = row(c);
        // Mode 1 makes a running sum, kept in double so that small bins are not lost beside a
        // large total: 1, 2, 3 becomes 1, 3, 6.
        if (m_nIntegrationMode == 1)
        {
            double sum = 0.0;
            for (int i = 0; i < length; ++i)
                x[i] = static_cast<float>(sum += x[i]);
        }
        else if (m_nIntegrationMode == 2)
            for (int i = length - 1; i > 0; --i)
                x[i] -= x[i - 1];
    }
    if (GetAnalyzerMode() == 36 && rows > 0)
        DecayAnalysis(m_spectrumDisplay.data(), rows, length);
    else if (m_bMode5 && rows > 0)
        for (int i = 0; i < length; ++i)
            row(0)[i] = static_cast<float>(row(0)[i] * m_dMode5Factor);
    // A weighting table shorter than the row is not applied at all, so a row is never weighted in
    // part.
    if (frequencyAxis && m_nWeightingType != 0 &&
        m_weighting.m_pTable.size() >= static_cast<std::size_t>(length))
        for (int c = 0; c < rows; ++c)
            for (int i = 0; i < length; ++i)
                row(c)[i] *= m_weighting.m_pTable[static_cast<std::size_t>(i)];
    if (frequencyAxis && rows > 0)
    {
        // Row 0 of the time display is channel 0, so its first FFT-size samples pair with spectrum
        // row 0. The FFT analysis stores them before it applies the window, while the spectrum
        // comes from windowed samples; the window's power gain is passed along for that
        // difference, or 1 without a window.
        const int samples = std::min<int>(m_nFftSize, static_cast<int>(m_timeDisplay.size()));
        m_phonetogram.m_spectrumPowerGain = m_bWindowEnable ? m_dWindowPowerGain : 1.0;
        m_phonetogram.AddBlock(
            std::span<const float>(row(0), static_cast<std::size_t>(length)), length, m_nSampleRate,
            std::span<const float>(m_timeDisplay.data(), static_cast<std::size_t>(samples)), samples);
    }
    // Band levels are taken before the smoothing further down, so they are summed from unsmoothed
    // bins, but with calibration and weighting already in them.
    if (frequencyAxis && m_bThirdOctaveDisplay)
        for (int c = 0; c < rows; ++c)
            m_dBandOverall[static_cast<std::size_t>(c)] =
                ThirdOctaveLevels(std::span<const float>(row(c), static_cast<std::size_t>(length)),
                                  m_nSampleRate, m_bandLevels[static_cast<std::size_t>(c)]);
    if (frequencyAxis && (m_bLoudness || m_bSpecificLoudness) && rows > 0)
    {
        // Loudness comes from the filter bank's band levels and not from the rows. When the bank
        // delivers none, every band is set to -300, so the figures do not rest on levels left from
        // an earlier publication.
        if (!m_loudnessBank.Levels(m_loudnessBandLevels.data()))
            m_loudnessBandLevels.fill(-300.0f);
        m_fLoudness = ComputeLoudnessPattern(m_loudnessBandLevels.data(), m_specificLoudness.data());
        m_fLoudnessALevel = ComputeThirdOctaveALevel(m_loudnessBandLevels.data());
    }
    if (m_bDisplayAveraging.load())
    {
        // Counts this publication before it is used as a divisor, so the count is at least 1 for a
        // counter that starts at zero.
        const std::int64_t count = ++m_nDisplayAverageCount;
        for (int c = 0; c < rows; ++c)
        {
            const std::size_t at = static_cast<std::size_t>(c) * static_cast<std::size_t>(length);
            if (at + static_cast<std::size_t>(length) > m_fourthDisplay.size() ||
                at + static_cast<std::size_t>(length) > m_secondDisplay.size())
                break;
            for (int i = 0; i < length; ++i)
            {
                float& a = m_fourthDisplay[at + static_cast<std::size_t>(i)];
                // Plain mean of all publications so far, each with equal weight. With a mean of 3
                // after two blocks and a new value of 9, the third gives (2 x 3 + 9) / 3 = 5. At
                // count 1 the old content is multiplied by 0, so finite leftovers drop out.
                a = static_cast<float>(((count - 1) * static_cast<double>(a) + row(c)[i]) / count);
                m_secondDisplay[at + static_cast<std::size_t>(i)] = a;
            }
            // The mean itself stays unsmoothed in m_fourthDisplay and only the shown copy in
            // m_secondDisplay is smoothed. Smoothing the mean in place would smooth the older
            // blocks again at each publication.
            if (m_bSmoothing)
                SmoothFractionalOctaveBins(m_fourthDisplay.data() + at, m_secondDisplay.data() + at, length,
                                           m_nSmoothingOctaves);
        }
    }
    // Fractional-octave smoothing of every row, through the buffer sized when the input opened.
    if (m_bSmoothing && m_smoothingBuffer.size() >= static_cast<std::size_t>(length))
        for (int c = 0; c < rows; ++c)
        {
            SmoothFractionalOctaveBins(row(c), m_smoothingBuffer.data(), length, m_nSmoothingOctaves);
            std::copy_n(m_smoothingBuffer.begin(), length, row(c));
        }
}

// Copies the display state into a recycled snapshot and returns its number, under which the
// publishing code records the block levels. It takes no lock itself: the callers hold
// m_displayLock, and they must have set the rows and block figures before the call.
std::int64_t CSoundIn::PublishDisplaySnapshot()
{
    static_assert(DisplaySnapshot::kMaxDecayBands == kMaxDecayBands);
    DisplaySnapshot& snapshot = m_displaySnapshots.Begin();
    const int channels = std::clamp(m_nAnalysisChannels, 1, kMaxChannels);
    // Whole rows only: a row that would run past a buffer is left out, as the windows drew it.
    const auto rows = [channels](const std::vector<float>& buffer, int length)
    {
        return length > 0
                   ? static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(channels),
                                                            buffer.size() / static_cast<std::size_t>(length)))
                   : 0;
    };
    // assign keeps the recycled snapshot's capacity: no allocation once it has held this size.
    const auto copy = [](std::vector<float>& to, const std::vector<float>& from, std::size_t count)
    { to.assign(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(std::min(count, from.size()))); };

    // Uses the length recorded when the rows were laid out, not the current setting. A later
    // rescaling can publish again after the settings have changed, and the old rows must still be
    // cut at their own length.
    snapshot.rowLength = std::max(m_nRowsLength, 0);
    snapshot.channels = rows(m_spectrumDisplay, snapshot.rowLength);
    const std::size_t spectrumCount =
        static_cast<std::size_t>(snapshot.channels) * static_cast<std::size_t>(snapshot.rowLength);
    copy(snapshot.spectrum, m_spectrumDisplay, spectrumCount);
    // The average goes along only if something has been averaged and its buffer holds as many rows
    // as the spectrum; otherwise it is emptied so that the recycled snapshot does not show an
    // older one.
    if (m_nDisplayAverageCount > 0 && rows(m_secondDisplay, snapshot.rowLength) >= snapshot.channels)
        copy(snapshot.average, m_secondDisplay, spectrumCount);
    else
        snapshot.average.clear();
    snapshot.fftSize = std::max(m_nRowsFftSize, 0);
    snapshot.timeChannels = rows(m_timeDisplay, snapshot.fftSize);
    copy(snapshot.time, m_timeDisplay,
         static_cast<std::size_t>(snapshot.timeChannels) * static_cast<std::size_t>(snapshot.fftSize));
    static_assert(DisplaySnapshot::kMaxChannels == kMaxChannels);
    snapshot.blockFigures = m_publishedBlockStatistics;
    snapshot.specificLoudness.assign(m_specificLoudness.begin(), m_specificLoudness.end());
    snapshot.decayTime = m_dDecayTime;
    snapshot.decayBandCount = std::clamp(m_nDecayBandCount, 0, kMaxDecayBands);
    snapshot.decayBandFrequencies = m_afDecayBandFrequencies;
    snapshot.decayBandTimes = m_afDecayBandTimes;
    return m_displaySnapshots.Publish();
}

// Must run under the display lock together with the writing of the rows, since
// PublishDisplaySnapshot splits the buffers by these two lengths.
void CSoundIn::MarkDisplayRowsLaidOut()
{
    m_nRowsFftSize = m_nFftSize;
    m_nRowsLength = m_nDisplayLength;
}

// Works on its own copy of the text and replaces every full stop, not just a decimal one, so it
// suits formatted numbers: "1.5" becomes "1,5".
std::string CSoundIn::ApplyDecimalComma(std::string text) const
{
    if (m_bDecimalComma)
        std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// Rescales the rows already published and publishes them again, without a new analysis. The
// running average in m_secondDisplay keeps its scale.
void CSoundIn::ScalePublishedSpectrum(float factor)
{
    std::lock_guard lock(m_displayLock);
    for (float& value : m_spectrumDisplay)
        value *= factor;
    PublishDisplaySnapshot();
}

// An empty list switches the reference off, because ApplyReferenceCurve returns when there are no
// points. Values and span are replaced under one lock, as the step between points is derived from
// both.
void CSoundIn::SetReferenceCurve(std::span<const float> values, int span)
{
    std::lock_guard lock(m_displayLock);
    m_referenceCurve.assign(values.begin(), values.end());
    m_nReferenceSpan = span;
    m_nReferenceGridLength = -1;  // rebuilt on the next publication
}

CSoundIn::ReferenceCurve CSoundIn::GetReferenceCurve()
{
    std::lock_guard lock(m_displayLock);
    return {m_referenceCurve, m_nReferenceSpan};
}

// The slot is a place in the table, not a channel: the curve's own fields say which channels it
// acts on. A slot out of range gives a default curve.
CCalibrationCurve CSoundIn::GetCalibrationCurve(int slot)
{
    if (slot < 0 || slot >= kMaxChannels)
        return {};
    std::lock_guard lock(m_displayLock);
    return m_calibrationCurves[static_cast<std::size_t>(slot)];
}

// The bin table travels with the curve, and one that matches the current rate and row length is
// used as it is. A caller that changes the points of an existing curve must therefore clear its
// table first. A slot out of range is ignored.
void CSoundIn::SetCalibrationCurve(int slot, CCalibrationCurve curve)
{
    if (slot < 0 || slot >= kMaxChannels)
        return;
    std::lock_guard lock(m_displayLock);
    m_calibrationCurves[static_cast<std::size_t>(slot)] = std::move(curve);
}

void CSoundIn::ApplyReferenceCurve(float* row, int length)
{
    const int points = static_cast<int>(m_referenceCurve.size());
    if (!m_bRelativeDisplay || points <= 0 || length <= 0)
        return;
    // Both steps in whole units, as the stored curves were made.
    const int sourceStep = m_nReferenceSpan / points;
    const int destinationStep = m_nSampleRate / length;
    if (sourceStep <= 0)
        return;  // a reference squeezed below one unit per point has no grid
    // The resampled reference is kept between publications and rebuilt when the row length or
    // sample rate changes, or after SetReferenceCurve has set the length to -1.
    if (m_nReferenceGridLength != length || m_nReferenceGridRate != m_nSampleRate ||
        m_referenceOnGrid.size() < static_cast<std::size_t>(length))
    {
        if (m_referenceOnGrid.size() < static_cast<std::size_t>(length))
            m_referenceOnGrid.resize(static_cast<std::size_t>(length));
        ResampleCurveLinear(m_referenceCurve.data(), sourceStep, points, m_referenceOnGrid.data(),
                            destinationStep, length);
        m_nReferenceGridLength = length;
        m_nReferenceGridRate = m_nSampleRate;
    }
    for (int i = 0; i < length; ++i)
        row[i] /= m_referenceOnGrid[static_cast<std::size_t>(i)];
}

// Curves act in slot order on the same row, so several factors multiply, and a replacing curve
// discards what earlier slots did.
void CSoundIn::ApplyCalibrationCurves(int channel, float* row, int length)
{
    for (CCalibrationCurve& curve : m_calibrationCurves)
    {
        if (!curve.m_bEnabled || curve.m_nPoints <= 0 ||
            (!curve.m_bAllChannels && curve.m_nChannel != channel))
            continue;
        // The point count must be backed by the lists it indexes.
        const auto points = static_cast<std::size_t>(curve.m_nPoints);
        if (curve.m_pValue.size() < points || (curve.m_bPairs && curve.m_pFrequency.size() < points))
            continue;
        const double rate = m_nSampleRate;
        const bool built = curve.m_dBinRate == rate && curve.m_nBinCount == length &&
                           curve.m_pBinTable.size() == static_cast<std::size_t>(length);
        if (!built)
        {
            curve.m_pBinTable.assign(static_cast<std::size_t>(length), 0.0f);
            float* table = curve.m_pBinTable.data();
            if (curve.m_bPairs)
            {
                // Listed points: linear between the neighbours of each bin frequency, the end values
                // beyond the ends.
                const float* f = curve.m_pFrequency.data();
                const float* v = curve.m_pValue.data();
                std::size_t i = 1;
                for (int j = 0; j < length; ++j)
                {
                    // Row bins run from 0 up to half the sample rate: at 48000 with 1024 bins, bin
                    // 100 lies at 2343.75.
                    const double at = j * rate / (2.0 * length);
                    double value = v[points - 1];
                    if (at <= f[0])
                        value = v[0];
                    else if (at < f[points - 1])
                    {
                        // The index is not reset for each bin because the bin frequencies only
                        // rise; this needs the listed frequencies in ascending order. The search
                        // ends inside the list, as the bin lies below the last point. Between 100
                        // with value 1 and 200 with value 2, a bin at 150 gets t = 0.5 and the
                        // value 1.5.
                        while (i < points && f[i] < at)
                            ++i;
                        const double span = static_cast<double>(f[i]) - f[i - 1];
                        const double t = span > 0.0 ? (at - f[i - 1]) / span : 0.0;
                        value = v[i - 1] + t * (static_cast<double>(v[i]) - v[i - 1]);
                    }
                    table[j] = static_cast<float>(value);
                }
            }
            else
            {
                // A table without frequencies is spread evenly over its span.
                const double sourceStep = curve.m_dSampleRate / static_cast<double>(points);
                // Written as a negation so that a NaN step is caught too. The emptied table never
                // counts as built, so the curve is skipped now and tried again at the next
                // publication.
                if (!(sourceStep > 0.0))
                {
                    curve.m_pBinTable.clear();
                    continue;
                }
                ResampleCurveLinear(curve.m_pValue.data(), sourceStep, static_cast<int>(points), table,
                                    rate / length, length);
            }
            // Decibels become power factors after the interpolation, so values between points are
            // linear in decibels: -10 turns into 0.1.
            if (curve.m_bDecibel)
                for (float& value : curve.m_pBinTable)
                    value = static_cast<float>(std::pow(10.0, 0.1 * value));
            curve.m_nBinCount = length;
            curve.m_dBinRate = rate;
        }
        const float* table = curve.m_pBinTable.data();
        for (int j = 0; j < length; ++j)
            row[j] = curve.m_bReplace ? table[j] : row[j] * table[j];
    }
}

// Combines channels 0 and 1 into row 0, leaving row 1 as it was, then treats each row that fits
// the display buffer. The size checks measure against m_spectrumDisplay, so rows must point to its
// start.
void CSoundIn::SpectrumChannelMath(float* rows, int stride, int length)
{
    const int channels = std::clamp(m_ring.GetChannels(), 0, kMaxChannels);
    if (!rows || length <= 0 || stride < length)
        return;
    if (channels >= 2 &&
        static_cast<std::size_t>(stride) + static_cast<std::size_t>(length) <= m_spectrumDisplay.size())
    {
        float* a = rows;
        float* b = rows + stride;
        const auto mean = [&](const float* x)
        {
            double s = 0.0;
            for (int i = 0; i < length; ++i)
                s += x[i];
            return s / length;
        };
        // The means are needed before the loop, which overwrites row a as it goes.
        const double ma = m_nSpectrumOperation == 6 ? mean(a) : 1.0;
        const double mb = m_nSpectrumOperation == 6 ? mean(b) : 1.0;
        for (int i = 0; i < length; ++i)
        {
            const double x = a[i], y = b[i];
            double r = x;
            switch (m_nSpectrumOperation)
            {
                case 1:
                    r = x + y;
                    break;
                case 2:
                    r = x - y;
                    break;
                case 3:
                    r = x * y;
                    break;
                case 4:
                    r = x / y;
                    break;
                case 5:
                    r = y / x;
                    break;
                case 6:
                    // Each channel is divided by its own mean, so a plain level difference
                    // cancels, and the ratio is folded to at most 1: 2 and 0.5 both read 0.5,
                    // whichever channel is the larger.
                    r = (x / ma) / (y / mb);
                    if (r > 1.0)
                        r = 1.0 / r;
                    break;
                case 7:
                    r = std::sqrt(x * y);
                    break;
                default:
                    break;
            }
            a[i] = static_cast<float>(r);
        }
        if (m_bMode5)
            for (int i = 0; i < length; ++i)
                a[i] = std::sqrt(a[i]);
    }
    if (m_bHumSuppression)
        for (int c = 0; c < channels; ++c)
            if (static_cast<std::size_t>(c) * stride + static_cast<std::size_t>(length) <=
                m_spectrumDisplay.size())
                SuppressSpectralLines(rows + static_cast<std::size_t>(c) * stride, length, m_nSampleRate,
                                      m_dHumFundamental, m_dHumUpperLimit);
    // Only rows that hold phases are unwrapped, and only after the arithmetic, so a difference of
    // two channels is formed from the wrapped phases and its result is unwrapped.
    const bool unwrap =
        (m_bMlsMode && m_nMlsDisplayKind == 1) || (!m_bMlsMode && m_nFftSubmode == 1 && !m_bScopeMode);
    if (unwrap)
        for (int c = 0; c < channels; ++c)
            if (static_cast<std::size_t>(c) * stride + static_cast<std::size_t>(length) <=
                m_spectrumDisplay.size())
                UnwrapPhase(rows + static_cast<std::size_t>(c) * stride, length);
}
