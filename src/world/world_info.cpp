/*
 * Sums up each region's map and writes the summaries as text or JSON. region_info scans one map
 * and works out what is left of its range, so the caller can gather RegionInfo values without
 * keeping the maps. Both writers take that list in its order and share totals_of, which keeps
 * their totals equal.
 */
#include "world/world_info.h"

#include "model/codec.h"
#include "model/text_forms.h"

#include <algorithm>

// Counts cells, not distinct IDs: one ID on two cells adds two to `locations`. IDs outside the
// region's range count as well, and can raise highest_id beyond it.
RegionInfo region_info(const WorldRegion& region, const MapDocument& map) {
    RegionInfo info;
    info.region = region.name;
    info.map = region.map;
    info.name = cp1251_to_utf8(map.map_name.view());
    info.width = map.map_width;
    info.height = map.map_height;
    info.at_col = region.at_col;
    info.at_row = region.at_row;
    info.ids = region.ids;
    // Cells are numbered from 1, so both loops include the width and height themselves.
    for (int col = 1; col <= map.map_width; ++col) {
        for (int row = 1; row <= map.map_height; ++row) {
            const int32_t id = cell(map, col, row).loc_id;
            if (id < 1) {
                continue;
            }
            // The first ID found replaces the initial 0, which std::min would otherwise keep for
            // good.
            info.lowest_id = info.locations == 0 ? id : std::min(info.lowest_id, id);
            info.highest_id = std::max(info.highest_id, id);
            ++info.locations;
        }
    }
    // Widened before adding 1, as the highest ID may be 2147483647. With the range 101-200 and no
    // ID in use, the maximum gives 101 and not 1.
    info.first_free = std::max<int64_t>(int64_t{info.highest_id} + 1, region.ids.first);
    // For the range 1-10000 with 250 as the highest ID, first_free is 251 and 9750 are left;
    // unused IDs below 250 are not counted. A highest ID of 12000 would give -2000, which becomes
    // 0.
    info.left = std::max<int64_t>(0, int64_t{region.ids.last} - info.first_free + 1);
    return info;
}

namespace {

struct Totals {
    int64_t locations = 0;
    int64_t left = 0;
};

// Each region adds its own remainder, so IDs shared by overlapping ranges are counted once per
// region.
Totals totals_of(const std::vector<RegionInfo>& infos) {
    Totals totals;
    for (const RegionInfo& info : infos) {
        totals.locations += info.locations;
        totals.left += info.left;
    }
    return totals;
}

} // namespace

std::string world_info_text(const std::string& world_name, const std::vector<RegionInfo>& infos) {
    std::string text = "world: " + world_name + "\n";
    for (const RegionInfo& info : infos) {
        text += "region " + info.region + ": " + info.map + "\n";
        text += "  name: " + info.name + "\n";
        text +=
            "  size: " + std::to_string(info.width) + " x " + std::to_string(info.height) + "\n";
        text += "  at: " + std::to_string(info.at_col) + "," + std::to_string(info.at_row) + "\n";
        text += "  ids: " + id_range_text(info.ids) + "\n";
        text += "  in use: " + std::to_string(info.locations);
        if (info.locations > 0) {
            text += " (" + std::to_string(info.lowest_id) + " to " +
                    std::to_string(info.highest_id) + ")";
        }
        text += "\n  first free: ";
        // With nothing left, first_free lies past the end of the range and must not be offered as
        // an ID.
        text += info.left > 0 ? std::to_string(info.first_free) : std::string("none");
        text += "\n  left: " + std::to_string(info.left) + "\n";
    }
    const Totals totals = totals_of(infos);
    text += "total: " + std::to_string(infos.size()) +
            (infos.size() == 1 ? " region, " : " regions, ") + std::to_string(totals.locations) +
            " locations, " + std::to_string(totals.left) + " IDs left\n";
    return text;
}

std::string world_info_json(const std::string& world_name, const std::vector<RegionInfo>& infos) {
    std::string json = "{\"name\": " + json_string(world_name) + ", \"regions\": [";
    bool first = true;
    for (const RegionInfo& info : infos) {
        json += first ? "" : ", ";
        first = false;
        json += "{\"region\": " + json_string(info.region);
        json += ", \"map\": " + json_string(info.map);
        json += ", \"name\": " + json_string(info.name);
        json += ", \"width\": " + std::to_string(info.width);
        json += ", \"height\": " + std::to_string(info.height);
        json +=
            ", \"at\": [" + std::to_string(info.at_col) + ", " + std::to_string(info.at_row) + "]";
        json += ", \"ids\": [" + std::to_string(info.ids.first) + ", " +
                std::to_string(info.ids.last) + "]";
        json += ", \"locations\": " + std::to_string(info.locations);
        // Written even when no ID is in use; both are then 0, which is never a counted ID.
        json += ", \"lowest_id\": " + std::to_string(info.lowest_id);
        json += ", \"highest_id\": " + std::to_string(info.highest_id);
        // A bare null, not a string, so the field is either a number or null.
        json += ", \"first_free\": " +
                (info.left > 0 ? std::to_string(info.first_free) : std::string("null"));
        json += ", \"left\": " + std::to_string(info.left) + "}";
    }
    const Totals totals = totals_of(infos);
    json += "], \"region_count\": " + std::to_string(infos.size());
    json += ", \"locations\": " + std::to_string(totals.locations);
    return json + ", \"left\": " + std::to_string(totals.left) + "}\n";
}
