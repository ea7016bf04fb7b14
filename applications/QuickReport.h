// The quick measurement report's tables: the results of a sweep (RMS, tracked RMS, THD+N and THD of
// the first channel at every step, in dB and the distortions also in percent) and the harmonics of
// the level where the distortion is smallest. Plain text for the report's HTML page.
//
// Threads: any (no state).
#pragma once

#include <string>
#include <vector>

#include "applications/MeasurementHost.h"

// The result types of the sweep sections, in the order the report plots them; the percent flag
// switches the plot to percent.
struct QuickReportResultType
{
    int type;
    bool percent;
};
inline constexpr QuickReportResultType kQuickReportResultTypes[] = {{1, false}, {5, false}, {2, false},
                                                                    {2, true},  {3, false}, {3, true}};

// One column of the results table: its caption and the first channel's linear values per step
// (type 1 RMS, 5 RMS at the tracking frequency, 2 THD+N, 3 THD).
using QuickReportColumn = HostSweepColumn;

// The results table: the first column `firstColumn` with the x values of the steps, then for the
// types 1, 5, 2 and 3 the values in dB (20 log10) and for 2 and 3 also in percent (x 100).
// `columns` holds the four types in this order. A level outside -200 to 200 dB (nothing measured)
// reads "--", as does a percentage that is no number.
std::string QuickReportResultsTable(const std::string& firstColumn, const std::vector<double>& x,
                                    const std::vector<QuickReportColumn>& columns);

// The harmonics table: row i (1-based) at (i + 1) x `frequency`, the harmonic's level in dB, in dB
// relative to `rms` and in percent of it; `count` rows (at most as many as `harmonics` holds).
// Without a level (a silent input) the figures read "--".
std::string QuickReportHarmonicsTable(double frequency, const std::vector<double>& harmonics, double rms,
                                      int count);

// The report options word: bit 0 opens the page in the browser at the end (the menu command), the
// remote command leaves it clear.
inline constexpr int kQuickReportOpenPage = 1;
int QuickReportOptions(bool fromMenu);

// 20 log10 of a linear value with `decimals` places, "--" where it has no level (see
// FormatLevelField).
std::string QuickReportDb(double value, int decimals = 2);
