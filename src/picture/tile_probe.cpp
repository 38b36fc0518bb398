/*
 * Loads the whole tile set once, then puts each number to the same has_tile test that TileRows
 * uses for its cells.
 */
#include "picture/tile_probe.h"

#include "picture/tile_set.h"

std::set<int32_t> missing_tile_pictures(const std::string& tile_dir,
                                        const std::set<int32_t>& tiles) {
    const TileCatalogue catalogue = load_tile_set(tile_dir);
    std::set<int32_t> missing;
    for (const int32_t n : tiles) {
        if (!catalogue.has_tile(n)) {
            missing.insert(n);
        }
    }
    return missing;
}
