// The phonetogram's commands of a measurement window on the engine's simulated input: switched on
// with its analysis set-up, the microphone's capture volume and its level window, its files, its
// display modes, and its settings dialog in milliseconds while the phonetogram keeps seconds.
#include "dsp/FftWindow.h"
#include "engine/InputMixer.h"
#include "engine/SoundIn.h"
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/ScreenCapture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/TempHome.h"
#include "tests/support/WxEnvironment.h"
#include "tests/view/ui/LiveView.h"
#include "view/PhonetogramCommands.h"
#include "view/ui/MeterDlg.h"
#include "view/ui/PhonetogramSettingsDlg.h"
#include "view/ui/SndViewWindow.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Runs the phonetogram commands of a live measurement window and compares what they leave in the
// engine, the plot and the small meter windows with fixed numbers. The fixture opens the view,
// puts a recording mixer in place of a real one and closes the view after the test. Commands go in
// through OnCommand, while dialogs and message boxes are answered by scoped responders or scripted
// steps. Where exact points matter, the tests write the engine's point array themselves and ask
// the view to rebuild its curves or windows. The font configuration is set here during static
// initialisation, so it is in place before a test body runs.
const bool g_fontsPinned = [] { return setenv("FONTCONFIG_FILE", TESSARIN_FONTCONFIG_FILE, 1) == 0; }();

