// Pulvera as a person uses it: started on a desktop of its own under a window manager, its menus
// and panel driven by clicks and keys through the X server, its output on ALSA's file device.
#include "engine/GeneratorLink.h"
#include "engine/SigGenSettings.h"
#include "platform/Archive.h"
#include "platform/Ipc.h"
#include "platform/NumberFormat.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/JackLoopClient.h"
#include "tests/support/JackServer.h"
#include "tests/support/PianoKeys.h"
#include "tests/support/SineLevels.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;

class PulveraDesktopTest : public testsupport::TempHomeTest
{
protected:
    void SetUp() override
    {
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "no ALSA configuration on this machine";
        m_alsa.SetDefaultPlaybackFile(m_home.File("played.raw"));
        m_alsa.Apply();
        ASSERT_TRUE(m_desktop.Start()) << m_desktop.Error();
    }
    // Starts Pulvera and waits for its window.
    std::optional<DesktopWindow> Launch()
    {
        EXPECT_TRUE(m_desktop.Launch(std::filesystem::path(PULVERA_FOLDER) / "Pulvera"));
        auto frame = m_desktop.WaitWindow("Pulvera", DesktopSession::kStartWait);
        EXPECT_TRUE(frame.has_value()) << m_desktop.ProgramOutput();
        // The panel is there once its first paint has loaded the settings.
        EXPECT_TRUE(m_desktop.WaitControl("Sweep Settings", "Pulvera").has_value());
        return frame;
    }
    std::filesystem::path Saved() const { return m_home.ConfigHome() / "Tessarin" / "saved.sgs"; }

    // The Volume slider window while it is on the screen.
    std::optional<DesktopWindow> ShownVolumeWindow()
    {
        for (const DesktopWindow& w : m_desktop.Windows())
            if (w.title.rfind("Volume ", 0) == 0)
                return w;
        return std::nullopt;
    }
    // Opens the Volume slider window through the View menu.
    std::optional<DesktopWindow> OpenVolumeWindow()
    {
        EXPECT_TRUE(m_desktop.ChooseMenu({"View", "Volume slider"}, "Pulvera"));
        return m_desktop.WaitWindowWhere([](const DesktopWindow& w)
                                         { return w.title.rfind("Volume ", 0) == 0; });
    }
    // A click on the close button at the right of the window's title bar; true once it has gone.
    bool CloseByTitleBar(const DesktopWindow& window)
    {
        const DesktopWindow frame = m_desktop.Frame(window);
        m_desktop.Click(frame.x + frame.width - 12, frame.y + (window.y - frame.y) / 2);
        return DesktopSession::WaitUntil([&] { return !ShownVolumeWindow(); });
    }

    testsupport::AlsaTestConfig m_alsa{m_home.Root()};
    DesktopSession m_desktop;
};

// Under the window manager the window is first laid out at the size it shows at: the toolkit does
// not complain of a menu bar or toolbar squeezed below its least size.
TEST_F(PulveraDesktopTest, StartsWithoutTheToolkitsComplaintsOfASqueezedLayout)
{
    ASSERT_TRUE(Launch());
    m_desktop.Settle(1000ms);
    const std::string output = m_desktop.ProgramOutput();
    for (const char* complaint : {"Gtk-CRITICAL", "Negative content", "Invalid rectangle"})
        EXPECT_EQ(output.find(complaint), std::string::npos) << output;
}

// Started as a user starts it: its window lies on the screen below the top edge, every control of
// its panel takes input, and SIGTERM closes it as the window's close does (the settings are saved).
TEST_F(PulveraDesktopTest, StartsUnderTheWindowManagerTakesInputAndEndsOnSigterm)
{
    const auto frame = Launch();
    ASSERT_TRUE(frame);
    const DesktopWindow outer = m_desktop.Frame(*frame);
    EXPECT_GE(outer.y, 0);
    EXPECT_GT(frame->y, outer.y) << "the window manager gives the window a title bar";
    for (const char* name : {"File", "Help", "Sine", "Coarse", "Sweep Settings", "Volume"})
    {
        const auto control = m_desktop.WaitControl(name, "Pulvera");
        ASSERT_TRUE(control) << name;
        EXPECT_TRUE(control->sensitive) << name << " does not take input";
    }
    // A click on "Rectangular" chooses it: the panel's picture changes.
    const DesktopWindow panel{0, "", frame->x, frame->y + 80, 450, 330};
    const std::filesystem::path before = m_home.File("before.png");
    const std::filesystem::path after = m_home.File("after.png");
    ASSERT_TRUE(m_desktop.Screenshot(before, panel));
    ASSERT_TRUE(m_desktop.ClickControl("Rectangular", "Pulvera"));
    m_desktop.Settle(500ms);
    ASSERT_TRUE(m_desktop.Screenshot(after, panel));
    EXPECT_NE(testsupport::ReadBytes(before), testsupport::ReadBytes(after));

    EXPECT_EQ(m_desktop.Terminate(), 0);
    EXPECT_TRUE(std::filesystem::exists(Saved()));
}

