// What the measurement settings dialogs convert and check, without a window: the window type and
// its radio and list, the trigger delay, "Auto detect", the band centre choice, ranges, the checks
// and FFT fitting of the "Settings" command, minutes and the date and time fields.
#include "view/MeasurementSettingsRules.h"

#include "dsp/BandFilterTables.h"
#include "engine/SoundIn.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

using namespace settings_rules;

// The loop covers the fixed radios and the listed windows in one pass, because the first listed
// type plus the number of listed ones is the count of types offered. Both directions must change
// together, or a stored type would reopen as another window.
TEST(MeasurementSettingsRules, WindowTypeRoundTripsThroughRadioAndList)
{
    // Every type the analyser offers comes back as itself.
    for (int type = 0; type < kListedWindowFirst + kListedWindowCount; ++type)
        EXPECT_EQ(WindowTypeFromChoice(WindowTypeToChoice(type)), type) << type;
    // Type 7 is the fourth radio with "Kaiser-Bessel".
    const WindowChoice seven = WindowTypeToChoice(7);
    // Radios count from zero, so 3 is the fourth button, the one that hands the choice over to the
    // list.
    EXPECT_EQ(seven.radio, 3);
    EXPECT_STREQ(ListedWindowNames()[static_cast<std::size_t>(seven.listIndex)], "Kaiser-Bessel");
    // Choosing "Hamming" stores 1 whatever the list shows.
    EXPECT_EQ(WindowTypeFromChoice({1, seven.listIndex}), 1);
    // The position in the list and the stored type are different numbers: list entry 0 is not type
    // 0.
    EXPECT_STREQ(ListedWindowNames()[0], "Hanning");
    // A type nobody offers shows the rectangular radio.
    EXPECT_EQ(WindowTypeToChoice(99).radio, 0);
    // Numbers on either side of the offered range are tried, since a lookup without a bound would
    // turn them into a list index outside the names.
    EXPECT_EQ(WindowTypeToChoice(-1).radio, 0);
}

// Frames are milliseconds times rate / 1000 with the fraction dropped, and the way back is frames
// times 1000 / rate. For instance -10 ms at 48000 gives -480 frames; a negative delay keeps its
// sign throughout.
TEST(MeasurementSettingsRules, TriggerDelayConvertsBetweenMillisecondsAndFrames)
{
    // The shown value is what the dialog displays after the round trip. It differs from the
    // entered one whenever the delay is not a whole number of frames.
    struct Case
    {
        double ms;
        int rate;
        int frames;
        double shown;
    };
    // 0.03 ms at 44100 is 1.323 frames, cut to 1 and shown as about 0.0227 ms. The negative twin
    // must give -1; rounding down instead of toward zero would give -2.
    for (const Case& c : {Case{-10.0, 48000, -480, -10.0}, Case{10.0, 44100, 441, 10.0},
                          Case{0.03, 44100, 1, 1000.0 / 44100.0},  // truncated toward zero
                          Case{-0.03, 44100, -1, -1000.0 / 44100.0}, Case{0.0, 48000, 0, 0.0}})
    {
        const int frames = TriggerMsToFrames(c.ms, c.rate);
        EXPECT_EQ(frames, c.frames) << c.ms << " ms at " << c.rate;
        // The way back divides floating-point numbers, so the result is compared with a tiny
        // tolerance instead of exactly.
        EXPECT_NEAR(TriggerFramesToMs(frames, c.rate), c.shown, 1e-12);
    }
}

// One stored number carries two dialog fields: the magnitude is the frequency and a minus sign
// means that detection is on. Code that reads the stored value as a plain frequency has to take
// the sign off first.
TEST(MeasurementSettingsRules, AutoDetectIsTheSignOfTheFirstFrequency)
{
    EXPECT_EQ(ImdStoredFrequency1(1000.0, true), -1000.0);
    EXPECT_EQ(ImdStoredFrequency1(1000.0, false), 1000.0);
    // The second frequency passes through unchanged and has no part in the flag.
    const ImdShown reopened = ImdToDialog(-1000.0, 7000.0);
    EXPECT_EQ(reopened.frequency1, 1000.0);
    EXPECT_EQ(reopened.frequency2, 7000.0);
    EXPECT_TRUE(reopened.autoDetect);
    EXPECT_FALSE(ImdToDialog(60.0, 7000.0).autoDetect);
}

