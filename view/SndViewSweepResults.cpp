// The window's sweep result table: the sweep log with the table in text form, the calibration of
// frequency-sweep results, and the plot and copy commands.
#include "view/SndView.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "common/CurveFit.h"
#include "common/FloatSort.h"
#include "common/NumberTexts.h"
#include "common/TextDataFiles.h"
#include "display/settings/ViewSettings.h"
#include "dsp/Fft.h"
#include "dsp/FractionalOctaveSmoothing.h"
#include "engine/SoundIn.h"
#include "platform/NumberFormat.h"
#include "texts/TextTable.h"
#include "view/ViewFrame.h"
#include "view/ViewModes.h"

namespace
{

// Turns the sweep result table m_thdResults into a text log, curves on screen and copies in other
// windows. Kind 0 is a frequency sweep and kind 1 a level sweep, and that number decides the x
// axis, the captions and the view mode. PlotSweepResults copies one result type from the table
// into m_afSweepX and m_afSweepY, and the range methods then size the axes from those buffers and
// the point and channel counts stored with them. SweepYScaleOf is the common rule for decibels,
// percent or linear display, so plot, unit text and axis agree. Calibration writes back into the
// table, so curves plotted before it are out of date until they are plotted again.
constexpr int kTextNotAvailable = 1000382;
constexpr int kTextSweepMeasurement = 1000381;
constexpr int kTextResults = 1000111;
constexpr const char* kNoSweepDataMessage = "Window contains no sweep measurement data";
// Harmonic curves "Plot Harmonics" draws at most.
constexpr int kMaxHarmonicCurves = 10;
// The highest harmonic frequency plotted, as a share of the sample rate.
constexpr double kHarmonicFrequencyLimit = 0.49;

// Plot option bits.
constexpr int kUseMeasuredFrequency = 1;
// The level choice takes four bits from bit 5 up, and the value 1 there selects the measured
// level. Options 33, for example, has bit 0 set and 33 >> 5 = 1, so both measured choices are on.
constexpr int kMeasuredLevelShift = 5;
// The data folder of the remote-command traces ("Remote_CMD").
constexpr int kRemoteFolderId = 1010;

// Zero gives minus infinity, not an error, so text output has to pass the result through
// FormatLevelField. An amplitude of 0.1 gives -20 dB.
double Db(double linear)
{
    return 20.0 * std::log10(linear);
}

// How the y axis of a sweep-result plot shows a result type: levels (linear amplitudes or power)
// and distortion ratios in decibels, or, by the table's unit choice, levels in volts or watts and
// ratios in percent on a logarithmic axis; values that are decibels, hertz or degrees already
// stand as they are.
struct SweepYScale
{
    bool decibel = false;
    // Multiplier of log10 for the decibel display: 20 for amplitudes, 10 for power, so 10 W reads
    // 10 dB W.
    double logFactor = 20.0;
    // The stored ratio is not in percent yet. Whoever fills a curve multiplies by 100, as
    // PlotSweepResults and OnPlotHarmonics do.
    bool percent = false;
};

// Levels and ratios answer to different unit modes: a level leaves decibels only for kUnitLinear,
// a ratio only for kUnitPercent. A type in neither group keeps the defaults, so its values are
// shown unconverted.
SweepYScale SweepYScaleOf(int type, int unitMode)
{
    SweepYScale scale;
    const bool level = type == CThdResults::kTypeRms || type == CThdResults::kTypeRmsTrack ||
                       type == CThdResults::kTypeRmsWatt || type == CSndView::kSweepType2D;
    // Harmonics are numbered consecutively from kTypeFirstHarmonic, so a range test covers them
    // all, and other code reaches harmonic h by adding h to the first type.
    const bool ratio = type == CThdResults::kTypeThdN || type == CThdResults::kTypeThd ||
                       (type >= CThdResults::kTypeFirstHarmonic && type <= CThdResults::kTypeLastHarmonic);
    if (level)
    {
        scale.decibel = unitMode != CThdResults::kUnitLinear;
        scale.logFactor = type == CThdResults::kTypeRmsWatt ? 10.0 : 20.0;
    }
    else if (ratio)
    {
        scale.percent = unitMode == CThdResults::kUnitPercent;
        scale.decibel = !scale.percent;
    }
    return scale;
}

struct FileCloser
{
    void operator()(std::FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The sweep log

bool CSndView::WriteSweepLog(int kind)
{
    // Must be set before the table is written, because WriteSweepTable takes its caption and axis
    // values from this member.
    m_nSweepKind = kind;
    const bool written =
        WriteResultFile(m_strSweepLogPath,
                        [&](std::FILE* file)
                        {
                            std::fputs(kind == 0 ? "Frequency sweep \n" : "Level sweep \n", file);
                            WriteMeasurementHeader(*this, file);
                            std::fprintf(file, "Measurement intervall=%.1fms\n", m_dSweepIntervalMs);
                            WriteSweepTable(file);
                            return true;
                        });
    // What the run appends to its log goes nowhere when there is no new log: appended to the earlier
    // file it would make that a mixture of two runs.
    m_bSweepLogWritten = written;
    // Runs whether or not the file was written, so the results can be seen in the window even when
    // the log failed.
    ReplotSweepResults();
    if (!m_strSweepLogPath.empty())
        SaveMeasurementArchive(m_strSweepLogPath + ".mta");
    return written;
}

// A frequency sweep's log can hold this table twice: WriteSweepLog writes the values as measured,
// and CalibrateFrequencySweep appends them again after correction and smoothing. The columns
// depend on the channel, so the header lines and the row code below have to be changed together.
void CSndView::WriteSweepTable(std::FILE* file)
{
    // The measured values, without the plot's offset and factor.
    CThdResults table;
    table.CopyFrom(m_thdResults);
    const char* caption = m_nSweepKind == 0 ? "track_frequency" : "track_level[dB]";
    // OnSweepRunFinished writes the log before it restores the saved m_bHarmonicMarkers, so a run
    // prepared by ForceThdForSweep still gets its harmonic columns here.
    const bool enableThd = m_pSettings && m_pSettings->m_bHarmonicMarkers;
    for (int i = 0; i < table.m_channelCount; ++i)
    {
        if (table.m_channelCount > 1)
            std::fprintf(file, "\nCHANNEL #%i\n", i + 1);
        if (i == 0)
            std::fprintf(file,
                         enableThd ? "\n%s\tRMS[dB]\tRMS track[dB]\tpeak_level[dB]\tpeak_frequency[Hz]\t"
                                     "inband_level[dB]\tTHDN[dB]\tTHD[dB]\tharmonics[dB]\n"
                                   : "\n%s\tRMS[dB]\tRMS track[dB]\tpeak_level[dB]\tpeak_frequency[Hz]\t"
                                     "inband_level[dB]\tTHDN[dB]\tTHD[dB]\n",
                         caption);
        else if (i == 1)
            std::fprintf(file,
                         "\n%s\tRMS[dB]\tRMS track[dB]\tpeak_level[dB]\tpeak_frequency\tinband_level[dB]\t"
                         "THDN[dB]\tTHD[dB]\tphase difference [deg]\n",
                         caption);
        else
            std::fprintf(file,
                         "\n%s\tRMS[dB]\tRMS track[dB]\tpeak_level[dB]\tpeak_frequency\tinband_level[dB]\t"
                         "THDN[dB]\n",
                         caption);
        for (int j = 0; j < table.m_pointCount; ++j)
        {
            // A level without a number (a harmonic beyond the band, digital silence) reads "--", never
            // "-inf", which readers of the table take for text or refuse.
            const auto level = [](double db) { return FormatLevelField(db, 6); };
            const auto linear = [&](int type) { return level(Db(table.GetValue(type, j, i))); };
            // The axis value is read from m_thdResults, not from the local copy. Both have the
            // same points, so index j fits either. For a level sweep it is already in decibels.
            std::string row = platform::FormatC("%f", GetSweepAxisValue(m_nSweepKind, j));
            for (const std::string& field :
                 {linear(CThdResults::kTypeRms), linear(CThdResults::kTypeRmsTrack),
                  level(table.GetValue(CThdResults::kTypePeakLevel, j, i)),
                  platform::FormatC("%f", table.GetValue(CThdResults::kTypePeakPosition, j, i)),
                  level(table.GetValue(CThdResults::kTypeInbandLevel, j, i)), linear(CThdResults::kTypeThdN)})
                row += "\t" + field;
            // THD is written for the first two channels, harmonics for the first and phase for the
            // second, to match the three headers above. A column added to one side alone would
            // shift the fields under the wrong names.
            if (i <= 1)
                row += "\t" + linear(CThdResults::kTypeThd);
            if (i == 0 && enableThd)
                for (int h = 0; h < table.m_harmonicCount; ++h)
                    row += "\t" + linear(CThdResults::kTypeFirstHarmonic + h);
            if (i == 1)
                row += platform::FormatC("\t%f", table.GetValue(CThdResults::kTypePhase, j, i));
            row += "\n";
            std::fputs(row.c_str(), file);
        }
    }
}

// Adds text to the log of the current run. It returns false without touching the disk when
// WriteSweepLog did not succeed, since the path may then still hold an earlier run.
bool CSndView::AppendToSweepLog(const std::string& text)
{
    if (!m_bSweepLogWritten)
        return false;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(m_strSweepLogPath.c_str(), "a"));
    if (!file)
        return false;
    const bool written = std::fputs(text.c_str(), file.get()) >= 0;
    // Buffered text may reach the disk only at the close, so a full disk can show up here first.
    // The handle is released from its owner so that the result of fclose can be read, and fclose
    // stands first in the condition so that the file is closed even after a failed fputs.
    return std::fclose(file.release()) == 0 && written;
}

// ---------------------------------------------------------------------------------------------
// Calibration

void CSndView::ApplySweepCalibration()
{
    // The correction curves are looked up by frequency, so they have no meaning for a level sweep.
    if (m_nSweepKind != 0)
        return;
    CThdResults& table = m_thdResults;
    const int points = table.m_pointCount;
    if (points <= 0)
        return;
    const bool smooth = m_engine.m_bSmoothSweepResults != 0;
    // The setting is the divisor of an octave: 3 means smoothing over 1/3 octave. The lower bound
    // of 1 keeps a zero or negative setting from reaching the smoothing.
    const double fraction = std::max(1, m_engine.m_nSmoothingOctaves);
    std::vector<float> x(static_cast<std::size_t>(points));
    std::vector<float> values(static_cast<std::size_t>(points));
    for (int j = 0; j < points; ++j)
        x[static_cast<std::size_t>(j)] = static_cast<float>(GetSweepAxisValue(0, j));
    // Phase, peak frequency and the single harmonics are not in this list and stay as measured.
    const int types[] = {CThdResults::kTypePeakLevel, CThdResults::kTypeInbandLevel, CThdResults::kTypeRms,
                         CThdResults::kTypeRmsTrack,  CThdResults::kTypeThd,         CThdResults::kTypeThdN};
    // Each type and channel goes through read, correct, smooth and write back on its own. Because
    // the corrected values replace those in the table, a second call would add the same correction
    // again.
    for (const int type : types)
        for (int i = 0; i < table.m_channelCount; ++i)
        {
            for (int j = 0; j < points; ++j)
                values[static_cast<std::size_t>(j)] = static_cast<float>(GetSweepValue(type, j, i));
            // THD and THD+N skip the level correction but are still smoothed below. Channels
            // beyond kSweepCalibrationChannels have no calibration record and are smoothed only.
            if (type != CThdResults::kTypeThd && type != CThdResults::kTypeThdN &&
                i < kSweepCalibrationChannels)
            {
                const SweepCalibration& calibration = m_sweepCalibration[static_cast<std::size_t>(i)];
                // The shorter list counts, so a frequency without a correction, or the reverse, is
                // never read.
                const int curvePoints = static_cast<int>(
                    std::min(calibration.m_afFrequencies.size(), calibration.m_afCorrections.size()));
                for (int j = 0; j < points; ++j)
                {
                    // The channel's global offset and the curve's value at this frequency add up
                    // in decibels. With 1.5 dB and -0.5 dB the sum is 1 dB: an RMS value is
                    // multiplied by 10^(1/20), about 1.122, and a peak level of -20 dB becomes -19
                    // dB. Without a curve the global offset stands alone.
                    double offset = calibration.m_fOffset;
                    if (curvePoints > 0)
                        offset += InterpolateCurve(curvePoints, calibration.m_afFrequencies.data(),
                                                   calibration.m_afCorrections.data(),
                                                   x[static_cast<std::size_t>(j)], true);
                    float& value = values[static_cast<std::size_t>(j)];
                    // RMS and RMS track are stored as linear amplitudes, so decibels become a
                    // factor. The peak and in-band levels are stored in decibels and take the sum
                    // directly.
                    if (type == CThdResults::kTypeRms || type == CThdResults::kTypeRmsTrack)
                        value = static_cast<float>(value * std::pow(10.0, offset / 20.0));
                    else
                        value = static_cast<float>(value + offset);
                }
            }
            if (smooth)
                SmoothFractionalOctave(x, values, fraction);
            for (int j = 0; j < points; ++j)
                SetSweepValue(values[static_cast<std::size_t>(j)], type, j, i);
        }
}

// ---------------------------------------------------------------------------------------------
// Values

double CSndView::GetSweepAxisValue(int kind, int point) const
{
    const CThdResults& table = m_thdResults;
    // A point outside the table yields 0.0 rather than an error, so callers bound their loops by
    // m_pointCount to tell a real zero from a missing point.
    if (point < 0 || point >= table.m_pointCount)
        return 0.0;
    const auto p = static_cast<std::size_t>(point);
    if (kind == 0)
        return p < table.m_frequencies.size() ? table.m_frequencies[p] : 0.0;
    // Drive levels are stored linear and handed out in decibels: a stored 0.1 comes back as -20.
    if (kind == 1)
        return p < table.m_secondValues.size() ? Db(table.m_secondValues[p]) : 0.0;
    return 0.0;
}

double CSndView::GetSweepValue(int type, int point, int channel) const
{
    return m_thdResults.GetValue(type, point, channel);
}

int CSndView::SetSweepValue(double value, int type, int point, int channel)
{
    return m_thdResults.SetValue(value, type, point, channel);
}

// Unit of the result type last plotted, in the table's present unit mode. Types with a fixed unit
// are answered by the switch; the rest follow SweepYScaleOf, so the text matches the axis.
std::string CSndView::SweepResultUnit() const
{
    const int type = m_pSettings ? m_pSettings->m_nSweepResultType : 0;
    switch (type)
    {
        case CThdResults::kTypeOff:
            return "dB";
        case CThdResults::kTypePhase:
            return "\xC2\xB0";
        case CThdResults::kTypePeakLevel:
        case CThdResults::kTypeInbandLevel:
            return "dB";
        case CThdResults::kTypePeakPosition:
            return "Hz";
        default:
            break;
    }
    const SweepYScale scale = SweepYScaleOf(type, m_thdResults.GetUnitMode());
    const bool watt = type == CThdResults::kTypeRmsWatt;
    if (scale.percent)
        return "%";
    if (scale.decibel)
        return watt ? "dB W" : "dB";
    return watt ? "W" : "V";
}

std::string CSndView::SweepResultTitle() const
{
    const std::string name = m_thdResults.GetName();
    return name.empty() ? name : name + " [" + SweepResultUnit() + "]";
}

// The table builds its caption for the selected type, so this call changes the selection and
// leaves it changed. PlotSweepResults sets it again for the result it draws.
std::string CSndView::GetSweepResultCaption(int type)
{
    m_thdResults.m_selectedType = type;
    return m_thdResults.GetCaptionWithUnit();
}

// ---------------------------------------------------------------------------------------------
// Plots

void CSndView::EnsureSweepPlotBuffers(int points, int channels)
{
    points = std::max(points, 0);
    channels = std::max(channels, 0);
    const auto needX = static_cast<std::size_t>(points);
    const auto needY = needX * static_cast<std::size_t>(channels);
    // The buffers grow but never shrink, so their size says nothing about the number of valid
    // points; m_nSweepPlotPoints and m_nSweepPlotChannels do. Growing clears both buffers and can
    // move them, so pointers into them must be taken after this call.
    if (m_afSweepX.size() < needX || m_afSweepY.size() < needY)
    {
        m_afSweepX.assign(std::max(needX, m_afSweepX.size()), 0.0f);
        m_afSweepY.assign(std::max(needY, m_afSweepY.size()), 0.0f);
    }
}

// Shows a new or changed table from the start: RMS curves at full zoom.
void CSndView::ReplotSweepResults()
{
    EnsureSweepPlotBuffers(m_thdResults.m_pointCount, m_thdResults.m_channelCount);
    // PlotSweepResults returns before setting these counts when the table is empty. Setting them
    // here as well keeps the axis code from reading points of an earlier, longer sweep.
    m_nSweepPlotPoints = m_thdResults.m_pointCount;
    m_nSweepPlotChannels = m_thdResults.m_channelCount;
    PlotSweepResults(CThdResults::kTypeRms);
    OnResetZoom();
}

// Fills the plot buffers with one result type for all channels and switches the window to the mode
// for the sweep kind. Type 0, an empty table or absent settings lead back to the spectrum.
void CSndView::PlotSweepResults(int type)
{
    CViewSettings* settings = m_pSettings;
    const CThdResults& table = m_thdResults;
    const int points = table.m_pointCount;
    if (points <= 0 || !settings)
    {
        if (settings)
            settings->m_nSweepResultType = 0;
        SetViewMode(viewmode::kSpectrum);
        return;
    }
    settings->m_nSweepResultType = type;
    // The kind comes from the table because its content may have been copied from another window's
    // sweep of the other kind.
    m_nSweepKind = table.m_sweepKind;
    const int kind = table.m_sweepKind;
    const int channels = table.m_channelCount;
    EnsureSweepPlotBuffers(points, channels);
    m_nSweepPlotPoints = points;
    m_nSweepPlotChannels = channels;
    const int options = settings->m_nSweepPlotOptions;
    const bool measuredFrequency = (options & kUseMeasuredFrequency) != 0;
    const bool measuredLevel = ((options >> kMeasuredLevelShift) & 0xF) == 1;
    const int unit = SweepXQuantity(options);
    // Each measured choice counts for its own sweep kind: a frequency sweep ignores the
    // measured-level bits, and a level sweep ignores the measured-frequency bit.
    const bool measuredX = (kind == 0 && measuredFrequency) || (kind == 1 && measuredLevel);
    const double percent = SweepYScaleOf(type, table.GetUnitMode()).percent ? 100.0 : 1.0;
    for (int i = 0; i < channels; ++i)
    {
        // All channels share one x buffer, while y holds one block of points per channel. Sorting
        // below reorders x in place, so x has to be refilled in point order for each channel, or
        // the next curve would be paired with the wrong x values.
        float* x = m_afSweepX.data();
        float* y = m_afSweepY.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(points);
        for (int j = 0; j < points; ++j)
        {
            double value = 0.0;
            // The measured x comes from the first channel for every curve, so all channels stand
            // over the same axis.
            if (kind == 0)
                value = measuredFrequency ? table.GetValue(CThdResults::kTypePeakPosition, j, 0)
                                          : GetSweepAxisValue(0, j);
            else if (kind == 1)
            {
                const double db =
                    measuredLevel ? Db(table.GetValue(CThdResults::kTypeRms, j, 0)) : GetSweepAxisValue(1, j);
                // Quantity 1 turns decibels into an amplitude: -20 dB gives 0.1. Quantity 2 gives
                // power as squared amplitude over the load: 20 dB across 8 ohms is 100 / 8 = 12.5
                // W. Anything else stays in decibels.
                value = unit == 1   ? std::pow(10.0, db / 20.0)
                        : unit == 2 ? std::pow(10.0, db / 10.0) / m_dLoadResistance
                                    : db;
            }
            x[j] = static_cast<float>(value);
            y[j] = static_cast<float>(GetSweepValue(type, j, i) * percent);
        }
        // Unwrapping compares neighbouring points, so it has to run in measuring order, before the
        // sort changes which points are neighbours.
        if (type == CThdResults::kTypePhase)
            UnwrapPhase(y, points);
        if (measuredX)
        {
            // The measured x values are not in order: the curve is drawn over its sorted x.
            const std::filesystem::path folder =
                Frame() ? Frame()->GetDataFolder(kRemoteFolderId) : std::string();
            if (!folder.empty())
                WriteFloatList(folder / "xbuffer",
                               std::span<const float>(x, static_cast<std::size_t>(points)));
            SortPairsByX(x, y, points);
            if (!folder.empty())
                WriteFloatList(folder / "xbuffer_sort",
                               std::span<const float>(x, static_cast<std::size_t>(points)));
        }
    }
    if (type != 0)
    {
        m_thdResults.m_selectedType = type;  // the result the y axis names
        if (kind == 1)
        {
            if (GetViewMode() != viewmode::kLevelSweepResults)
                SetViewMode(viewmode::kLevelSweepResults);
        }
        else
        {
            if (GetViewMode() != viewmode::kFrequencySweepResults)
                SetViewMode(viewmode::kFrequencySweepResults);
            // Limit curves are loaded for frequency sweeps alone; a level sweep has no frequency
            // axis to lay them over.
            LoadLimitCurvesForResult(type);
        }
        // The window may have been in its mode already: the y axis names the result plotted now.
        GetPlot().m_strYTitle = GetYTitle(GetViewMode());
    }
    else
        SetViewMode(viewmode::kSpectrum);
    m_bRedrawRequest = 1;
}

// Lets the user edit the plot choices and applies them. A cancelled dialog changes nothing,
// because the edits are made on a local copy.
void CSndView::OnPlotResults()
{
    CViewSettings* settings = m_pSettings;
    if (!settings || !m_pWindow)
        return;
    PlotSweepResultsValues values;
    values.m_nOptions = settings->m_nSweepPlotOptions;
    values.m_nType = settings->m_nSweepResultType;
    values.m_nUnitMode = m_thdResults.GetUnitMode();
    values.m_dOffset = m_thdResults.m_offset;
    values.m_dFactor = m_thdResults.m_scale;
    if (!m_pWindow->EditPlotSweepResults(values))
        return;
    const int oldOptions = settings->m_nSweepPlotOptions;
    // Kept before plotting because PlotSweepResults overwrites the stored type, which the
    // comparison at the end needs.
    const int oldType = settings->m_nSweepResultType;
    const int oldUnit = m_thdResults.GetUnitMode();
    settings->m_nSweepPlotOptions = values.m_nOptions;
    m_thdResults.SetUnitMode(values.m_nUnitMode);
    m_thdResults.m_offset = values.m_dOffset;
    m_thdResults.m_scale = values.m_dFactor;
    // Without results the message replaces the plot, but the options, unit, offset and factor just
    // chosen are already stored and apply to the next sweep. The stored result type stays as it
    // was.
    if (m_thdResults.m_pointCount <= 0 && values.m_nType > 0)
    {
        if (CViewFrame* frame = Frame())
            frame->ShowMessage(platform::FormatC(GetText(kTextNotAvailable).c_str(),
                                                 (GetText(kTextSweepMeasurement) + " ").c_str()));
        return;
    }
    // The table gets the window's current load resistance before any value is read for the plot.
    m_thdResults.m_loadResistance = m_dLoadResistance;
    m_thdResults.m_selectedType = values.m_nType;
    PlotSweepResults(values.m_nType);
    RestartDisplay();
    // On a level sweep the options can change the x quantity, say from decibels to volts, and the
    // old zoom limits would then be in the wrong unit.
    if (m_thdResults.m_sweepKind == 1 && oldOptions != values.m_nOptions)
        CopyZoomFromPlot();
    // A change of offset or factor alone keeps the y zoom; a new type or unit makes the old limits
    // meaningless.
    if (oldType != values.m_nType || oldUnit != values.m_nUnitMode)
        OnYAutoScale();
}

void CSndView::OnPlotHarmonics()
{
    const CThdResults& table = m_thdResults;
    if (table.m_harmonicCount <= 0 || table.m_pointCount <= 0)
    {
        if (CViewFrame* frame = Frame())
            frame->ShowMessage(platform::FormatC(GetText(kTextNotAvailable).c_str(),
                                                 ("THD " + GetText(kTextResults)).c_str()));
        return;
    }
    // The THD curve comes first because it sets the view mode and the y axis; the harmonics are
    // then laid over it as overlay curves.
    PlotSweepResults(CThdResults::kTypeThd);
    const int points = table.m_pointCount;
    // Without settings the limit is 0, and the loop below draws no harmonic.
    const int n = std::min(table.m_harmonicCount, m_pSettings ? m_pSettings->m_nMaxHarmonics : 0);
    const int mask = m_pSettings ? m_pSettings->m_nHarmonicsMask : 0;
    const bool even = (mask & 1) != 0;
    const bool odd = (mask & 2) != 0;
    std::vector<float> x(static_cast<std::size_t>(points));
    std::vector<float> y(static_cast<std::size_t>(points));
    for (int j = 0; j < points; ++j)
        x[static_cast<std::size_t>(j)] = static_cast<float>(GetSweepAxisValue(table.m_sweepKind, j));
    // The harmonics stand over the THD curve in its scale: ratios, or per cent.
    const double percent = SweepYScaleOf(CThdResults::kTypeThd, table.GetUnitMode()).percent ? 100.0 : 1.0;
    // Processing stands still while the overlay data and curve names are replaced, so a new exit
    // between here and ResumeProcessing would leave it paused.
    PauseProcessing();
    int slot = 0;
    // m is the harmonic and slot the overlay it lands in. With mask 2, harmonics 1, 3 and 5 fill
    // slots 0, 1 and 2, so skipped harmonics leave no gaps and do not use up the curve limit.
    for (int m = 1; m <= n && slot < kMaxHarmonicCurves; ++m)
    {
        // Harmonic m lies at (m + 1) times the fundamental: odd m are the even multiples.
        if ((m % 2 == 1 && !odd) || (m % 2 == 0 && !even))
            continue;
        int count = 0;
        for (int j = 0; j < points; ++j)
        {
            // At a sample rate of 48000 Hz the limit is 23520 Hz, so m = 2, at three times the
            // fundamental, ends at the first point at or above 7840 Hz. Leaving the loop there
            // relies on the sweep frequencies rising. A level sweep draws all its points.
            if (table.m_sweepKind == 0 &&
                (m + 1) * GetSweepAxisValue(0, j) >= kHarmonicFrequencyLimit * table.m_sampleRate)
                break;
            const double rms = table.GetValue(CThdResults::kTypeRms, j, 0);
            const double harmonic = table.GetValue(CThdResults::kTypeFirstHarmonic + m - 1, j, 0);
            // A silent point has no ratio and is drawn as 0 instead of dividing by zero.
            y[static_cast<std::size_t>(j)] = rms > 0.0 ? static_cast<float>(harmonic / rms * percent) : 0.0f;
            ++count;
        }
        SetOverlayData(slot, count, x.data(), y.data(), false);
        const int curve = FindCurveByData(slot);
        if (curve >= 0)
            SetCurveName(curve, platform::FormatC("K%i ", m));
        ++slot;
    }
    ResumeProcessing();
    m_bRedrawRequest = 1;
    RebuildCurveList();
}

void CSndView::OnCopyResults()
{
    if (m_thdResults.m_pointCount <= 0)
    {
        if (CViewFrame* frame = Frame())
            frame->ShowMessage(kNoSweepDataMessage);
        return;
    }
    CSndView* other = SelectOtherView(platform::FormatC("%s sweep with %i points",
                                                        m_thdResults.m_sweepKind == 1 ? "Level" : "Frequency",
                                                        m_thdResults.m_pointCount));
    // Nothing happens when no window was picked or when this one was, as copying the table onto
    // itself would only reset its plot.
    if (!other || other == this)
        return;
    // A running sweep is still filling its own table, and a copy would mix two measurements.
    if (other->IsSweepRunning())
    {
        if (CViewFrame* frame = Frame())
            frame->ShowMessage(
                platform::FormatC("A sweep measurement is running in window %i. Its results can "
                                  "be replaced once it has finished.",
                                  other->GetViewIndex() + 1));
        return;
    }
    other->CopySweepResults(m_thdResults);
}

// Also called at the end of a frequency sweep, when OnSweepRunFinished passes the results on to
// the next measurement window.
void CSndView::CopySweepResults(const CThdResults& table)
{
    m_thdResults.CopyFrom(table);
    // The kind has to be in place before plotting, since PlotSweepResults chooses axis and view
    // mode by it.
    m_thdResults.m_sweepKind = table.m_sweepKind;
    ReplotSweepResults();
    // Plotted after ReplotSweepResults, which always ends on RMS. A table without harmonics shows
    // THD+N instead of THD.
    PlotSweepResults(table.m_harmonicCount > 0 ? CThdResults::kTypeThd : CThdResults::kTypeThdN);
}

// Derives the axis limits from the plotted buffers, not from the table, so it must run after they
// are filled. With no points, range and record keep their values.
void CSndView::SetupSweepResultRange(CPlotRange& range, CAxisProp& record) const
{
    const int points = std::min<int>(m_nSweepPlotPoints, static_cast<int>(m_afSweepX.size()));
    if (points <= 0)
        return;
    const auto [low, high] = std::minmax_element(m_afSweepX.begin(), m_afSweepX.begin() + points);
    double xMin = *low;
    double xMax = *high;
    // A single point, or equal x values, would give an axis of zero width; 1000 Hz alone becomes
    // 999 to 1001.
    if (xMax <= xMin)
    {
        xMin -= 1.0;
        xMax += 1.0;
    }
    range.m_dXMin = xMin;
    range.m_dXMax = xMax;

    const int type = m_pSettings ? m_pSettings->m_nSweepResultType : 0;
    const SweepYScale scale = SweepYScaleOf(type, m_thdResults.GetUnitMode());
    // Saved before the flag is overwritten, to tell below whether the stored y limits belong to
    // the other scale.
    const int wasDecibel = record.m_bLogY;
    record.m_bLogY = scale.decibel ? 1 : 0;
    range.m_dLogFactor = scale.logFactor;
    range.m_dLogOffset = 0.0;
    // Decibels and a logarithmic axis are separate here: percent values are positive numbers on a
    // logarithmic axis, while decibel limits are spaced evenly.
    range.m_bYLog = scale.percent ? 1 : 0;
    SetupSweepResultYRange(range, scale.decibel, scale.percent);
    // A range of another scale cannot stand on this one (nor one reaching zero on a logarithmic
    // axis): the y axis starts over at the full range.
    if (wasDecibel != record.m_bLogY || (scale.percent && record.m_dYMin <= 0.0))
    {
        record.m_dYMin = range.m_dYMin;
        record.m_dYMax = range.m_dYMax;
    }
}

// Decibel plots take the engine's fixed level limits; other plots fit the data.
void CSndView::SetupSweepResultYRange(CPlotRange& range, bool decibel, bool logarithmic) const
{
    if (decibel)
    {
        range.m_dYMin = m_engine.m_dMinLevelDb;
        range.m_dYMax = m_engine.m_dMaxLevelDb;
        return;
    }
    // The values shown, of every channel's curve; on a logarithmic axis only those above zero.
    const std::size_t count =
        std::min(m_afSweepY.size(), static_cast<std::size_t>(std::max(0, m_nSweepPlotPoints)) *
                                        static_cast<std::size_t>(std::max(1, m_nSweepPlotChannels)));
    double smallest = HUGE_VAL;
    double largest = -HUGE_VAL;
    for (std::size_t k = 0; k < count; ++k)
    {
        const double y = m_afSweepY[k];
        if (!std::isfinite(y) || (logarithmic && y <= 0.0))
            continue;
        smallest = std::min(smallest, y);
        largest = std::max(largest, y);
    }
    // The start values are still crossed when no value was usable, for instance all zero on a
    // logarithmic axis. The range then stays as the caller passed it.
    if (smallest > largest)
        return;
    // A factor is used instead of a margin so that the lower limit stays above zero: 1 to 10
    // percent becomes about 0.83 to 12.
    if (logarithmic)
    {
        range.m_dYMin = smallest / 1.2;
        range.m_dYMax = largest * 1.2;
        return;
    }
    // A tenth of the span is added at each end, so 2 to 12 becomes 1 to 13. A flat curve has no
    // span and gets 1 on either side.
    const double margin = largest > smallest ? 0.1 * (largest - smallest) : 1.0;
    range.m_dYMin = smallest - margin;
    range.m_dYMax = largest + margin;
}

// Returns false for an id it does not handle, so the caller can tell that the command is still
// open. True means it was taken, even if the user cancelled or there was no data.
bool CSndView::OnSweepResultCommand(int id)
{
    using namespace view_command;
    switch (id)
    {
        case kPlotResults:
            OnPlotResults();
            return true;
        case kPlotHarmonics:
            OnPlotHarmonics();
            return true;
        case kCopyResults:
            OnCopyResults();
            return true;
        case kSaveResults:
            OnSaveResults();
            return true;
        case kLoadResults:
            OnLoadResults();
            return true;
        case kExportData:
            OnExportData();
            return true;
        default:
            return false;
    }
}
