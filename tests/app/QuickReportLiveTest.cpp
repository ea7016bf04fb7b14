// The quick measurement report measuring a device under test of known response: a gain of -6 dB
// with background noise 80 dB below full scale. The report runs from the menu and from another
// program's remote command over the window's socket; each run writes its file set, the page
// renders in a browser, the sweep tables follow the device, and the engine's calibration and
// trigger level are the user's again afterwards.
#include "applications/LoggerReportCommands.h"
#include "applications/MeasurementWizardStarters.h"
#include "applications/QuickReportRun.h"
#include "applications/WizardRun.h"
#include "applications/ui/SndViewMeasurementHost.h"
#include "applications/ui/TrackingSweepCommands.h"
#include "common/ShellHelpers.h"
#include "platform/Spawn.h"
#include "tests/app/SweepStationFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ReportPages.h"
#include "texts/TextTable.h"
#include "view/SndView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr double kDeviceGain = 0.5;
constexpr double kNoiseRms = 1e-4;
// The user's settings the report must give back.
constexpr float kUserCalibrationOffset = 7.5f;
constexpr double kUserTriggerLevel = 0.02;

// The rows of the page's table that follows `heading`, each as its cells.
std::vector<std::vector<std::string>> TableAfter(const std::string& page, const std::string& heading)
{
    std::vector<std::vector<std::string>> rows;
    const std::size_t at = page.find(heading);
    if (at == std::string::npos)
        return rows;
    const std::size_t begin = page.find("<TABLE", at);
    const std::size_t end = page.find("</TABLE>", begin);
    if (begin == std::string::npos || end == std::string::npos)
        return rows;
    const std::string table = page.substr(begin, end - begin);
    const std::regex row(R"re(<TR>([\s\S]*?)</TR>)re");
    const std::regex cell(R"re(<TD>\s*([^<]*?)\s*</TD>)re");
    for (auto r = std::sregex_iterator(table.begin(), table.end(), row); r != std::sregex_iterator(); ++r)
    {
        const std::string text = (*r)[1].str();
        std::vector<std::string> cells;
        for (auto c = std::sregex_iterator(text.begin(), text.end(), cell); c != std::sregex_iterator(); ++c)
            cells.push_back((*c)[1].str());
        rows.push_back(cells);
    }
    return rows;
}

// The number after `key` in the text (NaN when it is missing).
double Figure(const std::string& text, const std::string& key)
{
    const std::size_t at = text.find(key);
    if (at == std::string::npos)
        return std::nan("");
    return std::strtod(text.c_str() + at + key.size(), nullptr);
}

class QuickReportLiveTest : public testsupport::SweepStationFixture
{
protected:
    void SetUp() override
    {
        SweepStationFixture::SetUp();
        if (IsSkipped())
            return;
        TrackingSweepSettings& sweep = GetTrackingSweepSettings();
        sweep.m_nSteps = 4;
        sweep.m_nFlags = 1;
        sweep.m_dStartFrequency = 200.0;
        sweep.m_dStopFrequency = 8000.0;
        sweep.m_dSweepLevel = -10.0;
        sweep.m_dTimePerStep = 400.0;
        sweep.m_dFrequency = 1000.0;
        sweep.m_dStartLevel = -30.0;
        sweep.m_dStopLevel = 0.0;
        InstallTrackingSweeps();
        InstallQuickReport();
        // The page the menu's report opens is noted instead of shown.
        m_opened = m_home.Root() / "opened.txt";
        const fs::path opener = m_home.Root() / "open-page";
        std::ofstream(opener) << "#!/bin/sh\necho \"$1\" >> \"" << m_opened.string() << "\"\n";
        fs::permissions(opener, fs::perms::owner_all);
        g_strOpenProgram = opener.string();
        m_dut->SetInput(
            0, testsupport::FromOutput(0),
            testsupport::Chain({testsupport::GainStage(kDeviceGain), testsupport::NoiseStage(kNoiseRms, 5)}));
    }
    void TearDown() override
    {
        CSndView::SetQuickReportStarter(nullptr);
        CSndView::SetSweepStarter(nullptr);
        g_strOpenProgram.clear();
        SweepStationFixture::TearDown();
    }

