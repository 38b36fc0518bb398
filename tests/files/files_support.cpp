/*
 * Fills the cells and descriptions by formulas on the cell index, so a field that is lost, shifted
 * or swapped between cells shows up in a comparison, and each call gives the same document.
 */
#include "files_support.h"

namespace files_test {

MapDocument busy_document() {
    MapDocument map;
    map.map_name.assign("\xCA\xE0\xF0\xF2\xE0 'No. 7' \\ end of the 32 bytes!");
    map.map_width = 37;
    map.map_height = 23;
    for (int i = 0; i < kCellCount; ++i) {
        TMap& c = map.map_cells[i];
        c.loc_id = i % 11 == 0 ? -i : i * 3;
        c.land_tile = i % 13 == 0 ? -1 - i : i % 97;
        c.passable = static_cast<uint8_t>(i % 4);
        if (i % 5 == 0) {
            for (std::size_t k = 0; k < c.reserved_after_passable.size(); ++k) {
                c.reserved_after_passable[k] = static_cast<uint8_t>(i + k * 31);
            }
            for (std::size_t k = 0; k < c.reserved_tail.size(); ++k) {
                c.reserved_tail[k] = static_cast<uint8_t>(255 - i - k);
            }
        }
        std::string text;
        // Lengths cycle through 0 to 32, from empty to full, and no character is a zero byte.
        for (int k = 0; k < i % 33; ++k) {
            text += static_cast<char>(1 + (i * 7 + k * 13) % 255);
        }
        map.map_desc[i].assign(text);
    }
    // Must follow the loop, which sets both fields.
    map.map_cells[0].loc_id = INT32_MIN;
    map.map_cells[kCellCount - 1].land_tile = INT32_MAX;
    return map;
}

} // namespace files_test
