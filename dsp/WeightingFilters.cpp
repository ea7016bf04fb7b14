/*
 * Builds the frequency weightings as chains of filters that work in place on a block.
 * CBankWeightingFilter runs a filter bank, matched high-passes, a double pole and a gain; its
 * subclasses only supply corners, orders and the gain through WriteChannels, which PrepareForRate
 * calls once the rate has changed. The ITU-468 stage instead picks a row of parameters by rate and
 * sets up its bank and peaking filter for each block. CWeightingFilterSet finds a stage by its
 * code and passes rate, reset and history scaling on to all of them.
 */
#include "dsp/WeightingFilters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/ArrayStatistics.h"
#include "dsp/FrequencyWeighting.h"

namespace
{
// Pole frequencies of the A and C curves and their normalisations at 1 kHz (A1000 = -2.000 dB,
// C1000 = -0.062 dB).
constexpr double kPole1 = 20.598997;
constexpr double kPole2 = 107.65265;
constexpr double kPole3 = 737.86223;
constexpr double kPole4 = 12194.217;
// Each gain makes up for the loss of its curve at 1 kHz, so that the weighting reads 0 dB there:
// 10^(2.000 / 20) is about 1.259.
const double kAGain = std::pow(10.0, 2.000 / 20.0);
const double kCGain = std::pow(10.0, 0.062 / 20.0);
// The U low-pass as the AU and U stages build it, and the US1 high-pass.
constexpr double kULowPass = 12594.217;
constexpr int kUOrder = 6;
constexpr double kUS1HighPass = 12100.0;
constexpr double kUS1UpperCorner = 1000000.0;
constexpr int kUS1Order = 7;
// A high-pass channel carries this as its upper corner.
constexpr double kOpenCorner = 1e99;
}  // namespace

// Puts both poles at exp(-2 pi fc / fs) and fits the numerator so that the magnitude meets the
// analogue one at 0 Hz, at half the rate and at one frequency between. Both fc and fs must be
// above zero; b and a take three values each.
void DesignMatchedDoublePole(double fc, double fs, double* b, double* a)
{
    const double pole = std::exp(-2.0 * std::numbers::pi * fc / fs);
    a[0] = 1.0;
    a[1] = -2.0 * pole;
    a[2] = pole * pole;
    // A second-order polynomial's squared magnitude on the unit circle is
    // P0 cos^2(w/2) + P1 sin^2(w/2) + P2 sin^2(w), with P0 = (c0 + c1 + c2)^2, P1 = (c0 - c1 + c2)^2 and
    // P2 = -4 c0 c2; the numerator's three terms follow from the target at three frequencies.
    const auto target = [fc](double f)
    {
        // This is the squared magnitude of two equal first-order low-passes: 1 at 0 Hz and 1/4,
        // about -6 dB, at fc.
        const double r = 1.0 + (f / fc) * (f / fc);
        return 1.0 / (r * r);
    };
    const double a0 = (1.0 + a[1] + a[2]) * (1.0 + a[1] + a[2]);
    const double a1 = (1.0 - a[1] + a[2]) * (1.0 - a[1] + a[2]);
    const double a2 = -4.0 * a[2];
    // The third point must lie strictly between 0 Hz and half the rate, since phi2 is zero at both
    // ends and is divided by below. For kPole4 it is the corner itself at 48000 Hz, but 5512.5 Hz
    // at 22050 Hz, where the corner lies above half the rate.
    const double match = fc < 0.5 * fs ? fc : 0.25 * fs;
    const double half = std::sin(std::numbers::pi * match / fs);
    const double phi1 = half * half;
    const double phi0 = 1.0 - phi1;
    const double phi2 = 4.0 * phi0 * phi1;
    const double b0 = a0;
    // At half the rate the P0 and P2 terms vanish, so the target there fixes this term alone, just
    // as the target of 1 at 0 Hz makes b0 equal to a0.
    const double b1 = target(0.5 * fs) * a1;
    const double b2 = (target(match) * (a0 * phi0 + a1 * phi1 + a2 * phi2) - b0 * phi0 - b1 * phi1) / phi2;
    // Goes back from the three terms to coefficients: sum is b[0] + b[1] + b[2], alternating is
    // b[0] - b[1] + b[2], and outer is therefore b[0] + b[2]. With b2 = -4 b[0] b[2] the outer two
    // are the roots of a quadratic, of which b[0] takes the larger; the max keeps the square root
    // real.
    const double sum = std::sqrt(b0);
    const double alternating = std::sqrt(b1);
    const double outer = 0.5 * (sum + alternating);
    b[1] = 0.5 * (sum - alternating);
    b[0] = 0.5 * (outer + std::sqrt(std::max(outer * outer + b2, 0.0)));
    b[2] = outer - b[0];
}

