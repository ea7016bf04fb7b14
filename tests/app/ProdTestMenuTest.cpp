// The production test's windows as an operator meets them: Plug-Ins > Production test lists the 13
// items with their limit files' presence in colour and stores the operator's choice in the registry
// store; the panel's "Analyzer" asks for the passcode and lets only the exact one through; the
// Pass/Fail window fills itself with its verdict, legible at 800 x 600 and at full screen.
#include "app/MainFrame.h"
#include "applications/LoggerReportCommands.h"
#include "applications/ui/ProdTestDlgs.h"
#include "applications/ui/SndViewMeasurementHost.h"
#include "applications/ui/TrackingSweepCommands.h"
#include "common/ShellHelpers.h"
#include "display/Plot.h"
#include "display/ui/DispPropSheet.h"
#include "display/ui/PlotDlg.h"
#include "engine/Generator.h"
#include "engine/SigGenSettings.h"
#include "engine/SoundIn.h"
#include "platform/Places.h"
#include "platform/Registry.h"
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/ScreenCapture.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ModalSteps.h"
#include "view/ProdTestItems.h"
#include "view/SndView.h"
#include "view/ViewDocument.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::ClickButton;
using testsupport::On;
using testsupport::ReadLines;

namespace
{

// The folder the folder question answers.
std::string g_chosenFolder;

// Drives the real main frame while replacing process-wide hooks: the item table, the folder
// chooser and the message box responder. SetUp keeps what it found in each and TearDown puts it
// back, so a choice stored by one test does not reach the next. Boxes are recorded and answered
// with OK instead of being shown, so a test never waits on one and can check its text afterwards.
class ProdTestMenuTest : public testsupport::MainFrameFixture
{
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        // A skip raised in the base SetUp leaves only that function, so this one has to ask for it
        // and return by itself; otherwise the frame would be created in a test that is not going
        // to run.
        if (IsSkipped())
            return;
        Create();
        // A copy, not a reference: the dialogs write to the shared table when OK is pressed, and
        // TearDown assigns this copy back.
        m_saved = GetProdTestItems();
        m_previousChooser = CProdTestSettingsDlg::s_fnChooseFolder;
        // The lambda holds `this`, so it must not outlive the fixture; TearDown installs the
        // previous responder again before the object goes.
        m_previousResponder = platform::ui::SetMessageBoxResponder(
            [this](const platform::ui::MessageBoxRequest& request)
            {
                m_boxes.push_back(request);
                return wxID_OK;
            });
    }
    void TearDown() override
    {
        // Emptied rather than restored from a saved value, because a test may have left it
        // pointing to a script in its own home folder.
        g_strOpenProgram.clear();
        platform::ui::SetMessageBoxResponder(m_previousResponder);
        CProdTestSettingsDlg::s_fnChooseFolder = m_previousChooser;
        GetProdTestItems() = m_saved;
        MainFrameFixture::TearDown();
    }
    // Sends the menu event directly to the frame, which handles it before ProcessWindowEvent
    // returns. For a command that opens a modal dialog this means the call comes back only when
    // the dialog has closed, so such calls are wrapped in RunWithSteps.
    void RunMenu(int id)
    {
        wxCommandEvent event(wxEVT_MENU, command_id::WxCommandId(id));
        ASSERT_TRUE(m_frame->ProcessWindowEvent(event)) << id;
    }

    CProdTestItems m_saved;
    // A plain function pointer, so a replacement lambda cannot capture anything. That is why the
    // tests pass the folder through the file-level g_chosenFolder.
    std::string (*m_previousChooser)(wxWindow*) = nullptr;
    platform::ui::MessageBoxResponder m_previousResponder;
    // Grows over the whole test. Steps that count boxes clear it first, or clear it after
    // checking, so that a size of 1 means one box from that step alone.
    std::vector<platform::ui::MessageBoxRequest> m_boxes;
};

// The mean colour of a rectangle of a picture, and how many of its pixels are nearly black.
struct PatchStats
{
    // Channel means in the range 0 to 255; `dark` is a count of pixels, not a share, so its
    // threshold has to grow with the area measured.
    double red = 0, green = 0, blue = 0;
    int dark = 0;
};
// The area must lie inside the image and hold at least one pixel, since the sums are divided by
// the pixel count.
PatchStats Patch(const wxImage& image, const wxRect& area)
{
    PatchStats stats;
    int count = 0;
    // GetBottom and GetRight name the last row and column inside the rectangle, hence `<=`.
    // wxRect(4, 4, 30, 30) covers 4 to 33 in both directions, which is 900 pixels.
    for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
        for (int x = area.GetLeft(); x <= area.GetRight(); ++x)
        {
            const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
            stats.red += r;
            stats.green += g;
            stats.blue += b;
            // All three channels must be low. A pure red or pure green background has one channel
            // at 255 and therefore never counts as dark.
            stats.dark += (r < 60 && g < 60 && b < 60) ? 1 : 0;
            ++count;
        }
    stats.red /= count;
    stats.green /= count;
    stats.blue /= count;
    return stats;
}

// The first and last row above `height` that hold black letter pixels.
std::pair<int, int> LetterRows(const wxImage& image, int height)
{
    // Both stay at -1 when no dark pixel is found, which the caller tests before it uses the rows.
    int first = -1, last = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) < 60 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60)
            {
                // Set once, by the topmost row with a dark pixel, while `last` moves down with
                // each further one. Dark pixels in rows 200 and 340 with gaps between them still
                // give {200, 340}.
                if (first < 0)
                    first = y;
                last = y;
                // One dark pixel settles the row; the break leaves only the loop over x, and the
                // scan goes on with the next row.
                break;
            }
    return {first, last};
}

