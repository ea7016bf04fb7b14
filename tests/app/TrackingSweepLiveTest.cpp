// The tracking sweeps measuring live through a device under test of known response: a second-order
// high pass at 100 Hz after a stage that adds a 1 % second harmonic. The frequency sweep follows
// the high pass and reads the harmonic as THD; the level sweep is a straight line.
#include "applications/LoggerReportCommands.h"
#include "applications/ui/SndViewMeasurementHost.h"
#include "applications/ui/TrackingSweepCommands.h"
#include "tests/support/LiveMeasurementFixture.h"
#include "view/SndView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// The -3 dB switch of a fresh generator matrix.
const double kMatrixGain = std::pow(10.0, -3.0 / 20.0);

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
        LiveMeasurementFixture::TearDown();
        fs::remove_all(m_dir);
    }
    bool RunToEnd(CSndView& view, int timeoutMs)
    {
        return PumpUntil([&] { return !IsReportRunning(view); }, timeoutMs);
    }
    fs::path m_dir;
};

TEST_F(TrackingSweepLiveTest, FrequencySweepFollowsTheHighPassAndReadsTheHarmonic)
{
    const double level = -6.0;
    const double amplitude = std::pow(10.0, level / 20.0) * kMatrixGain;
    m_dut->SetInput(0, testsupport::FromOutput(0),
                    testsupport::Chain({testsupport::SecondHarmonicStage(0.01, amplitude),
                                        testsupport::HighPassStage(100.0, kLiveRate)}));
    CSndView* view = StartLiveWindow(1);
    ASSERT_NE(view, nullptr);
    // An FFT long enough to hold many periods of the lowest frequency, as the sweep's advice asks:
    // the level of a block with a few periods depends on where they are cut.
    view->RemoteSetFftSize(16384);
    Pump(500);
    TrackingSweepSettings& settings = GetTrackingSweepSettings();
    // Octaves from 50 Hz to 12.8 kHz (each step sends its record to the generator program, which
    // answers slowly under the test's X server: the points are few).
    settings.m_nSteps = 9;
    settings.m_nFlags = 1;
    settings.m_dStartFrequency = 50.0;
    settings.m_dStopFrequency = 12800.0;
    settings.m_dSweepLevel = level;
    settings.m_dTimePerStep = 800.0;
    view->m_strSweepLogPath = (m_dir / "sweep.log").string();
    ASSERT_TRUE(StartFrequencySweep(*view, MakeSndViewHostFactory(*view, "")));
    ASSERT_TRUE(RunToEnd(*view, 90000));
    Pump(300);

    const CThdResults& table = view->m_thdResults;
    ASSERT_EQ(table.m_pointCount, 9);
    // Relative to the point at 1.6 kHz, where the high pass passes everything.
    const double reference = table.GetValue(CThdResults::kTypeRms, 5, 0);
    ASSERT_GT(reference, 0.0);
    for (int p = 0; p < 9; ++p)
    {
        const double f = table.m_frequencies[static_cast<std::size_t>(p)];
        if (f < 50.0)
            continue;
        const double measured = 20.0 * std::log10(table.GetValue(CThdResults::kTypeRms, p, 0) / reference);
        EXPECT_NEAR(measured, HighPassDb(f) - HighPassDb(1600.0), 0.2) << f << " Hz";
        if (f >= 300.0 && f <= 10000.0)
            EXPECT_NEAR(table.GetValue(CThdResults::kTypeThd, p, 0), 0.01, 0.001) << f << " Hz";
    }
    EXPECT_TRUE(fs::exists(m_dir / "sweep.log"));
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
    view->m_strSweepLogPath = (m_dir / "level.log").string();
    ASSERT_TRUE(StartLevelSweep(*view, MakeSndViewHostFactory(*view, "")));
    ASSERT_TRUE(RunToEnd(*view, 30000));
    const CThdResults& table = view->m_thdResults;
    ASSERT_EQ(table.m_pointCount, 5);
    const double top = table.GetValue(CThdResults::kTypeRms, 4, 0);
    ASSERT_GT(top, 0.0);
    for (int p = 0; p < 5; ++p)
        EXPECT_NEAR(20.0 * std::log10(table.GetValue(CThdResults::kTypeRms, p, 0) / top), -40.0 + 10.0 * p,
                    0.1)
            << p;
}

}  // namespace
