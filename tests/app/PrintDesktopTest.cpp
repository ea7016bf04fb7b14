// File > Print as a person meets it: the toolkit's print dialog over the measurement window, and
// its "Preview" button, which shows the program's own preview of the page; the same dialog opened
// by the preview's printer button leads back to that preview. The toolkit's own preview would write
// the page to a temporary PDF file and hand it to an outside viewer, which shows nothing where none
// is installed; the program's temporary folder stays empty. Printed to a file through that dialog,
// the page holds the measured curve, centred, with its texts readable.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;

class PrintDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    void SetUp() override
    {
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "no ALSA configuration on this machine";
        ASSERT_TRUE(testsupport::CaptureSine(m_alsa, m_home, {}));
        TessarinDesktopFixture::SetUp();
    }

    // Tessarin with a temporary folder of its own, waiting for its main window.
    bool LaunchWithTemporaryFolder()
    {
        std::filesystem::create_directories(m_temporary);
        if (!m_desktop.Launch(TESSARIN_BINARY, {"TMPDIR=" + m_temporary.string()}))
            return false;
        if (!m_desktop.WaitWindow("Halvek - ", DesktopSession::kStartWait) || !m_desktop.WaitControl("File"))
            return false;
        m_desktop.WaitSettled(30s);
        m_desktop.Settle(1500ms);
        return true;
    }

    // The names of the files in the program's temporary folder, each after a blank.
    std::string TemporaryFiles() const
    {
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(m_temporary))
            names += " " + entry.path().filename().string();
        return names;
    }

    bool PrintDialogOpen()
    {
        for (const DesktopWindow& window : m_desktop.Windows())
            if (window.title == "Print")
                return true;
        return false;
    }

    std::filesystem::path m_temporary = m_home.File("tmp");
};

TEST_F(PrintDesktopTest, ThePrintDialogsPreviewButtonShowsTheProgramsPrintPreview)
{
    ASSERT_TRUE(LaunchWithTemporaryFolder()) << m_desktop.ProgramOutput();
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "Print..."}, "Halvek - "));
    const auto dialog =
        m_desktop.WaitWindowWhere([](const DesktopWindow& window) { return window.title == "Print"; });
    ASSERT_TRUE(dialog) << "File > Print shows no print dialog";
    ASSERT_TRUE(m_desktop.WaitFocus(*dialog));
    ASSERT_TRUE(m_desktop.ClickControl("Preview", "Print")) << "the print dialog has no Preview button";

    const auto preview = m_desktop.WaitWindow("Print Preview", 20s);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-print-dialog-preview.png")));
    ASSERT_TRUE(preview) << "the print dialog's Preview button shows nothing";
    EXPECT_FALSE(PrintDialogOpen()) << "the print dialog stays open under the preview";
    EXPECT_EQ(TemporaryFiles(), "") << "a page was written for an outside viewer";

    // The preview is the program's own window: it closes, and the program goes on.
    m_desktop.CloseByManager(preview->id);
    EXPECT_TRUE(m_desktop.WaitWindowGone("Print Preview"));
    EXPECT_TRUE(m_desktop.WaitWindow("Halvek - "));
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

TEST_F(PrintDesktopTest, ThePreviewsPrintDialogLeadsBackToThePreviewOnItsPreviewButton)
{
    ASSERT_TRUE(LaunchWithTemporaryFolder()) << m_desktop.ProgramOutput();
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "Print Preview"}, "Halvek - "));
    const auto preview = m_desktop.WaitWindow("Print Preview", 20s);
    ASSERT_TRUE(preview) << "File > Print Preview shows no preview";
    // The printer button: the first button of the bar at the preview's top, once laid out.
    std::optional<DesktopControl> printer;
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            printer.reset();
            for (const DesktopControl& control : m_desktop.Controls())
                if (control.window == "Print Preview" && control.type == "wx:wxBitmapButton" && control.width > 1 &&
                    control.height > 1 && preview->Contains(control.CenterX(), control.CenterY()) &&
                    control.y < preview->y + 60 && (!printer || control.x < printer->x))
                    printer = control;
            return printer.has_value();
        }))
        << "the preview shows no buttons";
    m_desktop.Click(printer->CenterX(), printer->CenterY());
    const auto dialog =
        m_desktop.WaitWindowWhere([](const DesktopWindow& window) { return window.title == "Print"; });
    ASSERT_TRUE(dialog) << "the preview's printer button shows no print dialog";
    ASSERT_TRUE(m_desktop.WaitFocus(*dialog));
    ASSERT_TRUE(m_desktop.ClickControl("Preview", "Print")) << "the print dialog has no Preview button";

    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !PrintDialogOpen(); }))
        << "the print dialog stays open over the preview";
    m_desktop.Settle(2000ms);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-preview-print-dialog-preview.png")));
    EXPECT_TRUE(m_desktop.WaitWindow("Print Preview", 0ms)) << "the preview went away";
    EXPECT_EQ(TemporaryFiles(), "") << "a page was written for an outside viewer";
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

