#include "applications/ImpulseReports.h"

#include "applications/DIN15905Info.h"
#include "common/HtmlReport.h"
#include "common/ShellHelpers.h"
#include "display/settings/ViewSettings.h"
#include "dsp/BandFilterTables.h"
#include "dsp/RoomAcoustics.h"
#include "dsp/StiEvaluator.h"
#include "engine/SoundIn.h"
#include "platform/NumberFormat.h"
#include "texts/LanguageChoice.h"
#include "texts/TextTable.h"
#include "view/ResultTexts.h"
#include "view/SndView.h"
#include "view/ViewDocument.h"
#include "view/ViewFrame.h"
#include "view/ViewModes.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace
{

// Pauses between remote steps, so that the window can redraw before a picture is taken.
constexpr int kShortPauseMs = 100;
constexpr int kPauseMs = 200;
constexpr int kLongPauseMs = 500;
// The y range of the energy-decay plots (dB).
constexpr double kDecayYMin = -62.0;
constexpr double kDecayYMax = 5.0;

// The date once, then the time ("%c" would repeat the date).
std::string DateLine()
{
    return FormatTimeC(std::time(nullptr), "%A, %B %d, %Y %X") + "\n";
}

// What the writers read of the window before they start, on its thread.
struct ReportInputs
{
    double rate = 0.0;
    ReportBandRange band;
    double decayStart = 0.0;
    double decayEnd = 0.0;
    CStiBandValues snr;
    std::vector<float> channel0;
    int analysisLength = 0;
};

bool ReadInputs(CSndView& view, ReportInputs& inputs, bool withSamples)
{
    return view.CallOnWindowThread(
        [&]
        {
            const CImpulseResponse& impulse = view.GetImpulse();
            const CSoundIn& engine = view.GetEngine();
            inputs.rate = impulse.m_dSampleRate > 0.0 ? impulse.m_dSampleRate : engine.m_nSampleRate;
            inputs.band.low = engine.m_reverbWizard.minFrequency;
            inputs.band.high = engine.m_reverbWizard.maxFrequency;
            inputs.decayStart = engine.m_irDecayStartLevel;
            inputs.decayEnd = engine.m_irDecayEndLevel;
            inputs.snr.Assign(engine.m_stiSnrValues);
            inputs.analysisLength = impulse.IsHeld() ? impulse.m_nAnalysisLength : 0;
            if (withSamples && impulse.IsHeld() && impulse.m_nFrames > 0)
                inputs.channel0.assign(impulse.Channel(0), impulse.Channel(0) + impulse.m_nFrames);
        });
}

// The energy-decay report's line on the bands (listed, in Hz) it leaves out for want of a filter at
// the rate, in the user's language.
std::string BandsWithoutFilterLine(const std::string& bands, double rate)
{
    return platform::FormatC(InLanguage("Die Terzbänder bei %s Hz haben bei einer Abtastrate von %.0f Hz "
                                        "kein Filter: Der Bericht lässt sie aus.",
                                        "The 1/3 octave bands at %s Hz have no filter at a sample rate of "
                                        "%.0f Hz: the report leaves them out.")
                                 .c_str(),
                             bands.c_str(), rate);
}

// The inputs, then the window's narrow-band analysis and its per-band evaluation switched.
bool BeginBandAnalysis(CSndView& view, ReportInputs& inputs, int bandMode, int perBand)
{
    return ReadInputs(view, inputs, false) &&
           view.CallOnWindowThread(
               [&]
               {
                   // Until the first band is set, a centre
                   // without a filter at the rate shows the
                   // whole response, not that under its name.
                   view.m_nBandMode = HasBandFilter(inputs.rate, view.m_dBandCentre, bandMode) ? bandMode : 0;
                   view.m_bPerBandEvaluation = perBand;
               });
}

// Channel 0's room-acoustic figures as the window last computed them.
bool ReadResults(CSndView& view, CRoomAcousticResults& results)
{
    return view.CallOnWindowThread([&] { results = view.GetRoomAcousticResults(0); });
}

// Makes the window compute its curves anew and waits for them: true when they came in time. A
// time-out is written into the report.
bool Recompute(CSndView& view, CHtmlReport* report)
{
    view.MarkImpulseCurvesStale();
    if (view.WaitForImpulseCurves(kReportRecomputeTimeoutMs) == 0)
        return true;
    if (report != nullptr && !view.IsJobStopRequested())
        report->WriteLine(kReportTimeoutText);
    return false;
}

// Tells the user on the window's thread that the report page is not on the disk (it could not be
// created, or it did not fit): the report is not opened.
void TellNotWritten(CSndView& view, const std::string& path)
{
    if (CViewWindow* window = view.GetWindow())
    {
        CSndView* shown = &view;
        window->PostToWindow(
            [shown, path]
            {
                if (CViewFrame* frame = shown->GetDocument().m_pFrame)
                    frame->ShowMessage(ReportNotWrittenText(path));
            });
    }
}

// Closes a finished report and opens it with the shell; a page that could not be created or did
// not reach the disk whole is told instead. False then.
bool CloseAndOpen(CSndView& view, CHtmlReport& report, bool created)
{
    const bool whole = report.Close() == 0 && created;
    if (view.IsJobStopRequested())
        return whole;
    if (whole)
        OpenWithShell(report.m_strPath.string());
    else
        TellNotWritten(view, report.m_strPath.string());
    return whole;
}

// Ends a report whose window asked the job to stop.
int StopReport(CHtmlReport& report)
{
    report.WriteLine(kImpulseReportStoppedText);
    report.Close();
    return -1;
}

std::string ReportFile(const CSndView& view, const std::string& name)
{
    return (std::filesystem::path(view.m_strReportFolder) / name).string();
}

// A picture of the plot into the report folder and its image in the report.
void Screenshot(CSndView& view, CHtmlReport& report, const std::string& name)
{
    view.RemoteScreenshot(ReportFile(view, name));
    report.Image(name);
}

// The bands of a results table whose centres lie within [low, high], as rows of centres, decay
// times and error indices.
std::string DecayBandTable(const CSoundIn& engine, double low, double high, const float* centres,
                           const float* times, const float* errors, int count)
{
    return engine.ApplyDecimalComma(MakeDecayBandTable(low, high, centres, times, errors, count));
}

double LargestThirdOctaveTime(const CRoomAcousticResults& results, const ReportBandRange& band)
{
    double largest = 0.0;
    for (int i = 0; i < results.m_thirdLastBand && i < static_cast<int>(results.m_thirdCentres.size()); ++i)
    {
        const double centre = results.m_thirdCentres[static_cast<std::size_t>(i)];
        if (centre >= band.low && centre <= band.high)
            largest = std::max(largest,
                               static_cast<double>(results.m_thirdDecayTimes[static_cast<std::size_t>(i)]));
    }
    return largest;
}

}  // namespace

