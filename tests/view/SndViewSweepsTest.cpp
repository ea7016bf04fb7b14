// The window's end of a tracking sweep: the 2-D tables written with every channel's values, the
// forced "Enable THD" restored, the remote-sweep flag cleared, a stopped run writing nothing, a file
// that cannot be written reported; and the remote start through the installed starter.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include <unistd.h>

#include "display/settings/ViewSettings.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/view/RunningJob.h"
#include "tests/view/SweepTable.h"
#include "tests/view/ViewFixture.h"
#include "texts/TextTable.h"
#include "view/SndView.h"

namespace viewtest
{
namespace
{

class SndViewSweepsTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        m_dir = std::filesystem::temp_directory_path() / ("sndview_sweeps_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        CSndView::SetSweepStarter(nullptr);
        std::filesystem::remove_all(m_dir);
        ViewFixture::TearDown();
    }
    // A 2-D table of 2 frequencies x 3 levels and two channels whose values tell point and channel.
    static void Fill2D(CThdResults& table)
    {
        table.FreeBuffers();
        table.m_pointCount = 6;
        table.m_channelCount = 2;
        table.m_sweepKind = 2;
        table.AllocateBuffers();
        for (int p = 0; p < 6; ++p)
        {
            table.m_frequencies[static_cast<std::size_t>(p)] = p < 3 ? 100.0 : 1000.0;
            for (int c = 0; c < 2; ++c)
            {
                table.SetValue(0.001 * (p + 1) + c, CThdResults::kTypeThdN, p, c);
                table.SetValue(-(p + 1) - 10.0 * c, CThdResults::kTypePeakLevel, p, c);
                table.SetValue(-(p + 1) - 20.0 * c, CThdResults::kTypeInbandLevel, p, c);
            }
        }
    }
    static std::string Read(const std::filesystem::path& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path m_dir;
};

TEST_F(SndViewSweepsTest, TwoDimensionalTablesHoldEveryChannelsValues)
{
    CSndView& view = MakeView();
    Fill2D(view.m_thdResults);
    view.m_strSweepLogPath = (m_dir / "run").string();
    view.m_ad2DSweepLevels = {-20.0, -10.0, 0.0};
    view.m_d2DSweepStepMs = 250.0;
    view.m_n2DPlotSteps = 4;
    for (int p = 0; p < 6; ++p)
        view.m_thdResults.SetValue(0.1 * (p + 1), CThdResults::kTypeRms, p, 0);
    view.GetSettings()->m_bFreqSweepPlot = 1;
    view.GetSettings()->m_bHarmonicMarkers = 0;
    view.ForceThdForSweep();
    EXPECT_EQ(view.GetSettings()->m_bHarmonicMarkers, 1);
    view.m_bSweepBusy.store(1);

    view.OnSweepRunFinished(2, true);

    EXPECT_EQ(view.GetSettings()->m_bHarmonicMarkers, 0);
    EXPECT_EQ(view.m_bSweepBusy.load(), 0);
    ASSERT_FALSE(m_frame.m_information.empty());
    EXPECT_EQ(m_frame.m_information.back(), "Frequency Level Sweep finished\nData saved.");

    const std::string thdn = Read(m_dir / "run_THDN");
    EXPECT_EQ(thdn.rfind("2D Frequency level sweep\n", 0), 0u);
    EXPECT_NE(thdn.find("Measurement intervall=250.0ms\n"), std::string::npos);
    // Channel 2's values are written, not zeros.
    const std::string channel2 =
        "\nCHANNEL #2\n\n  THDN results\n\ntrack_frequency\t-20.00dB\t-10.00dB\t0.00dB\t\n"
        "100.000000Hz\t1.001000\t1.002000\t1.003000\t\n"
        "1000.000000Hz\t1.004000\t1.005000\t1.006000\t\n";
    EXPECT_NE(thdn.find(channel2), std::string::npos) << thdn;
    const std::string peak = Read(m_dir / "run_peak_level");
    EXPECT_NE(peak.find("\n  peak_level results\n"), std::string::npos);
    EXPECT_NE(peak.find("1000.000000Hz\t-4.000000\t-5.000000\t-6.000000\t\n"), std::string::npos) << peak;
    const std::string inband = Read(m_dir / "run_inband_level");
    EXPECT_NE(inband.find("1000.000000Hz\t-24.000000\t-25.000000\t-26.000000\t\n"), std::string::npos)
        << inband;

    // The plot buffers hold the x values and channel 1's RMS of the first "Steps" points; the
    // window leaves the sweep-result displays.
    EXPECT_EQ(view.GetSettings()->m_nSweepResultType, CSndView::kSweepType2D);
    EXPECT_EQ(view.GetSettings()->m_bFreqSweepPlot, 0);
    EXPECT_FALSE(view.IsSweepResultMode());
    ASSERT_EQ(view.m_nSweepPlotPoints, 4);
    EXPECT_EQ(view.m_nSweepPlotChannels, 1);
    const float expectedX[] = {100.0f, 100.0f, 100.0f, 1000.0f};
    for (int p = 0; p < 4; ++p)
    {
        EXPECT_FLOAT_EQ(view.m_afSweepX[static_cast<std::size_t>(p)], expectedX[p]) << p;
        EXPECT_FLOAT_EQ(view.m_afSweepY[static_cast<std::size_t>(p)], 0.1f * static_cast<float>(p + 1)) << p;
    }
}

// A 2-D sweep whose tables do not fit on the disk: each earlier table of the same name keeps every
// byte, each is named with the reason, and the sweep does not say "Data saved". Before, the tables
// were emptied first and held what the disk took of the new ones, and the sweep said it saved them.
TEST_F(SndViewSweepsTest, TwoDimensionalTablesThatDoNotFitKeepTheEarlierTables)
{
    CSndView& view = MakeView();
    Fill2D(view.m_thdResults);
    view.m_strSweepLogPath = (m_dir / "run").string();
    view.m_ad2DSweepLevels = {-20.0, -10.0, 0.0};
    view.m_n2DPlotSteps = 4;
    const std::string earlier = "2D Frequency level sweep\nan earlier run\n";
    const char* names[] = {"run_peak_level", "run_inband_level", "run_THDN"};
    for (const char* name : names)
        std::ofstream(m_dir / name) << earlier;
    {
        testsupport::FileSizeLimit full(100);  // less than the header of a table
        ASSERT_TRUE(full.Active());
        view.OnSweepRunFinished(2, true);
    }
    ASSERT_EQ(m_frame.m_messages.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(Read(m_dir / names[i]), earlier);
        EXPECT_EQ(m_frame.m_messages[i],
                  GetText(18) + ":'" + (m_dir / names[i]).string() + "' (" + std::strerror(EFBIG) +
                      ").\nA file of this name that was there before is kept as it was.");
    }
    EXPECT_TRUE(m_frame.m_information.empty()) << m_frame.m_information.back();
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()), 3);
    // With room the same tables replace them.
    view.OnSweepRunFinished(2, true);
    EXPECT_NE(Read(m_dir / "run_THDN").find("\n  THDN results\n"), std::string::npos);
    ASSERT_FALSE(m_frame.m_information.empty());
    EXPECT_EQ(m_frame.m_information.back(), "Frequency Level Sweep finished\nData saved.");
}

