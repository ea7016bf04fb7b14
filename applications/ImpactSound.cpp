/*
 * Holds the record of an impact-sound measurement, saves and loads it, derives the weighted
 * reduction and writes the German report. ReadImpactBandLevels supplies one level per expected
 * band from the analyser's meters. DeltaL turns the record's levels into a reduction per band by
 * comparison with a reference sample, and ComputeImpactReductionIndexFromDeltaL condenses these
 * into one figure by shifting a reference curve. The report computes both anew from the bands.
 * Arrays of bands are matched by index throughout, so their order must stay the same.
 */
#include "applications/ImpactSound.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "applications/LevelLogger.h"
#include "common/HtmlReport.h"
#include "common/IniFile.h"
#include "common/NumberTexts.h"
#include "common/ShellHelpers.h"
#include "dsp/BandAnalyzer.h"
#include "platform/NumberFormat.h"

namespace
{

// Entry i belongs to kImpactBandCentres[i]. A list shorter than kImpactBands would be filled up
// with zeros without a compile error.
constexpr std::array<double, kImpactBands> kDefaultDeltaLRef = {
    1.9, 2.7, 1.5, 2.3, 3.7, 3.3, 5.3, 7.9, 10.1, 15.6, 25.3, 32.9, 32.9, 38.9, 42.4, 47.3};
// The constructor uses these for both the sample and the reference level, so they cancel out and a
// fresh record's DeltaL equals kDefaultDeltaLRef: 1.9 + 63.4 - 63.4 = 1.9 in the first band.
constexpr std::array<double, kImpactBands> kDefaultLevels = {63.4, 65.0, 69.2, 67.1, 68.6, 68.2, 66.4, 63.7,
                                                             62.5, 58.9, 48.9, 42.0, 42.2, 36.7, 33.8, 28.5};
// A level meter that reads zero gives this level instead of minus infinity.
constexpr double kSilentLevel = -200.0;

std::string BandSection(const std::string& section, int band)
{
    return platform::FormatC("%s.Band_%i", section.c_str(), band);
}

// "%.1f" with the decimal-comma setting.
std::string Decimal1(double value)
{
    std::string text = platform::FormatC("%.1f", value);
    ApplyDecimalComma(text);
    return text;
}

std::string ReportTime(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    char text[128] = {};
    std::strftime(text, sizeof text, "%A, %B %d, %Y %H:%M:%S", &local);
    return text;
}

}  // namespace

CMaterialSample::CMaterialSample()
{
    const std::time_t now = std::time(nullptr);
    m_timeReference = now;
    m_timeMeasurement = now;
    m_bands.resize(kImpactBands);
    for (std::size_t i = 0; i < m_bands.size(); ++i)
    {
        m_bands[i].m_dFrequency = kImpactBandCentres[i];
        m_bands[i].m_dDeltaLRef = kDefaultDeltaLRef[i];
        m_bands[i].m_dLevel = kDefaultLevels[i];
        m_bands[i].m_dReferenceLevel = kDefaultLevels[i];
    }
}

// The results of the single writes are not looked at; CommitBatch decides the return value.
// LoadFromIni sizes the bands by "Number of bands" while the loop here follows m_bands, so
// m_nBands has to equal m_bands.size() for the record to come back complete.
bool CMaterialSample::SaveToIni(const std::string& path, const std::string& section) const
{
    CIniFile file;
    if (!file.SetFileName(path))
        return false;
    file.BeginBatch();
    file.WriteInt(section, "Number of bands", m_nBands);
    file.WriteString(section, "Manufacturer", m_strManufacturer);
    file.WriteString(section, "Name", m_strName);
    file.WriteString(section, "Type", m_strType);
    file.WriteDouble(section, "Freq min", m_dFreqMin);
    file.WriteDouble(section, "Freq max", m_dFreqMax);
    file.WriteTime(section, "Date ref", m_timeReference);
    file.WriteTime(section, "Date", m_timeMeasurement);
    file.WriteDouble(section, "Temperature", m_dTemperature);
    file.WriteDouble(section, "Humidity", m_dHumidity);
    file.WriteDouble(section, "Temperature Ref", m_dTemperatureRef);
    file.WriteDouble(section, "Humidity Ref", m_dHumidityRef);
    file.WriteDouble(section, "Reference Delta LW", m_dReferenceDeltaLw);
    file.WriteDouble(section, "Delta LW", m_dDeltaLw);
    for (std::size_t i = 0; i < m_bands.size(); ++i)
    {
        const std::string band = BandSection(section, static_cast<int>(i));
        file.WriteDouble(band, "Frequency", m_bands[i].m_dFrequency);
        file.WriteDouble(band, "Delta L Ref", m_bands[i].m_dDeltaLRef);
        file.WriteDouble(band, "RMS", m_bands[i].m_dLevel);
        file.WriteDouble(band, "RMS Ref", m_bands[i].m_dReferenceLevel);
    }
    const bool written = file.CommitBatch();
    file.EndBatch();
    return written;
}

