#include "model/cell_place.h"

#include "model/document.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void bad_value(const std::string& option, const std::string& value,
                            const std::string& wanted) {
    throw std::invalid_argument("invalid value '" + value + "' for option '" + option +
                                "': " + wanted);
}

// A whole decimal number and nothing else, or nothing.
std::optional<long long> whole_number(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// `count` whole numbers from 1 to 100 separated by commas, or the refusal `wanted`.
std::vector<int> cell_numbers(const std::string& option, const std::string& text, std::size_t count,
                              const char* wanted) {
    std::vector<int> numbers;
    std::size_t from = 0;
    while (numbers.size() <= count) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const auto number = whole_number(std::string_view(text).substr(from, comma - from));
        if (!number) {
            bad_value(option, text, wanted);
        }
        if (*number < 1 || *number > kGridSize) {
            bad_value(option, text, "columns and rows run from 1 to 100");
        }
        numbers.push_back(static_cast<int>(*number));
        if (comma == text.size()) {
            break;
        }
        from = comma + 1;
    }
    if (numbers.size() != count) {
        bad_value(option, text, wanted);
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
    if (rect.last_col < rect.first_col || rect.last_row < rect.first_row) {
        bad_value("--region", text, "the last column and row may not come before the first");
    }
    return rect;
}

Cell parse_cell_place(const std::string& option, const std::string& text) {
    const std::vector<int> n =
        cell_numbers(option, text, 2, "two whole numbers C,R: a column and a row, from 1");
    return {n[0], n[1]};
}
