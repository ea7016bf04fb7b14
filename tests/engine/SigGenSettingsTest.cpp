// The generator settings record: its archive form (the .sgs file) and its wire form against golden
// bytes written out by hand, the rules of loading, the range mends, and the level and balance helpers.
#include "engine/SigGenSettings.h"

#include "dsp/RandomGenerator.h"
#include "engine/EngineNotifications.h"
#include "platform/Archive.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Drops spaces and line feeds so that the golden strings, spaced by field, compare with a plain
// run of digits. Tabs and letter case pass through, so the golden strings are written in the same
// lower-case digits that the hex helper gives.
std::string Normalised(std::string hex)
{
    std::string out;
    for (char c : hex)
    {
        if (c != ' ' && c != '\n')
            out += c;
    }
    return out;
}

// The byte vector is lent to the hex helper as a string_view without a copy, so the view is good
// only while the vector lives, here for the length of the call.
std::string HexOf(const std::vector<std::uint8_t>& bytes)
{
    return Normalised(
        testsupport::Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

// Turns spaced hex into bytes, two digits to a byte: "e393" gives 0xe3, 0x93. An odd last digit is
// dropped by the i + 1 bound, and std::stoi throws on a pair that does not start with a hex digit.
std::vector<std::uint8_t> BytesOfHex(const std::string& hex)
{
    const std::string h = Normalised(hex);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Serialize works in both directions, the archive deciding which; one built without arguments
// stores to memory. That is why the record is taken by non-const reference although storing is all
// that happens here.
std::vector<std::uint8_t> Store(CSigGen_settings& s)
{
    CArchive ar;
    s.Serialize(ar);
    return ar.Buffer();
}

// Keeps each message in the order shown, so that a test can check both how many there were and
// their text.
class RecordingNotifications : public CEngineNotifications
{
public:
    void ShowMessage(const std::string& text) override { m_messages.push_back(text); }
    std::vector<std::string> m_messages;
};

// The default record, field by field in stream order.
const char* const kDefaultSgs =
    "e3937900 04000000"                                               // tag, version
    "00000000 00000000 02000000 44ac0000"                             // reserved 204, 208, 16; 44100 Hz
    "0000000000408f40"                                                // 1000.0 Hz
    "00000000 00000000"                                               // sine, output off
    "0000000000000000"                                                // balance 0
    "00000000 ff030000"                                               // delay 0, MLS 1023
    "00000000"                                                        // reserved word
    "00000000 00000000 01000000 00000000 00000000 00000000 00000000"  // attenuators, -3 dB in
    "000000000000f03f 000000000000e03f"                               // level 1.0, pulse width 0.5
    "00000000"                                                        // invert
    "0000000000002440 000000000088d340"                               // 10 Hz, 20000 Hz
    "00000000"                                                        // fine
    "0000000000005940 0000000000409f40 0000000000005940"              // sweep 100 Hz, 2000 Hz, 100 s
    "00000000 00040000 00000000 00000000"                             // linear, chirp 1024, type 0, off
    "00000000 10000000"                                               // 16-bit, 16 bits
    "000000000000f03f 000000000000f03f"                               // burst 1 s on, 1 s off
    "00000000 01000000"                                               // burst off, restart
    "000000000000f03f 0000000000000000"                               // on level 1, off level 0
    "02000000 02000000 01000000 00000000"                             // units s, s, gate, reserved
    "00000000"                                                        // empty name
    "0000000000000000 0000000000000000 0000000000000000"              // fades, calibration
    "38000000"                                                        // filter record count 56
    "00000000 00000000 0000000000409f40 0000000000000000"             // off, 2000 Hz, 0 Hz
    "02000000 00000000 01000000 00000000 000000000000e03f 00000000 00000000"
    "00000000";  // effects on both channels

// A record with fields set (see FilledRecord).
const char* const kFilledSgs =
    "e3937900 04000000"
    "00000000 00000000 02000000 80bb0000"  // 48000 Hz
    "0000000000807b40"                     // 440 Hz
    "05000000 01000000"                    // sweep, output on
    "000000000000d0bf"                     // balance -0.25
    "07000000 ff0f0000"                    // delay 7, MLS 4095
    "00000000"
    "01000000 00000000 00000000 00000000 01000000 00000000 01000000"
    "000000000000e03f 000000000000e83f"  // level 0.5, pulse width 0.75
    "01000000"                           // inverted
    "0000000000002440 000000000088d340"
    "01000000"                                            // fine
    "0000000000005940 0000000000409f40 0000000000002940"  // 100 Hz, 2000 Hz, 12.5 s
    "01000000 00100000 01000000 01000000"                 // log, chirp 4096, type 1, on
    "01000000 18000000"                                   // 32-bit, 24 bits
    "000000000000e03f 000000000000f03f"                   // 0.5 on, 1 off
    "01000000 00000000"                                   // burst on, no restart
    "000000000000e03f 7b14ae47e17a943f"                   // on level 0.5, off level 0.02
    "01000000 00000000 00000000 00000000"                 // ms, samples, no gate
    "05000000 612e776176"                                 // "a.wav"
    "000000000000e03f 0000000000000000 00000000000018c0"  // fade in 0.5, calibration -6
    "38000000"
    "00000000 00000000 0000000000408f40 0000000000005940"  // disabled, 1000 Hz, 100 Hz
    "04000000 01000000 02000000 00000000 000000000000e03f 01000000 00000000"
    "01000000";  // channel 1 only

// The record behind kFilledSgs: a change to a stored field here needs the same change in those
// bytes. Fields not set, such as the sweep's start and stop or the burst's off time, stay at their
// defaults and appear in the golden bytes that way. The wire and copy tests start from this record
// too.
CSigGen_settings FilledRecord()
{
    CSigGen_settings s;
    s.m_sample_rate = 48000;
    s.m_frequency = 440.0;
    s.m_mode = kGenModeSweep;
    s.m_output_on = 1;
    s.m_balance = -0.25;
    s.m_delay = 7;
    s.m_mls_length = 4095;
    // A pattern that is not symmetrical, so that switches stored in reverse or shifted by one
    // place change the golden bytes.
    s.m_attenuator = {1, 0, 0, 0, 1, 0, 1};
    s.m_level = 0.5;
    s.m_pulse_width = 0.75;
    s.m_invert = 1;
    s.m_freq_fine = 1;
    s.m_sweep_time = 12.5;
    s.m_sweep_log = 1;
    s.m_chirp_length = 4096;
    s.m_chirp_type = 1;
    s.m_chirp_on = 1;
    s.m_32bit = 1;
    s.m_bits = 24;
    s.m_burst_on_time = 0.5;
    s.m_burst_on = 1;
    s.m_burst_restart = 0;
    s.m_burst_on_level = 0.5;
    // 0.02 has no exact binary form; its nearest double is what the golden bytes hold, so the
    // field has to travel as a full double for the later exact comparisons to succeed.
    s.m_burst_off_level = 0.02;
    s.m_burst_on_unit = 1;
    s.m_burst_off_unit = 0;
    s.m_burst_gate = 0;
    // Five characters, which is what makes the stored form of this record five bytes longer than
    // the default one.
    s.SetWavefileName("a.wav");
    s.m_fade_in = 0.5;
    s.m_calibration_db = -6.0;
    s.m_filter.m_bEnabled = 0;
    s.m_filter.m_dHighCorner = 1000.0;
    s.m_filter.m_dLowCorner = 100.0;
    s.m_filter.m_nOrder = 4;
    s.m_filter.m_bBandStop = 1;
    s.m_filter.m_nDesignKind = 2;
    s.m_filter.m_bTwice = 1;
    s.m_effects_ch1_only = 1;
    // Not in the archive form.
    s.m_flags = 101;
    // These values travel in the wire form only. The load test relies on the archive leaving them
    // out, and the copy test on Copy not taking the modulation fields over.
    s.m_am_on = 1;
    s.m_fm_deviation = 5.0;
    s.SetSgsPath("/tmp/x.sgs");
    return s;
}

// The stored length is 324 bytes plus the wave file name: the name is written as a length word and
// its characters, without a terminator, so an empty name costs only its four-byte length and
// "a.wav" makes 329.
TEST(SigGenSettingsArchive, GoldenBytes)
{
    CSigGen_settings defaults;
    EXPECT_EQ(HexOf(Store(defaults)), Normalised(kDefaultSgs));
    EXPECT_EQ(Store(defaults).size(), 324u);
    CSigGen_settings filled = FilledRecord();
    EXPECT_EQ(HexOf(Store(filled)), Normalised(kFilledSgs));
    EXPECT_EQ(Store(filled).size(), 324u + 5u);
}

// The reader first gets values of its own in fields the archive does not carry. A loader that
// reset the record to defaults before reading would wipe them out and fail the second group of
// checks.
TEST(SigGenSettingsArchive, LoadTakesStoredFieldsAndKeepsTheOthers)
{
    CSigGen_settings reader;
    reader.m_balance_min_db = -20.0;
    reader.m_volume_max_db = -3.0;
    reader.m_am_on = 1;
    reader.m_am_depth = 0.3;
    reader.m_distortion_on = 1;
    reader.m_flags = 7;
    reader.SetSgsPath("kept");
    CArchive in(BytesOfHex(kFilledSgs));
    reader.Serialize(in);
    // A reference for the fields that are compared as a whole, the attenuators and the filter
    // record.
    const CSigGen_settings filled = FilledRecord();
    EXPECT_EQ(reader.m_sample_rate, 48000);
    EXPECT_EQ(reader.m_mode, kGenModeSweep);
    EXPECT_EQ(reader.m_balance, -0.25);
    EXPECT_EQ(reader.m_attenuator, filled.m_attenuator);
    EXPECT_EQ(reader.m_burst_off_level, 0.02);
    EXPECT_EQ(reader.m_burst_gate, 0);
    EXPECT_EQ(reader.GetWavefileName(), "a.wav");
    EXPECT_EQ(reader.m_filter.ToBytes(), filled.m_filter.ToBytes());
    EXPECT_EQ(reader.m_effects_ch1_only, 1);
    EXPECT_EQ(reader.m_calibration_db, -6.0);
    // Not stored: the reader's own values stay.
    EXPECT_EQ(reader.m_balance_min_db, -20.0);
    EXPECT_EQ(reader.m_volume_max_db, -3.0);
    EXPECT_EQ(reader.m_am_on, 1);
    EXPECT_EQ(reader.m_am_depth, 0.3);
    EXPECT_EQ(reader.m_distortion_on, 1);
    EXPECT_EQ(reader.m_flags, 7);
    EXPECT_EQ(reader.GetSgsPath(), "kept");
    // Stored again, the same bytes come back.
    EXPECT_EQ(HexOf(Store(reader)), Normalised(kFilledSgs));
}

TEST(SigGenSettingsArchive, FileRoundTrip)
{
    // A fixed name in the system's temporary directory: two runs at the same time would share this
    // file.
    const auto path = std::filesystem::temp_directory_path() / "siggen_settings_test.sgs";
    CSigGen_settings filled = FilledRecord();
    {
        CArchive out(path, CArchive::Mode::Store);
        filled.Serialize(out);
        out.Close();
    }
    const std::string bytes = testsupport::ReadBytes(path);
    // The file holds exactly the bytes of the in-memory form, with no header or trailer of its
    // own. EXPECT is used rather than ASSERT so that a mismatch still reaches the removal of the
    // file at the end.
    EXPECT_EQ(Normalised(testsupport::Hex(bytes)), Normalised(kFilledSgs));
    CSigGen_settings back;
    CArchive in(path, CArchive::Mode::Load);
    back.Serialize(in);
    EXPECT_EQ(HexOf(Store(back)), Normalised(kFilledSgs));
    std::filesystem::remove(path);
}

// Mend: a stream cut anywhere is refused whole: the record keeps every value it had.
TEST(SigGenSettingsArchive, TruncatedStreamRefusedWhole)
{
    const std::vector<std::uint8_t> full = BytesOfHex(kFilledSgs);
    // Every prefix is tried, from the empty stream to one a byte short of the full 329, so cuts
    // fall inside words, doubles, the name and the filter record. A loader that filled the record
    // as it read would still throw, but would fail the comparison with the earlier state.
    for (std::size_t cut = 0; cut < full.size(); ++cut)
    {
        CSigGen_settings reader;
        // The wire form serves as a picture of the whole record, including fields that the archive
        // does not store.
        const auto before = reader.ToWire();
        CArchive in(std::span(full.data(), cut));
        EXPECT_THROW(reader.Serialize(in), platform::ArchiveError) << "cut at " << cut;
        EXPECT_EQ(reader.ToWire(), before) << "cut at " << cut;
    }
}

// A foreign tag or another version is not an exception, unlike a cut stream: Serialize returns,
// leaves the settings alone and tells the outcome through m_version. A caller has to look at that
// field to know whether the load took place.
TEST(SigGenSettingsArchive, WrongTagAndVersion)
{
    struct Case
    {
        const char* name;
        std::size_t offset;  // a byte of the default stream to change
        std::uint8_t value;
        // What m_version reads afterwards: 0 for a foreign tag, or the number found in the stream
        // for an unsupported version.
        std::int32_t versionAfter;
        // Only a wrong version is reported to the user; a wrong tag passes without a message.
        std::size_t messages;
    };
    const Case cases[] = {
        {"tag", 0, 0xe4, 0, 0},
        {"version 3", 4, 3, 3, 1},
        {"version 5", 4, 5, 5, 1},
    };
    // Versions on both sides of 4 are tried, since a newer file is turned down just as an older
    // one is.
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> bytes = BytesOfHex(kDefaultSgs);
        // Changing one byte is enough because words are stored low byte first: offset 0 starts the
        // tag and offset 4 holds the low byte of the version, so 04 00 00 00 becomes 03 00 00 00.
        bytes[c.offset] = c.value;
        CSigGen_settings reader = FilledRecord();
        const CSigGen_settings before = reader;
        RecordingNotifications notifications;
        CArchive in(bytes);
        reader.Serialize(in, notifications);
        EXPECT_EQ(reader.m_version, c.versionAfter) << c.name;
        // ASSERT, because the message list is indexed below and an empty one must end the test
        // here.
        ASSERT_EQ(notifications.m_messages.size(), c.messages) << c.name;
        if (c.messages > 0)
        {
            EXPECT_EQ(
                notifications.m_messages[0],
                "This generator setting file (*.sgs) is not supported. Please delete all old *.sgs files");
        }
        // The version is the one field allowed to change. Setting it in a copy of the earlier
        // record and comparing wire forms checks all the others at once.
        CSigGen_settings expected = before;
        expected.m_version = c.versionAfter;
        EXPECT_EQ(reader.ToWire(), expected.ToWire()) << c.name;
    }
}

// The longest name is 8191 bytes, which with its terminating zero fills the 8192-byte text field
// of the wire form. A longer or negative length is damage and refuses the whole stream; the name
// is not cut to fit, as it is when set through SetWavefileName.
TEST(SigGenSettingsArchive, NameLengthLimits)
{
    struct Case
    {
        std::int32_t length;
        bool accepted;
    };
    const Case cases[] = {{8191, true}, {8192, false}, {100000, false}, {-1, false}};
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> bytes = BytesOfHex(kDefaultSgs);
        // The name length is the word at 232; the name follows it.
        const std::uint32_t n = static_cast<std::uint32_t>(c.length);
        // Writes the length low byte first: 8191 is 0x1fff and goes in as ff 1f 00 00, while -1,
        // made unsigned beforehand, becomes ff ff ff ff.
        for (int i = 0; i < 4; ++i)
            bytes[232 + i] = static_cast<std::uint8_t>(n >> (8 * i));
        // The characters go in directly behind the length word, pushing the rest of the default
        // stream back, so the fields after the name are still found where the reader expects them.
        if (c.accepted)
            bytes.insert(bytes.begin() + 236, static_cast<std::size_t>(c.length), 'x');
        CSigGen_settings reader = FilledRecord();
        const auto before = reader.ToWire();
        CArchive in(bytes);
        if (c.accepted)
        {
            reader.Serialize(in);
            EXPECT_EQ(reader.GetWavefileName(), std::string(static_cast<std::size_t>(c.length), 'x'));
        }
        else
        {
            EXPECT_THROW(reader.Serialize(in), platform::ArchiveError) << c.length;
            EXPECT_EQ(reader.ToWire(), before) << c.length;
        }
    }
}

// Mend: a stream whose waveform code is none that a generator plays is damaged and refused whole (a
// generator given it would fall silent while its panel showed a waveform); every code a generator
// plays is taken.
TEST(SigGenSettingsArchive, UnknownWaveformCodeRefusedWhole)
{
    struct Case
    {
        std::int32_t mode;
        bool accepted;
    };
    // The refused codes include small, large and negative ones. 0x2008 is the counterpart of
    // 0x2006: the higher bit is the same in both, so the lower part alone decides, and 8 is no
    // waveform with or without it.
    const Case cases[] = {{kGenModeSine, true},
                          {kGenModeRectangular, true},
                          {kGenModeTriangular, true},
                          {kGenModeWhiteNoise, true},
                          {kGenModeMls, true},
                          {kGenModeSweep, true},
                          {kGenModePinkNoise, true},
                          {kGenModeGaussNoise, true},
                          {kGenModeWaveFile, true},
                          {8, false},
                          {99, false},
                          {1023, false},
                          {1025, false},
                          {-1, false},
                          {0x2008, false},
                          // Bits above the waveform's are not the waveform's: the generator plays
                          // pink noise and a wave file for these.
                          {0x2006, true},
                          {0x2000 | kGenModeWaveFile, true}};
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> bytes = BytesOfHex(kDefaultSgs);
        // The waveform code is the word at 32.
        const std::uint32_t code = static_cast<std::uint32_t>(c.mode);
        // The offset follows from the stream order: tag and version take 8 bytes, the next four
        // words 16 and the frequency 8, which makes 32. The code 0x2006 is written as 06 20 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[32 + i] = static_cast<std::uint8_t>(code >> (8 * i));
        CSigGen_settings reader = FilledRecord();
        const auto before = reader.ToWire();
        CArchive in(bytes);
        if (c.accepted)
        {
            EXPECT_NO_THROW(reader.Serialize(in)) << c.mode;
            // The code is kept as it was stored, higher bits included; the check masks them for
            // its decision but not in the record.
            EXPECT_EQ(reader.m_mode, c.mode);
        }
        else
        {
            EXPECT_THROW(reader.Serialize(in), platform::ArchiveError) << c.mode;
            EXPECT_EQ(reader.ToWire(), before) << c.mode;
        }
    }
}

