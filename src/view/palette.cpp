/*
 * Works out which tile a palette slot shows and gathers its picture and captions, refusing a
 * number the catalogue has no picture for.
 */
#include "view/palette.h"

#include <stdexcept>

TilePreview select_tile(const TileCatalogue& catalogue, int slot, int tile_bar_pos) {
    TilePreview preview;
    // Slot 0 at scroll 0 is tile 1, so tile 0 is passed over; slot 3 at scroll 20 gives 24.
    preview.cur_tile = slot + 1 + tile_bar_pos;
    if (!catalogue.has_tile(preview.cur_tile)) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(preview.cur_tile) +
                                ")");
    }
    preview.picture = catalogue.tiles[static_cast<std::size_t>(preview.cur_tile)];
    preview.number_text = "Number: " + std::to_string(preview.cur_tile);
    preview.size_text = "Size: " + std::to_string(preview.picture.width()) + "x" +
                        std::to_string(preview.picture.height());
    return preview;
}
