// The control list of the whole-program tests (the test probe): beside a window with many controls
// (listing them all takes longer than the probe's interval, as it does for a large dialog in a
// slowed program) a window shown meanwhile is still drawn; and a list that could not be written
// whole (a full disk) is written again once there is room.
#include "platform/ui/ScreenCapture.h"
#include "platform/ui/TestProbe.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempHome.h"
#include "tests/support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/debug.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace
{

constexpr int kCrowd = 4000;
constexpr int kCellWidth = 40;
constexpr int kCellHeight = 24;
constexpr int kColumns = 30;
// Turns of the event loop a window is given to draw itself: each dispatches what is due (waiting
// at most kTurnMs for something) and then lets kPauseMs pass.
constexpr int kTurns = 300;
constexpr unsigned long kTurnMs = 200;
constexpr int kPauseMs = 20;
const wxColour kDialogColour(0x20, 0x60, 0xC0);

// The share of the window's client area (without a margin next to its border) that shows the colour.
double ShareOfColour(wxWindow& window, const wxColour& colour)
{
    const wxSize client = window.GetClientSize();
    const wxPoint origin = window.ClientToScreen(wxPoint(0, 0));
    const wxRect inner = wxRect(origin, client).Deflate(8);
    const wxImage picture = platform::ui::CaptureScreen(inner);
    if (!picture.IsOk() || inner.IsEmpty())
        return 0.0;
    int matching = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            if (picture.GetRed(x, y) == colour.Red() && picture.GetGreen(x, y) == colour.Green() &&
                picture.GetBlue(x, y) == colour.Blue())
                ++matching;
    return static_cast<double>(matching) / (picture.GetWidth() * picture.GetHeight());
}

// The probe is installed once in a program and keeps its list file: every test of this program
// reads the one list.
const std::filesystem::path& ProbeList()
{
    static const std::filesystem::path list = []
    {
        const std::filesystem::path file =
            std::filesystem::path(::testing::TempDir()) / ("probe-" + std::to_string(::getpid()) + ".txt");
        ::setenv("TESSARIN_TEST_PROBE", file.c_str(), 1);
        // The probe also takes the toolkit's assertions; this test program keeps failing on them.
        const wxAssertHandler_t failing = wxSetAssertHandler(nullptr);
        platform::ui::InstallTestProbe();
        wxSetAssertHandler(failing);
        return file;
    }();
    return list;
}

class TestProbeTest : public testsupport::TempHomeTest
{
protected:
    void SetUp() override
    {
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display";
    }
};

TEST_F(TestProbeTest, AWindowShownBesideManyControlsIsDrawn)
{
    const std::filesystem::path& list = ProbeList();
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    auto* crowded = new wxFrame(nullptr, wxID_ANY, "Crowded", wxPoint(0, 0), wxSize(1200, 900));
    for (int i = 0; i < kCrowd; ++i)
        new wxButton(crowded, wxID_ANY, wxString::Format("b%d", i),
                     wxPoint(i % kColumns * kCellWidth, i / kColumns % 36 * kCellHeight),
                     wxSize(kCellWidth, kCellHeight));
    crowded->Show();
    const std::string last = "b" + std::to_string(kCrowd - 1) + "\t";
    for (int turn = 0; turn < kTurns && testsupport::ReadBytes(list).find(last) == std::string::npos; ++turn)
        loop.DispatchTimeout(kTurnMs);
    ASSERT_NE(testsupport::ReadBytes(list).find(last), std::string::npos)
        << "the probe lists the crowded window";

    auto* dialog = new wxDialog(crowded, wxID_ANY, "Shown beside", wxPoint(200, 150), wxSize(420, 320));
    dialog->SetBackgroundColour(kDialogColour);
    // Two buttons: a lone child would be stretched over the whole dialog.
    new wxButton(dialog, wxID_OK, "OK", wxPoint(220, 250));
    new wxButton(dialog, wxID_CANCEL, "Cancel", wxPoint(310, 250));
    dialog->Show();
    double share = 0.0;
    for (int turn = 0; turn < kTurns && share < 0.5; ++turn)
    {
        loop.DispatchTimeout(kTurnMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
        share = ShareOfColour(*dialog, kDialogColour);
    }
    EXPECT_GE(share, 0.5) << "the dialog's inside shows its background";
    EXPECT_NE(testsupport::ReadBytes(list).find("Shown beside"), std::string::npos)
        << "and the probe lists it";
    dialog->Destroy();
    crowded->Destroy();
    for (int turn = 0; turn < 3; ++turn)
        loop.DispatchTimeout(kTurnMs);
}

// A box shown while the disk is full: the probe cannot write its list then, and writes it once the
// disk has room again, though nothing on the screen changed since. Before, the list stayed cut (or
// empty) until some window changed, and a test waiting for the box's text waited in vain.
TEST_F(TestProbeTest, AListCutByAFullDiskIsWrittenOnceThereIsRoom)
{
    const std::filesystem::path& list = ProbeList();
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Before the disk filled", wxPoint(0, 0), wxSize(400, 300));
    new wxButton(frame, wxID_ANY, "Earlier", wxPoint(10, 10));
    new wxButton(frame, wxID_ANY, "Button", wxPoint(10, 60));
    frame->Show();
    for (int turn = 0; turn < kTurns && testsupport::ReadBytes(list).find("Earlier\t") == std::string::npos;
         ++turn)
        loop.DispatchTimeout(kTurnMs);
    ASSERT_NE(testsupport::ReadBytes(list).find("Earlier\t"), std::string::npos)
        << "the probe lists the frame";

    auto* box = new wxDialog(frame, wxID_ANY, "Shown on a full disk", wxPoint(100, 100), wxSize(300, 200));
    new wxButton(box, wxID_OK, "Understood", wxPoint(20, 120));
    new wxButton(box, wxID_CANCEL, "Cancel", wxPoint(150, 120));
    {
        // Room for a few bytes of the list, for long enough that the probe tries to write it.
        const testsupport::FileSizeLimit full(16);
        ASSERT_TRUE(full.Active());
        box->Show();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < until)
            loop.DispatchTimeout(kTurnMs);
    }
    for (int turn = 0;
         turn < kTurns && testsupport::ReadBytes(list).find("Understood\t") == std::string::npos; ++turn)
        loop.DispatchTimeout(kTurnMs);
    const std::string written = testsupport::ReadBytes(list);
    EXPECT_NE(written.find("Understood\t"), std::string::npos) << "the list holds:\n" << written;
    EXPECT_NE(written.find("Earlier\t"), std::string::npos) << "the list holds:\n" << written;
    box->Destroy();
    frame->Destroy();
    for (int turn = 0; turn < 3; ++turn)
        loop.DispatchTimeout(kTurnMs);
}

}  // namespace
