// The attenuation wizard's script against the fake host: the range prompt, the computed waits, the
// band attenuation of two spectra and of two impulse responses, and the report's pages.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <unistd.h>

#include "FakeWizardHost.h"
#include "applications/AttenuationWizard.h"
#include "applications/WizardRun.h"
#include "view/SndView.h"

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

// The third-octave band index of a bin's frequency, counted from 100 Hz.
double BandOf(double frequency)
{
    return std::round(10.0 * std::log10(frequency / 100.0));
}

// A known attenuation: 30 dB at 100 Hz rising by 1 dB a third-octave band (50 dB at 10 kHz).
double KnownAttenuation(double frequency)
{
    return 30.0 + BandOf(frequency);
}

class AttenuationWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder =
            fs::temp_directory_path() / ("attenuation_wizard_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    void Run()
    {
        std::atomic<int> stop{0};
        CWizardRun run(*host, stop);
        RunAttenuationWizard(run, m_folder.string());
    }
    std::unique_ptr<CFakeWizardHost> host = std::make_unique<CFakeWizardHost>();
    fs::path m_folder;
};

TEST(AttenuationWizardFigures, WaitsFollowTheSampleRate)
{
    EXPECT_EQ(AttenuationNoiseWaitMs(48000.0), 4096);
    EXPECT_EQ(AttenuationChirpWaitMs(48000.0), 5461);
    EXPECT_EQ(AttenuationNoiseWaitMs(44100.0), 4458);
    EXPECT_EQ(AttenuationChirpWaitMs(44100.0), 5944);
}

TEST(AttenuationWizardFigures, TheRangeIsAskedAgainUntilItIsUsableOrCancelled)
{
    using Range = std::optional<std::pair<double, double>>;
    struct Case
    {
        std::deque<Range> answers;
        int prompts;
        double low;
        double high;
    };
    const Case cases[] = {
        {{Range{{5000.0, 1000.0}}, std::nullopt}, 2, 100.0, 10000.0},
        {{std::nullopt}, 1, 100.0, 10000.0},
        {{Range{{200.0, 8000.0}}}, 1, 200.0, 8000.0},
        {{Range{{1000.0, 1000.0}}, Range{{50.0, 5000.0}}}, 2, 50.0, 5000.0},
        {{Range{{-10.0, 1000.0}}, Range{{100.0, 200000.0}}, Range{{63.0, 16000.0}}}, 3, 63.0, 16000.0},
    };
    for (const Case& c : cases)
    {
        CFakeWizardHost host;
        host.rangeAnswers = c.answers;
        double low = 0.0, high = 0.0;
        AskAttenuationRange(host, low, high);
        EXPECT_EQ(host.rangePrompts, c.prompts);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
        // Every refused range is told before the dialog shows again.
        ASSERT_EQ(host.told.size(), static_cast<std::size_t>(c.prompts - 1));
        for (const std::string& text : host.told)
            EXPECT_NE(text.find("upper frequency"), std::string::npos) << text;
    }
}

TEST(AttenuationWizardFigures, BandAttenuationOfTwoSpectraIsTheirBandLevelDifference)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        // Pink-ish power in channel 1, channel 2 through the known attenuation; longer than the buffers.
        const int points = 100000;
        std::vector<float> first(points), second(points);
        for (int k = 1; k < points; ++k)
        {
            const double f = k * rate / 2.0 / kAttenuationBufferPoints;
            first[k] = static_cast<float>(1.0 / f);
            second[k] = static_cast<float>(first[k] * std::pow(10.0, -KnownAttenuation(f) / 10.0));
        }
        std::vector<float> centres, attenuation;
        const int count = BandAttenuation(first, second, points, rate, 100.0, 10000.0, centres, attenuation);
        // The bands whose edges lie within the range: 125 Hz to 8 kHz.
        ASSERT_EQ(count, 19);
        ASSERT_EQ(attenuation.size(), 19u);
        for (int i = 0; i < count; ++i)
        {
            SCOPED_TRACE(centres[i]);
            // Bins at a band edge may fall either side: within the step of one band.
            EXPECT_NEAR(attenuation[i], KnownAttenuation(centres[i]), 0.6);
        }
        EXPECT_NEAR(centres[0], 125.0, 1.0);
        EXPECT_NEAR(centres[18], 8000.0, 1.0);
    }
}

TEST(AttenuationWizardFigures, BandAttenuationOfTwoImpulseResponses)
{
    // Channel 2 hears the first channel's impulse 40 dB down and a few samples later.
    std::vector<float> first(70000, 0.0f), second(70000, 0.0f);
    first[100] = 1.0f;
    second[130] = 0.01f;
    std::vector<float> centres, attenuation;
    const std::vector<float> p1 = ImpulsePowerSpectrum(first);
    const std::vector<float> p2 = ImpulsePowerSpectrum(second);
    ASSERT_EQ(p1.size(), 32768u);
    const int count =
        BandAttenuation(p1, p2, static_cast<int>(p1.size()), 48000.0, 100.0, 10000.0, centres, attenuation);
    ASSERT_EQ(count, 19);
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(attenuation[i], 40.0, 1e-3) << centres[i];
}

