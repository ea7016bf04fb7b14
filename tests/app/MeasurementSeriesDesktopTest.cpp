// A measurement series as a person evaluates it: Tessarin on a desktop of its own, Plug-Ins >
// Measurement series > Statistics chosen by clicks, the series folder picked in the folder browser
// with the arrow keys, and the tables it writes read back against the figures of the decays the
// test wrote (exponential decays of known decay time, whose energy ratios follow from it).
#include "engine/AudioFileReader.h"
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/view/DecayWave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;

constexpr const char* kMainTitle = "Halvek - ";
constexpr const char* kBrowser = "Folder with saved reports";
constexpr int kRate = 48000;

std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream stream(line);
    for (std::string cell; std::getline(stream, cell, ';');)
        cells.push_back(cell);
    return cells;
}

std::vector<std::string> Lines(const fs::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The energy of e^(−13.8155·t/T) before `seconds` over the energy after it, in dB.
double EarlyToLateDb(double decayTime, double seconds)
{
    const double late = std::exp(-13.8155 * seconds / decayTime);
    return 10.0 * std::log10((1.0 - late) / late);
}

// The share of the energy before `seconds`, in per cent.
double EarlyShare(double decayTime, double seconds)
{
    return 100.0 * (1.0 - std::exp(-13.8155 * seconds / decayTime));
}

class MeasurementSeriesDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    fs::path Documents() const { return m_home.Root() / "home" / "Documents"; }
    // The first and second sub-folders of the documents folder in name order (before "Messungen",
    // which the program makes).
    fs::path Series() const { return Documents() / "1 series"; }
    fs::path Empty() const { return Documents() / "0 empty"; }

    // Plug-Ins > Measurement series > `command`; in the folder browser, which opens on the
    // documents folder, `downs` presses of the arrow key go to its sub-folder of that place in name
    // order (the folder names tell what each is), and OK (or Cancel when `cancel`) ends the choice.
    void ChooseSeries(const std::string& command, int downs, bool cancel = false)
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Measurement series", command}, kMainTitle));
        ASSERT_TRUE(m_desktop.WaitWindow(kBrowser, 20s)) << "no folder browser";
        // The choice shows above the folders by its first 35 characters.
        const std::string documents = Documents().string();
        ASSERT_TRUE(DesktopSession::WaitUntil(
            [&]
            {
                for (const DesktopControl& control : m_desktop.Controls())
                    if (control.window == kBrowser && control.name.size() > 3 &&
                        documents.rfind(control.name.substr(0, control.name.size() - 3), 0) == 0 &&
                        control.name.size() >= 35)
                        return true;
                return false;
            }))
            << "it does not open on the documents folder";
        m_desktop.Settle(500ms);
        for (int step = 0; step < downs; ++step)
        {
            m_desktop.Key("Down");
            m_desktop.Settle(200ms);
        }
        ASSERT_TRUE(m_desktop.ClickControl(cancel ? "Cancel" : "OK", kBrowser));
        ASSERT_TRUE(m_desktop.WaitWindowGone(kBrowser));
    }

    // The text of the message box that names `part`, waiting for it; empty when none comes.
    std::string Message(const std::string& part)
    {
        const auto found = testsupport::WaitText(m_desktop, part);
        return found ? found->name : std::string();
    }

    void CloseMessage()
    {
        ASSERT_TRUE(m_desktop.ClickControl("OK", "Halvek"));
        m_desktop.Settle(500ms);
    }
};

