// Pulvera as a person uses it: started on a desktop of its own under a window manager, its menus
// and panel driven by clicks and keys through the X server, its output on ALSA's file device.
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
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
        auto frame = m_desktop.WaitWindow("Pulvera");
        EXPECT_TRUE(frame.has_value()) << m_desktop.ProgramOutput();
        // The panel is there once its first paint has loaded the settings.
        EXPECT_TRUE(m_desktop.WaitControl("Sweep Settings", "Pulvera").has_value());
        return frame;
    }
    std::filesystem::path Saved() const { return m_home.ConfigHome() / "Tessarin" / "saved.sgs"; }

    testsupport::AlsaTestConfig m_alsa{m_home.Root()};
    DesktopSession m_desktop;
};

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

// What a row does with the window it opened: operates one control and checks the effect.
using Operate = std::function<void(DesktopSession&, const DesktopWindow&, const testsupport::TempHome&)>;

// Cancel closes the dialog.
void Cancel(DesktopSession& desktop, const DesktopWindow& window, const testsupport::TempHome&)
{
    ASSERT_TRUE(desktop.ClickControl("Cancel", window.title)) << window.title;
    EXPECT_TRUE(desktop.WaitWindowGone(window.title)) << window.title;
}

// Escape closes the file dialog.
void Escape(DesktopSession& desktop, const DesktopWindow& window, const testsupport::TempHome&)
{
    desktop.Key("Escape");
    EXPECT_TRUE(desktop.WaitWindowGone(window.title)) << window.title;
}

struct WindowRow
{
    std::vector<std::string> menu;  // the menu path that opens it
    std::string title;              // the start of its title
    Operate operate;
};

// Every window Pulvera's menus open, in the order of the menus (English).
const std::vector<WindowRow> kPulveraWindows = {
    {{"File", "Write Wave file"}, "Select a file", &Escape},
    {{"File", "Play Wave file"}, "Play Wav file", &Cancel},
    {{"File", "SoundCard Settings"}, "SoundCard settings", &Cancel},
    {{"File", "Select Speaker"}, "Speaker select", &Cancel},
    {{"File", "Pulse widths"}, "Pulse Widths", &Cancel},
    {{"File", "Burst generator"}, "Burst generator", &Cancel},
    {{"File", "Adv. settings"}, "Special settings", &Cancel},
    {{"File", "Save config"}, "Select a file", &Escape},
    {{"File", "Load config"}, "Select a file", &Escape},
    {{"DSP", "Volume"}, "Volume", &Cancel},
    {{"DSP", "FM"}, "frequency modulation", &Cancel},
    {{"DSP", "AM"}, "amplitude modulation", &Cancel},
    {{"DSP", "DC offset"}, "DC offset", &Cancel},
    {{"DSP", "Crest factor"}, "Adjust Crest Factor", &Cancel},
    {{"View", "Statistics"},
     "statistics",
     [](DesktopSession& desktop, const DesktopWindow& window, const testsupport::TempHome&)
     { EXPECT_TRUE(desktop.WaitControl("Channel1", window.title)); }},
    {{"View", "Frequency slider"},
     "Frequency 1000.000Hz",
     [](DesktopSession& desktop, const DesktopWindow& window, const testsupport::TempHome&)
     { EXPECT_TRUE(desktop.WaitControl("log", window.title)); }},
    {{"View", "Volume slider"}, "Volume 0", {}},
    {{"View", "Balance slider"}, "Balance ", {}},
    // A preset button sets the generator's frequency: the frequency slider's title follows.
    {{"View", "Freq. presets"},
     "frequency presets",
     [](DesktopSession& desktop, const DesktopWindow& window, const testsupport::TempHome&)
     {
         ASSERT_TRUE(desktop.ClickControl("440.0", window.title));
         EXPECT_TRUE(desktop.WaitWindow("Frequency 440.000Hz"));
     }},
    {{"View", "Piano"}, "Piano", {}},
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
    {{"Datei", "Wave-Datei schreiben"}, "Select a file", &Escape},
    {{"Datei", "Wave-Datei abspielen"}, "Play Wav file", &Escape},
    {{"Datei", "Soundkarten-Einstellungen"}, "SoundCard settings", &Escape},
    {{"Datei", "Lautsprecher w\u00e4hlen"}, "Speaker select", &Escape},
    {{"Datei", "Pulsbreiten"}, "Pulse Widths", &Escape},
    {{"Datei", "Burst-Generator"}, "Burst-Generator", &Escape},
    {{"Datei", "Erweiterte Einstellungen"}, "Special settings", &Escape},
    {{"Datei", "Konfiguration speichern"}, "Select a file", &Escape},
    {{"Datei", "Konfiguration laden"}, "Select a file", &Escape},
    {{"DSP", "Lautst\u00e4rke"}, "Volume", &Escape},
    {{"DSP", "FM"}, "Frequenzmodulation", &Escape},
    {{"DSP", "AM"}, "Amplitudenmodulation", &Escape},
    {{"DSP", "Gleichspannungsanteil"}, "DC-Offset", &Escape},
    {{"DSP", "Crestfaktor"}, "Adjust Crest Factor", &Escape},
    {{"Ansicht", "Statistik"}, "Statistik", {}},
    {{"Ansicht", "Frequenzschieber"}, "Frequenz 1000.000Hz", {}},
    {{"Ansicht", "Lautst\u00e4rkeschieber"}, "Volume 0", {}},
    {{"Ansicht", "Balanceschieber"}, "Balance ", {}},
    {{"Ansicht", "Frequenzvorgaben"}, "Frequenzvorgaben", {}},
    {{"Ansicht", "Klavier"}, "Piano", {}},
    {{"Hilfe", "Info \u00fcber Pulvera..."}, "About Signal Generator", &Escape},
};

