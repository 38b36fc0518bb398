#include "ui/tick_inputs.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// Runs of plain records compared and copied as bytes: equal bytes mean equal values, and since
// the copy takes every byte, unchanged records compare equal on the next tick.
template <typename T> bool same_bytes(const T* a, const T* b, int count) {
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(a, b, sizeof(T) * static_cast<std::size_t>(count)) == 0;
}

template <typename T> void copy_bytes(const T* from, T* to, int count) {
    std::memcpy(to, from, sizeof(T) * static_cast<std::size_t>(count));
}

// Compares the cells and descriptions within reach with `inputs`, column by column (each column
// is contiguous in the document), copying them over as it goes. True when all were equal.
bool compare_and_copy(const MapDocument& map, CellSpan cols, CellSpan rows, TickInputs& inputs) {
    const int height = rows.last - rows.first + 1;
    if (height <= 0)
        return true;
    bool equal = true;
    int slot = 0;
    for (int col = cols.first; col <= cols.last; ++col, slot += height) {
        const int from = cell_index(col, rows.first);
        const TMap* cells = &map.map_cells[from];
        const ShortText* descs = &map.map_desc[from];
        TMap* kept_cells = &inputs.cells[slot];
        ShortText* kept_descs = &inputs.descs[slot];
        if (equal && same_bytes(cells, kept_cells, height) && same_bytes(descs, kept_descs, height))
            continue;
        equal = false;
        copy_bytes(cells, kept_cells, height);
        copy_bytes(descs, kept_descs, height);
    }
    return equal;
}

} // namespace

bool TickSnapshot::unchanged(const MapDocument& map, int h, int v, int p, ViewSwitches switches) {
    const bool same_frame = m_valid && h == m_last.h && v == m_last.v && p == m_last.p &&
                            switches == m_last.switches && map.map_name == m_last.map_name;
    // With other scroll positions the kept cells are other cells: the comparison below still
    // copies them all, and the answer is "changed" anyway.
    const bool same_cells = compare_and_copy(map, cells_in_reach(h), cells_in_reach(v), m_last);
    m_last.h = h;
    m_last.v = v;
    m_last.p = p;
    m_last.switches = switches;
    m_last.map_name = map.map_name;
    const bool result = same_frame && same_cells;
    m_valid = true;
    return result;
}
