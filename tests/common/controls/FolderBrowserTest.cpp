/*
 * Checks the folder browser's text shortening on its own, and its modal dialog by driving a real
 * one under a display. A dialog test hands a step to the fixture, which queues it and then enters
 * the modal loop. The step runs inside that loop, reads or changes the dialog and ends it, and the
 * test checks the returned id and folder afterwards. What the step sees comes back through
 * variables it captures by reference. The folders lie in a temporary home, and some tests add or
 * remove folders there to change which places the tree can offer.
 */
#include "common/controls/FolderBrowser.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/dirctrl.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ScreenCapture.h"
#include "tests/support/TempHome.h"
#include "tests/support/WxEnvironment.h"

namespace
{

// The paths of the tree's top-level places (the sections under its hidden root), in order.
std::vector<std::string> TopPlaces(wxDialog& dialog)
{
    std::vector<std::string> places;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* dirs = dynamic_cast<wxGenericDirCtrl*>(child))
        {
            wxTreeCtrl* tree = dirs->GetTreeCtrl();
            // The cookie carries the tree's position from GetFirstChild on to GetNextChild, so
            // both calls must share this one.
            wxTreeItemIdValue cookie;
            for (wxTreeItemId item = tree->GetFirstChild(dirs->GetRootId(), cookie); item.IsOk();
                 item = tree->GetNextChild(dirs->GetRootId(), cookie))
                places.push_back(static_cast<wxDirItemData*>(tree->GetItemData(item))->m_path.utf8_string());
        }
    return places;
}

// Selects the top-level place `index` in the tree as a click on it does.
void ClickTopPlace(wxDialog& dialog, std::size_t index)
{
    for (wxWindow* child : dialog.GetChildren())
        if (auto* dirs = dynamic_cast<wxGenericDirCtrl*>(child))
        {
            wxTreeCtrl* tree = dirs->GetTreeCtrl();
            wxTreeItemIdValue cookie;
            wxTreeItemId item = tree->GetFirstChild(dirs->GetRootId(), cookie);
            // Steps on from the first place `index` times. An index past the last place leaves the
            // item invalid, and the assertion below then returns before SelectItem gets it.
            for (std::size_t i = 0; i < index && item.IsOk(); ++i)
                item = tree->GetNextChild(dirs->GetRootId(), cookie);
            ASSERT_TRUE(item.IsOk());
            tree->SelectItem(item);
        }
}

// Presses the dialog's OK button.
void ClickOk(wxDialog& dialog)
{
    wxWindow* button = dialog.FindWindow(wxID_OK);
    ASSERT_NE(button, nullptr);
    // The event goes through the button and not straight to EndModal, so the dialog's own OK
    // handling takes part. If the assertion above fails, it leaves just this helper, and the
    // dialog stays open until the fixture's timer ends it.
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

TEST(FolderBrowser, ShortenPathCutsAfterThirtyFiveCharacters)
{
    // The text has 39 characters and the test adds a "c" to make 40. The first 35 end with
    // "loudspeaker"; the dots come on top of the limit, so the result is 38 long.
    const std::string forty = "/home/user/measurements/loudspeakers/ab";
    ASSERT_EQ(forty.size(), 39u);
    EXPECT_EQ(CFolderBrowser::ShortenPath(forty + "c"), "/home/user/measurements/loudspeaker...");
    const std::string exactly(35, 'x');
    EXPECT_EQ(CFolderBrowser::ShortenPath(exactly), exactly);
    EXPECT_EQ(CFolderBrowser::ShortenPath(exactly + "y"), exactly + "...");
    EXPECT_EQ(CFolderBrowser::ShortenPath(""), "");
    // Characters, not bytes: 36 "ä" keep 35 of them whole.
    std::string umlauts;
    for (int i = 0; i < 36; ++i)
        umlauts += "\xC3\xA4";
    // An "ä" takes two bytes in UTF-8, so 35 whole characters are the first 70 of 72 bytes. A cut
    // after 35 bytes would split the eighteenth character.
    EXPECT_EQ(CFolderBrowser::ShortenPath(umlauts), umlauts.substr(0, 70) + "...");
}

class FolderBrowserDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        m_first = m_home.Root() / "first";
        // The name alone has 52 characters, so the path passes the limit of 35 and the status line
        // has to show a shortened text.
        m_second = m_home.Root() / "a-folder-with-a-rather-long-name-for-the-status-line";
        std::filesystem::create_directories(m_first);
        std::filesystem::create_directories(m_second);
    }

    // Shows the browser and runs `step` from inside its loop; a timer ends a dialog left open.
    int Run(CFolderBrowser& browser, std::function<void(wxDialog&)> step)
    {
        wxTimer guard;
        guard.Bind(wxEVT_TIMER,
                   [&browser](wxTimerEvent&)
                   {
                       // EndModal is valid just for a dialog that is in its modal loop, and the
                       // browser has no dialog once DoModal is over, so both are checked first.
                       if (wxDialog* dialog = browser.GetDialog(); dialog && dialog->IsModal())
                           dialog->EndModal(wxID_ABORT);
                   });
        guard.StartOnce(10000);
        // Queued before DoModal blocks, the call is handled by the modal loop, when the dialog
        // exists. The step is copied into the lambda because it runs after this statement; the
        // browser can go by reference, as Run waits in DoModal meanwhile.
        wxTheApp->CallAfter(
            [&browser, step]
            {
                if (wxDialog* dialog = browser.GetDialog())
                    step(*dialog);
            });
        const int result = browser.DoModal();
        guard.Stop();
        return result;
    }

    testsupport::TempHome m_home;
    std::filesystem::path m_first;
    std::filesystem::path m_second;
};

