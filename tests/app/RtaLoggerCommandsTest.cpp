// The real-time analyser and level logger commands reached through Tessarin's menus, on the real
// engine and the simulated input under a virtual X server: the RTA toggles and speeds with their
// check marks, the enabling of Save and View results, the memory limit of Start and what Start
// takes over, a logged run saved, loaded and shown as a level course, the DIN 15905 dialogs, and a
// DIN 15905 run over three periods whose folder gets its results page and export.
#include "app/LevelLoggers.h"
#include "app/MainFrame.h"
#include "applications/LevelLogger.h"
#include "applications/ui/DIN15905Dlgs.h"
#include "applications/ui/RtaLoggerCommands.h"
#include "common/IniFile.h"
#include "common/TextDataFiles.h"
#include "display/settings/ViewSettings.h"
#include "dsp/BandAnalyzer.h"
#include "dsp/FrequencyWeighting.h"
#include "engine/AudioFileReader.h"
#include "engine/AudioInSim.h"
#include "platform/gfx/RecordingCanvas.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/applications/LoggerTestSupport.h"
#include "tests/display/ScopedLanguage.h"
#include "texts/TextTable.h"
#include "view/LongLoad.h"
#include "view/SndView.h"
#include "view/ui/LevelMonitorDlg.h"
#include "view/ui/MeasurementValueDlgs.h"
#include "view/ui/MeasurementsDlg.h"
#include "view/ui/SndViewWindow.h"
#include "view/ui/SweepResultDlgs.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void SetEdit(wxDialog& dialog, int id, const char* text)
{
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->ChangeValue(text);
}

// The texts of the message boxes shown while it lives, each answered with OK.
class MessageLog
{
public:
    MessageLog()
        : m_responder(
              [this](const platform::ui::MessageBoxRequest& request)
              {
                  texts.push_back(request.text);
                  return wxID_OK;
              })
    {
    }
    std::vector<std::string> texts;

private:
    platform::ui::ScopedMessageBoxResponder m_responder;
};

class RtaLoggerCommandsTest : public testsupport::EngineFrameFixture
{
protected:
    void SetUp() override
    {
        EngineFrameFixture::SetUp();
        if (IsSkipped())
            return;
        CRtaLoggerCommands::s_wait = [](int milliseconds) { Pump(milliseconds); };
        m_app->m_pLevelLoggers->Attach(&m_engine);
        m_app->OnFileNew();
        wxTheApp->Yield(true);
        m_view = m_frame->GetActiveView();
        ASSERT_NE(m_view, nullptr);
        m_engine.StopInput();
        m_engine.SetInputDevice(CSoundIn::kInputSimulated, std::make_unique<CAudioIn_Sim>());
        m_engine.m_nInputMode = CSoundIn::kInputSimulated;
        g_bDisplayRestart = 1;
        m_engine.m_bProcessingEnabled.store(1);
        m_frame->SetSize(1100, 760);
    }
    void TearDown() override
    {
        CRtaLoggerCommands::s_wait = {};
        CRtaLoggerCommands::s_chooseFolder = {};
        DestroyFrame();
        m_engine.StopInput();
        for (int c = 0; c < CLevelLoggers::kChannels; ++c)
            m_engine.SetLevelLogger(c, nullptr);
        MainFrameFixture::TearDown();
    }
    CLevelLogger& Logger() { return *m_app->m_pLevelLoggers->Get(0); }
    CViewSettings& Settings() { return *m_view->GetSettings(); }
    bool MenuEnabled(int id)
    {
        wxMenuBar* bar = m_frame->GetMenuBar();
        for (size_t i = 0; i < bar->GetMenuCount(); ++i)
            bar->GetMenu(i)->UpdateUI();
        wxMenuItem* item = bar->FindItem(command_id::WxCommandId(id));
        return item && item->IsEnabled();
    }
    // A stopped run of `blocks` made-up blocks in the first channel's logger, or the one given, with
    // the records makeRecord(block, record) gives.
    void StoreSyntheticRun(int blocks) { StoreSyntheticRun(Logger(), blocks, blocks); }
    void StoreSyntheticRun(CLevelLogger& logger, int blocks, int planned,
                           CLevelRecord (*makeRecord)(std::int64_t, int) = loggertest::SyntheticRecord)
    {
        loggertest::SetUpSynthetic(logger, m_clock);
        logger.m_plannedBlocks = planned;
        ASSERT_TRUE(logger.AllocateBlocks());
        ASSERT_TRUE(logger.Start());
        std::vector<CLevelRecord> scratch;
        for (int b = 0; b < blocks; ++b)
            loggertest::FeedBlock(logger, b, scratch, makeRecord);
        logger.Stop();
    }
    // A stopped run of `blocks` half-second blocks with the records makeRecord gives, saved as a
    // data set and loaded through Logger > Load into the window: its level course.
    void LoadCourse(int blocks, CLevelRecord (*makeRecord)(std::int64_t, int))
    {
        CLevelLogger other("", "");
        other.m_journalOn = false;
        loggertest::SetUpSynthetic(other, m_clock, 44100.0, 0.5);
        other.m_plannedBlocks = blocks;
        ASSERT_TRUE(other.AllocateBlocks());
        ASSERT_TRUE(other.Start());
        std::vector<CLevelRecord> scratch;
        for (int b = 0; b < blocks; ++b)
            loggertest::FeedBlock(other, b, scratch, makeRecord);
        other.Stop();
        const std::filesystem::path file =
            m_home.File(std::string("logs/course") + std::to_string(blocks) + ".ini");
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(other.WriteDataFile(file.string(), ""));
        {
            platform::ui::ScopedFileDialogResponder answer([&](const platform::ui::FileDialogRequest&)
                                                           { return file.string(); });
            RunCommand(33074);
        }
        ASSERT_EQ(m_view->GetViewMode(), 271);
        Pump(700);
    }
    loggertest::TestClock m_clock;
    CSndView* m_view = nullptr;
};

