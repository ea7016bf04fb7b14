// The reverberation-time assistant, the loudness wizard and the attenuation wizard through a real
// measurement window under a virtual X server, started from their menu entries. The simulated
// input plays a 1 kHz sine whatever the generator does, so the figures are those of a steady tone;
// the reports' shape, their files and the window's state afterwards are checked.
#include "applications/LoggerReportCommands.h"
#include "applications/MeasurementWizardStarters.h"
#include "applications/PresetWizards.h"
#include "applications/ReverbAssistant.h"
#include "applications/WizardJob.h"
#include "common/ShellHelpers.h"
#include "dsp/MlsTransform.h"
#include "engine/AudioInSim.h"
#include "engine/AudioInWave.h"
#include "engine/ParamResults.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/app/WizardPrompts.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/FileBytes.h"
#include "texts/TextTable.h"
#include "view/ParamViewManager.h"
#include "view/SndView.h"
#include "view/ui/CalibrationValueDlgs.h"
#include "view/ui/MeasurementValueDlgs.h"

#include <gtest/gtest.h>
#include <wx/dirctrl.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class MeasurementWizardMenuTest : public testsupport::EngineFrameFixture
{
protected:
    void SetUp() override
    {
        EngineFrameFixture::SetUp();
        m_previous = fs::current_path();
        m_work = fs::temp_directory_path() / ("wizard_menu_" + std::to_string(::getpid()));
        fs::remove_all(m_work);
        fs::create_directories(m_work);
        fs::current_path(m_work);
    }
    void TearDown() override
    {
        DestroyFrame();
        m_engine.StopInput();
        m_alsa.reset();
        if (const pid_t started = m_engine.m_generatorLink.m_startedPid; started > 0)
            ::kill(started, SIGTERM);
        fs::current_path(m_previous);
        g_strOpenProgram.clear();
        std::error_code error;
        fs::remove_all(m_work, error);
        MainFrameFixture::TearDown();
    }
    CSndView* StartMeasuring()
    {
        CSndView* view = NewWindowOnSimulatedInput();
        if (!view || m_engine.OpenInput() != 0)
            return nullptr;
        m_engine.RestartInput();
        g_bDisplayRestart = 1;
        m_engine.m_bProcessingEnabled.store(1);
        view->OnCommand(view_command::kStart);
        if (!PumpUntil([&] { return m_engine.m_nAnalysisCounter.load() > 2; }, 5000))
            return nullptr;
        return view;
    }
    void KeepForLooking(const fs::path& folder, const std::string& name)
    {
        std::error_code error;
        fs::remove_all(fs::path(TESSARIN_TEST_OUTPUT_DIR) / name, error);
        fs::copy(folder, fs::path(TESSARIN_TEST_OUTPUT_DIR) / name, fs::copy_options::recursive, error);
    }

    // A new window measuring from ALSA's default capture device, which reads the raw stereo 16-bit
    // `samples` at `rate` (and then silence); null where the machine has no ALSA configuration data
    // or the input did not start.
    CSndView* StartMeasuringCaptured(const std::vector<std::int16_t>& samples, int rate)
    {
        if (!testsupport::AlsaTestConfig::Available())
            return nullptr;
        const fs::path infile = m_home.File("captured.raw");
        fs::create_directories(infile.parent_path());
        if (!testsupport::WriteBytes(
                infile, std::string_view(reinterpret_cast<const char*>(samples.data()), samples.size() * 2)))
            return nullptr;
        m_alsa = std::make_unique<testsupport::AlsaTestConfig>(m_home.File("alsa"));
        m_alsa->AddFileDevice("!default", infile, {});
        m_alsa->Apply();
        m_app->OnFileNew();
        wxTheApp->Yield(true);
        m_engine.StopInput();
        m_engine.SetInputDevice(CSoundIn::kInputWave, std::make_unique<CAudioIn_Wave>());
        m_engine.m_nInputMode = CSoundIn::kInputWave;
        m_engine.m_nCaptureDevice = 0;
        m_engine.m_nSampleRate = rate;
        CSndView* view = m_frame->GetActiveView();
        return view && StartMeasuringIn(*view) ? view : nullptr;
    }

    fs::path m_previous;
    fs::path m_work;
    std::unique_ptr<testsupport::AlsaTestConfig> m_alsa;
};

