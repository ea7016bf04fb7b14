// File > Print Preview of a measurement window as a user meets it: the preview frame's page, read
// from the screen, shows the plot where the printed page has it (centred, 78 % of the paper's
// width), zoomed out so that the whole sheet is in sight, upright and on its side.
#include <gtest/gtest.h>
#include <wx/cmndata.h>
#include <wx/print.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/MainFrame.h"
#include "display/settings/ViewSettings.h"
#include "platform/ui/ScreenCapture.h"
#include "tests/app/MainFrameFixture.h"
#include "view/SndView.h"

namespace
{

struct Box
{
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    void Take(int x, int y)
    {
        if (right < left)
        {
            left = right = x;
            top = bottom = y;
            return;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

bool IsWhite(const wxImage& image, int x, int y, int tolerance)
{
    return image.GetRed(x, y) >= 255 - tolerance && image.GetGreen(x, y) >= 255 - tolerance &&
           image.GetBlue(x, y) >= 255 - tolerance;
}

class PrintPreviewMenuTest : public testsupport::EngineFrameFixture
{
protected:
    void TearDown() override
    {
        if (m_pPreviewFrame != nullptr)
        {
            m_pPreviewFrame->Close(true);
            wxTheApp->Yield(true);
        }
        EngineFrameFixture::TearDown();
    }

    wxPreviewFrame* FindPreviewFrame()
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* frame = dynamic_cast<wxPreviewFrame*>(window); frame && !frame->IsBeingDeleted())
                return frame;
        return nullptr;
    }

    // The preview's canvas as it stands on the screen, once it has painted.
    wxImage CanvasPicture(wxWindow& canvas)
    {
        canvas.Refresh();
        for (int i = 0; i < 20; ++i)
        {
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return platform::ui::CaptureScreen(canvas.GetScreenRect());
    }

    wxPreviewFrame* m_pPreviewFrame = nullptr;
};

TEST_F(PrintPreviewMenuTest, ThePreviewPageShowsThePlotWhereThePrintedPageHasIt)
{
    CSndView* view = NewWindowOnSimulatedInput();
    ASSERT_NE(view, nullptr);
    // The plot and its title alone: no annotation lines below it.
    view->GetSettings()->m_bPrintAnnotation = 0;

    // Zooms at which the whole sheet is in sight in the frame.
    struct Case
    {
        wxPrintOrientation orientation;
        int zoom;
    };
    const Case cases[] = {{wxPORTRAIT, 45}, {wxPORTRAIT, 30}, {wxLANDSCAPE, 45}, {wxLANDSCAPE, 30}};
    for (const Case& c : cases)
    {
        const std::string name = std::string(c.orientation == wxPORTRAIT ? "portrait" : "landscape") +
                                 "-zoom-" + std::to_string(c.zoom);
        SCOPED_TRACE(name);
        m_frame->GetPrintData().SetPaperId(wxPAPER_A4);
        m_frame->GetPrintData().SetOrientation(c.orientation);
        RunCommand(command_id::kFilePrintPreview);
        m_pPreviewFrame = FindPreviewFrame();
        ASSERT_NE(m_pPreviewFrame, nullptr);
        wxPrintPreviewBase* preview = m_pPreviewFrame->GetControlBar()->GetPrintPreview();
        ASSERT_NE(preview, nullptr);
        // As the zoom box's choice does it.
        m_pPreviewFrame->GetControlBar()->SetZoomControl(c.zoom);
        preview->SetZoom(c.zoom);
        const wxImage picture = CanvasPicture(*preview->GetCanvas());
        ASSERT_TRUE(picture.IsOk());
        std::string file = TESSARIN_TEST_OUTPUT_DIR;
        file += "/print-preview-";
        file += name;
        file += ".png";
        picture.SaveFile(wxString(file), wxBITMAP_TYPE_PNG);

        // The paper is the white sheet on the canvas's grey; what is not white on it was drawn.
        Box paper;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x)
                if (IsWhite(picture, x, y, 0))
                    paper.Take(x, y);
        ASSERT_GT(paper.Width(), 100);
        ASSERT_GT(paper.Height(), 100);
        // The whole sheet is in sight, upright or on its side.
        ASSERT_GT(paper.left, 0);
        ASSERT_GT(paper.top, 0);
        ASSERT_LT(paper.right, picture.GetWidth() - 1);
        ASSERT_LT(paper.bottom, picture.GetHeight() - 1);
        ASSERT_EQ(paper.Height() > paper.Width(), c.orientation == wxPORTRAIT);
        Box drawn;
        int filled = 0;
        for (int y = paper.top + 2; y <= paper.bottom - 2; ++y)
            for (int x = paper.left + 2; x <= paper.right - 2; ++x)
                if (!IsWhite(picture, x, y, 8))
                {
                    drawn.Take(x, y);
                    ++filled;
                }
        ASSERT_GT(drawn.Width(), 0) << "the preview's page is blank";
        // The same shares as on the printed page: 0.82 / sqrt(1.1) = 78 % of the width, 0.59 /
        // sqrt(1.1) = 56 % of the width in height (a little more with the address above it),
        // centred on the paper.
        const double width = paper.Width();
        EXPECT_NEAR(drawn.Width() / width, 0.782, 0.03);
        EXPECT_GT(drawn.Height() / width, 0.54);
        EXPECT_LT(drawn.Height() / width, 0.63);
        EXPECT_NEAR((drawn.left + drawn.right) / 2.0, (paper.left + paper.right) / 2.0, 0.03 * width);
        EXPECT_NEAR((drawn.top + drawn.bottom) / 2.0, (paper.top + paper.bottom) / 2.0,
                    0.04 * paper.Height());
        // The frame's background fills the plot's rectangle.
        EXPECT_GT(filled / (static_cast<double>(drawn.Width()) * drawn.Height()), 0.8);

        m_pPreviewFrame->Close(true);
        wxTheApp->Yield(true);
        m_pPreviewFrame = nullptr;
    }
}

}  // namespace
