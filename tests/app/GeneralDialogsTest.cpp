// The general dialogs and the input mixer as the application drives it: start-up, the "Audio
// Mixer" command with its dialog, and pictures of the dialogs (saved as PNG into the test output
// folder).
#include "app/AboutDlg.h"
#include "app/AnalyzerApp.h"
#include "app/CommandTable.h"
#include "app/ConfigPresetsDlg.h"
#include "app/MainFrame.h"
#include "app/MixerDlg.h"
#include "app/PreferencesDlg.h"
#include "common/IniFile.h"
#include "common/RegistryValues.h"
#include "engine/SoundIn.h"
#include "platform/Registry.h"
#include "platform/ui/ScreenCapture.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/display/ScopedLanguage.h"
#include "tests/support/alsa/TestMixer.h"
#include "texts/LanguageChoice.h"
#include "texts/TextTable.h"
#include "texts/ui/LanguageDlg.h"
#include "view/ui/PageSetupDlg.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <fstream>
#include <functional>
#include <thread>

namespace
{

using testsupport::TestAlsaMixer;

using testsupport::FillAndConfirm;
using testsupport::SavePicture;

// Drives the main frame's menu commands and several dialogs in-process and checks what they leave
// behind in the simulated sound card, the user settings file, the registry and the engine. The
// fixture adds a test mixer to the base fixture's application and frame. Tests that need the frame
// call Create() first, then RunCommand sends a menu event while a FillAndConfirm object in scope
// fills in the dialog that opens. Other tests build a dialog directly and move its values with
// TransferDataToWindow and TransferDataFromWindow, without showing it modally.
class GeneralDialogsTest : public testsupport::MainFrameFixture
{
protected:
    // The base set-up has to come first, since the mixer's folder lies in m_home. A skip in the
    // base only leaves the base's function, so it is asked for here before anything more is built.
    void SetUp() override
    {
        testsupport::MainFrameFixture::SetUp();
        if (IsSkipped())
            return;
        m_mixer = std::make_unique<TestAlsaMixer>(m_home.File("alsa"));
    }
    // Replaces the whole settings file, so after the call it holds the [Mixer] section and nothing
    // else. The folder is created first because an ofstream creates no folders. The stream is a
    // temporary, so the text is on file before the caller's next statement.
    void WriteUserMixer(const std::string& lines)
    {
        const std::filesystem::path file = m_app->m_DataFolders.GetPath(CDataFolders::kUserSettingsFile);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "[Mixer]\n" << lines;
    }
    // Handles the command before it returns, including a modal dialog it opens. A command that
    // nobody handles makes ProcessWindowEvent return false and fails here; the ASSERT leaves only
    // this helper, and the calling test goes on.
    void RunCommand(int id)
    {
        wxCommandEvent event(wxEVT_MENU, command_id::WxCommandId(id));
        ASSERT_TRUE(m_frame->ProcessWindowEvent(event)) << id;
    }
    std::unique_ptr<TestAlsaMixer> m_mixer;
};

// Writes the settings, builds the application anew and reads the card directly afterwards, with no
// frame created: constructing CAnalyzerApp alone has to apply the stored values.
TEST_F(GeneralDialogsTest, StartUpSetsTheStoredMixerValuesOnTheCard)
{
    struct Case
    {
        const char* device;
        int volume;
        // The card's own raw volume, not a percentage.
        long expected;
    };
    // On the first device 50 % of 65535 is 32767.5, cut down to 32767. The second device ends at
    // 20 for 100 %, but 50 % gives 0 and not 10, so its scale is not simply a share of the top
    // value.
    for (const Case& c : {Case{TestAlsaMixer::kFirst, 50, 32767}, Case{TestAlsaMixer::kFirst, 100, 65535},
                          Case{TestAlsaMixer::kSecond, 50, 0}, Case{TestAlsaMixer::kSecond, 100, 20}})
    {
        WriteUserMixer(std::string("Device Name=") + c.device + "\nMic Volume=" + std::to_string(c.volume) +
                       "\nMic AGC=1\n");
        // The old application is destroyed before the next one is built. Assigning the new one
        // straight away would construct it while the old one still lives.
        m_app.reset();
        m_app = std::make_unique<CAnalyzerApp>();
        const auto state = m_mixer->Read(c.device);
        EXPECT_EQ(state.volumeLeft, c.expected) << c.device << " " << c.volume;
        EXPECT_EQ(state.agc, 1);
        EXPECT_EQ(state.captureSwitch, 1) << "unmuted";
        EXPECT_EQ(state.playbackSwitch, 0) << "monitor muted";
    }
}

// Three rounds of the same command build on each other: the first applies and saves, the second
// applies without saving, the third is refused. Each round starts from the settings the one before
// it left.
TEST_F(GeneralDialogsTest, AudioMixerCommandAppliesAndSavesWhatTheDialogHolds)
{
    Create();
    const auto set = [](wxDialog& dialog, int id, const wxString& text)
    { static_cast<wxTextCtrl*>(dialog.FindWindow(id))->SetValue(text); };
    const auto tick = [](wxDialog& dialog, int id, bool on)
    { static_cast<wxCheckBox*>(dialog.FindWindow(id))->SetValue(on); };
    {
        // The inner scope ends this object before the next round, so that each round's dialog is
        // answered by its own lambda only.
        FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                set(dialog, CMixerDlg::kIdDeviceName, TestAlsaMixer::kSecond);
                set(dialog, CMixerDlg::kIdLevel, "100.7");
                tick(dialog, CMixerDlg::kIdAgc, true);
                tick(dialog, CMixerDlg::kIdMute, true);
                tick(dialog, CMixerDlg::kIdSave, true);
            });
        RunCommand(command_id::kAudioMixer);
        EXPECT_EQ(answer.m_shown, 1);
    }
    auto state = m_mixer->Read(TestAlsaMixer::kSecond);
    // The level 100.7 ends at 20, the same raw value that 100 gives at start-up, while the
    // application keeps the typed 100.7.
    EXPECT_EQ(state.volumeLeft, 20);
    EXPECT_EQ(state.agc, 1);
    EXPECT_EQ(state.captureSwitch, 0) << "muted";
    EXPECT_EQ(m_app->m_MixerSettings.m_strDeviceName, TestAlsaMixer::kSecond);
    EXPECT_DOUBLE_EQ(m_app->m_MixerSettings.m_dMicVolume, 100.7);
    // Saved: the volume as an integer, no mute.
    CIniFile ini;
    ASSERT_TRUE(ini.SetFileName(m_app->m_DataFolders.GetPath(CDataFolders::kUserSettingsFile)));
    EXPECT_EQ(ini.ReadString("Mixer", "Mic Volume", ""), "100");
    EXPECT_EQ(ini.ReadString("Mixer", "Device Name", ""), TestAlsaMixer::kSecond);
    EXPECT_EQ(ini.ReadString("Mixer", "Mic AGC", ""), "1");
    // The default "none" tells a key that is absent from one that is stored. Mute was ticked and
    // did reach the card, yet the file has no trace of it, so the next start does not bring it
    // back.
    EXPECT_EQ(ini.ReadString("Mixer", "Mute", "none"), "none");
    EXPECT_EQ(ini.ReadString("Mixer", "Mic Mute", "none"), "none");

    // A negative level sets no volume; the switches still follow.
    {
        // The device name is not typed again. The second card's capture switch still changes from
        // 0 to 1, so the dialog must carry over the device chosen in the first round.
        FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                set(dialog, CMixerDlg::kIdLevel, "-1");
                tick(dialog, CMixerDlg::kIdMute, false);
                tick(dialog, CMixerDlg::kIdSave, false);
            });
        RunCommand(command_id::kAudioMixer);
    }
    state = m_mixer->Read(TestAlsaMixer::kSecond);
    EXPECT_EQ(state.volumeLeft, 20);
    EXPECT_EQ(state.captureSwitch, 1);
    EXPECT_EQ(ini.ReadString("Mixer", "Mic Volume", ""), "100") << "not saved this time";

    // A level that is no number is refused and nothing changes.
    const CMixerSettings before = m_app->m_MixerSettings;
    {
        FillAndConfirm answer([&](wxDialog& dialog) { set(dialog, CMixerDlg::kIdLevel, "loud"); });
        RunCommand(command_id::kAudioMixer);
    }
    // Compared with the value taken just before this round, not with 100.7, because the round with
    // -1 came in between.
    EXPECT_EQ(m_app->m_MixerSettings.m_dMicVolume, before.m_dMicVolume);
}

