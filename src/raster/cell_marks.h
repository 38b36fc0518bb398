#pragma once
// How "zmap diff --png" marks the cells of the new map's picture for review: a changed cell is
// outlined, an unchanged one dimmed. The marks are laid on the full-size picture (52 pixels a
// cell) before it is scaled, the same way whether the picture is composed or read from the
// tiles.

#include "model/cell_place.h"

#include <cstdint>
#include <vector>

enum class CellMark : uint8_t { none, dimmed, outlined };

// The outline: this colour over the outermost kOutlineWidth pixels of each side, inside the
// cell; the cell's picture shows within it. The dimming: every channel c of every pixel
// becomes (c + 256) / 2, rounded down, halfway to white.
constexpr uint8_t kOutlineRgb[3] = {255, 0, 255};
constexpr int kOutlineWidth = 3;

// A mark for every cell of a rectangle.
struct CellMarks {
    CellRect cells;
    std::vector<CellMark> marks; // row by row across `cells`

    CellMark at(int col, int row) const {
        return marks[static_cast<std::size_t>((row - cells.first_row) *
                                                  (cells.last_col - cells.first_col + 1) +
                                              (col - cells.first_col))];
    }
};

// Marks line `line` (0 to 51, from the top of the cell) of one cell: its 52 pixels of R, G, B
// bytes at `rgb`.
void mark_cell_line(CellMark mark, int line, uint8_t* rgb);
