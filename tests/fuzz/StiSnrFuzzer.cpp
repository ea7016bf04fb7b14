// Feeds arbitrary bytes to the speech-intelligibility noise table's reader ("sti_snr" files): a file
// loads all seven band texts or none, and the texts it loads apply to the band values.
#include "FuzzFiles.h"
#include "applications/StiSnrTexts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path& folder = fuzzfiles::Folder("tessarin-sti-snr-fuzz");
    const std::filesystem::path input = folder / "noise.sti_snr";
    fuzzfiles::Write(input, std::string_view(reinterpret_cast<const char*>(data), size));
    CStiBandValues values;
    StiSnrTexts texts = MakeStiSnrTexts(values);
    const StiSnrTexts before = texts;
    std::string refusal;
    if (!LoadStiSnrTexts(input.string(), texts, &refusal))
    {
        if (texts != before)
            std::abort();
        return 0;
    }
    int badBand = -1;
    if (!ApplyStiSnrTexts(texts, values, badBand))
        std::abort();
    return 0;
}
