// The audio recorder and the level monitor's dialog of a measurement window: the recorder started
// and stopped through the window's command on the engine's simulated full-scale 1 kHz sine, its
// window and file; the level monitor's presets and its set-up through the window's command. The
// picture of the recorder window is saved for a look.
#include "common/TextFormatting.h"
#include "engine/AudioFileReader.h"
#include "engine/SoundIn.h"
#include "platform/ui/ScreenCapture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/WxEnvironment.h"
#include "tests/view/ui/LiveView.h"
#include "view/ui/LevelMonitorDlg.h"
#include "view/ui/MeasurementValueDlgs.h"
#include "view/ui/SndViewWindow.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

namespace
{

// Each test sends a command to a live measurement window and checks the result elsewhere: in the
// wave file read back, in the engine's level fields, or in the messages, questions and posts that
// the frame services collect. Window, engine and test share one thread, so nothing moves on unless
// the test yields to the event loop. The recorder's path must be set before its command, and a
// modal dialog's steps must be handed over together with the command that opens it. The font
// configuration is set during static initialization, before the toolkit can load a font.
const bool g_fontsPinned = [] { return setenv("FONTCONFIG_FILE", TESSARIN_FONTCONFIG_FILE, 1) == 0; }();

// Copies the window's rectangle from the screen, so anything lying over the window is in the
// picture too. A failed ASSERT leaves only this helper; the calling test goes on.
void SaveScreen(wxWindow& window, const std::string& name)
{
    testsupport::LetPaint();
    const std::filesystem::path folder = TESSARIN_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    const wxImage picture = platform::ui::CaptureScreen(window.GetScreenRect());
    ASSERT_TRUE(picture.IsOk());
    EXPECT_TRUE(picture.SaveFile((folder / (name + ".png")).string(), wxBITMAP_TYPE_PNG));
}

// A dialog's picture, taken in a step after the one that meets it first, when it has been mapped
// and painted (taken as it opens, it comes out black); the picture must show a painted face with
// texts on it.
void SaveDialogScreen(wxWindow& window, const std::string& name)
{
    // The picture is taken from the screen, so the dialog has to lie on top.
    window.Raise();
    // Twenty rounds of 20 ms give the dialog at least 400 ms to be mapped and painted. Yield(true)
    // returns quietly when a yield is already under way, which matters inside a modal step.
    for (int i = 0; i < 20; ++i)
    {
        wxTheApp->Yield(true);
        window.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const wxImage picture = platform::ui::CaptureScreen(window.GetScreenRect());
    ASSERT_TRUE(picture.IsOk());
    std::size_t dark = 0;
    std::size_t light = 0;
    const unsigned char* rgb = picture.GetData();
    for (int i = 0; i < picture.GetWidth() * picture.GetHeight(); ++i, rgb += 3)
    {
        // The sum runs from 0 to 765. A grey face of 240, 240, 240 gives 720 and counts as light,
        // black text gives 0 and counts as dark, and tones from 150 to 600 count as neither. An
        // all-black capture has no light pixel and fails the first check below.
        const int sum = rgb[0] + rgb[1] + rgb[2];
        dark += sum < 150;
        light += sum > 600;
    }
    EXPECT_GT(light, dark) << name << ": the dialog's face is painted";
    EXPECT_GT(dark, 0u) << name << ": its texts are there";
    const std::filesystem::path folder = TESSARIN_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    // Saved after the checks, which do not stop the helper, so a picture that failed them can
    // still be looked at.
    EXPECT_TRUE(picture.SaveFile((folder / (name + ".png")).string(), wxBITMAP_TYPE_PNG));
}

// The first static text below the window: the recorder window's time.
wxStaticText* FindLabel(wxWindow& window)
{
    // Depth first: everything inside an earlier child is searched before the next child is looked
    // at.
    for (wxWindow* child : window.GetChildren())
    {
        if (auto* label = dynamic_cast<wxStaticText*>(child))
            return label;
        if (wxStaticText* inner = FindLabel(*child))
            return inner;
    }
    return nullptr;
}

class SndViewRecorderTest : public testsupport::TempHomeTest, public viewtest::LiveViewParts
{
protected:
    void SetUp() override
    {
        // A skip or a failure here leaves out the test body, but googletest still calls TearDown,
        // which therefore has to cope with a view that was never opened.
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        ASSERT_TRUE(OpenLiveView(4096, 3));
    }
    void TearDown() override
    {
        // The answer is static and outlives the fixture; left set, it would carry this test's path
        // into the next one.
        CSndViewWindow::s_strRecorderFileAnswer.clear();
        CloseLiveView();
    }
    // Polls the condition while running the window's events on this thread, so timers and
    // refreshes can bring it about. Gives up after 20 seconds.
    bool WaitUntil(const std::function<bool()>& done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < limit)
        {
            wxTheApp->Yield(true);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // One last look, for a condition that came true during the final sleep.
        return done();
    }
};

TEST_F(SndViewRecorderTest, RecorderCommandRecordsTheInputAndShowsTheTime)
{
    // The blank in the file name checks that the path stays in one piece, both in the recorder and
    // as an argument to sox.
    const std::filesystem::path path = m_home.File("Waves/take one.wav");
    std::filesystem::create_directories(path.parent_path());
    CSndViewWindow::s_strRecorderFileAnswer = path.string();
    View().OnCommand(view_command::kStart);
    ASSERT_TRUE(WaitForRefreshes(1));
    EXPECT_FALSE(View().IsCommandChecked(view_command::kAudioRecorder));
    // The command is a switch: this call starts the recording and the same call further down ends
    // it. The check mark is read before, between and after.
    View().OnCommand(view_command::kAudioRecorder);
    ASSERT_TRUE(View().IsCommandChecked(view_command::kAudioRecorder));
    ASSERT_NE(m_window->GetRecorderWindow(), nullptr);
    EXPECT_TRUE(m_window->GetRecorderWindow()->IsShown());
    EXPECT_EQ(m_window->GetRecorderWindow()->GetTitle(), "Audio recorder");
    // The window counts the recorded seconds.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            // The label is looked up afresh on each poll. The exact text stands for about a second
            // and is polled about every 10 ms, so it is not missed; reaching it also means that
            // about a second has been recorded.
            const wxStaticText* label = FindLabel(*m_window->GetRecorderWindow());
            return label && label->GetLabel() == "00:01";
        }));
    SaveScreen(*m_window->GetRecorderWindow(), "recorder-window");

    // Set while the recording is already running, yet expected in the finished file below: the
    // calibration has to be taken from the engine after the start.
    m_engine.m_bCalibration = 1;
    m_engine.m_dCalibrationGain = 2.5;
    View().OnCommand(view_command::kAudioRecorder);
    EXPECT_FALSE(View().IsCommandChecked(view_command::kAudioRecorder));
    EXPECT_FALSE(m_window->GetRecorderWindow()->IsShown());
    EXPECT_TRUE(m_frameServices.messages.empty());

    // sox reads what the engine took in: its channels and rate, the full-scale sine at -3 dB RMS.
    const int channels = std::clamp(m_engine.m_nAnalysisChannels, 1, 64);
    EXPECT_EQ(testsupport::RunProgram({"sox", "--i", "-r", path.string()}), std::to_string(kRate) + "\n");
    EXPECT_EQ(testsupport::RunProgram({"sox", "--i", "-c", path.string()}), std::to_string(channels) + "\n");
    // Decodes the file to bare 32-bit floats on standard output, with the channels interleaved.
    // The bytes arrive in a string and are copied into floats rather than read in place, which
    // avoids alignment trouble.
    const std::string raw =
        testsupport::RunProgram({"sox", path.string(), "-t", "raw", "-e", "floating-point", "-b", "32", "-"});
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    // More than one second over all channels: with two channels at 48000 Hz, more than 96000
    // values. This also keeps the division below away from zero.
    ASSERT_GT(samples.size(), static_cast<std::size_t>(kRate * channels));
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    // A full-scale sine has a mean square of 0.5, and 10 log10(0.5) is -3.0103 dB. The mean runs
    // over all channels, so one silent channel out of two would halve it to 0.25, about -6.02 dB,
    // and fail.
    EXPECT_NEAR(10.0 * std::log10(sum / static_cast<double>(samples.size())), -3.0103, 0.05);
    std::array<double, 257> factors{};
    // The last of the 257 factors has to hold the gain of 2.5 set during the recording.
    ASSERT_EQ(ReadWaveFileCalibration(path.string(), factors), 1);
    EXPECT_DOUBLE_EQ(factors[256], 2.5);
}

