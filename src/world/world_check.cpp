/*
 * Checks the regions of a world one by one and against each other, and words the findings as text
 * or JSON. check_world drives it: a first pass over the maps gathers the tiles in use and each
 * region's area, a second reports what is wrong within each map, and the pairwise checks for id
 * ranges, places and shared map files come last. Findings go to the caller's callback one at a
 * time, and their number is returned.
 */
#include "world/world_check.h"

#include "model/text_forms.h"
#include "system/same_file.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

const char* kind_name(FindingKind kind) {
    switch (kind) {
    case FindingKind::duplicate_id:
        return "duplicate_id";
    case FindingKind::not_exported:
        return "not_exported";
    case FindingKind::no_picture:
        return "no_picture";
    case FindingKind::passable_byte:
        return "passable_byte";
    case FindingKind::passable_water:
        return "passable_water";
    case FindingKind::unreachable:
        return "unreachable";
    }
    return "unknown";
}

std::string place_text(const WorldRegion& region) {
    return std::to_string(region.at_col) + "," + std::to_string(region.at_row);
}

std::string area_text(const RegionArea& area) {
    return std::to_string(area.width) + " x " + std::to_string(area.height) + " cells";
}

// Areas are half-open, so neighbours that only touch do not overlap: columns 0 to 9 (col 0, width
// 10) and an area starting at col 10 fail the test 10 < 10. The sums are made in 64 bits because a
// position near the 32-bit limit plus a size could overflow.
bool areas_overlap(const RegionArea& a, const RegionArea& b) {
    return int64_t{a.col} < int64_t{b.col} + b.width && int64_t{b.col} < int64_t{a.col} + a.width &&
           int64_t{a.row} < int64_t{b.row} + b.height && int64_t{b.row} < int64_t{a.row} + a.height;
}

} // namespace

std::string world_finding_line(const WorldFinding& finding) {
    std::string line = finding.region + ": ";
    // Cells count from 1, so col 0 marks a finding about the region as a whole, and the place is
    // left out.
    if (finding.cell.col != 0) {
        line += cell_place(finding.cell) + ": ";
    }
    return line + finding.message;
}

// Unlike the text line, the JSON has col and row in every finding; a reader recognises one without
// a cell by its col of 0.
std::string world_finding_json(const WorldFinding& f) {
    return "{\"region\": " + json_string(f.region) + ", \"kind\": " + json_string(f.kind) +
           ", \"col\": " + std::to_string(f.cell.col) + ", \"row\": " + std::to_string(f.cell.row) +
           ", \"message\": " + json_string(f.message) + "}";
}

// The findings carry the kind duplicate_id, but check_world does not pass that on: it reports them
// as "outside_range".
std::vector<Finding> ids_outside_range(const MapDocument& map, const IdRange& range) {
    std::vector<Finding> found;
    for (int row = 1; row <= map.map_height; ++row) {
        for (int col = 1; col <= map.map_width; ++col) {
            const int32_t id = cell(map, col, row).loc_id;
            // IDs below 1 are passed over, whatever the range.
            if (id >= 1 && !range.holds(id)) {
                found.push_back({FindingKind::duplicate_id,
                                 {col, row},
                                 "location ID " + std::to_string(id) +
                                     " is outside the region's range " + id_range_text(range)});
            }
        }
    }
    return found;
}

// Compares each pair once and reports it under the region listed later, naming the earlier one.
// Three regions that all overlap give three findings: the second against the first, and the third
// against both.
std::vector<WorldFinding> overlapping_ranges(const World& world) {
    std::vector<WorldFinding> found;
    for (std::size_t j = 0; j < world.regions.size(); ++j) {
        for (std::size_t i = 0; i < j; ++i) {
            const WorldRegion& a = world.regions[i];
            const WorldRegion& b = world.regions[j];
            if (a.ids.overlaps(b.ids)) {
                found.push_back({b.name, "ranges_overlap", Cell{},
                                 "its ids " + id_range_text(b.ids) + " overlap those of " + a.name +
                                     ", " + id_range_text(a.ids)});
            }
        }
    }
    return found;
}

// `areas` must run parallel to world.regions, entry i being the area of region i; check_world
// fills it in that order.
std::vector<WorldFinding> overlapping_places(const World& world,
                                             const std::vector<RegionArea>& areas) {
    std::vector<WorldFinding> found;
    for (std::size_t j = 0; j < world.regions.size(); ++j) {
        for (std::size_t i = 0; i < j; ++i) {
            if (areas_overlap(areas[i], areas[j])) {
                const WorldRegion& a = world.regions[i];
                const WorldRegion& b = world.regions[j];
                found.push_back({b.name, "places_overlap", Cell{},
                                 "its place " + place_text(b) + " (" + area_text(areas[j]) +
                                     ") overlaps that of " + a.name + ", " + place_text(a) + " (" +
                                     area_text(areas[i]) + ")"});
            }
        }
    }
    return found;
}

std::vector<WorldFinding> shared_maps(const World& world) {
    std::vector<WorldFinding> found;
    for (std::size_t j = 0; j < world.regions.size(); ++j) {
        for (std::size_t i = 0; i < j; ++i) {
            if (same_file(world.regions[i].map_path, world.regions[j].map_path)) {
                found.push_back({world.regions[j].name, "same_map", Cell{},
                                 "its map " + world.regions[j].map + " is the map of " +
                                     world.regions[i].name + " too"});
                // One finding per region is enough here: with three regions on one map, the second
                // and the third each name the first, and the third is not reported against the
                // second as well.
                break;
            }
        }
    }
    return found;
}

std::size_t check_world(const World& world, const WorldCheckInput& input,
                        const std::function<void(const WorldFinding&)>& found) {
    // The tile set is loaded once for the whole world: a first pass gathers the tiles in use.
    std::set<int32_t> tiles;
    // Filled in the order of world.regions, as overlapping_places needs.
    std::vector<RegionArea> areas;
    for (const WorldRegion& region : world.regions) {
        const auto map = input.load_map(region, false);
        tiles.merge(tiles_in_use(*map));
        areas.push_back({region.at_col, region.at_row, map->map_width, map->map_height});
    }
    // Must follow the complete first pass, since the set of missing pictures serves the check of
    // every map below.
    const std::set<int32_t> missing = input.missing_pictures(tiles);

    std::size_t count = 0;
    const auto emit = [&](const WorldFinding& f) {
        // Counted after the callback returns, so the total matches the findings delivered.
        found(f);
        ++count;
    };
    for (const WorldRegion& region : world.regions) {
        // The map is asked for again because the first pass kept only its tile numbers and size.
        const auto map = input.load_map(region, true);
        for (const Finding& f : check_map(*map, missing)) {
            emit({region.name, kind_name(f.kind), f.cell, f.message});
        }
        for (const Finding& f : ids_outside_range(*map, region.ids)) {
            emit({region.name, "outside_range", f.cell, f.message});
        }
    }
    // All three lists are built before the first of them is reported, and they come out in the
    // order written: ranges, places, maps.
    for (auto&& more :
         {overlapping_ranges(world), overlapping_places(world, areas), shared_maps(world)}) {
        for (const WorldFinding& f : more) {
            emit(f);
        }
    }
    return count;
}