// The search goes upward and does not look for the nearest centre: 1001 Hz lies 1 Hz above 1000,
// yet it selects 2000 among the octaves and 1250 among the thirds.
TEST(MeasurementSettingsRules, BandChoiceTakesTheFirstCentreNotBelowTheFrequency)
{
    const std::span<const double> octave(kOctaveCentres);
    const std::span<const double> third(kThirdOctaveCentres);
    // An exact centre selects itself, so the comparison has to be "not below" rather than "above".
    // The returned index is turned back into a frequency here to make the expectation readable.
    EXPECT_EQ(octave[static_cast<std::size_t>(FindBandCentreIndex(octave, 1000.0))], 1000.0);
    EXPECT_EQ(third[static_cast<std::size_t>(FindBandCentreIndex(third, 1000.0))], 1000.0);
    EXPECT_EQ(octave[static_cast<std::size_t>(FindBandCentreIndex(octave, 1001.0))], 2000.0);
    EXPECT_EQ(third[static_cast<std::size_t>(FindBandCentreIndex(third, 1001.0))], 1250.0);
    // Outside the table the result is still a usable index: 1 Hz takes the first centre, and 1
    // MHz, with no centre at or above it, takes index 7.
    EXPECT_EQ(FindBandCentreIndex(octave, 1.0), 0);
    EXPECT_EQ(FindBandCentreIndex(octave, 1e6), 7);
}

// Both limits belong to the range. NaN has a wide range of its own here because every ordered
// comparison with it is false: a test of the form "below minimum or above maximum" would let it
// through, while "at least minimum and at most maximum" refuses it.
TEST(MeasurementSettingsRules, RangesAcceptTheirEndsAndRefuseBeyondAndNaN)
{
    struct Case
    {
        double value, minimum, maximum;
        bool accepted;
    };
    for (const Case& c : {Case{0.0, 0.0, 100000.0, true}, Case{100000.0, 0.0, 100000.0, true},
                          Case{-1.0, 0.0, 100000.0, false}, Case{100001.0, 0.0, 100000.0, false},
                          Case{0.0, 0.001, 2000.0, false}, Case{2001.0, 0.001, 2000.0, false},
                          Case{2000.0, 0.001, 2000.0, true},
                          Case{std::numeric_limits<double>::quiet_NaN(), -1e9, 1e9, false}})
        EXPECT_EQ(InRange(c.value, c.minimum, c.maximum), c.accepted) << c.value;
    // The message is searched for the field's name and its upper limit alone, so the wording
    // around them may change without touching this test.
    const std::string message = platform::RangeMessage("file length", 0.001, 2000.0);
    EXPECT_NE(message.find("file length"), std::string::npos) << message;
    EXPECT_NE(message.find("2000"), std::string::npos) << message;
}

// The warning and the failure are separate results: a small block warns while failure stays 0.
// Failure 2 means that the chirp start is not below its stop, failure 3 that the stop is not below
// half the sample rate.
TEST(MeasurementSettingsRules, SettingsChecksWarnAndRefuseInOrder)
{
    struct Case
    {
        FftCheckValues values;
        bool warning;
        int failure;
    };
    // Excitation 2 is the chirp and is the default, so the rows that leave it out are subject to
    // the chirp limits.
    const auto values = [](int fft, int sequence, double start, double stop, int rate, int excitation = 2)
    {
        FftCheckValues v;
        v.excitation = excitation;
        v.fftSize = fft;
        v.sequenceSize = sequence;
        v.chirpStart = start;
        v.chirpStop = stop;
        v.sampleRate = rate;
        return v;
    };
    // The two rows at 32000 have a stop of 20000, above half the rate of 16000, and still pass
    // because no chirp is played. With the chirp at 48000 the limit is 24000 and is itself
    // refused, while 23999 passes. For the warning, a sequence of 511 is large enough and 255 is
    // not.
    for (const Case& c : {Case{values(8192, 1023, 20, 20000, 48000), false, 0},
                          Case{values(256, 1023, 20, 20000, 48000), true, 0},
                          Case{values(8192, 511, 20, 20000, 48000), false, 0},
                          Case{values(8192, 255, 20, 20000, 48000), true, 0},
                          Case{values(8192, 1023, 20, 20000, 32000, 0), false, 0},  // chirp off
                          Case{values(8192, 1023, 20, 20000, 32000, 1), false, 0},  // MLS
                          Case{values(8192, 1023, 20000, 20000, 48000), false, 2},
                          Case{values(8192, 1023, 30000, 20000, 48000), false, 2},
                          Case{values(8192, 1023, 20, 24000, 48000), false, 3},
                          Case{values(8192, 1023, 20, 23999, 48000), false, 0}})
    {
        const FftCheckResult result = CheckFftSettings(c.values);
        EXPECT_EQ(result.smallBlockWarning, c.warning) << c.values.fftSize << " " << c.values.sequenceSize;
        EXPECT_EQ(result.failure, c.failure) << c.values.chirpStart << ".." << c.values.chirpStop;
    }
}

