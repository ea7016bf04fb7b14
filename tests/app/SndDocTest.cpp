/*
 * Checks that a workspace survives the trip through its binary format and that bad input changes
 * nothing. A document is built over a sound engine, so storing it also stores the engine and the
 * display records shared by the process; whole byte images are compared to decide whether two
 * states are equal. Some cases go through the file functions, others feed bytes straight to
 * Serialize, where a default archive stores and one built over a byte span loads. Damaged images
 * are made by patching or cutting a good one at computed offsets.
 */
#include "app/SndDoc.h"

#include "engine/SoundIn.h"
#include "platform/Archive.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PublishedDisplay.h"
#include "tests/support/TempHome.h"
#include "view/EngineDisplayObjects.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// The length of this block places the measurement window count in a full image, so callers measure
// it on the same engine that the document stored.
Bytes EngineBytes(CSoundIn& engine)
{
    CArchive ar;
    engine.Serialize(ar);
    return ar.Buffer();
}

Bytes DocBytes(CSndDoc& doc)
{
    CArchive ar;
    doc.Serialize(ar);
    return ar.Buffer();
}

// The file helpers work with std::string. Building it from the iterator range keeps zero bytes,
// where a C-string constructor would stop; the stored signature already ends in one.
std::string AsText(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

class SndDocTest : public testsupport::TempHomeTest
{
protected:
    // A workspace with three measurement windows and changed engine settings.
    void Fill(CSndDoc& doc, CSoundIn& engine)
    {
        doc.m_mainWindowRect = {10, 20, 830, 620};
        // Slots 0 to 2 get a window. The others are empty in a fresh document, so the stored
        // window count is 3, the number the patched counts below are chosen against.
        for (int i = 0; i < 3; ++i)
            doc.m_viewSettings[static_cast<std::size_t>(i)] = std::make_unique<CViewSettings>();
        engine.m_nSampleRate = 48000;
        engine.m_nFftSize = 8192;
        engine.m_strRecorderFile = "session.wav";
        // Each generator gets its own frequency, 500.0, 501.0 and so on, so records restored in
        // the wrong order show up.
        for (int i = 0; i < CSoundIn::kStoredGenerators; ++i)
        {
            engine.GetGenerator(i)->SetLevel(0.25);
            engine.GetGenerator(i)->m_settings.m_frequency = 500.0 + i;
        }
        doc.m_viewSettings[2]->m_strWindowTitle = "third";
        engine.m_histograms[0].m_settings.m_bEnabled = 1;
        engine.m_histograms[0].m_settings.m_nActiveBins = 1024;
        // The engine's display records kept above the engine.
        CEngineDisplayObjects& objects = GetEngineDisplayObjects();
        objects.m_axisPresets[0].m_dYMin = -80.0;
        objects.m_axisPresets[13].m_bLogX = 1;
        objects.m_curveStyles[5].m_nWidth = 3;
        objects.m_channels.GetChannel(7).m_bActive = 1;
        objects.m_channels.GetChannel(7).m_dScaleDb = 6.0;
    }
    // The display records are one set for the whole process. Values left by Fill would reach the
    // next test's documents and their byte images.
    void TearDown() override { GetEngineDisplayObjects().InitDefaults(); }
};

TEST_F(SndDocTest, FileFramingMatchesHandWrittenBytes)
{
    CSoundIn engine;
    CSndDoc doc(engine);
    doc.m_mainWindowRect = {10, 20, 830, 620};
    const Bytes saved = DocBytes(doc);
    // Signature 121929, the rectangle, ten generator window records.
    const Bytes head = testsupport::FromHex("49DC0100 0A000000 14000000 3E030000 6C020000 0A000000");
    ASSERT_GE(saved.size(), head.size());
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 24), head);
    CWindow_settings window;
    // Ten such records of 84 bytes follow the 24-byte head, so the engine block starts at byte 24
    // + 840 = 864.
    const Bytes record = testsupport::StoreBytes(window);
    ASSERT_EQ(record.size(), CWindow_settings::kStoredBytes);
    Bytes expected = head;
    for (int i = 0; i < 10; ++i)
        expected.insert(expected.end(), record.begin(), record.end());
    const Bytes engineBlock = EngineBytes(engine);
    expected.insert(expected.end(), engineBlock.begin(), engineBlock.end());
    expected.insert(expected.end(), {0, 0, 0, 0});  // no measurement windows
    EXPECT_TRUE(saved == expected);
}

