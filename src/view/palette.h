#pragma once
// The palette strip's selection and the preview of the selected tile.

#include "view/tile_catalogue.h"

#include <QImage>

#include <string>

struct TilePreview {
    int32_t cur_tile = 0;
    QImage picture;          // a copy of the tile's picture, for img2
    std::string number_text; // "Number: N"
    std::string size_text;   // "Size: WxH"
};

// Selects the tile in palette slot `slot` (0..9) with the palette scrolled to `tile_bar_pos`.
TilePreview select_tile(const TileCatalogue& catalogue, int slot, int tile_bar_pos);