// A missing file, a refused name or a failed load returns false before any field is touched. After
// that, each missing key keeps the field's current value and the result is true.
bool CMaterialSample::LoadFromIni(const std::string& path, const std::string& section)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    CIniFile file;
    if (!file.SetFileName(path))
        return false;
    if (!file.LoadBatch())
    {
        file.EndBatch();
        return false;
    }
    // A damaged count cannot make the record larger than its band limit.
    m_nBands = std::clamp(file.ReadInt(section, "Number of bands", m_nBands), 0, kMaxImpactBands);
    m_strManufacturer = file.ReadString(section, "Manufacturer", m_strManufacturer);
    m_strName = file.ReadString(section, "Name", m_strName);
    m_strType = file.ReadString(section, "Type", m_strType);
    m_dFreqMin = file.ReadDouble(section, "Freq min", m_dFreqMin);
    m_dFreqMax = file.ReadDouble(section, "Freq max", m_dFreqMax);
    m_timeReference = file.ReadTime(section, "Date ref", m_timeReference);
    m_timeMeasurement = file.ReadTime(section, "Date", m_timeMeasurement);
    m_dTemperature = file.ReadDouble(section, "Temperature", m_dTemperature);
    m_dHumidity = file.ReadDouble(section, "Humidity", m_dHumidity);
    m_dTemperatureRef = file.ReadDouble(section, "Temperature Ref", m_dTemperatureRef);
    m_dHumidityRef = file.ReadDouble(section, "Humidity Ref", m_dHumidityRef);
    m_dReferenceDeltaLw = file.ReadDouble(section, "Reference Delta LW", m_dReferenceDeltaLw);
    m_dDeltaLw = file.ReadDouble(section, "Delta LW", m_dDeltaLw);
    // Resizing before the loop keeps the bands already present, whose values then serve as
    // defaults for missing keys; added bands start from CImpactBand's own defaults. A count below
    // kImpactBands loads, but gives no weighted reduction later.
    m_bands.resize(static_cast<std::size_t>(m_nBands));
    for (std::size_t i = 0; i < m_bands.size(); ++i)
    {
        const std::string band = BandSection(section, static_cast<int>(i));
        CImpactBand& b = m_bands[i];
        b.m_dFrequency = file.ReadDouble(band, "Frequency", b.m_dFrequency);
        b.m_dDeltaLRef = file.ReadDouble(band, "Delta L Ref", b.m_dDeltaLRef);
        b.m_dLevel = file.ReadDouble(band, "RMS", b.m_dLevel);
        b.m_dReferenceLevel = file.ReadDouble(band, "RMS Ref", b.m_dReferenceLevel);
    }
    file.EndBatch();
    return true;
}

std::vector<double> CMaterialSample::DeltaL() const
{
    std::vector<double> deltaL;
    deltaL.reserve(m_bands.size());
    for (const CImpactBand& band : m_bands)
        deltaL.push_back(band.m_dDeltaLRef + band.m_dReferenceLevel - band.m_dLevel);
    return deltaL;
}