// An unexpected filter count is neither an error nor a refusal: what was read before it stays in
// the record, and the filter and the channel choice behind it keep the reader's values. This
// differs from a cut stream, which changes nothing.
TEST(SigGenSettingsArchive, FilterCountOtherThan56EndsTheRead)
{
    std::vector<std::uint8_t> bytes = BytesOfHex(kFilledSgs);
    // The count sits after the 5-byte name and the three doubles.
    const std::size_t countAt = 236 + 5 + 24;
    // Confirms that 236 + 5 + 24 = 265 really is the count's place (0x38 is 56) before it is
    // altered. If the layout moves, the test stops here instead of spoiling some other field.
    ASSERT_EQ(bytes[countAt], 0x38);
    bytes[countAt] = 0x37;
    CSigGen_settings reader;
    // The stream holds 1 for this field, so a 0 that survives shows that reading stopped before
    // it. In the same way the stream's high corner is 1000 Hz and the reader's is 2000.
    reader.m_effects_ch1_only = 0;
    CArchive in(bytes);
    reader.Serialize(in);
    EXPECT_EQ(reader.m_calibration_db, -6.0);          // read before the count
    EXPECT_EQ(reader.m_filter.m_dHighCorner, 2000.0);  // not read
    EXPECT_EQ(reader.m_effects_ch1_only, 0);
}

