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
    // Unsigned arithmetic so that numbering past INT32_MAX wraps instead of overflowing.
    uint32_t next = static_cast<uint32_t>(str_to_int(start_text));
    for (int row = 1; row <= map.map_height; ++row) {
        for (int col = 1; col <= map.map_width; ++col) {
            TMap& c = cell(map, col, row);
            if (c.land_tile == kWaterTile) {
                c.loc_id = 0;
                desc(map, col, row).assign({});
            } else {
                c.loc_id = static_cast<int32_t>(next++);
            }
        }
    }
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
