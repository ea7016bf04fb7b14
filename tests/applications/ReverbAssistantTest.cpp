// The reverberation-time assistant's script against the fake host: its band filters, its time
// step and the length of its decay tables, the headroom marks, a tone that sounds in every band,
// the end of a decay on its fall or its time, the bounded waits for the window, and what the user
// is told when a run fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

#include <unistd.h>

#include "FakeWizardHost.h"
#include "applications/ReverbAssistant.h"
#include "applications/WizardRun.h"
#include "texts/TextTable.h"

namespace
{

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The mean square of a source at -20 dB in a room of one second (60 dB per second), blocks of 256
// samples at 48 kHz after the switch-off.
double RoomOfOneSecond(long long blocks)
{
    return 1e-2 * std::pow(10.0, -6.0 * static_cast<double>(blocks) * 256.0 / 48000.0);
}

// The decay rows of the log, every band's in order: (time in s, level in dB).
std::vector<std::pair<double, double>> DecayRows(const std::string& log)
{
    const std::regex row(R"(time ([0-9.]+)s level ([-0-9.]+)dB)");
    std::vector<std::pair<double, double>> rows;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), row); it != std::sregex_iterator(); ++it)
        rows.emplace_back(std::stod((*it)[1].str()), std::stod((*it)[2].str()));
    return rows;
}

// Checks every decay row of the log against that room; returns the number of rows.
int ExpectDecayOfARoomOfOneSecond(const std::string& log)
{
    const std::vector<std::pair<double, double>> rows = DecayRows(log);
    for (const auto& [t, level] : rows)
        EXPECT_NEAR(level, -20.0 - 60.0 * t, 0.01) << "the row at " << t << " s";
    return static_cast<int>(rows.size());
}

class ReverbAssistantTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() /
                   ("reverb_assistant_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
                   kAssistantFolder;
        fs::remove_all(m_folder.parent_path());
        host->silenceMeanSquare = 1e-10;  // -100 dB
        host->sineMeanSquare = 0.5;       // -3 dB
        host->signalMeanSquare = 1e-2;    // -20 dB
    }
    void TearDown() override { fs::remove_all(m_folder.parent_path()); }
    void Run(int request = kWizardRun)
    {
        std::atomic<int> stop{request};
        CWizardRun run(*host, stop);
        RunReverbAssistant(run, m_folder.string());
    }
    std::string Log() const { return ReadText(m_folder / "reportReverberation.log"); }
    std::string Page() const { return ReadText(m_folder / "reportReverberation.htm"); }
    std::string PagePath() const { return (m_folder / "reportReverberation.htm").string(); }

    std::unique_ptr<CFakeWizardHost> host = std::make_unique<CFakeWizardHost>();
    fs::path m_folder;
};

TEST(ReverbAssistantBands, FiltersStayWithinHalfTheRateAndAboveTenHertz)
{
    struct Case
    {
        double frequency;
        double rate;
        double low;
        double high;
    };
    const Case cases[] = {
        {5000.0, 8000.0, 4950.0, 4000.0},  // the high cut is limited to half the rate
        {5000.0, 48000.0, 4950.0, 5050.0}, {200.0, 48000.0, 150.0, 250.0},
        {40.0, 48000.0, 10.0, 90.0},  // the low cut is at least 10 Hz
        {1000.0, 44100.0, 950.0, 1050.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frequency);
        const FreeFilterSetup filter = AssistantBandFilter(c.frequency, c.rate);
        EXPECT_DOUBLE_EQ(filter.lowCut, c.low);
        EXPECT_DOUBLE_EQ(filter.highCut, c.high);
        EXPECT_EQ(filter.enabled, 1);
        EXPECT_EQ(filter.type, 1);
        EXPECT_EQ(filter.order, 2);
        EXPECT_EQ(filter.cascade, 0);
        EXPECT_EQ(filter.stopBand, 0);
    }
    const FreeFilterSetup full = AssistantFullBandFilter();
    EXPECT_DOUBLE_EQ(full.lowCut, 10.0);
    EXPECT_DOUBLE_EQ(full.highCut, 50000.0);
}

