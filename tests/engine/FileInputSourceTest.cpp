// The file input: the pacing keeps the mean block period exact on a clock the test drives, the
// blocks hold the file's samples, and the engine in input mode 1 takes the file's format and
// shows its tone in the spectrum.
#include "engine/FileInputSource.h"

#include "engine/SoundIn.h"
#include "tests/engine/BlockRecorder.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestWaveFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <numbers>
#include <numeric>

namespace
{

using namespace std::chrono_literals;

// Records every sleep the source asks for and sleeps a millisecond instead.
class TestClock : public CPacingClock
{
public:
    explicit TestClock(std::vector<int>& sleeps, std::mutex& mutex) : m_sleeps(sleeps), m_mutex(mutex) {}
    void SleepMs(int ms) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_sleeps.push_back(ms);
        }
        std::this_thread::sleep_for(1ms);
    }

private:
    std::vector<int>& m_sleeps;
    std::mutex& m_mutex;
};

double Tone(int channel, long i)
{
    const double f = channel == 0 ? 1000.0 : 250.0;
    return 0.5 * std::sin(2.0 * std::numbers::pi * f * i / 44100.0);
}

class FileInputSourceTest : public testsupport::TempHomeTest
{
protected:
    std::filesystem::path WriteTone(int channels, long frames = 44100)
    {
        const auto path = m_home.File("tone.wav");
        testsupport::WritePcm16Wave(path, channels, 44100, frames, Tone);
        return path;
    }
};

TEST(FileInputPacing, SleepsKeepTheExactMeanPeriod)
{
    // 1024 frames at 44.1 kHz: 23.2199… ms; 441 blocks last exactly 10240 ms.
    const double period = 1024.0 / 44100.0 * 1000.0;
    CFileInputSource::Pacing pacing(period);
    std::vector<int> sleeps;
    for (int i = 0; i < 44100; ++i)
        sleeps.push_back(pacing.Next());
    for (int ms : sleeps)
        ASSERT_TRUE(ms == 23 || ms == 24) << ms;
    // The sleeps never drift from the elapsed periods by more than the correction's lag (the
    // carried fraction plus one period's fraction), so the mean period is exact.
    double elapsed = 0.0;
    long long slept = 0;
    double worst = 0.0;
    for (int ms : sleeps)
    {
        elapsed += period;
        slept += ms;
        worst = std::max(worst, std::fabs(slept - elapsed));
    }
    EXPECT_LT(worst, 1.25);
    EXPECT_NEAR(static_cast<double>(slept) / sleeps.size(), period, 1.25 / sleeps.size());
    // 441 blocks of 1024 frames are 10.24 s: the sleeps come to 10240 ms within that lag.
    EXPECT_NEAR(std::accumulate(sleeps.begin(), sleeps.begin() + 441, 0), 10240, 1);
}

TEST_F(FileInputSourceTest, DeliversTheFileOnTheTestClockWithTheExactMeanPeriod)
{
    std::vector<int> sleeps;
    std::mutex mutex;
    CFileInputSource source;
    source.SetClock(std::make_unique<TestClock>(sleeps, mutex));
    source.SetPath(WriteTone(2).string());
    int channels = 0, rate = 0;
    ASSERT_TRUE(source.QueryFormat(channels, rate));
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    BlockRecorder sink;
    InputDeviceConfig config;
    config.bufferFrames = 1024;
    ASSERT_EQ(source.Open(config, sink), 0);
    ASSERT_TRUE(sink.WaitForBlocks(442, 30s));
    source.Close();
    std::lock_guard lock(mutex);
    ASSERT_GE(sleeps.size(), 441u);
    EXPECT_NEAR(std::accumulate(sleeps.begin(), sleeps.begin() + 441, 0), 10240, 1);
    // The blocks are the file's frames, interleaved, and the file loops at its end.
    std::lock_guard recorded(sink.m_mutex);
    EXPECT_EQ(sink.m_floatFrames.front(), -1);
    for (long i = 0; i < 50000; i += 7)
        for (int c = 0; c < 2; ++c)
            ASSERT_NEAR(sink.m_float[static_cast<std::size_t>(2 * i + c)], Tone(c, i % 44100),
                        1.0 / 32768.0 + 1e-6)
                << i;
}