TEST_F(SndDocTest, WorkspaceSavesAndLoadsBackToEqualState)
{
    CSoundIn engine;
    CSndDoc doc(engine);
    Fill(doc, engine);
    const auto path = m_home.File("work.wst");
    ASSERT_TRUE(doc.SaveWorkspace(path)) << doc.m_strLastError;
    // Taken before the display records are reset below. Afterwards the same document would store
    // the defaults and no longer match the file.
    const Bytes first = DocBytes(doc);

    // The program's display records go back to their defaults: the file must bring them.
    GetEngineDisplayObjects().InitDefaults();
    CSoundIn engine2;
    CSndDoc loaded(engine2);
    ASSERT_TRUE(loaded.LoadWorkspace(path)) << loaded.m_strLastError;
    const CEngineDisplayObjects& objects = GetEngineDisplayObjects();
    EXPECT_EQ(objects.m_axisPresets[0].m_dYMin, -80.0);
    EXPECT_EQ(objects.m_axisPresets[13].m_bLogX, 1);
    EXPECT_EQ(objects.m_curveStyles[5].m_nWidth, 3);
    EXPECT_EQ(objects.m_channels.GetChannel(7).m_dScaleDb, 6.0);
    EXPECT_EQ(engine2.m_histograms[0].m_settings.m_nActiveBins, 1024);
    EXPECT_EQ(loaded.m_viewSettings[2]->m_strWindowTitle, "third");
    EXPECT_EQ(loaded.m_nLoadedWindowCount, 3);
    EXPECT_EQ(loaded.CountViewSettings(), 3);
    EXPECT_EQ(loaded.m_mainWindowRect, (WindowRect{10, 20, 830, 620}));
    EXPECT_EQ(engine2.m_nSampleRate, 48000);
    EXPECT_EQ(engine2.m_strRecorderFile, "session.wav");
    // The generators took their records once the whole file was read.
    for (int i = 0; i < CSoundIn::kStoredGenerators; ++i)
    {
        EXPECT_EQ(engine2.GetGenerator(i)->m_settings.m_level, 0.25) << i;
        EXPECT_EQ(engine2.GetGenerator(i)->m_settings.m_frequency, 500.0 + i) << i;
    }
    // Storing the loaded document again must give the first image, which covers the stored fields
    // that the checks above don't name. The next line shows that the file holds exactly this
    // image, with nothing added around it.
    EXPECT_TRUE(DocBytes(loaded) == first);
    EXPECT_TRUE(testsupport::ReadBytes(path) == AsText(first));
}

// A refused file changes neither the document nor the engine.
TEST_F(SndDocTest, RefusedFilesLeaveTheWorkspaceAsItWas)
{
    CSoundIn source;
    CSndDoc sourceDoc(source);
    Fill(sourceDoc, source);
    const Bytes good = DocBytes(sourceDoc);
    const std::size_t viewCountOffset = 24 + 10 * 84 + EngineBytes(source).size();

    struct Case
    {
        const char* name;
        std::size_t offset;
        std::int32_t value;
    };
    // Each value overwrites four bytes of a good image. Fill stored three windows, so a count of 4
    // asks for one record more than the file holds; 121928 misses the signature by one.
    const Case cases[] = {
        {"signature", 0, 121928},
        {"negative generator window count", 20, -1},
        {"window count above 256", viewCountOffset, 257},
        {"negative window count", viewCountOffset, -5},
        {"window count beyond the records", viewCountOffset, 4},
    };
    CSoundIn engine;
    CSndDoc doc(engine);
    doc.m_mainWindowRect = {1, 2, 3, 4};
    doc.m_viewSettings[0] = std::make_unique<CViewSettings>();
    const Bytes before = DocBytes(doc);
    for (const Case& c : cases)
    {
        Bytes bytes = good;
        std::memcpy(&bytes[c.offset], &c.value, 4);
        const auto path = m_home.File("bad.wst");
        testsupport::WriteBytes(path, AsText(bytes));
        EXPECT_FALSE(doc.LoadWorkspace(path)) << c.name;
        EXPECT_FALSE(doc.m_strLastError.empty());
        EXPECT_TRUE(DocBytes(doc) == before) << c.name;
        // The file holds 500.0 for this generator, so 1000.0 means that it has not taken its
        // record from the refused file.
        EXPECT_EQ(engine.GetGenerator(0)->m_settings.m_frequency, 1000.0) << c.name;
    }
    const auto path = m_home.File("foreign.wst");
    testsupport::WriteBytes(path, "not a workspace at all");
    EXPECT_FALSE(doc.LoadWorkspace(path));
    EXPECT_EQ(doc.m_strLastError, CSndDoc::kUnsupportedMessage);
}

