/*
 * Stores and loads numbers, strings, raw blocks and float arrays in a little-endian binary form,
 * over a stdio file or a memory buffer. An archive works in one direction, fixed at construction;
 * storing funnels into WriteRaw and loading into ReadRaw, except that float arrays in memory are
 * decoded in place. Both check the mode and that Close() has not run. Where the number of bytes
 * left is known, a length is checked against it before storage is allocated; otherwise data is
 * read in pieces. Bad data and failed input or output raise ArchiveError, while misuse of the mode
 * raises std::logic_error.
 */
#include "platform/Archive.h"

#include "platform/ByteOrder.h"

#include "platform/Text.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace platform
{
namespace
{

// The return after the switch serves a value outside the listed causes; having no default case
// lets the compiler warn when a new cause is left out.
std::string DefaultMessage(ArchiveCause cause)
{
    switch (cause)
    {
        case ArchiveCause::Malformed:
            return "archive: malformed data";
        case ArchiveCause::EndOfFile:
            return "archive: unexpected end of file";
        case ArchiveCause::BadIndex:
            return "archive: unsupported record";
        case ArchiveCause::WriteFailed:
            return "archive: write failed";
        case ArchiveCause::OpenFailed:
            return "archive: cannot open file";
    }
    return "archive: error";
}

}  // namespace

// An empty message selects the standard text of the cause, so a throw needs a message only when it
// has more to tell.
ArchiveError::ArchiveError(ArchiveCause cause, std::string message)
    : m_cause(cause), m_message(message.empty() ? DefaultMessage(cause) : std::move(message))
{
}

}  // namespace platform

using platform::ArchiveCause;
using platform::ArchiveError;

namespace
{

// String length markers of the stored form.
constexpr std::uint8_t kLongLengthByte = 0xFF;
// These two 16-bit values follow the 0xFF byte and are not lengths themselves, so a 16-bit length
// can be at most 0xFFFD.
constexpr std::uint16_t kWideMarker = 0xFFFE;
constexpr std::uint16_t kLength32Marker = 0xFFFF;
constexpr std::uint32_t kLength64Marker = 0xFFFFFFFF;

// UTF-16LE code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    // A trailing odd byte is dropped by the division.
    const std::size_t units = bytes.size() / 2;
    const auto unit = [&](std::size_t i)
    {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    };
    for (std::size_t i = 0; i < units; ++i)
    {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units)
        {
            const char16_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600.
                platform::AppendUtf8(text, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                // The low half has been used here; without this step the loop would meet it again
                // and add a U+FFFD.
                ++i;
                continue;
            }
        }
        // Reached by a low surrogate on its own, or by a high one at the end or before a unit that
        // is not a low one. Only this unit is replaced; the following one is decoded by itself.
        if (u >= 0xD800 && u <= 0xDFFF)
            platform::AppendUtf8(text, 0xFFFD);
        else
            platform::AppendUtf8(text, u);
    }
    return text;
}

}  // namespace

void CArchive::FileCloser::operator()(std::FILE* file) const
{
    if (file)
        std::fclose(file);
}

// Storing without a file: the bytes collect in m_memory.
CArchive::CArchive() : m_mode(Mode::Store) {}

// The bytes are copied and m_source views the copy, so the caller's buffer need not outlive the
// constructor.
CArchive::CArchive(std::span<const std::uint8_t> bytes)
    : m_mode(Mode::Load), m_memory(bytes.begin(), bytes.end()), m_source(m_memory)
{
}

// Takes over the string instead of copying it into m_memory; m_source views m_ownedSource, and so
// must be set after the move.
CArchive::CArchive(std::string&& bytes)
    : m_mode(Mode::Load),
      m_ownedSource(std::move(bytes)),
      m_source(reinterpret_cast<const std::uint8_t*>(m_ownedSource.data()), m_ownedSource.size())
{
}

