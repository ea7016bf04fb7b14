// The generator panel under Xvfb, driven through its controls' own handlers.
#include "engine/ui/GeneratorDlg.h"

#include "tests/engine/ui/PanelFixture.h"

#include "engine/Generator.h"
#include "engine/GeneratorLink.h"
#include "engine/SoundIn.h"
#include "platform/Places.h"
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/ScreenCapture.h"
#include "tests/display/ScopedLanguage.h"
#include "tests/support/DebugLog.h"
#include "tests/support/TempHome.h"
#include "tests/support/WxEnvironment.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;

using testsupport::Pump;
using testsupport::SavePicture;

class GeneratorDlgTest : public testsupport::PanelFixture
{
protected:
    CGeneratorDlg& Panel(GeneratorDlgOptions options = {})
    {
        options.follow = [this](CSigGen_settings& record) { m_followed.push_back(record); };
        m_panel = new CGeneratorDlg(nullptr, m_generator, options);
        return *m_panel;
    }
    template <typename T>
    T* Control(int id)
    {
        return dynamic_cast<T*>(m_panel->GetPanel()->FindWindow(id));
    }
    // A control's event, as the toolkit delivers it when the user works the control.
    void Fire(int id, wxEventType type, int value = 0)
    {
        wxWindow* control = m_panel->GetPanel()->FindWindow(id);
        ASSERT_NE(control, nullptr) << id;
        wxCommandEvent event(type, id);
        event.SetEventObject(control);
        event.SetInt(value);
        control->ProcessWindowEvent(event);
    }
    wxString LevelText() { return Control<wxStaticText>(CGeneratorDlg::kIdLevelText)->GetLabel(); }

    std::vector<CSigGen_settings> m_followed;
};

// A hidden panel stays out of the toolkit's idle turns: neither the frame nor a control of it is
// visited; shown, both are again.
TEST_F(GeneratorDlgTest, AHiddenPanelTakesNoPartInIdleTurns)
{
    CGeneratorDlg& panel = Panel();
    wxWindow* control = panel.GetPanel()->FindWindow(CGeneratorDlg::kIdLevelText);
    ASSERT_NE(control, nullptr);
    int frameTurns = 0;
    int controlTurns = 0;
    panel.SetExtraStyle(panel.GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    control->SetExtraStyle(control->GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    panel.Bind(wxEVT_IDLE,
               [&](wxIdleEvent& event) { frameTurns += event.GetEventObject() == &panel ? 1 : 0; });
    control->Bind(wxEVT_IDLE, [&](wxIdleEvent&) { ++controlTurns; });
    ASSERT_FALSE(panel.IsShown());
    wxTheApp->ProcessIdle();
    EXPECT_EQ(frameTurns, 0);
    EXPECT_EQ(controlTurns, 0);
    panel.Show();
    wxTheApp->ProcessIdle();
    EXPECT_GE(frameTurns, 1);
    EXPECT_GE(controlTurns, 1);
    panel.Hide();
    frameTurns = controlTurns = 0;
    wxTheApp->ProcessIdle();
    EXPECT_EQ(frameTurns, 0);
    EXPECT_EQ(controlTurns, 0);
}

TEST_F(GeneratorDlgTest, WaveformButtonsSelectTheirModes)
{
    Panel();
    const int expected[7] = {0, 1, 2, 3, 6, 4, 5};
    for (int button = 6; button >= 0; --button)
    {
        Control<wxRadioButton>(CGeneratorDlg::kIdFirstWaveform + button)->SetValue(true);
        Fire(CGeneratorDlg::kIdFirstWaveform + button, wxEVT_RADIOBUTTON);
        EXPECT_EQ(m_generator.m_settings.m_mode, expected[button]) << button;
        ASSERT_FALSE(m_followed.empty());
        // MLS goes with its length (command 3), the others as waveform (command 6).
        EXPECT_EQ(m_followed.back().m_flags, expected[button] == kGenModeMls ? 3 : 6);
    }
    // The Gauss mode shows on the first button; choosing a button gives it back its name.
    m_panel->RunCommand(CGeneratorDlg::kCmdGauss);
    EXPECT_EQ(m_generator.m_settings.m_mode, kGenModeGaussNoise);
    EXPECT_EQ(Control<wxRadioButton>(CGeneratorDlg::kIdFirstWaveform)->GetLabel(), "Gauss");
    Fire(CGeneratorDlg::kIdFirstWaveform + 2, wxEVT_RADIOBUTTON);
    EXPECT_EQ(Control<wxRadioButton>(CGeneratorDlg::kIdFirstWaveform)->GetLabel(), "Sine");
}

TEST_F(GeneratorDlgTest, FineAndCoarseRangesAndTheClampAtTheLimit)
{
    Panel();
    Fire(CGeneratorDlg::kIdFine, wxEVT_BUTTON);
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_freq_min, 900.0);
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_freq_max, 1100.0);
    EXPECT_EQ(m_generator.m_settings.m_freq_fine, 1);
    EXPECT_EQ(Control<wxTextCtrl>(CGeneratorDlg::kIdLowerLimit)->GetValue(), "900.00");
    EXPECT_EQ(Control<wxSlider>(CGeneratorDlg::kIdFrequencySlider)->GetValue(), 50);
    Fire(CGeneratorDlg::kIdCoarse, wxEVT_BUTTON);
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_freq_min, 0.0);
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_freq_max, 100000.0);
    m_panel->Destroy();

    GeneratorDlgOptions limited;
    limited.upperFrequencyLimit = 1050.0;
    Panel(limited);
    Fire(CGeneratorDlg::kIdFine, wxEVT_BUTTON);
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_freq_min, 900.0);
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_freq_max, 1050.0);
    // A frequency above the limit is refused with the range message: nothing is taken, and the
    // edit keeps the typed text for correction.
    std::vector<std::string> boxes;
    platform::ui::ScopedMessageBoxResponder answer(
        [&boxes](const platform::ui::MessageBoxRequest& request)
        {
            boxes.push_back(request.text);
            return wxID_OK;
        });
    const std::size_t followedBefore = m_followed.size();
    Control<wxTextCtrl>(CGeneratorDlg::kIdFrequencyEdit)->ChangeValue("5000");
    Control<wxTextCtrl>(CGeneratorDlg::kIdUpperLimit)->ChangeValue("9000");
    Fire(CGeneratorDlg::kIdFrequencyEdit, wxEVT_TEXT_ENTER);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Please enter a number between 0 and 1050."}));
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_frequency, 1000.0);
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_freq_max, 1050.0);
    EXPECT_EQ(Control<wxTextCtrl>(CGeneratorDlg::kIdFrequencyEdit)->GetValue(), "5000");
    EXPECT_EQ(m_followed.size(), followedBefore);
    // The range is held to the limit: an upper end beyond it.
    Control<wxTextCtrl>(CGeneratorDlg::kIdFrequencyEdit)->ChangeValue("1040");
    Fire(CGeneratorDlg::kIdFrequencyEdit, wxEVT_TEXT_ENTER);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_frequency, 1040.0);
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_freq_max, 1050.0);
    EXPECT_EQ(m_followed.back().m_flags, 5);
    EXPECT_DOUBLE_EQ(m_followed.back().m_frequency, 1040.0);
    // The limit itself is taken.
    Control<wxTextCtrl>(CGeneratorDlg::kIdFrequencyEdit)->ChangeValue("1050");
    Fire(CGeneratorDlg::kIdFrequencyEdit, wxEVT_TEXT_ENTER);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_frequency, 1050.0);
}

