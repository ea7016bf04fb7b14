// Measuring through JACK as a new user does: the engine on input mode 5 with nothing set but the
// input, a device under test inside the server (the second-order Butterworth high pass at 1 kHz)
// patched into the loop by hand as with a patchbay, then the MLS button's steps and later the chirp
// excitation of the Settings. Each excitation gives the filter's response (against its closed form)
// within 0.2 dB from 50 Hz to 20 kHz (the chirp's too, although its default band ends at 20 kHz
// with its fade, at 44.1 kHz as at 48 kHz), and the loop's latency (one period of the server: what
// the program plays in one period comes back in the next) within one sample, although the impulse
// plot keeps its 5 ms lead before the peak. The default analysis (512 points) has its first bin
// above 50 Hz at 86 or 94 Hz; a longer analysis and sequence chosen in the Settings puts bins
// between 50 and 60 Hz. The patch survives every change of mode, Stop and Start.
// A server that dies while the engine measures is told once, and the input stops cleanly.
#include "engine/ParamResults.h"
#include "engine/PluginInput.h"
#include "engine/SoundIn.h"
#include "tests/support/DeviceUnderTest.h"
#include "tests/support/JackLoopClient.h"
#include "tests/support/JackServer.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <numbers>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

constexpr int kRate = 48000;
constexpr double kCorner = 1000.0;

// |H| of the bilinear (prewarped) second-order Butterworth high pass at frequency f.
double HighPassDb(double f, double rate)
{
    const double ratio = std::tan(std::numbers::pi * kCorner / rate) / std::tan(std::numbers::pi * f / rate);
    return -10.0 * std::log10(1.0 + std::pow(ratio, 4.0));
}

// The server's rate and period, and the analysis: 0 for the engine's defaults (512 points, a
// sequence of 1023), or the FFT size chosen in the Settings with the MLS length one less.
struct LoopCase
{
    int rate;
    int period;
    int fftSize;
};

