// Where the points in view of a plot end, for runs over them (the curve statistics).
#pragma once

class CPlot;

// One past the last point in view, from GetVisibleIndexRange's last (limited to the points): that
// index itself where it still lies in view (the data's last point, a point of an x table), else last.
int VisibleIndexEnd(const CPlot& plot, int last, const float* xTable);
