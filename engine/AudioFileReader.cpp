/*
 * Turns WAVE and MP3 files into float samples, picking the decoder by the file name's extension.
 * Opening a WAVE file walks its chunks once, checks the format and keeps the start and size of the
 * samples. Read then pulls pieces through a byte buffer, converts them, applies the fades and
 * starts over at the end of the samples, while MP3 reads go to the decoder member. The frame
 * position and the two running fade gains are shared between these steps, so position, conversion
 * and fades must advance in that order. A refused file leaves its reason in the error text, and
 * two free functions at the end wrap a short-lived reader for callers that need only the header or
 * the calibration factors.
 */
#include "engine/AudioFileReader.h"

#include "engine/RegularFile.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
// The "data" size a streaming writer leaves when it cannot know the length: no claim at all.
constexpr std::int64_t kOpenSize = 0xFFFFFFFF;
// Real WAVE files hold a handful of chunks (format, samples, factors, lists, markers).
constexpr int kMaxWaveChunks = 1024;

std::uint32_t Le32(const std::uint8_t* p)
{
    return platform::LoadLittleEndian<std::uint32_t>(p);
}

// The result is unsigned (0 to 65535); Convert narrows it to 16 bits again to recover the sign of
// a sample.
int Le16(const std::uint8_t* p)
{
    return platform::LoadLittleEndian<std::uint16_t>(p);
}

// Loads the bits as an integer first, so the byte order of the host does not matter, and copies
// them because a pointer cast would break the aliasing rules.
double LeDouble(const std::uint8_t* p)
{
    const auto bits = platform::LoadLittleEndian<std::uint64_t>(p);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A short read counts as a failure, so on true the whole of out is filled.
bool ReadAt(std::FILE* file, std::int64_t offset, void* out, std::size_t bytes)
{
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
           std::fread(out, 1, bytes, file) == bytes;
}

// One switch for the whole process. It is consulted while a file is being opened, so changing it
// does not alter a reader that is already open.
std::atomic<bool> g_generatorProgramRules{false};

// Only ASCII letters are lowered, which keeps the result independent of the locale. With the
// generator rules on, ".wave" is no longer a WAVE extension and such a file goes to the MP3
// decoder.
bool IsWaveExtension(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    for (char& ch : ext)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    if (g_generatorProgramRules.load(std::memory_order_relaxed))
        return ext == "wav";
    return ext == "wav" || ext == "wave";
}

// A calibration factor from a file is used only when it is a finite number.
bool UsableFactor(double value)
{
    return std::isfinite(value);
}
}  // namespace

// Expands a G.711 A-law byte to the 16-bit range. The XOR undoes the bit inversion of the code,
// and a set top bit then means positive. Byte 0xD5 becomes 0x80, exponent 0, giving 8; byte 0xAA
// becomes 0xFF, giving (240 + 264) << 6 = 32256. There is no code for exact zero.
int ALawToLinear(std::uint8_t value)
{
    const int a = value ^ 0x55;
    const int exponent = (a & 0x70) >> 4;
    int magnitude = (a & 0x0F) << 4;
    if (exponent == 0)
        magnitude += 8;
    else
        magnitude = (magnitude + 0x108) << (exponent - 1);
    return (a & 0x80) ? magnitude : -magnitude;
}

// Expands G.711 mu-law bytes, which are stored inverted; after the inversion a set top bit means
// negative. The bias 0x84 is added before the shift and taken off after it, so 0xFF gives exactly
// 0 and 0x00 gives -((120 + 132) << 7) + 132 = -32124.
void MuLawToLinear(const std::uint8_t* bytes, short* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const int u = ~bytes[i] & 0xFF;
        int magnitude = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
        magnitude -= 0x84;
        values[i] = static_cast<short>((u & 0x80) ? -magnitude : magnitude);
    }
}

CAudioFileReader::CAudioFileReader()
{
    m_dChannelFactor.fill(1.0);
}

CAudioFileReader::~CAudioFileReader()
{
    Close();
}

void CAudioFileReader::Open(const std::string& path)
{
    m_strPath = path;
    OpenPath();
}

void CAudioFileReader::SetGeneratorProgramRules(bool on)
{
    g_generatorProgramRules.store(on);
}

bool CAudioFileReader::UsesGeneratorProgramRules()
{
    return g_generatorProgramRules.load();
}