// Every control of the panel answers a click through the X server, in one program start: a
// waveform or a switch changes what the panel shows (the level it reads included), a button opens
// its window (closed again) or changes the panel. The chosen waveform is clicked last, after
// another; the balance is moved off the centre before "^" brings it back.
TEST_F(PulveraDesktopTest, EveryControlOfThePanelAnswers)
{
    ASSERT_TRUE(Launch());
    m_desktop.Settle(500ms);
    // The frame as it is now: it grew to hold the panel at its first paint.
    const auto frame = m_desktop.WaitWindow("Pulvera");
    ASSERT_TRUE(frame);
    std::vector<DesktopControl> controls;
    for (const DesktopControl& control : m_desktop.Controls())
        if (control.window.rfind("Pulvera", 0) == 0 &&
            (control.type == "GtkButton" || control.type == "GtkCheckButton" ||
             control.type == "GtkRadioButton" || control.type == "GtkToggleButton"))
            controls.push_back(control);
    // The waveform chosen at the start answers only after another one was chosen.
    std::stable_partition(controls.begin(), controls.end(),
                          [](const DesktopControl& control) { return control.name != "Sine"; });
    ASSERT_GE(controls.size(), 20u) << "the panel's controls are listed";
    const DesktopWindow panel{0, "", frame->x, frame->y, frame->width, frame->height};
    const std::filesystem::path before = m_home.File("panel-before.png");
    const std::filesystem::path after = m_home.File("panel-after.png");
    // Untouched, the panel stays as it is: a change after a click is the click's.
    ASSERT_TRUE(m_desktop.Screenshot(before, panel));
    m_desktop.Settle(700ms);
    ASSERT_TRUE(m_desktop.Screenshot(after, panel));
    ASSERT_EQ(testsupport::ReadBytes(before), testsupport::ReadBytes(after)) << "the panel changes by itself";
    const auto windowTitles = [&]
    {
        std::vector<std::string> titles;
        for (const DesktopWindow& window : m_desktop.Windows())
            titles.push_back(window.title);
        return titles;
    };
    std::vector<std::string> answered;
    for (const DesktopControl& control : controls)
    {
        SCOPED_TRACE(control.type + " \"" + control.name + "\"");
        EXPECT_TRUE(control.sensitive);
        if (control.name == "^")
        {
            // The balance slider lies left of its centre button: a click on its track takes the
            // focus, and End moves it to the right.
            m_desktop.Click(control.x - 40, control.CenterY());
            m_desktop.Key("End");
            m_desktop.Settle(300ms);
        }
        const std::vector<std::string> windowsBefore = windowTitles();
        ASSERT_TRUE(m_desktop.Screenshot(before, panel));
        m_desktop.Click(control.CenterX(), control.CenterY());
        m_desktop.Settle(500ms);
        std::optional<DesktopWindow> opened;
        for (const DesktopWindow& window : m_desktop.Windows())
            if (std::find(windowsBefore.begin(), windowsBefore.end(), window.title) == windowsBefore.end())
                opened = window;
        if (opened)
        {
            answered.push_back(control.name + " -> window \"" + opened->title + "\"");
            // A tool window may never take the keyboard: then the manager closes it below.
            m_desktop.WaitFocus(*opened, 3000ms);
            m_desktop.Key("Escape");
            if (!m_desktop.WaitWindowGone(opened->title, 2000ms))
            {
                m_desktop.Activate(opened->id);
                m_desktop.Key("alt+F4");
            }
            EXPECT_TRUE(m_desktop.WaitWindowGone(opened->title)) << opened->title;
            m_desktop.Settle(300ms);
            continue;
        }
        ASSERT_TRUE(m_desktop.Screenshot(after, panel));
        const bool changed = testsupport::ReadBytes(before) != testsupport::ReadBytes(after);
        EXPECT_TRUE(changed) << "the click changes nothing";
        if (changed)
            answered.push_back(control.name + " -> panel");
    }
    for (const std::string& line : answered)
        std::printf("answered: %s\n", line.c_str());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// What a row does with the window it opened: operates one control and checks the effect.
using Operate = std::function<void(DesktopSession&, const DesktopWindow&, const testsupport::TempHome&)>;

// Cancel closes the dialog.
void Cancel(DesktopSession& desktop, const DesktopWindow& window, const testsupport::TempHome&)
{
    ASSERT_TRUE(desktop.ClickControl("Cancel", window.title)) << window.title;
    EXPECT_TRUE(desktop.WaitWindowGone(window.title)) << window.title;
}

// OK closes a dialog that has no Cancel.
void Ok(DesktopSession& desktop, const DesktopWindow& window, const testsupport::TempHome&)
{
    ASSERT_TRUE(desktop.ClickControl("OK", window.title)) << window.title;
    EXPECT_TRUE(desktop.WaitWindowGone(window.title)) << window.title;
}

// Escape closes the dialog, once it has the keyboard.
void Escape(DesktopSession& desktop, const DesktopWindow& window, const testsupport::TempHome&)
{
    ASSERT_TRUE(desktop.WaitFocus(window)) << window.title << " does not take the keyboard";
    EXPECT_TRUE(desktop.CloseByEscape(window)) << window.title;
}

// A little-endian field of the file's bytes.
std::uint32_t Field(const std::string& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The save dialog takes a typed path and the length dialog its preset 30 seconds: the file holds
// exactly 30 seconds (1323000 frames at 44.1 kHz) of the panel's 1 kHz sine at -3 dB, 16-bit
// stereo. The test has switched the panel's Mute off.
void WriteWave(DesktopSession& desktop, const DesktopWindow& window, const testsupport::TempHome& home)
{
    const std::filesystem::path file = home.File("tone.wav");
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(desktop.WaitFocus(window)) << window.title << " does not take the keyboard";
    desktop.Key("ctrl+a");
    desktop.Type(home.Typed(file));
    desktop.Key("Return");
    EXPECT_TRUE(desktop.WaitWindowGone(window.title)) << window.title;
    const auto length = desktop.WaitWindow("Select file length");
    ASSERT_TRUE(length) << "no length asked for";
    desktop.Settle(500ms);
    ASSERT_TRUE(desktop.ClickControl("OK", length->title));
    EXPECT_TRUE(desktop.WaitWindowGone(length->title));

    constexpr int kRate = 44100;
    constexpr std::size_t kHeader = 46;
    constexpr std::size_t kFrames = 30 * kRate;
    std::string bytes;
    DesktopSession::WaitUntil(
        [&]
        {
            bytes = testsupport::ReadBytes(file);
            return bytes.size() >= kHeader + kFrames * 4;
        });
    ASSERT_EQ(bytes.size(), kHeader + kFrames * 4) << "the file is not all there";
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Field(bytes, 16, 4), 18u);
    EXPECT_EQ(Field(bytes, 20, 2), 1u);  // PCM
    EXPECT_EQ(Field(bytes, 22, 2), 2u);
    EXPECT_EQ(Field(bytes, 24, 4), static_cast<std::uint32_t>(kRate));
    EXPECT_EQ(Field(bytes, 34, 2), 16u);
    EXPECT_EQ(bytes.substr(38, 4), "data");
    EXPECT_EQ(Field(bytes, 42, 4), kFrames * 4);
    // The last second, past any fade: its peak and its rising zero crossings on both channels.
    for (int channel = 0; channel < 2; ++channel)
    {
        int peak = 0;
        int crossings = 0;
        int previous = 0;
        for (std::size_t frame = kFrames - kRate; frame < kFrames; ++frame)
        {
            const auto sample = static_cast<std::int16_t>(
                Field(bytes, kHeader + frame * 4 + static_cast<std::size_t>(channel) * 2, 2));
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
            crossings += previous < 0 && sample >= 0 ? 1 : 0;
            previous = sample;
        }
        EXPECT_NEAR(peak, 32767.0 * std::pow(10.0, -3.0 / 20.0), 330.0) << "channel " << channel;
        EXPECT_NEAR(crossings, 1000, 1) << "channel " << channel;
    }
}

// A click on the piano's key A (110 Hz, the sixth of its 35 white keys, below the black keys) sets
// the generator's frequency: the frequency slider's window, opened by an earlier row, shows it in its
// title (`sliderTitle` + the frequency).
Operate PressPianoKeyA(std::string sliderTitle)
{
    return [sliderTitle](DesktopSession& desktop, const DesktopWindow& piano, const testsupport::TempHome&)
    {
        desktop.Activate(piano.id);
        desktop.Settle(500ms);
        desktop.Click(piano.x + piano.width * 11 / 70, piano.y + piano.height * 17 / 20);
        EXPECT_TRUE(desktop.WaitWindow(sliderTitle + " 110.000Hz")) << "the key's frequency is not shown";
    };
}

// Where a window opens: over the middle of the program's window, or where its own rule puts it (the
// slider windows beside the window, the file chooser where the toolkit places it).
enum class Placement
{
    OverTheWindow,
    Own,
};

struct WindowRow
{
    std::vector<std::string> menu;  // the menu path that opens it
    std::string title;              // the start of its title
    Operate operate;
    Placement placement = Placement::OverTheWindow;
};

// Every window Pulvera's menus open, in the order of the menus (English).
const std::vector<WindowRow> kPulveraWindows = {
    {{"File", "Write Wave file"}, "Select a file", &WriteWave, Placement::Own},
    {{"File", "Play Wave file"}, "Play Wav file", &Cancel},
    {{"File", "SoundCard Settings"}, "SoundCard settings", &Cancel},
    {{"File", "Select Speaker"}, "Speaker select", &Cancel},
    {{"File", "Pulse widths"}, "Pulse Widths", &Cancel},
    {{"File", "Burst generator"}, "Burst generator", &Cancel},
    {{"File", "Adv. settings"}, "Special settings", &Cancel},
    {{"File", "Save config"}, "Select a file", &Escape, Placement::Own},
    {{"File", "Load config"}, "Select a file", &Escape, Placement::Own},
    {{"DSP", "Volume"}, "Volume", &Cancel},
    {{"DSP", "FM"}, "frequency modulation", &Cancel},
    {{"DSP", "AM"}, "amplitude modulation", &Cancel},
    {{"DSP", "DC offset"}, "DC offset", &Cancel},
    {{"DSP", "Crest factor"}, "Adjust Crest Factor", &Cancel},
    {{"DSP", "Filter", "Free filter"}, "Filter Designer", &Cancel},
    {{"DSP", "Filter", "RIAA"}, "RIAA", &Cancel},
    {{"DSP", "Effects", "Distortion"}, "Distortion", &Ok},
    {{"View", "Statistics"},
     "statistics",
     [](DesktopSession& desktop, const DesktopWindow& window, const testsupport::TempHome&)
     { EXPECT_TRUE(desktop.WaitControl("Channel1", window.title)); }},
    {{"View", "Frequency slider"},
     "Frequency 1000.000Hz",
     [](DesktopSession& desktop, const DesktopWindow& window, const testsupport::TempHome&)
     { EXPECT_TRUE(desktop.WaitControl("log", window.title)); },
     Placement::Own},
    {{"View", "Volume slider"}, "Volume 0", {}, Placement::Own},
    {{"View", "Balance slider"}, "Balance ", {}, Placement::Own},
    // A preset button sets the generator's frequency: the frequency slider's title follows.
    {{"View", "Freq. presets"},
     "frequency presets",
     [](DesktopSession& desktop, const DesktopWindow& window, const testsupport::TempHome&)
     {
         ASSERT_TRUE(desktop.ClickControl("440.0", window.title));
         EXPECT_TRUE(desktop.WaitWindow("Frequency 440.000Hz"));
     }},
    {{"View", "Piano"}, "Piano", PressPianoKeyA("Frequency")},
    {{"Help", "About Pulvera..."},
     "About Signal Generator",
     [](DesktopSession& desktop, const DesktopWindow& window, const testsupport::TempHome&)
     {
         ASSERT_TRUE(desktop.ClickControl("OK", window.title));
         EXPECT_TRUE(desktop.WaitWindowGone(window.title));
     }},
};

// The same windows through the German menus (chosen in the Language dialog, in effect from the
// next start); the dialogs whose captions the program keeps in English keep them.
const std::vector<WindowRow> kPulveraWindowsGerman = {
    {{"Datei", "Wave-Datei schreiben"}, "Select a file", &Escape, Placement::Own},
    {{"Datei", "Wave-Datei abspielen"}, "Play Wav file", &Escape},
    {{"Datei", "Soundkarten-Einstellungen"}, "SoundCard settings", &Escape},
    {{"Datei", "Lautsprecher w\u00e4hlen"}, "Speaker select", &Escape},
    {{"Datei", "Pulsbreiten"}, "Pulse Widths", &Escape},
    {{"Datei", "Burst-Generator"}, "Burst-Generator", &Escape},
    {{"Datei", "Erweiterte Einstellungen"}, "Special settings", &Escape},
    {{"Datei", "Konfiguration speichern"}, "Select a file", &Escape, Placement::Own},
    {{"Datei", "Konfiguration laden"}, "Select a file", &Escape, Placement::Own},
    {{"DSP", "Lautst\u00e4rke"}, "Volume", &Escape},
    {{"DSP", "FM"}, "Frequenzmodulation", &Escape},
    {{"DSP", "AM"}, "Amplitudenmodulation", &Escape},
    {{"DSP", "Gleichspannungsanteil"}, "DC-Offset", &Escape},
    {{"DSP", "Crestfaktor"}, "Adjust Crest Factor", &Escape},
    {{"Ansicht", "Statistik"}, "Statistik", {}},
    {{"Ansicht", "Frequenzschieber"}, "Frequenz 1000.000Hz", {}, Placement::Own},
    {{"Ansicht", "Lautst\u00e4rkeschieber"}, "Volume 0", {}, Placement::Own},
    {{"Ansicht", "Balanceschieber"}, "Balance ", {}, Placement::Own},
    {{"Ansicht", "Frequenzvorgaben"}, "Frequenzvorgaben", {}},
    {{"Ansicht", "Klavier"}, "Piano", PressPianoKeyA("Frequenz")},
    {{"Hilfe", "Info \u00fcber Pulvera..."}, "About Signal Generator", &Escape},
};

// A dialog opens over the middle of the program's window (the window whose title holds the name and
// that is no one's dialog), where the person who opened it is looking; not at the screen's corner.
void ExpectOverTheMiddleOf(DesktopSession& desktop, const DesktopWindow& dialog, const std::string& name)
{
    const auto frame =
        desktop.WaitWindowWhere([&](const DesktopWindow& w)
                                { return w.title.find(name) != std::string::npos && w.transientFor == 0; });
    ASSERT_TRUE(frame) << "no window " << name;
    const int dx = dialog.x + dialog.width / 2 - (frame->x + frame->width / 2);
    const int dy = dialog.y + dialog.height / 2 - (frame->y + frame->height / 2);
    EXPECT_TRUE(std::abs(dx) < frame->width / 4 && std::abs(dy) < frame->height / 4)
        << dialog.title << " opens " << dx << "," << dy << " pixels from the middle of the " << frame->width
        << "x" << frame->height << " window";
}

// Opens the row's window through its menu, checks where it opened and operates it.
void RunRow(DesktopSession& desktop, const WindowRow& row, const testsupport::TempHome& home)
{
    SCOPED_TRACE(row.title);
    ASSERT_TRUE(desktop.ChooseMenu(row.menu, "Pulvera")) << row.menu.back();
    const auto window =
        desktop.WaitWindowWhere([&](const DesktopWindow& w) { return w.title.rfind(row.title, 0) == 0; });
    ASSERT_TRUE(window) << row.menu.back() << " opens no window \"" << row.title << "\"";
    if (row.placement == Placement::OverTheWindow)
        ExpectOverTheMiddleOf(desktop, *window, "Pulvera");
    if (row.operate)
        row.operate(desktop, *window, home);
}

// Every window of the menus opens once through its menu, away from the menu bar, and one of its
// controls is operated; the commands without a window change what they name; the Edit menu's
// items, which have nothing to edit, cannot be chosen.
TEST_F(PulveraDesktopTest, EveryMenuOpensItsWindow)
{
    ASSERT_TRUE(Launch());
    const auto menuBar = m_desktop.WaitControl("File", "Pulvera");
    ASSERT_TRUE(menuBar);
    // The generator starts muted: the written wave file is to hold its sound.
    ASSERT_TRUE(m_desktop.ClickControl("Mute", "Pulvera"));
    for (const WindowRow& row : kPulveraWindows)
        RunRow(m_desktop, row, m_home);
    // The commands without a window: Gauss generator names the first waveform button after it;
    // the toolbar and the status bar go and come back.
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "Gauss generator"}, "Pulvera"));
    EXPECT_TRUE(m_desktop.WaitControl("Gauss", "Pulvera"));
    const auto listed = [&](const std::string& type)
    {
        for (const DesktopControl& control : m_desktop.Controls())
            if (control.type == type && control.window.rfind("Pulvera", 0) == 0)
                return true;
        return false;
    };
    for (const auto& row : {std::pair<std::string, std::string>{"Toolbar", "wx:wxToolBar"},
                            std::pair<std::string, std::string>{"Status Bar", "wx:wxStatusBar"}})
    {
        // Plain names, not a structured binding: the lambdas below read them.
        const std::string& item = row.first;
        const std::string& type = row.second;
        SCOPED_TRACE(item);
        ASSERT_TRUE(listed(type));
        ASSERT_TRUE(m_desktop.ChooseMenu({"View", item}, "Pulvera"));
        EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !listed(type); })) << "still shown";
        ASSERT_TRUE(m_desktop.ChooseMenu({"View", item}, "Pulvera"));
        EXPECT_TRUE(DesktopSession::WaitUntil([&] { return listed(type); })) << "not shown again";
    }
    EXPECT_FALSE(m_desktop.ChooseMenu({"Edit", "Undo"}, "Pulvera"));
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// The box that tells that a new language holds from the next start, in the language of the run.
const std::string kEnglishLanguageNotice =
    "The new language takes effect when Pulvera is started again. Tessarin uses it too.";

// Chooses German in the Language dialog by clicks and closes the box that tells when it holds.
void ChooseGerman(DesktopSession& desktop)
{
    ASSERT_NO_FATAL_FAILURE(desktop.ChooseLanguage({"File", "Language"}, "Pulvera", "Deutsch"));
    ASSERT_TRUE(desktop.WaitControl(kEnglishLanguageNotice, "Pulvera")) << "the next start is not told";
    ASSERT_TRUE(desktop.ClickControl("OK", "Pulvera"));
    ASSERT_TRUE(
        DesktopSession::WaitUntil([&] { return !desktop.WaitControl(kEnglishLanguageNotice, {}, 0ms); }))
        << "the box stays";
}

// A window's title begins with the text.
std::function<bool(const DesktopWindow&)> TitleStarts(const std::string& text)
{
    return [text](const DesktopWindow& w) { return w.title.rfind(text, 0) == 0; };
}

