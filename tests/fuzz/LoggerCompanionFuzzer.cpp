// Feeds arbitrary bytes to the level logger's data-set reader as a set and its binary companion: the
// input's first part is the INI file, the second the companion "c.bin" beside it. A set that reads
// is evaluated over its whole range.
#include "FuzzFiles.h"
#include "applications/LevelLogger.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path& folder = fuzzfiles::Folder("tessarin-companion-fuzz");
    const auto parts = fuzzfiles::Split(data, size, 2);
    fuzzfiles::Write(folder / "c.bin", parts[1]);
    CLevelLogger logger;
    logger.m_startWriterThread = false;
    logger.m_journalOn = false;
    std::string reason;
    if (logger.ReadDataBytes((folder / "set.ini").string(), parts[0], "", &reason))
    {
        CFloatMatrix matrix;
        for (int quantity = 0; quantity < 8; ++quantity)
            logger.FillTimeSeries(matrix, quantity, 1, -1, -1, -1);
        logger.SumBlockSamples(-1, -1);
    }
    return 0;
}