TEST_F(GeneratorDlgTest, FrequencySliderMapsOntoTheRange)
{
    Panel();
    m_generator.m_settings.m_freq_min = 100.0;
    m_generator.m_settings.m_freq_max = 1100.0;
    m_panel->OnFrequencyScroll(25, false, false);
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_frequency, 350.0);
    EXPECT_EQ(Control<wxTextCtrl>(CGeneratorDlg::kIdFrequencyEdit)->GetValue(), "350.00");
}

TEST_F(GeneratorDlgTest, LevelTextsOfTheSliderAndTheAttenuators)
{
    Panel();
    // A new generator has the -3 dB switch in circuit.
    EXPECT_EQ(LevelText(), "-3.00dB");
    Fire(CGeneratorDlg::kIdAttenuator20, wxEVT_CHECKBOX);
    EXPECT_EQ(LevelText(), "-23.00dB");
    EXPECT_EQ(m_followed.back().m_flags, 4);
    // The slider's bottom is 1e-10, never "zero".
    Fire(CGeneratorDlg::kIdVolumeSlider, wxEVT_SLIDER, 100);
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_level, 1e-10);
    EXPECT_EQ(LevelText(), "-223.00dB");
    Fire(CGeneratorDlg::kIdAttenuator20, wxEVT_CHECKBOX);
    Fire(CGeneratorDlg::kIdAttenuator3, wxEVT_CHECKBOX);
    EXPECT_EQ(LevelText(), "-200.00dB");
    Fire(CGeneratorDlg::kIdVolumeSlider, wxEVT_SLIDER, 40);
    EXPECT_NEAR(m_generator.m_settings.m_level, 0.1, 1e-15);
    EXPECT_EQ(LevelText(), "-20.00dB");
    m_generator.m_settings.m_level = 0.0;
    EXPECT_EQ(CGeneratorDlg::LevelText(m_generator.m_settings), "zero");
}

// Every one of the 128 combinations of the seven switches, worked as a user clicks them: the
// generator plays the 1 kHz sine at the level the panel's text shows, within 0.05 dB. The level
// is the sine's own component of the 24-bit output (its projection onto the sine over 500 whole
// periods). The 16-bit output rounds without dither: a sine of a few steps (-72 to -91 dB) comes
// out up to 0.1 dB off, and the 16-bit rows of GeneratorWndTest stay above that.
TEST_F(GeneratorDlgTest, EveryAttenuatorCombinationPlaysTheLevelItsTextShows)
{
    Panel();
    m_generator.m_settings.m_output_on = 1;
    // The output format of Tessarin's own generators: 32-bit words of 24 significant bits.
    m_generator.m_32bitOutput = 1;
    m_generator.m_significantBits = CSoundIn::kGeneratorSignificantBits;
    m_generator.ApplySettings();
    constexpr int kRate = 44100;
    constexpr int kHalfSecond = kRate / 2;
    const auto playedDb = [&]
    {
        std::vector<std::int32_t> block(static_cast<std::size_t>(kRate) * 2);
        const int bytes = static_cast<int>(block.size() * sizeof(std::int32_t));
        for (int done = 0; done < bytes;)
        {
            const int part = std::min(bytes - done, CGenerator::kWorkBufferWords * 8);
            const int rendered =
                m_generator.Render(reinterpret_cast<std::uint8_t*>(block.data()) + done, part);
            if (rendered <= 0)
                return -400.0;
            done += rendered;
        }
        // The second half, past any fade of the change.
        double c = 0.0, q = 0.0;
        for (int i = 0; i < kHalfSecond; ++i)
        {
            const double x = block[static_cast<std::size_t>(kHalfSecond + i) * 2] / 2147483648.0;
            const double phase = 2.0 * std::numbers::pi * 1000.0 * i / kRate;
            c += x * std::cos(phase);
            q += x * std::sin(phase);
        }
        const double amplitude = 2.0 * std::hypot(c, q) / kHalfSecond;
        return 20.0 * std::log10(amplitude + 1e-30);
    };
    const int ids[kSigGenAttenuatorCount] = {CGeneratorDlg::kIdAttenuator1,  CGeneratorDlg::kIdAttenuator2,
                                             CGeneratorDlg::kIdAttenuator3,  CGeneratorDlg::kIdAttenuator5,
                                             CGeneratorDlg::kIdAttenuator10, CGeneratorDlg::kIdAttenuator20,
                                             CGeneratorDlg::kIdAttenuator50};
    const int decibels[kSigGenAttenuatorCount] = {1, 2, 3, 5, 10, 20, 50};
    double worst = 0.0;
    for (int mask = 0; mask < (1 << kSigGenAttenuatorCount); ++mask)
    {
        int expected = 0;
        for (int i = 0; i < kSigGenAttenuatorCount; ++i)
        {
            const bool in = (mask >> i) & 1;
            expected -= in ? decibels[i] : 0;
            if (Control<wxCheckBox>(ids[i])->GetValue() != in)
                Fire(ids[i], wxEVT_CHECKBOX);
        }
        SCOPED_TRACE(expected);
        ASSERT_EQ(LevelText(), wxString::Format("%.2fdB", static_cast<double>(expected)));
        const double shown = std::stod(LevelText().utf8_string());
        const double played = playedDb();
        worst = std::max(worst, std::fabs(played - shown));
        EXPECT_NEAR(played, shown, 0.05) << "switches " << mask;
    }
    RecordProperty("worst_deviation_db", std::to_string(worst));
}

