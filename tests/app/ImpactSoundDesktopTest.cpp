// The impact-sound panel as a person uses it: Tessarin started on a desktop of its own measuring a
// sine from ALSA's file device, the panel opened through Presets > Impact sound, a sample loaded by
// its button, and the panel's commands clicked through the X server. A sample file the disk does not
// take (a folder stands in its place) is told to the user, not passed over in silence.
#include "applications/ImpactSound.h"
#include "tests/app/TessarinDesktopFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;

constexpr const char* kMainTitle = "Halvek - ";
constexpr const char* kPanel = "Trittschallmessung";

class ImpactSoundDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    // The preset's windows measure a sine 20 dB below full scale.
    void SetUp() override { SetUpWithSine({.seconds = 240, .peak = 3276.8}); }
    // The impact-sound data folder below the documents folder of the program's home.
    std::filesystem::path Folder() const
    {
        const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
        return std::filesystem::path(documents ? documents : "") / "Messungen" / "Trittschall";
    }
    // Presets > Impact sound; the preset that the panel's Reset runs by itself asks for a calibration,
    // which is cancelled.
    void OpenPanel()
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"Presets", "Impact sound"}, kMainTitle));
        ASSERT_TRUE(m_desktop.WaitWindow(kPanel));
        const auto calibration = m_desktop.WaitWindow("Calibration", 30s);
        ASSERT_TRUE(calibration) << "the panel's Reset did not run";
        ASSERT_TRUE(m_desktop.ClickControl("Cancel", calibration->title));
        ASSERT_TRUE(m_desktop.WaitWindowGone(calibration->title));
        m_desktop.Settle(1000ms);
    }
    // Types the number into the panel's "Probe #" field.
    void TypeSampleNumber(const std::string& number)
    {
        const auto label = m_desktop.WaitControl("Probe #", kPanel);
        ASSERT_TRUE(label);
        std::optional<DesktopControl> edit;
        for (const DesktopControl& control : m_desktop.Controls())
            if (control.window == kPanel && control.type == "wx:wxTextCtrl" &&
                std::abs(control.CenterY() - label->CenterY()) < label->height &&
                (!edit || control.x < edit->x))
                edit = control;
        ASSERT_TRUE(edit) << "no edit beside the sample number's label";
        m_desktop.Click(edit->CenterX(), edit->CenterY());
        m_desktop.Key("ctrl+a");
        m_desktop.Type(number);
    }
    // Waits for the message that names the file as not written and closes it with OK.
    void ExpectNotWritten(const std::filesystem::path& file)
    {
        const std::string told = "The file " + file.string() + " could not be written.";
        const auto message = testsupport::WaitText(m_desktop, told);
        ASSERT_TRUE(message) << "nothing told about " << file;
        ASSERT_TRUE(m_desktop.ClickControl("OK", message->window));
        m_desktop.Settle(500ms);
    }
};

// Calibrate and Save As onto a sample whose file the disk refuses: each says that the file could not
// be written, and the refused place is left as it was.
TEST_F(ImpactSoundDesktopTest, ASampleFileTheDiskRefusesIsTold)
{
    CMaterialSample kork;
    kork.m_strName = "Kork";
    std::filesystem::create_directories(Folder());
    ASSERT_TRUE(kork.SaveToIni((Folder() / "Material_0.cfg").string(), ""));
    // Sample 3's file cannot be replaced: a folder has its name.
    ASSERT_TRUE(std::filesystem::create_directories(Folder() / "Material_3.cfg"));

    ASSERT_TRUE(Launch());
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    ASSERT_TRUE(m_desktop.ClickControl("Kork", kPanel));
    m_desktop.Settle(700ms);
    ASSERT_TRUE(testsupport::WaitText(m_desktop, "Probe:#0 ")) << "sample 0 is not loaded";

    // The loaded sample's file goes; a folder takes its place.
    std::filesystem::remove(Folder() / "Material_0.cfg");
    ASSERT_TRUE(std::filesystem::create_directories(Folder() / "Material_0.cfg"));
    ASSERT_TRUE(m_desktop.ClickControl("Kalibrieren", kPanel));
    ASSERT_NO_FATAL_FAILURE(ExpectNotWritten(Folder() / "Material_0.cfg"));
    EXPECT_TRUE(std::filesystem::is_directory(Folder() / "Material_0.cfg"));

    // Save As onto sample 3: it seems to exist, "No" to giving up, and its file cannot be written.
    ASSERT_NO_FATAL_FAILURE(TypeSampleNumber("3"));
    ASSERT_TRUE(m_desktop.ClickControl("Save As...", kPanel));
    const auto question = testsupport::WaitText(m_desktop, "Probe #3 existiert bereits.");
    ASSERT_TRUE(question);
    ASSERT_TRUE(m_desktop.ClickControl("No", question->window));
    ASSERT_NO_FATAL_FAILURE(ExpectNotWritten(Folder() / "Material_3.cfg"));
    EXPECT_TRUE(std::filesystem::is_directory(Folder() / "Material_3.cfg"));
    EXPECT_TRUE(m_desktop.Screenshot(Picture("impact-sound-refused.png")));
}

}  // namespace
