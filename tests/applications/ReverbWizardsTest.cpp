// The reverberation wizards' scripts against a fake host with scripted readings: the checks of the
// sine step, the averaging and the computed waits, the substitutions of unusable settings, the
// trigger levels, the retry questions, the failure path's files, and the wizard's thread (a second
// start, a cancelled folder, an abort, a window that closes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "FakeMeasurementHost.h"
#include "applications/ReverbWizards.h"
#include "applications/WizardJob.h"
#include "applications/WizardRun.h"
#include "platform/NumberFormat.h"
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

// A report to look at: with TESSARIN_KEEP_REPORTS set, the folder is copied there under `name`.
void KeepReport(const fs::path& folder, const std::string& name)
{
    if (const char* keep = std::getenv("TESSARIN_KEEP_REPORTS"))
    {
        std::error_code error;
        fs::remove_all(fs::path(keep) / name, error);
        fs::create_directories(fs::path(keep), error);
        fs::copy(folder, fs::path(keep) / name, fs::copy_options::recursive, error);
    }
}

std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class ReverbWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder =
            fs::temp_directory_path() / ("reverb_wizard_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        host->silenceMeanSquare = 1e-8;  // -80 dB
        host->sineMeanSquare = 1e-5;     // -50 dB
        host->signalMeanSquare = 1e-2;   // -20 dB
        host->settings.minFrequency = 100.0;
        host->settings.maxFrequency = 5000.0;
        host->settings.thdnThresholdMin = -40.0;
        host->settings.headroomThreshold = 10.0;
        host->rooms[0].m_decayTime = 0.5;
        host->rooms[0].m_d50 = 0.6;
        host->rooms[0].m_c80 = 4.0;
        host->rooms[1].m_decayTime = 9.9;
        // Band figures of a room of 0.5 s: the third octaves 100 Hz to 5 kHz, the octaves 125 Hz to 4 kHz.
        const float thirds[] = {100, 125,  160,  200,  250,  315,  400,  500,  630,
                                800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000};
        for (std::size_t i = 0; i < std::size(thirds); ++i)
        {
            host->rooms[0].m_thirdCentres[i] = thirds[i];
            host->rooms[0].m_thirdDecayTimes[i] = 500.0f + 10.0f * static_cast<float>(i % 3);
            host->rooms[0].m_thirdNonLinearity[i] = i == 0 ? 40.0f : 2.0f;
        }
        host->rooms[0].m_thirdLastBand = static_cast<int>(std::size(thirds));
        const float octaves[] = {125, 250, 500, 1000, 2000, 4000};
        for (std::size_t i = 0; i < std::size(octaves); ++i)
        {
            host->rooms[0].m_octaveCentres[i] = octaves[i];
            host->rooms[0].m_octaveDecayTimes[i] = 500.0f;
            host->rooms[0].m_octaveNonLinearity[i] = 1.0f;
        }
        host->rooms[0].m_octaveLastBand = static_cast<int>(std::size(octaves));
    }
    void TearDown() override { fs::remove_all(m_folder); }
    // A fresh window and folder, for a test that runs the wizard more than once.
    void Restart()
    {
        TearDown();
        host = std::make_unique<CFakeMeasurementHost>();
        SetUp();
    }

    void Run(ReverbWizardKind kind)
    {
        std::atomic<int> stop{0};
        CWizardRun run(*host, stop);
        RunReverbWizard(run, kind, m_folder.string());
    }
    std::string Summary() const { return ReadText(m_folder / "Room_Report.htm"); }
    std::string Log() const { return ReadText(m_folder / "Room_Report.log"); }

    std::unique_ptr<CFakeMeasurementHost> host = std::make_unique<CFakeMeasurementHost>();
    fs::path m_folder;
};

