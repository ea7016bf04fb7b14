// The generator panel's tool windows: the function dialogs (AM, FM, DC offset, burst, distortion),
// the floating sliders, the statistics and the frequency presets, each opened from the panel's menu
// and driven through its own controls; and the rules behind them.
#include "engine/Generator.h"
#include "engine/ui/GeneratorDlg.h"
#include "engine/ui/GeneratorFunctionDlgs.h"
#include "engine/ui/GeneratorToolRules.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/engine/ui/PanelFixture.h"
#include "tests/support/ModalSteps.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace
{

using generator_tools::SliderScale;
using testsupport::On;
using testsupport::Pump;
using testsupport::RunWithSteps;

// --- rules

TEST(GeneratorToolRules, SliderMappings)
{
    // Each row gives a scale as lowest value, highest value, first position, last position and log
    // flag. A linear scale spreads values evenly: position 2500 of 5000 on 100 to 2000 is 100 +
    // 1900 x 0.5 = 1050. A log scale spreads ratios evenly, so the same position gives the
    // geometric mean.
    const struct
    {
        SliderScale scale;
        int position;
        double value;
    } cases[] = {
        {{100.0, 2000.0, 0, 5000, false}, 0, 100.0},
        {{100.0, 2000.0, 0, 5000, false}, 2500, 1050.0},
        {{100.0, 2000.0, 0, 5000, false}, 5000, 2000.0},
        {{-50.0, 50.0, 0, 5000, false}, 2500, 0.0},
        {{100.0, 2000.0, 0, 5000, true}, 0, 100.0},
        {{100.0, 2000.0, 0, 5000, true}, 2500, std::sqrt(100.0 * 2000.0)},  // 447.21 Hz
        {{100.0, 2000.0, 0, 5000, true}, 5000, 2000.0},
        // A log scale whose range starts at 0 (after "Coarse") or below starts at 1 of its unit.
        {{0.0, 100000.0, 0, 5000, true}, 0, 1.0},
        {{0.0, 100000.0, 0, 5000, true}, 2500, std::sqrt(100000.0)},
        {{-85.0, 35.0, 0, 5000, true}, 5000, 35.0},
    };
    for (const auto& c : cases)
    {
        const double value = c.scale.ValueFromPosition(c.position);
        // The tolerance is relative above 1 and absolute below it, so the row that expects 0.0
        // still has 1e-9 to compare against.
        EXPECT_NEAR(value, c.value, 1e-9 * std::max(1.0, c.value)) << c.position;
        EXPECT_TRUE(std::isfinite(value));
        // Back to the position (truncated: within one step).
        EXPECT_NEAR(c.scale.PositionFromValue(c.value), c.position, 1) << c.position;
    }
    // The same midpoint as in the table, checked against a written-out number so that it does not
    // depend on the square root computed there.
    const SliderScale hundredTo2k{100.0, 2000.0, 0, 5000, true};
    EXPECT_NEAR(hundredTo2k.ValueFromPosition(2500), 447.2136, 1e-4);
    // Values a scale cannot show stay on the track.
    const SliderScale log{0.0, 2000.0, 0, 5000, true};
    // The first three values lie below 1, where this log scale really starts. NaN fails every
    // comparison, so an ordinary clamp can let it through, and converting it to an integer is
    // undefined behaviour; it has to end at position 0 as well.
    for (const double value : {0.0, -3.0, 0.5, std::nan("")})
        EXPECT_EQ(log.PositionFromValue(value), 0) << value;
    EXPECT_EQ(log.PositionFromValue(1e9), 5000);
    // Lowest and highest value are equal, so the span is 0 and a plain position formula would
    // divide by it. The expected result is position 0, and the one value 5.0 wherever the track
    // bar stands.
    const SliderScale flat{5.0, 5.0, 0, 5000, false};
    EXPECT_EQ(flat.PositionFromValue(5.0), 0);
    EXPECT_EQ(flat.ValueFromPosition(4000), 5.0);
}

// A value set back from the slider's own message (truncated to the message's scale on its way) keeps
// the track bar where it stands; PositionFromValue would put it a position lower. Any other value
// takes its truncated position.
TEST(GeneratorToolRules, SetValuesKeepTheirPositionAfterTheMessageRoundTrip)
{
    // Takes a value through the integer form of a message and back, which cuts it to four
    // decimals: 447.2135955 becomes 4472135 and returns as 447.2135.
    const auto carried = [](double value)
    {
        return static_cast<double>(generator_tools::MessageWParam(value)) /
               static_cast<double>(generator_tools::kMessageScale);
    };
    const SliderScale log{10.0, 20000.0, 0, 5000, true};
    const SliderScale balance{-50.0, 50.0, 0, 5000, false};
    // Position 0 is left out because the first check expects one position lower, which would be
    // off the track.
    for (const int position : {4999, 2500, 1})
    {
        // At position 2500 the value is sqrt(10 x 20000) = 447.2135955 and 447.2135 comes back.
        // That is just under position 2500, so truncating gives 2499, while PositionForSetValue,
        // told where the track bar stands, keeps 2500.
        const double sent = carried(log.ValueFromPosition(position));
        EXPECT_EQ(log.PositionFromValue(sent), position - 1) << "truncated, it drops a position";
        EXPECT_EQ(log.PositionForSetValue(sent, position), position) << position;
    }
    // One position is 0.02 on this scale, or 200 message units, so position 3786 stands for 25.72.
    // These values fit the message's four decimals, and what can still push them down a unit is
    // binary rounding before the truncation.
    for (const int position : {3786, 4999, 2501, 1})
        EXPECT_EQ(balance.PositionForSetValue(carried(balance.ValueFromPosition(position)), position),
                  position)
            << position;
    // 440 Hz from a preset lies between two positions: truncated, wherever the track bar stood.
    EXPECT_EQ(log.PositionForSetValue(440.0, 4999), log.PositionFromValue(440.0));
    // 440 Hz falls at about 2489.3 on this scale. Even with the track bar at 2490, less than one
    // position away, the result must be 2489: the allowance covers the loss in the message, not a
    // whole step.
    EXPECT_EQ(log.PositionForSetValue(440.0, log.PositionFromValue(440.0) + 1), log.PositionFromValue(440.0));
    // The neighbouring position's value moves the track bar there.
    EXPECT_EQ(balance.PositionForSetValue(balance.ValueFromPosition(2000), 2001), 2000);
    // A position off the track is no place to keep.
    EXPECT_EQ(balance.PositionForSetValue(-50.0, -1), 0);
}

// Tool windows send a value as an integer wParam, the value times 10000, with the scale itself as
// lParam, so the receiver gets the value back by dividing the two.
TEST(GeneratorToolRules, ValueMessages)
{
    // The last two rows fix the direction of the cut: 0.00019 x 10000 = 1.9 becomes 1 and -1.9
    // becomes -1, so the conversion truncates towards zero and neither rounds nor floors.
    const struct
    {
        double value;
        std::int64_t wParam;
    } cases[] = {{440.0, 4400000}, {1000.0, 10000000}, {-20.0, -200000}, {0.00019, 1}, {-0.00019, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(generator_tools::MessageWParam(c.value), c.wParam) << c.value;
    EXPECT_EQ(generator_tools::kMessageScale, 10000);
}

TEST(GeneratorToolRules, StatisticsLines)
{
    const struct
    {
        // Peaks and RMS values are fractions of full scale, so 0.5 reads as 50.00% and 20 x
        // log10(0.5) = -6.02 dB. The balance is channel 1 against channel 2: 0.5 to 0.25 is a
        // factor of 2, or 6.02 dB.
        double crest, peak1, rms1, peak2, rms2;
        const char* peak1Line;
        const char* rms1Line;
        const char* rms2Line;
        const char* crestLine;
        // Bar lengths in the order peak 1, RMS 1, peak 2, RMS 2. A bar is 100 plus the level in
        // dB, truncated: -6.02 dB gives 93.98 and so 93, -15.05 dB gives 84. A silent channel has
        // length 0.
        std::array<int, 4> bars;
    } cases[] = {
        {1.41421356,
         0.5,
         0.35355339,
         0.25,
         0.1767767,
         "Peak   50.00%=-6.02dB",
         "RMS   35.36%=-9.03dB",
         "RMS   17.68%=-15.05dB",
         "Crest   1.41\tbalance  6.02dB",
         {93, 90, 87, 84}},
        {1.0,
         1.0,
         1.0,
         0.0,
         0.0,
         "Peak   100.00%=0.00dB",
         "RMS   100.00%=0.00dB",
         "RMS  -NA-",
         "Crest   1.00\tbalance  -NA-",
         {100, 100, 0, 0}},
        {0.0,
         0.0,
         0.0,
         0.5,
         0.5,
         "Peak  -NA-",
         "RMS  -NA-",
         "RMS   50.00%=-6.02dB",
         "Crest   -NA-\tbalance  -NA-",
         {0, 0, 93, 93}},
        {2.0,
         1e-21,
         1e-21,
         1e-21,
         1e-21,
         "Peak  -NA-",
         "RMS  -NA-",
         "RMS  -NA-",
         "Crest   -NA-\tbalance  -NA-",
         {0, 0, 0, 0}},
    };
    // The silent rows show which input decides on "-NA-". With levels of 1e-21 the crest line has
    // no figure although a crest of 2.0 is passed in, and the balance has none as soon as one of
    // the two channels is silent.
    for (const auto& c : cases)
    {
        const auto text = generator_tools::FormatStatistics(c.crest, c.peak1, c.rms1, c.peak2, c.rms2);
        EXPECT_EQ(text.peak1, c.peak1Line);
        EXPECT_EQ(text.rms1, c.rms1Line);
        EXPECT_EQ(text.rms2, c.rms2Line);
        EXPECT_EQ(text.crest, c.crestLine);
        EXPECT_EQ(text.bars, c.bars) << c.peak1Line;
    }
}

TEST(GeneratorToolRules, PresetsUnitsAndDistortion)
{
    // Entries 12 and 27 are the buttons that PresetsSendTheirFrequency clicks and edits, so a
    // change in the order of the presets affects that test too.
    const auto presets = generator_tools::DefaultPresets();
    EXPECT_EQ(presets[0], 20.0);
    EXPECT_EQ(presets[12], 440.0);
    EXPECT_EQ(presets[21], 3150.0);
    EXPECT_EQ(presets[27], 16000.0);
    EXPECT_EQ(generator_tools::PresetCaption(440.0), "440.0");
    // The caption has one decimal and is padded on the left to five characters; longer numbers
    // such as 12500.0 simply take more room.
    EXPECT_EQ(generator_tools::PresetCaption(20.0), " 20.0");
    EXPECT_EQ(
        std::vector<std::string>(generator_tools::kBurstUnits.begin(), generator_tools::kBurstUnits.end()),
        (std::vector<std::string>{"samples", "ms", "s", "min", "hours", "days"}));
    // Position = truncate(sqrt(drive) x 200/3); drive = (position x 0.015)^2, 0.001 at 0.
    const struct
    {
        // A drive of 0.1 gives 0.3162 x 66.67 = 21.08, so 21. The slider's end, 100, belongs to a
        // drive of 2.25; 9.0 would come to 200 and is held at 100.
        double drive;
        int position;
    } cases[] = {{0.1, 21}, {0.0, 0}, {1.0, 66}, {2.25, 100}, {9.0, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(generator_tools::DistortionPosition(c.drive), c.position) << c.drive;
    // The two directions do not mirror each other at the bottom: a drive of 0 maps to position 0,
    // but position 0 maps back to 0.001.
    EXPECT_DOUBLE_EQ(generator_tools::DistortionDrive(0), 0.001);
    EXPECT_DOUBLE_EQ(generator_tools::DistortionDrive(50), 0.5625);
}

// --- windows

class GeneratorToolsTest : public testsupport::PanelFixture
{
protected:
    // Each window test calls this first, because Menu and the test bodies reach the panel through
    // m_panel. The panel works directly on the fixture's m_generator, so the tests can read its
    // settings to see what a dialog or slider did.
    CGeneratorDlg& Panel()
    {
        m_panel = new CGeneratorDlg(nullptr, m_generator);
        m_panel->Show();
        return *m_panel;
    }
    // The menu command as the menu delivers it; the item must be enabled.
    void Menu(int command)
    {
        const int id = CGeneratorDlg::ToolkitId(command);
        wxMenuItem* item = m_panel->GetMenuBar()->FindItem(id);
        // A failed ASSERT leaves just this helper, not the calling test, which then goes on
        // without the window it asked for.
        ASSERT_NE(item, nullptr) << command;
        ASSERT_TRUE(item->IsEnabled()) << command;
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(m_panel);
        // The handler runs before this call returns. For a command that opens a modal dialog, Menu
        // therefore blocks until the dialog closes, which is why such calls are made inside
        // RunWithSteps with the steps that operate the dialog.
        m_panel->ProcessWindowEvent(event);
    }
    // Gives null both when no window below has the id and when the one found is of another type,
    // so the result must be checked before use.
    template <class T>
    static T* Find(wxWindow& window, int id)
    {
        return dynamic_cast<T*>(window.FindWindow(id));
    }
    // Left channel of `frames` frames of 16-bit output, as fractions of full scale.
    std::vector<double> RenderLeft(int frames)
    {
        // Holds 4410 stereo frames with left and right samples interleaved, which is 0.1 s at
        // 44100 Hz.
        std::vector<std::int16_t> block(2 * 4410);
        std::vector<double> left;
        // The generator is asked for whole blocks and surplus frames are cut off at the end. The
        // callers ask for multiples of 4410, so no frames are lost between two successive calls.
        while (static_cast<int>(left.size()) < frames)
        {
            // The length is passed in bytes: 8820 samples of two bytes each, 17640.
            m_generator.Render(block.data(), static_cast<int>(block.size() * 2));
            for (std::size_t i = 0; i < block.size(); i += 2)
                left.push_back(block[i] / 32767.0);
        }
        left.resize(static_cast<std::size_t>(frames));
        return left;
    }
    // Measures one frequency by correlating the signal with a rotating unit vector. The result is
    // exact when the tones present fit the block a whole number of times; 44100 samples at 44100
    // Hz do that for every whole number of hertz. The signal must not be empty, as the sum is
    // divided by its length.
    static double Amplitude(const std::vector<double>& x, double frequency, double rate)
    {
        std::complex<double> sum;
        for (std::size_t n = 0; n < x.size(); ++n)
            sum +=
                x[n] * std::polar(1.0, -2.0 * std::numbers::pi * frequency * static_cast<double>(n) / rate);
        // A real sine splits evenly between its positive and negative frequency, so a sine of
        // amplitude 0.5 sums to 0.25 per sample and the factor 2 restores 0.5.
        return 2.0 * std::abs(sum) / static_cast<double>(x.size());
    }
};

// AM from the menu: a 441 Hz sine modulates a 4410 Hz carrier by index 0.6; the spectrum holds the
// carrier and the two sidebands at index/2 of it.
TEST_F(GeneratorToolsTest, AmDialogModulatesTheRenderedSignal)
{
    Panel();
    // The sidebands then lie at 4410 - 441 = 3969 Hz and 4410 + 441 = 4851 Hz, the frequencies
    // measured below.
    m_generator.m_settings.m_frequency = 441.0;
    m_generator.m_settings.m_output_on = 1;
    m_generator.m_settings.m_level = 1.0;
    m_generator.ApplySettings();
    const std::size_t steps =
        RunWithSteps([&] { Menu(CGeneratorDlg::kCmdAm); }, {On<CAmplitudeModulationDlg>(
                                                               [](CAmplitudeModulationDlg& d)
                                                               {
                                                                   d.m_pOn->SetValue(true);
                                                                   // ChangeValue sets the text without a text event,
                                                                   // unlike SetValue on a text control, so the entry is
                                                                   // judged when OK is pressed.
                                                                   d.m_pFrequency->ChangeValue("4410");
                                                                   d.m_pIndex->ChangeValue("0.6");
                                                                   testsupport::Press(d, wxID_OK);
                                                               })});
    // Confirms that the step really ran, and so that the menu command opened this type of dialog.
    EXPECT_EQ(steps, 1u);
    const CSigGen_settings& s = m_generator.m_settings;
    EXPECT_EQ(s.m_am_on, 1);
    EXPECT_EQ(s.m_am_frequency, 4410.0);
    EXPECT_EQ(s.m_am_depth, 0.6);

    RenderLeft(44100);  // past the start
    const std::vector<double> x = RenderLeft(44100);
    const double carrier = Amplitude(x, 4410.0, 44100.0);
    const double lower = Amplitude(x, 3969.0, 44100.0);
    const double upper = Amplitude(x, 4851.0, 44100.0);
    // Also guards the ratios below: with silent output they would be 0 divided by 0.
    EXPECT_GT(carrier, 0.1);
    EXPECT_NEAR(lower / carrier, 0.3, 0.003);
    EXPECT_NEAR(upper / carrier, 0.3, 0.003);
    EXPECT_LT(Amplitude(x, 441.0, 44100.0), 0.001 * carrier);  // the modulating tone itself is gone
}

// A modulation index of 1.5 and a DC offset of 25 are refused with the range message; the dialog
// stays open and the generator keeps its values.
TEST_F(GeneratorToolsTest, OutOfRangeEntriesAreRefused)
{
    Panel();
    std::vector<std::string> messages;
    // Answers message boxes with OK for as long as this object lives and records their texts.
    // Without it the refusal would wait for a user.
    platform::ui::ScopedMessageBoxResponder responder(
        [&](const platform::ui::MessageBoxRequest& request)
        {
            messages.push_back(request.text);
            return wxID_OK;
        });
    bool stayedOpen = false;
    RunWithSteps([&] { Menu(CGeneratorDlg::kCmdAm); }, {On<CAmplitudeModulationDlg>(
                                                            [](CAmplitudeModulationDlg& d)
                                                            {
                                                                d.m_pIndex->ChangeValue("1.5");
                                                                testsupport::Press(d, wxID_OK);
                                                            }),
                                                        On<CAmplitudeModulationDlg>(
                                                            [&](CAmplitudeModulationDlg& d)
                                                            {
                                                                // This second step needs a dialog of the same type
                                                                // still open after OK was pressed, so reaching it
                                                                // shows that the entry was refused.
                                                                stayedOpen = true;
                                                                testsupport::Press(d, wxID_CANCEL);
                                                            })});
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(m_generator.m_settings.m_am_depth, 1.0);
    // Cleared so that the first dialog's result cannot satisfy the check on the second one.
    stayedOpen = false;
    RunWithSteps([&] { Menu(CGeneratorDlg::kCmdDcOffset); }, {On<CDcOffsetDlg>(
                                                                  [](CDcOffsetDlg& d)
                                                                  {
                                                                      d.m_pOffset->ChangeValue("25");
                                                                      testsupport::Press(d, wxID_OK);
                                                                  }),
                                                              On<CDcOffsetDlg>(
                                                                  [&](CDcOffsetDlg& d)
                                                                  {
                                                                      stayedOpen = true;
                                                                      // The lower limit itself is a permitted entry: this
                                                                      // OK closes the dialog and stores -20, and the
                                                                      // message list stays at two.
                                                                      d.m_pOffset->ChangeValue("-20");
                                                                      testsupport::Press(d, wxID_OK);
                                                                  })});
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(messages, (std::vector<std::string>{"Please enter a number between 0 and 1.",
                                                  "Please enter a number between -20 and 20."}));
    EXPECT_EQ(m_generator.m_settings.m_dc_offset, -20.0);
}

TEST_F(GeneratorToolsTest, FmAndBurstDialogsCarryTheirFields)
{
    Panel();
    RunWithSteps([&] { Menu(CGeneratorDlg::kCmdFm); }, {On<CFrequencyModulationDlg>(
                                                           [](CFrequencyModulationDlg& d)
                                                           {
                                                               // The dialog opens with the generator's current
                                                               // deviation, shown without decimals.
                                                               EXPECT_EQ(d.m_pShift->GetValue(), "1000");
                                                               d.m_pShift->ChangeValue("250");
                                                               d.m_pOn->SetValue(true);
                                                               testsupport::Press(d, wxID_OK);
                                                           })});
    EXPECT_EQ(m_generator.m_settings.m_fm_on, 1);
    EXPECT_EQ(m_generator.m_settings.m_fm_deviation, 250.0);

    // A reference, so the checks after the dialog read what it wrote back into the generator.
    CSigGen_settings& s = m_generator.m_settings;
    // A burst unit is stored as its index in kBurstUnits, so 1 is ms and 4 is hours. The order of
    // that list is therefore part of the settings' meaning.
    s.m_burst_on_unit = 1;
    s.m_burst_off_unit = 4;
    RunWithSteps([&] { Menu(CGeneratorDlg::kCmdBurst); },
                 {On<CBurstDlg>(
                     [](CBurstDlg& d)
                     {
                         // The stored units are selected; both lists hold the six units in order.
                         EXPECT_EQ(d.m_pOnUnit->GetStringSelection(), "ms");
                         EXPECT_EQ(d.m_pOffUnit->GetStringSelection(), "hours");
                         // Asserted before the entries are read, because asking a choice for an
                         // item beyond its count is not valid.
                         ASSERT_EQ(d.m_pOnUnit->GetCount(), 6u);
                         EXPECT_EQ(d.m_pOnUnit->GetString(0), "samples");
                         EXPECT_EQ(d.m_pOffUnit->GetString(5), "days");
                         d.m_pOnUnit->SetSelection(0);
                         d.m_pOffUnit->SetSelection(3);
                         d.m_pOnTime->ChangeValue("480");
                         d.m_pOffTime->ChangeValue("2");
                         d.m_pOffLevel->ChangeValue("0.1");
                         d.m_pOn->SetValue(true);
                         d.m_pModulate->SetValue(false);
                         testsupport::Press(d, wxID_OK);
                     })});
    EXPECT_EQ(s.m_burst_on_unit, 0);
    EXPECT_EQ(s.m_burst_off_unit, 3);
    EXPECT_EQ(s.m_burst_on_time, 480.0);
    EXPECT_EQ(s.m_burst_off_time, 2.0);
    EXPECT_EQ(s.m_burst_off_level, 0.1);
    EXPECT_EQ(s.m_burst_on, 1);
    // The Modulate check box is the one stored in m_burst_gate.
    EXPECT_EQ(s.m_burst_gate, 0);
    // The menu item carries a check mark that follows the new burst state once the dialog has
    // closed.
    EXPECT_TRUE(m_panel->GetMenuBar()->IsChecked(CGeneratorDlg::ToolkitId(CGeneratorDlg::kCmdBurst)));
}

// The distortion dialog reports every change at once: the panel switches distortion on and takes the
// drive of the slider position while the dialog is still open.
TEST_F(GeneratorToolsTest, DistortionAppliesWhileOpen)
{
    Panel();
    m_generator.m_settings.m_distortion_drive = 0.1;
    bool live = false;
    RunWithSteps([&] { Menu(CGeneratorDlg::kCmdDistortion); },
                 {On<CDistortionDlg>(
                      [](CDistortionDlg& d)
                      {
                          EXPECT_FALSE(d.m_pOn->GetValue());
                          EXPECT_EQ(d.m_pAmount->GetValue(), 21);
                          // SetValue moves the slider without an event, so the move a user would
                          // make is sent by hand, with the position in the event's integer.
                          d.m_pAmount->SetValue(40);
                          wxCommandEvent moved(wxEVT_SLIDER, d.m_pAmount->GetId());
                          moved.SetEventObject(d.m_pAmount);
                          moved.SetInt(40);
                          d.m_pAmount->ProcessWindowEvent(moved);
                          testsupport::Press(d, d.m_pOn->GetId());
                      }),
                  On<CDistortionDlg>(
                      [&](CDistortionDlg& d)
                      {
                          // Lets waiting events run, then reads the setting before OK is pressed.
                          // This separates the live update from whatever OK itself might store.
                          Pump(3);
                          live = m_generator.m_settings.m_distortion_on == 1;
                          testsupport::Press(d, wxID_OK);
                      })});
    EXPECT_TRUE(live);
    EXPECT_EQ(m_generator.m_settings.m_distortion_on, 1);
    // Position 40 gives (40 x 0.015)^2 = 0.6^2 = 0.36.
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_distortion_drive, 0.36);
}

// The floating frequency slider, opened by the panel's "Slider" button, moves the generator; the
// log switch puts the geometric mean of the range in the middle.
TEST_F(GeneratorToolsTest, FloatingFrequencySliderMovesTheGenerator)
{
    Panel();
    CSigGen_settings& s = m_generator.m_settings;
    s.m_freq_min = 100.0;
    s.m_freq_max = 2000.0;
    // The range was written straight into the settings, so the panel has to be told to take it
    // over before the slider is opened from it.
    m_panel->UpdateControls();
    // The button shares its id with the menu command. The search starts at the inner panel, where
    // the button sits.
    auto* button =
        Find<wxButton>(*m_panel->GetPanel(), CGeneratorDlg::ToolkitId(CGeneratorDlg::kCmdFrequencySlider));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetLabel(), "Slider");
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    CSliderDlg* slider = m_panel->GetFrequencySlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->IsShown());
    // (1000 - 100) / 1900 x 5000 = 2368.4, truncated to 2368.
    EXPECT_EQ(slider->m_pTrackBar->GetValue(), 2368);  // 1000 Hz on 100..2000

    slider->m_pTrackBar->SetValue(5000);
    wxCommandEvent moved(wxEVT_SLIDER, slider->m_pTrackBar->GetId());
    moved.SetEventObject(slider->m_pTrackBar);
    moved.SetInt(5000);
    slider->m_pTrackBar->ProcessWindowEvent(moved);
    EXPECT_DOUBLE_EQ(s.m_frequency, 2000.0);
    // The slider's title shows three decimals, the panel's edit field two, for the same frequency.
    EXPECT_EQ(slider->GetTitle(), "Frequency 2000.000Hz");
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(m_panel->GetPanel()->FindWindow(CGeneratorDlg::kIdFrequencyEdit))
                  ->GetValue(),
              "2000.00");

    testsupport::Press(*slider, CSliderDlg::kLogId);
    EXPECT_TRUE(slider->m_scale.log);
    slider->OnScroll(2500);
    // The tolerance leaves room for the message on the way to the generator, which cuts the value
    // to four decimals.
    EXPECT_NEAR(s.m_frequency, 447.2136, 1e-3);
    // The panel's own frequency changes move the floating slider without a message back.
    m_panel->OnToolMessage(CGeneratorDlg::kMsgFrequency, 10000000, 10000);
    // 10000000 / 10000 = 1000. On the log scale 1000 Hz lies between two positions, so an exact
    // 1000.0 means that the slider keeps the value it was given and does not work it out from the
    // track bar.
    EXPECT_EQ(slider->GetValue(), 1000.0);
    slider->SetSize(420, 110);
    testsupport::SavePicture(slider, "generator-frequency-slider.png");

    // "Coarse" starts the range at 0 Hz: the log scale starts at 1 Hz, no undefined position.
    testsupport::Press(*m_panel->GetPanel(), CGeneratorDlg::kIdCoarse);
    Menu(CGeneratorDlg::kCmdFrequencySlider);
    // The pointer taken earlier must still be good here: the command brings back the same slider
    // window, now with the new range.
    EXPECT_EQ(slider->m_scale.min, 0.0);
    EXPECT_GE(slider->m_pTrackBar->GetValue(), 0);
    EXPECT_LE(slider->m_pTrackBar->GetValue(), 5000);
    slider->OnScroll(0);
    EXPECT_DOUBLE_EQ(s.m_frequency, 1.0);
}

TEST_F(GeneratorToolsTest, VolumeAndBalanceSlidersInDecibels)
{
    Panel();
    CSigGen_settings& s = m_generator.m_settings;
    s.m_output_on = 0;
    Menu(CGeneratorDlg::kCmdVolumeSlider);
    CSliderDlg* volume = m_panel->GetVolumeSlider();
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->m_nMessage, CGeneratorDlg::kMsgVolume);
    EXPECT_EQ(volume->m_scale.min, s.m_volume_min_db);
    volume->ToggleLog();  // not allowed for decibels
    EXPECT_FALSE(volume->m_scale.log);
    // PositionFromValue truncates, so the next position lies above -20 dB by at most one step,
    // which the tolerance of the check below covers.
    volume->OnScroll(volume->m_scale.PositionFromValue(-20.0) + 1);
    // The slider works in decibels while m_level is a linear factor; -20 dB corresponds to 0.1.
    EXPECT_NEAR(20.0 * std::log10(s.m_level), -20.0, 0.05);
    EXPECT_EQ(volume->GetTitle().BeforeFirst(' '), "Volume");

    Menu(CGeneratorDlg::kCmdBalanceSlider);
    CSliderDlg* balance = m_panel->GetBalanceSlider();
    ASSERT_NE(balance, nullptr);
    balance->OnScroll(5000);
    EXPECT_NEAR(s.GetBalanceDb(), s.m_balance_max_db, 1e-6);
    EXPECT_EQ(balance->GetTitle(), wxString::Format("Balance %.3fdB", s.m_balance_max_db));
}