TEST(PhonetogramMicrophoneTest, TheLastPreferredMicrophoneInTheListIsChosenElseTheFirstDevice)
{
    struct Case
    {
        std::vector<std::string> names;
        int expected;
    };
    // The two rows holding both preferred names swap their order and expect 2 and 1, so the
    // position in the list decides and neither name outranks the other. An empty list also gives
    // 0, so the result alone does not prove that a device exists. The lower-case row falls back to
    // 0 because the comparison respects case.
    const std::vector<Case> cases = {
        {{}, 0},
        {{"default", "HDA Intel PCH"}, 0},
        {{"default", "USB Studio Microphone", "HDA"}, 1},
        {{"default", "PRONOMIC USB-M900        ", "USB Studio Microphone"}, 2},
        {{"USB Studio Microphone", "PRONOMIC USB-M900        ", "x"}, 1},
        {{"default", "PRONOMIC USB-M900"}, 0},  // the name holds its blanks
        {{"default", "usb studio microphone"}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(phonetogram_commands::ChooseMicrophone(c.names), c.expected)
            << testing::PrintToString(c.names);
}

// Keeps each level in the order it was set, so a test can check both the value and how often the
// volume was touched.
class RecordingMixer : public CInputMixerBase
{
public:
    void SetVolume(int level) override { volumes.push_back(level); }
    std::vector<int> volumes;
};

// The view holds a plain pointer to m_mixer. TearDown closes the view before the fixture's members
// are destroyed, so the pointer does not outlive its target. GoogleTest calls TearDown after a
// skipped SetUp too, so CloseLiveView must also cope with a view that was not opened.
class SndViewPhonetogramTest : public testsupport::TempHomeTest, public viewtest::LiveViewParts
{
protected:
    void SetUp() override
    {
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        // Both values differ from the 4096 points and the Hanning window that the phonetogram
        // sets, so the checks after the command cannot pass on leftovers from here.
        ASSERT_TRUE(OpenLiveView(1024, kFftWindowHamming));
        View().m_pPhonetogramMixer = &m_mixer;
    }
    void TearDown() override { CloseLiveView(); }

    RecordingMixer m_mixer;
};

TEST_F(SndViewPhonetogramTest, SwitchesOnWithItsAnalysisTheCaptureVolumeAndALevelWindowAndOffAgain)
{
    // Weighting on and window off are the opposite of what the command must leave behind, which
    // makes the later checks for 0 and 1 meaningful.
    m_engine.m_nWeightingType = 1;
    m_engine.m_bWindowEnable = 0;
    EXPECT_FALSE(View().IsCommandChecked(view_command::kPhonetogram));
    View().OnCommand(view_command::kPhonetogram);
    EXPECT_TRUE(View().IsCommandChecked(view_command::kPhonetogram));
    EXPECT_EQ(View().GetViewMode(), 288);
    EXPECT_EQ(m_engine.m_nFftSize, 4096);
    EXPECT_EQ(m_engine.m_nWindowType, kFftWindowHanning);
    EXPECT_EQ(m_engine.m_bWindowEnable, 1);
    EXPECT_EQ(m_engine.m_nWeightingType, 0);
    EXPECT_EQ(m_engine.m_phonetogram.m_active.load(), 1);
    // The capture volume full on the chosen device (no preferred microphone here: device 0).
    ASSERT_EQ(m_mixer.volumes, std::vector<int>{100});
    EXPECT_EQ(m_mixer.m_nDeviceId, 0);
    // One parameter window, with the RMS level.
    ASSERT_EQ(View().GetParamViews().GetCount(), 1);
    EXPECT_EQ(View().GetParamViews().GetState(0).nParameter, 8);
    EXPECT_TRUE(m_frameServices.messages.empty());

    View().OnCommand(view_command::kPhonetogram);
    EXPECT_FALSE(View().IsCommandChecked(view_command::kPhonetogram));
    // Only leaving mode 288 is required here; which mode follows is left open.
    EXPECT_NE(View().GetViewMode(), 288);
    EXPECT_EQ(m_mixer.volumes.size(), 1u) << "switching off leaves the mixer alone";
}

TEST_F(SndViewPhonetogramTest, DisplayModesCarryTheirCheckMarks)
{
    using namespace view_command;
    // Fast is the mode a fresh view starts in. The two modes exclude each other, and their marks
    // change even though this test does not switch the phonetogram on.
    EXPECT_TRUE(View().IsCommandChecked(kPhonetogramFast));
    EXPECT_FALSE(View().IsCommandChecked(kPhonetogramSingleTones));
    View().OnCommand(kPhonetogramSingleTones);
    EXPECT_FALSE(View().IsCommandChecked(kPhonetogramFast));
    EXPECT_TRUE(View().IsCommandChecked(kPhonetogramSingleTones));
    View().OnCommand(kPhonetogramFast);
    EXPECT_TRUE(View().IsCommandChecked(kPhonetogramFast));
    EXPECT_FALSE(View().IsCommandChecked(kPhonetogramSingleTones));
}

TEST_F(SndViewPhonetogramTest, SavesAndLoadsItsFileAndTellsAFileItCannotRead)
{
    CPhonetogram& p = m_engine.m_phonetogram;
    // Writes the first count entries only, and entries above them keep their old values. The pitch
    // is 100 + i, so entry 39 holds 139 Hz.
    auto put = [&p](int count)
    {
        p.m_pointCount = count;
        for (int i = 0; i < count; ++i)
        {
            p.m_points[static_cast<std::size_t>(i)].m_pitch = 100.0f + static_cast<float>(i);
            p.m_points[static_cast<std::size_t>(i)].m_level = 0.5f;
            p.m_points[static_cast<std::size_t>(i)].m_time = 0.1f * static_cast<float>(i);
        }
    };
    put(40);
    const std::filesystem::path file = m_home.File("voice");  // the dialog adds ".ptg"
    std::string answer = file.string();
    // The answer is captured by reference, so assigning a new path before a command decides what
    // the next dialog returns. The responder stays in force until the test ends and serves the
    // save and the load dialogs alike.
    platform::ui::ScopedFileDialogResponder files(
        [&answer](const platform::ui::FileDialogRequest& request)
        {
            EXPECT_EQ(request.wildcard, "Phonetogram files (*.ptg)|*.ptg");
            return answer;
        });
    View().OnCommand(view_command::kPhonetogramSave);
    const std::filesystem::path saved = m_home.File("voice.ptg");
    ASSERT_TRUE(std::filesystem::exists(saved));

    // Shrinks the count first, so the 40 expected after loading has to come from the file.
    put(3);
    answer = saved.string();
    View().OnCommand(view_command::kPhonetogramLoad);
    EXPECT_EQ(p.m_pointCount, 40);
    EXPECT_FLOAT_EQ(p.m_points[39].m_pitch, 139.0f);
    // The test sent no kPhonetogram command, so the check mark and mode 288 come from the load
    // itself.
    EXPECT_TRUE(View().IsCommandChecked(view_command::kPhonetogram)) << "the window shows what was loaded";
    EXPECT_EQ(View().GetViewMode(), 288);
    EXPECT_TRUE(m_frameServices.messages.empty());

    // A file that is not a phonetogram: told, and the data stays.
    const std::filesystem::path junk = m_home.File("junk.ptg");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the load reads it.
    std::ofstream(junk) << "not a phonetogram";
    answer = junk.string();
    View().OnCommand(view_command::kPhonetogramLoad);
    EXPECT_EQ(p.m_pointCount, 40);
    ASSERT_EQ(m_frameServices.messages.size(), 1u);
    EXPECT_NE(m_frameServices.messages[0].find(junk.string()), std::string::npos);

    // Cancel does nothing.
    answer.clear();
    View().OnCommand(view_command::kPhonetogramLoad);
    EXPECT_EQ(m_frameServices.messages.size(), 1u);
}

TEST_F(SndViewPhonetogramTest, SettingsShowTheInterruptionInMillisecondsAndKeepSeconds)
{
    CPhonetogram& p = m_engine.m_phonetogram;
    p.m_maxPointGap = 0.2;
    p.m_toneSegmentLength = 1.5;
    auto edit = [](wxWindow& d, int id) { return dynamic_cast<wxTextCtrl*>(d.FindWindow(id)); };
    std::vector<std::string> boxes;
    // Answers each message box at once, so none waits for a user while the settings dialog is
    // open, and keeps its text for counting.
    platform::ui::ScopedMessageBoxResponder answer(
        [&boxes](const platform::ui::MessageBoxRequest& request)
        {
            boxes.push_back(request.text);
            return wxID_OK;
        });
    // The result is the number of steps that ran. Two are expected for one command, because the
    // first OK is refused and the second step finds the dialog still open.
    std::size_t ran = testsupport::RunWithSteps(
        [this] { View().OnCommand(view_command::kPhonetogramSettings); },
        {testsupport::On<CPhonetogramSettingsDlg>(
             [&](CPhonetogramSettingsDlg& d)
             {
                 // The field is compared as a number, so its digits after the point do not matter:
                 // 0.2 s must read 200 ms, while the tone duration stays in seconds.
                 EXPECT_EQ(std::atof(edit(d, CPhonetogramSettingsDlg::kMaxInterruption)->GetValue().c_str()),
                           200.0);
                 EXPECT_EQ(std::atof(edit(d, CPhonetogramSettingsDlg::kToneDuration)->GetValue().c_str()),
                           1.5);
                 edit(d, CPhonetogramSettingsDlg::kMaxInterruption)->SetValue("350");
                 edit(d, CPhonetogramSettingsDlg::kToneDuration)->SetValue("5");  // beyond 1 .. 4
                 testsupport::Press(d, wxID_OK);
             }),
         testsupport::On<CPhonetogramSettingsDlg>(
             [&](CPhonetogramSettingsDlg& d)
             {
                 EXPECT_EQ(boxes.size(), 1u) << "the range is told and the dialog stays";
                 // Only the refused field is corrected. The 350 typed in the first step must
                 // survive the refusal, as it is expected as 0.35 s afterwards.
                 edit(d, CPhonetogramSettingsDlg::kToneDuration)->SetValue("2");
                 d.Raise();
                 // About 0.4 s of event handling lets the raised dialog paint, since the picture
                 // is taken from the screen and not from the dialog.
                 for (int i = 0; i < 20; ++i)
                 {
                     wxTheApp->Yield(true);
                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                 }
                 const wxImage picture = platform::ui::CaptureScreen(d.GetScreenRect());
                 EXPECT_TRUE(picture.IsOk());
                 const std::filesystem::path folder = TESSARIN_TEST_OUTPUT_DIR;
                 std::filesystem::create_directories(folder);
                 picture.SaveFile((folder / "phonetogram-settings.png").string(), wxBITMAP_TYPE_PNG);
                 testsupport::Press(d, wxID_OK);
             })});
    EXPECT_EQ(ran, 2u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_DOUBLE_EQ(p.m_maxPointGap, 0.35);
    EXPECT_DOUBLE_EQ(p.m_toneSegmentLength, 2.0);

    // Cancel keeps the settings.
    ran =
        testsupport::RunWithSteps([this] { View().OnCommand(view_command::kPhonetogramSettings); },
                                  {testsupport::On<CPhonetogramSettingsDlg>(
                                      [&](CPhonetogramSettingsDlg& d)
                                      {
                                          // Had Cancel taken this over, the gap would read 0.01 s
                                          // instead of 0.35 s.
                                          edit(d, CPhonetogramSettingsDlg::kMaxInterruption)->SetValue("10");
                                          testsupport::Press(d, wxID_CANCEL);
                                      })});
    EXPECT_EQ(ran, 1u);
    EXPECT_DOUBLE_EQ(p.m_maxPointGap, 0.35);
}

// Two background markers at 1e-6 (-60 dB), then a 220 Hz run of 1.5 s and a 330 Hz run of 0.8 s
// whose levels rise by 1 dB a point, 50 ms apart.
void FillVoice(CPhonetogram& p)
{
    // The limits decide the tones. Points lie 0.05 s apart, well within the 0.2 s gap, so each run
    // holds together. The first run ends at 2.45 s and the second starts at 3.0 s, and that 0.55 s
    // pause parts them. Only the first run lasts the 1.0 s a tone needs.
    p.m_blockDuration = 0.05;
    p.m_toneSegmentLength = 1.0;
    p.m_maxPointGap = 0.2;
    int n = 0;
    const auto put = [&](float pitch, float level, float time)
    {
        CPhonetogramPoint& point = p.m_points[static_cast<std::size_t>(n++)];
        // Clears the fields not set below, so nothing stays from an earlier use of the entry.
        point.Reset();
        point.m_pitch = pitch;
        point.m_level = level;
        point.m_time = time;
    };
    put(40.0f, 1e-6f, 0.0f);
    put(2000.0f, 1e-6f, 0.0f);
    // Levels are powers, hence the division by 10: this run climbs from -50 dB (1e-5) to -21 dB,
    // the next from -40 dB to -25 dB.
    for (int i = 0; i < 30; ++i)
        put(220.0f, static_cast<float>(std::pow(10.0, (-50.0 + i) / 10.0)),
            1.0f + 0.05f * static_cast<float>(i));
    for (int i = 0; i < 16; ++i)
        put(330.0f, static_cast<float>(std::pow(10.0, (-40.0 + i) / 10.0)),
            3.0f + 0.05f * static_cast<float>(i));
    // 2 + 30 + 16 = 48 points, so index 47 is the newest one, which the window test below changes
    // by hand.
    p.m_pointCount = n;
    p.m_writeIndex = n;
}

TEST_F(SndViewPhonetogramTest, CurveShowsEveryPointOrTheTonesBehindTheTwoMarkers)
{
    CPhonetogram& p = m_engine.m_phonetogram;
    FillVoice(p);
    // Set directly instead of by the command. RestartDisplay and then SetupCurves carry the
    // setting into the plot; the same steps with 0 take it out again at the end.
    View().GetSettings()->m_bPhonetogram = 1;
    View().RestartDisplay();
    View().SetupCurves();
    const CPlot& plot = View().GetPlot();
    ASSERT_EQ(View().GetViewMode(), 288);
    EXPECT_EQ(plot.m_bPhonetogram, 1);
    ASSERT_EQ(plot.GetPointCount(), 48);
    // Each point brings its own x in the order stored, and the pitches 40, 2000, 220 are not
    // ascending. A null table must stop the test before the loop reads it.
    ASSERT_NE(plot.GetXTable(), nullptr);
    for (int i = 0; i < 48; ++i)
    {
        EXPECT_FLOAT_EQ(plot.GetXTable()[i], p.m_points[i].m_pitch);
        EXPECT_FLOAT_EQ(plot.GetChannelData(0)[i], p.m_points[i].m_level);
    }

    // Single tones: the 220 Hz run gives one tone (the 330 Hz run is shorter than a tone).
    View().OnCommand(view_command::kPhonetogramSingleTones);
    View().SetupCurves();
    // Two markers and one tone. The markers come first in the plot but are not in m_tones, so plot
    // point 2 belongs to tone 0.
    ASSERT_EQ(plot.GetPointCount(), 3);
    EXPECT_FLOAT_EQ(plot.GetXTable()[0], 40.0f);
    EXPECT_FLOAT_EQ(plot.GetXTable()[1], 2000.0f);
    EXPECT_FLOAT_EQ(plot.GetXTable()[2], 220.0f);
    EXPECT_FLOAT_EQ(plot.GetXTable()[2], p.m_tones[0].m_pitch);
    EXPECT_FLOAT_EQ(plot.GetChannelData(0)[2], p.m_tones[0].m_level);

    // Back to every point; leaving the phonetogram ends the point display.
    View().OnCommand(view_command::kPhonetogramFast);
    View().SetupCurves();
    EXPECT_EQ(plot.GetPointCount(), 48);
    View().GetSettings()->m_bPhonetogram = 0;
    View().RestartDisplay();
    View().SetupCurves();
    EXPECT_EQ(plot.m_bPhonetogram, 0);
}

TEST(PhonetogramPitchWindowTest, ShowsCentsFromTheNearestSemitoneAndItsName)
{
    using namespace phonetogram_commands;
    struct Case
    {
        double pitch;
        double cents;
        const char* name;
    };
    // A factor of 2^(c/1200) shifts a pitch by c cents. At 70 cents above A4 the next semitone is
    // nearer, so the reading is 70 - 100 = -30 from A#4. The octave number changes at C, which
    // puts 15.43 Hz at B-1. Zero and negative pitches give 0 cents and no name.
    const Case cases[] = {
        {440.0, 0.0, "A4"},
        {220.0, 0.0, "A3"},
        {261.6255653, 0.0, "C4"},
        {440.0 * std::pow(2.0, 30.0 / 1200.0), 30.0, "A4"},
        {440.0 * std::pow(2.0, -49.0 / 1200.0), -49.0, "A4"},
        {440.0 * std::pow(2.0, 70.0 / 1200.0), -30.0, "A#4"},
        {16.35159798, 0.0, "C0"},
        {15.43385316, 0.0, "B-1"},
        {0.0, 0.0, ""},
        {-220.0, 0.0, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(CentsFromSemitone(c.pitch), c.cents, 1e-3) << c.pitch;
        EXPECT_EQ(SemitoneName(c.pitch), c.name) << c.pitch;
    }
}

TEST_F(SndViewPhonetogramTest, OnShowsThePitchAndDisplayWindowsUnderTheMainWindowAndOffHidesThem)
{
    CPhonetogram& p = m_engine.m_phonetogram;
    View().OnCommand(view_command::kPhonetogram);
    CMeterDlg* pitch = m_window->GetPhonetogramPitchWindow();
    CMeterDlg* display = m_window->GetPhonetogramDisplayWindow();
    ASSERT_NE(pitch, nullptr);
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(pitch->IsShown());
    EXPECT_TRUE(display->IsShown());
    EXPECT_EQ(pitch->GetMeter().strLabel, "ct");
    EXPECT_EQ(pitch->GetMeter().strValueFormat, "%.0f");
    EXPECT_DOUBLE_EQ(pitch->GetMeter().dScaleMin, -100.0);
    EXPECT_DOUBLE_EQ(pitch->GetMeter().dScaleMax, 100.0);
    EXPECT_DOUBLE_EQ(display->GetMeter().dScaleMin, 30.0);
    EXPECT_DOUBLE_EQ(display->GetMeter().dScaleMax, 2000.0);
    // Side by side, 100 high: the pitch window a quarter of the main window's width.
    const wxRect main = m_frame->GetScreenRect();
    EXPECT_EQ(pitch->GetSize().GetHeight(), 100);
    EXPECT_EQ(display->GetSize().GetHeight(), 100);
    EXPECT_EQ(pitch->GetPosition().x, main.GetLeft());
    EXPECT_EQ(pitch->GetSize().GetWidth(), main.GetWidth() / 4);
    // Both sides use the same integer quarter, so no pixel is lost between the windows. With a
    // main window 1000 wide at x = 60, the pitch window would take 250 and the display window
    // would start at 310.
    EXPECT_EQ(display->GetPosition().x, main.GetLeft() + main.GetWidth() / 4);
    // GetRight is the last pixel inside the rectangle, so the edge after it is one further.
    EXPECT_EQ(pitch->GetPosition().x + pitch->GetSize().GetWidth() + display->GetSize().GetWidth(),
              main.GetRight() + 1);

    // The newest voice point shows: 225 Hz is 38.9 cents above A3.
    m_engine.m_phonetogram.m_active.store(0);
    // With the analysis flag cleared and the input stopped, no incoming block can add points to
    // the array filled next or replace its newest one.
    m_engine.StopInput();
    FillVoice(p);
    p.m_points[47].m_pitch = 225.0f;
    p.m_points[47].m_level = 1e-3f;
    View().UpdatePhonetogramWindows();
    EXPECT_NEAR(pitch->GetMeter().dValue, 1200.0 * std::log2(225.0 / 220.0), 1e-3);
    // The level is a power, so 1e-3 reads 10 log10(1e-3) = -30.0 dB. At 38.9 cents, less than half
    // a semitone, the name is still A3.
    EXPECT_EQ(display->GetMeter().strValueText, "225.0 Hz  A3  -30.0 dB");
    // A deleted newest point shows nothing.
    p.m_points[47].m_pitch = -225.0f;
    // The display must not fall back to the point before it, index 46 at 330 Hz.
    View().UpdatePhonetogramWindows();
    EXPECT_EQ(display->GetMeter().strValueText, "--");

    // The window's picture with its points and the two small windows.
    p.m_points[47].m_pitch = 225.0f;
    View().UpdatePhonetogramWindows();
    View().RestartDisplay();
    View().SetupCurves();
    // The points were changed by hand with the input stopped, so the test rebuilds the curves and
    // asks for the repaints itself.
    m_window->RepaintPhonetogramWindows();
    m_window->Refresh();
    for (int i = 0; i < 20; ++i)
    {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_window->DrawNow();
    const std::filesystem::path folder = TESSARIN_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    const wxImage view = platform::ui::CaptureScreen(m_frame->GetScreenRect());
    ASSERT_TRUE(view.IsOk());
    EXPECT_TRUE(view.SaveFile((folder / "phonetogram-view.png").string(), wxBITMAP_TYPE_PNG));
    const wxImage meters =
        platform::ui::CaptureScreen(pitch->GetScreenRect().Union(display->GetScreenRect()));
    ASSERT_TRUE(meters.IsOk());
    EXPECT_TRUE(meters.SaveFile((folder / "phonetogram-windows.png").string(), wxBITMAP_TYPE_PNG));

    // The same command switches off, although m_active was already cleared by hand, so the toggle
    // does not go by that flag. The two pointers are used again below, so the windows must be
    // hidden here and not destroyed.
    View().OnCommand(view_command::kPhonetogram);
    EXPECT_FALSE(pitch->IsShown());
    EXPECT_FALSE(display->IsShown());
}

}  // namespace