// The checks of the sine step, in their order: each case's readings and the failure it must give
// (empty: the run passes).
TEST_F(ReverbWizardTest, SineChecksPassOrFailAsTheirThresholdsSay)
{
    struct Case
    {
        const char* name;
        double peakShort;
        double peakLong;
        double thdn;
        double sineMeanSquare;
        double headroom;  // threshold
        std::string line;
        std::string box;
    };
    const std::string peakLine =
        "Error: Sine frequency at 1000.00Hz not detected. Peak found at  1035.00Hz\n";
    const Case cases[] = {
        {"1035 Hz passes 40 Hz at 4096 points, fails 20 Hz at 65536", 1035.0, 1035.0, 1e-4, 1e-5, 10.0,
         peakLine, GetText(8)},
        {"1045 Hz fails at 4096 points", 1045.0, 1000.0, 1e-4, 1e-5, 10.0,
         "Error: Sine frequency at 1000.00Hz not detected. Peak found at  1045.00Hz\n", GetText(8)},
        {"THD+N over the threshold", 1000.0, 1000.0, 0.1, 1e-5, 10.0,
         "Error: The sine signal is not clean. THD+N (-20.00dB 10.000%)is too low.\n", ""},
        {"level above 2.9 dB below full scale", 1000.0, 1000.0, 1e-4, 0.6, 10.0, GetText(10) + "\n",
         GetText(10)},
        {"headroom equal to the threshold passes", 1000.0, 1000.0, 1e-4, 1e-5, 30.0, "", ""},
        {"headroom below the threshold", 1000.0, 1000.0, 1e-4, 1e-5, 30.5,
         "Error: The sine signal level is too low. We need at least 30.5dB headroom against the noise "
         "floor\n",
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Restart();
        host->readoutShort = {c.peakShort, c.thdn};
        host->readoutLong = {c.peakLong, c.thdn};
        host->sineMeanSquare = c.sineMeanSquare;
        host->settings.headroomThreshold = c.headroom;
        Run(ReverbWizardKind::Chirp);
        // The meters shown for the sine leave the plot whether the run passed its checks or not.
        EXPECT_FALSE(host->meterShown[0] || host->meterShown[1]) << "a meter stays shown after the run";
        const std::string summary = Summary();
        if (c.line.empty())
        {
            EXPECT_EQ(summary.find(GetText(1000076)), std::string::npos);
            EXPECT_NE(summary.find("RT60=500ms"), std::string::npos);
            continue;
        }
        EXPECT_NE(summary.find(GetText(1000076)), std::string::npos);
        EXPECT_NE(Log().find(c.line), std::string::npos) << Log();
        if (!c.box.empty())
        {
            EXPECT_EQ(host->told.back(), c.box);
        }
    }
}

// A sine the user left sounding before the wizard started is silenced before the ambient noise is
// measured: the report gives the room's noise, not the tone, and the chirp run is not failed on a
// headroom the tone took away. The level follows the generator only after the script has waited,
// as the engine's blocks do.
TEST_F(ReverbWizardTest, AGeneratorLeftSoundingIsNotMeasuredAsTheAmbientNoise)
{
    const std::string silenceLine =
        platform::FormatC("%s %s %0.2fdB\n", GetText(1000065).c_str(), GetText(1000026).c_str(), -80.0);
    for (const ReverbWizardKind kind :
         {ReverbWizardKind::Chirp, ReverbWizardKind::ImpulsiveSource, ReverbWizardKind::InterruptedNoise})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        Restart();
        host->StartWithSineSounding();
        host->heardAfterWait = true;
        Run(kind);
        EXPECT_NE(Log().find(silenceLine), std::string::npos) << Log();
        EXPECT_EQ(Summary().find(GetText(1000076)), std::string::npos) << Log();
    }
}

// Digital silence (a loop without noise) has no level: the report's silence line reads "--".
TEST_F(ReverbWizardTest, DigitalSilenceReadsDashesForItsLevel)
{
    host->silenceMeanSquare = 0.0;
    Run(ReverbWizardKind::Chirp);
    EXPECT_NE(
        Log().find(platform::FormatC("%s %s --dB\n", GetText(1000065).c_str(), GetText(1000026).c_str())),
        std::string::npos)
        << Log();
}

TEST_F(ReverbWizardTest, DistortionAndHeadroomBoxesCarryTheirFigures)
{
    host->readoutShort = {1000.0, 0.1};
    Run(ReverbWizardKind::Chirp);
    EXPECT_EQ(host->told.back(), platform::FormatC(GetText(9).c_str(), -20.0, 10.0));
}

TEST(ReverbWizardValues, AveragingAndWaitsFollowTheChirpSize)
{
    struct Case
    {
        int N;
        double sr;
        int A;
        int averagesMs;
        int responseMs;
    };
    const Case cases[] = {
        {4096, 48000.0, 4, 341, 128},     {65536, 44100.0, 4, 5944, 2229}, {65536, 48000.0, 4, 5461, 2048},
        {66000, 48000.0, 4, 5500, 2062},  {66001, 48000.0, 2, 2750, 2062}, {131072, 48000.0, 2, 5461, 4096},
        {262144, 96000.0, 2, 5461, 4096},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.N);
        EXPECT_EQ(ChirpAveragingCount(c.N), c.A);
        EXPECT_EQ(ChirpAveragesWaitMs(c.A, c.N, c.sr), c.averagesMs);
        EXPECT_EQ(ChirpResponseWaitMs(c.N, c.sr), c.responseMs);
    }
}

TEST_F(ReverbWizardTest, AChirpSizeOf131072RunsWithTwoAverages)
{
    host->settings.chirpSize = 131072;
    Run(ReverbWizardKind::Chirp);
    EXPECT_TRUE(host->HasCommand("SetAverage 2"));
    EXPECT_FALSE(host->HasCommand("SetAverage 4"));
    host->commands.clear();
    host->settings.chirpSize = 65536;
    Run(ReverbWizardKind::Chirp);
    EXPECT_TRUE(host->HasCommand("SetAverage 4"));
}

