// The level logger as a person uses it over two sessions: Tessarin on a desktop of its own measuring
// a steady 1 kHz sine from ALSA's file device, Plug-Ins > RTA > Logger > Start, Stop and Save, the
// program ended; started afresh, Logger > Load and View results, the course written through
// File > Export data; and a damaged copy of the run loaded on top of it. Every step by clicks and
// keys sent through the X server.
#include "tests/app/DirectivityDesktopSteps.h"
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ReportText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;

constexpr const char* kMainTitle = "Halvek - ";
// The sine's peak is half of full scale: its RMS level lies 3.01 dB below that, whatever the
// weighting at 1 kHz.
constexpr double kSineLevel = -9.03;
// The logger's blocks last the level monitor's average time.
constexpr double kBlockSeconds = 5.0;

struct CourseRow
{
    double time = 0.0;
    double level = 0.0;
};

class RtaLoggerDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    void SetUp() override { SetUpWithSine({.seconds = 120}); }

    void ChooseLoggerItem(const std::string& item)
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "RTA", "Logger", item}, kMainTitle)) << item;
    }
    // The time the statistics window counts, in seconds (from a logging run's start); NaN while it
    // shows none or a minute or more.
    double CountedSeconds()
    {
        const std::string text = StatisticsFigure("Time");
        double value = NAN;
        if (std::sscanf(text.c_str(), "%lf", &value) != 1 || text.find(':') != std::string::npos)
            return NAN;
        return text.find("ms") != std::string::npos ? value / 1000.0 : value;
    }
    // Logger > Start, two whole blocks and a part of the third, Logger > Stop.
    void LogTwoBlocks() { LogBlocks(2.4); }
    // Logger > Start, the run's time of `blocks` blocks, Logger > Stop.
    void LogBlocks(double blocks)
    {
        ASSERT_NO_FATAL_FAILURE(ChooseLoggerItem("Start"));
        // The window counts the new run's time from 0 (it may still show the time before).
        ASSERT_TRUE(DesktopSession::WaitUntil([&] { return CountedSeconds() < kBlockSeconds; }, 20s))
            << StatisticsFigure("Time");
        ASSERT_TRUE(
            DesktopSession::WaitUntil([&] { return CountedSeconds() >= blocks * kBlockSeconds; }, 60s))
            << StatisticsFigure("Time");
        ASSERT_NO_FATAL_FAILURE(ChooseLoggerItem("Stop"));
        m_desktop.Settle(1s);
    }
    // Tessarin started, its measurement started, a run of two blocks logged and saved as `file`.
    void RecordRun(const std::filesystem::path& file)
    {
        ASSERT_TRUE(Launch());
        ASSERT_TRUE(m_desktop.ClickControl("Start"));
        m_desktop.Settle(2s);
        ASSERT_NO_FATAL_FAILURE(LogTwoBlocks());
        ASSERT_NO_FATAL_FAILURE(SaveRun(file));
    }
    // Logger > Save as `file`; done once the set and its companion are there.
    void SaveRun(const std::filesystem::path& file)
    {
        std::filesystem::create_directories(file.parent_path());
        ASSERT_NO_FATAL_FAILURE(ChooseLoggerItem("Save"));
        ASSERT_NO_FATAL_FAILURE(testsupport::TypeIntoFileDialog(m_desktop, m_home.Typed(file)));
        const std::filesystem::path companion = std::filesystem::path(file).replace_extension("bin");
        ASSERT_TRUE(DesktopSession::WaitUntil([&] { return std::filesystem::exists(file); }));
        ASSERT_TRUE(DesktopSession::WaitUntil([&] { return std::filesystem::exists(companion); }));
        m_desktop.Settle(1s);
    }
    // Logger > View results, its choice confirmed as offered.
    void ViewResults()
    {
        ASSERT_NO_FATAL_FAILURE(ChooseLoggerItem("View results"));
        ASSERT_TRUE(m_desktop.ClickControl("OK", "settings"));
        ASSERT_TRUE(m_desktop.WaitWindowGone("settings"));
        m_desktop.Settle(1s);
    }
    // Logger > Load with the data set's path typed into the file dialog.
    void LoadRun(const std::filesystem::path& file)
    {
        ASSERT_NO_FATAL_FAILURE(ChooseLoggerItem("Load"));
        ASSERT_NO_FATAL_FAILURE(testsupport::TypeIntoFileDialog(m_desktop, m_home.Typed(file)));
        ASSERT_TRUE(m_desktop.WaitWindowGone("Select a file"));
    }
    // File > Export data of the window's course into `file`: each block's time and level.
    std::vector<CourseRow> ExportCourse(const std::filesystem::path& file)
    {
        std::filesystem::remove(file);
        EXPECT_TRUE(ExportData(file));
        std::istringstream text(testsupport::ReadBytes(file));
        std::vector<CourseRow> rows;
        for (std::string line; std::getline(text, line);)
        {
            CourseRow row;
            if (std::sscanf(line.c_str(), "%lf %lf", &row.time, &row.level) == 2)
                rows.push_back(row);
        }
        return rows;
    }
    // The course shows `level` (the sine's level by default) in every block, a block's time apart
    // from 0 on.
    void ExpectSineCourse(const std::vector<CourseRow>& rows, const std::filesystem::path& file,
                          double level = kSineLevel)
    {
        ASSERT_GE(rows.size(), 2u) << testsupport::ReadBytes(file);
        for (std::size_t b = 0; b < rows.size(); ++b)
        {
            EXPECT_NEAR(rows[b].time, kBlockSeconds * static_cast<double>(b), 1e-3) << "block " << b;
            EXPECT_NEAR(rows[b].level, level, 0.1) << "block " << b;
        }
    }
    // The plots of the measurement windows, left to right.
    std::vector<DesktopControl> Plots()
    {
        std::vector<DesktopControl> plots;
        for (const DesktopControl& control : m_desktop.Controls())
            if (control.type == "wx:CSndViewWindow" && control.width > 100)
                plots.push_back(control);
        std::sort(plots.begin(), plots.end(),
                  [](const DesktopControl& a, const DesktopControl& b) { return a.x < b.x; });
        return plots;
    }
    // A click into the plot at the fractions of its width and height: the time there, as the
    // window's readout gives it for the cursor (NaN when it shows none).
    double CursorTimeAt(const DesktopControl& plot, const std::string& readout, double across, double down)
    {
        m_desktop.Click(plot.x + static_cast<int>(across * plot.width),
                        plot.y + static_cast<int>(down * plot.height));
        m_desktop.Settle(500ms);
        double time = NAN;
        DesktopSession::WaitUntil(
            [&]
            {
                const std::string text = ReadoutValue(readout, "Cursor", "Time");
                if (std::sscanf(text.c_str(), "%lf", &time) != 1)
                    return false;
                if (text.find("ms") != std::string::npos)
                    time /= 1000.0;
                return true;
            },
            5s);
        return time;
    }
};

