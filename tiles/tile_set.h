// The shipped land tile set: one painting routine per tile number.
#pragma once

#include <QImage>

// The highest tile number of the set; tiles 0 to kHighestTile exist.
inline constexpr int kHighestTile = 99;

// The 52 x 52 fully opaque picture of tile n (0 <= n <= kHighestTile), the same pixels on
// every call.
QImage draw_tile(int n);

// A short English name of the terrain that tile n shows.
const char* tile_name(int n);
