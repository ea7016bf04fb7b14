#include "engine/SampleRateConverter.h"

#include "filtercoeffs/Brevik.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using BlendedDotFunction = double (*)(const double*, const double*, double, const double*, int);

// Σ (row[j] + fraction·(next[j] − row[j]))·x[j]: the two rows blended first, a vector of taps at
// once. Written once and compiled twice, for AVX2 with FMA (four taps) and for the baseline (two);
// the processor chooses at run time.
#define SRC_BLENDED_DOT(NAME, WIDTH)                                                               \
    double NAME(const double* row, const double* next, double fraction, const double* x, int taps) \
    {                                                                                              \
        typedef double Vec __attribute__((vector_size(WIDTH * sizeof(double))));                   \
        Vec sum = {};                                                                              \
        int j = 0;                                                                                 \
        for (; j + WIDTH <= taps; j += WIDTH)                                                      \
        {                                                                                          \
            Vec r, n, v;                                                                           \
            __builtin_memcpy(&r, row + j, sizeof r);                                               \
            __builtin_memcpy(&n, next + j, sizeof n);                                              \
            __builtin_memcpy(&v, x + j, sizeof v);                                                 \
            sum += (r + fraction * (n - r)) * v;                                                   \
        }                                                                                          \
        double total = 0.0;                                                                        \
        for (int lane = 0; lane < WIDTH; ++lane)                                                   \
            total += sum[lane];                                                                    \
        for (; j < taps; ++j)                                                                      \
            total += (row[j] + fraction * (next[j] - row[j])) * x[j];                              \
        return total;                                                                              \
    }

// clang-format off
__attribute__((target("avx2,fma"))) SRC_BLENDED_DOT(BlendedDotAvx2, 4)
SRC_BLENDED_DOT(BlendedDotBaseline, 2)
#undef SRC_BLENDED_DOT

BlendedDotFunction ChooseBlendedDot()
{
    return (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) ? &BlendedDotAvx2
                                                                             : &BlendedDotBaseline;
}
// clang-format on
}  // namespace

int PolyphaseInterpolate(const double* h, int taps, const double* x, double* y, int nx, int phases,
                         double factor, double time)
{
    static const BlendedDotFunction blendedDot = ChooseBlendedDot();
    const double dt = 1.0 / factor;
    double t = time;
    int m = 0;
    for (int k = 0; k <= nx - taps - 1; ++k)
    {
        const double* xk = x + k;
        while (t >= k && t < k + 1)
        {
            // Between the two nearest phases, linearly: the nearest phase alone would place a
            // sample up to 1/2560 of an input sample off, −65 dB of noise for a tone at 0.4 of
            // the rate.
            const double position = (t - k) * phases;
            const int p = std::min(static_cast<int>(position), phases - 1);
            const double fraction = position - p;
            const double* row = h + p * taps;
            const double* next = row + taps;
            y[m++] = blendedDot(row, next, fraction, xk, taps);
            t += dt;
        }
    }
    return m;
}

namespace
{
// The kernel's value at `distance` (in kernel taps) from its centre, read from its half before the
// centre (the kernel is symmetric) laid out as one line (see KernelLine) and weighted linearly
// between the two nearest phases; 0 beyond the kernel's reach.
inline double KernelAt(const double* line, int taps, int phases, double distance)
{
    const double beyond = taps / 2 + 1.0 - std::fabs(distance);
    if (!(beyond > 0.0))
        return 0.0;
    const double position = beyond * phases;
    const int i = static_cast<int>(position);
    const double here = line[i];
    return here + (position - i) * (line[i + 1] - here);
}
}  // namespace

std::vector<double> KernelLine(const double* h, int taps, int phases)
{
    const int centre = taps / 2;
    std::vector<double> line(static_cast<std::size_t>((centre + 1) * phases + 2), 0.0);
    for (int i = 0; i <= (centre + 1) * phases; ++i)
    {
        // Entry i lies at i / phases - (centre + 1): row p, tap j with (j + 1) phases - p = i.
        const int j = std::max(0, (i + phases - 1) / phases - 1);
        const int p = (j + 1) * phases - i;
        line[static_cast<std::size_t>(i)] = h[p * taps + j];
    }
    return line;
}

int PolyphaseDecimate(const double* line, int taps, const double* x, double* y, int nx, int phases,
                      double factor, double time, double scale, int reach)
{
    const double dt = 1.0 / factor;
    double t = time;
    int m = 0;
    for (int k = 0; k <= nx - 2 * reach - 2; ++k)
    {
        while (t >= k && t < k + 1)
        {
            // The output's position in x, and the inputs within the kernel's reach of it.
            const double centre = t + reach;
            double sum = 0.0;
            double weights = 0.0;
            for (int n = k; n <= k + 2 * reach + 1; ++n)
            {
                const double w = KernelAt(line, taps, phases, scale * (n - centre));
                sum += w * x[n];
                weights += w;
            }
            y[m++] = weights != 0.0 ? sum / weights : 0.0;
            t += dt;
        }
    }
    return m;
}