// German chosen in the Language dialog: the program says that it holds from the next start, and
// until then the whole program stays English: the menus, the panel and the windows opened after the
// choice. Started again, all of them are German.
TEST_F(PulveraDesktopTest, ANewLanguageHoldsWhollyFromTheNextStart)
{
    ASSERT_TRUE(Launch());
    ASSERT_NO_FATAL_FAILURE(ChooseGerman(m_desktop));
    for (const char* name : {"File", "DSP", "View", "Sweep Settings"})
        EXPECT_TRUE(m_desktop.WaitControl(name, "Pulvera")) << name;
    for (const char* name : {"Datei", "Ansicht", "Sweep-Einst."})
        EXPECT_FALSE(m_desktop.WaitControl(name, "Pulvera", 0ms)) << name;
    ASSERT_TRUE(m_desktop.ChooseMenu({"DSP", "FM"}, "Pulvera"));
    const auto english = m_desktop.WaitWindowWhere(
        [](const DesktopWindow& w) { return w.transientFor != 0 && w.title.rfind("Pulvera", 0) != 0; });
    ASSERT_TRUE(english) << "FM opens no window";
    EXPECT_TRUE(TitleStarts("frequency modulation")(*english)) << english->title;
    ASSERT_TRUE(m_desktop.CloseByEscape(*english)) << english->title;
    EXPECT_EQ(m_desktop.Terminate(), 0);

    ASSERT_TRUE(m_desktop.Launch(std::filesystem::path(PULVERA_FOLDER) / "Pulvera"));
    ASSERT_TRUE(m_desktop.WaitWindow("Pulvera", DesktopSession::kStartWait));
    for (const char* name : {"Datei", "Ansicht", "Sweep-Einst."})
        EXPECT_TRUE(m_desktop.WaitControl(name, "Pulvera")) << name;
    ASSERT_TRUE(m_desktop.ChooseMenu({"DSP", "FM"}, "Pulvera"));
    EXPECT_TRUE(m_desktop.WaitWindowWhere(TitleStarts("Frequenzmodulation")));
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// German chosen in the Language dialog by clicks: from the next start the menus are German, and
// every window of them opens.
TEST_F(PulveraDesktopTest, InGermanEveryMenuOpensItsWindow)
{
    ASSERT_TRUE(Launch());
    ASSERT_NO_FATAL_FAILURE(ChooseGerman(m_desktop));
    EXPECT_EQ(m_desktop.Terminate(), 0);

    ASSERT_TRUE(m_desktop.Launch(std::filesystem::path(PULVERA_FOLDER) / "Pulvera"));
    ASSERT_TRUE(m_desktop.WaitWindow("Pulvera", DesktopSession::kStartWait));
    ASSERT_TRUE(m_desktop.WaitControl("Sweep-Einst.", "Pulvera")) << m_desktop.ProgramOutput();
    for (const WindowRow& row : kPulveraWindowsGerman)
        RunRow(m_desktop, row, m_home);
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// A record of the link, answered by the program: its reply, or nothing when the link broke or the
// program did not answer within the link's wait.
std::optional<std::int32_t> SendRecord(const platform::WindowSocket& window, double frequency, int command)
{
    CSigGen_settings record;
    record.SetDefaults();
    record.m_mode = kGenModeSine;
    record.m_frequency = frequency;
    record.SetLevel(std::pow(10.0, -6.0 / 20.0));
    record.m_flags = command;
    const std::vector<std::uint8_t> wire = record.ToWire();
    std::int32_t reply = -1;
    if (!platform::SendCopyData(window, 0, std::as_bytes(std::span(wire)), reply))
        return std::nullopt;
    return reply;
}

// An output that will not open is told in a box; the sender of the start is answered at once and the
// records that follow are taken while the box is up (a sweep sends one record a step).
TEST_F(PulveraDesktopTest, TakesTheLinksRecordsWhileItTellsThatTheOutputWillNotOpen)
{
    m_alsa.SetDefaultMissingCard();
    m_alsa.Apply();
    ASSERT_TRUE(Launch());
    platform::WindowSocket window;
    for (int i = 0; i < 100 && !window; ++i)
    {
        window = platform::FindWindowSocket(kGeneratorProgramTitle);
        if (!window)
            std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(window) << "the program listens for the link";

    EXPECT_EQ(SendRecord(window, 1000.0, kGenCommandStart), std::optional<std::int32_t>(1));
    const auto box = m_desktop.WaitControl("OK", "Pulvera");
    ASSERT_TRUE(box) << "the failed open is told";
    for (const double frequency : {440.0, 2000.0, 8000.0})
        EXPECT_EQ(SendRecord(window, frequency, 1), std::optional<std::int32_t>(1)) << frequency << " Hz";
    EXPECT_TRUE(m_desktop.WaitControl("OK", "Pulvera")) << "the box stays until it is closed";
    // Told once: a further start while the output stays closed shows no second box.
    EXPECT_EQ(SendRecord(window, 8000.0, kGenCommandStart), std::optional<std::int32_t>(1));
    ASSERT_TRUE(m_desktop.ClickControl("OK", "Pulvera"));
    m_desktop.Settle(500ms);
    EXPECT_FALSE(m_desktop.WaitControl("OK", "Pulvera", 1000ms));
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// The text of the last control whose name holds `part` (a message box's text), once one shows;
// empty when none does.
std::string WaitMessage(DesktopSession& desktop, const std::string& part)
{
    std::string message;
    DesktopSession::WaitUntil(
        [&]
        {
            for (const DesktopControl& control : desktop.Controls())
                if (control.name.find(part) != std::string::npos)
                    message = control.name;
            return !message.empty();
        });
    return message;
}

// File > Write Wave file over an existing file on a disk that fills up during the write: the box
// names the file and the full disk, and the file that was there keeps every byte (nothing else is
// left in its folder). Before, the old file was cut to the 64 KB the disk took of the new one.
TEST_F(PulveraDesktopTest, AWaveFileThatDoesNotFitOnTheDiskKeepsTheFileItWasToReplace)
{
    const std::filesystem::path folder = m_home.File("takes");
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "take 1.wav";
    const std::string earlier = "RIFF" + std::string(20000, 'e');
    ASSERT_TRUE(testsupport::WriteBytes(file, earlier));
    {
        // The program's files may grow to 64 KB; 30 seconds of stereo take 5 MB.
        const testsupport::FileSizeLimit full(65536);
        ASSERT_TRUE(full.Active());
        ASSERT_TRUE(Launch());
    }
    ASSERT_TRUE(m_desktop.WaitSettled(DesktopSession::kWait));

    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "Write Wave file"}, "Pulvera"));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("Select a file"));
    m_desktop.Key("ctrl+l");
    m_desktop.Type(file.string());
    m_desktop.Key("Return");
    ASSERT_TRUE(m_desktop.WaitControl("Replace").has_value()) << "no question before the file is replaced";
    ASSERT_TRUE(m_desktop.ClickControl("Replace"));
    const auto length = m_desktop.WaitWindow("Select file length");
    ASSERT_TRUE(length) << "no length asked for";
    m_desktop.Settle(500ms);
    ASSERT_TRUE(m_desktop.ClickControl("OK", length->title));

    const std::string message = WaitMessage(m_desktop, "cannot be written");
    ASSERT_FALSE(message.empty()) << "the failed write is not told\n" << m_desktop.ProgramOutput();
    EXPECT_NE(message.find("\"" + file.string() + "\""), std::string::npos) << message;
    EXPECT_NE(message.find("disk full"), std::string::npos) << message;
    EXPECT_TRUE(m_desktop.ClickControl("OK", "Pulvera"));
    const std::string kept = testsupport::ReadBytes(file);
    EXPECT_TRUE(kept == earlier) << "the file that was there holds " << kept.size() << " bytes, not "
                                 << earlier.size() << " bytes as before";
    EXPECT_EQ(testsupport::FileNamesIn(folder), std::vector<std::string>{"take 1.wav"});
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// File > Save config over an earlier configuration on a disk that fills up during the save: the box
// names the file and why, and the earlier file keeps every byte (nothing else is left in its folder).
// With room, the same save writes all of it: the generator's keys, the frame's and the panel's
// sections and the presets. Before, each section (each key) was written on its own, and the disk
// that filled up left a file half new and half old.
TEST_F(PulveraDesktopTest, AConfigurationThatDoesNotFitOnTheDiskKeepsTheEarlierFileWhole)
{
    const std::filesystem::path folder = m_home.File("configs");
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "bench.ini";
    std::string earlier =
        "[Generator]\nMode=0\nFrequency=777.000000\nVolume=0.250000\n[Generator.Mainframe]\n";
    for (const char* key : {"Rectangle.left", "Rectangle.top", "Rectangle.bottom", "Rectangle.right"})
        earlier += std::string(key) + "=11\n";
    earlier += "[Generator.Frequency presets]\nCount=40\n";
    for (int i = 1; i <= 40; ++i)
        earlier += "Button #" + std::to_string(i) + "=" + std::to_string(100 * i) + ".000000\n";
    ASSERT_TRUE(testsupport::WriteBytes(file, earlier));
    {
        // Started so that a file growing past its limit fails to grow instead of ending the program.
        const testsupport::FileSizeLimit unlimited(RLIM_INFINITY);
        ASSERT_TRUE(Launch());
    }
    ASSERT_TRUE(m_desktop.WaitSettled(DesktopSession::kWait));

    const auto save = [&]
    {
        EXPECT_TRUE(m_desktop.ChooseMenu({"File", "Save config"}, "Pulvera"));
        EXPECT_TRUE(m_desktop.WaitFocusedWindow("Select a file"));
        m_desktop.Key("ctrl+l");
        m_desktop.Type(file.string());
        m_desktop.Key("Return");
        return m_desktop.WaitControl("Replace");
    };
    const auto replace = save();
    ASSERT_TRUE(replace) << "no question before the file is replaced";
    {
        // The disk takes 2500 bytes: more than the earlier file, less than the configuration. The
        // box is waited for by its title, as the program's list of controls cannot be written now.
        const testsupport::ProgramFileSizeLimit full(m_desktop.Pid(), 2500);
        ASSERT_TRUE(full.Active());
        m_desktop.Click(replace->CenterX(), replace->CenterY());
        ASSERT_TRUE(m_desktop.WaitWindowWhere([](const DesktopWindow& w)
                                              { return w.title == "Pulvera" && w.transientFor != 0; }))
            << "the failed save is not told\n"
            << m_desktop.ProgramOutput();
    }
    // The box wraps its text: the path is looked for with the breaks taken out. (The question before
    // the save names the file too.)
    std::string message = WaitMessage(m_desktop, "kept as it was");
    ASSERT_FALSE(message.empty()) << "no box names the file\n" << m_desktop.ProgramOutput();
    std::string joined = message;
    std::erase(joined, '\n');
    EXPECT_NE(joined.find("\"" + file.string() + "\""), std::string::npos) << message;
    std::replace(message.begin(), message.end(), '\n', ' ');
    // A disk that the file-size limit fills tells "File too large"; a full disk its own reason.
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    EXPECT_NE(message.find("kept as it was"), std::string::npos) << message;
    EXPECT_TRUE(m_desktop.ClickControl("OK", "Pulvera"));
    const std::string kept = testsupport::ReadBytes(file);
    EXPECT_TRUE(kept == earlier) << "the earlier file holds " << kept.size() << " bytes, not "
                                 << earlier.size() << " as before:\n"
                                 << kept;
    EXPECT_EQ(testsupport::FileNamesIn(folder), std::vector<std::string>{"bench.ini"});

    // With room the same save writes every section at once.
    const auto again = save();
    ASSERT_TRUE(again) << "no question before the file is replaced";
    m_desktop.Click(again->CenterX(), again->CenterY());
    std::string saved;
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            saved = testsupport::ReadBytes(file);
            return saved.find("[Generator.Piano]") != std::string::npos;
        }))
        << saved;
    for (const char* part :
         {"[Generator]\n", "\nFrequency=", "[Generator.Filter Designer]\n", "[Generator.Mainframe]\n",
          "[Generator.Dialog]\n", "[Generator.Volume slider]\n"})
        EXPECT_NE(saved.find(part), std::string::npos) << part << " is missing:\n" << saved;
    EXPECT_EQ(saved.find("Frequency=777.000000"), std::string::npos) << "the earlier frequency stays";
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// The pixels of the area that satisfy the test (each pixel as 0xRRGGBB).
std::vector<std::pair<int, int>> PixelsWhere(DesktopSession& desktop, const DesktopWindow& area,
                                             const std::function<bool(unsigned)>& test)
{
    std::vector<std::pair<int, int>> found;
    const std::vector<unsigned> pixels = desktop.Pixels(area);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (test(pixels[i]))
            found.emplace_back(static_cast<int>(i) % area.width, static_cast<int>(i) / area.width);
    return found;
}

unsigned Red(unsigned pixel)
{
    return (pixel >> 16) & 0xFF;
}
unsigned Green(unsigned pixel)
{
    return (pixel >> 8) & 0xFF;
}
unsigned Blue(unsigned pixel)
{
    return pixel & 0xFF;
}

// The shown control of that toolkit type in the program's window whose shape passes the test.
std::optional<DesktopWindow> FindArea(DesktopSession& desktop, const std::string& type,
                                      const std::function<bool(const DesktopControl&)>& shape)
{
    for (const DesktopControl& control : desktop.Controls())
        if (control.type == type && control.window.rfind("Pulvera", 0) == 0 && shape(control))
            return DesktopWindow{0, "", control.x, control.y, control.width, control.height};
    return std::nullopt;
}

// The middle of the toolbar's Stop tool (its red cross) on the screen; nothing when it does not show.
std::optional<std::pair<int, int>> StopTool(DesktopSession& desktop)
{
    const auto toolbar =
        FindArea(desktop, "wx:wxToolBar", [](const DesktopControl& c) { return c.width > c.height; });
    if (!toolbar)
        return std::nullopt;
    const auto cross = PixelsWhere(desktop, *toolbar,
                                   [](unsigned p) { return Red(p) > 160 && Green(p) < 90 && Blue(p) < 90; });
    if (cross.empty())
        return std::nullopt;
    int sumX = 0;
    int sumY = 0;
    for (const auto& [x, y] : cross)
    {
        sumX += x;
        sumY += y;
    }
    const int count = static_cast<int>(cross.size());
    return std::make_pair(toolbar->x + sumX / count, toolbar->y + sumY / count);
}