// Hand-written bytes of the default wire record; every byte not listed is zero.
struct WireBytes
{
    // Counted from the start of the wire record. Fields there have fixed places, whatever the
    // length of the texts, unlike the archive form, where the name moves all that follows it.
    std::size_t offset;
    const char* hex;
};

// Only the bytes that are not zero need an entry. A field added to the record, or a default
// changed, has to be entered here at its offset, since the whole record is compared.
const WireBytes kDefaultWire[] = {
    {4, "04000000"},
    {16, "02000000"},
    {24, "0000000000408f40"},
    {36, "ff030000"},
    {48, "000000000000f03f"},
    {80, "0000000000002440"},
    {88, "000000000088d340"},
    {96, "00000000000049c0"},
    {104, "0000000000004940"},
    {112, "66666666660659c0"},
    {136, "01000000"},
    {160, "0000000000005940"},
    {168, "0000000000409f40"},
    {176, "0000000000005940"},
    {188, "00040000"},
    {200, "44ac0000"},
    {212, "10000000"},
    {224, "000000000000e03f"},
    {232, "000000000000f03f"},
    {240, "000000000000f03f"},
    {252, "01000000"},
    {256, "000000000000f03f"},
    {272, "02000000"},
    {276, "02000000"},
    {280, "01000000"},
    // 16696: the free filter is off (zero).
    {16704, "0000000000409f40"},
    {16720, "02000000"},
    {16728, "01000000"},
    {16736, "000000000000e03f"},
    {16760, "9a9999999999b93f"},
    {16768, "cdccccccccccf43f"},
    {16784, "0000000000408f40"},
    {20904, "0000000000408f40"},
    {20912, "000000000000f03f"},
};

