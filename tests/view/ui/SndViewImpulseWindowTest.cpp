// A measurement window under the window toolkit with an impulse response loaded through its menu
// command: every impulse plot drawn, and pictures of the energy-time curve, the Schroeder plot with
// its fitted line and the reverberation time over frequency kept in the test output folder.
#include "display/ui/MsBarChart.h"
#include "engine/SoundIn.h"
#include "platform/image/Image.h"
#include "platform/ui/ScreenCapture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/TempHome.h"
#include "tests/support/WxEnvironment.h"
#include "tests/view/DecayWave.h"
#include "tests/view/ui/LiveView.h"
#include "view/ui/MeasurementsDlg.h"
#include "view/ui/SndViewWindow.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

const bool g_fontsPinned = [] { return setenv("FONTCONFIG_FILE", TESSARIN_FONTCONFIG_FILE, 1) == 0; }();

namespace fs = std::filesystem;

class SndViewImpulseWindowTest : public testsupport::TempHomeTest, public viewtest::LiveViewParts
{
protected:
    void SetUp() override
    {
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        ASSERT_TRUE(OpenLiveView(16384, m_engine.m_nWindowType));
        m_engine.m_bProcessingEnabled.store(1);
    }
    void TearDown() override
    {
        CSndViewWindow::s_strImpulseFileAnswer.clear();
        CloseLiveView();
    }

    std::string DecayWave(double decayTime, int rate, double seconds)
    {
        const std::string path = (m_home.Root() / "room.wav").string();
        EXPECT_TRUE(viewtest::WriteDecayWave(path, decayTime, rate, seconds, 2e-4));
        return path;
    }

    fs::path Output(const std::string& name) const
    {
        const fs::path folder = TESSARIN_TEST_OUTPUT_DIR;
        fs::create_directories(folder);
        return folder / name;
    }
};

TEST_F(SndViewImpulseWindowTest, LoadsAFileAndDrawsEveryImpulsePlot)
{
    CSndViewWindow::s_strImpulseFileAnswer = DecayWave(0.8, 48000, 2.0);
    ASSERT_TRUE(View().OnCommand(view_command::kLoadImpulse));
    ASSERT_TRUE(View().GetImpulse().IsHeld());
    EXPECT_EQ(View().GetViewMode(), 256);
    struct Plot
    {
        int command;
        int mode;
        const char* picture;
    };
    const Plot plots[] = {
        {view_command::kPlotImpulse, 256, "impulse-plot.png"},
        {view_command::kPlotFreqResponse, 257, "impulse-frequency-response.png"},
        {view_command::kPlotPhaseResponse, 258, "impulse-phase.png"},
        {view_command::kPlotEnergyTime, 259, "impulse-etc.png"},
        {view_command::kPlotEnergyDecay, 260, "impulse-schroeder.png"},
        {view_command::kPlotStepResponse, 261, "impulse-step.png"},
        {view_command::kPlotReverbVsFrequency, 262, "impulse-rt-vs-frequency.png"},
        {view_command::kPlotGroupDelay, 263, "impulse-group-delay.png"},
    };
    for (const Plot& p : plots)
    {
        SCOPED_TRACE(p.picture);
        if (View().GetViewMode() != p.mode)
            View().OnCommand(p.command);
        ASSERT_EQ(View().GetViewMode(), p.mode);
        View().OnCommand(view_command::kYAutoScale);
        // The ranges the impulse report shows these plots in.
        if (p.mode == 259)
            View().RemoteSetYRange(-100.0, 5.0);
        if (p.mode == 260)
            View().RemoteSetYRange(-62.0, 5.0);
        if (p.mode == 262)
        {
            const CRoomAcousticResults& r = View().GetRoomAcousticResults(0);
            float longest = 0.0f;
            for (int b = 0; b < r.m_thirdLastBand; ++b)
                longest = std::max(longest, r.m_thirdDecayTimes[static_cast<std::size_t>(b)]);
            ASSERT_GT(longest, 0.0f);
            View().RemoteSetYRange(0.0, 1.05 * longest);
        }
        wxTheApp->Yield(true);
        m_window->Refresh();
        wxTheApp->Yield(true);
        EXPECT_GT(View().GetPlot().m_dataRange.m_nPoints, 0);
        const fs::path path = Output(p.picture);
        fs::remove(path);
        ASSERT_TRUE(m_window->SavePlotPicture(path.string()));
        const wxImage image = platform::LoadImage(path);
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.GetWidth(), CSndView::kExportWidth);
    }
    // The figures of the loaded response: a decay time near the one written.
    const CRoomAcousticResults& r = View().GetRoomAcousticResults(0);
    EXPECT_NEAR(r.m_decayTime, 0.8, 0.04);
    EXPECT_GT(r.m_thirdLastBand, 10);
    // Only the load's information box.
    ASSERT_EQ(m_frameServices.messages.size(), 1u);
    EXPECT_NE(m_frameServices.messages[0].find("Fs=48000Hz 1 ch"), std::string::npos);
}

