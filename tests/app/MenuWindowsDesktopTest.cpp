// Every window and dialog of Tessarin's menus as a person reaches them: the program started on a
// desktop of its own, each menu path chosen by clicks through the X server, the window that opens
// found by its title, one of its controls operated and the effect checked (most often: its own
// button closes it), with no toolkit assertion on the way. One program start serves a menu group;
// the groups run side by side.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/app/WizardDesktopSteps.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;

class MenuWindowsDesktopTest;
// What a row does with the window it opened: operates one control and checks the effect.
using Operate = std::function<void(MenuWindowsDesktopTest&, const DesktopWindow&)>;

struct MenuWindowRow
{
    std::vector<std::string> menu;  // the menu path that opens it
    std::string title;              // the start of its title
    // The button that closes it ("" for the Escape key), or what is done with it instead.
    std::string close;
    Operate operate = {};
};

// Captions with "/" in them use U+2215 ("∕"), since "/" would open a submenu.
constexpr const char* kSweeps = testsupport::kSweepMenu;
constexpr const char* kPolar = "Polar \u2215 Directivity";
// How long a window is given to go after it was closed (a sanitised program takes several times
// as long, most of all for a file dialog's or a 3D window's end).
constexpr DesktopSession::Duration kGoneWait = testsupport::kSanitizedBuild ? 60s : 20s;
// How long the main window's menu bar is given to answer again after a row (a preset's workspace
// builds its windows anew).
constexpr DesktopSession::Duration kMenuBarWait = testsupport::kSanitizedBuild ? 60s : 20s;

class MenuWindowsDesktopTest : public testsupport::TessarinDesktopFixture
{
public:
    DesktopSession& Desktop() { return m_desktop; }
    const testsupport::TempHome& Home() const { return m_home; }

    // Opens each row's window through its menu and operates it; the program runs on after each.
    void RunRows(const std::vector<MenuWindowRow>& rows, const std::string& mainTitle = "Halvek")
    {
        for (const MenuWindowRow& row : rows)
        {
            SCOPED_TRACE(row.menu.back() + " -> " + row.title);
            RunRow(row, mainTitle);
            ASSERT_TRUE(m_desktop.Running()) << row.menu.back() << " ends the program";
            ASSERT_TRUE(m_desktop.WaitControl(row.menu.front(), mainTitle, kMenuBarWait))
                << "no menu bar after the row";
            m_desktop.Settle(300ms);
        }
    }

    // Closes the window by its button, by Escape ("") or by the title bar's close button
    // (kTitleBarClose), and checks that it is gone.
    void CloseBy(const DesktopWindow& window, const std::string& button)
    {
        // The window manager may still move the window when it first shows: the button is looked
        // up again for a second click when the first landed before the move.
        m_desktop.Settle(500ms);
        const auto close = [&](DesktopSession::Duration wait)
        {
            if (button == kTitleBarClose)
                m_desktop.CloseByManager(window.id);
            else if (button.empty())
            {
                // A window that never takes the keyboard is closed by the second try below.
                m_desktop.WaitFocus(window, std::min(wait, DesktopSession::Duration(5000)));
                m_desktop.Key("Escape");
            }
            else
                return m_desktop.ClickControl(button, window.title, wait);
            return true;
        };
        ASSERT_TRUE(close(DesktopSession::kWait))
            << window.title << " has no \"" << button << "\": " << ControlNames(window.title);
        if (!WaitGone(window.id, 5s))
            close(1s);
        EXPECT_TRUE(WaitGone(window.id, kGoneWait)) << window.title << " stays open";
    }

    bool WaitGone(unsigned long id, DesktopSession::Duration wait)
    {
        return DesktopSession::WaitUntil(
            [&]
            {
                for (const DesktopWindow& w : m_desktop.Windows())
                    if (w.id == id)
                        return false;
                return true;
            },
            wait);
    }

    // The names of the window's controls, for a failure's message.
    std::string ControlNames(const std::string& windowTitle)
    {
        std::string names;
        std::set<std::string> seen;
        for (const DesktopControl& control : m_desktop.Controls())
            if (control.window == windowTitle && seen.insert(control.name).second)
                names += "\"" + control.name + "\" ";
        return names;
    }

    static constexpr const char* kTitleBarClose = "[x]";

private:
    // Ends what a failed row left open, so that the next row starts from the main window.
    void CloseLeftovers(const std::set<unsigned long>& before)
    {
        for (int i = 0; i < 3; ++i)
            m_desktop.Key("Escape");
        for (const DesktopWindow& window : m_desktop.Windows())
            if (!before.count(window.id))
                m_desktop.CloseByManager(window.id);
        m_desktop.Settle(500ms);
    }

    void RunRow(const MenuWindowRow& row, const std::string& mainTitle)
    {
        std::set<unsigned long> before;
        for (const DesktopWindow& window : m_desktop.Windows())
            before.insert(window.id);
        const auto failures = []
        { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); };
        const int failed = failures();
        RunRowSteps(row, mainTitle, before);
        if (failures() != failed)
            CloseLeftovers(before);
    }

    void RunRowSteps(const MenuWindowRow& row, const std::string& mainTitle,
                     const std::set<unsigned long>& before)
    {
        ASSERT_TRUE(m_desktop.ChooseMenu(row.menu, mainTitle)) << row.menu.back() << " cannot be chosen";
        // A sweep's command brings the generator program up beside it, which takes seconds on a
        // loaded machine.
        const auto window = m_desktop.WaitWindowWhere(
            [&](const DesktopWindow& w) { return !before.count(w.id) && w.title.rfind(row.title, 0) == 0; },
            20s);
        ASSERT_TRUE(window) << row.menu.back() << " opens no window \"" << row.title << "\"";
        if (row.operate)
            row.operate(*this, *window);
        else
            CloseBy(*window, row.close);
    }
};

// A file dialog takes a typed path: the file is written.
Operate WritesFile(const std::string& name)
{
    return [name](MenuWindowsDesktopTest& test, const DesktopWindow& window)
    {
        DesktopSession& desktop = test.Desktop();
        const std::filesystem::path file = test.Home().File(name);
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(desktop.WaitFocus(window)) << window.title << " does not take the keyboard";
        desktop.Key("ctrl+a");
        desktop.Type(test.Home().Typed(file));
        desktop.Key("Return");
        EXPECT_TRUE(test.WaitGone(window.id, kGoneWait)) << window.title;
        EXPECT_TRUE(DesktopSession::WaitUntil([&] { return !testsupport::ReadBytes(file).empty(); }))
            << file << " is not written";
    };
}

