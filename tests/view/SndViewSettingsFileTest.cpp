// The analyser's INI settings files: every written key reads back into its own setting, a file
// changes only what it names, values outside a setting's range are not taken, "Save state" writes
// its log lines in order, and files from the other platform load.
#include "ViewFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using viewtest::ViewFixture;
namespace fs = std::filesystem;

// Gives each test a directory of its own for the files it writes and reads, plus helpers that
// treat those files as raw bytes. The constructor makes the directory and the destructor deletes
// it with its contents, so that a test starts without the files of the one before.
class SndViewSettingsFile : public ViewFixture
{
protected:
    SndViewSettingsFile()
    {
        // The process id keeps test programs that run at the same time out of each other's
        // directory. Tests within one process share the name and rely on the removal in the
        // destructor.
        m_dir = fs::temp_directory_path() / ("tessarin_ini_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    ~SndViewSettingsFile() override
    {
        std::error_code error;
        // The overload with an error code reports a failed removal through its argument; the other
        // one would throw out of a destructor and end the test program.
        fs::remove_all(m_dir, error);
    }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    std::string Write(const std::string& name, const std::string& text)
    {
        // Binary mode keeps line ends and bytes above 127 as the test gives them. The stream is a
        // temporary that closes at the end of this statement, so the file is complete before its
        // path is returned.
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    static std::string Read(const std::string& path)
    {
        // A file that cannot be opened yields an empty string, not an error.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Splits at each line feed and drops it; a carriage return before it would stay. "a\n\nb\n"
    // gives "a", "" and "b": the empty line in the middle is kept, but the final line feed starts
    // no further line.
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < text.size())
        {
            const std::size_t end = text.find('\n', start);
            // Without a further line feed, end is npos and the length is very large; substr cuts
            // it to what is left of the text.
            lines.push_back(text.substr(start, end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return lines;
    }

    fs::path m_dir;
};

// Every written key, section by section in the writer's order.
TEST_F(SndViewSettingsFile, TheWriterWritesEveryKeyInItsOrder)
{
    CSndView& view = MakeView();
    const std::string path = Path("all.ini");
    ASSERT_TRUE(view.WriteSettingsFile(path));
    // Each key is stored with its section line in front, as in "[Settings]FFT size". Names that
    // occur in several sections, such as "Frequency" or "Mode", stay apart that way.
    std::vector<std::string> keys;
    std::string section;
    for (const std::string& line : Lines(Read(path)))
    {
        // Empty lines are left out, so the spacing between sections is not part of this check. The
        // test also protects line[0] below.
        if (line.empty())
            continue;
        if (line[0] == '[')
            section = line;
        else
            keys.push_back(section + line.substr(0, line.find('=')));
    }
    // The vectors are compared by length and position, so a key that is added, dropped, doubled or
    // moved fails the test. A new key in the writer needs its entry here at the same place.
    const std::vector<std::string> expected = {
        "[Settings]Channel mode",
        "[Settings]Sample rate",
        "[Settings]Capture Device",
        "[Settings]Capture Mode",
        "[Settings]Bits per sample",
        "[Settings]FFT size",
        "[Settings]Average",
        "[Settings]Smoothing",
        "[Settings]Smoothing Octaves",
        "[Settings]Smooth Sweep Results",
        "[Settings]Peak interpolate",
        "[Settings]Window type",
        "[Settings]Weight type",
        "[Settings]Calibration",
        "[Settings]Calibration offset",
        "[Settings]FFT submode",
        "[Settings]FFT 64Bit",
        "[MLS Settings]MLS mode",
        "[MLS Settings]MLS size",
        "[MLS Settings]MLS pregap",
        "[MLS Settings]MLS length",
        "[MLS Settings]MLS submode",
        "[Trigger Settings]Level",
        "[Trigger Settings]Slope",
        "[Trigger Settings]Below",
        "[Trigger Settings]Run mode",
        "[Trigger Settings]Mode",
        "[Trigger Settings]RMS weight",
        "[Trigger Settings]Channel",
        "[Trigger Settings]Scope only",
        "[Sweep Settings]Steps",
        "[Sweep Settings]Start frequency",
        "[Sweep Settings]Stop frequency",
        "[Sweep Settings]Time per step",
        "[Sweep Settings]Log step",
        "[Sweep Settings]Start level",
        "[Sweep Settings]Stop level",
        "[Sweep Settings]Frequency",
        "[Filter Settings]DC block",
        "[Filter Settings]1kHz",
        "[Filter Settings]RIAA",
        "[Filter Settings]RIAA invert",
        "[Display Settings]Refresh rate",
        "[Display Settings]Min level",
        "[Display Settings]Max level",
        "[Display Settings]Min level dB",
        "[Display Settings]Max level dB",
        "[Display Settings]Min frequency",
        "[Display Settings]Max frequency",
        "[Phonetogram]Min ON time",
        "[Phonetogram]xcorr threshold",
        "[Generator Settings]Mode",
        "[Generator Settings]Frequency",
        "[Generator Settings]MLS length",
        "[Generator Settings]Volume",
        "[Generator Settings]Balance",
        "[Generator Settings]Mute",
        "[Generator Settings]Invert Phase",
        "[Generator Settings]Attenuator 1dB",
        "[Generator Settings]Attenuator 2dB",
        "[Generator Settings]Attenuator 3dB",
        "[Generator Settings]Attenuator 5dB",
        "[Generator Settings]Attenuator 10dB",
        "[Generator Settings]Attenuator 20dB",
        "[Generator Settings]Attenuator 50dB",
        "[Histogram Settings]Auto scale factor",
        "[Histogram Settings]Enable",
        "[Histogram Settings]Level threshold min",
        "[Histogram Settings]Level threshold max",
        "[Histogram Settings]RMS threshold",
        "[Histogram Settings]Linear scale",
        "[Level Monitor]Enable",
        "[Level Monitor]Average time",
        "[Level Monitor]Number of samples",
        "[Level Monitor]Min frequency",
        "[Level Monitor]Max frequency",
        "[Level Monitor]Full span",
        "[Level Monitor]Weight_type",
        "[THD Settings]Even harmonics",
        "[THD Settings]Odd harmonics",
        "[THD Settings]Number of harmonics",
        "[THD Settings]Plot percent",
        "[THD Settings]Enable THD",
        "[THD Settings]Enable IMD",
        "[Wizard Reverb]Min frequency",
        "[Wizard Reverb]Max frequency",
        "[Wizard Reverb]Min chirp frequency",
        "[Wizard Reverb]Max chirp frequency",
        "[Wizard Reverb]Chirp size",
        "[Wizard Reverb]Chirp level",
        "[Wizard Reverb]THDN threshold min",
        "[Wizard Reverb]Headroom threshold",
        "[Wizard Reverb]RT extrapolate start",
        "[Wizard Reverb]RT extrapolate stop",
        "[Wizard Reverb]Time window",
    };
    EXPECT_EQ(keys, expected);
}

TEST_F(SndViewSettingsFile, EveryWrittenKeyReadsBackIntoItsOwnSetting)
{
    // The round trip has four steps: set values, write them, move settings away from them, then
    // read the file and write a second one. The two files must agree byte for byte.
    CSndView& view = MakeView();
    CSoundIn& e = m_engine;
    CViewSettings& s = Settings(0);
    // Values apart from the defaults, each key its own.
    e.m_nChannelMode = 3;
    e.m_nSampleRate = 48000;
    e.m_nCaptureDevice = 2;
    e.m_nInputMode = 1;
    e.m_nBitsPerSample = 24;
    e.SetFftSize(2048);
    e.m_nAverageCount = 7;
    e.m_bSmoothing = 1;
    e.m_nSmoothingOctaves = 12;
    e.m_bSmoothSweepResults = 1;
    e.m_bPeakInterpolate = 0;
    e.m_nWindowType = 5;
    e.m_nWeightingType = 2;
    e.m_bCalibration = 1;
    e.m_fCalibrationOffset = -3.25f;
    e.m_bFft64Bit = 1;
    e.m_bMlsMode = 1;
    e.m_nMlsLength = 4095;
    e.m_dMlsPregap = 0.125;
    e.m_dMlsExcitationLength = 2.5;
    e.m_nMlsDisplayKind = 2;
    // With six decimals this would be written as 0.000000. The exact comparison after the read
    // holds only if the file keeps enough digits for small values.
    e.m_dTriggerLevel = 1e-7;
    e.m_nTriggerSlope = -1;
    e.m_bTriggerNegative = 1;
    e.m_nTriggerRepeat = 4;
    e.m_nTriggerMode = 2;
    e.m_dTriggerPowerFactor = 0.3;
    e.m_nTriggerChannel = 1;
    e.m_bTriggerScopeOnly = 0;
    e.m_stored.sweep.m_nFlags = 2;
    e.m_stored.sweep.m_nSteps = 17;
    e.m_stored.sweep.m_dStartFrequency = 31.5;
    e.m_stored.sweep.m_dStopFrequency = 16000.0;
    e.m_stored.sweep.m_dStartLevel = -60.0;
    e.m_stored.sweep.m_dStopLevel = -5.0;
    e.m_stored.sweep.m_dTimePerStep = 350.0;
    e.m_stored.sweep.m_dFrequency = 440.0;
    e.m_bDcBlock = 1;
    e.m_bNotch1kHz = 1;
    e.m_bRiaaInverse = 1;
    s.m_nRefreshMs = 250;
    e.m_dMinLevel = -0.5;
    e.m_dMaxLevel = 2.0;
    e.m_dMinLevelDb = -120.0;
    e.m_dMaxLevelDb = 20.0;
    e.m_dMinFrequency = 10.0;
    e.m_dMaxFrequency = 24000.0;
    CSigGen_settings& g = e.GetGenerator(0)->m_settings;
    g.m_mode = 4;
    g.m_frequency = 997.0;
    g.m_mls_length = 8191;
    // A value with 16 significant digits, compared exactly after the read, so shortening it in the
    // file would show.
    g.m_level = 0.7071067811865476;
    g.m_balance = -0.25;
    g.m_output_on = 1;
    g.m_invert = 1;
    // The pattern is not symmetric, so switches written in reverse order would give a different
    // file.
    e.m_abAttenuators = {1, 0, 1, 1, 0, 0, 1};
    s.m_nDisplayKind = 1;
    e.m_dLevelShortTime = 0.5;
    e.m_nLevelHistoryLength = 50000000LL;
    e.m_dLevelMinFrequency = 100.0;
    e.m_dLevelMaxFrequency = 8000.0;
    e.m_bLevelFullSpan = 0;
    e.m_nLevelWeighting = 1;
    s.m_nHarmonicsMask = 2;
    s.m_nMaxHarmonics = 9;
    s.m_bThdPercent = 1;
    s.m_bHarmonicMarkers = 0;
    s.m_bIntermodulation = 1;
    e.m_reverbWizard.minFrequency = 125.0;
    e.m_reverbWizard.maxFrequency = 4000.0;
    e.m_reverbWizard.minChirpFrequency = 60.0;
    e.m_reverbWizard.maxChirpFrequency = 12000.0;
    e.m_reverbWizard.chirpSize = 32768;
    e.m_reverbWizard.chirpLevel = 0.25;
    e.m_reverbWizard.thdnThresholdMin = 0.5;
    e.m_reverbWizard.headroomThreshold = 12.0;
    e.m_reverbWizard.extrapolateStart = -10.0;
    e.m_reverbWizard.extrapolateStop = -30.0;
    e.m_reverbWizard.timeWindow = 0.75;
    e.m_phonetogram.m_toneSegmentLength = 2.5;
    e.m_phonetogram.m_correlationThreshold = 0.8;
    // Only the first histogram gets these values. The loop at the end looks for them in both.
    CHistogram& h = e.m_histograms[0];
    h.m_settings.m_dAutoScale = 0.4;
    h.m_settings.m_bEnabled = 1;
    h.m_dLevelLow = 0.02;
    h.m_dLevelHigh = 0.9;
    h.m_dRmsThreshold = 0.125;
    h.m_fInputScale = 2.5f;

    const std::string path = Path("round.ini");
    ASSERT_TRUE(view.WriteSettingsFile(path));
    const std::string first = Read(path);
    // Entries 0, 1 and 6 of the attenuator array are 1, 0 and 1, and must appear at the keys for
    // 1, 2 and 50 dB.
    EXPECT_NE(first.find("Attenuator 1dB=1\n"), std::string::npos);
    EXPECT_NE(first.find("Attenuator 2dB=0\n"), std::string::npos);
    EXPECT_NE(first.find("Attenuator 50dB=1\n"), std::string::npos);
    EXPECT_NE(first.find("Number of samples=50000000\n"), std::string::npos);
    // The search starts with the opening bracket, so it can match only the plain Settings section.
    // The generator section does begin with a Mode key, but its name does not fit this text.
    EXPECT_EQ(first.find("[Settings]\nMode="), std::string::npos);

    // Back to the defaults of a fresh engine and slot, then read.
    {
        // A newly built engine supplies the defaults, so they need not be repeated here. Without
        // this step the settings would still hold their values, and a reader that did nothing
        // would pass.
        CSoundIn fresh;
        e.m_nChannelMode = fresh.m_nChannelMode;
        e.m_nSampleRate = fresh.m_nSampleRate;
        e.SetFftSize(fresh.m_nFftSize);
        e.m_fCalibrationOffset = 0.0f;
        e.m_dTriggerLevel = fresh.m_dTriggerLevel;
        e.m_stored.sweep = fresh.m_stored.sweep;
        e.m_abAttenuators = {};
        e.m_nLevelHistoryLength = 1;
        g.m_level = 1.0;
        e.m_reverbWizard = CSoundIn::ReverbWizardSettings{};
        e.m_phonetogram.m_toneSegmentLength = 1.0;
        e.m_phonetogram.m_correlationThreshold = 0.55;
        h.m_settings = CHistogramSettings{};
        h.m_dLevelLow = 0.05;
        h.m_dLevelHigh = 0.3;
        h.m_dRmsThreshold = 0.0;
        h.m_fInputScale = 1.0f;
        s.m_nHarmonicsMask = 3;
        s.m_nRefreshMs = 100;
    }
    ASSERT_TRUE(view.ReadSettingsFile(path));
    const std::string second = Path("second.ini");
    ASSERT_TRUE(view.WriteSettingsFile(second));
    // This covers all written keys at once, but a value rounded on its way into the file would
    // give the same text twice. The exact comparisons that follow would reveal that.
    EXPECT_EQ(Read(second), first);
    EXPECT_EQ(e.m_dTriggerLevel, 1e-7);
    EXPECT_EQ(g.m_level, 0.7071067811865476);
    EXPECT_EQ(e.m_nLevelHistoryLength, 50000000LL);
    EXPECT_EQ(e.m_abAttenuators, (std::array<int, 7>{1, 0, 1, 1, 0, 0, 1}));
    EXPECT_EQ(e.m_nFftSize, 2048);
    EXPECT_EQ(s.m_nHarmonicsMask, 2);
    EXPECT_EQ(s.m_nRefreshMs, 250);
    EXPECT_EQ(e.m_reverbWizard.chirpSize, 32768);
    EXPECT_EQ(e.m_phonetogram.m_toneSegmentLength, 2.5);
    // Both pulse histograms take the histogram keys.
    for (const CHistogram& histogram : e.m_histograms)
    {
        // The second histogram was never set by this test, so it can have these values only from
        // the file.
        EXPECT_EQ(histogram.m_settings.m_dAutoScale, 0.4);
        EXPECT_EQ(histogram.m_settings.m_bEnabled, 1);
        EXPECT_EQ(histogram.m_dLevelHigh, 0.9);
        EXPECT_EQ(histogram.m_dRmsThreshold, 0.125);
        EXPECT_EQ(histogram.m_fInputScale, 2.5f);
    }
}

// The generator keys are those of the first generator as it plays, not of the record the last
// workspace held: what is saved plays again after a load, measured on the generator's own samples
// (a 440 Hz sine at half of full scale: peak 0.5, RMS 0.5/sqrt(2)).
TEST_F(SndViewSettingsFile, TheGeneratorKeysAreTheFirstGeneratorAsItPlays)
{
    CSndView& view = MakeView();
    // The test never creates this folder, so nothing can be found in it.
    m_engine.m_generatorLink.m_programFolder = m_dir / "no-program";
    CGenerator& first = *m_engine.GetGenerator(0);
    // Sets up the first generator and makes the change take effect. ApplySettings comes last so
    // that it sees all the fields. The attenuators are cleared to leave the level as the only
    // setting here that scales the amplitude, which the peak and RMS checks depend on.
    const auto play = [&](int mode, double frequency, double level, int on)
    {
        first.m_settings.m_mode = mode;
        first.m_settings.m_frequency = frequency;
        first.m_settings.m_level = level;
        first.m_settings.m_output_on = on;
        first.m_settings.m_attenuator = {};
        first.ApplySettings();
    };
    // The record says 1000 Hz while the generator plays 440 Hz, so the frequency in the file shows
    // which of the two was saved.
    m_engine.m_stored.generators[0].m_frequency = 1000.0;
    play(0, 440.0, 0.5, 1);
    const std::string path = Path("generator.ini");
    ASSERT_TRUE(view.WriteSettingsFile(path));
    const std::string written = Read(path);
    // The searched text begins with the section name, so a frequency from another section cannot
    // satisfy it.
    EXPECT_NE(written.find("[Generator Settings]\nMode=0\nFrequency=440.000000\n"), std::string::npos) << written;

    // Another sound, muted, and another workspace record; then the file.
    play(3, 1000.0, 1.0, 0);
    // A third frequency, different from both the played and the saved one, shows below whether the
    // read touched the record.
    m_engine.m_stored.generators[0].m_frequency = 2500.0;
    ASSERT_TRUE(view.ReadSettingsFile(path));
    EXPECT_EQ(first.m_settings.m_frequency, 440.0);
    EXPECT_EQ(first.m_settings.m_output_on, 1);
    EXPECT_EQ(m_engine.m_stored.generators[0].m_frequency, 2500.0) << "the workspace's record stays";

    const int rate = first.m_settings.m_sample_rate;
    ASSERT_GT(rate, 0);
    // As many samples as the rate has per second, so the measurement covers one second of sound.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(rate));
    first.Render16(samples.data(), static_cast<int>(samples.size()));
    int rises = 0;
    std::size_t firstRise = 0, lastRise = 0;
    double peak = 0.0, energy = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        // Dividing by 32768 maps the 16-bit range to -1 up to just under 1, the scale in which the
        // level is given.
        const double x = samples[i] / 32768.0;
        peak = std::max(peak, std::fabs(x));
        energy += x * x;
        // Counts the places where the wave passes from negative to zero or above, which happens
        // once in each period of a sine. The check on i comes first because sample 0 has no
        // predecessor.
        if (i > 0 && samples[i - 1] < 0 && samples[i] >= 0)
        {
            // The counter is compared before it is raised, so firstRise is set only once, while
            // lastRise moves on with each crossing.
            if (rises++ == 0)
                firstRise = i;
            lastRise = i;
        }
    }
    // At least two crossings are needed, as with a single one lastRise equals firstRise and the
    // frequency below would divide by zero.
    ASSERT_GT(rises, 1) << "the first generator is silent";
    // n crossings enclose n - 1 periods. At a rate of 48000, for example, 440 crossings of a 440
    // Hz sine span 439 periods or about 47891 samples, and 439 * 48000 / 47891 gives 440.0.
    // Crossings are placed to a whole sample, which over such a span shifts the result by only
    // about 0.01 Hz.
    EXPECT_NEAR((rises - 1) * static_cast<double>(rate) / static_cast<double>(lastRise - firstRise), 440.0, 0.5);
    EXPECT_NEAR(peak, 0.5, 0.005);
    // The expected RMS is about 0.3536. Together with the peak it tells a sine from other shapes:
    // a square wave with the same peak would have an RMS of 0.5.
    EXPECT_NEAR(std::sqrt(energy / static_cast<double>(samples.size())), 0.5 / std::sqrt(2.0), 0.003);
}

// Settings of every engine concern away from their defaults, each written to its own key.
void ChangeWrittenSettings(CSoundIn& e)
{
    e.m_nChannelMode = 2;
    e.m_nSampleRate = 96000;
    e.m_nInputMode = 7;
    e.m_nBitsPerSample = 32;
    e.SetFftSize(8192);
    e.m_nAverageCount = 3;
    e.m_bSmoothing = 1;
    e.m_nSmoothingOctaves = 24;
    e.m_nWindowType = 1;
    e.m_nWeightingType = 3;
    e.m_bCalibration = 1;
    e.m_fCalibrationOffset = 93.75f;
    e.m_bMlsMode = 1;
    e.m_nMlsLength = 65535;
    e.m_dMlsPregap = 0.25;
    e.m_dTriggerLevel = 0.03125;
    e.m_nTriggerSlope = -1;
    e.m_nTriggerRepeat = 2;
    e.m_nTriggerMode = 3;
    e.m_dTriggerPowerFactor = 0.5;
    e.m_nTriggerChannel = 2;
    e.m_bDcBlock = 1;
    e.m_bRiaa = 1;
    e.m_dMinLevelDb = -140.0;
    e.m_dMaxFrequency = 22000.0;
    e.m_abAttenuators = {0, 1, 0, 0, 1, 0, 0};
    e.m_dLevelShortTime = 0.125;
    e.m_nLevelWeighting = 2;
    e.m_reverbWizard.chirpSize = 131072;
}

// Returns the bytes of a stored file below the source directory. A file that is not found gives an
// empty string, so the caller has to check for that where it matters.
std::string EarlierFile(const char* name)
{
    const fs::path path = fs::path(TESSARIN_SOURCE_DIR) / "tests" / "view" / "data" / name;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// INI files written by an earlier build: today's writer writes the same bytes from the same
// settings; reading one into fresh settings takes its values, and writing it again keeps every byte.
TEST_F(SndViewSettingsFile, FilesWrittenByAnEarlierBuildWriteAndReadAlike)
{
    CSndView& view = MakeView();
    const std::string defaults = EarlierFile("settings_default.ini");
    const std::string changed = EarlierFile("settings_changed.ini");
    // Stops at once if a stored file was not found, before the comparisons print long differences
    // against an empty text.
    ASSERT_FALSE(defaults.empty());
    ASSERT_FALSE(changed.empty());
    // The earlier build's window had "Enable THD" on; in a new window it is the distortion display,
    // which starts off.
    EXPECT_EQ(view.GetSettings()->m_bHarmonicMarkers, 0);
    view.GetSettings()->m_bHarmonicMarkers = 1;
    ASSERT_TRUE(view.WriteSettingsFile(Path("default.ini")));
    EXPECT_EQ(Read(Path("default.ini")), defaults);
    // Applied on top of the same window, so the switch set above is on in the second file as well.
    ChangeWrittenSettings(m_engine);
    ASSERT_TRUE(view.WriteSettingsFile(Path("changed.ini")));
    EXPECT_EQ(Read(Path("changed.ini")), changed);
}

TEST_F(SndViewSettingsFile, AFileWrittenByAnEarlierBuildReadsIntoItsSettings)
{
    CSndView& view = MakeView();
    // The stored bytes are copied into the test directory first, so the view works on the copy and
    // the file in the source tree stays as it is.
    ASSERT_TRUE(view.ReadSettingsFile(Write("earlier.ini", EarlierFile("settings_changed.ini"))));
    // A default engine with the changes applied directly stands for what the file should bring
    // about, so the values are listed in only one place.
    CSoundIn expected;
    ChangeWrittenSettings(expected);
    const CSoundIn& e = m_engine;
    EXPECT_EQ(e.m_nChannelMode, expected.m_nChannelMode);
    EXPECT_EQ(e.m_nSampleRate, expected.m_nSampleRate);
    EXPECT_EQ(e.m_nInputMode, expected.m_nInputMode);
    EXPECT_EQ(e.m_nBitsPerSample, expected.m_nBitsPerSample);
    EXPECT_EQ(e.m_nFftSize, expected.m_nFftSize);
    EXPECT_EQ(e.m_nAverageCount, expected.m_nAverageCount);
    EXPECT_EQ(e.m_nSmoothingOctaves, expected.m_nSmoothingOctaves);
    EXPECT_EQ(e.m_nWindowType, expected.m_nWindowType);
    EXPECT_EQ(e.m_nWeightingType, expected.m_nWeightingType);
    EXPECT_FLOAT_EQ(e.m_fCalibrationOffset, expected.m_fCalibrationOffset);
    EXPECT_EQ(e.m_nMlsLength, expected.m_nMlsLength);
    EXPECT_EQ(e.m_dMlsPregap, expected.m_dMlsPregap);
    EXPECT_EQ(e.m_dTriggerLevel, expected.m_dTriggerLevel);
    EXPECT_EQ(e.m_nTriggerMode, expected.m_nTriggerMode);
    EXPECT_EQ(e.m_dTriggerPowerFactor, expected.m_dTriggerPowerFactor);
    EXPECT_EQ(e.m_nTriggerChannel, expected.m_nTriggerChannel);
    EXPECT_EQ(e.m_bRiaa, expected.m_bRiaa);
    EXPECT_EQ(e.m_dMinLevelDb, expected.m_dMinLevelDb);
    EXPECT_EQ(e.m_abAttenuators, expected.m_abAttenuators);
    EXPECT_EQ(e.m_nLevelWeighting, expected.m_nLevelWeighting);
    EXPECT_EQ(e.m_reverbWizard.chirpSize, expected.m_reverbWizard.chirpSize);
    ASSERT_TRUE(view.WriteSettingsFile(Path("again.ini")));
    // Writing the settings again also covers the keys that have no comparison above, including
    // those of the display slot, which the expected engine does not hold.
    EXPECT_EQ(Read(Path("again.ini")), EarlierFile("settings_changed.ini"));
}

TEST_F(SndViewSettingsFile, AFileChangesOnlyWhatItNames)
{
    // Writes the settings before and after reading a file with a single key, then collects the
    // lines that differ.
    CSndView& view = MakeView();
    const std::string before = Path("before.ini");
    ASSERT_TRUE(view.WriteSettingsFile(before));
    // If the size were already 8192, the read would change nothing and the list of differences
    // would be empty.
    ASSERT_NE(m_engine.m_nFftSize, 8192);
    ASSERT_TRUE(view.ReadSettingsFile(Write("fft.ini", "[Settings]\nFFT size=8192\n")));
    EXPECT_EQ(m_engine.m_nFftSize, 8192);
    const std::string after = Path("after.ini");
    ASSERT_TRUE(view.WriteSettingsFile(after));
    const std::vector<std::string> a = Lines(Read(before));
    const std::vector<std::string> b = Lines(Read(after));
    // Lines are paired by index below, which needs files of the same length.
    ASSERT_EQ(a.size(), b.size());
    std::vector<std::string> changed;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            changed.push_back(b[i]);
    // The one entry shows both that the named key was taken and that no other written setting
    // moved with it.
    EXPECT_EQ(changed, (std::vector<std::string>{"FFT size=8192"}));

    // A missing file changes nothing.
    ASSERT_TRUE(view.ReadSettingsFile(Path("missing.ini")));
    // A missing file counts as a successful read, unlike a path that is refused, for which the
    // read returns false.
    EXPECT_EQ(m_engine.m_nFftSize, 8192);
}

TEST_F(SndViewSettingsFile, NumberOfBlocksWinsAndValuesOutsideTheirRangeAreNotTaken)
{
    CSndView& view = MakeView();
    // Both keys set the average count. Average=4 stands later in the file and still loses, so the
    // order in the file does not decide.
    ASSERT_TRUE(view.ReadSettingsFile(Write("both.ini",
                                            "[Average Settings]\nNumber of blocks=16\n"
                                            "[Settings]\nAverage=4\nSample rate=48000\n")));
    EXPECT_EQ(m_engine.m_nAverageCount, 16);
    EXPECT_EQ(m_engine.m_nSampleRate, 48000);
    // Each key here carries a value that its setting does not accept. The read as a whole still
    // succeeds; refused values are skipped one by one.
    ASSERT_TRUE(view.ReadSettingsFile(Write("bad.ini",
                                            "[Settings]\nSample rate=0\nFFT size=-4\nChannel mode=9\n"
                                            "Calibration offset=nan\n[Trigger Settings]\nChannel=64\n"
                                            "[Display Settings]\nRefresh rate=0\n")));
    // The rate is still the one from the first file, not a default put in place of the refused 0.
    EXPECT_EQ(m_engine.m_nSampleRate, 48000);
    // The test never set the channel mode, trigger channel, calibration offset or refresh time, so
    // these are the values they started with.
    EXPECT_EQ(m_engine.m_nChannelMode, 1);
    EXPECT_EQ(m_engine.m_nTriggerChannel, 0);
    EXPECT_EQ(m_engine.m_fCalibrationOffset, 0.0f);
    EXPECT_EQ(Settings(0).m_nRefreshMs, 100);
    EXPECT_GT(m_engine.m_nFftSize, 0);
    // A switch the other platform keeps as a double.
    ASSERT_TRUE(view.ReadSettingsFile(Write("hist.ini", "[Histogram Settings]\nEnable=1.000000\n")));
    // Looks at the second histogram, since the histogram keys go to both. The text 1.000000 must
    // be read as a number and arrive as the switch value 1.
    EXPECT_EQ(m_engine.m_histograms[1].m_settings.m_bEnabled, 1);
}

// A rate the settings dialog takes, however low, comes back from the file it was saved to.
TEST_F(SndViewSettingsFile, ALowRateTheDialogTakesComesBackFromItsFile)
{
    // Goes through three rates below 1000, each saved to a file of its own. A lower limit in the
    // reader that is stricter than the dialog's would lose them.
    CSndView& view = MakeView();
    for (const int rate : {1, 500, 999})
    {
        m_engine.m_nSampleRate = rate;
        const std::string path = Path("rate" + std::to_string(rate) + ".ini");
        ASSERT_TRUE(view.WriteSettingsFile(path));
        // Another rate is set before the read, so the low one can only come back from the file.
        m_engine.m_nSampleRate = 48000;
        ASSERT_TRUE(view.ReadSettingsFile(path));
        EXPECT_EQ(m_engine.m_nSampleRate, rate);
    }
}

// A count past 32 bits is read whole and refused, not wrapped into a small one.
TEST_F(SndViewSettingsFile, TheLevelHistoryIsReadAsSixtyFourBits)
{
    CSndView& view = MakeView();
    m_engine.m_nLevelHistoryLength = 1000;
    // 4294967396 is 2^32 + 100. Cut to 32 bits it would become 100, a count that looks usable, so
    // the unchanged 1000 shows that the full number was judged.
    ASSERT_TRUE(view.ReadSettingsFile(Write("wide.ini", "[Level Monitor]\nNumber of samples=4294967396\n")));
    EXPECT_EQ(m_engine.m_nLevelHistoryLength, 1000);
    ASSERT_TRUE(view.ReadSettingsFile(Write("fits.ini", "[Level Monitor]\nNumber of samples=3000000\n")));
    // A count within range is taken, so the refusal above is due to the value and not to the key.
    EXPECT_EQ(m_engine.m_nLevelHistoryLength, 3000000);
}

TEST_F(SndViewSettingsFile, ARefusedPathIsReportedAndNothingIsWritten)
{
    CSndView& view = MakeView();
    // With its ending the name has 1104 characters, far beyond the 255 bytes that common file
    // systems allow for one name.
    std::string name(1100, 'a');
    name += ".ini";
    const std::string longPath = Path(name);
    EXPECT_FALSE(view.WriteSettingsFile(longPath));
    EXPECT_FALSE(view.ReadSettingsFile(longPath));
    // Each failure must leave exactly one message, with the full path in it.
    EXPECT_EQ(m_frame.CountMessages("Failed to write " + longPath), 1);
    EXPECT_EQ(m_frame.CountMessages("Failed to read " + longPath), 1);
    // The directory was empty at the start, so this also rules out a file under a shortened name.
    EXPECT_TRUE(fs::is_empty(m_dir));
}

TEST_F(SndViewSettingsFile, AWindowsFileInCrlfAndWindows1252Loads)
{
    CSndView& view = MakeView();
    // The byte E9 is an accented e in Windows-1252 and, followed by a plain letter, is not valid
    // UTF-8. It stands in a comment line ahead of the first section, which must not stop the load.
    // The escape ends before the g because g is no hex digit; a letter from a to f there would be
    // read as part of it.
    const std::string text =
        "; R\xE9glages du laboratoire\r\n[Settings]\r\nFFT size=4096\r\nSmoothing=1\r\n"
        "[Wizard Reverb]\r\nChirp size=16384\r\nTime window=0.500000\r\n"
        "[Trigger Settings]\r\nLevel=0.250000\r\n";
    ASSERT_TRUE(view.ReadSettingsFile(Write("windows.ini", text)));
    // The line ends in a carriage return and a line feed, so the value must be taken without the
    // carriage return.
    EXPECT_EQ(m_engine.m_nFftSize, 4096);
    EXPECT_EQ(m_engine.m_bSmoothing, 1);
    EXPECT_EQ(m_engine.m_reverbWizard.chirpSize, 16384);
    EXPECT_EQ(m_engine.m_reverbWizard.timeWindow, 0.5);
    EXPECT_EQ(m_engine.m_dTriggerLevel, 0.25);
}

TEST_F(SndViewSettingsFile, SaveStateWritesItsLinesInOrderAndTheSettings)
{
    // The environment belongs to the whole process, so the old value has to be put back for the
    // tests that follow.
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", m_dir.string().c_str(), 1);
    CSndView& view = MakeView();
    // The result is kept and checked only after the environment is restored. A failing ASSERT
    // returns from the test at once and would leave the variable pointing at a directory that is
    // about to be deleted.
    const bool ok = view.OnCommand(view_command::kSaveState);
    const std::string log = Read((m_dir / "Tessarin" / "Tessarin.log").string());
    const bool ini = fs::exists(m_dir / "Tessarin" / "Tessarin.ini");
    // A variable that was not set is removed again, since an empty value is not the same as none.
    if (saved)
        ::setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ini);
    // Only the part before the equals sign is compared, as the values depend on the state of the
    // view. The first line has no equals sign, so find gives npos and the whole line is kept.
    std::vector<std::string> names;
    for (const std::string& line : Lines(log))
        names.push_back(line.substr(0, line.find('=')));
    const std::vector<std::string> expected = {
        "Tessarin Version Tessarin: 1.00 1.00",
        "DSP mode",
        "View mode",
        "Time domain processing mode",
        "Freq domain processing mode",
        "FFT size",
        "MLS size",
        "Sample rate",
        "Input channels",
        "Channel mode",
        "Window type",
        "Weight type",
        "Average",
        "Smoothing",
        "Smoothing type",
        "Peak interpolate",
        "Calibration",
        "Calibration offset",
        "Axis xmin",
        "Axis xmax",
        "Axis ymin",
        "Axis ymax",
        "Axis xlog",
        "Axis ylog",
        "Plot zoom xcount",
        "Plot zoom xmin",
        "Plot zoom xmax",
        "Plot zoom ymin",
        "Plot zoom ymax",
        "Plot zoom xcount",
        "Plot xmin",
        "Plot xmax",
        "Plot ymin",
        "Plot ymax",
        "Plot xcount",
        "Plot y logview",
        "Plot y log scale",
        "Plot x logview",
        "Sweep Steps",
        "Sweep Start frequency",
        "Sweep Stop frequency",
        "Sweep Time per step",
        "Sweep Log step",
        "Skipped frames",
        "MME in m_max_packets",
    };
    // The order counts, and so do repeats: "Plot zoom xcount" is expected at two places.
    EXPECT_EQ(names, expected);
    EXPECT_NE(log.find("Smoothing type=3 octaves\n"), std::string::npos);
    EXPECT_NE(log.find("Calibration offset=0.000000dB\n"), std::string::npos);
}

TEST_F(SndViewSettingsFile, LoadAndSaveConfigGoThroughTheFileDialog)
{
    CSndView& view = MakeView();
    // The window's file path stands for the user's choice, and both commands below use it.
    Window(0).m_strFilePath = Path("dialog.ini");
    m_engine.m_nAverageCount = 5;
    ASSERT_TRUE(view.OnCommand(view_command::kSaveConfig));
    // Moved away from the saved 5, so the load has to bring it back.
    m_engine.m_nAverageCount = 1;
    ASSERT_TRUE(view.OnCommand(view_command::kLoadConfig));
    EXPECT_EQ(m_engine.m_nAverageCount, 5);
    // Cancelled dialogs do nothing.
    Window(0).m_bDialogOk = false;
    m_engine.m_nAverageCount = 2;
    view.OnCommand(view_command::kLoadConfig);
    // The file still holds 5, so a load in spite of the cancelled dialog would show here.
    EXPECT_EQ(m_engine.m_nAverageCount, 2);
}

// A calibration that a file brings shows its levels as a quick calibration to the engine's
// reference does: the level axis spans 0.3 to 1.3 times the reference (94 dB: 28.2..122.2 dB), so
// that a calibrated 94 dB reading lies on the plot. A file that leaves the calibration as it was
// leaves the axis alone.
TEST_F(SndViewSettingsFile, ACalibrationReadFromAFileFitsTheLevelAxisAsACalibrationHereDoes)
{
    CSndView& view = MakeView();
    m_engine.m_generatorLink.m_programFolder = m_dir / "no-program";
    view.SetupCurves();
    // The axis limits below are levels in dB, so the test makes sense only if the plot shows
    // decibels.
    ASSERT_TRUE(view.GetPlot().m_dataRange.m_bDecibel);
    CAxisProp& axes = Settings(0).m_Axes;
    // The range from -100 to 10 does not contain 94, so the axis has to move for the reading to be
    // visible.
    axes.m_dYMin = -100.0;
    axes.m_dYMax = 10.0;
    const std::string calibrated =
        Write("calibrated.ini", "[Settings]\nCalibration=1\nCalibration offset=108.66034698486328\n");
    ASSERT_TRUE(view.ReadSettingsFile(calibrated));
    EXPECT_EQ(m_engine.m_bCalibration, 1);
    EXPECT_NEAR(axes.m_dYMin, 0.3 * 94.0, 1e-9);
    EXPECT_NEAR(axes.m_dYMax, 1.3 * 94.0, 1e-9);
    // The plot's visible range must follow the axis settings; otherwise the new limits would be
    // stored but not shown.
    EXPECT_EQ(view.GetPlot().m_viewRange.m_dYMin, axes.m_dYMin);
    EXPECT_EQ(view.GetPlot().m_viewRange.m_dYMax, axes.m_dYMax);

    // The same calibration again, and a file that names none: the axis the user set stays.
    axes.m_dYMin = 40.0;
    // The limits 40 and 100 differ from the fitted 28.2 and 122.2, so another fit by either of the
    // two reads would be noticed.
    axes.m_dYMax = 100.0;
    // This file names the calibration again, but with the values already in force. What triggers
    // the fit is a change, not the presence of the keys.
    ASSERT_TRUE(view.ReadSettingsFile(calibrated));
    ASSERT_TRUE(view.ReadSettingsFile(Write("none.ini", "[Settings]\nAverage=2\n")));
    EXPECT_EQ(axes.m_dYMin, 40.0);
    EXPECT_EQ(axes.m_dYMax, 100.0);
}

}  // namespace
