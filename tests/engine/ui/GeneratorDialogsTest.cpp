// The small generator dialogs as the panel runs them: what goes in, what comes back on OK, what
// Cancel and refused input leave.
#include "common/controls/CaptionRoom.h"
#include "engine/Generator.h"
#include "engine/ui/GeneratorDialogs.h"
#include "engine/ui/GeneratorDlg.h"
#include "engine/ui/HistogramDlgs.h"
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/ScreenCapture.h"
#include "tests/display/ScopedLanguage.h"
#include "tests/engine/ui/PanelFixture.h"
#include "tests/support/TempHome.h"
#include "tests/support/WxEnvironment.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/modalhook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;

// Answers the next modal dialog through its own controls: the filler sets them, then the dialog's
// own data exchange runs as OK would; a refusal or `cancel` ends it with Cancel.
class Answer : public wxModalDialogHook
{
public:
    // While the object lives, wxWidgets asks it before a modal dialog starts its event loop.
    // Enter's return value then becomes the result of ShowModal, so no dialog waits for a user.
    Answer(std::function<void(wxDialog&)> fill, bool cancel = false)
        : m_fill(std::move(fill)), m_cancel(cancel)
    {
        Register();
    }
    ~Answer() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        ++shown;
        // A dialog normally fills its controls when it is first shown, which does not happen here.
        // This has to run before the filler, or it would overwrite what the filler enters.
        dialog->TransferDataToWindow();
        if (m_fill)
            m_fill(*dialog);
        // Cancel returns before the data exchange, so nothing is read from the controls and
        // accepted stays false.
        if (m_cancel)
            return wxID_CANCEL;
        // As with a real OK button, the values are read only if Validate agrees. Either step can
        // refuse, and the tests see that as accepted == false.
        accepted = dialog->Validate() && dialog->TransferDataFromWindow();
        return accepted ? wxID_OK : wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
    // Counts the dialogs answered. Tests compare it with 1, since a dialog that did not open would
    // leave the filler's checks unrun.
    int shown = 0;
    bool accepted = false;

private:
    std::function<void(wxDialog&)> m_fill;
    bool m_cancel;
};

// The n-th number edit of a dialog (in the order the dialog shows them).
wxTextCtrl* Edit(wxDialog& dialog, int n)
{
    // Counted from 0 and shared by the nested calls through the reference, so the numbering runs
    // on through edits inside panels and boxes.
    int seen = 0;
    // A std::function because the search calls itself. It goes depth first, visiting a child and
    // everything in it before the next child.
    std::function<wxTextCtrl*(wxWindow*)> find = [&](wxWindow* window) -> wxTextCtrl*
    {
        for (wxWindow* child : window->GetChildren())
        {
            if (auto* edit = dynamic_cast<wxTextCtrl*>(child))
                if (seen++ == n)
                    return edit;
            if (wxTextCtrl* found = find(child))
                return found;
        }
        // Reached when the window has no further match. Callers use the result of Edit without a
        // test, so the index given must exist in the dialog.
        return nullptr;
    };
    return find(&dialog);
}

