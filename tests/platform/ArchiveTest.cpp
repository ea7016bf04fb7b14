/*
 * Checks the byte format that CArchive writes and reads, by comparing stored bytes with hex
 * literals or hand-built vectors and by loading them back. Primitives and string forms are tried
 * on archives in memory. The ArchiveSource tests repeat their checks over four kinds of input
 * through LoadSource, which owns the file or pipe, the archive reading it and the thread feeding
 * it. StoreRecord and LoadRecord are a matching pair, used for the truncation and file tests, and
 * must keep the same field order. Failures are compared by cause through CauseOf, so a test tells
 * a short input from a malformed one.
 */
#include "platform/Archive.h"

#include "tests/support/ArchiveBytes.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using platform::ArchiveCause;
using platform::ArchiveError;
using testsupport::AsString;
using testsupport::FromHex;
using testsupport::Hex;

namespace
{

std::string HexOf(const std::vector<std::uint8_t>& bytes)
{
    return Hex(AsString(bytes));
}

// Runs the action and returns the cause it raised; fails the test when it raised nothing.
ArchiveCause CauseOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const ArchiveError& error)
    {
        return error.Cause();
    }
    ADD_FAILURE() << "no ArchiveError";
    return ArchiveCause::Malformed;
}

// Where a loading archive reads from: its size is known (memory, regular file) or not (a pipe).
enum class SourceKind
{
    Memory,
    TakenOver,  // the bytes handed to the archive, not copied
    RegularFile,
    Pipe
};

// GoogleTest appends this text to the names of the parameterized tests, so each result must be
// unique and made of characters it accepts, such as letters and digits. A new SourceKind needs its
// own case here, or two kinds could both be called Unknown.
std::string SourceName(const testing::TestParamInfo<SourceKind>& info)
{
    switch (info.param)
    {
        case SourceKind::Memory:
            return "Memory";
        case SourceKind::TakenOver:
            return "TakenOver";
        case SourceKind::RegularFile:
            return "RegularFile";
        case SourceKind::Pipe:
            return "Pipe";
    }
    return "Unknown";
}

// Deleter for unique_ptr, which skips it when the pointer is null, so the kinds that use no file
// never reach fclose. Closing a tmpfile stream also removes the temporary file.
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A loading archive over the given bytes, held in the chosen kind of source.
class LoadSource
{
public:
    LoadSource(SourceKind kind, const std::vector<std::uint8_t>& bytes)
    {
        if (kind == SourceKind::Memory)
        {
            m_archive = std::make_unique<CArchive>(bytes);
            return;
        }
        if (kind == SourceKind::TakenOver)
        {
            // The temporary string is an rvalue, which selects the constructor that takes the
            // bytes over, while the Memory case above passes a const vector.
            m_archive = std::make_unique<CArchive>(std::string(bytes.begin(), bytes.end()));
            return;
        }
        if (kind == SourceKind::RegularFile)
        {
            m_file.reset(std::tmpfile());
            if (!bytes.empty())
                std::fwrite(bytes.data(), 1, bytes.size(), m_file.get());
            // Writing left the position at the end. Rewinding flushes the written bytes and puts
            // the archive's first read at offset 0.
            std::rewind(m_file.get());
        }
        else
        {
            // A thread writes the bytes, as a producer at the other end of a pipe would: a large
            // record does not fit in the pipe's buffer.
            int fds[2];
            EXPECT_EQ(pipe(fds), 0);
            // The lambda holds its own copy of the bytes, because the thread can outlive the
            // constructor's argument, which several tests pass as a temporary.
            m_writer = std::thread(
                [fd = fds[1], data = bytes]
                {
                    std::size_t done = 0;
                    while (done < data.size())
                    {
                        const ssize_t put = write(fd, data.data() + done, data.size() - done);
                        if (put <= 0)
                            break;
                        // write may accept only part of the request, so the loop goes on from the
                        // first byte not yet taken.
                        done += static_cast<std::size_t>(put);
                    }
                    // Closing the write end is what gives the reader its end of file. Without it a
                    // read past the last byte would block forever instead of failing, and so would
                    // the draining loop in the destructor.
                    close(fd);
                });
            m_file.reset(fdopen(fds[0], "rb"));
        }
        m_archive = std::make_unique<CArchive>(m_file.get(), CArchive::Mode::Load);
    }

