// A measurement window measuring live through the device under test: the generator's sine comes
// back on input 1 and, through a gain the test turns while the window measures, on input 2; the
// window's engine publishes the levels the device gives.
#include "tests/support/LiveMeasurementFixture.h"

#include "app/MainFrame.h"
#include "dsp/FftWindow.h"
#include "view/SndView.h"
#include "view/ui/MeasurementsDlg.h"
#include "view/ui/SndViewWindow.h"

#include <gtest/gtest.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace
{

class LiveMeasurementTest : public testsupport::LiveMeasurementFixture
{
protected:
    // The level difference in dB of input 2 against input 1 once it has settled near `expected`.
    double SettledDifference(double expected)
    {
        double difference = 0.0;
        PumpUntil(
            [&]
            {
                const double a = m_engine.GetPublishedBlockStatistics(0).meanSquare;
                const double b = m_engine.GetPublishedBlockStatistics(1).meanSquare;
                difference = a > 0.0 && b > 0.0 ? 10.0 * std::log10(b / a) : -999.0;
                return std::fabs(difference - expected) < 0.05;
            },
            5000);
        return difference;
    }
};

TEST_F(LiveMeasurementTest, TheWindowMeasuresTheGeneratorThroughTheDevice)
{
    auto angle = std::make_shared<testsupport::ChangeableGain>();
    angle->SetDb(-6.0);
    m_dut->SetInput(1, testsupport::FromInput(0), testsupport::GainStage(angle));
    CSndView* view = StartLiveWindow();
    ASSERT_NE(view, nullptr);
    PlaySine(1000.0, 0.5);

    // The sine at its level with the fresh matrix's -3 dB switch: mean square A^2 / 2.
    ASSERT_TRUE(PumpUntil([&] { return m_engine.GetPublishedBlockStatistics(0).meanSquare > 1e-3; }, 5000));
    const double amplitude = 0.5 * std::pow(10.0, -3.0 / 20.0);
    EXPECT_NEAR(10.0 * std::log10(m_engine.GetPublishedBlockStatistics(0).meanSquare),
                20.0 * std::log10(amplitude / std::sqrt(2.0)), 0.1);
    EXPECT_NEAR(SettledDifference(-6.0), -6.0, 0.05);
    // The turntable turns while the window measures.
    angle->SetDb(-20.0);
    EXPECT_NEAR(SettledDifference(-20.0), -20.0, 0.05);
    EXPECT_GT(m_input->DeliveredFrames(), 0);
}

// Another program sets the generator's level over the window's socket: the generator plays that
// level as its peak, whatever attenuator switches it had in (a fresh generator's -3 dB switch, a
// user's -1, -3 and -10 dB), and a silenced output sounds again.
TEST_F(LiveMeasurementTest, ARemoteLevelIsTheLevelTheGeneratorPlays)
{
    const auto output = std::make_shared<testsupport::PeakWatch>();
    m_dut->SetInput(0, testsupport::FromOutput(0), testsupport::PeakStage(output));
    CSndView* view = StartLiveWindow(1);
    ASSERT_NE(view, nullptr);
    PlaySine(1000.0, 0.5);
    // The generator program runs already, as a driving program finds it: the window answers at once.
    view->EnsureGeneratorProgram(1);
    CGenerator& generator = *m_engine.GetGenerator(0);
    ASSERT_EQ(generator.m_settings.m_attenuator[2], 1) << "the fresh generator this test starts from";
    const auto playedDb = [&]
    {
        Pump(400);
        output->Reset();
        Pump(400);
        return output->Db();
    };
    EXPECT_NEAR(playedDb(), 20.0 * std::log10(0.5) - 3.0, 0.05) << "the tone before";

    ASSERT_TRUE(SendRemote(20011, -10.0f));
    EXPECT_NEAR(playedDb(), -10.0, 0.05);
    EXPECT_EQ(generator.m_settings.m_attenuator, (std::array<std::int32_t, kSigGenAttenuatorCount>{}));

    generator.m_settings.m_attenuator = {1, 0, 1, 0, 1, 0, 0};
    generator.ApplySettings();
    ASSERT_TRUE(SendRemote(10004, 1.0f));
    EXPECT_LT(playedDb(), -100.0) << "silenced";
    ASSERT_TRUE(SendRemote(20011, -20.0f));
    EXPECT_NEAR(playedDb(), -20.0, 0.05);
    EXPECT_EQ(generator.m_settings.m_output_on, 1);
}

// Another program switches the window function over the window's socket: the status bar's window
// pane names the new window at once, while the window measures and while it stands still.
TEST_F(LiveMeasurementTest, ARemoteWindowChangeShowsInTheStatusBar)
{
    CSndView* view = StartLiveWindow(1);
    ASSERT_NE(view, nullptr);
    wxStatusBar* bar = m_frame->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    const auto windowPane = [&] { return bar->GetStatusText(5).utf8_string(); };
    ASSERT_EQ(windowPane(), FftWindowName(m_engine.m_nWindowType)) << "the pane before";

    for (int type : {0, 5, 17})
    {
        ASSERT_TRUE(SendRemote(20002, static_cast<float>(type))) << type;
        ASSERT_EQ(m_engine.m_nWindowType, type);
        EXPECT_TRUE(m_engine.IsRunning()) << type;
        EXPECT_EQ(windowPane(), FftWindowName(type)) << "while measuring";
    }
    ASSERT_TRUE(SendRemote(0, 0.0f));
    ASSERT_FALSE(m_engine.IsRunning());
    ASSERT_TRUE(SendRemote(20002, 3.0f));
    EXPECT_EQ(windowPane(), FftWindowName(3)) << "while stopped";
    // A value out of range changes neither the window nor its pane.
    ASSERT_TRUE(SendRemote(20002, 18.0f));
    EXPECT_EQ(windowPane(), FftWindowName(3));
}

// A stopped measurement holds its last spectrum: the pointer moved over the plot reads the held
// curve, the cursor readout following it to each frequency it stops at.
TEST_F(LiveMeasurementTest, TheCursorReadoutFollowsThePointerOverAStoppedSpectrum)
{
    CSndView* view = StartLiveWindow(1);
    ASSERT_NE(view, nullptr);
    PlaySine(1000.0, 0.5);
    CSndViewWindow* window = m_frame->GetActiveViewWindow();
    ASSERT_NE(window, nullptr);
    const CMeasurementsDlg* readout = window->GetReadoutWindow(0);
    ASSERT_NE(readout, nullptr);
    using R = CReadoutTexts;
    const auto cursorText = [&] { return readout->GetControlText(R::kCursorPosition).utf8_string(); };
    // The readout's frequency in Hz ("997.5Hz"), -1 for anything else.
    const auto cursorHz = [&]
    {
        const std::string text = cursorText();
        return text.size() > 2 && text.substr(text.size() - 2) == "Hz" &&
                       std::isdigit(static_cast<unsigned char>(text[0]))
                   ? std::stod(text)
                   : -1.0;
    };
    const std::int64_t before = m_engine.m_nAnalysisCounter.load();
    ASSERT_TRUE(PumpUntil([&] { return m_engine.m_nAnalysisCounter.load() > before + 2; }, 5000));

    // The user presses Stop: the input rests, the window shows the last spectrum it drew.
    RunCommand(view_command::kStop);
    ASSERT_TRUE(PumpUntil([&] { return !m_engine.IsRunning(); }, 5000));
    Pump(300);
    ASSERT_FALSE(m_engine.IsRunning());

    m_frame->Raise();
    Pump(100);
    CPlot& plot = view->GetPlot();
    const int y = (plot.m_nPlotTop + plot.m_nPlotBottom) / 2;
    wxUIActionSimulator mouse;
    for (double frequency : {200.0, 2500.0, 400.0})
    {
        SCOPED_TRACE(frequency);
        PlotPoint point;
        plot.ValueToPixel(&point, frequency, plot.m_viewRange.m_dYMin);
        ASSERT_GT(point.x, plot.m_nPlotLeft);
        ASSERT_LT(point.x, plot.m_nPlotRight);
        const wxPoint screen = window->ClientToScreen(wxPoint(point.x, y));
        ASSERT_EQ(wxFindWindowAtPoint(screen), window) << "another window lies over the plot there";
        mouse.MouseMove(screen);
        // The frequencies one pixel spans there.
        float left = 0.0f;
        float right = 0.0f;
        plot.PixelToValue(PlotPoint{point.x - 1, y}, &left, nullptr);
        plot.PixelToValue(PlotPoint{point.x + 1, y}, &right, nullptr);
        const double pixel = std::max(1.0, 0.5 * std::fabs(static_cast<double>(right) - left));
        EXPECT_TRUE(PumpUntil([&] { return std::fabs(cursorHz() - frequency) <= 2.0 * pixel; }, 3000))
            << cursorText() << " with the pointer at " << frequency << " Hz";
    }
    EXPECT_FALSE(m_engine.IsRunning());
}

}  // namespace
