#include "view/tick_inputs.h"

#include <cstring>
#include <type_traits>

namespace {

// Plain records compared and copied as bytes: equal bytes mean equal values, and since the copy
// takes every byte, unchanged records compare equal on the next tick.
template <typename T> bool same_bytes(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Compares the cells and descriptions of `block` with `inputs`, copying them over as it goes.
// True when all were equal.
bool compare_and_copy(const MapDocument& map, CellRect block, TickInputs& inputs) {
    bool equal = true;
    std::size_t slot = 0;
    for_cells(block, [&](int col, int row) {
        const int i = cell_index(col, row);
        TMap& kept_cell = inputs.cells[slot];
        ShortText& kept_desc = inputs.descs[slot];
        ++slot;
        if (equal && same_bytes(map.map_cells[i], kept_cell) &&
            same_bytes(map.map_desc[i], kept_desc)) {
            return;
        }
        equal = false;
        std::memcpy(&kept_cell, &map.map_cells[i], sizeof(TMap));
        std::memcpy(&kept_desc, &map.map_desc[i], sizeof(ShortText));
    });
    return equal;
}

} // namespace

bool TickSnapshot::unchanged(const MapDocument& map, ViewPosition at, ViewSwitches switches) {
    const bool same_frame = m_valid && at == m_last.at && switches == m_last.switches &&
                            map.map_name == m_last.map_name;
    // With other scroll positions the kept cells are other cells: the comparison below still
    // copies them all, and the answer is "changed" anyway.
    const bool same_cells = compare_and_copy(map, block_in_reach(at), m_last);
    m_last.at = at;
    m_last.switches = switches;
    m_last.map_name = map.map_name;
    const bool result = same_frame && same_cells;
    m_valid = true;
    return result;
}
