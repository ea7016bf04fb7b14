// The wave recorder: every format written and read back by our reader and by sox, the header
// bytes, the program's chunks, file changes at the size limit, and the last file of a recording
// finished with all its chunks.
#include "engine/AudioFileReader.h"
#include "engine/WaveRecorder.h"

#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <map>

namespace
{
// Puts four bytes together with the lowest first. The detour through unsigned char matters where
// char is signed: a byte such as 0xAC would otherwise widen to 0xFFFFFFAC and overwrite the higher
// bytes with ones. There is no length check, so the caller makes sure that four bytes follow the
// offset.
std::uint32_t Le32(const std::string& b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// Copies eight bytes because the offset inside the string need not be aligned for a double. The
// bytes are taken as they lie, so this gives the stored value on a little-endian host with 8-byte
// IEEE doubles. Callers check the chunk's size first.
double LeDouble(const std::string& b, std::size_t at)
{
    double v = 0.0;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

// The top-level chunks of a RIFF file in order: id and body.
std::vector<std::pair<std::string, std::string>> Chunks(const std::string& file)
{
    std::vector<std::pair<std::string, std::string>> chunks;
    // The first 12 bytes are "RIFF", the size field and "WAVE"; the first chunk header follows
    // them.
    std::size_t pos = 12;
    // A header needs 8 bytes, id and size. Fewer bytes than that at the end are not taken for a
    // chunk.
    while (pos + 8 <= file.size())
    {
        const std::uint32_t size = Le32(file, pos + 4);
        // substr stops at the end of the file, so a chunk that claims more than the file holds
        // comes back with a shorter body. Tests that compare body sizes notice this.
        chunks.emplace_back(file.substr(pos, 4), file.substr(pos + 8, size));
        // RIFF chunks start at even offsets. A body of 3 bytes is followed by one pad byte, so the
        // step is 8 + 3 + 1 = 12; the pad byte is not part of the returned body.
        pos += 8 + size + (size & 1);
    }
    return chunks;
}

std::string SoxInfo(const std::string& path)
{
    return testsupport::RunProgram({"sox", "--i", path});
}

// The shell returns a status other than 0 when it cannot find the program, so a missing sox and
// one that fails to run both count as absent.
bool HaveSox()
{
    return std::system("sox --version > /dev/null 2>&1") == 0;
}

class WaveRecorderTest : public testsupport::TempHomeTest
{
protected:
    std::string Path(const std::string& name) { return m_home.File(name).string(); }
    // The name "x" serves only to get at the folder the tests write into; no such file is created.
    // One test below counts the entries of this folder and relies on that.
    void SetUp() override { std::filesystem::create_directories(m_home.File("x").parent_path()); }
};

TEST_F(WaveRecorderTest, EveryFormatRoundTripsThroughOurReaderAndSox)
{
    struct Format
    {
        int bits;
        int isFloat;
        const char* encoding;
    };
    const Format formats[] = {{8, 0, "8-bit Unsigned Integer PCM"},
                              {16, 0, "16-bit Signed Integer PCM"},
                              {24, 0, "24-bit Signed Integer PCM"},
                              {32, 0, "32-bit Signed Integer PCM"},
                              {32, 1, "32-bit Floating Point PCM"}};
    // 64 is the largest channel count tested here; RefusesWhatItCannotWrite shows that 65 is
    // turned down.
    const int channelCounts[] = {1, 2, 7, 64};
    const bool sox = HaveSox();
    // ADD_FAILURE marks the test as failed but lets it run on, so the round trip through our own
    // reader is still checked on a machine without sox.
    if (!sox)
        ADD_FAILURE() << "sox is not installed (scripts/install-deps.sh installs it)";
    for (const Format& format : formats)
        for (int channels : channelCounts)
        {
            SCOPED_TRACE(std::to_string(format.bits) + (format.isFloat ? " float " : " bits ") +
                         std::to_string(channels) + " channels");
            const int frames = 300;
            // Interleaved samples: channel c of frame f lies at f * channels + c.
            std::vector<float> signal(static_cast<std::size_t>(frames * channels));
            // Frequency and phase depend on the channel, so swapped or shifted channels show up as
            // differences. The amplitude of 0.9 stays inside full scale, which keeps saturation
            // out of the comparison.
            for (int f = 0; f < frames; ++f)
                for (int c = 0; c < channels; ++c)
                    signal[static_cast<std::size_t>(f * channels + c)] =
                        static_cast<float>(0.9 * std::sin(0.05 * f * (c + 1) + c));
            const std::string path = Path("rt.wav");
            CWaveRecorder recorder;
            recorder.m_nFileChannels = channels;
            recorder.m_nSampleRate = 22050;
            recorder.m_nBits = format.bits;
            recorder.m_bFloat = format.isFloat;
            ASSERT_EQ(recorder.Open(path), 1);
            // The signal goes in as two blocks, of 100 and 200 frames, to show that the second
            // continues where the first ended. The counts are in frames while the pointer moves in
            // samples, hence 100 * channels. The last argument 0 means interleaved input.
            recorder.WriteFloatBlock(signal.data(), 100, 0);
            recorder.WriteFloatBlock(signal.data() + 100 * channels, 200, 0);
            // The file has to be closed before it is read: closing writes out the buffered data,
            // the size fields and the closing chunks.
            recorder.Close();

            CAudioFileReader reader;
            reader.Open(path);
            ASSERT_TRUE(reader.IsOpen()) << reader.GetLastError();
            EXPECT_EQ(reader.m_nChannels, channels);
            EXPECT_EQ(reader.m_nSampleRate, 22050);
            EXPECT_EQ(reader.m_nBits, format.bits);
            EXPECT_EQ(reader.m_dLength, frames);
            std::vector<float> back(signal.size());
            ASSERT_EQ(reader.Read(back.data(), frames, 0), frames);
            // One step of the file's width: at 16 bits 1 / 2^15 = 1/32768, so a sample may be off
            // by about 0.000015. Float files get a small fixed tolerance instead.
            const double step = format.isFloat ? 1e-7 : 1.0 / std::ldexp(1.0, format.bits - 1);
            for (std::size_t i = 0; i < signal.size(); ++i)
                // Rounded to the nearest step: half a step at most.
                ASSERT_NEAR(back[i], signal[i], 0.5 * step) << i;

            if (sox)
            {
                // The strings below follow the column layout of "sox --i" exactly. 300 frames at
                // 22050 Hz last 0.0136 s, which sox shows as 00:00:00.01.
                const std::string info = SoxInfo(path);
                EXPECT_NE(info.find("Channels       : " + std::to_string(channels) + "\n"), std::string::npos)
                    << info;
                EXPECT_NE(info.find("Sample Rate    : 22050\n"), std::string::npos) << info;
                EXPECT_NE(info.find("Duration       : 00:00:00.01 = 300 samples"), std::string::npos) << info;
                EXPECT_NE(info.find(std::string("Sample Encoding: ") + format.encoding), std::string::npos)
                    << info;
            }
        }
}

TEST_F(WaveRecorderTest, HeaderAndChunksHaveTheirExactBytes)
{
    const std::string path = Path("gold.wav");
    CWaveRecorder recorder;
    recorder.m_nFileChannels = 2;
    recorder.m_nSampleRate = 44100;
    recorder.m_nBits = 16;
    recorder.m_dOverallFactor = 2.5;
    recorder.m_dChannelFactor[0] = 0.25;
    recorder.m_dChannelFactor[1] = 4.0;
    ASSERT_EQ(recorder.Open(path), 1);
    // The values make mistakes in the bytes visible: 0x1234 must appear as 34 12, -1 as FF FF and
    // the lowest value -32768 as 00 80.
    const std::int16_t samples[4] = {1, -1, 0x1234, -32768};
    // The count is in frames: 2 frames of 2 channels use the 4 samples.
    recorder.WritePcm16Block(samples, 2);
    // A leap day in local time. tm counts months from 0 and years from 1900, so month 1 is
    // February, and the "star" chunk must show it as 2.
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 1;
    when.tm_mday = 29;
    when.tm_hour = 13;
    when.tm_min = 5;
    when.tm_sec = 7;
    // -1 lets mktime find out whether summer time applies, so the hour stays 13 in the local time
    // zone.
    when.tm_isdst = -1;
    // The start time is set after the samples and still reaches the file, because the chunk that
    // holds it is written on Close.
    recorder.SetStartTime(std::mktime(&when));
    recorder.Close();

    const std::string bytes = testsupport::ReadBytes(path);
    // RIFF, WAVE, an 18-byte "fmt " (PCM, 2 channels, 44100 Hz, 176400 bytes/s, align 4, 16 bits,
    // extra size 0), then "data" with the 8 bytes.
    EXPECT_EQ(testsupport::Hex(bytes.substr(0, 54)),
              testsupport::Hex(std::string("RIFF") + std::string("\x9E\x00\x00\x00", 4) + "WAVEfmt " +
                               std::string("\x12\x00\x00\x00\x01\x00\x02\x00\x44\xAC\x00\x00\x10\xB1\x02\x00"
                                           "\x04\x00\x10\x00\x00\x00",
                                           22) +
                               "data" + std::string("\x08\x00\x00\x00\x01\x00\xFF\xFF\x34\x12\x00\x80", 12)));
    // The file is 12 bytes of RIFF header plus chunks of 26, 16, 16, 24, 32 and 40 bytes with
    // their headers, 166 in all. The size field leaves out the first 8, which gives 158, the 0x9E
    // above.
    EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8);
    const auto chunks = Chunks(bytes);
    // The order is "fmt ", "data", "scal", "scal", "chai", "star". The indexes below depend on it,
    // so a different count ends the test here.
    ASSERT_EQ(chunks.size(), 6u);
    // Both calibration chunks have the same id and are told apart by their order: first one double
    // with the overall factor, then one double for each file channel.
    EXPECT_EQ(chunks[2].first, "scal");
    ASSERT_EQ(chunks[2].second.size(), 8u);
    EXPECT_EQ(LeDouble(chunks[2].second, 0), 2.5);
    EXPECT_EQ(chunks[3].first, "scal");
    ASSERT_EQ(chunks[3].second.size(), 16u);
    EXPECT_EQ(LeDouble(chunks[3].second, 0), 0.25);
    EXPECT_EQ(LeDouble(chunks[3].second, 8), 4.0);
    EXPECT_EQ(chunks[4].first, "chai");
    ASSERT_EQ(chunks[4].second.size(), 24u);
    // Offset 4 holds the number of the file within the recording and offset 16 the chained frame
    // count; both are zero in a recording's first file. The id at offset 0 is not compared here,
    // the test of the file changes does that.
    EXPECT_EQ(Le32(chunks[4].second, 4), 0u);
    EXPECT_EQ(Le32(chunks[4].second, 8), 0u);
    EXPECT_EQ(Le32(chunks[4].second, 12), 0u);
    EXPECT_EQ(LeDouble(chunks[4].second, 16), 0.0);
    EXPECT_EQ(chunks[5].first, "star");
    ASSERT_EQ(chunks[5].second.size(), 32u);
    // Year, month, day, hour, minute and second as 32-bit numbers, then two zeros.
    const std::uint32_t star[8] = {2024, 2, 29, 13, 5, 7, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Le32(chunks[5].second, static_cast<std::size_t>(4 * i)), star[i]) << i;

    // Index 256 holds the overall factor and the lower indexes the channels. The array starts as
    // zeros, so the 1.0 at index 2 shows that the function itself fills in channels the file has
    // no factor for.
    std::array<double, 257> factors{};
    ASSERT_EQ(ReadWaveFileCalibration(path, factors), 1);
    EXPECT_EQ(factors[256], 2.5);
    EXPECT_EQ(factors[0], 0.25);
    EXPECT_EQ(factors[1], 4.0);
    EXPECT_EQ(factors[2], 1.0);
}

TEST_F(WaveRecorderTest, FileChangesAtTheLimitAndEveryFileIsComplete)
{
    // 8000 Hz mono 16 bit, 10 ms per file: 80 frames each; 250 frames make four files.
    const std::string path = Path("long.wav");
    CWaveRecorder recorder;
    recorder.m_nFileChannels = 1;
    recorder.m_nSampleRate = 8000;
    recorder.m_nBits = 16;
    recorder.m_dMaxFileSeconds = 0.01;
    recorder.m_dChannelFactor[0] = 3.0;
    ASSERT_EQ(recorder.Open(path), 1);
    std::vector<std::int16_t> signal(250);
    // The values rise by 100 from -12000 to 12900, so no two samples are equal and a lost, doubled
    // or swapped one shows in the joined signal.
    for (int i = 0; i < 250; ++i)
        signal[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i * 100 - 12000);
    // Blocks of 50 frames do not fit the limit of 80: the second block has to be split, 30 frames
    // for the first file and 20 for the next.
    for (int i = 0; i < 250; i += 50)
        recorder.WritePcm16Block(signal.data() + i, 50);
    recorder.Close();
    EXPECT_EQ(recorder.m_dFramesWritten, 250.0);

    ASSERT_EQ(recorder.m_files.size(), 4u);
    EXPECT_EQ(recorder.m_files[0], path);
    std::uint32_t id = 0;
    std::vector<std::int16_t> joined;
    for (std::size_t k = 0; k < recorder.m_files.size(); ++k)
    {
        SCOPED_TRACE(recorder.m_files[k]);
        if (k > 0)
        {
            // base_<k-1>_YYYY_MM_DD_HH_MM_SS.wav
            const std::string name = std::filesystem::path(recorder.m_files[k]).filename().string();
            // The first file keeps the plain name, so the numbers in the names lag one behind:
            // file 1 is long_0_..., file 2 long_1_.... rfind with position 0 tests for the
            // beginning of the name.
            EXPECT_EQ(name.rfind("long_" + std::to_string(k - 1) + "_", 0), 0u) << name;
            // The time in the name comes from the clock, so only its length is compared.
            EXPECT_EQ(name.size(), std::string("long_0_2024_01_01_00_00_00.wav").size()) << name;
        }
        const std::string bytes = testsupport::ReadBytes(recorder.m_files[k]);
        EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8);
        const auto chunks = Chunks(bytes);
        ASSERT_EQ(chunks.size(), 6u);
        // 80 frames of 2 bytes make 160; the last file gets the remaining 250 - 240 = 10 frames,
        // 20 bytes.
        EXPECT_EQ(chunks[1].second.size(), k < 3 ? 160u : 20u);
        // Le32 reads four bytes for a two-byte sample. The two zero bytes appended keep the read
        // of the last sample inside the string, and the mask drops the sample that follows.
        for (std::size_t i = 0; i + 1 < chunks[1].second.size(); i += 2)
            joined.push_back(
                static_cast<std::int16_t>(Le32(chunks[1].second + std::string(2, '\0'), i) & 0xFFFF));
        // The last file keeps its per-channel calibration like every other.
        ASSERT_EQ(chunks[3].second.size(), 8u);
        EXPECT_EQ(LeDouble(chunks[3].second, 0), 3.0);
        const std::string& chai = chunks[4].second;
        if (k == 0)
            id = Le32(chai, 0);
        EXPECT_EQ(Le32(chai, 0), id) << "one recording id";
        EXPECT_EQ(Le32(chai, 4), k);
        // From the second file on the count includes the file itself: 160, 240, then 250 at the
        // end of the recording. The first file has 0.
        EXPECT_EQ(LeDouble(chai, 16), k == 0 ? 0.0 : (k < 3 ? 80.0 * static_cast<double>(k + 1) : 250.0));
    }
    EXPECT_EQ(joined, signal) << "the files join without a gap";
}

// The file writes go in pieces of bytes that need not hold whole frames (24-bit stereo: 6 bytes a
// frame): the frames in the "chai" chunks and the recorded count are still whole numbers.
TEST_F(WaveRecorderTest, ChainedFilesCountWholeFramesWhateverTheFrameSize)
{
    const std::string path = Path("frames.wav");
    CWaveRecorder recorder;
    recorder.m_nFileChannels = 2;
    recorder.m_nSampleRate = 44100;
    recorder.m_nBits = 24;
    recorder.m_dMaxFileSeconds = 3.0;
    ASSERT_EQ(recorder.Open(path), 1);
    const int frames = 330000;
    std::vector<float> block(2 * 4096, 0.25f);
    // 330000 frames are 80 blocks of 4096 and one of 2320, which the min() cuts to length.
    for (int done = 0; done < frames; done += 4096)
        recorder.WriteFloatBlock(block.data(), std::min(4096, frames - done), 0);
    recorder.Close();
    // Compared exactly, so a count off by a fraction of a frame fails. The 17 digits in the
    // message make such a small difference visible.
    EXPECT_EQ(recorder.m_dFramesWritten, static_cast<double>(frames))
        << std::setprecision(17) << recorder.m_dFramesWritten;
    ASSERT_EQ(recorder.m_files.size(), 3u);
    // 3 s at 44100 Hz are 132300 frames a file, so the third file holds the last 65400. As in the
    // test above the first file has 0 and the others the total up to their own end.
    const double chained[3] = {0.0, 2 * 132300.0, static_cast<double>(frames)};
    for (std::size_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(recorder.m_files[k]);
        const auto chunks = Chunks(testsupport::ReadBytes(recorder.m_files[k]));
        ASSERT_EQ(chunks.size(), 6u);
        EXPECT_EQ(chunks[1].second.size(), k < 2 ? 132300u * 6u : (frames - 2 * 132300u) * 6u);
        EXPECT_EQ(LeDouble(chunks[4].second, 16), chained[k])
            << std::setprecision(17) << LeDouble(chunks[4].second, 16);
    }
}

TEST_F(WaveRecorderTest, SampleConversions)
{
    struct Case
    {
        const char* name;
        int bits;
        bool pcm16;
        float value;
        std::string expected;
    };
    // Expected bytes are in file order, lowest first. At 8 bits the byte is the value plus 128, so
    // 0.0 gives 80 and -1.0 gives 00. Float 0.5 at 24 bits is 0.5 * 2^23 = 0x400000, thus 00 00
    // 40. PCM -1 is far less than one 8-bit step of 256 and ends at the middle, 80.
    const Case cases[] = {
        {"float 0 at 8 bits", 8, false, 0.0f, "80"},
        {"float -1 at 8 bits", 8, false, -1.0f, "00"},
        {"float 1 at 16 bits", 16, false, 1.0f, "ff 7f"},
        {"float beyond full scale saturates", 16, false, 1.5f, "ff 7f"},
        {"float below full scale saturates", 16, false, -3.0f, "00 80"},
        {"float 0.5 at 24 bits", 24, false, 0.5f, "00 00 40"},
        {"float 1 at 24 bits", 24, false, 1.0f, "ff ff 7f"},
        {"float of half a step rounds away from zero", 16, false, -1.5f / 32768.0f, "fe ff"},
        {"pcm 0x1234 at 24 bits", 24, true, 0x1234, "00 34 12"},
        {"pcm -1 at 8 bits", 8, true, -1, "80"},
        {"pcm -32768 at 8 bits", 8, true, -32768, "00"},
        {"pcm 0x4000 at 32 bits", 32, true, 0x4000, "00 00 00 40"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = Path("c.wav");
        CWaveRecorder recorder;
        recorder.m_nFileChannels = 1;
        recorder.m_nSampleRate = 8000;
        recorder.m_nBits = c.bits;
        ASSERT_EQ(recorder.Open(path), 1);
        if (c.pcm16)
        {
            // The table keeps PCM values as float, which holds any 16-bit integer exactly, so the
            // cast back loses nothing.
            const auto v = static_cast<std::int16_t>(c.value);
            recorder.WritePcm16Block(&v, 1);
        }
        else
            recorder.WriteFloatBlock(&c.value, 1, 0);
        recorder.Close();
        const auto chunks = Chunks(testsupport::ReadBytes(path));
        ASSERT_GE(chunks.size(), 2u);
        EXPECT_EQ(testsupport::Hex(chunks[1].second), c.expected);
    }
}

// An input of whole codes (a card's 8-, 16- or 24-bit samples read as code / 2^(bits-1)) recorded at
// its own or a larger width: the file holds the very codes, shifted to the file's width, down to the
// single step and up to both ends of the range.
TEST_F(WaveRecorderTest, IntegerInputKeepsEveryCodeAtItsOwnOrALargerWidth)
{
    const int widths[] = {8, 16, 24, 32};
    for (const int inBits : {8, 16, 24})
        for (const int fileBits : widths)
        {
            // A narrower file cannot hold the codes, so those pairs are left out.
            if (fileBits < inBits)
                continue;
            SCOPED_TRACE(std::to_string(inBits) + "-bit input in a " + std::to_string(fileBits) + "-bit file");
            const std::int32_t top = std::int32_t{1} << (inBits - 1);
            // Zero, the smallest steps on both sides, values in the middle and both ends. For
            // 8-bit input top is 128, which gives 42 for top / 3 and the ends 127 and -128.
            const std::vector<std::int32_t> codes = {0, 1, -1, 2, -2, 3, 100 % top, -(100 % top), top / 3,
                                                     -top / 3, top - 2, top - 1, -top + 1, -top};
            std::vector<float> signal;
            // The floats are exact: a code of up to 24 bits fits a float's significand, and
            // dividing by a power of two changes only the exponent. A difference found below
            // therefore comes from the recorder.
            for (const std::int32_t code : codes)
                signal.push_back(static_cast<float>(code / static_cast<double>(top)));
            const std::string path = Path("codes.wav");
            CWaveRecorder recorder;
            recorder.m_nFileChannels = 1;
            recorder.m_nSampleRate = 8000;
            recorder.m_nBits = fileBits;
            ASSERT_EQ(recorder.Open(path), 1);
            recorder.WriteFloatBlock(signal.data(), static_cast<int>(signal.size()), 0);
            recorder.Close();
            const auto chunks = Chunks(testsupport::ReadBytes(path));
            ASSERT_GE(chunks.size(), 2u);
            const std::string& data = chunks[1].second;
            const std::size_t width = static_cast<std::size_t>(fileBits / 8);
            ASSERT_EQ(data.size(), codes.size() * width);
            for (std::size_t i = 0; i < codes.size(); ++i)
            {
                std::uint32_t word = 0;
                for (std::size_t b = 0; b < width; ++b)
                    word |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i * width + b])) << (8 * b);
                std::int64_t stored = 0;
                // 8-bit samples are stored unsigned around 128, the wider ones as two's
                // complement.
                if (fileBits == 8)
                    stored = static_cast<std::int64_t>(word) - 128;
                else
                {
                    const std::uint32_t sign = std::uint32_t{1} << (fileBits - 1);
                    // Restores the sign: a 16-bit word 0xFFFE is 65534 - 65536 = -2. The 64-bit
                    // type is needed because 1 << 32 occurs for 32-bit files.
                    stored = static_cast<std::int64_t>(word) - ((word & sign) ? (std::int64_t{1} << fileBits) : 0);
                }
                // An 8-bit code of -2 in a 16-bit file must be stored as -2 * 256 = -512.
                EXPECT_EQ(stored, static_cast<std::int64_t>(codes[i]) << (fileBits - inBits))
                    << "input code " << codes[i];
            }
        }
}