    CSndView* StartBench()
    {
        CSndView* view = StartStation(1);
        if (!view)
            return nullptr;
        // The user's calibration and trigger level.
        m_engine.m_bCalibration = 1;
        m_engine.m_fCalibrationOffset = kUserCalibrationOffset;
        m_engine.m_dCalibrationGain = std::pow(10.0, kUserCalibrationOffset / 20.0);
        CSoundIn::TriggerSettings trigger = m_engine.GetTriggerSettings();
        trigger.level = kUserTriggerLevel;
        m_engine.SetTriggerSettings(trigger);
        return view;
    }

    static fs::path Folder() { return fs::path(GetUserDataFolder()) / kQuickReportFolder; }

    // Waits for the report of the window to end, noting meanwhile what the generator plays.
    bool WaitForReport(CSndView& view)
    {
        m_loudestNoise = m_loudestMls = m_lastSine = 0.0;
        const auto note = [&]
        {
            const CGenerator& generator = *m_engine.GetGenerator(0);
            const double gain = generator.GetOutputGain();
            const int mode = generator.m_settings.m_mode;
            if (mode == kGenModeWhiteNoise)
                m_loudestNoise = std::max(m_loudestNoise, gain);
            else if (mode == kGenModeMls)
                m_loudestMls = std::max(m_loudestMls, gain);
            else if (mode == kGenModeSine && gain > 0.0)
                m_lastSine = gain;
        };
        if (!PumpUntil([&] { return IsReportRunning(view); }, 5000))
            return false;
        const bool ended = PumpUntil(
            [&]
            {
                note();
                return !IsReportRunning(view);
            },
            300000);
        Pump(500);
        return ended;
    }

    // The report's files, the page and what it says, checked against the device.
    void ExpectReport(const std::string& name);
    // The page as Chromium renders it, as a picture in the tests' output folder.
    void ExpectRenders(const std::string& picture);

    void ExpectUserSettingsBack()
    {
        EXPECT_EQ(m_engine.m_bCalibration, 1);
        EXPECT_EQ(m_engine.m_fCalibrationOffset, kUserCalibrationOffset);
        EXPECT_NEAR(m_engine.m_dCalibrationGain, std::pow(10.0, kUserCalibrationOffset / 20.0), 1e-9);
        EXPECT_EQ(m_engine.GetTriggerSettings().level, kUserTriggerLevel);
    }

    fs::path m_opened;
    // The generator's output gain (its level through its switches, 0 when silent) while the report
    // ran: the loudest in white noise and in MLS, and the last sine that sounded.
    double m_loudestNoise = 0.0;
    double m_loudestMls = 0.0;
    double m_lastSine = 0.0;
};

