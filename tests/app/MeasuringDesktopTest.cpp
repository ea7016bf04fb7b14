// Tessarin as a person meets it: started on a desktop of its own under a window manager, a file
// chosen through File > Analyze wave file... by clicks and keys. The pictures the test takes are
// kept in the test output folder.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestWaveFile.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;

// The long text a measurement window shows when it holds no impulse response.
constexpr int kNoImpulseText = 16;

// The window functions of the settings dialog's list, in every language.
const std::vector<std::string> kWindowListEntries = {
    "Hanning",        "Flat-Top",       "Blackman-Harris", "Bartlett",        "Kaiser-Bessel",
    "Gauss",          "Rife-Vincent 3", "Rife-Vincent 4",  "Rife-Vincent 5",  "Rife-Vincent 6",
    "Rife-Vincent 7", "Rife-Vincent 8", "Rife-Vincent 9",  "Rife-Vincent 10", "Rife-Vincent 11"};

// A room's response as a mono wave file: one second of noise at 44.1 kHz, decaying by 60 dB in 0.5 s.
bool WriteRoomResponse(const std::filesystem::path& file)
{
    constexpr int kRate = 44100;
    std::uint32_t state = 1;
    return testsupport::WritePcm16Wave(file, 1, kRate, kRate,
                                       [&](int, long frame)
                                       {
                                           state = state * 1664525u + 1013904223u;
                                           const double noise = (state >> 8) / 16777216.0 - 0.5;
                                           return noise * std::exp(-6.9078 * 2.0 * frame / kRate);
                                       });
}

class MeasuringDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    static constexpr const char* kMainTitle = "Halvek - ";
    // Plug-Ins > Impulse response > "load  file" with the file's path typed into the file dialog.
    void ChooseImpulseFile(const std::filesystem::path& file)
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Impulse response", "load  file"}, kMainTitle));
        ASSERT_TRUE(m_desktop.WaitFocusedWindow("Open").has_value());
        m_desktop.Key("ctrl+l");
        m_desktop.Type(m_home.Typed(file));
        m_desktop.Key("Return");
    }
    // The file chosen as above, and the box that says `loaded` ("... samples loaded") answered.
    void LoadImpulseFile(const std::filesystem::path& file, const std::string& loaded)
    {
        ASSERT_NO_FATAL_FAILURE(ChooseImpulseFile(file));
        const auto box = FindText(loaded);
        ASSERT_TRUE(box.has_value()) << m_desktop.ProgramOutput();
        ASSERT_TRUE(m_desktop.ClickControl("OK", box->window));
        ASSERT_TRUE(TextGone(loaded));
    }
    // The status bar's panes from left to right, as a person reads them: where a list sits over a
    // pane (the FFT size, the weighting), the entry the list shows.
    std::vector<std::string> StatusPanes()
    {
        std::vector<DesktopControl> panes;
        for (const DesktopControl& control : m_desktop.Controls())
            if ((control.type == "wx:StatusPane" || control.type == "wx:CBarComboBox") &&
                control.window.rfind(kMainTitle, 0) == 0)
                panes.push_back(control);
        std::sort(panes.begin(), panes.end(),
                  [](const auto& a, const auto& b)
                  { return a.x != b.x ? a.x < b.x : a.type == "wx:CBarComboBox" && b.type != a.type; });
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < panes.size(); ++i)
            if (i == 0 || panes[i].x != panes[i - 1].x)
                texts.push_back(panes[i].name);
        return texts;
    }
    // Waits until the status bar shows the input, the rate and the block length.
    bool WaitStatus(const std::string& input, const std::string& rate, const std::string& block)
    {
        return DesktopSession::WaitUntil(
            [&]
            {
                const std::vector<std::string> panes = StatusPanes();
                return panes.size() >= 3 && panes[0] == input && panes[1] == rate &&
                       panes[2].find(block) != std::string::npos;
            });
    }
    // The entries of the list that is open, once its entry `last` shows, in their order.
    std::vector<std::string> OpenListEntries(const std::string& last)
    {
        std::vector<DesktopControl> items;
        if (!m_desktop.WaitControl(last))
            return {};
        for (const DesktopControl& control : m_desktop.Controls())
            if (control.window.empty() && control.type.find("MenuItem") != std::string::npos)
                items.push_back(control);
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
        std::vector<std::string> names;
        for (const DesktopControl& item : items)
            names.push_back(item.name);
        return names;
    }
    // Waits until the status bar's last pane names the FFT window.
    bool WaitWindowPane(const std::string& window)
    {
        return DesktopSession::WaitUntil(
            [&]
            {
                const std::vector<std::string> panes = StatusPanes();
                return panes.size() >= 6 && panes[5] == window;
            });
    }
    std::string Panes()
    {
        std::string all;
        for (const std::string& pane : StatusPanes())
            all += "[" + pane + "] ";
        return all;
    }
    static DesktopWindow Area(const DesktopControl& control)
    {
        return DesktopWindow{0, control.name, control.x, control.y, control.width, control.height};
    }
    // The first shown control whose name holds the text.
    std::optional<DesktopControl> FindText(const std::string& part)
    {
        return testsupport::WaitText(m_desktop, part);
    }

    // The first readout's peak frequency as it shows ("916.0Hz", "no value"): the value beside
    // "Frequency" in its "Peak" box.
    std::string PeakFrequencyReading() { return ReadoutValue("Measurement V:1 Ch#1", "Peak", "Frequency"); }
    // Waits until the first readout reads a peak within `tolerance` of `frequency`.
    bool WaitPeakFrequency(double frequency, double tolerance)
    {
        return DesktopSession::WaitUntil(
            [&]
            {
                double shown = 0.0;
                return std::sscanf(PeakFrequencyReading().c_str(), "%lfHz", &shown) == 1 &&
                       std::fabs(shown - frequency) <= tolerance;
            });
    }

    // The measurement windows' plots that show now.
    std::vector<DesktopControl> Plots()
    {
        std::vector<DesktopControl> plots;
        for (const DesktopControl& control : m_desktop.Controls())
            if (control.type == "wx:CSndViewWindow" && control.width > 100 && control.height > 100)
                plots.push_back(control);
        return plots;
    }
    // For each pixel of the plot, row by row: true where no window above the main window lies.
    std::vector<bool> UncoveredMask(const DesktopControl& plot)
    {
        std::vector<DesktopWindow> above;
        bool mainSeen = false;
        for (const DesktopWindow& window : m_desktop.Stacking())
        {
            if (mainSeen)
                above.push_back(m_desktop.Frame(window));
            mainSeen = mainSeen || window.title.rfind(kMainTitle, 0) == 0;
        }
        std::vector<bool> mask(static_cast<std::size_t>(plot.width) * static_cast<std::size_t>(plot.height));
        for (std::size_t i = 0; i < mask.size(); ++i)
        {
            const std::pair<int, int> place = PixelPlace(plot, i);
            mask[i] =
                std::none_of(above.begin(), above.end(),
                             [&](const DesktopWindow& w) { return w.Contains(place.first, place.second); });
        }
        return mask;
    }
    // The screen place of the plot's pixel i (row by row).
    static std::pair<int, int> PixelPlace(const DesktopControl& plot, std::size_t i)
    {
        const auto width = static_cast<std::size_t>(plot.width);
        return {plot.x + static_cast<int>(i % width), plot.y + static_cast<int>(i / width)};
    }
    // The screen's pixels of the plot where no window above the main window lies over it.
    std::vector<unsigned> UncoveredPixels(const DesktopControl& plot)
    {
        const std::vector<bool> mask = UncoveredMask(plot);
        const std::vector<unsigned> pixels = m_desktop.Pixels(Area(plot));
        std::vector<unsigned> uncovered;
        for (std::size_t i = 0; i < pixels.size() && i < mask.size(); ++i)
            if (mask[i])
                uncovered.push_back(pixels[i]);
        return uncovered;
    }
    // How many different colours the pixels hold.
    static std::size_t Colours(std::vector<unsigned> pixels)
    {
        std::sort(pixels.begin(), pixels.end());
        return static_cast<std::size_t>(std::unique(pixels.begin(), pixels.end()) - pixels.begin());
    }

    // Digital silence as the default capture device's input.
    void UseSilentInput()
    {
        const std::filesystem::path silence = m_home.File("silence.raw");
        ASSERT_TRUE(testsupport::WriteBytes(silence, std::string(4096, '\0')));
        m_alsa.AddFileDevice("!default", silence, {});
        m_alsa.Apply();
    }
    // Opens a dialog or box through the main window's menu and closes it with the key, as a person
    // does once it has the keyboard; false when no window opens or it stays.
    bool OpenAndCloseByKey(const std::vector<std::string>& menu, const std::string& key)
    {
        std::vector<unsigned long> before;
        for (const DesktopWindow& window : m_desktop.Windows())
            before.push_back(window.id);
        if (!m_desktop.ChooseMenu(menu, kMainTitle))
            return false;
        const auto opened = m_desktop.WaitWindowWhere(
            [&](const DesktopWindow& w)
            { return std::find(before.begin(), before.end(), w.id) == before.end(); });
        if (!opened || !m_desktop.WaitFocus(*opened))
            return false;
        m_desktop.Key(key);
        return DesktopSession::WaitUntil(
            [&]
            {
                for (const DesktopWindow& window : m_desktop.Windows())
                    if (window.id == opened->id)
                        return false;
                return true;
            });
    }

    // The main window with its window manager's frame.
    DesktopWindow MainFrame()
    {
        const auto window = m_desktop.WaitWindow(kMainTitle);
        return window ? m_desktop.Frame(*window) : DesktopWindow{};
    }
    // The main window lies on the 1280 x 1024 screen, and so does its menu bar, which answers.
    void ExpectMainWindowOnScreen(const std::string& what)
    {
        constexpr int kScreenWidth = 1280;
        constexpr int kScreenHeight = 1024;
        const DesktopWindow frame = MainFrame();
        EXPECT_GE(frame.x, 0) << what;
        EXPECT_GE(frame.y, 0) << what;
        EXPECT_LE(frame.x + frame.width, kScreenWidth)
            << what << ": " << frame.width << " wide at " << frame.x;
        EXPECT_LE(frame.y + frame.height, kScreenHeight)
            << what << ": " << frame.height << " high at " << frame.y;
        const auto file = m_desktop.WaitControl("File", kMainTitle);
        ASSERT_TRUE(file) << what;
        EXPECT_TRUE(file->x >= 0 && file->y >= 0 && file->x < kScreenWidth && file->y < kScreenHeight)
            << what << ": the menu bar lies at " << file->x << "," << file->y;
        EXPECT_TRUE(OpenAndCloseByKey({"Help", "About Tessarin..."}, "Escape")) << what;
    }
    // The main window's frame has this size, give or take a pixel or two.
    void ExpectMainWindowSize(int width, int height, const std::string& what = {})
    {
        const DesktopWindow frame = MainFrame();
        EXPECT_NEAR(frame.width, width, 2) << what;
        EXPECT_NEAR(frame.height, height, 2) << what;
    }
    // The main window's frame lies at this place with this size.
    void ExpectMainWindowAt(int x, int y, int width, int height)
    {
        const DesktopWindow frame = MainFrame();
        EXPECT_NEAR(frame.x, x, 2);
        EXPECT_NEAR(frame.y, y, 2);
        ExpectMainWindowSize(width, height);
    }
    using TessarinDesktopFixture::ChooseFftSize;
    // Chooses another entry of the status bar's FFT-size list (128 doubled n times), as a person
    // does: a click opens the list, the arrow keys walk to the entry and Return takes it.
    bool ChooseFftSize(int shown, int size)
    {
        std::optional<DesktopControl> list;
        DesktopSession::WaitUntil(
            [&]
            {
                for (const DesktopControl& control : m_desktop.Controls())
                    if (control.type == "wx:CBarComboBox" && control.name == std::to_string(shown) &&
                        control.window.rfind(kMainTitle, 0) == 0)
                        list = control;
                return list.has_value();
            });
        if (!list)
            return false;
        m_desktop.Click(list->CenterX(), list->CenterY());
        m_desktop.Settle(500ms);
        for (int n = shown; n < size; n *= 2)
            m_desktop.Key("Down");
        for (int n = shown; n > size; n /= 2)
            m_desktop.Key("Up");
        m_desktop.Key("Return");
        return true;
    }

    // True once no shown control's text contains part any more.
    bool TextGone(const std::string& part, DesktopSession::Duration wait = DesktopSession::kWait)
    {
        return DesktopSession::WaitUntil(
            [&]
            {
                for (const DesktopControl& control : m_desktop.Controls())
                    if (control.name.find(part) != std::string::npos)
                        return false;
                return true;
            },
            wait);
    }
};

