// The generator program's core as the link drives it: each kind of settings record, the saved
// settings between runs, and an output device that will not open. The output plays into an ALSA
// `file` device, so the real stream runs without a sound card.
#include "generator_app/GeneratorWnd.h"

#include "engine/GeneratorLink.h"
#include "platform/Places.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Keeps the text of every message in the order it arrives, so a test can check how many there were
// as well as their wording, with no box to close.
class RecordingNotifications : public CEngineNotifications
{
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

class GeneratorWndTest : public testsupport::TempHomeTest
{
protected:
    // The ALSA configuration is applied before the window exists, so the window meets the file
    // device from its first use. GTEST_SKIP in SetUp also keeps the test body from running. Create
    // comes before OnFirstPaint, because the first paint is what reads the saved settings.
    void SetUp() override
    {
        if (!testsupport::AlsaTestConfig::Available())
            GTEST_SKIP() << "no ALSA configuration on this machine";
        m_alsa.SetDefaultPlaybackFile(m_home.File("out.raw"));
        m_alsa.Apply();
        std::filesystem::create_directories(m_home.File("").parent_path());
        m_wnd.SetNotifications(&m_notes);
        m_wnd.Create();
        m_wnd.OnFirstPaint();
    }

    // Starts from a copy of the window's current settings, so a test that changes one field sends
    // every other field as the window already has it. The command travels in m_flags.
    CSigGen_settings Record(std::int32_t command) const
    {
        CSigGen_settings record = m_wnd.m_generator.m_settings;
        record.m_flags = command;
        return record;
    }

    // Hands the serialized record straight to OnCopyData and returns its answer: 1 for a record
    // that was taken, 0 for one that was refused. The span only views the vector, which therefore
    // has to live until the call returns.
    std::int32_t Send(const CSigGen_settings& record)
    {
        const std::vector<std::uint8_t> wire = record.ToWire();
        return m_wnd.OnCopyData(std::as_bytes(std::span(wire)));
    }

