// Tessarin on a desktop of the test's own (Xvfb and openbox), in a fresh home with ALSA's file
// devices: the program's start and the steps a person takes through its menus.
#pragma once

#include "tests/support/AlsaTestConfig.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport
{

// The submenu of the tracking sweeps under Plug-Ins ("/" in its caption is U+2215).
inline constexpr const char* kSweepMenu = "Tracking\u2215sweep measurements";

// The plot of the first measurement window, waiting for it to show.
inline std::optional<DesktopControl> WaitPlot(DesktopSession& desktop)
{
    std::optional<DesktopControl> plot;
    DesktopSession::WaitUntil(
        [&]
        {
            for (const DesktopControl& control : desktop.Controls())
                if (control.type == "wx:CSndViewWindow" && control.width > 100)
                {
                    plot = control;
                    return true;
                }
            return false;
        });
    return plot;
}

// The first control whose name holds the text (a message box's text, a label), waiting for it.
inline std::optional<DesktopControl> WaitText(DesktopSession& desktop, const std::string& part)
{
    std::optional<DesktopControl> found;
    DesktopSession::WaitUntil(
        [&]
        {
            for (const DesktopControl& control : desktop.Controls())
                if (control.name.find(part) != std::string::npos)
                {
                    found = control;
                    return true;
                }
            return false;
        });
    return found;
}

// Options > Language... with the language chosen by a click, and the notice that then says, in the
// new language, when the dialogs, menus and toolbars take it, answered with OK.
inline void ChooseTessarinLanguage(DesktopSession& desktop, const std::string& windowPart,
                                   const std::string& language, const std::string& notice)
{
    ASSERT_NO_FATAL_FAILURE(desktop.ChooseLanguage({"Options", "Language..."}, windowPart, language));
    const std::optional<DesktopControl> told = WaitText(desktop, notice);
    ASSERT_TRUE(told) << "the change of language is not told";
    ASSERT_TRUE(desktop.ClickControl("OK", told->window));
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            for (const DesktopControl& control : desktop.Controls())
                if (control.name.find(notice) != std::string::npos)
                    return false;
            return true;
        }))
        << "the notice stays";
}

// The notice of a change to German.
inline constexpr const char* kGermanLanguageNotice =
    "Die Dialoge, die Sie jetzt \u00f6ffnen, verwenden die neue Sprache, die Men\u00fcs ab dem n\u00e4chsten "
    "Arbeitsbereich (Datei > Neu)";

// The edit field in the row of the label `label` of the window titled `window` (the last one the
// probe lists there), waiting for the label to show; nothing when the row has no edit.
inline std::optional<DesktopControl> FieldBeside(DesktopSession& desktop, const std::string& label,
                                                 const std::string& window)
{
    const auto caption = desktop.WaitControl(label, window);
    if (!caption)
        return std::nullopt;
    std::optional<DesktopControl> field;
    for (const DesktopControl& control : desktop.Controls())
        if (control.window == window && control.type == "wx:wxTextCtrl" && control.x > caption->x &&
            std::abs(control.CenterY() - caption->CenterY()) < control.height)
            field = control;
    return field;
}

// Types `text` into the field beside `label` of the window titled `window`, its old text selected
// first; false when the row has no field.
inline bool TypeBeside(DesktopSession& desktop, const std::string& label, const std::string& window,
                       const std::string& text)
{
    const auto field = FieldBeside(desktop, label, window);
    if (!field)
        return false;
    desktop.Click(field->CenterX(), field->CenterY());
    desktop.Key("ctrl+a");
    desktop.Type(text);
    return true;
}

// The German main toolbar's sound power button: its dialog "Schallleistung" with `surface` typed
// into its field and six microphones chosen, confirmed; false when a step could not be taken.
inline bool AskSoundPower(DesktopSession& desktop, const std::string& surface)
{
    constexpr const char* kDialog = "Schallleistung";
    return desktop.ClickControl("Messung der Schallleistung via H\u00fcllkurve", "Halvek - ") &&
           desktop.WaitWindow(kDialog).has_value() &&
           TypeBeside(desktop, "Messfl\u00e4che S [m\u00b2]", kDialog, surface) &&
           desktop.ClickControl("6", kDialog) && desktop.ClickControl("OK", kDialog) &&
           desktop.WaitWindowGone(kDialog);
}

