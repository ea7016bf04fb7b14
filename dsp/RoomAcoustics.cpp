#include "dsp/RoomAcoustics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/CurveFit.h"
#include "dsp/ArrayStatistics.h"
#include "dsp/OctaveBandFilter.h"
#include "dsp/ThirdOctaveBandFilter.h"

namespace
{

constexpr double kCurveFloor = 1e-12;  // -120 dB
constexpr int kMaxFitPoints = 256;
constexpr int kMovingWindow = 1024;
// A fit is trusted down to 10 dB above the noise.
constexpr double kNoiseMargin = 10.0;
constexpr double kNoDynamicLimit = 1000.0;
// A dynamic range counts as short only when it falls short by more than three standard
// uncertainties of its estimate and a further 1.5 dB.
constexpr double kRangeCoverage = 3.0;
constexpr double kRangeAllowance = 1.5;
constexpr double kDbPerNeper = 4.342944819032518;  // 10 / ln 10
// The window over which the decay of interrupted noise is followed to find its evaluation range.
constexpr double kNoiseDecayTrendSeconds = 0.05;

// The fixed ranges of the second and third decay time.
constexpr double kT30Start = -5.0;
constexpr double kT30End = -35.0;
constexpr double kEdtStart = 0.0;
constexpr double kEdtEnd = -10.0;

double MeanSquare(const float* x, int from, int to)
{
    return to > from ? GetSumOfSquares(x + from, to - from) / (to - from) : 0.0;
}

double EnergyLevel(double meanSquare)
{
    return 10.0 * std::log10(std::max(meanSquare, 1e-300));
}

// Least-squares line through the block levels of x (blocks of `block` samples from `start`) whose
// centres lie in [fromX, toX) and which end before `last`; x in samples, y in dB. With stopLevel set,
// the blocks end at the first one below it instead. False with fewer than two blocks.
struct Line
{
    double slope = 0.0;
    double intercept = 0.0;
};

bool FitEnvelope(const float* x, int start, int last, int block, double fromX, double toX, bool useStopLevel,
                 double stopLevel, Line& line)
{
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (int b = start; b + block <= last; b += block)
    {
        const double centre = b + 0.5 * block;
        const double level = EnergyLevel(MeanSquare(x, b, b + block));
        if (useStopLevel ? level < stopLevel : centre >= toX)
            break;
        if (centre < fromX)
            continue;
        n += 1.0;
        sx += centre;
        sy += level;
        sxx += centre * centre;
        sxy += centre * level;
    }
    const double denominator = n * sxx - sx * sx;
    if (n < 2.0 || !(denominator > 0.0))
        return false;
    line.slope = (n * sxy - sx * sy) / denominator;
    line.intercept = (sy - line.slope * sx) / n;
    return std::isfinite(line.slope) && std::isfinite(line.intercept);
}

// Degrees of freedom of a mean square whose level (dB) scatters with variance `variance`:
// Var(10 lg X) = (10 / ln 10)^2 * trigamma(dof / 2) for a chi-squared X.
double DegreesOfFreedom(double variance)
{
    const double target = variance / (kDbPerNeper * kDbPerNeper);
    const auto trigamma = [](double x)
    {
        double sum = 0.0;
        for (; x < 6.0; x += 1.0)
            sum += 1.0 / (x * x);
        return sum + 1.0 / x + 1.0 / (2.0 * x * x) + 1.0 / (6.0 * x * x * x) - 1.0 / (30.0 * std::pow(x, 5));
    };
    double low = 0.05, high = 1e6;
    if (!(target > trigamma(high / 2.0)))
        return high;
    for (int i = 0; i < 60; ++i)
    {
        const double mid = std::sqrt(low * high);
        (trigamma(mid / 2.0) > target ? low : high) = mid;
    }
    return low;
}

// The level at which the decay starts above the noise (dB), and its standard uncertainty. Block
// levels averaged in dB read low where few independent samples make up a block (up to 2.5 dB in
// the lowest octave), so the start comes from the energy instead: the energy from the onset (the
// first sample within 20 dB of the peak) to the end of the integration, less the noise in it, plus
// the fitted tail, is that of a decay starting at E * (1 - r) per sample, r the fitted energy
// factor per sample. Its uncertainty follows from the scatter of the block levels about the line
// and the number of blocks that carry that energy.
void EstimateDecayStart(const float* x, int count, int block, const Line& line, double noise,
                        DecayTruncation& truncation)
{
    const float peak = FindPeakMagnitude(x, count, nullptr);
    int onset = 0;
    while (onset < truncation.end - 1 && !(std::fabs(x[onset]) >= 0.1f * peak))
        ++onset;
    const double decay = GetSumOfSquares(x + onset, truncation.end - onset) -
                         (truncation.end - onset) * noise + truncation.tailEnergy;
    const double start = decay * (1.0 - truncation.tailFactor);
    truncation.dynamicRange =
        start > 0.0 && noise > 0.0 ? std::max(0.0, 10.0 * std::log10(start / noise)) : 0.0;
    // Scatter of the block levels about the line, down to 10 dB above the noise.
    const double stop = (EnergyLevel(noise) + kNoiseMargin - line.intercept) / line.slope;
    double n = 0.0, sum = 0.0, squares = 0.0;
    for (int b = onset; b + block <= truncation.end && b + 0.5 * block < stop; b += block)
    {
        const double residual =
            EnergyLevel(MeanSquare(x, b, b + block)) - (line.intercept + line.slope * (b + 0.5 * block));
        n += 1.0;
        sum += residual;
        squares += residual * residual;
    }
    truncation.rangeUncertainty = 0.0;
    if (n < 3.0)
        return;
    const double variance = std::max(0.0, (squares - sum * sum / n) / (n - 1.0));
    const double dof = DegreesOfFreedom(variance);
    // Blocks weighted by an energy that falls by q per block count as (1 + q) / (1 - q) blocks.
    const double q = std::pow(truncation.tailFactor, block);
    const double blocks = q < 1.0 ? (1.0 + q) / (1.0 - q) : n;
    truncation.rangeUncertainty = kDbPerNeper * std::sqrt(2.0 / (dof * std::min(blocks, n)));
}

// The band of the filter's table at `index` over the whole signal, the filter starting from rest.
void RunBandFilter(CBandTableFilter& filter, float* signal, int count, double sampleRate, int index)
{
    filter.m_nBand = index;
    filter.m_nSampleRate = static_cast<int>(sampleRate);
    for (CIirFilter& section : filter.m_sections)
        section.Reset();
    filter.Process(signal, count);
}

// The decay time that sets a band's early windows (s): the fit between the caller's levels, else
// T30, else the early decay time; 0 when none was found.
double DecayTimeOfBand(const CRoomAcousticResults& results)
{
    for (double time : results.m_decayTimes)
        if (time > 0.0)
            return time;
    return 0.0;
}

// The length (samples) an early window of `window` samples takes behind a filter with the impulse
// response h: a decay with the energy factor r per sample has, filtered, the share G(W) / H of its
// energy beyond sample W, G(W) = sum over k of h(k)^2 r^max(W - k, 0) and H the energy of h, and
// unfiltered the share r^window beyond the window. G falls with W: the first W at which it reaches
// H r^window, or the one before where that lies closer in level; -1 when it never does (a decay so
// fast against the filter that the filter's own response is all that is left of it).
int FilteredWindow(const float* h, int count, double r, int window, double energy)
{
    const double target = energy * std::pow(r, window);
    if (!(target > 0.0))
        return -1;
    double weighted = 0.0;  // sum over k < W of h(k)^2 r^(W - k)
    double passed = 0.0;    // sum over k < W of h(k)^2
    double previous = energy;
    for (int w = 0; w < count; ++w)
    {
        const double g = weighted + std::max(energy - passed, 0.0);
        if (g <= target)
        {
            const bool before = w > 0 && std::log(previous / target) < std::log(target / std::max(g, 1e-300));
            return before ? w - 1 : w;
        }
        previous = g;
        const double e = static_cast<double>(h[w]) * h[w];
        weighted = r * (weighted + e);
        passed += e;
    }
    return -1;
}

EarlyWindowExtension WindowExtension(const float* h, int count, double sampleRate, double decayTime)
{
    double energy = 0.0, moment = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double e = static_cast<double>(h[i]) * h[i];
        energy += e;
        moment += e * i;
    }
    if (!(energy > 0.0))
        return {};
    const int centre = static_cast<int>(std::lround(moment / energy));
    if (!(decayTime > 0.0))
        return {centre, centre};
    const double r = std::pow(10.0, -6.0 / (decayTime * sampleRate));
    // A window the decay's rate cannot set takes the centre of the filter's energy.
    const auto extension = [&](int window)
    {
        const int filtered = FilteredWindow(h, count, r, window, energy);
        return filtered >= 0 ? filtered - window : centre;
    };
    return {extension(static_cast<int>(0.05 * sampleRate)), extension(static_cast<int>(0.08 * sampleRate))};
}

}  // namespace

