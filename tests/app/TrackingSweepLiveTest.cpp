// The tracking sweeps measuring live through a device under test of known response: a second-order
// high pass at 100 Hz after a stage that adds a 1 % second harmonic. The frequency sweep follows
// the high pass and reads the harmonic as THD; the level sweep is a straight line.
#include "applications/LoggerReportCommands.h"
#include "applications/ui/SndViewMeasurementHost.h"
#include "applications/ui/TrackingSweepCommands.h"
#include "platform/Ipc.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/DialogHooks.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LiveMeasurementFixture.h"
#include "tests/support/LogRows.h"
#include "view/RemoteCommand.h"
#include "view/SndView.h"
#include "view/ui/MeasurementValueDlgs.h"
#include "view/ui/SweepSettingsDlgs.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// The -3 dB switch of a fresh generator, which a tone played straight through it keeps (the sweeps
// take every switch out and play the level they are given).
const double kFreshGeneratorGain = std::pow(10.0, -3.0 / 20.0);

// A sine of amplitude `amplitude`, its RMS level, and its 2nd and 3rd harmonics 40 and 50 dB below it.
struct HarmonicTone
{
    static constexpr double kSecondDb = -40.0;
    static constexpr double kThirdDb = -50.0;
    double amplitude = 0.0;

    double LevelDb() const { return 20.0 * std::log10(amplitude / std::sqrt(2.0)); }
    testsupport::DutStage Stage() const
    {
        return testsupport::HarmonicsStage(
            amplitude, {std::pow(10.0, kSecondDb / 20.0), std::pow(10.0, kThirdDb / 20.0)});
    }
};

using testsupport::Numbers;
using testsupport::RowsAfter;

double HighPassDb(double f)
{
    const double r = f / 100.0;
    return 20.0 * std::log10(r * r / std::sqrt(1.0 + r * r * r * r));
}

