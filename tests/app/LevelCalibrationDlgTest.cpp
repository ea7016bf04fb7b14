// Options > Calibrate levels, Options > Synchronize and ASIO > Generator > Tracking Level as a user
// runs them. Calibrate levels on a measurement window: the output channel calibrated in volts while it plays,
// the input side refused without a signal, channel numbers outside 1..64 ignored, mute and frequency on the
// first generator, and the calibration file saved into the configuration folder and loaded back. Synchronize:
// the engine's conversion ratio, phase, sample shift and "sync" follow the controls at once. The generator
// level window's "C" buttons calibrate an output channel electrically. Pictures of the dialogs.
#include "app/MainFrame.h"
#include "display/settings/ViewSettings.h"
#include "engine/Generator.h"
#include "engine/SoundIn.h"
#include "engine/ui/GeneratorLevelDlg.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "view/EngineDisplayObjects.h"
#include "view/LevelCalibration.h"
#include "view/SndView.h"
#include "view/ui/CalibrationDlgs.h"
#include "view/ui/CalibrationValueDlgs.h"
#include "view/ui/LevelCalibrationDlg.h"
#include "view/ui/SampleRateConversionDlg.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using testsupport::FillAndConfirm;
using testsupport::SavePicture;
// References bind straight to the shared helpers, so a call here runs the helper itself. Deduction
// with auto needs a single function behind each name: an overload added to one of them would stop
// this from compiling.
const auto& TextOf = testsupport::EditText;
const auto& SetText = testsupport::SetEditText;
const auto& Click = testsupport::ClickButton;

// The tests here write scales into the channel matrix behind GetEngineDisplayObjects(), which does
// not belong to the fixture. The fixture therefore copies that matrix channel by channel before
// each test and writes it back afterwards. It also answers and records message boxes, so a test
// can count them.
class LevelCalibrationDlgTest : public testsupport::EngineFrameFixture
{
protected:
    void SetUp() override
    {
        EngineFrameFixture::SetUp();
        // A skip in the base SetUp() only returns to this function, so it has to be asked for
        // before the rest of the setup goes on.
        if (IsSkipped())
            return;
        CEngineDisplayObjects& objects = GetEngineDisplayObjects();
        for (int c = 0; c < CInputChannelMatrix::kChannelCount; ++c)
            m_saved.GetChannel(c).CopyFrom(objects.m_channels.GetChannel(c));
    }
    void TearDown() override
    {
        // The channels are restored before the base class takes down the frame and engine it set
        // up.
        CEngineDisplayObjects& objects = GetEngineDisplayObjects();
        for (int c = 0; c < CInputChannelMatrix::kChannelCount; ++c)
            objects.m_channels.GetChannel(c).CopyFrom(m_saved.GetChannel(c));
        EngineFrameFixture::TearDown();
    }
    // Opens a new file and returns the view that is then active. Yield() lets pending window
    // events run first, so the view is asked for only once they are done. Callers check the result
    // for null before using it.
    CSndView* OpenWorkspace()
    {
        m_app->OnFileNew();
        wxTheApp->Yield(true);
        return m_frame->GetActiveView();
    }
    // Output channel `channel` (0-based) has played a constant `level` of full scale.
    void Play(int channel, double level)
    {
        // Blocks go straight into the level statistics, so no audio device or running generator is
        // needed. 1000 samples at 1000 Hz make one second. A constant signal has an RMS equal to
        // its level, so 0.1 becomes the sample 214748364 and reads as 0.1 of full scale. The level
        // must stay below 1.0, since 1.0 times 2^31 does not fit a 32-bit sample.
        COutputLevelStats& stats = m_engine.m_generatorMatrix.m_stats[static_cast<std::size_t>(channel)];
        stats.SetSampleRate(1000.0);
        stats.AddBlock(std::vector<std::int32_t>(1000, static_cast<std::int32_t>(level * 2147483648.0)));
    }

    std::vector<std::string> m_messages;
    // Every message box is answered with OK while the fixture lives, so none waits for a user. The
    // callback writes to m_messages, which is declared first and therefore outlives the responder.
    platform::ui::ScopedMessageBoxResponder m_responder{[this](const platform::ui::MessageBoxRequest& request)
                                                        {
                                                            m_messages.push_back(request.text);
                                                            return wxID_OK;
                                                        }};
    CInputChannelMatrix m_saved;
};

