// Room-acoustic figures as a person reads them: room responses of known decay written by the test,
// loaded through Plug-Ins > Impulse response > "load  file", and the figures of View > Room
// acoustics checked against the closed form of each response.
#include "platform/NumberFormat.h"
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestWaveFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;

constexpr const char* kMainTitle = "Halvek - ";
constexpr const char* kRoomAcoustics = "Room acoustics";

// A room's response: white noise whose energy falls by 60 dB in `decayTime` seconds from the first
// sample on, as 16-bit samples (the values as the file holds them, full scale 1.0).
std::vector<double> DecayingNoise(int rate, double decayTime, double seconds)
{
    std::vector<double> samples(static_cast<std::size_t>(seconds * rate));
    std::uint32_t state = 7;
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        state = state * 1664525u + 1013904223u;
        const double noise = (state >> 8) / 16777216.0 - 0.5;
        const double value = 1.6 * noise * std::pow(10.0, -3.0 * static_cast<double>(i) / rate / decayTime);
        samples[i] = std::lround(value * 32767.0) / 32768.0;
    }
    return samples;
}

bool WriteMono(const std::filesystem::path& file, int rate, const std::vector<double>& samples)
{
    return testsupport::WritePcm16Wave(file, 1, rate, static_cast<long>(samples.size()),
                                       [&](int, long frame)
                                       { return samples[static_cast<std::size_t>(frame)]; });
}

// The energy of the response before `seconds` and after it, counted from its first sample.
struct EnergySplit
{
    double early = 0.0;
    double late = 0.0;
};
EnergySplit Split(const std::vector<double>& samples, int rate, double seconds)
{
    EnergySplit split;
    const auto edge = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < samples.size(); ++i)
        (i < edge ? split.early : split.late) += samples[i] * samples[i];
    return split;
}

class RoomAcousticsDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    // Plug-Ins > Impulse response > "load  file" with the file's path typed into the file dialog,
    // and the box that says `loaded` ("... samples loaded") answered.
    void LoadImpulseFile(const std::filesystem::path& file, const std::string& loaded)
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Impulse response", "load  file"}, kMainTitle));
        ASSERT_TRUE(m_desktop.WaitFocusedWindow("Open").has_value());
        m_desktop.Key("ctrl+l");
        m_desktop.Type(m_home.Typed(file));
        m_desktop.Key("Return");
        const auto box = testsupport::WaitText(m_desktop, loaded);
        ASSERT_TRUE(box.has_value()) << m_desktop.ProgramOutput();
        ASSERT_TRUE(m_desktop.ClickControl("OK", box->window));
        ASSERT_TRUE(DesktopSession::WaitUntil([&] { return !Shows(loaded); }));
    }
    // The value beside each label of the Room acoustics window.
    std::map<std::string, std::string> Figures()
    {
        std::map<std::string, std::string> shown;
        const std::vector<DesktopControl> controls = m_desktop.Controls();
        for (const DesktopControl& label : controls)
            if (label.window == kRoomAcoustics && label.type == "wx:wxStaticText")
                for (const DesktopControl& value : controls)
                    if (value.window == label.window && value.type == label.type && value.y == label.y &&
                        value.x > label.x)
                        shown[label.name] = value.name;
        return shown;
    }
    // File > Export data of the curve shown: each line's x and value, in the order written.
    std::vector<std::pair<double, double>> ExportedPoints(const std::string& name)
    {
        const std::filesystem::path path = m_home.File(name);
        EXPECT_TRUE(ExportData(path));
        std::vector<std::pair<double, double>> points;
        std::istringstream text(testsupport::ReadBytes(path));
        for (std::string line; std::getline(text, line);)
        {
            char* end = nullptr;
            const double x = std::strtod(line.c_str(), &end);
            char* rest = end;
            // A level of no power is written "--": it counts here as minus infinity.
            if (std::string(rest) == " --")
            {
                points.emplace_back(x, -std::numeric_limits<double>::infinity());
                continue;
            }
            const double y = std::strtod(rest, &end);
            if (end != rest && std::string(end).find_first_not_of(" ") == std::string::npos &&
                std::isfinite(y))
                points.emplace_back(x, y);
            else
                ADD_FAILURE() << "not a point: " << line;
        }
        return points;
    }
    // The mean of the exported values with x in [from, to].
    static double MeanOver(const std::vector<std::pair<double, double>>& points, double from, double to)
    {
        double sum = 0.0;
        int n = 0;
        for (const auto& [x, y] : points)
            if (x >= from && x <= to)
            {
                sum += y;
                ++n;
            }
        return n > 0 ? sum / n : std::nan("");
    }
    void CheckReverberationVsFrequency(int rate, double decayTime);
    static std::string Listed(const std::map<std::string, std::string>& figures)
    {
        std::string all;
        for (const auto& [label, value] : figures)
            all += label + "=" + value + " ";
        return all;
    }
};

