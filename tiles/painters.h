// The painting routines of the individual tiles, grouped by kind; tile_set.cpp gives each
// its number.
#pragma once

#include "canvas.h"

// Open country and wild land on grass, ash and rock (tiles_wild.cpp).
void paint_meadow(Canvas& c);
void paint_woods(Canvas& c);
void paint_forest(Canvas& c);
void paint_pine_forest(Canvas& c);
void paint_hills(Canvas& c);
void paint_mountains(Canvas& c);
void paint_swamp(Canvas& c);
void paint_farmland(Canvas& c);
void paint_wheat(Canvas& c);
void paint_lake(Canvas& c);
void paint_dark_forest(Canvas& c);
void paint_dead_forest(Canvas& c);
void paint_boulders(Canvas& c);
void paint_peak(Canvas& c);

// Fire, desert, snow and sea (tiles_fire_sand_snow_sea.cpp).
void paint_volcano(Canvas& c);
void paint_lava(Canvas& c);
void paint_canyon(Canvas& c);
void paint_tundra(Canvas& c);
void paint_oasis(Canvas& c);
void paint_cacti(Canvas& c);
void paint_mesa(Canvas& c);
void paint_dunes(Canvas& c);
void paint_snowy_forest(Canvas& c);
void paint_snowy_mountains(Canvas& c);
void paint_snow_hills(Canvas& c);
void paint_frozen_lake(Canvas& c);
void paint_shallows(Canvas& c);
void paint_sea_rocks(Canvas& c);
void paint_islet(Canvas& c);
void paint_ice_floes(Canvas& c);
void paint_glacier(Canvas& c);

// Roads, rivers and the places where they meet (tiles_ways.cpp). `exits` as in features.h.
void paint_road(Canvas& c, int exits);
void paint_river(Canvas& c, int exits);
void paint_bridge(Canvas& c, int road_exits);
void paint_desert_road(Canvas& c, int exits);
void paint_pass(Canvas& c);

// Settlements and buildings (tiles_places.cpp, tiles_lone_places.cpp).
void paint_village(Canvas& c);
void paint_town(Canvas& c);
void paint_castle(Canvas& c);
void paint_ruins(Canvas& c);
void paint_cave(Canvas& c);
void paint_watchtower(Canvas& c);
void paint_temple(Canvas& c);
void paint_mine(Canvas& c);
void paint_farmstead(Canvas& c);
void paint_windmill(Canvas& c);
void paint_camp(Canvas& c);
void paint_graveyard(Canvas& c);
void paint_stone_circle(Canvas& c);
void paint_mage_tower(Canvas& c);
void paint_pyramid(Canvas& c);
void paint_snow_village(Canvas& c);
void paint_harbour(Canvas& c);
void paint_dungeon(Canvas& c);
