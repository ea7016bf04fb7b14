// The measurement archive (".mta"): a sweep result table behind a fixed header. All integers are
// 32-bit little-endian, all reals 64-bit IEEE doubles.
//   0     int32   magic 7170
//   4     5168    header: version 2, header size, point count, channel count, x kind (0 frequency,
//                 1 level, 2 2-D sweep), zeros, a 1024-byte text field, the sample rate at 1056
//   5172  rest    the table as CThdResults::Serialize stores it
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class CThdResults;

inline constexpr std::int32_t kArchiveMagic = 7170;
inline constexpr std::int32_t kArchiveHeaderSize = 5168;
inline constexpr std::size_t kArchiveKindOffset = 4 + 16;

// The whole file for the table (its m_sweepKind is the x kind).
std::vector<std::uint8_t> EncodeMeasurementArchive(CThdResults& table);
// Reads a whole file. Every count is checked against the fixed maxima and the file's size, and the
// table must fill the file exactly, with a sample rate and x values that are numbers (no NaN or
// infinity); only then is `table`'s data replaced (its unit mode and load resistance stay). False,
// with `table` unchanged, for anything else.
bool DecodeMeasurementArchive(std::span<const std::uint8_t> bytes, CThdResults& table);
