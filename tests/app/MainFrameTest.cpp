#include "app/AnalyzerApp.h"
#include "app/ChildFrame.h"
#include "app/CommandPrompts.h"
#include "app/MainFrame.h"
#include "app/SndDoc.h"
#include "applications/MeasurementWizardStarters.h"
#include "applications/ui/TrackingSweepCommands.h"
#include "common/controls/BarComboBox.h"
#include "display/settings/ViewSettings.h"
#include "engine/SoundIn.h"
#include "platform/ui/MdiContainer.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/display/ScopedLanguage.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempHome.h"
#include "tests/support/WxEnvironment.h"
#include "texts/TextTable.h"
#include "view/SndView.h"

#include "dsp/FftWindow.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace
{

class MainFrameTest : public testsupport::MainFrameFixture
{
protected:
    // A mono 16-bit PCM wave file of a number of frames at 8000 Hz.
    std::string WriteWave(const std::string& name, std::uint32_t frames)
    {
        const std::uint32_t rate = 8000, dataBytes = frames * 2;
        std::string bytes;
        const auto text = [&](const char* s) { bytes.insert(bytes.end(), s, s + 4); };
        const auto u32 = [&](std::uint32_t v)
        {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<char>(v >> (8 * i)));
        };
        const auto u16 = [&](std::uint16_t v)
        {
            bytes.push_back(static_cast<char>(v));
            bytes.push_back(static_cast<char>(v >> 8));
        };
        text("RIFF");
        u32(36 + dataBytes);
        text("WAVE");
        text("fmt ");
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        u32(rate * 2);
        u16(2);
        u16(16);
        text("data");
        u32(dataBytes);
        bytes.resize(bytes.size() + dataBytes, '\0');
        const std::string path = m_home.File(name).string();
        testsupport::WriteBytes(path, bytes);
        return path;
    }
};

TEST_F(MainFrameTest, ToolbarsFollowTheGuiMode)
{
    CMainFrame* frame = Create(0);
    const auto& table = frame->GetToolbarTable();
    // Expert mode: every toolbar that has a working button; not the logger toolbar.
    EXPECT_TRUE(frame->IsToolbarShown(table[0]));
    for (wxToolBar* bar : table)
        EXPECT_EQ(frame->IsToolbarShown(bar), CMainFrame::HasCommandButtons(bar));
    EXPECT_FALSE(frame->IsToolbarShown(frame->GetLoggerToolbar()));
    frame->Destroy();
    m_frame = nullptr;

    frame = Create(1);
    // Simple mode: only the main toolbar and the logger toolbar, both with large buttons.
    EXPECT_TRUE(frame->IsToolbarShown(frame->GetToolbarTable()[0]));
    EXPECT_EQ(frame->IsToolbarShown(frame->GetLoggerToolbar()),
              CMainFrame::HasCommandButtons(frame->GetLoggerToolbar()));
    for (int i = 1; i < CMainFrame::kToolbarCount; ++i)
        EXPECT_FALSE(frame->IsToolbarShown(frame->GetToolbarTable()[i])) << CMainFrame::GetToolbarNames()[i];
    EXPECT_EQ(frame->GetToolbarTable()[0]->GetToolBitmapSize().y, 32);
    EXPECT_EQ(frame->GetToolbarTable()[0]->GetToolsCount(), 3u);
}

TEST_F(MainFrameTest, ComboBoxesAndStatusPanes)
{
    CMainFrame* frame = Create();
    EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 6);
    CBarComboBox* weighting = frame->GetWeightingCombo();
    ASSERT_NE(weighting, nullptr);
    ASSERT_EQ(weighting->GetCount(), 8u);
    const char* names[] = {"Z", "A", "C", "ITU-468", "ITU-ARM", "U", "AU", "US1"};
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(weighting->GetString(i), names[i]);
    CBarComboBox* fft = frame->GetFftSizeCombo();
    ASSERT_NE(fft, nullptr);
    ASSERT_EQ(fft->GetCount(), 18u);
    EXPECT_EQ(fft->GetString(0), "128");
    EXPECT_EQ(fft->GetString(17), "16777216");
    CHistoryComboBox* octave = frame->GetOctaveFractionCombo();
    ASSERT_NE(octave, nullptr);
    ASSERT_EQ(octave->GetCount(), 9u);
    EXPECT_EQ(octave->GetSelection(), 1);
    EXPECT_EQ(octave->GetString(0).utf8_string(), GetText(1000028));
    EXPECT_EQ(octave->GetString(8).utf8_string(), GetText(1000181));
    EXPECT_EQ(octave->GetString(3), "1/6");
    EXPECT_EQ(octave->GetParent(), frame->GetToolbarTable()[CMainFrame::kToolbarCount - 1]);

    // The two status-bar lists cover their panes, also after the window changed its size.
    wxStatusBar* bar = frame->GetStatusBar();
    const auto coversPane = [&](wxWindow* list, int pane)
    {
        // The toolkit's size events come in their own time on a busy machine.
        wxRect field;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do
        {
            wxTheApp->Yield(true);
            ASSERT_TRUE(bar->GetFieldRect(pane, field));
            if (list->GetRect() == field)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        EXPECT_EQ(list->GetParent(), bar);
        EXPECT_EQ(list->GetRect(), field) << "pane " << pane;
    };
    coversPane(fft, 2);
    coversPane(weighting, 4);
    frame->SetSize(frame->GetSize() + wxSize(120, 0));
    wxTheApp->Yield(true);
    coversPane(fft, 2);
    coversPane(weighting, 4);
    // The window pane shows every window's name whole.
    for (int type = 0; type <= kFftWindowLastType; ++type)
    {
        CFftWindow window;
        std::vector<float> values(64);
        window.Generate(values.data(), 64, type);
        wxRect field;
        ASSERT_TRUE(bar->GetFieldRect(5, field));
        EXPECT_LE(bar->GetTextExtent(wxString::FromUTF8(window.m_name)).x + 4, field.GetWidth())
            << window.m_name;
    }
    fft->SetSelection(5);
    weighting->SetSelection(1);
    testsupport::SavePicture(bar, "status-bar-lists.png");
    testsupport::SavePicture(frame->GetToolbarTable()[CMainFrame::kToolbarCount - 1],
                             "options-toolbar-list.png");
}

