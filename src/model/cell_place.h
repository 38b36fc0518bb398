#pragma once
// The one way the project names a place on the grid: a cell, and a rectangle of cells. Columns
// and rows count from 1, as the map file, the editor's status bar and every message do.

#include <compare>

// A cell of the grid: its column and row, from 1.
struct Cell {
    int col = 0;
    int row = 0;
    auto operator<=>(const Cell&) const = default;
};

// A rectangle of cells, 1-based and inclusive; empty when a last comes before its first.
struct CellRect {
    int first_col = 1;
    int first_row = 1;
    int last_col = 0;
    int last_row = 0;
    bool operator==(const CellRect&) const = default;
    constexpr int cols() const { return last_col < first_col ? 0 : last_col - first_col + 1; }
    constexpr int rows() const { return last_row < first_row ? 0 : last_row - first_row + 1; }
    constexpr bool contains(Cell cell) const {
        return cell.col >= first_col && cell.col <= last_col && cell.row >= first_row &&
               cell.row <= last_row;
    }
};
