// Block intake on the delivering thread: de-interleaving, resampling, conditioning, the trigger
// and the multi-channel ring, and the statistics of each block.
#include "engine/SoundIn.h"

#include "common/DspOperation.h"
#include "engine/FileInputSource.h"
#include "engine/PluginBlockQueue.h"
#include "engine/SampleRateConverter.h"
#include "engine/SoundInInternal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

using soundin::kResamplerDumpFile;
using soundin::kSampleDumpFile;
using soundin::SaturatingAdd;
using soundin::SleepMs;

// ---------------------------------------------------------------------------------------------
// Block intake

bool CSoundIn::ClaimIntake(bool honourStop)
{
    // One block at a time in the staging rows; a second source waits in short sleeps. Without
    // honourStop the claim waits out a stop request too: a block still in the intake releases it.
    int expected = 0;
    while (!m_nIntakeBusy.compare_exchange_weak(expected, 1))
    {
        expected = 0;
        if (honourStop && m_bStopRequest.load())
            return false;
        SleepMs(5);
    }
    if (honourStop && m_bStopRequest.load())
    {
        m_nIntakeBusy.store(0);
        return false;
    }
    return true;
}

int CSoundIn::FrameStride(bool pcm16) const
{
    // One analysis channel comes from a mono or a stereo device; more take whole frames, of the
    // analysis channel count (16-bit devices) or of the device's channel count (float sources).
    if (m_nAnalysisChannels >= 2)
        return std::clamp(pcm16 ? m_nAnalysisChannels : m_nDeviceChannels, 1, kMaxChannels);
    return m_nChannelMode == 0 ? 1 : 2;
}

void CSoundIn::ReleaseIntake()
{
    m_bIntakeActive.store(false);
    m_nIntakeBusy.store(0);
}

int CSoundIn::NextDitherValue()
{
    // The runtime library's classic linear congruential rand(): 0 .. 32767.
    m_nDitherSeed = m_nDitherSeed * 214013u + 2531011u;
    return static_cast<int>((m_nDitherSeed >> 16) & 0x7FFF);
}

void CSoundIn::OnPluginInputBlock(const float* samples, int frames)
{
    CSoundIn* engine = GetEngine();
    if (!engine || !samples || frames <= 0)
        return;
    if (engine->m_pluginBlocks->IsRunning())
    {
        // The excitation's place in this period travels with the block to the intake. Frames the
        // delivery thread has no room for are lost, and the measurement knows it.
        const ExcitationPlace excitation = engine->m_periodExcitation;
        engine->m_periodExcitation = {};
        const int taken =
            engine->m_pluginBlocks->Push(samples, frames, {excitation.place, excitation.period});
        if (taken < frames)
            SaturatingAdd(engine->m_nLostFrames, frames - taken);
        return;
    }
    const std::size_t count =
        static_cast<std::size_t>(frames) *
        static_cast<std::size_t>(std::clamp(engine->m_nDeviceChannels, 1, kMaxChannels));
    engine->NoteExcitationOrigin(engine->m_periodExcitation);
    engine->m_periodExcitation = {};
    engine->ProcessFloatBlock(std::span<const float>(samples, count), frames);
}

void CSoundIn::SetChannelRouting(std::span<const ChannelRoute> routes)
{
    ClaimIntake(false);
    const std::size_t count = std::min<std::size_t>(routes.size(), kMaxChannels);
    for (std::size_t c = 0; c < count; ++c)
    {
        m_nSourceChannel[c] = routes[c].source;
        m_dChannelGainDb[c] = routes[c].gainDb;
        m_bChannelEnabled[c] = routes[c].enabled ? 1 : 0;
    }
    ReleaseIntake();
}

