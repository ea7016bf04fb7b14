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
#include <cstdio>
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
    view->m_strSweepLogPath = (m_dir / "sweep.log").string();
    ASSERT_TRUE(StartFrequencySweep(*view, MakeSndViewHostFactory(*view, "")));
    ASSERT_TRUE(RunToEnd(*view, 90000));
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
