// Converts one stream of float samples by an arbitrary ratio (output samples per input sample)
// with the polyphase interpolation kernel of the Brevik library (31 taps, 1280 phases). The
// history, start index and time carry over between calls, so consecutive blocks join without a
// gap or a repeated sample.
//
// Threads: one thread at a time (the intake that owns the converter). Process allocates nothing.
#pragma once

#include <memory>
#include <vector>

// The kernel: for every output position t (in input samples, from `time`, step 1/factor) whose
// integer part k satisfies k + taps <= nx, y = x[k .. k + taps − 1] filtered by the kernel rows of
// the two phases around t − k, weighted linearly between them (h holds phases + 1 rows). Returns
// the number of outputs written.
int PolyphaseInterpolate(const double* h, int taps, const double* x, double* y, int nx, int phases,
                         double factor, double time);

// The kernel stretched: the same table read at phases scaled by `scale` (see KernelScale), so
// that its stop band begins where a tone or an image of the input's spectrum would land below
// kAliasFreeBand of the lower rate.
// `line` is the table's half before the centre as KernelLine lays it out: a stretched kernel's
// taps fall on scattered phases, which it reaches along one line instead of across the table's rows.
// x holds `reach` samples before the first output's position and after the last; the weights of
// each output are normalised to unit gain. Returns the number of outputs written.
int PolyphaseDecimate(const double* line, int taps, const double* x, double* y, int nx, int phases,
                      double factor, double time, double scale, int reach);

// The kernel table h (phases + 1 rows of taps) up to its centre as one line, sampled every
// 1/phases of a tap from -(taps / 2 + 1) to 0: entry i is row p, tap j with (j + 1) phases - p = i.
std::vector<double> KernelLine(const double* h, int taps, int phases);

class CSampleRateConverter
{
public:
    static constexpr int kStoreSize = 32768;
    static constexpr int kKeptHistory = 100;
    static constexpr int kTaps = 31;
    static constexpr int kPhases = 1280;
    // Taps before the centre tap.
    static constexpr int kCentre = kTaps / 2;
    // The most input samples a stretched kernel reaches to either side: the kept history holds
    // the samples before the next output's position and as many after it.
    static constexpr int kMaxReach = kKeptHistory / 2 - 2;
    // The kernel's window holds everything from this fraction of its input rate 104 dB down (read
    // between the table's phases at full width, tones come out 99 to 104 dB down there); it is flat
    // within 0.001 dB to 0.39 and halfway down (-6 dB) at 0.5.
    static constexpr double kKernelStopBand = 0.61;
    // Nothing folds below this fraction of the lower rate: the kernel's stop band is placed where
    // the first tone or image of the input would land there (see KernelScale). The 31 taps then
    // leave the band flat within 0.001 dB up to 0.36 of the lower rate (0.3 dB down at 0.4).
    static constexpr double kAliasFreeBand = 0.45;

    CSampleRateConverter();
    virtual ~CSampleRateConverter();
    CSampleRateConverter(const CSampleRateConverter&) = delete;
    CSampleRateConverter& operator=(const CSampleRateConverter&) = delete;

    // Converts n inputs; returns the number of outputs written to out (room for MaxOutput(n)).
    // Returns 0 and keeps its state when n is negative or does not fit the stores.
    int Process(const float* in, int n, float* out);
    // The most outputs a call with n inputs at the current ratio can write.
    int MaxOutput(int n) const;
    // The largest n whose call fits the stores at the current ratio.
    int MaxInput() const;
    // How far the kernel's argument is compressed (1: the table as it stands) and how many input
    // samples it then reaches to either side. The scale is (ratio - kAliasFreeBand x the lower
    // rate) / kKernelStopBand, at most 1 (from a ratio of 1.06 up, and at a ratio of exactly one)
    // and no smaller than kMaxReach allows (below a ratio of about 0.37).
    double KernelScale() const;
    int KernelReach() const;

    double m_dTime = 0.0;
    double m_dRatio = 1.0;
    std::unique_ptr<double[]> m_pHistory;
    std::unique_ptr<double[]> m_pOutput;
    int m_nLast = 1024;
    int m_nKeep = kKeptHistory;
    int m_nStart = kKeptHistory;

private:
    // The kernel as PolyphaseDecimate reads it, laid out once for all converters.
    const double* m_pKernelLine;
};
