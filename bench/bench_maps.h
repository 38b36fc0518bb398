#pragma once
// The map that the benchmarks of the SQL export and of the deploy's plan measure: a square of
// `side` cells, every one a location numbered row by row, with a 32-byte description.

#include "model/document.h"

#include <memory>
#include <string>

inline std::unique_ptr<MapDocument> numbered_map(int side) {
    auto map = std::make_unique<MapDocument>();
    map->map_name.assign("Bench");
    map->map_width = map->map_height = side;
    for (int row = 1; row <= side; ++row) {
        for (int col = 1; col <= side; ++col) {
            TMap& c = cell(*map, col, row);
            c.loc_id = (row - 1) * side + col;
            c.land_tile = 1 + (row * col) % 90;
            c.passable = 1;
            std::string text = "Dunes of the old road, cell " + std::to_string(c.loc_id);
            text.resize(32, '.');
            desc(*map, col, row).assign(text);
        }
    }
    return map;
}
