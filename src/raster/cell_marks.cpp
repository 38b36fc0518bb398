/*
 * Changes one pixel line of a cell in place, so marking a whole cell takes one call per line.
 */
#include "raster/cell_marks.h"

#include "model/grid_geometry.h"

void mark_cell_line(CellMark mark, int line, uint8_t* rgb) {
    constexpr int kBytes = kCellPixels * 3;
    switch (mark) {
    case CellMark::none:
        return;
    case CellMark::dimmed:
        for (int i = 0; i < kBytes; ++i) {
            // The sum is an int, so nothing wraps: 0 becomes 128, and 255 becomes 511 / 2 = 255.
            rgb[i] = static_cast<uint8_t>((rgb[i] + 256) / 2);
        }
        return;
    case CellMark::outlined:
        break;
    }
    const bool edge_line = line < kOutlineWidth || line >= kCellPixels - kOutlineWidth;
    for (int x = 0; x < kCellPixels; ++x) {
        if (edge_line || x < kOutlineWidth || x >= kCellPixels - kOutlineWidth) {
            rgb[x * 3] = kOutlineRgb[0];
            rgb[x * 3 + 1] = kOutlineRgb[1];
            rgb[x * 3 + 2] = kOutlineRgb[2];
        }
    }
}
