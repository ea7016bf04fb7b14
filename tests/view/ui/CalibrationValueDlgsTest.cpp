// The small calibration entries shown for real and answered through their controls: "Tracking
// level" as the window's command fills it (a value above its range is refused and the dialog stays
// open), the two-value dialog with its two ranges, and the quick calibration's reference level.
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/ScreenCapture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/WxEnvironment.h"
#include "tests/view/ui/DialogTestFixture.h"
#include "view/ui/CalibrationValueDlgs.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{

using testsupport::Press;
using testsupport::RunModalSteps;

// Shows three small modal dialogs on a real display and checks how their entries travel from
// members to controls and back. Each test fills the dialog's public members first, then hands the
// dialog and a list of steps to RunModalSteps, which runs the steps while the dialog is modal. The
// steps type into the controls and press OK, and the test reads the accepted values from the same
// members afterwards. The fixture answers message boxes with OK and keeps their texts in m_boxes,
// so a refused entry can be checked without blocking the test.
class CalibrationValueDlgsTest : public viewtest::DialogTestFixture
{
protected:
    CalibrationValueDlgsTest() : DialogTestFixture("calibration-dialog") {}
};

TEST_F(CalibrationValueDlgsTest, TrackingLevelRefusesAValueOutsideItsRange)
{
    CTrackingLevelCalibrationDlg dialog(m_frame);
    dialog.m_strTitle = "Tracking level";
    // The row holds label, unit, start value, lower limit and upper limit. The lower limit of 1e-9
    // keeps zero out of the range.
    dialog.m_row = {"Level", "mV", 500.0, 1e-9, 10000.0};
    std::size_t ran = 0;
    const int result = RunModalSteps(
        dialog,
        {[] { testsupport::LetPaint(); },
         [&]
         {
             EXPECT_EQ(dialog.GetTitle(), "Tracking level");
             EXPECT_EQ(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CTrackingLevelCalibrationDlg::kIdValue))
                           ->GetValue(),
                       "500");
             EXPECT_EQ(dialog.FindWindow(CTrackingLevelCalibrationDlg::kIdUnit)->GetLabel(), "mV");
             EXPECT_FALSE(dialog.FindWindow(CTrackingLevelCalibrationDlg::kIdHidden)->IsShown());
             Picture(dialog, "tracking-level");
             // 20000 is above the upper limit of 10000, so this OK must be refused and the modal
             // loop must go on to the next step.
             Edit(dialog, CTrackingLevelCalibrationDlg::kIdValue, "20000");
             Press(dialog, wxID_OK);
         },
         [&]
         {
             EXPECT_TRUE(dialog.IsModal());
             Edit(dialog, CTrackingLevelCalibrationDlg::kIdValue, "250");
             Press(dialog, wxID_OK);
         }},
        &ran);
    EXPECT_EQ(result, wxID_OK);
    // The third step can only run if the refused OK left the dialog open.
    EXPECT_EQ(ran, 3u);
    // One box means 20000 was refused and 250 was not. The assertion is fatal because the next
    // line reads the first element.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find("Level"), std::string::npos) << m_boxes[0];
    EXPECT_EQ(dialog.m_row.value, 250.0);
}

TEST_F(CalibrationValueDlgsTest, TwoValuesEachWithinItsRange)
{
    CTwoValueDlg dialog(m_frame);
    dialog.m_strTitle = "Scale";
    dialog.m_rows[0] = {"Offset", "dB", 0.0, -200.0, 200.0};
    // The factor has an empty unit and must be positive, while the offset above may be negative.
    dialog.m_rows[1] = {"Factor", "", 1.0, 1e-6, 1e6};
    std::size_t ran = 0;
    const int result = RunModalSteps(dialog,
                                     {[] { testsupport::LetPaint(); },
                                      [&]
                                      {
                                          Edit(dialog, CTwoValueDlg::kIdFirstValue, "-6");
                                          // Only this entry is out of range: -6 lies within -200
                                          // to 200, but -1 is below 1e-6.
                                          Edit(dialog, CTwoValueDlg::kIdSecondValue, "-1");
                                          Picture(dialog, "two-values");
                                          Press(dialog, wxID_OK);
                                      },
                                      [&]
                                      {
                                          // The factor below its range kept the dialog open.
                                          EXPECT_TRUE(dialog.IsModal());
                                          // The first field is not typed again, so the -6 checked
                                          // at the end also shows that the refused OK kept it.
                                          Edit(dialog, CTwoValueDlg::kIdSecondValue, "2.5");
                                          Press(dialog, wxID_OK);
                                      }},
                                     &ran);
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(ran, 3u);
    EXPECT_EQ(dialog.m_rows[0].value, -6.0);
    EXPECT_EQ(dialog.m_rows[1].value, 2.5);
}

TEST_F(CalibrationValueDlgsTest, QuickCalibrationTakesTheReferenceLevel)
{
    CQuickCalibrationDlg dialog(m_frame);
    dialog.m_dReferenceLevel = 94.0;
    const int result = RunModalSteps(
        dialog,
        {[] { testsupport::LetPaint(); },
         [&]
         {
             // The new level differs from the 94 set above, so 114 can only come from the control.
             Edit(dialog, CQuickCalibrationDlg::kIdReference, "114");
             dynamic_cast<wxCheckBox*>(dialog.FindWindow(CQuickCalibrationDlg::kIdSave))->SetValue(true);
             Picture(dialog, "quick-calibration");
             Press(dialog, wxID_OK);
         }});
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.m_dReferenceLevel, 114.0);
    EXPECT_EQ(dialog.m_bSave, 1);
    EXPECT_TRUE(m_boxes.empty());
}

}  // namespace
