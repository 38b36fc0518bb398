/*
 * Draws the map view in layers on the caller's image and words the window title. The block of
 * cells around the scroll position is walked once for the tile pictures and once more for each
 * switch turned on: grid, impassable marks, location IDs, tile numbers, then descriptions. Nothing
 * is erased first, so pixels that no layer touches keep what the image held before.
 */
#include "view/map_view.h"

#include "model/codec.h"
#include "view/cell_text.h"
#include "view/cp1251_text.h"
#include "view/view_layout.h"

#include <QPainter>

std::string window_title(const MapDocument& map) {
    return "MapEditor for Zandrel (" + cp1251_to_utf8(map.map_name.view()) + ".map)";
}

void compose_view(QImage& image, const MapDocument& map, const TileCatalogue& tiles,
                  const SystemOverlays& system, ViewPosition at, ViewSwitches switches) {
    QPainter painter(&image);
    painter.setFont(view_font());

    // Each pass visits every cell within reach; later passes draw over earlier ones.
    const CellRect reach = block_in_reach(at);
    // Layers are whole passes rather than steps within one cell: a tile picture larger than its
    // cell spills over its neighbours, and drawn cell by cell it would cover overlays already
    // placed there.
    const auto pass = [&](auto&& draw) {
        for_cells(reach, [&](int col, int row) { draw(col, row, cell_point(col, row, at)); });
    };
    pass([&](int col, int row, QPoint origin) {
        const int32_t tile = cell(map, col, row).land_tile;
        // A tile number without a picture (a map made with a larger catalogue) shows nothing.
        if (tiles.has_tile(tile)) {
            // The cast to an unsigned index relies on has_tile, which has turned away negative
            // numbers.
            painter.drawImage(origin, tiles.tiles[static_cast<std::size_t>(tile)]);
        }
    });
    if (switches.grid) {
        pass([&](int, int, QPoint origin) { painter.drawImage(origin, system.grid); });
    }
    if (switches.pass) {
        pass([&](int col, int row, QPoint origin) {
            if (cell(map, col, row).passable == 0) {
                painter.drawImage(origin, system.impassable);
            }
        });
    }
    if (switches.id) {
        pass([&](int col, int row, QPoint origin) {
            draw_cell_text(painter, origin + kIdOffset,
                           QString::number(cell(map, col, row).loc_id));
        });
    }
    if (switches.number) {
        pass([&](int col, int row, QPoint origin) {
            draw_cell_text(painter, origin + kNumberOffset,
                           QString::number(cell(map, col, row).land_tile));
        });
    }
    if (switches.desc) {
        pass([&](int col, int row, QPoint origin) {
            draw_cell_text(painter, origin + kDescOffset, from_cp1251(desc(map, col, row).view()));
        });
    }
}