// First start under a window manager; then a text file named ".wav" chosen through the menu and the
// file dialog: a message names the file and the reason, and the command is there again for the
// next file.
TEST_F(MeasuringDesktopTest, AForeignFileIsRefusedWithItsNameAndTheCommandStaysAvailable)
{
    const auto frame = Launch();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-first-start.png")));

    const std::filesystem::path notes = m_home.File("notes.wav");
    ASSERT_TRUE(testsupport::WriteBytes(notes, "These are my notes, not a sound.\n"));
    OpenMenu(4, "Left");
    ASSERT_TRUE(m_desktop.ClickControl("Analyze wave file..."));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("Open").has_value());
    // The file dialog takes a typed path.
    m_desktop.Key("ctrl+l");
    m_desktop.Type(m_home.Typed(notes));
    m_desktop.Key("Return");
    const auto message = FindText("notes.wav\" cannot be read");
    ASSERT_TRUE(message.has_value()) << m_desktop.ProgramOutput();
    EXPECT_NE(message->name.find("it is not a RIFF WAVE file."), std::string::npos) << message->name;
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-refused-file.png")));
    ASSERT_TRUE(m_desktop.ClickControl("OK", message->window));
    // A busy machine may take the click before the box can: a user clicks again.
    if (!TextGone("notes.wav\" cannot be read", 5s))
    {
        ASSERT_TRUE(m_desktop.ClickControl("OK", message->window));
    }
    ASSERT_TRUE(TextGone("notes.wav\" cannot be read"));
    m_desktop.Settle(500ms);

    // The menu offers the command again (it is not left checked and grey).
    OpenMenu(4, "Left");
    ASSERT_TRUE(m_desktop.ClickControl("Analyze wave file..."));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("Open").has_value());
    m_desktop.Key("Escape");
    m_desktop.Settle(500ms);
    EXPECT_TRUE(m_desktop.Running());
}

// The About box holds the measurement windows while it is up. Moved away by its title bar, it
// uncovers the plot: the plot shows the picture it had there, not a black hole.
TEST_F(MeasuringDesktopTest, AMovedAboutBoxLeavesThePlotAsItWas)
{
    ASSERT_TRUE(Launch());
    const auto plot = testsupport::WaitPlot(m_desktop);
    ASSERT_TRUE(plot);
    m_desktop.Settle(1000ms);
    ASSERT_TRUE(m_desktop.ChooseMenu({"Help", "About Tessarin..."}, kMainTitle));
    const auto about = m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "About"; });
    ASSERT_TRUE(about);
    m_desktop.Settle(1000ms);
    const DesktopWindow was = m_desktop.Frame(*about);
    const int titleY = (was.y + about->y) / 2;
    m_desktop.Drag(was.x + was.width / 2, titleY, 60 + was.width / 2, 1000);
    m_desktop.Settle(1000ms);
    const auto moved = m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "About"; });
    ASSERT_TRUE(moved);
    ASSERT_NE(m_desktop.Frame(*moved).y, was.y) << "the box did not move";
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-about-moved.png")));
    // Where the box lay over the plot and nothing lies now: the plot's background and grid.
    const std::vector<bool> free = UncoveredMask(*plot);
    const std::vector<unsigned> pixels = m_desktop.Pixels(Area(*plot));
    ASSERT_EQ(pixels.size(), free.size());
    std::size_t uncovered = 0;
    std::size_t black = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        const auto [x, y] = PixelPlace(*plot, i);
        if (!free[i] || !was.Contains(x, y))
            continue;
        ++uncovered;
        black += pixels[i] == 0 ? 1 : 0;
    }
    ASSERT_GT(uncovered, 1000u) << "the box lay over no part of the plot";
    EXPECT_LT(black, uncovered / 4) << black << " of " << uncovered << " uncovered pixels are black";
    EXPECT_TRUE(m_desktop.CloseByEscape(*moved));
    EXPECT_TRUE(m_desktop.Running());
}

// The live spectrum as the screen shows it: where the plot lies open the refreshes bring the tone's
// line in the curve's colour up into the upper half of the plot (before Start the curve lies flat at
// the bottom); where a window lies over the plot (the readout, the statistics) they draw nothing of
// the curve.
TEST_F(MeasuringDesktopTest, TheRunningCurveShowsOnTheOpenPlotAndNeverOverAWindowAboveIt)
{
    constexpr double kToneHz = 916.0;
    constexpr int kRate = 44100;
    constexpr unsigned kCurveBlue = 0x0000FF;
    ASSERT_TRUE(testsupport::CaptureSine(
        m_alsa, m_home,
        {.file = "tone.raw", .rate = kRate, .seconds = 120, .frequency = kToneHz, .keepPlayed = false}));
    m_alsa.Apply();
    ASSERT_TRUE(Launch());
    const auto plot = testsupport::WaitPlot(m_desktop);
    ASSERT_TRUE(plot);
    // The curve's pixels in the plot's upper half, where the plot lies open and where a window lies
    // over it.
    const auto count = [&](const std::vector<unsigned>& pixels, const std::vector<bool>& open, bool wanted)
    {
        std::size_t n = 0;
        for (std::size_t i = 0; i < pixels.size() && i < open.size(); ++i)
            if (open[i] == wanted && pixels[i] == kCurveBlue &&
                i / static_cast<std::size_t>(plot->width) < static_cast<std::size_t>(plot->height / 2))
                ++n;
        return n;
    };
    m_desktop.Settle(1000ms);
    const std::vector<bool> everywhere(static_cast<std::size_t>(plot->width) * plot->height, true);
    EXPECT_EQ(count(m_desktop.Pixels(Area(*plot)), everywhere, true), 0u)
        << "a line in the upper half before Start";
    ASSERT_TRUE(m_desktop.ClickControl("Start"));
    ASSERT_TRUE(WaitPeakFrequency(kToneHz, kRate / 512.0)) << PeakFrequencyReading();
    m_desktop.Settle(1000ms);
    const std::vector<bool> open = UncoveredMask(*plot);
    ASSERT_GT(std::count(open.begin(), open.end(), false), 1000) << "no window lies over the plot";
    for (int sample = 0; sample < 6; ++sample)
    {
        const std::vector<unsigned> pixels = m_desktop.Pixels(Area(*plot));
        ASSERT_EQ(pixels.size(), open.size());
        EXPECT_GT(count(pixels, open, true), 5u) << "sample " << sample << ": no tone line on the open plot";
        std::size_t over = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            over += !open[i] && pixels[i] == kCurveBlue ? 1 : 0;
        EXPECT_EQ(over, 0u) << "sample " << sample << ": the curve drawn over a window above the plot";
        m_desktop.Settle(350ms);
    }
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-running-curve.png")));
}

