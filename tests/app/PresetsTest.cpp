// The measurement presets, the user presets and the quick-start panel, run through their commands
// in the main frame on a temporary home. The presets' timers are fired by the tests themselves; the
// pictures of the panel and of two preset workspaces on pink noise are saved as PNG.
#include "app/AnalyzerApp.h"
#include "app/ChildFrame.h"
#include "app/CommandPrompts.h"
#include "app/CommandTable.h"
#include "app/ConfigPresetsDlg.h"
#include "app/LevelLoggers.h"
#include "app/MainFrame.h"
#include "app/QuickStartDlg.h"
#include "app/SndDoc.h"
#include "applications/LevelLogger.h"
#include "applications/ui/RtaLoggerCommands.h"
#include "common/RegistryValues.h"
#include "display/settings/ViewSettings.h"
#include "engine/AudioInWave.h"
#include "engine/SoundIn.h"
#include "platform/Registry.h"
#include "platform/ui/MdiContainer.h"
#include "tests/app/CommandRecorder.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/display/ScopedLanguage.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/FileBytes.h"
#include "texts/LanguageChoice.h"
#include "texts/TextTable.h"
#include "view/ParamViewManager.h"
#include "view/SndView.h"
#include "view/ViewDocument.h"
#include "view/ui/MeasurementsDlg.h"
#include "view/ui/SndViewWindow.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using testsupport::CommandRecorder;
using testsupport::FillAndConfirm;
using testsupport::Settle;