TEST(SigGenSettingsWire, DefaultGoldenBytes)
{
    // Starting from zeros and comparing all 20920 bytes also checks the gaps between fields and
    // the unused ends of the texts: leftover memory there would make two equal records differ on
    // the wire.
    std::vector<std::uint8_t> expected(20920, 0);
    for (const WireBytes& w : kDefaultWire)
    {
        const auto b = BytesOfHex(w.hex);
        std::copy(b.begin(), b.end(), expected.begin() + static_cast<std::ptrdiff_t>(w.offset));
    }
    CSigGen_settings defaults;
    EXPECT_EQ(defaults.ToWire(), expected);
}

TEST(SigGenSettingsWire, FieldsLandAtTheirOffsets)
{
    CSigGen_settings s = FilledRecord();
    // The first and the last byte of the reserved block are marked to fix both its ends: index 0
    // lands at 16804 and index 4091 at 16804 + 4091 = 20895, directly before the field at 20896.
    s.m_reserved_block[0] = 0xab;
    s.m_reserved_block[4091] = 0xcd;
    s.m_am_depth = 0.5;
    s.m_dc_offset = -6.0;
    const auto wire = s.ToWire();
    // The slices below are cut without bounds checks, so a record of another size must end the
    // test here.
    ASSERT_EQ(wire.size(), 20920u);
    const WireBytes expected[] = {
        {8, "65000000"},
        {12, "05000000"},
        {56, "000000000000d0bf"},
        {64, "01000000"},
        {68, "01000000"},
        {72, "01000000"},
        {128, "01000000"},
        {144, "01000000"},
        {152, "01000000"},
        {184, "01000000"},
        {216, "01000000"},
        {264, "7b14ae47e17a943f"},
        {288, "2f746d702f782e73677300"},
        {8480, "612e77617600"},
        {16688, "00000000000018c0"},
        {16696, "00000000"},
        {16776, "00000000"},
        {16784, "0000000000001440"},
        {16792, "00000000000018c0"},
        {16800, "01000000"},
        {16804, "ab"},
        {20895, "cd"},
        {20896, "01000000"},
        {20912, "000000000000e03f"},
    };
    // Each slice is as long as its expected hex, so an entry such as "ab" checks a single byte.
    // Offsets that are not listed are not looked at in this loop; the default record's test covers
    // the layout as a whole.
    for (const WireBytes& w : expected)
    {
        const auto b = BytesOfHex(w.hex);
        EXPECT_EQ(
            HexOf(std::vector<std::uint8_t>(wire.begin() + static_cast<std::ptrdiff_t>(w.offset),
                                            wire.begin() + static_cast<std::ptrdiff_t>(w.offset + b.size()))),
            Normalised(w.hex))
            << "offset " << w.offset;
    }
    // Reading the record back and writing it again must give the same bytes, which also shows that
    // the range mends leave values within their ranges untouched.
    CSigGen_settings back;
    ASSERT_TRUE(back.FromWire(wire));
    EXPECT_EQ(back.ToWire(), wire);
}

