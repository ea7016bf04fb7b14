// Result files and recordings on a disk that fills up, as a person meets it: Tessarin started on a
// desktop of its own with a 1 kHz sine at half of full scale on its capture device, a file size
// limit on the program standing for the full disk. An earlier file of the same name keeps every
// byte, the box names the file and why, and what was recorded before the disk filled stays a WAVE
// file whose sizes count what it holds.
#include "tests/app/DirectivityDesktopSteps.h"
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopControl;
using testsupport::DesktopSession;
using testsupport::DesktopWindow;
using testsupport::kSweepMenu;

constexpr const char* kMainTitle = "Halvek";
// What the file size limit makes the system say; a full disk says "No space left on device".
const std::string kFullReason = std::strerror(EFBIG);

std::uint32_t Le32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

std::uint16_t Le16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(Le32(bytes.substr(at, 2) + std::string(2, '\0'), 0));
}

// The program's message boxes carry its name or its caption.
bool IsBoxTitle(const std::string& title)
{
    return title == "Tessarin" || title == kMainTitle;
}

class FullDiskDesktopTest : public testsupport::SineDesktopFixture
{
protected:
    bool TypeBeside(const std::string& label, const std::string& title, const std::string& text)
    {
        return testsupport::TypeBeside(m_desktop, label, title, text);
    }
    // Started so that a file growing past its limit fails to grow instead of ending the program.
    bool LaunchForAFullDisk()
    {
        const testsupport::FileSizeLimit unlimited(RLIM_INFINITY);
        return Launch().has_value();
    }
    // Waits for a message box of the program (found by its title: while the disk is full the
    // program's list of controls cannot be written).
    bool WaitBox()
    {
        return m_desktop
            .WaitWindowWhere(
                [](const DesktopWindow& w) { return IsBoxTitle(w.title) && w.transientFor != 0; }, 60s)
            .has_value();
    }
    // The texts of the boxes shown now, each closed with OK.
    std::vector<std::string> TakeBoxes()
    {
        std::vector<std::string> texts;
        // A box shown while the disk was full is not in the program's list of controls yet: brought
        // to the front once more, it is listed.
        if (const auto box = m_desktop.WaitWindowWhere(
                [](const DesktopWindow& w) { return IsBoxTitle(w.title) && w.transientFor != 0; }, 1s))
        {
            m_desktop.Activate(box->id);
            m_desktop.WaitControl("OK", box->title, 5s);
        }
        for (int i = 0; i < 8; ++i)
        {
            std::optional<DesktopControl> text;
            for (const DesktopControl& control : m_desktop.Controls())
                if (IsBoxTitle(control.window) && control.name.size() > 20)
                    text = control;
            if (!text)
                break;
            texts.push_back(text->name);
            if (!m_desktop.ClickControl("OK", text->window))
                break;
            m_desktop.Settle(700ms);
        }
        return texts;
    }
};