// A box is listed among the controls to click only once the window manager shows it, and then
// where it shows it: before that it lies unplaced at the screen's corner, where a click misses it.
TEST_F(MeasuringDesktopTest, ABoxIsListedOnlyOnceTheWindowManagerShowsIt)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.ChooseMenu({"Help"}, kMainTitle));
    const auto item = m_desktop.WaitControl("About Tessarin...");
    ASSERT_TRUE(item);
    // The open menu holds the pointer: the click on its item goes to the program, not to the held
    // manager.
    ASSERT_TRUE(m_desktop.PauseManager());
    m_desktop.Click(item->CenterX(), item->CenterY());
    m_desktop.Settle(2000ms);
    for (const DesktopControl& control : m_desktop.Controls())
        EXPECT_NE(control.window, "About") << control.type << " \"" << control.name << "\" listed at "
                                           << control.x << "," << control.y << " before the box shows";
    ASSERT_TRUE(m_desktop.ResumeManager());
    const auto about = m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "About"; });
    ASSERT_TRUE(about);
    ASSERT_TRUE(m_desktop.WaitFocus(*about));
    std::vector<DesktopControl> inside;
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            inside.clear();
            for (const DesktopControl& control : m_desktop.Controls())
                if (control.window == "About" && control.width > 0 && control.height > 0)
                    inside.push_back(control);
            return !inside.empty();
        }))
        << "the shown box lists no control";
    for (const DesktopControl& control : inside)
        EXPECT_TRUE(about->Contains(control.CenterX(), control.CenterY()))
            << control.type << " \"" << control.name << "\" at " << control.x << "," << control.y
            << " lies outside the box at " << about->x << "," << about->y;
    EXPECT_TRUE(m_desktop.CloseByEscape(*about));
    EXPECT_TRUE(m_desktop.Running());
}

// A PCM WAVE file of 16-bit samples and about `bytes` of data: the same second of pseudo-random
// samples over and over, written in large pieces.
bool WriteLongWave(const std::filesystem::path& path, int channels, int rate, std::uint64_t bytes)
{
    const std::uint32_t second = static_cast<std::uint32_t>(channels) * static_cast<std::uint32_t>(rate) * 2u;
    const std::uint64_t seconds = bytes / second;
    const std::uint32_t data = static_cast<std::uint32_t>(seconds * second);
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&out](std::uint32_t v)
    {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        out.write(b, 4);
    };
    const auto u16 = [&out](std::uint16_t v)
    {
        const char b[2] = {char(v), char(v >> 8)};
        out.write(b, 2);
    };
    out.write("RIFF", 4);
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(second);
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(data);
    std::vector<char> block(second);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i + 1 < block.size(); i += 2)
    {
        state = state * 1664525u + 1013904223u;
        const auto sample = static_cast<std::int16_t>(static_cast<std::int32_t>(state >> 16) / 8 - 2048);
        block[i] = static_cast<char>(sample & 0xff);
        block[i + 1] = static_cast<char>((sample >> 8) & 0xff);
    }
    for (std::uint64_t i = 0; i < seconds && out; ++i)
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    return static_cast<bool>(out);
}

// A long ".wave" analysis chosen through Plug-Ins > Impulse response > load file shows its progress
// with a Cancel button over a window that goes on drawing; a click on Cancel ends the analysis long
// before it would have ended by itself, the menus answer again and nothing of the analysis is
// written (no level log beside the file, no level picture).
TEST_F(MeasuringDesktopTest, ALongFileAnalysisShowsItsProgressAndCancelLeavesNothingWritten)
{
    const auto frame = Launch();
    ASSERT_TRUE(frame);
    const std::filesystem::path take = m_home.File("long take.wave");
    // 300 MB, 6.5 minutes of eight channels: far longer to analyse than the test takes to cancel.
    ASSERT_TRUE(WriteLongWave(take, 8, 48000, 300u * 1024u * 1024u));
    const std::string text = "Reading \"long take.wave\" ...";
    ASSERT_NO_FATAL_FAILURE(ChooseImpulseFile(take));
    const auto shown = FindText(text);
    ASSERT_TRUE(shown.has_value()) << m_desktop.ProgramOutput();
    const auto cancel = m_desktop.WaitControl("Cancel", shown->window);
    ASSERT_TRUE(cancel.has_value());
    // The windows draw meanwhile.
    m_desktop.Settle(1500ms);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-long-load.png")));
    m_desktop.Click(cancel->CenterX(), cancel->CenterY());
    // How fast it answers is the benchmarks' matter, not a test's; that it was cancelled and did not
    // run to its end shows in what is not written below (a finished analysis leaves its level log).
    ASSERT_TRUE(TextGone(text, 30s)) << "Cancel does not end the analysis";
    EXPECT_FALSE(std::filesystem::exists(m_home.File("long take.stat")));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home.Root()))
        EXPECT_NE(entry.path().filename(), "wave_levels.png") << entry.path();
    // The window answers: the same command opens its file dialog again.
    m_desktop.Settle(500ms);
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Impulse response", "load  file"}, kMainTitle));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("Open").has_value());
    m_desktop.Key("Escape");
    m_desktop.Settle(500ms);
    EXPECT_TRUE(m_desktop.Running());
}

// Text files chosen through Plug-Ins > Impulse response > load file: one that holds no number, and
// one with a value that is not a finite number ("nan"), are refused with a message that names the
// file; the window keeps the impulse response it held (its peak of 0.5 at sample 10).
TEST_F(MeasuringDesktopTest, AnUnusableTextFileIsRefusedAndTheHeldImpulseStays)
{
    ASSERT_TRUE(Launch());
    std::string good, poisoned;
    for (int i = 0; i < 1000; ++i)
    {
        const std::string value = i == 10 ? "0.5\n" : "0.001\n";
        good += value;
        poisoned += i == 500 ? std::string("nan\n") : value;
    }
    const std::filesystem::path held = m_home.File("held.txt");
    ASSERT_TRUE(testsupport::WriteBytes(held, good));
    const std::filesystem::path words = m_home.File("words.txt");
    ASSERT_TRUE(testsupport::WriteBytes(words, "These are my notes, not an impulse response.\n"));
    const std::filesystem::path nan = m_home.File("poisoned.txt");
    ASSERT_TRUE(testsupport::WriteBytes(nan, poisoned));
    const auto load = [&](const std::filesystem::path& file)
    { ASSERT_NO_FATAL_FAILURE(ChooseImpulseFile(file)); };
    const auto dismiss = [&](const DesktopControl& box, const std::string& text)
    {
        ASSERT_TRUE(m_desktop.ClickControl("OK", box.window));
        if (!TextGone(text, 5s))
        {
            ASSERT_TRUE(m_desktop.ClickControl("OK", box.window));
        }
        ASSERT_TRUE(TextGone(text));
        m_desktop.Settle(500ms);
    };
    load(held);
    const auto loaded = FindText("1000 samples loaded");
    ASSERT_TRUE(loaded.has_value()) << m_desktop.ProgramOutput();
    dismiss(*loaded, "1000 samples loaded");
    // The impulse plot's peak readout: 0.5 at sample 10.
    const auto peak = [&]
    {
        double value = 0.0;
        return std::sscanf(ReadoutValue("Measurement V:1 Ch#1", "Peak", "Value").c_str(), "%lf", &value) == 1
                   ? value
                   : -1.0;
    };
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return peak() == 0.5; })) << peak();
    const std::string peakTime = ReadoutValue("Measurement V:1 Ch#1", "Peak", "Time");
    ASSERT_FALSE(peakTime.empty());
    for (const auto& [file, reason] : {std::pair{words, std::string("holds no number")},
                                       std::pair{nan, std::string("not a finite number")}})
    {
        const std::string name = "\"" + file.filename().string() + "\"";
        load(file);
        const auto told = FindText(name);
        ASSERT_TRUE(told.has_value()) << name << "\n" << m_desktop.ProgramOutput();
        EXPECT_NE(told->name.find(reason), std::string::npos) << told->name;
        dismiss(*told, name);
        EXPECT_FALSE(Shows("samples loaded"));
        // Still the impulse it held.
        EXPECT_EQ(peak(), 0.5) << file;
        EXPECT_EQ(ReadoutValue("Measurement V:1 Ch#1", "Peak", "Time"), peakTime) << file;
    }
    EXPECT_TRUE(m_desktop.Running());
}

