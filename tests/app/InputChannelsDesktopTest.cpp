// The input channels as a person routes them: two distinct tones on the two inputs of the capture
// device, the Channel matrix and the Mixer dialogs used by clicks and keys, and what the analysed
// channels then carry, read from File > Export data.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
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

class InputChannelsDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    // Two tones on bin centres of the program's first FFT size (512 at 44.1 kHz): the spectrum's
    // line of each reads its level without scalloping.
    static constexpr int kRate = 44100;
    static constexpr double kLeftHz = 12 * 44100.0 / 512;
    static constexpr double kRightHz = 35 * 44100.0 / 512;
    static constexpr double kLeftPeak = 16384.0;
    static constexpr double kRightPeak = 8192.0;
    static constexpr const char* kMatrix = "Channel matrix";
    static constexpr int kScreenHeight = 768;

    // The left input carries the lower tone at half of full scale, the right one the higher tone
    // at a quarter.
    // A laptop's screen: the Channel matrix's 24 rows are higher than it.
    void SetUp() override
    {
        m_nScreenHeight = kScreenHeight;
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "no ALSA configuration on this machine";
        const std::filesystem::path input = m_home.File("tones.raw");
        std::ofstream out(input, std::ios::binary);
        for (int frame = 0; frame < kRate * 120; ++frame)
            for (const auto& [hz, peak] : {std::pair{kLeftHz, kLeftPeak}, std::pair{kRightHz, kRightPeak}})
            {
                const auto sample =
                    static_cast<std::int16_t>(std::lround(peak * std::sin(2.0 * M_PI * hz * frame / kRate)));
                out.write(reinterpret_cast<const char*>(&sample), 2);
            }
        out.close();
        ASSERT_TRUE(out);
        m_alsa.AddFileDevice("!default", input, {});
        TessarinDesktopFixture::SetUp();
    }

    // Tessarin measuring both inputs: Options > Adv. Settings... > "stereo", then Start.
    void LaunchStereo()
    {
        ASSERT_TRUE(Launch());
        ASSERT_TRUE(m_desktop.ChooseMenu({"Options", "Adv. Settings..."}, kMainTitle));
        ASSERT_TRUE(m_desktop.WaitControl("stereo", "advanced settings"));
        ASSERT_TRUE(m_desktop.ClickControl("stereo", "advanced settings"));
        ASSERT_TRUE(m_desktop.ClickControl("OK", "advanced settings"));
        ASSERT_TRUE(m_desktop.WaitWindowGone("advanced settings"));
        ASSERT_TRUE(m_desktop.ClickControl("Start", kMainTitle));
        m_desktop.Settle(2000ms);
    }

    // The controls of a row of the Channel matrix, left to right: display box, input channel,
    // scale, prescaler, line style, DSP, CAL.
    std::vector<DesktopControl> Row(int row)
    {
        const std::vector<DesktopControl> all = m_desktop.Controls();
        std::optional<DesktopControl> box;
        for (const DesktopControl& c : all)
            if (c.window == kMatrix && c.type == "wx:wxCheckBox" && c.name == std::to_string(row + 1))
                box = c;
        std::vector<DesktopControl> found;
        if (!box)
            return found;
        for (const DesktopControl& c : all)
            if (c.window == kMatrix && c.type.rfind("wx:", 0) == 0 && c.type != "wx:CChannelMatrixDlg" &&
                std::abs(c.CenterY() - box->CenterY()) < box->height / 2)
                found.push_back(c);
        std::sort(found.begin(), found.end(),
                  [](const DesktopControl& a, const DesktopControl& b) { return a.x < b.x; });
        return found;
    }
    enum Column
    {
        kDisplay,
        kInput,
        kScale,
        kPrescaler,
        kLineStyle,
        kDsp,
        kCalibrate,
        kColumns
    };
    // Options > Channel configuration, waiting for the dialog; it lies on the screen, its buttons
    // too.
    void OpenMatrix()
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"Options", "Channel configuration"}, kMainTitle));
        const auto dialog = m_desktop.WaitFocusedWindow(kMatrix);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(DesktopSession::WaitUntil([&] { return Row(0).size() == kColumns; }));
        const auto frame = m_desktop.WaitWindowWhere([&](const testsupport::DesktopWindow& w)
                                                     { return w.id == dialog->id; });
        ASSERT_TRUE(frame);
        EXPECT_GE(frame->y, 0);
        EXPECT_LE(frame->y + frame->height, kScreenHeight) << "the dialog reaches below the screen";
        for (const char* button : {"OK", "Cancel", "reset", "all off"})
        {
            const auto control = m_desktop.WaitControl(button, kMatrix);
            ASSERT_TRUE(control) << button;
            EXPECT_LE(control->y + control->height, kScreenHeight) << button << " lies below the screen";
        }
    }
    // Types the text over the entry of a row's column.
    void TypeInto(int row, Column column, const std::string& text)
    {
        const std::vector<DesktopControl> controls = Row(row);
        ASSERT_EQ(controls.size(), static_cast<std::size_t>(kColumns)) << row;
        m_desktop.Click(controls[column].CenterX(), controls[column].CenterY());
        m_desktop.Key("ctrl+a");
        m_desktop.Type(text);
    }
    // Clicks the entry of a drop-down list that a click has opened.
    void PickFromOpenList(const std::string& value)
    {
        std::optional<DesktopControl> entry;
        ASSERT_TRUE(DesktopSession::WaitUntil(
            [&]
            {
                for (const DesktopControl& c : m_desktop.Controls())
                    if (c.type == "GtkMenuItem" && c.name == value)
                        entry = c;
                return entry.has_value();
            }))
            << "the list does not open";
        m_desktop.Click(entry->CenterX(), entry->CenterY());
    }
    // Chooses the value from a row's prescaler list.
    void ChoosePrescaler(int row, const std::string& value)
    {
        const std::vector<DesktopControl> controls = Row(row);
        ASSERT_EQ(controls.size(), static_cast<std::size_t>(kColumns)) << row;
        m_desktop.Click(controls[kPrescaler].CenterX(), controls[kPrescaler].CenterY());
        ASSERT_NO_FATAL_FAILURE(PickFromOpenList(value));
        ASSERT_TRUE(DesktopSession::WaitUntil(
            [&]
            {
                for (const DesktopControl& c : m_desktop.Controls())
                    if (c.window == kMatrix && c.type == "GtkComboBoxText" &&
                        std::abs(c.CenterY() - controls[kPrescaler].CenterY()) < 4)
                        return c.name == value;
                return false;
            }))
            << "the list does not show " << value;
    }

    // The row's "D": the DSP dialog, its operation chosen from the list (the sources and target
    // stay the row's own channel), OK.
    void ChooseOperation(int row, const std::string& operation)
    {
        const std::vector<DesktopControl> controls = Row(row);
        ASSERT_EQ(controls.size(), static_cast<std::size_t>(kColumns)) << row;
        m_desktop.Click(controls[kDsp].CenterX(), controls[kDsp].CenterY());
        const auto label = m_desktop.WaitControl("Operation", "DSP");
        ASSERT_TRUE(label);
        std::optional<DesktopControl> list;
        for (const DesktopControl& c : m_desktop.Controls())
            if (c.window == "DSP" && c.type == "GtkComboBoxText" &&
                std::abs(c.CenterY() - label->CenterY()) < 8)
                list = c;
        ASSERT_TRUE(list);
        m_desktop.Click(list->CenterX(), list->CenterY());
        ASSERT_NO_FATAL_FAILURE(PickFromOpenList(operation));
        ASSERT_TRUE(m_desktop.WaitControl(operation, "DSP"));
        ASSERT_TRUE(m_desktop.ClickControl("OK", "DSP"));
        ASSERT_TRUE(m_desktop.WaitWindowGone("DSP"));
    }

    // The strongest line of each analysed channel, from File > Export data of the spectrum.
    struct Line
    {
        double hz = 0.0;
        double db = -HUGE_VAL;
    };
    std::vector<Line> StrongestLines(const std::string& name)
    {
        std::vector<Line> lines;
        const std::filesystem::path path = m_home.File(name);
        EXPECT_TRUE(ExportData(path));
        std::istringstream text(testsupport::ReadBytes(path));
        for (std::string row; std::getline(text, row);)
        {
            std::istringstream words(row);
            double hz = 0.0;
            std::string unit;
            if (!(words >> hz >> unit) || unit != "Hz")
                continue;
            std::string cell;
            for (std::size_t c = 0; words >> cell; ++c)
            {
                // A line of no power reads "--".
                char* end = nullptr;
                double db = std::strtod(cell.c_str(), &end);
                if (end == cell.c_str())
                    db = -HUGE_VAL;
                if (lines.size() <= c)
                    lines.resize(c + 1);
                if (db > lines[c].db)
                    lines[c] = {hz, db};
            }
        }
        return lines;
    }
};