TEST(ReverbWizardValues, UnusableSettingsAreReplacedInTheWorkingCopyOnly)
{
    struct Case
    {
        double minFrequency;
        double maxFrequency;
        double minChirp;
        double maxChirp;
        ReverbWizardKind kind;
        double fmin;
        double fmax;
        double cfmin;
        double cfmax;
    };
    const double sr = 48000.0;
    const Case cases[] = {
        {-1.0, -1.0, -1.0, 20000.0, ReverbWizardKind::Chirp, 100.0, 10000.0, 80.0, 20000.0},
        {125.0, 4000.0, 500.0, 400.0, ReverbWizardKind::Chirp, 125.0, 4000.0, 500.0, 0.49995 * sr},
        {125.0, 4000.0, 50.0, -5.0, ReverbWizardKind::Chirp, 125.0, 4000.0, 50.0, 0.49995 * sr},
        {125.0, 4000.0, 500.0, 400.0, ReverbWizardKind::ImpulsiveSource, 125.0, 4000.0, 500.0, 0.5 * sr},
        {125.0, 4000.0, 500.0, 400.0, ReverbWizardKind::InterruptedNoise, 125.0, 4000.0, 500.0, 0.5 * sr},
    };
    for (const Case& c : cases)
    {
        CSoundIn::ReverbWizardSettings settings;
        settings.minFrequency = c.minFrequency;
        settings.maxFrequency = c.maxFrequency;
        settings.minChirpFrequency = c.minChirp;
        settings.maxChirpFrequency = c.maxChirp;
        const CSoundIn::ReverbWizardSettings stored = settings;
        const ReverbValues v = MakeReverbValues(settings, sr, 0.0, c.kind);
        EXPECT_EQ(v.fmin, c.fmin);
        EXPECT_EQ(v.fmax, c.fmax);
        EXPECT_EQ(v.cfmin, c.cfmin);
        EXPECT_EQ(v.cfmax, c.cfmax);
        EXPECT_EQ(settings.minFrequency, stored.minFrequency);
        EXPECT_EQ(settings.maxChirpFrequency, stored.maxChirpFrequency);
    }
}

TEST_F(ReverbWizardTest, TheRunShowsAndUsesTheReplacedValues)
{
    host->settings.minFrequency = -1.0;
    host->settings.minChirpFrequency = 500.0;
    host->settings.maxChirpFrequency = 400.0;
    Run(ReverbWizardKind::Chirp);
    EXPECT_NE(Log().find("Display Frequency Range from 100.0Hz to 5000.0Hz\n"), std::string::npos) << Log();
    EXPECT_NE(Log().find("Chirp Frequency Range from 500.0Hz to 23997.6Hz\n"), std::string::npos);
    ASSERT_EQ(host->generatorChirp.size(), 3u);
    EXPECT_DOUBLE_EQ(host->generatorChirp[2], 0.49995 * 48000.0);
    EXPECT_EQ(host->settings.minFrequency, -1.0);
    ASSERT_EQ(host->excitations.size(), 1u);
    EXPECT_EQ(host->excitations[0].mlsSize, 65535);
    EXPECT_DOUBLE_EQ(host->excitations[0].pregap, -0.03);
}

TEST_F(ReverbWizardTest, TriggerLevelsFollowTheCalibration)
{
    struct Case
    {
        double cal;
        double level;
    };
    for (const Case& c : {Case{0.0, 0.5}, Case{94.0, 0.5 * std::pow(10.0, 4.7)}})
    {
        EXPECT_DOUBLE_EQ(BangTriggerLevel(c.cal), c.level);
        host->calibration = c.cal;
        host->triggers.clear();
        Run(ReverbWizardKind::ImpulsiveSource);
        ASSERT_EQ(host->triggers.size(), 1u);
        EXPECT_NEAR(host->triggers[0].level, c.level, c.level * 1e-12);
        EXPECT_EQ(host->triggers[0].below, 0);
        EXPECT_EQ(host->triggers[0].mode, 3);
        // 40 ms before the trigger.
        EXPECT_EQ(host->triggers[0].delayFrames, -1920);
    }
    EXPECT_DOUBLE_EQ(NoiseEdgeTriggerLevel(-20.0), 0.01);
}

TEST_F(ReverbWizardTest, TheInterruptedNoiseTriggersTwentyDecibelsBelowTheNoiseWhenItFalls)
{
    Run(ReverbWizardKind::InterruptedNoise);
    ASSERT_EQ(host->triggers.size(), 1u);
    EXPECT_NEAR(host->triggers[0].level, std::pow(10.0, -40.0 / 20.0), 1e-12);
    EXPECT_EQ(host->triggers[0].below, 1);
    // 500 ms before the trigger.
    EXPECT_EQ(host->triggers[0].delayFrames, -24000);
    EXPECT_NE(std::find(host->told.begin(), host->told.end(), platform::FormatC(kNoiseDetectedFormat, -20.0)),
              host->told.end());
    const std::string summary = Summary();
    EXPECT_EQ(summary.find(GetText(1000076)), std::string::npos);
    EXPECT_EQ(summary.find("D50="), std::string::npos);
    EXPECT_EQ(summary.find("STI"), std::string::npos);
    EXPECT_NE(summary.find("RT60=500ms"), std::string::npos);
    EXPECT_TRUE(fs::exists(m_folder / "NoiseDecay.png"));
    EXPECT_TRUE(fs::exists(m_folder / "NoiseDecay.wav"));
    EXPECT_FALSE(host->generatorReset);
}