class TrackingSweepLiveTest : public testsupport::LiveMeasurementFixture
{
protected:
    void SetUp() override
    {
        LiveMeasurementFixture::SetUp();
        m_dir = fs::temp_directory_path() / ("tracking_sweep_live_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        CSndView::SetSweepStarter(nullptr);
        LiveMeasurementFixture::TearDown();
        fs::remove_all(m_dir);
    }
    // Runs the remote sweep starter `code` (20014 frequency, 20015 level) in the test's folder, where
    // the sweep writes "default.log" and its archive, until the window has finished it.
    bool RunRemoteSweep(CSndView& view, std::int32_t code, int timeoutMs)
    {
        InstallTrackingSweeps();
        const fs::path before = fs::current_path();
        fs::current_path(m_dir);
        const bool sent = SendRemote(code, 0.0f);
        const bool ended =
            sent &&
            PumpUntil([&] { return !IsSweepRunning(view) && view.m_bSweepBusy.load() == 0; }, timeoutMs);
        fs::current_path(before);
        return ended;
    }
    // Sweeps of three 400 ms steps: the frequency sweep from 500 Hz to 2 kHz at `levelDb`, the level
    // sweep at 1 kHz from -30 to -10 dB.
    static void SetThreeStepSweeps(double levelDb)
    {
        TrackingSweepSettings& settings = GetTrackingSweepSettings();
        settings.m_nSteps = 3;
        settings.m_nFlags = 1;
        settings.m_dStartFrequency = 500.0;
        settings.m_dStopFrequency = 2000.0;
        settings.m_dSweepLevel = levelDb;
        settings.m_dFrequency = 1000.0;
        settings.m_dStartLevel = -30.0;
        settings.m_dStopLevel = -10.0;
        settings.SetLevelUnit(0);
        settings.m_dTimePerStep = 400.0;
    }
    bool RunToEnd(CSndView& view, int timeoutMs)
    {
        return PumpUntil([&] { return !IsSweepRunning(view); }, timeoutMs);
    }
    // A picture of the screen, without the generator program's window (which the test's X server
    // shows over the measurement window, with its box that the test's silent sound device opens).
    bool SavePicture(const char* name)
    {
        if (const pid_t started = m_engine.m_generatorLink.m_startedPid; started > 0)
        {
            ::kill(started, SIGTERM);
            for (int i = 0; i < 100 && ::waitpid(started, nullptr, WNOHANG) == 0; ++i)
                Pump(30);
            m_engine.m_generatorLink.m_startedPid = 0;
            Pump(300);
        }
        return m_frame->SaveScreenshot((fs::path(TESSARIN_TEST_OUTPUT_DIR) / name).string());
    }
    fs::path m_dir;
};

TEST_F(TrackingSweepLiveTest, FrequencySweepFollowsTheHighPassAndReadsTheHarmonic)
{
    const double level = -6.0;
    const double amplitude = std::pow(10.0, level / 20.0);
    m_dut->SetInput(0, testsupport::FromOutput(0),
                    testsupport::Chain({testsupport::SecondHarmonicStage(0.01, amplitude),
                                        testsupport::HighPassStage(100.0, kLiveRate)}));
    CSndView* view = StartLiveWindow(1);
    ASSERT_NE(view, nullptr);
    // The FFT the sweep's advice asks for at 20 Hz (a resolution of a third of the lowest frequency),
    // and a step long enough for a block that begins after the step's change.
    view->RemoteSetFftSize(8192);
    Pump(500);
    TrackingSweepSettings& settings = GetTrackingSweepSettings();
    // Ten steps a decade over the audio band.
    constexpr int kSteps = 31;
    settings.m_nSteps = kSteps;
    settings.m_nFlags = 1;
    settings.m_dStartFrequency = 20.0;
    settings.m_dStopFrequency = 20000.0;
    settings.m_dSweepLevel = level;
    settings.m_dTimePerStep = 400.0;
    // Started as another program starts it: 20014 over the window's socket.
    ASSERT_TRUE(RunRemoteSweep(*view, 20014, 90000));
    Pump(300);

    const CThdResults& table = view->m_thdResults;
    ASSERT_EQ(table.m_pointCount, kSteps);
    // Relative to the point at 1 kHz, where the high pass passes everything.
    constexpr int kReference = 17;
    ASSERT_NEAR(table.m_frequencies[kReference], 1000.0, 5.0);
    const double reference = table.GetValue(CThdResults::kTypeRms, kReference, 0);
    ASSERT_GT(reference, 0.0);
    const double fReference = table.m_frequencies[kReference];
    for (int p = 0; p < kSteps; ++p)
    {
        const double f = table.m_frequencies[static_cast<std::size_t>(p)];
        EXPECT_NEAR(f, 20.0 * std::pow(10.0, p / 10.0), 1e-6 * f) << p;
        const double measured = 20.0 * std::log10(table.GetValue(CThdResults::kTypeRms, p, 0) / reference);
        if (f > 50.0)
        {
            EXPECT_NEAR(measured, HighPassDb(f) - HighPassDb(fReference), 0.2) << f << " Hz";
        }
        std::printf("%9.1f Hz  %7.2f dB (expected %7.2f)  THD %.4f %%\n", f, measured,
                    HighPassDb(f) - HighPassDb(fReference),
                    100.0 * table.GetValue(CThdResults::kTypeThd, p, 0));
        // Where the high pass shapes fundamental and harmonic alike and the harmonic lies below
        // half the sample rate.
        if (f >= 150.0 && 2.0 * f < 0.49 * kLiveRate)
        {
            EXPECT_NEAR(table.GetValue(CThdResults::kTypeThd, p, 0), 0.01, 0.001) << f << " Hz";
        }
    }
    const std::string log = testsupport::ReadBytes(m_dir / "default.log");
    EXPECT_EQ(log.rfind("Frequency sweep \n", 0), 0u) << log;
    EXPECT_TRUE(fs::exists(m_dir / "default.log.mta"));

    // The level over frequency as the finished sweep plots it, then the THD.
    EXPECT_EQ(view->GetViewMode(), 96);
    view->OnYAutoScale();
    Pump(800);
    EXPECT_TRUE(SavePicture("sweep-frequency-level.png"));
    view->RemotePlotSweepResults(CThdResults::kTypeThd);
    view->OnYAutoScale();
    Pump(800);
    EXPECT_TRUE(SavePicture("sweep-frequency-thd.png"));
}

TEST_F(TrackingSweepLiveTest, FrequencySweepStoresTheHarmonicsAndTheLevelAtTheTrackingFrequency)
{
    const double level = -6.0;
    const HarmonicTone tone{std::pow(10.0, level / 20.0)};
    m_dut->SetInput(0, testsupport::FromOutput(0), tone.Stage());
    // The second input hears the tone later: its phase lags by 360 f d / fs.
    constexpr int kDelay = 6;
    m_dut->SetInput(1, testsupport::FromOutput(0), testsupport::DelayStage(kDelay));
    CSndView* view = StartLiveWindow(2);
    ASSERT_NE(view, nullptr);
    TrackingSweepSettings& settings = GetTrackingSweepSettings();
    settings.m_nSteps = 3;
    settings.m_nFlags = 1;
    settings.m_dStartFrequency = 500.0;
    settings.m_dStopFrequency = 2000.0;
    settings.m_dSweepLevel = level;
    settings.m_dTimePerStep = 400.0;
    ASSERT_TRUE(RunRemoteSweep(*view, 20014, 30000));

    const CThdResults& table = view->m_thdResults;
    ASSERT_EQ(table.m_pointCount, 3);
    ASSERT_GE(table.m_harmonicCount, 2);
    const auto db = [&](int type, int p) { return 20.0 * std::log10(table.GetValue(type, p, 0)); };
    for (int p = 0; p < 3; ++p)
    {
        EXPECT_NEAR(db(CThdResults::kTypeRmsTrack, p), tone.LevelDb(), 0.1) << p;
        EXPECT_NEAR(db(CThdResults::kTypeFirstHarmonic, p), tone.LevelDb() + HarmonicTone::kSecondDb, 0.2)
            << p;
        EXPECT_NEAR(db(CThdResults::kTypeFirstHarmonic + 1, p), tone.LevelDb() + HarmonicTone::kThirdDb, 0.2)
            << p;
        const double f = table.m_frequencies[static_cast<std::size_t>(p)];
        EXPECT_NEAR(table.GetValue(CThdResults::kTypePhase, p, 0), 360.0 * f * kDelay / kLiveRate, 1.0) << f;
    }
    // The log's columns: x, RMS, RMS track, peak level and frequency, in-band level, THD+N, THD, then
    // the harmonics from the 2nd.
    const std::string log = testsupport::ReadBytes(m_dir / "default.log");
    const auto rows = RowsAfter(log, "track_frequency\tRMS[dB]\tRMS track[dB]");
    ASSERT_EQ(rows.size(), 3u) << log;
    for (const auto& row : rows)
    {
        ASSERT_GE(row.size(), 10u) << log;
        EXPECT_NEAR(row[2], tone.LevelDb(), 0.1) << row[0] << " Hz";
        EXPECT_NEAR(row[8], tone.LevelDb() + HarmonicTone::kSecondDb, 0.2) << row[0] << " Hz";
        EXPECT_NEAR(row[9], tone.LevelDb() + HarmonicTone::kThirdDb, 0.2) << row[0] << " Hz";
    }
    // The second channel's table ends with the phase difference.
    const std::size_t channel2 = log.find("\nCHANNEL #2");
    ASSERT_NE(channel2, std::string::npos) << log;
    const auto second = RowsAfter(log.substr(channel2), "track_frequency\tRMS[dB]");
    ASSERT_EQ(second.size(), 3u) << log;
    for (const auto& row : second)
    {
        ASSERT_EQ(row.size(), 9u) << log;
        EXPECT_NEAR(row[8], 360.0 * row[0] * kDelay / kLiveRate, 1.0) << row[0] << " Hz";
    }
}

// A finished sweep leaves the window plotting its results. Sweeps started by another program one
// after the other (as the quick report runs its frequency and level sweeps) each measure the input
// again: the level at the tracking frequency is the sine's, not a line of the plotted results.
TEST_F(TrackingSweepLiveTest, RemoteSweepsOneAfterAnotherEachMeasureTheInput)
{
    CSndView* view = StartLiveWindow(1);
    ASSERT_NE(view, nullptr);
    SetThreeStepSweeps(-6.0);
    // The input hears the generator straight: a sine of peak level L dBFS has the RMS L - 3.01 dB.
    const double halfPowerDb = 20.0 * std::log10(std::sqrt(0.5));
    const auto rmsTrackDb = [&](int p)
    { return 20.0 * std::log10(view->m_thdResults.GetValue(CThdResults::kTypeRmsTrack, p, 0)); };

    ASSERT_TRUE(RunRemoteSweep(*view, 20014, 30000));
    ASSERT_EQ(view->m_thdResults.m_pointCount, 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_NEAR(rmsTrackDb(p), -6.0 + halfPowerDb, 0.1) << "first sweep, point " << p;
    ASSERT_TRUE(view->IsSweepResultMode()) << "the finished sweep shows its results";
    Pump(300);

    ASSERT_TRUE(RunRemoteSweep(*view, 20015, 30000));
    ASSERT_EQ(view->m_thdResults.m_pointCount, 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_NEAR(rmsTrackDb(p), -30.0 + 10.0 * p + halfPowerDb, 0.1) << "level sweep, point " << p;
    // The log's columns: level, RMS, RMS track, ...
    const std::string log = testsupport::ReadBytes(m_dir / "default.log");
    const auto rows = RowsAfter(log, "track_level[dB]\tRMS[dB]\tRMS track[dB]");
    ASSERT_EQ(rows.size(), 3u) << log;
    for (const auto& row : rows)
    {
        ASSERT_GE(row.size(), 3u) << log;
        EXPECT_NEAR(row[2], row[0] + halfPowerDb, 0.1) << row[0] << " dB";
    }
    Pump(300);

    ASSERT_TRUE(RunRemoteSweep(*view, 20014, 30000));
    ASSERT_EQ(view->m_thdResults.m_pointCount, 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_NEAR(rmsTrackDb(p), -6.0 + halfPowerDb, 0.1) << "third sweep, point " << p;
}

TEST_F(TrackingSweepLiveTest, TheDataLoggerWritesTheHarmonicsItMeasures)
{
    const HarmonicTone tone{0.5 * kFreshGeneratorGain};
    m_dut->SetInput(0, testsupport::FromOutput(0), tone.Stage());
    CSndView* view = StartLiveWindow(1);
    ASSERT_NE(view, nullptr);
    // The harmonics columns come with "Enable THD": the distortion display ("Distortion").
    view->OnCommand(view_command::kDistortion);
    ASSERT_EQ(view->GetSettings()->m_bHarmonicMarkers, 1);
    PlaySine(1000.0, 0.5);
    Pump(1000);
    platform::ui::ScopedMessageBoxResponder answers{[](const platform::ui::MessageBoxRequest&)
                                                    { return wxID_OK; }};
    const fs::path log = m_dir / "logger.log";
    platform::ui::ScopedFileDialogResponder file{[&](const platform::ui::FileDialogRequest&)
                                                 { return log.string(); }};
    // 300 per minute for 0.01 minutes: three rows 200 ms apart.
    testsupport::FillAndConfirm settings(
        [](wxDialog& dialog)
        {
            for (const auto& [id, text] :
                 {std::pair{CDataloggerDlg::kIdRate, "300"}, std::pair{CDataloggerDlg::kIdDuration, "0.01"}})
                if (auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id)))
                    edit->SetValue(text);
        });
    OnDataLogger(*view, MakeSndViewHostFactory(*view, ""));
    ASSERT_TRUE(view->m_pLoggerJob && view->m_pLoggerJob->IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return !view->m_pLoggerJob || !view->m_pLoggerJob->IsRunning(); }, 10000));
    Pump(300);