// Three positions of known decay times (0.4, 0.6 and 0.8 s) and one whose recording stayed silent:
// the table holds one line per sounding position with its decay time, C50, D80, C80 and D50 as the
// decays have them, and the window says where the table is and which position was left out.
TEST_F(MeasurementSeriesDesktopTest, StatisticsOfDecaysOfKnownDecayTimes)
{
    const double times[] = {0.4, 0.6, 0.8};
    for (int i = 0; i < 3; ++i)
    {
        const fs::path position = Series() / ("pos" + std::to_string(i + 1));
        fs::create_directories(position);
        ASSERT_TRUE(viewtest::WriteDecayWave((position / "impulse.wav").string(), times[i], kRate, 2.0));
    }
    fs::create_directories(Series() / "pos4");
    ASSERT_TRUE(viewtest::WriteFloatWave((Series() / "pos4" / "impulse.wav").string(),
                                         std::vector<float>(kRate, 0.0f), kRate));
    ASSERT_TRUE(Launch());
    ChooseSeries("Statistics", 1);
    const std::string done = Message("statistic.csv");
    EXPECT_NE(done.find((Series() / "statistic.csv").string()), std::string::npos) << done;
    EXPECT_NE(done.find("Auswertung beendet"), std::string::npos) << done;
    EXPECT_NE(done.find("Silent responses were left out: pos4"), std::string::npos) << done;
    CloseMessage();

    const std::vector<std::string> lines = Lines(Series() / "statistic.csv");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("Messung;RT60 [ms];C50 [dB];D80 [%];C80 [dB];D50 [%];Fehler;STI;RASTI;", 0), 0u)
        << lines[0];
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(lines[static_cast<std::size_t>(i + 1)]);
        const std::vector<std::string> cells = Cells(lines[static_cast<std::size_t>(i + 1)]);
        ASSERT_GE(cells.size(), 9u);
        const double t = times[i];
        EXPECT_EQ(cells[0], "pos" + std::to_string(i + 1));
        EXPECT_NEAR(std::stod(cells[1]), 1000.0 * t, 10.0);
        EXPECT_NEAR(std::stod(cells[2]), EarlyToLateDb(t, 0.050), 0.2);
        EXPECT_NEAR(std::stod(cells[3]), EarlyShare(t, 0.080), 0.3);
        EXPECT_NEAR(std::stod(cells[4]), EarlyToLateDb(t, 0.080), 0.2);
        EXPECT_NEAR(std::stod(cells[5]), EarlyShare(t, 0.050), 0.3);
    }
    // The band tables: a line per position and the same band columns.
    const std::vector<std::string> c50 = Lines(Series() / "statistic_C50.csv");
    const std::vector<std::string> d80 = Lines(Series() / "statistic_D80.csv");
    ASSERT_EQ(c50.size(), 4u);
    ASSERT_EQ(d80.size(), 4u);
    EXPECT_EQ(Cells(c50[0]).size(), Cells(lines[0]).size() - 8);
    EXPECT_EQ(Cells(d80[3])[0], "pos3");
}

