// The logger reports and the sound-level statistics window on the real engine and the simulated
// input, under a virtual X server: a few seconds of the 1 kHz sine are logged, "Report" and the
// sound power button write their reports while the user's answers come from the test, and the
// statistics window of the first measurement window shows the running figures.
#include "app/LevelLoggers.h"
#include "app/ReportCommands.h"
#include "applications/LevelLogger.h"
#include "applications/LoggerReportCommands.h"
#include "applications/ui/SoundLevelStatisticsDlg.h"
#include "common/ShellHelpers.h"
#include "common/controls/ResultFolderDlg.h"
#include "dsp/BandAnalyzer.h"
#include "engine/AudioInSim.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/applications/LoggerTestSupport.h"
#include "tests/display/ScopedLanguage.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ReportPages.h"
#include "view/ViewDocument.h"
#include "view/ui/MeasurementValueDlgs.h"
#include "view/ui/SndViewWindow.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace
{

using testsupport::ExpectWellFormedPage;
using testsupport::TableValue;

CSoundLevelStatisticsDlg* FindStatisticsWindow()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* statistics = dynamic_cast<CSoundLevelStatisticsDlg*>(window))
            return statistics;
    return nullptr;
}

// The user's answers to a report: Yes to every question, and `folder` as the report folder's name.
struct ReportAnswers
{
    explicit ReportAnswers(std::string folder)
        : answers(
              [folder = std::move(folder)](wxDialog& dialog)
              {
                  if (auto* named = dynamic_cast<CResultFolderDlg*>(&dialog))
                      dynamic_cast<wxTextCtrl*>(named->FindWindow(CResultFolderDlg::kIdName))
                          ->SetValue(folder);
              })
    {
    }
    platform::ui::ScopedMessageBoxResponder boxes{[](const platform::ui::MessageBoxRequest&)
                                                  { return wxID_YES; }};
    testsupport::FillAndConfirm answers;
};

class LoggerReportsMenuTest : public testsupport::EngineFrameFixture
{
protected:
    void SetUp() override
    {
        EngineFrameFixture::SetUp();
        // The shell's "open" is a program that does nothing.
        g_strOpenProgram = "true";
        // What the program's start-up installs.
        InstallSoundLevelStatistics(*m_app);
    }
    void TearDown() override
    {
        DestroyFrame();
        m_engine.StopInput();
        for (int c = 0; c < CLevelLoggers::kChannels; ++c)
            m_engine.SetLevelLogger(c, nullptr);
        g_strOpenProgram.clear();
        CSndViewWindow::SetOwnedWindowFactory({});
        MainFrameFixture::TearDown();
    }
    // The loggers attached and a new window measuring the simulated input, started as its Start
    // button does (null when the window did not come or the input did not open).
    CSndView* NewMeasuringWindow()
    {
        m_app->m_pLevelLoggers->Attach(&m_engine);
        CSndView* view = NewWindowOnSimulatedInput();
        if (!view || m_engine.OpenInput() != 0)
            return nullptr;
        m_engine.RestartInput();
        g_bDisplayRestart = 1;
        m_engine.m_bProcessingEnabled.store(1);
        view->OnCommand(view_command::kStart);
        return view;
    }
    // The first channel's analyser logging its levels (the fast level comes with a logging run).
    CBandAnalyzer* StartLoggingTheFirstChannel()
    {
        CBandAnalyzer* analyzer = m_engine.GetBandAnalyzer(0);
        if (!analyzer)
            return nullptr;
        CLevelLogger& logger = *m_app->m_pLevelLoggers->Get(0);
        logger.m_plannedBlocks = 10000;
        logger.m_fastInterval = 0.1;
        return analyzer->StartLogging() ? analyzer : nullptr;
    }
    // A window on the simulated input whose first logger holds a stored run of 80 blocks, without
    // any input: the window never refreshes, so every wait of a report would run out.
    CSndView* NewWindowWithStoredRun()
    {
        m_app->m_pLevelLoggers->Attach(&m_engine);
        m_app->OnFileNew();
        wxTheApp->Yield(true);
        CSndView* view = m_frame->GetActiveView();
        if (!view)
            return nullptr;
        m_engine.StopInput();
        m_engine.SetInputDevice(CSoundIn::kInputSimulated, std::make_unique<CAudioIn_Sim>());
        m_engine.m_nInputMode = CSoundIn::kInputSimulated;
        if (m_engine.OpenInput() != 0 || !GetReportLogger(*view))
            return nullptr;
        CLevelLogger& logger = *m_app->m_pLevelLoggers->Get(0);
        logger.m_sampleRate = 48000.0;
        logger.m_plannedBlocks = 100;
        logger.m_journalOn = false;
        if (!logger.AllocateBlocks() || !logger.Start())
            return nullptr;
        std::vector<CLevelRecord> records(
            static_cast<std::size_t>(logger.m_widebandCount + logger.GetLoggedBandCount()));
        for (int b = 0; b < 80; ++b)
        {
            while (logger.GetSamplesToIntervalEnd() > 0)
                logger.ConsumeSamples(
                    static_cast<int>(std::min<std::int64_t>(logger.GetSamplesToIntervalEnd(), 4096)));
            logger.StoreRecords(records);
            logger.BeginInterval();
        }
        logger.Stop();
        return view;
    }
};

