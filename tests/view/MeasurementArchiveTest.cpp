// The measurement archive: its header byte for byte, its size, the refusal of anything that is not
// a whole archive (with the window's table unchanged), and "Save results" / "Load results".
#include "RunningJob.h"
#include "SweepTable.h"
#include "ViewFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "view/MeasurementArchive.h"

namespace
{

using viewtest::ViewFixture;
namespace fs = std::filesystem;

CThdResults MakeTable(int kind, int points, int channels, int harmonics)
{
    CThdResults table = viewtest::SizedSweepTable(kind, points, channels, harmonics);
    for (int j = 0; j < points; ++j)
    {
        table.m_frequencies[static_cast<std::size_t>(j)] = 20.0 + j;
        table.m_secondValues[static_cast<std::size_t>(j)] = 0.01 * (j + 1);
        for (int c = 0; c < channels; ++c)
        {
            table.SetValue(0.1 * (j + 1) + c, CThdResults::kTypeRms, j, c);
            table.SetValue(0.001 * (j + 1), CThdResults::kTypeThd, j, c);
        }
    }
    return table;
}

std::int32_t Int32At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    std::int32_t value = 0;
    std::memcpy(&value, &bytes[offset], 4);
    return value;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(MeasurementArchive, HeaderBytesAndTotalSize)
{
    CThdResults table = MakeTable(1, 5, 2, 3);
    table.m_sampleRate = 44100.0;
    const std::vector<std::uint8_t> bytes = EncodeMeasurementArchive(table);
    // Magic 7170 as 02 1C 00 00.
    ASSERT_GE(bytes.size(), 5172u);
    EXPECT_EQ(bytes[0], 0x02);
    EXPECT_EQ(bytes[1], 0x1C);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0x00);
    EXPECT_EQ(Int32At(bytes, 4), 2);     // version
    EXPECT_EQ(Int32At(bytes, 8), 5168);  // header size
    EXPECT_EQ(Int32At(bytes, 12), 5);    // points
    EXPECT_EQ(Int32At(bytes, 16), 2);    // channels
    EXPECT_EQ(Int32At(bytes, 20), 1);    // x kind
    double rate = 0.0;
    std::memcpy(&rate, &bytes[4 + 1056], 8);
    EXPECT_EQ(rate, 44100.0);
    // Everything else in the header is zero.
    for (std::size_t i = 4 + 20; i < 4 + 5168; ++i)
    {
        if (i < 4 + 1056 || i >= 4 + 1064)
        {
            ASSERT_EQ(bytes[i], 0) << "header byte " << i - 4;
        }
    }
    // The table: four counts, the rate, 3 x points, the band and harmonic levels, 8 per-cell arrays.
    const std::size_t cells = 5 * 2;
    const std::size_t expected = 5172 + 4 * 4 + 8 + 8 * (3 * 5 + cells * 3 + 8 * cells);
    EXPECT_EQ(bytes.size(), expected);
    // The table part begins with its own counts.
    EXPECT_EQ(Int32At(bytes, 5172), 5);
    EXPECT_EQ(Int32At(bytes, 5176), 2);
    EXPECT_EQ(Int32At(bytes, 5180), 3);
}

TEST(MeasurementArchive, RoundTripKeepsEveryValueAndTheXKind)
{
    for (int kind : {0, 1, 2})
    {
        CThdResults table = MakeTable(kind, kind == 2 ? 25 : 7, 2, 4);
        table.m_harmonics[5] = 0.125;
        const std::vector<std::uint8_t> bytes = EncodeMeasurementArchive(table);
        CThdResults loaded;
        ASSERT_TRUE(DecodeMeasurementArchive(bytes, loaded));
        EXPECT_EQ(loaded.m_sweepKind, kind);
        EXPECT_EQ(loaded.m_pointCount, table.m_pointCount);
        EXPECT_EQ(loaded.m_channelCount, 2);
        EXPECT_EQ(loaded.m_harmonicCount, 4);
        EXPECT_EQ(loaded.m_sampleRate, 48000.0);
        EXPECT_EQ(loaded.m_frequencies, table.m_frequencies);
        EXPECT_EQ(loaded.m_secondValues, table.m_secondValues);
        EXPECT_EQ(loaded.m_rms, table.m_rms);
        EXPECT_EQ(loaded.m_thd, table.m_thd);
        EXPECT_EQ(loaded.m_harmonics, table.m_harmonics);
        // A second write of the loaded table gives the same bytes.
        EXPECT_EQ(EncodeMeasurementArchive(loaded), bytes);
    }
}