    // Time, peak level and frequency, in-band level, THD+N, THD, then the harmonics from the 2nd.
    const std::string text = testsupport::ReadBytes(log);
    const auto rows = RowsAfter(text, "time [ms]\t");
    ASSERT_EQ(rows.size(), 3u) << text;
    for (const auto& row : rows)
    {
        ASSERT_EQ(row.size(), 26u) << text;
        EXPECT_NEAR(row[6], tone.LevelDb() + HarmonicTone::kSecondDb, 0.2) << row[0] << " ms";
        EXPECT_NEAR(row[7], tone.LevelDb() + HarmonicTone::kThirdDb, 0.2) << row[0] << " ms";
    }
}

// A sweep at -10 dB plays a sine of peak 0.316 (-10 dBFS), whatever attenuator switches the
// generator had in before: the fresh generator's -3 dB switch, or a user's -1, -3 and -10 dB.
TEST_F(TrackingSweepLiveTest, SweepsPlayTheLevelTheUserEnteredWhateverTheGeneratorsSwitches)
{
    const auto output = std::make_shared<testsupport::PeakWatch>();
    m_dut->SetInput(0, testsupport::FromOutput(0), testsupport::PeakStage(output));
    CSndView* view = StartLiveWindow(1);
    ASSERT_NE(view, nullptr);
    CGenerator& generator = *m_engine.GetGenerator(0);
    ASSERT_EQ(generator.m_settings.m_attenuator[2], 1) << "the fresh generator this test starts from";
    SetThreeStepSweeps(-10.0);
    const std::array<std::int32_t, kSigGenAttenuatorCount> userSwitches = {1, 0, 1, 0, 1, 0, 0};
    for (const bool switched : {false, true})
    {
        if (switched)
        {
            generator.m_settings.m_attenuator = userSwitches;
            generator.ApplySettings();
        }
        for (const std::int32_t code : {20014, 20015})
        {
            SCOPED_TRACE(::testing::Message() << (switched ? "switches in, " : "fresh, ") << code);
            Pump(300);
            output->Reset();
            ASSERT_TRUE(RunRemoteSweep(*view, code, 30000));
            EXPECT_NEAR(output->Db(), -10.0, 0.05) << "the generator's output peak";
            const CThdResults& table = view->m_thdResults;
            ASSERT_EQ(table.m_pointCount, 3);
            // The loudest step, as the table records it, is the level entered (the input hears the
            // sine alone: its RMS times the square root of 2 is its peak).
            const double top = table.GetValue(CThdResults::kTypeRms, 2, 0);
            EXPECT_NEAR(20.0 * std::log10(top * std::sqrt(2.0)), -10.0, 0.1);
            EXPECT_NEAR(20.0 * std::log10(table.m_secondValues[2]), -10.0, 1e-9);
        }
    }
}