// The volume slider moved while the generator plays: the level glides over 0.1 s with the -3 dB
// and -20 dB switches and the balance still in circuit (the panel's text says so), and once the
// glide has sounded to its end they are out. The panel then shows them out (boxes clear, balance
// in the middle) and both channels play at the level its text shows. Peaks of the 16-bit output.
TEST_F(GeneratorDlgTest, AVolumeChangeWhilePlayingEndsWithTheSwitchesAndBalanceOutAndThePanelShowsIt)
{
    Panel();
    m_panel->Show();
    Fire(CGeneratorDlg::kIdMute, wxEVT_CHECKBOX);
    Fire(CGeneratorDlg::kIdAttenuator20, wxEVT_CHECKBOX);
    Control<wxSlider>(CGeneratorDlg::kIdBalanceSlider)->SetValue(50);
    Fire(CGeneratorDlg::kIdBalanceSlider, wxEVT_SLIDER, 50);
    ASSERT_EQ(LevelText(), "-23.00dB");
    std::vector<std::int16_t> block(2 * 8820);  // 0.2 s of stereo frames
    const auto render = [&] { m_generator.Render(block.data(), static_cast<int>(block.size() * 2)); };
    // The peak of a channel over the block's last 10 ms (ten periods of the 1 kHz sine), in dBFS.
    const auto peakDb = [&](int channel)
    {
        int peak = 0;
        for (std::size_t i = block.size() - 2 * 441 + static_cast<std::size_t>(channel); i < block.size();
             i += 2)
            peak = std::max(peak, std::abs(static_cast<int>(block[i])));
        return 20.0 * std::log10(peak / 32767.0);
    };
    const auto shownDb = [&] { return std::stod(LevelText().utf8_string()); };
    for (int i = 0; i < 3; ++i)
        render();
    const double half = std::log(1.005) / std::log(1.01);
    EXPECT_NEAR(peakDb(0), -23.0 + 20.0 * std::log10(1.0 - half), 0.05);
    EXPECT_NEAR(peakDb(1), -23.0, 0.05);

    // Slider position 29: 10^(-29/40), -14.50 dB.
    Control<wxSlider>(CGeneratorDlg::kIdVolumeSlider)->SetValue(29);
    Fire(CGeneratorDlg::kIdVolumeSlider, wxEVT_SLIDER, 29);
    EXPECT_EQ(LevelText(), "-37.50dB") << "during the glide the switches are in circuit";
    EXPECT_TRUE(Control<wxCheckBox>(CGeneratorDlg::kIdAttenuator3)->GetValue());
    EXPECT_TRUE(Control<wxCheckBox>(CGeneratorDlg::kIdAttenuator20)->GetValue());
    EXPECT_EQ(m_followed.back().m_flags, 4);
    EXPECT_EQ(m_followed.back().m_attenuator[2], 1);

    render();
    EXPECT_NEAR(peakDb(1), -37.5, 0.05) << "the switches sound until the panel takes them out";
    // The panel's timer finds the glide over.
    for (int i = 0; i < 30 && Control<wxCheckBox>(CGeneratorDlg::kIdAttenuator3)->GetValue(); ++i)
        Pump(1);
    EXPECT_EQ(LevelText(), "-14.50dB");
    for (const int id : {CGeneratorDlg::kIdAttenuator3, CGeneratorDlg::kIdAttenuator20})
        EXPECT_FALSE(Control<wxCheckBox>(id)->GetValue()) << id;
    EXPECT_EQ(Control<wxSlider>(CGeneratorDlg::kIdBalanceSlider)->GetValue(), 0);
    EXPECT_FALSE(Control<wxCheckBox>(CGeneratorDlg::kIdMute)->GetValue());
    EXPECT_EQ(m_generator.m_settings.m_output_on, 1);
    EXPECT_EQ(m_followed.back().m_flags, 4);
    EXPECT_EQ(m_followed.back().m_attenuator, (std::array<std::int32_t, kSigGenAttenuatorCount>{}));
    EXPECT_EQ(m_followed.back().m_balance, 0.0);
    render();
    EXPECT_NEAR(peakDb(0), shownDb(), 0.05);
    EXPECT_NEAR(peakDb(1), shownDb(), 0.05);
    SavePicture(m_panel, "generator-panel-after-volume.png");
}

TEST_F(GeneratorDlgTest, DelayTextShowsPhaseAndTime)
{
    Panel();
    Control<wxTextCtrl>(CGeneratorDlg::kIdDelayEdit)->ChangeValue("441");
    Fire(CGeneratorDlg::kIdDelayEdit, wxEVT_TEXT_ENTER);
    EXPECT_EQ(m_generator.m_settings.m_delay, 441);
    EXPECT_EQ(Control<wxSlider>(CGeneratorDlg::kIdDelaySlider)->GetValue(), 441);
    EXPECT_EQ(Control<wxStaticText>(CGeneratorDlg::kIdDelayText)->GetLabel().utf8_string(),
              "Delay (phase  0.00\xC2\xB0/0.0100s)");
    EXPECT_EQ(CGeneratorDlg::DelayText(11, 44100.0, 1000.0), "Delay (phase  89.80\xC2\xB0/0.0002s)");
}