// Closing the window that records ends its recording with a finished file: no other window shows
// the recording or can stop it, and the input goes on.
TEST_F(SndViewRecorderTest, ClosingTheRecordingWindowFinishesTheRecording)
{
    const std::filesystem::path path = m_home.File("Waves/closed.wav");
    std::filesystem::create_directories(path.parent_path());
    CSndViewWindow::s_strRecorderFileAnswer = path.string();
    View().OnCommand(view_command::kStart);
    ASSERT_TRUE(WaitForRefreshes(1));
    View().OnCommand(view_command::kAudioRecorder);
    ASSERT_TRUE(m_engine.IsRecording());
    ASSERT_TRUE(WaitUntil([&] { return m_engine.RecordedSeconds() >= 0.5; }));

    // Destroying a frame only queues its deletion; the yield below lets it happen. The fixture's
    // pointer is cleared so that nothing reaches for the frame afterwards, and m_window must not
    // be used from here on either.
    m_frame->Destroy();
    m_frame = nullptr;
    wxTheApp->Yield(true);
    EXPECT_FALSE(m_engine.IsRecording());
    const auto size = std::filesystem::file_size(path);
    // A recording still running would add about half a second of samples in this time and change
    // the size.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(std::filesystem::file_size(path), size) << "the file still grows";

    CAudioFileReader reader;
    reader.Open(path.string());
    ASSERT_TRUE(reader.IsOpen()) << reader.GetLastError();
    EXPECT_EQ(reader.m_nSampleRate, kRate);
    // The length is compared in samples: at 48000 Hz at least 24000, the half second waited for
    // before closing.
    EXPECT_GE(reader.m_dLength, 0.5 * kRate);
    EXPECT_TRUE(reader.GetWarning().empty()) << reader.GetWarning();
}

