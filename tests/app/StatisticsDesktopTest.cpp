// The sound-level statistics window as a person reads it: Tessarin measuring a steady 1 kHz sine
// from ALSA's file device on a desktop of its own, calibrated through Wizards > Quick calibration,
// logging through the Plug-Ins menu and reopening a workspace, every step by clicks and keys sent
// through the X server; the figures are read from the window's texts.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;

constexpr const char* kMainTitle = "Halvek - ";
constexpr const char* kStatistics = "Signal Statistics";
// The sine's peak is 20 dB below full scale: its RMS level is 3.01 dB lower, its peak 3.01 dB
// higher than that (the C weighting passes 1 kHz unchanged).
constexpr double kPeakAboveLevel = 3.01;
constexpr double kUncalibratedLevel = -23.01;

class StatisticsDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    // 20 dB below full scale; longer than any of the tests runs.
    void SetUp() override { SetUpWithSine({.seconds = 240, .peak = 3276.8}); }

    std::string Figure(const std::string& label) { return StatisticsFigure(label); }
    double Level(const std::string& label) { return StatisticsLevel(label); }
    bool WaitLevel(const std::string& label, double level, double tolerance)
    {
        return WaitStatisticsLevel(label, level, tolerance);
    }
    // Once LCeq reads the calibrated level: LCpeak is the calibrated sine's peak.
    void ExpectCalibratedPeak(double reference)
    {
        ASSERT_TRUE(WaitLevel("LCeq", reference, 0.15)) << Figure("LCeq");
        // The peak of the figures' restart, not one held from before it.
        ASSERT_TRUE(WaitLevel("LCpeak", reference + kPeakAboveLevel, 1.0)) << Figure("LCpeak");
        m_desktop.Settle(1500ms);
        EXPECT_NEAR(Level("LCpeak") - Level("LCeq"), kPeakAboveLevel, 0.1)
            << "LCpeak " << Figure("LCpeak") << ", LCeq " << Figure("LCeq");
    }
};

// A quick calibration changes the units of every level: LCpeak holds the calibrated sine's peak
// right after it, when the calibration raises the level and when it lowers it, and LA95 of a
// logging run that has ended does not stay beside the calibrated figures in the units before.
TEST_F(StatisticsDesktopTest, AQuickCalibrationRestartsEveryFigureInTheCalibratedUnits)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.WaitWindow(kStatistics));
    ASSERT_TRUE(m_desktop.ClickControl("Start"));
    ASSERT_TRUE(WaitLevel("LCeq", kUncalibratedLevel, 0.15)) << Figure("LCeq");

    QuickCalibration("94");
    ExpectCalibratedPeak(94.0);

    // Plug-Ins > RTA > Logger > Start: LA95 from the levels logged since; it stays when the run
    // ends.
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "RTA", "Logger", "Start"}, kMainTitle));
    ASSERT_TRUE(WaitLevel("LA95%", 94.0, 0.5)) << Figure("LA95%");
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "RTA", "Logger", "Stop"}, kMainTitle));
    m_desktop.Settle(1500ms);
    EXPECT_NEAR(Level("LA95%"), 94.0, 0.5) << Figure("LA95%");

    // Calibrated 20 dB higher, the level before is no figure of the measurement any more.
    QuickCalibration("114");
    ExpectCalibratedPeak(114.0);
    EXPECT_EQ(Figure("LA95%"), "-- dB");
    EXPECT_TRUE(m_desktop.Screenshot(Picture("statistics-calibrated-up.png")));

    QuickCalibration("100");
    ExpectCalibratedPeak(100.0);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("statistics-calibrated-down.png")));
}

