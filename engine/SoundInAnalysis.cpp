// The analysis thread: FFT analysis with averaging, correlation, and publication to the displays.
#include "engine/SoundIn.h"

#include "dsp/Fft.h"
#include "engine/FileInputSource.h"
#include "engine/SoundInInternal.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

using soundin::SaturatingAdd;
using soundin::Zero;

// ---------------------------------------------------------------------------------------------
// Analysis thread

void CSoundIn::AnalysisThread()
{
    m_bAnalysisAlive.store(true);
    while (!m_bQuitRequest.load())
    {
        m_bAnalysisIdle.store(true);
        m_analysisEvent.Wait();
        if (m_bQuitRequest.load())
            break;
        m_bAnalysisIdle.store(false);
        if (m_bClearAverages.exchange(false))
            ClearAnalysisResults();
        // Only completed blocks: with a trigger the ring also holds the frames written while it
        // searched or held, which belong to no block.
        // A paused input leaves its pending blocks alone: its settings may change meanwhile.
        while (!m_bQuitRequest.load() && !m_bAnalysisHeld.load() && m_nPendingBlocks.load() > 0 &&
               m_ring.GetAvailable() >= m_nBlockLength.load())
        {
            const int taken = (m_bMlsMode && !m_bScopeMode) ? AnalyzeMlsBlock() : AnalyzeFftBlock();
            if (taken <= 0)
                break;
            m_nPendingBlocks.fetch_sub(1);
        }
    }
    m_bAnalysisIdle.store(true);
    m_bAnalysisAlive.store(false);
}

int CSoundIn::AnalyzeFftBlock()
{
    // The analysis thread is the only caller; the guard keeps a re-entry (an override calling back)
    // from reading a second block into the one being analysed.
    if (m_nAnalysisGuard > 0)
        return 0;
    ++m_nAnalysisGuard;
    const int taken = AnalyzeFftBlockGuarded();
    --m_nAnalysisGuard;
    return taken;
}

