// The tracking sweeps through a real measurement window under a virtual X server: the simulated
// input plays a 1 kHz sine whatever the generator does, so every point of a sweep measures that
// sine. The settings dialog is answered through its controls, the advice and the replace question
// through the message boxes, the file through the file dialog. A second start while a sweep runs
// offers to stop it; Yes stops only that sweep, restores the window and writes no file.
#include "applications/LoggerReportCommands.h"
#include "applications/ui/SndViewMeasurementHost.h"
#include "applications/ui/TrackingSweepCommands.h"
#include "common/IniFile.h"
#include "common/ShellHelpers.h"
#include "engine/AudioInSim.h"
#include "platform/Places.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/FileBytes.h"
#include "texts/LanguageChoice.h"
#include "texts/TextTable.h"
#include "view/SndView.h"
#include "view/ui/MeasurementValueDlgs.h"
#include "view/ui/SweepSettingsDlgs.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Fixture for sweeps that run inside a live measurement window. SetUp installs the sweep commands
// and makes a private folder, StartMeasuring brings a window to the point where spectra arrive,
// and the tests then start a sweep and pump events until it has ended. The sweep settings, the
// chosen language and the sweep starter are shared by the whole process, so a test has to set the
// values it relies on instead of trusting what an earlier test left there.
class TrackingSweepMenuTest : public testsupport::EngineFrameFixture
{
protected:
    void SetUp() override
    {
        EngineFrameFixture::SetUp();
        // The standard command "true" exits at once with success, so whatever is opened through
        // this setting brings no viewer onto the test's desktop.
        g_strOpenProgram = "true";
        InstallTrackingSweeps();
        // The process id keeps test processes that run at the same time out of each other's files.
        // Within one process the name repeats from test to test, which works because TearDown
        // removes the folder.
        m_dir = fs::temp_directory_path() / ("tracking_sweep_menu_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        // The window goes first, while the engine it measures with still exists; the input stops
        // next, and the folder is removed only after both.
        DestroyFrame();
        m_engine.StopInput();
        g_strOpenProgram.clear();
        // Only a positive id may reach kill: 0 would signal the test's own process group and -1
        // every process it has permission to signal.
        if (const pid_t started = m_engine.m_generatorLink.m_startedPid; started > 0)
            ::kill(started, SIGTERM);
        fs::remove_all(m_dir);
        // The starter belongs to the class and not to one window, so it would outlive this test if
        // it were not taken out here.
        CSndView::SetSweepStarter(nullptr);
        MainFrameFixture::TearDown();
    }
    // Opens a window on the simulated input and starts it. The result is null if there is no
    // window, if the input does not open, or if the analyses do not arrive within five seconds, so
    // each caller asserts on it before going on.
    CSndView* StartMeasuring()
    {
        CSndView* view = NewWindowOnSimulatedInput();
        if (!view || m_engine.OpenInput() != 0)
            return nullptr;
        m_engine.RestartInput();
        g_bDisplayRestart = 1;
        m_engine.m_bProcessingEnabled.store(1);
        view->OnCommand(view_command::kStart);
        // The counter has to pass 2, so the caller gets a window that has already been through
        // several analyses and not one that has merely been told to start.
        if (!PumpUntil([&] { return m_engine.m_nAnalysisCounter.load() > 2; }, 5000))
            return nullptr;
        return view;
    }
    // Types text into the control with this id. A control that is missing or is no text field is
    // passed over silently; such a mistake shows only later, when the sweep runs with the value
    // the dialog already had.
    static void Set(wxDialog& dialog, int id, const char* text)
    {
        if (auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id)))
            edit->SetValue(text);
    }
    // The values typed into the frequency sweep's dialog; a null level leaves the level as it is.
    struct FrequencySweepEntries
    {
        // The entries are text because they are typed as a user would type them. Frequencies are
        // in hertz and the duration is the time per step in milliseconds, so "300" with three
        // steps makes a sweep of about a second.
        const char* start;
        const char* stop;
        const char* steps;
        const char* duration;
        const char* levelDb;
        bool logarithmic;
    };
    // Answers a frequency sweep started from the menu for as long as it lives: every message box
    // (Yes to a question, OK otherwise; the texts are kept), every file dialog with the log's path
    // (the requests are kept) and the sweep's dialog with the entries.
    class AnsweredFrequencySweep
    {
    public:
        // The handlers keep a pointer to this object, so it has to stay where it was built and
        // live until the sweep has asked its last question. The tests hold it as a local variable
        // beyond the end of the run.
        AnsweredFrequencySweep(const fs::path& log, const FrequencySweepEntries& entries)
            : m_answers{[this](const platform::ui::MessageBoxRequest& request)
                        {
                            // Trace takes the same lock, so it can report the latest box while
                            // answers are still being recorded. The tests read the vector directly
                            // only after the sweep has ended.
                            std::lock_guard guard(m_lock);
                            boxes.push_back(request.text);
                            // wxYES_NO is two bits, yes and no, and either one marks the request
                            // as a question. A box with only an OK button has neither and gets
                            // wxID_OK.
                            return (request.style & wxYES_NO) ? wxID_YES : wxID_OK;
                        }},
              m_file{[this, log = log.string()](const platform::ui::FileDialogRequest& request)
                     {
                         files.push_back(request);
                         return log;
                     }},
              m_settings(
                  [entries](wxDialog& dialog)
                  {
                      using D = CFrequencySweepSettingsDlg;
                      // The handler holds its own copy of the entries, but that copy contains only
                      // pointers. The strings must outlive this object, which the literals passed
                      // by the tests do.
                      Set(dialog, D::kIdStart, entries.start);
                      Set(dialog, D::kIdStop, entries.stop);
                      Set(dialog, D::kIdSteps, entries.steps);
                      Set(dialog, D::kIdDuration, entries.duration);
                      if (entries.levelDb)
                          Set(dialog, D::kIdLevelDb, entries.levelDb);
                      dynamic_cast<wxCheckBox*>(dialog.FindWindow(D::kIdLogarithmic))
                          ->SetValue(entries.logarithmic);
                  })
        {
        }
        // What was asked so far, for the message of a sweep that did not start.
        std::string Trace()
        {
            std::lock_guard guard(m_lock);
            // Gives the last box's text and the number of file dialogs, for instance "no box files
            // 0" when the command asked nothing at all. That tells a sweep refused with a message
            // from one that never got as far as its file.
            return (boxes.empty() ? std::string("no box") : boxes.back()) + " files " +
                   std::to_string(files.size());
        }
        // The two records and the lock are declared before the responders that write to them.
        // Members are destroyed in reverse order, so the responders are gone before the storage
        // they use.
        std::vector<std::string> boxes;
        std::vector<platform::ui::FileDialogRequest> files;

    private:
        std::mutex m_lock;
        platform::ui::ScopedMessageBoxResponder m_answers;
        platform::ui::ScopedFileDialogResponder m_file;
        testsupport::FillAndConfirm m_settings;
    };
    fs::path m_dir;
};