// Drops the file but leaves the format fields as far as they were read, so a channel count above
// zero does not prove that the open succeeded.
void CAudioFileReader::Refuse(const std::string& reason)
{
    m_strError =
        "The file \"" + std::filesystem::path(m_strPath).filename().string() + "\" cannot be read: " + reason;
    m_file.reset();
    m_bOpen = 0;
}

void CAudioFileReader::OpenPath()
{
    // Owners close first; a second open must not leave the first file behind.
    Close();
    m_strError.clear();
    m_strWarning.clear();
    m_dOverallFactor = 1.0;
    m_dChannelFactor.fill(1.0);
    // Must follow Close, which reads the previous value to decide whether the decoder needs
    // closing. Every other extension, or none at all, selects the MP3 decoder.
    m_bMp3 = IsWaveExtension(m_strPath) ? 0 : 1;
    m_nPosition = 0;
    if (m_bMp3)
    {
        m_dLength = 0.0;
        m_nDataBytes = 0;
        m_nBlockAlign = 0;
        m_nFormatTag = -1;
        m_mp3.m_strPath = m_strPath;
        m_mp3.ScanFile();
        m_nChannels = m_mp3.m_nChannels;
        m_nSampleRate = m_mp3.m_nSampleRate;
        m_nBits = 16;
        if (m_nChannels <= 0)
        {
            // The scan reports only that it found no channels; this second open serves to tell a
            // special file from one without audio frames, so that the message fits.
            std::FILE* probe = nullptr;
            const bool special = OpenRegularFile(m_strPath, probe) == RegularFileOpen::NotRegular;
            if (probe)
                std::fclose(probe);
            Refuse(special ? "it is not a regular file." : "it holds no MPEG audio frame.");
            return;
        }
        if (m_mp3.Open() != 0)
        {
            m_nChannels = 0;
            Refuse("it cannot be opened.");
        }
        return;
    }
    m_dLength = 0.0;
    m_nChannels = 0;
    m_nDataBytes = 0;
    m_nBits = 0;
    m_nBlockAlign = 0;
    m_nFormatTag = -1;
    m_nSampleRate = -1;
    if (OpenWave())
    {
        ComputeFades();
        m_bOpen = 1;
    }
}