// Walks through the settings dialog twice: first browse, plot, zoom and OK, then browse and
// Cancel. The modal windows nest, so the steps nest too: the plot window and its zoom sheets are
// handled inside the step that handles the settings dialog.
TEST_F(ProdTestMenuTest, SettingsFromThePlugInsMenuShowTheItemsAndStoreTheChoice)
{
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const int pluginMenu = bar->FindMenu("Plug-Ins");
    ASSERT_NE(pluginMenu, wxNOT_FOUND);
    const int item = bar->GetMenu(static_cast<size_t>(pluginMenu))->FindItem("Production test");
    // The number is the program's own command id; WxCommandId translates it to the id the menu
    // carries, and RunMenu applies the same translation.
    ASSERT_EQ(item, command_id::WxCommandId(32989)) << "the item is in the Plug-Ins menu";
    EXPECT_TRUE(bar->IsEnabled(item));

    // Two of the limit files exist in the folder the operator chooses.
    const fs::path limits = m_home.Root() / "line 7";
    fs::create_directories(limits);
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the dialog looks for it. The two points are also what the plot below must show.
    std::ofstream(limits / "THD.lim") << "20 1\n20000 1\n";
    std::ofstream(limits / "polarity.lim") << "1\n";
    g_chosenFolder = limits.string();
    CProdTestSettingsDlg::s_fnChooseFolder = [](wxWindow*) { return g_chosenFolder; };

    // RunWithSteps performs the action and hands each modal window that opens to the next step;
    // its result is the number of steps that ran. Checking that number later catches a dialog that
    // never opened, in which case none of the checks inside the step would have been made.
    const std::size_t steps = testsupport::RunWithSteps(
        [&] { RunMenu(32989); },
        {On<CProdTestSettingsDlg>(
            [&](CProdTestSettingsDlg& dialog)
            {
                EXPECT_EQ(dialog.GetTitle(), "Production test");
                ASSERT_EQ(dialog.GetRowCount(), 13);
                EXPECT_EQ(dialog.GetCheck(0)->GetForegroundColour(), wxColour(255, 0, 0)) << "no folder yet";
                ClickButton(dialog, CProdTestSettingsDlg::kIdBrowse);
                auto* folder =
                    dynamic_cast<wxStaticText*>(dialog.FindWindow(CProdTestSettingsDlg::kIdFolder));
                ASSERT_NE(folder, nullptr);
                // Compared with the full path, so the label must show the chosen folder
                // unshortened, including the space in its name.
                EXPECT_EQ(folder->GetLabel().utf8_string(), limits.string());
                for (int row = 0; row < 13; ++row)
                {
                    // Rows count from 0 and labels from 1: row 0 belongs to THD.lim and row 8 to
                    // polarity.lim, the two files written above.
                    const bool present = row == 0 || row == 8;
                    EXPECT_EQ(dialog.GetCheck(row)->GetForegroundColour(),
                              present ? wxColour(0, 255, 0) : wxColour(255, 0, 0))
                        << "row " << row + 1;
                    EXPECT_EQ(dialog.GetCheck(row)->GetLabel(), wxString::Format("%i", row + 1));
                    EXPECT_TRUE(dialog.GetCheck(row)->GetValue());
                }
                testsupport::SavePicture(&dialog, "production-test-settings.png");
                // "P" of a missing file says so; of the THD file it shows the curve.
                ClickButton(dialog, CProdTestSettingsDlg::kIdFirstPlot + 1);
                // Plot button ids follow the rows from kIdFirstPlot, so `+ 1` is the second row,
                // whose file was not written.
                ASSERT_EQ(m_boxes.size(), 1u);
                EXPECT_EQ(m_boxes[0].text, "The limit file " + limits.string() + "/THDN.lim does not exist.");
                // Cleared so that the second zoom sheet below can expect exactly one box, the
                // refused range.
                m_boxes.clear();
                // Three steps in the order the windows open: the plot window, the zoom sheet with
                // a bad range, and the sheet again after the refusal. Both sheets open while the
                // first step is still inside its click on "Zoom".
                const std::size_t plotted = testsupport::RunWithSteps(
                    [&] { ClickButton(dialog, CProdTestSettingsDlg::kIdFirstPlot + 0); },
                    {On<CPlotDlg>(
                         [&](CPlotDlg& window)
                         {
                             const CPlot& plot = window.GetPlot();
                             // The x range runs from the first to the last frequency of the file.
                             // Both limits are 1, so the y range comes from a margin of factor 1.1
                             // each way: 1 / 1.1 = 0.909 up to 1 * 1.1 = 1.1.
                             EXPECT_EQ(plot.GetPointCount(), 2);
                             EXPECT_EQ(plot.m_viewRange.m_dXMin, 20.0);
                             EXPECT_EQ(plot.m_viewRange.m_dXMax, 20000.0);
                             EXPECT_EQ(plot.m_viewRange.m_bXLog, 1);
                             EXPECT_NEAR(plot.m_viewRange.m_dYMin, 1.0 / 1.1, 1e-6);
                             EXPECT_NEAR(plot.m_viewRange.m_dYMax, 1.1, 1e-6);
                             EXPECT_EQ(plot.m_strXTitle, "Frequency [Hz]");
                             EXPECT_EQ(plot.m_strYTitle, "THD [%]");
                             window.SetClientSize(600, 400);
                             testsupport::SavePicture(&window, "production-test-thd-limit.png");
                             // The capture reads the screen, so the window must have painted at
                             // its new size first; the same holds for the capture after the zoom.
                             testsupport::LetPaint();
                             const wxImage before = platform::ui::CaptureScreen(window.GetScreenRect());
                             // "Zoom": the sheet's zoom page shows the plot's range; y max below
                             // y min is refused and the sheet comes back with what was typed.
                             ClickButton(window, CPlotDlg::kIdZoom);
                             // The click on "Zoom" returns only after the second sheet has been
                             // accepted, so these are the corrected values, not the refused ones.
                             EXPECT_EQ(plot.m_viewRange.m_dXMin, 100.0);
                             EXPECT_EQ(plot.m_viewRange.m_dXMax, 1000.0);
                             EXPECT_EQ(plot.m_viewRange.m_dYMin, 0.5);
                             EXPECT_EQ(plot.m_viewRange.m_dYMax, 2.0);
                             EXPECT_EQ(plot.m_viewRange.m_bXLog, 1);
                             testsupport::LetPaint();
                             const wxImage after = platform::ui::CaptureScreen(window.GetScreenRect());
                             testsupport::SavePicture(&window, "production-test-thd-limit-zoomed.png");
                             // Must hold before the comparison below, which reads width * height *
                             // 3 bytes, one each for red, green and blue, from both pictures.
                             ASSERT_EQ(before.GetSize(), after.GetSize());
                             EXPECT_NE(std::memcmp(before.GetData(), after.GetData(),
                                                   static_cast<std::size_t>(before.GetWidth()) *
                                                       before.GetHeight() * 3),
                                       0);
                             window.EndModal(wxID_OK);
                         }),
                     On<CDispProp_sheet>(
                         [&](CDispProp_sheet& sheet)
                         {
                             auto text = [&](int id)
                             { return dynamic_cast<wxTextCtrl*>(sheet.FindWindow(id)); };
                             // The cast gives null when the sheet has no text field with this id,
                             // so a missing zoom page ends the step here instead of crashing on
                             // SetValue.
                             ASSERT_NE(text(169), nullptr);
                             // Compared as numbers, so the check does not depend on how many
                             // decimals the sheet prints. Fields 179 and 185 hold the two ends of
                             // the x range.
                             EXPECT_EQ(std::stod(text(179)->GetValue().utf8_string()), 20.0);
                             EXPECT_EQ(std::stod(text(185)->GetValue().utf8_string()), 20000.0);
                             text(179)->SetValue("100");
                             text(185)->SetValue("1000");
                             // Field 165 is y min and 169 is y max. 2 and 0.5 are the wrong way
                             // round, so OK must refuse them; the next step enters the same two
                             // numbers swapped.
                             text(165)->SetValue("2");
                             text(169)->SetValue("0.5");
                             ClickButton(sheet, wxID_OK);
                         }),
                     On<CDispProp_sheet>(
                         [&](CDispProp_sheet& sheet)
                         {
                             auto text = [&](int id)
                             { return dynamic_cast<wxTextCtrl*>(sheet.FindWindow(id)); };
                             // The box was raised between the two sheets, by the OK of the first
                             // one.
                             ASSERT_EQ(m_boxes.size(), 1u);
                             EXPECT_EQ(m_boxes[0].text, "y max must be larger than y min");
                             m_boxes.clear();
                             // A text comparison this time: the sheet must come back with the
                             // typed "100", not with the plot's unchanged 20.
                             EXPECT_EQ(text(179)->GetValue(), "100");
                             text(165)->SetValue("0.5");
                             text(169)->SetValue("2");
                             ClickButton(sheet, wxID_OK);
                         })});
                EXPECT_EQ(plotted, 3u);
                ClickButton(dialog, CProdTestSettingsDlg::kIdAllOff);
                for (int row = 0; row < 13; ++row)
                    EXPECT_FALSE(dialog.GetCheck(row)->GetValue());
                // Everything is off except row 8, so the stored choice differs from the initial
                // one, where all rows were on.
                dialog.GetCheck(8)->SetValue(true);
                ClickButton(dialog, wxID_OK);
            })});
    EXPECT_EQ(steps, 1u);
    CProdTestItems& items = GetProdTestItems();
    EXPECT_EQ(items.m_strLimitFolder, limits.string());
    // The table is asked by item code, which starts at 1: row 8 of the dialog is code 9, and row 0
    // is code 1.
    EXPECT_EQ(items.IsEnabled(9), 1);
    EXPECT_EQ(items.IsEnabled(1), 0);

    // Stored: a fresh table reads the same choice.
    CProdTestItems loaded;
    // Reading into a new object shows that OK wrote the choice to the store and did not merely
    // change the shared table in memory.
    loaded.ReadProductionTestSettings();
    EXPECT_EQ(loaded.m_strLimitFolder, limits.string());
    for (int code = 1; code <= 13; ++code)
        EXPECT_EQ(loaded.IsEnabled(code), code == 9 ? 1 : 0) << code;

    // Cancel keeps everything, also a folder chosen meanwhile.
    g_chosenFolder = "/elsewhere";
    // Changes both kinds of setting, the folder and a check box, before Cancel. The dialog
    // therefore has to work on its own copy until OK is pressed.
    testsupport::RunWithSteps([&] { RunMenu(32989); }, {On<CProdTestSettingsDlg>(
                                                           [&](CProdTestSettingsDlg& dialog)
                                                           {
                                                               ClickButton(dialog,
                                                                           CProdTestSettingsDlg::kIdBrowse);
                                                               dialog.GetCheck(0)->SetValue(true);
                                                               ClickButton(dialog, wxID_CANCEL);
                                                           })});
    EXPECT_EQ(items.m_strLimitFolder, limits.string());
    EXPECT_EQ(items.IsEnabled(1), 0);
    EXPECT_TRUE(m_boxes.empty());
}

