// Feeds arbitrary bytes to the workspace reader as a whole "*.wst" file: the main window's and the
// generator windows' placements, the engine block and every measurement window's settings. A file
// that loads must save again, and what it saves must load and save to the same bytes: the reader
// keeps nothing the writer cannot store.
#include "FuzzFiles.h"
#include "PrivateHome.h"
#include "app/SndDoc.h"
#include "engine/SoundIn.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool home = (UsePrivateHome("tessarin-workspace-fuzz"), true);
    (void)home;
    const std::filesystem::path& folder = fuzzfiles::Folder("tessarin-workspace-fuzz");
    const std::filesystem::path input = folder / "input.wst";
    const std::filesystem::path first = folder / "first.wst";
    const std::filesystem::path second = folder / "second.wst";
    fuzzfiles::Write(input, std::string_view(reinterpret_cast<const char*>(data), size));
    // The engine is made once (it is large); the workspace never starts a generator program here.
    static CSoundIn engine;
    engine.m_generatorLink.m_programFolder = folder / "no-programs";
    CSndDoc document(engine);
    if (!document.LoadWorkspace(input))
        return 0;
    if (!document.SaveWorkspace(first))
        std::abort();
    CSndDoc again(engine);
    if (!again.LoadWorkspace(first) || !again.SaveWorkspace(second))
        std::abort();
    if (Bytes(first) != Bytes(second))
        std::abort();
    return 0;
}
