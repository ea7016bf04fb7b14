// A measurement window measuring live through the device under test: the generator's sine comes
// back on input 1 and, through a gain the test turns while the window measures, on input 2; the
// window's engine publishes the levels the device gives.
#include "tests/support/LiveMeasurementFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

class LiveMeasurementTest : public testsupport::LiveMeasurementFixture
{
protected:
    // The level difference in dB of input 2 against input 1 once it has settled near `expected`.
    double SettledDifference(double expected)
    {
        double difference = 0.0;
        PumpUntil(
            [&]
            {
                const double a = m_engine.GetPublishedBlockStatistics(0).meanSquare;
                const double b = m_engine.GetPublishedBlockStatistics(1).meanSquare;
                difference = a > 0.0 && b > 0.0 ? 10.0 * std::log10(b / a) : -999.0;
                return std::fabs(difference - expected) < 0.05;
            },
            5000);
        return difference;
    }
};

TEST_F(LiveMeasurementTest, TheWindowMeasuresTheGeneratorThroughTheDevice)
{
    auto angle = std::make_shared<testsupport::ChangeableGain>();
    angle->SetDb(-6.0);
    m_dut->SetInput(1, testsupport::FromInput(0), testsupport::GainStage(angle));
    CSndView* view = StartLiveWindow();
    ASSERT_NE(view, nullptr);
    PlaySine(1000.0, 0.5);

    // The sine at its level with the fresh matrix's -3 dB switch: mean square A^2 / 2.
    ASSERT_TRUE(PumpUntil([&] { return m_engine.GetPublishedBlockStatistics(0).meanSquare > 1e-3; }, 5000));
    const double amplitude = 0.5 * std::pow(10.0, -3.0 / 20.0);
    EXPECT_NEAR(10.0 * std::log10(m_engine.GetPublishedBlockStatistics(0).meanSquare),
                20.0 * std::log10(amplitude / std::sqrt(2.0)), 0.1);
    EXPECT_NEAR(SettledDifference(-6.0), -6.0, 0.05);
    // The turntable turns while the window measures.
    angle->SetDb(-20.0);
    EXPECT_NEAR(SettledDifference(-20.0), -20.0, 0.05);
    EXPECT_GT(m_input->DeliveredFrames(), 0);
}

}  // namespace
