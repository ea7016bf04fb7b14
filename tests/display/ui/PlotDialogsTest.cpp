// The plot dialog, the plot image export and the curve and text label dialogs under the window
// toolkit.
#include "common/controls/ColorComboBox.h"
#include "common/controls/ItemComboBox.h"
#include "display/ui/CurveDialogs.h"
#include "display/ui/DispPropPages.h"
#include "display/ui/FilterDesignerDlg.h"
#include "display/ui/LineStylesDlg.h"
#include "display/ui/MsBarChart.h"
#include "display/ui/PlotDlg.h"
#include "display/ui/PlotImageExport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/RecordingCanvas.h"
#include "platform/image/Image.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/display/ScopedLanguage.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/NumericLocale.h"
#include "tests/support/WxEnvironment.h"

namespace
{

// Drives the plot, curve, text label, waterfall and vectorscope dialogs under a hidden owner
// frame, with no user present. Message boxes are answered with OK by m_responder, which appends
// their texts to m_messages, so a test can check both the wording and the number of complaints.
// The zoom page is answered through the static hook CPlotDlg::s_fnZoomAnswer. Tests either push
// values through TransferDataToWindow, edited controls and TransferDataFromWindow, or draw a plot
// on a recording canvas and inspect the recorded operations.
class PlotDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once, but GoogleTest still runs TearDown, so the members below
        // must be valid to tear down while still null.
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        m_frame = new wxFrame(nullptr, wxID_ANY, "owner");
        // The callback keeps a pointer to this fixture and writes into m_messages, so the
        // responder must be gone before the fixture is.
        m_responder = std::make_unique<platform::ui::ScopedMessageBoxResponder>(
            [this](const platform::ui::MessageBoxRequest& request)
            {
                m_messages.push_back(request.text);
                return wxID_OK;
            });
    }
    void TearDown() override
    {
        // The hook is static and outlives the test. A lambda left in it could refer to locals of a
        // finished test, such as the counter captured by reference in the first one.
        CPlotDlg::s_fnZoomAnswer = nullptr;
        m_responder.reset();
        // Still null when SetUp skipped. Destroy is the toolkit's way to end a top-level window;
        // it defers the deletion until pending events are handled.
        if (m_frame != nullptr)
            m_frame->Destroy();
    }

    // The tests compare English message texts and titles, so the language is set as a member,
    // before SetUp runs.
    displaytest::ScopedLanguage m_english{LANGUAGE_ENGLISH};
    wxFrame* m_frame = nullptr;
    std::vector<std::string> m_messages;
    std::unique_ptr<platform::ui::ScopedMessageBoxResponder> m_responder;
};

// One call of OnZoom has to show the page twice: the first answer is refused with two messages,
// the second is accepted.
TEST_F(PlotDialogsTest, NegativeXMinOnALogAxisShowsBothMessagesAndReopens)
{
    auto* dialog = new CPlotDlg(m_frame);
    // The logarithmic axis is what brings up the second message; a negative x min alone accounts
    // for the first.
    dialog->GetPlot().m_viewRange.m_bXLog = 1;
    dialog->GetPlot().m_viewRange.m_dXMin = 20.0;
    dialog->GetPlot().m_viewRange.m_dXMax = 20000.0;
    int shown = 0;
    // Stands in for the user on the zoom page: what it writes into the page counts as typed, true
    // as OK and false as Cancel.
    CPlotDlg::s_fnZoomAnswer = [&shown](CDispProp_zoom& page)
    {
        ++shown;
        if (shown == 1)
        {
            // On the first showing the page must already hold the plot's own view range.
            EXPECT_TRUE(page.m_bXLog);
            EXPECT_EQ(page.m_dXMin, 20.0);
            page.m_dXMin = -1.0;
            return true;
        }
        // Reopened with what was entered.
        EXPECT_EQ(page.m_dXMin, -1.0);
        // A valid pair ends the loop. If -1 were left in place, the page would be refused again
        // and OnZoom would not return.
        page.m_dXMin = 50.0;
        page.m_dXMax = 5000.0;
        return true;
    };
    dialog->OnZoom();
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[0], "x min must not be negative");
    EXPECT_EQ(m_messages[1], "negative x axis range can't be logarithmic");
    // Only the second round's values reach the plot; the refused -1 leaves no trace.
    EXPECT_EQ(dialog->GetPlot().m_viewRange.m_dXMin, 50.0);
    EXPECT_EQ(dialog->GetPlot().m_viewRange.m_dXMax, 5000.0);
    // Cancel changes nothing.
    CPlotDlg::s_fnZoomAnswer = [](CDispProp_zoom& page)
    {
        // The page is edited before it is cancelled, so the unchanged 5000 below proves that the
        // edit was dropped, not that nothing was entered.
        page.m_dXMax = 7.0;
        return false;
    };
    dialog->OnZoom();
    EXPECT_EQ(dialog->GetPlot().m_viewRange.m_dXMax, 5000.0);
    dialog->Destroy();
}