TEST_F(WaveRecorderTest, PlanarBlockWritesOnlyEnabledChannels)
{
    const std::string path = Path("p.wav");
    CWaveRecorder recorder;
    recorder.m_nFileChannels = 2;
    recorder.m_nSourceChannels = 3;
    recorder.m_nSampleRate = 8000;
    recorder.m_nBits = 16;
    // With the middle one of three source channels off, source channels 0 and 2 become file
    // channels 0 and 1. The file's channel count has to match the number enabled.
    recorder.m_bChannelEnabled[1] = 0;
    ASSERT_EQ(recorder.Open(path), 1);
    // Channel blocks of 2 frames: channel 0 {0.5, 0.25}, channel 1 {-1, -1}, channel 2 {-0.5, -0.25}.
    const float planar[6] = {0.5f, 0.25f, -1.0f, -1.0f, -0.5f, -0.25f};
    // The last argument 1 selects planar input, where the frames of one channel lie together.
    recorder.WriteFloatBlock(planar, 2, 1);
    recorder.Close();
    CAudioFileReader reader;
    reader.Open(path);
    // The buffer below has room for 2 frames of 2 channels, so another channel count must stop the
    // test before the read.
    ASSERT_EQ(reader.m_nChannels, 2);
    float out[4];
    reader.Read(out, 2, 0);
    const float expected[4] = {0.5f, -0.5f, 0.25f, -0.25f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
}

TEST_F(WaveRecorderTest, RefusesWhatItCannotWrite)
{
    // One setting at a time is wrong while the others are valid, so each refusal has a single
    // cause. The same recorder then opens normally, which shows that the refused attempts leave
    // nothing behind that blocks it.
    CWaveRecorder recorder;
    recorder.m_nSampleRate = 8000;
    recorder.m_nBits = 16;
    recorder.m_nFileChannels = 0;
    EXPECT_EQ(recorder.Open(Path("a.wav")), 0);
    recorder.m_nFileChannels = 65;
    EXPECT_EQ(recorder.Open(Path("a.wav")), 0);
    recorder.m_nFileChannels = 1;
    recorder.m_nBits = 12;
    EXPECT_EQ(recorder.Open(Path("a.wav")), 0);
    recorder.m_nBits = 16;
    EXPECT_EQ(recorder.Open(m_home.Root().string() + "/no/such/folder/a.wav"), 0);
    EXPECT_FALSE(recorder.IsRecording());
    const std::int16_t s = 1;
    EXPECT_EQ(recorder.WritePcm16Block(&s, 1), 0);
    EXPECT_EQ(recorder.Open(Path("a.wav")), 1);
    EXPECT_EQ(recorder.Open(Path("b.wav")), 0) << "already recording";
}

// A disk that takes no more when the file is finished (the last buffered data, the size fields and
// the program's chunks): the failure is recorded, so the owner can say so.
TEST_F(WaveRecorderTest, AFileThatCannotBeFinishedIsAWriteFailure)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    CWaveRecorder recorder;
    recorder.m_nSampleRate = 8000;
    recorder.m_nBits = 16;
    recorder.m_nFileChannels = 1;
    // Opening /dev/full succeeds; writes to it fail for lack of space. That puts the error at the
    // moment the stream passes its buffer on.
    ASSERT_EQ(recorder.Open("/dev/full"), 1);
    const std::vector<std::int16_t> samples(100, 1000);
    EXPECT_EQ(recorder.WritePcm16Block(samples.data(), 100), 0);  // still in the stream's buffer
    // The write call also returns 0 when nothing is being recorded, so the state is asked for with
    // GetFailure.
    EXPECT_EQ(recorder.GetFailure(), CWaveRecorder::kFailNone);
    recorder.Close();
    EXPECT_EQ(recorder.GetFailure(), CWaveRecorder::kFailWrite);
}