// Runs the event loop for at least the given wall-clock time by alternating a yield with a 10 ms
// sleep, so that other threads get the processor too. The steady clock keeps the span independent
// of changes to the system time. Zero returns without a single yield.
void SettleFor(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        // With true a nested yield returns quietly, where wxWidgets would otherwise assert. The
        // logger commands may call this through their wait hook while events are already being
        // handled.
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Opens one workspace on the simulated input and records the frame's timer requests without
// starting a timer. A test looks a request up in m_timers and then calls OnTimerFired itself, so
// the presets' delays cost no waiting and their phases run at a known moment.
class PresetsTest : public testsupport::EngineFrameFixture
{
protected:
    void SetUp() override
    {
        EngineFrameFixture::SetUp();
        // A skip in the base class's SetUp returns from that function only, so it has to be asked
        // for here before the frame is used.
        if (IsSkipped())
            return;
        // Every new workspace runs on the simulated input.
        WriteUserSettings("[Settings]\nCapture Mode=7\n");
        // Stands in for the frame's real timers. The member is read at each call, so a test can
        // still make timers unavailable after SetUp.
        m_frame->m_fnStartTimer = [this](int id, int milliseconds)
        {
            m_timers.emplace_back(id, milliseconds);
            return m_bTimersAvailable;
        };
        // The workspace is opened last, so that it finds the settings file written and the timer
        // hook in place.
        m_app->OnFileNew();
    }
    // The input is stopped first, so that the base class's teardown does not begin while the
    // engine is still being fed.
    void TearDown() override
    {
        m_engine.StopInput();
        EngineFrameFixture::TearDown();
    }
    // Replaces the whole settings file, so keys of an earlier call are gone unless they are
    // written again. The temporary stream is closed at the end of its statement, and the text is
    // on disk when the method returns.
    void WriteUserSettings(const std::string& text)
    {
        const std::filesystem::path file = m_app->m_DataFolders.GetPath(CDataFolders::kUserSettingsFile);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // Returns the container's own list, not a snapshot: it changes as windows open and close. A
    // test that compares before and after must copy it.
    const std::vector<MdiChildFrame*>& Frames() const { return m_frame->GetContainer()->GetChildFrames(); }
    // The view in the child frame at this position. After a preset, 0 is the level window and 1
    // the band window. An index past the end throws from at(), which fails the test.
    CSndView& View(std::size_t index) const
    {
        auto* child = dynamic_cast<CChildFrame*>(Frames().at(index));
        return child->GetViewWindow()->GetView();
    }
    // Looks for the exact pair of id and interval among the requests since m_timers was last
    // cleared; the same timer with another interval does not count.
    bool TimerStarted(int id, int milliseconds) const
    {
        return std::find(m_timers.begin(), m_timers.end(), std::pair{id, milliseconds}) != m_timers.end();
    }
    // Sets the three calibration values together, as the gain is derived from the offset: 20 dB
    // gives a factor of 10, 12.5 dB about 4.22. The offset is stored even with the calibration
    // off, so a test can see whether a preset leaves it alone.
    void SetCalibration(bool on, float offset)
    {
        m_engine.m_bCalibration = on ? 1 : 0;
        m_engine.m_fCalibrationOffset = offset;
        m_engine.m_dCalibrationGain = std::pow(10.0, 0.05 * offset);
    }
    // Enters the file of a user preset in the registry. Presets count from 1, and the command that
    // runs preset n is 32847 + n, so preset 3 belongs to 32850.
    void SetPresetFile(int preset, const std::string& path)
    {
        const platform::RegistryKey key =
            platform::RegistryKey::Open(CConfigPresetsDlg::PresetKey(preset), true);
        ASSERT_TRUE(key);
        ASSERT_EQ(WriteRegString(key, "Filename", path), 0);
    }
    // Searches the application's trace from its beginning for a part of a step. Steps of earlier
    // commands in the same test match too, so a check that something is absent has to come before
    // the action that causes it.
    bool TraceHas(const std::string& text) const
    {
        for (const std::string& step : m_app->GetTrace())
            if (step.find(text) != std::string::npos)
                return true;
        return false;
    }

    // The id and milliseconds of every request to the frame's timer hook, refused ones included.
    std::vector<std::pair<int, int>> m_timers;
    // What the hook answers; false acts as a system that has no timer left.
    bool m_bTimersAvailable = true;
};

// Eighteen runs in one frame, nine presets each without and with calibration. Every run after the
// first starts from the workspace of the one before, so a setting that a preset fails to replace
// shows up as a wrong value in the next.
TEST_F(PresetsTest, EveryPresetBuildsItsTwoWindowsWithRangesRatesAndBandsAndStartsInTwoPhases)
{
    struct Case
    {
        int command;
        const char* name;
        int bands;
        double lowest;  // 0: the band window's frequency range is left alone
        double highest;
        // 0 means that no fixed rate is expected; the checks then take the engine's rate as they
        // find it.
        int rate;
    };
    const Case cases[] = {
        {33001, "LIVE Monitor", 3, 0.0, 0.0, 44100},
        {33093, "Oktav", 1, 0.0, 0.0, 44100},
        {33100, "impact sound", 3, 50.0, 10000.0, 44100},
        {33106, "long-term recording", 3, 0.0, 0.0, 44100},
        {33081, "Ultraschall", 3, 81.0, 110000.0, 192000},
        {33088, "48kHz", 3, 81.0, 55000.0, 96000},
        {33082, "DIN45680", 3, 7.0, 130.0, 44100},
        {33084, "DIN15905-5", 3, 20.0, 22000.0, 44100},
        {33071, "FFT", 3, 0.0, 0.0, 0},
    };
    // An offset that is neither 0 nor a round step, and that a float holds exactly, so the shifted
    // axis limits can be compared as doubles.
    constexpr float kOffset = 12.5f;
    for (const Case& c : cases)
    {
        for (const bool calibrated : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (calibrated ? ", calibrated" : ", not calibrated"));
            SetCalibration(calibrated, kOffset);
            // Requests of the run before would otherwise satisfy this run's timer checks.
            m_timers.clear();
            // Lives until the end of the run, so it notes the commands of both phases.
            CommandRecorder commands;
            {
                // The DIN 15905 preset asks for the event and the measurement; both answer OK.
                int dinDialogs = 0;
                FillAndConfirm answer(
                    [&](wxDialog&, int)
                    {
                        ++dinDialogs;
                        return true;
                    });
                RunCommand(c.command);
                // The handler confirms whatever dialog comes up, so the count is what catches a
                // dialog from any other preset.
                EXPECT_EQ(dinDialogs, c.command == 33084 ? 2 : 0);
            }
            Settle();

            // Two windows side by side, filling the container, none over the other.
            ASSERT_EQ(Frames().size(), 2u);
            const wxRect a = Frames()[0]->GetRect();
            const wxRect b = Frames()[1]->GetRect();
            EXPECT_FALSE(a.Intersects(b));
            const wxSize client = m_frame->GetContainer()->GetClientSize();
            // As the two do not overlap, their areas add up to the part that is covered. In a
            // client area of 1000 by 600 they must cover at least 540000 of the 600000 pixels.
            EXPECT_GE(a.width * a.height + b.width * b.height, client.x * client.y * 9 / 10);
            // The calibration stays.
            EXPECT_EQ(m_engine.m_bCalibration, calibrated ? 1 : 0);
            EXPECT_FLOAT_EQ(m_engine.m_fCalibrationOffset, kOffset);

            // The order of the frames is part of what is checked: the level window comes first,
            // the band window second.
            const CViewSettings& first = *View(0).GetSettings();
            const CViewSettings& band = *View(1).GetSettings();
            EXPECT_EQ(band.m_bBarGraph, 1);
            EXPECT_EQ(band.m_nBandsPerOctave, c.bands);
            EXPECT_EQ(m_engine.m_nBandAnalyzerMode, c.bands);
            // The offset moves the axes only while the calibration is on. With 12.5 dB the band
            // window then runs from -97.5 to 17.5 dB, without it from -110 to 5 dB.
            const double shift = calibrated ? kOffset : 0.0;
            EXPECT_DOUBLE_EQ(band.m_Axes.m_dYMin, -110.0 + shift);
            EXPECT_DOUBLE_EQ(band.m_Axes.m_dYMax, 5.0 + shift);
            EXPECT_DOUBLE_EQ(first.m_Axes.m_dYMin, -80.0 + shift);
            // Calibrated, the top lies 20 dB lower before the shift: -15 + 12.5 = -2.5 dB, against
            // 5 dB uncalibrated.
            EXPECT_DOUBLE_EQ(first.m_Axes.m_dYMax, calibrated ? -15.0 + shift : 5.0);
            if (c.highest > 0.0)
            {
                EXPECT_DOUBLE_EQ(band.m_Axes.m_dXMin, c.lowest);
                EXPECT_DOUBLE_EQ(band.m_Axes.m_dXMax, c.highest);
            }
            // The band analysers measure the bands the window shows: the level monitor's frequency
            // range is the window's without its margins, or the defaults, 20 Hz to 20 kHz, where the
            // window keeps a new window's range, whatever the preset before had (the FFT preset's
            // range follows the rate).
            const double lowest = c.rate == 0 ? band.m_Axes.m_dXMin : c.lowest;
            const double highest = c.rate == 0 ? band.m_Axes.m_dXMax : c.highest;
            // The window is a tenth wider than the measured range at both ends. For 81 Hz to 110
            // kHz the monitor measures from 81 / 0.9 = 90 Hz to 110000 / 1.1 = 100 kHz.
            EXPECT_DOUBLE_EQ(m_engine.m_dLevelMinFrequency, highest > 0.0 ? lowest / 0.9 : 20.0);
            EXPECT_DOUBLE_EQ(m_engine.m_dLevelMaxFrequency, highest > 0.0 ? highest / 1.1 : 20000.0);
            if (c.rate > 0)
                EXPECT_EQ(m_engine.m_nSampleRate, c.rate);
            else
            {
                // The FFT preset: the band window's range follows the rate.
                const bool ultrasound = m_engine.m_nSampleRate > 48000;
                EXPECT_DOUBLE_EQ(band.m_Axes.m_dXMin, ultrasound ? 81.0 : 80.0);
                EXPECT_DOUBLE_EQ(band.m_Axes.m_dXMax, ultrasound ? 110000.0 : 2200.0);
            }
            // The first window runs the level monitor with its four LEQ parameter windows.
            EXPECT_EQ(first.m_nDisplayKind & 1, 1);
            EXPECT_EQ(m_engine.m_nLevelMonitorMode, 1);
            // Stops the test when the count is wrong, since the states 0 and 3 are read next.
            ASSERT_EQ(View(0).GetParamViews().GetCount(), 4);
            EXPECT_EQ(View(0).GetParamViews().GetState(0).nParameter, 17);
            EXPECT_EQ(View(0).GetParamViews().GetState(3).nParameter, 20);

            // Phase one ends with processing off and timer 712; the timer's command starts.
            EXPECT_EQ(m_engine.m_bProcessingEnabled.load(), 0);
            EXPECT_EQ(m_app->m_bPresetStarted, 1);
            ASSERT_TRUE(TimerStarted(CMainFrame::kTimerPresetsSecondPhase, 500));
            {
                // Uncalibrated, the quick calibration asks for the calibrator's level; Cancel.
                FillAndConfirm quick([](wxDialog&, int) { return false; });
                // Takes the place of the 500 ms wait. The handler posts its command, and the
                // events have to be pumped before its effects can be seen.
                m_frame->OnTimerFired(CMainFrame::kTimerPresetsSecondPhase);
                Settle();
                // A calibrated run must get through the second phase without opening a dialog,
                // which the count of 0 proves.
                EXPECT_EQ(quick.m_shown, calibrated ? 0 : 1);
            }
            Settle();
            EXPECT_TRUE(commands.Saw(command_id::kPresetsSecondPhase));
            EXPECT_EQ(m_engine.m_bProcessingEnabled.load(), 1);
            EXPECT_TRUE(commands.Saw(view_command::kStart));
            // The FFT layout follows, after the quick calibration when it was asked for.
            EXPECT_TRUE(commands.Saw(33072));
            // Must appear exactly in the runs that showed the quick calibration's dialog.
            EXPECT_EQ(commands.Saw(32925), !calibrated);
            if (calibrated)
            {
                // The FFT layout: a level measurement's toolbars and the reset of all
                // measurements a second later.
                for (const char* name : {"STIPA", "Options1", "Impulse"})
                    EXPECT_FALSE(m_frame->IsToolbarShown(m_frame->FindToolbar(name))) << name;
                // The logger's toolbar is expected to show just when it has command buttons; an
                // empty one stays hidden.
                EXPECT_EQ(m_frame->IsToolbarShown(m_frame->GetLoggerToolbar()),
                          CMainFrame::HasCommandButtons(m_frame->GetLoggerToolbar()));
                EXPECT_TRUE(TimerStarted(CMainFrame::kTimerResetMeasurements, 1000));
                // The layout of the second phase must not undo the ranges that the first phase
                // set.
                EXPECT_DOUBLE_EQ(View(1).GetSettings()->m_Axes.m_dYMin, -110.0 + shift);
                EXPECT_DOUBLE_EQ(View(0).GetSettings()->m_Axes.m_dYMax, -15.0 + shift);
            }
            else
            {
                EXPECT_FALSE(m_frame->IsToolbarShown(m_frame->FindToolbar("Options1")));
                EXPECT_EQ(m_engine.m_bCalibration, 0) << "Cancel leaves the calibration off";
            }
            // Shown again so that the next run starts with it visible; its hidden state there then
            // proves that the preset hid it.
            m_frame->ShowToolbar(m_frame->FindToolbar("Options1"), true);
        }
    }
}

// Calibrated on a calibrator's tone less than 20 dB below full scale (94 dB at -9.03 dB), the first
// window keeps the preset's top, so that the tone reads inside its plot, at the preset's start and
// in the layout that follows; with the tone lower down the top is 20 dB lower as ever.
TEST_F(PresetsTest, TheFirstWindowKeepsTheCalibratorsLevelInsideItsRange)
{
    // The tone's level follows from the offset: 94 - 103.03 = -9.03 dB would lie above a top of
    // -15 dB, so the top stays at 5. 94 - 124 = -30 dB lies below -15 dB, so the lower top holds
    // it.
    struct Case
    {
        float offset;  // the calibration's: 94 dB minus the tone's level in dB of full scale
        double top;    // of the first window, in dB of full scale
    };
    for (const Case c : {Case{103.03f, 5.0}, Case{124.0f, -15.0}})
    {
        SetCalibration(true, c.offset);
        // The reference and the offset together give the tone's level, so both must be set before
        // the preset runs.
        m_engine.m_dQuickCalibrationReference = 94.0;
        m_timers.clear();
        RunCommand(33001);
        Settle();
        // The expected value is formed from the same float offset. The double 103.03 differs from
        // it by more than EXPECT_DOUBLE_EQ allows.
        EXPECT_DOUBLE_EQ(View(0).GetSettings()->m_Axes.m_dYMax, c.top + c.offset) << c.offset;
        EXPECT_DOUBLE_EQ(View(0).GetSettings()->m_Axes.m_dYMin, -80.0 + c.offset) << c.offset;
        ASSERT_TRUE(TimerStarted(CMainFrame::kTimerPresetsSecondPhase, 500));
        // With the calibration on no dialog is expected, so none is answered here.
        m_frame->OnTimerFired(CMainFrame::kTimerPresetsSecondPhase);
        Settle();
        EXPECT_DOUBLE_EQ(View(0).GetSettings()->m_Axes.m_dYMax, c.top + c.offset) << c.offset;
        EXPECT_DOUBLE_EQ(View(1).GetSettings()->m_Axes.m_dYMax, 5.0 + c.offset) << c.offset;
    }
}

// Each preset sets the interval of its level logger (and its DIN 15905 mode): the logger's Start
// after the preset takes it over, and a run of the LIVE Monitor logs blocks of one second of input.
TEST_F(PresetsTest, EachPresetSetsTheIntervalOfItsLevelLogger)
{
    // Connects the level loggers to the engine for this test and takes them off again in the
    // destructor, which also runs when an ASSERT leaves the test early.
    struct Loggers
    {
        Loggers(CAnalyzerApp& app, CSoundIn& engine) : m_engine(engine)
        {
            app.m_pLevelLoggers->Attach(&engine);
            // The logger commands' waits pump events here, so the window system and the engine's
            // messages keep moving while a command waits.
            CRtaLoggerCommands::s_wait = [](int milliseconds) { SettleFor(milliseconds); };
        }
        // The input stops before the loggers are taken from the engine, so no block is being
        // delivered while the channels are cleared. All of this happens before the fixture's
        // TearDown.
        ~Loggers()
        {
            CRtaLoggerCommands::s_wait = {};
            m_engine.StopInput();
            for (int c = 0; c < CLevelLoggers::kChannels; ++c)
                m_engine.SetLevelLogger(c, nullptr);
        }
        CSoundIn& m_engine;
    } loggers(*m_app, m_engine);
    struct Case
    {
        int command;
        const char* name;
        double interval;
        // The planned length divided by the interval: 3600 blocks of 1 s are an hour, 6000 of 0.1
        // s ten minutes, 86400 of 1 s a day and 21600 of 1 s six hours.
        std::int64_t blocks;
    };
    const Case cases[] = {
        {33001, "LIVE Monitor", 1.0, 3600}, {33093, "Oktav", 1.0, 3600},
        {33100, "impact sound", 0.1, 6000}, {33106, "long-term recording", 1.0, 86400},
        {33081, "Ultraschall", 0.1, 6000},  {33088, "48kHz", 0.1, 6000},
        {33082, "DIN45680", 1.0, 3600},     {33084, "DIN15905-5", 1.0, 21600},
        {33071, "FFT", 1.0, 3600},
    };
    // The windows measure the simulated input; calibrated, the second phase asks for no calibrator.
    m_engine.SetInputDevice(CSoundIn::kInputSimulated, std::make_unique<CAudioIn_Sim>());
    // An offset of 0 dB makes the gain 1, so the calibration counts as on without changing a
    // level.
    SetCalibration(true, 0.0f);
    // The logger of the first channel, one object for the whole loop. Each preset must overwrite
    // the interval and mode that the preset before it left there.
    CLevelLogger& logger = *m_app->m_pLevelLoggers->Get(0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            // Confirms the two dialogs of the DIN 15905 preset; for the other presets it has
            // nothing to do.
            FillAndConfirm answer([](wxDialog&, int) { return true; });
            RunCommand(c.command);
        }
        Settle();
        m_frame->OnTimerFired(CMainFrame::kTimerPresetsSecondPhase);
        Settle();
        // The logger toolbar's Start.
        RunCommand(33075);
        ASSERT_TRUE(logger.IsRunning());
        // Both intervals are read after Start, so the check covers what the preset set and what
        // the start took over from it.
        EXPECT_DOUBLE_EQ(logger.m_fastInterval, c.interval);
        EXPECT_DOUBLE_EQ(logger.m_interval, c.interval);
        EXPECT_EQ(logger.m_plannedBlocks, c.blocks);
        // Only the DIN 15905 preset logs in DIN mode; the FFT preset comes after it.
        EXPECT_EQ(logger.m_dinMode, c.command == 33084 ? 1 : 0);
        // One preset is enough to measure real blocks; the others are checked by their settings,
        // as their runs would take too long.
        if (c.command == 33001)
        {
            // The wait ends with the second block or after ten seconds, so a logger that counts
            // nothing fails the next check and does not hang the test.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (logger.GetBlocksCounted() < 2 && std::chrono::steady_clock::now() < end)
                SettleFor(50);
            ASSERT_GE(logger.GetBlocksCounted(), 2);
            EXPECT_EQ(m_engine.m_nSampleRate, 44100);
            // One second at 44100 Hz is 44100 samples. The second block is checked as well,
            // because samples lost or counted twice at the border between blocks would show there.
            EXPECT_EQ(logger.GetSampleCount(0), 44100);
            EXPECT_EQ(logger.GetSampleCount(1), 44100);
        }
        // Stopped before the next preset, so that each preset meets an idle logger.
        RunCommand(33076);
        EXPECT_FALSE(logger.IsRunning());
    }
}

