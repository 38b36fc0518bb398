/*
 * Checks the operations on a whole map: the start-up state, the numbering of cells and the filling
 * in of descriptions. Most tests take a start-up or blank map, run one operation and read single
 * cells back, and where nothing may change they compare the whole document with a copy made
 * before. mark_every_cell gives the cells recognisable values first where a test must tell what an
 * operation left alone.
 */
#include "model/map_ops.h"

#include "map_fixtures.h"
#include "model/templates.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

std::unique_ptr<MapDocument> startup_map() {
    auto map = std::make_unique<MapDocument>();
    set_startup_map(*map);
    return map;
}

TEST(StartupState, IsTheNumberedDesertUntitled) {
    auto map = startup_map();
    EXPECT_EQ(map->map_name.view(), "Untitled");
    EXPECT_EQ(map->map_width, 10);
    EXPECT_EQ(map->map_height, 10);
    // Goes up only on land cells, since the conditional below evaluates one branch. The rows must
    // be the outer loop, because IDs run along a row before going down.
    int next_id = 1;
    for (int row = 1; row <= 10; ++row) {
        for (int col = 1; col <= 10; ++col) {
            SCOPED_TRACE(std::to_string(col) + "," + std::to_string(row));
            const TMap& c = cell(*map, col, row);
            const bool land = col >= 3 && col <= 8 && row >= 3 && row <= 8;
            EXPECT_EQ(c.land_tile == kWaterTile, !land);
            EXPECT_EQ(c.loc_id, land ? next_id++ : 0);
            EXPECT_EQ(desc(*map, col, row).view(), land ? "Wilderness" : "");
        }
    }
    EXPECT_EQ(cell(*map, 3, 3).loc_id, 1);
    EXPECT_EQ(cell(*map, 8, 3).loc_id, 6);
    EXPECT_EQ(cell(*map, 3, 4).loc_id, 7);
    EXPECT_EQ(cell(*map, 8, 8).loc_id, 36);
    // Outside the used 10 by 10 area each cell must still be in its default state.
    for (int col = 1; col <= kGridSize; ++col) {
        for (int row = 1; row <= kGridSize; ++row) {
            if (col > 10 || row > 10) {
                ASSERT_EQ(cell(*map, col, row), TMap{});
                ASSERT_EQ(desc(*map, col, row), ShortText{});
            }
        }
    }
}

// The start-up map is already numbered from 1, so numbering it again must give the same document.
TEST(Start, WithOneAfterStartupChangesNothing) {
    auto map = startup_map();
    auto before = std::make_unique<MapDocument>(*map);
    EXPECT_EQ(calc_click(*map, "1"), std::nullopt);
    EXPECT_EQ(*map, *before);
}

TEST(Start, WithHundredRenumbersFromHundred) {
    auto map = startup_map();
    EXPECT_EQ(calc_click(*map, "100"), std::nullopt);
    EXPECT_EQ(cell(*map, 3, 3).loc_id, 100);
    // The island has 6 * 6 = 36 land cells, so the last ID is 100 + 35.
    EXPECT_EQ(cell(*map, 8, 8).loc_id, 135);
}

TEST(Start, RefusesZeroAndNegativeAndFailsOnNoNumber) {
    // "-$1" is hexadecimal 1 with a minus sign, so it counts as a negative number. Numbers below 1
    // come back as a refusal text, while text that is no number throws; neither touches the map.
    for (const char* text : {"0", "-5", "-$1"}) {
        SCOPED_TRACE(text);
        auto map = startup_map();
        auto before = std::make_unique<MapDocument>(*map);
        EXPECT_EQ(calc_click(*map, text), std::string(kStartRefusal));
        EXPECT_EQ(*map, *before);
    }
    for (const char* text : {"abc", ""}) {
        SCOPED_TRACE(text);
        auto map = startup_map();
        auto before = std::make_unique<MapDocument>(*map);
        EXPECT_THROW(calc_click(*map, text), std::invalid_argument);
        EXPECT_THROW(calculate_id(*map, text), std::invalid_argument);
        EXPECT_EQ(*map, *before);
    }
}

