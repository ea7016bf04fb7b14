// The sample-rate converter of the intake beside libsoxr (medium quality, one thread), which is
// linked into this benchmark only, as a yardstick:
//  - Speed/...: output samples per second on one core (items processed = output samples), fed a
//    noise-plus-tones signal in blocks of 1024 inputs, at the ratios the engine meets. Below a ratio
//    of 1.06 (except at exactly one) our kernel is stretched and reaches over more inputs per output.
//  - Alias/...: full-scale tones across the input's band, chosen in closed form so that one of
//    their components that the ideal converter would not show (the tone above the output's Nyquist
//    frequency, or an image at the input's rate minus or plus the tone) lands at a given place.
//    Each place is read by a windowed DFT of the output after the start-up (tests/support). Counters,
//    in dB re the tone (the alias rejection is their negative), the loudest over the tones:
//    fold_below_0.45 for places at 0.05, 0.1, ... 0.45 of the lower rate;
//    fold_0.45_to_0.5 for places at 0.46 to 0.49 of it, the kernel's transition.
//    The time of these runs means nothing.
#include "engine/SampleRateConverter.h"

#include "tests/support/ResampledAliases.h"
#include "tests/support/SineLevels.h"

#include <benchmark/benchmark.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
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

// The outputs of a full-scale tone at f (cycles per input sample) after the start-up of both
// converters (libsoxr's filter is some hundred samples long).
template <class Converter>
std::vector<float> ToneOutput(double ratio, double f, std::size_t length)
{
    constexpr std::size_t kStartUp = 4096;
    Converter converter(ratio);
    std::vector<float> in(kBlock), out(converter.MaxOutput(kBlock)), kept;
    long long index = 0, outputs = 0;
    while (kept.size() < length)
    {
        for (float& v : in)
            v = static_cast<float>(std::sin(2.0 * std::numbers::pi * f * static_cast<double>(index++)));
        const int written = converter.Convert(in.data(), kBlock, out.data());
        for (int i = 0; i < written && kept.size() < length; ++i, ++outputs)
            if (outputs >= static_cast<long long>(kStartUp))
                kept.push_back(out[i]);
    }
    return kept;
}

// The loudest alias, in dB re the tone, of the tones whose aliases land at the given places (as
// fractions of the lower rate).
template <class Converter>
double LoudestAliasDb(double ratio, std::size_t length, std::initializer_list<double> places)
{
    const double lower = std::min(1.0, ratio);
    double loudest = -300.0;
    for (const double place : places)
        for (const testsupport::AliasingTone& t :
             testsupport::TonesLandingAt(ratio, place * lower / ratio, 20.0 / static_cast<double>(length)))
        {
            const std::vector<float> out = ToneOutput<Converter>(ratio, t.tone, length);
            loudest = std::max(loudest, testsupport::SineLevels(out).Db(t.alias));
        }
    return loudest;
}

template <class Converter>
void Alias(benchmark::State& state, double ratio)
{
    // Close to one an image lands a few hertz from its tone: a longer stretch tells them apart.
    const std::size_t length = std::fabs(ratio - 1.0) < 0.01 ? 262144 : 32768;
    double low = -300.0, high = -300.0;
    for (auto _ : state)
    {
        low = LoudestAliasDb<Converter>(ratio, length, {0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45});
        high = LoudestAliasDb<Converter>(ratio, length, {0.46, 0.47, 0.48, 0.49});
    }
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
    for (const double ratio : {0.5, 44100.0 / 48000.0, 1.0001})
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
