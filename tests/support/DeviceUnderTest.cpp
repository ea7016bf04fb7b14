/*
 * Builds audio processing steps as closures over blocks of samples and routes blocks through them
 * to produce the inputs a measurement sees. Stages with memory keep it behind a shared pointer, so
 * copies of one stage advance the same state. Process walks the inputs in ascending order, copies
 * each source into its target and runs the stage in place there, which is why a stage must read a
 * sample before it overwrites it. Long impulse responses go through FFTW, with planning and plan
 * destruction under one process-wide lock.
 */
#include "tests/support/DeviceUnderTest.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

namespace testsupport
{

namespace
{

constexpr double kPi = 3.14159265358979323846;

// Planning is not thread-safe in FFTW; executing a plan is.
std::mutex& PlanLock()
{
    static std::mutex lock;
    return lock;
}

// The partitioned convolution: taps [0, P) directly, every further partition of P taps through
// transforms of 2P. A completed input partition q-1 holds everything the tail needs for the
// output partition q, so the output never waits.
class PartitionedFir
{
public:
    // Sets both the number of direct taps and the block length of the transforms. The two must
    // agree: the tail's result for a block is ready only once the block before it is complete, so
    // the first P taps have to be computed directly.
    static constexpr int kPartition = 512;

    explicit PartitionedFir(std::vector<double> response) : m_head(std::move(response))
    {
        // An empty response becomes a single zero tap, so the filter gives silence.
        if (m_head.empty())
            m_head.push_back(0.0);
        const int P = kPartition;
        std::vector<double> tail;
        if (static_cast<int>(m_head.size()) > P)
        {
            tail.assign(m_head.begin() + P, m_head.end());
            m_head.resize(P);
        }
        m_history.assign(static_cast<std::size_t>(P), 0.0);
        // Rounded up, with the last partition padded by zeros: 1200 taps leave a tail of 688, and
        // (688 + 511) / 512 gives 2 partitions. A response of at most 512 taps has no tail; the
        // plans then stay null and Next uses the direct sum alone.
        const int parts = (static_cast<int>(tail.size()) + P - 1) / P;
        if (parts == 0)
            return;
        m_time.assign(2 * static_cast<std::size_t>(P), 0.0);
        m_spectrum = fftw_alloc_complex(static_cast<std::size_t>(P) + 1);
        {
            std::lock_guard guard(PlanLock());
            // Both plans keep the addresses of m_time and m_spectrum, so m_time must never be
            // resized or swapped after this point.
            m_forward = fftw_plan_dft_r2c_1d(2 * P, m_time.data(), m_spectrum, FFTW_ESTIMATE);
            m_inverse = fftw_plan_dft_c2r_1d(2 * P, m_spectrum, m_time.data(), FFTW_ESTIMATE);
        }
        const std::size_t bins = static_cast<std::size_t>(P) + 1;
        m_parts.assign(static_cast<std::size_t>(parts), std::vector<std::complex<double>>(bins));
        for (int j = 0; j < parts; ++j)
        {
            // The upper half stays zero for each partition. That padding confines the wrap-around
            // of the circular convolution to the first half of the inverse transform.
            std::fill(m_time.begin(), m_time.end(), 0.0);
            for (int k = 0; k < P && j * P + k < static_cast<int>(tail.size()); ++k)
                m_time[static_cast<std::size_t>(k)] = tail[static_cast<std::size_t>(j * P + k)];
            fftw_execute(m_forward);
            for (std::size_t b = 0; b < bins; ++b)
                m_parts[static_cast<std::size_t>(j)][b] = {m_spectrum[b][0], m_spectrum[b][1]};
        }
        m_inputs.assign(static_cast<std::size_t>(parts), std::vector<std::complex<double>>(bins));
        m_previous.assign(static_cast<std::size_t>(P), 0.0);
        m_current.assign(static_cast<std::size_t>(P), 0.0);
        m_tailOut.assign(static_cast<std::size_t>(P), 0.0);
    }
    ~PartitionedFir()
    {
        std::lock_guard guard(PlanLock());
        if (m_forward)
            fftw_destroy_plan(m_forward);
        if (m_inverse)
            fftw_destroy_plan(m_inverse);
        if (m_spectrum)
            fftw_free(m_spectrum);
    }
    // The object owns raw FFTW plans and a buffer that the plans point into; a copy would free
    // them twice.
    PartitionedFir(const PartitionedFir&) = delete;
    PartitionedFir& operator=(const PartitionedFir&) = delete;

