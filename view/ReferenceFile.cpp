/*
 * Turns reference spectrum text into numbers and back. Read fetches the file's text under a size
 * limit and hands it to Parse, which takes one token after another from a NumberReader: magic
 * number, count, sample rate, values. Each step runs only if the one before succeeded, and the
 * caller's spectrum is assigned at the very end. Write sends the same sequence through a replacing
 * stream.
 */
#include "view/ReferenceFile.h"

#include "platform/FileReplace.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace reference_file
{

namespace
{

// Reads numbers from text as formatted input does: white space skipped, then one number.
class NumberReader
{
public:
    // Holds a view, not a copy: the text must outlive the reader.
    explicit NumberReader(std::string_view text) : m_text(text) {}

    bool ReadLong(long long& value)
    {
        const std::string token = NextToken();
        if (token.empty())
            return false;
        // strtoll reports overflow only through errno and never clears it, so an old error would
        // otherwise refuse a good number. The test of *end refuses words such as "12x".
        errno = 0;
        char* end = nullptr;
        value = std::strtoll(token.c_str(), &end, 10);
        return errno == 0 && end != token.c_str() && *end == '\0';
    }

    bool ReadFloat(float& value)
    {
        const std::string token = NextToken();
        if (token.empty())
            return false;
        char* end = nullptr;
        const double parsed = std::strtod(token.c_str(), &end);
        // strtod also accepts "inf" and "nan", which isfinite refuses. The limit lies just under
        // the largest float, so the cast below stays in range.
        if (end == token.c_str() || *end != '\0' || !std::isfinite(parsed) || std::fabs(parsed) > 3.4e38)
            return false;
        value = static_cast<float>(parsed);
        return true;
    }

private:
    static bool IsSpace(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }

    std::string NextToken()
    {
        while (m_position < m_text.size() && IsSpace(m_text[m_position]))
            ++m_position;
        // An empty token stands for both the end of the text and an overlong word; the callers
        // treat both as failure.
        const std::size_t start = m_position;
        while (m_position < m_text.size() && !IsSpace(m_text[m_position]))
            ++m_position;
        // A number is never longer than this; a longer word is no number.
        if (m_position - start > 64)
            return std::string();
        return std::string(m_text.substr(start, m_position - start));
    }

    std::string_view m_text;
    std::size_t m_position = 0;
};

}  // namespace

Result Parse(std::string_view text, CReferenceSpectrum& spectrum)
{
    NumberReader reader(text);
    long long magic = 0, count = 0, rate = 0;
    if (!reader.ReadLong(magic) || magic != kMagic)
        return Result::WrongMagic;
    if (!reader.ReadLong(count) || count < 1 || count > kMaxValues || !reader.ReadLong(rate) || rate < 1 ||
        rate > kMaxSampleRate)
        return Result::BadCount;
    // The count was checked above, so a forged header can ask for at most 8388608 floats, 32 MiB.
    std::vector<float> values(static_cast<std::size_t>(count));
    for (float& value : values)
        if (!reader.ReadFloat(value))
            return Result::BadValue;
    spectrum.m_nSampleRate = static_cast<int>(rate);
    spectrum.m_values = std::move(values);
    return Result::Loaded;
}

Result Read(const std::filesystem::path& path, CReferenceSpectrum& spectrum)
{
    std::string text;
    switch (platform::ReadRegularFile(path, text, kMaxFileBytes))
    {
        case platform::ReadFileStatus::Read:
            return Parse(text, spectrum);
        case platform::ReadFileStatus::NotRegular:
            return Result::NotRegularFile;
        case platform::ReadFileStatus::TooLarge:
            return Result::TooLarge;
        default:
            return Result::CannotOpen;
    }
}

bool Write(const std::filesystem::path& path, std::span<const float> values, int sampleRate)
{
    // Written beside an old file, which it replaces only once complete: a full disk keeps the old one.
    return platform::ReplaceFileThroughStream(
        path,
        [&](std::FILE* file)
        {
            bool ok =
                std::fprintf(file, "%i\n%i\n%i\n", kMagic, static_cast<int>(values.size()), sampleRate) > 0;
            // After the first failed write, ok stays false and the remaining values are skipped.
            for (float value : values)
                ok = ok && std::fprintf(file, "%e\n", static_cast<double>(value)) > 0;
            return ok;
        });
}

}  // namespace reference_file
