// Feeds arbitrary bytes to the generator program's readers: built once as the ".sgs" settings-file
// target and once (PULVERA_CONFIG) as the INI configuration target. A settings file that loads saves
// again, and what it saved loads and saves to the same bytes; a configuration that loads saves and
// loads again.
#include "FuzzFiles.h"
#include "PrivateHome.h"
#include "common/settings/WindowSettings.h"
#include "generator_app/GeneratorWnd.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#ifndef PULVERA_CONFIG
namespace
{
std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool home = (UsePrivateHome("tessarin-pulvera-fuzz"), true);
    (void)home;
    const std::filesystem::path& folder = fuzzfiles::Folder("tessarin-pulvera-fuzz");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Made once (a window prepares its generator's tables); a load replaces the whole record.
    static CGeneratorWnd window;
#ifdef PULVERA_CONFIG
    const std::filesystem::path input = folder / "input.ini";
    const std::filesystem::path saved = folder / "saved.ini";
    fuzzfiles::Write(input, bytes);
    std::error_code error;
    std::filesystem::remove(saved, error);
    CWindow_settings frame;
    if (!window.LoadConfig(input, frame))
        return 0;
    if (!window.SaveConfig(saved, frame))
        std::abort();
    CWindow_settings again;
    if (!window.LoadConfig(saved, again))
        std::abort();
#else
    const std::filesystem::path input = folder / "input.sgs";
    const std::filesystem::path first = folder / "first.sgs";
    const std::filesystem::path second = folder / "second.sgs";
    fuzzfiles::Write(input, bytes);
    if (!window.LoadSettingsFile(input))
        return 0;
    if (!window.SaveSettingsFile(first))
        std::abort();
    static CGeneratorWnd reloaded;
    if (!reloaded.LoadSettingsFile(first) || !reloaded.SaveSettingsFile(second))
        std::abort();
    if (Bytes(first) != Bytes(second))
        std::abort();
#endif
    return 0;
}
