// The directivity diagram's frequency chosen as a person does it: Tessarin started on a desktop of
// its own, a directivity result of 44.1 kHz loaded through Plug-Ins > Polar / Directivity > Load,
// then Plot settings with a frequency typed into its field. A frequency the spectra do not hold
// (at or above half the sample rate) is refused with a message, the dialog comes back and the
// result keeps its frequency; a frequency within the spectra is taken and drawn.
#include "applications/PolarSweepResults.h"
#include "tests/app/DirectivityDesktopSteps.h"
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopSession;

constexpr const char* kPlotDialog = "Directivity plot settings";
constexpr double kSampleRate = 44100.0;
constexpr double kLoadedFrequency = 1000.0;

// Five angles from 0 to 40 degrees, one curve of 256 bins of an FFT of 512 (the bins reach
// 22 kHz), diagram frequency 1 kHz.
CPolar_sweep_results Result()
{
    CPolar_sweep_results results;
    PolarDuration(results.m_settings) = 300.0;
    PolarStepSize(results.m_settings) = 10.0;
    PolarStopAngle(results.m_settings) = 40.0;
    results.m_dFrequency = kLoadedFrequency;
    results.m_dSampleRate = kSampleRate;
    results.m_nChannels = 1;
    results.m_nFftLength = 512;
    results.m_nAngleCount = 5;
    results.m_nPoints = 256;
    results.AllocateData();
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 256; ++k)
            results.m_data[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] =
                -10.0f - static_cast<float>(i) - 0.1f * static_cast<float>(k);
    return results;
}

// The diagram frequency stored in a ".plr" file.
double StoredFrequency(const std::string& bytes)
{
    double frequency = -1.0;
    if (bytes.size() >= 96)
        std::memcpy(&frequency, bytes.data() + 88, sizeof frequency);
    return frequency;
}

class DirectivityPlotDesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    void ChoosePolarItem(const std::string& item) { testsupport::ChoosePolarItem(m_desktop, item); }
    void TypeIntoFileDialog(const std::string& typed)
    {
        testsupport::TypeIntoFileDialog(m_desktop, typed);
        ASSERT_TRUE(m_desktop.WaitWindowGone("Select a file"));
    }
    // The plot settings dialog with the frequency typed and "Enable polar plot" ticked, then OK.
    void AskForFrequency(const std::string& typed)
    {
        ChoosePolarItem("Plot settings");
        ASSERT_TRUE(m_desktop.WaitWindow(kPlotDialog, 20s).has_value());
        m_desktop.Settle(500ms);
        const auto field = testsupport::FieldBeside(m_desktop, "Frequency [Hz]", kPlotDialog);
        ASSERT_TRUE(field.has_value());
        m_desktop.Click(field->CenterX(), field->CenterY());
        m_desktop.Key("ctrl+a");
        m_desktop.Type(typed);
        ASSERT_TRUE(m_desktop.ClickControl("Enable polar plot", kPlotDialog));
        ASSERT_TRUE(m_desktop.ClickControl("OK", kPlotDialog));
    }
    // Saves the window's result under `file` and returns the file's diagram frequency.
    double SavedFrequency(const std::filesystem::path& file)
    {
        ChoosePolarItem("Save");
        TypeIntoFileDialog(m_home.Typed(file));
        double frequency = -1.0;
        DesktopSession::WaitUntil(
            [&]
            {
                frequency = StoredFrequency(testsupport::ReadBytes(file));
                return frequency >= 0.0;
            });
        return frequency;
    }
};

TEST_F(DirectivityPlotDesktopTest, AFrequencyAboveTheSpectraIsRefusedAndOneWithinIsDrawn)
{
    const std::filesystem::path loaded = m_home.File("measured.plr");
    ASSERT_TRUE(testsupport::WriteBytes(loaded, Result().FileBytes()));
    ASSERT_TRUE(Launch());
    ChoosePolarItem("Load");
    TypeIntoFileDialog(m_home.Typed(loaded));

    // Above, and exactly at, half the sample rate: told why, the dialog again, nothing taken.
    for (const char* typed : {"30000", "22050"})
    {
        SCOPED_TRACE(typed);
        AskForFrequency(typed);
        const auto told = testsupport::WaitText(
            m_desktop, "The frequency must be below 22050 Hz, half the sample rate of the directivity measurement.");
        ASSERT_TRUE(told.has_value()) << "no message for a frequency the spectra do not hold";
        EXPECT_TRUE(m_desktop.Screenshot(Picture("directivity-frequency-refused.png")));
        ASSERT_TRUE(m_desktop.ClickControl("OK", told->window));
        ASSERT_TRUE(m_desktop.WaitWindow(kPlotDialog, 20s).has_value()) << "the dialog did not come back";
        m_desktop.Settle(500ms);
        ASSERT_TRUE(m_desktop.ClickControl("Cancel", kPlotDialog));
        ASSERT_TRUE(m_desktop.WaitWindowGone(kPlotDialog));
        m_desktop.Settle(500ms);
        EXPECT_EQ(SavedFrequency(m_home.File(std::string("after-") + typed + ".plr")), kLoadedFrequency);
    }

    // Within the spectra: taken, the diagram drawn, no message.
    AskForFrequency("5000");
    ASSERT_TRUE(m_desktop.WaitWindowGone(kPlotDialog));
    m_desktop.Settle(2000ms);
    EXPECT_FALSE(m_desktop.WaitControl("OK", "Tessarin", 1500ms).has_value());
    EXPECT_TRUE(m_desktop.Screenshot(Picture("directivity-diagram-5khz.png")));
    EXPECT_EQ(SavedFrequency(m_home.File("after-5000.plr")), 5000.0);
    EXPECT_TRUE(m_desktop.Assertions().empty());
    EXPECT_TRUE(m_desktop.Running());
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

}  // namespace
