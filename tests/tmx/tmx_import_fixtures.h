#pragma once
// Helpers of the in-process tests of the TMX reader: a map exported with a tile set of tiles
// 0..99, edited as Tiled would edit it, and read back with its warnings or its refusal.

#include "model/document.h"
#include "tmx/tile_picture.h"
#include "tmx/tmx_export.h"
#include "tmx/tmx_import.h"

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The pictures of a tile set of tiles 0..99, all 52 x 52.
std::vector<TilePicture> pictures_0_to_99();

// `map` exported with those pictures, its tileset file named "t.tsx".
TmxFiles exported(const MapDocument& map);

// Reads `tsx` for the source "t.tsx", and throws "no file SOURCE" for any other.
TilesetReader reader_of(const std::string& tsx);

// The map that the files give, read as "m.tmx".
std::unique_ptr<MapDocument> imported(const TmxFiles& files);

// The warnings of a file that is read.
std::vector<std::string> warnings_of(const TmxFiles& files, const std::string& name = "m.tmx");

// The message of the refusal, or "" when the file is read.
std::string refusal(const TmxFiles& files);

using Edit = std::function<void(pugi::xml_node map)>;

// The text of the XML `text` after `edit` of its root element.
std::string edited_xml(const std::string& text, const Edit& edit);
TmxFiles edited(TmxFiles files, const Edit& edit);

// What Tiled's Resize Map does to the file: the new size on the map and its tile layer, the
// layer's tiles kept where they overlap and empty elsewhere; every object stays where it was.
void resize_in_tiled(pugi::xml_node root, int width, int height);

// Edits of the startup map's file: an attribute of the map element, the gid of cell (1, 1),
// and a property of the object of cell (3, 3), whose refusals start with kOf33.
Edit with_map_attribute(const char* name, const char* value);
Edit with_gid_at_1_1(uint32_t gid);
Edit with_property_on_3_3(const char* name, const char* value);
inline const std::string kOf33 = "object \"23\" of cell (3, 3): ";

// A file that an edit makes unreadable, and the refusal it gives after "m.tmx:LINE: ".
struct RefusalCase {
    const char* name;
    Edit edit;
    std::string message;
};
// Each case's edit of `files` refused with its message.
void expect_refusals(const TmxFiles& files, const std::vector<RefusalCase>& cases);
