#pragma once
// The tilesets of a TMX map, for the files of the reader (tmx_import.h): which tile ids of the
// land tileset have a picture, and the land tile that a layer's gid stands for, also one of
// another tileset of the same pictures, as Tiled adds one.

#include "tmx/tmx_import.h"
#include "tmx/tmx_xml.h"

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The flags of a gid, flipped horizontally, vertically or diagonally and rotated by 120° on a
// hexagonal map, which no tile of ours may carry.
inline constexpr uint32_t kFlipBits = 0xF0000000u;

// The tile ids that have a picture: those below `sheet_count` in a tileset cut from one sheet,
// the ids of the tiles with an image of their own in an image collection, as ours; and for
// these, the picture's file as reached from the map's folder.
struct TileIds {
    int64_t sheet_count = 0;
    std::map<int64_t, std::string> own_pictures;

    bool contains(int64_t id) const {
        return (id >= 0 && id < sheet_count) || own_pictures.contains(id);
    }
};

// Another tileset of the map, as Tiled adds one when tiles are pasted from a map whose
// tileset is another file: its gids stand for the land tileset's tiles where each of its
// pictures is the land tile's of the same number, from the same file.
struct OtherTileset {
    pugi::xml_node node;
    uint32_t first_gid = 0;
    uint32_t end_gid = 0;
    std::optional<bool> same_pictures; // found out when a tile of it is first met
    std::string name;                  // as the map names it
};

// The map's land tileset, the one with the lowest firstgid, and its other tilesets.
struct LandTiles {
    uint32_t first_gid = 0;
    uint32_t end_gid = 0; // the next tileset's firstgid, or past every gid
    TileIds ids;
    std::vector<OtherTileset> others; // by firstgid
};

// The tilesets of the map element `root`, the land tileset's ids read (through `read_tileset`
// where it is a file); refused for a map without a tileset, two of one firstgid, and for a
// land tileset that cannot be read.
LandTiles land_tiles(pugi::xml_node root, const TmxPlace& place, const TilesetReader& read_tileset);

// The land tile id that `gid`, of no flags, stands for: one of the land tileset, or of another
// tileset whose pictures are the land tileset's, which is read when a tile of it is first met.
// Refused at `data`, with `what` naming the tile, for a gid of no tileset, of another tileset's
// pictures, or of an id that the land tileset lacks.
int32_t land_tile_id(uint32_t gid, LandTiles& tiles, pugi::xml_node data, const std::string& what,
                     const TmxPlace& place, const TilesetReader& read_tileset);
