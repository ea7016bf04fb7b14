// The sample-rate converter of the intake beside libsoxr (medium quality, one thread), which is
// linked into this benchmark only, as a yardstick:
//  - Speed/...: output samples per second on one core (items processed = output samples), fed a
//    noise-plus-tones signal in blocks of 1024 inputs, at the ratios the engine meets. Below a ratio
//    of one our kernel is stretched to the lower rate and reaches over more inputs per output.
//  - Alias/...: converting down, full-scale tones above the output's Nyquist frequency up to the
//    input's, in steps of 1/80 of the output rate; each comes out only as an alias folded into the
//    band. Counters, in dB re the tone after the start-up (the alias rejection is their negative):
//    fold_below_0.45 the loudest output of the tones from 0.55 of the output rate, whose aliases land
//    at or below 0.45 of it (at 44.1/48 there is no such tone below the input's Nyquist frequency);
//    fold_0.45_to_0.5 the loudest of the tones from 0.5125 to 0.55, the kernel's transition.
//    The time of these runs means nothing.
#include "engine/SampleRateConverter.h"

#include <benchmark/benchmark.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace
{

constexpr int kBlock = 1024;
constexpr double kInputRate = 48000.0;

// One converter under a common face: Convert(in, n, out) returns the outputs written.
class Ours
{
public:
    explicit Ours(double ratio) { m_converter.m_dRatio = ratio; }
    int MaxOutput(int n) const { return m_converter.MaxOutput(n); }
    int Convert(const float* in, int n, float* out) { return m_converter.Process(in, n, out); }

private:
    CSampleRateConverter m_converter;
};

struct SoxrDelete
{
    void operator()(soxr_t s) const { soxr_delete(s); }
};

class Soxr
{
public:
    explicit Soxr(double ratio) : m_ratio(ratio)
    {
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_MQ, 0);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_error_t error = nullptr;
        m_soxr.reset(soxr_create(kInputRate, kInputRate * ratio, 1, &error, &io, &quality, &runtime));
        if (error != nullptr)
            m_soxr.reset();
    }
    bool Valid() const { return m_soxr != nullptr; }
    int MaxOutput(int n) const { return static_cast<int>(std::ceil(n * m_ratio)) + 64; }
    int Convert(const float* in, int n, float* out)
    {
        std::size_t used = 0, written = 0;
        soxr_process(m_soxr.get(), in, static_cast<std::size_t>(n), &used, out,
                     static_cast<std::size_t>(MaxOutput(n)), &written);
        return static_cast<int>(written);
    }

private:
    double m_ratio;
    std::unique_ptr<struct soxr, SoxrDelete> m_soxr;
};

// White noise at -20 dB with three tones, different in every block.
std::vector<float> RealisticSignal(int n)
{
    std::vector<float> x(n);
    std::mt19937 generator(3);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    for (int i = 0; i < n; ++i)
        x[i] = noise(generator) + 0.3f * static_cast<float>(std::sin(0.031 * i)) +
               0.2f * static_cast<float>(std::sin(0.77 * i)) + 0.1f * static_cast<float>(std::sin(2.3 * i));
    return x;
}

template <class Converter>
void Speed(benchmark::State& state, double ratio)
{
    Converter converter(ratio);
    constexpr int kBlocks = 64;
    const std::vector<float> signal = RealisticSignal(kBlock * kBlocks);
    std::vector<float> out(converter.MaxOutput(kBlock));
    std::int64_t produced = 0;
    int block = 0;
    for (auto _ : state)
    {
        produced += converter.Convert(signal.data() + kBlock * block, kBlock, out.data());
        block = (block + 1) % kBlocks;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(produced);
}

// Output level in dB re a full-scale sine of a full-scale tone at `fraction` of the output rate.
template <class Converter>
double ToneLevelDb(double ratio, double fraction)
{
    Converter converter(ratio);
    const double f = fraction * ratio;  // cycles per input sample
    std::vector<float> in(kBlock), out(converter.MaxOutput(kBlock));
    double power = 0.0;
    long long count = 0, index = 0, outputs = 0;
    for (int b = 0; b < 48; ++b)
    {
        for (float& v : in)
            v = static_cast<float>(std::sin(2.0 * std::numbers::pi * f * static_cast<double>(index++)));
        const int written = converter.Convert(in.data(), kBlock, out.data());
        for (int i = 0; i < written; ++i, ++outputs)
        {
            // After the start-up of both converters (libsoxr's filter is some hundred samples long).
            if (outputs >= 4096)
            {
                power += static_cast<double>(out[i]) * out[i];
                ++count;
            }
        }
    }
    return 10.0 * std::log10(std::max(power / std::max(count, 1LL) / 0.5, 1e-30));
}

template <class Converter>
void Alias(benchmark::State& state, double ratio)
{
    double low = -300.0, high = -300.0;
    bool any = false;
    for (auto _ : state)
    {
        // Up to just below the input's Nyquist frequency, 0.5 / ratio of the output rate.
        for (int step = 41; step * ratio / 80.0 < 0.499; ++step)
        {
            const double fraction = step / 80.0;
            const double level = ToneLevelDb<Converter>(ratio, fraction);
            if (step >= 44)
            {
                low = std::max(low, level);
                any = true;
            }
            else
            {
                high = std::max(high, level);
            }
        }
    }
    if (any)
        state.counters["fold_below_0.45"] = low;
    state.counters["fold_0.45_to_0.5"] = high;
}

template <class Converter>
void Register(const char* who)
{
    const std::string name(who);
    for (const double ratio : {0.5, 44100.0 / 48000.0, 1.0001, 48000.0 / 44100.0, 2.0})
        benchmark::RegisterBenchmark(("Speed/" + name + "/ratio:" + std::to_string(ratio)).c_str(),
                                     Speed<Converter>, ratio);
    for (const double ratio : {0.5, 44100.0 / 48000.0})
        benchmark::RegisterBenchmark(("Alias/" + name + "/ratio:" + std::to_string(ratio)).c_str(),
                                     Alias<Converter>, ratio)
            ->Iterations(1);
}

}  // namespace

int main(int argc, char** argv)
{
    Register<Ours>("ours");
    if (Soxr(1.0001).Valid())
        Register<Soxr>("soxr-mq");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