// "P" of a file it cannot draw says why, and the dialog stays; "E" makes a missing file, opens it
// with the desktop's program and colours its row, and says so when it can do neither.
TEST_F(ProdTestMenuTest, EditAndPlotTellTheOperatorWhatIsWrongWithALimitFile)
{
    // The space in the folder name matters: the path must reach the opener as one argument, or the
    // noted line would not match.
    const fs::path limits = m_home.Root() / "line 9";
    fs::create_directories(limits);
    const std::string folder = limits.string();
    // One file with a single point and one whose frequencies go from 1000 down to 100, to bring
    // out two different refusals to plot. THD.lim is left out on purpose for the missing-file
    // cases.
    std::ofstream(limits / "THDN.lim") << "1000 0.5\n";
    std::ofstream(limits / "sensitivity.lim") << "1000 -3\n100 -2\n20000 -4\n";
    GetProdTestItems().m_strLimitFolder = folder;
    // The desktop's program notes the files it is given.
    const fs::path opened = m_home.Root() / "opened.txt";
    const fs::path opener = m_home.Root() / "open-file";
    // The script appends its first argument as one line, so the note file lists the opened files
    // in order and keeps the earlier ones.
    std::ofstream(opener) << "#!/bin/sh\necho \"$1\" >> \"" << opened.string() << "\"\n";
    // A newly written file is not executable, and without this right the opener could not be
    // started.
    fs::permissions(opener, fs::perms::owner_all);
    g_strOpenProgram = opener.string();
    g_chosenFolder = (m_home.Root() / "no such folder").string();
    CProdTestSettingsDlg::s_fnChooseFolder = [](wxWindow*) { return g_chosenFolder; };

    // Presses a button that must fail at once and returns the text of the single box. The plot
    // step is there only for the wrong outcome: should a plot window open after all, it is closed
    // and counted instead of blocking the test.
    const auto pressExpectingOneBox = [&](wxDialog& dialog, int id) -> std::string
    {
        m_boxes.clear();
        const std::size_t plots =
            testsupport::RunWithSteps([&] { ClickButton(dialog, id); },
                                      {On<CPlotDlg>([](CPlotDlg& window) { window.EndModal(wxID_OK); })});
        EXPECT_EQ(plots, 0u) << "no plot window";
        EXPECT_TRUE(dialog.IsModal()) << "the dialog stays";
        EXPECT_EQ(m_boxes.size(), 1u);
        // The size check above does not stop the helper, so an empty list has to be handled here;
        // the caller's text comparison then fails in the ordinary way.
        return m_boxes.empty() ? std::string() : m_boxes[0].text;
    };
    // The opener is a separate process that may write its line after the click has returned, so
    // the file is polled for up to ten seconds. The whole list is returned to let the caller
    // compare order and content.
    const auto openedWith = [&](std::size_t count)
    {
        EXPECT_TRUE(PumpUntil([&] { return ReadLines(opened).size() >= count; }, 10000));
        return ReadLines(opened);
    };

    const std::size_t steps = testsupport::RunWithSteps(
        [&] { RunMenu(32989); },
        {On<CProdTestSettingsDlg>(
            [&](CProdTestSettingsDlg& dialog)
            {
                struct PlotCase
                {
                    int row;
                    std::string text;
                };
                // The row numbers select both the button and the file. The last case fails at its
                // second point, where 1000 is followed by 100.
                for (const PlotCase& c :
                     {PlotCase{0, "The limit file " + folder + "/THD.lim does not exist."},
                      PlotCase{1, "The limit file " + folder + "/THDN.lim holds fewer than two points."},
                      PlotCase{2, "Limit file is not monotonic: " + folder + "/sensitivity.lim"}})
                {
                    SCOPED_TRACE(c.row);
                    EXPECT_EQ(pressExpectingOneBox(dialog, CProdTestSettingsDlg::kIdFirstPlot + c.row),
                              c.text);
                }

                // A missing file is made empty and opened, and its row turns green.
                m_boxes.clear();
                EXPECT_EQ(dialog.GetCheck(0)->GetForegroundColour(), wxColour(255, 0, 0));
                ClickButton(dialog, CProdTestSettingsDlg::kIdFirstEdit + 0);
                // The streamed text is evaluated only when the check fails, that is when a box
                // exists, so indexing the first element is valid there.
                EXPECT_TRUE(m_boxes.empty()) << m_boxes[0].text;
                EXPECT_TRUE(fs::exists(limits / "THD.lim"));
                EXPECT_EQ(fs::file_size(limits / "THD.lim"), 0u);
                // The exact list, not just its length: one file, with the full path.
                EXPECT_EQ(openedWith(1), (std::vector<std::string>{folder + "/THD.lim"}));
                EXPECT_EQ(dialog.GetCheck(0)->GetForegroundColour(), wxColour(0, 255, 0));
                // An existing file is opened as it is.
                ClickButton(dialog, CProdTestSettingsDlg::kIdFirstEdit + 1);
                EXPECT_EQ(openedWith(2),
                          (std::vector<std::string>{folder + "/THD.lim", folder + "/THDN.lim"}));
                // Editing must not recreate a file that exists; its one line is still there.
                EXPECT_EQ(ReadLines(limits / "THDN.lim"), (std::vector<std::string>{"1000 0.5"}));
                EXPECT_TRUE(m_boxes.empty()) << m_boxes[0].text;

                // A desktop program that cannot be started is named.
                g_strOpenProgram = (m_home.Root() / "no-such-opener").string();
                // Starting fails immediately, so the box is there when the click returns and the
                // one-box helper fits.
                const std::string notStarted =
                    pressExpectingOneBox(dialog, CProdTestSettingsDlg::kIdFirstEdit + 2);
                EXPECT_NE(notStarted.find(folder + "/sensitivity.lim"), std::string::npos) << notStarted;
                EXPECT_NE(notStarted.find(g_strOpenProgram), std::string::npos) << notStarted;
                // An opener that starts but finds no program for the file (xdg-open on a desktop
                // without a text editor ends with code 4) is reported too, once it has ended.
                const fs::path failing = m_home.Root() / "open-nothing";
                std::ofstream(failing) << "#!/bin/sh\nexit 4\n";
                fs::permissions(failing, fs::perms::owner_all);
                g_strOpenProgram = failing.string();
                // The helper cannot be used here, because it counts the boxes right after the
                // click and this failure arrives only when the started process has ended. The list
                // is cleared by hand and then waited on.
                m_boxes.clear();
                ClickButton(dialog, CProdTestSettingsDlg::kIdFirstEdit + 1);
                EXPECT_TRUE(PumpUntil([&] { return !m_boxes.empty(); }, 10000)) << "the failure is told";
                ASSERT_EQ(m_boxes.size(), 1u);
                EXPECT_NE(m_boxes[0].text.find(folder + "/THDN.lim"), std::string::npos) << m_boxes[0].text;
                EXPECT_NE(m_boxes[0].text.find("exit code 4"), std::string::npos) << m_boxes[0].text;
                EXPECT_TRUE(dialog.IsModal()) << "the dialog stays";
                // The working opener is put back so that a file opened by mistake in the next part
                // would be noted and would upset the final count of two.
                g_strOpenProgram = opener.string();

                // A file that cannot be made (its folder is missing) is named, and nothing is opened.
                ClickButton(dialog, CProdTestSettingsDlg::kIdBrowse);
                const std::string notMade =
                    pressExpectingOneBox(dialog, CProdTestSettingsDlg::kIdFirstEdit + 0);
                EXPECT_NE(notMade.find(g_chosenFolder + "/THD.lim"), std::string::npos) << notMade;
                // The edit button may create the file but not the folder around it.
                EXPECT_FALSE(fs::exists(g_chosenFolder));
                // Row 0 was green after the first edit; it is red again because the colour follows
                // the newly chosen folder, where THD.lim does not exist.
                EXPECT_EQ(dialog.GetCheck(0)->GetForegroundColour(), wxColour(255, 0, 0));
                ClickButton(dialog, wxID_CANCEL);
            })});
    EXPECT_EQ(steps, 1u);
    // The two lines are THD.lim and THDN.lim from the first two edits; the three failing attempts
    // add nothing.
    EXPECT_EQ(ReadLines(opened).size(), 2u) << "opened only what could be opened";
}

