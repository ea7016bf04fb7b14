// The tracking sweeps' settings dialogs shown for real and answered through their controls: the
// frequency and level sweeps refuse 1001 steps and 5 ms per step and stay open; the level sweep in
// "Volt" keeps the dB and W values as they were; the 2-D sweep takes its eight values.
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/ScreenCapture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/WxEnvironment.h"
#include "tests/view/ui/DialogTestFixture.h"
#include "view/ui/CalibrationValueDlgs.h"
#include "view/ui/SweepResultDlgs.h"
#include "view/ui/SweepSettingsDlgs.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using testsupport::Press;
using testsupport::RunModalSteps;

class SweepSettingsDlgsTest : public viewtest::DialogTestFixture
{
protected:
    SweepSettingsDlgsTest() : DialogTestFixture("sweep-dialog") {}
};

TEST_F(SweepSettingsDlgsTest, FrequencySweepRefusesTooManyStepsAndTooShortSteps)
{
    using D = CFrequencySweepSettingsDlg;
    D dialog(m_frame);
    dialog.m_dStart = 20.0;
    dialog.m_dStop = 20000.0;
    dialog.m_nSteps = 31;
    dialog.m_nDurationMs = 500;
    dialog.m_nUnit = 0;
    dialog.m_dLevelDb = -6.0;
    dialog.m_dLevelVolt = 0.501;
    dialog.m_dLevelWatt = 0.031;
    std::size_t ran = 0;
    const int result = RunModalSteps(
        dialog,
        {[] { testsupport::LetPaint(); },
         [&]
         {
             EXPECT_EQ(EditOf(dialog, D::kIdStart)->GetValue(), "20");
             EXPECT_EQ(EditOf(dialog, D::kIdSteps)->GetValue(), "31");
             EXPECT_TRUE(dynamic_cast<wxRadioButton*>(dialog.FindWindow(D::kIdUnitDb))->GetValue());
             Picture(dialog, "frequency");
             Edit(dialog, D::kIdSteps, "1001");
             Press(dialog, wxID_OK);
         },
         [&]
         {
             EXPECT_TRUE(dialog.IsModal());
             Edit(dialog, D::kIdSteps, "1000");
             Edit(dialog, D::kIdDuration, "5");
             Press(dialog, wxID_OK);
         },
         [&]
         {
             EXPECT_TRUE(dialog.IsModal());
             Edit(dialog, D::kIdDuration, "10");
             // Volts chosen with a level that has no logarithm: refused.
             Choose(dialog, D::kIdUnitVolt);
             Edit(dialog, D::kIdLevelVolt, "0");
             Press(dialog, wxID_OK);
         },
         [&]
         {
             EXPECT_TRUE(dialog.IsModal());
             Edit(dialog, D::kIdLevelVolt, "0.25");
             dynamic_cast<wxCheckBox*>(dialog.FindWindow(D::kIdLogarithmic))->SetValue(false);
             Press(dialog, wxID_OK);
         }},
        &ran);
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(ran, 5u);
    ASSERT_EQ(m_boxes.size(), 3u);
    EXPECT_NE(m_boxes[0].find("1000"), std::string::npos) << m_boxes[0];
    EXPECT_NE(m_boxes[1].find("10"), std::string::npos) << m_boxes[1];
    EXPECT_EQ(dialog.m_nSteps, 1000);
    EXPECT_EQ(dialog.m_nDurationMs, 10);
    EXPECT_EQ(dialog.m_nUnit, 1);
    EXPECT_DOUBLE_EQ(dialog.m_dLevelVolt, 0.25);
    EXPECT_DOUBLE_EQ(dialog.m_dLevelDb, -6.0);
    EXPECT_FALSE(dialog.m_bLogarithmic);
}

