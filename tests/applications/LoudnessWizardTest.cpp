// The loudness wizard's script against the fake host: the distance prompt and its correction, the
// calibrator checks, a calibrated engine, the engine's calibration offset after a run, the
// headroom warning and the recording lengths.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <unistd.h>

#include "FakeWizardHost.h"
#include "applications/LoudnessWizard.h"
#include "applications/WizardRun.h"
#include "platform/NumberFormat.h"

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

bool Has(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class LoudnessWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder =
            fs::temp_directory_path() / ("loudness_wizard_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        Reset();
    }
    void TearDown() override { fs::remove_all(m_folder); }
    // A calibrator at -6 dB, then ambient noise at -50 dB and a source at `source` dB (uncalibrated
    // input levels); the calibration makes 100 dB of them.
    void Reset(double source = -20.0)
    {
        host = std::make_unique<CFakeWizardHost>();
        host->valueAnswers = {1.0};
        host->readoutShort = {1000.0, 0.01};
        CFakeWizardHost* h = host.get();
        host->meanSquare = [h, source]
        {
            if (!h->calibrated)
                return 0.25;
            return std::pow(10.0, (Has(h->told, kSourcePrompt) ? source : -50.0) / 10.0);
        };
    }
    void Run()
    {
        std::atomic<int> stop{0};
        CWizardRun run(*host, stop);
        RunLoudnessWizard(run, m_folder.string(), distance);
    }
    std::string Details() const { return ReadText(m_folder / "Sone_Reportdetails.htm"); }
    std::string Summary() const { return ReadText(m_folder / "Sone_Report.htm"); }

    std::unique_ptr<CFakeWizardHost> host;
    double distance = kLoudnessStartDistance;
    fs::path m_folder;
};

TEST(LoudnessWizardFigures, DistanceCorrectionAndRecordingLength)
{
    EXPECT_NEAR(DistanceCorrection(1.0), 0.0, 1e-12);
    EXPECT_NEAR(DistanceCorrection(10.0), 6.0, 1e-12);
    EXPECT_NEAR(DistanceCorrection(0.1), -6.0, 1e-12);
    EXPECT_TRUE(std::isfinite(DistanceCorrection(0.0)));
    EXPECT_EQ(LoudnessRecordMs(48000.0), 2048);
    EXPECT_EQ(LoudnessRecordMs(44100.0), 2229);
    EXPECT_EQ(LoudnessRecordMs(96000.0), 1024);
}

TEST(LoudnessWizardFigures, CalibratorChecksInTheirOrder)
{
    struct Case
    {
        double frequency;
        double thdDb;
        double level;
        std::string failure;
    };
    const Case cases[] = {
        {1000.0, -40.0, -6.0, ""},
        {2100.0, -40.0, -6.0, kCalibratorFrequencyText},
        {200.0, -40.0, -6.0, kCalibratorFrequencyText},
        {250.0, -40.0, -6.0, ""},
        {2100.0, -5.0, 0.0, kCalibratorFrequencyText},  // the frequency is checked first
        {1000.0, -10.0, -6.0,
         platform::FormatC(kCalibratorDistortionFormat, -10.0, 100.0 * std::pow(10.0, -0.5))},
        {1000.0, -40.0, -2.0, kCalibratorTooHighText},
        {1000.0, -40.0, -11.0, kCalibratorTooLowText},
        {1000.0, -40.0, -3.0, ""},
        {1000.0, -40.0, -10.0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frequency);
        SCOPED_TRACE(c.level);
        EXPECT_EQ(CheckCalibrator(c.frequency, std::pow(10.0, c.thdDb / 20.0), c.level), c.failure);
    }
}

TEST_F(LoudnessWizardTest, TheDistanceStartsAtOneMetreAndCancelEndsTheWizardWithoutAReport)
{
    host->valueAnswers = {std::nullopt};
    host->storedOffset = 7.0;
    distance = 0.0;  // nothing entered yet in this program run
    Run();
    EXPECT_EQ(host->valuePrompts, (std::vector<std::string>{"Distance"}));
    EXPECT_EQ(host->valueStarts, (std::vector<double>{1.0}));
    EXPECT_FALSE(fs::exists(m_folder));
    EXPECT_EQ(host->storedOffset, 7.0);
    EXPECT_EQ(host->quickCalibrations, 0);
    EXPECT_EQ(host->restarts, 1);
}

