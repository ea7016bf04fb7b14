// What a CGenerator's rendering thread renders from: the settings record as the user-interface
// thread handed it over, the values prepared from it, the tables it plays and the commands given
// since the generator started. Built on the user-interface thread and never changed once handed
// over; the rendering thread only reads it, and the user-interface thread frees it once the
// rendering thread has moved on to a newer one.
#pragma once

#include "dsp/DesignedFilter.h"
#include "dsp/MlsTransform.h"
#include "dsp/SweepSynthesis.h"
#include "engine/AudioFileReader.h"
#include "engine/SigGenSettings.h"

#include <cstdint>
#include <memory>
#include <vector>

// The values CGenerator::ApplySettings prepares from a settings record at the generator's rate.
// Made whole on the user-interface thread and never changed once a snapshot holds it.
struct CGeneratorPrepared
{
    // The oscillator's step, the rectangle's threshold and the triangle's increment.
    double stepCos = 1.0;
    double stepSin = 0.0;
    double dutyThreshold = 0.0;
    double triIncrement = 0.0;

    // The sweep: start and glide per sample, length, and the logarithmic sweep's segments
    // (segmentCount values each; none before a logarithmic sweep was prepared).
    double sweepStartCos = 1.0;
    double sweepStartSin = 0.0;
    double sweepChangeCos = 1.0;
    double sweepChangeSin = 0.0;
    std::int64_t sweepLength = 1;
    std::int64_t segmentLength = 1;
    int segmentCount = 0;
    std::vector<double> segChangeCos;
    std::vector<double> segChangeSin;
    std::vector<double> segStartCos;
    std::vector<double> segStartSin;

    // The burst's phases in samples, and the times they were made from (-1: none yet).
    std::int64_t burstOnLength = 0;
    std::int64_t burstOffLength = 0;
    double burstOnTime = -1.0;
    double burstOffTime = -1.0;

    // Tables, kept while the record asks for the same ones.
    std::shared_ptr<const CMlsSequence> mls;
    int mlsLength = 0;
    std::shared_ptr<const CLinearChirp> linearChirp;
    std::shared_ptr<const CLogSweep> logSweep;
    // The file played in the wave-file mode. Once handed over only the rendering thread reads from
    // it; the user-interface thread opens a new one rather than touch it.
    std::shared_ptr<CAudioFileReader> reader;
};

// A fade in (positive samples) or out (negative), with the serial of the snapshot that gave it.
struct CGeneratorFade
{
    std::uint64_t serial = 0;
    std::int64_t samples = 0;
};

struct CGeneratorSnapshot
{
    CSigGen_settings settings;

    // Prepared from the record: the level with its attenuators and calibration (the output switch
    // left out) and the channel gains from the balance and the polarity switch.
    double outputGain = 0.0;
    double balanceGain1 = 1.0;
    double balanceGain2 = 1.0;
    // The output format: channels, 32-bit words, significant bits and byte order.
    int channels = 2;
    int bits32 = 0;
    int significantBits = 16;
    int byteOrder = 0;
    // What CGenerator::ApplySettings prepared last; never null, shared with the generator and
    // with later snapshots while it stays the same.
    std::shared_ptr<const CGeneratorPrepared> prepared;

    // The effects' switches: the free filter's settings and the RIAA filter's.
    CDesignedFilterSettings freeFilter;
    int riaaOn = 0;
    int riaaInverse = 0;
    // The rate the plug-in chain was prepared for.
    double vstRate = 0.0;

    // Commands. `serial` counts the snapshots; each command field holds the serial of the snapshot
    // that gave the command last (0: never). The rendering thread carries out those newer than the
    // snapshot it rendered from before, so a command survives a snapshot that was never rendered.
    std::uint64_t serial = 0;
    std::uint64_t initRestart = 0;      // every phase, envelope, delay and statistic starts again
    std::uint64_t sweepRestart = 0;     // the sweep and its oscillator start again
    std::uint64_t triangleRestart = 0;  // the triangle starts again at zero, rising
    std::uint64_t burstRestart = 0;     // the burst starts again with its off phase over
    std::uint64_t mlsRestart = 0;       // the sequence starts again at its first sample
    std::uint64_t levelSet = 0;         // a level taken at once: a ramp in progress ends
    std::uint64_t rampStart = 0;        // a ramp from the level heard to this record's level
    std::int64_t rampSamples = 0;
    double rampFrom = 0.0;            // the record's level before the ramp
    std::uint64_t freeFilterSet = 0;  // the free filter takes `freeFilter`
    std::uint64_t riaaSet = 0;        // the RIAA filter reloads with the switches
    // The fades asked since the rendering thread last took a snapshot, oldest first. Every one
    // counts: a fade in and a fade out given before a block is rendered leave the gain where the
    // two reach together, not where the last one alone would start.
    std::vector<CGeneratorFade> fades;

    // The rendering thread's chain of snapshots it has left, for the user-interface thread to free.
    CGeneratorSnapshot* retiredNext = nullptr;
};