// The window pane shows every window name the program offers whole, as the bar draws it: the size
// grip, which the toolkit draws over the end of the last pane, leaves the text its room. The
// bar's own ellipsis flag says whether it had to shorten what it drew.
TEST_F(MainFrameTest, TheWindowPaneShowsEveryWindowNameWholeBesideTheSizeGrip)
{
    CMainFrame* frame = Create();
    wxStatusBar* bar = frame->GetStatusBar();
    constexpr int kWindowPane = 5;
    const auto draw = [&](const std::string& text)
    {
        bar->SetStatusText(wxString::FromUTF8(text), kWindowPane);
        bar->Refresh();
        bar->Update();
        wxTheApp->Yield(true);
    };
    // The grip shows on a frame that can be resized and is not maximised: a square as tall as the
    // bar's client area, less two pixels. The text keeps a margin of 2 pixels on either side.
    ASSERT_TRUE(bar->HasFlag(wxSTB_SIZEGRIP));
    ASSERT_TRUE(frame->HasFlag(wxRESIZE_BORDER));
    ASSERT_FALSE(frame->IsMaximized());
    const auto room = [&]
    {
        wxRect field;
        EXPECT_TRUE(bar->GetFieldRect(kWindowPane, field));
        return field.GetWidth() - 2 * 2 - (bar->GetClientSize().y - 2);
    };
    // A text too long for the pane comes out shortened: the flag tells what was drawn.
    draw("Rife-Vincent 10 Rife-Vincent 10");
    ASSERT_TRUE(bar->GetField(kWindowPane).IsEllipsized()) << "the bar was not drawn";
    for (int type = 0; type <= kFftWindowLastType; ++type)
    {
        const std::string name = FftWindowName(type);
        draw(name);
        EXPECT_FALSE(bar->GetField(kWindowPane).IsEllipsized()) << name;
        EXPECT_LE(bar->GetTextExtent(wxString::FromUTF8(name)).x, room()) << name;
    }
    // Also after the frame changed its size.
    frame->SetSize(frame->GetSize() + wxSize(-100, 40));
    wxTheApp->Yield(true);
    draw("Rife-Vincent 11");
    EXPECT_FALSE(bar->GetField(kWindowPane).IsEllipsized());
    EXPECT_LE(bar->GetTextExtent("Rife-Vincent 11").x, room());
    draw("Rectangular");
    EXPECT_FALSE(bar->GetField(kWindowPane).IsEllipsized());
    testsupport::SavePicture(bar, "status-bar-rectangular.png");
    draw("Rife-Vincent 10");
    testsupport::SavePicture(bar, "status-bar-rife-vincent-10.png");
}

TEST_F(MainFrameTest, PromptStringsSplitIntoStatusTextAndToolTip)
{
    struct Case
    {
        const char* prompt;
        const char* message;
        bool hasTip;
        const char* tip;
    };
    const Case cases[] = {
        {"Open an existing document\nOpen", "Open an existing document", true, "Open"},
        {"Whole prompt without a tip", "Whole prompt without a tip", false, ""},
        {"a\nb\nc", "a", true, "b"},
        {"", "", false, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CMainFrame::MessageFromPrompt(c.prompt), c.message);
        std::string tip;
        EXPECT_EQ(CMainFrame::ToolTipFromPrompt(c.prompt, tip), c.hasTip) << c.prompt;
        if (c.hasTip)
        {
            EXPECT_EQ(tip, c.tip);
        }
    }
}