TEST_F(LoudnessWizardTest, TheCalibrationKeepsItsOffsetWithoutTheDistanceCorrection)
{
    struct Case
    {
        double distance;
        const char* correction;
        const char* silence;
    };
    // The fake's quick calibration gives an offset of 100 dB: the noise (-50 dB) reads 50 dB plus
    // the correction, as the source (-20 dB) does.
    const Case cases[] = {{1.0, "Distance correction 0.00dB", "Silence level 50.00dB"},
                          {10.0, "Distance correction 6.00dB", "Silence level 56.00dB"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        Reset();
        host->valueAnswers = {c.distance};
        Run();
        EXPECT_EQ(host->quickCalibrations, 1);
        EXPECT_TRUE(Has(host->told, kCalibratorPrompt));
        EXPECT_EQ(host->storedOffset, host->quickOffset);
        EXPECT_EQ(distance, c.distance);
        const std::string details = Details();
        EXPECT_NE(details.find(c.correction), std::string::npos) << details;
        EXPECT_NE(details.find(c.silence), std::string::npos) << details;
        EXPECT_NE(
            details.find(platform::FormatC("Signal level %0.2fdB", 80.0 + 6.0 * std::log10(c.distance))),
            std::string::npos);
        EXPECT_NE(Summary().find("Sone=1.00 sound level=40.00dB(A)"), std::string::npos);
        EXPECT_EQ(Summary().find("Warning"), std::string::npos);
        EXPECT_EQ(host->loudnessSwitches, (std::vector<bool>{true, false}));
        EXPECT_EQ(host->recordings.size(), 2u);
        EXPECT_TRUE(fs::exists(m_folder / "silence.wav"));
        EXPECT_TRUE(fs::exists(m_folder / "signal.wav"));
        EXPECT_EQ(host->opened, (std::vector<std::string>{(m_folder / "Sone_Report.htm").string()}));
    }
}

// A tone the user left sounding before the wizard started (-10 dB) is silenced before the ambient
// noise is recorded and read: the noise (-50 dB) reads 50 dB after the calibration of 100 dB, not
// the tone's 90 dB. The level follows the generator only after the script has waited, as the
// engine's blocks do.
TEST_F(LoudnessWizardTest, AGeneratorLeftSoundingIsNotMeasuredAsTheAmbientNoise)
{
    CFakeWizardHost* h = host.get();
    h->StartWithSineSounding();
    h->sounding = true;
    h->heardAfterWait = true;
    h->meanSquare = [h]
    {
        if (!h->calibrated)
            return 0.25;
        if (Has(h->told, kSourcePrompt))
            return 0.01;
        return std::pow(10.0, (h->GeneratorHeard() ? -10.0 : -50.0) / 10.0);
    };
    Run();
    const std::string details = Details();
    EXPECT_NE(details.find("Silence level 50.00dB"), std::string::npos) << details;
}

// Digital silence has no level, calibrated or not: the silence line reads "--".
TEST_F(LoudnessWizardTest, DigitalSilenceReadsDashesForItsLevel)
{
    CFakeWizardHost* h = host.get();
    h->meanSquare = [h]
    {
        if (!h->calibrated)
            return 0.25;
        if (Has(h->told, kSourcePrompt))
            return 0.01;
        return h->GeneratorHeard() ? 0.1 : 0.0;
    };
    Run();
    const std::string details = Details();
    EXPECT_NE(details.find("Silence level --dB"), std::string::npos) << details;
}

// A display that shows no loudness (its levels lie above those the procedure covers) gives the
// report no figure either: "Sone=--", not the 0.00 a silent source would have.
TEST_F(LoudnessWizardTest, NoLoudnessOnTheDisplayReportsDashes)
{
    host->loudness = HostLoudness{NAN, 125.0};
    Run();
    const std::string summary = Summary();
    EXPECT_NE(summary.find("Sone=-- sound level=125.00dB(A)"), std::string::npos) << summary;
    EXPECT_NE(ReadText(m_folder / "Sone_Report.log").find("Sone=-- sound level=125.00dB(A)"), std::string::npos);
    EXPECT_EQ(summary.find("Sone=0.00"), std::string::npos);
}

TEST_F(LoudnessWizardTest, ACalibratedEngineSkipsTheCalibratorAndKeepsItsOffset)
{
    host->calibrated = true;
    host->storedOffset = 94.5;
    host->valueAnswers = {10.0};
    Run();
    EXPECT_EQ(host->quickCalibrations, 0);
    EXPECT_FALSE(Has(host->told, kCalibratorPrompt));
    EXPECT_EQ(host->storedOffset, 94.5);
    const std::string details = Details();
    EXPECT_NE(details.find("Calibration offset: 94.50dB Distance correction 6.00dB"), std::string::npos)
        << details;
    EXPECT_FALSE(fs::exists(m_folder / "SineFFTShort.png"));
}

TEST_F(LoudnessWizardTest, AFailedCalibratorCheckEndsWithTheFailureSummaryAndTheOffsetAsBefore)
{
    host->storedOffset = 12.0;
    host->readoutShort = {2100.0, 0.01};
    Run();
    EXPECT_EQ(host->quickCalibrations, 0);
    EXPECT_TRUE(Has(host->told, kCalibratorFrequencyText));
    EXPECT_EQ(host->storedOffset, 12.0);
    EXPECT_NE(ReadText(m_folder / "Sone_Report.log").find(kCalibratorFrequencyText), std::string::npos);
    EXPECT_NE(Summary().find("This measurement was not correct"), std::string::npos);
    EXPECT_EQ(host->recordings.size(), 0u);
}

// Whichever way the run ends, its summary is headed "Sone measurement report", as the summary of a
// run that measured is: a failed run's summary once carried the page's title instead.
TEST_F(LoudnessWizardTest, EverySummaryIsHeadedSoneMeasurementReport)
{
    struct Case
    {
        const char* name;
        double frequency;
        double source;
        bool fails;
    };
    for (const Case& c :
         {Case{"measured", 1000.0, -20.0, false}, Case{"calibrator refused", 2100.0, -20.0, true},
          Case{"source below the noise", 1000.0, -52.0, true}})
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_folder);
        Reset(c.source);
        host->readoutShort = {c.frequency, 0.01};
        Run();
        const std::string summary = Summary();
        EXPECT_NE(summary.find("<h1>Sone measurement report\n</h1>"), std::string::npos) << summary;
        EXPECT_EQ(summary.find("<h1>Measurement of Loudness"), std::string::npos) << summary;
        EXPECT_EQ(summary.find("This measurement was not correct") != std::string::npos, c.fails) << summary;
    }
}

