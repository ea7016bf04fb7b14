#include "engine/Generator.h"

#include "dsp/RandomGenerator.h"
#include "engine/GaussRandom.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <numbers>

namespace
{

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Truncation toward zero that saturates instead of overflowing: a level or calibration far above
// full scale clips rather than wrapping round.
inline std::int32_t ToSample(double x)
{
    if (x >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (x <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    if (x != x)
        return 0;
    return static_cast<std::int32_t>(x);
}

// A sample count from a time, at least one sample and no more than a phase counter holds.
std::int64_t LengthInSamples(double samples)
{
    constexpr double kMaxLength = 9.0e15;
    if (!(samples >= 1.0))
        return 1;
    return static_cast<std::int64_t>(std::min(samples, kMaxLength));
}

std::atomic<std::uint32_t> g_pinkRandomState{1};

}  // namespace

double TimeToSamples(double value, int unit, double sampleRate)
{
    switch (unit)
    {
        case 0:
            return value;
        case 1:
            return value * 0.001 * sampleRate;
        case 3:
            return value * 60.0 * sampleRate;
        case 4:
            return value * 3600.0 * sampleRate;
        case 5:
            return value * 86400.0 * sampleRate;
        default:
            return value * sampleRate;
    }
}

void SeedPinkNoiseRandom(std::uint32_t seed)
{
    g_pinkRandomState.store(seed, std::memory_order_relaxed);
}

int NextPinkNoiseRandom()
{
    const std::uint32_t state = g_pinkRandomState.load(std::memory_order_relaxed) * 214013u + 2531011u;
    g_pinkRandomState.store(state, std::memory_order_relaxed);
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

CGenerator::CGenerator()
    : m_pPlayingFreeFilter(std::make_unique<CDesignedFilter>()),
      m_pPlayingRiaa(std::make_unique<CRiaaFilter>())
{
    CGaussRandom::Seed(static_cast<std::uint32_t>(std::time(nullptr)));
    auto prepared = std::make_shared<CGeneratorPrepared>();
    prepared->linearChirp = std::make_shared<CLinearChirp>(0, 0.0, 0.0);
    prepared->logSweep = std::make_shared<CLogSweep>(0, 0.0, 0.0);
    m_prepared = std::move(prepared);
    ClearEffects();
}

CGenerator::~CGenerator()
{
    // Nothing renders any more: every snapshot is ours.
    delete m_pending.exchange(nullptr);
    delete m_pPlaying;
    m_pPlaying = nullptr;
    FreeRetiredSnapshots();
}

void CGenerator::Init()
{
    m_settings.SetDefaults();
    if (m_workBlock.empty())
    {
        m_workBlock.assign(kWorkBufferWords, 0);
        m_floatBlock.assign(kWorkBufferWords, 0.0f);
        m_effectsCopy.assign(kWorkBufferWords, 0);
        m_delayRing.assign(kWorkBufferWords, 0);
    }
    m_settings.m_32bit = 0;
    m_settings.m_bits = 16;
    m_settings.m_sample_rate = 44100;
    m_settings.m_frequency = 1000.0;
    m_settings.m_freq_min = 10.0;
    m_settings.m_freq_max = 20000.0;
    m_settings.m_output_on = 0;
    m_settings.m_delay = 0;
    m_settings.m_mode = kGenModeSine;
    m_settings.m_mls_length = 1023;
    m_32bitOutput = 0;
    m_significantBits = 16;
    m_channels = 2;
    m_byteOrder = 0;
    auto next = std::make_shared<CGeneratorPrepared>(*m_prepared);
    const double w = kTwoPi * m_settings.m_frequency / m_settings.m_sample_rate;
    next->stepCos = std::cos(w);
    next->stepSin = std::sin(w);
    if (!next->mls)
    {
        next->mls = std::make_shared<CMlsSequence>(1023, 16, 0);
        next->mlsLength = 1023;
    }
    m_prepared = std::move(next);
    InitOutputStage();
    PrepareVstChain();
    // The rendering thread's state starts again with the next block; the commands given before
    // belong to the state it leaves.
    if (m_serial == 0)
        ResetRenderState();
    m_sweepRestart = m_triangleRestart = m_burstRestart = m_mlsRestart = 0;
    m_levelSet = m_rampStart = 0;
    m_fades.clear();
    m_initRestart = m_freeFilterSet = m_riaaSet = m_serial + 1;
    PublishSettings();
}

void CGenerator::SetNotifications(CEngineNotifications* notifications)
{
    m_pNotifications = notifications != nullptr ? notifications : &m_noNotifications;
}

void CGenerator::SetSettings(const CSigGen_settings& settings)
{
    m_settings.Copy(settings);
    m_settings.ClampToValidRanges();
    m_32bitOutput = m_settings.m_32bit;
    m_significantBits = m_settings.m_bits;
    // The record's filter is checked at the generator's rate like one from the designer.
    const CDesignedFilterSettings wanted = m_settings.m_filter;
    if (!SetFreeFilter(wanted))
        m_pNotifications->ShowMessage(UnstableFilterMessage(m_settings.m_sample_rate));
    m_riaaSet = m_serial + 1;
}

void CGenerator::GetSettings(CSigGen_settings& settings) const
{
    settings.Copy(m_settings);
    settings.m_freq_fine = m_settings.m_freq_fine;
    settings.m_32bit = m_32bitOutput;
    settings.m_bits = m_significantBits;
}

double CGenerator::LevelGain(const CSigGen_settings& settings)
{
    double gain = settings.m_level;
    for (int i = 0; i < kSigGenAttenuatorCount; ++i)
    {
        if (settings.m_attenuator[i] != 0)
            gain *= kAttenuatorFactors[i];
    }
    return gain * std::pow(10.0, settings.m_calibration_db * 0.05);
}

double CGenerator::GetOutputGain() const
{
    return LevelGain(m_settings) * m_settings.m_output_on;
}

void CGenerator::ComputeBalanceGains()
{
    HoldBalanceToMiddle();
    PublishSettings();
}

void CGenerator::HoldBalanceToMiddle()
{
    if (std::fabs(m_settings.m_balance) < 0.05)
        m_settings.m_balance = 0.0;
}

double CGenerator::BalanceGain(const CSigGen_settings& settings, int channel)
{
    const double b = std::fabs(settings.m_balance) < 0.05 ? 0.0 : settings.m_balance;
    if (channel == 0)
        return b > 0.0 ? 1.0 - b : 1.0;
    const double gain = b > 0.0 ? 1.0 : 1.0 + b;
    return settings.m_invert != 0 ? -gain : gain;
}

void CGenerator::InitChannelFactors()
{
    m_channelFactors = {1, 1};
}

void CGenerator::SetLevel(double level)
{
    m_settings.SetLevel(level);
    m_levelSet = m_serial + 1;
    ComputeBalanceGains();
}

void CGenerator::StartFade(double seconds)
{
    const bool fadeIn = seconds >= 0.0;
    const double samples = m_settings.m_sample_rate * seconds;
    // Fades the rendering thread has taken are behind it; those it has not taken yet all reach it,
    // in order, with the next block.
    const std::uint64_t taken = m_takenSerial.load(std::memory_order_acquire);
    std::erase_if(m_fades, [taken](const CGeneratorFade& fade) { return fade.serial <= taken; });
    m_fades.push_back({m_serial + 1, static_cast<std::int64_t>(std::clamp(samples, -9.0e15, 9.0e15))});
    // The record says what was asked; a fade out sounds on the rendering thread until its end.
    m_settings.m_output_on = fadeIn ? 1 : 0;
    PublishSettings();
}

void CGenerator::RampLevel(double target, double seconds)
{
    // With the output off nothing sounds that could glide: the level stays as it was.
    if (m_settings.m_output_on == 0)
    {
        m_levelSet = m_serial + 1;
        PublishSettings();
        return;
    }
    const double samples = m_settings.m_sample_rate * seconds;
    const auto counter = static_cast<std::int64_t>(std::clamp(samples, 0.0, 9.0e15));
    if (counter <= 0 || !(m_settings.m_level > 0.0) || !(target > 0.0))
    {
        SetLevel(target);
        return;
    }
    // The record takes the target at once; the switches and the balance stay in circuit until the
    // ramp has sounded to its end (CompleteLevelRamp).
    m_rampFrom = m_settings.m_level;
    m_settings.m_level = target;
    m_rampSamples = counter;
    m_rampStart = m_serial + 1;
    PublishSettings();
}

bool CGenerator::CompleteLevelRamp()
{
    if (m_rampStart == 0 || m_rampStart <= m_levelSet ||
        m_rampEnded.load(std::memory_order_acquire) < m_rampStart)
        return false;
    // The level is set as SetLevel sets it, but a mute given during the ramp keeps the output off.
    const int outputOn = m_settings.m_output_on;
    m_settings.SetLevel(m_settings.m_level);
    m_settings.m_output_on = outputOn;
    m_levelSet = m_serial + 1;
    ComputeBalanceGains();
    return true;
}

void CGenerator::ApplySettings()
{
    PrepareAndPublish(nullptr);
}

void CGenerator::PrepareAndPublish(std::shared_ptr<CAudioFileReader> opened)
{
    CSigGen_settings& s = m_settings;
    s.ClampToValidRanges();
    HoldBalanceToMiddle();
    // Made afresh beside the one the snapshots in play share, and handed over whole.
    auto next = std::make_shared<CGeneratorPrepared>(*m_prepared);
    PrepareFilePlayback(*next, std::move(opened));
    CheckFreeFilterRate();
    PrepareVstChain();
    const double fs = s.m_sample_rate;

    const double f = (s.m_mode == kGenModeSweep) ? s.m_sweep_start : s.m_frequency;
    const double w = kTwoPi * f / fs;
    next->stepCos = std::cos(w);
    next->stepSin = std::sin(w);
    next->dutyThreshold = std::sin(std::numbers::pi / 2.0 - s.m_pulse_width * std::numbers::pi);

    if (s.m_mode == kGenModeSweep)
        PrepareSweep(*next, fs);

    m_triangleRestart = m_serial + 1;
    next->triIncrement = 4.0 * s.m_frequency / fs;

    PrepareBurst(*next, fs);
    RebuildMlsIfNeeded(*next);
    if (s.m_chirp_on != 0)
        RebuildChirps(*next);
    m_prepared = std::move(next);
    PublishSettings();
}

void CGenerator::PrepareFilePlayback(CGeneratorPrepared& next, std::shared_ptr<CAudioFileReader> opened)
{
    CSigGen_settings& s = m_settings;
    // The file is closed when the last snapshot that plays it is freed, on this thread.
    if (s.m_mode != kGenModeWaveFile)
    {
        next.reader.reset();
        return;
    }
    if (opened)
        next.reader = std::move(opened);
    if (next.reader)
        return;
    const std::string name = s.GetWavefileName();
    auto reader = std::make_shared<CAudioFileReader>();
    reader->m_dFadeInSeconds = s.m_fade_in;
    reader->m_dFadeOutSeconds = s.m_fade_out;
    reader->Open(name);
    if (!reader->IsOpen())
    {
        m_pNotifications->ShowMessage("Failed to open " + name + " file.");
        s.m_mode = kGenModeSine;
        return;
    }
    next.reader = std::move(reader);
}

bool CGenerator::PlayWaveFile(const std::string& path)
{
    auto reader = std::make_shared<CAudioFileReader>();
    reader->m_dFadeInSeconds = m_settings.m_fade_in;
    reader->m_dFadeOutSeconds = m_settings.m_fade_out;
    reader->Open(path);
    if (!reader->IsOpen())
        return false;
    m_settings.SetWavefileName(path);
    m_settings.m_mode = kGenModeWaveFile;
    PrepareAndPublish(std::move(reader));
    return true;
}

void CGenerator::PrepareSweep(CGeneratorPrepared& next, double fs)
{
    const CSigGen_settings& s = m_settings;
    m_sweepRestart = m_serial + 1;
    const double n =
        s.m_chirp_on != 0 ? static_cast<double>(s.m_chirp_length) : std::floor(fs * s.m_sweep_time);
    next.sweepLength = std::max<std::int64_t>(1, static_cast<std::int64_t>(n));
    const double fStart = s.m_sweep_start;
    const double fStop = s.m_sweep_stop;
    next.sweepStartCos = std::cos(kTwoPi * fStart / fs);
    next.sweepStartSin = std::sin(kTwoPi * fStart / fs);
    const double d = kTwoPi * (fStop - fStart) / fs / static_cast<double>(next.sweepLength);
    next.sweepChangeCos = std::cos(d);
    next.sweepChangeSin = std::sin(d);
    if (s.m_sweep_log == 0)
        return;
    const std::int64_t segments = std::min<std::int64_t>(next.sweepLength, kMaxLogSweepSegments);
    const std::int64_t length = next.sweepLength / segments;
    next.segmentCount = static_cast<int>(segments);
    next.segmentLength = length;
    const auto count = static_cast<std::size_t>(segments);
    next.segChangeCos.resize(count);
    next.segChangeSin.resize(count);
    next.segStartCos.resize(count);
    next.segStartSin.resize(count);
    const double k = std::pow(fStop / fStart, 1.0 / static_cast<double>(next.sweepLength));
    double fPrev = fStart;
    // Segment j glides linearly from the sweep's frequency at j L to that at (j + 1) L.
    for (std::size_t j = 0; j < count; ++j)
    {
        const double fi =
            fStart * std::pow(k, static_cast<double>((static_cast<std::int64_t>(j) + 1) * length));
        const double change = kTwoPi * (fi - fPrev) / fs / static_cast<double>(length);
        next.segChangeCos[j] = std::cos(change);
        next.segChangeSin[j] = std::sin(change);
        next.segStartCos[j] = std::cos(kTwoPi * fPrev / fs);
        next.segStartSin[j] = std::sin(kTwoPi * fPrev / fs);
        fPrev = fi;
    }
}

void CGenerator::PrepareBurst(CGeneratorPrepared& next, double fs)
{
    const CSigGen_settings& s = m_settings;
    // A phase never lasts less than one sample, so the burst always makes progress. The phases last
    // what the burst dialog shows, a time in its unit at the rate that plays: a unit or a rate
    // changed alone gives new lengths as a new time does.
    const std::int64_t on =
        LengthInSamples(std::trunc(TimeToSamples(s.m_burst_on_time, s.m_burst_on_unit, fs)));
    const std::int64_t off =
        LengthInSamples(std::trunc(TimeToSamples(s.m_burst_off_time, s.m_burst_off_unit, fs)));
    if (s.m_burst_on_time == next.burstOnTime && s.m_burst_off_time == next.burstOffTime &&
        on == next.burstOnLength && off == next.burstOffLength)
        return;
    next.burstOnLength = on;
    next.burstOffLength = off;
    next.burstOnTime = s.m_burst_on_time;
    next.burstOffTime = s.m_burst_off_time;
    m_burstRestart = m_serial + 1;
}

void CGenerator::RebuildMlsIfNeeded(CGeneratorPrepared& next)
{
    const int length = m_settings.m_mls_length;
    if (next.mls && length == next.mlsLength)
        return;
    // The sequence in play stays with the snapshots that hold it until the rendering thread has
    // left them.
    next.mls = std::make_shared<CMlsSequence>(length, 16, 0);
    next.mlsLength = length;
    m_mlsRestart = m_serial + 1;
}

void CGenerator::RebuildChirps(CGeneratorPrepared& next)
{
    const CSigGen_settings& s = m_settings;
    const int length = s.m_chirp_length;
    const double f1 = s.m_sweep_start / s.m_sample_rate;
    const double f2 = s.m_sweep_stop / s.m_sample_rate;
    // New tables replace those in play, which the snapshots that hold them keep until the rendering
    // thread has left them.
    auto same = [&](const auto& table)
    { return table->m_length == length && table->m_startFreq == f1 && table->m_stopFreq == f2; };
    if (!same(next.linearChirp))
        next.linearChirp = std::make_shared<CLinearChirp>(length, f1, f2);
    if (!same(next.logSweep))
        next.logSweep = std::make_shared<CLogSweep>(length, f1, f2);
}

void CGenerator::Synthesize(std::int32_t* target, int count)
{
    if (target == nullptr || count <= 0 || !TakeSnapshot())
        return;
    SynthesizeBlock(target, count);
}

void CGenerator::SynthesizeBlock(std::int32_t* target, int count)
{
    const CGeneratorSnapshot& p = *m_pPlaying;
    const CSigGen_settings& s = p.settings;
    const CGeneratorPrepared& prepared = *p.prepared;
    const int mode = s.m_mode & kGenModeWaveformBits;
    if (mode == kGenModeSweep && s.m_chirp_on != 0)
    {
        // A chirp switched on in a record that ApplySettings has not yet prepared: silence until it has.
        const CLinearChirp* linear = prepared.linearChirp.get();
        const CLogSweep* log = prepared.logSweep.get();
        const int have = s.m_chirp_type == 1 ? (linear != nullptr ? linear->m_length : 0)
                                             : (log != nullptr ? log->m_length : 0);
        if (have < s.m_chirp_length)
        {
            std::fill_n(target, count, 0);
            return;
        }
    }

    const double norm = std::hypot(m_rotCos, m_rotSin);
    if (norm > 0.0)
    {
        m_rotCos /= norm;
        m_rotSin /= norm;
    }
    else
    {
        m_rotCos = 0.0;
        m_rotSin = 1.0;
    }
    const double stepNorm = std::hypot(m_sweepStepCos, m_sweepStepSin);
    if (stepNorm > 0.0)
    {
        m_sweepStepCos /= stepNorm;
        m_sweepStepSin /= stepNorm;
    }

    const bool modulated = s.m_fm_on != 0 || s.m_am_on != 0;
    const double a = modulated ? kSynthesisFullScale : PlayingGain() * kSynthesisFullScale;

    int pos = 0;
    while (pos < count)
    {
        int chunk = count - pos;
        double amplitude = a;
        if (s.m_burst_on != 0)
        {
            if (m_burstRemaining <= 0)
            {
                if (m_burstPhase == 0)
                {
                    m_burstRemaining = std::max<std::int64_t>(1, prepared.burstOnLength);
                    if (s.m_burst_restart != 0)
                    {
                        m_rotCos = 0.0;
                        m_rotSin = 1.0;
                    }
                }
                else
                {
                    m_burstRemaining = std::max<std::int64_t>(1, prepared.burstOffLength);
                }
                m_burstPhase ^= 1;
            }
            chunk = static_cast<int>(std::min<std::int64_t>(m_burstRemaining, chunk));
            m_burstRemaining -= chunk;
            amplitude = a * (m_burstPhase != 0 ? s.m_burst_on_level : s.m_burst_off_level);
            if (s.m_burst_gate == 0)
            {
                std::fill_n(target + pos, chunk, ToSample(amplitude));
                pos += chunk;
                continue;
            }
        }
        RenderWaveform(target + pos, chunk, amplitude, mode);
        pos += chunk;
    }
    ApplyModulationAndEnvelopes(target, count);
}

void CGenerator::RenderWaveform(std::int32_t* out, int count, double amplitude, int mode)
{
    const CGeneratorSnapshot& p = *m_pPlaying;
    const CSigGen_settings& s = p.settings;
    const CGeneratorPrepared& prepared = *p.prepared;
    switch (mode)
    {
        case kGenModeSine:
        {
            double c = m_rotCos;
            double sn = m_rotSin;
            const double sc = prepared.stepCos;
            const double ss = prepared.stepSin;
            for (int i = 0; i < count; ++i)
            {
                const double nc = c * sc - sn * ss;
                sn = sn * sc + c * ss;
                c = nc;
                out[i] = ToSample(c * amplitude);
            }
            m_rotCos = c;
            m_rotSin = sn;
            break;
        }
        case kGenModeRectangular:
        {
            double c = m_rotCos;
            double sn = m_rotSin;
            const double sc = prepared.stepCos;
            const double ss = prepared.stepSin;
            const std::int32_t high = ToSample(amplitude * m_rectangularFactor);
            const std::int32_t low = ToSample(-amplitude * m_rectangularFactor);
            for (int i = 0; i < count; ++i)
            {
                const double nc = c * sc - sn * ss;
                sn = sn * sc + c * ss;
                c = nc;
                out[i] = c > prepared.dutyThreshold ? high : low;
            }
            m_rotCos = c;
            m_rotSin = sn;
            break;
        }
        case kGenModeTriangular:
        {
            // Both edges keep a finite slope: the duty cycle is held off 0 and 1 here only.
            const double duty = std::clamp(s.m_pulse_width, 1.0e-6, 1.0 - 1.0e-6);
            const double fall = (0.5 / duty) * prepared.triIncrement;
            const double rise = (0.5 / (1.0 - duty)) * prepared.triIncrement;
            double v = m_triValue;
            double slope = m_triSlope;
            for (int i = 0; i < count; ++i)
            {
                v += slope;
                if (v >= 1.0)
                {
                    slope = -fall;
                    v = 1.0 - (v - 1.0) * fall / rise;
                }
                else if (v <= -1.0)
                {
                    slope = rise;
                    v = -1.0 - (v + 1.0) * rise / fall;
                    if (v <= -1.0)
                        v = -1.0;
                }
                out[i] = ToSample(v * amplitude);
            }
            m_triValue = v;
            m_triSlope = slope;
            break;
        }
        case kGenModeWhiteNoise:
            for (int i = 0; i < count; ++i)
                out[i] = ToSample((2.0 * GetRandomUniform() - 1.0) * amplitude);
            break;
        case kGenModeMls:
        {
            const CMlsSequence* seq = prepared.mls.get();
            if (seq == nullptr || seq->m_length <= 0)
            {
                std::fill_n(out, count, 0);
                break;
            }
            // Wrap at the length of the sequence in hand, which is the settings' length once applied.
            const int length = seq->m_length;
            const double scale = amplitude * m_rectangularFactor / 32768.0;
            int index = m_mlsIndex % length;
            for (int i = 0; i < count; ++i)
            {
                out[i] = ToSample(seq->m_data[index] * scale);
                if (++index >= length)
                    index = 0;
            }
            m_mlsIndex = index;
            break;
        }
        case kGenModeSweep:
            RenderSweep(out, count, amplitude);
            break;
        case kGenModePinkNoise:
        {
            auto& b = m_pink;
            const double scale = amplitude * m_pinkFactor;
            for (int i = 0; i < count; ++i)
            {
                const float w = static_cast<float>(NextPinkNoiseRandom()) * (1.0f / 32767.0f) - 0.5f;
                b[0] = 0.99886f * b[0] + 0.0555179f * w;
                b[1] = 0.99332f * b[1] + 0.0750759f * w;
                b[2] = 0.969f * b[2] + 0.153852f * w;
                b[3] = 0.8665f * b[3] + 0.3104856f * w;
                b[4] = 0.55f * b[4] + 0.5329522f * w;
                b[5] = -0.7616f * b[5] - 0.016898f * w;
                const float pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362f * w;
                b[6] = 0.115926f * w;
                out[i] = ToSample(pink * scale);
            }
            break;
        }
        case kGenModeGaussNoise:
            for (int i = 0; i < count; ++i)
            {
                double z = CGaussRandom::Next() * kGaussDeviation;
                while (std::fabs(z) > 1.0)
                    z = CGaussRandom::Next() * kGaussDeviation;
                out[i] = ToSample(z * amplitude);
            }
            break;
        default:
            // File playback and unknown codes are not synthesised.
            std::fill_n(out, count, 0);
            break;
    }
}

void CGenerator::RenderSweep(std::int32_t* out, int count, double amplitude)
{
    const CGeneratorSnapshot& p = *m_pPlaying;
    const CSigGen_settings& s = p.settings;
    const CGeneratorPrepared& prepared = *p.prepared;
    if (s.m_chirp_on != 0)
    {
        // SynthesizeBlock has checked that the table in hand is there and long enough.
        const bool linear = s.m_chirp_type == 1;
        const float* table =
            linear ? prepared.linearChirp->m_samples.data() : prepared.logSweep->m_samples.data();
        const int have = linear ? prepared.linearChirp->m_length : prepared.logSweep->m_length;
        const int length = std::min(s.m_chirp_length, have);
        if (length <= 0)
        {
            std::fill_n(out, count, 0);
            return;
        }
        int index = m_chirpIndex < length ? m_chirpIndex : 0;
        for (int i = 0; i < count; ++i)
        {
            out[i] = ToSample(table[index] * amplitude);
            if (++index >= length)
                index = 0;
        }
        m_chirpIndex = index;
        return;
    }
    const bool logarithmic = s.m_sweep_log != 0;
    double c = m_rotCos;
    double sn = m_rotSin;
    double sc = m_sweepStepCos;
    double ss = m_sweepStepSin;
    double dc = prepared.sweepChangeCos;
    double ds = prepared.sweepChangeSin;
    const int segments = std::max(1, prepared.segmentCount);
    if (logarithmic && m_segmentIndex >= segments)
        m_segmentIndex = segments - 1;
    for (int i = 0; i < count; ++i)
    {
        const double nc = c * sc - sn * ss;
        sn = sn * sc + c * ss;
        c = nc;
        out[i] = ToSample(c * amplitude);
        if (logarithmic && !prepared.segChangeCos.empty())
        {
            dc = prepared.segChangeCos[m_segmentIndex];
            ds = prepared.segChangeSin[m_segmentIndex];
            // Past the last segment (a length that is no multiple of the segment count) the sweep
            // goes on with the last segment's glide until it restarts.
            if (++m_segmentCounter >= prepared.segmentLength && m_segmentIndex + 1 < segments)
            {
                m_segmentCounter = 0;
                ++m_segmentIndex;
                sc = prepared.segStartCos[m_segmentIndex];
                ss = prepared.segStartSin[m_segmentIndex];
            }
        }
        const double nsc = sc * dc - ss * ds;
        ss = ss * dc + sc * ds;
        sc = nsc;
        if (++m_sweepCounter >= prepared.sweepLength)
        {
            sc = prepared.sweepStartCos;
            ss = prepared.sweepStartSin;
            m_segmentIndex = 0;
            m_segmentCounter = 0;
            c = 0.0;
            sn = 1.0;
            m_sweepCounter = 0;
        }
    }
    m_rotCos = c;
    m_rotSin = sn;
    m_sweepStepCos = sc;
    m_sweepStepSin = ss;
}

double CGenerator::PlayingGain() const
{
    // A fade out sounds until its end although the record already says off.
    const bool on = m_pPlaying->settings.m_output_on != 0 || m_fadeCounter < 0;
    return on ? m_pPlaying->outputGain : 0.0;
}

void CGenerator::ApplyModulationAndEnvelopes(std::int32_t* out, int count)
{
    const CSigGen_settings& s = m_pPlaying->settings;
    const double fs = s.m_sample_rate;
    const double fullScale = kSynthesisFullScale;

    if (s.m_fm_on == 0 && s.m_dc_offset != 0.0)
    {
        const double offset = s.m_dc_offset * fullScale;
        for (int i = 0; i < count; ++i)
            out[i] = ToSample(out[i] + offset);
    }

    if (s.m_am_on != 0)
    {
        const double g = PlayingGain() * fullScale;
        const double m = s.m_am_depth / fullScale;
        const double w = kTwoPi * s.m_am_frequency / fs;
        for (int i = 0; i < count; ++i)
            out[i] = ToSample(std::cos(w * i + m_amPhase) * (out[i] * m + 1.0) * g * 0.5);
        m_amPhase += w * count;
        m_amPhase -= kTwoPi * std::floor(m_amPhase / kTwoPi);
    }

    if (s.m_fm_on != 0)
    {
        const double g = PlayingGain() * fullScale;
        const double k = kTwoPi * s.m_fm_deviation / fs / fullScale;
        const double offset = s.m_dc_offset * fullScale;
        double phase = m_fmPhase;
        for (int i = 0; i < count; ++i)
        {
            phase += (out[i] + offset) * k;
            out[i] = ToSample(std::cos(phase) * g);
        }
        m_fmPhase = phase - kTwoPi * std::trunc(phase / kTwoPi);
    }

    if (m_fadeCounter != 0)
    {
        int i = 0;
        if (m_fadeCounter > 0)
        {
            for (; i < count && m_fadeCounter > 0; ++i)
            {
                out[i] = ToSample(out[i] * (1.0 - m_fadeGain));
                m_fadeGain *= m_fadeFactor;
                --m_fadeCounter;
            }
            if (m_fadeCounter == 0)
                m_fadeGain = 1.0;
        }
        else
        {
            for (; i < count && m_fadeCounter < 0; ++i)
            {
                out[i] = ToSample(out[i] * m_fadeGain);
                m_fadeGain *= m_fadeFactor;
                ++m_fadeCounter;
            }
            if (m_fadeCounter == 0)
            {
                m_fadeGain = 1.0;
                std::fill(out + i, out + count, 0);
            }
        }
    }

    if (m_rampCounter > 0)
    {
        for (int i = 0; i < count && m_rampCounter > 0; ++i)
        {
            out[i] = ToSample(out[i] * m_rampGain);
            m_rampGain *= m_rampFactor;
            --m_rampCounter;
        }
        if (m_rampCounter == 0)
        {
            m_rampGain = 1.0;
            m_rampEnded.store(m_playingRamp, std::memory_order_release);
        }
    }
}