// Starts the output as Tessarin's link does; the panel's switches stay as they are.
void SendStart()
{
    platform::WindowSocket window;
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            window = platform::FindWindowSocket(kGeneratorProgramTitle);
            return static_cast<bool>(window);
        }))
        << "the program listens for the link";
    ASSERT_EQ(SendRecord(window, 1000.0, kGenCommandStart), std::optional<std::int32_t>(1));
}

// Switches the panel's " Mute" off and starts the output as Tessarin's link does (a 1 kHz sine at
// -6 dB): the generator starts muted and its output stopped.
void StartOutput(DesktopSession& desktop)
{
    ASSERT_TRUE(desktop.ClickControl("Mute", "Pulvera"));
    ASSERT_NO_FATAL_FAILURE(SendStart());
}

// The output meters show a level while the output plays and fall to their floor when the toolbar's
// Stop (its red cross) ends it: a meter never shows a level while nothing plays.
TEST_F(PulveraDesktopTest, OutputMetersFallToTheirFloorWhenTheOutputStops)
{
    ASSERT_TRUE(Launch());
    ASSERT_NO_FATAL_FAILURE(StartOutput(m_desktop));
    // The meters: the panel's tall narrow area of two bars.
    const auto meters =
        FindArea(m_desktop, "wx:wxWindow",
                 [](const DesktopControl& c) { return c.height > 3 * c.width && c.width > 10; });
    ASSERT_TRUE(meters) << "the meters are not listed";
    const auto lit = [&]
    {
        return PixelsWhere(m_desktop, *meters,
                           [](unsigned p) { return Green(p) > 160 && Red(p) < 100 && Blue(p) < 100; })
            .size();
    };
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return lit() > 0; }))
        << "the meters show no level while playing";
    // Stop is the toolbar's red cross.
    const auto stop = StopTool(m_desktop);
    ASSERT_TRUE(stop) << "no Stop tool on the toolbar";
    m_desktop.Click(stop->first, stop->second);
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return lit() == 0; }))
        << "the meters keep a level after Stop";
    ASSERT_TRUE(m_desktop.Screenshot(m_home.File("stopped.png")));
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// The floating slider windows of the View menu open without a warning of the toolkit, and the labels
// at the ends of their scales lie whole inside the window: no dark text pixel touches its side edges.
TEST_F(PulveraDesktopTest, SliderWindowsOpenWithoutToolkitWarningsAndWholeLabels)
{
    ASSERT_TRUE(Launch());
    m_desktop.Settle(500ms);
    // The statistics window open beside them, as the user had it when the toolkit complained.
    ASSERT_TRUE(m_desktop.ChooseMenu({"View", "Statistics"}, "Pulvera"));
    ASSERT_TRUE(m_desktop.WaitWindow("statistics"));
    const struct
    {
        const char* item;
        const char* title;
    } kSliders[] = {
        {"Volume slider", "Volume "}, {"Balance slider", "Balance "}, {"Frequency slider", "Frequency "}};
    for (const auto& row : kSliders)
    {
        SCOPED_TRACE(row.item);
        const std::size_t before = m_desktop.ProgramOutput().size();
        ASSERT_TRUE(m_desktop.ChooseMenu({"View", row.item}, "Pulvera"));
        const std::string title = row.title;
        const auto window =
            m_desktop.WaitWindowWhere([&](const DesktopWindow& w) { return w.title.rfind(title, 0) == 0; });
        ASSERT_TRUE(window) << "no window \"" << title << "\"";
        m_desktop.Settle(700ms);
        const std::string said = m_desktop.ProgramOutput().substr(before);
        EXPECT_EQ(said.find("Gtk-"), std::string::npos) << said;
        ASSERT_TRUE(m_desktop.Screenshot(m_home.File(title + "slider.png"), *window));
        // The scale's labels lie below the track bar, between a third and four fifths of the
        // window's height (the window's bottom edge lies below them).
        const DesktopWindow labels{0,
                                   "",
                                   window->x,
                                   window->y + window->height / 3,
                                   window->width,
                                   window->height * 4 / 5 - window->height / 3};
        const auto dark = PixelsWhere(
            m_desktop, labels, [](unsigned p) { return Red(p) < 80 && Green(p) < 80 && Blue(p) < 80; });
        ASSERT_FALSE(dark.empty()) << "the scale shows no labels";
        const auto atEdge = std::count_if(dark.begin(), dark.end(),
                                          [&](const std::pair<int, int>& p)
                                          { return p.first < 2 || p.first >= labels.width - 2; });
        EXPECT_EQ(atEdge, 0) << "a label runs over the window's edge";
    }
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// Started in each of the program's languages, the panel lays out its switches, " Mute" is ticked and
// unticked by clicks and the Language dialog opens and closes, and the toolkit never complains that
// it had to give a check box or radio button less room than it needs.
TEST_F(PulveraDesktopTest, ThePanelsSwitchesAreLaidOutWithoutToolkitComplaintsInEveryLanguage)
{
    const struct
    {
        int code;
        const char* mute;
        std::vector<std::string> languageMenu;
    } kLanguages[] = {{0, "Mute", {"File", "Language"}},
                      {1, "Stumm", {"Datei", "Sprache"}},
                      {2, "Muto", {}},
                      {3, "Silenciar", {}},
                      {4, "Muet", {}}};
    const std::filesystem::path registry = m_home.ConfigHome() / "Tessarin" / "registry";
    for (const auto& language : kLanguages)
    {
        SCOPED_TRACE(language.mute);
        std::filesystem::create_directories(registry.parent_path());
        {
            std::ofstream file(registry);
            file << "; Tessarin registry 1\n[SOFTWARE]\n[SOFTWARE\\Halvek]\n[SOFTWARE\\Halvek\\Tessarin]\n"
                    "[SOFTWARE\\Halvek\\Tessarin\\config]\ndword default language code="
                 << language.code << "\n";
        }
        ASSERT_TRUE(m_desktop.Launch(std::filesystem::path(PULVERA_FOLDER) / "Pulvera"));
        ASSERT_TRUE(m_desktop.WaitWindow("Pulvera", DesktopSession::kStartWait));
        const auto mute = m_desktop.WaitControl(std::string(" ") + language.mute, "Pulvera");
        ASSERT_TRUE(mute) << m_desktop.ProgramOutput();
        m_desktop.WaitSettled(DesktopSession::kWait);
        for (int click = 0; click < 2; ++click)
        {
            m_desktop.Click(mute->CenterX(), mute->CenterY());
            m_desktop.Settle(400ms);
        }
        if (!language.languageMenu.empty())
        {
            ASSERT_TRUE(m_desktop.ChooseMenu(language.languageMenu, "Pulvera"));
            const auto dialog = m_desktop.WaitWindow("Language - Sprache");
            ASSERT_TRUE(dialog) << "the Language dialog does not open";
            ASSERT_TRUE(m_desktop.CloseByEscape(*dialog)) << dialog->title;
        }
        const std::string said = m_desktop.ProgramOutput();
        for (const char* kind : {"GtkCheckButton", "GtkRadioButton"})
            EXPECT_EQ(said.find(std::string("failed in ") + kind), std::string::npos) << said;
        EXPECT_EQ(m_desktop.Terminate(), 0);
    }
}

// The three floating sliders, opened one after another, each stand where neither the others nor the
// main window cover them, and whole on the screen.
TEST_F(PulveraDesktopTest, TheSliderWindowsOpenWithoutCoveringOneAnother)
{
    ASSERT_TRUE(Launch());
    m_desktop.Settle(500ms);
    std::vector<std::string> titles;
    for (const auto& [item, title] :
         {std::pair{"Frequency slider", "Frequency "}, std::pair{"Volume slider", "Volume "},
          std::pair{"Balance slider", "Balance "}})
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"View", item}, "Pulvera"));
        const std::string prefix = title;
        ASSERT_TRUE(
            m_desktop.WaitWindowWhere([&](const DesktopWindow& w) { return w.title.rfind(prefix, 0) == 0; }))
            << item;
        titles.push_back(prefix);
    }
    m_desktop.Settle(700ms);
    std::vector<DesktopWindow> sliders;
    for (const std::string& prefix : titles)
        for (const DesktopWindow& w : m_desktop.Windows())
            if (w.title.rfind(prefix, 0) == 0)
                sliders.push_back(w);
    ASSERT_EQ(sliders.size(), 3u);
    const auto main = m_desktop.WaitWindow("Pulvera");
    ASSERT_TRUE(main);
    sliders.push_back(*main);
    ASSERT_TRUE(m_desktop.Screenshot(m_home.File("sliders.png")));
    const auto overlap = [](const DesktopWindow& a, const DesktopWindow& b)
    { return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height; };
    for (std::size_t i = 0; i + 1 < sliders.size(); ++i)
    {
        const DesktopWindow& w = sliders[i];
        EXPECT_TRUE(w.x >= 0 && w.y >= 0 && w.x + w.width <= 1280 && w.y + w.height <= 1024)
            << w.title << " at " << w.x << "," << w.y << " " << w.width << "x" << w.height;
        for (std::size_t j = i + 1; j < sliders.size(); ++j)
            EXPECT_FALSE(overlap(w, sliders[j]))
                << w.title << " covers " << sliders[j].title << " (" << w.x << "," << w.y << " and "
                << sliders[j].x << "," << sliders[j].y << ")";
    }
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// Chooses File > Save config or Load config and types the path into the file dialog; true once the
// dialog has closed (a Return that only completed the typed name is pressed again, as a person does).
// Types the path into the file dialog that has just been asked for; true once it has closed.
bool PathThroughDialog(DesktopSession& desktop, const std::filesystem::path& path)
{
    if (!desktop.WaitFocusedWindow("Select a file"))
        return false;
    desktop.Key("ctrl+l");
    desktop.Type(path.string());
    desktop.Key("Return");
    if (desktop.WaitWindowGone("Select a file", 3000ms))
        return true;
    desktop.Key("Return");
    return desktop.WaitWindowGone("Select a file");
}

bool ConfigThroughDialog(DesktopSession& desktop, const char* item, const std::filesystem::path& path)
{
    return desktop.ChooseMenu({"File", item}, "Pulvera") && PathThroughDialog(desktop, path);
}