    // The order of these members matters. m_alsa is built from m_home, which belongs to the base
    // class and so exists already. m_wnd comes last and is destroyed first, while the m_notes it
    // was given a pointer to is still there.
    testsupport::AlsaTestConfig m_alsa{m_home.Root()};
    RecordingNotifications m_notes;
    CGeneratorWnd m_wnd;
};

// One row per kind of record: what it sends and what must hold afterwards.
struct LinkCase
{
    const char* name;
    // Gets a record that already holds the window's current settings under command 0 and changes
    // only what the row is about; the folder is the root of the temporary home.
    std::function<void(const std::filesystem::path& folder, CSigGen_settings&)> prepare;
    // Here `before` is a copy taken just ahead of the send, so a field that must stay is compared
    // with the value it really had and not with a default.
    std::function<void(const CGeneratorWnd&, const CSigGen_settings& before)> check;
};

TEST_F(GeneratorWndTest, EachCommandChangesWhatItNamesAndNothingElse)
{
    const std::vector<LinkCase> cases = {
        {"5 changes only the frequency",
         [](const std::filesystem::path&, CSigGen_settings& r)
         {
             r.m_flags = 5;
             // The frequency is the one value that may arrive. Level, mode and output switch are
             // filled in as well, to give the window something it must leave alone.
             r.m_frequency = 440.0;
             r.m_level = 0.1;
             r.m_mode = kGenModeWhiteNoise;
             r.m_output_on = 1;
         },
         [](const CGeneratorWnd& w, const CSigGen_settings& before)
         {
             EXPECT_EQ(w.m_generator.m_settings.m_frequency, 440.0);
             EXPECT_EQ(w.m_generator.m_settings.m_level, before.m_level);
             EXPECT_EQ(w.m_generator.m_settings.m_mode, before.m_mode);
             EXPECT_EQ(w.m_generator.m_settings.m_output_on, before.m_output_on);
             EXPECT_FALSE(w.IsRunning()) << "the output state stays";
         }},
        {"the record's rate is ignored",
         [](const std::filesystem::path&, CSigGen_settings& r)
         {
             r.m_flags = 0;
             r.m_sample_rate = 96000;
             r.m_frequency = 1234.0;
         },
         [](const CGeneratorWnd& w, const CSigGen_settings& before)
         {
             EXPECT_EQ(w.m_generator.m_settings.m_frequency, 1234.0) << "the rest of the record is taken";
             EXPECT_EQ(w.m_generator.m_settings.m_sample_rate, before.m_sample_rate);
         }},
        {"100 on a missing file does nothing",
         [](const std::filesystem::path& folder, CSigGen_settings& r)
         {
             r.m_flags = kGenCommandLoadFile;
             r.SetSgsPath((folder / "missing.sgs").string());
         },
         [](const CGeneratorWnd& w, const CSigGen_settings& before)
         { EXPECT_TRUE(w.m_generator.m_settings.ToWire() == before.ToWire()) << "not one byte changes"; }},
    };
    for (const LinkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Taken anew for each row, because the rows share one window and its state carries over:
        // the second row starts from the 440 Hz that the first one set, the third from 1234 Hz.
        const CSigGen_settings before = m_wnd.m_generator.m_settings;
        CSigGen_settings record = Record(0);
        c.prepare(m_home.Root(), record);
        EXPECT_EQ(Send(record), 1);
        c.check(m_wnd, before);
    }
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(m_notes.messages.empty()) << m_notes.messages.front();
}

// The level a 1 kHz sine of the generator plays at, in dBFS (a full-scale sine reads 0 dB).
double PlayedLevelDb(CGenerator& generator)
{
    constexpr int kRate = 44100;
    // One second of interleaved 16-bit stereo, 88200 samples. FillFromGenerator counts in bytes at
    // 4 bytes a frame: 88200 bytes below are 22050 frames, half a second, and 176400 bytes are the
    // full second, which overwrites the settling part.
    std::vector<std::int16_t> block(static_cast<std::size_t>(kRate) * 2);
    // The first half second lets any level ramp settle; the next second holds 1000 whole periods.
    CGeneratorWnd::FillFromGenerator(block.data(), kRate * 2, &generator);
    CGeneratorWnd::FillFromGenerator(block.data(), kRate * 4, &generator);
    double sum = 0.0;
    // Steps by two samples, so only the first channel of each pair is measured.
    for (std::size_t i = 0; i < block.size(); i += 2)
        sum += (block[i] / 32768.0) * (block[i] / 32768.0);
    // A sine of amplitude A has a mean square of A*A/2, so doubling it makes full scale read 0 dB.
    // An amplitude of 0.5 gives 0.125, doubled 0.25, which is -6.02 dB.
    return 10.0 * std::log10(2.0 * sum / kRate);
}

TEST_F(GeneratorWndTest, EveryAttenuatorCombinationPlaysTheLevelThePanelShowsAndTheWindowShowsIt)
{
    int refreshes = 0;
    m_wnd.m_onSettingsChanged = [&refreshes] { ++refreshes; };
    // PlayedLevelDb counts its periods and its mean for 44100 Hz. At another rate the measured
    // second would no longer be the one it assumes.
    ASSERT_EQ(m_wnd.m_generator.m_settings.m_sample_rate, 44100);
    CSigGen_settings record = Record(1);
    record.m_mode = kGenModeSine;
    record.m_frequency = 1000.0;
    record.m_output_on = 1;
    ASSERT_EQ(Send(record), 1);
    EXPECT_EQ(refreshes, 1) << "a record without the refresh bit shows too";

    struct Row
    {
        double levelDb;               // the panel's volume
        std::array<int, 7> switches;  // -1, -2, -3, -5, -10, -20, -50 dB
        double shownDb;               // the panel's level text
    };
    // The shown level is the volume plus every switch that is on: -12 dB with the 1 and 2 dB
    // switches gives -15 dB, and 1, 2, 3, 10 and 20 dB together give -36 dB. Each of the seven
    // switches also has a row of its own.
    const Row rows[] = {
        {0.0, {1, 0, 0, 0, 0, 0, 0}, -1.0},    {0.0, {0, 1, 0, 0, 0, 0, 0}, -2.0},
        {0.0, {0, 0, 1, 0, 0, 0, 0}, -3.0},    {0.0, {0, 0, 0, 0, 1, 0, 0}, -10.0},
        {0.0, {0, 0, 0, 0, 0, 1, 0}, -20.0},   {-40.0, {0, 0, 0, 0, 0, 0, 0}, -40.0},
        {0.0, {1, 1, 0, 0, 0, 0, 0}, -3.0},    {0.0, {1, 1, 1, 0, 0, 0, 0}, -6.0},
        {-12.0, {1, 0, 0, 0, 0, 0, 0}, -13.0}, {-12.0, {1, 1, 0, 0, 0, 0, 0}, -15.0},
        {0.0, {0, 1, 1, 0, 1, 0, 0}, -15.0},   {0.0, {1, 1, 1, 0, 1, 1, 0}, -36.0},
        {-20.0, {0, 0, 0, 0, 0, 1, 0}, -40.0}, {-40.0, {1, 1, 0, 0, 0, 0, 0}, -43.0},
        {0.0, {0, 0, 0, 1, 0, 0, 0}, -5.0},    {0.0, {0, 0, 0, 0, 0, 0, 1}, -50.0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.shownDb);
        record.m_flags = 4;  // what a panel sends for its volume and its switches
        // The record carries the level as a linear factor, not in dB: -20 dB becomes 0.1 and -40
        // dB becomes 0.01.
        record.m_level = std::pow(10.0, row.levelDb / 20.0);
        // Writes all seven switches, the zeros too, because the same record serves every row and
        // would otherwise keep a switch of the row before.
        for (int i = 0; i < kSigGenAttenuatorCount; ++i)
            record.m_attenuator[static_cast<std::size_t>(i)] = row.switches[static_cast<std::size_t>(i)];
        const int before = refreshes;
        ASSERT_EQ(Send(record), 1);
        EXPECT_EQ(refreshes, before + 1);
        EXPECT_EQ(m_wnd.m_generator.m_settings.m_attenuator, record.m_attenuator) << "the window shows them";
        // 0.05 dB is about 0.6 percent of the amplitude. At -50 dB the sine peaks at only about
        // 104 steps of a 16-bit sample, so rounding weighs most in that row.
        EXPECT_NEAR(PlayedLevelDb(m_wnd.m_generator), row.shownDb, 0.05);
    }
}

TEST_F(GeneratorWndTest, StartWhileRunningDoesNothing)
{
    CSigGen_settings record = Record(kGenCommandStart);
    ASSERT_EQ(Send(record), 1);
    // The output may fail to start without any message, so the list is checked before its first
    // entry is read.
    ASSERT_TRUE(m_wnd.IsRunning()) << (m_notes.messages.empty() ? "" : m_notes.messages.front());
    const CAudioOut_DXStream* stream = m_wnd.m_soundOut.m_pStream.get();
    const double frequency = m_wnd.m_generator.m_settings.m_frequency;
    // A doubled frequency rides along with the second start; the window must keep the old one.
    record.m_frequency = frequency * 2;
    EXPECT_EQ(Send(record), 1);
    EXPECT_TRUE(m_wnd.IsRunning());
    EXPECT_EQ(m_wnd.m_soundOut.m_pStream.get(), stream) << "the running stream is not replaced";
    EXPECT_EQ(m_wnd.m_generator.m_settings.m_frequency, frequency) << "102 applies no field";
    m_wnd.OnStop();
    EXPECT_FALSE(m_wnd.IsRunning());
}

TEST_F(GeneratorWndTest, SaveThenLoadRoundTripsTheSettingsFile)
{
    const std::filesystem::path path = m_home.File("link.sgs");
    CSigGen_settings record = Record(0);
    record.m_frequency = 315.0;
    record.m_mode = kGenModeTriangular;
    record.m_level = 0.25;
    ASSERT_EQ(Send(record), 1);
    record.m_flags = kGenCommandSaveFile;
    record.SetSgsPath(path.string());
    ASSERT_EQ(Send(record), 1);
    ASSERT_TRUE(std::filesystem::exists(path));

    // These values differ from the saved ones in all three fields. The load request further down
    // still carries them, so finding 315 Hz afterwards shows that the file was read and the fields
    // of the request were not taken.
    CSigGen_settings other = Record(0);
    other.m_frequency = 5000.0;
    other.m_mode = kGenModeSine;
    other.m_level = 1.0;
    ASSERT_EQ(Send(other), 1);
    ASSERT_EQ(m_wnd.m_generator.m_settings.m_frequency, 5000.0);

    other.m_flags = kGenCommandLoadFile;
    other.SetSgsPath(path.string());
    ASSERT_EQ(Send(other), 1);
    EXPECT_EQ(m_wnd.m_generator.m_settings.m_frequency, 315.0);
    EXPECT_EQ(m_wnd.m_generator.m_settings.m_mode, kGenModeTriangular);
    EXPECT_EQ(m_wnd.m_generator.m_settings.m_level, 0.25);
    EXPECT_TRUE(m_notes.messages.empty());
}

TEST_F(GeneratorWndTest, MessagesOfTheWrongLengthOrVersionAreRefused)
{
    const CSigGen_settings before = m_wnd.m_generator.m_settings;
    std::vector<std::uint8_t> wire = Record(5).ToWire();
    // All three refused messages are made from this altered record, so one that was taken by
    // mistake would show as a changed frequency in the last check.
    wire[24] ^= 0x40;  // a different frequency
    const std::vector<std::uint8_t> shortWire(wire.begin(), wire.end() - 1);
    EXPECT_EQ(m_wnd.OnCopyData(std::as_bytes(std::span(shortWire))), 0);
    std::vector<std::uint8_t> longWire = wire;
    longWire.push_back(0);
    EXPECT_EQ(m_wnd.OnCopyData(std::as_bytes(std::span(longWire))), 0);
    std::vector<std::uint8_t> wrongVersion = wire;
    // The length stays right here, so only the version can cause the refusal.
    wrongVersion[4] = 3;
    EXPECT_EQ(m_wnd.OnCopyData(std::as_bytes(std::span(wrongVersion))), 0);
    EXPECT_EQ(m_wnd.m_generator.m_settings.m_frequency, before.m_frequency);
}

TEST_F(GeneratorWndTest, SavedSettingsComeBackAtTheNextStartOnTheAlsaStream)
{
    CSigGen_settings record = Record(0);
    record.m_frequency = 777.0;
    record.m_level = 0.5;
    // OutputDeviceMode() hands out a reference, so this writes into the record. The next window
    // must still come up in kModeDirectSound, whatever mode was saved.
    record.OutputDeviceMode() = 1;  // ASIO at the time of saving
    ASSERT_EQ(Send(record), 1);
    ASSERT_TRUE(m_wnd.OnClose());
    ASSERT_TRUE(std::filesystem::exists(platform::ConfigFolder() / "saved.sgs"));

    // A second window in the same process stands for the next run: it finds the file that OnClose
    // wrote in the same configuration folder.
    CGeneratorWnd next;
    next.SetNotifications(&m_notes);
    next.Create();
    EXPECT_EQ(next.m_generator.m_settings.m_frequency, 1000.0) << "nothing is read before the first paint";
    next.OnFirstPaint();
    EXPECT_EQ(next.m_generator.m_settings.m_frequency, 777.0);
    EXPECT_EQ(next.m_generator.m_settings.m_level, 0.5);
    EXPECT_EQ(next.m_soundOut.m_nMode, CSoundOut::kModeDirectSound);
    next.OnStart();
    EXPECT_TRUE(next.IsRunning()) << (m_notes.messages.empty() ? "" : m_notes.messages.front());
    next.OnStop();
}

TEST_F(GeneratorWndTest, AnOutputThatWillNotOpenIsToldOnceAndTheLinkStillAnswers)
{
    // Applied after the fixture's working file device and before the first start, so the output
    // meets a missing card when it opens.
    testsupport::AlsaTestConfig broken(m_home.Root());
    broken.SetDefaultMissingCard();
    broken.Apply();
    CSigGen_settings record = Record(kGenCommandStart);
    EXPECT_EQ(Send(record), 1);
    // The second start fails like the first and is answered with 1 too, yet only one message may
    // be held at the end.
    EXPECT_EQ(Send(record), 1);
    record.m_flags = 5;
    record.m_frequency = 2000.0;
    EXPECT_EQ(Send(record), 1) << "the link still answers";
    EXPECT_EQ(m_wnd.m_generator.m_settings.m_frequency, 2000.0);
    EXPECT_FALSE(m_wnd.IsRunning());
    // Held while the sender waits for its answer, shown by the window afterwards.
    EXPECT_TRUE(m_notes.messages.empty());
    ASSERT_TRUE(m_wnd.HasHeldNotices());
    m_wnd.ShowHeldNotices();
    EXPECT_FALSE(m_wnd.HasHeldNotices());
    ASSERT_EQ(m_notes.messages.size(), 1u);
    // rfind with position 0 tests for a prefix, which leaves room for further text after the fixed
    // part.
    EXPECT_EQ(m_notes.messages[0].rfind(CGeneratorWnd::kOpenFailedMessage, 0), 0u) << m_notes.messages[0];
}

}  // namespace