TEST_F(LoggerReportsMenuTest, TheStatisticsHistogramCountsOnlyWhileTheMeasurementRuns)
{
    m_app->m_pLevelLoggers->Attach(&m_engine);
    CSndView* view = NewWindowOnSimulatedInput();
    ASSERT_NE(view, nullptr);
    CSoundLevelStatisticsDlg* statistics = FindStatisticsWindow();
    ASSERT_NE(statistics, nullptr);
    // Before any level (the measurement has not started) every figure reads "-- dB", also the
    // differences, and each text is shown whole in its box.
    Pump(1200);
    for (const int id : {CSoundLevelStatisticsDlg::kIdLaeq, CSoundLevelStatisticsDlg::kIdLceq,
                         CSoundLevelStatisticsDlg::kIdLceqMinusLaeq, CSoundLevelStatisticsDlg::kIdLafteq,
                         CSoundLevelStatisticsDlg::kIdLafteqMinusLaeq, CSoundLevelStatisticsDlg::kIdLcpeak,
                         CSoundLevelStatisticsDlg::kIdLafmax, CSoundLevelStatisticsDlg::kIdLa95})
    {
        const wxWindow* figure = statistics->FindWindow(id);
        ASSERT_NE(figure, nullptr) << id;
        const wxString text = figure->GetLabel();
        EXPECT_TRUE(text.EndsWith("-- dB")) << text;
        EXPECT_LE(figure->GetTextExtent(text).x, figure->GetClientSize().x) << text << " is cut";
    }
    ASSERT_TRUE(StartMeasuringIn(*view));
    ASSERT_NE(StartLoggingTheFirstChannel(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return statistics->GetStatistics().m_total > 0; }, 5000))
        << "the running measurement fills the histogram";

    // Stopped, the last fast level stays where it was: counting it on would pull LA95 towards it.
    m_engine.StopInput();
    ASSERT_FALSE(m_engine.IsRunning());
    Pump(1200);  // the window notices at its next look at the figures
    statistics->ResetHistogram();
    Pump(1500);
    EXPECT_EQ(statistics->GetStatistics().m_total, 0u);
}

// The statistics window's figures run with the measurement, whatever the window shows: here the
// spectrum, with neither a band display nor the level monitor nor a logging run.
TEST_F(LoggerReportsMenuTest, TheStatisticsWindowShowsTheLevelsOfTheInputWithoutABandDisplay)
{
    ASSERT_NE(NewMeasuringWindow(), nullptr);
    ASSERT_EQ(m_engine.m_nBandAnalyzerMode, 0);
    ASSERT_EQ(m_engine.m_nLevelMonitorMode, 0);
    CSoundLevelStatisticsDlg* statistics = FindStatisticsWindow();
    ASSERT_NE(statistics, nullptr);
    const auto figure = [&](int id)
    {
        double level = NAN;
        std::sscanf(statistics->GetControlText(id).utf8_string().c_str(), "%lf", &level);
        return level;
    };
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            return statistics->GetStatistics().m_seconds >= 1.0 &&
                   !std::isnan(figure(CSoundLevelStatisticsDlg::kIdLaeq));
        },
        8000))
        << statistics->GetControlText(CSoundLevelStatisticsDlg::kIdLaeq);
    // The simulated full-scale 1 kHz sine: -3.0 dB through the A and the C weighting (both 0 dB at
    // 1 kHz); its C-weighted peak 0 dB, or up to 0.3 dB more with the switch-on's overshoot.
    EXPECT_NEAR(figure(CSoundLevelStatisticsDlg::kIdLaeq), -3.0, 0.1);
    EXPECT_NEAR(figure(CSoundLevelStatisticsDlg::kIdLceq), -3.0, 0.1);
    EXPECT_NEAR(figure(CSoundLevelStatisticsDlg::kIdLafmax), -3.0, 0.1);
    const double peak = figure(CSoundLevelStatisticsDlg::kIdLcpeak);
    EXPECT_GE(peak, -0.1);
    EXPECT_LE(peak, 0.5);
}