TEST_F(SndViewSweepsTest, AStoppedRunWritesNothingButRestoresTheWindow)
{
    CSndView& view = MakeView();
    Fill2D(view.m_thdResults);
    view.m_strSweepLogPath = (m_dir / "stopped.log").string();
    view.GetSettings()->m_bHarmonicMarkers = 0;
    view.ForceThdForSweep();
    view.m_bSweepBusy.store(1);
    view.OnSweepRunFinished(0, false);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "stopped.log"));
    EXPECT_EQ(view.GetSettings()->m_bHarmonicMarkers, 0);
    EXPECT_EQ(view.m_bSweepBusy.load(), 0);
    EXPECT_TRUE(m_frame.m_messages.empty());
    // The results stay in the window.
    EXPECT_EQ(view.m_thdResults.m_pointCount, 6);
}

TEST_F(SndViewSweepsTest, AFrequencySweepLogAndItsEvaluationHook)
{
    CSndView& view = MakeView();
    Fill2D(view.m_thdResults);
    view.m_strSweepLogPath = (m_dir / "sweep.log").string();
    int evaluated = 0;
    view.m_fnAfterFrequencySweep = [&](CSndView&) { ++evaluated; };
    view.OnSweepRunFinished(0, true);
    EXPECT_EQ(evaluated, 1);
    const std::string log = Read(m_dir / "sweep.log");
    EXPECT_EQ(log.rfind("Frequency sweep \n", 0), 0u);
    // The frequency sweep's results after the calibration set and the smoothing follow.
    EXPECT_NE(log.find("Smoothing"), std::string::npos) << log;
    EXPECT_NE(log.find("Results after calibration and smoothing"), std::string::npos) << log;
    EXPECT_NE(log.find("\n1000.000000\t"), std::string::npos) << log;

    // A log that cannot be written is reported; the table stays.
    view.m_strSweepLogPath = (m_dir / "missing" / "sweep.log").string();
    const std::size_t before = m_frame.m_messages.size();
    view.OnSweepRunFinished(1, true);
    // One message for the log and one for its archive, each naming its file, and no more.
    ASSERT_EQ(m_frame.m_messages.size(), before + 2);
    EXPECT_EQ(m_frame.m_messages[before],
              GetText(18) + ":'" + view.m_strSweepLogPath + "' (" + std::strerror(ENOENT) + ")")
        << m_frame.m_messages[before];
    EXPECT_NE(m_frame.m_messages[before + 1].find("sweep.log.mta"), std::string::npos)
        << m_frame.m_messages[before + 1];
    EXPECT_EQ(view.m_thdResults.m_pointCount, 6);
}

