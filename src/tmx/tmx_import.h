#pragma once
// "zmap tmx import": a TMX map as written by "zmap tmx export" and saved again by Tiled with
// the user's edits, read back into a map document (tmx_format.h). Nothing depends on the order
// of elements or properties, on layout or on comments.

#include "model/document.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A tileset file's name for messages and its text.
struct TilesetFile {
    std::string name;
    std::string text;
};

// Reads the tileset file that a map names in <tileset source="...">; throws
// std::runtime_error when it cannot.
using TilesetReader = std::function<TilesetFile(const std::string& source)>;

// Reads the map `text` into `map`, which changes only when the whole file has been read, and
// returns the warnings, one line "NAME: MESSAGE" each, for what was read but has no place in a
// .map: other layers, properties of other names, cells left without an object, objects that
// Resize Map removed beyond the new size (told by the layer's property "exported"), location
// IDs that new objects share with other cells, and the like.
//
// Each cell of the 100 x 100 grid takes its object of the layer "locations", where one lies on
// it (inside the map's area or, after shrinking, outside it; of several, the one with
// properties added last); else its map property "outside CCC,RRR" (outside the area, or inside
// after growing the map); else, inside the area, the tile of the tile layer and no location,
// as an object without properties gives too. An object that a resize with an offset moved
// beyond the grid (within a grid's width of it) is dropped with a warning. Tiles come from the
// tile layer where painted there, else from the object's "tile" or the property's TILE; a tile
// id "has a picture" when the land tileset (the one with the lowest firstgid) holds it, and a
// gid of another tileset stands for the land tile of its number where that tileset's pictures
// are the land tileset's, from the same files. The tile layer is "land", or the only one of a
// map made in Tiled; it and "locations" may lie in groups at any depth. `read_tileset` is asked
// for the land tileset, and for another only when a tile of the layer is from it, and only for
// a source ending in ".tsx".
//
// Throws std::runtime_error "NAME:LINE: MESSAGE" (NAME as given for the map, or the tileset
// file's name) for everything that cannot be read faithfully: XML errors, a JSON file, another
// encoding than UTF-8 or bytes that are no UTF-8, a DOCTYPE, a reference to an undeclared
// entity, a second root element, more markup than any map of 100 x 100 cells needs, another
// orientation, tile size or an infinite map, a size outside 10..100, an offset or parallax
// factor of a kept layer or a group that holds it, undecodable layer data, flipped or rotated
// tiles, tiles of a tileset of other pictures or missing from it, properties missing (all
// named at once), of the wrong type or out of range, texts longer than 32 bytes or with a
// character Windows-1251 lacks, and objects that are no plain rectangle or lie on no cell.
std::vector<std::string> decode_tmx(std::string_view text, const std::string& name,
                                    const TilesetReader& read_tileset, MapDocument& map);

// Reads the file at `tmx_path` and its tileset file (relative to the map's directory) into
// `map`. Both are opened without waiting and must be regular files of limited size; nothing
// else is read, the tile pictures included. Returns the warnings and throws std::runtime_error
// as decode_tmx does, or "Cannot open file "PATH". REASON". `read`, where given, gets the
// paths of the files read, so that a caller can keep its output off them.
std::vector<std::string> import_tmx(const std::string& tmx_path, MapDocument& map,
                                    std::vector<std::string>* read = nullptr);
