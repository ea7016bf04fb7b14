// The settings of the tracking sweeps and of the data logger. The sweeps live above the engine,
// but the engine holds this record for the whole program and stores it with its block.
#pragma once

#include <cstdint>

// The one settings record of the tracking sweeps for the whole program. The dialogs fill it; a
// running sweep reads it; the workspace and the view settings files store it (the settings files
// under "Sweep Settings", keys in the comments).
struct TrackingSweepSettings
{
    std::int32_t m_nSteps = 10;         // "Steps"
    std::int32_t m_nFlags = 3;          // "Log step": bit 0 log steps, bits 1-3 level unit
    double m_dFrequency = 1000.0;       // "Frequency" of the level sweep, Hz
    double m_dStartFrequency = 100.0;   // "Start frequency", Hz
    double m_dStopFrequency = 10000.0;  // "Stop frequency", Hz
    double m_dStartLevel = -90.0;       // "Start level", dB
    double m_dStopLevel = 0.0;          // "Stop level", dB
    double m_dTimePerStep = 700.0;      // "Time per step", ms (also the logger's interval)
    double m_dLoggerRate = 6.0;         // measurements per minute (not stored)
    double m_dLoggerDuration = 1.0;     // minutes (not stored)
    double m_dSweepLevel = -10.0;       // output level of the frequency sweep, dB (not stored)

    bool IsLogarithmic() const { return (m_nFlags & 1) != 0; }
    int GetLevelUnit() const { return (m_nFlags >> 1) & 7; }
    void SetLevelUnit(int unit) { m_nFlags = (m_nFlags & ~(7 << 1)) | ((unit & 7) << 1); }
};
