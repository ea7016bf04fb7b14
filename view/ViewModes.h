// The view modes: the code that sums up what a measurement window shows (CSndView::GetViewMode).
// The codes index the per-mode axis records stored with a workspace and travel on the remote
// socket, so each keeps its number. The engine's analyser modes (1 to 8, 36, 256 and 257) pass
// through unchanged and mean the same here.
#pragma once

namespace viewmode
{

inline constexpr int kSpectrum = 0;              // FFT spectrum of the input
inline constexpr int kScope = 1;                 // oscilloscope (engine analyser mode 1)
inline constexpr int kMlsFrequencyResponse = 2;  // MLS or chirp frequency response (magnitude)
inline constexpr int kMlsPhase = 3;              // MLS phase response
inline constexpr int kMlsImpulseResponse = 4;    // MLS impulse response
inline constexpr int kImpedance = 5;             // impedance
inline constexpr int kSpectrogram = 6;           // spectrogram
inline constexpr int kTimeCorrelation = 7;       // time correlation
inline constexpr int kFftPhase = 8;              // FFT phase
inline constexpr int kPolar = 9;                 // directivity (polar) diagram
inline constexpr int kBands = 32;                // bar graph of octave or fractional-octave bands
inline constexpr int kMlsImpulseDecay = 36;      // MLS impulse response with its decay analysis
inline constexpr int kLevelMonitor = 64;         // levels over time of the level monitor
inline constexpr int kFrequencySweepResults = 96;
inline constexpr int kLevelSweepResults = 128;
inline constexpr int kSpecificLoudness = 160;  // specific loudness over critical-band rate
// The impulse plug-in's plots (the window's impulse-plot flags, 256 and 257 also engine modes).
inline constexpr int kImpulseResponse = 256;
inline constexpr int kImpulseFrequencyResponse = 257;
inline constexpr int kImpulsePhase = 258;
inline constexpr int kImpulseEnergyTime = 259;
inline constexpr int kImpulseEnergyDecay = 260;
inline constexpr int kImpulseStepResponse = 261;
inline constexpr int kImpulseReverberationTime = 262;  // reverberation time over frequency
inline constexpr int kImpulseGroupDelay = 263;
// The last code SetViewMode takes as the impulse plug-in's (those without a plot clear the flags).
inline constexpr int kLastImpulseCode = 270;
inline constexpr int kLoggerLevels = 271;  // levels over time from the level logger
inline constexpr int kCustomPlot = 281;    // the attenuation wizard's custom plot
inline constexpr int kPhonetogram = 288;
inline constexpr int kWindowScope = 320;  // oscilloscope in this window only
// Accepted by CSndView::SetViewMode only: the bar graph of octave or third-octave bands (the
// window then reports kBands).
inline constexpr int kOctaveBarGraph = 10001;
inline constexpr int kThirdOctaveBarGraph = 10002;

constexpr bool IsImpulsePlot(int mode)
{
    return mode >= kImpulseResponse && mode <= kImpulseGroupDelay;
}

// Modes whose curves are results of the window's own (the impulse plots of the held measurement,
// the tracking sweeps' result plots, the level monitor's course): the vectorscope, which draws the
// input's newest samples, stands aside there.
constexpr bool ShowsOwnResults(int mode)
{
    return IsImpulsePlot(mode) || mode == kFrequencySweepResults || mode == kLevelSweepResults ||
           mode == kLevelMonitor;
}

}  // namespace viewmode