std::string RegistryText(const std::string& keyPath, const char* name)
{
    const platform::RegistryKey key = platform::RegistryKey::Open(keyPath, false);
    if (!key)
        return "<no key>";
    std::array<char, 1024> buffer{};
    ReadRegString(key, name, buffer, "<none>");
    return buffer.data();
}

// Opens the dialog three times: left without a transfer, confirmed with one edit, then reset and
// confirmed. TransferDataFromWindow stands for OK and is the step that writes; a dialog destroyed
// without it leaves the values unwritten.
TEST_F(GeneralDialogsTest, ConfigPresetsFirstOpenResetAllOkAndCancel)
{
    Create();
    {
        CConfigPresetsDlg dialog(m_frame);
        // Presets count from 1 to kPresetCount inclusive, and control ids and registry keys use
        // the same number.
        for (int i = 1; i <= CConfigPresetsDlg::kPresetCount; ++i)
        {
            EXPECT_EQ(
                static_cast<wxTextCtrl*>(dialog.FindWindow(CConfigPresetsDlg::kIdNameBase + i))->GetValue(),
                wxString::Format("Preset %i", i));
            EXPECT_TRUE(
                static_cast<wxTextCtrl*>(dialog.FindWindow(CConfigPresetsDlg::kIdFileBase + i))->IsEmpty());
            // The keys exist now, the values not yet.
            EXPECT_EQ(RegistryText(CConfigPresetsDlg::PresetKey(i), "name"), "<none>") << i;
        }
        // Cancel: an edit and a reset that are never written.
        dialog.ResetAll();
        EXPECT_EQ(static_cast<wxTextCtrl*>(dialog.FindWindow(CConfigPresetsDlg::kIdNameBase + 3))->GetValue(),
                  "Empty 3");
    }
    EXPECT_EQ(RegistryText(CConfigPresetsDlg::PresetKey(3), "name"), "<none>");
    {
        CConfigPresetsDlg dialog(m_frame);
        static_cast<wxTextCtrl*>(dialog.FindWindow(CConfigPresetsDlg::kIdFileBase + 2))
            ->SetValue("/data/a.ini");
        ASSERT_TRUE(dialog.TransferDataFromWindow());  // OK
    }
    // Preset 1 was not edited, yet its name is stored now: OK writes the names the dialog shows by
    // default as well, not just the row that changed.
    EXPECT_EQ(RegistryText(CConfigPresetsDlg::PresetKey(1), "name"), "Preset 1");
    EXPECT_EQ(RegistryText(CConfigPresetsDlg::PresetKey(2), "Filename"), "/data/a.ini");
    {
        CConfigPresetsDlg dialog(m_frame);
        EXPECT_EQ(static_cast<wxTextCtrl*>(dialog.FindWindow(CConfigPresetsDlg::kIdFileBase + 2))->GetValue(),
                  "/data/a.ini");
        dialog.ResetAll();
        ASSERT_TRUE(dialog.TransferDataFromWindow());
        SavePicture(&dialog, "config-presets.png");
    }
    EXPECT_EQ(RegistryText(CConfigPresetsDlg::PresetKey(10), "name"), "Empty 10");
    EXPECT_EQ(RegistryText(CConfigPresetsDlg::PresetKey(2), "Filename"), "");
}