TEST_F(RtaLoggerCommandsTest, RtaTogglesAndSpeedsShowTheirCheckMarks)
{
    wxMenuItem* third = m_frame->GetMenuBar()->FindItem(command_id::WxCommandId(32801));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetItemLabelText().utf8_string(), "1\u22153 octave RTA");

    struct Step
    {
        int command;
        int barGraph, bands;
        bool octave, thirdOctave;
    };
    // Third octave on; octave switches to octaves; octave again switches the RTA off, and the
    // spectrum gets back the FFT size, window and weighting it had before.
    m_engine.m_nFftSize = 2048;
    m_engine.m_nWindowType = 5;
    m_engine.m_nWeightingType = 0;
    const Step steps[] = {
        {32801, 1, 3, false, true}, {32798, 1, 1, true, false}, {32798, 0, 0, false, false}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.command);
        RunCommand(step.command);
        EXPECT_EQ(Settings().m_bBarGraph, step.barGraph);
        EXPECT_EQ(Settings().m_nBandsPerOctave, step.bands);
        EXPECT_EQ(MenuChecked(32798), step.octave);
        EXPECT_EQ(MenuChecked(32801), step.thirdOctave);
        EXPECT_FALSE(MenuChecked(32926));
        const bool on = step.barGraph != 0;
        EXPECT_EQ(m_engine.m_nFftSize, on ? 8192 : 2048);
        EXPECT_EQ(m_engine.m_bWindowEnable, 1);
        EXPECT_EQ(m_engine.m_nWindowType, on ? 1 : 5);
        EXPECT_EQ(m_engine.m_nWeightingType, on ? 1 : 0);
    }
    // The status bar says what is in force: no weighting, the window given back.
    const CSndView& view = *m_frame->GetActiveView();
    EXPECT_EQ(view.GetStatusTexts()[4], GetWeightingName(0));
    EXPECT_NE(view.GetStatusTexts()[5].find("Harris"), std::string::npos) << view.GetStatusTexts()[5];

    // 1/N octave: the dialog offers 6 while the RTA is off; Cancel changes nothing, OK takes 12.
    m_engine.m_nWeightingType = 2;
    {
        testsupport::FillAndConfirm cancel([](wxDialog&, int) { return false; });
        RunCommand(32926);
        EXPECT_EQ(Settings().m_bBarGraph, 0);
    }
    {
        testsupport::FillAndConfirm answer(
            [](wxDialog& dialog)
            {
                auto* bands = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CSelectBandsDlg::kIdBands));
                ASSERT_NE(bands, nullptr);
                EXPECT_EQ(bands->GetValue(), "6");
                bands->ChangeValue("12");
            });
        RunCommand(32926);
        EXPECT_EQ(answer.m_shown, 1);
    }
    EXPECT_EQ(Settings().m_nBandsPerOctave, 12);
    EXPECT_TRUE(MenuChecked(32926));
    EXPECT_FALSE(MenuChecked(32801));
    EXPECT_EQ(m_engine.m_nWeightingType, 2) << "1/N octave keeps the frequency weighting";

    const std::pair<int, int> speeds[] = {{33065, 1}, {33067, 2}, {33066, 3},
                                          {33092, 4}, {33068, 6}, {33069, 7}};
    for (const auto& [id, code] : speeds)
    {
        RunCommand(id);
        EXPECT_EQ(Settings().m_nTimeWeighting, code);
        for (const auto& [other, otherCode] : speeds)
            EXPECT_EQ(MenuChecked(other), other == id) << id << " " << other;
    }
}

TEST_F(RtaLoggerCommandsTest, SaveAndViewResultsNeedStoredBlocksAndSaveIsOffInDinMode)
{
    EXPECT_FALSE(MenuEnabled(33073));
    EXPECT_FALSE(MenuEnabled(33077));
    StoreSyntheticRun(5);
    EXPECT_TRUE(MenuEnabled(33073));
    EXPECT_TRUE(MenuEnabled(33077));
    Logger().m_dinMode = 1;
    EXPECT_FALSE(MenuEnabled(33073));
    EXPECT_TRUE(MenuEnabled(33077));
    Logger().m_dinMode = 0;
    EXPECT_FALSE(MenuChecked(33075));
}

TEST_F(RtaLoggerCommandsTest, StartRefusesMoreThan1000MegabytesAndTakesTheLevelMonitorSettings)
{
    RunCommand(32801);
    ASSERT_TRUE(PumpUntil([&] { return m_engine.IsRunning(); }, 5000));
    MessageLog log;
    std::vector<std::string>& messages = log.texts;
    m_engine.m_bCalibration = 1;
    m_engine.m_fCalibrationOffset = 12.5f;
    m_engine.m_dLevelShortTime = 0.2;

    // 10 million blocks of 1904 bytes: refused with the message, nothing started.
    m_engine.m_nLevelHistoryLength = 10'000'000;
    RunCommand(33075);
    // Three wideband records and the third-octave bands of the analyser, 56 bytes each, a block.
    const int records = Logger().m_widebandCount + Logger().GetLoggedBandCount();
    EXPECT_EQ(Logger().m_widebandCount, 3);
    EXPECT_GE(Logger().GetLoggedBandCount(), 28);
    EXPECT_EQ(Logger().GetRequiredMemory(), 10'000'000LL * records * 56);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(
        messages[0].rfind("Der Speicherbedarf beträgt mehr als 1GB!\nBitte vergrößern Sie das Messintervall "
                          "(aktuell 0.200000s).",
                          0),
        0u)
        << messages[0];
    EXPECT_FALSE(Logger().IsRunning());
    EXPECT_FALSE(MenuChecked(33075));

    // 500 thousand blocks (less than 1000 MB) start, with the level monitor's times and the calibration
    // offset.
    m_engine.m_nLevelHistoryLength = 500'000;
    RunCommand(33075);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(Logger().IsRunning());
    EXPECT_TRUE(MenuChecked(33075));
    EXPECT_DOUBLE_EQ(Logger().m_fastInterval, 0.2);
    EXPECT_DOUBLE_EQ(Logger().m_interval, 0.2);
    EXPECT_EQ(Logger().m_plannedBlocks, 500'000);
    EXPECT_DOUBLE_EQ(Logger().m_calibrationOffset, 12.5);
    RunCommand(33076);
    EXPECT_FALSE(Logger().IsRunning());
    EXPECT_FALSE(MenuChecked(33075));

    // Without calibration the offset is 0.
    m_engine.m_bCalibration = 0;
    m_engine.m_nLevelHistoryLength = 50;
    RunCommand(33075);
    EXPECT_TRUE(Logger().IsRunning());
    EXPECT_DOUBLE_EQ(Logger().m_calibrationOffset, 0.0);
    RunCommand(33076);
}

// "Start" carries the check mark while the logger runs and "Stop" while it does not; both stay
// enabled.
TEST_F(RtaLoggerCommandsTest, StartAndStopShowWhetherTheLoggerRuns)
{
    RunCommand(32801);
    ASSERT_TRUE(PumpUntil([&] { return m_engine.IsRunning(); }, 5000));
    m_engine.m_dLevelShortTime = 0.2;
    m_engine.m_nLevelHistoryLength = 500;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        EXPECT_FALSE(MenuChecked(33075));
        EXPECT_TRUE(MenuChecked(33076));
        EXPECT_TRUE(MenuEnabled(33075));
        EXPECT_TRUE(MenuEnabled(33076));
        RunCommand(33075);
        ASSERT_TRUE(Logger().IsRunning());
        EXPECT_TRUE(MenuChecked(33075));
        EXPECT_FALSE(MenuChecked(33076));
        EXPECT_TRUE(MenuEnabled(33076));
        RunCommand(33076);
        ASSERT_FALSE(Logger().IsRunning());
    }
    EXPECT_FALSE(MenuChecked(33075));
    EXPECT_TRUE(MenuChecked(33076));
}

// An average time shorter than one sample (the level monitor takes any time above 0) would log blocks
// that hold no samples: "Start" says so and starts nothing, so there is nothing to save; a time of
// a sample and a half, or the usual 0.1 s, starts.
TEST_F(RtaLoggerCommandsTest, StartRefusesAnAverageTimeShorterThanOneSample)
{
    RunCommand(32801);
    ASSERT_TRUE(PumpUntil([&] { return m_engine.IsRunning(); }, 5000));
    MessageLog log;
    std::vector<std::string>& messages = log.texts;
    m_engine.m_nLevelHistoryLength = 50;
    const double rate = m_engine.m_nSampleRate;
    struct Case
    {
        double averageTime;
        bool refused;
    };
    const Case cases[] = {{1e-9, true}, {0.5 / rate, true}, {1.5 / rate, false}, {0.1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.averageTime);
        messages.clear();
        m_engine.m_dLevelShortTime = c.averageTime;
        RunCommand(33075);
        if (c.refused)
        {
            ASSERT_EQ(messages.size(), 1u) << "a run of blocks without samples started without a word";
            EXPECT_NE(messages[0].find("shorter than one sample at " +
                                       std::to_string(m_engine.m_nSampleRate) + " Hz"),
                      std::string::npos)
                << messages[0];
            EXPECT_FALSE(Logger().IsRunning());
            EXPECT_EQ(Logger().GetStoredBlocks(), 0);
            EXPECT_FALSE(MenuEnabled(33073)) << "Save offers a run of blocks without samples";
        }
        else
        {
            EXPECT_TRUE(messages.empty()) << messages.front();
            EXPECT_TRUE(Logger().IsRunning());
            RunCommand(33076);
        }
    }
}

