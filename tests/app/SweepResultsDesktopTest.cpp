// The sweep results as a person meets them: Tessarin started on a desktop of its own, a measurement
// archive of a level sweep loaded through Plug-Ins > Tracking/sweep measurements > Load results and
// the file dialog, the result plotted through "Plot results", saved again through "Save results",
// and the spectrum written through File > Export data with its header. The pictures are kept in the
// test output folder.
#include "tests/app/DirectivityDesktopSteps.h"
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/ThdResults.h"
#include "view/MeasurementArchive.h"

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;

using testsupport::kSweepMenu;

// A level sweep of an amplifier from -40 to 0 dB in 9 steps: its output follows the generator 1:1
// up to -8 dB and then clips, so THD rises from 0.1 % to 10 % over the last steps.
CThdResults LevelSweep()
{
    CThdResults table;
    table.m_pointCount = 9;
    table.m_channelCount = 1;
    table.m_harmonicCount = 3;
    table.m_sampleRate = 48000.0;
    table.m_sweepKind = 1;
    table.AllocateBuffers();
    for (int j = 0; j < 9; ++j)
    {
        const double db = -40.0 + 5.0 * j;
        const double level = std::pow(10.0, db / 20.0);
        table.m_frequencies[static_cast<std::size_t>(j)] = 1000.0;
        table.m_secondValues[static_cast<std::size_t>(j)] = level;
        const double out = std::min(level, std::pow(10.0, -8.0 / 20.0) + 0.2 * std::max(0.0, level - 0.4));
        const double thd = j < 7 ? 0.001 : (j == 7 ? 0.03 : 0.1);
        table.SetValue(out, CThdResults::kTypeRms, j, 0);
        table.SetValue(out, CThdResults::kTypeRmsTrack, j, 0);
        table.SetValue(thd, CThdResults::kTypeThd, j, 0);
        table.SetValue(thd * 1.1, CThdResults::kTypeThdN, j, 0);
        table.SetValue(1000.0, CThdResults::kTypePeakPosition, j, 0);
        for (int h = 0; h < 3; ++h)
            table.m_harmonics[static_cast<std::size_t>(h + 3 * j)] = out * thd / (h + 1);
    }
    return table;
}

class SweepResultsDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    // Plug-Ins > Tracking/sweep measurements > the item, by clicks.
    void ChooseSweepItem(const std::string& item)
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", kSweepMenu, item}, "Halvek - "));
    }
    // Opens the list of the results dialog that shows `shown` and chooses `item` in it by clicks.
    void ChooseInList(const std::string& shown, const std::string& item)
    {
        ASSERT_TRUE(m_desktop.ClickControl(shown, "results"));
        std::optional<DesktopControl> entry;
        ASSERT_TRUE(DesktopSession::WaitUntil(
            [&]
            {
                for (const DesktopControl& control : m_desktop.Controls())
                    if (control.type == "GtkMenuItem" && control.window.empty() && control.name == item)
                    {
                        entry = control;
                        return true;
                    }
                return false;
            }))
            << item;
        m_desktop.Click(entry->CenterX(), entry->CenterY());
        m_desktop.Settle(500ms);
    }
    // "Plot results" with THD in per cent chosen in its dialog, confirmed with OK.
    void PlotThdInPerCent()
    {
        ChooseSweepItem("Plot results");
        ASSERT_TRUE(m_desktop.WaitWindow("results").has_value());
        m_desktop.Settle(500ms);
        ASSERT_NO_FATAL_FAILURE(ChooseInList("RMS", "THD"));
        ASSERT_NO_FATAL_FAILURE(ChooseInList("default", "%"));
        ASSERT_TRUE(m_desktop.ClickControl("OK", "results"));
        m_desktop.Settle(1500ms);
    }
    // Types the path into the open file dialog.
    void AnswerFileDialog(const std::string& title, const std::filesystem::path& path)
    {
        testsupport::TypeIntoFileDialog(m_desktop, m_home.Typed(path), title);
    }
};

