// Impulse responses (MLS and chirp) and the decay analysis of a response.
#include "engine/SoundIn.h"

#include "common/TextDataFiles.h"
#include "dsp/Fft.h"
#include "dsp/RoomAcoustics.h"
#include "engine/BandLevels.h"
#include "engine/FileInputSource.h"
#include "engine/SoundInInternal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

using soundin::SaturatingAdd;

int CSoundIn::AnalyzeMlsBlock()
{
    const int blockLength = m_nBlockLength.load();
    const int n = m_nFftSize;
    const int channels = std::clamp(m_ring.GetChannels(), 0, kMaxChannels);
    const bool chirp = m_bChirpExcitation != 0;
    // One period of the excitation: the sequence, or the sweep one sample longer.
    const int length = chirp ? m_mls.GetLength() + 1 : m_mls.GetLength();
    if (m_ringStorage.empty() || channels <= 0)
        return 0;
    if (length <= 1 || blockLength < length ||
        (chirp && m_chirpSpectrum.size() != static_cast<std::size_t>(length)))
        return AnalyzeFftBlock();  // no deconvolution for this block: the plain analysis takes it
    if (m_ring.ReadBlock(m_analysisBlock.data(), blockLength) != blockLength)
        return 0;
    m_nAnalysedBlockEnd = m_ring.GetReadTotal();
    const std::int64_t blockStart = m_nAnalysedBlockEnd - blockLength;
    SaturatingAdd(m_nAnalyzedFrames, blockLength);
    // A sequence of another length correlates into noise: nothing is drawn from it (the user was
    // told when the lengths came apart).
    const int played = m_nExcitationMlsLength.load();
    if (!chirp && played > 0 && played != m_mls.GetLength())
        return blockLength;
    float* block = m_analysisBlock.data();
    if (m_bDebugDumps)
        AppendDump("inMLS", block, static_cast<std::size_t>(channels) * static_cast<std::size_t>(length));
    // Rows of N samples when the FFT is longer than the block (last channel first: they overlap).
    int stride = blockLength;
    if (n > blockLength &&
        static_cast<std::size_t>(channels) * static_cast<std::size_t>(n) <= m_analysisBlock.size())
    {
        for (int c = channels - 1; c > 0; --c)
            std::copy_backward(block + static_cast<std::size_t>(c) * blockLength,
                               block + static_cast<std::size_t>(c) * blockLength + blockLength,
                               block + static_cast<std::size_t>(c) * n + blockLength);
        stride = n;
    }
    const auto row = [&](int c)
    { return block + static_cast<std::size_t>(c) * static_cast<std::size_t>(stride); };
    BlockStatistics(block, stride, length);

    const int kind = m_nMlsDisplayKind;
    const std::size_t slot = static_cast<std::size_t>(m_mls.GetLength() + 1);
    // The strongest lag of a response (its arrival within the period).
    const auto peakOf = [length](const float* response)
    {
        int at = 0;
        float best = -1.0f;
        for (int i = 0; i < length; ++i)
            if (std::abs(response[i]) > best)
            {
                best = std::abs(response[i]);
                at = i;
            }
        return at;
    };
    int firstPeak = 0;
    for (int c = 0; c < channels; ++c)
    {
        float* response = m_mlsBuffer.data() + static_cast<std::size_t>(c) * slot;
        if (m_mlsBuffer.size() < static_cast<std::size_t>(c + 1) * slot)
            break;
        if (chirp)
            DeconvolveChirp(row(c), response, length);
        else
        {
            m_mls.Correlate(row(c), response, 0);
            RemoveMlsFloor(response, length, m_mlsDoubles);
            if (m_bDebugDumps)
                AppendDump("mlsout", response, static_cast<std::size_t>(length));
        }
        if (c == 0)
        {
            const int at = peakOf(response);
            firstPeak = at;
            if (m_bAutoAlign || m_nImpulsePosition < 0)
                m_nImpulsePosition = at;
            UpdateLoopLatency(blockStart, length, at);
        }
        else if (c == 1)
        {
            // Both responses come from the same block: their lags differ by the delay between the
            // inputs, taken within half a period either way.
            std::int64_t lag = peakOf(response) - firstPeak;
            if (lag >= (length + 1) / 2)
                lag -= length;
            else if (lag < -(length / 2))
                lag += length;
            m_nChannelDelayFrames.store(lag);
        }
        int count = std::min(length, stride);
        if (m_dImpulseLength > 0.0)
            count = std::min(count, static_cast<int>(m_nSampleRate * m_dImpulseLength));
        const int rowLength = std::min(n, stride);
        float* x = row(c);
        std::fill_n(x, rowLength, 0.0f);
        int start = m_nImpulsePosition - m_nImpulseOffset +
                    static_cast<int>(std::lround(m_nSampleRate * m_dImpulseLead));
        if (kind == 1)
            start = m_nImpulsePosition - rowLength / 2;
        // Rotate the whole period to start there, then keep its first `count` samples.
        if (m_workBuffer1.size() >= static_cast<std::size_t>(length))
        {
            RotateCopy(start, response, m_workBuffer1.data(), length);
            std::copy_n(m_workBuffer1.data(), std::clamp(count, 0, rowLength), x);
        }
        if (m_bDebugDumps)
            AppendDump("fftin", x, static_cast<std::size_t>(rowLength));
        if (kind != 2 && !m_bScopeMode && rowLength == n)
        {
            FadeResponseTail(x, n, kind == 0 ? m_nImpulsePosition - start : n / 2);
            if (kind == 0)
                ComputePowerSpectrum(x, n);
            else
                ComputePhaseSpectrum(x, n);
            if (m_bDebugDumps)
                AppendDump("fftout", x, static_cast<std::size_t>(n));
        }
    }
    const double factor = kind == 0 ? static_cast<double>(n) * n / 2.0 : 1.0;
    Publish(block, m_analysisBlock.size(), stride, factor);
    return blockLength;
}

