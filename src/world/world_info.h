#pragma once
// The summary of "zmap world info": per region its map, name, size, place and range, the IDs
// it uses and what is left of its range; and the totals of the world.

#include "model/document.h"
#include "world/world_file.h"

#include <cstdint>
#include <string>
#include <vector>

struct RegionInfo {
    std::string region;
    std::string map;  // as the world file names it
    std::string name; // the map's name, UTF-8
    int32_t width = 0;
    int32_t height = 0;
    int32_t at_col = 0;
    int32_t at_row = 0;
    IdRange ids;
    int locations = 0;     // cells of the used area with an ID of at least 1
    int32_t lowest_id = 0; // the lowest and highest of those IDs; 0 when there is none
    int32_t highest_id = 0;
    int64_t first_free = 0; // the first ID of the range after the highest in use
    int64_t left = 0;       // the IDs of the range from first_free on
    bool operator==(const RegionInfo&) const = default;
};

RegionInfo region_info(const WorldRegion& region, const MapDocument& map);

// "world: NAME", a block per region, then "total: ..." of regions, locations and IDs left.
std::string world_info_text(const std::string& world_name, const std::vector<RegionInfo>& infos);
// One JSON object, {"name", "regions": [...], "region_count", "locations", "left"}, and a
// newline.
std::string world_info_json(const std::string& world_name, const std::vector<RegionInfo>& infos);
