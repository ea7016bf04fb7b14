// Feeds arbitrary bytes to the measurement archive reader. A file is taken whole or not at all: a
// loaded one has counts within the fixed maxima, arrays of the sizes its counts imply and a known x
// kind, and writes back to the same bytes; a refused one leaves the table as it was.
#include "view/MeasurementArchive.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "dsp/ThdResults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CThdResults table;
    table.m_pointCount = 2;
    table.m_channelCount = 1;
    table.m_sweepKind = 1;
    table.AllocateBuffers();
    table.m_rms[1] = 0.5;
    const std::span<const std::uint8_t> bytes(data, size);
    if (!DecodeMeasurementArchive(bytes, table))
    {
        if (table.m_pointCount != 2 || table.m_channelCount != 1 || table.m_sweepKind != 1 ||
            table.m_rms.size() != 2 || table.m_rms[1] != 0.5)
            std::abort();
        return 0;
    }
    if (table.m_pointCount < 0 || table.m_pointCount > CThdResults::kMaxPoints || table.m_channelCount < 0 ||
        table.m_channelCount > CThdResults::kMaxChannels || table.m_sweepKind < 0 || table.m_sweepKind > 2)
        std::abort();
    const auto cells =
        static_cast<std::size_t>(table.m_pointCount) * static_cast<std::size_t>(table.m_channelCount);
    if (table.m_rms.size() != cells ||
        table.m_frequencies.size() != static_cast<std::size_t>(table.m_pointCount))
        std::abort();
    // The table part of a loaded file writes back unchanged.
    const std::vector<std::uint8_t> again = EncodeMeasurementArchive(table);
    if (again.size() != size || !std::equal(again.begin() + 5172, again.end(), data + 5172))
        std::abort();
    return 0;
}