TEST_F(AttenuationWizardTest, TheReportGivesTheAttenuationOfBothMeasurementsAndTheSummaryOnlyTheChirpPlot)
{
    host->secondChannelLoss = 35.0;
    host->rangeAnswers = {std::pair{5000.0, 1000.0}, std::nullopt};
    Run();
    const std::string log = ReadText(m_folder / "Room_Report.log");
    EXPECT_NE(log.find("Frequency Range from 100.0Hz to 10000.0Hz"), std::string::npos) << log;
    // White noise, then the chirp: both give the broadband difference.
    EXPECT_NE(log.find("Signal level with stimulus white noise #1 -20.00dB  #2 -55.00dB"), std::string::npos)
        << log;
    std::size_t lines = 0;
    for (std::size_t at = log.find("Attanuation from 100.00Hz to 10000.00Hz 35.00dB");
         at != std::string::npos; at = log.find("Attanuation from 100.00Hz to 10000.00Hz 35.00dB", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u);
    const std::string summary = ReadText(m_folder / "Room_Report.htm");
    EXPECT_NE(summary.find("Attanuation_chirp.png"), std::string::npos);
    EXPECT_EQ(summary.find("Attanuation_wnoise.png"), std::string::npos);
    EXPECT_NE(summary.find("href=\"Room_Reportdetails.htm\""), std::string::npos) << summary;
    const std::string details = ReadText(m_folder / "Room_Reportdetails.htm");
    EXPECT_NE(details.find("Attanuation_wnoise.png"), std::string::npos);
    EXPECT_NE(details.find("impulse.wav"), std::string::npos);
    for (const char* picture : {"silence.png", "SineFFTShort.png", "Attanuation_wnoise.png", "ChirpFFT.png",
                                "ChirpImpulse.png", "Attanuation_chirp.png"})
        EXPECT_TRUE(fs::exists(m_folder / picture)) << picture;
    // The chirp from the range's start to half the rate; both filters off at the end.
    EXPECT_EQ(host->generatorChirp, (std::vector<double>{65536, 100, 24000}));
    ASSERT_FALSE(host->secondFilters.empty());
    EXPECT_EQ(host->secondFilters.front().enabled, 1);
    EXPECT_DOUBLE_EQ(host->secondFilters.front().highCut, 11000.0);
    EXPECT_EQ(host->secondFilters.back().enabled, 0);
    EXPECT_EQ(host->freeFilterEnabled, 0);
    EXPECT_EQ(host->opened, (std::vector<std::string>{(m_folder / "Room_Report.htm").string()}));
}

// A sine the user left sounding before the wizard started is silenced before the ambient noise of
// the two rooms is measured: the log gives their noise (-60 dB), not the tone (-30 dB). The level
// follows the generator only after the script has waited, as the engine's blocks do.
TEST_F(AttenuationWizardTest, AGeneratorLeftSoundingIsNotMeasuredAsTheAmbientNoise)
{
    host->StartWithSineSounding();
    host->sounding = true;
    host->heardAfterWait = true;
    Run();
    const std::string log = ReadText(m_folder / "Room_Report.log");
    EXPECT_NE(log.find("Silence level #1 -60.00dB  #2 -60.00dB\n"), std::string::npos) << log;
    // The level meters' red range ends 30 dB above the noise.
    EXPECT_NEAR(host->meters[0].ranges[0].high, -30.0, 1e-9);
}

// Digital silence in both rooms has no level: the log says so instead of a floor of -300 dB.
TEST_F(AttenuationWizardTest, DigitalSilenceReadsDashesForItsLevel)
{
    host->silenceMeanSquare = 0.0;
    Run();
    const std::string log = ReadText(m_folder / "Room_Report.log");
    EXPECT_NE(log.find("Silence level #1 --dB  #2 --dB\n"), std::string::npos) << log;
}

TEST_F(AttenuationWizardTest, TheWhiteNoiseBandsComeFromTheWindowsSpectraInDecibels)
{
    const int n = 32768;
    host->curve0.assign(n, -20.0f);
    host->curve1.resize(n);
    for (int k = 0; k < n; ++k)
        host->curve1[k] = static_cast<float>(-20.0 - KnownAttenuation(std::max(k, 1) * 24000.0 / n));
    Run();
    const std::string details = ReadText(m_folder / "Room_Reportdetails.htm");
    // The white-noise table comes first: its first and last rows.
    const std::size_t table = details.find("Attanuation [dB]");
    ASSERT_NE(table, std::string::npos);
    EXPECT_NE(details.find("30.0", table), std::string::npos);
    EXPECT_LT(details.find("50.0", table), details.find("Attanuation_chirp.png"));
}

}  // namespace