// Without a chosen folder the field shows the folder the limit files are looked for in, and OK keeps
// the choice unmade.
TEST_F(ProdTestMenuTest, FolderFieldShowsTheFolderInUseWhenNoneIsChosen)
{
    GetProdTestItems().m_strLimitFolder.clear();
    // Filled inside the step, since the field is gone once the dialog has closed.
    std::string shown;
    const std::size_t steps = testsupport::RunWithSteps(
        [&] { RunMenu(32989); },
        {On<CProdTestSettingsDlg>(
            [&](CProdTestSettingsDlg& dialog)
            {
                auto* field = dynamic_cast<wxStaticText*>(dialog.FindWindow(CProdTestSettingsDlg::kIdFolder));
                ASSERT_NE(field, nullptr);
                shown = field->GetLabel().utf8_string();
                ClickButton(dialog, wxID_OK);
            })});
    EXPECT_EQ(steps, 1u);
    EXPECT_EQ(shown, platform::ProgramFolder().string());
    // The folder shown is only a display of the default: OK must not turn it into a stored choice.
    EXPECT_EQ(GetProdTestItems().m_strLimitFolder, "");
    CProdTestItems loaded;
    // A marker that the read has to overwrite. With a fresh, empty member the last check would
    // pass even if nothing had been read.
    loaded.m_strLimitFolder = "/not read";
    loaded.ReadProductionTestSettings();
    EXPECT_EQ(loaded.m_strLimitFolder, "");
}