// A shorter response loaded after a longer one: every time plot spans the new response's length, the
// energy decay too, which was last shown with the longer response.
TEST_F(SndViewImpulseWindowTest, AShorterResponseLoadedAfterALongerOneSpansItsOwnLength)
{
    const auto draw = [this]
    {
        wxTheApp->Yield(true);
        m_window->Refresh();
        wxTheApp->Yield(true);
    };
    CSndViewWindow::s_strImpulseFileAnswer = DecayWave(0.6, 48000, 1.5);
    ASSERT_TRUE(View().OnCommand(view_command::kLoadImpulse));
    ASSERT_EQ(View().GetImpulse().m_nFrames, 72000);
    ASSERT_TRUE(View().OnCommand(view_command::kPlotEnergyDecay));
    ASSERT_EQ(View().GetViewMode(), 260);
    draw();
    EXPECT_NEAR(View().GetPlot().m_viewRange.m_dXMax, 1500.0, 0.1);

    CSndViewWindow::s_strImpulseFileAnswer = DecayWave(0.1, 48000, 0.4);
    ASSERT_TRUE(View().OnCommand(view_command::kLoadImpulse));
    ASSERT_EQ(View().GetImpulse().m_nFrames, 19200);
    ASSERT_EQ(View().GetViewMode(), 256);
    draw();
    EXPECT_NEAR(View().GetPlot().m_viewRange.m_dXMin, 0.0, 1e-9);
    EXPECT_NEAR(View().GetPlot().m_viewRange.m_dXMax, 400.0, 0.1);
    for (const int command : {view_command::kPlotEnergyDecay, view_command::kPlotEnergyTime,
                              view_command::kPlotStepResponse, view_command::kPlotEnergyDecay})
    {
        SCOPED_TRACE(command);
        ASSERT_TRUE(View().OnCommand(command));
        draw();
        EXPECT_NEAR(View().GetPlot().m_dataRange.m_dXMax, 400.0, 0.1);
        EXPECT_NEAR(View().GetPlot().m_viewRange.m_dXMin, 0.0, 1e-9);
        EXPECT_NEAR(View().GetPlot().m_viewRange.m_dXMax, 400.0, 0.1);
    }
}

// "Unload" takes the response's figures out of the readout windows along with the response: the
// peak that the frequency response showed reads "no value" over the empty plot.
TEST_F(SndViewImpulseWindowTest, UnloadLeavesNoFiguresOfTheResponseInTheReadouts)
{
    CSndViewWindow::s_strImpulseFileAnswer = DecayWave(0.8, 48000, 1.0);
    ASSERT_TRUE(View().OnCommand(view_command::kLoadImpulse));
    ASSERT_TRUE(View().OnCommand(view_command::kPlotFreqResponse));
    ASSERT_EQ(View().GetViewMode(), 257);
    const auto peakShown = [&]
    {
        m_window->Refresh();
        wxTheApp->Yield(true);
        View().UpdateReadouts();
        wxTheApp->Yield(true);
        return m_window->GetReadoutWindow(0)->GetControlText(CReadoutTexts::kPeakValue).utf8_string();
    };
    const std::string loaded = peakShown();
    EXPECT_NE(loaded.find("dB"), std::string::npos) << loaded;

    ASSERT_TRUE(View().OnCommand(view_command::kUnloadImpulse));
    EXPECT_FALSE(View().GetImpulse().IsHeld());
    EXPECT_EQ(View().GetReadoutTexts(0).Text(CReadoutTexts::kPeakValue), "no value");
    EXPECT_EQ(peakShown(), "no value");
}

