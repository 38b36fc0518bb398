#include "view/map_view.h"

#include "model/codec.h"
#include "view/cell_text.h"
#include "view/view_layout.h"

#include <QPainter>

std::string window_title(const MapDocument& map) {
    return "MapEditor for Zandrel (" + cp1251_to_utf8(map.map_name.view()) + ".map)";
}

namespace {

// Calls draw(col, row, origin) for every cell within reach, column by column, each column from
// the top: the order that decides which of two overlapping drawings is on top.
template <typename Draw> void for_cells_in_reach(int h, int v, Draw&& draw) {
    const CellSpan cols = cells_in_reach(h);
    const CellSpan rows = cells_in_reach(v);
    for (int col = cols.first; col <= cols.last; ++col)
        for (int row = rows.first; row <= rows.last; ++row)
            draw(col, row, cell_origin(col, row, h, v));
}

} // namespace

void compose_view(QImage& image, const MapDocument& map, const TileCatalogue& tiles,
                  const SystemOverlays& system, int h, int v, ViewSwitches switches) {
    QPainter painter(&image);
    painter.setFont(view_font());

    for_cells_in_reach(h, v, [&](int col, int row, QPoint at) {
        const int32_t tile = cell(map, col, row).land_tile;
        // A tile number without a picture (a map made with a larger catalogue) shows nothing.
        if (tiles.has_tile(tile))
            painter.drawImage(at, tiles.tiles[static_cast<std::size_t>(tile)]);
    });
    if (switches.grid)
        for_cells_in_reach(h, v, [&](int, int, QPoint at) { painter.drawImage(at, system[0]); });
    if (switches.pass)
        for_cells_in_reach(h, v, [&](int col, int row, QPoint at) {
            if (cell(map, col, row).passable == 0)
                painter.drawImage(at, system[1]);
        });
    if (switches.id)
        for_cells_in_reach(h, v, [&](int col, int row, QPoint at) {
            draw_cell_text(painter, at + kIdOffset, QString::number(cell(map, col, row).loc_id));
        });
    if (switches.number)
        for_cells_in_reach(h, v, [&](int col, int row, QPoint at) {
            draw_cell_text(painter, at + kNumberOffset,
                           QString::number(cell(map, col, row).land_tile));
        });
    if (switches.desc)
        for_cells_in_reach(h, v, [&](int col, int row, QPoint at) {
            draw_cell_text(painter, at + kDescOffset, desc_string(desc(map, col, row).view()));
        });
}

void compose_palette(QImage& image, const TileCatalogue& tiles, const SystemOverlays& system,
                     int p) {
    QPainter painter(&image);
    const CellSpan span = palette_tiles_in_reach(tiles.tile_count, p);
    for (int n = span.first; n <= span.last; ++n)
        if (tiles.has_tile(n))
            painter.drawImage(palette_origin(n, p), tiles.tiles[static_cast<std::size_t>(n)]);
    for (int n = span.first; n <= span.last; ++n)
        painter.drawImage(palette_origin(n, p), system[0]);
}