// Mend: a received record of the wrong size or version is refused whole.
TEST(SigGenSettingsWire, WrongSizeOrVersionRefusedWhole)
{
    // The bytes come from a filled record and are offered to a default one, so a single field
    // taken over before the refusal would show in the comparison.
    const auto good = FilledRecord().ToWire();
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // One byte either side of the right size, 20919 and 20921, so the size has to match exactly; a
    // longer record is not accepted by ignoring its tail.
    std::vector<std::uint8_t> shortRecord(good.begin(), good.end() - 1);
    std::vector<std::uint8_t> longRecord = good;
    longRecord.push_back(0);
    std::vector<std::uint8_t> badVersion = good;
    // Offset 4 is the low byte of the version, here turned from 4 into 3. FromWire answers with
    // false, where the archive form would send a message and set m_version.
    badVersion[4] = 3;
    const Case cases[] = {
        {"empty", {}}, {"one short", shortRecord}, {"one long", longRecord}, {"version 3", badVersion}};
    for (const Case& c : cases)
    {
        CSigGen_settings s;
        const auto before = s.ToWire();
        EXPECT_FALSE(s.FromWire(c.bytes)) << c.name;
        EXPECT_EQ(s.ToWire(), before) << c.name;
    }
}

// Both text fields are filled to their last byte with no terminating zero. The record is still
// accepted, and each text loses its last character to the terminator, giving 8191.
TEST(SigGenSettingsWire, UnterminatedTextIsTerminated)
{
    std::vector<std::uint8_t> wire = CSigGen_settings().ToWire();
    // The path's field ends at 288 + 8192 = 8480, where the name's begins. Different letters are
    // used so that a path read on past its end would show the letter n.
    std::fill(wire.begin() + 288, wire.begin() + 288 + 8192, 'p');
    std::fill(wire.begin() + 8480, wire.begin() + 8480 + 8192, 'n');
    CSigGen_settings s;
    ASSERT_TRUE(s.FromWire(wire));
    EXPECT_EQ(s.GetSgsPath(), std::string(8191, 'p'));
    EXPECT_EQ(s.GetWavefileName(), std::string(8191, 'n'));
}