// Plug-Ins > Save STI results over an earlier results file while the disk fills up: the box names
// the file, and the earlier file keeps every byte (nothing else is left beside it). Before, the
// earlier file was emptied first and then held only what the disk took of the new results.
TEST_F(MeasuringDesktopTest, STIResultsThatDoNotFitOnTheDiskKeepTheEarlierFile)
{
    const std::filesystem::path response = m_home.File("room.wav");
    ASSERT_TRUE(WriteRoomResponse(response));
    const std::filesystem::path folder = m_home.File("results");
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "sti hall.txt";
    std::string earlier;
    for (int row = 0; row < 20; ++row)
        earlier += "0.63Hz\t0.912345\t0.923456\t0.934567\t0.945678\t0.956789\t0.967890\t0.978901\n";
    ASSERT_TRUE(testsupport::WriteBytes(file, earlier));
    {
        // Started so that a file growing past its limit fails to grow instead of ending the program.
        const testsupport::FileSizeLimit unlimited(RLIM_INFINITY);
        ASSERT_TRUE(Launch());
    }
    ASSERT_NO_FATAL_FAILURE(LoadImpulseFile(response, "44100 samples loaded"));
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Impulse response", "STI+RASTI"}, kMainTitle));
    const auto shown = m_desktop.WaitWindow("Speech intelligibility");
    ASSERT_TRUE(shown) << "the evaluation shows no results\n" << m_desktop.ProgramOutput();
    ASSERT_TRUE(m_desktop.CloseByEscape(*shown));

    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Save STI results"}, kMainTitle));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("Select a file"));
    m_desktop.Key("ctrl+l");
    m_desktop.Type(m_home.Typed(file));
    m_desktop.Key("Return");
    const auto replace = m_desktop.WaitControl("Replace");
    ASSERT_TRUE(replace) << "no question before the file is replaced";
    {
        // The disk takes 300 bytes of the results' 1.3 kB; the box that tells of the failure is
        // waited for by its title, as the program's list of controls cannot be written meanwhile.
        const testsupport::ProgramFileSizeLimit full(m_desktop.Pid(), 300);
        ASSERT_TRUE(full.Active());
        m_desktop.Click(replace->CenterX(), replace->CenterY());
        ASSERT_TRUE(m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "Tessarin"; }))
            << "the failed save is not told\n"
            << m_desktop.ProgramOutput();
    }
    const auto told = FindText(file.string());
    EXPECT_TRUE(told) << "the box does not name the file\n" << m_desktop.ProgramOutput();
    if (told)
    {
        EXPECT_NE(
            told->name.find("Can't open file for writing:'" + file.string() + "' (" + std::strerror(EFBIG) +
                            "). A file of this name that was there before is kept as it was."),
            std::string::npos)
            << told->name;
    }
    ASSERT_TRUE(m_desktop.ClickControl("OK", "Tessarin"));
    const std::string kept = testsupport::ReadBytes(file);
    EXPECT_TRUE(kept == earlier) << "the earlier file holds " << kept.size() << " bytes, not "
                                 << earlier.size() << " as before:\n"
                                 << kept;
    EXPECT_EQ(testsupport::FileNamesIn(folder), std::vector<std::string>{"sti hall.txt"});

    // With room on the disk the same save writes the results.
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Save STI results"}, kMainTitle));
    ASSERT_TRUE(m_desktop.WaitFocusedWindow("Select a file"));
    m_desktop.Key("ctrl+l");
    m_desktop.Type(m_home.Typed(file));
    m_desktop.Key("Return");
    ASSERT_TRUE(m_desktop.ClickControl("Replace"));
    std::string results;
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            results = testsupport::ReadBytes(file);
            return results.find("RASTI") != std::string::npos;
        }))
        << results;
    EXPECT_EQ(results.rfind("m.freq.\t125.0Hz", 0), 0u) << results;
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// A two-channel impulse response loaded through Plug-Ins > Impulse response > load file: a wire on
// the first channel, a gain of 0.5 on the second. File > Export data of the frequency response
// writes 0 dB and -6.02 dB at every frequency (before, -3.01 dB and -9.03 dB: a sine's rms reading
// of a transfer function); the export of the impulse plot names its time axis "ms" after each x
// (before, "Hz" on a time axis too), with the columns as before.
TEST_F(MeasuringDesktopTest, TheExportedFrequencyResponseOfAWireReadsZeroDecibels)
{
    ASSERT_TRUE(Launch());
    constexpr int kRate = 48000;
    constexpr long kFrames = 6000;
    const double wire = 32767.0 / 32768.0;  // the largest 16-bit value
    const std::filesystem::path file = m_home.File("wire.wav");
    ASSERT_TRUE(testsupport::WritePcm16Wave(file, 2, kRate, kFrames,
                                            [&](int channel, long frame)
                                            { return frame == 0 ? (channel == 0 ? wire : 0.5) : 0.0; }));
    ASSERT_NO_FATAL_FAILURE(LoadImpulseFile(file, "6000 samples loaded"));

    // File > Export data into a file: its lines split into words.
    const auto exportData = [&](const std::string& name)
    {
        std::vector<std::vector<std::string>> rows;
        const std::filesystem::path path = m_home.File(name);
        EXPECT_TRUE(ExportData(path));
        std::istringstream text(testsupport::ReadBytes(path));
        for (std::string line; std::getline(text, line);)
        {
            std::istringstream words(line);
            rows.emplace_back();
            for (std::string word; words >> word;)
                rows.back().push_back(word);
        }
        return rows;
    };

    // The impulse plot, shown on loading: time x in ms, the two channels' values.
    m_desktop.Settle(1000ms);
    const auto impulse = exportData("impulse.txt");
    ASSERT_GE(impulse.size(), static_cast<std::size_t>(kFrames));
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{4800}})
    {
        const std::vector<std::string>& row = impulse[i];
        ASSERT_EQ(row.size(), 4u) << i;
        EXPECT_NEAR(std::stod(row[0]), i * 1000.0 / kRate, 1e-6) << i;
        EXPECT_EQ(row[1], "ms") << i;
        EXPECT_NEAR(std::stod(row[2]), i == 0 ? wire : 0.0, 1e-6) << i;
        EXPECT_NEAR(std::stod(row[3]), i == 0 ? 0.5 : 0.0, 1e-6) << i;
    }

    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Impulse response", "Plot freq. response"}, kMainTitle));
    m_desktop.Settle(1500ms);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-frequency-response-of-a-wire.png")));
    const auto response = exportData("response.txt");
    // Half the analysis length of bins, rate / length apart.
    ASSERT_GE(response.size(), 4096u);
    const double length = 2.0 * static_cast<double>(response.size());
    const double wireDb = 20.0 * std::log10(wire);
    const double halfDb = 20.0 * std::log10(0.5);
    for (std::size_t k = 0; k < response.size(); ++k)
    {
        const std::vector<std::string>& row = response[k];
        ASSERT_EQ(row.size(), 4u) << k;
        EXPECT_NEAR(std::stod(row[0]), k * kRate / length, 1e-3) << k;
        EXPECT_EQ(row[1], "Hz") << k;
        ASSERT_NEAR(std::stod(row[2]), wireDb, 0.001) << "bin " << k;
        ASSERT_NEAR(std::stod(row[3]), halfDb, 0.001) << "bin " << k;
    }
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// Plug-Ins > Specific loudness analyses through a Hamming window; the toolbar's "FFT analyzer" leads
// back to the spectrum with the window the user had, as the status bar names it (before, the
// Hamming window stayed, and tonality, which corrects for Hanning's bandwidth, read 0.4 dB high).
TEST_F(MeasuringDesktopTest, BackFromTheSpecificLoudnessTheWindowIsTheUsersAgain)
{
    // A sine to measure: the status bar names the window of a running analysis.
    if (!testsupport::AlsaTestConfig::Available())
        GTEST_SKIP() << "no ALSA configuration on this machine";
    ASSERT_TRUE(testsupport::CaptureSine(m_alsa, m_home, {.seconds = 60}));
    m_alsa.Apply();
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return StatusPanes().size() >= 6; })) << Panes();
    const std::string users = StatusPanes()[5];
    ASSERT_NE(users, "Hamming");
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Specific loudness"}, kMainTitle));
    ASSERT_TRUE(WaitWindowPane("Hamming")) << Panes();
    m_desktop.Settle(1000ms);
    ASSERT_TRUE(m_desktop.ClickControl("FFT analyzer", kMainTitle));
    EXPECT_TRUE(WaitWindowPane(users)) << Panes();
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-back-from-specific-loudness.png")));
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// View > Room acoustics shows the figures of the impulse response loaded through Plug-Ins > Impulse
// response > load file; Unload forgets the response, and its figures go with it: all seven read
// "--" (before, the window kept the figures of the response that was gone).
TEST_F(MeasuringDesktopTest, UnloadTakesTheRoomAcousticFiguresAlong)
{
    ASSERT_TRUE(Launch());
    // A direct sound of 0.5 at sample 10 over a floor of 0.001: 8000 samples, long enough for the
    // 80 ms of D80 at 44100 Hz.
    std::string response;
    for (int i = 0; i < 8000; ++i)
        response += i == 10 ? "0.5\n" : "0.001\n";
    const std::filesystem::path file = m_home.File("room.txt");
    ASSERT_TRUE(testsupport::WriteBytes(file, response));
    ASSERT_NO_FATAL_FAILURE(LoadImpulseFile(file, "8000 samples loaded"));
    ASSERT_TRUE(m_desktop.ChooseMenu({"View", "Room acoustics"}, kMainTitle));
    ASSERT_TRUE(m_desktop.WaitWindow("Room acoustics"));
    // The value beside each label of the window.
    const auto figures = [&]
    {
        std::map<std::string, std::string> shown;
        const std::vector<DesktopControl> controls = m_desktop.Controls();
        for (const DesktopControl& label : controls)
            if (label.window == "Room acoustics" && label.type == "wx:wxStaticText")
                for (const DesktopControl& value : controls)
                    if (value.window == label.window && value.type == label.type && value.y == label.y &&
                        value.x > label.x)
                        shown[label.name] = value.name;
        return shown;
    };
    const std::vector<std::string> labels = {"RT60", "RT30", "EDT", "C50", "C80", "D50", "D80"};
    // D50 = E50 / E: (0.25 + 2204 · 10^-6) / (0.25 + 7999 · 10^-6) = 97.75 %.
    const auto d50 = [&]
    {
        double percent = 0.0;
        return std::sscanf(figures()["D50"].c_str(), "%lf%%", &percent) == 1 ? percent : -1.0;
    };
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return std::fabs(d50() - 97.75) < 0.05; }))
        << figures()["D50"];
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Impulse response", "Unload"}, kMainTitle));
    EXPECT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            const auto shown = figures();
            return std::all_of(labels.begin(), labels.end(),
                               [&](const std::string& l) { return shown.count(l) && shown.at(l) == "--"; });
        }))
        << [&]
    {
        std::string all;
        for (const auto& [label, value] : figures())
            all += label + "=" + value + " ";
        return all;
    }();
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-unloaded-room-acoustics.png")));
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// A workspace saved with a device, a rate, an FFT size and a marker of the user's, reopened after
// the program was closed and started again: before Start the status bar names the workspace's
// device, rate and FFT size, the plot shows its axes and the marker (not a black area), and Start
// measures with them.
TEST_F(MeasuringDesktopTest, AReopenedWorkspaceShowsItsDeviceRateFftSizeAndMarker)
{
    // Two inputs of digital silence: the default and a bench microphone the user chooses.
    const std::filesystem::path silence = m_home.File("silence.raw");
    ASSERT_TRUE(testsupport::WriteBytes(silence, std::string(4096, '\0')));
    m_alsa.AddFileDevice("!default", silence, {});
    m_alsa.AddText(
        "pcm.bench {\n  type file\n  slave.pcm \"null\"\n  format \"raw\"\n  file \"/dev/null\"\n"
        "  infile \"" +
        silence.string() + "\"\n  hint { show on description \"Bench microphone\" }\n}\n");
    m_alsa.Apply();
    const std::filesystem::path workspace = m_home.File("bench.wst");

    ASSERT_TRUE(Launch());
    EXPECT_TRUE(WaitStatus("Input: ALSA \"default\"", "44100", "512")) << Panes();
    // The device in Options > Adv. Settings, the rate and the FFT size in Options > Settings.
    ASSERT_TRUE(m_desktop.ChooseMenu({"Options", "Adv. Settings..."}, kMainTitle));
    auto dialog = m_desktop.WaitWindow("advanced settings");
    ASSERT_TRUE(dialog);
    m_desktop.Settle(500ms);
    const auto device = m_desktop.WaitControl("Default capture device (default)", dialog->title);
    ASSERT_TRUE(device);
    m_desktop.Click(device->CenterX(), device->CenterY());
    ASSERT_TRUE(m_desktop.ClickControl("Bench microphone (bench)"));
    m_desktop.Settle(300ms);
    ASSERT_TRUE(m_desktop.ClickControl("OK", dialog->title));
    ASSERT_TRUE(m_desktop.WaitWindowGone(dialog->title));
    EXPECT_TRUE(WaitStatus("Input: ALSA \"bench\"", "44100", "512")) << Panes();

    ASSERT_TRUE(m_desktop.ChooseMenu({"Options", "Settings..."}, kMainTitle));
    dialog = m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "settings"; });
    ASSERT_TRUE(dialog);
    m_desktop.Settle(500ms);
    const auto size = m_desktop.WaitControl("512", dialog->title);
    ASSERT_TRUE(size);
    m_desktop.Click(size->CenterX(), size->CenterY());
    ASSERT_TRUE(m_desktop.ClickControl("4096"));
    const auto rateLabel = m_desktop.WaitControl("Sample Rate", dialog->title);
    ASSERT_TRUE(rateLabel);
    m_desktop.Click(rateLabel->x + rateLabel->width + 40, rateLabel->CenterY());
    m_desktop.Key("ctrl+a");
    m_desktop.Type("48000");
    // The window function from the list beside the fourth (unlabelled) radio button: the open list
    // names every window it offers.
    const auto list = m_desktop.WaitControl("Hanning", dialog->title);
    ASSERT_TRUE(list);
    m_desktop.Click(list->x - 12, list->CenterY());
    m_desktop.Click(list->CenterX(), list->CenterY());
    EXPECT_EQ(OpenListEntries("Rife-Vincent 11"), kWindowListEntries);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-window-list.png")));
    ASSERT_TRUE(m_desktop.ClickControl("Blackman-Harris"));
    m_desktop.Settle(300ms);
    ASSERT_TRUE(m_desktop.ClickControl("OK", dialog->title));
    ASSERT_TRUE(m_desktop.WaitWindowGone(dialog->title));
    EXPECT_TRUE(WaitStatus("Input: ALSA \"bench\"", "48000", "4096")) << Panes();
    EXPECT_TRUE(WaitWindowPane("Blackm.-Harris")) << Panes();

    // A marker set through the plot's right-click menu.
    const auto plot = testsupport::WaitPlot(m_desktop);
    ASSERT_TRUE(plot);
    // Left of the middle: the readout and statistics windows lie over the plot's right half.
    const int markerX = plot->x + plot->width / 5;
    const int markerY = plot->y + plot->height / 4;
    m_desktop.Click(markerX, markerY, 3);
    ASSERT_TRUE(m_desktop.ClickControl("set marker"));
    m_desktop.Settle(1000ms);

    // File > Save As, the name typed into the file dialog.
    ASSERT_TRUE(SaveWorkspaceAs(workspace));
    EXPECT_EQ(m_desktop.Terminate(), 0);

    // The next start begins with a new workspace; File > 1 reopens the saved one.
    ASSERT_TRUE(Launch());
    EXPECT_TRUE(WaitStatus("Input: ALSA \"default\"", "44100", "512")) << Panes();
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "1 " + workspace.string()}, kMainTitle));
    EXPECT_TRUE(WaitStatus("Input: ALSA \"bench\"", "48000", "4096")) << Panes();
    // The window function shows at once, like the device, the rate and the FFT size.
    EXPECT_TRUE(WaitWindowPane("Blackm.-Harris")) << Panes();
    m_desktop.Settle(1500ms);
    const auto reopened = testsupport::WaitPlot(m_desktop);
    ASSERT_TRUE(reopened);
    const std::vector<unsigned> shown = m_desktop.Pixels(Area(*reopened));
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-reopened-workspace.png")));
    // The plot is drawn: its background, grid, axes' text and curve give it many colours.
    std::vector<unsigned> colours = shown;
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    EXPECT_GT(colours.size(), 4u) << "the reopened plot is one flat area";

    // The marker is there: "clear marker" at its place takes a line away near where it was set.
    m_desktop.Click(markerX, markerY, 3);
    ASSERT_TRUE(m_desktop.ClickControl("clear marker"));
    m_desktop.Settle(1500ms);
    const std::vector<unsigned> cleared = m_desktop.Pixels(Area(*reopened));
    ASSERT_EQ(cleared.size(), shown.size());
    int left = reopened->width;
    int right = -1;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i] != cleared[i])
        {
            const int x = reopened->x + static_cast<int>(i % static_cast<std::size_t>(reopened->width));
            left = std::min(left, x);
            right = std::max(right, x);
        }
    ASSERT_GE(right, 0) << "the reopened plot has no marker to clear";
    EXPECT_LE(std::abs(left - markerX), 80) << left << ".." << right;

    // Start measures with the workspace's settings.
    ASSERT_TRUE(m_desktop.ClickControl("Start"));
    EXPECT_TRUE(WaitStatus("Input: ALSA \"bench\"", "48000", "4096")) << Panes();
    EXPECT_TRUE(m_desktop.Running());
}