// The delay text's words are those of the panel's language: a panel started in German shows it in
// German, and it follows the panel into another language.
TEST_F(GeneratorDlgTest, TheDelayTextSpeaksThePanelsLanguage)
{
    {
        displaytest::ScopedLanguage german(LANGUAGE_GERMAN);
        Panel();
    }
    Control<wxTextCtrl>(CGeneratorDlg::kIdDelayEdit)->ChangeValue("441");
    Fire(CGeneratorDlg::kIdDelayEdit, wxEVT_TEXT_ENTER);
    const auto shown = [this]
    { return Control<wxStaticText>(CGeneratorDlg::kIdDelayText)->GetLabel().utf8_string(); };
    EXPECT_EQ(shown(), "Verz\xC3\xB6gerung (Phase  0.00\xC2\xB0/0.0100s)");
    m_panel->UseLanguage(LANGUAGE_SPANISH);
    EXPECT_EQ(shown(), "Retardo (fase  0.00\xC2\xB0/0.0100s)");
    struct Case
    {
        int language;
        const char* text;
    };
    for (const Case& c : {Case{LANGUAGE_ENGLISH, "Delay (phase  89.80\xC2\xB0/0.0002s)"},
                          Case{LANGUAGE_GERMAN, "Verz\xC3\xB6gerung (Phase  89.80\xC2\xB0/0.0002s)"},
                          Case{LANGUAGE_ITALIAN, "Ritardo (fase  89.80\xC2\xB0/0.0002s)"},
                          Case{LANGUAGE_SPANISH, "Retardo (fase  89.80\xC2\xB0/0.0002s)"},
                          Case{LANGUAGE_FRENCH, "Delay (phase  89.80\xC2\xB0/0.0002s)"}})
        EXPECT_EQ(CGeneratorDlg::DelayText(11, 44100.0, 1000.0, c.language), c.text) << c.language;
}

TEST_F(GeneratorDlgTest, BalanceLawPolarityAndCentre)
{
    Panel();
    struct Case
    {
        int position;
        double gain1;
        double gain2;
    };
    const double half = std::log(1.005) / std::log(1.01);
    for (const Case c : {Case{100, 0.0, 1.0}, Case{-100, 1.0, 0.0}, Case{50, 1.0 - half, 1.0},
                         Case{-50, 1.0, 1.0 - half}, Case{3, 1.0, 1.0}})
    {
        Fire(CGeneratorDlg::kIdBalanceSlider, wxEVT_SLIDER, c.position);
        EXPECT_NEAR(m_generator.BalanceGain(0), c.gain1, 1e-12) << c.position;
        EXPECT_NEAR(m_generator.BalanceGain(1), c.gain2, 1e-12) << c.position;
    }
    Fire(CGeneratorDlg::kIdBalanceSlider, wxEVT_SLIDER, -50);
    Fire(CGeneratorDlg::kIdPolarity, wxEVT_CHECKBOX);
    EXPECT_EQ(m_generator.m_settings.m_invert, 1);
    EXPECT_NEAR(m_generator.BalanceGain(1), -(1.0 - half), 1e-12);
    Fire(CGeneratorDlg::kIdBalanceCentre, wxEVT_BUTTON);
    EXPECT_EQ(m_generator.m_settings.m_balance, 0.0);
    EXPECT_EQ(m_generator.BalanceGain(0), 1.0);
    EXPECT_EQ(m_generator.BalanceGain(1), -1.0);
    EXPECT_EQ(Control<wxSlider>(CGeneratorDlg::kIdBalanceSlider)->GetValue(), 0);
}

// The floating windows' messages: balance in dB (1372); 1370 is taken and ignored.
TEST_F(GeneratorDlgTest, BalanceAndIgnoredMessages)
{
    Panel();
    const CSigGen_settings before = m_generator.m_settings;
    m_panel->OnToolMessage(CGeneratorDlg::kMsgIgnored, 12340000, 10000);
    EXPECT_TRUE(m_generator.m_settings.ToWire() == before.ToWire());
    m_panel->OnToolMessage(CGeneratorDlg::kMsgBalance, -60000, 10000);
    EXPECT_NEAR(m_generator.m_settings.GetBalanceDb(), -6.0, 1e-9);
    EXPECT_EQ(Control<wxSlider>(CGeneratorDlg::kIdBalanceSlider)->GetValue(),
              CGeneratorDlg::PositionFromBalance(m_generator.m_settings.m_balance));
    EXPECT_LT(m_generator.BalanceGain(1), 1.0);
}

// With a fixed step the slider's line steps move the frequency by the step; events closer than
// 0.1 s to the previous one change nothing.
TEST_F(GeneratorDlgTest, FixedFrequencySteps)
{
    Panel();
    m_panel->m_nStepMode = 1;
    m_panel->m_dFixedStep = 25.0;
    m_panel->OnFrequencyScroll(0, true, false);
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_frequency, 1025.0);
    m_panel->OnFrequencyScroll(0, true, false);
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_frequency, 1025.0) << "within 0.1 s";
    std::this_thread::sleep_for(150ms);
    m_panel->OnFrequencyScroll(0, false, true);
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_frequency, 1000.0);
}

// With a fixed step the wheel over the frequency slider gives line steps: a whole notch (120) up
// is one step up, down one step down, and the parts of a notch a finer wheel reports step once
// they make a whole one. Without a fixed step the wheel is left to the toolkit's own scroll.
TEST_F(GeneratorDlgTest, WheelNotchesAreFixedFrequencySteps)
{
    Panel();
    auto* slider = Control<wxSlider>(CGeneratorDlg::kIdFrequencySlider);
    ASSERT_NE(slider, nullptr);
    // Turns the wheel by `rotation` over the slider; whether the panel took the turn.
    const auto wheel = [&](int rotation)
    {
        std::this_thread::sleep_for(150ms);  // apart from the slider's previous event
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.SetEventObject(slider);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        return slider->ProcessWindowEvent(event);
    };
    m_panel->m_nStepMode = 1;
    m_panel->m_dFixedStep = 25.0;
    const struct
    {
        int rotation;
        double frequency;
    } kTurns[] = {{120, 1025.0}, {-120, 1000.0}, {-120, 975.0}, {60, 975.0}, {60, 1000.0}, {-40, 1000.0}};
    for (const auto& turn : kTurns)
    {
        EXPECT_TRUE(wheel(turn.rotation)) << turn.rotation;
        EXPECT_DOUBLE_EQ(m_generator.m_settings.m_frequency, turn.frequency) << turn.rotation;
    }
    m_panel->m_nStepMode = 0;
    EXPECT_FALSE(wheel(120)) << "the toolkit scrolls the slider itself";
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_frequency, 1000.0);
}