TEST_F(FolderBrowserDialog, OkReturnsTheChosenFolder)
{
    CFolderBrowser browser(m_first.string());
    std::string statusAtStart;
    std::string statusAfterMove;
    const int result =
        Run(browser,
            [&](wxDialog& dialog)
            {
                statusAtStart = browser.GetStatusText();
                browser.SetSelection(m_second.string());
                statusAfterMove = browser.GetStatusText();
                // Paints pending changes at once: the picture is read from the screen, and the
                // loop cannot repaint before this step returns.
                dialog.Update();
                const std::filesystem::path pictures = TESSARIN_TEST_OUTPUT_DIR;
                std::filesystem::create_directories(pictures);
                const wxImage picture = platform::ui::CaptureScreen(dialog.GetScreenRect());
                if (picture.IsOk())
                    picture.SaveFile((pictures / "folder-browser.png").string(), wxBITMAP_TYPE_PNG);
                dialog.EndModal(wxID_OK);
            });
    EXPECT_EQ(result, CFolderBrowser::kIdOk);
    EXPECT_EQ(browser.GetFolder(), m_second.string());
    EXPECT_EQ(statusAtStart, CFolderBrowser::ShortenPath(m_first.string()));
    EXPECT_EQ(statusAfterMove, CFolderBrowser::ShortenPath(m_second.string()));
    // The dialog is gone once DoModal returns. That is why the status texts are read inside the
    // step, while the folder can be asked for afterwards.
    EXPECT_EQ(browser.GetDialog(), nullptr);
}

TEST_F(FolderBrowserDialog, CancelAfterAMoveStillCancels)
{
    CFolderBrowser browser(m_first.string());
    const int result = Run(browser,
                           [&](wxDialog& dialog)
                           {
                               // The move comes first, so the test would notice if a changed
                               // selection alone turned the later Cancel into an OK.
                               browser.SetSelection(m_second.string());
                               dialog.EndModal(wxID_CANCEL);
                           });
    EXPECT_EQ(result, CFolderBrowser::kIdCancel);
}

TEST_F(FolderBrowserDialog, AChoiceThatIsNoFolderCancels)
{
    CFolderBrowser browser((m_home.Root() / "missing").string());
    const int result = Run(browser, [](wxDialog& dialog) { dialog.EndModal(wxID_OK); });
    // The tree falls back to no selection or to an existing folder; a missing one is never returned.
    if (result == CFolderBrowser::kIdOk)
    {
        EXPECT_TRUE(std::filesystem::is_directory(browser.GetFolder()));
    }
    EXPECT_NE(browser.GetFolder(), (m_home.Root() / "missing").string());
}

