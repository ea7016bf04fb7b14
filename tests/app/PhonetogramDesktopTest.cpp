// The phonetogram as a person meets it on a desktop of the test's own: Plug-Ins > Phontetogram >
// Einstellungen... with values typed into the dialog's fields and OK clicked; a phonetogram file
// loaded, its last tone deleted and the result saved.
#include "tests/app/DirectivityDesktopSteps.h"
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;

constexpr const char* kDialog = "Phonetogram";

// A point or a tone of a phonetogram file: pitch (Hz), level (linear), time (s) and, for a tone, its
// duration (s; -1 for a point).
struct PtgRecord
{
    float pitch = 0.0f;
    float level = 0.0f;
    float time = 0.0f;
    float duration = -1.0f;
};

struct PtgFile
{
    int bins = 0;
    double rate = 0.0;
    std::vector<PtgRecord> points;
    std::vector<PtgRecord> tones;
};

template <typename T>
void Put(std::string& bytes, T value)
{
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes.append(raw, sizeof value);
}

template <typename T>
T Get(const std::string& bytes, std::size_t& at)
{
    T value{};
    if (at + sizeof value <= bytes.size())
        std::memcpy(&value, bytes.data() + at, sizeof value);
    at += sizeof value;
    return value;
}

// The file as the phonetogram writes it: a header block of 1024 bytes after its length, then the
// points and the tones, each record its field count 6 and six 4-byte fields.
std::string PtgBytes(const PtgFile& file)
{
    std::string bytes;
    for (const std::int32_t word :
         {std::int32_t{1024}, std::int32_t{0}, static_cast<std::int32_t>(file.points.size()),
          static_cast<std::int32_t>(file.tones.size()), static_cast<std::int32_t>(file.bins)})
        Put(bytes, word);
    Put(bytes, file.rate);
    bytes.resize(1028, '\0');
    std::int32_t tag = 1;
    for (const std::vector<PtgRecord>* records : {&file.points, &file.tones})
    {
        Put(bytes, static_cast<std::int32_t>(records->size() * 28 + 4));
        Put(bytes, tag++);
        for (const PtgRecord& record : *records)
        {
            Put(bytes, std::int32_t{6});
            Put(bytes, record.pitch);
            Put(bytes, record.level);
            Put(bytes, std::int32_t{0});
            Put(bytes, std::int32_t{0});
            Put(bytes, record.time);
            Put(bytes, record.duration);
        }
    }
    return bytes;
}

PtgFile ReadPtg(const std::string& bytes)
{
    PtgFile file;
    std::size_t at = 8;
    const auto points = Get<std::int32_t>(bytes, at);
    const auto tones = Get<std::int32_t>(bytes, at);
    file.bins = Get<std::int32_t>(bytes, at);
    file.rate = Get<double>(bytes, at);
    at = 1028;
    for (auto [count, records] : {std::pair{points, &file.points}, std::pair{tones, &file.tones}})
    {
        at += 8;
        for (std::int32_t i = 0; i < count && at < bytes.size(); ++i)
        {
            at += 4;
            PtgRecord record;
            record.pitch = Get<float>(bytes, at);
            record.level = Get<float>(bytes, at);
            at += 8;
            record.time = Get<float>(bytes, at);
            record.duration = Get<float>(bytes, at);
            records->push_back(record);
        }
    }
    return file;
}

class PhonetogramDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    void Type(const std::string& label, const std::string& text)
    {
        const auto field = testsupport::FieldBeside(m_desktop, label, kDialog);
        ASSERT_TRUE(field.has_value()) << "no field beside " << label;
        m_desktop.Click(field->CenterX(), field->CenterY());
        m_desktop.Key("ctrl+a");
        m_desktop.Type(text);
        m_desktop.Settle(200ms);
    }
    void ChoosePhonetogram(const std::string& item)
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Phontetogram", item}, "Halvek - "));
    }
    // Load... or Save... with the file's path typed into the file dialog.
    void ChoosePhonetogramFile(const std::string& item, const std::filesystem::path& file)
    {
        ASSERT_NO_FATAL_FAILURE(ChoosePhonetogram(item));
        ASSERT_NO_FATAL_FAILURE(testsupport::TypeIntoFileDialog(m_desktop, m_home.Typed(file)));
        ASSERT_TRUE(m_desktop.WaitWindowGone("Select a file"));
    }
    void OpenSettings()
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", "Phontetogram", "Einstellungen..."}, "Halvek"));
        ASSERT_TRUE(m_desktop.WaitFocusedWindow(kDialog).has_value());
        m_desktop.Settle(300ms);
    }
};

