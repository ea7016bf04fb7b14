/*
 * Runs the SPL report and the sound power report on a synthetic logger run and checks the HTML
 * pages, the picture files and the returned result. The fixture's Run() feeds a CLevelLogger
 * records of one constant level, so the expected figures can be worked out by hand. The report
 * writer then reads that logger, asks FakePlots for its pictures and writes into a folder under
 * the temporary home. Run() has to come before a report is written, and settings such as the
 * calibration offset have to be in place before Run(). The stop flag and the progress value live
 * in the fixture and reach the writer as pointers through Target().
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "LoggerTestSupport.h"
#include "applications/LevelLogger.h"
#include "applications/LoggerReports.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempHome.h"

using namespace loggertest;
namespace fs = std::filesystem;

namespace
{

// The search resumes one character past the last hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Stands in for the measurement window: records what the report asked and writes a small file for
// each picture; a picture named in `silent` is never answered.
class FakePlots : public CReportPlots
{
public:
    bool ShowLoggerCourse(int quantity, int wideband, bool force) override
    {
        // The flag is stored as 0 or 1 so that a whole request compares as one array: {0, 1, 1} is
        // quantity 0, wideband 1, forced.
        courses.push_back({quantity, wideband, force ? 1 : 0});
        return true;
    }
    // False plays a window that did not answer; the report then lists the overlay picture among
    // its timeouts.
    bool ShowLeqOverlays() override { return !silentOverlays; }
    void EndLeqOverlays() override { ++overlayEnds; }
    bool ShowMeanSpectrum(int mode) override
    {
        spectrumMode = mode;
        return true;
    }
    bool Capture(const std::string& path) override
    {
        // Only the file name is kept, so expectations do not depend on the temporary folder.
        captures.push_back(fs::path(path).filename().string());
        // The hook runs after the name is recorded and before the file is written, so a stop set
        // here arrives while the report is still waiting for this picture.
        if (onCapture)
            onCapture();
        std::ofstream(path) << "png";
        return true;
    }
    std::vector<std::array<int, 3>> courses;
    std::vector<std::string> captures;
    bool silentOverlays = false;
    int overlayEnds = 0;
    // Stays 0 as long as no mean spectrum is asked for, which the test without bands relies on.
    int spectrumMode = 0;
    std::function<void()> onCapture;
};

class LoggerReports : public testsupport::TempHomeTest
{
protected:
    void SetUp() override
    {
        // SetUpSynthetic turns the writer thread off and ties the logger to m_clock, so the start
        // time printed in a report is the fixed one set below.
        SetUpSynthetic(m_logger, m_clock);
        m_logger.m_journalOn = false;
        m_clock.now = LocalTime(2024, 5, 1, 10, 20, 0);
        m_folder = m_home.File("report");
        fs::create_directories(m_folder);
    }
    // A run of `blocks` blocks in which every record holds the RMS `rms` (band b: rms / (b + 1),
    // the band `silentBand` nothing at all).
    void Run(std::int64_t blocks, double interval, int bandsPerOctave, int bands, double rms,
             int silentBand = -1)
    {
        m_logger.m_fastInterval = m_logger.m_interval = interval;
        // Ten more blocks are planned than are fed, so the run ends through Stop() below and not
        // by reaching its plan.
        m_logger.m_plannedBlocks = blocks + 10;
        std::vector<double> centres;
        // Centres rise from 1000 Hz in steps of 1/bandsPerOctave octave: with three per octave
        // they are 1000, 1260, 1587 and 2000 Hz when rounded.
        for (int b = 0; b < bands; ++b)
            centres.push_back(1000.0 * std::pow(2.0, b / static_cast<double>(bandsPerOctave)));
        // With no bands the centres are empty and front() and back() would be undefined, so the
        // band configuration is left out altogether.
        if (bands > 0)
            m_logger.SetBandConfiguration(44100.0, centres.front(), centres.back(), bandsPerOctave, centres);
        ASSERT_TRUE(m_logger.AllocateBlocks());
        ASSERT_TRUE(m_logger.Start());
        // Read only after the band configuration is set, because the number of records per block
        // depends on it. The wideband records come first and the bands follow.
        const int perBlock = m_logger.m_widebandCount + m_logger.GetLoggedBandCount();
        std::vector<CLevelRecord> records(static_cast<std::size_t>(perBlock));
        std::int64_t samples = 0;
        for (std::int64_t block = 0; block < blocks; ++block)
        {
            // The interval must be fully counted before its records are stored. The step is capped
            // at 4096 samples, which also keeps the cast to int in range for long blocks: 10 s at
            // 44100 Hz is 441000 samples, or 108 steps.
            while (m_logger.GetSamplesToIntervalEnd() > 0)
            {
                const int n =
                    static_cast<int>(std::min<std::int64_t>(m_logger.GetSamplesToIntervalEnd(), 4096));
                m_logger.ConsumeSamples(n);
                samples += n;
            }
            for (int r = 0; r < perBlock; ++r)
            {
                const int band = r - m_logger.m_widebandCount;
                // Records before the bands get the plain RMS. For rms 0.1, band 0 gets 0.1 (-20
                // dB), band 1 gets 0.05 (-26 dB) and band 2 gets 0.033 (-29.5 dB).
                const double level = band < 0 ? rms : band == silentBand ? 0.0 : rms / (band + 1);
                CLevelRecord& record = records[static_cast<std::size_t>(r)];
                // The energy is a running total since the start, because `samples` is not reset
                // between blocks. Dividing it by the sample count gives level squared after any
                // block, so the LEQ equals the constant level.
                record.m_energyTotal = level * level * static_cast<double>(samples);
                record.m_rmsFast = record.m_rmsSlow = level;
                // The extremes are those of a sine of this RMS: 0.1 gives a peak of 0.141, which
                // the reports print as -17.0 dB.
                record.m_splMin = -level * std::sqrt(2.0);
                record.m_splMax = level * std::sqrt(2.0);
            }
            m_logger.StoreRecords(records);
            m_logger.BeginInterval();
        }
        m_logger.Stop();
    }
    LoggerReportTarget Target(const std::string& name)
    {
        LoggerReportTarget target;
        target.folder = m_folder.string();
        target.fileName = name;
        // The writer gets pointers into the fixture, so a test can raise the stop flag while the
        // report is running and read the progress afterwards.
        target.stop = &m_stop;
        target.progress = &m_progress;
        return target;
    }
    CLevelLogger m_logger{"", ""};
    TestClock m_clock;
    fs::path m_folder;
    std::atomic<int> m_stop{0};
    // Starts outside the range a report ends on, so a 1.0 found later was written by a report.
    std::atomic<double> m_progress{-1.0};
};

}  // namespace

TEST_F(LoggerReports, ClockPulseFiguresOnlyForRunsOfShortBlocksAndAtLeastFiveSeconds)
{
    struct Case
    {
        std::int64_t blocks;
        double interval;
        bool takt;
    };
    // The first four cases last 4, 4.9, 5 and 12 s and put the limit at 5 s of run time. The last
    // two show the limit on block length: 3 blocks of 10 s make 30 s yet give no figures, while
    // blocks of 5 s still do.
    const Case cases[] = {{40, 0.1, false}, {49, 0.1, false}, {50, 0.1, true},
                          {120, 0.1, true}, {3, 10.0, false}, {2, 5.0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.blocks << " blocks of " << c.interval << " s");
        SetUpSynthetic(m_logger, m_clock);
        m_logger.m_journalOn = false;
        Run(c.blocks, c.interval, 3, 3, 0.1);
        EXPECT_EQ(HasTaktFigures(m_logger), c.takt);
        FakePlots plots;
        const LoggerReportResult result = WriteSplLoggerReport(m_logger, Target(kSplReportFile), &plots);
        ASSERT_TRUE(result.written);
        EXPECT_FALSE(result.stopped);
        const std::string main = testsupport::ReadBytes(m_folder / kSplReportFile);
        const std::string table = testsupport::ReadBytes(m_folder / "TableSPLviewer.htm");
        EXPECT_EQ(main.find("SPL_Taktmax_wideband.png") != std::string::npos, c.takt);
        // The angle brackets and spaces make this match the whole cell; a bare "LAFteq" would also
        // be found in "LAFteq-LAeq".
        EXPECT_EQ(main.find("> LAFteq <") != std::string::npos, c.takt) << main;
        EXPECT_EQ(main.find("> LAFteq-LAeq <") != std::string::npos, c.takt);
        EXPECT_EQ(table.find("LAFT5s[dB]") != std::string::npos, c.takt);
        // One table row per block and the header.
        EXPECT_EQ(Count(table, "<TR>"), static_cast<int>(c.blocks) + 1);
        EXPECT_EQ(m_progress.load(), 1.0);
        // The folder is emptied so that the next case cannot pass on pages or pictures left by
        // this one.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
}

TEST_F(LoggerReports, SplReportWritesItsFileSetAndTheLevelsOfTheRun)
{
    // 100 blocks of 0.1 s at -20 dB; the bands 0 dB lower per doubling, the third one silent.
    Run(100, 0.1, 3, 4, 0.1, 2);
    FakePlots plots;
    const LoggerReportResult result = WriteSplLoggerReport(m_logger, Target(kSplReportFile), &plots);
    ASSERT_TRUE(result.written);
    EXPECT_TRUE(result.timeouts.empty());
    for (const char* name :
         {"SPLviewer.ini", "SPLviewer.bin", "SPLviewer.htm", "TableSPLviewer.htm", "SPL_fast_wideband.png",
          "SPL_Taktmax_wideband.png", "SPL_LEQ_wideband.png", "spectrum3_LEQ.png"})
        EXPECT_TRUE(fs::exists(m_folder / name)) << name;
    // The first course is selected anew even in a window that shows the level course already.
    ASSERT_FALSE(plots.courses.empty());
    EXPECT_EQ(plots.courses[0], (std::array<int, 3>{0, 1, 1}));
    // Three bands per octave ask for mode 10002; the run with one band per octave further down
    // asks for 10001.
    EXPECT_EQ(plots.spectrumMode, 10002);
    EXPECT_EQ(plots.overlayEnds, 1);

    const std::string main = testsupport::ReadBytes(m_folder / kSplReportFile);
    EXPECT_NE(main.find("<TD> LAeq </TD>\n<TD> -20.0 </TD>"), std::string::npos) << main;
    // All wideband records hold the same RMS, so the difference between two weightings is 0, and
    // with a constant level the percentile below equals the LAeq.
    EXPECT_NE(main.find("<TD> LCeq-LAeq </TD>\n<TD> 0.0 </TD>"), std::string::npos);
    EXPECT_NE(main.find("<TD> LA95 </TD>\n<TD> -20.0 </TD>"), std::string::npos);
    EXPECT_NE(main.find("LEQ:  -20.0dB"), std::string::npos);
    EXPECT_NE(main.find("Spitzenwert (ohne Zeitbewertung):  -17.0dB"), std::string::npos);
    EXPECT_NE(main.find("Statistiken 1/3 Oktav"), std::string::npos);
    EXPECT_NE(main.find("href=\"TableSPLviewer.htm\""), std::string::npos);
    // Comes from the fixture's clock, set to 10:20:00 on that day.
    EXPECT_NE(main.find("Beginn der Messung: Wednesday, May 01, 2024 10:20:00"), std::string::npos);
    // Band 1 is 6 dB below the wideband level; the silent band prints "--" in every column.
    EXPECT_NE(main.find("<TD>1260</TD>\n<TD>-26.0</TD>"), std::string::npos) << main;
    EXPECT_NE(main.find("<TD>1587</TD>\n<TD>--</TD>\n<TD>--</TD>\n<TD>--</TD>"), std::string::npos);
    EXPECT_EQ(main.find(kNoSpectrumText), std::string::npos);
}

// Digital silence: the meters decay to tiny values, never to 0. The report prints no number below
// the meter's range, and it states the calibration the run was logged with.
TEST_F(LoggerReports, SilenceHasNoLevelAndTheCalibrationIsStated)
{
    m_logger.m_calibrationOffset = 117.0;
    // An RMS of 1e-57 is -1140 dB. It is not zero, so a check for zero alone would let it through
    // as a number.
    Run(30, 0.1, 3, 2, 1e-57);
    FakePlots plots;
    ASSERT_TRUE(WriteSplLoggerReport(m_logger, Target(kSplReportFile), &plots).written);
    const std::string main = testsupport::ReadBytes(m_folder / kSplReportFile);
    EXPECT_NE(main.find("Kalibrieroffset: 117.0dB"), std::string::npos) << main;
    EXPECT_NE(main.find("SPL (Fast): min: --dB max: --dB"), std::string::npos) << main;
    EXPECT_NE(main.find("LEQ:  --dB"), std::string::npos) << main;
    // No level of hundreds or thousands of dB below zero anywhere.
    for (std::size_t at = main.find("-"); at != std::string::npos; at = main.find("-", at + 1))
    {
        // atof reads the number that starts at this hyphen and returns 0 where none follows, as in
        // "--" or a hyphenated word, so only real negative figures can fail the limit.
        const double value = std::atof(main.c_str() + at);
        EXPECT_GT(value, -200.0) << main.substr(at, 20);
    }
}

TEST_F(LoggerReports, WithoutBandsTheReportSaysSoAndShowsNoSpectrum)
{
    Run(60, 0.1, 3, 0, 0.1);
    FakePlots plots;
    ASSERT_TRUE(WriteSplLoggerReport(m_logger, Target(kSplReportFile), &plots).written);
    const std::string main = testsupport::ReadBytes(m_folder / kSplReportFile);
    EXPECT_NE(main.find(kNoSpectrumText), std::string::npos);
    EXPECT_EQ(main.find("spectrum3_LEQ.png"), std::string::npos);
    EXPECT_EQ(main.find("Statistiken 1/"), std::string::npos);
    // Still the fake's initial value: the report did not ask for a spectrum.
    EXPECT_EQ(plots.spectrumMode, 0);
}

TEST_F(LoggerReports, AWindowThatDoesNotAnswerIsWrittenIntoTheReport)
{
    Run(60, 0.1, 1, 2, 0.1);
    FakePlots plots;
    plots.silentOverlays = true;
    const LoggerReportResult result = WriteSplLoggerReport(m_logger, Target(kSplReportFile), &plots);
    // The result names the picture that is missing, and the page carries a timeout text in place
    // of its image tag.
    ASSERT_EQ(result.timeouts, std::vector<std::string>{"SPL_LEQ_wideband.png"});
    const std::string main = testsupport::ReadBytes(m_folder / kSplReportFile);
    EXPECT_NE(main.find("Zeitüberschreitung"), std::string::npos);
    EXPECT_EQ(main.find("src=\"SPL_LEQ_wideband.png\""), std::string::npos);
    // The overlays are cleared all the same, and the report goes on to its end.
    EXPECT_EQ(plots.overlayEnds, 1);
    EXPECT_EQ(plots.spectrumMode, 10001);
    EXPECT_NE(main.find("Mittleres Oktav-Spektrum Z LEQ"), std::string::npos);
    EXPECT_NE(main.find("</HTML>"), std::string::npos);
}

TEST_F(LoggerReports, AStopRequestEndsTheReportAtItsNextStep)
{
    Run(60, 0.1, 3, 2, 0.1);
    FakePlots plots;
    // The stop is raised during the first capture. That picture is still finished, and the next
    // step is not begun, hence the single entry expected below.
    plots.onCapture = [this] { m_stop.store(1); };
    const LoggerReportResult result = WriteSplLoggerReport(m_logger, Target(kSplReportFile), &plots);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(plots.captures, std::vector<std::string>{"SPL_fast_wideband.png"});
    const std::string main = testsupport::ReadBytes(m_folder / kSplReportFile);
    EXPECT_NE(main.find(kReportStoppedText), std::string::npos);
    // Even a stopped report closes its page, so the browser gets complete HTML.
    EXPECT_NE(main.find("</HTML>"), std::string::npos);
}

// A run logged without bands: the sound power report ends with its wideband statistics, without a
// band heading over an empty table (it printed "Statistiken 1/0 Oktav" and a table of no rows).
TEST_F(LoggerReports, SoundPowerReportOfARunWithoutBandsHasNoBandTable)
{
    Run(30, 0.1, 3, 0, 0.1);
    ASSERT_EQ(m_logger.GetLoggedBandCount(), 0);
    FakePlots plots;
    SoundPowerSettings settings;
    settings.surface = 12.5;
    ASSERT_TRUE(WriteSoundPowerReport(m_logger, Target(kSoundPowerReportFile), settings, &plots).written);
    const std::string page = testsupport::ReadBytes(m_folder / kSoundPowerReportFile);
    EXPECT_EQ(page.find("Statistiken 1/"), std::string::npos) << page;
    EXPECT_EQ(page.find("Oktav"), std::string::npos) << page;
    EXPECT_EQ(page.find("LEQ [dB]"), std::string::npos) << page;
    EXPECT_EQ(Count(page, "<TD"), 0) << page;
    // The rest as for a run with bands.
    EXPECT_NE(page.find("Meßfläche: 12.5qm"), std::string::npos) << page;
    EXPECT_NE(page.find("Statistiken breitbandig"), std::string::npos) << page;
    EXPECT_NE(page.find("LEQ:  -20.0dB"), std::string::npos) << page;
    EXPECT_NE(page.find("SPL (Fast):  -20.0dB  min: -20.0dB max: -20.0dB"), std::string::npos) << page;
    // The position of the peak line is kept so that the closing tag can be looked for after it,
    // which shows that the page runs on to its end past the statistics.
    const std::size_t peak = page.find("Spitzenwert:  -17.0dB");
    ASSERT_NE(peak, std::string::npos) << page;
    EXPECT_NE(page.find("</HTML>", peak), std::string::npos) << page;
}

// A page that does not fit on the disk (its name leads to /dev/full) is a report not written, and
// the result names that page: the SPL report's main page or its table page, the sound power page.
TEST_F(LoggerReports, APageThatDoesNotFitOnTheDiskIsAReportNotWritten)
{
    // Writes to this Linux device fail as on a full disk; where it does not exist, there is
    // nothing to test with.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    Run(30, 0.1, 3, 3, 0.1);
    for (const std::string& page : {std::string(kSplReportFile), "Table" + std::string(kSplReportFile),
                                    std::string(kSoundPowerReportFile)})
    {
        SCOPED_TRACE(page);
        // Clearing the folder removes the previous link but not the device it points to, so
        // exactly one page fails in each pass.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        std::filesystem::create_symlink("/dev/full", m_folder / page);
        FakePlots plots;
        // The table page is not a target of its own: its name is "Table" plus the main page's
        // name, so that case runs the SPL report under its normal name.
        const LoggerReportResult result =
            page == kSoundPowerReportFile
                ? WriteSoundPowerReport(m_logger, Target(page), SoundPowerSettings{}, &plots)
                : WriteSplLoggerReport(m_logger, Target(kSplReportFile), &plots);
        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.unwritten, (m_folder / page).string());
    }
}

TEST_F(LoggerReports, SoundPowerReportNamesItsResolutionAndPrintsSilentBandsAsDashes)
{
    struct Case
    {
        int bandsPerOctave;
        int microphones;
    };
    for (const Case c : {Case{1, 3}, Case{3, 6}})
    {
        SCOPED_TRACE(c.bandsPerOctave);
        SetUpSynthetic(m_logger, m_clock);
        m_logger.m_journalOn = false;
        Run(30, 0.1, c.bandsPerOctave, 3, 0.1, 1);
        FakePlots plots;
        SoundPowerSettings settings;
        settings.microphones = c.microphones;
        settings.surface = 12.5;
        ASSERT_TRUE(WriteSoundPowerReport(m_logger, Target(kSoundPowerReportFile), settings, &plots).written);
        const std::string page = testsupport::ReadBytes(m_folder / kSoundPowerReportFile);
        // Builds "Statistiken 1/1 Oktav" or "Statistiken 1/3 Oktav" from the case.
        EXPECT_NE(page.find(testing::PrintToString(c.bandsPerOctave).insert(0, "Statistiken 1/") + " Oktav"),
                  std::string::npos);
        EXPECT_NE(page.find("Anzahl der Mikrofone: " + std::to_string(c.microphones)), std::string::npos);
        EXPECT_NE(page.find("Meßfläche: 12.5qm"), std::string::npos);
        EXPECT_NE(page.find("SPL (Fast):  -20.0dB  min: -20.0dB max: -20.0dB"), std::string::npos) << page;
        EXPECT_NE(page.find("<TD>--</TD>"), std::string::npos);
        // The silent band has an RMS of 0, whose logarithm is minus infinity; none of that may
        // reach the page.
        EXPECT_EQ(page.find("inf"), std::string::npos);
        // Two columns whatever the number of bands.
        EXPECT_EQ(Count(page, "<TD> "), 2);
        ASSERT_EQ(plots.courses.size(), 1u);
        // Unlike the SPL report's first request, this one is not forced.
        EXPECT_EQ(plots.courses[0], (std::array<int, 3>{0, 1, 0}));
    }
}