TEST_F(SweepResultsDesktopTest, ALoadedLevelSweepIsPlottedSavedAndTheSpectrumExported)
{
    CThdResults sweep = LevelSweep();
    const std::vector<std::uint8_t> archive = EncodeMeasurementArchive(sweep);
    const std::filesystem::path loaded = m_home.File("amplifier.mta");
    ASSERT_TRUE(testsupport::WriteBytes(loaded, std::string(archive.begin(), archive.end())));
    const std::filesystem::path broken = m_home.File("broken.mta");
    ASSERT_TRUE(testsupport::WriteBytes(broken, std::string(archive.begin(), archive.end() - 8)));

    const auto frame = Launch();
    ASSERT_TRUE(frame);

    // A cut-off archive is refused with its message.
    ChooseSweepItem("Load results");
    AnswerFileDialog("Open", broken);
    ASSERT_TRUE(m_desktop.WaitControl("This file is not a valid measurement archive").has_value())
        << m_desktop.ProgramOutput();
    ASSERT_TRUE(m_desktop.ClickControl("OK"));
    m_desktop.Settle(500ms);

    // The whole archive loads and shows the level over the generator level.
    ChooseSweepItem("Load results");
    AnswerFileDialog("Open", loaded);
    m_desktop.Settle(1500ms);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("sweep-level-loaded.png")));

    // "Plot results": THD over the level, in per cent. The readout names the level as its x
    // quantity and gives the values in per cent, as the axis does.
    ASSERT_NO_FATAL_FAILURE(PlotThdInPerCent());
    EXPECT_TRUE(m_desktop.Screenshot(Picture("sweep-plot-results.png")));
    const auto readout = [&](const std::function<bool(const DesktopControl&)>& match)
    {
        return DesktopSession::WaitUntil(
            [&]
            {
                for (const DesktopControl& control : m_desktop.Controls())
                    if (control.window.find("Measurement") != std::string::npos && match(control))
                        return true;
                return false;
            });
    };
    EXPECT_TRUE(readout([](const DesktopControl& c) { return c.name == "Level"; }))
        << "the readout names the x quantity of a level sweep";
    EXPECT_FALSE(readout([](const DesktopControl& c) { return c.name == "Time"; }));
    EXPECT_TRUE(readout([](const DesktopControl& c)
                        { return c.name.size() > 1 && c.name.back() == '%' && c.name.find("dB") == std::string::npos; }))
        << "the readout's values are per cent, as the THD axis";

    // "Save results" writes the same table back.
    const std::filesystem::path saved = m_home.File("again.mta");
    ChooseSweepItem("Save results");
    AnswerFileDialog("Save", saved);
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return std::filesystem::exists(saved); }));
    const std::string bytes = testsupport::ReadBytes(saved);
    ASSERT_EQ(bytes.size(), archive.size());
    EXPECT_EQ(bytes.substr(5172), std::string(archive.begin() + 5172, archive.end()));

    // File > Export data with the header.
    const std::filesystem::path exported = m_home.File("spectrum.txt");
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "Export data..."}, "Halvek - "));
    ASSERT_TRUE(m_desktop.WaitWindow("Export measurement data").has_value());
    m_desktop.Settle(500ms);
    // The file name field has the focus with its text selected.
    m_desktop.Key("ctrl+a");
    m_desktop.Type(exported.string());
    ASSERT_TRUE(m_desktop.ClickControl("include header", "Export measurement data"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", "Export measurement data"));
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return std::filesystem::exists(exported); }));
    m_desktop.Settle(500ms);
    const std::string text = testsupport::ReadBytes(exported);
    EXPECT_NE(text.find("\nSamplerate="), std::string::npos) << text.substr(0, 300);
    EXPECT_NE(text.find("DC filter o"), std::string::npos);
    EXPECT_TRUE(m_desktop.Running());
}