// The statistics window opened from the menu shows the generator's figures on the panel's timer.
TEST_F(GeneratorToolsTest, StatisticsWindowShowsTheGeneratorsFigures)
{
    Panel();
    m_generator.m_settings.m_frequency = 1000.0;
    m_generator.m_settings.m_output_on = 1;
    m_generator.m_settings.m_level = 0.5;
    m_generator.ApplySettings();
    Menu(CGeneratorDlg::kCmdStatistics);
    CSignalStatisticsDlg* statistics = m_panel->GetStatistics();
    ASSERT_NE(statistics, nullptr);
    RenderLeft(3 * 44100);
    // Called directly so that the test does not have to wait for the panel's timer.
    m_panel->UpdateStatistics();
    // A sine: crest factor sqrt(2), both channels alike; the lines show the generator's own figures.
    const double peak = m_generator.m_windowPeak;
    const double rms = m_generator.m_windowRms;
    // Rules out silence first, since the crest check divides by the RMS value.
    EXPECT_GT(rms, 0.1);
    EXPECT_NEAR(peak / rms, std::sqrt(2.0), 0.01);
    // The same peak and RMS stand in for both channels because the rendered sine is equal on left
    // and right.
    const auto expected = generator_tools::FormatStatistics(m_generator.m_windowCrest, peak, rms, peak, rms);
    EXPECT_EQ(statistics->GetText().peak1, expected.peak1);
    EXPECT_EQ(statistics->GetText().rms2, expected.rms2);
    EXPECT_EQ(statistics->GetText().crest, "Crest   1.41\tbalance  0.00dB");
    EXPECT_EQ(dynamic_cast<wxStaticText*>(statistics->FindWindow(282))->GetLabel(), wxString(expected.rms1));
    // Silence: "-NA-" everywhere.
    m_generator.m_windowPeak = 0.0;
    m_generator.m_windowRms = 0.0;
    m_panel->UpdateStatistics();
    EXPECT_EQ(statistics->GetText().rms1, "RMS  -NA-");
    EXPECT_EQ(statistics->GetText().crest.substr(0, 11), "Crest   -NA");
    // Puts the measured figures back so that the saved picture shows a window with values.
    m_generator.m_windowPeak = peak;
    m_generator.m_windowRms = rms;
    m_panel->UpdateStatistics();
    testsupport::SavePicture(statistics, "generator-statistics.png");
}

