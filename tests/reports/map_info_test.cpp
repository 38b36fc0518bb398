// The summary of "zmap info", as text and as JSON.

#include "reports/map_info.h"

#include "support/zmap_fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

TEST(ZmapInfo, StartupMapSummary) {
    const MapInfo info = map_info(zmap_test::startup_map());
    EXPECT_EQ(info.name, "Untitled");
    EXPECT_EQ(info.locations, 36);
    EXPECT_EQ(info.water_cells, 64);
    // Equal to the water count because all 36 land cells of this map are passable; 36 + 64 makes
    // the 100 cells.
    EXPECT_EQ(info.impassable_cells, 64);
    // Interior 1 (4 cells), inner ring 3/5/6/7 (2 each) and corners 8-11, coast edges 50-53 (4
    // each) and corners 45-48, water 49.
    const std::map<int32_t, int> tiles = {{1, 4},  {3, 2},   {5, 2},  {6, 2},  {7, 2},  {8, 1},
                                          {9, 1},  {10, 1},  {11, 1}, {45, 1}, {46, 1}, {47, 1},
                                          {48, 1}, {49, 64}, {50, 4}, {51, 4}, {52, 4}, {53, 4}};
    EXPECT_EQ(info.tiles, tiles);
    const std::string head = "name: Untitled\nsize: 10 x 10\nlocations: 36\nwater cells: 64\n"
                             "impassable cells: 64\ntiles used: 18\n  tile 1: 4 cells\n";
    // Only the start is compared: the heading lines and the first tile, which shows that tiles are
    // listed from the lowest number up.
    EXPECT_EQ(info_text(info).substr(0, head.size()), head);
}

TEST(ZmapInfo, JsonEscapesTheName) {
    MapInfo info;
    info.name = "a\"b\\c\x01";
    info.width = 10;
    info.height = 12;
    // The counts add up to 10 x 12 = 120, yet the counters left unset print as 0: the JSON writes
    // the stored fields and derives none from the tiles. A negative tile number sorts first.
    info.tiles = {{-1, 3}, {49, 117}};
    EXPECT_EQ(info_json(info),
              "{\"name\": \"a\\\"b\\\\c\\u0001\", \"width\": 10, \"height\": 12, \"locations\": 0, "
              "\"water_cells\": 0, \"impassable_cells\": 0, \"tiles\": [{\"tile\": -1, \"cells\": "
              "3}, {\"tile\": 49, \"cells\": 117}]}\n");
}