// Mute fades out over 0.2 s and is silent from its end; unmuting fades in over 0.2 s. The box and
// the record say at once what was asked.
TEST_F(GeneratorDlgTest, MuteFadesOutAndIn)
{
    Panel();
    EXPECT_TRUE(Control<wxCheckBox>(CGeneratorDlg::kIdMute)->GetValue());
    Fire(CGeneratorDlg::kIdMute, wxEVT_CHECKBOX);
    EXPECT_EQ(m_generator.m_settings.m_output_on, 1);
    EXPECT_FALSE(Control<wxCheckBox>(CGeneratorDlg::kIdMute)->GetValue());
    EXPECT_EQ(m_followed.back().m_output_on, 1);
    // 0.35 s of stereo frames at 44100 Hz (one block renders at most 16384 frames); the left
    // channel's peak over one millisecond.
    std::vector<std::int16_t> block(2 * 15435);
    auto peakAt = [&](double seconds)
    {
        const auto first = static_cast<std::size_t>(seconds * 44100) * 2;
        int peak = 0;
        for (std::size_t i = first; i < first + 2 * 45 && i < block.size(); i += 2)
            peak = std::max(peak, std::abs(static_cast<int>(block[i])));
        return peak;
    };
    m_generator.Render(block.data(), static_cast<int>(block.size() * 2));
    EXPECT_EQ(m_generator.m_fadeCounter, 0) << "the fade in is over";
    const int full = peakAt(0.3);
    ASSERT_GT(full, 1000);
    // The gain rises as 1 - 10^(-2.5 t / 0.2 s): 0.03 after its first millisecond.
    EXPECT_LT(peakAt(0.0), full / 20) << "the fade in starts from silence";
    EXPECT_GT(peakAt(0.19), full / 2);

    Fire(CGeneratorDlg::kIdMute, wxEVT_CHECKBOX);
    EXPECT_TRUE(Control<wxCheckBox>(CGeneratorDlg::kIdMute)->GetValue());
    EXPECT_EQ(m_generator.m_settings.m_output_on, 0) << "the record is off at once";
    EXPECT_EQ(m_followed.back().m_output_on, 0);
    m_generator.Render(block.data(), static_cast<int>(block.size() * 2));
    EXPECT_GT(peakAt(0.0), full / 2) << "the fade out sounds";
    EXPECT_LT(peakAt(0.199), full / 100) << "50 dB down at its end";
    // Silent from the fade's end.
    for (std::size_t i = static_cast<std::size_t>(0.2 * 44100) * 2 + 2; i < block.size(); ++i)
        ASSERT_EQ(block[i], 0) << i;
}

TEST_F(GeneratorDlgTest, PianoKeysSetTheFrequencyThroughTheFrequencyMessage)
{
    Panel();
    m_panel->Show();
    m_panel->RunCommand(CGeneratorDlg::kCmdPiano);
    CPianoDlg* piano = m_panel->GetPiano();
    ASSERT_NE(piano, nullptr);
    Pump(5);
    // Key 33 (A of the reference octave) is 440 Hz.
    piano->SetFrequency(440.0);
    EXPECT_EQ(piano->m_keyboard.m_nSelected, 33);
    piano->SetFrequency(20.0);
    EXPECT_EQ(piano->m_keyboard.m_nSelected, -1);

    std::vector<std::array<std::int64_t, 3>> sent;
    const GeneratorMessageTarget toPanel = piano->m_target;
    piano->m_target = [&](int message, std::int64_t wParam, std::int64_t lParam)
    {
        sent.push_back({message, wParam, lParam});
        toPanel(message, wParam, lParam);
    };
    const gfx::Rect first = piano->m_keyboard.KeyRect(0);
    piano->PressAt(first.left + 2, first.bottom - 2);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 1369);
    EXPECT_EQ(sent[0][1], 654065);
    EXPECT_EQ(sent[0][2], 10000);
    EXPECT_NEAR(m_generator.m_settings.m_frequency, 65.4065, 1e-9);
    EXPECT_EQ(m_generator.m_settings.m_output_on, 1);
    EXPECT_EQ(m_followed.back().m_flags, 5);
    piano->Release();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][1], -1);
    EXPECT_EQ(sent[1][2], 1);
    EXPECT_TRUE(Control<wxCheckBox>(CGeneratorDlg::kIdMute)->GetValue());

    const gfx::Rect last = piano->m_keyboard.KeyRect(59);
    piano->PressAt(last.right - 2, last.bottom - 2);
    EXPECT_EQ(sent.back()[1], 19755364);
    EXPECT_NEAR(m_generator.m_settings.m_frequency, 1975.5364, 1e-3);
    SavePicture(piano, "piano.png");
    piano->Release();
}