// The two windows are built before the timer is asked for, so they are there although the preset
// cannot go on to its second phase.
TEST_F(PresetsTest, WithoutATimerTheUserIsToldAndThePresetDoesNotStart)
{
    m_bTimersAvailable = false;
    CommandRecorder commands;
    RunCommand(33001);
    Settle();
    EXPECT_TRUE(TraceHas("message box: Not enough timers available for this window."));
    EXPECT_EQ(Frames().size(), 2u);
    // The start belongs to the second phase, which nobody fires here.
    EXPECT_FALSE(commands.Saw(view_command::kStart));
}

TEST_F(PresetsTest, FileNewKeepsTheCalibrationAndTheDcBlock)
{
    SetCalibration(true, 7.0f);
    m_engine.m_bDcBlock = 1;
    // Replaces the workspace that SetUp opened, hence one frame afterwards and not two.
    RunCommand(command_id::kFileNewKeepSettings);
    EXPECT_EQ(m_engine.m_bCalibration, 1);
    EXPECT_FLOAT_EQ(m_engine.m_fCalibrationOffset, 7.0f);
    EXPECT_EQ(m_engine.m_bDcBlock, 1);
    EXPECT_EQ(Frames().size(), 1u);
}

// Two timers are at work: the frame's for the preset's second phase and the panel's for the start
// question. Each has its own hook, and the test fires them in the order in which they would run
// out, 500 ms before four seconds.
TEST_F(PresetsTest, CancelInTheLongTermStartQuestionLeavesThePresetSetUpAndTheLoggerNotStarted)
{
    CQuickStartDlg* panel = m_frame->GetPanel();
    ASSERT_NE(panel, nullptr);
    std::vector<std::pair<int, int>> panelTimers;
    panel->m_fnStartTimer = [&](int id, int milliseconds)
    {
        panelTimers.emplace_back(id, milliseconds);
        return true;
    };
    CommandRecorder commands;
    RunCommand(command_id::kShowPanel);
    EXPECT_TRUE(panel->IsShown());
    wxCommandEvent click(wxEVT_BUTTON, CQuickStartDlg::kIdLongTerm);
    // The event names its button as a real click does. As a command event it travels from the
    // button up to the panel, where it is handled.
    click.SetEventObject(panel->FindWindow(CQuickStartDlg::kIdLongTerm));
    panel->FindWindow(CQuickStartDlg::kIdLongTerm)->ProcessWindowEvent(click);
    EXPECT_FALSE(panel->IsShown());
    Settle();
    // Exactly one request, so the click asked for the question once.
    ASSERT_EQ(panelTimers.size(), 1u);
    {
        // The uncalibrated preset asks for the quick calibration; Cancel.
        FillAndConfirm quick([](wxDialog&, int) { return false; });
        m_frame->OnTimerFired(CMainFrame::kTimerPresetsSecondPhase);
        Settle();
    }
    panel->OnTimerFired(CQuickStartDlg::kTimerStartQuestion);
    Settle();
    EXPECT_TRUE(TraceHas(std::string("message box: ") + CQuickStartDlg::kStartQuestion));
    EXPECT_TRUE(TraceHas("preset 0/3"));
    EXPECT_EQ(Frames().size(), 2u);
    EXPECT_EQ(View(1).GetSettings()->m_nBandsPerOctave, 3);
    EXPECT_TRUE(commands.Saw(view_command::kStart));
    // The preset itself measures, as the start command above shows, while the logger's start was
    // not sent.
    EXPECT_FALSE(commands.Saw(33075));
}

