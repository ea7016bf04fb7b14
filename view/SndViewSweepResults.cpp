// The sweep log and the measurement header of the result files, in the simple form the sweeps
// need: the log holds the header and the raw table (frequency or generator level, then RMS, THD+N
// and THD of each channel).
#include "view/SndView.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "dsp/FrequencyWeighting.h"
#include "engine/SoundIn.h"
#include "platform/NumberFormat.h"

std::string CSndView::MeasurementHeaderText() const
{
    char when[128] = "";
    const std::time_t now = std::time(nullptr);
    if (const std::tm* local = std::localtime(&now))
        std::strftime(when, sizeof when, "%A, %B %d, %Y %c", local);
    std::string text = platform::FormatC("%s\nSamplerate=%i;  FFT length=%i\n", when, m_engine.m_nSampleRate,
                                         m_engine.m_nFftSize);
    text += platform::FormatC("Average=%i\n", m_engine.m_nAverageCount);
    text += platform::FormatC("Window type=%s; Weighting=%s\n", m_engine.m_strWindowName.c_str(),
                              GetWeightingName(m_engine.m_nWeightingType).c_str());
    text += m_engine.m_bDcBlock ? "DC filter on\n" : "DC filter off\n";
    return text;
}

bool CSndView::WriteSweepLog(int kind)
{
    std::FILE* file = std::fopen(m_strSweepLogPath.c_str(), "w");
    if (!file)
        return false;
    const CThdResults& table = m_thdResults;
    std::string text = kind == 0 ? "Frequency sweep\n" : "Level sweep\n";
    text += MeasurementHeaderText();
    text += kind == 0 ? "\nfrequency[Hz]" : "\nlevel[dB]";
    for (int c = 0; c < table.m_channelCount; ++c)
        text += platform::FormatC("\tRMS CH%i\tTHD+N CH%i\tTHD CH%i", c + 1, c + 1, c + 1);
    text += "\n";
    for (int p = 0; p < table.m_pointCount; ++p)
    {
        const auto i = static_cast<std::size_t>(p);
        const double x =
            kind == 0 ? table.m_frequencies[i]
                      : (table.m_secondValues[i] > 0.0 ? 20.0 * std::log10(table.m_secondValues[i]) : -300.0);
        text += platform::FormatC("%f", x);
        for (int c = 0; c < table.m_channelCount; ++c)
            text += platform::FormatC("\t%g\t%g\t%g", table.GetValue(CThdResults::kTypeRms, p, c),
                                      table.GetValue(CThdResults::kTypeThdN, p, c),
                                      table.GetValue(CThdResults::kTypeThd, p, c));
        text += "\n";
    }
    bool written = std::fputs(text.c_str(), file) >= 0;
    written = std::fclose(file) == 0 && written;
    return written;
}