// A point of the plot set to 0 dB through the right-click menu calibrates the input as well: LA95 of
// the logging run before, in the units before, does not stay beside the levels in the new ones.
TEST_F(StatisticsDesktopTest, APointSetTo0dBRestartsEveryFigureInTheNewUnits)
{
    ASSERT_TRUE(Launch());
    const auto statistics = m_desktop.WaitWindow(kStatistics);
    ASSERT_TRUE(statistics);
    ASSERT_TRUE(m_desktop.ClickControl("Start"));
    ASSERT_TRUE(WaitLevel("LAeq", kUncalibratedLevel, 0.15)) << Figure("LAeq");
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "RTA", "Logger", "Start"}, kMainTitle));
    ASSERT_TRUE(WaitLevel("LA95%", kUncalibratedLevel, 0.5)) << Figure("LA95%");
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "RTA", "Logger", "Stop"}, kMainTitle));
    m_desktop.Settle(1500ms);
    ASSERT_NEAR(Level("LA95%"), kUncalibratedLevel, 0.5) << Figure("LA95%");

    // A point of the plot that no other window covers.
    const auto plot = testsupport::WaitPlot(m_desktop);
    ASSERT_TRUE(plot);
    const std::vector<testsupport::DesktopWindow> windows = m_desktop.Windows();
    std::optional<std::pair<int, int>> point;
    for (int row = 1; row < 8 && !point; ++row)
        for (int column = 1; column < 8 && !point; ++column)
        {
            const int x = plot->x + plot->width * column / 8;
            const int y = plot->y + plot->height * row / 8;
            bool covered = false;
            for (const testsupport::DesktopWindow& window : windows)
                covered = covered || (window.title.rfind(kMainTitle, 0) != 0 && window.Contains(x, y));
            if (!covered)
                point = {x, y};
        }
    ASSERT_TRUE(point) << "the tool windows cover the plot";
    m_desktop.Click(point->first, point->second, 3);
    const auto item = m_desktop.WaitControl("Set to 0dB");
    ASSERT_TRUE(item) << "no menu on the right click";
    m_desktop.Click(item->CenterX(), item->CenterY());

    // The levels move by the point's level: far from the uncalibrated ones.
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return std::abs(Level("LAeq") - kUncalibratedLevel) > 3.0; }))
        << Figure("LAeq");
    m_desktop.Settle(1500ms);
    EXPECT_EQ(Figure("LA95%"), "-- dB");
    EXPECT_TRUE(m_desktop.Screenshot(Picture("statistics-point-to-0dB.png")));
}

// A reopened workspace shows no figures of the run before it (its time and levels): the window
// reads "-- dB" until Start, and after Start the levels of the new run.
TEST_F(StatisticsDesktopTest, AReopenedWorkspaceShowsNoFiguresOfTheRunBefore)
{
    const std::filesystem::path workspace = m_home.File("tone.wst");
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.WaitWindow(kStatistics));
    ASSERT_TRUE(m_desktop.ClickControl("Start"));
    ASSERT_TRUE(WaitLevel("LAeq", kUncalibratedLevel, 0.15)) << Figure("LAeq");

    ASSERT_TRUE(SaveWorkspaceAs(workspace));
    ASSERT_TRUE(m_desktop.WaitWindowGone("Save As"));

    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "1 " + workspace.string()}, kMainTitle));
    ASSERT_TRUE(m_desktop.WaitWindow(std::string(kMainTitle) + "tone.wst"));
    ASSERT_TRUE(m_desktop.WaitWindow(kStatistics));
    // The window of the reopened workspace has looked at the analyser by now.
    m_desktop.Settle(2000ms);
    for (const char* label : {"LAeq", "LCeq", "LAFmax", "LCpeak"})
        EXPECT_EQ(Figure(label), "-- dB") << label;
    EXPECT_EQ(Figure("Time"), "0");
    EXPECT_TRUE(m_desktop.Screenshot(Picture("statistics-reopened.png")));

    ASSERT_TRUE(m_desktop.ClickControl("Start"));
    EXPECT_TRUE(WaitLevel("LAeq", kUncalibratedLevel, 0.15)) << Figure("LAeq");
}

// A difference of levels that rounds to zero shows without a sign: the sine at 1 kHz has the same
// level A and C weighted, and "LCeq-LAeq" read "-0.0dB".
TEST_F(StatisticsDesktopTest, ADifferenceThatRoundsToZeroShowsWithoutASign)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.WaitWindow(kStatistics));
    ASSERT_TRUE(m_desktop.ClickControl("Start"));
    ASSERT_TRUE(WaitLevel("LAeq", kUncalibratedLevel, 0.15)) << Figure("LAeq");
    ASSERT_TRUE(WaitLevel("LCeq", kUncalibratedLevel, 0.15)) << Figure("LCeq");
    const auto difference = [&]
    {
        for (const DesktopControl& control : m_desktop.Controls())
            if (control.window == kStatistics && control.name.rfind("LCeq-LAeq: ", 0) == 0)
                return control.name;
        return std::string();
    };
    // The figures of a few refreshes.
    for (int look = 0; look < 4; ++look)
    {
        m_desktop.Settle(700ms);
        EXPECT_EQ(difference(), "LCeq-LAeq: 0.0dB")
            << "LAeq " << Figure("LAeq") << ", LCeq " << Figure("LCeq");
    }
}

