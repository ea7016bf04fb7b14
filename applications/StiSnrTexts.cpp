/*
 * Converts the seven octave-band ratios between numbers and editable texts and moves them to and
 * from files. Loading parses the current texts, lets the file's values replace them and formats
 * the outcome again; saving writes the texts as they stand, without parsing. Functions that can
 * refuse their input work on local copies first, so the caller's set or texts stay as they were.
 */
#include "applications/StiSnrTexts.h"

#include <cmath>
#include <utility>

#include "common/IniFile.h"
#include "platform/NumberFormat.h"

namespace
{

// Formatting writes this mark and parsing compares against it, so both must share one spelling.
constexpr const char* kNoNoise = "--";
// What the SIGNAL and NOISE sets are preset to, so that a file without them is recognised.
constexpr double kMissingSet = -250.0;

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    // Text of blanks only becomes empty, which ParseStiSnr then refuses.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string FormatStiSnr(double value, double limit)
{
    if (value >= limit)
        return kNoNoise;
    return platform::FormatC("%.1f", value);
}

StiSnrTexts MakeStiSnrTexts(const CStiBandValues& values)
{
    StiSnrTexts texts;
    for (int band = 0; band < CStiBandValues::kFileBands; ++band)
        texts[band] = FormatStiSnr(values.m_values[band], values.m_limit);
    return texts;
}

bool ParseStiSnr(const std::string& text, double defaultValue, double& value)
{
    std::string number = Trimmed(text);
    if (number == kNoNoise)
    {
        value = defaultValue;
        return true;
    }
    // "12,5" becomes "12.5". A text with both marks, such as "1,234.5", turns into "1.234.5" and
    // is not one whole number.
    for (char& c : number)
        if (c == ',')
            c = '.';
    std::size_t used = 0;
    const double parsed = platform::ParseDouble(number, &used);
    // The whole text must be used up, so "12 dB" is refused, as are infinities and NaN. The output
    // value is written only after this test.
    if (number.empty() || used != number.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool ApplyStiSnrTexts(const StiSnrTexts& texts, CStiBandValues& values, int& badBand)
{
    // All bands are read here before the first is stored, so a bad text in band 5 cannot leave
    // bands 0 to 4 changed.
    std::array<double, CStiBandValues::kFileBands> read{};
    for (int band = 0; band < CStiBandValues::kFileBands; ++band)
    {
        if (!ParseStiSnr(texts[band], values.m_defaultValue, read[band]))
        {
            badBand = band;
            return false;
        }
    }
    for (int band = 0; band < CStiBandValues::kFileBands; ++band)
        values.m_values[band] = read[band];
    badBand = -1;
    return true;
}

std::string StiSnrRefusal(int band, const std::string& text)
{
    return "The signal-to-noise ratio \"" + text + "\" of the " + StiSnrBandTitle(band) +
           " band is not a number.\nEnter a value in dB, or \"--\" for a band without noise.";
}

std::string StiSnrBandTitle(int band)
{
    // Each band doubles the one before: band 0 is 125, band 3 is 125 * 8 = 1000 and band 6 is
    // 8000. SaveStiSnrTexts uses this as the key, so a changed format changes the files too.
    return platform::FormatC("%.0fHz", 125.0 * std::ldexp(1.0, band));
}

bool LoadStiSnrTexts(const std::string& path, StiSnrTexts& texts, std::string* refusal)
{
    CStiBandValues snr;
    // Starting from the present texts keeps the bands the file does not mention; a text that
    // cannot be read falls back to the default.
    for (int band = 0; band < CStiBandValues::kFileBands; ++band)
        if (!ParseStiSnr(texts[band], snr.m_defaultValue, snr.m_values[band]))
            snr.m_values[band] = snr.m_defaultValue;
    CStiBandValues signal;
    CStiBandValues noise;
    signal.SetAll(kMissingSet);
    noise.SetAll(kMissingSet);
    std::string refused;
    // A failed read with an empty refused text is no error and the loop goes on. Only a value that
    // is no number ends the load, before the texts are touched.
    for (const auto& [set, values] :
         {std::pair{kStiSetSnr, &snr}, {kStiSetSignal, &signal}, {kStiSetNoise, &noise}})
        if (!ReadStiBandValues(path, *values, set, &refused) && !refused.empty())
        {
            if (refusal)
                *refusal = std::string("The file ") + path + " holds \"" + refused + "\" in its " +
                           g_stiBandValueSetNames[static_cast<std::size_t>(set)] +
                           " section, which is no number. Nothing was loaded.";
            return false;
        }
    // Band 0 still at its preset means no SIGNAL value was read, and the SNR values stand.
    // Otherwise the difference replaces them in full.
    if (std::fabs(signal.m_values[0] - kMissingSet) > 1e-6)
        snr = signal.Difference(noise);
    texts = MakeStiSnrTexts(snr);
    return true;
}

bool SaveStiSnrTexts(const std::string& path, const StiSnrTexts& texts)
{
    CIniFile ini;
    if (!ini.SetFileName(path))
        return false;
    const std::string section = std::string("STI Signal to Noise.") + g_stiBandValueSetNames[kStiSetSnr];
    bool written = true;
    for (int band = 0; band < CStiBandValues::kFileBands; ++band)
        written = ini.WriteString(section, StiSnrBandTitle(band), texts[band]) && written;
    return written;
}