TEST_F(SndViewRecorderTest, RecorderWithoutActiveChannelSaysSo)
{
    // A usable path is given, so the refusal can only come from the channels, and the missing file
    // at the end shows that nothing was opened.
    CSndViewWindow::s_strRecorderFileAnswer = m_home.File("none.wav").string();
    for (int c = 0; c < CInputChannelMatrix::kChannelCount; ++c)
        View().GetSettings()->m_Channels.GetChannel(c).m_bActive = 0;
    View().OnCommand(view_command::kAudioRecorder);
    EXPECT_FALSE(View().IsCommandChecked(view_command::kAudioRecorder));
    // Stops the test on any other count, since the next line reads the first message.
    ASSERT_EQ(m_frameServices.messages.size(), 1u);
    EXPECT_EQ(m_frameServices.messages[0], "No channel is active.");
    EXPECT_FALSE(std::filesystem::exists(m_home.File("none.wav")));
}

TEST_F(SndViewRecorderTest, LevelMonitorDialogPresetsAndSetUp)
{
    auto text = [](wxWindow& dialog, int id) { return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id)); };
    // With one second per measurement, the number of measurements equals the duration in seconds,
    // so the one-hour preset gives 3600.
    m_engine.m_dLevelShortTime = 1.0;
    m_engine.m_nLevelHistoryLength = 10;
    // The command does not return while its dialog is open, so the steps are handed over
    // beforehand and run from inside the dialog. The count returned tells whether all of them ran.
    const std::size_t steps = testsupport::RunWithSteps(
        [&] { View().OnCommand(view_command::kLevelMonitor); },
        {testsupport::On<CLevelMonitorDlg>(
             [&](CLevelMonitorDlg& dialog)
             {
                 // The first press replaces the 10 measurements set above: adding to them would
                 // give 3610. The second press adds another hour, for 7200.
                 ASSERT_TRUE(testsupport::Press(dialog, CLevelMonitorDlg::kPresetIds[5]));  // "1h"
                 EXPECT_EQ(text(dialog, CLevelMonitorDlg::kNumber)->GetValue(), "3600");
                 ASSERT_TRUE(testsupport::Press(dialog, CLevelMonitorDlg::kPresetIds[5]));
                 EXPECT_EQ(text(dialog, CLevelMonitorDlg::kNumber)->GetValue(), "7200");
                 dialog.UpdateDuration();
                 EXPECT_EQ(
                     dynamic_cast<wxStaticText*>(dialog.FindWindow(CLevelMonitorDlg::kDuration))->GetLabel(),
                     wxString::FromUTF8(FormatTimeSpan(7200.0)));
                 // Mode 0 or 1 is not read in the dialog; the switch and the two frequencies are
                 // checked in the engine once OK has closed it.
                 ASSERT_TRUE(testsupport::Press(dialog, CLevelMonitorDlg::kActive));
                 text(dialog, CLevelMonitorDlg::kMinFrequency)->SetValue("100");
                 text(dialog, CLevelMonitorDlg::kMaxFrequency)->SetValue("5000");
             }),

         testsupport::On<CLevelMonitorDlg>(
             [](CLevelMonitorDlg& dialog)
             {
                 SaveDialogScreen(dialog, "level-monitor-dialog");
                 testsupport::Press(dialog, wxID_OK);
             })});
    EXPECT_EQ(steps, 2u);
    EXPECT_EQ(m_engine.m_nLevelHistoryLength, 7200);
    EXPECT_EQ(m_engine.m_nLevelMonitorMode, 1);
    EXPECT_DOUBLE_EQ(m_engine.m_dLevelMinFrequency, 100.0);
    EXPECT_DOUBLE_EQ(m_engine.m_dLevelMaxFrequency, 5000.0);
    EXPECT_TRUE(View().IsCommandChecked(view_command::kLevelMonitor));
}