TEST_F(TrackingSweepMenuTest, AFrequencySweepFromTheMenuWritesItsLogAndRestoresTheWindow)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    const fs::path log = m_dir / "sweep.log";
    // The old content serves two checks: its presence must bring up the replace question, and the
    // log must afterwards begin with the sweep's heading instead of this text.
    testsupport::WriteBytes(log, "old");
    AnsweredFrequencySweep sweep(log, {"500", "2000", "3", "300", "-20", true});
    // The markers start switched off so that both changes can be seen: the sweep turns them on
    // while it runs and has to bring back 0, not just leave its own 1.
    view->GetSettings()->m_bHarmonicMarkers = 0;
    RunCommand(kFrequencySweepCommand);
    // The dialogs are answered inside RunCommand, so the sweep is either running when it returns
    // or has been refused.
    ASSERT_TRUE(IsSweepRunning(*view)) << sweep.Trace();
    EXPECT_EQ(view->GetSettings()->m_bHarmonicMarkers, 1);
    ASSERT_TRUE(PumpUntil([&] { return !IsSweepRunning(*view); }, 30000));
    // The end of the run can leave events waiting in the queue; they get 300 ms before the log,
    // the boxes and the window's settings are examined.
    Pump(300);
    const std::vector<platform::ui::FileDialogRequest>& files = sweep.files;
    const std::vector<std::string>& boxes = sweep.boxes;

    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].save);
    EXPECT_EQ(files[0].folder, platform::DocumentsFolder().string())
        << "the dialog opens in the user's documents";
    // The sweep asks its own question before it replaces the log, so the dialog does not.
    EXPECT_FALSE(files[0].askBeforeReplacing);
    // The existing log was replaced only after the question.
    bool asked = false;
    for (const std::string& box : boxes)
        asked = asked || box.find("already exists") != std::string::npos;
    EXPECT_TRUE(asked);
    const std::string text = testsupport::ReadBytes(log);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(text.rfind("Frequency sweep \n", 0), 0u) << text;
    // The line break before and the tab after each number tie it to the first column as a whole:
    // "500.000000" inside "1500.000000" would not match.
    for (const char* row : {"\n500.000000\t", "\n1000.000000\t", "\n2000.000000\t"})
        EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
    const CThdResults& table = view->m_thdResults;
    ASSERT_EQ(table.m_pointCount, 3);
    // Three logarithmic steps from 500 to 2000 Hz double each time: the ratio of 4 is spread over
    // two intervals, giving 500, 1000 and 2000. Linear steps would put the middle point at 1250,
    // so this also proves that the check box was obeyed.
    EXPECT_DOUBLE_EQ(table.m_frequencies[1], 1000.0);
    // The simulated sine was measured at every point.
    for (int p = 0; p < 3; ++p)
        EXPECT_GT(table.GetValue(CThdResults::kTypeRms, p, 0), 0.0) << p;
    EXPECT_EQ(view->GetSettings()->m_bHarmonicMarkers, 0);
    // The number typed into the dialog must also have reached the shared settings, where the next
    // sweep finds it.
    EXPECT_EQ(GetTrackingSweepSettings().m_nSteps, 3);
}

