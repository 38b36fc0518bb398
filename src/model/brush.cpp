/*
 * Applies one pointer press to a single map cell, after turning away presses by position, button
 * and cursor. A left press writes to the cell; a right press writes in the land and passability
 * modes and otherwise returns the cell's value. An empty result means that nothing was picked up,
 * not that nothing changed.
 */
#include "model/brush.h"

#include "model/typed_int.h"

#include <charconv>

namespace {

void put_brush_tile(MapDocument& map, int col, int row, int32_t tile) {
    TMap& c = cell(map, col, row);
    c.land_tile = tile;
    // Water also clears the ID; a barrier keeps it.
    if (tile == kWaterTile) {
        c.loc_id = 0;
        c.passable = 0;
        desc(map, col, row).assign({});
    } else if (tile == kBarrierTile) {
        c.passable = 0;
        desc(map, col, row).assign({});
    }
}

std::string decimal(int32_t value) {
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

} // namespace

BrushPickup apply_brush(MapDocument& map, const BrushPress& press) {
    if (press.x >= kViewPixels || press.y >= kViewPixels || press.button == MouseButton::Middle) {
        return {};
    }
    // The cursor cell holds whole values; the guard keeps the conversion defined.
    const double cd = press.cursor.col;
    const double rd = press.cursor.row;
    // The negated form also refuses NaN, which fails every comparison.
    if (!(cd >= 1 && cd < kGridSize + 1 && rd >= 1 && rd < kGridSize + 1)) {
        return {};
    }
    const int col = static_cast<int>(cd);
    const int row = static_cast<int>(rd);
    TMap& c = cell(map, col, row);
    const bool left = press.button == MouseButton::Left;

    switch (press.mode) {
    case BrushMode::Land:
        if (left) {
            put_brush_tile(map, col, row, press.brush_tile);
        } else {
            // Bypasses put_brush_tile, so the other fields stay.
            c.land_tile = 0;
        }
        return {};
    case BrushMode::Passability:
        c.passable = left ? 0 : 1;
        return {};
    case BrushMode::Description:
        if (left) {
            desc(map, col, row).assign(press.name_tile);
            return {};
        }
        return {std::string(desc(map, col, row).view()), std::nullopt};
    case BrushMode::IdTile:
        if (left) {
            // A throw from the conversion comes before the store, so the old ID survives.
            c.loc_id = str_to_int(press.calc_id);
            return {};
        }
        return {std::nullopt, decimal(c.loc_id)};
    }
    return {};
}