// Three rounds of the same two steps, panel then passcode dialog. The first two entries differ
// from the passcode only by a capital letter and by a trailing space, so neither ignoring case nor
// trimming may be introduced in the comparison.
TEST_F(ProdTestMenuTest, AnalyzerLetsOnlyTheExactPasscodeThrough)
{
    // Builds the step that answers one passcode dialog with the given text, so the step list reads
    // as the operator's entries.
    const auto enter = [](const char* text)
    {
        return On<CPasscodeDlg>(
            [text](CPasscodeDlg& dialog)
            {
                EXPECT_EQ(dialog.GetTitle(), "Security");
                testsupport::SetEditText(dialog, CPasscodeDlg::kIdPasscode, text);
                ClickButton(dialog, wxID_OK);
            });
    };
    // The passcode dialog opens inside this click, so the step is still running while the next one
    // answers it.
    const auto analyzer =
        On<CProdTestBarDlg>([](CProdTestBarDlg& panel) { ClickButton(panel, CProdTestBarDlg::kIdAnalyzer); });
    CProdTestBarDlg panel(m_frame);
    EXPECT_EQ(panel.GetTitle(), "Production Test");
    // At the bottom left of the main window.
    const wxRect owner = m_frame->GetScreenRect();
    EXPECT_EQ(panel.GetScreenRect().GetLeft(), owner.GetLeft());
    EXPECT_EQ(panel.GetScreenRect().GetBottom(), owner.GetBottom());
    std::size_t steps = 0;
    const int result = testsupport::RunModalSteps(
        panel, {analyzer, enter("Talvoru"), analyzer, enter("talvoru "), analyzer, enter("talvoru")}, &steps);
    // Six steps mean that the panel was still usable after each refusal; its modal loop ended only
    // after the last entry, with the analyzer button's id as the result.
    EXPECT_EQ(steps, 6u);
    EXPECT_EQ(result, CProdTestBarDlg::kIdAnalyzer);
    ASSERT_EQ(m_boxes.size(), 2u) << "one refusal per wrong passcode, the panel stays";
    for (const auto& box : m_boxes)
        EXPECT_EQ(box.text, "Password is not correct");

    // "Run tests" closes the panel with the run as its answer.
    CProdTestBarDlg again(m_frame);
    // A second panel is needed because the first has ended its modal loop. The step is a plain
    // lambda on `again`, with no search for a window by type.
    EXPECT_EQ(testsupport::RunModalSteps(again, {[&] { ClickButton(again, CProdTestBarDlg::kIdRunTests); }}),
              CProdTestBarDlg::kResultRun);
}

