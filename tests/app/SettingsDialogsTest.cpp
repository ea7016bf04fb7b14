// The measurement settings commands as a user runs them: each opens its dialog from the menu (a
// picture of each is saved), values go to the engine only after OK and through the dialogs' own
// controls, range failures keep the dialog open, and a real ALSA input is reopened at the rate and
// FFT size chosen. The workspace's own file: Save As, Open, the recent files, Close.
#include "app/AdvancedSettingDlg.h"
#include "app/AnalyzerApp.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/SndDoc.h"
#include "common/controls/ResultFolderDlg.h"
#include "display/settings/ViewSettings.h"
#include "engine/AudioInWave.h"
#include "engine/SoundIn.h"
#include "platform/Archive.h"
#include "platform/ui/MdiContainer.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/FileBytes.h"
#include "view/EngineDisplayObjects.h"
#include "view/MeasurementSettingsRules.h"
#include "view/ui/DualSettingsDlg.h"
#include "view/ui/FftPropertiesDlg.h"
#include "view/ui/ImpedanceDlg.h"
#include "view/ui/MeasurementValueDlgs.h"
#include "view/ui/SndViewWindow.h"
#include "view/ui/TriggerSettingsDlg.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <tuple>

namespace
{

using testsupport::FillAndConfirm;
using testsupport::SavePicture;

// Fills an edit through ChangeValue, which sends no text event, so handlers that listen for typing
// do not run. A missing control fails the test, but the ASSERT returns from this helper only; the
// calling hook goes on and still gives its answer.
void SetText(wxDialog& dialog, int id, const std::string& text)
{
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->ChangeValue(wxString::FromUTF8(text));
}

// Returns "(none)" for a missing or differently typed control, so a comparison with the expected
// text fails with a readable value instead of a crash on a null pointer.
std::string GetTextOf(wxDialog& dialog, int id)
{
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
    return edit ? edit->GetValue().utf8_string() : std::string("(none)");
}

// Selects by the visible text, so a renamed or missing list entry fails here with the id and the
// text. wxChoice sends no selection event for this, so a handler of the choice does not run.
void Choose(wxDialog& dialog, int id, const std::string& text)
{
    auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow(id));
    ASSERT_NE(choice, nullptr) << id;
    ASSERT_TRUE(choice->SetStringSelection(wxString::FromUTF8(text))) << id << " " << text;
}

// Presses a radio button without an event; wxWidgets releases the others of its group. What a
// dialog does only in a click handler is therefore not set off by this.
void Press(wxDialog& dialog, int id)
{
    auto* radio = dynamic_cast<wxRadioButton*>(dialog.FindWindow(id));
    ASSERT_NE(radio, nullptr) << id;
    radio->SetValue(true);
}

// A missing radio button reads as not pressed, so an EXPECT_TRUE on this also covers that the
// control exists.
bool IsPressed(wxDialog& dialog, int id)
{
    auto* radio = dynamic_cast<wxRadioButton*>(dialog.FindWindow(id));
    return radio && radio->GetValue();
}

// The message boxes the dialogs show themselves (the shell's own go into its trace).
struct MessageLog
{
    // The texts in the order the boxes came up. Declared before the responder that fills it, so it
    // is built first and destroyed last.
    std::vector<std::string> texts;
    // Answers each box with OK so that no modal box stops the test. The lambda holds `this`, so a
    // MessageLog has to stay where it was built for as long as it answers.
    platform::ui::ScopedMessageBoxResponder responder{[this](const platform::ui::MessageBoxRequest& request)
                                                      {
                                                          texts.push_back(request.text);
                                                          return wxID_OK;
                                                      }};
};

// The tests share one pattern: put up a FillAndConfirm hook, run a command, then compare the
// engine's fields. The hook must exist before RunCommand, because the command returns only after
// its modal dialogs have ended. The members here read the shell's trace and the frame's toolbars
// for those comparisons.
class SettingsDialogsTest : public testsupport::EngineFrameFixture
{
protected:
    // The shell's message boxes since the last call.
    std::vector<std::string> ShellMessages()
    {
        std::vector<std::string> messages;
        const auto& trace = m_app->GetTrace();
        // Starts at the mark the last call left. "message box: " has 13 characters, so substr(13)
        // leaves just the box's text; other trace entries are passed over.
        for (std::size_t i = m_nTraceSeen; i < trace.size(); ++i)
            if (trace[i].rfind("message box: ", 0) == 0)
                messages.push_back(trace[i].substr(13));
        // The mark moves past the whole trace, not just past the last message, so an entry is
        // looked at once and a second call without new boxes returns an empty list.
        m_nTraceSeen = trace.size();
        return messages;
    }
    // The names of the shown toolbars, row by row and left to right.
    std::vector<std::string> ShownToolbarOrder()
    {
        auto rects = m_frame->GetToolbarRects();
        // Works on a copy of the rectangles. The sort is stable, so bars with the same top and
        // left keep the order in which the frame lists them.
        std::stable_sort(rects.begin(), rects.end(),
                         [](const auto& a, const auto& b) {
                             // The row decides first, then the place in it: bars at top 0 left 20,
                             // top 30 left 0 and top 0 left 0 come out as third, first, second.
                             return a.second.top != b.second.top ? a.second.top < b.second.top
                                                                 : a.second.left < b.second.left;
                         });
        std::vector<std::string> names;
        // Hidden bars have rectangles too; they are dropped after the sort, which leaves the order
        // of the shown ones untouched.
        for (const auto& [name, rect] : rects)
            if (m_frame->IsToolbarShown(m_frame->FindToolbar(name)))
                names.push_back(name);
        return names;
    }
    // "Load config" of a file that holds the text.
    void LoadConfigText(const std::string& text)
    {
        // The process id in the name keeps test programs that run at the same time from writing
        // each other's file.
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("tessarin_bars_" + std::to_string(::getpid()) + ".ini"))
                                     .string();
        {
            // The block ends the stream's life, so the text is flushed and the file closed before
            // the command reads it.
            std::ofstream file(path);
            file << text;
        }
        // The answer is a static of the view class, shared by all views. It is set just before the
        // command and cleared right after it, so that a later settings file command does not find
        // this path.
        CSndViewWindow::s_strSettingsFileAnswer = path;
        RunCommand(view_command::kLoadConfig);
        CSndViewWindow::s_strSettingsFileAnswer.clear();
        // Lets events that the command left pending run before the file is removed and the caller
        // looks at the toolbars' places.
        Pump(200);
        std::filesystem::remove(path);
    }
    // Index of the first trace entry that ShellMessages has not looked at yet.
    std::size_t m_nTraceSeen = 0;
};