TEST_F(LevelCalibrationDlgTest, CalibratesTheOutputSavesAndLoadsTheFile)
{
    CSndView* view = OpenWorkspace();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(m_frame->GetMenuBar()->FindItem(command_id::WxCommandId(view_command::kCalibrateLevels)),
              nullptr);
    // The dialog reads its first display from this generator: the frequency appears as "1000.000"
    // and the running output as an unticked mute box. Both must be set before the command opens
    // the dialog.
    CGenerator* generator = m_engine.GetGenerator(0);
    ASSERT_NE(generator, nullptr);
    generator->m_settings.m_frequency = 1000.0;
    generator->m_settings.m_output_on = 1;
    Play(1, 0.1);
    // Any file from an earlier run is removed, so that finding it after "Save" proves that this
    // dialog wrote it.
    const std::filesystem::path file = CLevelCalibration::FilePath();
    std::filesystem::remove(file);
    CViewSettings& settings = *view->GetSettings();
    // The same 12 dB goes into the view's own settings and the shared matrix. A refused input
    // calibration that still changed the view's scale would show in the check after the dialog
    // closes.
    settings.m_Channels.GetChannel(0).m_dScaleDb = 12.0;
    GetEngineDisplayObjects().m_channels.GetChannel(0).m_dScaleDb = 12.0;

    // The callback runs while RunCommand() below has the dialog open, so this object must exist
    // before the command is sent. A failed ASSERT in the callback leaves only the callback; the
    // checks after the command still run.
    FillAndConfirm answer(
        [&](wxDialog& dialog)
        {
            EXPECT_EQ(dialog.GetTitle().utf8_string(), "Level Calibration");
            EXPECT_EQ(TextOf(dialog, CLevelCalibrationDlg::kIdOutputChannel), "1");
            EXPECT_EQ(TextOf(dialog, CLevelCalibrationDlg::kIdInputChannel), "1");
            EXPECT_EQ(TextOf(dialog, CLevelCalibrationDlg::kIdFrequency), "1000.000");
            EXPECT_EQ(TextOf(dialog, CLevelCalibrationDlg::kIdOutputExternal), "1.00");
            auto* unit = dynamic_cast<wxChoice*>(dialog.FindWindow(CLevelCalibrationDlg::kIdOutputUnit));
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(unit->GetStringSelection(), "mV");
            auto* mute = dynamic_cast<wxCheckBox*>(dialog.FindWindow(CLevelCalibrationDlg::kIdMute));
            ASSERT_NE(mute, nullptr);
            EXPECT_FALSE(mute->GetValue()) << "the generator plays";

            // Output channel 2 plays 0.1 full scale while 100 mV are measured: 1 V per full scale.
            SetText(dialog, CLevelCalibrationDlg::kIdOutputChannel, "2");
            // The unit is mV, so 100 means 0.1 V. Divided by the measured 0.1 of full scale this
            // gives a factor of 1.0 V per full scale, and the reading becomes 0.1 times 1.0 V, or
            // 100 mV.
            SetText(dialog, CLevelCalibrationDlg::kIdOutputExternal, "100");
            Click(dialog, CLevelCalibrationDlg::kIdOutputSet);
            auto& levels = dynamic_cast<CLevelCalibrationDlg&>(dialog);
            // The readings are refreshed by a direct call, so the check does not depend on when
            // the window would do it. Only the first three characters are compared, which leaves
            // the decimals free.
            levels.RefreshReadings();
            EXPECT_EQ(TextOf(dialog, CLevelCalibrationDlg::kIdOutputReading).substr(0, 3), "100");

            // No input signal: refused with a message, the channel's scale stays.
            SetText(dialog, CLevelCalibrationDlg::kIdInputExternal, "500");
            Click(dialog, CLevelCalibrationDlg::kIdInputSet);
            EXPECT_EQ(m_messages.size(), 1u);
            // A channel outside 1..64 is left alone, without a message.
            SetText(dialog, CLevelCalibrationDlg::kIdOutputChannel, "65");
            // Neither button may raise the message count, which is still 1 from the refused input
            // side. The number is set back to 2 before the next reset, because both buttons act on
            // the channel in the edit.
            Click(dialog, CLevelCalibrationDlg::kIdOutputReset);
            Click(dialog, CLevelCalibrationDlg::kIdOutputSet);
            EXPECT_EQ(m_messages.size(), 1u);

            Click(dialog, CLevelCalibrationDlg::kIdSave);
            EXPECT_EQ(m_messages.size(), 1u) << (m_messages.empty() ? "" : m_messages.back());
            EXPECT_TRUE(std::filesystem::exists(file));
            // The calibration goes, then "Load" brings it back.
            SetText(dialog, CLevelCalibrationDlg::kIdOutputChannel, "2");
            Click(dialog, CLevelCalibrationDlg::kIdOutputReset);
            // Seeing the flag at 0 first means that the 1 after "Load" can only have come from the
            // file. Index 1 is the channel shown as 2.
            EXPECT_EQ(m_engine.m_generatorMatrix.m_settings.m_channel[1].m_calibrated, 0);
            Click(dialog, CLevelCalibrationDlg::kIdLoad);
            EXPECT_EQ(m_engine.m_generatorMatrix.m_settings.m_channel[1].m_calibrated, 1);

            // A damaged file is refused with a message naming the value; the calibration stays.
            {
                // The intact text is kept so the file can be put back after the damage. Binary
                // mode keeps the bytes exact, and the inner braces close each stream before the
                // file is opened again or loaded.
                std::string good;
                {
                    std::ifstream in(file, std::ios::binary);
                    good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                }
                std::string damaged = good;
                const std::size_t section = damaged.find("[Output Channel Matrix CH#2]");
                ASSERT_NE(section, std::string::npos);
                // The search starts at the section heading, so the flag of channel 2 is damaged
                // and not one in an earlier section. Dropping the last letter of the 15 characters
                // leaves a value that is neither True nor False.
                const std::size_t at = damaged.find("Calibrated=True", section);
                ASSERT_NE(at, std::string::npos);
                damaged.replace(at, 15, "Calibrated=Tru");
                {
                    std::ofstream out(file, std::ios::binary | std::ios::trunc);
                    out << damaged;
                }
                Click(dialog, CLevelCalibrationDlg::kIdLoad);
                ASSERT_EQ(m_messages.size(), 2u) << "a damaged file is refused with a message";
                EXPECT_NE(m_messages.back().find("damaged"), std::string::npos) << m_messages.back();
                EXPECT_NE(m_messages.back().find("Calibrated=Tru"), std::string::npos) << m_messages.back();
                EXPECT_EQ(m_engine.m_generatorMatrix.m_settings.m_channel[1].m_calibrated, 1);
                // The good text goes back because the end of the test looks for its sections in
                // this file. The stream closes with the block.
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                out << good;
            }

            mute->SetValue(true);
            // SetValue() changes the box without sending an event, so the click is sent by hand.
            // The event carries the new state as its integer, as a real click would.
            wxCommandEvent toggle(wxEVT_CHECKBOX, CLevelCalibrationDlg::kIdMute);
            toggle.SetEventObject(mute);
            toggle.SetInt(1);
            mute->ProcessWindowEvent(toggle);
            EXPECT_EQ(generator->m_settings.m_output_on, 0);
            SetText(dialog, CLevelCalibrationDlg::kIdFrequency, "440");
            // The typed frequency is applied through OnEnter(), the dialog's handling of the Enter
            // key, and must reach the generator while the dialog is still open.
            levels.OnEnter();
            EXPECT_EQ(generator->m_settings.m_frequency, 440.0);
            levels.RefreshReadings();
            SavePicture(&dialog, "level-calibration.png");
        });
    RunCommand(view_command::kCalibrateLevels);
    EXPECT_EQ(answer.m_shown, 1);
    // Read after the dialog has closed, so the calibration has to outlast it. The target is the
    // reciprocal of the factor: 1 / 1.0 here, and 1 / 5 = 0.2 in the generator level test.
    const CGenerator_channel_settings& output = m_engine.m_generatorMatrix.m_settings.m_channel[1];
    EXPECT_EQ(output.m_calibrated, 1);
    EXPECT_NEAR(output.m_calibration_factor, 1.0, 1e-6);
    EXPECT_NEAR(output.m_calibrated_target, 1.0, 1e-6);
    EXPECT_NEAR(settings.m_Channels.GetChannel(0).m_dScaleDb, 12.0, 1e-9)
        << "no signal, no new scale; the loaded file holds the same";

    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    for (const char* section :
         {"[Input Channel Matrix CH#1]", "[Output Channel Matrix]", "[Output Channel Matrix CH#2]"})
        EXPECT_NE(text.str().find(section), std::string::npos) << section;
}

