// The measurement window's impulse response: taken from the measurement, read from WAVE, MP3 and
// text files, written as WAVE and text, the plot toggles, and what the engine's decay analysis is
// given.
#include "ViewFixture.h"
#include "tests/support/PublishedDisplay.h"

#include "engine/AudioFileReader.h"
#include "engine/WaveRecorder.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestWaveFile.h"
#include "texts/TextTable.h"
#include "view/LongLoad.h"
#include "view/ResultTexts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{

// What follows the reason when a file of that name was there before.
const std::string kEarlierFileKept = "A file of this name that was there before is kept as it was.";

using viewtest::ViewFixture;

class SndViewImpulseTest : public ViewFixture
{
protected:
    testsupport::TempHome m_home;

    std::string Wave(const std::string& name, int channels, int rate, long frames,
                     const std::function<double(int, long)>& sample)
    {
        const auto path = m_home.File(name);
        EXPECT_TRUE(testsupport::WritePcm16Wave(path, channels, rate, frames, sample));
        return path.string();
    }
    // Every sample of a file as the reader delivers it (interleaved).
    static std::vector<float> ReadAll(const std::string& path, int& channels, int& rate)
    {
        CAudioFileReader reader;
        reader.Open(path);
        channels = reader.m_nChannels;
        rate = reader.m_nSampleRate;
        std::vector<float> all;
        if (!reader.IsOpen())
            return all;
        const int frames = static_cast<int>(reader.m_dLength);
        all.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
        int got = 0;
        while (got < frames)
        {
            const int n =
                reader.Read(all.data() + static_cast<std::ptrdiff_t>(got) * channels, frames - got, 0);
            if (n <= 0)
                break;
            got += n;
        }
        all.resize(static_cast<std::size_t>(got) * static_cast<std::size_t>(channels));
        return all;
    }
};

// The analysis length is the smallest power of two at or above the frames, at least 65536; every
// channel is a row of that length, its frames followed by zeros.
TEST_F(SndViewImpulseTest, RowsAreZeroPaddedToTheAnalysisLength)
{
    struct Case
    {
        int frames;
        int length;
    };
    for (const Case c : {Case{1000, 65536}, Case{65536, 65536}, Case{65537, 131072}, Case{70000, 131072}})
    {
        CSndView& view = MakeView();
        const std::string path =
            Wave("ir" + std::to_string(c.frames) + ".wav", 2, 44100, c.frames,
                 [](int ch, long i) { return (ch == 0 ? 1.0 : -1.0) * ((i % 100) + 1) / 200.0; });
        ASSERT_EQ(view.LoadImpulseFromAudioFile(path, true), c.frames);
        const CImpulseResponse& ir = view.GetImpulse();
        EXPECT_EQ(ir.m_nFrames, c.frames);
        EXPECT_EQ(ir.m_nAnalysisLength, c.length);
        EXPECT_EQ(ir.m_nChannels, 2);
        EXPECT_EQ(ir.m_dSampleRate, 44100.0);
        EXPECT_NE(ir.m_nId, 0);
        ASSERT_GE(ir.m_samples.size(), 2u * static_cast<std::size_t>(c.length));
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* row = ir.Channel(ch);
            EXPECT_EQ(row, ir.m_samples.data() + static_cast<std::ptrdiff_t>(ch) * c.length);
            const double sign = ch == 0 ? 1.0 : -1.0;
            EXPECT_NEAR(row[0], sign / 200.0, 1e-4);
            EXPECT_NEAR(row[c.frames - 1], sign * (((c.frames - 1) % 100) + 1) / 200.0, 1e-4);
            for (int i = c.frames; i < c.length; ++i)
                ASSERT_EQ(row[i], 0.0f) << c.frames << " channel " << ch << " sample " << i;
        }
        // The engine analyses channel 0 at the file's rate.
        EXPECT_EQ(m_engine.m_pHeldImpulse, ir.Channel(0));
        EXPECT_EQ(m_engine.m_nHeldImpulseLength, c.frames);
        EXPECT_EQ(m_engine.m_nHeldImpulseRate, 44100);
    }
}

