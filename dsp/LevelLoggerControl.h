// The user-interface side of a sound level logger that the band analyser's configuration and logging-
// run operations call, and the logger of a channel as the analyser holds it (CLevelLoggerPort: its
// delivery side, the sink, and this side). The logger of the measurement applications implements them.
//
// Threads: every member of CLevelLoggerControl is called on the user-interface thread, never on the
// delivery thread.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "dsp/LevelLoggerReader.h"
#include "dsp/LevelLoggerSink.h"

class CLevelLoggerControl : public CLevelLoggerReader
{
public:
    // Wideband records and band configuration of the data sets the logger writes.
    virtual void SetWidebandWeightings(std::span<const int> weightings) = 0;
    virtual void SetBandConfiguration(double sampleRate, double minFrequency, double maxFrequency,
                                      int bandsPerOctave, std::span<const double> bandCenters) = 0;
    // True while DIN 15905 monitoring runs: the run then never stops by itself.
    virtual bool IsDinModeActive() const = 0;
    // The run itself: (re)builds the block ring for the configured counts (false: no memory, the user
    // was told); starts a run (false: refused, nothing started; in DIN 15905 mode a new DIN run begins
    // when none runs); stops and, in DIN 15905 mode, closes the last period and ends the DIN run; reads
    // a data set while stopped (false: refused, the logger keeps what it had, `reason` says why); and
    // the DIN period change of the first window's timer, which calls `resetLevels` where the next
    // period's first interval begins, after the closed period is written and the next run made, before
    // the run takes blocks (true: a period was closed).
    virtual bool AllocateBlocks() { return false; }
    virtual bool Start() { return false; }
    virtual void StopAndFinishDin() {}
    virtual bool ReadDataFile(const std::string& /*path*/, const std::string& /*section*/,
                              std::string* /*reason*/ = nullptr)
    {
        return false;
    }
    virtual bool CheckDinPeriod(const std::function<void()>& /*resetLevels*/) { return false; }
};

class CLevelLoggerPort : public CLevelLoggerSink, public CLevelLoggerControl
{
};