// The captions follow the language: English, the German layout, and Italian, Spanish and French from
// the text table; in every language each caption fits its control (its best size is no wider than
// the place the layout gives it). The German and French panels are saved as pictures.
TEST_F(GeneratorDlgTest, CaptionsFollowTheLanguageWithoutClipping)
{
    Panel();
    const auto labelOf = [this](const char* english)
    {
        for (const auto& [window, caption] : m_panel->GetCaptionedControls())
            if (std::string(caption) == english)
                return window->GetLabel().utf8_string();
        return std::string();
    };
    struct Row
    {
        int language;
        const char* picture;
    };
    for (const Row row : {Row{LANGUAGE_ENGLISH, nullptr}, Row{LANGUAGE_GERMAN, "generator-panel-german.png"},
                          Row{LANGUAGE_ITALIAN, nullptr}, Row{LANGUAGE_SPANISH, nullptr},
                          Row{LANGUAGE_FRENCH, "generator-panel-french.png"}})
    {
        SCOPED_TRACE(row.language);
        m_panel->UseLanguage(row.language);
        EXPECT_EQ(m_panel->GetCaptionLanguage(), row.language);
        const auto table = [&row](const char* english)
        {
            std::string text =
                GetTextForLanguage(FindTextId(english, -1, -1, LANGUAGE_ENGLISH), row.language);
            text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
            return text;
        };
        if (row.language == LANGUAGE_ENGLISH)
        {
            EXPECT_EQ(labelOf("Waveform"), "Waveform");
            EXPECT_EQ(labelOf("MLS length"), "MLS length");
        }
        else if (row.language == LANGUAGE_GERMAN)
        {
            EXPECT_EQ(labelOf("Waveform"), "Signalform");
            EXPECT_EQ(labelOf("Lower Limit"), "Untergrenze");
        }
        else
        {
            EXPECT_EQ(labelOf("Waveform"), table("waveform"));
            EXPECT_EQ(labelOf("Lower Limit"), table("lower limit"));
            EXPECT_EQ(labelOf(" Mute"), " " + table("mute"));
            EXPECT_EQ(labelOf("Frequency [Hz]"), table("frequency") + " [Hz]");
            EXPECT_EQ(
                labelOf("MLS length"),
                "MLS " + GetTextForLanguage(FindTextId("length", -1, -1, LANGUAGE_ENGLISH), row.language));
        }
        if (row.language == LANGUAGE_FRENCH)
        {
            EXPECT_NE(labelOf("Waveform"), "Waveform");
        }
        // The menu is translated from its English captions whatever language came before.
        wxMenuBar* bar = m_panel->GetMenuBar();
        const int settingsId = FindTextId("Settings", -1, -1, LANGUAGE_ENGLISH);
        ASSERT_GE(settingsId, 0);
        const std::string settings = GetTextForLanguage(settingsId, row.language);
        EXPECT_EQ(wxString(bar->GetMenuLabelText(0)).Lower().utf8_string(),
                  row.language == LANGUAGE_ENGLISH ? std::string("settings")
                                                   : wxString::FromUTF8(settings).Lower().utf8_string());
        Pump(2);
        for (const auto& [window, caption] : m_panel->GetCaptionedControls())
        {
            if (!window->IsShown())
                continue;
            const wxString label = window->GetLabel();
            const int text = window->GetTextExtent(label).x;
            const wxRect place = window->GetRect();
            if (dynamic_cast<wxStaticText*>(window) != nullptr)
            {
                // A label takes the width of its text: it must end before the next control on its row.
                for (wxWindow* other : m_panel->GetPanel()->GetChildren())
                {
                    const wxRect rect = other->GetRect();
                    if (other == window || !other->IsShown() ||
                        dynamic_cast<wxStaticBox*>(other) != nullptr || rect.x <= place.x ||
                        rect.GetBottom() < place.y || rect.y > place.GetBottom())
                        continue;
                    EXPECT_LE(place.x + text, rect.x)
                        << caption << " reads \"" << label.utf8_string() << "\"";
                }
                continue;
            }
            // The caption's text and what the control draws beside it: a check box's or radio
            // button's indicator, a button's frame, a group box's corners.
            int beside = 0;
            if (dynamic_cast<wxCheckBox*>(window) != nullptr ||
                dynamic_cast<wxRadioButton*>(window) != nullptr)
                beside = 30;
            else if (dynamic_cast<wxButton*>(window) != nullptr)
                beside = 8;
            else if (dynamic_cast<wxStaticBox*>(window) != nullptr)
                beside = 16;
            EXPECT_LE(text + beside, place.width) << caption << " reads \"" << label.utf8_string() << "\"";
        }
        if (row.picture != nullptr)
            SavePicture(m_panel, row.picture);
    }
    m_panel->UseLanguage(LANGUAGE_ENGLISH);
    EXPECT_EQ(labelOf("Waveform"), "Waveform");
}

// In every language each check box and radio button of the panel gets at least the room its text
// and indicator need, " Mute" stays clear of the level meter beside it, and neither laying the panel
// out nor clicking " Mute" makes the toolkit complain.
TEST_F(GeneratorDlgTest, SwitchesGetTheirWholeRoomInEveryLanguageWithoutToolkitComplaints)
{
    const testsupport::CaughtDebugLog caught(m_home.File("stderr.txt"));
    Panel();
    m_panel->Show();
    Pump();
    wxWindow* meter = m_panel->GetPanel()->FindWindow(CGeneratorDlg::kIdMeter);
    ASSERT_NE(meter, nullptr);
    auto* mute = Control<wxCheckBox>(CGeneratorDlg::kIdMute);
    ASSERT_NE(mute, nullptr);
    for (const int language :
         {LANGUAGE_ENGLISH, LANGUAGE_GERMAN, LANGUAGE_ITALIAN, LANGUAGE_SPANISH, LANGUAGE_FRENCH})
    {
        SCOPED_TRACE(language);
        m_panel->UseLanguage(language);
        Pump(5);
        for (wxWindow* control : m_panel->GetPanel()->GetChildren())
        {
            if (!control->IsShown() || (dynamic_cast<wxCheckBox*>(control) == nullptr &&
                                        dynamic_cast<wxRadioButton*>(control) == nullptr))
                continue;
            const wxSize size = control->GetSize();
            const wxSize best = control->GetBestSize();
            const std::string label = control->GetLabel().utf8_string();
            EXPECT_GE(size.x, best.x) << "\"" << label << "\" is narrower than it needs";
        }
        EXPECT_FALSE(mute->GetRect().Intersects(meter->GetRect()))
            << "\"" << mute->GetLabel().utf8_string() << "\" runs into the level meter";
        // Clicked twice: muted and back.
        for (int click = 0; click < 2; ++click)
        {
            mute->SetValue(!mute->GetValue());
            Fire(CGeneratorDlg::kIdMute, wxEVT_CHECKBOX);
            Pump(5);
        }
    }
    m_panel->UseLanguage(LANGUAGE_ENGLISH);
    Pump(2);
    const std::string said = caught.Text();
    EXPECT_EQ(said.find("Gtk-CRITICAL"), std::string::npos) << said;
}

