// The window's sweep result table: the sweep log byte for byte, the calibration and smoothing of
// frequency-sweep results, the plots (x units, measured x, harmonics) and the copy between windows.
#include "RunningJob.h"
#include "SweepTable.h"
#include "ViewFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/TextDataFiles.h"
#include "dsp/FractionalOctaveSmoothing.h"
#include "tests/support/FileSizeLimit.h"
#include "texts/TextTable.h"
#include "view/MeasurementArchive.h"

namespace
{

using viewtest::ViewFixture;
namespace fs = std::filesystem;

// A table whose values follow from point j and channel c, so a test can say what each cell holds.
CThdResults MakeTable(int kind, int points, int channels, int harmonics)
{
    // The writes below index straight into the table's arrays and add no elements, so the table
    // needs its full size for points and harmonics first.
    CThdResults table = viewtest::SizedSweepTable(kind, points, channels, harmonics);
    for (int j = 0; j < points; ++j)
    {
        const auto p = static_cast<std::size_t>(j);
        // Both sweep axes are filled whatever the kind: 100, 200, 300 as frequency and 0.1, 0.2,
        // 0.3 as generator level. A test can therefore switch from a frequency to a level sweep by
        // the kind alone.
        table.m_frequencies[p] = 100.0 * (j + 1);
        table.m_secondValues[p] = 0.1 * (j + 1);
        table.m_phaseDifferences[p] = 10.0 * j;
        for (int c = 0; c < channels; ++c)
        {
            // RMS depends on the channel but not on the point. Channel index 0 holds 0.5, which is
            // -6.0206 dB, index 1 holds 0.25 or -12.0412 dB, and index 2 holds 0.1667 or -15.5630
            // dB.
            table.SetValue(0.5 / (c + 1), CThdResults::kTypeRms, j, c);
            table.SetValue(0.25 / (c + 1), CThdResults::kTypeRmsTrack, j, c);
            // Peak and in-band levels are stored in decibels already. They fall by 1 dB per point
            // and 10 dB per channel, so swapped indices show up: point 1 of channel index 1 is -3
            // - 1 - 10 = -14.
            table.SetValue(-3.0 - j - 10 * c, CThdResults::kTypePeakLevel, j, c);
            table.SetValue(1000.0 + j + c, CThdResults::kTypePeakPosition, j, c);
            table.SetValue(-4.0 - j - 10 * c, CThdResults::kTypeInbandLevel, j, c);
            // Distortion is stored as a plain ratio: 0.01 reads -40 dB and 0.001 reads -60 dB. The
            // second channel doubles both, which gives -33.9794 and -53.9794 dB.
            table.SetValue(0.01 * (c + 1), CThdResults::kTypeThdN, j, c);
            table.SetValue(0.001 * (c + 1), CThdResults::kTypeThd, j, c);
        }
        // Harmonics lie point after point with no channel index: with two harmonics, point 1
        // starts at element 2. The values 0.05 and 0.025 read -26.0206 and -32.0412 dB in the log.
        for (int h = 0; h < harmonics; ++h)
            table.m_harmonics[static_cast<std::size_t>(h + harmonics * j)] = 0.05 / (h + 1);
    }
    return table;
}

std::string Read(const fs::path& path)
{
    // Binary mode keeps the bytes as they are on disk, which the byte-for-byte comparisons rely
    // on. A file that cannot be opened gives an empty string, so a missing log shows up as a
    // failed comparison.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives the tests a scratch directory that exists from construction to destruction. The directory
// goes with all its contents after each test, so a test may count the files in it or reuse a name.
class SndViewSweepResults : public ViewFixture
{
protected:
    SndViewSweepResults()
    {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's directory.
        m_dir = fs::temp_directory_path() / ("tessarin_sweep_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    ~SndViewSweepResults() override
    {
        // The overload with an error code reports a failed removal through that variable, because
        // an exception leaving a destructor would end the process.
        std::error_code error;
        fs::remove_all(m_dir, error);
    }
    fs::path m_dir;
};

// The text after the interval line: the table as the log writes it.
std::string TablePart(const std::string& log)
{
    // The interval line, such as "250.0ms", supplies the first "ms" before a line end. Skipping
    // those three characters leaves the blank line before the column titles in the result, which
    // is why the expected texts begin with a line break. Without the marker the result is empty.
    const std::size_t at = log.find("ms\n");
    return at == std::string::npos ? std::string() : log.substr(at + 3);
}

// One layout of the log: the channel count and the harmonics setting decide which blocks and
// columns appear.
struct LogCase
{
    int channels;
    int enableThd;
    const char* expected;
};

TEST_F(SndViewSweepResults, TheSweepLogWritesEachChannelBlockByteForByte)
{
    // The rows differ in layout as well as in values. Harmonic columns need the setting, the
    // second channel adds the phase difference, and the third channel's block stops after THDN.
    // The titles of the later channels also write peak_frequency without its unit.
    const LogCase cases[] = {
        {1, 1,
         "\ntrack_frequency\tRMS[dB]\tRMS track[dB]\tpeak_level[dB]\tpeak_frequency[Hz]\tinband_level[dB]\t"
         "THDN[dB]\tTHD[dB]\tharmonics[dB]\n"
         "100.000000\t-6.020600\t-12.041200\t-3.000000\t1000.000000\t-4.000000\t-40.000000\t-60.000000"
         "\t-26.020600\t-32.041200\n"
         "200.000000\t-6.020600\t-12.041200\t-4.000000\t1001.000000\t-5.000000\t-40.000000\t-60.000000"
         "\t-26.020600\t-32.041200\n"},
        {1, 0,
         "\ntrack_frequency\tRMS[dB]\tRMS track[dB]\tpeak_level[dB]\tpeak_frequency[Hz]\tinband_level[dB]\t"
         "THDN[dB]\tTHD[dB]\n"
         "100.000000\t-6.020600\t-12.041200\t-3.000000\t1000.000000\t-4.000000\t-40.000000\t-60.000000\n"
         "200.000000\t-6.020600\t-12.041200\t-4.000000\t1001.000000\t-5.000000\t-40.000000\t-60.000000\n"},
        {2, 0,
         "\nCHANNEL #1\n"
         "\ntrack_frequency\tRMS[dB]\tRMS track[dB]\tpeak_level[dB]\tpeak_frequency[Hz]\tinband_level[dB]\t"
         "THDN[dB]\tTHD[dB]\n"
         "100.000000\t-6.020600\t-12.041200\t-3.000000\t1000.000000\t-4.000000\t-40.000000\t-60.000000\n"
         "200.000000\t-6.020600\t-12.041200\t-4.000000\t1001.000000\t-5.000000\t-40.000000\t-60.000000\n"
         "\nCHANNEL #2\n"
         "\ntrack_frequency\tRMS[dB]\tRMS track[dB]\tpeak_level[dB]\tpeak_frequency\tinband_level[dB]\t"
         "THDN[dB]\tTHD[dB]\tphase difference [deg]\n"
         "100.000000\t-12.041200\t-18.061800\t-13.000000\t1001.000000\t-14.000000\t-33.979400\t-53.979400"
         "\t0.000000\n"
         "200.000000\t-12.041200\t-18.061800\t-14.000000\t1002.000000\t-15.000000\t-33.979400\t-53.979400"
         "\t10.000000\n"},
        {3, 0,
         "\nCHANNEL #1\n"
         "\ntrack_frequency\tRMS[dB]\tRMS track[dB]\tpeak_level[dB]\tpeak_frequency[Hz]\tinband_level[dB]\t"
         "THDN[dB]\tTHD[dB]\n"
         "100.000000\t-6.020600\t-12.041200\t-3.000000\t1000.000000\t-4.000000\t-40.000000\t-60.000000\n"
         "200.000000\t-6.020600\t-12.041200\t-4.000000\t1001.000000\t-5.000000\t-40.000000\t-60.000000\n"
         "\nCHANNEL #2\n"
         "\ntrack_frequency\tRMS[dB]\tRMS track[dB]\tpeak_level[dB]\tpeak_frequency\tinband_level[dB]\t"
         "THDN[dB]\tTHD[dB]\tphase difference [deg]\n"
         "100.000000\t-12.041200\t-18.061800\t-13.000000\t1001.000000\t-14.000000\t-33.979400\t-53.979400"
         "\t0.000000\n"
         "200.000000\t-12.041200\t-18.061800\t-14.000000\t1002.000000\t-15.000000\t-33.979400\t-53.979400"
         "\t10.000000\n"
         "\nCHANNEL #3\n"
         "\ntrack_frequency\tRMS[dB]\tRMS track[dB]\tpeak_level[dB]\tpeak_frequency\tinband_level[dB]\t"
         "THDN[dB]\n"
         "100.000000\t-15.563025\t-21.583625\t-23.000000\t1002.000000\t-24.000000\t-30.457575\n"
         "200.000000\t-15.563025\t-21.583625\t-24.000000\t1003.000000\t-25.000000\t-30.457575\n"},
    };
    CSndView& view = MakeView();
    for (const LogCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, Enable THD " << c.enableThd);
        // Two harmonics are stored in every case, so their absence from the log when the flag is 0
        // comes from the setting and not from missing data.
        view.m_thdResults = MakeTable(0, 2, c.channels, 2);
        Settings(0).m_bHarmonicMarkers = c.enableThd;
        // All cases write to the same path. The exact comparison of the table part therefore also
        // shows that writing a log replaces the previous one, since appended blocks would make the
        // text too long.
        view.m_strSweepLogPath = (m_dir / "sweep.log").string();
        view.m_dSweepIntervalMs = 250.0;
        ASSERT_TRUE(view.WriteSweepLog(0));
        const std::string log = Read(m_dir / "sweep.log");
        // A reverse search limited to position 0 can match only at the very start, so this tests
        // how the log begins.
        EXPECT_EQ(log.rfind("Frequency sweep \n", 0), 0u);
        EXPECT_NE(log.find("\nSamplerate="), std::string::npos);
        EXPECT_NE(log.find("DC filter o"), std::string::npos);
        // The interval is printed with one decimal, and this line also carries the "ms" ending by
        // which TablePart finds the table.
        EXPECT_NE(log.find("\nMeasurement intervall=250.0ms\n"), std::string::npos);
        EXPECT_EQ(TablePart(log), c.expected);
        // The archive lands beside the log with ".mta" appended.
        EXPECT_TRUE(fs::exists(m_dir / "sweep.log.mta"));
    }
}

// Levels without a number (a harmonic beyond the band, a silent channel, a level below -200 dB) read
// "--" in the log, the other columns as they are.
TEST_F(SndViewSweepResults, LevelsWithoutANumberReadAsDashesInTheSweepLog)
{
    CSndView& view = MakeView();
    view.m_thdResults = MakeTable(0, 1, 2, 2);
    // Element 1 is the second harmonic of point 0. Zero has no logarithm, while the first harmonic
    // keeps its 0.05 and still reads -26.0206 dB in the same row.
    view.m_thdResults.m_harmonics[1] = 0.0;
    view.m_thdResults.SetValue(0.0, CThdResults::kTypeRms, 0, 1);
    // Peak level is stored in decibels, where 0 would be an ordinary level. A value far below the
    // floor is needed here instead of zero.
    view.m_thdResults.SetValue(-300.0, CThdResults::kTypePeakLevel, 0, 1);
    view.m_thdResults.SetValue(0.0, CThdResults::kTypeThd, 0, 1);
    Settings(0).m_bHarmonicMarkers = 1;
    view.m_strSweepLogPath = (m_dir / "silent.log").string();
    ASSERT_TRUE(view.WriteSweepLog(0));
    const std::string table = TablePart(Read(m_dir / "silent.log"));
    EXPECT_NE(table.find("\n100.000000\t-6.020600\t-12.041200\t-3.000000\t1000.000000\t-4.000000\t-40.000000"
                         "\t-60.000000\t-26.020600\t--\n"),
              std::string::npos)
        << table;
    // Only the three altered cells of channel 2 turn into dashes. RMS track, peak frequency,
    // in-band level, THDN and phase keep their numbers, so the columns stay aligned.
    EXPECT_NE(
        table.find("\n100.000000\t--\t-18.061800\t--\t1001.000000\t-14.000000\t-33.979400\t--\t0.000000\n"),
        std::string::npos)
        << table;
}

TEST_F(SndViewSweepResults, ALevelSweepLogsTheGeneratorLevelInDecibels)
{
    CSndView& view = MakeView();
    // Kind 1 takes the sweep axis from the second values, 0.1 and 0.2, and not from the
    // frequencies that MakeTable also fills.
    view.m_thdResults = MakeTable(1, 2, 1, 0);
    Settings(0).m_bHarmonicMarkers = 0;
    view.m_strSweepLogPath = (m_dir / "level.log").string();
    // The argument is the sweep kind and matches the kind of the table. It selects the first line
    // of the log, which reads "Frequency sweep" for 0.
    ASSERT_TRUE(view.WriteSweepLog(1));
    const std::string log = Read(m_dir / "level.log");
    EXPECT_EQ(log.rfind("Level sweep \n", 0), 0u);
    // 20 log10(0.1) = -20, 20 log10(0.2) = -13.9794.
    EXPECT_NE(TablePart(log).find("\ntrack_level[dB]\tRMS[dB]"), std::string::npos);
    EXPECT_NE(TablePart(log).find("\n-20.000000\t-6.020600\t"), std::string::npos);
    EXPECT_NE(TablePart(log).find("\n-13.979400\t-6.020600\t"), std::string::npos);
}

TEST_F(SndViewSweepResults, ALogThatCannotBeWrittenIsReportedAndTheTableStays)
{
    CSndView& view = MakeView();
    view.m_thdResults = MakeTable(0, 3, 1, 0);
    // The directory "missing" is not created, so opening the file fails with ENOENT. The test also
    // relies on the writer not creating parent directories.
    view.m_strSweepLogPath = (m_dir / "missing" / "sweep.log").string();
    EXPECT_FALSE(view.WriteSweepLog(0));
    // The log and its archive beside it are both reported.
    ASSERT_EQ(m_frame.m_messages.size(), 2u);
    // The message is built from the program's text 18, the quoted path and the system's own words
    // for the error, so the comparison does not depend on the wording of the platform.
    EXPECT_EQ(m_frame.m_messages[0],
              GetText(18) + ":'" + view.m_strSweepLogPath + "' (" + std::strerror(ENOENT) + ")");
    // The measured points must survive a failed write, because the user can then still save them
    // somewhere else.
    EXPECT_EQ(view.m_thdResults.m_pointCount, 3);
    EXPECT_TRUE(view.AppendToSweepLog("x") == false);
}

TEST_F(SndViewSweepResults, AppendingAddsToTheLogEachTime)
{
    CSndView& view = MakeView();
    view.m_strSweepLogPath = (m_dir / "append.log").string();
    // No log has been written to this path before, so the first call has to create the file and
    // the second has to keep what is there.
    ASSERT_TRUE(view.AppendToSweepLog("one\n"));
    ASSERT_TRUE(view.AppendToSweepLog("two\n"));
    EXPECT_EQ(Read(m_dir / "append.log"), "one\ntwo\n");
}

// ---------------------------------------------------------------------------------------------
// Calibration

TEST_F(SndViewSweepResults, AGlobalOffsetRaisesLevelsAndLeavesTheRatiosAndTheArchive)
{
    CSndView& view = MakeView();
    view.m_thdResults = MakeTable(0, 3, 2, 0);
    view.m_strSweepLogPath = (m_dir / "cal.log").string();
    // The order matters: the log and its archive are written before the calibration, so the
    // archive can be compared with the raw values at the end.
    ASSERT_TRUE(view.WriteSweepLog(0));
    // The calibration entry is chosen by channel index. Only channel 0 gets an offset, which
    // leaves the second channel as the control.
    view.m_sweepCalibration[0].m_fOffset = 6.0f;
    view.ApplySweepCalibration();
    // Linear values are multiplied by 10^(6/20) = 1.995, so an RMS of 0.5 becomes about 0.998.
    // Values already in decibels get 6 added instead, so -3 becomes +3.
    const double gain = std::pow(10.0, 6.0 / 20.0);
    EXPECT_NEAR(gain, 1.995, 0.001);
    for (int j = 0; j < 3; ++j)
    {
        EXPECT_NEAR(view.GetSweepValue(CThdResults::kTypeRms, j, 0), 0.5 * gain, 1e-6);
        EXPECT_NEAR(view.GetSweepValue(CThdResults::kTypeRmsTrack, j, 0), 0.25 * gain, 1e-6);
        EXPECT_NEAR(view.GetSweepValue(CThdResults::kTypePeakLevel, j, 0), -3.0 - j + 6.0, 1e-5);
        EXPECT_NEAR(view.GetSweepValue(CThdResults::kTypeInbandLevel, j, 0), -4.0 - j + 6.0, 1e-5);
        // A gain scales the harmonics and the total alike, so their ratio must not move.
        EXPECT_NEAR(view.GetSweepValue(CThdResults::kTypeThd, j, 0), 0.001, 1e-9);
        EXPECT_NEAR(view.GetSweepValue(CThdResults::kTypeThdN, j, 0), 0.01, 1e-9);
        // Channel 2 has no correction.
        EXPECT_NEAR(view.GetSweepValue(CThdResults::kTypeRms, j, 1), 0.25, 1e-7);
    }
    // The archive was written before: it keeps the raw values.
    CThdResults stored;
    // The archive is read back from disk and decoded into a fresh table, so nothing of the
    // calibrated view can leak into the comparison.
    const std::string bytes = Read(m_dir / "cal.log.mta");
    ASSERT_TRUE(DecodeMeasurementArchive(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), stored));
    // Reading takes type, point, channel, while SetValue takes the value first and then the same
    // three. This reads the RMS of point 1 in channel 0.
    EXPECT_DOUBLE_EQ(stored.GetValue(CThdResults::kTypeRms, 1, 0), 0.5);
}

TEST_F(SndViewSweepResults, TheCorrectionCurveIsInterpolatedOverLogFrequency)
{
    CSndView& view = MakeView();
    view.m_thdResults = MakeTable(0, 4, 1, 0);  // 100, 200, 300, 400 Hz
    // Two support points are enough: the sweep's first and last frequencies fall exactly on them,
    // and the points between have to be interpolated.
    view.m_sweepCalibration[0].m_afFrequencies = {100.0f, 400.0f};
    view.m_sweepCalibration[0].m_afCorrections = {0.0f, 12.0f};
    view.ApplySweepCalibration();
    // On a log axis 200 Hz lies half-way between 100 and 400 Hz: +6 dB.
    EXPECT_NEAR(view.GetSweepValue(CThdResults::kTypePeakLevel, 0, 0), -3.0, 1e-4);
    // Interpolating over linear frequency would give 12 x (200 - 100) / (400 - 100) = 4 dB here,
    // far outside the tolerance, so the check tells the two axes apart.
    EXPECT_NEAR(view.GetSweepValue(CThdResults::kTypePeakLevel, 1, 0), -4.0 + 6.0, 1e-3);
    EXPECT_NEAR(view.GetSweepValue(CThdResults::kTypePeakLevel, 3, 0), -6.0 + 12.0, 1e-4);
}

TEST_F(SndViewSweepResults, CalibrationLeavesALevelSweepAlone)
{
    CSndView& view = MakeView();
    view.m_thdResults = MakeTable(1, 3, 1, 0);
    // The view holds a sweep kind of its own beside the one in the table, and both are set to a
    // level sweep here.
    view.m_nSweepKind = 1;
    view.m_sweepCalibration[0].m_fOffset = 6.0f;
    view.ApplySweepCalibration();
    // The value must be exactly the stored 0.5. With the offset applied it would be about 0.998.
    EXPECT_DOUBLE_EQ(view.GetSweepValue(CThdResults::kTypeRms, 0, 0), 0.5);
}

TEST_F(SndViewSweepResults, SmoothingWorksOnAllSixResultTypes)
{
    CSndView& view = MakeView();
    // 40 points per decade: a third of an octave spans several of them.
    constexpr int kPoints = 121;
    CThdResults table = MakeTable(0, kPoints, 1, 0);
    std::vector<float> x(kPoints);
    // A log frequency axis and a spike in the middle of every type.
    const int types[] = {CThdResults::kTypePeakLevel, CThdResults::kTypeInbandLevel, CThdResults::kTypeRms,
                         CThdResults::kTypeRmsTrack,  CThdResults::kTypeThd,         CThdResults::kTypeThdN};
    for (int j = 0; j < kPoints; ++j)
    {
        // The 120 steps cover three decades from 20 Hz to 20 kHz. A third of an octave is about a
        // tenth of a decade, or four steps, and the spike at point 60 sits near 632 Hz.
        table.m_frequencies[static_cast<std::size_t>(j)] = 20.0 * std::pow(1000.0, j / 120.0);
        x[static_cast<std::size_t>(j)] = static_cast<float>(table.m_frequencies[static_cast<std::size_t>(j)]);
        // Every type gets the same curve, whether it is a level in decibels or a ratio, so one
        // expected curve serves all six.
        for (int type : types)
            table.SetValue(j == 60 ? 2.0 : 1.0, type, j, 0);
    }
    view.m_thdResults = table;
    // Smoothing is switched on in the engine and not in the view, and it takes effect when the
    // calibration is applied.
    m_engine.m_bSmoothSweepResults = 1;
    m_engine.m_nSmoothingOctaves = 3;
    view.ApplySweepCalibration();
    std::vector<float> expected(kPoints);
    for (int j = 0; j < kPoints; ++j)
        expected[static_cast<std::size_t>(j)] = j == 60 ? 2.0f : 1.0f;
    // The reference comes from the smoothing routine itself, run in place over the same x values
    // with the same width of a third of an octave. The test therefore checks which data is
    // smoothed and how it is stored, not the smoothing formula.
    SmoothFractionalOctave(x, expected, 3.0);
    // These two checks make sure the reference really was smoothed: the spike has dropped from 2
    // and its neighbour has risen above 1. If the routine left the curve as it was, an unsmoothed
    // table would pass the loop below.
    ASSERT_LT(expected[60], 1.5f);
    ASSERT_GT(expected[61], 1.0f);
    for (int type : types)
        for (int j = 0; j < kPoints; ++j)
            EXPECT_NEAR(view.GetSweepValue(type, j, 0), expected[static_cast<std::size_t>(j)], 1e-6)
                << "type " << type << " point " << j;
}

// ---------------------------------------------------------------------------------------------
// Plots

TEST_F(SndViewSweepResults, PlotsShowTheTypeOverTheSweepAxisInItsMode)
{
    CSndView& view = MakeView();
    view.m_thdResults = MakeTable(0, 3, 2, 0);
    // No result type has been chosen yet, so the replot has to settle on one by itself. It picks
    // type 1, whose first value, 0.5, is the RMS of channel 1. A frequency sweep is shown in mode
    // 96 and a level sweep in mode 128.
    view.ReplotSweepResults();
    EXPECT_EQ(view.GetViewMode(), 96);
    EXPECT_EQ(Settings(0).m_nSweepResultType, 1);
    EXPECT_FLOAT_EQ(view.m_afSweepX[2], 300.0f);
    EXPECT_FLOAT_EQ(view.m_afSweepY[0], 0.5f);
    // The y buffer holds one block of points per channel, so channel c and point j stand at c x 3
    // + j. All channels share the x values.
    EXPECT_FLOAT_EQ(view.m_afSweepY[3 + 1], 0.25f);  // channel 2, point 1
    view.PlotSweepResults(CThdResults::kTypeThd);
    // The buffer keeps the plain ratio, 0.002 for the first point of channel 2. Decibels appear
    // only when the plot converts it for display.
    EXPECT_FLOAT_EQ(view.m_afSweepY[3], 0.002f);

    view.m_thdResults = MakeTable(1, 3, 1, 0);
    view.ReplotSweepResults();
    EXPECT_EQ(view.GetViewMode(), 128);
    // The generator level of 0.1 stands on the x axis as 20 log10(0.1) = -20 dB, the default unit
    // of a level sweep.
    EXPECT_NEAR(view.m_afSweepX[0], -20.0f, 1e-5);
    // Type 0 stands for no sweep result and takes the window back to mode 0.
    view.PlotSweepResults(0);
    EXPECT_EQ(view.GetViewMode(), 0);
}

// One combination of result type and table unit, with the axis flags and the displayed value it
// has to lead to.
struct YScaleCase
{
    int type;
    int unitMode;
    int decibel;   // the plot shows log10 of the values
    int logAxis;   // linear values on a logarithmic axis
    double shown;  // channel 1's first point as the plot shows it
};

// Levels and distortion ratios on a decibel axis, as the sweep log writes them; volts, watts and
// percent when the table's unit says so; values that are decibels already stand as they are.
TEST_F(SndViewSweepResults, TheYAxisShowsLevelsAndRatiosInDecibelsOrTheChosenUnit)
{
    // Power is the squared voltage over the load: 0.25 / 8 = 0.03125 W. In decibels it takes the
    // factor 10 and reads about -15.05, where a voltage takes the factor 20.
    const double watts = 0.5 * 0.5 / 8.0;
    const YScaleCase cases[] = {
        {CThdResults::kTypeRms, CThdResults::kUnitUnset, 1, 0, 20.0 * std::log10(0.5)},
        {CThdResults::kTypeRms, CThdResults::kUnitDb, 1, 0, 20.0 * std::log10(0.5)},
        {CThdResults::kTypeRms, CThdResults::kUnitLinear, 0, 0, 0.5},
        {CThdResults::kTypeRmsTrack, CThdResults::kUnitDb, 1, 0, 20.0 * std::log10(0.25)},
        {CThdResults::kTypeRmsWatt, CThdResults::kUnitDb, 1, 0, 10.0 * std::log10(watts)},
        {CThdResults::kTypeRmsWatt, CThdResults::kUnitLinear, 0, 0, watts},
        {CThdResults::kTypeThdN, CThdResults::kUnitUnset, 1, 0, -40.0},
        {CThdResults::kTypeThd, CThdResults::kUnitDb, 1, 0, -60.0},
        {CThdResults::kTypeThd, CThdResults::kUnitPercent, 0, 1, 0.1},
        {CThdResults::kTypePeakLevel, CThdResults::kUnitDb, 0, 0, -3.0},
        {CThdResults::kTypePeakPosition, CThdResults::kUnitDb, 0, 0, 1000.0},
    };
    CSndView& view = MakeView();
    for (const YScaleCase& c : cases)
    {
        view.m_thdResults = MakeTable(0, 3, 2, 0);
        view.m_thdResults.m_loadResistance = 8.0;
        // The unset case leaves the fresh table's unit untouched, so it tests the default, which
        // has to behave like decibels.
        if (c.unitMode != CThdResults::kUnitUnset)
            view.m_thdResults.SetUnitMode(c.unitMode);
        view.ReplotSweepResults();
        view.PlotSweepResults(c.type);
        // One view serves all cases, so the display is restarted and the zoom reset after the type
        // is chosen. The range checks below then judge the range for this case and not one left
        // from the case before.
        view.RestartDisplay();
        view.OnResetZoom();
        const CPlot& plot = view.GetPlot();
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", unit " << c.unitMode);
        EXPECT_EQ(plot.m_dataRange.m_bDecibel, c.decibel);
        EXPECT_EQ(plot.m_viewRange.m_bYLog, c.logAxis);
        // The plot is handed the stored value and has to convert it. The tolerance grows with the
        // size of the value: 0.001 for a ratio, but 1 for a peak position of 1000.
        EXPECT_NEAR(plot.ToDisplayValue(view.m_afSweepY[0]), c.shown,
                    1e-3 * std::max(1.0, std::fabs(c.shown)));
        // The point lies inside the y range shown.
        EXPECT_LT(plot.m_viewRange.m_dYMin, c.shown);
        EXPECT_GT(plot.m_viewRange.m_dYMax, c.shown);
    }
}

// Bits 1 and up of the options hold the x unit: 0 for decibels, 1 for volts, 2 for watts. Bit 5
// replaces the generator level by the measured one.
struct XUnitCase
{
    int options;
    double expected;  // x of point 1 (generator level 0.2, measured RMS 0.5)
};

TEST_F(SndViewSweepResults, LevelSweepXUnitsAndMeasuredLevel)
{
    const double db = 20.0 * std::log10(0.2);
    const double measured = 20.0 * std::log10(0.5);
    // With a generator level of 0.2 at point 1 the decibel case is -13.979. The watt case gives
    // 10^(-1.3979) / 8 = 0.04 / 8 = 0.005, and the measured cases use the RMS of 0.5, which is
    // -6.0206 dB.
    const XUnitCase cases[] = {
        {0 << 1, db},
        {1 << 1, 0.2},
        {2 << 1, std::pow(10.0, db / 10.0) / 8.0},
        {1 << 5, measured},
        {(1 << 5) | (1 << 1), 0.5},
    };
    CSndView& view = MakeView();
    view.m_dLoadResistance = 8.0;
    view.m_thdResults = MakeTable(1, 3, 1, 0);
    // MakeTable gives every point the same RMS of 0.5. As a measured x axis it needs distinct
    // rising values, so the neighbours become 0.4 and 0.6 and point 1 stays in the middle.
    view.m_thdResults.SetValue(0.4, CThdResults::kTypeRms, 0, 0);
    view.m_thdResults.SetValue(0.6, CThdResults::kTypeRms, 2, 0);
    for (const XUnitCase& c : cases)
    {
        Settings(0).m_nSweepPlotOptions = c.options;
        view.PlotSweepResults(CThdResults::kTypeThdN);
        EXPECT_NEAR(view.m_afSweepX[1], c.expected, 1e-5) << "options " << c.options;
        // The unit changes the x axis only: the table keeps its dB and W values.
        EXPECT_DOUBLE_EQ(view.m_thdResults.m_secondValues[1], 0.2);
        // The measured level is converted for the x axis too, so the RMS column is checked as well
        // as the generator level.
        EXPECT_DOUBLE_EQ(view.GetSweepValue(CThdResults::kTypeRms, 1, 0), 0.5);
    }
}

TEST_F(SndViewSweepResults, MeasuredFrequencySortsThePointsByTheirPeakPosition)
{
    CSndView& view = MakeView();
    view.m_thdResults = MakeTable(0, 3, 1, 0);
    // Measured peaks out of order; the curve follows them.
    const double peaks[] = {2000.0, 500.0, 1000.0};
    for (int j = 0; j < 3; ++j)
    {
        view.m_thdResults.SetValue(peaks[j], CThdResults::kTypePeakPosition, j, 0);
        // Each point gets its own y value, 1, 2 and 3, so the order of the y values shows whether
        // they moved together with their x.
        view.m_thdResults.SetValue(j + 1.0, CThdResults::kTypeThdN, j, 0);
    }
    // Bit 0 puts the measured peak position on the x axis in place of the set frequency.
    Settings(0).m_nSweepPlotOptions = 1;
    view.PlotSweepResults(CThdResults::kTypeThdN);
    EXPECT_FLOAT_EQ(view.m_afSweepX[0], 500.0f);
    EXPECT_FLOAT_EQ(view.m_afSweepX[1], 1000.0f);
    EXPECT_FLOAT_EQ(view.m_afSweepX[2], 2000.0f);
    // The peak of 500 Hz came from point 1, whose value is 2, then 1000 Hz from point 2 with 3,
    // and 2000 Hz from point 0 with 1.
    EXPECT_FLOAT_EQ(view.m_afSweepY[0], 2.0f);
    EXPECT_FLOAT_EQ(view.m_afSweepY[1], 3.0f);
    EXPECT_FLOAT_EQ(view.m_afSweepY[2], 1.0f);
}

TEST_F(SndViewSweepResults, PlotBuffersGrowOnlyWhenNeeded)
{
    CSndView& view = MakeView();
    view.EnsureSweepPlotBuffers(10, 2);
    const float* before = view.m_afSweepY.data();
    // A request for 5 values fits into the 20 already there, so the storage must not move and a
    // pointer taken earlier stays usable.
    view.EnsureSweepPlotBuffers(5, 1);
    EXPECT_EQ(view.m_afSweepY.data(), before);
    view.EnsureSweepPlotBuffers(11, 2);
    EXPECT_GE(view.m_afSweepX.size(), 11u);
    // The y buffer needs room for all channels, 11 x 2 = 22, while the x buffer needs one value
    // per point.
    EXPECT_GE(view.m_afSweepY.size(), 22u);
}

struct HarmonicsCase
{
    // Even and odd refer to the number in the curve name and not to the multiple of the frequency:
    // K1 is the harmonic at 2f.
    int mask;  // bit 0 even, bit 1 odd harmonics
    std::vector<std::string> names;
};

TEST_F(SndViewSweepResults, PlotHarmonicsSelectsAndNamesTheCurves)
{
    // Twelve harmonics are available in each case. With both bits set only the first ten are
    // drawn, while a single bit gives six curves and reaches up to K11 or K12, so the selection
    // comes before the limit on the count.
    const HarmonicsCase cases[] = {
        {3, {"K1 ", "K2 ", "K3 ", "K4 ", "K5 ", "K6 ", "K7 ", "K8 ", "K9 ", "K10 "}},
        {1, {"K2 ", "K4 ", "K6 ", "K8 ", "K10 ", "K12 "}},
        {2, {"K1 ", "K3 ", "K5 ", "K7 ", "K9 ", "K11 "}},
    };
    for (const HarmonicsCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask);
        // A new view for each case keeps the overlay curves of the previous mask out of the count.
        m_views.clear();
        CSndView& view = MakeView();
        view.m_thdResults = MakeTable(0, 3, 1, 12);
        Settings(0).m_nMaxHarmonics = 12;
        Settings(0).m_nHarmonicsMask = c.mask;
        view.OnPlotHarmonics();
        EXPECT_EQ(Settings(0).m_nSweepResultType, CThdResults::kTypeThd);
        ASSERT_EQ(view.GetActiveOverlayCount(), static_cast<int>(c.names.size()));
        // Curves are looked up by their running number among the selected ones, not by harmonic
        // number. With mask 1, number 1 is K4.
        for (std::size_t s = 0; s < c.names.size(); ++s)
            EXPECT_EQ(view.GetCurveName(view.FindCurveByData(static_cast<int>(s))), c.names[s]);
    }
}

TEST_F(SndViewSweepResults, HarmonicCurvesAreRelativeToTheLevelAndEndBelowTheBand)
{
    CSndView& view = MakeView();
    // 20 Hz .. 20 kHz at 48 kHz: K1 (2f) must end before 11760 Hz.
    constexpr int kPoints = 31;
    CThdResults table = MakeTable(0, kPoints, 1, 2);
    // The 31 points lie ten to a decade, so the last frequencies run 10024, 12619, 15887 and 20000
    // Hz and the curves have to end before the sweep does.
    for (int j = 0; j < kPoints; ++j)
        table.m_frequencies[static_cast<std::size_t>(j)] = 20.0 * std::pow(1000.0, j / 30.0);
    view.m_thdResults = table;
    Settings(0).m_nMaxHarmonics = 2;
    Settings(0).m_nHarmonicsMask = 3;
    view.OnPlotHarmonics();
    const int k1 = view.FindCurveByData(0);
    const int k2 = view.FindCurveByData(1);
    // A negative index means that no such curve exists, and reading its points would then make no
    // sense.
    ASSERT_GE(k1, 0);
    int expected1 = 0;
    int expected2 = 0;
    // A harmonic is drawn only while it lies below 0.49 x 48000 = 23520 Hz. K1 lies at 2f and
    // keeps 28 points, up to 10024 Hz.
    for (int j = 0; j < kPoints && 2 * table.m_frequencies[static_cast<std::size_t>(j)] < 0.49 * 48000.0; ++j)
        ++expected1;
    // K2 lies at 3f and reaches the same limit earlier, at 7840 Hz. It keeps 26 points, up to 6325
    // Hz.
    for (int j = 0; j < kPoints && 3 * table.m_frequencies[static_cast<std::size_t>(j)] < 0.49 * 48000.0; ++j)
        ++expected2;
    EXPECT_EQ(view.GetCurvePointCount(k1), expected1);
    EXPECT_EQ(view.GetCurvePointCount(k2), expected2);
    // 0.49 x 48000 / 2 = 11760 Hz: the last point of K1 lies below it, the next one at or above.
    EXPECT_LT(view.GetCurveXValue(k1, expected1 - 1), 11760.0);
    EXPECT_GE(table.m_frequencies[static_cast<std::size_t>(expected1)], 11760.0);
    EXPECT_LT(expected1, kPoints);
    // Harmonic / RMS: 0.05 / 0.5 and 0.025 / 0.5.
    EXPECT_NEAR(view.GetCurveData(k1)[0], 0.1f, 1e-6);
    EXPECT_NEAR(view.GetCurveData(k2)[0], 0.05f, 1e-6);
    // Over a THD curve in per cent the harmonics are per cent too: a second harmonic that is the
    // only one stands on the THD curve, not a hundredth below it.
    view.m_thdResults.SetUnitMode(CThdResults::kUnitPercent);
    // The THD of the first point is set to 0.1, which is the ratio of the first harmonic to the
    // level, 0.05 / 0.5. Both curves must then show 10 per cent at that point.
    view.m_thdResults.SetValue(0.1, CThdResults::kTypeThd, 0, 0);
    view.OnPlotHarmonics();
    EXPECT_NEAR(view.m_afSweepY[0], 10.0f, 1e-4);
    EXPECT_NEAR(view.GetCurveData(view.FindCurveByData(0))[0], 10.0f, 1e-4);
    // The second curve follows the same scale: 0.025 / 0.5 = 0.05, or 5 per cent.
    EXPECT_NEAR(view.GetCurveData(view.FindCurveByData(1))[0], 5.0f, 1e-4);
}

TEST_F(SndViewSweepResults, CommandsWithoutResultsSayWhatIsMissing)
{
    CSndView& view = MakeView();
    view.OnPlotHarmonics();
    view.OnCopyResults();
    // The dialog answer names a valid type, so the third message can come only from the missing
    // results and not from an empty choice.
    Window(0).m_plotAnswer.m_nType = CThdResults::kTypeThd;
    view.OnPlotResults();
    // The messages are compared in the order of the three calls, and the wording has to match down
    // to the double space in the last one.
    const std::vector<std::string> expected = {"THD results not available",
                                               "Window contains no sweep measurement data",
                                               "sweep measurement  not available"};
    EXPECT_EQ(m_frame.m_messages, expected);
    // A command refused for lack of data must also leave the display mode alone.
    EXPECT_EQ(view.GetViewMode(), 0);
}

TEST_F(SndViewSweepResults, PlotResultsTakesTheDialogsChoice)
{
    CSndView& view = MakeView();
    view.m_thdResults = MakeTable(1, 3, 1, 0);
    Window(0).m_plotAnswer.m_nType = CThdResults::kTypeThdN;
    // The value is 2, with the unit in bits 1 and up, so the first x value is expected as 0.1 V
    // and not as -20 dB.
    Window(0).m_plotAnswer.m_nOptions = 1 << 1;  // volt
    Window(0).m_plotAnswer.m_nUnitMode = CThdResults::kUnitPercent;
    view.OnCommand(view_command::kPlotResults);
    EXPECT_EQ(view.GetViewMode(), 128);
    EXPECT_EQ(Settings(0).m_nSweepResultType, CThdResults::kTypeThdN);
    EXPECT_EQ(Settings(0).m_nSweepPlotOptions, 2);
    EXPECT_EQ(view.m_thdResults.GetUnitMode(), CThdResults::kUnitPercent);
    EXPECT_NEAR(view.m_afSweepX[0], 0.1f, 1e-6);
    // Cancel changes nothing.
    Window(0).m_bDialogOk = false;
    Window(0).m_plotAnswer.m_nType = CThdResults::kTypeRms;
    view.OnCommand(view_command::kPlotResults);
    EXPECT_EQ(Settings(0).m_nSweepResultType, CThdResults::kTypeThdN);
}

// The y axis is titled with the plotted result and the unit its values are shown in, whatever the
// window's own y title, and the readouts give the values in that unit: a level stays in dB when per
// cent is chosen (only ratios can be per cent), a ratio shown in per cent reads "%", not "dB".
TEST_F(SndViewSweepResults, ThePlotsYTitleNamesThePlottedResult)
{
    struct Case
    {
        int kind;
        int type;
        int unitMode;
        const char* title;
        const char* unit;
    };
    // The unit shown is not always the unit asked for. RMS with per cent falls back to dB, power
    // in decibels reads "dB W", and phase keeps its own unit although decibels were chosen.
    const Case cases[] = {
        {0, CThdResults::kTypeThd, CThdResults::kUnitDb, "THD [dB]", "dB"},
        {0, CThdResults::kTypeThdN, CThdResults::kUnitPercent, "THD+N [%]", "%"},
        {0, CThdResults::kTypeRms, CThdResults::kUnitLinear, "RMS [V]", "V"},
        {0, CThdResults::kTypeRms, CThdResults::kUnitPercent, "RMS [dB]", "dB"},
        {1, CThdResults::kTypeThd, CThdResults::kUnitDb, "THD [dB]", "dB"},
        {1, CThdResults::kTypeThd, CThdResults::kUnitPercent, "THD [%]", "%"},
        {1, CThdResults::kTypeRmsWatt, CThdResults::kUnitDb, "RMS [dB W]", "dB W"},
        {1, CThdResults::kTypeRmsWatt, CThdResults::kUnitLinear, "RMS [W]", "W"},
        {1, CThdResults::kTypePhase, CThdResults::kUnitDb, "phase [\xC2\xB0]", "\xC2\xB0"},
    };
    CSndView& view = MakeView();
    // The window gets a title of its own that matches none of the expected ones, so a plot that
    // kept it would fail the comparison.
    Settings(0).m_Axes.m_strYTitle = "Level [dB]";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", type " << c.type);
        view.m_thdResults = MakeTable(c.kind, 3, 2, 2);
        Window(0).m_plotAnswer.m_nType = c.type;
        Window(0).m_plotAnswer.m_nOptions = 0;
        Window(0).m_plotAnswer.m_nUnitMode = c.unitMode;
        view.OnCommand(view_command::kPlotResults);
        EXPECT_EQ(view.GetViewMode(), c.kind == 0 ? 96 : 128);
        EXPECT_EQ(view.GetPlot().m_strYTitle, c.title);
        EXPECT_EQ(Settings(0).m_Axes.m_strYUnit, c.unit);
    }
    // "Plot Harmonics" plots THD with the harmonics over it.
    view.m_thdResults = MakeTable(0, 3, 1, 2);
    view.m_thdResults.SetUnitMode(CThdResults::kUnitDb);
    // RMS is plotted first, so the title has to change when the harmonics command moves the plot
    // to THD.
    Window(0).m_plotAnswer.m_nType = CThdResults::kTypeRms;
    view.OnCommand(view_command::kPlotResults);
    EXPECT_EQ(view.GetPlot().m_strYTitle, "RMS [dB]");
    view.OnCommand(view_command::kPlotHarmonics);
    EXPECT_EQ(view.GetPlot().m_strYTitle, "THD [dB]");
    // Back in the spectrum the window's own title stands again.
    view.PlotSweepResults(0);
    EXPECT_EQ(view.GetViewMode(), 0);
    EXPECT_EQ(view.GetPlot().m_strYTitle, "[dB]");
}

