// Feeds arbitrary bytes to the level logger's CSV export as its input folder: the input's first part
// is "blocks.list", the next two are the data sets "a.ini" and "b.ini" beside it.
#include "FuzzFiles.h"
#include "applications/LevelLogger.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path& folder = fuzzfiles::Folder("tessarin-csv-export-fuzz");
    const auto parts = fuzzfiles::Split(data, size, 3);
    fuzzfiles::Write(folder / "blocks.list", parts[0]);
    fuzzfiles::Write(folder / "a.ini", parts[1]);
    fuzzfiles::Write(folder / "b.ini", parts[2]);
    CLevelLogger logger;
    logger.m_startWriterThread = false;
    logger.m_journalOn = false;
    logger.ExportCsv(folder.string());
    return 0;
}