void QuickReportLiveTest::ExpectReport(const std::string& name)
{
    const fs::path folder = Folder();
    const fs::path page = folder / (std::string(kQuickReportName) + ".htm");
    const std::string text = testsupport::ReadBytes(page);
    const std::string log = testsupport::ReadBytes(folder / (std::string(kQuickReportName) + ".log"));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(log.find("Error:"), std::string::npos) << log;
    testsupport::ExpectWellFormedPage(page);
    // The fixed pictures, and the sweeps' pictures under their numbered names: six plots of each
    // sweep, the harmonics over frequency, the spectrum at the distortion minimum and the
    // harmonics over the level.
    const std::set<std::string> fixed{"sine_fullscale.png", "sine_fullscale_lin.png",
                                      "sine_scope.png",     "sine_FFT_hi_res.png",
                                      "silence.png",        "white_noise.png",
                                      "MLS1.png",           "MLS2.png",
                                      "MLS2a.png",          "MLS3.png"};
    std::set<std::string> images;
    const std::regex image(R"re(SRC="([^"]+)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), image); it != std::sregex_iterator(); ++it)
        images.insert((*it)[1].str());
    int sweeps = 0, harmonics = 0;
    for (const std::string& picture : images)
    {
        sweeps += std::regex_match(picture, std::regex(R"(Sweep[0-9]+\.png)")) ? 1 : 0;
        harmonics += std::regex_match(picture, std::regex(R"(THD[0-9]+\.png)")) ? 1 : 0;
        testsupport::ExpectPicture(folder / picture);
    }
    for (const std::string& picture : fixed)
        EXPECT_EQ(images.count(picture), 1u) << picture;
    EXPECT_EQ(sweeps, 12);
    EXPECT_EQ(harmonics, 3);
    EXPECT_EQ(images.size(), fixed.size() + 15);

    // The full-scale sine (peak 1, -3.01 dB RMS) after the fresh output matrix (-3 dB) and the
    // device, and the device's noise floor, both read with the user's calibration, which the
    // report switches off only for the MLS response.
    const double rms = Figure(log, "RMS: ");
    EXPECT_NEAR(rms, 20.0 * std::log10(kDeviceGain / std::sqrt(2.0)) - 3.0 + kUserCalibrationOffset, 0.2)
        << log;
    const double silence = Figure(log, "Silence level ");
    EXPECT_NEAR(silence, 20.0 * std::log10(kNoiseRms) + kUserCalibrationOffset, 1.0) << log;
    EXPECT_NEAR(Figure(log, "Dynamic "), rms - silence, 0.5) << log;
    EXPECT_NEAR(Figure(log, "measured: "), 1000.0, 10.0) << log;

    // Each sweep's six plots are captioned in the scale they show: levels and ratios in dB, then the
    // ratios again in per cent, whatever scale the window's results were plotted in before.
    for (const char* sweep : {"<h1>Frequency Sweep", "<h1>Level Sweep"})
    {
        SCOPED_TRACE(sweep);
        const std::size_t start = text.find(sweep);
        ASSERT_NE(start, std::string::npos);
        std::vector<std::string> captions;
        const std::regex heading("<h3>([^<]*)</h3>");
        const std::string section = text.substr(start);
        for (auto it = std::sregex_iterator(section.begin(), section.end(), heading);
             it != std::sregex_iterator() && captions.size() < 6; ++it)
            captions.push_back((*it)[1].str());
        const std::vector<std::string> expected = {"RMS [dB]",   "RMS track [dB]", "THD+N [dB]",
                                                   "THD+N [%]", "THD [dB]",       "THD [%]"};
        EXPECT_EQ(captions, expected);
    }

    // The frequency sweep of a flat device: every step at the same RMS level, the sweep's level
    // (-10 dB peak, as the generator plays it) through the device, in dB of full scale.
    const double deviceDb = 20.0 * std::log10(kDeviceGain / std::sqrt(2.0));
    const auto frequency = TableAfter(text, "<h1>Frequency Sweep");
    ASSERT_EQ(frequency.size(), 5u) << "header and 4 steps";
    EXPECT_EQ(frequency[0].size(), 7u);
    EXPECT_EQ(frequency[0], (std::vector<std::string>{"Frequency", "RMS[dB]", "RMS track[dB]", "THD+N[dB]",
                                                      "THD+N[%]", "THD[dB]", "THD[%]"}));
    for (std::size_t j = 1; j < frequency.size(); ++j)
    {
        ASSERT_EQ(frequency[j].size(), 7u);
        EXPECT_NEAR(std::stod(frequency[j][1]), std::stod(frequency[1][1]), 0.3) << frequency[j][0];
    }
    EXPECT_NEAR(std::stod(frequency[2][1]), -10.0 + deviceDb, 0.3) << frequency[2][0];
    EXPECT_NEAR(std::stod(frequency[1][0]), 200.0, 0.01);
    EXPECT_NEAR(std::stod(frequency[4][0]), 8000.0, 0.01);
    // The level sweep: the RMS follows the generator's level step for step, and the generator
    // plays the level the "Level [dB]" column gives.
    const auto level = TableAfter(text, "<h1>Level Sweep");
    ASSERT_EQ(level.size(), 5u) << "header and 4 steps";
    EXPECT_EQ(level[0][0], "Level [dB]");
    for (std::size_t j = 1; j < level.size(); ++j)
    {
        ASSERT_EQ(level[j].size(), 7u);
        const double step = std::stod(level[j][0]) - std::stod(level[1][0]);
        EXPECT_NEAR(std::stod(level[j][1]) - std::stod(level[1][1]), step, 0.3) << level[j][0];
        EXPECT_NEAR(std::stod(level[j][1]), std::stod(level[j][0]) + deviceDb, 0.3) << level[j][0];
    }
    EXPECT_NEAR(std::stod(level[1][0]), -30.0, 0.01);
    EXPECT_NEAR(std::stod(level[4][0]), 0.0, 0.01);
    // The generator plays the levels the report names: the white noise at -20 dB, the MLS at
    // -10 dB, and the spectrum at the distortion minimum at the level its heading gives.
    EXPECT_NEAR(20.0 * std::log10(m_loudestNoise), -20.0, 0.01);
    EXPECT_NEAR(20.0 * std::log10(m_loudestMls), -10.0, 0.01);
    const std::size_t minimum = text.find("Spectral analysis at minimum THD");
    ASSERT_NE(minimum, std::string::npos);
    const double minimumLevel = Figure(text.substr(minimum), ": level ");
    EXPECT_NEAR(20.0 * std::log10(m_lastSine), minimumLevel, 0.01) << text.substr(minimum, 80);
    // The harmonics of the level sweep's tone: the window's five, at 2f to 6f.
    const auto table = TableAfter(text, "<h3>Harmonics</h3>");
    ASSERT_EQ(table.size(), 6u) << "header and 5 harmonics";
    for (int i = 1; i <= 5; ++i)
    {
        EXPECT_EQ(table[static_cast<std::size_t>(i)][0], std::to_string(i));
        EXPECT_NEAR(std::stod(table[static_cast<std::size_t>(i)][1]), (i + 1) * 1000.0, 0.01);
    }
    testsupport::KeepReport(folder, TESSARIN_TEST_OUTPUT_DIR, name);
}

void QuickReportLiveTest::ExpectRenders(const std::string& picture)
{
    const fs::path page = Folder() / (std::string(kQuickReportName) + ".htm");
    const fs::path shot = fs::path(TESSARIN_TEST_OUTPUT_DIR) / picture;
    const fs::path dom = m_home.Root() / "dom.html";
    fs::remove(shot);
    const std::string url = "file://" + std::regex_replace(page.string(), std::regex(" "), "%20");
    const std::vector<std::string> flags = {"--headless",
                                            "--no-sandbox",
                                            "--disable-gpu",
                                            "--disable-quic",
                                            "--no-first-run",
                                            "--disable-background-networking",
                                            "--disable-component-update",
                                            "--disable-sync",
                                            "--user-data-dir=" + (m_home.Root() / "chromium").string()};
    const auto run = [&](std::vector<std::string> extra, const std::string& output)
    {
        platform::SpawnRequest request;
        request.argv = {"sh", "-c", "exec \"$@\" > \"$0\" 2>/dev/null", output, "chromium"};
        request.argv.insert(request.argv.end(), flags.begin(), flags.end());
        request.argv.insert(request.argv.end(), extra.begin(), extra.end());
        request.argv.push_back(url);
        request.mode = platform::SpawnMode::Wait;
        return platform::SpawnProgram(request).exitStatus;
    };
    ASSERT_EQ(run({"--dump-dom"}, dom.string()), 0);
    // The browser's document holds every table and picture of the file.
    const std::string document = testsupport::ReadBytes(dom);
    const std::string text = testsupport::ReadBytes(page);
    EXPECT_EQ(testsupport::CountOf(document, "<img"), testsupport::CountOf(text, "<IMG"));
    EXPECT_EQ(testsupport::CountOf(document, "<table"), 3);
    EXPECT_NE(document.find("Automatic measurement report"), std::string::npos);
    ASSERT_EQ(
        run({"--window-size=1100,9000", "--screenshot=" + shot.string()}, (m_home.Root() / "out").string()),
        0);
    testsupport::ExpectPicture(shot);
}

TEST_F(QuickReportLiveTest, FromTheMenuAndFromAnotherProgramTheReportMeasuresTheDevice)
{
    CSndView* view = StartBench();
    ASSERT_NE(view, nullptr);

    // The user plotted earlier sweep results in per cent.
    view->m_thdResults.SetUnitMode(CThdResults::kUnitPercent);
    // From the menu: the page opens at the end.
    RunCommand(kQuickReportCommand);
    ASSERT_TRUE(WaitForReport(*view));
    EXPECT_TRUE(m_texts.empty()) << m_texts[0];
    ExpectReport("quick-report-menu");
    ExpectRenders("quick-report-menu.png");
    ExpectUserSettingsBack();
    const std::string opened = testsupport::ReadBytes(m_opened);
    EXPECT_EQ(opened, (Folder() / (std::string(kQuickReportName) + ".htm")).string() + "\n");

    // From another program: the same report, and no page opens.
    fs::remove_all(Folder());
    ASSERT_TRUE(SendRemote(100001, 0.0f));
    ASSERT_TRUE(WaitForReport(*view));
    EXPECT_TRUE(m_texts.empty()) << m_texts[0];
    ExpectReport("quick-report-remote");
    ExpectRenders("quick-report-remote.png");
    ExpectUserSettingsBack();
    EXPECT_EQ(testsupport::ReadBytes(m_opened), opened);
}

// The user stops the report while it sweeps: the sweep stops with it, the report ends at once with
// what it has and says so, and the calibration and trigger level are the user's again; a No to the
// same question leaves the report running.
TEST_F(QuickReportLiveTest, AStopEndsTheReportAndItsSweepAndGivesTheSettingsBack)
{
    CSndView* view = StartBench();
    ASSERT_NE(view, nullptr);
    GetTrackingSweepSettings().m_dTimePerStep = 5000.0;
    RunCommand(kQuickReportCommand);
    ASSERT_TRUE(PumpUntil([&] { return IsSweepRunning(*view); }, 120000));
    // No: the report goes on.
    RunCommand(kQuickReportCommand);
    ASSERT_EQ(m_texts.size(), 1u);
    EXPECT_EQ(m_texts[0], GetText(3));
    Pump(500);
    EXPECT_TRUE(IsReportRunning(*view));
    EXPECT_TRUE(IsSweepRunning(*view));
    // Yes: it stops, and its sweep with it.
    m_bAnswerYes = true;
    RunCommand(kQuickReportCommand);
    ASSERT_TRUE(PumpUntil([&] { return !IsReportRunning(*view) && !IsSweepRunning(*view); }, 10000));
    Pump(500);
    const std::string log = testsupport::ReadBytes(Folder() / (std::string(kQuickReportName) + ".log"));
    EXPECT_NE(log.find(kStoppedLine), std::string::npos) << log;
    EXPECT_NE(log.find("Silence level "), std::string::npos) << "what was measured stays";
    testsupport::ExpectWellFormedPage(Folder() / (std::string(kQuickReportName) + ".htm"));
    ExpectUserSettingsBack();
    EXPECT_EQ(view->m_bSweepBusy.load(), 0);
}

}  // namespace
