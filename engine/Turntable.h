// The turntable that turns the device under test during a directivity sweep: either the operator
// turns it by hand when asked, or a stepper motor on the parallel port is driven bit by bit. The
// engine owns the one turntable of the program; the sweep and its settings command reach it
// through the engine.
//
// Threads: MoveTo and GoHome run on the sweep's worker thread; Stop and SetEnabled(false) run on
// the user-interface thread (sweep abort, program end). The enable and abort flags are atomics
// polled between sleeps. The port is used by one thread at a time: Stop waits until a running move
// has seen the abort flag (at most one poll and the settling pause).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/IoPort.h"

// The turntable's limits and state, copied by value.
struct CTurntable_settings
{
    int m_bEnabled = 1;              // 0 stops a running sweep; the sweep sets it to 1 when it starts
    double m_dStep = 2.5;            // degrees of one motor step; the granularity of sweep steps
    double m_dPosition = 1000.0;     // degrees; above 360: not determined yet
    double m_dMinimumAngle = 0.0;    // smallest allowed sweep angle
    double m_dMaximumAngle = 360.0;  // largest allowed sweep angle
};

// How a move or a home search ended.
enum class TurntableResult
{
    Done,
    Disabled,  // the enable flag was clear: nothing moved
    Aborted,   // the abort flag ended it
    Failed,    // the port could not be used, or the table gave no pulses or never reached home
};

// The stepper motor on the parallel port. Data register: 8 turns forward (towards larger angles),
// 32 backward (also the direction of the home search), 0 switches the motor off. Status register:
// bit 3 toggles with the motor's steps, bit 5 is 1 while away from zero and 0 at zero.
class CTurntableStepper
{
public:
    static constexpr std::uint8_t kForward = 8;
    static constexpr std::uint8_t kBackward = 32;
    static constexpr std::uint8_t kMotorOff = 0;
    static constexpr std::uint8_t kStepPulseMask = 8;
    static constexpr std::uint8_t kHomeMask = 32;
    static constexpr int kStartPauseMs = 50;
    static constexpr int kBackwardPauseMs = 300;
    // A move ends with a failure when no step pulse comes for this long (a table that is stuck,
    // unplugged or not powered), a home search when the switch is not reached within this long.
    static constexpr int kStallLimitMs = 2000;
    static constexpr int kHomeSearchLimitMs = 120000;

    // The port stays the caller's and must outlive the stepper.
    explicit CTurntableStepper(CIoPort& port);
    ~CTurntableStepper();
    CTurntableStepper(const CTurntableStepper&) = delete;
    CTurntableStepper& operator=(const CTurntableStepper&) = delete;

    // Turns to the angle (degrees) along the shorter way; a target within half a step of 0 first
    // drives home.
    TurntableResult MoveTo(double angle);
    // Turns backward until the home switch opens; the position is 0 afterwards (undetermined when
    // the search did not reach home).
    TurntableResult GoHome();
    // Sets the abort flag and switches the motor off.
    void Stop();

    // The reason of the last failure, for the user ("" after a move that did not fail).
    std::string LastError() const;

    CTurntable_settings m_settings;
    // The legacy I/O address of the data register (888 the first port); the status register is
    // the next address.
    std::int16_t m_nPort = 888;
    std::atomic<int> m_bAbort{0};
    int m_nPollDelayMs = 5;
    // How the stepper waits; tests replace it to run without real time passing.
    std::function<void(int milliseconds)> m_sleep;

private:
    bool OpenPort();
    TurntableResult Fail(const std::string& reason);
    void Sleep(int milliseconds);

    CIoPort& m_port;
    std::mutex m_portMutex;
    bool m_bDriven = false;  // the port was opened for a move or home search
    mutable std::mutex m_errorMutex;
    std::string m_strError;
};

// The turntable of the program: its settings, the selected device and the two devices.
class CTurntable
{
public:
    static constexpr int kManual = 0;
    static constexpr int kStepper = 1;

    // With no port, the parallel port at the stepper's address is used.
    explicit CTurntable(std::unique_ptr<CIoPort> port = nullptr);
    ~CTurntable();
    CTurntable(const CTurntable&) = delete;
    CTurntable& operator=(const CTurntable&) = delete;

    // The manual device asks the operator through m_prompt; the stepper copies the enable flag,
    // the step and the angle limits into its own settings and moves. An unknown device does
    // nothing and fails.
    TurntableResult MoveTo(double angle);
    // Stops the selected device (the stepper: abort flag and motor off; the manual device stops
    // with the enable flag).
    void Stop();

    void SetEnabled(bool enabled);
    bool IsEnabled() const;
    // Held while the user-interface thread asks whether to abort the sweep: the sweep keeps the
    // manual device's next prompt back until the hold ends, and drops it when the sweep was
    // stopped meanwhile. Set and read from any thread.
    void HoldPrompts(bool held);
    bool ArePromptsHeld() const;
    // The reason of the last failure of the selected device.
    std::string LastError() const;

    CTurntable_settings m_settings;
    std::atomic<int> m_nDevice{kStepper};
    // The manual device's prompt: shows "Please set the turntable to ..." and returns when the
    // operator closed it (false when it could not be shown or the sweep is being stopped).
    std::function<bool(double angle)> m_prompt;

    CTurntableStepper& Stepper() { return m_stepper; }
    CIoPort& Port() { return *m_port; }

private:
    void CopySettingsInto(CTurntable_settings& target) const;

    std::unique_ptr<CIoPort> m_port;
    CTurntableStepper m_stepper;
    CTurntable_settings m_manual;
    std::atomic<bool> m_bPromptsHeld{false};
};

// The operator's prompt of the manual turntable.
std::string TurntablePromptText(double angle);