int WriteImpulseReport(CSndView& view)
{
    ReportInputs inputs;
    if (!ReadInputs(view, inputs, true))
        return -1;
    const ReportBandRange band = inputs.band;
    CHtmlReport report;
    report.m_strPath = ReportFile(view, view.m_strReportName + ".htm");
    report.m_strTitle = "Impulse analysis report";
    std::FILE* file = report.Open();

    // Settings.
    report.Heading1(GetText(1000119) + "\n");
    report.Heading2(GetText(1000120));
    report.WriteText(DateLine());
    report.LineBreak();
    report.WriteText(platform::FormatC("%s %0.2fHz\n", GetText(1000048).c_str(), inputs.rate));
    report.LineBreak();

    // The impulse, and the file it is kept in.
    view.RemoteSetViewMode(viewmode::kImpulseResponse);
    Recompute(view, &report);
    if (!view.JobSleep(kPauseMs))
        return StopReport(report);
    view.RemoteYAutoScale();
    view.JobSleep(kPauseMs);
    report.Heading2(GetText(1000071) + "\n");
    report.LineBreak();
    report.LineBreak();
    Screenshot(view, report, "Impulse.png");
    view.JobSleep(kPauseMs);
    const std::string wave = ReportFile(view, "impulse.wav");
    view.CallOnWindowThread([&] { view.SaveImpulseAsWave(wave); });
    report.LineBreak();
    report.Link(platform::FormatC("%s (.wav file)", GetText(1000070).c_str()), "impulse.wav");
    report.LineBreak();
    report.HorizontalRule();
    if (view.IsJobStopRequested())
        return StopReport(report);

    // Frequency response.
    report.Heading2(GetText(1000036) + "\n");
    view.RemoteSetViewMode(viewmode::kImpulseFrequencyResponse);
    view.JobSleep(kPauseMs);
    view.RemoteYAutoScale();
    view.RemoteSetXRange(0.9 * band.low, 1.1 * band.high);
    view.JobSleep(kLongPauseMs);
    report.LineBreak();
    report.LineBreak();
    Screenshot(view, report, "FreqResponse.png");
    view.JobSleep(kPauseMs);
    report.HorizontalRule();
    if (view.IsJobStopRequested())
        return StopReport(report);

    // Schroeder plot.
    report.Heading2(GetText(1000072) + "\n");
    view.RemoteSetViewMode(viewmode::kImpulseEnergyDecay);
    view.JobSleep(kPauseMs);
    view.RemoteSetYRange(kDecayYMin, kDecayYMax);
    view.JobSleep(kLongPauseMs);
    report.LineBreak();
    report.LineBreak();
    Screenshot(view, report, "Schroeder.png");
    view.JobSleep(kPauseMs);
    report.HorizontalRule();
    if (view.IsJobStopRequested())
        return StopReport(report);

    // Reverberation time over frequency.
    report.Heading2(GetText(1000035) + " vs. " + GetText(1000030) + "\n");
    view.RemoteSetViewMode(viewmode::kImpulseReverberationTime);
    view.JobSleep(kPauseMs);
    Recompute(view, &report);
    CRoomAcousticResults results;
    if (!ReadResults(view, results))
        return StopReport(report);
    view.RemoteSetXRange(0.9 * band.low, 1.1 * band.high);
    view.RemoteSetYRange(0.0, 1.05 * LargestThirdOctaveTime(results, band));
    view.JobSleep(kPauseMs);
    report.LineBreak();
    report.LineBreak();
    Screenshot(view, report, "reverb.png");
    view.JobSleep(kPauseMs);
    report.HorizontalRule();
    if (view.IsJobStopRequested())
        return StopReport(report);

    // Figures of channel 0; those the evaluation could not give read "--" as in the room-acoustic table.
    report.Heading3(platform::FormatC("%s (%3.1fHz %s %3.1fHz) RT60=%s  %s=%f\n", GetText(1000035).c_str(),
                                      band.low, GetText(1000056).c_str(), band.high,
                                      FormatDecayMilliseconds(results.m_decayTime).c_str(),
                                      GetText(1000074).c_str(), results.m_nonLinearity));
    const auto texts = MakeRoomAcousticTexts(&results);
    report.LineBreak();
    report.Heading3(GetText(1000114) + "\n");
    report.LineBreak();
    report.WriteText("D50=" + texts[kTextD50] + "\n");
    report.LineBreak();
    report.WriteText("D80=" + texts[kTextD80] + "\n");
    report.LineBreak();
    report.Heading3(GetText(1000113) + "\n");
    report.LineBreak();
    report.WriteText("C50=" + texts[kTextC50] + "\n");
    report.LineBreak();
    report.WriteText("C80=" + texts[kTextC80] + "\n");
    report.LineBreak();
    report.LineBreak();

    // Band tables.
    const CSoundIn& engine = view.GetEngine();
    report.Heading3(platform::FormatC("%s in 1/3 %s", GetText(1000035).c_str(), GetText(1000073).c_str()));
    for (const auto& [low, high] : {std::pair{band.low, 1000.0}, std::pair{1000.0, band.high}})
    {
        report.LineBreak();
        report.WriteText(DecayBandTable(engine, low, high, results.m_thirdCentres.data(),
                                        results.m_thirdDecayTimes.data(), results.m_thirdNonLinearity.data(),
                                        results.m_thirdLastBand));
        report.LineBreak();
    }
    report.Heading3(platform::FormatC("%s in 1/1 %s", GetText(1000035).c_str(), GetText(1000073).c_str()));
    report.LineBreak();
    report.WriteText(DecayBandTable(engine, band.low, band.high, results.m_octaveCentres.data(),
                                    results.m_octaveDecayTimes.data(), results.m_octaveNonLinearity.data(),
                                    results.m_octaveLastBand));
    report.LineBreak();

    // Speech intelligibility, at the impulse's own rate.
    report.Heading2(GetText(1000236) + " STI/RASTI \n");
    report.LineBreak();
    if (!inputs.channel0.empty())
    {
        auto evaluator = std::make_unique<CStiEvaluator>();
        evaluator->m_snr.Assign(inputs.snr);
        evaluator->Evaluate(inputs.channel0.data(), static_cast<int>(inputs.channel0.size()),
                            static_cast<std::int32_t>(std::lround(inputs.rate)));
        if (file != nullptr)
            evaluator->WriteHtmlReport(file);
    }
    const bool whole = CloseAndOpen(view, report, file != nullptr);
    if (view.IsJobStopRequested())
        return -1;

    view.RemoteSetViewMode(viewmode::kImpulseResponse);
    Recompute(view, nullptr);
    view.JobSleep(kPauseMs);
    view.RemoteYAutoScale();
    view.JobSleep(kPauseMs);
    return whole ? 0 : -2;
}