// A finished frequency sweep hands its results to the next measurement window, but not while that
// window measures a sweep of its own into its table.
TEST_F(SndViewSweepsTest, AFinishedSweepLeavesAnotherSweepingWindowItsTable)
{
    CSndView& view = MakeView();
    CSndView& other = MakeView();
    Fill2D(view.m_thdResults);
    view.m_strSweepLogPath = (m_dir / "sweep.log").string();
    other.m_thdResults = viewtest::SizedSweepTable(0, 2, 1, 0);
    other.m_pSweepJob = std::make_unique<viewtest::RunningJob>();
    view.OnSweepRunFinished(0, true);
    EXPECT_EQ(other.m_thdResults.m_pointCount, 2);

    other.m_pSweepJob.reset();
    view.OnSweepRunFinished(0, true);
    EXPECT_EQ(other.m_thdResults.m_pointCount, 6);
}

TEST_F(SndViewSweepsTest, RemoteStartsGoThroughTheInstalledStarter)
{
    CSndView& view = MakeView();
    std::vector<int> kinds;
    CSndView::SetSweepStarter(
        [&](CSndView& v, int kind)
        {
            EXPECT_EQ(&v, &view);
            EXPECT_EQ(v.m_strSweepLogPath, "default.log");
            kinds.push_back(kind);
            return kind == 0 ? 1 : 0;
        });
    view.m_bSweepBusy.store(1);
    EXPECT_EQ(view.StartRemoteSweep(0), 1);
    EXPECT_EQ(view.m_bSweepBusy.load(), 1);
    // A sweep that does not start leaves no waiting flag behind.
    EXPECT_EQ(view.StartRemoteSweep(1), 0);
    EXPECT_EQ(view.m_bSweepBusy.load(), 0);
    EXPECT_EQ(kinds, (std::vector<int>{0, 1}));
}

TEST_F(SndViewSweepsTest, ARemoteStartLeavesTheLastSweepsResultPlot)
{
    CSndView& view = MakeView();
    std::vector<bool> resultModeAtStart;
    CSndView::SetSweepStarter(
        [&](CSndView& v, int)
        {
            // As the application's starter, which starts nothing while a sweep runs.
            if (v.IsSweepRunning())
                return 0;
            resultModeAtStart.push_back(v.IsSweepResultMode());
            return 1;
        });
    // The window as a finished frequency and level sweep leave it: plotting their results.
    for (const int kind : {0, 1})
    {
        view.GetSettings()->m_nSweepResultType = CThdResults::kTypeRms;
        view.GetSettings()->m_bFreqSweepPlot = kind == 0 ? 1 : 0;
        view.GetSettings()->m_bLevelSweepPlot = kind == 1 ? 1 : 0;
        ASSERT_TRUE(view.IsSweepResultMode());
        EXPECT_EQ(view.StartRemoteSweep(kind), 1);
        EXPECT_FALSE(view.IsSweepResultMode()) << kind;
    }
    EXPECT_EQ(resultModeAtStart, (std::vector<bool>{false, false}));

    // A sweep that still runs refuses the start and keeps the window as it is.
    view.m_pSweepJob = std::make_unique<viewtest::RunningJob>();
    view.GetSettings()->m_bFreqSweepPlot = 1;
    EXPECT_EQ(view.StartRemoteSweep(0), 0);
    EXPECT_TRUE(view.IsSweepResultMode());
    view.m_pSweepJob.reset();
}

}  // namespace
}  // namespace viewtest
