// A parameter window as a person sets it up: Tessarin started on a desktop of its own with a sine
// from ALSA's file device, View > Add ParamView, a double-click on the new window and its set-up
// dialog filled by typing. A bar scale that is no number, or whose maximum is not above its
// minimum, is refused with a message naming the field, and the dialog stays open until the scale
// is one.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/DesktopSession.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;

constexpr const char* kMainTitle = "Halvek - ";
constexpr const char* kSetupTitle = "ParamViewer Settings";

class ParamViewDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    // The edit in the row of the set-up dialog's label.
    std::optional<DesktopControl> EditBeside(const std::string& label)
    {
        const auto caption = m_desktop.WaitControl(label, kSetupTitle);
        if (!caption)
            return std::nullopt;
        for (const DesktopControl& control : m_desktop.Controls())
            if (control.type == "wx:wxTextCtrl" && control.window.find(kSetupTitle) != std::string::npos &&
                control.y <= caption->CenterY() && caption->CenterY() < control.y + control.height)
                return control;
        return std::nullopt;
    }
    // Replaces the text of the edit beside the label by the typed text.
    void TypeInto(const std::string& label, const std::string& text)
    {
        const auto edit = EditBeside(label);
        ASSERT_TRUE(edit.has_value()) << "no edit beside " << label;
        m_desktop.Click(edit->CenterX(), edit->CenterY());
        m_desktop.Key("ctrl+a");
        m_desktop.Type(text);
        m_desktop.Settle(200ms);
    }
    // OK in the set-up dialog; then the message that refuses it, answered by OK. The dialog stays.
    void ExpectRefused(const std::string& message)
    {
        ASSERT_TRUE(m_desktop.ClickControl("OK", kSetupTitle));
        ASSERT_TRUE(testsupport::WaitText(m_desktop, message).has_value())
            << "no message \"" << message << "\"";
        ASSERT_TRUE(m_desktop.ClickControl("OK", "Halvek"));
        m_desktop.Settle(500ms);
        EXPECT_TRUE(m_desktop.WaitWindow(kSetupTitle, 2s).has_value()) << "the set-up closed after " << message;
    }
};

TEST_F(ParamViewDesktopTest, ABarScaleThatIsNoScaleIsRefusedByName)
{
    ASSERT_TRUE(testsupport::CaptureSine(m_alsa, m_home, {}));
    m_alsa.Apply();
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.ChooseMenu({"View", "Add ParamView"}, kMainTitle));
    std::optional<DesktopControl> window;
    DesktopSession::WaitUntil(
        [&]
        {
            for (const DesktopControl& control : m_desktop.Controls())
                if (control.type == "wx:CParamView")
                    window = control;
            return window.has_value();
        });
    ASSERT_TRUE(window.has_value()) << "no parameter window";
    m_desktop.DoubleClick(window->CenterX(), window->CenterY());
    ASSERT_TRUE(m_desktop.WaitFocusedWindow(kSetupTitle).has_value());

    TypeInto("Min", "abc");
    ASSERT_NO_FATAL_FAILURE(ExpectRefused("Min: please enter a number."));
    TypeInto("Min", "0");
    TypeInto("Max", "-5");
    ASSERT_NO_FATAL_FAILURE(ExpectRefused("Min must be below Max."));
    TypeInto("Max", "2");
    TypeInto("Threshold", "one");
    ASSERT_NO_FATAL_FAILURE(ExpectRefused("Threshold: please enter a number."));
    TypeInto("Threshold", "1");
    ASSERT_TRUE(m_desktop.ClickControl("OK", kSetupTitle));
    EXPECT_TRUE(m_desktop.WaitWindowGone(kSetupTitle));
}

}  // namespace
