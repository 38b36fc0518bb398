#pragma once
// The geometry of the map view and the palette strip: cells of 52 x 52 pixels, the scroll
// positions, which cells a composition visits, and the arithmetic between pixels and cells in
// both directions. The brush, the renderer, the tick check and zmap's tiling all use these, so
// the mouse and the drawing can never disagree about where a cell is.

#include "model/cell_place.h"
#include "model/document.h"

#include <algorithm>
#include <cstdint>

constexpr int kCellPixels = 52; // a cell's side in the view
constexpr int kViewCells = 10;  // cells the view shows in each direction
constexpr int kViewPixels = kCellPixels * kViewCells;

// A cell takes part in a pass when its column and row lie at most this many cells from the
// scroll positions: the ten visible ones, the one just before them and nine more before that,
// whose long texts may still reach into the view.
constexpr int kCellReach = 10;

// How far the view and the palette are scrolled (the scroll bars HorBar, VertBar, TileBar): the
// first visible column is columns + 1, the first visible row rows + 1, and the first palette
// slot shows tile tiles + 1.
struct ViewPosition {
    int columns = 0;
    int rows = 0;
    int tiles = 0;
    bool operator==(const ViewPosition&) const = default;
};

// A pixel relative to the top-left corner of the view (or the palette strip).
struct PixelPoint {
    int x = 0;
    int y = 0;
};

// The cell under the pointer, as last computed. Whole values; (0, 0) before the first movement,
// which makes a press do nothing.
struct CursorCell {
    double col = 0;
    double row = 0;
};

// Column and row of the cell at view pixel (x, y) at the scroll position `at`. Also computed
// outside the view, where it names a cell the view does not show.
constexpr CursorCell cell_at_point(int x, int y, ViewPosition at) {
    // Integer division rounds towards zero, as the view's own arithmetic does.
    return {static_cast<double>((at.columns * kCellPixels + x + kCellPixels) / kCellPixels),
            static_cast<double>((at.rows * kCellPixels + y + kCellPixels) / kCellPixels)};
}

// Top-left pixel of cell (col, row) in the view at the scroll position `at`.
constexpr PixelPoint cell_origin(int col, int row, ViewPosition at) {
    return {kCellPixels * (col - at.columns - 1), kCellPixels * (row - at.rows - 1)};
}

// The palette slot (0 = the top one) at strip pixel row y.
constexpr int palette_slot_at(int y) {
    return y / kCellPixels;
}

// Top pixel row of tile n's slot in the palette scrolled past `tiles` tiles.
constexpr int palette_slot_top(int n, int tiles) {
    return kCellPixels * (n - tiles - 1);
}

// A run of columns, of rows, or of the palette's tile numbers: one side of a rectangle of cells.
struct CellSpan {
    int first = 1; // inclusive
    int last = 0;  // inclusive; last < first when empty
    constexpr int count() const { return last < first ? 0 : last - first + 1; }
};

// Columns (or rows) of the grid that take part in a pass with the view scrolled past `scroll`.
constexpr CellSpan cells_in_reach(int scroll) {
    return {std::max(1, scroll - kCellReach), std::min(kGridSize, scroll + kCellReach)};
}

// The columns (or rows) the view shows, scrolled past `scroll`.
constexpr CellSpan visible_cells(int scroll) {
    return {std::max(1, scroll + 1), std::min(kGridSize, scroll + kViewCells)};
}

// Tile numbers the palette scrolled past `tiles` draws (its own ten and those within reach).
constexpr CellSpan palette_tiles_in_reach(int32_t tile_count, int tiles) {
    const int64_t first = std::max<int64_t>(1, int64_t{tiles} + 1 - kCellReach);
    const int64_t last = std::min<int64_t>(tile_count, int64_t{tiles} + 1 + kCellReach);
    if (last < first) {
        return {1, 0};
    }
    return {static_cast<int>(first), static_cast<int>(last)};
}

// The rectangle of the columns `cols` and the rows `rows`.
constexpr CellRect cell_rect(CellSpan cols, CellSpan rows) {
    return {cols.first, rows.first, cols.last, rows.last};
}

// The cells every pass of a composition at `at` visits.
constexpr CellRect block_in_reach(ViewPosition at) {
    return cell_rect(cells_in_reach(at.columns), cells_in_reach(at.rows));
}

// The cells the view shows at `at`.
constexpr CellRect visible_block(ViewPosition at) {
    return cell_rect(visible_cells(at.columns), visible_cells(at.rows));
}

// Calls visit(col, row) for every cell of `rect`, column by column, each column from the top:
// the order that decides which of two overlapping drawings is on top, and the order in which
// the document holds the cells. The column and row come apart, as the document's accessors
// take them, so the renderer's passes index the cells with nothing in between.
template <typename Visit> constexpr void for_cells(CellRect rect, Visit&& visit) {
    for (int col = rect.first_col; col <= rect.last_col; ++col) {
        for (int row = rect.first_row; row <= rect.last_row; ++row) {
            visit(col, row);
        }
    }
}
