#pragma once
// The catalogue part of "zmap check": which tile numbers the tile set has a picture for.

#include <cstdint>
#include <set>
#include <string>

// The numbers among `tiles` that get no picture from the tile set in `tile_dir` (ending in '/'):
// those outside 0 to the count of its config.ini. The set is loaded whole, as render loads it,
// so a tile set the editor could not load is an error here too: throws std::runtime_error with
// render's message ("tile set "DIR": ...").
std::set<int32_t> missing_tile_pictures(const std::string& tile_dir,
                                        const std::set<int32_t>& tiles);