// Judges the window by its pixels on the screen, since the size and position of the drawn letters
// cannot be read from a control. The pictures are also saved for viewing.
TEST_F(ProdTestMenuTest, PassFailWindowIsLegibleAt800x600AndFullScreen)
{
    const fs::path folder = TESSARIN_TEST_OUTPUT_DIR;
    fs::create_directories(folder);
    struct Case
    {
        bool passed;
        wxSize size;
        const char* picture;
    };
    const wxSize screen = wxGetDisplaySize();
    // The short word and the longer one are both checked at the small size, and the failure also
    // at the size of the display, so a fixed font size would not do.
    for (const Case& c : {Case{false, wxSize(800, 600), "passfail-failed-800x600.png"},
                          Case{true, wxSize(800, 600), "passfail-passed-800x600.png"},
                          Case{false, screen, "passfail-failed-fullscreen.png"}})
    {
        SCOPED_TRACE(c.picture);
        auto* window = new CPassFailDlg(m_frame, c.passed, c.passed ? "passed" : "Polarity",
                                        "QC polarity test failed CH#2 mean: -4.800000e+02 pol: 1");
        // Placed at the screen's corner so that the whole window is visible to the capture, also
        // at full size.
        window->SetSize(wxRect(wxPoint(0, 0), c.size));
        window->Show();
        // The window is shown without a modal loop, so events have to be pumped here for it to be
        // laid out and painted before the capture.
        Pump(400);
        // Only the client area, without title bar or frame, so that positions in the picture match
        // positions in the window, such as that of the OK button below.
        const wxRect client(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
        const wxImage picture = platform::ui::CaptureScreen(client);
        ASSERT_TRUE(picture.IsOk());
        EXPECT_TRUE(picture.SaveFile((folder / c.picture).string(), wxBITMAP_TYPE_PNG));

        // The background is the verdict's colour; the letters are black, tall and in the middle.
        const PatchStats corner = Patch(picture, wxRect(4, 4, 30, 30));
        EXPECT_NEAR(corner.red, c.passed ? 0 : 255, 8);
        EXPECT_NEAR(corner.green, c.passed ? 255 : 0, 8);
        // The top of the button row ends the verdict area. Button captions are dark as well, so
        // the search for letters stops two rows above it.
        const int buttons = window->FindWindow(wxID_OK)->GetPosition().y;
        const auto [top, bottom] = LetterRows(picture, buttons - 2);
        ASSERT_GE(top, 0) << "letters drawn";
        const int letters = bottom - top;
        // Scales with the window: a client area 570 pixels high asks for letters spanning more
        // than 114 rows.
        EXPECT_GT(letters, client.GetHeight() / 5) << "letters a fifth of the window high at least";
        EXPECT_GT(top, 10) << "whole letters, not cut at the top";
        EXPECT_LT(bottom, buttons - 10) << "whole letters, not cut at the bottom";
        // Compares the middle of the letters with the middle of the area above the buttons, not of
        // the whole window, within a tenth of the client height.
        EXPECT_NEAR((top + bottom) / 2.0, buttons / 2.0, client.GetHeight() / 10.0)
            << "centred in the verdict area";
        // Takes the middle half of the width over the rows of the letters. More than ten dark
        // pixels per row on average are required, so 120 rows need over 1200; a few stray dark
        // pixels at the top and bottom could meet the height check but not this one.
        const PatchStats middle =
            Patch(picture, wxRect(client.GetWidth() / 4, top, client.GetWidth() / 2, letters));
        EXPECT_GT(middle.dark, letters * 10) << "strokes, not specks";

        if (!c.passed)
        {
            // Drops anything recorded in earlier rounds of the loop, so the size below counts this
            // click only.
            m_boxes.clear();
            ClickButton(*window, CPassFailDlg::kIdDetails);
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0].text, "QC polarity test failed CH#2 mean: -4.800000e+02 pol: 1");
            // The style is a set of flags, so the icon is tested as a bit and other flags may be
            // present.
            EXPECT_TRUE(m_boxes[0].style & wxICON_INFORMATION);
            EXPECT_TRUE(window->IsShown()) << "Details leaves the window open";
        }
        // The window was made with `new`, and wxWidgets deletes a top-level window later, from the
        // event loop; the pumping afterwards gives it that chance before the next case opens its
        // own.
        window->Destroy();
        Pump(100);
    }
}

}  // namespace

namespace
{

// A live measurement window on the simulated 1 kHz input, checked against MLS limits it cannot meet.
class ProdTestRunWindowTest : public testsupport::EngineFrameFixture
{
protected:
    void SetUp() override
    {
        EngineFrameFixture::SetUp();
        if (IsSkipped())
            return;
        m_saved = GetProdTestItems();
        CProdTestItems& items = GetProdTestItems();
        // `items` refers to the shared table, so this resets it to its defaults and the run does
        // not depend on choices stored earlier. The folder is then pointed into the test's own
        // home.
        items = CProdTestItems();
        items.m_strLimitFolder = (m_home.Root() / "limits").string();
        fs::create_directories(items.m_strLimitFolder);
        // No measured level lies below -350 dB: every unit fails at the curve's first frequency.
        std::ofstream(items.GetLimitFilePath(7)) << "100 -350\n20000 -350\n";
    }
    void TearDown() override
    {
        // The frame goes before the input stops, so no measurement window is left when the engine
        // it reads from is shut down.
        DestroyFrame();
        m_engine.StopInput();
        GetProdTestItems() = m_saved;
        // The generator program is a separate process and would outlive the test. The check for a
        // positive id matters: kill with 0 signals the caller's whole process group, this test
        // included.
        if (const pid_t started = m_engine.m_generatorLink.m_startedPid; started > 0)
            ::kill(started, SIGTERM);
        MainFrameFixture::TearDown();
    }
    // Brings a window to the state a production run needs: input open, analyses arriving, the
    // generator program up and a spectrum in the plot. Returns null when the window, the input or
    // the analyses do not come, so callers assert on the result before they use it.
    CSndView* StartMeasuring()
    {
        CSndView* view = NewWindowOnSimulatedInput();
        if (!view || m_engine.OpenInput() != 0)
            return nullptr;
        m_engine.RestartInput();
        g_bDisplayRestart = 1;
        m_engine.m_bProcessingEnabled.store(1);
        view->OnCommand(view_command::kStart);
        // More than two finished analyses show that data keeps flowing, not merely that one block
        // got through.
        if (!PumpUntil([&] { return m_engine.m_nAnalysisCounter.load() > 2; }, 5000))
            return nullptr;
        // The generator program is up before the run looks for it (its first start may be slow).
        EXPECT_TRUE(PumpUntil([&] { return view->EnsureGeneratorProgram(1) == 1; }, 15000));
        // The run reads the spectrum the window shows.
        const CPlot& plot = view->GetPlot();
        EXPECT_TRUE(PumpUntil([&] { return plot.m_pData != nullptr && plot.GetPointCount() > 0; }, 5000))
            << "points " << plot.GetPointCount() << " channels " << plot.m_nChannels;
        return view;
    }
    // Read from the shared table at each call, so it follows the folder set in SetUp.
    fs::path Limits() const { return GetProdTestItems().m_strLimitFolder; }
    // After its checks the run sweeps: the sweep runs in the window, and a stop ends it without a
    // verdict (and without the next unit).
    void StopTheSweep(CSndView& view)
    {
        // The wait comes first because the next line uses the job through a pointer, which needs a
        // running sweep.
        ASSERT_TRUE(PumpUntil([&] { return IsSweepRunning(view); }, 5000)) << "the run's sweep";
        view.m_pSweepJob->RequestStop();
        EXPECT_TRUE(PumpUntil([&] { return !IsSweepRunning(view); }, 10000));
        // A next run would start from a later event, so some time is pumped before its absence is
        // checked.
        Pump(200);
        EXPECT_FALSE(IsSweepRunning(view)) << "no next run after a stopped sweep";
    }
    // Answers every box with OK and keeps its text.
    static std::unique_ptr<platform::ui::ScopedMessageBoxResponder> AnswerBoxes(
        std::vector<std::string>& texts)
    {
        // The responder writes to the caller's vector by reference. The caller must declare the
        // vector before the returned object, as the tests do, so that the responder is removed
        // first.
        return std::make_unique<platform::ui::ScopedMessageBoxResponder>(
            [&texts](const platform::ui::MessageBoxRequest& request)
            {
                texts.push_back(request.text);
                return wxID_OK;
            });
    }

