// The generator's hand-over between its two threads: the snapshots that the user-interface thread
// builds and frees, and what the rendering thread does when it takes one.
#include "engine/Generator.h"

#include "dsp/RandomGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

void CGenerator::PublishSettings()
{
    auto snapshot = std::make_unique<CGeneratorSnapshot>();
    CGeneratorSnapshot& p = *snapshot;
    p.settings = m_settings;
    p.outputGain = LevelGain(m_settings);
    p.channels = m_channels;
    p.bits32 = m_32bitOutput;
    p.significantBits = m_significantBits;
    p.byteOrder = m_byteOrder;
    p.balanceGain1 = BalanceGain(m_settings, 0);
    p.balanceGain2 = BalanceGain(m_settings, 1);
    p.prepared = m_prepared;
    p.freeFilter = m_playingFilter;
    p.riaaOn = m_riaaFilter.m_filter.m_bEnabled;
    p.riaaInverse = m_riaaFilter.m_filter.m_nOption;
    p.vstRate = m_vstChain.GetSampleRate();
    p.serial = ++m_serial;
    p.initRestart = m_initRestart;
    p.sweepRestart = m_sweepRestart;
    p.triangleRestart = m_triangleRestart;
    p.burstRestart = m_burstRestart;
    p.mlsRestart = m_mlsRestart;
    p.levelSet = m_levelSet;
    p.rampStart = m_rampStart;
    p.rampSamples = m_rampSamples;
    p.rampFrom = m_rampFrom;
    p.fades = m_fades;
    p.freeFilterSet = m_freeFilterSet;
    p.riaaSet = m_riaaSet;
    // A snapshot that was never taken is ours again: the rendering thread takes only through this
    // exchange. Its commands live on in the new one.
    delete m_pending.exchange(snapshot.release(), std::memory_order_acq_rel);
    FreeRetiredSnapshots();
}

void CGenerator::FreeRetiredSnapshots()
{
    CGeneratorSnapshot* retired = m_retired.exchange(nullptr, std::memory_order_acquire);
    while (retired != nullptr)
    {
        CGeneratorSnapshot* next = retired->retiredNext;
        delete retired;
        retired = next;
    }
}

bool CGenerator::TakeSnapshot()
{
    CGeneratorSnapshot* fresh = m_pending.exchange(nullptr, std::memory_order_acq_rel);
    if (fresh != nullptr)
    {
        CGeneratorSnapshot* before = m_pPlaying;
        m_pPlaying = fresh;
        m_takenSerial.store(fresh->serial, std::memory_order_release);
        // The settings in a snapshot were built from their defaults, which restart the noise: the
        // random source of this thread restarts with them (the window thread's is its own).
        SeedRandomByArray(kGeneratorRandomKey.data(), static_cast<int>(kGeneratorRandomKey.size()));
        CarryOutCommands(before, *fresh);
        if (before != nullptr)
        {
            // Lock-free push on the chain; the user-interface thread takes the whole chain at once,
            // so no node comes back while this runs.
            before->retiredNext = m_retired.load(std::memory_order_relaxed);
            while (!m_retired.compare_exchange_weak(before->retiredNext, before, std::memory_order_release,
                                                    std::memory_order_relaxed))
            {
            }
        }
    }
    return m_pPlaying != nullptr;
}

void CGenerator::CarryOutCommands(const CGeneratorSnapshot* before, const CGeneratorSnapshot& now)
{
    const std::uint64_t taken = before != nullptr ? before->serial : 0;
    auto given = [taken](std::uint64_t command) { return command > taken; };
    if (given(now.initRestart))
        ResetRenderState();
    if (given(now.sweepRestart))
    {
        m_rotCos = 0.0;
        m_rotSin = 1.0;
        m_sweepStepCos = now.prepared->sweepStartCos;
        m_sweepStepSin = now.prepared->sweepStartSin;
        m_sweepCounter = 0;
        m_segmentIndex = 0;
        m_segmentCounter = 0;
    }
    if (given(now.triangleRestart))
    {
        m_triValue = 0.0;
        m_triSlope = 1.0;
    }
    if (given(now.burstRestart))
    {
        m_burstRemaining = now.prepared->burstOnLength;
        m_burstPhase = 0;
    }
    if (given(now.mlsRestart))
        m_mlsIndex = 0;
    if (given(now.freeFilterSet))
        m_pPlayingFreeFilter->SetSettings(now.freeFilter);
    if (given(now.riaaSet))
    {
        m_pPlayingRiaa->m_filter.m_bEnabled = now.riaaOn;
        m_pPlayingRiaa->m_filter.m_nOption = now.riaaInverse;
        m_pPlayingRiaa->m_bReload = 1;
    }
    // The level heard so far: the level rendered from before, with a ramp's progress; before the
    // first block, the record's level before the ramp.
    const double heard = before != nullptr ? before->settings.m_level * m_rampGain : now.rampFrom;
    if (given(now.rampStart) && now.rampStart > now.levelSet)
        BeginRamp(heard, now.rampSamples, now.rampStart);
    else if (given(now.levelSet))
    {
        m_rampCounter = 0;
        m_rampGain = 1.0;
    }
    for (const CGeneratorFade& fade : now.fades)
        if (given(fade.serial))
            BeginFade(fade.samples);
}

void CGenerator::BeginFade(std::int64_t counter)
{
    const bool fadeIn = counter >= 0;
    if (m_fadeCounter == 0)
        m_fadeGain = 1.0;
    else if ((m_fadeCounter > 0) != fadeIn)
        m_fadeGain = 1.0 - m_fadeGain;
    if (counter == 0)
    {
        // Shorter than one sample: the fade is over before it starts.
        m_fadeCounter = 0;
        m_fadeGain = 1.0;
        return;
    }
    m_fadeFactor = std::pow(10.0, (-kFadeRangeDb / static_cast<double>(std::llabs(counter))) * 0.05);
    m_fadeCounter = counter;
}

void CGenerator::BeginRamp(double from, std::int64_t counter, std::uint64_t command)
{
    const double target = m_pPlaying->settings.m_level;
    m_playingRamp = command;
    // A ramp from silence (no ratio exists), to silence, or shorter than a sample sets the level at
    // once. The gain runs from the level heard, relative to the target, to 1.
    if (counter <= 0 || !(from > 0.0) || !(target > 0.0))
    {
        m_rampCounter = 0;
        m_rampGain = 1.0;
        m_rampEnded.store(command, std::memory_order_release);
        return;
    }
    m_rampGain = from / target;
    m_rampFactor = std::pow(target / from, 1.0 / static_cast<double>(counter));
    m_rampCounter = counter;
}

void CGenerator::ResetRenderState()
{
    m_rotCos = 0.0;
    m_rotSin = 1.0;
    m_triValue = 0.0;
    m_triSlope = 1.0;
    m_fmPhase = 0.0;
    m_amPhase = 0.0;
    m_burstPhase = 1;
    m_burstRemaining = 0;
    m_mlsIndex = 0;
    m_chirpIndex = 0;
    m_pink.fill(0.0f);
    m_fadeCounter = 0;
    m_fadeFactor = 1.0;
    m_fadeGain = 1.0;
    m_rampCounter = 0;
    m_rampFactor = 1.0;
    m_rampGain = 1.0;
    // Channel 2 carries silence until the delay has filled with signal.
    std::fill(m_delayRing.begin(), m_delayRing.end(), 0);
    m_ringPosition = 0;
    ResetStatistics();
}