// A run recorded and saved, loaded into a program started afresh (whose input has never been
// opened) and shown through View results: the course lies at the sine's level, as it did in the
// session that recorded it (it was drawn empty), and Signal Statistics gives the run's figures (it
// showed "-- dB" in every one). A copy whose companion file was cut short is then
// refused with its reason, and the run loaded before stays on show; neither file is touched.
TEST_F(RtaLoggerDesktopTest, ASavedRunShowsItsLevelCourseInAProgramStartedAfresh)
{
    const std::filesystem::path run = m_home.File("logs/sine.ini");
    ASSERT_NO_FATAL_FAILURE(RecordRun(run));
    const std::filesystem::path companion = run.parent_path() / "sine.bin";

    // The same run viewed in the session that recorded it.
    ASSERT_NO_FATAL_FAILURE(ViewResults());
    const std::filesystem::path recorded = m_home.File("recorded.txt");
    const std::vector<CourseRow> rows = ExportCourse(recorded);
    ASSERT_NO_FATAL_FAILURE(ExpectSineCourse(rows, recorded));
    EXPECT_EQ(m_desktop.Terminate(30s), 0);

    // Started afresh: Load, View results.
    ASSERT_TRUE(Launch());
    ASSERT_NO_FATAL_FAILURE(LoadRun(run));
    // The sine's levels, whatever the weighting at 1 kHz; its peak 3.01 dB above them; the time of
    // the run's blocks.
    struct Figure
    {
        const char* label;
        double level;
    };
    for (const Figure& figure :
         {Figure{"LAeq", kSineLevel}, Figure{"LCeq", kSineLevel}, Figure{"LAFteq", kSineLevel},
          Figure{"LAFmax", kSineLevel}, Figure{"LA95%", kSineLevel}, Figure{"LCpeak", kSineLevel + 3.01}})
        EXPECT_TRUE(WaitStatisticsLevel(figure.label, figure.level, 0.1))
            << figure.label << ": " << StatisticsFigure(figure.label);
    EXPECT_NEAR(CountedSeconds(), kBlockSeconds * static_cast<double>(rows.size()), 0.01)
        << StatisticsFigure("Time");
    EXPECT_TRUE(m_desktop.Screenshot(Picture("logger-statistics-in-a-fresh-program.png")));
    ASSERT_NO_FATAL_FAILURE(ViewResults());
    EXPECT_TRUE(m_desktop.Screenshot(Picture("logger-course-in-a-fresh-program.png")));
    const std::filesystem::path loaded = m_home.File("loaded.txt");
    const std::vector<CourseRow> reloaded = ExportCourse(loaded);
    ASSERT_NO_FATAL_FAILURE(ExpectSineCourse(reloaded, loaded));
    ASSERT_EQ(reloaded.size(), rows.size());
    for (std::size_t b = 0; b < rows.size(); ++b)
        EXPECT_NEAR(reloaded[b].level, rows[b].level, 1e-3) << "block " << b;

    // A copy whose companion lost its last bytes.
    const std::filesystem::path damaged = m_home.File("logs/damaged.ini");
    std::string ini = testsupport::ReadBytes(run);
    const std::string named = "Binary Data File=sine.bin";
    const auto at = ini.find(named);
    ASSERT_NE(at, std::string::npos) << ini;
    ini.replace(at, named.size(), "Binary Data File=damaged.bin");
    ASSERT_TRUE(testsupport::WriteBytes(damaged, ini));
    std::string bytes = testsupport::ReadBytes(companion);
    ASSERT_GT(bytes.size(), 10u);
    bytes.resize(bytes.size() - 10);
    const std::filesystem::path cut = run.parent_path() / "damaged.bin";
    ASSERT_TRUE(testsupport::WriteBytes(cut, bytes));
    ASSERT_NO_FATAL_FAILURE(LoadRun(damaged));
    const auto message = testsupport::WaitText(m_desktop, "damaged.ini could not be read");
    ASSERT_TRUE(message.has_value()) << "no word on the damaged set\n" << m_desktop.ProgramOutput();
    EXPECT_NE(message->name.find("companion file 'damaged.bin' holds"), std::string::npos) << message->name;
    EXPECT_TRUE(m_desktop.Screenshot(Picture("logger-damaged-run-refused.png")));
    ASSERT_TRUE(m_desktop.ClickControl("OK", message->window));
    ASSERT_TRUE(m_desktop.WaitWindowGone(message->window));
    m_desktop.Settle(1s);
    const std::filesystem::path kept = m_home.File("kept.txt");
    const std::vector<CourseRow> after = ExportCourse(kept);
    ASSERT_EQ(after.size(), rows.size()) << testsupport::ReadBytes(kept);
    for (std::size_t b = 0; b < rows.size(); ++b)
        EXPECT_NEAR(after[b].level, rows[b].level, 1e-3) << "block " << b;
    EXPECT_EQ(testsupport::ReadBytes(damaged), ini);
    EXPECT_EQ(testsupport::ReadBytes(cut), bytes);
    EXPECT_TRUE(m_desktop.Running());
}

