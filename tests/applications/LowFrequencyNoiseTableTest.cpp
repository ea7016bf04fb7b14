/*
 * Checks the low frequency noise table, five curves over twelve band centres, against a second
 * copy of its figures, and then the overlay curves made from it. The overlay test compares with
 * the table itself, so it relies on the first test for the figures being right.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "applications/LowFrequencyNoiseTable.h"

TEST(LowFrequencyNoiseTable, HoldsTheStandardsTableVerbatimAndNothingOutsideIt)
{
    const double centres[12] = {8, 10, 12.5, 16, 20, 25, 31.5, 40, 50, 63, 80, 100};
    struct Row
    {
        const char* name;
        double levels[12];
    };
    const Row rows[5] = {
        {"Hörschwelle", {103, 95, 86.5, 79, 71, 63, 55.5, 48, 40, 33.5, 28, 23.5}},
        {"Mittelw. Tag", {108, 100, 91.4, 84, 76, 68, 60.5, 53, 45, 38.5, 38, 38.5}},
        {"Mittelw. Nacht", {103, 95, 86.5, 79, 71, 63, 55.5, 48, 40, 33.5, 33, 33.5}},
        {"Spitzenw. Tag", {118, 110, 101.5, 94, 86, 78, 70.5, 63, 55, 48.5, 48, 58.5}},
        {"Spitzenw. Nacht", {113, 105, 96.5, 89, 81, 73, 65.5, 58, 50, 43.5, 43, 43.5}},
    };
    const CLowFrequencyNoiseTable table;
    // Fatal checks, because the loops below index by these counts.
    ASSERT_EQ(table.m_nBands, 12);
    ASSERT_EQ(table.m_nCurves, 5);
    for (int b = 0; b < 12; ++b)
        EXPECT_EQ(table.m_dBandCentres[static_cast<std::size_t>(b)], centres[b]) << b;
    for (int c = 0; c < 5; ++c)
    {
        EXPECT_EQ(table.GetCurveName(c), rows[c].name);
        // Exact equality works even for 91.4, which has no exact binary form, because both sides
        // come from the same decimal literal.
        for (int b = 0; b < 12; ++b)
            EXPECT_EQ(table.GetValue(c, b), rows[c].levels[b]) << c << "/" << b;
    }
    // The two entries that look like misprints are the standard's own.
    EXPECT_EQ(table.GetValue(1, 2), 91.4);
    // Elsewhere the day curves lie 5 dB above their night curves. Here it is 58.5 against 43.5,
    // and above 91.4 against 86.5, so neither should be evened out.
    EXPECT_EQ(table.GetValue(3, 11), 58.5);
    // One step past either end of both indices gives 0.0 instead of a read outside the table.
    for (const auto& [curve, band] : {std::pair{5, 0}, {0, 12}, {-1, 0}, {0, -1}})
        EXPECT_EQ(table.GetValue(curve, band), 0.0) << curve << "/" << band;
    EXPECT_EQ(table.GetCurveName(5), "");
    EXPECT_EQ(table.GetCurveName(-1), "");
}

TEST(LowFrequencyNoiseTable, OverlayCurvesCarryTheLevelsAsLinearAmplitudesOverTheBandCentres)
{
    const CLowFrequencyNoiseTable table;
    const auto curves = MakeLowFrequencyOverlayCurves();
    ASSERT_EQ(curves.size(), 5u);
    for (int c = 0; c < 5; ++c)
    {
        const auto& curve = curves[static_cast<std::size_t>(c)];
        EXPECT_EQ(curve.name, table.GetCurveName(c));
        ASSERT_EQ(curve.x.size(), 12u);
        ASSERT_EQ(curve.y.size(), 12u);
        for (int b = 0; b < 12; ++b)
        {
            EXPECT_FLOAT_EQ(curve.x[static_cast<std::size_t>(b)],
                            static_cast<float>(table.m_dBandCentres[static_cast<std::size_t>(b)]));
            // Back in dB, as a window shows the overlay.
            EXPECT_NEAR(20.0 * std::log10(curve.y[static_cast<std::size_t>(b)]), table.GetValue(c, b), 1e-4);
        }
    }
}