void CSoundIn::FadeResponseTail(float* row, int n, int peak)
{
    if (n < 2 || m_windowTable.size() < static_cast<std::size_t>(n))
        return;
    // The second half of the window fades the response's tail out over the row's second half. A
    // peak that lies past the first quarter (the 5 ms lead in a short transform: 240 of 512 points
    // at 48 kHz) would have the fade begin within the response itself, and a 1 kHz high pass then
    // read 20 dB too high at 94 Hz; the fade then begins halfway between the peak and the row's end.
    const int half = n / 2;
    const int from = peak > n / 4 && peak < n ? std::max(half, peak + (n - peak) / 2) : half;
    const std::int64_t span = n - from;
    for (int i = from; i < n; ++i)
    {
        const std::int64_t place = half + (static_cast<std::int64_t>(i - from) * (n - half)) / span;
        row[i] *= m_windowTable[static_cast<std::size_t>(place)];
    }
}

void CSoundIn::RemoveMlsFloor(float* response, int length, std::span<double> scratch)
{
    // The correlation of a steady period with its +-1 sequence gives h[k] (L + 1) / L over a floor
    // that is the same at every lag: the sequence's own -sum(h) / L, plus whatever constant the input
    // carries (an offset; the half step of the generator's 16-bit form), divided by L. A row shorter
    // than the period keeps only part of that floor, which bends the low end of the spectrum (a
    // straight wire with L = 1023 and 512 points read -1.3 dB at the first bin), and over the period
    // it tilts the step response of a wire down to zero. A period long enough for the response leaves
    // most lags on the floor alone, so the floor is their median. (The sum of the lags is no measure
    // of it: it holds the input's mean in full, and an offset d would come out as -d at every lag.)
    if (length < 1 || scratch.size() < static_cast<std::size_t>(length))
        return;
    std::copy_n(response, length, scratch.begin());
    const auto middle = scratch.begin() + length / 2;
    std::nth_element(scratch.begin(), middle, scratch.begin() + length);
    const double common = *middle;
    const double scale = static_cast<double>(length) / (length + 1.0);
    for (int k = 0; k < length; ++k)
        response[k] = static_cast<float>((response[k] - common) * scale);
}