TEST_F(GeneratorToolsTest, PresetsSendTheirFrequency)
{
    Panel();
    Menu(CGeneratorDlg::kCmdFreqPresets);
    CFrequencyPresetsDlg* presets = m_panel->GetPresets();
    ASSERT_NE(presets, nullptr);
    std::vector<std::int64_t> sent;
    // A copy of the panel's own receiver. The replacement records each message and passes it on,
    // so the generator still follows. It refers to locals of this test, so it must not be called
    // after the test has ended.
    auto panelTarget = presets->m_target;
    presets->m_target = [&](int message, std::int64_t wParam, std::int64_t lParam)
    {
        sent = {message, wParam, lParam};
        panelTarget(message, wParam, lParam);
    };
    wxButton* button = presets->GetButton(12);
    EXPECT_EQ(button->GetId(), CFrequencyPresetsDlg::kFirstButtonId + 12);
    EXPECT_EQ(button->GetLabel(), "440.0");
    // Buttons run row by row with four to a row: 12 = 3 x 4 + 0.
    EXPECT_EQ(button->GetPosition(), wxPoint(10, 105));  // row 3, column 0
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    // The three parts are the message number, 440 x 10000 and the scale to divide by.
    EXPECT_EQ(sent, (std::vector<std::int64_t>{1369, 4400000, 10000}));
    EXPECT_DOUBLE_EQ(m_generator.m_settings.m_frequency, 440.0);

    // A double click lets the user change the preset.
    RunWithSteps([&] { presets->DoubleClick(27); }, {On<CSelectFrequencyDlg>(
                                                        [](CSelectFrequencyDlg& d)
                                                        {
                                                            EXPECT_EQ(d.m_pFrequency->GetValue(), "16000");
                                                            d.m_pFrequency->ChangeValue("12500");
                                                            testsupport::Press(d, wxID_OK);
                                                        })});
    EXPECT_EQ(presets->GetPreset(27), 12500.0);
    // The edited preset is stored as a number and the caption is rebuilt from it, with the usual
    // single decimal.
    EXPECT_EQ(presets->GetButton(27)->GetLabel(), "12500.0");
    testsupport::SavePicture(presets, "generator-frequency-presets.png");
}

