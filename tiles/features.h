// Things that stand on the ground of a tile: trees, hills, mountains, rocks, buildings, and
// the roads and rivers that leave a cell through the middle of its sides.
//
// The light comes from the upper left; shadows fall to the lower right. Objects stay inside
// the cell so that no neighbour shows half of one.
#pragma once

#include "canvas.h"

inline constexpr Rgb kStone{168, 162, 150}; // dressed stone of walls and towers
inline constexpr Rgb kOutline{34, 28, 24};  // the dark rim round every object

// Light of a dome at the normalised offset (nx, ny) from its centre: 1 on the upper left,
// 0 on the lower right.
float dome_light(float nx, float ny);

// The sides of a cell that a road or a river leaves through, at the middle of the side.
enum Exit : int { kNorth = 1, kEast = 2, kSouth = 4, kWest = 8 };

// Distance from the centre line of a network piece with the given exits: a straight line for
// two opposite exits, a quarter circle of radius 26 round the corner for two neighbouring
// exits, and lines from the cell centre to each exit otherwise.
float network_distance(float x, float y, int exits);

// A dirt road 8 pixels wide, centred on the middle of each exit side.
void draw_road(Canvas& c, int exits, Rgb surface_tint = {}, float tint = 0);
// A river 12 pixels wide between banks, centred on the middle of each exit side.
void draw_river(Canvas& c, int exits);
Rgb river_water(float x, float y);

// A broad-leaved tree whose crown of radius r is centred at (cx, cy).
void draw_tree(Canvas& c, float cx, float cy, float r, Rgb leaves, uint32_t seed);
// A fir of height h standing on (cx, base); snowy firs carry snow on their branches.
void draw_fir(Canvas& c, float cx, float base, float h, bool snowy, Rgb needles = {});
// A rounded hill of half width rx and half height ry centred at (cx, cy), shaped by light and
// shade on the ground already painted; `shade` colours its lower right flank.
void draw_hill(Canvas& c, float cx, float cy, float rx, float ry, Rgb shade);
// A rock mountain with its foot from x0 to x1 on `base` and its peak at (px, py); a snow cap
// when cap > 0 (its height in pixels).
void draw_mountain(Canvas& c, float x0, float x1, float base, float px, float py, float cap,
                   uint32_t seed);
void draw_boulder(Canvas& c, float cx, float cy, float rx, float ry, uint32_t seed);
// A house whose front wall is w wide with its foot centred at (cx, base); a snowy roof shows
// its own colour only along the eaves.
void draw_house(Canvas& c, float cx, float base, float w, Rgb roof, Rgb wall = {},
                bool snowy = false);
// A round tower of radius r with its foot at (cx, base), h tall, with a pointed roof.
void draw_tower(Canvas& c, float cx, float base, float r, float h, Rgb stone, Rgb roof);