// The shell's "open" (which opens a finished report) as a program in the home that notes each file
// it is given, a line each, in `notes`: the PATH setting that puts it first, for
// DesktopSession::Launch; empty when it cannot be written.
inline std::string NotingOpenProgram(const TempHome& home, const std::filesystem::path& notes)
{
    const std::filesystem::path bin = home.File("bin");
    std::error_code error;
    std::filesystem::create_directories(bin, error);
    if (!WriteBytes(bin / "xdg-open", "#!/bin/sh\necho \"$1\" >> '" + notes.string() + "'\n"))
        return {};
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all, error);
    if (error)
        return {};
    const char* path = std::getenv("PATH");
    return "PATH=" + bin.string() + ":" + (path ? path : "");
}

// A sine as the capture device's samples: stereo 16 bits, both channels alike, raw in the home.
struct CapturedSine
{
    std::string file = "sine.raw";
    int rate = 44100;  // the program's first rate
    int seconds = 60;
    double frequency = 1000.0;
    double peak = 16384.0;   // of 32768, full scale
    bool keepPlayed = true;  // what the program plays goes to "played.raw" in the home, else nowhere
    // A peak that changes with time: the peak of each frame (of 32768), in place of `peak`.
    std::function<double(int frame)> peakAt{};
};

// Writes the sine and makes it what ALSA's default device captures (applied with the rest of the
// configuration); false when the file could not be written whole.
inline bool CaptureSine(AlsaTestConfig& alsa, const TempHome& home, const CapturedSine& sine)
{
    const std::filesystem::path input = home.File(sine.file);
    std::filesystem::create_directories(input.parent_path());
    std::ofstream out(input, std::ios::binary);
    for (int frame = 0; frame < sine.rate * sine.seconds; ++frame)
    {
        const double peak = sine.peakAt ? sine.peakAt(frame) : sine.peak;
        const auto sample = static_cast<std::int16_t>(
            std::lround(peak * std::sin(2.0 * M_PI * sine.frequency * frame / sine.rate)));
        out.write(reinterpret_cast<const char*>(&sample), 2);
        out.write(reinterpret_cast<const char*>(&sample), 2);
    }
    out.close();
    if (!out)
        return false;
    alsa.AddFileDevice("!default", input,
                       sine.keepPlayed ? home.File("played.raw") : std::filesystem::path());
    return true;
}