// "Start" before the measurement was ever started (no input opened, no band analyser yet) starts
// the measurement itself: a run it must refuse says why and leaves the measurement stopped, a run it
// may begin logs the input.
TEST_F(RtaLoggerCommandsTest, StartBeforeTheMeasurementWasStartedStartsItOrSaysWhyNot)
{
    MessageLog log;
    std::vector<std::string>& messages = log.texts;
    m_engine.m_nLevelHistoryLength = 50;
    ASSERT_EQ(m_engine.GetBandAnalyzer(0), nullptr);
    ASSERT_FALSE(m_engine.IsRunning());
    ASSERT_TRUE(MenuEnabled(33075));

    // An average time shorter than one sample: the message, and nothing runs.
    m_engine.m_dLevelShortTime = 1e-9;
    RunCommand(33075);
    ASSERT_EQ(messages.size(), 1u) << "Start did nothing without a word";
    EXPECT_NE(messages[0].find("shorter than one sample"), std::string::npos) << messages[0];
    EXPECT_FALSE(Logger().IsRunning());
    EXPECT_FALSE(m_engine.IsRunning());

    // The usual 0.1 s: the measurement runs and the logger stores the input's blocks.
    messages.clear();
    m_engine.m_dLevelShortTime = 0.1;
    RunCommand(33075);
    EXPECT_TRUE(messages.empty()) << messages.front();
    ASSERT_TRUE(Logger().IsRunning());
    EXPECT_TRUE(m_engine.IsRunning());
    EXPECT_TRUE(MenuChecked(33075));
    EXPECT_TRUE(PumpUntil([&] { return Logger().GetStoredBlocks() >= 3; }, 10000));
    RunCommand(33076);
    EXPECT_FALSE(Logger().IsRunning());
}

// The level monitor's dialog filled in: on, 0.1 s intervals, `number` of them, the recorder ticked
// or not.
void FillLevelMonitor(wxDialog& dialog, const char* number, bool recorder)
{
    dynamic_cast<wxCheckBox*>(dialog.FindWindow(CLevelMonitorDlg::kActive))->SetValue(true);
    SetEdit(dialog, CLevelMonitorDlg::kAverageTime, "0.1");
    SetEdit(dialog, CLevelMonitorDlg::kNumber, number);
    auto* check = dynamic_cast<wxCheckBox*>(dialog.FindWindow(CLevelMonitorDlg::kRecorder));
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(check->IsShown());
    check->SetValue(recorder);
}

// The level monitor's "Recorder" switch, ticked in its dialog (Plug-Ins > Level monitor), makes the
// logger's next run record its channel: a 16-bit mono WAVE file at the input's rate that holds the
// whole run, within one block of the input; unticked, the next run records nothing.
TEST_F(RtaLoggerCommandsTest, LevelMonitorsRecorderSwitchRecordsTheLoggedRun)
{
    // The monitor's set-up with the recorder ticked or not, then the logger's "Start".
    const auto startLogging = [&](bool recorder)
    {
        testsupport::FillAndConfirm answer([&](wxDialog& dialog)
                                           { FillLevelMonitor(dialog, "1000", recorder); });
        RunCommand(view_command::kLevelMonitor);
        EXPECT_EQ(answer.m_shown, 1);
        EXPECT_EQ(m_engine.m_bRecorder, recorder ? 1 : 0);
        RunCommand(33075);
        return Logger().IsRunning();
    };
    ASSERT_TRUE(startLogging(true));
    ASSERT_TRUE(Logger().GetRecorder().IsRecording());
    const std::string file = Logger().m_waveRecorderFile;
    ASSERT_TRUE(PumpUntil([&] { return Logger().GetBlocksCounted() >= 20; }, 10000));
    RunCommand(33076);
    EXPECT_FALSE(Logger().GetRecorder().IsRecording());
    const std::int64_t runSamples = Logger().GetRunSamples();
    WaveFileInfo info;
    ASSERT_EQ(GetWaveFileInfo(file, info), 1) << file;
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.bits, 16);
    EXPECT_EQ(info.sampleRate, m_engine.m_nSampleRate);
    EXPECT_GE(runSamples, 2 * m_engine.m_nSampleRate);
    EXPECT_LE(std::fabs(info.length - static_cast<double>(runSamples)), m_engine.m_nBlockLength.load())
        << info.length << " frames recorded, " << runSamples << " logged";

    // Unticked: the next run records nothing.
    ASSERT_TRUE(startLogging(false));
    EXPECT_FALSE(Logger().GetRecorder().IsRecording());
    RunCommand(33076);
}

// The 16-bit samples of a WAVE file's "data" chunk, empty when the file has none.
std::vector<std::int16_t> WaveSamples(const std::filesystem::path& path)
{
    const std::string bytes = ReadText(path);
    const auto field = [&bytes](std::size_t at)
    {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return value;
    };
    std::vector<std::int16_t> samples;
    for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + ((field(at + 4) + 1) & ~1u))
        if (bytes.compare(at, 4, "data") == 0)
        {
            const std::size_t count = std::min<std::size_t>(field(at + 4), bytes.size() - at - 8) / 2;
            samples.resize(count);
            std::memcpy(samples.data(), bytes.data() + at + 8, count * 2);
            break;
        }
    return samples;
}

