// The generator panels' piano as a person plays it: Tessarin started on a desktop of its own, a
// panel opened from the ASIO menu, its View > Piano chosen by clicks through the X server and a
// key pressed with the mouse. The frequency slider's window (its title carries the generator's
// frequency) shows what the key set; the piano, shown again, lights the key of that frequency.
#include "tests/app/TessarinDesktopFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;

class GeneratorPianoDesktopTest : public testsupport::TessarinDesktopFixture,
                                  public ::testing::WithParamInterface<const char*>
{
protected:
    // A capture device of its own (a second of silence, then the null device's), so that the
    // program starts on it without a word about the simulated input.
    void SetUp() override
    {
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "no ALSA configuration on this machine";
        const std::filesystem::path input = m_home.File("input.raw");
        std::filesystem::create_directories(input.parent_path());
        std::ofstream(input, std::ios::binary) << std::string(48000 * 4, '\0');
        m_alsa.AddFileDevice("!default", input, m_home.File("played.raw"));
        TessarinDesktopFixture::SetUp();
    }

    // Opens the panel's window from the main window's ASIO menu.
    std::optional<DesktopWindow> OpenPanel(const std::string& title)
    {
        EXPECT_TRUE(m_desktop.ChooseMenu({"ASIO", title}, "Halvek")) << title;
        return m_desktop.WaitWindow(title, 20s);
    }

    // Chooses View > <item> in the panel's own menu bar and waits for the window it opens.
    std::optional<DesktopWindow> OpenTool(const std::string& panel, const std::string& item,
                                          const std::string& title)
    {
        EXPECT_TRUE(m_desktop.ChooseMenu({"View", item}, panel)) << item;
        return m_desktop.WaitWindow(title, 20s);
    }
};

// The keyboard of a panel's piano spans five octaves from the C of 65.4 Hz: 35 white keys side by
// side over the whole window, the black keys over their upper 61 %. The lower part of the sixth
// white key is A, 110 Hz.
constexpr int kWhiteKeys = 35;
constexpr int kKeyA = 5;

int WhiteKeyCentre(const DesktopWindow& piano, int whiteKey)
{
    return piano.x + (2 * whiteKey + 1) * piano.width / (2 * kWhiteKeys);
}

int BelowTheBlackKeys(const DesktopWindow& piano)
{
    return piano.y + piano.height * 17 / 20;
}

