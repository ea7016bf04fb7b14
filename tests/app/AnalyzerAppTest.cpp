/*
 * Checks what the application object does with its settings files, its help lookup and its message
 * boxes. The settings are read while CAnalyzerApp is constructed, so those tests write the files
 * first, then build the app and look at its fields, its trace and the calls a recording mixer
 * received. The message box tests put a responder in place of the person: it notes the request, or
 * the engine's state at that moment, and its answer travels back through the call that raised the
 * box.
 */
#include "app/AnalyzerApp.h"
#include "app/UiEngineNotifications.h"
#include "engine/InputMixer.h"
#include "engine/SoundIn.h"
#include "platform/Places.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/support/TempHome.h"
#include "tests/support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Stands in for the mixer and writes each call down as text with its argument, so one comparison
// of the list checks the values, the order and the absence of further calls.
class RecordingMixer : public CInputMixerBase
{
public:
    void Unmute() override { m_calls.push_back("Unmute"); }
    void SetVolume(int level) override { m_calls.push_back("SetVolume " + std::to_string(level)); }
    void SetAgc(int on) override { m_calls.push_back("SetAgc " + std::to_string(on)); }
    void SetMute(int on) override { m_calls.push_back("SetMute " + std::to_string(on)); }
    void MuteMonitor() override { m_calls.push_back("MuteMonitor"); }
    std::vector<std::string> m_calls;
};

// The two "default.cal" files: the program's (next to this test program) and the user's.
class AnalyzerAppSettingsTest : public testsupport::TempHomeTest
{
protected:
    // The program's file lies beside the test program and not under m_home, so one left behind
    // would be read by the next test that builds an app.
    void TearDown() override
    {
        // With an error code, remove does not throw; a test that never wrote the file ends here
        // normally.
        std::error_code error;
        std::filesystem::remove(ProgramFile(), error);
    }
    static std::filesystem::path ProgramFile() { return platform::ProgramFolder() / "default.cal"; }
    std::filesystem::path UserFile() const
    {
        return m_home.Root() / "home" / "Documents" / "Messungen" / "Config" / "default.cal";
    }
    void WriteUserFile(const std::string& text) const
    {
        // A stream creates no folders, so they must exist before it opens the file. The unnamed
        // stream closes at the end of its statement, which puts the text on disk before an app is
        // built.
        std::filesystem::create_directories(UserFile().parent_path());
        std::ofstream(UserFile()) << text;
    }
};

TEST_F(AnalyzerAppSettingsTest, WithoutSettingsFilesEverythingKeepsItsDefault)
{
    // The defaults show only with both files absent, so a program file left by an interrupted run
    // goes first.
    std::error_code error;
    std::filesystem::remove(ProgramFile(), error);
    RecordingMixer mixer;
    const CAnalyzerApp app(&mixer);
    // A mixer is passed in, yet without settings it must not be touched at all.
    EXPECT_TRUE(mixer.m_calls.empty());
    EXPECT_EQ(app.m_nGuiMode, 0);
    EXPECT_EQ(app.m_dLoggerInterval, -1.0);
    EXPECT_EQ(app.m_MixerSettings.m_strDeviceName, "USB Au");
    EXPECT_EQ(app.m_MixerSettings.m_dMicVolume, -1.0);
    EXPECT_EQ(app.m_PresetsPanelPos, (std::array<int, 2>{-1, -1}));
    for (const auto& position : app.m_ViewPos)
        EXPECT_EQ(position, (std::array<int, 2>{-1, -1}));
}

TEST_F(AnalyzerAppSettingsTest, MixerCallsFollowTheValuesRead)
{
    struct Case
    {
        const char* mixer;
        std::vector<std::string> calls;
        double storedVolume;
    };
    // The lists also fix the order: volume, AGC, unmute, monitor.
    const Case cases[] = {
        {"Mic Volume=70\nMic AGC=1\n", {"SetVolume 70", "SetAgc 1", "Unmute", "MuteMonitor"}, 70.0},
        // -1 means "not set": no volume call, but -1 is stored.
        {"Mic Volume=-1\nMic AGC=0\n", {"SetAgc 0", "Unmute", "MuteMonitor"}, -1.0},
        // An AGC of -1 leaves out all three of AGC, unmute and monitor.
        {"Mic Volume=10\nMic AGC=-1\n", {"SetVolume 10"}, 10.0},
    };
    for (const Case& c : cases)
    {
        // Opening the file anew empties it, so no key of the previous case carries over.
        WriteUserFile(std::string("[Mixer]\nDevice ID=3\nDevice Name=Scarlett\n") + c.mixer);
        // A new mixer for each case starts with an empty call list.
        RecordingMixer mixer;
        const CAnalyzerApp app(&mixer);
        EXPECT_EQ(mixer.m_calls, c.calls) << c.mixer;
        EXPECT_EQ(mixer.m_nDeviceId, 3);
        EXPECT_EQ(mixer.m_strDeviceName, "Scarlett");
        EXPECT_EQ(app.m_MixerSettings.m_dMicVolume, c.storedVolume);
        EXPECT_EQ(app.m_MixerSettings.m_strDeviceName, "Scarlett");
    }
}

