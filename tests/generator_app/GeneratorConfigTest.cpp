// The generator program's INI configuration: the stored form of the generator keys (a golden file),
// round trips, missing keys, the sections written without a panel, long paths and names, a load
// that changes the output format of a running output, and loaded configurations and settings files
// that play what was saved (burst shape, distortion, FM, DC offset and AM).
#include "common/IniFile.h"
#include "engine/SigGenSettingsProfile.h"
#include "generator_app/GeneratorWnd.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

namespace
{

// Collects messages instead of showing them, so a test can check both their number and their
// wording. The list grows until a test clears it, which matters when one test performs several
// loads.
class RecordingNotifications : public CEngineNotifications
{
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// The section names of an INI file, in the order they appear.
std::vector<std::string> Sections(const std::filesystem::path& file)
{
    std::vector<std::string> names;
    std::istringstream in(testsupport::ReadBytes(file));
    // For "[Generator]" the bracket is found at index 10, so nine characters are taken after the
    // first. Without a closing bracket the count is huge and substr stops at the end of the line.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.front() == '[')
            names.push_back(line.substr(1, line.find(']') - 1));
    return names;
}

// A record whose every stored field differs from the defaults.
CSigGen_settings DistinctRecord()
{
    CSigGen_settings r;
    // The defaults come first so that a field not set below still has a defined value.
    r.SetDefaults();
    r.m_mode = kGenModeTriangular;
    r.OutputChannels() = 2;
    r.m_delay = 12;
    r.m_reserved40 = 3;
    r.m_reserved44 = 4;
    r.m_freq_min = 20.5;
    r.m_freq_max = 15000.25;
    r.m_volume_min_db = -90.0;
    r.m_volume_max_db = -1.0;
    r.m_balance_min_db = -40.0;
    r.m_balance_max_db = 40.0;
    r.m_sweep_start = 50.0;
    r.m_sweep_stop = 5000.0;
    r.m_sweep_time = 2.5;
    r.m_sweep_log = 1;
    r.m_chirp_length = 2048;
    r.m_chirp_type = 1;
    r.m_chirp_on = 1;
    r.OutputDevice() = 2;
    r.OutputAsioDevice() = 1;
    r.OutputDeviceMode() = 1;
    r.m_sample_rate = 48000;
    r.SetWavefileName("/music/100% noise.wav");
    r.m_fade_in = 0.5;
    r.m_fade_out = 1.5;
    r.m_bits = 24;
    r.m_32bit = 1;
    r.m_pulse_width = 0.25;
    r.m_burst_on_time = 10.0;
    r.m_burst_off_time = 20.0;
    r.m_burst_on = 1;
    // The zeros in this record matter as much as the ones: a key that is not written or not read
    // back leaves another value behind and shows up in the comparison.
    r.m_burst_restart = 0;
    r.m_burst_on_level = 0.75;
    r.m_burst_off_level = 0.125;
    r.m_burst_on_unit = 1;
    r.m_burst_off_unit = 0;
    r.m_burst_gate = 0;
    r.m_frequency = 997.0;
    r.m_mls_length = 4095;
    r.m_level = 0.5;
    r.m_balance = -0.25;
    r.m_calibration_db = -3.5;
    r.m_dc_offset = 0.01;
    r.m_output_on = 1;
    r.m_invert = 1;
    // The pattern reads differently backwards (0, 1, 0, 1, 0, 0, 1), so switches stored in reverse
    // order are noticed.
    r.m_attenuator = {1, 0, 0, 1, 0, 1, 0};
    r.m_distortion_on = 1;
    r.m_distortion_drive = 0.3;
    r.m_crest_target = 2.0;
    r.m_fm_on = 1;
    r.m_fm_deviation = 250.0;
    r.m_am_on = 1;
    r.m_am_frequency = 440.0;
    r.m_am_depth = 0.5;
    r.m_effects_ch1_only = 1;
    r.m_filter.m_bBandStop = 1;
    r.m_filter.m_nOrder = 4;
    r.m_filter.m_nDesignKind = 3;
    r.m_filter.m_dLowCorner = 100.0;
    r.m_filter.m_dHighCorner = 3000.0;
    r.m_filter.m_dRippleDb = 1.0;
    r.m_filter.m_bTwice = 1;
    r.m_filter.m_bEnabled = 0;
    return r;
}

class GeneratorConfigTest : public testsupport::TempHomeTest
{
protected:
    // Only forms the path below the test's own root; the file itself is not created.
    std::filesystem::path File(const std::string& name) const { return m_home.Root() / name; }
};

// The comparison is byte for byte, so a renamed key, a changed order of keys or another number of
// decimals fails here. Changing the stored form on purpose means changing the golden file with it.
TEST_F(GeneratorConfigTest, TheGeneratorKeysKeepTheirOrderSpellingAndForms)
{
    const std::filesystem::path file = File("golden.ini");
    ASSERT_TRUE(DistinctRecord().WriteProfile(file.string(), "Generator"));
    const std::string golden = testsupport::ReadBytes(std::filesystem::path(TESSARIN_TEST_SOURCE_DIR) /
                                                      "golden" / "generator-config.ini");
    // An empty golden file is reported by itself here, before the comparison of the two texts.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(testsupport::ReadBytes(file), golden);
}

TEST_F(GeneratorConfigTest, EveryKeyReadsBackAsWritten)
{
    const std::filesystem::path file = File("round.ini");
    const CSigGen_settings written = DistinctRecord();
    ASSERT_TRUE(written.WriteProfile(file.string(), "Generator"));
    // Starts from the defaults, not from a copy of the written record, so that a key the load
    // skips keeps a default and differs from what was written.
    CSigGen_settings read;
    read.SetDefaults();
    read.ReadProfile(file.string(), "Generator");
    // Every field the INI form holds: compare the wire forms after taking over the fields it
    // does not hold (the command word and the settings-file path).
    CSigGen_settings expected = written;
    expected.m_flags = read.m_flags;
    expected.SetSgsPath(read.GetSgsPath());
    // The load holds numbers to their ranges, so the expected record goes through the same limits
    // before the bytes are compared. Without this, a value in DistinctRecord beyond its range
    // would look like a reading error.
    expected.ClampToValidRanges();
    EXPECT_TRUE(read.ToWire() == expected.ToWire());
    EXPECT_EQ(read.GetWavefileName(), "/music/100% noise.wav") << "\"%\" reads back unchanged";
    EXPECT_EQ(read.m_sample_rate, 48000);
    // The rate is an integer in the record but is stored with six decimals, like the
    // floating-point keys.
    EXPECT_NE(testsupport::ReadBytes(file).find("Samplerate=48000.000000\n"), std::string::npos);
}

TEST_F(GeneratorConfigTest, MissingKeysKeepTheirValuesAndALongNameReadsBackWhole)
{
    const std::filesystem::path file = File("partial.ini");
    // The filter order lives in a section of its own, whose name is the section passed to
    // ReadProfile followed by ".Filter Designer".
    ASSERT_TRUE(
        testsupport::WriteBytes(file, "[Generator]\nFrequency=440\n[Generator.Filter Designer]\nOrder=6\n"));
    // The record starts from distinct values instead of the defaults. A load that reset missing
    // keys to their defaults would therefore change m_level or the attenuator and fail.
    CSigGen_settings read = DistinctRecord();
    const CSigGen_settings before = read;
    read.ReadProfile(file.string(), "Generator");
    EXPECT_EQ(read.m_frequency, 440.0);
    EXPECT_EQ(read.m_filter.m_nOrder, 6);
    EXPECT_EQ(read.m_level, before.m_level);
    EXPECT_EQ(read.m_attenuator, before.m_attenuator);
    EXPECT_EQ(read.GetWavefileName(), before.GetWavefileName());
    EXPECT_EQ(read.m_filter.m_dHighCorner, before.m_filter.m_dHighCorner);

    // The name has 1 + 200 + 1 + 200 + 9 = 411 characters, so a buffer of 256 or 260 characters
    // anywhere on the way would cut it.
    const std::string longName = "/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/take.wav";
    CSigGen_settings named;
    named.SetWavefileName(longName);
    ASSERT_TRUE(named.WriteProfile(File("long.ini").string(), "Generator"));
    CSigGen_settings back;
    back.ReadProfile(File("long.ini").string(), "Generator");
    EXPECT_EQ(back.GetWavefileName(), longName);
}

// A waveform code is not held to the nearest valid one, as a number out of range is. For Mode=99
// the record keeps its triangular mode, "Mode=99" goes into the refused list, and the load still
// succeeds and reads the remaining keys.
TEST_F(GeneratorConfigTest, AWaveformCodeThatNoGeneratorPlaysKeepsTheModeAndIsNamed)
{
    struct Case
    {
        int code;
        bool taken;
    };
    const Case cases[] = {{kGenModeSine, true},
                          {kGenModeRectangular, true},
                          {kGenModeGaussNoise, true},
                          {kGenModeWaveFile, true},
                          {8, false},
                          {99, false},
                          {-1, false},
                          {1023, false},
                          {1025, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("Mode=" + std::to_string(c.code));
        const std::filesystem::path file = File("mode.ini");
        ASSERT_TRUE(testsupport::WriteBytes(
            file, "[Generator]\nMode=" + std::to_string(c.code) + "\nFrequency=440.000000\n"));
        // A fresh record for each case, so a mode taken by an earlier case cannot pass for one
        // that was kept.
        CSigGen_settings read = DistinctRecord();
        std::vector<std::string> refused;
        EXPECT_TRUE(read.ReadProfile(file.string(), "Generator", &refused));
        EXPECT_EQ(read.m_frequency, 440.0) << "the other keys are read";
        if (c.taken)
        {
            EXPECT_EQ(read.m_mode, c.code);
            EXPECT_TRUE(refused.empty());
        }
        else
        {
            EXPECT_EQ(read.m_mode, DistinctRecord().m_mode) << "the mode that played stays";
            EXPECT_EQ(refused, std::vector<std::string>{"Mode=" + std::to_string(c.code)});
        }
    }
}

// A hand-edited value that is not a number keeps the field as it was, and a number outside its range
// is held to the range; each is named. Before, both were taken without a word: "abc" read as 0 (the
// lowest frequency, silence, a muted output).
TEST_F(GeneratorConfigTest, AValueThatIsNoNumberOrOutOfRangeIsNamedAndANonNumberKeepsTheField)
{
    // Three outcomes are covered: text that is no number keeps the field, a number out of range is
    // held to the nearest limit, and a number in range is taken silently. The sample rate differs
    // in the second: 500 is not raised to a limit, the old 48000 stays.
    const struct
    {
        const char* line;
        // Each row sets one of the two member pointers and leaves the other null; the loop uses
        // the null to choose which field to read.
        double CSigGen_settings::*doubleField;
        std::int32_t CSigGen_settings::*intField;
        double expected;  // the field after the load (DistinctRecord's where the value is kept)
        // Null means that the load must report nothing for this line.
        const char* note;
    } cases[] = {
        {"Frequency=abc", &CSigGen_settings::m_frequency, nullptr, 997.0,
         "Frequency: abc is not a number; kept 997"},
        {"Frequency=", &CSigGen_settings::m_frequency, nullptr, 997.0,
         "Frequency: an empty value is not a number; kept 997"},
        {"Frequency=-5", &CSigGen_settings::m_frequency, nullptr, 0.01,
         "Frequency: -5 is out of range; held to 0.01"},
        {"Volume=-5", &CSigGen_settings::m_level, nullptr, 0.0, "Volume: -5 is out of range; held to 0"},
        {"Volume=loud", &CSigGen_settings::m_level, nullptr, 0.5, "Volume: loud is not a number; kept 0.5"},
        {"Delay=999999", nullptr, &CSigGen_settings::m_delay, 16383,
         "Delay: 999999 is out of range; held to 16383"},
        {"Delay=x", nullptr, &CSigGen_settings::m_delay, 12, "Delay: x is not a number; kept 12"},
        {"Mute=off", nullptr, &CSigGen_settings::m_output_on, 1, "Mute: off is not a number; kept 1"},
        {"Samplerate=abc", nullptr, &CSigGen_settings::m_sample_rate, 48000,
         "Samplerate: abc is not a number; kept 48000"},
        {"Samplerate=500", nullptr, &CSigGen_settings::m_sample_rate, 48000,
         "Samplerate: 500 is out of range; kept 48000"},
        // Numbers within their ranges are taken without a word, as before.
        {"Frequency=440.5", &CSigGen_settings::m_frequency, nullptr, 440.5, nullptr},
        {"Delay=16383", nullptr, &CSigGen_settings::m_delay, 16383, nullptr},
        {"Volume=0", &CSigGen_settings::m_level, nullptr, 0.0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        const std::filesystem::path file = File("edited.ini");
        // DistinctRecord has a balance of -0.25, so 0.5 can only come from the file. It shows that
        // a bad line does not stop the load from taking the good ones.
        ASSERT_TRUE(testsupport::WriteBytes(file, std::string("[Generator]\nBalance=0.5\n") + c.line + "\n"));
        CSigGen_settings read = DistinctRecord();
        std::vector<std::string> refused;
        std::vector<std::string> adjusted;
        EXPECT_TRUE(read.ReadProfile(file.string(), "Generator", &refused, &adjusted));
        EXPECT_EQ(read.m_balance, 0.5) << "the other keys are read";
        // A 32-bit integer converts to double without loss, so one expected column serves both
        // kinds of field.
        const double got = c.doubleField != nullptr ? read.*c.doubleField : read.*c.intField;
        EXPECT_EQ(got, c.expected);
        // The refused list is for waveform codes; notes about numbers go into the adjusted list,
        // and the two must not mix.
        EXPECT_TRUE(refused.empty());
        EXPECT_EQ(adjusted,
                  c.note != nullptr ? std::vector<std::string>{c.note} : std::vector<std::string>{});
    }
}

// A structure is stored as several keys, each made of the name, a dot and the member, such as
// "Rectangle.left". The numbers within each structure differ from one another, so two swapped
// members cannot cancel out.
TEST_F(GeneratorConfigTest, CompositeValuesUseOneKeyPerMember)
{
    CIniFile ini;
    ASSERT_TRUE(ini.SetFileName(File("composite.ini").string()));
    WindowPlacement placement;
    placement.length = 44;
    placement.flags = 2;
    placement.showCmd = 1;
    placement.minPosition = {-1, -2};
    placement.maxPosition = {-3, -4};
    placement.normalPosition = {10, 20, 250, 480};
    ASSERT_TRUE(ini.WritePlacement("S", "WINDOWPLACEMENT", placement));
    // The rectangle is given as left, top, right, bottom, while the file has bottom before right.
    // That is why 4 comes before 3 in the text expected below.
    ASSERT_TRUE(ini.WriteRect("S", "Rectangle", {1, 2, 3, 4}));
    ASSERT_TRUE(ini.WritePoint("S", "Where", {7, 8}));
    const std::string text = testsupport::ReadBytes(File("composite.ini"));
    EXPECT_NE(text.find("WINDOWPLACEMENT.ptMinPosition.X=-1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("WINDOWPLACEMENT.rcNormalPosition.bottom=480\n"), std::string::npos);
    EXPECT_NE(text.find("Rectangle.left=1\nRectangle.top=2\nRectangle.bottom=4\nRectangle.right=3\n"),
              std::string::npos)
        << "members in the order left, top, bottom, right";
    // The fallback is an empty placement, so equality shows that the members came from the file.
    EXPECT_EQ(ini.ReadPlacement("S", "WINDOWPLACEMENT", {}), placement);
    EXPECT_EQ(ini.ReadPoint("S", "Where", {}), (WindowPoint{7, 8}));
    const WindowRect fallback{5, 6, 7, 8};
    EXPECT_EQ(ini.ReadRect("S", "Nothing", fallback), fallback) << "missing members keep the current value";
}

// Gives each test a generator window whose default playback goes to a file. The member order
// matters: m_home belongs to the base and exists before m_alsa uses it, and m_wnd comes last, so
// it is destroyed first, while the notifications and the ALSA configuration it may use still
// exist.
class GeneratorConfigOutputTest : public GeneratorConfigTest
{
protected:
    void SetUp() override
    {
        // A skip in SetUp leaves the function at once and also keeps the test body from running,
        // so no test meets a window that was not created.
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "no ALSA configuration on this machine";
        // The playback file is chosen before Apply, and both come before the window is created, so
        // the window starts with the test configuration in place.
        m_alsa.SetDefaultPlaybackFile(File("out.raw"));
        m_alsa.Apply();
        // Set before Create, so that messages given during creation are recorded too.
        m_wnd.SetNotifications(&m_notes);
        m_wnd.Create();
        m_wnd.OnFirstPaint();
    }

    testsupport::AlsaTestConfig m_alsa{m_home.Root()};
    RecordingNotifications m_notes;
    CGeneratorWnd m_wnd;
};

// The names are compared as a whole list in file order, so an extra section fails as well as a
// missing one. The successful save must also stay silent.
TEST_F(GeneratorConfigOutputTest, WithoutAPanelThreeSectionsAreWritten)
{
    CWindow_settings mainframe;
    ASSERT_TRUE(m_wnd.SaveConfig(File("config.ini"), mainframe));
    EXPECT_EQ(Sections(File("config.ini")),
              (std::vector<std::string>{"Generator", "Generator.Filter Designer", "Generator.Mainframe"}));
    EXPECT_TRUE(m_notes.messages.empty());
}

TEST_F(GeneratorConfigOutputTest, APathOf1024CharactersIsRefusedWithAMessage)
{
    CWindow_settings mainframe;
    // The file name alone has 1024 characters, so the whole path is beyond the limit wherever the
    // temporary root lies.
    const std::filesystem::path tooLong = m_home.Root() / std::string(1024, 'x');
    EXPECT_FALSE(m_wnd.SaveConfig(tooLong, mainframe));
    EXPECT_FALSE(m_wnd.LoadConfig(tooLong, mainframe));
    // One message from the save and one from the load; the first is the one examined.
    ASSERT_EQ(m_notes.messages.size(), 2u);
    EXPECT_NE(m_notes.messages[0].find("too long"), std::string::npos) << m_notes.messages[0];
}

// A refused load must return false, leave the settings byte for byte as they were and give a
// single message. The third file has keys with familiar names and even a [Generator.Mainframe]
// section, but no [Generator] section, and that is not enough.
TEST_F(GeneratorConfigOutputTest, AFileThatIsNoConfigurationIsRefusedWithAMessageAndChangesNothing)
{
    // The bytes come from a formula, not from a random source, so each run sees the same file.
    // They start 13, 151, 38 and include zero bytes and line breaks.
    std::string noise(2000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919u + 13u) % 251u);
    const struct
    {
        const char* name;
        std::string bytes;
    } files[] = {
        {"noise.ini", noise},
        {"empty.ini", ""},
        {"other.ini", "[Other program]\nMode=3\nFrequency=50\n[Generator.Mainframe]\nValid=1\n"},
    };
    for (const auto& f : files)
    {
        SCOPED_TRACE(f.name);
        // Cleared on each pass, because the count of one below is meant for each file separately.
        m_notes.messages.clear();
        ASSERT_TRUE(testsupport::WriteBytes(File(f.name), f.bytes));
        const std::vector<std::uint8_t> before = m_wnd.m_generator.m_settings.ToWire();
        CWindow_settings mainframe;
        EXPECT_FALSE(m_wnd.LoadConfig(File(f.name), mainframe));
        EXPECT_TRUE(m_wnd.m_generator.m_settings.ToWire() == before) << "the settings stay";
        ASSERT_EQ(m_notes.messages.size(), 1u);
        EXPECT_NE(m_notes.messages[0].find("is not a generator configuration"), std::string::npos)
            << m_notes.messages[0];
    }
}

TEST_F(GeneratorConfigOutputTest, AnUnknownWaveformInAConfigurationIsToldAndTheWaveformPlaysOn)
{
    // Set by hand so that the mode expected to survive is known and does not depend on what the
    // window starts with.
    m_wnd.m_generator.m_settings.m_mode = kGenModeTriangular;
    ASSERT_TRUE(testsupport::WriteBytes(File("mode99.ini"), "[Generator]\nMode=99\nFrequency=500.000000\n"));
    CWindow_settings mainframe;
    EXPECT_TRUE(m_wnd.LoadConfig(File("mode99.ini"), mainframe));
    EXPECT_EQ(m_wnd.m_generator.m_settings.m_mode, kGenModeTriangular);
    EXPECT_EQ(m_wnd.m_generator.m_settings.m_frequency, 500.0);
    ASSERT_EQ(m_notes.messages.size(), 1u);
    EXPECT_NE(m_notes.messages[0].find("(Mode=99)"), std::string::npos) << m_notes.messages[0];
}

// Everything a load could not take as it stands is named in one message after the load.
TEST_F(GeneratorConfigOutputTest, ValuesThatCannotBeUsedAsTheyStandAreNamedInOneMessage)
{
    // This value must both survive the load and appear in the message as "kept 1000".
    m_wnd.m_generator.m_settings.m_frequency = 1000.0;
    ASSERT_TRUE(testsupport::WriteBytes(File("edited.ini"),
                                        "[Generator]\nMode=99\nFrequency=abc\nVolume=-5\nDelay=999999\n"));
    CWindow_settings mainframe;
    EXPECT_TRUE(m_wnd.LoadConfig(File("edited.ini"), mainframe));
    EXPECT_EQ(m_wnd.m_generator.m_settings.m_frequency, 1000.0);
    EXPECT_EQ(m_wnd.m_generator.m_settings.m_level, 0.0);
    EXPECT_EQ(m_wnd.m_generator.m_settings.m_delay, 16383);
    ASSERT_EQ(m_notes.messages.size(), 1u);
    const std::string& message = m_notes.messages[0];
    // The parts are searched for one by one, so their order and the text around them are free. The
    // full stop after each number note is added by the window; the notes from ReadProfile end
    // without one.
    for (const char* part :
         {"(Mode=99)", "Frequency: abc is not a number; kept 1000.", "Volume: -5 is out of range; held to 0.",
          "Delay: 999999 is out of range; held to 16383."})
        EXPECT_NE(message.find(part), std::string::npos) << part << " in:\n" << message;
}

// A new sample rate in a configuration must reach three places: the settings, the window's wave
// format and the stream that is already playing. The output must still be running afterwards,
// without a message.
TEST_F(GeneratorConfigOutputTest, ALoadTakesTheNewRateIntoARunningOutput)
{
    m_wnd.OnStart();
    ASSERT_TRUE(m_wnd.IsRunning());
    // The stream has to begin at another rate, or finding 48000 after the load would prove
    // nothing.
    ASSERT_EQ(m_wnd.m_soundOut.m_pStream->m_format.samplesPerSec, 44100u);
    ASSERT_TRUE(
        testsupport::WriteBytes(File("rate.ini"), "[Generator]\nSamplerate=48000.000000\nFrequency=500\n"));
    CWindow_settings mainframe;
    ASSERT_TRUE(m_wnd.LoadConfig(File("rate.ini"), mainframe));
    EXPECT_EQ(m_wnd.m_generator.m_settings.m_sample_rate, 48000);
    EXPECT_EQ(m_wnd.m_waveFormat.samplesPerSec, 48000u);
    // 48000 frames of two channels with two bytes each make 192000 bytes per second.
    EXPECT_EQ(m_wnd.m_waveFormat.avgBytesPerSec, 192000u);
    ASSERT_TRUE(m_wnd.IsRunning()) << "the output runs on";
    EXPECT_EQ(m_wnd.m_soundOut.m_pStream->m_format.samplesPerSec, 48000u);
    EXPECT_EQ(m_wnd.m_generator.m_settings.m_frequency, 500.0);
    // Stopped before the messages are checked, so a complaint while stopping would be caught as
    // well.
    m_wnd.OnStop();
    EXPECT_TRUE(m_notes.messages.empty());
}

// The first channel of what the generator plays next, full scale 1.0 (16-bit output).
std::vector<double> PlayedFirstChannel(CGenerator& generator, int frames)
{
    // Two interleaved channels of 16 bits make four bytes per frame: 44100 frames need 88200
    // values or 176400 bytes.
    std::vector<std::int16_t> block(static_cast<std::size_t>(frames) * 2);
    // With 32-bit output the block would hold other sample types, and the conversion below would
    // give meaningless levels.
    EXPECT_EQ(generator.m_32bitOutput, 0);
    const int bytes = frames * 4;
    // The fill function is called directly, without a running output. It must fill the whole
    // block, since a short fill would leave zeros that distort the counts and levels measured by
    // the helpers below.
    EXPECT_EQ(CGeneratorWnd::FillFromGenerator(block.data(), bytes, &generator), bytes);
    std::vector<double> first;
    // Steps over the second channel. Dividing by 32768 maps -32768 to -1.0 and 32767 to just under
    // 1.0.
    for (std::size_t i = 0; i < block.size(); i += 2)
        first.push_back(block[i] / 32768.0);
    return first;
}

// Sign changes of a signal: twice its frequency per second of samples.
int ZeroCrossings(const std::vector<double>& x)
{
    int count = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        if ((x[i - 1] < 0.0) != (x[i] < 0.0))
            ++count;
    return count;
}

// Peak divided by RMS.
double CrestFactor(const std::vector<double>& x)
{
    double peak = 0.0;
    double sum = 0.0;
    for (const double v : x)
    {
        peak = std::max(peak, std::fabs(v));
        sum += v * v;
    }
    // A pure sine gives 1 / 0.7071 = 1.414, and a flattened one gives less. The signal must not be
    // empty or silent, because the division would then be 0 / 0.
    return peak / std::sqrt(sum / static_cast<double>(x.size()));
}

// Runs of samples above and below half the peak, with the mean level of each run.
struct Run
{
    bool loud;
    // In samples.
    int length;
    // The mean of the absolute values, on the same scale as the samples.
    double level;
};

// The peak is found first because the threshold is relative to it, which makes the split
// independent of the volume and the attenuator. A new run starts whenever a sample changes sides,
// so a burst phase comes out as a single run only if all its samples stay on one side of half the
// peak.
std::vector<Run> LevelRuns(const std::vector<double>& x)
{
    double peak = 0.0;
    for (const double v : x)
        peak = std::max(peak, std::fabs(v));
    std::vector<Run> runs;
    for (const double v : x)
    {
        const bool loud = std::fabs(v) > 0.5 * peak;
        if (runs.empty() || runs.back().loud != loud)
            runs.push_back({loud, 0, 0.0});
        Run& run = runs.back();
        // The running mean weights the old level by the samples it covers: a level of 0.4 after
        // one sample and a new value of 0.6 give (0.4 * 1 + 0.6) / 2 = 0.5. The length must be
        // raised after this line, not before.
        run.level = (run.level * run.length + std::fabs(v)) / (run.length + 1);
        ++run.length;
    }
    return runs;
}

// A burst of 10 ms on and 20 ms off at 44100 Hz without the gate: 441 samples at the on level and
// 882 at a tenth of it, alternating (the first and the last run are left out: they are partial).
void ExpectTenthLevelBurstOf10And20Ms(CGenerator& generator)
{
    // One second holds about 33 cycles of 1323 samples, so far more than ten runs are expected.
    // The check stops a steady signal from passing with nothing to compare.
    const std::vector<Run> runs = LevelRuns(PlayedFirstChannel(generator, 44100));
    ASSERT_GT(runs.size(), 10u) << "the burst alternates";
    for (std::size_t i = 1; i + 1 < runs.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].length, runs[i].loud ? 441 : 882);
        if (!runs[i].loud)
        {
            // Neighbouring runs always differ in loudness, so the run before a quiet one is loud
            // and its level is the reference. The first run may be cut short, but its mean level
            // still serves for this ratio.
            EXPECT_NEAR(runs[i].level / runs[i - 1].level, 0.1, 0.001);
        }
    }
}

class GeneratorConfigPlaybackTest : public GeneratorConfigOutputTest
{
protected:
    // Returns the generator's own record, not a copy. After changing it directly, the tests call
    // ApplySettings before they listen or save.
    CSigGen_settings& Settings() { return m_wnd.m_generator.m_settings; }

    // A 1 kHz sine that sounds.
    void PlayASine()
    {
        Settings().m_mode = kGenModeSine;
        Settings().m_frequency = 1000.0;
        Settings().m_output_on = 1;
    }

    // The burst the user set in the burst dialog: 10 ms on, 20 ms off, the off phase at a tenth of
    // the level, without the gate.
    void SetBurst()
    {
        Settings().m_burst_on = 1;
        Settings().m_burst_on_time = 10.0;
        Settings().m_burst_off_time = 20.0;
        // With unit 1 the times play as milliseconds: at 44100 Hz, 10.0 becomes 441 samples and
        // 20.0 becomes 882.
        Settings().m_burst_on_unit = 1;
        Settings().m_burst_off_unit = 1;
        Settings().m_burst_on_level = 1.0;
        Settings().m_burst_off_level = 0.1;
        Settings().m_burst_gate = 0;
    }

    // Compares the units, levels and gate. The two times are left to
    // ExpectTenthLevelBurstOf10And20Ms, which measures them in the sound.
    void ExpectBurstFields()
    {
        EXPECT_EQ(Settings().m_burst_on_unit, 1);
        EXPECT_EQ(Settings().m_burst_off_unit, 1);
        EXPECT_EQ(Settings().m_burst_on_level, 1.0);
        EXPECT_EQ(Settings().m_burst_off_level, 0.1);
        EXPECT_EQ(Settings().m_burst_gate, 0);
    }

    // File > Save config, the toolbar's default settings, then File > Load config of the same file.
    void SaveConfigResetAndLoad()
    {
        m_wnd.m_generator.ApplySettings();
        CWindow_settings mainframe;
        ASSERT_TRUE(m_wnd.SaveConfig(File("saved.ini"), mainframe));
        // The reset between saving and loading is what gives the test its force: without it,
        // values that were never stored would still be in the record and look as if they had been
        // loaded. A failed ASSERT here ends only this helper, and the calling test goes on.
        m_wnd.OnDefaultSettings();
        ASSERT_TRUE(m_wnd.LoadConfig(File("saved.ini"), mainframe));
    }
};

TEST_F(GeneratorConfigPlaybackTest, ALoadedConfigurationPlaysTheBurstThatWasSaved)
{
    PlayASine();
    SetBurst();
    SaveConfigResetAndLoad();
    ExpectBurstFields();
    // The fields could be right while the generator still plays the old state, so the sound is
    // measured too.
    ExpectTenthLevelBurstOf10And20Ms(m_wnd.m_generator);
    EXPECT_TRUE(m_notes.messages.empty());
}

TEST_F(GeneratorConfigPlaybackTest, ALoadedConfigurationPlaysTheDistortionThatWasSaved)
{
    PlayASine();
    // The settings are applied before the drive is worked out, so that AdjustCrestFactor works on
    // the sine just set.
    m_wnd.m_generator.ApplySettings();
    // What the crest factor dialog sets for a target of 1.2.
    const double drive = m_wnd.m_generator.AdjustCrestFactor(1.2);
    ASSERT_GT(drive, 0.0);
    Settings().m_crest_target = 1.2;
    Settings().m_distortion_on = 1;
    Settings().m_distortion_drive = drive;
    m_wnd.m_generator.ApplySettings();
    const double saved = CrestFactor(PlayedFirstChannel(m_wnd.m_generator, 44100));
    // First makes sure that the distortion is heard at all: 1.2 lies well below the 1.414 of a
    // clean sine. The value measured here, not the nominal target, is then the reference for the
    // sound after the load.
    ASSERT_NEAR(saved, 1.2, 0.05);

    SaveConfigResetAndLoad();
    EXPECT_EQ(Settings().m_crest_target, 1.2);
    EXPECT_EQ(Settings().m_distortion_on, 1);
    EXPECT_NEAR(Settings().m_distortion_drive, drive, 1e-6) << "six decimals in the file";
    EXPECT_NEAR(CrestFactor(PlayedFirstChannel(m_wnd.m_generator, 44100)), saved, 0.005)
        << "an undistorted sine has 1.414";
    EXPECT_TRUE(m_notes.messages.empty());
}

TEST_F(GeneratorConfigPlaybackTest, ALoadedConfigurationPlaysTheFmAndDcOffsetThatWereSaved)
{
    PlayASine();
    Settings().m_fm_on = 1;
    Settings().m_fm_deviation = 1000.0;
    // With an offset of 2 the factor sine + 2 runs from 1 to 3, so the frequency stays between
    // 1000 and 3000 Hz and never turns negative. An offset lost in the file would change the count
    // of sign changes below.
    Settings().m_dc_offset = 2.0;
    SaveConfigResetAndLoad();
    EXPECT_EQ(Settings().m_fm_on, 1);
    EXPECT_EQ(Settings().m_fm_deviation, 1000.0);
    EXPECT_EQ(Settings().m_dc_offset, 2.0);
    // The instantaneous frequency is 1000 Hz × (sine + 2): 2000 Hz on average, 4000 sign changes.
    EXPECT_NEAR(ZeroCrossings(PlayedFirstChannel(m_wnd.m_generator, 44100)), 4000, 4);
    EXPECT_TRUE(m_notes.messages.empty());
}

TEST_F(GeneratorConfigPlaybackTest, ALoadedConfigurationPlaysTheAmThatWasSaved)
{
    PlayASine();
    // With AM on, this frequency shapes the envelope and m_am_frequency is the carrier. In one
    // second the envelope passes through 50 full periods, so its highest point is reached.
    Settings().m_frequency = 50.0;
    Settings().m_am_on = 1;
    Settings().m_am_frequency = 3000.0;
    Settings().m_am_depth = 0.5;
    SaveConfigResetAndLoad();
    EXPECT_EQ(Settings().m_am_on, 1);
    EXPECT_EQ(Settings().m_am_frequency, 3000.0);
    EXPECT_EQ(Settings().m_am_depth, 0.5);
    // A 3000 Hz carrier whose envelope (1 + 0.5 sine) never reaches zero: 6000 sign changes.
    const std::vector<double> played = PlayedFirstChannel(m_wnd.m_generator, 44100);
    EXPECT_NEAR(ZeroCrossings(played), 6000, 4);
    // The sign changes depend on the carrier alone and would not reveal a lost depth. The peak
    // does: with a depth of 0 the formula below gives about 0.354 instead of 0.531.
    double peak = 0.0;
    for (const double v : played)
        peak = std::max(peak, std::fabs(v));
    // g (1 + 0.5) / 2 with the -3 dB attenuator in circuit.
    EXPECT_NEAR(peak, 0.70795 * 0.75, 0.005);
    EXPECT_TRUE(m_notes.messages.empty());
}

TEST_F(GeneratorConfigPlaybackTest, ALoadedSettingsFilePlaysItsBurstAndKeepsTheEffectsItDoesNotHold)
{
    PlayASine();
    SetBurst();
    // Distortion is on while the file is saved, so finding it off after the load shows that it was
    // not stored.
    Settings().m_distortion_on = 1;
    Settings().m_distortion_drive = 1.5;
    m_wnd.m_generator.ApplySettings();
    ASSERT_TRUE(m_wnd.SaveSettingsFile(File("burst.sgs")));
    m_wnd.OnDefaultSettings();
    // Set after the reset and not held by the file. It must survive, which shows that the load
    // leaves such fields alone instead of putting defaults in them.
    Settings().m_fm_deviation = 250.0;
    ASSERT_TRUE(m_wnd.LoadSettingsFile(File("burst.sgs")));
    ExpectBurstFields();
    EXPECT_EQ(Settings().m_distortion_on, 0) << "the file holds no effects";
    EXPECT_EQ(Settings().m_fm_deviation, 250.0);
    ExpectTenthLevelBurstOf10And20Ms(m_wnd.m_generator);
    EXPECT_TRUE(m_notes.messages.empty());
}

}  // namespace
