// The level log of a ".wave" file's analysis: a level logger of its own logs the file's first
// channel; afterwards its data set is written and its fast level over time drawn into a picture
// (time from the fixed start 19 March 2008 11:15:00, level in dB).
//
// Threads: the thread that runs the analysis (the user-interface thread for the picture).
#pragma once

#include <memory>

#include "view/SndView.h"

std::unique_ptr<CWaveLevelLog> MakeWaveLevelLog();
