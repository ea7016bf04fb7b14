/*
 * Drives parameter view windows through their manager with made-up results, then checks titles,
 * positions, painted pixels and the readings kept in the state. The factory hands each window a
 * reference to a state of the manager, so what the setup or an update writes can be read back with
 * GetState. The setup dialog is answered by the static hook CParamView::s_runSetup, whose return
 * value counts as the button pressed. A changed result reaches the windows through UpdateAll, and
 * the painting follows when the pending events run.
 */
#include "view/ui/MeterDlg.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "tests/support/WxEnvironment.h"

namespace
{

class ParamViewWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        m_manager.SetWindowFactory([](CParamViewState& state)
                                   { return std::make_unique<CParamViewHandle>(nullptr, state); });
    }
    void TearDown() override
    {
        // The hook is static and would otherwise still answer in the next test. This runs even
        // when SetUp has skipped the test.
        CParamView::s_runSetup = nullptr;
        m_manager.RemoveAll();
    }

    // The cast holds because the factory in SetUp makes nothing but CParamViewHandle; i counts
    // from 0 in the order the views were added.
    CParamView& View(int i) { return *static_cast<CParamViewHandle*>(m_manager.GetWindow(i))->GetView(); }

    CParamViewManager m_manager;
};

TEST_F(ParamViewWindowTest, ShowsItsParametersSideBySide)
{
    CParamResults results;
    results.m_adThdN[0] = 0.0031;
    results.m_adRms[0] = 0.5;
    // Outside -180 … 180 on purpose: the meter shows it as -200 + 360 = 160.
    results.m_dPhaseDiff = -200.0;
    m_manager.AddParamView();
    m_manager.AddParamView();
    m_manager.AddParamView();
    m_manager.GetState(1).nParameter = 8;
    CParamViewState& phase = m_manager.GetState(2);
    phase.nParameter = 38;
    phase.meter.bBarEnable = 1;
    phase.meter.dScaleMin = -180.0;
    phase.meter.dScaleMax = 180.0;
    phase.meter.dThreshold = 90.0;
    phase.meter.bMarkerEnable = 1;
    phase.meter.dMarkerValue = 0.0;
    phase.meter.crText = 0xFFFFFF;
    m_manager.UpdateAll(results);
    m_manager.ArrangeSideBySide(20, 30);
    wxYield();
    EXPECT_EQ(View(0).GetTitle(), "1:THD+N");
    EXPECT_EQ(View(1).GetPosition().x, 20 + View(0).GetSize().GetWidth());
    EXPECT_EQ(View(2).GetPosition().y, 30);

    const std::filesystem::path pictures = TESSARIN_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(pictures);
    for (int i = 0; i < 3; ++i)
    {
        const wxImage image = View(i).RenderImage();
        ASSERT_TRUE(image.IsOk());
        EXPECT_TRUE(image.SaveFile((pictures / ("paramview-" + std::to_string(i + 1) + ".png")).string(),
                                   wxBITMAP_TYPE_PNG));
    }
    // The phase meter: a bar up to 160° of −180 … 180 (above its threshold, red) on black.
    const wxImage phaseImage = View(2).RenderImage();
    // In a picture 360 pixels wide the bar ends at column 340: the probes at column 336 lie just
    // inside it, the one at column 357 lies beyond it.
    const int barEnd = static_cast<int>((160.0 + 180.0) / 360.0 * phaseImage.GetWidth());
    EXPECT_EQ(phaseImage.GetRed(barEnd - 4, 6), 255);
    EXPECT_EQ(phaseImage.GetGreen(barEnd - 4, 6), 0);
    EXPECT_EQ(phaseImage.GetRed(phaseImage.GetWidth() - 3, phaseImage.GetHeight() / 2 + 10), 0);
}

