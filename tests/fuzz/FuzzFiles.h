// Turns one fuzz input into the files a reader meets: the input is cut into parts at each line
// "--next--", and each part is written to a file in a folder of the target's own (one per process,
// in memory where there is a memory file system), so that readers of several files at once are fed
// from one input and the seeds stay readable.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fuzzfiles
{

// The parts of the input: at most `count`, the last one taking the rest; missing parts are empty.
inline std::vector<std::string_view> Split(const std::uint8_t* data, std::size_t size, std::size_t count)
{
    constexpr std::string_view kMarker = "\n--next--\n";
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < count)
    {
        const std::size_t at = rest.find(kMarker);
        if (at == std::string_view::npos)
            break;
        parts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + kMarker.size());
    }
    parts.push_back(rest);
    parts.resize(count);
    return parts;
}

// The target's scratch folder, made once.
inline const std::filesystem::path& Folder(const char* target)
{
    static const std::filesystem::path folder = [target]
    {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        const auto made = base / (std::string(target) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

inline void Write(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzzfiles
