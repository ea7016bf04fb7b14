#include "display/LoudnessReadout.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>

#include "dsp/Loudness.h"
#include "tests/display/ScopedLanguage.h"

namespace
{

using Levels = std::array<float, kLoudnessBandCount>;

Levels AllAt(float level)
{
    Levels l;
    l.fill(level);
    return l;
}

std::string Format(const char* format, double a, double b)
{
    std::array<char, 128> text{};
    std::snprintf(text.data(), text.size(), format, a, b);
    return text.data();
}

// The pink noise of ISO 532-1 B.3 (60 dB from 20 Hz to 20 kHz, 45.2 dB in each of its 30 third
// octaves) shown as bars gives the line with its loudness and A-weighted level; an uncalibrated
// display (levels re full scale, the A level not above 0) says so with its level.
TEST(LoudnessReadout, LineOfTheDisplayedBands)
{
    displaytest::ScopedLanguage english(LANGUAGE_ENGLISH);
    const float pinkBand = static_cast<float>(60.0 - 10.0 * std::log10(30.0));
    const Levels pink = AllAt(pinkBand);
    const LoudnessReadout readout = ReadLoudness(pink.data());
    EXPECT_EQ(readout.loudness, ComputeLoudness(pink.data()));
    EXPECT_NEAR(readout.loudness, 12.4, 0.1);
    // 21 bands at 45.2 dB with their A corrections.
    double sum = 0.0;
    for (int i = 6; i <= 26; ++i)
    {
        const double f = 1000.0 * std::pow(10.0, (i - 16) / 10.0);
        const double f2 = f * f;
        const double a =
            20.0 * std::log10(12194.217 * 12194.217 * f2 * f2 /
                              ((f2 + 20.598997 * 20.598997) *
                               std::sqrt((f2 + 107.65265 * 107.65265) * (f2 + 737.86223 * 737.86223)) *
                               (f2 + 12194.217 * 12194.217))) +
            2.0;
        sum += std::pow(10.0, (pinkBand + a) / 10.0);
    }
    EXPECT_NEAR(readout.aLevel, 10.0 * std::log10(sum), 0.05);
    EXPECT_EQ(readout.text, Format("Loudness %3.1f Sone %3.1fdB(A)", readout.loudness, readout.aLevel));
    EXPECT_EQ(readout.text.rfind("Loudness 12.", 0), 0u) << readout.text;

    const Levels fullScale = AllAt(-20.0f);
    const LoudnessReadout uncalibrated = ReadLoudness(fullScale.data());
    EXPECT_LE(uncalibrated.aLevel, 0.0f);
    EXPECT_EQ(uncalibrated.loudness, 0.0f);
    EXPECT_EQ(uncalibrated.text, Format("Error: not calibrated for sone measurement. Level is %3.1fdB(A)",
                                        uncalibrated.aLevel, 0.0));
}

// A loud source reads its loudness, also 100 sone and more: a 1 kHz tone at 115 dB is about 180 sone
// (the loudness level of a 1 kHz tone in phon is its level, 2^((115 - 40) / 10) = 181 sone; the
// procedure gives 161 sone for the tone alone in its third octave), not the
// "0.0 Sone" the line once showed from 100 sone on. Levels above those the procedure's tables cover
// (120 dB) give no loudness: the line shows "--".
TEST(LoudnessReadout, LoudSourcesReadTheirLoudnessWithinTheProcedure)
{
    displaytest::ScopedLanguage english(LANGUAGE_ENGLISH);
    const int oneKilohertz = 16;
    const struct
    {
        const char* what;
        float toneLevel;  // the 1 kHz band; the others at -100 dB
        float allLevel;   // every band, when not NaN
        bool inRange;
    } cases[] = {
        {"1 kHz tone at 115 dB", 115.0f, NAN, true},
        {"1 kHz tone at 120 dB", 120.0f, NAN, true},
        {"every band at 100 dB", NAN, 100.0f, true},
        {"1 kHz tone at 121 dB", 121.0f, NAN, false},
        {"every band at 125 dB", NAN, 125.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Levels levels = AllAt(std::isnan(c.allLevel) ? -100.0f : c.allLevel);
        if (!std::isnan(c.toneLevel))
            levels[oneKilohertz] = c.toneLevel;
        const LoudnessReadout readout = ReadLoudness(levels.data());
        EXPECT_EQ(readout.aLevel, ComputeThirdOctaveALevel(levels.data()));
        if (c.inRange)
        {
            EXPECT_EQ(readout.loudness, ComputeLoudness(levels.data()));
            EXPECT_GT(readout.loudness, 100.0f);
            EXPECT_EQ(readout.text, Format("Loudness %3.1f Sone %3.1fdB(A)", readout.loudness, readout.aLevel));
        }
        else
        {
            EXPECT_EQ(readout.loudness, 0.0f);
            EXPECT_EQ(readout.text, Format("Loudness -- Sone %3.1fdB(A)", readout.aLevel, 0.0));
        }
    }
    Levels tone = AllAt(-100.0f);
    tone[oneKilohertz] = 115.0f;
    EXPECT_NEAR(ReadLoudness(tone.data()).loudness, std::pow(2.0, (115.0 - 40.0) / 10.0), 0.15 * 181.0);
}

}  // namespace