    // A test that stopped reading early drains the pipe, so that the writer can finish.
    ~LoadSource()
    {
        if (!m_writer.joinable())
            return;
        // The loop ends once the writer has closed its end. Joining without draining could
        // deadlock with the writer blocked on a full pipe, and destroying a thread that is still
        // joinable would terminate the program.
        char sink[4096];
        while (std::fread(sink, 1, sizeof sink, m_file.get()) > 0)
        {
        }
        m_writer.join();
    }

    LoadSource(const LoadSource&) = delete;
    LoadSource& operator=(const LoadSource&) = delete;

    CArchive& Archive() { return *m_archive; }

private:
    // Members are destroyed in reverse order, so the archive goes before the stream it borrows.
    // Keep m_file declared ahead of m_archive.
    std::unique_ptr<std::FILE, FileCloser> m_file;
    std::unique_ptr<CArchive> m_archive;
    std::thread m_writer;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Byte forms of the primitives

struct PrimitiveCase
{
    const char* name;
    std::function<void(CArchive&)> store;
    std::function<bool(CArchive&)> loadsBack;  // loads one value and compares it with the stored one
    // Compared as text with the output of HexOf, so it must be lower case with single spaces
    // between bytes.
    const char* hex;
};

// T fixes the width that is stored, which is why the callers name it explicitly instead of letting
// a literal decide. The load is compared with memcmp because == would treat -0.0 and 0.0 as equal
// and miss a lost sign bit.
template <class T>
PrimitiveCase Primitive(const char* name, T value, const char* hex)
{
    return {name, [value](CArchive& ar) { ar << value; },
            [value](CArchive& ar)
            {
                T loaded{};
                ar >> loaded;
                return std::memcmp(&loaded, &value, sizeof(T)) == 0;
            },
            hex};
}

TEST(ArchivePrimitives, StoreTheLittleEndianGoldenBytesAndLoadThemBack)
{
    const PrimitiveCase cases[] = {
        Primitive<std::int8_t>("int8 -2", -2, "fe"),
        Primitive<std::int8_t>("int8 min", -128, "80"),
        Primitive<std::uint8_t>("uint8", 0xAB, "ab"),
        Primitive<std::int16_t>("int16 -2", -2, "fe ff"),
        Primitive<std::int16_t>("int16 0x1234", 0x1234, "34 12"),
        Primitive<std::uint16_t>("uint16", 0xBEEF, "ef be"),
        Primitive<std::int32_t>("int32 -123456789", -123456789, "eb 32 a4 f8"),
        Primitive<std::int32_t>("int32 121929", 121929, "49 dc 01 00"),
        Primitive<std::uint32_t>("uint32", 0xDEADBEEFu, "ef be ad de"),
        Primitive<float>("float 1.5", 1.5f, "00 00 c0 3f"),
        Primitive<float>("float -0.1", -0.1f, "cd cc cc bd"),
        Primitive<double>("double 2.5", 2.5, "00 00 00 00 00 00 04 40"),
        Primitive<double>("double -1/3", -1.0 / 3.0, "55 55 55 55 55 55 d5 bf"),
        Primitive<double>("double -0", -0.0, "00 00 00 00 00 00 00 80"),
        Primitive<double>("double inf", std::numeric_limits<double>::infinity(), "00 00 00 00 00 00 f0 7f"),
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CArchive out;
        EXPECT_TRUE(out.IsStoring());
        c.store(out);
        EXPECT_EQ(HexOf(out.Buffer()), c.hex);

        CArchive in(FromHex(c.hex));
        EXPECT_TRUE(in.IsLoading());
        EXPECT_TRUE(c.loadsBack(in));
        // The second load from the same archive must find nothing left, which proves that the
        // first one consumed exactly the bytes of the value.
        EXPECT_EQ(CauseOf([&] { c.loadsBack(in); }), ArchiveCause::EndOfFile);
    }
}

// ---------------------------------------------------------------------------------------------
// The string form

struct StringLengthCase
{
    std::size_t length;
    const char* prefix;
};

// Lengths up to 254 take one byte. From 255 on, ff announces a 16-bit length, and ff ff ff a
// 32-bit one. The 16-bit form stops at 65533 because ff fe ff already marks a wide string, so
// 65534 becomes ff ff ff fe ff 00 00. The cases sit on both sides of each switch; 70000 is
// 0x11170, stored as 70 11 01 00.
TEST(ArchiveStrings, LengthPrefixFollowsTheStoredForm)
{
    const StringLengthCase cases[] = {
        {0, "00"},
        {1, "01"},
        {254, "fe"},
        {255, "ff ff 00"},
        {256, "ff 00 01"},
        {65533, "ff fd ff"},
        {65534, "ff ff ff fe ff 00 00"},
        {65535, "ff ff ff ff ff 00 00"},
        {70000, "ff ff ff 70 11 01 00"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        // A repeating alphabet rather than one letter, so that a body shifted by a byte or two
        // does not compare equal.
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>('a' + i % 26);
        CArchive out;
        out << text;
        const std::vector<std::uint8_t> prefix = FromHex(c.prefix);
        ASSERT_EQ(out.Buffer().size(), prefix.size() + c.length);
        EXPECT_EQ(Hex(AsString(out.Buffer()).substr(0, prefix.size())), c.prefix);
        EXPECT_EQ(AsString(out.Buffer()).substr(prefix.size()), text);  // no terminator

        CArchive in(out.Buffer());
        std::string loaded = "old";
        in >> loaded;
        EXPECT_EQ(loaded, text);
        EXPECT_EQ(CauseOf([&] { in >> loaded; }), ArchiveCause::EndOfFile);
    }
}

TEST(ArchiveStrings, Utf8IsStoredAsItsBytes)
{
    CArchive out;
    out << std::string("H\xC3\xA9") << "";
    // The prefix counts bytes, not characters: H and e acute are two characters but three bytes,
    // hence 03.
    EXPECT_EQ(HexOf(out.Buffer()), "03 48 c3 a9 00");
}

struct LoadStringCase
{
    const char* name;
    const char* hex;
    std::string expected;
};

// A narrow body that is valid UTF-8 is kept, and otherwise its bytes are read as Windows-1252: c3
// a9 stays as it is, while a lone e9 becomes c3 a9. After the marker ff fe ff comes a second
// length in the same one, two or four byte scheme, counting UTF-16 units. The pair d83d de00 joins
// to U+1F600, and an unpaired surrogate turns into U+FFFD without swallowing the letter after it.
TEST(ArchiveStrings, WideAndWindows1252FormsLoadAsUtf8)
{
    // Wide marker, then ff and the 16-bit length 00 01, which is 256 units; the loop adds that
    // many letters x. The string must outlive the cases array, which keeps only its c_str pointer.
    std::string wide256Hex = "ff fe ff ff 00 01";
    for (int i = 0; i < 256; ++i)
        wide256Hex += " 78 00";
    const LoadStringCase cases[] = {
        {"narrow UTF-8 kept", "02 c3 a9", "\xC3\xA9"},
        {"Windows-1252 euro, e acute, Y diaeresis", "03 80 e9 9f", "\xE2\x82\xAC\xC3\xA9\xC5\xB8"},
        {"Windows-1252 after ASCII", "04 4d e4 72 7a", "M\xC3\xA4rz"},
        {"wide empty", "ff fe ff 00", ""},
        {"wide BMP", "ff fe ff 02 48 00 e9 00", "H\xC3\xA9"},
        {"wide euro", "ff fe ff 01 ac 20", "\xE2\x82\xAC"},
        {"wide surrogate pair", "ff fe ff 02 3d d8 00 de", "\xF0\x9F\x98\x80"},
        {"wide lone high at end", "ff fe ff 01 3d d8", "\xEF\xBF\xBD"},
        {"wide high before a letter", "ff fe ff 02 3d d8 41 00",
         "\xEF\xBF\xBD"
         "A"},
        {"wide lone low", "ff fe ff 02 00 de 41 00",
         "\xEF\xBF\xBD"
         "A"},
        {"wide 16-bit length", wide256Hex.c_str(), std::string(256, 'x')},
        {"wide 32-bit length", "ff fe ff ff ff ff 01 00 00 00 5a 00", "Z"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CArchive in(FromHex(c.hex));
        std::string loaded = "old";
        in >> loaded;
        EXPECT_EQ(loaded, c.expected);
        std::uint8_t extra;
        EXPECT_EQ(CauseOf([&] { in >> extra; }), ArchiveCause::EndOfFile) << "string consumed too few bytes";
    }
}

struct BadStringCase
{
    const char* name;
    const char* hex;
    ArchiveCause cause;
};

// EndOfFile means that the form is legal but bytes are lacking: ff 05 has one of two length bytes,
// and the wide case has three of the four bytes that two units need. Malformed means that no
// further bytes could help, as with a second wide marker or the 32-bit length ffffffff.
TEST(ArchiveStrings, MalformedOrShortFormsRaiseTheArchiveError)
{
    const BadStringCase cases[] = {
        {"empty stream", "", ArchiveCause::EndOfFile},
        {"short body", "03 41 42", ArchiveCause::EndOfFile},
        {"short 16-bit length", "ff 05", ArchiveCause::EndOfFile},
        {"short 32-bit length", "ff ff ff 00 00 01", ArchiveCause::EndOfFile},
        {"repeated wide marker", "ff fe ff ff fe ff 00", ArchiveCause::Malformed},
        {"64-bit length marker", "ff ff ff ff ff ff ff 00 00 00 00 00 00 00 00", ArchiveCause::Malformed},
        {"wide odd byte short", "ff fe ff 02 48 00 e9", ArchiveCause::EndOfFile},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CArchive in(FromHex(c.hex));
        std::string loaded = "old";
        EXPECT_EQ(CauseOf([&] { in >> loaded; }), c.cause);
        // A failed load leaves the target untouched, even when part of the body was there, as in
        // 03 41 42.
        EXPECT_EQ(loaded, "old");
    }
}

// ---------------------------------------------------------------------------------------------
// Untrusted lengths and counts, over every kind of source

class ArchiveSource : public testing::TestWithParam<SourceKind>
{
};

INSTANTIATE_TEST_SUITE_P(Kinds, ArchiveSource,
                         testing::Values(SourceKind::Memory, SourceKind::TakenOver, SourceKind::RegularFile,
                                         SourceKind::Pipe),
                         SourceName);

namespace
{

// A small record as a settings class would store it.
void StoreRecord(CArchive& ar)
{
    ar << std::int32_t{121929} << std::string("ab") << 2.5 << std::uint16_t{7};
    const std::int16_t values[] = {-1, 300};
    ar.WriteArray<std::int16_t>(values);
    ar << std::string(300, 'z') << 1.25f << std::int8_t{-3};
}

// Must read in the order and with the types of StoreRecord. The expectations come after the last
// read, so on a truncated record the exception leaves first and no value comparison adds failures
// of its own. The 10 is an upper limit for the count, not the expected count.
void LoadRecord(CArchive& ar)
{
    std::int32_t signature = 0;
    std::string name, longText;
    double value = 0;
    std::uint16_t small = 0;
    float f = 0;
    std::int8_t tiny = 0;
    ar >> signature >> name >> value >> small;
    const std::vector<std::int16_t> values = ar.ReadArray<std::int16_t>(10);
    ar >> longText >> f >> tiny;
    EXPECT_EQ(signature, 121929);
    EXPECT_EQ(name, "ab");
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(small, 7);
    EXPECT_EQ(values, (std::vector<std::int16_t>{-1, 300}));
    EXPECT_EQ(longText, std::string(300, 'z'));
    EXPECT_EQ(f, 1.25f);
    EXPECT_EQ(tiny, -3);
}

}  // namespace

// Floats come back bit for bit (infinities, NaN payloads, subnormals, negative zero), also from an odd
// offset, and a count beyond what remains fails before anything is sized.
TEST_P(ArchiveSource, FloatsLoadBitForBitFromAnyOffset)
{
    const std::vector<std::uint32_t> bits = {0x3f800000u, 0x7f800000u, 0xff800000u, 0x7fc12345u,
                                             0x00000001u, 0x807fffffu, 0x80000000u, 0x4d3c614eu};
    std::vector<float> values;
    for (std::uint32_t b : bits)
        values.push_back(std::bit_cast<float>(b));
    CArchive out;
    // One leading byte puts the floats at offset 1, so they are not aligned for a direct float
    // access. The byte after them shows that ReadFloats stopped at the right place.
    out << std::int8_t{5};
    out.WriteFloats(values);
    out << std::int8_t{-7};
    const std::vector<std::uint8_t> stored = out.Buffer();
    {
        LoadSource source(GetParam(), stored);
        std::int8_t head = 0;
        std::int8_t tail = 0;
        source.Archive() >> head;
        const std::vector<float> loaded = source.Archive().ReadFloats(values.size());
        source.Archive() >> tail;
        EXPECT_EQ(head, 5);
        EXPECT_EQ(tail, -7);
        ASSERT_EQ(loaded.size(), bits.size());
        // Compared as integers, since a NaN is not equal to itself.
        for (std::size_t i = 0; i < bits.size(); ++i)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(loaded[i]), bits[i]) << i;
    }
    LoadSource source(GetParam(), stored);
    std::int8_t head = 0;
    source.Archive() >> head;
    // After the head, 33 bytes remain: eight floats and the tail. Nine floats would need 36.
    EXPECT_THROW(source.Archive().ReadFloats(values.size() + 1), platform::ArchiveError);
}

TEST_P(ArchiveSource, EveryTruncationOfARecordRaisesEndOfFile)
{
    CArchive out;
    StoreRecord(out);
    const std::vector<std::uint8_t> full = out.Buffer();
    {
        LoadSource whole(GetParam(), full);
        LoadRecord(whole.Archive());
    }
    // Stops one byte short of the full record, so each length from 0 to 332 has to fail, including
    // cuts inside a length prefix, a count or a number.
    for (std::size_t size = 0; size < full.size(); ++size)
    {
        SCOPED_TRACE(size);
        LoadSource cut(GetParam(), std::vector<std::uint8_t>(full.begin(), full.begin() + size));
        EXPECT_EQ(CauseOf([&] { LoadRecord(cut.Archive()); }), ArchiveCause::EndOfFile);
    }
}

// The prefixes claim far more than the few bytes that follow. 0xfffffffe is the largest 32-bit
// length taken as a length, so it ends in EndOfFile and not Malformed. In the wide case it counts
// two-byte units, whose size in bytes no longer fits in 32 bits.
TEST_P(ArchiveSource, LyingStringLengthsAllocateNothingAndFail)
{
    struct Case
    {
        const char* name;
        const char* hex;
        ArchiveCause cause;
    };
    const Case cases[] = {
        {"32-bit length 0x7fffffff", "ff ff ff ff ff ff 7f 41 42", ArchiveCause::EndOfFile},
        {"32-bit length 0xfffffffe", "ff ff ff fe ff ff ff 41", ArchiveCause::EndOfFile},
        {"wide 32-bit length 0xfffffffe", "ff fe ff ff ff ff fe ff ff ff 41 00", ArchiveCause::EndOfFile},
        {"16-bit length 0xfffd", "ff fd ff 41", ArchiveCause::EndOfFile},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadSource source(GetParam(), FromHex(c.hex));
        std::string loaded;
        EXPECT_EQ(CauseOf([&] { source.Archive() >> loaded; }), c.cause);
    }
}

// The count is a signed 32-bit number, and its range is checked before the remaining bytes: 0b is
// 11, above the limit of 10, and gives Malformed although no elements follow. With the largest
// possible limit, int32 min is still refused, so the sign needs a check of its own. A count of
// 0x7fffffff passes both and then runs out of data; read as strings, the four zero bytes are four
// empty ones before the end.
TEST_P(ArchiveSource, CountsAreCheckedAgainstTheLimitBeforeAllocating)
{
    struct Case
    {
        const char* name;
        const char* hex;
        std::size_t limit;
        ArchiveCause cause;
    };
    const Case cases[] = {
        {"above the limit", "0b 00 00 00", 10, ArchiveCause::Malformed},
        {"negative", "ff ff ff ff", 10, ArchiveCause::Malformed},
        {"int32 min", "00 00 00 80", std::numeric_limits<std::size_t>::max(), ArchiveCause::Malformed},
        {"huge within a huge limit", "ff ff ff 7f 00 00 00 00", std::numeric_limits<std::size_t>::max(),
         ArchiveCause::EndOfFile},
        {"short count", "05 00", 10, ArchiveCause::EndOfFile},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadSource doubles(GetParam(), FromHex(c.hex));
        EXPECT_EQ(CauseOf([&] { doubles.Archive().ReadArray<double>(c.limit); }), c.cause);
        LoadSource strings(GetParam(), FromHex(c.hex));
        EXPECT_EQ(CauseOf([&] { strings.Archive().ReadArray<std::string>(c.limit); }), c.cause);
    }
}

TEST_P(ArchiveSource, CountAtTheLimitIsAccepted)
{
    CArchive out;
    const double values[] = {1.0, -2.0, 0.5};
    out.WriteArray<double>(values);
    // Four bytes in hex with three spaces between them make 11 characters.
    EXPECT_EQ(HexOf(out.Buffer()).substr(0, 11), "03 00 00 00");
    LoadSource source(GetParam(), out.Buffer());
    EXPECT_EQ(source.Archive().ReadArray<double>(3), (std::vector<double>{1.0, -2.0, 0.5}));
}

TEST_P(ArchiveSource, RawReadOfMoreThanRemainsThrows)
{
    LoadSource source(GetParam(), FromHex("01 02 03"));
    std::uint8_t two[2] = {};
    source.Archive().Read(two);
    EXPECT_EQ(two[0], 1);
    EXPECT_EQ(two[1], 2);
    // One byte is left and two are asked for; the read must fail rather than return a partial
    // result.
    EXPECT_EQ(CauseOf([&] { source.Archive().Read(two); }), ArchiveCause::EndOfFile);
}

namespace
{

// Floats of every kind of bit pattern: the special values first (NaNs with payloads and signs, a
// signalling NaN, infinities, denormals, negative zero, the extremes), then random patterns.
std::vector<float> CurveOfEveryBitPattern(std::size_t count, unsigned seed)
{
    const std::uint32_t special[] = {0x7fc00000u, 0xffc00001u, 0x7fa00001u, 0x7f800001u, 0x7f800000u,
                                     0xff800000u, 0x00000001u, 0x807fffffu, 0x00400000u, 0x80000000u,
                                     0x00000000u, 0x7f7fffffu, 0xff7fffffu, 0x00800000u, 0x3f800000u};
    std::mt19937 random(seed);
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] =
            std::bit_cast<float>(i < std::size(special) ? special[i] : static_cast<std::uint32_t>(random()));
    return values;
}

// The stored form written out by hand: each value's bits, least significant byte first.
void AppendLittleEndian(std::vector<std::uint8_t>& bytes, std::span<const float> values)
{
    for (const float value : values)
    {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

// Compares memory because NaN values never compare equal with ==. The empty case is split off
// since data() may then be null, which memcmp does not allow.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

}  // namespace

// Curves of a big workspace: lengths around the piece in which a source of unknown size is read
// (16384 floats) and a million floats, with and without a count, come back bit for bit.
TEST_P(ArchiveSource, LargeCurvesOfEveryBitPatternRoundTripByteForByte)
{
    const std::size_t lengths[] = {0, 1, 3, 16383, 16384, 16385, 1000003};
    std::vector<std::vector<float>> curves;
    CArchive out;
    std::vector<std::uint8_t> expected;
    for (const std::size_t length : lengths)
    {
        curves.push_back(CurveOfEveryBitPattern(length, static_cast<unsigned>(length)));
        out.WriteFloats(curves.back());
        AppendLittleEndian(expected, curves.back());
        out.WriteArray<float>(curves.back());
        // The count that WriteArray puts before the values, as four bytes: 1000003 is 0xf4243 and
        // gives 43 42 0f 00.
        for (int shift = 0; shift < 32; shift += 8)
            expected.push_back(static_cast<std::uint8_t>(length >> shift));
        AppendLittleEndian(expected, curves.back());
    }
    ASSERT_TRUE(out.Buffer() == expected);

    // One source serves the whole sequence, so a read that takes too much or too little also
    // spoils the curves after it. The final read of one float confirms that nothing is left over.
    LoadSource source(GetParam(), out.Buffer());
    for (std::size_t k = 0; k < std::size(lengths); ++k)
    {
        SCOPED_TRACE(lengths[k]);
        EXPECT_TRUE(SameBits(source.Archive().ReadFloats(lengths[k]), curves[k]));
        EXPECT_TRUE(SameBits(source.Archive().ReadArray<float>(lengths[k]), curves[k]));
    }
    EXPECT_EQ(CauseOf([&] { source.Archive().ReadFloats(1); }), ArchiveCause::EndOfFile);
}

// A curve cut anywhere in its last value, or a count larger than the floats that follow, fails
// instead of returning a short curve.
TEST_P(ArchiveSource, CutCurvesRaiseEndOfFile)
{
    // 20000 floats exceed one piece of 16384, so the cuts of 1 to 4 bytes fall in the second
    // piece, while the cut of 40000 leaves 10000 floats and ends within the first.
    const std::vector<float> curve = CurveOfEveryBitPattern(20000, 7);
    CArchive out;
    out.WriteArray<float>(curve);
    const std::vector<std::uint8_t>& full = out.Buffer();
    for (const std::size_t cut :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4}, std::size_t{40000}})
    {
        SCOPED_TRACE(cut);
        const std::vector<std::uint8_t> bytes(full.begin(), full.end() - static_cast<std::ptrdiff_t>(cut));
        LoadSource counted(GetParam(), bytes);
        EXPECT_EQ(CauseOf([&] { counted.Archive().ReadArray<float>(curve.size()); }),
                  ArchiveCause::EndOfFile);
        // Skips the four count bytes, because ReadFloats expects bare values.
        LoadSource bare(GetParam(), std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end()));
        EXPECT_EQ(CauseOf([&] { bare.Archive().ReadFloats(curve.size()); }), ArchiveCause::EndOfFile);
    }
}