// The message pane names the running input. A menu's prompts cover it while the menu is open; once
// the highlight leaves the items or the menu closes, the input shows again, also when the windows
// renamed it meanwhile. A tool without help text leaves it in view.
TEST_F(MainFrameTest, TheMessagePaneShowsItsOwnTextAgainWhenTheMenuCloses)
{
    InstallCommandPrompts();
    CMainFrame* frame = Create();
    wxStatusBar* bar = frame->GetStatusBar();
    frame->SetStatusPaneText(0, "Input: ALSA \"default\"");
    const auto highlight = [&](int id)
    {
        wxMenuEvent event(wxEVT_MENU_HIGHLIGHT, id);
        frame->ProcessWindowEvent(event);
    };
    const auto close = [&]
    {
        wxMenuEvent event(wxEVT_MENU_CLOSE, 0, frame->GetMenuBar()->GetMenu(0));
        frame->ProcessWindowEvent(event);
    };
    const int open = command_id::WxCommandId(command_id::kFileOpen);

    highlight(open);
    EXPECT_EQ(bar->GetStatusText(0), "Open an existing workspace");
    highlight(wxID_NONE);
    EXPECT_EQ(bar->GetStatusText(0), "Input: ALSA \"default\"") << "the highlight left the items";
    highlight(open);
    close();
    EXPECT_EQ(bar->GetStatusText(0), "Input: ALSA \"default\"") << "the menu closed";
    // Renamed while the prompt covers it: the new name shows when the menu closes.
    highlight(open);
    frame->SetStatusPaneText(0, "Input: ALSA \"bench\"");
    EXPECT_EQ(bar->GetStatusText(0), "Open an existing workspace");
    close();
    EXPECT_EQ(bar->GetStatusText(0), "Input: ALSA \"bench\"");
    // Tool help: shown while the mouse is over the tool; a tool without help text hides nothing.
    frame->DoGiveHelp("Start the measurement", true);
    EXPECT_EQ(bar->GetStatusText(0), "Start the measurement");
    frame->DoGiveHelp("", false);
    EXPECT_EQ(bar->GetStatusText(0), "Input: ALSA \"bench\"");
    frame->DoGiveHelp("", true);
    EXPECT_EQ(bar->GetStatusText(0), "Input: ALSA \"bench\"");
    // The other panes are the windows' alone.
    frame->SetStatusPaneText(1, "48000");
    highlight(open);
    close();
    EXPECT_EQ(bar->GetStatusText(1), "48000");
}

TEST_F(MainFrameTest, PresetTimersFireOnceAndPostTheirCommand)
{
    CMainFrame* frame = Create();
    int secondPhase = 0, reset = 0;
    frame->Bind(
        wxEVT_MENU, [&](wxCommandEvent&) { ++secondPhase; },
        command_id::WxCommandId(command_id::kPresetsSecondPhase));
    frame->Bind(
        wxEVT_MENU, [&](wxCommandEvent&) { ++reset; },
        command_id::WxCommandId(command_id::kResetAllMeasurements));
    frame->StartPresetTimer(CMainFrame::kTimerPresetsSecondPhase, 5);
    frame->StartPresetTimer(CMainFrame::kTimerResetMeasurements, 5);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < end)
    {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(secondPhase, 1);
    EXPECT_EQ(reset, 1);
}

TEST_F(MainFrameTest, ChildFrameIgnoresCloseWhileThereIsNoMenuBar)
{
    CMainFrame* frame = Create();
    auto* child = new CChildFrame(frame, "View");
    child->Show();
    wxMenuBar* bar = frame->GetMenuBar();
    frame->SetMenuBar(nullptr);
    EXPECT_FALSE(child->Close());
    child->Maximise();
    EXPECT_FALSE(child->IsMaximised());
    frame->SetMenuBar(bar);
    child->Maximise();
    EXPECT_TRUE(child->IsMaximised());
    EXPECT_TRUE(child->Close());
}

TEST_F(MainFrameTest, DroppedWaveFilesAreCheckedAgainstTheLengthLimit)
{
    const std::string exact = WriteWave("exact.wav", 61 * 8000);
    const std::string longer = WriteWave("longer.wav", 61 * 8000 + 800);  // 61.1 s
    const std::string junk = m_home.File("junk.wav").string();
    std::ofstream(junk) << "not a wave file";
    EXPECT_EQ(CMainFrame::CheckDroppedFiles({exact}), "");
    const std::string tooLong = CMainFrame::CheckDroppedFiles({exact, longer});
    EXPECT_NE(tooLong.find("limited to 61s"), std::string::npos) << tooLong;
    // The first refused file decides the message.
    EXPECT_EQ(CMainFrame::CheckDroppedFiles({junk, longer}), "invalid .wav file");
}

TEST_F(MainFrameTest, DroppedFilesGoToOneWindowEach)
{
    CMainFrame* frame = Create();
    m_app->OnFileNew();
    const std::string a = WriteWave("a.wav", 800), b = WriteWave("b.wav", 800), c = WriteWave("c.wav", 800);
    EXPECT_TRUE(frame->OnDropFiles({a, b, c}, wxPoint(-1000, -1000)));
    const auto& frames = frame->GetContainer()->GetChildFrames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0]->GetTitle(), "a");
    EXPECT_EQ(frames[1]->GetTitle(), "b");
    EXPECT_EQ(frames[2]->GetTitle(), "c");
    // One file dropped onto the second window goes there (the windows are tiled now).
    const wxPoint centre = frames[1]->GetScreenRect().GetPosition() + wxPoint(40, 60);
    EXPECT_TRUE(frame->OnDropFiles({a}, centre));
    EXPECT_EQ(frames[1]->GetTitle(), "a");
    EXPECT_EQ(frames[0]->GetTitle(), "a");
    EXPECT_EQ(frames[2]->GetTitle(), "c");
    // A refused drop loads nothing.
    const std::string longer = WriteWave("long.wav", 62 * 8000);
    EXPECT_FALSE(frame->OnDropFiles({c, longer}, centre));
    EXPECT_EQ(frames[0]->GetTitle(), "a");
}

}  // namespace