constexpr const char* kX = MenuWindowsDesktopTest::kTitleBarClose;

// A message box that tells the text (checked), answered by OK; boxes of the same title that follow
// it at once tell the text as well and are answered too.
Operate Says(const std::string& text)
{
    return [text](MenuWindowsDesktopTest& test, const DesktopWindow& box)
    {
        DesktopSession& desktop = test.Desktop();
        std::optional<DesktopWindow> next = box;
        while (next)
        {
            const bool told = DesktopSession::WaitUntil(
                [&]
                {
                    for (const DesktopControl& control : desktop.Controls())
                        if (control.window == next->title && control.name.find(text) != std::string::npos)
                            return true;
                    return false;
                },
                5s);
            EXPECT_TRUE(told) << "the box does not say \"" << text
                              << "\": " << test.ControlNames(next->title);
            test.CloseBy(*next, "OK");
            const unsigned long answered = next->id;
            next = desktop.WaitWindowWhere(
                [&](const DesktopWindow& w) { return w.title == box.title && w.id != answered; }, 2s);
        }
    };
}

// File > New: a fresh workspace, its measurement window with the readout and the statistics.
void OpensAFreshWorkspace(MenuWindowsDesktopTest& test, const DesktopWindow& readout)
{
    EXPECT_TRUE(test.Desktop().WaitWindow("Signal Statistics", 20s))
        << "no statistics with the new workspace";
    test.CloseBy(readout, MenuWindowsDesktopTest::kTitleBarClose);
}

// Message boxes carry the program's name as their title.
const std::vector<MenuWindowRow> kFileViewWindowHelp = {
    {{"File", "Open..."}, "Open", ""},
    {{"File", "Save"}, "Save As", "", WritesFile("workspace.tsn")},
    {{"File", "Save As..."}, "Save As", ""},
    {{"File", "Analyze wave file..."}, "Open", ""},
    {{"File", "Audio recorder..."}, "Audio recorder", "Cancel"},
    {{"File", "Export data..."}, "Export measurement data", "Cancel"},
    {{"File", "Load config..."}, "Load config", ""},
    {{"File", "Save config..."}, "Save config", "", WritesFile("settings.cfg")},
    {{"File", "Page Settings"}, "setup page", "Cancel"},
    {{"File", "Print..."}, "Print", "Cancel"},
    {{"File", "Print Preview"}, "Print Preview", "Close"},
    {{"File", "Print Setup..."}, "Page Setup", ""},
    // The readouts and the statistics, closed before by their title bars, come back.
    {{"View", "Measurements curve 1"}, "Measurement V:1 ", kX},
    {{"View", "Measurements curve 2"}, "Measurement V:1 ", kX},
    {{"View", "Room acoustics"}, "Room acoustics", kX},
    {{"View", "Show results"}, "results", "Cancel"},
    {{"View", "Show Marker"}, "Halvek", ""},
    {{"View", "Display properties"}, "Display properties", "Cancel"},
    {{"View", "Overlay", "setup"}, "", ""},
    {{"View", "Overlay", "Load a text file"}, "", ""},
    {{"View", "Overlay", "Save to a text file"}, "", ""},
    {{"View", "Add ParamView"}, "THD+N", kX},
    {{"View", "Overlay", "Set as Overlay"}, "selection", "Cancel"},
    {{"View", "Overlay", "Dynamic overlay"}, "Dynamic overlay", "Cancel"},
    // Without limit files beside the program each of the two is told.
    {{"View", "Overlay", "Auto load frequency response limits"}, "Halvek", "", Says("Failed to load")},
    {{"File", "New"}, "Measurement V:1 ", "", &OpensAFreshWorkspace},
    {{"Help", "About Tessarin..."}, "About", "OK"},
    {{"Window", "New Window"}, "Measurement V:2", "", [](MenuWindowsDesktopTest&, const DesktopWindow&) {}},
};

const std::vector<MenuWindowRow> kOptions = {
    {{"Options", "Settings..."}, "settings", "Cancel"},
    {{"Options", "Adv. Settings..."}, "advanced settings", "Cancel"},
    {{"Options", "Trigger Settings..."}, "Trigger", "Cancel"},
    {{"Options", "Impedance Settings..."}, "impedance", "Cancel"},
    {{"Options", "DSP..."}, "dual channel real-time processing", "Cancel"},
    {{"Options", "Audio Monitor"}, "Audio Monitor", "OK"},
    {{"Options", "Channel configuration"}, "Channel matrix", "Cancel"},
    {{"Options", "Calibrate levels"}, "Level Calibration", "Cancel"},
    {{"Options", "Intermodulation Settings"}, "Intermodulation", "Cancel"},
    {{"Options", "Mic. calibration"}, "Microphone calibration", "Cancel"},
    {{"Options", "Load\u2215Save Reference"}, "reference measurement", "Cancel"},
    {{"Options", "Synchronize"}, "Synchronize", "OK"},
    {{"Options", "Audio Mixer..."}, "Mixer", "Cancel"},
    {{"Options", "Language..."}, "Language - Sprache", "Cancel"},
    {{"Options", "Preferences..."}, "Preferences", "Cancel"},
};

// Rows for "<menu> > <caption> #1" ... "#10", each opening its window of that number or of one title.
std::vector<MenuWindowRow> NumberedRows(const std::string& menu, const std::string& caption,
                                        const std::string& title, bool numberedTitle,
                                        const std::string& close)
{
    std::vector<MenuWindowRow> rows;
    for (int n = 1; n <= 10; ++n)
    {
        const std::string item = caption + " #" + std::to_string(n);
        rows.push_back({{menu, item}, numberedTitle ? item : title, close});
    }
    return rows;
}

std::vector<MenuWindowRow> Joined(std::initializer_list<std::vector<MenuWindowRow>> parts)
{
    std::vector<MenuWindowRow> rows;
    for (const std::vector<MenuWindowRow>& part : parts)
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

// A message box answered by OK, and the warnings that follow it (an input opened again) as well.
Operate AnswersEachWarning()
{
    return [](MenuWindowsDesktopTest& test, const DesktopWindow& box)
    {
        DesktopSession& desktop = test.Desktop();
        test.CloseBy(box, "OK");
        while (const auto next =
                   desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "Halvek"; }, 3s))
            test.CloseBy(*next, "OK");
    };
}

