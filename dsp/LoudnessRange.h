// The levels the loudness procedure of dsp/Loudness.h covers.
#pragma once

// Whether the procedure covers the levels: none of the kLoudnessBandCount levels lies above the highest
// level of its tables (the top of the low-band correction's ranges, 120 dB). Above it the loudness is
// no measurement.
bool LoudnessLevelsInRange(const float* levels);