TEST_F(ReverbAssistantTest, ADecayEndsOnItsSixtyDecibelFallOrAfterHalfASecond)
{
    struct Case
    {
        double rate;
        double silence;  // mean square after the switch-off; the tones and the noise are at -20 dB
        int rows;        // per band
        const char* step;
    };
    const Case cases[] = {
        {48000.0, 1e-10, 1, "5.333333ms"},  // -100 dB: below the threshold at once
        {48000.0, 1e-7, 94, "5.333333ms"},  // -70 dB never reaches -80 dB: 0.5 s of 256 / 48000 s
        {44100.0, 1e-7, 87, "5.804989ms"}, {96000.0, 1e-7, 188, "2.666667ms"},
        {48000.0, 1e-2, 94, "5.333333ms"},  // a source that never falls silent: half a second
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        host = std::make_unique<CFakeWizardHost>();
        host->sampleRate = c.rate;
        host->silenceMeanSquare = c.silence;
        host->sineMeanSquare = 1e-2;
        host->signalMeanSquare = 1e-2;
        Run();
        const std::string log = Log();
        EXPECT_NE(log.find(std::string("Time resolution ") + c.step), std::string::npos) << log;
        EXPECT_EQ(Count(log, "time "), 8 * c.rows);
        EXPECT_EQ(Count(Page(), "<TR>"), 8 * (c.rows + 1));
        // The last row of a timed-out decay lies below half a second.
        double last = 0.0;
        for (const auto& [t, level] : DecayRows(log))
            last = std::max(last, t);
        EXPECT_LT(last, kAssistantDecaySeconds);
        EXPECT_EQ(host->restarts, 1);
    }
}

TEST_F(ReverbAssistantTest, ADecaysTimeCountsTheBlocksAnalysedWhenSeveralArriveAtOnce)
{
    // Device buffers of 1024 frames: four blocks are analysed between two readings.
    host->blocksPerDelivery = 4;
    host->silenceMeanSquare = 1e-7;
    host->sineMeanSquare = 1e-2;
    Run();
    const std::string log = Log();
    std::vector<double> times;
    for (const auto& [t, level] : DecayRows(log))
        times.push_back(t);
    ASSERT_FALSE(times.empty());
    const double dt = 256.0 / 48000.0;
    double last = 0.0;
    for (const double t : times)
    {
        // Whole blocks from the switch-off, never beyond half a second.
        EXPECT_NEAR(std::fmod(t / dt + 0.5, 1.0), 0.5, 1e-3) << t;
        EXPECT_LT(t, kAssistantDecaySeconds);
        last = std::max(last, t);
    }
    // Each table still spans its half second, in fewer rows.
    EXPECT_GT(last, kAssistantDecaySeconds - 4.0 * dt - 1e-9);
    EXPECT_LT(times.size(), 8u * 94u);
}

TEST_F(ReverbAssistantTest, ALevelIsTimedByTheBlockItComesFromHoweverLateItIsRead)
{
    // A room of one second (60 dB per second from the switch-off), every other level read 12 ms
    // after the wake-up, when two more blocks have been analysed.
    host->lateReadMs = 12;
    CFakeWizardHost& fake = *host;
    fake.meanSquare = [&]
    {
        if (fake.sounding)
            return 1e-2;
        return RoomOfOneSecond(fake.AnalysisCount() - fake.mutedAtBlock);
    };
    Run();
    const std::string log = Log();
    const int rows = ExpectDecayOfARoomOfOneSecond(log);
    EXPECT_GT(rows, 8 * 10);
}