TEST(Numbering, TwelveWideWithoutWaterFromFive) {
    auto map = blank_map(12, 10);
    calculate_id(*map, "5");
    EXPECT_EQ(cell(*map, 1, 1).loc_id, 5);
    EXPECT_EQ(cell(*map, 12, 1).loc_id, 16);
    EXPECT_EQ(cell(*map, 1, 2).loc_id, 17);
    // Without water all 12 * 10 = 120 cells are numbered, so the last is 119 above the first.
    EXPECT_EQ(cell(*map, 12, 10).loc_id, 5 + 119);
    EXPECT_EQ(cell(*map, 13, 1).loc_id, 0); // outside the used area
}

TEST(Numbering, WaterLosesIdAndDescriptionBarrierIsNumberedAndKeepsIt) {
    auto map = blank_map(10, 10);
    mark_every_cell(*map);
    cell(*map, 1, 1).land_tile = kWaterTile;
    cell(*map, 2, 1).land_tile = kBarrierTile;
    desc(*map, 2, 1).assign("Peak");
    calculate_id(*map, "1");
    EXPECT_EQ(cell(*map, 1, 1).loc_id, 0);
    EXPECT_EQ(desc(*map, 1, 1).view(), "");
    // Water uses up no number: the barrier beside it gets the start value 1 and the next cell 2.
    EXPECT_EQ(cell(*map, 2, 1).loc_id, 1);
    EXPECT_EQ(desc(*map, 2, 1).view(), "Peak");
    EXPECT_EQ(cell(*map, 3, 1).loc_id, 2);
    for (int col = 1; col <= kGridSize; ++col) {
        for (int row = 1; row <= kGridSize; ++row) {
            ASSERT_EQ(cell(*map, col, row).passable, 7);
        }
    }
    // Column 11 lies outside the used area and keeps its marker, 1000 + 1100 + 1 = 2101.
    EXPECT_EQ(cell(*map, 11, 1).loc_id, 1000 + 11 * 100 + 1);
}

// Signed overflow is undefined in C++, so the count must not go past 2147483647 by plain int
// addition; the expected result is the 32-bit wrap to INT32_MIN.
TEST(Numbering, WrapsPastTheLargestIdWithoutUndefinedBehaviour) {
    auto map = blank_map(10, 10);
    calculate_id(*map, "2147483646");
    EXPECT_EQ(cell(*map, 1, 1).loc_id, 2147483646);
    EXPECT_EQ(cell(*map, 2, 1).loc_id, 2147483647);
    EXPECT_EQ(cell(*map, 3, 1).loc_id, INT32_MIN);
    EXPECT_EQ(cell(*map, 4, 1).loc_id, INT32_MIN + 1);
}

TEST(FullDesc, DescribesLandAndLeavesWaterAndBarrierAlone) {
    auto map = blank_map(10, 10);
    mark_every_cell(*map);
    cell(*map, 1, 1).land_tile = kWaterTile;
    cell(*map, 2, 1).land_tile = kBarrierTile;
    desc(*map, 3, 1).assign("typed by hand");
    full_desc(*map);
    // Unlike the numbering, which empties the description of water, full_desc skips water and
    // barrier cells. On land it replaces even a text typed by hand.
    EXPECT_EQ(desc(*map, 1, 1).view(), "marked");
    EXPECT_EQ(desc(*map, 2, 1).view(), "marked");
    EXPECT_EQ(desc(*map, 3, 1).view(), "Wilderness");
    EXPECT_EQ(desc(*map, 11, 1).view(), "marked");
}

TEST(ShortText, KeepsTheFirst32BytesAndZeroesTheRest) {
    ShortText t;
    t.assign(std::string(40, 'a'));
    EXPECT_EQ(t.view(), std::string(32, 'a'));
    // A shorter text must also clear the old tail, or the comparison with a fresh value below
    // would fail although both views read "ab".
    t.assign("ab");
    EXPECT_EQ(t.view(), "ab");
    ShortText fresh;
    fresh.assign("ab");
    EXPECT_EQ(t, fresh); // no trace of the longer text
}

} // namespace