int CSoundIn::AnalyzeFftBlockGuarded()
{
    const int blockLength = m_nBlockLength.load();
    const int n = m_nFftSize;
    const int channels = std::clamp(m_ring.GetChannels(), 0, kMaxChannels);
    if (m_ringStorage.empty() || channels <= 0 || blockLength <= 0)
        return 0;
    float* block = m_analysisBlock.data();
    const auto row = [&](int c)
    { return block + static_cast<std::size_t>(c) * static_cast<std::size_t>(blockLength); };
    const int timeAverage = m_nTimeAverageCount;
    if (m_bRestartTimeAverage.exchange(false))
        m_nTimeAverageCountdown = -1;
    if (timeAverage >= 1)
    {
        // Synchronous time averaging: the first block of a group is taken, the others are added
        // from where the trigger placed the read position (it does not move on).
        const bool first = m_nTimeAverageCountdown < 0 || m_nTimeAverageCountdown > timeAverage - 1;
        if (first)
        {
            if (m_ring.ReadBlock(block, blockLength) != blockLength)
                return 0;
            m_nTimeAverageCountdown = timeAverage - 1;
        }
        else if (m_ring.AddBlock(block, blockLength) != blockLength)
            return 0;
        // An added block leaves the read frame at its start.
        m_nAnalysedBlockEnd = first ? m_ring.GetReadTotal() : m_ring.GetReadTotal() + blockLength;
        SaturatingAdd(m_nAnalyzedFrames, blockLength);
        if (--m_nTimeAverageCountdown >= 0)
            return blockLength;
        const float scale = 1.0f / static_cast<float>(timeAverage);
        for (int c = 0; c < channels; ++c)
        {
            float* x = row(c);
            for (int i = 0; i < blockLength; ++i)
                x[i] *= scale;
        }
    }
    else
    {
        if (m_ring.ReadBlock(block, blockLength) != blockLength)
            return 0;
        m_nAnalysedBlockEnd = m_ring.GetReadTotal();
        SaturatingAdd(m_nAnalyzedFrames, blockLength);
    }

    if (m_bDebugDumps)
        AppendDump("in", row(0), static_cast<std::size_t>(blockLength));
    // A block shorter than the FFT (scope view of an MLS block) is shown and measured as it is.
    const int frames = std::min(blockLength, n);
    {
        // The newest block as the time signal, channel c at c x FFT size.
        std::lock_guard lock(m_displayLock);
        for (int c = 0; c < channels; ++c)
        {
            const std::size_t to = static_cast<std::size_t>(c) * static_cast<std::size_t>(n);
            if (to + static_cast<std::size_t>(frames) > m_timeDisplay.size())
                break;
            std::copy_n(row(c), frames, m_timeDisplay.begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
    BlockStatistics(block, blockLength, frames);

    if (m_bWindowEnable && frames == n && m_windowTable.size() >= static_cast<std::size_t>(n))
    {
        // A windowed block's mean square is measured as its spectrum measures it: the windowed
        // samples' power over the window's own. The plain mean square of a block that holds no whole
        // number of periods reads a sine some hundredths of a decibel off (the window's sum does
        // not), so the spectrum's in-band power could read above the block's total.
        // The window's power, summed once when its table was made.
        const double windowPower = m_dWindowPowerGain * n;
        for (int c = 0; c < channels; ++c)
        {
            float* x = row(c);
            double windowed = 0.0;
            for (int i = 0; i < n; ++i)
            {
                x[i] *= m_windowTable[static_cast<std::size_t>(i)];
                windowed += static_cast<double>(x[i]) * x[i];
            }
            if (windowPower > 0.0 && c < kMaxChannels)
                m_blockStatistics[static_cast<std::size_t>(c)].meanSquare = windowed / windowPower;
        }
    }

    {
        // Frequency of channel 0 from the power of its first difference.
        const float* x = row(0);
        double e = 0.0, d = 0.0;
        for (int i = 0; i < frames; ++i)
        {
            e += static_cast<double>(x[i]) * x[i];
            if (i > 0)
                d += (static_cast<double>(x[i]) - x[i - 1]) * (static_cast<double>(x[i]) - x[i - 1]);
        }
        if (e > 0.0 && frames > 1)
        {
            const double s = std::sqrt(static_cast<double>(frames) * d / ((frames - 1) * e));
            const double den = std::sqrt(2.0 - 2.0 * std::cos(s));
            if (den > 0.0)
                m_dFrequencyEstimate = (s * m_nSampleRate / (2.0 * M_PI)) * s / den;
        }
    }

    if (!m_bMode7 && !m_bScopeMode && !m_bMlsMode && frames == n)
    {
        for (int c = 0; c < channels; ++c)
        {
            float* x = row(c);
            if (m_nFftSubmode == 1)
            {
                ComputePhaseSpectrum(x, n);
                continue;
            }
            if (m_bFft64Bit && m_mlsDoubles.size() >= static_cast<std::size_t>(n))
            {
                std::copy_n(x, n, m_mlsDoubles.begin());
                ComputePowerSpectrumDouble(m_mlsDoubles.data(), n);
                for (int i = 0; i < n / 2; ++i)
                    x[i] = static_cast<float>(m_mlsDoubles[static_cast<std::size_t>(i)]);
            }
            else
                ComputePowerSpectrum(x, n);
            // The peak of the power half (the other half holds phases).
            PeakRecord peak;
            peak.value = -1.0;
            for (int i = 0; i < n / 2; ++i)
                if (x[i] > peak.value)
                {
                    peak.value = x[i];
                    peak.index = i;
                }
            peak.phase = peak.index + n / 2 < n ? x[peak.index + n / 2] : 0.0;
            m_peaks[static_cast<std::size_t>(c)] = peak;
        }
        // The bin nearest to the frequency.
        long k = m_nSampleRate > 0 ? std::lround(m_dPhaseDifferenceFrequency.load() / m_nSampleRate * n) : 0;
        if (k < 0 || k >= n / 2)
            k = 0;
        m_dPhaseDifference.store(channels >= 2 ? static_cast<double>(row(0)[n / 2 + k]) - row(1)[n / 2 + k]
                                               : 0.0);
    }
    UpdateLevelHistory();

    if (m_bMode7 && !m_bScopeMode && !m_bMlsMode && frames == n)
        Correlate(block, blockLength, channels);

    Publish(block, m_analysisBlock.size(), blockLength, 1.0);
    return blockLength;
}

void CSoundIn::Correlate(float* block, int stride, int channels)
{
    const int n = m_nFftSize;
    if (m_workBuffer1.size() < static_cast<std::size_t>(n) ||
        m_workBuffer2.size() < static_cast<std::size_t>(n))
        return;
    float* x0 = block;
    float* x1 = channels >= 2 ? block + stride : block;
    RealFft(x0, n);
    ConvertToSplitLayout(x0, n);
    if (x1 != x0)
    {
        RealFft(x1, n);
        ConvertToSplitLayout(x1, n);
    }
    const int m = n / 2;
    const double s = std::pow(10.0, -0.1) * 2.0 / n;
    float* re = m_workBuffer1.data();
    float* im = m_workBuffer2.data();
    re[0] = static_cast<float>(s * s * x0[0] * x1[0]);
    im[0] = 0.0f;
    for (int k = 1; k < m; ++k)
    {
        const double a = s * x0[k], b = s * x0[m + k];
        const double c = s * x1[k], e = s * x1[m + k];
        re[k] = static_cast<float>(a * c + b * e);
        im[k] = static_cast<float>(b * c - a * e);
    }
    for (int i = m; i < n; ++i)
    {
        re[i] = re[n - 1 - i];
        im[i] = im[n - 1 - i];
    }
    // The sum over the bins itself, without the inverse transform's 1/N: with s above, a sine of
    // amplitude A reads 2 x 10^-0.2 x A^2 at lag 0, about 1 near full scale, as the window's axis
    // of -0.1 to 1.1 expects.
    InverseComplexFft(re, im, n);
    const float unscale = static_cast<float>(n);
    for (int i = 0; i < m; ++i)
    {
        x0[m + i] = std::abs(re[i]) * unscale;
        x0[i] = std::abs(re[m + i]) * unscale;
    }
}

void CSoundIn::Publish(const float* source, std::size_t sourceSize, int sourceStride, double factor)
{
    const int length = m_nDisplayLength;
    const int average = std::max(m_nAverageCount, 1);
    // The current block joins the average before anything is shown: the first published average
    // is right from its first block (a linear group holds all of its blocks, a recursive average
    // starts as the plain mean of the blocks so far).
    const std::int64_t progress = m_nAverageProgress.load() + 1;
    m_nAverageProgress.store(progress);
    if (average > 1)
    {
        const double weight = m_bRecursiveAverage
                                  ? 1.0 / static_cast<double>(std::min<std::int64_t>(progress, average))
                                  : 1.0 / average;
        AddToAverage(source, sourceStride, length, factor, weight);
    }
    if (!(m_bRecursiveAverage || progress >= average) || m_nState.load() != kStateRunning)
        return;
    SaturatingAdd(m_nPublicationCounter, 1);
    {
        std::lock_guard lock(m_displayLock);
        MarkDisplayRowsLaidOut();
        if (average == 1)
            PublishRows(source, sourceSize, sourceStride, length, factor);
        else
        {
            PublishRows(m_averageBuffer.data(), m_averageBuffer.size(), length, length, 1.0);
            if (!m_bRecursiveAverage)
            {
                Zero(m_averageBuffer);
                m_nAverageProgress.store(0);
            }
        }
        PostProcessDisplay();
        // The windows read the block figures of what they show, under the same lock.
        m_publishedBlockStatistics = m_blockStatistics;
        const std::int64_t block = PublishDisplaySnapshot();
        std::array<double, CBlockLevelHistory::kChannels> meanSquares{};
        for (std::size_t c = 0; c < meanSquares.size(); ++c)
            meanSquares[c] = m_blockStatistics[c].meanSquare;
        m_blockLevels.Record(block, meanSquares);
    }
    m_nPublishedBlockEnd.store(m_nAnalysedBlockEnd);
    if (m_bDebugDumps)
        AppendDump("DisplayOut", m_spectrumDisplay.data(),
                   std::min(static_cast<std::size_t>(std::max(length, 0)), m_spectrumDisplay.size()));
    SaturatingAdd(m_nAnalysisCounter, 1);
}

void CSoundIn::AddToAverage(const float* source, int sourceStride, int length, double factor, double weight)
{
    const int channels = std::clamp(m_ring.GetChannels(), 0, kMaxChannels);
    const std::size_t len = static_cast<std::size_t>(std::max(std::min(length, sourceStride), 0));
    for (int c = 0; c < channels; ++c)
    {
        const std::size_t to = static_cast<std::size_t>(c) * static_cast<std::size_t>(length);
        if (to + len > m_averageBuffer.size())
            break;
        float* avg = m_averageBuffer.data() + to;
        const float* x = source + static_cast<std::size_t>(c) * static_cast<std::size_t>(sourceStride);
        if (m_bRecursiveAverage)
            for (std::size_t i = 0; i < len; ++i)
                avg[i] = static_cast<float>(avg[i] + (x[i] * factor - avg[i]) * weight);
        else
            for (std::size_t i = 0; i < len; ++i)
                avg[i] = static_cast<float>(avg[i] + x[i] * factor * weight);
    }
}

void CSoundIn::PublishRows(const float* source, std::size_t sourceSize, int sourceStride, int length,
                           double factor)
{
    const int channels = std::clamp(m_ring.GetChannels(), 0, kMaxChannels);
    if (length <= 0 || sourceStride <= 0)
        return;
    // Row c goes to c x length; a row that would run past the display buffer or past its source is
    // cut to what both hold.
    for (int c = 0; c < channels; ++c)
    {
        const std::size_t to = static_cast<std::size_t>(c) * static_cast<std::size_t>(length);
        const std::size_t from = static_cast<std::size_t>(c) * static_cast<std::size_t>(sourceStride);
        if (to >= m_spectrumDisplay.size() || from >= sourceSize)
            break;
        const std::size_t count = std::min({static_cast<std::size_t>(length), m_spectrumDisplay.size() - to,
                                            sourceSize - from, static_cast<std::size_t>(sourceStride)});
        float* d = m_spectrumDisplay.data() + to;
        for (std::size_t i = 0; i < count; ++i)
            d[i] = static_cast<float>(source[from + i] * factor);
    }
}

void CSoundIn::AppendDump(const char* name, const float* values, std::size_t count)
{
    if (std::FILE* file = std::fopen(name, "ab"))
    {
        (void)std::fwrite(values, sizeof(float), count, file);
        std::fclose(file);
    }
}
