// The result windows of a measurement window on the live spectrum of the simulated sine: the
// "Results" table with its copy, and the room-acoustics window.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/controls/ResultsGrid.h"
#include "dsp/RoomAcoustics.h"
#include "tests/display/ScopedLanguage.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/WholeLabels.h"
#include "tests/support/WxEnvironment.h"
#include "tests/view/ui/LiveView.h"
#include "view/ui/ResultsDlg.h"
#include "view/ui/RoomAcousticDlg.h"

namespace
{

// The clipboard's text as UTF-8. The two bracketed texts tell a clipboard that would not open from
// one that holds no text, so a failed comparison shows which it was.
std::string ClipboardText()
{
    if (!wxTheClipboard->Open())
        return "<cannot open>";
    std::string text = "<none>";
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data))
        text = data.GetText().utf8_string();
    // Each successful Open needs its Close, or other programs stay locked out of the clipboard.
    wxTheClipboard->Close();
    return text;
}

// What a top-level window shows on the screen, saved as a picture of the test output.
void SaveWindowPicture(wxWindow* window, const std::string& name)
{
    // The picture is copied from the screen, so a window lying on top would end up in it.
    window->Raise();
    window->Refresh();
    window->Update();
    // Until the window is mapped and painted on the screen.
    for (int i = 0; i < 40; ++i)
    {
        // With true, a yield inside another yield returns quietly instead of raising an assertion.
        // The loop takes about 400 ms in all.
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The window as it stands on the screen (its frame included).
    const wxRect rect = window->GetScreenRect();
    wxBitmap bitmap(rect.GetSize());
    {
        // The inner block ends the memory DC's hold on the bitmap before the bitmap is converted
        // to an image.
        wxMemoryDC memory(bitmap);
        wxScreenDC screen;
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    const std::filesystem::path folder = TESSARIN_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(bitmap.ConvertToImage().SaveFile((folder / (name + ".png")).string(), wxBITMAP_TYPE_PNG));
}

// Counts the line ends, so a last line without '\n' is not counted.
std::size_t CountLines(const std::string& text)
{
    std::size_t n = 0;
    for (char c : text)
        n += c == '\n' ? 1 : 0;
    return n;
}

// Joins the googletest fixture to the live view parts, which bring the engine, the frame, the
// measurement window and View(). A failed OpenLiveView in SetUp keeps the test body from running.
class ResultWindowsTest : public ::testing::Test, public viewtest::LiveViewParts
{
protected:
    void SetUp() override
    {
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        ASSERT_TRUE(OpenLiveView(4096, 3));
    }
    // Also runs after a skipped SetUp, when no live view has been opened.
    void TearDown() override { CloseLiveView(); }
};

TEST_F(ResultWindowsTest, ResultsOfTheLiveSpectrumAndTheirCopy)
{
    View().OnStart();
    ASSERT_TRUE(WaitForRefreshes(3));
    // The measurement stops before the table is taken, so the dialog opened later by the command
    // shows the same spectrum as the table it is compared with.
    View().OnStop();
    const ResultsTable table = View().MakeCurveResults();
    ASSERT_GT(table.pointCount, 0);
    const int curves = table.curveCount;
    // Affects the copied text; the grid's cells are still expected with a decimal point.
    m_engine.m_bDecimalComma = 1;
    std::string copied;
    std::string rowText;
    int columns = 0;
    // The command blocks in the dialog's modal loop, so the steps run inside that loop: the first
    // reads and copies, the second ends the dialog. The return value is the number of steps that
    // ran.
    const std::size_t steps = testsupport::RunWithSteps(
        [&] { View().OnCommand(view_command::kShowResults); },
        {testsupport::On<CResultsDlg>(
             [&](CResultsDlg& dialog)
             {
                 CResultsGrid* grid = dialog.GetGrid();
                 columns = grid->GetColumnCount();
                 rowText = grid->GetCellText(10, 0) + "|" + grid->GetCellText(10, 1);
                 dialog.GetTransposeCheck()->SetValue(true);
                 // ProcessEvent handles the click before it returns, so the clipboard can be read
                 // on the next line.
                 wxCommandEvent click(wxEVT_BUTTON, CResultsDlg::kIdCopy);
                 click.SetEventObject(dialog.FindWindow(CResultsDlg::kIdCopy));
                 dialog.FindWindow(CResultsDlg::kIdCopy)->GetEventHandler()->ProcessEvent(click);
                 copied = ClipboardText();
             }),
         testsupport::ModalStep([] { testsupport::FindShownModal<CResultsDlg>()->EndModal(wxID_CANCEL); })});
    EXPECT_EQ(steps, 2u);
    // One column for each curve, and one more in front for the x values, which the table gives as
    // curve -1.
    EXPECT_EQ(columns, curves + 1);
    // The grid's cells: "%f" of the x value and of the first curve's display value.
    char expected[128];
    // The values pass through float because the grid's texts carry float precision: 86.1328 reads
    // as 86.132797, not 86.132800.
    std::snprintf(expected, sizeof expected, "%f|%f",
                  static_cast<double>(static_cast<float>(table.value(-1, 10))),
                  static_cast<double>(static_cast<float>(table.value(0, 10))));
    EXPECT_EQ(rowText, expected);
    // Transposed with the decimal comma: one line per column, no decimal point left.
    EXPECT_EQ(CountLines(copied), static_cast<std::size_t>(curves + 1));
    EXPECT_EQ(copied.find('.'), std::string::npos);
    EXPECT_NE(copied.find(','), std::string::npos);

    // The picture: the same window shown without a modal loop of its own, a row selected.
    auto* shown = new CResultsDlg(m_frame, table, true);
    shown->Show();
    shown->GetGrid()->OnItemClick(3, 5);
    SaveWindowPicture(shown, "results-live-spectrum");
    // Destroy deletes the window itself, so the pointer must not be deleted or used afterwards.
    shown->Destroy();
}

// The window's copy button and transpose box show their whole texts in every language (the German
// copy button once read "e Zwischenablage kopi").
TEST_F(ResultWindowsTest, TheResultsWindowShowsItsWholeTextsInEveryLanguage)
{
    ResultsTable table;
    table.curveCount = 1;
    table.pointCount = 2;
    table.headers = {"", "Ch#1"};
    // A small table made by hand is enough, as only the labels around the grid are looked at.
    table.value = [](int, int point) { return 1.0 * point; };
    for (int language = 0; language < LANGUAGE_COUNT; ++language)
    {
        SCOPED_TRACE(language);
        // Must be in force before the dialog is built, as its labels get their texts then; it ends
        // with each pass of the loop.
        const displaytest::ScopedLanguage scoped(language);
        auto* dialog = new CResultsDlg(m_frame, table, false);
        // Compared with an empty list rather than by its size, so a failure prints the labels that
        // are cut.
        EXPECT_EQ(testsupport::CutLabels(*dialog), std::vector<std::string>{});
        if (language == LANGUAGE_GERMAN)
        {
            dialog->Show();
            SaveWindowPicture(dialog, "results-german");
        }
        dialog->Destroy();
    }
}

// A point without a value (NaN from the table, as a window that never measured gives for every
// point) reads as the table's no-value text in the grid; the figures beside it stay "%f".
TEST_F(ResultWindowsTest, APointWithoutValueReadsTheNoValueTextInTheGrid)
{
    ResultsTable table;
    table.curveCount = 2;
    table.pointCount = 3;
    table.headers = {"", "Ch#1", "Ch#2"};
    table.noValue = "no value";
    // Curve -1 gives the x values. The first curve has a value at point 0 alone, and the second
    // has -9.03 throughout, so a row mixes figures with the no-value text.
    table.value = [](int curve, int point) {
        return curve < 0 ? 86.1328 * point : curve == 0 && point > 0 ? std::nan("") : -9.03;
    };
    auto* dialog = new CResultsDlg(m_frame, table, false);
    CResultsGrid* grid = dialog->GetGrid();
    std::vector<std::string> rows;
    // The texts are collected before the dialog is destroyed and compared afterwards.
    for (int row = 0; row < 3; ++row)
        rows.push_back(grid->GetCellText(row, 0) + "|" + grid->GetCellText(row, 1) + "|" +
                       grid->GetCellText(row, 2));
    dialog->Destroy();
    EXPECT_EQ(rows, (std::vector<std::string>{"0.000000|-9.030000|-9.030000", "86.132797|no value|-9.030000",
                                              "172.265594|no value|-9.030000"}));
}

// A wider window gives the grid the added width, and its three columns share it as they shared the
// first width; a window as narrow as at first keeps them as they were.
TEST_F(ResultWindowsTest, AWiderResultsWindowSharesTheAddedWidthAmongTheColumns)
{
    ResultsTable table;
    table.curveCount = 2;
    table.pointCount = 3;
    table.headers = {"", "Ch#1", "Ch#2"};
    table.value = [](int, int) { return 1.0; };
    auto* dialog = new CResultsDlg(m_frame, table, false);
    CResultsGrid* grid = dialog->GetGrid();
    const auto columns = [&] {
        return std::vector<int>{grid->GetColumnWidth(0), grid->GetColumnWidth(1), grid->GetColumnWidth(2)};
    };
    // (420 - 20) / 3 each.
    EXPECT_EQ(columns(), (std::vector<int>{133, 133, 133}));
    dialog->SetSize(dialog->GetSize() + wxSize(300, 100));
    // Lays the window out at once, without waiting for the size event to come through the event
    // loop.
    dialog->SendSizeEvent();
    // The grid takes the whole growth: 420 + 300 = 720 wide and 220 + 100 = 320 high. Each column
    // then gets (720 - 20) / 3 = 233.
    EXPECT_EQ(grid->GetSize(), wxSize(720, 320));
    EXPECT_EQ(columns(), (std::vector<int>{233, 233, 233}));
    dialog->SetSize(dialog->GetMinSize());
    dialog->SendSizeEvent();
    EXPECT_EQ(grid->GetSize(), wxSize(420, 220));
    // Back at exactly 133, so the rounding of the wider layout leaves no trace in the narrow one.
    EXPECT_EQ(columns(), (std::vector<int>{133, 133, 133}));
    dialog->Destroy();
}

TEST_F(ResultWindowsTest, RoomAcousticsWindowShowsTheFirstRecord)
{
    CRoomAcousticDlg* window = m_window->GetRoomAcousticWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsShown());  // created hidden
    EXPECT_EQ(window->GetControlText(CRoomAcousticDlg::kIdRt60), "--");

    const double rate = 48000.0;
    std::vector<float> response(static_cast<std::size_t>(2.0 * rate));
    // An ideal decay over 2 s. The amplitude's exponent is halved, so the energy falls as
    // exp(-13.8155 * t), which is 60 dB in 1 s; hence the 1.00s in the three decay times below.
    for (std::size_t i = 0; i < response.size(); ++i)
        response[i] = static_cast<float>(std::exp(-13.8155 * static_cast<double>(i) / rate / 2.0));
    // Writes into the record of index 0, the one the window reads when it is shown.
    EvaluateRoomAcoustics(response.data(), static_cast<int>(response.size()), rate,
                          View().GetRoomAcousticResults(0), -5.0, -35.0, 100, 0);

    EXPECT_TRUE(View().OnCommand(view_command::kRoomAcoustics));
    ASSERT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetControlText(CRoomAcousticDlg::kIdRt60), "1.00s");
    EXPECT_EQ(window->GetControlText(CRoomAcousticDlg::kIdRt30), "1.00s");
    EXPECT_EQ(window->GetControlText(CRoomAcousticDlg::kIdEdt), "1.00s");
    // The energy of the first 50 ms is 1 - exp(-13.8155 * 0.05) = 49.88 % of the whole. Against
    // the remaining 50.12 % that is -0.02 dB, which rounds to -0.0 and keeps its sign.
    EXPECT_EQ(window->GetControlText(CRoomAcousticDlg::kIdC50), "-0.0dB");
    // 66.89 % against 33.11 % is a ratio of 2.02, or 3.05 dB.
    EXPECT_EQ(window->GetControlText(CRoomAcousticDlg::kIdC80), "3.1dB");
    EXPECT_EQ(window->GetControlText(CRoomAcousticDlg::kIdD50), "49.88%");
    // D80 = 1 - exp(-13.8155 * 0.08) = 66.89 %.
    EXPECT_EQ(window->GetControlText(CRoomAcousticDlg::kIdD80).substr(0, 4), "66.8");
    SaveWindowPicture(window, "room-acoustics-window");

    // The readout refresh follows the record; closing only hides the window.
    View().GetRoomAcousticResults(0).m_decayTimes[0] = 2.5;
    m_window->RefreshReadouts();
    EXPECT_EQ(window->GetControlText(CRoomAcousticDlg::kIdRt60), "2500ms");
    window->Close();
    EXPECT_FALSE(window->IsShown());
    // The same object is still there, so the pointer stays usable after closing.
    EXPECT_EQ(m_window->GetRoomAcousticWindow(), window);
}

}  // namespace