// A workspace saved while a 916 Hz tone was measured at 4096 points and reopened after the size was
// set to 1024 while measuring: before Start the readout names no peak of the 1024-point spectrum on
// the 4096-point scale (it read 229 Hz), the reopened plot is drawn, and Start measures the tone at
// 916 Hz again. Reopened once more while measuring at its own size, it shows no peak of that run
// either (it kept the tone's 916 Hz until Start).
TEST_F(MeasuringDesktopTest, AReopenedWorkspaceReadsNoPeakOfTheSpectrumBefore)
{
    constexpr double kToneHz = 916.0;
    constexpr int kRate = 44100;
    // Two minutes of the tone at half of full scale.
    ASSERT_TRUE(testsupport::CaptureSine(
        m_alsa, m_home,
        {.file = "tone.raw", .rate = kRate, .seconds = 120, .frequency = kToneHz, .keepPlayed = false}));
    m_alsa.Apply();
    const std::filesystem::path workspace = m_home.File("tone.wst");
    const std::string input = "Input: ALSA \"default\"";

    ASSERT_TRUE(Launch());
    EXPECT_TRUE(WaitStatus(input, "44100", "512")) << Panes();
    ASSERT_TRUE(ChooseFftSize("512", "4096"));
    EXPECT_TRUE(WaitStatus(input, "44100", "4096")) << Panes();
    ASSERT_TRUE(m_desktop.ClickControl("Start"));
    ASSERT_TRUE(WaitPeakFrequency(kToneHz, kRate / 4096.0)) << PeakFrequencyReading();

    ASSERT_TRUE(SaveWorkspaceAs(workspace));

    // The measurement goes on at 1024 points.
    ASSERT_TRUE(ChooseFftSize("4096", "1024"));
    EXPECT_TRUE(WaitStatus(input, "44100", "1024")) << Panes();
    ASSERT_TRUE(WaitPeakFrequency(kToneHz, kRate / 1024.0)) << PeakFrequencyReading();

    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "1 " + workspace.string()}, kMainTitle));
    EXPECT_TRUE(WaitStatus(input, "44100", "4096")) << Panes();
    // Nothing measured since the open: the peak reads no value.
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return PeakFrequencyReading() == "no value"; }))
        << "the reopened workspace reads a peak at " << PeakFrequencyReading();
    const auto plot = testsupport::WaitPlot(m_desktop);
    ASSERT_TRUE(plot);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-reopened-other-size.png")));
    std::vector<unsigned> colours = m_desktop.Pixels(Area(*plot));
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    EXPECT_GT(colours.size(), 4u) << "the reopened plot is one flat area";

    ASSERT_TRUE(m_desktop.ClickControl("Start"));
    EXPECT_TRUE(WaitPeakFrequency(kToneHz, kRate / 4096.0)) << PeakFrequencyReading();
    EXPECT_TRUE(WaitStatus(input, "44100", "4096")) << Panes();
    EXPECT_TRUE(m_desktop.Running());

    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "1 " + workspace.string()}, kMainTitle));
    EXPECT_TRUE(WaitStatus(input, "44100", "4096")) << Panes();
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return PeakFrequencyReading() == "no value"; }))
        << "the workspace reopened at its own size reads a peak at " << PeakFrequencyReading();
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-reopened-same-size.png")));
    ASSERT_TRUE(m_desktop.ClickControl("Start"));
    EXPECT_TRUE(WaitPeakFrequency(kToneHz, kRate / 4096.0)) << PeakFrequencyReading();
}

