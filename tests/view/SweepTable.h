// An empty sweep result table of a given shape at 48 kHz, for tests that fill its cells.
#pragma once

#include "dsp/ThdResults.h"

namespace viewtest
{

inline CThdResults SizedSweepTable(int kind, int points, int channels, int harmonics)
{
    CThdResults table;
    table.m_pointCount = points;
    table.m_channelCount = channels;
    table.m_harmonicCount = harmonics;
    table.m_sampleRate = 48000.0;
    table.m_sweepKind = kind;
    table.AllocateBuffers();
    return table;
}

}  // namespace viewtest