// "Energy decay" (and "Measure the reverberation time with MLS", the same switch) runs the decay
// analysis of the engine's impulse variant (analyser mode 36) on the response the window holds: the
// window shows the octave bands' decay times as millisecond bars, near the room's own; chosen again,
// it returns to the spectrum and the bars go.
TEST_F(SndViewImpulseWindowTest, EnergyDecayShowsTheBandsAsMillisecondBars)
{
    CSndViewWindow::s_strImpulseFileAnswer = DecayWave(0.6, 48000, 1.5);
    ASSERT_TRUE(View().OnCommand(view_command::kLoadImpulse));
    ASSERT_TRUE(View().GetImpulse().IsHeld());
    EXPECT_FALSE(View().IsCommandChecked(view_command::kEnergyDecay));
    EXPECT_FALSE(View().IsCommandChecked(view_command::kReverbTimeMls));
    ASSERT_TRUE(View().OnCommand(view_command::kEnergyDecay));
    ASSERT_EQ(View().GetViewMode(), 36);
    EXPECT_TRUE(m_engine.m_bMlsMode);
    EXPECT_TRUE(View().IsCommandChecked(view_command::kEnergyDecay));
    EXPECT_TRUE(View().IsCommandChecked(view_command::kReverbTimeMls));
    EXPECT_EQ(m_engine.GetState(), CSoundIn::kStateRunning);
    // The analysis runs beside the refreshes: the bars come with the first refresh after it.
    for (int refresh = 0; refresh < 10 && !m_window->GetReverbBars(); ++refresh)
        ASSERT_TRUE(WaitForRefreshes(1));
    CMsBarChart* bars = m_window->GetReverbBars();
    ASSERT_NE(bars, nullptr);
    EXPECT_TRUE(bars->IsShown());
    ASSERT_EQ(bars->m_values.size(), 8u);
    ASSERT_EQ(bars->m_names.size(), 8u);
    EXPECT_EQ(bars->m_names[4], "1k");
    // The octaves from 250 Hz to 4 kHz decay as the room does (600 ms), within what the band
    // filters and the noise allow.
    for (std::size_t band = 2; band <= 6; ++band)
        EXPECT_NEAR(bars->m_values[band], 600, 60) << bars->m_names[band];
    EXPECT_GE(bars->m_nScaleMax, *std::max_element(bars->m_values.begin(), bars->m_values.end()));

    // The picture: blue bars of the times on the chart's green.
    testsupport::LetPaint();
    const wxImage picture = platform::ui::CaptureScreen(bars->GetScreenRect());
    ASSERT_TRUE(picture.IsOk());
    picture.SaveFile(Output("reverb-bars.png").string(), wxBITMAP_TYPE_PNG);
    // The 1 kHz bar's height on the screen against the chart's scale.
    const int x =
        bars->m_nLeftMargin +
        static_cast<int>((4 + 0.5) * (bars->GetClientSize().x - bars->m_nLeftMargin - bars->m_nRightMargin) /
                         8.0);
    int top = -1;
    for (int y = 0; y < picture.GetHeight() && top < 0; ++y)
        if (picture.GetBlue(x, y) > 200 && picture.GetRed(x, y) < 60)
            top = y;
    ASSERT_GE(top, 0) << "no bar at 1 kHz";
    const int baseline = bars->GetClientSize().y - bars->m_nBottomMargin;
    const double inner = bars->GetClientSize().y - bars->m_nTopMargin - bars->m_nBottomMargin;
    EXPECT_NEAR((baseline - top) * bars->m_nScaleMax / inner, bars->m_values[4], 0.05 * bars->m_nScaleMax);

    // Chosen again (here through its other item): the spectrum, without the bars.
    ASSERT_TRUE(View().OnCommand(view_command::kReverbTimeMls));
    EXPECT_EQ(View().GetViewMode(), 0);
    EXPECT_FALSE(View().IsCommandChecked(view_command::kEnergyDecay));
    View().UpdateReadouts();
    EXPECT_FALSE(bars->IsShown());
    View().OnCommand(view_command::kStop);
}