    // Takes one sample and returns the output for that same sample: the direct taps over the ring
    // of the last P inputs, plus the tail value computed when the previous block was completed.
    float Next(float sample)
    {
        const int P = kPartition;
        m_history[static_cast<std::size_t>(m_at)] = sample;
        double y = 0.0;
        const int taps = static_cast<int>(m_head.size());
        for (int k = 0; k < taps; ++k)
            y +=
                m_head[static_cast<std::size_t>(k)] * m_history[static_cast<std::size_t>((m_at - k + P) % P)];
        if (!m_parts.empty())
        {
            // Read before m_filled advances, because CompletePartition overwrites m_tailOut with
            // the values for the next block. Until the first block is complete these values are
            // zero.
            y += m_tailOut[static_cast<std::size_t>(m_filled)];
            m_current[static_cast<std::size_t>(m_filled)] = sample;
            if (++m_filled == P)
                CompletePartition();
        }
        m_at = (m_at + 1) % P;
        return static_cast<float>(y);
    }

private:
    // Overlap-save step, run once per P samples: transforms the last two input blocks, multiplies
    // the stored input spectra by the tail partitions and leaves the tail's share of the next P
    // outputs in m_tailOut.
    void CompletePartition()
    {
        const int P = kPartition;
        m_filled = 0;
        // The spectrum of the last two input partitions enters the delay line.
        std::copy(m_previous.begin(), m_previous.end(), m_time.begin());
        std::copy(m_current.begin(), m_current.end(), m_time.begin() + P);
        fftw_execute(m_forward);
        m_newest = (m_newest + 1) % static_cast<int>(m_inputs.size());
        auto& slot = m_inputs[static_cast<std::size_t>(m_newest)];
        const std::size_t bins = static_cast<std::size_t>(P) + 1;
        for (std::size_t b = 0; b < bins; ++b)
            slot[b] = {m_spectrum[b][0], m_spectrum[b][1]};
        // The block just completed becomes the older half of the next transform. The old values
        // now in m_current are all overwritten before they are used again.
        std::swap(m_previous, m_current);
        // The next output partition: partition j of the tail times the input j partitions ago.
        std::vector<std::complex<double>> sum(bins);
        const int count = static_cast<int>(m_parts.size());
        for (int j = 0; j < count; ++j)
        {
            // Steps back through the ring of input spectra; with 3 partitions, m_newest 0 and j 1
            // this picks slot (0 - 1 + 3) % 3 = 2.
            const auto& x = m_inputs[static_cast<std::size_t>((m_newest - j + count) % count)];
            const auto& h = m_parts[static_cast<std::size_t>(j)];
            for (std::size_t b = 0; b < bins; ++b)
                sum[b] += x[b] * h[b];
        }
        for (std::size_t b = 0; b < bins; ++b)
        {
            m_spectrum[b][0] = sum[b].real();
            m_spectrum[b][1] = sum[b].imag();
        }
        // The complex-to-real transform destroys its input, so m_spectrum holds nothing usable
        // afterwards; the input spectrum was copied to its slot earlier.
        fftw_execute(m_inverse);
        // Only the second half is free of wrap-around. FFTW does not normalise, hence the division
        // by the transform length of 1024.
        for (int i = 0; i < P; ++i)
            m_tailOut[static_cast<std::size_t>(i)] = m_time[static_cast<std::size_t>(P + i)] / (2.0 * P);
    }

    std::vector<double> m_head;
    // Ring of the last P inputs; m_at is the slot the next sample goes to.
    std::vector<double> m_history;
    int m_at = 0;
    std::vector<std::vector<std::complex<double>>> m_parts;
    // Ring with one input spectrum per tail partition, the latest at m_newest.
    std::vector<std::vector<std::complex<double>>> m_inputs;
    int m_newest = 0;
    std::vector<double> m_previous, m_current, m_tailOut, m_time;
    int m_filled = 0;
    fftw_complex* m_spectrum = nullptr;
    fftw_plan m_forward = nullptr;
    fftw_plan m_inverse = nullptr;
};

}  // namespace

void ChangeableGain::SetDb(double db)
{
    // Amplitude decibels: -6 dB becomes a factor of about 0.501.
    Set(std::pow(10.0, db / 20.0));
}

void SignalInjector::Play(std::vector<float> samples)
{
    // A new signal replaces whatever is left of the previous one and starts from its first sample.
    std::lock_guard guard(m_lock);
    m_queued = std::move(samples);
    m_at = 0;
}

void SignalInjector::AddTo(float* x, int frames)
{
    std::lock_guard guard(m_lock);
    // Playback continues across blocks through m_at; once the queue is used up, blocks pass
    // unchanged until the next Play.
    for (int n = 0; n < frames && m_at < m_queued.size(); ++n)
        x[n] += m_queued[m_at++];
}

DutStage InjectStage(std::shared_ptr<SignalInjector> injector)
{
    return [injector](const float* in, float* out, int frames)
    {
        if (in != out)
            std::copy(in, in + frames, out);
        injector->AddTo(out, frames);
    };
}

DutStage FirStage(std::vector<double> response)
{
    // std::function needs a copyable callable and the filter is not copyable, so the closure holds
    // it by shared pointer.
    auto fir = std::make_shared<PartitionedFir>(std::move(response));
    return [fir](const float* in, float* out, int frames)
    {
        for (int n = 0; n < frames; ++n)
            out[n] = fir->Next(in[n]);
    };
}

DutStage BiquadStage(double b0, double b1, double b2, double a1, double a2)
{
    struct State
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };
    auto s = std::make_shared<State>();
    return [=](const float* in, float* out, int frames)
    {
        for (int n = 0; n < frames; ++n)
        {
            const double x = in[n];
            const double y = b0 * x + b1 * s->x1 + b2 * s->x2 - a1 * s->y1 - a2 * s->y2;
            s->x2 = s->x1;
            s->x1 = x;
            s->y2 = s->y1;
            s->y1 = y;
            out[n] = static_cast<float>(y);
        }
    };
}