// A configuration puts a tool window back where and at the size it was saved at, and open or closed
// as it was saved, whatever the window is when the file is loaded. Before, a window that a file held open
// came back larger by the manager's frame when it had been closed (each load of a file saved after such a
// load, again), and a window saved closed came back smaller by it.
TEST_F(PulveraDesktopTest, ALoadedConfigurationPutsAToolWindowBackOpenOrClosedAtItsSavedSize)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.WaitSettled(DesktopSession::kWait));
    const auto shown = [&] { return ShownVolumeWindow(); };
    const auto open = [&] { return OpenVolumeWindow(); };
    const auto close = [&](const DesktopWindow& window) { return CloseByTitleBar(window); };

    const auto first = open();
    ASSERT_TRUE(first);
    m_desktop.Settle(500ms);
    const int width = first->width;
    const int height = first->height;
    const std::filesystem::path savedOpen = m_home.File("open.ini");
    const std::filesystem::path savedClosed = m_home.File("closed.ini");
    ASSERT_TRUE(ConfigThroughDialog(m_desktop, "Save config", savedOpen));
    ASSERT_TRUE(close(*first));
    ASSERT_TRUE(ConfigThroughDialog(m_desktop, "Save config", savedClosed));

    struct Step
    {
        const char* name;
        bool openBefore;  // the window's state when the file is loaded
        const std::filesystem::path* file;
        bool openAfter;                          // what the file holds
        const std::filesystem::path* saveAfter;  // the file saved again after the load, or none
    };
    const Step steps[] = {
        {"saved open, loaded while closed", false, &savedOpen, true, &savedOpen},
        {"saved open after that load, loaded while closed", false, &savedOpen, true, nullptr},
        {"saved open, loaded while open", true, &savedOpen, true, nullptr},
        {"saved closed, loaded while open", true, &savedClosed, false, nullptr},
        {"saved closed, loaded while closed", false, &savedClosed, false, nullptr},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        if (step.openBefore && !shown())
        {
            ASSERT_TRUE(open());
        }
        if (const auto now = shown(); now && !step.openBefore)
        {
            ASSERT_TRUE(close(*now));
        }
        ASSERT_TRUE(ConfigThroughDialog(m_desktop, "Load config", *step.file));
        ASSERT_TRUE(m_desktop.WaitSettled(DesktopSession::kWait));
        m_desktop.Settle(500ms);
        EXPECT_EQ(shown().has_value(), step.openAfter);
        // Opened again through the menu where the file closed it: the size is the saved one.
        const auto now = step.openAfter ? shown() : open();
        ASSERT_TRUE(now);
        m_desktop.Settle(300ms);
        const auto settled = shown();
        ASSERT_TRUE(settled);
        EXPECT_EQ(settled->width, width);
        EXPECT_EQ(settled->height, height);
        EXPECT_EQ(settled->x, first->x);
        EXPECT_EQ(settled->y, first->y);
        if (step.saveAfter)
        {
            ASSERT_TRUE(ConfigThroughDialog(m_desktop, "Save config", *step.saveAfter));
        }
    }
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// A tool window closed before the program's first save of a configuration is stored at its whole
// size with the window manager's frame, as one saved open: loaded, it comes back at the size it had.
// Before, no tool window had been measured on the screen by then, the file held the window's inner
// size, and a load while a tool window was open gave it back smaller by the frame.
TEST_F(PulveraDesktopTest, AToolWindowClosedBeforeTheFirstSaveComesBackAtItsSize)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.WaitSettled(DesktopSession::kWait));
    const auto first = OpenVolumeWindow();
    ASSERT_TRUE(first);
    m_desktop.Settle(500ms);
    ASSERT_TRUE(CloseByTitleBar(*first));
    const std::filesystem::path saved = m_home.File("closed-first.ini");
    ASSERT_TRUE(ConfigThroughDialog(m_desktop, "Save config", saved));

    ASSERT_TRUE(OpenVolumeWindow());
    m_desktop.Settle(300ms);
    ASSERT_TRUE(ConfigThroughDialog(m_desktop, "Load config", saved));
    ASSERT_TRUE(m_desktop.WaitSettled(DesktopSession::kWait));
    m_desktop.Settle(500ms);
    EXPECT_FALSE(ShownVolumeWindow()) << "the file holds the window closed";
    ASSERT_TRUE(OpenVolumeWindow());
    m_desktop.Settle(300ms);
    const auto again = ShownVolumeWindow();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->width, first->width);
    EXPECT_EQ(again->height, first->height);
    EXPECT_EQ(again->x, first->x);
    EXPECT_EQ(again->y, first->y);
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// --- what the output plays while the floating sliders and the settings dialogs are used

constexpr int kPlayedRate = 44100;  // Pulvera's rate after its defaults

// The last `frames` frames of one channel of the played 16-bit stereo stream (full scale 1.0);
// fewer when the stream is shorter.
std::vector<float> PlayedTail(const std::filesystem::path& raw, int channel, std::size_t frames)
{
    const std::string bytes = testsupport::ReadBytes(raw);
    const std::size_t total = bytes.size() / 4;
    const std::size_t first = total > frames ? total - frames : 0;
    std::vector<float> samples;
    for (std::size_t frame = first; frame < total; ++frame)
    {
        std::int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + frame * 4 + static_cast<std::size_t>(channel) * 2, 2);
        samples.push_back(static_cast<float>(sample) / 32768.0f);
    }
    return samples;
}

// The frequency (Hz) of the sine in the samples Pulvera played; 0 for silence.
double SineFrequency(const std::vector<float>& samples)
{
    return testsupport::SineFrequency(samples, kPlayedRate);
}

// The level (dB re full scale) of the sine at `frequency` Hz in the samples.
double SineLevel(const std::vector<float>& samples, double frequency)
{
    return testsupport::SineLevels(samples).Db(frequency / kPlayedRate);
}

// The number a slider window's title shows after its name ("Frequency 440.000Hz" gives 440).
double TitleNumber(const DesktopWindow& window)
{
    const std::size_t space = window.title.find(' ');
    return space == std::string::npos ? std::nan("") : std::atof(window.title.c_str() + space + 1);
}

class PulveraPlayingTest : public PulveraDesktopTest
{
protected:
    // Starts Pulvera and its output (as Tessarin's link does: a 1 kHz sine at -6 dB), unmuted.
    void StartPlaying()
    {
        ASSERT_TRUE(Launch());
        ASSERT_NO_FATAL_FAILURE(StartOutput(m_desktop));
        ASSERT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(PlayedFrequency() - 1000.0) < 0.01; }))
            << "the output does not play the sine: " << PlayedFrequency() << " Hz";
    }
    // The frequency the output plays now (its last 0.2 s, the second channel).
    double PlayedFrequency() const { return SineFrequency(PlayedTail(Played(), 1, kPlayedRate / 5)); }
    std::filesystem::path Played() const { return m_home.File("played.raw"); }
    // Opens a floating slider window through the View menu.
    std::optional<DesktopWindow> OpenSlider(const std::string& item, const std::string& title)
    {
        if (!m_desktop.ChooseMenu({"View", item}, "Pulvera"))
            return std::nullopt;
        const auto window = m_desktop.WaitWindowWhere(TitleStarts(title + " "));
        if (!window || !m_desktop.WaitFocus(*window))
            return std::nullopt;
        return window;
    }
    // Clicks the slider window's track bar at that fraction of its width, as a person does before
    // using its keys (the track bar takes the keyboard and moves to where the click lands).
    void ClickTrack(const DesktopWindow& window, double where)
    {
        m_desktop.Click(window.x + static_cast<int>(window.width * where), window.y + 12);
        m_desktop.Settle();
    }
    // The balance the output's channels play: channel 2 over channel 1 in dB (a positive balance
    // lowers channel 1).
    double PlayedBalance() const
    {
        const std::size_t frames = kPlayedRate / 5;
        return SineLevel(PlayedTail(Played(), 1, frames), 1000.0) -
               SineLevel(PlayedTail(Played(), 0, frames), 1000.0);
    }
    // Opens the Balance slider window and clicks its track at that fraction of its width; its title
    // once the program has taken the click.
    std::optional<DesktopWindow> ClickBalanceSlider(double where)
    {
        const auto window = OpenSlider("Balance slider", "Balance");
        if (!window)
            return std::nullopt;
        ClickTrack(*window, where);
        return Settled("Balance");
    }
    // The slider window's title once the program has done what the input began.
    std::optional<DesktopWindow> Settled(const std::string& title)
    {
        m_desktop.WaitSettled(DesktopSession::kWait);
        return m_desktop.WaitWindowWhere(TitleStarts(title + " "));
    }
};

// The frequency slider on its log scale: End puts it at the top of the range and one Left moves it
// one step of the track bar down, where it stays; the output plays that frequency.
TEST_F(PulveraPlayingTest, TheLogFrequencySliderMovesOneStepPerKeyAndTheOutputFollows)
{
    ASSERT_NO_FATAL_FAILURE(StartPlaying());
    const auto window = OpenSlider("Frequency slider", "Frequency");
    ASSERT_TRUE(window);
    ASSERT_TRUE(m_desktop.ClickControl("log", window->title));
    m_desktop.Settle();
    ClickTrack(*window, 0.5);
    m_desktop.Key("End");
    ASSERT_TRUE(m_desktop.WaitWindow("Frequency 20000.000Hz")) << "End does not reach the top";
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(PlayedFrequency() - 20000.0) < 0.05; }))
        << PlayedFrequency();

    // One step of 5000 on the log scale from 10 Hz to 20 kHz.
    const double oneStepDown = 10.0 * std::pow(2000.0, 4999.0 / 5000.0);
    m_desktop.Key("Left");
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(PlayedFrequency() - oneStepDown) < 0.05; }))
        << "the output plays " << PlayedFrequency() << " Hz";
    const auto after = Settled("Frequency");
    ASSERT_TRUE(after);
    EXPECT_NEAR(TitleNumber(*after), oneStepDown, 0.001) << after->title;
    EXPECT_NEAR(PlayedFrequency(), oneStepDown, 0.05);

    // A drag ends where it lets go: near the middle of the track, near the geometric mean of the
    // range (about 447 Hz), and the output stays there.
    const int trackY = window->y + 12;
    m_desktop.Drag(window->x + window->width - 12, trackY, window->x + window->width / 2, trackY);
    const auto dragged = Settled("Frequency");
    ASSERT_TRUE(dragged);
    const double shown = TitleNumber(*dragged);
    EXPECT_GT(shown, 200.0) << dragged->title;
    EXPECT_LT(shown, 1000.0) << dragged->title;
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(PlayedFrequency() - shown) < 0.05; }))
        << "the output plays " << PlayedFrequency() << " Hz, the title shows " << shown;

    // A frequency set from outside (a preset) moves the track bar and stays as it was set: the
    // track bar's position stands for a slightly different frequency, which the slider keeps to
    // itself.
    ASSERT_TRUE(m_desktop.ChooseMenu({"View", "Freq. presets"}, "Pulvera"));
    const auto presets = m_desktop.WaitWindowWhere(TitleStarts("frequency presets"));
    ASSERT_TRUE(presets);
    ASSERT_TRUE(m_desktop.ClickControl("440.0", presets->title));
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(PlayedFrequency() - 440.0) < 0.01; }))
        << "the output plays " << PlayedFrequency() << " Hz";
    const auto preset = Settled("Frequency");
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->title, "Frequency 440.000Hz");
    EXPECT_NEAR(PlayedFrequency(), 440.0, 0.01);
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// The balance slider: each Right moves it one step of 0.02 dB, End puts it at +50 dB and Left one
// step below; the output's channels play the balance the title shows (positive lowers channel 1).
TEST_F(PulveraPlayingTest, TheBalanceSliderMovesOneStepPerKeyAndTheOutputFollows)
{
    ASSERT_NO_FATAL_FAILURE(StartPlaying());
    const auto clicked = ClickBalanceSlider(0.75);
    ASSERT_TRUE(clicked);
    const double start = TitleNumber(*clicked);
    for (int i = 0; i < 3; ++i)
        m_desktop.Key("Right");
    const auto stepped = Settled("Balance");
    ASSERT_TRUE(stepped);
    EXPECT_NEAR(TitleNumber(*stepped), start + 0.06, 0.0005) << "from " << clicked->title;
    const double expected = TitleNumber(*stepped);
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(PlayedBalance() - expected) < 0.01; }))
        << "the output plays a balance of " << PlayedBalance() << " dB";

    m_desktop.Key("End");
    const auto end = Settled("Balance");
    ASSERT_TRUE(end);
    EXPECT_EQ(end->title, "Balance 50.000dB");
    m_desktop.Key("Left");
    const auto left = Settled("Balance");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->title, "Balance 49.980dB");
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// "^" centres the balance: the output's channels play alike and the open Balance slider window reads
// 0 dB with them (it kept showing the balance it had set).
TEST_F(PulveraPlayingTest, TheCentreButtonCentresTheBalanceSliderWindowWithTheOutput)
{
    ASSERT_NO_FATAL_FAILURE(StartPlaying());
    const auto clicked = ClickBalanceSlider(0.75);
    ASSERT_TRUE(clicked);
    const double set = TitleNumber(*clicked);
    ASSERT_GT(set, 1.0) << clicked->title;
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(PlayedBalance() - set) < 0.01; }))
        << "the output plays a balance of " << PlayedBalance() << " dB";

    ASSERT_TRUE(m_desktop.ClickControl("^", "Pulvera"));
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(PlayedBalance()) < 0.01; }))
        << "the output plays a balance of " << PlayedBalance() << " dB";
    const auto centred = Settled("Balance");
    ASSERT_TRUE(centred);
    EXPECT_EQ(centred->title, "Balance 0.000dB");
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// Chooses the frequency step in the panel's "Steps" dialog: a fixed step of `step` Hz, or the
// automatic step by mouse.
void ChooseFrequencyStep(DesktopSession& desktop, bool fixed, const std::string& step = {})
{
    ASSERT_TRUE(desktop.ClickControl("Steps", "Pulvera"));
    const auto dialog = desktop.WaitFocusedWindow("Stepsize for frequency control");
    ASSERT_TRUE(dialog) << "the step dialog does not open";
    ASSERT_TRUE(desktop.ClickControl(fixed ? "fixed step" : "automatic (mouse control)", dialog->title));
    if (!step.empty())
    {
        // The step's edit lies at the right end of the row of its label.
        const auto label = desktop.WaitControl("Step [Hz]", dialog->title);
        ASSERT_TRUE(label);
        desktop.Click(dialog->x + dialog->width * 4 / 5, label->CenterY());
        desktop.Key("ctrl+a");
        desktop.Type(step);
    }
    ASSERT_TRUE(desktop.ClickControl("OK", dialog->title));
    ASSERT_TRUE(desktop.WaitWindowGone(dialog->title));
}