// Plug-Ins > Tracking/sweep measurements > Frequency sweep, its log named after an earlier log, on
// a disk that takes 300 bytes: the box names the log and why, and the earlier log keeps every byte,
// with nothing appended to it and nothing left beside it. Before, the log was emptied first and then
// held what the disk took of the new one, followed by the calibration's lines.
TEST_F(FullDiskDesktopTest, ASweepLogThatDoesNotFitOnTheDiskKeepsTheEarlierLog)
{
    const std::filesystem::path folder = m_home.File("logs");
    std::filesystem::create_directories(folder);
    const std::filesystem::path log = folder / "sweep.log";
    std::string earlier = "Frequency sweep \nMonday, earlier run\n\ntrack_frequency\tRMS[dB]\n";
    // Built piece by piece: GCC 12 warns falsely on a chain of string additions here.
    for (int i = 0; i < 4; ++i)
    {
        earlier += std::to_string(1000 * (i + 1));
        earlier += ".000000\t-9.031000\n";
    }
    ASSERT_TRUE(testsupport::WriteBytes(log, earlier));
    ASSERT_TRUE(LaunchForAFullDisk());
    ASSERT_TRUE(m_desktop.ClickControl("Start", kMainTitle));
    m_desktop.Settle(1000ms);
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", kSweepMenu, "Frequency sweep"}, kMainTitle));
    const char* dialog = "Frequency sweep";
    ASSERT_TRUE(m_desktop.WaitWindow(dialog, 20s).has_value());
    m_desktop.Settle(500ms);
    ASSERT_TRUE(TypeBeside("Start Frequency", dialog, "1000"));
    ASSERT_TRUE(TypeBeside("Stop Frequency", dialog, "3000"));
    ASSERT_TRUE(TypeBeside("steps", dialog, "3"));
    ASSERT_TRUE(TypeBeside("duration per step", dialog, "700"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", dialog));
    testsupport::TypeIntoFileDialog(m_desktop, m_home.Typed(log));
    const auto replace = m_desktop.WaitControl("Yes", "Tessarin");
    ASSERT_TRUE(replace) << "no question before the log is replaced";
    {
        const testsupport::ProgramFileSizeLimit full(m_desktop.Pid(), 300);
        ASSERT_TRUE(full.Active());
        m_desktop.Click(replace->CenterX(), replace->CenterY());
        ASSERT_TRUE(m_desktop.WaitWindowGone("Tessarin"));
        ASSERT_TRUE(WaitBox()) << "the failed log is not told\n" << m_desktop.ProgramOutput();
        m_desktop.Settle(1500ms);
    }
    const std::vector<std::string> boxes = TakeBoxes();
    ASSERT_FALSE(boxes.empty()) << m_desktop.ProgramOutput();
    EXPECT_EQ(boxes[0], "Can't open file for writing:'" + log.string() + "' (" + kFullReason +
                            "). A file of this name that was there before is kept as it was.");
    const std::string kept = testsupport::ReadBytes(log);
    EXPECT_TRUE(kept == earlier) << "the earlier log holds " << kept.size() << " bytes, not "
                                 << earlier.size() << " as before:\n"
                                 << kept;
    // No temporary file is left beside the log (the small archive of the run may fit).
    for (const std::string& name : testsupport::FileNamesIn(folder))
        EXPECT_TRUE(name == "sweep.log" || name == "sweep.log.mta") << name;

    // With room the same sweep writes its log whole, the calibration's lines after the table.
    ASSERT_TRUE(m_desktop.ChooseMenu({"Plug-Ins", kSweepMenu, "Frequency sweep"}, kMainTitle));
    ASSERT_TRUE(m_desktop.WaitWindow(dialog, 20s).has_value());
    m_desktop.Settle(500ms);
    ASSERT_TRUE(m_desktop.ClickControl("OK", dialog));
    testsupport::TypeIntoFileDialog(m_desktop, m_home.Typed(log));
    ASSERT_TRUE(m_desktop.ClickControl("Yes", "Tessarin"));
    std::string written;
    ASSERT_TRUE(DesktopSession::WaitUntil(
        [&]
        {
            written = testsupport::ReadBytes(log);
            return written.find("Results after calibration and smoothing") != std::string::npos;
        },
        60s))
        << written;
    EXPECT_EQ(written.rfind("Frequency sweep \n", 0), 0u) << written;
    // The steps of the logarithmic sweep from 1 to 3 kHz.
    EXPECT_NE(written.find("\n1732.050808\t"), std::string::npos) << written;
    EXPECT_NE(written.find("\n3000.000000\t"), std::string::npos) << written;
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

// File > Audio recorder on a disk that fills up while it records: the recording stops, the box says
// so and names the file, and the file holds what the disk took as a WAVE file whose RIFF and data
// sizes count exactly the whole frames it holds: the sine at its level.
TEST_F(FullDiskDesktopTest, ARecordingOnADiskThatFillsUpKeepsWhatWasRecorded)
{
    const std::filesystem::path folder = m_home.File("takes");
    std::filesystem::create_directories(folder);
    const std::filesystem::path take = folder / "take.wav";
    constexpr rlim_t kRoom = 300001;  // about a second of the sine; no frame ends exactly there
    ASSERT_TRUE(LaunchForAFullDisk());
    ASSERT_TRUE(m_desktop.ClickControl("Start", kMainTitle));
    m_desktop.Settle(1000ms);
    {
        const testsupport::ProgramFileSizeLimit full(m_desktop.Pid(), kRoom);
        ASSERT_TRUE(full.Active());
        ASSERT_TRUE(m_desktop.ChooseMenu({"File", "Audio recorder..."}, kMainTitle));
        ASSERT_TRUE(m_desktop.WaitWindow("Audio recorder").has_value());
        m_desktop.Settle(500ms);
        m_desktop.Key("ctrl+a");
        m_desktop.Type(m_home.Typed(take));
        m_desktop.Key("Return");
        ASSERT_TRUE(WaitBox()) << "the stopped recording is not told\n" << m_desktop.ProgramOutput();
        m_desktop.Settle(1000ms);
    }
    const std::vector<std::string> boxes = TakeBoxes();
    ASSERT_FALSE(boxes.empty()) << m_desktop.ProgramOutput();
    EXPECT_NE(boxes[0].find("The recording stopped"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(take.string()), std::string::npos) << boxes[0];

    const std::string bytes = testsupport::ReadBytes(take);
    ASSERT_GT(bytes.size(), 46u + 44100u) << "the file keeps less than what a second of recording took";
    ASSERT_EQ(bytes.substr(0, 4), "RIFF");
    ASSERT_EQ(bytes.substr(8, 4), "WAVE");
    ASSERT_EQ(bytes.substr(38, 4), "data");
    const unsigned channels = Le16(bytes, 22);
    const unsigned bits = Le16(bytes, 34);
    const unsigned frameBytes = Le16(bytes, 32);
    ASSERT_EQ(bits, 16u);
    ASSERT_EQ(frameBytes, channels * 2u);
    const std::uint32_t dataBytes = Le32(bytes, 42);
    EXPECT_EQ(dataBytes % frameBytes, 0u) << "whole frames only";
    EXPECT_LE(46u + dataBytes, bytes.size());
    EXPECT_GT(dataBytes, 44100u) << "the data size does not count what the file holds";
    // The file ends with the data, or with the recorder's own chunks after it.
    const std::uint32_t riff = Le32(bytes, 4);
    EXPECT_EQ(riff + 8u, bytes.size());
    // The first channel is the sine at half of full scale: its RMS and its zero crossings.
    const std::size_t frames = std::min<std::size_t>(dataBytes, bytes.size() - 46u) / frameBytes;
    double power = 0.0;
    int crossings = 0;
    int previous = 0;
    for (std::size_t f = 0; f < frames; ++f)
    {
        const auto value = static_cast<std::int16_t>(Le16(bytes, 46u + f * frameBytes));
        power += static_cast<double>(value) * value;
        if (f > 0 && (previous < 0) != (value < 0))
            ++crossings;
        previous = value;
    }
    const double rms = std::sqrt(power / static_cast<double>(frames)) / 32768.0;
    EXPECT_NEAR(20.0 * std::log10(rms), 20.0 * std::log10(0.5 / std::sqrt(2.0)), 0.2);
    const double seconds = static_cast<double>(frames) / Le32(bytes, 24);
    EXPECT_NEAR(crossings / 2.0 / seconds, kSineHz, 5.0);
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

}  // namespace