// The heading's Delta LW is computed from the bands and referenceFloor; the stored m_dDeltaLw is
// not read here.
bool CMaterialSample::WriteReport(const std::string& path, std::span<const float> referenceFloor) const
{
    CHtmlReport report;
    report.m_strTitle = "Messbericht Trittschalldämpfung";
    report.m_strPath = path;
    if (!report.Open())
        return false;
    report.Heading1("Konfiguration");
    report.WriteLine("Hersteller der Probe: " + m_strManufacturer);
    report.WriteLine("Name der Probe: " + m_strName);
    if (!m_strType.empty())
        report.WriteLine("Typ der Probe: " + m_strType);
    report.WriteLine("Zeitpunkt der Messung: " + ReportTime(m_timeMeasurement));
    report.WriteLine("Zeitpunkt der Kalibrierung: " + ReportTime(m_timeReference));

    // No weighted reduction is written when the bands give none.
    report.Heading1("Delta LW: " + FormatImpactReduction(ComputeImpactReductionIndex(*this, referenceFloor)));
    report.WriteLine(platform::FormatC("Delta LW der Referenzprobe: %.0fdB", m_dReferenceDeltaLw));
    report.WriteLine("Temperatur " + Decimal1(m_dTemperature) + "°C  rel. Luftfeuchtigkeit " +
                     Decimal1(m_dHumidity) + "%");
    report.LineBreak();
    report.Heading1(platform::FormatC("Ergebnisse in Terzen von %.0fHz bis %.0fHz", m_dFreqMin, m_dFreqMax));
    report.LineBreak();

    std::vector<std::string> frequencies;
    std::vector<std::string> deltaL;
    std::vector<std::string> levels;
    std::vector<std::string> referenceLevels;
    std::vector<std::string> deltaLRef;
    std::vector<std::string> floor;
    const std::vector<double> reduction = DeltaL();
    for (std::size_t i = 0; i < m_bands.size(); ++i)
    {
        frequencies.push_back(platform::FormatC("%.0f", m_bands[i].m_dFrequency));
        deltaL.push_back(Decimal1(reduction[i]));
        levels.push_back(Decimal1(m_bands[i].m_dLevel));
        referenceLevels.push_back(Decimal1(m_bands[i].m_dReferenceLevel));
        deltaLRef.push_back(Decimal1(m_bands[i].m_dDeltaLRef));
        // The placeholder keeps this column as long as the others when the floor has fewer values
        // than the record has bands.
        floor.push_back(i < referenceFloor.size() ? Decimal1(referenceFloor[i]) : std::string("--"));
    }
    report.Heading2("Delta L der Probe");
    report.WriteText(MakeHtmlTable2(frequencies, deltaL, "Frequenz [Hz]", "Delta L [dB]"));
    report.LineBreak();
    report.Heading2("Pegel");
    report.WriteText(MakeHtmlTable3(frequencies, levels, referenceLevels, "Frequenz [Hz]", "Pegel [dB]",
                                    "Pegel Ref [dB]"));
    report.Heading2("Delta L Referenzprobe");
    report.WriteText(MakeHtmlTable3(frequencies, deltaLRef, floor, "Frequenz [Hz]", "Delta L Ref [dB]",
                                    "Bezugsdecke [dB]"));
    // A page that did not reach the disk whole (a full disk) is not a report written.
    return report.Close() == 0;
}