// With a fixed step of 100 Hz a notch of the mouse wheel over the panel's frequency slider steps
// the frequency by 100 Hz, as the arrow keys do: up raises it, down lowers it; the floating slider
// window and the output follow. Before, a notch jumped to the frequency of the slider's position
// (1000 Hz became 2808.60 Hz). With the automatic step the wheel still moves the slider.
TEST_F(PulveraPlayingTest, WithAFixedStepAWheelNotchOnTheFrequencySliderIsOneStep)
{
    ASSERT_NO_FATAL_FAILURE(StartPlaying());
    ASSERT_NO_FATAL_FAILURE(ChooseFrequencyStep(m_desktop, true, "100"));
    ASSERT_TRUE(m_desktop.ClickControl("Slider", "Pulvera"));
    ASSERT_TRUE(m_desktop.WaitWindow("Frequency 1000.000Hz")) << "the slider window does not show 1 kHz";
    // The panel's frequency slider lies between the row of the "Slider" button and the row of
    // the range edits, right of the "Coarse" button's centre.
    const auto button = m_desktop.WaitControl("Slider", "Pulvera");
    const auto lower = m_desktop.WaitControl("Lower Limit", "Pulvera");
    const auto coarse = m_desktop.WaitControl("Coarse", "Pulvera");
    ASSERT_TRUE(button && lower && coarse);
    const int x = (coarse->CenterX() + button->CenterX()) / 2;
    const int y = (button->CenterY() + lower->CenterY()) / 2;
    const struct
    {
        int button;  // 4 turns the wheel up, 5 down
        double frequency;
    } kNotches[] = {{4, 1100.0}, {4, 1200.0}, {5, 1100.0}};
    for (const auto& notch : kNotches)
    {
        SCOPED_TRACE(notch.button == 4 ? "wheel up" : "wheel down");
        // Apart in time: notches within 0.1 s of the one before are not taken.
        m_desktop.Settle(400ms);
        m_desktop.Click(x, y, notch.button);
        const auto window = Settled("Frequency");
        ASSERT_TRUE(window);
        EXPECT_NEAR(TitleNumber(*window), notch.frequency, 0.0005) << window->title;
        EXPECT_TRUE(
            DesktopSession::WaitUntil([&] { return std::fabs(PlayedFrequency() - notch.frequency) < 0.01; }))
            << "the output plays " << PlayedFrequency() << " Hz";
    }

    // The automatic step: the wheel moves the slider, and the frequency with it.
    ASSERT_NO_FATAL_FAILURE(ChooseFrequencyStep(m_desktop, false));
    m_desktop.Click(x, y, 4);
    const auto moved = Settled("Frequency");
    ASSERT_TRUE(moved);
    EXPECT_GT(TitleNumber(*moved), 1100.5) << moved->title;
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// "apply DSP and filter effects to channel 1 only" holds as soon as the settings dialog closes with
// OK: with the distortion on, channel 2 plays the clean sine at once, and unticked it is distorted
// again, with no other control touched.
TEST_F(PulveraPlayingTest, EffectsOnChannelOneOnlyHoldAsTheSettingsDialogCloses)
{
    ASSERT_NO_FATAL_FAILURE(StartPlaying());
    // The third harmonic of channel 2 against its fundamental.
    const auto thirdHarmonic = [&]
    {
        const std::vector<float> tail = PlayedTail(Played(), 1, kPlayedRate / 5);
        return SineLevel(tail, 3000.0) - SineLevel(tail, 1000.0);
    };
    ASSERT_TRUE(m_desktop.ChooseMenu({"DSP", "Effects", "Distortion"}, "Pulvera"));
    const auto distortion = m_desktop.WaitWindowWhere(TitleStarts("Distortion"));
    ASSERT_TRUE(distortion);
    ASSERT_TRUE(m_desktop.ClickControl("enable", distortion->title));
    ASSERT_TRUE(m_desktop.WaitFocus(*distortion));
    const auto ok = m_desktop.WaitControl("OK", distortion->title);
    ASSERT_TRUE(ok);
    // The amount's slider lies between the box and the buttons: a click on it and End.
    const auto enable = m_desktop.WaitControl("enable", distortion->title);
    ASSERT_TRUE(enable);
    m_desktop.Click(distortion->x + distortion->width / 2, (enable->CenterY() + ok->CenterY()) / 2);
    m_desktop.Key("End");
    m_desktop.Settle();
    ASSERT_TRUE(m_desktop.ClickControl("OK", distortion->title));
    ASSERT_TRUE(m_desktop.WaitWindowGone(distortion->title));
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return thirdHarmonic() > -40.0; }))
        << "the distortion does not sound: " << thirdHarmonic() << " dB";

    // Ticks or unticks the box and closes the dialog with OK.
    const auto toggleChannelOneOnly = [&]
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"File", "Adv. settings"}, "Pulvera"));
        const auto dialog = m_desktop.WaitWindowWhere(TitleStarts("Special settings"));
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(m_desktop.ClickControl("apply DSP and filter effects to channel 1 only", dialog->title));
        m_desktop.Settle();
        ASSERT_TRUE(m_desktop.ClickControl("OK", dialog->title));
        ASSERT_TRUE(m_desktop.WaitWindowGone(dialog->title));
    };
    ASSERT_NO_FATAL_FAILURE(toggleChannelOneOnly());
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return thirdHarmonic() < -80.0; }))
        << "channel 2 stays distorted: " << thirdHarmonic() << " dB";
    ASSERT_NO_FATAL_FAILURE(toggleChannelOneOnly());
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return thirdHarmonic() > -40.0; }))
        << "channel 2 stays clean: " << thirdHarmonic() << " dB";
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// Mute unticked and ticked again while the output is stopped, then the output started: nothing
// sounds, not even a fading burst at the panel's level. Unticked once more, the sine plays.
TEST_F(PulveraPlayingTest, MuteUntickedAndTickedAgainWhileStoppedKeepsTheStartSilent)
{
    ASSERT_TRUE(Launch());
    // The generator starts muted and its output stopped. Apart in time, so as not to double-click.
    ASSERT_TRUE(m_desktop.ClickControl("Mute", "Pulvera"));
    m_desktop.Settle(600ms);
    ASSERT_TRUE(m_desktop.ClickControl("Mute", "Pulvera"));
    m_desktop.Settle(600ms);
    ASSERT_NO_FATAL_FAILURE(SendStart());
    // Everything played from the output's first frame, until well past the length of a fade (0.2 s).
    constexpr std::size_t kFrames = kPlayedRate;
    const auto played = [&](int channel) { return PlayedTail(Played(), channel, 100 * kFrames); };
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return played(0).size() >= kFrames; }))
        << "the output does not play";
    float peak = 0.0f;
    for (int channel : {0, 1})
        for (const float sample : played(channel))
            peak = std::max(peak, std::fabs(sample));
    EXPECT_EQ(peak, 0.0f) << "the muted start sounds at " << 20.0 * std::log10(peak) << " dB";
    ASSERT_TRUE(m_desktop.ClickControl("Mute", "Pulvera"));
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(PlayedFrequency() - 1000.0) < 0.01; }))
        << "unmuted, the output does not play the sine: " << PlayedFrequency() << " Hz";
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// Points at the toolbar's tools one after another until the status bar reads the prompt of the one
// wanted, as a person reads it before clicking, and clicks it; false when no tool has that prompt.
bool ClickTool(DesktopSession& desktop, const std::string& prompt)
{
    const auto toolbar =
        FindArea(desktop, "wx:wxToolBar", [](const DesktopControl& c) { return c.width > c.height; });
    if (!toolbar)
        return false;
    const auto reads = [&]
    {
        for (const DesktopControl& control : desktop.Controls())
            if (control.type == "wx:StatusPane" && control.name == prompt)
                return true;
        return false;
    };
    const int y = toolbar->y + toolbar->height / 2;
    for (int x = toolbar->x + 4; x < toolbar->x + toolbar->width; x += 6)
    {
        desktop.MoveTo(x, y);
        if (DesktopSession::WaitUntil(reads, 400ms))
        {
            desktop.Click(x, y);
            return true;
        }
    }
    return false;
}

// A settings file whose waveform is none the generator plays is damaged: loading it through the
// toolbar tells so, and the generator plays on as it did (before, it fell silent while the panel
// still showed a waveform and its level, and nobody was told).
// A frequency typed into the panel and left with Tab, as a person moves on, plays at once: the edit
// never shows a frequency the output does not play. A text that is no frequency is refused with the
// range, and the edit goes back to the frequency that plays.
TEST_F(PulveraPlayingTest, AFrequencyTypedAndLeftWithTabPlaysAndARefusedOneGoesBack)
{
    ASSERT_NO_FATAL_FAILURE(StartPlaying());
    // The frequency edit lies between its label and the "Slider" button.
    const auto label = m_desktop.WaitControl("Frequency [Hz]", "Pulvera");
    const auto slider = m_desktop.WaitControl("Slider", "Pulvera");
    ASSERT_TRUE(label && slider);
    const int x = (label->x + label->width + slider->x) / 2;
    const int y = label->CenterY();
    const auto typeAndLeave = [&](const std::string& text)
    {
        m_desktop.Click(x, y);
        m_desktop.Key("ctrl+a");
        m_desktop.Type(text);
        m_desktop.Key("Tab");
        m_desktop.Settle();
    };
    const auto shown = [&]
    {
        m_desktop.Click(x, y);
        m_desktop.Key("ctrl+a");
        m_desktop.Key("ctrl+c");
        return m_desktop.ClipboardText();
    };

    typeAndLeave("500");
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(PlayedFrequency() - 500.0) < 0.01; }))
        << "the output plays " << PlayedFrequency() << " Hz while the edit shows 500";

    typeAndLeave("abc");
    // 20000 Hz: this program's upper limit of the panel's frequency.
    const std::string refusal = platform::RangeMessage(0.0, 20000.0);
    ASSERT_TRUE(m_desktop.WaitControl(refusal, "Pulvera")) << "the text is not refused";
    ASSERT_TRUE(m_desktop.ClickControl("OK", "Pulvera"));
    m_desktop.Settle(500ms);
    EXPECT_FALSE(m_desktop.WaitControl(refusal, "Pulvera", 1s)) << "the refusal comes again";
    EXPECT_EQ(shown(), "500.00");
    EXPECT_NEAR(PlayedFrequency(), 500.0, 0.01);
    // Leaving the edit untouched asks nothing.
    m_desktop.Key("Tab");
    EXPECT_FALSE(m_desktop.WaitControl(refusal, "Pulvera", 1s));

    // Refused on Enter, the text stays for correction; leaving it unchanged then goes back without
    // a second refusal for the same text.
    m_desktop.Click(x, y);
    m_desktop.Key("ctrl+a");
    m_desktop.Type("30000");
    m_desktop.Key("Return");
    ASSERT_TRUE(m_desktop.WaitControl(refusal, "Pulvera")) << "the text is not refused on Enter";
    ASSERT_TRUE(m_desktop.ClickControl("OK", "Pulvera"));
    m_desktop.Settle(500ms);
    m_desktop.Key("Tab");
    m_desktop.Settle(500ms);
    EXPECT_FALSE(m_desktop.WaitControl(refusal, "Pulvera", 1s)) << "the same text is refused a second time";
    EXPECT_EQ(shown(), "500.00");
    EXPECT_NEAR(PlayedFrequency(), 500.0, 0.01);
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

