/*
 * Turns a tile number into a finished picture or a readable name through one table indexed by that
 * number. draw_tile starts a blank Canvas, has entry look up the row, runs the row's paint
 * callable on the canvas and converts the result to a QImage; tile_name reads the same row without
 * painting. Small factories bind a ground, a set of sides or a set of exits to the shared
 * routines, so one routine serves a whole family of tiles. The table is built on the first lookup
 * and is only read afterwards.
 */
#include "tile_set.h"

#include "features.h"
#include "painters.h"
#include "terrain.h"

#include <cassert>
#include <functional>

namespace {

struct TileEntry {
    const char* name;
    // std::function is needed because the rows mix plain functions such as paint_meadow with
    // lambdas that carry captured sides or exits.
    std::function<void(Canvas&)> paint;
};

// Takes the ground as a function pointer and captures it by value, since the returned lambda lives
// on in the table long after this call ends.
auto ground(Rgb (*g)(float, float)) {
    return [g](Canvas& c) { c.fill(g); };
}
// sides must hold one Side flag or two neighbouring ones, because shore_distance takes its result
// from the distances those flags select. Tile 45 passes kLeft | kTop, which is 1 | 2 = 3.
auto coast(int sides) {
    return [sides](Canvas& c) { draw_sand_coast(c, sides); };
}
// Here the flags name where the coast lies, so the grass fringe is painted on those sides and the
// open desert on the opposite ones.
auto rim(int sides) {
    return [sides](Canvas& c) { draw_desert_rim(c, sides); };
}
// The three shore families are numbered in different orders: south-east comes before south-west in
// 47 and 48, but after it in 90 and 91. A number cannot be carried from one family to another by
// adding an offset.
auto ice_shore(int sides) {
    return [sides](Canvas& c) { draw_ice_shore(c, sides); };
}
// Exits are built from the compass flags, not from the Side flags; both travel as plain int, so
// the compiler will not catch a mix-up.
auto road(int exits) {
    return [exits](Canvas& c) { paint_road(c, exits); };
}
auto river(int exits) {
    return [exits](Canvas& c) { paint_river(c, exits); };
}

// The numbers of the land brush's templates are fixed: interiors 1, 2, 4, water 49, the
// desert's inner ring 3 and 5 to 11, the sand coast 45 to 48 and 50 to 53, the ice shore 88
// to 95; the template lays each with the sea (or the coast) on the sides named here.
const TileEntry& entry(int n) {
    // A row's position is its tile number, so inserting or removing a row renumbers all tiles
    // after it. A missing row would still compile and leave a null name and an empty paint at the
    // end, which throws when called; a surplus row does not compile.
    static const TileEntry table[kHighestTile + 1] = {
        {"empty cell", draw_empty},
        {"desert", ground(sand)},
        {"grassland", ground(grass)},
        {"desert rim, coast to the west", rim(kLeft)},
        {"ice field", ground(snow)},
        {"desert rim, coast to the north", rim(kTop)},
        {"desert rim, coast to the south", rim(kBottom)},
        {"desert rim, coast to the east", rim(kRight)},
        {"desert rim, coast to the north-west", rim(kLeft | kTop)},
        {"desert rim, coast to the north-east", rim(kRight | kTop)},
        {"desert rim, coast to the south-east", rim(kRight | kBottom)},
        {"desert rim, coast to the south-west", rim(kLeft | kBottom)},
        {"flower meadow", paint_meadow},
        {"light woods", paint_woods},
        {"deep forest", paint_forest},
        {"pine forest", paint_pine_forest},
        {"hills", paint_hills},
        {"mountains", paint_mountains},
        {"swamp", paint_swamp},
        {"farmland", paint_farmland},
        {"wheat field", paint_wheat},
        {"road west-east", road(kWest | kEast)},
        {"road north-south", road(kNorth | kSouth)},
        {"road bend north-east", road(kNorth | kEast)},
        {"road bend east-south", road(kEast | kSouth)},
        {"road bend south-west", road(kSouth | kWest)},
        {"road bend west-north", road(kWest | kNorth)},
        {"road junction west-east-south", road(kWest | kEast | kSouth)},
        {"road junction north-south-west", road(kNorth | kSouth | kWest)},
        {"road junction west-east-north", road(kWest | kEast | kNorth)},
        {"road junction north-south-east", road(kNorth | kSouth | kEast)},
        {"crossroads", road(kNorth | kEast | kSouth | kWest)},
        {"river west-east", river(kWest | kEast)},
        {"river north-south", river(kNorth | kSouth)},
        {"river bend north-east", river(kNorth | kEast)},
        {"river bend east-south", river(kEast | kSouth)},
        {"river bend south-west", river(kSouth | kWest)},
        {"river bend west-north", river(kWest | kNorth)},
        {"bridge, road west-east over the river",
         [](Canvas& c) { paint_bridge(c, kWest | kEast); }},
        {"bridge, road north-south over the river",
         [](Canvas& c) { paint_bridge(c, kNorth | kSouth); }},
        {"lake", paint_lake},
        {"village", paint_village},
        {"walled town", paint_town},
        {"castle", paint_castle},
        {"ruins", paint_ruins},
        {"sand coast, sea to the north-west", coast(kLeft | kTop)},
        {"sand coast, sea to the north-east", coast(kRight | kTop)},
        {"sand coast, sea to the south-east", coast(kRight | kBottom)},
        {"sand coast, sea to the south-west", coast(kLeft | kBottom)},
        {"sea", ground(water)},
        {"sand coast, sea to the west", coast(kLeft)},
        {"sand coast, sea to the east", coast(kRight)},
        {"sand coast, sea to the south", coast(kBottom)},
        {"sand coast, sea to the north", coast(kTop)},
        {"cave", paint_cave},
        {"watchtower", paint_watchtower},
        {"temple", paint_temple},
        {"mine", paint_mine},
        {"farmstead", paint_farmstead},
        {"windmill", paint_windmill},
        {"camp", paint_camp},
        {"graveyard", paint_graveyard},
        {"stone circle", paint_stone_circle},
        {"mage tower", paint_mage_tower},
        {"dark forest", paint_dark_forest},
        {"dead forest", paint_dead_forest},
        {"volcano", paint_volcano},
        {"lava field", paint_lava},
        {"canyon", paint_canyon},
        {"oasis", paint_oasis},
        {"cactus desert", paint_cacti},
        {"mesa", paint_mesa},
        {"high dunes", paint_dunes},
        {"pyramid", paint_pyramid},
        {"desert road west-east", [](Canvas& c) { paint_desert_road(c, kWest | kEast); }},
        {"desert road north-south", [](Canvas& c) { paint_desert_road(c, kNorth | kSouth); }},
        {"snowy forest", paint_snowy_forest},
        {"snowy mountains", paint_snowy_mountains},
        {"snow hills", paint_snow_hills},
        {"frozen lake", paint_frozen_lake},
        {"snow village", paint_snow_village},
        {"shallows", paint_shallows},
        {"sea rocks", paint_sea_rocks},
        {"harbour", paint_harbour},
        {"islet", paint_islet},
        {"boulder field", paint_boulders},
        {"rock peak, impassable", paint_peak},
        {"mountain pass", paint_pass},
        {"ice shore, sea to the north-west", ice_shore(kLeft | kTop)},
        {"ice shore, sea to the north-east", ice_shore(kRight | kTop)},
        {"ice shore, sea to the south-west", ice_shore(kLeft | kBottom)},
        {"ice shore, sea to the south-east", ice_shore(kRight | kBottom)},
        {"ice shore, sea to the east", ice_shore(kRight)},
        {"ice shore, sea to the west", ice_shore(kLeft)},
        {"ice shore, sea to the south", ice_shore(kBottom)},
        {"ice shore, sea to the north", ice_shore(kTop)},
        {"tundra", paint_tundra},
        {"ice floes", paint_ice_floes},
        {"glacier", paint_glacier},
        {"dungeon entrance", paint_dungeon},
    };
    // The check disappears when NDEBUG is defined, so callers must keep n within 0 to 99
    // themselves.
    assert(n >= 0 && n <= kHighestTile);
    // The reference stays valid until the program ends, because the table is a function-local
    // static.
    return table[n];
}

} // namespace

QImage draw_tile(int n) {
    Canvas c;
    entry(n).paint(c);
    return c.to_image();
}

// The pointer refers to a string literal, so the caller must not free it.
const char* tile_name(int n) {
    return entry(n).name;
}