// Works on a file the caller keeps: m_ownedFile stays empty, so Close() flushes it but does not
// close it. Reading starts at the file's current position.
CArchive::CArchive(std::FILE* file, Mode mode) : m_mode(mode), m_file(file)
{
    if (!file)
        throw ArchiveError(ArchiveCause::OpenFailed);
    if (mode == Mode::Load)
    {
        struct stat info = {};
        // Only a regular file has a size to rely on. For a pipe, for example, m_fileRemaining
        // stays unset, which the readers take as "unknown".
        if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode))
        {
            const long position = std::ftell(file);
            if (position >= 0)
            {
                const auto size = static_cast<std::uint64_t>(info.st_size);
                const auto pos = static_cast<std::uint64_t>(position);
                // Counts from the current position: size 100 at position 30 leaves 70. A position
                // beyond the end gives 0, where the unsigned subtraction would wrap to a huge
                // value.
                m_fileRemaining = size > pos ? size - pos : 0;
            }
        }
    }
}

// Opens and owns the file. Storing uses "wb", which empties an existing file at once, before
// anything is written.
CArchive::CArchive(const std::filesystem::path& path, Mode mode)
    : m_mode(mode), m_ownedFile(std::fopen(path.c_str(), mode == Mode::Store ? "wb" : "rb"))
{
    if (!m_ownedFile)
        throw ArchiveError(ArchiveCause::OpenFailed,
                           "archive: cannot open " + path.string() + ": " + std::strerror(errno));
    m_file = m_ownedFile.get();
    if (mode == Mode::Load)
    {
        struct stat info = {};
        if (fstat(fileno(m_file), &info) == 0 && S_ISREG(info.st_mode))
            m_fileRemaining = static_cast<std::uint64_t>(info.st_size);
    }
}

// A destructor should not throw, so the result of this flush is dropped. Code that must know
// whether the data went out calls Flush() or Close() first.
CArchive::~CArchive()
{
    if (m_file && !m_closed && m_mode == Mode::Store)
        std::fflush(m_file);
}

// Does nothing for a memory archive, a loading one or one already closed. The ferror test also
// catches an earlier write error that the flush itself would not report.
void CArchive::Flush()
{
    if (!m_file || m_closed || m_mode != Mode::Store)
        return;
    if (std::fflush(m_file) != 0 || std::ferror(m_file))
        throw ArchiveError(ArchiveCause::WriteFailed,
                           std::string("archive: write failed: ") + std::strerror(errno));
}

void CArchive::Close()
{
    if (m_closed)
        return;
    // Set before anything can fail, so a second call returns quietly even if the first one threw.
    m_closed = true;
    if (!m_file)
        return;
    bool failed = false;
    int error = 0;
    if (m_mode == Mode::Store && (std::fflush(m_file) != 0 || std::ferror(m_file)))
    {
        failed = true;
        // Kept now because the fclose below may change errno; the first failure is the one
        // reported.
        error = errno;
    }
    if (m_ownedFile)
    {
        // release() gives up ownership before the close, so the file is not closed a second time
        // by its owner. The fclose comes first in the condition and therefore runs in both modes,
        // but its failure counts only when storing, where buffered data may be lost.
        if (std::fclose(m_ownedFile.release()) != 0 && m_mode == Mode::Store && !failed)
        {
            failed = true;
            error = errno;
        }
    }
    m_file = nullptr;
    if (failed)
        throw ArchiveError(ArchiveCause::WriteFailed,
                           std::string("archive: write failed: ") + std::strerror(error));
}

// A wrong direction or use after Close() is a mistake in the calling code, not in the data, hence
// logic_error and not ArchiveError.
void CArchive::RequireMode(Mode mode) const
{
    if (m_mode != mode)
        throw std::logic_error(mode == Mode::Store ? "archive: storing into a loading archive"
                                                   : "archive: loading from a storing archive");
    if (m_closed)
        throw std::logic_error("archive: used after Close()");
}

void CArchive::WriteRaw(const std::uint8_t* data, std::size_t size)
{
    RequireMode(Mode::Store);
    // An empty span may carry a null pointer, so it stops here, though only after the mode check.
    if (size == 0)
        return;
    if (m_file)
    {
        if (std::fwrite(data, 1, size, m_file) != size)
            throw ArchiveError(ArchiveCause::WriteFailed,
                               std::string("archive: write failed: ") + std::strerror(errno));
    }
    else
    {
        m_memory.insert(m_memory.end(), data, data + size);
    }
}