// Compares the engine's whole serialized state rather than single fields, so a value written
// before Cancel shows up whichever dialog wrote it, as long as Serialize stores it.
TEST_F(SettingsDialogsTest, EachCommandOpensItsDialogFromTheMenuAndCancelChangesNothing)
{
    struct Case
    {
        // The program's own command number; the menu needs it translated by WxCommandId, while
        // RunCommand takes it as it is.
        int id;
        const char* picture;
    };
    const Case cases[] = {{command_id::kSettings, "settings-fft-properties.png"},
                          {command_id::kAdvancedSettings, "settings-advanced.png"},
                          {command_id::kTriggerSettings, "settings-trigger.png"},
                          {command_id::kImpedanceSettings, "settings-impedance.png"},
                          {command_id::kDsp, "settings-dsp.png"},
                          {command_id::kAudioMonitor, "settings-audio-monitor.png"}};
    // Taken before the first dialog opens; the second archive is taken after all six, so one
    // comparison covers them together.
    CArchive before;
    m_engine.Serialize(before);
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.picture);
        wxMenuItem* item = bar->FindItem(command_id::WxCommandId(c.id));
        ASSERT_NE(item, nullptr);
        // Runs the update handlers now, because the enabled state of a menu item is otherwise
        // brought up to date only when the menu opens or the program is idle.
        m_frame->UpdateWindowUI();
        EXPECT_TRUE(item->IsEnabled());
        // The hook is called for each dialog that comes up, with a number that counts from 0;
        // returning true confirms with OK, false cancels. Being local to the loop, it starts
        // counting at 0 for each command.
        FillAndConfirm answer(
            [&](wxDialog& dialog, int showing)
            {
                if (showing == 0)
                    SavePicture(&dialog, c.picture);
                return false;
            });
        RunCommand(c.id);
        // Exactly one showing: the command did open a dialog, and Cancel did not bring up a second
        // one.
        EXPECT_EQ(answer.m_shown, 1);
    }
    CArchive after;
    m_engine.Serialize(after);
    EXPECT_EQ(before.Buffer(), after.Buffer()) << "Cancel leaves every setting as it was";
    // The "Dual Settings" dialog opens from the advanced settings.
    FillAndConfirm answer(
        [&](wxDialog& dialog, int showing)
        {
            // Showing 0 is the advanced settings dialog. The click opens the dual settings inside
            // this very call, so the hook is entered again with showing 1 before the first call
            // has returned.
            if (showing == 0)
            {
                wxCommandEvent click(wxEVT_BUTTON, CAdvancedSettingDlg::kIdDualSettings);
                click.SetEventObject(dialog.FindWindow(CAdvancedSettingDlg::kIdDualSettings));
                // The handler runs at once, not through the event queue, so this line returns only
                // when the nested dialog has been cancelled.
                dialog.FindWindow(CAdvancedSettingDlg::kIdDualSettings)->ProcessWindowEvent(click);
            }
            else
                SavePicture(&dialog, "settings-dual.png");
            return false;
        });
    RunCommand(command_id::kAdvancedSettings);
    // One showing for each of the two nested dialogs; a button without effect would leave this at
    // 1.
    EXPECT_EQ(answer.m_shown, 2);
}

TEST_F(SettingsDialogsTest, FftPropertiesShowAndStoreTheWindowType)
{
    // Type 7 is one that the dialog shows through its list instead of a radio button of its own,
    // which is what the first checks in the hook look at.
    m_engine.m_nWindowType = 7;
    FillAndConfirm answer(
        [&](wxDialog& dialog, int showing)
        {
            if (showing > 0)
                return false;
            EXPECT_TRUE(IsPressed(dialog, CFftPropertiesDlg::kIdListedWindow));
            auto* list = dynamic_cast<wxChoice*>(dialog.FindWindow(CFftPropertiesDlg::kIdWindowList));
            EXPECT_EQ(list->GetStringSelection(), "Kaiser-Bessel");
            // Leaves the list's selection as it is: the pressed radio button decides what is
            // stored, so the result is 1 for Hamming and not the 7 that the list still shows.
            Press(dialog, CFftPropertiesDlg::kIdHamming);
            return true;
        });
    RunCommand(command_id::kSettings);
    EXPECT_EQ(m_engine.m_nWindowType, 1);
}

TEST_F(SettingsDialogsTest, FftPropertiesChecksRepeatTheDialogAndTheFftSizeGrowsToTheTimeWindow)
{
    // Two channels are watched in this test: the dialog's own field checks speak through this log,
    // while the checks that the command makes after OK go to the shell and are read with
    // ShellMessages.
    MessageLog log;
    // A field out of range keeps the dialog open with a message naming the field.
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog, int showing)
            {
                SetText(dialog, CFftPropertiesDlg::kIdAverages, showing == 0 ? "3000" : "abc");
                return showing < 2;
            });
        RunCommand(command_id::kSettings);
        // After a refused OK the hook counts the refusal and ends the dialog as cancelled. The
        // command then stores nothing, which is why the average count below is still 1.
        EXPECT_EQ(answer.m_refused, 1);
        ASSERT_EQ(log.texts.size(), 1u);
        EXPECT_NE(log.texts[0].find("average"), std::string::npos) << log.texts[0];
        EXPECT_EQ(m_engine.m_nAverageCount, 1);
    }
    // Chirp start above stop, then stop above half the rate: each shows the dialog again with the
    // values entered; then the MLS time window doubles the FFT size.
    {
        // Collected on entry, before the hook changes a field, so entry n holds what the dialog
        // itself showed at its n-th opening.
        std::vector<std::string> shownStart;
        FillAndConfirm answer(
            [&](wxDialog& dialog, int showing)
            {
                shownStart.push_back(GetTextOf(dialog, CFftPropertiesDlg::kIdChirpStart));
                // Rate and FFT size are entered at every showing, so the later rounds work with
                // 48000 Hz and 4096 points whatever the dialog brought back.
                SetText(dialog, CFftPropertiesDlg::kIdSampleRate, "48000");
                Choose(dialog, CFftPropertiesDlg::kIdFftSize, "4096");
                // 5000 and 1000 are each valid as single fields, so the dialog accepts the OK.
                // Only the comparison of the two, made by the command afterwards, rejects them and
                // opens the dialog again.
                if (showing == 0)
                {
                    Press(dialog, CFftPropertiesDlg::kIdExcitationChirp);
                    SetText(dialog, CFftPropertiesDlg::kIdChirpStart, "5000");
                    SetText(dialog, CFftPropertiesDlg::kIdChirpStop, "1000");
                }
                else if (showing == 1)
                {
                    // Now start is below stop, so the first check passes and the second is
                    // reached. 24000 is exactly half of 48000 and is expected to be rejected, so
                    // the limit itself is already too high.
                    SetText(dialog, CFftPropertiesDlg::kIdChirpStart, "20");
                    SetText(dialog, CFftPropertiesDlg::kIdChirpStop, "24000");
                }
                else if (showing == 2)
                {
                    // 30000 ms at 48000 Hz are 1440000 frames, more than the 1048576 that the
                    // message names, so no allowed FFT size can hold the window and the dialog
                    // comes back once more.
                    Press(dialog, CFftPropertiesDlg::kIdExcitationMls);
                    SetText(dialog, CFftPropertiesDlg::kIdWindowLength, "30000");
                }
                else
                    SetText(dialog, CFftPropertiesDlg::kIdWindowLength, "500");
                return true;
            });
        RunCommand(command_id::kSettings);
        // Three rejected rounds and the accepted one. The hook confirms every time, so a check
        // that kept failing would show here as a higher count.
        EXPECT_EQ(answer.m_shown, 4);
        ASSERT_EQ(shownStart.size(), 4u);
        EXPECT_EQ(shownStart[1], "5000") << "the dialog comes back with the values entered";
        // The field refusal in the block above went to the other log, so these are just the
        // messages of this command, one for each round.
        const std::vector<std::string> messages = ShellMessages();
        ASSERT_EQ(messages.size(), 4u);
        EXPECT_EQ(messages[0], "Chirp stop frequency must be larger than the start frequency");
        EXPECT_EQ(messages[1], "Chirp stop frequency is limited to half the sample rate");
        EXPECT_NE(messages[2].find("1048576"), std::string::npos) << messages[2];
        EXPECT_EQ(messages[3], "FFT size has been set to 32768 to fit the desired MLS lengths");
        // 500 ms at 48000 Hz are 24000 frames. The chosen 4096 is doubled until they fit: 8192,
        // 16384, 32768. The message announces the change, and the dialog does not open again for
        // it.
        EXPECT_EQ(m_engine.m_nFftSize, 32768);
        EXPECT_EQ(m_engine.m_nSampleRate, 48000);
        EXPECT_TRUE(m_engine.m_bMlsMode);
        // Entered as 500 milliseconds, kept in the engine in seconds.
        EXPECT_DOUBLE_EQ(m_engine.m_dImpulseLength, 0.5);
    }
    // A small block only warns.
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog, int)
            {
                // Excitation off takes the chirp and MLS checks of the block above out of play, so
                // that the size warning is the only message.
                Press(dialog, CFftPropertiesDlg::kIdExcitationOff);
                Choose(dialog, CFftPropertiesDlg::kIdFftSize, "256");
                return true;
            });
        RunCommand(command_id::kSettings);
        EXPECT_EQ(answer.m_shown, 1);
        const std::vector<std::string> messages = ShellMessages();
        ASSERT_EQ(messages.size(), 1u);
        // rfind with position 0 matches only at the start of the text, so the test fixes the
        // beginning of the warning and leaves the rest of its wording free.
        EXPECT_EQ(messages[0].rfind("Warning: small blocksizes", 0), 0u) << messages[0];
        // The size is stored in spite of the warning, and the single showing above confirms that
        // the dialog did not come back.
        EXPECT_EQ(m_engine.m_nFftSize, 256);
    }
}

