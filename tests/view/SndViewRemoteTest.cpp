/*
 * Sends remote commands to a measurement view and checks what the engine, the axis settings, the
 * debug log and the mailbox hold afterwards. Two plain suites cover the first steps, decoding raw
 * bytes into a command or a sample block and turning float arguments into integers. The other
 * tests share a fixture with a simulated input, in which a counter replaces the view's sleep, so
 * that waits cost no real time and their length can be checked. Most commands enter through
 * Dispatch as a code with float words; the rest call the view's own methods. Refused commands must
 * leave the previous state in place, so many checks rely on values set earlier in the same test.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "display/settings/OverlaySettings.h"
#include "display/settings/ViewSettings.h"
#include "engine/AudioInSim.h"
#include "engine/Generator.h"
#include "platform/Places.h"
#include "tests/support/DebugLog.h"
#include "tests/support/TempHome.h"
#include "tests/view/ViewFixture.h"
#include "view/RemoteCommand.h"

namespace
{

namespace fs = std::filesystem;

// Lays out each word with its lowest byte first, whatever the byte order of the machine: 20000
// (0x4E20) becomes 20 4E 00 00 in hexadecimal. The size is a minimum only; a smaller one than the
// words need is ignored, so a record can be lengthened but not cut short here.
std::vector<std::byte> Words(std::initializer_list<std::uint32_t> words, std::size_t size = 0)
{
    // The vector starts out zeroed, so the bytes after the last word are 0 and not leftovers.
    std::vector<std::byte> bytes(std::max(size, words.size() * 4));
    std::size_t i = 0;
    for (std::uint32_t word : words)
    {
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + static_cast<std::size_t>(b)] = static_cast<std::byte>(word >> (8 * b));
        ++i;
    }
    return bytes;
}

// Copying the bytes keeps the bit pattern as it is, which a cast to an integer would not (it would
// convert the value), and avoids reading a float through a pointer of another type.
std::uint32_t FloatBits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// A sample block header: tag, offset, frames; the samples from the offset on.
std::vector<std::byte> SampleBlock(std::uint32_t offset, std::int32_t frames, std::size_t size)
{
    // The frame count is word 7, at byte 28, and goes in as unsigned: -1 becomes 0xFFFFFFFF. The
    // eight words take 32 bytes, so any larger size leaves zeros as the samples.
    std::vector<std::byte> bytes =
        Words({kRemoteSampleTag, offset, 0, 0, 0, 0, 0, static_cast<std::uint32_t>(frames)}, size);
    return bytes;
}

// Each case sits at a limit of the decoder, which gets the bytes and the number of floats in a
// frame (the stride).
TEST(RemoteMessageTest, MessagesAreCheckedBeforeUse)
{
    using Kind = RemoteMessage::Kind;
    struct Case
    {
        const char* name;
        std::vector<std::byte> bytes;
        int stride;
        Kind kind;
    };
    // The size needed is offset + frames * stride * 4: for "exact fit" 56 + 10 * 2 * 4 = 136
    // bytes, and 135 are refused. In "frames that wrap" 0x40000000 * 2 * 4 is 2^33, which is 0 in
    // 32 bits, so a product taken in 32 bits would let the block pass. "One frame too many" brings
    // all its bytes, which leaves the count itself as the only ground for refusal.
    const Case cases[] = {
        {"empty", {}, 2, Kind::Refused},
        {"23 bytes", std::vector<std::byte>(23), 2, Kind::Refused},
        {"24 bytes", Words({3, 0, 0, 0, 0, 0}), 2, Kind::Command},
        {"longer record", Words({3, 0, 0, 0, 0, 0, 7}), 2, Kind::Command},
        {"tag alone", Words({kRemoteSampleTag}), 2, Kind::Refused},
        {"header cut", SampleBlock(56, 0, 52), 2, Kind::Refused},
        {"no frames", SampleBlock(56, 0, 56), 2, Kind::Samples},
        {"exact fit", SampleBlock(56, 10, 56 + 10 * 2 * 4), 2, Kind::Samples},
        {"one byte short", SampleBlock(56, 10, 56 + 10 * 2 * 4 - 1), 2, Kind::Refused},
        {"offset past the end", SampleBlock(1000, 1, 200), 2, Kind::Refused},
        {"offset inside the header", SampleBlock(8, 1, 200), 2, Kind::Refused},
        {"offset near 2^32", SampleBlock(0xFFFFFFF0u, 1, 200), 2, Kind::Refused},
        {"negative frames", SampleBlock(56, -1, 200), 2, Kind::Refused},
        {"frames that wrap", SampleBlock(56, 0x40000000, 200), 2, Kind::Refused},
        {"most frames", SampleBlock(56, 262144, 56 + 262144 * 4), 1, Kind::Samples},
        {"one frame too many", SampleBlock(56, 262145, 56 + 262145 * 4), 1, Kind::Refused},
        {"no intake", SampleBlock(56, 1, 200), 0, Kind::Refused},
    };
    for (const Case& c : cases)
    {
        const RemoteMessage message = DecodeRemoteMessage(c.bytes, c.stride);
        EXPECT_EQ(message.kind, c.kind) << c.name;
        // A reason must be there exactly when the message is refused: a refusal without one fails
        // here, and so does an accepted message that carries one.
        EXPECT_EQ(message.kind == Kind::Refused, !message.reason.empty()) << c.name;
    }
    // Word 0 is the code, so argument numbers are word numbers: word 1 is read as a float, word 5
    // as the integer 4.
    const RemoteMessage record = DecodeRemoteMessage(Words({20005, FloatBits(48000.0f), 1, 2, 3, 4}), 2);
    EXPECT_EQ(record.command.code, 20005);
    EXPECT_EQ(record.command.FloatArg(1), 48000.0f);
    EXPECT_EQ(record.command.IntArg(5), 4);
}

TEST(RemoteMessageTest, FloatArgumentsMustBeFiniteInt32)
{
    // 77 is a marker: a refused conversion must leave the caller's variable untouched. Of the bad
    // values, 2147483648 is one above the largest int32, and -2147483904 is the next float below
    // -2^31, as floats of that size lie 256 apart.
    int v = 77;
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity(), 2147483648.0f, -2147483904.0f, 1e30f})
    {
        EXPECT_FALSE(RemoteFloatToInt(bad, v)) << bad;
        EXPECT_EQ(v, 77);
    }
    // Fractions are cut towards zero, so -3.9 gives -3 and not -4. -2^31 is exact as a float and
    // still belongs to the range, while its positive counterpart does not.
    const std::pair<float, int> good[] = {
        {3.9f, 3}, {-3.9f, -3}, {0.0f, 0}, {-2147483648.0f, INT32_MIN}, {192000.0f, 192000}};
    for (const auto& [value, expected] : good)
    {
        ASSERT_TRUE(RemoteFloatToInt(value, v)) << value;
        EXPECT_EQ(v, expected);
    }
}

// A view on the simulated input whose sleeps return at once and are only counted.
class SndViewRemoteTest : public viewtest::ViewFixture
{
protected:
    SndViewRemoteTest()
    {
        // The device is installed and its mode chosen before the view is made, so the view finds
        // an engine that is already set up.
        m_engine.SetInputDevice(CSoundIn::kInputSimulated, std::make_unique<CAudioIn_Sim>());
        m_engine.m_nInputMode = CSoundIn::kInputSimulated;
        CSndView& view = MakeView();
        // Stands in for the real sleep. The counters are raised before the hook runs, so a hook
        // that reads m_nSleeps sees the number of the sleep in progress.
        view.m_remoteSleep = [this](int ms)
        {
            ++m_nSleeps;
            m_nSleptMs += ms;
            m_nStepSleeps += ms == 100 ? 1 : 0;
            if (m_onSleep)
                m_onSleep();
        };
    }

    testsupport::TempHome m_home;
    int m_nSleeps = 0;
    int m_nSleptMs = 0;
    // Counts only sleeps of exactly 100 ms, to tell the steps of a waiting send from other waits.
    int m_nStepSleeps = 0;
    // Lets a test change something in the middle of a wait, as another thread would during a real
    // sleep.
    std::function<void()> m_onSleep;
};

TEST_F(SndViewRemoteTest, SettingsCodesApplyOnlyValuesInRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m_engine.m_nFftSize = 4096;
    struct Case
    {
        std::int32_t code;
        float value;
        // A pointer to the member, so that one loop can check a different engine field for each
        // code.
        int CSoundIn::*field;
        int expected;
    };
    // The order matters, since all cases act on the same engine: a refused value is expected to
    // leave what the last accepted one set, or the starting value if there was none. After 8192 is
    // taken as the FFT size, 2^21 leaves 8192; 1024.7 is first cut to 1024 and so counts as a
    // power of two. Code 20001 wants a power of two less one: 4095 is 2^12 - 1, but 1024 is
    // refused.
    const Case cases[] = {
        {20000, 1, &CSoundIn::m_nFftSize, 4096},
        {20000, 3, &CSoundIn::m_nFftSize, 4096},
        {20000, nan, &CSoundIn::m_nFftSize, 4096},
        {20000, 1024.7f, &CSoundIn::m_nFftSize, 1024},
        {20000, 8192, &CSoundIn::m_nFftSize, 8192},
        {20000, 1 << 21, &CSoundIn::m_nFftSize, 8192},
        {20001, 1024, &CSoundIn::m_nMlsLength, 1023},
        {20001, 4095, &CSoundIn::m_nMlsLength, 4095},
        {20001, 1023, &CSoundIn::m_nMlsLength, 1023},
        {20001, 1e30f, &CSoundIn::m_nMlsLength, 1023},
        {20002, 18, &CSoundIn::m_nWindowType, 2},
        {20002, 17, &CSoundIn::m_nWindowType, 17},
        {20003, -1, &CSoundIn::m_nWeightingType, 0},
        {20003, 2, &CSoundIn::m_nWeightingType, 2},
        {20004, 0, &CSoundIn::m_nAverageCount, 1},
        {20004, 16, &CSoundIn::m_nAverageCount, 16},
        {20005, 0, &CSoundIn::m_nSampleRate, 44100},
        {20005, 192001, &CSoundIn::m_nSampleRate, 44100},
        {20005, nan, &CSoundIn::m_nSampleRate, 44100},
        {20005, 192000, &CSoundIn::m_nSampleRate, 192000},
        {20005, 500, &CSoundIn::m_nSampleRate, 500},
        {20007, 4, &CSoundIn::m_nChannelMode, 1},
        {20007, 0, &CSoundIn::m_nChannelMode, 0},
        {20017, 99, &CSoundIn::m_nInputMode, CSoundIn::kInputSimulated},
    };
    // Needed before the loop: the first case of code 20001 is refused and expects this value to be
    // still there.
    m_engine.m_nMlsLength = 1023;
    for (const Case& c : cases)
    {
        Dispatch(c.code, {c.value});
        EXPECT_EQ(m_engine.*c.field, c.expected) << c.code << " with " << c.value;
    }
    // The mailbox has to be free after refused commands as well, or the next sender would wait for
    // a place nobody gives back.
    EXPECT_TRUE(View(0).GetMailbox().IsFree());
}

// An average of 0 blocks is refused (the least average is 1); the refusal is logged like the other
// refused commands, so that the sender can see why its command changed nothing.
TEST_F(SndViewRemoteTest, ARefusedAverageOfZeroIsLogged)
{
    // Starts at 4 and not at 1, so that a refusal can be told from a value raised to the least
    // average.
    m_engine.m_nAverageCount = 4;
    std::string log;
    {
        // The inner block ends the capture before the next one opens the same file; the text is
        // therefore copied out first.
        const testsupport::CaughtDebugLog caught(m_home.Root() / "debug.txt");
        Dispatch(20004, {0.0f});
        log = caught.Text();
    }
    EXPECT_EQ(m_engine.m_nAverageCount, 4);
    // Stops before the upper limit, so this check depends only on the lower one.
    EXPECT_NE(log.find("remote command 20004 refused: argument 0 outside 1 to "), std::string::npos) << log;

    {
        const testsupport::CaughtDebugLog caught(m_home.Root() / "debug.txt");
        Dispatch(20004, {8.0f});
        log = caught.Text();
    }
    EXPECT_EQ(m_engine.m_nAverageCount, 8);
    EXPECT_EQ(log.find("refused"), std::string::npos) << log;
    EXPECT_TRUE(View(0).GetMailbox().IsFree());
}

// Every command that takes a value with a range refuses one outside it with a line that names the
// range (the sender sees why its command changed nothing), and leaves everything as it was.
TEST_F(SndViewRemoteTest, ArgumentsOutOfRangeAreRefusedWithALogLine)
{
    // A sweep measurement is installed, so that the sweep codes get as far as their argument.
    int sweepsStarted = 0;
    // The starter is set on the class, not on this view, and refers to a local counter, so it has
    // to be taken out again before the test returns.
    CSndView::SetSweepStarter(
        [&](CSndView&, int)
        {
            ++sweepsStarted;
            return 1;
        });
    // Settings files of the numbers out of range, which must stay unread.
    for (int number : {0, 1000})
        std::ofstream(platform::ProgramFolder() / (std::to_string(number) + ".ini"))
            << "[Settings]\nFFT size=2048\n";
    // 4096 differs from the 2048 in the two files, so reading either of them would show in the
    // state.
    m_engine.m_nFftSize = 4096;
    m_engine.m_nMlsLength = 1023;
    m_engine.m_nAverageCount = 4;
    CViewSettings& settings = Settings(0);
    settings.m_Axes.m_dXMin = 20;
    settings.m_Axes.m_dXMax = 20000;
    settings.m_Axes.m_bLogX = 1;
    // The generator record as every dispatch starts it.
    CSndView::RemoteGeneratorRecord().SetDefaults();
    // Takes a fresh snapshot at each call. With every value turned into a double, two states
    // compare in one step; the number of sweeps started and of messages shown are part of it, so
    // side effects count as changes too.
    const auto state = [&]
    {
        const CSigGen_settings& generator = CSndView::RemoteGeneratorRecord();
        return std::vector<double>{static_cast<double>(m_engine.m_nFftSize),
                                   static_cast<double>(m_engine.m_nMlsLength),
                                   static_cast<double>(m_engine.m_nWindowType),
                                   static_cast<double>(m_engine.m_nWeightingType),
                                   static_cast<double>(m_engine.m_nAverageCount),
                                   static_cast<double>(m_engine.m_nSampleRate),
                                   static_cast<double>(m_engine.m_nChannelMode),
                                   static_cast<double>(m_engine.m_nInputMode),
                                   static_cast<double>(m_engine.IsRunning()),
                                   settings.m_Axes.m_dXMin,
                                   settings.m_Axes.m_dXMax,
                                   static_cast<double>(sweepsStarted),
                                   static_cast<double>(View(0).m_bSweepBusy.load()),
                                   static_cast<double>(generator.m_mode),
                                   generator.m_frequency,
                                   static_cast<double>(generator.m_mls_length),
                                   static_cast<double>(generator.m_chirp_length),
                                   static_cast<double>(m_notes.m_messages.size())};
    };
    struct Case
    {
        std::int32_t code;
        // Words 1 to 3; those a code does not use are not read.
        std::array<float, 3> args;
        // The text that must follow "refused: " in the log line.
        const char* fragment;
    };
    // Most values lie just outside a limit, such as 18 for a range that ends at 17 or 64 for one
    // that ends at 63. The second case of code 30000 is different: 0 is within 0 to 1e+30 and is
    // refused only because the x axis was made logarithmic above.
    const Case cases[] = {
        {20000, {1}, "argument 1 outside the powers of two from 2 to 1048576"},
        {20000, {3}, "argument 3 outside the powers of two from 2 to 1048576"},
        {20000, {1 << 21}, "argument 2097152 outside the powers of two from 2 to 1048576"},
        {20001, {0}, "argument 0 outside the powers of two less one from 1 to 16777215"},
        {20001, {1024}, "argument 1024 outside the powers of two less one from 1 to 16777215"},
        {20002, {18}, "argument 18 outside 0 to 17"},
        {20003, {-1}, "argument -1 outside 0 to 2"},
        {20004, {0}, "argument 0 outside 1 to 1048576"},
        {20005, {0}, "argument 0 outside 1 to 192000"},
        {20005, {192001}, "argument 192001 outside 1 to 192000"},
        {20007, {4}, "argument 4 outside 0 to 3"},
        {20007, {-1}, "argument -1 outside 0 to 3"},
        {20008, {-1}, "argument -1 outside 0 to 1000000"},
        {20009, {-1}, "argument -1 outside 0 to 1000000"},
        {20013, {-0.5f}, "argument -0.5 outside 0 to 1000000"},
        {20010, {-1}, "argument -1 outside 0 to 16777215"},
        {20014, {-1}, "argument -1 outside 0 to 2147483647"},
        {20015, {-1}, "argument -1 outside 0 to 2147483647"},
        {20017, {8}, "argument 8 outside 0 to 7"},
        {20017, {99}, "argument 99 outside 0 to 7"},
        {20019, {0}, "argument 0 outside 1 to 999"},
        {20019, {1000}, "argument 1000 outside 1 to 999"},
        {20020, {-1}, "argument -1 outside 0 to 63"},
        {20020, {64}, "argument 64 outside 0 to 63"},
        {30000, {-5, 100}, "argument -5 outside 0 to 1e+30"},
        {30000, {0, 100}, "minimum 0 on a logarithmic x axis"},
        {40000, {0, 100, 1000}, "argument 0 outside 1 to 16777216"},
    };
    for (const Case& c : cases)
    {
        // Taken anew for each case, so a failure is reported for the code that caused it and not
        // again for those after it.
        const std::vector<double> before = state();
        std::string log;
        {
            const testsupport::CaughtDebugLog caught(m_home.Root() / "debug.txt");
            // Always sends three words, zeros included where a case names fewer; a code that uses
            // one ignores the others.
            Dispatch(c.code, {c.args[0], c.args[1], c.args[2]});
            log = caught.Text();
        }
        const std::string expected = "remote command " + std::to_string(c.code) + " refused: " + c.fragment;
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
        EXPECT_EQ(state(), before) << c.code;
    }
    EXPECT_EQ(m_engine.m_nFftSize, 4096);
    for (int number : {0, 1000})
        fs::remove(platform::ProgramFolder() / (std::to_string(number) + ".ini"));
    // Without this the class would keep a starter that refers to a counter which no longer exists,
    // and later tests would find sweeps available. The checks above are EXPECTs, which do not
    // leave the test early, so this line is reached even when one fails.
    CSndView::SetSweepStarter(nullptr);
}

TEST_F(SndViewRemoteTest, CalibrationOffsetZeroSwitchesCalibrationOff)
{
    // Set to something other than 0, so that the last check can show that switching calibration
    // off leaves the weighting alone.
    m_engine.m_nWeightingType = 1;
    Dispatch(20006, {6.0f});
    EXPECT_EQ(m_engine.m_bCalibration, 1);
    // An offset of 6 dB is a gain of 10^(6/20) = 10^0.3, about 1.995.
    EXPECT_NEAR(m_engine.m_dCalibrationGain, std::pow(10.0, 0.3), 1e-9);
    // An infinite offset is refused, and the 6 dB from before stay in force.
    Dispatch(20006, {std::numeric_limits<float>::infinity()});
    EXPECT_EQ(m_engine.m_fCalibrationOffset, 6.0f);
    // Zero is a valid argument with a meaning of its own: it clears the switch and puts the gain
    // back to exactly 1.
    Dispatch(20006, {0.0f});
    EXPECT_EQ(m_engine.m_bCalibration, 0);
    EXPECT_EQ(m_engine.m_dCalibrationGain, 1.0);
    EXPECT_EQ(m_engine.m_nWeightingType, 1);
}

TEST_F(SndViewRemoteTest, RangesAndSettingsFilesFollowTheirRules)
{
    CViewSettings& settings = Settings(0);
    settings.m_Axes.m_dXMin = 20;
    settings.m_Axes.m_dXMax = 20000;
    // A refused minimum takes the maximum with it: 100 would be valid alone, but 20000 stays.
    Dispatch(30000, {-5.0f, 100.0f});
    EXPECT_EQ(settings.m_Axes.m_dXMin, 20);
    EXPECT_EQ(settings.m_Axes.m_dXMax, 20000);
    // The two ends are not always taken together: 50 is accepted as the minimum, while 40, which
    // lies below it, is dropped and the old maximum of 20000 stays.
    Dispatch(30000, {50.0f, 40.0f});
    EXPECT_EQ(settings.m_Axes.m_dXMin, 50);
    EXPECT_EQ(settings.m_Axes.m_dXMax, 20000);
    // The minimum is a usable number here, but must not be applied when the maximum beside it is
    // NaN.
    Dispatch(30001, {-90.0f, std::numeric_limits<float>::quiet_NaN()});
    EXPECT_NE(settings.m_Axes.m_dYMin, -90.0);
    // A logarithmic x axis has no 0: a minimum of 0 would leave the plot empty, without a scale.
    // A linear one starts at 0.
    settings.m_Axes.m_bLogX = 1;
    Dispatch(30000, {0.0f, 100.0f});
    EXPECT_EQ(settings.m_Axes.m_dXMin, 50);
    EXPECT_EQ(settings.m_Axes.m_dXMax, 20000);
    // A minimum above 0 is accepted on the logarithmic axis, which shows that the refusal before
    // was about the 0 and not about the axis.
    Dispatch(30000, {10.0f, 100.0f});
    EXPECT_EQ(settings.m_Axes.m_dXMin, 10);
    EXPECT_EQ(settings.m_Axes.m_dXMax, 100);
    settings.m_Axes.m_bLogX = 0;
    Dispatch(30000, {0.0f, 200.0f});
    EXPECT_EQ(settings.m_Axes.m_dXMin, 0);
    EXPECT_EQ(settings.m_Axes.m_dXMax, 200);

    // Files 0 and 1000 are never read, even where they exist.
    for (int number : {0, 1000})
    {
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete on disk before the command that might read it is sent.
        std::ofstream(platform::ProgramFolder() / (std::to_string(number) + ".ini"))
            << "[Settings]\nFFT size=2048\n";
        Dispatch(20019, {static_cast<float>(number)});
        EXPECT_NE(m_engine.m_nFftSize, 2048) << number;
        fs::remove(platform::ProgramFolder() / (std::to_string(number) + ".ini"));
    }
}

TEST_F(SndViewRemoteTest, OverlaySlotsAndCurvesAreChecked)
{
    // Slot 10 and a curve that does not exist are refused before anything is asked.
    Dispatch(100003, {10.0f, 0.0f});
    Dispatch(100003, {0.0f, 99.0f});
    // The slot is checked at its lower end too; a negative number must not get as far as an index.
    Dispatch(100003, {-1.0f, 0.0f});
    EXPECT_TRUE(Window(0).m_askedSlots.empty());
    EXPECT_EQ(View(0).GetActiveOverlayCount(), 0);
}

TEST_F(SndViewRemoteTest, WaitsSucceedWheneverTheConditionHolds)
{
    // A wait succeeds once the counter is greater than the number given. One event has been
    // counted, so waiting for more than 0 succeeds at once, without a sleep, even with a timeout
    // of 0; waiting for more than 1 fails.
    CSndView& view = View(0);
    view.OnCountEvent(CSndView::kEventRefresh);
    EXPECT_EQ(view.WaitForEventCounter(CSndView::kEventRefresh, 0, 0), 0);
    EXPECT_EQ(m_nSleeps, 0);
    EXPECT_EQ(view.WaitForEventCounter(CSndView::kEventRefresh, 1, 0), -1);
    // 350 ms allow three sleeps, the same number as the 300 ms used below; the odd 50 ms add no
    // fourth.
    EXPECT_EQ(view.WaitForEventCounter(CSndView::kEventRefresh, 1, 350), -1);
    EXPECT_EQ(m_nSleeps, 3);
    // Met only while the last sleep ran: the last look sees it.
    m_nSleeps = 0;
    // Raises the counter from 1 to 2 during the third and last sleep. A wait that gave up after it
    // without looking once more would return -1.
    m_onSleep = [&]
    {
        if (m_nSleeps == 3)
            view.OnCountEvent(CSndView::kEventRefresh);
    };
    EXPECT_EQ(view.WaitForEventCounter(CSndView::kEventRefresh, 1, 300), 0);
    // The hook refers to locals of this test, while the member that holds it lives on after the
    // test body.
    m_onSleep = nullptr;
    // Other keys count nothing and are 0.
    view.OnCountEvent(7);
    EXPECT_EQ(view.GetEventCounter(7), 0u);
    EXPECT_EQ(view.WaitRemoteReady(0), 0);
}

TEST_F(SndViewRemoteTest, ASendWaitsAtMost31StepsThenGoesWithoutReplacingTheWaitingRecord)
{
    CSndView& view = View(0);
    viewtest::FakeViewWindow& window = Window(0);
    // The window now keeps posted work in m_posted and does not run it, so the first command stays
    // in the mailbox and blocks the next sender for as long as the test wants.
    window.m_bQueuePosts = true;
    RemoteCommand stop;
    stop.code = 0;
    view.PostRemoteCommand(stop);
    EXPECT_EQ(view.GetMailbox().Waiting(), 1);
    // Cleared here so that only the steps of the send below are counted.
    m_nStepSleeps = 0;
    view.RemoteSetWindowType(5);
    EXPECT_EQ(m_nStepSleeps, 31);
    // The command took effect although the queued post has not run: after 31 steps of 100 ms, 3.1
    // s of waiting, the send goes ahead on its own.
    EXPECT_EQ(m_engine.m_nWindowType, 5);
    EXPECT_EQ(view.GetMailbox().Waiting(), 1) << "the send released only its own place";
    // An ASSERT, because the next line uses the first element and must not run on an empty list.
    ASSERT_EQ(window.m_posted.size(), 1u);
    // Runs the held post by hand, which handles the waiting command and frees the mailbox.
    window.m_posted[0]();
    EXPECT_TRUE(view.GetMailbox().IsFree());
    EXPECT_EQ(view.WaitRemoteReady(0), 0);
}

TEST_F(SndViewRemoteTest, ASampleBlockFeedsTheIntakeAndRunsNoCommand)
{
    CSndView& view = View(0);
    ASSERT_EQ(m_engine.OpenInput(), 0);
    view.OnStart();
    // The block must have as many floats in a frame as the engine's intake expects, so the number
    // is asked for and not assumed.
    const int stride = m_engine.FloatBlockStride();
    const int frames = 480;
    const int mode = m_engine.GetAnalyzerMode();
    // Offset 61: not aligned for floats, which the copy makes good.
    std::vector<std::byte> block =
        SampleBlock(61, frames, 61 + static_cast<std::size_t>(frames * stride) * 4);
    // The whole-number division i / stride gives the frame, so all channels of a frame carry the
    // same sample. 480 frames at 48000 Hz are 10 ms, ten periods of the 1000 Hz sine.
    for (int i = 0; i < frames * stride; ++i)
    {
        const float s = static_cast<float>(std::sin(2 * M_PI * 1000.0 * (i / stride) / 48000.0));
        // Copied as bytes, since a float must not be written through a pointer to an unaligned
        // address.
        std::memcpy(block.data() + 61 + static_cast<std::size_t>(i) * 4, &s, 4);
    }
    EXPECT_EQ(view.OnRemoteCommand(0, block), 0);
    EXPECT_EQ(view.m_nRemoteFramesFed, frames);
    // The message was not taken for a command: the analyzer mode is the one from before.
    EXPECT_EQ(m_engine.GetAnalyzerMode(), mode);
    // A block that reaches past its end feeds nothing.
    block.resize(block.size() - 1);
    // With one byte missing the last sample runs past the end, and the block is refused whole: the
    // count stays at 480 and does not grow by the 479 frames that would still fit.
    view.OnRemoteCommand(0, block);
    EXPECT_EQ(view.m_nRemoteFramesFed, frames);
    m_engine.StopInput();
}

TEST_F(SndViewRemoteTest, DumpFilesGoToTheConfigurationFolder)
{
    // Makes sure the folder is there, so the test depends only on where the dumps are written.
    fs::create_directories(platform::ConfigFolder());
    Dispatch(4, {});
    Dispatch(5, {});
    // Looks at the files after both commands, so it does not tell which code writes which file.
    EXPECT_TRUE(fs::exists(platform::ConfigFolder() / "dump.txt"));
    EXPECT_TRUE(fs::exists(platform::ConfigFolder() / "dumpRTM.txt"));
}

TEST_F(SndViewRemoteTest, AnOverlayBlockReachesItsSlotAndTheSenderWaits)
{
    const float y[3] = {-10.0f, -20.0f, -30.0f};
    OverlayDataBlock block;
    block.m_nSlot = 2;
    block.m_nCount = 3;
    // Only a pointer goes into the block, so the array has to outlive the call.
    block.m_pY = y;
    // The x values follow from start and step: 1000, 2000 and 3000 for the three points.
    block.m_dX0 = 1000.0;
    block.m_dDeltaX = 1000.0;
    block.m_strName = "remote";
    EXPECT_EQ(View(0).RemoteAddOverlay(block), 0);
    const COverlay_settings& slot = Settings(0).m_Overlays[2];
    EXPECT_EQ(slot.m_strName, "remote");
    EXPECT_EQ(slot.m_Curve.m_pY, (std::vector<float>{-10.0f, -20.0f, -30.0f}));
    // The sender's wait goes through the replaced sleep, so the 300 ms are added up here and not
    // spent.
    EXPECT_EQ(m_nSleptMs, 300);
}

TEST_F(SndViewRemoteTest, SweepStartersAnswerNotAvailableAndSendNothing)
{
    CSndView& view = View(0);
    const int mode = m_engine.GetAnalyzerMode();
    // Holds only while no sweep starter is installed on the class, which is why a test that
    // installs one has to remove it.
    EXPECT_EQ(view.RemoteStartFrequencySweep(0), CSndView::kRemoteNotAvailable);
    EXPECT_EQ(view.RemoteStartLevelSweep(0), CSndView::kRemoteNotAvailable);
    // Without results the plots show nothing and say what is missing.
    EXPECT_EQ(view.RemotePlotSweepResults(1), 0);
    EXPECT_EQ(view.GetViewMode(), 0);
    EXPECT_EQ(view.RemotePlotHarmonics(), 0);
    // No waiting flag is left set for a sweep that never ends, and no record went out.
    EXPECT_EQ(view.m_bSweepBusy.load(), 0);
    EXPECT_TRUE(view.GetMailbox().IsFree());
    EXPECT_EQ(m_nSleeps, 0);
    // The codes themselves, from another program, change nothing either.
    for (int code : {20014, 20015, 100001})
        Dispatch(code, {0.0f});
    // Compared with the mode read at the start, so neither the direct calls nor the dispatched
    // codes may have switched the analyzer.
    EXPECT_EQ(m_engine.GetAnalyzerMode(), mode);
    EXPECT_EQ(view.m_bSweepBusy.load(), 0);
}

TEST_F(SndViewRemoteTest, TheGeneratorProgramIsLookedForThroughTheEngine)
{
    // In input mode 5 the engine's own generators play: the link must know that before it looks.
    m_engine.m_nInputMode = CSoundIn::kInputAsio;
    // Differs from the 44100 the engine starts with, so the check on the link shows that the rate
    // was handed over.
    m_engine.m_nSampleRate = 96000;
    EXPECT_EQ(View(0).EnsureGeneratorProgram(1), 1);
    EXPECT_EQ(m_engine.m_generatorLink.m_inputMode, CSoundIn::kInputAsio);
    EXPECT_EQ(m_engine.m_generatorLink.m_sampleRate, 96000);
    EXPECT_EQ(m_engine.m_generatorLink.m_programFolder, platform::ProgramFolder());
    // Back to the mode whose device the fixture installed.
    m_engine.m_nInputMode = CSoundIn::kInputSimulated;
}

// The wizards' mute and unmute must reach the engine's own generators (which play in the loopback
// and plug-in modes) when no generator program answers, and start none for it.
TEST_F(SndViewRemoteTest, AGeneratorSwitchReachesTheEnginesGeneratorsWhenNoProgramAnswers)
{
    // Points the link at a folder that is never created, so no generator program can be found
    // there.
    m_engine.m_generatorLink.m_programFolder = m_home.Root() / "no-program";
    CGenerator* first = m_engine.GetGenerator(0);
    ASSERT_NE(first, nullptr);
    first->m_settings.m_output_on = 1;
    CSndView& view = View(0);
    // The argument means mute: 1 switches the output off and 0 switches it on again, the reverse
    // of m_output_on. The generator starts switched on, so that the first call has something to
    // change.
    view.RemoteGeneratorOnOff(1);
    EXPECT_EQ(first->m_settings.m_output_on, 0);
    view.RemoteGeneratorOnOff(0);
    EXPECT_EQ(first->m_settings.m_output_on, 1);
    // No program was looked for with a start: nobody was told that one could not be started.
    EXPECT_TRUE(m_notes.m_messages.empty());
    EXPECT_EQ(m_engine.m_generatorLink.m_startedPid, 0);
}

}  // namespace