namespace
{

// The toolbar's toggles are pressed exactly while the state they toggle is on: through every state
// of "Pk" and "Avg", for "2Ch", "Ch1" and "Ch2", and for "Sm", which only shows the smoothing.
// The main frame with a workspace and its measurement window open; the windows close before the
// engine and the document they show.
class MainFrameWithViewTest : public testsupport::EngineFrameFixture
{
protected:
    CSndView* OpenWorkspace()
    {
        m_app->OnFileNew();
        wxTheApp->Yield(true);
        return m_frame->GetActiveView();
    }
    // The menu bar of a new main window made in the current language, with a workspace open;
    // null when no workspace opens.
    wxMenuBar* MenuBarOfNewFrame()
    {
        DestroyFrame();
        m_app->m_pDocument.reset();
        CreateWithEngine();
        return OpenWorkspace() ? m_frame->GetMenuBar() : nullptr;
    }
    // The toolbar and the button of a command; none where no toolbar has it.
    std::pair<wxToolBar*, wxToolBarToolBase*> ToolOf(int id) const
    {
        for (wxToolBar* bar : m_frame->GetToolbarTable())
            if (wxToolBarToolBase* tool = bar ? bar->FindById(command_id::WxCommandId(id)) : nullptr)
                return {bar, tool};
        return {nullptr, nullptr};
    }
    // As a click does: the tool flips itself, then the command runs.
    void Press(int id)
    {
        wxCommandEvent click(wxEVT_TOOL, command_id::WxCommandId(id));
        const auto [bar, tool] = ToolOf(id);
        ASSERT_NE(bar, nullptr);
        bar->ToggleTool(command_id::WxCommandId(id), !bar->GetToolState(command_id::WxCommandId(id)));
        click.SetEventObject(bar);
        bar->ProcessWindowEvent(click);
    }
};

TEST_F(MainFrameWithViewTest, ToggleButtonsArePressedWhileTheirStateIsOn)
{
    CSndView* view = OpenWorkspace();
    CMainFrame* frame = m_frame;
    CSoundIn& engine = m_engine;
    ASSERT_NE(view, nullptr);
    const auto pressedState = [&](int id)
    {
        const auto [bar, tool] = ToolOf(id);
        EXPECT_NE(tool, nullptr) << id;
        if (!tool)
            return false;
        EXPECT_TRUE(tool->CanBeToggled()) << id;
        bar->UpdateWindowUI();
        return bar->GetToolState(command_id::WxCommandId(id));
    };
    namespace cmd = view_command;
    struct Sequence
    {
        int id;
        std::vector<bool> pressed;  // after each press
    } const sequences[] = {
        {cmd::kPeak, {true, true, false, true, true, false}},
        {cmd::kAverage, {true, true, false}},
        {cmd::kChannel2, {!view->IsCommandChecked(cmd::kChannel2), view->IsCommandChecked(cmd::kChannel2)}},
        {cmd::kChannel1, {false, true}},
    };
    for (const Sequence& sequence : sequences)
    {
        EXPECT_EQ(pressedState(sequence.id), view->IsCommandChecked(sequence.id)) << sequence.id;
        for (std::size_t i = 0; i < sequence.pressed.size(); ++i)
        {
            Press(sequence.id);
            EXPECT_EQ(view->IsCommandChecked(sequence.id), sequence.pressed[i])
                << sequence.id << " press " << i;
            EXPECT_EQ(pressedState(sequence.id), sequence.pressed[i]) << sequence.id << " press " << i;
        }
    }
    // The dual-channel and smoothing buttons follow the engine's state.
    engine.m_nChannelMode = 3;
    view->GetSettings()->m_Channels.GetChannel(0).m_bActive = 1;
    view->GetSettings()->m_Channels.GetChannel(1).m_bActive = 1;
    EXPECT_TRUE(pressedState(cmd::kDualChannel));
    engine.m_nChannelMode = 0;
    EXPECT_FALSE(pressedState(cmd::kDualChannel));
    engine.m_bSmoothing = 1;
    EXPECT_TRUE(pressedState(cmd::kSmoothing));
    engine.m_bSmoothing = 0;
    EXPECT_FALSE(pressedState(cmd::kSmoothing));
    const auto [smoothingBar, smoothingTool] = ToolOf(cmd::kSmoothing);
    ASSERT_NE(smoothingTool, nullptr);
    EXPECT_FALSE(smoothingTool->IsEnabled()) << "the list beside it chooses the smoothing";

    // The list switches the engine's smoothing and follows it.
    CHistoryComboBox* list = frame->GetOctaveFractionCombo();
    const auto choose = [&](int index)
    {
        list->SetSelection(index);
        wxCommandEvent selected(wxEVT_COMBOBOX, list->GetId());
        selected.SetInt(index);
        selected.SetEventObject(list);
        list->ProcessWindowEvent(selected);
    };
    choose(3);
    EXPECT_EQ(engine.m_bSmoothing, 1);
    EXPECT_EQ(engine.m_nSmoothingOctaves, 6);
    EXPECT_TRUE(pressedState(cmd::kSmoothing));
    choose(8);  // "other": on, the width kept
    EXPECT_EQ(engine.m_bSmoothing, 1);
    EXPECT_EQ(engine.m_nSmoothingOctaves, 6);
    choose(0);
    EXPECT_EQ(engine.m_bSmoothing, 0);
    EXPECT_FALSE(pressedState(cmd::kSmoothing));
    engine.m_bSmoothing = 1;
    engine.m_nSmoothingOctaves = 12;
    view->UpdateSmoothingList();
    EXPECT_EQ(list->GetString(list->GetSelection()).utf8_string(), "1/12");
}

// The measurement window's commands act on the window: once the last one is closed, its menu items
// and buttons are off and no button stays pressed from the window that was.
TEST_F(MainFrameWithViewTest, AMeasurementWindowsCommandsAreOffWhileThereIsNone)
{
    ASSERT_NE(OpenWorkspace(), nullptr);
    namespace cmd = view_command;
    struct State
    {
        bool enabled;
        bool checked;
    };
    const auto stateOf = [&](int id) -> State
    {
        if (const auto [bar, tool] = ToolOf(id); tool)
        {
            bar->UpdateWindowUI();
            return {tool->IsEnabled(), bar->GetToolState(command_id::WxCommandId(id))};
        }
        m_frame->GetMenuBar()->UpdateMenus();
        const wxMenuItem* item = m_frame->GetMenuBar()->FindItem(command_id::WxCommandId(id));
        EXPECT_NE(item, nullptr) << id;
        return item ? State{item->IsEnabled(), item->IsCheckable() && item->IsChecked()} : State{};
    };
    // A button that follows the window's mode, a menu item without a state of its own, a check item.
    const int commands[] = {cmd::kOscilloscope, cmd::kDisplayProperties, cmd::kLegend};
    EXPECT_TRUE(stateOf(cmd::kDisplayProperties).enabled);
    EXPECT_TRUE(stateOf(cmd::kOscilloscope).enabled);
    // The window's own mode button is pressed while it has the mode.
    ASSERT_FALSE(stateOf(cmd::kOscilloscope).checked);
    Press(cmd::kOscilloscope);
    EXPECT_TRUE(stateOf(cmd::kOscilloscope).checked);
    m_app->OnFileClose();
    wxTheApp->Yield(true);
    ASSERT_EQ(m_frame->GetActiveView(), nullptr);
    for (const int id : commands)
    {
        const State state = stateOf(id);
        EXPECT_FALSE(state.enabled) << id;
        EXPECT_FALSE(state.checked) << id;
    }
}

// The program hands the idle event only to the windows marked for it; a stopped measurement window
// is one of them and still takes up what changed meanwhile (here the title it shows) after the
// events of a wake-up.
TEST_F(MainFrameWithViewTest, AStoppedMeasurementWindowStillHasItsIdleTurn)
{
    CSndView* view = OpenWorkspace();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(wxIdleEvent::GetMode(), wxIDLE_PROCESS_SPECIFIED);
    ASSERT_NE(m_engine.GetState(), CSoundIn::kStateRunning);
    const auto& frames = m_frame->GetContainer()->GetChildFrames();
    ASSERT_EQ(frames.size(), 1u);
    for (const char* title : {"Bench microphone", "Room left"})
    {
        view->GetSettings()->m_strWindowTitle = title;
        wxTheApp->ProcessIdle();
        EXPECT_EQ(frames[0]->GetLabel().utf8_string(), title);
    }
}

TEST_F(MainFrameWithViewTest, StatusBarListsSetWeightingAndFftSize)
{
    ASSERT_NE(OpenWorkspace(), nullptr);
    const auto choose = [](CBarComboBox* list, int index)
    {
        list->SetSelection(index);
        wxCommandEvent selected(wxEVT_COMBOBOX, list->GetId());
        selected.SetInt(index);
        selected.SetEventObject(list);
        list->ProcessWindowEvent(selected);
    };
    CBarComboBox* weighting = m_frame->GetWeightingCombo();
    CBarComboBox* fft = m_frame->GetFftSizeCombo();
    ASSERT_NE(weighting, nullptr);
    ASSERT_NE(fft, nullptr);
    choose(weighting, 2);
    EXPECT_EQ(m_engine.m_nWeightingType, 2);
    choose(weighting, 0);
    EXPECT_EQ(m_engine.m_nWeightingType, 0);
    choose(fft, 5);  // 128 · 2^5
    EXPECT_EQ(m_engine.m_nFftSize, 4096);
    choose(fft, 0);
    EXPECT_EQ(m_engine.m_nFftSize, 128);
    // The list opens with the height its items and the screen give it.
    EXPECT_GT(weighting->OnDropDown(), weighting->GetItemHeight() * 8);
}

TEST_F(MainFrameWithViewTest, OverlaySubmenuCarriesTheWindowsOverlays)
{
    CSndView* view = OpenWorkspace();
    ASSERT_NE(view, nullptr);
    wxMenu* submenu = nullptr;
    ASSERT_NE(m_frame->GetMenuBar()->FindItem(command_id::WxCommandId(view_command::kSetAsOverlay), &submenu),
              nullptr);
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(submenu->FindItemByPosition(0)->GetId(), command_id::WxCommandId(view_command::kSetAsOverlay));

    view->GetSettings()->m_Overlays[2].m_strName = "Room left";
    view->RebuildOverlays();
    ASSERT_EQ(submenu->GetMenuItemCount(), 17u);
    const auto label = [&](std::size_t position)
    { return submenu->FindItemByPosition(position)->GetItemLabelText().utf8_string(); };
    EXPECT_EQ(label(0), "Set as Overlay");
    EXPECT_EQ(label(1), "setup");
    EXPECT_EQ(label(5), "Auto load frequency response limits");
    EXPECT_TRUE(submenu->FindItemByPosition(6)->IsSeparator());
    EXPECT_EQ(label(9), "Room left");
    view->GetSettings()->m_Overlays[3].m_strName.clear();
    view->RebuildOverlays();
    EXPECT_EQ(label(10), "Overlay 4") << "an overlay without a name";
    wxMenuItem* third = submenu->FindItemByPosition(9);
    EXPECT_EQ(third->GetId(), command_id::WxCommandId(view_command::kFirstOverlayToggle + 2));
    EXPECT_TRUE(third->IsCheckable());

    // An empty overlay's item is disabled; once it holds a curve it shows it, checked.
    m_frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    submenu->UpdateUI(m_frame);
    EXPECT_FALSE(third->IsEnabled());
    const float x[] = {100.0f, 1000.0f, 10000.0f};
    const float y[] = {0.1f, 1.0f, 0.1f};
    view->SetOverlayData(2, 3, x, y, true, nullptr);
    submenu->UpdateUI(m_frame);
    EXPECT_TRUE(third->IsEnabled());
    EXPECT_TRUE(third->IsChecked());
    wxCommandEvent hide(wxEVT_MENU, third->GetId());
    ASSERT_TRUE(m_frame->ProcessWindowEvent(hide));
    submenu->UpdateUI(m_frame);
    EXPECT_FALSE(third->IsChecked());
    EXPECT_EQ(view->GetSettings()->m_Overlays[2].m_bShown, 0);
}

}  // namespace