CRoomAcousticResults::CRoomAcousticResults()
{
    Reset();
}

void CRoomAcousticResults::Reset()
{
    m_decayTime = kUnsetValue;
    m_halfDecayTime = kUnsetValue;
    m_c50 = kUnsetValue;
    m_c80 = kUnsetValue;
    m_d50 = kUnsetValue;
    m_d80 = kUnsetValue;
    m_energy = 0.0;
    m_nonLinearity = 0.0;
    m_intercept = 0.0;
    m_sti = kUnsetValue;
    m_rasti = kUnsetValue;
    m_octaveLastBand = 0;
    m_octaveCentres.fill(0.0f);
    m_octaveDecayTimes.fill(0.0f);
    m_octaveNonLinearity.fill(0.0f);
    m_octaveIntercepts.fill(0.0f);
    m_thirdLastBand = 0;
    m_thirdCentres.fill(0.0f);
    m_thirdDecayTimes.fill(0.0f);
    m_thirdNonLinearity.fill(0.0f);
    m_thirdIntercepts.fill(0.0f);
    m_thirdC50.fill(0.0f);
    m_thirdD80.fill(0.0f);
    m_decayTimes.fill(kUnsetValue);
}

int IsMonotonic(const float* values, int count, int direction)
{
    float previous = direction == 0 ? -1e37f : 1e37f;
    for (int i = 0; i < count; ++i)
    {
        if (direction == 0 ? values[i] < previous : values[i] > previous)
            return 0;
        previous = values[i];
    }
    return 1;
}

