// The tracking sweeps as a person runs them: Tessarin started on a desktop of its own with a 1 kHz
// sine at half of full scale on its capture device, the measurement started, then Plug-Ins >
// Tracking/sweep measurements with the settings typed into the sweep's dialog and the log named in
// the file dialog; and Plug-Ins > Data logger the same way. The logs' numbers are checked against
// the sine.
#include "tests/app/DirectivityDesktopSteps.h"
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "dsp/ThdResults.h"
#include "view/MeasurementArchive.h"

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;
using testsupport::kSweepMenu;

// The sine's RMS: half of full scale at its peak.
const double kSineRmsDb = 20.0 * std::log10(0.5 / std::sqrt(2.0));

class TrackingSweepDesktopTest : public testsupport::SineDesktopFixture
{
protected:
    bool TypeBeside(const std::string& label, const std::string& title, const std::string& text)
    {
        return testsupport::TypeBeside(m_desktop, label, title, text);
    }
    // Tessarin started and measuring, then Plug-Ins > Tracking/sweep measurements > Frequency sweep
    // from 1 to 5 kHz in five linear steps of `stepMs` each, its log named `log`.
    void StartFiveStepSweep(const std::string& stepMs, const std::filesystem::path& log)
    {
        ASSERT_TRUE(Launch());
        ASSERT_TRUE(m_desktop.ClickControl("Start", "Halvek"));
        m_desktop.Settle(1000ms);
        ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", kSweepMenu, "Frequency sweep"}, "Halvek"));
        const char* dialog = "Frequency sweep";
        ASSERT_TRUE(m_desktop.WaitWindow(dialog, 20s).has_value());
        m_desktop.Settle(500ms);
        ASSERT_TRUE(TypeBeside("Start Frequency", dialog, "1000"));
        ASSERT_TRUE(TypeBeside("Stop Frequency", dialog, "5000"));
        ASSERT_TRUE(TypeBeside("steps", dialog, "5"));
        ASSERT_TRUE(TypeBeside("duration per step", dialog, stepMs));
        // The sweep starts out logarithmic.
        ASSERT_TRUE(m_desktop.ClickControl("logarithmic", dialog));
        ASSERT_TRUE(m_desktop.ClickControl("OK", dialog));
        testsupport::TypeIntoFileDialog(m_desktop, m_home.Typed(log));
    }
    // The log's first table once the finished job wrote its line `last`.
    std::vector<std::vector<double>> FinishedLog(const std::filesystem::path& log, const std::string& head,
                                                 const std::string& last)
    {
        std::string text;
        EXPECT_TRUE(DesktopSession::WaitUntil(
            [&]
            {
                text = testsupport::ReadBytes(log);
                return text.find(last) != std::string::npos;
            },
            60s))
            << "no finished log: " << text;
        return testsupport::RowsAfter(text, head);
    }
};

