/*
 * Checks the terrain templates and the creation of a new map on top of them. The islands are
 * compared tile by tile with rows written out here, then at other sizes by their edges and by the
 * rule that land is passable and water is not. Further tests cover template_command, which also
 * fills in descriptions, new_map, which adds name, size and numbering, and create_new_map, which
 * takes the sizes as text and may refuse them. The order of steps matters in the last two, because
 * a failure keeps what was done before it.
 */
#include "model/templates.h"

#include "map_fixtures.h"
#include "model/map_ops.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Row = std::vector<int32_t>;
// Parentheses make ten copies of the water tile; braces would make a row of two numbers.
const Row kSeaRow(10, kWaterTile);

// Rows of the map count from 1 and the vector from 0. Comparing whole rows also catches a wrong
// map width.
void expect_rows(const MapDocument& map, const std::vector<Row>& rows) {
    for (int row = 1; row <= static_cast<int>(rows.size()); ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(tile_row(map, row), rows[row - 1]);
    }
}

// Passable exactly where the tile is not water; every description of the used area empty.
void expect_island_passability(const MapDocument& map) {
    for (int col = 1; col <= map.map_width; ++col) {
        for (int row = 1; row <= map.map_height; ++row) {
            const TMap& c = cell(map, col, row);
            // A failed ASSERT leaves only this helper, so the calling test goes on with its next
            // step.
            ASSERT_EQ(c.passable, c.land_tile == kWaterTile ? 0 : 1) << col << ',' << row;
            ASSERT_EQ(desc(map, col, row).length, 0) << col << ',' << row;
        }
    }
}