// A file longer than 2^23 frames is cut at that length.
TEST_F(SndViewImpulseTest, LongFilesAreCut)
{
    CSndView& view = MakeView();
    const long frames = CImpulseResponse::kMaxFrames + 5000;
    const std::string path = Wave("long.wav", 1, 48000, frames, [](int, long i) { return (i % 7) / 10.0; });
    EXPECT_EQ(view.LoadImpulseFromAudioFile(path, true), CImpulseResponse::kMaxFrames);
    EXPECT_EQ(view.GetImpulse().m_nFrames, CImpulseResponse::kMaxFrames);
    EXPECT_EQ(view.GetImpulse().m_nAnalysisLength, CImpulseResponse::kMaxFrames);
    EXPECT_NEAR(view.GetImpulse().Channel(0)[CImpulseResponse::kMaxFrames - 1],
                ((CImpulseResponse::kMaxFrames - 1) % 7) / 10.0, 1e-4);
}

// The load command and a dropped file take the file by its extension, whatever its letter case:
// WAVE and MP3 as audio, text as text; anything else loads nothing. A load tells what was loaded,
// switches the window's channels to the impulse's and shows the impulse plot.
TEST_F(SndViewImpulseTest, LoadsByExtensionIgnoringCase)
{
    CSndView& view = MakeView();
    auto& window = Window(0);
    const std::string upper =
        Wave("LOUD.WAV", 2, 44100, 1000, [](int, long i) { return i == 10 ? 0.5 : 0.0; });
    window.m_strFilePath = upper;
    EXPECT_TRUE(view.OnCommand(view_command::kLoadImpulse));
    ASSERT_EQ(window.m_impulseFileKinds, std::vector<int>{CViewWindow::kImpulseOpen});
    EXPECT_EQ(view.GetImpulse().m_nFrames, 1000);
    ASSERT_EQ(m_frame.m_information.size(), 1u);
    EXPECT_EQ(m_frame.m_information[0],
              "1000 " + GetText(1000117) + " " + GetText(1000118) + ". Fs=44100Hz 2 ch");
    EXPECT_EQ(view.GetViewMode(), 256);
    EXPECT_TRUE(view.IsCommandChecked(view_command::kPlotImpulse));
    const CInputChannelMatrix& channels = view.GetSettings()->m_Channels;
    for (int c = 0; c < CInputChannelMatrix::kChannelCount; ++c)
        EXPECT_EQ(channels.GetChannel(c).m_bActive, c < 2 ? 1 : 0) << c;
    EXPECT_EQ(m_engine.m_bProcessingEnabled.load(), 1);

    // An unknown extension loads nothing and says nothing.
    const auto other = m_home.File("ir.dat");
    ASSERT_TRUE(testsupport::WriteBytes(other, "0.5\n"));
    const int id = view.GetImpulse().m_nId;
    EXPECT_FALSE(view.LoadImpulseFile(other.string()));
    EXPECT_EQ(view.GetImpulse().m_nId, id);
    EXPECT_EQ(m_frame.m_information.size(), 1u);
    EXPECT_EQ(m_frame.m_messages.size(), 1u);
}