// --- user presets ---------------------------------------------------------------------------

wxMenu* UserPresetsMenu(wxMenuBar* bar)
{
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i)
    {
        wxMenu* menu = bar->GetMenu(i);
        // The menu is recognised by its first command, since its labels change with the language
        // and with the user's names. An empty menu is passed over before its first item is asked
        // for.
        if (menu->GetMenuItemCount() > 0 &&
            menu->FindItemByPosition(0)->GetId() == command_id::WxCommandId(32848))
            return menu;
    }
    // No menu begins with the first user preset's command.
    return nullptr;
}

TEST_F(PresetsTest, SetupWritesTheTenNamesAndTheMenuShowsThemInTheCurrentLanguage)
{
    // This pointer is used until the end of the test, so setup and the change of language must
    // alter the items of this menu and not put another menu in its place.
    wxMenu* menu = UserPresetsMenu(m_frame->GetMenuBar());
    ASSERT_NE(menu, nullptr);
    // The ten presets, a separator, the five preset wizards, a separator, "setup" and the
    // impact-sound panel.
    ASSERT_EQ(menu->GetMenuItemCount(), 19u);
    // Positions count from 0: the presets are 0 to 9, a separator 10, the wizards 11 to 15, a
    // separator 16, setup 17 and the impact-sound panel 18.
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "Preset 1");
    EXPECT_EQ(menu->FindItemByPosition(11)->GetItemLabelText(), "Reverberation time");
    EXPECT_EQ(menu->FindItemByPosition(13)->GetItemLabelText(), "Delay");
    EXPECT_EQ(menu->FindItemByPosition(15)->GetItemLabelText(), "Freq. response with MLS");
    EXPECT_EQ(menu->FindItemByPosition(15)->GetId(), command_id::WxCommandId(32843));
    EXPECT_TRUE(menu->FindItemByPosition(16)->IsSeparator());
    EXPECT_EQ(menu->FindItemByPosition(17)->GetItemLabelText(), "setup");
    EXPECT_EQ(menu->FindItemByPosition(18)->GetItemLabelText(), "Impact sound");
    {
        FillAndConfirm answer(
            [](wxDialog& dialog)
            {
                // The name fields have consecutive ids that start one above the base. The umlaut
                // in each name shows whether UTF-8 survives the way through the dialog, the
                // registry and the menu.
                for (int i = 1; i <= CConfigPresetsDlg::kPresetCount; ++i)
                    static_cast<wxTextCtrl*>(dialog.FindWindow(CConfigPresetsDlg::kIdNameBase + i))
                        ->SetValue(wxString::FromUTF8("Messung Ä" + std::to_string(i)));
            });
        RunCommand(33050);
        EXPECT_EQ(answer.m_shown, 1);
    }
    for (int i = 1; i <= CConfigPresetsDlg::kPresetCount; ++i)
    {
        // Presets count from 1 but menu positions from 0: preset 3 sits at position 2 and has the
        // command 32850.
        EXPECT_EQ(CConfigPresetsDlg::ReadPresetValue(i, "name", ""), "Messung Ä" + std::to_string(i));
        EXPECT_EQ(menu->FindItemByPosition(static_cast<std::size_t>(i - 1))->GetItemLabelText().utf8_string(),
                  "Messung Ä" + std::to_string(i));
        EXPECT_EQ(menu->FindItemByPosition(static_cast<std::size_t>(i - 1))->GetId(),
                  command_id::WxCommandId(32847 + i));
    }
    EXPECT_TRUE(menu->FindItemByPosition(10)->IsSeparator());
    // German: "setup" in the language's words.
    displaytest::ScopedLanguage german(LANGUAGE_GERMAN);
    // Rewrites the labels in the language that is now in force. The ids must stay, and so must the
    // user's own names, which are not translated.
    m_app->UpdatePresetsMenu(false);
    EXPECT_EQ(menu->FindItemByPosition(17)->GetItemLabelText().utf8_string(),
              GetTextForLanguage(1000288, LANGUAGE_GERMAN));
    EXPECT_EQ(menu->FindItemByPosition(17)->GetId(), command_id::WxCommandId(33050));
    EXPECT_EQ(menu->FindItemByPosition(18)->GetItemLabelText().utf8_string(), "Trittschall");
    EXPECT_EQ(menu->FindItemByPosition(2)->GetItemLabelText().utf8_string(), "Messung Ä3");
}