TEST_F(SndViewRecorderTest, LevelMonitorDurationTypedInTheDateAndTimeDialog)
{
    // 1 day and 2 hours at 0.5 s: 93600 s / 0.5 s measurements.
    auto text = [](wxWindow& dialog, int id) { return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id)); };
    m_engine.m_dLevelShortTime = 0.5;
    m_engine.m_nLevelHistoryLength = 10;
    const std::size_t steps = testsupport::RunWithSteps(
        [&] { View().OnCommand(view_command::kLevelMonitor); },
        {testsupport::On<CLevelMonitorDlg>([](CLevelMonitorDlg& dialog)
                                           { testsupport::Press(dialog, CLevelMonitorDlg::kSetDuration); }),
         testsupport::On<CDateTimeDlg>(
             [&](CDateTimeDlg& dialog)
             {
                 // The dialog opens with the present duration, 10 measurements of 0.5 s. Of the
                 // fields used here, index 2 is days, 3 hours, 4 minutes and 5 seconds.
                 EXPECT_EQ(text(dialog, CDateTimeDlg::kIds[4])->GetValue(), "0");  // 5 s: 0 min
                 text(dialog, CDateTimeDlg::kIds[2])->SetValue("1");
                 text(dialog, CDateTimeDlg::kIds[3])->SetValue("2");
                 // The seconds field starts at 5; left alone, it would make 93605 s and 187210
                 // measurements instead of 187200.
                 text(dialog, CDateTimeDlg::kIds[5])->SetValue("0");
                 testsupport::Press(dialog, wxID_OK);
             }),
         testsupport::On<CLevelMonitorDlg>(
             [&](CLevelMonitorDlg& dialog)
             {
                 // The monitor's dialog is met again once the inner one has closed, with the new
                 // number in place; the engine takes it over only after this OK.
                 EXPECT_EQ(text(dialog, CLevelMonitorDlg::kNumber)->GetValue(), "187200");
                 testsupport::Press(dialog, wxID_OK);
             })});
    EXPECT_EQ(steps, 3u);
    EXPECT_EQ(m_engine.m_nLevelHistoryLength, 187200);
}