// Every island leaves two cells of water on each side, then a ring of coast from 3 to 8. Inside it
// herbage and ice are a single tile, while desert has a second ring of its own around a centre of
// tile 1.
TEST(Templates, TenByTenIslands) {
    const Row desert_inner{49, 49, 50, 3, 1, 1, 7, 51, 49, 49};
    const Row grass_inner{49, 49, 50, 2, 2, 2, 2, 51, 49, 49};
    const Row ice_inner{49, 49, 93, 4, 4, 4, 4, 92, 49, 49};
    const struct {
        const char* name;
        void (*create)(MapDocument&);
        std::vector<Row> rows;
    } cases[] = {
        {"desert",
         create_map_desert,
         {kSeaRow,
          kSeaRow,
          {49, 49, 45, 53, 53, 53, 53, 46, 49, 49},
          {49, 49, 50, 8, 5, 5, 9, 51, 49, 49},
          desert_inner,
          desert_inner,
          {49, 49, 50, 11, 6, 6, 10, 51, 49, 49},
          {49, 49, 48, 52, 52, 52, 52, 47, 49, 49},
          kSeaRow,
          kSeaRow}},
        {"herbage",
         create_map_grass,
         {kSeaRow,
          kSeaRow,
          {49, 49, 45, 53, 53, 53, 53, 46, 49, 49},
          grass_inner,
          grass_inner,
          grass_inner,
          grass_inner,
          {49, 49, 48, 52, 52, 52, 52, 47, 49, 49},
          kSeaRow,
          kSeaRow}},
        {"ice",
         create_map_ice,
         {kSeaRow,
          kSeaRow,
          {49, 49, 88, 95, 95, 95, 95, 89, 49, 49},
          ice_inner,
          ice_inner,
          ice_inner,
          ice_inner,
          {49, 49, 90, 94, 94, 94, 94, 91, 49, 49},
          kSeaRow,
          kSeaRow}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = blank_map(10, 10);
        // Tile 77 and the text "marked" occur in no expected result, so a cell that the template
        // skips fails the comparison.
        mark_every_cell(*map);
        c.create(*map);
        expect_rows(*map, c.rows);
        expect_island_passability(*map);
    }
}

// The rings follow the size: the coast ends at width - 2 = 10 and height - 2 = 13, the inner ring
// one cell further in. The width and height differ, so a mix-up of the two shows.
TEST(Templates, DesertTwelveWideFifteenHigh) {
    auto map = blank_map(12, 15);
    create_map_desert(*map);
    // Coast right edge in column 10, bottom edge in row 13.
    EXPECT_EQ(tile_column(*map, 10),
              (Row{49, 49, 46, 51, 51, 51, 51, 51, 51, 51, 51, 51, 47, 49, 49}));
    EXPECT_EQ(tile_row(*map, 13), (Row{49, 49, 48, 52, 52, 52, 52, 52, 52, 47, 49, 49}));
    // Inner ring right edge in column 9, bottom edge in row 12.
    EXPECT_EQ(tile_column(*map, 9), (Row{49, 49, 53, 9, 7, 7, 7, 7, 7, 7, 7, 10, 52, 49, 49}));
    EXPECT_EQ(tile_row(*map, 12), (Row{49, 49, 50, 11, 6, 6, 6, 6, 10, 51, 49, 49}));
    // What the two rings leave over is the plain centre, columns 5 to 8 and rows 5 to 11.
    for (int col = 5; col <= 8; ++col) {
        for (int row = 5; row <= 11; ++row) {
            EXPECT_EQ(cell(*map, col, row).land_tile, 1) << col << ',' << row;
        }
    }
    expect_island_passability(*map);
}

TEST(Templates, DesertHundredWideTenHigh) {
    auto map = blank_map(100, 10);
    create_map_desert(*map);
    // At the full width of the grid the two water columns are 99 and 100, which moves the coast to
    // 98 and the inner ring to 97.
    EXPECT_EQ(tile_column(*map, 99), Row(10, kWaterTile));
    EXPECT_EQ(tile_column(*map, 100), Row(10, kWaterTile));
    EXPECT_EQ(tile_column(*map, 98), (Row{49, 49, 46, 51, 51, 51, 51, 47, 49, 49}));
    EXPECT_EQ(tile_column(*map, 97), (Row{49, 49, 53, 9, 7, 7, 10, 52, 49, 49}));
    EXPECT_EQ(cell(*map, 50, 4).land_tile, 5);
    EXPECT_EQ(cell(*map, 50, 7).land_tile, 6);
    expect_island_passability(*map);
}

TEST(Templates, IslandPassabilityHoldsForEverySize) {
    for (const Terrain t : {Terrain::Desert, Terrain::Herbage, Terrain::Ice}) {
        // Takes a sample of the sizes: the width goes from 10 to 100 in steps of 9 and hits both
        // ends, the height in steps of 13 and stops at 88.
        for (int w = kMinMapSize; w <= kMaxMapSize; w += 9) {
            for (int h = kMinMapSize; h <= kMaxMapSize; h += 13) {
                SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
                auto map = blank_map(w, h);
                mark_every_cell(*map);
                create_map(*map, t);
                expect_island_passability(*map);
            }
        }
    }
}

TEST(Templates, SeaFloodsTheUsedArea) {
    auto map = blank_map(13, 11);
    mark_every_cell(*map);
    create_map_sea(*map);
    for (int col = 1; col <= 13; ++col) {
        for (int row = 1; row <= 11; ++row) {
            const TMap& c = cell(*map, col, row);
            ASSERT_EQ(c.land_tile, kWaterTile);
            ASSERT_EQ(c.passable, 0);
            ASSERT_EQ(desc(*map, col, row).length, 0);
        }
    }
}

TEST(Templates, LeaveIdsNameSizeAndCellsOutsideTheUsedAreaAlone) {
    // Sea is included here, although it has no island, because the same cells and fields must stay
    // untouched.
    for (const Terrain t : {Terrain::Sea, Terrain::Desert, Terrain::Herbage, Terrain::Ice}) {
        auto map = blank_map(12, 14);
        mark_every_cell(*map);
        map->map_name.assign("Keep");
        // Copied after the marking and the name, so each cell has its own ID to compare with; cell
        // (2, 3) holds 1000 + 200 + 3 = 1203.
        auto before = std::make_unique<MapDocument>(*map);
        template_command(*map, t);
        EXPECT_EQ(map->map_name.view(), "Keep");
        EXPECT_EQ(map->map_width, 12);
        EXPECT_EQ(map->map_height, 14);
        for (int col = 1; col <= kGridSize; ++col) {
            for (int row = 1; row <= kGridSize; ++row) {
                ASSERT_EQ(cell(*map, col, row).loc_id, cell(*before, col, row).loc_id);
                if (col > 12 || row > 14) {
                    // Inside the used area only the ID must stay; outside it the tile, passability
                    // and description must too.
                    ASSERT_EQ(cell(*map, col, row), cell(*before, col, row));
                    ASSERT_EQ(desc(*map, col, row), desc(*before, col, row));
                }
            }
        }
    }
}

// create_map_desert alone leaves all descriptions empty, as the island checks above demand; the
// command then describes the land cells.
TEST(Templates, DesertCommandDescribesTheIslandOnly) {
    auto map = blank_map(10, 10);
    template_command(*map, Terrain::Desert);
    int described = 0;
    for (int col = 1; col <= 10; ++col) {
        for (int row = 1; row <= 10; ++row) {
            const bool water = cell(*map, col, row).land_tile == kWaterTile;
            EXPECT_EQ(desc(*map, col, row).view(), water ? "" : "Wilderness");
            described += water ? 0 : 1;
        }
    }
    // Guards against a map that is all water or all land, which the loop alone would accept: the
    // island has 6 * 6 cells.
    EXPECT_EQ(described, 36);
}

TEST(NewMap, NumbersTheIslandRowByRow) {
    auto map = std::make_unique<MapDocument>();
    set_startup_map(*map);
    new_map(*map, "Fresh", 10, 10, "1");
    EXPECT_EQ(map->map_name.view(), "Fresh");
    EXPECT_EQ(cell(*map, 3, 3).loc_id, 1);
    EXPECT_EQ(cell(*map, 8, 3).loc_id, 6);
    EXPECT_EQ(cell(*map, 3, 4).loc_id, 7);
    EXPECT_EQ(cell(*map, 8, 8).loc_id, 36);
    EXPECT_EQ(cell(*map, 1, 1).loc_id, 0);
}

// The numbering comes last and is the step that throws, and nothing is rolled back: name, size,
// tiles and descriptions are already the new ones.
TEST(NewMap, BadStartValueLeavesTheFirstFourStepsInEffect) {
    auto map = std::make_unique<MapDocument>();
    set_startup_map(*map);
    // A marker that no numbering of this map would give; the start-up ID here is 15, the third
    // cell of the island's third row.
    cell(*map, 5, 5).loc_id = 999;
    EXPECT_THROW(new_map(*map, "Half", 20, 12, "abc"), std::invalid_argument);
    EXPECT_EQ(map->map_name.view(), "Half");
    EXPECT_EQ(map->map_width, 20);
    EXPECT_EQ(map->map_height, 12);
    // With a width of 20 the coast ends in column 18, so its top right corner, tile 46, proves
    // that the new size was used.
    EXPECT_EQ(cell(*map, 18, 3).land_tile, 46); // the new desert layout
    EXPECT_EQ(desc(*map, 10, 6).view(), "Wilderness");
    EXPECT_EQ(cell(*map, 5, 5).loc_id, 999); // old IDs stay
}

// new_map accepts zero as a start value, whereas calc_click refuses it.
TEST(NewMap, StartValueZeroNumbersFromZero) {
    auto map = std::make_unique<MapDocument>();
    set_startup_map(*map);
    new_map(*map, "Zero", 10, 10, "0");
    EXPECT_EQ(cell(*map, 3, 3).loc_id, 0);
    EXPECT_EQ(cell(*map, 4, 3).loc_id, 1);
}

TEST(NewMap, CreateChecksInTheDialogsOrder) {
    // The width is checked completely before the height is looked at, so "-5" is refused although
    // "abc" would throw. In the last case "$64" is 100 and passes, and "0x65" is 101, one too
    // many.
    const struct {
        const char* width;
        const char* height;
        std::string_view refusal;
    } cases[] = {
        {"", "", kNoWidthRefusal},      {"9", "", kWidthTooSmall},
        {"-5", "abc", kWidthTooSmall},  {"101", "10", kWidthTooLarge},
        {"10", "", kNoHeightRefusal},   {"10", "9", kHeightTooSmall},
        {"10", "101", kHeightTooLarge}, {"$64", "0x65", kHeightTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " / " + c.height);
        auto map = std::make_unique<MapDocument>();
        set_startup_map(*map);
        auto before = std::make_unique<MapDocument>(*map);
        EXPECT_EQ(create_new_map(*map, "Renamed", c.width, c.height, "1"), std::string(c.refusal));
        // The name is taken before any check; nothing else changes.
        before->map_name.assign("Renamed");
        EXPECT_EQ(*map, *before);
    }
}

TEST(NewMap, CreateConvertsSizesAndReportsBadOnes) {
    auto map = std::make_unique<MapDocument>();
    set_startup_map(*map);
    // Leading spaces and hexadecimal are accepted, "$1E" being 30; a trailing space or spaces
    // alone, tried at the end, throw.
    EXPECT_EQ(create_new_map(*map, "A", " 12", "$1E", "1"), std::nullopt);
    EXPECT_EQ(map->map_width, 12);
    EXPECT_EQ(map->map_height, 30);

    EXPECT_EQ(test_support::error_text<std::invalid_argument>(
                  [&] { create_new_map(*map, "B", "abc", "zzz", "1"); }),
              "'abc' is not a valid integer value"); // width comes first
    // The exception comes after the name was taken but before the size was set, so the width is
    // still the 12 of the first call.
    EXPECT_EQ(map->map_name.view(), "B");
    EXPECT_EQ(map->map_width, 12);
    EXPECT_THROW(create_new_map(*map, "C", "12 ", "10", "1"), std::invalid_argument);
    EXPECT_THROW(create_new_map(*map, "D", "   ", "10", "1"), std::invalid_argument);
}

TEST(NewMap, NameKeepsItsFirst32Bytes) {
    auto map = std::make_unique<MapDocument>();
    set_startup_map(*map);
    const std::string forty(40, 'n');
    // Also shows that 100, the largest height, is accepted, where 101 is refused.
    create_new_map(*map, forty, "10", "100", "1");
    EXPECT_EQ(map->map_name.view(), std::string(32, 'n'));
    EXPECT_EQ(map->map_height, 100);
}

} // namespace
