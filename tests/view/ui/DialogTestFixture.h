// A small dialog's test: a shown parent frame, message boxes answered OK and their texts kept, and
// the helpers that fill a dialog's controls as a person would and save its picture.
#pragma once

#include "platform/ui/MessageBoxService.h"
#include "platform/ui/ScreenCapture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace viewtest
{

// The dialogs' fonts are the project's own, set before the toolkit starts.
inline const bool g_dialogFontsPinned = setenv("FONTCONFIG_FILE", TESSARIN_FONTCONFIG_FILE, 1) == 0;

class DialogTestFixture : public ::testing::Test
{
protected:
    // `pictureName` starts the names of the pictures saved by Picture.
    explicit DialogTestFixture(std::string pictureName) : m_pictureName(std::move(pictureName)) {}

    void SetUp() override
    {
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        m_frame = new wxFrame(nullptr, wxID_ANY, m_pictureName, wxDefaultPosition, wxSize(400, 300));
        m_frame->Show();
        m_responder = std::make_unique<platform::ui::ScopedMessageBoxResponder>(
            [this](const platform::ui::MessageBoxRequest& request)
            {
                m_boxes.push_back(request.text);
                return wxID_OK;
            });
    }
    void TearDown() override
    {
        m_responder.reset();
        if (m_frame)
            m_frame->Destroy();
        wxTheApp->Yield(true);
    }
    static wxTextCtrl* EditOf(wxDialog& dialog, int id)
    {
        return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
    }
    void Edit(wxDialog& dialog, int id, const char* text)
    {
        auto* edit = EditOf(dialog, id);
        ASSERT_NE(edit, nullptr) << id;
        edit->ChangeValue(text);
    }
    void Choose(wxDialog& dialog, int id)
    {
        auto* radio = dynamic_cast<wxRadioButton*>(dialog.FindWindow(id));
        ASSERT_NE(radio, nullptr) << id;
        radio->SetValue(true);
    }
    // Saves the dialog as the screen shows it, as "<picture name>-<name>.png" in the test output.
    void Picture(wxDialog& dialog, const std::string& name)
    {
        testsupport::LetPaint();
        dialog.Update();
        const std::filesystem::path folder = TESSARIN_TEST_OUTPUT_DIR;
        std::filesystem::create_directories(folder);
        const wxImage picture = platform::ui::CaptureScreen(dialog.GetScreenRect());
        ASSERT_TRUE(picture.IsOk());
        EXPECT_TRUE(
            picture.SaveFile((folder / (m_pictureName + "-" + name + ".png")).string(), wxBITMAP_TYPE_PNG));
    }

    wxFrame* m_frame = nullptr;
    std::unique_ptr<platform::ui::ScopedMessageBoxResponder> m_responder;
    std::vector<std::string> m_boxes;

private:
    std::string m_pictureName;
};

}  // namespace viewtest