TEST_F(ReverbAssistantTest, ADecayIsWholeWhenItsSwitchOffComesBackLate)
{
    // A room of one second; the source falls silent at once, but the switch-off comes back 0.4 s
    // later, when 75 blocks of the decay have been analysed. Each table still starts at the source's
    // level and follows the decay from there.
    host->muteCommandMs = 400;
    CFakeWizardHost& fake = *host;
    fake.blockMeanSquare = [&](long long block)
    {
        if (fake.sounding || block <= fake.mutedAtBlock)
            return 1e-2;
        return RoomOfOneSecond(block - fake.mutedAtBlock);
    };
    fake.meanSquare = [&] { return fake.blockMeanSquare(fake.AnalysisCount()); };
    Run();
    const std::string log = Log();
    EXPECT_EQ(Count(log, "time 0.000000s level -20.000000dB"), 8);
    const int rows = ExpectDecayOfARoomOfOneSecond(log);
    // Every block of each half second.
    EXPECT_GE(rows, 8 * 93);
}

TEST_F(ReverbAssistantTest, ADecayThatReachesTheInputLateIsStillSampledForHalfASecond)
{
    // A room of one second behind buffers of 0.3 s: the level stays at the source's for 56 blocks
    // after the switch-off, then falls 60 dB a second.
    constexpr long long kLateBlocks = 56;
    CFakeWizardHost& fake = *host;
    fake.blockMeanSquare = [&](long long block)
    {
        const long long since = block - fake.mutedAtBlock - kLateBlocks;
        if (fake.sounding || since <= 0)
            return 1e-2;
        return RoomOfOneSecond(since);
    };
    fake.meanSquare = [&] { return fake.blockMeanSquare(fake.AnalysisCount()); };
    Run();
    const std::string log = Log();
    const double dt = 256.0 / 48000.0;
    const std::vector<std::pair<double, double>> rows = DecayRows(log);
    ASSERT_EQ(rows.size() % 8, 0u);
    const std::size_t perBand = rows.size() / 8;
    for (std::size_t band = 0; band < 8; ++band)
    {
        SCOPED_TRACE(band);
        // Every row is the room's level at its time, from the switch-off; the rows go on to half a
        // second after the last row at the source's level (about 0.3 + 3 dB of decay later).
        const double late = static_cast<double>(kLateBlocks) * dt;
        for (std::size_t r = band * perBand; r < (band + 1) * perBand; ++r)
        {
            const double t = rows[r].first;
            EXPECT_NEAR(rows[r].second, -20.0 - 60.0 * std::max(0.0, t - late), 0.01) << t;
        }
        const double last = rows[(band + 1) * perBand - 1].first;
        EXPECT_GT(last, late + kAssistantDecaySeconds);
        EXPECT_LT(last, late + kAssistantDecaySeconds + 0.1);
    }
    // The progress bar goes forward through the bands, each table in its eighth, however long.
    const std::vector<int>& progress = host->progress;
    const auto bands = std::find(progress.rbegin(), progress.rend(), 0).base();
    ASSERT_NE(bands, progress.begin());
    EXPECT_TRUE(std::is_sorted(bands - 1, progress.end()));
    EXPECT_EQ(progress.back(), 100);
}

