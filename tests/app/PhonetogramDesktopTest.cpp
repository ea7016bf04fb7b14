// The phonetogram's settings as a person meets them: Plug-Ins > Phontetogram > Einstellungen... on a
// desktop of the test's own, values typed into the dialog's fields and OK clicked.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/DesktopSession.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{

using namespace std::chrono_literals;

constexpr const char* kDialog = "Phonetogram";

class PhonetogramDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    void Type(const std::string& label, const std::string& text)
    {
        const auto field = testsupport::FieldBeside(m_desktop, label, kDialog);
        ASSERT_TRUE(field.has_value()) << "no field beside " << label;
        m_desktop.Click(field->CenterX(), field->CenterY());
        m_desktop.Key("ctrl+a");
        m_desktop.Type(text);
        m_desktop.Settle(200ms);
    }
    void OpenSettings()
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Phontetogram", "Einstellungen..."}, "Halvek"));
        ASSERT_TRUE(m_desktop.WaitFocusedWindow(kDialog).has_value());
        m_desktop.Settle(300ms);
    }
};

// A lower frequency at or above the upper search frequency, or at or above the filter's upper
// frequency, leaves no band to find a pitch in, and one below the lowest pitch an analysed block can
// hold skips every block: OK says which and the dialog stays open.
TEST_F(PhonetogramDesktopTest, ALowerFrequencyAboveTheSearchOrFilterBandIsRefusedAndTheDialogStays)
{
    ASSERT_TRUE(Launch().has_value());
    struct Case
    {
        const char* field;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"Lower frequency [Hz] (20Hz-80Hz)", "700", "Lower frequency must be below Upper search frequency."},
        {"Upper search frequency [Hz] (400Hz-1000Hz)", "60",
         "Lower frequency must be below Upper search frequency."},
        {"Upper filter frequency [Hz] (1000Hz-6000Hz)", "50",
         "Lower frequency must be below Upper filter frequency."},
        // Blocks of 4096 samples at 44.1 kHz hold no pitch below 2 x 44100 / 4096 = 21.53 Hz.
        {"Lower frequency [Hz] (20Hz-80Hz)", "20",
         "Lower frequency must be at least 21.6 Hz at a sample rate of 44100 Hz: the analysis finds no lower "
         "pitch."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        ASSERT_NO_FATAL_FAILURE(OpenSettings());
        ASSERT_NO_FATAL_FAILURE(Type(c.field, c.value));
        ASSERT_TRUE(m_desktop.ClickControl("OK", kDialog));
        const auto message = testsupport::WaitText(m_desktop, c.message);
        ASSERT_TRUE(message.has_value()) << "OK took a band without room for a pitch, without a word";
        ASSERT_TRUE(m_desktop.ClickControl("OK", message->window));
        m_desktop.Settle(500ms);
        EXPECT_TRUE(m_desktop.WaitWindow(kDialog, 2s).has_value()) << "the dialog closed on a refused value";
        ASSERT_TRUE(m_desktop.ClickControl("Cancel", kDialog));
        ASSERT_TRUE(m_desktop.WaitWindowGone(kDialog));
    }
    // The values shown at the start are still taken as they are.
    ASSERT_NO_FATAL_FAILURE(OpenSettings());
    ASSERT_TRUE(m_desktop.ClickControl("OK", kDialog));
    EXPECT_TRUE(m_desktop.WaitWindowGone(kDialog)) << "the unchanged settings were refused";
    EXPECT_TRUE(m_desktop.Running());
}

}  // namespace