// Without a JACK server "Configure" says that the ASIO device cannot be opened.
const std::vector<MenuWindowRow> kDspAsio = Joined({
    NumberedRows("DSP", "Filter", "Filter Designer", false, "Cancel"),
    {
        {{"DSP", "Hum"}, "Hum Filter", "Cancel"},
        {{"DSP", "RIAA"}, "RIAA", "Cancel"},
        {{"DSP", "Delay"}, "Delay", "Cancel"},
        {{"DSP", "1\u22153 octave filterbank"}, "1/3 octave filterbank", "Cancel"},
        {{"DSP", "Octave filterbank"}, "octave filterbank", "Cancel"},
        {{"DSP", "Demodulator"}, "Demodulator", "Cancel"},
        {{"ASIO", "select ASIO"}, "Halvek", ""},
    },
    NumberedRows("ASIO", "ASIO Generator", "", true, kX),
    {
        {{"ASIO", "Test signal"}, "Test signal", kX},
        {{"ASIO", "Generator", "Link generators", "Volume"}, "Volume", kX},
        {{"ASIO", "Generator", "Level"}, "Level", kX},
        {{"ASIO", "Generator", "Output Matrix"}, "", ""},
        {{"ASIO", "Generator", "Tracking Level"}, "", ""},
        // Last: the input opens again after it, on the simulated input with its own warning.
        {{"ASIO", "Configure"}, "Halvek", "", AnswersEachWarning()},
    },
});

// The 3D waterfall: the software renderer's warning (when the machine has no graphics card) is
// answered, then the window's close button asks the measurement window to close it, which it does.
Operate ClosesByTitleBar3D()
{
    return [](MenuWindowsDesktopTest& test, const DesktopWindow& window)
    {
        DesktopSession& desktop = test.Desktop();
        if (desktop.WaitControl("OK", "Halvek", 5s))
            desktop.ClickControl("OK", "Halvek");
        desktop.Settle(1000ms);
        desktop.CloseByManager(window.id);
        EXPECT_TRUE(test.WaitGone(window.id, kGoneWait)) << "the 3D window stays open";
    };
}

const std::vector<MenuWindowRow> kPlugIns = {
    {{"Plug-Ins", "Tonality (DIN45681)"}, "Halvek", ""},
    {{"Plug-Ins", "Vectorscope..."}, "Vectorscope settings", "Cancel"},
    {{"Plug-Ins", "Level monitor..."}, "settings", "Cancel"},
    {{"Plug-Ins", "Flutrix/wow and flutter"}, "Flutrix", "Cancel"},
    {{"Plug-Ins", kSweeps, "Frequency sweep"}, "Frequency sweep", "Cancel"},
    {{"Plug-Ins", kSweeps, "Level sweep"}, "Level sweep", "Cancel"},
    {{"Plug-Ins", kSweeps, "2D frequency level sweep"}, "Frequency/Level 2D sweep settings", "Cancel"},
    {{"Plug-Ins", kSweeps, "Plot results"}, "results", "Cancel"},
    {{"Plug-Ins", kSweeps, "Plot Harmonics"}, "Halvek", ""},
    {{"Plug-Ins", kSweeps, "Save results"}, "Save", ""},
    {{"Plug-Ins", kSweeps, "Load results"}, "Open", ""},
    {{"Plug-Ins", "Data logger", "Data logger"}, "Datalogger", "Cancel"},
    {{"Plug-Ins", "Display STI+RASTI"}, "Tessarin", ""},
    {{"Plug-Ins", "SNR"}, "STI Signal to Noise Ratio (SNR)", "Cancel"},
    {{"Plug-Ins", "Save STI results"}, "Tessarin", ""},
    {{"Plug-Ins", "STI-PA"}, "STI-PA", kX},
    {{"Plug-Ins", "Production test"}, "Production test", "Cancel"},
    {{"Plug-Ins", "3D waterfall Start\u2215Stop"}, "Halvek", ""},
    {{"Plug-Ins", "LEQ"}, "settings", "Cancel"},
    {{"Plug-Ins", "Settings..."}, "Properties", "Cancel"},
    {{"Plug-Ins", "Histogram", "Config"}, "Histogram Settings", "Cancel"},
    {{"Plug-Ins", "Reverberation time", "Configure"}, "settings", "Cancel"},
    {{"Plug-Ins", "Phontetogram", "Load..."}, "Select a file", ""},
    {{"Plug-Ins", "Phontetogram", "Save..."}, "Select a file", ""},
    {{"Plug-Ins", "Phontetogram", "Einstellungen..."}, "Phonetogram", "Cancel"},
    {{"Plug-Ins", "VST"}, "Configure VST Plug-Ins", "Cancel"},
    {{"Plug-Ins", kPolar, "Sweep settings"}, "Polar sweep settings", "Cancel"},
    {{"Plug-Ins", kPolar, "Plot settings"}, "Directivity plot settings", "Cancel"},
    {{"Plug-Ins", kPolar, "Load"}, "Select a file", ""},
    {{"Plug-Ins", "3D viewer"}, "3D", "", ClosesByTitleBar3D()},
    // Without an external input library there is nothing to configure: a message says so.
    {{"Plug-Ins", "configure external input driver"}, "Halvek", ""},
    // Last: without an external driver the measurement window's own commands are off after it.
    {{"Plug-Ins", "External input driver"}, "Halvek", ""},
};

constexpr const char* kImpulse = "Impulse response";
constexpr const char* kNoImpulse = "No valid impulse response available.";

// The impulse response's plots: without a held response each says so.
std::vector<MenuWindowRow> ImpulsePlotRows()
{
    std::vector<MenuWindowRow> rows;
    for (const char* plot :
         {"Plot impulse", "Plot freq. response", "Plot phase response", "Plot energy time curve",
          "Plot energy decay", "Plot step response", "Plot reverberation vs. frequency", "Plot group delay"})
        rows.push_back({{"Plug-Ins", kImpulse, plot}, "Halvek", "", Says(kNoImpulse)});
    return rows;
}

// The phonetogram shows its pitch window beside it; chosen again, it is switched off and its
// windows go.
void ShowsThePhonetogramAndItsPitch(MenuWindowsDesktopTest& test, const DesktopWindow& window)
{
    DesktopSession& desktop = test.Desktop();
    const auto pitch = desktop.WaitWindow("Pitch");
    EXPECT_TRUE(pitch) << "no pitch window beside the phonetogram";
    desktop.Settle(1000ms);
    ASSERT_TRUE(desktop.ChooseMenu({"Plug-Ins", "Phontetogram", "Phonetogram"}, "Halvek"));
    EXPECT_TRUE(test.WaitGone(window.id, kGoneWait)) << "the phonetogram stays after it is switched off";
}