TEST_F(LevelCalibrationDlgTest, TrackingLevelSetsTheCalibratedChannelsLevel)
{
    CSndView* view = OpenWorkspace();
    ASSERT_NE(view, nullptr);
    CGenerator_channel_settings& channel = m_engine.m_generatorMatrix.m_settings.m_channel[0];
    // Every gain is set to one and every offset to zero, so the factor of 2.0 is the only setting
    // that shapes the expected level.
    channel.m_calibrated = 1;
    channel.m_calibration_factor = 2.0;
    channel.m_level_factor = 1.0;
    channel.m_scale = 1.0;
    channel.m_pre_scale = 1.0;
    channel.m_scale_db = 0.0;
    channel.m_pre_scale_db = 0.0;
    m_engine.m_generatorMatrix.m_global_level_db = 0.0;
    std::string shownValue;
    // This form of the callback returns how the dialog is to end: true confirms it, false cancels
    // it, as the last step of the generator level test does.
    FillAndConfirm answer(
        [&](wxDialog& dialog, int)
        {
            EXPECT_EQ(dialog.GetTitle().utf8_string(), "Tracking level");
            shownValue = TextOf(dialog, CTrackingLevelCalibrationDlg::kIdValue);
            // Showing the dialog for its picture fills its edit anew: the picture comes first.
            SavePicture(&dialog, "tracking-level.png");
            SetText(dialog, CTrackingLevelCalibrationDlg::kIdValue, "1000");
            return true;
        });
    RunCommand(view_command::kTrackingLevel);
    EXPECT_EQ(answer.m_shown, 1);
    EXPECT_EQ(shownValue.substr(0, 3), "500");
    // 1 V on a channel of 2 V per full scale, no offsets, unity gains: (1 / 2 / 2) / 0.35355339.
    EXPECT_NEAR(channel.m_level_factor, 0.25 / 0.35355339, 1e-6);
}