// The peak readout of a plotted sweep result covers every point of the curve, the last one too: the
// amplifier's output is highest at the sweep's last step (0 dB in, 0.518 = -5.71 dB out), which the
// readout once passed over for the step before it (-5 dB in, -7.33 dB out).
TEST_F(SweepResultsDesktopTest, ThePeakReadoutOfASweepResultTakesItsLastPoint)
{
    CThdResults sweep = LevelSweep();
    const std::vector<std::uint8_t> archive = EncodeMeasurementArchive(sweep);
    const std::filesystem::path loaded = m_home.File("amplifier.mta");
    ASSERT_TRUE(testsupport::WriteBytes(loaded, std::string(archive.begin(), archive.end())));
    ASSERT_TRUE(Launch());
    ChooseSweepItem("Load results");
    AnswerFileDialog("Open", loaded);
    m_desktop.Settle(1500ms);
    // "Plot results" with what it offers first: the RMS level in dB.
    ChooseSweepItem("Plot results");
    ASSERT_TRUE(m_desktop.WaitWindow("results").has_value());
    m_desktop.Settle(500ms);
    ASSERT_TRUE(m_desktop.ClickControl("OK", "results"));
    m_desktop.Settle(1500ms);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("sweep-peak-last-point.png")));
    const double lastOut = 20.0 * std::log10(std::pow(10.0, -8.0 / 20.0) + 0.2 * 0.6);
    const auto peak = [&]
    {
        double value = NAN;
        std::sscanf(ReadoutValue("Measurement V:1 Ch#1", "Peak", "Value").c_str(), "%lf", &value);
        return value;
    };
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::abs(peak() - lastOut) < 0.05; }))
        << "peak " << ReadoutValue("Measurement V:1 Ch#1", "Peak", "Value") << " at "
        << ReadoutValue("Measurement V:1 Ch#1", "Peak", "Level") << ", expected " << lastOut << " dB";
    double at = NAN;
    std::sscanf(ReadoutValue("Measurement V:1 Ch#1", "Peak", "Level").c_str(), "%lf", &at);
    EXPECT_NEAR(at, 0.0, 0.05) << ReadoutValue("Measurement V:1 Ch#1", "Peak", "Level");
    EXPECT_TRUE(m_desktop.Running());
}