void CArchive::ReadRaw(std::uint8_t* data, std::size_t size)
{
    RequireMode(Mode::Load);
    if (size == 0)
        return;
    if (m_file)
    {
        // With a known size, a request that is too large fails before any byte is consumed.
        if (m_fileRemaining && *m_fileRemaining < size)
            throw ArchiveError(ArchiveCause::EndOfFile);
        const std::size_t got = std::fread(data, 1, size, m_file);
        // Counts what really arrived, even on a short read, and is capped so that the unsigned
        // remainder cannot wrap below zero.
        if (m_fileRemaining)
            *m_fileRemaining -= std::min<std::uint64_t>(got, *m_fileRemaining);
        if (got != size)
            throw ArchiveError(ArchiveCause::EndOfFile);
    }
    else
    {
        // Written as a subtraction because m_readPos never exceeds the source size, whereas
        // m_readPos + size could overflow for a huge request.
        if (m_source.size() - m_readPos < size)
            throw ArchiveError(ArchiveCause::EndOfFile);
        std::memcpy(data, m_source.data() + m_readPos, size);
        m_readPos += size;
    }
}

// An empty result means a file of unknown length, not the end of the data; memory sources have a
// definite answer.
std::optional<std::uint64_t> CArchive::Remaining() const
{
    if (m_file)
        return m_fileRemaining;
    return m_source.size() - m_readPos;
}

// Lets a request pass when the remainder is unknown; the shortage then shows up in ReadRaw.
void CArchive::RequireAvailable(std::uint64_t size) const
{
    const auto remaining = Remaining();
    if (remaining && *remaining < size)
        throw ArchiveError(ArchiveCause::EndOfFile);
}

std::string CArchive::ReadBlock(std::uint64_t size)
{
    RequireMode(Mode::Load);
    // Comes before the resize below, so a damaged length ends in EndOfFile and not in a huge
    // allocation.
    RequireAvailable(size);
    std::string bytes;
    if (Remaining())
    {
        bytes.resize(static_cast<std::size_t>(size));
        ReadRaw(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
        return bytes;
    }
    // With an unknown size the string grows by at most kReadChunk per round, so a false length
    // runs into the end of the input after little more memory than the data received.
    while (bytes.size() < size)
    {
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, size - bytes.size()));
        const std::size_t old = bytes.size();
        bytes.resize(old + piece);
        ReadRaw(reinterpret_cast<std::uint8_t*>(bytes.data()) + old, piece);
    }
    return bytes;
}

// The numeric store operators end here. They pass unsigned values of the same width, with
// floating-point numbers as their bit patterns, so the stored form does not depend on the
// machine's byte order.
template <class U>
void CArchive::WriteLittleEndian(U bits)
{
    std::uint8_t bytes[sizeof(U)];
    platform::StoreLittleEndian(bytes, bits);
    WriteRaw(bytes, sizeof(U));
}

template <class U>
U CArchive::ReadLittleEndian()
{
    std::uint8_t bytes[sizeof(U)];
    ReadRaw(bytes, sizeof(U));
    return platform::LoadLittleEndian<U>(bytes);
}

CArchive& CArchive::operator<<(std::int8_t value)
{
    WriteLittleEndian(static_cast<std::uint8_t>(value));
    return *this;
}

CArchive& CArchive::operator<<(std::uint8_t value)
{
    WriteLittleEndian(value);
    return *this;
}

CArchive& CArchive::operator<<(std::int16_t value)
{
    WriteLittleEndian(static_cast<std::uint16_t>(value));
    return *this;
}

CArchive& CArchive::operator<<(std::uint16_t value)
{
    WriteLittleEndian(value);
    return *this;
}

CArchive& CArchive::operator<<(std::int32_t value)
{
    WriteLittleEndian(static_cast<std::uint32_t>(value));
    return *this;
}

CArchive& CArchive::operator<<(std::uint32_t value)
{
    WriteLittleEndian(value);
    return *this;
}