TEST(MeasurementArchive, EveryTruncationAndBadMagicIsRefusedWithTheTableUnchanged)
{
    CThdResults source = MakeTable(0, 3, 2, 2);
    const std::vector<std::uint8_t> bytes = EncodeMeasurementArchive(source);
    CThdResults table = MakeTable(1, 4, 1, 0);
    const std::vector<double> rms = table.m_rms;
    for (std::size_t size = 0; size < bytes.size(); ++size)
    {
        ASSERT_FALSE(DecodeMeasurementArchive(std::span(bytes.data(), size), table)) << size;
        ASSERT_EQ(table.m_pointCount, 4);
        ASSERT_EQ(table.m_rms, rms);
        ASSERT_EQ(table.m_sweepKind, 1);
    }
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(DecodeMeasurementArchive(longer, table));
    std::vector<std::uint8_t> wrong = bytes;
    wrong[1] = 0x1D;
    EXPECT_FALSE(DecodeMeasurementArchive(wrong, table));
    // Counts beyond the fixed maxima and an unknown x kind.
    std::vector<std::uint8_t> lying = bytes;
    lying[5172 + 4] = 65;  // 65 channels
    EXPECT_FALSE(DecodeMeasurementArchive(lying, table));
    std::vector<std::uint8_t> kind = bytes;
    kind[kArchiveKindOffset] = 3;
    EXPECT_FALSE(DecodeMeasurementArchive(kind, table));
    EXPECT_EQ(table.m_pointCount, 4);
    EXPECT_EQ(table.m_rms, rms);
}

// Damaged numbers in a file of whole sizes: a sample rate or an x value (frequency, generator
// level) that is NaN or infinite is refused; levels that are not numbers (a silent input's zero
// in dB, a NaN) are results and load.
TEST(MeasurementArchive, DamagedXValuesOrSampleRateAreRefused)
{
    struct Case
    {
        const char* what;
        std::function<void(CThdResults&)> damage;
        bool loads;
    };
    const Case cases[] = {
        {"NaN frequency", [](CThdResults& t) { t.m_frequencies[1] = NAN; }, false},
        {"infinite frequency", [](CThdResults& t) { t.m_frequencies[2] = INFINITY; }, false},
        {"NaN generator level", [](CThdResults& t) { t.m_secondValues[0] = NAN; }, false},
        {"infinite generator level", [](CThdResults& t) { t.m_secondValues[2] = -INFINITY; }, false},
        {"NaN sample rate", [](CThdResults& t) { t.m_sampleRate = NAN; }, false},
        {"infinite sample rate", [](CThdResults& t) { t.m_sampleRate = INFINITY; }, false},
        {"NaN and infinite levels",
         [](CThdResults& t)
         {
             t.SetValue(NAN, CThdResults::kTypeRms, 0, 0);
             t.SetValue(INFINITY, CThdResults::kTypeThd, 1, 1);
         },
         true},
        {"zero and negative frequencies",
         [](CThdResults& t)
         {
             t.m_frequencies[0] = 0.0;
             t.m_frequencies[1] = -20.0;
         },
         true},
    };
    for (const Case& c : cases)
    {
        CThdResults source = MakeTable(0, 3, 2, 2);
        c.damage(source);
        const std::vector<std::uint8_t> bytes = EncodeMeasurementArchive(source);
        CThdResults table = MakeTable(1, 4, 1, 0);
        EXPECT_EQ(DecodeMeasurementArchive(bytes, table), c.loads) << c.what;
        EXPECT_EQ(table.m_pointCount, c.loads ? 3 : 4) << c.what;
    }
}