void SchroederIntegrate(const float* input, float* output, int count)
{
    DecayTruncation whole;
    whole.end = count;
    SchroederIntegrate(input, output, count, whole);
}

void SchroederIntegrate(const float* input, float* output, int count, const DecayTruncation& truncation)
{
    if (count <= 0)
        return;
    const int end = std::clamp(truncation.end, 0, count);
    // The total first, then the remainders backwards in extended precision (input may be output).
    long double sum = 0.0L;
    for (int i = 0; i < end; ++i)
        sum += static_cast<long double>(input[i]) * input[i];
    const long double tail = truncation.tailEnergy > 0.0 ? truncation.tailEnergy : 0.0L;
    const long double total = sum + tail;
    if (!(total > 0.0L))
    {
        std::fill(output, output + count, static_cast<float>(kCurveFloor));
        return;
    }
    long double remaining = tail;
    for (int i = end - 1; i >= 0; --i)
    {
        const double value = static_cast<double>(remaining / total);
        remaining += static_cast<long double>(input[i]) * input[i];
        output[i] = value > 0.0 ? static_cast<float>(value) : static_cast<float>(kCurveFloor);
    }
    // Beyond the end the fitted tail goes on decaying.
    double value = static_cast<double>(tail / total);
    for (int i = end; i < count; ++i)
    {
        value *= truncation.tailFactor;
        output[i] = value > kCurveFloor ? static_cast<float>(value) : static_cast<float>(kCurveFloor);
    }
}

void MovingMeanSquare(const float* input, float* output, int count, int window)
{
    if (count <= 0 || window < 1)
        return;
    double sum = 0.0;
    for (int k = 0; k < std::min(window, count); ++k)
        sum += static_cast<double>(input[k]) * input[k];
    for (int i = 0; i < count; ++i)
    {
        const int held = std::min(window, count - i);
        const double mean = std::max(sum, 0.0) / held;
        // The leaving and entering squares are read before output[i] may overwrite input[i].
        sum -= static_cast<double>(input[i]) * input[i];
        if (i + window < count)
            sum += static_cast<double>(input[i + window]) * input[i + window];
        output[i] = static_cast<float>(mean);
    }
}