// A logged run of a minute with the recorder ticked, the input calibrated 20 dB down: the recording
// holds the whole minute within one block of the input, at the input's rate, and the samples as
// the input delivered them (the full-scale sine of the simulated input), not as calibrated. A run
// that crosses the half hour is split there: the files of the run are taken together.
TEST_F(RtaLoggerCommandsTest, TheRecordingOfAMinutesRunIsTheUncalibratedInputForTheWholeMinute)
{
    constexpr double kSeconds = 60.0;
    m_engine.m_bCalibration = 1;
    m_engine.m_fCalibrationOffset = -20.0f;
    testsupport::FillAndConfirm answer([&](wxDialog& dialog) { FillLevelMonitor(dialog, "600", true); });
    RunCommand(view_command::kLevelMonitor);
    ASSERT_EQ(answer.m_shown, 1);
    RunCommand(33075);
    ASSERT_TRUE(Logger().IsRunning());
    ASSERT_TRUE(Logger().GetRecorder().IsRecording());
    EXPECT_NEAR(Logger().m_calibrationOffset, -20.0, 1e-6);
    const std::filesystem::path first = Logger().m_waveRecorderFile;
    // The run ends by itself at its planned length.
    ASSERT_TRUE(PumpUntil([&] { return !Logger().IsRunning(); }, static_cast<int>(kSeconds * 1000) + 30000));
    ASSERT_TRUE(PumpUntil([&] { return !Logger().GetRecorder().IsRecording(); }, 5000));
    const int rate = m_engine.m_nSampleRate;
    const int block = m_engine.m_nBlockLength.load();
    const std::int64_t runSamples = Logger().GetRunSamples();
    EXPECT_NEAR(static_cast<double>(runSamples), kSeconds * rate, block);

    std::vector<std::int16_t> samples;
    for (const auto& entry : std::filesystem::directory_iterator(first.parent_path()))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Recorder_", 0) != 0 || entry.path().extension() != ".wav")
            continue;
        WaveFileInfo info;
        ASSERT_EQ(GetWaveFileInfo(entry.path().string(), info), 1) << entry.path();
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.bits, 16);
        EXPECT_EQ(info.sampleRate, rate);
        const std::vector<std::int16_t> part = WaveSamples(entry.path());
        EXPECT_EQ(static_cast<double>(part.size()), info.length) << "the header's length is not the data's";
        samples.insert(samples.end(), part.begin(), part.end());
    }
    EXPECT_LE(std::fabs(static_cast<double>(samples.size()) - kSeconds * rate), block)
        << samples.size() << " frames recorded, " << runSamples << " logged";
    // The input's full-scale 1 kHz sine: its peak and RMS over the whole recording, and its rising
    // zero crossings (one a millisecond).
    ASSERT_GT(samples.size(), static_cast<std::size_t>(rate));
    int peak = 0;
    double square = 0.0;
    int crossings = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        square += static_cast<double>(samples[i]) * samples[i];
        crossings += i > 0 && samples[i - 1] < 0 && samples[i] >= 0 ? 1 : 0;
    }
    const double rms = std::sqrt(square / static_cast<double>(samples.size()));
    EXPECT_GE(peak, 32000) << "the recording is calibrated";
    EXPECT_NEAR(20.0 * std::log10(rms / 32767.0), 20.0 * std::log10(1.0 / std::sqrt(2.0)), 0.1);
    EXPECT_NEAR(crossings, 1000.0 * static_cast<double>(samples.size()) / rate, 2.0);
}

TEST_F(RtaLoggerCommandsTest, ALoggedRunIsSavedLoadedAndShownAsALevelCourse)
{
    const std::filesystem::path shots(TESSARIN_TEST_OUTPUT_DIR);
    RunCommand(32801);
    ASSERT_TRUE(PumpUntil([&] { return m_engine.IsRunning(); }, 5000));
    // 30 blocks of 0.1 s: the run stops itself after 3 s.
    m_engine.m_dLevelShortTime = 0.1;
    m_engine.m_nLevelHistoryLength = 30;
    RunCommand(33075);
    ASSERT_TRUE(Logger().IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return !Logger().IsRunning() && !MenuChecked(33075); }, 20000));
    EXPECT_EQ(Logger().GetStoredBlocks(), 30);
    EXPECT_GT(m_view->GetPlot().m_nBandCount, 20);
    EXPECT_TRUE(m_frame->SaveScreenshot((shots / "rta-third-octave.png").string()));

    const std::filesystem::path file = m_home.File("logs/run.ini");
    std::filesystem::create_directories(file.parent_path());
    {
        platform::ui::ScopedFileDialogResponder answer(
            [&](const platform::ui::FileDialogRequest& request)
            {
                EXPECT_TRUE(request.save);
                EXPECT_NE(request.wildcard.find("*.ini"), std::string::npos);
                return (file.parent_path() / "run").string();
            });
        ASSERT_TRUE(MenuEnabled(33073));
        RunCommand(33073);
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::exists(m_home.File("logs/run.bin")));

    // Loaded into a window without a frequency axis: its level course in mode 271.
    std::vector<double> saved;
    for (int b = 0; b < 30; ++b)
        saved.push_back(Logger().GetValue(0, b, 1, -1));
    m_view->OnCommand(view_command::kOscilloscope);
    {
        platform::ui::ScopedFileDialogResponder answer(
            [&](const platform::ui::FileDialogRequest& request)
            {
                EXPECT_FALSE(request.save);
                return file.string();
            });
        RunCommand(33074);
    }
    EXPECT_EQ(m_view->GetViewMode(), 271);
    EXPECT_EQ(Settings().m_nLoggerResultType, 0);
    EXPECT_EQ(Settings().m_nLoggerWeighting, 1);
    EXPECT_DOUBLE_EQ(Settings().m_dLoggerCentreFrequency, -1.0);
    Pump(500);
    const CPlot& plot = m_view->GetPlot();
    ASSERT_EQ(plot.m_dataRange.m_nPoints, 30);
    ASSERT_NE(plot.m_pData, nullptr);
    for (int b = 0; b < 30; ++b)
    {
        EXPECT_NEAR(plot.m_pData[b], saved[static_cast<std::size_t>(b)], 1e-3) << b;
        EXPECT_NEAR(plot.GetXValue(b), 0.1 * b, 1e-4) << b;
    }
    // The simulated sine reads the same level in every block after the first.
    EXPECT_NEAR(plot.m_pData[29], plot.m_pData[10], 0.1);
    // The time axis spans the course, from its first block to its last (shown in seconds).
    const double scale = plot.m_viewRange.m_dXScale > 0.0 ? plot.m_viewRange.m_dXScale : 1.0;
    EXPECT_NEAR(plot.m_viewRange.m_dXMin / scale, 0.0, 1e-6);
    EXPECT_NEAR(plot.m_viewRange.m_dXMax / scale, 2.9, 1e-3);
    EXPECT_TRUE(m_frame->SaveScreenshot((shots / "logger-level-course.png").string()));
}

// A logged run loaded while the measurement goes on: the measurement stops, and the run's levels
// stay the analyser's figures (its Leq and sample count that the statistics show), instead of the
// live input being added on to them.
TEST_F(RtaLoggerCommandsTest, ARunLoadedWhileMeasuringKeepsItsLevels)
{
    RunCommand(32801);
    ASSERT_TRUE(PumpUntil([&] { return m_engine.IsRunning(); }, 5000));
    m_view->OnCommand(view_command::kOscilloscope);
    ASSERT_TRUE(PumpUntil([&] { return m_engine.IsRunning(); }, 5000));
    // 60 blocks of 0.5 s at 44.1 kHz; the A-weighted channel's energy up to the last block is
    // 60 * 2 * 0.25.
    ASSERT_NO_FATAL_FAILURE(LoadCourse(60, loggertest::SyntheticRecord));
    const std::int64_t samples = 60 * 22050;
    const double leq = std::sqrt(60 * 2 * 0.25 / static_cast<double>(samples));
    CBandAnalyzer* analyzer = m_engine.GetBandAnalyzer(0);
    ASSERT_NE(analyzer, nullptr);
    const CLevelMeter& a = analyzer->m_meters[2];
    Pump(1500);
    EXPECT_FALSE(m_engine.IsRunning()) << "the measurement goes on over the loaded run";
    EXPECT_EQ(a.m_sampleCount, samples);
    EXPECT_NEAR(a.m_rmsSinceReset, leq, leq * 1e-9);
}

// Record r of block b of a steady tone of 74.84 dB whose Fast level wavers by a few
// hundred-thousandths of a dB.
CLevelRecord SteadyToneRecord(std::int64_t b, int r)
{
    CLevelRecord record = loggertest::SyntheticRecord(b, r);
    record.m_rmsFast = std::pow(10.0, (74.84 + 2e-5 * static_cast<double>(b % 5 - 2)) / 20.0);
    return record;
}

