// What the band analyser's delivery path needs of the sound level logger of its channel: the interval
// clock, whether the run takes blocks, the hand-over of one block of level records per interval (copied
// into the logger's ring; the logger's own thread stores it) and the recorder input. The logger of the
// measurement applications implements it; the signal-processing library sees only this interface.
//
// Threads: every member is called on the thread that takes the input in (a back-end's delivery thread)
// from CBandAnalyzer::ProcessBlock and ProcessChannels, or on a file analysis's thread. They allocate
// nothing, and HandOverBlock never waits (RecordSamples writes the recording's file).
#pragma once

#include <cstdint>
#include <span>

class CLevelMeter;

class CLevelLoggerSink
{
public:
    virtual ~CLevelLoggerSink() = default;

    // True while the run takes blocks: it runs and has not yet been handed its planned last block.
    virtual bool TakesBlocks() const = 0;
    // Samples left until the current interval ends; 0 or less: the interval is complete.
    virtual std::int64_t GetSamplesToIntervalEnd() const = 0;
    // Counts n samples into the interval, the current block and the run.
    virtual void ConsumeSamples(int n) = 0;
    // Ends the interval: copies wideband meter k into wideband record k and band meter i into band
    // record i (each taken with the record hand-over, which ends the meter's interval) into the
    // logger's hand-over ring, and schedules the next interval end. The logger's own thread stores
    // the block; a block that finds the ring full is counted, never waited for.
    virtual void HandOverBlock(std::span<CLevelMeter* const> widebandMeters,
                               std::span<CLevelMeter* const> bandMeters) = 0;

    // The wave recorder of the run: whether it records, the calibration offset in dB, and one block of
    // raw input samples (one channel) to record.
    virtual bool IsWaveRecorderOn() const = 0;
    virtual double GetCalibrationOffset() const = 0;
    virtual void RecordSamples(const float* samples, int count, double scale) = 0;
};