TEST_F(GeneralDialogsTest, LanguageActsAtTheNextFileNew)
{
    // Set before Create(), because the menu bar takes its labels when it is built and has to start
    // in English for the check on "File" below.
    displaytest::ScopedLanguage english(LANGUAGE_ENGLISH);
    Create();
    {
        FillAndConfirm answer(
            [](wxDialog& dialog)
            { static_cast<wxRadioBox*>(dialog.FindWindow(CLanguageDlg::kIdLanguages))->SetSelection(1); });
        RunCommand(command_id::kLanguage);
        EXPECT_EQ(answer.m_shown, 1);
    }
    EXPECT_EQ(GetLanguage(), LANGUAGE_GERMAN);
    // Queued events run first, so a menu change that was merely postponed would show up in the
    // next check.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(m_frame->GetMenuBar()->GetMenuLabelText(0), "File") << "not before the next workspace";
    RunCommand(command_id::kFileNew);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(m_frame->GetMenuBar()->GetMenuLabelText(0).utf8_string(),
              GetTextForLanguage(1000020, LANGUAGE_GERMAN));
    // Cancel keeps the language.
    {
        FillAndConfirm answer(
            [](wxDialog& dialog)
            { static_cast<wxRadioBox*>(dialog.FindWindow(CLanguageDlg::kIdLanguages))->SetSelection(4); });
        CLanguageDlg dialog(m_frame);
        dialog.m_nLanguage = GetLanguage();
        dialog.TransferDataToWindow();
        EXPECT_EQ(static_cast<wxRadioBox*>(dialog.FindWindow(CLanguageDlg::kIdLanguages))->GetSelection(), 1);
    }
    EXPECT_EQ(GetLanguage(), LANGUAGE_GERMAN);
}