// The y labels of a window's plot as its frame draws them: the texts right-aligned beside the plot
// area.
std::vector<std::string> YLabels(CPlot& plot, const PlotRect& rect)
{
    gfx::RecordingCanvas canvas(rect.right, rect.bottom);
    plot.DrawFrame(canvas, rect.left, rect.top, rect.right, rect.bottom);
    std::vector<std::string> labels;
    for (const gfx::RecordingCanvas::Op& op : canvas.Ops())
        if (op.kind == gfx::RecordingCanvas::Kind::Text && op.align == gfx::Align::Right &&
            op.rect.right < plot.m_nPlotLeft)
            labels.push_back(op.text);
    return labels;
}

// The level course of a steady tone, loaded and scaled by the y auto scale to its few
// hundred-thousandths of a dB: every grid line of the y axis has a label of its own.
TEST_F(RtaLoggerCommandsTest, TheYAxisOfASteadyLevelCourseTellsItsLinesApart)
{
    CLevelLogger other("", "");
    other.m_journalOn = false;
    StoreSyntheticRun(other, 60, 60, SteadyToneRecord);
    const std::filesystem::path file = m_home.File("logs/steady.ini");
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(other.WriteDataFile(file.string(), ""));

    RunCommand(32801);
    ASSERT_TRUE(PumpUntil([&] { return m_engine.IsRunning(); }, 5000));
    m_view->OnCommand(view_command::kOscilloscope);
    {
        platform::ui::ScopedFileDialogResponder answer([&](const platform::ui::FileDialogRequest&)
                                                       { return file.string(); });
        RunCommand(33074);
    }
    ASSERT_EQ(m_view->GetViewMode(), 271);
    Pump(700);
    RunCommand(view_command::kYAutoScale);
    Pump(300);
    const CPlot& plot = m_view->GetPlot();
    ASSERT_EQ(plot.m_dataRange.m_nPoints, 60);
    EXPECT_NEAR(plot.m_viewRange.m_dYMin, 74.84, 1e-3);
    EXPECT_NEAR(plot.m_viewRange.m_dYMax, 74.84, 1e-3);
    CSndViewWindow* window = m_frame->GetActiveViewWindow();
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> labels = YLabels(m_view->GetPlot(), window->GetClientRect());
    ASSERT_GE(labels.size(), 3u);
    const std::set<std::string> different(labels.begin(), labels.end());
    EXPECT_EQ(different.size(), labels.size()) << labels.front() << " .. " << labels.back();
    for (const std::string& label : labels)
        EXPECT_NEAR(std::stod(label), 74.84, 1e-4) << label;
    EXPECT_TRUE(window->RenderImage().SaveFile(
        wxString(
            (std::filesystem::path(TESSARIN_TEST_OUTPUT_DIR) / "logger-steady-level-course.png").string()),
        wxBITMAP_TYPE_PNG));
}

// Record r of block b of a steady 60 dB course with one loud block, the twelfth.
CLevelRecord LoudTwelfthBlockRecord(std::int64_t b, int r)
{
    CLevelRecord record = loggertest::SyntheticRecord(b, r);
    record.m_rmsFast = b == 12 ? 10000.0 : 1000.0;
    return record;
}

// The readout window beside a loaded level course reads the times on its axis: the peak at the time
// of its block and the cursor where the pointer stands, in seconds, whether the axis counts seconds
// or (for a course longer than two and a half minutes) minutes.
TEST_F(RtaLoggerCommandsTest, TheReadoutsOfALevelCourseGiveTheTimesOfItsAxis)
{
    struct Case
    {
        const char* name;
        int blocks;       // of 0.5 s each
        double cursorAt;  // seconds
        const char* xTitle;
    };
    const Case cases[] = {
        {"a course of 30 s", 61, 10.0, "Time [s]"},
        {"a course of 200 s", 401, 40.0, "Time [min]"},
    };
    RunCommand(32801);
    ASSERT_TRUE(PumpUntil([&] { return m_engine.IsRunning(); }, 5000));
    // A course loads into a window without a frequency axis.
    m_view->OnCommand(view_command::kOscilloscope);
    CSndViewWindow* window = m_frame->GetActiveViewWindow();
    ASSERT_NE(window, nullptr);
    const CMeasurementsDlg* readout = window->GetReadoutWindow(0);
    ASSERT_NE(readout, nullptr);
    const auto shown = [&](int id) { return readout->GetControlText(id).utf8_string(); };
    using R = CReadoutTexts;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(LoadCourse(c.blocks, LoudTwelfthBlockRecord));
        CPlot& plot = m_view->GetPlot();
        ASSERT_EQ(plot.m_dataRange.m_nPoints, c.blocks);
        EXPECT_EQ(plot.m_strXTitle, c.xTitle);
        ASSERT_TRUE(readout->IsShown());

        // The loud block begins 6 s after the start.
        ASSERT_TRUE(PumpUntil([&] { return shown(R::kPeakPosition) == "6.00s"; }, 3000))
            << shown(R::kPeakPosition);
        EXPECT_NEAR(std::stod(shown(R::kPeakValue)), 80.0, 0.01) << shown(R::kPeakValue);

        // The pointer on the plot where its axis reads the cursor's time.
        const double scale = plot.m_viewRange.m_dXScale > 0.0 ? plot.m_viewRange.m_dXScale : 1.0;
        PlotPoint point;
        plot.ValueToPixel(&point, c.cursorAt * scale, plot.m_viewRange.m_dYMin);
        const int y = (plot.m_nPlotTop + plot.m_nPlotBottom) / 2;
        ASSERT_GT(point.x, plot.m_nPlotLeft);
        ASSERT_LT(point.x, plot.m_nPlotRight);
        m_frame->Raise();
        Pump(100);
        wxUIActionSimulator mouse;
        mouse.MouseMove(window->ClientToScreen(wxPoint(point.x, y)));
        // One pixel of the plot is a few hundredths of the span.
        const double pixel = (plot.m_viewRange.m_dXMax - plot.m_viewRange.m_dXMin) / scale /
                             std::max(1, plot.m_nPlotRight - plot.m_nPlotLeft);
        const auto cursorSeconds = [&]
        {
            const std::string text = shown(R::kCursorPosition);
            return text.size() > 1 && text.back() == 's' && std::isdigit(static_cast<unsigned char>(text[0]))
                       ? std::stod(text)
                       : -1.0;
        };
        EXPECT_TRUE(PumpUntil([&] { return std::fabs(cursorSeconds() - c.cursorAt) <= 2.0 * pixel; }, 5000))
            << shown(R::kCursorPosition) << " for the pointer at " << c.cursorAt << " s";
        mouse.MouseMove(window->ClientToScreen(wxPoint(2, 2)));
        Pump(100);
    }
    testsupport::SavePicture(m_frame, "logger-level-course-readouts.png");
}