namespace
{

TEST_F(GeneratorWndTest, TheStreamPlaysTheGeneratorsOwnSampleSize)
{
    struct Case
    {
        int bits;
        int bits32;
        int container;
    };
    // The 32-bit flag decides the container, not the bit depth alone: 24 bits with the flag play
    // as 32, 24 bits without it as 16.
    for (const Case& c : {Case{16, 0, 16}, Case{24, 1, 32}, Case{32, 1, 32}, Case{24, 0, 16}})
    {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, 32-bit flag " << c.bits32);
        CSigGen_settings record = Record(0);
        record.m_bits = c.bits;
        record.m_32bit = c.bits32;
        ASSERT_EQ(Send(record), 1);
        m_wnd.OnStart();
        ASSERT_TRUE(m_wnd.IsRunning());
        const CAudioOut_DXStream& stream = *m_wnd.m_soundOut.m_pStream;
        EXPECT_EQ(stream.m_format.bitsPerSample, c.container);
        EXPECT_EQ(stream.m_format.blockAlign, 2 * c.container / 8);
        EXPECT_EQ(m_wnd.m_generator.m_32bitOutput, c.container == 32 ? 1 : 0)
            << "renders what the stream plays";
        // 200 ms at 44100 Hz are 8820 frames: 35280 bytes with 4-byte frames, 70560 with 8-byte
        // ones.
        EXPECT_EQ(stream.GetRingBytes(), 8820 * stream.m_format.blockAlign) << "200 ms at 44100 Hz";
        m_wnd.OnStop();
    }
}

}  // namespace