bool CAudioFileReader::OpenWave()
{
    std::FILE* opened = nullptr;
    const RegularFileOpen open = OpenRegularFile(m_strPath, opened);
    // The handle is owned before any test, so each early return below releases it.
    m_file.reset(opened);
    if (open == RegularFileOpen::NotRegular)
    {
        Refuse("it is not a regular file.");
        return false;
    }
    if (!m_file)
    {
        Refuse("it cannot be opened.");
        return false;
    }
    std::FILE* file = m_file.get();
    if (fseeko(file, 0, SEEK_END) != 0)
    {
        Refuse("it cannot be opened.");
        return false;
    }
    // If ftello fails it returns -1, which the 12-byte minimum below refuses as well.
    const std::int64_t fileSize = ftello(file);
    std::uint8_t header[12];
    if (fileSize < 12 || !ReadAt(file, 0, header, sizeof header) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
    {
        Refuse("it is not a RIFF WAVE file.");
        return false;
    }
    // The sizes in the file are claims; the file's real size bounds every one of them.
    const std::int64_t riffEnd =
        std::min<std::int64_t>(8 + static_cast<std::int64_t>(Le32(header + 4)), fileSize);

    // Room for the extensible format, whose sub-format begins at byte 24. A shorter chunk leaves
    // the rest zero.
    std::uint8_t fmt[40]{};
    std::uint32_t fmtSize = 0;
    bool haveFmt = false;
    bool haveData = false;
    int scalChunks = 0;
    std::int64_t dataStart = 0;
    std::int64_t dataBytes = 0;
    // Stays 0 unless the header announces more sample bytes than the file holds; only then is a
    // warning written.
    std::int64_t dataClaim = 0;
    std::int64_t pos = 12;
    // A file of empty chunks would take one read per 8 bytes: the walk ends after kMaxWaveChunks
    // chunks, or as soon as the format and the samples are found and no factors can follow.
    int chunks = 0;
    while (pos + 8 <= riffEnd)
    {
        if (++chunks > kMaxWaveChunks)
        {
            if (haveFmt && haveData)
                break;
            Refuse("it holds more than " + std::to_string(kMaxWaveChunks) + " chunks.");
            return false;
        }
        std::uint8_t chunk[8];
        if (!ReadAt(file, pos, chunk, sizeof chunk))
            break;
        // The 32-bit size is widened to 64 bits, so adding it to a file position cannot overflow.
        const std::int64_t size = Le32(chunk + 4);
        const std::int64_t body = pos + 8;
        // The three chunk kinds treat an incomplete body differently: a format chunk is refused,
        // samples are kept as far as they go, and factors are ignored.
        const bool complete = body + size <= riffEnd;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFmt)
        {
            if (size < 16 || !complete)
            {
                Refuse("its \"fmt \" chunk is damaged.");
                return false;
            }
            fmtSize = static_cast<std::uint32_t>(std::min<std::int64_t>(size, sizeof fmt));
            if (!ReadAt(file, body, fmt, fmtSize))
            {
                Refuse("its \"fmt \" chunk is damaged.");
                return false;
            }
            haveFmt = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0 && !haveData)
        {
            haveData = true;
            // The samples are bounded by the file's size and not by the RIFF size, so a RIFF size
            // that is too small does not shorten them. In a file of 1044 bytes with the body at
            // 44, a claim of 4000 keeps 1000 bytes and is remembered for the warning.
            dataStart = body;
            // A recording cut short (or streamed with an open size) keeps what the file holds.
            dataBytes = std::min<std::int64_t>(size, std::max<std::int64_t>(fileSize - body, 0));
            if (dataBytes < size && size != kOpenSize)
                dataClaim = size;
        }
        else if (std::memcmp(chunk, "scal", 4) == 0 && complete &&
                 !g_generatorProgramRules.load(std::memory_order_relaxed))
        {
            // The meaning depends on the order: the first "scal" chunk holds the overall factor,
            // the second holds one double per channel, and later ones are only counted. A first
            // chunk that is too short still uses up its turn.
            if (scalChunks == 0 && size >= 8)
            {
                std::uint8_t value[8];
                if (ReadAt(file, body, value, sizeof value) && UsableFactor(LeDouble(value)))
                    m_dOverallFactor = LeDouble(value);
            }
            else if (scalChunks == 1)
            {
                // Bytes beyond a whole number of doubles are ignored, and the cap keeps the index
                // within the channel factors. A factor that is not finite leaves that channel at
                // 1.0.
                const int count = static_cast<int>(std::min<std::int64_t>(size / 8, kMaxChannels));
                for (int c = 0; c < count; ++c)
                {
                    std::uint8_t value[8];
                    if (!ReadAt(file, body + 8 * c, value, sizeof value))
                        break;
                    if (UsableFactor(LeDouble(value)))
                        m_dChannelFactor[static_cast<std::size_t>(c)] = LeDouble(value);
                }
            }
            ++scalChunks;
        }
        // The next chunk would start beyond the end of the RIFF data, so there is nothing left to
        // walk.
        if (!complete)
            break;
        // Chunks are padded to even sizes and the pad byte is not part of the size: a 5-byte body
        // at 20 puts the next chunk at 26.
        pos = body + size + (size & 1);
    }
    if (!haveFmt)
    {
        Refuse("it has no \"fmt \" chunk.");
        return false;
    }
    int tag = Le16(fmt);
    const int channels = Le16(fmt + 2);
    const std::uint32_t rate = Le32(fmt + 4);
    const int blockAlign = Le16(fmt + 12);
    // In the extensible format the real tag is in the first two bytes of the sub-format
    // identifier.
    if (tag == kFormatExtensible && fmtSize >= 40)
        tag = Le16(fmt + 24);
    if (channels < 1 || channels > kMaxChannels)
    {
        Refuse("it claims " + std::to_string(channels) + " channels.");
        return false;
    }
    if (rate < 1 || rate > static_cast<std::uint32_t>(kMaxSampleRate))
    {
        Refuse("it claims a sample rate of " + std::to_string(rate) + " Hz.");
        return false;
    }
    if (tag != kFormatPcm && tag != kFormatFloat && tag != kFormatALaw && tag != kFormatMuLaw)
    {
        // Compressed formats (MP3 in a WAVE file, ADPCM, ...) would play as noise or silence.
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(tag));
        Refuse(std::string("its sample format (format tag ") + hex +
               ") is not supported; PCM, floating-point, A-law and mu-law samples can be read.");
        return false;
    }
    // Has to come before the frame size test, which would refuse 8 bytes per sample too, but with
    // a less helpful message.
    if (tag == kFormatFloat && blockAlign == 8 * channels)
    {
        Refuse("its 64-bit floating-point samples are not supported; 32-bit floating-point samples can be read.");
        return false;
    }
    // Allows one to four whole bytes per sample: 6 bytes for two channels is 24 bits, while 5
    // bytes for two channels is refused. The test also ensures that later divisions by the frame
    // size are never by zero.
    if (blockAlign < channels || blockAlign % channels != 0 || blockAlign / channels > 4)
    {
        Refuse("its frame size does not fit its channel count.");
        return false;
    }
    if (!haveData)
    {
        Refuse("it has no \"data\" chunk.");
        return false;
    }
    // Cuts a trailing partial frame: 1003 bytes in frames of 4 become 1000.
    dataBytes -= dataBytes % blockAlign;
    m_nChannels = channels;
    m_nSampleRate = static_cast<int>(rate);
    m_nFormatTag = tag;
    m_nBlockAlign = blockAlign;
    // The width comes from the frame size, not from the bit depth field of the chunk, because
    // Convert steps through the bytes by container width.
    m_nBits = blockAlign * 8 / channels;
    m_nDataBytes = dataBytes;
    if (dataBytes <= 0)
    {
        Refuse("it holds no samples.");
        return false;
    }
    m_nDataStart = dataStart;
    m_dLength = static_cast<double>(dataBytes / blockAlign);
    if (dataClaim > 0)
        m_strWarning = "The file \"" + std::filesystem::path(m_strPath).filename().string() +
                       "\" is cut short: it holds " + std::to_string(dataBytes / blockAlign) + " of the " +
                       std::to_string(dataClaim / blockAlign) + " frames its header announces.";
    // The buffer is rounded down to whole frames, so a piece never splits one and Read can derive
    // its piece length from the buffer size.
    m_bytes.assign(static_cast<std::size_t>(kReadBytes - kReadBytes % blockAlign), 0);
    if (fseeko(file, static_cast<off_t>(dataStart), SEEK_SET) != 0)
    {
        Refuse("it cannot be read.");
        return false;
    }
    return true;
}

