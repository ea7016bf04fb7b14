// The directivity sweep run as a person runs it: Tessarin started on a desktop of its own, measuring
// what the capture device gives, Plug-Ins > Polar / Directivity > Sweep settings filled in and
// confirmed with a manual turntable, every prompt to set the table answered with a click on its OK,
// and the diagram then read off the "Measurements" readout beside it. A sweep of silence has no
// level anywhere: the readouts say so, and neither the table the sweep writes nor the file saved
// from it holds the floor of a logarithm of silence as a level. After a sweep of a tone the cursor
// reads nothing until the pointer moves over the diagram, then the diagram under it.
#include "applications/PolarSweepResults.h"
#include "tests/app/DirectivityDesktopSteps.h"
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopSession;

constexpr const char* kSettingsDialog = "Polar sweep settings";
constexpr const char* kReadout = "Measurement V:1 Ch#1";
constexpr const char* kNoValue = "no value";
// From 0 to 330 degrees in steps of 30: twelve angles all round.
constexpr int kStep = 30;
constexpr int kStop = 330;
constexpr int kAngles = kStop / kStep + 1;

// A number at the start of a readout's text ("318.4°", "-21.3"); NaN when it has none.
double NumberIn(const std::string& text)
{
    double value = std::nan("");
    std::sscanf(text.c_str(), "%lf", &value);
    return value;
}

class DirectivitySweepDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    // The capture device gives a 1 kHz sine of this peak (0: digital silence).
    void SetUpCapturing(double peak) { SetUpWithSine({.seconds = 120, .peak = peak}); }

    // Starts Tessarin in the home's folder, where the sweep writes its table, and closes the
    // signal statistics that open beside the measurement window, as a person who wants to see the
    // diagram does (the boxes of the sweep show over the diagram then).
    void LaunchInHome()
    {
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(m_home.Root());
        const bool launched = Launch().has_value();
        std::filesystem::current_path(previous);
        ASSERT_TRUE(launched);
        if (const auto statistics = m_desktop.WaitWindow("Signal Statistics", 5s))
        {
            m_desktop.CloseByManager(statistics->id);
            ASSERT_TRUE(m_desktop.WaitWindowGone("Signal Statistics"));
        }
    }

    std::string Readout(const std::string& group, const std::string& label)
    {
        return ReadoutValue(kReadout, group, label);
    }

    // Sweep settings: from 0 to kStop degrees in steps of kStep, 100 ms each, the manual turntable
    // chosen in the device list; then OK.
    void StartManualSweep()
    {
        testsupport::ChoosePolarItem(m_desktop, "Sweep settings");
        ASSERT_TRUE(m_desktop.WaitFocusedWindow(kSettingsDialog, 20s).has_value());
        m_desktop.Settle(500ms);
        const std::pair<const char*, std::string> fields[] = {{"Start angle [\u00b0]", "0"},
                                                              {"Stop angle [\u00b0]", std::to_string(kStop)},
                                                              {"Step size [\u00b0]", std::to_string(kStep)},
                                                              {"duration per step [ms]", "100"}};
        for (const auto& [label, typed] : fields)
        {
            const auto field = testsupport::FieldBeside(m_desktop, label, kSettingsDialog);
            ASSERT_TRUE(field.has_value()) << label;
            m_desktop.Click(field->CenterX(), field->CenterY());
            m_desktop.Key("ctrl+a");
            m_desktop.Type(typed);
        }
        // The device list opens on the stepper; the manual table is the entry above it.
        std::optional<testsupport::DesktopControl> device;
        for (const testsupport::DesktopControl& control : m_desktop.Controls())
            if (control.window == kSettingsDialog && control.type == "wx:wxChoice")
                device = control;
        ASSERT_TRUE(device.has_value());
        m_desktop.Click(device->CenterX(), device->CenterY());
        m_desktop.Settle(500ms);
        m_desktop.Key("Up");
        m_desktop.Key("Return");
        ASSERT_TRUE(m_desktop.WaitControl("Manual", kSettingsDialog).has_value())
            << "the manual table is not chosen";
        ASSERT_TRUE(m_desktop.ClickControl("OK", kSettingsDialog));
        ASSERT_TRUE(m_desktop.WaitWindowGone(kSettingsDialog));
    }

    // Answers the prompt of every angle with a click on its OK, then the box that tells the end;
    // the pointer stays where that last click left it.
    void AnswerTheSweep()
    {
        for (int angle = 0; angle <= kStop; angle += kStep)
        {
            const std::string prompt = "Please set the turntable to " + std::to_string(angle) + ".0degree";
            const auto box = testsupport::WaitText(m_desktop, prompt);
            ASSERT_TRUE(box.has_value()) << "no prompt for " << angle << " degrees";
            ASSERT_TRUE(m_desktop.ClickControl("OK", box->window));
            ASSERT_TRUE(DesktopSession::WaitUntil([&] { return !Shows(prompt); }));
        }
        const auto finished = testsupport::WaitText(m_desktop, "Directivity measurement finished");
        ASSERT_TRUE(finished.has_value()) << m_desktop.ProgramOutput();
        ASSERT_TRUE(m_desktop.ClickControl("OK", finished->window));
        ASSERT_TRUE(DesktopSession::WaitUntil([&] { return !Shows("Directivity measurement finished"); }));
    }

    // Plug-Ins > Polar / Directivity > Save with the name typed into the file dialog; the file's
    // bytes once it is there.
    std::string SaveResults(const std::filesystem::path& file)
    {
        testsupport::ChoosePolarItem(m_desktop, "Save");
        testsupport::TypeIntoFileDialog(m_desktop, m_home.Typed(file));
        std::string bytes;
        DesktopSession::WaitUntil(
            [&]
            {
                bytes = testsupport::ReadBytes(file);
                return bytes.size() >= CPolar_sweep_results::kDataOffset;
            });
        return bytes;
    }
};