// The retry questions: each round of 200 polls without a capture asks; No ends on the failure path
// without an error box, Yes polls again.
TEST_F(ReverbWizardTest, RetryAnswersDecideWhetherTheWaitGoesOn)
{
    struct Case
    {
        ReverbWizardKind kind;
        int triggerAfter;
        double signal;
        std::deque<bool> answers;
        std::vector<std::string> questions;
        bool failed;
    };
    const Case cases[] = {
        {ReverbWizardKind::ImpulsiveSource, -1, 1e-2, {false}, {kNoSignalQuestion}, true},
        {ReverbWizardKind::ImpulsiveSource, -1, 1e-2, {true, true, false}, {3, kNoSignalQuestion}, true},
        {ReverbWizardKind::ImpulsiveSource, 250, 1e-2, {true}, {kNoSignalQuestion}, false},
        {ReverbWizardKind::InterruptedNoise, 5, 1e-5, {true, false}, {2, kNoSignalQuestion}, true},
        {ReverbWizardKind::InterruptedNoise, -1, 1e-2, {false}, {kNoEdgeQuestion}, true},
    };
    for (const Case& c : cases)
    {
        Restart();
        host->triggerAfterPolls = c.triggerAfter;
        host->signalMeanSquare = c.signal;
        host->answers = c.answers;
        Run(c.kind);
        EXPECT_EQ(host->questions, c.questions);
        EXPECT_EQ(Summary().find(GetText(1000076)) != std::string::npos, c.failed);
        if (c.failed)
        {
            // No error box: the last message is still the one before the wait.
            const std::string& last = host->told.back();
            EXPECT_TRUE(last.find("Das Signal wurde erkannt") == 0 || last.find("Der Ruhepegel") == 0)
                << last;
        }
    }
}

// The trigger holds its block as soon as it is collected, before the analysis has shown it: both
// trigger wizards take the impulse only once the window shows the capture, and when it never does
// they end on the failure path with a line and a box instead of evaluating what was shown before.
TEST_F(ReverbWizardTest, TriggerWizardsTakeTheCaptureOnlyOnceTheWindowShowsIt)
{
    struct Case
    {
        ReverbWizardKind kind;
        int shownAfterPolls;
        bool failed;
    };
    const Case cases[] = {
        {ReverbWizardKind::ImpulsiveSource, 0, false},  {ReverbWizardKind::ImpulsiveSource, 20, false},
        {ReverbWizardKind::ImpulsiveSource, -1, true},  {ReverbWizardKind::InterruptedNoise, 20, false},
        {ReverbWizardKind::InterruptedNoise, -1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << static_cast<int>(c.kind) << " shown after " << c.shownAfterPolls);
        Restart();
        host->captureShownAfterPolls = c.shownAfterPolls;
        Run(c.kind);
        const std::string summary = Summary();
        EXPECT_EQ(summary.find(GetText(1000076)) != std::string::npos, c.failed);
        if (c.failed)
        {
            EXPECT_EQ(host->impulseTakenAtMs, -1);
            EXPECT_EQ(summary.find("RT60="), std::string::npos);
            EXPECT_NE(Log().find(kCaptureNotShownLine), std::string::npos) << Log();
            EXPECT_NE(std::find(host->told.begin(), host->told.end(), kCaptureNotShownBox), host->told.end());
        }
        else
        {
            EXPECT_GE(host->captureShownAtMs, 0);
            EXPECT_GE(host->impulseTakenAtMs, host->captureShownAtMs);
            EXPECT_NE(summary.find("RT60=500ms"), std::string::npos);
        }
    }
}

TEST_F(ReverbWizardTest, ACompleteChirpRunWritesTheRoomReport)
{
    Run(ReverbWizardKind::Chirp);
    KeepReport(m_folder, "chirp");
    const std::set<std::string> expected = {
        "Room_Report.log", "Room_Reportdetails.htm", "Room_Report.htm", "noise.wav",    "impulse.wav",
        "silence.png",     "SineFFTShort.png",       "SineFFT.png",     "ChirpFFT.png", "ChirpImpulse.png",
        "Schroeder.png",   "FreqResponse.png",       "reverb.png",      "report.zip"};
    EXPECT_EQ(FilesIn(m_folder), expected);
    const std::string summary = Summary();
    // Record 0 holds the held impulse's evaluation.
    EXPECT_NE(summary.find("RT60=500ms"), std::string::npos);
    EXPECT_NE(summary.find("D50=60.00%"), std::string::npos);
    EXPECT_NE(summary.find("C80=6.0dB"), std::string::npos);
    EXPECT_NE(summary.find("STI=0.60"), std::string::npos);
    // Both third-octave tables hold the 1000 Hz band.
    const std::size_t tables = summary.find(" in 1/3 ");
    const std::size_t split = summary.find("</TABLE>\n<BR>\n<BR>\n<TABLE", tables);
    ASSERT_NE(split, std::string::npos) << summary;
    EXPECT_NE(summary.substr(tables, split - tables).find("<TD> 1000 </TD>"), std::string::npos);
    EXPECT_NE(summary.find("<TD> 1000 </TD>", split), std::string::npos);
    // The reverberation picture's y range reaches the longest third-octave time within the range.
    EXPECT_TRUE(host->HasCommand("SetYRange 0 546"));
    EXPECT_NE(summary.find("href=\"Room_Reportdetails.htm\""), std::string::npos) << summary;
    EXPECT_EQ(host->opened, std::vector<std::string>{(m_folder / "Room_Report.htm").string()});
    EXPECT_EQ(host->restarts, 1);
    EXPECT_TRUE(host->generatorReset);
    EXPECT_EQ(host->freeFilterEnabled, 0);
    EXPECT_EQ(host->progress.back(), 100);
    EXPECT_EQ(host->GetDisplayState().colourMode, 3);
    // The noise recording is a valid WAVE file of N samples.
    const std::string wave = ReadText(m_folder / "noise.wav");
    ASSERT_GT(wave.size(), 44u);
    EXPECT_EQ(wave.substr(0, 4), "RIFF");
    EXPECT_EQ(wave.substr(8, 4), "WAVE");
}