// Mend: fields that would divide by zero or stall the rendering are held to their ranges when a
// record is loaded or received.
TEST(SigGenSettingsRanges, LoadedAndReceivedFieldsAreClamped)
{
    // A NaN fails every ordered comparison, so a plain clamp between two limits can let it
    // through. The cases below expect the field's default for it, 1000 Hz or 1 s, and not a limit.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        // Writes the bad value straight into the field, past any setter, as a damaged file or a
        // foreign sender would deliver it.
        std::function<void(CSigGen_settings&)> spoil;
        // Tests the value after mending. The comparisons are exact because a mended field takes
        // the limit or the default itself.
        std::function<bool(const CSigGen_settings&)> holds;
    };
    // Most limits are plain ends of a range, but MLS lengths have to be one less than a power of
    // two: 0 becomes 15, 1000 becomes 1023 and 1 << 30 becomes 1048575, which is 2^20 - 1. A burst
    // time may be zero, so -1 is raised only to 0.
    const Case cases[] = {
        {"zero frequency", [](auto& s) { s.m_frequency = 0.0; },
         [](auto& s) { return s.m_frequency == 0.01; }},
        {"negative frequency", [](auto& s) { s.m_frequency = -440.0; },
         [](auto& s) { return s.m_frequency == 0.01; }},
        {"NaN frequency", [nan](auto& s) { s.m_frequency = nan; },
         [](auto& s) { return s.m_frequency == 1000.0; }},
        {"zero sweep start", [](auto& s) { s.m_sweep_start = 0.0; },
         [](auto& s) { return s.m_sweep_start == 0.01; }},
        {"negative sweep stop", [](auto& s) { s.m_sweep_stop = -1.0; },
         [](auto& s) { return s.m_sweep_stop == 0.01; }},
        {"zero sweep time", [](auto& s) { s.m_sweep_time = 0.0; },
         [](auto& s) { return s.m_sweep_time == 0.001; }},
        {"zero chirp", [](auto& s) { s.m_chirp_length = 0; }, [](auto& s) { return s.m_chirp_length == 16; }},
        {"negative chirp", [](auto& s) { s.m_chirp_length = -5; },
         [](auto& s) { return s.m_chirp_length == 16; }},
        {"zero MLS", [](auto& s) { s.m_mls_length = 0; }, [](auto& s) { return s.m_mls_length == 15; }},
        {"MLS 1000", [](auto& s) { s.m_mls_length = 1000; }, [](auto& s) { return s.m_mls_length == 1023; }},
        {"huge MLS", [](auto& s) { s.m_mls_length = 1 << 30; },
         [](auto& s) { return s.m_mls_length == 1048575; }},
        {"zero rate", [](auto& s) { s.m_sample_rate = 0; }, [](auto& s) { return s.m_sample_rate == 1000; }},
        {"negative burst on", [](auto& s) { s.m_burst_on_time = -1.0; },
         [](auto& s) { return s.m_burst_on_time == 0.0; }},
        {"NaN burst off", [nan](auto& s) { s.m_burst_off_time = nan; },
         [](auto& s) { return s.m_burst_off_time == 1.0; }},
        {"delay", [](auto& s) { s.m_delay = 20000; }, [](auto& s) { return s.m_delay == 16383; }},
        {"bits", [](auto& s) { s.m_bits = 0; }, [](auto& s) { return s.m_bits == 1; }},
        {"pulse width", [](auto& s) { s.m_pulse_width = 1.5; },
         [](auto& s) { return s.m_pulse_width == 1.0; }},
    };
    for (const Case& c : cases)
    {
        CSigGen_settings spoiled;
        c.spoil(spoiled);
        // Each way in gets a fresh record, so that a mend made in FromWire cannot hide one left
        // out of Serialize.
        CSigGen_settings received;
        ASSERT_TRUE(received.FromWire(spoiled.ToWire())) << c.name;
        EXPECT_TRUE(c.holds(received)) << "received: " << c.name;
        CSigGen_settings loaded;
        CArchive in(Store(spoiled));
        loaded.Serialize(in);
        EXPECT_TRUE(c.holds(loaded)) << "loaded: " << c.name;
    }
}