// Opens the row's window through its menu and operates it.
void RunRow(DesktopSession& desktop, const WindowRow& row, const testsupport::TempHome& home)
{
    SCOPED_TRACE(row.title);
    ASSERT_TRUE(desktop.ChooseMenu(row.menu, "Pulvera")) << row.menu.back();
    const auto window =
        desktop.WaitWindowWhere([&](const DesktopWindow& w) { return w.title.rfind(row.title, 0) == 0; });
    ASSERT_TRUE(window) << row.menu.back() << " opens no window \"" << row.title << "\"";
    if (row.operate)
        row.operate(desktop, *window, home);
}

// Every window of the menus opens once through its menu, away from the menu bar, and one of its
// controls is operated; menu items whose handlers do not exist yet cannot be chosen.
TEST_F(PulveraDesktopTest, EveryMenuOpensItsWindow)
{
    ASSERT_TRUE(Launch());
    const auto menuBar = m_desktop.WaitControl("File", "Pulvera");
    ASSERT_TRUE(menuBar);
    for (const WindowRow& row : kPulveraWindows)
        RunRow(m_desktop, row, m_home);
    EXPECT_FALSE(m_desktop.ChooseMenu({"DSP", "Filter", "Free filter"}, "Pulvera"));
    EXPECT_FALSE(m_desktop.ChooseMenu({"Edit", "Undo"}, "Pulvera"));
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// German chosen in the Language dialog by clicks: from the next start the menus are German, and
// every window of them opens.
TEST_F(PulveraDesktopTest, InGermanEveryMenuOpensItsWindow)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "Language"}, "Pulvera"));
    const auto dialog = m_desktop.WaitWindow("Language - Sprache");
    ASSERT_TRUE(dialog);
    m_desktop.Settle(500ms);
    ASSERT_TRUE(m_desktop.ClickControl("Deutsch", dialog->title));
    ASSERT_TRUE(m_desktop.ClickControl("OK", dialog->title));
    EXPECT_TRUE(m_desktop.WaitWindowGone(dialog->title));
    EXPECT_EQ(m_desktop.Terminate(), 0);

    ASSERT_TRUE(m_desktop.Launch(std::filesystem::path(PULVERA_FOLDER) / "Pulvera"));
    ASSERT_TRUE(m_desktop.WaitWindow("Pulvera"));
    ASSERT_TRUE(m_desktop.WaitControl("Sweep-Einst.", "Pulvera")) << m_desktop.ProgramOutput();
    for (const WindowRow& row : kPulveraWindowsGerman)
        RunRow(m_desktop, row, m_home);
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

}  // namespace