// The range message names an integer field's limits as the whole numbers they are.
TEST_F(SettingsDialogsTest, FftPropertiesRateOutOfRangeNamesItsLimitsInFull)
{
    MessageLog log;
    // Read from the engine instead of written as a number, so the test does not depend on the rate
    // the engine starts with.
    const int rate = m_engine.m_nSampleRate;
    FillAndConfirm answer(
        [&](wxDialog& dialog, int)
        {
            // 0 is just below the lower limit of 1.
            SetText(dialog, CFftPropertiesDlg::kIdSampleRate, "0");
            return true;
        });
    RunCommand(command_id::kSettings);
    EXPECT_EQ(answer.m_refused, 1);
    ASSERT_EQ(log.texts.size(), 1u);
    // The whole text is compared because the form of the number matters: a floating-point format
    // could turn the upper limit into "1e+06".
    EXPECT_EQ(log.texts[0], "Sample Rate: please enter a number between 1 and 1000000.");
    EXPECT_EQ(m_engine.m_nSampleRate, rate);
}

TEST_F(SettingsDialogsTest, TriggerDelayIsStoredInFramesAndReopensInMilliseconds)
{
    // Fixes the rate for the conversion between milliseconds and frames that both halves of the
    // test rely on.
    m_engine.m_nSampleRate = 48000;
    FillAndConfirm answer(
        [&](wxDialog& dialog, int showing)
        {
            // One hook serves both commands: showing 0 is the first opening, which is confirmed,
            // and showing 1 the second, which only looks and cancels.
            if (showing == 0)
            {
                SetText(dialog, CTriggerSettingsDlg::kIdDelay, "-10");
                Choose(dialog, CTriggerSettingsDlg::kIdMode, "RMS");
                Choose(dialog, CTriggerSettingsDlg::kIdChannel, "2");
                Press(dialog, CTriggerSettingsDlg::kIdOneShot);
                return true;
            }
            // The way back: -480 frames at 48000 Hz are -10 ms again, so the text equals what was
            // typed.
            EXPECT_EQ(GetTextOf(dialog, CTriggerSettingsDlg::kIdDelay), "-10");
            EXPECT_TRUE(IsPressed(dialog, CTriggerSettingsDlg::kIdOneShot));
            return false;
        });
    RunCommand(command_id::kTriggerSettings);
    const CSoundIn::TriggerSettings stored = m_engine.GetTriggerSettings();
    // -10 ms times 48 frames per millisecond gives -480; the negative sign, a start before the
    // trigger, has to survive the conversion.
    EXPECT_EQ(stored.offsetFrames, -480);
    EXPECT_EQ(stored.mode, CSoundIn::kTriggerRms);
    // The list counts channels from 1, the engine from 0, so the entry "2" is stored as 1.
    EXPECT_EQ(stored.channel, 1);
    // One shot is stored as a repeat of 0.
    EXPECT_EQ(stored.repeat, 0);
    RunCommand(command_id::kTriggerSettings);
    EXPECT_EQ(answer.m_shown, 2);
}

TEST_F(SettingsDialogsTest, AdvancedSettingsRefuseFileLengthsOutOfRangeAndShowTheFirstDeviceForAnUnknownIndex)
{
    MessageLog log;
    // An index far beyond any device list that is likely on a test machine.
    m_engine.m_nCaptureDevice = 99;
    // The two values lie just outside the accepted range at either end; 2000, its upper end, is
    // accepted further down.
    for (const char* minutes : {"0", "2001"})
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog, int)
            {
                auto* device = dynamic_cast<wxChoice*>(dialog.FindWindow(CAdvancedSettingDlg::kIdDevice));
                // A machine without capture devices gives an empty list, where there is no first
                // entry to compare.
                if (device->GetCount() > 0)
                {
                    EXPECT_EQ(device->GetSelection(), 0);
                }
                SetText(dialog, CAdvancedSettingDlg::kIdFileLength, minutes);
                return true;
            });
        RunCommand(command_id::kAdvancedSettings);
        EXPECT_EQ(answer.m_refused, 1) << minutes;
        // The list showed device 0 in place of the unknown index, but a refused OK must not write
        // that stand-by selection into the engine.
        EXPECT_EQ(m_engine.m_nCaptureDevice, 99);
    }
    // The log outlives both passes of the loop, so it holds one message for each refused value.
    ASSERT_EQ(log.texts.size(), 2u);
    EXPECT_NE(log.texts[0].find("file length"), std::string::npos) << log.texts[0];
    // 2000 minutes is accepted and stored in seconds; mono sampling with it.
    FillAndConfirm answer(
        [&](wxDialog& dialog, int)
        {
            SetText(dialog, CAdvancedSettingDlg::kIdFileLength, "2000");
            Press(dialog, CAdvancedSettingDlg::kIdMono);
            return true;
        });
    RunCommand(command_id::kAdvancedSettings);
    // 2000 minutes times 60 are 120000 seconds.
    EXPECT_DOUBLE_EQ(m_engine.m_dRecorderInterval, 120000.0);
    EXPECT_EQ(m_engine.m_nChannelMode, 0);
}

// The recorder's ".wav file resolution" is the resolution recordings are written with, which the
// workspace keeps: the choice reaches the recorder's setting, shows again after the workspace is
// stored and loaded back, and leaves the capture's sample width as it was.
TEST_F(SettingsDialogsTest, AdvancedSettingsResolutionIsTheRecordersAndTheWorkspaceKeepsIt)
{
    // Deliberately different from the recorder's 16, so that the first check can tell which of the
    // two settings the list shows.
    m_engine.m_nBitsPerSample = 32;
    // Opens the dialog, reads the resolution and cancels, so that looking at the value cannot
    // change it. It can therefore be called between the steps as often as needed.
    const auto resolutionShown = [&]
    {
        std::string shown;
        FillAndConfirm answer(
            [&](wxDialog& dialog, int)
            {
                auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow(CAdvancedSettingDlg::kIdResolution));
                shown = choice ? choice->GetStringSelection().utf8_string() : "(none)";
                return false;
            });
        RunCommand(command_id::kAdvancedSettings);
        return shown;
    };
    EXPECT_EQ(resolutionShown(), "16");
    FillAndConfirm answer(
        [&](wxDialog& dialog, int)
        {
            Choose(dialog, CAdvancedSettingDlg::kIdResolution, "24");
            return true;
        });
    RunCommand(command_id::kAdvancedSettings);
    EXPECT_EQ(m_engine.m_stored.waveResolution, 24) << "the recorder writes what the dialog shows";
    // The two values must stay apart: if OK wrote the choice into the capture's setting as well,
    // this would read 24.
    EXPECT_EQ(m_engine.m_nBitsPerSample, 32) << "the capture's sample width is not the recorder's";
    EXPECT_EQ(resolutionShown(), "24");

    // Serialize works both ways: with a default-constructed archive it stores, with one built over
    // existing bytes, as below, it loads.
    CArchive stored;
    m_engine.Serialize(stored);
    // As in a program started afresh: the engine's defaults until the workspace is loaded.
    m_engine.m_stored.waveResolution = 16;
    // Both settings are moved away from what was stored, so the 24 seen at the end can come only
    // from the archive.
    m_engine.m_nBitsPerSample = 16;
    CArchive load(std::span<const std::uint8_t>(stored.Buffer()));
    m_engine.Serialize(load);
    EXPECT_EQ(resolutionShown(), "24") << "the workspace brings the resolution back";
}

