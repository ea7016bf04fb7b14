// What the checks before a frequency sweep found: the polarity of every input and the routing of
// inputs 1 and 2. The sweep fills it before it ends; the production test's evaluation reads it.
#pragma once

#include <vector>

// The QC word of a sweep whose polarity test failed.
inline constexpr int kSweepQcPolarityFailed = 9;

struct SweepChecks
{
    // 9 when the polarity test failed (the sweep was then skipped), else 0.
    int qcWord = 0;
    // Per input channel: block length - 2 x the samples above the channel's mean (positive for a
    // short positive pulse that reads as positive); empty when the test did not run.
    std::vector<double> polarity;
    // RMS of inputs 1 and 2 while only output 1 sounds, and 1 when input 1 was not the louder one
    // (the inputs are not wired to the outputs of their number).
    double routingLevel1 = 0.0;
    double routingLevel2 = 0.0;
    int routingFlag = 0;
    bool routingTested = false;
};