// ---------------------------------------------------------------------------------------------
// Files

class ArchiveFile : public testsupport::TempHomeTest
{
};

TEST_F(ArchiveFile, StoredFileHoldsTheMemoryBytesAndLoadsBack)
{
    CArchive memory;
    StoreRecord(memory);

    const auto path = m_home.File("record.bin");
    std::filesystem::create_directories(path.parent_path());
    {
        CArchive out(path, CArchive::Mode::Store);
        EXPECT_TRUE(out.IsStoring());
        StoreRecord(out);
        // Closed explicitly so that buffered bytes reach the file, and a failure to write them is
        // raised here, before the file is read back.
        out.Close();
    }
    EXPECT_EQ(testsupport::ReadBytes(path), AsString(memory.Buffer()));

    CArchive in(path, CArchive::Mode::Load);
    LoadRecord(in);
    std::uint8_t extra;
    EXPECT_EQ(CauseOf([&] { in >> extra; }), ArchiveCause::EndOfFile);
}

// The archive starts at offset 3, behind HDR, both when storing and when loading. Rewinding and
// reading through the same stream after the first archive is gone works only if that archive left
// it open; the unique_ptr remains the one that closes it.
TEST_F(ArchiveFile, BorrowedFileStoresAtItsPositionAndStaysOpen)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
    std::fputs("HDR", file.get());
    {
        CArchive out(file.get(), CArchive::Mode::Store);
        out << std::int32_t{1} << std::string("x");
        out.Close();
    }
    std::rewind(file.get());
    char header[3];
    ASSERT_EQ(std::fread(header, 1, 3, file.get()), 3u);
    CArchive in(file.get(), CArchive::Mode::Load);
    std::int32_t one = 0;
    std::string x;
    in >> one >> x;
    EXPECT_EQ(one, 1);
    EXPECT_EQ(x, "x");
}