TEST_F(AnalyzerAppSettingsTest, UserFileOverridesProgramFileKeyByKey)
{
    // Both files hold [TA Laerm]: left is 5 here and 50 in the user's file, top is 6 only here, so
    // the position must come out as {50, 6}. A merge by whole sections would lose the 6.
    std::ofstream(ProgramFile()) << "[GUI]\nMode=1\n[TA Laerm]\nleft=5\ntop=6\nAutolog Intervall=2.5\n"
                                    "Autolog File Name=prog.log\n[Measurement View 10]\nleft=100\ntop=110\n"
                                    "[Measurement View 11]\nleft=7\ntop=7\n";
    WriteUserFile(
        "[TA Laerm]\nleft=50\n[Presets Main]\nleft=20\ntop=30\n[Measurement View 1]\nleft=1\ntop=2\n");
    const CAnalyzerApp app;
    EXPECT_EQ(app.m_nGuiMode, 1);                                  // only in the program's file
    EXPECT_EQ(app.m_NoiseReportPos, (std::array<int, 2>{50, 6}));  // left overridden, top kept
    EXPECT_EQ(app.m_dLoggerInterval, 2.5);
    // The logger file name has no "value so far" default: the user's file without it empties it.
    EXPECT_EQ(app.m_strLoggerFileName, "");
    EXPECT_EQ(app.m_PresetsPanelPos, (std::array<int, 2>{20, 30}));
    EXPECT_EQ(app.m_ViewPos[0], (std::array<int, 2>{1, 2}));
    // Sections count from 1 and the array from 0: [Measurement View 10] fills element 9.
    EXPECT_EQ(app.m_ViewPos[9], (std::array<int, 2>{100, 110}));
    // Only the sections 1 to 10 are read.
    EXPECT_EQ(app.m_ViewPos[10], (std::array<int, 2>{-1, -1}));
    const std::vector<std::string>& trace = app.GetTrace();
    // The program's file is traced before the user's, the order in which the later one overrides.
    // The first entry is only counted.
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[1], "settings file " + ProgramFile().string());
    EXPECT_EQ(trace[2], "settings file " + UserFile().string());
}

TEST_F(AnalyzerAppSettingsTest, DamagedSettingsFileIsReadWithoutHarm)
{
    std::string garbage = "[Mixer]\nMic Volume=abc\nDevice Name=";
    garbage += std::string(5000, 'x');
    garbage += "\n\xff\xfe\x00\x01[GUI\nMode=\n[Measurement View 1]\nleft=99999999999999999999\n";
    WriteUserFile(garbage);
    RecordingMixer mixer;
    const CAnalyzerApp app(&mixer);
    // The name written has 5000 characters; at most 1024 may be kept.
    EXPECT_LE(app.m_MixerSettings.m_strDeviceName.size(), 1024u);
    EXPECT_EQ(app.m_nGuiMode, 0);
}

}  // namespace

