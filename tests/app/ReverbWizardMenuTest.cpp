// The reverberation wizard through a real measurement window under a virtual X server: the
// simulated input plays the same 1 kHz sine whether the generator sounds or not, so the wizard
// measures its "ambient noise" as loud as its sine and ends on the headroom check with its failure
// report; the user's answers come from the test. Closing the window in the middle of a wizard ends
// it at once.
#include "app/ReportCommands.h"
#include "applications/LoggerReportCommands.h"
#include "applications/WizardJob.h"
#include "applications/WizardRun.h"
#include "common/ShellHelpers.h"
#include "common/controls/ResultFolderDlg.h"
#include "engine/AudioInSim.h"
#include "engine/Generator.h"
#include "platform/NumberFormat.h"
#include "platform/Spawn.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ReportPages.h"
#include "texts/TextTable.h"
#include "view/SndView.h"
#include "view/ViewDocument.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace
{

using testsupport::ExpectWellFormedPage;

class ReverbWizardMenuTest : public testsupport::EngineFrameFixture
{
protected:
    void SetUp() override
    {
        EngineFrameFixture::SetUp();
        g_strOpenProgram = "true";
    }
    void TearDown() override
    {
        DestroyFrame();
        m_engine.StopInput();
        g_strOpenProgram.clear();
        // The generator program the wizard started goes with the test.
        if (const pid_t started = m_engine.m_generatorLink.m_startedPid; started > 0)
            ::kill(started, SIGTERM);
        MainFrameFixture::TearDown();
    }
    CSndView* StartMeasuring()
    {
        CSndView* view = NewWindowOnSimulatedInput();
        if (!view || !StartMeasuringIn(*view))
            return nullptr;
        // A short chirp keeps the run's computed waits short.
        m_engine.m_reverbWizard.chirpSize = 8192;
        m_engine.m_reverbWizard.headroomThreshold = 10.0;
        return view;
    }
    fs::path Folder(const std::string& name) const
    {
        return fs::path(m_app->m_DataFolders.GetPath(CDataFolders::kReverberation)) / name;
    }
};

TEST_F(ReverbWizardMenuTest, ASineAsLoudAsTheNoiseEndsOnTheHeadroomCheckWithTheFailureReport)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    std::mutex lock;
    std::vector<std::string> boxes;
    // The two meters as each box finds them (the boxes wait on the window's thread): shown, and
    // the first one's ranges.
    struct Meters
    {
        int count = 0;
        bool shown[2] = {false, false};
        MeterState first;
    };
    std::map<std::string, Meters> meters;
    const auto look = [&]
    {
        Meters seen;
        CParamViewManager& views = view->GetParamViews();
        seen.count = views.GetCount();
        for (int i = 0; i < std::min(seen.count, 2); ++i)
            seen.shown[i] = views.GetWindow(i) && views.GetWindow(i)->IsWindowShown();
        if (seen.count > 0)
            seen.first = views.GetState(0).meter;
        return seen;
    };
    // The welcome's Help button opens the help at the wizard's context; the welcome comes back.
    std::vector<unsigned long> helps;
    platform::ui::ScopedHelpHandler help{[&](unsigned long context) { helps.push_back(context); }};
    platform::ui::ScopedMessageBoxResponder answers{[&](const platform::ui::MessageBoxRequest& request)
                                                    {
                                                        std::lock_guard guard(lock);
                                                        boxes.push_back(request.text);
                                                        if (!meters.count(request.text))
                                                            meters[request.text] = look();
                                                        if ((request.style & wxHELP) && helps.empty())
                                                            return wxID_HELP;
                                                        return (request.style & wxYES_NO) ? wxID_NO : wxID_OK;
                                                    }};
    testsupport::FillAndConfirm folder(
        [](wxDialog& dialog)
        {
            if (auto* name = dynamic_cast<CResultFolderDlg*>(&dialog))
                dynamic_cast<wxTextCtrl*>(name->FindWindow(CResultFolderDlg::kIdName))->SetValue("Raum 1");
        });
    RunCommand(kReverbChirpWizardCommand);
    ASSERT_TRUE(IsReportRunning(*view));
    ASSERT_TRUE(PumpUntil([&] { return !IsReportRunning(*view); }, 90000));
    Pump(300);

    const fs::path report = Folder("Raum 1");
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(report))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"Room_Report.log", "Room_Reportdetails.htm", "Room_Report.htm",
                                            "noise.wav", "silence.png", "SineFFTShort.png", "SineFFT.png",
                                            "report.zip"}));
    const std::string log = testsupport::ReadBytes(report / "Room_Report.log");
    EXPECT_NE(log.find("Error: The sine signal level is too low. We need at least 10.0dB headroom"),
              std::string::npos)
        << log;
    ExpectWellFormedPage(report / "Room_Report.htm");
    ExpectWellFormedPage(report / "Room_Reportdetails.htm");
    EXPECT_NE(testsupport::ReadBytes(report / "Room_Report.htm").find(GetText(1000076)), std::string::npos);
    {
        std::lock_guard guard(lock);
        ASSERT_GE(boxes.size(), 6u);
        EXPECT_EQ(boxes[0], GetText(1));
        EXPECT_EQ(boxes[1], GetText(1));
        EXPECT_EQ(boxes[2], GetText(5));
        EXPECT_EQ(boxes[3], GetText(6));
        EXPECT_EQ(boxes[4], GetText(7));
        EXPECT_EQ(helps, std::vector<unsigned long>{kWizardHelpContext});
        EXPECT_EQ(boxes.back().rfind("The sine signal level is too low. We need at least 10.0dB headroom", 0),
                  0u)
            << boxes.back();
    }
    // The meters are made hidden (the ambient noise does not read them), shown for the sine with
    // the level meter's three ranges (red below the headroom, green, red near full scale), and
    // hidden again for the long measurement.
    {
        std::lock_guard guard(lock);
        const Meters& noise = meters[GetText(5)];
        EXPECT_EQ(noise.count, 2);
        EXPECT_FALSE(noise.shown[0] || noise.shown[1]);
        const Meters& sine = meters[GetText(6)];
        EXPECT_EQ(sine.count, 2);
        EXPECT_TRUE(sine.shown[0] && sine.shown[1]);
        const MeterState& level = sine.first;
        EXPECT_EQ(level.bRangeMode, 1);
        EXPECT_EQ(level.ranges[0].crColor, 255u);
        EXPECT_EQ(level.ranges[1].crColor, 65280u);
        EXPECT_EQ(level.ranges[2].crColor, 255u);
        EXPECT_DOUBLE_EQ(level.ranges[0].dHigh, level.ranges[1].dLow);
        EXPECT_DOUBLE_EQ(level.ranges[1].dHigh, level.ranges[2].dLow);
        EXPECT_DOUBLE_EQ(level.ranges[2].dLow, level.dScaleMax - 2.9);
        EXPECT_LT(level.ranges[3].dHigh, level.ranges[3].dLow) << "unused";
    }
    const Meters after = look();
    EXPECT_FALSE(after.shown[0] || after.shown[1]);
    // The pictures are the window's, not blank; the recording is a WAVE file of the chirp size.
    for (const char* name : {"silence.png", "SineFFTShort.png", "SineFFT.png"})
        testsupport::ExpectPicture(report / name);
    const std::string wave = testsupport::ReadBytes(report / "noise.wav");
    ASSERT_GE(wave.size(), 44u);
    EXPECT_EQ(wave.substr(0, 4), "RIFF");
    EXPECT_EQ(wave.substr(8, 4), "WAVE");
    // The archive is whole when the summary opens.
    platform::SpawnRequest test;
    test.argv = {"unzip", "-tq", (report / "report.zip").string()};
    test.mode = platform::SpawnMode::Wait;
    EXPECT_EQ(platform::SpawnProgram(test).exitStatus, 0);
    // The window is idle again and measures at FFT size 1024.
    EXPECT_TRUE(PumpUntil([&] { return m_engine.m_nFftSize == 1024; }, 5000));
    // The pages to look at.
    std::error_code error;
    fs::remove_all(fs::path(TESSARIN_TEST_OUTPUT_DIR) / "reverb-wizard-report", error);
    fs::copy(report, fs::path(TESSARIN_TEST_OUTPUT_DIR) / "reverb-wizard-report", fs::copy_options::recursive,
             error);
}

