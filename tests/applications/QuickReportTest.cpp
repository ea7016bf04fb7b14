// The quick report's tables as the page shows them: the results of a sweep in dB and percent, the
// harmonics of the level with the smallest distortion, and whether the page opens in the browser.
#include "applications/QuickReport.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> Cells(const std::string& row)
{
    std::vector<std::string> cells;
    const std::regex cell("<TD> ([^<]*?) ?</TD>");
    for (auto it = std::sregex_iterator(row.begin(), row.end(), cell); it != std::sregex_iterator(); ++it)
        cells.push_back((*it)[1]);
    return cells;
}

std::vector<std::string> Rows(const std::string& table)
{
    std::vector<std::string> rows;
    const std::regex row("<TR>\\n([\\s\\S]*?)</TR>\\n");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator(); ++it)
        rows.push_back((*it)[1]);
    return rows;
}

TEST(QuickReportTest, ResultsTableGivesEveryTypeInDbAndTheDistortionsAlsoInPercent)
{
    // Two steps; values chosen so that their logarithms are known: 20 log10(0.5) = -6.0206,
    // 20 log10(0.0105) = -39.5762, 20 log10(0.001) = -60.
    const std::vector<QuickReportColumn> columns = {{1, "RMS", {0.5, 1.0}},
                                                    {5, "RMS track", {0.25, 0.1}},
                                                    {2, "THD+N", {0.0105, 0.01}},
                                                    {3, "THD", {0.001, 0.0001}}};
    const std::string table = QuickReportResultsTable("Frequency", {1000.0, 2512.346}, columns);
    EXPECT_EQ(table.rfind("<TABLE border=\"1\" cellpadding=\"4\" bordercolordark=\"#666666\" "
                          "bordercolorlight=\"#999999\">\n",
                          0),
              0u);
    EXPECT_EQ(table.substr(table.size() - 9), "</TABLE>\n");
    const std::vector<std::string> rows = Rows(table);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Cells(rows[0]), (std::vector<std::string>{"Frequency", "RMS[dB]", "RMS track[dB]", "THD+N[dB]",
                                                        "THD+N[%]", "THD[dB]", "THD[%]"}));
    EXPECT_EQ(Cells(rows[1]), (std::vector<std::string>{"1000.00", "-6.02", "-12.04", "-39.58", "1.05000",
                                                        "-60.00", "0.10000"}));
    EXPECT_EQ(Cells(rows[2]), (std::vector<std::string>{"2512.35", "0.00", "-20.00", "-40.00", "1.00000",
                                                        "-80.00", "0.01000"}));
    // A level sweep names its first column by the level.
    EXPECT_EQ(Cells(Rows(QuickReportResultsTable("Level [dB]", {-40.0}, columns))[0])[0], "Level [dB]");
}

TEST(QuickReportTest, HarmonicsTableHasOneRowPerHarmonicAtItsMultiple)
{
    // Harmonic i (0-based) at (i + 2) f: 1 % of an RMS of 0.5 is -46.02 dB, -40 dB relative.
    const std::vector<double> harmonics = {0.005, 0.0005, 0.00005, 0.000005, 0.0000005, 0.1, 0.1};
    const std::string table = QuickReportHarmonicsTable(1000.0, harmonics, 0.5, 5);
    const std::vector<std::string> rows = Rows(table);
    ASSERT_EQ(rows.size(), 6u) << "the header and 5 harmonics";
    EXPECT_EQ(Cells(rows[0]), (std::vector<std::string>{"Harmonic", "Frequency", "Level [dB]",
                                                        "Level rel. [dB]", "Level rel. [%]"}));
    const char* expected[5][5] = {{"1", "2000.00", "-46.02", "-40.00", "1.00000"},
                                  {"2", "3000.00", "-66.02", "-60.00", "0.10000"},
                                  {"3", "4000.00", "-86.02", "-80.00", "0.01000"},
                                  {"4", "5000.00", "-106.02", "-100.00", "0.00100"},
                                  {"5", "6000.00", "-126.02", "-120.00", "0.00010"}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Cells(rows[static_cast<std::size_t>(i) + 1]),
                  (std::vector<std::string>(expected[i], expected[i] + 5)))
            << i;
    EXPECT_EQ(Rows(QuickReportHarmonicsTable(1000.0, {0.01, 0.01}, 1.0, 5)).size(), 3u)
        << "no more rows than harmonics measured";
}

TEST(QuickReportTest, OnlyTheMenuCommandOpensThePage)
{
    EXPECT_EQ(QuickReportOptions(true) & kQuickReportOpenPage, kQuickReportOpenPage);
    EXPECT_EQ(QuickReportOptions(false) & kQuickReportOpenPage, 0);
}

}  // namespace