// Sets both fades back to their start; Read calls it again at each wrap. The gains are geometric
// over 90 dB: a fade-in starts at 10^-4.5 and reaches 1 after its last frame. With one second at
// 48000 Hz, each frame adds 90 / 48000 = 0.001875 dB.
void CAudioFileReader::ComputeFades()
{
    const double rate = m_nSampleRate > 0 ? m_nSampleRate : 0.0;
    m_nFadeInFrames = static_cast<std::int64_t>(rate * std::max(m_dFadeInSeconds, 0.0));
    m_dFadeInStep = m_nFadeInFrames > 0 ? std::pow(10.0, 4.5 / static_cast<double>(m_nFadeInFrames)) : 1.0;
    m_dFadeInGain = m_nFadeInFrames > 0 ? std::pow(10.0, -4.5) : 1.0;
    const double fadeOutFrames = rate * std::max(m_dFadeOutSeconds, 0.0);
    // Negative when the fade-out is longer than the file; the fade then begins with the first
    // frame.
    m_nFadeOutStart = static_cast<std::int64_t>(m_dLength - fadeOutFrames);
    m_dFadeOutStep = fadeOutFrames > 0.0 ? std::pow(10.0, -4.5 / fadeOutFrames) : 1.0;
    m_dFadeOutGain = 1.0;
}

WaveFileInfo CAudioFileReader::GetInfo() const
{
    return {m_dLength, m_nChannels,   m_nFormatTag, m_nSampleRate, m_nDataBytes,
            m_nBits,   m_nBlockAlign, m_strPath,    m_bMp3};
}