DecayTruncation FindDecayTruncation(const float* signal, int count, double sampleRate)
{
    DecayTruncation result;
    result.end = std::max(count, 0);
    if (count < 2 || !(sampleRate > 0.0))
        return result;
    int peak = 0;
    if (!(FindPeakMagnitude(signal, count, &peak) > 0.0f))
        return result;
    // Exact zeros after the last sample (a zero-padded response) are no background noise.
    int last = count;
    while (last > peak + 1 && signal[last - 1] == 0.0f)
        --last;
    const int lastTenth = std::max(peak + 1, last - last / 10);
    double noise = MeanSquare(signal, lastTenth, last);
    if (!(noise > 0.0))
    {
        result.dynamicRange = kNoDynamicLimit;
        return result;
    }
    // Iterate: fit the envelope down to 10 dB above the noise, find where the line meets the noise,
    // re-estimate the noise beyond that point with blocks matched to the decay rate.
    int block = std::max(1, static_cast<int>(0.01 * sampleRate));
    Line line;
    bool found = false;
    double crossing = 0.0;
    for (int iteration = 0; iteration < 6; ++iteration)
    {
        const double noiseLevel = EnergyLevel(noise);
        Line next;
        bool fitted = false;
        if (!found)
            fitted = FitEnvelope(signal, peak, last, block, 0.0, 0.0, true, noiseLevel + kNoiseMargin, next);
        else
        {
            // The late decay: from 30 to 10 dB above the noise along the last line.
            const double toX = (noiseLevel + kNoiseMargin - line.intercept) / line.slope;
            const double fromX = (noiseLevel + kNoiseMargin + 20.0 - line.intercept) / line.slope;
            fitted = FitEnvelope(signal, peak, last, block, fromX, toX, false, 0.0, next);
            if (!fitted)
                fitted = FitEnvelope(signal, peak, last, block, 0.0, toX, false, 0.0, next);
        }
        if (!fitted || !(next.slope < 0.0))
            break;
        line = next;
        found = true;
        const double previous = crossing;
        crossing = (noiseLevel - line.intercept) / line.slope;
        const double per10dB = -10.0 / line.slope;
        block = std::max(1, static_cast<int>(std::min(per10dB / 5.0, 0.05 * sampleRate)));
        const double noiseFrom =
            std::clamp(crossing + per10dB, static_cast<double>(peak + 1), static_cast<double>(lastTenth));
        noise = MeanSquare(signal, static_cast<int>(noiseFrom), last);
        if (!(noise > 0.0))
            break;
        if (iteration > 0 && std::fabs(crossing - previous) < 0.5 * block)
            break;
    }
    if (!found)
        return result;
    const double noiseLevel = EnergyLevel(noise);
    crossing = (noiseLevel - line.intercept) / line.slope;
    result.end =
        static_cast<int>(std::clamp(crossing, static_cast<double>(peak + 1), static_cast<double>(last)));
    result.tailFactor = std::pow(10.0, 0.1 * line.slope);
    const double atEnd = std::pow(10.0, 0.1 * (line.intercept + line.slope * result.end));
    result.tailEnergy = result.tailFactor < 1.0 ? atEnd / (1.0 - result.tailFactor) : 0.0;
    if (!std::isfinite(result.tailEnergy))
        result.tailEnergy = 0.0;
    EstimateDecayStart(signal, count, block, line, noise, result);
    return result;
}

void ComputeDecayCurve(const float* input, float* output, int count, int mode, double sampleRate)
{
    if (mode == 0)
        SchroederIntegrate(input, output, count, FindDecayTruncation(input, count, sampleRate));
    else if (mode == 1)
    {
        MovingMeanSquare(input, output, count, kMovingWindow);
        const int head = std::min(count, static_cast<int>(0.2 * sampleRate));
        const double mean = head > 0 ? GetMean(output, head) : 0.0;
        if (mean > 0.0)
            for (int i = 0; i < count; ++i)
                output[i] = static_cast<float>(output[i] / mean);
    }
}

