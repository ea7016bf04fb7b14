/*
 * Checks how message boxes and file dialogs are answered when a scoped responder stands in for the
 * user. A call builds a request, the responder in force receives it, and its return value becomes
 * the answer. Calls from a worker thread are answered on the UI thread, so those tests keep
 * handling pending events until the worker has its result. The responder and the closing flag
 * outlast a single call, which is why responders are scoped and the flag is reset. The file dialog
 * test uses both kinds of responder, since completing a name can lead to a question about
 * replacing a file.
 */
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/UiThread.h"
#include "tests/support/TempHome.h"
#include "tests/support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/msgdlg.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

class MessageBoxServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display";
        // Clears the flag before each test, because while it is set a worker's question gets the
        // unattended answer instead of the responder's.
        platform::ui::SetUiClosing(false);
    }
};

TEST_F(MessageBoxServiceTest, ResponderAnswersAndSeesTheRequest)
{
    // Declared before the responder, whose lambda writes to it by reference, and so destroyed
    // after it.
    platform::ui::MessageBoxRequest seen;
    platform::ui::ScopedMessageBoxResponder responder(
        [&](const platform::ui::MessageBoxRequest& request)
        {
            seen = request;
            return wxID_NO;
        });
    EXPECT_EQ(platform::ui::ShowMessageBox("Delete?", "Halvek", wxYES_NO | wxICON_QUESTION), wxID_NO);
    EXPECT_EQ(seen.text, "Delete?");
    EXPECT_EQ(seen.caption, "Halvek");
    EXPECT_EQ(seen.style, wxYES_NO | wxICON_QUESTION);
}

