// File > Analyze wave file and Stop wave file analyzer through their commands: the file dialog, the
// calibration question for a file that carries a calibration, input mode 1 on the file's format
// with the file playing on ALSA's default device, and the way back to the sound card.
#include "app/AnalyzerApp.h"
#include "app/CommandHandlers.h"
#include "app/MainFrame.h"
#include "engine/AudioFileReader.h"
#include "engine/FileInputSource.h"
#include "engine/SoundIn.h"
#include "engine/WaveRecorder.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/app/DialogHooks.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestWaveFile.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace
{

// Runs the wave file commands in-process and judges them by the state of the engine they leave
// behind. WriteCalibratedTone supplies a file with a known calibration, and ChooseFile runs the
// command with the file dialog answered by a hook. The message boxes are answered by a responder
// that each test installs before it calls ChooseFile, since the command raises them while it runs.
// Engine, frame and home folder come from the fixture and are shared by the steps of a test, so
// each command starts from the input mode and calibration the previous step left.
class FileInputCommandsTest : public testsupport::FileInputFrameFixture
{
protected:
    // A second of a 1 kHz tone, mono, 22050 Hz, written by the recorder with an overall
    // calibration factor.
    std::string WriteCalibratedTone(double factor)
    {
        // The folder has to exist before the recorder can create a file in it; a folder that is
        // already there is no error.
        std::filesystem::create_directories(m_home.File(""));
        const std::string path = m_home.File("calibrated tone.wav").string();
        CWaveRecorder recorder;
        recorder.m_nFileChannels = 1;
        recorder.m_nSampleRate = 22050;
        recorder.m_nBits = 16;
        recorder.m_dOverallFactor = factor;
        // With a channel factor of 1.0 the overall factor alone makes up the calibration the tests
        // expect.
        recorder.m_dChannelFactor[0] = 1.0;
        EXPECT_EQ(recorder.Open(path), 1);
        std::vector<std::int16_t> samples(22050);
        // The cast cuts towards zero: sample 0 is 0 and sample 1 is 16000 * sin(0.28495) =
        // 4497.78, stored as 4497. The playback check repeats this very expression, so the two
        // must be changed together.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] =
                static_cast<std::int16_t>(16000 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / 22050.0));
        recorder.WritePcm16Block(samples.data(), static_cast<int>(samples.size()));
        recorder.Close();
        // Reading the factors back proves that the file carries its calibration before a test
        // relies on the question about it. The overall factor sits in the last slot, 256, behind
        // the channel factors.
        std::array<double, 257> factors{};
        EXPECT_EQ(ReadWaveFileCalibration(path, factors), 1);
        EXPECT_DOUBLE_EQ(factors[256], factor);
        return path;
    }
    void ChooseFile(const std::string& path, int& shown)
    {
        // The hook has to live while the command runs, because the dialog opens inside it; its
        // count is read before it goes out of scope.
        testsupport::ChooseFilePath answer(path);
        RunCommand(command_id::kAnalyzeWaveFile);
        shown = answer.m_shown;
    }
};