class SilentDirectivitySweepDesktopTest : public DirectivitySweepDesktopTest
{
protected:
    void SetUp() override { SetUpCapturing(0.0); }
};

class ToneDirectivitySweepDesktopTest : public DirectivitySweepDesktopTest
{
protected:
    void SetUp() override { SetUpCapturing(16384.0); }
};

TEST_F(SilentDirectivitySweepDesktopTest, ASweepOfSilenceHasNoLevelInTheReadoutsTheTableOrTheFile)
{
    ASSERT_NO_FATAL_FAILURE(LaunchInHome());
    ASSERT_NO_FATAL_FAILURE(StartManualSweep());
    ASSERT_NO_FATAL_FAILURE(AnswerTheSweep());

    // The diagram's readouts: no level, so no loudest angle either, as the spectrum's readouts say
    // of silence.
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return Readout("Peak", "Angle") != ""; }))
        << "the readout does not read the diagram";
    m_desktop.Settle(1000ms);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("directivity-silence.png")));
    EXPECT_EQ(Readout("Peak", "Value"), kNoValue);
    EXPECT_EQ(Readout("Peak", "Angle"), kNoValue);
    // The cursor reads no made-up place: nothing until the pointer moves over the diagram, and no
    // level there either.
    const std::string cursorValue = Readout("Cursor", "Value");
    EXPECT_TRUE(cursorValue == "panel" || cursorValue.empty() || cursorValue == kNoValue) << cursorValue;
    const auto plot = testsupport::WaitPlot(m_desktop);
    ASSERT_TRUE(plot.has_value());
    m_desktop.MoveTo(plot->x + plot->width * 3 / 5, plot->y + plot->height * 3 / 4);
    EXPECT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            const double angle = NumberIn(Readout("Cursor", "Angle"));
            return angle >= 0.0 && angle < 360.0 && Readout("Cursor", "Value") == kNoValue;
        }))
        << Readout("Cursor", "Angle") << " " << Readout("Cursor", "Value");

    // The table in the working folder: the angles, and for every bin of every angle no number.
    const std::string table = testsupport::ReadBytes(m_home.Root() / "polar_data.log");
    std::istringstream lines(table);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind("Angle\t0.0\xB0\t30.0\xB0", 0), 0u) << line;
    int rows = 0;
    int numbers = 0;
    std::string firstNumbered;
    while (std::getline(lines, line))
    {
        ++rows;
        std::istringstream fields(line);
        std::string frequency;
        std::string field;
        fields >> frequency;
        int values = 0;
        for (; fields >> field; ++values)
            if (field != "--" && numbers++ == 0)
                firstNumbered = line;
        EXPECT_EQ(values, kAngles) << line;
    }
    EXPECT_GT(rows, 100);
    EXPECT_EQ(numbers, 0) << "levels of silence in the table, as in: " << firstNumbered;

    // The saved file keeps its layout; its values are the file's missing value, not levels.
    const std::string bytes = SaveResults(m_home.File("silence.plr"));
    CPolar_sweep_results saved;
    std::string error;
    ASSERT_TRUE(saved.FromFileBytes(bytes, &error)) << error;
    ASSERT_EQ(saved.m_nAngleCount, kAngles);
    ASSERT_GT(saved.m_nPoints, 0);
    for (std::size_t at = CPolar_sweep_results::kDataOffset; at + 4 <= bytes.size(); at += 4)
    {
        float value = 0.0f;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        ASSERT_EQ(value, CPolar_sweep_results::kMissingValue) << "at byte " << at;
    }
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