// A preset started while the statistics window is open: what it asks or tells lies above the
// statistics and takes the keyboard, and the preset's plots show their axes and grid behind it.
// Then German chosen in the Language dialog: the next workspace has the German main menu, and the
// statistics window's labels follow the language where the text table has them ("Time" in English,
// "Zeit" in German). The pictures are kept.
TEST_F(MeasuringDesktopTest, APresetsBoxLiesAboveTheStatisticsAndGermanShowsFromTheNextWorkspace)
{
    ASSERT_TRUE(Launch());
    const auto statistics = m_desktop.WaitWindow("Signal Statistics");
    ASSERT_TRUE(statistics);
    EXPECT_TRUE(m_desktop.WaitControl("Time", statistics->title))
        << "the English label of the measurement time";

    ASSERT_TRUE(m_desktop.ChooseMenu({"Easy Measurements", "LIVE Monitor"}, kMainTitle));
    const auto box = m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "Halvek"; });
    ASSERT_TRUE(box) << "the preset asks nothing";
    m_desktop.Settle(1000ms);
    // Behind the box the preset's two plots show their grid and axes (not a black area), drawn
    // while the box is up.
    // On a busy machine the box can come before the preset's windows have their size.
    std::vector<DesktopControl> plots;
    EXPECT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            plots = Plots();
            return plots.size() == 2u;
        }))
        << plots.size() << " plots";
    for (const DesktopControl& plot : plots)
    {
        std::vector<unsigned> shown;
        EXPECT_TRUE(DesktopSession::WaitUntil(
            [&]
            {
                shown = UncoveredPixels(plot);
                return Colours(shown) > 4;
            }))
            << "a plot behind the box is one flat area of " << Colours(shown) << " colours";
        EXPECT_GT(shown.size(), static_cast<std::size_t>(plot.width * plot.height / 10))
            << "the box and the tool windows hide the plot";
    }
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-preset-box.png")));
    const std::vector<DesktopWindow> stacking = m_desktop.Stacking();
    EXPECT_EQ(stacking.back().id, box->id)
        << "\"" << box->title << "\" lies under \"" << stacking.back().title << "\"";
    EXPECT_EQ(m_desktop.FocusWindow(), box->id);
    // The box, and whatever the preset asks after it, answered from the keyboard.
    for (int answered = 0; answered < 4; ++answered)
    {
        const auto open = m_desktop.WaitWindowWhere(
            [&](const DesktopWindow& w)
            {
                return w.transientFor != 0 && w.title.rfind("Signal Statisti", 0) != 0 &&
                       w.title.rfind("Measurement", 0) != 0;
            },
            std::chrono::milliseconds(3000));
        if (!open)
            break;
        m_desktop.Activate(open->id);
        m_desktop.Settle(300ms);
        m_desktop.Key(open->title == "Halvek" ? "Return" : "Escape");
        m_desktop.Settle(1000ms);
    }

    // German chosen in Options > Language... by clicks.
    ASSERT_NO_FATAL_FAILURE(testsupport::ChooseTessarinLanguage(m_desktop, kMainTitle, "Deutsch",
                                                                testsupport::kGermanLanguageNotice));
    // The menus change with the next workspace.
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "New"}, kMainTitle));
    const auto file = m_desktop.WaitControl("Datei", kMainTitle);
    ASSERT_TRUE(file) << "no German main menu";
    m_desktop.Settle(1000ms);
    m_desktop.Click(file->CenterX(), file->CenterY());
    m_desktop.Settle(1000ms);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-german-menu.png")));
    m_desktop.Key("Escape");
    const auto german = m_desktop.WaitWindow("Signal Statistik");
    ASSERT_TRUE(german);
    EXPECT_TRUE(m_desktop.WaitControl("Zeit", german->title)) << "the German label of the measurement time";
    EXPECT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            const std::vector<std::string> panes = StatusPanes();
            return !panes.empty() && panes[0].rfind("Eingang: ", 0) == 0;
        }))
        << "the status bar names the input in English: " << Panes();
    // The settings dialog's window functions keep their names in German.
    ASSERT_TRUE(m_desktop.ChooseMenu({"Options", "Einstellungen..."}, kMainTitle));
    const auto settings =
        m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "Einstellungen"; });
    ASSERT_TRUE(settings);
    m_desktop.Settle(500ms);
    const auto list = m_desktop.WaitControl("Hanning", settings->title);
    ASSERT_TRUE(list);
    m_desktop.Click(list->CenterX(), list->CenterY());
    EXPECT_EQ(OpenListEntries("Rife-Vincent 11"), kWindowListEntries);
    m_desktop.Key("Escape");
    m_desktop.Settle(300ms);
    m_desktop.Key("Escape");
    EXPECT_TRUE(m_desktop.WaitWindowGone(settings->title));

    // A message in German is the German text of the table: saving the impulse response of a window
    // that holds none.
    const std::string noImpulse = GetTextForLanguage(kNoImpulseText, LANGUAGE_GERMAN);
    ASSERT_EQ(noImpulse.rfind("Keine g\u00fcltige Impulsantwort vorhanden.\n", 0), 0u) << noImpulse;
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Impulsantwort", "Save .wav file"}, kMainTitle));
    const auto told = FindText("Keine g\u00fcltige Impulsantwort");
    ASSERT_TRUE(told.has_value()) << m_desktop.ProgramOutput();
    for (std::size_t line = 0, end = 0; line < noImpulse.size(); line = end + 1)
    {
        end = std::min(noImpulse.find('\n', line), noImpulse.size());
        EXPECT_NE(told->name.find(noImpulse.substr(line, end - line)), std::string::npos) << told->name;
    }
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-german-message.png")));
    ASSERT_TRUE(m_desktop.ClickControl("OK", told->window));
    EXPECT_TRUE(TextGone("Keine g\u00fcltige Impulsantwort"));
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

}  // namespace

namespace
{

// After a dialog or a box that a menu opened is closed (by Escape or Return), the status bar's
// first pane names the running input again at once, as at the start: the menu's prompts do not
// stay in it, nor an empty pane. In English, then in German.
TEST_F(MeasuringDesktopTest, TheStatusBarNamesTheInputAgainAfterADialogCloses)
{
    UseSilentInput();
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(WaitStatus("Input: ALSA \"default\"", "44100", "512")) << Panes();
    struct Step
    {
        std::vector<std::string> menu;
        const char* key;
    };
    const auto closeEach = [&](const std::vector<Step>& steps, const std::string& input)
    {
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.menu.back());
            ASSERT_TRUE(OpenAndCloseByKey(step.menu, step.key));
            EXPECT_TRUE(DesktopSession::WaitUntil(
                [&]
                {
                    const std::vector<std::string> panes = StatusPanes();
                    return !panes.empty() && panes[0] == input;
                },
                3s))
                << Panes();
        }
    };
    closeEach({{{"Help", "About Tessarin..."}, "Escape"},
               {{"Options", "Settings..."}, "Escape"},
               {{"Plug-Ins", "Impulse response", "Save .wav file"}, "Return"}},
              "Input: ALSA \"default\"");

    ASSERT_NO_FATAL_FAILURE(testsupport::ChooseTessarinLanguage(m_desktop, kMainTitle, "Deutsch",
                                                                testsupport::kGermanLanguageNotice));
    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "New"}, kMainTitle));
    ASSERT_TRUE(m_desktop.WaitControl("Datei", kMainTitle)) << "no German main menu";
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            const std::vector<std::string> panes = StatusPanes();
            return !panes.empty() && panes[0] == "Eingang: ALSA \"default\"";
        }))
        << Panes();
    closeEach({{{"Options", "Einstellungen..."}, "Escape"},
               {{"Plug-Ins", "Impulsantwort", "Save .wav file"}, "Return"}},
              "Eingang: ALSA \"default\"");
    const auto frame = m_desktop.WaitWindow(kMainTitle);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(m_desktop.Screenshot(
        Picture("desktop-status-after-dialogs.png"),
        DesktopWindow{0, "", frame->x, frame->y + frame->height - 60, frame->width, 60}));
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

}  // namespace

