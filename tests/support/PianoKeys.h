// The generator panels' piano as a person sees it: where each key lies in the window and the
// frequency it stands for. The keyboard spans the window's client area: five octaves from the C
// of 65.4 Hz, 35 white keys of 18.5 units side by side, the black keys (11 units wide, over the
// upper 61 % of the height) set against the white key before them.
#pragma once

#include "tests/support/DesktopSession.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace testsupport
{

struct PianoPoint
{
    int x = 0;
    int y = 0;
};

// Where a person presses key `key` (0 the lowest C): a white key below the black keys, a black key
// halfway down.
inline PianoPoint PianoKeyPoint(const DesktopWindow& piano, int key)
{
    constexpr double kWhiteWidth = 18.5;
    constexpr int kWhiteKeys = 35;
    // The centre of each key of an octave, in units from the octave's C.
    constexpr double kCentre[12] = {
        9.25,   16.0 + 2.0 / 3.0,  27.75, 38.0 + 5.0 / 6.0, 46.25, 64.75, 72.0 + 1.0 / 6.0, 83.25, 92.5,
        101.75, 112.0 + 5.0 / 6.0, 120.25};
    constexpr bool kBlack[12] = {false, true,  false, true,  false, false,
                                 true,  false, true,  false, true,  false};
    const double units = (key / 12) * 7 * kWhiteWidth + kCentre[key % 12];
    const double scale = piano.width / (kWhiteKeys * kWhiteWidth);
    return {piano.x + static_cast<int>(units * scale),
            piano.y + piano.height * (kBlack[key % 12] ? 3 : 17) / 20};
}

// The equal-tempered frequency of key `key` (Hz): key 24 is the C of 261.626 Hz.
inline double PianoKeyFrequency(int key)
{
    return 261.626 * std::pow(2.0, (key - 24) / 12.0);
}

// The level a generator panel's level text shows (its "-6.00dB") in the window whose title starts
// with `window`; NaN while there is none.
inline double PanelLevelDb(DesktopSession& desktop, const std::string& window)
{
    for (const DesktopControl& control : desktop.Controls())
        if (control.window.rfind(window, 0) == 0 && control.name.size() > 3 && control.name.ends_with("dB") &&
            control.name.find('.') != std::string::npos)
            return std::atof(control.name.c_str());
    return std::nan("");
}

}  // namespace testsupport