// Logger > Start in a program started afresh, its measurement never started: the logger starts the
// measurement itself and logs the sine from its first block (it used to do nothing, without a word).
TEST_F(RtaLoggerDesktopTest, LoggerStartInAFreshProgramStartsTheMeasurementAndLogs)
{
    ASSERT_TRUE(Launch());
    m_desktop.Settle(1s);
    ASSERT_NO_FATAL_FAILURE(LogTwoBlocks());
    ASSERT_NO_FATAL_FAILURE(ViewResults());
    EXPECT_TRUE(m_desktop.Screenshot(Picture("logger-started-in-a-fresh-program.png")));
    const std::filesystem::path course = m_home.File("course.txt");
    const std::vector<CourseRow> rows = ExportCourse(course);
    ASSERT_NO_FATAL_FAILURE(ExpectSineCourse(rows, course));
    EXPECT_TRUE(m_desktop.Running());
}

// A run logged at 44.1 kHz and loaded after the "48kHz" preset set the measurement to 96 kHz:
// Signal Statistics counts the run's own time, its blocks' samples at the rate they were logged at,
// beside the run's levels (it divided them by the new rate: 4.59 s of a run of 10 s).
TEST_F(RtaLoggerDesktopTest, ALoadedRunKeepsItsDurationWhileTheProgramMeasuresAtAnotherRate)
{
    const std::filesystem::path run = m_home.File("logs/sine.ini");
    ASSERT_NO_FATAL_FAILURE(RecordRun(run));
    // The run's length from its data set: the blocks' sample counts at its rate.
    std::istringstream text(testsupport::ReadBytes(run));
    double rate = 0.0;
    double samples = 0.0;
    for (std::string line; std::getline(text, line);)
    {
        double value = 0.0;
        if (std::sscanf(line.c_str(), "Samplerate=%lf", &value) == 1)
            rate = value;
        else if (std::sscanf(line.c_str(), "Samples=%lf", &value) == 1)
            samples += value;
    }
    ASSERT_EQ(rate, 44100.0) << testsupport::ReadBytes(run);
    const double seconds = samples / rate;
    ASSERT_GE(seconds, 2.0 * kBlockSeconds);

    ASSERT_TRUE(m_desktop.ChooseMenu({"Easy Measurements", "48kHz"}, kMainTitle));
    const auto calibration = m_desktop.WaitWindow("Calibration", 30s);
    ASSERT_TRUE(calibration) << "the preset did not start its second phase";
    ASSERT_TRUE(m_desktop.ClickControl("Cancel", calibration->title));
    ASSERT_TRUE(m_desktop.WaitWindowGone(calibration->title));
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            for (const DesktopControl& control : m_desktop.Controls())
                if (control.type == "wx:StatusPane" && control.name == "96000")
                    return true;
            return false;
        }))
        << "the preset does not measure at 96 kHz";
    m_desktop.Settle(2s);

    ASSERT_NO_FATAL_FAILURE(LoadRun(run));
    EXPECT_TRUE(WaitStatisticsLevel("LAeq", kSineLevel, 0.1)) << StatisticsFigure("LAeq");
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::abs(CountedSeconds() - seconds) < 0.01; }))
        << StatisticsFigure("Time") << " for a run of " << seconds << " s";
    EXPECT_TRUE(m_desktop.Screenshot(Picture("logger-statistics-at-another-rate.png")));
    EXPECT_TRUE(m_desktop.Running());
}

