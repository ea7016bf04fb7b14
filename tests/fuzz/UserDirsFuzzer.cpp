// Feeds arbitrary bytes to the documents folder lookup as "user-dirs.dirs". Whatever the file says,
// the folder is an absolute path: the one the file names ("$HOME/..." or absolute), or the default.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "PrivateHome.h"
#include "platform/Places.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool home = []
    {
        UsePrivateHome("tessarin-user-dirs-fuzz");
        ::unsetenv("XDG_DOCUMENTS_DIR");
        return true;
    }();
    (void)home;
    const std::filesystem::path file =
        std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "user-dirs.dirs";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::filesystem::path documents = platform::DocumentsFolder();
    if (!documents.is_absolute())
        std::abort();
    return 0;
}