// The readouts of a sweep-result plot name the quantity of its x axis and give the y values in the
// unit of the axis: a level sweep's THD in per cent reads "%" over the "Level".
TEST_F(SndViewSweepResults, TheReadoutsOfASweepPlotNameItsAxes)
{
    struct Case
    {
        int kind;
        int unitMode;
        const char* xLabel;
        const char* unit;
    };
    const Case cases[] = {
        {1, CThdResults::kUnitPercent, "Level", "%"},
        {1, CThdResults::kUnitDb, "Level", "dB"},
        {0, CThdResults::kUnitPercent, "Frequency", "%"},
    };
    CSndView& view = MakeView();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", unit mode " << c.unitMode);
        view.m_thdResults = MakeTable(c.kind, 3, 1, 2);
        Window(0).m_plotAnswer.m_nType = CThdResults::kTypeThd;
        Window(0).m_plotAnswer.m_nOptions = 0;
        Window(0).m_plotAnswer.m_nUnitMode = c.unitMode;
        view.OnCommand(view_command::kPlotResults);
        // The cursor is placed by hand and the readouts are then refreshed, because the texts
        // checked below are produced by that update.
        view.GetPlot().m_dCursorY = 0.25;
        view.UpdateReadouts();
        const CReadoutTexts& texts = view.GetReadoutTexts(0);
        EXPECT_EQ(texts.Text(CReadoutTexts::kCursorXLabel), c.xLabel);
        EXPECT_EQ(texts.Text(CReadoutTexts::kPeakXLabel), c.xLabel);
        const std::string cursor = texts.Text(CReadoutTexts::kCursorValue);
        // Only the end of the text is compared, so the unit is checked and the formatting of the
        // number stays open.
        EXPECT_EQ(cursor.substr(cursor.size() - std::string(c.unit).size()), c.unit) << cursor;
    }
}