// A long load runs through the program's runner (its progress and a Cancel button); a cancelled
// read leaves the held response, the engine's analysis and the window's channels as they were and
// says nothing; a cancelled ".wave" analysis writes neither its data set nor its picture.
TEST_F(SndViewImpulseTest, ACancelledLoadLeavesEverythingAsItWas)
{
    // The runner: records the texts; while `cancel` is set, the user cancels each load on its
    // worker once it has come part of the way.
    std::vector<std::string> texts;
    bool cancel = false;
    SetLongLoadRunner(
        [&](const std::string& text, const LongLoadWork& work)
        {
            texts.push_back(text);
            return RunOnLoadWorker(
                work, [&cancel](double progress) { return !(cancel && progress > 0.0); }, 1);
        });
    struct RunnerReset
    {
        ~RunnerReset() { SetLongLoadRunner({}); }
    } reset;

    CSndView& view = MakeView();
    const std::string small = Wave("small.wav", 1, 48000, 300, [](int, long) { return 0.125; });
    ASSERT_EQ(view.LoadImpulseFromAudioFile(small, true), 300);
    EXPECT_EQ(texts, std::vector<std::string>{"Reading \"small.wav\" ..."});
    const int id = view.GetImpulse().m_nId;
    const float* held = view.GetImpulse().Channel(0);
    const auto activeChannels = [&view]
    {
        std::vector<int> active;
        for (int c = 0; c < CInputChannelMatrix::kChannelCount; ++c)
            active.push_back(view.GetSettings()->m_Channels.GetChannel(c).m_bActive);
        return active;
    };
    const std::vector<int> channels = activeChannels();

    // Long enough that the cancel comes while the read goes on.
    const std::string big = Wave("big.wav", 1, 48000, CImpulseResponse::kMaxFrames + 1000,
                                 [](int, long i) { return (i % 11) / 20.0; });
    cancel = true;
    m_frame.m_messages.clear();
    for (const bool quiet : {true, false})
        EXPECT_EQ(view.LoadImpulseFromAudioFile(big, quiet), 0);
    EXPECT_FALSE(view.LoadImpulseFile(big));
    EXPECT_EQ(view.GetImpulse().m_nId, id);
    EXPECT_EQ(view.GetImpulse().m_nFrames, 300);
    EXPECT_EQ(view.GetImpulse().Channel(0), held);
    EXPECT_EQ(view.GetImpulse().Channel(0)[299], 0.125f);
    EXPECT_EQ(m_engine.m_pHeldImpulse, held);
    EXPECT_EQ(m_engine.m_nHeldImpulseLength, 300);
    EXPECT_TRUE(m_frame.m_messages.empty());
    EXPECT_EQ(activeChannels(), channels);

    // The ".wave" analysis: its log is started and, cancelled, never finished.
    struct Log : CWaveLevelLog
    {
        CLevelLoggerPort* GetLogger() override { return nullptr; }
        bool Start(CFileAnalysis&) override { return true; }
        void Finish(const std::string&, const std::string&) override { ++*finished; }
        int* finished = nullptr;
    };
    int finished = 0;
    CSndView::SetWaveLevelLogFactory(
        [&finished]
        {
            auto log = std::make_unique<Log>();
            log->finished = &finished;
            return log;
        });
    const auto wave = m_home.File("long.wave");
    std::filesystem::copy_file(big, wave);
    EXPECT_FALSE(view.AnalyseWaveLevels(wave.string()));
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(texts.back(), "Reading \"long.wave\" ...");
    cancel = false;
    const std::string whole = Wave("short.wave", 1, 48000, 48000, [](int, long i) { return (i % 9) / 20.0; });
    EXPECT_TRUE(view.AnalyseWaveLevels(whole));
    EXPECT_EQ(finished, 1);
    CSndView::SetWaveLevelLogFactory({});
    EXPECT_EQ(view.GetImpulse().m_nId, id);
    EXPECT_TRUE(m_frame.m_messages.empty());
}

TEST_F(SndViewImpulseTest, LoadsMp3)
{
    int status = -1;
    testsupport::RunProgram({"lame", "--version"}, &status);
    if (status != 0)
        GTEST_FAIL() << "the lame program is not installed (scripts/install-deps.sh installs it)";
    const std::string wave =
        Wave("tone.wav", 1, 44100, 44100, [](int, long i) { return 0.5 * std::sin(i * 0.05); });
    const std::string mp3 = m_home.File("Tone.MP3").string();
    testsupport::RunProgram({"lame", "--quiet", "-b", "128", wave, mp3}, &status);
    ASSERT_EQ(status, 0);
    CSndView& view = MakeView();
    EXPECT_TRUE(view.LoadImpulseFile(mp3));
    // The decoder adds its delay and padding; the second of sound is all there.
    EXPECT_GE(view.GetImpulse().m_nFrames, 44100);
    EXPECT_LT(view.GetImpulse().m_nFrames, 44100 + 4000);
    EXPECT_EQ(view.GetImpulse().m_dSampleRate, 44100.0);
}