// A disk that fills up while recording: the frames it took stay a complete WAVE file, sizes and
// all, as the message about the stopped recording says, for any frame size.
TEST_F(WaveRecorderTest, TheFramesADiskTookBeforeItFilledUpStayAReadableFile)
{
    constexpr int kFrames = 16000;
    // The samples start at byte 46. That leaves 19955 bytes, which neither the mono frame of 2
    // bytes nor the 3-channel frame of 6 divides.
    constexpr rlim_t kRoom = 20001;  // no whole frame of any of these sizes ends exactly there
    for (const int channels : {1, 3})
    {
        SCOPED_TRACE(channels);
        const std::string path = Path("full" + std::to_string(channels) + ".wav");
        CWaveRecorder recorder;
        recorder.m_nFileChannels = channels;
        recorder.m_nSampleRate = 8000;
        recorder.m_nBits = 16;
        std::vector<std::int16_t> samples(static_cast<std::size_t>(kFrames * channels));
        // The remainder keeps the values below 30000, inside the 16-bit range, for the 48000
        // samples of the 3-channel case.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(i % 30000);
        {
            // The limit object lives for this block, and Close is inside it, so finishing the file
            // also has to manage without more room.
            testsupport::FileSizeLimit full(kRoom);
            ASSERT_TRUE(full.Active());
            ASSERT_EQ(recorder.Open(path), 1);
            // Writing goes on after the limit is reached, as the return values are not looked at;
            // the later blocks must not damage what is already there.
            for (int f = 0; f < kFrames; f += 1000)
                recorder.WritePcm16Block(samples.data() + static_cast<std::ptrdiff_t>(f * channels), 1000);
            recorder.Close();
        }
        EXPECT_EQ(recorder.GetFailure(), CWaveRecorder::kFailWrite);
        const std::string bytes = testsupport::ReadBytes(path);
        // 12 bytes of RIFF header, 26 of "fmt " and the 4-byte id "data" come first, so the data
        // size lies at offset 42 and the samples start at 46.
        const std::uint32_t dataBytes = Le32(bytes, 42);
        const std::uint32_t frameBytes = 2u * static_cast<std::uint32_t>(channels);
        EXPECT_GT(dataBytes, 4096u) << "the samples the disk took are counted";
        EXPECT_LE(46u + dataBytes, static_cast<std::uint32_t>(kRoom));
        EXPECT_EQ(dataBytes % frameBytes, 0u) << "whole frames only";
        // The RIFF size counts the bytes after the first 8, so it is 46 - 8 = 38 plus the data.
        // The next check shows that nothing follows the data, neither part of a frame nor another
        // chunk.
        EXPECT_EQ(Le32(bytes, 4), 38u + dataBytes);
        EXPECT_EQ(bytes.size(), 46u + dataBytes);

        CAudioFileReader reader;
        reader.Open(path);
        ASSERT_EQ(reader.m_nChannels, channels);
        EXPECT_EQ(reader.m_dLength, static_cast<double>(dataBytes / frameBytes));
        std::vector<float> read(static_cast<std::size_t>(dataBytes / 2));
        reader.Read(read.data(), static_cast<int>(dataBytes / frameBytes), 0);
        // A step of 997 leaves remainder 1 when divided by 3, so the samples compared pass through
        // all three channels. Equality is exact, since a 16-bit value divided by 32768 fits a
        // float.
        for (std::size_t i = 0; i < read.size(); i += 997)
            ASSERT_EQ(read[i], static_cast<float>(samples[i]) / 32768.0f) << i;
    }
}

