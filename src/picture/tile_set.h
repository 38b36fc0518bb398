#pragma once
// The tile set as zmap's picture commands load it: render, check and tmx export alike.

#include "view/tile_catalogue.h"

#include <string>

// Loads the tile set of `tile_dir` (config.ini and land/) through the editor's own tile loader,
// as render and check both do. Prints nothing: the PNG library's reports and Qt's warnings are
// held back. Throws std::runtime_error with the loader's message, prefixed with the tile set's
// directory.
TileCatalogue load_tile_set(const std::string& tile_dir);
