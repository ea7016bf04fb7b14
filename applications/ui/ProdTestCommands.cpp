/*
 * Takes one unit at a time through the production test inside a measurement window: loading the
 * station's settings, the operator's panel, the run and its verdict. A run is split in two.
 * OnProductionTestRun copies the MLS curves, lets BeginProductionRun check them, switches the
 * engine to FFT analysis and starts the sweep; the window's after-sweep hook then evaluates the
 * unit and posts the next command. The halves share the window's m_prodTest and a ProdSweepState,
 * and each builds its own station object for messages, verdicts and log lines.
 */
#include "applications/ui/ProdTestCommands.h"

#include <wx/app.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "applications/ProdTestRun.h"
#include "applications/ui/ProdTestDlgs.h"
#include "applications/ui/SndViewMeasurementHost.h"
#include "applications/ui/TrackingSweepCommands.h"
#include "display/Plot.h"
#include "display/settings/ViewSettings.h"
#include "engine/GeneratorLink.h"
#include "engine/SigGenSettings.h"
#include "engine/SoundIn.h"
#include "platform/NumberFormat.h"
#include "platform/ui/MessageBoxService.h"
#include "texts/TextTable.h"
#include "view/ProdTestItems.h"
#include "view/SndView.h"
#include "view/ViewFrame.h"

namespace
{

constexpr int kTextNoGenerator = 1000077;
constexpr int kTextError = 1000040;
constexpr int kTextAlreadyRunning = 1000379;
constexpr int kTextSweepMeasurement = 1000381;
constexpr const char* kCaption = "Production Test";
constexpr const char* kRunTitle = "Production Test Run";
constexpr const char* kStationSettingsFile = "ProductionTest.ini";
constexpr const char* kNoStationSettings = "Warning: No default setting file found. Please check:\n%s";

// What every station starts from before its own settings file: an MLS frequency response with
// smoothing, and a short logarithmic sweep.
void SetProductionBaseSettings(CSoundIn& engine)
{
    // A maximum length sequence has 2^n - 1 samples: 4095 is 2^12 - 1, and the FFT size is the
    // power of two just above it. The two values belong together.
    engine.m_nMlsLength = 4095;
    engine.SetFftSize(4096);
    engine.m_nWindowType = 2;
    engine.m_bMlsMode = 1;
    engine.m_nMlsDisplayKind = 0;
    engine.m_nWeightingType = 0;
    engine.m_bSmoothing = 1;
    engine.m_nSmoothingOctaves = 3;
    engine.m_bPeakInterpolate = 1;
    engine.m_nAverageCount = 2;
    TrackingSweepSettings& sweep = engine.m_stored.sweep;
    sweep.m_nFlags = 3;  // logarithmic steps
    sweep.m_nSteps = 5;
    sweep.m_dStartFrequency = 100.0;
    sweep.m_dStopFrequency = 1000.0;
    sweep.m_dTimePerStep = 700.0;  // ms per step
}

// The engine's generator record, playing the engine's MLS with the output on.
CSigGen_settings MlsGeneratorRecord(const CSoundIn& engine)
{
    // Order matters: the fields set after Copy override what the engine's stored settings brought,
    // so the record asks for MLS with the output on whatever was stored. The length comes from the
    // engine, so that generator and analysis use the same sequence. The engine's own record is not
    // changed here.
    CSigGen_settings record;
    record.SetDefaults();
    record.Copy(engine.m_generatorSettings);
    record.m_mls_length = engine.m_nMlsLength;
    record.m_flags = kGenCommandRefresh;
    record.m_mode = kGenModeMls;
    record.m_output_on = 1;
    return record;
}

// Borrows the view and the parent window, so both must outlive it. The flag for a reported log
// error belongs to the object: since the start of a run and its evaluation use separate stations,
// a log that cannot be written is reported at most once in each.
class CSndViewProdTestStation : public CProdTestStation
{
public:
    CSndViewProdTestStation(CSndView& view, wxWindow* parent) : m_view(view), m_parent(parent) {}