// Starts from three windows and another FFT size, so that the single window and the size of 8192
// can only come from the preset.
TEST_F(PresetsTest, AnIniPresetAppliesToTheFirstWindowOfAFreshWorkspace)
{
    const std::string ini = m_home.File("preset.ini").string();
    std::ofstream(ini) << "[Settings]\nFFT size=8192\n";
    SetPresetFile(3, ini);
    m_app->ConnectDocument();
    m_app->m_pDocument->EnsureViewCount(3, true);
    // A copy, since the command is expected to change the title in the application.
    const std::string oldTitle = m_app->m_strWorkspaceTitle;
    ASSERT_NE(m_engine.m_nFftSize, 8192);
    ASSERT_EQ(Frames().size(), 3u);
    // 32847 + 3, the command of the preset whose file was just set.
    RunCommand(32850);
    Settle();
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_NE(m_app->m_strWorkspaceTitle, oldTitle);
    EXPECT_EQ(m_engine.m_nFftSize, 8192);
}

TEST_F(PresetsTest, AWorkspacePresetOpensAsTheWorkspace)
{
    m_app->ConnectDocument();
    m_app->m_pDocument->EnsureViewCount(3, true);
    ASSERT_EQ(Frames().size(), 3u);
    const std::string wst = m_home.File("three.wst").string();
    ASSERT_TRUE(m_app->SaveWorkspaceAs(wst));
    // Goes back to one window after saving, so the three windows at the end must have been read
    // from the file.
    m_app->OnFileNew();
    ASSERT_EQ(Frames().size(), 1u);
    SetPresetFile(10, wst);
    // 32847 + 10, the last of the ten presets.
    RunCommand(32857);
    Settle();
    EXPECT_EQ(Frames().size(), 3u);
    EXPECT_EQ(m_app->m_strWorkspacePath, wst);
}

