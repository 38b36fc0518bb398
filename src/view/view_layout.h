#pragma once
// Where things go in the map view and the palette strip, as the drawing on QImage needs it:
// the grid geometry of model/grid_geometry.h in Qt's points, and the text places within a cell.

#include "model/grid_geometry.h"

#include <QPoint>

// Text positions within a cell, from its top-left pixel.
constexpr QPoint kIdOffset{5, 3};
constexpr QPoint kNumberOffset{5, 15};
constexpr QPoint kDescOffset{2, 27};

// Palette slots are drawn one pixel in from the strip's left edge.
constexpr int kPaletteMargin = 1;

// Top-left pixel of cell (col, row) in the view at the scroll position `at`.
constexpr QPoint cell_point(int col, int row, ViewPosition at) {
    const PixelPoint origin = cell_origin(col, row, at);
    return {origin.x, origin.y};
}

// Top-left pixel of tile n in the palette scrolled past `tiles` tiles.
constexpr QPoint palette_origin(int n, int tiles) {
    return {kPaletteMargin, palette_slot_top(n, tiles)};
}
