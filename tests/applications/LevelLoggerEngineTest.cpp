// The level loggers on the measurement engine: each channel's band analyser feeds its own logger,
// and a logging channel is analysed even when no band display asks for the analysers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "applications/LevelLogger.h"
#include "engine/SoundIn.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempHome.h"
#include "texts/TextTable.h"

namespace
{

constexpr int kRate = 48000;

class LevelLoggerEngineTest : public testsupport::TempHomeTest
{
protected:
    void SetUp() override
    {
        for (int c = 0; c < 2; ++c)
        {
            auto& logger = m_loggers[static_cast<std::size_t>(c)];
            logger = std::make_unique<CLevelLogger>((m_home.Root() / "longterm").string(),
                                                    (m_home.Root() / "din").string());
            logger->m_channel = c;
            logger->m_startWriterThread = false;
            logger->m_onStopRequest = [this] { ++m_stopRequests; };
            logger->m_plannedBlocks = 1000;
            m_engine.SetLevelLogger(c, logger.get());
        }
        m_engine.m_nInputMode = CSoundIn::kInputNone;
        m_engine.m_nSampleRate = kRate;
        m_engine.m_nChannelMode = 3;  // two channels
        m_engine.SetFftSize(4096);
        ASSERT_EQ(m_engine.OpenInput(), 0);
        m_engine.RestartInput();
    }
    void TearDown() override { m_engine.StopInput(); }

    // A 1 kHz sine of amplitude 0.5 on the first channel, 0.25 at 250 Hz on the second, both times
    // m_gain.
    void Feed(int frames, int block = 960)
    {
        std::vector<float> data(2 * static_cast<std::size_t>(block));
        for (int at = 0; at < frames; at += block)
        {
            const int n = std::min(block, frames - at);
            for (int i = 0; i < n; ++i, ++m_fed)
            {
                data[2 * static_cast<std::size_t>(i)] =
                    static_cast<float>(m_gain * 0.5 * std::sin(2.0 * M_PI * 1000.0 * m_fed / kRate));
                data[2 * static_cast<std::size_t>(i) + 1] =
                    static_cast<float>(m_gain * 0.25 * std::sin(2.0 * M_PI * 250.0 * m_fed / kRate));
            }
            m_engine.ProcessFloatBlock(std::span<const float>(data.data(), 2 * static_cast<std::size_t>(n)),
                                       n);
        }
    }

    // The level of the first channel's sine (amplitude 0.5) in dB.
    static double SineLevelDb() { return 20.0 * std::log10(0.5 / std::sqrt(2.0)); }
    // Blocks 0, 1 and 9 of every wideband channel hold the first channel's sine, each block over its
    // own samples.
    static void ExpectTheSineInItsBlocks(CLevelLogger& logger)
    {
        for (std::int64_t block : {0, 1, 9})
            for (int wideband = 0; wideband < 3; ++wideband)
                EXPECT_NEAR(20.0 * std::log10(logger.GetValue(3, block, wideband, -1)), SineLevelDb(), 0.1)
                    << "block " << block << ", wideband channel " << wideband;
    }

    // Asks the logger to record into a folder that is a file: its recording cannot be created.
    void RecordIntoAFile(CLevelLogger& logger)
    {
        const std::filesystem::path blocked = m_home.Root() / "blocked";
        std::ofstream(blocked) << "x";
        logger.m_autoSaveFolder = blocked.string();
        logger.m_journalOn = false;
        logger.m_waveRecorderOn = 1;
    }