void DesignMatchedHighPass(double fc, double fs, double* b, double* a)
{
    // H(z) = g (1 - z^-1) / (1 - p z^-1). Its slope at 0 Hz, g / (1 - p) per radian of the rate,
    // equals the analogue fs / (2 pi fc); its magnitude at half the rate, 2 g / (1 + p), equals the
    // analogue (fs / 2) / sqrt((fs / 2)^2 + fc^2). Together: (1 - p) / (1 + p) = r below.
    const double half = 0.5 * fs;
    const double nyquistMagnitude = half / std::sqrt(half * half + fc * fc);
    const double r = nyquistMagnitude * std::numbers::pi * fc / fs;
    // For positive fc and fs r is positive, which keeps the pole inside the unit circle. A corner
    // of 20.598997 Hz at 48000 Hz gives r of about 0.00135, a pole of 0.9973 and a gain of 0.9987.
    const double pole = (1.0 - r) / (1.0 + r);
    const double gain = (1.0 - pole) * fs / (2.0 * std::numbers::pi * fc);
    b[0] = gain;
    b[1] = -gain;
    a[0] = 1.0;
    a[1] = -pole;
}

CBankWeightingFilter::CBankWeightingFilter()
{
    m_bank.m_bEnabled = 1;
    for (CIirFilter& section : m_highPasses)
    {
        section.m_bOwnsCoefficients = 1;
        // The sizes here and for the double pole match the coefficient counts that PrepareForRate
        // passes to SetCoefficients.
        section.Reserve(2, 2);
    }
    m_doublePole.m_bOwnsCoefficients = 1;
    m_doublePole.Reserve(3, 3);
}

// Replaces the list of corners and drops those beyond kMaxHighPasses. Nothing is designed yet;
// PrepareForRate does that after WriteChannels. A corner given twice yields two sections in
// series.
void CBankWeightingFilter::SetMatchedHighPasses(std::initializer_list<double> corners)
{
    m_nHighPasses = 0;
    for (const double corner : corners)
        if (m_nHighPasses < kMaxHighPasses)
            m_highPassCorners[static_cast<std::size_t>(m_nHighPasses++)] = corner;
}

void CBankWeightingFilter::SetHighPass(int channel, double corner, int order)
{
    m_bank.m_dLowCorner[channel] = corner;
    m_bank.m_dHighCorner[channel] = kOpenCorner;
    m_bank.m_nOrder[channel] = order;
    m_bank.m_nDesignKind[channel] = kDesignButterworth;
}

void CBankWeightingFilter::SetLowPass(int channel, double corner, int order)
{
    m_bank.m_dLowCorner[channel] = 0.0;
    m_bank.m_dHighCorner[channel] = corner;
    m_bank.m_nOrder[channel] = order;
    m_bank.m_nDesignKind[channel] = kDesignButterworth;
}

void CBankWeightingFilter::Process(float* samples, int count)
{
    // Setting the rate only stores a number, so the first block after a change pays for the
    // design.
    PrepareForRate();
    m_bank.Process(samples, count);
    for (int i = 0; i < m_nHighPasses; ++i)
        m_highPasses[static_cast<std::size_t>(i)].Process(samples, count);
    m_doublePole.Process(samples, count);
    ScaleArray(samples, count, m_dOutputFactor);
}

void CBankWeightingFilter::Reset()
{
    m_bank.Reset();
    for (CIirFilter& section : m_highPasses)
        section.Reset();
    m_doublePole.Reset();
}

// The parts feed one another, so they must all take the same factor. The output factor is applied
// after them and stays as it is.
void CBankWeightingFilter::ScaleHistory(double factor)
{
    m_bank.ScaleHistory(factor);
    for (CIirFilter& section : m_highPasses)
        section.ScaleHistory(factor);
    m_doublePole.ScaleHistory(factor);
}