// Follows the settings both ways: confirmed values reach the engine's flags and the registry, and
// a second opening starts from what was stored.
TEST_F(GeneralDialogsTest, PreferencesReachTheRegistryAndTheEngine)
{
    CSoundIn engine;
    // The application only borrows this pointer; the engine is a local of the test.
    m_app->m_pEngine = &engine;
    Create();
    {
        FillAndConfirm answer(
            [](wxDialog& dialog)
            {
                static_cast<wxRadioBox*>(dialog.FindWindow(CPreferencesDlg::kIdStartup))->SetSelection(3);
                static_cast<wxTextCtrl*>(dialog.FindWindow(CPreferencesDlg::kIdFile))
                    ->SetValue("/data/start.wst");
                static_cast<wxCheckBox*>(dialog.FindWindow(CPreferencesDlg::kIdDisableCursor))
                    ->SetValue(true);
                static_cast<wxCheckBox*>(dialog.FindWindow(CPreferencesDlg::kIdDisableMeter))->SetValue(true);
            });
        RunCommand(command_id::kPreferences);
        EXPECT_EQ(answer.m_shown, 1);
    }
    EXPECT_EQ(engine.m_bDisableCursor.load(), 1);
    EXPECT_EQ(engine.m_bDisableMeter.load(), 1);
    const platform::RegistryKey key = platform::RegistryKey::Open(CAnalyzerApp::kConfigKey, false);
    ASSERT_TRUE(key);
    // Both the start value and the default are -1, so a missing value cannot pass for the expected
    // 3.
    int value = -1;
    ReadRegDword(key, "load last saved", &value, -1);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(RegistryText(CAnalyzerApp::kConfigKey, "load file"), "/data/start.wst");
    // The dialog opens with what is stored.
    {
        FillAndConfirm answer(
            [](wxDialog& dialog)
            {
                EXPECT_EQ(
                    static_cast<wxRadioBox*>(dialog.FindWindow(CPreferencesDlg::kIdStartup))->GetSelection(),
                    3);
                static_cast<wxCheckBox*>(dialog.FindWindow(CPreferencesDlg::kIdDisableMeter))
                    ->SetValue(false);
            });
        RunCommand(command_id::kPreferences);
    }
    // The second round only unticked the meter box. The cursor flag stays 1 because the dialog
    // opened with that box already ticked and wrote it back.
    EXPECT_EQ(engine.m_bDisableCursor.load(), 1);
    EXPECT_EQ(engine.m_bDisableMeter.load(), 0);
    // The engine goes out of scope before the fixture's TearDown runs. The frame is therefore
    // destroyed here and the pointer cleared while the engine still exists.
    DestroyFrame();
    m_app->m_pEngine = nullptr;
}

TEST_F(GeneralDialogsTest, FileNewKeepingSettingsKeepsCalibrationAndDcBlock)
{
    CSoundIn engine;
    m_app->m_pEngine = &engine;
    Create();
    for (int keep : {0, 1})
    {
        // Set afresh in each round, since the plain File New of the first round does not keep them
        // all.
        engine.m_bCalibration = 1;
        engine.m_fCalibrationOffset = 12.5f;
        engine.m_dCalibrationGain = 4.2;
        engine.m_bDcBlock = 1;
        RunCommand(keep ? command_id::kFileNewKeepSettings : command_id::kFileNew);
        wxTheApp->ProcessPendingEvents();
        // With keep 1 all four values have to survive. With keep 0 the whole condition has to be
        // false, for which one changed value is enough.
        EXPECT_EQ(engine.m_bCalibration == 1 && engine.m_fCalibrationOffset == 12.5f &&
                      engine.m_dCalibrationGain == 4.2 && engine.m_bDcBlock == 1,
                  keep == 1)
            << "keep " << keep;
    }
    DestroyFrame();
    m_app->m_pEngine = nullptr;
}

