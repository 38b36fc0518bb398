// The grid geometry: pixels to cells and back, for the view and the palette, and the cells a
// composition visits.
#include "model/grid_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A cell is 52 pixels wide, so the column is x / 52 rounded down, plus 1, plus the columns
// scrolled past: 51 gives 1, 52 gives 2, and 519 scrolled by 90 gives 9 + 1 + 90 = 100. A point at
// 530 gives 11, so the result is not held to the ten cells of the view.
TEST(CursorCell, FollowsThePointerAndTheScrollPositions) {
    const struct {
        int x, y, h, v;
        double col, row;
    } cases[] = {
        {0, 0, 0, 0, 1, 1},       {51, 51, 0, 0, 1, 1},         {52, 0, 0, 0, 2, 1},
        {519, 519, 0, 0, 10, 10}, {519, 519, 90, 90, 100, 100}, {530, 0, 0, 0, 11, 1},
        {0, 104, 3, 5, 4, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const CursorCell cur = cell_at_point(c.x, c.y, {c.h, c.v});
        EXPECT_EQ(cur.col, c.col);
        EXPECT_EQ(cur.row, c.row);
    }
}

TEST(CellOrigin, IsTheFirstPixelOfTheCellThePointerFinds) {
    // Scrolled by 90 the view ends at cell 100, the last of the grid.
    const ViewPosition positions[] = {{0, 0}, {3, 5}, {90, 90}, {45, 12}};
    for (const ViewPosition at : positions) {
        for (int col = at.columns + 1; col <= at.columns + kViewCells; ++col) {
            for (int row = at.rows + 1; row <= at.rows + kViewCells; ++row) {
                SCOPED_TRACE(std::to_string(col) + "," + std::to_string(row));
                const PixelPoint origin = cell_origin(col, row, at);
                // Both the first and the last pixel of the cell must lead back to it, so an error
                // of one pixel at either edge shows.
                for (const PixelPoint corner :
                     {origin, PixelPoint{origin.x + kCellPixels - 1, origin.y + kCellPixels - 1}}) {
                    const CursorCell found = cell_at_point(corner.x, corner.y, at);
                    EXPECT_EQ(found.col, col);
                    EXPECT_EQ(found.row, row);
                }
            }
        }
    }
    EXPECT_EQ(cell_origin(1, 1, {}).x, 0);
    EXPECT_EQ(cell_origin(10, 10, {}).y, 468);
    // Column 5 lies one cell left of a view scrolled by 5, and its origin is (5 - 1 - 5) * 52 =
    // -52, not clamped to 0.
    EXPECT_EQ(cell_origin(5, 1, {5, 0}).x, -52);
}

TEST(PaletteSlots, TopPixelAndSlotAgree) {
    for (const int tiles : {0, 7, 90}) {
        for (int slot = 0; slot < kViewCells; ++slot) {
            // Numbers count from 1, so with `tiles` scrolled past, slot 0 shows number tiles + 1.
            const int n = tiles + 1 + slot;
            EXPECT_EQ(palette_slot_at(palette_slot_top(n, tiles)), slot);
            EXPECT_EQ(palette_slot_at(palette_slot_top(n, tiles) + kCellPixels - 1), slot);
        }
    }
}

TEST(CellsInReach, ClampToTheGrid) {
    // The reach starts ten cells before the scroll position and ends with the last visible cell:
    // 45 gives 35 to 55, of which 46 to 55 are shown. For 5 the start would be -5 and is raised to
    // 1.
    const struct {
        int scroll;
        int first, last; // in reach
        int first_shown, last_shown;
    } cases[] = {
        {0, 1, 10, 1, 10},
        {5, 1, 15, 6, 15},
        {45, 35, 55, 46, 55},
        {90, 80, 100, 91, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scroll);
        EXPECT_EQ(cells_in_reach(c.scroll).first, c.first);
        EXPECT_EQ(cells_in_reach(c.scroll).last, c.last);
        EXPECT_EQ(visible_cells(c.scroll).first, c.first_shown);
        EXPECT_EQ(visible_cells(c.scroll).last, c.last_shown);
    }
}

TEST(ForCells, VisitsColumnByColumnEachFromTheTop) {
    std::vector<Cell> visited;
    for_cells(CellRect{3, 7, 4, 9}, [&](int col, int row) { visited.push_back({col, row}); });
    const std::vector<Cell> expected = {{3, 7}, {3, 8}, {3, 9}, {4, 7}, {4, 8}, {4, 9}};
    EXPECT_EQ(visited, expected);
    int empty = 0;
    // A last column before the first makes an empty rectangle, for which the callback must not run
    // at all.
    for_cells(CellRect{1, 1, 0, 5}, [&](int, int) { ++empty; });
    EXPECT_EQ(empty, 0);
}

} // namespace