// A file that cannot be read leaves the held response as it was and says so unless quiet; closing
// the window lets the engine go of the response.
TEST_F(SndViewImpulseTest, UnreadableFileKeepsTheHeldResponse)
{
    auto view = std::make_unique<CSndView>(m_document, m_engine);
    const std::string good = Wave("good.wav", 1, 48000, 100, [](int, long) { return 0.03; });
    ASSERT_EQ(view->LoadImpulseFromAudioFile(good, true), 100);
    const auto damaged = m_home.File("damaged.wav");
    ASSERT_TRUE(testsupport::WriteBytes(damaged, "RIFF\x04"));
    // Unless quiet, the message names the file and the reason.
    const std::vector<std::pair<std::filesystem::path, std::string>> refused = {
        {damaged, "The file \"damaged.wav\" cannot be read: it is not a RIFF WAVE file."},
        {m_home.File("missing.wav"), "The file \"missing.wav\" cannot be read: it cannot be opened."}};
    for (const bool quiet : {true, false})
        for (const auto& [path, message] : refused)
        {
            m_frame.m_messages.clear();
            EXPECT_EQ(view->LoadImpulseFromAudioFile(path.string(), quiet), -1);
            EXPECT_EQ(m_frame.m_messages,
                      quiet ? std::vector<std::string>{} : std::vector<std::string>{message});
            EXPECT_EQ(view->GetImpulse().m_nFrames, 100);
            EXPECT_EQ(m_engine.m_nHeldImpulseLength, 100);
        }
    view.reset();
    EXPECT_EQ(m_engine.m_pHeldImpulse, nullptr);
    EXPECT_EQ(m_engine.m_nHeldImpulseLength, 0);
}

// A load tells the samples the file holds, not the analysis length they are padded to; a file cut
// short loads what it holds and warns.
TEST_F(SndViewImpulseTest, LoadTellsTheSamplesTheFileHolds)
{
    CSndView& view = MakeView();
    const std::string path =
        Wave("long tone.wav", 1, 44100, 144000, [](int, long i) { return (i % 5) / 10.0; });
    m_frame.m_messages.clear();
    ASSERT_TRUE(view.LoadImpulseFile(path));
    ASSERT_EQ(m_frame.m_information.size(), 1u);
    EXPECT_EQ(m_frame.m_information[0],
              "144000 " + GetText(1000117) + " " + GetText(1000118) + ". Fs=44100Hz 1 ch");
    EXPECT_EQ(view.GetImpulse().m_nAnalysisLength, 262144);

    const auto cut = m_home.File("cut.wav");
    ASSERT_TRUE(testsupport::WriteBytes(cut, testsupport::ReadBytes(path).substr(0, 44 + 2 * 50000)));
    m_frame.m_messages.clear();
    m_frame.m_information.clear();
    ASSERT_TRUE(view.LoadImpulseFile(cut.string()));
    EXPECT_EQ(view.GetImpulse().m_nFrames, 50000);
    ASSERT_EQ(m_frame.m_messages.size(), 2u);
    EXPECT_EQ(m_frame.m_messages[0],
              "The file \"cut.wav\" is cut short: it holds 50000 of the 144000 frames its header announces.");
    EXPECT_EQ(m_frame.m_information, std::vector<std::string>{"50000 " + GetText(1000117) + " " +
                                                              GetText(1000118) + ". Fs=44100Hz 1 ch"});
}