int FindEnergyOnset(const float* signal, int count, double sampleRate)
{
    if (count <= 0 || !(sampleRate > 0.0))
        return 0;
    int peak = 0;
    const float largest = FindPeakMagnitude(signal, count, &peak);
    const int w1 = static_cast<int>(0.001 * sampleRate);
    const int w10 = static_cast<int>(0.01 * sampleRate);
    // End marker: just after the last exact zero at or after the peak, else the peak. Exact zeros
    // at the very end (a zero-padded response) are padding, not the quiet end of the response.
    int end = count;
    while (end > peak + 1 && signal[end - 1] == 0.0f)
        --end;
    int k = end;
    while (k >= peak + 1 && signal[k - 1] != 0.0f)
        --k;
    if (k <= peak && end < count)
        k = end;
    // Onset: walk back from the peak while the millisecond before is more than 20 dB above the
    // noise. A noise of exactly 0 (a zero-padded response) stops at the first silent millisecond.
    int j = peak;
    if (w10 < k && w1 > 0)
    {
        const double noise = GetRms(signal + (k - w10), w10);
        while (j >= w1 && GetRms(signal + (j - w1), w1) > 10.0 * noise)
            --j;
    }
    // The sound arrives no later than its first sample within 20 dB of the peak: the peak of a
    // diffuse response may lie well after its start, and the noise before it is part of the decay.
    int arrival = 0;
    while (arrival < j && !(std::fabs(signal[arrival]) >= 0.1f * largest))
        ++arrival;
    return std::min(j, arrival);
}

void ComputeEnergyRatios(const float* signal, int count, double sampleRate, CRoomAcousticResults& results)
{
    ComputeEnergyRatios(signal, count, sampleRate, results, FindEnergyOnset(signal, count, sampleRate));
}

void ComputeEnergyRatios(const float* signal, int count, double sampleRate, CRoomAcousticResults& results,
                         int onset, EarlyWindowExtension extension)
{
    if (count <= 0 || !(sampleRate > 0.0) || onset < 0)
        return;
    const double energy = GetSumOfSquares(signal, count);
    const long long w50 = static_cast<long long>(0.05 * sampleRate) + std::max(extension.w50, 0);
    const long long w80 = static_cast<long long>(0.08 * sampleRate) + std::max(extension.w80, 0);
    if (onset + std::max(w50, w80) >= count)
        return;
    const double e50 = GetSumOfSquares(signal + onset, static_cast<int>(w50));
    const double e80 = GetSumOfSquares(signal + onset, static_cast<int>(w80));
    results.m_d50 = energy > 0.0 ? e50 / energy : kUnsetValue;
    results.m_d80 = energy > 0.0 ? e80 / energy : kUnsetValue;
    results.m_c50 = e50 / (energy - e50);
    results.m_c80 = e80 / (energy - e80);
}