// The windows of the Plug-Ins submenus: the impulse response's, the measurement series', the
// RTA's, the histogram's and the phonetogram's, in a program start of their own.
const std::vector<MenuWindowRow> kPlugInsSubmenus = Joined({
    {
        {{"Plug-Ins", kImpulse, "Use current measurement"},
         "Halvek",
         "",
         Says("Please set the analyzer to impulse response measurement.")},
        {{"Plug-Ins", kImpulse, "load  file"}, "Open", ""},
        {{"Plug-Ins", kImpulse, "Save to .txt file"}, "Halvek", "", Says(kNoImpulse)},
        {{"Plug-Ins", kImpulse, "Save .wav file"}, "Halvek", "", Says(kNoImpulse)},
        {{"Plug-Ins", kImpulse, "Copy"}, "Halvek", "", Says(kNoImpulse)},
        {{"Plug-Ins", kImpulse, "Signal Typ"}, "Signal Typ", "Cancel"},
    },
    ImpulsePlotRows(),
    {
        {{"Plug-Ins", kImpulse, "Narrow band analysis"}, "frequency band", "Cancel"},
        {{"Plug-Ins", kImpulse, "Report"}, "Halvek", "", Says(kNoImpulse)},
        {{"Plug-Ins", kImpulse, "Energieabklingkurven als Bericht"}, "Halvek", "", Says(kNoImpulse)},
        {{"Plug-Ins", kImpulse, "Energieabklingkurven in Oktaven"}, "Halvek", "", Says(kNoImpulse)},
        {{"Plug-Ins", kImpulse, "STI+RASTI"}, "Halvek", "", Says(kNoImpulse)},
        {{"Plug-Ins", kImpulse, "Wave Datei Analyse"}, "Select a file", ""},
        // The series ask for the folder of the saved reports they take.
        {{"Plug-Ins", "Measurement series", "Average"}, "Folder with saved reports", "Cancel"},
        {{"Plug-Ins", "Measurement series", "Statistics"}, "Folder with saved reports", "Cancel"},
        {{"Plug-Ins", kSweeps, "Copy results"},
         "Halvek",
         "",
         Says("Window contains no sweep measurement data")},
        {{"Plug-Ins", "RTA", "1\u2215N octave RTA"}, "bars per Octave", "Cancel"},
        // A logged run is loaded with the RTA off as well: the file dialog asks for it.
        {{"Plug-Ins", "RTA", "Logger", "Load"}, "Select a file", ""},
        {{"Plug-Ins", "Histogram", "Mode"}, "Histogram curve select", "Cancel"},
        // The RTA opens the input again (with its warning on the simulated input, told once). Its
        // logger's report is in the German menu only (and on the logger toolbar).
        {{"Plug-Ins", "RTA", "Octave RTA"}, "Halvek", "", AnswersEachWarning()},
        {{"Plug-Ins", "Phontetogram", "Phonetogram"}, "Phonetogram", "", &ShowsThePhonetogramAndItsPitch},
    },
});

// The ready-made workspaces of "Easy Measurements": each makes its measurement windows anew, the
// second one's readout among them. The user closes the workspace's tool windows (some lie over the
// main window's menu bar) before the next one.
Operate OpensItsWorkspace()
{
    return [](MenuWindowsDesktopTest& test, const DesktopWindow&)
    {
        DesktopSession& desktop = test.Desktop();
        EXPECT_TRUE(desktop.WaitWindow("Measurement V:1 ", 20s)) << "no first measurement window";
        desktop.Settle(3000ms);
        for (const DesktopWindow& w : desktop.Windows())
            if (w.pid == desktop.Pid() && w.title.rfind("Halvek", 0) != 0)
            {
                desktop.Activate(w.id);
                desktop.Settle(200ms);
                desktop.Key("Escape");
                desktop.Settle(300ms);
                if (!test.WaitGone(w.id, 1s))
                    desktop.CloseByManager(w.id);
            }
        desktop.Settle(1000ms);
    };
}

const std::vector<MenuWindowRow> kPresetWorkspaces = {
    {{"Easy Measurements", "LIVE Monitor"}, "Measurement V:2 ", "", OpensItsWorkspace()},
    {{"Easy Measurements", "Oktav"}, "Measurement V:2 ", "", OpensItsWorkspace()},
    {{"Easy Measurements", "FFT"}, "Measurement V:2 ", "", OpensItsWorkspace()},
    {{"Easy Measurements", "Impact sound"}, "Measurement V:2 ", "", OpensItsWorkspace()},
    {{"Easy Measurements", "Long-term sound recording"}, "Measurement V:2 ", "", OpensItsWorkspace()},
    {{"Easy Measurements", "Ultraschall"}, "Measurement V:2 ", "", OpensItsWorkspace()},
    {{"Easy Measurements", "48kHz"}, "Measurement V:2 ", "", OpensItsWorkspace()},
    {{"Easy Measurements", "DIN45680"}, "Measurement V:2 ", "", OpensItsWorkspace()},
    // Last: the DIN 15905-5 workspace asks for the measurement's particulars first.
    {{"Easy Measurements", "DIN15905-5"}, "Einstellungen", "Cancel"},
};

// The preset wizards that set up a measurement start the generator program: its window comes up,
// a program of its own.
void StartsTheGenerator(MenuWindowsDesktopTest& test, const DesktopWindow& generator)
{
    EXPECT_NE(generator.pid, test.Desktop().Pid()) << "the generator window is Tessarin's own";
}

const std::vector<MenuWindowRow> kPresetWizards = {
    {{"Presets", "Reverberation time"}, "Pulvera", "", &StartsTheGenerator},
    {{"Presets", "Room impulse with MLS"}, "Pulvera", "", &StartsTheGenerator},
    {{"Presets", "Distortion"}, "Pulvera", "", &StartsTheGenerator},
    {{"Presets", "Freq. response with MLS"}, "Pulvera", "", &StartsTheGenerator},
};