// Subtracts the reductions from the bare reference floor's levels and looks for the lowest
// whole-decibel shift of the reference curve at which the unfavourable deviations stay within the
// limit. Just the first kImpactBands entries count; with fewer in either span there is no result.
std::optional<double> ComputeImpactReductionIndexFromDeltaL(std::span<const double> deltaL,
                                                            std::span<const float> referenceFloor)
{
    if (deltaL.size() < static_cast<std::size_t>(kImpactBands) ||
        referenceFloor.size() < static_cast<std::size_t>(kImpactBands))
        return std::nullopt;
    std::array<double, kImpactBands> onFloor{};
    for (std::size_t i = 0; i < onFloor.size(); ++i)
    {
        // A NaN has to be caught here: std::max(0.0, NaN) returns 0.0, so such a band would pass
        // as having no deviation.
        if (!std::isfinite(deltaL[i]))
            return std::nullopt;
        onFloor[i] = referenceFloor[i] - deltaL[i];
    }
    // The sum cannot grow as the curve rises, so going upwards makes the first shift within the
    // limit the lowest one.
    for (int shift = kLowestShift; shift <= kHighestShift; ++shift)
    {
        double unfavourable = 0.0;
        // Levels below the curve do not offset those above it: 65 dB against a shifted curve value
        // of 62 dB adds 3, while 60 dB adds 0.
        for (std::size_t i = 0; i < onFloor.size(); ++i)
            unfavourable += std::max(0.0, onFloor[i] - (kImpactReferenceCurve[i] + shift));
        if (unfavourable <= kMaxUnfavourableSum + kUnfavourableSumTolerance)
        {
            // At the lowest shift tried the true shift may lie further down: no result.
            if (shift == kLowestShift)
                return std::nullopt;
            // The shifted curve's eighth entry is the weighted level of the covered floor. Each
            // decibel of extra shift lowers the reduction by one.
            return kReferenceFloorWeightedLevel - (kImpactReferenceCurve[7] + shift);
        }
    }
    // Even the highest shift leaves too large a sum.
    return std::nullopt;
}

std::optional<double> ComputeImpactReductionIndex(const CMaterialSample& sample,
                                                  std::span<const float> referenceFloor)
{
    return ComputeImpactReductionIndexFromDeltaL(sample.DeltaL(), referenceFloor);
}

std::string FormatImpactReduction(const std::optional<double>& deltaLw)
{
    return deltaLw ? platform::FormatC("%.0fdB", *deltaLw) : std::string("--");
}

// Returns how many expected bands were found, in order from the first. Entries of levels from that
// count on are left as they were, so the caller has to compare the result with kImpactBands before
// using the whole array.
int ReadImpactBandLevels(const CBandAnalyzer& analyzer, const CLevelLogger* logger,
                         std::array<double, kImpactBands>& levels)
{
    // A stopped logger's recorded bands are what the analyser's meters hold after its evaluation.
    const bool recorded = logger && logger->GetState() == CLevelLogger::kStopped &&
                          logger->GetLoggedBandCount() > 0 && logger->GetStoredBlocks() > 0;
    const int bandCount =
        recorded ? std::min(logger->GetLoggedBandCount(), CBandAnalyzer::kMaxBands)
                 : std::clamp(static_cast<int>(analyzer.m_bandCount), 0, CBandAnalyzer::kMaxBands);
    int found = 0;
    // found is both the count and the index of the next expected centre. Analyser bands before it
    // are skipped, but an expected band that is absent is never passed over, so the count stays
    // there.
    for (int band = 0; band < bandCount && found < kImpactBands; ++band)
    {
        const double centre = recorded ? logger->m_bands.m_centers[static_cast<std::size_t>(band)]
                                       : analyzer.m_bandCenters[static_cast<std::size_t>(band)];
        const double expected = kImpactBandCentres[static_cast<std::size_t>(found)];
        // The tolerance is relative, 0.001 Hz at 1000 Hz. It absorbs rounding but not a different
        // centre: 1258.9 Hz does not match 1250 Hz.
        if (std::abs(centre - expected) > 1e-6 * expected)
            continue;
        const CLevelMeter* meter = analyzer.m_bandMeters[static_cast<std::size_t>(band)].get();
        // A band without a meter gives no level: the expected band stays missing.
        if (!meter)
            continue;
        // An RMS of 1 gives 0 dB and 0.1 gives -20 dB. Zero and NaN both fail the comparison and
        // give kSilentLevel, which is also the lower limit for tiny values.
        const double rms = meter->GetLevel(kLevelEquivalent);
        levels[static_cast<std::size_t>(found)] =
            rms > 0.0 ? std::max(kSilentLevel, 20.0 * std::log10(rms)) : kSilentLevel;
        ++found;
    }
    return found;
}