TEST_F(SettingsDialogsTest, DualSamplingWithDualPlotsFallsBackToSingleChannelWithAMessage)
{
    // dualPlot is the plot setting before the command; the other three are the sampling mode, the
    // plot setting and the number of shell messages expected after it.
    struct Case
    {
        int dualPlot;
        int expectedMode;
        int expectedPlot;
        std::size_t messages;
    };
    // With dual plot 3 the request for dual sampling ends in mode 0, the plot setting goes back to
    // 0 and one message appears. Without a dual plot, mode 3 is stored silently.
    for (const Case& c : {Case{3, 0, 0, 1}, Case{0, 3, 0, 0}})
    {
        // Called for its side effect: it moves the mark past messages from earlier commands, so
        // the count below covers this case alone.
        ShellMessages();
        m_engine.m_stored.dualPlot[1] = c.dualPlot;
        // A hook that takes just the dialog and returns nothing confirms with OK after each
        // filling.
        FillAndConfirm answer([&](wxDialog& dialog) { Press(dialog, CAdvancedSettingDlg::kIdDual); });
        RunCommand(command_id::kAdvancedSettings);
        EXPECT_EQ(m_engine.m_nChannelMode, c.expectedMode) << c.dualPlot;
        EXPECT_EQ(m_engine.m_stored.dualPlot[1], c.expectedPlot);
        // Mode 3 analyses two channels; the fallback to mode 0 has to bring this number back to
        // one together with the mode.
        EXPECT_EQ(m_engine.m_nAnalysisChannels, c.expectedMode == 3 ? 2 : 1);
        const std::vector<std::string> messages = ShellMessages();
        ASSERT_EQ(messages.size(), c.messages);
        if (c.messages > 0)
        {
            EXPECT_EQ(messages[0], settings_rules::kSingleChannelMessage);
        }
    }
}

TEST_F(SettingsDialogsTest, ARateChangeResetsOrLowersTheFirstAxisPreset)
{
    // A reference into the display objects that the whole program shares, so the commands below
    // change this very preset.
    CAxisProp& preset = GetEngineDisplayObjects().m_axisPresets[0];
    // The shared preset outlives this test; the copy is written back at the end so that later
    // tests in the same process start from the old values.
    const CAxisProp saved = preset;
    const auto rate = [&](const char* text)
    {
        // Changes only the sample rate field and confirms, so whatever happens to the preset
        // afterwards comes from the rate.
        FillAndConfirm answer([&](wxDialog& dialog)
                              { SetText(dialog, CFftPropertiesDlg::kIdSampleRate, text); });
        RunCommand(command_id::kSettings);
    };
    // The spectrum: the upper end comes down to half the rate minus 100 Hz.
    ASSERT_TRUE(m_engine.IsFrequencyAxisMode());
    preset.m_dXMin = 20.0;
    preset.m_dXMax = 24000.0;
    rate("22050");
    EXPECT_EQ(m_engine.m_nSampleRate, 22050);
    EXPECT_DOUBLE_EQ(preset.m_dXMin, 20.0);
    // 22050 / 2 - 100 = 10925. The old end of 24000 lay above that and is lowered; the lower end
    // of 20 still fits and stays.
    EXPECT_DOUBLE_EQ(preset.m_dXMax, 10925.0);
    // The oscilloscope: a rate change gives the full time range again; the same rate keeps it.
    m_engine.SetAnalyzerMode(1);
    // Makes sure the mode change took effect; with a frequency axis still in use the steps below
    // would go through the rule tested above.
    ASSERT_FALSE(m_engine.IsFrequencyAxisMode());
    preset.m_dXMin = 0.001;
    preset.m_dXMax = 0.002;
    rate("22050");
    // The rate was already 22050, so confirming the dialog is no change and the zoomed range
    // survives.
    EXPECT_DOUBLE_EQ(preset.m_dXMax, 0.002);
    rate("48000");
    EXPECT_DOUBLE_EQ(preset.m_dXMin, 0.0);
    // A maximum of -1 below the minimum of 0 is no real range; this pair stands for the full time
    // range.
    EXPECT_DOUBLE_EQ(preset.m_dXMax, -1.0);
    preset = saved;
}

TEST_F(SettingsDialogsTest, TheHiddenVectorAverageEditIsExchangedAndChecked)
{
    MessageLog log;
    // The dialog is built directly, without a menu command, because its member is checked as well
    // as its edit, and both have to outlive the showing.
    CFftPropertiesDlg dialog(m_frame);
    dialog.m_nVectorAverages = 7;
    wxWindow* edit = dialog.FindWindow(CFftPropertiesDlg::kIdVectorAverages);
    ASSERT_NE(edit, nullptr);
    // Hidden, yet it still takes part in the transfer between member and control and in the range
    // check, which the two showings below prove.
    EXPECT_FALSE(edit->IsShown());
    FillAndConfirm answer(
        [&](wxDialog& shown, int showing)
        {
            // A refusal keeps the member: the second showing starts from it again.
            EXPECT_EQ(GetTextOf(shown, CFftPropertiesDlg::kIdVectorAverages), "7");
            // 2049 is the first value above the limit and 2048 the limit itself, which is
            // accepted.
            SetText(shown, CFftPropertiesDlg::kIdVectorAverages, showing == 0 ? "2049" : "2048");
            return true;
        });
    // The refused OK leaves the dialog open, the hook then cancels it, and the member keeps its 7.
    // The second ShowModal on the same object continues with showing 1.
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(dialog.m_nVectorAverages, 7);
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_NE(log.texts[0].find("Vector Average"), std::string::npos) << log.texts[0];
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.m_nVectorAverages, 2048);
}

// The dialog keeps its impedance note hidden.
TEST_F(SettingsDialogsTest, DualSettingsKeepTheImpedanceNoteHidden)
{
    // Counts the notes found, because the check for hidden ones sits inside the search and would
    // pass without a single match.
    int notes = 0;
    FillAndConfirm answer(
        [&](wxDialog& dialog, int)
        {
            // GetChildren gives the direct children only; the note is found by the start of its
            // label.
            for (wxWindow* child : dialog.GetChildren())
                if (auto* text = dynamic_cast<wxStaticText*>(child);
                    text && text->GetLabel().StartsWith("For impedance measurement"))
                {
                    ++notes;
                    EXPECT_FALSE(text->IsShown());
                }
            return false;
        });
    RunCommand(command_id::kDsp);
    EXPECT_EQ(answer.m_shown, 1);
    // Fails if the note was removed or reworded, in which case the loop above would have checked
    // nothing.
    EXPECT_GE(notes, 1);
}