// The worker's call returns only once this thread has handled the request, and the responder
// records which thread it ran on.
TEST_F(MessageBoxServiceTest, WorkerBoxIsAnsweredOnUiThread)
{
    std::atomic<bool> onUi{false};
    platform::ui::ScopedMessageBoxResponder responder(
        [&](const platform::ui::MessageBoxRequest&)
        {
            onUi = platform::ui::IsUiThread();
            return wxID_YES;
        });
    // Zero stands for "not answered yet"; wxID_YES differs from it, so the loop below can wait on
    // the value itself.
    std::atomic<int> answer{0};
    std::thread worker([&] { answer = platform::ui::ShowMessageBox("Go on?", "Halvek", wxYES_NO); });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Joining at once would block the very thread that has to answer. The limit of 10 seconds ends
    // the wait if no answer comes.
    while (answer.load() == 0 && std::chrono::steady_clock::now() < limit)
    {
        wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_EQ(answer.load(), wxID_YES);
    EXPECT_TRUE(onUi);
}

// The inner responder answers while its block lasts; when it is destroyed, the outer one must be
// in force again.
TEST_F(MessageBoxServiceTest, ScopedResponderRestoresThePreviousOne)
{
    platform::ui::ScopedMessageBoxResponder outer([](const platform::ui::MessageBoxRequest&)
                                                  { return wxID_OK; });
    {
        platform::ui::ScopedMessageBoxResponder inner([](const platform::ui::MessageBoxRequest&)
                                                      { return wxID_CANCEL; });
        EXPECT_EQ(platform::ui::ShowMessageBox("x", "c", wxOK | wxCANCEL), wxID_CANCEL);
    }
    EXPECT_EQ(platform::ui::ShowMessageBox("x", "c", wxOK | wxCANCEL), wxID_OK);
}

TEST_F(MessageBoxServiceTest, WorkerGetsUnattendedAnswerWhileUiCloses)
{
    // Would say Yes to everything, so the No and Cancel expected below show that it was not
    // consulted.
    platform::ui::ScopedMessageBoxResponder responder([](const platform::ui::MessageBoxRequest&)
                                                      { return wxID_YES; });
    platform::ui::SetUiClosing(true);
    int yesNo = 0, okCancel = 0, ok = 0;
    // No events are handled before the join, so each call has to return by itself. The plain ints
    // are read only after the join, which orders the accesses.
    std::thread worker(
        [&]
        {
            yesNo = platform::ui::ShowMessageBox("a", "c", wxYES_NO);
            okCancel = platform::ui::ShowMessageBox("b", "c", wxOK | wxCANCEL);
            ok = platform::ui::ShowMessageBox("c", "c", wxOK);
        });
    worker.join();
    platform::ui::SetUiClosing(false);
    // A question that nobody can answer must not be taken as consent.
    EXPECT_EQ(yesNo, wxID_NO);
    EXPECT_EQ(okCancel, wxID_CANCEL);
    EXPECT_EQ(ok, wxID_OK);
}

// The default extension completes a bare name. The dialog asked about the name it gave, not about
// the file the completed name means: that one is asked about once, and Cancel gives no path. A name
// with an extension comes back as chosen and is not asked about a second time.
TEST_F(MessageBoxServiceTest, ABareNameGetsTheDefaultExtensionAndItsExistingFileIsAskedAboutOnce)
{
    namespace fs = std::filesystem;
    using platform::ui::FileDialogRequest;
    testsupport::TempHome home;
    const fs::path folder = home.Root();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // first dialog. Its content is read back at the end to show that choosing a path, even with
    // Replace, writes nothing.
    std::ofstream(folder / "take.wav") << "kept\n";
    // Never cleared, so the sizes expected below are running totals: 0, 1, 2 and finally 3.
    std::vector<platform::ui::MessageBoxRequest> questions;
    std::atomic<int> answer{wxID_NO};
    platform::ui::ScopedMessageBoxResponder boxes(
        [&](const platform::ui::MessageBoxRequest& request)
        {
            questions.push_back(request);
            return answer.load();
        });
    // What the dialog is taken to have returned; each step sets it before calling ShowFileDialog.
    std::string typed;
    platform::ui::ScopedFileDialogResponder files([&](const FileDialogRequest&) { return typed; });
    FileDialogRequest save;
    save.save = true;
    save.defaultExtension = "wav";

    typed = (folder / "new").string();
    EXPECT_EQ(platform::ui::ShowFileDialog(save), (folder / "new.wav").string());
    EXPECT_TRUE(questions.empty());

    // The bare name becomes "take.wav", which exists. The answer is still wxID_NO, so the path
    // comes back empty.
    typed = (folder / "take").string();
    EXPECT_EQ(platform::ui::ShowFileDialog(save), "");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "A file named \"take.wav\" already exists. Do you want to replace it?");
    EXPECT_EQ(questions[0].yesLabel, "Replace");
    EXPECT_EQ(questions[0].noLabel, "Cancel");
    // No is the default button, so confirming without choosing does not replace the file.
    EXPECT_TRUE(questions[0].style & wxNO_DEFAULT);
    answer = wxID_YES;
    EXPECT_EQ(platform::ui::ShowFileDialog(save), (folder / "take.wav").string());
    EXPECT_EQ(questions.size(), 2u);

    // The names the dialog itself gave: the default extension's and another one.
    typed = (folder / "take.wav").string();
    EXPECT_EQ(platform::ui::ShowFileDialog(save), (folder / "take.wav").string());
    typed = (folder / "take.raw").string();
    EXPECT_EQ(platform::ui::ShowFileDialog(save), (folder / "take.raw").string());
    EXPECT_EQ(questions.size(), 2u);

    // A file that is added to and a file to open are completed without a question; without a
    // default extension the bare name stays.
    typed = (folder / "take").string();
    // Differs from the request above only in this switch, so the missing question is due to it
    // alone.
    FileDialogRequest append = save;
    append.askBeforeReplacing = false;
    EXPECT_EQ(platform::ui::ShowFileDialog(append), (folder / "take.wav").string());
    FileDialogRequest open;
    open.defaultExtension = "wav";
    EXPECT_EQ(platform::ui::ShowFileDialog(open), (folder / "take.wav").string());
    FileDialogRequest plain;
    plain.save = true;
    EXPECT_EQ(platform::ui::ShowFileDialog(plain), (folder / "take").string());
    EXPECT_EQ(questions.size(), 2u);

    // A worker's dialog is completed and asked about in the same way.
    answer = wxID_NO;
    // A separate flag is needed because an empty string is a valid result here. The text "(none)"
    // tells a call that gave no path from one that never returned.
    std::atomic<bool> done{false};
    std::string fromWorker = "(none)";
    std::thread worker(
        [&]
        {
            fromWorker = platform::ui::ShowFileDialog(save);
            done = true;
        });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done.load() && std::chrono::steady_clock::now() < limit)
    {
        wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    // With No as the answer the worker gets no path, and its one question raises the total from 2
    // to 3.
    EXPECT_EQ(fromWorker, "");
    EXPECT_EQ(questions.size(), 3u);

    std::ifstream in(folder / "take.wav");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "kept");
}

}  // namespace