TEST_F(ArchiveFile, MissingFileRaisesOpenFailed)
{
    EXPECT_EQ(CauseOf([&] { CArchive in(m_home.File("absent.bin"), CArchive::Mode::Load); }),
              ArchiveCause::OpenFailed);
}

// On Linux, writes to /dev/full fail as if no space were left. Both Write and Close stay inside
// the action, because the error may come from either. When Write throws, the archive is destroyed
// during unwinding, so its destructor must not throw as well.
TEST_F(ArchiveFile, FullDiskIsReportedNotSwallowed)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // A few bytes sit in the buffer until Close; a large block fails while it is written.
    for (const std::size_t size : {std::size_t{10}, std::size_t{1} << 20})
    {
        SCOPED_TRACE(size);
        EXPECT_EQ(CauseOf(
                      [&]
                      {
                          CArchive out(std::filesystem::path("/dev/full"), CArchive::Mode::Store);
                          out.Write(std::vector<std::uint8_t>(size, 0x55));
                          out.Close();
                      }),
                  ArchiveCause::WriteFailed);
    }
}

// The constructor fixes the direction: given bytes, the archive loads; given nothing, it stores to
// memory. Using the opposite operator is expected to raise std::logic_error, so these checks use
// EXPECT_THROW and not CauseOf.
TEST(ArchiveModes, StoringIntoALoadingArchiveIsAProgrammingError)
{
    CArchive in(FromHex("00"));
    EXPECT_THROW(in << std::int32_t{1}, std::logic_error);
    CArchive out;
    std::int32_t value;
    EXPECT_THROW(out >> value, std::logic_error);
}