TEST_F(SettingsDialogsTest, DualSettingsAndImpedanceStoreOnlyAfterOk)
{
    FillAndConfirm answer(
        [&](wxDialog& dialog, int showing)
        {
            // The position in the id array is the operation number the engine stores, so
            // kTimeIds[2] has to come out as 2 and kFrequencyIds[5] as 5.
            Press(dialog, CDualSettingsDlg::kTimeIds[2]);       // R-L
            Press(dialog, CDualSettingsDlg::kFrequencyIds[5]);  // L/R
            SetText(dialog, CDualSettingsDlg::kIdFactorR, "2.5");
            // The same entries are made twice, first cancelled and then confirmed, so the
            // difference between the two rounds is the OK alone.
            return showing == 1;
        });
    RunCommand(command_id::kDsp);
    // After the cancelled round both operations are still at their starting value of 0.
    EXPECT_EQ(m_engine.m_nTimeOperation, 0);
    EXPECT_EQ(m_engine.m_nSpectrumOperation, 0);
    RunCommand(command_id::kDsp);
    EXPECT_EQ(m_engine.m_nTimeOperation, 2);
    EXPECT_EQ(m_engine.m_nSpectrumOperation, 5);
    EXPECT_DOUBLE_EQ(m_engine.m_dTimeGainR, 2.5);

    MessageLog log;
    // The first two lie outside the accepted range, below and above, and give one message each;
    // 8.2 is accepted last, so it is the value found in the engine.
    for (const char* ohm : {"0.05", "100001", "8.2"})
    {
        FillAndConfirm impedance([&](wxDialog& dialog) { SetText(dialog, CImpedanceDlg::kIdResistor, ohm); });
        RunCommand(command_id::kImpedanceSettings);
    }
    EXPECT_EQ(log.texts.size(), 2u);
    EXPECT_DOUBLE_EQ(m_engine.m_dMode5Factor, 8.2);
}

// The dialogs that other windows' commands open, driven here through their own controls.
TEST_F(SettingsDialogsTest, ValueDialogsCheckAndConvertTheirFields)
{
    MessageLog log;
    // Intermodulation: "Auto detect" is the sign of the stored first frequency.
    {
        CImdSettingsDlg dialog(m_frame);
        // The stored -1000 splits into a frequency of 1000 and a ticked "Auto detect"; the second
        // tone has no such sign and passes through.
        const settings_rules::ImdShown shown = settings_rules::ImdToDialog(-1000.0, 7000.0);
        dialog.m_bAutoDetect = shown.autoDetect;
        dialog.m_dFrequency1 = shown.frequency1;
        dialog.m_dFrequency2 = shown.frequency2;
        FillAndConfirm answer(
            [&](wxDialog& shownDialog)
            {
                EXPECT_TRUE(dynamic_cast<wxCheckBox*>(shownDialog.FindWindow(CImdSettingsDlg::kIdAutoDetect))
                                ->GetValue());
                EXPECT_EQ(GetTextOf(shownDialog, CImdSettingsDlg::kIdFrequency1), "1000");
            });
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        // Puts the sign back after OK: 1000 with the tick gives -1000, so a round trip through the
        // dialog changes nothing.
        EXPECT_EQ(settings_rules::ImdStoredFrequency1(dialog.m_dFrequency1, dialog.m_bAutoDetect), -1000.0);
        SavePicture(&dialog, "settings-intermodulation.png");
    }
    // Frequency band: 1000 Hz selects 1000 Hz in both lists, 1001 Hz the 2000 Hz octave and the
    // 1250 Hz third octave.
    for (const auto& row :
         {std::tuple{1000.0, "1000.00", "1000.00"}, std::tuple{1001.0, "2000.00", "1250.00"}})
    {
        // Plain copies: a lambda may not capture structured bindings before C++20 in every compiler.
        const double frequency = std::get<0>(row);
        const char* const octave = std::get<1>(row);
        const char* const third = std::get<2>(row);
        CSelectFrequencyBandDlg dialog(m_frame);
        // The kind goes in as 1, the octave, and comes out as 3 once the third-octave button is
        // pressed.
        dialog.m_dFrequency = frequency;
        dialog.m_nKind = 1;
        FillAndConfirm answer(
            [&](wxDialog& shown)
            {
                // Both lists are preselected from the same frequency, even though only one of them
                // belongs to the pressed button.
                EXPECT_EQ(dynamic_cast<wxChoice*>(shown.FindWindow(CSelectFrequencyBandDlg::kIdOctaveList))
                              ->GetStringSelection(),
                          octave);
                EXPECT_EQ(dynamic_cast<wxChoice*>(shown.FindWindow(CSelectFrequencyBandDlg::kIdThirdList))
                              ->GetStringSelection(),
                          third);
                EXPECT_TRUE(IsPressed(shown, CSelectFrequencyBandDlg::kIdOctave));
                Press(shown, CSelectFrequencyBandDlg::kIdThird);
            });
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(dialog.m_nKind, 3);
        // The result is the selected centre of the third-octave list and not the frequency put in:
        // 1001 comes back as 1250, while 1000 is a centre itself and stays.
        EXPECT_EQ(dialog.m_dFrequency, frequency == 1000.0 ? 1000.0 : 1250.0);
        // One picture is enough; the second round would overwrite it under the same name.
        if (frequency == 1000.0)
            SavePicture(&dialog, "settings-frequency-band.png");
    }
    // Frequency range: 0..100000 Hz accepted, -1 or 100001 in either edit refused.
    struct Range
    {
        const char* from;
        const char* to;
        bool accepted;
    };
    // Each limit is tried just outside in each of the two edits while the other edit holds a valid
    // value, so a refusal can be traced to a single field.
    for (const Range& r :
         {Range{"0", "100000", true}, Range{"-1", "1000", false}, Range{"100001", "1000", false},
          Range{"10", "-1", false}, Range{"10", "100001", false}})
    {
        CAttenuationRangeDlg dialog(m_frame);
        FillAndConfirm answer(
            [&](wxDialog& shown)
            {
                SetText(shown, CAttenuationRangeDlg::kIdFrom, r.from);
                SetText(shown, CAttenuationRangeDlg::kIdTo, r.to);
            });
        // ShowModal has to run for refused rows too, so it stands inside the comparison: OK for an
        // accepted row, the hook's Cancel for a refused one.
        EXPECT_EQ(dialog.ShowModal() == wxID_OK, r.accepted) << r.from << ".." << r.to;
        if (r.accepted)
        {
            EXPECT_EQ(dialog.m_dFrom, 0.0);
            EXPECT_EQ(dialog.m_dTo, 100000.0);
            SavePicture(&dialog, "settings-attenuation-range.png");
        }
    }
    // Date and time: 400 days show as year 1, month 1, day 5 and come back whole.
    {
        // Years count 365 days and months 30: 400 - 365 = 35 and 35 - 30 = 5, hence 1, 1 and 5.
        // The remaining 61.5 s become 1 minute and 1.5 seconds.
        const settings_rules::DateTimeFields fields =
            settings_rules::DurationToFields(400.0 * 86400.0 + 61.5);
        CDateTimeDlg dialog(m_frame);
        dialog.m_nYear = fields.year;
        dialog.m_nMonth = fields.month;
        dialog.m_nDay = fields.day;
        dialog.m_nHour = fields.hour;
        dialog.m_nMinute = fields.minute;
        dialog.m_dSecond = fields.second;
        FillAndConfirm answer(
            [&](wxDialog& shown)
            {
                EXPECT_EQ(GetTextOf(shown, CDateTimeDlg::kIds[0]), "1");
                EXPECT_EQ(GetTextOf(shown, CDateTimeDlg::kIds[1]), "1");
                EXPECT_EQ(GetTextOf(shown, CDateTimeDlg::kIds[2]), "5");
            });
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        // The members must be listed in the order of the structure's fields, since the braces
        // assign by position.
        const settings_rules::DateTimeFields back{dialog.m_nYear, dialog.m_nMonth,  dialog.m_nDay,
                                                  dialog.m_nHour, dialog.m_nMinute, dialog.m_dSecond};
        // Compared with the duration put in, so a loss of the half second or a different month
        // length on the way back would show.
        EXPECT_DOUBLE_EQ(settings_rules::FieldsToDuration(back), 400.0 * 86400.0 + 61.5);
        SavePicture(&dialog, "settings-date-time.png");
    }
    // Fields out of range: the data logger's rate, the reverberation's average points, the bands.
    const std::size_t messagesBefore = log.texts.size();
    {
        // No member is set here: the value under test is the typed 0, which the dialog's own check
        // refuses.
        CDataloggerDlg dialog(m_frame);
        FillAndConfirm answer([&](wxDialog& shown) { SetText(shown, CDataloggerDlg::kIdRate, "0"); });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        SavePicture(&dialog, "settings-datalogger.png");
    }
    {
        CReverbPropertiesDlg dialog(m_frame);
        FillAndConfirm answer([&](wxDialog& shown)
                              { SetText(shown, CReverbPropertiesDlg::kIdAveragePoints, "1"); });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        SavePicture(&dialog, "settings-reverberation.png");
    }
    {
        CSelectBandsDlg dialog(m_frame);
        FillAndConfirm answer([&](wxDialog& shown) { SetText(shown, CSelectBandsDlg::kIdBands, "33"); });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        SavePicture(&dialog, "settings-bands.png");
    }
    // One message from each of the three dialogs. They are counted from messagesBefore, because
    // the refused frequency ranges above wrote to the same log.
    ASSERT_EQ(log.texts.size(), messagesBefore + 3);
    // The offsets follow the order in which the dialogs ran: the data logger first, then the
    // reverberation.
    EXPECT_NE(log.texts[messagesBefore].find("measurements per minute"), std::string::npos);
    EXPECT_NE(log.texts[messagesBefore + 1].find("average points"), std::string::npos);
    // The result folder's buttons fill the name; the signal type stays at its place.
    {
        CResultFolderDlg dialog(m_frame);
        FillAndConfirm answer(
            [&](wxDialog& shown)
            {
                // The third button, whose click enters "3" as the name.
                wxWindow* three = shown.FindWindow(CResultFolderDlg::kButtonIds[2]);
                wxCommandEvent click(wxEVT_BUTTON, three->GetId());
                click.SetEventObject(three);
                // The handler runs at once, so the edit is filled before the hook returns and the
                // dialog is confirmed.
                three->ProcessWindowEvent(click);
            });
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(dialog.m_strName, "3");
        SavePicture(&dialog, "settings-result-folder.png");
    }
    {
        CSignalTypeDlg dialog(m_frame);
        SavePicture(&dialog, "settings-signal-type.png");
        // Tries to move the dialog away from its place, as a drag by the user would.
        dialog.Move(400, 300);
        // The dialog can put itself back only when the move has been reported to it, so the
        // pending events have to run before the position is read.
        wxTheApp->Yield(true);
        EXPECT_EQ(dialog.GetPosition(),
                  wxPoint(CSignalTypeDlg::kPinnedPosition, CSignalTypeDlg::kPinnedPosition));
        FillAndConfirm answer([&](wxDialog& shown) { Press(shown, CSignalTypeDlg::kIds[1]); });
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(dialog.m_nType, 1);
    }
    {
        CSoundPowerDlg dialog(m_frame);
        FillAndConfirm answer(
            [&](wxDialog& shown)
            {
                SetText(shown, CSoundPowerDlg::kIdSurface, "12.5");
                Press(shown, CSoundPowerDlg::kIdSix);
            });
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(dialog.m_dSurface, 12.5);
        // This is the number of the pressed button and not a count of microphones: the "six"
        // choice is stored as 1.
        EXPECT_EQ(dialog.m_nMicrophones, 1);
        SavePicture(&dialog, "settings-sound-power.png");
    }
    {
        // A measuring surface without area is refused, naming the field, and the dialog keeps the
        // surface it had.
        MessageLog log;
        // The log declared just above hides the outer one inside this block, so the messages count
        // from zero. 0.01 is positive but still below the smallest accepted surface of 0.1.
        for (const char* surface : {"-5", "0", "0.01"})
        {
            // A new dialog for each value, so that the 10.0 set next is the only surface it can
            // fall back to.
            CSoundPowerDlg dialog(m_frame);
            dialog.m_dSurface = 10.0;
            FillAndConfirm answer([&](wxDialog& shown)
                                  { SetText(shown, CSoundPowerDlg::kIdSurface, surface); });
            dialog.ShowModal();
            EXPECT_EQ(answer.m_refused, 1) << surface;
            EXPECT_EQ(dialog.m_dSurface, 10.0) << surface;
        }
        ASSERT_EQ(log.texts.size(), 3u);
        // Only the lower limit is fixed by the comparison; the upper one, which follows the "and",
        // is left open.
        for (const std::string& text : log.texts)
            EXPECT_EQ(text.rfind("S: please enter a number between 0.1 and ", 0), 0u) << text;
    }
}

