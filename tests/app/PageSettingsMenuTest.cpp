// File > Page Settings of a measurement window as a user meets it: the dialog shows the window's
// annotation switch, text and title; what is typed there names the window and lands on the printed
// page (read back from the PDF), and the switch keeps the annotation off the page.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/cmndata.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <string>

#include "app/MainFrame.h"
#include "display/settings/ViewSettings.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/RunProgram.h"
#include "view/SndView.h"
#include "view/ui/PageSetupDlg.h"
#include "view/ui/SndViewPrintout.h"
#include "view/ui/SndViewWindow.h"

namespace fs = std::filesystem;
using testsupport::ClickButton;
using testsupport::On;

namespace
{

class PageSettingsMenuTest : public testsupport::EngineFrameFixture
{
protected:
    // The window printed to a PDF file, as text in drawing order.
    std::string PrintedText(CSndViewWindow& window, const std::string& name)
    {
        const fs::path pdf = fs::path(TESSARIN_TEST_OUTPUT_DIR) / (name + ".pdf");
        fs::remove(pdf);
        wxPrintData data;
        data.SetPaperId(wxPAPER_A4);
        data.SetOrientation(wxLANDSCAPE);
        EXPECT_TRUE(SetPrintToPdfFile(data, pdf));
        EXPECT_TRUE(window.Print(data, false));
        return testsupport::RunProgram({"pdftotext", "-raw", pdf.string(), "-"});
    }
};

TEST_F(PageSettingsMenuTest, TheDialogsTitleAndAnnotationReachThePrintout)
{
    CSndView* view = NewWindowOnSimulatedInput();
    ASSERT_NE(view, nullptr);
    auto* window = dynamic_cast<CSndViewWindow*>(view->GetWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(m_frame->GetMenuBar()->FindItem(command_id::WxCommandId(view_command::kPageSettings)));

    const std::size_t steps = testsupport::RunWithSteps(
        [&] { RunCommand(view_command::kPageSettings); },
        {On<CPageSetupDlg>(
            [&](CPageSetupDlg& dialog)
            {
                EXPECT_EQ(dialog.GetTitle().utf8_string(), "setup page");
                auto* print =
                    dynamic_cast<wxCheckBox*>(dialog.FindWindow(CPageSetupDlg::kIdPrintAnnotations));
                auto* annotation = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CPageSetupDlg::kIdAnnotation));
                auto* title = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CPageSetupDlg::kIdWindowTitle));
                ASSERT_TRUE(print && annotation && title);
                // The window's own values: annotation on, the default text in two lines.
                EXPECT_TRUE(print->GetValue());
                EXPECT_EQ(annotation->GetValue(), "Tessarin\nPrint annotations");
                // The picture first: its wait for the paint lets the dialog's first transfer
                // run, which would undo what is typed before it.
                testsupport::SavePicture(&dialog, "page-settings.png");
                annotation->SetValue("Room 12 east wall\nmic at 1 m");
                title->SetValue("Bench seven");
                ClickButton(dialog, wxID_OK);
            })});
    EXPECT_EQ(steps, 1u);
    const CViewSettings& settings = *view->GetSettings();
    EXPECT_EQ(settings.m_strWindowTitle, "Bench seven");
    EXPECT_EQ(settings.m_strPrintAnnotation, "Room 12 east wall\r\nmic at 1 m");
    EXPECT_EQ(window->GetParent()->GetParent()->GetLabel(), "Bench seven");

    const std::string page = PrintedText(*window, "page-settings-annotated");
    EXPECT_NE(page.find("Bench seven"), std::string::npos) << page;
    EXPECT_NE(page.find("Room 12 east wall"), std::string::npos) << page;
    EXPECT_NE(page.find("mic at 1 m"), std::string::npos) << page;

    // Unticked: the title stays on the page, the annotation does not.
    testsupport::RunWithSteps(
        [&] { RunCommand(view_command::kPageSettings); },
        {On<CPageSetupDlg>(
            [&](CPageSetupDlg& dialog)
            {
                EXPECT_EQ(
                    dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CPageSetupDlg::kIdAnnotation))->GetValue(),
                    "Room 12 east wall\nmic at 1 m");
                testsupport::Press(dialog, CPageSetupDlg::kIdPrintAnnotations);
                ClickButton(dialog, wxID_OK);
            })});
    EXPECT_EQ(settings.m_bPrintAnnotation, 0);
    const std::string plain = PrintedText(*window, "page-settings-plain");
    EXPECT_NE(plain.find("Bench seven"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("Room 12"), std::string::npos) << plain;

    // Cancel changes nothing.
    testsupport::RunWithSteps(
        [&] { RunCommand(view_command::kPageSettings); },
        {On<CPageSetupDlg>(
            [&](CPageSetupDlg& dialog)
            {
                dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CPageSetupDlg::kIdWindowTitle))
                    ->SetValue("Other");
                ClickButton(dialog, wxID_CANCEL);
            })});
    EXPECT_EQ(settings.m_strWindowTitle, "Bench seven");
}

TEST_F(PageSettingsMenuTest, ThePrintedPagesWordsReadAsTheyAreWritten)
{
    // The page maps the plot's 1024 x 512 units onto a rectangle of another shape; its letters
    // must still stand at their own spacing, or a reader sees "w w w .halv ek .ex am ple".
    CSndView* view = NewWindowOnSimulatedInput();
    ASSERT_NE(view, nullptr);
    auto* window = dynamic_cast<CSndViewWindow*>(view->GetWindow());
    ASSERT_NE(window, nullptr);
    view->GetSettings()->m_strWindowTitle = "Bench seven";
    const std::string page = PrintedText(*window, "page-words");
    const char* const words[] = {CSndView::kMakerAddress, "Bench seven", "Tessarin", "Print annotations"};
    for (const char* word : words)
    {
        EXPECT_NE(page.find(word), std::string::npos) << word << " is not on the page:\n" << page;
    }
}

}  // namespace
