// Feeds arbitrary bytes to the measurement series' reader as a series folder: the input's two parts
// are the "impulse.wav" files of two measurements, which the series lists and averages.
#include "FuzzFiles.h"
#include "PrivateHome.h"
#include "engine/MeasurementSeries.h"
#include "engine/SoundIn.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool home = (UsePrivateHome("tessarin-series-fuzz"), true);
    (void)home;
    const std::filesystem::path& folder = fuzzfiles::Folder("tessarin-series-fuzz");
    const auto parts = fuzzfiles::Split(data, size, 2);
    std::error_code error;
    std::filesystem::remove_all(folder / kSeriesAverageName, error);
    for (int i = 0; i < 2; ++i)
    {
        const std::filesystem::path measurement = folder / ("position " + std::to_string(i + 1));
        std::filesystem::create_directories(measurement, error);
        fuzzfiles::Write(measurement / kSeriesResponseName, parts[static_cast<std::size_t>(i)]);
    }
    static CSoundIn engine;
    std::vector<std::string> list;
    FindMeasurementFolders(list, folder.string(), kSeriesAverageName);
    std::vector<std::string> skipped;
    AverageImpulseResponses(folder.string(), engine, &skipped);
    return 0;
}