TEST_F(PresetsTest, AnEmptyOrMissingPresetFileLeavesTheWorkspaceAsItWas)
{
    m_app->ConnectDocument();
    m_app->m_pDocument->EnsureViewCount(2, true);
    ASSERT_EQ(Frames().size(), 2u);
    // Copied because Frames() refers to the live list, which would equal itself whatever happened.
    // Comparing pointers also notices windows that were closed and replaced by as many new ones.
    const std::vector<MdiChildFrame*> before = Frames();
    const std::string title = m_app->m_strWorkspaceTitle;
    // Empty: nothing at all.
    RunCommand(32848);
    Settle();
    EXPECT_EQ(Frames(), before);
    // Has to stand before the missing files are tried, as their messages remain in the trace.
    EXPECT_FALSE(TraceHas("message box"));
    // Gone since it was chosen: the user reads its name, the windows stay.
    for (const char* name : {"gone.ini", "gone.wst"})
    {
        const std::string missing = m_home.File(name).string();
        SetPresetFile(2, missing);
        RunCommand(32849);
        Settle();
        // The path is part of the text searched for, so the message about the first missing file
        // cannot pass for the second.
        EXPECT_TRUE(TraceHas("message box: The file of this preset does not exist:\n" + missing)) << name;
        EXPECT_EQ(Frames(), before) << name;
        EXPECT_EQ(m_app->m_strWorkspaceTitle, title);
    }
}

// --- the quick-start panel ------------------------------------------------------------------

// Notes a wizard's command and keeps it from its handler.
class WizardCommandCatcher : public wxEventFilter
{
public:
    // An id of 0 catches nothing, which lets the caller create the catcher in every round and
    // decide by the id alone.
    explicit WizardCommandCatcher(int id) : m_id(id != 0 ? command_id::WxCommandId(id) : -1)
    {
        wxEvtHandler::AddFilter(this);
    }
    // wxWidgets keeps just the pointer of a filter, so it must be removed before the object is
    // gone.
    ~WizardCommandCatcher() override { wxEvtHandler::RemoveFilter(this); }
    // Sees an event before any handler does. Event_Processed ends its way here; Event_Skip lets it
    // go on as usual.
    int FilterEvent(wxEvent& event) override
    {
        return m_id != -1 && event.GetEventType() == wxEVT_MENU && event.GetId() == m_id ? Event_Processed
                                                                                         : Event_Skip;
    }

private:
    // The wxWidgets id of the command to catch, or -1 for none.
    int m_id;
};

// Builds its application inside each test, because the answers to the message boxes are given
// through the environment and must be set before the application exists.
class QuickStartPanelTest : public testsupport::MainFrameFixture
{
protected:
    void Start(const char* answers)
    {
        ::setenv("TESSARIN_TEST_ANSWERS", answers, 1);
        // The old application is destroyed first. Assigning the new one directly would construct
        // it while the old one still lives.
        m_app.reset();
        m_app = std::make_unique<CAnalyzerApp>();
        Create(1);
        m_panel = m_frame->GetPanel();
        ASSERT_NE(m_panel, nullptr);
        // The panel belongs to the frame that Create has just made, so its timer hook can be set
        // only now.
        m_panel->m_fnStartTimer = [this](int id, int milliseconds)
        {
            m_timers.emplace_back(id, milliseconds);
            return true;
        };
    }
    // Sends the click straight to the button, which would handle it even when disabled. The check
    // of IsEnabled keeps the test to what a user can do.
    void Click(int id)
    {
        auto* button = dynamic_cast<wxButton*>(m_panel->FindWindow(id));
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->IsEnabled()) << id;
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }
    CQuickStartDlg* m_panel = nullptr;
    std::vector<std::pair<int, int>> m_timers;
};