    // The loggers outlive the engine, as in the program.
    std::array<std::unique_ptr<CLevelLogger>, 2> m_loggers;
    CSoundIn m_engine;
    long m_fed = 0;
    double m_gain = 1.0;
    int m_stopRequests = 0;
};

TEST_F(LevelLoggerEngineTest, EachChannelLogsIntoItsOwnLoggerWithoutABandDisplay)
{
    ASSERT_EQ(m_engine.m_nBandAnalyzerMode, 0);
    ASSERT_EQ(m_engine.m_nLevelMonitorMode, 0);
    for (int c = 0; c < 2; ++c)
    {
        ASSERT_NE(m_engine.GetBandAnalyzer(c), nullptr);
        EXPECT_EQ(m_engine.GetBandAnalyzer(c)->m_logger, m_loggers[static_cast<std::size_t>(c)].get()) << c;
    }
    CBandAnalyzer& first = *m_engine.GetBandAnalyzer(0);
    CBandAnalyzer& second = *m_engine.GetBandAnalyzer(1);
    ASSERT_TRUE(first.StartLogging());
    Feed(2 * kRate);
    first.StopLogging();

    const CLevelLogger& logger = *m_loggers[0];
    EXPECT_EQ(logger.GetStoredBlocks(), 20);
    EXPECT_EQ(logger.SumBlockSamples(-1, -1), 2 * kRate);
    // The last block's Fast level and the run's A-weighted energy mean are the first channel's
    // sine (0.5 / sqrt(2)); the second channel's logger saw nothing.
    const double expectedDb = SineLevelDb();
    EXPECT_NEAR(20.0 * std::log10(logger.GetRecord(19, 1, -1).m_rmsFast), expectedDb, 0.1);
    const double energyA = logger.GetRecord(19, 1, -1).m_energyTotal;
    EXPECT_NEAR(10.0 * std::log10(energyA / (2.0 * kRate)), expectedDb, 0.1);
    EXPECT_EQ(m_loggers[1]->GetBlocksCounted(), 0);
    // Without a band display the channel that does not log is not analysed at all.
    EXPECT_EQ(second.m_meters[0].m_sampleCount, 0);
    EXPECT_EQ(m_stopRequests, 0);

    // Stopped, the analysers are no longer fed.
    const std::int64_t analysed = first.m_meters[0].m_sampleCount;
    Feed(kRate / 2);
    EXPECT_EQ(first.m_meters[0].m_sampleCount, analysed);
}

// A window that shows the first channel's running levels has that analyser fed from the first block
// on, without a band display and without a logging run; the other channels' analysers stay idle, and
// once the last such window has gone the first one is idle again.
TEST_F(LevelLoggerEngineTest, AWindowReadingTheFirstAnalyserHasItFedWithoutABandDisplay)
{
    ASSERT_EQ(m_engine.m_nBandAnalyzerMode, 0);
    ASSERT_EQ(m_engine.m_nLevelMonitorMode, 0);
    CBandAnalyzer& first = *m_engine.GetBandAnalyzer(0);
    CBandAnalyzer& second = *m_engine.GetBandAnalyzer(1);
    m_engine.AddFirstAnalyzerReader();
    m_engine.AddFirstAnalyzerReader();
    Feed(kRate);
    EXPECT_EQ(first.m_meters[0].m_sampleCount, kRate);
    EXPECT_EQ(second.m_meters[0].m_sampleCount, 0);
    // The first channel's 1 kHz sine of amplitude 0.5 in its A- and C-weighted meters.
    const double expectedDb = SineLevelDb();
    EXPECT_NEAR(20.0 * std::log10(first.m_meters[2].m_rmsSinceReset), expectedDb, 0.1);
    EXPECT_NEAR(20.0 * std::log10(first.m_meters[1].m_rmsSinceReset), expectedDb, 0.1);

    m_engine.RemoveFirstAnalyzerReader();
    Feed(kRate / 2);
    EXPECT_EQ(first.m_meters[0].m_sampleCount, kRate + kRate / 2);
    m_engine.RemoveFirstAnalyzerReader();
    Feed(kRate / 2);
    EXPECT_EQ(first.m_meters[0].m_sampleCount, kRate + kRate / 2);
    EXPECT_EQ(second.m_meters[0].m_sampleCount, 0);
}

TEST_F(LevelLoggerEngineTest, RunReachingItsPlannedLengthAsksForTheStopCommandOnce)
{
    m_loggers[1]->m_plannedBlocks = 10;
    CBandAnalyzer& second = *m_engine.GetBandAnalyzer(1);
    ASSERT_TRUE(second.StartLogging());
    Feed(3 * kRate);
    EXPECT_EQ(m_stopRequests, 1);
    EXPECT_EQ(m_loggers[1]->GetState(), CLevelLogger::kStopped);
    EXPECT_EQ(m_loggers[1]->GetStoredBlocks(), 10);
    // The stop command then ends the run on the analyser side.
    second.StopLogging();
    EXPECT_EQ(second.m_loggingActive.load(), 0);
    EXPECT_EQ(m_loggers[1]->GetStoredBlocks(), 10);
}

// A saved run loaded while the input goes on: the equivalent levels are the loaded run's, and later
// input continues that run instead of what the meters had gathered before the load (here a louder
// tone). The run and the tone that follows are the 1 kHz sine of amplitude 0.5, so the A-weighted
// level and that of the 1 kHz third-octave band stay at its RMS, 0.5 / sqrt(2).
TEST_F(LevelLoggerEngineTest, ARunLoadedWhileTheInputGoesOnGivesItsLevelsAndContinuesThem)
{
    m_engine.StopInput();
    m_engine.m_nBandAnalyzerMode = 3;  // the third-octave RTA is shown
    ASSERT_EQ(m_engine.OpenInput(), 0);
    m_engine.RestartInput();
    CLevelLogger& logger = *m_loggers[0];
    CBandAnalyzer& first = *m_engine.GetBandAnalyzer(0);
    ASSERT_TRUE(first.StartLogging());
    Feed(4 * kRate);
    first.StopLogging();
    ASSERT_EQ(logger.GetStoredBlocks(), 40);
    const std::string path = (m_home.Root() / "run.ini").string();
    ASSERT_TRUE(logger.WriteDataFile(path, ""));

    int band = -1;
    for (int i = 0; i < first.m_bandCount; ++i)
        if (std::fabs(first.m_bandCenters[static_cast<std::size_t>(i)] - 1000.0) < 1.0)
            band = i;
    ASSERT_GE(band, 0);
    CLevelMeter& aMeter = first.m_meters[2];
    CLevelMeter& bandMeter = *first.m_bandMeters[static_cast<std::size_t>(band)];
    auto db = [](double rms) { return 20.0 * std::log10(rms); };
    const double toneDb = db(0.5 / std::sqrt(2.0));

    // The input goes on, louder, and the meters gather it.
    m_gain = 1.5;
    Feed(4 * kRate);
    EXPECT_NEAR(db(aMeter.m_rmsSinceReset), toneDb + 10.0 * std::log10((1.0 + 1.5 * 1.5) / 2.0), 0.1);

    std::string reason;
    ASSERT_TRUE(first.LoadLoggerData(path, "", &reason)) << reason;
    const std::int64_t loaded = logger.SumBlockSamples(-1, -1);
    EXPECT_EQ(loaded, 4 * kRate);
    EXPECT_EQ(aMeter.m_sampleCount, loaded);
    EXPECT_NEAR(db(aMeter.m_rmsSinceReset), toneDb, 0.1);
    EXPECT_NEAR(db(bandMeter.m_rmsSinceReset), toneDb, 0.1);

    // The same tone again: the loaded run goes on at its level.
    m_gain = 1.0;
    Feed(kRate);
    EXPECT_EQ(aMeter.m_sampleCount, loaded + kRate);
    EXPECT_NEAR(db(aMeter.m_rmsSinceReset), toneDb, 0.1);
    EXPECT_NEAR(db(bandMeter.m_rmsSinceReset), toneDb, 0.1);
    EXPECT_NEAR(db(first.m_meters[0].m_rmsSinceReset), toneDb, 0.1);
}

// The wave recording of a logging run: one 16-bit channel at the input's rate, holding the input as
// it came in (the calibration that the analysis applies taken off again), the whole run and no more.
TEST_F(LevelLoggerEngineTest, WaveRecordingOfAMinuteLongRunHoldsTheUncalibratedInput)
{
    CLevelLogger& logger = *m_loggers[0];
    const std::time_t start = 1714557600;  // 10:00:00 UTC: no split on the clock within the run
    logger.m_clock = [start] { return start; };
    logger.m_waveRecorderOn = 1;
    logger.m_plannedBlocks = 1000;
    logger.m_calibrationOffset = 94.0;
    m_engine.m_bCalibration = 1;
    m_engine.m_fCalibrationOffset = 94.0f;
    std::vector<std::string> messages;
    logger.m_onMessage = [&](const std::string& text) { messages.push_back(text); };
    CBandAnalyzer& first = *m_engine.GetBandAnalyzer(0);
    ASSERT_TRUE(first.StartLogging());
    ASSERT_TRUE(logger.GetRecorder().IsRecording());
    Feed(60 * kRate, 4800);
    first.StopLogging();
    EXPECT_FALSE(logger.GetRecorder().IsRecording());
    EXPECT_TRUE(messages.empty());

    std::tm parts{};
    localtime_r(&start, &parts);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y_%m_%d_%H_%M_%S", &parts);
    const std::filesystem::path file =
        m_home.Root() / "longterm" / (std::string("Recorder_940dBE_") + stamp + ".wav");
    EXPECT_EQ(logger.m_waveRecorderFile, file.string());
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](std::size_t at)
    {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    auto u16 = [&](std::size_t at) { return u32(at) & 0xFFFFu; };
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    EXPECT_EQ(u32(4), bytes.size() - 8);
    // Walk the chunks: "fmt " and "data" as a reader of WAVE files finds them.
    std::size_t dataAt = 0;
    std::size_t dataBytes = 0;
    bool format = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = u32(at + 4);
        ASSERT_LE(at + 8 + size, bytes.size()) << id;
        if (id == "fmt ")
        {
            format = true;
            EXPECT_EQ(u16(at + 8), 1u);   // PCM
            EXPECT_EQ(u16(at + 10), 1u);  // one channel
            EXPECT_EQ(u32(at + 12), static_cast<std::uint32_t>(kRate));
            EXPECT_EQ(u16(at + 22), 16u);
        }
        if (id == "data")
        {
            dataAt = at + 8;
            dataBytes = size;
        }
        at += 8 + size + (size & 1);
    }
    ASSERT_TRUE(format);
    ASSERT_GT(dataAt, 0u);
    // 60 s within one block of the input.
    const long frames = static_cast<long>(dataBytes / 2);
    EXPECT_LE(std::abs(frames - 60L * kRate), 4800L) << frames;
    // The 1 kHz sine of amplitude 0.5 as it came in, not 94 dB louder or softer.
    double energy = 0.0;
    long counted = 0;
    for (long i = kRate; i < frames; ++i, ++counted)
    {
        const double v = static_cast<std::int16_t>(u16(dataAt + 2 * static_cast<std::size_t>(i))) / 32767.0;
        energy += v * v;
    }
    EXPECT_NEAR(10.0 * std::log10(energy / static_cast<double>(counted)), SineLevelDb(), 0.1);
}

