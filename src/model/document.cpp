/*
 * Stores short texts and writes documents out in readable form. The printers nest: a map prints
 * its sizes and name, then the record and description of up to twelve cells through the other two
 * overloads. Cells outside the used area are printed too if they hold something.
 */
#include "model/document.h"

#include <algorithm>
#include <ostream>

void ShortText::assign(std::string_view text) {
    const auto n = std::min<std::size_t>(text.size(), kTextCapacity);
    // Clearing the whole array first keeps the tail zero when a shorter text replaces a longer
    // one.
    bytes.fill(0);
    std::copy_n(text.data(), n, bytes.data());
    length = static_cast<uint8_t>(n);
}

void PrintTo(const ShortText& text, std::ostream* os) {
    *os << '"';
    for (char c : text.view()) {
        // Unsigned, so that bytes from 0x80 up stay positive as digit-table indexes: 0xC0 prints
        // as \xc0.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f && c != '"' && c != '\\') {
            *os << c;
        } else {
            static constexpr char hex[] = "0123456789abcdef";
            *os << "\\x" << hex[b >> 4] << hex[b & 15];
        }
    }
    *os << '"';
}

void PrintTo(const TMap& cell, std::ostream* os) {
    *os << "{id " << cell.loc_id << ", tile " << cell.land_tile << ", passable "
        << int{cell.passable} << '}';
}

void PrintTo(const MapDocument& map, std::ostream* os) {
    *os << map.map_width << 'x' << map.map_height << " map ";
    PrintTo(map.map_name, os);
    // The whole grid would be unreadable; the first cells of the used area show the shape.
    int shown = 0;
    for (int row = 1; row <= kGridSize && shown < 12; ++row) {
        for (int col = 1; col <= kGridSize && shown < 12; ++col) {
            if (!cell_holds_anything(map, col, row)) {
                continue;
            }
            *os << "\n  (" << col << ',' << row << ") ";
            PrintTo(cell(map, col, row), os);
            *os << ' ';
            PrintTo(desc(map, col, row), os);
            ++shown;
        }
    }
}