// A run saved in one session and loaded into a German program started afresh (its input never
// opened): Module > RTA > Logger > Bericht is offered (it was greyed out) and reports the loaded run:
// its blocks as the data points, the sine's level as LAeq, and in every row of the level table. The
// sound power button then writes the sound power report of the run with the surface and the
// microphones its dialog was given.
TEST_F(RtaLoggerDesktopTest, ALoadedRunIsReportedInAProgramStartedAfresh)
{
    const std::filesystem::path run = m_home.File("logs/sine.ini");
    ASSERT_NO_FATAL_FAILURE(RecordRun(run));
    EXPECT_EQ(m_desktop.Terminate(30s), 0);

    // The report is opened at its end by the shell's "open", here a program that notes the file.
    const std::filesystem::path opened = m_home.File("opened.txt");
    const std::string openProgram = testsupport::NotingOpenProgram(m_home, opened);
    ASSERT_FALSE(openProgram.empty());
    ASSERT_TRUE(m_desktop.Launch(TESSARIN_BINARY, {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8", openProgram}));
    ASSERT_TRUE(m_desktop.WaitWindow(kMainTitle));
    ASSERT_TRUE(m_desktop.WaitControl("Module", "Halvek")) << m_desktop.ProgramOutput();
    m_desktop.WaitSettled(30s);
    m_desktop.Settle(1500ms);
    ASSERT_TRUE(m_desktop.ChooseMenu({"Module", "RTA", "Logger", "Laden"}, kMainTitle));
    ASSERT_NO_FATAL_FAILURE(testsupport::TypeIntoFileDialog(m_desktop, m_home.Typed(run)));
    m_desktop.Settle(1s);

    ASSERT_TRUE(m_desktop.ChooseMenu({"Module", "RTA", "Logger", "Bericht"}, kMainTitle))
        << "\"Bericht\" is not offered for the loaded run";
    const auto folder = m_desktop.WaitWindow("Ergebnisse");
    ASSERT_TRUE(folder) << m_desktop.ProgramOutput();
    m_desktop.Settle(500ms);
    m_desktop.Type("geladen");
    ASSERT_TRUE(m_desktop.ClickControl("OK", folder->title));
    const std::filesystem::path place =
        m_home.Root() / "home" / "Documents" / "Messungen" / "Pegel" / "geladen";
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return std::filesystem::exists(opened); }, 180s))
        << "the report did not end\n"
        << m_desktop.ProgramOutput();
    EXPECT_EQ(testsupport::ReadBytes(opened), (place / "SPLviewer.htm").string() + "\n");
    testsupport::ExpectWellFormedPage(place / "SPLviewer.htm");
    testsupport::ExpectWellFormedPage(place / "TableSPLviewer.htm");
    const std::string report = testsupport::ReadBytes(place / "SPLviewer.htm");
    EXPECT_NEAR(testsupport::TableValue(report, "LAeq"), kSineLevel, 0.1) << report;
    EXPECT_NEAR(testsupport::TableValue(report, "LCeq"), kSineLevel, 0.1) << report;

    // The level table: one row a block, each level (all but the time) the sine's.
    const std::string table = testsupport::ReadBytes(place / "TableSPLviewer.htm");
    const std::regex rowPattern(R"re(<TR>\n((?:<TD>[-0-9.,]+</TD>\n)+)</TR>)re");
    const std::regex cellPattern(R"re(<TD>([^<]*)</TD>)re");
    int rows = 0;
    for (auto row = std::sregex_iterator(table.begin(), table.end(), rowPattern);
         row != std::sregex_iterator(); ++row)
    {
        const std::string cells = (*row)[1].str();
        std::vector<double> values;
        for (auto cell = std::sregex_iterator(cells.begin(), cells.end(), cellPattern);
             cell != std::sregex_iterator(); ++cell)
        {
            std::string text = (*cell)[1].str();
            std::replace(text.begin(), text.end(), ',', '.');
            values.push_back(std::atof(text.c_str()));
        }
        ASSERT_GE(values.size(), 4u) << cells;
        EXPECT_NEAR(values[0], kBlockSeconds * rows, 1e-3) << cells;
        for (std::size_t v = 1; v < values.size(); ++v)
            EXPECT_NEAR(values[v], kSineLevel, 0.1) << cells;
        ++rows;
    }
    EXPECT_GE(rows, 2) << table;
    EXPECT_EQ(testsupport::CountOf(table, "<TR>"), rows + 1) << table;
    EXPECT_NE(report.find("Anzahl der Datenpunkte: " + std::to_string(rows) + "\n"), std::string::npos)
        << report;

    // The sound power report of the same run: six microphones on 25,5 m² (typed with the German
    // decimal comma).
    ASSERT_TRUE(testsupport::AskSoundPower(m_desktop, "25,5")) << m_desktop.ProgramOutput();
    const auto powerFolder = m_desktop.WaitWindow("Ergebnisse");
    ASSERT_TRUE(powerFolder) << m_desktop.ProgramOutput();
    m_desktop.Settle(500ms);
    m_desktop.Type("leistung");
    ASSERT_TRUE(m_desktop.ClickControl("OK", powerFolder->title));
    const std::filesystem::path page = place.parent_path() / "leistung" / "Schallleistung.htm";
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&] { return testsupport::ReadBytes(opened).find(page.string()) != std::string::npos; }, 180s))
        << "the sound power report did not end\n"
        << m_desktop.ProgramOutput();
    testsupport::ExpectWellFormedPage(page);
    // Read with the point for the German decimal comma the page writes.
    std::string power = testsupport::ReadBytes(page);
    std::replace(power.begin(), power.end(), ',', '.');
    EXPECT_NE(power.find("Anzahl der Mikrofone: 6\n"), std::string::npos) << power;
    EXPECT_NE(power.find("Meßfläche: 25.5qm\n"), std::string::npos) << power;
    EXPECT_NE(power.find("Anzahl der Datenpunkte: " + std::to_string(rows) + "\n"), std::string::npos)
        << power;
    // The sine through the A weighting (0 dB at 1 kHz), every block alike.
    const auto from = [&](const std::string& label)
    {
        const std::size_t at = power.find(label);
        return at == std::string::npos ? std::string() : power.substr(at);
    };
    double leq = NAN;
    double fast = NAN;
    double lowest = NAN;
    double highest = NAN;
    ASSERT_EQ(std::sscanf(from("LEQ:").c_str(), "LEQ: %lfdB", &leq), 1) << power;
    ASSERT_EQ(std::sscanf(from("SPL (Fast):").c_str(), "SPL (Fast): %lfdB min: %lfdB max: %lfdB", &fast,
                          &lowest, &highest),
              3)
        << power;
    for (const double level : {leq, fast, lowest, highest})
        EXPECT_NEAR(level, kSineLevel, 0.1) << power;
    EXPECT_TRUE(m_desktop.Running());
}