#include "platform/ui/MessageBoxService.h"
#include "view/ui/SplViewerSelectDlg.h"

#include <wx/choice.h>

namespace
{

// A logger run with fixed lists and freely settable length, resolution and start. The dialog holds
// a pointer to it, so a test can change the run while the dialog is open.
class StoredRun : public CSplLoggerData
{
public:
    std::int64_t GetBlockCount() const override { return blocks; }
    double GetTimeResolution() const override { return resolution; }
    std::time_t GetStartTime() const override { return start; }
    std::vector<int> GetWeightings() const override { return {0, 1, 2}; }
    std::vector<double> GetBandCentres() const override { return {500.0, 1000.0, 2000.0}; }
    std::int64_t blocks = 10;
    double resolution = 1.0;
    std::time_t start = 0;
};

TEST(SplViewerSelectDlgTest, RefusesTheClockPulseMaximumForShortOrCoarseRunsAndStaysOpen)
{
    if (!testsupport::WxStarted())
        GTEST_SKIP() << "no display (run under xvfb-run)";
    std::vector<std::string> messages;
    // Answers the message boxes while it is in scope and keeps their texts; a real box would wait
    // for a user.
    platform::ui::ScopedMessageBoxResponder responder(
        [&](const platform::ui::MessageBoxRequest& request)
        {
            messages.push_back(request.text);
            return wxID_OK;
        });
    StoredRun run;
    // 1100 is not among the run's centres; the dialog selects 1000, the closest of them.
    CSplViewerSelectDlg dialog(nullptr, &run, kSplTypeTaktmax, 1, 1100.0);
    EXPECT_EQ(dialog.GetChoice(CSplViewerSelectDlg::kIdType)->GetCount(), 8u);
    EXPECT_EQ(dialog.GetChoice(CSplViewerSelectDlg::kIdType)->GetStringSelection(),
              "Taktmaximalpegel LAFT(t)");
    EXPECT_EQ(dialog.GetChoice(CSplViewerSelectDlg::kIdWeighting)->GetStringSelection(), "A");
    EXPECT_EQ(dialog.GetChoice(CSplViewerSelectDlg::kIdCentre)->GetStringSelection(), "1000");
    // The entry for the full span comes first, so the centres start at index 1 and selection 3
    // further down means 2000.
    EXPECT_EQ(dialog.GetChoice(CSplViewerSelectDlg::kIdCentre)->GetString(0), "full span");
    EXPECT_EQ(dialog.GetControlText(CSplViewerSelectDlg::kIdBlocks), "10");
    // 10 blocks of 1.0 s each.
    EXPECT_EQ(dialog.GetControlText(CSplViewerSelectDlg::kIdDuration), "10.00s");
    // Each flag starts as the opposite of what is expected, so a step that never ran fails the
    // test.
    bool firstTaken = true;
    bool secondTaken = true;
    bool thirdTaken = false;
    // The run differs at each OK: 10 blocks of 1 s are too short, 3 blocks of 6 s last 18 s but
    // are too coarse, and 20 blocks of 1 s are accepted. Only the accepted OK ends the modal loop,
    // which lets the later steps run in the same dialog.
    const int result = testsupport::RunModalSteps(
        dialog, {[&] { firstTaken = dialog.OnOK(); },
                 [&]
                 {
                     run.blocks = 3;
                     run.resolution = 6.0;
                     secondTaken = dialog.OnOK();
                 },
                 [&]
                 {
                     run.blocks = 20;
                     run.resolution = 1.0;
                     dialog.GetChoice(CSplViewerSelectDlg::kIdCentre)->SetSelection(3);
                     thirdTaken = dialog.OnOK();
                 }});
    EXPECT_FALSE(firstTaken);
    EXPECT_FALSE(secondTaken);
    EXPECT_TRUE(thirdTaken);
    EXPECT_EQ(result, wxID_OK);
    // Stops here on a wrong count, before the list is indexed.
    ASSERT_EQ(messages.size(), 2u);
    // The escapes are the UTF-8 bytes of ß and ü. No hex digit may follow such an escape directly,
    // as the compiler would take it into the number.
    EXPECT_EQ(messages[0], "Die Me\xC3\x9Fzeit ist zu kurz f\xC3\xBCr den Taktmaximalpegel");
    EXPECT_EQ(messages[1], "Die Zeitaufl\xC3\xB6sung ist zu gering f\xC3\xBCr den Taktmaximalpegel");
    // The accepted OK leaves the choices in these members: the list's index 3 has become the
    // frequency 2000.0.
    EXPECT_EQ(dialog.m_nType, kSplTypeTaktmax);
    EXPECT_EQ(dialog.m_nWeighting, 1);
    EXPECT_EQ(dialog.m_dCentre, 2000.0);
}

// The start time reads with its date and its time of day, and the window shows all of it: a long
// weekday and month make the longest text.
TEST(SplViewerSelectDlgTest, ShowsTheWholeStartTime)
{
    if (!testsupport::WxStarted())
        GTEST_SKIP() << "no display (run under xvfb-run)";
    StoredRun run;
    std::tm local{};
    ASSERT_NE(strptime("2026-09-30 23:59:58", "%Y-%m-%d %H:%M:%S", &local), nullptr);
    // Lets mktime find out whether summer time applies, so the time of day stays 23:59:58 in any
    // time zone of the test machine.
    local.tm_isdst = -1;
    run.start = std::mktime(&local);
    CSplViewerSelectDlg dialog(nullptr, &run, 0, 1, -1.0);
    const std::string expected = "Wednesday, September 30, 2026 23:59:58";
    EXPECT_EQ(dialog.GetControlText(CSplViewerSelectDlg::kIdStartTime), expected);
    // Measured while the dialog is on the screen and checked after it has closed.
    wxSize shown;
    wxSize needed;
    wxRect inside;
    wxRect client;
    testsupport::RunModalSteps(dialog,
                               {[&]
                                {
                                    wxWindow* label = dialog.FindWindow(CSplViewerSelectDlg::kIdStartTime);
                                    ASSERT_NE(label, nullptr);
                                    shown = label->GetSize();
                                    needed = label->GetBestSize();
                                    // Taken through screen coordinates, so the rectangle is
                                    // relative to the dialog even if the label sits in a nested
                                    // panel.
                                    inside = wxRect(dialog.ScreenToClient(label->GetScreenPosition()), shown);
                                    client = wxRect(wxPoint(0, 0), dialog.GetClientSize());
                                    SaveWindowPicture(&dialog, "spl-viewer-select-results");
                                    dialog.EndModal(wxID_CANCEL);
                                }});
    // The best size is what the label needs for its whole text; a smaller actual size means that
    // part of it is hidden.
    EXPECT_GE(shown.x, needed.x) << "the start time is cut: " << shown.x << " of " << needed.x << " pixels";
    EXPECT_GE(shown.y, needed.y);
    EXPECT_TRUE(client.Contains(inside)) << "the start time reaches outside the window";
}

}  // namespace