TEST_F(SweepSettingsDlgsTest, LevelSweepInVoltKeepsTheDbAndWattValues)
{
    using D = CLevelSweepSettingsDlg;
    D dialog(m_frame);
    dialog.m_nUnit = 0;
    dialog.m_dStartDb = -40.0;
    dialog.m_dStopDb = 0.0;
    dialog.m_dStartVolt = 0.01;
    dialog.m_dStopVolt = 1.0;
    dialog.m_dStartWatt = 0.0000125;
    dialog.m_dStopWatt = 0.125;
    dialog.m_nSteps = 5;
    dialog.m_nDurationMs = 1000;
    dialog.m_dFrequency = 1000.0;
    std::size_t ran = 0;
    const int result = RunModalSteps(dialog,
                                     {[] { testsupport::LetPaint(); },
                                      [&]
                                      {
                                          Picture(dialog, "level");
                                          Edit(dialog, D::kIdSteps, "1001");
                                          Press(dialog, wxID_OK);
                                      },
                                      [&]
                                      {
                                          EXPECT_TRUE(dialog.IsModal());
                                          Edit(dialog, D::kIdSteps, "3");
                                          Edit(dialog, D::kIdDuration, "5");
                                          Press(dialog, wxID_OK);
                                      },
                                      [&]
                                      {
                                          EXPECT_TRUE(dialog.IsModal());
                                          Edit(dialog, D::kIdDuration, "200");
                                          Choose(dialog, D::kIdUnitVolt);
                                          Edit(dialog, D::kIdStartVolt, "0.1");
                                          Edit(dialog, D::kIdStopVolt, "0.5");
                                          Press(dialog, wxID_OK);
                                      }},
                                     &ran);
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(ran, 4u);
    EXPECT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(dialog.m_nUnit, 1);
    EXPECT_DOUBLE_EQ(dialog.m_dStartVolt, 0.1);
    EXPECT_DOUBLE_EQ(dialog.m_dStopVolt, 0.5);
    // The other units' values stay as they were given.
    EXPECT_DOUBLE_EQ(dialog.m_dStartDb, -40.0);
    EXPECT_DOUBLE_EQ(dialog.m_dStopDb, 0.0);
    EXPECT_DOUBLE_EQ(dialog.m_dStartWatt, 0.0000125);
    EXPECT_DOUBLE_EQ(dialog.m_dStopWatt, 0.125);
    EXPECT_EQ(dialog.m_nSteps, 3);
    EXPECT_EQ(dialog.m_nDurationMs, 200);
}

TEST_F(SweepSettingsDlgsTest, TwoDimensionalSweepTakesItsValuesWithinTheirRanges)
{
    using D = CSweep2DSettingsDlg;
    D dialog(m_frame);
    std::size_t ran = 0;
    const int result =
        RunModalSteps(dialog,
                      {[] { testsupport::LetPaint(); },
                       [&]
                       {
                           EXPECT_EQ(dialog.GetTitle(), "Frequency/Level 2D sweep settings");
                           EXPECT_EQ(dialog.FindWindow(D::kIdDurationLabel)->GetLabel(), "Duration");
                           Picture(dialog, "2d");
                           Edit(dialog, D::kIdLevelSteps, "101");
                           Press(dialog, wxID_OK);
                       },
                       [&]
                       {
                           EXPECT_TRUE(dialog.IsModal());
                           Edit(dialog, D::kIdLevelSteps, "7");
                           Edit(dialog, D::kIdFrequencySteps, "9");
                           Edit(dialog, D::kIdStartLevel, "-60");
                           Edit(dialog, D::kIdDuration, "250");
                           Press(dialog, wxID_OK);
                       }},
                      &ran);
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(ran, 3u);
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(dialog.m_dLevelSteps, 7.0);
    EXPECT_EQ(dialog.m_dFrequencySteps, 9.0);
    EXPECT_EQ(dialog.m_dStartLevel, -60.0);
    EXPECT_EQ(dialog.m_dDurationMs, 250.0);
    EXPECT_EQ(dialog.m_dStopFrequency, 10000.0);
}