// The wizards that start measuring at once, with the generator program beside them: each gets a
// program start of its own.
const std::vector<MenuWindowRow> kMeasuringWizards = {
    // The delay preset opens the help at its topic first: with no help file installed a box says
    // so; then the preset's own box.
    {{"Presets", "Delay"},
     "Halvek",
     "",
     [](MenuWindowsDesktopTest& test, const DesktopWindow& noHelp)
     {
         DesktopSession& desktop = test.Desktop();
         ASSERT_TRUE(desktop.ClickControl("OK", noHelp.title));
         const auto box = desktop.WaitWindow("Tessarin", 20s);
         ASSERT_TRUE(box) << "no preset box after the help";
         ASSERT_TRUE(desktop.ClickControl("OK", box->title));
         EXPECT_TRUE(desktop.WaitWindow("Pulvera", 30s)) << "the delay wizard starts no generator";
     }},
    {{"Easy Measurements", "Reverberation assistant"},
     "Reverb Assistant",
     "",
     [](MenuWindowsDesktopTest& test, const DesktopWindow&)
     { EXPECT_TRUE(test.Desktop().WaitWindow("Pulvera", 30s)) << "the assistant starts no generator"; }},
    // The quick report opens the input again (the simulated input's warning comes first), then
    // measures step by step, each step with its progress window: the automatic check first, then
    // the high-resolution spectrum.
    {{"Easy Measurements", "Quick measurement report"},
     "Halvek",
     "",
     [](MenuWindowsDesktopTest& test, const DesktopWindow& warning)
     {
         DesktopSession& desktop = test.Desktop();
         test.CloseBy(warning, "OK");
         EXPECT_TRUE(desktop.WaitWindow("Auto check", 60s)) << "the report does not start";
         EXPECT_TRUE(desktop.WaitWindow("Hi res FFT", 60s)) << "the report takes no second step";
     }},
};

// The wizards that ask for a folder first: their welcome box, then the folder dialog of that title
// (the reverberation wizard's asks for a name below its data folder, the loudness and attenuation
// wizards' is the folder browser); Cancel there ends the wizard.
Operate AsksForItsFolder(const std::string& dialog)
{
    return [dialog](MenuWindowsDesktopTest& test, const DesktopWindow& welcome)
    {
        DesktopSession& desktop = test.Desktop();
        // The generator program the wizard started may put its own box over the welcome box (it
        // finds no sound device here): the user brings the welcome box to the front first.
        desktop.Activate(welcome.id);
        desktop.Settle(300ms);
        ASSERT_TRUE(desktop.ClickControl("OK", welcome.title));
        const auto folder = desktop.WaitWindow(dialog, 20s);
        ASSERT_TRUE(folder) << "the wizard asks for no folder in \"" << dialog << "\"";
        test.CloseBy(*folder, "Cancel");
        // Ended: no further step of the wizard comes up.
        desktop.Settle(2000ms);
        for (const DesktopWindow& w : desktop.Windows())
            EXPECT_TRUE(w.title.rfind("Tessarin", 0) != 0 && w.title.rfind(dialog, 0) != 0)
                << "the wizard goes on after Cancel: " << w.title;
    };
}

const std::vector<MenuWindowRow> kFolderWizards = {
    {{"Easy Measurements", "Reverberation"}, "Tessarin", "", AsksForItsFolder("Results")},
    {{"Easy Measurements", "Sone \u2215 Loudness"},
     "Tessarin",
     "",
     AsksForItsFolder("Folder to store the report")},
    {{"Easy Measurements", "Attenuation"}, "Tessarin", "", AsksForItsFolder("Folder to store the report")},
};

const std::vector<MenuWindowRow> kWizardsAndPresets = {
    {{"Wizards", "Quick calibration"}, "Calibration", "Cancel"},
    {{"Easy Measurements", "Your custom report"}, "Halvek", ""},
    {{"Presets", "setup"}, "Config Presets", "Cancel"},
    {{"Presets", "Impact sound"}, "", kX},
};

// The same windows through the German menus (German chosen in the Language dialog, in effect from
// the next start), closed by Escape. The captions are those the program shows in German now: menus
// and dialogs that have no German text yet keep their English captions.
const std::vector<MenuWindowRow> kGerman = {
    {{"Datei", "Speichern unter..."}, "Save As", ""},
    {{"Datei", "Export data..."}, "Messdaten exportieren", ""},
    {{"Datei", "Page Settings"}, "Seite einrichten", ""},
    {{"View", "Show results"}, "Ergebnisse", ""},
    {{"View", "Anzeigeeigenschaften"}, "Anzeigeeigenschaften", ""},
    {{"Options", "Einstellungen..."}, "Einstellungen", ""},
    {{"Options", "Adv. Settings..."}, "erweiterte Einstellungen", ""},
    {{"Options", "Impedance Settings..."}, "Impedanz", ""},
    {{"Options", "DSP..."}, "Zweikanal-Echtzeitverarbeitung", ""},
    {{"Options", "Channel configuration"}, "Kanalmatrix", kX},
    {{"Options", "Mic. calibration"}, "Mikrofonkalibrierung", ""},
    {{"Options", "Load\u2215Save Reference"}, "Referenzmessung", ""},
    {{"DSP", "Verz\u00f6gerung"}, "Verz\u00f6gerung", ""},
    {{"DSP", "1\u22153 octave filterbank"}, "1/3 Oktavfilterbank", ""},
    {{"DSP", "Oktavfilterbank"}, "Oktavfilterbank", ""},
    {{"Plug-Ins", "SNR"}, "STI-Signal-Rausch-Abstand (SNR)", ""},
    {{"Plug-Ins", "LEQ"}, "Einstellungen", ""},
    {{"Module", "Richtdiagramm", "Sweep settings"}, "Polar sweep settings", ""},
    {{"Help", "About Tessarin..."}, "", ""},
};

TEST_F(MenuWindowsDesktopTest, TheFileViewAndHelpMenusOpenTheirWindows)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.WaitWindow("Signal Statistics"));
    for (const char* title : {"Measurement V:1 ", "Signal Statistics"})
    {
        const auto window = m_desktop.WaitWindow(title);
        ASSERT_TRUE(window) << title;
        m_desktop.CloseByManager(window->id);
        EXPECT_TRUE(WaitGone(window->id, kGoneWait)) << title;
    }
    RunRows(kFileViewWindowHelp);
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