// A 16-bit stereo WAVE file of `frames` frames at 48 kHz.
void WriteWave(const std::filesystem::path& path, int frames)
{
    std::ofstream out(path, std::ios::binary);
    // Writes the lowest bytes first, as WAVE needs it, in the given number of bytes, independent
    // of the host's byte order.
    const auto word = [&](std::uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // Two channels of 2 bytes make 4 bytes a frame; 24000 frames give 96000.
    const std::uint32_t data = static_cast<std::uint32_t>(frames) * 4;
    out.write("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes: 4 for "WAVE", 24 for the "fmt " chunk and 8 for
    // the data header make the 36.
    word(36 + data, 4);
    out.write("WAVEfmt ", 8);
    // The "fmt " fields in order: chunk size 16, PCM, 2 channels, the rate, bytes per second,
    // bytes per frame and bits per sample.
    word(16, 4);
    word(1, 2);
    word(2, 2);
    word(48000, 4);
    word(48000 * 4, 4);
    word(4, 2);
    word(16, 2);
    out.write("data", 4);
    word(data, 4);
    // Runs over single samples of both channels. Each goes to int16_t first, because turning a
    // negative double straight into an unsigned type is undefined; the unsigned casts then keep
    // its bit pattern.
    for (int i = 0; i < frames * 2; ++i)
        word(static_cast<std::uint32_t>(
                 static_cast<std::uint16_t>(static_cast<std::int16_t>(1000 * std::sin(i * 0.01)))),
             2);
}

// A dialog's caption as it opens: the text, the dialog's width and the room the caption needs.
struct OpenedCaption
{
    // Copies the values while the dialog is open. The checks come after the command has returned,
    // when the dialog can no longer be asked.
    void Take(wxDialog& dialog)
    {
        caption = dialog.GetTitle();
        width = dialog.GetSize().x;
        room = CaptionRoom(dialog);
    }
    wxString caption;
    int width = 0;
    int room = 0;
};

class GeneratorDialogsTest : public testsupport::PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        // A skip in the base class ends only its own SetUp, and control returns here. Without this
        // test the panel would be built although the test is skipped.
        if (!IsSkipped())
            m_panel = new CGeneratorDlg(nullptr, m_generator);
    }
    std::vector<std::string> m_messages;
    std::vector<std::string> m_captions;
    // Collects message boxes and answers them with OK, so none stops the test. It is declared
    // after the two vectors it writes to and is therefore destroyed before them.
    platform::ui::ScopedMessageBoxResponder m_responder{[this](const platform::ui::MessageBoxRequest& request)
                                                        {
                                                            m_messages.push_back(request.text);
                                                            m_captions.push_back(request.caption);
                                                            return wxID_OK;
                                                        }};
};