TEST_F(SweepSettingsDlgsTest, PlotResultsChoosesTypeUnitsAndScale)
{
    using D = CPlotSweepResultsDlg;
    D dialog(m_frame);
    dialog.m_values.m_nType = CThdResults::kTypeThd;
    dialog.m_values.m_nUnitMode = CDisplayUnitList::kUnitPercent;
    dialog.m_values.m_nOptions = 2 << 1;  // the level sweep's x in watts
    const auto choice = [&](int id) { return dynamic_cast<wxChoice*>(dialog.FindWindow(id)); };
    std::size_t ran = 0;
    const int result = RunModalSteps(
        dialog,
        {[] { testsupport::LetPaint(); },
         [&]
         {
             // The stored choices are selected; the types are listed by name in list order.
             EXPECT_EQ(CThdResults::GetTypeByIndex(choice(D::kIdType)->GetSelection()),
                       CThdResults::kTypeThd);
             EXPECT_EQ(static_cast<int>(choice(D::kIdType)->GetCount()), CThdResults::GetTypeCount());
             EXPECT_EQ(choice(D::kIdUnit)->GetSelection(), 3);
             EXPECT_EQ(choice(D::kIdUnit)->GetString(1), "linear [V]");
             EXPECT_EQ(choice(D::kIdXUnit)->GetStringSelection(), "Watt");
             Picture(dialog, "plot-results");
             choice(D::kIdType)->SetSelection(1);
             choice(D::kIdUnit)->SetSelection(2);
             choice(D::kIdXUnit)->SetSelection(1);
             dynamic_cast<wxCheckBox*>(dialog.FindWindow(D::kIdMeasuredLevel))->SetValue(true);
             Press(dialog, D::kIdScale);
         },
         testsupport::On<CTwoValueDlg>(
             [&](CTwoValueDlg& scale)
             {
                 EXPECT_EQ(
                     dynamic_cast<wxTextCtrl*>(scale.FindWindow(CTwoValueDlg::kIdSecondValue))->GetValue(),
                     "1");
                 dynamic_cast<wxTextCtrl*>(scale.FindWindow(CTwoValueDlg::kIdFirstValue))->ChangeValue("-3");
                 dynamic_cast<wxTextCtrl*>(scale.FindWindow(CTwoValueDlg::kIdSecondValue))->ChangeValue("2");
                 Press(scale, wxID_OK);
             }),
         [&] { Press(dialog, wxID_OK); }},
        &ran);
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(ran, 4u);
    EXPECT_EQ(dialog.m_values.m_nType, CThdResults::GetTypeByIndex(1));
    EXPECT_EQ(dialog.m_values.m_nUnitMode, CDisplayUnitList::kUnitDecibel);
    EXPECT_EQ((dialog.m_values.m_nOptions >> 1) & 0xF, 1);  // Volt
    EXPECT_EQ((dialog.m_values.m_nOptions >> 5) & 0xF, 1);  // measured level
    EXPECT_EQ(dialog.m_values.m_nOptions & 1, 0);           // not the measured frequency
    EXPECT_EQ(dialog.m_values.m_dOffset, -3.0);
    EXPECT_EQ(dialog.m_values.m_dFactor, 2.0);
}

// Answers the file dialogs the test's dialog opens with a path and notes whether each would ask
// before it replaces an existing file; other dialogs show as usual.
class FileDialogAnswer : public wxModalDialogHook
{
public:
    explicit FileDialogAnswer(std::string path) : m_path(std::move(path)) { Register(); }
    ~FileDialogAnswer() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        if (!files)
            return wxID_NONE;
        m_asksBeforeReplacing.push_back(files->HasFdFlag(wxFD_SAVE) &&
                                        files->HasFdFlag(wxFD_OVERWRITE_PROMPT));
        files->SetPath(wxString::FromUTF8(m_path));
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
    std::vector<bool> m_asksBeforeReplacing;

private:
    std::string m_path;
};

// "Select file" of the export is a save dialog that asks before it replaces a file, as every other
// save dialog does.
TEST_F(SweepSettingsDlgsTest, ExportSelectFileAsksBeforeReplacing)
{
    CExportDlg dialog(m_frame);
    dialog.m_values.m_strFileName = "export.txt";
    FileDialogAnswer answer("/tmp/chosen");
    const int result = RunModalSteps(
        dialog, {[&] { Press(dialog, CExportDlg::kIdSelectFile); }, [&] { Press(dialog, wxID_OK); }});
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(answer.m_asksBeforeReplacing, std::vector<bool>{true});
}

}  // namespace
