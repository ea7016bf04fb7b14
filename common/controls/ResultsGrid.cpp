/*
 * Shows a table whose cell texts are computed when the grid asks for them. The owner fills in the
 * public members first, then SetupColumns turns them into rows and columns and registers the
 * object as its own callback. From then on OnGetItemInfo answers text requests through the value
 * function.
 */
#include "common/controls/ResultsGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

constexpr int kWidthReserve = 20;
constexpr int kFirstMinimum = 70;
constexpr int kOtherMinimum = 60;

}  // namespace

bool CResultsGrid::Create(const wxRect& rect, wxWindow* parent, wxWindowID id)
{
    m_nWidth = rect.GetWidth();
    return CreateCore(parent, id, rect, false);
}

int CResultsGrid::ColumnWidth(int width, int columns, int column)
{
    // For 300 pixels and 5 columns the share is 280 / 5 = 56, so the minimums give 70 and 60, and
    // the columns may together exceed the control.
    const int w = (width - kWidthReserve) / std::max(1, columns);
    return std::max(w, column == 0 ? kFirstMinimum : kOtherMinimum);
}

void CResultsGrid::SetupColumns()
{
    m_nColumns = std::clamp(m_nColumns, 1, kMaxColumns);
    SetItemCount(m_nRows);
    for (int i = 0; i < m_nColumns; ++i)
    {
        // Missing titles, or a list shorter than the columns, leave the heading empty.
        const std::string title = m_pTitles && i < static_cast<int>(m_pTitles->size())
                                      ? (*m_pTitles)[static_cast<std::size_t>(i)]
                                      : "";
        InsertColumn(i, title, ColumnWidth(m_nWidth, m_nColumns, i), ColumnAlign::Right);
    }
    m_pCallback = this;
    SetAlternateRowColor(true, kShading);
}

void CResultsGrid::SetWidth(int width)
{
    m_nWidth = width;
    for (int i = 0; i < GetColumnCount(); ++i)
        SetColSize(i, ColumnWidth(m_nWidth, GetColumnCount(), i));
    UpdateFillerWidth();
}

void CResultsGrid::OnGetItemInfo(int row, int, int column, unsigned mask, int, unsigned, char* text,
                                 int textLength)
{
    if ((mask & grid_request::kText) == 0 || row < 0 || row >= m_nRows || !m_pfnValue)
        return;
    std::vector<float> values(static_cast<std::size_t>(m_nColumns));
    for (int c = 0; c < m_nColumns; ++c)
        values[static_cast<std::size_t>(c)] = static_cast<float>(m_pfnValue(m_pValueContext, c - 1, row));
    if (column < 0 || column >= m_nColumns)
        return;
    const float value = values[static_cast<std::size_t>(column)];
    if (std::isnan(value))
    {
        CopyCellText(m_strNoValue, text, textLength);
        return;
    }
    // The largest float takes 47 characters with sign and decimals, so 64 bytes hold any value.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    CopyCellText(buffer, text, textLength);
}
