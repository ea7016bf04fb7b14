// The window's side of the tracking sweeps, the data logger and the quick report: the remote
// starts, the forced and restored "Enable THD", and the end of a run with its result files.
#include "view/SndView.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "common/TextDataFiles.h"
#include "display/settings/ViewSettings.h"
#include "engine/SoundIn.h"
#include "platform/Debug.h"
#include "platform/NumberFormat.h"
#include "view/ProdTestItems.h"
#include "view/ViewDocument.h"
#include "view/ViewFrame.h"

namespace
{
CSndView::SweepStarter& Starter()
{
    static CSndView::SweepStarter starter;
    return starter;
}

CSndView::QuickReportStarter& ReportStarter()
{
    static CSndView::QuickReportStarter starter;
    return starter;
}

constexpr const char* kRemoteLogName = "default.log";
constexpr const char* k2DFinished = "Frequency Level Sweep finished\nData saved.";
constexpr const char* kLoggerFinished = "Datalog finished\nData saved.";

struct TwoDFile
{
    const char* name;
    int type;
};
constexpr TwoDFile k2DFiles[] = {{"peak_level", CThdResults::kTypePeakLevel},
                                 {"inband_level", CThdResults::kTypeInbandLevel},
                                 {"THDN", CThdResults::kTypeThdN}};
}  // namespace

void CSndView::SetQuickReportStarter(QuickReportStarter starter)
{
    ReportStarter() = std::move(starter);
}

void CSndView::StartQuickReport(int options)
{
    m_nReportOptions = options;
    if (ReportStarter())
        ReportStarter()(*this, options);
    else
        platform::DebugOutput("quick measurement report not available: none is installed");
}

void CSndView::SetSweepStarter(SweepStarter starter)
{
    Starter() = std::move(starter);
}

bool CSndView::HasSweepStarter()
{
    return static_cast<bool>(Starter());
}

int CSndView::StartRemoteSweep(int kind)
{
    if (!Starter())
        return 0;
    // A sweep records the readouts of the live analysis: a window still plotting the last sweep's
    // results goes back to it first, as the menu's sweep commands take it (a running sweep, which
    // refuses the start, keeps the window as it is).
    if (!IsSweepRunning())
        LeaveSweepResultPlots();
    m_strSweepLogPath = kRemoteLogName;
    // The remote-sweep flag stands from the remote start, whoever sent it, until the run has ended.
    m_bSweepBusy.store(1);
    OnStart();
    const int started = Starter()(*this, kind);
    if (!started)
        m_bSweepBusy.store(0);
    return started;
}

void CSndView::ForceThdForSweep()
{
    if (!m_pSettings)
        return;
    m_nSavedEnableThd = m_pSettings->m_bHarmonicMarkers;
    m_pSettings->m_bHarmonicMarkers = 1;
    if (m_nSavedEnableThd == 0)
        RestartDisplay();
}

void CSndView::OnSweepRunFinished(int kind, bool completed)
{
    bool written = true;
    bool reported = false;  // the sweep log reports a file it cannot write itself
    if (completed)
    {
        switch (kind)
        {
            case 0:
                written = WriteSweepLog(0);
                reported = true;
                // A production unit's log names the tests it gets and the MLS check's verdict.
                if (m_prodTest.productionMode)
                    AppendToSweepLog(GetProdTestItems().TestListText());
                CalibrateFrequencySweep();
                if (m_prodTest.productionMode && m_prodTest.mlsFailureKind > 0)
                    AppendToSweepLog(m_prodTest.mlsMessage + "\n");
                else if (m_prodTest.productionMode && m_prodTest.mlsPassed)
                    AppendToSweepLog("MLS Frequency response passed\n");
                // The production test evaluates the finished frequency sweep here.
                if (m_fnAfterFrequencySweep)
                    m_fnAfterFrequencySweep(*this);
                for (SweepCalibration& calibration : m_sweepCalibration)
                    calibration = SweepCalibration();
                // The workspace's next measurement window gets a copy of the results, unless a sweep
                // of its own is measuring into its table.
                for (CSndView* other : m_document.GetViews())
                    if (other && other != this && other->m_nViewTag == kViewTag)
                    {
                        if (other->IsSweepRunning())
                            break;
                        other->CopySweepResults(m_thdResults);
                        break;
                    }
                break;
            case 1:
                written = WriteSweepLog(1);
                reported = true;
                break;
            case 2:
                written = Write2DSweepFiles(m_d2DSweepStepMs, m_ad2DSweepLevels);
                // Each file that could not be written was told by its name; a table that does not
                // fit the levels has no files to name.
                reported = !m_ad2DSweepLevels.empty() &&
                           m_thdResults.m_pointCount >= static_cast<int>(m_ad2DSweepLevels.size());
                Plot2DSweepResults(m_n2DPlotSteps);
                break;
            default:
                break;
        }
    }
    if (m_pSettings && m_nSavedEnableThd >= 0 && kind != 3)
    {
        const bool changed = m_pSettings->m_bHarmonicMarkers != m_nSavedEnableThd;
        m_pSettings->m_bHarmonicMarkers = m_nSavedEnableThd;
        m_nSavedEnableThd = -1;
        if (changed)
            RestartDisplay();
    }
    if (kind != 3)
        m_bSweepBusy.store(0);
    CViewFrame* frame = Frame();
    if (!frame)
        return;
    if (!written)
    {
        // Never "Data saved" after a file that was not.
        if (!reported)
            frame->ShowMessage("The results could not be written to " + m_strSweepLogPath +
                               ". They stay in this window.");
    }
    else if (completed && kind == 2)
        frame->ShowInformation(k2DFinished);
    else if (completed && kind == 3)
        frame->ShowInformation(kLoggerFinished);
}

