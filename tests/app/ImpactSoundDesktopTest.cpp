// The impact-sound panel as a person uses it: Tessarin started on a desktop of its own measuring a
// sine from ALSA's file device, the panel opened through Presets > Impact sound, a sample loaded by
// its button, and the panel's commands clicked through the X server. A sample file the disk does not
// take (a folder stands in its place) is told to the user, not passed over in silence; a room's air
// no room has and a band's value that is no number are refused, naming the field.
#include "applications/ImpactSound.h"
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/FileBytes.h"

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
    // Writes sample 0 ("Kork") and loads it by its button.
    void LoadKork()
    {
        CMaterialSample kork;
        kork.m_strName = "Kork";
        std::filesystem::create_directories(Folder());
        ASSERT_TRUE(kork.SaveToIni(SampleFile().string(), ""));
        ASSERT_TRUE(Launch());
        ASSERT_NO_FATAL_FAILURE(OpenPanel());
        ASSERT_TRUE(m_desktop.ClickControl("Kork", kPanel));
        m_desktop.Settle(700ms);
        ASSERT_TRUE(testsupport::WaitText(m_desktop, "Probe:#0 ")) << "sample 0 is not loaded";
    }
    std::filesystem::path SampleFile() const { return Folder() / "Material_0.cfg"; }
    // Types the text into the edit beside the label of the window.
    void TypeBeside(const std::string& label, const std::string& window, const std::string& text)
    {
        const auto edit = testsupport::FieldBeside(m_desktop, label, window);
        ASSERT_TRUE(edit) << "no edit beside " << label;
        m_desktop.Click(edit->CenterX(), edit->CenterY());
        m_desktop.Key("ctrl+a");
        m_desktop.Type(text);
    }
    // Waits for the message, closes it with OK and waits until it has gone.
    void ExpectMessage(const std::string& text)
    {
        const auto message = testsupport::WaitText(m_desktop, text);
        ASSERT_TRUE(message) << "no message \"" << text << "\"";
        ASSERT_TRUE(m_desktop.ClickControl("OK", message->window));
        ASSERT_TRUE(testsupport::DesktopSession::WaitUntil([&] { return !Shows(text); }));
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
    // Sample 3's file cannot be replaced: a folder has its name.
    ASSERT_TRUE(std::filesystem::create_directories(Folder() / "Material_3.cfg"));
    ASSERT_NO_FATAL_FAILURE(LoadKork());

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

// Air no measurement room has (150 % humidity, -500 degC) is refused by Kalibrieren with the field's
// range, and the sample's file stays as it was; air a room has is then taken into the file. Any
// number was taken and written into the sample and its reports.
TEST_F(ImpactSoundDesktopTest, AirNoRoomHasIsRefusedWithTheFieldsRange)
{
    ASSERT_NO_FATAL_FAILURE(LoadKork());
    const std::string before = testsupport::ReadBytes(SampleFile());
    struct Entry
    {
        const char* temperature;
        const char* humidity;
        const char* message;
    };
    const Entry refused[] = {
        {"20", "150", "Luftfeuchtigkeit: please enter a number between 0 and 100."},
        {"20", "-1", "Luftfeuchtigkeit: please enter a number between 0 and 100."},
        {"-500", "40", "Temperatur: please enter a number between -20 and 50."},
        {"51", "40", "Temperatur: please enter a number between -20 and 50."},
    };
    for (const Entry& entry : refused)
    {
        SCOPED_TRACE(std::string(entry.temperature) + " degC, " + entry.humidity + " %");
        ASSERT_NO_FATAL_FAILURE(TypeBeside("Temperatur [°C]", kPanel, entry.temperature));
        ASSERT_NO_FATAL_FAILURE(TypeBeside("Luftfeuchtigkeit [%]", kPanel, entry.humidity));
        ASSERT_TRUE(m_desktop.ClickControl("Kalibrieren", kPanel));
        ASSERT_NO_FATAL_FAILURE(ExpectMessage(entry.message));
        EXPECT_EQ(testsupport::ReadBytes(SampleFile()), before) << "the sample's file changed";
    }

    ASSERT_NO_FATAL_FAILURE(TypeBeside("Temperatur [°C]", kPanel, "-5.5"));
    ASSERT_NO_FATAL_FAILURE(TypeBeside("Luftfeuchtigkeit [%]", kPanel, "95"));
    ASSERT_TRUE(m_desktop.ClickControl("Kalibrieren", kPanel));
    EXPECT_TRUE(testsupport::DesktopSession::WaitUntil(
        [&]
        {
            const std::string now = testsupport::ReadBytes(SampleFile());
            return now.find("Temperature=-5.500000") != std::string::npos &&
                   now.find("Humidity=95.000000") != std::string::npos;
        }))
        << testsupport::ReadBytes(SampleFile());
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// A band value of the Material dialog (Edit) that is no number is refused naming the band by its
// frequency, and the dialog stays; the message said "Delta L" of sixteen bands.
TEST_F(ImpactSoundDesktopTest, ABadBandValueOfTheMaterialDialogNamesItsBand)
{
    ASSERT_NO_FATAL_FAILURE(LoadKork());
    const std::string before = testsupport::ReadBytes(SampleFile());
    ASSERT_TRUE(m_desktop.ClickControl("Edit", kPanel));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("Material"));
    for (const char* band : {"500", "3150"})
    {
        SCOPED_TRACE(band);
        ASSERT_NO_FATAL_FAILURE(TypeBeside(band, "Material", "abc"));
        ASSERT_TRUE(m_desktop.ClickControl("OK", "Material"));
        ASSERT_NO_FATAL_FAILURE(
            ExpectMessage("Delta L at " + std::string(band) + " Hz: please enter a number."));
        ASSERT_TRUE(m_desktop.WaitWindow("Material", 1s)) << "the dialog closed";
        ASSERT_NO_FATAL_FAILURE(TypeBeside(band, "Material", "1.5"));
    }
    ASSERT_TRUE(m_desktop.ClickControl("Cancel", "Material"));
    ASSERT_TRUE(m_desktop.WaitWindowGone("Material"));
    EXPECT_EQ(testsupport::ReadBytes(SampleFile()), before) << "the sample's file changed";
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// Save and Bericht clicked on a loaded sample before any Start (the displays already show the live
// reduction) tell the user to start a measurement first and write nothing; both buttons did nothing
// at all, and a person went looking for a report that was never written.
TEST_F(ImpactSoundDesktopTest, SaveAndReportBeforeAStartSayThatAMeasurementIsStartedFirst)
{
    ASSERT_NO_FATAL_FAILURE(LoadKork());
    for (const char* button : {"Save", "Bericht"})
    {
        SCOPED_TRACE(button);
        ASSERT_TRUE(m_desktop.ClickControl(button, kPanel));
        ASSERT_NO_FATAL_FAILURE(ExpectMessage("Starten Sie zunächst eine Messung"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(Folder() / "0")) << "a measurement file was written";
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// Material C's button, then Edit: the Material dialog edits sample 2 and its file takes the new
// name. The number field stayed at 0, so Edit loaded sample 0 in its place and wrote sample 2's
// record with the new name as a new sample 0, leaving sample 2 as it was.
TEST_F(ImpactSoundDesktopTest, EditAfterASampleButtonEditsThatButtonsSample)
{
    CMaterialSample kork;
    kork.m_strName = "Kork";
    std::filesystem::create_directories(Folder());
    ASSERT_TRUE(kork.SaveToIni((Folder() / "Material_2.cfg").string(), ""));
    ASSERT_TRUE(Launch());
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    ASSERT_TRUE(m_desktop.ClickControl("Kork", kPanel));
    ASSERT_TRUE(testsupport::WaitText(m_desktop, "Probe:#2 ")) << "sample 2 is not loaded";

    ASSERT_TRUE(m_desktop.ClickControl("Edit", kPanel));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("Material"));
    ASSERT_NO_FATAL_FAILURE(TypeBeside("Name", "Material", "Kork neu"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", "Material"));
    // The default band reductions weigh 18 dB, the sample's entered value is 0 dB.
    ASSERT_NO_FATAL_FAILURE(ExpectMessage("Der berechnete Wert für Delta Lw beträgt 18dB"));
    EXPECT_TRUE(testsupport::DesktopSession::WaitUntil(
        [&]
        {
            return testsupport::ReadBytes(Folder() / "Material_2.cfg").find("Name=Kork neu\n") !=
                   std::string::npos;
        }))
        << testsupport::ReadBytes(Folder() / "Material_2.cfg");
    EXPECT_FALSE(std::filesystem::exists(Folder() / "Material_0.cfg")) << "another sample was written";
    EXPECT_TRUE(testsupport::WaitText(m_desktop, "Probe:#2 unbekannt Kork neu"));
    EXPECT_TRUE(m_desktop.WaitControl("Kork neu", kPanel)) << "button C keeps its old name";
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

}  // namespace