// File > Export data in the window of a loaded level course writes one line per block: its time as
// the axis counts it (seconds, or minutes for a course longer than two and a half minutes) and its
// level in dB as the plot draws it: 60 dB, the loud twelfth block 80 dB.
TEST_F(RtaLoggerCommandsTest, TheExportOfALevelCourseWritesTheTimesAndLevelsOfItsBlocks)
{
    struct Case
    {
        const char* name;
        int blocks;        // of 0.5 s each
        double perSecond;  // axis units per second
    };
    const Case cases[] = {
        {"a course of 30 s", 61, 1.0},
        {"a course of 200 s", 401, 1.0 / 60.0},
    };
    RunCommand(32801);
    ASSERT_TRUE(PumpUntil([&] { return m_engine.IsRunning(); }, 5000));
    m_view->OnCommand(view_command::kOscilloscope);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(LoadCourse(c.blocks, LoudTwelfthBlockRecord));

        const std::filesystem::path exported =
            m_home.File(std::string("logs/export") + std::to_string(c.blocks) + ".txt");
        {
            testsupport::FillAndConfirm answer(
                [&](wxDialog& dialog)
                {
                    testsupport::SetEditText(dialog, CExportDlg::kIdFile, exported.string());
                    auto* header = dynamic_cast<wxCheckBox*>(dialog.FindWindow(CExportDlg::kIdHeader));
                    ASSERT_NE(header, nullptr);
                    header->SetValue(false);
                });
            RunCommand(view_command::kExportData);
        }
        std::istringstream lines(ReadText(exported));
        std::string line;
        int count = 0;
        while (std::getline(lines, line))
        {
            double x = NAN;
            double level = NAN;
            ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf", &x, &level), 2) << line;
            EXPECT_NEAR(x, 0.5 * count * c.perSecond, 1e-5) << line;
            EXPECT_NEAR(level, count == 12 ? 80.0 : 60.0, 1e-3) << line;
            ++count;
        }
        EXPECT_EQ(count, c.blocks);
    }
}

// A run saved by hand after its stop says when its last block ended: at the stop, never before the
// block began. With auto-save on, the last block begins where the last auto-save file ended.
TEST_F(RtaLoggerCommandsTest, ASavedRunsLastBlockEndsAtTheStop)
{
    struct Case
    {
        const char* name;
        int autoSaveMode;
        int lastBlockStart;  // seconds after the start
    };
    const Case cases[] = {
        {"without auto-save", 0, 0},
        {"after two auto-save files of 10 s", 1, 20},
    };
    const std::time_t start = loggertest::LocalTime(2024, 5, 1, 14, 0, 0);
    const int blocks = 25;  // of 1 s each; the run stops at 14:00:25
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLevelLogger& logger = Logger();
        loggertest::SetUpSynthetic(logger, m_clock, 44100.0, 1.0);
        logger.m_plannedBlocks = 100;
        logger.m_autoSaveMode = c.autoSaveMode;
        logger.m_autoSavePeriod = 10.0;
        m_clock.now = start;
        ASSERT_TRUE(logger.AllocateBlocks());
        ASSERT_TRUE(logger.Start());
        std::vector<CLevelRecord> scratch;
        for (int b = 0; b < blocks; ++b)
        {
            loggertest::FeedSyntheticBlock(logger, b, scratch);
            m_clock.now += 1;
            logger.RunWriterPass();
        }
        logger.Stop();
        EXPECT_EQ(logger.m_autoSavedFiles.size(), c.autoSaveMode ? 2u : 0u);

        const std::string name = "run" + std::to_string(c.autoSaveMode);
        const std::filesystem::path file = m_home.File("logs/" + name + ".ini");
        std::filesystem::create_directories(file.parent_path());
        {
            platform::ui::ScopedFileDialogResponder answer([&](const platform::ui::FileDialogRequest&)
                                                           { return (file.parent_path() / name).string(); });
            ASSERT_TRUE(MenuEnabled(33073));
            RunCommand(33073);
        }
        CIniFile ini;
        ASSERT_TRUE(ini.SetFileName(file.string()));
        EXPECT_EQ(ini.ReadTime(" info", "Stop time", 0), start + blocks);
        EXPECT_EQ(ini.ReadTime(" info", "Start time block", 0), start + c.lastBlockStart);
        EXPECT_EQ(ini.ReadTime(" info", "Stop time block", 0), start + blocks);
    }
}

// Load reads the data set through the program's long-load runner (its progress and a Cancel
// button), apart from the window's thread. A cancelled load leaves the logger's run, the window's
// mode and the user in peace: nothing is taken and nothing is said. A load that runs to its end
// shows the set's course.
TEST_F(RtaLoggerCommandsTest, ACancelledDataSetLoadLeavesTheRunAndTheWindowAsTheyWere)
{
    std::vector<std::string> messages;
    platform::ui::ScopedMessageBoxResponder responder(
        [&](const platform::ui::MessageBoxRequest& request)
        {
            messages.push_back(request.text);
            return wxID_OK;
        });
    // The set: 3000 blocks of made-up records, written by a logger of its own.
    CLevelLogger other("", "");
    other.m_journalOn = false;
    StoreSyntheticRun(other, 3000, 4000);
    const std::filesystem::path file = m_home.File("logs/long run.ini");
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(other.WriteDataFile(file.string(), ""));

    RunCommand(32801);
    ASSERT_TRUE(PumpUntil([&] { return m_engine.IsRunning(); }, 5000));
    ASSERT_NE(m_engine.GetBandAnalyzer(0), nullptr);
    // A window without a frequency axis, which a load turns to the set's level course.
    m_view->OnCommand(view_command::kOscilloscope);
    StoreSyntheticRun(20);
    const int mode = m_view->GetViewMode();
    ASSERT_NE(mode, 271);
    const std::int64_t blocks = Logger().GetStoredBlocks();
    ASSERT_GT(blocks, 10);
    const double last = Logger().GetRecord(blocks - 1, 1, -1).m_rmsFast;
    // The runner: the user cancels the load on its worker once it has told its first progress, or
    // lets it run to its end; the load's text and the worker's thread are noted.
    std::vector<std::string> texts;
    bool cancel = true;
    bool apart = true;
    SetLongLoadRunner(
        [&](const std::string& text, const LongLoadWork& work)
        {
            texts.push_back(text);
            const std::thread::id caller = std::this_thread::get_id();
            LongLoadControl control;
            std::thread worker(
                [&]
                {
                    apart = apart && std::this_thread::get_id() != caller;
                    if (cancel)
                        control.cancel.store(1);
                    work(control);
                });
            worker.join();
            return control.cancel.load() <= 0;
        });
    struct RunnerReset
    {
        ~RunnerReset() { SetLongLoadRunner({}); }
    } reset;
    platform::ui::ScopedFileDialogResponder answer([&](const platform::ui::FileDialogRequest&)
                                                   { return file.string(); });

    RunCommand(33074);
    EXPECT_EQ(texts, std::vector<std::string>{"Reading \"long run.ini\" ..."});
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(Logger().GetStoredBlocks(), blocks);
    EXPECT_EQ(Logger().GetRecord(blocks - 1, 1, -1).m_rmsFast, last);
    EXPECT_EQ(m_view->GetViewMode(), mode);

    cancel = false;
    RunCommand(33074);
    EXPECT_TRUE(apart);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(Logger().GetStoredBlocks(), 3000);
    EXPECT_EQ(Logger().GetRecord(2999, 1, -1).m_rmsFast, loggertest::SyntheticRecord(2999, 1).m_rmsFast);
    EXPECT_EQ(m_view->GetViewMode(), 271);
}