TEST_F(FileInputCommandsTest, AnalyzeWaveFileTakesTheFileAndStopGoesBackToTheSoundCard)
{
    // ALSA's "default" device plays into a file of a temporary configuration.
    const std::filesystem::path played = PlayDefaultIntoFile();
    const std::string path = WriteCalibratedTone(2.0);
    std::vector<std::string> questions;
    // Yes goes to a question and OK to a plain box, so an unexpected message would not block the
    // run but would show up in the count of questions.
    platform::ui::ScopedMessageBoxResponder responder(
        [&](const platform::ui::MessageBoxRequest& request)
        {
            questions.push_back(request.text);
            return (request.style & wxYES_NO) != 0 ? wxID_YES : wxID_OK;
        });
    int shown = 0;
    ChooseFile(path, shown);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Die Datei enthält Kalibrierinformationen.\nMöchten Sie diese  übernehmen?");
    EXPECT_EQ(m_engine.m_bCalibration, 1);
    // A factor of 2.0 becomes an offset of 20 * log10(2) = 6.02 dB.
    EXPECT_NEAR(m_engine.m_fCalibrationOffset, 20.0 * std::log10(2.0), 1e-5);
    EXPECT_EQ(m_engine.m_nInputMode, CSoundIn::kInputFile);
    EXPECT_EQ(m_engine.m_nSampleRate, 22050);
    EXPECT_EQ(m_engine.m_nChannelMode, 0);
    EXPECT_TRUE(m_engine.IsRunning());
    auto* source = dynamic_cast<CFileInputSource*>(m_engine.GetInputDevice(CSoundIn::kInputFile));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetPath(), path);
    // The file plays while it is analysed: the device gets its samples (after some silence).
    if (m_alsa)
    {
        EXPECT_TRUE(source->GetPlaybackError().empty()) << source->GetPlaybackError();
        // 40000 bytes are 20000 of the 22050 mono 16-bit samples, enough for the comparison below
        // without waiting for the last of the file. The existence test comes first because
        // file_size throws for a missing file.
        ASSERT_TRUE(PumpUntil(
            [&]
            { return std::filesystem::exists(played) && std::filesystem::file_size(played) >= 2 * 20000; },
            10000));
        const std::vector<std::int16_t> samples = testsupport::ReadPcm16(played);
        const auto at = [&samples](std::size_t k) { return samples[k]; };
        const std::size_t count = samples.size();
        // The tone starts with a 0: its second sample is the first that is not.
        std::size_t start = 0;
        while (start < count && at(start) == 0)
            ++start;
        // At least one zero must precede the first non-zero sample, or the step back would wrap
        // the unsigned index. With 300 samples of silence the tone's own 0 is at 300, the loop
        // stops at 301 and the step back gives 300.
        ASSERT_GE(start, 1u);
        --start;
        // This also catches a recording of pure silence, where start ends at the last sample.
        ASSERT_GE(count, start + 5000);
        // The samples must match exactly, so any resampling or change of gain on the way to the
        // device fails here.
        for (std::size_t i = 0; i < 5000; ++i)
            ASSERT_EQ(at(start + i), static_cast<std::int16_t>(
                                         16000 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / 22050.0)))
                << i;
    }

    // The menu: Analyze is checked and disabled, Stop enabled.
    wxUpdateUIEvent analyze(command_id::WxCommandId(command_id::kAnalyzeWaveFile));
    commands::UpdateAnalyzeWaveFile(*m_frame, command_id::kAnalyzeWaveFile, analyze);
    EXPECT_TRUE(analyze.GetChecked());
    EXPECT_FALSE(analyze.GetEnabled());
    wxUpdateUIEvent stop(command_id::WxCommandId(command_id::kStopWaveFileAnalyzer));
    commands::UpdateStopWaveFileAnalyzer(*m_frame, command_id::kStopWaveFileAnalyzer, stop);
    EXPECT_TRUE(stop.GetEnabled());

    RunCommand(command_id::kStopWaveFileAnalyzer);
    EXPECT_EQ(m_engine.m_nInputMode, CSoundIn::kInputWave);
    EXPECT_EQ(m_engine.m_bProcessingEnabled.load(), 1);
    wxUpdateUIEvent after(command_id::WxCommandId(command_id::kStopWaveFileAnalyzer));
    commands::UpdateStopWaveFileAnalyzer(*m_frame, command_id::kStopWaveFileAnalyzer, after);
    EXPECT_FALSE(after.GetEnabled());
}

TEST_F(FileInputCommandsTest, AnsweringNoKeepsTheCalibrationAndCancelChangesNothing)
{
    const std::string path = WriteCalibratedTone(4.0);
    platform::ui::ScopedMessageBoxResponder responder(
        [&](const platform::ui::MessageBoxRequest& request)
        { return (request.style & wxYES_NO) != 0 ? wxID_NO : wxID_OK; });
    // Values that differ from what the file would set: accepting its factor of 4.0 would give an
    // offset of 12.04 dB.
    m_engine.m_bCalibration = 0;
    m_engine.m_fCalibrationOffset = 1.5f;
    int shown = 0;
    ChooseFile(path, shown);
    EXPECT_EQ(m_engine.m_bCalibration, 0);
    EXPECT_FLOAT_EQ(m_engine.m_fCalibrationOffset, 1.5f);
    EXPECT_EQ(m_engine.m_nInputMode, CSoundIn::kInputFile);
    // The input is put back to none first; otherwise a cancelled dialog could not be told from one
    // that took the file again.
    m_engine.StopInput();
    m_engine.m_nInputMode = CSoundIn::kInputNone;
    {
        // Returning false leaves the dialog unconfirmed, and the count shows that it did open.
        testsupport::FillAndConfirm cancel([](wxDialog&, int) { return false; });
        RunCommand(command_id::kAnalyzeWaveFile);
        EXPECT_EQ(cancel.m_shown, 1);
    }
    EXPECT_EQ(m_engine.m_nInputMode, CSoundIn::kInputNone);
}