// Checks the button against the client area at a small and a large size, so a position fixed for
// one of them fails at the other.
TEST_F(PlotDialogsTest, ZoomButtonStaysBottomRightAfterAResize)
{
    auto* dialog = new CPlotDlg(m_frame);
    dialog->Show();
    for (const wxSize size : {wxSize(500, 400), wxSize(900, 700)})
    {
        dialog->SetClientSize(size);
        // The size event is handed to the dialog directly, so its layout has run before the
        // button's rectangle is read, whether or not the toolkit has delivered one of its own.
        wxSizeEvent event(dialog->GetSize(), dialog->GetId());
        event.SetEventObject(dialog);
        dialog->GetEventHandler()->ProcessEvent(event);
        const wxRect button = dialog->GetZoomButton()->GetRect();
        const wxSize client = dialog->GetClientSize();
        // GetRight is the last column inside the rectangle, so adding 1 gives the edge that
        // compares with the client width. At a width of 500 the edge may lie from 488 to 512.
        EXPECT_NEAR(button.GetRight() + 1, client.x, 12) << size.x;
        EXPECT_NEAR(button.GetBottom() + 1, client.y, 12) << size.y;
        // Rules out a button stretched across the dialog, which would also touch the right edge.
        EXPECT_GT(button.GetLeft(), client.x / 2);
    }
    EXPECT_EQ(dialog->FindWindow(CPlotDlg::kIdPreview)->IsShown(), false);
    EXPECT_EQ(dialog->FindWindow(CPlotDlg::kIdRefresh)->IsShown(), false);
    dialog->Destroy();
}

// Follows one exporter through fitting, saving and reloading, first with x positions derived from
// the bin width, then with a table of x values.
TEST_F(PlotDialogsTest, ExportWrites800By600WithTheGreyBackgroundAndFitsTheRange)
{
    const std::filesystem::path folder = std::filesystem::path(TESSARIN_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(folder);
    std::vector<float> data(100);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = 0.1f + 0.01f * static_cast<float>(i);
    CPlotImageExport exporter;
    exporter.m_plot.m_dBinWidth = 2.5;
    // Without an x table the positions come from the bin width. The fitted range covers 100 bins
    // of 2.5, which ends at 250, not at the last point's 99 * 2.5 = 247.5.
    exporter.SetData(nullptr, data.data(), 100);
    exporter.FitXRange();
    EXPECT_EQ(exporter.m_plot.m_viewRange.m_dXMin, 0.0);
    EXPECT_EQ(exporter.m_plot.m_viewRange.m_dXMax, 250.0);
    // The y fit comes after the switch to decibels, so it is made for the scale that is saved.
    exporter.SetDbScale();
    exporter.FitYRange();
    EXPECT_LT(exporter.m_plot.m_viewRange.m_dYMin, exporter.m_plot.m_viewRange.m_dYMax);
    exporter.m_strFileName = (folder / "plot-image-export.png").string();
    ASSERT_TRUE(exporter.Save());
    const wxImage image = platform::LoadImage(exporter.m_strFileName);
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetWidth(), 800);
    EXPECT_EQ(image.GetHeight(), 600);
    // The plot's edges are known once Save has drawn it. Three pixels inwards from the left and
    // bottom edges the sample misses the axis lines and hits the background.
    const int x = exporter.m_plot.m_nPlotLeft + 3;
    const int y = exporter.m_plot.m_nPlotBottom - 3;
    EXPECT_EQ(image.GetRed(x, y), 0xD2);
    EXPECT_EQ(image.GetGreen(x, y), 0xD2);
    EXPECT_EQ(image.GetBlue(x, y), 0xD2);
    // With an x table: its first and last entry.
    std::vector<float> xs(100);
    // The table runs from 10 to 10 + 99 = 109. The bin width of 2.5 is still set, so the expected
    // ends also show that the table takes precedence over it.
    for (std::size_t i = 0; i < xs.size(); ++i)
        xs[i] = 10.0f + static_cast<float>(i);
    exporter.SetData(xs.data(), data.data(), 100);
    exporter.FitXRange();
    EXPECT_EQ(exporter.m_plot.m_viewRange.m_dXMin, 10.0);
    EXPECT_EQ(exporter.m_plot.m_viewRange.m_dXMax, 109.0);
    // A file that cannot be written is reported.
    exporter.m_strFileName = (folder / "missing-folder" / "x" / "plot.png").string();
    EXPECT_FALSE(exporter.Save());
}

