// The quick calibration as a person uses it: Tessarin measuring a 1 kHz sine at half of full scale
// from ALSA's file device on a desktop of its own, calibrated through Wizards > Quick calibration,
// the plot's level range read on the "Zoom" page of its "Display properties" and its picture saved.
#include "tests/app/TessarinDesktopFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopSession;

constexpr const char* kReadout = "Measurement V:1 Ch#1";
constexpr const char* kProperties = "Display properties";

class QuickCalibrationDesktopTest : public testsupport::SineDesktopFixture
{
protected:
    // The readout's peak level as a number; NaN while it shows none.
    double PeakLevel()
    {
        double level = NAN;
        return std::sscanf(ReadoutValue(kReadout, "Peak", "Value").c_str(), "%lf", &level) == 1 ? level : NAN;
    }
    bool WaitPeakLevel(double level)
    {
        return DesktopSession::WaitUntil([&] { return std::fabs(PeakLevel() - level) < 0.05; });
    }
    // The number in the edit beside the label of the open "Display properties", read as a person
    // copies it.
    double FieldNumber(const std::string& label)
    {
        const auto field = testsupport::FieldBeside(m_desktop, label, kProperties);
        if (!field)
            return NAN;
        m_desktop.Click(field->CenterX(), field->CenterY());
        m_desktop.Key("ctrl+a");
        m_desktop.Key("ctrl+c");
        return std::strtod(m_desktop.ClipboardText().c_str(), nullptr);
    }
};

// Calibrated on a hot calibrator's tone (94 dB at -9.03 dB of full scale), the plot shows the tone:
// the window layout that follows the calibration once set the plot's top 20 dB below full scale,
// 88.03 dB, and the 94 dB tone stood above the plot, no curve to see.
TEST_F(QuickCalibrationDesktopTest, TheCalibratorsToneShowsInThePlotAfterTheCalibration)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(m_desktop.ClickControl("Start", "Halvek"));
    ASSERT_TRUE(WaitPeakLevel(-9.03)) << ReadoutValue(kReadout, "Peak", "Value");

    ASSERT_NO_FATAL_FAILURE(QuickCalibration("94"));
    ASSERT_TRUE(WaitPeakLevel(94.0)) << ReadoutValue(kReadout, "Peak", "Value");
    // The window layout that the calibration posts ran before the readout took the new units.
    ASSERT_NO_FATAL_FAILURE(CloseWindowsOverThePlot());
    m_desktop.Settle(500ms);
    EXPECT_TRUE(m_desktop.Screenshot(Picture("quick-calibration-hot-tone.png")));

    const auto plot = testsupport::WaitPlot(m_desktop);
    ASSERT_TRUE(plot);
    m_desktop.DoubleClick(plot->x + 20, plot->CenterY());
    ASSERT_TRUE(m_desktop.WaitFocusedWindow(kProperties));
    ASSERT_TRUE(m_desktop.ClickControl("Zoom", kProperties));
    m_desktop.Settle(500ms);
    const double top = FieldNumber("y max");
    const double bottom = FieldNumber("y min");
    ASSERT_TRUE(m_desktop.ClickControl("Cancel", kProperties));
    ASSERT_TRUE(m_desktop.WaitWindowGone(kProperties));

    // The tone and room above it for its peak; the range below it as the layout has it.
    EXPECT_GE(top, 94.0 + 10.0) << "the plot ends at " << top << " dB";
    EXPECT_LT(bottom, 94.0 - 30.0) << "the plot begins at " << bottom << " dB";
    EXPECT_TRUE(m_desktop.TakeAssertions().empty());
}

}  // namespace