TEST_F(SndViewSweepResults, CopyResultsGoesToTheChosenWindowOnly)
{
    MakeView();
    // The source table is a level sweep with 4 points, facts that come back below in the chooser's
    // prompt and in the copied table.
    View(0).m_thdResults = MakeTable(1, 4, 1, 3);
    View(0).OnCommand(view_command::kCopyResults);
    EXPECT_EQ(m_frame.m_messages, std::vector<std::string>{"There is only one window."});

    MakeView();
    // Cancelling the chooser copies nothing.
    Window(0).m_nChooseAnswer = -1;
    View(0).OnCommand(view_command::kCopyResults);
    EXPECT_EQ(View(1).m_thdResults.m_pointCount, 0);
    EXPECT_EQ(Window(0).m_chooserPrompt, "Level sweep with 4 points");
    // The chooser lists only the other windows and counts them from 1, so "2" is the view with
    // index 1.
    EXPECT_EQ(Window(0).m_chooserEntries, std::vector<std::string>{"2"});

    // The answer is a position in the chooser's list and not a window number: 0 is its first
    // entry, window 2.
    Window(0).m_nChooseAnswer = 0;
    View(0).OnCommand(view_command::kCopyResults);
    EXPECT_EQ(View(1).m_thdResults.m_pointCount, 4);
    EXPECT_EQ(View(1).m_thdResults.m_sweepKind, 1);
    // The copy also selects THD and switches the target to the level sweep plot, so the new
    // results are visible there at once.
    EXPECT_EQ(Settings(1).m_nSweepResultType, CThdResults::kTypeThd);
    EXPECT_EQ(View(1).GetViewMode(), 128);
}

