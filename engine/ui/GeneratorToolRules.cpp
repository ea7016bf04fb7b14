/*
 * Does the arithmetic and text formatting behind the generator's tool windows. Apart from
 * SetChannelLevel, the functions keep no state and change nothing but their results. Slider values
 * and positions convert both ways through SliderScale, and PositionForSetValue compares values in
 * the same integer form that MessageWParam gives a message. SetChannelLevel turns the entry into
 * volts through RequestedRms, compares it with what the engine measures, and writes the outcome
 * into both the engine's settings and the window's copy.
 */
#include "engine/ui/GeneratorToolRules.h"

#include "common/TextFormatting.h"
#include "engine/GeneratorMatrix.h"
#include "platform/NumberFormat.h"
#include "texts/TextTable.h"

#include <algorithm>
#include <cmath>

namespace generator_tools
{

namespace
{

// Amplitudes below this (-400 dB) print as "-NA-", since the logarithm of 0 is not finite.
constexpr double kFloor = 1e-20;

// Full scale 1.0 gives 100 and 0.1 gives 80; at 1e-5 (-100 dB) and below the bar is empty.
int Bar(double value)
{
    // Written as a negated comparison so that nan is caught along with 0 and negative values.
    if (!(value > 0.0))
        return 0;
    return std::clamp(static_cast<int>(20.0 * std::log10(value) + 100.0), 0, 100);
}

std::string Line(const std::string& name, double value)
{
    if (value < kFloor)
        return platform::FormatC("%s  %s", name.c_str(), "-NA-");
    return platform::FormatC("%s   %2.2f%%=%3.2fdB", name.c_str(), value * 100.0, 20.0 * std::log10(value));
}

}  // namespace

std::int64_t MessageWParam(double value, std::int64_t scale)
{
    const double product = value * static_cast<double>(scale);
    if (!std::isfinite(product))
        return 0;
    // The limits lie just inside the 64-bit range, because casting a larger double to the integer
    // type is undefined.
    return static_cast<std::int64_t>(std::clamp(product, -9.0e18, 9.0e18));
}

double SliderScale::LogMinimum() const
{
    return min > 0.0 ? min : 1.0;
}

// With the default range, position 2500 of 0..5000 gives r = 0.5: 1050 on the linear scale, but
// 100 * sqrt(20), about 447, on the logarithmic one.
double SliderScale::ValueFromPosition(int position) const
{
    const double r = p1 != p0 ? static_cast<double>(position - p0) / static_cast<double>(p1 - p0) : 0.0;
    if (log)
    {
        const double bottom = LogMinimum();
        if (!(max > bottom))
            return bottom;
        return bottom * std::pow(max / bottom, r);
    }
    return min + r * (max - min);
}

int SliderScale::PositionFromValue(double value) const
{
    double r = 0.0;
    if (log)
    {
        const double bottom = LogMinimum();
        if (value > 0.0 && max > bottom)
            r = std::log(value / bottom) / std::log(max / bottom);
    }
    else if (max != min)
    {
        r = (value - min) / (max - min);
    }
    // An undefined ratio must go before the clamp, which would let nan through to the integer
    // cast.
    if (!std::isfinite(r))
        r = 0.0;
    r = std::clamp(r, 0.0, 1.0);
    // Also works for a reversed track (p1 below p0): the difference is then negative and
    // truncation still goes towards p0.
    return p0 + static_cast<int>((p1 - p0) * r);
}

int SliderScale::PositionForSetValue(double value, int current) const
{
    const std::int64_t sent = MessageWParam(ValueFromPosition(current));
    const std::int64_t given = MessageWParam(value);
    // min and max allow for a reversed track; a position outside the track is not kept even if its
    // value matches.
    if (current >= std::min(p0, p1) && current <= std::max(p0, p1) && given >= sent - 1 && given <= sent + 1)
        return current;
    return PositionFromValue(value);
}

StatisticsText FormatStatistics(double crest, double peak1, double rms1, double peak2, double rms2)
{
    const std::string peak = GetText(1000025);
    StatisticsText text;
    text.peak1 = Line(peak, peak1);
    text.rms1 = Line("RMS", rms1);
    text.peak2 = Line(peak, peak2);
    text.rms2 = Line("RMS", rms2);
    // The crest factor hangs on channel 1's peak alone, while the balance needs both RMS values:
    // 0.5 against 0.25 gives 6.02dB.
    text.crest =
        peak1 < kFloor ? platform::FormatC("Crest   %s", "-NA-") : platform::FormatC("Crest   %2.2f", crest);
    const std::string balance =
        rms1 < kFloor || rms2 < kFloor
            ? std::string("-NA-")
            : platform::FormatC("%3.2fdB", 20.0 * std::log10(rms1) - 20.0 * std::log10(rms2));
    text.crest += platform::FormatC("\t%s  %s", GetText(1000216).c_str(), balance.c_str());
    text.bars = {Bar(peak1), Bar(rms1), Bar(peak2), Bar(rms2)};
    return text;
}

std::array<double, kPresetCount> DefaultPresets()
{
    return {20,  30,  40,  50,  60,   70,   80,   90,   100,  200,  300,  400,  440,   500,
            600, 700, 800, 900, 1000, 2000, 3000, 3150, 4000, 5000, 7000, 9000, 10000, 16000};
}

std::string PresetCaption(double frequency)
{
    return platform::FormatC("%5.1f", frequency);
}

// Inverse of the square law in DistortionDrive: a drive of 2.25 has the root 1.5, and 1.5 * 200 /
// 3 is position 100.
int DistortionPosition(double drive)
{
    if (!(drive > 0.0))
        return 0;
    return std::clamp(static_cast<int>(std::sqrt(drive) * 200.0 / 3.0), 0, 100);
}

double DistortionDrive(int position)
{
    const double root = position * 0.015;
    // Position 0 gives a drive of 0.001 instead of 0.
    return position == 0 ? root * root + 0.001 : root * root;
}

}  // namespace generator_tools