// Moves a slider as a user would. SetValue() alone sends no event, so the dialog would not notice;
// the event is built with the position and sent to the slider. A wrong id fails the test but
// returns only from this helper.
void Move(wxDialog& dialog, int id, int position)
{
    auto* slider = dynamic_cast<wxSlider*>(dialog.FindWindow(id));
    ASSERT_NE(slider, nullptr) << id;
    slider->SetValue(position);
    wxCommandEvent moved(wxEVT_SLIDER, id);
    moved.SetEventObject(slider);
    moved.SetInt(position);
    slider->ProcessWindowEvent(moved);
}

// Works like Move() for a radio button: selecting it in code is silent, so the event that tells
// the dialog about the new step size is sent by hand.
void Choose(wxDialog& dialog, int id)
{
    auto* radio = dynamic_cast<wxRadioButton*>(dialog.FindWindow(id));
    ASSERT_NE(radio, nullptr) << id;
    radio->SetValue(true);
    wxCommandEvent chosen(wxEVT_RADIOBUTTON, id);
    chosen.SetEventObject(radio);
    chosen.SetInt(1);
    radio->ProcessWindowEvent(chosen);
}

TEST_F(LevelCalibrationDlgTest, SynchronizeSetsTheConversionWhileItsSlidersMove)
{
    ASSERT_NE(m_frame->GetMenuBar()->FindItem(command_id::WxCommandId(command_id::kSynchronize)), nullptr);
    // A known start: 48000 Hz at a ratio of 1.0 gives the label "48000.00Hz", and with the
    // resampler off the first tick has something to change.
    m_engine.m_nSampleRate = 48000;
    m_engine.m_dResampleRatio = 1.0;
    m_engine.m_bResampler = 0;
    double ratioAtPpm = 0.0;
    double ratioAfterCentre = 0.0;
    FillAndConfirm answer(
        [&](wxDialog& dialog)
        {
            SavePicture(&dialog, "synchronize.png");
            auto* text =
                dynamic_cast<wxStaticText*>(dialog.FindWindow(CSampleRateConversionDlg::kIdFrequencyText));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetLabel().utf8_string(), "48000.00Hz");
            // Ticks a box and sends its event, but insists that the box is enabled first. A user
            // could not tick a disabled one.
            const auto tick = [&](int id)
            {
                auto* check = dynamic_cast<wxCheckBox*>(dialog.FindWindow(id));
                ASSERT_NE(check, nullptr) << id;
                ASSERT_TRUE(check->IsEnabled()) << id;
                check->SetValue(true);
                wxCommandEvent ticked(wxEVT_CHECKBOX, id);
                ticked.SetEventObject(check);
                ticked.SetInt(1);
                check->ProcessWindowEvent(ticked);
            };
            tick(CSampleRateConversionDlg::kIdEnable);
            EXPECT_EQ(m_engine.m_bResampler, 1) << "the switch acts at once";
            tick(CSampleRateConversionDlg::kIdSync);
            EXPECT_EQ(m_engine.m_bResampleSync, 1) << "the switch acts at once";
            // The sample shift follows its slider at once (3 samples early).
            ASSERT_TRUE(dialog.FindWindow(CSampleRateConversionDlg::kIdSampleShift)->IsEnabled());
            Move(dialog, CSampleRateConversionDlg::kIdSampleShift, -3);
            EXPECT_EQ(m_engine.m_nResampleSampleShift, -3);

            // 1 ppm steps, slider at +100: 1 + 100 · 1e-6 · 0.01.
            Choose(dialog, CSampleRateConversionDlg::kIdSteps[5]);
            Move(dialog, CSampleRateConversionDlg::kIdFrequency, 100);
            // Kept in a variable because the next moves overwrite the engine's ratio.
            ratioAtPpm = m_engine.m_dResampleRatio;
            // 10 % steps at +10 make 1 % more; "Set Center" keeps that ratio with the slider in the middle.
            Choose(dialog, CSampleRateConversionDlg::kIdSteps[0]);
            Move(dialog, CSampleRateConversionDlg::kIdFrequency, 10);
            // A slider unit is a hundredth of the chosen step, so +10 at 10 % gives 1 + 10 · 0.1 ·
            // 0.01 = 1.01. With that as the new centre, position 0 must still give 1.01, and the
            // label shows 48000 · 1.01 = 48480.
            Click(dialog, CSampleRateConversionDlg::kIdSetCenter);
            Move(dialog, CSampleRateConversionDlg::kIdFrequency, 0);
            ratioAfterCentre = m_engine.m_dResampleRatio;
            EXPECT_EQ(text->GetLabel().utf8_string(), "48480.00Hz");

            Move(dialog, CSampleRateConversionDlg::kIdPhase, 75);
            EXPECT_DOUBLE_EQ(m_engine.m_dResampleStartPhase, 0.5);
            EXPECT_EQ(m_engine.m_nResampleApplyPhase, 1);
        });
    RunCommand(command_id::kSynchronize);
    EXPECT_EQ(answer.m_shown, 1);
    // The tolerance is far below the change of 1e-6 being tested, so a ratio left at 1.0 or a
    // wrong step size fails.
    EXPECT_NEAR(ratioAtPpm, 1.0 + 1e-6, 1e-13);
    EXPECT_NEAR(ratioAfterCentre, 1.01, 1e-12);

    // Opened again: the slider starts around the present ratio; "Reset" ends the conversion.
    FillAndConfirm again(
        [&](wxDialog& dialog)
        {
            auto& conversion = dynamic_cast<CSampleRateConversionDlg&>(dialog);
            // The centre comes from the engine's present ratio: 48000 · 1.01. Multiplying that
            // centre by the ratio once more would give 1.0201 at slider position 0.
            EXPECT_NEAR(conversion.Centre(), 48480.0, 1e-6);
            // The shift and "sync" as they were left.
            EXPECT_EQ(dynamic_cast<wxSlider*>(dialog.FindWindow(CSampleRateConversionDlg::kIdSampleShift))
                          ->GetValue(),
                      -3);
            EXPECT_TRUE(
                dynamic_cast<wxCheckBox*>(dialog.FindWindow(CSampleRateConversionDlg::kIdSync))->GetValue());
            Move(dialog, CSampleRateConversionDlg::kIdFrequency, 0);
            EXPECT_NEAR(m_engine.m_dResampleRatio, 1.01, 1e-12) << "not the ratio applied twice";
            Click(dialog, CSampleRateConversionDlg::kIdReset);
        });
    RunCommand(command_id::kSynchronize);
    EXPECT_EQ(m_engine.m_dResampleRatio, 1.0);
    EXPECT_EQ(m_engine.m_dResampleStartPhase, 0.0);
    EXPECT_EQ(m_engine.m_nResampleSampleShift, 0);
    // The checks after "Reset" cover the ratio, phase and shift only, so the two switches ticked
    // earlier are turned off here.
    m_engine.m_bResampler = 0;
    m_engine.m_bResampleSync = 0;
}