int WriteEnergyDecayReport(CSndView& view)
{
    ReportInputs inputs;
    if (!BeginBandAnalysis(view, inputs, 3, 1))
        return -1;
    const ReportBandRange band = inputs.band;
    view.CallOnWindowThread(
        [&]
        {
            view.GetEngine().m_nColorModeBackground = 1;
            view.ApplyColorMode();
        });

    CHtmlReport report;
    report.m_strPath = ReportFile(view, view.m_strReportName);
    report.m_strTitle = kEnergyDecayTitle;
    const bool created = report.Open() != nullptr;
    report.Heading1(kEnergyDecayTitle);
    report.Heading2(GetText(1000120));
    report.WriteText(DateLine());
    report.LineBreak();
    report.WriteText(platform::FormatC("%s %0.2fHz\n", GetText(1000048).c_str(), inputs.rate));
    report.LineBreak();
    report.WriteText(platform::FormatC(
        "%s %s %s %s %3.1fHz %s %3.1fHz\n", GetText(1000057).c_str(), GetText(1000030).c_str(),
        GetText(1000058).c_str(), GetText(1000055).c_str(), band.low, GetText(1000056).c_str(), band.high));
    report.LineBreak();
    report.WriteText(platform::FormatC("%s RT60 %s %.1fdB %s %.1fdB\n", GetText(1000127).c_str(),
                                       GetText(1000055).c_str(), inputs.decayStart, GetText(1000056).c_str(),
                                       inputs.decayEnd));
    report.LineBreak();

    // The bands in the range that have no filter at the rate get no section: the report says so.
    std::string withoutFilter;
    for (const double f : kThirdOctaveCentres)
        if (f < inputs.rate / 2.0 && f >= band.low && f <= band.high && !HasBandFilter(inputs.rate, f, 3))
            withoutFilter += (withoutFilter.empty() ? "" : ", ") + platform::FormatC("%g", f);
    if (!withoutFilter.empty())
        report.WriteLine(BandsWithoutFilterLine(withoutFilter, inputs.rate));

    view.RemoteSetViewMode(viewmode::kImpulseEnergyDecay);
    view.JobSleep(kShortPauseMs);
    int result = 0;
    for (std::size_t j = 0; j < std::size(kThirdOctaveCentres); ++j)
    {
        const double f = kThirdOctaveCentres[j];
        // A band without a filter at the rate would show the whole response under its name.
        if (f >= inputs.rate / 2.0 || f < band.low || f > band.high || !HasBandFilter(inputs.rate, f, 3))
            continue;
        if (view.IsJobStopRequested())
        {
            result = -1;
            break;
        }
        view.CallOnWindowThread(
            [&]
            {
                view.m_nBandMode = 3;
                view.m_dBandCentre = f;
            });
        // The band's figures are read only once the window has computed them for it.
        Recompute(view, &report);
        view.RemoteSetYRange(kDecayYMin, kDecayYMax);
        view.JobSleep(kShortPauseMs);
        CRoomAcousticResults results;
        ReadResults(view, results);
        report.Heading2(platform::FormatC("Band %.0fHz %s RT60=%s  %s=%.1f\n", f, GetText(1000035).c_str(),
                                          FormatDecayMilliseconds(results.m_decayTime).c_str(),
                                          GetText(1000074).c_str(), results.m_nonLinearity));
        Screenshot(view, report, platform::FormatC("%.0fHz_%i.png", f, static_cast<int>(j) + 1));
        view.JobSleep(kShortPauseMs);
        for (int k = 0; k < 5; ++k)
            report.LineBreak();
    }
    if (result != 0)
    {
        report.WriteLine(kImpulseReportStoppedText);
        report.Close();
        return result;
    }
    view.CallOnWindowThread([&] { view.m_nBandMode = 0; });
    view.MarkImpulseCurvesStale();
    return CloseAndOpen(view, report, created) ? 0 : -2;
}