// Free Filter, RIAA Filter and VST: the filter commands run the dialogs the program gives the panel
// (disabled without them); a design the generator refuses is told in a box and the previous filter
// stays.
TEST_F(GeneratorDlgTest, FilterCommandsRunTheProgramsDialogsAndRefuseUnstableDesigns)
{
    Panel();
    wxMenuBar* bar = m_panel->GetMenuBar();
    EXPECT_FALSE(bar->IsEnabled(CGeneratorDlg::ToolkitId(CGeneratorDlg::kCmdFreeFilter)));
    EXPECT_FALSE(bar->IsEnabled(CGeneratorDlg::ToolkitId(CGeneratorDlg::kCmdRiaaFilter)));
    EXPECT_TRUE(bar->IsEnabled(CGeneratorDlg::ToolkitId(CGeneratorDlg::kCmdVst)));
    m_panel->Destroy();
    m_panel = nullptr;
    Pump(2);

    CDesignedFilterSettings answer;
    answer.m_bEnabled = 1;
    answer.m_nOrder = 4;
    answer.m_dLowCorner = 1000.0;
    answer.m_dHighCorner = 1e9;
    double rateSeen = 0.0;
    int riaaAnswer[2] = {1, 1};
    GeneratorDlgOptions options;
    options.editFreeFilter = [&](wxWindow*, CDesignedFilterSettings& settings, double rate)
    {
        rateSeen = rate;
        settings = answer;
        return true;
    };
    options.editRiaaFilter = [&](wxWindow*, int& enable, int& inverse)
    {
        enable = riaaAnswer[0];
        inverse = riaaAnswer[1];
        return true;
    };
    Panel(options);
    bar = m_panel->GetMenuBar();
    EXPECT_TRUE(bar->IsEnabled(CGeneratorDlg::ToolkitId(CGeneratorDlg::kCmdFreeFilter)));
    EXPECT_TRUE(bar->IsEnabled(CGeneratorDlg::ToolkitId(CGeneratorDlg::kCmdRiaaFilter)));
    std::vector<std::string> boxes;
    platform::ui::ScopedMessageBoxResponder responder(
        [&boxes](const platform::ui::MessageBoxRequest& request)
        {
            boxes.push_back(request.text);
            return wxID_OK;
        });

    m_panel->RunCommand(CGeneratorDlg::kCmdFreeFilter);
    EXPECT_DOUBLE_EQ(rateSeen, 44100.0);
    EXPECT_TRUE(m_generator.IsFreeFilterOn());
    EXPECT_TRUE(bar->IsChecked(CGeneratorDlg::ToolkitId(CGeneratorDlg::kCmdFreeFilter)));
    EXPECT_EQ(m_generator.m_settings.m_filter.ToBytes(), answer.ToBytes());
    EXPECT_TRUE(boxes.empty());

    const CDesignedFilterSettings kept = answer;
    answer.m_dLowCorner = 0.0;
    answer.m_dHighCorner = 30000.0;  // a low-pass above half the rate: unstable
    m_panel->RunCommand(CGeneratorDlg::kCmdFreeFilter);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], CGenerator::UnstableFilterMessage(44100.0));
    EXPECT_EQ(m_generator.m_settings.m_filter.ToBytes(), kept.ToBytes());
    EXPECT_TRUE(m_generator.IsFreeFilterOn());

    m_panel->RunCommand(CGeneratorDlg::kCmdRiaaFilter);
    EXPECT_EQ(m_generator.m_riaaFilter.m_filter.m_bEnabled, 1);
    EXPECT_EQ(m_generator.m_riaaFilter.m_filter.m_nOption, 1);
    riaaAnswer[0] = 0;
    m_panel->RunCommand(CGeneratorDlg::kCmdRiaaFilter);
    EXPECT_EQ(m_generator.m_riaaFilter.m_filter.m_bEnabled, 0);
}

TEST_F(GeneratorDlgTest, PictureOfThePanel)
{
    Panel();
    m_panel->SetTitle("ASIO Generator #1");
    Fire(CGeneratorDlg::kIdMute, wxEVT_CHECKBOX);
    Fire(CGeneratorDlg::kIdFine, wxEVT_BUTTON);
    std::vector<std::int16_t> block(2 * 8192);
    for (int i = 0; i < 8; ++i)
        m_generator.Render(block.data(), static_cast<int>(block.size() * 2));
    SavePicture(m_panel, "generator-panel.png");
}

// Generator 0 of an engine, set by its panel to 440 Hz at -20 dB, renders that frequency and level.
TEST_F(GeneratorDlgTest, PanelSettingsReachTheRenderedSignal)
{
    CSoundIn engine;
    engine.m_nInputMode = CSoundIn::kInputAsio;
    CGenerator& generator = *engine.GetGenerator(0);
    auto* panel = new CGeneratorDlg(nullptr, generator);
    m_panel = panel;
    Control<wxTextCtrl>(CGeneratorDlg::kIdFrequencyEdit)->ChangeValue("440");
    Fire(CGeneratorDlg::kIdFrequencyEdit, wxEVT_TEXT_ENTER);
    Fire(CGeneratorDlg::kIdAttenuator3, wxEVT_CHECKBOX);
    Fire(CGeneratorDlg::kIdMute, wxEVT_CHECKBOX);
    panel->OnToolMessage(CGeneratorDlg::kMsgVolume, -200000, 10000);
    EXPECT_EQ(LevelText(), "-20.00dB");

    // Past the fade and the ramp, one second of output.
    const int frames = 44100;
    std::vector<std::int32_t> block(2 * 4410);
    for (int i = 0; i < 5; ++i)
        generator.Render(block.data(), static_cast<int>(block.size() * 4));
    std::vector<double> left;
    while (static_cast<int>(left.size()) < frames)
    {
        generator.Render(block.data(), static_cast<int>(block.size() * 4));
        for (std::size_t i = 0; i < block.size(); i += 2)
            left.push_back(block[i] / 2147483647.0);
    }
    double sumSquares = 0.0;
    for (const double v : left)
        sumSquares += v * v;
    const double peakDb = 20.0 * std::log10(std::sqrt(2.0 * sumSquares / frames));
    EXPECT_NEAR(peakDb, -20.0, 0.01);
    // Frequency from the first and the last rising zero crossing.
    double firstCrossing = -1.0;
    double lastCrossing = -1.0;
    int periods = -1;
    for (std::size_t i = 1; i < left.size(); ++i)
        if (left[i - 1] < 0.0 && left[i] >= 0.0)
        {
            const double t = static_cast<double>(i - 1) + left[i - 1] / (left[i - 1] - left[i]);
            if (firstCrossing < 0.0)
                firstCrossing = t;
            lastCrossing = t;
            ++periods;
        }
    ASSERT_GT(periods, 400);
    EXPECT_NEAR(44100.0 * periods / (lastCrossing - firstCrossing), 440.0, 0.01);
}