// ---------------------------------------------------------------------------------------------
// A real capture device: ALSA's `file` device plays a 1 kHz sine into the wave input.

class SettingsRealInputTest : public SettingsDialogsTest
{
protected:
    // The order matters: the sine file and the ALSA configuration have to be in place before the
    // base class starts the program, and the engine gets its real wave input only after that.
    void SetUp() override
    {
        // Leaves before the base SetUp has run, so on a machine without these files the test is
        // reported as skipped and not as failed.
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "the ALSA configuration files are not installed";
        m_alsa = std::make_unique<testsupport::AlsaTestConfig>(m_home.Root());
        // 20 s of a 1 kHz sine at 48 kHz, stereo 16 bit.
        constexpr int kFrames = 48000 * 20;
        // Two samples for each of the 960000 frames, that is 1920000 values or 3840000 bytes.
        std::vector<std::int16_t> samples(static_cast<std::size_t>(kFrames) * 2);
        for (int i = 0; i < kFrames; ++i)
        {
            // One period is 48 frames long, so frame 12 holds the peak of 16000, about half of the
            // 16 bit range and far from clipping.
            const auto value =
                static_cast<std::int16_t>(std::lround(16000.0 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0)));
            // Left and right alternate, as ALSA expects interleaved frames; both carry the same
            // value, so the chosen channel does not matter for the spectrum.
            samples[static_cast<std::size_t>(i) * 2] = value;
            samples[static_cast<std::size_t>(i) * 2 + 1] = value;
        }
        const auto infile = m_home.File("sine.raw");
        std::filesystem::create_directories(infile.parent_path());
        // The length is in bytes, two for each sample. The file has no header, which matches the
        // "raw" format in the configuration below.
        ASSERT_TRUE(testsupport::WriteBytes(
            infile, std::string_view(reinterpret_cast<const char*>(samples.data()), samples.size() * 2)));
        // Playback would go to /dev/null, while capture reads from the infile. The hint block with
        // "show on" makes the device appear in ALSA's device list, where the test looks for it by
        // name.
        m_alsa->AddText(
            "pcm.tessarin_sine {\n  type file\n  slave.pcm \"null\"\n  format \"raw\"\n  file \"/dev/null\"\n"
            "  infile \"" +
            infile.string() + "\"\n  hint {\n    show on\n    description \"Test sine\"\n  }\n}\n");
        // Before the base SetUp, so that the program already finds the test device when it first
        // asks ALSA.
        m_alsa->Apply();
        SettingsDialogsTest::SetUp();
        // Places a real ALSA capture in the engine's slot for the wave input.
        m_engine.SetInputDevice(CSoundIn::kInputWave, std::make_unique<CAudioIn_Wave>());
    }
    void TearDown() override
    {
        // The program goes first, while the configuration its open device came from still exists;
        // only then is the configuration taken away.
        SettingsDialogsTest::TearDown();
        m_alsa.reset();
    }
    // Waits until the engine has published `count` more analyses.
    bool WaitForAnalyses(std::int64_t count)
    {
        // Counts from the moment of the call, so analyses published earlier do not help to reach
        // the number.
        const std::int64_t start = m_engine.m_nPublicationCounter.load();
        // Gives up after 1000 rounds of 10 ms, a little over ten seconds, so that a stalled engine
        // fails the test instead of hanging it. Yield keeps the window's events running meanwhile.
        for (int i = 0; i < 1000 && m_engine.m_nPublicationCounter.load() < start + count; ++i)
        {
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Reads the counter again, since the loop ends in the same way on success and on timeout.
        return m_engine.m_nPublicationCounter.load() >= start + count;
    }
    std::unique_ptr<testsupport::AlsaTestConfig> m_alsa;
};