// A seek moves the reading at once: the next block read after it starts at the frame asked for,
// and the file's state reports the format and the position.
TEST_F(FileInputSourceTest, SeekMovesTheNextBlockToTheFrame)
{
    std::vector<int> sleeps;
    std::mutex mutex;
    CFileInputSource source;
    WaveFileInfo info;
    std::int64_t position = -1;
    EXPECT_FALSE(source.GetFileState(info, position));
    source.SetClock(std::make_unique<TestClock>(sleeps, mutex));
    source.SetPath(WriteTone(2).string());
    BlockRecorder sink;
    InputDeviceConfig config;
    config.bufferFrames = 1024;
    ASSERT_EQ(source.Open(config, sink), 0);
    ASSERT_TRUE(sink.WaitForBlocks(3, 10s));
    ASSERT_TRUE(source.GetFileState(info, position));
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_DOUBLE_EQ(info.length, 44100.0);
    constexpr long kTarget = 30001;
    source.SeekFrame(kTarget);
    // A block read before the seek may still be on its way to the sink.
    const std::size_t before = sink.Blocks();
    ASSERT_TRUE(sink.WaitForBlocks(before + 2, 10s));
    source.Close();
    std::lock_guard recorded(sink.m_mutex);
    const auto startsAtTarget = [&](std::size_t block)
    {
        for (long i = 0; i < 1024; ++i)
            for (int c = 0; c < 2; ++c)
                if (std::fabs(sink.m_float[block * 2048 + static_cast<std::size_t>(2 * i + c)] -
                              Tone(c, (kTarget + i) % 44100)) > 1.0 / 32768.0 + 1e-6)
                    return false;
        return true;
    };
    EXPECT_TRUE(startsAtTarget(before) || startsAtTarget(before + 1));
    // Closed, there is no file to show.
    EXPECT_FALSE(source.GetFileState(info, position));
}

// Playback while analysing, on an ALSA `file` device of a temporary configuration: the device gets
// four buffers of silence and then the file's samples, of a three-channel file its first two
// channels; a device that will not open leaves the analysis running and says why.
TEST_F(FileInputSourceTest, PlaybackPlaysTheFilesSamplesOnTheAlsaDevice)
{
    if (!testsupport::AlsaTestConfig::Available())
        GTEST_SKIP() << "no ALSA configuration";
    testsupport::AlsaTestConfig alsa(m_home.File("alsa"));
    const std::filesystem::path played = m_home.File("played.raw");
    alsa.AddFileDevice("tessarin_play", {}, played);
    alsa.Apply();
    const auto sample = [](int c, long i) { return c < 2 ? Tone(c, i) : 0.25; };
    const std::filesystem::path path = m_home.File("three.wav");
    ASSERT_TRUE(testsupport::WritePcm16Wave(path, 3, 44100, 44100, sample));

    struct Case
    {
        const char* device;
        bool plays;
    };
    for (const Case& c : {Case{"tessarin_play", true}, Case{"no_such_device", false}})
    {
        SCOPED_TRACE(c.device);
        std::vector<int> sleeps;
        std::mutex mutex;
        CFileInputSource source;
        source.SetClock(std::make_unique<TestClock>(sleeps, mutex));
        source.SetPath(path.string());
        source.SetPlayback(true, c.device);
        BlockRecorder sink;
        InputDeviceConfig config;
        config.bufferFrames = 1024;
        ASSERT_EQ(source.Open(config, sink), 0);
        EXPECT_EQ(source.GetPlaybackError().empty(), c.plays) << source.GetPlaybackError();
        ASSERT_TRUE(sink.WaitForBlocks(60, 30s));
        source.Close();
        if (!c.plays)
            continue;
        const std::string bytes = testsupport::ReadBytes(played);
        constexpr std::size_t kSilence = 4 * 1024 * 2;
        constexpr std::size_t kFrames = 50000;
        ASSERT_GE(bytes.size(), (kSilence + kFrames * 2) * 2);
        const auto at = [&bytes](std::size_t k)
        {
            return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * k]) |
                                             (static_cast<std::uint8_t>(bytes[2 * k + 1]) << 8));
        };
        for (std::size_t k = 0; k < kSilence; ++k)
            ASSERT_EQ(at(k), 0) << k;
        for (std::size_t i = 0; i < kFrames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ(at(kSilence + 2 * i + static_cast<std::size_t>(ch)),
                          static_cast<std::int16_t>(
                              std::lround(sample(ch, static_cast<long>(i % 44100)) * 32768.0)))
                    << i << " " << ch;
    }
}

