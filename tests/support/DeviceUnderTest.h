// A device under test for end-to-end measurements: what the generator's outputs play comes back
// as the measured inputs through a processing of the test's choosing, sample for sample, with no
// block ever lost.
//
// How to use it:
//   testsupport::CDeviceUnderTest dut(48000.0);
//   dut.SetInput(0, testsupport::FromOutput(0),
//                testsupport::Chain({testsupport::FirStage(roomResponse), testsupport::NoiseStage(1e-4)}));
//   dut.SetInput(1, testsupport::FromInput(0), testsupport::HighPassStage(100.0, 48000.0));
//   auto angle = std::make_shared<testsupport::ChangeableGain>();
//   dut.SetInput(2, testsupport::FromOutput(0), testsupport::GainStage(angle));
//   angle->SetDb(-6.0);  // at any time, also while a measurement runs
// An input that was given nothing carries its output of the same number unchanged (silence when
// there is no such output). A source FromInput(k) reads input k after its own processing; k must
// be lower than the input it feeds. Stages keep their state from block to block: give each input
// its own stages (a stage is not shared between two inputs).
//
// CLoopbackInput (LoopbackInput.h) plays the engine's generators through such a device at the
// pace of real time; LiveMeasurementFixture.h runs a measurement window on it.
//
// Threads: SetInput before the device runs (or while it is paused); Process on one thread at a
// time; ChangeableGain from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace testsupport
{

// One stateful processing: writes `frames` samples of out from as many of in (in and out may be
// the same array).
using DutStage = std::function<void(const float* in, float* out, int frames)>;

// Where an input's signal comes from before its stage.
struct DutSource
{
    bool fromInput = false;
    int index = 0;
};
inline DutSource FromOutput(int output)
{
    return {false, output};
}
inline DutSource FromInput(int input)
{
    return {true, input};
}

// A gain the test changes while the device runs (a turntable's angle, a level step).
class ChangeableGain
{
public:
    explicit ChangeableGain(double gain = 1.0) : m_gain(gain) {}
    void Set(double gain) { m_gain.store(gain); }
    void SetDb(double db);
    double Get() const { return m_gain.load(); }

private:
    std::atomic<double> m_gain;
};

// A signal the test plays into the device at a moment of its choosing (a bang, a click): the
// stage adds it to its input from its next block on.
class SignalInjector
{
public:
    void Play(std::vector<float> samples);
    // Adds what is queued to `frames` samples of x.
    void AddTo(float* x, int frames);

private:
    std::mutex m_lock;
    std::vector<float> m_queued;
    std::size_t m_at = 0;
};
DutStage InjectStage(std::shared_ptr<SignalInjector> injector);

// The highest absolute sample a stage has passed since the test last reset it, read from any
// thread (the output's level as the device hears it).
class PeakWatch
{
public:
    // Raised only: a reset to 0 is never written over by an older block's peak.
    void Raise(double peak);
    void Reset() { m_peak.store(0.0); }
    double Get() const { return m_peak.load(); }
    double Db() const;

private:
    std::atomic<double> m_peak{0.0};
};
// Passes its input unchanged and raises the watch with its peak.
DutStage PeakStage(std::shared_ptr<PeakWatch> watch);

// The convolution with an impulse response of any length (the first taps directly, the rest by a
// uniformly partitioned transform: no latency beyond the response's own).
DutStage FirStage(std::vector<double> response);
// y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2].
DutStage BiquadStage(double b0, double b1, double b2, double a1, double a2);
// The second-order Butterworth high pass (Q = 1/sqrt 2) by the bilinear transform with prewarping.
DutStage HighPassStage(double cornerHz, double sampleRate);
// A sine of peak `amplitude` comes out with its second harmonic at `ratio` of its peak, without a
// DC offset: y = x - ratio (2 x^2 / amplitude - amplitude).
DutStage SecondHarmonicStage(double ratio, double amplitude);
// A sine of peak `amplitude` comes out with its harmonics 2, 3, ... at the peaks ratios[0],
// ratios[1], ... of its own (in phase with it), without a DC offset: the Chebyshev polynomials of
// x / amplitude.
DutStage HarmonicsStage(double amplitude, std::vector<double> ratios);
DutStage GainStage(double gain);
DutStage GainStage(std::shared_ptr<ChangeableGain> gain);
DutStage DelayStage(int frames);
// Adds Gaussian noise of the RMS value.
DutStage NoiseStage(double rms, unsigned seed = 1);
// The stages one after the other.
DutStage Chain(std::vector<DutStage> stages);

// A synthetic room impulse response: a direct sound at sample 0 followed by Gaussian noise under an
// exponential decay whose energy falls 60 dB in t60 (s), cut at `length` s. The reverberant part
// has the energy (sum of squares) 1 and an energy decay of exp(-6 ln 10 t / t60) in every band; the
// direct sound has the energy `direct`. Reproducible by its seed.
std::vector<double> RoomResponse(double t60, double sampleRate, double length, double direct = 0.0,
                                 unsigned seed = 3);

class CDeviceUnderTest
{
public:
    explicit CDeviceUnderTest(double sampleRate = 48000.0) : m_sampleRate(sampleRate) {}

    void SetInput(int input, DutSource source, DutStage stage);
    double SampleRate() const { return m_sampleRate; }

    // outputs[k] holds `frames` samples of output k; fills inputs[0..inputCount) likewise (each
    // input resized to frames).
    void Process(const std::vector<std::vector<float>>& outputs, std::vector<std::vector<float>>& inputs,
                 int inputCount, int frames);

private:
    struct Route
    {
        DutSource source;
        DutStage stage;
    };
    double m_sampleRate;
    std::mutex m_lock;
    std::vector<Route> m_routes;
};

}  // namespace testsupport