namespace
{
// One line for every converter, laid out by the first converter's constructor.
const double* SharedKernelLine()
{
    static const std::vector<double> line =
        KernelLine(DLL_GpolyCoeff, CSampleRateConverter::kTaps, CSampleRateConverter::kPhases);
    return line.data();
}
}  // namespace

CSampleRateConverter::CSampleRateConverter()
    : m_pHistory(std::make_unique<double[]>(kStoreSize)),
      m_pOutput(std::make_unique<double[]>(kStoreSize)),
      m_pKernelLine(SharedKernelLine())
{
}

CSampleRateConverter::~CSampleRateConverter() = default;

int CSampleRateConverter::MaxOutput(int n) const
{
    // The outputs of one call cover at most the new inputs plus the kept history past the start.
    return static_cast<int>(std::ceil((n + m_nKeep) * m_dRatio)) + 2;
}

int CSampleRateConverter::MaxInput() const
{
    if (!(m_dRatio > 0.0))
        return 0;
    const int byHistory = kStoreSize - m_nKeep;
    const int byOutput = static_cast<int>((kStoreSize - 2) / m_dRatio) - m_nKeep - 1;
    return std::max(0, std::min(byHistory, byOutput));
}

double CSampleRateConverter::KernelScale() const
{
    // At a ratio of exactly one every output sits at the same phase between its inputs: what the
    // kernel lets through of the input's images lands on the tones themselves, and the table's
    // row at phase 0 passes the input unchanged.
    if (m_dRatio == 1.0)
        return 1.0;
    // The input's spectrum repeats at every multiple of its rate; resampled, a component at g
    // (in cycles per input sample) lands at g / ratio, folded at whole output cycles. The lowest
    // one other than a tone itself that lands at or below kAliasFreeBand of the lower rate lies at
    // ratio - kAliasFreeBand x lower: a tone above the output's Nyquist frequency converting well
    // down, the image of a tone near the input's Nyquist frequency close to one either side (at
    // 44.1/48 a tone at 23.75 kHz has its image at 24.25 kHz, which lands at 19.85 kHz). The stop
    // band begins there.
    const double lower = std::min(1.0, m_dRatio);
    const double scale = (m_dRatio - kAliasFreeBand * lower) / kKernelStopBand;
    if (scale >= 1.0)
        return 1.0;
    return std::max(scale, (kCentre + 1.0) / kMaxReach);
}

int CSampleRateConverter::KernelReach() const
{
    const double scale = KernelScale();
    if (scale >= 1.0)
        return kCentre;
    return std::min(kMaxReach, static_cast<int>(std::ceil((kCentre + 1.0) / scale)));
}

int CSampleRateConverter::Process(const float* in, int n, float* out)
{
    if (n < 0 || n > MaxInput() || !(m_dRatio > 0.0))
        return 0;
    double* history = m_pHistory.get();
    // 1. The last samples move to the front.
    std::copy(history + m_nLast - m_nKeep + 1, history + m_nLast + 1, history);
    // 2.
    m_nLast = m_nKeep + n - 1;
    for (int i = 0; i < n; ++i)
        history[m_nKeep + i] = in[i];
    // 3. and 4. Below a ratio of 1.06 (except at exactly one) the kernel is stretched so that
    // nothing lands below kAliasFreeBand of the lower rate; it then reaches further into the
    // history on both sides.
    const double scale = KernelScale();
    const int reach = KernelReach();
    // (A ratio that stretched the kernel further than the history reaches skips those samples.)
    m_nStart = std::max(m_nStart, reach);
    const int span = m_nLast - m_nStart - reach;
    if (span <= 0)
    {
        m_nStart -= n;
        return 0;
    }
    const int wanted = static_cast<int>(std::floor(span * m_dRatio));
    const double* x = history + m_nStart - reach;
    const int nx = m_nLast - m_nStart + reach + 1;
    const int written = scale >= 1.0 ? PolyphaseInterpolate(DLL_GpolyCoeff, kTaps, x, m_pOutput.get(), nx,
                                                            kPhases, m_dRatio, m_dTime)
                                     : PolyphaseDecimate(m_pKernelLine, kTaps, x, m_pOutput.get(), nx,
                                                         kPhases, m_dRatio, m_dTime, scale, reach);
    const int count = std::min(wanted, written);
    // 5.
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<float>(m_pOutput[i]);
    // 6.
    const double advance = m_dTime + count / m_dRatio;
    const int consumed = static_cast<int>(std::floor(advance));
    m_nStart = m_nStart + consumed - n;
    m_dTime = advance - consumed;
    return count;
}
