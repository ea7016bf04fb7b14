// The level of a sine at any one frequency in a stretch of samples, read through a Kaiser window
// (beta 18): a sine more than kMainLobeBins bins away leaks less than -140 dB into the reading, so
// an alias 100 dB below a full-scale tone a few bins off is measured, not the tone's skirt.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

namespace testsupport
{

class SineLevels
{
public:
    // Bins (of 1 / size cycles per sample) within which two sines cannot be told apart.
    static constexpr double kMainLobeBins = 6.0;

    explicit SineLevels(std::span<const float> samples) : m_weighted(samples.size())
    {
        constexpr double kBeta = 18.0;
        const std::size_t n = samples.size();
        const double norm = BesselI0(kBeta);
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i)
        {
            const double r = n > 1 ? 2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0 : 0.0;
            const double w = BesselI0(kBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
            m_weighted[i] = w * samples[i];
            sum += w;
        }
        m_gain = sum > 0.0 ? 2.0 / sum : 0.0;
    }

    // The width of one bin in cycles per sample.
    double Bin() const { return m_weighted.empty() ? 1.0 : 1.0 / static_cast<double>(m_weighted.size()); }

    // The amplitude of the sine at `frequency` (cycles per sample, 0 < frequency < 0.5) in dB re a
    // full-scale sine.
    double Db(double frequency) const
    {
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < m_weighted.size(); ++i)
        {
            // The angle reduced to one turn first, so that a long stretch keeps its precision.
            const double turns = frequency * static_cast<double>(i);
            const double angle = 2.0 * std::numbers::pi * (turns - std::floor(turns));
            re += m_weighted[i] * std::cos(angle);
            im -= m_weighted[i] * std::sin(angle);
        }
        return 20.0 * std::log10(std::max(m_gain * std::hypot(re, im), 1e-15));
    }

private:
    static double BesselI0(double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 200 && term > 1e-17 * sum; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }

    std::vector<double> m_weighted;
    double m_gain = 0.0;
};

// The frequency (Hz) of the sine in samples taken at `rate`: the rising zero crossings give it to a
// few hertz, the peak of its spectrum near there to a hundredth of a hertz. 0 for silence.
inline double SineFrequency(std::span<const float> samples, double rate)
{
    int crossings = 0;
    std::size_t firstCrossing = 0;
    std::size_t lastCrossing = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            if (crossings++ == 0)
                firstCrossing = i;
            lastCrossing = i;
        }
    if (crossings < 3)
        return 0.0;
    const double coarse =
        static_cast<double>(crossings - 1) / static_cast<double>(lastCrossing - firstCrossing);
    const SineLevels levels(samples);
    // Golden-section search for the spectrum's peak within its main lobe.
    double low = coarse - 2.0 * levels.Bin();
    double high = coarse + 2.0 * levels.Bin();
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    while (high - low > 1e-8)
    {
        const double a = high - ratio * (high - low);
        const double b = low + ratio * (high - low);
        if (levels.Db(a) > levels.Db(b))
            high = b;
        else
            low = a;
    }
    return (low + high) / 2.0 * rate;
}

}  // namespace testsupport