// The input goes on while a run starts (here while the recording's failure is told; in the program
// while the run's folder and its recording are made, with the statistics window reading the first
// analyser). What the meters took in before the run's clock began belongs to no block: the first
// block's energy is that of its own samples, as in every later block.
TEST_F(LevelLoggerEngineTest, InputArrivingWhileTheRunStartsIsNotCountedIntoItsFirstBlock)
{
    CLevelLogger& logger = *m_loggers[0];
    RecordIntoAFile(logger);
    logger.m_onMessage = [this](const std::string&) { Feed(kRate / 10); };
    m_engine.AddFirstAnalyzerReader();
    CBandAnalyzer& first = *m_engine.GetBandAnalyzer(0);
    ASSERT_TRUE(first.StartLogging());
    Feed(kRate);
    first.StopLogging();
    m_engine.RemoveFirstAnalyzerReader();

    ASSERT_EQ(logger.GetStoredBlocks(), 10);
    ExpectTheSineInItsBlocks(logger);
    EXPECT_NEAR(10.0 * std::log10(logger.GetRecord(9, 1, -1).m_energyTotal / kRate), SineLevelDb(), 0.1);
}

// A DIN 15905 period ends and the next begins while the input goes on (here it arrives while the
// logger reads its clock for the next period's start; in the program while the closed period's file
// is written and the next run's journal made). The next period's first block holds the energy of its
// own samples only, as its other blocks do.
TEST_F(LevelLoggerEngineTest, InputArrivingWhileADinPeriodChangesIsNotCountedIntoTheNextPeriod)
{
    CLevelLogger& logger = *m_loggers[0];
    logger.m_journalOn = false;
    logger.m_dinMode = 1;
    logger.m_din.m_periodLength = 10.0;
    std::time_t now = 1714557600;
    bool feedWhileStopped = false;
    logger.m_clock = [&]
    {
        if (feedWhileStopped && !logger.IsRunning())
            Feed(kRate / 10);
        return now;
    };
    m_engine.AddFirstAnalyzerReader();
    CBandAnalyzer& first = *m_engine.GetBandAnalyzer(0);
    ASSERT_TRUE(first.StartLogging());
    ASSERT_TRUE(logger.IsDinModeActive());
    Feed(kRate);
    now += 10;
    feedWhileStopped = true;
    ASSERT_TRUE(first.CheckDinPeriod());
    feedWhileStopped = false;
    ASSERT_EQ(logger.m_din.m_periodNumber, 1);
    Feed(kRate);
    first.StopLogging();
    m_engine.RemoveFirstAnalyzerReader();

    ASSERT_EQ(logger.GetStoredBlocks(), 10);
    ExpectTheSineInItsBlocks(logger);
    // The period's LEQ A: its A energy over its own samples.
    ASSERT_EQ(logger.m_summaries.size(), 2u);
    EXPECT_NEAR(20.0 * std::log10(logger.m_summaries[1].m_leqA), SineLevelDb(), 0.1);
}

