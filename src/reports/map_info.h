#pragma once
// The summary of "zmap info": name, size and what the used area holds.

#include "model/document.h"

#include <cstdint>
#include <map>
#include <string>

struct MapInfo {
    std::string name; // UTF-8
    int32_t width = 0;
    int32_t height = 0;
    int locations = 0;            // cells with an ID of at least 1: the script's lines
    int water_cells = 0;          // tile 49
    int impassable_cells = 0;     // passable byte 0
    std::map<int32_t, int> tiles; // tile number -> cells showing it
    bool operator==(const MapInfo&) const = default;
};

MapInfo map_info(const MapDocument& map);

// Lines "name: ...", "size: W x H", the counts, then one line per tile in ascending order.
std::string info_text(const MapInfo& info);
// One JSON object, ending in a newline.
std::string info_json(const MapInfo& info);
