// The statistics window of the first measurement window, installed once at start-up.
#pragma once

class CAnalyzerApp;

// Measurement windows make their owned windows (sound-level statistics, STI-PA) and the level logs
// of ".wave" files through the application from now on.
void InstallSoundLevelStatistics(CAnalyzerApp& app);