// While the measurement runs, the statistics window's histogram tick (every 125 ms) takes the
// figures at every fourth tick (every 500 ms) in the same wake-up: the window runs one timer.
TEST_F(LoggerReportsMenuTest, TheStatisticsWindowTakesItsFiguresAtEveryFourthHistogramTick)
{
    ASSERT_NE(NewMeasuringWindow(), nullptr);
    CSoundLevelStatisticsDlg* statistics = FindStatisticsWindow();
    ASSERT_NE(statistics, nullptr);
    wxWindow* laeq = statistics->FindWindow(CSoundLevelStatisticsDlg::kIdLaeq);
    ASSERT_NE(laeq, nullptr);
    ASSERT_TRUE(
        PumpUntil([&] { return laeq->GetLabel().EndsWith("dB") && !laeq->GetLabel().Contains("--"); }, 8000))
        << laeq->GetLabel();
    // A text set aside shows which tick took the figures (they write the figure back over it).
    const auto ticksUntilTaken = [&]
    {
        laeq->SetLabel("aside");
        for (int tick = 1; tick <= 8; ++tick)
        {
            statistics->OnTimer(CSoundLevelStatisticsDlg::kTimerHistogram);
            if (laeq->GetLabel() != "aside")
                return tick;
        }
        return 0;
    };
    const int first = ticksUntilTaken();
    ASSERT_GE(first, 1) << "no histogram tick took the figures";
    ASSERT_LE(first, 4);
    const auto counted = statistics->GetStatistics().m_total;
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(ticksUntilTaken(), 4) << round;
    EXPECT_EQ(statistics->GetStatistics().m_total, counted + 12u) << "every tick counts a level";
}