TEST_F(MenuWindowsDesktopTest, TheOptionsMenuOpensItsDialogs)
{
    ASSERT_TRUE(Launch());
    RunRows(kOptions);
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

TEST_F(MenuWindowsDesktopTest, TheDspAndAsioMenusOpenTheirWindows)
{
    ASSERT_TRUE(Launch());
    RunRows(kDspAsio);
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

TEST_F(MenuWindowsDesktopTest, ThePlugInsMenuOpensItsWindows)
{
    ASSERT_TRUE(Launch());
    RunRows(kPlugIns);
    // Without a result there is nothing to save.
    EXPECT_FALSE(m_desktop.ChooseMenu({"Plug-Ins", kPolar, "Save"}, "Halvek"));
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

TEST_F(MenuWindowsDesktopTest, ThePlugInsSubmenusOpenTheirWindows)
{
    ASSERT_TRUE(Launch());
    RunRows(kPlugInsSubmenus);
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// Two program starts share the nine workspaces, each start taking about a minute and a half.
TEST_F(MenuWindowsDesktopTest, TheFirstMeasurementPresetsOpenTheirWorkspaces)
{
    ASSERT_TRUE(Launch());
    RunRows({kPresetWorkspaces.begin(), kPresetWorkspaces.begin() + 5});
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

TEST_F(MenuWindowsDesktopTest, TheOtherMeasurementPresetsOpenTheirWorkspaces)
{
    ASSERT_TRUE(Launch());
    RunRows({kPresetWorkspaces.begin() + 5, kPresetWorkspaces.end()});
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

// Each on a desktop of its own: the generator program a preset starts stays after Tessarin ends,
// and is the row's window.
class PresetWizardsDesktopTest : public MenuWindowsDesktopTest,
                                 public ::testing::WithParamInterface<std::size_t>
{
};

TEST_P(PresetWizardsDesktopTest, StartsTheGenerator)
{
    ASSERT_TRUE(Launch());
    RunRows({kPresetWizards[GetParam()]});
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

INSTANTIATE_TEST_SUITE_P(EachPreset, PresetWizardsDesktopTest, ::testing::Range<std::size_t>(0, 4));

TEST_F(MenuWindowsDesktopTest, TheWizardAndPresetMenusOpenTheirWindows)
{
    ASSERT_TRUE(Launch());
    RunRows(kWizardsAndPresets);
    // A user preset without a file does nothing: it cannot be chosen.
    EXPECT_FALSE(m_desktop.ChooseMenu({"Presets", "Preset 1"}, "Halvek"));
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// Dialogs whose rows of controls carry the ids the toolkit keeps for its own OK and Cancel
// buttons: Escape closes them as it closes every other dialog.
const std::vector<MenuWindowRow> kRowDialogsByEscape = {
    {{"Options", "Channel configuration"}, "Channel matrix", ""},
    {{"Presets", "setup"}, "Config Presets", ""},
    {{"Plug-Ins", "VST"}, "Configure VST Plug-Ins", ""},
};

TEST_F(MenuWindowsDesktopTest, EscapeClosesTheDialogsMadeOfRows)
{
    ASSERT_TRUE(Launch());
    RunRows(kRowDialogsByEscape);
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

TEST_F(MenuWindowsDesktopTest, TheMeasuringWizardsStartTheGenerator)
{
    for (const MenuWindowRow& row : kMeasuringWizards)
    {
        SCOPED_TRACE(row.menu.back());
        const auto frame = Launch();
        ASSERT_TRUE(frame);
        // The generator program an earlier wizard started is still up. Without a sound device it
        // has said so in a box, which stays above every window, the new main window's menu bar
        // included, while the keyboard goes to the new main window: a person clicks the box and
        // answers it (its controls are not probed here: by the keyboard), then brings the program
        // they have just started forward again, over the generator's frame.
        for (const DesktopWindow& window : m_desktop.Windows())
            if (window.title == "Pulvera" && window.transientFor != 0)
            {
                m_desktop.Activate(window.id);
                CloseBy(window, "");
            }
        m_desktop.Activate(frame->id);
        RunRows({row});
        EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
    }
}

// A request to end (SIGTERM) while a wizard's welcome box is up ends the box and the questions the
// wizard goes on to ask, and the program with them.
TEST_F(MenuWindowsDesktopTest, TheFolderWizardsAskForTheirFolderAndEndOnCancelOrARequestToEnd)
{
    ASSERT_TRUE(Launch());
    RunRows(kFolderWizards);
    ASSERT_TRUE(m_desktop.ChooseMenu(kFolderWizards.back().menu, "Halvek"));
    ASSERT_TRUE(m_desktop.WaitWindow("Tessarin", 20s));
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0) << "SIGTERM does not end the program";
}

// A wizard's report folder that already holds a report: the folder dialog says what it asks for
// and where the folder is; choosing that folder brings a question that names it, No brings the
// folder dialog back, and Cancel there ends the wizard with the earlier report as it was.
TEST_F(MenuWindowsDesktopTest, AWizardAsksBeforeItsReportGoesIntoAFolderThatHoldsOne)
{
    const std::filesystem::path folder =
        m_home.Root() / "home" / "Documents" / "Messungen" / "Nachhallzeit" / "5";
    ASSERT_TRUE(testsupport::WriteBytes(folder / "Room_Report.htm", "earlier"));
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(testsupport::OpenReverberationWizardsFolderDialog(m_desktop))
        << "no folder dialog in the user's language";
    EXPECT_TRUE(m_desktop.WaitControl("Folder to store the report", "Results"));
    ASSERT_TRUE(m_desktop.ClickControl("5", "Results"));
    EXPECT_TRUE(m_desktop.WaitControl(folder.string(), "Results")) << ControlNames("Results");
    ASSERT_TRUE(m_desktop.ClickControl("OK", "Results"));

    const auto namesFolder = [&]
    {
        for (const DesktopControl& control : m_desktop.Controls())
            if (control.window == "Tessarin" && control.name.find(folder.string()) != std::string::npos &&
                control.name.find("already holds files") != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(DesktopSession::WaitUntil(namesFolder, 20s)) << "no question about the folder in use";
    ASSERT_TRUE(m_desktop.ClickControl("No", "Tessarin"));
    const auto again = m_desktop.WaitWindow("Results", 20s);
    ASSERT_TRUE(again) << "No does not bring the folder dialog back";
    CloseBy(*again, "Cancel");
    m_desktop.Settle(2000ms);
    for (const DesktopWindow& w : m_desktop.Windows())
        EXPECT_TRUE(w.title.rfind("Tessarin", 0) != 0 && w.title.rfind("Results", 0) != 0)
            << "the wizard goes on after Cancel: " << w.title;
    EXPECT_EQ(testsupport::ReadBytes(folder / "Room_Report.htm"), "earlier");
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

// The folder dialog of a wizard takes a name typed at once: the name field has the keys, and the
// folder shown below it follows the typing.
TEST_F(MenuWindowsDesktopTest, AWizardsFolderDialogTakesANameTypedAtOnce)
{
    const std::filesystem::path folder =
        m_home.Root() / "home" / "Documents" / "Messungen" / "Nachhallzeit" / "Raum7";
    ASSERT_TRUE(Launch());
    const auto results = testsupport::OpenReverberationWizardsFolderDialog(m_desktop);
    ASSERT_TRUE(results);
    m_desktop.Settle(500ms);
    m_desktop.Type("Raum7");
    EXPECT_TRUE(m_desktop.WaitControl(folder.string(), "Results")) << ControlNames("Results");
    CloseBy(*results, "Cancel");
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

// STI-PA opened before anything was measured (the program starts without measuring): its result
// line and its time tell that there is no index yet, not a result of 1.0 rated "Excellent" after
// 999 s.
TEST_F(MenuWindowsDesktopTest, TheStiPaWindowClaimsNoResultBeforeAMeasurement)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "STI-PA"}, "Halvek"));
    const std::optional<DesktopWindow> window = m_desktop.WaitWindow("STI-PA");
    ASSERT_TRUE(window);
    ASSERT_TRUE(m_desktop.WaitControl("RASTI", "STI-PA"));
    const auto lineTells = [&](const std::string& text)
    {
        return DesktopSession::WaitUntil(
            [&]
            {
                for (const DesktopControl& control : m_desktop.Controls())
                    if (control.window == window->title && control.name == text)
                        return true;
                return false;
            },
            5s);
    };
    EXPECT_TRUE(lineTells("STI: ?--? CIS: ?--? rating:--")) << ControlNames(window->title);
    EXPECT_TRUE(lineTells("0s")) << ControlNames(window->title);
    for (const DesktopControl& control : m_desktop.Controls())
        if (control.window == window->title)
        {
            EXPECT_EQ(control.name.find("Excellent"), std::string::npos) << control.name;
            EXPECT_EQ(control.name.find("999"), std::string::npos) << control.name;
        }
    CloseBy(*window, kX);
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// Plug-Ins > Reverberation time > Configure refuses a frequency range whose minimum lies above its
// maximum: a message names both fields, the dialog stays open with what was typed, and the range
// stays as it was.
TEST_F(MenuWindowsDesktopTest, TheReverberationSettingsRefuseAMinimumAboveTheMaximum)
{
    ASSERT_TRUE(Launch());
    const auto open = [&]
    {
        EXPECT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Reverberation time", "Configure"}, "Halvek"));
        const auto dialog =
            m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "settings"; });
        m_desktop.Settle(500ms);
        return dialog;
    };
    // The edit stands right of its label.
    const auto clickEdit = [&](const std::string& label)
    {
        const auto control = m_desktop.WaitControl(label, "settings");
        if (!control)
            return false;
        m_desktop.Click(control->x + control->width + 40, control->CenterY());
        return true;
    };
    const auto textOf = [&](const std::string& label)
    {
        if (!clickEdit(label))
            return std::string("(no field " + label + ")");
        m_desktop.Key("ctrl+a");
        m_desktop.Key("ctrl+c");
        return m_desktop.ClipboardText();
    };
    const std::string minLabel = "frequency range min [Hz]";
    const std::string maxLabel = "frequency range max [Hz]";

    std::optional<DesktopWindow> dialog = open();
    ASSERT_TRUE(dialog);
    const std::string minBefore = textOf(minLabel);
    const std::string maxBefore = textOf(maxLabel);
    ASSERT_LT(std::stod(minBefore), std::stod(maxBefore)) << minBefore << " " << maxBefore;
    ASSERT_TRUE(clickEdit(minLabel));
    m_desktop.Key("ctrl+a");
    m_desktop.Type("8000");
    ASSERT_TRUE(clickEdit(maxLabel));
    m_desktop.Key("ctrl+a");
    m_desktop.Type("63");
    ASSERT_TRUE(m_desktop.ClickControl("OK", dialog->title));
    const auto box = m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "Halvek"; });
    ASSERT_TRUE(box) << "OK took the swapped range without a word";
    Says(minLabel + " must be below " + maxLabel)(*this, *box);
    EXPECT_TRUE(m_desktop.WaitWindowWhere([&](const DesktopWindow& w) { return w.id == dialog->id; }));
    EXPECT_EQ(textOf(minLabel), "8000");
    ASSERT_TRUE(m_desktop.ClickControl("Cancel", dialog->title));
    ASSERT_TRUE(WaitGone(dialog->id, kGoneWait));

    dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(textOf(minLabel), minBefore);
    EXPECT_EQ(textOf(maxLabel), maxBefore);
    CloseBy(*dialog, "Cancel");
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// Plug-Ins > Tracking/sweep measurements > Frequency sweep refuses logarithmic steps from 0 Hz (they
// once ran as linear steps without a word, and the 0 Hz point measured silence): a message says why,
// and the dialog stays open with what was typed. Linear steps from 0 Hz pass.
TEST_F(MenuWindowsDesktopTest, TheFrequencySweepRefusesLogarithmicStepsFromZeroHertz)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", kSweeps, "Frequency sweep"}, "Halvek"));
    const auto dialog =
        m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "Frequency sweep"; });
    ASSERT_TRUE(dialog) << "no sweep dialog";
    m_desktop.Settle(500ms);
    const std::string startLabel = "Start Frequency";
    const auto clickStart = [&]
    {
        const auto label = m_desktop.WaitControl(startLabel, dialog->title);
        if (!label)
            return false;
        m_desktop.Click(label->x + label->width + 40, label->CenterY());
        return true;
    };
    // The sweep starts out logarithmic.
    ASSERT_TRUE(clickStart());
    m_desktop.Key("ctrl+a");
    m_desktop.Type("0");
    ASSERT_TRUE(m_desktop.ClickControl("OK", dialog->title));
    const auto box = m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "Halvek"; });
    ASSERT_TRUE(box) << "OK took logarithmic steps from 0 Hz without a word";
    Says("A logarithmic sweep cannot start or stop at 0 Hz")(*this, *box);
    ASSERT_TRUE(m_desktop.WaitWindowWhere([&](const DesktopWindow& w) { return w.id == dialog->id; }))
        << "the dialog closed";
    ASSERT_TRUE(clickStart());
    m_desktop.Key("ctrl+a");
    m_desktop.Key("ctrl+c");
    EXPECT_EQ(m_desktop.ClipboardText(), "0");

    // With linear steps the same start is taken.
    ASSERT_TRUE(m_desktop.ClickControl("logarithmic", dialog->title));
    ASSERT_TRUE(m_desktop.ClickControl("OK", dialog->title));
    EXPECT_TRUE(WaitGone(dialog->id, kGoneWait)) << "linear steps from 0 Hz refused";
}

// Plug-Ins > Level monitor... refuses 0 measurements (a run of them once stored a block all the
// same): the range is told and the dialog stays open; a number of 1 or more is taken.
TEST_F(MenuWindowsDesktopTest, TheLevelMonitorRefusesARunOfNoMeasurements)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Level monitor..."}, "Halvek"));
    const auto dialog = m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "settings"; });
    ASSERT_TRUE(dialog) << "no level monitor dialog";
    m_desktop.Settle(500ms);
    const auto typeNumber = [&](const char* text)
    {
        const auto label = m_desktop.WaitControl("number of measurements", dialog->title);
        if (!label)
            return false;
        m_desktop.Click(label->x + label->width + 40, label->CenterY());
        m_desktop.Key("ctrl+a");
        m_desktop.Type(text);
        return true;
    };
    ASSERT_TRUE(typeNumber("0"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", dialog->title));
    const auto box = m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "Halvek"; });
    ASSERT_TRUE(box) << "OK took 0 measurements without a word";
    Says("measurements: please enter a number between 1 and")(*this, *box);
    ASSERT_TRUE(m_desktop.WaitWindowWhere([&](const DesktopWindow& w) { return w.id == dialog->id; }))
        << "the dialog closed";

    ASSERT_TRUE(typeNumber("25"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", dialog->title));
    EXPECT_TRUE(WaitGone(dialog->id, kGoneWait)) << "25 measurements refused";
}

// German chosen in the Language dialog by clicks: from the next start the menus are German, their
// windows open, and the DSP menu's "ID", which has no effect, shows greyed.
TEST_F(MenuWindowsDesktopTest, InGermanTheMenusOpenTheirWindows)
{
    ASSERT_TRUE(Launch());
    ASSERT_NO_FATAL_FAILURE(testsupport::ChooseTessarinLanguage(m_desktop, "Halvek", "Deutsch",
                                                                testsupport::kGermanLanguageNotice));
    EXPECT_EQ(m_desktop.Terminate(), 0);

    ASSERT_TRUE(m_desktop.Launch(TESSARIN_BINARY));
    ASSERT_TRUE(m_desktop.WaitWindow("Halvek - ", DesktopSession::kStartWait));
    ASSERT_TRUE(m_desktop.WaitControl("Datei", "Halvek")) << m_desktop.ProgramOutput();
    m_desktop.Settle(1500ms);
    RunRows(kGerman);

    // The DSP menu's "ID" switches a flag that nothing in the program reads: it shows greyed, so
    // that no one takes it for a filter. It could be ticked and unticked without any effect.
    const auto dsp = m_desktop.WaitControl("DSP", "Halvek");
    ASSERT_TRUE(dsp);
    m_desktop.Click(dsp->CenterX(), dsp->CenterY());
    std::optional<DesktopControl> id;
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            for (const DesktopControl& control : m_desktop.Controls())
                if (control.window.empty() && control.type.find("MenuItem") != std::string::npos &&
                    control.name == "ID")
                    id = control;
            return id.has_value();
        },
        5s))
        << "the German DSP menu has no \"ID\"";
    EXPECT_FALSE(id->sensitive) << "\"ID\" is offered, though no filter reads its switch";
    m_desktop.Key("Escape");
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// The logger's "Bericht" while nothing has been logged says so at once: it asks for no report folder
// and makes none (it used to ask for one, make it and then do nothing at all). The sound power
// button does the same once its dialog is confirmed (it asked for a folder, made it and then said
// that there was no run).
TEST_F(MenuWindowsDesktopTest, TheLoggerReportWithoutALoggedRunSaysSoAndMakesNoFolder)
{
    ASSERT_TRUE(m_desktop.Launch(TESSARIN_BINARY, {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"}));
    ASSERT_TRUE(m_desktop.WaitWindow("Halvek - ", DesktopSession::kStartWait));
    ASSERT_TRUE(m_desktop.WaitControl("Module", "Halvek")) << m_desktop.ProgramOutput();
    m_desktop.WaitSettled(30s);
    m_desktop.Settle(1500ms);
    // The logger's commands are there once the measurement has been started.
    ASSERT_TRUE(m_desktop.ClickControl("Start"));
    m_desktop.Settle(1500ms);
    // What a report command shows next: the word that there is no run (not the folder dialog),
    // closed by its OK.
    const auto expectToldNoRun = [&](const std::string& command)
    {
        const auto shown = m_desktop.WaitWindowWhere(
            [](const DesktopWindow& w)
            { return w.title.rfind("Tessarin", 0) == 0 || w.title.rfind("Ergebnisse", 0) == 0; },
            20s);
        ASSERT_TRUE(shown) << command << " shows nothing";
        ASSERT_EQ(shown->title, "Tessarin")
            << command << " asks for a report folder although nothing was logged";
        EXPECT_TRUE(m_desktop.WaitControl("Es ist keine Messung vorhanden", "Tessarin"))
            << ControlNames("Tessarin");
        CloseBy(*shown, "OK");
    };
    ASSERT_TRUE(m_desktop.ChooseMenu({"Module", "RTA", "Logger", "Bericht"}, "Halvek"));
    ASSERT_NO_FATAL_FAILURE(expectToldNoRun("\"Bericht\""));
    ASSERT_TRUE(testsupport::AskSoundPower(m_desktop, "25,5")) << m_desktop.ProgramOutput();
    ASSERT_NO_FATAL_FAILURE(expectToldNoRun("the sound power button"));
    const std::filesystem::path levels = m_home.Root() / "home" / "Documents" / "Messungen" / "Pegel";
    std::error_code error;
    EXPECT_TRUE(!std::filesystem::exists(levels, error) || std::filesystem::is_empty(levels, error))
        << "a report folder was made in " << levels;
    EXPECT_EQ(m_desktop.Terminate(), 0);
}


}  // namespace
