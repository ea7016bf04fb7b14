// A bare name typed into a save dialog gets the dialog's extension, and the file of that completed
// name may already exist: the measurement window's "Save config", "Save results", "Audio recorder"
// and the export's "Select file", and the workspace's "Save As" ask before they replace it, and
// Cancel keeps it byte for byte.
#include "app/AnalyzerApp.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/FileBytes.h"
#include "view/ui/SweepResultDlgs.h"

#include <gtest/gtest.h>

#include <wx/filedlg.h>
#include <wx/modalhook.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Answers every file dialog that shows with the bare name, as a person types it, and fills the
// export dialog: its file name first, then "Select file", then OK.
class AnswerDialogs : public wxModalDialogHook
{
public:
    AnswerDialogs(std::string bare, std::string exportName)
        : m_bare(std::move(bare)), m_exportName(std::move(exportName))
    {
        Register();
    }
    ~AnswerDialogs() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
        {
            files->SetPath(wxString::FromUTF8(m_bare));
            return wxID_OK;
        }
        if (dynamic_cast<CExportDlg*>(dialog))
        {
            dialog->TransferDataToWindow();
            testsupport::SetEditText(*dialog, CExportDlg::kIdFile, m_exportName);
            testsupport::ClickButton(*dialog, CExportDlg::kIdSelectFile);
            return dialog->Validate() && dialog->TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::string m_bare;
    std::string m_exportName;
};

class BareNameSaveTest : public testsupport::NewWorkspaceFrameFixture
{
};

TEST_F(BareNameSaveTest, EachSaveDialogAsksAboutTheCompletedNamesFileAndCancelKeepsIt)
{
    struct Case
    {
        const char* what;
        const char* extension;
        const char* title;
        const char* wildcard;
        int command;
    };
    const Case cases[] = {
        {"Save config", "ini", "Save config", "Configuration files (*.ini)|*.ini", view_command::kSaveConfig},
        {"Save results", "mta", "Save", "Measurement data (*.mta)|*.mta", view_command::kSaveResults},
        {"Export", "txt", "Select file", "text files (*.txt)|*.txt", view_command::kExportData},
        {"Audio recorder", "wav", "Audio recorder", "Wave files (*.wav)|*.wav;*.WAV",
         view_command::kAudioRecorder},
        {"Save As", "wst", "Save As", "Tessarin Settings (*.wst)|*.wst", command_id::kFileSaveAs},
    };
    const std::string earlier = "what was there before\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::filesystem::path bare = m_home.File(std::string("kept-") + c.extension);
        const std::filesystem::path completed =
            m_home.File(std::string("kept-") + c.extension + "." + c.extension);
        const std::filesystem::path other = m_home.File("other.txt");
        ASSERT_TRUE(testsupport::WriteBytes(completed, earlier));
        const std::string workspace = m_app->m_strWorkspacePath;

        std::vector<platform::ui::FileDialogRequest> requests;
        platform::ui::ScopedFileDialogResponder files(
            [&](const platform::ui::FileDialogRequest& request)
            {
                requests.push_back(request);
                return bare.string();
            });
        std::vector<std::string> boxes;
        platform::ui::ScopedMessageBoxResponder answers(
            [&](const platform::ui::MessageBoxRequest& request)
            {
                boxes.push_back(request.text);
                // "Cancel" of the question, the unattended answer of any other box.
                if (request.style & wxCANCEL)
                    return static_cast<int>(wxID_CANCEL);
                return static_cast<int>(request.style & wxYES_NO ? wxID_NO : wxID_OK);
            });
        AnswerDialogs dialogs(bare.string(), other.string());
        RunCommand(c.command);
        Pump(200);

        EXPECT_EQ(requests.size(), 1u);
        for (const platform::ui::FileDialogRequest& request : requests)
        {
            EXPECT_TRUE(request.save);
            EXPECT_EQ(request.defaultExtension, c.extension);
            EXPECT_EQ(request.title, c.title);
            EXPECT_EQ(request.wildcard, c.wildcard);
        }
        const std::string question = "A file named \"" + completed.filename().string() +
                                     "\" already exists. Do you want to replace it?";
        EXPECT_EQ(boxes, std::vector<std::string>{question});
        const std::string now = testsupport::ReadBytes(completed);
        EXPECT_TRUE(now == earlier) << "Cancel changed the file: " << now.size() << " bytes";
        EXPECT_FALSE(std::filesystem::exists(bare));
        EXPECT_FALSE(m_engine.IsRecording());
        EXPECT_EQ(m_app->m_strWorkspacePath, workspace);

        // Whatever an unasked save started ends here.
        if (m_engine.IsRecording())
            RunCommand(view_command::kAudioRecorder);
        Pump(200);
    }
}

}  // namespace
