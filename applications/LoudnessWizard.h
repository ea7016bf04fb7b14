// The loudness wizard: measures the loudness of a sound source in sone and its A-weighted level at
// a given distance. It asks for the distance, calibrates the measuring chain with a sound-level
// calibrator unless the engine is calibrated already, records the ambient noise and the source,
// switches the window to its loudness analysis and reports sone and dB(A) ("Sone_Report").
//
// The distance correction (6·log10 of the distance) joins the engine's calibration offset only
// while the wizard measures: the engine keeps the offset it had (or the one its quick calibration
// gave) once the wizard ends, and the ambient noise and the source are corrected alike.
//
// Threads: the script runs on the wizard's worker thread and reaches the window only through the
// measurement host.
#pragma once

#include <string>

#include "applications/MeasurementHost.h"

class CWizardRun;

inline constexpr const char* kLoudnessReportName = "Sone_Report";
// The heading of the summary page, whether the run measured or failed.
inline constexpr const char* kLoudnessSummaryHeading = "Sone measurement report";
// The distance a run starts with (m) and the range the distance prompt accepts.
inline constexpr double kLoudnessStartDistance = 1.0;
inline constexpr double kLoudnessMinDistance = 0.0001;
inline constexpr double kLoudnessMaxDistance = 1000.0;

inline constexpr const char* kCalibratorFrequencyText =
    "I can't find a calibrator signal between 250Hz and 2000Hz\n.Please check the conection of the "
    "microphone "
    "and the soundcard settings.";
inline constexpr const char* kCalibratorDistortionFormat =
    "The calibrator signal is not clean. THD+N (%.2fdB %.3f%%) is too low. Please check your setup. It might "
    "be caused by distortion or other noise sources.";
inline constexpr const char* kCalibratorTooHighText =
    "Error: The input level is too high, which might cause clipping. Please reduce the input gain and "
    "repeat\n";
inline constexpr const char* kCalibratorTooLowText =
    "Error: The input level is too low. Please increase the input gain and repeat\n";
inline constexpr const char* kCalibratorPrompt =
    "Please connect the calibrator to the microphone.\nPlease adjust the gain, that the input level is "
    "between "
    "-10dB and -3dB. The RMS meter will turn to green.\n The distortion must be below -15dB.\nWhen both "
    "meters "
    "are green press OK.";
inline constexpr const char* kAmbientNoisePrompt =
    "We will now measure the ambient noise level. Please reduce any noise sources if possible.\ne.g. close "
    "windows/doors or shutdown air conditioning and PCs systems\nThe measurement will take 5s.\nIf you are "
    "ready press 'OK'";
inline constexpr const char* kSourcePrompt =
    "Place now the microphone to your sound source.\nIf you are ready press 'OK'";
inline constexpr const char* kBelowSilenceText = "The signal level is below silence level";
inline constexpr const char* kHeadroomWarningFormat =
    "Warning: signal level is very close to silence level.\nThe headroom is only %.2fdB.\nPlease reduce any "
    "noise sources.\nAs a workaround you can also reduce the measurement distance.";
inline constexpr const char* kLoudnessWelcomeText =
    "Welcome to the easy measurement wizard.\n\nThis step-by-step measurement wizard will guide through to "
    "the "
    "measurement of Sone.\n\nThis measurement requires the following steps:\n1) Selection of path to store "
    "the "
    "results\n2) Calibration\n3) Measurement of ambient noise\n\nAll other parameters are set "
    "automatically.\n";

// The distance correction in dB: 6·log10 of the distance in metres.
double DistanceCorrection(double distance);
// The checks of the calibrator signal in their order: empty when it passes, else the failure text.
std::string CheckCalibrator(double peakFrequency, double thdnRatio, double levelDb);
// The length of one recording (ms): 2048 ms at 48 kHz.
int LoudnessRecordMs(double sampleRate);
// The meters of the calibrator step: the RMS level and the THD+N.
HostMeterSetup LoudnessLevelMeter();
HostMeterSetup LoudnessDistortionMeter();

// Runs the whole script; the report goes into `folder`. `distance` is the distance the prompt
// starts with and keeps the entered one for the next run. Returns 0.
int RunLoudnessWizard(CWizardRun& run, const std::string& folder, double& distance);
