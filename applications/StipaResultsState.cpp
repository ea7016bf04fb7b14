#include "applications/StipaResultsState.h"

#include <algorithm>
#include <cmath>

#include "common/NumberTexts.h"
#include "dsp/StipaAnalyzer.h"
#include "platform/NumberFormat.h"
#include "texts/TextTable.h"

namespace
{

constexpr int kTextRating = 1000175;
constexpr unsigned kGreen = 65280;
constexpr unsigned kRed = 255;

// "%.1f" of a power in dB, "--" for a power not above 0.
std::string LevelText(double power, const char* format)
{
    return power > 0.0 ? platform::FormatC(format, 10.0 * std::log10(power)) : std::string("--");
}

// The place of an octave band among the seven from 125 Hz to 8 kHz (0 .. 6), where its column
// and its signal-to-noise value stand; -1 for a centre outside them.
int OctavePlace(double centre)
{
    if (!(centre > 0.0))
        return -1;
    const int place = static_cast<int>(std::lround(std::log2(centre / 125.0)));
    return place >= 0 && place < CStiBandValues::kFileBands ? place : -1;
}

}  // namespace

void CStipaResultsState::ToggleRasti()
{
    m_rasti = !m_rasti;
    m_ntiStipa = false;
}

void CStipaResultsState::ToggleNtiStipa()
{
    m_ntiStipa = !m_ntiStipa;
    m_rasti = false;
}

int CStipaResultsState::GetSelectedMethod() const
{
    if (m_rasti)
        return kMethodRasti;
    if (m_ntiStipa)
        return kMethodNtiStipa;
    return kMethodStipa;
}

std::string CStipaResultsState::MakeClipboardText(const std::string& maleWord,
                                                  const std::string& femaleWord) const
{
    const bool rasti = m_method == kMethodRasti;
    std::string text = m_stiLine;
    const auto add = [&text](const std::string& line)
    {
        text += "\r\n";
        text += line;
    };
    add(m_mtiLine);
    add(m_m1Line);
    add(m_m2Line);
    if (rasti)
        for (const std::string& line : m_rastiLines)
            add(line);
    add(m_rmsLine);
    add(rasti ? std::string() : (m_gender == 0 ? maleWord : femaleWord));
    add(m_elapsedLine);
    return text;
}

bool CStipaResultsState::SaveRms(const std::string& path, int setIndex) const
{
    if (setIndex != kStiSetSignal && setIndex != kStiSetNoise)
        return false;
    return WriteStiBandValues(path, m_rms, setIndex);
}

StipaRefreshResult CStipaResultsState::Refresh(CStipaAnalyzer& analyzer,
                                               std::array<std::vector<std::string>, 8>& columns)
{
    StipaRefreshResult result;
    result.signalToNoise = m_snrRequest;
    result.backgroundNoise = m_noiseRequest;
    m_snrRequest = false;
    m_noiseRequest = false;

    const int method = GetSelectedMethod();
    if (method != m_method)
    {
        m_method = method;
        analyzer.SetMode(method);
    }
    result.genderEnabled = m_method == kMethodStipa;
    bool reset = m_resetRequest;
    m_resetRequest = false;
    const int male = m_gender == 0 ? 1 : 0;
    if (analyzer.m_male != male)
    {
        analyzer.m_male = male;
        reset = true;
    }
    if (reset)
        analyzer.Reset();

    const double seconds = analyzer.m_sampleRate > 0.0
                               ? static_cast<double>(analyzer.m_samplesSinceReset) / analyzer.m_sampleRate
                               : 0.0;
    m_title = m_method == kMethodRasti ? "RASTI" : m_method == kMethodNtiStipa ? "STIPA" : "STI-PA";
    // Without a signal in any band there is no modulation to measure: no input reads "--".
    bool signal = false;
    for (int k = 0; k < analyzer.GetBandCount(); ++k)
        signal =
            signal ||
            IsShownLevel(10.0 * std::log10(std::max(analyzer.m_bandPower[static_cast<std::size_t>(k)], 0.0)));
    const double sti = !signal ? 0.0 : m_method == kMethodStipa ? analyzer.m_stiSixBand : analyzer.m_sti;
    // An index of 0 with a signal is a figure (no modulation left); only its CIS has none. While the
    // analyser settles it has no index yet (a negative one): none is shown.
    const bool measured = signal && sti >= 0.0;
    const std::string stiText = measured ? platform::FormatC("%.2f", sti) : std::string("--");
    const std::string cisText =
        sti > 0.0 ? platform::FormatC("%.2f", std::log10(sti) + 1.0) : std::string("--");
    const bool valid = seconds > kStipaValidSeconds;
    const std::string rating = GetText(kTextRating);
    m_stiLine =
        platform::FormatC(valid ? "STI: %s CIS: %s %s:%s" : "STI: ?%s? CIS: ?%s? %s:%s", stiText.c_str(),
                          cisText.c_str(), rating.c_str(), measured ? GetStipaRating(sti).c_str() : "--");
    m_stiValue = "STI:" + stiText;
    m_cisValue = "CIS:" + cisText;
    m_resultColour = valid ? kGreen : kRed;
    m_elapsedLine = platform::FormatC("%.0fs", seconds);

    const int bands = analyzer.GetBandCount();
    const auto depthLine = [&](const char* title, int j)
    {
        std::string line = title;
        for (int k = 0; k < bands; ++k)
            line += m_method == kMethodRasti && j == 4 && k == 0
                        ? std::string(" -- ")
                        : platform::FormatC("%.3f ", analyzer.GetModulationDepth(j, k));
        return line;
    };
    m_rmsLine = "RMS: ";
    m_mtiLine = "MTI:";
    for (int k = 0; k < bands; ++k)
    {
        m_rmsLine += LevelText(analyzer.m_bandPower[static_cast<std::size_t>(k)], "%.1f") + " ";
        m_mtiLine += platform::FormatC("%.3f ", analyzer.m_mti[static_cast<std::size_t>(k)]);
    }
    m_m1Line = depthLine("M1: ", 0);
    m_m2Line = depthLine("M2: ", 1);
    m_rastiLines = {depthLine("M3: ", 2), depthLine("M4: ", 3), depthLine("M5: ", 4)};

    // The band levels as a signal-to-noise file holds them, by the octave band's own place.
    m_rms.Reset();
    for (int k = 0; k < bands; ++k)
    {
        const double power = analyzer.m_bandPower[static_cast<std::size_t>(k)];
        const int place = OctavePlace(analyzer.GetBandCentre(k));
        if (power > 0.0 && place >= 0)
            m_rms.m_values[static_cast<std::size_t>(place)] = 10.0 * std::log10(power);
    }

    // The table: levels, MTI, M1 and M2 of each band the method has, under its own octave's
    // heading; the columns of octaves the method leaves out stay empty.
    for (std::size_t column = 1; column < columns.size(); ++column)
        columns[column].assign(4, std::string());
    for (int k = 0; k < bands; ++k)
    {
        const int place = OctavePlace(analyzer.GetBandCentre(k));
        if (place < 0)
            continue;
        std::vector<std::string>& cells = columns[static_cast<std::size_t>(place) + 1];
        const auto band = static_cast<std::size_t>(k);
        cells[0] = LevelText(analyzer.m_bandPower[band], "%.1fdB ");
        cells[1] = platform::FormatC("%.3f ", analyzer.m_mti[band]);
        cells[2] = platform::FormatC("%.3f ", analyzer.GetModulationDepth(0, k));
        cells[3] = platform::FormatC("%.3f ", analyzer.GetModulationDepth(1, k));
    }
    return result;
}