// A foreign, damaged or empty file is refused with a message that names it and says why; the input
// that ran before keeps running and the command stays available. A file cut short is taken with
// a warning, at the length it really has.
TEST_F(FileInputCommandsTest, BadFilesAreRefusedAndTheInputStaysWhereItWas)
{
    std::vector<platform::ui::MessageBoxRequest> boxes;
    platform::ui::ScopedMessageBoxResponder responder(
        [&](const platform::ui::MessageBoxRequest& request)
        {
            boxes.push_back(request);
            return (request.style & wxYES_NO) != 0 ? wxID_NO : wxID_OK;
        });
    const std::filesystem::path good = m_home.File("good.wav");
    ASSERT_TRUE(
        testsupport::WritePcm16Wave(good, 1, 44100, 144000, [](int, long i) { return (i % 9) / 20.0; }));
    const std::string whole = testsupport::ReadBytes(good);
    std::string broken = whole;
    // Offset 12 follows "RIFF", the size and "WAVE", so this renames the first chunk; the equal
    // length keeps all later offsets in place.
    broken.replace(12, 4, "fmx ");
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // The last case keeps the 44 header bytes and zeroes the data length at offset 40. The four
    // zero bytes are built by count because a literal would end at its first one.
    const std::vector<Case> cases = {
        {"notes.wav", "These are my notes, not a sound.\n", "it is not a RIFF WAVE file."},
        {"broken header.wav", broken, "it has no \"fmt \" chunk."},
        {"empty.wav", "", "it is not a RIFF WAVE file."},
        {"no samples.wav", whole.substr(0, 44).replace(40, 4, std::string(4, '\0')), "it holds no samples."},
    };
    const int before = m_engine.m_nInputMode;
    // Were the file input already active, an unchanged mode would prove nothing.
    ASSERT_NE(before, CSoundIn::kInputFile);
    const bool running = m_engine.IsRunning();
    for (const Case& c : cases)
    {
        const std::filesystem::path path = m_home.File(c.name);
        ASSERT_TRUE(testsupport::WriteBytes(path, c.bytes));
        // Emptied for each file, so that the single box counted below belongs to this one.
        boxes.clear();
        int shown = 0;
        ChooseFile(path.string(), shown);
        EXPECT_EQ(shown, 1) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0].text, std::string("The file \"") + c.name + "\" cannot be read: " + c.reason);
        EXPECT_NE(boxes[0].style & wxICON_ERROR, 0) << c.name;
        EXPECT_EQ(m_engine.m_nInputMode, before) << c.name;
        EXPECT_EQ(m_engine.IsRunning(), running) << c.name;
        wxUpdateUIEvent analyze(command_id::WxCommandId(command_id::kAnalyzeWaveFile));
        commands::UpdateAnalyzeWaveFile(*m_frame, command_id::kAnalyzeWaveFile, analyze);
        EXPECT_TRUE(analyze.GetEnabled()) << c.name;
        EXPECT_FALSE(analyze.GetChecked()) << c.name;
    }

    // Cut short: 100,000 of the 144,000 frames the header announces.
    const std::filesystem::path cut = m_home.File("cut short.wav");
    // 44 header bytes and 200000 bytes of mono 16-bit data leave 100000 frames, while the header
    // still announces 144000.
    ASSERT_TRUE(testsupport::WriteBytes(cut, whole.substr(0, 44 + 2 * 100000)));
    boxes.clear();
    int shown = 0;
    ChooseFile(cut.string(), shown);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "The file \"cut short.wav\" is cut short: it holds 100000 of the 144000 frames its header "
              "announces.");
    EXPECT_NE(boxes[0].style & wxICON_WARNING, 0);
    EXPECT_EQ(m_engine.m_nInputMode, CSoundIn::kInputFile);
    EXPECT_TRUE(m_engine.IsRunning());
    WaveFileInfo info;
    ASSERT_EQ(GetWaveFileInfo(cut.string(), info), 1);
    EXPECT_EQ(info.length, 100000.0);
    RunCommand(command_id::kStopWaveFileAnalyzer);
}

}  // namespace