class JackMeasurement : public testsupport::TempHomeTest, public ::testing::WithParamInterface<LoopCase>
{
protected:
    // The set-ups take their turns, one loop at a time on the machine: run side by side, the
    // clients of one set-up now and then failed to reach their own server.
    class Turn
    {
    public:
        Turn() : m_fd(open("/tmp/tessarin-jack-measurement.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666))
        {
            if (m_fd >= 0)
                (void)flock(m_fd, LOCK_EX);
        }
        ~Turn()
        {
            if (m_fd >= 0)
                close(m_fd);
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        int m_fd;
    };

    void SetUp() override
    {
        if (!m_server.Start(GetParam().rate, GetParam().period))
            GTEST_SKIP() << m_server.Error();
        m_engine.SetInputDevice(CSoundIn::kInputAsio, std::make_unique<CAsioPluginInput>(m_engine));
        if (GetParam().fftSize > 0)
        {
            m_engine.m_nFftSize = GetParam().fftSize;
            m_engine.m_nMlsLength = GetParam().fftSize - 1;
        }
    }
    void TearDown() override { m_engine.StopInput(); }

    // Start as the window's Start runs it.
    void Start()
    {
        m_engine.StopInput();
        ASSERT_EQ(m_engine.OpenInput(), 0);
        m_engine.RestartInput();
    }
    // The patch as the user made it: the program's out_1 feeds the device, the device feeds in_1.
    void ExpectPatched()
    {
        const std::string host = m_dut.WaitForHost();
        ASSERT_EQ(host, m_host) << "the program's client keeps its name";
        const auto patched = [&]
        {
            return m_dut.IsConnected(m_host + ":out_1", m_dut.Name() + ":in") &&
                   m_dut.IsConnected(m_dut.Name() + ":out", m_host + ":in_1");
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!patched() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(patched());
    }
    // One published response: its largest deviation from the filter over 50 Hz .. 20 kHz once the
    // excitation's level (the mean offset in the pass band) is taken out, and the latency with it.
    struct Reading
    {
        double worst = 1e9, at = 0.0, level = 0.0, first = 0.0;
        std::size_t bins = 0;
        std::int64_t latency = -1;
    };
    Reading Read()
    {
        Reading r;
        const int points = m_engine.m_nFftSize;
        // The published response, as the window draws it.
        const std::shared_ptr<const DisplaySnapshot> published = m_engine.GetDisplaySnapshot();
        if (published->spectrum.size() < static_cast<std::size_t>(points / 2))
            return r;
        const std::vector<float> row(published->spectrum.begin(), published->spectrum.begin() + points / 2);
        r.latency = m_engine.GetLoopLatencyFrames();
        const int rate = GetParam().rate;
        std::vector<double> f, offset;
        for (int k = 1; k < points / 2; ++k)
        {
            const double frequency = static_cast<double>(k) * rate / points;
            const float value = row[static_cast<std::size_t>(k)];
            if (frequency < 50.0 || frequency > 20000.0)
                continue;
            if (!(value > 0.0f))
                return r;
            f.push_back(frequency);
            offset.push_back(10.0 * std::log10(value) - HighPassDb(frequency, rate));
        }
        int count = 0;
        for (std::size_t i = 0; i < f.size(); ++i)
            if (f[i] >= 4000.0 && f[i] <= 16000.0)
                r.level += offset[i], ++count;
        if (count == 0)
            return r;
        r.level /= count;
        r.worst = 0.0;
        for (std::size_t i = 0; i < f.size(); ++i)
            if (std::fabs(offset[i] - r.level) > r.worst)
                r.worst = std::fabs(offset[i] - r.level), r.at = f[i];
        r.bins = f.size();
        r.first = f.front();
        return r;
    }
    // The responses of fresh analyses, up to eight: the first that holds the bounds passes. A period
    // that a loaded machine lost (the dummy server does not wait for a late client) spoils the
    // response of its block, and the next block is whole again; a fault spoils every one.
    void Measure(const char* what)
    {
        SCOPED_TRACE(what);
        const int period = GetParam().period;
        const int rate = GetParam().rate;
        Reading best;
        int spoiled = 0;
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            const std::int64_t before = m_engine.m_nAnalysisCounter.load();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            const std::int64_t wanted = before + (attempt == 0 ? 6 : 2);
            while (m_engine.m_nAnalysisCounter.load() < wanted && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_GE(m_engine.m_nAnalysisCounter.load(), wanted) << "the analysis runs";
            const Reading r = Read();
            const bool holds = r.worst < 0.2 && std::llabs(r.latency - period) <= 1;
            if (r.worst < best.worst)
                best = r;
            if (holds)
            {
                best = r;
                break;
            }
            ++spoiled;
        }
        std::printf(
            "%s, %d Hz, period %d, %d points: %zu bins from %.1f Hz, largest deviation %.3f dB at %.1f Hz "
            "(level %.2f dB), latency %lld frames (%.3f ms); %d spoiled responses before\n",
            what, rate, period, m_engine.m_nFftSize, best.bins, best.first, best.worst, best.at, best.level,
            static_cast<long long>(best.latency), 1000.0 * static_cast<double>(best.latency) / rate, spoiled);
        EXPECT_LT(best.worst, 0.2) << "at " << best.at << " Hz";
        EXPECT_NEAR(static_cast<double>(best.latency), period, 1.0);
        // The delay readout in seconds.
        EXPECT_NEAR(m_engine.GetLoopLatency(), static_cast<double>(period) / rate, 1.0 / rate);
        // The band reaches down to the analysis's resolution: its first bin lies within one bin of 50 Hz.
        EXPECT_LT(best.first, 50.0 + static_cast<double>(rate) / m_engine.m_nFftSize);
    }

    Turn m_turn;
    JackServer m_server;
    CSoundIn m_engine;
    testsupport::JackLoopClient m_dut{testsupport::HighPassStage(kCorner, GetParam().rate)};
    std::string m_host;
};

TEST_P(JackMeasurement, MlsAndChirpGiveTheFiltersResponseAndTheLoopsLatency)
{
    // ASIO > select ASIO: the input runs on the server in the FFT mode.
    m_engine.m_nInputMode = CSoundIn::kInputAsio;
    Start();
    EXPECT_EQ(m_engine.m_nSampleRate, GetParam().rate);
    EXPECT_EQ(m_engine.GetLoopLatency(), CParamResults::kNotAvailable) << "no excitation, no latency";
    ASSERT_TRUE(m_dut.Open());
    m_host = m_dut.WaitForHost();
    ASSERT_FALSE(m_host.empty());
    ASSERT_TRUE(m_dut.Wire(m_host));

    // The MLS button: the analysis in MLS mode, the generator plays the measurement's sequence.
    m_engine.PauseInput();
    m_engine.SetAnalyzerMode(2);
    ASSERT_TRUE(m_engine.SendExcitationToGeneratorProgram());
    Start();
    ExpectPatched();
    Measure("MLS");

    // Stop and Start.
    m_engine.PauseInput();
    Start();
    ExpectPatched();
    Measure("MLS after Stop and Start");

    // The Settings' chirp excitation.
    m_engine.PauseInput();
    m_engine.m_bChirpExcitation = 1;
    ASSERT_TRUE(m_engine.SendExcitationToGeneratorProgram());
    Start();
    ExpectPatched();
    // The default chirp fades out at its stop frequency, 20 kHz: the band's top is faint, but there.
    Measure("chirp");
}

INSTANTIATE_TEST_SUITE_P(ServerSetUps, JackMeasurement,
                         ::testing::Values(LoopCase{48000, 256, 0}, LoopCase{48000, 512, 0},
                                           LoopCase{44100, 256, 0}, LoopCase{48000, 256, 8192}),
                         [](const ::testing::TestParamInfo<LoopCase>& info)
                         {
                             const LoopCase& c = info.param;
                             return "Rate" + std::to_string(c.rate) + "Period" + std::to_string(c.period) +
                                    (c.fftSize > 0 ? "Points" + std::to_string(c.fftSize) : std::string());
                         });

// What the application hears from the engine.
class LossRecorder : public CEngineNotifications
{
public:
    std::atomic<int> lost{0};
    void InputLost() override { ++lost; }
    void ShowMessage(const std::string& text) override
    {
        std::lock_guard guard(m_lock);
        m_messages.push_back(text);
    }
    std::vector<std::string> Messages()
    {
        std::lock_guard guard(m_lock);
        return m_messages;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_messages;
};

bool WaitFor(const std::function<bool()>& done, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// The engine measuring from a server of the test's own through the ASIO plug-in, its
// notifications recorded.
class JackServerLoss : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!server.Start(kRate, 256))
            GTEST_SKIP() << server.Error();
        engine.SetNotifications(&notes);
        engine.SetInputDevice(CSoundIn::kInputAsio, std::make_unique<CAsioPluginInput>(engine));
        engine.m_nInputMode = CSoundIn::kInputAsio;
        engine.SetAnalyzerMode(2);
        ASSERT_TRUE(engine.SendExcitationToGeneratorProgram());
        ASSERT_EQ(engine.OpenInput(), 0);
        engine.RestartInput();
        ASSERT_TRUE(WaitFor([&] { return engine.m_nAnalysisCounter.load() >= 2; }, 10.0)) << "it measures";
    }
    void TearDown() override
    {
        server.Kill();
        engine.StopInput();
        engine.SetNotifications(nullptr);
    }

    testsupport::TempHome home;
    JackServer server;
    LossRecorder notes;
    CSoundIn engine;
};

TEST_F(JackServerLoss, AServerThatDiesWhileMeasuringIsToldOnceAndTheInputStops)
{
    server.Kill();
    ASSERT_TRUE(WaitFor([&] { return notes.lost.load() >= 1; }, 10.0)) << "the loss is told";
    // The application's control thread stops the input; nothing waits for the dead server.
    auto stopping = std::async(std::launch::async, [&] { engine.StopLostInput(); });
    ASSERT_EQ(stopping.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(engine.GetState(), CSoundIn::kStateStopped);
    const std::int64_t analyses = engine.m_nAnalysisCounter.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    engine.StopLostInput();  // a second request changes nothing
    EXPECT_EQ(notes.lost.load(), 1) << "told once";
    EXPECT_EQ(engine.m_nAnalysisCounter.load(), analyses) << "nothing is analysed any more";
    EXPECT_EQ(notes.Messages(),
              std::vector<std::string>{"The ASIO input has stopped: the JACK server has gone away."});

    // Start without a server: refused with the reason, at once.
    EXPECT_NE(engine.OpenInput(), 0);
    const std::vector<std::string> messages = notes.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("no JACK server is running"), std::string::npos) << messages[1];
}

// A server that is there but stops answering (stopped as by SIGSTOP, or hung): Stop does not wait
// for it for ever (the program could not end), the user hears that the server does not answer,
// and the engine is stopped.
TEST_F(JackServerLoss, AServerThatStopsAnsweringHoldsUpNeitherStopNorTheEnd)
{
    ASSERT_EQ(kill(server.Pid(), SIGSTOP), 0);
    auto stopping = std::async(std::launch::async, [&] { engine.StopInput(); });
    const bool stopped = stopping.wait_for(std::chrono::seconds(15)) == std::future_status::ready;
    // A stop that still waits is let go by the server's end, so that the test can end too.
    if (!stopped)
        server.Kill();
    stopping.wait();
    ASSERT_TRUE(stopped) << "Stop waits for a server that does not answer";
    EXPECT_EQ(engine.GetState(), CSoundIn::kStateStopped);
    ASSERT_TRUE(WaitFor([&] { return notes.lost.load() >= 1; }, 10.0)) << "the silence is told";
    engine.StopLostInput();
    EXPECT_EQ(notes.Messages(),
              std::vector<std::string>{"The ASIO input has stopped: the JACK server does not answer."});
}

}  // namespace
