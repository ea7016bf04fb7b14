// Pulvera's window driven through its own handlers in this process (under Xvfb): the panel at the
// first paint and its rescale with the frame, the check marks, the settings and configuration
// commands through the file-dialog responder, and the program's own dialogs through their buttons.
#include "common/IniFile.h"
#include "common/controls/CaptionRoom.h"
#include "common/settings/WindowSettings.h"
#include "engine/ui/GeneratorDlg.h"
#include "generator_app/GeneratorCommands.h"
#include "generator_app/GeneratorMenus.h"
#include "generator_app/ui/GeneratorPanelConfig.h"
#include "generator_app/ui/GeneratorProgramDialogs.h"
#include "generator_app/ui/GeneratorWindow.h"
#include "generator_app/ui/MainFrame.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/FilterDialogSteps.h"
#include "tests/support/JackServer.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/TempHome.h"
#include "tests/support/TransferFunction.h"
#include "tests/support/WxEnvironment.h"
#include "texts/LanguageChoice.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace generator_ids;

namespace
{

// Stands in for the user interface as the core's message receiver. Tests end by requiring
// `messages` to be empty. They stream `messages.front()` behind that check, which works because
// GoogleTest evaluates the streamed text only when the check fails, and then the vector has an
// element.
class RecordingNotifications : public CEngineNotifications
{
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// Builds core, frame and menu bar anew for each test, inside the test process. Tests act through
// Command() and Work()-like events, then read the core's public fields and the controls. All of it
// runs on the GUI thread, so a test that waits for the window must let the toolkit handle events
// and not merely sleep.
class PulveraWindowTest : public testsupport::TempHomeTest
{
protected:
    // The order matters: first the ALSA default device and the texts, then the core, then the
    // frame that shares the core. GTEST_SKIP and ASSERT return from here early; GoogleTest then
    // leaves out the test body but still calls TearDown().
    void SetUp() override
    {
        if (!testsupport::WxStarted())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "no ALSA configuration on this machine";
        // The folder in which File() places its names must exist before the ALSA file device, the
        // settings or the WAVE files are written there.
        std::filesystem::create_directories(m_home.File("").parent_path());
        m_alsa.SetDefaultPlaybackFile(m_home.File("out.raw"));
        m_alsa.Apply();
        EnsureTextTable();
        InstallGeneratorStrings();
        m_core = std::make_shared<CGeneratorWnd>();
        // Attached before Create(), so that a message raised during creation is recorded as well.
        m_core->SetNotifications(&m_notes);
        m_core->Create();
        m_frame = new CMainFrame(m_core);
        m_frame->SetMenuBar(BuildGeneratorMenuBar(kMenuEnglish));
        m_frame->Show();
        // The panel comes into being with a paint, not with Show(). The loop therefore paints
        // until the panel is there, and gives up after 100 rounds so that a missing panel ends in
        // a failed check and not in a hang.
        for (int i = 0; i < 100 && Window().GetPanel() == nullptr; ++i)
        {
            testsupport::LetPaint();
            Window().Update();
        }
        // Panel() dereferences this pointer without a check, so no test body may run while it is
        // null.
        ASSERT_NE(Window().GetPanel(), nullptr);
    }

    void TearDown() override
    {
        // The frame is still null when SetUp() skipped the test before building it; the core is
        // null then too.
        if (m_frame != nullptr)
        {
            // The output stops while the frame still exists. Destroy() on a top-level window only
            // schedules the deletion; the idle processing carries it out, so the old frame is gone
            // before the next test builds its own.
            m_core->OnStop();
            m_frame->Destroy();
            wxTheApp->ProcessIdle();
        }
    }

    CGeneratorWindow& Window() { return *m_frame->GetGeneratorWindow(); }
    CGeneratorDlg& Panel() { return *Window().GetPanel(); }

    // The designer's OK with the filter switched on or off.
    void SwitchFreeFilter(bool on)
    {
        // Works on a copy of the whole filter record and changes only the switch, so corners and
        // order stay as they were. The ASSERT leaves only this helper: the calling test goes on,
        // with the failure recorded.
        CDesignedFilterSettings filter = m_core->m_generator.m_settings.m_filter;
        filter.m_bEnabled = on ? 1 : 0;
        ASSERT_TRUE(m_core->m_generator.SetFreeFilter(filter));
    }

    // Sends the menu command through the frame's own handlers and returns when the handler does.
    // For a command that opens a modal dialog this is only after the dialog has closed, which is
    // why such calls are wrapped in RunWithSteps() with the steps that close it.
    void Command(unsigned id)
    {
        wxCommandEvent event(wxEVT_MENU, WxId(id));
        event.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(event);
    }

    struct Mark
    {
        bool enabled;
        bool checked;
    };
    // Asks the handlers for a command's state with the event the toolkit itself uses for menus. A
    // new wxUpdateUIEvent starts with both flags false, so a command that nobody enables reads as
    // disabled.
    Mark UpdateUi(unsigned id)
    {
        wxUpdateUIEvent event(WxId(id));
        event.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(event);
        return {event.GetEnabled(), event.GetChecked()};
    }

    // Paints pending changes before the picture is taken, so it shows the state the test has just
    // reached. The picture goes to the test output folder and not to the temporary home. A failed
    // save is recorded but does not end the test.
    std::string Shot(const std::string& name)
    {
        const std::filesystem::path path = std::filesystem::path(TESSARIN_TEST_OUTPUT_DIR) / name;
        testsupport::LetPaint();
        m_frame->Update();
        EXPECT_TRUE(m_frame->SaveScreenshot(path.string()));
        return path.string();
    }