// The chosen window measures a sweep of its own: its table stays, and the user is told why.
TEST_F(SndViewSweepResults, CopyResultsLeavesAWindowThatIsSweepingItsTable)
{
    MakeView();
    MakeView();
    View(0).m_thdResults = MakeTable(1, 4, 1, 3);
    View(1).m_thdResults = MakeTable(0, 2, 1, 0);
    // A copy of the values is kept because the point count and the kind alone would not show that
    // cells had been overwritten.
    const std::vector<double> rms = View(1).m_thdResults.m_rms;
    // The view counts as sweeping while it holds a sweep job, so a job object is enough and no
    // measurement has to run.
    View(1).m_pSweepJob = std::make_unique<viewtest::RunningJob>();
    Window(0).m_nChooseAnswer = 0;
    View(0).OnCommand(view_command::kCopyResults);
    EXPECT_EQ(
        m_frame.m_messages,
        std::vector<std::string>{
            "A sweep measurement is running in window 2. Its results can be replaced once it has finished."});
    EXPECT_EQ(View(1).m_thdResults.m_pointCount, 2);
    EXPECT_EQ(View(1).m_thdResults.m_sweepKind, 0);
    EXPECT_EQ(View(1).m_thdResults.m_rms, rms);

    // With the job gone the same command must succeed. The message list is cleared as well, so the
    // check for no messages covers only this second attempt.
    View(1).m_pSweepJob.reset();
    m_frame.m_messages.clear();
    View(0).OnCommand(view_command::kCopyResults);
    EXPECT_TRUE(m_frame.m_messages.empty());
    EXPECT_EQ(View(1).m_thdResults.m_pointCount, 4);
}

}  // namespace