TEST_F(LevelLoggerEngineTest, RecordingThatCannotBeCreatedIsToldAndTheRunGoesOn)
{
    CLevelLogger& logger = *m_loggers[0];
    RecordIntoAFile(logger);
    std::vector<std::string> messages;
    logger.m_onMessage = [&](const std::string& text) { messages.push_back(text); };
    CBandAnalyzer& first = *m_engine.GetBandAnalyzer(0);
    ASSERT_TRUE(first.StartLogging());
    EXPECT_FALSE(logger.GetRecorder().IsRecording());
    ASSERT_EQ(messages.size(), 1u);
    // The file and why it could not be made.
    EXPECT_EQ(messages[0].rfind(GetText(18) + ":'" + logger.m_waveRecorderFile + "' (", 0), 0u)
        << messages[0];
    Feed(kRate);
    first.StopLogging();
    EXPECT_EQ(logger.GetStoredBlocks(), 10);
}

TEST_F(LevelLoggerEngineTest, ARecordingTheDiskStopsTakingIsToldOnceAndTheRunGoesOn)
{
    CLevelLogger& logger = *m_loggers[0];
    logger.m_journalOn = false;
    logger.m_waveRecorderOn = 1;
    std::vector<std::string> messages;
    logger.m_onMessage = [&](const std::string& text) { messages.push_back(text); };
    CBandAnalyzer& first = *m_engine.GetBandAnalyzer(0);
    ASSERT_TRUE(first.StartLogging());
    ASSERT_TRUE(logger.GetRecorder().IsRecording());
    {
        // Two seconds of 16-bit samples (192 kB) on a disk that takes 32 kB.
        const testsupport::FileSizeLimit full(32768);
        ASSERT_TRUE(full.Active());
        for (int second = 0; second < 2; ++second)
        {
            Feed(kRate);
            logger.RunWriterPass();
        }
        first.StopLogging();
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("The recording stopped: the disk takes no more data"), std::string::npos)
        << messages[0];
    EXPECT_NE(messages[0].find(logger.m_waveRecorderFile), std::string::npos) << messages[0];
    // The levels were logged all the same.
    EXPECT_EQ(logger.GetStoredBlocks(), 20);
    // What reached the disk is a readable file.
    std::ifstream file(logger.m_waveRecorderFile, std::ios::binary);
    std::string riff(4, '\0');
    ASSERT_TRUE(file.read(riff.data(), 4));
    EXPECT_EQ(riff, "RIFF");
}

}  // namespace
