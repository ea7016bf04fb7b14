// The VST chain as a person meets it: Tessarin on a desktop of its own measuring a sine from ALSA's
// file device, Plug-Ins > VST chosen by clicks, our gain plug-in picked in the file dialog, and its
// gain typed into the parameter dialog that "Edit" opens, with the level read from the readout.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/app/VstChainDesktopSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;

constexpr const char* kMainTitle = "Halvek - ";
constexpr const char* kReadout = "Measurement V:1 Ch#1";
constexpr const char* kChain = testsupport::kVstChainTitle;
constexpr const char* kParameters = testsupport::kTestGainPlugIn;
constexpr const char* kEditor = "VST Editor";

// Whether two windows' client areas share a pixel.
bool Overlap(const DesktopWindow& a, const DesktopWindow& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class VstChainDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    void SetUp() override { SetUpWithSine({}); }

    // The tone's peak in the readout, in dB; NaN while it reads no number.
    double PeakDb()
    {
        double value = std::nan("");
        std::sscanf(ReadoutValue(kReadout, "Peak", "Value").c_str(), "%lf", &value);
        return value;
    }
    bool WaitPeak(double db)
    {
        return DesktopSession::WaitUntil([&] { return std::abs(PeakDb() - db) < 0.05; }, 20s);
    }

    // The "Edit" buttons of the chain dialog, top row first.
    std::vector<DesktopControl> EditButtons()
    {
        std::vector<DesktopControl> buttons;
        for (const DesktopControl& control : m_desktop.Controls())
            if (control.window == kChain && control.name == "Edit" && control.type == "GtkButton")
                buttons.push_back(control);
        std::sort(buttons.begin(), buttons.end(),
                  [](const DesktopControl& a, const DesktopControl& b) { return a.y < b.y; });
        return buttons;
    }
};

// "Edit" opened the parameter dialog under the chain dialog, whose hold on the program's windows
// left it dead to clicks and keys: the gain typed there did nothing until the chain dialog was
// closed. It opens above the chain dialog and works while it is up; "Edit" of a row without a
// plug-in, which did nothing, is off. The plug-in's editor, which opened centred over the
// parameter dialog and hid its value and slider, opens beside it.
TEST_F(VstChainDesktopTest, EditOpensTheParametersAboveTheChainAndTheGainTypedThereActs)
{
    if (IsSkipped())
        return;
    // Our plug-in with an editor of its own, as most plug-ins have.
    ASSERT_TRUE(Launch({"TEST_VST_EDITOR=1"}).has_value());
    ASSERT_TRUE(m_desktop.ClickControl("Start"));
    // A sine of half full scale: its spectrum line reads its rms level.
    ASSERT_TRUE(WaitPeak(-9.03)) << ReadoutValue(kReadout, "Peak", "Value");

    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "VST"}, kMainTitle));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow(kChain).has_value());
    m_desktop.Settle(500ms);
    auto edits = EditButtons();
    ASSERT_EQ(edits.size(), 10u);
    for (const DesktopControl& edit : edits)
        EXPECT_FALSE(edit.sensitive) << "\"Edit\" of an empty row at y " << edit.y;

    ASSERT_NO_FATAL_FAILURE(testsupport::LoadTestGainIntoFirstRow(m_desktop));
    ASSERT_TRUE(m_desktop.ClickControl("1", kChain));
    edits = EditButtons();
    ASSERT_EQ(edits.size(), 10u);
    EXPECT_TRUE(edits[0].sensitive);
    EXPECT_FALSE(edits[1].sensitive);
    m_desktop.Click(edits[0].CenterX(), edits[0].CenterY());
    const auto parameters = m_desktop.WaitWindow(kParameters);
    ASSERT_TRUE(parameters.has_value());
    m_desktop.Settle(800ms);
    EXPECT_TRUE(m_desktop.LiesAbove(kParameters, kChain));
    // The parameters open beside the chain dialog, not over its rows, and the plug-in's editor
    // beside both, not over the value and the slider.
    const auto chain = m_desktop.WaitWindow(kChain);
    ASSERT_TRUE(chain.has_value());
    EXPECT_FALSE(Overlap(*parameters, *chain))
        << "parameters at " << parameters->x << "," << parameters->y << ", chain dialog at " << chain->x
        << "," << chain->y << " " << chain->width << "x" << chain->height;
    const auto editor =
        m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == kEditor && w.width > 1; });
    ASSERT_TRUE(editor.has_value());
    EXPECT_FALSE(Overlap(*editor, *parameters))
        << "editor at " << editor->x << "," << editor->y << " " << editor->width << "x" << editor->height
        << ", parameters at " << parameters->x << "," << parameters->y << " " << parameters->width << "x"
        << parameters->height;
    EXPECT_FALSE(Overlap(*editor, *chain));

    // Half the gain while the chain dialog is up: 6.02 dB less.
    ASSERT_NO_FATAL_FAILURE(testsupport::ApplyTestGain(m_desktop, "0.5"));
    EXPECT_TRUE(WaitPeak(-15.05)) << ReadoutValue(kReadout, "Peak", "Value");
    EXPECT_TRUE(m_desktop.Screenshot(Picture("vst-parameters-above-the-chain.png")));

    // "All Off" of the chain dialog takes the plug-in out again.
    ASSERT_TRUE(m_desktop.ClickControl("All Off", kChain));
    EXPECT_TRUE(WaitPeak(-9.03)) << ReadoutValue(kReadout, "Peak", "Value");
    ASSERT_TRUE(m_desktop.ClickControl("OK", kChain));
    ASSERT_TRUE(m_desktop.WaitWindowGone(kChain));

    // Opened again: the parameter dialog works beside it as well, at a quarter of the gain.
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "VST"}, kMainTitle));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow(kChain).has_value());
    m_desktop.Settle(500ms);
    ASSERT_TRUE(m_desktop.ClickControl("1", kChain));
    edits = EditButtons();
    ASSERT_FALSE(edits.empty());
    m_desktop.Click(edits[0].CenterX(), edits[0].CenterY());
    m_desktop.Settle(800ms);
    EXPECT_TRUE(m_desktop.LiesAbove(kParameters, kChain));
    ASSERT_NO_FATAL_FAILURE(testsupport::ApplyTestGain(m_desktop, "0.25"));
    EXPECT_TRUE(WaitPeak(-21.07)) << ReadoutValue(kReadout, "Peak", "Value");
    EXPECT_TRUE(m_desktop.Assertions().empty());
}

}  // namespace
