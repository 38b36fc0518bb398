#pragma once
// The findings of "zmap world check": every region's map checked as "zmap check" checks one,
// and what only the world shows: a location ID outside its region's range, two regions whose
// ranges or places overlap, one map file named by two regions.

#include "model/cell_place.h"
#include "model/document.h"
#include "reports/map_check.h"
#include "world/world_file.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct WorldFinding {
    std::string region; // the region it is about
    std::string kind;   // check's kinds by name ("duplicate_id", ...), or the world's own:
                        // "outside_range", "ranges_overlap", "places_overlap", "same_map"
    Cell cell;          // the cell of the region's map; (0, 0) for the region as a whole
    std::string message;
    bool operator==(const WorldFinding&) const = default;
};

// "REGION: (COL, ROW): MESSAGE", or "REGION: MESSAGE" for the region as a whole.
std::string world_finding_line(const WorldFinding& finding);

// The cells of the used area whose ID (at least 1) lies outside `range`, in row order.
std::vector<Finding> ids_outside_range(const MapDocument& map, const IdRange& range);

// Each pair of regions whose ranges overlap, reported on the later one.
std::vector<WorldFinding> overlapping_ranges(const World& world);

// The used area of a region's map in the world: its place and size in cells.
struct RegionArea {
    int32_t col = 0;
    int32_t row = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Each pair of regions whose areas share a cell, reported on the later one; `areas` follows
// world.regions.
std::vector<WorldFinding> overlapping_places(const World& world,
                                             const std::vector<RegionArea>& areas);

// Each region whose map is the file of an earlier region, however named (the same file through
// another path or a link counts as the same).
std::vector<WorldFinding> shared_maps(const World& world);

// What check_world needs from outside: the map of a region, read as "zmap check" reads it
// (`again` when it was read before, so that notes on it are not repeated), and the numbers
// among a set of tiles that the tile set has no picture for.
struct WorldCheckInput {
    std::function<std::unique_ptr<MapDocument>(const WorldRegion&, bool again)> load_map;
    std::function<std::set<int32_t>(const std::set<int32_t>&)> missing_pictures;
};

// Hands every finding to `found` as it is made: region by region in the file's order, its
// map's findings as check_map gives them then its IDs outside its range; then the overlapping
// ranges and places and the shared maps. A first pass gathers the tiles in use and the places,
// so that missing pictures are asked for once for the whole world; the second reads each map
// again and finds. One map is held at a time, and no finding is kept. Returns how many were
// found. Throws what load_map and missing_pictures throw.
std::size_t check_world(const World& world, const WorldCheckInput& input,
                        const std::function<void(const WorldFinding&)>& found);

// A finding's JSON object, {"region", "kind", "col", "row", "message"}.
std::string world_finding_json(const WorldFinding& finding);