namespace
{

// The regression of a decay curve in dB over the samples i1 .. i2 (`points` of them at most);
// the decay time to -60 dB, 0 when the line does not fall.
double FitDecayLine(const float* curve, int i1, int i2, double sampleRate, int points,
                    double* nonLinearityOut, double* interceptOut, double* slopeOut = nullptr)
{
    points = std::min(points, kMaxFitPoints);
    int step = (i2 - i1) / points;
    int n = points;
    if (step == 0)
    {
        // Crossings closer than the points: every sample between them.
        step = 1;
        n = i2 - i1;
    }
    std::array<float, kMaxFitPoints> x{};
    std::array<float, kMaxFitPoints> y{};
    for (int p = 0; p < n; ++p)
    {
        const int k = i1 + p * step;
        const double value = curve[k] > kCurveFloor ? curve[k] : kCurveFloor;
        x[static_cast<std::size_t>(p)] = static_cast<float>(k / sampleRate);
        y[static_cast<std::size_t>(p)] = static_cast<float>(10.0 * std::log10(value));
    }
    double slope = 0.0, intercept = 0.0, linearity = 0.0;
    LinearRegression(n, x.data(), y.data(), &slope, &intercept, &linearity);
    if (interceptOut)
        *interceptOut = intercept;
    if (nonLinearityOut)
        *nonLinearityOut = linearity;
    if (slopeOut)
        *slopeOut = slope;
    return slope < 0.0 && std::isfinite(slope) ? -60.0 / slope : 0.0;
}

// The evaluation range of a curve that fluctuates about its decay (the moving mean square of a
// noise decay, whose dips in a narrow band reach the start level while the noise still sounds and
// the stop level long before the decay does): the crossings are looked for on the curve's mean
// over a longer window (the mean of an exponential decay over any window falls at the decay's own
// rate), then taken again where the line fitted between them passes the two levels, so that the
// range is that of the decay rather than of its fluctuations. False when the curve does not fall
// through both levels.
bool FindFluctuatingDecayRange(const float* curve, int count, double sampleRate, double levelStart,
                               double levelEnd, int points, int& i1, int& i2)
{
    const double t1 = std::pow(10.0, levelStart / 10.0);
    const double t2 = std::pow(10.0, levelEnd / 10.0);
    const int half = std::max(1, static_cast<int>(kNoiseDecayTrendSeconds * 0.5 * sampleRate));
    double sum = 0.0;
    int from = 0, to = 0;  // the window [from, to) about each sample
    int lastAbove = -1;
    i1 = -1;
    i2 = -1;
    for (int i = 0; i < count; ++i)
    {
        for (; to < std::min(count, i + half + 1); ++to)
            sum += curve[to];
        for (; from < i - half; ++from)
            sum -= curve[from];
        const double mean = sum / (to - from);
        if (mean >= t1)
            lastAbove = i;
        if (mean < t2)
        {
            i2 = i;
            break;
        }
    }
    if (i2 < 0 || lastAbove < 0 || i2 <= lastAbove)
        return false;
    i1 = lastAbove;
    for (int pass = 0; pass < 2; ++pass)
    {
        double slope = 0.0, intercept = 0.0;
        if (!(FitDecayLine(curve, i1, i2, sampleRate, points, nullptr, &intercept, &slope) > 0.0))
            return false;
        const auto at = [&](double level)
        { return static_cast<int>(std::clamp((level - intercept) / slope * sampleRate, 0.0, count - 1.0)); };
        const int next1 = at(levelStart);
        const int next2 = at(levelEnd);
        if (next2 <= next1 + 1)
            return false;
        i1 = next1;
        i2 = next2;
    }
    return true;
}

// FitDecayTime for a curve that fluctuates about its decay, over the decay's range.
double FitFluctuatingDecayTime(const float* curve, int count, double sampleRate, double levelStart,
                               double levelEnd, int points, double* nonLinearityOut, double* interceptOut)
{
    if (interceptOut)
        *interceptOut = 0.0;
    int i1 = -1, i2 = -1;
    if (count < 1 || points < 1 || !(sampleRate > 0.0) ||
        !FindFluctuatingDecayRange(curve, count, sampleRate, levelStart, levelEnd, points, i1, i2))
        return 0.0;
    return FitDecayLine(curve, i1, i2, sampleRate, points, nonLinearityOut, interceptOut);
}

}  // namespace

double FitDecayTime(const float* curve, int count, double sampleRate, double levelStart, double levelEnd,
                    int points, double* nonLinearityOut, double* interceptOut)
{
    if (interceptOut)
        *interceptOut = 0.0;
    if (count < 1 || points < 1 || !(sampleRate > 0.0))
        return 0.0;
    const double t1 = std::pow(10.0, levelStart / 10.0);
    const double t2 = std::pow(10.0, levelEnd / 10.0);
    int i1 = -1;
    int i2 = -1;
    for (int i = 0; i < count && i2 < 0; ++i)
    {
        if (i1 < 0 && curve[i] < t1)
            i1 = i;
        if (curve[i] < t2)
            i2 = i;
    }
    if (i1 < 0 || i2 <= i1)
        return 0.0;
    return FitDecayLine(curve, i1, i2, sampleRate, points, nonLinearityOut, interceptOut);
}