DutStage HighPassStage(double cornerHz, double sampleRate)
{
    // The corner must lie below half the sample rate, where the tangent grows without bound. For
    // 100 Hz at 48000 Hz, k is about 0.00655 and norm about 0.9908. The feed-forward coefficients
    // sum to zero, which blocks DC.
    const double k = std::tan(kPi * cornerHz / sampleRate);
    const double q = 1.0 / std::sqrt(2.0);
    const double norm = 1.0 / (1.0 + k / q + k * k);
    return BiquadStage(norm, -2.0 * norm, norm, 2.0 * (k * k - 1.0) * norm, (1.0 - k / q + k * k) * norm);
}

DutStage SecondHarmonicStage(double ratio, double amplitude)
{
    // The square of a sine has a mean, which the constant term cancels only at the given peak.
    // With amplitude 0.5 and ratio 0.01, an input of 0.5 gives 0.495 and an input of 0 gives
    // 0.005. The amplitude must not be zero.
    return [=](const float* in, float* out, int frames)
    {
        for (int n = 0; n < frames; ++n)
        {
            const double x = in[n];
            out[n] = static_cast<float>(x - ratio * (2.0 * x * x / amplitude - amplitude));
        }
    };
}

DutStage HarmonicsStage(double amplitude, std::vector<double> ratios)
{
    return [=](const float* in, float* out, int frames)
    {
        for (int n = 0; n < frames; ++n)
        {
            // T(k)(cos t) = cos(k t): T(k+1) = 2 u T(k) - T(k-1).
            const double u = in[n] / amplitude;
            double previous = 1.0;
            double current = u;
            double y = u;
            for (const double ratio : ratios)
            {
                // The first pass yields T(2), so ratios[0] scales the second harmonic. At u = 1
                // every polynomial is 1: amplitude 0.5 with ratios 0.1 and 0.05 gives 0.5 * 1.15 =
                // 0.575.
                const double next = 2.0 * u * current - previous;
                previous = current;
                current = next;
                y += ratio * current;
            }
            out[n] = static_cast<float>(amplitude * y);
        }
    };
}

DutStage GainStage(double gain)
{
    return GainStage(std::make_shared<ChangeableGain>(gain));
}

DutStage GainStage(std::shared_ptr<ChangeableGain> gain)
{
    return [gain](const float* in, float* out, int frames)
    {
        // Read once per block, so a change made meanwhile takes effect as a step at the next
        // block.
        const double g = gain->Get();
        for (int n = 0; n < frames; ++n)
            out[n] = static_cast<float>(g * in[n]);
    };
}

void PeakWatch::Raise(double peak)
{
    double known = m_peak.load();
    // A failed exchange reloads known, so the loop ends as soon as the stored peak is at least as
    // high.
    while (peak > known && !m_peak.compare_exchange_weak(known, peak))
    {
    }
}

double PeakWatch::Db() const
{
    // Minus infinity while the peak is still 0.
    return 20.0 * std::log10(Get());
}

DutStage PeakStage(std::shared_ptr<PeakWatch> watch)
{
    return [watch](const float* in, float* out, int frames)
    {
        double highest = 0.0;
        for (int n = 0; n < frames; ++n)
        {
            highest = std::max(highest, std::fabs(static_cast<double>(in[n])));
            out[n] = in[n];
        }
        // One update per block keeps the atomic out of the sample loop.
        watch->Raise(highest);
    };
}

