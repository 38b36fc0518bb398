#pragma once
// Tile sets on disk for the tests of every layer: config.ini and land/0.png ... land/N.png, as
// the tile loader, the editor and zmap read them.

#include <QImage>

#include <functional>
#include <string>

namespace test_support {

// A colour per tile number that is none of the view's own colours (white, black, yellow, red).
QRgb tile_colour(int n);

// A picture of one colour, premultiplied ARGB as the catalogue holds its pictures.
QImage solid_tile(QRgb colour, int width = 52, int height = 52);

// config.ini in `dir`: section [gfx] with the line "tiles=" + `tiles_value`.
void write_tile_config(const std::string& dir, const std::string& tiles_value);

// land/0.png ... land/<last>.png in `dir` (land/ made when missing). Tile n is `picture(n)`,
// by default solid_tile(tile_colour(n)). Throws std::runtime_error when a file cannot be written.
void write_tile_pictures(const std::string& dir, int last,
                         const std::function<QImage(int)>& picture = {});

// Both: a tile set of tiles 0..tile_count whose config.ini says so.
void write_tile_set(const std::string& dir, int tile_count,
                    const std::function<QImage(int)>& picture = {});

} // namespace test_support