TEST_F(LevelCalibrationDlgTest, GeneratorLevelCButtonCalibratesItsOutputChannel)
{
    CSndView* view = OpenWorkspace();
    ASSERT_NE(view, nullptr);
    CGeneratorMatrix& matrix = m_engine.m_generatorMatrix;
    matrix.m_settings.SetDefaults();
    Play(0, 0.1);
    RunCommand(view_command::kGeneratorLevel);
    // The command returns with the level window still open, so the window is found by its type
    // among the top-level windows.
    CGeneratorLevelDlg* level = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* found = dynamic_cast<CGeneratorLevelDlg*>(window))
            level = found;
    ASSERT_NE(level, nullptr);
    wxWindow* button = level->FindWindow(CGeneratorLevelDlg::kFirstCalibrateId);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->IsEnabled());

    // 0.1 full scale measured as 0.5 V RMS: 5 V per full scale.
    int calibratedWhileOpen = -1;
    FillAndConfirm answer(
        [&](wxDialog& dialog)
        {
            calibratedWhileOpen = matrix.m_settings.m_channel[0].m_calibrated;
            EXPECT_EQ(dialog.GetTitle().utf8_string(), "Channel #1");
            SetText(dialog, CElectricalCalibrationDlg::kIdVoltage, "0.5");
            SavePicture(&dialog, "generator-electrical-calibration.png");
            // Taking the picture shows the dialog, which can fill the edit anew, so the voltage is
            // entered again before the dialog is confirmed.
            SetText(dialog, CElectricalCalibrationDlg::kIdVoltage, "0.5");
        });
    Click(*level, CGeneratorLevelDlg::kFirstCalibrateId);
    EXPECT_EQ(answer.m_shown, 1);
    EXPECT_EQ(answer.m_refused, 0);
    EXPECT_EQ(calibratedWhileOpen, 0);
    // A reference into the matrix, so the checks after the cancelled dialog read the current
    // values. The factor is 0.5 / 0.1 = 5, the reference keeps the 0.5 V entered, and the
    // calibrated output reads 0.1 · 5 = 0.5 V.
    const CGenerator_channel_settings& channel = matrix.m_settings.m_channel[0];
    EXPECT_EQ(channel.m_calibrated, 1);
    EXPECT_NEAR(channel.m_calibration_factor, 5.0, 1e-3);
    EXPECT_NEAR(channel.m_calibrated_target, 0.2, 1e-4);
    EXPECT_NEAR(channel.m_calibration_reference, 0.5, 1e-12);
    EXPECT_EQ(level->m_settings.m_channel[0].m_calibrated, 1) << "the window's copy follows";
    EXPECT_NEAR(matrix.GetOutputRmsCalibrated(0), 0.5, 1e-3);
    // The readouts are updated by hand so the picture shows the calibrated level.
    level->UpdateReadouts();
    SavePicture(level, "generator-level-calibrated.png");

    // Cancel gives the channel its flag back.
    FillAndConfirm cancel([&](wxDialog&, int) { return false; });
    Click(*level, CGeneratorLevelDlg::kFirstCalibrateId);
    EXPECT_EQ(cancel.m_shown, 1);
    EXPECT_EQ(channel.m_calibrated, 1);
    EXPECT_NEAR(channel.m_calibration_factor, 5.0, 1e-3);
    // A wxWidgets top-level window is ended with Destroy(), not delete, since events for it may
    // still be pending. The pointer must not be used after this.
    level->Destroy();
}

}  // namespace
