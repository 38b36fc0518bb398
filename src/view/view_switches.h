#pragma once
// The five overlay switches of the map view ("Show on map"). Plain C++ without Qt, so that
// zmap's command line, which links no Qt, fills the very type the renderer reads.

struct ViewSwitches {
    bool grid = false;   // the grid frame around every cell
    bool pass = false;   // the impassable mark on cells with passable == 0
    bool id = false;     // location IDs
    bool number = false; // tile numbers
    bool desc = false;   // descriptions
    bool operator==(const ViewSwitches&) const = default;
};