namespace
{

// Every caption of a menu and its submenus, with the path of captions that leads to it.
void CollectCaptions(wxMenu* menu, const std::string& path,
                     std::vector<std::pair<std::string, std::string>>& out)
{
    for (wxMenuItem* item : menu->GetMenuItems())
    {
        if (item->IsSeparator())
            continue;
        const std::string caption = wxMenuItem::GetLabelText(item->GetItemLabel()).utf8_string();
        out.emplace_back(path + " > " + caption, caption);
        if (item->IsSubMenu())
            CollectCaptions(item->GetSubMenu(), path + " > " + caption, out);
    }
}

std::vector<std::pair<std::string, std::string>> MenuBarCaptions(wxMenuBar* bar)
{
    std::vector<std::pair<std::string, std::string>> captions;
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i)
    {
        const std::string title = wxMenuItem::GetLabelText(bar->GetMenuLabel(i)).utf8_string();
        captions.emplace_back(title, title);
        CollectCaptions(bar->GetMenu(i), title, captions);
    }
    return captions;
}

// The caption is a text of `shown`'s table column that differs in `other`, and no text of `other`:
// a caption left in the other language although the table has it in this one.
bool LeftInOtherLanguage(const std::string& caption, int shown, int other)
{
    const int id = FindTextId(caption, -1, -1, other);
    return id >= 0 && GetTextForLanguage(id, other) != GetTextForLanguage(id, shown) &&
           FindTextId(caption, -1, -1, shown) < 0;
}

