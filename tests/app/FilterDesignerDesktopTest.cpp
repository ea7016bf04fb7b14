// The filter designer of the DSP menu as a person meets it: Tessarin measuring a 1 kHz sine from
// ALSA's file device on a desktop of its own, "DSP > Filter #1" chosen, the fields typed and OK
// clicked through the X server. Values that make no filter are refused with a box that says why,
// and the designer stays open on them; so does the hum filter's dialog.
#include "dsp/DesignedFilter.h"
#include "tests/app/TessarinDesktopFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;

constexpr const char* kDesigner = "Filter Designer";

class FilterDesignerDesktopTest : public testsupport::SineDesktopFixture
{
protected:
    // Clicks into the field, selects what it holds and types the text over it (an empty text clears it).
    void Type(const std::string& label, const std::string& text, const std::string& window = kDesigner)
    {
        const auto field = testsupport::FieldBeside(m_desktop, label, window);
        if (!field)
        {
            std::string shown;
            for (const DesktopControl& control : m_desktop.Controls())
                if (control.window == window)
                    shown += control.type + " '" + control.name + "' " + std::to_string(control.y) + "\n";
            FAIL() << "no field beside " << label << "; the window shows\n" << shown;
        }
        m_desktop.Click(field->CenterX(), field->CenterY());
        m_desktop.Key("ctrl+a");
        if (text.empty())
            m_desktop.Key("BackSpace");
        else
            m_desktop.Type(text);
        m_desktop.Settle(200ms);
    }
};

TEST_F(FilterDesignerDesktopTest, ValuesThatMakeNoFilterAreRefusedWithTheirReasonAndTheDesignerStaysOpen)
{
    ASSERT_TRUE(Launch().has_value());
    ASSERT_TRUE(m_desktop.ChooseMenu({"DSP", "Filter #1"}, "Halvek"));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow(kDesigner).has_value());
    ASSERT_TRUE(m_desktop.ClickControl("Enable", kDesigner));

    // The program opens its input at 44100 Hz.
    const std::string unusable = UnusableDesignMessage(44100.0);
    struct Case
    {
        const char* what;
        const char* lower;
        const char* upper;
        const char* ripple;
        std::string message;
    };
    const Case cases[] = {
        {"empty upper frequency", "0", "", "0.5", "Upper Frequency: please enter a number between 0 and"},
        {"empty ripple", "0", "2000", "", "Passband Ripple: please enter a number between 0 and 100"},
        {"lower frequency above the upper one", "1000", "100", "0.5", unusable},
        {"high-pass above half the rate", "30000", "1000000000", "0.5", unusable},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Type("Lower Frequency [Hz]", c.lower));
        ASSERT_NO_FATAL_FAILURE(Type("Upper Frequency [Hz]", c.upper));
        ASSERT_NO_FATAL_FAILURE(Type("Passband Ripple [dB]", c.ripple));
        ASSERT_TRUE(m_desktop.ClickControl("OK", kDesigner));
        EXPECT_TRUE(testsupport::WaitText(m_desktop, c.message).has_value()) << m_desktop.ProgramOutput();
        // The box is answered; the designer is still there with the values typed.
        m_desktop.Key("Return");
        EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !Shows(c.message); }));
        EXPECT_TRUE(m_desktop.WaitControl("Refresh", kDesigner, 2000ms).has_value());
    }

    // A high-pass below half the rate is taken: the designer closes.
    ASSERT_NO_FATAL_FAILURE(Type("Lower Frequency [Hz]", "1000"));
    ASSERT_NO_FATAL_FAILURE(Type("Upper Frequency [Hz]", "1000000000"));
    ASSERT_NO_FATAL_FAILURE(Type("Passband Ripple [dB]", "0.5"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", kDesigner));
    EXPECT_TRUE(m_desktop.WaitWindowGone(kDesigner));
    EXPECT_FALSE(Shows(unusable));
}

// A high-pass at 30 kHz made while measuring at 96 kHz, and the rate then set to 44.1 kHz, where
// no such filter exists: one box says which filter and why, the filter is left out at that rate,
// and back at 96 kHz it filters again with the values the user gave it. (It ran as no filter at
// 44.1 kHz without a word, and nothing said so.)
TEST_F(FilterDesignerDesktopTest, AFreeFilterTheNewRateCannotCarryIsNamedOnceAndFiltersAgainAtItsRate)
{
    constexpr const char* kReadout = "Measurement V:1 Ch#1";
    const std::string told = "Filter #1 of the DSP menu cannot be designed at the sample rate of 44100 Hz";
    // The tone's peak in the first readout, in dB; NaN while it reads no number.
    const auto peakDb = [&]
    {
        double value = std::nan("");
        std::sscanf(ReadoutValue(kReadout, "Peak", "Value").c_str(), "%lf", &value);
        return value;
    };
    const auto waitPeak = [&](auto holds)
    { return DesktopSession::WaitUntil([&] { return holds(peakDb()); }); };

    ASSERT_TRUE(Launch().has_value());
    ASSERT_TRUE(ChooseSampleRate(96000));
    // The 1 kHz sine of the capture file plays at 96/44.1 times its frequency, about -6 dB.
    ASSERT_TRUE(waitPeak([](double db) { return db > -20.0; })) << ReadoutValue(kReadout, "Peak", "Value");
    const double tone = peakDb();

    ASSERT_TRUE(m_desktop.ChooseMenu({"DSP", "Filter #1"}, "Halvek"));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow(kDesigner).has_value());
    ASSERT_TRUE(m_desktop.ClickControl("Enable", kDesigner));
    ASSERT_NO_FATAL_FAILURE(Type("Lower Frequency [Hz]", "30000"));
    ASSERT_NO_FATAL_FAILURE(Type("Upper Frequency [Hz]", "1000000000"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", kDesigner));
    ASSERT_TRUE(m_desktop.WaitWindowGone(kDesigner));
    // The high-pass takes the tone away.
    EXPECT_TRUE(waitPeak([&](double db) { return db < tone - 40.0; }))
        << ReadoutValue(kReadout, "Peak", "Value");
    EXPECT_FALSE(Shows("cannot be designed"));

    ASSERT_TRUE(ChooseSampleRate(44100));
    ASSERT_TRUE(testsupport::WaitText(m_desktop, told).has_value())
        << "no word of the filter that 44.1 kHz cannot carry\n"
        << m_desktop.ProgramOutput();
    const auto box = testsupport::WaitText(m_desktop, told);
    ASSERT_TRUE(box.has_value());
    const std::string text = box->name;
    EXPECT_NE(text.find("half the sample rate (22050 Hz)"), std::string::npos) << text;
    EXPECT_NE(text.find("lower frequency 30000 Hz"), std::string::npos) << text;
    // The box lies above the program's windows, where a person sees it.
    const std::vector<testsupport::DesktopWindow> stacking = m_desktop.Stacking();
    ASSERT_FALSE(stacking.empty());
    EXPECT_EQ(stacking.back().title, box->window);
    m_desktop.Key("Return");
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !Shows(told); }));
    // One box, not one for each channel or each restart of the input.
    m_desktop.Settle(3000ms);
    EXPECT_FALSE(Shows("cannot be designed"));
    // At 44.1 kHz the tone passes.
    EXPECT_TRUE(waitPeak([&](double db) { return std::fabs(db - tone) < 1.0; }))
        << ReadoutValue(kReadout, "Peak", "Value");

    // Back at 96 kHz the filter, kept as it was set, takes the tone away again without a word.
    ASSERT_TRUE(ChooseSampleRate(96000));
    EXPECT_TRUE(waitPeak([&](double db) { return db < tone - 40.0; }))
        << ReadoutValue(kReadout, "Peak", "Value");
    EXPECT_FALSE(Shows("cannot be designed"));
}