// Load is offered before the input has ever been opened (no band analyser yet, the RTA off), and it
// loads without a word: the run is there to be viewed.
TEST_F(RtaLoggerCommandsTest, ARunLoadsBeforeTheInputWasEverOpened)
{
    std::vector<std::string> messages;
    platform::ui::ScopedMessageBoxResponder responder(
        [&](const platform::ui::MessageBoxRequest& request)
        {
            messages.push_back(request.text);
            return wxID_OK;
        });
    CLevelLogger other("", "");
    other.m_journalOn = false;
    StoreSyntheticRun(other, 25, 40);
    const std::filesystem::path file = m_home.File("logs/earlier.ini");
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(other.WriteDataFile(file.string(), ""));

    ASSERT_EQ(&m_view->GetEngine(), &m_engine);
    ASSERT_EQ(Settings().m_bBarGraph, 0);
    ASSERT_FALSE(MenuEnabled(33077));
    ASSERT_TRUE(MenuEnabled(33074));
    ASSERT_EQ(m_engine.GetBandAnalyzer(0), nullptr);
    {
        platform::ui::ScopedFileDialogResponder answer(
            [&](const platform::ui::FileDialogRequest& request)
            {
                EXPECT_FALSE(request.save);
                return file.string();
            });
        RunCommand(33074);
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(Logger().GetStoredBlocks(), 25);
    EXPECT_EQ(Logger().GetRecord(24, 1, -1).m_rmsFast, loggertest::SyntheticRecord(24, 1).m_rmsFast);
    ASSERT_TRUE(MenuEnabled(33077));

    // View results, still without a band analyser: the window draws the run's Fast levels (it drew
    // an empty plot).
    {
        testsupport::FillAndConfirm confirm([](wxDialog&) {});
        RunCommand(33077);
        EXPECT_EQ(confirm.m_shown, 1);
    }
    ASSERT_EQ(m_engine.GetBandAnalyzer(0), nullptr);
    EXPECT_EQ(m_view->GetViewMode(), 271);
    Pump(500);
    const CPlot& plot = m_view->GetPlot();
    ASSERT_EQ(plot.m_dataRange.m_nPoints, 25);
    ASSERT_NE(plot.m_pData, nullptr);
    const int wideband = Settings().m_nLoggerWeighting;
    for (int b = 0; b < 25; ++b)
    {
        EXPECT_NEAR(plot.m_pData[b], Logger().GetValue(0, b, wideband, -1), 1e-3) << b;
        EXPECT_NEAR(plot.GetXValue(b), 0.1 * b, 1e-4) << b;
    }
    // The time axis spans the run.
    const double scale = plot.m_viewRange.m_dXScale > 0.0 ? plot.m_viewRange.m_dXScale : 1.0;
    EXPECT_NEAR(plot.m_viewRange.m_dXMax / scale, 2.4, 1e-3);
}

TEST_F(RtaLoggerCommandsTest, EventDialogSavesItsSectionOnlyAndLoadsBoth)
{
    const std::filesystem::path both = m_home.File("both.ini");
    std::filesystem::create_directories(both.parent_path());
    std::ofstream(both)
        << "[Veranstaltung]\nOrt=Stadtpark\nName=Sommerfest\n[Messung]\nTechniker=Eva\nK1=4.5\n";
    CDIN15905EventDlg dialog(m_frame);
    std::string answer = both.string();
    platform::ui::ScopedFileDialogResponder files([&](const platform::ui::FileDialogRequest&)
                                                  { return answer; });
    dialog.OnLoad();
    EXPECT_EQ(dialog.m_info.m_place, "Stadtpark");
    EXPECT_EQ(dialog.m_info.m_name, "Sommerfest");
    EXPECT_EQ(dialog.m_info.m_technician, "Eva");
    EXPECT_DOUBLE_EQ(dialog.m_info.m_k1, 4.5);
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CDIN15905EventDlg::kIdPlace))->GetValue(),
              "Stadtpark");

    // "Speichern" takes the edits and writes the event section only.
    dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CDIN15905EventDlg::kIdOrganiser))->ChangeValue("Stadt");
    answer = m_home.File("event").string();
    dialog.OnSave();
    const std::string text = ReadText(m_home.File("event.ini"));
    EXPECT_NE(text.find("[Veranstaltung]"), std::string::npos) << text;
    EXPECT_NE(text.find("Veranstalter=Stadt"), std::string::npos) << text;
    EXPECT_NE(text.find("ID="), std::string::npos) << text;
    EXPECT_EQ(text.find("[Messung]"), std::string::npos) << text;
    // A cancelled file dialog does nothing.
    answer.clear();
    dialog.OnSave();
    dialog.OnLoad();
    EXPECT_EQ(dialog.m_info.m_organiser, "Stadt");
}

TEST_F(RtaLoggerCommandsTest, MeasurementDialogRefusesAKThatIsNotANumberAndOnlyWarnsANegativeOne)
{
    std::vector<std::string> messages;
    platform::ui::ScopedMessageBoxResponder responder(
        [&](const platform::ui::MessageBoxRequest& request)
        {
            messages.push_back(request.text);
            return wxID_OK;
        });
    struct Case
    {
        const char* k1;
        bool accepted;
        bool warned;
    };
    for (const Case c : {Case{"abc", false, false}, Case{"-3", true, true}, Case{"11", true, false}})
    {
        SCOPED_TRACE(c.k1);
        messages.clear();
        CDIN15905MeasurementDlg dialog(m_frame);
        testsupport::FillAndConfirm answer(
            [&](wxDialog& shown)
            {
                SetEdit(shown, CDIN15905MeasurementDlg::kIdK1, c.k1);
                SetEdit(shown, CDIN15905MeasurementDlg::kIdK2, "10.7");
                SetEdit(shown, CDIN15905MeasurementDlg::kIdTechnician, "Eva");
            });
        const int result = dialog.ShowModal();
        EXPECT_EQ(result == wxID_OK, c.accepted);
        EXPECT_EQ(answer.m_refused, c.accepted ? 0 : 1);
        if (c.accepted)
        {
            EXPECT_DOUBLE_EQ(dialog.m_info.m_k1, std::stod(c.k1));
            EXPECT_DOUBLE_EQ(dialog.m_info.m_k2, 10.7);
            EXPECT_EQ(dialog.m_info.m_technician, "Eva");
        }
        else
        {
            EXPECT_DOUBLE_EQ(dialog.m_info.m_k1, 0.0) << "a refused value reaches nothing";
            EXPECT_EQ(dialog.m_info.m_technician, "");
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find("K1"), std::string::npos) << messages[0];
        }
        const bool warned = !messages.empty() && messages.back() == CDIN15905MeasurementDlg::kNegativeWarning;
        EXPECT_EQ(warned, c.warned);
    }
}

