// A measurement window's generator records on input mode 5, through a real JACK server: the remote
// commands "sine" (20008) and "level" (20011) set the engine's first generator, whose sound the
// plug-in's out_1 carries. A listener of the test's own, patched to out_1 as with a patchbay,
// hears the sine at the frequency and the level asked for (the median of many stretches, so that
// a period a loaded machine loses does not count).
#include "engine/Generator.h"
#include "engine/PluginInput.h"
#include "tests/support/JackLoopClient.h"
#include "tests/support/JackServer.h"
#include "tests/support/TempHome.h"
#include "tests/view/ViewFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <thread>
#include <vector>

namespace
{

constexpr int kRate = 48000;
// One second of out_1 after the sound has settled for 0.1 s.
constexpr std::size_t kSettle = kRate / 10;
constexpr std::size_t kWanted = kSettle + kRate;

// What arrives at the listener's input, from the first sample that is not silence on.
class OutputRecorder
{
public:
    OutputRecorder() : m_samples(kWanted) {}
    void Arm() { m_armed.store(true); }
    bool Full() const { return m_count.load() >= kWanted; }
    // The recording, once Full.
    std::vector<float> Samples() const { return {m_samples.begin(), m_samples.begin() + kWanted}; }
    // On JACK's thread.
    void Take(const float* in, float* out, int frames)
    {
        std::fill_n(out, frames, 0.0f);
        if (!m_armed.load())
            return;
        std::size_t count = m_count.load();
        for (int n = 0; n < frames && count < kWanted; ++n)
        {
            if (count == 0 && in[n] == 0.0f)
                continue;
            m_samples[count++] = in[n];
        }
        m_count.store(count);
    }

private:
    std::vector<float> m_samples;
    std::atomic<std::size_t> m_count{0};
    std::atomic<bool> m_armed{false};
};

double Median(std::vector<double> values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// RMS in dB full scale of each 10 ms stretch (five whole periods of 500 Hz); their median.
double MedianRmsDb(const std::vector<float>& x)
{
    constexpr std::size_t kStretch = kRate / 100;
    std::vector<double> levels;
    for (std::size_t at = kSettle; at + kStretch <= x.size(); at += kStretch)
    {
        double sum = 0.0;
        for (std::size_t n = at; n < at + kStretch; ++n)
            sum += static_cast<double>(x[n]) * x[n];
        levels.push_back(10.0 * std::log10(sum / static_cast<double>(kStretch) + 1e-30));
    }
    return Median(levels);
}

// The frequency from the rising zero crossings (placed between their samples) of each 100 ms
// stretch; their median.
double MedianFrequency(const std::vector<float>& x)
{
    constexpr std::size_t kStretch = kRate / 10;
    std::vector<double> frequencies;
    for (std::size_t at = kSettle; at + kStretch <= x.size(); at += kStretch)
    {
        double first = -1.0;
        double last = -1.0;
        int crossings = 0;
        for (std::size_t n = at + 1; n < at + kStretch; ++n)
        {
            if (!(x[n - 1] < 0.0f && x[n] >= 0.0f))
                continue;
            const double t = static_cast<double>(n - 1) + x[n - 1] / (x[n - 1] - x[n]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
        if (crossings > 1)
            frequencies.push_back(kRate * (crossings - 1) / (last - first));
    }
    return frequencies.empty() ? 0.0 : Median(frequencies);
}

class JackRemoteGenerator : public viewtest::ViewFixture
{
protected:
    void SetUp() override
    {
        if (!m_server.Start(kRate, 256))
            GTEST_SKIP() << m_server.Error();
        // A fresh program's remote generator record.
        CSndView::RemoteGeneratorRecord().SetDefaults();
        m_engine.SetInputDevice(CSoundIn::kInputAsio, std::make_unique<CAsioPluginInput>(m_engine));
        m_engine.m_nInputMode = CSoundIn::kInputAsio;
        m_engine.m_nChannelMode = 3;
        MakeView();
    }
    // The input stops while its server still runs.
    void TearDown() override { m_engine.StopInput(); }

    testsupport::TempHome m_home;
    JackServer m_server;
};

TEST_F(JackRemoteGenerator, ARemoteSineAndLevelSoundOnTheOutputs)
{
    ASSERT_EQ(m_engine.OpenInput(), 0);
    ASSERT_EQ(m_engine.m_nSampleRate, kRate) << "the server's rate";
    m_engine.RestartInput();
    OutputRecorder recorder;
    testsupport::JackLoopClient listener(
        [&recorder](const float* in, float* out, int frames) { recorder.Take(in, out, frames); }, "listener");
    ASSERT_TRUE(listener.Open());
    const std::string host = listener.WaitForHost();
    ASSERT_FALSE(host.empty());
    ASSERT_TRUE(listener.Wire(host));

    // A fresh engine's generators are off: nothing sounds until the records come.
    EXPECT_EQ(m_engine.GetGenerator(0)->m_settings.m_output_on, 0);
    Dispatch(20008, {500.0f});
    Dispatch(20011, {-20.0f});
    EXPECT_DOUBLE_EQ(m_engine.GetGenerator(0)->m_settings.m_frequency, 500.0);
    EXPECT_TRUE(m_notes.m_messages.empty()) << "no generator program was started";
    EXPECT_EQ(m_engine.m_generatorLink.m_startedPid, 0);

    recorder.Arm();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!recorder.Full() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_engine.StopInput();
    ASSERT_TRUE(recorder.Full()) << "out_1 stayed silent";
    const std::vector<float> x = recorder.Samples();
    // -20 dB peak: an RMS of -23.01 dB full scale.
    EXPECT_NEAR(MedianRmsDb(x), -20.0 - 10.0 * std::log10(2.0), 0.05);
    EXPECT_NEAR(MedianFrequency(x), 500.0, 0.05);
}

}  // namespace
