// The reader of a sound level logger's data: what the range statistics, the band analyser's evaluation
// and the view's logger course read. The logger of the measurement applications implements it.
//
// Threads: the user-interface thread (or a report thread), with the logger stopped for the block
// reads; none of them is called on the delivery thread.
#pragma once

#include <cstdint>

#include "dsp/LevelRecord.h"

class CFloatMatrix;

class CLevelLoggerReader
{
public:
    virtual ~CLevelLoggerReader() = default;

    // True while a run goes on.
    virtual bool IsRunning() const = 0;
    // The blocks of the last run ("Data blocks cnt"), the wideband records per block, the bands of
    // the logger's band configuration, one block's record (band >= 0: that band; else the wideband
    // record, record 0 for an index past the count) and sample count, the block interval in seconds,
    // and a time series of a logger quantity (0: RMS fast per block, 3: the largest RMS fast of each
    // 5 s) over blocks first..last (-1: from the first / to the last).
    virtual std::int64_t GetStoredBlocks() const { return 0; }
    virtual int GetRecordWidebandCount() const { return 0; }
    virtual int GetLoggedBandCount() const = 0;
    virtual CLevelRecord GetRecord(std::int64_t /*block*/, int /*wideband*/, int /*band*/) const
    {
        return {};
    }
    virtual std::int64_t GetSampleCount(std::int64_t /*block*/) const { return 0; }
    virtual double GetBlockInterval() const { return 0.0; }
    // The sample rate the blocks were logged at (0 when unknown).
    virtual double GetSampleRate() const { return 0.0; }
    virtual void FillTimeSeries(CFloatMatrix& /*matrix*/, int /*quantity*/, int /*wideband*/, int /*band*/,
                                std::int64_t /*first*/, std::int64_t /*last*/) const
    {
    }
    // The time series the logger keeps for the logger time display (row 0, x in seconds), as its
    // commands last filled it; null when it keeps none. Fills that time series over the whole run
    // with a logger quantity of a wideband record, or of a logged band (band >= 0); the band index
    // nearest to a centre frequency (-1 for a frequency of 0 or less, or without bands).
    virtual const CFloatMatrix* GetOwnTimeSeries() const { return nullptr; }
    virtual void FillOwnTimeSeries(int /*quantity*/, int /*wideband*/, int /*band*/) {}
    virtual int FindNearestBand(double /*frequency*/) const { return -1; }
};