TEST_F(SettingsRealInputTest, DialogsReopenTheEngineOnTheChosenDeviceRateAndFftSize)
{
    std::vector<std::string> devices;
    EnumWaveInDevices(devices);
    // Searches for the PCM's name in brackets inside the listed text, because the entry also
    // carries other text such as the description.
    const auto listed = std::find_if(devices.begin(), devices.end(),
                                     [](const std::string& name)
                                     { return name.find("(tessarin_sine)") != std::string::npos; });
    ASSERT_NE(listed, devices.end()) << "the test device is listed";
    {
        FillAndConfirm answer([&](wxDialog& dialog)
                              { Choose(dialog, CAdvancedSettingDlg::kIdDevice, *listed); });
        RunCommand(command_id::kAdvancedSettings);
    }
    // The engine stores the position in the list, so the dialog has to offer the devices in the
    // order of EnumWaveInDevices.
    EXPECT_EQ(m_engine.m_nCaptureDevice, static_cast<int>(listed - devices.begin()));
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                SetText(dialog, CFftPropertiesDlg::kIdSampleRate, "48000");
                Choose(dialog, CFftPropertiesDlg::kIdFftSize, "8192");
                Press(dialog, CFftPropertiesDlg::kIdListedWindow);
                Choose(dialog, CFftPropertiesDlg::kIdWindowList, "Hanning");
                SetText(dialog, CFftPropertiesDlg::kIdAverages, "4");
            });
        RunCommand(command_id::kSettings);
    }
    EXPECT_EQ(m_engine.m_nSampleRate, 48000);
    EXPECT_EQ(m_engine.m_nFftSize, 8192);
    // "Hanning" comes from the list and is stored as type 3.
    EXPECT_EQ(m_engine.m_nWindowType, 3);
    EXPECT_EQ(m_engine.m_nAverageCount, 4);
    ASSERT_TRUE(m_engine.IsRunning());
    // A running engine is not enough: it must also be the chosen device that delivers, and not a
    // replacement input.
    EXPECT_FALSE(m_engine.IsInputFallback());
    // More than the four blocks to average over, so the spectrum read next rests on several
    // analyses at the new settings.
    ASSERT_TRUE(WaitForAnalyses(6));
    const auto peakBin = [&]
    {
        // The published spectrum, as the window draws it.
        const std::shared_ptr<const DisplaySnapshot> published = m_engine.GetDisplaySnapshot();
        // A spectrum shorter than half the FFT size is not the expected one. The -1 becomes a
        // negative frequency and fails the comparison below.
        if (published->spectrum.size() < 8192 / 2)
            return -1;
        // Starts at bin 1, so that a constant offset in bin 0 cannot win the search for the peak.
        const auto begin = published->spectrum.begin() + 1;
        // The distance is taken from the spectrum's own beginning and not from bin 1, so the
        // result is the true bin number.
        return static_cast<int>(std::max_element(begin, published->spectrum.begin() + 8192 / 2) -
                                published->spectrum.begin());
    };
    // 48000 / 8192 = 5.859 Hz. 1000 Hz falls at bin 170.67, so the peak lies in bin 170 or 171, at
    // 996.1 or 1002.0 Hz, both within one bin width.
    const double binWidth = 48000.0 / 8192.0;
    EXPECT_NEAR(peakBin() * binWidth, 1000.0, binWidth) << "the spectrum peaks at 1 kHz";

    // Cancel leaves the engine running as it was.
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog, int)
            {
                SetText(dialog, CFftPropertiesDlg::kIdSampleRate, "44100");
                return false;
            });
        RunCommand(command_id::kSettings);
    }
    EXPECT_TRUE(m_engine.IsRunning());
    EXPECT_EQ(m_engine.m_nSampleRate, 48000);
    // IsRunning alone would not show a capture that has stalled; new analyses prove that blocks
    // still arrive.
    EXPECT_TRUE(WaitForAnalyses(2));

    // Trigger settings reach the running engine.
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                SetText(dialog, CTriggerSettingsDlg::kIdDelay, "-10");
                SetText(dialog, CTriggerSettingsDlg::kIdThreshold, "0.25");
            });
        RunCommand(command_id::kTriggerSettings);
    }
    EXPECT_TRUE(m_engine.IsRunning());
    const CSoundIn::TriggerSettings trigger = m_engine.GetTriggerSettings();
    // -10 ms at the 48000 Hz set above; had the cancelled 44100 been taken, this would be -441.
    EXPECT_EQ(trigger.offsetFrames, -480);
    EXPECT_DOUBLE_EQ(trigger.level, 0.25);
    EXPECT_TRUE(WaitForAnalyses(2));
}

}  // namespace