TEST_F(MeasurementWizardMenuTest, TheAssistantWritesEightDecayTablesIntoTheReportFolderAndAsksNothing)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    std::mutex lock;
    std::vector<std::string> boxes;
    std::vector<long> styles;
    platform::ui::ScopedMessageBoxResponder answers{[&](const platform::ui::MessageBoxRequest& request)
                                                    {
                                                        std::lock_guard guard(lock);
                                                        boxes.push_back(request.text);
                                                        styles.push_back(request.style);
                                                        return (request.style & wxYES_NO) ? wxID_NO : wxID_OK;
                                                    }};
    // The desktop's program notes the files it is given.
    const fs::path opened = m_work / "opened.txt";
    const fs::path opener = m_work / "open-file";
    std::ofstream(opener) << "#!/bin/sh\necho \"$1\" >> \"" << opened.string() << "\"\n";
    fs::permissions(opener, fs::perms::owner_all);
    g_strOpenProgram = opener.string();
    RunCommand(kReverbAssistantCommand);
    ASSERT_TRUE(IsReportRunning(*view));
    ASSERT_TRUE(PumpUntil([&] { return !IsReportRunning(*view); }, 150000));
    Pump(300);
    // The report goes to the user's data folder, wherever the program was started from.
    const fs::path report = fs::path(GetUserDataFolder()) / kAssistantFolder;
    {
        // It asks nothing. The simulated tone plays on through the silence after the full-scale
        // sine, so the check of the measuring chain fails: the one box, after the eight decays, is
        // the error that says so, and the page opens.
        std::lock_guard guard(lock);
        ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? std::string() : boxes.front());
        EXPECT_EQ(styles[0] & wxYES_NO, 0);
        EXPECT_NE(styles[0] & wxICON_ERROR, 0);
        EXPECT_EQ(boxes[0].rfind("The sine signal level is too low. We need at least 20.0dB headroom", 0), 0u)
            << boxes[0];
    }
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(opened); }, 5000));
    EXPECT_EQ(testsupport::ReadBytes(opened), (report / "reportReverberation.htm").string() + "\n");
    EXPECT_FALSE(fs::exists(m_work / kAssistantFolder));
    const std::string page = testsupport::ReadBytes(report / "reportReverberation.htm");
    const std::string log = testsupport::ReadBytes(report / "reportReverberation.log");
    EXPECT_EQ(Count(page, "<TABLE"), 8);
    EXPECT_EQ(Count(page, "</TABLE>"), 8);
    EXPECT_NE(page.find("Automatic measurement report"), std::string::npos);
    EXPECT_EQ(Count(log, "Decay with "), 8);
    EXPECT_NE(log.find("Time resolution 5.333333ms"), std::string::npos) << log;
    EXPECT_EQ(log.find("timed out"), std::string::npos) << log;
    // The chain's headroom line, the first.
    const std::size_t chain = log.find("Headroom ");
    ASSERT_NE(chain, std::string::npos) << log;
    const std::string headroom = log.substr(chain, log.find('\n', chain) - chain);
    EXPECT_TRUE(headroom.ends_with("dB   not OK")) << headroom;
    EXPECT_NE(log.find("Error: The sine signal level is too low."), std::string::npos) << log;
    // The tone plays on, so no decay falls: each table holds half a second of 256-point blocks
    // (several may be analysed between two readings).
    EXPECT_LE(Count(log, "time "), 8 * 94);
    EXPECT_GE(Count(log, "time "), 8 * 10);
    EXPECT_TRUE(fs::exists(report / "sine_fullscale.png"));
    EXPECT_TRUE(fs::exists(report / "silence.png"));
    // The window is idle again and measures at FFT size 1024.
    EXPECT_TRUE(PumpUntil([&] { return m_engine.m_nFftSize == 1024; }, 5000));
    KeepForLooking(report, "reverb-assistant-report");
}

}  // namespace

