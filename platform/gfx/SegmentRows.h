// SegmentRows: the pixels of each row that a stroked segment may touch, for the rasterizer's paths
// that work out a segment's coverage row by row.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/gfx/Canvas.h"

namespace gfx
{

class SegmentRows
{
public:
    // A segment from a to b stroked `width` wide, in the rows and columns of `clip`. A pixel is
    // touched where its centre lies within half the width and half its diagonal of the segment.
    SegmentRows(double ax, double ay, double bx, double by, double width, const Rect& clip)
        : m_ax(ax), m_ay(ay), m_dx(bx - ax), m_reach(0.5 * width + 0.71), m_clip(clip)
    {
        const double dy = by - ay;
        m_top = std::max(clip.top, static_cast<int>(std::floor(std::min(ay, by) - m_reach)));
        m_next = m_top;
        m_bottom = std::min(clip.bottom, static_cast<int>(std::ceil(std::max(ay, by) + m_reach)));
        if (std::fabs(dy) > 1e-12)
        {
            m_level = false;
            m_perRow = 1.0 / dy;
        }
    }

    // The next row, from the top, with columns to look at: the part of the segment within reach of
    // the row's centre line, widened by the reach and cut to the clip. False after the last.
    bool Next(int& y, int& left, int& right)
    {
        for (; m_next < m_bottom; ++m_next)
        {
            Columns(m_next, left, right);
            if (left < right)
            {
                y = m_next++;
                return true;
            }
        }
        return false;
    }

    // The same for rows worked out several at once: the rows from Top() to before Bottom(), and the
    // terms of the columns.
    int Top() const { return m_top; }
    int Bottom() const { return m_bottom; }
    double StartX() const { return m_ax; }
    double StartY() const { return m_ay; }
    double Across() const { return m_dx; }
    double Reach() const { return m_reach; }
    const Rect& Clip() const { return m_clip; }
    bool Level() const { return m_level; }
    double PerRow() const { return m_perRow; }

private:
    // The columns [left, right) of row y (left >= right: none).
    void Columns(int y, int& left, int& right) const
    {
        const double cy = y + 0.5;
        double from = 0.0;
        double to = 1.0;
        if (!m_level)
        {
            // min and max rather than clamp: no branch that the rows' ends would mispredict.
            from = std::min(std::max((cy - m_reach - m_ay) * m_perRow, 0.0), 1.0);
            to = std::min(std::max((cy + m_reach - m_ay) * m_perRow, 0.0), 1.0);
        }
        const double x0 = m_ax + m_dx * from;
        const double x1 = m_ax + m_dx * to;
        left = std::max(m_clip.left, static_cast<int>(std::floor(std::min(x0, x1) - m_reach)));
        right = std::min(m_clip.right, static_cast<int>(std::ceil(std::max(x0, x1) + m_reach)));
    }

    double m_ax;
    double m_ay;
    double m_dx;
    double m_reach;
    Rect m_clip;
    bool m_level = true;
    double m_perRow = 0.0;
    int m_top = 0;
    int m_next = 0;
    int m_bottom = 0;
};

}  // namespace gfx