namespace generator_tools
{

// 0 dB is 1 V, and -500 mV becomes 0.5 V because the sign is dropped. A unit other than dB or mV
// counts as volts.
double RequestedRms(double value, int unit)
{
    double volts = value;
    if (unit == kLevelUnitDb)
        volts = std::pow(10.0, value * 0.05);
    else if (unit == kLevelUnitMv)
        volts = value * 0.001;
    return std::fabs(volts);
}

bool ReadEntryNumber(const std::string& text, double& value)
{
    std::size_t used = 0;
    const double read = platform::ParseDouble(text, &used);
    // For "5x" one character is used and the x remains, so the text is refused and value keeps its
    // old content.
    if (used == 0 || text.find_first_not_of(" \t", used) != std::string::npos)
        return false;
    value = read;
    return true;
}

LevelSet SetChannelLevel(CGeneratorMatrix& engine, CGeneratorMatrix_settings& copy, int channel, double value,
                         int unit, bool ticked)
{
    if (channel < 0 || channel >= kGeneratorOutputChannels)
        return LevelSet::NotActive;
    auto& target = engine.m_settings.m_channel[static_cast<std::size_t>(channel)];
    auto& shown = copy.m_channel[static_cast<std::size_t>(channel)];
    const double requested = RequestedRms(value, unit);
    // An infinite or undefined entry is no level: it would not switch the channel off, nor scale it.
    if (!std::isfinite(requested))
        return LevelSet::NotFinite;
    // Tested before the tick, so a request for 0 V switches off an unticked row too. In dB the
    // limit lies at -180.
    if (!(requested >= 1e-9))
    {
        target.m_active = 0;
        shown.m_active = 0;
        return LevelSet::Deactivated;
    }
    if (!ticked)
        return LevelSet::NotActive;
    const double measured = engine.GetOutputRmsCalibrated(channel);
    // A silent channel has no level to correct: an infinite scale would be stored.
    if (!(measured > 0.0) || !std::isfinite(requested / measured))
        return LevelSet::Silent;
    // The measured level already contains the present scale, so the correction multiplies it: 0.5
    // V measured and 1 V requested give a ratio of 2. With a peak of 0.4 that passes the next test
    // (0.8); with 0.6 it is refused (1.2).
    const double ratio = requested / measured;
    // The output scales with the level: a peak carried beyond full scale would be cut off, and the
    // channel would play a distorted signal at a level other than the one asked for.
    if (engine.m_stats[static_cast<std::size_t>(channel)].GetPeak() * ratio > 1.0)
        return LevelSet::BeyondFullScale;
    if (target.m_calibrated != 0)
    {
        target.m_calibrated_target *= ratio;
        // The copy takes the engine's result instead of multiplying its own value, so the two
        // agree even if they differed before.
        shown.m_calibrated_target = target.m_calibrated_target;
    }
    else
    {
        target.m_scale *= ratio;
        shown.m_scale = target.m_scale;
    }
    return LevelSet::Corrected;
}

std::array<std::string, 2> LevelReadouts(double rms, bool ticked)
{
    // The RMS test also keeps 0 and nan away from the logarithm.
    if (!ticked || !(rms > 0.0))
        return {"--", "--"};
    return {FormatEngineering(rms, 4, "V"), platform::FormatC("%3.3fdB", 20.0 * std::log10(rms))};
}

}  // namespace generator_tools
