/*
 * Checks the findings reported about a map, first one kind at a time and then through check_map,
 * which gathers them. Most tests draw a small map from rows of characters, spoil a few cells and
 * compare the cells of the findings, so both the choice of cells and their order count. Findings
 * of one kind come in row order: along a row from the left, then the next row down. Columns and
 * rows count from 1, and cells are written column first.
 */
#include "reports/map_check.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

using zmap_test::map_from_rows;
using zmap_test::startup_map;

namespace {

using Cells = std::vector<Cell>;

// The cell of every finding, in order.
Cells cells_of(const std::vector<Finding>& findings) {
    Cells cells;
    for (const Finding& f : findings) {
        cells.push_back(f.cell);
    }
    return cells;
}

// A 10 x 10 island of walkable land in a sea band.
std::vector<std::string> island_rows() {
    // The land fills columns 3 to 8 of rows 3 to 8, 36 cells in all; the tests below rely on these
    // bounds when they pick a land or a water cell. Land is drawn with tile 1 and water with tile
    // 49.
    return {
        "~~~~~~~~~~", //
        "~~~~~~~~~~", //
        "~~oooooo~~", //
        "~~oooooo~~", //
        "~~oooooo~~", //
        "~~oooooo~~", //
        "~~oooooo~~", //
        "~~oooooo~~", //
        "~~~~~~~~~~", //
        "~~~~~~~~~~", //
    };
}

} // namespace

TEST(ZmapCheck, StartupMapHasNoFinding) {
    // The second argument is the set of tiles that have no picture, empty here.
    EXPECT_EQ(check_map(startup_map(), {}), std::vector<Finding>{});
}

TEST(ZmapCheck, DuplicateIdNamesTheFirstCellInRowOrder) {
    MapDocument map = map_from_rows(island_rows());
    cell(map, 3, 3).loc_id = 40;
    cell(map, 8, 4).loc_id = 40; // later in row order than (3, 3)
    cell(map, 4, 7).loc_id = 40;
    const std::vector<Finding> found = duplicate_ids(map);
    // Three cells share the ID, but only the repeats are reported, and both point back to (3, 3).
    // Cell (8, 4) comes before (4, 7) because its row is higher up; a walk by columns would swap
    // them.
    ASSERT_EQ(cells_of(found), (Cells{{8, 4}, {4, 7}}));
    EXPECT_EQ(finding_line(found[0]), "(8, 4): duplicate location ID 40 (also at (3, 3))");
    EXPECT_EQ(found[1].message, "duplicate location ID 40 (also at (3, 3))");
}

TEST(ZmapCheck, IdsBelowOneAreNeverDuplicates) {
    MapDocument map = map_from_rows(island_rows());
    cell(map, 3, 3).loc_id = 0;
    cell(map, 4, 3).loc_id = 0;
    cell(map, 5, 3).loc_id = -2;
    cell(map, 6, 3).loc_id = -2;
    EXPECT_TRUE(duplicate_ids(map).empty());
}

TEST(ZmapCheck, LandWithoutIdIsNotExportedWaterIsFine) {
    MapDocument map = map_from_rows(island_rows());
    cell(map, 4, 5).loc_id = 0;
    // A negative ID counts as missing just as 0 does, and the message quotes it unchanged. The
    // water around the island must add no finding.
    cell(map, 5, 5) = zmap_test::make_cell(-3, kBarrierTile, 0);
    const std::vector<Finding> found = unexported_land(map);
    ASSERT_EQ(cells_of(found), (Cells{{4, 5}, {5, 5}}));
    EXPECT_EQ(found[0].message, "tile 1 without a location ID (ID 0): not exported");
    EXPECT_EQ(found[1].message, "tile 86 without a location ID (ID -3): not exported");
}

TEST(ZmapCheck, PassableBytesAndPassableWater) {
    MapDocument map = map_from_rows(island_rows());
    cell(map, 1, 1).passable = 1; // water
    cell(map, 4, 4).passable = 2;
    cell(map, 2, 9).passable = 255; // water with an odd byte: not "marked passable"
    // The two checks do not overlap: water counts as passable only with a byte of exactly 1, so
    // the 255 at (2, 9) appears among the odd bytes alone.
    EXPECT_EQ(cells_of(odd_passable_bytes(map)), (Cells{{4, 4}, {2, 9}}));
    EXPECT_EQ(odd_passable_bytes(map)[1].message, "passable byte 255 (neither 0 nor 1)");
    EXPECT_EQ(cells_of(passable_water(map)), (Cells{{1, 1}}));
}