// A workspace opened over a spectrum measured before shows a cleared display of its own: no row of
// the measured size passes for the workspace's (a 904 Hz peak at 1024 points would read 226 Hz at
// 4096), no run before it passes for its own at the same size, and the windows have rows of that
// size to draw the axes and markers on. A file refused after its engine block was read leaves the
// measured spectrum shown.
TEST_F(SndDocTest, AReopenedWorkspaceShowsAClearedDisplayOfItsOwnLayout)
{
    constexpr int kMeasuredFft = 1024;
    constexpr int kPeakBin = 21;
    struct Case
    {
        const char* name;
        int fftSize;
        int analyzerMode;
        int rowLength;
    };
    // The expected row length is half the FFT size in analyzer mode 0 and the whole size in scope
    // mode: 4096 gives 2048, but 1024 in scope mode gives 1024.
    const Case cases[] = {
        {"larger FFT", 4096, 0, 2048},
        {"smaller FFT", 256, 0, 128},
        {"same FFT in scope mode", kMeasuredFft, 1, kMeasuredFft},
        {"same FFT and mode", kMeasuredFft, 0, kMeasuredFft / 2},
    };
    // The engine's measurement at 1024 points: a peak in every row.
    const auto measure = [](CSoundIn& engine)
    {
        ASSERT_TRUE(engine.SetFftSize(kMeasuredFft));
        engine.SetAnalyzerMode(0);
        {
            // The lock covers the direct writes and ends with this block, before the display is
            // published. The rows lie one after another with 512 values each, so the peak of
            // channel 1 is at 512 + 21 = 533.
            std::lock_guard lock(engine.m_displayLock);
            std::fill(engine.m_spectrumDisplay.begin(), engine.m_spectrumDisplay.end(), 1e-9f);
            for (int c = 0; c < engine.m_nAnalysisChannels; ++c)
                engine.m_spectrumDisplay[static_cast<std::size_t>(c * kMeasuredFft / 2 + kPeakBin)] = 1e-3f;
        }
        testsupport::PublishDisplay(engine);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSoundIn source;
        CSndDoc sourceDoc(source);
        ASSERT_TRUE(source.SetFftSize(c.fftSize));
        source.SetAnalyzerMode(c.analyzerMode);
        const auto path = m_home.File("reopened.wst");
        ASSERT_TRUE(sourceDoc.SaveWorkspace(path)) << sourceDoc.m_strLastError;

        CSoundIn engine;
        CSndDoc doc(engine);
        measure(engine);
        ASSERT_TRUE(doc.LoadWorkspace(path)) << doc.m_strLastError;
        ASSERT_EQ(engine.m_nFftSize, c.fftSize);
        EXPECT_EQ(engine.m_nDisplayLength, c.rowLength);
        const std::shared_ptr<const DisplaySnapshot> shown = engine.GetDisplaySnapshot();
        EXPECT_EQ(shown->fftSize, c.fftSize);
        ASSERT_EQ(shown->rowLength, c.rowLength);
        ASSERT_EQ(shown->channels, engine.m_nAnalysisChannels);
        for (int channel = 0; channel < shown->channels; ++channel)
        {
            const float* row = shown->Row(channel);
            // Both the peak of 1e-3 and the floor of 1e-9 are nonzero, so a single value left from
            // the earlier measurement makes the count fall short.
            EXPECT_EQ(std::count(row, row + shown->rowLength, 0.0f), shown->rowLength)
                << "channel " << channel;
        }
    }

    // A window count beyond its records: the engine block was read and is taken back.
    CSoundIn source;
    CSndDoc sourceDoc(source);
    ASSERT_TRUE(source.SetFftSize(4096));
    Bytes bytes = DocBytes(sourceDoc);
    const std::size_t viewCountOffset = 24 + 10 * 84 + EngineBytes(source).size();
    const std::int32_t beyond = 4;
    std::memcpy(&bytes[viewCountOffset], &beyond, 4);
    const auto path = m_home.File("refused.wst");
    ASSERT_TRUE(testsupport::WriteBytes(path, AsText(bytes)));
    CSoundIn engine;
    CSndDoc doc(engine);
    measure(engine);
    EXPECT_FALSE(doc.LoadWorkspace(path));
    EXPECT_EQ(engine.m_nFftSize, kMeasuredFft);
    const std::shared_ptr<const DisplaySnapshot> shown = engine.GetDisplaySnapshot();
    EXPECT_EQ(shown->fftSize, kMeasuredFft);
    ASSERT_EQ(shown->rowLength, kMeasuredFft / 2);
    ASSERT_GE(shown->channels, 1);
    EXPECT_EQ(shown->Row(0)[kPeakBin], 1e-3f);
}