// Archives whose numbers were damaged while their sizes are whole. Frequencies that are NaN or
// infinite are refused with the message, and the window keeps what it showed. Levels that are NaN,
// infinite or zero load and are plotted, also as THD in per cent, and the program goes on: no
// assertion, its menus answer.
TEST_F(SweepResultsDesktopTest, AnArchiveWithDamagedNumbersIsRefusedOrShownWithoutHarm)
{
    CThdResults sweep = LevelSweep();
    sweep.m_sweepKind = 0;
    const double damaged[] = {NAN, INFINITY, 0.0, -1000.0, 1e308, -INFINITY, 20.0, 1000.0, NAN};
    for (int j = 0; j < 9; ++j)
    {
        sweep.m_frequencies[static_cast<std::size_t>(j)] = 100.0 * (j + 1);
        sweep.SetValue(damaged[8 - j], CThdResults::kTypeRms, j, 0);
        sweep.SetValue(damaged[(j + 3) % 9], CThdResults::kTypeThd, j, 0);
    }
    const std::vector<std::uint8_t> levels = EncodeMeasurementArchive(sweep);
    const std::filesystem::path levelsFile = m_home.File("levels.mta");
    ASSERT_TRUE(testsupport::WriteBytes(levelsFile, std::string(levels.begin(), levels.end())));
    for (int j = 0; j < 9; ++j)
        sweep.m_frequencies[static_cast<std::size_t>(j)] = damaged[j];
    const std::vector<std::uint8_t> frequencies = EncodeMeasurementArchive(sweep);
    const std::filesystem::path frequenciesFile = m_home.File("frequencies.mta");
    ASSERT_TRUE(
        testsupport::WriteBytes(frequenciesFile, std::string(frequencies.begin(), frequencies.end())));

    ASSERT_TRUE(Launch());
    ChooseSweepItem("Load results");
    AnswerFileDialog("Open", frequenciesFile);
    ASSERT_TRUE(m_desktop.WaitControl("This file is not a valid measurement archive").has_value())
        << m_desktop.ProgramOutput();
    ASSERT_TRUE(m_desktop.ClickControl("OK"));
    m_desktop.Settle(500ms);
    // Nothing was loaded: the window shows its spectrum (no result type) and has no results to plot.
    ChooseSweepItem("Plot results");
    ASSERT_TRUE(m_desktop.WaitWindow("results").has_value());
    m_desktop.Settle(500ms);
    ASSERT_NO_FATAL_FAILURE(ChooseInList("Off", "THD"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", "results"));
    const auto none = testsupport::WaitText(m_desktop, "not available");
    ASSERT_TRUE(none.has_value()) << "the refused archive's table was plotted";
    ASSERT_TRUE(m_desktop.ClickControl("OK", none->window));
    m_desktop.Settle(500ms);

    ChooseSweepItem("Load results");
    AnswerFileDialog("Open", levelsFile);
    m_desktop.Settle(1500ms);
    EXPECT_FALSE(Shows("not a valid measurement archive"));
    EXPECT_TRUE(m_desktop.Screenshot(Picture("sweep-damaged-levels.png")));
    ASSERT_NO_FATAL_FAILURE(PlotThdInPerCent());
    EXPECT_TRUE(m_desktop.Screenshot(Picture("sweep-damaged-levels-thd.png")));
    ChooseSweepItem("Save results");
    EXPECT_TRUE(m_desktop.WaitWindow("Save").has_value());
    m_desktop.Key("Escape");
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
    EXPECT_TRUE(m_desktop.Running());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// The green of the vectorscope's newest trace.
constexpr unsigned kVectorscopeTrace = 0x00FF00;

// The same window measuring a sine on its capture device, so that a vectorscope switched on has a
// trace to draw.
class SweepResultsOverInputDesktopTest : public SweepResultsDesktopTest
{
protected:
    void SetUp() override { SetUpWithSine({.seconds = 120}); }
};

// With the vectorscope on (Plug-Ins > Vectorscope..., "activate Vectorscope") the window draws the
// input's sine as the vectorscope's trace over the spectrum. A loaded sweep's result plot then shows
// its own curve, with no trace of the input over it (before, it showed the vectorscope instead);
// back in the spectrum the trace is there again.
TEST_F(SweepResultsOverInputDesktopTest, WithTheVectorscopeOnTheSweepResultsShowTheirOwnCurves)
{
    CThdResults sweep = LevelSweep();
    const std::vector<std::uint8_t> archive = EncodeMeasurementArchive(sweep);
    const std::filesystem::path loaded = m_home.File("amplifier.mta");
    ASSERT_TRUE(testsupport::WriteBytes(loaded, std::string(archive.begin(), archive.end())));
    ASSERT_TRUE(Launch());
    for (const char* title : {"Measurement V:1 ", "Signal Statistics"})
    {
        const auto window = m_desktop.WaitWindow(title);
        ASSERT_TRUE(window) << title;
        m_desktop.CloseByManager(window->id);
        ASSERT_TRUE(m_desktop.WaitWindowGone(title)) << title;
    }
    const auto plot = testsupport::WaitPlot(m_desktop);
    ASSERT_TRUE(plot);
    const DesktopWindow area{0, plot->name, plot->x, plot->y, plot->width, plot->height};
    std::vector<unsigned> pixels;
    const auto traced = [&]
    {
        pixels = m_desktop.Pixels(area);
        return std::count(pixels.begin(), pixels.end(), kVectorscopeTrace);
    };
    const auto colours = [&]
    {
        std::vector<unsigned> sorted = pixels;
        std::sort(sorted.begin(), sorted.end());
        return std::unique(sorted.begin(), sorted.end()) - sorted.begin();
    };
    ASSERT_TRUE(m_desktop.ClickControl("Start", "Halvek"));
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Vectorscope..."}, "Halvek"));
    ASSERT_TRUE(m_desktop.WaitWindow("Vectorscope settings"));
    ASSERT_TRUE(m_desktop.ClickControl("activate Vectorscope", "Vectorscope settings"));
    ASSERT_TRUE(m_desktop.ClickControl("lines", "Vectorscope settings"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", "Vectorscope settings"));
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return traced() > 100; })) << traced();

    ChooseSweepItem("Load results");
    AnswerFileDialog("Open", loaded);
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return traced() == 0; }))
        << "the sweep's result plot: " << traced() << " pixels of the vectorscope's trace";
    EXPECT_GT(colours(), 3) << "the sweep's result plot";
    EXPECT_TRUE(m_desktop.Screenshot(Picture("sweep-results-with-vectorscope-on.png")));

    // The vectorscope is still on: back in the spectrum, it draws the input again.
    ASSERT_TRUE(m_desktop.ClickControl("FFT analyzer", "Halvek"));
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return traced() > 100; })) << traced();
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

}  // namespace