// The size is doubled until it holds rate times seconds frames. For 0.5 s at 48000 that is 24000
// frames, so 4096 goes through 8192 and 16384 to 32768. A size that already fits is returned as it
// is, and -1 reports that no size will do.
TEST(MeasurementSettingsRules, FftSizeDoublesToTheTimeWindowAndStopsAtTheLargest)
{
    struct Case
    {
        int fft;
        double rate, seconds;
        int expected;
    };
    // The largest size is reached but not passed: 21.845 s needs 1048560 frames and fits into
    // 1048576, while 22 s needs 1056000. Doubling zero or a negative size never reaches the
    // target, and an infinite time has none, so these must end with -1 too.
    for (const Case& c :
         {Case{4096, 48000, 0.05, 4096},  // 2400 frames fit already
          Case{4096, 48000, 0.5, 32768},  // 24000 frames
          Case{512, 48000, 1.0, 65536},   // 48000 frames
          Case{512, 48000, 21.845, CSoundIn::kMaxFftSize},
          Case{512, 48000, 22.0, -1},  // needs more than 2^20
          Case{0, 48000, 0.5, -1},     // the described loop would never end
          Case{-8, 48000, 0.5, -1}, Case{512, 48000, std::numeric_limits<double>::infinity(), -1}})
        EXPECT_EQ(FitFftSizeToTimeWindow(c.fft, c.rate, c.seconds, CSoundIn::kMaxFftSize), c.expected)
            << c.fft << " " << c.seconds;
}

// Two rules meet here. A rate change puts a time axis back to its full range, written as 0 and -1;
// otherwise the upper end is lowered to half the rate minus 100 if it lies above that.
TEST(MeasurementSettingsRules, AxisPresetFollowsARateChange)
{
    struct Case
    {
        const char* name;
        double xMin, xMax;
        bool frequencyAxis, rateChanged;
        int rate;
        double expectedMin, expectedMax;
    };
    // At 44100 the limit is 22050 - 100 = 21950, and at 8000 it is 3900. An upper end exactly at
    // the limit stays, and the lower end changes only when the whole axis is reset.
    const Case cases[] = {
        {"time axis, rate changed: full range", 0.002, 0.01, false, true, 48000, 0.0, -1.0},
        {"time axis, same rate: kept", 0.002, 0.01, false, false, 48000, 0.002, 0.01},
        {"frequency axis, rate changed: kept below the limit", 20.0, 20000.0, true, true, 48000, 20.0,
         20000.0},
        {"frequency axis: lowered to half the rate - 100", 20.0, 22000.0, true, true, 44100, 20.0, 21950.0},
        {"at the limit: kept", 20.0, 21950.0, true, false, 44100, 20.0, 21950.0},
        {"any mode, lower rate: lowered", 10.0, 24000.0, true, false, 8000, 10.0, 3900.0},
        {"time axis full range stays full", 0.0, -1.0, false, true, 8000, 0.0, -1.0},
    };
    for (const Case& c : cases)
    {
        // Both ends are passed by reference and rewritten, so the row's values are copied first.
        double xMin = c.xMin;
        double xMax = c.xMax;
        FitAxisPresetToRate(xMin, xMax, c.frequencyAxis, c.rateChanged, c.rate);
        EXPECT_DOUBLE_EQ(xMin, c.expectedMin) << c.name;
        EXPECT_DOUBLE_EQ(xMax, c.expectedMax) << c.name;
    }
}

