// Where a tone lands when a stream is resampled, in closed form. A tone at f (cycles per input
// sample) stands for components at k ± f for every whole k, since the input's spectrum repeats at
// its rate; a converter's kernel weakens them, and one at g lands at g / ratio (cycles per output
// sample), folded at whole output cycles. The ideal converter shows only the tone itself, and only
// while f / ratio is below 0.5: every other component that comes out is an alias.
#pragma once

#include <cmath>
#include <vector>

namespace testsupport
{

// The place (cycles per output sample, 0 to 0.5) where a component at g (cycles per input sample)
// lands at the given ratio (output samples per input sample).
inline double LandsAt(double g, double ratio)
{
    const double u = g / ratio;
    return std::fabs(u - std::round(u));
}

struct AliasingTone
{
    double tone;   // cycles per input sample
    double alias;  // where one of its components lands, cycles per output sample
    bool shown;    // whether the ideal converter shows the tone itself
    double own;    // where the tone itself lands
};

// The tones between 0.005 and 0.4975 of the input rate with a component landing at `alias` that
// the ideal converter does not show there: not the tone itself, nor within `apart` of it (there
// the two cannot be told apart, and at ratios such as 0.5 or exactly one they coincide).
inline std::vector<AliasingTone> TonesLandingAt(double ratio, double alias, double apart)
{
    std::vector<AliasingTone> tones;
    for (int k = 0; k <= 3; ++k)
        for (const double sign : {-1.0, 1.0})
        {
            const double g = ratio * (k + sign * alias);
            const double f = std::fabs(g - std::round(g));
            if (g <= 0.0 || f < 0.005 || f > 0.4975)
                continue;
            const double own = LandsAt(f, ratio);
            const bool shown = f / ratio < 0.5;
            if (shown && std::fabs(own - alias) < apart)
                continue;
            bool known = false;
            for (const AliasingTone& t : tones)
                known = known || std::fabs(t.tone - f) < 1e-12;
            if (!known)
                tones.push_back({f, alias, shown, own});
        }
    return tones;
}

}  // namespace testsupport