// A frequency sweep from 1 to 5 kHz in linear steps over the 1 kHz sine: the RMS is the sine's
// at every step, and the level at the tracking frequency is the sine's at 1 kHz only. Elsewhere it
// reads the little the spectrum holds at that frequency, not the sine one or more kilohertz away.
TEST_F(TrackingSweepDesktopTest, TheLevelAtTheTrackingFrequencyIsTheSinesOnlyAtItsFrequency)
{
    const std::filesystem::path log = m_home.File("sweep.log");
    ASSERT_NO_FATAL_FAILURE(StartFiveStepSweep("700", log));

    const auto rows = FinishedLog(log, "track_frequency\tRMS[dB]\tRMS track[dB]",
                                  "Results after calibration and smoothing");
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const std::vector<double>& row = rows[i];
        ASSERT_GE(row.size(), 3u);
        const double frequency = 1000.0 + 1000.0 * static_cast<double>(i);
        SCOPED_TRACE(std::to_string(frequency) + " Hz");
        EXPECT_NEAR(row[0], frequency, 1e-3);
        EXPECT_NEAR(row[1], kSineRmsDb, 0.1);
        if (frequency == 1000.0)
            EXPECT_NEAR(row[2], kSineRmsDb, 0.1);
        else
            EXPECT_LT(row[2], kSineRmsDb - 40.0) << "the sine at 1 kHz read at the tracking frequency";
    }
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_TRUE(m_desktop.Running());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// A data logger of 60 measurements a minute for 0.2 minutes: while it runs the plot says how far
// it is ("logging ... i/12" in its top left corner, where the spectrum shows only its grid), and its
// log holds twelve records a second apart, each with the sine's level and frequency.
TEST_F(TrackingSweepDesktopTest, TheDataLoggerShowsHowFarItIsAndLogsTheSine)
{
    ASSERT_TRUE(Launch());
    ASSERT_NO_FATAL_FAILURE(CloseWindowsOverThePlot());
    ASSERT_TRUE(m_desktop.ClickControl("Start", "Halvek"));
    const auto plot = testsupport::WaitPlot(m_desktop);
    ASSERT_TRUE(plot);
    const DesktopWindow corner{0, "corner", plot->x, plot->y, plot->width / 3, plot->height / 6};
    m_desktop.Settle(1500ms);
    const std::vector<unsigned> before = m_desktop.Pixels(corner);
    ASSERT_FALSE(before.empty());
    const auto changed = [&]
    {
        const std::vector<unsigned> now = m_desktop.Pixels(corner);
        int n = 0;
        for (std::size_t i = 0; i < now.size() && i < before.size(); ++i)
            n += now[i] != before[i] ? 1 : 0;
        return n;
    };

    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Data logger", "Data logger"}, "Halvek"));
    const char* dialog = "Datalogger";
    ASSERT_TRUE(m_desktop.WaitWindow(dialog, 20s).has_value());
    m_desktop.Settle(500ms);
    ASSERT_TRUE(TypeBeside("measurements per minute", dialog, "60"));
    ASSERT_TRUE(TypeBeside("duration in minutes", dialog, "0.2"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", dialog));
    const std::filesystem::path log = m_home.File("logger.log");
    testsupport::TypeIntoFileDialog(m_desktop, m_home.Typed(log));
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return changed() > 100; }, 10s))
        << "the plot does not say how far the logger is";
    EXPECT_TRUE(m_desktop.Screenshot(Picture("data-logger-running.png")));

    const auto rows = FinishedLog(log, "time [ms]\t", "\n11000\t");
    ASSERT_EQ(rows.size(), 12u);
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE("record " + std::to_string(i));
        ASSERT_GE(rows[i].size(), 4u);
        EXPECT_EQ(rows[i][0], 1000.0 * static_cast<double>(i));
        // The peak of a sine between bins reads its RMS level within the window's scalloping.
        EXPECT_NEAR(rows[i][1], kSineRmsDb, 0.1);
        EXPECT_NEAR(rows[i][2], kSineHz, 1.0);
        EXPECT_NEAR(rows[i][3], kSineRmsDb, 0.1);
    }
    const auto told = testsupport::WaitText(m_desktop, "Datalog finished");
    ASSERT_TRUE(told.has_value()) << "no word that the log is written";
    ASSERT_TRUE(m_desktop.ClickControl("OK", told->window));
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_TRUE(m_desktop.Running());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// An archive file read back as its table; no points when it is not one.
CThdResults ArchivedTable(const std::filesystem::path& path)
{
    const std::string bytes = testsupport::ReadBytes(path);
    CThdResults table;
    DecodeMeasurementArchive(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                             table);
    return table;
}