// The question before a sweep replaces its files asks about the files the sweep writes: the log and
// its archive beside it ("sweep.log.mta"), and about no other file of the folder ("sweep.mta", an
// archive the user saved).
TEST_F(TrackingSweepMenuTest, TheReplaceQuestionAsksAboutTheFilesTheSweepWrites)
{
    struct Case
    {
        const char* existing;
        bool asked;
    };
    const Case cases[] = {{"sweep.log.mta", true}, {"sweep.mta", false}};
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.existing);
        const fs::path log = m_dir / "sweep.log";
        // Each case starts with exactly one existing file. Without the removal, the log written by
        // the first case's sweep would raise the question in the second case, which expects none.
        fs::remove(log);
        fs::remove(m_dir / "sweep.log.mta");
        fs::remove(m_dir / "sweep.mta");
        testsupport::WriteBytes(m_dir / c.existing, "kept");
        // One point of 100 ms is enough here, since only the question and the fate of the files
        // matter.
        AnsweredFrequencySweep sweep(log, {"1000", "1000", "1", "100", "-20", false});
        RunCommand(kFrequencySweepCommand);
        ASSERT_TRUE(IsSweepRunning(*view)) << sweep.Trace();
        ASSERT_TRUE(PumpUntil([&] { return !IsSweepRunning(*view); }, 30000));
        Pump(300);
        std::string question;
        for (const std::string& box : sweep.boxes)
            if (box.find("already exists") != std::string::npos)
                question = box;
        EXPECT_EQ(!question.empty(), c.asked) << question;
        // A question must begin with the full path of the file it concerns. Where none is
        // expected, the file must still hold its bytes, which shows that it was not overwritten
        // without asking.
        if (c.asked)
            EXPECT_EQ(question.rfind((m_dir / c.existing).string(), 0), 0u) << question;
        else
            EXPECT_EQ(testsupport::ReadBytes(m_dir / c.existing), "kept");
    }
}