// With German chosen, the main menu of a workspace (its presets and overlay submenus built for the
// workspace included) shows every caption that the text table has in German in German; in English
// no caption is a German table text that has an English one.
TEST_F(MainFrameWithViewTest, EveryMenuCaptionTheTableHasShowsInTheChosenLanguage)
{
    for (const int language : {LANGUAGE_GERMAN, LANGUAGE_ENGLISH})
    {
        displaytest::ScopedLanguage chosen(language);
        CSndView* view = OpenWorkspace();
        ASSERT_NE(view, nullptr);
        view->RebuildOverlays();
        const int other = language == LANGUAGE_GERMAN ? LANGUAGE_ENGLISH : LANGUAGE_GERMAN;
        const auto captions = MenuBarCaptions(m_frame->GetMenuBar());
        ASSERT_GT(captions.size(), 100u);
        int translated = 0;
        for (const auto& [path, caption] : captions)
        {
            EXPECT_FALSE(LeftInOtherLanguage(caption, language, other))
                << path << " (language " << language << ")";
            const int id = FindTextId(caption, -1, -1, language);
            translated += id >= 0 &&
                          GetTextForLanguage(id, LANGUAGE_GERMAN) != GetTextForLanguage(id, LANGUAGE_ENGLISH);
        }
        EXPECT_GT(translated, 30) << "language " << language;
        m_app->OnFileClose();
        wxTheApp->Yield(true);
    }
}

// The "DSP" menu's "ID" switch exists in the German menus only. Nothing reads its flag, so the item
// shows greyed; its command toggles the engine's flag, and the item shows the flag as its check mark.
TEST_F(MainFrameWithViewTest, IdSwitchIsInTheGermanDspMenuOnly)
{
    ASSERT_NE(OpenWorkspace(), nullptr);
    wxMenuBar* english = m_frame->GetMenuBar();
    ASSERT_NE(english, nullptr);
    EXPECT_NE(english->FindMenu("DSP"), wxNOT_FOUND);
    EXPECT_EQ(english->FindItem(command_id::WxCommandId(view_command::kIdFilter)), nullptr);
    DestroyFrame();
    m_app->m_pDocument.reset();

    displaytest::ScopedLanguage german(LANGUAGE_GERMAN);
    CreateWithEngine();
    ASSERT_NE(OpenWorkspace(), nullptr);
    wxMenuBar* bar = m_frame->GetMenuBar();
    const int dsp = bar->FindMenu("DSP");
    ASSERT_NE(dsp, wxNOT_FOUND);
    const int id = bar->GetMenu(static_cast<size_t>(dsp))->FindItem("ID");
    ASSERT_EQ(id, command_id::WxCommandId(view_command::kIdFilter));
    EXPECT_TRUE(bar->FindItem(id)->IsCheckable());
    EXPECT_FALSE(MenuChecked(view_command::kIdFilter));
    EXPECT_FALSE(bar->FindItem(id)->IsEnabled()) << "the switch without an effect is offered";
    RunCommand(view_command::kIdFilter);
    EXPECT_EQ(m_engine.m_bIdFilter, 1);
    EXPECT_TRUE(MenuChecked(view_command::kIdFilter));
    RunCommand(view_command::kIdFilter);
    EXPECT_EQ(m_engine.m_bIdFilter, 0);
    EXPECT_FALSE(MenuChecked(view_command::kIdFilter));
}