// Average over two positions of one decay, the second 10 dB quieter and later, and a silent one:
// the window says that the silent position was left out, the average has the decay's shape with
// its start at a tenth of its length and a peak just below full scale, and its report is written
// and opened.
TEST_F(MeasurementSeriesDesktopTest, AverageTellsOfASilentPositionAndAlignsTheOthers)
{
    const int frames = 2 * kRate;
    fs::create_directories(Series() / "pos1");
    ASSERT_TRUE(viewtest::WriteDecayWave((Series() / "pos1" / "impulse.wav").string(), 0.5, kRate, 2.0));
    std::vector<float> later(static_cast<std::size_t>(frames), 0.0f);
    {
        CAudioFileReader reader;
        reader.Open((Series() / "pos1" / "impulse.wav").string());
        ASSERT_TRUE(reader.IsOpen());
        ASSERT_EQ(reader.Read(later.data() + 500, frames - 500, 1), frames - 500);
    }
    for (float& x : later)
        x *= 0.316f;
    fs::create_directories(Series() / "pos2");
    ASSERT_TRUE(viewtest::WriteFloatWave((Series() / "pos2" / "impulse.wav").string(), later, kRate));
    fs::create_directories(Series() / "pos3");
    ASSERT_TRUE(viewtest::WriteFloatWave((Series() / "pos3" / "impulse.wav").string(),
                                         std::vector<float>(kRate, 0.0f), kRate));
    const fs::path opened = m_home.File("opened.txt");
    ASSERT_NO_FATAL_FAILURE(LaunchNotingOpened(opened));

    ChooseSeries("Average", 1);
    const std::string leftOut = Message("left out");
    EXPECT_NE(leftOut.find("pos3"), std::string::npos) << leftOut;
    EXPECT_EQ(leftOut.find("pos1"), std::string::npos) << leftOut;
    CloseMessage();
    const fs::path report = Series() / "average" / "Impulse analysis report.htm";
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&] { return testsupport::ReadBytes(opened).find(report.string()) != std::string::npos; }, 60s))
        << testsupport::ReadBytes(opened);

    CAudioFileReader reader;
    reader.Open((Series() / "average" / "impulse.wav").string());
    ASSERT_TRUE(reader.IsOpen());
    std::vector<float> average(static_cast<std::size_t>(reader.m_dLength));
    ASSERT_EQ(average.size(), static_cast<std::size_t>(frames));
    reader.Read(average.data(), frames, 1);
    // Both start at a tenth of the length, each scaled to a peak of 1: the sum is twice the decay.
    const int start = frames / 10;
    for (int i = 0; i < start; ++i)
        ASSERT_EQ(average[static_cast<std::size_t>(i)], 0.0f) << "at " << i;
    float peak = 0.0f;
    for (float x : average)
        peak = std::max(peak, std::abs(x));
    EXPECT_NEAR(peak, 0.9999f, 1e-3);
    // The decay's envelope: 0.9999 at the start, 60 dB lower after its decay time of 0.5 s (the
    // random signs keep every sample on the envelope).
    EXPECT_NEAR(std::abs(average[static_cast<std::size_t>(start)]), 0.9999f, 2e-3);
    EXPECT_NEAR(std::abs(average[static_cast<std::size_t>(start + kRate / 2)]), 0.9999e-3f, 1e-4);
}

// The folder browser's edge cases: Cancel evaluates nothing; a folder without measurements is
// refused with the reason; and a table that cannot be written (a folder of its name stands in the
// way) is named in the message, while the other tables are written.
TEST_F(MeasurementSeriesDesktopTest, CancelAnEmptySeriesAndATableThatCannotBeWritten)
{
    fs::create_directories(Empty() / "nothing");
    fs::create_directories(Series() / "pos1");
    ASSERT_TRUE(viewtest::WriteDecayWave((Series() / "pos1" / "impulse.wav").string(), 0.5, kRate, 2.0));
    ASSERT_TRUE(Launch());

    ChooseSeries("Statistics", 2, true);
    m_desktop.Settle(2000ms);
    EXPECT_FALSE(fs::exists(Series() / "statistic.csv"));

    ChooseSeries("Statistics", 1);
    EXPECT_NE(Message("Folder contains no subfolder with saved impulse").find("impulse.wav"),
              std::string::npos);
    CloseMessage();
    EXPECT_FALSE(fs::exists(Empty() / "statistic.csv"));

    ASSERT_TRUE(testsupport::WriteBytes(Series() / "statistic_D80.csv", "an earlier table\n"));
    fs::create_directories(Series() / "statistic_C50.csv");
    ChooseSeries("Statistics", 2);
    const std::string refused = Message("cannot be written");
    EXPECT_NE(refused.find((Series() / "statistic_C50.csv").string()), std::string::npos) << refused;
    EXPECT_EQ(refused.find("statistic.csv"), std::string::npos) << refused;
    CloseMessage();
    ASSERT_EQ(Lines(Series() / "statistic.csv").size(), 2u);
    const std::vector<std::string> d80 = Lines(Series() / "statistic_D80.csv");
    ASSERT_EQ(d80.size(), 2u);
    EXPECT_EQ(d80[1].rfind("pos1;", 0), 0u) << d80[1];
}

}  // namespace