class TessarinDesktopFixture : public TempHomeTest
{
protected:
    void SetUp() override
    {
        if (AlsaTestConfig::Available())
            m_alsa.Apply();
        ASSERT_TRUE(m_desktop.Start(m_nScreenWidth, m_nScreenHeight)) << m_desktop.Error();
    }
    // The size of the test's screen; a test that needs another sets it before the set-up.
    int m_nScreenWidth = 1280;
    int m_nScreenHeight = 1024;
    // The set-up of a test that measures the sine from ALSA's default device; skipped where the
    // ALSA configuration files are not installed.
    void SetUpWithSine(const CapturedSine& sine)
    {
        if (!AlsaTestConfig::Available())
            GTEST_SKIP() << "no ALSA configuration on this machine";
        ASSERT_TRUE(CaptureSine(m_alsa, m_home, sine));
        TessarinDesktopFixture::SetUp();
    }
    // Starts Tessarin (with the environment's `variables`, "NAME=value", added) and waits for its
    // main window and its first measurement window.
    std::optional<DesktopWindow> Launch(const std::vector<std::string>& variables = {})
    {
        using namespace std::chrono_literals;
        EXPECT_TRUE(m_desktop.Launch(TESSARIN_BINARY, variables));
        auto frame = m_desktop.WaitWindow("Halvek", DesktopSession::kStartWait);
        EXPECT_TRUE(frame.has_value()) << m_desktop.ProgramOutput();
        EXPECT_TRUE(m_desktop.WaitControl("File").has_value()) << m_desktop.ProgramOutput();
        // A program that measures from its start stays busy: it is then taken as it is.
        m_desktop.WaitSettled(30s);
        m_desktop.Settle(1500ms);
        // The window as it shows now: when it first appeared it may not have had its size yet.
        if (frame)
            if (auto settled = m_desktop.WaitWindowWhere([&](const DesktopWindow& window)
                                                         { return window.id == frame->id; }))
                return settled;
        return frame;
    }
    // Starts Tessarin with the shell's "open" (which opens a finished report) as a program that
    // notes each file it is given in `opened`, and waits until the main window has settled.
    void LaunchNotingOpened(const std::filesystem::path& opened)
    {
        using namespace std::chrono_literals;
        const std::string openProgram = NotingOpenProgram(m_home, opened);
        ASSERT_FALSE(openProgram.empty());
        ASSERT_TRUE(m_desktop.Launch(TESSARIN_BINARY, {openProgram}));
        ASSERT_TRUE(m_desktop.WaitWindow("Halvek - ", DesktopSession::kStartWait));
        ASSERT_TRUE(m_desktop.WaitControl("File").has_value()) << m_desktop.ProgramOutput();
        m_desktop.WaitSettled(30s);
        m_desktop.Settle(1500ms);
    }
    // Opens a menu of the main window: a click on "DSP", then `steps` presses of the arrow key
    // along the menu bar (the first measurement window's readout may lie over the bar's left end).
    void OpenMenu(int steps, const char* key)
    {
        using namespace std::chrono_literals;
        const auto dsp = m_desktop.WaitControl("DSP");
        ASSERT_TRUE(dsp.has_value());
        m_desktop.Click(dsp->CenterX(), dsp->CenterY());
        m_desktop.Settle(500ms);
        for (int i = 0; i < steps; ++i)
            m_desktop.Key(key);
        m_desktop.Settle(500ms);
    }
    // File > Save As with the name typed into the file dialog; true once the file is there.
    bool SaveWorkspaceAs(const std::filesystem::path& path)
    {
        if (!m_desktop.ChooseMenu({"File", "Save As..."}, "Halvek - ") ||
            !m_desktop.WaitFocusedWindow("Save As"))
            return false;
        m_desktop.Key("ctrl+a");
        m_desktop.Type(m_home.Typed(path));
        m_desktop.Key("Return");
        return DesktopSession::WaitUntil([&] { return std::filesystem::exists(path); });
    }
    // File > Load config... (or Save config...) with the file's name typed into the file dialog;
    // false when the dialog does not show or stays.
    bool ChooseConfigFile(const std::string& command, const std::filesystem::path& file)
    {
        if (!m_desktop.ChooseMenu({"File", command + "..."}, "Halvek - "))
            return false;
        const auto dialog = m_desktop.WaitFocusedWindow(command);
        if (!dialog)
            return false;
        m_desktop.Key("ctrl+a");
        m_desktop.Type(m_home.Typed(file));
        m_desktop.Key("Return");
        return m_desktop.WaitWindowGone(dialog->title);
    }
    // The main window's status bar's first pane (the input the program measures from).
    std::string InputPane()
    {
        std::optional<DesktopControl> first;
        for (const DesktopControl& control : m_desktop.Controls())
            if (control.type == "wx:StatusPane" && control.window.rfind("Halvek - ", 0) == 0 &&
                (!first || control.x < first->x))
                first = control;
        return first ? first->name : std::string();
    }
    // Waits until the status bar's first pane reads `input`.
    bool WaitInputPane(const std::string& input)
    {
        using namespace std::chrono_literals;
        return DesktopSession::WaitUntil([&] { return InputPane() == input; }, 20s);
    }
    // File > Export data of the active window, the file's name typed into the dialog's own field
    // (which has the focus with its text selected); true once the file is there.
    bool ExportData(const std::filesystem::path& file)
    {
        using namespace std::chrono_literals;
        if (!m_desktop.ChooseMenu({"File", "Export data..."}, "Halvek - ") ||
            !m_desktop.WaitWindow("Export measurement data"))
            return false;
        m_desktop.Settle(500ms);
        m_desktop.Key("ctrl+a");
        m_desktop.Type(file.string());
        if (!m_desktop.ClickControl("OK", "Export measurement data") ||
            !DesktopSession::WaitUntil([&] { return std::filesystem::exists(file); }))
            return false;
        m_desktop.Settle(500ms);
        return true;
    }
    // The text the "Signal Statistics" window (in German "Signal Statistik") shows right of its
    // label (in the label's row).
    std::string StatisticsFigure(const std::string& label, const std::string& window = "Signal Statistics")
    {
        std::optional<DesktopControl> name;
        std::optional<DesktopControl> value;
        const std::vector<DesktopControl> controls = m_desktop.Controls();
        for (const DesktopControl& control : controls)
            if (control.window == window && control.name == label)
                name = control;
        if (!name)
            return {};
        for (const DesktopControl& control : controls)
            if (control.window == window && control.x > name->x + name->width / 2 &&
                std::abs(control.CenterY() - name->CenterY()) < name->height / 2 + 1 &&
                (!value || control.x < value->x))
                value = control;
        return value ? value->name : std::string();
    }
    // The figure as a number; NaN while it shows none ("-- dB").
    double StatisticsLevel(const std::string& label)
    {
        double level = NAN;
        if (std::sscanf(StatisticsFigure(label).c_str(), "%lf", &level) != 1)
            return NAN;
        return level;
    }
    // Waits until the figure reads the level within the tolerance.
    bool WaitStatisticsLevel(const std::string& label, double level, double tolerance)
    {
        return DesktopSession::WaitUntil([&]
                                         { return std::abs(StatisticsLevel(label) - level) <= tolerance; });
    }
    // What File > Export data writes of a window that shows bands: the band centres of its first
    // row ("inband_level[dB]", then "31500.0Hz" and so on) and, in its second, the in-band level of
    // the spectrum behind the bars and the band levels (dB).
    struct ExportedBands
    {
        std::vector<double> centres;
        double inband = 0.0;
        std::vector<double> levels;
    };
    // File > Export data of the active window, a band window, into `file`, read back.
    ExportedBands ExportBands(const std::filesystem::path& file)
    {
        EXPECT_TRUE(ExportData(file));
        std::ifstream text(file);
        std::string centres, row, cell;
        std::getline(text, centres);
        std::getline(text, row);
        ExportedBands exported;
        std::istringstream header(centres);
        header >> cell;
        while (header >> cell)
            exported.centres.push_back(std::strtod(cell.c_str(), nullptr));
        std::istringstream values(row);
        values >> exported.inband;
        for (double level = 0.0; values >> level;)
            exported.levels.push_back(level);
        return exported;
    }
    // Whether a shown control's name (a box's text, a label) holds the text now.
    bool Shows(const std::string& part)
    {
        for (const DesktopControl& control : m_desktop.Controls())
            if (control.name.find(part) != std::string::npos)
                return true;
        return false;
    }
    // A measurement readout's value as it shows ("916.0Hz", "no value"): the value beside `label` in
    // the box `group` of the readout window titled `readout`; empty when that row does not show.
    std::string ReadoutValue(const std::string& readout, const std::string& group, const std::string& label)
    {
        const std::vector<DesktopControl> controls = m_desktop.Controls();
        const auto in = [&](const DesktopControl& control, const char* type)
        { return control.window == readout && control.type == type; };
        for (const DesktopControl& box : controls)
        {
            if (!in(box, "wx:wxStaticBox") || box.name != group)
                continue;
            for (const DesktopControl& name : controls)
            {
                if (!in(name, "wx:wxStaticText") || name.name != label || name.y < box.y ||
                    name.y >= box.y + box.height)
                    continue;
                for (const DesktopControl& value : controls)
                    if (in(value, "wx:CValueText") && value.y == name.y && value.x > name.x)
                        return value.name;
            }
        }
        return {};
    }
    // Wizards > Quick calibration with the reference level typed in, confirmed by "OK".
    void QuickCalibration(const std::string& reference)
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"Wizards", "Quick calibration"}, "Halvek - "));
        const auto dialog = m_desktop.WaitFocusedWindow("Calibration");
        ASSERT_TRUE(dialog);
        const auto label = m_desktop.WaitControl("Reference level", dialog->title);
        ASSERT_TRUE(label);
        m_desktop.Click(label->x + label->width + 40, label->CenterY());
        m_desktop.Key("ctrl+a");
        m_desktop.Type(reference);
        ASSERT_TRUE(m_desktop.ClickControl("OK", dialog->title));
        ASSERT_TRUE(m_desktop.WaitWindowGone(dialog->title));
    }
    // Options > Settings of the main window: its dialog once it shows and has settled.
    std::optional<DesktopWindow> OpenSettingsDialog()
    {
        using namespace std::chrono_literals;
        if (!m_desktop.ChooseMenu({"Options", "Settings..."}, "Halvek - "))
            return std::nullopt;
        const auto dialog =
            m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "settings"; });
        if (dialog)
            m_desktop.Settle(500ms);
        return dialog;
    }
    // Options > Settings, the FFT size chosen from its list (which shows `from`), OK.
    bool ChooseFftSize(const std::string& from, const std::string& to)
    {
        using namespace std::chrono_literals;
        const auto dialog = OpenSettingsDialog();
        if (!dialog)
            return false;
        const auto size = m_desktop.WaitControl(from, dialog->title);
        if (!size)
            return false;
        m_desktop.Click(size->CenterX(), size->CenterY());
        if (!m_desktop.ClickControl(to))
            return false;
        m_desktop.Settle(300ms);
        return m_desktop.ClickControl("OK", dialog->title) && m_desktop.WaitWindowGone(dialog->title);
    }
    // Options > Settings, the sample rate typed over the one shown, OK; true once the dialog closed.
    bool ChooseSampleRate(int rate)
    {
        using namespace std::chrono_literals;
        const auto dialog = OpenSettingsDialog();
        if (!dialog)
            return false;
        const auto label = m_desktop.WaitControl("Sample Rate", dialog->title);
        if (!label)
            return false;
        m_desktop.Click(label->x + label->width + 40, label->CenterY());
        m_desktop.Key("ctrl+a");
        m_desktop.Type(std::to_string(rate));
        m_desktop.Settle(300ms);
        return m_desktop.ClickControl("OK", dialog->title) && m_desktop.WaitWindowGone(dialog->title);
    }
    // Where a test keeps a picture: the test output folder.
    static std::filesystem::path Picture(const std::string& name)
    {
        return std::filesystem::path(TESSARIN_TEST_OUTPUT_DIR) / name;
    }

    AlsaTestConfig m_alsa{m_home.Root()};
    DesktopSession m_desktop;
};

// Tessarin measuring a 1 kHz sine at half of full scale, 90 seconds of it on the capture device.
class SineDesktopFixture : public TessarinDesktopFixture
{
protected:
    static constexpr double kSineHz = 1000.0;
    void SetUp() override { SetUpWithSine({.seconds = 90, .frequency = kSineHz}); }
    // Closes the readout and the statistics window, which lie over the plot at start, by their
    // title bars.
    void CloseWindowsOverThePlot()
    {
        for (const char* title : {"Measurement V:1 ", "Signal Statistics"})
        {
            const auto window = m_desktop.WaitWindow(title);
            ASSERT_TRUE(window) << title;
            m_desktop.CloseByManager(window->id);
            ASSERT_TRUE(m_desktop.WaitWindowGone(title)) << title;
        }
    }
};

}  // namespace testsupport