class MeasurementArchiveFiles : public ViewFixture
{
protected:
    MeasurementArchiveFiles()
    {
        m_dir = fs::temp_directory_path() / ("tessarin_mta_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    ~MeasurementArchiveFiles() override
    {
        std::error_code error;
        fs::remove_all(m_dir, error);
    }
    fs::path m_dir;
};

TEST_F(MeasurementArchiveFiles, SaveAndLoadThroughTheCommands)
{
    CSndView& view = MakeView();
    const fs::path path = m_dir / "level.mta";
    Window(0).m_strFilePath = path.string();
    // Nothing measured yet: no file, no message.
    view.OnCommand(view_command::kSaveResults);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(m_frame.m_messages.empty());
    ASSERT_EQ(Window(0).m_archiveAsks.size(), 1u);
    EXPECT_TRUE(Window(0).m_archiveAsks[0].first);

    view.m_thdResults = MakeTable(1, 6, 2, 0);
    view.OnCommand(view_command::kSaveResults);
    ASSERT_TRUE(fs::exists(path));

    CSndView& other = MakeView();
    Window(1).m_strFilePath = path.string();
    other.OnCommand(view_command::kLoadResults);
    EXPECT_FALSE(Window(1).m_archiveAsks.at(0).first);
    EXPECT_EQ(other.m_thdResults.m_pointCount, 6);
    EXPECT_EQ(other.m_thdResults.m_sweepKind, 1);
    // A level-sweep archive plots the level on the x axis.
    EXPECT_EQ(other.GetViewMode(), 128);
    EXPECT_EQ(Settings(1).m_nSweepResultType, CThdResults::kTypeRms);
    EXPECT_TRUE(m_frame.m_messages.empty());
}

TEST_F(MeasurementArchiveFiles, ABadFileSaysSoAndChangesNothing)
{
    CSndView& view = MakeView();
    view.m_thdResults = MakeTable(0, 5, 1, 0);
    view.ReplotSweepResults();
    const std::vector<double> rms = view.m_thdResults.m_rms;
    std::vector<std::uint8_t> bytes = EncodeMeasurementArchive(view.m_thdResults);
    bytes.resize(bytes.size() - 1);
    WriteBytes(m_dir / "short.mta", bytes);
    WriteBytes(m_dir / "text.mta", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'});
    for (const char* name : {"short.mta", "text.mta", "missing.mta"})
    {
        m_frame.m_messages.clear();
        EXPECT_EQ(view.LoadMeasurementArchive((m_dir / name).string()), -1) << name;
        EXPECT_EQ(m_frame.m_messages,
                  std::vector<std::string>{"This file is not a valid measurement archive"});
        EXPECT_EQ(view.m_thdResults.m_pointCount, 5);
        EXPECT_EQ(view.m_thdResults.m_rms, rms);
        EXPECT_EQ(view.GetViewMode(), 96);
    }
}

TEST_F(MeasurementArchiveFiles, ASaveThatCannotBeWrittenIsReported)
{
    CSndView& view = MakeView();
    view.m_thdResults = MakeTable(0, 2, 1, 0);
    EXPECT_EQ(view.SaveMeasurementArchive((m_dir / "no" / "such.mta").string()), -1);
    EXPECT_EQ(m_frame.m_messages.size(), 1u);
}

TEST_F(MeasurementArchiveFiles, ATwoDimensionalSweepKeepsItsKindAndPointCount)
{
    CSndView& view = MakeView();
    view.m_thdResults = MakeTable(2, 5 * 5, 2, 0);
    ASSERT_EQ(view.SaveMeasurementArchive((m_dir / "2d.mta").string()), 0);
    const std::vector<std::uint8_t> bytes = ReadBytes(m_dir / "2d.mta");
    EXPECT_EQ(Int32At(bytes, 12), 25);
    EXPECT_EQ(Int32At(bytes, 20), 2);
    CSndView& other = MakeView();
    ASSERT_EQ(other.LoadMeasurementArchive((m_dir / "2d.mta").string()), 0);
    EXPECT_EQ(other.m_thdResults.m_sweepKind, 2);
    EXPECT_EQ(other.m_thdResults.m_pointCount, 25);
}

// While a sweep runs, its thread writes each point into the window's table: "Load results" says so
// and leaves the table (and the file dialog) alone, and so does a load of a file named directly.
TEST_F(MeasurementArchiveFiles, ARunningSweepKeepsItsTable)
{
    CSndView& view = MakeView();
    const fs::path path = m_dir / "earlier.mta";
    CThdResults earlier = MakeTable(1, 6, 2, 0);
    WriteBytes(path, EncodeMeasurementArchive(earlier));
    view.m_thdResults = MakeTable(0, 3, 1, 0);
    const std::vector<double> rms = view.m_thdResults.m_rms;
    view.m_pSweepJob = std::make_unique<viewtest::RunningJob>();
    Window(0).m_strFilePath = path.string();
    view.OnCommand(view_command::kLoadResults);
    EXPECT_TRUE(Window(0).m_archiveAsks.empty());
    EXPECT_EQ(view.LoadMeasurementArchive(path.string()), -1);
    const std::string told =
        "A sweep measurement is running in this window. Its results can be replaced once it has finished.";
    EXPECT_EQ(m_frame.m_messages, (std::vector<std::string>{told, told}));
    EXPECT_EQ(view.m_thdResults.m_pointCount, 3);
    EXPECT_EQ(view.m_thdResults.m_sweepKind, 0);
    EXPECT_EQ(view.m_thdResults.m_rms, rms);

    // Once it has ended, the file loads.
    view.m_pSweepJob.reset();
    m_frame.m_messages.clear();
    view.OnCommand(view_command::kLoadResults);
    EXPECT_TRUE(m_frame.m_messages.empty());
    EXPECT_EQ(view.m_thdResults.m_pointCount, 6);
    EXPECT_EQ(view.m_thdResults.m_sweepKind, 1);
}

}  // namespace