TEST_F(PrintDesktopTest, PrintingToAFileThroughThePrintDialogWritesThePageWithTheCurve)
{
    ASSERT_TRUE(LaunchWithTemporaryFolder()) << m_desktop.ProgramOutput();
    // The sine measured for a moment, so that the page has a curve.
    ASSERT_TRUE(m_desktop.ClickControl("Start", "Halvek - "));
    m_desktop.Settle(3000ms);
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "Print..."}, "Halvek - "));
    const auto dialog =
        m_desktop.WaitWindowWhere([](const DesktopWindow& window) { return window.title == "Print"; });
    ASSERT_TRUE(dialog) << "File > Print shows no print dialog";
    ASSERT_TRUE(m_desktop.WaitFocus(*dialog));
    m_desktop.Settle(1000ms);
    // The toolkit's "Print to File", the only printer here, chosen in the list; its file is
    // "output.pdf" in the program's working folder, the test's.
    m_desktop.Key("Down");
    m_desktop.Settle(500ms);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-print-to-file.png")));
    const std::filesystem::path pdf = std::filesystem::current_path() / "output.pdf";
    std::filesystem::remove(pdf);
    // The dialog's "Print" button (the dialog itself bears that name too).
    std::optional<DesktopControl> print;
    for (const DesktopControl& control : m_desktop.Controls())
        if (control.window == "Print" && control.name == "Print" && control.type == "GtkButton")
            print = control;
    ASSERT_TRUE(print) << "the print dialog has no Print button";
    m_desktop.Click(print->CenterX(), print->CenterY());
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return std::filesystem::exists(pdf); }, 20s))
        << "no page was written";
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !PrintDialogOpen(); }));
    m_desktop.Settle(1000ms);

    const std::string text = testsupport::RunProgram({"pdftotext", "-raw", pdf.string(), "-"});
    for (const char* word : {"www.halvek.example", "Frequency [Hz]", "[dB]", "Print annotations"})
    {
        EXPECT_NE(text.find(word), std::string::npos) << word << " is not on the page:\n" << text;
    }

    // The page as a picture of a known size: the plot's grey box centred, 78 % of the width, and
    // the blue curve inside it.
    constexpr int kWidth = 500;
    constexpr int kHeight = 707;
    const std::filesystem::path png = m_home.File("page");
    testsupport::RunProgram({"pdftoppm", "-png", "-singlefile", "-scale-to-x", std::to_string(kWidth),
                             "-scale-to-y", std::to_string(kHeight), pdf.string(), png.string()});
    const std::vector<unsigned> pixels = testsupport::ReadPngPixels(png.string() + ".png");
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth) * kHeight);
    int left = kWidth, right = -1, top = kHeight, bottom = -1, blue = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const unsigned pixel = pixels[static_cast<std::size_t>(y) * kWidth + x];
            const unsigned r = pixel >> 16, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            // The box: grey, darker than the paper.
            if (r == g && g == b && r > 100 && r < 200)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
            if (b > 150 && r < 100 && g < 100)
                ++blue;
        }
    ASSERT_GT(right, left) << "the page is blank";
    EXPECT_NEAR((right - left + 1) / static_cast<double>(kWidth), 0.782, 0.02);
    EXPECT_NEAR((left + right) / 2.0, kWidth / 2.0, 4.0);
    EXPECT_NEAR((top + bottom) / 2.0, kHeight / 2.0, 0.04 * kHeight);
    EXPECT_GT(blue, 200) << "the curve is not on the page";
    std::filesystem::remove(pdf);
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

}  // namespace