namespace
{

TEST(AnalyzerAppHelp, FileNameAndTopics)
{
    // Only "de" itself selects the German file; "deu" merely begins with it and gets the general
    // one.
    EXPECT_EQ(CAnalyzerApp::GetHelpFileName("de"), "Tessarin_de.chm");
    EXPECT_EQ(CAnalyzerApp::GetHelpFileName("en"), "Tessarin.chm");
    EXPECT_EQ(CAnalyzerApp::GetHelpFileName("deu"), "Tessarin.chm");
    // 0x30000 + 57600 is 254208; its low 16 bits are 57600 again, hence topic 1.
    struct Case
    {
        unsigned long context;
        int topic;
    };
    // The low 16 bits decide; unlisted contexts open the start page (0).
    for (const Case c :
         {Case{57600, 1}, Case{57601, 2}, Case{57603, 3}, Case{57635, 4}, Case{57634, 5}, Case{57637, 6},
          Case{57607, 7}, Case{57664, 8}, Case{57609, 9}, Case{100, 100}, Case{14, 101}, Case{103, 103},
          Case{0x30000 + 57600, 1}, Case{57602, 0}, Case{15, 0}})
        EXPECT_EQ(CAnalyzerApp::GetHelpTopic(c.context), c.topic) << c.context;
}

class AnalyzerAppMessageBoxTest : public testsupport::TempHomeTest
{
};

TEST_F(AnalyzerAppMessageBoxTest, CaptionAndExclamationIconRule)
{
    if (!testsupport::WxStarted())
        GTEST_SKIP() << "no display";
    ::unsetenv("TESSARIN_TEST_ANSWERS");
    CAnalyzerApp app;
    // Declared before the responder that refers to it, so it outlives the responder.
    platform::ui::MessageBoxRequest seen;
    platform::ui::ScopedMessageBoxResponder responder(
        [&](const platform::ui::MessageBoxRequest& request)
        {
            seen = request;
            return wxID_YES;
        });
    struct Case
    {
        long style;
        long expected;
    };
    const Case cases[] = {
        {wxOK, wxOK | wxICON_EXCLAMATION},
        {wxOK | wxCANCEL, wxOK | wxCANCEL | wxICON_EXCLAMATION},
        {wxYES_NO, wxYES_NO | wxICON_EXCLAMATION},
        {wxYES_NO | wxCANCEL, wxYES_NO | wxCANCEL | wxICON_EXCLAMATION},
        // A box that names its icon keeps it.
        {wxYES_NO | wxICON_QUESTION | wxNO_DEFAULT, wxYES_NO | wxICON_QUESTION | wxNO_DEFAULT},
        {wxOK | wxICON_INFORMATION, wxOK | wxICON_INFORMATION},
    };
    for (const Case& c : cases)
    {
        // The answer is Yes even for boxes that offer only OK, which shows that DoMessageBox hands
        // the responder's result back unchanged.
        EXPECT_EQ(app.DoMessageBox("text", c.style), wxID_YES);
        EXPECT_EQ(seen.style, c.expected) << c.style;
        EXPECT_EQ(seen.caption, "Halvek");
        EXPECT_EQ(seen.text, "text");
    }
}

// A box raised while the measurement windows are held (a preset building its workspace, new
// settings taking effect) lets them draw while it is up, and leaves them as it found them; the
// engine's messages and the program's own boxes alike.
TEST_F(AnalyzerAppMessageBoxTest, TheWindowsDrawWhileABoxIsUpAndAreHeldAgainAfterwards)
{
    if (!testsupport::WxStarted())
        GTEST_SKIP() << "no display";
    ::unsetenv("TESSARIN_TEST_ANSWERS");
    CAnalyzerApp app;
    CSoundIn engine;
    app.m_pEngine = &engine;
    // -1 is neither state of the flag, so a box that never reaches the responder fails the check.
    int drawing = -1;
    platform::ui::ScopedMessageBoxResponder responder(
        [&](const platform::ui::MessageBoxRequest&)
        {
            // Read inside the responder, the one moment at which the box counts as up.
            drawing = engine.m_bProcessingEnabled.load();
            return wxID_OK;
        });
    CUiEngineNotifications notifications;
    const std::vector<std::pair<const char*, std::function<void()>>> boxes = {
        {"the program's box", [&] { app.DoMessageBox("text", wxOK); }},
        {"the engine's message", [&] { notifications.ShowMessage("text"); }},
    };
    // The number is the flag's value before the box: 0 means the windows are held, 1 that they
    // draw. Starting from 1 catches code that always leaves the flag at 0 afterwards.
    for (const auto& [name, raise] : boxes)
        for (const int held : {0, 1})
        {
            engine.m_bProcessingEnabled.store(held);
            drawing = -1;
            raise();
            EXPECT_EQ(drawing, 1) << name << ", held " << held;
            EXPECT_EQ(engine.m_bProcessingEnabled.load(), held) << name;
        }
    // The engine is declared after the app and so destroyed before it; without this the app would
    // end with a pointer to a dead engine.
    app.m_pEngine = nullptr;
}

}  // namespace