TEST(ZmapCheck, TilesWithoutPictureOnlyInTheUsedArea) {
    MapDocument map = map_from_rows(island_rows());
    cell(map, 5, 5).land_tile = 120;
    // The grid has cells beyond the used area, so this one can be written, but the single finding
    // below shows that it is not looked at.
    cell(map, 11, 1).land_tile = 120; // outside the 10 x 10 used area
    EXPECT_EQ(tiles_in_use(map), (std::set<int32_t>{1, 49, 120}));
    const std::vector<Finding> found = tiles_without_picture(map, {120});
    ASSERT_EQ(cells_of(found), (Cells{{5, 5}}));
    EXPECT_EQ(found[0].message, "tile 120 has no picture in the catalogue");
}

TEST(ZmapCheck, ConnectivityFollowsTheEightNeighbours) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        Cells unreachable;
    };
    // In these rows 'o' is walkable land, 'x' impassable land and '~' water. The largest connected
    // group is the main one and the cells of the others are reported; 'x' cells are not. In the
    // case of equal groups both have two cells, and the one in row 1 wins although the other lies
    // further left. In the wrapping case (1, 10) and (2, 10) are the main group; (1, 1) would join
    // it across the top edge and (10, 10) across the side edge.
    const std::vector<Case> cases = {
        {"a diagonal step joins two cells",
         {"oo~~~~~~~~", "oo~~~~~~~~", "~~o~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~",
          "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~"},
         {}},
        {"the smaller group is cut off",
         {"ooo~~~~~~~", "ooo~~~~~oo", "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~",
          "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~"},
         {{9, 2}, {10, 2}}},
        {"impassable land separates",
         {"oxoo~~~~~~", "oxoo~~~~~~", "oxoo~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~",
          "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~"},
         {{1, 1}, {1, 2}, {1, 3}}},
        {"of two equal groups the first in row order is the main one",
         {"~~~~~~~~oo", "~~~~~~~~~~", "oo~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~",
          "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~"},
         {{1, 3}, {2, 3}}},
        {"groups do not wrap around the edges",
         {"o~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~",
          "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~", "oo~~~~~~~o"},
         {{1, 1}, {10, 10}}},
        {"no walkable cell, no finding",
         {"xxxxxxxxxx", "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~",
          "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~", "~~~~~~~~~~"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cells_of(unreachable_cells(map_from_rows(c.rows))), c.unreachable);
    }
}

TEST(ZmapCheck, OnlyExportedPassableCellsWalk) {
    MapDocument map = map_from_rows(island_rows());
    // A passable cell without an ID, and one with a passable byte of 2, cut a corridor each.
    for (int row = 3; row <= 8; ++row) {
        // Column 5 keeps its passable byte and loses only its ID, while column 7 keeps its ID, so
        // each condition is tested by itself.
        cell(map, 5, row).loc_id = 0;
        cell(map, 7, row).passable = 2;
    }
    const std::vector<Finding> found = unreachable_cells(map);
    // Left: columns 3-4 (12 cells), middle: column 6 (6), right: column 8 (6).
    EXPECT_EQ(found.size(), 12u);
    // The 12 in this message is the size of the main area, columns 3 and 4 over six rows; that 6 +
    // 6 cells are unreachable as well is a coincidence. The ID is read from the map because the
    // fixture assigns it.
    EXPECT_EQ(finding_line(found.front()),
              "(6, 3): location " + std::to_string(cell(map, 6, 3).loc_id) +
                  " unreachable: outside the main passable area of 12 cells");
    EXPECT_EQ(found.back().cell.col, 8);
    EXPECT_EQ(found.back().cell.row, 8);
}

TEST(ZmapCheck, CheckMapListsTheKindsInOrder) {
    MapDocument map = map_from_rows(island_rows());
    // The three spoiled cells lie in the opposite order to the expected kinds: in row order (1, 1)
    // comes first and (8, 8) last, yet the duplicate at (8, 8) must lead. The list is therefore
    // grouped by kind, not by cell.
    cell(map, 8, 8).loc_id = cell(map, 3, 3).loc_id;
    cell(map, 1, 1).passable = 1;
    cell(map, 5, 5).land_tile = 120;
    std::vector<FindingKind> kinds;
    for (const Finding& f : check_map(map, {120})) {
        kinds.push_back(f.kind);
    }
    EXPECT_EQ(kinds, (std::vector<FindingKind>{FindingKind::duplicate_id, FindingKind::no_picture,
                                               FindingKind::passable_water}));
}