int WriteOctaveReverbList(CSndView& view)
{
    ReportInputs inputs;
    if (!BeginBandAnalysis(view, inputs, 1, 0))
        return -1;
    const ReportBandRange band = inputs.band;
    view.RemoteSetViewMode(viewmode::kImpulseEnergyDecay);
    view.JobSleep(kShortPauseMs);
    int slot = 0;
    int result = 0;
    for (const double f : kOctaveCentres)
    {
        if (f >= inputs.rate / 2.0 || f < band.low || f > band.high || slot >= CSndView::kOverlayPlots ||
            !HasBandFilter(inputs.rate, f, 1))
            continue;
        if (view.IsJobStopRequested())
        {
            result = -1;
            break;
        }
        view.CallOnWindowThread(
            [&]
            {
                view.m_nBandMode = 1;
                view.m_dBandCentre = f;
            });
        if (!Recompute(view, nullptr))
            continue;
        CRoomAcousticResults results;
        ReadResults(view, results);
        view.RemoteSetOverlay(0, slot);
        view.CallOnWindowThread(
            [&]
            {
                if (CViewSettings* settings = view.GetSettings())
                    settings->m_Overlays[static_cast<std::size_t>(slot)].m_strName = platform::FormatC(
                        "%.0fHz RT60=%s ", f, FormatDecayMilliseconds(results.m_decayTime).c_str());
                view.RebuildOverlays();
            });
        ++slot;
    }
    view.CallOnWindowThread(
        [&]
        {
            view.m_bPerBandEvaluation = 1;
            view.m_nBandMode = 0;
        });
    view.MarkImpulseCurvesStale();
    view.RemoteSetYRange(kDecayYMin, kDecayYMax);
    view.JobSleep(kShortPauseMs);
    return result;
}