double EvaluateDecayInPlace(float* work, int count, double sampleRate, double levelStart, double levelEnd,
                            int points, int decayMode, CRoomAcousticResults& results)
{
    const DecayTruncation truncation = FindDecayTruncation(work, count, sampleRate);
    // The decay starts with the sound's arrival, the first sample within 20 dB of the peak: a fit
    // from 0 dB must not take in the silence before it.
    int onset = 0;
    const float peak = FindPeakMagnitude(work, count, nullptr);
    while (onset < count - 1 && !(std::fabs(work[onset]) >= 0.1f * peak))
        ++onset;
    if (decayMode == 0)
        SchroederIntegrate(work, work, count, truncation);
    else
        ComputeDecayCurve(work, work, count, decayMode, sampleRate);
    const double starts[3] = {levelStart, kT30Start, kEdtStart};
    const double ends[3] = {levelEnd, kT30End, kEdtEnd};
    for (int r = 0; r < 3; ++r)
    {
        double nonLinearity = results.m_nonLinearity;
        double intercept = 0.0;
        const auto fit = decayMode == 1 ? FitFluctuatingDecayTime : FitDecayTime;
        double time = fit(work + onset, count - onset, sampleRate, starts[r], ends[r], points, &nonLinearity,
                          &intercept);
        // The line's level at the start of the response rather than at the onset.
        if (time > 0.0)
            intercept += 60.0 / time * (onset / sampleRate);
        // A lower level closer than 10 dB to the noise: the figure would be the noise's, not the room's.
        // The range is an estimate: only one that falls short beyond its uncertainty counts as short.
        const double range =
            truncation.dynamicRange + kRangeCoverage * truncation.rangeUncertainty + kRangeAllowance;
        if (time > 0.0 && range < -ends[r] + kNoiseMargin)
            time = kUnsetValue;
        results.m_decayTimes[static_cast<std::size_t>(r)] = time;
        if (r == 0)
        {
            results.m_nonLinearity = nonLinearity;
            results.m_intercept = intercept;
        }
    }
    results.m_decayTime = results.m_decayTimes[0];
    results.m_halfDecayTime = results.m_decayTime > 0.0 ? results.m_decayTime * 0.5 : results.m_decayTime;
    return results.m_decayTime;
}

void EvaluateRoomAcoustics(const float* signal, int count, double sampleRate, CRoomAcousticResults& results,
                           double levelStart, double levelEnd, int points, int decayMode, int onset,
                           int bandType, double bandFrequency)
{
    results.Reset();
    if (count <= 0)
        return;
    std::vector<float> work(signal, signal + count);
    EvaluateDecayInPlace(work.data(), count, sampleRate, levelStart, levelEnd, points, decayMode, results);
    const EarlyWindowExtension extension =
        bandType != 0
            ? BandWindowExtension(sampleRate, bandFrequency, bandType, count, DecayTimeOfBand(results))
            : EarlyWindowExtension{};
    ComputeEnergyRatios(signal, count, sampleRate, results,
                        onset >= 0 ? onset : FindEnergyOnset(signal, count, sampleRate), extension);
}

EarlyWindowExtension BandWindowExtension(double sampleRate, double frequency, int bandType, int count,
                                         double decayTime)
{
    if (count <= 0 || (bandType != 1 && bandType != 3))
        return {};
    std::vector<float> impulse(static_cast<std::size_t>(count), 0.0f);
    impulse[0] = 1.0f;
    COctaveBandFilter octave;
    CThirdOctaveBandFilter third;
    CBandTableFilter& filter =
        bandType == 3 ? static_cast<CBandTableFilter&>(third) : static_cast<CBandTableFilter&>(octave);
    if (!ApplyBandFilter(filter, impulse.data(), count, sampleRate, frequency))
        return {};
    return WindowExtension(impulse.data(), count, sampleRate, decayTime);
}

bool ApplyBandFilter(CBandTableFilter& filter, float* signal, int count, double sampleRate, double frequency)
{
    for (int i = 0; i < filter.m_nBandCount; ++i)
        if (filter.m_pCentres[i] >= frequency)
        {
            RunBandFilter(filter, signal, count, sampleRate, i);
            return filter.IsLoaded();
        }
    return false;
}

bool ApplyBandFilter(float* signal, int count, double sampleRate, double frequency, int bandType)
{
    if (bandType == 1)
    {
        COctaveBandFilter filter;
        return ApplyBandFilter(filter, signal, count, sampleRate, frequency);
    }
    if (bandType == 3)
    {
        CThirdOctaveBandFilter filter;
        return ApplyBandFilter(filter, signal, count, sampleRate, frequency);
    }
    return false;
}