// A figure as a number in its unit: seconds ("0.50s", "2500ms"), dB ("4.7dB") or percent
// ("74.88%"); NaN when it shows none.
double Number(const std::string& text)
{
    double value = 0.0;
    char unit[8] = {};
    if (std::sscanf(text.c_str(), "%lf%7s", &value, unit) != 2)
        return std::nan("");
    return std::string(unit) == "ms" ? value / 1000.0 : value;
}

// "Plot reverberation vs. frequency" of the decay of `decayTime` seconds just loaded at `rate`,
// read through File > Export data: the third-octave bands from 125 Hz up to the band range's
// "Max frequency" (5000 Hz, below half the rate) that the filter tables hold at the rate stand at
// about the decay time, and a band without a filter there (4000 Hz at 8000 Hz, every band at 11025 Hz)
// has no point, where it was drawn at -1 ms.
void RoomAcousticsDesktopTest::CheckReverberationVsFrequency(int rate, double decayTime)
{
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Impulse response", "Plot reverberation vs. frequency"},
                                     kMainTitle));
    m_desktop.Settle(1500ms);
    const auto points = ExportedPoints("reverb-" + std::to_string(rate) + ".txt");
    // Third octaves from 125 Hz, the last below the upper limit (which is min(5000, rate/2 * 2^(1/6))).
    const double top = rate == 8000 ? 4000.0 : 5000.0;
    const double held = rate == 8000 ? 3150.0 : rate == 11025 ? 0.0 : 5000.0;
    std::vector<double> expected;
    for (const double centre : {125.0, 160.0, 200.0, 250.0, 315.0, 400.0, 500.0, 630.0, 800.0, 1000.0, 1250.0,
                                1600.0, 2000.0, 2500.0, 3150.0, 4000.0, 5000.0})
        if (centre <= top && centre <= held)
            expected.push_back(centre);
    std::string shown;
    for (const auto& [x, y] : points)
        shown += platform::FormatC("%g:%g ", x, y);
    ASSERT_EQ(points.size(), expected.size()) << shown;
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_NEAR(points[i].first, expected[i], 1e-3) << shown;
        // A single band of a noise decay scatters about its decay time.
        EXPECT_NEAR(points[i].second, 1000.0 * decayTime, 0.5 * 1000.0 * decayTime)
            << points[i].first << " Hz: " << shown;
    }
    EXPECT_TRUE(
        m_desktop.Screenshot(Picture("desktop-reverberation-vs-frequency-" + std::to_string(rate) + ".png")));
}