TEST_F(TrackingSweepMenuTest, YesToTheRunningQuestionStopsOnlyThatSweepAndWritesNothing)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    TrackingSweepSettings& settings = GetTrackingSweepSettings();
    // Twenty steps of one second last about 20 seconds, so the sweep is still near its beginning
    // when it is interrupted after 1.5 seconds.
    settings.m_nSteps = 20;
    settings.m_dTimePerStep = 1000.0;
    settings.m_dStartFrequency = 100.0;
    settings.m_dStopFrequency = 1000.0;
    view->m_strSweepLogPath = (m_dir / "stopped.log").string();
    view->GetSettings()->m_bHarmonicMarkers = 0;
    // This start passes over the menu and its dialogs, so the responder installed further down
    // records only what the second start asks.
    ASSERT_TRUE(StartFrequencySweep(*view, MakeSndViewHostFactory(*view, "")));
    Pump(1500);
    ASSERT_TRUE(IsSweepRunning(*view));
    std::vector<std::string> boxes;
    platform::ui::ScopedMessageBoxResponder answers{[&](const platform::ui::MessageBoxRequest& request)
                                                    {
                                                        boxes.push_back(request.text);
                                                        return (request.style & wxYES_NO) ? wxID_YES
                                                                                          : wxID_OK;
                                                    }};
    RunCommand(kFrequencySweepCommand);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "sweep measurement is already running. Do you want to abort it?");
    // About 18 seconds of the sweep would remain, so an end within 5 seconds can come only from
    // the stop and not from the sweep finishing by itself.
    ASSERT_TRUE(PumpUntil([&] { return !IsSweepRunning(*view); }, 5000));
    Pump(300);
    EXPECT_FALSE(fs::exists(m_dir / "stopped.log"));
    EXPECT_EQ(view->GetSettings()->m_bHarmonicMarkers, 0);
    EXPECT_EQ(view->m_bSweepBusy.load(), 0);
    // The shared settings are not used as the stop request.
    EXPECT_GT(settings.m_dStartFrequency, 0.0);
}

// Without the generator program the sweep says so in the language the user chose, as the text
// table has it, and starts nothing.
TEST_F(TrackingSweepMenuTest, WithoutTheGeneratorProgramTheSweepSaysSoInTheChosenLanguage)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    // A program folder without the generator program.
    const fs::path empty = m_dir / "no_programs";
    fs::create_directories(empty);
    m_engine.m_generatorLink.m_programFolder = empty.string();
    std::vector<platform::ui::MessageBoxRequest> boxes;
    platform::ui::ScopedMessageBoxResponder answers{[&](const platform::ui::MessageBoxRequest& request)
                                                    {
                                                        boxes.push_back(request);
                                                        return (request.style & wxYES_NO) ? wxID_NO : wxID_OK;
                                                    }};
    struct Case
    {
        int language;
        const char* text;
    };
    // The language holds for the whole process, so it is put back once both cases have run.
    const int before = GetLanguage();
    // Two languages are tried in one window, so a text fixed in the code or chosen once at the
    // start would fail in one of them.
    for (const Case& c : {Case{LANGUAGE_GERMAN, "Signalgenerator-Anwendung nicht gefunden"},
                          Case{LANGUAGE_ENGLISH, "Failed Finding Signal Generator Application"}})
    {
        SetLanguage(c.language);
        boxes.clear();
        RunCommand(kFrequencySweepCommand);
        Pump(300);
        ASSERT_FALSE(boxes.empty()) << c.text;
        // The first box is the one compared, so the message about the program has to come before
        // anything else the command may say.
        EXPECT_EQ(boxes.front().text, c.text);
        EXPECT_FALSE(IsSweepRunning(*view)) << c.text;
    }
    SetLanguage(before);
}

