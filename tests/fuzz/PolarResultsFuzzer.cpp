// Feeds arbitrary bytes to the directivity measurement's ".plr" reader. A refused file leaves the
// results as they were; an accepted one holds exactly its counts' worth of data, and writing it
// and reading it back gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "applications/PolarSweepResults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CPolar_sweep_results results;
    results.m_nChannels = 1;
    results.m_nAngleCount = 2;
    results.m_nPoints = 3;
    results.AllocateData();
    const std::string before = results.FileBytes();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (!results.FromFileBytes(bytes, &error))
    {
        if (error.empty() || results.FileBytes() != before)
            std::abort();
        return 0;
    }
    if (results.m_data.size() != static_cast<std::size_t>(results.m_nAngleCount))
        std::abort();
    for (const auto& angle : results.m_data)
        if (angle.size() != static_cast<std::size_t>(results.m_nChannels) * results.m_nPoints)
            std::abort();
    for (int i = 0; i < results.m_nAngleCount; ++i)
        for (int c = 0; c < results.m_nChannels; ++c)
            (void)results.GetLevel(i, c);
    if (results.m_nPoints <= 4096)  // a line per point: bounded to keep each run short
        (void)results.ExportTextBytes().size();
    const std::string written = results.FileBytes();
    if (written.size() != size)
        std::abort();
    CPolar_sweep_results again;
    if (!again.FromFileBytes(written, &error) || again.FileBytes() != written)
        std::abort();
    return 0;
}