    void ShowMessage(const std::string& text, bool error) override
    {
        platform::ui::ShowMessageBox(text, error ? GetText(kTextError) : kCaption,
                                     wxOK | (error ? wxICON_ERROR : wxICON_INFORMATION), m_parent);
    }
    std::string AskLogPath() override { return AskSweepLogFileName(); }
    void ShowVerdict(bool passed, const std::string& title, const std::string& details) override
    {
        CPassFailDlg window(m_parent, passed, title, details);
        window.ShowModal();
    }
    void AppendToLog(const std::string& text) override
    {
        // The path is read from the window's state at each call. An empty path counts as a failed
        // write and is reported like one.
        const std::string& path = m_view.m_prodTest.logPath;
        std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
        bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // Success needs both the full count from fwrite and a clean fclose, because buffered text
        // may reach the disk only on closing. fclose stands first in its condition so that the
        // file is closed even after a short write.
        if (file)
            written = std::fclose(file) == 0 && written;
        if (!written && !m_logReported)
        {
            m_logReported = true;
            ShowMessage("The log cannot be written: " + path, true);
        }
    }
    void Wait(int milliseconds) override
    {
        // Events are handled about every 10 ms while waiting, so the window stays alive, but other
        // handlers can run before this returns and the wait can last longer than asked. Zero or a
        // negative time returns at once.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            if (wxTheApp)
                wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    CSndView& m_view;
    wxWindow* m_parent;
    bool m_logReported = false;
};

// A copy of the main plot's curves (the published result the plot holds).
struct PlotCopy
{
    std::vector<float> power;
    ProdMlsData data;
};

// Packs the channels one after another without the plot's padding. With 2 channels of 2048 points
// and a stride of 4096, channel 1 is read from offset 4096 and written at offset 2048. A plot
// without data, points or channels gives an empty copy.
PlotCopy CopyMlsResponse(const CPlot& plot)
{
    PlotCopy copy;
    const int points = plot.GetPointCount();
    const int channels = plot.m_nChannels;
    if (plot.m_pData == nullptr || points < 1 || channels < 1)
        return copy;
    const int stride = plot.m_nStride > 0 ? plot.m_nStride : points;
    copy.power.resize(static_cast<std::size_t>(channels) * points);
    for (int c = 0; c < channels; ++c)
        std::copy_n(plot.m_pData + static_cast<std::size_t>(c) * stride, points,
                    copy.power.begin() + static_cast<std::ptrdiff_t>(c) * points);
    copy.data = {copy.power, channels, points, plot.m_dBinWidth};
    return copy;
}

}  // namespace

// The measurement and the input are stopped before the engine's fields change. The settings file
// is read after the base settings, so that its values win, and the generator record is built after
// both, so that it takes the final MLS length.
long OnLoadProductionTestSettings(CSndView& view, wxWindow* mainWindow)
{
    CSoundIn& engine = view.GetEngine();
    view.OnStop();
    engine.StopInput();
    view.ResetViewFlags();
    SetProductionBaseSettings(engine);

    const std::string path = GetProdTestItems().GetLimitFolder() + "/" + kStationSettingsFile;
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error))
        view.ReadSettingsFile(path);
    else
        platform::ui::ShowMessageBox(platform::FormatC(kNoStationSettings, path.c_str()), "Tessarin",
                                     wxOK | wxICON_EXCLAMATION, mainWindow);

    CSigGen_settings record = MlsGeneratorRecord(engine);
    // Without a generator program the new settings stay in place, but the measurement is not
    // started again here.
    if (view.EnsureGeneratorProgram(1) == 0)
    {
        platform::ui::ShowMessageBox(GetText(kTextNoGenerator), GetText(kTextError), wxOK | wxICON_ERROR,
                                     mainWindow);
        return 0;
    }
    view.ApplyGeneratorSettings(record);
    view.OnStart();
    view.RestartDisplay();
    view.OnCommand(view_command::kResizeAxis);
    return 0;
}

void OnProductionTestPanel(CSndView& view, wxWindow* mainWindow, const std::function<void(int)>& postCommand)
{
    // Posted: the panel is up while the station's settings load.
    const auto load = [&view, mainWindow] { OnLoadProductionTestSettings(view, mainWindow); };
    // The posted lambda keeps a reference to the view and the bare window pointer, so both must
    // still exist when it runs. Without a view window the loading is done directly, before the
    // panel appears.
    if (CViewWindow* window = view.GetWindow())
        window->PostToWindow(load);
    else
        load();
    CProdTestBarDlg panel(mainWindow);
    if (panel.ShowModal() == CProdTestBarDlg::kResultRun && postCommand)
        postCommand(kProductionTestRunCommand);
}

