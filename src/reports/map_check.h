#pragma once
// The findings of "zmap check": what would go wrong when the map's script is loaded into the
// game or played there. Each finding names one cell of the used area.

#include "model/cell_place.h"
#include "model/document.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

enum class FindingKind {
    duplicate_id,   // an exported ID that an earlier cell already has: the table refuses it
    not_exported,   // land (any tile but water) without an ID of at least 1: no script line
    no_picture,     // a tile number the tile catalogue has no picture for
    passable_byte,  // a passable byte other than 0 and 1
    passable_water, // water marked passable
    unreachable,    // an exported passable cell outside the largest walkable area
};

struct Finding {
    FindingKind kind = FindingKind::duplicate_id;
    Cell cell;
    std::string message;
    bool operator==(const Finding&) const = default;
};

// "(COL, ROW): MESSAGE"
std::string finding_line(const Finding& finding);

// "(COL, ROW)" of the first cell of the used area, in row order, whose ID is `id`; empty when
// none is.
std::string place_of_id(const MapDocument& map, int32_t id);

// Each check visits the used area row by row, the columns of a row from left to right, and
// reports its cells in that order.

// A cell whose ID (at least 1) an earlier cell already has; the message names that first cell.
std::vector<Finding> duplicate_ids(const MapDocument& map);
std::vector<Finding> unexported_land(const MapDocument& map);
// Cells whose tile is in `missing`.
std::vector<Finding> tiles_without_picture(const MapDocument& map,
                                           const std::set<int32_t>& missing);
std::vector<Finding> odd_passable_bytes(const MapDocument& map);
std::vector<Finding> passable_water(const MapDocument& map);
// The exported passable cells (passable 1, ID at least 1) form groups through their eight
// neighbours; every such cell outside the largest group is reported. Of two groups of the same
// size the one reached first in row order is the largest.
std::vector<Finding> unreachable_cells(const MapDocument& map);

// Every check above, in the order of FindingKind.
std::vector<Finding> check_map(const MapDocument& map, const std::set<int32_t>& missing_pictures);

// The distinct tile numbers of the used area.
std::set<int32_t> tiles_in_use(const MapDocument& map);