// The balance is the share taken off one channel, with the sign choosing the side: its size is 1 -
// 10^(-|dB| / 20). For 20 dB that is 1 - 0.1 = 0.9, and for -6 dB it is -(1 - 10^-0.3), about
// -0.4988. GetBalanceDb has to undo this within 1e-9.
TEST(SigGenSettingsLevel, BalanceDb)
{
    struct Case
    {
        double db;
        double balance;
    };
    const Case cases[] = {{0.0, 0.0}, {-6.0, -(1.0 - std::pow(10.0, -0.3))}, {6.0, 0.498812766}, {20.0, 0.9}};
    for (const Case& c : cases)
    {
        CSigGen_settings s;
        s.SetBalanceDb(c.db);
        EXPECT_NEAR(s.m_balance, c.balance, 1e-9) << c.db;
        EXPECT_NEAR(s.GetBalanceDb(), c.db, 1e-9) << c.db;
    }
    CSigGen_settings s;
    // At full balance one channel is silent and its level in dB would be infinite; the getter
    // gives 200 dB with the balance's sign instead.
    s.m_balance = 1.0;
    EXPECT_EQ(s.GetBalanceDb(), 200.0);
    s.m_balance = -1.0;
    EXPECT_EQ(s.GetBalanceDb(), -200.0);
    s.SetBalanceDb(-6.0);
    EXPECT_NEAR(s.m_balance, -0.4988, 1e-4);
}

// A centred balance is 0 dB without a sign, so that it prints as "0.00" and not "-0.00"; the record
// keeps the balance it has.
TEST(SigGenSettingsLevel, ACentredBalanceIsAPlainZero)
{
    // Besides the two signed zeros, 1e-17 is tried because 1 - 1e-17 rounds to exactly 1 in a
    // double, so so small a balance also comes to 0 dB and can pick up a minus sign on the way.
    for (const double balance : {0.0, -0.0, 1e-17, -1e-17})
    {
        CSigGen_settings s;
        s.m_balance = balance;
        const double db = s.GetBalanceDb();
        EXPECT_EQ(db, 0.0) << balance;
        // Needed beside the comparison with 0.0, since -0.0 == 0.0 holds and the sign would go
        // unnoticed there.
        EXPECT_FALSE(std::signbit(db)) << balance;
        // The sign is removed from the returned value only; the getter must not tidy the stored
        // balance.
        EXPECT_EQ(std::signbit(s.m_balance), std::signbit(balance)) << balance;
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", db);
        EXPECT_STREQ(text, "0.00") << balance;
    }
    // The same must hold when the centred balance was written by the setter.
    CSigGen_settings s;
    s.SetBalanceDb(0.0);
    EXPECT_FALSE(std::signbit(s.GetBalanceDb()));
}

