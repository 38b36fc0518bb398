/*
 * Paints the palette in two passes, tile pictures first and grid overlays second.
 */
#include "view/compose_palette.h"

#include "view/view_layout.h"

#include <QPainter>

void compose_palette(QImage& image, const TileCatalogue& catalogue, const SystemOverlays& system,
                     int tiles) {
    QPainter painter(&image);
    const CellSpan span = palette_tiles_in_reach(catalogue.tile_count, tiles);
    for (int n = span.first; n <= span.last; ++n) {
        if (catalogue.has_tile(n)) {
            painter.drawImage(palette_origin(n, tiles),
                              catalogue.tiles[static_cast<std::size_t>(n)]);
        }
    }
    // A separate pass, so a picture larger than its place cannot cover a neighbour's grid; numbers
    // without a picture get one too.
    for (int n = span.first; n <= span.last; ++n) {
        painter.drawImage(palette_origin(n, tiles), system.grid);
    }
}