TEST_F(TrackingSweepMenuTest, TheRemoteStarterRunsTheLevelSweepIntoDefaultLog)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    TrackingSweepSettings& settings = GetTrackingSweepSettings();
    // Five steps from -40 to 0 lie 10 dB apart: -40, -30, -20, -10 and 0. The -30 row looked for
    // below therefore confirms the spacing and not just the two ends.
    settings.m_nSteps = 5;
    settings.m_dTimePerStep = 200.0;
    settings.m_dStartLevel = -40.0;
    settings.m_dStopLevel = 0.0;
    settings.SetLevelUnit(0);
    const fs::path before = fs::current_path();
    // A remote start asks for no file name and writes default.log into the current folder. The
    // process therefore works in the test's folder until the sweep has ended.
    fs::current_path(m_dir);
    EXPECT_EQ(view->RemoteStartLevelSweep(0), 0);
    EXPECT_EQ(view->m_bSweepBusy.load(), 1);
    ASSERT_TRUE(IsSweepRunning(*view));
    const bool ended =
        PumpUntil([&] { return !IsSweepRunning(*view) && view->m_bSweepBusy.load() == 0; }, 30000);
    // The old folder is restored before the assertion that may leave the test, so a sweep that
    // times out does not leave the process in a folder TearDown is about to delete.
    fs::current_path(before);
    ASSERT_TRUE(ended);
    const std::string text = testsupport::ReadBytes(m_dir / "default.log");
    EXPECT_EQ(text.rfind("Level sweep \n", 0), 0u) << text;
    for (const char* row : {"\n-40.000000\t", "\n-30.000000\t", "\n0.000000\t"})
        EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
    // Kind 1 marks a level sweep; the frequency sweep's table has kind 0.
    EXPECT_EQ(view->m_thdResults.m_sweepKind, 1);
}

TEST_F(TrackingSweepMenuTest, TheDataLoggerFromTheMenuWritesItsRowsAndSaysSo)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    const fs::path log = m_dir / "logger.log";
    std::mutex lock;
    std::vector<std::string> boxes;
    platform::ui::ScopedMessageBoxResponder answers{[&](const platform::ui::MessageBoxRequest& request)
                                                    {
                                                        std::lock_guard guard(lock);
                                                        boxes.push_back(request.text);
                                                        return wxID_OK;
                                                    }};
    // The starting text is no possible folder, so the comparison below also fails if the file
    // dialog was never opened.
    std::string folder = "not asked";
    platform::ui::ScopedFileDialogResponder file{[&](const platform::ui::FileDialogRequest& request)
                                                 {
                                                     folder = request.folder;
                                                     return log.string();
                                                 }};
    // 300 per minute for 0.01 minutes: three rows 200 ms apart.
    testsupport::FillAndConfirm settings(
        [](wxDialog& dialog)
        {
            Set(dialog, CDataloggerDlg::kIdRate, "300");
            Set(dialog, CDataloggerDlg::kIdDuration, "0.01");
        });
    RunCommand(kDataLoggerCommand);
    ASSERT_TRUE(view->m_pLoggerJob && view->m_pLoggerJob->IsRunning());
    EXPECT_EQ(folder, platform::DocumentsFolder().string()) << "the dialog opens in the user's documents";
    // The window's messages go through the program's test answers, which trace them.
    const std::string finished = "message box: Datalog finished\nData saved.";
    const auto told = [&]
    {
        const auto& trace = m_app->GetTrace();
        return std::find(trace.begin(), trace.end(), finished) != trace.end();
    };
    // The wait is for the closing message and not for the end of the job, because the message also
    // says that the data has been saved and the log is read next.
    ASSERT_TRUE(PumpUntil(told, 10000)) << testsupport::ReadBytes(log);
    EXPECT_TRUE(boxes.empty());
    std::istringstream text(testsupport::ReadBytes(log));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Datalogger ");
    std::vector<std::string> times;
    // A data row begins with a digit and has a tab; the headings and the sample rate line are left
    // out. The cast is needed because isdigit is undefined for negative char values. The time is
    // the text before the first tab.
    for (const std::string& line : lines)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) &&
            line.find('\t') != std::string::npos && line.find("Samplerate") == std::string::npos)
            times.push_back(line.substr(0, line.find('\t')));
    // 300 per minute is one row every 60000 / 300 = 200 ms, and 0.01 minutes is 600 ms. Rows fall
    // at 0, 200 and 400; there is none at 600, where the run is over.
    EXPECT_EQ(times, (std::vector<std::string>{"0", "200", "400"}));
    EXPECT_EQ(view->GetPlot().m_strStatusText, "");
}