// The simple mode's logger toolbar: its first button does what Logger > Load does, and its tool tip
// says so, "Load" (it said "Logger", with the prompt "Show the level logger"). A run saved before
// loads through it: Signal Statistics counts the run's time, and View results shows its course.
TEST_F(RtaLoggerDesktopTest, TheLoggerToolbarsLoadButtonIsNamedForWhatItDoes)
{
    const std::filesystem::path config = m_home.Root() / "home" / "Documents" / "Messungen" / "Config";
    std::filesystem::create_directories(config);
    ASSERT_TRUE(testsupport::WriteBytes(config / "default.cal", "[GUI]\nMode=1\n"));
    ASSERT_TRUE(Launch());
    m_desktop.Settle(1s);
    ASSERT_NO_FATAL_FAILURE(LogTwoBlocks());
    const std::filesystem::path run = m_home.File("logs/sine.ini");
    ASSERT_NO_FATAL_FAILURE(SaveRun(run));

    const auto load = m_desktop.WaitControl("Load", kMainTitle);
    ASSERT_TRUE(load.has_value()) << "the logger toolbar has no button named Load";
    EXPECT_TRUE(load->sensitive);
    EXPECT_FALSE(m_desktop.WaitControl("Logger", kMainTitle, 1s).has_value())
        << "a logger toolbar button is still named Logger";
    m_desktop.Click(load->CenterX(), load->CenterY());
    ASSERT_NO_FATAL_FAILURE(testsupport::TypeIntoFileDialog(m_desktop, m_home.Typed(run)));
    ASSERT_TRUE(m_desktop.WaitWindowGone("Select a file"));
    // Loaded: the measurement stops and Signal Statistics counts the run's two blocks (it counted
    // the measurement's time, past them, before).
    EXPECT_TRUE(
        DesktopSession::WaitUntil([&] { return std::abs(CountedSeconds() - 2 * kBlockSeconds) < 0.01; }))
        << StatisticsFigure("Time");
    ASSERT_NO_FATAL_FAILURE(ViewResults());
    EXPECT_TRUE(m_desktop.Screenshot(Picture("logger-loaded-through-the-toolbar.png")));
    const std::filesystem::path course = m_home.File("course.txt");
    const std::vector<CourseRow> rows = ExportCourse(course);
    ASSERT_NO_FATAL_FAILURE(ExpectSineCourse(rows, course));
    EXPECT_TRUE(m_desktop.Running());
}