// A noise recording that cannot be written is told, what stood under its name stays, and the run
// goes on to its report.
TEST_F(ReverbWizardTest, ANoiseRecordingThatCannotBeWrittenIsTold)
{
    fs::create_directories(m_folder / "noise.wav");
    std::ofstream(m_folder / "noise.wav" / "kept") << "x";
    Run(ReverbWizardKind::Chirp);
    const std::string message =
        GetText(18) + ":'" + (m_folder / "noise.wav").string() + "' (" + std::strerror(EISDIR) + ")";
    EXPECT_EQ(std::count(host->told.begin(), host->told.end(), message), 1)
        << ::testing::PrintToString(host->told);
    EXPECT_EQ(ReadText(m_folder / "noise.wav" / "kept"), "x");
    EXPECT_NE(Summary().find("RT60=500ms"), std::string::npos);
}

// The summary's figures: those the evaluation left unset (-1), an infinite clarity ratio (no late
// energy) and a decay time that was not fitted read "--"; valid figures keep their formats.
TEST_F(ReverbWizardTest, SummaryShowsFiguresThatAreNotAvailableAsDashes)
{
    const double unset = -1.0;
    const double infinite = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        double decayTime, d50, d80, c50, c80;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"all unset",
         unset,
         unset,
         unset,
         unset,
         unset,
         {") RT60=--  Error index=", "D50=--\n", "D80=--\n", "C50=--\n<BR>", "C80=--\n<BR>"}},
        {"no late energy",
         0.5,
         1.0,
         1.0,
         infinite,
         infinite,
         {") RT60=500ms  Error index=", "D50=100.00%\n", "D80=100.00%\n", "C50=--\n<BR>", "C80=--\n<BR>"}},
        {"no decay fitted",
         -0.001,
         0.6,
         0.75,
         1.5,
         3.0,
         {") RT60=--  Error index=", "D50=60.00%\n", "D80=75.00%\n", "C50=1.8dB\n<BR>", "C80=4.8dB\n<BR>"}},
        {"valid",
         0.5,
         0.6,
         0.75,
         1.5,
         3.0,
         {"Reverberation time (100.0Hz to 5000.0Hz) RT60=500ms  Error index=0.0\n", "D50=60.00%\n",
          "D80=75.00%\n", "C50=1.8dB\n<BR>", "C80=4.8dB\n<BR>"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        host->rooms[0].m_decayTime = c.decayTime;
        host->rooms[0].m_d50 = c.d50;
        host->rooms[0].m_d80 = c.d80;
        host->rooms[0].m_c50 = c.c50;
        host->rooms[0].m_c80 = c.c80;
        Run(ReverbWizardKind::Chirp);
        const std::string summary = Summary();
        ASSERT_EQ(summary.find(GetText(1000076)), std::string::npos);
        for (const std::string& line : c.lines)
            EXPECT_NE(summary.find(line), std::string::npos) << line << "\n" << summary;
        for (const char* figure : {"-100.00%", "-999", "-1000ms", "-1ms", "infdB", "nandB"})
            EXPECT_EQ(summary.find(figure), std::string::npos) << figure;
    }
}

