// The three reverberation wizards: with a chirp (the room excited by a logarithmic sweep whose
// response is deconvolved), with an impulsive source (a bang that the user makes, captured by the
// trigger) and with interrupted noise (pink noise switched off, its falling edge captured). Each
// measures the ambient noise, measures and evaluates the room's decay and writes the room report
// ("Room_Report": log, details and summary pages, pictures, recordings and "report.zip").
//
// Threads: the scripts run on the wizard's worker thread; they reach the window only through the
// measurement host.
#pragma once

#include <string>

#include "applications/MeasurementHost.h"

class CWizardRun;

enum class ReverbWizardKind
{
    Chirp,
    ImpulsiveSource,
    InterruptedNoise,
};

// The working values of a run: the stored settings with their unusable values replaced (the
// stored record itself stays as it is).
struct ReverbValues
{
    double sr = 0.0;
    double fmin = 0.0;
    double fmax = 0.0;
    double cfmin = 0.0;
    double cfmax = 0.0;
    int N = 0;
    int A = 0;
    double Lchirp = 0.0;
    double Tthd = 0.0;
    double Thead = 0.0;
    double cal = 0.0;
    double startLevel = 0.0;
    double stopLevel = 0.0;
    double timeWindow = 0.0;
};
ReverbValues MakeReverbValues(const CSoundIn::ReverbWizardSettings& settings, double sampleRate, double cal,
                              ReverbWizardKind kind);

// The averaging count of a chirp size: 4, or 2 above 66000 points.
int ChirpAveragingCount(int chirpSize);
// The computed waits (ms): A chirps of N points at the rate, and one recorded chirp with its
// reverberation (1.5 N / sr).
int ChirpAveragesWaitMs(int averages, int chirpSize, double sampleRate);
int ChirpResponseWaitMs(int chirpSize, double sampleRate);
// The chirp's response is taken from the second block analysed after the start, waited for at
// most this long (ms) after the computed wait: three periods and 5 s for a window that lags.
int ChirpResponseLimitMs(int chirpSize, double sampleRate);
inline constexpr int kChirpResponseBlocks = 2;
// The trigger level of the bang (0.5 of the calibrated full scale) and of the falling noise edge
// (20 dB below the noise level).
double BangTriggerLevel(double cal);
double NoiseEdgeTriggerLevel(double noiseLevelDb);

// The meters of the sine step.
HostMeterSetup LevelMeterSetup(double cal, double silenceDb, double distance);
HostMeterSetup DistortionMeterSetup(double thdnThreshold);

// The literal messages of the trigger wizards.
inline constexpr const char* kBangPromptFormat =
    "Der Ruhepegel wurde vermessen (%.1fdB(Z)).\nNach dieser Dialogbox ist das Programm aktiv und wartet auf "
    "den "
    "Knall, den Sie mit einem Ballon, einer Pistole etc. auslösen können.";
inline constexpr const char* kNoisePromptFormat =
    "Der Ruhepegel wurde vermessen (%.1fdB(Z)).\nNach dieser Dialogbox ist das Programm aktiv und wartet auf "
    "Rauschsignal.\nDer Pegel sollte mindestens %.1fdB über dem Ruhepegel liegen";
inline constexpr const char* kNoiseDetectedFormat =
    "Das Signal wurde erkannt (%.1fdB).\nNach dieser Dialogbox ist das Programm aktiv und schaltet die "
    "Rauschquelle ab.\nEine externe Rauschquelle schalten Sie jetzt aus.";
inline constexpr const char* kNoSignalQuestion =
    "Es konnte kein Signal erkannt werden.\nMöchten Sie es erneut probieren?";
inline constexpr const char* kNoEdgeQuestion =
    "Es konnte keine fallende Flanke erkannt werden.\nMöchten Sie es erneut probieren?";
// A recording whose evaluation gives no reverberation time at all, neither over the whole range
// nor in any band: the log's line and the box's text.
inline constexpr const char* kNoDecayLine =
    "Error: No reverberation time could be evaluated: the recording shows no decay above the noise floor.\n";
inline constexpr const char* kNoDecayBox =
    "Es konnte keine Nachhallzeit ermittelt werden: die Aufnahme zeigt keinen Abfall über dem "
    "Ruhepegel.\nDie Messung ist fehlgeschlagen.";
// A captured block that the analysis has not shown this long (ms) after the settle wait that
// follows the capture: the log's line and the box's text. The trigger holds the block as soon as it
// is collected; the window shows it only once the analysis has taken it.
inline constexpr int kCapturedBlockLimitMs = 5000;
inline constexpr const char* kCaptureNotShownLine =
    "Error: The captured block was not analysed in time; no reverberation time was evaluated.\n";
inline constexpr const char* kCaptureNotShownBox =
    "Der aufgenommene Block wurde nicht rechtzeitig ausgewertet.\nDie Messung ist fehlgeschlagen.";
inline constexpr const char* kRoomReportName = "Room_Report";
// The fixed distance of the noise above the ambient noise in the interrupted-noise wizard (dB).
inline constexpr double kNoiseDistanceDb = 45.0;
// Polls of one trigger or level wait before the user is asked (trigger: 100 ms, level: 300 ms).
inline constexpr int kTriggerPolls = 200;

// Runs the wizard's whole script on the run, from the opening to the finish. The run's report
// goes into `folder`. Returns 0.
int RunReverbWizard(CWizardRun& run, ReverbWizardKind kind, const std::string& folder);