// A hum filter switched on with a base frequency that puts no line below its maximum frequency and
// half the rate is refused saying so, and the dialog stays; values that suppress lines are taken.
// Such a filter was switched on and suppressed nothing without a word.
TEST_F(FilterDesignerDesktopTest, AHumFilterThatSuppressesNoLineIsRefused)
{
    constexpr const char* kHum = "Hum Filter";
    ASSERT_TRUE(Launch().has_value());
    ASSERT_TRUE(m_desktop.ChooseMenu({"DSP", "Hum"}, "Halvek"));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow(kHum).has_value());
    ASSERT_TRUE(m_desktop.ClickControl("Enable Hum Filter", kHum));

    // The program opens its input at 44100 Hz.
    const std::string refusal =
        "The base frequency must lie above 0 Hz, at or below the maximum frequency and "
        "below half the sample rate (22050 Hz)";
    struct Case
    {
        const char* what;
        const char* base;
        const char* maximum;
    };
    const Case cases[] = {
        {"base 0", "0", "800"},
        {"base above the maximum frequency", "1000", "800"},
        {"base above half the rate", "30000", "1000000"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Type("base frequency [Hz]", c.base, kHum));
        ASSERT_NO_FATAL_FAILURE(Type("maximum frequency [Hz]", c.maximum, kHum));
        ASSERT_TRUE(m_desktop.ClickControl("OK", kHum));
        ASSERT_TRUE(testsupport::WaitText(m_desktop, refusal).has_value())
            << "no refusal; the dialog " << (m_desktop.WaitWindowGone(kHum, 1s) ? "closed" : "stays");
        m_desktop.Key("Return");
        EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !Shows(refusal); }));
        EXPECT_TRUE(m_desktop.WaitControl("Enable Hum Filter", kHum, 2000ms).has_value())
            << "the dialog closed";
    }

    // Lines at 50 Hz and its multiples up to 800 Hz are taken.
    ASSERT_NO_FATAL_FAILURE(Type("base frequency [Hz]", "50", kHum));
    ASSERT_NO_FATAL_FAILURE(Type("maximum frequency [Hz]", "800", kHum));
    ASSERT_TRUE(m_desktop.ClickControl("OK", kHum));
    EXPECT_TRUE(m_desktop.WaitWindowGone(kHum));
    EXPECT_FALSE(Shows(refusal));
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

}  // namespace
