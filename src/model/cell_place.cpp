/*
 * Turns the text of a command-line option into a rectangle or a cell of the grid, and prints both
 * for test messages. The two parsers share one reader, which splits at commas and checks the range
 * of each number, so they differ only in how many numbers they ask for and in the order check of a
 * rectangle.
 */
#include "model/cell_place.h"

#include "model/document.h"
#include "model/option_value.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

// `count` whole numbers from 1 to 100 separated by commas, or the refusal `wanted`.
std::vector<int> cell_numbers(const std::string& option, const std::string& text, std::size_t count,
                              const char* wanted) {
    std::vector<int> numbers;
    std::size_t from = 0;
    // The bound lets one number too many in, so that "1,2,3,4,5" for four ends with five and fails
    // the count check below. "1,2,3" leaves at its last piece with three and fails there too.
    while (numbers.size() <= count) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const auto number = whole_number(std::string_view(text).substr(from, comma - from));
        if (!number) {
            // The dereference below relies on this call not returning.
            refuse_option_value(option, text, wanted);
        }
        if (*number < 1 || *number > kGridSize) {
            refuse_option_value(option, text, "columns and rows run from 1 to 100");
        }
        numbers.push_back(static_cast<int>(*number));
        if (comma == text.size()) {
            break;
        }
        from = comma + 1;
    }
    if (numbers.size() != count) {
        refuse_option_value(option, text, wanted);
    }
    return numbers;
}

} // namespace

void PrintTo(Cell cell, std::ostream* os) {
    *os << '(' << cell.col << ", " << cell.row << ')';
}

void PrintTo(const CellRect& rect, std::ostream* os) {
    *os << rect.first_col << ',' << rect.first_row << ',' << rect.last_col << ',' << rect.last_row;
}

CellRect parse_region(const std::string& text) {
    const std::vector<int> n = cell_numbers("--region", text, 4,
                                            "four whole numbers C1,R1,C2,R2: the first and last "
                                            "column and row, from 1");
    const CellRect rect{n[0], n[1], n[2], n[3]};
    // Equal ends pass, so "5,5,5,5" is a rectangle of one cell.
    if (rect.last_col < rect.first_col || rect.last_row < rect.first_row) {
        refuse_option_value("--region", text,
                            "the last column and row may not come before the first");
    }
    return rect;
}

Cell parse_cell_place(const std::string& option, const std::string& text) {
    const std::vector<int> n =
        cell_numbers(option, text, 2, "two whole numbers C,R: a column and a row, from 1");
    return {n[0], n[1]};
}
