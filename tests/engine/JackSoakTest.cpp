// A long run of the engine on a JACK dummy server at 48 kHz and 128 frames with 8 inputs, third-
// octave bands, a level logger on every channel and the recorder on every channel, counting the
// xruns the server reports to its clients. Disabled by default (it runs for minutes): run it with
//   engine_soak_tests --gtest_also_run_disabled_tests
// and TESSARIN_SOAK_SECONDS for another length than 600 s. It prints what it counted. Before the
// engine opens, the server runs alone for a tenth of that time (at least 10 s), so that the xruns
// the machine itself causes (the dummy server misses periods on a busy machine, and more so where
// real-time scheduling is refused) can be told from the engine's.
#include "applications/LevelLogger.h"
#include "engine/PluginInput.h"
#include "engine/SoundIn.h"
#include "platform/Registry.h"
#include "tests/support/JackServer.h"
#include "tests/support/TempHome.h"

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace
{

constexpr int kRate = 48000;
constexpr int kPeriod = 128;
constexpr int kInputs = 8;

// A client of its own that counts the xruns the server tells its clients about.
class XrunWatch
{
public:
    bool Open()
    {
        jack_status_t status{};
        m_client =
            jack_client_open(testsupport::JackClientName("xrun_watch").c_str(), JackNoStartServer, &status);
        if (!m_client)
            return false;
        jack_set_xrun_callback(m_client, &XrunWatch::OnXrun, this);
        // A client without a process callback still takes its turn in every cycle, on a thread
        // without real-time scheduling: on a busy machine that thread alone misses periods.
        jack_set_process_callback(
            m_client, [](jack_nframes_t, void*) { return 0; }, nullptr);
        return jack_activate(m_client) == 0;
    }
    ~XrunWatch()
    {
        if (m_client)
            jack_client_close(m_client);
    }
    int Count() const { return m_count.load(); }
    int TakeCount() { return m_count.exchange(0); }

private:
    static int OnXrun(void* self)
    {
        static_cast<XrunWatch*>(self)->m_count.fetch_add(1);
        return 0;
    }
    jack_client_t* m_client = nullptr;
    std::atomic<int> m_count{0};
};

class JackSoakTest : public testsupport::TempHomeTest
{
};

TEST_F(JackSoakTest, DISABLED_RunsWithEightInputsBandsLoggerAndRecorderWithoutXruns)
{
    const char* seconds = std::getenv("TESSARIN_SOAK_SECONDS");
    const int duration = seconds ? std::max(1, std::atoi(seconds)) : 600;
    JackServer server;
    server.UseRealtime();
    if (!server.Start(kRate, kPeriod, kInputs))
        GTEST_SKIP() << server.Error();
    std::filesystem::create_directories(m_home.File("take").parent_path());
    XrunWatch watch;
    ASSERT_TRUE(watch.Open());
    const int aloneSeconds = std::max(10, duration / 10);
    std::this_thread::sleep_for(std::chrono::seconds(aloneSeconds));
    const int aloneXruns = watch.TakeCount();
    std::printf("soak: the server alone, %d s, xruns %d\n", aloneSeconds, aloneXruns);

    // The plug-in's settings: every input of the server ("multichannel"), not a forced stereo pair.
    const platform::RegistryKey plugin = platform::RegistryKey::Open("Software\\Halvek\\Ninvaro", true);
    for (const auto& [name, value] : {std::pair{"multichannel", 1}, std::pair{"force stereo", 0}})
    {
        char bytes[4];
        const std::int32_t word = value;
        std::memcpy(bytes, &word, sizeof bytes);
        plugin.WriteValue(name, platform::RegistryType::Dword, std::string_view(bytes, sizeof bytes));
    }
    CSoundIn engine;
    engine.SetInputDevice(CSoundIn::kInputAsio, std::make_unique<CAsioPluginInput>(engine));
    engine.m_nInputMode = CSoundIn::kInputAsio;
    engine.m_nBandAnalyzerMode = 3;
    ASSERT_EQ(engine.OpenInput(), 0);
    engine.RestartInput();
    ASSERT_EQ(engine.m_nAnalysisChannels, kInputs);

    std::vector<std::unique_ptr<CLevelLogger>> loggers;
    for (int c = 0; c < kInputs; ++c)
    {
        auto logger =
            std::make_unique<CLevelLogger>(m_home.File("logs").string(), m_home.File("din").string());
        logger->m_channel = c;
        logger->m_fastInterval = 0.1;
        logger->m_plannedBlocks = 100000;
        engine.SetLevelLogger(c, logger.get());
        ASSERT_NE(engine.m_bandAnalyzers[static_cast<std::size_t>(c)], nullptr);
        ASSERT_TRUE(engine.m_bandAnalyzers[static_cast<std::size_t>(c)]->StartLogging());
        loggers.push_back(std::move(logger));
    }
    std::vector<int> active(kInputs, 1);
    ASSERT_EQ(engine.StartRecording(m_home.File("take.wav").string(), active), CSoundIn::kRecorderStarted);

    watch.TakeCount();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(duration));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int xruns = watch.Count();
    const double recorded = engine.RecordedSeconds();
    engine.StopRecording(1.0);
    for (auto& analyzer : engine.m_bandAnalyzers)
        if (analyzer)
            analyzer->StopLogging();
    engine.StopInput();
    for (int c = 0; c < kInputs; ++c)
        engine.SetLevelLogger(c, nullptr);

    std::printf(
        "soak: %.0f s, xruns %d, frames lost by the intake %lld, recorded %.1f s, blocks logged %lld\n",
        elapsed, xruns, static_cast<long long>(engine.m_nLostFrames.load()), recorded,
        static_cast<long long>(loggers[0]->GetBlocksCounted()));
    EXPECT_EQ(xruns, 0);
    EXPECT_EQ(engine.m_nLostFrames.load(), 0);
    EXPECT_EQ(engine.RecorderLostFrames(), 0);
    // The dummy server skips the periods it runs late for, so the recording can be shorter than
    // the run; what the intake took is in it.
    EXPECT_GT(recorded, 0.0);
}

}  // namespace
