// A live measurement window set up as a sweep station (see LiveMeasurementFixture.h): the tracking
// sweeps' settings and the working folder are the test's own while it runs and the user's again
// afterwards, every message box is answered (Yes or No to a question, as m_bAnswerYes says) and its
// text kept in m_texts, and the station starts with its generator program up.
#pragma once

#include "applications/ui/TrackingSweepCommands.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/support/LiveMeasurementFixture.h"
#include "view/SndView.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport
{

class SweepStationFixture : public LiveMeasurementFixture
{
protected:
    void SetUp() override
    {
        LiveMeasurementFixture::SetUp();
        if (IsSkipped())
            return;
        // The sweeps and runs write their files ("default.log", "test.log"...) into the working
        // folder: the test's home.
        m_previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(m_home.Root());
        m_savedSweep = GetTrackingSweepSettings();
        m_boxes = std::make_unique<platform::ui::ScopedMessageBoxResponder>(
            [this](const platform::ui::MessageBoxRequest& request)
            {
                m_texts.push_back(request.text);
                return (request.style & wxYES_NO) ? (m_bAnswerYes ? wxID_YES : wxID_NO) : wxID_OK;
            });
    }
    void TearDown() override
    {
        m_boxes.reset();
        if (!IsSkipped())
            GetTrackingSweepSettings() = m_savedSweep;
        LiveMeasurementFixture::TearDown();
        if (!m_previousFolder.empty())
            std::filesystem::current_path(m_previousFolder);
    }

    // A live window measuring `channels` inputs, with the generator program up before a run looks
    // for it (its first start may be slow); null when the window did not start.
    CSndView* StartStation(int channels)
    {
        CSndView* view = StartLiveWindow(channels);
        if (!view)
            return nullptr;
        EXPECT_TRUE(PumpUntil([&] { return view->EnsureGeneratorProgram(1) == 1; }, 15000));
        return view;
    }

    std::vector<std::string> m_texts;  // the message boxes' texts, in order
    bool m_bAnswerYes = false;         // the answer to a question

private:
    std::filesystem::path m_previousFolder;
    TrackingSweepSettings m_savedSweep;
    std::unique_ptr<platform::ui::ScopedMessageBoxResponder> m_boxes;
};

}  // namespace testsupport