namespace
{

// Sets the box without a click event, like the radio helper; the state is read when the dialog is
// confirmed.
void Tick(wxDialog& dialog, int id, bool on)
{
    auto* check = dynamic_cast<wxCheckBox*>(dialog.FindWindow(id));
    ASSERT_NE(check, nullptr) << id;
    check->SetValue(on);
}

// Options > Intermodulation Settings keeps "Auto detect" as the sign of the first frequency and the
// running intermodulation display takes the new tones; Plug-Ins > Reverberation time > Configure
// shows the wizard's band range and stores the evaluation and the range for both.
TEST_F(SettingsDialogsTest, IntermodulationAndReverberationSettingsFromTheirMenus)
{
    CSndView* view = NewWindowOnSimulatedInput();
    ASSERT_NE(view, nullptr);
    // A reference to the view's own settings, so the checks below see what the commands store
    // without fetching them again.
    CViewSettings& slot = *view->GetSettings();
    {
        // Turning the display on asks for the tones first; they stay as they are.
        FillAndConfirm answer([](wxDialog&) {});
        // The empty hook confirms the dialog untouched, so the tones keep their starting values;
        // the next dialog still shows 60.
        RunCommand(view_command::kIntermodulation);
        EXPECT_EQ(answer.m_shown, 1);
    }
    ASSERT_EQ(slot.m_bIntermodulation, 1);
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                EXPECT_EQ(GetTextOf(dialog, CImdSettingsDlg::kIdFrequency1), "60");
                SetText(dialog, CImdSettingsDlg::kIdFrequency1, "250");
                SetText(dialog, CImdSettingsDlg::kIdFrequency2, "8000");
                Tick(dialog, CImdSettingsDlg::kIdAutoDetect, true);
                // The order boxes have consecutive ids, so + 3 is the fourth box. The first two
                // are ticked from the start, which gives 1, 1, 0, 1 below.
                Tick(dialog, CImdSettingsDlg::kIdOrderFirst + 3, true);
            });
        RunCommand(view_command::kIntermodulationSettings);
        EXPECT_EQ(answer.m_shown, 1);
    }
    // 250 was typed and "Auto detect" ticked, so the frequency is stored with a negative sign.
    EXPECT_EQ(slot.m_dImFrequency1, -250.0);
    EXPECT_EQ(slot.m_dImFrequency2, 8000.0);
    EXPECT_EQ(slot.m_bImOrder, (std::array<int, 4>{1, 1, 0, 1}));
    // The plot holds its own copy of the tones and orders. It has to be updated by the same
    // command, or the display would go on with the old ones.
    EXPECT_EQ(view->GetPlot().m_dTone1, -250.0);
    EXPECT_EQ(view->GetPlot().m_abProductOrders[3], 1);
    // Reopened, it shows the frequency without its sign and the tick; Cancel keeps everything.
    {
        FillAndConfirm answer(std::function<bool(wxDialog&, int)>(
            [&](wxDialog& dialog, int)
            {
                EXPECT_EQ(GetTextOf(dialog, CImdSettingsDlg::kIdFrequency1), "250");
                EXPECT_TRUE(
                    dynamic_cast<wxCheckBox*>(dialog.FindWindow(CImdSettingsDlg::kIdAutoDetect))->GetValue());
                // A changed field before Cancel, so that the check afterwards can tell a kept
                // value from one written anyway.
                SetText(dialog, CImdSettingsDlg::kIdFrequency1, "900");
                return false;
            }));
        RunCommand(view_command::kIntermodulationSettings);
        EXPECT_EQ(answer.m_shown, 1);
    }
    EXPECT_EQ(slot.m_dImFrequency1, -250.0);

    // Set directly in the wizard's data to show where the dialog takes its two frequencies from.
    m_engine.m_reverbWizard.minFrequency = 125.0;
    m_engine.m_reverbWizard.maxFrequency = 4000.0;
    {
        FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                EXPECT_EQ(GetTextOf(dialog, CReverbPropertiesDlg::kIdMinFrequency), "125");
                EXPECT_EQ(GetTextOf(dialog, CReverbPropertiesDlg::kIdMaxFrequency), "4000");
                SavePicture(&dialog, "settings-reverberation.png");
                SetText(dialog, CReverbPropertiesDlg::kIdStartLevel, "-5");
                SetText(dialog, CReverbPropertiesDlg::kIdStopLevel, "-25");
                SetText(dialog, CReverbPropertiesDlg::kIdAveragePoints, "16");
                SetText(dialog, CReverbPropertiesDlg::kIdMinFrequency, "63");
                SetText(dialog, CReverbPropertiesDlg::kIdMaxFrequency, "8000");
            });
        // Catches a refusal's message so that the failure text can name the field; without
        // refusals it stays empty.
        MessageLog log;
        RunCommand(view_command::kReverbConfigure);
        EXPECT_EQ(answer.m_shown, 1);
        EXPECT_EQ(answer.m_refused, 0) << (log.texts.empty() ? "" : log.texts[0]);
    }
    EXPECT_EQ(m_engine.m_irDecayStartLevel, -5.0);
    EXPECT_EQ(m_engine.m_irDecayEndLevel, -25.0);
    EXPECT_EQ(m_engine.m_irRegressionPoints, 16);
    // The typed range goes to two places, the evaluation here and the wizard below. If only one
    // were written, the two would work on different bands.
    EXPECT_EQ(m_engine.m_irBandLowerLimit, 63.0);
    EXPECT_EQ(m_engine.m_irBandUpperLimit, 8000.0);
    EXPECT_EQ(m_engine.m_reverbWizard.minFrequency, 63.0);
    EXPECT_EQ(m_engine.m_reverbWizard.maxFrequency, 8000.0);
}

// "Load config" puts the toolbars in the order their stored rectangles give.
TEST_F(SettingsDialogsTest, LoadConfigPlacesTheToolbarsInTheirStoredOrder)
{
    CSndView* view = NewWindowOnSimulatedInput();
    ASSERT_NE(view, nullptr);
    const std::vector<std::string> before = ShownToolbarOrder();
    // The test needs two shown bars to exchange, since it indexes entries 0 and 1.
    ASSERT_GE(before.size(), 2u);
    // A file that puts the second shown bar before the first.
    LoadConfigText("[Toolbar " + before[1] + "]\nleft=0\ntop=0\nright=10\nbottom=10\n" + "[Toolbar " +
                   before[0] + "]\nleft=20\ntop=0\nright=30\nbottom=10\n");
    // Only the first two bars have a rectangle in the file, so the others are expected to keep
    // their places.
    std::vector<std::string> expected = before;
    std::swap(expected[0], expected[1]);
    EXPECT_EQ(ShownToolbarOrder(), expected);
}

// A toolbar rectangle that is no rectangle (right before left) or lies off this desktop leaves its
// bar where it is.
TEST_F(SettingsDialogsTest, LoadConfigLeavesToolbarsWhoseRectanglesDoNotFitTheDesktop)
{
    CSndView* view = NewWindowOnSimulatedInput();
    ASSERT_NE(view, nullptr);
    const std::vector<std::string> before = ShownToolbarOrder();
    ASSERT_GE(before.size(), 2u);
    // The second bar's rectangle has its right edge at -10, left of its left edge at 0. The first
    // bar's is well formed but begins at 50000, far outside the desktop. Taking either would
    // change the order compared below.
    LoadConfigText("[Toolbar " + before[1] + "]\nleft=0\ntop=0\nright=-10\nbottom=10\n" + "[Toolbar " +
                   before[0] + "]\nleft=50000\ntop=0\nright=50010\nbottom=10\n");
    EXPECT_EQ(ShownToolbarOrder(), before);
}

// The factors of the linear scaling scale the channels that the operations name by the same
// letters: "R-L" is channel 0 minus channel 1, so "R" scales channel 0 and "L" channel 1. A block
// of 0.5 in channel 0 and 0.25 in channel 1 comes out of each operation as its labels read.
TEST_F(SettingsDialogsTest, LinearScalingFactorsScaleTheChannelsTheirLettersName)
{
    struct Case
    {
        int operation;  // index of the time-domain radio
        const char* factorR;
        const char* factorL;
        // Worked out for samples of 0.5 in channel 0 and 0.25 in channel 1.
        float expected;  // channel 0 after the block's processing
    };
    // The results are 0.75, -0.5, 1.75 and 0.25. The factors differ in each row, so exchanged
    // channels would show: the first row would then give 0.5 - 2 * 0.25 = 0.
    const Case cases[] = {
        {2, "2", "1", 2.0f * 0.5f - 0.25f},  // R-L
        {2, "1", "4", 0.5f - 4.0f * 0.25f},
        {1, "3", "1", 3.0f * 0.5f + 0.25f},  // R+L
        {4, "1", "8", 0.5f / (8.0f * 0.25f)},  // R/L
    };
    // The test hands its own block to BlockStatistics, so the engine is opened without a capture
    // device.
    m_engine.m_nInputMode = CSoundIn::kInputNone;
    m_engine.m_nChannelMode = 3;  // both channels
    ASSERT_EQ(m_engine.OpenInput(), 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "operation " << c.operation << " R " << c.factorR << " L "
                                        << c.factorL);
        // Every case sets the operation and both factors, so nothing carries over from the row
        // before.
        FillAndConfirm answer(
            [&](wxDialog& dialog)
            {
                Press(dialog, CDualSettingsDlg::kTimeIds[c.operation]);
                Tick(dialog, CDualSettingsDlg::kIdLinearScaling, true);
                SetText(dialog, CDualSettingsDlg::kIdFactorR, c.factorR);
                SetText(dialog, CDualSettingsDlg::kIdFactorL, c.factorL);
            });
        RunCommand(command_id::kDsp);
        ASSERT_EQ(answer.m_shown, 1);
        // The channels lie one after the other and not interleaved: entries 0 to 15 are channel 0,
        // entries 16 to 31 channel 1.
        std::vector<float> block(2 * 16);
        std::fill_n(block.begin(), 16, 0.5f);
        std::fill_n(block.begin() + 16, 16, 0.25f);
        // Works in place, so the result of the operation replaces channel 0 and can be read from
        // the first entry. The block is filled anew for each case for that reason.
        m_engine.BlockStatistics(block.data(), 16, 16);
        EXPECT_FLOAT_EQ(block[0], c.expected);
    }
}

}  // namespace