TEST_F(RtaLoggerCommandsTest, DinRunOverThreePeriodsGetsItsResultsPageAndExport)
{
    // The preset's questions: the event, then the measurement with K1 and K2.
    CLevelLogger& logger = Logger();
    {
        testsupport::FillAndConfirm answer(
            [](wxDialog& dialog, int showing)
            {
                if (showing == 0)
                    SetEdit(dialog, CDIN15905EventDlg::kIdPlace, "Stadtpark");
                else
                {
                    SetEdit(dialog, CDIN15905MeasurementDlg::kIdK1, "11");
                    SetEdit(dialog, CDIN15905MeasurementDlg::kIdK2, "10.7");
                }
                return true;
            });
        EXPECT_TRUE(EditDin15905Info(m_frame, logger));
        EXPECT_EQ(answer.m_shown, 2);
    }
    EXPECT_EQ(logger.m_dinMode, 1);
    EXPECT_EQ(logger.m_dinInfo.m_place, "Stadtpark");
    EXPECT_DOUBLE_EQ(logger.m_dinInfo.m_k1, 11.0);
    EXPECT_DOUBLE_EQ(logger.m_dinInfo.m_k2, 10.7);

    std::time_t now = 1'700'000'000;
    logger.m_clock = [&now] { return now; };
    logger.m_din.m_periodLength = 120.0;
    RunCommand(32801);
    ASSERT_TRUE(PumpUntil([&] { return m_engine.IsRunning(); }, 5000));
    m_engine.m_dLevelShortTime = 0.1;
    m_engine.m_nLevelHistoryLength = 100;
    RunCommand(33075);
    ASSERT_TRUE(logger.IsRunning());
    EXPECT_TRUE(logger.IsDinModeActive());
    const std::string folder = logger.m_din.m_resultFolder;
    ASSERT_FALSE(folder.empty());
    // Three periods of the simulated clock, each with half a second of input.
    CBandAnalyzer* analyzer = m_engine.GetBandAnalyzer(0);
    for (int period = 0; period < 3; ++period)
    {
        Pump(500);
        now += 120;
        EXPECT_TRUE(analyzer->CheckDinPeriod()) << period;
    }
    Pump(300);
    EXPECT_EQ(logger.m_din.m_periodFiles.size(), 3u);

    std::vector<std::string> titles;
    CRtaLoggerCommands::s_chooseFolder = [&](const std::string& title, const std::string&)
    {
        titles.push_back(title);
        return folder;
    };
    RunCommand(33102);
    // "Bericht" stops logging first: the last period is closed as well.
    EXPECT_FALSE(logger.IsRunning());
    EXPECT_EQ(logger.m_din.m_periodFiles.size(), 4u);
    const std::string page = ReadText(std::filesystem::path(folder) / "DIN15905.htm");
    EXPECT_NE(page.find("K1   :   11.0dB"), std::string::npos);
    EXPECT_NE(page.find("K2   :   10.7dB"), std::string::npos);
    EXPECT_NE(page.find("Stadtpark"), std::string::npos);
    RunCommand(33103);
    const std::string csv = ReadText(std::filesystem::path(folder) / "export.csv");
    EXPECT_FALSE(csv.empty());
    EXPECT_EQ(titles, (std::vector<std::string>{"DIN15905 Messergebnisse", "DIN15905 Messergebnisse"}));

    // Every period's data set carries the record below the logger's settings section.
    const std::string period = ReadText(std::filesystem::path(folder) / logger.m_din.m_periodFiles[0]);
    EXPECT_NE(period.find("[info.DIN15905.Veranstaltung]"), std::string::npos);
    EXPECT_NE(period.find("[info.DIN15905.Messung]"), std::string::npos);

    // No folder chosen: nothing happens.
    std::filesystem::remove(std::filesystem::path(folder) / "export.csv");
    CRtaLoggerCommands::s_chooseFolder = [](const std::string&, const std::string&) { return std::string(); };
    RunCommand(33103);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder) / "export.csv"));
}

// The DIN 15905 export says why it failed and which periods it left out, in the user's language:
// a folder without a period list, a list naming a missing and a damaged period file beside a good
// one (the good one is exported), and an export file that cannot be written.
TEST_F(RtaLoggerCommandsTest, DinExportSaysWhyItFailedAndWhichPeriodsItLeftOut)
{
    displaytest::ScopedLanguage german(LANGUAGE_GERMAN);
    std::vector<std::string> messages;
    platform::ui::ScopedMessageBoxResponder responder(
        [&](const platform::ui::MessageBoxRequest& request)
        {
            messages.push_back(request.text);
            return wxID_OK;
        });
    std::filesystem::path folder;
    CRtaLoggerCommands::s_chooseFolder = [&](const std::string&, const std::string&)
    { return folder.string(); };

    // No period list.
    folder = m_home.File("din/empty");
    std::filesystem::create_directories(folder);
    RunCommand(33103);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("blocks.list"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("Verzeichnis"), std::string::npos) << messages[0];
    EXPECT_FALSE(std::filesystem::exists(folder / "export.csv"));

    // One good period among a missing and a damaged one.
    folder = m_home.File("din/mixed");
    std::filesystem::create_directories(folder);
    {
        CLevelLogger period("", "");
        period.m_journalOn = false;
        StoreSyntheticRun(period, 4, 4);
        ASSERT_TRUE(period.WriteDataFile((folder / "run1.ini").string(), ""));
    }
    std::ofstream(folder / "garbage.ini") << "\x01\x02 no data set [";
    ASSERT_EQ(WriteStringList(folder / "blocks.list", {"missing.ini", "run1.ini", "garbage.ini"}), 0);
    messages.clear();
    RunCommand(33103);
    const std::string csv = ReadText(folder / "export.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4 + 1) << csv;
    ASSERT_EQ(messages.size(), 1u);
    const std::string& leftOut = messages[0];
    EXPECT_NE(leftOut.find("missing.ini: "), std::string::npos) << leftOut;
    EXPECT_NE(leftOut.find("garbage.ini: "), std::string::npos) << leftOut;
    EXPECT_EQ(leftOut.find("run1.ini"), std::string::npos) << leftOut;
    EXPECT_NE(leftOut.find("export.csv"), std::string::npos) << leftOut;

    // The export file cannot be written: a folder of that name is in its place.
    std::filesystem::remove(folder / "export.csv");
    std::filesystem::create_directories(folder / "export.csv" / "in the way");
    messages.clear();
    RunCommand(33103);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("export.csv"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("missing.ini: "), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("konnten nicht exportiert werden"), std::string::npos) << messages[0];
}

class RtaMenusTest : public testsupport::MainFrameFixture
{
protected:
    // The path of menu captions down to the command's item ("" when it has none).
    std::string PathOf(int id)
    {
        wxMenuBar* bar = m_frame->GetMenuBar();
        for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        {
            std::string path;
            if (Find(bar->GetMenu(i), command_id::WxCommandId(id), path))
                return bar->GetMenuLabelText(i).utf8_string() + path;
        }
        return {};
    }
    static bool Find(wxMenu* menu, int wxId, std::string& path)
    {
        for (wxMenuItem* item : menu->GetMenuItems())
        {
            if (item->IsSubMenu())
            {
                std::string below;
                if (Find(item->GetSubMenu(), wxId, below))
                {
                    path = "/" + item->GetItemLabelText().utf8_string() + below;
                    return true;
                }
            }
            else if (item->GetId() == wxId)
            {
                path = "/" + item->GetItemLabelText().utf8_string();
                return true;
            }
        }
        return false;
    }
};

TEST_F(RtaMenusTest, EnglishPlugInsRtaAndGermanModuleMenus)
{
    struct Case
    {
        int id;
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {32798, "Plug-Ins/RTA/Octave RTA", "Module/RTA/Oktav-Analysator"},
        {33066, "Plug-Ins/RTA/Speed/Slow (1.0s)", "Module/RTA/Geschwindigkeit/Slow (1.0s)"},
        {33073, "Plug-Ins/RTA/Logger/Save", "Module/RTA/Logger/Speichern"},
        {33076, "Plug-Ins/RTA/Logger/Stop", "Module/RTA/Logger/Stopp"},
        {33077, "Plug-Ins/RTA/Logger/View results", "Module/RTA/Logger/Anzeigen"},
        // The logger's report and the DIN 15905 commands are in the German menus only.
        {33080, "", "Module/RTA/Logger/Bericht"},
        {33074, "Plug-Ins/RTA/Logger/Load", "Module/RTA/Logger/Laden"},
        {33102, "", "Module/DIN15905/Bericht"},
        {33103, "", "Module/DIN15905/Export"},
    };
    for (const int language : {LANGUAGE_ENGLISH, LANGUAGE_GERMAN})
    {
        displaytest::ScopedLanguage scoped(language);
        Create();
        for (const Case& c : cases)
            EXPECT_EQ(PathOf(c.id), language == LANGUAGE_GERMAN ? c.german : c.english) << c.id;
        DestroyFrame();
    }
}

}  // namespace