TEST_F(ReverbWizardMenuTest, ClosingTheWindowInTheMiddleEndsTheWizardAtOnce)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    platform::ui::ScopedMessageBoxResponder answers{[&](const platform::ui::MessageBoxRequest& request) {
        return (request.style & wxYES_NO) ? wxID_NO : wxID_OK;
    }};
    testsupport::FillAndConfirm folder(
        [](wxDialog& dialog)
        {
            if (auto* name = dynamic_cast<CResultFolderDlg*>(&dialog))
                dynamic_cast<wxTextCtrl*>(name->FindWindow(CResultFolderDlg::kIdName))->SetValue("Raum 2");
        });
    RunCommand(kNoiseDecayWizardCommand);
    ASSERT_TRUE(IsReportRunning(*view));
    // In the middle: the ambient noise is measured, the wizard waits for the noise to rise.
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(Folder("Raum 2") / "silence.png"); }, 30000));
    Pump(500);
    const auto start = std::chrono::steady_clock::now();
    DestroyFrame();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    const std::string summary = testsupport::ReadBytes(Folder("Raum 2") / "Room_Report.htm");
    EXPECT_NE(summary.find(GetText(1000076)), std::string::npos);
    EXPECT_NE(testsupport::ReadBytes(Folder("Raum 2") / "Room_Report.log").find(kStoppedLine),
              std::string::npos);
}

// The interrupted-noise wizard plays its pink noise while it waits for the level to rise; the window
// that closes then leaves the generator silent, not playing on without a measurement.
TEST_F(ReverbWizardMenuTest, ClosingTheWindowWhileTheNoiseSoundsSilencesTheGenerator)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    CGenerator* generator = m_engine.GetGenerator(0);
    ASSERT_NE(generator, nullptr);
    platform::ui::ScopedMessageBoxResponder answers{[&](const platform::ui::MessageBoxRequest& request) {
        return (request.style & wxYES_NO) ? wxID_NO : wxID_OK;
    }};
    testsupport::FillAndConfirm folder(
        [](wxDialog& dialog)
        {
            if (auto* name = dynamic_cast<CResultFolderDlg*>(&dialog))
                dynamic_cast<wxTextCtrl*>(name->FindWindow(CResultFolderDlg::kIdName))->SetValue("Raum 3");
        });
    RunCommand(kNoiseDecayWizardCommand);
    ASSERT_TRUE(IsReportRunning(*view));
    // The ambient noise is measured; then the wizard lets its pink noise sound and waits.
    ASSERT_TRUE(PumpUntil(
        [&]
        { return fs::exists(Folder("Raum 3") / "silence.png") && generator->m_settings.m_output_on == 1; },
        30000));
    Pump(300);
    ASSERT_EQ(generator->m_settings.m_output_on, 1);
    DestroyFrame();
    Pump(300);
    EXPECT_EQ(generator->m_settings.m_output_on, 0) << "the noise plays on after the window closed";
    EXPECT_NE(testsupport::ReadBytes(Folder("Raum 3") / "Room_Report.log").find(kStoppedLine),
              std::string::npos);
}

}  // namespace
