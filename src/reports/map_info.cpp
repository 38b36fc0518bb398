/*
 * Counts what the used area holds in one pass and prints the counts as text or JSON. map_info
 * fills a MapInfo, and both printers work from that alone, without the map. The name is converted
 * to UTF-8 on the way in, so neither printer has to deal with the stored encoding.
 */
#include "reports/map_info.h"

#include "model/codec.h"
#include "model/text_forms.h"

MapInfo map_info(const MapDocument& map) {
    MapInfo info;
    info.name = cp1251_to_utf8(map.map_name.view());
    info.width = map.map_width;
    info.height = map.map_height;
    for (int col = 1; col <= map.map_width; ++col) {
        for (int row = 1; row <= map.map_height; ++row) {
            const TMap& c = cell(map, col, row);
            // Each comparison adds 1 or 0. The three counts are independent: a water cell with ID
            // 5 and passable byte 0 raises all of them.
            info.locations += c.loc_id >= 1;
            info.water_cells += c.land_tile == kWaterTile;
            info.impassable_cells += c.passable == 0;
            // A tile number met for the first time starts at 0. The ordered map is what lists the
            // tiles in ascending order later.
            ++info.tiles[c.land_tile];
        }
    }
    return info;
}

std::string info_text(const MapInfo& info) {
    std::string text = "name: " + info.name + "\n";
    text += "size: " + std::to_string(info.width) + " x " + std::to_string(info.height) + "\n";
    text += "locations: " + std::to_string(info.locations) + "\n";
    text += "water cells: " + std::to_string(info.water_cells) + "\n";
    text += "impassable cells: " + std::to_string(info.impassable_cells) + "\n";
    text += "tiles used: " + std::to_string(info.tiles.size()) + "\n";
    for (const auto& [tile, cells] : info.tiles) {
        text += "  tile " + std::to_string(tile) + ": " + std::to_string(cells) +
                (cells == 1 ? " cell\n" : " cells\n");
    }
    return text;
}

std::string info_json(const MapInfo& info) {
    std::string json = "{\"name\": " + json_string(info.name);
    json += ", \"width\": " + std::to_string(info.width);
    json += ", \"height\": " + std::to_string(info.height);
    json += ", \"locations\": " + std::to_string(info.locations);
    json += ", \"water_cells\": " + std::to_string(info.water_cells);
    json += ", \"impassable_cells\": " + std::to_string(info.impassable_cells);
    json += ", \"tiles\": [";
    bool first = true;
    for (const auto& [tile, cells] : info.tiles) {
        json += first ? "" : ", ";
        first = false;
        json +=
            "{\"tile\": " + std::to_string(tile) + ", \"cells\": " + std::to_string(cells) + "}";
    }
    return json + "]}\n";
}