// A file with three generator windows restores those three and leaves the other seven; a count
// above ten reads ten records (the writer never stores more).
TEST_F(SndDocTest, GeneratorWindowRecordsFollowTheirCount)
{
    struct Case
    {
        std::int32_t count;
        int records;
        int loaded;
    };
    for (const Case c : {Case{3, 3, 3}, Case{12, 10, 10}, Case{0, 0, 0}})
    {
        CSoundIn engine;
        CSndDoc source(engine);
        for (auto& window : source.m_generatorWindows)
            window.m_rect = {5, 6, 7, 8};
        Bytes bytes = DocBytes(source);
        std::memcpy(&bytes[20], &c.count, 4);
        // Drops the surplus records so that the engine block follows the last one kept. A count of
        // 3 removes bytes 276 to 863, which is seven records; for 12 the range is empty and all
        // ten stay.
        bytes.erase(bytes.begin() + 24 + c.records * 84, bytes.begin() + 24 + 10 * 84);

        CSndDoc doc(engine);
        const auto path = m_home.File("generators.wst");
        testsupport::WriteBytes(path, AsText(bytes));
        ASSERT_TRUE(doc.LoadWorkspace(path)) << c.count << ": " << doc.m_strLastError;
        for (int i = 0; i < 10; ++i)
        {
            const CWindow_settings& window = doc.m_generatorWindows[static_cast<std::size_t>(i)];
            EXPECT_EQ(window.m_bLoaded, i < c.loaded ? 1 : 0) << c.count << " window " << i;
            EXPECT_EQ(window.m_rect == (WindowRect{5, 6, 7, 8}), i < c.loaded) << c.count;
        }
    }
}

TEST_F(SndDocTest, EveryTruncationAndByteFlipIsRefusedOrLoaded)
{
    CSoundIn source;
    CSndDoc sourceDoc(source);
    Fill(sourceDoc, source);
    const Bytes good = DocBytes(sourceDoc);
    CSoundIn engine;
    CSndDoc doc(engine);
    const Bytes before = DocBytes(doc);
    // Every shortened image must throw. The first and last 300 bytes are cut at each position, the
    // long stretch between them at every 97th.
    for (std::size_t length = 0; length < good.size();
         length += (length < 300 || length + 300 > good.size()) ? 1 : 97)
    {
        CArchive ar{std::span<const std::uint8_t>(good.data(), length)};
        EXPECT_THROW(doc.Serialize(ar), platform::ArchiveError) << length;
    }
    EXPECT_TRUE(DocBytes(doc) == before);
    for (std::size_t at = 0; at < good.size(); at += (at < 300 || at + 300 > good.size()) ? 1 : 89)
    {
        Bytes bytes = good;
        // XOR with 0xA5 changes four bits, so the byte differs whatever it was. A flip inside a
        // plain value may still load, so both outcomes pass; an exception of another type would
        // leave the loop and fail the test.
        bytes[at] ^= 0xA5;
        CArchive ar{std::span<const std::uint8_t>(bytes)};
        try
        {
            doc.Serialize(ar);
        }
        catch (const platform::ArchiveError&)
        {
        }
    }
}

// A save killed at any moment leaves either the old or the new workspace on disk.
TEST_F(SndDocTest, KilledSaveLeavesOldOrNewFile)
{
    const auto path = m_home.File("kill.wst");
    CSoundIn engine;
    CSndDoc doc(engine);
    ASSERT_TRUE(doc.SaveWorkspace(path));
    const std::string oldBytes = testsupport::ReadBytes(path);
    Fill(doc, engine);
    // Replaces Fill's three windows, so the new image holds 128 window records. It has to be taken
    // after this loop, since the child saves this state.
    for (int i = 0; i < 128; ++i)
        doc.m_viewSettings[static_cast<std::size_t>(i)] = std::make_unique<CViewSettings>();
    const Bytes newBytes = DocBytes(doc);
    for (int delay = 0; delay < 20; ++delay)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            doc.SaveWorkspace(path);
            // _exit skips destructors and exit handlers, so the child doesn't clean up the
            // temporary directory that the parent still uses.
            _exit(0);
        }
        usleep(static_cast<useconds_t>(delay * 700));
        kill(child, SIGKILL);
        int status = 0;
        // The child must be gone before the file is read. Until it is reaped here its process
        // number can't be used again, so the kill above hits no other process even when the save
        // had already finished.
        waitpid(child, &status, 0);
        const std::string now = testsupport::ReadBytes(path);
        EXPECT_TRUE(now == oldBytes || now == AsText(newBytes)) << "delay " << delay;
        // Start every round from the old file again.
        testsupport::WriteBytes(path, oldBytes);
    }
}

}  // namespace
