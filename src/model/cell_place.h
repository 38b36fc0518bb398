#pragma once
// The one way the project names a place on the grid: a cell, and a rectangle of cells, and how
// the command line gives them. Columns and rows count from 1, as the map file, the editor's
// status bar and every message do.

#include <compare>
#include <iosfwd>
#include <string>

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

// For the messages of failing tests: "(COL, ROW)" and "COL1,ROW1,COL2,ROW2".
void PrintTo(Cell cell, std::ostream* os);
void PrintTo(const CellRect& rect, std::ostream* os);

// The value of --region: "C1,R1,C2,R2", columns and rows from 1 to 100, the last not before
// the first. Throws std::invalid_argument naming the option and what it takes.
CellRect parse_region(const std::string& text);

// A cell "C,R" given to `option`, column and row from 1 to 100. Throws as parse_region does.
Cell parse_cell_place(const std::string& option, const std::string& text);