// "3D viewer" in an impulse plot shows the response's cumulative decay in the plot itself; the
// arrow keys pressed on the window turn it.
TEST_F(SndViewImpulseWindowTest, The3DViewOfTheImpulseTurnsWithTheArrowKeys)
{
    CSndViewWindow::s_strImpulseFileAnswer = DecayWave(0.8, 48000, 1.5);
    ASSERT_TRUE(View().OnCommand(view_command::kLoadImpulse));
    ASSERT_EQ(View().GetViewMode(), 256);
    EXPECT_FALSE(View().IsCommandChecked(view_command::k3dViewer));
    ASSERT_TRUE(View().OnCommand(view_command::k3dViewer));
    EXPECT_TRUE(View().IsImpulse3DViewShown());
    EXPECT_TRUE(View().IsCommandChecked(view_command::k3dViewer));
    EXPECT_EQ(m_engine.m_b3DWaterfall, 0);
    EXPECT_EQ(m_engine.m_dWaterfallYMin, -90.0);
    EXPECT_EQ(m_engine.m_dWaterfallYMax, 5.0);

    const fs::path first = Output("impulse-3d.png");
    ASSERT_TRUE(m_window->SavePlotPicture(first.string()));
    const wxImage before = platform::LoadImage(first);
    ASSERT_TRUE(before.IsOk());

    // The rows: a 0.8 s room loses 60 dB in 0.8 s; what is left of a row's energy up to the end
    // of the transform follows from that (closed form), 500 Hz to 5 kHz on average.
    const CImpulse3DView& view = View().m_impulse3D;
    ASSERT_EQ(view.GetRows().size(), static_cast<std::size_t>(CImpulse3DView::kRows));
    const double end = 8192.0 / 48000.0;
    const auto remaining = [&](double t)
    { return std::exp(-13.8155 * t / 0.8) - std::exp(-13.8155 * end / 0.8); };
    const auto bandLevel = [&](std::size_t row)
    {
        double sum = 0.0;
        int count = 0;
        for (int i = 0; i < CImpulse3DView::kPoints; ++i)
            if (view.GetFrequencies()[i] >= 500.0f && view.GetFrequencies()[i] <= 5000.0f)
            {
                sum += std::pow(10.0, 0.1 * view.GetRows()[row][i]);
                ++count;
            }
        return 10.0 * std::log10(sum / count);
    };
    for (std::size_t row : {10u, 25u, 39u})
    {
        const double expected = 10.0 * std::log10(remaining(view.GetRowTimes()[row]) / remaining(0.0));
        EXPECT_NEAR(bandLevel(row) - bandLevel(0), expected, 1.5) << "row " << row;
    }

    // Left three times and up once, as a user presses them on the window.
    m_frame->Raise();
    m_window->SetFocus();
    testsupport::LetPaint();
    const double azimuth = view.m_dAzimuth;
    const double elevation = view.m_dElevation;
    wxUIActionSimulator keys;
    for (int press = 0; press < 3; ++press)
    {
        keys.Char(WXK_LEFT);
        testsupport::LetPaint();
    }
    keys.Char(WXK_UP);
    for (int waited = 0; waited < 3000 && view.m_dElevation == elevation; waited += 20)
        testsupport::LetPaint();
    EXPECT_DOUBLE_EQ(view.m_dAzimuth, azimuth - 3 * CImpulse3DView::kTurnStep);
    EXPECT_DOUBLE_EQ(view.m_dElevation, elevation + CImpulse3DView::kTurnStep);
    const fs::path turned = Output("impulse-3d-turned.png");
    ASSERT_TRUE(m_window->SavePlotPicture(turned.string()));
    const wxImage after = platform::LoadImage(turned);
    ASSERT_TRUE(after.IsOk());
    ASSERT_EQ(before.GetSize(), after.GetSize());
    int changed = 0;
    for (int y = 0; y < before.GetHeight(); ++y)
        for (int x = 0; x < before.GetWidth(); ++x)
            if (before.GetRed(x, y) != after.GetRed(x, y) || before.GetBlue(x, y) != after.GetBlue(x, y))
                ++changed;
    EXPECT_GT(changed, before.GetWidth() * before.GetHeight() / 50);

    // "3D viewer" again: the plot is back.
    ASSERT_TRUE(View().OnCommand(view_command::k3dViewer));
    EXPECT_FALSE(View().IsImpulse3DViewShown());
    EXPECT_FALSE(View().IsCommandChecked(view_command::k3dViewer));
}

}  // namespace