TEST_F(TrackingSweepLiveTest, LevelSweepIsAStraightLine)
{
    CSndView* view = StartLiveWindow(1);
    ASSERT_NE(view, nullptr);
    TrackingSweepSettings& settings = GetTrackingSweepSettings();
    settings.m_nSteps = 5;
    settings.m_dFrequency = 1000.0;
    settings.m_dStartLevel = -40.0;
    settings.m_dStopLevel = 0.0;
    settings.SetLevelUnit(0);
    settings.m_dTimePerStep = 500.0;
    // Started as another program starts it: 20015 over the window's socket.
    ASSERT_TRUE(RunRemoteSweep(*view, 20015, 30000));
    const std::string log = testsupport::ReadBytes(m_dir / "default.log");
    EXPECT_EQ(log.rfind("Level sweep \n", 0), 0u) << log;
    for (const char* row : {"\n-40.000000\t", "\n-20.000000\t", "\n0.000000\t"})
        EXPECT_NE(log.find(row), std::string::npos) << row << "\n" << log;
    EXPECT_TRUE(fs::exists(m_dir / "default.log.mta"));
    const CThdResults& table = view->m_thdResults;
    ASSERT_EQ(table.m_pointCount, 5);
    const double top = table.GetValue(CThdResults::kTypeRms, 4, 0);
    ASSERT_GT(top, 0.0);
    for (int p = 0; p < 5; ++p)
        EXPECT_NEAR(20.0 * std::log10(table.GetValue(CThdResults::kTypeRms, p, 0) / top), -40.0 + 10.0 * p,
                    0.1)
            << p;
}