// SetLevel makes the given level the one that counts: the balance is centred, all seven
// attenuators are out and the output is on. A default record has an attenuator in and the output
// off, and the balance is moved first, so each of these is a real change.
TEST(SigGenSettingsLevel, SetLevelSwitchesAttenuatorsOutAndOutputOn)
{
    CSigGen_settings s;
    s.m_balance = 0.4;
    s.SetLevel(0.25);
    EXPECT_EQ(s.m_level, 0.25);
    EXPECT_EQ(s.m_balance, 0.0);
    EXPECT_EQ(s.m_attenuator, (std::array<std::int32_t, 7>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s.m_output_on, 1);
}

// Copy is not assignment: it leaves some groups of fields as the destination has them. Code that
// needs an exact duplicate has to use the copy constructor or assignment, and a new field needs a
// decision on which group it belongs to.
TEST(SigGenSettingsCopy, KeepsTheDestinationsBurstShapeEffectsAndModulation)
{
    CSigGen_settings source = FilledRecord();
    // These give the source values that differ from the defaults in groups Copy leaves out, so
    // that a field copied by mistake is seen in the destination.
    source.m_fm_on = 1;
    source.m_dc_offset = 0.3;
    source.m_am_frequency = 50.0;
    source.m_distortion_drive = 0.7;
    source.m_reserved_block[10] = 9;
    CSigGen_settings dest;
    dest.Copy(source);
    // Copied.
    EXPECT_EQ(dest.m_frequency, 440.0);
    EXPECT_EQ(dest.m_flags, 101);
    EXPECT_EQ(dest.GetSgsPath(), "/tmp/x.sgs");
    EXPECT_EQ(dest.GetWavefileName(), "a.wav");
    EXPECT_EQ(dest.m_filter.ToBytes(), source.m_filter.ToBytes());
    // The burst times are copied, while the levels, units and gate of the burst checked below are
    // not.
    EXPECT_EQ(dest.m_burst_on_time, 0.5);
    EXPECT_EQ(dest.m_effects_ch1_only, 1);
    EXPECT_EQ(dest.m_calibration_db, -6.0);
    // Kept.
    const CSigGen_settings fresh;
    // A fresh record supplies the expected values, so these checks follow the defaults if they
    // change; the source differs from it in all five fields.
    EXPECT_EQ(dest.m_burst_on_level, fresh.m_burst_on_level);
    EXPECT_EQ(dest.m_burst_off_level, fresh.m_burst_off_level);
    EXPECT_EQ(dest.m_burst_on_unit, fresh.m_burst_on_unit);
    EXPECT_EQ(dest.m_burst_off_unit, fresh.m_burst_off_unit);
    EXPECT_EQ(dest.m_burst_gate, fresh.m_burst_gate);
    EXPECT_EQ(dest.m_fm_on, 0);
    EXPECT_EQ(dest.m_fm_deviation, 1000.0);
    EXPECT_EQ(dest.m_dc_offset, 0.0);
    EXPECT_EQ(dest.m_am_on, 0);
    EXPECT_EQ(dest.m_am_frequency, 1000.0);
    EXPECT_EQ(dest.m_distortion_drive, 0.1);
    EXPECT_EQ(dest.m_reserved_block[10], 0);
}

TEST(SigGenSettingsDefaults, ResetRestartsTheWhiteNoiseSequence)
{
    // First outputs of MT19937 seeded by the array {0x123, 0x234, 0x345, 0x456} (published reference).
    const std::uint32_t reference[] = {1067595299u, 955945823u, 477289528u};
    // The second round begins after three numbers have been drawn, so it can match the reference
    // only if SetDefaults restarted the sequence. The generator's state lies outside the record,
    // as GetRandomUniform takes no argument: resetting one record restarts the noise for every
    // user of that generator.
    for (int round = 0; round < 2; ++round)
    {
        CSigGen_settings s;
        s.m_frequency = 5.0;
        s.SetDefaults();
        EXPECT_EQ(s.m_frequency, 1000.0);
        // Dividing by 2^32 - 1 rather than 2^32 lets the largest output give exactly 1.0. The
        // first value is 1067595299 / 4294967295, about 0.2486.
        for (const std::uint32_t r : reference)
            EXPECT_EQ(GetRandomUniform(), static_cast<double>(r) / 4294967295.0);
    }
}

TEST(SigGenSettingsText, LongNamesAreCutAtACharacterBoundary)
{
    // Setting a name cuts it at 8191 bytes, the most that the wire field holds along with its
    // terminator. No error is raised.
    CSigGen_settings s;
    s.SetWavefileName(std::string(9000, 'a'));
    EXPECT_EQ(s.GetWavefileName().size(), 8191u);
    // 8190 ASCII bytes and then a two-byte character: it does not fit and is dropped whole.
    std::string name(8190, 'a');
    // The two bytes would bring the length to 8192, one too many, and keeping just the first would
    // leave a broken UTF-8 character at the end.
    name.append("\xc3\xa9");
    // This letter would fit in the one byte left over. The expected result without it shows that
    // the name ends at the dropped character and that nothing behind it moves up.
    name.push_back('b');
    s.SetWavefileName(name);
    EXPECT_EQ(s.GetWavefileName(), std::string(8190, 'a'));
}

}  // namespace