    // The shared table as it was before SetUp reset it; TearDown assigns it back.
    CProdTestItems m_saved;
};

TEST_F(ProdTestRunWindowTest, RunFromThePanelChecksTheResponseAndShowsTheFailure)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    std::vector<std::string> boxes;
    const auto answer = AnswerBoxes(boxes);
    std::vector<platform::ui::FileDialogRequest> questions;
    const std::string log = (m_home.Root() / "unit 1.log").string();
    // Answers the question for the log file with a fixed path and keeps the request, whose folder
    // and kind are checked further down.
    platform::ui::ScopedFileDialogResponder save(
        [&](const platform::ui::FileDialogRequest& request)
        {
            questions.push_back(request);
            return log;
        });

    // The station's own settings, which the panel loads first.
    std::ofstream(Limits() / "ProductionTest.ini") << "[Settings]\nAverage=2\n";

    // Covers only the panel: the command opens it, the step presses "Run tests", and the panel
    // closes. The verdict window belongs to the wait that follows.
    EXPECT_EQ(testsupport::RunWithSteps(
                  [&] { RunCommand(33047); },
                  {On<CProdTestBarDlg>([](CProdTestBarDlg& panel)
                                       { ClickButton(panel, CProdTestBarDlg::kIdRunTests); })}),
              1u);
    std::string title, details;
    // The sweep begins after the response check, so waiting for it leaves room for the verdict
    // window to open and be answered on the way. Once the sweep runs, the check is over.
    const std::size_t steps =
        testsupport::RunWithSteps([&] { PumpUntil([&] { return IsSweepRunning(*view); }, 10000); },
                                  {On<CPassFailDlg>(
                                      [&](CPassFailDlg& window)
                                      {
                                          // Copied out, because the window no longer exists when
                                          // the texts are compared.
                                          title = window.GetTitle().utf8_string();
                                          details = window.m_strDetails;
                                          testsupport::SavePicture(&window, "passfail-mls-run.png");
                                          ClickButton(window, wxID_OK);
                                      })});
    EXPECT_EQ(steps, 1u);
    ASSERT_EQ(questions.size(), 1u) << "the log question; boxes: " << (boxes.empty() ? "" : boxes[0]);
    EXPECT_TRUE(questions[0].save);
    EXPECT_EQ(questions[0].folder, platform::DocumentsFolder().string())
        << "the dialog opens in the user's documents";
    EXPECT_EQ(view->m_prodTest.logPath, log);
    EXPECT_EQ(view->m_prodTest.productionMode, 1);
    EXPECT_EQ(title, "MLS Frequency Response");
    // rfind with position 0 can match only at the start, so this tests the beginning of the
    // message and leaves the measured figures after it open.
    EXPECT_EQ(details.rfind("QC upper MLS frequency response test failed at CH#1 ", 0), 0u) << details;
    // The recorded kind has to agree with the message, which speaks of the upper limit.
    EXPECT_EQ(view->m_prodTest.mlsFailureKind, 2);
    EXPECT_EQ(view->m_prodTest.mlsPassed, 0);
    EXPECT_TRUE(fs::exists(Limits() / "FR_MLS_CH1")) << "the measured response kept for the engineer";
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    // The run continues with its sweep, which has to be ended before the fixture takes the window
    // and the engine down.
    StopTheSweep(*view);
}