// Does nothing while the rate is the one last built for, so a corner changed on its own is not
// picked up. WriteChannels has to run first, because it sets the channels and corners that the
// designs below read.
void CBankWeightingFilter::PrepareForRate()
{
    if (m_nSampleRate != m_nBuiltRate)
    {
        m_nBuiltRate = m_nSampleRate;
        m_dOutputFactor = WriteChannels(m_nSampleRate);
        m_bank.m_dSampleRate = m_nSampleRate;
        m_bank.m_bEnabled = 1;
        m_bank.Configure();
        for (int i = 0; i < m_nHighPasses; ++i)
        {
            CIirFilter& section = m_highPasses[static_cast<std::size_t>(i)];
            // Both matched designs divide by the rate, so without a positive one the sections are
            // released instead.
            if (m_nSampleRate > 0)
            {
                double b[2];
                double a[2];
                DesignMatchedHighPass(m_highPassCorners[static_cast<std::size_t>(i)], m_nSampleRate, b, a);
                section.SetCoefficients(2, 2, b, a);
            }
            else
            {
                section.Release();
            }
        }
        if (m_dDoublePoleCorner > 0.0 && m_nSampleRate > 0)
        {
            double b[3];
            double a[3];
            DesignMatchedDoublePole(m_dDoublePoleCorner, m_nSampleRate, b, a);
            m_doublePole.SetCoefficients(3, 3, b, a);
        }
        else
        {
            m_doublePole.Release();
        }
    }
}

// The four first-order high-passes supply the curve's zeros at 0 Hz and its lower poles, the
// double pole its upper end. The bank has no channels here, and the returned gain becomes the
// output factor.
double CAWeightingFilter::WriteChannels(int)
{
    m_bank.m_nCount = 0;
    SetMatchedHighPasses({kPole1, kPole1, kPole2, kPole3});
    m_dDoublePoleCorner = kPole4;
    return kAGain;
}

double CCWeightingFilter::WriteChannels(int)
{
    m_bank.m_nCount = 0;
    SetMatchedHighPasses({kPole1, kPole1});
    m_dDoublePoleCorner = kPole4;
    return kCGain;
}

double CAUWeightingFilter::WriteChannels(int)
{
    m_bank.m_nCount = 1;
    SetLowPass(0, kULowPass, kUOrder);
    SetMatchedHighPasses({kPole1, kPole1, kPole2, kPole3});
    return kAGain;
}

// A Butterworth low-pass has unity gain at low frequencies, so no correction is needed.
double CUWeightingFilter::WriteChannels(int)
{
    m_bank.m_nCount = 1;
    SetLowPass(0, kULowPass, kUOrder);
    return 1.0;
}

double CUS1WeightingFilter::WriteChannels(int)
{
    m_bank.m_nCount = 1;
    SetHighPass(0, kUS1HighPass, kUS1Order);
    // Must come after SetHighPass, which has just written kOpenCorner to this field.
    m_bank.m_dHighCorner[0] = kUS1UpperCorner;
    return 1.0;
}

CItu468WeightingFilter::CItu468WeightingFilter()
{
    m_bank.m_bEnabled = 1;
}

void CItu468WeightingFilter::SelectParameters(int fs)
{
    struct RateClass
    {
        double upTo, highPass, lowPass, peakFrequency, peakGain, peakQ, outputGain;
    };
    static constexpr RateClass kClasses[] = {
        {46050.0, 16000.0, 10300.0, 7000.0, -1.2, 1.0, 29.8},
        {72000.0, 16000.0, 10300.0, 8000.0, -1.8, 1.0, 28.56},
        {144000.0, 16000.0, 8000.0, 10000.0, -9.3, 1.0, 24.97},
        {1e99, 9800.0, 6350.0, 9300.0, -9.1, 1.2, 20.2},
    };
    for (const RateClass& c : kClasses)
    {
        // The first row whose limit is not below the rate wins, so the rows must stay in ascending
        // order: 44100 Hz takes the first, 48000 the second, 96000 the third and 192000 the last,
        // whose huge limit catches the rest.
        if (fs <= c.upTo)
        {
            m_dHighPassCorner = c.highPass;
            m_dLowPassCorner = c.lowPass;
            m_dPeakFrequency = c.peakFrequency;
            m_dPeakGain = c.peakGain;
            m_dPeakQ = c.peakQ;
            m_dOutputGain = c.outputGain;
            return;
        }
    }
}