// Only mode 3 together with plot 3 is a conflict, and then both go back to 0. Either value on its
// own is kept with any partner tried here, and the return value tells whether something was
// changed.
TEST(MeasurementSettingsRules, DualChannelModeWithDualPlotsFallsBackToSingleChannel)
{
    struct Case
    {
        int mode, plot;
        bool changed;
        int expectedMode, expectedPlot;
    };
    for (const Case& c : {Case{3, 3, true, 0, 0}, Case{3, 0, false, 3, 0}, Case{3, 1, false, 3, 1},
                          Case{1, 3, false, 1, 3}, Case{0, 3, false, 0, 3}, Case{2, 2, false, 2, 2}})
    {
        int mode = c.mode;
        int plot = c.plot;
        EXPECT_EQ(ResolveDualChannelMode(mode, plot), c.changed) << c.mode << "/" << c.plot;
        EXPECT_EQ(mode, c.expectedMode);
        EXPECT_EQ(plot, c.expectedPlot);
    }
}

TEST(MeasurementSettingsRules, ChannelMatrixPrescalerAndInputEntries)
{
    // Relative distance: 3 is 0.4 from 5 and 0.5 from 2.
    const std::pair<double, double> prescalers[] = {
        {3.0, 5.0},    {1.0, 1.0},  {1.3, 1.0},
        {1.4, 2.0},    {7.5, 10.0}, {60.0, 100.0},
        {1e6, 1000.0}, {0.1, 1.0},  {std::numeric_limits<double>::quiet_NaN(), 1.0}};
    // Distance is measured relative to the candidate: 1.3 is 0.3 from 1 and 0.35 from 2, so it
    // goes to 1, while 1.4 is 0.4 from 1 and 0.3 from 2. Values beyond the table take its nearest
    // end, and NaN gives 1.
    for (const auto& [p, expected] : prescalers)
        EXPECT_EQ(kPrescalers[NearestPrescalerIndex(p)], expected) << p;
    // Entries count from 1 and channels from 0, with the fraction dropped: 1.9 is channel 0 and
    // 2.0 is channel 1. The result is held to 0..63, and the bound has to come before the
    // conversion because 1e12 does not fit an int.
    const std::pair<double, int> inputs[] = {
        {0.0, 0},   {-3.0, 0},  {1.0, 0},
        {1.9, 0},   {2.0, 1},   {64.0, 63},
        {99.0, 63}, {1e12, 63}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& [entry, expected] : inputs)
        EXPECT_EQ(InputChannelFromEntry(entry), expected) << entry;
}

TEST(MeasurementSettingsRules, MinutesAndDurationFields)
{
    EXPECT_DOUBLE_EQ(SecondsToMinutes(1800.0), 30.0);
    EXPECT_DOUBLE_EQ(MinutesToSeconds(2000.0), 120000.0);
    // 400 days: year 1, month 1, day 5.
    const DateTimeFields days = DurationToFields(400.0 * 86400.0);
    // These are elapsed amounts, not a calendar date: 400 days less a year of 365 leaves 35, and
    // less a month of 30 leaves 5. That is why an hour or a day may be 0.
    EXPECT_EQ(days.year, 1);
    EXPECT_EQ(days.month, 1);
    EXPECT_EQ(days.day, 5);
    EXPECT_EQ(days.hour, 0);
    // The fraction of a second stays in the seconds field, so putting the fields together again
    // gives the same duration.
    const double seconds = 400.0 * 86400.0 + 3 * 3600.0 + 25 * 60.0 + 7.5;
    const DateTimeFields fields = DurationToFields(seconds);
    EXPECT_EQ(fields.hour, 3);
    EXPECT_EQ(fields.minute, 25);
    EXPECT_DOUBLE_EQ(fields.second, 7.5);
    EXPECT_DOUBLE_EQ(FieldsToDuration(fields), seconds);
}

TEST(MeasurementSettingsRules, DateFieldsRoundTripInLocalTime)
{
    const char* saved = std::getenv("TZ");
    // The text is copied before the variable is changed, because setenv may invalidate what getenv
    // returned. Afterwards the old pointer serves only to tell whether the variable was set at
    // all.
    const std::string previous = saved ? saved : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    // Summer and winter time: the system decides the daylight saving.
    for (const std::time_t time : {std::time_t{1720000000}, std::time_t{1700000000}})
    {
        const DateTimeFields fields = DateToFields(time);
        // Fields hold the full year and months from 1, unlike the C library's tm, which counts
        // years from 1900 and months from 0.
        EXPECT_GT(fields.year, 2000);
        EXPECT_GE(fields.month, 1);
        EXPECT_LE(fields.month, 12);
        EXPECT_EQ(FieldsToDate(fields), time);
    }
    // The zone belongs to the whole process, so it is put back for the tests that follow. A
    // variable that was not set is removed, and tzset makes the C library read the change.
    if (saved)
        ::setenv("TZ", previous.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}