// Two measurement windows showing the level course of a run of four blocks, the first its
// SPL(Fast), the second its Peak, and a run of two blocks loaded: both windows follow the load.
// The first shows the loaded run's SPL(Fast)(A) (the load's own choice), the second its Peak (its
// own choice), each over the loaded run's 5 s: a click at 92 % of the plot's width lies
// within them. The second window kept the 15 s of the run before and showed the first window's
// quantity under its own.
TEST_F(RtaLoggerDesktopTest, EveryWindowShowingALevelCourseFollowsALoadedRun)
{
    const std::filesystem::path shorter = m_home.File("logs/short.ini");
    ASSERT_NO_FATAL_FAILURE(RecordRun(shorter));
    ASSERT_NO_FATAL_FAILURE(LogBlocks(4.4));
    ASSERT_NO_FATAL_FAILURE(SaveRun(m_home.File("logs/long.ini")));

    ASSERT_TRUE(m_desktop.ChooseMenu({"Window", "New Window"}, kMainTitle));
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return Plots().size() == 2; })) << "no second window";
    ASSERT_TRUE(m_desktop.ChooseMenu({"Window", "Tile"}, kMainTitle));
    m_desktop.Settle(1s);
    std::vector<DesktopControl> plots = Plots();
    ASSERT_EQ(plots.size(), 2u);

    // The first window (a click on its title bar, where no tool window lies): View results as
    // offered (SPL(Fast)).
    m_desktop.Click(plots[0].x + plots[0].width / 3, plots[0].y - 8);
    m_desktop.Settle(500ms);
    ASSERT_NO_FATAL_FAILURE(ViewResults());
    // The second: View results, its type Peak.
    m_desktop.Click(plots[1].x + plots[1].width / 3, plots[1].y - 8);
    m_desktop.Settle(500ms);
    ASSERT_NO_FATAL_FAILURE(ChooseLoggerItem("View results"));
    ASSERT_TRUE(m_desktop.ClickControl("SPL(Fast)", "settings"));
    std::optional<DesktopControl> peak;
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            for (const DesktopControl& control : m_desktop.Controls())
                if (control.name == "Peak" && control.type.find("MenuItem") != std::string::npos)
                    peak = control;
            return peak.has_value();
        }))
        << "the type list does not open";
    m_desktop.Click(peak->CenterX(), peak->CenterY());
    ASSERT_TRUE(m_desktop.WaitControl("Peak", "settings").has_value()) << "Peak is not chosen";
    ASSERT_TRUE(m_desktop.ClickControl("OK", "settings"));
    ASSERT_TRUE(m_desktop.WaitWindowGone("settings"));
    m_desktop.Settle(1s);

    ASSERT_NO_FATAL_FAILURE(LoadRun(shorter));
    m_desktop.Settle(2s);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("logger-load-in-two-windows.png")));
    plots = Plots();
    ASSERT_EQ(plots.size(), 2u);
    struct Shown
    {
        const char* readout;
        double level;  // of the sine, by the window's quantity
    };
    const Shown shown[2] = {{"Measurement V:1 Ch#1", kSineLevel},
                            {"Measurement V:2 Ch#1", kSineLevel + 3.01}};
    for (std::size_t w = 0; w < 2; ++w)
    {
        SCOPED_TRACE(shown[w].readout);
        // Below the readout, which covers the plot's upper right.
        const double time = CursorTimeAt(plots[w], shown[w].readout, 0.92, 0.85);
        EXPECT_LE(time, kBlockSeconds + 1e-3) << "the window shows a longer time than the run's";
        EXPECT_GT(time, 0.5 * kBlockSeconds);
        const std::filesystem::path course = m_home.File("course-" + std::to_string(w) + ".txt");
        const std::vector<CourseRow> rows = ExportCourse(course);
        ASSERT_NO_FATAL_FAILURE(ExpectSineCourse(rows, course, shown[w].level));
        EXPECT_EQ(rows.size(), 2u) << testsupport::ReadBytes(course);
    }
    EXPECT_TRUE(m_desktop.Running());
}

}  // namespace