// The window showing a sweep's result plot when a sweep or the logger starts: each point records
// the simulated sine (1 kHz, at the level the spectrum showed), not the readouts of that plot.
TEST_F(TrackingSweepMenuTest, ARunStartedFromTheResultPlotRecordsTheLiveSignal)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    // This is a reference to the window's record, so the waits below see each new set of readouts
    // as it is published.
    const CReadoutRecord& readouts = view->GetPublishedRecord();
    ASSERT_TRUE(PumpUntil([&] { return std::fabs(readouts.m_adPeakPosition[0] - 1000.0) < 20.0; }, 5000));
    // The level is copied now, while the spectrum is showing, because the result plots drawn later
    // replace the readouts behind the reference.
    const double livePeak = readouts.m_adPeak[0];
    platform::ui::ScopedMessageBoxResponder answers{[](const platform::ui::MessageBoxRequest& request) {
        return (request.style & wxYES_NO) ? wxID_YES : wxID_OK;
    }};
    // The file handler reads this variable when it is called, so one responder serves all the
    // cases and each case only assigns its own path before it runs its command.
    fs::path log;
    platform::ui::ScopedFileDialogResponder file{[&](const platform::ui::FileDialogRequest&)
                                                 { return log.string(); }};
    TrackingSweepSettings& sweep = GetTrackingSweepSettings();
    sweep.SetLevelUnit(0);
    struct Case
    {
        const char* name;
        int command;
        std::function<void(wxDialog&)> fill;
    };
    const Case cases[] = {
        {"frequency", kFrequencySweepCommand,
         [](wxDialog& dialog)
         {
             using D = CFrequencySweepSettingsDlg;
             Set(dialog, D::kIdStart, "500");
             Set(dialog, D::kIdStop, "2000");
             Set(dialog, D::kIdSteps, "3");
             Set(dialog, D::kIdDuration, "300");
             Set(dialog, D::kIdLevelDb, "-20");
         }},
        {"level", kLevelSweepCommand,
         [](wxDialog& dialog)
         {
             using D = CLevelSweepSettingsDlg;
             Set(dialog, D::kIdFrequency, "1000");
             Set(dialog, D::kIdStartDb, "-40");
             Set(dialog, D::kIdStopDb, "0");
             Set(dialog, D::kIdSteps, "3");
             Set(dialog, D::kIdDuration, "300");
         }},
        {"2-D", kFrequencyLevelSweepCommand,
         [](wxDialog& dialog)
         {
             using D = CSweep2DSettingsDlg;
             Set(dialog, D::kIdStartFrequency, "500");
             Set(dialog, D::kIdStopFrequency, "2000");
             Set(dialog, D::kIdFrequencySteps, "2");
             Set(dialog, D::kIdStartLevel, "-40");
             Set(dialog, D::kIdStopLevel, "0");
             Set(dialog, D::kIdLevelSteps, "2");
             Set(dialog, D::kIdDuration, "300");
         }},
        {"logger", kDataLoggerCommand,
         [](wxDialog& dialog)
         {
             // Three records 200 ms apart.
             Set(dialog, CDataloggerDlg::kIdRate, "300");
             Set(dialog, CDataloggerDlg::kIdDuration, "0.01");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A frequency sweep's result plot whose peak lies at 40 Hz, far from the sine.
        CThdResults& table = view->m_thdResults;
        // The old buffers are released before the counts change and the new ones are allocated
        // afterwards, so the buffers always match the counts in the table.
        table.FreeBuffers();
        table.m_pointCount = 3;
        table.m_channelCount = 1;
        table.m_sweepKind = 0;
        table.AllocateBuffers();
        for (int p = 0; p < 3; ++p)
        {
            // The points lie at 40, 60 and 80 Hz with values 0.5, 0.25 and about 0.17, so the
            // highest is the first one.
            table.m_frequencies[static_cast<std::size_t>(p)] = 40.0 + 20.0 * p;
            table.SetValue(0.5 / (p + 1), CThdResults::kTypeRms, p, 0);
        }
        view->ReplotSweepResults();
        ASSERT_TRUE(view->IsSweepResultMode());
        // The readouts must really have moved to the plot before the run starts. Otherwise they
        // would still describe the sine, and a run that wrongly recorded them would pass.
        ASSERT_TRUE(PumpUntil([&] { return readouts.m_adPeakPosition[0] < 100.0; }, 5000));

        log = m_dir / (std::string(c.name) + ".log");
        testsupport::FillAndConfirm settings(c.fill);
        RunCommand(c.command);
        const auto running = [&]
        {
            // The logger and the sweeps keep their jobs in different members. A job that does not
            // exist counts as not running.
            const auto& job = c.command == kDataLoggerCommand ? view->m_pLoggerJob : view->m_pSweepJob;
            return job && job->IsRunning();
        };
        ASSERT_TRUE(running());
        ASSERT_TRUE(PumpUntil([&] { return !running(); }, 30000));
        Pump(500);

        // Peak level and frequency of every recorded point.
        std::vector<std::pair<double, double>> points;
        if (c.command == kDataLoggerCommand)
        {
            std::istringstream text(testsupport::ReadBytes(log));
            for (std::string line; std::getline(text, line);)
            {
                double time = 0.0;
                double level = 0.0;
                double frequency = 0.0;
                // The scan must convert three numbers, which drops headings and empty lines; the
                // sample rate line is excluded by name.
                if (std::sscanf(line.c_str(), "%lf\t%lf\t%lf\t", &time, &level, &frequency) == 3 &&
                    line.find("Samplerate") == std::string::npos)
                    points.emplace_back(level, frequency);
            }
            EXPECT_EQ(points.size(), 3u);
        }
        else
        {
            // The table is the same object that held the invented plot, now filled by the sweep,
            // so its count and values are those of the run.
            EXPECT_GT(table.m_pointCount, 1);
            for (int p = 0; p < table.m_pointCount; ++p)
                points.emplace_back(table.GetValue(CThdResults::kTypePeakLevel, p, 0),
                                    table.GetValue(CThdResults::kTypePeakPosition, p, 0));
        }
        for (const auto& [level, frequency] : points)
        {
            // The simulated input ignores the generator, so even a step at 500 Hz or at -40 dB has
            // to record the sine at 1000 Hz and its live level. Values taken from the invented
            // plot would give 40 Hz.
            EXPECT_NEAR(frequency, 1000.0, 20.0);
            EXPECT_NEAR(level, livePeak, 1.0);
        }
    }
}

// A settings file's sweep keys set what the next sweep runs: the frequency sweep then steps
// through the file's points, at the file's time per step.
TEST_F(TrackingSweepMenuTest, TheSweepKeysOfASettingsFileSetTheFrequencySweep)
{
    CSndView* view = NewWindowOnSimulatedInput();
    ASSERT_NE(view, nullptr);
    // The shared settings are copied before the file is read and put back before the plan is
    // checked, so a failing check leaves nothing behind for later tests.
    const TrackingSweepSettings saved = GetTrackingSweepSettings();
    const fs::path path = m_dir / "sweep.ini";
    testsupport::WriteBytes(path,
                            "[Sweep Settings]\nSteps=5\nStart frequency=100\nStop frequency=1000\n"
                            "Time per step=700\nLog step=1\n");
    ASSERT_TRUE(view->ReadSettingsFile(path.string()));
    const TrackingSweepSettings settings = GetTrackingSweepSettings();
    GetTrackingSweepSettings() = saved;
    const SweepPlan plan = MakeFrequencySweepPlan(settings);
    ASSERT_EQ(plan.frequencies.size(), 5u);
    EXPECT_DOUBLE_EQ(plan.frequencies.front(), 100.0);
    // Five logarithmic points from 100 to 1000 Hz are about 100, 177.8, 316.2, 562.3 and 1000. The
    // middle one is the square root of 100 times 1000; linear steps would give 550. The small
    // tolerances allow for rounding in the powers.
    EXPECT_NEAR(plan.frequencies[2], std::sqrt(100.0 * 1000.0), 1e-6);
    EXPECT_NEAR(plan.frequencies.back(), 1000.0, 1e-9);
    EXPECT_DOUBLE_EQ(plan.stepMs, 700.0);
}

// What the user chose in the frequency sweep's dialog is what a saved settings file holds.
TEST_F(TrackingSweepMenuTest, TheSweepDialogsValuesGoIntoASavedSettingsFile)
{
    CSndView* view = StartMeasuring();
    ASSERT_NE(view, nullptr);
    const TrackingSweepSettings saved = GetTrackingSweepSettings();
    const fs::path log = m_dir / "dialog.log";
    AnsweredFrequencySweep sweep(log, {"250", "4000", "2", "300", nullptr, false});
    RunCommand(kFrequencySweepCommand);
    ASSERT_TRUE(IsSweepRunning(*view)) << sweep.Trace();
    ASSERT_TRUE(PumpUntil([&] { return !IsSweepRunning(*view); }, 30000));
    Pump(300);
    const fs::path path = m_dir / "saved.ini";
    // The file is written while the shared settings still hold the dialog's values; only then are
    // the earlier ones restored.
    const bool written = view->WriteSettingsFile(path.string());
    GetTrackingSweepSettings() = saved;
    ASSERT_TRUE(written);
    CIniFile ini;
    ASSERT_TRUE(ini.SetFileName(path.string()));
    // The default of -1 is not a value the dialog was given, so a key missing from the file fails
    // the comparison.
    EXPECT_EQ(ini.ReadInt("Sweep Settings", "Steps", -1), 2);
    EXPECT_DOUBLE_EQ(ini.ReadDouble("Sweep Settings", "Start frequency", -1.0), 250.0);
    EXPECT_DOUBLE_EQ(ini.ReadDouble("Sweep Settings", "Stop frequency", -1.0), 4000.0);
    EXPECT_DOUBLE_EQ(ini.ReadDouble("Sweep Settings", "Time per step", -1.0), 300.0);
    // Only the lowest bit is compared, and it must be clear for linear steps. The default of -1
    // has that bit set, so a missing key fails here too.
    EXPECT_EQ(ini.ReadInt("Sweep Settings", "Log step", -1) & 1, 0);
}

// The sweep settings travel with the workspace: saved, changed, loaded back.
TEST_F(TrackingSweepMenuTest, AWorkspaceKeepsTheSweepSettings)
{
    TrackingSweepSettings& settings = GetTrackingSweepSettings();
    const TrackingSweepSettings saved = settings;
    settings.m_nSteps = 7;
    // The lowest bit is a switch of its own and the level unit sits in the bits above it, so both
    // parts have to survive the round trip.
    settings.m_nFlags = 1 | (tracking_sweep::kUnitWatt << 1);
    settings.m_dStartFrequency = 63.0;
    settings.m_dStopFrequency = 8000.0;
    settings.m_dStartLevel = -50.0;
    settings.m_dStopLevel = -4.0;
    settings.m_dTimePerStep = 450.0;
    settings.m_dFrequency = 2500.0;
    const std::vector<std::uint8_t> workspace = testsupport::StoreBytes(m_engine);
    // Resetting to the defaults between storing and loading means that a field the workspace does
    // not carry comes back as its default instead of passing with the value set above.
    settings = TrackingSweepSettings{};
    testsupport::LoadBytes(m_engine, workspace);
    const TrackingSweepSettings loaded = GetTrackingSweepSettings();
    // The reference still leads to the shared settings, so the earlier values go back before the
    // checks, which work on the loaded copy.
    settings = saved;
    EXPECT_EQ(loaded.m_nSteps, 7);
    EXPECT_EQ(loaded.m_nFlags, 1 | (tracking_sweep::kUnitWatt << 1));
    EXPECT_EQ(loaded.m_dStartFrequency, 63.0);
    EXPECT_EQ(loaded.m_dStopFrequency, 8000.0);
    EXPECT_EQ(loaded.m_dStartLevel, -50.0);
    EXPECT_EQ(loaded.m_dStopLevel, -4.0);
    EXPECT_EQ(loaded.m_dTimePerStep, 450.0);
    EXPECT_EQ(loaded.m_dFrequency, 2500.0);
}

}  // namespace