TEST_F(ProdTestRunWindowTest, TraceModeRunNumbersTheUnitInTheTrace)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    std::vector<std::string> boxes;
    const auto answer = AnswerBoxes(boxes);
    // Starts from a number other than the default, so that both the raised counter and the number
    // in the trace can be recognised.
    view->m_prodTest.measurementNumber = 3;
    RunCommand(33048);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    // Raised by one when the command returns, while the trace line for this unit carries the
    // number from before: 3 in the file, 4 in the window.
    EXPECT_EQ(view->m_prodTest.measurementNumber, 4);
    StopTheSweep(*view);
    // The user's own sweep afterwards is no unit of the line: no verdict, no next unit.
    TrackingSweepSettings& settings = GetTrackingSweepSettings();
    // `settings` refers to the shared object, hence the copy to put back. Two steps keep this
    // sweep short enough to run to its natural end.
    const TrackingSweepSettings saved = settings;
    settings.m_nSteps = 2;
    settings.m_dTimePerStep = 200.0;
    view->m_strSweepLogPath = (m_home.Root() / "own.log").string();
    ASSERT_TRUE(StartFrequencySweep(*view, MakeSndViewHostFactory(*view, "")));
    // Waits for the sweep to finish by itself, unlike StopTheSweep. A completed sweep is the case
    // in which a next unit could wrongly be started.
    EXPECT_TRUE(PumpUntil([&] { return !IsSweepRunning(*view); }, 20000));
    Pump(300);
    settings = saved;
    EXPECT_FALSE(IsSweepRunning(*view));
    // Still 4: the user's sweep counted no unit.
    EXPECT_EQ(view->m_prodTest.measurementNumber, 4);
    // The order of the lines matters: the entry that opens the measurement comes first, and the
    // failure found in it second.
    std::ifstream in(Limits() / "QC_trace.log");
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, "Passed::new Measurement #3 *******");
    EXPECT_EQ(second.rfind("failed::QC upper MLS frequency response test failed at CH#1 ", 0), 0u) << second;
}

// The panel first makes the window the station: the production test's base settings, then the
// station's own "ProductionTest.ini" from the limit folder, the generator playing the MLS, and the
// measurement running again, while the operator already sees the panel.
TEST_F(ProdTestRunWindowTest, PanelLoadsTheStationSettingsOfTheLimitFolder)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    std::vector<std::string> boxes;
    const auto answer = AnswerBoxes(boxes);
    std::ofstream(Limits() / "ProductionTest.ini") << "[Settings]\nFFT size=8192\n";
    // Makes the later waits meaningful, since they would pass at once if the engine already had
    // this size.
    ASSERT_NE(m_engine.m_nFftSize, 8192);

    bool panelShown = false;
    EXPECT_EQ(testsupport::RunWithSteps([&] { RunCommand(33047); },
                                        {On<CProdTestBarDlg>(
                                            [&](CProdTestBarDlg& panel)
                                            {
                                                panelShown = true;
                                                // Waiting inside the panel's step proves that the
                                                // settings are loaded while the panel is open. The
                                                // step then cancels, so no run is started.
                                                PumpUntil([&] { return m_engine.m_nFftSize == 8192; }, 10000);
                                                panel.EndModal(wxID_CANCEL);
                                            })}),
              1u);
    EXPECT_TRUE(panelShown);
    // Waits again after the panel has closed, now for the measurement as well, because changing
    // the size interrupts it.
    ASSERT_TRUE(PumpUntil([&] { return m_engine.m_nFftSize == 8192 && m_engine.IsRunning(); }, 10000))
        << "FFT size " << m_engine.m_nFftSize;
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    // The base settings, where the file says nothing else.
    EXPECT_EQ(m_engine.m_nMlsLength, 4095);
    EXPECT_EQ(m_engine.m_nWindowType, 2);
    EXPECT_EQ(m_engine.m_bMlsMode, 1);
    EXPECT_EQ(m_engine.m_nMlsDisplayKind, 0);
    EXPECT_EQ(m_engine.m_nWeightingType, 0);
    EXPECT_EQ(m_engine.m_bSmoothing, 1);
    EXPECT_EQ(m_engine.m_nSmoothingOctaves, 3);
    EXPECT_EQ(m_engine.m_bPeakInterpolate, 1);
    EXPECT_EQ(m_engine.m_nAverageCount, 2);
    // Read from the engine's stored copy of the sweep settings, the place where the loaded station
    // values are kept.
    EXPECT_EQ(m_engine.m_stored.sweep.m_nFlags, 3);
    EXPECT_EQ(m_engine.m_stored.sweep.m_nSteps, 5);
    EXPECT_EQ(m_engine.m_stored.sweep.m_dStartFrequency, 100.0);
    EXPECT_EQ(m_engine.m_stored.sweep.m_dStopFrequency, 1000.0);
    EXPECT_EQ(m_engine.m_stored.sweep.m_dTimePerStep, 700.0);
    // The generator was handed an MLS of the engine's length, sounding.
    const CGenerator* generator = m_engine.GetGenerator(0);
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->m_settings.m_mode, kGenModeMls);
    // The same length as the engine's own above; the two must agree for the measured response to
    // be evaluated against the sequence played.
    EXPECT_EQ(generator->m_settings.m_mls_length, 4095);
    EXPECT_EQ(generator->m_settings.m_output_on, 1);
}

// Without the station's file the operator is told where it was looked for; the base settings hold.
TEST_F(ProdTestRunWindowTest, PanelWarnsWhenTheStationSettingsFileIsMissing)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    std::vector<std::string> boxes;
    const auto answer = AnswerBoxes(boxes);
    EXPECT_EQ(testsupport::RunWithSteps([&] { RunCommand(33047); },
                                        {On<CProdTestBarDlg>(
                                            [&](CProdTestBarDlg& panel)
                                            {
                                                // Holds the panel open until the warning has been
                                                // raised, so the message comes while the operator
                                                // still has the panel.
                                                PumpUntil([&] { return !boxes.empty(); }, 10000);
                                                panel.EndModal(wxID_CANCEL);
                                            })}),
              1u);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, 10000));
    EXPECT_EQ(boxes[0], "Warning: No default setting file found. Please check:\n" +
                            (Limits() / "ProductionTest.ini").string());
    // One warning only, although both the panel and the closing of it pass through this test.
    EXPECT_EQ(boxes.size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return m_engine.IsRunning(); }, 10000));
    // The base value, as no file overrides it; the test before this one got 8192 from its own
    // file.
    EXPECT_EQ(m_engine.m_nFftSize, 4096);
    EXPECT_EQ(m_engine.m_bMlsMode, 1);
    EXPECT_EQ(m_engine.GetGenerator(0)->m_settings.m_mode, kGenModeMls);
}

}  // namespace
