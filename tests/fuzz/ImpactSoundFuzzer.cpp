// Feeds arbitrary bytes to the impact-sound sample reader (one floor-covering sample's INI file),
// then evaluates the sample and writes its report, as the panel does after a load.
#include "FuzzFiles.h"
#include "applications/ImpactSound.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path& folder = fuzzfiles::Folder("tessarin-impact-fuzz");
    const std::filesystem::path input = folder / "sample.cfg";
    fuzzfiles::Write(input, std::string_view(reinterpret_cast<const char*>(data), size));
    CMaterialSample sample;
    if (!sample.LoadFromIni(input.string(), ""))
        return 0;
    if (sample.m_bands.size() != static_cast<std::size_t>(sample.m_nBands))
        std::abort();
    sample.DeltaL();
    sample.m_dDeltaLw = ComputeImpactReductionIndex(sample, kImpactReferenceFloor).value_or(0.0);
    sample.WriteReport((folder / "report.txt").string(), kImpactReferenceFloor);
    return 0;
}