template <typename Sample, typename ToFloat, typename SourceOf>
void CSoundIn::DeinterleaveBlock(const Sample* block, std::size_t count, int stride, ToFloat toFloat,
                                 SourceOf sourceOf)
{
    const int channels = std::clamp(m_nAnalysisChannels, 1, kMaxChannels);
    const int firstSource = channels >= 2 ? (m_bSwapChannels ? 1 : 0) : (m_nChannelMode == 2 ? 1 : 0);
    // The frame count is the device buffer's, but never more than the block holds.
    const std::size_t available = count / static_cast<std::size_t>(stride);
    int remaining = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(std::max(m_nDeviceBufferFrames.load(), 0)), available));
    while (remaining > 0 && !m_bStopRequest.load())
    {
        const int piece = std::min(remaining, kStagingFrames);
        int source = firstSource;
        for (int c = 0; c < channels; ++c)
        {
            float* row = m_staging.get() + static_cast<std::size_t>(c) * kStagingFrames;
            const int from = sourceOf(c, source, channels, stride);
            // A source outside the frame stays silent rather than reading into the next frame.
            if (from >= 0 && from < stride)
                for (int i = 0; i < piece; ++i)
                    row[i] = toFloat(block[static_cast<std::size_t>(i) * static_cast<std::size_t>(stride) +
                                           static_cast<std::size_t>(from)]);
            else
                std::fill_n(row, piece, 0.0f);
            source = m_bSwapChannels ? 0 : c + 1;
        }
        ProcessStagedBlock(piece);
        block += static_cast<std::size_t>(piece) * static_cast<std::size_t>(stride);
        remaining -= piece;
    }
}

void CSoundIn::ProcessPcm16Block(std::span<const std::int16_t> samples)
{
    if (!ClaimIntake())
        return;
    m_bIntakeActive.store(true);
    // 16-bit input takes the channels in turn from the frame, starting over past its end.
    DeinterleaveBlock(
        samples.data(), samples.size(), FrameStride(true),
        [this](std::int16_t s)
        {
            double x = s / 32768.0;
            if (m_bInputDither)
                x += (NextDitherValue() / 32767.0 - 0.5) * 0.01;
            return static_cast<float>(x);
        },
        [](int, int source, int, int stride) { return source < stride ? source : 0; });
    ReleaseIntake();
}

void CSoundIn::ProcessFloatBlock(std::span<const float> samples, int frames)
{
    if (!ClaimIntake())
        return;
    if (frames > 0)
        m_nDeviceBufferFrames.store(std::min(frames, std::numeric_limits<int>::max()));
    m_bIntakeActive.store(true);
    // Float input follows the channel routing; a channel routed outside the analysis channels is silent.
    DeinterleaveBlock(
        samples.data(), samples.size(), FrameStride(false), [](float s) { return s; },
        [this](int c, int source, int channels, int)
        {
            const int mapped = m_nSourceChannel[static_cast<std::size_t>(c)];
            if (mapped < 0 || mapped >= channels)
                return -1;
            return mapped != c ? mapped : source;
        });
    ReleaseIntake();
}

void CSoundIn::ProcessStagedBlock(int frames)
{
    if (m_bReplayFromFile || m_bDebugDumps)
    {
        // Raw floats over the start of the staging area, never past its end.
        const std::size_t count =
            std::min(static_cast<std::size_t>(std::clamp(m_nAnalysisChannels, 1, kMaxChannels)) *
                         static_cast<std::size_t>(frames),
                     m_nStagingCapacity);
        if (m_bReplayFromFile && m_replayFile)
            (void)std::fread(m_staging.get(), sizeof(float), count, m_replayFile.get());
        if (m_bDebugDumps)
            if (std::FILE* file = std::fopen(kSampleDumpFile, "ab"))
            {
                (void)std::fwrite(m_staging.get(), sizeof(float), count, file);
                std::fclose(file);
            }
    }
    if (m_bRecordingInput.load() != 0)
        RecordStaged(m_staging.get(), frames);
    if (m_bResampler)
        ResampleAndCollect(frames);
    else
        ShiftAndCollect(m_staging.get(), frames);
}