// A prescaler divides the channel by its value, a scale multiplies it by its decibels, "ADD" of a
// channel to itself doubles it: after OK the analysed channels carry the tones 20 dB - 6.02 dB and
// 6 dB lower. Escape leaves what was taken. The prescaler was stored and shown again but changed
// nothing the program measured; on a low screen the dialog's buttons lay below it.
TEST_F(InputChannelsDesktopTest, ThePrescalerAndTheScaleOfARowSetTheLevelsOfItsChannel)
{
    ASSERT_NO_FATAL_FAILURE(LaunchStereo());
    const std::vector<Line> before = StrongestLines("before.txt");
    ASSERT_EQ(before.size(), 2u);
    EXPECT_NEAR(before[0].hz, kLeftHz, 0.01);
    EXPECT_NEAR(before[1].hz, kRightHz, 0.01);
    // Half and a quarter of full scale: 6.02 dB apart.
    EXPECT_NEAR(before[0].db - before[1].db, 20.0 * std::log10(kLeftPeak / kRightPeak), 0.05);

    ASSERT_NO_FATAL_FAILURE(OpenMatrix());
    ASSERT_NO_FATAL_FAILURE(ChoosePrescaler(0, "10"));
    ASSERT_NO_FATAL_FAILURE(TypeInto(1, kScale, "-6"));
    ASSERT_NO_FATAL_FAILURE(ChooseOperation(0, "ADD"));
    EXPECT_TRUE(m_desktop.Screenshot(Picture("channel-matrix-prescaler-and-scale.png")));
    ASSERT_TRUE(m_desktop.ClickControl("OK", kMatrix));
    ASSERT_TRUE(m_desktop.WaitWindowGone(kMatrix));
    m_desktop.Settle(1500ms);
    const std::vector<Line> after = StrongestLines("after.txt");
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NEAR(after[0].hz, kLeftHz, 0.01);
    EXPECT_NEAR(after[1].hz, kRightHz, 0.01);
    EXPECT_NEAR(after[0].db, before[0].db - 20.0 + 20.0 * std::log10(2.0), 0.05)
        << "the prescaler 10 and the sum of channel 1 with itself";
    EXPECT_NEAR(after[1].db, before[1].db - 6.0, 0.05) << "the scale -6 dB on channel 2";

    // The dialog shows what it took; a changed entry left by Escape changes nothing.
    ASSERT_NO_FATAL_FAILURE(OpenMatrix());
    EXPECT_EQ(Row(0).size(), static_cast<std::size_t>(kColumns));
    bool showsTen = false;
    for (const DesktopControl& c : m_desktop.Controls())
        if (c.window == kMatrix && c.type == "GtkComboBoxText" &&
            std::abs(c.CenterY() - Row(0)[kPrescaler].CenterY()) < 4)
            showsTen = c.name == "10";
    EXPECT_TRUE(showsTen) << "the prescaler of channel 1 is not shown as 10";
    ASSERT_NO_FATAL_FAILURE(TypeInto(1, kScale, "0"));
    m_desktop.Key("Escape");
    ASSERT_TRUE(m_desktop.WaitWindowGone(kMatrix));
    m_desktop.Settle(1500ms);
    const std::vector<Line> escaped = StrongestLines("escaped.txt");
    ASSERT_EQ(escaped.size(), 2u);
    EXPECT_NEAR(escaped[0].db, after[0].db, 0.05);
    EXPECT_NEAR(escaped[1].db, after[1].db, 0.05);
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
    EXPECT_TRUE(m_desktop.Running()) << m_desktop.ProgramOutput();
}

}  // namespace
