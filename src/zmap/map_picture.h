#pragma once
// "zmap render": the whole used area of a map as one picture, 52 pixels a cell, pieced together
// from 520 x 520 views that the view's own MapRenderer composes at the scroll positions of
// view_bands, so every part is exactly what the editor shows there.

#include "model/document.h"
#include "view/tile_catalogue.h"
#include "view/view_switches.h"
#include "zmap/commands.h"

#include <QImage>

#include <string>

// Format_RGB32, map_width * 52 x map_height * 52 pixels. Views are composed on several threads
// at once, each with its own renderer and view image.
QImage compose_map_picture(const MapDocument& map, const TileCatalogue& tiles,
                           const SystemOverlays& system, ViewSwitches switches);

// Loads the tile set of `tile_dir` (config.ini and land/) through the editor's own tile loader,
// as render and check both do. Prints nothing: the PNG library's reports and Qt's warnings are
// held back. Throws std::runtime_error with the loader's message, prefixed with the tile set's
// directory.
TileCatalogue load_tile_set(const std::string& tile_dir);

// The render command: starts QtGui on the offscreen platform, loads the tiles, composes, encodes
// (encode_png, default options) and writes `out_path` through a temporary file. An encoding
// failure throws std::runtime_error "Cannot write file "OUT_PATH". PNG encoding failed: REASON",
// and the target is left as it was. With ZMAP_TIMING set in the environment the time of each
// step goes to standard error.
void render_map_file(const MapDocument& map, const std::string& tile_dir, ViewSwitches switches,
                     const std::string& out_path);