TEST_F(FileInputSourceTest, PauseStopsDeliveriesUntilResume)
{
    std::vector<int> sleeps;
    std::mutex mutex;
    CFileInputSource source;
    source.SetClock(std::make_unique<TestClock>(sleeps, mutex));
    source.SetPath(WriteTone(1).string());
    int channels = 0, rate = 0;
    source.QueryFormat(channels, rate);
    BlockRecorder sink;
    ASSERT_EQ(source.Open(InputDeviceConfig{}, sink), 0);
    ASSERT_TRUE(sink.WaitForBlocks(3, 10s));
    source.Pause();
    const std::size_t paused = sink.Blocks();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(sink.Blocks(), paused);
    source.Resume();
    EXPECT_TRUE(sink.WaitForBlocks(paused + 3, 10s));
    source.Close();
}

TEST_F(FileInputSourceTest, AFileThatCannotBeOpenedIsRefused)
{
    CFileInputSource source;
    source.SetPath(m_home.File("missing.wav").string());
    int channels = -1, rate = -1;
    EXPECT_TRUE(source.QueryFormat(channels, rate));
    EXPECT_EQ(channels, 0);
    BlockRecorder sink;
    EXPECT_EQ(source.Open(InputDeviceConfig{}, sink), -1);
    EXPECT_FALSE(source.GetLastError().empty());
}

TEST_F(FileInputSourceTest, EngineInFileModeTakesTheFormatAndShowsTheToneOfAWaveAndItsMp3)
{
    class Engine : public CSoundIn
    {
    public:
        ~Engine() override { StopInput(); }
        using CSoundIn::m_spectrumDisplay;
    };
    const std::filesystem::path wave = WriteTone(1);
    const std::filesystem::path mp3 = m_home.File("tone.mp3");
    int status = -1;
    testsupport::RunProgram({"lame", "--quiet", "-b", "192", wave.string(), mp3.string()}, &status);
    ASSERT_EQ(status, 0) << "the lame program is not installed (scripts/install-deps.sh installs it)";
    for (const std::filesystem::path& file : {wave, mp3})
    {
        SCOPED_TRACE(file.filename().string());
        Engine engine;
        auto source = std::make_unique<CFileInputSource>();
        std::vector<int> sleeps;
        std::mutex mutex;
        source->SetClock(std::make_unique<TestClock>(sleeps, mutex));
        source->SetPath(file.string());
        engine.SetInputDevice(CSoundIn::kInputFile, std::move(source));
        engine.m_nInputMode = CSoundIn::kInputFile;
        engine.m_nChannelMode = 1;
        engine.m_nSampleRate = 48000;
        engine.SetFftSize(4096);
        ASSERT_EQ(engine.OpenInput(), 0);
        EXPECT_EQ(engine.m_nSampleRate, 44100);
        EXPECT_EQ(engine.m_nAnalysisChannels, 1);
        EXPECT_EQ(engine.m_nChannelMode, 0);
        engine.RestartInput();
        for (int i = 0; i < 4000 && engine.m_nAnalyzedFrames.load() < 5 * 4096; ++i)
            std::this_thread::sleep_for(1ms);
        ASSERT_GE(engine.m_nAnalyzedFrames.load(), 5 * 4096);
        int peak = 0;
        {
            std::lock_guard lock(engine.m_displayLock);
            for (int k = 1; k < 2048; ++k)
                if (engine.m_spectrumDisplay[static_cast<std::size_t>(k)] >
                    engine.m_spectrumDisplay[static_cast<std::size_t>(peak)])
                    peak = k;
        }
        EXPECT_NEAR(peak * 44100.0 / 4096.0, 1000.0, 44100.0 / 4096.0);
        engine.StopInput();
        EXPECT_EQ(engine.m_nState.load(), CSoundIn::kStateStopped);
    }
}

}  // namespace