TEST_F(LoggerReportsMenuTest, ASineLoggedForSecondsGivesBothReportsAndTheStatisticsWindowShowsItsLevels)
{
    // The statistics window opens where the program's settings placed it.
    m_app->m_NoiseReportPos = {140, 90};
    CSndView* view = NewMeasuringWindow();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return m_engine.m_nAnalysisCounter.load() > 2; }, 5000));

    // The first measurement window owns the statistics window, shown at once.
    CSoundLevelStatisticsDlg* statistics = FindStatisticsWindow();
    ASSERT_NE(statistics, nullptr);
    EXPECT_TRUE(statistics->IsShown());
    EXPECT_EQ(statistics->GetPosition(), wxPoint(140, 90));

    // A few seconds of the sine in the logger of the first channel, still running when the report
    // is asked for.
    CBandAnalyzer* analyzer = StartLoggingTheFirstChannel();
    ASSERT_NE(analyzer, nullptr);
    CLevelLogger& logger = *m_app->m_pLevelLoggers->Get(0);
    ASSERT_TRUE(PumpUntil([&] { return logger.GetBlocksCounted() >= 60; }, 30000))
        << logger.GetStoredBlocks() << " blocks, state " << logger.GetState() << " counted "
        << logger.GetBlocksCounted() << " active " << analyzer->m_loggingActive.load() << " rate "
        << analyzer->m_sampleRate << " fast " << analyzer->m_meters[2].m_levelFast << " analyses "
        << m_engine.m_nAnalysisCounter.load() << " skipped " << analyzer->m_skippedBlocks.load() << " same "
        << (analyzer == m_engine.GetBandAnalyzer(0));
    EXPECT_TRUE(logger.IsRunning());
    // While the logger runs, LA95 comes from the window's histogram.
    Pump(600);
    EXPECT_GT(statistics->GetStatistics().m_total, 0u);
    EXPECT_NE(statistics->GetControlText(CSoundLevelStatisticsDlg::kIdLa95), "-- dB");

    // The sine's level: full scale (16-bit samples) through the A weighting at 1 kHz.
    const double sine =
        20.0 * std::log10(32767.0 / 32768.0 / std::sqrt(2.0)) + 10.0 * std::log10(GetAWeightingPower(1000.0));

    std::vector<std::string> questions;
    platform::ui::ScopedMessageBoxResponder boxes{[&](const platform::ui::MessageBoxRequest& request)
                                                  {
                                                      questions.push_back(request.text);
                                                      return wxID_YES;
                                                  }};
    testsupport::FillAndConfirm answers(
        [&](wxDialog& dialog, int)
        {
            if (auto* folder = dynamic_cast<CResultFolderDlg*>(&dialog))
                dynamic_cast<wxTextCtrl*>(folder->FindWindow(CResultFolderDlg::kIdName))->SetValue("Lauf 1");
            else if (auto* power = dynamic_cast<CSoundPowerDlg*>(&dialog))
            {
                dynamic_cast<wxTextCtrl*>(power->FindWindow(CSoundPowerDlg::kIdSurface))->SetValue("12.5");
                dynamic_cast<wxRadioButton*>(power->FindWindow(CSoundPowerDlg::kIdSix))->SetValue(true);
            }
            return true;
        });

    // The report takes its pictures in the light colours and gives the window its own back.
    m_engine.m_nColorModeBackground = 0;

    // The logger toolbar's Report (in the German menus also Module > RTA > Logger > Bericht; the
    // English menus have none): logging stops first, then the report runs on its own.
    EXPECT_EQ(m_frame->GetMenuBar()->FindItem(command_id::WxCommandId(kLoggerReportCommand)), nullptr);
    RunCommand(kLoggerReportCommand);
    EXPECT_FALSE(logger.IsRunning());
    EXPECT_EQ(analyzer->m_loggingActive.load(), 0);
    const std::int64_t blocks = logger.GetStoredBlocks();
    ASSERT_TRUE(PumpUntil([&] { return !IsReportRunning(*view); }, 90000));
    const fs::path folder = fs::path(m_app->m_DataFolders.GetPath(CDataFolders::kLevel)) / "Lauf 1";
    for (const char* name : {"SPLviewer.ini", "SPLviewer.bin", "SPLviewer.htm", "TableSPLviewer.htm",
                             "SPL_fast_wideband.png", "SPL_Taktmax_wideband.png", "SPL_LEQ_wideband.png"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    ExpectWellFormedPage(folder / "SPLviewer.htm");
    ExpectWellFormedPage(folder / "TableSPLviewer.htm");
    const std::string report = testsupport::ReadBytes(folder / "SPLviewer.htm");
    EXPECT_EQ(report.find("Zeitüberschreitung"), std::string::npos) << report;
    EXPECT_NE(report.find("Anzahl der Datenpunkte: " + std::to_string(blocks)), std::string::npos);
    EXPECT_NEAR(TableValue(report, "LAeq"), sine, 0.1) << report;
    EXPECT_EQ(testsupport::CountOf(testsupport::ReadBytes(folder / "TableSPLviewer.htm"), "<TR>"),
              blocks + 1);
    // The LEQ course showed the two named overlays alone; afterwards the overlays are gone and the
    // first channel, the axis title and the colours are as they were.
    fs::copy_file(folder / "SPL_LEQ_wideband.png",
                  fs::path(TESSARIN_TEST_OUTPUT_DIR) / "tessarin-spl-report-leq.png",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(folder / "SPL_fast_wideband.png",
                  fs::path(TESSARIN_TEST_OUTPUT_DIR) / "tessarin-spl-report-fast.png",
                  fs::copy_options::overwrite_existing);
    Pump(300);
    EXPECT_EQ(m_engine.m_nColorModeBackground, 0);
    EXPECT_EQ(view->GetSettings()->m_Channels.GetChannel(0).m_bActive, 1);
    EXPECT_EQ(view->GetActiveOverlayCount(), 0);
    // The level course spans the run's times and holds a point per block.
    view->SetViewMode(271);
    view->RestartDisplay();
    Pump(300);
    EXPECT_EQ(view->GetPlot().m_dataRange.m_nPoints, blocks);
    EXPECT_NEAR(view->GetPlot().m_dataRange.m_dXMax, static_cast<double>(blocks - 1) * logger.m_fastInterval,
                1e-3);
    EXPECT_NE(view->GetSettings()->m_Axes.m_strYTitle, "LEQ [dB]");
    EXPECT_NE(view->GetPlot().m_strYTitle, "LEQ [dB]");

    // The same folder again: the overwrite question, answered Yes; while the report runs, a second
    // "Report" asks whether to abort it, and Yes stops it at its next step.
    questions.clear();
    RunCommand(kLoggerReportCommand);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], kOverwriteReportQuestion);
    if (IsReportRunning(*view))
    {
        RunCommand(kLoggerReportCommand);
        ASSERT_EQ(questions.size(), 2u);
        EXPECT_EQ(questions[1], "Assistant is already running. Do you want to abort it?");
        ASSERT_TRUE(PumpUntil([&] { return !IsReportRunning(*view); }, 30000));
        EXPECT_NE(testsupport::ReadBytes(folder / "SPLviewer.htm").find("Der Bericht wurde abgebrochen."),
                  std::string::npos);
    }

    // The sound power button: the dialog's six microphones and 12.5 m², a new folder.
    questions.clear();
    answers.m_shown = 0;
    RunCommand(kSoundPowerReportCommand);
    EXPECT_EQ(GetSoundPowerSettings().microphones, 6);
    ASSERT_TRUE(PumpUntil([&] { return !IsReportRunning(*view); }, 60000));
    for (const char* name : {"SPLviewer.ini", "SPLviewer.bin", "Schallleistung.htm", "SPL_fast_wideband.png"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    ExpectWellFormedPage(folder / "Schallleistung.htm");
    const std::string power = testsupport::ReadBytes(folder / "Schallleistung.htm");
    EXPECT_NE(power.find("Anzahl der Mikrofone: 6"), std::string::npos);
    EXPECT_NE(power.find("Meßfläche: 12.5qm"), std::string::npos);
    // The band table under the run's resolution; a run logged without bands has none.
    if (logger.GetLoggedBandCount() > 0)
        EXPECT_NE(power.find("Statistiken 1/" + std::to_string(logger.m_bands.m_bandsPerOctave) + " Oktav"),
                  std::string::npos);
    else
        EXPECT_EQ(power.find("Statistiken 1/"), std::string::npos) << power;

    // With the logger stopped the statistics window reads the analyser's own 95 % level; the window
    // is saved as a picture.
    Pump(700);
    testsupport::SavePicture(statistics, "tessarin-sound-level-statistics.png");
    // "Reset measurements" empties the histogram through the measurement window.
    EXPECT_GT(statistics->GetStatistics().m_total, 0u);
    RunCommand(view_command::kResetMeasurements);
    EXPECT_EQ(statistics->GetStatistics().m_total, 0u);
    // X4 keeps the window on the screen.
    statistics->Zoom(4);
    const wxRect screen = wxDisplay(0u).GetClientArea();
    EXPECT_LE(statistics->GetSize().x, screen.width);
    EXPECT_LE(statistics->GetSize().y, screen.height);
}

// A report whose files the disk refuses (a folder stands in each file's place) says so and opens
// nothing: the sound power report when its data set cannot be written, the logger report when its
// page cannot be created.
TEST_F(LoggerReportsMenuTest, AReportWhoseFilesCannotBeWrittenSaysSo)
{
    CSndView* view = NewWindowWithStoredRun();
    ASSERT_NE(view, nullptr);
    const fs::path folder = fs::path(m_app->m_DataFolders.GetPath(CDataFolders::kLevel)) / "Gesperrt";
    for (const char* name : {kReportDataSet, kSplReportFile})
        ASSERT_TRUE(fs::create_directories(folder / name)) << name;
    std::vector<std::string> messages;
    testsupport::FillAndConfirm answers(
        [](wxDialog& dialog)
        {
            if (auto* named = dynamic_cast<CResultFolderDlg*>(&dialog))
                dynamic_cast<wxTextCtrl*>(named->FindWindow(CResultFolderDlg::kIdName))->SetValue("Gesperrt");
        });
    platform::ui::ScopedMessageBoxResponder boxes{[&](const platform::ui::MessageBoxRequest& request)
                                                  {
                                                      messages.push_back(request.text);
                                                      return wxID_YES;
                                                  }};
    const struct
    {
        int command;
        const char* refused;
    } cases[] = {{kSoundPowerReportCommand, kReportDataSet}, {kLoggerReportCommand, kSplReportFile}};
    for (const auto& c : cases)
    {
        messages.clear();
        RunCommand(c.command);
        ASSERT_TRUE(PumpUntil([&] { return !IsReportRunning(*view); }, 60000)) << c.refused;
        // Told by the report command's own message box or by the main window's.
        const std::string told = "The file " + (folder / c.refused).string() + " could not be written.";
        const auto& trace = m_app->GetTrace();
        EXPECT_TRUE(PumpUntil(
            [&]
            {
                return std::find(messages.begin(), messages.end(), told) != messages.end() ||
                       std::find(trace.begin(), trace.end(), "message box: " + told) != trace.end();
            },
            5000))
            << c.refused << ": " << (messages.empty() ? std::string("no message") : messages.back());
        EXPECT_TRUE(fs::is_directory(folder / c.refused)) << c.refused;
    }

    // In DIN 15905 mode "Report" writes the results page into the folder of the last data set: one
    // that cannot be created is told, not opened.
    CLevelLogger& logger = *m_app->m_pLevelLoggers->Get(0);
    logger.m_dinMode = 1;
    logger.SetLastFolder(folder.string());
    ASSERT_TRUE(fs::create_directories(folder / "DIN15905.htm"));
    // The shell's "open" as a program that notes the file it is given.
    const fs::path opened = m_home.File("opened.txt");
    const fs::path noting = m_home.File("bin/open");
    fs::create_directories(noting.parent_path());
    std::ofstream(noting) << "#!/bin/sh\necho \"$1\" >> '" << opened.string() << "'\n";
    fs::permissions(noting, fs::perms::owner_all);
    g_strOpenProgram = noting.string();
    // Told in the user's language, in the words the DIN 15905 menu's own "Bericht" uses.
    const std::string page = (folder / "DIN15905.htm").string();
    const struct
    {
        int language;
        std::string told;
    } languages[] = {{LANGUAGE_ENGLISH, "The file " + page + " could not be written."},
                     {LANGUAGE_GERMAN, "Die Datei " + page + " konnte nicht geschrieben werden."}};
    for (const auto& l : languages)
    {
        const displaytest::ScopedLanguage language(l.language);
        messages.clear();
        RunCommand(kLoggerReportCommand);
        Pump(300);
        EXPECT_TRUE(std::find(messages.begin(), messages.end(), l.told) != messages.end())
            << (messages.empty() ? std::string("no message") : messages.back());
    }
    EXPECT_FALSE(fs::exists(opened)) << "a page that is not there was opened";
    logger.m_dinMode = 0;
}

// A run loaded through Logger > Load into a window whose input has never been opened (there is no
// band analyser yet) gets its sound power report: the A-weighted levels of the loaded run.
TEST_F(LoggerReportsMenuTest, TheSoundPowerReportOfARunLoadedBeforeTheInputWasEverOpened)
{
    m_app->m_pLevelLoggers->Attach(&m_engine);
    m_app->OnFileNew();
    wxTheApp->Yield(true);
    CSndView* view = m_frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(m_engine.GetBandAnalyzer(0), nullptr);

    // 30 blocks of 0.1 s at -20 dB: RMS 0.1, the energy of 4410 samples of it (the records count it
    // from the run's start), peaks of +-0.2.
    loggertest::TestClock clock;
    CLevelLogger run("", "");
    run.m_journalOn = false;
    loggertest::SetUpSynthetic(run, clock, 44100.0, 0.1);
    run.m_plannedBlocks = 30;
    ASSERT_TRUE(run.AllocateBlocks());
    ASSERT_TRUE(run.Start());
    std::vector<CLevelRecord> scratch;
    for (int b = 0; b < 30; ++b)
        loggertest::FeedBlock(run, b, scratch,
                              [](std::int64_t block, int)
                              {
                                  CLevelRecord record;
                                  record.m_energyTotal = 0.01 * 4410.0 * static_cast<double>(block + 1);
                                  record.m_rmsFast = 0.1;
                                  record.m_rmsSlow = 0.1;
                                  record.m_splMin = -0.2;
                                  record.m_splMax = 0.2;
                                  return record;
                              });
    run.Stop();
    const fs::path file = m_home.File("logs/steady.ini");
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(run.WriteDataFile(file.string(), ""));
    {
        platform::ui::ScopedFileDialogResponder answer([&](const platform::ui::FileDialogRequest&)
                                                       { return file.string(); });
        RunCommand(33074);
    }
    ASSERT_EQ(m_app->m_pLevelLoggers->Get(0)->GetStoredBlocks(), 30);

    testsupport::FillAndConfirm answers(
        [](wxDialog& dialog)
        {
            if (auto* folder = dynamic_cast<CResultFolderDlg*>(&dialog))
                dynamic_cast<wxTextCtrl*>(folder->FindWindow(CResultFolderDlg::kIdName))->SetValue("Geladen");
        });
    platform::ui::ScopedMessageBoxResponder boxes{[](const platform::ui::MessageBoxRequest&)
                                                  { return wxID_YES; }};
    // The window measures nothing: it does not refresh, so the report's waits for it are kept short.
    g_nReportWaitMs = 200;
    RunCommand(kSoundPowerReportCommand);
    EXPECT_GE(answers.m_shown, 2) << "the report asked for nothing";
    ASSERT_TRUE(PumpUntil([&] { return !IsReportRunning(*view); }, 60000));
    g_nReportWaitMs = 5000;
    const fs::path folder = fs::path(m_app->m_DataFolders.GetPath(CDataFolders::kLevel)) / "Geladen";
    ExpectWellFormedPage(folder / "Schallleistung.htm");
    const std::string power = testsupport::ReadBytes(folder / "Schallleistung.htm");
    EXPECT_NE(power.find("LEQ:  -20.0dB"), std::string::npos) << power;
    EXPECT_NE(power.find("SPL (Fast):  -20.0dB"), std::string::npos) << power;
    EXPECT_NE(power.find("Spitzenwert:  -14.0dB"), std::string::npos) << power;
}

TEST_F(LoggerReportsMenuTest, ClosingTheWindowStopsItsReportAndWaitsForIt)
{
    CSndView* view = NewWindowWithStoredRun();
    ASSERT_NE(view, nullptr);
    const ReportAnswers answers("Lauf 2");
    g_nReportWaitMs = 60000;
    RunCommand(kLoggerReportCommand);
    ASSERT_TRUE(IsReportRunning(*view));
    const auto start = std::chrono::steady_clock::now();
    DestroyFrame();
    Pump(200);
    g_nReportWaitMs = 5000;
    // The report ended at its next step, long before its minute-long wait ran out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    const fs::path page =
        fs::path(m_app->m_DataFolders.GetPath(CDataFolders::kLevel)) / "Lauf 2" / "SPLviewer.htm";
    EXPECT_NE(testsupport::ReadBytes(page).find("Der Bericht wurde abgebrochen."), std::string::npos);
}

// A report stopped while the window's thread is busy leaves calls queued for that thread; the next
// report frees the stopped one before they run. They must own what they touch (the address
// sanitiser reports the use after free), and the window gets its colours back.
TEST_F(LoggerReportsMenuTest, CallsQueuedByAStoppedReportRunAfterTheNextReportFreedIt)
{
    CSndView* view = NewWindowWithStoredRun();
    ASSERT_NE(view, nullptr);
    const ReportAnswers answers("Lauf 3");
    m_engine.m_nColorModeBackground = 0;
    g_nReportWaitMs = 60000;
    RunCommand(kLoggerReportCommand);
    ASSERT_TRUE(IsReportRunning(*view));
    // The window's thread does not run its queue until the stopped report has gone: a second
    // "Report" answered Yes stops it, and it ends without any help from the window.
    RunCommand(kLoggerReportCommand);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (IsReportRunning(*view) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    g_nReportWaitMs = 5000;
    ASSERT_FALSE(IsReportRunning(*view));
    // What the next report's start does first; then the window's thread runs what was queued.
    view->m_pReportJob.reset();
    Pump(300);
    EXPECT_EQ(m_engine.m_nColorModeBackground, 0);
}

}  // namespace