namespace
{

TEST_F(MeasurementWizardMenuTest, ThePresetsSetTheWindowUpAndDelayLeavesItsTwoMeters)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    std::vector<std::string> boxes;
    // The help opens at the delay's topic before its box; the box's Help button opens it again and
    // the box comes back.
    std::vector<unsigned long> helps;
    platform::ui::ScopedHelpHandler help{[&](unsigned long context) { helps.push_back(context); }};
    int withHelp = 0;
    platform::ui::ScopedMessageBoxResponder answers{[&](const platform::ui::MessageBoxRequest& request)
                                                    {
                                                        boxes.push_back(request.text);
                                                        if (request.style & wxHELP)
                                                            ++withHelp;
                                                        return withHelp == 1 ? wxID_HELP : wxID_OK;
                                                    }};
    view->GetParamViews().AddParamView();
    view->GetParamViews().AddParamView();
    view->GetParamViews().AddParamView();
    RunCommand(kPresetDelayCommand);
    Pump(300);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], kDelayPresetText);
    EXPECT_EQ(boxes[1], kDelayPresetText);
    EXPECT_EQ(withHelp, 2);
    EXPECT_EQ(helps, (std::vector<unsigned long>{kDelayPresetHelpContext, kDelayPresetHelpContext}));
    EXPECT_EQ(m_engine.m_nFftSize, 65536);
    EXPECT_EQ(m_engine.m_nMlsLength, 65535);
    EXPECT_EQ(m_engine.m_bMlsMode, 1);
    EXPECT_EQ(m_engine.m_nChannelMode, 3);
    ASSERT_EQ(view->GetParamViews().GetCount(), 2);
    EXPECT_EQ(view->GetParamViews().GetState(0).nParameter, kDelayParameter);
    EXPECT_EQ(view->GetParamViews().GetState(1).nParameter, kDelayMeterParameter);

    RunCommand(kPresetFrequencyResponseCommand);
    Pump(300);
    EXPECT_EQ(m_engine.m_nFftSize, 1024);
    EXPECT_EQ(m_engine.m_nMlsLength, 4095);
    EXPECT_EQ(m_engine.m_nMlsDisplayKind, 0);
    // It measures at once.
    const auto before = m_engine.m_nAnalysisCounter.load();
    EXPECT_TRUE(PumpUntil([&] { return m_engine.m_nAnalysisCounter.load() > before + 2; }, 5000));
    RunCommand(kPresetDistortionCommand);
    Pump(300);
    EXPECT_EQ(m_engine.m_nFftSize, 2048);
    EXPECT_EQ(m_engine.m_nWindowType, 2);
    EXPECT_EQ(m_engine.m_nMlsLength, 4095);  // unchanged
}

// Wizards > Delay on two inputs that carry the same sequence, the second 441 samples (10 ms at
// 44.1 kHz) after the first, as from a reference cable and a microphone; the generator program plays
// on a clock of its own, so the engine cannot know the loop's own latency. The two meters read the
// delay between the inputs: 10.00 ms, and 3.33 m of sound. They once read "--" whenever the loop's
// latency was unknown, which it is with every sound card but the JACK loop.
TEST_F(MeasurementWizardMenuTest, TheDelayPresetsMetersReadTheDelayBetweenTheTwoInputs)
{
    if (!testsupport::AlsaTestConfig::Available())
        GTEST_SKIP() << "the ALSA configuration files are not installed";
    constexpr int kRate = 44100;
    constexpr int kDelay = 441;
    const CMlsSequence sequence(65535, 16, 0);
    ASSERT_TRUE(sequence.IsValid());
    const int length = sequence.m_length;
    const auto chip = [&](int n)
    {
        const int at = ((n % length) + length) % length;
        return static_cast<std::int16_t>(sequence.m_data[static_cast<std::size_t>(at)] > 0 ? 8000 : -8000);
    };
    const int frames = 24 * length;  // 35 s
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
    for (int n = 0; n < frames; ++n)
    {
        samples[static_cast<std::size_t>(n) * 2] = chip(n);
        samples[static_cast<std::size_t>(n) * 2 + 1] = chip(n - kDelay);
    }
    CSndView* view = StartMeasuringCaptured(samples, kRate);
    ASSERT_NE(view, nullptr) << "the captured input did not start";
    platform::ui::ScopedHelpHandler help{[](unsigned long) {}};
    platform::ui::ScopedMessageBoxResponder answers{[](const platform::ui::MessageBoxRequest&)
                                                    { return wxID_OK; }};
    RunCommand(kPresetDelayCommand);
    CParamViewManager& meters = view->GetParamViews();
    ASSERT_EQ(meters.GetCount(), 2);
    const auto reads = [&](int meter) { return meters.GetState(meter).meter.strValueText; };
    EXPECT_TRUE(PumpUntil([&] { return reads(0) == "10.00ms" && reads(1) == "3.33m"; }, 30000))
        << meters.GetState(0).strTitle << " reads \"" << reads(0) << "\", " << meters.GetState(1).strTitle
        << " reads \"" << reads(1) << "\"";
    EXPECT_EQ(m_engine.GetLoopLatency(), CParamResults::kNotAvailable)
        << "the loop's latency is unknown here";
}

}  // namespace

