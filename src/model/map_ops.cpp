/*
 * Gives the used area its default descriptions and location IDs. Numbering, recovering a start
 * value and renumbering without touching descriptions share the walk visit_numbering, so they
 * agree on which cell gets which number. The start-up map is laid first, since descriptions and
 * IDs both depend on the tiles.
 */
#include "model/map_ops.h"

#include "model/templates.h"
#include "model/typed_int.h"

void full_desc(MapDocument& map) {
    for (int col = 1; col <= map.map_width; ++col) {
        for (int row = 1; row <= map.map_height; ++row) {
            const int32_t tile = cell(map, col, row).land_tile;
            if (tile != kWaterTile && tile != kBarrierTile) {
                desc(map, col, row).assign(kDefaultDescription);
            }
        }
    }
}

void calculate_id(MapDocument& map, std::string_view start_text) {
    visit_numbering(map, str_to_int(start_text), [&](int col, int row, int32_t id) {
        TMap& c = cell(map, col, row);
        c.loc_id = id;
        if (c.land_tile == kWaterTile) {
            desc(map, col, row).assign({});
        }
        return true;
    });
}

std::optional<int32_t> numbering_start(const MapDocument& map) {
    std::optional<int32_t> start;
    for (int row = 1; row <= map.map_height && !start; ++row) {
        for (int col = 1; col <= map.map_width && !start; ++col) {
            if (cell(map, col, row).land_tile != kWaterTile) {
                start = cell(map, col, row).loc_id;
            }
        }
    }
    // The first land cell's ID is only a candidate, which the walk then checks cell by cell. Land
    // IDs 5, 6, 8 suggest 5 but fail at the third, where 7 is due; a water cell with a non-zero ID
    // fails as well.
    if (start && visit_numbering(map, *start, [&](int col, int row, int32_t id) {
            return cell(map, col, row).loc_id == id;
        })) {
        return start;
    }
    return std::nullopt;
}

void set_numbered_ids(MapDocument& map, int32_t start) {
    visit_numbering(map, start, [&](int col, int row, int32_t id) {
        cell(map, col, row).loc_id = id;
        return true;
    });
}

Refusal calc_click(MapDocument& map, std::string_view start_text) {
    if (str_to_int(start_text) <= 0) {
        return std::string(kStartRefusal);
    }
    calculate_id(map, start_text);
    return std::nullopt;
}

void set_startup_map(MapDocument& map) {
    map.map_width = 10;
    map.map_height = 10;
    map.map_name.assign("Untitled");
    create_map_desert(map);
    full_desc(map);
    calculate_id(map, "1");
}