TEST_F(GeneratorDialogsTest, ExchangesOnOk)
{
    // A reference to the live settings, so the checks in the table see what the dialogs stored.
    CSigGen_settings& s = m_generator.m_settings;
    struct Case
    {
        const char* name;
        int command;
        // Index for Edit, counted from 0 over the dialog's text fields.
        int edit;
        const char* text;
        std::function<void()> check;
    };
    // Several values change their unit on the way: 25 % is stored as 0.25 and -6 dB as the factor
    // 10^(-6/20) = 0.501187. The others are stored as typed.
    const Case cases[] = {
        {"pulse width 25 %", CGeneratorDlg::kCmdPulseWidths, 0, "25",
         [&] { EXPECT_DOUBLE_EQ(s.m_pulse_width, 0.25); }},
        {"volume -6 dB", CGeneratorDlg::kCmdVolume, 0, "-6", [&] { EXPECT_NEAR(s.m_level, 0.501187, 1e-6); }},
        {"balance 0 dB", CGeneratorDlg::kCmdVolume, 2, "0", [&] { EXPECT_EQ(s.m_balance, 0.0); }},
        {"calibration 1.5 dB", CGeneratorDlg::kCmdVolume, 1, "1.5",
         [&] { EXPECT_EQ(s.m_calibration_db, 1.5); }},
        {"step 25 Hz", CGeneratorDlg::kIdSteps, 0, "25", [&] { EXPECT_EQ(m_panel->m_dFixedStep, 25.0); }},
        {"sweep start 20 Hz", CGeneratorDlg::kIdSweepSettings, 0, "20",
         [&] { EXPECT_EQ(s.m_sweep_start, 20.0); }},
        {"sweep time 3 s", CGeneratorDlg::kIdSweepSettings, 2, "3", [&] { EXPECT_EQ(s.m_sweep_time, 3.0); }},
        {"crest target 1.3", CGeneratorDlg::kCmdCrestFactor, 0, "1.3",
         [&]
         {
             EXPECT_EQ(s.m_crest_target, 1.3);
             // OK in this dialog does more than store the target: it switches the distortion on
             // and finds the drive that reaches the target.
             EXPECT_EQ(s.m_distortion_on, 1);
             EXPECT_GT(s.m_distortion_drive, 0.0);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // ChangeValue sets the text without sending a change event, unlike SetValue.
        Answer answer([&](wxDialog& dialog) { Edit(dialog, c.edit)->ChangeValue(c.text); });
        m_panel->RunCommand(c.command);
        EXPECT_EQ(answer.shown, 1);
        EXPECT_TRUE(answer.accepted);
        c.check();
    }
    EXPECT_TRUE(m_messages.empty());
}

// The Volume dialog shows a centred balance as "0.00", without a minus sign.
TEST_F(GeneratorDialogsTest, TheVolumeDialogShowsACentredBalanceAsZero)
{
    m_generator.m_settings.m_balance = 0.0;
    wxString shown;
    // Answered with Cancel: the test only looks at the text, and the balance must still be 0
    // afterwards.
    Answer answer([&](wxDialog& dialog) { shown = Edit(dialog, 2)->GetValue(); }, true);
    m_panel->RunCommand(CGeneratorDlg::kCmdVolume);
    ASSERT_EQ(answer.shown, 1);
    // The comparison is of the text, as -0.0 equals 0.0 as a number but could be printed as
    // "-0.00".
    EXPECT_EQ(shown, "0.00");
    EXPECT_EQ(m_generator.m_settings.m_balance, 0.0);
}

// The crest factor found is what the output plays at once: a running sine clipped to the target,
// measured on the rendered samples themselves.
TEST_F(GeneratorDialogsTest, TheCrestFactorFoundIsWhatTheOutputPlays)
{
    CSigGen_settings& s = m_generator.m_settings;
    s.m_frequency = 1000.0;
    s.m_output_on = 1;
    // The frequency and the output switch were set directly in the settings, so they have to be
    // applied before the first Render.
    m_generator.ApplySettings();
    // Crest factor is the peak divided by the root mean square, for a pure sine the square root of
    // 2, about 1.414.
    const auto crestOfOutput = [this]
    {
        std::vector<std::int16_t> out(2 * 8192);
        // Render takes the buffer's size in bytes: 16384 samples of 2 bytes are 32768, which is
        // 8192 stereo frames.
        m_generator.Render(out.data(), static_cast<int>(out.size() * sizeof(std::int16_t)));
        double peak = 0.0;
        double sum = 0.0;
        // Steps by two and so measures the first channel only; the mean below divides by the 8192
        // values taken, not by the whole buffer.
        for (std::size_t i = 0; i < out.size(); i += 2)
        {
            peak = std::max(peak, std::abs(static_cast<double>(out[i])));
            sum += static_cast<double>(out[i]) * out[i];
        }
        return peak / std::sqrt(sum / static_cast<double>(out.size() / 2));
    };
    // Makes sure the output is an unclipped sine to begin with, so that the lower value afterwards
    // is the work of the dialog.
    EXPECT_NEAR(crestOfOutput(), std::sqrt(2.0), 0.02);
    Answer answer([&](wxDialog& dialog) { Edit(dialog, 0)->ChangeValue("1.2"); });
    m_panel->RunCommand(CGeneratorDlg::kCmdCrestFactor);
    ASSERT_EQ(s.m_distortion_on, 1);
    // No ApplySettings comes before this second measurement: the command itself must have brought
    // the distortion into the running output.
    EXPECT_NEAR(crestOfOutput(), 1.2, 0.06);
    EXPECT_TRUE(m_messages.empty());
}

// A sine's crest factor is about 1.41 (measured over the search's window): a higher target cannot
// be reached by clipping, and 1.0 or less is no target at all. The distortion stays off.
TEST_F(GeneratorDialogsTest, UnreachableCrestFactorsAreTold)
{
    struct Case
    {
        const char* target;
        std::string message;
    };
    for (const Case& c : {Case{"2",
                               "Signal has an undistorted Crest factor of 1.4?. Target Crest factor of 2.00 "
                               "can't be reached."},
                          Case{"1", "Crest factor must be larger than 1.0"}})
    {
        m_messages.clear();
        Answer answer([&](wxDialog& dialog) { Edit(dialog, 0)->ChangeValue(c.target); });
        m_panel->RunCommand(CGeneratorDlg::kCmdCrestFactor);
        ASSERT_EQ(m_messages.size(), 1u) << c.target;
        // The box bears the name of the program that shows the panel (the generator program's own
        // boxes say "Pulvera"), here the test's.
        EXPECT_EQ(m_captions.back(), wxTheApp->GetAppDisplayName().utf8_string());
        EXPECT_NE(m_captions.back(), "Tessarin");
        // '?' stands for the measured crest factor's last digit.
        ASSERT_EQ(m_messages[0].size(), c.message.size()) << m_messages[0];
        for (std::size_t i = 0; i < c.message.size(); ++i)
        {
            if (c.message[i] == '?')
                continue;
            EXPECT_EQ(m_messages[0][i], c.message[i]) << m_messages[0];
        }
        EXPECT_EQ(m_generator.m_settings.m_distortion_on, 0);
    }
}

TEST_F(GeneratorDialogsTest, CheckAndRadioExchanges)
{
    CSigGen_settings& s = m_generator.m_settings;
    {
        // The controls are found by their window ids. A missing id or another kind of control
        // would make the cast null and end the test with a crash instead of a failed check.
        Answer answer([](wxDialog& dialog)
                      { dynamic_cast<wxCheckBox*>(dialog.FindWindow(578))->SetValue(true); });
        m_panel->RunCommand(CGeneratorDlg::kCmdAdvSettings);
    }
    EXPECT_EQ(s.m_effects_ch1_only, 1);
    {
        // The block above has ended, so its hook is unregistered and this one alone answers the
        // next dialog.
        Answer answer([](wxDialog& dialog)
                      { dynamic_cast<wxRadioButton*>(dialog.FindWindow(1014))->SetValue(true); });
        m_panel->RunCommand(CGeneratorDlg::kIdSteps);
    }
    EXPECT_EQ(m_panel->m_nStepMode, 1);
    {
        Answer answer(
            [](wxDialog& dialog)
            {
                // Three kinds of control in one go: the radio button ends up in m_sweep_log, the
                // text of the combo box as a number in m_chirp_length and the check box in
                // m_chirp_on.
                dynamic_cast<wxRadioButton*>(dialog.FindWindow(196))->SetValue(true);
                dynamic_cast<wxComboBox*>(dialog.FindWindow(136))->SetValue("4096");
                dynamic_cast<wxCheckBox*>(dialog.FindWindow(172))->SetValue(true);
            });
        m_panel->RunCommand(CGeneratorDlg::kIdSweepSettings);
    }
    EXPECT_EQ(s.m_sweep_log, 1);
    EXPECT_EQ(s.m_chirp_length, 4096);
    EXPECT_EQ(s.m_chirp_on, 1);
}

TEST_F(GeneratorDialogsTest, CancelInTheSweepDialogKeepsEverything)
{
    // A copy, not a reference, since it has to keep the values from before the dialog.
    const CSigGen_settings before = m_generator.m_settings;
    Answer answer(
        [](wxDialog& dialog)
        {
            // The numbers typed are within the ranges this dialog accepts, so it is Cancel that
            // keeps them out and not a refusal.
            Edit(dialog, 0)->ChangeValue("50");
            Edit(dialog, 2)->ChangeValue("7");
            dynamic_cast<wxRadioButton*>(dialog.FindWindow(196))->SetValue(true);
            dynamic_cast<wxCheckBox*>(dialog.FindWindow(172))->SetValue(true);
        },
        true);
    m_panel->RunCommand(CGeneratorDlg::kIdSweepSettings);
    EXPECT_EQ(answer.shown, 1);
    // Comparing the ToWire forms covers the settings together, not just the fields changed in the
    // dialog.
    EXPECT_TRUE(m_generator.m_settings.ToWire() == before.ToWire());
}

TEST_F(GeneratorDialogsTest, OutOfRangeInputIsRefused)
{
    CSigGen_settings& s = m_generator.m_settings;
    struct Case
    {
        int command;
        int edit;
        const char* text;
        const char* message;
    };
    // Text that is no number gets the same message as a number out of range. The three cases with
    // edits 3 to 5 break a rule between two fields, maximum above minimum, and so get a message of
    // their own.
    const Case cases[] = {
        {CGeneratorDlg::kCmdPulseWidths, 0, "150", "Please enter a number between 0 and 100."},
        {CGeneratorDlg::kCmdPulseWidths, 0, "abc", "Please enter a number between 0 and 100."},
        {CGeneratorDlg::kCmdVolume, 0, "-501", "Please enter a number between -500 and 500."},
        {CGeneratorDlg::kCmdVolume, 2, "250", "Please enter a number between -200 and 200."},
        {CGeneratorDlg::kCmdVolume, 3, "-60", "The balance slider's maximum must lie above its minimum."},
        {CGeneratorDlg::kCmdVolume, 4, "50", "The balance slider's maximum must lie above its minimum."},
        {CGeneratorDlg::kCmdVolume, 5, "-200", "The volume slider's maximum must lie above its minimum."},
        {CGeneratorDlg::kIdSweepSettings, 0, "0.05", "Please enter a number between 0.1 and 100000."},
        {CGeneratorDlg::kIdSweepSettings, 2, "0.5", "Please enter a number between 1 and 10000."},
        {CGeneratorDlg::kCmdPlayWaveFile, 0, "99001", "Please enter a number between 0 and 99000."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Copied anew for each case, as s refers to the live settings.
        const CSigGen_settings before = s;
        m_messages.clear();
        Answer answer([&](wxDialog& dialog) { Edit(dialog, c.edit)->ChangeValue(c.text); });
        m_panel->RunCommand(c.command);
        EXPECT_FALSE(answer.accepted);
        // Exactly one box: one wrong field must not bring up a second message. The count also
        // shows that the dialog opened, which accepted == false alone would not.
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0], c.message);
        // A refusal stores nothing at all. In the Volume dialog the fields before the wrong one
        // hold valid numbers, and they must not have been taken over either.
        EXPECT_TRUE(s.ToWire() == before.ToWire());
    }
}

// The step's limit of a million and the crest factor's of a thousand million are named in full, not
// in exponent form.
TEST_F(GeneratorDialogsTest, LargeLimitsAreNamedInFull)
{
    struct Case
    {
        int command;
        const char* text;
        const char* message;
    };
    // A general number format with six digits would print 1000000 as 1e+06, which is what these
    // texts rule out. The limits are read off the message, so each case needs input that is
    // refused.
    const Case cases[] = {
        {CGeneratorDlg::kIdSteps, "2000000", "Please enter a number between 0 and 1000000."},
        {CGeneratorDlg::kCmdCrestFactor, "x", "Please enter a number between -1000000000 and 1000000000."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        m_messages.clear();
        Answer answer([&](wxDialog& dialog) { Edit(dialog, 0)->ChangeValue(c.text); });
        m_panel->RunCommand(c.command);
        EXPECT_FALSE(answer.accepted);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0], c.message);
    }
}

