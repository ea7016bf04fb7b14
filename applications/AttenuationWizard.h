// The attenuation wizard: the sound attenuation between two rooms, measured with two calibrated
// microphones (input channel 1 in the sending room, input channel 2 in the receiving room). It
// measures the ambient noise of both, excites the sending room with white noise and with a chirp,
// and reports the level difference of the two channels over the chosen range and per third-octave
// band, from the power spectra of the white noise and from the impulse responses of the chirp
// ("Room_Report").
//
// Threads: the script runs on the wizard's worker thread and reaches the window only through the
// measurement host.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "applications/MeasurementHost.h"

class CWizardRun;

// The range the wizard runs with when its prompt is cancelled (Hz).
inline constexpr double kAttenuationDefaultLow = 100.0;
inline constexpr double kAttenuationDefaultHigh = 10000.0;
// The working buffers: spectra and impulse responses, and the band arrays.
inline constexpr int kAttenuationBufferPoints = 65536;
inline constexpr int kAttenuationMaxBands = 256;

// The range: asked again until Cancel (the default range) or OK with "bis" above "von".
void AskAttenuationRange(CMeasurementHost& host, double& low, double& high);
// The waits (ms) of the ambient noise and of the chirp's power spectrum.
int AttenuationNoiseWaitMs(double sampleRate);
int AttenuationChirpWaitMs(double sampleRate);

// The attenuation per third-octave band between two power spectra of `points` bins (0 to half the
// rate): 10·log10 of the first's band sum less 10·log10 of the second's. The spectra are read up to
// the working buffer's length; the band centres go to `centres`. Returns the band count.
int BandAttenuation(std::span<const float> first, std::span<const float> second, int points,
                    double sampleRate, double low, double high, std::vector<float>& centres,
                    std::vector<float>& attenuation);
// The power spectrum of an impulse response (its first 65536 samples, zero-padded), as the band
// sums read it: 32768 bins.
std::vector<float> ImpulsePowerSpectrum(std::span<const float> impulse);

// Runs the whole script; the report goes into `folder`. Returns 0.
int RunAttenuationWizard(CWizardRun& run, const std::string& folder);