// A lower frequency at or above the upper search frequency, or at or above the filter's upper
// frequency, leaves no band to find a pitch in, and one below the lowest pitch an analysed block can
// hold skips every block: OK says which and the dialog stays open.
TEST_F(PhonetogramDesktopTest, ALowerFrequencyAboveTheSearchOrFilterBandIsRefusedAndTheDialogStays)
{
    ASSERT_TRUE(Launch().has_value());
    struct Case
    {
        const char* field;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"Lower frequency [Hz] (20Hz-80Hz)", "700", "Lower frequency must be below Upper search frequency."},
        {"Upper search frequency [Hz] (400Hz-1000Hz)", "60",
         "Lower frequency must be below Upper search frequency."},
        {"Upper filter frequency [Hz] (1000Hz-6000Hz)", "50",
         "Lower frequency must be below Upper filter frequency."},
        // Blocks of 4096 samples at 44.1 kHz hold no pitch below 2 x 44100 / 4096 = 21.53 Hz.
        {"Lower frequency [Hz] (20Hz-80Hz)", "20",
         "Lower frequency must be at least 21.6 Hz at a sample rate of 44100 Hz: the analysis finds no lower "
         "pitch."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        ASSERT_NO_FATAL_FAILURE(OpenSettings());
        ASSERT_NO_FATAL_FAILURE(Type(c.field, c.value));
        ASSERT_TRUE(m_desktop.ClickControl("OK", kDialog));
        const auto message = testsupport::WaitText(m_desktop, c.message);
        ASSERT_TRUE(message.has_value()) << "OK took a band without room for a pitch, without a word";
        ASSERT_TRUE(m_desktop.ClickControl("OK", message->window));
        m_desktop.Settle(500ms);
        EXPECT_TRUE(m_desktop.WaitWindow(kDialog, 2s).has_value()) << "the dialog closed on a refused value";
        ASSERT_TRUE(m_desktop.ClickControl("Cancel", kDialog));
        ASSERT_TRUE(m_desktop.WaitWindowGone(kDialog));
    }
    // The values shown at the start are still taken as they are.
    ASSERT_NO_FATAL_FAILURE(OpenSettings());
    ASSERT_TRUE(m_desktop.ClickControl("OK", kDialog));
    EXPECT_TRUE(m_desktop.WaitWindowGone(kDialog)) << "the unchanged settings were refused";
    EXPECT_TRUE(m_desktop.Running());
}

// A steady 220 Hz note of points 0.125 s apart (blocks of 2 x 1024 samples at 16384 Hz) holds three
// tones, closed at its points 10, 19 and 28 (each more than 1 s after its start), every one starting
// on the point the tone before ends on. "Letzten Ton löschen" removes the third: its points 20 .. 28
// go, the two tones before stay as they were, in the single-tone display and in the saved file. It
// took the point 19 as well, which left the second tone 1.0 s long, no tone at all: one click
// deleted two tones.
TEST_F(PhonetogramDesktopTest, DeletingTheLastToneKeepsTheTonesBefore)
{
    PtgFile note;
    note.bins = 1024;
    note.rate = 16384.0;
    note.points = {{40.0f, 1e-8f, 0.0f}, {2000.0f, 1e-8f, 0.0f}};
    for (int k = 1; k <= 30; ++k)
        note.points.push_back({220.0f, 0.01f * static_cast<float>(k), 0.125f * static_cast<float>(k)});
    const std::filesystem::path loaded = m_home.File("note.ptg");
    const std::filesystem::path saved = m_home.File("deleted.ptg");
    ASSERT_TRUE(testsupport::WriteBytes(loaded, PtgBytes(note)));

    ASSERT_TRUE(Launch().has_value());
    ASSERT_NO_FATAL_FAILURE(ChoosePhonetogramFile("Load...", loaded));
    ASSERT_NO_FATAL_FAILURE(ChoosePhonetogram("Einzeltöne"));
    ASSERT_NO_FATAL_FAILURE(ChoosePhonetogram("Letzten Ton löschen"));
    ASSERT_NO_FATAL_FAILURE(ChoosePhonetogramFile("Save...", saved));
    ASSERT_TRUE(testsupport::DesktopSession::WaitUntil([&] { return std::filesystem::exists(saved); }));
    EXPECT_TRUE(m_desktop.Screenshot(Picture("phonetogram-last-tone-deleted.png")));

    const PtgFile result = ReadPtg(testsupport::ReadBytes(saved));
    ASSERT_EQ(result.points.size(), note.points.size());
    for (int k = 1; k <= 30; ++k)
    {
        const bool deleted = k >= 20 && k <= 28;
        EXPECT_EQ(result.points[static_cast<std::size_t>(1 + k)].pitch, deleted ? -220.0f : 220.0f)
            << "point " << k;
    }
    // Each tone carries the means of the note from its start: levels 0.01 .. 0.10, then .. 0.19.
    ASSERT_EQ(result.tones.size(), 2u);
    EXPECT_NEAR(result.tones[0].time, 0.125, 1e-6);
    EXPECT_NEAR(result.tones[0].duration, 1.125, 1e-6);
    EXPECT_NEAR(result.tones[0].level, 0.055, 1e-6);
    EXPECT_NEAR(result.tones[1].time, 1.25, 1e-6);
    EXPECT_NEAR(result.tones[1].duration, 1.125, 1e-6);
    EXPECT_NEAR(result.tones[1].level, 0.10, 1e-6);
    EXPECT_NEAR(result.tones[1].pitch, 220.0, 1e-3);
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

}  // namespace
