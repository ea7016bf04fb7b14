// SegmentLanes: the rasterizer's fast path, which raises the coverage of the pixels near one stroked
// segment eight pixels of a row at a time in the lanes of an AVX2 register, in single precision (the
// shares stay within a 255th of the exact ones), and blends a row's covered pixels eight at a time.
#pragma once

#include <cstdint>

#include "platform/gfx/Canvas.h"

namespace gfx
{

// Coverage 0..255 of the pixels of `clip`, `columns` cells a row; per row the first and one past the
// last column of a span that holds all the cells written (clip coordinates from 0). The cells are read
// and written in aligned blocks of 16 bytes: the memory must go on for 32 bytes before the first cell
// and after the last.
struct CoverageGrid
{
    std::uint8_t* cells = nullptr;
    int columns = 0;
    Rect clip;
    int* rowFirst = nullptr;
    int* rowLast = nullptr;
};

// Whether this machine has the lanes that CoverSegmentLanes and BlendLanes need.
bool SegmentLanesAvailable();

// Raises each cell near the segment from a to b, stroked `width` wide with round ends, to the share
// the segment covers of its pixel, and widens the rows' spans to them.
void CoverSegmentLanes(const CoverageGrid& grid, double ax, double ay, double bx, double by, double width);

// Lays the opaque colour `source` (0xFFRRGGBB) over the pixels from `first` by the coverage of their
// cells, 8 at a time while 8 remain before `last`, and clears the cells; returns the first pixel left.
// As the one-pixel blend: each channel d (255 - c) + s c, rounded / 255.
int BlendLanes(std::uint32_t* pixels, std::uint8_t* cells, int first, int last, std::uint32_t source);

}  // namespace gfx