    // Takes its folder from the base class's m_home, which is constructed before this member.
    testsupport::AlsaTestConfig m_alsa{m_home.Root()};
    // Declared before m_core and so destroyed after it: the core holds a pointer to this object.
    RecordingNotifications m_notes;
    std::shared_ptr<CGeneratorWnd> m_core;
    // Not owned through this pointer: wxWidgets deletes the frame after Destroy(), so it must not
    // be deleted here.
    CMainFrame* m_frame = nullptr;
};

TEST_F(PulveraWindowTest, ShowsItsPanelWholeAndRescalesItWithTheFrame)
{
    wxPanel* panel = Panel().GetPanel();
    EXPECT_TRUE(panel->IsShown());
    EXPECT_EQ(Panel().GetScale(), 96.0);
    // The panel fits the window at the first paint.
    const wxSize client = Window().GetClientSize();
    EXPECT_LE(panel->GetSize().x, client.x);
    EXPECT_LE(panel->GetSize().y, client.y);
    // The program's frequency limit.
    EXPECT_EQ(m_core->m_generator.m_settings.m_freq_max, 20000.0);
    Shot("pulvera-panel-96.png");

    const wxSize before = panel->GetSize();
    const wxSize frame = m_frame->GetSize();
    // Only the width doubles. The expected scale follows from the width alone: 96 * 2 = 192.
    m_frame->SetSize(2 * frame.x, frame.y);
    // The resize reaches the panel through events, so the loop paints until the new scale shows,
    // at most 50 times. The further paint after it lets the remaining layout finish before sizes
    // are read.
    for (int i = 0; i < 50 && Panel().GetScale() != 192.0; ++i)
        testsupport::LetPaint();
    testsupport::LetPaint();
    EXPECT_DOUBLE_EQ(m_frame->GetCurrentScale(), 192.0);
    EXPECT_DOUBLE_EQ(Panel().GetScale(), 192.0);
    // Control sizes are whole pixels and need not double exactly, so a fifth of the old width is
    // allowed: a panel 500 pixels wide may end between 900 and 1100.
    EXPECT_NEAR(panel->GetSize().x, 2 * before.x, before.x / 5);
    // The frame grows in height with the panel where the panel needs it, so that none of it is cut off.
    if (panel->GetSize().y > client.y)
    {
        // `client` is the client area from before the resize. Growth is required only when the
        // enlarged panel is taller than that area; a panel that still fits asks nothing of the
        // frame's height.
        EXPECT_GT(m_frame->GetSize().y, frame.y);
    }
    EXPECT_LE(panel->GetSize().x, Window().GetClientSize().x);
    EXPECT_LE(panel->GetSize().y, Window().GetClientSize().y);
    Shot("pulvera-panel-192.png");
}

TEST_F(PulveraWindowTest, TheGermanLanguageGivesThePanelItsGermanLayout)
{
    // Collects the labels of the panel's direct children at the moment of the call. They are taken
    // as UTF-8 so that umlauts compare equal to the literals below.
    auto captions = [this]
    {
        std::vector<std::string> texts;
        for (wxWindow* child : Panel().GetPanel()->GetChildren())
            texts.push_back(child->GetLabel().utf8_string());
        return texts;
    };
    auto has = [](const std::vector<std::string>& texts, const std::string& text)
    { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
    EXPECT_FALSE(Panel().IsGermanLayout());
    EXPECT_TRUE(has(captions(), "Waveform"));

    // The layout follows the language whenever the panel is laid out (first paint or resize).
    const int language = GetLanguage();
    // The language is shared by the whole process. It is put back below before any check is made,
    // so that a failing check cannot leave later tests in German.
    SetLanguage(CGeneratorWindow::kGermanLanguage);
    const wxSize frame = m_frame->GetSize();
    m_frame->SetSize(frame.x * 3 / 2, frame.y);  // scale 144
    // Waits for any change from 96 and not for exactly 144, because the width is a whole number. A
    // frame 701 pixels wide grows to 1051, which gives 96 * 1051 / 701, about 143.93. The scale
    // check further down uses the same integer arithmetic.
    for (int i = 0; i < 50 && Panel().GetScale() == 96.0; ++i)
        testsupport::LetPaint();
    testsupport::LetPaint();
    SetLanguage(language);
    // The language has already been switched back, yet the panel is still German: changing the
    // language alone does not lay the panel out again.
    EXPECT_TRUE(Panel().IsGermanLayout());
    const std::vector<std::string> german = captions();
    for (const char* text : {"Signalform", "Sinus", "Rechteck", "Frequenz [Hz]", "Untergrenze", "Pegel",
                             "Lautstärke", "Verzögerung", "MLS-Länge"})
        EXPECT_TRUE(has(german, text)) << text;
    EXPECT_FALSE(has(german, "Waveform"));
    // The panel still fits the window.
    EXPECT_DOUBLE_EQ(Panel().GetScale(), 96.0 * (frame.x * 3 / 2) / frame.x);
    EXPECT_LE(Panel().GetPanel()->GetSize().x, Window().GetClientSize().x);
    EXPECT_LE(Panel().GetPanel()->GetSize().y, Window().GetClientSize().y);
    Shot("pulvera-panel-german.png");

    // Back to the first width. This resize lays the panel out again, now under the restored
    // language, so the English captions must return.
    m_frame->SetSize(frame);
    testsupport::LetPaint();
    EXPECT_FALSE(Panel().IsGermanLayout());
    EXPECT_TRUE(has(captions(), "Waveform"));
}

TEST_F(PulveraWindowTest, CheckMarksFollowTheOutputTheGeneratorAndTheToolWindows)
{
    // One command with the action that should set its check mark and the action that should clear
    // it. The loop below runs every row through the same sequence: off, on, off.
    struct Row
    {
        unsigned id;
        std::function<void()> on;
        std::function<void()> off;
    };
    // A reference to the generator's live settings: what a row writes here is what the update
    // handler reads.
    CSigGen_settings& s = m_core->m_generator.m_settings;
    auto tool = [this](unsigned id, wxWindow* (*get)(CGeneratorDlg&))
    {
        // A tool window is opened through its menu command but closed by hiding it directly, as if
        // the user had closed it. The mark must therefore follow the window's visibility and not a
        // count of commands.
        return Row{id, [this, id] { Command(id); },
                   [this, get]
                   {
                       // The getter may return null as long as the window has not been opened,
                       // which makes the first off() of a row do nothing.
                       if (wxWindow* window = get(Panel()))
                           window->Hide();
                   }};
    };
    // The tool() entries name wxWindow* as the lambda's return type because a lambda converts only
    // to a function pointer with exactly the same signature; a deduced pointer to the dialog's own
    // class would not match.
    const std::vector<Row> rows = {
        {kStart, [this] { Command(kStart); }, [this] { Command(kStop); }},
        {kAm, [&s] { s.m_am_on = 1; }, [&s] { s.m_am_on = 0; }},
        {kFreeFilter, [this] { SwitchFreeFilter(true); }, [this] { SwitchFreeFilter(false); }},
        tool(kStatistics, [](CGeneratorDlg& p) -> wxWindow* { return p.GetStatistics(); }),
        tool(kFreqPresets, [](CGeneratorDlg& p) -> wxWindow* { return p.GetPresets(); }),
        tool(kFrequencySlider, [](CGeneratorDlg& p) -> wxWindow* { return p.GetFrequencySlider(); }),
        tool(kVolumeSlider, [](CGeneratorDlg& p) -> wxWindow* { return p.GetVolumeSlider(); }),
        tool(kBalanceSlider, [](CGeneratorDlg& p) -> wxWindow* { return p.GetBalanceSlider(); }),
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.id);
        // Starts from a known state, so that the mark seen after on() is due to on() and not left
        // over from the start of the program or an earlier row.
        row.off();
        EXPECT_FALSE(UpdateUi(row.id).checked);
        row.on();
        EXPECT_TRUE(UpdateUi(row.id).checked);
        if (row.id == kStart)
        {
            // Start and Stop are marked as opposites: exactly one of them is checked, depending on
            // whether the output runs.
            EXPECT_FALSE(UpdateUi(kStop).checked);
        }
        row.off();
        EXPECT_FALSE(UpdateUi(row.id).checked);
        if (row.id == kStart)
        {
            EXPECT_TRUE(UpdateUi(kStop).checked);
        }
    }
    EXPECT_TRUE(m_notes.messages.empty()) << m_notes.messages.front();

    // Every command has its handler or stays disabled.
    for (unsigned id : {kShowGenerator,
                        kWriteWaveFile,
                        kSoundCardSettings,
                        kSelectSpeaker,
                        kPulseWidths,
                        kBurstGenerator,
                        kGaussGenerator,
                        kAdvSettings,
                        kPlayWaveFile,
                        kVolume,
                        kDistortion,
                        kCrestFactor,
                        kFm,
                        kAm,
                        kDcOffset,
                        kPiano,
                        kLanguage,
                        kAppAbout,
                        kSaveConfig,
                        kLoadConfig,
                        kFreeFilter,
                        kRiaaFilter})
        EXPECT_TRUE(UpdateUi(id).enabled) << id;
    for (unsigned id : {kEditUndo, kEditCut, kEditCopy, kEditPaste})
        EXPECT_FALSE(UpdateUi(id).enabled) << id;
    wxMenuBar* bar = m_frame->GetMenuBar();
    // The handlers can answer for a command that no menu shows, so two entries are also looked up
    // in the menu bar itself.
    ASSERT_NE(bar->FindItem(WxId(kShowGenerator)), nullptr);
    ASSERT_NE(bar->FindItem(WxId(kCrestFactor)), nullptr);
}

TEST_F(PulveraWindowTest, SettingsAndConfigurationGoThroughTheirFilesAndReopenTheToolWindows)
{
    const std::filesystem::path sgs = m_home.File("one.sgs");
    const std::filesystem::path ini = m_home.File("one.ini");
    std::string answer;
    // One responder serves both the save and the load dialogs. It captures `answer` by reference,
    // so assigning `answer` before a command chooses the file for that command.
    platform::ui::ScopedFileDialogResponder files([&answer](const platform::ui::FileDialogRequest&)
                                                  { return answer; });
    CSigGen_settings& s = m_core->m_generator.m_settings;

    s.m_frequency = 1234.0;
    answer = sgs.string();
    Command(kSaveSettings);
    ASSERT_TRUE(std::filesystem::exists(sgs));
    Command(kDefaultSettings);
    // Proves that the defaults really replaced the value, so that 1234 can come back only from the
    // file.
    EXPECT_NE(s.m_frequency, 1234.0);
    Command(kLoadSettings);
    // The chosen file is loaded once the dialog has gone, from the event loop.
    testsupport::LetPaint();
    EXPECT_EQ(s.m_frequency, 1234.0);

    // Configuration: two tool windows open at their places, a wave-file name with "%", a delay.
    s.SetWavefileName("C:/100% tone.wav");
    s.m_delay = 40;
    // The delay was written straight into the record; this brings the panel's controls in line
    // with it before the configuration is saved.
    Panel().UpdateControls();
    Command(kVolumeSlider);
    Command(kStatistics);
    Panel().GetVolumeSlider()->Move(300, 200);
    testsupport::LetPaint();
    // The position is read back after painting and not taken to be 300, 200, because the window
    // manager decides where the window really ends up.
    const wxPoint volumeAt = Panel().GetVolumeSlider()->GetPosition();
    answer = ini.string();
    Command(kSaveConfig);
    ASSERT_TRUE(std::filesystem::exists(ini));

    // Every item that was saved now gets a different value, so a load that restored nothing would
    // be noticed. The slider moves to 10, 10, which is well outside the 60 pixels allowed around
    // the old place near 300, 200.
    Panel().GetVolumeSlider()->Hide();
    Panel().GetStatistics()->Hide();
    Panel().GetVolumeSlider()->Move(10, 10);
    s.SetWavefileName("other.wav");
    s.m_frequency = 99.0;
    s.m_delay = 0;
    Panel().UpdateControls();
    Command(kLoadConfig);
    testsupport::LetPaint();
    EXPECT_EQ(s.GetWavefileName(), "C:/100% tone.wav");
    EXPECT_EQ(s.m_frequency, 1234.0);
    // The loaded delay is applied from the refreshed delay controls, not lost to the ones shown before.
    EXPECT_EQ(s.m_delay, 40);
    auto* delayEdit = dynamic_cast<wxTextCtrl*>(Panel().GetPanel()->FindWindow(CGeneratorDlg::kIdDelayEdit));
    ASSERT_NE(delayEdit, nullptr);
    EXPECT_EQ(delayEdit->GetValue(), "40");
    ASSERT_NE(Panel().GetVolumeSlider(), nullptr);
    EXPECT_TRUE(Panel().GetVolumeSlider()->IsShown());
    EXPECT_TRUE(Panel().GetStatistics()->IsShown());
    // The window manager's frame can shift a window between saving and placing, so the place has
    // to match only within 60 pixels.
    EXPECT_NEAR(Panel().GetVolumeSlider()->GetPosition().x, volumeAt.x, 60);
    EXPECT_NEAR(Panel().GetVolumeSlider()->GetPosition().y, volumeAt.y, 60);
    ASSERT_NE(Panel().GetPresets(), nullptr);  // the presets window exists afterwards
    EXPECT_TRUE(m_notes.messages.empty()) << m_notes.messages.front();

    // A "Count" of 150 loads the 100 presets the window holds, and no more.
    CIniFile file;
    ASSERT_TRUE(file.SetFileName(ini.string()));
    // `answer` still names this file, so the next kLoadConfig reads what is written here.
    file.WriteInt(generator_panel_config::kPresetsSection, "Count", 150);
    for (int i = 1; i <= 150; ++i)
        file.WriteDouble(generator_panel_config::kPresetsSection, "Button #" + std::to_string(i), 1000.0 + i);
    Command(kLoadConfig);
    const CFrequencyPresetsDlg& presets = *Panel().GetPresets();
    // The file counts buttons from 1 and the window counts presets from 0. Button #1 with 1001
    // lands at index 0, and Button #100 with 1100 at index 99. Button #101 would have been index
    // 100, which has to read as 0.0.
    EXPECT_EQ(presets.GetPreset(0), 1001.0);
    EXPECT_EQ(presets.GetButton(0)->GetLabel(), "1001.0");
    EXPECT_EQ(presets.GetPreset(generator_tools::kPresetCount - 1), 1000.0 + generator_tools::kPresetCount);
    EXPECT_EQ(presets.GetPreset(generator_tools::kPresetCapacity - 1), 1100.0);
    EXPECT_EQ(presets.GetPreset(generator_tools::kPresetCapacity), 0.0) << "not stored";
    // Called directly, the reader returns the number of presets it took: the capacity, although
    // "Count" says 150.
    EXPECT_EQ(generator_panel_config::ReadFrequencyPresets(file, generator_panel_config::kPresetsSection,
                                                           *Panel().GetPresets()),
              generator_tools::kPresetCapacity);
    // And all 100 go out again.
    const std::filesystem::path again = m_home.File("again.ini");
    answer = again.string();
    Command(kSaveConfig);
    CIniFile saved;
    ASSERT_TRUE(saved.SetFileName(again.string()));
    EXPECT_EQ(saved.ReadInt(generator_panel_config::kPresetsSection, "Count", 0),
              generator_tools::kPresetCapacity);
    EXPECT_EQ(saved.ReadDouble(generator_panel_config::kPresetsSection, "Button #100", 0.0), 1100.0);
}

// A configuration is a file anyone can edit: a frame rectangle across the whole 32-bit range
// would overflow its width (the undefined-behaviour sanitiser aborts). The rectangle is held to
// screen coordinates first; an inverted one leaves the frame as it is, and one that only reaches
// off the screen is placed as stored.
TEST_F(PulveraWindowTest, AFramePlacementAtTheEndsOfTheRangeLeavesTheFrameUsable)
{
    const std::filesystem::path ini = m_home.File("frame.ini");
    platform::ui::ScopedFileDialogResponder files([&ini](const platform::ui::FileDialogRequest&)
                                                  { return ini.string(); });
    // A real save supplies a complete placement record. The cases below then change only the
    // rectangle in it, and everything else in the configuration stays valid.
    Command(kSaveConfig);
    ASSERT_TRUE(std::filesystem::exists(ini));
    CIniFile file;
    ASSERT_TRUE(file.SetFileName(ini.string()));
    WindowPlacement placement = file.ReadPlacement(CGeneratorWnd::kMainframeSection, "WINDOWPLACEMENT", {});
    ASSERT_EQ(placement.length, 44);
    placement.showCmd = 1;
    // Runs one rectangle through the whole path: written to the file, loaded by the menu command,
    // then painted so that the frame takes its new size before the caller reads it.
    const auto load = [&](const WindowRect& rect)
    {
        placement.normalPosition = rect;
        ASSERT_TRUE(file.WritePlacement(CGeneratorWnd::kMainframeSection, "WINDOWPLACEMENT", placement));
        Command(kLoadConfig);
        testsupport::LetPaint();
    };
    // The left and top edges lie off the screen. The width must still be 650 - (-50) = 700, which
    // shows that this rectangle is placed as stored. The size also serves as the reference for the
    // inverted case.
    load({-50, -40, 650, 560});
    const wxSize placed = m_frame->GetSize();
    EXPECT_EQ(placed.x, 700);
    // Right and bottom lie before left and top, so there is no usable size; the frame must keep
    // the 700 pixels from the previous load.
    load({INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN});
    EXPECT_EQ(m_frame->GetSize(), placed);
    // Each rectangle is extreme on one axis and ordinary on the other. The full span is 2147483647
    // - (-2147483648) = 4294967295, which does not fit a 32-bit int. Afterwards the frame must be
    // larger than nothing and no larger than the screen.
    for (const WindowRect& hostile :
         {WindowRect{INT32_MIN, 0, INT32_MAX, 400}, WindowRect{0, INT32_MIN, 600, INT32_MAX}})
    {
        load(hostile);
        EXPECT_GT(m_frame->GetSize().x, 0);
        EXPECT_GT(m_frame->GetSize().y, 0);
        const wxRect screen = wxDisplay(0u).GetGeometry();
        EXPECT_LE(m_frame->GetSize().x, screen.width);
        EXPECT_LE(m_frame->GetSize().y, screen.height);
    }
}

TEST_F(PulveraWindowTest, SoundCardDialogRefusesARateOutOfRangeAndSwitchesToAsioAndBack)
{
    std::vector<std::string> boxes;
    // Answers each message box at once with OK and keeps its text. Without it the box would wait
    // for a user and the test would stand still.
    platform::ui::ScopedMessageBoxResponder answer(
        [&boxes](const platform::ui::MessageBoxRequest& request)
        {
            boxes.push_back(request.text);
            return wxID_OK;
        });
    // Finds the field by its type and not by an id: any text control on the dialog's first child
    // gets the rate. ChangeValue() sends no text event, so the dialog learns of the rate only when
    // OK is pressed.
    auto setRate = [](CSoundCardDlg& dialog, const char* rate)
    {
        for (wxWindow* child : dialog.GetChildren().front()->GetChildren())
            if (auto* edit = dynamic_cast<wxTextCtrl*>(child))
                edit->ChangeValue(rate);
    };
    // All three steps meet the same dialog. OK with 96000 raises the box and keeps the dialog
    // open; were it closed, the third step would find nothing and `ran` would not reach 3. The
    // third step enters 48000, the upper limit itself, which has to be accepted.
    std::size_t ran = testsupport::RunWithSteps(
        [this] { Command(kSoundCardSettings); },
        {testsupport::On<CSoundCardDlg>([&](CSoundCardDlg& d) { setRate(d, "96000"); }),
         testsupport::On<CSoundCardDlg>([](CSoundCardDlg& d) { testsupport::Press(d, wxID_OK); }),
         testsupport::On<CSoundCardDlg>(
             [&](CSoundCardDlg& d)
             {
                 EXPECT_EQ(boxes.size(), 1u);
                 setRate(d, "48000");
                 testsupport::Press(d, wxID_OK);
             })});
    EXPECT_EQ(ran, 3u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("between 8000 and 48000"), std::string::npos) << boxes[0];
    EXPECT_EQ(m_core->m_waveFormat.samplesPerSec, 48000u);
    EXPECT_EQ(m_core->m_generator.m_settings.m_sample_rate, 48000);

    // The ASIO button on a JACK server of the test's own: "JACK" is chosen (the device list goes
    // grey) and the output plays through it; then "do not use ASIO" brings the device list back and
    // the output plays on ALSA again.
    JackServer server;
    // Skipping here ends the test without the JACK part; the checks on the sample rate above have
    // been made by then.
    if (!server.Start(44100, 256))
        GTEST_SKIP() << server.Error();
    // Works the ASIO dialog inside an open sound card dialog. Entry 0 means no ASIO and entry 1 is
    // JACK. `expectedSelection` is what the dialog must show when it opens, that is the choice in
    // force before this call.
    auto choose = [](CSoundCardDlg& d, int entry, int expectedSelection)
    {
        testsupport::RunWithSteps([&d] { d.OnAsio(); },
                                  {testsupport::On<CAsioSettingsDlg>(
                                      [&](CAsioSettingsDlg& a)
                                      {
                                          EXPECT_EQ(a.m_pDevice->GetString(0), CAsioSettingsDlg::kNoAsio);
                                          EXPECT_EQ(a.m_pDevice->GetString(1), "JACK");
                                          EXPECT_EQ(a.m_pDevice->GetSelection(), expectedSelection);
                                          a.m_pDevice->SetSelection(entry);
                                          EXPECT_EQ(a.m_pControlPanel->IsEnabled(), false)
                                              << "JACK has no control panel";
                                          testsupport::Press(a, wxID_OK);
                                      })});
    };
    // Starts with the value the check below rejects, so a step that never ran cannot pass for a
    // list that was greyed.
    bool listEnabledWithAsio = true;
    ran = testsupport::RunWithSteps([this] { Command(kSoundCardSettings); },
                                    {testsupport::On<CSoundCardDlg>(
                                        [&](CSoundCardDlg& d)
                                        {
                                            EXPECT_TRUE(d.m_pDevice->IsEnabled());
                                            choose(d, 1, 0);
                                            listEnabledWithAsio = d.m_pDevice->IsEnabled();
                                            testsupport::Press(d, wxID_OK);
                                        })});
    EXPECT_EQ(ran, 1u);
    EXPECT_FALSE(listEnabledWithAsio);
    ASSERT_EQ(m_core->m_soundOut.m_nMode, CSoundOut::kModeAsio);
    Command(kStart);
    ASSERT_TRUE(m_core->IsRunning()) << (m_notes.messages.empty() ? "" : m_notes.messages.front());
    // The dialog had set 48000 Hz. Under JACK the rate belongs to the server, which was started
    // with 44100, and the generator has to follow it.
    EXPECT_EQ(m_core->m_generator.m_settings.m_sample_rate, 44100) << "the server's rate";
    EXPECT_TRUE(UpdateUi(kStart).checked);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    // The dialog stops the output, shows the list grey in ASIO mode, and starts it again afterwards.
    bool listEnabledAtOpen = true;
    // These two flags also start with the wrong values, so both have to be set by the step.
    bool listEnabledAfter = false;
    ran = testsupport::RunWithSteps([this] { Command(kSoundCardSettings); },
                                    {testsupport::On<CSoundCardDlg>(
                                        [&](CSoundCardDlg& d)
                                        {
                                            listEnabledAtOpen = d.m_pDevice->IsEnabled();
                                            choose(d, 0, 1);
                                            listEnabledAfter = d.m_pDevice->IsEnabled();
                                            testsupport::Press(d, wxID_OK);
                                        })});
    EXPECT_EQ(ran, 1u);
    EXPECT_FALSE(listEnabledAtOpen);
    EXPECT_TRUE(listEnabledAfter);
    // This mode is the one in which the output plays on ALSA; the next check shows that the
    // output, running before the dialog, runs again after it.
    EXPECT_EQ(m_core->m_soundOut.m_nMode, CSoundOut::kModeDirectSound);
    EXPECT_TRUE(m_core->IsRunning()) << "restarted, now on ALSA";

    // "JACK" chosen with the ASIO button, then Cancel: the output plays on ALSA as before.
    ran = testsupport::RunWithSteps([this] { Command(kSoundCardSettings); }, {testsupport::On<CSoundCardDlg>(
                                                                                 [&](CSoundCardDlg& d)
                                                                                 {
                                                                                     // The inner dialog is confirmed with OK and only the
                                                                                     // outer one is cancelled. The choice of JACK must
                                                                                     // therefore stay provisional until the sound card
                                                                                     // dialog itself is accepted.
                                                                                     choose(d, 1, 0);
                                                                                     testsupport::Press(
                                                                                         d, wxID_CANCEL);
                                                                                 })});
    EXPECT_EQ(ran, 1u);
    EXPECT_EQ(m_core->m_soundOut.m_nMode, CSoundOut::kModeDirectSound) << "Cancel switched to ASIO";
    EXPECT_TRUE(m_core->IsRunning());
    // The mode alone would not show that a device was opened again, so the stream is checked too.
    EXPECT_TRUE(m_core->m_soundOut.m_pStream != nullptr) << "the output does not play on ALSA";
    Command(kStop);
    EXPECT_TRUE(m_notes.messages.empty()) << m_notes.messages.front();
}

// Help > About: the box is wide enough for its caption "About Signal Generator" in the title bar.
TEST_F(PulveraWindowTest, TheAboutBoxHoldsItsWholeCaption)
{
    int width = 0;
    int room = 0;
    wxString title;
    const std::size_t ran =
        testsupport::RunWithSteps([this] { Command(kAppAbout); }, {testsupport::On<CGeneratorAboutDlg>(
                                                                      [&](CGeneratorAboutDlg& about)
                                                                      {
                                                                          // Title and sizes are copied while the dialog
                                                                          // exists, since it is gone once RunWithSteps() has
                                                                          // returned.
                                                                          title = about.GetTitle();
                                                                          width = about.GetSize().x;
                                                                          room = CaptionRoom(about);
                                                                          testsupport::Press(about, wxID_OK);
                                                                      })});
    EXPECT_EQ(ran, 1u);
    EXPECT_EQ(title, "About Signal Generator");
    // Guards the comparison that follows: if the needed room came out as 0, any width would pass.
    EXPECT_GT(room, 150);
    EXPECT_GE(width, room);
}

// Every dialog of Pulvera's menus, the program's own and the generator's, is wide enough for the
// window manager to show its whole caption in the title bar.
TEST_F(PulveraWindowTest, EveryMenuDialogHoldsItsWholeCaption)
{
    // The command that writes a WAVE file asks for a file name before or beside its length dialog;
    // the fixed answer keeps that request from waiting for a user.
    platform::ui::ScopedFileDialogResponder files([this](const platform::ui::FileDialogRequest&)
                                                  { return m_home.File("written.wav").string(); });
    struct Case
    {
        unsigned command;
        const char* caption;
    };
    const Case cases[] = {
        {kWriteWaveFile, "Select file length"},
        {kSoundCardSettings, "SoundCard settings"},
        {kSelectSpeaker, "Speaker select"},
        {kPulseWidths, "Pulse Widths"},
        {kBurstGenerator, "Burst generator"},
        {kAdvSettings, "Special settings"},
        {kPlayWaveFile, "Play Wav file"},
        {kVolume, "Volume"},
        {kDistortion, "Distortion"},
        {kCrestFactor, "Adjust Crest Factor"},
        {kFm, "frequency modulation"},
        {kAm, "amplitude modulation"},
        {kDcOffset, "DC offset"},
        {kFreeFilter, "Filter Designer"},
        {kRiaaFilter, "RIAA"},
        {kLanguage, "Language - Sprache"},
        {kAppAbout, "About Signal Generator"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.caption);
        wxString caption;
        int width = 0;
        int room = 0;
        // The step accepts any wxDialog, so one body serves all the commands, and the title check
        // afterwards tells whether the right dialog came up.
        const std::size_t ran = testsupport::RunWithSteps(
            [&] { Command(c.command); }, {testsupport::On<wxDialog>(
                                             [&](wxDialog& dialog)
                                             {
                                                 caption = dialog.GetTitle();
                                                 width = dialog.GetSize().x;
                                                 room = CaptionRoom(dialog);
                                                 // Not every dialog need have a Cancel button.
                                                 // Press() then reports false and the dialog is ended
                                                 // directly, as its modal loop would otherwise keep
                                                 // Command() from returning.
                                                 if (!testsupport::Press(dialog, wxID_CANCEL))
                                                     dialog.EndModal(wxID_CANCEL);
                                             })});
        ASSERT_EQ(ran, 1u);
        EXPECT_EQ(caption, c.caption);
        EXPECT_GT(room, 100);
        EXPECT_GE(width, room) << "the title bar cuts the caption";
    }
    EXPECT_TRUE(m_notes.messages.empty()) << m_notes.messages.front();
}

TEST_F(PulveraWindowTest, SpeakerCancelChangesNothingAndANewLayoutStopsTheOutput)
{
    Command(kStart);
    ASSERT_TRUE(m_core->IsRunning()) << (m_notes.messages.empty() ? "" : m_notes.messages.front());
    // A copy and not a reference, so that it keeps the layout from before the dialog.
    const auto speakers = m_core->m_speakers;
    // Switches the left speaker off and multichannel on. SetValue() sends no event, so the dialog
    // can learn of the change only by reading its controls when it is accepted.
    auto flip = [](CSpeakerDlg& d)
    {
        static_cast<wxToggleButton*>(d.FindWindow(CSpeakerDlg::kIdLeft))->SetValue(false);
        static_cast<wxCheckBox*>(d.FindWindow(CSpeakerDlg::kIdMultichannel))->SetValue(true);
    };
    testsupport::RunWithSteps([this] { Command(kSelectSpeaker); }, {testsupport::On<CSpeakerDlg>(
                                                                       [&](CSpeakerDlg& d)
                                                                       {
                                                                           flip(d);
                                                                           testsupport::Press(d, wxID_CANCEL);
                                                                       })});
    EXPECT_EQ(m_core->m_speakers, speakers);
    EXPECT_FALSE(m_core->IsMultichannel());
    EXPECT_TRUE(m_core->IsRunning());

    // The same changes as before, now confirmed with OK. Only this time may the layout change, and
    // the running output must stop with it.
    testsupport::RunWithSteps([this] { Command(kSelectSpeaker); }, {testsupport::On<CSpeakerDlg>(
                                                                       [&](CSpeakerDlg& d)
                                                                       {
                                                                           flip(d);
                                                                           testsupport::Press(d, wxID_OK);
                                                                       })});
    EXPECT_TRUE(m_core->IsMultichannel());
    EXPECT_FALSE(m_core->m_speakers[CGeneratorWnd::kLeft]);
    EXPECT_FALSE(m_core->IsRunning());
}

}  // namespace

namespace
{

// The two channels of 16-bit stereo samples: channel 1 carries the effects, channel 2 (effects on
// channel 1 only) the signal before them.
struct TwoChannels
{
    // The two vectors have equal length, and the same index means the same moment, which lets
    // `plain` serve as the input and `effects` as the output of a filter measurement.
    std::vector<double> effects;
    std::vector<double> plain;
};

// Starts at `offset` and takes four bytes for each frame, two for each channel. An incomplete
// frame at the end, as a file still being written may have, is dropped.
TwoChannels Split(const std::string& bytes, std::size_t offset)
{
    TwoChannels result;
    for (std::size_t i = offset; i + 4 <= bytes.size(); i += 4)
    {
        auto sample = [&](std::size_t at)
        {
            // Puts the low byte first. The bytes go through uint8_t because a negative char would
            // spread its sign over the high bits. The bytes 00 80 give 0x8000, which int16_t turns
            // into -32768.
            return static_cast<double>(static_cast<std::int16_t>(
                static_cast<std::uint8_t>(bytes[at]) | (static_cast<std::uint8_t>(bytes[at + 1]) << 8)));
        };
        result.effects.push_back(sample(i));
        result.plain.push_back(sample(i + 2));
    }
    return result;
}

std::string ReadAll(const std::filesystem::path& path)
{
    // Binary mode leaves the bytes unchanged. A file that cannot be opened yields an empty string
    // and not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The samples of a WAVE file's "data" chunk (16-bit stereo).
TwoChannels ReadWave(const std::filesystem::path& path)
{
    const std::string bytes = ReadAll(path);
    // Eight bytes are skipped from the chunk's name: four for "data" and four for its length. The
    // length is not read; everything up to the end of the file counts as samples. Without a "data"
    // chunk the result is empty, and the callers' checks fail on that.
    const std::size_t data = bytes.find("data");
    if (data == std::string::npos)
        return {};
    return Split(bytes, data + 8);
}

}  // namespace

// DSP > Filter > Free filter and RIAA open their dialogs; after OK the written WAVE file and the
// ALSA output carry the filter: a fourth-order Butterworth high-pass at 1 kHz has its -3 dB point
// within 2 % of 1 kHz and falls 24 dB per octave below it; the RIAA playback curve follows the
// standard's within 0.1 dB. A design that is unstable at the generator's rate is refused with a
// message and the high-pass plays on.
TEST_F(PulveraWindowTest, FreeFilterAndRiaaOpenTheirDialogsAndShapeWhatIsWrittenAndPlayed)
{
    CGenerator& generator = m_core->m_generator;
    // Holds for the high-pass part only. The rate is changed to 48000 further down, and the RIAA
    // part reads it again.
    const double rate = generator.m_settings.m_sample_rate;
    ASSERT_TRUE(UpdateUi(kFreeFilter).enabled);
    ASSERT_TRUE(UpdateUi(kRiaaFilter).enabled);
    std::vector<std::string> boxes;
    platform::ui::ScopedMessageBoxResponder answer(
        [&boxes](const platform::ui::MessageBoxRequest& request)
        {
            boxes.push_back(request.text);
            return wxID_OK;
        });
    // Opens the designer through the menu and enters a fourth-order Butterworth filter with the
    // two corners given as text. It returns the number of steps that ran, so 1 means the dialog
    // did appear.
    auto design = [this](const std::string& lower, const std::string& upper)
    {
        return testsupport::RunWithSteps([this] { Command(kFreeFilter); },
                                         {testsupport::DesignButterworthStep("4", lower, upper)});
    };
    ASSERT_EQ(design("1000", "25000"), 1u);
    EXPECT_TRUE(generator.IsFreeFilterOn());
    EXPECT_TRUE(UpdateUi(kFreeFilter).checked);
    EXPECT_DOUBLE_EQ(generator.m_settings.m_filter.m_dLowCorner, 1000.0);
    EXPECT_EQ(generator.m_settings.m_filter.m_nOrder, 4);

    // White noise with the effects on channel 1 only: channel 2 is the filter's input.
    generator.m_settings.m_mode = kGenModeWhiteNoise;
    generator.m_settings.m_effects_ch1_only = 1;
    generator.m_settings.m_output_on = 1;
    generator.SetLevel(0.5);
    // The fields above were written straight into the record; this call makes the generator take
    // them up.
    generator.ApplySettings();

    // Measures channel 1 against channel 2. The corner is sought 3.0103 dB, half the power, below
    // the measured passband and not below 0 dB, so a small error in level does not move it. Each
    // order adds about 6 dB per octave, so the fourth order must show about 24 dB between 250 and
    // 500 Hz.
    const auto checkHighPass = [rate](const TwoChannels& samples, testsupport::Averaging averaging)
    {
        ASSERT_GT(samples.effects.size(), 100000u);
        const testsupport::TransferFunction h(samples.plain, samples.effects, rate, 16384, averaging);
        const double passband = h.MeanDb(4000.0, 8000.0);
        const double corner = h.RisingCrossing(passband - 3.0103, 500.0, 2000.0);
        EXPECT_NEAR(passband, 0.0, 0.1);
        EXPECT_NEAR(corner / 1000.0, 1.0, 0.02) << corner;
        EXPECT_NEAR(h.MagnitudeDb(500.0) - h.MagnitudeDb(250.0), 24.0, 1.0);
    };
    // Writes a WAVE file through the menu: the responder supplies the file name and the step fills
    // in the length in seconds. The responder lives only for this call. The length goes into any
    // text field found two levels below the dialog.
    const auto writeWave = [this](const std::filesystem::path& file, const char* seconds = "6")
    {
        platform::ui::ScopedFileDialogResponder files([file](const platform::ui::FileDialogRequest&)
                                                      { return file.string(); });
        return testsupport::RunWithSteps([this] { Command(kWriteWaveFile); },
                                         {testsupport::On<CFileLengthDlg>(
                                             [seconds](CFileLengthDlg& dialog)
                                             {
                                                 for (wxWindow* child : dialog.GetChildren())
                                                     for (wxWindow* inner : child->GetChildren())
                                                         if (auto* edit = dynamic_cast<wxTextCtrl*>(inner))
                                                             edit->ChangeValue(seconds);
                                                 testsupport::Press(dialog, wxID_OK);
                                             })});
    };

    // The written WAVE file.
    const std::filesystem::path highPassWave = m_home.File("highpass.wav");
    ASSERT_EQ(writeWave(highPassWave), 1u);
    {
        SCOPED_TRACE("WAVE file");
        checkHighPass(ReadWave(highPassWave), testsupport::Averaging::CrossSpectrum);
    }

    // The ALSA output (the file device behind "default").
    Command(kStart);
    ASSERT_TRUE(m_core->IsRunning());
    const std::filesystem::path raw = m_home.File("out.raw");
    // Waits for 120000 frames of four bytes, about 2.7 seconds at 44100 Hz, which exceeds the
    // 100000 samples that checkHighPass() demands. The limit is 400 * 20 ms = 8 seconds. The
    // file's existence is tested first because file_size() throws for a missing file.
    for (int i = 0;
         i < 400 && (!std::filesystem::exists(raw) || std::filesystem::file_size(raw) < 4u * 120000u); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Command(kStop);
    {
        // A loaded machine may let the output run dry now and then: the median over the segments.
        SCOPED_TRACE("ALSA file device, underruns " + std::to_string(m_core->m_soundOut.GetUnderruns()));
        // The file device writes bare samples without a header, so splitting starts at byte 0.
        checkHighPass(Split(ReadAll(raw), 0), testsupport::Averaging::Median);
    }

    // A low-pass far above half the rate is unstable there: refused with the message, the high-pass
    // stays in the record and in the output.
    const std::size_t boxesBefore = boxes.size();
    ASSERT_EQ(design("0", "30000"), 1u);
    ASSERT_EQ(boxes.size(), boxesBefore + 1);
    // The message names the rate, as the same corner may be acceptable at another one. The stored
    // record must still hold the 1000 Hz corner, and the file written next must still show the
    // high-pass.
    EXPECT_EQ(boxes.back(), CGenerator::UnstableFilterMessage(rate));
    EXPECT_DOUBLE_EQ(generator.m_settings.m_filter.m_dLowCorner, 1000.0);
    const std::filesystem::path keptWave = m_home.File("kept.wav");
    ASSERT_EQ(writeWave(keptWave), 1u);
    {
        SCOPED_TRACE("after the refused design");
        checkHighPass(ReadWave(keptWave), testsupport::Averaging::CrossSpectrum);
    }

    // RIAA playback (the inverse switch), with the free filter off, at 48000 Hz (at 44100 Hz the
    // filter's own set lies within 0.1 dB with almost no room for a measurement's scatter; the
    // generator's tests hold it there on longer records).
    m_core->ApplySoundCardChoice(48000, 16, false);
    const double riaaRate = generator.m_settings.m_sample_rate;
    ASSERT_EQ(riaaRate, 48000.0);
    // Only the switch changes. The free filter has to be out of the path, or its high-pass would
    // be measured together with the RIAA curve.
    CDesignedFilterSettings off = generator.m_settings.m_filter;
    off.m_bEnabled = 0;
    ASSERT_TRUE(generator.SetFreeFilter(off));
    // The RIAA playback curve lifts the lowest tones by about 19 dB over 1 kHz, so a tone at 0.05
    // can reach about 0.46. A higher level would risk clipping, which distorts the measured curve;
    // the count of clipped samples is checked at the end.
    generator.SetLevel(0.05);
    ASSERT_EQ(testsupport::RunWithSteps([this] { Command(kRiaaFilter); }, {testsupport::RiaaPlaybackStep()}),
              1u);
    EXPECT_EQ(generator.m_riaaFilter.m_filter.m_bEnabled, 1);
    EXPECT_EQ(generator.m_riaaFilter.m_filter.m_nOption, 1);
    const std::filesystem::path riaaWave = m_home.File("riaa.wav");
    // Twenty seconds give 960000 frames. The long record averages out more of the noise's scatter,
    // which the limit of 0.1 dB needs.
    ASSERT_EQ(writeWave(riaaWave, "20"), 1u);
    const TwoChannels riaa = ReadWave(riaaWave);
    const testsupport::TransferFunction h(riaa.plain, riaa.effects, riaaRate, 32768);
    double worst = 0.0;
    // Steps by a twelfth of an octave: 120 frequencies from 20 Hz to about 19331 Hz. Only the
    // largest deviation is kept, so one bad point is enough to fail.
    for (double f = 20.0; f <= 20000.0 * 1.0001; f *= std::pow(2.0, 1.0 / 12.0))
        worst = std::max(worst, std::fabs(h.MagnitudeDb(f) - testsupport::RiaaPlaybackDb(f)));
    EXPECT_LT(worst, 0.1);
    EXPECT_EQ(generator.GetClippedSamples(), 0);
    // Still just the one box from the refused low-pass: neither the RIAA dialog nor the writing
    // raised another.
    EXPECT_EQ(boxes.size(), boxesBefore + 1);
    EXPECT_TRUE(m_notes.messages.empty()) << m_notes.messages.front();
}

namespace
{

// A control's event on Pulvera's panel, as the toolkit delivers it when the user works the control.
void Work(CGeneratorDlg& panel, int id, wxEventType type, int value = 0)
{
    // A missing control ends this helper only; the test that called it goes on with the failure
    // recorded.
    wxWindow* control = panel.GetPanel()->FindWindow(id);
    ASSERT_NE(control, nullptr) << id;
    // A slider is moved first, so that a handler finds the same value in the control as in the
    // event; SetValue() itself sends nothing. A check box keeps its tick here and its event
    // carries the default 0.
    if (auto* slider = dynamic_cast<wxSlider*>(control))
        slider->SetValue(value);
    wxCommandEvent event(type, id);
    event.SetEventObject(control);
    event.SetInt(value);
    control->ProcessWindowEvent(event);
}

// The peak of the last 100 ms of a channel of what the output wrote, in dBFS.
double LastPeakDb(const std::vector<double>& channel)
{
    // min() keeps the start index from wrapping below zero when the channel has fewer than 4410
    // samples, which is 100 ms at 44100 Hz. A peak of 6172 gives about -14.5 dB. Silence or an
    // empty channel gives minus infinity, which no level check accepts.
    double peak = 0.0;
    for (std::size_t i = channel.size() - std::min<std::size_t>(channel.size(), 4410); i < channel.size();
         ++i)
        peak = std::max(peak, std::fabs(channel[i]));
    return 20.0 * std::log10(peak / 32767.0);
}

}  // namespace

// While the output plays: -20 dB switched in besides the -3 dB of a new start, the balance moved to
// the right, then the volume slider moved to -14.50 dB. Once the level's glide is over the panel
// shows the switches out and the balance in the middle, and both channels of the ALSA output play
// at the level its text shows.
TEST_F(PulveraWindowTest, AVolumeChangeWhilePlayingShowsTheLevelThatSounds)
{
    CGeneratorDlg& panel = Panel();
    auto text = [&panel]
    {
        return dynamic_cast<wxStaticText*>(panel.GetPanel()->FindWindow(CGeneratorDlg::kIdLevelText))
            ->GetLabel();
    };
    auto ticked = [&panel](int id)
    { return dynamic_cast<wxCheckBox*>(panel.GetPanel()->FindWindow(id))->GetValue(); };
    Command(kStart);
    ASSERT_TRUE(m_core->IsRunning());
    Work(panel, CGeneratorDlg::kIdMute, wxEVT_CHECKBOX);
    Work(panel, CGeneratorDlg::kIdAttenuator20, wxEVT_CHECKBOX);
    Work(panel, CGeneratorDlg::kIdBalanceSlider, wxEVT_SLIDER, 50);
    // The -3 dB of the start and the -20 dB add up to -23. Moving the balance does not change the
    // figure shown.
    EXPECT_EQ(text(), "-23.00dB");
    // Lets the attenuated, unbalanced sound play for a while, so the volume change below acts on a
    // running output and not on one that is just starting.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Position 29 of the volume slider: 10^(-29/40), -14.50 dB.
    Work(panel, CGeneratorDlg::kIdVolumeSlider, wxEVT_SLIDER, 29);
    for (int i = 0; i < 100 && ticked(CGeneratorDlg::kIdAttenuator3); ++i)
    {
        // This is the GUI thread, so sleeping alone would keep the panel from ever being updated.
        // Yield() handles the waiting events in each round; the loop ends when the -3 dB switch
        // shows as out, or after about two seconds.
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(text(), "-14.50dB");
    EXPECT_FALSE(ticked(CGeneratorDlg::kIdAttenuator3));
    EXPECT_FALSE(ticked(CGeneratorDlg::kIdAttenuator20));
    EXPECT_EQ(
        dynamic_cast<wxSlider*>(panel.GetPanel()->FindWindow(CGeneratorDlg::kIdBalanceSlider))->GetValue(),
        0);
    Shot("pulvera-after-volume.png");
    // Half a second more of output, then its last 100 ms.
    const std::filesystem::path raw = m_home.File("out.raw");
    // Taken after the panel has settled. Waiting for 22050 further frames of four bytes, half a
    // second, puts the 100 ms that are measured wholly behind the glide.
    const auto size = std::filesystem::file_size(raw);
    for (int i = 0; i < 200 && std::filesystem::file_size(raw) < size + 4u * 22050u; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Command(kStop);
    const TwoChannels played = Split(ReadAll(raw), 0);
    // stod() stops at the first character that is not part of a number, so "-14.50dB" gives -14.5.
    // The measurement is thus held against the text on the panel.
    const double shown = std::stod(text().utf8_string());
    // Both channels are compared with the same figure, so a balance still off centre would show in
    // one of them. No effect is on in this test, so `effects` and `plain` are simply the first and
    // second channel.
    EXPECT_NEAR(LastPeakDb(played.effects), shown, 0.05);
    EXPECT_NEAR(LastPeakDb(played.plain), shown, 0.05);
    EXPECT_TRUE(m_notes.messages.empty()) << m_notes.messages.front();
}

// A corner frequency above the free filter designer's range is refused in a box that bears the
// running program's name (not Tessarin's) and names the limits in full; the dialog stays open.
TEST_F(PulveraWindowTest, FreeFilterCornerOutOfRangeIsRefusedInTheProgramsOwnBox)
{
    // Keeps the whole request and not only its text, because the caption is checked as well.
    std::vector<platform::ui::MessageBoxRequest> boxes;
    platform::ui::ScopedMessageBoxResponder answer(
        [&boxes](const platform::ui::MessageBoxRequest& request)
        {
            boxes.push_back(request);
            return wxID_OK;
        });
    const std::size_t ran = testsupport::RunWithSteps(
        [this] { Command(kFreeFilter); },
        {testsupport::On<CFilterDesignerDlg>(
             [](CFilterDesignerDlg& dialog)
             {
                 // 2e9 is twice the upper limit of 1000000000 and is a number the field can read,
                 // so the refusal is about the range and not about the spelling.
                 dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CFilterDesignerDlg::kIdUpper))
                     ->ChangeValue("2e9");
                 testsupport::Press(dialog, wxID_OK);
             }),
         testsupport::On<CFilterDesignerDlg>(
             [](CFilterDesignerDlg& dialog)
             {
                 // Reached only if the refusal left the dialog open; `ran` would be 1 otherwise.
                 // The dialog is then ended without accepting anything, so the filter has to be
                 // off afterwards.
                 EXPECT_TRUE(dialog.IsModal());
                 dialog.EndModal(wxID_CANCEL);
             })});
    EXPECT_EQ(ran, 2u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(": please enter a number between 0 and 1000000000."), std::string::npos)
        << boxes[0].text;
    EXPECT_EQ(boxes[0].caption, wxTheApp->GetAppDisplayName().utf8_string());
    EXPECT_NE(boxes[0].caption, "Tessarin");
    EXPECT_FALSE(m_core->m_generator.IsFreeFilterOn());
}

// A frequency above Pulvera's 20000 Hz typed into the panel (Enter) is refused with the range
// message; the generator keeps its frequency.
TEST_F(PulveraWindowTest, AFrequencyAboveTheLimitIsRefused)
{
    std::vector<std::string> boxes;
    platform::ui::ScopedMessageBoxResponder answer(
        [&boxes](const platform::ui::MessageBoxRequest& request)
        {
            boxes.push_back(request.text);
            return wxID_OK;
        });
    CGeneratorDlg& panel = Panel();
    auto* edit = dynamic_cast<wxTextCtrl*>(panel.GetPanel()->FindWindow(CGeneratorDlg::kIdFrequencyEdit));
    ASSERT_NE(edit, nullptr);
    // ChangeValue() sends no event, so the number is judged only when Work() delivers the Enter
    // key.
    edit->ChangeValue("25000");
    Work(panel, CGeneratorDlg::kIdFrequencyEdit, wxEVT_TEXT_ENTER);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Please enter a number between 0 and 20000."}));
    EXPECT_EQ(m_core->m_generator.m_settings.m_frequency, 1000.0);
    // The refused text stays in the field for the user to correct, while the generator keeps its
    // 1000 Hz.
    EXPECT_EQ(edit->GetValue(), "25000");
    // The limit itself is allowed: 20000 is taken over and the number of boxes stays at one.
    edit->ChangeValue("20000");
    Work(panel, CGeneratorDlg::kIdFrequencyEdit, wxEVT_TEXT_ENTER);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(m_core->m_generator.m_settings.m_frequency, 20000.0);
}