// Converts one piece into its place within a larger request. With totalFrames 512 and frameOffset
// 100, channel 1 of a stereo file starts at 1 * 512 + 100 = 612 when planar and at 100 * 2 + 1 =
// 201 when interleaved. The planar stride is the whole request, not the piece, or later pieces
// would overwrite other channels.
void CAudioFileReader::Convert(const std::uint8_t* bytes, float* out, int frames, int frameOffset,
                               int totalFrames, bool planar) const
{
    const int channels = m_nChannels;
    const int width = m_nBits / 8;
    for (int c = 0; c < channels; ++c)
    {
        const std::uint8_t* p = bytes + c * width;
        float* o =
            planar ? out + static_cast<std::size_t>(c) * static_cast<std::size_t>(totalFrames) + frameOffset
                   : out + static_cast<std::size_t>(frameOffset) * static_cast<std::size_t>(channels) + c;
        const std::size_t step = planar ? 1 : static_cast<std::size_t>(channels);
        for (int i = 0; i < frames; ++i, p += m_nBlockAlign, o += step)
        {
            float value = 0.0f;
            switch (m_nBits)
            {
                // Linear 8-bit samples are unsigned with 128 as silence, so 0 becomes -1.0 and 255
                // about 0.992.
                case 8:
                    if (m_nFormatTag == kFormatALaw)
                        value = static_cast<float>(ALawToLinear(p[0]) / 32768.0);
                    else if (m_nFormatTag == kFormatMuLaw)
                    {
                        short linear = 0;
                        MuLawToLinear(p, &linear, 1);
                        value = static_cast<float>(linear / 32768.0);
                    }
                    else
                        value = static_cast<float>((p[0] - 128) / 128.0);
                    break;
                case 16:
                    value = static_cast<float>(static_cast<std::int16_t>(Le16(p)) / 32768.0);
                    break;
                case 24:
                    // The three bytes go to the top of a 32-bit word so that their sign bit lands
                    // on its sign bit. 0x800000 becomes -1.0, and 0x000001 becomes 256 / 2^31 =
                    // 2^-23.
                    value =
                        static_cast<float>(static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                                                     static_cast<std::uint32_t>(p[1]) << 16 |
                                                                     static_cast<std::uint32_t>(p[2]) << 24) /
                                           2147483648.0);
                    break;
                case 32:
                    if (m_nFormatTag == kFormatFloat)
                    {
                        // Float samples are copied bit for bit without scaling or clipping, so
                        // values beyond 1.0 pass through.
                        const std::uint32_t bits = Le32(p);
                        std::memcpy(&value, &bits, sizeof value);
                    }
                    else if (m_nFormatTag == kFormatPcm)
                        value = static_cast<float>(static_cast<std::int32_t>(Le32(p)) / 2147483648.0);
                    break;
                default:
                    break;
            }
            *o = value;
        }
    }
}

// Works on the piece just converted and expects m_nPosition to be past it already. The gains carry
// over from call to call, which makes a fade continuous across pieces but ties it to frames being
// read in sequence.
void CAudioFileReader::ApplyFades(float* out, int frames, int frameOffset, int totalFrames, bool planar)
{
    const int channels = m_nChannels;
    auto scale = [&](int frame, double gain)
    {
        for (int c = 0; c < channels; ++c)
        {
            const std::size_t at =
                planar ? static_cast<std::size_t>(c) * static_cast<std::size_t>(totalFrames) +
                             static_cast<std::size_t>(frameOffset + frame)
                       : static_cast<std::size_t>(frameOffset + frame) * static_cast<std::size_t>(channels) +
                             static_cast<std::size_t>(c);
            out[at] = static_cast<float>(out[at] * gain);
        }
    };
    const std::int64_t first = m_nPosition - frames;
    for (int i = 0; i < frames && first + i < m_nFadeInFrames; ++i)
    {
        scale(i, m_dFadeInGain);
        m_dFadeInGain *= m_dFadeInStep;
    }
    // A step of exactly 1.0 marks that no fade-out is set.
    if (m_nPosition >= m_nFadeOutStart && m_dFadeOutStep != 1.0)
    {
        // The lower bound covers a fade that began in an earlier piece; it then goes on from the
        // first frame of this one.
        const std::int64_t start = std::clamp<std::int64_t>(m_nFadeOutStart - first, 0, frames - 1);
        for (int i = static_cast<int>(start); i < frames; ++i)
        {
            scale(i, m_dFadeOutGain);
            m_dFadeOutGain *= m_dFadeOutStep;
        }
    }
}

