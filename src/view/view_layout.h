#pragma once
// Where things go in the map view and the palette strip: the one place for the pixel
// arithmetic that drawing relies on.

#include "model/brush.h"
#include "model/document.h"

#include <QPoint>

#include <algorithm>

// A cell takes part in a pass when its column and row lie at most this many cells from the
// scroll positions: the ten visible ones, the one just before them and nine more before that,
// whose long texts may still reach into the view.
constexpr int kCellReach = 10;

// Text positions within a cell, from its top-left pixel.
constexpr QPoint kIdOffset{5, 3};
constexpr QPoint kNumberOffset{5, 15};
constexpr QPoint kDescOffset{2, 27};

// Palette slots are drawn one pixel in from the strip's left edge.
constexpr int kPaletteMargin = 1;

struct CellSpan {
    int first = 1; // inclusive
    int last = 0;  // inclusive; last < first when empty
};

// Columns (or rows) of the grid that take part in a pass with the view scrolled past `scroll`.
constexpr CellSpan cells_in_reach(int scroll) {
    return {std::max(1, scroll - kCellReach), std::min(kGridSize, scroll + kCellReach)};
}

// Top-left pixel of cell (col, row) in the view scrolled past h columns and v rows.
constexpr QPoint cell_origin(int col, int row, int h, int v) {
    return {kCellPixels * (col - h - 1), kCellPixels * (row - v - 1)};
}

// Tile numbers the palette scrolled to `p` draws (its own ten and those within reach).
constexpr CellSpan palette_tiles_in_reach(int32_t tile_count, int p) {
    const int64_t first = std::max<int64_t>(1, int64_t{p} + 1 - kCellReach);
    const int64_t last = std::min<int64_t>(tile_count, int64_t{p} + 1 + kCellReach);
    if (last < first)
        return {1, 0};
    return {static_cast<int>(first), static_cast<int>(last)};
}

// Top-left pixel of tile n in the palette scrolled to `p`.
constexpr QPoint palette_origin(int n, int p) {
    return {kPaletteMargin, kCellPixels * (n - p - 1)};
}