// The rows of one channel's table of a 2-D file: the frequency and a value per level step.
std::vector<std::vector<double>> TableRows(const std::string& text)
{
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    bool inTable = false;
    while (std::getline(in, line))
    {
        if (line.rfind("track_frequency\t", 0) == 0)
        {
            inTable = true;
            continue;
        }
        if (!inTable || line.find("Hz\t") == std::string::npos)
            continue;
        rows.push_back(Numbers(line));
    }
    return rows;
}

TEST_F(TrackingSweepLiveTest, ATwoDimensionalSweepWritesItsThreeTables)
{
    m_dut->SetInput(0, testsupport::FromOutput(0), testsupport::HighPassStage(100.0, kLiveRate));
    CSndView* view = StartLiveWindow(1);
    ASSERT_NE(view, nullptr);
    view->RemoteSetFftSize(4096);
    Pump(300);
    platform::ui::ScopedMessageBoxResponder answers{[](const platform::ui::MessageBoxRequest& request) {
        return (request.style & wxYES_NO) ? wxID_YES : wxID_OK;
    }};
    const fs::path log = m_dir / "plane.log";
    platform::ui::ScopedFileDialogResponder file{[&](const platform::ui::FileDialogRequest&)
                                                 { return log.string(); }};
    using D = CSweep2DSettingsDlg;
    testsupport::FillAndConfirm settings(
        [](wxDialog& dialog)
        {
            const auto set = [&](int id, const char* text)
            {
                if (auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id)))
                    edit->SetValue(text);
            };
            set(D::kIdStartFrequency, "100");
            set(D::kIdStopFrequency, "10000");
            set(D::kIdFrequencySteps, "5");
            set(D::kIdStartLevel, "-40");
            set(D::kIdStopLevel, "0");
            set(D::kIdLevelSteps, "5");
            set(D::kIdDuration, "250");
            if (auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(D::kIdLogarithmic)))
                box->SetValue(true);
        });
    On2dFrequencyLevelSweep(*view, MakeSndViewHostFactory(*view, ""));
    ASSERT_TRUE(IsSweepRunning(*view));
    ASSERT_TRUE(RunToEnd(*view, 40000));
    Pump(500);
    EXPECT_TRUE(SavePicture("sweep-2d-result.png"));

    ASSERT_EQ(view->m_thdResults.m_pointCount, 25);
    const double frequencies[] = {100.0, 316.227766, 1000.0, 3162.27766, 10000.0};
    for (const char* name : {"peak_level", "inband_level", "THDN"})
    {
        const std::string text = testsupport::ReadBytes(fs::path(log.string() + "_" + name));
        ASSERT_EQ(text.rfind("2D Frequency level sweep\n", 0), 0u) << name;
        EXPECT_NE(text.find("\ntrack_frequency\t-40.00dB\t-30.00dB\t-20.00dB\t-10.00dB\t0.00dB\t\n"),
                  std::string::npos)
            << text;
        const auto rows = TableRows(text);
        ASSERT_EQ(rows.size(), 5u) << text;
        for (std::size_t r = 0; r < rows.size(); ++r)
        {
            ASSERT_EQ(rows[r].size(), 6u) << name << " row " << r;
            EXPECT_NEAR(rows[r][0], frequencies[r], 1e-3 * frequencies[r]) << name;
            if (std::string(name) == "THDN")
                continue;
            // Each level step is 10 dB louder, through the high pass at the row's frequency.
            for (std::size_t n = 1; n < 5; ++n)
                EXPECT_NEAR(rows[r][n + 1] - rows[r][n], 10.0, 0.2)
                    << name << " at " << frequencies[r] << " Hz";
        }
    }
    // The peak level of the top step follows the high pass from row to row.
    const auto peak = TableRows(testsupport::ReadBytes(fs::path(log.string() + "_peak_level")));
    for (std::size_t r = 0; r < peak.size(); ++r)
        EXPECT_NEAR(peak[r][5] - peak[4][5], HighPassDb(frequencies[r]) - HighPassDb(frequencies[4]), 0.2)
            << frequencies[r] << " Hz";
    EXPECT_EQ(view->GetSettings()->m_nSweepResultType, CSndView::kSweepType2D);
}

}  // namespace