TEST_F(QuickStartPanelTest, ItsCommandShowsItAndEveryEnabledButtonPostsItsCommandAndHidesIt)
{
    InstallCommandPrompts();
    Start("");
    EXPECT_FALSE(m_panel->IsShown());
    // The third button of the large main toolbar brings it up.
    wxToolBar* main = m_frame->GetToolbarTable()[0];
    // Guards the reads of the tool at position 2 below.
    ASSERT_EQ(main->GetToolsCount(), 3u);
    EXPECT_EQ(main->GetToolByPos(2)->GetId(), command_id::WxCommandId(command_id::kShowPanel));
    EXPECT_TRUE(main->GetToolByPos(2)->IsEnabled());
    EXPECT_EQ(main->GetToolByPos(2)->GetShortHelp(), "Quick-start panel");
    int enabled = 0;
    for (const CQuickStartDlg::Button& button : CQuickStartDlg::GetButtons())
    {
        SCOPED_TRACE(button.caption);
        auto* control = dynamic_cast<wxButton*>(m_panel->FindWindow(button.id));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetLabel().utf8_string(), button.caption);
        // Null when the command table has no such command; the check below tests the entry before
        // its handler.
        const CommandEntry* entry = FindCommand(button.command);
        // Every button's command has its handler: the reverberation and loudness wizards are there.
        EXPECT_TRUE(control->IsEnabled());
        EXPECT_TRUE(entry && entry->handler);
        ++enabled;
        // A wizard's own run is not part of this test: its command is noted and goes no further.
        WizardCommandCatcher catcher(button.newWorkspaceFirst ? button.command : 0);
        // Each click hides the panel, so every round has to bring it up again.
        wxCommandEvent show(wxEVT_MENU, command_id::WxCommandId(command_id::kShowPanel));
        m_frame->ProcessWindowEvent(show);
        EXPECT_TRUE(m_panel->IsShown());
        EXPECT_EQ(m_app->m_bQuickStartShown, 1);
        CommandRecorder commands;
        Click(button.id);
        // Checked before the events are pumped: the panel hides within the click, while the
        // button's command is posted and arrives with the Settle below.
        EXPECT_FALSE(m_panel->IsShown());
        EXPECT_EQ(m_app->m_bQuickStartShown, 0);
        Settle();
        EXPECT_TRUE(commands.Saw(button.command));
    }
    // Counted once a round, so this is the number of buttons in the table; a button added or
    // dropped changes it.
    EXPECT_EQ(enabled, 13);
    // The picture of the panel.
    m_panel->Show();
    testsupport::SavePicture(m_panel, "quick-start-panel.png");
}

TEST_F(QuickStartPanelTest, TheLongTermButtonAsksToStartFourSecondsLaterOkStartsTheLogger)
{
    // The answers are used up in this order, which is also the loop's: the first question gets OK,
    // the second Cancel.
    Start("ok,cancel");
    for (const bool ok : {true, false})
    {
        m_timers.clear();
        CommandRecorder commands;
        Click(CQuickStartDlg::kIdLongTerm);
        Settle();
        EXPECT_TRUE(commands.Saw(33106));
        ASSERT_EQ(m_timers.size(), 1u);
        EXPECT_EQ(m_timers[0],
                  std::pair(CQuickStartDlg::kTimerStartQuestion, CQuickStartDlg::kStartQuestionMs));
        // The preset alone must not start the logger; that waits for the answer to the question.
        EXPECT_FALSE(commands.Saw(33075));
        m_panel->OnTimerFired(CQuickStartDlg::kTimerStartQuestion);
        Settle();
        // OK posts the logger's start; Cancel leaves the preset set up and not started.
        EXPECT_EQ(commands.Saw(33075), ok);
    }
    // The trace spans both rounds, so the question must stand in it exactly twice. Whole steps are
    // compared, as a search for a part could not count them.
    int questions = 0;
    const std::string question = std::string("message box: ").append(CQuickStartDlg::kStartQuestion);
    for (const std::string& step : m_app->GetTrace())
        if (step == question)
            ++questions;
    EXPECT_EQ(questions, 2);
}

// --- pictures on pink noise --------------------------------------------------------------------

// Pink noise (-3 dB per octave) at 44.1 kHz, stereo 16 bit: white noise through a sum of
// first-order low-passes spread over the audio band.
std::vector<std::int16_t> PinkNoise(int frames)
{
    // Two samples per frame, left and right interleaved, both with the same value.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
    // A fixed seed, so every run measures the same noise.
    std::uint32_t state = 22222u;
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (int i = 0; i < frames; ++i)
    {
        // A linear congruential generator; the unsigned arithmetic wraps at 2^32, which is its
        // modulus. The low bits of such a generator repeat quickly, so the next line drops eight
        // of them.
        state = state * 1664525u + 1013904223u;
        // Maps the upper 24 bits to -1 up to just below 1: 0 gives -1, and 2^23 gives 0.
        const double white = (static_cast<double>(state >> 8) / double(1u << 24)) * 2.0 - 1.0;
        // The nearer the factor is to 1, the lower the corner: at 44.1 kHz 0.99886 puts it at
        // about 8 Hz, 0.55 at about 4.2 kHz. The sum of these stages falls roughly as pink noise
        // does.
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
        // Set after the sum has read it, so this term adds the white noise of the sample before.
        // Moving the line up would change the filter.
        b6 = white * 0.115926;
        // Clamped before the cast, because converting a double outside the range of 16 bits is
        // undefined. A sum of 12 would give 36000 and becomes 32767.
        const auto value = static_cast<std::int16_t>(std::clamp(pink * 3000.0, -32767.0, 32767.0));
        samples[static_cast<std::size_t>(i) * 2] = value;
        samples[static_cast<std::size_t>(i) * 2 + 1] = value;
    }
    return samples;
}