TEST_F(PulveraPlayingTest, ASettingsFileWithAnUnknownWaveformIsRefusedAndTheSinePlaysOn)
{
    ASSERT_NO_FATAL_FAILURE(StartPlaying());
    CSigGen_settings record;
    record.m_mode = 99;
    record.m_frequency = 440.0;
    CArchive archive;
    record.Serialize(archive);
    const std::filesystem::path file = m_home.File("unknown-waveform.sgs");
    testsupport::WriteBytes(
        file, std::string(reinterpret_cast<const char*>(archive.Buffer().data()), archive.Buffer().size()));

    ASSERT_TRUE(ClickTool(m_desktop, "Load settings")) << "no tool reads \"Load settings\"";
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("Select a file"));
    m_desktop.Key("ctrl+l");
    m_desktop.Type(file.string());
    m_desktop.Key("Return");
    const std::string refusal =
        "The generator settings file \"" + file.string() + "\" is damaged; the settings stay as they are.";
    EXPECT_TRUE(m_desktop.WaitControl(refusal, "Pulvera")) << "the damaged file is not refused";
    EXPECT_TRUE(m_desktop.ClickControl("OK", "Pulvera"));
    m_desktop.Settle(500ms);
    // The sine plays on at the level the panel reads (a fresh generator's -3 dB).
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(PlayedFrequency() - 1000.0) < 0.01; }))
        << "the output plays " << PlayedFrequency() << " Hz";
    EXPECT_TRUE(m_desktop.WaitControl("-3.00dB", "Pulvera"));
    EXPECT_NEAR(SineLevel(PlayedTail(Played(), 0, kPlayedRate / 5), 1000.0), -3.0, 0.01);
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// A hand-edited configuration whose frequency is not a number and whose delay lies beyond its range
// loads with one message that names both; the frequency that played stays. Before, "abc" read as
// 0 Hz (held to 0.01 Hz: the output fell silent) and the delay was cut, both without a word.
TEST_F(PulveraPlayingTest, AConfigurationValueThatIsNoNumberIsNamedAndKeepsWhatPlayed)
{
    ASSERT_NO_FATAL_FAILURE(StartPlaying());
    const std::filesystem::path file = m_home.File("edited.ini");
    ASSERT_TRUE(testsupport::WriteBytes(file, "[Generator]\nFrequency=abc\nDelay=999999\n"));

    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "Load config"}, "Pulvera"));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("Select a file"));
    m_desktop.Key("ctrl+l");
    m_desktop.Type(file.string());
    m_desktop.Key("Return");
    const std::string message = WaitMessage(m_desktop, "Frequency: abc");
    ASSERT_FALSE(message.empty()) << "no message names the frequency";
    EXPECT_NE(message.find("Frequency: abc is not a number; kept 1000."), std::string::npos) << message;
    EXPECT_NE(message.find("Delay: 999999 is out of range; held to 16383."), std::string::npos) << message;
    EXPECT_TRUE(m_desktop.ClickControl("OK", "Pulvera"));
    m_desktop.Settle(500ms);
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(PlayedFrequency() - 1000.0) < 0.01; }))
        << "the output plays " << PlayedFrequency() << " Hz";
    EXPECT_NEAR(PlayedFrequency(), 1000.0, 0.01);
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// A settings file loaded through the toolbar puts the panel's frequency slider where the frequency it
// holds belongs: the slider looks as it does when that frequency is typed. Before, the slider went on
// showing the frequency of before the load (until the pointer passed over it), while the edit and
// the output had the loaded one.
TEST_F(PulveraDesktopTest, ALoadedSettingsFileMovesThePanelsFrequencySlider)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.WaitSettled(DesktopSession::kWait));
    // The frequency edit lies between its label and the "Slider" button; the slider between the
    // row of that button and the row of the range edits, as wide as the frequency group.
    const auto label = m_desktop.WaitControl("Frequency [Hz]", "Pulvera");
    const auto button = m_desktop.WaitControl("Slider", "Pulvera");
    const auto lower = m_desktop.WaitControl("Lower Limit", "Pulvera");
    const auto sweep = m_desktop.WaitControl("Sweep Settings", "Pulvera");
    ASSERT_TRUE(label && button && lower && sweep);
    const int top = button->y + button->height;
    const DesktopWindow slider{0, "", lower->x, top, sweep->x + sweep->width - lower->x, lower->y - top};
    const auto typeFrequency = [&](const std::string& text)
    {
        m_desktop.Click((label->x + label->width + button->x) / 2, label->CenterY());
        m_desktop.Key("ctrl+a");
        m_desktop.Type(text);
        m_desktop.Key("Return");
        m_desktop.WaitSettled(DesktopSession::kWait);
        m_desktop.Settle(500ms);
        return m_desktop.Pixels(slider);
    };

    const std::vector<unsigned> at1000 = typeFrequency("1000");
    const std::filesystem::path file = m_home.File("at1000.sgs");
    ASSERT_TRUE(ClickTool(m_desktop, "Save settings")) << "no tool reads \"Save settings\"";
    ASSERT_TRUE(PathThroughDialog(m_desktop, file));
    ASSERT_TRUE(std::filesystem::exists(file));
    ASSERT_NE(typeFrequency("15000"), at1000) << "the slider does not move for a typed frequency";

    ASSERT_TRUE(ClickTool(m_desktop, "Load settings")) << "no tool reads \"Load settings\"";
    ASSERT_TRUE(PathThroughDialog(m_desktop, file));
    ASSERT_TRUE(m_desktop.WaitSettled(DesktopSession::kWait));
    m_desktop.Settle(500ms);
    EXPECT_EQ(m_desktop.Pixels(slider), at1000) << "the slider does not show the loaded 1000 Hz";
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// A small dialog of the generator takes a number typed as soon as it opens: the keyboard starts in
// its field with the text selected, and Return confirms. So a DC offset typed into DSP > DC offset
// plays, and a frequency typed into a preset opened by a double click becomes the preset's and plays
// when it is clicked. Before, the keys went to the buttons: the number was lost and Return kept the
// old value.
TEST_F(PulveraPlayingTest, ANumberTypedAsASmallDialogOpensIsTaken)
{
    ASSERT_NO_FATAL_FAILURE(StartPlaying());
    const auto playedOffset = [&]
    {
        const std::vector<float> tail = PlayedTail(Played(), 1, kPlayedRate / 5);
        double sum = 0.0;
        for (const float sample : tail)
            sum += sample;
        return tail.empty() ? 0.0 : sum / static_cast<double>(tail.size());
    };
    ASSERT_TRUE(m_desktop.ChooseMenu({"DSP", "DC offset"}, "Pulvera"));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("DC offset"));
    m_desktop.Type("0.25");
    m_desktop.Key("Return");
    ASSERT_TRUE(m_desktop.WaitWindowGone("DC offset"));
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(playedOffset() - 0.25) < 0.001; }))
        << "the output's offset is " << playedOffset();

    ASSERT_TRUE(m_desktop.ChooseMenu({"View", "Freq. presets"}, "Pulvera"));
    const auto preset = m_desktop.WaitControl("20.0", "frequency presets");
    ASSERT_TRUE(preset);
    m_desktop.DoubleClick(preset->CenterX(), preset->CenterY());
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("Frequency"));
    m_desktop.Type("25");
    m_desktop.Key("Return");
    const auto changed = m_desktop.WaitControl("25.0", "frequency presets");
    ASSERT_TRUE(changed) << "the preset does not take the typed frequency";
    m_desktop.Click(changed->CenterX(), changed->CenterY());
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(PlayedFrequency() - 25.0) < 0.01; }))
        << "the output plays " << PlayedFrequency() << " Hz";
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// --- the piano as a person plays it on the playing output

// Opens the piano through the View menu and brings it to the front; where it lies then.
std::optional<DesktopWindow> OpenPiano(DesktopSession& desktop)
{
    if (!desktop.ChooseMenu({"View", "Piano"}, "Pulvera"))
        return std::nullopt;
    const auto piano = desktop.WaitWindow("Piano");
    if (!piano)
        return std::nullopt;
    desktop.Activate(piano->id);
    desktop.Settle(500ms);
    return desktop.WaitWindow("Piano");
}

// The lowest and the highest keys, white and black, held down one after the other: while a key is
// held the output plays its equal-tempered frequency at the level the panel shows and the key is
// red; let go, the output falls silent and the key is white or black again.
TEST_F(PulveraPlayingTest, AHeldPianoKeyPlaysItsNoteAtThePanelsLevelUntilItIsLetGo)
{
    ASSERT_NO_FATAL_FAILURE(StartPlaying());
    const double level = testsupport::PanelLevelDb(m_desktop, "Pulvera");
    ASSERT_FALSE(std::isnan(level)) << "the panel shows no level";
    const auto piano = OpenPiano(m_desktop);
    ASSERT_TRUE(piano) << "View > Piano opens no piano";
    constexpr unsigned kRed = 0xFF0000;

    // C and C sharp of 65.4 and 69.3 Hz, A sharp and B of 1864.7 and 1975.5 Hz.
    for (const int key : {0, 1, 58, 59})
    {
        SCOPED_TRACE("key " + std::to_string(key));
        const double frequency = testsupport::PianoKeyFrequency(key);
        const testsupport::PianoPoint at = testsupport::PianoKeyPoint(*piano, key);
        const unsigned before = m_desktop.Pixel(at.x, at.y);
        EXPECT_NE(before, kRed);
        m_desktop.PressButton(at.x, at.y);
        EXPECT_TRUE(
            DesktopSession::WaitUntil([&] { return std::fabs(PlayedFrequency() - frequency) < 0.01; }))
            << "the output plays " << PlayedFrequency() << " Hz";
        const auto playedLevel = [&]
        { return SineLevel(PlayedTail(Played(), 1, kPlayedRate / 5), frequency); };
        EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(playedLevel() - level) < 0.05; }))
            << "the output plays " << playedLevel() << " dB, the panel shows " << level << " dB";
        EXPECT_TRUE(DesktopSession::WaitUntil([&] { return m_desktop.Pixel(at.x, at.y) == kRed; }))
            << "the held key is not lit: " << std::hex << m_desktop.Pixel(at.x, at.y);
        m_desktop.ReleaseButton();
        EXPECT_TRUE(DesktopSession::WaitUntil([&] { return PlayedFrequency() == 0.0; }))
            << "the output plays on after the key is let go: " << PlayedFrequency() << " Hz";
        EXPECT_TRUE(DesktopSession::WaitUntil([&] { return m_desktop.Pixel(at.x, at.y) == before; }))
            << "the key stays lit: " << std::hex << m_desktop.Pixel(at.x, at.y);
    }
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// A key struck twice in quick succession and held the second time plays as long as it is held:
// the second stroke is a key press as much as the first (not a double click that goes nowhere).
TEST_F(PulveraPlayingTest, APianoKeyStruckAgainAtOncePlaysWhileItIsHeld)
{
    ASSERT_NO_FATAL_FAILURE(StartPlaying());
    const auto piano = OpenPiano(m_desktop);
    ASSERT_TRUE(piano) << "View > Piano opens no piano";
    constexpr unsigned kRed = 0xFF0000;
    constexpr int kA = 33;
    const double frequency = testsupport::PianoKeyFrequency(kA);
    const testsupport::PianoPoint at = testsupport::PianoKeyPoint(*piano, kA);

    m_desktop.PressButton(at.x, at.y);
    m_desktop.ReleaseButton();
    m_desktop.PressButton(at.x, at.y);
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(PlayedFrequency() - frequency) < 0.01; }))
        << "the output plays " << PlayedFrequency() << " Hz";
    // Long past the fade that the first stroke's release began, the held key still sounds.
    m_desktop.Settle(1500ms);
    EXPECT_NEAR(PlayedFrequency(), frequency, 0.01) << "the held key has fallen silent";
    EXPECT_EQ(m_desktop.Pixel(at.x, at.y), kRed) << "the held key is not lit";
    m_desktop.ReleaseButton();
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return PlayedFrequency() == 0.0; }))
        << "the output plays on after the key is let go: " << PlayedFrequency() << " Hz";
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// Pulvera playing through a JACK server of the test's own, as a person sets it up: File >
// SoundCard Settings > ASIO > "JACK", the panel's Mute off and the toolbar's Start; a recording
// client wired to the program's out_1 measures what it plays.
constexpr const char* kMain = "Pulvera";
// The panel's default level: a sine at -3 dB of full scale.
constexpr double kPanelLevelDb = -3.0;

