#pragma once
// "zmap tmx import": a TMX map as written by "zmap tmx export" and saved again by Tiled with
// the user's edits, read back into a map document (tmx_format.h). Nothing depends on the order
// of elements or properties, on layout or on comments.

#include "model/document.h"

#include <functional>
#include <string>
#include <string_view>

// A tileset file's name for messages and its text.
struct TilesetFile {
    std::string name;
    std::string text;
};

// Reads the tileset file that a map names in <tileset source="...">; throws
// std::runtime_error when it cannot.
using TilesetReader = std::function<TilesetFile(const std::string& source)>;

// Reads the map `text` into `map`, which changes only when the whole file has been read.
// Tiles come from the layer "land" where painted there, else from the cell object's "tile";
// a tile id "has a picture" when the land tileset (the one with the lowest firstgid) holds it.
// `read_tileset` is asked only for that tileset, and only for a source ending in ".tsx".
//
// Throws std::runtime_error "NAME:LINE: MESSAGE" (NAME as given for the map, or the tileset
// file's name) for everything that cannot be read faithfully: XML errors, another
// orientation, tile size or an infinite map, a size outside 10..100, a layer encoding or
// compression other than CSV and base64 (plain, zlib, gzip), flipped or rotated tiles, tiles
// of another tileset or missing from it, properties of the wrong type or out of range, texts
// longer than 32 bytes or with a character Windows-1251 lacks, and missing, duplicated or
// misplaced objects.
void decode_tmx(std::string_view text, const std::string& name, const TilesetReader& read_tileset,
                MapDocument& map);

// Reads the file at `tmx_path` and its tileset file (relative to the map's directory) into
// `map`. Both are opened without waiting and must be regular files of limited size; nothing
// else is read, the tile pictures included. Throws std::runtime_error as decode_tmx does, or
// "Cannot open file "PATH". REASON".
void import_tmx(const std::string& tmx_path, MapDocument& map);
