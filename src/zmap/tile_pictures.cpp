/*
 * Loads a whole tile set just to note each picture's number and size; the images themselves are
 * released on return.
 */
#include "zmap/tile_pictures.h"

#include "picture/tile_set.h"

std::vector<TilePicture> tile_set_pictures(const std::string& tile_dir) {
    const TileCatalogue catalogue = load_tile_set(tile_dir);
    std::vector<TilePicture> pictures;
    pictures.reserve(catalogue.tiles.size());
    for (std::size_t n = 0; n < catalogue.tiles.size(); ++n) {
        const QImage& picture = catalogue.tiles[n];
        // The position in the catalogue becomes the tile number.
        pictures.push_back({static_cast<int32_t>(n), picture.width(), picture.height()});
    }
    return pictures;
}