// A transfer that returns false is what keeps a toolkit dialog open after OK; the stored size must
// survive each refusal.
TEST_F(PlotDialogsTest, TextLabelDialogKeepsAnOutOfRangeSizeOpen)
{
    CTextLabelDlg dialog(m_frame);
    dialog.m_strText = "peak";
    dialog.m_nSize = 14;
    dialog.TransferDataToWindow();
    auto* size = static_cast<wxTextCtrl*>(dialog.FindWindow(CTextLabelDlg::kIdSize));
    auto* text = static_cast<wxTextCtrl*>(dialog.FindWindow(CTextLabelDlg::kIdText));
    ASSERT_NE(size, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(size->GetValue(), "14");
    // 0 and 201 lie outside the range, the empty text and "12x" are not whole numbers, and "-3"
    // must not wrap round to a large unsigned size.
    for (const char* refused : {"0", "201", "", "12x", "-3"})
    {
        // ChangeValue sets the text without sending a text event, unlike SetValue.
        size->ChangeValue(refused);
        EXPECT_FALSE(dialog.TransferDataFromWindow()) << refused;
    }
    // One message for each of the five refused entries, so none was refused silently or reported
    // twice.
    EXPECT_EQ(m_messages.size(), 5u);
    EXPECT_EQ(dialog.m_nSize, 14u);
    // The highest size that is accepted, next to the refused 201.
    size->ChangeValue("200");
    text->ChangeValue("1 kHz");
    static_cast<wxCheckBox*>(dialog.FindWindow(CTextLabelDlg::kIdDelete))->SetValue(true);
    ASSERT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(dialog.m_nSize, 200u);
    EXPECT_EQ(dialog.m_strText, "1 kHz");
    EXPECT_EQ(dialog.m_bDelete, 1);
}

// Only the label and the active box are edited. The width of 3 must come back unchanged, which
// shows that the transfer does not reset the rest of the style.
TEST_F(PlotDialogsTest, CurveDialogCopiesTheLabelIntoTheStyle)
{
    CCurvePropertiesDlg dialog(m_frame);
    dialog.m_style.m_strLabel = "Ch#1";
    dialog.m_style.m_nWidth = 3;
    dialog.m_bActive = 1;
    dialog.TransferDataToWindow();
    auto* label = static_cast<wxTextCtrl*>(dialog.FindWindow(CCurvePropertiesDlg::kIdLabel));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetValue(), "Ch#1");
    EXPECT_EQ(dialog.GetTitle(), "Properties");
    label->ChangeValue("Left mic");
    static_cast<wxCheckBox*>(dialog.FindWindow(CCurvePropertiesDlg::kIdActive))->SetValue(false);
    ASSERT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(dialog.m_style.m_strLabel, "Left mic");
    EXPECT_EQ(dialog.m_style.m_nWidth, 3);
    EXPECT_EQ(dialog.m_bActive, 0);
}