// Exponential decays of T = 0.5 and 2 s at every table rate of the program's band filters and at
// 11025 Hz, each loaded through the menu: the three decay times read T, the definition and clarity
// figures read those of the response's own energies, and those lie near the ideal decay's.
TEST_F(RoomAcousticsDesktopTest, TheFiguresOfExponentialDecaysAtEveryRate)
{
    ASSERT_TRUE(Launch());
    struct Ideal
    {
        double T, d50, c50, c80;
    };
    // ISO 3382, an ideal single-slope decay.
    const Ideal ideals[] = {{0.5, 0.7488, 4.744, 9.096}, {2.0, 0.2921, -3.845, -1.321}};
    bool windowOpen = false;
    for (const int rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000})
        for (const Ideal& ideal : ideals)
        {
            SCOPED_TRACE("rate " + std::to_string(rate) + " Hz, T " + std::to_string(ideal.T) + " s");
            const std::vector<double> samples = DecayingNoise(rate, ideal.T, 1.5 * ideal.T + 0.2);
            const std::filesystem::path file =
                m_home.File("decay-" + std::to_string(rate) + "-" + std::to_string(ideal.T) + ".wav");
            ASSERT_TRUE(WriteMono(file, rate, samples));
            ASSERT_NO_FATAL_FAILURE(
                LoadImpulseFile(file, std::to_string(samples.size()) + " samples loaded"));
            if (!windowOpen)
            {
                ASSERT_TRUE(m_desktop.ChooseMenu({"View", kRoomAcoustics}, kMainTitle));
                ASSERT_TRUE(m_desktop.WaitWindow(kRoomAcoustics));
                windowOpen = true;
            }
            const EnergySplit at50 = Split(samples, rate, 0.05);
            const EnergySplit at80 = Split(samples, rate, 0.08);
            const double d50 = 100.0 * at50.early / (at50.early + at50.late);
            const double c50 = 10.0 * std::log10(at50.early / at50.late);
            const double c80 = 10.0 * std::log10(at80.early / at80.late);
            // The figures of this response (the window shows them once it has evaluated it).
            EXPECT_TRUE(
                DesktopSession::WaitUntil([&] { return std::fabs(Number(Figures()["C50"]) - c50) < 0.15; }))
                << Listed(Figures()) << " C50 of the response " << c50;
            const auto figures = Figures();
            for (const char* decay : {"RT60", "RT30", "EDT"})
                EXPECT_NEAR(Number(figures.at(decay)), ideal.T, 0.05 * ideal.T)
                    << decay << " " << Listed(figures);
            EXPECT_NEAR(Number(figures.at("D50")), d50, 0.3) << Listed(figures);
            EXPECT_NEAR(Number(figures.at("C80")), c80, 0.15) << Listed(figures);
            EXPECT_NEAR(d50, 100.0 * ideal.d50, 3.0);
            EXPECT_NEAR(c50, ideal.c50, 0.5);
            EXPECT_NEAR(c80, ideal.c80, 0.5);
            if (ideal.T == 0.5 && (rate == 8000 || rate == 11025 || rate == 48000))
            {
                ASSERT_NO_FATAL_FAILURE(CheckReverberationVsFrequency(rate, ideal.T));
            }
        }
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-room-acoustics-of-a-decay.png")));
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// A direct sound and two reflections at 48 kHz: 0.8 at 10 ms, 0.4 at 30 ms and at 80 ms, that is
// 20 and 70 ms after the direct sound. The window's definition and clarity are those of the three
// energies (all within 80 ms: no late energy, so C80 has no figure), no decay time reads zero,
// and File > Export data of the energy decay, the energy-time curve and the step response writes
// their closed forms.
TEST_F(RoomAcousticsDesktopTest, TheFiguresAndCurvesOfTwoReflections)
{
    ASSERT_TRUE(Launch());
    constexpr int kRate = 48000;
    const double direct = std::lround(0.8 * 32767.0) / 32768.0;
    const double reflection = std::lround(0.4 * 32767.0) / 32768.0;
    std::vector<double> samples(kRate, 0.0);
    samples[480] = direct;
    samples[1440] = reflection;
    samples[3840] = reflection;
    const std::filesystem::path file = m_home.File("reflections.wav");
    ASSERT_TRUE(WriteMono(file, kRate, samples));
    ASSERT_NO_FATAL_FAILURE(LoadImpulseFile(file, "48000 samples loaded"));
    ASSERT_TRUE(m_desktop.ChooseMenu({"View", kRoomAcoustics}, kMainTitle));
    ASSERT_TRUE(m_desktop.WaitWindow(kRoomAcoustics));
    const double e0 = direct * direct;
    const double e1 = reflection * reflection;
    const double total = e0 + 2.0 * e1;
    // D50 = (e0 + e1) / total, C50 = (e0 + e1) / e1.
    const std::string d50 = platform::FormatC("%.2f%%", 100.0 * (e0 + e1) / total);
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return Figures()["D50"] == d50; }))
        << Listed(Figures()) << " D50 " << d50;
    const auto figures = Figures();
    EXPECT_EQ(figures.at("C50"), platform::FormatC("%.1fdB", 10.0 * std::log10((e0 + e1) / e1)));
    EXPECT_EQ(figures.at("D80"), "100.00%");
    EXPECT_EQ(figures.at("C80"), "--");
    for (const char* decay : {"RT60", "RT30", "EDT"})
        EXPECT_NE(Number(figures.at(decay)), 0.0) << decay << " " << Listed(figures);

    // The exported curves: time (ms), then the value.
    const auto exportCurve = [&](const char* plot)
    {
        EXPECT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Impulse response", plot}, kMainTitle));
        m_desktop.Settle(1500ms);
        const std::filesystem::path path = m_home.File(std::string(plot) + ".txt");
        EXPECT_TRUE(ExportData(path));
        std::istringstream text(testsupport::ReadBytes(path));
        std::vector<double> values;
        for (std::string line; std::getline(text, line);)
        {
            // The last word of the line is the value.
            std::istringstream words(line);
            std::string word, last;
            while (words >> word)
                last = word;
            values.push_back(last.empty() ? std::nan("") : std::strtod(last.c_str(), nullptr));
        }
        return values;
    };
    const auto db = [](double energy) { return 10.0 * std::log10(energy); };
    struct Point
    {
        std::size_t sample;
        double value;
    };
    struct Curve
    {
        const char* plot;
        std::vector<Point> points;
    };
    const Curve curves[] = {
        // The energy left after each sample, relative to the whole, down to -120 dB.
        {"Plot energy decay",
         {{0, 0.0},
          {479, 0.0},
          {480, db(2.0 * e1 / total)},
          {1440, db(e1 / total)},
          {3839, db(e1 / total)},
          {3840, -120.0},
          {40000, -120.0}}},
        // (|v| + 1e-6)^2 in dB.
        {"Plot energy time curve",
         {{0, -120.0},
          {480, 20.0 * std::log10(direct + 1e-6)},
          {481, -120.0},
          {1440, 20.0 * std::log10(reflection + 1e-6)},
          {3840, 20.0 * std::log10(reflection + 1e-6)}}},
        {"Plot step response",
         {{479, 0.0},
          {480, direct},
          {1439, direct},
          {1440, direct + reflection},
          {3840, direct + 2.0 * reflection},
          {40000, direct + 2.0 * reflection}}},
    };
    for (const Curve& curve : curves)
    {
        const std::vector<double> values = exportCurve(curve.plot);
        ASSERT_EQ(values.size(), samples.size()) << curve.plot;
        for (const Point& point : curve.points)
            EXPECT_NEAR(values[point.sample], point.value, 1e-3)
                << curve.plot << " at sample " << point.sample;
    }
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-step-response-of-two-reflections.png")));
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// A silent response and one too short for the 80 ms of the early energy, each loaded through the
// menu after a decay whose figures the window showed: the window then names no figure, where
// before it read a reverberation time of 0.00s for the silence.
TEST_F(RoomAcousticsDesktopTest, ASilentOrTooShortResponseShowsNoFigures)
{
    ASSERT_TRUE(Launch());
    const std::filesystem::path decay = m_home.File("decay.wav");
    ASSERT_TRUE(WriteMono(decay, 48000, DecayingNoise(48000, 0.5, 1.0)));
    const std::filesystem::path silent = m_home.File("silent.wav");
    ASSERT_TRUE(WriteMono(silent, 48000, std::vector<double>(48000, 0.0)));
    // 40 ms of a decay of 0.5 s: no 50 or 80 ms of early energy, and a decay of 5 dB.
    const std::filesystem::path shortFile = m_home.File("short.wav");
    ASSERT_TRUE(WriteMono(shortFile, 48000, DecayingNoise(48000, 0.5, 0.04)));
    const auto noFigures = [&]
    {
        const auto figures = Figures();
        return figures.size() == 7 && std::all_of(figures.begin(), figures.end(),
                                                  [](const auto& shown) { return shown.second == "--"; });
    };
    bool windowOpen = false;
    for (const auto& [file, loaded] :
         {std::pair{silent, "48000 samples loaded"}, {shortFile, "1920 samples loaded"}})
    {
        SCOPED_TRACE(file.filename().string());
        ASSERT_NO_FATAL_FAILURE(LoadImpulseFile(decay, "48000 samples loaded"));
        if (!windowOpen)
        {
            ASSERT_TRUE(m_desktop.ChooseMenu({"View", kRoomAcoustics}, kMainTitle));
            ASSERT_TRUE(m_desktop.WaitWindow(kRoomAcoustics));
            windowOpen = true;
        }
        ASSERT_TRUE(
            DesktopSession::WaitUntil([&] { return std::fabs(Number(Figures()["EDT"]) - 0.5) < 0.05; }))
            << Listed(Figures());
        const std::string before = Figures()["EDT"];
        ASSERT_NO_FATAL_FAILURE(LoadImpulseFile(file, loaded));
        ASSERT_TRUE(DesktopSession::WaitUntil([&] { return Figures()["EDT"] != before; }))
            << Listed(Figures());
        // Settled: the window refreshes from its readout timer.
        m_desktop.Settle(1500ms);
        EXPECT_TRUE(noFigures()) << Listed(Figures());
    }
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-room-acoustics-of-a-short-response.png")));
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// "Narrow band analysis" of a decay at 22050 Hz, where the filter tables hold no octave filters:
// choosing the 1/1 octave at 1000 Hz tells the user and leaves the frequency response as it was,
// where the response passed unfiltered under the band's name; the 1/3 octave at 1000 Hz, which
// the tables hold, filters it (5 kHz falls far below its level, 1 kHz keeps it). A response
// loaded at 11025 Hz, where no third-octave filter exists, then shows whole and the user is told;
// its energy-decay report has no band sections and names the bands it leaves out, and why.
TEST_F(RoomAcousticsDesktopTest, ANarrowBandWithoutAFilterAtTheRateIsRefused)
{
    // The energy-decay report is opened at its end by the shell's "open", here a program that notes
    // the file.
    const std::filesystem::path opened = m_home.File("opened.txt");
    ASSERT_NO_FATAL_FAILURE(LaunchNotingOpened(opened));
    const std::filesystem::path file = m_home.File("decay-22050.wav");
    ASSERT_TRUE(WriteMono(file, 22050, DecayingNoise(22050, 0.5, 1.0)));
    ASSERT_NO_FATAL_FAILURE(LoadImpulseFile(file, "22050 samples loaded"));
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Impulse response", "Plot freq. response"}, kMainTitle));
    m_desktop.Settle(1500ms);
    const auto whole = ExportedPoints("whole.txt");
    ASSERT_GT(whole.size(), 1000u);
    const auto chooseBand = [&](const char* radio)
    {
        ASSERT_TRUE(
            m_desktop.ChooseMenu({"Plug-Ins", "Impulse response", "Narrow band analysis"}, kMainTitle));
        ASSERT_TRUE(m_desktop.WaitWindow("frequency band"));
        ASSERT_TRUE(m_desktop.ClickControl(radio, "frequency band"));
        ASSERT_TRUE(m_desktop.ClickControl("OK", "frequency band"));
        ASSERT_TRUE(m_desktop.WaitWindowGone("frequency band"));
    };
    const auto answer = [&](const std::string& text)
    {
        const auto box = testsupport::WaitText(m_desktop, text);
        EXPECT_TRUE(box.has_value()) << "no message \"" << text << "\"";
        if (box)
        {
            EXPECT_TRUE(m_desktop.ClickControl("OK", box->window));
            EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !Shows(text); }));
        }
    };

    ASSERT_NO_FATAL_FAILURE(chooseBand("1/1 Octave"));
    answer("The 1/1 octave band at 1000 Hz has no filter at a sample rate of 22050 Hz.");
    m_desktop.Settle(1500ms);
    EXPECT_EQ(ExportedPoints("octave.txt"), whole);

    ASSERT_NO_FATAL_FAILURE(chooseBand("1/3 Octave"));
    m_desktop.Settle(1500ms);
    const auto third = ExportedPoints("third.txt");
    ASSERT_EQ(third.size(), whole.size());
    EXPECT_NEAR(MeanOver(third, 950.0, 1050.0), MeanOver(whole, 950.0, 1050.0), 3.0);
    EXPECT_LT(MeanOver(third, 4500.0, 5500.0), MeanOver(whole, 4500.0, 5500.0) - 40.0);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-third-octave-1000-at-22050.png")));

    const std::filesystem::path other = m_home.File("decay-11025.wav");
    ASSERT_TRUE(WriteMono(other, 11025, DecayingNoise(11025, 0.5, 1.0)));
    // The band's message comes before the box that names what was loaded.
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Impulse response", "load  file"}, kMainTitle));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("Open").has_value());
    m_desktop.Key("ctrl+l");
    m_desktop.Type(m_home.Typed(other));
    m_desktop.Key("Return");
    answer("The 1/3 octave band at 1000 Hz has no filter at a sample rate of 11025 Hz.");
    answer("11025 samples loaded");
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Impulse response", "Plot freq. response"}, kMainTitle));
    m_desktop.Settle(1500ms);
    const auto loaded = ExportedPoints("loaded.txt");
    // White noise: 4 kHz as high as 1 kHz, within the spread of single bins.
    EXPECT_NEAR(MeanOver(loaded, 3500.0, 4500.0), MeanOver(loaded, 500.0, 1500.0), 3.0);

    // Its energy-decay report has no band sections, and says why in one line.
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Impulse response", "Energieabklingkurven als Bericht"},
                                     kMainTitle));
    const auto browser = m_desktop.WaitWindow("Folder to store the report", 20s);
    ASSERT_TRUE(browser) << m_desktop.ProgramOutput();
    m_desktop.Settle(500ms);
    ASSERT_TRUE(m_desktop.ClickControl("OK", browser->title));
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return std::filesystem::exists(opened); }, 60s))
        << "the report did not end\n"
        << m_desktop.ProgramOutput();
    const std::string noted = testsupport::ReadBytes(opened);
    const std::filesystem::path report = noted.substr(0, noted.find('\n'));
    ASSERT_EQ(report.filename(), "report.htm") << noted;
    const std::string page = testsupport::ReadBytes(report);
    EXPECT_EQ(page.find("<h2>Band "), std::string::npos) << page;
    EXPECT_NE(page.find("The 1/3 octave bands at 100, 125, "), std::string::npos) << page;
    EXPECT_NE(page.find(" Hz have no filter at a sample rate of 11025 Hz: the report leaves them out."),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("</HTML>"), std::string::npos) << page;
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// The 3D waterfall of a held response: Plug-Ins > "3D waterfall Start/Stop" opens the 3D window;
// its picture is kept.
TEST_F(RoomAcousticsDesktopTest, TheWaterfallOfADecay)
{
    ASSERT_TRUE(Launch());
    const std::vector<double> samples = DecayingNoise(48000, 0.5, 1.0);
    const std::filesystem::path file = m_home.File("decay.wav");
    ASSERT_TRUE(WriteMono(file, 48000, samples));
    ASSERT_NO_FATAL_FAILURE(LoadImpulseFile(file, "48000 samples loaded"));
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "3D waterfall Start\u2215Stop"}, kMainTitle));
    const auto window = m_desktop.WaitWindow("3D");
    ASSERT_TRUE(window.has_value()) << m_desktop.ProgramOutput();
    if (m_desktop.WaitControl("OK", "Halvek", 5s))
        m_desktop.ClickControl("OK", "Halvek");
    m_desktop.Settle(3000ms);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-3d-waterfall-of-a-decay.png")));
    // A double click saves the window's picture into the screenshot folder.
    m_desktop.DoubleClick(window->x + window->width / 2, window->y + window->height / 2);
    std::filesystem::path saved;
    EXPECT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home.Root()))
                if (entry.path().filename().string().rfind("3D_", 0) == 0 &&
                    entry.path().extension() == ".jpg")
                    saved = entry.path();
            return !saved.empty();
        }));
    if (!saved.empty())
        std::filesystem::copy_file(saved, Picture("desktop-3d-waterfall-saved.jpg"),
                                   std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

}  // namespace