std::string MakeDecayBandTable(double low, double high, const float* centres, const float* times,
                               const float* errors, int count)
{
    count = std::max(0, count);
    // A band without a fitted decay reads "--", its error index too: no line was fitted to it.
    std::vector<float> fitErrors(errors, errors + count);
    for (int i = 0; i < count; ++i)
        if (!IsFittedDecay(times[i]))
            fitErrors[static_cast<std::size_t>(i)] = std::numeric_limits<float>::quiet_NaN();
    return MakeHtmlBandTable(
        low, high, std::span<const float>(centres, static_cast<std::size_t>(count)),
        std::span<const float>(times, static_cast<std::size_t>(count)), fitErrors, count,
        GetText(1000030) + " [Hz]", "RT60 [ms]", GetText(1000074),
        [](float milliseconds) { return FormatDecayTableCell(milliseconds, 0); },
        [](float index) { return std::isnan(index) ? std::string("--") : platform::FormatC("%.0f", index); });
}

std::string MakeDecayValueTable(const float* centres, const float* times, int count)
{
    count = std::max(0, count);
    return MakeHtmlValueTable(std::span<const float>(centres, static_cast<std::size_t>(count)),
                              std::span<const float>(times, static_cast<std::size_t>(count)), count,
                              GetText(1000030) + " [Hz]", "RT60 [ms]",
                              [](float milliseconds) { return FormatDecayTableCell(milliseconds, 1); });
}
