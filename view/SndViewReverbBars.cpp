// The reverberation bars of the decay analysis: the engine's band decay times as the measurement
// window's bar chart shows them.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/SoundIn.h"
#include "platform/NumberFormat.h"
#include "view/SndView.h"

namespace
{

// "125", "1k", "1.6k": the band's centre as the chart names it.
std::string BandName(float frequency)
{
    if (frequency < 1000.0f)
        return platform::FormatC("%.0f", frequency);
    std::string name = platform::FormatC("%.1f", frequency / 1000.0f);
    if (name.size() > 2 && name.compare(name.size() - 2, 2, ".0") == 0)
        name.resize(name.size() - 2);
    return name + "k";
}

}  // namespace

std::vector<int> CSndView::ReverbBarTimes()
{
    std::vector<int> times;
    m_reverbBarNames.clear();
    // Published by the analysis thread with the display.
    const std::shared_ptr<const DisplaySnapshot> snapshot = m_engine.GetDisplaySnapshot();
    const int count = std::min(snapshot->decayBandCount, DisplaySnapshot::kMaxDecayBands);
    for (int band = 0; band < count; ++band)
    {
        const auto b = static_cast<std::size_t>(band);
        // A band whose decay did not reach the lower level has no time: no bar.
        const float time = snapshot->decayBandTimes[b];
        times.push_back(time > 0.0f ? static_cast<int>(time) : 0);
        m_reverbBarNames.push_back(BandName(snapshot->decayBandFrequencies[b]));
    }
    return times;
}
