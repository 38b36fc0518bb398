#pragma once
// The tile pictures of a map prepared once for a scaled picture without overlays. Without a
// switch the view draws each cell's tile picture and nothing else over its fill, so where
// every picture used is opaque and exactly one cell in size, the rows of the full-size picture
// are the tiles' rows side by side and can be downscaled from them without being composed.

#include "model/cell_place.h"
#include "model/document.h"
#include "raster/cell_marks.h"
#include "raster/picture_scaler.h"
#include "view/tile_catalogue.h"

#include <QRgb>

#include <memory>
#include <optional>
#include <vector>

class TileRows {
public:
    // The tile pictures prepared so far, which the TileRows of several maps drawn with the same
    // tiles and fill (the regions of one picture) share, so each is prepared and held once.
    // Safe to use from several threads.
    class Bank;
    static std::shared_ptr<Bank> new_bank();

    // The tiles of `cells` of `map`, each with the running sums of its rows; a cell whose tile
    // has no picture is `fill`, as the view leaves it. Nothing when a picture used is not an
    // opaque picture of exactly one cell, since only the view's composition draws those as the
    // editor does. With `marks`, each cell's picture carries its mark, prepared once for each
    // tile and mark. The pictures are prepared into `bank`, or into one of its own.
    static std::optional<TileRows> of(const MapDocument& map, const TileCatalogue& tiles,
                                      const CellRect& cells, QRgb fill,
                                      const CellMarks* marks = nullptr,
                                      std::shared_ptr<Bank> bank = nullptr);

    // The pieces of line `line` (0 to 51, from the top of the cell) of the picture's cell row
    // `row` (0-based within `cells`): one piece of 52 pixels per column, left to right.
    void pieces_of(int row, int line, std::vector<RowPiece>& out) const;

    // A cell of `fill` alone, prepared as the tiles are: the pieces of a picture's cells that
    // no map covers.
    static TileRows filled(QRgb fill);

    struct Tile {
        std::vector<uint8_t> rgb;   // 52 rows of 52 pixels, R, G, B bytes
        std::vector<uint32_t> sums; // per row 53 running sums of three channels
    };

private:
    std::shared_ptr<Bank> m_bank;
    int m_columns = 0;
    std::vector<const Tile*> m_cell_tiles; // per cell of the rectangle, row by row
};