TEST_F(SndViewRecorderTest, MonitoredMeasurementSetsUpTheMonitorAndAsksToStartTheLogger)
{
    // The set-up keeps the monitor's switch and weighting out of reach (they stay as they are).
    const auto setUp = [this]
    {
        // Runs the command and confirms its one dialog. The result is the number of steps run, 1
        // when the dialog appeared.
        return testsupport::RunWithSteps(
            [&] { View().OnCommand(view_command::kMonitoredMeasurement); },
            {testsupport::On<CLevelMonitorDlg>(
                [](CLevelMonitorDlg& dialog)
                {
                    EXPECT_FALSE(dialog.FindWindow(CLevelMonitorDlg::kActive)->IsShown());
                    testsupport::Press(dialog, wxID_OK);
                })});
    };
    // Compared as a whole, so any change to the program's wording has to be made here too.
    const std::string question =
        "Zum Starten einer Messung drücken Sie OK\nSie können auch abbrechen und die "
        "Messung später mit dem Knopf in der Werkzeugleiste starten";
    struct Case
    {
        bool monitorOn;
        bool answerOk;
        std::vector<std::string> questions;
        std::vector<int> posted;
    };
    const Case cases[] = {
        // No window monitors: the set-up only.
        {false, true, {}, {}},
        // This window monitors: the question, and OK starts the logger; Cancel leaves it.
        {true, true, {question}, {view_command::kLoggerStart}},
        {true, false, {question}, {}},
    };
    for (const Case& c : cases)
    {
        // The frame services gather over the whole test; without clearing, a round would also see
        // the questions and posts of the one before.
        m_frameServices.questions.clear();
        m_frameServices.posted.clear();
        m_frameServices.answerOk = c.answerOk;
        // Each round starts with the engine's monitor off, so a 1 found afterwards was set by the
        // command, following the window's display kind.
        m_engine.m_nLevelMonitorMode = 0;
        View().GetSettings()->m_nDisplayKind = c.monitorOn ? 1 : 0;
        m_engine.m_nLevelHistoryLength = 10;
        EXPECT_EQ(setUp(), 1u);
        EXPECT_EQ(m_frameServices.questions, c.questions) << c.monitorOn;
        // The logger's start is posted as a command, not carried out on the spot, so the test
        // looks at the posted list and no logger has to run.
        EXPECT_EQ(m_frameServices.posted, c.posted) << c.monitorOn << c.answerOk;
        // The dialog's switch is out of reach: the engine monitors as the window's mode says.
        EXPECT_EQ(m_engine.m_nLevelMonitorMode, c.monitorOn ? 1 : 0);
        // Only the lowest bit of the display kind tells whether the window monitors, hence the
        // mask.
        EXPECT_EQ(View().GetSettings()->m_nDisplayKind & 1, c.monitorOn ? 1 : 0);
    }
}

TEST_F(SndViewRecorderTest, MonitoredMeasurementGoesToTheWindowThatMonitors)
{
    // A second window of the document monitors; this one does not.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "second", wxDefaultPosition, wxSize(600, 400));
    // The window is a child of the new frame and goes with it. It shares the document and the
    // engine with the first window, which is how the command can find it.
    auto* second = new CSndViewWindow(frame, m_document, m_engine);
    frame->Show();
    second->GetView().m_nStopWaitMs = 1;
    second->GetView().OnInitialUpdate();
    second->GetView().GetSettings()->m_nDisplayKind = 1;
    View().GetSettings()->m_nDisplayKind = 0;
    m_frameServices.answerOk = true;
    // The command goes to the first window, which does not monitor. Exactly one question and one
    // post must follow, so the two windows do not both ask.
    const std::size_t steps = testsupport::RunWithSteps(
        [&] { View().OnCommand(view_command::kMonitoredMeasurement); },
        {testsupport::On<CLevelMonitorDlg>([](CLevelMonitorDlg& dialog)
                                           { testsupport::Press(dialog, wxID_OK); })});
    EXPECT_EQ(steps, 1u);
    EXPECT_EQ(m_frameServices.questions.size(), 1u) << "the monitoring window asks";
    EXPECT_EQ(m_frameServices.posted, std::vector<int>{view_command::kLoggerStart});
    EXPECT_EQ(View().GetSettings()->m_nDisplayKind & 1, 0) << "this window stays as it was";
    // The fixture does not know this frame, so the test removes it itself, and yields so that the
    // deletion is done before the shared document and engine are torn down.
    frame->Destroy();
    wxTheApp->Yield(true);
}

}  // namespace
