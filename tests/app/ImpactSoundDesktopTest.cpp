// The impact-sound panel as a person uses it: Tessarin started on a desktop of its own measuring a
// sine from ALSA's file device, the panel opened through Presets > Impact sound, a sample loaded by
// its button, and the panel's commands clicked through the X server. A sample file the disk does not
// take (a folder stands in its place) is told to the user, not passed over in silence; a room's air
// no room has and a band's value that is no number are refused, naming the field.
#include "applications/ImpactSound.h"
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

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
    // Writes the samples 0, 1, ... with these names.
    void WriteSamples(std::initializer_list<const char*> names)
    {
        std::filesystem::create_directories(Folder());
        int n = 0;
        for (const char* name : names)
        {
            CMaterialSample sample;
            sample.m_strName = name;
            ASSERT_TRUE(
                sample.SaveToIni((Folder() / ("Material_" + std::to_string(n++) + ".cfg")).string(), ""));
        }
    }
    // Writes sample 0 ("Kork") and loads it by its button.
    void LoadKork()
    {
        ASSERT_NO_FATAL_FAILURE(WriteSamples({"Kork"}));
        ASSERT_TRUE(Launch());
        ASSERT_NO_FATAL_FAILURE(OpenPanel());
        ASSERT_TRUE(m_desktop.ClickControl("Kork", kPanel));
        m_desktop.Settle(700ms);
        ASSERT_TRUE(testsupport::WaitText(m_desktop, "Probe:#0 ")) << "sample 0 is not loaded";
    }
    std::filesystem::path SampleFile() const { return Folder() / "Material_0.cfg"; }
    // A wave file's header and half a second of the recorded channel (16 bits at 44.1 kHz).
    static constexpr std::uintmax_t kHalfSecond = 44 + 44100;
    // Waits until the recording of a Start holds half a second.
    void WaitRecorded()
    {
        const std::filesystem::path recording = Folder().parent_path() / "Temp" / "Trittschall_temp.wav";
        ASSERT_TRUE(testsupport::DesktopSession::WaitUntil(
            [&]
            {
                std::error_code error;
                const std::uintmax_t size = std::filesystem::file_size(recording, error);
                return !error && size > kHalfSecond;
            }))
            << recording << " does not grow";
    }
    // The files of a measurement folder of the impact-sound folder, by name.
    std::vector<std::string> FilesIn(const std::string& folder) const
    {
        return testsupport::FileNamesIn(Folder() / folder);
    }
    // The value of the key in the section of an INI file's text; nothing when it is not there.
    static std::optional<double> IniValue(const std::string& text, const std::string& section,
                                          const std::string& key)
    {
        const std::size_t start = text.find("[" + section + "]\n");
        if (start == std::string::npos)
            return std::nullopt;
        const std::size_t end = text.find("\n[", start + 1);
        const std::size_t at = text.find("\n" + key + "=", start);
        if (at == std::string::npos || (end != std::string::npos && at > end))
            return std::nullopt;
        return std::strtod(text.c_str() + at + key.size() + 2, nullptr);
    }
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
    // Plug-Ins > RTA > 1/3 octave RTA, then the panel's button clicked until the file's level `key`
    // of the 1 kHz band reads the sine's: the levels settle on it after the switch, and a person
    // clicks again once the display has settled. The file's text then.
    std::string TakeTheSineOnThirdOctaves(const std::string& button, const std::filesystem::path& file,
                                          const std::string& key)
    {
        EXPECT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "RTA", "1\u22153 octave RTA"}, kMainTitle));
        std::string text;
        EXPECT_TRUE(testsupport::DesktopSession::WaitUntil(
            [&]
            {
                if (!m_desktop.ClickControl(button, kPanel))
                    return false;
                m_desktop.Settle(500ms);
                text = testsupport::ReadBytes(file);
                const std::optional<double> level = IniValue(text, ".Band_10", key);
                return level && std::abs(*level + 23.0) < 0.5;
            },
            30s))
            << text;
        return text;
    }
    // The levels `key` of the sixteen bands: the sine's -23 dB at 1 kHz; the other bands see it on
    // their filters' skirts, the neighbours of the 1 kHz band 20 dB below it, the rest 30 dB.
    static void ExpectTheSinesLevels(const std::string& text, const std::string& key)
    {
        for (int band = 0; band < kImpactBands; ++band)
        {
            const std::string section = ".Band_" + std::to_string(band);
            const std::optional<double> level = IniValue(text, section, key);
            ASSERT_TRUE(level) << section;
            if (band == 10)
                EXPECT_NEAR(*level, -23.0, 0.5) << section;
            else
                EXPECT_LT(*level, band == 9 || band == 11 ? -43.0 : -53.0) << section;
        }
    }
    // Waits for the message that names the file as not written, in the session's English with the
    // system's reason (a folder stands in the file's place), and closes it with OK.
    void ExpectNotWritten(const std::filesystem::path& file)
    {
        const std::string told =
            "The file " + file.string() + " could not be written (" + std::strerror(EISDIR) + ").";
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
        ASSERT_NO_FATAL_FAILURE(ExpectMessage("Start a measurement first"));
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
        [&] {
            return testsupport::ReadBytes(Folder() / "Material_2.cfg").find("Name=Kork neu\n") !=
                   std::string::npos;
        }))
        << testsupport::ReadBytes(Folder() / "Material_2.cfg");
    EXPECT_FALSE(std::filesystem::exists(Folder() / "Material_0.cfg")) << "another sample was written";
    EXPECT_TRUE(testsupport::WaitText(m_desktop, "Probe:#2 unbekannt Kork neu"));
    EXPECT_TRUE(m_desktop.WaitControl("Kork neu", kPanel)) << "button C keeps its old name";
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// With no sample loaded, Kalibrieren, Save and Bericht each ask for a sample to be loaded first and
// write nothing; all three did nothing at all, and only the status line hinted why.
TEST_F(ImpactSoundDesktopTest, CommandsWithoutASampleAskForOne)
{
    ASSERT_TRUE(Launch());
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    ASSERT_TRUE(testsupport::WaitText(m_desktop, "Keine Referenzdatei geladen."));
    for (const char* button : {"Kalibrieren", "Save", "Bericht"})
    {
        SCOPED_TRACE(button);
        ASSERT_TRUE(m_desktop.ClickControl(button, kPanel));
        ASSERT_NO_FATAL_FAILURE(ExpectMessage("Laden Sie zunächst eine Materialprobe"));
    }
    for (int n = 0; n < 6; ++n)
    {
        EXPECT_TRUE(FilesIn(std::to_string(n)).empty()) << "a measurement file was written for sample " << n;
        EXPECT_FALSE(std::filesystem::exists(Folder() / ("Material_" + std::to_string(n) + ".cfg")));
    }
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// Kalibrieren while the analysis gives octave bands (Plug-Ins > RTA > Octave RTA) says that the
// third-octave levels are missing and leaves the sample's calibration as it was; it stored the
// levels of the earlier third-octave run as the reference, and every later ΔLw was corrected with
// them. Back on third-octave bands, Kalibrieren takes the sine's levels: -23 dB at 1 kHz, the other
// bands far below.
TEST_F(ImpactSoundDesktopTest, CalibrationWithoutTheThirdOctaveLevelsIsRefusedAndKeepsTheOldOne)
{
    ASSERT_NO_FATAL_FAILURE(LoadKork());
    const std::string before = testsupport::ReadBytes(SampleFile());
    // The command sets the analysis up anew before the program takes the next click.
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "RTA", "Octave RTA"}, kMainTitle));
    ASSERT_TRUE(m_desktop.ClickControl("Kalibrieren", kPanel));
    ASSERT_NO_FATAL_FAILURE(
        ExpectMessage("The analysis gives 0 of the 16 third-octave levels from 100 Hz to 3150 Hz. "
                      "The calibration is left as it was."));
    EXPECT_EQ(testsupport::ReadBytes(SampleFile()), before) << "the calibration changed";

    const std::string calibrated = TakeTheSineOnThirdOctaves("Kalibrieren", SampleFile(), "RMS Ref");
    EXPECT_FALSE(Shows("The calibration is left as it was."));
    ASSERT_NO_FATAL_FAILURE(ExpectTheSinesLevels(calibrated, "RMS Ref"));
    for (int band = 0; band < kImpactBands; ++band)
    {
        const std::string section = ".Band_" + std::to_string(band);
        EXPECT_EQ(IniValue(calibrated, section, "RMS"), IniValue(calibrated, section, "RMS Ref")) << section;
    }
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// A Start with Kork (sample 0), then Filz (sample 1) by its button: Save and Bericht say that the
// measurement was started with sample 0 and ask for a new Start, and write nothing; Filz's record was
// filed in sample 0's folder as Kork's measurement. Kork again: Save files the record and the sound
// under the Start. Filz with a Start of its own saves into sample 1's folder.
TEST_F(ImpactSoundDesktopTest, SaveAfterSwitchingTheSampleAsksForANewStart)
{
    ASSERT_NO_FATAL_FAILURE(WriteSamples({"Kork", "Filz"}));
    ASSERT_TRUE(Launch());
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    ASSERT_TRUE(m_desktop.ClickControl("Kork", kPanel));
    ASSERT_TRUE(testsupport::WaitText(m_desktop, "Probe:#0 ")) << "sample 0 is not loaded";
    ASSERT_TRUE(m_desktop.ClickControl("Start", kPanel));
    ASSERT_NO_FATAL_FAILURE(WaitRecorded());

    ASSERT_TRUE(m_desktop.ClickControl("Filz", kPanel));
    ASSERT_TRUE(testsupport::WaitText(m_desktop, "Probe:#1 ")) << "sample 1 is not loaded";
    for (const char* button : {"Save", "Bericht"})
    {
        SCOPED_TRACE(button);
        ASSERT_TRUE(m_desktop.ClickControl(button, kPanel));
        ASSERT_NO_FATAL_FAILURE(ExpectMessage("The measurement was started with sample #0."));
        EXPECT_TRUE(FilesIn("0").empty()) << FilesIn("0").front();
        EXPECT_TRUE(FilesIn("1").empty()) << FilesIn("1").front();
    }

    ASSERT_TRUE(m_desktop.ClickControl("Kork", kPanel));
    ASSERT_TRUE(testsupport::WaitText(m_desktop, "Probe:#0 ")) << "sample 0 is not loaded";
    ASSERT_TRUE(m_desktop.ClickControl("Save", kPanel));
    ASSERT_TRUE(testsupport::DesktopSession::WaitUntil([&] { return FilesIn("0").size() == 2; }));
    const std::vector<std::string> saved = FilesIn("0");
    const std::string stamp = std::filesystem::path(saved[0]).stem().string();
    EXPECT_EQ(saved, (std::vector<std::string>{stamp + ".trt", stamp + ".wav"}));
    EXPECT_NE(testsupport::ReadBytes(Folder() / "0" / (stamp + ".trt")).find("\nName=Kork\n"),
              std::string::npos);
    // The recording went on until the Save.
    EXPECT_GT(std::filesystem::file_size(Folder() / "0" / (stamp + ".wav")), kHalfSecond);

    ASSERT_TRUE(m_desktop.ClickControl("Filz", kPanel));
    ASSERT_TRUE(testsupport::WaitText(m_desktop, "Probe:#1 ")) << "sample 1 is not loaded";
    ASSERT_TRUE(m_desktop.ClickControl("Start", kPanel));
    ASSERT_NO_FATAL_FAILURE(WaitRecorded());
    ASSERT_TRUE(m_desktop.ClickControl("Save", kPanel));
    ASSERT_TRUE(testsupport::DesktopSession::WaitUntil([&] { return FilesIn("1").size() == 2; }));
    const std::string filz = testsupport::ReadBytes(Folder() / "1" / FilesIn("1")[0]);
    EXPECT_NE(filz.find("\nName=Filz\n"), std::string::npos) << filz;
    EXPECT_EQ(FilesIn("0"), saved) << "sample 0's measurement changed";
    EXPECT_FALSE(Shows("Die Messung wurde mit Probe"));
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// A measurement started on third-octave bands, then Plug-Ins > RTA > Octave RTA: Save and Bericht
// say that the analysis gives none of the sixteen third-octave levels and write nothing; the record
// saved before stays as it was. Save wrote the record with the levels of the earlier bands (or the
// sample file's) as if measured. Back on third-octave bands Save takes the sine's levels. A record
// or report whose place a folder takes is told in the session's language with the system's reason.
TEST_F(ImpactSoundDesktopTest, SaveWithoutTheThirdOctaveLevelsIsRefusedAndKeepsTheSavedRecord)
{
    ASSERT_NO_FATAL_FAILURE(LoadKork());
    ASSERT_TRUE(m_desktop.ClickControl("Start", kPanel));
    ASSERT_NO_FATAL_FAILURE(WaitRecorded());
    ASSERT_TRUE(m_desktop.ClickControl("Save", kPanel));
    ASSERT_TRUE(testsupport::DesktopSession::WaitUntil([&] { return FilesIn("0").size() == 2; }));
    const std::string stamp = std::filesystem::path(FilesIn("0")[0]).stem().string();
    const std::filesystem::path record = Folder() / "0" / (stamp + ".trt");
    const std::string saved = testsupport::ReadBytes(record);
    ASSERT_FALSE(saved.empty());

    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "RTA", "Octave RTA"}, kMainTitle));
    for (const char* button : {"Save", "Bericht"})
    {
        SCOPED_TRACE(button);
        ASSERT_TRUE(m_desktop.ClickControl(button, kPanel));
        ASSERT_NO_FATAL_FAILURE(
            ExpectMessage("The analysis gives 0 of the 16 third-octave levels from 100 Hz to 3150 Hz. "
                          "The measurement is not saved."));
        EXPECT_EQ(testsupport::ReadBytes(record), saved) << "the saved record changed";
        EXPECT_EQ(FilesIn("0"), (std::vector<std::string>{stamp + ".trt", stamp + ".wav"}));
    }

    // Back on third-octave bands Save takes the sine's levels; the sample file's lie far above them.
    const std::string measured = TakeTheSineOnThirdOctaves("Save", record, "RMS");
    EXPECT_FALSE(Shows("The measurement is not saved."));
    ASSERT_NO_FATAL_FAILURE(ExpectTheSinesLevels(measured, "RMS"));

    // A folder in the record's place, then in the report's.
    ASSERT_TRUE(std::filesystem::remove(record));
    ASSERT_TRUE(std::filesystem::create_directories(record));
    ASSERT_TRUE(m_desktop.ClickControl("Save", kPanel));
    ASSERT_NO_FATAL_FAILURE(ExpectNotWritten(record));
    ASSERT_TRUE(std::filesystem::remove(record));
    const std::filesystem::path report = Folder() / "0" / (stamp + ".htm");
    ASSERT_TRUE(std::filesystem::create_directories(report));
    ASSERT_TRUE(m_desktop.ClickControl("Bericht", kPanel));
    ASSERT_NO_FATAL_FAILURE(ExpectNotWritten(report));
    EXPECT_TRUE(std::filesystem::is_directory(report));
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

}  // namespace