namespace
{

// The sound card chosen in SoundCard Settings and the five speakers of Select Speaker are what the
// output plays on after the settings have gone through a file: "saved.sgs" from one run to the next, or a
// configuration saved and loaded again after another card was chosen.
struct DeviceKeptCase
{
    const char* name;
    // Takes the window's settings through a file; returns the window that plays afterwards.
    std::function<CGeneratorWnd&(CGeneratorWnd& chosen, CGeneratorWnd& next,
                                 const std::filesystem::path& folder)>
        carry;
};

TEST_F(GeneratorWndTest, TheChosenSoundCardPlaysAgainAfterTheSettingsWentThroughAFile)
{
    const std::filesystem::path chosenFile = m_home.File("chosen.raw");
    testsupport::AlsaTestConfig alsa(m_home.Root());
    alsa.SetDefaultPlaybackFile(m_home.File("default.raw"));
    alsa.AddFileDevice("chosen", {}, chosenFile);
    // ALSA names a configured device in its device list only when its hint says to show it;
    // without this the search below would not find the card.
    alsa.AddText("pcm.chosen.hint.show on\npcm.chosen.hint.description \"Chosen card\"\n");
    alsa.Apply();
    // The card is looked up by name, as its place in the list depends on the machine. -1 remains
    // when it is not listed, and 0 is the default device that serves as the other card below, so
    // the check asks for more than 0.
    int chosen = -1;
    {
        const CAudioOut_DX devices;
        for (int i = 0; i < devices.m_nDevices; ++i)
            if (devices.m_devices[static_cast<std::size_t>(i)].name == "chosen")
                chosen = i;
    }
    ASSERT_GT(chosen, 0) << "the test's card is listed";

    const DeviceKeptCase cases[] = {
        {"saved.sgs at the next start",
         [](CGeneratorWnd& wnd, CGeneratorWnd& next, const std::filesystem::path&) -> CGeneratorWnd&
         {
             EXPECT_TRUE(wnd.OnClose());
             next.Create();
             next.OnFirstPaint();
             return next;
         }},
        {"a configuration loaded after another card was chosen",
         [](CGeneratorWnd& wnd, CGeneratorWnd&, const std::filesystem::path& folder) -> CGeneratorWnd&
         {
             CWindow_settings frame;
             EXPECT_TRUE(wnd.SaveConfig(folder / "card.ini", frame));
             // Moves to another card between saving and loading, so the index can come back only
             // from the file.
             wnd.m_nDxDevice = 0;
             EXPECT_TRUE(wnd.LoadConfig(folder / "card.ini", frame));
             return wnd;
         }},
    };
    for (const DeviceKeptCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removes what an earlier row played, so that the file found at the end of this row was
        // written by this row.
        std::filesystem::remove(chosenFile);
        CGeneratorWnd wnd;
        wnd.SetNotifications(&m_notes);
        wnd.Create();
        wnd.OnFirstPaint();
        wnd.m_nDxDevice = chosen;  // as SoundCard Settings leaves it
        wnd.ApplySpeakerChoice({true, true, true, true, true}, true);
        CGeneratorWnd next;
        next.SetNotifications(&m_notes);
        // The result refers to either `wnd` or `next`, depending on the row, so both windows have
        // to live until the end of the loop body.
        CGeneratorWnd& plays = c.carry(wnd, next, m_home.Root());
        EXPECT_EQ(plays.m_nDxDevice, chosen);
        EXPECT_TRUE(plays.IsMultichannel()) << "the five speakers are not kept";
        plays.OnStart();
        ASSERT_TRUE(plays.IsRunning()) << (m_notes.messages.empty() ? "" : m_notes.messages.front());
        ASSERT_TRUE(plays.m_soundOut.m_pDevice);
        EXPECT_EQ(plays.m_soundOut.m_pDevice->GetDeviceName(), "chosen");
        ASSERT_TRUE(plays.m_soundOut.m_pStream);
        EXPECT_EQ(plays.m_soundOut.m_pStream->m_format.channels, 5);
        plays.OnStop();
        EXPECT_TRUE(std::filesystem::exists(chosenFile)) << "nothing was played on the chosen card";
    }

    // Loaded while the output plays on the default device: it goes on playing, on the chosen card.
    CGeneratorWnd wnd;
    wnd.SetNotifications(&m_notes);
    wnd.Create();
    wnd.OnFirstPaint();
    wnd.m_nDxDevice = 0;
    wnd.OnStart();
    ASSERT_TRUE(wnd.IsRunning());
    CWindow_settings frame;
    // Reads the card.ini that the second row above left in the temporary home, so this part relies
    // on that row having run.
    ASSERT_TRUE(wnd.LoadConfig(m_home.Root() / "card.ini", frame));
    EXPECT_TRUE(wnd.IsRunning());
    ASSERT_TRUE(wnd.m_soundOut.m_pDevice);
    EXPECT_EQ(wnd.m_soundOut.m_pDevice->GetDeviceName(), "chosen");
    wnd.OnStop();
    EXPECT_TRUE(m_notes.messages.empty()) << m_notes.messages.front();
}

}  // namespace