TEST_F(GeneralDialogsTest, PageSetupFieldsRoundTrip)
{
    Create();
    CPageSetupDlg dialog(m_frame);
    dialog.m_bPrintAnnotations = 1;
    dialog.m_strAnnotation = "Room 12\nmic at 1 m, 48 kHz";
    dialog.m_strWindowTitle = "Lautsprecher \u00e4";
    dialog.TransferDataToWindow();
    // The members are overwritten between the two transfers, so the values checked below can only
    // have come back from the controls, line break and umlaut included.
    dialog.m_bPrintAnnotations = 0;
    dialog.m_strAnnotation.clear();
    dialog.m_strWindowTitle.clear();
    ASSERT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(dialog.m_bPrintAnnotations, 1);
    EXPECT_EQ(dialog.m_strAnnotation, "Room 12\nmic at 1 m, 48 kHz");
    EXPECT_EQ(dialog.m_strWindowTitle, "Lautsprecher \u00e4");
    EXPECT_EQ(dialog.GetTitle().utf8_string(), GetText(1000133));
}

// The mixer's labels in the user's language: its German labels stay German in German only; in the
// other languages those the text table has take its text, the two device labels read English.
TEST_F(GeneralDialogsTest, TheMixerLabelsReadInTheUsersLanguage)
{
    Create();
    struct Case
    {
        int language;
        std::vector<std::string> labels;
    };
    for (const Case& c :
         {Case{LANGUAGE_ENGLISH, {"Device number", "Device name", "Level", "-1 ... 100", "Save"}},
          Case{LANGUAGE_GERMAN, {"Ger\u00e4tenummer", "Ger\u00e4tename", "Pegel", "-1 ... 100", "Speichern"}},
          // The table's Italian words, with the capital of the German labels.
          Case{LANGUAGE_ITALIAN, {"Device number", "Device name", "Livello", "-1 ... 100", "Salva"}}})
    {
        SCOPED_TRACE(c.language);
        // In force before the dialog is constructed and until the end of the round, as the labels
        // are chosen while the dialog is built.
        const displaytest::ScopedLanguage scoped(c.language);
        auto* mixer = new CMixerDlg(m_frame);
        std::vector<std::string> labels;
        // Children come in the order they were created, so the expected lists depend on the order
        // in which the dialog creates its static texts. "Save" belongs to a checkbox, which this
        // loop passes over, and is added last.
        for (const wxWindow* child : mixer->GetChildren())
            if (dynamic_cast<const wxStaticText*>(child) != nullptr)
                labels.push_back(child->GetLabel().utf8_string());
        labels.push_back(mixer->FindWindow(CMixerDlg::kIdSave)->GetLabel().utf8_string());
        // Dialogs are top-level windows, which wxWidgets deletes later, from its pending list. The
        // labels are already copies by now.
        mixer->Destroy();
        EXPECT_EQ(labels, c.labels);
    }
}

// Checks no values: it fills the dialogs with sample settings and saves pictures to look at.
// Members set after construction reach the controls only through TransferDataToWindow, so that
// call comes before each picture of a filled dialog.
TEST_F(GeneralDialogsTest, PicturesOfAboutAndMixer)
{
    Create();
    auto* about = new CAboutDlg(m_frame);
    SavePicture(about, "about.png");
    about->Destroy();
    auto* mixer = new CMixerDlg(m_frame);
    mixer->m_strDeviceName = "USB Au";
    mixer->m_dLevel = 70;
    mixer->m_bAgc = 1;
    mixer->TransferDataToWindow();
    SavePicture(mixer, "mixer.png");
    mixer->Destroy();
    auto* preferences = new CPreferencesDlg(m_frame);
    preferences->m_nStartup = 2;
    preferences->TransferDataToWindow();
    SavePicture(preferences, "preferences.png");
    preferences->Destroy();
    auto* language = new CLanguageDlg(m_frame);
    language->m_nLanguage = 1;
    language->TransferDataToWindow();
    SavePicture(language, "language.png");
    language->Destroy();
}

}  // namespace