// Generator 0's panel in Tessarin: the generator program follows every change with its command;
// in input mode 5 nothing is sent.
class GeneratorFollowTest : public GeneratorDlgTest
{
protected:
    void TearDown() override
    {
        if (m_engine.m_generatorLink.m_startedPid > 0)
        {
            ::kill(m_engine.m_generatorLink.m_startedPid, SIGTERM);
            int status = 0;
            ::waitpid(m_engine.m_generatorLink.m_startedPid, &status, 0);
        }
        GeneratorDlgTest::TearDown();
    }
    std::filesystem::path Received(int n) const
    {
        return std::filesystem::path(std::getenv("HOME")) / ("received-" + std::to_string(n) + ".bin");
    }
    std::vector<CSigGen_settings> Arrived() const
    {
        std::vector<CSigGen_settings> records;
        for (int n = 0; std::filesystem::exists(Received(n)); ++n)
        {
            std::ifstream in(Received(n), std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
            CSigGen_settings record;
            EXPECT_TRUE(record.FromWire(bytes));
            records.push_back(record);
        }
        return records;
    }
    CGeneratorDlg& EnginePanel()
    {
        GeneratorDlgOptions options;
        options.follow = [this](CSigGen_settings& record) { m_engine.SendGeneratorSettings(record, 0); };
        m_panel = new CGeneratorDlg(nullptr, *m_engine.GetGenerator(0), options);
        return *m_panel;
    }
    CSoundIn m_engine;
};

TEST_F(GeneratorFollowTest, ChangesArriveWithTheirCommandsAndFields)
{
    const std::filesystem::path folder = m_home.Root() / "program";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(platform::ProgramFolder() / "pulvera_stand_in",
                               folder / kGeneratorProgramFile);
    m_engine.m_generatorLink.m_programFolder = folder;
    m_engine.m_nInputMode = CSoundIn::kInputNone;
    EnginePanel();
    Control<wxTextCtrl>(CGeneratorDlg::kIdFrequencyEdit)->ChangeValue("1234.5");
    Fire(CGeneratorDlg::kIdFrequencyEdit, wxEVT_TEXT_ENTER);
    EXPECT_GT(m_engine.m_generatorLink.m_startedPid, 0) << "the program is started when it is missing";
    Fire(CGeneratorDlg::kIdFirstWaveform + 2, wxEVT_RADIOBUTTON);
    Fire(CGeneratorDlg::kIdFirstWaveform + 5, wxEVT_RADIOBUTTON);
    Fire(CGeneratorDlg::kIdAttenuator10, wxEVT_CHECKBOX);
    // Balance and polarity stay local.
    Fire(CGeneratorDlg::kIdBalanceSlider, wxEVT_SLIDER, 40);
    Fire(CGeneratorDlg::kIdPolarity, wxEVT_CHECKBOX);

    const auto all = Arrived();
    // The program just started is first given the panel's waveform, frequency and mute (1), then
    // its level and switches (4).
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all[0].m_flags, 1);
    EXPECT_EQ(all[1].m_flags, 4);
    EXPECT_EQ(all[1].m_attenuator[2], 1) << "the -3 dB switch of a fresh panel";
    EXPECT_EQ(all[1].m_attenuator[4], 0) << "the state before the -10 dB switch went in";
    const std::vector<CSigGen_settings> records(all.begin() + 2, all.end());
    // Each change arrives as the record with its command, then again with the start command.
    ASSERT_EQ(records.size(), 8u);
    const int commands[4] = {5, 6, 3, 4};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(records[static_cast<std::size_t>(2 * i)].m_flags, commands[i]) << i;
        EXPECT_EQ(records[static_cast<std::size_t>(2 * i + 1)].m_flags, kGenCommandStart) << i;
    }
    EXPECT_DOUBLE_EQ(records[0].m_frequency, 1234.5);
    EXPECT_EQ(records[2].m_mode, kGenModeTriangular);
    EXPECT_EQ(records[4].m_mode, kGenModeMls);
    EXPECT_EQ(records[4].m_mls_length, 1023);
    EXPECT_EQ(records[6].m_attenuator[4], 1);
    EXPECT_EQ(records[6].m_attenuator[2], 1);
    // The program is sent its own output format, not the engine's 32-bit words.
    EXPECT_EQ(records[0].m_32bit, 0);
}

TEST_F(GeneratorFollowTest, NothingArrivesInAsioPluginMode)
{
    const std::filesystem::path folder = m_home.Root() / "program";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(platform::ProgramFolder() / "pulvera_stand_in",
                               folder / kGeneratorProgramFile);
    m_engine.m_generatorLink.m_programFolder = folder;
    m_engine.m_nInputMode = CSoundIn::kInputAsio;
    EnginePanel();
    Control<wxTextCtrl>(CGeneratorDlg::kIdFrequencyEdit)->ChangeValue("500");
    Fire(CGeneratorDlg::kIdFrequencyEdit, wxEVT_TEXT_ENTER);
    Fire(CGeneratorDlg::kIdFirstWaveform + 1, wxEVT_RADIOBUTTON);
    Fire(CGeneratorDlg::kIdMute, wxEVT_CHECKBOX);
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(Arrived().empty());
    EXPECT_EQ(m_engine.m_generatorLink.m_startedPid, 0);
    EXPECT_DOUBLE_EQ(m_engine.GetGenerator(0)->m_settings.m_frequency, 500.0);
}

}  // namespace