void OnProductionTestRun(CSndView& view, wxWindow* mainWindow, const std::function<void(int)>& postCommand)
{
    if (view.EnsureGeneratorProgram(1) == 0)
    {
        platform::ui::ShowMessageBox(GetText(kTextNoGenerator), GetText(kTextError), wxOK | wxICON_ERROR,
                                     mainWindow);
        return;
    }
    // During a sweep the run command only offers to stop it: either answer ends here, and no
    // second run is started or queued.
    if (view.IsSweepRunning())
    {
        // A stop during the sweep also ends the unattended loop: the stopped sweep is not evaluated.
        const std::string question =
            platform::FormatC(GetText(kTextAlreadyRunning).c_str(), GetText(kTextSweepMeasurement).c_str());
        if (platform::ui::ShowMessageBox(question, "Tessarin", wxYES_NO | wxICON_QUESTION, mainWindow) ==
            wxID_YES)
            view.m_pSweepJob->RequestStop();
        return;
    }
    CSndViewProdTestStation station(view, mainWindow);
    // Copied before the run begins, because BeginProductionRun can show windows through the
    // station, and the plot may receive new curves meanwhile.
    const PlotCopy mls = CopyMlsResponse(view.GetPlot());
    const CProdTestItems& items = GetProdTestItems();
    if (!BeginProductionRun(view.m_prodTest, items, mls.data, station))
        return;

    // The analyser leaves the MLS measurement (and the previous unit's sweep results) for the FFT
    // analysis of the sweep: the sweep reads the spectrum's readouts.
    CSoundIn& engine = view.GetEngine();
    // The hook does not put these three back; the settings loaded with the panel command switch
    // them on again.
    engine.m_bMlsMode = 0;
    engine.m_bSmoothing = 0;
    engine.m_bPeakInterpolate = 0;
    view.LeaveSweepResultPlots();
    view.OnStart();

    view.m_strSweepLogPath = view.m_prodTest.logPath;
    // Both objects are shared because the hook outlives this function. The flag arms the hook for
    // one sweep; the state goes to the sweep as checks.result and carries its findings back to the
    // hook.
    auto armed = std::make_shared<bool>(true);
    auto sweep = std::make_shared<ProdSweepState>();
    view.m_fnAfterFrequencySweep = [armed, sweep, mainWindow, postCommand](CSndView& finished)
    {
        // Kept here: the hook may be replaced while the Pass/Fail windows wait for the operator.
        const std::shared_ptr<bool> pending = armed;
        const std::shared_ptr<ProdSweepState> state = sweep;
        const std::function<void(int)> post = postCommand;
        // Only the run's own sweep is judged: the first frequency sweep that completes after the
        // run started is either that one or a later one of the user (the run's was stopped).
        const bool ours = *pending && state->completed;
        *pending = false;
        // If the run's sweep was stopped and the user later completes another, the flag is still
        // set but the state is not completed. That sweep gets no verdict and posts no command, so
        // the loop ends.
        if (!ours)
            return;
        state->enableThd = !finished.GetSettings() || finished.GetSettings()->m_bHarmonicMarkers != 0;
        CSndViewProdTestStation evaluationStation(finished, mainWindow);
        FinishProductionRun(finished.m_prodTest, finished.m_thdResults, GetProdTestItems(), *state,
                            evaluationStation);
        // The production loop: the next unit at once in trace mode, else the operator's panel.
        if (post)
            post(finished.m_prodTest.measurementNumber >= 1 ? kProductionTestRunCommand
                                                            : kProductionTestPanelCommand);
    };
    SweepPlan::QcChecks checks;
    checks.expectedPolarity = ExpectedPolarity(items);
    checks.routing = WantsRoutingTest(items);
    checks.result = sweep;
    // The hook is installed before the start, so the end of the sweep cannot be missed. When the
    // start fails the hook stays in place but is disarmed, and a later sweep is not taken for this
    // unit's.
    if (!StartProductionSweep(view, MakeSndViewHostFactory(view, ""), std::move(checks), kRunTitle))
    {
        *armed = false;
        station.ShowMessage("The frequency sweep of the production test could not be started.", true);
        return;
    }
}