void CSoundIn::DeconvolveChirp(const float* recorded, float* response, int length)
{
    const auto dump = [&](const char* name)
    {
        if (m_bDebugDumps)
            (void)WriteFloatList(name, std::span<const float>(response, static_cast<std::size_t>(length)));
    };
    std::copy_n(recorded, length, response);
    RealFft(response, length);
    ConvertToSplitLayout(response, length);
    dump("ChirpInputSpectrum");
    MultiplyComplexSpectra(response, m_chirpSpectrum.data(), length);
    dump("ChirpMul");
    // The back-transform reads the spectrum reversed in time; conjugating first undoes that.
    for (int k = length / 2 + 1; k < length; ++k)
        response[k] = -response[k];
    InverseRealFft(response, length);
    dump("ChirpImpulse");
}

bool CSoundIn::GrowDecayBuffers(std::size_t length)
{
    try
    {
        if (m_decayEnergy.size() < length)
            m_decayEnergy.resize(length, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

bool CSoundIn::SetHeldImpulse(const float* samples, int length, int sampleRate)
{
    std::lock_guard lock(m_displayLock);
    const bool wanted = samples && length > 0 && sampleRate > 0;
    const bool held = wanted && GrowDecayBuffers(static_cast<std::size_t>(length));
    m_pHeldImpulse = held ? samples : nullptr;
    m_nHeldImpulseLength = held ? length : 0;
    m_nHeldImpulseRate = held ? sampleRate : 0;
    return held == wanted;
}

double CSoundIn::AnalyzeDecay(const float* response, int length, int rate, CBandTableFilter* filter)
{
    float* work = m_decayEnergy.data();
    std::copy_n(response, length, work);
    if (filter && filter->m_nBand >= 0 && filter->m_nBand < filter->m_nBandCount)
        ApplyBandFilter(*filter, work, length, rate, filter->m_pCentres[filter->m_nBand]);
    CRoomAcousticResults results;
    const double time = EvaluateDecayInPlace(work, length, rate, m_irDecayStartLevel, m_irDecayEndLevel,
                                             m_irRegressionPoints, 0, results);
    // Extrapolated to the target level instead of 60 dB; "not available" and "none" stay as they are.
    return time > 0.0 ? time * (-m_dDecayTarget / 60.0) : time;
}

void CSoundIn::DecayAnalysis(float* rows, int rowCount, int length)
{
    // The response the window holds, at its own rate, else channel 0 of the display; as long as the
    // work buffers allow.
    const bool held = m_pHeldImpulse && m_nHeldImpulseLength > 0;
    const float* source = held ? m_pHeldImpulse : rows;
    const int rate = held ? m_nHeldImpulseRate : m_nSampleRate;
    const int n = std::min<int>(held ? m_nHeldImpulseLength : length, static_cast<int>(m_decayEnergy.size()));
    if (n <= 0 || rate <= 0)
        return;
    const bool thirds = m_nBandAnalyzerMode == 3;
    CBandTableFilter& filter = thirds ? static_cast<CBandTableFilter&>(m_decayThirdOctaveFilter)
                                      : static_cast<CBandTableFilter&>(m_decayOctaveFilter);
    const int bands = thirds ? kMaxDecayBands : kOctaveDecayBands;
    const int firstBand = thirds ? 3 : 0;
    m_nDecayBandCount = std::min(bands, filter.m_nBandCount - firstBand);
    for (int band = m_nDecayBandCount - 1; band >= 0; --band)
    {
        filter.m_nBand = firstBand + band;
        m_afDecayBandFrequencies[static_cast<std::size_t>(band)] =
            static_cast<float>(filter.m_pCentres[firstBand + band]);
        const double time = AnalyzeDecay(source, n, rate, &filter);
        m_afDecayBandTimes[static_cast<std::size_t>(band)] =
            static_cast<float>(time > 0.0 ? 1000.0 * time : time);
    }
    m_dDecayTime = AnalyzeDecay(source, n, rate, nullptr);
    // Channel 0 shows the broadband decay curve (AnalyzeDecay left it in the work buffer), the other
    // channels a copy of it.
    for (int i = 0; i < length; ++i)
        rows[i] = i < n ? m_decayEnergy[static_cast<std::size_t>(i)] : 0.0f;
    for (int c = 1; c < rowCount; ++c)
        std::copy_n(rows, length, rows + static_cast<std::size_t>(c) * static_cast<std::size_t>(length));
}
