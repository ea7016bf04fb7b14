// The loop's latency in input mode 5: where the engine's first generator stands in its excitation at
// each period, tied to the ring's frame totals, and the latency an MLS or chirp analysis reads from
// the first channel's peak; and the delay between the first two channels of such an analysis.
#include "engine/SoundIn.h"

#include "engine/ParamResults.h"

#include <algorithm>

CSoundIn::ExcitationPlace CSoundIn::GetExcitationPlace(const CGenerator& generator)
{
    const CSigGen_settings& s = generator.m_settings;
    const CGeneratorPrepared& prepared = generator.Prepared();
    if (s.m_output_on == 0)
        return {};
    // The places wrap as the rendering wraps them.
    if (s.m_mode == kGenModeMls && prepared.mls && prepared.mls->m_length > 0)
    {
        const int length = prepared.mls->m_length;
        return {generator.m_mlsIndex % length, length};
    }
    if (s.m_mode == kGenModeSweep && s.m_chirp_on != 0 && prepared.linearChirp && prepared.logSweep)
    {
        const int have = s.m_chirp_type == 1 ? prepared.linearChirp->m_length : prepared.logSweep->m_length;
        const int length = std::min(s.m_chirp_length, have);
        if (length > 0)
            return {generator.m_chirpIndex < length ? generator.m_chirpIndex : 0, length};
    }
    return {};
}

void CSoundIn::NoteExcitationOrigin(ExcitationPlace excitation)
{
    // A period whose output callback did not run (or played no excitation) tells nothing.
    if (excitation.period <= 0)
    {
        m_nExcitationOrigin.store(0);
        return;
    }
    const std::int64_t period = excitation.period;
    const std::int64_t origin = ((m_ring.GetWrittenFrames() - excitation.place) % period + period) % period;
    m_nExcitationOrigin.store(static_cast<std::uint64_t>(period) << 32 | static_cast<std::uint64_t>(origin));
}

void CSoundIn::UpdateLoopLatency(std::int64_t blockStart, int period, int peak)
{
    const std::uint64_t origin = m_nExcitationOrigin.load();
    if (period <= 0 || peak < 0 || static_cast<int>(origin >> 32) != period)
    {
        m_nLoopLatencyFrames.store(-1);
        return;
    }
    // The block began at this place of the excitation; a response peak at lag k of the block's
    // correlation is an arrival k places after the place the block began with.
    const std::int64_t start = static_cast<std::int64_t>(origin & 0xFFFFFFFFu);
    const std::int64_t place = ((blockStart - start) % period + period) % period;
    m_nLoopLatencyFrames.store((peak + place) % period);
}

double CSoundIn::GetLoopLatency() const
{
    const std::int64_t frames = m_nLoopLatencyFrames.load();
    if (frames < 0 || m_nSampleRate <= 0)
        return CParamResults::kNotAvailable;
    return static_cast<double>(frames) / m_nSampleRate;
}

double CSoundIn::GetChannelDelay() const
{
    const std::int64_t frames = m_nChannelDelayFrames.load();
    if (frames == kUnknownChannelDelay || m_nSampleRate <= 0)
        return CParamResults::kNotAvailable;
    return static_cast<double>(frames) / m_nSampleRate;
}