// A 1 kHz sine whose level steps between two values every few seconds, as the capture device's
// samples (stereo 16 bits, both channels alike).
constexpr int kStepRate = 44100;
constexpr int kStepSeconds = 4;
constexpr double kLoudPeak = 3276.8;  // 20 dB below full scale: -23.01 dB RMS
constexpr double kQuietPeak = 327.68;  // 20 dB lower
constexpr double kLoudLevel = -23.01;
constexpr double kQuietLevel = -43.01;

// The statistics window's export and copy with a level of known figures: the energy mean of the
// two steps, and the quieter step as the level exceeded 95 % of the time.
class StatisticsExportDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    void SetUp() override
    {
        SetUpWithSine({.file = "steps.raw",
                       .rate = kStepRate,
                       .seconds = 240,
                       .keepPlayed = false,
                       .peakAt = [](int frame)
                       { return (frame / (kStepRate * kStepSeconds)) % 2 == 0 ? kLoudPeak : kQuietPeak; }});
    }
    // The export settings in the user's settings file, as a person writes them there.
    void SetExport(const std::string& interval, const std::filesystem::path& file)
    {
        const std::filesystem::path config = m_home.Root() / "home" / "Documents" / "Messungen" / "Config";
        std::filesystem::create_directories(config);
        std::ofstream(config / "default.cal")
            << "[TA Laerm]\nAutolog Intervall=" << interval << "\nAutolog File Name=" << file.string() << "\n";
    }
    // The value of a "name \tvalue" line of an exported or copied text; NaN when it has none.
    static double Row(const std::string& text, const std::string& name)
    {
        const std::string key = name + " \t";
        for (std::size_t at = 0; at < text.size();)
        {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (line.rfind(key, 0) == 0)
            {
                double value = NAN;
                return std::sscanf(line.c_str() + key.size(), "%lf", &value) == 1 ? value : NAN;
            }
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        return NAN;
    }
};

double EnergyMean(double a, double b)
{
    return 10.0 * std::log10((std::pow(10.0, a / 10.0) + std::pow(10.0, b / 10.0)) / 2.0);
}

// The export settings written into the user's settings file (where the window's place comes from
// as well): every second the statistics file holds the figures of the stepped level, its counter
// going up, and "->" puts the same figures on the clipboard as a paste takes them.
TEST_F(StatisticsExportDesktopTest, TheUsersExportSettingsWriteTheFiguresOfTheSteppedLevel)
{
    const std::filesystem::path exported = m_home.File("stats.txt");
    SetExport("1", exported);
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.WaitWindow(kStatistics));
    ASSERT_TRUE(m_desktop.ClickControl("Start"));
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "RTA", "Logger", "Start"}, kMainTitle));
    // Several whole periods of the steps: the energy mean within 0.3 dB of the two steps' mean.
    const double laeq = EnergyMean(kLoudLevel, kQuietLevel);
    m_desktop.Settle(std::chrono::milliseconds(6 * kStepSeconds * 1000));
    const auto statisticsText = [&] { return testsupport::ReadBytes(exported); };
    std::string text;
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            text = statisticsText();
            return std::abs(Row(text, "LAeq") - laeq) < 0.3;
        },
        60s))
        << text;
    EXPECT_NEAR(Row(text, "LAFmax"), kLoudLevel, 0.3) << text;
    // The sine's peak; its switch-on at Start lets the C weighting overshoot it a little.
    EXPECT_NEAR(Row(text, "LCpeak"), kLoudLevel + kPeakAboveLevel, 0.5) << text;
    EXPECT_NEAR(Row(text, "LA95"), kQuietLevel, 0.5) << text;
    EXPECT_NEAR(Row(text, "LCeq-LAeq"), 0.0, 0.1) << text;
    const double id = Row(text, "Data ID");
    EXPECT_GT(id, 3);
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return Row(statisticsText(), "Data ID") > id; }, 5s));

    ASSERT_TRUE(m_desktop.ClickControl("->", kStatistics));
    const std::string pasted = m_desktop.ClipboardText();
    EXPECT_NEAR(Row(pasted, "LAeq"), laeq, 0.4) << pasted;
    EXPECT_NEAR(Row(pasted, "LA95"), kQuietLevel, 0.5) << pasted;
    EXPECT_EQ(pasted.find("Data ID"), std::string::npos) << pasted;
    EXPECT_NE(pasted.find("\r\n"), std::string::npos) << pasted;
}

}  // namespace
