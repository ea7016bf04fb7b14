/*
 * Builds the report's two HTML tables as strings, row by row, from linear values. Both take their
 * decibel figures from QuickReportDb and their percentages from PercentCell, so a value without a
 * level becomes "--" instead of an infinity or NaN in the page.
 */
#include "applications/QuickReport.h"

#include <algorithm>
#include <cmath>

#include "common/NumberTexts.h"
#include "platform/NumberFormat.h"

namespace
{
constexpr const char* kTableHead =
    "<TABLE border=\"1\" cellpadding=\"4\" bordercolordark=\"#666666\" bordercolorlight=\"#999999\">\n";

// Decides for header and rows alike, which keeps the number of cells equal in both.
bool HasPercent(int type)
{
    return type == 2 || type == 3;
}

// A percentage cell; "--" when the share is no number (of a level of zero).
std::string PercentCell(const char* format, double percent)
{
    // The format must bring its own cell tags and line end, as the replacement text does.
    return std::isfinite(percent) ? platform::FormatC(format, percent) : "<TD> -- </TD>\n";
}
}  // namespace

std::string QuickReportDb(double value, int decimals)
{
    // For amplitudes, hence the factor 20: 0.001 gives -60.00. Zero gives minus infinity, which
    // FormatLevelField turns into "--".
    return FormatLevelField(20.0 * std::log10(value), decimals);
}

std::string QuickReportResultsTable(const std::string& firstColumn, const std::vector<double>& x,
                                    const std::vector<QuickReportColumn>& columns)
{
    std::string text = kTableHead;
    text += "<TR>\n";
    std::string header = platform::FormatC("<TD> %s </TD>\n", firstColumn.c_str());
    for (const QuickReportColumn& column : columns)
    {
        header += platform::FormatC("<TD> %s[dB]</TD>\n", column.name.c_str());
        if (HasPercent(column.type))
            header += platform::FormatC("<TD> %s[%%]</TD>\n", column.name.c_str());
    }
    text += header + "</TR>\n";
    for (std::size_t j = 0; j < x.size(); ++j)
    {
        std::string row = "<TR>\n";
        row += platform::FormatC("<TD> %.2f </TD>\n", x[j]);
        for (const QuickReportColumn& column : columns)
        {
            // A column shorter than x is filled up with 0.0, so its decibel cell reads "--" and
            // its percentage 0.00000.
            const double value = j < column.values.size() ? column.values[j] : 0.0;
            row += "<TD> " + QuickReportDb(value) + " </TD>\n";
            if (HasPercent(column.type))
                row += PercentCell("<TD> %.5f</TD>\n", value * 100.0);
        }
        text += row + "</TR>\n";
    }
    return text + "</TABLE>\n";
}

std::string QuickReportHarmonicsTable(double frequency, const std::vector<double>& harmonics, double rms,
                                      int count)
{
    std::string text = kTableHead;
    text +=
        "<TR>\n<TD> Harmonic </TD> <TD> Frequency </TD><TD> Level [dB] </TD><TD> Level rel. [dB] </TD><TD> "
        "Level rel. [%] </TD>\n</TR>\n";
    // A negative count gives no rows, and one beyond the vector is cut to its size.
    const int rows = std::clamp(count, 0, static_cast<int>(harmonics.size()));
    for (int i = 0; i < rows; ++i)
    {
        const double h = harmonics[static_cast<std::size_t>(i)];
        text += "<TR>\n";
        text += platform::FormatC("<TD> %i </TD>\n", i + 1);
        // The first entry is the second harmonic: at 1000 Hz, i = 0 is numbered 1 and stands at
        // 2000.00.
        text += platform::FormatC("<TD> %0.2f </TD>\n", (i + 2) * frequency);
        text += "<TD> " + QuickReportDb(h) + " </TD>\n";
        text += "<TD> " + QuickReportDb(h / rms) + " </TD>\n";
        // With rms 0 the division gives infinity or NaN, caught here as in the line before.
        // Otherwise 0.001 of an rms of 0.5 reads 0.20000.
        text += PercentCell("<TD> %.5f </TD>\n", h / rms * 100.0);
        text += "</TR>\n";
    }
    return text + "</TABLE>\n";
}

int QuickReportOptions(bool fromMenu)
{
    return fromMenu ? kQuickReportOpenPage : 0;
}