void CSoundIn::ShiftAndCollect(float* rows, int frames)
{
    static_assert(CSampleShift::kMaxChannels >= kMaxChannels);
    const int target = m_bResampleSync ? m_nResampleSampleShift : 0;
    const int start = m_sampleShift.Apply(rows, kStagingFrames,
                                          std::clamp(m_nAnalysisChannels, 1, kMaxChannels), frames, target);
    if (frames > 0)
        CollectBlock(rows + start, frames);
}

void CSoundIn::ResampleAndCollect(int frames)
{
    const int channels = std::clamp(m_nAnalysisChannels, 1, kMaxChannels);
    // Without converters for every channel (the resampler switched on while open) the block goes
    // on unconverted, every channel alike, until the input opens again with its converters: the
    // analysis neither stalls nor leaves a channel stale.
    if (m_converters.size() < static_cast<std::size_t>(channels) ||
        m_nResampledCapacity < static_cast<std::size_t>(channels) * kStagingFrames ||
        !(m_dResampleRatio > 0.0))
    {
        ShiftAndCollect(m_staging.get(), frames);
        return;
    }
    const bool applyPhase = m_nResampleApplyPhase > 0;
    for (int c = 0; c < channels; ++c)
    {
        CSampleRateConverter& converter = *m_converters[static_cast<std::size_t>(c)];
        converter.m_dRatio = m_dResampleRatio;
        if (applyPhase)
            converter.m_dTime = m_dResampleStartPhase;
    }
    if (applyPhase)
        m_nResampleApplyPhase = 0;
    // Pieces that fit the converters' stores and, converted, a staging row.
    CSampleRateConverter& first = *m_converters[0];
    int limit = std::min(first.MaxInput(), kStagingFrames);
    while (limit > 1 && first.MaxOutput(limit) > kStagingFrames)
        limit /= 2;
    for (int offset = 0; offset < frames && limit > 0;)
    {
        const int piece = std::min(frames - offset, limit);
        int produced = -1;
        for (int c = 0; c < channels; ++c)
        {
            const std::size_t row = static_cast<std::size_t>(c) * kStagingFrames;
            const int n = m_converters[static_cast<std::size_t>(c)]->Process(m_staging.get() + row + offset,
                                                                             piece, m_resampled.get() + row);
            produced = produced < 0 ? n : std::min(produced, n);
        }
        if (m_bDebugDumps && produced > 0)
            if (std::FILE* file = std::fopen(kResamplerDumpFile, "ab"))
            {
                (void)std::fwrite(m_resampled.get(), sizeof(float), static_cast<std::size_t>(produced), file);
                std::fclose(file);
            }
        if (produced > 0)
            ShiftAndCollect(m_resampled.get(), produced);
        offset += piece;
    }
}