// "Save .wav file" writes a copy scaled to a peak of 0.9999 at the impulse's rate; the held impulse
// keeps its values. A silent impulse is written silent.
TEST_F(SndViewImpulseTest, SavedWaveIsNormalisedAndTheHeldImpulseStays)
{
    m_engine.m_recordBits = 32;
    CSndView& view = MakeView();
    const std::string path =
        Wave("quiet.wav", 1, 32000, 500, [](int, long i) { return i == 3 ? -0.25 : 0.01; });
    ASSERT_EQ(view.LoadImpulseFromAudioFile(path, true), 500);
    const std::vector<float> before(view.GetImpulse().Channel(0), view.GetImpulse().Channel(0) + 500);
    const std::string saved = m_home.File("saved.wav").string();
    Window(0).m_strFilePath = saved;
    EXPECT_TRUE(view.OnCommand(view_command::kSaveImpulseWav));
    EXPECT_EQ(Window(0).m_impulseFileKinds, std::vector<int>{CViewWindow::kImpulseSaveWave});
    EXPECT_TRUE(std::equal(before.begin(), before.end(), view.GetImpulse().Channel(0)));
    int channels = 0, rate = 0;
    const std::vector<float> written = ReadAll(saved, channels, rate);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 32000);
    ASSERT_EQ(written.size(), 500u);
    EXPECT_NEAR(written[3], -0.9999, 1e-6);
    EXPECT_NEAR(written[0], 0.01 / 0.25 * 0.9999, 1e-3);

    // Silence: no division by zero, a silent file.
    view.GetImpulse().Prepare(1, 200);
    view.GetImpulse().m_dSampleRate = 8000;
    ASSERT_EQ(view.SaveImpulseAsWave(saved), 0);
    for (float v : ReadAll(saved, channels, rate))
        ASSERT_EQ(v, 0.0f);
    // A folder that does not exist.
    const std::string nowhere = m_home.File("no/such/folder/x.wav").string();
    EXPECT_EQ(view.SaveImpulseAsWave(nowhere), -1);
    EXPECT_EQ(m_frame.m_messages.back(), GetText(18) + ":'" + nowhere + "' (" + std::strerror(ENOENT) + ")");
}

