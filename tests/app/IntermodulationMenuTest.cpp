// Intermodulation reached through Tessarin's own toolbar: an SMPTE-style pair of tones with known
// sidebands goes through the real engine; the "Intermodulation" button asks for the tones, and the
// readout window reads the products' share of the tones.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/toolbar.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "app/MainFrame.h"
#include "display/settings/ViewSettings.h"
#include "dsp/FftWindow.h"
#include "engine/InputDevice.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/app/SignalInput.h"
#include "view/Readouts.h"
#include "view/SndView.h"
#include "view/ui/MeasurementValueDlgs.h"
#include "view/ui/MeasurementsDlg.h"
#include "view/ui/SndViewWindow.h"

namespace
{

constexpr int kRate = 48000;
constexpr int kFftSize = 4096;
constexpr double kBin = static_cast<double>(kRate) / kFftSize;

// One line of the test signal: a frequency and a peak amplitude.
struct Line
{
    double frequency;
    double amplitude;
};

// The sum of the lines on every channel, delivered at four times real time.
std::unique_ptr<CInputDevice> LinesInput(const std::vector<Line>& lines)
{
    return std::make_unique<testsupport::SignalInput>(
        [lines](double t)
        {
            double x = 0.0;
            for (const Line& line : lines)
                x += line.amplitude * std::sin(2.0 * std::numbers::pi * line.frequency * t);
            return x;
        });
}

class IntermodulationMenuTest : public testsupport::EngineFrameFixture
{
protected:
    // Clicks the main window's toolbar button of the command as the mouse does; false when no shown
    // toolbar has it.
    bool ClickToolbarButton(int command)
    {
        const int id = command_id::WxCommandId(command);
        for (wxToolBar* bar : m_frame->GetToolbarTable())
        {
            if (!bar || !bar->FindById(id))
                continue;
            const bool down = !bar->GetToolState(id);
            bar->ToggleTool(id, down);
            bar->OnLeftClick(id, down);
            return true;
        }
        return false;
    }
};

// SMPTE-style: a low tone four times the high tone's level with sidebands of 1 % (second order)
// and 0.5 % (third order) of the high tone around it. All on bin centres, so each line is read
// whole from its own bin.
TEST_F(IntermodulationMenuTest, TheToolbarButtonAsksForTheTonesAndTheReadoutShowsTheProducts)
{
    const double low = 5 * kBin;     // 58.6 Hz
    const double high = 597 * kBin;  // 6996 Hz
    const std::vector<Line> lines = {{low, 0.4},
                                     {high, 0.1},
                                     {high - low, 0.001},
                                     {high + low, 0.001},
                                     {high - 2 * low, 0.0005},
                                     {high + 2 * low, 0.0005}};
    // The products' power over the tones' power.
    double tones = 0.0;
    double products = 0.0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        (i < 2 ? tones : products) += lines[i].amplitude * lines[i].amplitude / 2.0;
    const double ratio = products / tones;  // 1.47e-5: 0.3835 % = -48.33 dB

    m_app->OnFileNew();
    wxTheApp->Yield(true);
    CSndView* view = m_frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    auto* window = dynamic_cast<CSndViewWindow*>(view->GetWindow());
    ASSERT_NE(window, nullptr);
    m_engine.StopInput();
    m_engine.SetInputDevice(CSoundIn::kInputSimulated, LinesInput(lines));
    m_engine.m_nInputMode = CSoundIn::kInputSimulated;
    m_engine.m_nSampleRate = kRate;
    ASSERT_TRUE(m_engine.SetFftSize(kFftSize));
    m_engine.m_nWindowType = kFftWindowHanning;
    g_bDisplayRestart = 1;
    m_engine.m_bProcessingEnabled.store(1);
    view->OnCommand(view_command::kStart);

    // The button asks for the tones and the product orders; the answer is the pair played.
    char lowText[32];
    char highText[32];
    std::snprintf(lowText, sizeof lowText, "%.5f", low);
    std::snprintf(highText, sizeof highText, "%.5f", high);
    {
        testsupport::FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                testsupport::SetEditText(dialog, CImdSettingsDlg::kIdFrequency1, lowText);
                testsupport::SetEditText(dialog, CImdSettingsDlg::kIdFrequency2, highText);
                for (int order = 0; order < 4; ++order)
                {
                    auto* check =
                        dynamic_cast<wxCheckBox*>(dialog.FindWindow(CImdSettingsDlg::kIdOrderFirst + order));
                    ASSERT_NE(check, nullptr) << order;
                    check->SetValue(order < 2);  // "Order #2" and "Order #3"
                }
            });
        ASSERT_TRUE(ClickToolbarButton(view_command::kIntermodulation));
        EXPECT_EQ(answer.m_shown, 1);
    }
    EXPECT_EQ(view->GetSettings()->m_bIntermodulation, 1);
    EXPECT_EQ(view->GetSettings()->m_dImFrequency2, high);

    // The readout's second line reads the intermodulation; THD+N makes way for it.
    CMeasurementsDlg* readout = window->GetReadoutWindow(0);
    ASSERT_NE(readout, nullptr);
    const auto text = [&](int id) { return readout->GetControlText(id).utf8_string(); };
    ASSERT_TRUE(PumpUntil([&] { return text(CReadoutTexts::kSecondLineLabel) == "IMD"; }, 10000))
        << text(CReadoutTexts::kSecondLineLabel);
    Pump(1000);
    double percent = 0.0;
    double decibels = 0.0;
    ASSERT_EQ(std::sscanf(text(CReadoutTexts::kSecondLineValue).c_str(), "%lf%%=%lfdB", &percent, &decibels),
              2)
        << text(CReadoutTexts::kSecondLineValue);
    EXPECT_NEAR(percent, 100.0 * std::sqrt(ratio), 0.002);
    EXPECT_NEAR(decibels, 10.0 * std::log10(ratio), 0.05);
    EXPECT_EQ(text(CReadoutTexts::kFirstLineLabel), "");
    EXPECT_EQ(text(CReadoutTexts::kFirstLineValue), "");

    // "Distortion" takes over: THD+N and THD come back, the IMD line goes.
    ASSERT_TRUE(ClickToolbarButton(view_command::kDistortion));
    EXPECT_EQ(view->GetSettings()->m_bIntermodulation, 0);
    EXPECT_TRUE(PumpUntil([&] { return text(CReadoutTexts::kSecondLineLabel) == "THD"; }, 10000))
        << text(CReadoutTexts::kSecondLineLabel);
    EXPECT_EQ(text(CReadoutTexts::kFirstLineLabel), "THD+N");
    m_engine.StopInput();
}

}  // namespace