CArchive& CArchive::operator<<(float value)
{
    WriteLittleEndian(std::bit_cast<std::uint32_t>(value));
    return *this;
}

CArchive& CArchive::operator<<(double value)
{
    WriteLittleEndian(std::bit_cast<std::uint64_t>(value));
    return *this;
}

// Writes the shortest length form, then the bytes as given. Length 254 takes the single byte FE,
// 255 takes FF FF 00, and 70000 takes FF FF FF 70 11 01 00. Lengths 0xFFFE and 0xFFFF need the
// 32-bit form, since in 16 bits they would read back as markers. An empty string is the single
// byte 00.
CArchive& CArchive::operator<<(std::string_view value)
{
    RequireMode(Mode::Store);
    const std::size_t length = value.size();
    if (length < kLongLengthByte)
    {
        WriteLittleEndian(static_cast<std::uint8_t>(length));
    }
    else if (length < kWideMarker)
    {
        WriteLittleEndian(kLongLengthByte);
        WriteLittleEndian(static_cast<std::uint16_t>(length));
    }
    else if (length < kLength64Marker)
    {
        WriteLittleEndian(kLongLengthByte);
        WriteLittleEndian(kLength32Marker);
        WriteLittleEndian(static_cast<std::uint32_t>(length));
    }
    else
    {
        // The 32-bit form is the longest any reader of these files knows.
        throw ArchiveError(ArchiveCause::WriteFailed, "archive: string too long to store");
    }
    WriteRaw(reinterpret_cast<const std::uint8_t*>(value.data()), length);
    return *this;
}

CArchive& CArchive::operator>>(std::int8_t& value)
{
    value = static_cast<std::int8_t>(ReadLittleEndian<std::uint8_t>());
    return *this;
}

CArchive& CArchive::operator>>(std::uint8_t& value)
{
    value = ReadLittleEndian<std::uint8_t>();
    return *this;
}

CArchive& CArchive::operator>>(std::int16_t& value)
{
    value = static_cast<std::int16_t>(ReadLittleEndian<std::uint16_t>());
    return *this;
}

CArchive& CArchive::operator>>(std::uint16_t& value)
{
    value = ReadLittleEndian<std::uint16_t>();
    return *this;
}

CArchive& CArchive::operator>>(std::int32_t& value)
{
    value = static_cast<std::int32_t>(ReadLittleEndian<std::uint32_t>());
    return *this;
}

CArchive& CArchive::operator>>(std::uint32_t& value)
{
    value = ReadLittleEndian<std::uint32_t>();
    return *this;
}

CArchive& CArchive::operator>>(float& value)
{
    value = std::bit_cast<float>(ReadLittleEndian<std::uint32_t>());
    return *this;
}

CArchive& CArchive::operator>>(double& value)
{
    value = std::bit_cast<double>(ReadLittleEndian<std::uint64_t>());
    return *this;
}

// Undoes the length forms of the string store operator and also accepts a wide marker, which that
// operator does not write. FF FE FF 03 sets *wide and returns 3, counted in 16-bit units. The
// caller must initialise *wide, as it is only ever set to true.
std::uint64_t CArchive::ReadStringLength(bool allowWideMarker, bool* wide)
{
    const auto first = ReadLittleEndian<std::uint8_t>();
    if (first < kLongLengthByte)
        return first;
    const auto second = ReadLittleEndian<std::uint16_t>();
    if (second == kWideMarker)
    {
        // The marker comes once, before the length of the wide string.
        if (!allowWideMarker)
            throw ArchiveError(ArchiveCause::Malformed, "archive: repeated wide-string marker");
        *wide = true;
        // Passing false limits the recursion to one level.
        return ReadStringLength(false, wide);
    }
    if (second < kWideMarker)
        return second;
    // Only 0xFFFF is left at this point, which announces a 32-bit length.
    const auto third = ReadLittleEndian<std::uint32_t>();
    if (third == kLength64Marker)
        throw ArchiveError(ArchiveCause::Malformed, "archive: string length out of range");
    return third;
}