// The "Line style" button opens the line styles over the curve dialog; their OK changes the curve
// dialog's style, their Cancel leaves it, and the curve dialog's own OK hands both on.
TEST_F(PlotDialogsTest, CurveDialogEditsItsStyleInTheNestedLineStyles)
{
    using testsupport::ModalStep;
    using testsupport::On;
    using testsupport::Press;
    // Both ways of closing the line styles run through the same steps; only the button pressed
    // there and the expected style differ.
    for (const bool confirm : {true, false})
    {
        CCurvePropertiesDlg dialog(m_frame);
        dialog.m_style.m_strLabel = "Ch#1";
        dialog.m_style.m_nColorIndex = 1;
        dialog.m_style.m_nWidth = 1;
        dialog.m_bActive = 1;
        // Set once the press that opened the line styles has returned, that is, after their modal
        // loop has ended. The last step waits for it.
        bool innerClosed = false;
        std::size_t ran = 0;
        // The steps capture the dialog and the flags by reference, which is sound because the call
        // returns only after the curve dialog has closed.
        const int result = testsupport::RunModalSteps(
            dialog,
            {[&]
             {
                 // Blocks in the line styles' own loop, where the next steps run.
                 EXPECT_TRUE(Press(dialog, CCurvePropertiesDlg::kIdLineStyles));
                 innerClosed = true;
             },
             On<CLineStylesDlg>(
                 [&](CLineStylesDlg& styles)
                 {
                     // The selection equals the colour index, so the style was handed to the
                     // nested dialog before it opened.
                     EXPECT_EQ(styles.m_controls.color->GetSelection(), 1);
                     styles.m_controls.color->SetSelection(9);
                     // The width entries start at 1, so selection 2 stands for a width of 3, the
                     // value expected below after OK.
                     styles.m_controls.width->SetSelection(2);
                     EXPECT_TRUE(Press(styles, confirm ? wxID_OK : wxID_CANCEL));
                 }),
             ModalStep(
                 [&]
                 {
                     // Runs only when innerClosed is true. Pressed earlier, OK would go to the
                     // curve dialog while the line styles were still open above it.
                     static_cast<wxTextCtrl*>(dialog.FindWindow(CCurvePropertiesDlg::kIdLabel))
                         ->ChangeValue("Left mic");
                     EXPECT_TRUE(Press(dialog, wxID_OK));
                 },
                 [&] { return innerClosed; })},
            &ran);
        // The count shows that no step was left out; otherwise the checks inside a step that never
        // ran would go unnoticed.
        EXPECT_EQ(ran, 3u) << confirm;
        ASSERT_EQ(result, wxID_OK) << confirm;
        // After Cancel the style keeps colour 1 and width 1, although the nested controls had been
        // changed. The label comes from the curve dialog itself and is taken over either way.
        EXPECT_EQ(dialog.m_style.m_nColorIndex, confirm ? 9 : 1);
        EXPECT_EQ(dialog.m_style.m_nWidth, confirm ? 3 : 1);
        EXPECT_EQ(dialog.m_style.m_strLabel, "Left mic");
    }
}

}  // namespace

