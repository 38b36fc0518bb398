#pragma once
// The pictures of a tile set as "zmap tmx export" lists them for Tiled.

#include "tmx/tile_picture.h"

#include <string>
#include <vector>

// Every picture of the tile set in `tile_dir` (ending in '/'), tiles 0 to its count, each with
// its size, loaded by the editor's own tile loader (load_tile_set). Throws std::runtime_error
// with that loader's message.
std::vector<TilePicture> tile_set_pictures(const std::string& tile_dir);
