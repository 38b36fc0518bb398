#pragma once
// "zmap tmx export": a map as a TMX map and its tileset file (tmx_format.h), for Tiled.

#include "model/document.h"
#include "tmx/tile_picture.h"

#include <cstdint>
#include <string>
#include <vector>

struct TmxFiles {
    std::string tmx;
    std::string tsx;
};

// The two files' texts for the used area of `map`. `pictures` lists the tile set's pictures
// (numbers 0 and up, each once); a cell's tile goes into the layer only when it is among them.
// `tsx_source` is the tileset file as the map names it, `image_dir` the tile set's directory
// as the tileset file reaches it (empty or ending in '/'). Throws std::invalid_argument for a
// tile number too high for a layer's 28 bits of tile id.
TmxFiles tmx_files(const MapDocument& map, const std::vector<TilePicture>& pictures,
                   const std::string& tsx_source, const std::string& image_dir);

// The tileset file beside the map file `tmx_path`: land.tsx in its folder (tmx_format.h).
std::string tsx_path_for(const std::string& tmx_path);

// Writes the tileset file beside `tmx_path` (tsx_path_for) and then `tmx_path`, each through a
// temporary file renamed over it, the images named relative to the tileset file's directory.
// `tile_dir` holds the tile set's land/ and ends in '/'. Throws std::runtime_error, before
// anything is written, for a `tmx_path` not ending in ".tmx" and for a tileset file already
// there that is not this tile set's (its pictures elsewhere, or no tileset), which other maps
// of the folder may use; else "Cannot create file ...", "Cannot write file ..."; when the map
// file fails, the new tileset file is already in place.
void export_tmx(const MapDocument& map, const std::vector<TilePicture>& pictures,
                const std::string& tile_dir, const std::string& tmx_path);
