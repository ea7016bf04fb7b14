/*
 * Turns a table either by driving a stepper motor through port registers or by prompting the
 * operator. CTurntable::MoveTo refreshes the chosen device's settings and then carries out the
 * move. The stepper's MoveTo and GoHome hold the port mutex while they open the port, poll its
 * status and close it again; Stop breaks into their loops through the abort flag. The stepper's
 * position is counted from pulses, starting from the zero that a completed home search sets. The
 * engine keeps one turntable, created on first use unless one was installed before.
 */
#include "engine/Turntable.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "engine/SoundIn.h"
#include "platform/ParallelPort.h"

namespace
{

constexpr double kUndeterminedPosition = 1000.0;

}  // namespace

CTurntableStepper::CTurntableStepper(CIoPort& port) : m_port(port) {}

CTurntableStepper::~CTurntableStepper()
{
    Stop();
}

// The loops add up the requested delays instead of reading a clock, so their time limits also work
// with a replaced m_sleep.
void CTurntableStepper::Sleep(int milliseconds)
{
    if (m_sleep)
        m_sleep(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Takes only the error mutex, so it does not wait for a running move, which holds the port mutex.
std::string CTurntableStepper::LastError() const
{
    std::lock_guard lock(m_errorMutex);
    return m_strError;
}

// For callers that hold the port mutex and have opened the port: the motor is switched off and the
// port closed before the reason is stored.
TurntableResult CTurntableStepper::Fail(const std::string& reason)
{
    m_port.WriteData(kMotorOff);
    m_port.Close();
    std::lock_guard lock(m_errorMutex);
    m_strError = reason;
    return TurntableResult::Failed;
}

bool CTurntableStepper::OpenPort()
{
    std::string error;
    if (m_port.Open(&error))
    {
        m_bDriven = true;
        return true;
    }
    std::lock_guard lock(m_errorMutex);
    m_strError = error;
    return false;
}

TurntableResult CTurntableStepper::MoveTo(double angle)
{
    if (!m_settings.m_bEnabled)
        return TurntableResult::Disabled;
    {
        std::lock_guard lock(m_errorMutex);
        m_strError.clear();
    }
    // With a step of 2.5, targets closer to 0 than 1.25 degrees go home first. This runs before
    // the port mutex is taken, because GoHome locks it itself and a std::mutex cannot be locked
    // twice by one thread.
    if (std::fabs(angle) < m_settings.m_dStep / 2.0)
        if (const TurntableResult home = GoHome(); home != TurntableResult::Done)
            return home;

    std::lock_guard portLock(m_portMutex);
    m_bAbort = 0;
    if (!OpenPort())
        return TurntableResult::Failed;

    // The shorter way round; the position is not normalised, so later differences stay right
    // modulo 360.
    const double d = angle - m_settings.m_dPosition;
    // From 350 to 10, d is -340, so a becomes 20 and the table turns forward to 370. From 10 to
    // 350, d is 340, a is again 20, and it turns backward to -10.
    std::uint8_t direction = d > 0.0 ? kForward : kBackward;
    double a = d;
    if (d > 180.0)
    {
        a = 360.0 - d;
        direction = kBackward;
    }
    else if (a < -180.0)
    {
        a += 360.0;
        direction = kForward;
    }
    // Rounds to the nearest whole step: 6 degrees at 2.5 per step is 2.4, hence 2 steps, and the
    // table ends at 5.
    int steps = a == 0.0 ? 0 : static_cast<int>(std::floor(std::fabs(a / m_settings.m_dStep) + 0.5));
    const double stepAngle = direction == kForward ? m_settings.m_dStep : -m_settings.m_dStep;

    std::uint8_t status = 0;
    if (!m_port.ReadStatus(&status))
        return Fail("The turntable's parallel port cannot be read.");
    // The level before the motor starts is the reference for the first edge.
    int pulse = status & kStepPulseMask;
    if (steps > 0 && !m_port.WriteData(direction))
        return Fail("The turntable's parallel port cannot be written.");
    Sleep(kStartPauseMs);

    int quietMs = 0;
    bool aborted = false;
    while (steps > 0)
    {
        Sleep(m_nPollDelayMs);
        if (!m_port.ReadStatus(&status))
            return Fail("The turntable's parallel port cannot be read.");
        const int now = status & kStepPulseMask;
        // Only one edge of the toggling bit counts as a step: the falling one forward, the rising
        // one backward. Counting both would double the steps.
        const bool counted = direction == kForward ? (pulse != 0 && now == 0) : (pulse == 0 && now != 0);
        if (counted)
        {
            // Updated with each counted pulse, so an aborted or stalled move keeps the angle
            // counted so far.
            m_settings.m_dPosition += stepAngle;
            --steps;
            quietMs = 0;
        }
        else if ((quietMs += m_nPollDelayMs) >= kStallLimitMs)
        {
            // Reached after 400 polls of 5 ms without a counted edge; an edge of the other kind
            // does not restart the time.
            char text[160];
            std::snprintf(
                text, sizeof text,
                "The turntable gives no step pulses (none for %d ms); the move was stopped %d steps "
                "before its target.",
                kStallLimitMs, steps);
            return Fail(text);
        }
        // Tested after the edge, so a pulse seen in this poll is still counted. An abort seen with
        // the last step still reports Aborted.
        if (m_bAbort)
        {
            aborted = true;
            break;
        }
        pulse = now;
    }
    // The pause comes before the motor is switched off; an abort skips it.
    if (direction == kBackward && !aborted)
        Sleep(kBackwardPauseMs);
    m_port.WriteData(kMotorOff);
    m_port.Close();
    return aborted ? TurntableResult::Aborted : TurntableResult::Done;
}

TurntableResult CTurntableStepper::GoHome()
{
    if (!m_settings.m_bEnabled)
        return TurntableResult::Disabled;
    std::lock_guard portLock(m_portMutex);
    m_bAbort = 0;
    if (!OpenPort())
        return TurntableResult::Failed;
    m_port.WriteData(kMotorOff);
    std::uint8_t data = 0;
    m_port.ReadData(&data);
    if (m_settings.m_dPosition > 360.0)
        m_settings.m_dPosition = 0.0;

    std::uint8_t status = 0;
    if (!m_port.ReadStatus(&status) || !m_port.ReadStatus(&status))
    {
        m_settings.m_dPosition = kUndeterminedPosition;
        return Fail("The turntable's parallel port cannot be read.");
    }
    // Taken from the second of the two reads. If it is already 0, the loop below is skipped.
    int home = status & kHomeMask;
    if (!m_port.WriteData(kBackward))
    {
        m_settings.m_dPosition = kUndeterminedPosition;
        return Fail("The turntable's parallel port cannot be written.");
    }
    int searchedMs = 0;
    while (home != 0 && !m_bAbort)
    {
        Sleep(m_nPollDelayMs);
        if (!m_port.ReadStatus(&status))
        {
            m_settings.m_dPosition = kUndeterminedPosition;
            return Fail("The turntable's parallel port cannot be read.");
        }
        home = status & kHomeMask;
        // Time counts only while the table is still away from zero, so arriving on the last poll
        // is a success. With 5 ms polls the limit is 24000 polls.
        if (home != 0 && (searchedMs += m_nPollDelayMs) >= kHomeSearchLimitMs)
        {
            m_settings.m_dPosition = kUndeterminedPosition;
            return Fail("The turntable did not reach its zero position within " +
                        std::to_string(kHomeSearchLimitMs / 1000) + " s; the home search was stopped.");
        }
    }
    m_port.WriteData(kMotorOff);
    m_port.Close();
    // The switch decides, not the abort flag: a table that reached zero as the abort came in still
    // reports Done.
    if (home != 0)
    {
        // Stopped before the switch: where the table stands is not known.
        m_settings.m_dPosition = kUndeterminedPosition;
        return TurntableResult::Aborted;
    }
    std::fputs("Zero reached\n", stdout);
    m_settings.m_dPosition = 0.0;
    return TurntableResult::Done;
}

void CTurntableStepper::Stop()
{
    // Set before locking: a running move holds the mutex until it ends, so with the order reversed
    // Stop would wait for the whole move.
    m_bAbort = 1;
    std::lock_guard portLock(m_portMutex);
    // A port this stepper never drove is left alone (it may serve another program).
    if (m_bDriven && m_port.Open(nullptr))
    {
        m_port.WriteData(kMotorOff);
        m_port.Close();
    }
}

// The port is declared before the stepper, so it is built first and destroyed last; the stepper
// keeps a reference to it and uses it in its destructor.
CTurntable::CTurntable(std::unique_ptr<CIoPort> port)
    : m_port(port ? std::move(port)
                  : std::make_unique<CParallelPort>(
                        CParallelPort::DeviceForAddress(CParallelPort::kFirstPortAddress))),
      m_stepper(*m_port)
{
}

CTurntable::~CTurntable()
{
    // Calls the stepper directly, because CTurntable::Stop passes nothing on while the manual
    // device is selected.
    m_stepper.Stop();
}

// Leaves the target's position alone, since each device keeps its own.
void CTurntable::CopySettingsInto(CTurntable_settings& target) const
{
    target.m_bEnabled = IsEnabled() ? 1 : 0;
    target.m_dStep = m_settings.m_dStep;
    target.m_dMinimumAngle = m_settings.m_dMinimumAngle;
    target.m_dMaximumAngle = m_settings.m_dMaximumAngle;
}

void CTurntable::SetEnabled(bool enabled)
{
    // The atomic reference gives the plain int atomic access while the settings struct stays
    // copyable.
    std::atomic_ref<int>(m_settings.m_bEnabled).store(enabled ? 1 : 0);
}

bool CTurntable::IsEnabled() const
{
    return std::atomic_ref<const int>(m_settings.m_bEnabled).load() != 0;
}

void CTurntable::HoldPrompts(bool held)
{
    m_bPromptsHeld.store(held);
}

bool CTurntable::ArePromptsHeld() const
{
    return m_bPromptsHeld.load();
}

TurntableResult CTurntable::MoveTo(double angle)
{
    switch (m_nDevice.load())
    {
        case kManual:
            CopySettingsInto(m_manual);
            if (!m_manual.m_bEnabled)
                return TurntableResult::Disabled;
            // Without a prompt function the angle is accepted as set.
            if (m_prompt && !m_prompt(angle))
                return TurntableResult::Aborted;
            m_manual.m_dPosition = angle;
            return TurntableResult::Done;
        case kStepper:
            CopySettingsInto(m_stepper.m_settings);
            return m_stepper.MoveTo(angle);
        default:
            return TurntableResult::Failed;
    }
}

void CTurntable::Stop()
{
    // The stepper's own settings belong to the thread that moves it: only its abort flag and the
    // motor are touched here.
    if (m_nDevice.load() == kStepper)
        m_stepper.Stop();
}

std::string CTurntable::LastError() const
{
    if (m_nDevice.load() == kStepper)
        return m_stepper.LastError();
    if (m_nDevice.load() != kManual)
        return "The turntable device " + std::to_string(m_nDevice.load()) + " is not known.";
    return {};
}

std::string TurntablePromptText(double angle)
{
    char text[64];
    std::snprintf(text, sizeof text, "Please set the turntable to %.1fdegree", angle);
    return text;
}

CTurntable& CSoundIn::Turntable()
{
    // Shares its once-flag with InstallTurntable, so whichever runs first decides which turntable
    // the engine keeps.
    std::call_once(m_turntableOnce, [this] { m_pTurntable = std::make_unique<CTurntable>(); });
    return *m_pTurntable;
}

bool CSoundIn::InstallTurntable(std::unique_ptr<CTurntable> turntable)
{
    bool installed = false;
    std::call_once(m_turntableOnce,
                   [&]
                   {
                       m_pTurntable = std::move(turntable);
                       installed = true;
                   });
    // False when a turntable already existed; the one passed in is then destroyed with the
    // parameter.
    return installed;
}