TEST_P(GeneratorPianoDesktopTest, ViewPianoSetsThePressedKeysFrequencyAndLightsItsKey)
{
    const std::string panelTitle = GetParam();
    ASSERT_TRUE(Launch());
    const auto panel = OpenPanel(panelTitle);
    ASSERT_TRUE(panel) << panelTitle << " does not open";
    ASSERT_TRUE(m_desktop.WaitControl("View", panelTitle)) << "the panel has no menu bar";
    m_desktop.Settle(500ms);

    const auto slider = OpenTool(panelTitle, "Frequency slider", "Frequency ");
    ASSERT_TRUE(slider) << "no frequency slider";
    EXPECT_EQ(slider->title.find("110.000Hz"), std::string::npos) << slider->title;
    auto piano = OpenTool(panelTitle, "Piano", "Piano");
    ASSERT_TRUE(piano) << "View > Piano opens no piano";
    m_desktop.Activate(piano->id);
    m_desktop.Settle(500ms);
    piano = m_desktop.WaitWindow("Piano");
    ASSERT_TRUE(piano);

    // The press sets the frequency and starts the generator; the release mutes it again. A key
    // press also hands the frequency to the generator program, which may open its own window.
    m_desktop.Click(WhiteKeyCentre(*piano, kKeyA), BelowTheBlackKeys(*piano));
    EXPECT_TRUE(m_desktop.WaitWindow("Frequency 110.000Hz", 20s))
        << "the pressed key's frequency does not reach the generator";

    // Shown again, the piano lights the key of the generator's frequency (red) and no other. The
    // generator program's window may lie over the panel: the panel comes to the front first.
    m_desktop.Activate(panel->id);
    m_desktop.Settle(500ms);
    ASSERT_TRUE(m_desktop.ChooseMenu({"View", "Piano"}, panelTitle));
    piano = m_desktop.WaitWindow("Piano");
    ASSERT_TRUE(piano);
    m_desktop.Activate(piano->id);
    constexpr unsigned kRed = 0xFF0000;
    const int y = BelowTheBlackKeys(*piano);
    EXPECT_TRUE(DesktopSession::WaitUntil(
        [&] { return m_desktop.Pixel(WhiteKeyCentre(*piano, kKeyA), y) == kRed; }, 10s))
        << "the key A is not lit: " << std::hex << m_desktop.Pixel(WhiteKeyCentre(*piano, kKeyA), y);
    for (const int other : {kKeyA - 1, kKeyA + 1, kKeyA + 7})
        EXPECT_NE(m_desktop.Pixel(WhiteKeyCentre(*piano, other), y), kRed) << "white key " << other;
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

INSTANTIATE_TEST_SUITE_P(EachPanel, GeneratorPianoDesktopTest,
                         ::testing::Values("ASIO Generator #1", "Test signal"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? std::string("AsioGenerator1")
                                                    : std::string("TestSignal");
                         });

// Tessarin started from a folder without the generator program: the key press cannot start it and
// says so in a box. The release that came while the box was up still lets the key go up: once the
// box is answered the key is not lit.
TEST_F(GeneratorPianoDesktopTest, AKeyGoesUpAfterTheBoxThatTheGeneratorProgramCannotStart)
{
    const std::filesystem::path alone = m_home.File("alone") / "Tessarin";
    std::filesystem::create_directories(alone.parent_path());
    std::error_code error;
    std::filesystem::create_hard_link(TESSARIN_BINARY, alone, error);
    if (error)
        GTEST_SKIP() << "no link to the program beside the build: " << error.message();
    ASSERT_TRUE(m_desktop.Launch(alone));
    ASSERT_TRUE(m_desktop.WaitWindow("Halvek - ", DesktopSession::kStartWait)) << m_desktop.ProgramOutput();
    ASSERT_TRUE(m_desktop.WaitControl("File").has_value());
    m_desktop.Settle(1500ms);
    // The first panel is the one the generator program follows.
    const std::string panelTitle = "ASIO Generator #1";
    const auto panel = OpenPanel(panelTitle);
    ASSERT_TRUE(panel);
    m_desktop.Settle(500ms);
    auto piano = OpenTool(panelTitle, "Piano", "Piano");
    ASSERT_TRUE(piano);
    m_desktop.Activate(piano->id);
    piano = m_desktop.WaitWindow("Piano");
    ASSERT_TRUE(piano);
    const int x = WhiteKeyCentre(*piano, kKeyA);
    const int y = BelowTheBlackKeys(*piano);
    constexpr unsigned kRed = 0xFF0000;

    m_desktop.Click(x, y);
    // The box of the press, and any that the release raises in its turn, answered with Return.
    int answered = 0;
    for (auto box =
             m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "Halvek"; }, 30s);
         box && answered < 3;
         box = m_desktop.WaitWindowWhere([](const DesktopWindow& w) { return w.title == "Halvek"; }, 3s))
    {
        ASSERT_TRUE(m_desktop.WaitFocus(*box));
        m_desktop.Key("Return");
        ASSERT_TRUE(DesktopSession::WaitUntil(
            [&]
            {
                for (const DesktopWindow& window : m_desktop.Windows())
                    if (window.id == box->id)
                        return false;
                return true;
            }))
            << "Return does not answer the box";
        ++answered;
    }
    ASSERT_GE(answered, 1) << "the failed start is not told";
    m_desktop.Settle(500ms);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("desktop-piano-after-box.png")));
    EXPECT_NE(m_desktop.Pixel(x, y), kRed) << "the key stays down after the box";
    EXPECT_EQ(m_desktop.Terminate(std::chrono::milliseconds(30000)), 0);
}

}  // namespace
