#pragma once
// Document-wide operations: default descriptions, numbering of location IDs, the "Start!"
// command and the start-up state.

#include "model/document.h"

#include <optional>
#include <string>
#include <string_view>

// A refusal of the program's own, shown in an "Error!" box: the text, or nothing when the
// command went ahead.
using Refusal = std::optional<std::string>;

inline constexpr std::string_view kDefaultDescription = "Wilderness";
inline constexpr std::string_view kStartRefusal = "ID tiles must be more than 0!";

// Every cell of the used area whose tile is neither water nor the barrier tile gets the
// default description.
void full_desc(MapDocument& map);

// Numbers the used area row by row from the start value typed in `start_text`: water gets ID 0
// and loses its description, every other cell gets the next number. Numbers past INT32_MAX wrap
// to INT32_MIN. Throws the conversion error, before anything changes, for a text that is no
// whole number.
void calculate_id(MapDocument& map, std::string_view start_text);

// The numbering's walk: calls `visit(col, row, id)` for every cell of the used area row by
// row, with the ID that calculate_id from `start` gives it (0 for water). Stops early, returning
// false, when `visit` returns false. The walk reads only the sizes and tiles, so `visit` may
// change the cells' other fields.
template <typename Visit>
bool visit_numbering(const MapDocument& map, int32_t start, Visit&& visit) {
    // Unsigned arithmetic so that numbering past INT32_MAX wraps instead of overflowing.
    uint32_t next = static_cast<uint32_t>(start);
    for (int row = 1; row <= map.map_height; ++row) {
        for (int col = 1; col <= map.map_width; ++col) {
            const bool water = cell(map, col, row).land_tile == kWaterTile;
            if (!visit(col, row, water ? 0 : static_cast<int32_t>(next++))) {
                return false;
            }
        }
    }
    return true;
}

// The start value from which calculate_id would give `map` exactly the IDs its used area holds:
// the ID of the first land cell in the numbering's order, when every other cell of the used
// area holds its number. Nothing for a map without land or with IDs of another making.
std::optional<int32_t> numbering_start(const MapDocument& map);

// Gives the cells of the used area the IDs of calculate_id from `start`, and changes nothing
// else: water descriptions stay.
void set_numbered_ids(MapDocument& map, int32_t start);

// The "Start!" command: refuses a start value of 0 or less, otherwise runs calculate_id.
// Throws the conversion error as calculate_id does.
Refusal calc_click(MapDocument& map, std::string_view start_text);

// The state at start-up: the 10 x 10 desert map "Untitled", described and numbered from 1.
// Expects the all-zero document of a program that has just started.
void set_startup_map(MapDocument& map);