// The label of a command's menu item as the menu bar holds it ("&" marks and accelerator included),
// after the menus' update handlers.
std::string MenuLabel(wxMenuBar& bar, int id)
{
    for (size_t i = 0; i < bar.GetMenuCount(); ++i)
        bar.GetMenu(i)->UpdateUI();
    const wxMenuItem* item = bar.FindItem(command_id::WxCommandId(id));
    return item ? item->GetItemLabel().utf8_string() : "(none)";
}

// Every label of a top-level menu, in order, for a failure's message.
std::string MenuLabels(wxMenuBar& bar, size_t menu)
{
    std::string labels = bar.GetMenuLabel(menu).utf8_string() + ":";
    for (const wxMenuItem* item : bar.GetMenu(menu)->GetMenuItems())
        labels += " [" + item->GetItemLabel().utf8_string() + "]";
    return labels;
}

// The presets menu's first user preset and its "setup" item.
constexpr int kFirstPresetCommand = 32848;
constexpr int kPresetsSetupCommand = 33050;

// The English main menu shows the captions it is made with, capitals and accelerators as they
// stand; the German and Italian menus show their own words, beginning with a capital where the
// English caption does, with the same accelerators; the presets submenu is built for each.
TEST_F(MainFrameWithViewTest, TheMainMenuShowsTheCaptionsOfItsLanguage)
{
    struct Case
    {
        int language;
        std::vector<std::string> titles;  // the menu bar's first titles
        const char* save;
        const char* saveAs;
        const char* cascade;
        const char* tile;  // nullptr: not checked
        const char* presetsSetup;
    };
    const Case cases[] = {
        {LANGUAGE_ENGLISH,
         {"&File", "&Edit", "&View", "&Options"},
         "&Save\tCtrl+S",
         "Save &As...",
         "&Cascade",
         "&Tile",
         "setup"},
        {LANGUAGE_GERMAN,
         {"Datei"},
         "Speichern\tCtrl+S",
         "Speichern unter...",
         "Kaskade",
         nullptr,
         "Einrichtung"},
        {LANGUAGE_ITALIAN,
         {"File", "Modifica", "Visualizza", "Opzioni"},
         "Salva\tCtrl+S",
         "Salva con nome...",
         "Cascata",
         "Affianca",
         "setup"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("language " + std::to_string(c.language));
        displaytest::ScopedLanguage chosen(c.language);
        DestroyFrame();
        m_app->m_pDocument.reset();
        CreateWithEngine();
        ASSERT_NE(OpenWorkspace(), nullptr);
        wxMenuBar& bar = *m_frame->GetMenuBar();
        for (size_t i = 0; i < c.titles.size(); ++i)
            EXPECT_EQ(bar.GetMenuLabel(i).utf8_string(), c.titles[i]) << MenuLabels(bar, i);
        EXPECT_EQ(MenuLabel(bar, command_id::kFileSave), c.save) << MenuLabels(bar, 0);
        EXPECT_EQ(MenuLabel(bar, command_id::kFileSaveAs), c.saveAs) << MenuLabels(bar, 0);
        const size_t window = bar.GetMenuCount() - 2;
        EXPECT_EQ(MenuLabel(bar, command_id::kWindowCascade), c.cascade) << MenuLabels(bar, window);
        if (c.tile)
        {
            EXPECT_EQ(MenuLabel(bar, command_id::kWindowTileHorz), c.tile) << MenuLabels(bar, window);
        }
        const int found = bar.FindMenu("Presets");
        ASSERT_NE(found, wxNOT_FOUND);
        const auto presets = static_cast<size_t>(found);
        EXPECT_EQ(MenuLabel(bar, kFirstPresetCommand), "Preset 1") << MenuLabels(bar, presets);
        EXPECT_EQ(MenuLabel(bar, kPresetsSetupCommand), c.presetsSetup) << MenuLabels(bar, presets);
    }
}

// Every caption of a menu and its submenus, submenu captions included.
void CollectMenuLabels(const wxMenu& menu, std::vector<std::string>& labels)
{
    for (const wxMenuItem* item : menu.GetMenuItems())
    {
        if (item->IsSeparator())
            continue;
        labels.push_back(item->GetItemLabel().utf8_string());
        if (item->GetSubMenu())
            CollectMenuLabels(*item->GetSubMenu(), labels);
    }
}

// The caption of the submenu that holds a command's item.
std::string SubmenuLabel(wxMenuBar& bar, int id)
{
    wxMenu* holder = nullptr;
    if (!bar.FindItem(command_id::WxCommandId(id), &holder) || !holder)
        return "(none)";
    for (size_t i = 0; i < bar.GetMenuCount(); ++i)
    {
        for (const wxMenuItem* item : bar.GetMenu(i)->GetMenuItems())
        {
            if (item->GetSubMenu() == holder)
                return item->GetItemLabel().utf8_string();
        }
    }
    return "(none)";
}

// The table text as the menu shows it: a "/" is written as the look-alike U+2215 there.
std::string WithSlashLookAlike(std::string text)
{
    for (auto at = text.find('/'); at != std::string::npos; at = text.find('/', at))
        text.replace(at, 1, "\u2215");
    return text;
}

// The captions with a "/" in them find their table rows: in Italian, Spanish and French they show
// the table's words of their language.
TEST_F(MainFrameWithViewTest, CaptionsWithASlashShowTheTextOfTheirLanguage)
{
    for (const int language : {LANGUAGE_ITALIAN, LANGUAGE_SPANISH, LANGUAGE_FRENCH})
    {
        SCOPED_TRACE("language " + std::to_string(language));
        displaytest::ScopedLanguage chosen(language);
        wxMenuBar* const made = MenuBarOfNewFrame();
        ASSERT_NE(made, nullptr);
        wxMenuBar& bar = *made;
        const auto text = [language](int id) { return WithSlashLookAlike(GetTextForLanguage(id, language)); };
        EXPECT_EQ(MenuLabel(bar, view_command::kThirdOctaveFilterbank), text(1000480));
        EXPECT_EQ(MenuLabel(bar, command_id::kLoadSaveReference), text(1000398));
        EXPECT_EQ(MenuLabel(bar, kLoudnessWizardCommand), text(1000574));
        EXPECT_EQ(SubmenuLabel(bar, kFrequencySweepCommand), text(1000427));
        if (language == LANGUAGE_SPANISH)
        {
            EXPECT_EQ(MenuLabel(bar, command_id::kLoadSaveReference), "Cargar\u2215guardar referencia");
            EXPECT_EQ(MenuLabel(bar, kLoudnessWizardCommand), "Sonios \u2215 Sonoridad");
        }
    }
}

// No caption of the main menu, in any language, ends in more than the three dots of a command
// that asks for more before it acts.
TEST_F(MainFrameWithViewTest, NoMainMenuCaptionEndsInFourDots)
{
    for (const int language :
         {LANGUAGE_ENGLISH, LANGUAGE_GERMAN, LANGUAGE_ITALIAN, LANGUAGE_SPANISH, LANGUAGE_FRENCH})
    {
        SCOPED_TRACE("language " + std::to_string(language));
        displaytest::ScopedLanguage chosen(language);
        wxMenuBar* const made = MenuBarOfNewFrame();
        ASSERT_NE(made, nullptr);
        wxMenuBar& bar = *made;
        std::vector<std::string> labels;
        for (size_t i = 0; i < bar.GetMenuCount(); ++i)
        {
            bar.GetMenu(i)->UpdateUI();
            labels.push_back(bar.GetMenuLabel(i).utf8_string());
            CollectMenuLabels(*bar.GetMenu(i), labels);
        }
        EXPECT_GT(labels.size(), 100u);
        for (const std::string& label : labels)
            EXPECT_EQ(label.find("...."), std::string::npos) << label;
        if (language == LANGUAGE_ITALIAN)
        {
            EXPECT_NE(std::find(labels.begin(), labels.end(), "Impostazioni avanz..."), labels.end());
        }
    }
}

// Saving, printing and copying act on the open workspace and its measurement window: with the
// workspace closed their menu items (and the buttons of Save and Print) are off, and they are on
// again with the next workspace.
TEST_F(MainFrameWithViewTest, SavePrintAndCopyAreOffWhileNoWorkspaceIsOpen)
{
    const int commands[] = {command_id::kFileSave,  command_id::kFileSaveAs,
                            command_id::kFilePrint, command_id::kFilePrintPreview,
                            command_id::kEditCopy,  command_id::kCopyAsBitmap};
    const auto enabled = [&](int id)
    {
        wxMenuBar* bar = m_frame->GetMenuBar();
        for (size_t i = 0; i < bar->GetMenuCount(); ++i)
            bar->GetMenu(i)->UpdateUI();
        const wxMenuItem* item = bar->FindItem(command_id::WxCommandId(id));
        EXPECT_NE(item, nullptr) << id;
        return item && item->IsEnabled();
    };
    const auto buttonEnabled = [&](int id)
    {
        const auto [bar, tool] = ToolOf(id);
        EXPECT_NE(tool, nullptr) << id;
        if (!tool)
            return false;
        bar->UpdateWindowUI();
        return tool->IsEnabled();
    };
    ASSERT_NE(OpenWorkspace(), nullptr);
    for (const int id : commands)
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_TRUE(buttonEnabled(command_id::kFileSave));
    EXPECT_TRUE(buttonEnabled(command_id::kFilePrint));
    m_app->OnFileClose();
    wxTheApp->Yield(true);
    ASSERT_EQ(m_frame->GetActiveView(), nullptr);
    for (const int id : commands)
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_FALSE(buttonEnabled(command_id::kFileSave));
    EXPECT_FALSE(buttonEnabled(command_id::kFilePrint));
    // The commands that need no workspace stay on.
    for (const int id : {command_id::kFileNew, command_id::kFileOpen, command_id::kFilePrintSetup})
        EXPECT_TRUE(enabled(id)) << id;
    ASSERT_NE(OpenWorkspace(), nullptr);
    for (const int id : commands)
        EXPECT_TRUE(enabled(id)) << id;
}

}  // namespace
