#include "dsp/PhaseLanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double kDegreesPerRadian = 57.29577951308232;

float LibraryDegrees(double y, double x)
{
    return static_cast<float>(std::atan2(y, x) * kDegreesPerRadian);
}

// Distance in units of the last place between two floats of the same sign (or both zero).
std::int64_t UlpDistance(float a, float b)
{
    const auto ordered = [](float v)
    {
        const std::int32_t bits = std::bit_cast<std::int32_t>(v);
        return bits < 0 ? static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min()) - bits
                        : static_cast<std::int64_t>(bits);
    };
    return std::llabs(ordered(a) - ordered(b));
}
}  // namespace

// Angles in every quadrant, over magnitudes from 1e-30 to 1e30 and ratios near the reduction points
// (tan(pi/8), 0.66, tan(3 pi/8), 1) and the axes: the library's single-precision degrees, but for at
// most one unit in the last place where the double angle lies on a rounding boundary of single precision.
TEST(PhaseLanes, AnglesEqualTheLibraryInSinglePrecision)
{
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> exponent(-30.0, 30.0);
    std::vector<double> ys;
    std::vector<double> xs;
    for (int i = 0; i < 200000; ++i)
    {
        const double magnitude = std::pow(10.0, exponent(random));
        ys.push_back(unit(random) * magnitude);
        xs.push_back(unit(random) * magnitude * std::pow(10.0, 0.01 * exponent(random)));
    }
    for (const double ratio : {0.41421356237309503, 0.66, 2.414213562373095, 1.0, 1e-300, 1e300})
        for (const double step : {-4e-16, -1e-16, 0.0, 1e-16, 4e-16})
            for (const double sy : {-1.0, 1.0})
                for (const double sx : {-1.0, 1.0})
                {
                    ys.push_back(sy * ratio * (1.0 + step));
                    xs.push_back(sx);
                }
    const int n = static_cast<int>(ys.size());
    std::vector<float> degrees(ys.size());
    Atan2Degrees(ys.data(), xs.data(), degrees.data(), n);
    int differing = 0;
    for (int i = 0; i < n; ++i)
    {
        const float expected =
            LibraryDegrees(ys[static_cast<std::size_t>(i)], xs[static_cast<std::size_t>(i)]);
        const float got = degrees[static_cast<std::size_t>(i)];
        ASSERT_LE(UlpDistance(got, expected), 1)
            << ys[static_cast<std::size_t>(i)] << " " << xs[static_cast<std::size_t>(i)];
        differing += got != expected;
    }
    EXPECT_LE(differing, n / 10000) << differing << " of " << n;
}

// Zeros of either sign, infinities and NaNs on either axis, at every position of a run of lanes.
TEST(PhaseLanes, ZerosInfinitiesAndNaNsAreTheLibrarys)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double values[] = {0.0, -0.0, 1.0, -1.0, inf, -inf, nan, 1e-310};
    std::vector<double> ys;
    std::vector<double> xs;
    for (const double y : values)
        for (const double x : values)
        {
            ys.push_back(y);
            xs.push_back(x);
        }
    for (int count = 1; count <= static_cast<int>(ys.size()); count += 7)
    {
        std::vector<float> degrees(static_cast<std::size_t>(count), -1.0f);
        Atan2Degrees(ys.data(), xs.data(), degrees.data(), count);
        for (int i = 0; i < count; ++i)
        {
            const float expected =
                LibraryDegrees(ys[static_cast<std::size_t>(i)], xs[static_cast<std::size_t>(i)]);
            const float got = degrees[static_cast<std::size_t>(i)];
            if (std::isnan(expected))
            {
                EXPECT_TRUE(std::isnan(got)) << i;
                continue;
            }
            EXPECT_LE(UlpDistance(got, expected), 1)
                << ys[static_cast<std::size_t>(i)] << " " << xs[static_cast<std::size_t>(i)];
            if (ys[static_cast<std::size_t>(i)] == 0.0 || xs[static_cast<std::size_t>(i)] == 0.0)
            {
                EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(expected)) << i;
            }
        }
    }
}