namespace
{

// A wizard's progress window shows its run to the end: the title bar's close does not take it away
// while the run goes on (nothing else would show that the wizard still measures and drives the
// generator); it goes when the run is done and its report is written.
TEST_F(MeasuringDesktopTest, AWizardsProgressWindowStaysUntilItsRunIsDone)
{
    UseSilentInput();
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.ChooseMenu({"Easy Measurements", "Reverberation assistant"}, kMainTitle));
    // Closed at the last step, which lasts to the end of the run (a new step would show the window
    // again).
    const auto progress = m_desktop.WaitWindow("Bands", 60s);
    ASSERT_TRUE(progress) << "the assistant shows no progress of its bands";
    const auto shown = [&]
    {
        for (const DesktopWindow& window : m_desktop.Windows())
            if (window.id == progress->id)
                return true;
        return false;
    };
    m_desktop.CloseByManager(progress->id);
    m_desktop.Settle(1000ms);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-wizard-progress-after-close.png")));
    // The silent input leaves the chain no headroom: the run ends by telling the user so, and it is
    // not done before the box is answered.
    ASSERT_TRUE(m_desktop.WaitWindow("Error", 180s)) << "the failed check is not told";
    EXPECT_TRUE(shown()) << "the progress window went before the run was done";
    ASSERT_TRUE(m_desktop.ClickControl("OK", "Error"));
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return !shown(); }, 60s)) << "the progress window stays";
    const std::filesystem::path page =
        m_home.Root() / "home" / ".local" / "share" / "Halvek" / "report" / "reportReverberation.htm";
    EXPECT_NE(testsupport::ReadBytes(page).find("</HTML>"), std::string::npos)
        << "the progress window went while the assistant still measured";
    EXPECT_TRUE(m_desktop.Running());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// Easy Measurements > Quick measurement report on an input that carries nothing (a cable pulled): the
// report runs to its end and opens its page, whose levels, distortions and harmonics read "--", the
// program's "no value", as its readouts do. It once printed "-inf" for each of them ("THD+N:
// -infdB", "-inf" in every level cell of the sweep tables).
TEST_F(MeasuringDesktopTest, TheQuickReportOfASilentInputPrintsNoInfiniteLevels)
{
    UseSilentInput();
    const std::filesystem::path opened = m_home.File("opened.txt");
    ASSERT_NO_FATAL_FAILURE(LaunchNotingOpened(opened));
    ASSERT_TRUE(m_desktop.ChooseMenu({"Easy Measurements", "Quick measurement report"}, kMainTitle));
    // The page is opened once the report is written to its end.
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return !testsupport::ReadBytes(opened).empty(); }, 300s))
        << "the report did not end\n"
        << m_desktop.ProgramOutput();
    const std::filesystem::path folder = m_home.Root() / "home" / ".local" / "share" / "Halvek" / "report";
    const std::string page = testsupport::ReadBytes(folder / "Sweep Report.htm");
    const std::string log = testsupport::ReadBytes(folder / "Sweep Report.log");
    ASSERT_NE(page.find("</HTML>"), std::string::npos) << page;
    for (const std::string* text : {&page, &log})
    {
        std::string lower = *text;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(lower.find("inf"), std::string::npos) << *text;
        EXPECT_EQ(lower.find("nan"), std::string::npos) << *text;
    }
    EXPECT_NE(log.find("RMS: --dB"), std::string::npos) << log;
    EXPECT_NE(log.find("Silence level --dB"), std::string::npos) << log;
    EXPECT_TRUE(m_desktop.Running());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// "X4" on a screen too small for four times the window: the window is as large as fits, keeps its
// proportions and shows all of itself, its "X4" button included (its largest font came out a
// little too wide for the screen and pushed the right-hand buttons off it).
TEST_F(MeasuringDesktopTest, FourTimesTheStatisticsOnASmallScreenShowsTheWholeWindow)
{
    constexpr int kScreenWidth = 1280;
    constexpr int kScreenHeight = 1024;
    ASSERT_TRUE(Launch());
    const auto statistics = m_desktop.WaitWindow("Signal Statistics");
    ASSERT_TRUE(statistics);
    ASSERT_GT(statistics->height, 0);
    const double aspect = static_cast<double>(statistics->width) / statistics->height;
    ASSERT_LT(statistics->width * 4, kScreenWidth * 2) << "the window is not small enough to test with";
    ASSERT_TRUE(m_desktop.ClickControl("X4", statistics->title));
    std::optional<DesktopWindow> zoomed;
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            for (const DesktopWindow& window : m_desktop.Windows())
                if (window.id == statistics->id && window.height > statistics->height * 2)
                    zoomed = window;
            return zoomed.has_value();
        }))
        << "X4 leaves the window at " << statistics->width << "x" << statistics->height;
    m_desktop.Settle(1000ms);
    for (const DesktopWindow& window : m_desktop.Windows())
        if (window.id == statistics->id)
            zoomed = window;
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-statistics-x4.png")));

    const DesktopWindow frame = m_desktop.Frame(*zoomed);
    EXPECT_GE(frame.x, 0);
    EXPECT_GE(frame.y, 0);
    EXPECT_LE(frame.x + frame.width, kScreenWidth) << "the window reaches past the screen's right edge";
    EXPECT_LE(frame.y + frame.height, kScreenHeight) << "the window reaches past the screen's bottom";
    // The proportions are those of the layout at the font the window takes: a large font's
    // characters are a little wider for their height than the small one's.
    EXPECT_NEAR(static_cast<double>(zoomed->width) / zoomed->height, aspect, aspect * 0.1)
        << zoomed->width << "x" << zoomed->height;
    // Every button shows whole inside the window.
    for (const char* name : {"->", "X1", "X2", "X4"})
    {
        const auto button = m_desktop.WaitControl(name, statistics->title);
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(zoomed->Contains(button->x, button->y) &&
                    zoomed->Contains(button->x + button->width - 1, button->y + button->height - 1))
            << name << " at " << button->x << "," << button->y << " " << button->width << "x"
            << button->height << " lies outside the window " << zoomed->x << "," << zoomed->y << " "
            << zoomed->width << "x" << zoomed->height;
    }
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// Load config while the input runs: a configuration saved at a larger FFT size than the one the
// input now runs at brings that size back (the input is reopened at it), as the status bar's own
// list does.
TEST_F(MeasuringDesktopTest, LoadConfigWhileMeasuringBringsBackALargerFftSize)
{
    UseSilentInput();
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(WaitStatus("Input: ALSA \"default\"", "44100", "512")) << Panes();
    ASSERT_TRUE(m_desktop.ClickControl("Start"));
    m_desktop.Settle(1000ms);
    ASSERT_TRUE(ChooseFftSize(512, 8192));
    ASSERT_TRUE(WaitStatus("Input: ALSA \"default\"", "44100", "8192")) << Panes();
    const std::filesystem::path saved = m_home.File("fft8192.ini");
    std::filesystem::create_directories(saved.parent_path());
    ASSERT_TRUE(ChooseConfigFile("Save config", saved));
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&] { return testsupport::ReadBytes(saved).find("FFT size=8192") != std::string::npos; }));

    ASSERT_TRUE(ChooseFftSize(8192, 1024));
    ASSERT_TRUE(WaitStatus("Input: ALSA \"default\"", "44100", "1024")) << Panes();
    ASSERT_TRUE(ChooseConfigFile("Load config", saved));
    EXPECT_TRUE(WaitStatus("Input: ALSA \"default\"", "44100", "8192")) << Panes();

    // A file that holds nothing but the FFT size does the same.
    ASSERT_TRUE(ChooseFftSize(8192, 256));
    ASSERT_TRUE(WaitStatus("Input: ALSA \"default\"", "44100", "256")) << Panes();
    const std::filesystem::path only = m_home.File("fft4096.ini");
    ASSERT_TRUE(testsupport::WriteBytes(only, "[Settings]\nFFT size=4096\n"));
    ASSERT_TRUE(ChooseConfigFile("Load config", only));
    EXPECT_TRUE(WaitStatus("Input: ALSA \"default\"", "44100", "4096")) << Panes();
    // The input measures on at that size.
    m_desktop.Settle(1500ms);
    EXPECT_TRUE(WaitStatus("Input: ALSA \"default\"", "44100", "4096")) << Panes();
    EXPECT_TRUE(m_desktop.Running());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// A calibration brought by File > Load config shows its levels as a quick calibration does: the
