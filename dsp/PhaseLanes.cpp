#include "dsp/PhaseLanes.h"

#include <cmath>
#include <cstring>
#include <numbers>

// Vector arguments of the inline helpers never cross an ABI boundary. The warning is issued at the
// end of the file, so it stays off for the whole file.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
constexpr int kLanes = 8;
constexpr double kDegreesPerRadian = 57.29577951308232;

typedef double Doubles __attribute__((vector_size(kLanes * sizeof(double))));
typedef long long Masks __attribute__((vector_size(kLanes * sizeof(long long))));

Doubles Splat(double v)
{
    Doubles d;
    for (int l = 0; l < kLanes; ++l)
        d[l] = v;
    return d;
}

// atan(t) for every lane: the argument reduced to |t| <= tan(pi/8) (through pi/2 - atan(1/|t|) above
// tan(3 pi/8), pi/4 + atan((|t| - 1)/(|t| + 1)) between), then a rational approximation of degree 4
// over 5 in t², relative error below 2e-16 (the classic Cephes coefficients). pi/2 and pi/4 are
// carried with their low parts, so the sum stays within an ulp.
__attribute__((always_inline)) inline Doubles AtanLanes(Doubles t)
{
    constexpr double kTan3PiOver8 = 2.41421356237309504880;
    constexpr double kPiOver2 = 1.57079632679489661923;
    constexpr double kPiOver4 = 0.78539816339744830962;
    constexpr double kMoreBits = 6.123233995736765886130e-17;  // pi/2 - kPiOver2
    const Doubles a = t < 0.0 ? -t : t;
    const Masks high = a > kTan3PiOver8;
    const Masks middle = ~high & (a > 0.66);
    Doubles base = high ? Splat(kPiOver2) : (middle ? Splat(kPiOver4) : Splat(0.0));
    const Doubles low = high ? Splat(kMoreBits) : (middle ? Splat(0.5 * kMoreBits) : Splat(0.0));
    const Doubles one = Splat(1.0);
    const Doubles r = high ? -one / a : (middle ? (a - one) / (a + one) : a);
    const Doubles z = r * r;
    const Doubles p =
        (((-8.750608600031904122785e-1 * z - 1.615753718733365076637e1) * z - 7.500855792314704667340e1) * z -
         1.228866684490136173410e2) *
            z -
        6.485021904942025371773e1;
    const Doubles q =
        ((((z + 2.485846490142306297962e1) * z + 1.650270098316988542046e2) * z + 4.328810604912902668951e2) *
             z +
         4.853903996359136964868e2) *
            z +
        1.945506571482613964425e2;
    const Doubles result = base + ((r * (z * p / q) + low) + r);
    return t < 0.0 ? -result : result;
}

// Up to eight angles (the lanes from n on are not stored).
__attribute__((always_inline)) inline void Atan2DegreesLanes(const double* y, const double* x, float* degrees,
                                                             int n)
{
    Doubles vy = Splat(1.0);
    Doubles vx = Splat(1.0);
    std::memcpy(&vy, y, static_cast<std::size_t>(n) * sizeof(double));
    std::memcpy(&vx, x, static_cast<std::size_t>(n) * sizeof(double));
    // Left of the imaginary axis the angle lies a half turn from that of y/x.
    const Doubles turn =
        vx < 0.0 ? (vy < 0.0 ? Splat(-std::numbers::pi) : Splat(std::numbers::pi)) : Splat(0.0);
    const Doubles angle = (AtanLanes(vy / vx) + turn) * kDegreesPerRadian;
    for (int l = 0; l < n; ++l)
    {
        // Zeros (the sign decides), infinities and NaNs as the library has them.
        if (y[l] == 0.0 || x[l] == 0.0 || !std::isfinite(y[l]) || !std::isfinite(x[l]))
            degrees[l] = static_cast<float>(std::atan2(y[l], x[l]) * kDegreesPerRadian);
        else
            degrees[l] = static_cast<float>(angle[l]);
    }
}

template <int Unused = 0>
__attribute__((always_inline)) inline void Atan2DegreesAll(const double* y, const double* x, float* degrees,
                                                           int n)
{
    for (int at = 0; at < n; at += kLanes)
        Atan2DegreesLanes(y + at, x + at, degrees + at, n - at < kLanes ? n - at : kLanes);
}

// One register per vector where the machine has AVX-512 (chosen at run time, not through
// target_clones: its resolvers run before a sanitiser's runtime is up).
__attribute__((target("avx512f"))) void Atan2DegreesAvx512(const double* y, const double* x, float* degrees,
                                                           int n)
{
    Atan2DegreesAll(y, x, degrees, n);
}

__attribute__((target("avx2,fma"))) void Atan2DegreesAvx2(const double* y, const double* x, float* degrees,
                                                          int n)
{
    Atan2DegreesAll(y, x, degrees, n);
}

void Atan2DegreesBaseline(const double* y, const double* x, float* degrees, int n)
{
    Atan2DegreesAll(y, x, degrees, n);
}
}  // namespace

void Atan2Degrees(const double* y, const double* x, float* degrees, int n)
{
    static const bool avx512 = __builtin_cpu_supports("avx512f");
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (avx512)
        Atan2DegreesAvx512(y, x, degrees, n);
    else if (avx2)
        Atan2DegreesAvx2(y, x, degrees, n);
    else
        Atan2DegreesBaseline(y, x, degrees, n);
}
