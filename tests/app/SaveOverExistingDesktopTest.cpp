// Saving under the name of a file that exists, as a person does it: Tessarin started on a desktop of
// its own, a directivity result loaded through Plug-Ins > Polar / Directivity > Load, then "Save"
// with the name of another result file typed into the file dialog. The dialog asks before it
// replaces that file; Cancel keeps the file byte for byte, also for a bare name that the default
// extension turns into its name, and only "Replace" writes over it.
#include "applications/PolarSweepResults.h"
#include "tests/app/DirectivityDesktopSteps.h"
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopSession;

// A directivity result of `angles` angles from 0 degrees in steps of 10, one curve of 256 bins that
// falls with the angle.
CPolar_sweep_results Result(int angles)
{
    CPolar_sweep_results results;
    PolarDuration(results.m_settings) = 300.0;
    PolarStepSize(results.m_settings) = 10.0;
    PolarStopAngle(results.m_settings) = 10.0 * (angles - 1);
    results.m_dSampleRate = 44100.0;
    results.m_nChannels = 1;
    results.m_nFftLength = 512;
    results.m_nAngleCount = angles;
    results.m_nPoints = 256;
    results.AllocateData();
    for (int i = 0; i < angles; ++i)
        for (int k = 0; k < 256; ++k)
            results.m_data[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] =
                -20.0f - static_cast<float>(i);
    return results;
}

class SaveOverExistingDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    void ChoosePolarItem(const std::string& item) { testsupport::ChoosePolarItem(m_desktop, item); }
    void TypeIntoFileDialog(const std::string& typed) { testsupport::TypeIntoFileDialog(m_desktop, typed); }
};

TEST_F(SaveOverExistingDesktopTest, SavingADirectivityResultOverAnExistingFileAsksFirst)
{
    const std::filesystem::path loaded = m_home.File("measured.plr");
    const std::filesystem::path existing = m_home.File("polar1.plr");
    const std::string measured = Result(5).FileBytes();
    const std::string earlier = Result(10).FileBytes();
    ASSERT_TRUE(testsupport::WriteBytes(loaded, measured));
    ASSERT_TRUE(testsupport::WriteBytes(existing, earlier));

    ASSERT_TRUE(Launch());
    ChoosePolarItem("Load");
    TypeIntoFileDialog(m_home.Typed(loaded));
    ASSERT_TRUE(m_desktop.WaitWindowGone("Select a file"));
    m_desktop.Settle(500ms);

    // The existing file's full name: the file dialog asks; Cancel goes back to it, Escape ends it.
    ChoosePolarItem("Save");
    TypeIntoFileDialog(m_home.Typed(existing));
    ASSERT_TRUE(m_desktop.WaitControl("Replace").has_value()) << "no question before the file is replaced\n"
                                                              << m_desktop.ProgramOutput();
    EXPECT_TRUE(m_desktop.Screenshot(Picture("save-over-existing-question.png")));
    m_desktop.Key("Escape");
    m_desktop.Settle(500ms);
    const auto chooser = m_desktop.WaitWindow("Select a file");
    ASSERT_TRUE(chooser.has_value());
    ASSERT_TRUE(m_desktop.CloseByEscape(*chooser));
    m_desktop.Settle(1000ms);
    EXPECT_EQ(testsupport::ReadBytes(existing), earlier) << "Cancel changed the file";

    // The bare name means the same file once the extension is added: asked about as well.
    ChoosePolarItem("Save");
    TypeIntoFileDialog(m_home.Typed(existing.parent_path() / "polar1"));
    ASSERT_TRUE(
        m_desktop.WaitControl("A file named \"polar1.plr\" already exists. Do you want to replace it?")
            .has_value())
        << m_desktop.ProgramOutput();
    ASSERT_TRUE(m_desktop.ClickControl("Cancel"));
    m_desktop.Settle(1000ms);
    EXPECT_EQ(testsupport::ReadBytes(existing), earlier) << "Cancel changed the file";
    EXPECT_FALSE(std::filesystem::exists(existing.parent_path() / "polar1"));

    // "Replace" writes the loaded result over it.
    ChoosePolarItem("Save");
    TypeIntoFileDialog(m_home.Typed(existing));
    const auto replace = m_desktop.WaitControl("Replace");
    ASSERT_TRUE(replace.has_value());
    m_desktop.Click(replace->CenterX(), replace->CenterY());
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return testsupport::ReadBytes(existing) == measured; }))
        << testsupport::ReadBytes(existing).size() << " bytes";
    EXPECT_TRUE(m_desktop.Running());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

