// The transfer function of a linear system measured from its input and output records, as an
// analyser does with a noise signal: Hann-windowed segments overlapping by half, H = sum(X* Y) /
// sum(|X|^2) per bin. Because input and output are the same noise, the estimate needs no long
// averaging; uncorrelated quantisation noise averages out. A record with splices (an output that
// ran dry and repeated or dropped a period) is measured with the median over the segments of each
// bin's |Y / X| instead, which the few segments across a splice do not move. Header only, for the
// tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <span>
#include <vector>

namespace testsupport
{

// In-place radix-2 transform of a power-of-two length.
inline void Fft(std::vector<std::complex<double>>& x)
{
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        const std::complex<double> step =
            std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(length));
        for (std::size_t start = 0; start < n; start += length)
        {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < length / 2; ++k)
            {
                const std::complex<double> a = x[start + k];
                const std::complex<double> b = x[start + k + length / 2] * w;
                x[start + k] = a + b;
                x[start + k + length / 2] = a - b;
                w *= step;
            }
        }
    }
}

enum class Averaging
{
    CrossSpectrum,
    Median,
};

class TransferFunction
{
public:
    // `input` and `output` are records of the same length; `segment` a power of two.
    TransferFunction(std::span<const double> input, std::span<const double> output, double sampleRate,
                     std::size_t segment = 16384, Averaging averaging = Averaging::CrossSpectrum)
        : m_rate(sampleRate), m_segment(segment), m_cross(segment / 2 + 1), m_power(segment / 2 + 1)
    {
        std::vector<std::vector<double>> ratios(m_cross.size());
        std::vector<double> window(segment);
        for (std::size_t i = 0; i < segment; ++i)
            window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                             static_cast<double>(segment));
        std::vector<std::complex<double>> x(segment);
        std::vector<std::complex<double>> y(segment);
        const std::size_t length = std::min(input.size(), output.size());
        for (std::size_t start = 0; start + segment <= length; start += segment / 2)
        {
            for (std::size_t i = 0; i < segment; ++i)
            {
                x[i] = input[start + i] * window[i];
                y[i] = output[start + i] * window[i];
            }
            Fft(x);
            Fft(y);
            for (std::size_t k = 0; k < m_cross.size(); ++k)
            {
                m_cross[k] += std::conj(x[k]) * y[k];
                m_power[k] += std::norm(x[k]);
                if (averaging == Averaging::Median && std::norm(x[k]) > 0.0)
                    ratios[k].push_back(std::abs(y[k] / x[k]));
            }
        }
        if (averaging != Averaging::Median)
            return;
        // The median ratio takes the place of the averaged one (as a cross spectrum over a unit power).
        for (std::size_t k = 0; k < m_cross.size(); ++k)
        {
            std::vector<double>& r = ratios[k];
            if (r.empty())
                continue;
            std::nth_element(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(r.size() / 2), r.end());
            m_cross[k] = r[r.size() / 2];
            m_power[k] = 1.0;
        }
    }

    // |H| in dB at a frequency, interpolated linearly between the bins.
    double MagnitudeDb(double frequency) const
    {
        const double position = frequency / m_rate * static_cast<double>(m_segment);
        const auto k =
            static_cast<std::size_t>(std::clamp(position, 0.0, static_cast<double>(m_cross.size() - 2)));
        const double t = std::clamp(position - static_cast<double>(k), 0.0, 1.0);
        return (1.0 - t) * BinDb(k) + t * BinDb(k + 1);
    }

    // The mean of |H| in dB over the bins from f1 to f2.
    double MeanDb(double f1, double f2) const
    {
        double sum = 0.0;
        int count = 0;
        for (std::size_t k = 1; k < m_cross.size(); ++k)
        {
            const double f = static_cast<double>(k) * m_rate / static_cast<double>(m_segment);
            if (f >= f1 && f <= f2)
            {
                sum += BinDb(k);
                ++count;
            }
        }
        return count > 0 ? sum / count : -1000.0;
    }

    // The lowest frequency above `from` at which the magnitude rises through `levelDb` (for a
    // high-pass's corner), interpolated between bins; -1 when it never does.
    double RisingCrossing(double levelDb, double from, double to) const
    {
        const double binWidth = m_rate / static_cast<double>(m_segment);
        for (std::size_t k = 1; k + 1 < m_cross.size(); ++k)
        {
            const double f = static_cast<double>(k) * binWidth;
            if (f < from || f > to)
                continue;
            const double a = BinDb(k);
            const double b = BinDb(k + 1);
            if (a < levelDb && b >= levelDb)
                return f + binWidth * (levelDb - a) / (b - a);
        }
        return -1.0;
    }

private:
    double BinDb(std::size_t k) const
    {
        if (m_power[k] <= 0.0)
            return -1000.0;
        return 20.0 * std::log10(std::abs(m_cross[k]) / m_power[k] + 1e-300);
    }

    double m_rate;
    std::size_t m_segment;
    std::vector<std::complex<double>> m_cross;
    std::vector<double> m_power;
};

// The RIAA playback response in dB relative to 1 kHz, from its time constants 3180, 318 and 75 us.
inline double RiaaPlaybackDb(double frequency)
{
    const auto magnitude = [](double f)
    {
        const std::complex<double> s(0.0, 2.0 * std::numbers::pi * f);
        return std::abs((1.0 + s * 318e-6) / ((1.0 + s * 3180e-6) * (1.0 + s * 75e-6)));
    };
    return 20.0 * std::log10(magnitude(frequency) / magnitude(1000.0));
}

}  // namespace testsupport