namespace
{

using Kind = gfx::RecordingCanvas::Kind;

// Counts in the canvas's own operations only; unlike DrawPlot it does not look into the images
// drawn along the way.
int CountOps(const gfx::RecordingCanvas& canvas, Kind kind)
{
    int count = 0;
    for (const auto& op : canvas.Ops())
        count += op.kind == kind ? 1 : 0;
    return count;
}

// The texts the plot draws, and the vertices of its polylines (the curves).
struct DrawnPlot
{
    std::vector<std::string> texts;
    // The points of successive polylines are joined into one list, so the limits between curves
    // are lost. That is enough for checks on level and extent.
    std::vector<gfx::Point> vertices;
};

DrawnPlot DrawPlot(CPlot& plot, int width, int height)
{
    gfx::RecordingCanvas canvas(width, height);
    // Asks for a complete drawing, so that the scale texts are recorded on this canvas too and not
    // taken over from an earlier draw.
    plot.ForceRedraw();
    plot.Draw(canvas, 0, 0, width, height);
    // The frame (scales and texts) is drawn into an image of its own, the curves over its copy.
    std::vector<const gfx::RecordingCanvas::Record*> records{&canvas.Recorded()};
    for (const auto& image : canvas.Images())
        records.push_back(image.get());
    // Texts and points are copied out, because the records belong to the canvas, which ends with
    // this function.
    DrawnPlot drawn;
    for (const auto* record : records)
        for (const auto& op : record->ops)
        {
            if (op.kind == Kind::Text)
                drawn.texts.push_back(op.text);
            if (op.kind == Kind::Polyline)
                drawn.vertices.insert(drawn.vertices.end(), op.points.begin(), op.points.end());
        }
    return drawn;
}

// The ranges entered on the zoom page reach the dialog's plot: its scales are labelled with the new
// ends and the curve (a level of 0.5 over 0..990) lies where the new y range puts it.
TEST_F(PlotDialogsTest, ZoomPageRangesReachThePlotsScalesAndCurve)
{
    auto* dialog = new CPlotDlg(m_frame);
    CPlot& plot = dialog->GetPlot();
    std::vector<float> data(100, 0.5f);
    plot.m_pData = data.data();
    plot.m_nChannels = 1;
    plot.m_dataRange.m_nPoints = 100;
    // 100 points at a spacing of 10 reach from 0 to 990.
    plot.m_dBinWidth = 10.0;
    plot.m_viewRange.m_dXMin = 0.0;
    plot.m_viewRange.m_dXMax = 1000.0;
    plot.m_viewRange.m_dYMin = 0.0;
    plot.m_viewRange.m_dYMax = 1.0;
    plot.RecreatePens();
    plot.ApplySettings();
    // The curve's level on the screen: a fraction of the plot's height above its bottom edge.
    const auto expectLevelAt = [&plot](const DrawnPlot& drawn, double fraction)
    {
        // Screen y grows downwards, so the fraction is taken off the bottom edge. With the bottom
        // at 350 and the top at 50, a fraction of 0.25 gives 350 - 0.25 * 300 = 275.
        const double y = plot.m_nPlotBottom - fraction * (plot.m_nPlotBottom - plot.m_nPlotTop);
        // Without this check an empty curve would pass, since the loop below would have nothing to
        // compare.
        ASSERT_GE(drawn.vertices.size(), 2u);
        for (const gfx::Point& vertex : drawn.vertices)
            EXPECT_NEAR(vertex.y, y, 1.0) << vertex.x;
    };
    // Compares whole texts, so "100" is not found in a label such as "1000".
    const auto shows = [](const DrawnPlot& drawn, const std::string& text)
    { return std::find(drawn.texts.begin(), drawn.texts.end(), text) != drawn.texts.end(); };

    // The picture before the zoom is checked as well, so the labels seen or missing afterwards are
    // known to come from the new ranges.
    const DrawnPlot before = DrawPlot(plot, 600, 400);
    EXPECT_TRUE(shows(before, "1k"));
    EXPECT_TRUE(shows(before, "1.0"));
    EXPECT_FALSE(shows(before, "2.0"));
    expectLevelAt(before, 0.5);

    CPlotDlg::s_fnZoomAnswer = [](CDispProp_zoom& page)
    {
        page.m_dXMin = 100.0;
        page.m_dXMax = 500.0;
        page.m_dYMin = 0.0;
        page.m_dYMax = 2.0;
        return true;
    };
    dialog->OnZoom();
    const DrawnPlot after = DrawPlot(plot, 600, 400);
    EXPECT_TRUE(shows(after, "100"));
    EXPECT_TRUE(shows(after, "500"));
    EXPECT_FALSE(shows(after, "1k"));
    EXPECT_TRUE(shows(after, "2.0"));
    // The data is unchanged, but 0.5 on a y range of 0 to 2 is a quarter of the height, where it
    // was half before.
    expectLevelAt(after, 0.25);
    // The curve spans the new x range: from the plot's left edge to its right one.
    const auto [left, right] =
        std::minmax_element(after.vertices.begin(), after.vertices.end(),
                            [](const gfx::Point& a, const gfx::Point& b) { return a.x < b.x; });
    // The new range of 100 to 500 lies inside the data's 0 to 990, so the curve has to reach both
    // edges of the plot.
    EXPECT_NEAR(left->x, plot.m_nPlotLeft, 2);
    EXPECT_NEAR(right->x, plot.m_nPlotRight, 2);
    dialog->Destroy();
}

// Runs a table of counts and scales through one chart. Bars are recorded as Rectangle and the
// background as FillRect, which lets them be counted apart.
TEST_F(PlotDialogsTest, MillisecondChartDrawsOnlyItsBackgroundWithoutValuesOrScale)
{
    auto* chart = new CMsBarChart(m_frame, wxDefaultPosition, wxSize(300, 200));
    // 120 exceeds the scale of 100 used below and still has to give exactly one bar and one label.
    const int values[] = {0, 40, 120};
    struct Case
    {
        const char* name;
        int count;
        int scale;
        int bars;
        int texts;
    } const cases[] = {
        {"no values", 0, 100, 0, 0},
        {"scale 0", 3, 0, 0, 0},
        {"negative scale", 3, -5, 0, 0},
        {"three values: 0 draws no bar but its label", 3, 100, 2, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        chart->m_nScaleMax = c.scale;
        EXPECT_EQ(chart->SetValues(values, c.count), c.count);
        gfx::RecordingCanvas canvas(300, 200);
        chart->Paint(canvas, 300, 200);
        // The background is filled once in each case, even when there is nothing to show on it.
        EXPECT_EQ(CountOps(canvas, Kind::FillRect), 1);
        EXPECT_EQ(CountOps(canvas, Kind::Rectangle), c.bars);
        EXPECT_EQ(CountOps(canvas, Kind::Text), c.texts);
    }
    // The maximum is kept as given: 120, not cut to the scale of 100.
    EXPECT_EQ(chart->m_nLastMax, 120);
    chart->Destroy();
}

}  // namespace

namespace
{

// A stop of -1 stands for the full span and is shown as a ticked box. The test takes it through
// unticking, a real stop time and ticking again.
TEST_F(PlotDialogsTest, WaterfallStopOfMinusOneOpensWithFullSpan)
{
    CWaterfallSettingsDlg dialog(m_frame);
    dialog.m_dStop = -1.0;
    dialog.m_dStart = 2.0;
    dialog.TransferDataToWindow();
    auto* fullSpan = static_cast<wxCheckBox*>(dialog.FindWindow(CWaterfallSettingsDlg::kIdFullSpan));
    auto* stop = static_cast<wxTextCtrl*>(dialog.FindWindow(CWaterfallSettingsDlg::kIdStop));
    auto* start = static_cast<wxTextCtrl*>(dialog.FindWindow(CWaterfallSettingsDlg::kIdStart));
    EXPECT_TRUE(fullSpan->GetValue());
    // Unticked without a new stop time: -1 stays.
    fullSpan->SetValue(false);
    ASSERT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(dialog.m_dStop, -1.0);
    stop->ChangeValue("12.5");
    ASSERT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(dialog.m_dStop, 12.5);
    // The stop field still reads 12.5, so the ticked box takes precedence over a valid number.
    fullSpan->SetValue(true);
    ASSERT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(dialog.m_dStop, -1.0);
    // Out of range stays open.
    for (const auto& [edit, value] :
         {std::pair{start, "101"}, std::pair{start, "-0.5"}, std::pair{stop, "-2"}})
    {
        // Both fields go back to valid values first, so only the one edited next can cause the
        // refusal. The full span box is still ticked here, so the stop text is checked even then.
        start->ChangeValue("0");
        stop->ChangeValue("5");
        edit->ChangeValue(value);
        EXPECT_FALSE(dialog.TransferDataFromWindow()) << value;
    }
    // Three refused entries, three messages; the accepted transfers before them raised none.
    EXPECT_EQ(m_messages.size(), 3u);
}

TEST_F(PlotDialogsTest, VectorscopeHistoryDepthIsLimitedToTheImagesSlots)
{
    CVectorscopeSettingsDlg dialog(m_frame);
    // These are the values a new dialog starts with, read before anything is transferred.
    EXPECT_EQ(dialog.m_nRotation, 1);
    EXPECT_EQ(dialog.m_nStyle, 1);
    EXPECT_EQ(dialog.m_dDecay, 0.85);
    dialog.TransferDataToWindow();
    auto* depth = static_cast<wxTextCtrl*>(dialog.FindWindow(CVectorscopeSettingsDlg::kIdDepth));
    // One above the limit, one negative and one that is no number; 256 itself is accepted below.
    for (const char* refused : {"257", "-1", "many"})
    {
        depth->ChangeValue(refused);
        EXPECT_FALSE(dialog.TransferDataFromWindow()) << refused;
    }
    depth->ChangeValue("256");
    ASSERT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(dialog.m_nDepth, 256);
    EXPECT_EQ(m_messages.size(), 3u);
}

// The rotation angle's limits of a thousand million either way are named in full.
TEST_F(PlotDialogsTest, VectorscopeAngleOutOfRangeNamesItsLimitsInFull)
{
    CVectorscopeSettingsDlg dialog(m_frame);
    dialog.m_dFreeAngle = 30.0;
    dialog.TransferDataToWindow();
    // The entry is a valid number in exponent form, 2000000000, twice the upper limit.
    static_cast<wxTextCtrl*>(dialog.FindWindow(CVectorscopeSettingsDlg::kIdFreeAngle))->ChangeValue("2e9");
    EXPECT_FALSE(dialog.TransferDataFromWindow());
    // Comparing the whole list checks the wording and that there was just one message. The limits
    // must appear in plain digits, not as 1e+09.
    EXPECT_EQ(m_messages,
              (std::vector<std::string>{"Please enter a number between -1000000000 and 1000000000."}));
    EXPECT_EQ(dialog.m_dFreeAngle, 30.0);
}

// A user whose locale writes decimal commas still types numbers with a point, as in every other
// dialog, and the dialogs show them with a point.
TEST_F(PlotDialogsTest, CurveSettingsReadAPointWhateverTheUserLocale)
{
    // Declared before the dialogs, so it is in force while they are filled and read, and it is
    // destroyed after them.
    testsupport::DecimalCommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no decimal-comma locale installed";
    CVectorscopeSettingsDlg vectorscope(m_frame);
    vectorscope.m_dFreeAngle = 22.5;
    vectorscope.TransferDataToWindow();
    auto* angle = static_cast<wxTextCtrl*>(vectorscope.FindWindow(CVectorscopeSettingsDlg::kIdFreeAngle));
    auto* decay = static_cast<wxTextCtrl*>(vectorscope.FindWindow(CVectorscopeSettingsDlg::kIdDecay));
    EXPECT_EQ(angle->GetValue(), "22.5");
    EXPECT_EQ(decay->GetValue(), "0.85");
    decay->ChangeValue("0.5");
    angle->ChangeValue("-12.25");
    ASSERT_TRUE(vectorscope.TransferDataFromWindow());
    // 0.5 and -12.25 have exact binary forms, so plain equality is enough.
    EXPECT_EQ(vectorscope.m_dDecay, 0.5);
    EXPECT_EQ(vectorscope.m_dFreeAngle, -12.25);
    EXPECT_TRUE(m_messages.empty());

    // A comma is no decimal separator: the entry is refused and nothing changes.
    decay->ChangeValue("0,7");
    EXPECT_FALSE(vectorscope.TransferDataFromWindow());
    EXPECT_EQ(vectorscope.m_dDecay, 0.5);
    EXPECT_EQ(m_messages.size(), 1u);

    CWaterfallSettingsDlg waterfall(m_frame);
    waterfall.m_dStop = 5.0;
    waterfall.m_fYMax = 1.5f;
    waterfall.TransferDataToWindow();
    auto* yMax = static_cast<wxTextCtrl*>(waterfall.FindWindow(CWaterfallSettingsDlg::kIdYMax));
    EXPECT_EQ(yMax->GetValue(), "1.5");
    yMax->ChangeValue("-2.5");
    static_cast<wxTextCtrl*>(waterfall.FindWindow(CWaterfallSettingsDlg::kIdStart))->ChangeValue("0.5");
    static_cast<wxTextCtrl*>(waterfall.FindWindow(CWaterfallSettingsDlg::kIdStop))->ChangeValue("12.75");
    ASSERT_TRUE(waterfall.TransferDataFromWindow());
    EXPECT_EQ(waterfall.m_dStart, 0.5);
    EXPECT_EQ(waterfall.m_dStop, 12.75);
    EXPECT_EQ(waterfall.m_fYMax, -2.5f);
    // Still the one message from the refused "0,7"; the waterfall dialog accepted its points
    // without complaint.
    EXPECT_EQ(m_messages.size(), 1u);
}

// Draws the plot at `size` and checks that every text lies whole inside it; true when the x axis
// ends with its label "20k".
bool DrawsLabelsWholeAndThe20kLabel(CPlot& plot, wxSize size)
{
    gfx::RecordingCanvas canvas(size.x, size.y);
    plot.ForceRedraw();
    plot.Draw(canvas, 0, 0, size.x, size.y);
    std::vector<const gfx::RecordingCanvas::Record*> records{&canvas.Recorded()};
    for (const auto& image : canvas.Images())
        records.push_back(image.get());
    bool last = false;
    for (const auto* record : records)
        for (const auto& op : record->ops)
        {
            if (op.kind != Kind::Text || op.text.empty())
                continue;
            // The width depends on the font, so the font recorded with the text has to be set
            // before it is measured.
            canvas.SetFont(op.font);
            const int width = canvas.TextWidth(op.text);
            // Left-aligned text starts at the rectangle's left edge; the other alignments are
            // worked out from the measured width. Centred in 100 to 200, a text 40 wide starts at
            // 150 - 20 = 130.
            int left = op.rect.left;
            if (op.align == gfx::Align::Centre)
                left = (op.rect.left + op.rect.right) / 2 - width / 2;
            else if (op.align == gfx::Align::Right)
                left = op.rect.right - width;
            // Only the horizontal extent is checked. A failed expectation names the text and the
            // loop goes on, so one run lists each label that is cut off.
            EXPECT_GE(left, 0) << op.text;
            EXPECT_LE(left + width, size.x) << op.text;
            // Stays true once "20k" has been met, wherever it comes in the drawing order.
            last = last || op.text == "20k";
        }
    return last;
}

// A limit file's curve over 20 Hz .. 20 kHz: every scale label, the last x label ("20k") too, lies
// whole inside the dialog as it draws itself, at its first size and wider.
TEST_F(PlotDialogsTest, ScaleLabelsLieWholeInsideTheDialog)
{
    auto* dialog = new CPlotDlg(m_frame);
    CPlot& plot = dialog->GetPlot();
    const std::vector<float> xs = {20.0f, 1000.0f, 20000.0f};
    const std::vector<float> ys = {1.0f, 1.0f, 1.0f};
    plot.m_pXTable = xs.data();
    plot.m_pData = ys.data();
    plot.m_nChannels = 1;
    // Data and view get the same limits, so the whole curve is in view and 20000 falls on the
    // right end of the axis, where a label is most easily cut off.
    for (CPlotRange* range : {&plot.m_dataRange, &plot.m_viewRange})
    {
        range->m_nPoints = 3;
        range->m_dXMin = 20.0;
        range->m_dXMax = 20000.0;
        range->m_bXLog = 1;
        range->m_dYMin = 0.9;
        range->m_dYMax = 1.1;
    }
    plot.ApplySettings();
    // The second size applies to the recording canvas only; the dialog itself is not resized.
    for (const wxSize size : {dialog->GetClientSize(), wxSize(900, 600)})
    {
        SCOPED_TRACE(size.x);
        EXPECT_TRUE(DrawsLabelsWholeAndThe20kLabel(plot, size));
    }
    dialog->Destroy();
}

// The filter designer's preview (10 Hz .. 21 kHz) as it draws itself: every scale label, "20k"
// too, lies whole inside the preview.
TEST_F(PlotDialogsTest, FilterDesignerPreviewShowsItsScaleLabelsWhole)
{
    auto* dialog = new CFilterDesignerDlg(m_frame, CDesignedFilterSettings{}, 48000.0);
    const wxSize size = dialog->FindWindow(CFilterDesignerDlg::kIdPreview)->GetClientSize();
    // A preview that had not been laid out would be only a few pixels wide, and the label check
    // would say nothing about the real dialog.
    ASSERT_GT(size.x, 100);
    EXPECT_TRUE(DrawsLabelsWholeAndThe20kLabel(dialog->GetPreviewPlot(), size));
    dialog->Destroy();
}

}  // namespace