bool HasBandFilter(double sampleRate, double frequency, int bandType)
{
    // An empty run builds the filter for the band and rate and filters nothing.
    return ApplyBandFilter(nullptr, 0, sampleRate, frequency, bandType);
}

std::int32_t EvaluateRoomAcousticsPerBand(const float* signal, int count, double sampleRate,
                                          double levelStart, double levelEnd, int points, int bandType,
                                          float* centresOut, float* decayTimesOut, float* nonLinearityOut,
                                          float* interceptsOut, double lowerLimit, double upperLimit,
                                          float* c50Out, float* d80Out, int decayMode)
{
    COctaveBandFilter octave;
    CThirdOctaveBandFilter third;
    const bool thirds = bandType == 3;
    CBandTableFilter& filter =
        thirds ? static_cast<CBandTableFilter&>(third) : static_cast<CBandTableFilter&>(octave);
    const double top = (sampleRate / 2.0) * std::pow(2.0, 1.0 / (2.0 * (thirds ? 3 : 1)));
    double lower = 50.0;
    double upper = std::min(top, 11000.0);
    if (lowerLimit > 0.0)
        lower = lowerLimit;
    if (upperLimit > 0.0)
        upper = std::min(upperLimit, top);
    if (lower >= upper)
        lower = 50.0;
    // The bands above the lower limit, up to and including the first above the upper limit.
    centresOut[0] = 0.0f;
    int first = -1;
    int taken = 0;
    for (int i = 0; i < filter.m_nBandCount; ++i)
    {
        const double centre = filter.m_pCentres[i];
        if (centre > lower)
        {
            if (first < 0)
                first = i;
            centresOut[taken++] = static_cast<float>(centre);
        }
        if (centre > upper)
            break;
    }
    std::vector<float> work(static_cast<std::size_t>(std::max(count, 0)));
    // Every band's early energy is counted from the direct sound's arrival, found once on the
    // broadband response (a band's own maximum may come tens of milliseconds later), and its early
    // windows are extended for the band filter and the band's decay time (BandWindowExtension).
    const int onset = thirds ? FindEnergyOnset(signal, count, sampleRate) : 0;
    std::vector<float> impulse(thirds ? work.size() : 0);
    const auto evaluate = [&](int m, bool filtered)
    {
        std::copy_n(signal, count, work.data());
        if (filtered)
        {
            RunBandFilter(filter, work.data(), count, sampleRate, first + m);
            // No filter for this band at this rate: the copy is the broadband response, whose
            // figures are not the band's.
            if (!filter.IsLoaded())
            {
                decayTimesOut[m] = static_cast<float>(kUnsetValue);
                nonLinearityOut[m] = 0.0f;
                interceptsOut[m] = 0.0f;
                if (thirds)
                {
                    c50Out[m] = static_cast<float>(kUnsetValue);
                    d80Out[m] = static_cast<float>(kUnsetValue);
                }
                return;
            }
        }
        CRoomAcousticResults band;
        const double time = EvaluateDecayInPlace(work.data(), count, sampleRate, levelStart, levelEnd, points,
                                                 decayMode, band);
        decayTimesOut[m] = static_cast<float>(time > 0.0 ? time * 1000.0 : time);
        nonLinearityOut[m] = static_cast<float>(band.m_nonLinearity);
        interceptsOut[m] = static_cast<float>(band.m_intercept);
        if (filtered && thirds && count > 0)
        {
            std::fill(impulse.begin(), impulse.end(), 0.0f);
            impulse[0] = 1.0f;
            RunBandFilter(filter, impulse.data(), count, sampleRate, first + m);
            std::copy_n(signal, count, work.data());
            RunBandFilter(filter, work.data(), count, sampleRate, first + m);
            ComputeEnergyRatios(work.data(), count, sampleRate, band, onset,
                                WindowExtension(impulse.data(), count, sampleRate, DecayTimeOfBand(band)));
            c50Out[m] = static_cast<float>(band.m_c50);
            d80Out[m] = static_cast<float>(band.m_d80);
        }
    };
    if (taken == 0)
    {
        evaluate(0, false);
        return -1;
    }
    for (int m = taken - 1; m >= 0; --m)
        evaluate(m, true);
    return taken - 1;
}