void CItu468WeightingFilter::Configure(int fs)
{
    // The same limit as that of the third row in SelectParameters; the two must change together,
    // as the five-channel layout belongs to the last row's corners.
    const bool highRate = fs > 144000;
    m_bank.m_nCount = highRate ? 5 : 6;
    m_bank.m_dLowCorner[0] = m_dHighPassCorner;
    m_bank.m_dHighCorner[0] = kOpenCorner;
    m_bank.m_nOrder[0] = 1;
    m_bank.m_nDesignKind[0] = kDesignButterworth;
    for (int ch = 1; ch < m_bank.m_nCount; ++ch)
    {
        m_bank.m_dLowCorner[ch] = 0.0;
        m_bank.m_dHighCorner[ch] = m_dLowPassCorner;
        m_bank.m_nOrder[ch] = 1;
        m_bank.m_nDesignKind[ch] = kDesignButterworth;
    }
    // Overrides what the loop wrote for channel 1. The low-pass orders add up to five either way:
    // five channels of order 1, or one of order 2 and three of order 1.
    if (highRate)
    {
        m_bank.m_nOrder[1] = 2;
        m_bank.m_nDesignKind[1] = kDesignChebyshev;
        m_bank.m_dRippleDb[1] = 0.2;
    }
    m_bank.m_dSampleRate = fs;
    m_bank.m_bEnabled = 1;
    m_bank.Configure();
    m_peak.m_nType = kBiquadPeaking;
    m_peak.m_dFrequency = m_dPeakFrequency;
    // The sign is turned round: the first row's -1.2 reaches the peaking filter as 1.2.
    m_peak.m_dGainDb = -m_dPeakGain;
    m_peak.m_dQ = m_dPeakQ;
    m_peak.m_bTwice = 0;
    m_peak.m_bEnabled = 1;
}

void CItu468WeightingFilter::Process(float* samples, int count)
{
    // The parameters are rewritten for every block; the bank's filters redesign only when what they
    // see changes.
    m_nBuiltRate = m_nSampleRate;
    SelectParameters(m_nSampleRate);
    // Reads the members that SelectParameters has just set, so the order matters. It gives the
    // rate to the bank only; the peaking filter gets it below, before it runs.
    Configure(m_nSampleRate);
    m_bank.Process(samples, count);
    m_peak.m_dSampleRate = m_nSampleRate;
    m_peak.Process(samples, count);
    // Converts decibels to a factor: 29.8 dB in the first row is about 30.9.
    ScaleArray(samples, count, std::pow(10.0, m_dOutputGain * 0.05));
}

void CItu468WeightingFilter::Reset()
{
    m_bank.Reset();
    m_peak.Reset();
}

void CItu468WeightingFilter::ScaleHistory(double factor)
{
    m_bank.ScaleHistory(factor);
    m_peak.ScaleHistory(factor);
}

// The ITU-468 stage is not a CBankWeightingFilter, so GetBank cannot return it. Callers must
// expect null for a code with no stage and must not delete the result.
CFilterStage* CWeightingFilterSet::Get(int code)
{
    if (code == kWeightingItu468)
        return &m_weightingItu468;
    return GetBank(code);
}

CBankWeightingFilter* CWeightingFilterSet::GetBank(int code)
{
    switch (code)
    {
        case kWeightingA:
            return &m_weightingA;
        case kWeightingC:
            return &m_weightingC;
        case kWeightingU:
            return &m_weightingU;
        case kWeightingAU:
            return &m_weightingAU;
        case kWeightingUS1:
            return &m_weightingUS1;
        default:
            return nullptr;
    }
}

// The calls below reach the stages through this list alone. A new stage must be added here as well
// as to the lookup, or it would get no rate and no reset.
std::array<CFilterStage*, 6> CWeightingFilterSet::Stages()
{
    return {&m_weightingC, &m_weightingA, &m_weightingAU, &m_weightingU, &m_weightingUS1, &m_weightingItu468};
}

void CWeightingFilterSet::SetSampleRate(int sampleRate)
{
    for (CFilterStage* stage : Stages())
        stage->m_nSampleRate = sampleRate;
}

void CWeightingFilterSet::Reset()
{
    for (CFilterStage* stage : Stages())
        stage->Reset();
}

void CWeightingFilterSet::ScaleHistory(double factor)
{
    // Covers every stage, because the set does not record which one the caller is using.
    for (CFilterStage* stage : Stages())
        stage->ScaleHistory(factor);
}
