// Publishes what a test wrote into the engine's display buffers, as the analysis thread does after
// each analysis: the windows draw and read only what the engine published.
#pragma once

#include "engine/SoundIn.h"

#include <mutex>

namespace testsupport
{
inline void PublishDisplay(CSoundIn& engine)
{
    std::lock_guard lock(engine.m_displayLock);
    engine.MarkDisplayRowsLaidOut();
    engine.PublishDisplaySnapshot();
}
}  // namespace testsupport
