// An in-memory parallel port with a stepper turntable behind it, for the turntable and
// directivity tests. Writing 8 or 32 to the data register runs the motor forward or backward;
// every status read while it runs toggles the step pulse (bit 3), and a step is complete on the
// edge the stepper counts for that direction (a fall forward, a rise backward). The home switch
// (bit 5) reads 0 at the zero position. A status script, when given, replaces the motor's status
// bytes read by read; reads and opens can be made to fail.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/IoPort.h"

class CFakeIoPort : public CIoPort
{
public:
    bool Open(std::string* error) override
    {
        ++m_nOpens;
        if (m_bFailOpen)
        {
            if (error)
                *error = "no such port";
            return false;
        }
        m_bOpen = true;
        return true;
    }
    void Close() override
    {
        if (m_bOpen)
            ++m_nCloses;
        m_bOpen = false;
    }
    bool WriteData(std::uint8_t value) override
    {
        if (!m_bOpen)
            return false;
        m_data = value;
        m_dataWrites.push_back(value);
        return true;
    }
    bool ReadData(std::uint8_t* value) override
    {
        if (!m_bOpen)
            return false;
        *value = m_data;
        return true;
    }
    bool ReadStatus(std::uint8_t* value) override
    {
        ++m_nStatusReads;
        if (!m_bOpen || (m_nFailReadsAfter >= 0 && m_nStatusReads > m_nFailReadsAfter))
            return false;
        if (!m_script.empty())
        {
            *value = m_script.front();
            if (m_script.size() > 1)
                m_script.pop_front();
            return true;
        }
        if (m_bStuck)
        {
            *value = static_cast<std::uint8_t>(m_pulse | kHome);
            return true;
        }
        if (m_data == kForward || m_data == kBackward)
        {
            m_pulse ^= kPulse;
            if (m_data == kForward && m_pulse == 0)
                ++m_nPositionSteps;
            if (m_data == kBackward && m_pulse != 0)
                --m_nPositionSteps;
        }
        const int turn = ((m_nPositionSteps % m_nStepsPerTurn) + m_nStepsPerTurn) % m_nStepsPerTurn;
        *value = static_cast<std::uint8_t>(m_pulse | (turn == 0 ? 0 : kHome));
        return true;
    }

    // The table's angle in degrees, 0 up to one turn.
    double Angle() const
    {
        const int turn = ((m_nPositionSteps % m_nStepsPerTurn) + m_nStepsPerTurn) % m_nStepsPerTurn;
        return turn * 360.0 / m_nStepsPerTurn;
    }

    static constexpr std::uint8_t kForward = 8;
    static constexpr std::uint8_t kBackward = 32;
    static constexpr std::uint8_t kPulse = 8;
    static constexpr std::uint8_t kHome = 32;

    int m_nStepsPerTurn = 144;  // 2.5 degrees a step
    int m_nPositionSteps = 0;
    bool m_bFailOpen = false;
    bool m_bStuck = false;              // the motor runs no more: no pulses, the home switch stays open
    int m_nFailReadsAfter = -1;         // status reads after this many fail (-1: never)
    std::deque<std::uint8_t> m_script;  // status bytes to return in order; the last one repeats
    std::vector<std::uint8_t> m_dataWrites;
    int m_nOpens = 0;
    int m_nCloses = 0;
    int m_nStatusReads = 0;
    bool m_bOpen = false;

private:
    std::uint8_t m_data = 0;
    std::uint8_t m_pulse = 0;
};
