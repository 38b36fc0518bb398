#pragma once
// The map element and its layers, for the files of the reader (tmx_import.h): the map's
// orientation, tile size and size; the two layers a .map keeps, "land" and "locations", found
// in groups at any depth, with the rules of offset and parallax for them and their groups;
// and the tiles that "land" paints, in every form of layer data Tiled writes.

#include "model/cell_place.h"
#include "tmx/tmx_tilesets.h"
#include "tmx/tmx_xml.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The map's size, which its tile layer shares.
struct MapShape {
    int width = 0;
    int height = 0;

    bool inside(Cell at) const { return at.col <= width && at.row <= height; }
    // Index into the layer's gids, row by row.
    std::size_t layer_index(Cell at) const {
        return static_cast<std::size_t>(at.row - 1) * width + (at.col - 1);
    }
};

// The shape of the map element `root`; refused for another orientation or tile size than
// ours, an infinite map and a size outside 10..100.
MapShape check_map_element(pugi::xml_node root, const TmxPlace& place);

// A layer as messages name it: layer "NAME".
std::string layer_text(pugi::xml_node layer);

// The two layers that a .map keeps, and the groups that hold them.
struct KeptLayers {
    pugi::xml_node land;                // the tile layer of the cells' tiles
    pugi::xml_node locations;           // the object layer of the cells, if there is one
    std::vector<pugi::xml_node> groups; // the groups that hold either, each once
};

// The layer "land", or the only tile layer of a map made in Tiled; "locations", if there is
// one; either may lie in groups. Every other layer is read past with a warning.
KeptLayers map_layers(pugi::xml_node root, TmxPlace& place);

// The tile painted at each cell, row by row, or nothing where the layer is empty. A gid of
// another tileset with the land tileset's pictures (Tiled adds one when tiles are pasted from
// a map whose tileset is another file) stands for the land tile of the same number.
std::vector<std::optional<int32_t>> painted_tiles(pugi::xml_node layer, MapShape shape,
                                                  LandTiles& tiles, const TmxPlace& place,
                                                  const TilesetReader& read_tileset);