void CSoundIn::ConditionChannels(float* rows, int rowStride, int frames)
{
    const int channels = std::clamp(m_ring.GetChannels(), 0, kMaxChannels);
    if (!rows || frames < 0 || rowStride < frames)
        return;
    m_vstChain.ProcessChain(rows, rows, static_cast<std::size_t>(rowStride), frames, channels);
    if (channels > 0)
        m_conditioning.Demodulate(rows, frames);
    std::array<const float*, kMaxChannels> peakRows{};
    for (int c = 0; c < channels; ++c)
    {
        const std::size_t ch = static_cast<std::size_t>(c);
        if (!m_bChannelEnabled[ch])
            continue;
        float* x = rows + ch * static_cast<std::size_t>(rowStride);
        if (m_bDcBlock)
        {
            // One-pole DC blocker; the sample written back is the previous output (one sample late).
            double x1 = m_dDcX1[ch], y1 = m_dDcY1[ch];
            for (int i = 0; i < frames; ++i)
            {
                const double in = x[i];
                const double y = 0.99857625543224 * y1 + 0.99928812771612 * (in - x1);
                x[i] = static_cast<float>(y1);
                x1 = in;
                y1 = y;
            }
            m_dDcX1[ch] = x1;
            m_dDcY1[ch] = y1;
        }
        m_conditioning.FilterChannel(c, x, frames);
        double d = m_dChannelGainDb[ch];
        if (m_bCalibration && !m_bMode5)
            d += m_fCalibrationOffset;
        if (m_dChannelSensitivity[ch] > 0.0)
            d -= 20.0 * std::log10(m_dChannelSensitivity[ch]);
        // A calibration changes the gain while the filters after it hold the signal before in the
        // old units: scaled with it, they go on as if the signal had always come in the new ones,
        // and the weighted peaks hold the calibrated signal's peak, not the filters' answer to a step.
        if (const double last = m_dAppliedGainDb[ch]; std::isfinite(last) && d != last)
        {
            const double factor = std::pow(10.0, (d - last) * 0.05);
            m_conditioning.ScaleCPeakHistory(c, factor);
            if (CBandAnalyzer* analyzer = m_bandAnalyzers[ch].get())
                analyzer->ScaleHistories(factor);
        }
        m_dAppliedGainDb[ch] = d;
        if (std::abs(d) > 1e-9)
        {
            const double g = std::pow(10.0, d * 0.05);
            for (int i = 0; i < frames; ++i)
                x[i] = static_cast<float>(x[i] * g);
        }
        peakRows[ch] = x;
    }
    // The C-weighted peaks of the conditioned rows, the channels side by side.
    m_conditioning.MeasureCPeaks(
        std::span<const float* const>(peakRows.data(), static_cast<std::size_t>(channels)), frames);
    // The loudness bands measure the first channel's conditioned row, in dB SPL once calibrated.
    if ((m_bLoudness || m_bSpecificLoudness) && channels > 0 && m_bChannelEnabled[0])
        m_loudnessBank.Process(rows, frames);
    // The band analysers read the conditioned rows (never writing them) before the band limit,
    // all channels in one call so that their filters and meters run side by side.
    if (BandAnalyzersInUse())
    {
        // Without a band display only the analysers whose logger runs, or that a window reads, are fed.
        std::array<CBandAnalyzer*, kMaxChannels> analyzers{};
        std::array<const float*, kMaxChannels> analyzerRows{};
        for (int c = 0; c < channels; ++c)
        {
            const std::size_t ch = static_cast<std::size_t>(c);
            analyzers[ch] = m_bChannelEnabled[ch] && BandAnalyzerFed(c) ? m_bandAnalyzers[ch].get() : nullptr;
            analyzerRows[ch] = rows + ch * static_cast<std::size_t>(rowStride);
        }
        CBandAnalyzer::ProcessChannels(
            std::span<CBandAnalyzer* const>(analyzers.data(), static_cast<std::size_t>(channels)),
            std::span<const float* const>(analyzerRows.data(), static_cast<std::size_t>(channels)), frames);
    }
    for (int c = 0; c < channels; ++c)
    {
        const std::size_t ch = static_cast<std::size_t>(c);
        if (m_bChannelEnabled[ch])
            m_conditioning.BandLimitChannel(c, rows + ch * static_cast<std::size_t>(rowStride), frames);
    }
    SaturatingAdd(m_nConditionedFrames, frames);
}

