// The directivity dialogs shown for real: each is wide enough for a window manager's title bar to
// show its whole title, and the plot settings take their frequency through OK.
#include "tests/support/ModalSteps.h"
#include "tests/view/ui/DialogTestFixture.h"
#include "view/ui/PolarDlgs.h"

#include <gtest/gtest.h>
#include <wx/font.h>

namespace
{

using testsupport::Press;
using testsupport::RunModalSteps;

class PolarDlgsTest : public viewtest::DialogTestFixture
{
protected:
    PolarDlgsTest() : DialogTestFixture("polar-dialog") {}

    // The width a title bar needs for the whole title, as openbox lays it out: the title in bold,
    // beside the window icon and the iconify, maximise and close buttons, each a square as high as
    // the text and 2 pixels above and below it, with 3 pixels between the items and at both ends,
    // and the frame's border of 1 pixel on each side.
    static int TitleBarWidth(wxDialog& dialog)
    {
        const wxFont bold = dialog.GetFont().Bold();
        int width = 0;
        int height = 0;
        dialog.GetTextExtent(dialog.GetTitle(), &width, &height, nullptr, nullptr, &bold);
        return width + 4 * (height + 4) + 6 * 3 + 2 * 1;
    }
};

TEST_F(PolarDlgsTest, DirectivityPlotSettingsShowTheirWholeTitle)
{
    CDirectivityPlotSettingsDlg dialog(m_frame, 1000.0, true);
    EXPECT_EQ(dialog.GetTitle(), "Directivity plot settings");
    int width = 0;
    const int result =
        RunModalSteps(dialog, {[] { testsupport::LetPaint(); },
                               [&]
                               {
                                   width = dialog.GetSize().x;
                                   Picture(dialog, "plot-settings");
                                   Edit(dialog, CDirectivityPlotSettingsDlg::kFrequency, "1040");
                                   Press(dialog, wxID_OK);
                               }});
    EXPECT_EQ(result, wxID_OK);
    EXPECT_GE(width, TitleBarWidth(dialog)) << "the title bar cuts the title";
    EXPECT_DOUBLE_EQ(dialog.GetFrequency(), 1040.0);
    EXPECT_TRUE(dialog.IsPolarPlotEnabled());
}

TEST_F(PolarDlgsTest, PolarSweepSettingsShowTheirWholeTitle)
{
    CPolarSweepSettingsDlg dialog(m_frame, PolarSweepSettingsValues{});
    EXPECT_EQ(dialog.GetTitle(), "Polar sweep settings");
    int width = 0;
    const int result = RunModalSteps(dialog, {[] { testsupport::LetPaint(); },
                                              [&]
                                              {
                                                  width = dialog.GetSize().x;
                                                  Picture(dialog, "sweep-settings");
                                                  Press(dialog, wxID_CANCEL);
                                              }});
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_GE(width, TitleBarWidth(dialog)) << "the title bar cuts the title";
}

}  // namespace
