#include "picture/tile_rows.h"

#include "model/grid_geometry.h"

#include <QImage>

#include <map>

namespace {

// The running sums of each row of a tile's R, G, B bytes.
std::vector<uint32_t> running_sums(const std::vector<uint8_t>& rgb) {
    const std::size_t stride = (kCellPixels + 1) * 3;
    std::vector<uint32_t> sums(stride * kCellPixels, 0);
    for (int y = 0; y < kCellPixels; ++y) {
        uint32_t* row = sums.data() + stride * std::size_t(y);
        const uint8_t* pixel = rgb.data() + std::size_t(y) * kCellPixels * 3;
        for (int x = 0; x < kCellPixels * 3; ++x)
            row[x + 3] = row[x] + pixel[x];
    }
    return sums;
}

} // namespace

std::optional<TileRows> TileRows::of(const MapDocument& map, const TileCatalogue& tiles,
                                     const CellRect& cells, QRgb fill, const CellMarks* marks) {
    TileRows rows;
    rows.m_columns = cells.last_col - cells.first_col + 1;
    // Tile number (-1: none) and mark to its entry.
    std::map<std::pair<int32_t, CellMark>, std::size_t> prepared;
    const auto prepare = [&](int32_t n, CellMark mark) -> std::optional<std::size_t> {
        if (!tiles.has_tile(n))
            n = -1;
        if (const auto found = prepared.find({n, mark}); found != prepared.end())
            return found->second;
        QImage picture(kCellPixels, kCellPixels, QImage::Format_ARGB32_Premultiplied);
        if (n < 0)
            picture.fill(fill);
        else
            picture =
                tiles.tiles[std::size_t(n)].convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (picture.width() != kCellPixels || picture.height() != kCellPixels)
            return std::nullopt;
        Tile tile;
        tile.rgb.reserve(std::size_t(kCellPixels) * kCellPixels * 3);
        for (int y = 0; y < kCellPixels; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < kCellPixels; ++x) {
                if (qAlpha(line[x]) != 255)
                    return std::nullopt;
                tile.rgb.push_back(static_cast<uint8_t>(qRed(line[x])));
                tile.rgb.push_back(static_cast<uint8_t>(qGreen(line[x])));
                tile.rgb.push_back(static_cast<uint8_t>(qBlue(line[x])));
            }
        }
        for (int y = 0; y < kCellPixels; ++y)
            mark_cell_line(mark, y, tile.rgb.data() + std::size_t(y) * kCellPixels * 3);
        tile.sums = running_sums(tile.rgb);
        rows.m_tiles.push_back(std::move(tile));
        return prepared[{n, mark}] = rows.m_tiles.size() - 1;
    };
    for (int row = cells.first_row; row <= cells.last_row; ++row) {
        for (int col = cells.first_col; col <= cells.last_col; ++col) {
            const CellMark mark = marks ? marks->at(col, row) : CellMark::none;
            const std::optional<std::size_t> tile = prepare(cell(map, col, row).land_tile, mark);
            if (!tile)
                return std::nullopt;
            rows.m_cell_tiles.push_back(*tile);
        }
    }
    return rows;
}

void TileRows::pieces_of(int row, int line, std::vector<RowPiece>& out) const {
    out.clear();
    const std::size_t* cell_tile = m_cell_tiles.data() + std::size_t(row) * m_columns;
    for (int col = 0; col < m_columns; ++col) {
        const Tile& tile = m_tiles[cell_tile[col]];
        out.push_back({tile.rgb.data() + std::size_t(line) * kCellPixels * 3,
                       tile.sums.data() + std::size_t(line) * (kCellPixels + 1) * 3});
    }
}

TileRows TileRows::filled(QRgb fill) {
    TileRows rows;
    rows.m_columns = 1;
    Tile tile;
    for (int k = 0; k < kCellPixels * kCellPixels; ++k) {
        tile.rgb.push_back(static_cast<uint8_t>(qRed(fill)));
        tile.rgb.push_back(static_cast<uint8_t>(qGreen(fill)));
        tile.rgb.push_back(static_cast<uint8_t>(qBlue(fill)));
    }
    tile.sums = running_sums(tile.rgb);
    rows.m_tiles.push_back(std::move(tile));
    rows.m_cell_tiles.push_back(0);
    return rows;
}