// Saving the impulse over existing files on a disk that fills up: each save says it failed and the
// old file keeps its contents, with no temporary file left beside it.
TEST_F(SndViewImpulseTest, SavesThatDoNotFitLeaveTheOldFilesAlone)
{
    m_engine.m_recordBits = 16;
    CSndView& view = MakeView();
    ASSERT_EQ(view.LoadImpulseFromAudioFile(
                  Wave("ir.wav", 1, 44100, 20000, [](int, long i) { return i == 9 ? 0.5 : 0.01; }), true),
              20000);
    const auto wave = m_home.File("old.wav");
    const auto text = m_home.File("old.txt");
    const std::string oldWave =
        testsupport::ReadBytes(Wave("old.wav", 1, 8000, 100, [](int, long) { return 0.1; }));
    ASSERT_TRUE(testsupport::WriteBytes(text, "1.0\n2.0\n"));
    {
        testsupport::FileSizeLimit full(4096);
        ASSERT_TRUE(full.Active());
        EXPECT_EQ(view.SaveImpulseAsWave(wave.string()), -1);
        ASSERT_EQ(m_frame.m_messages.size(), 1u);
        // Each names its file and why; the earlier file is kept.
        const std::string why = std::string(" (") + std::strerror(EFBIG) + ").\n";
        EXPECT_EQ(m_frame.m_messages[0], GetText(18) + ":'" + wave.string() + "'" + why + kEarlierFileKept);
        EXPECT_EQ(view.SaveImpulseAsText(text.string()), -1);
        ASSERT_EQ(m_frame.m_messages.size(), 2u);
        EXPECT_EQ(m_frame.m_messages[1],
                  CSndView::kWriteErrorMessage + (":'" + text.string() + "'") + why + kEarlierFileKept);
    }
    EXPECT_TRUE(testsupport::ReadBytes(wave) == oldWave) << "the old wave file was changed";
    EXPECT_TRUE(testsupport::ReadBytes(text) == "1.0\n2.0\n") << "the old text file was changed";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(wave.parent_path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ir.wav", "old.txt", "old.wav"}));
    // With room both replace their old files.
    EXPECT_EQ(view.SaveImpulseAsWave(wave.string()), 0);
    EXPECT_EQ(view.SaveImpulseAsText(text.string()), 0);
    int channels = 0, rate = 0;
    EXPECT_EQ(ReadAll(wave.string(), channels, rate).size(), 20000u);
    EXPECT_EQ(testsupport::ReadLines(text).size(), 65536u);
    EXPECT_EQ(m_frame.m_messages.size(), 2u);
}

// The text form holds the analysis length of channel 0 (the zeros after the frames included), one
// value per line, and reads back to the same values at the analyser's rate.
TEST_F(SndViewImpulseTest, TextFormRoundTrips)
{
    CSndView& view = MakeView();
    const std::string path = Wave("ir.wav", 2, 44100, 3000,
                                  [](int ch, long i) { return ch == 0 ? std::sin(i * 0.1) * 0.7 : 0.2; });
    ASSERT_EQ(view.LoadImpulseFromAudioFile(path, true), 3000);
    const std::string text = m_home.File("ir.txt").string();
    Window(0).m_strFilePath = text;
    EXPECT_TRUE(view.OnCommand(view_command::kSaveImpulseText));
    EXPECT_EQ(Window(0).m_impulseFileKinds, std::vector<int>{CViewWindow::kImpulseSaveText});

    CSndView& other = MakeView();
    ASSERT_EQ(other.LoadImpulseFromText(text), 65536);
    const CImpulseResponse& a = view.GetImpulse();
    const CImpulseResponse& b = other.GetImpulse();
    EXPECT_EQ(b.m_nChannels, 1);
    EXPECT_EQ(b.m_nAnalysisLength, 65536);
    EXPECT_EQ(b.m_dSampleRate, m_engine.m_nSampleRate);
    for (int i = 0; i < 65536; ++i)
        ASSERT_NEAR(b.Channel(0)[i], a.Channel(0)[i], 1e-6 * std::fabs(a.Channel(0)[i]) + 1e-12) << i;

    // Text that holds no number, and no file, leave the held response alone, silently.
    const auto empty = m_home.File("empty.txt");
    ASSERT_TRUE(testsupport::WriteBytes(empty, "no numbers here\n"));
    EXPECT_EQ(other.LoadImpulseFromText(empty.string()), 0);
    EXPECT_EQ(other.LoadImpulseFromText(m_home.File("missing.txt").string()), -1);
    EXPECT_EQ(b.m_nFrames, 65536);
    // Reading ends at the first text that is not a number.
    const auto partial = m_home.File("partial.txt");
    ASSERT_TRUE(testsupport::WriteBytes(partial, "1.5\n-2e-3\n  7\nx 9\n"));
    EXPECT_EQ(other.LoadImpulseFromText(partial.string()), 3);
    EXPECT_FLOAT_EQ(b.Channel(0)[1], -2e-3f);
    EXPECT_TRUE(m_frame.m_messages.empty());
}

// A text file that holds no number, or a value that is not a finite number, loads nothing: the
// window says why, naming the file, and keeps the response it held.
TEST_F(SndViewImpulseTest, AnUnusableTextFileIsToldAndKeepsTheHeldResponse)
{
    CSndView& view = MakeView();
    const std::string good = Wave("good.wav", 1, 48000, 100, [](int, long) { return 0.03; });
    ASSERT_EQ(view.LoadImpulseFromAudioFile(good, true), 100);
    const float last = view.GetImpulse().Channel(0)[99];
    const std::string noNumber = "holds no number: an impulse response in text form is one number per line.";
    const std::string notFinite =
        "cannot be read as an impulse response: it holds a value that is not a finite "
        "number (\"nan\", \"inf\" or beyond the range of a sample).";
    struct Case
    {
        const char* name;
        const char* text;
        const std::string& reason;
    };
    for (const Case& c :
         {Case{"words.txt", "no numbers here\n", noNumber},
          Case{"nan.txt", "0.1\n0.2\nnan\n0.3\n", notFinite}, Case{"inf.txt", "0.1\n-inf\n", notFinite},
          Case{"huge.txt", "0.1\n1e40\n0.2\n", notFinite}})
    {
        const auto path = m_home.File(c.name);
        ASSERT_TRUE(testsupport::WriteBytes(path, c.text));
        m_frame.m_messages.clear();
        m_frame.m_information.clear();
        EXPECT_FALSE(view.LoadImpulseFile(path.string())) << c.name;
        EXPECT_EQ(m_frame.m_messages,
                  std::vector<std::string>{"The file \"" + std::string(c.name) + "\" " + c.reason})
            << c.name;
        EXPECT_TRUE(m_frame.m_information.empty()) << c.name;
        EXPECT_EQ(view.GetImpulse().m_nFrames, 100) << c.name;
        EXPECT_EQ(view.GetImpulse().m_dSampleRate, 48000.0) << c.name;
        EXPECT_EQ(view.GetImpulse().Channel(0)[99], last) << c.name;
        EXPECT_EQ(m_engine.m_nHeldImpulseLength, 100) << c.name;
    }
}

// With no impulse every plot toggle says so and leaves all flags off; with one, a toggle shows its
// plot alone with the impulse's FFT length, and the same toggle again ends it.
TEST_F(SndViewImpulseTest, PlotTogglesNeedAnImpulseAndExcludeEachOther)
{
    CSndView& view = MakeView();
    const std::vector<int> commands = {view_command::kPlotImpulse,           view_command::kPlotFreqResponse,
                                       view_command::kPlotPhaseResponse,     view_command::kPlotEnergyTime,
                                       view_command::kPlotEnergyDecay,       view_command::kPlotStepResponse,
                                       view_command::kPlotReverbVsFrequency, view_command::kPlotGroupDelay};
    const std::vector<int> codes = {256, 257, 258, 259, 260, 261, 262, 263};
    for (int id : commands)
    {
        EXPECT_TRUE(view.OnCommand(id));
        EXPECT_FALSE(view.IsImpulsePlotMode());
        EXPECT_FALSE(view.IsCommandChecked(id));
    }
    EXPECT_EQ(m_frame.CountMessages(GetText(16)), 8);
    EXPECT_EQ(GetText(16),
              "No valid impulse response available.\nPlease start a measurement first or load a file.");

    for (int id : {view_command::kSaveImpulseText, view_command::kSaveImpulseWav})
        view.OnCommand(id);
    EXPECT_EQ(m_frame.CountMessages(GetText(16)), 10);
    EXPECT_TRUE(Window(0).m_impulseFileKinds.empty());

    ASSERT_EQ(view.LoadImpulseFromAudioFile(
                  Wave("ir.wav", 1, 44100, 70000, [](int, long i) { return i ? 0.0 : 1.0; }), true),
              70000);
    m_engine.m_nWindowType = 5;
    for (std::size_t k = 0; k < commands.size(); ++k)
    {
        view.OnCommand(commands[k]);
        EXPECT_EQ(view.GetViewMode(), codes[k]);
        for (std::size_t j = 0; j < commands.size(); ++j)
            EXPECT_EQ(view.IsCommandChecked(commands[j]), j == k) << k << " " << j;
        EXPECT_EQ(view.m_nImpulseFftLength, 131072);
        EXPECT_EQ(view.m_nImpulseWindowType, 5);
    }
    view.OnCommand(view_command::kPlotGroupDelay);
    EXPECT_FALSE(view.IsImpulsePlotMode());
    EXPECT_EQ(m_frame.CountMessages(GetText(16)), 10);

    // Unload forgets the impulse and lets the engine go of it; the room-acoustic figures that were
    // computed from it go with it (the impulse at sample 0 had a D50 of 1).
    view.OnCommand(view_command::kPlotEnergyDecay);
    view.ComputeImpulsePlot();
    ASSERT_DOUBLE_EQ(view.GetRoomAcousticResults(0).m_d50, 1.0);
    view.OnCommand(view_command::kPlotEnergyDecay);
    ASSERT_FALSE(view.IsImpulsePlotMode());
    view.OnCommand(view_command::kUnloadImpulse);
    EXPECT_FALSE(view.GetImpulse().IsHeld());
    EXPECT_EQ(m_engine.m_pHeldImpulse, nullptr);
    for (const std::string& text : MakeRoomAcousticTexts(&view.GetRoomAcousticResults(0)))
        EXPECT_EQ(text, "--");
    EXPECT_EQ(view.GetRoomAcousticResults(0).m_d50, -1.0);
    view.OnCommand(view_command::kPlotImpulse);
    EXPECT_FALSE(view.IsImpulsePlotMode());
}

// "Use current measurement" takes the measured impulse response in the impulse response mode and
// the engine's time signal in the oscilloscope mode; elsewhere it says so and changes nothing.
TEST_F(SndViewImpulseTest, TakesTheMeasurementOnlyInModesOneAndFour)
{
    CSndView& view = MakeView();
    m_engine.m_nFftSize = 4096;
    m_engine.m_nSampleRate = 48000;
    m_engine.m_timeDisplay.assign(2 * 4096, 0.0f);
    m_engine.m_spectrumDisplay.assign(2 * 4096, 0.0f);
    for (int i = 0; i < 4096; ++i)
    {
        m_engine.m_timeDisplay[static_cast<std::size_t>(i)] = static_cast<float>(i) / 4096.0f;
        m_engine.m_spectrumDisplay[static_cast<std::size_t>(i)] = -static_cast<float>(i) / 4096.0f;
    }
    // Published as the impulse measurement does: rows of the FFT size.
    m_engine.m_nDisplayLength = 4096;
    testsupport::PublishDisplay(m_engine);
    for (int mode : {0, 2, 3, 5, 6, 36})
    {
        m_engine.SetAnalyzerMode(mode);
        view.OnCommand(view_command::kUseCurrentMeasurement);
        EXPECT_FALSE(view.GetImpulse().IsHeld()) << mode;
    }
    EXPECT_EQ(m_frame.CountMessages(CSndView::kTakeImpulseMessage), 6);
    for (int mode : {4, 1})
    {
        m_engine.SetAnalyzerMode(mode);
        view.GetImpulse().Clear();
        view.TakeImpulseFromMeasurement(1);
        const CImpulseResponse& ir = view.GetImpulse();
        ASSERT_TRUE(ir.IsHeld()) << mode;
        EXPECT_EQ(ir.m_nFrames, 4096);
        EXPECT_EQ(ir.m_nAnalysisLength, 4096);
        EXPECT_EQ(ir.m_nChannels, 1);
        EXPECT_EQ(ir.m_dSampleRate, 48000.0);
        EXPECT_EQ(ir.m_nSignalType, 1);
        EXPECT_FLOAT_EQ(ir.Channel(0)[4095], (mode == 4 ? -4095.0f : 4095.0f) / 4096.0f);
    }
    EXPECT_EQ(m_frame.CountMessages(CSndView::kTakeImpulseMessage), 6);
    // Shown as a plot, the analyser still measures impulses: the window takes the next one.
    view.OnCommand(view_command::kPlotEnergyTime);
    ASSERT_EQ(view.GetViewMode(), 259);
    view.OnCommand(view_command::kUseCurrentMeasurement);
    EXPECT_EQ(m_frame.CountMessages(CSndView::kTakeImpulseMessage), 6);
    m_engine.SetAnalyzerMode(0);
}

// "Auto update" is a check-marked switch of the window's settings.
TEST_F(SndViewImpulseTest, AutoUpdateToggles)
{
    CSndView& view = MakeView();
    EXPECT_FALSE(view.IsCommandChecked(view_command::kImpulseAutoUpdate));
    view.OnCommand(view_command::kImpulseAutoUpdate);
    EXPECT_TRUE(view.IsCommandChecked(view_command::kImpulseAutoUpdate));
    EXPECT_EQ(view.GetSettings()->m_bImpulseAutoUpdate, 1);
    view.OnCommand(view_command::kImpulseAutoUpdate);
    EXPECT_FALSE(view.IsCommandChecked(view_command::kImpulseAutoUpdate));
}

}  // namespace