bool CSndView::Write2DSweepFiles(double stepMs, const std::vector<double>& levels)
{
    const CThdResults& table = m_thdResults;
    const int levelSteps = static_cast<int>(levels.size());
    if (levelSteps < 1 || table.m_pointCount < levelSteps)
        return false;
    const int rows = table.m_pointCount / levelSteps;
    bool written = true;
    for (const TwoDFile& kind : k2DFiles)
    {
        const std::string path = m_strSweepLogPath + "_" + kind.name;
        std::string text = "2D Frequency level sweep\n";
        text += MeasurementHeaderText();
        text += platform::FormatC("Measurement intervall=%.1fms\n", stepMs);
        for (int c = 0; c < table.m_channelCount; ++c)
        {
            text += "\n";
            if (table.m_channelCount > 1)
                text += platform::FormatC("CHANNEL #%i\n", c + 1);
            text += platform::FormatC("\n  %s results\n", kind.name);
            text += "\ntrack_frequency\t";
            for (double level : levels)
                text += platform::FormatC("%3.2fdB\t", level);
            text += "\n";
            for (int r = 0; r < rows; ++r)
            {
                const int first = r * levelSteps;
                text += platform::FormatC("%fHz\t", table.m_frequencies[static_cast<std::size_t>(first)]);
                for (int n = 0; n < levelSteps; ++n)
                    text += platform::FormatC("%f\t", table.GetValue(kind.type, first + n, c));
                text += "\n";
            }
        }
        written = WriteResultFile(path, text) && written;
    }
    return written;
}

void CSndView::Plot2DSweepResults(int steps)
{
    if (!m_pSettings)
        return;
    EnsureSweepPlotBuffers(steps, 1);
    const int points = std::clamp(std::min(steps, m_thdResults.m_pointCount), 0,
                                  static_cast<int>(std::min(m_afSweepX.size(), m_afSweepY.size())));
    for (int j = 0; j < points; ++j)
    {
        const auto p = static_cast<std::size_t>(j);
        m_afSweepX[p] = static_cast<float>(m_thdResults.m_frequencies[p]);
        m_afSweepY[p] = static_cast<float>(m_thdResults.GetValue(CThdResults::kTypeRms, j, 0));
    }
    m_nSweepPlotPoints = points;
    m_nSweepPlotChannels = 1;
    m_pSettings->m_nSweepResultType = kSweepType2D;
    LeaveSweepResultPlots();
}

void CSndView::LeaveSweepResultPlots()
{
    if (m_pSettings)
    {
        m_pSettings->m_bFreqSweepPlot = 0;
        m_pSettings->m_bLevelSweepPlot = 0;
    }
    RestartDisplay();
}

std::string CSndView::MeasurementHeaderText() const
{
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    if (!file)
        return {};
    WriteMeasurementHeader(*this, file);
    std::fclose(file);
    std::string text(buffer ? buffer : "", size);
    std::free(buffer);
    return text;
}

void CSndView::CalibrateFrequencySweep()
{
    // Every channel's global offset from "offset.cal" and its correction curve from
    // "Freq_resp_CH<n>.cal", both in the limit folder; what is missing is not used.
    const std::filesystem::path folder = GetProdTestItems().GetLimitFolder();
    std::string log;
    for (SweepCalibration& calibration : m_sweepCalibration)
        calibration = SweepCalibration();
    const int channels = std::clamp(m_thdResults.m_channelCount, 0, kSweepCalibrationChannels);
    std::vector<float> offsets(kSweepCalibrationChannels, 0.0f);
    if (ReadFloatList(folder / "offset.cal", offsets) > 0)
    {
        log += "\nGlobal offset: \n";
        for (int k = 0; k < channels; ++k)
        {
            m_sweepCalibration[static_cast<std::size_t>(k)].m_fOffset = offsets[static_cast<std::size_t>(k)];
            log += platform::FormatC("Channel #%i %fdB\n", k + 1, offsets[static_cast<std::size_t>(k)]);
        }
    }
    constexpr std::size_t kMaxPairs = 65536;
    for (int k = 0; k < channels; ++k)
    {
        const std::filesystem::path path = folder / platform::FormatC("Freq_resp_CH%i.cal", k + 1);
        std::vector<float> frequencies(kMaxPairs), corrections(kMaxPairs);
        const int count = ReadFloatPairs(path, frequencies, corrections);
        log += "Trying to load calibration file\n" + path.string() + "\n" +
               platform::FormatC("load returns %i\n", count);
        if (count > 0)
        {
            frequencies.resize(static_cast<std::size_t>(count));
            corrections.resize(static_cast<std::size_t>(count));
            SweepCalibration& calibration = m_sweepCalibration[static_cast<std::size_t>(k)];
            calibration.m_afFrequencies = std::move(frequencies);
            calibration.m_afCorrections = std::move(corrections);
            log += platform::FormatC("Calibration Channel #%i loaded with %i points\n", k + 1, count);
        }
    }
    log += m_engine.m_bSmoothSweepResults
               ? platform::FormatC("Smoothing with 1/%i octaves\n", m_engine.m_nSmoothingOctaves)
               : std::string("Smoothing off\n");
    ApplySweepCalibration();
    ReplotSweepResults();
    log += "\nResults after calibration and smoothing: \n\n";
    AppendToSweepLog(log);
    if (std::FILE* file = m_bSweepLogWritten ? std::fopen(m_strSweepLogPath.c_str(), "a") : nullptr)
    {
        WriteSweepTable(file);
        std::fclose(file);
    }
}