class PulveraJackDesktopTest : public PulveraDesktopTest
{
protected:
    // File > SoundCard Settings, its "ASIO" button, the driver "JACK", and OK in both dialogs.
    void ChooseJack()
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"File", "SoundCard Settings"}, kMain));
        ASSERT_TRUE(m_desktop.WaitFocusedWindow("SoundCard settings").has_value());
        ASSERT_NO_FATAL_FAILURE(ChooseAsioDriver("do not use ASIO", "JACK"));
        ASSERT_TRUE(m_desktop.ClickControl("OK", "SoundCard settings"));
        ASSERT_TRUE(m_desktop.WaitWindowGone("SoundCard settings"));
    }
    // In the SoundCard settings dialog: its "ASIO" button, the list that shows `shown` opened,
    // `wanted` chosen, and OK; back in the SoundCard dialog.
    void ChooseAsioDriver(const std::string& shown, const std::string& wanted)
    {
        ASSERT_TRUE(m_desktop.ClickControl("ASIO", "SoundCard settings"));
        ASSERT_TRUE(m_desktop.WaitFocusedWindow("ASIO Settings").has_value());
        const auto list = m_desktop.WaitControl(shown, "ASIO Settings");
        ASSERT_TRUE(list.has_value());
        m_desktop.Click(list->CenterX(), list->CenterY());
        ASSERT_TRUE(m_desktop.ClickControl(wanted));
        ASSERT_TRUE(m_desktop.WaitControl(wanted, "ASIO Settings").has_value())
            << "the list shows " << wanted;
        ASSERT_TRUE(m_desktop.ClickControl("OK", "ASIO Settings"));
        ASSERT_TRUE(m_desktop.WaitWindowGone("ASIO Settings"));
    }

    // The toolbar's Start, found as a person finds it: left of Stop (the red cross), where the
    // status bar reads the tool's prompt instead of Stop's. False when it is not found.
    bool ClickStartTool()
    {
        const auto stop = StopTool(m_desktop);
        if (!stop)
            return false;
        const auto [stopX, y] = *stop;
        const int left = stopX - 200;
        // The status bar keeps the last prompt it showed: first the one of Stop.
        m_desktop.MoveTo(stopX, y);
        if (!DesktopSession::WaitUntil([&] { return Shown("Stops the generator").has_value(); }))
            return false;
        for (int x = stopX; x > left; x -= 4)
        {
            m_desktop.MoveTo(x, y);
            if (DesktopSession::WaitUntil([&] { return Shown("Start the signal generator").has_value(); },
                                          300ms))
            {
                m_desktop.Click(x, y);
                return true;
            }
        }
        return false;
    }

    // A server at `rate`, Pulvera started on it as a person sets it up (the JACK driver, Mute off,
    // the toolbar's Start) and out_1 heard at the panel's level. False (with m_skip set when there is
    // no server) when it does not get there.
    bool PlayOnJack(int rate)
    {
        if (!m_server.Start(rate, 256))
        {
            m_skip = m_server.Error();
            return false;
        }
        EXPECT_TRUE(Launch().has_value());
        if (HasFailure())
            return false;
        ChooseJack();
        EXPECT_TRUE(!HasFailure() && m_desktop.ClickControl("Mute", kMain));
        EXPECT_TRUE(!HasFailure() && ClickStartTool());
        if (HasFailure())
            return false;
        Listen();
        EXPECT_TRUE(!HasFailure() && DesktopSession::WaitUntil([&] { return PlaysThePanelsLevel(); }))
            << "out_1 peaks at " << PeakDb() << " dB";
        return !HasFailure();
    }

    // A recording client on the server that runs now, wired to the program's out_1; it keeps the
    // peak of the latest period.
    void Listen()
    {
        m_peak.store(0.0f);
        m_listener = std::make_unique<testsupport::JackLoopClient>(
            [this](const float* in, float* out, int frames)
            {
                float peak = 0.0f;
                for (int i = 0; i < frames; ++i)
                {
                    peak = std::max(peak, std::fabs(in[i]));
                    out[i] = 0.0f;
                }
                m_peak.store(peak);
            },
            testsupport::JackClientName("listener"));
        ASSERT_TRUE(m_listener->Open());
        ASSERT_FALSE(m_listener->WireToHost(60.0).empty()) << "Pulvera's JACK ports cannot be wired\n"
                                                           << m_desktop.ProgramOutput();
    }

    // The shown control whose name holds the text (a message box's text); nothing when none does.
    std::optional<testsupport::DesktopControl> Shown(const std::string& part)
    {
        for (const testsupport::DesktopControl& control : m_desktop.Controls())
            if (control.name.find(part) != std::string::npos)
                return control;
        return std::nullopt;
    }

    // The peak of what out_1 plays, in dB of full scale (very low for silence).
    double PeakDb() const { return 20.0 * std::log10(std::max(m_peak.load(), 1e-9f)); }
    // Whether out_1 plays the panel's level (a 1 kHz sine at 48 samples a cycle peaks within
    // 0.02 dB of its amplitude on the sample grid).
    bool PlaysThePanelsLevel() const { return std::fabs(PeakDb() - kPanelLevelDb) < 0.05; }

    JackServer m_server;
    std::unique_ptr<testsupport::JackLoopClient> m_listener;
    std::atomic<float> m_peak{0.0f};
    std::string m_skip;
};

// Whether the SoundCard settings dialog offers its "Enable High Resolution" box: true or false
// once it shows so, nothing when the box does not show.
std::optional<bool> HighResolutionOffered(DesktopSession& desktop)
{
    const auto box = desktop.WaitControl("Enable High Resolution", "SoundCard settings");
    if (!box)
        return std::nullopt;
    return box->sensitive;
}

// The sound card's "Enable High Resolution" in File > SoundCard Settings, ticked, then the ASIO
// button's JACK: the ASIO output always plays 32 bits, so the box is greyed out from the moment the
// driver is chosen (it stayed ticked and offered, and changed nothing), and so when the dialog is
// opened again; "do not use ASIO" offers it again for the card.
TEST_F(PulveraJackDesktopTest, HighResolutionIsOfferedForTheSoundCardAlone)
{
    ASSERT_TRUE(Launch().has_value());
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "SoundCard Settings"}, kMain));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("SoundCard settings").has_value());
    ASSERT_EQ(HighResolutionOffered(m_desktop), std::optional<bool>(true)) << "the card's box is not offered";
    ASSERT_TRUE(m_desktop.ClickControl("Enable High Resolution", "SoundCard settings"));
    m_desktop.Settle();

    // The ASIO button, its driver "JACK", OK: back in the SoundCard dialog.
    ASSERT_NO_FATAL_FAILURE(ChooseAsioDriver("do not use ASIO", "JACK"));
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return HighResolutionOffered(m_desktop) == false; }))
        << "with JACK chosen the high resolution is still offered";
    const auto dialog = m_desktop.WaitWindow("SoundCard settings");
    ASSERT_TRUE(dialog.has_value());
    EXPECT_TRUE(m_desktop.Screenshot(
        std::filesystem::path(TESSARIN_TEST_OUTPUT_DIR) / "pulvera-soundcard-settings-with-asio.png",
        *dialog));
    ASSERT_TRUE(m_desktop.ClickControl("OK", "SoundCard settings"));
    ASSERT_TRUE(m_desktop.WaitWindowGone("SoundCard settings"));

    // Opened again while the output is ASIO's.
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "SoundCard Settings"}, kMain));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("SoundCard settings").has_value());
    EXPECT_EQ(HighResolutionOffered(m_desktop), std::optional<bool>(false))
        << "the dialog opened on the ASIO output offers the high resolution";

    // Back to the sound card: offered again.
    ASSERT_NO_FATAL_FAILURE(ChooseAsioDriver("JACK", "do not use ASIO"));
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return HighResolutionOffered(m_desktop) == true; }))
        << "back on the sound card the high resolution is not offered";
    ASSERT_TRUE(m_desktop.ClickControl("OK", "SoundCard settings"));
    ASSERT_TRUE(m_desktop.WaitWindowGone("SoundCard settings"));
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(), 0) << m_desktop.ProgramOutput();
}

// What becomes of the server while Pulvera plays into it, and why the output stops.
struct Loss
{
    const char* name;
    bool killed;         // the server dies and is started again; else its period changes
    const char* reason;  // as the box tells it
};

void PrintTo(const Loss& loss, std::ostream* out)
{
    *out << loss.name;
}

class PulveraJackLossDesktopTest : public PulveraJackDesktopTest, public ::testing::WithParamInterface<Loss>
{
};

// The server goes away, or changes its period (as jack_bufsize does), while Pulvera plays into it:
// a box tells that the ASIO output has stopped and why, and the output stops. Once the server runs
// again, the toolbar's Start plays into it at the panel's level.
TEST_P(PulveraJackLossDesktopTest, TheStoppedOutputIsToldAndStartPlaysAgain)
{
    const Loss& loss = GetParam();
    if (!PlayOnJack(48000))
    {
        if (!m_skip.empty())
            GTEST_SKIP() << m_skip;
        return;
    }

    if (loss.killed)
    {
        m_server.Kill();
    }
    else
    {
        ASSERT_TRUE(m_server.SetPeriod(512));
    }
    std::optional<testsupport::DesktopControl> box;
    ASSERT_TRUE(
        DesktopSession::WaitUntil([&] { return (box = Shown("The ASIO output has stopped")).has_value(); }))
        << "no word of the stopped output\n"
        << m_desktop.ProgramOutput();
    EXPECT_NE(box->name.find(loss.reason), std::string::npos) << box->name;
    m_desktop.Key("Return");
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return !Shown("The ASIO output has stopped"); }));
    m_listener.reset();

    if (loss.killed)
    {
        ASSERT_TRUE(m_server.Restart()) << m_server.Error();
    }
    ASSERT_TRUE(ClickStartTool());
    ASSERT_NO_FATAL_FAILURE(Listen());
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return PlaysThePanelsLevel(); }))
        << "after Start, out_1 peaks at " << PeakDb() << " dB";
    EXPECT_EQ(m_desktop.Terminate(), 0) << m_desktop.ProgramOutput();
}

INSTANTIATE_TEST_SUITE_P(WhilePlaying, PulveraJackLossDesktopTest,
                         ::testing::Values(Loss{"ServerKilled", true, "the JACK server has gone away"},
                                           Loss{"PeriodChanged", false,
                                                "the JACK server changed its period from 256 to 512 frames"}),
                         [](const ::testing::TestParamInfo<Loss>& info)
                         { return std::string(info.param.name); });

// Pulvera played on a server at 96 kHz, beyond the rates of the sound card: the next start plays on
// the sound card again at the rate chosen for it (its status bar reads 44100), and File > SoundCard
// Settings takes OK with the rate it shows.
TEST_F(PulveraJackDesktopTest, AServersRateStaysWithTheServer)
{
    if (!PlayOnJack(96000))
    {
        if (!m_skip.empty())
            GTEST_SKIP() << m_skip;
        return;
    }
    EXPECT_TRUE(m_desktop.WaitControl("96000", kMain).has_value())
        << "the status bar shows the server's rate";
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "Exit"}, kMain));
    ASSERT_EQ(m_desktop.WaitExit(DesktopSession::kEndWait), std::optional<int>(0))
        << m_desktop.ProgramOutput();

    ASSERT_TRUE(Launch().has_value());
    EXPECT_TRUE(m_desktop.WaitControl("44100", kMain).has_value())
        << "the status bar does not read the card's rate";
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "SoundCard Settings"}, kMain));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("SoundCard settings").has_value());
    ASSERT_TRUE(m_desktop.ClickControl("OK", "SoundCard settings"));
    EXPECT_TRUE(m_desktop.WaitWindowGone("SoundCard settings", 5000ms))
        << (Shown("Please enter a number") ? Shown("Please enter a number")->name : "the dialog stays");
    EXPECT_FALSE(Shown("Please enter a number").has_value());
    if (Shown("Please enter a number"))
    {
        m_desktop.Key("Return");
        m_desktop.Settle();
    }
    EXPECT_EQ(m_desktop.Terminate(), 0) << m_desktop.ProgramOutput();
}

// A sound card chosen in File > SoundCard Settings is the one Pulvera plays on after File > Exit and
// a new start: the toolbar's Start plays the panel's sine on it, not on the default device.
TEST_F(PulveraJackDesktopTest, TheChosenSoundCardPlaysAfterTheNextStart)
{
    const std::filesystem::path chosen = m_home.File("chosen.raw");
    m_alsa.AddFileDevice("chosen", {}, chosen);
    m_alsa.AddText("pcm.chosen.hint.show on\npcm.chosen.hint.description \"Chosen card\"\n");
    m_alsa.Apply();
    ASSERT_TRUE(Launch().has_value());
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "SoundCard Settings"}, kMain));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("SoundCard settings").has_value());
    const auto list = m_desktop.WaitControl("Default output device", "SoundCard settings");
    ASSERT_TRUE(list.has_value());
    m_desktop.Click(list->CenterX(), list->CenterY());
    ASSERT_TRUE(m_desktop.ClickControl("Chosen card"));
    ASSERT_TRUE(m_desktop.WaitControl("Chosen card", "SoundCard settings").has_value());
    ASSERT_TRUE(m_desktop.ClickControl("OK", "SoundCard settings"));
    ASSERT_TRUE(m_desktop.WaitWindowGone("SoundCard settings"));
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "Exit"}, kMain));
    ASSERT_EQ(m_desktop.WaitExit(DesktopSession::kEndWait), std::optional<int>(0))
        << m_desktop.ProgramOutput();

    ASSERT_TRUE(Launch().has_value());
    ASSERT_TRUE(m_desktop.ClickControl("Mute", kMain));
    ASSERT_TRUE(ClickStartTool());
    EXPECT_TRUE(DesktopSession::WaitUntil(
        [&] { return std::fabs(SineFrequency(PlayedTail(chosen, 1, kPlayedRate / 5)) - 1000.0) < 0.01; }))
        << "the chosen card plays " << SineFrequency(PlayedTail(chosen, 1, kPlayedRate / 5)) << " Hz";
    EXPECT_FALSE(std::filesystem::exists(m_home.File("played.raw"))) << "the default device was opened";
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(), 0) << m_desktop.ProgramOutput();
}

}  // namespace