// Runs the presets on the wave input, with ALSA's file plugin delivering pink noise from a raw
// file in place of a sound card.
class PresetPicturesTest : public PresetsTest
{
protected:
    void SetUp() override
    {
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "the ALSA configuration files are not installed";
        PresetsTest::SetUp();
        if (IsSkipped())
            return;
        m_config = std::make_unique<testsupport::AlsaTestConfig>(m_home.Root());
        // Thirty seconds, 1323000 frames or 5292000 bytes of 16-bit stereo, longer than one
        // picture's measuring time.
        const std::vector<std::int16_t> samples = PinkNoise(44100 * 30);
        const auto infile = m_home.File("pink.raw");
        std::filesystem::create_directories(infile.parent_path());
        ASSERT_TRUE(testsupport::WriteBytes(
            infile, std::string_view(reinterpret_cast<const char*>(samples.data()), samples.size() * 2)));
        // The default capture device reads the pink noise.
        m_config->AddText(
            "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  format \"raw\"\n"
            "  file \"/dev/null\"\n  infile \"" +
            infile.string() + "\"\n}\n");
        m_config->Apply();
        m_engine.SetInputDevice(CSoundIn::kInputWave, std::make_unique<CAudioIn_Wave>());
        // Overwrites the simulated input that the base class's SetUp chose. The workspace already
        // open keeps its input; the one the preset opens reads these settings.
        WriteUserSettings("[Settings]\nCapture Mode=0\nCapture Device=0\nSample rate=44100\n");
        m_frame->SetSize(1100, 760);
        // What the program's start-up switches on before a window shows live data.
        g_bDisplayRestart = 1;
    }
    // The base class stops the input, which reads through this ALSA configuration, so the
    // configuration goes last.
    void TearDown() override
    {
        PresetsTest::TearDown();
        m_config.reset();
    }
    // Runs both phases of a preset, lets it measure for a while and saves the main frame as a
    // picture. A failed ASSERT in here ends this method but not the test that called it.
    void RunAndPicture(int command, const std::string& name)
    {
        RunCommand(command);
        Settle();
        {
            // The uncalibrated preset asks for the quick calibration; Cancel.
            FillAndConfirm quick([](wxDialog&, int) { return false; });
            m_frame->OnTimerFired(CMainFrame::kTimerPresetsSecondPhase);
            Settle();
        }
        ASSERT_EQ(Frames().size(), 2u);
        EXPECT_EQ(m_engine.m_nInputMode, CSoundIn::kInputWave);
        // Real time is needed here, as the noise has to be captured and analysed before there are
        // bars to draw.
        SettleFor(2500);
        EXPECT_TRUE(m_engine.IsRunning());
        // The band window shows bars of the noise.
        const CPlot& plot = View(1).GetPlot();
        EXPECT_GT(plot.m_nBandCount, 5);
        EXPECT_TRUE(m_frame->SaveScreenshot(
            (std::filesystem::path(TESSARIN_TEST_OUTPUT_DIR) / ("preset-" + name + ".png")).string()));
    }
    std::unique_ptr<testsupport::AlsaTestConfig> m_config;
};

TEST_F(PresetPicturesTest, LiveMonitorAndOctaveOnPinkNoise)
{
    RunAndPicture(33001, "live-monitor");
    // Each window's readout lies inside that window: the two are not on one spot.
    wxRect readouts[2];
    for (std::size_t w = 0; w < 2; ++w)
    {
        CViewWindow* window = View(w).GetWindow();
        auto* own = dynamic_cast<CSndViewWindow*>(window);
        ASSERT_NE(own, nullptr);
        // Screen coordinates, so that readouts belonging to different windows can be compared with
        // each other.
        readouts[w] = own->GetReadoutWindow(0)->GetScreenRect();
        const wxRect area = own->GetScreenRect();
        EXPECT_TRUE(area.Contains(readouts[w].GetTopLeft())) << w;
    }
    EXPECT_FALSE(readouts[0].Intersects(readouts[1]));
    // The LEQ, SPL and C-peak windows of the first window read the noise, not "--".
    CParamViewManager& parameters = View(0).GetParamViews();
    ASSERT_EQ(parameters.GetCount(), 4);
    // A value's text has no "dB" until there is a level, so the wait ends once the first three
    // windows show one, or fails after ten seconds. The fourth window is left out.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            for (int p = 0; p < 3; ++p)
                if (parameters.GetState(p).meter.strValueText.find("dB") == std::string::npos)
                    return false;
            return true;
        },
        10000));
    for (int p = 0; p < 3; ++p)
    {
        double level = NAN;
        const std::string& text = parameters.GetState(p).meter.strValueText;
        // Reads the number at the start of the text; a text that begins with "--" yields none and
        // fails here.
        ASSERT_EQ(std::sscanf(text.c_str(), "%lf", &level), 1)
            << parameters.GetState(p).strTitle << ": " << text;
        // Wide limits: they tell a measured level from a missing or runaway one and do not check
        // the noise's exact level.
        EXPECT_GT(level, -100.0) << parameters.GetState(p).strTitle;
        EXPECT_LT(level, 10.0) << parameters.GetState(p).strTitle;
    }
    // A second preset in the same frame replaces the first one's windows, so the band window must
    // now show whole octaves.
    RunAndPicture(33093, "octave");
    EXPECT_EQ(View(1).GetSettings()->m_nBandsPerOctave, 1);
}

}  // namespace