TEST_F(ReverbAssistantTest, EveryBandIsMeasuredOnASoundingSourceThroughItsFilter)
{
    host->sineMeanSquare = 1e-2;
    Run();
    // The full-scale sine, then a tone per band from 1000 Hz on, each with its output on.
    std::vector<double> tones;
    for (const HostGeneratorRecord& record : host->generatorRecords)
        if (record.output == 1)
        {
            EXPECT_EQ(record.mode, 0);
            tones.push_back(record.frequency);
        }
    EXPECT_EQ(tones, (std::vector<double>{1000, 1000, 200, 400, 800, 1600, 3200, 5000}));
    // The sine, then eight decays: each mute silences a sounding source (the tenth is the finish's).
    ASSERT_EQ(host->soundingAtMute.size(), 10u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_TRUE(host->soundingAtMute[i]) << "mute " << i;
    EXPECT_EQ(host->whiteNoise, 1);
    // Every decay starts at the source's level, 80 dB above the silence.
    EXPECT_EQ(Count(Log(), "Start level -20.000000dB"), 8);
    EXPECT_EQ(Count(Log(), "Headroom 80.000000dB   OK"), 1 + 8);
    // The filters: the full band for the sine and the noise, then each tone's band.
    ASSERT_GE(host->filters.size(), 9u);
    EXPECT_DOUBLE_EQ(host->filters[1].highCut, 50000.0);
    EXPECT_DOUBLE_EQ(host->filters[2].lowCut, 950.0);
    EXPECT_DOUBLE_EQ(host->filters[3].lowCut, 150.0);
    EXPECT_DOUBLE_EQ(host->filters[8].highCut, 5050.0);
    EXPECT_EQ(host->freeFilterEnabled, 0);
    // The end: the generator silent, the window restarted, progress at 100.
    EXPECT_EQ(host->generatorRecords.back().output, 0);
    EXPECT_EQ(host->generatorRecords.back().flags & 1024, 1024);
    EXPECT_EQ(host->progress.back(), 100);
}

TEST_F(ReverbAssistantTest, TheFullScaleLinesGiveTheDistortionInDecibelsAndTheHeadroomMark)
{
    struct Case
    {
        double silence;
        const char* mark;
    };
    // The sine at -3 dB: 20 dB of headroom is not enough, 20.5 dB is.
    const Case cases[] = {{std::pow(10.0, -2.3), "Headroom 20.000000dB   not OK"},
                          {std::pow(10.0, -2.35), "Headroom 20.500000dB   OK"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mark);
        host = std::make_unique<CFakeWizardHost>();
        host->sineMeanSquare = std::pow(10.0, -0.3);
        host->silenceMeanSquare = c.silence;
        host->readoutShort = {1001.0, 0.001};
        Run();
        const std::string log = Log();
        EXPECT_NE(log.find(c.mark), std::string::npos) << log;
        EXPECT_NE(log.find("THDN: -60.000000dB"), std::string::npos) << log;
        EXPECT_NE(log.find("measured: 1001.000000Hz"), std::string::npos);
        EXPECT_NE(
            log.find("level: -3.000000dB RMS: -6.020600 dB peak (FFT): -6.000000dB peak (time):0.700000"),
            std::string::npos)
            << log;
    }
    EXPECT_TRUE(fs::exists(m_folder / "sine_fullscale.png"));
    EXPECT_TRUE(fs::exists(m_folder / "silence.png"));
}

// Digital silence (a loop without noise) has no level: the silence and the headroom above it read
// "--", and the chain passes its check.
TEST_F(ReverbAssistantTest, DigitalSilenceReadsDashesForItsLevelAndTheHeadroom)
{
    host->sineMeanSquare = std::pow(10.0, -0.3);
    host->silenceMeanSquare = 0.0;
    Run();
    const std::string log = Log();
    EXPECT_NE(log.find("Silence level --dB\nHeadroom --dB   OK\n"), std::string::npos) << log;
}

TEST_F(ReverbAssistantTest, AWindowThatStopsPublishingEndsTheRunWithALineInsteadOfHangingIt)
{
    for (const bool records : {true, false})
    {
        SCOPED_TRACE(records);
        host = std::make_unique<CFakeWizardHost>();
        host->resultsStuck = records;
        host->blocksStuck = !records;
        Run();
        const std::string log = Log();
        EXPECT_NE(log.find("timed out"), std::string::npos) << log;
        EXPECT_NE(Page().find("timed out"), std::string::npos);
        EXPECT_EQ(host->restarts, 1);
        EXPECT_EQ(host->generatorRecords.back().output, 0);
        // Bounded: a few seconds of the virtual clock, not forever.
        EXPECT_LT(host->elapsedMs, 20000);
    }
}

TEST_F(ReverbAssistantTest, AChainWithoutHeadroomStillMeasuresTheDecaysThenTellsTheUserAndOpensThePage)
{
    struct Case
    {
        const char* what;
        double sine;
        double silence;
        const char* headroom;
    };
    // A full-scale sine that never reaches the input, one 19 dB above the silence (the generator
    // too low) and one exactly 20 dB above it (not more than 20 dB: not OK).
    const Case cases[] = {{"no signal", std::pow(10.0, -3.9), std::pow(10.0, -3.9), "0.0dB"},
                          {"too low", std::pow(10.0, -2.0), std::pow(10.0, -3.9), "19.0dB"},
                          {"at the limit", std::pow(10.0, -0.3), std::pow(10.0, -2.3), "20.0dB"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        host = std::make_unique<CFakeWizardHost>();
        host->sineMeanSquare = c.sine;
        host->silenceMeanSquare = c.silence;
        Run();
        const std::string log = Log();
        EXPECT_NE(log.find("   not OK\n"), std::string::npos) << log;
        // All eight decays are measured as ever.
        EXPECT_EQ(Count(log, "Decay with "), 8);
        EXPECT_EQ(Count(Page(), "<TABLE"), 8);
        // The failure is the report's last line, and the user is told in an error box.
        const std::string line =
            "Error: The sine signal level is too low. We need at least 20.0dB headroom against the noise "
            "floor\n";
        EXPECT_EQ(log.substr(log.size() - std::min(log.size(), line.size())), line);
        EXPECT_NE(Page().find("We need at least 20.0dB headroom"), std::string::npos);
        ASSERT_EQ(host->told.size(), 1u);
        EXPECT_EQ(
            host->told[0].rfind("The sine signal level is too low. We need at least 20.0dB headroom", 0), 0u)
            << host->told[0];
        EXPECT_NE(host->told[0].find(std::string("The current headroom is ") + c.headroom), std::string::npos)
            << host->told[0];
        // Its page opens, as the other wizards' reports open after a failure.
        EXPECT_EQ(host->opened, std::vector<std::string>{PagePath()});
        // The end as ever: the generator silent, the window restarted.
        EXPECT_EQ(host->generatorRecords.back().output, 0);
        EXPECT_EQ(host->restarts, 1);
        EXPECT_EQ(host->progress.back(), 100);
    }
}

TEST_F(ReverbAssistantTest, ARunThatSucceedsTellsNothingAndOpensNothing)
{
    // 20.5 dB of headroom is enough.
    host->sineMeanSquare = std::pow(10.0, -0.3);
    host->silenceMeanSquare = std::pow(10.0, -2.35);
    Run();
    EXPECT_NE(Log().find("Headroom 20.500000dB   OK"), std::string::npos);
    EXPECT_EQ(Log().find("Error"), std::string::npos) << Log();
    EXPECT_TRUE(host->told.empty()) << host->told.front();
    EXPECT_TRUE(host->opened.empty());
}

TEST_F(ReverbAssistantTest, ARunThatEndsOnAStopOrATimeOutTellsTheUserAndOpensThePage)
{
    struct Case
    {
        const char* what;
        bool results;
        bool blocks;
        int stop;
        const char* line;
    };
    const Case cases[] = {{"no result records", true, false, kWizardRun, "timed out"},
                          {"no analysis blocks", false, true, kWizardRun, "timed out"},
                          {"the user's stop", false, false, kWizardAbort, kStoppedLine}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        host = std::make_unique<CFakeWizardHost>();
        host->resultsStuck = c.results;
        host->blocksStuck = c.blocks;
        Run(c.stop);
        EXPECT_NE(Log().find(c.line), std::string::npos) << Log();
        EXPECT_EQ(host->told, std::vector<std::string>{GetText(1000076)});
        EXPECT_EQ(host->opened, std::vector<std::string>{PagePath()});
        EXPECT_EQ(host->generatorRecords.back().output, 0);
        EXPECT_EQ(host->restarts, 1);
    }
}

TEST_F(ReverbAssistantTest, AWindowThatClosesEndsTheRunWithoutABoxOrAPage)
{
    Run(kWizardWindowClosing);
    EXPECT_NE(Log().find(kStoppedLine), std::string::npos) << Log();
    EXPECT_TRUE(host->told.empty());
    EXPECT_TRUE(host->opened.empty());
    EXPECT_EQ(host->restarts, 1);
    EXPECT_TRUE(host->HasCommand("GeneratorOnOff 1")) << "the generator is left sounding";
}

}  // namespace