// Without a folder of the caller's the tree opens on the user's documents folder (the home folder
// when there is none), not on the file system's root; OK there gives that folder.
TEST_F(FolderBrowserDialog, WithoutAFolderItOpensOnTheDocumentsOrHomeFolder)
{
    const auto shownFolder = [](wxDialog& dialog)
    {
        for (wxWindow* child : dialog.GetChildren())
            if (auto* tree = dynamic_cast<wxGenericDirCtrl*>(child))
                return tree->GetPath().utf8_string();
        // No folder path equals this text, so a dialog without a tree fails the comparisons below
        // with a readable value.
        return std::string("no tree");
    };
    const std::filesystem::path documents = m_home.Root() / "home" / "Documents";
    ASSERT_TRUE(std::filesystem::is_directory(documents));
    CFolderBrowser browser;
    std::string shown;
    std::string status;
    int result = Run(browser,
                     [&](wxDialog& dialog)
                     {
                         shown = shownFolder(dialog);
                         status = browser.GetStatusText();
                         dialog.EndModal(wxID_OK);
                     });
    EXPECT_EQ(shown, documents.string());
    EXPECT_EQ(status, CFolderBrowser::ShortenPath(documents.string()));
    EXPECT_EQ(result, CFolderBrowser::kIdOk);
    EXPECT_EQ(browser.GetFolder(), documents.string());

    // A second browser is needed for the fallback to the home folder, since the first one already
    // holds the folder it returned.
    std::filesystem::remove_all(documents);
    CFolderBrowser again;
    result = Run(again,
                 [&](wxDialog& dialog)
                 {
                     shown = shownFolder(dialog);
                     dialog.EndModal(wxID_CANCEL);
                 });
    EXPECT_EQ(shown, (m_home.Root() / "home").string());
    EXPECT_EQ(result, CFolderBrowser::kIdCancel);
}

// The tree offers at its top only places that exist (no "Desktop" when the home folder has none),
// and OK on any of them gives that place back.
TEST_F(FolderBrowserDialog, EveryPlaceOfferedAtTheTopExistsAndOkOnItGivesIt)
{
    // The home must start without a Desktop, or the last part could not show that a newly made one
    // turns up in the tree.
    ASSERT_FALSE(std::filesystem::exists(m_home.Root() / "home" / "Desktop"));
    std::vector<std::string> places;
    {
        CFolderBrowser browser(m_first.string());
        Run(browser,
            [&](wxDialog& dialog)
            {
                places = TopPlaces(dialog);
                dialog.EndModal(wxID_CANCEL);
            });
    }
    ASSERT_FALSE(places.empty());
    for (std::size_t i = 0; i < places.size(); ++i)
    {
        SCOPED_TRACE(places[i]);
        EXPECT_TRUE(std::filesystem::is_directory(places[i]));
        // Opens on m_first, so a click without effect would give that folder back and fail the
        // comparison below.
        CFolderBrowser browser(m_first.string());
        const int result = Run(browser,
                               [&](wxDialog& dialog)
                               {
                                   // The index comes from the list read in the first dialog, so
                                   // this relies on the new tree offering the same places in the
                                   // same order.
                                   ClickTopPlace(dialog, i);
                                   ClickOk(dialog);
                               });
        EXPECT_EQ(result, CFolderBrowser::kIdOk);
        // Compared as paths, so doubled separators make no difference.
        EXPECT_EQ(std::filesystem::path(browser.GetFolder()), std::filesystem::path(places[i]));
    }

    // A desktop folder that exists is offered.
    std::filesystem::create_directories(m_home.Root() / "home" / "Desktop");
    CFolderBrowser browser(m_first.string());
    Run(browser,
        [&](wxDialog& dialog)
        {
            places = TopPlaces(dialog);
            dialog.EndModal(wxID_CANCEL);
        });
    EXPECT_NE(std::find(places.begin(), places.end(), (m_home.Root() / "home" / "Desktop").string()),
              places.end());
}

}  // namespace
