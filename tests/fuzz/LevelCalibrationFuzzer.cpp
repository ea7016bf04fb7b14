// Feeds arbitrary bytes to the level calibration's reader as "calibration.ini": the engine's input
// channel matrix (one section per channel, its curve style among the keys) and the output matrix.
// Whatever the file says, the channels the engine measures with keep a usable scale, and a loaded
// calibration saves and loads again.
#include "FuzzFiles.h"
#include "PrivateHome.h"
#include "display/settings/InputChannelMatrix.h"
#include "engine/SoundIn.h"
#include "view/EngineDisplayObjects.h"
#include "view/LevelCalibration.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool home = (UsePrivateHome("tessarin-calibration-fuzz"), true);
    (void)home;
    const std::filesystem::path& folder = fuzzfiles::Folder("tessarin-calibration-fuzz");
    const std::filesystem::path input = folder / "calibration.ini";
    const std::filesystem::path saved = folder / "saved.ini";
    fuzzfiles::Write(input, std::string_view(reinterpret_cast<const char*>(data), size));
    // Made once: the engine is large. Each input starts from the defaults.
    static CSoundIn engine;
    static CEngineDisplayObjects objects;
    static CInputChannelMatrix window;
    objects.m_channels.ResetDefaults();
    window.ResetDefaults();
    CLevelCalibration calibration(engine, window, objects,
                                  [](int, double& rms, double& peak, double& peakToPeak)
                                  {
                                      rms = peak = peakToPeak = 0.0;
                                      return false;
                                  });
    if (!calibration.Load(input))
        return 0;
    for (int c = 0; c < CInputChannelMatrix::kChannelCount; ++c)
        if (!std::isfinite(objects.m_channels.GetChannel(c).m_dScaleDb))
            std::abort();
    std::error_code error;
    std::filesystem::remove(saved, error);
    if (!calibration.Save(saved) || !calibration.Load(saved))
        std::abort();
    return 0;
}