DutStage DelayStage(int frames)
{
    // The length of the ring is the delay. The oldest sample is read and its slot refilled, so a
    // delay of 2 turns 1, 2, 3 into 0, 0, 1. Zero or negative delays pass the signal through.
    auto line = std::make_shared<std::vector<float>>(static_cast<std::size_t>(std::max(frames, 0)), 0.0f);
    auto at = std::make_shared<std::size_t>(0);
    return [line, at](const float* in, float* out, int count)
    {
        for (int n = 0; n < count; ++n)
        {
            const float x = in[n];
            if (line->empty())
            {
                out[n] = x;
                continue;
            }
            out[n] = (*line)[*at];
            (*line)[*at] = x;
            *at = (*at + 1) % line->size();
        }
    };
}

DutStage NoiseStage(double rms, unsigned seed)
{
    auto random = std::make_shared<std::mt19937>(seed);
    return [random, rms](const float* in, float* out, int frames)
    {
        // The generator continues from block to block, but the distribution starts afresh and
        // drops any value it held back, so the noise sequence can depend on the block lengths. The
        // rms must be above zero.
        std::normal_distribution<double> noise(0.0, rms);
        for (int n = 0; n < frames; ++n)
            out[n] = static_cast<float>(in[n] + noise(*random));
    };
}

DutStage Chain(std::vector<DutStage> stages)
{
    return [stages = std::move(stages)](const float* in, float* out, int frames)
    {
        // All stages then work in place on out; an empty list is a plain copy.
        if (in != out)
            std::copy(in, in + frames, out);
        for (const DutStage& stage : stages)
            stage(out, out, frames);
    };
}

std::vector<double> RoomResponse(double t60, double sampleRate, double length, double direct, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    // At least two samples, so that one noise sample remains even when a direct sound takes the
    // first.
    const auto count = static_cast<std::size_t>(std::max(2.0, std::round(length * sampleRate)));
    std::vector<double> h(count);
    // Amplitude falls 60 dB in t60: exp(-3 ln 10 t / t60). With a direct sound the diffuse part
    // starts one sample after it.
    const double decay = 3.0 * std::log(10.0) / (t60 * sampleRate);
    const std::size_t first = direct > 0.0 ? 1 : 0;
    double energy = 0.0;
    for (std::size_t n = first; n < count; ++n)
    {
        h[n] = noise(random) * std::exp(-decay * static_cast<double>(n));
        energy += h[n] * h[n];
    }
    for (double& v : h)
        v /= std::sqrt(energy);
    // Set after the scaling, so that the noise keeps energy 1 and the direct sound adds exactly
    // its own.
    if (first == 1)
        h[0] = std::sqrt(direct);
    return h;
}

void CDeviceUnderTest::SetInput(int input, DutSource source, DutStage stage)
{
    std::lock_guard guard(m_lock);
    if (input < 0)
        return;
    // Inputs skipped over get a route with an empty stage, which Process treats as not set.
    if (static_cast<int>(m_routes.size()) <= input)
        m_routes.resize(static_cast<std::size_t>(input) + 1);
    m_routes[static_cast<std::size_t>(input)] = {source, std::move(stage)};
}

void CDeviceUnderTest::Process(const std::vector<std::vector<float>>& outputs,
                               std::vector<std::vector<float>>& inputs, int inputCount, int frames)
{
    // Held for the whole block, so SetInput waits for the block to end, and a stage must not call
    // SetInput on its own device.
    std::lock_guard guard(m_lock);
    inputs.resize(static_cast<std::size_t>(std::max(inputCount, 0)));
    for (int i = 0; i < inputCount; ++i)
    {
        std::vector<float>& target = inputs[static_cast<std::size_t>(i)];
        // Silence is the default: it stays when the source does not exist, is not a lower input,
        // or holds fewer samples than asked for.
        target.assign(static_cast<std::size_t>(frames), 0.0f);
        const Route* route =
            i < static_cast<int>(m_routes.size()) ? &m_routes[static_cast<std::size_t>(i)] : nullptr;
        // Without a stage the route's source is ignored too.
        const DutSource source = route && route->stage ? route->source : FromOutput(i);
        const std::vector<float>* from = nullptr;
        if (source.fromInput && source.index >= 0 && source.index < i)
            from = &inputs[static_cast<std::size_t>(source.index)];
        else if (!source.fromInput && source.index >= 0 && source.index < static_cast<int>(outputs.size()))
            from = &outputs[static_cast<std::size_t>(source.index)];
        if (from && static_cast<int>(from->size()) >= frames)
            std::copy(from->begin(), from->begin() + frames, target.begin());
        // Runs on silence as well, so noise and the tails of filters continue.
        if (route && route->stage)
            route->stage(target.data(), target.data(), frames);
    }
}

}  // namespace testsupport