// File > Export data with the name of an existing file typed into the dialog's own field (no file
// dialog asks then): the export asks before it replaces the file; Cancel keeps it byte for byte and
// the export dialog open, "Replace" writes the spectrum over it.
TEST_F(SaveOverExistingDesktopTest, ExportingUnderTheTypedNameOfAnExistingFileAsksFirst)
{
    const std::filesystem::path existing = m_home.File("notes.txt");
    const std::string earlier = "measured on Monday, keep this\n";
    ASSERT_TRUE(testsupport::WriteBytes(existing, earlier));
    ASSERT_TRUE(Launch());

    const auto typeAndConfirm = [&]
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"File", "Export data..."}, "Halvek - "));
        ASSERT_TRUE(m_desktop.WaitWindow("Export measurement data").has_value());
        m_desktop.Settle(500ms);
        // The file name field has the focus with its text selected.
        m_desktop.Key("ctrl+a");
        m_desktop.Type(existing.string());
        ASSERT_TRUE(m_desktop.ClickControl("OK", "Export measurement data"));
    };
    const std::string question = "A file named \"notes.txt\" already exists. Do you want to replace it?";
    typeAndConfirm();
    const auto asked = m_desktop.WaitControl(question);
    ASSERT_TRUE(asked.has_value()) << "no question before the file is replaced\n"
                                   << m_desktop.ProgramOutput();
    EXPECT_TRUE(m_desktop.Screenshot(Picture("export-over-existing-question.png")));
    ASSERT_TRUE(m_desktop.ClickControl("Cancel", asked->window));
    m_desktop.Settle(1000ms);
    EXPECT_EQ(testsupport::ReadBytes(existing), earlier) << "Cancel changed the file";
    ASSERT_TRUE(m_desktop.WaitWindow("Export measurement data").has_value()) << "Cancel ended the export";
    ASSERT_TRUE(m_desktop.ClickControl("Cancel", "Export measurement data"));
    ASSERT_TRUE(m_desktop.WaitWindowGone("Export measurement data"));
    m_desktop.Settle(500ms);
    EXPECT_EQ(testsupport::ReadBytes(existing), earlier) << "Cancel changed the file";

    typeAndConfirm();
    const auto replace = m_desktop.WaitControl("Replace");
    ASSERT_TRUE(replace.has_value()) << m_desktop.ProgramOutput();
    m_desktop.Click(replace->CenterX(), replace->CenterY());
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return testsupport::ReadBytes(existing) != earlier; }));
    m_desktop.Settle(500ms);
    // The spectrum's points, one "frequency level" line each, from 0 Hz upwards; a line of no power
    // reads "--" for its level.
    const std::string text = testsupport::ReadBytes(existing);
    double frequency = -1.0;
    char level[32] = {};
    ASSERT_EQ(std::sscanf(text.c_str(), "%lf %31s", &frequency, level), 2) << text.substr(0, 200);
    EXPECT_EQ(frequency, 0.0);
    double value = 0.0;
    EXPECT_TRUE(std::string(level) == "--" || std::sscanf(level, "%lf", &value) == 1) << text.substr(0, 200);
    EXPECT_EQ(std::string(level).find("inf"), std::string::npos) << text.substr(0, 200);
    EXPECT_TRUE(m_desktop.Running());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

}  // namespace
