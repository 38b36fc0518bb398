// The grounds of the tile set and the land-brush tiles built from them: the empty cell, the
// template interiors, the desert's inner ring, the sand coast and the ice shore.
//
// A ground is a function of the pixel centre alone, periodic over 52 pixels, so every tile
// that shows a ground at its border continues the same ground in the neighbouring tile.
#pragma once

#include "canvas.h"

Rgb grass(float x, float y);
Rgb sand(float x, float y);
Rgb snow(float x, float y); // the ice field
Rgb water(float x, float y);
Rgb dirt(float x, float y); // roads and bare earth
Rgb rock(float x, float y);

// The sides of a cell that face the sea (or, for the inner ring, the coast).
enum Side : int { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };

// Distance in pixels from the sides in `sides` (one side, or two neighbouring sides for a
// convex corner whose contours are rounded with `radius`). Beyond `radius` from both sides
// it equals the plain distance to the nearer side, so a corner tile meets the edge tiles on
// either side of it exactly.
float shore_distance(float x, float y, int sides, float radius);

void draw_empty(Canvas& c);
// Water on `sides`, then surf, beach and a grass fringe towards the opposite side.
void draw_sand_coast(Canvas& c, int sides);
// Grass fringe on `sides` giving way over low dunes to the open desert.
void draw_desert_rim(Canvas& c, int sides);
// Water with drifting floes on `sides`, then the edge of the ice shelf and the ice field.
void draw_ice_shore(Canvas& c, int sides);
