/*
 * Looks for cells of a map that would cause trouble and describes each in a Finding. Every check
 * walks the used area through for_each_cell, which fixes the order of the findings; the checks
 * that judge a cell by itself share findings_where, while duplicate IDs and reachability keep
 * state across cells. check_map runs them all and strings their results together, so one cell can
 * turn up under several kinds.
 */
#include "reports/map_check.h"

#include "model/text_forms.h"

#include <array>
#include <string_view>
#include <unordered_map>

namespace {

// Zero and negative IDs count as no ID, so cells sharing one are not duplicates of each other.
bool exported(const TMap& c) {
    return c.loc_id >= 1;
}

// Calls visit(col, row, cell) for the used area in row order.
template <typename Visit> void for_each_cell(const MapDocument& map, Visit&& visit) {
    // Columns and rows count from 1, both ends included. The visitor's result is ignored, so a
    // walk cannot stop early.
    for (int row = 1; row <= map.map_height; ++row) {
        for (int col = 1; col <= map.map_width; ++col) {
            visit(col, row, cell(map, col, row));
        }
    }
}

// Collects a finding of `kind` for every cell where message(cell) gives a text.
template <typename Message>
std::vector<Finding> findings_where(const MapDocument& map, FindingKind kind, Message&& message) {
    std::vector<Finding> found;
    for_each_cell(map, [&](int col, int row, const TMap& c) {
        std::string text = message(c);
        if (!text.empty()) {
            found.push_back({kind, {col, row}, std::move(text)});
        }
    });
    return found;
}

constexpr std::array<std::array<int, 2>, 8> kNeighbours = {
    {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};

// Only the exact byte 1 counts, and the tile plays no part: water marked passable with an ID is
// walkable here.
bool walkable(const TMap& c) {
    return c.passable == 1 && exported(c);
}

// Group number of every walkable cell (by cell_index; -1 elsewhere), numbered in the row order
// of each group's first cell, and the size of every group.
struct Groups {
    // Sized for the largest map; cells outside the used area keep -1.
    std::array<int, kCellCount> of_cell;
    std::vector<int> sizes;
};

// Flood fill with an explicit stack. If (1, 1), (2, 2) and (4, 1) are the walkable cells, the
// first two meet diagonally and form group 0 of size 2, and (4, 1) becomes group 1 of size 1.
Groups walkable_groups(const MapDocument& map) {
    Groups groups;
    groups.of_cell.fill(-1);
    std::vector<Cell> pending;
    for_each_cell(map, [&](int col, int row, const TMap& c) {
        if (!walkable(c) || groups.of_cell[cell_index(col, row)] >= 0) {
            return;
        }
        const int group = static_cast<int>(groups.sizes.size());
        groups.sizes.push_back(0);
        groups.of_cell[cell_index(col, row)] = group;
        pending.push_back({col, row});
        while (!pending.empty()) {
            // A copy, since the pop and later pushes would invalidate a reference into the vector.
            const auto [pc, pr] = pending.back();
            pending.pop_back();
            ++groups.sizes[group];
            for (const auto& [dc, dr] : kNeighbours) {
                const int nc = pc + dc;
                const int nr = pr + dr;
                // Has to come before cell_index and cell are asked about a place outside the used
                // area.
                if (nc < 1 || nc > map.map_width || nr < 1 || nr > map.map_height) {
                    continue;
                }
                int& mark = groups.of_cell[cell_index(nc, nr)];
                if (mark < 0 && walkable(cell(map, nc, nr))) {
                    // Marked when pushed, not when popped, so a cell with several walkable
                    // neighbours enters the stack once and is counted once.
                    mark = group;
                    pending.push_back({nc, nr});
                }
            }
        }
    });
    return groups;
}

} // namespace

std::string finding_line(const Finding& finding) {
    return cell_place(finding.cell) + ": " + finding.message;
}

std::string place_of_id(const MapDocument& map, int32_t id) {
    std::string place;
    for_each_cell(map, [&](int col, int row, const TMap& c) {
        // The empty test keeps the first match while the walk runs on to the end.
        if (place.empty() && c.loc_id == id) {
            place = cell_place({col, row});
        }
    });
    return place;
}

std::vector<Finding> duplicate_ids(const MapDocument& map) {
    std::unordered_map<int32_t, Cell> first_at;
    std::vector<Finding> found;
    for_each_cell(map, [&](int col, int row, const TMap& c) {
        if (!exported(c)) {
            return;
        }
        // try_emplace leaves an existing entry alone, so later repeats all name the first cell: ID
        // 7 at (1, 1), (3, 1) and (2, 2) gives two findings, both pointing to (1, 1).
        const auto [it, inserted] = first_at.try_emplace(c.loc_id, Cell{col, row});
        if (!inserted) {
            found.push_back({FindingKind::duplicate_id,
                             {col, row},
                             "duplicate location ID " + std::to_string(c.loc_id) + " (also at " +
                                 cell_place(it->second) + ")"});
        }
    });
    return found;
}

std::vector<Finding> unexported_land(const MapDocument& map) {
    return findings_where(map, FindingKind::not_exported, [](const TMap& c) {
        if (c.land_tile == kWaterTile || exported(c)) {
            return std::string();
        }
        return "tile " + std::to_string(c.land_tile) + " without a location ID (ID " +
               std::to_string(c.loc_id) + "): not exported";
    });
}

std::vector<Finding> tiles_without_picture(const MapDocument& map,
                                           const std::set<int32_t>& missing) {
    return findings_where(map, FindingKind::no_picture, [&](const TMap& c) {
        if (!missing.contains(c.land_tile)) {
            return std::string();
        }
        return "tile " + std::to_string(c.land_tile) + " has no picture in the catalogue";
    });
}

std::vector<Finding> odd_passable_bytes(const MapDocument& map) {
    return findings_where(map, FindingKind::passable_byte, [](const TMap& c) {
        if (c.passable <= 1) {
            return std::string();
        }
        return "passable byte " + std::to_string(c.passable) + " (neither 0 nor 1)";
    });
}

std::vector<Finding> passable_water(const MapDocument& map) {
    return findings_where(map, FindingKind::passable_water, [](const TMap& c) {
        if (c.land_tile != kWaterTile || c.passable != 1) {
            return std::string();
        }
        // Wrapped in std::string because both returns of the lambda must have the same type.
        return std::string("water (tile 49) marked passable");
    });
}

std::vector<Finding> unreachable_cells(const MapDocument& map) {
    const Groups groups = walkable_groups(map);
    // Without a walkable cell there is no group 0 to start the comparison from.
    if (groups.sizes.empty()) {
        return {};
    }
    int main_group = 0;
    for (int g = 1; g < static_cast<int>(groups.sizes.size()); ++g) {
        // Strictly greater, so a tie stays with the earlier group: sizes 3, 5, 5 make group 1 the
        // main one, and the cells of groups 0 and 2 are reported.
        if (groups.sizes[g] > groups.sizes[main_group]) {
            main_group = g;
        }
    }
    const std::string main_size = std::to_string(groups.sizes[main_group]);
    std::vector<Finding> found;
    for_each_cell(map, [&](int col, int row, const TMap& c) {
        const int group = groups.of_cell[cell_index(col, row)];
        if (group >= 0 && group != main_group) {
            found.push_back({FindingKind::unreachable,
                             {col, row},
                             "location " + std::to_string(c.loc_id) +
                                 " unreachable: outside the main passable area of " + main_size +
                                 " cells"});
        }
    });
    return found;
}

std::vector<Finding> check_map(const MapDocument& map, const std::set<int32_t>& missing_pictures) {
    std::vector<Finding> all;
    // Elements of a braced list are const, so each part is copied by value; the strings are then
    // moved out of that copy.
    for (std::vector<Finding> part :
         {duplicate_ids(map), unexported_land(map), tiles_without_picture(map, missing_pictures),
          odd_passable_bytes(map), passable_water(map), unreachable_cells(map)}) {
        all.insert(all.end(), std::make_move_iterator(part.begin()),
                   std::make_move_iterator(part.end()));
    }
    return all;
}

std::set<int32_t> tiles_in_use(const MapDocument& map) {
    std::set<int32_t> tiles;
    // Water and cells without an ID count too.
    for_each_cell(map, [&](int, int, const TMap& c) { tiles.insert(c.land_tile); });
    return tiles;
}
