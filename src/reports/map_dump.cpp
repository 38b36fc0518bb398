/*
 * Prints a map as plain text: the header values, a line for each cell of the used area, then the
 * cells outside it that still hold something. Both cell parts share one line format, so a cell
 * reads the same in either.
 */
#include "reports/map_dump.h"

#include "model/text_forms.h"

std::string dotted_reserved_hex(const TMap& c) {
    return hex_bytes(c.reserved_after_passable.data(), c.reserved_after_passable.size()) + "." +
           hex_bytes(c.reserved_tail.data(), c.reserved_tail.size());
}

std::string dump_cell_line(const MapDocument& map, int col, int row) {
    const TMap& c = cell(map, col, row);
    return std::to_string(col) + " " + std::to_string(row) + " " + std::to_string(c.land_tile) +
           " " + std::to_string(c.passable) + " " + std::to_string(c.loc_id) + " " +
           dotted_reserved_hex(c) + " " + quoted_text(desc(map, col, row).view());
}

std::string map_dump(const MapDocument& map) {
    std::string text = "name " + quoted_text(map.map_name.view()) + "\n";
    text += "width " + std::to_string(map.map_width) + "\n";
    text += "height " + std::to_string(map.map_height) + "\n";
    text += "cells: column row tile passable id reserved description\n";
    for (int row = 1; row <= map.map_height; ++row) {
        for (int col = 1; col <= map.map_width; ++col) {
            text += dump_cell_line(map, col, row) + "\n";
        }
    }
    text += "outside the used area:\n";
    for (int row = 1; row <= kGridSize; ++row) {
        for (int col = 1; col <= kGridSize; ++col) {
            // Cells holding nothing are left out here, but the heading above is printed
            // regardless, so a map with nothing outside its used area ends with that heading.
            if (!in_used_area(map, col, row) && cell_holds_anything(map, col, row)) {
                text += dump_cell_line(map, col, row) + "\n";
            }
        }
    }
    return text;
}
