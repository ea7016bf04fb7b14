// Small file helpers for tests: whole files as byte strings, and hex dumps for readable failures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport
{

// The whole file; an empty string when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);

// The file's lines without their line ends; none when it cannot be read.
std::vector<std::string> ReadLines(const std::filesystem::path& path);

// The whole file as little-endian signed 16-bit samples (raw PCM as an ALSA file device writes it).
std::vector<std::int16_t> ReadPcm16(const std::filesystem::path& path);

// The names of the entries of the folder, sorted; none when it cannot be read.
std::vector<std::string> FileNamesIn(const std::filesystem::path& folder);

// Creates or replaces the file with exactly these bytes (creating its folder); false on failure.
bool WriteBytes(const std::filesystem::path& path, std::string_view bytes);

// "01 ff 7f" style hex of the bytes, for comparisons that print well.
std::string Hex(std::string_view bytes);

}  // namespace testsupport