TEST_F(GeneratorDialogsTest, WaveFileShowsItsFactsAndPlays)
{
    const std::filesystem::path wave = m_home.Root() / "tone.wav";
    // 24000 frames at 48000 Hz last half a second, the "0.50s" expected below.
    WriteWave(wave, 24000);
    CSigGen_settings& s = m_generator.m_settings;
    s.SetWavefileName(wave.string());
    std::string facts;
    Answer answer(
        [&](wxDialog& dialog)
        {
            // The cast to a reference throws if another dialog opens, so the labels are not read
            // from the wrong one.
            auto& play = dynamic_cast<CPlayWaveFileDlg&>(dialog);
            facts = play.m_pLength->GetLabel().utf8_string() + " " +
                    play.m_pChannels->GetLabel().utf8_string() + " " +
                    play.m_pRate->GetLabel().utf8_string() + " " + play.m_pBits->GetLabel().utf8_string();
            // The dialog takes the fades in thousandths of the stored unit: 150 becomes 0.15 and
            // 20 becomes 0.02.
            Edit(dialog, 0)->ChangeValue("150");
            Edit(dialog, 1)->ChangeValue("20");
        });
    m_panel->RunCommand(CGeneratorDlg::kCmdPlayWaveFile);
    EXPECT_EQ(facts, "0.50s 2 48000Hz 16");
    EXPECT_DOUBLE_EQ(s.m_fade_in, 0.15);
    EXPECT_DOUBLE_EQ(s.m_fade_out, 0.02);
    EXPECT_EQ(s.m_mode, kGenModeWaveFile);
    EXPECT_TRUE(m_messages.empty());
    // After OK the panel's first waveform button must carry the name of the new mode, so the panel
    // is refreshed as well as the settings.
    EXPECT_EQ(dynamic_cast<wxRadioButton*>(m_panel->GetPanel()->FindWindow(CGeneratorDlg::kIdFirstWaveform))
                  ->GetLabel(),
              "Wave file");
}