TEST_F(ToneDirectivitySweepDesktopTest, TheCursorReadsNoMadeUpPlaceAfterTheSweepAndTheDiagramUnderThePointer)
{
    ASSERT_NO_FATAL_FAILURE(LaunchInHome());
    ASSERT_NO_FATAL_FAILURE(StartManualSweep());
    ASSERT_NO_FATAL_FAILURE(AnswerTheSweep());

    // The tone stands at every angle alike: the loudest angle's level is the level all round.
    double peak = std::nan("");
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            peak = NumberIn(Readout("Peak", "Value"));
            return Readout("Peak", "Angle") != "" && peak > -60.0 && peak < 0.0;
        }))
        << Readout("Peak", "Value");

    // Without a motion of the mouse the cursor reads no made-up place: nothing, or the angle
    // under the pointer with the level there.
    const auto readsTheDiagram = [&](const std::string& angleText, const std::string& valueText)
    {
        const double angle = NumberIn(angleText);
        return angle >= 0.0 && angle <= kStop && std::fabs(NumberIn(valueText) - peak) < 1.0;
    };
    const auto empty = [](const std::string& text) { return text.empty() || text == "panel"; };
    std::string angleText = Readout("Cursor", "Angle");
    std::string valueText = Readout("Cursor", "Value");
    EXPECT_TRUE((empty(angleText) && empty(valueText)) || readsTheDiagram(angleText, valueText))
        << "cursor right after the sweep: angle " << angleText << ", value " << valueText << "; peak "
        << peak;
    // The pointer moved over the diagram (at 300 degrees, on the right below the centre): the angle
    // there and the tone's level.
    const auto plot = testsupport::WaitPlot(m_desktop);
    ASSERT_TRUE(plot.has_value());
    m_desktop.MoveTo(plot->x + plot->width * 3 / 5, plot->y + plot->height * 3 / 4);
    const bool read = DesktopSession::WaitUntil(
        [&]
        {
            angleText = Readout("Cursor", "Angle");
            valueText = Readout("Cursor", "Value");
            return readsTheDiagram(angleText, valueText);
        },
        10s);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("directivity-tone-cursor.png")));
    EXPECT_TRUE(read) << "cursor: angle " << angleText << ", value " << valueText << "; peak " << peak;
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// The capture device's sine (half of full scale: -9.03 dB) at 1 kHz falls between two bins of the
// 512-point spectrum at 44.1 kHz. The diagram reads its level at every angle, not the less that
// either bin holds (the bin below read -11.1 dB through the Blackman window), and so do the
// results of the ".plr" file saved from it.
TEST_F(ToneDirectivitySweepDesktopTest, TheDiagramAndItsFileReadTheSinesLevelAtEveryAngle)
{
    const double sineDb = 20.0 * std::log10(16384.0 / 32768.0 / std::sqrt(2.0));
    ASSERT_NO_FATAL_FAILURE(LaunchInHome());
    ASSERT_NO_FATAL_FAILURE(StartManualSweep());
    ASSERT_NO_FATAL_FAILURE(AnswerTheSweep());
    double peak = std::nan("");
    EXPECT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            peak = NumberIn(Readout("Peak", "Value"));
            return std::fabs(peak - sineDb) < 0.1;
        }))
        << "the loudest angle reads " << Readout("Peak", "Value") << ", the sine is " << sineDb << " dB";
    EXPECT_TRUE(m_desktop.Screenshot(Picture("directivity-tone-level.png")));

    const std::string bytes = SaveResults(m_home.File("tone.plr"));
    CPolar_sweep_results saved;
    std::string error;
    ASSERT_TRUE(saved.FromFileBytes(bytes, &error)) << error;
    ASSERT_EQ(saved.m_nAngleCount, kAngles);
    EXPECT_DOUBLE_EQ(saved.m_dFrequency, 1000.0);
    for (int i = 0; i < kAngles; ++i)
        EXPECT_NEAR(saved.GetLevel(i, 0), sineDb, 0.1) << "at " << saved.GetAngle(i) << " degrees";
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

}  // namespace