namespace
{

TEST_F(MeasurementWizardMenuTest, TheLoudnessWizardCorrectsForTheDistanceOnlyWhileItMeasures)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    m_engine.m_bCalibration = 1;
    m_engine.m_fCalibrationOffset = 100.0f;
    platform::ui::ScopedMessageBoxResponder answers{[](const platform::ui::MessageBoxRequest& request) {
        return (request.style & wxYES_NO) ? wxID_NO : wxID_OK;
    }};
    // The report goes into the folder chosen in the folder browser, wherever it is.
    const fs::path report = m_work / "Quelle 1";
    fs::create_directories(report);
    testsupport::FillAndConfirm prompts = testsupport::AnswerWizardPrompts(report, 10.0, 0.0, 0.0);
    RunCommand(kLoudnessWizardCommand);
    ASSERT_TRUE(IsReportRunning(*view));
    ASSERT_TRUE(PumpUntil([&] { return !IsReportRunning(*view); }, 60000));
    Pump(300);
    const std::string details = testsupport::ReadBytes(report / "Sone_Reportdetails.htm");
    EXPECT_NE(details.find("Measurement distance 10.000 meter"), std::string::npos) << details;
    EXPECT_NE(details.find("Calibration offset: 100.00dB Distance correction 6.00dB"), std::string::npos);
    // The simulated tone plays through the noise and the source alike: the two levels are equal
    // within a hundredth of a decibel, so the source may come out a trace below the noise.
    const std::string summary = testsupport::ReadBytes(report / "Sone_Report.htm");
    EXPECT_TRUE(summary.find("Sone=") != std::string::npos ||
                summary.find(GetText(1000076)) != std::string::npos)
        << summary;
    EXPECT_TRUE(fs::exists(report / "silence.wav"));
    // The engine keeps its own calibration and leaves the loudness analysis.
    EXPECT_FLOAT_EQ(m_engine.m_fCalibrationOffset, 100.0f);
    EXPECT_EQ(m_engine.m_bCalibration, 1);
    EXPECT_EQ(m_engine.m_bLoudness, 0);
    KeepForLooking(report, "loudness-wizard-report");
}

TEST_F(MeasurementWizardMenuTest, TheAttenuationWizardBetweenTwoEqualChannelsFindsNoAttenuation)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    platform::ui::ScopedMessageBoxResponder answers{[](const platform::ui::MessageBoxRequest& request) {
        return (request.style & wxYES_NO) ? wxID_NO : wxID_OK;
    }};
    const fs::path report = m_work / "Wand 1";
    fs::create_directories(report);
    testsupport::FillAndConfirm prompts = testsupport::AnswerWizardPrompts(report, 0.0, 200.0, 8000.0);
    RunCommand(kAttenuationWizardCommand);
    ASSERT_TRUE(IsReportRunning(*view));
    ASSERT_TRUE(PumpUntil([&] { return !IsReportRunning(*view); }, 90000));
    Pump(300);
    const std::string log = testsupport::ReadBytes(report / "Room_Report.log");
    EXPECT_NE(log.find("Frequency Range from 200.0Hz to 8000.0Hz"), std::string::npos) << log;
    // The simulated input gives both channels the same tone.
    EXPECT_NE(log.find("Attanuation from 200.00Hz to 8000.00Hz 0.00dB"), std::string::npos) << log;
    const std::string summary = testsupport::ReadBytes(report / "Room_Report.htm");
    EXPECT_NE(summary.find("Attanuation_chirp.png"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Room_Reportdetails.htm"), std::string::npos);
    for (const char* picture : {"silence.png", "Attanuation_wnoise.png", "Attanuation_chirp.png"})
        EXPECT_TRUE(fs::exists(report / picture)) << picture;
    // The band plot shows its curve (blue on white), not empty axes.
    wxImage picture;
    ASSERT_TRUE(
        picture.LoadFile(wxString::FromUTF8((report / "Attanuation_chirp.png").string()), wxBITMAP_TYPE_PNG));
    int curve = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            curve += picture.GetBlue(x, y) > 150 && picture.GetRed(x, y) < 80 && picture.GetGreen(x, y) < 80;
    EXPECT_GT(curve, 100);
    EXPECT_TRUE(PumpUntil([&] { return m_engine.m_nFftSize == 1024; }, 5000));
    KeepForLooking(report, "attenuation-wizard-report");
}

// A wizard chosen again while it runs asks "Assistant is already running. Do you want to abort it?".
// The running wizard's next box (here the attenuation wizard's volume instruction, due once its
// ambient noise is measured) waits until that question is answered: it once came up over the
// question and hid it. No lets the wizard go on, and its box comes then.
TEST_F(MeasurementWizardMenuTest, TheRunningWizardsNextBoxWaitsUntilTheAbortQuestionIsAnswered)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    const std::string question = GetText(3);
    const std::string ambient = GetText(5);
    const std::string volume = GetText(31);
    CParamViewManager& meters = view->GetParamViews();
    const auto metersShown = [&]
    {
        return meters.GetCount() == 2 && meters.GetWindow(0)->IsWindowShown() &&
               meters.GetWindow(1)->IsWindowShown();
    };
    bool questionOpen = false;
    int questions = 0;
    std::vector<std::pair<std::string, bool>> boxes;  // each box's text, and whether the question was open
    platform::ui::ScopedMessageBoxResponder answers{[&](const platform::ui::MessageBoxRequest& request)
                                                    {
                                                        if (request.text != question)
                                                        {
                                                            boxes.emplace_back(request.text, questionOpen);
                                                            return (request.style & wxYES_NO) ? wxID_NO
                                                                                              : wxID_OK;
                                                        }
                                                        // The user reads the question while the wizard goes
                                                        // on measuring, up to its next box and beyond.
                                                        ++questions;
                                                        questionOpen = true;
                                                        PumpUntil(metersShown, 30000);
                                                        Pump(1500);
                                                        questionOpen = false;
                                                        return wxID_NO;
                                                    }};
    const fs::path report = m_work / "two rooms";
    fs::create_directories(report);
    testsupport::FillAndConfirm prompts = testsupport::AnswerWizardPrompts(report, 0.0, 200.0, 8000.0);
    RunCommand(kAttenuationWizardCommand);
    ASSERT_TRUE(IsReportRunning(*view));
    const auto asked = [&](const std::string& text)
    { return std::any_of(boxes.begin(), boxes.end(), [&](const auto& box) { return box.first == text; }); };
    ASSERT_TRUE(PumpUntil([&] { return asked(ambient); }, 30000));
    RunCommand(kAttenuationWizardCommand);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(metersShown())
        << "the wizard did not reach its volume instruction while the question was open";
    ASSERT_TRUE(PumpUntil([&] { return !IsReportRunning(*view); }, 90000));
    Pump(300);
    EXPECT_TRUE(asked(volume)) << "the wizard did not go on after No";
    for (const auto& [text, overQuestion] : boxes)
        EXPECT_FALSE(overQuestion) << "this box came up over the question:\n" << text;
    EXPECT_NE(testsupport::ReadBytes(report / "Room_Report.log").find("Attanuation from"), std::string::npos);
}

