#pragma once
// Small helpers that keep test maps readable: a document on the heap (blank_map, from
// test_support), and the tiles of a row as a vector to compare with a row written out in the
// test.

#include "model/document.h"
#include "support/test_support.h"

#include <vector>

using test_support::blank_map;

inline std::vector<int32_t> tile_row(const MapDocument& map, int row) {
    std::vector<int32_t> tiles;
    for (int col = 1; col <= map.map_width; ++col) {
        tiles.push_back(cell(map, col, row).land_tile);
    }
    return tiles;
}

inline std::vector<int32_t> tile_column(const MapDocument& map, int col) {
    std::vector<int32_t> tiles;
    for (int row = 1; row <= map.map_height; ++row) {
        tiles.push_back(cell(map, col, row).land_tile);
    }
    return tiles;
}

// Fills every cell of the grid, inside and outside the used area, with values no operation
// writes, so a test can see which cells an operation touched.
inline void mark_every_cell(MapDocument& map) {
    for (int col = 1; col <= kGridSize; ++col) {
        for (int row = 1; row <= kGridSize; ++row) {
            TMap& c = cell(map, col, row);
            c.loc_id = 1000 + col * 100 + row;
            c.land_tile = 77;
            c.passable = 7;
            desc(map, col, row).assign("marked");
        }
    }
}