TEST_F(ParamViewWindowTest, SetupChangesTheParameterAndScale)
{
    m_manager.AddParamView();
    CParamResults results;
    results.m_adRms[1] = 0.25;
    m_manager.UpdateAll(results);
    // Fills in the controls as a user would before pressing OK. Selection 8 becomes nParameter 8;
    // channel index 1 reads m_adRms[1] and appears as 2 in the title.
    CParamView::s_runSetup = [](wxDialog& dialog)
    {
        dynamic_cast<wxChoice*>(dialog.FindWindow(539))->SetSelection(8);
        dynamic_cast<wxChoice*>(dialog.FindWindow(543))->SetSelection(1);
        dynamic_cast<wxRadioButton*>(dialog.FindWindow(778))->SetValue(true);
        dynamic_cast<wxTextCtrl*>(dialog.FindWindow(593))->SetValue("Out");
        return static_cast<int>(wxID_OK);
    };
    ASSERT_TRUE(View(0).RunSetup());
    // A reference, so the checks after the next UpdateAll see the new value text.
    const CParamViewState& state = m_manager.GetState(0);
    EXPECT_EQ(state.nParameter, 8);
    EXPECT_EQ(state.nChannel, 1);
    EXPECT_EQ(state.meter.strLabel, "Out");
    m_manager.UpdateAll(results);
    EXPECT_EQ(state.scale.nScaleMode, ParamScale::kLinear);
    EXPECT_EQ(state.meter.strValueText, "0.2500");
    EXPECT_EQ(View(0).GetTitle(), "2:RMS");

    CParamView::s_runSetup = [](wxDialog&) { return static_cast<int>(wxID_CANCEL); };
    EXPECT_FALSE(View(0).RunSetup());
    EXPECT_EQ(m_manager.GetState(0).nParameter, 8);
}

// A parameter chosen in the setup starts its minimum and maximum readings from its own values: the
// delay shown after the THD+N keeps nothing of the THD+N's figures, though the window was painted
// between the setup and the first reading of the delay.
TEST_F(ParamViewWindowTest, ANewParameterStartsItsOwnMinimumAndMaximum)
{
    m_manager.AddParamView();
    CParamResults results;
    results.m_adThdN[0] = 28.51;  // 29.10 dB
    results.m_dDelay = 0.02133;
    // Runs the pending events, then repaints at once whatever is still invalid.
    const auto paint = [this]
    {
        wxYield();
        View(0).Update();
    };
    m_manager.UpdateAll(results);
    paint();
    const MeterState& meter = m_manager.GetState(0).meter;
    ASSERT_NEAR(meter.dMaximum, 29.10, 0.01);
    ASSERT_NEAR(meter.dMinimum, 29.10, 0.01);

    CParamView::s_runSetup = [](wxDialog& dialog)
    {
        dynamic_cast<wxChoice*>(dialog.FindWindow(539))->SetSelection(15);
        return static_cast<int>(wxID_OK);
    };
    ASSERT_TRUE(View(0).RunSetup());
    paint();
    EXPECT_EQ(meter.strValueText, "   --   ");
    m_manager.UpdateAll(results);
    paint();
    EXPECT_EQ(View(0).GetTitle(), "1:Delay");
    // The maximum is the telling check here: a kept 29.10 would still stand there, while the
    // minimum would fall to 0.02133 either way.
    EXPECT_NEAR(meter.dMinimum, 0.02133, 1e-9);
    EXPECT_NEAR(meter.dMaximum, 0.02133, 1e-9);
}

// Another scale chosen in the setup for the same parameter starts the minimum and maximum readings
// afresh: THD+N read as -39.03 dB and then as 1.1182 % keeps no -39.03 beside the percentage.
TEST_F(ParamViewWindowTest, ANewScaleStartsItsOwnMinimumAndMaximum)
{
    m_manager.AddParamView();
    CParamResults results;
    results.m_adThdN[0] = 0.011182;
    const auto paint = [this]
    {
        wxYield();
        View(0).Update();
    };
    const MeterState& meter = m_manager.GetState(0).meter;
    // The window paints once it shows.
    for (int i = 0; i < 50 && meter.dMinimum > 1e98; ++i)
    {
        // dMinimum stays above 1e98 until a first reading is taken in. The wait gives up after 50
        // rounds, about 1 s of sleep.
        m_manager.UpdateAll(results);
        paint();
        wxMilliSleep(20);
    }
    ASSERT_NEAR(meter.dMinimum, -39.03, 0.01);

    CParamView::s_runSetup = [](wxDialog& dialog)
    {
        dynamic_cast<wxRadioButton*>(dialog.FindWindow(1364))->SetValue(true);
        return static_cast<int>(wxID_OK);
    };
    ASSERT_TRUE(View(0).RunSetup());
    paint();
    m_manager.UpdateAll(results);
    paint();
    EXPECT_EQ(meter.strValueText, "1.1182%");
    // 0.011182 * 100 = 1.1182. Here the minimum is the telling check, since a kept -39.03 would
    // lie below the percentage.
    EXPECT_NEAR(meter.dMinimum, 1.1182, 1e-4);
    EXPECT_NEAR(meter.dMaximum, 1.1182, 1e-4);
}

}  // namespace