namespace
{

TEST_F(SndViewSweepResults, RemotePlotsDrawTheWindowsResults)
{
    CSndView& view = MakeView();
    view.m_thdResults = MakeTable(0, 3, 1, 2);
    Settings(0).m_nMaxHarmonics = 2;
    // The remote calls return 0 on success and leave the window in the state the menu commands
    // lead to: the sweep mode, the chosen type and one overlay curve per harmonic.
    EXPECT_EQ(view.RemotePlotSweepResults(CThdResults::kTypeThd), 0);
    EXPECT_EQ(view.GetViewMode(), 96);
    EXPECT_EQ(Settings(0).m_nSweepResultType, CThdResults::kTypeThd);
    EXPECT_EQ(view.RemotePlotHarmonics(), 0);
    EXPECT_EQ(view.GetActiveOverlayCount(), 2);
}

}  // namespace

namespace
{

// Collects what a writer prints to a C stream. The writer gets a temporary file, which is then
// read back from the start as a string and disappears when it is closed.
std::string WrittenBy(const std::function<void(std::FILE*)>& write)
{
    std::FILE* file = std::tmpfile();
    write(file);
    // Going back to the start is needed for the reading, and C also requires a reposition or flush
    // when a stream turns from writing to reading.
    std::rewind(file);
    std::string text;
    // The character is held as an int so that the end mark stays distinct from every byte value.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text.push_back(static_cast<char>(c));
    std::fclose(file);
    return text;
}

TEST(BandRows, CentresAndLevelsOfOneAndTwoChannels)
{
    const std::vector<double> centres = {1000.0, 1250.0};
    EXPECT_EQ(WrittenBy([&](std::FILE* f) { CSndView::WriteBandCenterRow(f, centres); }),
              "inband_level[dB]\t1000.0Hz\t1250.0Hz\t\n");
    // Band levels are powers: 10 log10.
    const std::vector<double> one = {1.0, 0.1};
    // The arguments after the stream are the leading value, the channel count and the band count.
    // One channel stays on a single open row, without a channel label or a line end.
    EXPECT_EQ(WrittenBy([&](std::FILE* f) { CSndView::WriteBandLevelRow(f, -3.5, 1, 2, one); }),
              "-3.500000\t0.000000\t-10.000000\t");
    // The powers lie channel by channel: 1 and 0.1 belong to channel 0, 0.01 and 10 to channel 1.
    // They read 0, -10, -20 and +10 dB, and each channel gets a labelled line of its own.
    const std::vector<double> two = {1.0, 0.1, 0.01, 10.0};
    EXPECT_EQ(WrittenBy([&](std::FILE* f) { CSndView::WriteBandLevelRow(f, 2.0, 2, 2, two); }),
              "2.000000\t\nch 0:0.000000\t-10.000000\t\nch 1:-20.000000\t10.000000\t\n");
    // A band of no power has no level: "--", as the exported files write a value that is not
    // there, never "-inf".
    const std::vector<double> silent = {0.0, 0.1};
    EXPECT_EQ(WrittenBy([&](std::FILE* f) { CSndView::WriteBandLevelRow(f, -3.5, 1, 2, silent); }),
              "-3.500000\t--\t-10.000000\t");
}

// A spectrum line of no power in the exported spectrum reads "--" (it printed "-inf"); the file still
// loads through the program's pair reader (curves, overlays, limits) with the lines that have a level.
TEST_F(SndViewSweepResults, ExportedSpectrumWritesALineOfNoPowerAsDashes)
{
    CSndView& view = MakeView();
    CPlot& plot = view.GetPlot();
    const std::vector<float> powers = {1.0f, 0.0f, 0.1f};
    // The plot only borrows this pointer and does not own the values.
    plot.m_pData = powers.data();
    plot.m_nChannels = 1;
    plot.m_nStride = 0;
    plot.m_dataRange.m_nPoints = static_cast<int>(powers.size());
    plot.m_dataRange.m_bDecibel = 1;
    // With the factor 10 and no offset the plot shows 10 log10 of the power, so 1 reads 0 dB and
    // 0.1 reads -10 dB, while 0 has no logarithm.
    plot.m_dataRange.m_dLogFactor = 10.0;
    plot.m_dataRange.m_dLogOffset = 0.0;
    const std::string text = WrittenBy([&](std::FILE* f) { view.WriteSpectrumText(f); });
    // The view belongs to the fixture and outlives the local values, so the pointer is taken back
    // before they go out of scope.
    plot.m_pData = nullptr;
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    std::vector<std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        values.push_back(line.substr(line.find(' ') + 1));
    EXPECT_EQ(values, (std::vector<std::string>{"0.000000", "--", "-10.000000"})) << text;
    const fs::path path = m_dir / "spectrum.txt";
    std::ofstream(path) << text;
    std::vector<float> x(8), y(8);
    // Three lines were written but only two pairs are expected, because the reader leaves out the
    // line with dashes. The third line's -10 dB therefore lands at index 1.
    ASSERT_EQ(ReadFloatPairs(path.c_str(), x, y), 2) << text;
    EXPECT_FLOAT_EQ(y[0], 0.0f);
    EXPECT_FLOAT_EQ(y[1], -10.0f);
}

TEST_F(SndViewSweepResults, ExportDataWritesTheHeaderAndTheSpectrumAndKeepsTheFlag)
{
    CSndView& view = MakeView();
    const fs::path path = m_dir / "export.txt";
    // The prepared answer stands in for the user's entries in the export dialog, and the command
    // then runs as it would from the menu.
    Window(0).m_exportAnswer.m_strFileName = path.string();
    Window(0).m_exportAnswer.m_bIncludeHeader = 1;
    view.OnCommand(view_command::kExportData);
    const std::string text = Read(path);
    EXPECT_NE(text.find("\nSamplerate="), std::string::npos);
    EXPECT_NE(text.find("DC filter o"), std::string::npos);
    // The flag is offered again next time.
    view.OnCommand(view_command::kExportData);
    // This looks at the settings the dialog was opened with, not at its answer, so it shows that
    // the view remembered the flag from the first export.
    EXPECT_EQ(Window(0).m_exportOffered.m_bIncludeHeader, 1);
    // A file that cannot be written is reported.
    Window(0).m_exportAnswer.m_strFileName = (m_dir / "no" / "such.txt").string();
    view.OnCommand(view_command::kExportData);
    // The count covers the whole test, so it also shows that the two successful exports reported
    // nothing.
    EXPECT_EQ(m_frame.m_messages.size(), 1u);
}

// An export over an existing file on a disk that fills up: the failure is reported and the old file
// keeps its contents (the export is written beside it and replaces it only when complete).
TEST_F(SndViewSweepResults, ExportDataThatDoesNotFitLeavesTheOldFileAlone)
{
    CSndView& view = MakeView();
    const fs::path path = m_dir / "old.txt";
    {
        std::ofstream(path) << "old export\n";
    }
    Window(0).m_exportAnswer.m_strFileName = path.string();
    Window(0).m_exportAnswer.m_bIncludeHeader = 1;
    {
        // A file size limit stands in for the full disk. It holds only inside this block, so the
        // later export has room again.
        testsupport::FileSizeLimit full(64);  // less than the header alone
        // Without an active limit the export would succeed and the checks below would say nothing
        // about a failed write, so the test stops here in that case.
        ASSERT_TRUE(full.Active());
        view.OnCommand(view_command::kExportData);
    }
    ASSERT_EQ(m_frame.m_messages.size(), 1u);
    // The reason is EFBIG because the size limit stopped the write, and the added sentence tells
    // the user that the earlier file is still there.
    EXPECT_EQ(m_frame.m_messages[0], GetText(18) + ":'" + path.string() + "' (" + std::strerror(EFBIG) +
                                         ").\nA file of this name that was there before is kept as it was.");
    EXPECT_TRUE(Read(path) == "old export\n") << "the old file was changed";
    // One entry in the directory means that the partly written file beside the old one has been
    // removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
    // With room the export replaces it.
    view.OnCommand(view_command::kExportData);
    // The count is still 1 from the failed attempt, so the second export added no message.
    EXPECT_EQ(m_frame.m_messages.size(), 1u);
    EXPECT_NE(Read(path).find("\nSamplerate="), std::string::npos);
}

}  // namespace