TEST_F(GeneratorToolsTest, PictureOfThePanelWithItsTools)
{
    Panel();
    m_panel->SetTitle("ASIO Generator #1");
    m_panel->SetPosition({0, 0});
    // These three tools are not modal, so each command returns at once and the windows stay open
    // together.
    Menu(CGeneratorDlg::kCmdFrequencySlider);
    Menu(CGeneratorDlg::kCmdStatistics);
    Menu(CGeneratorDlg::kCmdFreqPresets);
    const wxRect frame = m_panel->GetScreenRect();
    m_panel->GetFrequencySlider()->SetPosition({0, frame.GetBottom() + 30});
    m_panel->GetStatistics()->SetPosition({frame.GetRight() + 10, 0});
    // The presets go below the statistics window, whose rectangle is read here, so that window
    // must already have been moved to its final place.
    m_panel->GetPresets()->SetPosition(
        {frame.GetRight() + 10, m_panel->GetStatistics()->GetScreenRect().GetBottom() + 30});
    // Lets the moved windows paint themselves. The capture takes what is on the screen, so without
    // this they could appear blank or in their old places.
    Pump();
    const wxImage picture = platform::ui::CaptureScreen(wxRect(0, 0, 1280, 1024));
    ASSERT_TRUE(picture.IsOk());
    EXPECT_TRUE(picture.SaveFile(std::string(TESSARIN_TEST_OUTPUT_DIR) + "/generator-panel-tools.png",
                                 wxBITMAP_TYPE_PNG));
}

}  // namespace
