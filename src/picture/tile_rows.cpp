/*
 * Turns tile pictures into packed RGB rows with running sums, so that a full-size row of a map can
 * be listed as pointers instead of being composed. The factory functions ask a bank for one
 * prepared tile per cell and store the pointers row by row; pieces_of then only computes offsets
 * into them. Each TileRows shares ownership of its bank, which keeps those pointers valid. The
 * bank's mutex covers preparation, while pieces_of reads finished tiles without a lock.
 */
#include "picture/tile_rows.h"

#include "model/grid_geometry.h"

#include <QImage>

#include <deque>
#include <map>
#include <mutex>

namespace {

// The running sums of each row of a tile's R, G, B bytes.
std::vector<uint32_t> running_sums(const std::vector<uint8_t>& rgb) {
    // Each row has one entry more than it has pixels, and starts with a zero per channel. Reds of
    // 10, 20, 30 give 0, 10, 30, 60, so pixels 1 and 2 together are 60 - 10 = 50, without a
    // special case for a span that starts at pixel 0.
    const std::size_t stride = (kCellPixels + 1) * 3;
    std::vector<uint32_t> sums(stride * kCellPixels, 0);
    for (int y = 0; y < kCellPixels; ++y) {
        uint32_t* row = sums.data() + stride * std::size_t(y);
        const uint8_t* pixel = rgb.data() + std::size_t(y) * kCellPixels * 3;
        for (int x = 0; x < kCellPixels * 3; ++x) {
            row[x + 3] = row[x] + pixel[x];
        }
    }
    return sums;
}

} // namespace

class TileRows::Bank {
public:
    // The prepared picture of tile `n` (-1: none, the fill) with `mark`, or null when it is not
    // an opaque picture of one cell. Its address stays while the bank lives.
    const Tile* prepared(const TileCatalogue& tiles, int32_t n, CellMark mark, QRgb fill) {
        // Held through preparation as well, so two threads that want the same tile cannot both
        // prepare it.
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_prepared.find({n, mark}); found != m_prepared.end()) {
            return found->second;
        }
        // A null result is kept too, so an unsuitable picture is converted only once. The fill is
        // not part of the key: all users of one bank must pass the same one.
        return m_prepared[{n, mark}] = prepare(tiles, n, mark, fill);
    }

private:
    const Tile* prepare(const TileCatalogue& tiles, int32_t n, CellMark mark, QRgb fill) {
        QImage picture(kCellPixels, kCellPixels, QImage::Format_ARGB32_Premultiplied);
        if (n < 0) {
            picture.fill(fill);
        } else {
            picture =
                tiles.tiles[std::size_t(n)].convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        if (picture.width() != kCellPixels || picture.height() != kCellPixels) {
            return nullptr;
        }
        Tile tile;
        tile.rgb.reserve(std::size_t(kCellPixels) * kCellPixels * 3);
        for (int y = 0; y < kCellPixels; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < kCellPixels; ++x) {
                // At alpha 255 premultiplied channels equal the plain colours, so they can be
                // copied as they are.
                if (qAlpha(line[x]) != 255) {
                    return nullptr;
                }
                tile.rgb.push_back(static_cast<uint8_t>(qRed(line[x])));
                tile.rgb.push_back(static_cast<uint8_t>(qGreen(line[x])));
                tile.rgb.push_back(static_cast<uint8_t>(qBlue(line[x])));
            }
        }
        // The mark goes on before the sums are taken, so that both describe the same pixels.
        for (int y = 0; y < kCellPixels; ++y) {
            mark_cell_line(mark, y, tile.rgb.data() + std::size_t(y) * kCellPixels * 3);
        }
        tile.sums = running_sums(tile.rgb);
        m_tiles.push_back(std::move(tile));
        return &m_tiles.back();
    }

    std::mutex m_mutex;
    std::map<std::pair<int32_t, CellMark>, const Tile*> m_prepared;
    std::deque<Tile> m_tiles; // a deque: adding one moves none
};

std::shared_ptr<TileRows::Bank> TileRows::new_bank() {
    return std::make_shared<Bank>();
}

std::optional<TileRows> TileRows::of(const MapDocument& map, const TileCatalogue& tiles,
                                     const CellRect& cells, QRgb fill, const CellMarks* marks,
                                     std::shared_ptr<Bank> bank) {
    TileRows rows;
    rows.m_bank = bank ? std::move(bank) : new_bank();
    rows.m_columns = cells.cols();
    for (int row = cells.first_row; row <= cells.last_row; ++row) {
        for (int col = cells.first_col; col <= cells.last_col; ++col) {
            const CellMark mark = marks ? marks->at(col, row) : CellMark::none;
            const int32_t n = cell(map, col, row).land_tile;
            const Tile* tile = rows.m_bank->prepared(tiles, tiles.has_tile(n) ? n : -1, mark, fill);
            if (tile == nullptr) {
                // One unsuitable picture rules out the whole rectangle, not just its cell.
                return std::nullopt;
            }
            rows.m_cell_tiles.push_back(tile);
        }
    }
    return rows;
}

void TileRows::pieces_of(int row, int line, std::vector<RowPiece>& out) const {
    out.clear();
    const Tile* const* cell_tile = m_cell_tiles.data() + std::size_t(row) * m_columns;
    for (int col = 0; col < m_columns; ++col) {
        const Tile& tile = *cell_tile[col];
        out.push_back({tile.rgb.data() + std::size_t(line) * kCellPixels * 3,
                       tile.sums.data() + std::size_t(line) * (kCellPixels + 1) * 3});
    }
}

TileRows TileRows::filled(QRgb fill) {
    TileRows rows;
    rows.m_bank = new_bank();
    rows.m_columns = 1;
    // Tile -1 takes the fill and never looks into the catalogue, so an empty one will do.
    static const TileCatalogue kNoTiles;
    rows.m_cell_tiles.push_back(rows.m_bank->prepared(kNoTiles, -1, CellMark::none, fill));
    return rows;
}