// 1 kHz tone at half of full scale (-9.03 dBFS) with the file's 108.66 dB reads 99.6 dB SPL, and
// the level axis spans 0.3 to 1.3 times the calibrator's 94 dB (28.2 to 122.2 dB), so that the
// reading lies on the plot (it stayed at -100..10 dB, the curve above its top). File > Save state
// writes the axis the window uses; a picture of the window is kept.
TEST_F(MeasuringDesktopTest, ACalibrationFromAConfigFileShowsTheReadingOnThePlot)
{
    constexpr const char* kReadout = "Measurement V:1 Ch#1";
    ASSERT_TRUE(testsupport::CaptureSine(
        m_alsa, m_home,
        {.file = "tone.raw", .rate = 44100, .seconds = 90, .frequency = 1000.0, .keepPlayed = false}));
    m_alsa.Apply();
    ASSERT_TRUE(Launch());
    const std::filesystem::path config = m_home.File("calibrated.ini");
    ASSERT_TRUE(testsupport::WriteBytes(
        config, "[Settings]\nCalibration=1\nCalibration offset=108.66034698486328\n"));
    ASSERT_TRUE(ChooseConfigFile("Load config", config));
    double peak = std::nan("");
    EXPECT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            std::sscanf(ReadoutValue(kReadout, "Peak", "Value").c_str(), "%lf", &peak);
            return std::abs(peak - 99.63) < 0.1;
        }))
        << ReadoutValue(kReadout, "Peak", "Value");

    ASSERT_TRUE(m_desktop.ChooseMenu({"File", "Save state"}, kMainTitle));
    const std::filesystem::path log = m_home.ConfigHome() / "Tessarin" / "Tessarin.log";
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return std::filesystem::exists(log); }));
    const auto logged = [&](const std::string& key)
    {
        const std::string text = testsupport::ReadBytes(log);
        const std::size_t at = text.find("\n" + key + "=");
        return at == std::string::npos ? std::nan("") : std::atof(text.c_str() + at + key.size() + 2);
    };
    EXPECT_NEAR(logged("Axis ymin"), 0.3 * 94.0, 1e-6);
    EXPECT_NEAR(logged("Axis ymax"), 1.3 * 94.0, 1e-6);
    EXPECT_GT(peak, logged("Axis ymin"));
    EXPECT_LT(peak, logged("Axis ymax"));
    if (const auto frame = m_desktop.WaitWindow(kMainTitle))
    {
        EXPECT_TRUE(m_desktop.Screenshot(Picture("calibration-from-config.png"), *frame));
    }
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// Load config with a main window rectangle that does not fit this desktop (an absurd one, or one
// saved on a larger desktop): the main window stays on the screen and its menu answers. A
// rectangle that fits is taken as it stands.
TEST_F(MeasuringDesktopTest, LoadConfigKeepsTheMainWindowOnTheDesktop)
{
    UseSilentInput();
    ASSERT_TRUE(Launch());
    const auto load = [&](const std::string& name, int left, int top, int right, int bottom)
    {
        const std::filesystem::path file = m_home.File(name);
        ASSERT_TRUE(testsupport::WriteBytes(
            file, "[Mainframe]\nleft=" + std::to_string(left) + "\ntop=" + std::to_string(top) +
                      "\nright=" + std::to_string(right) + "\nbottom=" + std::to_string(bottom) + "\n"));
        ASSERT_TRUE(ChooseConfigFile("Load config", file));
        m_desktop.Settle(1500ms);
    };
    ASSERT_NO_FATAL_FAILURE(load("absurd.ini", -99999, -99999, 99999, 99999));
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-load-config-absurd-frame.png")));
    ExpectMainWindowOnScreen("absurd rectangle");

    // Saved on a desktop wider than this one, right of where this one ends.
    ASSERT_NO_FATAL_FAILURE(load("wide.ini", 1600, 100, 2500, 800));
    ExpectMainWindowOnScreen("rectangle of a wider desktop");
    ExpectMainWindowSize(900, 700, "a window that fits the screen keeps its size");

    // A rectangle that fits is where the window goes.
    ASSERT_NO_FATAL_FAILURE(load("fits.ini", 120, 80, 1020, 780));
    ExpectMainWindowAt(120, 80, 900, 700);
    EXPECT_TRUE(m_desktop.Running());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// A workspace opened through File > Open... whose main window rectangle does not fit this desktop
// (a huge one, or one saved on a larger desktop beyond this one's edges): the main window comes
// onto the screen and its menu answers. A rectangle that fits is taken as it stands.
TEST_F(MeasuringDesktopTest, OpeningAWorkspaceKeepsTheMainWindowOnTheDesktop)
{
    UseSilentInput();
    ASSERT_TRUE(Launch());
    const std::filesystem::path saved = m_home.File("desk.wst");
    ASSERT_TRUE(SaveWorkspaceAs(saved));
    m_desktop.Settle(500ms);
    // The same workspace with the main window rectangle (left, top, right, bottom after the
    // signature) replaced.
    const auto open = [&](const std::string& name, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom)
    {
        std::string bytes = testsupport::ReadBytes(saved);
        ASSERT_GE(bytes.size(), 20u);
        const std::int32_t rect[4] = {left, top, right, bottom};
        for (int i = 0; i < 16; ++i)
            bytes[4 + i] = static_cast<char>((rect[i / 4] >> (8 * (i % 4))) & 0xff);
        const std::filesystem::path file = m_home.File(name);
        ASSERT_TRUE(testsupport::WriteBytes(file, bytes));
        ASSERT_TRUE(ChooseConfigFile("Open", file));
        ASSERT_TRUE(m_desktop.WaitWindow("Halvek - " + name)) << m_desktop.ProgramOutput();
        m_desktop.Settle(1500ms);
    };

    ASSERT_NO_FATAL_FAILURE(open("huge.wst", 0, 0, 32767, 32767));
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-open-workspace-huge-frame.png")));
    ExpectMainWindowOnScreen("32767 x 32767 rectangle");

    ASSERT_NO_FATAL_FAILURE(open("away.wst", 3000, 2000, 3900, 2700));
    ExpectMainWindowOnScreen("rectangle beyond the screen's edges");
    ExpectMainWindowSize(900, 700, "a window that fits the screen keeps its size");

    ASSERT_NO_FATAL_FAILURE(open("fits.wst", 120, 80, 1020, 780));
    ExpectMainWindowAt(120, 80, 900, 700);
    EXPECT_TRUE(m_desktop.Running());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// The green of the vectorscope's newest trace.
constexpr unsigned kVectorscopeTrace = 0x00FF00;

// The picture's pixels in the vectorscope's trace colour; -1 when the picture does not decode.
long VectorscopePixels(const std::filesystem::path& png)
{
    const std::vector<unsigned> pixels = testsupport::ReadPngPixels(png);
    return pixels.empty() ? -1
                          : static_cast<long>(std::count(pixels.begin(), pixels.end(), kVectorscopeTrace));
}

// The vectorscope switched on (Plug-Ins > Vectorscope..., "activate Vectorscope") draws the sine of
// the input over the spectrum. An impulse response loaded through Plug-Ins > Impulse response > load
// file then shows as its curve, and the impulse analysis report's pictures show the response, its
// decay and its reverberation times (before, every impulse plot and every picture of the report
// held the vectorscope's trace of the live input instead).
TEST_F(MeasuringDesktopTest, WithTheVectorscopeOnTheImpulsePlotsAndTheirReportShowTheResponse)
{
    if (!testsupport::AlsaTestConfig::Available())
        GTEST_SKIP() << "no ALSA configuration on this machine";
    ASSERT_TRUE(testsupport::CaptureSine(m_alsa, m_home, {.seconds = 120}));
    m_alsa.Apply();
    // The report is opened at its end by the shell's "open", here a program that notes the file.
    const std::filesystem::path opened = m_home.File("opened.txt");
    ASSERT_NO_FATAL_FAILURE(LaunchNotingOpened(opened));
    const auto plot = testsupport::WaitPlot(m_desktop);
    ASSERT_TRUE(plot);
    const auto traced = [&]
    {
        const std::vector<unsigned> pixels = UncoveredPixels(*plot);
        return std::count(pixels.begin(), pixels.end(), kVectorscopeTrace);
    };

    // The readout and the statistics window lie over the plot at start: closed by their title bars.
    for (const char* title : {"Measurement V:1 ", "Signal Statistics"})
    {
        const auto window = m_desktop.WaitWindow(title);
        ASSERT_TRUE(window) << title;
        m_desktop.CloseByManager(window->id);
        ASSERT_TRUE(m_desktop.WaitWindowGone(title)) << title;
    }
    ASSERT_TRUE(m_desktop.ClickControl("Start", kMainTitle));
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Vectorscope..."}, kMainTitle));
    ASSERT_TRUE(m_desktop.WaitWindow("Vectorscope settings"));
    ASSERT_TRUE(m_desktop.ClickControl("activate Vectorscope", "Vectorscope settings"));
    ASSERT_TRUE(m_desktop.ClickControl("lines", "Vectorscope settings"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", "Vectorscope settings"));
    // Both channels alike: the trace is the diagonal.
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return traced() > 100; })) << traced();

    const std::filesystem::path file = m_home.File("room.wav");
    ASSERT_TRUE(WriteRoomResponse(file));
    ASSERT_NO_FATAL_FAILURE(LoadImpulseFile(file, "44100 samples loaded"));
    // The impulse plot that loading shows, then the energy decay: the response's curve, and no trace
    // of the input over it.
    for (const char* shown : {"", "Plot energy decay"})
    {
        if (*shown != '\0')
        {
            ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Impulse response", shown}, kMainTitle));
        }
        m_desktop.Settle(1000ms);
        EXPECT_TRUE(DesktopSession::WaitUntil([&] { return traced() == 0; }))
            << "plot \"" << shown << "\": " << traced() << " pixels of the vectorscope's trace";
        EXPECT_GT(Colours(UncoveredPixels(*plot)), 3u) << shown;
    }
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-impulse-with-vectorscope-on.png")));

    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Impulse response", "Report"}, kMainTitle));
    const auto folder = m_desktop.WaitWindow("Folder to store the report");
    ASSERT_TRUE(folder) << m_desktop.ProgramOutput();
    m_desktop.Settle(500ms);
    ASSERT_TRUE(m_desktop.ClickControl("OK", folder->title));
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return std::filesystem::exists(opened); }, 180s))
        << "the report did not end\n"
        << m_desktop.ProgramOutput();
    const std::string page = testsupport::ReadBytes(opened);
    const std::filesystem::path report = page.substr(0, page.find('\n'));
    ASSERT_EQ(report.filename(), "Impulse analysis report.htm") << page;
    for (const char* picture : {"Impulse.png", "FreqResponse.png", "Schroeder.png", "reverb.png"})
        EXPECT_EQ(VectorscopePixels(report.parent_path() / picture), 0) << picture;
    // The vectorscope is still on: back in the spectrum, it draws the input again.
    ASSERT_TRUE(m_desktop.ClickControl("FFT analyzer", kMainTitle));
    EXPECT_TRUE(DesktopSession::WaitUntil([&] { return traced() > 100; })) << traced();
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

}  // namespace