void CSoundIn::CollectBlock(float* rows, int frames)
{
    const int blockLength = m_nBlockLength.load();
    if (frames <= 0 || blockLength <= 0 || m_bStopRequest.load())
        return;
    std::lock_guard lock(m_inputLock);
    m_nTriggerOffset = std::clamp(m_nTriggerOffset, -blockLength, blockLength);
    const int channels = m_ring.GetChannels();
    if (channels <= 0)
        return;
    ConditionChannels(rows, kStagingFrames, frames);

    const auto append = [&](int from, int count)
    {
        if (count <= 0)
            return;
        const int written = m_ring.WriteBlock(rows + from, count);
        if (written < count)
            SaturatingAdd(m_nLostFrames, count - written);
    };

    int pos = 0;
    int remaining = frames;
    const bool armed = IsTriggerArmed();
    do
    {
        int triggerIndex = 0;
        if (armed)
        {
            if (m_nTriggerChannel < 0 || m_nTriggerChannel >= channels)
                m_nTriggerChannel = 0;
            const float* row = rows + static_cast<std::size_t>(m_nTriggerChannel) * kStagingFrames;
            const double pol = m_bTriggerNegative ? -1.0 : 1.0;
            const double a = m_dTriggerPowerFactor;
            const auto fire = [&](int i)
            {
                ResetTriggerLocked();
                m_nTriggerState = kTriggerFired;
                triggerIndex = i;
            };
            for (int i = 0; pos + i < frames; ++i)
            {
                const double x = row[pos + i];
                if (m_nTriggerMode == kTriggerRms && m_nTriggerState == kTriggerSearching)
                {
                    m_dTriggerPower = m_dTriggerPower - m_dTriggerPower * a + x * x * a;
                    if (pol * m_dTriggerPower > pol * m_dTriggerLevel * m_dTriggerLevel)
                    {
                        fire(i);
                        break;
                    }
                }
                else if (m_nTriggerMode == kTriggerLevel && m_nTriggerState == kTriggerSearching)
                {
                    if (pol * x > pol * m_dTriggerLevel)
                    {
                        fire(i);
                        break;
                    }
                }
                else if (m_nTriggerMode == kTriggerSlope && m_nTriggerState != kTriggerFired)
                {
                    if (m_nTriggerState == kTriggerSearching)
                    {
                        const int below = x < m_dTriggerLevel ? 1 : 0;
                        if (below != m_nTriggerSlope)
                        {
                            m_dTriggerLastLevel = x;
                            m_nTriggerState = kTriggerArmed;
                            m_nTriggerConfirm = 0;
                        }
                        else
                            m_nCurrentCollected = 0;
                    }
                    else if (m_nTriggerState == kTriggerArmed)
                    {
                        const int above = x > m_dTriggerLevel ? 1 : 0;
                        if (above != m_nTriggerSlope)
                        {
                            fire(i);
                            break;
                        }
                        ++m_nTriggerConfirm;
                    }
                    if (m_nTriggerConfirm > 5)
                    {
                        m_nTriggerConfirm = 0;
                        m_nTriggerState = kTriggerSearching;
                    }
                }
            }
        }

        if (m_nTriggerState == kTriggerFired)
        {
            m_nCurrentCollected = -m_nTriggerOffset;
            append(pos, triggerIndex);
            remaining -= triggerIndex;
            pos += triggerIndex;
            m_nTriggerState = kTriggerCollecting;
            ResetStatisticsLocked();
            m_nLastTriggerPos = m_ring.GetWrittenFrames();
        }

        const int n = std::min(remaining, blockLength - m_nCurrentCollected);
        append(pos, n);
        pos += n;
        m_nCurrentCollected = std::min(m_nCurrentCollected + n, blockLength);
        remaining -= n;

        bool complete = true;
        if (armed && m_nTriggerState != kTriggerCollecting)
        {
            complete = false;
            m_nCurrentCollected = 0;
        }
        if (m_nCurrentCollected >= blockLength && complete)
        {
            // A triggered block is the last block length written: the reader starts there, never at
            // frames from before the trigger (offset included).
            if (armed)
                m_ring.SetReadBack(blockLength);
            // A read-back replaces what was unread: one triggered block waits at a time.
            if (armed)
                m_nPendingBlocks.store(1);
            else
                m_nPendingBlocks.fetch_add(1);
            m_analysisEvent.Set();
            SaturatingAdd(m_nCollectedBlocks, 1);
            SaturatingAdd(m_nCollectedFrames, blockLength);
            if (++m_nTriggeredBlocks >= m_nAverageCount)
            {
                m_nTriggeredBlocks = 0;
                m_nTriggerState = m_nTriggerRepeat != 0 ? kTriggerSearching : kTriggerHeld;
                if (m_nTriggerState == kTriggerHeld)
                    m_nHeldBlockEnd = m_ring.GetWrittenFrames();
            }
            m_nCurrentCollected = 0;
        }
    } while (remaining > 0 &&
             (m_bContinuousCollection || (0 < m_nCurrentCollected && m_nCurrentCollected <= blockLength)));
}

