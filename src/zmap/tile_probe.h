#pragma once
// The catalogue part of "zmap check": which tile numbers the tile set has a picture for, found
// without loading the set or starting QtGui's application.

#include <cstdint>
#include <set>
#include <string>

// The numbers among `tiles` that get no picture from the tile set in `tile_dir` (ending in '/'):
// outside 0 to the count of its config.ini, or whose land/N.png is missing or no readable PNG.
// Throws std::runtime_error "tile set "DIR": Scrollbar property out of range" for a count below
// 10, with which the editor loads no tile at all.
std::set<int32_t> missing_tile_pictures(const std::string& tile_dir,
                                        const std::set<int32_t>& tiles);