// The details page's third-octave value table: a band whose decay could not be fitted (-1) or whose
// time is no number reads "--" under "RT60 [ms]"; the other bands keep their one-decimal times.
TEST_F(ReverbWizardTest, DetailsValueTableShowsDecayTimesNotFittedAsDashes)
{
    host->rooms[0].m_thirdDecayTimes[1] = -1.0f;          // 125 Hz
    host->rooms[0].m_thirdDecayTimes[2] = std::nanf("");  // 160 Hz
    host->rooms[0].m_thirdDecayTimes[3] = 523.45f;        // 200 Hz
    Run(ReverbWizardKind::Chirp);
    const std::string details = ReadText(m_folder / "Room_Reportdetails.htm");
    const std::size_t table = details.find("<TD> Frequency [Hz] </TD> <TD> RT60 [ms] </TD>");
    ASSERT_NE(table, std::string::npos) << details;
    const std::string rows = details.substr(table, details.find("</TABLE>", table) - table);
    for (const char* row :
         {"<TR>\n<TD> 100.0 </TD>\n<TD> 500.0 </TD>\n</TR>\n",
          "<TR>\n<TD> 125.0 </TD>\n<TD> -- </TD>\n</TR>\n", "<TR>\n<TD> 160.0 </TD>\n<TD> -- </TD>\n</TR>\n",
          "<TR>\n<TD> 200.0 </TD>\n<TD> 523.5 </TD>\n</TR>\n",
          "<TR>\n<TD> 5000.0 </TD>\n<TD> 520.0 </TD>\n</TR>\n"})
        EXPECT_NE(rows.find(row), std::string::npos) << row << "\n" << rows;
    EXPECT_EQ(rows.find("-1.0"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("nan"), std::string::npos) << rows;
}

// A band whose decay curve never reached the lower fit level has a decay time of 0: in the
// interrupted-noise summary its RT60 and error-index cells read "--", not a "0 ms" with a perfect
// error index of 0; the bands with a decay keep their figures.
TEST_F(ReverbWizardTest, BandsWithoutADecayReadAsDashesInTheSummaryAndDetails)
{
    host->rooms[0].m_decayTime = 0.53;
    for (const std::size_t third : {15u, 16u, 17u})  // 3150, 4000 and 5000 Hz
    {
        host->rooms[0].m_thirdDecayTimes[third] = 0.0f;
        host->rooms[0].m_thirdNonLinearity[third] = 0.0f;
    }
    host->rooms[0].m_octaveDecayTimes[5] = 0.0f;  // 4000 Hz
    host->rooms[0].m_octaveNonLinearity[5] = 0.0f;
    Run(ReverbWizardKind::InterruptedNoise);
    const std::string summary = Summary();
    ASSERT_EQ(summary.find(GetText(1000076)), std::string::npos) << Log();
    const std::string octaveCaption = "<TD> " + GetText(1000030) + " [Hz] </TD> \n<TD> 125 </TD>";
    const std::size_t octaves = summary.rfind(octaveCaption);
    ASSERT_NE(octaves, std::string::npos) << summary;
    const std::string octaveTable = summary.substr(octaves, summary.find("</TABLE>", octaves) - octaves);
    EXPECT_NE(octaveTable.find("<TD> RT60 [ms] </TD> \n<TD> 500 </TD>\n<TD> 500 </TD>\n<TD> 500 </TD>\n"
                               "<TD> 500 </TD>\n<TD> 500 </TD>\n<TD> -- </TD>\n\n</TR>"),
              std::string::npos)
        << octaveTable;
    EXPECT_NE(octaveTable.find("<TD> " + GetText(1000074) +
                               " </TD> \n<TD  > 1 </TD>\n<TD  > 1 </TD>\n<TD  > 1 </TD>\n<TD  > 1 </TD>\n"
                               "<TD  > 1 </TD>\n<TD  > -- </TD>\n\n</TR>"),
              std::string::npos)
        << octaveTable;
    // The third octaves above 1 kHz: the last three bands read "--" in both rows.
    EXPECT_NE(summary.find("<TD> 510 </TD>\n<TD> 520 </TD>\n<TD> -- </TD>\n<TD> -- </TD>\n"
                           "<TD> -- </TD>\n\n</TR>"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("<TD  > 2 </TD>\n<TD  > -- </TD>\n<TD  > -- </TD>\n<TD  > -- </TD>\n\n</TR>"),
              std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("<TD> 0 </TD>"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("> 0 </TD>"), std::string::npos) << summary;
    // The details page has the same tables, and its value table reads "--" too.
    const std::string details = ReadText(m_folder / "Room_Reportdetails.htm");
    EXPECT_NE(details.find("<TR>\n<TD> 4000.0 </TD>\n<TD> -- </TD>\n</TR>\n"), std::string::npos) << details;
    EXPECT_EQ(details.find("> 0 </TD>"), std::string::npos) << details;
    EXPECT_EQ(details.find("<TD> 0.0 </TD>"), std::string::npos) << details;
}

// A recording without any decay (the source never stopped, or nothing but noise was captured): the
// evaluation gives no reverberation time over the range nor in any band. Each wizard reports the
// measurement as failed, with its line in the log and a box, instead of a summary of "RT60=--".
TEST_F(ReverbWizardTest, ARecordingWithoutAnyDecayIsAFailedMeasurement)
{
    for (const ReverbWizardKind kind :
         {ReverbWizardKind::Chirp, ReverbWizardKind::ImpulsiveSource, ReverbWizardKind::InterruptedNoise})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        Restart();
        host->rooms[0].m_decayTime = -1.0;
        host->rooms[0].m_thirdDecayTimes.fill(0.0f);
        host->rooms[0].m_thirdDecayTimes[3] = -1.0f;
        host->rooms[0].m_thirdDecayTimes[4] = std::nanf("");
        host->rooms[0].m_octaveDecayTimes.fill(-1.0f);
        Run(kind);
        const std::string summary = Summary();
        EXPECT_NE(summary.find(GetText(1000076)), std::string::npos) << summary;
        EXPECT_EQ(summary.find("RT60=--"), std::string::npos) << summary;
        EXPECT_NE(Log().find(kNoDecayLine), std::string::npos) << Log();
        ASSERT_FALSE(host->told.empty());
        EXPECT_EQ(host->told.back(), kNoDecayBox);
        EXPECT_EQ(host->restarts, 1);
    }
    // One band with a decay is a result: the run succeeds and the summary gives what it has.
    Restart();
    host->rooms[0].m_decayTime = -1.0;
    host->rooms[0].m_thirdDecayTimes.fill(0.0f);
    host->rooms[0].m_thirdDecayTimes[6] = 480.0f;
    host->rooms[0].m_octaveDecayTimes.fill(0.0f);
    Run(ReverbWizardKind::Chirp);
    EXPECT_EQ(Summary().find(GetText(1000076)), std::string::npos) << Log();
    EXPECT_NE(Summary().find("RT60=--"), std::string::npos);
}

TEST_F(ReverbWizardTest, AFailureAtTheFirstCheckStillLeavesTheFailureReport)
{
    host->readoutShort = {500.0, 1e-4};
    Run(ReverbWizardKind::Chirp);
    KeepReport(m_folder, "failed");
    const std::set<std::string> expected = {
        "Room_Report.log", "Room_Reportdetails.htm", "Room_Report.htm", "noise.wav",
        "silence.png",     "SineFFTShort.png",       "report.zip"};
    EXPECT_EQ(FilesIn(m_folder), expected);
    const std::string summary = Summary();
    EXPECT_NE(summary.find(GetText(1000076)), std::string::npos);
    EXPECT_NE(summary.find(GetText(1000075)), std::string::npos);
    EXPECT_EQ(host->opened.size(), 1u);
    EXPECT_EQ(host->restarts, 1);
}

TEST_F(ReverbWizardTest, AMissingArchiverIsToldInTheLog)
{
    for (const auto& [result, line] : {std::pair{ArchiveResult::ProgramMissing, kZipMissingLine},
                                       std::pair{ArchiveResult::TimedOut, kZipTimedOutLine}})
    {
        host->archive = result;
        host->opened.clear();
        Run(ReverbWizardKind::Chirp);
        EXPECT_NE(Log().find(line), std::string::npos);
        EXPECT_FALSE(fs::exists(m_folder / "report.zip"));
        EXPECT_EQ(host->opened.size(), 1u);
    }
}

TEST_F(ReverbWizardTest, AFolderThatCannotBeWrittenEndsWithAMessageAndNoReport)
{
    fs::create_directories(m_folder);
    std::ofstream(m_folder / "file") << "x";
    const fs::path blocked = m_folder / "file" / "report";
    std::atomic<int> stop{0};
    CWizardRun run(*host, stop);
    RunReverbWizard(run, ReverbWizardKind::Chirp, blocked.string());
    ASSERT_FALSE(host->told.empty());
    EXPECT_EQ(host->told.back(), kFolderNotWritableText + blocked.string());
    EXPECT_TRUE(host->opened.empty());
    EXPECT_EQ(FilesIn(m_folder), std::set<std::string>{"file"});
    EXPECT_EQ(host->restarts, 1);
}

TEST_F(ReverbWizardTest, AWaitThatRunsOutNamesItsStep)
{
    struct Case
    {
        bool commandsFail;
        bool analysesStalled;  // the chirp's response never comes
        const char* line;
    };
    for (const Case& c : {Case{true, false, "Error: the step \"Reverb\" timed out\n"},
                          Case{false, true, "Error: the step \"Chirp impulse\" timed out\n"}})
    {
        SCOPED_TRACE(c.line);
        fs::remove_all(m_folder);
        host->commandsFail = c.commandsFail;
        host->analysesStalled = c.analysesStalled;
        Run(ReverbWizardKind::Chirp);
        EXPECT_NE(Log().find(c.line), std::string::npos) << Log();
        EXPECT_NE(Summary().find(GetText(1000076)), std::string::npos);
    }
}

// --- the wizard's thread ---------------------------------------------------------------------------

class WizardJobTest : public ReverbWizardTest
{
protected:
    // Every host the starter makes is this fake, given the job's stop request.
    MeasurementHostFactory Factory(CFakeMeasurementHost*& made)
    {
        return [this, &made](const std::atomic<int>& stop)
        {
            auto fake = std::make_unique<CFakeMeasurementHost>(&stop);
            fake->folderAnswer = m_folder.string();
            fake->blockOnTell = GetText(5);
            fake->silenceMeanSquare = 1e-8;
            fake->sineMeanSquare = 1e-5;
            made = fake.get();
            return fake;
        };
    }
    static bool WaitFor(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

TEST_F(WizardJobTest, ASecondStartAsksAndYesAbortsTheRunningWizard)
{
    WizardSlot slot;
    CFakeMeasurementHost* first = nullptr;
    ASSERT_TRUE(StartReverbWizard(slot, Factory(first), ReverbWizardKind::Chirp));
    ASSERT_TRUE(WaitFor([&] { return first->tellCount.load() >= 2; }));
    EXPECT_TRUE(slot->IsRunning());

    // No leaves it running.
    std::vector<std::string> prompts;
    CFakeMeasurementHost* other = nullptr;
    const auto second = [&](std::deque<bool> answers)
    {
        return [&, answers](const std::atomic<int>& stop)
        {
            auto made = Factory(other)(stop);
            other->answers = answers;
            other->promptSink = &prompts;
            return made;
        };
    };
    EXPECT_FALSE(StartReverbWizard(slot, second({false}), ReverbWizardKind::ImpulsiveSource));
    EXPECT_EQ(prompts, std::vector<std::string>{GetText(3)});
    EXPECT_TRUE(slot->IsRunning());

    // Yes ends it on its failure path, with its report opened.
    prompts.clear();
    EXPECT_FALSE(StartReverbWizard(slot, second({true}), ReverbWizardKind::Chirp));
    EXPECT_EQ(prompts, std::vector<std::string>{GetText(3)});
    ASSERT_TRUE(WaitFor([&] { return !slot->IsRunning(); }));
    EXPECT_EQ(first->told.front(), GetText(1));
    EXPECT_NE(Summary().find(GetText(1000076)), std::string::npos);
    EXPECT_NE(Log().find(kStoppedLine), std::string::npos);
    EXPECT_EQ(first->opened.size(), 1u);
    EXPECT_EQ(first->restarts, 1);
    EXPECT_TRUE(fs::exists(m_folder / "report.zip"));
}

TEST_F(WizardJobTest, ClosingTheWindowEndsTheWizardAndWaitsForIt)
{
    WizardSlot slot;
    CFakeMeasurementHost* host = nullptr;
    ASSERT_TRUE(StartReverbWizard(slot, Factory(host), ReverbWizardKind::InterruptedNoise));
    ASSERT_TRUE(WaitFor([&] { return host->tellCount.load() >= 2; }));
    std::vector<std::string> opened;
    host->openSink = &opened;
    const auto start = std::chrono::steady_clock::now();
    slot.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // The report is finished and packed, but with its window gone nothing is opened.
    EXPECT_NE(Summary().find(GetText(1000076)), std::string::npos);
    EXPECT_NE(Log().find(kStoppedLine), std::string::npos);
    EXPECT_TRUE(fs::exists(m_folder / "report.zip"));
    EXPECT_TRUE(opened.empty());
}

TEST_F(WizardJobTest, ACancelledFolderOrAMissingGeneratorStartsNothing)
{
    WizardSlot slot;
    CFakeMeasurementHost* host = nullptr;
    std::vector<std::string> prompts;
    const auto factory = [&](bool folder, int generator)
    {
        return [&, folder, generator](const std::atomic<int>& stop)
        {
            auto made = Factory(host)(stop);
            if (!folder)
                host->folderAnswer.clear();
            host->generatorFound = generator;
            host->promptSink = &prompts;
            return made;
        };
    };
    EXPECT_FALSE(StartReverbWizard(slot, factory(false, 1), ReverbWizardKind::Chirp));
    EXPECT_FALSE(slot);
    EXPECT_EQ(prompts, std::vector<std::string>{GetText(1)});

    prompts.clear();
    EXPECT_FALSE(StartReverbWizard(slot, factory(true, 0), ReverbWizardKind::InterruptedNoise));
    EXPECT_EQ(prompts, std::vector<std::string>{GetText(1000077)});
    EXPECT_FALSE(slot);
    // The impulsive source only looks for the generator.
    prompts.clear();
    EXPECT_TRUE(StartReverbWizard(slot, factory(true, 0), ReverbWizardKind::ImpulsiveSource));
    ASSERT_TRUE(WaitFor([&] { return host->tellCount.load() >= 2; }));
    EXPECT_EQ(host->told.front(), GetText(26));
    host->promptSink = nullptr;
    slot.reset();
    EXPECT_NE(Summary().find(GetText(1000076)), std::string::npos);
}

// A report folder that already holds files (an earlier report) is taken only after the user says
// Yes to a question that names it; No asks for the folder again, and a Cancel there starts nothing
// and leaves the files as they were. Folders inside it are no files.
TEST_F(WizardJobTest, AFolderThatHoldsFilesIsUsedOnlyWhenTheUserSaysSo)
{
    struct Case
    {
        const char* name;
        const char* inside;  // a file ("name") or a folder ("name/") in the chosen folder
        std::deque<bool> answers;
        bool chooseEmptyFolderNext;  // else Cancel at the second folder prompt
        bool started;
        int folderPrompts;
        int questions;
    };
    const fs::path other = m_folder.string() + "_other";
    for (const Case& c : {Case{"No, then Cancel", "Room_Report.htm", {false}, false, false, 2, 1},
                          Case{"No, then another folder", "Room_Report.htm", {false}, true, true, 2, 1},
                          Case{"Yes", "Room_Report.htm", {true}, false, true, 1, 1},
                          Case{"only a folder inside", "older/", {}, false, true, 1, 0}})
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_folder);
        fs::remove_all(other);
        fs::create_directories(m_folder);
        const std::string inside = c.inside;
        if (inside.back() == '/')
            fs::create_directories(m_folder / inside);
        else
            std::ofstream(m_folder / inside) << "earlier";
        WizardSlot slot;
        CFakeMeasurementHost* host = nullptr;
        std::vector<std::string> prompts;
        int folderPrompts = 0;
        const auto factory = [&](const std::atomic<int>& stop)
        {
            auto made = Factory(host)(stop);
            host->answers = c.answers;
            if (c.chooseEmptyFolderNext)
                host->laterFolderAnswers.push_back(other.string());
            host->promptSink = &prompts;
            host->folderPromptSink = &folderPrompts;
            return made;
        };
        EXPECT_EQ(StartReverbWizard(slot, factory, ReverbWizardKind::Chirp), c.started);
        if (c.started)
        {
            ASSERT_TRUE(WaitFor([&] { return host->tellCount.load() >= 2; }));
            host->promptSink = nullptr;
            slot.reset();
        }
        EXPECT_EQ(folderPrompts, c.folderPrompts);
        std::vector<std::string> questions;
        for (const std::string& prompt : prompts)
            if (prompt.find("\n" + m_folder.string() + "\n") != std::string::npos)
                questions.push_back(prompt);
        EXPECT_EQ(static_cast<int>(questions.size()), c.questions);
        if (c.questions == 1 && !c.answers.front())
        {
            EXPECT_EQ(ReadText(m_folder / "Room_Report.htm"), "earlier");
        }
        if (c.chooseEmptyFolderNext)
        {
            EXPECT_TRUE(fs::exists(other / "Room_Report.log"));
        }
    }
    fs::remove_all(other);
}

}  // namespace