// Fills the whole request from a WAVE file, wrapping to its first sample as often as needed. 2500
// frames from a 1000-frame file at position 0 take two full passes and half of a third. A failed
// seek or read returns 0.
int CAudioFileReader::Read(float* buffer, int frames, int planar)
{
    if (!buffer || frames <= 0)
        return 0;
    const int channels = std::max(m_nChannels, 1);
    // Silence goes in first, so frames that are never delivered hold zeros. An unopened reader has
    // no channels and is cleared as if it had one.
    std::fill_n(buffer, static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), 0.0f);
    if (m_bMp3)
    {
        const int got = m_mp3.Read(buffer, frames, planar != 0);
        m_nPosition += got;
        // The length of an MP3 is an estimate, refined with each read from the frames per byte so
        // far: 1000 frames out of 4000 bytes in a 40000-byte file give 10000.
        if (m_mp3.m_nBytesRead > 0)
            m_dLength = static_cast<double>(m_nPosition) / static_cast<double>(m_mp3.m_nBytesRead) *
                        static_cast<double>(m_mp3.m_nFileSize);
        return got;
    }
    if (!m_bOpen || !m_file)
        return 0;
    const std::int64_t totalFrames = m_nDataBytes / m_nBlockAlign;
    const int pieceFrames = static_cast<int>(m_bytes.size()) / m_nBlockAlign;
    int done = 0;
    while (done < frames)
    {
        if (m_nPosition >= totalFrames)
        {
            // Without this the gains would stay where the last pass left them, and the next one
            // would begin faded out.
            ComputeFades();
            m_nPosition = 0;
            if (fseeko(m_file.get(), static_cast<off_t>(m_nDataStart), SEEK_SET) != 0)
                return 0;
        }
        // At least 1, because the wrap above has just left frames to read and OpenWave refuses a
        // file without a whole frame. The loop therefore advances on each pass.
        const int n =
            static_cast<int>(std::min<std::int64_t>({pieceFrames, frames - done, totalFrames - m_nPosition}));
        const std::size_t bytes = static_cast<std::size_t>(n) * static_cast<std::size_t>(m_nBlockAlign);
        if (std::fread(m_bytes.data(), 1, bytes, m_file.get()) != bytes)
            return 0;
        // Must precede ApplyFades, which finds the first frame of the piece by subtracting its
        // length from the position.
        m_nPosition += n;
        Convert(m_bytes.data(), buffer, n, done, frames, planar != 0);
        ApplyFades(buffer, n, done, frames, planar != 0);
        done += n;
    }
    return frames;
}

// For an MP3 or a file that is not open, only the counter changes and nothing is moved. In an open
// WAVE file the target is held between the first and the last frame, so seeking past the end lands
// on the last one.
void CAudioFileReader::SeekFrame(std::int64_t frame)
{
    if (m_bMp3 || !m_bOpen || !m_file)
    {
        m_nPosition = std::max<std::int64_t>(frame, 0);
        return;
    }
    const std::int64_t totalFrames = m_nDataBytes / m_nBlockAlign;
    m_nPosition = std::clamp<std::int64_t>(frame, 0, totalFrames - 1);
    fseeko(m_file.get(), static_cast<off_t>(m_nDataStart + m_nPosition * m_nBlockAlign), SEEK_SET);
}

// Can be called repeatedly. The path, format fields and messages survive, so GetInfo still answers
// afterwards.
void CAudioFileReader::Close()
{
    if (m_bMp3)
        m_mp3.Close();
    m_file.reset();
    m_bOpen = 0;
}

// Fills info on failure too, with whatever was learnt before the refusal; only a result of 1 means
// the file could be opened.
int GetWaveFileInfo(const std::string& path, WaveFileInfo& info)
{
    CAudioFileReader reader;
    reader.Open(path);
    info = reader.GetInfo();
    return reader.m_nChannels > 0 && reader.IsOpen() ? 1 : -1;
}

// Entries from 0 hold the channel factors and entry 256 the overall one. All are set to 1.0 first,
// so a file that fails to open, or one without factors, leaves a neutral calibration.
int ReadWaveFileCalibration(const std::string& path, std::span<double, 257> factors)
{
    std::fill(factors.begin(), factors.end(), 1.0);
    CAudioFileReader reader;
    reader.Open(path);
    if (reader.m_nChannels <= 0 || !reader.IsOpen())
        return -1;
    factors[256] = reader.m_dOverallFactor;
    const int count = std::min(reader.m_nChannels, CAudioFileReader::kMaxChannels);
    for (int c = 0; c < count; ++c)
        factors[static_cast<std::size_t>(c)] = reader.m_dChannelFactor[static_cast<std::size_t>(c)];
    return 1;
}