// The loudness and attenuation wizards take their report folder anywhere: the folder browser asks
// for it, not the name of a folder below the reverberation data folder. A folder that holds files
// already is taken only after a Yes to the question naming it; No brings the browser back, and
// Cancel there starts nothing and leaves the files as they were.
TEST_F(MeasurementWizardMenuTest, TheLoudnessAndAttenuationWizardsAskForAnyFolderInTheFolderBrowser)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    const fs::path folder = m_work / "earlier measurement";
    fs::create_directories(folder);
    std::ofstream(folder / "Room_Report.htm") << "earlier";
    std::vector<std::string> questions;
    platform::ui::ScopedMessageBoxResponder answers{[&](const platform::ui::MessageBoxRequest& request)
                                                    {
                                                        if (!(request.style & wxYES_NO))
                                                            return wxID_OK;
                                                        questions.push_back(request.text);
                                                        return wxID_NO;
                                                    }};
    for (const int command : {kLoudnessWizardCommand, kAttenuationWizardCommand})
    {
        SCOPED_TRACE(command);
        questions.clear();
        std::vector<std::string> titles;
        int otherDialogs = 0;
        {
            testsupport::FillAndConfirm browser(
                [&](wxDialog& dialog, int)
                {
                    wxGenericDirCtrl* tree = testsupport::FolderTreeOf(dialog);
                    if (!tree)
                    {
                        ++otherDialogs;
                        return false;
                    }
                    titles.push_back(dialog.GetTitle().utf8_string());
                    tree->SetPath(wxString::FromUTF8(folder.string()));
                    return titles.size() == 1;  // the second time the user cancels
                });
            RunCommand(command);
            Pump(300);
        }
        EXPECT_EQ(otherDialogs, 0) << "the folder is asked for by a dialog other than the folder browser";
        EXPECT_EQ(titles,
                  (std::vector<std::string>{"Folder to store the report", "Folder to store the report"}));
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_NE(questions[0].find(folder.string()), std::string::npos) << questions[0];
        EXPECT_FALSE(IsReportRunning(*view));
        EXPECT_EQ(testsupport::ReadBytes(folder / "Room_Report.htm"), "earlier");
    }
}

}  // namespace