CArchive& CArchive::operator>>(std::string& value)
{
    bool wide = false;
    const std::uint64_t length = ReadStringLength(true, &wide);
    // A wide length counts units of two bytes. It is below 2^32 and held in 64 bits, so doubling
    // it cannot overflow.
    const std::string bytes = ReadBlock(wide ? length * 2 : length);
    // Assigned only after the whole block has been read, so a failed read leaves the caller's
    // string as it was.
    value = wide ? Utf16LeToUtf8(bytes) : platform::TextFromFile(bytes);
    return *this;
}

void CArchive::Write(std::span<const std::uint8_t> bytes)
{
    WriteRaw(bytes.data(), bytes.size());
}

void CArchive::Read(std::span<std::uint8_t> bytes)
{
    RequireMode(Mode::Load);
    RequireAvailable(bytes.size());
    ReadRaw(bytes.data(), bytes.size());
}

void CArchive::WriteFloats(std::span<const float> values)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        // The stored form is the values' own bytes: a large curve goes out without a copy.
        WriteRaw(reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes());
    }
    else
    {
        // On other byte orders the values are converted into a buffer first, which lets them still
        // go out in one write.
        std::vector<std::uint8_t> bytes(values.size_bytes());
        for (std::size_t i = 0; i < values.size(); ++i)
            platform::StoreLittleEndian(bytes.data() + i * sizeof(float),
                                        std::bit_cast<std::uint32_t>(values[i]));
        WriteRaw(bytes.data(), bytes.size());
    }
}

std::vector<float> CArchive::ReadFloats(std::size_t count)
{
    RequireMode(Mode::Load);
    // Checked before any storage is reserved. The memory branch below depends on it, because it
    // reads straight from m_source without going through ReadRaw.
    RequireAvailable(static_cast<std::uint64_t>(count) * sizeof(float));
    std::vector<float> values;
    if (!m_file)
    {
        // From memory the values are taken in place, into storage that is not filled with zeros
        // first: a workspace's curves are most of its bytes.
        const std::uint8_t* source = m_source.data() + m_readPos;
        values.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            values.push_back(
                std::bit_cast<float>(platform::LoadLittleEndian<std::uint32_t>(source + i * sizeof(float))));
        m_readPos += count * sizeof(float);
        return values;
    }
    // A file of known size holds them all (checked above) and is read in one piece; one of unknown
    // size is read in pieces, so that a lying count costs at most the bytes that arrive.
    const std::size_t piece = Remaining() ? count : kReadChunk / sizeof(float);
    while (values.size() < count)
    {
        const std::size_t done = values.size();
        const std::size_t size = std::min(piece, count - done);
        values.resize(done + size);
        // Taken anew in each round, after the resize, which may have moved the storage.
        auto* bytes = reinterpret_cast<std::uint8_t*>(values.data() + done);
        ReadRaw(bytes, size * sizeof(float));
        // Converts in place: each value's four bytes are loaded before that same slot is
        // overwritten.
        if constexpr (std::endian::native != std::endian::little)
            for (std::size_t i = 0; i < size; ++i)
                values[done + i] = std::bit_cast<float>(
                    platform::LoadLittleEndian<std::uint32_t>(bytes + i * sizeof(float)));
    }
    return values;
}

void CArchive::WriteCount(std::size_t count)
{
    // Counts are stored as signed 32-bit numbers; 2147483648 would turn negative in the cast and
    // be refused by ReadCount.
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw ArchiveError(ArchiveCause::WriteFailed, "archive: too many elements to store");
    *this << static_cast<std::int32_t>(count);
}

// The caller sets the largest count it accepts, and a count equal to the limit still passes.
std::size_t CArchive::ReadCount(std::size_t limit)
{
    std::int32_t count = 0;
    *this >> count;
    // Must precede the limit test: cast to size_t, -1 becomes a huge number and would be reported
    // as above the limit, or even pass if the limit were the largest size_t.
    if (count < 0)
        throw ArchiveError(ArchiveCause::Malformed, "archive: negative element count");
    if (static_cast<std::size_t>(count) > limit)
        throw ArchiveError(ArchiveCause::Malformed, "archive: element count above its limit");
    return static_cast<std::size_t>(count);
}
