/*
 * Turns locations into the text form a query returns and compares the two byte for byte. Numbers
 * become decimal characters and texts pass through unchanged, so both sides meet as plain strings.
 * Views spare copies where only a comparison is needed; they point into the row they were made
 * from, which must outlive them. read_back_fault ties the pieces together: it matches the rows
 * read to the wanted ones by ID and words the first mismatch.
 */
#include "db/db_rows.h"

#include "model/text_forms.h"

#include <charconv>
#include <stdexcept>
#include <unordered_map>

namespace {

// The columns of `kind`, in their order.
template <ColumnKind kind> constexpr std::array<int, location_columns_of(kind)> columns_of() {
    // Evaluated at compile time, so a kind with more columns than location_columns_of counts would
    // stop the build instead of writing past the array.
    std::array<int, location_columns_of(kind)> columns{};
    std::size_t n = 0;
    for (int k = 0; k < kTableColumns; ++k) {
        if (kLocationColumns[k] == kind) {
            columns[n++] = k;
        }
    }
    return columns;
}

constexpr auto kNumberColumns = columns_of<ColumnKind::number>();
constexpr auto kTextColumns = columns_of<ColumnKind::text>();

// An empty row or a null ID gives "NULL", which no decimal ID can equal.
std::string_view id_of(const DbRow& row) {
    return !row.empty() && row[kIdColumn] ? std::string_view(*row[kIdColumn])
                                          : std::string_view("NULL");
}

} // namespace

std::string_view text_value(const LocationRow& row, int column) {
    switch (column) {
    case kDescriptionColumn:
        return row.description;
    case kImageColumn:
        return row.image.view();
    case kFixedFlagColumn:
        return row.fixed_flag;
    case kPassableColumn:
        return row.passable;
    case kFixedTextColumn:
        return row.fixed_text;
    }
    throw std::logic_error("column " + std::to_string(column) + " holds no text");
}

int32_t number_value(const LocationRow& row, int column) {
    // Neighbour columns lie side by side, so the offset is the index: kFirstNeighbourColumn + 2
    // reads neighbours[2].
    if (column >= kFirstNeighbourColumn &&
        column < kFirstNeighbourColumn + static_cast<int>(row.neighbours.size())) {
        return row.neighbours[column - kFirstNeighbourColumn];
    }
    switch (column) {
    case kIdColumn:
        return row.id;
    case kFixedNumberColumn:
        return row.fixed_number;
    }
    throw std::logic_error("column " + std::to_string(column) + " holds no number");
}

RowText::RowText(const LocationRow& row) {
    for (std::size_t n = 0; n < kNumberColumns.size(); ++n) {
        char* room = m_numbers[n];
        const int32_t number = number_value(row, kNumberColumns[n]);
        // to_chars adds no terminator, so the view takes its length from the end pointer. The
        // longest number has 11 characters and always fits the room of 12.
        char* end = std::to_chars(room, room + sizeof m_numbers[n], number).ptr;
        m_values[kNumberColumns[n]] = std::string_view(room, end - room);
    }
    for (const int k : kTextColumns) {
        m_values[k] = text_value(row, k);
    }
}

TableRow table_row(const LocationRow& r) {
    const RowText text(r);
    TableRow row;
    for (int k = 0; k < kTableColumns; ++k) {
        row[k] = text[k];
    }
    return row;
}

std::vector<TableRow> table_rows(const std::vector<LocationRow>& locations) {
    // Room for all from the start: a row of 15 strings is costly to move.
    std::vector<TableRow> rows;
    rows.reserve(locations.size());
    for (const LocationRow& row : locations) {
        rows.push_back(table_row(row));
    }
    return rows;
}

RowViews::RowViews(const DbRow& row) {
    // A null value becomes a null pointer, which keeps it apart from an empty string: that has
    // length 0 too, but a pointer that is not null.
    for (std::size_t k = 0; k < row.size() && k < kTableColumns; ++k) {
        m_values[k] = row[k] ? const_cast<char*>(row[k]->data()) : nullptr;
        m_lengths[k] = row[k] ? row[k]->size() : 0;
    }
    m_size = static_cast<unsigned>(row.size());
}

TableRow as_table_row(const DbRowView& row) {
    TableRow out;
    for (unsigned k = 0; k < kTableColumns && k < row.size; ++k) {
        out[k] = row.is_null(k) ? "NULL" : row.value(k);
    }
    return out;
}

TableRow as_table_row(const DbRow& row) {
    // The temporary RowViews lives until the full expression ends, so its view is still good
    // during the call.
    return as_table_row(RowViews(row).view());
}

bool same_row(const DbRowView& read, const TableRow& row) {
    if (read.size != row.size()) {
        return false;
    }
    for (unsigned k = 0; k < row.size(); ++k) {
        // Null is tested first, so it never matches, not even a wanted text that spells NULL.
        if (read.is_null(k) || read.value(k) != row[k]) {
            return false;
        }
    }
    return true;
}

bool same_row(const DbRowView& read, const LocationRow& row) {
    if (read.size != kTableColumns) {
        return false;
    }
    const RowText text(row);
    for (unsigned k = 0; k < kTableColumns; ++k) {
        if (read.is_null(k) || read.value(k) != text[k]) {
            return false;
        }
    }
    return true;
}

bool same_row(const DbRow& read, const TableRow& row) {
    return same_row(RowViews(read).view(), row);
}

std::string shown_value(int column, const std::string& value) {
    return is_text_column(column) ? quoted_text(value) : value;
}

std::string read_back_difference(const TableRow& got, const TableRow& want,
                                 const std::vector<std::string>& names) {
    int k = 0;
    // Stops at the last column at the latest, so k stays a valid index even if the rows are equal.
    while (k + 1 < kTableColumns && got[k] == want[k]) {
        ++k;
    }
    return "the table does not read back what was written: column " + std::to_string(k + 1) +
           " (`" + names[k] + "`) of location " + want[kIdColumn] + " reads " +
           shown_value(k, got[k]) + " instead of " + shown_value(k, want[k]);
}

std::optional<std::string> read_back_fault(const std::vector<DbRow>& table,
                                           const std::vector<TableRow>& rows,
                                           const std::vector<std::string>& names) {
    std::unordered_map<std::string_view, const DbRow*> read_by_id;
    read_by_id.reserve(table.size());
    for (const DbRow& row : table) {
        // emplace keeps the first row of an ID and ignores later ones: IDs 1, 2, 2 give 2 entries
        // for 3 rows, which the size check below catches.
        read_by_id.emplace(id_of(row), &row);
    }
    if (table.size() != rows.size() || read_by_id.size() != table.size()) {
        return "the table reads back " + std::to_string(table.size()) + " rows where " +
               std::to_string(rows.size()) + " were meant";
    }
    // With equal counts and distinct IDs read, finding each wanted row also rules out extra ones,
    // provided the wanted IDs are distinct.
    for (const TableRow& row : rows) {
        const auto found = read_by_id.find(row[kIdColumn]);
        if (found == read_by_id.end()) {
            return "location " + row[kIdColumn] + " is not in the table";
        }
        if (!same_row(*found->second, row)) {
            return read_back_difference(as_table_row(*found->second), row, names);
        }
    }
    return std::nullopt;
}
