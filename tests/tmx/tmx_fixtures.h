#pragma once
// Helpers of the TMX tests: finding and changing the parts of a TMX map as Tiled would, and
// the layer data in its base64 forms.

#include "model/document.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

// The object of "locations" on cell (col, row), found by its place.
pugi::xml_node object_at(pugi::xml_node map, int col, int row);
// The property NAME of a map or an object.
pugi::xml_node property(pugi::xml_node owner, const char* name);
void set_property(pugi::xml_node owner, const char* name, const char* value);
// Adds a string property, and the <properties> element where the owner has none yet.
pugi::xml_node add_property(pugi::xml_node owner, const char* name, const char* value);

// A map of the given size whose cells all differ: ID, tile (0..99, all with a picture) and
// description; nothing outside.
MapDocument numbered_map(int width, int height);

// The <data> of the layer "land", and its gids row by row as CSV.
pugi::xml_node layer_data(pugi::xml_node map);
std::vector<uint32_t> gids_of(pugi::xml_node map);
void set_gids(pugi::xml_node map, const std::vector<uint32_t>& gids);
// Stores `packed` (gid_bytes, or packed_gids with `compression`) as the layer's base64 data;
// `compression` may be null for none.
void set_base64(pugi::xml_node map, const std::string& packed, const char* compression);
// Stores the gids as the layer's XML <tile> elements, without gid where 0, as Tiled does.
void set_xml_tiles(pugi::xml_node map, const std::vector<uint32_t>& gids);

// The gids as TMX stores them before base64: 32-bit little-endian each, and with
// `compression` "zlib", "gzip" or "zstd" packed so.
std::string gid_bytes(const std::vector<uint32_t>& gids);
std::string packed_gids(const std::vector<uint32_t>& gids, const std::string& compression);
std::string base64_text(const std::string& bytes);
