#include "engine/Turntable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/support/FakeIoPort.h"

namespace
{

// A stepper on an in-memory port whose waits are recorded instead of slept; a wait can raise the
// abort flag after a given number of polls.
class StepperFixture : public ::testing::Test
{
protected:
    StepperFixture()
    {
        m_stepper.m_sleep = [this](int ms)
        {
            m_sleeps.push_back(ms);
            if (ms == m_stepper.m_nPollDelayMs && ++m_polls == m_abortAfterPolls)
                m_stepper.m_bAbort = 1;
        };
    }

    void PlaceAt(double degrees)
    {
        m_stepper.m_settings.m_dPosition = degrees;
        m_port.m_nPositionSteps = static_cast<int>(degrees / 2.5);
    }

    int CountSleeps(int ms) const
    {
        return static_cast<int>(std::count(m_sleeps.begin(), m_sleeps.end(), ms));
    }

    CFakeIoPort m_port;
    CTurntableStepper m_stepper{m_port};
    std::vector<int> m_sleeps;
    int m_polls = 0;
    int m_abortAfterPolls = -1;
};

struct MoveCase
{
    double from;
    double to;
    std::uint8_t direction;
    int steps;
    double position;  // the stepper's position afterwards (not normalised)
};

TEST_F(StepperFixture, TakesTheShorterWayWithTheRightDirectionAndStepCount)
{
    const MoveCase cases[] = {
        {350.0, 10.0, CTurntableStepper::kForward, 8, 370.0},   // d = -340: forward 20 degrees
        {10.0, 350.0, CTurntableStepper::kBackward, 8, -10.0},  // d = 340: backward 20 degrees
        {20.0, 110.0, CTurntableStepper::kForward, 36, 110.0},
        {110.0, 20.0, CTurntableStepper::kBackward, 36, 20.0},
        {0.0, 180.0, CTurntableStepper::kForward, 72, 180.0},  // exactly half a turn stays forward
        {270.0, 90.0, CTurntableStepper::kBackward, 72, 90.0},
        {30.0, 31.0, CTurntableStepper::kForward, 0, 30.0},  // 0.4 of a step rounds to none
        {30.0, 32.0, CTurntableStepper::kForward, 1, 32.5},  // 0.8 of a step rounds to one
    };
    for (const MoveCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        m_port = CFakeIoPort();
        m_sleeps.clear();
        PlaceAt(c.from);
        ASSERT_EQ(m_stepper.MoveTo(c.to), TurntableResult::Done);
        EXPECT_DOUBLE_EQ(m_stepper.m_settings.m_dPosition, c.position);
        const double moved = (m_port.m_nPositionSteps - static_cast<int>(c.from / 2.5)) * 2.5;
        EXPECT_DOUBLE_EQ(moved, c.direction == CTurntableStepper::kForward ? c.steps * 2.5 : -c.steps * 2.5);
        std::vector<std::uint8_t> expected;
        if (c.steps > 0)
            expected.push_back(c.direction);
        expected.push_back(CTurntableStepper::kMotorOff);
        EXPECT_EQ(m_port.m_dataWrites, expected);
        EXPECT_EQ(m_port.m_nCloses, m_port.m_nOpens);
        EXPECT_FALSE(m_port.m_bOpen);
        EXPECT_EQ(m_sleeps.front(), CTurntableStepper::kStartPauseMs);
        // The pause before the motor goes off follows backward moves only.
        EXPECT_EQ(CountSleeps(CTurntableStepper::kBackwardPauseMs),
                  c.direction == CTurntableStepper::kBackward && c.steps > 0 ? 1 : 0);
    }
}

TEST_F(StepperFixture, ATargetNearZeroDrivesHomeFirstAndThenTakesNoStep)
{
    m_port.m_nPositionSteps = 40;  // where the table stands is not known to the stepper (1000)
    ASSERT_EQ(m_stepper.MoveTo(1.0), TurntableResult::Done);
    EXPECT_DOUBLE_EQ(m_stepper.m_settings.m_dPosition, 0.0);
    EXPECT_EQ(m_port.m_nPositionSteps, 0);
    // Home search: motor off, backward, off; the move itself: no direction, off.
    EXPECT_EQ(m_port.m_dataWrites, (std::vector<std::uint8_t>{0, CTurntableStepper::kBackward, 0, 0}));
}

TEST_F(StepperFixture, CountsFallsForwardAndRisesBackward)
{
    // Forward two steps: only the falls of bit 3 count; rises and steady readings do not.
    PlaceAt(0.0);
    m_stepper.m_settings.m_dPosition = 10.0;
    m_port.m_script = {0x00, 0x08, 0x00, 0x00, 0x08, 0x08, 0x00, 0x08};
    ASSERT_EQ(m_stepper.MoveTo(15.0), TurntableResult::Done);
    EXPECT_EQ(m_port.m_nStatusReads, 7);
    EXPECT_DOUBLE_EQ(m_stepper.m_settings.m_dPosition, 15.0);

    // Backward two steps: only the rises count.
    m_port = CFakeIoPort();
    m_port.m_script = {0x08, 0x00, 0x08, 0x08, 0x00, 0x00, 0x08, 0x00};
    ASSERT_EQ(m_stepper.MoveTo(10.0), TurntableResult::Done);
    EXPECT_EQ(m_port.m_nStatusReads, 7);
    EXPECT_DOUBLE_EQ(m_stepper.m_settings.m_dPosition, 10.0);
}

TEST_F(StepperFixture, AbortEndsAMoveAndTheHomeSearch)
{
    PlaceAt(0.0);
    m_abortAfterPolls = 10;
    EXPECT_EQ(m_stepper.MoveTo(270.0), TurntableResult::Aborted);  // backward 90 degrees
    EXPECT_EQ(m_polls, 10);
    EXPECT_EQ(CountSleeps(CTurntableStepper::kBackwardPauseMs), 0);
    EXPECT_EQ(m_port.m_dataWrites.back(), CTurntableStepper::kMotorOff);
    EXPECT_FALSE(m_port.m_bOpen);
    // The position follows the steps that were taken.
    EXPECT_DOUBLE_EQ(m_stepper.m_settings.m_dPosition, m_port.m_nPositionSteps * 2.5);

    m_port = CFakeIoPort();
    m_port.m_nPositionSteps = 100;
    m_polls = 0;
    EXPECT_EQ(m_stepper.GoHome(), TurntableResult::Aborted);
    EXPECT_EQ(m_polls, 10);
    EXPECT_EQ(m_port.m_dataWrites.back(), CTurntableStepper::kMotorOff);
    EXPECT_GT(m_stepper.m_settings.m_dPosition, 360.0);  // not at zero: undetermined
    EXPECT_FALSE(m_port.m_bOpen);
}

TEST_F(StepperFixture, AStuckTableOrAFailedReadEndsWithinItsBound)
{
    // No pulses: the move gives up after its stall limit.
    PlaceAt(0.0);
    m_port.m_bStuck = true;
    EXPECT_EQ(m_stepper.MoveTo(90.0), TurntableResult::Failed);
    EXPECT_EQ(m_polls, CTurntableStepper::kStallLimitMs / m_stepper.m_nPollDelayMs);
    EXPECT_NE(m_stepper.LastError().find("no step pulses"), std::string::npos);
    EXPECT_EQ(m_port.m_dataWrites.back(), CTurntableStepper::kMotorOff);
    EXPECT_FALSE(m_port.m_bOpen);

    // The home switch never closes: the search gives up after its limit.
    m_polls = 0;
    m_port = CFakeIoPort();
    m_port.m_nPositionSteps = 10;
    m_port.m_bStuck = true;
    EXPECT_EQ(m_stepper.GoHome(), TurntableResult::Failed);
    EXPECT_EQ(m_polls, CTurntableStepper::kHomeSearchLimitMs / m_stepper.m_nPollDelayMs);
    EXPECT_NE(m_stepper.LastError().find("zero position"), std::string::npos);
    EXPECT_GT(m_stepper.m_settings.m_dPosition, 360.0);

    // A read that fails ends the move at once.
    m_polls = 0;
    m_port = CFakeIoPort();
    PlaceAt(0.0);
    m_port.m_nFailReadsAfter = 3;
    EXPECT_EQ(m_stepper.MoveTo(90.0), TurntableResult::Failed);
    EXPECT_EQ(m_port.m_nStatusReads, 4);
    EXPECT_NE(m_stepper.LastError().find("cannot be read"), std::string::npos);
    EXPECT_EQ(m_port.m_dataWrites.back(), CTurntableStepper::kMotorOff);

    // A port that cannot be opened moves nothing and says why.
    m_port = CFakeIoPort();
    m_port.m_bFailOpen = true;
    EXPECT_EQ(m_stepper.MoveTo(90.0), TurntableResult::Failed);
    EXPECT_EQ(m_stepper.LastError(), "no such port");
    EXPECT_TRUE(m_port.m_dataWrites.empty());
}

TEST_F(StepperFixture, StopSetsTheAbortFlagAndSwitchesTheMotorOff)
{
    // A port the stepper never drove is left alone (it may serve another program).
    m_stepper.Stop();
    EXPECT_EQ(m_stepper.m_bAbort.load(), 1);
    EXPECT_EQ(m_port.m_nOpens, 0);

    PlaceAt(0.0);
    ASSERT_EQ(m_stepper.MoveTo(10.0), TurntableResult::Done);
    m_port.m_dataWrites.clear();
    m_stepper.Stop();
    EXPECT_EQ(m_stepper.m_bAbort.load(), 1);
    EXPECT_EQ(m_port.m_dataWrites, std::vector<std::uint8_t>{CTurntableStepper::kMotorOff});
    EXPECT_FALSE(m_port.m_bOpen);

    // A disabled stepper does not move.
    const int opens = m_port.m_nOpens;
    m_stepper.m_settings.m_bEnabled = 0;
    EXPECT_EQ(m_stepper.MoveTo(90.0), TurntableResult::Disabled);
    EXPECT_EQ(m_stepper.GoHome(), TurntableResult::Disabled);
    EXPECT_EQ(m_port.m_nOpens, opens);
}

TEST(Turntable, DevicesMoveAsSelected)
{
    auto owned = std::make_unique<CFakeIoPort>();
    CFakeIoPort& port = *owned;
    CTurntable table(std::move(owned));
    table.Stepper().m_sleep = [](int) {};
    std::vector<double> prompts;
    table.m_prompt = [&](double angle)
    {
        prompts.push_back(angle);
        return true;
    };

    // The stepper takes the enable flag and the step from the turntable's settings.
    table.m_settings.m_dStep = 5.0;
    table.Stepper().m_settings.m_dPosition = 0.0;
    EXPECT_EQ(table.MoveTo(30.0), TurntableResult::Done);
    EXPECT_DOUBLE_EQ(table.Stepper().m_settings.m_dStep, 5.0);
    EXPECT_EQ(port.m_nPositionSteps, 6);  // the fake's motor steps stay 2.5 degrees: 6 edges counted
    EXPECT_TRUE(prompts.empty());

    // The manual device asks the operator and touches no port.
    table.m_nDevice = CTurntable::kManual;
    const int opens = port.m_nOpens;
    EXPECT_EQ(table.MoveTo(42.5), TurntableResult::Done);
    EXPECT_EQ(prompts, std::vector<double>{42.5});
    EXPECT_EQ(port.m_nOpens, opens);
    table.m_prompt = [](double) { return false; };
    EXPECT_EQ(table.MoveTo(50.0), TurntableResult::Aborted);

    // A cleared enable flag stops both devices.
    table.SetEnabled(false);
    EXPECT_EQ(table.MoveTo(60.0), TurntableResult::Disabled);
    table.m_nDevice = CTurntable::kStepper;
    EXPECT_EQ(table.MoveTo(60.0), TurntableResult::Disabled);

    // An unknown device does nothing.
    table.SetEnabled(true);
    table.m_nDevice = 7;
    EXPECT_EQ(table.MoveTo(60.0), TurntableResult::Failed);
    EXPECT_FALSE(table.LastError().empty());

    EXPECT_EQ(TurntablePromptText(10.0), "Please set the turntable to 10.0degree");
}

}  // namespace