TEST_F(LoudnessWizardTest, ASourceCloseToTheNoiseWarnsAndKeepsTheResultsOneBelowItFails)
{
    Reset(-48.0);  // 2 dB above the noise
    Run();
    const std::string summary = Summary();
    EXPECT_NE(summary.find("The headroom is only 2.00dB."), std::string::npos) << summary;
    EXPECT_NE(summary.find("Sone=1.00 sound level=40.00dB(A)"), std::string::npos);
    EXPECT_NE(Details().find("The headroom is only 2.00dB."), std::string::npos);

    Reset(-52.0);  // below the noise
    Run();
    EXPECT_TRUE(Has(host->told, kBelowSilenceText));
    EXPECT_NE(Details().find("Error: signal level is below silence level"), std::string::npos);
    EXPECT_EQ(Summary().find("Sone="), std::string::npos);
    EXPECT_EQ(host->storedOffset, host->quickOffset);
}

TEST_F(LoudnessWizardTest, TheRecordingsLastTheirComputedTime)
{
    Run();
    // Two recordings and the fixed waits of the script.
    const long long withRecordings = host->elapsedMs;
    Reset();
    host->sampleRate = 96000.0;
    Run();
    EXPECT_EQ(withRecordings - host->elapsedMs, 3 * (2048 - 1024));
}

}  // namespace