// A mono file saved over an existing one on a disk that fills up: the save fails and the old file
// stays as it was, with no temporary file left beside it. With room the new file replaces it.
TEST_F(WaveRecorderTest, AMonoFileThatDoesNotFitLeavesTheOldFileAlone)
{
    const std::string path = Path("old.wav");
    // The old content need not be a valid WAVE file, it is only compared byte by byte.
    const std::string old = "RIFF an old recording";
    ASSERT_TRUE(testsupport::WriteBytes(path, old));
    const std::vector<float> samples(20000, 0.5f);
    {
        testsupport::FileSizeLimit full(4096);
        ASSERT_TRUE(full.Active());
        // 20000 samples of 16 bits need 40000 bytes, far over the limit of 4096. This function
        // returns 0 for success and -1 for failure, while the recorder's Open returns 1 for
        // success.
        EXPECT_EQ(WriteMonoWaveFile(path, samples.data(), 20000, 8000, 16), -1);
    }
    EXPECT_TRUE(testsupport::ReadBytes(path) == old) << "the old file was changed";
    int entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(m_home.File("x").parent_path()))
        ++entries;
    // The one entry is old.wav itself; a second would be a leftover of the failed save.
    EXPECT_EQ(entries, 1);
    ASSERT_EQ(WriteMonoWaveFile(path, samples.data(), 20000, 8000, 16), 0);
    EXPECT_EQ(Le32(testsupport::ReadBytes(path), 42), 40000u);  // the data chunk's size
}

}  // namespace