// ---------------------------------------------------------------------------------------------
// Block statistics

void CSoundIn::BlockStatistics(float* block, int stride, int frames)
{
    const int channels = std::clamp(m_ring.GetChannels(), 0, kMaxChannels);
    if (!block || frames <= 0 || stride < frames)
        return;
    for (int c = 0; c < channels; ++c)
    {
        const float* x = block + static_cast<std::size_t>(c) * static_cast<std::size_t>(stride);
        double q = 0.0, hi = -1e99, lo = 1e99;
        for (int i = 0; i < frames; ++i)
        {
            const double v = x[i];
            q += v * v;
            hi = std::max(hi, v);
            lo = std::min(lo, v);
        }
        auto& s = m_blockStatistics[static_cast<std::size_t>(c)];
        s.meanSquare = q / frames;
        s.sumOfSquares += q;
        s.blockMax = hi;
        s.blockMin = lo;
        s.blockPeak = std::max(std::abs(lo), std::abs(hi));
        s.longMax = std::max(s.longMax, hi);
        s.longMin = std::min(s.longMin, lo);
        s.longPeak = std::max(s.longPeak, s.blockPeak);
    }
    const auto row = [&](int c)
    { return block + static_cast<std::size_t>(c) * static_cast<std::size_t>(stride); };
    if (m_histograms[0].m_settings.m_bEnabled)
        for (int c = 0; c < std::min(channels, 2); ++c)
            m_histograms[static_cast<std::size_t>(c)].ProcessBlock(row(c), frames);
    // The live speech intelligibility of the first channel (nothing while it is not running; it may
    // mix its background noise into the row).
    if (channels > 0)
    {
        m_stipa.m_sampleRate = m_nSampleRate;
        m_stipa.ProcessBlock(block, frames);
    }
    // Each channel's own operation, on the rows as they stand (earlier channels' results included).
    const auto inRange = [&](int index) { return index >= 0 && index < channels; };
    for (int c = 0; c < channels; ++c)
    {
        const DspOperation* op = m_channelOperations[static_cast<std::size_t>(c)];
        if (!op || op->m_nOperation == kDspNone)
            continue;
        if (inRange(op->m_nSource1) && inRange(op->m_nSource2) && inRange(op->m_nTarget))
            ApplyDspOperation(op->m_nOperation, frames, row(op->m_nSource1), row(op->m_nSource2),
                              row(op->m_nTarget), op->m_nFlags, &op->m_dConstant);
    }
    if (channels < 2)
        return;
    float* x0 = block;
    float* x1 = block + stride;
    if (m_bTimeGainStage)
        for (int i = 0; i < frames; ++i)
        {
            x0[i] = static_cast<float>(x0[i] * m_dTimeGainR);
            x1[i] = static_cast<float>(x1[i] * m_dTimeGainL);
        }
    switch (m_nTimeOperation)
    {
        case 1:
            for (int i = 0; i < frames; ++i)
                x0[i] += x1[i];
            break;
        case 2:
            for (int i = 0; i < frames; ++i)
                x0[i] -= x1[i];
            break;
        case 3:
            for (int i = 0; i < frames; ++i)
                x0[i] *= x1[i];
            break;
        case 4:
            for (int i = 0; i < frames; ++i)
                x0[i] /= x1[i];
            break;
        default:
            break;
    }
}