TEST_F(GeneratorDialogsTest, UnreadableWaveFileKeepsTheMode)
{
    const std::filesystem::path junk = m_home.Root() / "junk.wav";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the dialog opens it.
    std::ofstream(junk) << "not a wave file";
    CSigGen_settings& s = m_generator.m_settings;
    // A mode other than the wave file, so that a wrong switch would be noticed.
    s.m_mode = kGenModeTriangular;
    s.SetWavefileName(junk.string());
    std::string facts;
    Answer answer(
        [&](wxDialog& dialog)
        {
            auto& play = dynamic_cast<CPlayWaveFileDlg&>(dialog);
            facts =
                play.m_pLength->GetLabel().utf8_string() + " " + play.m_pChannels->GetLabel().utf8_string();
        });
    m_panel->RunCommand(CGeneratorDlg::kCmdPlayWaveFile);
    // A file that cannot be read shows zeros instead of stopping the dialog; the message comes
    // once, after OK.
    EXPECT_EQ(facts, "0.00s 0");
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Failed to open .wav file.");
    EXPECT_EQ(s.m_mode, kGenModeTriangular);
    // The generator must not be left with a reader for the file that failed.
    EXPECT_EQ(m_generator.Prepared().reader, nullptr);
}

// Every dialog of the generator (the same in Tessarin's panels and in Pulvera) is wide enough for the
// window manager to show its whole caption in the title bar, however little the dialog holds.
TEST_F(GeneratorDialogsTest, EveryDialogHoldsItsWholeCaption)
{
    struct Case
    {
        const char* caption;
        std::function<void()> open;
    };
    // Turns a command number into a function that runs it. The inner lambda copies id, because the
    // parameter is gone by the time the function is called.
    const auto command = [this](int id) { return [this, id] { m_panel->RunCommand(id); }; };
    const Case cases[] = {
        {"Pulse Widths", command(CGeneratorDlg::kCmdPulseWidths)},
        {"Burst generator", command(CGeneratorDlg::kCmdBurst)},
        {"Play Wav file", command(CGeneratorDlg::kCmdPlayWaveFile)},
        {"Special settings", command(CGeneratorDlg::kCmdAdvSettings)},
        {"Adjust Crest Factor", command(CGeneratorDlg::kCmdCrestFactor)},
        {"Stepsize for frequency control", command(CGeneratorDlg::kIdSteps)},
        {"sweep properties", command(CGeneratorDlg::kIdSweepSettings)},
        {"Volume", command(CGeneratorDlg::kCmdVolume)},
        {"amplitude modulation", command(CGeneratorDlg::kCmdAm)},
        {"frequency modulation", command(CGeneratorDlg::kCmdFm)},
        {"DC offset", command(CGeneratorDlg::kCmdDcOffset)},
        {"Distortion", command(CGeneratorDlg::kCmdDistortion)},
        {"Configure VST Plug-Ins", command(CGeneratorDlg::kCmdVst)},
        // A double click on a frequency preset.
        {"Frequency",
         [this]
         {
             // Two steps lead to this dialog: the command brings up the presets, and the double
             // click on one opens it. The count of 1 below shows that the presets themselves are
             // not modal.
             m_panel->RunCommand(CGeneratorDlg::kCmdFreqPresets);
             m_panel->GetPresets()->DoubleClick(27);
         }},
        // The pulse histogram's settings (a window of the measurement views).
        {"Histogram Settings",
         [this]
         {
             // Opened directly instead of by a panel command. ShowModal returns at once through
             // the hook, and the dialog is destroyed at the end of the lambda.
             CHistogramSettingsDlg dialog(m_panel);
             dialog.ShowModal();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.caption);
        OpenedCaption opened;
        Answer answer([&](wxDialog& dialog) { opened.Take(dialog); }, true);
        c.open();
        ASSERT_EQ(answer.shown, 1);
        EXPECT_EQ(opened.caption, c.caption);
        // A needed width of zero or a few pixels would let the next check pass for any dialog, so
        // the measured room must be plausible first.
        EXPECT_GT(opened.room, 100);
        EXPECT_GE(opened.width, opened.room) << "the title bar cuts the caption";
    }
}

// In German the generator's dialogs offer "Abbrechen" instead of the toolkit's own Cancel, the
// labels that have a German text show it, and each dialog still holds its whole caption and labels.
TEST_F(GeneratorDialogsTest, GermanDialogsShowCancelAndTheirTranslatedLabelsInGerman)
{
    // Set before the dialogs are built, since they take their texts at that time, and kept for the
    // whole test.
    displaytest::ScopedLanguage german(LANGUAGE_GERMAN);
    const std::string cancel = GetText(1000112);
    // Checked against the literal word: if the table gave the English text, comparing the buttons
    // with it below would prove nothing.
    ASSERT_EQ(cancel, "Abbrechen");
    const int commands[] = {
        CGeneratorDlg::kCmdPulseWidths,  CGeneratorDlg::kCmdBurst,       CGeneratorDlg::kCmdPlayWaveFile,
        CGeneratorDlg::kCmdAdvSettings,  CGeneratorDlg::kCmdCrestFactor, CGeneratorDlg::kIdSteps,
        CGeneratorDlg::kIdSweepSettings, CGeneratorDlg::kCmdVolume,      CGeneratorDlg::kCmdAm,
        CGeneratorDlg::kCmdFm,           CGeneratorDlg::kCmdDcOffset};
    // A check box shows its whole text when it is at least as wide as the text needs.
    const auto whole = [](const wxCheckBox* check) { return check->GetSize().x >= check->GetBestSize().x; };
    for (const int command : commands)
    {
        // The trace names the command's number, as the caption is not known until the dialog has
        // opened.
        SCOPED_TRACE(command);
        OpenedCaption opened;
        wxString okLabel;
        wxString cancelLabel;
        Answer answer(
            [&](wxDialog& dialog)
            {
                opened.Take(dialog);
                // A missing button leaves its label empty, and the comparison after the command
                // then fails with a message.
                if (wxWindow* ok = dialog.FindWindow(wxID_OK))
                    okLabel = ok->GetLabel();
                if (wxWindow* button = dialog.FindWindow(wxID_CANCEL))
                    cancelLabel = button->GetLabel();
                // One filler serves all the dialogs. The casts give null for the dialogs they do
                // not fit, so each group of checks runs only in its own, and while the dialog
                // still exists.
                if (auto* special = dynamic_cast<CSpecialSettingsDlg*>(&dialog))
                {
                    EXPECT_EQ(special->m_pChannel1Only->GetLabel().utf8_string(),
                              "DSP- und Filtereffekte nur auf Kanal 1 anwenden");
                    EXPECT_TRUE(whole(special->m_pChannel1Only));
                }
                if (auto* crest = dynamic_cast<CCrestFactorDlg*>(&dialog))
                {
                    EXPECT_EQ(crest->m_pEnable->GetLabel().utf8_string(), "aktivieren");
                    EXPECT_TRUE(whole(crest->m_pEnable));
                }
                if (auto* step = dynamic_cast<CFrequencyStepDlg*>(&dialog))
                {
                    EXPECT_EQ(dialog.GetTitle().utf8_string(), "Schrittweite der Frequenzsteuerung");
                    EXPECT_EQ(step->m_pAutomatic->GetLabel().utf8_string(), "automatisch (Maussteuerung)");
                }
                if (auto* sweep = dynamic_cast<CSweepPropertiesDlg*>(&dialog))
                {
                    EXPECT_EQ(sweep->m_pLog->GetLabel().utf8_string(), "logarithmisch");
                    EXPECT_EQ(sweep->m_pConstant->GetLabel().utf8_string(), "konstante Hüllkurve");
                }
            },
            true);
        m_panel->RunCommand(command);
        ASSERT_EQ(answer.shown, 1);
        // From here on the messages also carry the caption, which tells more than the number.
        SCOPED_TRACE(opened.caption.utf8_string());
        // The label may contain an ampersand that marks the shortcut key; it is removed before the
        // comparison.
        EXPECT_EQ(wxControl::RemoveMnemonics(okLabel), "OK");
        EXPECT_EQ(cancelLabel.utf8_string(), cancel);
        EXPECT_GE(opened.width, opened.room) << "the title bar cuts the caption";
    }
}

// OK in "Adjust Crest Factor" adjusts whatever its "enable" box says: the box is greyed, so that
// nobody ticks it and expects something to change.
TEST_F(GeneratorDialogsTest, TheCrestFactorsEnableBoxIsGreyed)
{
    bool greyed = false;
    Answer answer(
        [&](wxDialog& dialog)
        {
            // With any other dialog greyed stays false and the test fails, so it cannot pass
            // without having looked at the box.
            if (auto* crest = dynamic_cast<CCrestFactorDlg*>(&dialog))
                greyed = !crest->m_pEnable->IsEnabled();
        },
        true);
    m_panel->RunCommand(CGeneratorDlg::kCmdCrestFactor);
    ASSERT_EQ(answer.shown, 1);
    EXPECT_TRUE(greyed);
}

TEST_F(GeneratorDialogsTest, PictureOfTheSweepDialog)
{
    // Built directly and not run as a modal dialog, so no hook takes part and the controls have to
    // be filled by the explicit transfer before the picture is taken.
    CSweepPropertiesDlg dialog(m_panel);
    dialog.TransferDataToWindow();
    testsupport::SavePicture(&dialog, "generator-sweep-dialog.png");
    dialog.Hide();
}

}  // namespace