// "Load results" while a frequency sweep measures into the window's table: the window says that the
// sweep is running and keeps the table, so that the sweep's log and archive hold its five steps over
// the sine (before, the loaded table took the sweep's place and the sweep went on writing into it).
// Once the sweep has finished, "Save results" writes what it measured and "Load results" takes the
// earlier archive.
TEST_F(TrackingSweepDesktopTest, LoadResultsLeavesARunningSweepItsResults)
{
    CThdResults earlier;
    earlier.m_pointCount = 9;
    earlier.m_channelCount = 1;
    earlier.m_sampleRate = 48000.0;
    earlier.m_sweepKind = 1;
    earlier.AllocateBuffers();
    for (int j = 0; j < 9; ++j)
        earlier.SetValue(0.01 * (j + 1), CThdResults::kTypeRms, j, 0);
    const std::vector<std::uint8_t> archive = EncodeMeasurementArchive(earlier);
    const std::filesystem::path earlierFile = m_home.File("earlier.mta");
    ASSERT_TRUE(testsupport::WriteBytes(earlierFile, std::string(archive.begin(), archive.end())));

    const std::filesystem::path log = m_home.File("sweep.log");
    ASSERT_NO_FATAL_FAILURE(StartFiveStepSweep("2000", log));
    m_desktop.Settle(1000ms);

    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", kSweepMenu, "Load results"}, "Halvek - "));
    const auto told = testsupport::WaitText(m_desktop, "A sweep measurement is running in this window");
    if (!told)
    {
        // The program asked for a file: the test answers as a person would, to see what becomes of it.
        if (m_desktop.WaitWindow("Open", 5s))
        {
            m_desktop.Key("ctrl+l");
            m_desktop.Type(m_home.Typed(earlierFile));
            m_desktop.Key("Return");
        }
    }
    ASSERT_TRUE(told.has_value()) << "no word that the sweep is running";
    EXPECT_TRUE(m_desktop.Screenshot(Picture("load-results-while-sweeping.png")));
    ASSERT_TRUE(m_desktop.ClickControl("OK", told->window));

    const auto rows = FinishedLog(log, "track_frequency\tRMS[dB]\tRMS track[dB]",
                                  "Results after calibration and smoothing");
    EXPECT_EQ(rows.size(), 5u);
    const CThdResults swept = ArchivedTable(m_home.File("sweep.log.mta"));
    ASSERT_EQ(swept.m_pointCount, 5);
    EXPECT_EQ(swept.m_sweepKind, 0);
    for (int j = 0; j < 5; ++j)
    {
        EXPECT_NEAR(swept.m_frequencies[static_cast<std::size_t>(j)], 1000.0 + 1000.0 * j, 1e-6) << j;
        EXPECT_NEAR(20.0 * std::log10(swept.GetValue(CThdResults::kTypeRms, j, 0)), kSineRmsDb, 0.1) << j;
    }

    // The finished sweep's results through "Save results": what the sweep stored beside its log.
    const std::filesystem::path saved = m_home.File("saved.mta");
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", kSweepMenu, "Save results"}, "Halvek - "));
    ASSERT_NO_FATAL_FAILURE(testsupport::TypeIntoFileDialog(m_desktop, m_home.Typed(saved), "Save"));
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return std::filesystem::exists(saved); }));
    m_desktop.Settle(500ms);
    // The window's table went through the sweep's calibration (in single precision) after the
    // sweep's own archive was written: the same numbers to that precision.
    const CThdResults again = ArchivedTable(saved);
    ASSERT_EQ(again.m_pointCount, 5);
    EXPECT_EQ(again.m_sweepKind, 0);
    for (int j = 0; j < 5; ++j)
    {
        EXPECT_EQ(again.m_frequencies[static_cast<std::size_t>(j)],
                  swept.m_frequencies[static_cast<std::size_t>(j)]);
        for (const int type : {CThdResults::kTypeRms, CThdResults::kTypeRmsTrack, CThdResults::kTypeThdN})
        {
            const double measured = swept.GetValue(type, j, 0);
            EXPECT_NEAR(again.GetValue(type, j, 0), measured, 1e-6 * std::abs(measured)) << j << " " << type;
        }
    }

    // Now the earlier archive loads: no word of a running sweep.
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", kSweepMenu, "Load results"}, "Halvek - "));
    ASSERT_NO_FATAL_FAILURE(testsupport::TypeIntoFileDialog(m_desktop, m_home.Typed(earlierFile), "Open"));
    ASSERT_TRUE(m_desktop.WaitWindowGone("Open"));
    m_desktop.Settle(1500ms);
    EXPECT_FALSE(Shows("A sweep measurement is running"));
    EXPECT_FALSE(Shows("not a valid measurement archive"));
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_TRUE(m_desktop.Running());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

}  // namespace
